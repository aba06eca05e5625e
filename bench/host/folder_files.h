// Files that outside input names inside a folder it does not own: a
// scenario's `render` lines (beside the scenario), a panel.cfg's background
// bitmap (beside the panel.cfg). Such a folder may come from someone else,
// links and all (a zip keeps them), so a name is held to the folder after
// its links are followed, and a file is written without following a link
// that stands at its name.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

namespace bench {

// Whether each part of `folder / relative` that exists lies inside `folder`
// once every link on the way is followed; a link that leads nowhere (or
// round in a loop) does not. `relative` has no root and no "..". A folder
// that does not exist yet holds nothing that could lead out of it.
bool StaysInFolder(const std::filesystem::path &folder, const std::filesystem::path &relative);

// Whether `path` is `folder` or lies below it, both as they resolve now
// (links followed); false when either is not there.
bool IsWithin(const std::filesystem::path &folder, const std::filesystem::path &path);

// The bytes as the file's whole content: written into a new file of a
// fresh name beside it, then renamed over the name, so that a link at the
// name is replaced and never written through, and a reader never sees half
// a file. Returns why it failed, or "" when it did not.
std::string WriteFileByRename(const std::filesystem::path &file, std::span<const unsigned char> bytes);

} // namespace bench

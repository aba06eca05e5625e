// A panel.cfg section's background bitmap (file= or file_NNNN=), read from
// the panel.cfg's own folder and from nowhere else.
//
// The name is outside input: it may name a file in that folder or in a
// folder below it, with '\' or '/' between the parts, as panel makers on
// Windows write it. An absolute path, a drive, or a ".." part is refused,
// naming the file and line, and so is a name that a link on its way (a
// symbolic link, a junction) leads out of the folder: the folder may come
// from someone else, and the bitmap is drawn and served to the live panel's
// viewers. Such a refusal names the bitmap as written and tells nothing of
// what lies outside. A part not found as written is looked for ignoring
// case (the host's file system does); of several, the first by name. A
// bitmap that is not there is no refusal: the window is drawn without it,
// with a warning naming it.
// The file is at most PanelBitmapLargestFile bytes and its bitmap at most
// PanelBitmapLargestPixels pixels and PanelLargestSide a side: more is
// refused before it is read. The bitmap reader (host/bitmap_file.h) takes
// uncompressed 8- and 24-bit bitmaps.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/host/bitmap_file.h"
#include "bench/panel/panel_config.h"

namespace bench {

constexpr std::uintmax_t PanelBitmapLargestFile = 64 << 20; // bytes
constexpr std::size_t PanelBitmapLargestPixels = 4096 * 4096;

// The bitmap's path below the panel.cfg's folder, from its name alone;
// throws PanelConfigError "FILE:LINE: ..." for a name that leads elsewhere.
// The window must name a bitmap.
std::filesystem::path BitmapPathInFolder(const PanelWindow &window);

// The window's bitmap, found beside `panel_config`; none when it names none,
// or when it is not there, told in `warnings` as "FILE:LINE: no background
// bitmap ...". Throws PanelConfigError "FILE:LINE: ..." when it leads out of
// the folder or cannot be read.
std::shared_ptr<const Bitmap> ReadWindowBitmap(const PanelWindow &window, const std::filesystem::path &panel_config,
                                               std::vector<std::string> &warnings);

} // namespace bench

#include "bench/panel/window_bitmap.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "bench/base/letter_case.h"
#include "bench/host/folder_files.h"

namespace bench {

namespace {

[[noreturn]] void Refuse(const PanelWindow &window, const std::string &reason)
{
    throw PanelConfigError(window.file_name + ":" + std::to_string(window.bitmap->line) + ": " + reason);
}

// The entry of `folder` named `part`, or else the first by name that matches
// it ignoring case; empty when there is none.
std::filesystem::path FindIgnoringCase(const std::filesystem::path &folder, const std::string &part)
{
    std::error_code error;
    std::filesystem::path exact = folder / part;
    if (std::filesystem::exists(exact, error))
        return exact;
    std::vector<std::string> names;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::string name = entry->path().filename().string();
        if (SameIgnoringCase(name, part))
            names.push_back(name);
    }
    if (names.empty())
        return {};
    return folder / *std::min_element(names.begin(), names.end());
}

} // namespace

std::filesystem::path BitmapPathInFolder(const PanelWindow &window)
{
    const std::string &written = window.bitmap->path;
    auto refuse = [&] {
        Refuse(window, "the background bitmap \"" + written +
                           "\" is not a file in the panel.cfg's folder: name it from there, without a drive, a "
                           "leading '\\' or '/', or \"..\"");
    };
    bool controls = std::any_of(written.begin(), written.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
    if (written.empty() || written.front() == '/' || written.front() == '\\' ||
        written.find(':') != std::string::npos || controls)
        refuse();
    std::filesystem::path path;
    std::size_t start = 0;
    while (start <= written.size()) {
        std::size_t end = std::min(written.find_first_of("\\/", start), written.size());
        std::string part = written.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            refuse();
        path /= part;
    }
    if (path.empty())
        refuse();
    return path;
}

std::shared_ptr<const Bitmap> ReadWindowBitmap(const PanelWindow &window, const std::filesystem::path &panel_config,
                                               std::vector<std::string> &warnings)
{
    if (!window.bitmap)
        return nullptr;
    const std::filesystem::path relative = BitmapPathInFolder(window);
    const std::filesystem::path folder = panel_config.parent_path().empty() ? "." : panel_config.parent_path();
    std::filesystem::path found = folder, found_relative;
    for (const std::filesystem::path &part : relative) {
        found = FindIgnoringCase(found, part.string());
        if (found.empty()) {
            warnings.push_back(window.file_name + ":" + std::to_string(window.bitmap->line) +
                               ": no background bitmap \"" + window.bitmap->path + "\" in " + folder.string() +
                               "; the window is drawn " +
                               (window.background_colour ? "in its background_color" : "on the bench's panel") +
                               " without it");
            return nullptr;
        }
        // Part by part, before looking into it: nothing outside is read, not even a folder's names.
        found_relative /= found.filename();
        if (!StaysInFolder(folder, found_relative))
            Refuse(window, "the background bitmap \"" + window.bitmap->path +
                               "\" leads out of the panel.cfg's folder through a link");
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(found, error))
        Refuse(window, "the background bitmap " + found.string() + " is not a file");
    std::uintmax_t size = std::filesystem::file_size(found, error);
    if (error || size > PanelBitmapLargestFile)
        Refuse(window, "the background bitmap " + found.string() + " is larger than " +
                           std::to_string(PanelBitmapLargestFile >> 20) + " MiB");

    std::ifstream in(found, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in || !in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        Refuse(window, "cannot read the background bitmap " + found.string());
    try {
        auto bitmap =
            std::make_shared<const Bitmap>(DecodeBitmapFile(bytes, found.string(), PanelBitmapLargestPixels));
        if (bitmap->width > PanelLargestSide || bitmap->height > PanelLargestSide)
            Refuse(window, "the background bitmap " + found.string() + " is " + std::to_string(bitmap->width) +
                               " x " + std::to_string(bitmap->height) + " pixels, more than " +
                               std::to_string(PanelLargestSide) + " a side");
        return bitmap;
    } catch (const BitmapFileError &problem) {
        Refuse(window, problem.what());
    }
}

} // namespace bench

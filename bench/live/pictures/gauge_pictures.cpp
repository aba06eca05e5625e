#include "bench/live/pictures/gauge_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <tuple>

#include "bench/panel/panel_config.h"

namespace bench::live {

namespace {

// 64-bit FNV-1a over everything the drawing of an element reads.
class Fingerprint {
public:
    template <class T>
    void Add(const T &value)
    {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        AddBytes(bytes, sizeof(T));
    }
    void Add(const std::string &text)
    {
        Add(text.size());
        AddBytes(reinterpret_cast<const unsigned char *>(text.data()), text.size());
    }
    uint64_t Value() const { return hash_; }

private:
    void AddBytes(const unsigned char *bytes, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            hash_ = (hash_ ^ bytes[i]) * 0x100000001b3ULL;
    }
    uint64_t hash_ = 0xcbf29ce484222325ULL;
};

uint64_t FingerprintOf(const Placement &placement, int32_t selection)
{
    Fingerprint print;
    print.Add(selection);
    print.Add(placement.evaluated);
    // A font's name and a highlight list are the module's own: their addresses tell them apart.
    for (const EvaluatedElement &element : placement.evaluation)
        std::apply([&](const auto &...field) { (print.Add(field), ...); }, ShownFields(element));
    return print.Value();
}

bool SamePixels(const drawing::Image &image, const std::vector<unsigned char> &pixels)
{
    return image.Bytes() == pixels.size() && std::memcmp(image.pixels.data(), pixels.data(), pixels.size()) == 0;
}

void KeepPixels(const drawing::Image &image, std::vector<unsigned char> &pixels)
{
    const auto *data = reinterpret_cast<const unsigned char *>(image.pixels.data());
    pixels.assign(data, data + image.Bytes());
}

std::shared_ptr<const std::string> Shared(const std::vector<unsigned char> &bytes)
{
    return std::make_shared<const std::string>(bytes.begin(), bytes.end());
}

// The smallest rectangle holding every pixel in which two pictures of one size differ.
drawing::IntRect ChangedArea(const drawing::Image &before, const drawing::Image &after)
{
    int top = 0, bottom = after.height;
    auto same_row = [&](int y) { return std::equal(before.Row(y), before.Row(y) + after.width, after.Row(y)); };
    while (top < bottom && same_row(top))
        ++top;
    while (bottom > top && same_row(bottom - 1))
        --bottom;
    if (top == bottom)
        return {};
    int left = after.width, right = 0;
    for (int y = top; y < bottom; ++y) {
        const uint32_t *old_row = before.Row(y), *new_row = after.Row(y);
        for (int x = 0; x < left; ++x)
            if (old_row[x] != new_row[x]) {
                left = x;
                break;
            }
        for (int x = after.width; x > right; --x)
            if (old_row[x - 1] != new_row[x - 1]) {
                right = x;
                break;
            }
    }
    return {left, top, right - left, bottom - top};
}

std::string Base64(std::string_view bytes)
{
    static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        auto byte = [&](std::size_t at) { return at < bytes.size() ? static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) : 0u; };
        uint32_t chunk = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out += Alphabet[chunk >> 18 & 63];
        out += Alphabet[chunk >> 12 & 63];
        out += i + 1 < bytes.size() ? Alphabet[chunk >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? Alphabet[chunk & 63] : '=';
    }
    return out;
}

} // namespace

GaugePictures::GaugePictures(const drawing::PictureSettings &settings, PictureShelf &shelf)
    : settings_(settings), renderer_(settings), shelf_(shelf)
{
}

std::vector<std::string> GaugePictures::Refresh(const Panel &panel, int32_t selection)
{
    std::erase_if(shown_, [&panel](const auto &entry) { return panel.Find(entry.first) == nullptr; });
    std::vector<std::string> moved;
    for (const Placement &placement : panel.Placements()) {
        Shown &shown = shown_[placement.name];
        uint64_t fingerprint = FingerprintOf(placement, selection);
        if (shown.version != 0 && fingerprint == shown.fingerprint)
            continue;
        shown.fingerprint = fingerprint;
        if (!placement.evaluated) {
            if (shown.version == 0) {
                shown.version = 1;
                moved.push_back(placement.name);
            }
            continue;
        }
        // What an element holds may change without changing what it draws (a
        // reading below the display's resolution): the pixels decide.
        drawing::LiveFrame frame = Frame(placement, selection, 1);
        if (shown.version != 0 && frame.version == shown.drawn)
            continue;
        uint64_t previous = shown.drawn;
        shown.drawn = frame.version;
        if (shown.version != 0 && SamePixels(*frame.image, shown.pixels)) {
            if (auto kept = shown.encoded.find(1); kept != shown.encoded.end() && kept->second.png != nullptr &&
                                                   kept->second.frame == previous)
                kept->second.frame = frame.version; // its PNG holds these pixels too
            continue;
        }
        KeepPixels(*frame.image, shown.pixels);
        ++shown.version;
        moved.push_back(placement.name);
    }
    std::sort(moved.begin(), moved.end());
    return moved;
}

std::map<std::string, uint64_t> GaugePictures::Versions() const
{
    std::map<std::string, uint64_t> versions;
    for (const auto &[name, shown] : shown_)
        versions[name] = shown.version;
    return versions;
}

void GaugePictures::MovePast(const GaugePictures &previous)
{
    uint64_t highest = 0;
    for (const auto &[name, shown] : previous.shown_)
        highest = std::max(highest, shown.version);
    for (auto &[name, shown] : shown_)
        shown.version += highest;
}

bool GaugePictures::Measure(const Panel &panel, int32_t selection)
{
    std::map<std::string, std::pair<int, int>> sizes;
    for (const Placement &placement : panel.Placements()) {
        drawing::LiveFrame frame = Frame(placement, selection, 1);
        sizes[placement.name] = {frame.image->width, frame.image->height};
    }
    if (sizes == sizes_)
        return false;
    sizes_ = std::move(sizes);
    return true;
}

int GaugePictures::LargestScale() const
{
    return std::max(1, static_cast<int>(std::floor(drawing::LargestScale / settings_.scale + 1e-9)));
}

drawing::PictureRenderer &GaugePictures::RendererAt(int scale)
{
    if (scale == 1)
        return renderer_;
    auto found = std::find_if(sharp_renderers_.begin(), sharp_renderers_.end(),
                              [scale](const auto &kept) { return kept.first == scale; });
    if (found == sharp_renderers_.end()) {
        if (sharp_renderers_.size() >= KeptSharpScales) {
            int dropped = sharp_renderers_.front().first;
            sharp_renderers_.erase(sharp_renderers_.begin());
            for (auto &[name, shown] : shown_) {
                shown.encoded.erase(dropped);
                shown.patched.erase(dropped);
            }
        }
        drawing::PictureSettings sharp = settings_;
        sharp.scale *= scale;
        sharp_renderers_.emplace_back(scale, std::make_unique<drawing::PictureRenderer>(sharp));
        return *sharp_renderers_.back().second;
    }
    // The latest asked for goes last, so that the front is the one asked for least lately.
    std::rotate(found, found + 1, sharp_renderers_.end());
    return *sharp_renderers_.back().second;
}

drawing::LiveFrame GaugePictures::Frame(const Placement &placement, int32_t selection, int scale)
{
    if (scale != 1)
        return RendererAt(scale).PlacementFrame(placement, selection);
    Shown &shown = shown_[placement.name];
    uint64_t fingerprint = FingerprintOf(placement, selection);
    if (shown.frame && shown.framed == fingerprint)
        return *shown.frame;
    // Let go first: the renderer draws into the image it holds alone, or copies it.
    shown.frame.reset();
    drawing::LiveFrame frame = renderer_.PlacementFrame(placement, selection);
    shown.framed = fingerprint;
    shown.frame = frame;
    return frame;
}

PictureShelf::Picture GaugePictures::Png(const Placement &placement, int32_t selection, int scale)
{
    Shown &shown = shown_.at(placement.name);
    std::string shelved = PictureShelf::Shelved(placement.name, scale);
    if (auto picture = shelf_.Find(shelved, shown.version))
        return *picture;
    // The renderer's kept frame is drawn again only where it changed; its
    // version tells whether the last PNG still holds its pixels.
    drawing::LiveFrame frame = Frame(placement, selection, scale);
    Encoded &encoded = shown.encoded[scale];
    if (encoded.png == nullptr || frame.version != encoded.frame) {
        encoded.png = Shared(encoder_.Encode(*frame.image));
        encoded.frame = frame.version;
    }
    PictureShelf::Picture picture{shown.version, encoded.png};
    shelf_.Put(shelved, picture);
    return picture;
}

PictureShelf::Picture GaugePictures::Background(const PanelLayout &layout)
{
    if (background_png_ == nullptr) {
        drawing::Surface background;
        try {
            background = renderer_.DrawPanelBackground(layout);
        } catch (const drawing::DrawingError &error) {
            // What keeps a window's background from being drawn is its size at the pictures' scale.
            throw PanelConfigError(layout.size_line + ": " + error.what());
        }
        background_png_ = Shared(encoder_.Encode(*background));
    }
    return {0, background_png_};
}

std::optional<GaugePictures::Patch> GaugePictures::PatchSince(const Placement &placement, int32_t selection,
                                                              std::optional<uint64_t> base, int scale)
{
    Shown &shown = shown_.at(placement.name);
    drawing::LiveFrame frame = Frame(placement, selection, scale);
    Shown::Patched &patched = shown.patched[scale];
    std::optional<Patch> patch;
    if (base && patched.image != nullptr && patched.version == *base && patched.image->width == frame.image->width &&
        patched.image->height == frame.image->height) {
        drawing::IntRect area = ChangedArea(*patched.image, *frame.image);
        patch = Patch{shown.version, *base, area,
                      std::make_shared<const std::string>(drawing::StraightRgba(*frame.image, area))};
    }
    // The base of the next patch, whether this one could be taken or not.
    patched = {shown.version, drawing::CopyImage(*frame.image)};
    return patch;
}

GaugePictures::Sent GaugePictures::ForPage(const Panel &panel, int32_t selection,
                                           const std::vector<std::string> &placements, const Page &page)
{
    Sent sent;
    for (const std::string &name : placements) {
        const Placement &placement = *panel.Find(name);
        nlohmann::json &entry = sent.pictures[name];
        if (page.shown) {
            auto base = page.shown->find(name);
            if (auto patch = PatchSince(placement, selection,
                                        base == page.shown->end() ? std::nullopt : std::optional(base->second),
                                        page.scale)) {
                entry = {{"version", patch->version}, {"base", patch->base}, {"part", sent.parts.size()},
                         {"format", "rgba"}, {"x", patch->area.x}, {"y", patch->area.y},
                         {"width", patch->area.width}, {"height", patch->area.height}};
                sent.parts.push_back(patch->rgba);
                continue;
            }
        }
        PictureShelf::Picture picture = Png(placement, selection, page.scale);
        entry = {{"version", picture.version}};
        if (page.parts) {
            entry["part"] = sent.parts.size();
            sent.parts.push_back(picture.png);
        } else {
            entry["png"] = Base64(*picture.png);
        }
    }
    return sent;
}

} // namespace bench::live

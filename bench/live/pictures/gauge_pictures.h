// A gauge's picture on its way to the page, and the only part that knows
// it: the version of what each placement shows, its pixels, its PNG at each
// scale asked for, the RGBA patch of what changed since a version a page
// shows, and the shelf that hands the PNGs to the HTTP threads. The session
// that owns it tells it of every change (Refresh); the routes ask it for
// "the picture of G for a page that shows version V", and it answers in the
// one form that fits that page. Everything runs on the host thread but the
// shelf, which is shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/drawing/picture_renderer.h"
#include "bench/drawing/png_writer.h"
#include "bench/live/pictures/picture_shelf.h"
#include "bench/panel/panel.h"
#include "bench/panel/panel_layout.h"

namespace bench::live {

class GaugePictures {
public:
    GaugePictures(const drawing::PictureSettings &settings, PictureShelf &shelf);

    // After anything that may change what a placement shows: its version
    // moves when its pixels do (a reading that changes what an element holds
    // but not what it draws moves none). Placements gone from the panel are
    // forgotten. Answers the placements whose version moved, by name.
    std::vector<std::string> Refresh(const Panel &panel, int32_t selection);
    uint64_t Version(const std::string &placement) const { return shown_.at(placement).version; }
    std::map<std::string, uint64_t> Versions() const;
    // Every version moved past `previous`'s, so that nothing kept of an old
    // module (a picture on the shelf, in a page) is taken for the new one's.
    void MovePast(const GaugePictures &previous);

    // Each placement's picture in pixels at the pictures' own scale, taken
    // anew by Measure, which answers whether any changed.
    bool Measure(const Panel &panel, int32_t selection);
    std::pair<int, int> PixelSize(const std::string &placement) const { return sizes_.at(placement); }

    // What any session takes at most, and this one: the renderer's largest
    // scale over the pictures' own.
    static constexpr int MostScale = static_cast<int>(drawing::LargestScale);
    int LargestScale() const;
    // Renderers kept beside the one at scale 1 (one page shows the gauges at
    // up to three, as their pixels to a panel unit differ): a scale asked for
    // beyond them drops the one asked for least lately, with its pictures, so
    // that memory follows the screens the panel is shown on now.
    static constexpr std::size_t KeptSharpScales = 4;

    // The placement's picture as it shows now, as PNG, at `scale` (1 to
    // LargestScale(), which the caller checks) times the pictures' own scale,
    // a whole number so that a screen of three device pixels to each CSS pixel
    // shows it sharp. A PNG is encoded only when the renderer's frame changed.
    PictureShelf::Picture Png(const Placement &placement, int32_t selection, int scale);
    // The panel.cfg window's background, drawn and encoded once for each layout.
    PictureShelf::Picture Background(const PanelLayout &layout);
    void Relaid() { background_png_.reset(); } // a new layout: its background is drawn anew
    PictureShelf &Shelf() const { return shelf_; }

    // What a page can take beside an answer.
    struct Page {
        int scale = 1;
        bool parts = false; // raw bytes beside the answer (the hands socket); else base64 in it
        // The versions the page shows, when it is on this machine: there
        // bytes cost nothing, and decoding a whole PNG is what it would wait
        // for, so what changed since is sent as straight RGBA pixels.
        std::optional<std::map<std::string, uint64_t>> shown;
    };
    struct Sent {
        nlohmann::json pictures = nlohmann::json::object(); // by placement: its version and how it came
        std::vector<std::shared_ptr<const std::string>> parts; // what a picture's "part": N names
    };
    // The pictures of `placements` for that page, each in the one form that
    // fits: a patch over the version it shows, else the whole PNG, as a part
    // or in base64.
    Sent ForPage(const Panel &panel, int32_t selection, const std::vector<std::string> &placements, const Page &page);

private:
    struct Encoded {
        uint64_t frame = 0;                     // the renderer's frame version `png` was encoded from
        std::shared_ptr<const std::string> png; // the last PNG served, none before the first request
    };
    struct Shown {
        uint64_t fingerprint = 0;
        uint64_t version = 0;
        uint64_t drawn = 0;                // the renderer's frame version `pixels` were taken from
        std::vector<unsigned char> pixels; // the picture of `version`, at scale 1
        std::map<int, Encoded> encoded;    // by scale
        // The picture a patch was last taken against, by scale: the base of the next.
        struct Patched {
            uint64_t version = 0;
            drawing::Surface image;
        };
        std::map<int, Patched> patched;
        // The last frame at scale 1 and what it was drawn of, so that the
        // renderer is asked once for each change, not again for its picture.
        uint64_t framed = 0;
        std::optional<drawing::LiveFrame> frame;
    };
    struct Patch {
        uint64_t version, base;
        drawing::IntRect area;
        std::shared_ptr<const std::string> rgba;
    };
    // What changed of the picture since version `base`; none without a base,
    // or when it is not the version the last patch was taken at. Each call
    // keeps the picture as the next one's base.
    std::optional<Patch> PatchSince(const Placement &placement, int32_t selection, std::optional<uint64_t> base,
                                    int scale);
    drawing::LiveFrame Frame(const Placement &placement, int32_t selection, int scale);
    drawing::PictureRenderer &RendererAt(int scale);

    drawing::PictureSettings settings_;
    drawing::PictureRenderer renderer_;
    // At the scales above 1 asked for, made when first asked for; the latest asked for last.
    std::vector<std::pair<int, std::unique_ptr<drawing::PictureRenderer>>> sharp_renderers_;
    drawing::PngEncoder encoder_{drawing::PngCompression::LiveFrame};
    PictureShelf &shelf_;
    std::map<std::string, Shown> shown_;
    std::map<std::string, std::pair<int, int>> sizes_;
    std::shared_ptr<const std::string> background_png_;
};

} // namespace bench::live

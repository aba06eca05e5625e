// The pictures `avstack-bench diff` compares: each placement drawn by a
// renderer of each side, exactly, pixel by pixel. A renderer keeps each
// placement's last frame, so a picture that did not change on either side
// since the last comparison is not compared again.
#pragma once

#include <map>
#include <string>

#include "bench/diff/module_diff.h"
#include "bench/drawing/picture_renderer.h"

namespace bench::drawing {

class DrawnPictureComparer : public diff::PictureComparer {
public:
    explicit DrawnPictureComparer(const PictureSettings &settings) : old_side_(settings), new_side_(settings) {}

    Outcome Compare(const Placement &old_side, int32_t old_selection, const Placement &new_side,
                    int32_t new_selection, bool keep) override;

private:
    struct Compared {
        uint64_t old_version, new_version;
        Outcome outcome; // without pictures
    };
    PictureRenderer old_side_, new_side_;
    std::map<std::string, Compared> last_; // by placement
};

} // namespace bench::drawing

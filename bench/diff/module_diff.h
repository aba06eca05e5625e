// Two builds of the module side by side: the same scenario files played on
// a bench of each, tick by tick, and every place where they part. After each
// tick it compares what each placement shows (every element's text, value,
// hidden bit, flags, position, bitmap and string attributes), the service
// calls and key events of the tick, what the mouse handlers returned, the
// failed checks and problems, and the lines that could not be carried out;
// where a PictureComparer is given (the native bench), also the pictures.
//
// A difference that goes on for many ticks is one difference: it keeps the
// first tick where it showed, the two readings there, and the number of
// ticks it showed at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/base/error.h"
#include "bench/panel/panel.h"
#include "bench/scenario/language.h"

namespace bench::diff {

// The two builds could not be compared: a module did not load, or a line
// could be carried out by neither. The message says which and where.
class DiffError : public BenchError {
public:
    explicit DiffError(const std::string &message) : BenchError(message) {}
};

// Draws the same placement of each bench and compares the pixels.
class PictureComparer {
public:
    virtual ~PictureComparer() = default;

    struct Outcome {
        bool differ = false;
        std::string old_size, new_size; // "600 x 149"
        std::size_t differing_pixels = 0;
        // With `keep`, when they differ: both pictures and the difference image, as PNG.
        std::string old_png, new_png, difference_png;
    };
    // `old_side` and `new_side` name the two benches' placements.
    virtual Outcome Compare(const Placement &old_side, int32_t old_selection, const Placement &new_side,
                            int32_t new_selection, bool keep) = 0;
};

// Told before a file's modules load (-1 ticks), once they have (0) and
// after each tick: what `diff` watches from outside to tell a side that hangs.
using DiffProgress = std::function<void(const std::string &file, double ticks)>;

struct DiffSettings {
    std::filesystem::path old_module, new_module;
    std::vector<Scenario> scenarios;
    PictureComparer *pictures = nullptr; // null: pictures are not compared
    DiffProgress progress;               // empty: not told
};

// Pictures are compared once a simulated second, at the end of each file,
// and at the tick where a placement's readings first part.
constexpr int PictureEveryTicks = TicksPerSecond;

// What the differences are about, besides each placement by its name.
constexpr const char *KeyEventsSubject = "key events";
constexpr const char *ServiceCallsSubject = "service calls";
constexpr const char *HandlersSubject = "handlers";
constexpr const char *ChecksSubject = "checks";
constexpr const char *LinesSubject = "scenario lines";

struct Difference {
    std::string file;    // the scenario, as named in messages
    double tick;         // the first tick it showed at
    std::string subject; // a placement's name, or one of the subjects above
    std::string what;    // "string 1 (element 4) text", "picture", "calls of the tick"
    std::string old_reading, new_reading;
    std::size_t ticks = 1; // the ticks it showed at
};

// Both pictures of a placement and their difference, where they first differed.
struct PictureDifference {
    std::string file, placement;
    double tick;
    std::string old_png, new_png, difference_png;
    std::size_t differing_pixels;
};

struct FileOutcome {
    std::string file;
    double ticks = 0;                  // ticks played
    std::vector<std::string> subjects; // the placements seen on either side, then the other subjects
};

struct DiffResult {
    std::vector<Difference> differences; // in the order first seen, at most MaximumListed
    std::size_t unlisted = 0;            // differences past that, counted only
    std::vector<PictureDifference> pictures;
    std::vector<FileOutcome> files;
    bool pictures_compared = false;

    std::size_t Count() const { return differences.size() + unlisted; }
    static constexpr std::size_t MaximumListed = 5000;
};

// Plays every scenario on a fresh bench of each module. Throws DiffError
// (a module does not load, a line neither can carry out).
DiffResult CompareModules(const DiffSettings &settings);

// Plays every scenario on a fresh bench of one module as CompareModules
// plays it, comparing nothing: how `diff` tells which side crashed. Throws
// DiffError where the module does not load.
void PlayAlone(const std::filesystem::path &module, const std::vector<Scenario> &scenarios,
               const DiffProgress &progress);

} // namespace bench::diff

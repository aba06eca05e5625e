// Evaluates a gauge's element tree the way a host refreshes it: depth first
// from the root, a parent before its children, children in list order. Each
// element's host variables are refreshed just before its callback; a string
// gets a freshly filled guarded buffer for every call. Hidden elements are
// evaluated too (the drawing skips them). Evaluating into the last
// evaluation reuses its records, so a steady tick allocates nothing.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "bench/host/module_calls.h"
#include "bench/state/call_logs.h"
#include "bench/state/host_variables.h"
#include "module/host_interface.h"

namespace bench {

// One element as last evaluated: what checks read and what a renderer draws.
// The list is in evaluation order, which is also drawing order (parents
// below their children). Everything but the text is plain values, so that a
// record is reset cheaply when the next evaluation reuses it.
struct ElementReading {
    const ElementHeader *element; // the module's record
    uint32_t kind;                // ElementKind
    int depth;                    // 0 for the root
    int32_t bitmap;               // -1 on strings
    int32_t x, y;                 // gauge pixels, absolute
    uint32_t image_flags;         // after the callback, hidden bit included
    bool hidden;
    bool has_value;               // false for static images and null callbacks
    double value;                 // icon: picture index; moving image: vertical value; string: its number
    // Icons.
    int32_t icon_count;
    // Moving images.
    double vertical_min, vertical_max;
    // Strings.
    int32_t box_width, box_height;
    uint32_t text_color, background_color, highlight_color; // 0x00BBGGRR
    const char *font_face;
    int32_t font_size;
    int32_t char_count;
    const HighlightTriple *highlights; // zero-ended, or null
};

struct EvaluatedElement : ElementReading {
    std::string text; // strings only
};

// Every field of an element that what it shows depends on (all but the
// module's record): what each change test reads, the live panel's and
// diff's alike. A field added to the reading is added here.
inline auto ShownFields(const EvaluatedElement &e)
{
    return std::tie(e.kind, e.depth, e.bitmap, e.x, e.y, e.image_flags, e.hidden, e.has_value, e.value,
                    e.icon_count, e.vertical_min, e.vertical_max, e.box_width, e.box_height, e.text_color,
                    e.background_color, e.highlight_color, e.font_face, e.font_size, e.char_count, e.highlights,
                    e.text);
}

using Evaluation = std::vector<EvaluatedElement>;

// The buffer a string callback writes into, with guard bytes past its
// capacity. One buffer serves every call; between calls it is poisoned under
// AddressSanitizer, so that a module writing through a pointer it kept is
// still caught as it was when every call had a buffer of its own.
class StringBuffer {
public:
    StringBuffer() = default;
    ~StringBuffer();
    StringBuffer(const StringBuffer &) = delete;
    StringBuffer &operator=(const StringBuffer &) = delete;

    // `capacity` bytes and the guard, every byte `fill`.
    unsigned char *Lend(std::size_t capacity, std::size_t guard, unsigned char fill);
    void Return();

private:
    std::vector<unsigned char> bytes_;
};

class ElementEvaluator {
public:
    static constexpr uint32_t DefaultStringCapacity = 64;
    static constexpr std::size_t GuardBytes = 16;
    static constexpr unsigned char FillByte = 0xCC;
    static constexpr int MaximumDepth = 64;

    ElementEvaluator(const ModuleCaller &call, const HostVariables &variables, Problems &problems)
        : call_(call), variables_(variables), problems_(problems)
    {
    }

    void SetStringCapacity(uint32_t bytes) { string_capacity_ = bytes; }

    // Evaluates `gauge`'s tree into `evaluation`, reusing its records;
    // buffer violations are added to the problems, naming `placement` and
    // the element.
    void Evaluate(const GaugeHeader &gauge, const std::string &placement, Evaluation &evaluation);
    Evaluation Evaluate(const GaugeHeader &gauge, const std::string &placement);

private:
    struct Walk;
    void Visit(Walk &walk, ElementHeader *element, int depth);
    void CallString(Walk &walk, StringElement &string, EvaluatedElement &result, std::size_t index);
    [[gnu::cold, gnu::noinline]] void ReportTooDeep(const Walk &walk);

    const ModuleCaller &call_;
    const HostVariables &variables_;
    Problems &problems_;
    uint32_t string_capacity_ = DefaultStringCapacity;
    StringBuffer buffer_;
};

// The element's name in messages: "string 1 (element 4)".
std::string ElementName(const Evaluation &evaluation, std::size_t index);
const char *KindWord(uint32_t kind); // "image", "string", "icon", "drum"

} // namespace bench

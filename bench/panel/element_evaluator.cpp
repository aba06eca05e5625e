#include "bench/panel/element_evaluator.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define AVSTACK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define AVSTACK_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(AVSTACK_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace bench {

namespace {

void Poison([[maybe_unused]] const void *bytes, [[maybe_unused]] std::size_t size)
{
#if defined(AVSTACK_ADDRESS_SANITIZER)
    ASAN_POISON_MEMORY_REGION(bytes, size);
#endif
}

void Unpoison([[maybe_unused]] const void *bytes, [[maybe_unused]] std::size_t size)
{
#if defined(AVSTACK_ADDRESS_SANITIZER)
    ASAN_UNPOISON_MEMORY_REGION(bytes, size);
#endif
}

} // namespace

StringBuffer::~StringBuffer() { Unpoison(bytes_.data(), bytes_.capacity()); }

unsigned char *StringBuffer::Lend(std::size_t capacity, std::size_t guard, unsigned char fill)
{
    Unpoison(bytes_.data(), bytes_.capacity());
    bytes_.resize(capacity + guard);
    std::memset(bytes_.data(), fill, bytes_.size());
    return bytes_.data();
}

void StringBuffer::Return() { Poison(bytes_.data(), bytes_.capacity()); }

struct ElementEvaluator::Walk {
    const std::string &placement;
    Evaluation &evaluation;
    std::size_t filled = 0; // records of this evaluation so far
};

namespace {

// The walk's next record, reused from the last evaluation where there is
// one. A record that held another element is reset; one that held the same
// element has every other field set again by the visit, so only what the
// callbacks give is cleared (a full reset costs more than the rest of it).
EvaluatedElement &NextRecord(Evaluation &evaluation, std::size_t &filled, const ElementHeader &element)
{
    if (filled == evaluation.size())
        evaluation.emplace_back();
    EvaluatedElement &record = evaluation[filled++];
    if (record.element != &element || record.kind != element.kind)
        static_cast<ElementReading &>(record) = ElementReading{};
    record.has_value = false;
    record.value = 0;
    record.text.clear();
    return record;
}

} // namespace

const char *KindWord(uint32_t kind)
{
    switch (kind) {
    case ElementStaticImage: return "image";
    case ElementString: return "string";
    case ElementIcon: return "icon";
    case ElementMovingImage: return "drum";
    }
    return "element";
}

std::string ElementName(const Evaluation &evaluation, std::size_t index)
{
    uint32_t kind = evaluation[index].kind;
    auto ordinal = std::count_if(evaluation.begin(), evaluation.begin() + index,
                                 [kind](const EvaluatedElement &other) { return other.kind == kind; });
    return std::string(KindWord(kind)) + " " + std::to_string(ordinal) + " (element " + std::to_string(index) + ")";
}

void ElementEvaluator::Evaluate(const GaugeHeader &gauge, const std::string &placement, Evaluation &evaluation)
{
    Walk walk{placement, evaluation};
    if (gauge.elements != nullptr && gauge.elements[0] != nullptr)
        Visit(walk, gauge.elements[0], 0);
    evaluation.resize(walk.filled);
}

Evaluation ElementEvaluator::Evaluate(const GaugeHeader &gauge, const std::string &placement)
{
    Evaluation evaluation;
    Evaluate(gauge, placement, evaluation);
    return evaluation;
}

void ElementEvaluator::Visit(Walk &walk, ElementHeader *element, int depth)
{
    if (depth > MaximumDepth)
        return ReportTooDeep(walk);
    // The record is taken first: a parent comes before its children. It is
    // complete before they are visited, which may move it.
    std::size_t index = walk.filled;
    EvaluatedElement &result = NextRecord(walk.evaluation, walk.filled, *element);
    result.element = element;
    result.kind = element->kind;
    result.depth = depth;
    result.bitmap = element->bitmap;
    result.x = element->x;
    result.y = element->y;

    switch (element->kind) {
    case ElementIcon: {
        auto &icon = *reinterpret_cast<IconElement *>(element);
        variables_.Fill(icon.source);
        result.icon_count = icon.icon_count;
        if (icon.callback != nullptr) {
            result.value = call_(icon.callback, element);
            result.has_value = true;
        }
        break;
    }
    case ElementMovingImage: {
        auto &image = *reinterpret_cast<MovingImageElement *>(element);
        variables_.Fill(image.vertical);
        variables_.Fill(image.horizontal);
        result.vertical_min = image.vertical_min;
        result.vertical_max = image.vertical_max;
        if (image.callback != nullptr) {
            result.value = call_(image.callback, element);
            result.has_value = true;
        }
        break;
    }
    case ElementString: {
        auto &string = *reinterpret_cast<StringElement *>(element);
        for (HostVariable &source : string.source)
            variables_.Fill(source);
        result.box_width = string.box_width;
        result.box_height = string.box_height;
        result.text_color = string.text_color;
        result.background_color = string.background_color;
        result.highlight_color = string.highlight_color;
        result.font_face = string.font_face;
        result.font_size = string.font_size;
        result.char_count = string.char_count;
        result.highlights = string.highlights;
        CallString(walk, string, result, index);
        break;
    }
    default: break; // static images have no callback
    }
    result.image_flags = element->image_flags;
    result.hidden = (element->image_flags & ImageHiddenBit) != 0;

    if (element->children != nullptr)
        for (ElementHeader *const *child = element->children; *child != nullptr; ++child)
            Visit(walk, *child, depth + 1);
}

// Apart from Visit, which runs once per element and recursively: building
// the message there would cost every call a larger frame.
void ElementEvaluator::ReportTooDeep(const Walk &walk)
{
    problems_.Add({walk.placement + "'s element tree at most " + std::to_string(MaximumDepth) + " levels deep",
                   "a deeper tree (a cycle in the children lists?)"});
}

void ElementEvaluator::CallString(Walk &walk, StringElement &string, EvaluatedElement &result, std::size_t index)
{
    if (string.callback == nullptr)
        return;
    unsigned char *buffer = buffer_.Lend(string_capacity_, GuardBytes, FillByte);
    string.text = reinterpret_cast<char *>(buffer);
    string.text_capacity = string_capacity_;
    result.value = call_(string.callback, &string.header);
    result.has_value = true;
    // The buffer is ours only during the call.
    string.text = nullptr;
    string.text_capacity = 0;

    static constexpr auto UntouchedGuard = [] {
        std::array<unsigned char, GuardBytes> guard{};
        guard.fill(FillByte);
        return guard;
    }();
    const unsigned char *guard = buffer + string_capacity_;
    bool past_the_end = std::memcmp(guard, UntouchedGuard.data(), GuardBytes) != 0;
    auto *zero = static_cast<const unsigned char *>(std::memchr(buffer, 0, string_capacity_));
    bool unclosed = zero == nullptr && string_capacity_ > 0;
    result.text.assign(reinterpret_cast<const char *>(buffer), zero != nullptr ? zero - buffer : string_capacity_);
    buffer_.Return();
    if (!past_the_end && !unclosed)
        return;

    // Names are built only for a problem: this is the steady tick's path.
    std::string name = walk.placement + " " + ElementName(walk.evaluation, index);
    std::string capacity = std::to_string(string_capacity_) + "-byte buffer";
    if (past_the_end)
        problems_.Add({name + " to write within its " + capacity, "a write past the buffer's end"});
    if (unclosed)
        problems_.Add({name + " to close its text with a zero within its " + capacity, "no closing zero"});
}

} // namespace bench

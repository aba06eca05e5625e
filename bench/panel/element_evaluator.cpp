#include "bench/panel/element_evaluator.h"

#include <algorithm>

namespace bench {

struct ElementEvaluator::Walk {
    const std::string &placement;
    Evaluation &evaluation;
};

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

Evaluation ElementEvaluator::Evaluate(const GaugeHeader &gauge, const std::string &placement) const
{
    Evaluation evaluation;
    Walk walk{placement, evaluation};
    if (gauge.elements != nullptr && gauge.elements[0] != nullptr)
        Visit(walk, gauge.elements[0], 0);
    return evaluation;
}

void ElementEvaluator::Visit(Walk &walk, ElementHeader *element, int depth) const
{
    if (depth > MaximumDepth) {
        problems_.Add({walk.placement + "'s element tree at most " + std::to_string(MaximumDepth) + " levels deep",
                       "a deeper tree (a cycle in the children lists?)"});
        return;
    }
    EvaluatedElement result{};
    result.element = element;
    result.kind = element->kind;
    result.depth = depth;
    result.bitmap = element->bitmap;
    result.x = element->x;
    result.y = element->y;
    // Reserve the slot first: a parent comes before its children.
    std::size_t index = walk.evaluation.size();
    walk.evaluation.push_back(result);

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
    walk.evaluation[index] = result;

    if (element->children != nullptr)
        for (ElementHeader *const *child = element->children; *child != nullptr; ++child)
            Visit(walk, *child, depth + 1);
}

void ElementEvaluator::CallString(Walk &walk, StringElement &string, EvaluatedElement &result,
                                  std::size_t index) const
{
    if (string.callback == nullptr)
        return;
    std::vector<unsigned char> buffer(std::size_t{string_capacity_} + GuardBytes, FillByte);
    string.text = reinterpret_cast<char *>(buffer.data());
    string.text_capacity = string_capacity_;
    result.value = call_(string.callback, &string.header);
    result.has_value = true;
    // The buffer is ours only during the call.
    string.text = nullptr;
    string.text_capacity = 0;

    std::string name = walk.placement + " " + ElementName(walk.evaluation, index);
    std::string capacity = std::to_string(string_capacity_) + "-byte buffer";

    auto guard = buffer.begin() + string_capacity_;
    if (std::any_of(guard, buffer.end(), [](unsigned char byte) { return byte != FillByte; }))
        problems_.Add({name + " to write within its " + capacity, "a write past the buffer's end"});

    auto text_end = std::find(buffer.begin(), guard, 0);
    if (text_end == guard && string_capacity_ > 0)
        problems_.Add({name + " to close its text with a zero within its " + capacity, "no closing zero"});
    result.text.assign(buffer.begin(), text_end);
}

} // namespace bench

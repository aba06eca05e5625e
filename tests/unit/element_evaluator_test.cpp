// Element evaluation on a small fixture tree with fake callbacks: the order,
// the hidden-element rule, the variable refresh and the string buffer guard.
#include <cstring>

#include <gtest/gtest.h>

#include "bench/panel/element_evaluator.h"
#include "fake_services.h"

namespace bench {
namespace {

// What the fake callbacks saw, in call order.
struct Seen {
    const ElementHeader *element;
    double first, second; // the variables the callback read
};
std::vector<Seen> seen;

double AVSTACK_CALL IconCallback(ElementHeader *element)
{
    auto &icon = *reinterpret_cast<IconElement *>(element);
    seen.push_back({element, icon.source.value.number, 0});
    // Hides itself: its children must still be evaluated.
    element->image_flags |= ImageHiddenBit;
    return icon.source.value.number - 1.0;
}

double AVSTACK_CALL DrumCallback(ElementHeader *element)
{
    auto &drum = *reinterpret_cast<MovingImageElement *>(element);
    seen.push_back({element, static_cast<double>(drum.vertical.value.coded), drum.horizontal.value.number});
    element->image_flags &= ~ImageHiddenBit;
    return drum.vertical.value.coded & 0xF;
}

double AVSTACK_CALL StringCallback(ElementHeader *element)
{
    auto &string = *reinterpret_cast<StringElement *>(element);
    seen.push_back({element, static_cast<double>(string.source[0].value.coded), string.source[1].value.number});
    std::snprintf(string.text, string.text_capacity, "%s", "118.00");
    return 118.0;
}

// The fixture: root -> { icon -> { drum }, text }. Depth first gives root,
// icon, drum, text; breadth first would give root, icon, text, drum.
struct Tree {
    GaugeHeader gauge{.version = GaugeHeaderVersion, .name = "Fixture"};
    MovingImageElement drum{
        .header = {.kind = ElementMovingImage, .bitmap = 273, .x = 30, .y = 5, .image_flags = 0x3 | ImageHiddenBit},
        .vertical = {.token = 0x26},
        .vertical_min = 0,
        .vertical_max = 9,
        .horizontal = {.token = 0x20},
        .callback = DrumCallback,
    };
    ElementHeader *icon_children[2] = {&drum.header, nullptr};
    IconElement icon{
        .header = {.kind = ElementIcon, .bitmap = 283, .x = 10, .y = 5, .children = icon_children, .image_flags = 0x7},
        .source = {.token = 0x162},
        .icon_count = 3,
        .callback = IconCallback,
    };
    StringElement text{
        .header = {.kind = ElementString, .bitmap = -1, .x = 50, .y = 5, .image_flags = 0x7},
        .source = {{.token = 0x17}, {.token = 0}, {.token = 0x1F}},
        .box_width = 80,
        .box_height = 30,
        .char_count = 6,
        .callback = StringCallback,
    };
    ElementHeader *root_children[3] = {&icon.header, &text.header, nullptr};
    ElementHeader root{.kind = ElementStaticImage, .bitmap = 288, .children = root_children, .image_flags = 0x1};
    ElementHeader *elements[2] = {&root, nullptr};

    Tree() { gauge.elements = elements; }
};

class ElementEvaluatorTest : public ::testing::Test {
protected:
    void SetUp() override { seen.clear(); }

    testing::FakeServices services;
    ModuleCaller caller{services};
    HostVariables variables;
    Problems problems;
    ElementEvaluator evaluator{caller, variables, problems};
    Tree tree;
};

TEST_F(ElementEvaluatorTest, ParentsBeforeChildrenDepthFirstAndHiddenOnesStillCalled)
{
    variables.SetNumber(0x162, 3.0);
    Evaluation evaluation = evaluator.Evaluate(tree.gauge, "Fixture");

    ASSERT_EQ(evaluation.size(), 4u);
    const ElementHeader *order[] = {&tree.root, &tree.icon.header, &tree.drum.header, &tree.text.header};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(evaluation[i].element, order[i]) << "element " << i;
    ASSERT_EQ(seen.size(), 3u); // the root has no callback
    EXPECT_EQ(seen[0].element, &tree.icon.header);
    EXPECT_EQ(seen[1].element, &tree.drum.header); // below a hidden parent, still called
    EXPECT_EQ(seen[2].element, &tree.text.header);

    EXPECT_FALSE(evaluation[0].has_value);
    EXPECT_TRUE(evaluation[1].hidden);
    EXPECT_EQ(evaluation[1].image_flags, 0x7u | ImageHiddenBit);
    EXPECT_EQ(evaluation[1].value, 2.0);
    EXPECT_EQ(evaluation[1].icon_count, 3);
    EXPECT_FALSE(evaluation[2].hidden); // its callback showed it again
    EXPECT_EQ(evaluation[2].image_flags, 0x3u);
    EXPECT_EQ(evaluation[2].depth, 2);
    EXPECT_EQ(evaluation[3].text, "118.00");
    EXPECT_EQ(evaluation[3].value, 118.0);
    EXPECT_TRUE(problems.Take().empty());
}

TEST_F(ElementEvaluatorTest, RefreshesEachElementsVariablesJustBeforeItsCallback)
{
    variables.SetCoded(0x26, 0x1237);
    variables.SetNumber(0x20, 140.0);
    variables.SetCoded(0x17, 0x1850);
    variables.SetNumber(0x1F, 12.5);
    tree.text.source[1].value.number = 7.5; // token 0: left alone

    Evaluation evaluation = evaluator.Evaluate(tree.gauge, "Fixture");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].first, double{0x1237}); // vertical
    EXPECT_EQ(seen[1].second, 140.0);         // horizontal
    EXPECT_EQ(evaluation[2].value, 7.0);
    EXPECT_EQ(seen[2].first, double{0x1850}); // source 1
    EXPECT_EQ(seen[2].second, 7.5);           // source 2, token 0
    EXPECT_EQ(tree.text.source[2].value.number, 12.5);
}

// String callbacks that keep or break the buffer contract.
double AVSTACK_CALL WritesPastTheEnd(ElementHeader *element)
{
    auto &string = *reinterpret_cast<StringElement *>(element);
    std::memset(string.text, 'x', string.text_capacity + 1);
    return 0;
}
double AVSTACK_CALL LeavesItUnclosed(ElementHeader *element)
{
    auto &string = *reinterpret_cast<StringElement *>(element);
    std::memset(string.text, 'y', string.text_capacity);
    return 0;
}
double AVSTACK_CALL CutsAtTheCapacity(ElementHeader *element)
{
    auto &string = *reinterpret_cast<StringElement *>(element);
    if (string.text_capacity > 0) {
        std::size_t length = std::min<std::size_t>(string.text_capacity - 1, 6);
        std::memcpy(string.text, "118.00", length);
        string.text[length] = 0;
    }
    return 0;
}
double AVSTACK_CALL ChecksTheFreshBuffer(ElementHeader *element)
{
    auto &string = *reinterpret_cast<StringElement *>(element);
    bool fresh = string.text != nullptr;
    for (uint32_t i = 0; fresh && i < string.text_capacity; ++i)
        fresh = static_cast<unsigned char>(string.text[i]) == ElementEvaluator::FillByte;
    std::snprintf(string.text, string.text_capacity, "%s", fresh ? "fresh" : "stale");
    return string.text_capacity;
}

TEST_F(ElementEvaluatorTest, StringBufferIsGuardedAndMustBeClosed)
{
    struct Case {
        const char *name;
        ValueCallback callback;
        uint32_t capacity;
        std::string text;
        std::vector<std::string> problems; // what each problem expected
    };
    const std::string buffer = "Fixture string 0 (element 3)";
    const Case cases[] = {
        {"fits", CutsAtTheCapacity, 64, "118.00", {}},
        {"cut", CutsAtTheCapacity, 4, "118", {}},
        {"capacity 0", CutsAtTheCapacity, 0, "", {}},
        {"fresh buffer", ChecksTheFreshBuffer, 16, "fresh", {}},
        {"past the end", WritesPastTheEnd, 8, "xxxxxxxx",
         {buffer + " to write within its 8-byte buffer", buffer + " to close its text with a zero within its 8-byte buffer"}},
        {"unclosed", LeavesItUnclosed, 8, "yyyyyyyy", {buffer + " to close its text with a zero within its 8-byte buffer"}},
    };
    for (const Case &row : cases) {
        tree.text.callback = row.callback;
        evaluator.SetStringCapacity(row.capacity);
        Evaluation evaluation = evaluator.Evaluate(tree.gauge, "Fixture");
        EXPECT_EQ(evaluation[3].text, row.text) << row.name;
        std::vector<std::string> expected;
        for (const Problem &problem : problems.Take())
            expected.push_back(problem.expected);
        EXPECT_EQ(expected, row.problems) << row.name;
        // The buffer was the bench's only during the call.
        EXPECT_EQ(tree.text.text, nullptr) << row.name;
        EXPECT_EQ(tree.text.text_capacity, 0u) << row.name;
    }
}

// Evaluating into the last evaluation reuses its records: a record that held
// another element must read as a fresh one would, and the list follows the tree.
TEST_F(ElementEvaluatorTest, EvaluatingIntoTheLastEvaluationReadsAsAFreshOne)
{
    variables.SetNumber(0x162, 3.0);
    auto same = [](const EvaluatedElement &a, const EvaluatedElement &b) {
        return a.element == b.element && a.kind == b.kind && a.depth == b.depth && a.bitmap == b.bitmap &&
               a.x == b.x && a.y == b.y && a.image_flags == b.image_flags && a.hidden == b.hidden &&
               a.has_value == b.has_value && a.value == b.value && a.icon_count == b.icon_count &&
               a.vertical_min == b.vertical_min && a.vertical_max == b.vertical_max && a.text == b.text &&
               a.box_width == b.box_width && a.box_height == b.box_height && a.font_face == b.font_face &&
               a.char_count == b.char_count && a.highlights == b.highlights;
    };
    Evaluation reused = evaluator.Evaluate(tree.gauge, "Fixture");
    ASSERT_EQ(reused.size(), 4u);

    // The icon (and its drum) leave the tree: the text takes the icon's record.
    tree.root_children[0] = &tree.text.header;
    tree.root_children[1] = nullptr;
    evaluator.Evaluate(tree.gauge, "Fixture", reused);
    Evaluation fresh = evaluator.Evaluate(tree.gauge, "Fixture");
    ASSERT_EQ(reused.size(), 2u);
    for (std::size_t i = 0; i < fresh.size(); ++i)
        EXPECT_TRUE(same(reused[i], fresh[i])) << "element " << i;
    EXPECT_EQ(reused[1].icon_count, 0);

    // Back again: the list grows, and a string callback that is gone leaves no text.
    tree.root_children[0] = &tree.icon.header;
    tree.root_children[1] = &tree.text.header;
    tree.text.callback = nullptr;
    evaluator.Evaluate(tree.gauge, "Fixture", reused);
    fresh = evaluator.Evaluate(tree.gauge, "Fixture");
    ASSERT_EQ(reused.size(), 4u);
    for (std::size_t i = 0; i < fresh.size(); ++i)
        EXPECT_TRUE(same(reused[i], fresh[i])) << "element " << i;
    EXPECT_EQ(reused[3].text, "");
    EXPECT_FALSE(reused[3].has_value);
    EXPECT_TRUE(problems.Take().empty());
}

#if defined(__SANITIZE_ADDRESS__)
// One buffer serves every string call; a module that keeps the pointer and
// writes through it after its call is still caught.
char *kept_text = nullptr;
double AVSTACK_CALL KeepsThePointer(ElementHeader *element)
{
    auto &string = *reinterpret_cast<StringElement *>(element);
    kept_text = string.text;
    string.text[0] = 0;
    return 0;
}

TEST_F(ElementEvaluatorTest, WritingThroughAKeptBufferPointerIsCaught)
{
    tree.text.callback = KeepsThePointer;
    evaluator.Evaluate(tree.gauge, "Fixture");
    ASSERT_NE(kept_text, nullptr);
    EXPECT_DEATH(kept_text[0] = 'x', "use-after-poison");
}
#endif

} // namespace
} // namespace bench

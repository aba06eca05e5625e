#include "bench/reports/validator.h"

#include "bench/panel/hit_test.h"
#include "bench/state/call_logs.h"

namespace bench {

namespace {

std::string Hex(uint32_t value) { return HexNumber(value); }

const char *RowKindWord(uint32_t kind)
{
    switch (kind) {
    case EndOfList: return "end of list";
    case ParentBegin: return "parent begin";
    case ChildArea: return "child";
    case ParentEnd: return "parent end";
    }
    return "unknown kind";
}

bool KnownElementKind(uint32_t kind)
{
    return kind == ElementStaticImage || kind == ElementString || kind == ElementIcon || kind == ElementMovingImage;
}

class TreeCheck {
public:
    TreeCheck(const GaugeHeader &gauge, const std::string &where, std::vector<std::string> &problems)
        : gauge_(gauge), where_(where), problems_(problems)
    {
    }

    void Visit(const ElementHeader &element, int depth)
    {
        std::string at = where_ + ": element " + std::to_string(count_++) + " (kind " +
                         std::to_string(element.kind) + ")";
        if (depth > MaximumTreeDepth) {
            Problem(at + ": tree deeper than " + std::to_string(MaximumTreeDepth) + " levels (a cycle?)");
            return;
        }
        if (!KnownElementKind(element.kind))
            Problem(at + ": kind must be 0, 2, 4 or 5");
        if (element.gauge != &gauge_)
            Problem(at + ": gauge does not point to the declaring header");
        if (element.host != nullptr)
            Problem(at + ": host field is not null in the static data");
        if (element.kind == ElementString) {
            const auto &string = reinterpret_cast<const StringElement &>(element);
            if (element.bitmap != -1)
                Problem(at + ": a string's bitmap must be -1, is " + std::to_string(element.bitmap));
            if (string.text != nullptr || string.text_capacity != 0)
                Problem(at + ": text must be null and text capacity 0 in the static data");
            if (string.highlights != nullptr)
                CheckHighlights(at, string.highlights);
        }
        if (element.failures != nullptr)
            CheckFailures(at, element.failures);
        if (element.children == nullptr)
            return;
        int i = 0;
        for (; i < MaximumChildren && element.children[i] != nullptr; ++i)
            Visit(*element.children[i], depth + 1);
        if (i == MaximumChildren)
            Problem(at + ": children list has no null within " + std::to_string(MaximumChildren) + " entries");
    }

private:
    void Problem(std::string text) { problems_.push_back(std::move(text)); }

    // A list ends at the first record whose key is 0; that record must be
    // all zero, since a host may read its other words as well.
    void CheckFailures(const std::string &at, const FailureRecord *list)
    {
        int i = 0;
        while (i < MaximumFailureRecords && list[i].key != 0)
            ++i;
        if (i == MaximumFailureRecords)
            Problem(at + ": failure list has no zero record within " + std::to_string(MaximumFailureRecords) +
                    " records");
        else if (list[i].action != 0 || list[i].reserved != 0)
            Problem(at + ": failure list ends with (0, " + std::to_string(list[i].action) + ", " +
                    std::to_string(list[i].reserved) + "), not an all-zero record");
    }

    void CheckHighlights(const std::string &at, const HighlightTriple *list)
    {
        int i = 0;
        while (i < MaximumHighlightTriples && list[i].code != 0)
            ++i;
        if (i == MaximumHighlightTriples)
            Problem(at + ": highlight list has no zero triple within " + std::to_string(MaximumHighlightTriples) +
                    " triples");
        else if (list[i].first != 0 || list[i].last != 0)
            Problem(at + ": highlight list ends with (0, " + std::to_string(list[i].first) + ", " +
                    std::to_string(list[i].last) + "), not an all-zero triple");
    }

    const GaugeHeader &gauge_;
    const std::string &where_;
    std::vector<std::string> &problems_;
    int count_ = 0;
};

bool AllZero(const MouseArea &row)
{
    return row.x == 0 && row.y == 0 && row.width == 0 && row.height == 0 && row.cursor == NoCursor &&
           row.tooltip == 0 && row.flags == 0 && row.event == 0 && row.handler == nullptr && row.extra == 0;
}

} // namespace

void ValidateMouseAreas(const MouseArea *list, const std::string &where, std::vector<std::string> &problems)
{
    if (list == nullptr) {
        problems.push_back(where + ": no mouse-area list");
        return;
    }
    auto problem = [&](int index, const MouseArea &row, const std::string &text) {
        problems.push_back(where + ": mouse row " + std::to_string(index) + " (" + RowKindWord(row.kind) +
                           "): " + text);
    };
    std::vector<const MouseArea *> open; // parents not yet closed
    bool closed = false;                 // the whole-gauge parent has ended
    for (int i = 0; i < MaximumMouseRows; ++i) {
        const MouseArea &row = list[i];
        if (row.extra != 0)
            problem(i, row, "extra must be 0");
        if (i == 0 && !(row.kind == ParentBegin && row.x == 0 && row.y == 0 && row.width == 0 && row.height == 0))
            problem(i, row, "a list must begin with the whole-gauge parent, box (0, 0, 0, 0)");
        if (closed && row.kind != EndOfList) {
            problem(i, row, "only the end of list may follow the whole-gauge parent's end");
        }
        switch (row.kind) {
        case ParentBegin:
            if (open.size() >= 2)
                problem(i, row, "parents nest at most one level inside the whole-gauge parent");
            if (row.cursor != NoCursor || row.flags != 0 || row.event != 0 || row.handler != nullptr)
                problem(i, row, "a parent carries cursor -1, flags 0, event 0 and no handler");
            open.push_back(&row);
            break;
        case ChildArea: {
            if (open.empty())
                problem(i, row, "a child outside any parent");
            bool has_event = row.event != 0, has_handler = row.handler != nullptr;
            if (has_event == has_handler)
                problem(i, row, "a child carries exactly one action: an event or a handler");
            if (row.flags == 0)
                problem(i, row, "a child's flags must not be 0");
            if (row.tooltip != 0)
                problem(i, row, "a child's tooltip must be 0");
            if (open.size() == 2) {
                const MouseArea &parent = *open.back();
                if (row.x < 0 || row.y < 0 || int64_t{row.x} + row.width > parent.width ||
                    int64_t{row.y} + row.height > parent.height)
                    problem(i, row, "a nested parent's child must lie inside the parent's box");
            }
            break;
        }
        case ParentEnd:
            if (!AllZero(row))
                problem(i, row, "box (0, 0, 0, 0), cursor -1 and every other field 0");
            if (open.empty())
                problem(i, row, "a parent end without a parent");
            else
                open.pop_back();
            if (open.empty())
                closed = true;
            break;
        case EndOfList:
            if (!AllZero(row))
                problem(i, row, "box (0, 0, 0, 0), cursor -1 and every other field 0");
            if (!open.empty())
                problem(i, row, std::to_string(open.size()) + " parent(s) not closed before the end of list");
            return;
        default:
            problem(i, row, "kind must be 0, 1, 2 or 3");
            break;
        }
    }
    problems.push_back(where + ": mouse list has no end of list within " + std::to_string(MaximumMouseRows) +
                       " rows");
}

void ValidateElementTree(const GaugeHeader &gauge, const ElementHeader &root, const std::string &where,
                         std::vector<std::string> &problems)
{
    TreeCheck(gauge, where, problems).Visit(root, 0);
}

void ValidateGauge(const GaugeHeader &gauge, const std::string &where, std::vector<std::string> &problems)
{
    auto problem = [&](const std::string &text) { problems.push_back(where + ": " + text); };
    if (gauge.version != GaugeHeaderVersion)
        problem("header version is " + Hex(gauge.version) + ", expected " + Hex(GaugeHeaderVersion));
    if (gauge.name == nullptr || gauge.name[0] == 0)
        problem("no name");
    if (gauge.query == nullptr || gauge.install == nullptr || gauge.initialize == nullptr ||
        gauge.update == nullptr || gauge.generate == nullptr || gauge.draw == nullptr || gauge.kill == nullptr)
        problem("a standard routine is null");
    if (gauge.reserved != 0)
        problem("reserved word is not 0");
    ValidateMouseAreas(gauge.mouse_areas, where, problems);

    if (gauge.elements == nullptr || gauge.elements[0] == nullptr) {
        problem("no element list or no root element");
        return;
    }
    if (gauge.elements[1] != nullptr)
        problem("element list holds more than the root");
    const ElementHeader &root = *gauge.elements[0];
    if (root.kind != ElementStaticImage || root.x != 0 || root.y != 0)
        problem("root must be a static image at (0, 0)");
    TreeCheck(gauge, where, problems).Visit(root, 0);
}

std::vector<std::string> ValidateModule(const ModuleLinkage &linkage)
{
    std::vector<std::string> problems;
    auto problem = [&](const std::string &text) { problems.push_back("Linkage: " + text); };
    if (linkage.module_id != ModuleIdentifier)
        problem("module id is " + Hex(linkage.module_id) + ", expected " + Hex(ModuleIdentifier));
    if (linkage.link_version != LinkVersion)
        problem("link version is " + Hex(linkage.link_version) + ", expected " + Hex(LinkVersion));
    if (linkage.module_init == nullptr || linkage.module_deinit == nullptr)
        problem("a module routine is null");
    if (linkage.reserved1 != 0 || linkage.reserved2 != 0)
        problem("reserved words are not 0");
    for (int i = 0; i < ModuleGaugeCount; ++i)
        if (linkage.gauges[i] == nullptr)
            problem("gauge " + std::to_string(i) + " is null, expected eight headers");
    if (linkage.gauges[ModuleGaugeCount] != nullptr)
        problem("the gauge list is not closed by null after eight headers");

    for (int i = 0; i < ModuleGaugeCount; ++i) {
        const GaugeHeader *gauge = linkage.gauges[i];
        if (gauge == nullptr)
            continue;
        std::string where = gauge->name != nullptr ? gauge->name : "gauge " + std::to_string(i);
        ValidateGauge(*gauge, where, problems);
    }
    return problems;
}

} // namespace bench

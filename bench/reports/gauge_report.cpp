/*
 * Writes two plain-text reports to a stream the caller supplies: a line for each gauge header in a
 * module's linkage, and an indented dump of what each placement on a panel last evaluated. The
 * first reads the module's raw records, so it allows for null pointers and bounds its walks over
 * child lists and mouse rows. The second prints the results already kept in the placements.
 */
#include "bench/reports/gauge_report.h"

#include <map>
#include <ostream>

#include "bench/panel/hit_test.h"
#include "bench/reports/validator.h"
#include "bench/scenario/runner.h"

namespace bench {

namespace {

// Counts the element itself plus those beneath it. At MaximumTreeDepth the element still counts
// but its children are not visited, which ends the recursion when a child points back to an
// ancestor. A root with two childless children gives 1 + 1 + 1 = 3.
int CountBelow(const ElementHeader &element, int depth)
{
    int count = 1;
    if (element.children == nullptr || depth >= MaximumTreeDepth)
        return count;
    for (int i = 0; i < MaximumChildren && element.children[i] != nullptr; ++i)
        count += CountBelow(*element.children[i], depth + 1);
    return count;
}

} // namespace

int CountElements(const GaugeHeader &gauge)
{
    if (gauge.elements == nullptr || gauge.elements[0] == nullptr)
        return 0;
    return CountBelow(*gauge.elements[0], 0);
}

int CountMouseRows(const GaugeHeader &gauge)
{
    if (gauge.mouse_areas == nullptr)
        return 0;
    int rows = 0;
    while (rows < MaximumMouseRows && gauge.mouse_areas[rows].kind != EndOfList)
        ++rows;
    // Adds the end row the loop stopped on: a parent begin, one child, a parent end and the end of
    // list stop it at 3 and give 4. With no end found, the limit itself is returned.
    return rows < MaximumMouseRows ? rows + 1 : rows;
}

void PrintGaugeList(const ModuleLinkage &linkage, std::ostream &out)
{
    for (const GaugeHeader *gauge : linkage.gauges) {
        if (gauge == nullptr)
            break;
        const ElementHeader *root = gauge->elements != nullptr ? gauge->elements[0] : nullptr;
        out << (gauge->name != nullptr ? gauge->name : "?") << ": default size " << gauge->default_size
            << ", root bitmap " << (root != nullptr ? std::to_string(root->bitmap) : "none") << ", callback "
            << (gauge->callback != nullptr ? "present" : "null") << ", " << CountElements(*gauge)
            << " elements, " << CountMouseRows(*gauge) << " mouse rows\n";
    }
}

void PrintPanel(const Panel &panel, std::ostream &out)
{
    for (const Placement &placement : panel.Placements()) {
        out << placement.name;
        if (placement.gauge->name != nullptr && placement.name != placement.gauge->name)
            out << " (" << placement.gauge->name << ")";
        out << "\n";
        if (!placement.evaluated) {
            out << "  not evaluated\n";
            continue;
        }
        // Counted by kind, as scenario files address them ("drum 2").
        std::map<uint32_t, int> ordinals;
        for (const EvaluatedElement &element : placement.evaluation) {
            // A kind not yet in the map starts at 0, so the first element of each kind prints as
            // 0, and the numbering restarts with each placement.
            out << "  " << std::string(static_cast<std::size_t>(element.depth) * 2, ' ') << KindWord(element.kind)
                << " " << ordinals[element.kind]++ << " at (" << element.x << ", " << element.y << ")";
            switch (element.kind) {
            case ElementStaticImage: out << ": picture " << element.bitmap; break;
            case ElementIcon:
                // The value is an offset from the base bitmap, so base 100 with value 3 prints as
                // 100 + 3; a value of -1 stands for no picture.
                out << ": picture ";
                if (!element.has_value)
                    out << "(no callback)";
                else if (element.value == -1)
                    out << "none";
                else
                    out << element.bitmap << " + " << FormatNumber(element.value);
                break;
            case ElementMovingImage:
                out << ": strip " << element.bitmap << " at "
                    << (element.has_value ? FormatNumber(element.value) : "(no callback)");
                break;
            case ElementString:
                out << ": \"" << element.text << "\"";
                if (element.has_value)
                    out << ", value " << FormatNumber(element.value);
                break;
            default: break;
            }
            if (element.hidden)
                out << " [hidden]";
            out << "\n";
        }
    }
}

} // namespace bench

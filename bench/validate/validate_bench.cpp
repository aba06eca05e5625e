#include "bench/validate/validate_bench.h"

#include "bench/panel/hit_test.h"
#include "bench/validate/families.h"

namespace bench::validate {

ValidateBench::ValidateBench(const CheckContext &context)
    : context_(context), bench_(context.module), gauges_(PlaceableGauges(bench_.Linkage())),
      start_variables_(bench_.Variables())
{
}

ValidateBench::ValidateBench(const CheckContext &context, std::shared_ptr<ModuleImage> image)
    : context_(context), bench_(std::move(image)), gauges_(PlaceableGauges(bench_.Linkage())),
      start_variables_(bench_.Variables())
{
}

void ValidateBench::TryEachAlone(int ticks)
{
    Panel &panel = bench_.GetPanel();
    for (const std::string &gauge : gauges_) {
        Enter(gauge);
        panel.Place(gauge, gauge);
        panel.Tick(ticks);
        panel.Remove(gauge);
    }
    Enter("");
}

void ValidateBench::PlaceAll()
{
    for (const std::string &gauge : gauges_) {
        Enter(gauge);
        bench_.GetPanel().Place(gauge, gauge);
    }
    Enter("");
}

void ValidateBench::Restart()
{
    bench_.GetPanel().RemoveAll();
    const ModuleLinkage &linkage = bench_.Linkage();
    if (linkage.module_deinit != nullptr)
        bench_.Caller()(linkage.module_deinit);
    if (linkage.module_init != nullptr)
        bench_.Caller()(linkage.module_init);
    ResetVariables();
}

const Evaluation &ValidateBench::Readings(const std::string &placement) const
{
    return bench_.GetPanel().Get(placement).evaluation;
}

void ValidateBench::ClickEveryArea(const std::string &placement, const std::string &gauge)
{
    const MouseArea *rows = bench_.GetPanel().Get(placement).gauge->mouse_areas;
    if (rows == nullptr)
        return;
    Enter(gauge);
    for (const PlacedArea &area : PlaceMouseAreas(rows))
        if (area.row->kind == ChildArea)
            bench_.Click(placement, area.x + area.width / 2, area.y + area.height / 2);
    Enter("");
}

std::string FirstDifference(const Evaluation &before, const Evaluation &after)
{
    if (before.size() != after.size())
        return std::to_string(before.size()) + " elements, then " + std::to_string(after.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        if (ShownFields(before[i]) != ShownFields(after[i])) {
            std::string what = ElementName(before, i);
            if (before[i].kind == ElementString && before[i].text != after[i].text)
                return what + " read \"" + before[i].text + "\", then \"" + after[i].text + "\"";
            if (before[i].value != after[i].value)
                return what + " held " + FormatNumber(before[i].value) + ", then " + FormatNumber(after[i].value);
            return what + " changed";
        }
    return {};
}

} // namespace bench::validate

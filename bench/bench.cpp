#include "bench/bench.h"

#include "bench/host/service_table.h"

namespace bench {

Bench::Bench(const std::filesystem::path &module_path) : Bench(module_path, nullptr) {}

Bench::Bench(std::shared_ptr<ModuleImage> image) : Bench(image->Path(), image) {}

Bench::Bench(const std::filesystem::path &module_path, std::shared_ptr<ModuleImage> image)
    : module_path_(module_path), image_(std::move(image)), service_table_(MakeServiceTable())
{
    InstallAllEffects(variables_, effects_);
    panel_.OnTickStart([this] {
        calls_.MarkTick();
        events_.MarkTick();
    });
    Load();
}

Bench::~Bench() { Unload(); }

void Bench::Load()
{
    auto run = [this](ModuleRoutine routine) { caller_(routine); };
    module_ = image_ ? LoadedModule::Start(image_, &service_table_, run)
                     : LoadedModule::Load(module_path_, &service_table_, run);
    services_.SetLinkage(&module_->Linkage());
    panel_.SetModule(&module_->Linkage());
}

void Bench::Unload()
{
    if (module_ == nullptr)
        return;
    panel_.RemoveAll();
    panel_.SetModule(nullptr);
    services_.SetLinkage(nullptr);
    module_.reset();
}

void Bench::Reload()
{
    Unload();
    Load();
}

Bench::ClickOutcome Bench::Click(std::string_view placement, int32_t x, int32_t y, uint32_t buttons)
{
    const MouseArea *area = ClickTarget(panel_.Get(placement).gauge->mouse_areas, x, y);
    if (area == nullptr || (buttons != AnyButton && (area->flags & buttons) == 0))
        return {area, false};
    if (area->event != 0) {
        key_events_.Send(area->event, 0, KeyEventSource::MouseArea);
    } else if (area->handler != nullptr) {
        // The point packs the gauge pixel; the module's handlers read neither argument.
        uint32_t point = (static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFF);
        handler_results_.Add(caller_(area->handler, point, area->flags));
    }
    return {area, true};
}

Hover Bench::HoverAt(std::string_view placement, int32_t x, int32_t y) const
{
    return bench::HoverAt(panel_.Get(placement).gauge->mouse_areas, x, y);
}

} // namespace bench

#include "bench/host/gauge_sizes.h"

#include <stdexcept>

#include "bench/host/bitmap_file.h"

namespace bench {

std::vector<ModuleGauge> MeasureGauges(const ModuleLinkage &linkage, const ResourceScript &script)
{
    std::vector<ModuleGauge> gauges;
    for (const GaugeHeader *gauge : linkage.gauges) {
        if (gauge == nullptr)
            break;
        std::string name = gauge->name != nullptr ? gauge->name : "?";
        const ElementHeader *root = gauge->elements != nullptr ? gauge->elements[0] : nullptr;
        if (root == nullptr || root->kind != ElementStaticImage || root->bitmap < 0)
            throw std::runtime_error("gauge " + name + " has no root bitmap to take its size from");
        const BitmapResource *resource = script.Find(static_cast<uint32_t>(root->bitmap));
        if (resource == nullptr)
            throw std::runtime_error("gauge " + name + ": the resource script names no bitmap " +
                                     std::to_string(root->bitmap));
        Bitmap bitmap = ReadBitmapFile(resource->path);
        gauges.push_back({name, root->bitmap, bitmap.width, bitmap.height, gauge->default_size});
    }
    return gauges;
}

std::filesystem::path SourceResourceScript() { return AVSTACK_RESOURCE_SCRIPT; }

} // namespace bench

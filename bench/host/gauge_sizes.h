// Each gauge's size as the module's own data gives it: the pixels of its
// root element's bitmap, as the resource script's file holds it, and the
// header's default size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/host/resource_script.h"
#include "module/host_interface.h"

namespace bench {

struct ModuleGauge {
    std::string name;
    int32_t root_bitmap;
    int width, height;     // gauge pixels
    uint32_t default_size; // the header's
};

// Every gauge in Linkage, in its order. Throws std::runtime_error naming the
// gauge whose root is not a bitmap the script names, or naming the file.
std::vector<ModuleGauge> MeasureGauges(const ModuleLinkage &linkage, const ResourceScript &script);

// The resource script of the source tree this bench was built from.
std::filesystem::path SourceResourceScript();

} // namespace bench

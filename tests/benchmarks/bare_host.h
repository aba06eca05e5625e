// The least a host can do to run the module: the yardstick the bench's
// speed is measured against. It places gauges with the same service codes
// and routines as the bench, and a tick sends code 6 to every placement and
// calls every element's callback depth first, a string's with one plain
// buffer. Its services cost next to nothing: calculator code reads 1 (every
// switch on, the transponder knob at SBY), a lookup reads the tick count for
// token 1 and 0 for any other, everything else returns 1. It keeps no logs
// and checks nothing, and element variables are not refreshed (the bench
// reads 0 for a token never set, as these records hold).
//
// The module's services carry no context, so only one BareHost may exist at
// a time in a process.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "bench/host/module_loader.h"

namespace bench_benchmarks {

class BareHost {
public:
    explicit BareHost(const std::filesystem::path &module);
    ~BareHost();
    BareHost(const BareHost &) = delete;
    BareHost &operator=(const BareHost &) = delete;

    const ModuleLinkage &Linkage() const { return module_->Linkage(); }
    // Codes 0 to 5 around the query, install and initialize routines.
    void Place(std::string_view gauge);
    void Tick();

private:
    void Visit(ElementHeader *element);

    HostPanelServices services_{};
    std::unique_ptr<bench::LoadedModule> module_;
    std::vector<const GaugeHeader *> placements_;
    char text_[64];
};

} // namespace bench_benchmarks

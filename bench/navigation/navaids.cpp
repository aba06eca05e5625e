#include "bench/navigation/navaids.h"

#include <algorithm>

namespace bench::navigation {

NavaidTable::NavaidTable(std::vector<Navaid> navaids) : navaids_(std::move(navaids))
{
    for (const Navaid &navaid : navaids_) {
        switch (navaid.type) {
        case NavaidType::PairedDme:
        case NavaidType::StandaloneDme:
            dmes_[navaid.frequency_kilohertz].push_back({&navaid, EarthCentred(navaid.position)});
            break;
        case NavaidType::OuterMarker:
        case NavaidType::MiddleMarker:
        case NavaidType::InnerMarker: markers_.push_back(&navaid); break;
        default: break;
        }
    }
    std::stable_sort(markers_.begin(), markers_.end(), [](const Navaid *a, const Navaid *b) {
        return a->position.latitude_degrees < b->position.latitude_degrees;
    });
}

std::span<const NavaidTable::Dme> NavaidTable::DmesOn(int32_t kilohertz) const
{
    auto found = dmes_.find(kilohertz);
    if (found == dmes_.end())
        return {};
    return found->second;
}

std::span<const Navaid *const> NavaidTable::MarkersNear(double latitude_degrees, double degrees) const
{
    auto below = [](const Navaid *marker, double latitude) { return marker->position.latitude_degrees < latitude; };
    auto first = std::lower_bound(markers_.begin(), markers_.end(), latitude_degrees - degrees, below);
    auto last = std::lower_bound(first, markers_.end(), latitude_degrees + degrees, below);
    return {first, last};
}

} // namespace bench::navigation

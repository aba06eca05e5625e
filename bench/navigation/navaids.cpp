#include "bench/navigation/navaids.h"

#include <algorithm>

namespace bench::navigation {

NavaidTable::NavaidTable(std::vector<Navaid> navaids) : navaids_(std::move(navaids))
{
    for (const Navaid &navaid : navaids_) {
        switch (navaid.type) {
        case NavaidType::PairedDme:
        case NavaidType::StandaloneDme:
        {
            Channel &channel = dmes_[navaid.frequency_kilohertz];
            channel.dmes.push_back({&navaid, EarthCentred(navaid.position)});
            // A degree of latitude is at least 59.6 NM, along the ellipsoid or the mean sphere.
            channel.widest_reach_degrees = std::max(channel.widest_reach_degrees, navaid.range_nautical_miles / 59.6);
            break;
        }
        case NavaidType::OuterMarker:
        case NavaidType::MiddleMarker:
        case NavaidType::InnerMarker: markers_.push_back(&navaid); break;
        default: break;
        }
    }
    std::stable_sort(markers_.begin(), markers_.end(), [](const Navaid *a, const Navaid *b) {
        return a->position.latitude_degrees < b->position.latitude_degrees;
    });
    for (auto &[kilohertz, channel] : dmes_)
        std::stable_sort(channel.dmes.begin(), channel.dmes.end(), [](const Dme &a, const Dme &b) {
            return a.navaid->position.latitude_degrees < b.navaid->position.latitude_degrees;
        });
}

std::span<const NavaidTable::Dme> NavaidTable::DmesOn(int32_t kilohertz) const
{
    auto found = dmes_.find(kilohertz);
    if (found == dmes_.end())
        return {};
    return found->second.dmes;
}

std::span<const NavaidTable::Dme> NavaidTable::DmesOn(int32_t kilohertz, double latitude_degrees) const
{
    auto found = dmes_.find(kilohertz);
    if (found == dmes_.end())
        return {};
    const Channel &channel = found->second;
    // The slant range is at least the north-south distance, so none further off reaches.
    auto below = [](const Dme &dme, double latitude) { return dme.navaid->position.latitude_degrees < latitude; };
    double reach = channel.widest_reach_degrees * 1.01 + 0.01;
    auto first = std::lower_bound(channel.dmes.begin(), channel.dmes.end(), latitude_degrees - reach, below);
    auto last = std::lower_bound(first, channel.dmes.end(), latitude_degrees + reach, below);
    return {first, last};
}

std::span<const Navaid *const> NavaidTable::MarkersNear(double latitude_degrees, double degrees) const
{
    auto below = [](const Navaid *marker, double latitude) { return marker->position.latitude_degrees < latitude; };
    auto first = std::lower_bound(markers_.begin(), markers_.end(), latitude_degrees - degrees, below);
    auto last = std::lower_bound(first, markers_.end(), latitude_degrees + degrees, below);
    return {first, last};
}

} // namespace bench::navigation

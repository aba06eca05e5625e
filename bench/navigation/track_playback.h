// Plays a track on a bench: the aircraft is at the track's first row when it
// starts, and a tick's time further on before each tick (18 ticks a second),
// until its last row ends it. At each point it sets the host variables that
// follow from where the aircraft is, as a host's simulation would: the GPS
// distance to the track's end and the ground speed, the fuel flow and fuel
// on board where the track has them, and, with a navaid table, each DME's
// reading for its NAV radio's active frequency and the marker lamp. The
// readings are made afresh each time, so that a radio tuned between two
// ticks reads its new station at the next.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "bench/navigation/navaids.h"
#include "bench/navigation/track.h"

namespace bench {
class Bench;
}

namespace bench::navigation {

// What --navaids and --track give a scenario before its first line.
struct NavigationFiles {
    std::shared_ptr<const NavaidTable> navaids;
    std::shared_ptr<const Track> track;
};

class TrackPlayback {
public:
    // The stations the radios receive from now on; none: the DMEs and the
    // marker lamp are left as the scenario sets them.
    void SetNavaids(std::shared_ptr<const NavaidTable> navaids) { navaids_ = std::move(navaids); }
    // Starts `track` at its first row, in place of one playing, and sets its readings at once.
    void Start(Bench &bench, std::shared_ptr<const Track> track);
    // Ends the track where it is: the readings it set last stay.
    void Stop() { track_.reset(); }
    // Before a tick: a tick's time on, and its readings.
    void Apply(Bench &bench);
    bool Playing() const { return track_ != nullptr; }
    // Where the aircraft was at the last readings; none before the first.
    const std::optional<GeodeticPoint> &Position() const { return position_; }

private:
    void SetReadings(Bench &bench, double seconds);

    std::shared_ptr<const NavaidTable> navaids_;
    std::shared_ptr<const Track> track_;
    int ticks_ = 0;
    std::size_t hint_ = 0;
    // The last point's earth-centred position: the next tick's earlier one.
    double last_seconds_ = 0;
    EarthCentredPoint last_centred_;
    std::optional<GeodeticPoint> position_;
};

} // namespace bench::navigation

// COM1 and NAV1 tuning, transfer and ident events.
//
// The bench keeps each of the four frequencies (COM1 and NAV1, active and
// standby) as its true value in kHz, an integer, and writes its coded token
// from that by integer arithmetic: the digits 1ab.cd of the display, the
// leading 1 not stored and any third decimal dropped, so 118.025 MHz is
// 0x1802 and 136.975 MHz is 0x3697. When a token no longer holds what the
// bench wrote (a scenario set it), the true frequency is read back from it
// first: 118.02 is the channel 118.025, a digit above 9 counts at its place,
// and a value outside the band is taken to its nearer end.
//
// Tuning acts on the standby frequency. The whole-MHz part steps by the
// event's MHz, the fraction by its channels (COM 25 kHz, NAV 50 kHz); each
// wraps from one end of the band to the other and leaves the other part as it
// is. The events, radios, tokens and bands are the catalogue's (aircraft.h).
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "bench/effects/key_event_effects.h"
#include "bench/state/aircraft.h"
#include "bench/state/host_variables.h"

namespace bench {

namespace {

// `value` moved by `step` within [lowest, lowest + count), wrapping.
int32_t Wrap(int32_t value, int32_t step, int32_t lowest, int32_t count)
{
    int32_t offset = (value - lowest + step) % count;
    return lowest + (offset < 0 ? offset + count : offset);
}

int32_t Tune(int32_t kilohertz, const KeyEventRow &tuning, const ChannelBand &band)
{
    int32_t megahertz = kilohertz / 1000;
    int32_t channel = kilohertz % 1000 / band.channel_kilohertz;
    if (tuning.action == EventAction::StandbyMegahertz) {
        megahertz = Wrap(megahertz, tuning.step, band.lowest_megahertz,
                         band.highest_megahertz - band.lowest_megahertz + 1);
    } else {
        channel = Wrap(channel, tuning.step, 0, band.ChannelsPerMegahertz());
    }
    return megahertz * 1000 + channel * band.channel_kilohertz;
}

// One frequency's true value and the coded form the bench last wrote.
struct Frequency {
    uint32_t token;
    int32_t kilohertz = 0;
    std::optional<uint32_t> written;

    // Reads the true value back from the token if someone else wrote it.
    void Sync(const HostVariables &variables, const ChannelBand &band)
    {
        uint32_t coded = variables.Coded(token);
        if (written != coded) {
            kilohertz = ChannelWithinBand(ChannelKilohertz(coded, band), band);
            written = coded;
        }
    }

    void Store(HostVariables &variables, int32_t new_kilohertz)
    {
        kilohertz = new_kilohertz;
        written = ChannelCode(kilohertz);
        variables.SetCoded(token, *written);
    }
};

struct RadioState {
    const ChannelBand &band;
    Frequency active;
    Frequency standby;

    void Swap(HostVariables &variables)
    {
        active.Sync(variables, band);
        standby.Sync(variables, band);
        std::swap(active.kilohertz, standby.kilohertz);
        std::swap(active.written, standby.written);
        variables.SetCoded(active.token, *active.written);
        variables.SetCoded(standby.token, *standby.written);
    }
};

std::shared_ptr<RadioState> StateOf(const TunedRadio &radio)
{
    return std::make_shared<RadioState>(RadioState{
        .band = radio.band, .active = {.token = radio.active_token}, .standby = {.token = radio.standby_token}});
}

} // namespace

void InstallRadioEffects(HostVariables &variables, KeyEventEffects &effects)
{
    std::shared_ptr<RadioState> com1 = StateOf(Com1Radio), nav1 = StateOf(Nav1Radio);
    for (const KeyEventRow &row : KeyEventRows) {
        if (row.radio == nullptr)
            continue;
        std::shared_ptr<RadioState> radio = row.radio == &Com1Radio ? com1 : nav1;
        switch (row.action) {
        case EventAction::StandbyMegahertz:
        case EventAction::StandbyChannel:
            effects.Add(row.event, [&variables, radio, row](uint32_t) {
                radio->standby.Sync(variables, radio->band);
                radio->standby.Store(variables, Tune(radio->standby.kilohertz, row, radio->band));
            });
            break;
        case EventAction::Transfer:
            effects.Add(row.event, [&variables, radio](uint32_t) { radio->Swap(variables); });
            break;
        case EventAction::Ident: {
            uint32_t token = row.radio->ident_token;
            effects.Add(row.event, [&variables, token](uint32_t) {
                variables.SetNumber(token, variables.Number(token) == 0.0 ? 1.0 : 0.0);
            });
            break;
        }
        case EventAction::AdfTenths: break;
        }
    }
}

} // namespace bench

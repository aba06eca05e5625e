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
// Tuning acts on the standby frequency. The whole-MHz part steps by 1 MHz,
// the fraction by one channel (COM 25 kHz, NAV 50 kHz); each wraps from one
// end of the band to the other and leaves the other part as it is.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "bench/effects/key_event_effects.h"
#include "bench/state/host_variables.h"
#include "model/elements.h"

namespace bench {

namespace {

struct Band {
    int32_t lowest_megahertz;
    int32_t highest_megahertz;
    int32_t channel_kilohertz;
    int32_t highest_fraction_kilohertz; // the last channel within each MHz
};

constexpr Band ComBand = {.lowest_megahertz = 118, .highest_megahertz = 136, .channel_kilohertz = 25,
                          .highest_fraction_kilohertz = 975};
constexpr Band NavBand = {.lowest_megahertz = 108, .highest_megahertz = 117, .channel_kilohertz = 50,
                          .highest_fraction_kilohertz = 950};

constexpr uint32_t Com1ActiveToken = 0x17;
constexpr uint32_t Com1StandbyToken = 0x269;
constexpr uint32_t Nav1ActiveToken = 0x18;
constexpr uint32_t Nav1StandbyToken = 0x368;
constexpr uint32_t Nav1IdentToken = 0x36D;

constexpr uint32_t Com1TransferEvent = 0x10344;
constexpr uint32_t Nav1TransferEvent = 0x10390;
constexpr uint32_t Nav1IdentEvent = 0x10132;

enum class Radio { Com1, Nav1 };
enum class Part { WholeMegahertz, Fraction };

struct TuningEvent {
    uint32_t event;
    Radio radio;
    Part part;
    int32_t direction; // -1 down (left area), +1 up (right area)
};

// The tuning areas of the LCD radio: in each group the first pair lies under
// the whole MHz of the standby text, the second under its decimals.
constexpr TuningEvent TuningEvents[] = {
    {.event = 0x10064, .radio = Radio::Com1, .part = Part::WholeMegahertz, .direction = -1},
    {.event = 0x10065, .radio = Radio::Com1, .part = Part::WholeMegahertz, .direction = +1},
    {.event = 0x10066, .radio = Radio::Com1, .part = Part::Fraction, .direction = -1},
    {.event = 0x10067, .radio = Radio::Com1, .part = Part::Fraction, .direction = +1},
    {.event = 0x10068, .radio = Radio::Nav1, .part = Part::WholeMegahertz, .direction = -1},
    {.event = 0x10069, .radio = Radio::Nav1, .part = Part::WholeMegahertz, .direction = +1},
    {.event = 0x1006A, .radio = Radio::Nav1, .part = Part::Fraction, .direction = -1},
    {.event = 0x1006B, .radio = Radio::Nav1, .part = Part::Fraction, .direction = +1},
};

uint32_t CodedFromKilohertz(int32_t kilohertz)
{
    uint32_t megahertz = static_cast<uint32_t>(kilohertz / 1000);
    uint32_t hundredths = static_cast<uint32_t>(kilohertz % 1000 / 10);
    return (megahertz / 10 % 10) << 12 | (megahertz % 10) << 8 | (hundredths / 10) << 4 | hundredths % 10;
}

// The channel that a coded value shows, kept within the band.
int32_t KilohertzFromCoded(uint32_t coded, const Band &band)
{
    int32_t kilohertz = static_cast<int32_t>(100000 + CodedDigit(coded, 12) * 10000 + CodedDigit(coded, 8) * 1000 +
                                             CodedDigit(coded, 4) * 100 + CodedDigit(coded, 0) * 10);
    // The display drops the third decimal: .02 is .025, .07 is .075.
    int32_t fraction = kilohertz % 1000;
    if (fraction % band.channel_kilohertz != 0 && (fraction + 5) % band.channel_kilohertz == 0)
        kilohertz += 5;
    kilohertz -= kilohertz % 1000 % band.channel_kilohertz;
    return std::clamp(kilohertz, band.lowest_megahertz * 1000,
                      band.highest_megahertz * 1000 + band.highest_fraction_kilohertz);
}

// `value` moved by `step` within [lowest, lowest + count), wrapping.
int32_t Wrap(int32_t value, int32_t step, int32_t lowest, int32_t count)
{
    int32_t offset = (value - lowest + step) % count;
    return lowest + (offset < 0 ? offset + count : offset);
}

int32_t Tune(int32_t kilohertz, Part part, int32_t direction, const Band &band)
{
    int32_t megahertz = kilohertz / 1000;
    int32_t channel = kilohertz % 1000 / band.channel_kilohertz;
    if (part == Part::WholeMegahertz) {
        megahertz = Wrap(megahertz, direction, band.lowest_megahertz,
                         band.highest_megahertz - band.lowest_megahertz + 1);
    } else {
        channel = Wrap(channel, direction, 0, band.highest_fraction_kilohertz / band.channel_kilohertz + 1);
    }
    return megahertz * 1000 + channel * band.channel_kilohertz;
}

// One frequency's true value and the coded form the bench last wrote.
struct Frequency {
    uint32_t token;
    int32_t kilohertz = 0;
    std::optional<uint32_t> written;

    // Reads the true value back from the token if someone else wrote it.
    void Sync(const HostVariables &variables, const Band &band)
    {
        uint32_t coded = variables.Coded(token);
        if (written != coded) {
            kilohertz = KilohertzFromCoded(coded, band);
            written = coded;
        }
    }

    void Store(HostVariables &variables, int32_t new_kilohertz)
    {
        kilohertz = new_kilohertz;
        written = CodedFromKilohertz(kilohertz);
        variables.SetCoded(token, *written);
    }
};

struct RadioState {
    const Band &band;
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

} // namespace

void InstallRadioEffects(HostVariables &variables, KeyEventEffects &effects)
{
    auto com1 = std::make_shared<RadioState>(
        RadioState{.band = ComBand, .active = {.token = Com1ActiveToken}, .standby = {.token = Com1StandbyToken}});
    auto nav1 = std::make_shared<RadioState>(
        RadioState{.band = NavBand, .active = {.token = Nav1ActiveToken}, .standby = {.token = Nav1StandbyToken}});

    for (const TuningEvent &tuning : TuningEvents) {
        std::shared_ptr<RadioState> radio = tuning.radio == Radio::Com1 ? com1 : nav1;
        effects.Add(tuning.event, [&variables, radio, tuning](uint32_t) {
            radio->standby.Sync(variables, radio->band);
            radio->standby.Store(variables, Tune(radio->standby.kilohertz, tuning.part, tuning.direction,
                                                 radio->band));
        });
    }
    effects.Add(Com1TransferEvent, [&variables, com1](uint32_t) { com1->Swap(variables); });
    effects.Add(Nav1TransferEvent, [&variables, nav1](uint32_t) { nav1->Swap(variables); });
    effects.Add(Nav1IdentEvent, [&variables](uint32_t) {
        variables.SetNumber(Nav1IdentToken, variables.Number(Nav1IdentToken) == 0.0 ? 1.0 : 0.0);
    });
}

} // namespace bench

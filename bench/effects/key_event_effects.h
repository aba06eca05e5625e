// What the simulation does with a key event. The bench logs every event it
// receives and then applies the effect registered for it, if any.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace bench {

class HostVariables;

class KeyEventEffects {
public:
    using Effect = std::function<void(uint32_t value)>;

    void Add(uint32_t event, Effect effect) { effects_[event] = std::move(effect); }

    // Applies the event's effect; false when the bench knows none.
    bool Apply(uint32_t event, uint32_t value) const
    {
        auto found = effects_.find(event);
        if (found == effects_.end())
            return false;
        found->second(value);
        return true;
    }

private:
    std::unordered_map<uint32_t, Effect> effects_;
};

// Effects of the events the gauges send or their areas carry. Each installer
// keeps whatever state it needs inside the effects it adds, acting on
// `variables`, which must outlive `effects`.
void InstallRadioEffects(HostVariables &variables, KeyEventEffects &effects); // effects/radio_effects.cpp
void InstallAdfEffects(HostVariables &variables, KeyEventEffects &effects);   // effects/adf_effects.cpp

inline void InstallAllEffects(HostVariables &variables, KeyEventEffects &effects)
{
    InstallRadioEffects(variables, effects);
    InstallAdfEffects(variables, effects);
}

} // namespace bench

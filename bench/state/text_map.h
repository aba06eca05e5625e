// Maps keyed by text and searched by a string_view without building a
// string, and a memory of recent finds: the calculator's parsed texts and
// the named variables are looked up on every tick.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace bench {

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

template <class Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;
using TextSet = std::unordered_set<std::string, TextHash, std::equal_to<>>;

// Where recent texts were found, by the address of the text searched for:
// the module passes the same static strings on every tick, and a hit spares
// hashing them. A hit is checked against the stored key, so an address that
// now holds another text only misses. The keys must stay where they are
// (the nodes of a TextMap that never erases).
template <class Found>
class RecentTexts {
public:
    // A copy starts empty: the entries point into the keys of its owner's map.
    RecentTexts() = default;
    RecentTexts(const RecentTexts &) {}
    RecentTexts &operator=(const RecentTexts &)
    {
        entries_ = {};
        return *this;
    }

    const Found *Find(std::string_view text) const
    {
        for (std::size_t probe = 0, slot = Slot(text); probe < Probes; ++probe, slot = (slot + 1) % Size) {
            const Entry &entry = entries_[slot];
            if (entry.data == text.data() && entry.key == text)
                return &entry.found;
        }
        return nullptr;
    }

    // Into the first free slot of the text's few, else over the first.
    void Remember(std::string_view text, std::string_view key, Found found)
    {
        std::size_t first = Slot(text);
        std::size_t slot = first;
        for (std::size_t probe = 0; probe < Probes && entries_[slot].data != nullptr; ++probe)
            slot = (slot + 1) % Size;
        entries_[entries_[slot].data == nullptr ? slot : first] = {text.data(), key, found};
    }

private:
    struct Entry {
        const char *data = nullptr;
        std::string_view key;
        Found found{};
    };
    static constexpr int SlotBits = 6;
    static constexpr std::size_t Size = std::size_t{1} << SlotBits;
    static constexpr std::size_t Probes = 4;

    // Fibonacci hashing: nearby addresses spread over the slots.
    static std::size_t Slot(std::string_view text)
    {
        return static_cast<std::size_t>((uint64_t{reinterpret_cast<std::uintptr_t>(text.data())} * 0x9E3779B97F4A7C15u) >>
                                        (64 - SlotBits));
    }

    std::array<Entry, Size> entries_{};
};

} // namespace bench

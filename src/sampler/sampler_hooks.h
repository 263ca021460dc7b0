#pragma once

// What the sampler asks of the windows built after it. Filled at start-up; each may stay empty.

#include <cstdint>
#include <functional>

class TMirageBase;
class TSampler;

namespace smp {

struct SamplerHooks {
    // The MIDI bank number dialog: the chosen root number, -1 when cancelled. While empty,
    // every question for a number answers -1.
    std::function<int32_t()> SelectBankNumber;
    // Shows the sampler's window, creating it first; while empty the sampler has no window.
    std::function<void(TSampler& sampler)> ShowEditor;
    // The hidden audition card of the rack the sampler's project plays; while empty (or null)
    // the window auditions nothing.
    std::function<TMirageBase*(TSampler& sampler)> AuditionCard;
    // Points the PC keyboard at the window's audition (2 instrument, 3 preset, 4 sample)
    // when the keyboard follows the window; while empty it keeps its destination.
    std::function<void(int32_t destination)> SetKeyboardDest;
};
SamplerHooks& Hooks();

} // namespace smp

#pragma once

// What the sampler asks of the windows built after it. Filled at start-up; each may stay empty.

#include <cstdint>
#include <functional>

class TSampler;

namespace smp {

struct SamplerHooks {
    // The MIDI bank number dialog: the chosen root number, -1 when cancelled. While empty,
    // every question for a number answers -1.
    std::function<int32_t()> SelectBankNumber;
    // Shows the sampler's window, creating it first; while empty the sampler has no window.
    std::function<void(TSampler& sampler)> ShowEditor;
};
SamplerHooks& Hooks();

} // namespace smp

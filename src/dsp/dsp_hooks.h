#pragma once

#include <functional>

namespace dsp {

struct RiffSettings;

// What the DSP layer asks of the dialogs built above it. Filled at start-up; each may stay
// empty.
struct DspHooks {
    // The riff composer dialog; true with the confirmed settings. Empty: nothing is composed.
    std::function<bool(RiffSettings& settings)> RiffDialog;
};
DspHooks& Hooks();

} // namespace dsp

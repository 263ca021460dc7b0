#pragma once

// The per-card MIDI state: live controller values that the instrument layers and voices read.

#include <atomic>
#include <cstdint>

#include "dsp/card_midi_event.h"
#include "foundation/midi_utils.h"

namespace cards {
inline constexpr int32_t kControllerCount = kControllerNameCount;
inline constexpr int32_t kChannelPressureController = 128;
inline constexpr int32_t kKeyPressureController = 129;
inline constexpr int32_t kPitchBendController = 130;
inline constexpr int32_t kPitchBendRangeController = 131;
inline constexpr int32_t kFineTuneController = 132;
inline constexpr int32_t kCoarseTuneController = 133;
} // namespace cards

// Whether ControllerChanged converts raw values; one switch for the process, turned off while
// a reset re-announces every controller.
extern std::atomic<bool> ControllerConversionOn;

// The converted value of raw value v for a conversion kind.
float ConvertControllerValue(uint8_t Kind, float v);

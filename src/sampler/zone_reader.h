#pragma once

// Block readers of one sampler zone: linear interpolation through the zone's loop, one
// routine per channel layout, loop type and scaling, chosen once per note.

#include <cstdint>

#include "sampler/sample_read.h"

struct TZoneReadState {
    float Position = 0.0f;
    float Step = 1.0f;
    int8_t Direction = 1;
    int32_t LoopStart = 0, LoopEnd = 0, End = 0;
    float VolumeScale = 1.0f;
    // Set when a zone without a loop reached End.
    uint8_t Ended = 0;
};

// Fills frames values of left (and right for stereo data; mono leaves right alone) and answers
// the frames read before the zone ended; the rest of the block is zero.
using ZoneReadRoutine = int32_t (*)(TZoneReadState& z, const int16_t* data, float* left, float* right, int32_t frames);

// Stereo for two channels, mono otherwise; loop types outside 0..3 play as no loop. A mono
// zone without loop or with a forward loop may read with a higher-order kernel (the cubic or
// an osculating mono read routine); the six-point kernels, mono or stereo, read every layout
// and loop type; other kernels and layouts read linearly.
ZoneReadRoutine ChooseZoneReader(bool stereo, int32_t loopType, bool scaled, SampleReadRoutine kernel = nullptr);

namespace smp {
// A position moved back into [start, end) after a step that left the loop; a step longer
// than the loop may cross it several times, and a position outside the data is never read.
double WrapIntoLoop(double position, int32_t start, int32_t end);
} // namespace smp

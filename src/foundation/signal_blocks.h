#pragma once

// Process-wide blocks of 20000 samples that signal objects point their unconnected inputs
// at, the white-noise table and the denormal-guard offsets. Filled by InitSignalBlocks at
// start-up, read-only afterwards and shared by every thread without a lock. They are static
// arrays, so a pointer taken before start-up is already valid (the zero block is zero).

#include <cstdint>

inline constexpr int32_t kSignalBlockLength = 20000;

extern float SilenceBuffer[kSignalBlockLength]; // 0.0
extern float UnityBuffer[kSignalBlockLength];   // 1.0
extern float HalfBuffer[kSignalBlockLength];    // 0.5
extern float TwoBuffer[kSignalBlockLength];     // 2.0
extern float ThreeBuffer[kSignalBlockLength];   // 3.0
extern float Buffer48[kSignalBlockLength];      // 48.0
extern float Buffer100[kSignalBlockLength];     // 100.0
// Unconnected envelope time inputs read 512 ms, sustain inputs 1 after clamping.
extern float Buffer512[kSignalBlockLength]; // 512.0
// White noise, uniform in -1..1, the same sequence on every run.
extern float NoiseTable[kSignalBlockLength];
// Tiny offsets that feedback paths add to stay out of denormal numbers.
extern float DenormalTable[kSignalBlockLength];

// Runs once; later calls do nothing until FreeSignalBlocks.
void InitSignalBlocks();
void FreeSignalBlocks();

namespace fnd {
// The noise resource's name; tests fill the blocks as if it were missing.
inline constexpr const char* kNoiseResourceName = "XWAVE_NOISE";
void InitSignalBlocksFrom(const char* noiseResourceName);
} // namespace fnd

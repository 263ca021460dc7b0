#pragma once

// The table-reading render routines of the multi-source oscillator. Every routine reads a
// single-cycle table with linear interpolation; they differ in the table length they assume
// (exactly 256 entries or any N), what moves the read (nothing, phase modulation, frequency
// modulation, hard sync), whether they write or add, and whether they rebuild the table when
// the position wraps. Each combination is its own instantiation, so no sample tests a mode.

#include <cstdint>

namespace pam {

// What a routine reads and writes of its oscillator. Table, Length and PhaseOffset are the
// table build's results; a rebuild from inside a routine updates them before it returns.
struct TKernelState {
    const float* Table = nullptr;
    int32_t Length = 0;       // N
    float PhaseOffset = 0.0f; // P0, in entries
    int32_t Samples = 0;      // samples of one block
    const float* FMInput = nullptr;
    const float* SyncInput = nullptr;
    float SynchDCThreshhold = 0.0f;
    float LastSyncInput = 0.0f; // carried from block to block
    int32_t RebuildCounter = 0;
    int32_t PAMUpdateFrequency = 0;
    bool PerCycleRebuild = false;
    // The detune voices the sync routines render themselves.
    float* DetunePhase[2] = {nullptr, nullptr};
    const float* DetuneIncrement[2] = {nullptr, nullptr};
    // The table rebuild of the per-cycle routines.
    void (*Rebuild)(void* Owner) = nullptr;
    void* Owner = nullptr;
};

// Output block, phase (entries, relative to P0) and increment (cycles per sample, below 1).
using TKernel = void (*)(TKernelState& K, float* B, float& Phase, float Inc);

enum class PAMKernel : uint8_t {
    None,
    ReadTable256,
    ReadTable,
    ReadTable256Cycle,
    ReadTableCycle,
    MixTable256,
    MixTable256Reverse,
    MixTable,
    MixTableReverse,
    ReadPMAbs,
    ReadPM,
    ReadFMAbs,
    ReadFM,
    ReadPMAbs256Cycle,
    ReadPM256Cycle,
    ReadPMAbsCycle,
    ReadPMCycle,
    ReadFMAbsCycle,
    ReadFMCycle,
    MixPMAbs,
    MixPM,
    MixFMAbs,
    MixFM,
    ReadSync,
    ReadSyncPMAbs,
    ReadSyncPM,
    ReadSyncFMAbs,
    ReadSyncFM,
    ReadSync1,
    ReadSync1PMAbs,
    ReadSync1PM,
    ReadSync1FMAbs,
    ReadSync1FM,
    ReadSync2,
    ReadSync2PMAbs,
    ReadSync2PM,
    ReadSync2FMAbs,
    ReadSync2FM,
    Count,
};

// None gives a routine that does nothing.
TKernel KernelFunction(PAMKernel K);

struct TKernelSelectInput {
    uint8_t FMActive = 0;   // FM on only at 1
    uint8_t SyncActive = 0; // sync on when not 0
    int32_t FMFunction = 0; // 0 "Abs", 1 "Signed", 2 "*Abs", 3 "*Signed"
    int32_t DetuneCount = 0;
    bool PerCycleRebuild = false;
    int32_t Length = 0;
    uint8_t Detune1Reverse = 0, Detune2Reverse = 0;
};

struct TKernelSelection {
    PAMKernel Main = PAMKernel::None;
    PAMKernel Detune1 = PAMKernel::None;
    PAMKernel Detune2 = PAMKernel::None;
};

TKernelSelection SelectKernels(const TKernelSelectInput& In);

// The entry below a table position, which is never negative: the true floor, also for whole
// numbers (the foundation's FastFloor takes odd ones to the number below).
inline int32_t FloorIndex(float Y) { return int32_t(Y); }

// Y brought into [0, N): the usual small excursions by repeated steps of N, far ones in one
// division; a value that is not finite reads at 0.
float WrapIntoTable(float Y, float N);

} // namespace pam

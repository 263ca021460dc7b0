#pragma once

// The single-cycle table of the oscillator's table sources: built from the source kind,
// mirrored, brought to 256 entries unless the length is kept, normalised, smoothed, shaped,
// and handed to the render routines with its phase offset. Runs on the audio thread and
// allocates nothing: every buffer belongs to the caller.

#include <cstdint>

#include "cards/pam/pam_kernels.h"

class TDSPOscillator;
class TVORNImage;
struct TImageScanState;

namespace pam {

inline constexpr int32_t kShapeLength = 256;

// Settings and per-voice values one build reads. A "...Mod" field is the modulation offset of
// its parameter; a "...Track" field is the tracking source's value times its amount (0 when
// no source is chosen).
struct TTableBuildInput {
    int16_t Source = 0;
    int32_t XWave = 6;
    uint8_t CaptureForced = 0;
    float Mirror = 0.0f;
    uint8_t ForceLen256 = 0;
    float PAMDCAdjust = 0.0f;
    uint8_t Normalize = 0;
    int32_t SmoothFactor = 0;
    uint8_t UseShape = 0;
    const float* Shape = nullptr; // the drawn shape, kShapeLength entries
    int32_t HarmonicsMode = 0;
    bool HarmonicsMapHasValues = false;
    float Phase = 0.0f;
    int32_t PAMPeakCount = 0;
    float DynVWSLen = 256.0f, DynVWSLenMod = 0.0f, DynLenTrack = 0.0f;
    // The card's image "ImgIndex"; null when the index is beyond the loaded images.
    const TVORNImage* Image = nullptr;
    float ImgWaveLen = 256.0f, ImgWaveLenMod = 0.0f, ImgWaveLenTrack = 0.0f;
    float ImgSpeedMod = 0.0f;     // m(ImgSpeedCoarse) + the speed tracking
    float ImgReadSpeedMod = 0.0f; // m(ImgReadSpeedCoarse) + the read tracking
    float ImgRed = 1.0f, ImgGreen = 1.0f, ImgBlue = 1.0f;
    int32_t ImgMode = 0, ImgFunc = 0;
    uint8_t WGEnabled = 0;
    float StringLength = 0.0f, StringLengthMod = 0.0f, StringLenTrack = 0.0f;
};

// The oscillator's tables and what the build keeps between calls.
struct TTableState {
    float* Built = nullptr; // Capacity entries
    int32_t Capacity = 0;
    int32_t BuiltLength = 0; // L
    const float* SourceTable = nullptr;
    int32_t SourceLength = 0;
    float* Harmonics = nullptr;
    int32_t HarmonicsLength = 0;
    bool HarmonicsBuilt = false; // the last build made a harmonics table
    float* StringLoop = nullptr;
    int32_t StringLoopLength = 0;
    int32_t CapturedWave = -1, CapturedKind = -1;
    TDSPOscillator* CaptureOsc = nullptr; // on the 10 kHz rate record
    TImageScanState* ImageScan = nullptr;
    TKernelState* Kernel = nullptr; // receives Table, Length and PhaseOffset
    float* MainPhase = nullptr;
    float Scratch[kShapeLength] = {};
};

// The kinds whose tables other code makes. An absent generator builds nothing, and the table
// stays as it was.
struct TTableGenerators {
    void* Owner = nullptr;
    // PAM with at least two peaks: fills the table, returns its length.
    int32_t (*PAMPeaks)(void* Owner, float* Table, int32_t Capacity) = nullptr;
    // Dynamic: fills N entries.
    void (*DynamicShape)(void* Owner, float* Table, int32_t N) = nullptr;
    // SamplerVWS: fills the table, returns its length.
    int32_t (*SamplerCapture)(void* Owner, float* Table, int32_t Capacity) = nullptr;
    // Builds S.Harmonics and S.HarmonicsLength (and S.SourceLength) from S.Built; false when
    // it made nothing.
    bool (*Harmonics)(void* Owner, TTableState& S) = nullptr;
};

// One build; true when the routines' table length changed, so they must be chosen again.
// The caller clears its rebuild request and capture mark afterwards.
bool BuildTable(const TTableBuildInput& In, TTableState& S, const TTableGenerators& G);
// Points the routines at the source table, or at the string loop in string mode.
void SelectTable(const TTableBuildInput& In, TTableState& S);
// Passes of circular 3:1 smoothing over N entries.
void SmoothTable(float* T, int32_t N, int32_t Passes);

} // namespace pam

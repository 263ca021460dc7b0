#pragma once

// Effect stages of the oscillator's chain: the four switchable filters, the FFT-domain filter
// and the distortion with its post clip. Each works in place on one block and allocates
// nothing; the caller hands in the values of the block (envelopes, modulation offsets,
// tracking values).

#include <cstdint>

class TDSPMultiFilter;
class TVORNFFTFilter;

namespace pam {

struct TPAMClipCurve;

// One filter stage. Cutoff values are in Hz; a "Track" value is its source times its amount
// (0 when no source is chosen).
struct TFilterStageInput {
    float Envelope = 0.0f;        // the stage's envelope play state
    float FilterEnvAmount = 1.0f; // the voice's filter-envelope amount
    float CutoffMod = 0.0f;       // modulation offset of the stage's "Cutoff"
    float BaseCutoff = 0.0f;      // "Cutoff" times the voice's cutoff-controller factor
    float Track1 = 0.0f, Track2 = 0.0f;
    float Q = 0.0f, QMod = 0.0f;
    float Bandwidth = 0.0f, BandwidthMod = 0.0f;
};

float FilterStageCutoff(const TFilterStageInput& In);
// Sets the filter once for the block and runs it over N samples; no filter leaves B as it is.
void StageFilter(TDSPMultiFilter* F, const TFilterStageInput& In, float* B);

// The FFT stage's per-block values. They land in the filter's settings record as
// FFTModCutoff -> CutoffMod, FFTModBandwidth -> BandwidthMod, FFTModBase -> LowLimitMod,
// FFTModBase2 -> HighLimitMod, FFTModSmooth -> SlopeMod, FFTModBand[1..5] -> BandGainMods[0..4].
struct TFFTStageInput {
    uint8_t FFTFilterEnabled = 0;
    bool EnvelopeHasData = false; // envelope play state 16
    float Envelope = 0.0f;
    float CutoffMod = 0.0f, CutoffTrack = 0.0f;
    float BandwidthMod = 0.0f, BandwidthTrack = 0.0f;
    float BaseMod = 0.0f, Base2Mod = 0.0f, SmoothMod = 0.0f;
    float BandMod[5] = {};
};

void StageFFTFilter(TVORNFFTFilter* F, const TFFTStageInput& In, float* B, int32_t N);

// The distortion stage. DistTrack is the sum of its three tracking terms.
struct TDistInput {
    float DistGain = 0.0f, DistGainFine = 0.0f, DistInpVol = 0.0f, DistDryWet = 1.0f;
    float DistTrack = 0.0f;
    float GainMod = 0.0f;   // modulation offset of "Dist gain"
    float DryWetMod = 0.0f; // modulation offset of "Dist Dry Wet"
    float Envelope = 0.0f;  // envelope play state 15
};

// Drive c, mix w (0..1) and input gain e of one block.
struct TDistDrive {
    float C = 0.0f, W = 0.0f, E = 1.0f;
};
TDistDrive DistDriveOf(const TDistInput& In);

using TPostClip = void (*)(const TPAMClipCurve& Curve, float* B, int32_t N);
using TDistRoutine = void (*)(const TDistInput& In, const TPAMClipCurve& Curve, TPostClip Post, float* B, int32_t N);

void ClipSoft(const TPAMClipCurve& Curve, float* B, int32_t N);
void ClipHard(const TPAMClipCurve& Curve, float* B, int32_t N);
void NoClip(const TPAMClipCurve& Curve, float* B, int32_t N);
// "DistClipMode": 1 soft, 2 hard, other values none.
TPostClip SelectPostClip(int32_t DistClipMode);

// Each drive ends with Post over the block.
void DistGainClip(const TDistInput& In, const TPAMClipCurve& Curve, TPostClip Post, float* B, int32_t N);
void Dist1(const TDistInput& In, const TPAMClipCurve& Curve, TPostClip Post, float* B, int32_t N);
void Dist2(const TDistInput& In, const TPAMClipCurve& Curve, TPostClip Post, float* B, int32_t N);
void Dist3(const TDistInput& In, const TPAMClipCurve& Curve, TPostClip Post, float* B, int32_t N);
void Dist4(const TDistInput& In, const TPAMClipCurve& Curve, TPostClip Post, float* B, int32_t N);
// "DistType": 1..4 the numbered curves, any other value "Gain+Clip".
TDistRoutine SelectDistRoutine(int32_t DistType);

} // namespace pam

/*
 * Filters or distorts one block of samples in place, from per-block values the caller puts into
 * small input structs. The two filter stages copy their values into the filter object's settings,
 * then run it, and leave the block alone when there is no filter. The distortion curves share one
 * drive calculation, blend the shaped signal with the dry one and finish through a post-clip
 * function pointer. Two selectors turn mode numbers into function pointers, so the sample loops
 * don't test the mode.
 */
#include "cards/pam/pam_stages.h"

#include <algorithm>
#include <cmath>

#include "cards/pam/pam_osc.h"
#include "dsp/fft.h"
#include "dsp/filter_base.h"
#include "dsp/multi_filter.h"
#include "foundation/conversions.h"

namespace pam {

float FilterStageCutoff(const TFilterStageInput& In)
{
    // Envelope 0.5 at amount 1, CutoffMod 0.25, BaseCutoff 1000 and Track1 0.1 give 0.75 * 800 +
    // 1000 + 80 = 1680 Hz.
    return (In.Envelope * In.FilterEnvAmount + In.CutoffMod) * 800.0f + In.BaseCutoff + In.Track1 * 800.0f +
           In.Track2 * 800.0f;
}

void StageFilter(TDSPMultiFilter* F, const TFilterStageInput& In, float* B)
{
    if (!F) return;
    TDSPFilter& f = F->Filter();
    f.BeginUpdate();
    f.SetCutoff(FilterStageCutoff(In));
    f.SetResonance(In.Q + In.QMod);
    f.SetBandwidth(In.Bandwidth + In.BandwidthMod);
    f.EndUpdate();
    F->ProcessInPlace(B);
}

void StageFFTFilter(TVORNFFTFilter* F, const TFFTStageInput& In, float* B, int32_t N)
{
    if (!F || !In.FFTFilterEnabled || !F->Settings) return;
    TFFTSettings& s = *F->Settings;
    s.CutoffMod = (In.EnvelopeHasData ? In.Envelope : 0.0f) + In.CutoffMod + In.CutoffTrack;
    s.BandwidthMod = In.BandwidthMod + In.BandwidthTrack;
    s.LowLimitMod = In.BaseMod;
    s.HighLimitMod = In.Base2Mod;
    s.SlopeMod = In.SmoothMod;
    for (int32_t b = 0; b < 5; ++b)
        s.BandGainMods[b] = In.BandMod[b];
    F->Process(B, N);
}

// ---- distortion ----

TDistDrive DistDriveOf(const TDistInput& In)
{
    TDistDrive d;
    const float t = In.DistGain + In.DistGainFine + In.DistTrack;
    d.C = t + In.GainMod + In.Envelope;
    d.W = std::clamp(In.DistDryWet + In.DryWetMod, 0.0f, 1.0f);
    const float x = d.C + In.DistInpVol;
    // The input gain grows fivefold for each unit of C plus DistInpVol: 0.5 and 0.5 give 5.
    d.E = x == 0.0f ? 1.0f : std::pow(5.0f, x);
    return d;
}

void ClipSoft(const TPAMClipCurve& Curve, float* B, int32_t N)
{
    for (int32_t i = 0; i < N; ++i)
        B[i] = Curve.Apply(B[i]);
}

void ClipHard(const TPAMClipCurve& Curve, float* B, int32_t N)
{
    const float level = Curve.Clip, centre = Curve.Centre;
    // The threshold is Clip but the replacement is Centre, so a clipped sample need not land on
    // the threshold.
    for (int32_t i = 0; i < N; ++i)
        if (std::fabs(B[i]) > level) B[i] = float(SignSmallF(B[i])) * centre;
}

void NoClip(const TPAMClipCurve&, float*, int32_t) {}

TPostClip SelectPostClip(int32_t Mode) { return Mode == 1 ? &ClipSoft : Mode == 2 ? &ClipHard : &NoClip; }

void DistGainClip(const TDistInput& In, const TPAMClipCurve& Curve, TPostClip Post, float* B, int32_t N)
{
    const TDistDrive d = DistDriveOf(In);
    for (int32_t i = 0; i < N; ++i) {
        const float x = B[i];
        B[i] = x + (x * d.C - x) * d.W;
    }
    Post(Curve, B, N);
}

void Dist1(const TDistInput& In, const TPAMClipCurve& Curve, TPostClip Post, float* B, int32_t N)
{
    const TDistDrive d = DistDriveOf(In);
    const float ex = -8.0f * d.C * d.C;
    // C 0.5 gives h 0.25 and k 4: an m of 0.1 becomes 0.4, and past h the curve is flat.
    const float h = ex == 0.0f ? 1.0f : std::exp2(ex);
    const float k = 1.0f / h;
    for (int32_t i = 0; i < N; ++i) {
        const float x = B[i], m = x * d.E;
        const float y = std::fabs(m) > h ? float(SignSmallF(m)) : m * k;
        B[i] = x + (y - x) * d.W;
    }
    Post(Curve, B, N);
}

void Dist2(const TDistInput& In, const TPAMClipCurve& Curve, TPostClip Post, float* B, int32_t N)
{
    const TDistDrive d = DistDriveOf(In);
    const float g = 32.0f * d.C * d.C * d.C + 0.0001f;
    // Dividing by sin(g) brings a driven input of 1 back to 1 while the sine has not reached its
    // peak; from 1.57 on the peak is already 1. The small term in g keeps a C of 0 from dividing
    // by zero.
    const float s = g < 1.57f ? std::sin(g) : 1.0f;
    const float k = ReciprocalF(s);
    const float scale = g * d.E;
    for (int32_t i = 0; i < N; ++i) {
        const float x = B[i];
        B[i] = x + d.W * (std::sin(x * scale) * k - x);
    }
    Post(Curve, B, N);
}

void Dist3(const TDistInput& In, const TPAMClipCurve& Curve, TPostClip Post, float* B, int32_t N)
{
    const TDistDrive d = DistDriveOf(In);
    const float g = 32.0f * d.C * d.C + 0.0001f;
    const float s = g >= 1.0f ? 1.1f : std::sin(g) + 0.1f;
    const float k = 1.0f / s;
    for (int32_t i = 0; i < N; ++i) {
        const float x = B[i], m = x * d.E;
        B[i] = x + d.W * (std::sin(m * (g + 0.1f - g * m)) * k - x);
    }
    Post(Curve, B, N);
}

void Dist4(const TDistInput& In, const TPAMClipCurve& Curve, TPostClip Post, float* B, int32_t N)
{
    const TDistDrive d = DistDriveOf(In);
    const float q = d.C * d.C + 0.000001f;
    const float k = 1.0f / q;
    for (int32_t i = 0; i < N; ++i) {
        const float x = B[i];
        // Rounds to steps of q: C 0.5 gives about 0.25, so a driven 0.6 becomes step 2, or 0.5.
        const float n = std::floor(x * d.E * k + 0.5f);
        B[i] = x + d.W * (q * n - x);
    }
    Post(Curve, B, N);
}

TDistRoutine SelectDistRoutine(int32_t DistType)
{
    switch (DistType) {
    case 1:
        return &Dist1;
    case 2:
        return &Dist2;
    case 3:
        return &Dist3;
    case 4:
        return &Dist4;
    default:
        return &DistGainClip;
    }
}

} // namespace pam

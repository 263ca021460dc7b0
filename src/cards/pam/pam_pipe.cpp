// The pipe stage: a fractional delay tuned to the note, fed back with a decay, with an
// all-pass pipe B in the loop, two loop filters, a soft clipper and a shaped input.
#include <algorithm>
#include <cmath>

#include "cards/pam/pam_osc.h"
#include "dsp/filter_base.h"
#include "dsp/multi_filter.h"
#include "foundation/conversions.h"

namespace pam {

namespace {

// Ring index I brought into 0..L-1 (never negative).
inline int32_t Ring(int32_t I, int32_t L)
{
    // The C++ remainder takes the sign of I, so I = -3 with L = 10 gives r = -3, which is raised
    // to 7.
    const int32_t r = I % L;
    return r < 0 ? r + L : r;
}

// Seconds per cycle of note Semitones + Pitch, less Adjust. Note 69 is 440 Hz, so a sum of 57
// gives x = -1, 220 Hz and about 0.004545 s. A frequency that underflows to zero yields a period
// of 0 instead of a division by zero.
float Period(float Semitones, float Pitch, float Adjust)
{
    const float x = (Semitones + Pitch - 69.0f) / 12.0f;
    const float f = x == 0.0f ? 440.0f : 440.0f * std::exp2(x);
    return (f != 0.0f ? 1.0f / f : 0.0f) - Adjust;
}

} // namespace

// Turns B in place from the pipe's excitation into its output, n samples per call. Delay lengths,
// gain and filter settings are worked out once per call and stay fixed during the sample loop,
// while the Pipe members carry the loop from one call to the next.
void TDSPPAMOsc::StagePipe(float* B)
{
    const TPAMOscSettings& s = *Settings;
    const int32_t L = int32_t(std::min(PipeA.size(), PipeB.size()));
    // With fewer than two samples the clamps to 1..L-1 below would have an upper bound under their
    // lower one, which is undefined for std::clamp.
    if (L < 2) return;
    float* ringA = PipeA.data();
    float* ringB = PipeB.data();
    const int32_t n = Info->SamplesPerMs;
    TDSPMultiFilter* flt1 = s.FilterOn[kPipeFlt1] ? Filters[kPipeFlt1].get() : nullptr;
    TDSPMultiFilter* flt2 = s.FilterOn[kPipeFlt2] ? Filters[kPipeFlt2].get() : nullptr;
    TDSPMultiFilter* in = s.FilterOn[kPipeInFlt] ? Filters[kPipeInFlt].get() : nullptr;

    // The exchange takes the request and clears it in one step, so a request that arrives later in
    // this call is kept for the next one.
    if (PipeResetPending.exchange(0, std::memory_order_relaxed)) {
        PipeSA = PipeSB = 0.001f;
        PipePosA = PipePosB = 0;
        PipeY = PipeRB = 0.0f;
        std::fill(PipeA.begin(), PipeA.end(), 0.0f);
        std::fill(PipeB.begin(), PipeB.end(), 0.0f);
        PipeRecomputePending.store(1, std::memory_order_relaxed);
        PipeLastPitch = -2000.0f;
        for (TDSPMultiFilter* f : {flt1, flt2, in})
            if (f) f->ClearBuffers();
    }
    // The periods need exp2, so they are computed again just on a new pitch or on request.
    if (Pitch != PipeLastPitch) PipeRecomputePending.store(1, std::memory_order_relaxed);
    if (PipeRecomputePending.exchange(0, std::memory_order_relaxed)) {
        PipeLastPitch = Pitch;
        PipeTA = Period(float(int32_t(s.PipeACoarse)) + s.PipeAFine, Pitch, s.PipeAFrqAdjust);
        PipeTB = Period(float(int32_t(s.PipeBCoarse)) + s.PipeBFine, Pitch, s.PipeBFrqAdjust);
    }
    const float sps = SamplesPerSecond;
    // Offsets: "PipeA Coarse" 375, "PipeB Coarse" 379, "Pipe F2" 384, "Pipe Fbk Dcy" 385,
    // "Pipe Fbk Damp" 386.
    float gA = (s.Mod(375) + 1.0f) * PipeTA;
    if (s.PipeATrkSrc > 0) gA *= s.Track(s.PipeATrkSrc, s.PipeATrkAmt) + 1.0f;
    // Each call covers half of the remaining way, so a retuned pipe glides: from 0.001 s towards
    // 0.005 s it goes 0.003, 0.004, 0.0045.
    PipeSA += (gA - PipeSA) * 0.5f;
    // Delays stay below the ring; the fraction belongs to the delay that is used.
    const float top = float(L - 2);
    const float tA = std::isfinite(PipeSA) ? std::clamp(PipeSA * sps, 0.0f, top) : 0.0f;
    // The whole delay is taken one too long and the fraction leads back towards the newer sample.
    // A tA of 100.25 gives 101 and 0.75, and reading 0.75 of the way from 101 to 100 samples back
    // is 100.25.
    PipeNA = std::clamp(int32_t(std::floor(tA)) + 1, 1, L - 1);
    PipeFA = float(PipeNA) - tA;
    const int32_t bMode = s.PipeBMode;
    if (bMode > 0) {
        float gB = (s.Mod(379) + 1.0f) * PipeTB;
        if (s.PipeBTrkSrc > 0) gB *= s.Track(s.PipeBTrkSrc, s.PipeBTrkAmt) + 1.0f;
        PipeSB += (gB - PipeSB) * 0.5f;
        const float tB = std::isfinite(PipeSB) ? std::clamp(PipeSB * sps, 0.0f, top) : 0.0f;
        if (bMode == 1) {
            PipeNB = FastRound(tB);
            PipeFB = 0.0f;
        } else {
            PipeNB = int32_t(std::floor(tB)) + 1;
            PipeFB = float(PipeNB) - tB;
        }
        // Rounding can give 0, for instance from tB = 0.3; the delay is held at one sample or
        // more.
        PipeNB = std::clamp(PipeNB, 1, L - 1);
    }
    const float ax = (120.0f * s.PipeFbkDcy - 69.0f) / 12.0f;
    const float a = ax == 0.0f ? 440.0f : 440.0f * std::exp2(ax);
    const float k = s.Mod(385) + s.Track(s.PipeFbkTrkSrc, s.PipeFbkTrkAmt);
    const float D = a != 0.0f ? (k * 0.0577623f + 1.0f) / a : 0.0f;
    // D is a decay time in seconds and PipeSA the time of one trip, so the last term is the loss
    // in dB per trip for a fall of 60 dB in D. With D = 1 and a trip of 0.005 s it is 0.3 dB, a
    // gain of about 0.966.
    const float Z = s.PipeFbkDamp + s.Mod(386) - (D != 0.0f ? 60.0f * PipeSA / D : 0.0f);
    const float vol = s.PipeFbkVol;
    PipeGain = Z == 0.0f ? vol : vol * std::pow(10.0f, Z / 20.0f);
    const float d = EnvStates[14].Envelope ? EnvStates[14].Output : 1.0f;

    // Cutoffs: PipeFlt1 at offset 395, PipeFlt2 at 404, PipeInFlt1 at 413; Q and bandwidth after.
    const std::pair<TDSPMultiFilter*, Filter> filters[3] = {{flt1, kPipeFlt1}, {flt2, kPipeFlt2}, {in, kPipeInFlt}};
    for (int32_t j = 0; j < 3; ++j) {
        auto [f, id] = filters[j];
        if (!f) continue;
        const size_t fi = size_t(id);
        const int32_t at = 395 + 9 * j;
        TDSPFilter& inner = f->Filter();
        inner.BeginUpdate();
        inner.SetCutoff(s.Mod(at) * 800.0f + s.FilterCutoff[fi] +
                        s.Track(s.FilterTrack1Src[fi], s.FilterTrack1Amt[fi]) * 800.0f +
                        s.Track(s.FilterTrack2Src[fi], s.FilterTrack2Amt[fi]) * 800.0f);
        inner.SetResonance(s.FilterQ[fi] + s.Mod(at + 1));
        inner.SetBandwidth(s.FilterBandwidth[fi] + s.Mod(at + 2));
        inner.EndUpdate();
    }

    const float g = s.PipeInputAmt;
    // Blends the input with a constant 1: g = 1 passes B, g = 0 leaves the envelope d alone. With
    // g = 0.25 a sample of 0.5 becomes 0.875 d.
    auto mix = [&] {
        for (int32_t i = 0; i < n; ++i)
            B[i] = d * (B[i] * g + (1.0f - g));
    };
    auto scale = [&] {
        for (int32_t i = 0; i < n; ++i)
            B[i] *= d * g;
    };
    auto filter = [&] {
        if (in) in->ProcessInPlace(B);
    };
    // The order matters most for modes 1 and 2, as the constant added by mix reaches the input
    // filter just in mode 2. The default case applies neither d nor g.
    switch (s.PipeInputMode) {
    case 1:
        filter();
        mix();
        break;
    case 2:
        mix();
        filter();
        break;
    case 3:
        filter();
        scale();
        break;
    case 4:
        scale();
        filter();
        break;
    default:
        filter();
        break;
    }

    const float F2 = s.PipeF2 + s.Mod(384) + s.Track(s.PipeF2TrkSrc, s.PipeF2TrkAmt);
    const float F1 = s.PipeF1, b = PipeGain, bf = s.PipeBFbk;
    const TPAMClipCurve& curve = s.PipeClipCurve;
    const int32_t nA = PipeNA, nB = PipeNB;
    const float fA = PipeFA, fB = PipeFB;
    int32_t pA = Ring(PipePosA, L), pB = Ring(PipePosB, L);
    float y = PipeY, zB = PipeZB, rB = PipeRB;
    for (int32_t i = 0; i < n; ++i) {
        // F1 scales the input multiplied by the last output, F2 the plain input, and b the plain
        // feedback.
        float J = (y * F1 + F2) * B[i] + y * b;
        if (bMode > 0) {
            ringB[pB] = bf * zB + J;
            // rB was read from the ring in the previous pass and zB is the previous output of pipe
            // B, so both must survive between calls.
            J = -bf * J + rB;
            const int32_t q = Ring(pB - nB, L);
            rB = ringB[q];
            if (bMode == 2) rB += fB * (ringB[q + 1 >= L ? 0 : q + 1] - ringB[q]);
            if (++pB >= L) pB = 0;
            zB = J;
        }
        // Stored before the read, because a delay of 0 has nA = 1 and fA = 1 and so reads this
        // very slot.
        ringA[pA] = J;
        const int32_t q = Ring(pA - nA, L);
        float M = ringA[q] + fA * (ringA[q + 1 >= L ? 0 : q + 1] - ringA[q]);
        if (++pA >= L) pA = 0;
        // The filters sit inside the feedback loop, in series, so they have to run sample by
        // sample and not on the whole block.
        for (TDSPMultiFilter* f : {flt1, flt2})
            if (f) {
                f->InputValue = M;
                f->Process();
                M = f->OutputValue;
            }
        // Clipping comes before the value is fed back, so the curve shapes both the output and
        // what circulates.
        M = curve.Apply(M);
        y = M;
        B[i] = M;
    }
    PipePosA = pA;
    PipePosB = pB;
    PipeY = y;
    PipeZB = zB;
    PipeRB = rB;
}

} // namespace pam

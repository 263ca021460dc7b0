// The formant stage: two 256-point waves read at rates that follow the voice or a base
// frequency, restarted when the input falls through zero, combined with the input's level.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "cards/pam/pam_osc.h"
#include "sampler/sampler_control.h"

namespace pam {

namespace {

// Linear interpolation between neighbouring entries, with the masks joining the end of the table
// to its start: P = 255.5 gives the mean of T[255] and T[0]. P must not be negative, because the
// cast truncates towards zero and the fraction would come out wrong.
inline float Read256(const float* T, float P)
{
    const int32_t i = int32_t(P);
    const float a = T[i & 255], b = T[(i + 1) & 255];
    return a + (b - a) * (P - float(i));
}

// One of the nine combinations of the two formant values U, W and the level A.
template <int Func, int Combine> inline float Combine3(float U, float W, float A)
{
    if constexpr (Func == 0) {
        const float u = U * std::fabs(U), w = W * std::fabs(W);
        if constexpr (Combine == 0) return u * w * A;
        if constexpr (Combine == 1) return (u + w) * A;
        if constexpr (Combine == 2) return (u - w) * A;
    } else if constexpr (Func == 1) {
        if constexpr (Combine == 0) return U * W + A;
        if constexpr (Combine == 1) return U + W + A;
        if constexpr (Combine == 2) return U - W + A;
    } else {
        if constexpr (Combine == 0) return U * W * W * W * A;
        if constexpr (Combine == 1) return std::sin(2.0f * std::numbers::pi_v<float> * U) * W * W * A;
        if constexpr (Combine == 2) return A * std::fabs(A) - U * std::cos(U) * W * std::fabs(W);
    }
    return 0.0f;
}

// One call's inputs: D1 and D2 are table entries advanced per sample, Start1 and Start2 the
// restart positions. P1, P2, A and S point at state that must outlive the call.
struct TFormantRun {
    const float* T1;
    const float* T2;
    float D1, D2, Start1, Start2;
    float *P1, *P2, *A, *S;
};

template <int Func, int Combine> void RunFormant(const TFormantRun& R, float* B, int32_t N)
{
    float p1 = *R.P1, p2 = *R.P2, a = *R.A, prev = *R.S;
    for (int32_t i = 0; i < N; ++i) {
        // Halved and inverted input: B = 1 gives level aNew = 0, B = -1 gives 1.
        const float s = -0.5f * B[i];
        const float aNew = s + 0.5f;
        const float u = Read256(R.T1, p1), w = Read256(R.T2, p2);
        p1 += R.D1;
        p2 += R.D2;
        // A rise of s through zero is a fall of the input. The restart replaces the step just
        // taken, so it is heard from the next sample on.
        if (s > 0.0f && prev < 0.0f) {
            p1 = R.Start1;
            p2 = R.Start2;
        } else {
            if (p1 >= 256.0f) p1 -= 256.0f;
            if (p2 >= 256.0f) p2 -= 256.0f;
        }
        prev = s;
        // Uses the level of the previous sample; a is carried over so that this one-sample delay
        // also holds across block borders.
        B[i] = Combine3<Func, Combine>(u, w, a);
        a = aNew;
    }
    *R.P1 = p1;
    *R.P2 = p2;
    *R.A = a;
    *R.S = prev;
}

using TFormantKernel = void (*)(const TFormantRun&, float*, int32_t);
// Indexed [func][combine] without a bounds check, so the caller must keep both within 0..2.
constexpr TFormantKernel kFormantKernels[3][3] = {
    {&RunFormant<0, 0>, &RunFormant<0, 1>, &RunFormant<0, 2>},
    {&RunFormant<1, 0>, &RunFormant<1, 1>, &RunFormant<1, 2>},
    {&RunFormant<2, 0>, &RunFormant<2, 1>, &RunFormant<2, 2>},
};

} // namespace

void TDSPPAMOsc::StageFormant(float* B)
{
    const TPAMOscSettings& s = *Settings;
    // The factor stays just under 256 so that a phase setting of 1.0 still starts inside the
    // table.
    const float start1 = s.Formant1Phase * 255.999f, start2 = s.Formant2Phase * 255.999f;
    const bool key = s.FormantPitchOption == 1;
    if (FormantResetPending) {
        FormantPhase = {start1, start2};
        // With the key option the frequency is fixed at the reset: key 69 gives 6.875 * exp(72 *
        // 0.0577623), about 440 Hz. Otherwise it follows Frequency on each call.
        FormantFreq = key ? 6.875f * std::exp((float(Note->Key) + 3.0f) * 0.0577623f) : Frequency;
        FormantResetPending = 0;
    } else if (!key) {
        FormantFreq = Frequency;
    }
    const int32_t combine = s.FormantCombine;
    // An unknown combination leaves B as it came in, though a pending reset has already been
    // consumed.
    if (combine < 0 || combine > 2) return;
    const int32_t func = std::min(int32_t(s.FormantFunc), 2);

    // Offsets: "Formant Base Frq" 544, "Formant Range" 545, "Formant Pitch" 546, "Formant1 Tune"
    // 548, "Formant2 Tune" 552; envelopes 11 (base), 12 and 13 (ratios).
    const float c = std::clamp(s.FormantPitch + s.Mod(546), 0.0f, 1.0f);
    const float e = std::clamp(s.FormantBaseFrq + s.Mod(544) + EnvStates[11].Output, 0.0f, 1.0f);
    const float g = std::clamp(s.FormantRange + s.Mod(545), 1.0f, 8192.0f);
    // FormantPitch fades between the voice's frequency and the base: FormantFreq 440, c 0.5, e 0.5
    // and g 1000 give 220 + 250 = 470.
    const float f = std::clamp(FormantFreq * c + (1.0f - c) * e * g, 1.0f, 8192.0f);
    const float E = f * 255.999f * Info->InvSampleRate;
    auto ratio = [&s, this](float Tune, float Fine, size_t Env, int32_t Offset, size_t Track) {
        const float r = Tune + Fine + EnvStates[Env].Output + s.Mod(Offset) +
                        s.Track(s.FormantTrackSrc[Track], s.FormantTrackAmt[Track]) +
                        s.Track(s.FormantTrackSrc[Track + 1], s.FormantTrackAmt[Track + 1]);
        // Each wave runs between half and eight times the common step E.
        return std::clamp(r, 0.5f, 8.0f);
    };
    const float r1 = ratio(s.Formant1Tune, s.Formant1Fine, 12, 548, 0);
    const float r2 = ratio(s.Formant2Tune, s.Formant2Fine, 13, 552, 2);
    const TFormantRun run{s.Formant1Table.data(), s.Formant2Table.data(), r1 * E,      r2 * E,      start1, start2,
                          &FormantPhase[0],       &FormantPhase[1],       &FormantAmp, &FormantPrev};
    kFormantKernels[func][combine](run, B, Info->SamplesPerMs);
}

} // namespace pam

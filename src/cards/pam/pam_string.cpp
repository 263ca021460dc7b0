// The plucked-string model: the kernels read the loop buffer at the oscillator's pitch, and
// once per block the buffer is excited on a rising Pluck envelope and damped at a wandering
// position, with feedback, two filters and a clipper in the loop. Also the source filter.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "cards/pam/pam_osc.h"
#include "dsp/filter_base.h"
#include "dsp/multi_filter.h"
#include "foundation/conversions.h"
#include "foundation/signal_blocks.h"
#include "sampler/instrument_player.h"

namespace pam {

namespace {

// The term added to the loop average, from the gain F, the polarity Q (plus or minus 1) and the
// last value written, Y. Types 3 to 6 use the size of Y and lose its sign. Type 7 squares Y but
// keeps the sign, so F 0.5 and Y -0.4 give -0.08. An unknown type adds nothing, which leaves the
// plain average.
inline float Feedback(int32_t Type, float F, float Q, float Y)
{
    switch (Type) {
    case 1:
        return F * Y;
    case 2:
        return Q * F * Y;
    case 3:
        return Q * F * std::fabs(Y);
    case 4:
        return F * std::fabs(Y);
    case 5:
        return F * std::sin(2.0f * std::numbers::pi_v<float> * std::fabs(Y));
    case 6:
        return F * std::sin(std::fabs(Y));
    case 7:
        return F * Y * std::fabs(Y);
    default:
        return 0.0f;
    }
}

} // namespace

// Sets cutoff, Q and bandwidth inside one BeginUpdate/EndUpdate pair. The source filter is used
// unchecked, so a caller has to test that it exists, as the two methods below do. ExtraCutoff
// comes already scaled to cutoff units.
void TDSPPAMOsc::SetSourceFilter(float ExtraCutoff)
{
    const TPAMOscSettings& s = *Settings;
    TDSPFilter& f = Filters[kSourceFlt]->Filter();
    // Offsets: "SourceFlt Cutoff" 230, Q 231, bandwidth 232. The modulation adds unscaled here.
    f.BeginUpdate();
    float c = s.FilterCutoff[kSourceFlt] + s.Mod(230) + ExtraCutoff;
    c += 800.0f * s.Track(s.FilterTrack1Src[kSourceFlt], s.FilterTrack1Amt[kSourceFlt]);
    c += 800.0f * s.Track(s.FilterTrack2Src[kSourceFlt], s.FilterTrack2Amt[kSourceFlt]);
    f.SetCutoff(c);
    f.SetResonance(s.FilterQ[kSourceFlt] + s.Mod(231));
    f.SetBandwidth(s.FilterBandwidth[kSourceFlt] + s.Mod(232));
    f.EndUpdate();
}

void TDSPPAMOsc::FilterSourceBlock(float* B)
{
    if (!Filters[kSourceFlt]) return;
    SetSourceFilter(800.0f * EnvStates[17].Output * Controller->FilterEnvAmount);
    Filters[kSourceFlt]->ProcessInPlace(B);
}

// Differs from FilterSourceBlock in two ways. The cutoff sits 800 higher: an envelope of 0.5 with
// amount 1 adds 1200 here and 400 there. And it runs sample by sample, because Count is the length
// of the string, not of a block.
void TDSPPAMOsc::FilterExcitation(float* B, int32_t Count)
{
    if (!Filters[kSourceFlt]) return;
    SetSourceFilter(800.0f * (EnvStates[17].Output * Controller->FilterEnvAmount + 1.0f));
    TDSPMultiFilter& f = *Filters[kSourceFlt];
    for (int32_t i = 0; i < Count; ++i) {
        f.InputValue = B[i];
        f.Process();
        B[i] = f.OutputValue;
    }
}

// Works in two parts: a pluck refills the first N samples of the loop, then, pluck or not,
// SamplesPerMs steps damp the loop in place.
void TDSPPAMOsc::RenderString()
{
    TPAMOscSettings& s = *Settings;
    if (StringLoop.empty()) return;
    float* S = StringLoop.data();
    const float pluck = EnvStates[18].Output;
    // Only a crossing from below zero plucks the string; an envelope that stays at or above zero
    // does not pluck it again. A flag that is already set counts as well.
    if (!StringExcite && LastPluck < 0.0f && pluck >= 0.0f) StringExcite = 1;
    LastPluck = pluck;

    if (StringExcite) {
        StringExcite = 0;
        // A pending rebuild is served before the fill reads the kernel length and the source
        // table. The flag is cleared ahead of BuildTable, so a request raised during the build
        // stays set for later.
        if (RebuildRequested.load(std::memory_order_relaxed)) {
            UpdateDynamicFlags();
            RebuildRequested.store(0, std::memory_order_relaxed);
            BuildTable();
            RebuildCounter = 0;
            LastPluck = 0.0f;
        }
        StringPolarity = 1.0f;
        StringLast = 0.0f;
        const int32_t N = std::min(Kernel.Length, int32_t(StringLoop.size()));
        if (N < 1) return;
        Detune1Phase = Detune2Phase = MainPhase;
        // A WGPosition of 1 lands on N itself; the wrap further down brings it back into the loop.
        StringPos = float(N) * s.WGPosition;
        switch (s.Source) {
        case kNoise:
            for (int32_t i = 0; i < N; ++i) {
                // NoisePos is not reset by a pluck, so the next one goes on through the noise
                // table where this one stopped.
                S[i] = NoiseTable[FastRound(NoisePos)];
                NoisePos += 1.0f;
                if (NoisePos >= float(kNoiseWrap)) NoisePos -= float(kNoiseWrap);
            }
            break;
        case kWhite:
            for (int32_t i = 0; i < N; ++i)
                S[i] = 2.0f * Random->Next() - 1.0f;
            break;
        case kSamplerbank: {
            if (!SamplerVoice) {
                std::fill(S, S + N, 0.0f);
                break;
            }
            TDSPSamplerInstr& v = *SamplerVoice;
            const int32_t channel = s.SamplerChannel;
            // Sampler blocks are rendered until N samples are filled: with N 100 and 48 samples
            // per block that takes three, the last one giving 4. Samples past the frames the voice
            // delivered are silent.
            for (int32_t at = 0; at < N;) {
                v.SetPitch(s.WGFrq * 127.0f - 24.0f);
                v.RenderBlock();
                const float* w = v.WorkBuffer.data();
                const int32_t frames = std::clamp(v.WorkFrames(), 0, Info->SamplesPerMs);
                for (int32_t i = 0; i < Info->SamplesPerMs && at < N; ++i, ++at)
                    S[at] = i >= frames    ? 0.0f
                            : channel == 1 ? w[2 * i]
                            : channel == 2 ? w[2 * i + 1]
                                           : (w[2 * i] + w[2 * i + 1]) * 0.5f;
            }
            break;
        }
        default: {
            const float* T = Table.SourceTable;
            const int32_t Ls = Table.SourceLength;
            if (!T || Ls < 1) return;
            const float fl = float(Ls);
            float y = fl * s.WGPhase;
            if (!(y < fl)) y = fl - 1.0f;
            y = WrapIntoTable(y, fl);
            // Semitones to hertz: a WGFrq of 93/127 gives note 69, so 6.875 * 2^(72/12) = 440. The
            // step below then runs through the table that many times a second.
            const float f = 6.875f * std::exp2((s.WGFrq * 127.0f - 24.0f + 3.0f) / 12.0f);
            float step = fl * f * Info->InvSampleRate;
            if (step >= fl) step = fl - 1.0f;
            for (int32_t i = 0; i < N; ++i) {
                const int32_t a = FloorIndex(y), b = a + 1 >= Ls ? 0 : a + 1;
                S[i] = T[a] + (T[b] - T[a]) * (y - float(a));
                y += step;
                if (y >= fl) y = WrapIntoTable(y, fl);
            }
            break;
        }
        }
        if (s.SourceFltOn) FilterExcitation(S, N);
        if (s.UsePos) {
            const float* e = s.StringPositionTable.data();
            // Stretches the 256 points over the whole string, so N 512 steps by 0.5. The index
            // mask joins the last point to the first, and the reset of p catches rounding at the
            // end.
            const float step = 256.0f / float(N);
            float p = 0.0f;
            for (int32_t i = 0; i < N; ++i) {
                const int32_t a = FloorIndex(p), b = (a + 1) & 255;
                S[i] *= e[a] + (e[b] - e[a]) * (p - float(a));
                p += step;
                if (p >= 256.0f) p = 0.0f;
            }
        }
        const float pre = s.PreAmp;
        for (int32_t i = 0; i < N; ++i)
            S[i] *= pre;
    }

    const int32_t N = std::min(Kernel.Length, int32_t(StringLoop.size()));
    if (N < 1) return;
    // Loop filters: "WGFlt1 Cutoff" at offset 356, "WGFlt2 Cutoff" at 365, Q and bandwidth after.
    TDSPMultiFilter* loop[2] = {nullptr, nullptr};
    for (int32_t k = 0; k < 2; ++k) {
        const size_t f = size_t(kWGFlt1 + k);
        if (!s.FilterOn[f] || !Filters[f]) continue;
        loop[k] = Filters[f].get();
        const int32_t at = 356 + 9 * k;
        TDSPFilter& flt = loop[k]->Filter();
        flt.BeginUpdate();
        flt.SetCutoff(800.0f * s.Mod(at) + s.FilterCutoff[f] +
                      800.0f * s.Track(s.FilterTrack1Src[f], s.FilterTrack1Amt[f]) +
                      800.0f * s.Track(s.FilterTrack2Src[f], s.FilterTrack2Amt[f]));
        flt.SetResonance(s.FilterQ[f] + s.Mod(at + 1));
        flt.SetBandwidth(s.FilterBandwidth[f] + s.Mod(at + 2));
        flt.EndUpdate();
    }
    const float fN = float(N);
    const bool sustain = s.WGSustain != 0;
    float x = std::isfinite(StringPos) ? StringPos : 0.0f;
    if (x < 0.0f) x = 0.0f;
    float q = StringPolarity, y = StringLast;
    // The stored position can lie past the end, for instance once the string got shorter. With N
    // 100, 250 has passed the end twice and goes on at 50 with the same polarity; 350 has passed
    // three times and flips. With sustain it restarts at 0 and flips once.
    if (x >= fN) {
        // Each pass over the end flips the polarity.
        const float passes = std::floor(x / fN);
        x = sustain ? 0.0f : WrapIntoTable(x - passes * fN, fN);
        if (sustain || std::fmod(passes, 2.0f) != 0.0f) q = -q;
    }
    const float e = s.WGSpeedCrs + s.WGSpeedFine;
    // Offset 335: "Damp".
    const float P = std::clamp(s.Damp + s.Mod(335) + s.Track(s.StringDampTrkSrc, s.StringDampTrkAmt), 0.0f, 1.0f);
    const int32_t type = s.WGFbkType;
    const float F = s.Feedback;
    const bool soft = s.WGClipMode == 0;
    const TPAMClipCurve& curve = s.WGClipCurve;
    const int32_t n = Info->SamplesPerMs;
    // The card's generator, kept in a local for the loop.
    TPAMRandom random = *Random;
    // The hard mode does not stop at the threshold: a value beyond Clip jumps to Centre, with its
    // own sign.
    auto clip = [soft, &curve](float V) {
        if (soft) return curve.Apply(V);
        return std::fabs(V) > curve.Clip ? float(SignSmallF(V)) * curve.Centre : V;
    };
    for (int32_t k = 0; k < n; ++k) {
        // P is the chance that a step rewrites its sample; the position moves on either way. At
        // 0.25 about one step in four replaces a sample by 0.98 times the mean of it and its
        // neighbour, plus feedback. The loop filters run only on those steps, so their state
        // advances with P too.
        if (random.Next() < P) {
            // The clamp keeps a position below zero, as a negative speed gives, inside the buffer.
            const int32_t i = std::clamp(FloorIndex(x), 0, N - 1), j = i + 1 >= N ? 0 : i + 1;
            float v = (S[i] + S[j]) * 0.49f + Feedback(type, F, q, y);
            for (TDSPMultiFilter* f : loop)
                if (f) {
                    f->InputValue = v;
                    f->Process();
                    v = f->OutputValue;
                }
            v = clip(v);
            y = v;
            S[i] = v;
        }
        x += e;
        if (x >= fN) {
            x = sustain ? 0.0f : x - fN;
            q = -q;
            if (x >= fN) x = WrapIntoTable(x, fN); // a step longer than the string
        }
    }
    *Random = random;
    // The next call resumes from these three values; a pluck sets them anew.
    StringPos = x;
    StringPolarity = q;
    StringLast = y;
}

} // namespace pam

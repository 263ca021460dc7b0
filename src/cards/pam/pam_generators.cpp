// The table generators of the "PAM", "Dynamic" and "SamplerVWS" kinds and the harmonics
// step, called from inside the table build on the audio thread.
#include "cards/pam/pam_generators.h"

#include <algorithm>
#include <cmath>

#include "cards/pam/pam_harmonics.h"
#include "cards/pam/pam_osc.h"
#include "dsp/dsp_oscillator_node.h"
#include "foundation/conversions.h"
#include "sampler/instrument_player.h"

namespace pam {

// Maps a phase of 0..1 to a modulator value. Wave 0 is a triangle from -1 up to 1 at X = 0.5 and
// back; waves 1 and 2 dip from 0 to -1 and return, so they never go positive. Any other wave gives
// 0, which leaves the peaks unmodulated.
float PAMModulatorShape(float X, int32_t Wave)
{
    if (Wave == 0) return X < 0.5f ? 4.0f * X - 1.0f : 3.0f - 4.0f * X;
    if (Wave == 1 || Wave == 2) return X < 0.5f ? -2.0f * X : 2.0f * X - 2.0f;
    return 0.0f;
}

// Writes the peaks one after another and returns the number of entries filled. Each peak's
// oscillator is advanced once per build, and that single output sets the height of the whole
// segment.
int32_t TDSPPAMOsc::BuildPAMPeaks(float* T, int32_t Capacity)
{
    const TPAMOscSettings& s = *Settings;
    const int32_t peaks = std::clamp(int32_t(s.PAMPeakCount), 2, kPeakCount);
    float M[3];
    for (size_t i = 0; i < 3; ++i)
        M[i] = PAMModulatorShape(PAMModPhase[i], s.PAMModWave[i]) * s.PAMModAmp[i];
    // Offset 466: "PAM FrqCoarse".
    const float base = s.PAMFrqCoarse + s.PAMFrqFine + 60.0f * s.Mod(466);
    const float E = EnvStates[8].Output;
    const int32_t envFunc = s.PAMEnvFunc, func = s.PAMFunc;
    float p = 0.0f;
    int32_t n = 0;
    for (int32_t k = 0; k < peaks; ++k) {
        const size_t ks = size_t(k);
        TDSPOscillator& o = *PeakOsc[ks];
        // A PeakFrq of 128 plays at the common base pitch; other values shift it up or down.
        o.SetPitch(s.PeakFrq[ks] - 128.0f + base);
        o.Process();
        const float raw = o.OutputValue;
        float w = float(int32_t(s.PeakLen[ks])), y = s.PeakYOffset[ks], v = raw;
        const float depth[3] = {M[0] * s.PeakMod1[ks], M[1] * s.PeakMod2[ks], M[2] * s.PeakMod3[ks]};
        if (envFunc == 0)
            v = (E + 1.0f) * raw;
        else if (envFunc == 1)
            v = E * raw;
        else if (envFunc == 2)
            w *= E + 1.0f;
        // The mode selects what a modulator scales: 1 length, 2 offset, 3 value, 4 length and
        // offset, 5 length and value, 6 offset and value, 7 all three. The factors multiply, so
        // two depths of 0.5 on a length of 10 give 22.5.
        for (size_t i = 0; i < 3; ++i) {
            const int32_t mode = s.PAMModMode[i];
            const float f = 1.0f + depth[i];
            if (mode == 1 || mode == 4 || mode == 5 || mode == 7) w *= f;
            if (mode == 2 || mode == 4 || mode == 6 || mode == 7) y *= f;
            if (mode == 3 || mode == 5 || mode == 6 || mode == 7) v *= f;
        }
        y = std::clamp(y, -2.0f, 2.0f);
        const float target = v + y;
        // The finite test comes first because std::clamp would let a NaN through to the rounding.
        w = std::clamp(std::isfinite(w) ? w : 1.0f, 1.0f, 255.0f);
        // Once the table is full, count is 0 and nothing more is written, but the remaining
        // oscillators still advance.
        const int32_t count = std::min(FastRound(w), Capacity - n);
        if (func == 1 || func == 2) {
            // Function 1 adds target to p over the segment, while function 2 glides from p to
            // target. Since p carries over between peaks, p = 0.2, target 1 and count 4 store the
            // squares 0.04, 0.16, 0.36, 0.64 and leave p at 1.
            float step = target / float(count);
            if (func == 2 && k > 0) step = (target >= p ? 1.0f : -1.0f) * std::fabs(target - p) / float(count);
            for (int32_t i = 0; i < count; ++i) {
                p = std::clamp(p, -1.0f, 1.0f);
                T[n++] = p * p;
                p += step;
            }
        } else {
            std::fill(T + n, T + n + count, target);
            n += count;
        }
    }
    return n;
}

// Fills T with a shape in -1..1, stepping a phase x in 0..1 by h per entry. S places the peak, W
// sets its width and U the bend of the slopes.
void TDSPPAMOsc::BuildDynamicShape(float* T, int32_t N)
{
    const TPAMOscSettings& s = *Settings;
    // Offsets 161..165: PW, Curve, Skew, Phase, Speed; tracks PW, Curve, Skew, Speed, Len, Phase.
    auto track = [&s](size_t K) { return s.Track(s.DynTrackSrc[K], s.DynTrackAmt[K]); };
    const float W = std::clamp(s.DynVWSPW + s.Mod(161) + track(0), 0.0f, 1.0f);
    const float U = std::clamp(s.DynVWSCurve + s.Mod(162) + track(1), 0.0f, 1.0f);
    const float S = std::clamp(s.DynVWSSkew + s.Mod(163) + track(2), 0.0f, 1.0f);
    const float c = (2.0f * U - 1.0f) * 3.0f;
    // The entries per cycle: speed 0 gives one cycle over N entries, speed 0.5 gives two.
    const float g = (1.0f - (s.DynVWSSpeed + s.DynVWSFine)) * float(N);
    float h = (1.0f + s.Mod(165)) * (g > 0.0f ? 1.0f / g : 0.0000001f) * (1.0f + track(3));
    // The negated test also catches NaN. Keeping h below 1 lets the single subtraction at the end
    // of the loop wrap the phase.
    if (!(h >= 0.00000001f)) h = 0.00000001f;
    if (h >= 0.99999f) h = 0.99998f;
    float x = s.DynVWSPhase + s.Mod(164) + track(5);
    if (!std::isfinite(x)) x = 0.0f;
    if (x > 1.0f) x -= std::trunc(x);
    // Brings a negative phase into range: -2.25 becomes -2.25 + 2 + 1 = 0.75.
    if (x < 0.0f) x += std::trunc(-x) + 1.0f;
    float a, b;
    // From 0.5 up the peak becomes a plateau: W = 0.75 and S = 0.5 hold 1 from 0.25 to 0.75, with
    // ramps outside. Below 0.5 it is a triangle, -1 beyond S - W and S + W.
    const bool wide = W >= 0.5f;
    if (wide) {
        const float half = W - 0.5f;
        a = S - half;
        b = S + half;
    } else {
        a = S - W;
        b = S + W;
    }
    a = std::max(a, 0.0f);
    b = std::min(b, 1.0f);
    // A slope of zero width yields 0 instead of a division by zero.
    auto ratio = [](float Num, float Den) { return Den != 0.0f ? Num / Den : 0.0f; };
    for (int32_t i = 0; i < N; ++i) {
        float v;
        if (wide) {
            if (x < a)
                v = 2.0f * ratio(x, a) - 1.0f;
            else if (x > b)
                v = 2.0f * (1.0f - ratio(x - b, 1.0f - b)) - 1.0f;
            else
                v = 1.0f;
        } else if (x < a || x > b) {
            v = -1.0f;
        } else if (x < S) {
            v = 2.0f * ratio(x - a, S - a) - 1.0f;
        } else {
            v = 2.0f * (1.0f - ratio(x - S, b - S)) - 1.0f;
        }
        // Bends the slopes but keeps -1, 0 and 1 in place. U = 0.5 makes c zero and leaves them
        // straight; with c = 1.5, 0.5 becomes 0.875.
        v *= (1.0f - std::fabs(v)) * c + 1.0f;
        T[i] = v > 0.0f ? std::clamp(v, 0.0f, 1.0f) : std::clamp(v, -1.0f, 0.0f);
        x += h;
        if (x >= 1.0f) x -= 1.0f;
    }
}

// Renders the sampler voice into a ring and reads L entries from it at step h. Capacity must be at
// least 2, the lower bound of the length clamps.
int32_t TDSPPAMOsc::CaptureSampler(float* T, int32_t Capacity)
{
    const TPAMOscSettings& s = *Settings;
    // Offsets: "VWS Speed" 196, "VWS Read Speed" 198, "VWS Wave Len" 200, "VWS Pitch" 201; tracks
    // speed, read speed, wave length, pitch.
    auto track = [&s](size_t K) { return s.Track(s.VWSTrackSrc[K], s.VWSTrackAmt[K]); };
    float len = s.VWSWaveLen + 128.0f * (s.Mod(200) + track(2));
    if (!std::isfinite(len)) len = 2.0f;
    const int32_t L = std::clamp(FastRound(std::clamp(len, 2.0f, float(Capacity))), 2, Capacity);
    const float ms = float(Info->SamplesPerMs);
    float h = (s.VWSReadSpeed + s.VWSReadSpeedFine) * (1.0f + s.Mod(198)) * (1.0f + track(1));
    h = std::clamp(std::isfinite(h) ? h : 0.00001f, 0.00001f, 1.0f) * ms * 10.0f;
    const int32_t ring = int32_t(CaptureRing.size());
    if (ring < 1) {
        std::fill(T, T + L, 0.0f);
        return L;
    }
    float* r = CaptureRing.data();
    // At most one ring length per build: what a longer read asks for would overwrite itself.
    if (SamplerVoice) {
        TDSPSamplerInstr& v = *SamplerVoice;
        const float pitch = std::clamp(s.VWSPitch + s.VWSPitchFine + 60.0f * (s.Mod(201) + track(3)), 0.0f, 127.0f);
        const int32_t channel = s.SamplerChannel;
        int32_t rendered = 0;
        // SamplerFill counts samples rendered ahead of the read position. With blocks of 44, L =
        // 100, h = 2 and a fill of 180, one block raises it to 224, which covers the 200 needed.
        while (float(L) * h >= SamplerFill && rendered + Info->SamplesPerMs <= ring) {
            v.SetPitch(pitch);
            v.RenderBlock();
            const float* w = v.WorkBuffer.data();
            const int32_t frames = std::clamp(v.WorkFrames(), 0, Info->SamplesPerMs);
            for (int32_t i = 0; i < Info->SamplesPerMs; ++i) {
                // Frames the voice did not deliver become silence, so the ring still advances by a
                // full block.
                float x = 0.0f;
                if (i < frames)
                    x = channel == 1 ? w[2 * i] : channel == 2 ? w[2 * i + 1] : (w[2 * i] + w[2 * i + 1]) * 0.5f;
                r[SamplerWriteIndex] = x;
                if (++SamplerWriteIndex >= ring) SamplerWriteIndex = 0;
            }
            rendered += Info->SamplesPerMs;
            SamplerFill += ms;
        }
    }
    const float fr = float(ring);
    float pos = WrapIntoTable(SamplerReadPos, fr);
    const bool interp = s.VWSInterp == 1;
    for (int32_t i = 0; i < L; ++i) {
        if (interp) {
            const int32_t a = FloorIndex(pos), b = a + 1 >= ring ? 0 : a + 1;
            T[i] = r[a] + (r[b] - r[a]) * (pos - float(a));
        } else {
            const int32_t a = FastRound(pos);
            // Rounding can land one past the end: in a ring of 1000, position 999.6 gives 1000 and
            // reads r[0].
            T[i] = a >= ring ? r[0] : r[a];
        }
        pos += h;
        if (pos >= fr) pos = WrapIntoTable(pos, fr);
    }
    float speed = (s.VWSSpeed + s.VWSSpeedFine) * (1.0f + s.Mod(196)) * (1.0f + track(0));
    speed = std::clamp(std::isfinite(speed) ? speed : 0.0f, 0.0f, 1.0f) * ms * 100.0f;
    // The start position moves by speed alone, not by the distance read, so successive tables can
    // overlap; speed 0 keeps reading from the same place.
    SamplerReadPos = WrapIntoTable(SamplerReadPos + speed, fr);
    SamplerFill -= speed;
    return L;
}

// Derives the harmonics table from the built one. On any failure it returns false with the lengths
// in S unchanged.
bool TDSPPAMOsc::BuildHarmonicsTable(TTableState& S)
{
    if (!S.Harmonics) return false;
    const THarmonicsMaps maps = {ValueMaps[0], ValueMaps[1], ValueMaps[2], ValueMaps[3]};
    int32_t lh = 0;
    // The work buffer is checked, never grown here, so it must already hold 2 * (BuiltLength + 1)
    // values.
    if (HarmonicsWork.size() < size_t(2 * (S.BuiltLength + 1))) return false;
    if (!BuildHarmonics(*Settings, maps, S.Built, S.BuiltLength, S.Harmonics, kHarmonicsLength, lh,
                        HarmonicsWork.data()))
        return false;
    S.HarmonicsLength = S.SourceLength = lh;
    return true;
}

} // namespace pam

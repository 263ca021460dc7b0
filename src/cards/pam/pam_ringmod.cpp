// The ring-modulation stage: the other oscillators' previous blocks, summed, ring or amplitude
// modulate the block, drive a band vocoder, or smear it by convolution with their envelope.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "cards/pam/pam_osc.h"
#include "foundation/conversions.h"

namespace pam {

namespace {

// The stage's last step, whatever the treatment did.
void ClipRM(const TPAMOscSettings& S, float* B, int32_t N)
{
    // RMClip is the threshold and RMClipTo the replacement value, so the two may differ: with 0.8
    // and 0.5 a sample of 0.9 becomes 0.5, -0.9 becomes -0.5, and 0.8 itself passes.
    if (S.RMClipMode != 1) return;
    const float k = S.RMClip, to = S.RMClipTo;
    for (int32_t i = 0; i < N; ++i) {
        if (B[i] > k)
            B[i] = to;
        else if (B[i] < -k)
            B[i] = -to;
    }
}

} // namespace

void TDSPPAMOsc::StageRingMod(float* B)
{
    const TPAMOscSettings& s = *Settings;
    const int32_t n = Info->SamplesPerMs;
    const int32_t mode = s.RMMode, func = s.RMFunc, global = s.GlobalRMMode;
    const float D = s.RMDCOffset;
    int32_t e = s.RMMixMode;
    // Mix mode 0 multiplies the sources in directly and does not fill RMIn, which the vocoder, the
    // convolution and the follower read, so choosing one of those switches to a plain sum.
    if (e == 0 && (mode != 0 || func != 0)) e = 1;

    if (e == 0) {
        // Each source multiplies in turn, without the card's RM amount or a threshold.
        for (int32_t k = 0; k < s.ModSourceCount && k < kOscCount; ++k) {
            const float* src = s.SourceBlocks[size_t(k)];
            if (!src) continue;
            const float c = s.RMAmounts[k] * BlockLevel;
            const int32_t last = std::min(s.SourceLastIndex[size_t(kRMSourceBase + k)], n - 1);
            for (int32_t i = 0; i <= last; ++i) {
                // With D 1, c 0.4 and a source sample of 0.5 the block sample is scaled by 1.2,
                // and the next source works on that result. Mode 2 brings the block sample in a
                // second time; values other than 0 to 2 change nothing.
                if (global == 0)
                    B[i] *= D + src[i] * c;
                else if (global == 1)
                    B[i] *= D + std::fabs(src[i]) * c;
                else if (global == 2)
                    B[i] *= D + B[i] * src[i] * c;
            }
        }
    } else {
        if (RMIn.empty()) return ClipRM(s, B, n);
        float* R = RMIn.data();
        // The last index that both RMIn and the block have. Past it the vocoder and the
        // convolution take the modulator as 0, while the plain treatment leaves the block as it
        // is.
        const int32_t cap = std::min(int32_t(RMIn.size()), n) - 1;
        const float S = BlockLevel * s.RMAmp * s.RMAmpVoice;
        const float limit = e == 1 ? 0.005f : 0.002f;
        bool first = true;
        // A mix mode above 4 visits no source, so first stays true and the modulator is filled
        // with silence below.
        for (int32_t k = 0; k < s.ModSourceCount && k < kOscCount && e <= 4; ++k) {
            const float* src = s.SourceBlocks[size_t(k)];
            if (!src) continue;
            const float a = s.RMAmounts[k] * S;
            // A skipped source counts as 1 in the product of mode 3, where a gain near zero would
            // otherwise silence the others.
            if (std::fabs(a) <= limit) continue;
            const int32_t last = std::min(s.SourceLastIndex[size_t(kRMSourceBase + k)], cap);
            for (int32_t i = 0; i <= last; ++i) {
                const float x = e == 4 ? std::sin(2.0f * std::numbers::pi_v<float> * src[i]) * a : src[i] * a;
                // The first source overwrites what the last block left. That gives mode 3 a start
                // other than zero and lets mode 2 subtract from the first: 0.5, then 0.2, leaves
                // 0.3.
                if (first)
                    R[i] = x;
                else if (e == 2)
                    R[i] -= x;
                else if (e == 3)
                    R[i] *= x;
                else
                    R[i] += x;
            }
            if (last > 0) first = false;
        }
        if (first) std::fill(RMIn.begin(), RMIn.end(), 0.0f);

        const float fS = RateEighth;
        // std::clamp needs a low bound that is not above the high one, hence the max with 10. A
        // smooth value of 0.5 with RateEighth at 6000 gives 60.
        const float l = std::clamp(s.RMVocodeModSmooth * fS * 0.02f, 10.0f, std::max(fS, 10.0f));
        const float F = l * TwoPiOverRate;
        if (mode == 1) {
            // These are the leaks of the band integrators: a boost of 0.5 gives 1, so a band
            // settles at its input, while 0.75 gives 0.5 and settles at twice the input.
            const float o = 2.0f * (1.0f - s.RMVocodeModBoost), t = 2.0f * (1.0f - s.RMVocodeCarrBoost);
            const int32_t bands = std::clamp(int32_t(s.VocodeNumBands), 0, kVocodeBands);
            const int32_t vmode = s.RMVocodeMode;
            if (vmode != 0 && vmode != 1) return ClipRM(s, B, n);
            auto& m = Vocoder[0];
            auto& c = Vocoder[1];
            auto& v = Vocoder[2];
            float coef[kVocodeBands], gain[kVocodeBands];
            for (int32_t j = 0; j < bands; ++j) {
                coef[j] = s.VocodeBandCoef[size_t(j)];
                gain[j] = s.VocodeBandGain[size_t(j)];
            }
            const float amp = s.VocodeAmp;
            for (int32_t i = 0; i < n; ++i) {
                const float x = i <= cap ? R[i] : 0.0f, y = B[i];
                float sum = 0.0f;
                for (int32_t j = 0; j < bands; ++j) {
                    const size_t js = size_t(j);
                    m[js] += (x - o * m[js]) * coef[j];
                    // Mode 0 weights the carrier band with the modulator band's smoothed level.
                    // Mode 1 uses the unsmoothed level and also scales the carrier by the whole
                    // modulator before filtering it.
                    if (vmode == 0) {
                        v[js] += (std::fabs(m[js]) - v[js]) * F;
                        c[js] += (y - t * c[js]) * coef[j];
                        sum += v[js] * c[js] * gain[j];
                    } else {
                        c[js] += (std::fabs(x) * y - t * c[js]) * coef[j];
                        sum += std::fabs(m[js]) * c[js] * gain[j];
                    }
                }
                B[i] = sum * amp;
            }
        } else if (mode == 2) {
            const int32_t L = int32_t(Smear[0].size());
            if (L < 2) return ClipRM(s, B, n);
            float* E = Smear[0].data();
            float* X = Smear[1].data();
            float* O = Smear[2].data();
            // Both lengths lie in 1..L-1, so the start indices need one wrap at most and the reads
            // stop just before the slot written in this sample.
            const int32_t nIn = std::clamp(FastRound(float(n) * s.RMConvInLen), 1, L - 1);
            const int32_t nIR = std::clamp(FastRound(float(n) * 0.5f * s.RMConvIRLen), 1, L - 1);
            int32_t p = SmearPos % L;
            float y = RMFollower;
            for (int32_t i = 0; i < n; ++i) {
                y += (std::fabs(i <= cap ? R[i] : 0.0f) - y) * F;
                E[p] = y;
                X[p] = B[i];
                int32_t u = p - nIn;
                if (u < 0) u += L;
                int32_t r = p - nIR;
                if (r < 0) r += L;
                // Each past envelope value scales the last nIR input samples and adds them to the
                // output ring from ci slots ahead of p on. A sample thus costs nIn * nIR
                // additions.
                for (int32_t ci = 0; ci < nIn; ++ci) {
                    const float env = E[u];
                    int32_t out = p + ci;
                    if (out >= L) out -= L;
                    int32_t in = r;
                    // In runs that neither ring index wraps inside.
                    for (int32_t mi = 0; mi < nIR;) {
                        // With L 100, out 95, in 40 and 20 taps left, the first run is 5 samples;
                        // out then restarts at 0 and the other 15 go in one run.
                        const int32_t run = std::min({nIR - mi, L - out, L - in});
                        float* o = O + out;
                        const float* x = X + in;
                        for (int32_t t = 0; t < run; ++t)
                            o[t] += x[t] * env;
                        mi += run;
                        out += run;
                        in += run;
                        if (out >= L) out = 0;
                        if (in >= L) in = 0;
                    }
                    if (++u >= L) u = 0;
                }
                B[i] = O[p];
                // A played slot is emptied because the next lap adds into it again.
                O[p] = 0.0f;
                if (++p >= L) p = 0;
            }
            SmearPos = p;
            RMFollower = y;
        } else {
            // The follower turns the modulator into its smoothed level, and RMFollower carries
            // that level into the next block so it doesn't jump at the border.
            if (func == 1) {
                float y = RMFollower;
                for (int32_t i = 0; i <= cap; ++i) {
                    y += (std::fabs(R[i]) - y) * F;
                    R[i] = y;
                }
                RMFollower = y;
            }
            for (int32_t i = 0; i <= cap; ++i) {
                if (global == 0)
                    B[i] *= D + R[i];
                else if (global == 1)
                    B[i] *= D + std::fabs(R[i]);
                else if (global == 2)
                    B[i] *= D + B[i] * R[i];
            }
        }
    }
    ClipRM(s, B, n);
}

} // namespace pam

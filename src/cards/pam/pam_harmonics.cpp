#include "cards/pam/pam_harmonics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cards/pam/pam_kernels.h"
#include "cards/pam/pam_osc.h"
#include "dsp/value_maps.h"

namespace pam {

namespace {

// A map's value at K, 0 without the map or beyond what it holds.
float MapValue(const TValueMap* M, int32_t K)
{
    return M && K >= 0 && size_t(K) < M->Values.size() ? M->ValueAt(K) : 0.0f;
}

float Shape(int32_t Shaping, float X)
{
    switch (Shaping) {
    case 1:
        return X * std::fabs(X);
    case 2:
        return std::sin(2.0f * std::numbers::pi_v<float> * X);
    case 3:
        return std::sin(X);
    case 4:
        return X * X;
    case 5:
        return X * X * X;
    case 6:
        return X * X * X * X;
    default:
        return X;
    }
}

} // namespace

float HarmonicNumber(int32_t Series, int32_t K)
{
    constexpr float c = 1.0f / 12.0f;
    auto pairs = [K](float Odd) { return float(K / 2 + 1) + (K % 2 ? Odd : 0.0f); };
    switch (Series) {
    case 1:
        return pairs(3.0f * c);
    case 2:
        return pairs(5.0f * c);
    case 3:
        return pairs(7.0f * c);
    case 4:
        return pairs(10.0f * c);
    case 5:
    case 6: {
        const int32_t r = K % 3;
        const float extra = r == 1 ? 3.0f * c : r == 2 ? (Series == 5 ? 5.0f : 7.0f) * c : 0.0f;
        return float(K / 3 + 1) + extra;
    }
    case 7: {
        static constexpr float extra[4] = {0.0f, 3.0f * c, 7.0f * c, 10.0f * c};
        return float(K / 4 + 1) + extra[K % 4];
    }
    default:
        return float(K + 1);
    }
}

bool BuildHarmonics(const TPAMOscSettings& S, const THarmonicsMaps& Maps, const float* B, int32_t L, float* H,
                    int32_t Capacity, int32_t& Lh)
{
    const TValueMap* amp = Maps[0];
    if (!amp || amp->Count < 1 || amp->Values.empty() || !B || L < 1 || !H || Capacity < 2) return false;
    Lh = std::clamp(int32_t(S.HarmonicsWaveLen), 2, Capacity);
    const int32_t count = std::min(amp->Count, int32_t(amp->Values.size()));
    int32_t P = std::min({std::max(int32_t(S.HarmonicsUseLen), 1), count, Lh});

    // Gains per partial; P never passes the table capacity.
    std::array<float, kHarmonicsLength> g;
    P = std::min(P, int32_t(g.size()));
    std::fill(g.begin(), g.begin() + P, 1.0f);
    const int32_t trackMode = S.HarmonicsTrackMode;
    for (const auto& row : S.HarmonicsRows) {
        const int32_t base = row.Base;
        if (base < 0 || base >= P) continue;
        const int32_t last = std::min(base + int32_t(row.Range), P - 1);
        const float a = row.Amp;
        const int32_t src = row.TrackSrc;
        const float ta = src > 0 ? S.Track(src, row.TrackAmt) : 0.0f;
        for (int32_t k = base; k <= last; ++k) {
            float& v = g[size_t(k)];
            v *= a;
            if (src <= 0) continue;
            switch (trackMode) {
            case 1:
                v *= 1.0f + ta;
                break;
            case 2:
                v += ta;
                break;
            case 3:
                v -= ta;
                break;
            default:
                v *= ta;
                break;
            }
        }
    }

    const int32_t squarings = S.HarmonicsAmpLog, series = amp->HarmonicMode, tilt = amp->HarmonicScaleHigh;
    const float fL = float(L);
    bool written = false;
    for (int32_t k = 0; k < P; ++k) {
        if (!amp->IsMarkedIndex(k)) continue;
        float phi = MapValue(Maps[3], k);
        float A = amp->ValueAt(k);
        for (int32_t q = 0; q < squarings; ++q)
            A *= A;
        A *= g[size_t(k)];
        if (std::fabs(A) <= 0.0025f) continue;
        if (tilt == 1)
            A *= 1.0f - 0.5f * float(k) / float(P);
        else if (tilt != 0)
            A *= 1.0f - float(k) / float(P);
        const float o = MapValue(Maps[1], k), O = o * o;
        const float sp = MapValue(Maps[2], k), Sp = sp * sp * sp;
        float s = HarmonicNumber(series, k) * (Sp + 1.0f) / float(Lh);
        if (s > 1.0f) s = 0.999f;
        for (int32_t j = 0; j < Lh; ++j) {
            const float y = WrapIntoTable(fL * phi, fL);
            const int32_t i = FloorIndex(y);
            const int32_t n = i + 1 >= L ? 0 : i + 1;
            const float value = B[i] + (B[n] - B[i]) * (y - float(i));
            H[j] = written ? O + (H[j] + A * value) : O + A * value;
            phi += s;
            if (phi >= 1.0f) phi -= 1.0f;
        }
        written = true;
    }
    if (!written) std::fill(H, H + Lh, 0.0f);
    if (S.HarmonicsNormalize > 0) {
        float m = 0.0f;
        for (int32_t j = 0; j < Lh; ++j)
            m = std::max(m, std::fabs(H[j]));
        if (m != 0.0f) {
            const float r = 1.0f / m;
            const int32_t shaping = amp->HarmonicFunction;
            for (int32_t j = 0; j < Lh; ++j)
                H[j] = Shape(shaping, H[j] * r);
        }
    }
    return true;
}

} // namespace pam

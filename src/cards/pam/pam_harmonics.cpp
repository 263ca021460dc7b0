#include "cards/pam/pam_harmonics.h"

#include <algorithm>
#include <cmath>
#include <numbers>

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

// A partial to add: start phase and step in cycles, amplitude and offset.
struct TPartial {
    double Phi = 0.0, S = 0.0;
    float A = 0.0f, O = 0.0f;
};
constexpr int32_t kGroup = 4;

// Up to four partials over Lh entries, added to H (or written, the first time). The phase of
// entry j is frac(Phi + j x S), read from the entry/slope pairs W. Phases come in chunks of a
// fixed count (a pass the compiler runs four lanes wide), then one pass reads all four.
void AddPartials(const float* W, float FL, const TPartial* P, int32_t Count, bool Add, float* H, int32_t Lh)
{
    constexpr int32_t kChunk = 64;
    TPartial g[kGroup];
    for (int32_t q = 0; q < Count; ++q)
        g[q] = P[q];
    alignas(16) int32_t index[kGroup][kChunk];
    alignas(16) float frac[kGroup][kChunk], offset[kGroup][kChunk];
    for (int32_t q = 0; q < kGroup; ++q)
        for (int32_t c = 0; c < kChunk; ++c)
            offset[q][c] = float(c) * float(g[q].S);
    float O = 0.0f;
    for (int32_t q = 0; q < kGroup; ++q)
        O += g[q].O;
    for (int32_t j0 = 0; j0 < Lh; j0 += kChunk) {
        const int32_t count = std::min(kChunk, Lh - j0);
        for (int32_t q = 0; q < kGroup; ++q) {
            double base = g[q].Phi + double(j0) * g[q].S;
            base -= std::floor(base);
            const float bf = float(base);
            for (int32_t c = 0; c < kChunk; ++c) {
                float x = bf + offset[q][c];
                x -= float(int32_t(x));
                const float y = x * FL;
                const int32_t i = int32_t(y);
                index[q][c] = 2 * i;
                frac[q][c] = y - float(i);
            }
        }
        float* h = H + j0;
        const float a0 = g[0].A, a1 = g[1].A, a2 = g[2].A, a3 = g[3].A;
        auto read = [&](int32_t c) {
            const float* w0 = W + index[0][c];
            const float* w1 = W + index[1][c];
            const float* w2 = W + index[2][c];
            const float* w3 = W + index[3][c];
            return O + a0 * (w0[0] + w0[1] * frac[0][c]) + a1 * (w1[0] + w1[1] * frac[1][c]) +
                   a2 * (w2[0] + w2[1] * frac[2][c]) + a3 * (w3[0] + w3[1] * frac[3][c]);
        };
        if (Add)
            for (int32_t c = 0; c < count; ++c)
                h[c] += read(c);
        else
            for (int32_t c = 0; c < count; ++c)
                h[c] = read(c);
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
                    int32_t Capacity, int32_t& Lh, float* Work)
{
    const TValueMap* amp = Maps[0];
    if (!amp || amp->Count < 1 || amp->Values.empty() || !B || L < 1 || !H || Capacity < 2 || !Work) return false;
    // Entry and slope side by side, one more at L for a position that rounds up to the end.
    for (int32_t i = 0; i < L; ++i) {
        Work[2 * i] = B[i];
        Work[2 * i + 1] = B[i + 1 < L ? i + 1 : 0] - B[i];
    }
    Work[2 * L] = B[0];
    Work[2 * L + 1] = Work[1];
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
    // Each written partial adds its offset and its reading: partials go in groups of four.
    TPartial group[kGroup];
    int32_t grouped = 0;
    auto flush = [&] {
        if (grouped == 0) return;
        AddPartials(Work, fL, group, grouped, written, H, Lh);
        written = true;
        grouped = 0;
    };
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
        if (!std::isfinite(phi)) phi = 0.0f;
        group[grouped++] = {double(phi), double(s), A, O};
        if (grouped == kGroup) flush();
    }
    flush();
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

#include "cards/pam/pam_harmonics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include <emmintrin.h>

#include "cards/pam/pam_osc.h"
#include "dsp/float4.h"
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

using dsp::Float4;
using dsp::Int4;
using UInt4 = uint32_t __attribute__((vector_size(16)));

// A phase in cycles as a 32-bit fraction: the step wraps by itself and never drifts.
uint32_t PhaseBits(double Cycles)
{
    constexpr double kOne = 4294967296.0;
    Cycles -= std::floor(Cycles);
    return uint32_t(uint64_t(std::llround(Cycles * kOne)));
}

// Partial readings at four entries: the phases Ph read as positions in the entry/slope pairs
// W, each pair in one 8-byte load; two shuffles split entries from slopes.
inline Float4 ReadShare(const float* W, UInt4 Ph, Float4 Scale)
{
    const Float4 y = __builtin_convertvector(Int4(Ph >> 1), Float4) * Scale;
    const Int4 i = __builtin_convertvector(y, Int4);
    const Float4 f = y - __builtin_convertvector(i, Float4);
    // Positions are never negative: as two unsigned 64-bit halves the indices come out
    // without sign extension.
    using U64x2 = uint64_t __attribute__((vector_size(16)));
    const U64x2 u = U64x2(i);
    const uint64_t i01 = u[0], i23 = u[1];
    const auto* w = reinterpret_cast<const __m64*>(W);
    auto pair = [w](uint64_t I) { return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(w + I))); };
    const __m128 lo = _mm_loadh_pi(pair(i01 & 0xffffffffu), w + (i01 >> 32));
    const __m128 hi = _mm_loadh_pi(pair(i23 & 0xffffffffu), w + (i23 >> 32));
    return Float4(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0))) +
           Float4(_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))) * f;
}

// Up to four partials over Lh entries, added to H (or written, the first time); four entries
// of all four partials per step.
void AddPartials(const float* W, float FL, const TPartial* P, int32_t Count, bool Add, float* H, int32_t Lh)
{
    TPartial g[kGroup];
    for (int32_t q = 0; q < Count; ++q)
        g[q] = P[q];
    float O = 0.0f;
    UInt4 ph[kGroup], step[kGroup];
    Float4 a[kGroup];
    for (int32_t q = 0; q < kGroup; ++q) {
        O += g[q].O;
        const uint32_t p0 = PhaseBits(g[q].Phi), s = PhaseBits(g[q].S);
        ph[q] = UInt4{0, 1, 2, 3} * s + p0;
        step[q] = UInt4{} + 4 * s;
        a[q] = Float4{} + g[q].A;
    }
    // Phase bits >> 1 to a position in entries; locals keep the four partials in registers.
    const Float4 scale = Float4{} + FL * 0x1p-31f;
    UInt4 p0 = ph[0], p1 = ph[1], p2 = ph[2], p3 = ph[3];
    const UInt4 s0 = step[0], s1 = step[1], s2 = step[2], s3 = step[3];
    const Float4 a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
    for (int32_t j = 0; j < Lh; j += 4) {
        Float4 v = O + a0 * ReadShare(W, p0, scale);
        Float4 u = a1 * ReadShare(W, p1, scale);
        v += a2 * ReadShare(W, p2, scale);
        u += a3 * ReadShare(W, p3, scale);
        v += u;
        p0 += s0;
        p1 += s1;
        p2 += s2;
        p3 += s3;
        float* h = H + j;
        if (j + 4 <= Lh) {
            if (Add) v += dsp::Load4(h);
            dsp::Store4(h, v);
        } else {
            for (int32_t l = 0; l < Lh - j; ++l)
                h[l] = Add ? h[l] + v[l] : v[l];
        }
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

/*
 * Bends tick positions within a bar so that playback swings, and turns card values into the
 * amounts that steer it. The setters fill GrooveSettings; GrooveMapTick takes such amounts as
 * plain arguments and keeps no state between calls. It treats a bar as four quarters, splits it
 * into halves, the halves into beats and a beat at its middle, and stretches one part at the cost
 * of the other.
 */
#include "song/groove.h"

#include <algorithm>
#include <cmath>

#include "foundation/conversions.h"

namespace {

// Keeps the sign that an even power would lose: SetBeat(-500) gives -0.25 and SetBar(-500) gives
// -0.0625.
float Signed(float v, int power) { return std::copysign(std::pow(std::fabs(v), float(power)), v); }

} // namespace

void song::GrooveSettings::SetBar(float value) { GrvBar = Signed(value / 1000.0f, 4); }
void song::GrooveSettings::SetHalfBar(float value) { GrvHalfBar = Signed(value / 1000.0f, 4); }
void song::GrooveSettings::SetBeat(float value) { GrvBeat = Signed(value / 1000.0f, 2); }
void song::GrooveSettings::SetRand(float value) { GrvRand = value / 1000.0f; }

void song::GrooveSettings::SetTable(int32_t index, float value)
{
    if (index >= 0 && index < kGrooveTableSize) G[size_t(index)] = Signed(value / 1000.0f, 2);
}

int32_t GrooveMapTick(int32_t tick, int32_t ticksPerQuarter, int32_t mode, const song::GrooveTable& g, float c, float b,
                      float a, int32_t offset)
{
    const int32_t Q = ticksPerQuarter;
    if (mode == 0 || Q <= 0) return tick;
    // Negative ticks are shifted into range by whole multiples of 30720 and back.
    int64_t t = tick;
    int64_t w = 0;
    if (t < 0) {
        w = (-t + 30719) / 30720;
        t += 30720 * w;
    }
    // The offset counts quarters of a beat: 1 at Q = 480 adds 120 ticks, which the return line
    // takes off again.
    const int32_t off = RoundF(float(offset) * float(Q) * 0.25f);
    t += off;
    const float D = 1.0f + g[4];
    const int64_t r4 = t % (4 * Q), r2 = t % (2 * Q), r1 = t % Q, beat = t / Q, bar = t / (4 * Q);
    const float h = std::max(float(Q) * 0.5f, 0.001f);
    const float q = std::max(float(Q) * 0.25f, 0.001f);
    // A is the new length of the bar's first half: c = 0.0625, D = 1 and Q = 480 give 900 ticks
    // instead of 960, so with offset 0 tick 960 lands on 900.
    const float A = (1.0f - c * D) * 2.0f * float(Q);
    float S, L;
    size_t k;
    if (r4 < 2 * Q) {
        const float W = (1.0f - b * D) * A * 0.5f;
        if (r2 < Q)
            S = 0, L = W, k = 8;
        else
            S = W, L = A - W, k = 10;
    } else {
        const float A2 = 4.0f * float(Q) - A;
        const float W = (1.0f - b * D) * A2 * 0.5f;
        if (r2 < Q)
            S = A, L = W, k = 12;
        else
            S = A + W, L = A2 - W, k = 14;
    }
    const float fr1 = float(r1);
    const float accent = (fr1 < h ? g[k] : g[k + 1]) * D + 1.0f;
    const int64_t J = beat % 4;
    const int32_t K =
        ((mode == 2 && J == 3) || (mode == 3 && (J == 1 || J == 3)) || (mode == 4 && (J == 2 || J == 3))) ? 2 : 1;
    const float E = std::clamp((a * D + 1.0f) * (g[size_t(J)] * D + 1.0f), 0.0f, 2.0f);
    const float F = 1.0f - std::clamp(float(K) * (E - 1.0f), -1.0f, 1.0f);
    const float R =
        std::clamp((g[5] * D + 1.0f) * 0.5f * (fr1 < h ? g[6] * D + 1.0f : g[7] * D + 1.0f) * accent, 0.0f, 1.0f);
    // X is where the middle of the beat lands: with L = 480 and E = 1.25, K = 1 gives 180 and K =
    // 2 gives 120, against 240 without swing.
    const float X = F * L * 0.5f;
    int64_t y;
    if (mode == 6 || (mode == 5 && J == 3)) {
        if (fr1 < q)
            y = RoundF(fr1 / q * X * R + S);
        else if (fr1 < 2 * q)
            y = RoundF(X * R + (fr1 - q) / q * (1 - R) * X + S);
        else if (fr1 < 3 * q)
            y = RoundF((fr1 - 2 * q) / q * (L - X) * R + X + S);
        else
            y = RoundF((L - X) * R + X + (fr1 - 3 * q) / q * (L - X) * (1 - R) + S);
    } else if (fr1 < h) {
        y = RoundF(fr1 / h * X + S);
    } else {
        y = RoundF((fr1 - h) / h * (L - X) + X + S);
    }
    // Rounding or large amounts must not push a tick into the next bar.
    if (y >= 4 * Q) y = 4 * Q - 1;
    return int32_t(y + bar * 4 * Q - off - 30720 * w);
}

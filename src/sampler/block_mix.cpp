#include "sampler/block_mix.h"

#include <bit>

#include "dsp/butterworth_flt32.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace smp {

void MixStereoIntoStereo(float* out, const float* left, const float* right, float gainLeft, float gainRight,
                         int32_t frames)
{
    int32_t k = 0;
#if defined(__SSE2__)
    const __m128 gl = _mm_set1_ps(gainLeft), gr = _mm_set1_ps(gainRight);
    for (; k + 4 <= frames; k += 4) {
        const __m128 l = _mm_mul_ps(gl, _mm_loadu_ps(left + k)), r = _mm_mul_ps(gr, _mm_loadu_ps(right + k));
        _mm_storeu_ps(out + 2 * k, _mm_add_ps(_mm_loadu_ps(out + 2 * k), _mm_unpacklo_ps(l, r)));
        _mm_storeu_ps(out + 2 * k + 4, _mm_add_ps(_mm_loadu_ps(out + 2 * k + 4), _mm_unpackhi_ps(l, r)));
    }
#endif
    for (; k < frames; ++k) {
        out[2 * k] += gainLeft * left[k];
        out[2 * k + 1] += gainRight * right[k];
    }
}

void AddIntoPair(float* left, float* right, const float* fromLeft, const float* fromRight, float gainLeft,
                 float gainRight, int32_t frames)
{
    int32_t k = 0;
#if defined(__SSE2__)
    const __m128 gl = _mm_set1_ps(gainLeft), gr = _mm_set1_ps(gainRight);
    for (; k + 4 <= frames; k += 4) {
        _mm_storeu_ps(left + k, _mm_add_ps(_mm_loadu_ps(left + k), _mm_mul_ps(gl, _mm_loadu_ps(fromLeft + k))));
        _mm_storeu_ps(right + k, _mm_add_ps(_mm_loadu_ps(right + k), _mm_mul_ps(gr, _mm_loadu_ps(fromRight + k))));
    }
#endif
    for (; k < frames; ++k) {
        left[k] += gainLeft * fromLeft[k];
        right[k] += gainRight * fromRight[k];
    }
}

void AddSplitStereo(float* left, float* right, const float* interleaved, float gain, int32_t frames)
{
    int32_t f = 0;
#if defined(__SSE2__)
    const __m128 g = _mm_set1_ps(gain);
    for (; f + 4 <= frames; f += 4) {
        const __m128 a = _mm_loadu_ps(interleaved + 2 * f), b = _mm_loadu_ps(interleaved + 2 * f + 4);
        const __m128 l = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)), r = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        _mm_storeu_ps(left + f, _mm_add_ps(_mm_loadu_ps(left + f), _mm_mul_ps(l, g)));
        _mm_storeu_ps(right + f, _mm_add_ps(_mm_loadu_ps(right + f), _mm_mul_ps(r, g)));
    }
#endif
    for (; f < frames; ++f) {
        left[f] += interleaved[2 * f] * gain;
        right[f] += interleaved[2 * f + 1] * gain;
    }
}

// A biquad's speed is bound by each output waiting on the one before. Outputs k = 0..3 at
// once wait on the last two of the step before only: y[n + k] = g[k] + A[k] y[n - 1] +
// B[k] y[n - 2], g the feed-forward sums f run through the recursion from rest (h its impulse
// response), A and B the response to the two outputs before. Near a pole at 1 (a low cutoff)
// A + B lies within a hair of 1, near one at -1 (a cutoff near the half rate) A - B within a
// hair of -1 or 1 by turns, and the filter's response hangs on those hairs, which rounded A
// and B would lose. So the outputs before enter as their sum s and difference d, each on its
// own hair: y[n + k] = g[k] + y[n - 2 or n - 1] + (E[k] s + F[k] d) / 2, E = A + B - 1,
// F = A - B +- 1.
void TBiquadSteps::Follow(const TButterworthRecord& r)
{
    if (std::bit_cast<uint32_t>(r.b1) == std::bit_cast<uint32_t>(From1) &&
        std::bit_cast<uint32_t>(r.b2) == std::bit_cast<uint32_t>(From2))
        return;
    From1 = r.b1;
    From2 = r.b2;
    const double b1 = r.b1, b2 = r.b2;
    double h[5] = {1.0, -b1};
    for (int k = 2; k < 5; ++k)
        h[k] = -b1 * h[k - 1] - b2 * h[k - 2];
    for (int k = 0; k < 4; ++k) {
        const double a = h[k + 1], b = -b2 * h[k];
        // Alone, the outputs before would give y[n - 2] at even k and y[n - 1] at odd k.
        E[k] = float(0.5 * (a + b - 1.0));
        F[k] = float(0.5 * (a - b + (k % 2 == 0 ? 1.0 : -1.0)));
    }
    for (int k = 0; k < 3; ++k)
        H[k] = float(h[k + 1]);
}

void RunBiquadInSteps(float* block, int32_t frames, TButterworthRecord& r, TBiquadSteps& steps)
{
    float x1 = r.x1, x2 = r.x2, y1 = r.y1, y2 = r.y2;
    int32_t n = 0;
#if defined(__SSE2__)
    if (frames >= 4) {
        const float a0 = r.a0, a1 = r.a1, a2 = r.a2;
        steps.Follow(r);
        const __m128 E = _mm_loadu_ps(steps.E), F = _mm_loadu_ps(steps.F);
        const __m128 H1 = _mm_set1_ps(steps.H[0]), H2 = _mm_set1_ps(steps.H[1]), H3 = _mm_set1_ps(steps.H[2]);
        const __m128 A0 = _mm_set1_ps(a0), A1 = _mm_set1_ps(a1), A2 = _mm_set1_ps(a2);
        // The last four inputs and outputs, the last two of them the record's history.
        __m128 before = _mm_setr_ps(0.0f, 0.0f, x2, x1), last = _mm_setr_ps(0.0f, 0.0f, y2, y1);
        const auto shifted = [](__m128 v, int lanes) {
            const __m128i i = _mm_castps_si128(v);
            return _mm_castsi128_ps(lanes == 1 ? _mm_slli_si128(i, 4) : lanes == 2 ? _mm_slli_si128(i, 8)
                                                                                   : _mm_slli_si128(i, 12));
        };
        for (; n + 4 <= frames; n += 4) {
            const __m128 x = _mm_loadu_ps(block + n);
            const __m128 t = _mm_shuffle_ps(before, x, _MM_SHUFFLE(0, 0, 3, 3));
            const __m128 xm1 = _mm_shuffle_ps(t, x, _MM_SHUFFLE(2, 1, 2, 0));
            const __m128 xm2 = _mm_shuffle_ps(before, x, _MM_SHUFFLE(1, 0, 3, 2));
            const __m128 f = _mm_add_ps(_mm_add_ps(_mm_mul_ps(A0, x), _mm_mul_ps(A1, xm1)), _mm_mul_ps(A2, xm2));
            const __m128 g = _mm_add_ps(_mm_add_ps(f, _mm_mul_ps(H1, shifted(f, 1))),
                                        _mm_add_ps(_mm_mul_ps(H2, shifted(f, 2)), _mm_mul_ps(H3, shifted(f, 3))));
            const __m128 v1 = _mm_shuffle_ps(last, last, _MM_SHUFFLE(3, 3, 3, 3));
            const __m128 v2 = _mm_shuffle_ps(last, last, _MM_SHUFFLE(2, 2, 2, 2));
            const __m128 alone = _mm_shuffle_ps(last, last, _MM_SHUFFLE(3, 2, 3, 2));
            const __m128 rest = _mm_add_ps(_mm_mul_ps(E, _mm_add_ps(v1, v2)), _mm_mul_ps(F, _mm_sub_ps(v1, v2)));
            last = _mm_add_ps(_mm_add_ps(g, alone), rest);
            _mm_storeu_ps(block + n, last);
            before = x;
        }
        x1 = _mm_cvtss_f32(_mm_shuffle_ps(before, before, _MM_SHUFFLE(3, 3, 3, 3)));
        x2 = _mm_cvtss_f32(_mm_shuffle_ps(before, before, _MM_SHUFFLE(2, 2, 2, 2)));
        y1 = _mm_cvtss_f32(_mm_shuffle_ps(last, last, _MM_SHUFFLE(3, 3, 3, 3)));
        y2 = _mm_cvtss_f32(_mm_shuffle_ps(last, last, _MM_SHUFFLE(2, 2, 2, 2)));
    }
#endif
    r.x1 = x1, r.x2 = x2, r.y1 = y1, r.y2 = y2;
    // The frames after the last four, by the record's own step.
    for (; n < frames; ++n)
        block[n] = r.Step(block[n]);
}

} // namespace smp

#include "sampler/block_mix.h"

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

} // namespace smp

#pragma once

// The split-array plans the FFT keeps, one per size and alignment, all laid out alike over one
// buffer wherever they are made, so that wisdom found for them (scripts/fftw_wisdom) fits the
// FFT's own.

#include <cstddef>
#include <cstdint>

#include <fftw3.h>

namespace dsp {

inline constexpr int32_t kMaxFFTBits = 15;

// Calls Keep(bits, unaligned, plan) for sizes 2 to 2^kMaxFFTBits, aligned and not, where
// plan(flags) makes the plan with those flags (FFTW_UNALIGNED added for the unaligned one).
template <class Keep> void PlanSplitTransforms(Keep&& keep)
{
    constexpr size_t n = size_t(1) << kMaxFFTBits;
    float* a = fftwf_alloc_real(4 * n);
    for (int32_t bits = 1; bits <= kMaxFFTBits; ++bits) {
        fftwf_iodim dim{1 << bits, 1, 1};
        for (int unaligned = 0; unaligned < 2; ++unaligned) {
            // One float past an aligned start is unaligned for every SIMD width.
            float* p = a + unaligned;
            const auto plan = [&](unsigned flags) {
                if (unaligned) flags |= FFTW_UNALIGNED;
                return fftwf_plan_guru_split_dft(1, &dim, 0, nullptr, p, p + n, p + 2 * n, p + 3 * n, flags);
            };
            keep(bits, unaligned, plan);
        }
    }
    fftwf_free(a);
}

} // namespace dsp

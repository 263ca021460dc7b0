#pragma once

#include <cstdint>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define TLV_HAVE_MXCSR 1
#endif

namespace plat {

// The SSE control and status register stands in for the x87 control word: it holds the
// exception masks, the rounding mode and flush-to-zero / denormals-are-zero.
inline constexpr uint32_t kMxcsrAllMasked = 0x1F80; // every exception masked, round to nearest
inline constexpr uint32_t kMxcsrExceptionMasks = 0x1F80;
inline constexpr uint32_t kMxcsrFlushToZero = 0x8000;
inline constexpr uint32_t kMxcsrDenormalsAreZero = 0x0040;

// Inline: audio calls of the exported plug-in switch the word four times per host block.
inline uint32_t ReadMxcsr()
{
#ifdef TLV_HAVE_MXCSR
    return _mm_getcsr();
#else
    return kMxcsrAllMasked;
#endif
}

// Exceptions are never unmasked: the mask bits are forced on whatever the word says.
inline void WriteMxcsr(uint32_t word)
{
#ifdef TLV_HAVE_MXCSR
    // Sticky status flags are cleared so no stale exception state is carried over.
    _mm_setcsr((word | kMxcsrExceptionMasks) & ~0x3Fu);
#else
    (void)word;
#endif
}

// Loads a control word for its lifetime and puts the previous one back, e.g. around calls
// into outside libraries or an audio callback.
class FpuStateGuard {
public:
    explicit FpuStateGuard(uint32_t word) : saved_(ReadMxcsr()) { WriteMxcsr(word); }
    ~FpuStateGuard() { WriteMxcsr(saved_); }
    FpuStateGuard(const FpuStateGuard&) = delete;
    FpuStateGuard& operator=(const FpuStateGuard&) = delete;

private:
    uint32_t saved_;
};

// Flush-to-zero and denormals-are-zero on top of the current word for its lifetime, e.g. for one
// render callback, so decaying filters and reverbs never fall into slow denormal arithmetic.
class DenormalsOffGuard : public FpuStateGuard {
public:
    DenormalsOffGuard() : FpuStateGuard(ReadMxcsr() | kMxcsrFlushToZero | kMxcsrDenormalsAreZero) {}
};

} // namespace plat

#include "platform/fpu_state.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define TLV_HAVE_MXCSR 1
#endif

namespace plat {

uint32_t ReadMxcsr()
{
#ifdef TLV_HAVE_MXCSR
    return _mm_getcsr();
#else
    return kMxcsrAllMasked;
#endif
}

void WriteMxcsr(uint32_t word)
{
#ifdef TLV_HAVE_MXCSR
    // Sticky status flags are cleared so no stale exception state is carried over.
    _mm_setcsr((word | kMxcsrExceptionMasks) & ~0x3Fu);
#else
    (void)word;
#endif
}

} // namespace plat

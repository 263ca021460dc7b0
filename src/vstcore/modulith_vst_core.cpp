#include "vstcore/modulith_vst_core.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "dsp/mp_envelope_data.h"
#include "dsp/value_maps.h"
#include "dsp/wave_tables.h"
#include "foundation/folders.h"
#include "foundation/global_section.h"
#include "foundation/midi_utils.h"
#include "foundation/signal_blocks.h"
#include "foundation/system_utils.h"
#include "platform/platform_hooks.h"
#include "themes/theme.h"
#include "foundation/streams.h"
#include "spmodules/channel_modules.h"
#include "spmodules/midi_sources.h"
#include "structure/design_export.h"
#include "structure/sp_list.h"
#include "vstcore/cairo_canvas.h"

namespace {

std::string TrimSpaces(const std::string& Text)
{
    const size_t a = Text.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return Text.substr(a, Text.find_last_not_of(' ') - a + 1);
}

// The plug-in's version number from the design's version text.
int32_t VersionNumber(const std::string& Text)
{
    const std::string t = TrimSpaces(Text);
    if (t.empty()) return 0;
    int32_t v = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), v);
    return error == std::errc() && end == t.data() + t.size() ? v : 1;
}

#if defined(__SSE2__)
// The value as the compiler must take it: a loop that only moves values would otherwise become
// a library call again.
inline __m128 Opaque(__m128 V)
{
    __asm__("" : "+x"(V));
    return V;
}

// The peak with the magnitudes of V and W: max gives its second operand where the first is NaN,
// so a NaN is left out, as the ordered compare with the level leaves it.
inline __m128 PeakOf(__m128 Peak, __m128 V, __m128 W)
{
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    return _mm_max_ps(_mm_and_ps(W, magnitude), _mm_max_ps(_mm_and_ps(V, magnitude), Peak));
}

// Whether a lane of Peak passes the level.
inline bool PastLevel(__m128 Peak) { return _mm_movemask_ps(_mm_cmpgt_ps(Peak, _mm_set1_ps(vst::kAudibleLevel))) != 0; }
#endif

inline bool Audible(float V) { return std::fabs(V) > vst::kAudibleLevel; }

#if defined(__x86_64__)
// Whether the processor has eight-float registers, asked once when the library loads: a guarded
// static would be a call and a check at every delivery.
const bool gWideRegisters = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();
inline bool WideRegisters() { return gWideRegisters; }
#endif

// n floats from From to To (n zeros when From is null), inline: a library call per channel
// and block cost more than the copy at host blocks of a millisecond.
void CopyRun(float* __restrict To, const float* __restrict From, int32_t n)
{
    int32_t i = 0;
#if defined(__SSE2__)
    if (From)
        for (; i + 4 <= n; i += 4)
            _mm_storeu_ps(To + i, Opaque(_mm_loadu_ps(From + i)));
    else
        for (; i + 4 <= n; i += 4)
            _mm_storeu_ps(To + i, Opaque(_mm_setzero_ps()));
#endif
    for (; i < n; ++i)
        To[i] = From ? From[i] : 0.0f;
}

int32_t RingStep(int32_t At, int32_t n) { return At + n >= vst::kRingLength ? At + n - vst::kRingLength : At + n; }

// Frames samples of Source (or zeros) into the ring, in at most two runs without a wrap
// check inside.
[[gnu::always_inline]] inline void WriteRing(vst::Ring& R, const float* Source, int32_t Frames)
{
    float* b = R.Buffer.data();
    int32_t w = R.Write;
    for (int32_t done = 0; done < Frames;) {
        const int32_t n = std::min(Frames - done, vst::kRingLength - w);
        CopyRun(b + w, Source ? Source + done : nullptr, n);
        done += n;
        w = w + n == vst::kRingLength ? 0 : w + n;
    }
    R.Write = w;
}

// Frames frames of two rings from position Read into one interleaved block, in at most two
// runs without a wrap check inside; the new read position.
int32_t InterleaveRingPair(const vst::Ring& Left, const vst::Ring& Right, int32_t Read, float* __restrict Block,
                           int32_t Frames)
{
    for (int32_t done = 0; done < Frames;) {
        const int32_t n = std::min(Frames - done, vst::kRingLength - Read);
        const float* __restrict l = Left.Buffer.data() + Read;
        const float* __restrict r = Right.Buffer.data() + Read;
        float* __restrict to = Block + 2 * done;
        int32_t i = 0;
#if defined(__SSE2__)
        for (; i + 4 <= n; i += 4) {
            const __m128 a = _mm_loadu_ps(l + i), c = _mm_loadu_ps(r + i);
            _mm_storeu_ps(to + 2 * i, _mm_unpacklo_ps(a, c));
            _mm_storeu_ps(to + 2 * i + 4, _mm_unpackhi_ps(a, c));
        }
#endif
        for (; i < n; ++i) {
            to[2 * i] = l[i];
            to[2 * i + 1] = r[i];
        }
        done += n;
        Read = Read + n == vst::kRingLength ? 0 : Read + n;
    }
    return Read;
}

// n frames of two channels from frame Start on into two host outputs, replacing or adding; true
// when one is audible. One pass for both sides and the level: at host blocks of a millisecond
// the fixed cost per channel was most of the call. After(i, Four) runs in the same pass once
// frame i (with Four, the four from i) went out.
template <bool Replacing, class Then>
[[gnu::always_inline]] inline bool PutPairThen(const float* L, const float* R, float* OutL, float* OutR, int32_t n,
                                               int32_t Start, Then&& After)
{
    bool audible = false;
    int32_t i = Start;
    // A host may hand one buffer for both sides: the two stores keep their order.
#if defined(__SSE2__)
    __m128 peak = _mm_setzero_ps();
    for (; i + 4 <= n; i += 4) {
        const __m128 v = _mm_loadu_ps(L + i), w = _mm_loadu_ps(R + i);
        peak = PeakOf(peak, v, w);
        _mm_storeu_ps(OutL + i, Replacing ? v : _mm_add_ps(_mm_loadu_ps(OutL + i), v));
        _mm_storeu_ps(OutR + i, Replacing ? w : _mm_add_ps(_mm_loadu_ps(OutR + i), w));
        After(i, true);
    }
    audible = PastLevel(peak);
#endif
    for (; i < n; ++i) {
        const float v = L[i], w = R[i];
        audible = audible || Audible(v) || Audible(w);
        OutL[i] = Replacing ? v : OutL[i] + v;
        OutR[i] = Replacing ? w : OutR[i] + w;
        After(i, false);
    }
    return audible;
}

#if defined(__x86_64__)
// PeakOf eight a step.
[[gnu::always_inline]] __attribute__((target("avx"))) inline __m256 PeakOfWide(__m256 Peak, __m256 V, __m256 W)
{
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    return _mm256_max_ps(_mm256_and_ps(W, magnitude), _mm256_max_ps(_mm256_and_ps(V, magnitude), Peak));
}

// What a pass in eights puts back into the block it read: nothing, the new block, or zeros.
enum class Refill { None, New, Zeros };

// Frames of L and R, eight a step, into two host outputs, replacing or adding, with what Refill
// says into Keep; the frames done, and Loud set when one is audible.
template <bool Replacing, Refill What>
[[gnu::always_inline]] __attribute__((target("avx"))) inline int32_t
PutEights(const float* L, const float* R, float* OutL, float* OutR, int32_t n, float* KeepL, float* KeepR,
          const float* NewL, const float* NewR, bool& Loud)
{
    __m256 peak = _mm256_setzero_ps();
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 v = _mm256_loadu_ps(L + i), w = _mm256_loadu_ps(R + i);
        peak = PeakOfWide(peak, v, w);
        // One buffer for both sides keeps the order of the two stores.
        _mm256_storeu_ps(OutL + i, Replacing ? v : _mm256_add_ps(_mm256_loadu_ps(OutL + i), v));
        _mm256_storeu_ps(OutR + i, Replacing ? w : _mm256_add_ps(_mm256_loadu_ps(OutR + i), w));
        if constexpr (What != Refill::None) {
            _mm256_storeu_ps(KeepL + i, What == Refill::Zeros ? _mm256_setzero_ps() : _mm256_loadu_ps(NewL + i));
            _mm256_storeu_ps(KeepR + i, What == Refill::Zeros ? _mm256_setzero_ps() : _mm256_loadu_ps(NewR + i));
        }
    }
    Loud = _mm256_movemask_ps(_mm256_cmp_ps(peak, _mm256_set1_ps(vst::kAudibleLevel), _CMP_GT_OQ)) != 0;
    return i;
}

// Where the processor has eights: at host blocks of a millisecond the delivery from the rings
// was the glue's largest share.
template <bool Replacing>
__attribute__((target("avx"))) bool PutPairWide(const float* L, const float* R, float* OutL, float* OutR, int32_t n)
{
    bool audible;
    const int32_t i =
        PutEights<Replacing, Refill::None>(L, R, OutL, OutR, n, nullptr, nullptr, nullptr, nullptr, audible);
    // Clean upper halves for the design's code after it.
    _mm256_zeroupper();
    // Host blocks of 32, 64 or more frames end here.
    if (i == n) return audible;
    return PutPairThen<Replacing>(L, R, OutL, OutR, n, i, [](int32_t, bool) {}) || audible;
}
#endif

#if defined(__x86_64__)
// n floats of two channels into two others, eight a step: the block a synth's short host blocks
// put into the rings.
__attribute__((target("avx"))) void CopyPairWide(const float* __restrict L, const float* __restrict R,
                                                 float* __restrict ToL, float* __restrict ToR, int32_t n)
{
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256 l = _mm256_loadu_ps(L + i), r = _mm256_loadu_ps(R + i);
        // Taken as values, not moved: the compiler would make two library calls of the loop.
        __asm__("" : "+x"(l), "+x"(r));
        _mm256_storeu_ps(ToL + i, l);
        _mm256_storeu_ps(ToR + i, r);
    }
    for (; i + 4 <= n; i += 4) {
        __m128 l = _mm_loadu_ps(L + i), r = _mm_loadu_ps(R + i);
        __asm__("" : "+x"(l), "+x"(r));
        _mm_storeu_ps(ToL + i, l);
        _mm_storeu_ps(ToR + i, r);
    }
    for (; i < n; ++i) {
        float l = L[i], r = R[i];
        __asm__("" : "+x"(l), "+x"(r));
        ToL[i] = l;
        ToR[i] = r;
    }
    _mm256_zeroupper();
}
#endif

inline void CopyPair(const float* L, const float* R, float* ToL, float* ToR, int32_t n)
{
#if defined(__x86_64__)
    if (WideRegisters()) return CopyPairWide(L, R, ToL, ToR, n);
#endif
    CopyRun(ToL, L, n);
    CopyRun(ToR, R, n);
}

template <bool Replacing>
[[gnu::always_inline]] inline bool PutPair(const float* L, const float* R, float* OutL, float* OutR, int32_t n)
{
#if defined(__x86_64__)
    if (WideRegisters()) return PutPairWide<Replacing>(L, R, OutL, OutR, n);
#endif
    return PutPairThen<Replacing>(L, R, OutL, OutR, n, 0, [](int32_t, bool) {});
}

// What a pass through the host's buffers found: an input sample that is not 0.0 (a NaN is not),
// an audible output sample.
constexpr uint32_t kInputSounds = 1;
constexpr uint32_t kOutputLoud = 2;

// What the passes of one host block found, kept as the passes go and looked at once at the end:
// the bits of every input sample or'ed together (not 0.0 exactly when a sample is not, denormals
// read as the compare reads them), and the greatest output magnitude (a NaN left out, as the
// ordered compare leaves it).
struct Levels {
#if defined(__SSE2__)
    __m128 Any = _mm_setzero_ps();
    __m128 Peak = _mm_setzero_ps();
#endif
    uint32_t Found = 0;
    uint32_t Result() const
    {
        uint32_t found = Found;
#if defined(__SSE2__)
        if (_mm_movemask_ps(_mm_cmpneq_ps(Any, _mm_setzero_ps())) != 0) found |= kInputSounds;
        if (PastLevel(Peak)) found |= kOutputLoud;
#endif
        return found;
    }
};

#if defined(__SSE2__)
// Four frames of ThroughPair at I.
template <bool Replacing>
[[gnu::always_inline]] inline void ThroughFour(const float* InL, const float* InR, float* __restrict Block,
                                               const float* L, const float* R, float* OutL, float* OutR, int32_t I,
                                               Levels& Sums)
{
    const __m128 a = _mm_loadu_ps(InL + I), c = _mm_loadu_ps(InR + I);
    const __m128 v = _mm_loadu_ps(L + I), w = _mm_loadu_ps(R + I);
    Sums.Any = _mm_or_ps(Sums.Any, _mm_or_ps(a, c));
    Sums.Peak = PeakOf(Sums.Peak, v, w);
    _mm_storeu_ps(Block + 2 * I, _mm_unpacklo_ps(a, c));
    _mm_storeu_ps(Block + 2 * I + 4, _mm_unpackhi_ps(a, c));
    _mm_storeu_ps(OutL + I, Replacing ? v : _mm_add_ps(_mm_loadu_ps(OutL + I), v));
    _mm_storeu_ps(OutR + I, Replacing ? w : _mm_add_ps(_mm_loadu_ps(OutR + I), w));
}
#endif

// n frames of two host inputs into a module's interleaved block, and of two sources into two host
// outputs (replacing or adding), in one pass from frame Start on; what it found goes into Sums.
// Each step reads its inputs before it writes its outputs: a host may hand the same buffers for
// both.
template <bool Replacing>
[[gnu::always_inline]] inline void ThroughPair(const float* InL, const float* InR, float* __restrict Block,
                                               const float* L, const float* R, float* OutL, float* OutR, int32_t n,
                                               int32_t Start, Levels& Sums)
{
    int32_t i = Start;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4)
        ThroughFour<Replacing>(InL, InR, Block, L, R, OutL, OutR, i, Sums);
#endif
    for (; i < n; ++i) {
        const float a = InL[i], c = InR[i], v = L[i], w = R[i];
        if (a != 0.0f || c != 0.0f) Sums.Found |= kInputSounds;
        if (Audible(v) || Audible(w)) Sums.Found |= kOutputLoud;
        Block[2 * i] = a;
        Block[2 * i + 1] = c;
        OutL[i] = Replacing ? v : OutL[i] + v;
        OutR[i] = Replacing ? w : OutR[i] + w;
    }
}

#if defined(__x86_64__)
// The same eight a step where the processor has eight-float registers.
template <bool Replacing>
__attribute__((target("avx"))) void ThroughPairWide(const float* InL, const float* InR, float* __restrict Block, const float* L, const float* R,
                float* OutL, float* OutR, int32_t n, Levels& Sums)
{
    __m256 any = _mm256_setzero_ps(), peak = _mm256_setzero_ps();
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256 a = _mm256_loadu_ps(InL + i), c = _mm256_loadu_ps(InR + i);
        const __m256 v = _mm256_loadu_ps(L + i), w = _mm256_loadu_ps(R + i);
        any = _mm256_or_ps(any, _mm256_or_ps(a, c));
        peak = PeakOfWide(peak, v, w);
        // Within each half: frames 0, 1 and 4, 5 (low), 2, 3 and 6, 7 (high).
        const __m256 low = _mm256_unpacklo_ps(a, c), high = _mm256_unpackhi_ps(a, c);
        _mm256_storeu_ps(Block + 2 * i, _mm256_permute2f128_ps(low, high, 0x20));
        _mm256_storeu_ps(Block + 2 * i + 8, _mm256_permute2f128_ps(low, high, 0x31));
        _mm256_storeu_ps(OutL + i, Replacing ? v : _mm256_add_ps(_mm256_loadu_ps(OutL + i), v));
        _mm256_storeu_ps(OutR + i, Replacing ? w : _mm256_add_ps(_mm256_loadu_ps(OutR + i), w));
    }
    // Neither half of the peak is NaN: their max is either order's.
    Sums.Any = _mm_or_ps(Sums.Any, _mm_or_ps(_mm256_castps256_ps128(any), _mm256_extractf128_ps(any, 1)));
    Sums.Peak = _mm_max_ps(Sums.Peak, _mm_max_ps(_mm256_castps256_ps128(peak), _mm256_extractf128_ps(peak, 1)));
    // Clean upper halves for the design's code after it.
    _mm256_zeroupper();
    // The parts of a millisecond of 44 frames end in four at most once.
    if (i + 4 <= n) {
        ThroughFour<Replacing>(InL, InR, Block, L, R, OutL, OutR, i, Sums);
        i += 4;
    }
    if (i == n) [[likely]]
        return;
    ThroughPair<Replacing>(InL, InR, Block, L, R, OutL, OutR, n, i, Sums);
}
#endif

// The copies of a short path: Any asks at each copy whether the processor has eight-float
// registers; Wide takes them, and a path built on it inlines every copy into one function.
struct AnyCopies {
    template <bool Replacing>
    static void Through(const float* InL, const float* InR, float* Block, const float* L, const float* R,
                        float* OutL, float* OutR, int32_t n, Levels& Sums)
    {
#if defined(__x86_64__)
        if (WideRegisters()) return ThroughPairWide<Replacing>(InL, InR, Block, L, R, OutL, OutR, n, Sums);
#endif
        ThroughPair<Replacing>(InL, InR, Block, L, R, OutL, OutR, n, 0, Sums);
    }
    static void Pair(const float* L, const float* R, float* ToL, float* ToR, int32_t n) { CopyPair(L, R, ToL, ToR, n); }
    template <bool Replacing> static bool Put(const float* L, const float* R, float* OutL, float* OutR, int32_t n)
    {
        return PutPair<Replacing>(L, R, OutL, OutR, n);
    }
};

#if defined(__x86_64__)
struct WideCopies {
    template <bool Replacing>
    static void Through(const float* InL, const float* InR, float* Block, const float* L, const float* R,
                        float* OutL, float* OutR, int32_t n, Levels& Sums)
    {
        ThroughPairWide<Replacing>(InL, InR, Block, L, R, OutL, OutR, n, Sums);
    }
    static void Pair(const float* L, const float* R, float* ToL, float* ToR, int32_t n)
    {
        CopyPairWide(L, R, ToL, ToR, n);
    }
    template <bool Replacing> static bool Put(const float* L, const float* R, float* OutL, float* OutR, int32_t n)
    {
        return PutPairWide<Replacing>(L, R, OutL, OutR, n);
    }
};
#endif

// A block of two channels (zeros when L is null) into a pair of rings at their write positions.
template <class Copies = AnyCopies>
[[gnu::always_inline]] inline void WriteRingPair(vst::Ring& Left, vst::Ring& Right, const float* L, const float* R,
                                                 int32_t n)
{
    if (L && Left.Write == Right.Write && Left.Write + n <= vst::kRingLength) {
        Copies::Pair(L, R, Left.Buffer.data() + Left.Write, Right.Buffer.data() + Left.Write, n);
        Left.Write = Right.Write = RingStep(Left.Write, n);
        return;
    }
    WriteRing(Left, L, n);
    WriteRing(Right, R, n);
}

// Frames samples from a pair of rings (their positions move together) into two host outputs
// as PutPair puts them, in at most two runs without a wrap check inside.
template <bool Replacing>
[[gnu::always_inline]] inline bool ReadRingPair(vst::Ring& Left, vst::Ring& Right, float* OutL, float* OutR,
                                                int32_t Frames)
{
    int32_t r = Left.Read;
    bool audible = false;
    for (int32_t done = 0; done < Frames;) {
        const int32_t n = std::min(Frames - done, vst::kRingLength - r);
        audible =
            PutPair<Replacing>(Left.Buffer.data() + r, Right.Buffer.data() + r, OutL + done, OutR + done, n) || audible;
        done += n;
        r = r + n == vst::kRingLength ? 0 : r + n;
    }
    Left.Read = Right.Read = r;
    return audible;
}

// One pass over the held block of an output pair: it goes to the host outputs (replacing or
// adding) and the block just rendered (zeros when Silent) takes its place. True when a delivered
// sample is audible. Samples from Start on, in fours, the rest one by one.
template <bool Replacing, bool Silent>
__attribute__((always_inline)) inline bool PassHeldPair(float* HeldL, float* HeldR, const float* NewL,
                                                        const float* NewR, float* OutL, float* OutR, int32_t n,
                                                        int32_t Start = 0)
{
    return PutPairThen<Replacing>(HeldL, HeldR, OutL, OutR, n, Start, [&](int32_t i, bool Four) {
#if defined(__SSE2__)
        if (Four) {
            _mm_storeu_ps(HeldL + i, Silent ? _mm_setzero_ps() : _mm_loadu_ps(NewL + i));
            _mm_storeu_ps(HeldR + i, Silent ? _mm_setzero_ps() : _mm_loadu_ps(NewR + i));
            return;
        }
#endif
        HeldL[i] = Silent ? 0.0f : NewL[i];
        HeldR[i] = Silent ? 0.0f : NewR[i];
    });
}

#if defined(__x86_64__)
// The same in eights where the processor has them: the pass is bound by its stores, and these
// halve them.
template <bool Replacing, bool Silent>
__attribute__((target("avx"))) bool PassHeldPairWide(float* HeldL, float* HeldR, const float* NewL, const float* NewR,
                                                     float* OutL, float* OutR, int32_t n)
{
    bool audible;
    const int32_t i = PutEights < Replacing,
                  Silent ? Refill::Zeros
                         : Refill::New > (HeldL, HeldR, OutL, OutR, n, HeldL, HeldR, NewL, NewR, audible);
    // The compiler leaves the upper halves dirty here, and the design's code after it would
    // pay for each of its instructions.
    _mm256_zeroupper();
    return PassHeldPair<Replacing, Silent>(HeldL, HeldR, NewL, NewR, OutL, OutR, n, i) || audible;
}
#endif

using HeldPass = bool (*)(float*, float*, const float*, const float*, float*, float*, int32_t);

template <bool Replacing, bool Silent>
bool PassHeldPairNarrow(float* HeldL, float* HeldR, const float* NewL, const float* NewR, float* OutL, float* OutR,
                        int32_t n)
{
    return PassHeldPair<Replacing, Silent>(HeldL, HeldR, NewL, NewR, OutL, OutR, n);
}

// The pass for replacing or adding, silent or not, chosen once for the processor.
HeldPass HeldPassFor(bool Replacing, bool Silent)
{
#if defined(__x86_64__)
    if (WideRegisters())
        return Replacing ? (Silent ? PassHeldPairWide<true, true> : PassHeldPairWide<true, false>)
                         : (Silent ? PassHeldPairWide<false, true> : PassHeldPairWide<false, false>);
#endif
    return Replacing ? (Silent ? PassHeldPairNarrow<true, true> : PassHeldPairNarrow<true, false>)
                     : (Silent ? PassHeldPairNarrow<false, true> : PassHeldPairNarrow<false, false>);
}

// Two host inputs into a module's interleaved block; true when a sample is not 0.0 (a NaN is
// not), as the ring copy would have found.
bool InterleaveInputs(const float* __restrict Left, const float* __restrict Right, float* __restrict Block, int32_t n)
{
    int32_t i = 0;
    bool sound = false;
#if defined(__SSE2__)
    __m128 any = _mm_setzero_ps();
    const __m128 zero = _mm_setzero_ps();
    for (; i + 4 <= n; i += 4) {
        const __m128 a = _mm_loadu_ps(Left + i), c = _mm_loadu_ps(Right + i);
        any = _mm_or_ps(any, _mm_or_ps(_mm_cmpneq_ps(a, zero), _mm_cmpneq_ps(c, zero)));
        _mm_storeu_ps(Block + 2 * i, _mm_unpacklo_ps(a, c));
        _mm_storeu_ps(Block + 2 * i + 4, _mm_unpackhi_ps(a, c));
    }
    sound = _mm_movemask_ps(any) != 0;
#endif
    for (; i < n; ++i) {
        sound = sound || Left[i] != 0.0f || Right[i] != 0.0f;
        Block[2 * i] = Left[i];
        Block[2 * i + 1] = Right[i];
    }
    return sound;
}

bool AnyNonZero(const float* In, int32_t n)
{
    for (int32_t s = 0; s < n; ++s)
        if (In[s] != 0.0f) return true;
    return false;
}

} // namespace

namespace {
std::once_flag gSetUpOnce;
std::atomic<bool> gSetUp{false};
// Effect objects alive in the process: the tables outlive every one of them.
std::atomic<int32_t> gLiveInstances{0};
} // namespace

void vst::SetUpProcessOnce()
{
    // The studio's start-up order, without what needs its windows, folders or services.
    std::call_once(gSetUpOnce, [] {
        InitSystemGlobals();
        InitSignalBlocks();
        InitWaveTables();
        InitCurveTables();
        fnd::InitMidiUtils();
        dsp::InitMPEnvelopeUnit();
        dsp::InitValueMapUnit();
        themes::InitializeThemes();
        // The user's data folder by name only: a host's scan must leave no trace.
        InitDataFolderQuietly();
        // Inside a foreign host the panel's bitmaps draw with cairo.
        if (!plat::Hooks().CreateCanvas) vst::InstallCairoCanvas();
        gSetUp = true;
    });
}

void vst::TearDownProcess()
{
    if (gLiveInstances.load() > 0 || !gSetUp.exchange(false)) return;
    themes::FinalizeThemes();
    FinalizeDataFolder();
    dsp::FinalizeValueMapUnit();
    dsp::FinalizeMPEnvelopeUnit();
    FreeCurveTables();
    FreeWaveTables();
    FreeSignalBlocks();
    FinalizeSystemGlobals();
}

TModulithVSTCore::TModulithVSTCore() : TPBPlugin(0)
{
    std::minstd_rand random(uint32_t(reinterpret_cast<uintptr_t>(this)) ^
                            uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    InstanceName = "scdx" + std::to_string(1000 + int32_t(random() % 1000)) +
                   "::" + std::to_string(reinterpret_cast<uintptr_t>(this));
    // Every instance owns its descriptors: its design is its own.
    DescriptorKey = InstanceName;
    FEffect.flags |= effFlagsCanReplacing;
    FEffect.processReplacing = &ProcessReplacingCall;
    ++gLiveInstances;
}

TModulithVSTCore::~TModulithVSTCore()
{
    --gLiveInstances;
    CloseEditor();
    OutputModules.clear();
    InputModules.clear();
}

void TModulithVSTCore::LoadDesign(VstHostCallback HostMaster)
{
    TDSPVSTPlugin::SetAudioMaster(HostMaster);
    ProgramsAreChunks = true;
    FEffect.flags |= effFlagsProgramChunks;

    OutputModules.clear();
    InputModules.clear();
    Master().ClearDesign();
    Master().BeginLoad();
    {
        struct End {
            TSPMaster& M;
            ~End() { M.EndLoad(); }
        } end{Master()};
        TMemoryStream payload;
        std::string version;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(OwnPath, ec)) {
            LoadError = "cannot read its own file " + OwnPath;
            std::fprintf(stderr, "Tolvane plug-in core: %s\n", LoadError.c_str());
        } else if (sct::ExtractDesignPayload(OwnPath, payload, LoadError)) {
            payload.SetPosition(0);
            if (!sct::ReadDesignPayload(payload, Master(), version, LoadError)) {
                // Whatever half a design announced goes with it.
                OutputModules.clear();
                InputModules.clear();
                Master().ClearDesign();
            }
        }
    }
    SetNumOutputs(2 * int32_t(OutputModules.size()));
    SetNumInputs(2 * int32_t(InputModules.size()));

    ProgramCount = Master().Root().Presets().Count();
    Master().AfterLoad();
    Master().NumberParameters();
    RebuildParameters();
    RebuildPrograms();
    TakeIdentity();
    if (HostMaster) {
        FEffect.flags |= effFlagsCanReplacing;
        if (FEffect.numInputs == 0)
            FEffect.flags |= effFlagsIsSynth;
        else
            FEffect.flags &= ~effFlagsIsSynth;
        FEffect.uniqueID = UniqueID;
        FEffect.flags |= effFlagsHasEditor;
        CallHost(audioMasterWantMidi, 0, 0);
    }
    Master().CompileIfPending();
}

void TModulithVSTCore::RebuildPrograms()
{
    ClearPrograms();
    ProgramCount = Master().Root().Presets().Count();
    InitPrograms(true);
    CapturePresets();
    FEffect.numPrograms = ProgramCount;
}

void TModulithVSTCore::TakeIdentity()
{
    const TSPList& root = Master().Root();
    EffectName = TrimSpaces(root.FileFields.Caption);
    if (EffectName.empty()) EffectName = vst::kDefaultEffectName;
    ProductString = EffectName;
    VendorString = TrimSpaces(root.FileFields.DesignerName);
    if (VendorString.empty()) VendorString = vst::kDefaultVendor;
    const std::string id = TrimSpaces(root.UniqueId());
    const char* c = id.size() >= 4 ? id.c_str() : vst::kDefaultUniqueId;
    SetUniqueId(c[0], c[1], c[2], c[3]);
    Version = VersionNumber(root.FileFields.PluginVersion);
}

void TModulithVSTCore::AfterRebuildParameters() { FEffect.numParams = ParameterCount; }

void TModulithVSTCore::AnnounceAutomation(int32_t Index, float Value)
{
    CallHost(audioMasterAutomate, Index, 0, nullptr, Value);
}

// ---- ports ----

void TModulithVSTCore::AddOutputPort(TSPBAse& Channel)
{
    auto* out = static_cast<TOutPutChannelSum*>(&Channel);
    // The rings take the two inputs as they are: an interleaved block would only be split again.
    out->Planar = true;
    OutputModules.push_back(out);
}

void TModulithVSTCore::AddInputPort(TSPBAse& Channel)
{
    InputModules.push_back(static_cast<TInputChannelSum*>(&Channel));
}

void TModulithVSTCore::RemovePortOf(TSPBAse& Channel)
{
    // Compared as the base type: the removed module is only one of the two channel kinds.
    std::erase_if(OutputModules, [&](TOutPutChannelSum* m) { return static_cast<TSPBAse*>(m) == &Channel; });
    std::erase_if(InputModules, [&](TInputChannelSum* m) { return static_cast<TSPBAse*>(m) == &Channel; });
}

// ---- updates ----

void TModulithVSTCore::BeginUpdate(bool FullUpdate)
{
    Master().BeginLoad();
    TPBPlugin::BeginUpdate(FullUpdate);
}

void TModulithVSTCore::EndUpdate(bool FullUpdate)
{
    TPBPlugin::EndUpdate(FullUpdate);
    Master().EndLoad();
    // The audio call compiles what the update changed.
    RecompilePending = true;
    MarkAudioSteps(vst::kStepRecompile);
}

void TModulithVSTCore::AllSoundOff(int32_t) { Master().AllNotesOff(true); }
void TModulithVSTCore::AllNotesOff(int32_t) { Master().AllNotesOff(false); }

void TModulithVSTCore::SetSampleRate(int32_t SampleRate)
{
    std::lock_guard lock(GlobalSection);
    TDSPVSTPlugin::SetSampleRate(SampleRate);
    // The channel modules are not signal processors: the design's rate message passes them by.
    for (TOutPutChannelSum* o : OutputModules)
        o->SetInfo(Rate);
    for (TInputChannelSum* i : InputModules)
        i->SetInfo(Rate);
    Master().SetInfo(Rate);
}

// ---- MIDI ----

intptr_t TModulithVSTCore::ProcessEvents(const VstEvents& Events)
{
    // The host's audio thread never waits for the editor: while it holds the design the
    // messages keep their order in the ring and play before the next block.
    const auto hold = [&] {
        bool held = false;
        for (int32_t i = 0; i < Events.numEvents; ++i) {
            const VstEvent* e = Events.events[i];
            if (!e || e->type != kVstMidiType) continue;
            const auto* m = reinterpret_cast<const VstMidiEvent*>(e);
            HeldMidi.Post(int32_t(uint32_t(uint8_t(m->midiData[0])) | uint32_t(uint8_t(m->midiData[1])) << 8 |
                                  uint32_t(uint8_t(m->midiData[2])) << 16));
            held = true;
        }
        if (held) MarkAudioSteps(vst::kStepHeldMidi);
        return intptr_t(1);
    };
    return WithDesign(
        [&] {
            if (!GlobalSection.TryEnterFor(kRealTimeLockTry)) return hold();
            const std::lock_guard lock(GlobalSection, std::adopt_lock);
            PlayHeldMidi();
            return TDSPVSTPlugin::ProcessEvents(Events);
        },
        hold);
}

// Inline, as the audio call's other steps: most calls find nothing held.
inline void TModulithVSTCore::PlayHeldMidi()
{
    if (HeldMidi.Pending()) HeldMidi.Drain([this](int32_t Message) { MidiHandler.HandleMessage(uint32_t(Message)); });
}

void TModulithVSTCore::NoteOnEvent(const TCardMidiEvent& Event)
{
    std::lock_guard lock(GlobalSection);
    SilentBlocks = 0;
    Master().NoteOn(Event);
}

void TModulithVSTCore::NoteOffEvent(const TCardMidiEvent& Event)
{
    std::lock_guard lock(GlobalSection);
    SilentBlocks = 0;
    Master().NoteOff(Event);
}

// ---- audio ----

// The steps of an audio call are marked inline: in position-independent code the compiler
// would otherwise call each of them, as another library could replace them.
inline bool TModulithVSTCore::PassGate(bool MayCompile)
{
    if (Master().Locked || UpdateCount > 0 || Suspended) [[unlikely]]
        return false;
    // A call that has not started takes the lock.
    if (MayCompile && !Started) [[unlikely]] {
        Started = true;
        RecompilePending = true;
    }
    if (Master().CompileCounter != TimeReadersOfCompile) [[unlikely]]
        TakeTimeReaders();
    // A record that brought nothing new leaves the design what it holds. After a recompile the
    // design's values are compared again.
    if (ReadsHostTime && ReadTimeInfo()) [[unlikely]]
        PassTime();
    // A compile takes the process lock: a call without it leaves the compile to the next.
    if (MayCompile && RecompilePending) [[unlikely]] {
        RecompilePending = false;
        Master().Recompile();
        ReadTimeInfo();
        PassTime();
    }
    return true;
}

void TModulithVSTCore::TakeTimeReaders()
{
    TSPMaster& m = Master();
    TimeReadersOfCompile = m.CompileCounter;
    bool reads = false;
    for (const int32_t type : {kTempoType, kTickLengthType, kBeatsPerMeasureType, kBeatValueType})
        reads = reads || !m.RunListOf(type).empty();
    // The master's values went unasked while no module read them.
    if (reads && !ReadsHostTime) {
        ReadTimeInfo();
        PassTime();
    }
    ReadsHostTime = reads;
}

void TModulithVSTCore::PassTime()
{
    // The master ignores a value it holds already: asked first, most changes make few calls.
    TSPMaster& m = Master();
    const spm::DesignState& held = m.State();
    const auto pass = [&m](float Held, float Value, void (TSPMaster::*Set)(float)) {
        if (Held != Value) (m.*Set)(Value);
    };
    if (TempoValid) {
        pass(held.TempoPercent, HostTempoPercent, &TSPMaster::SetTempoPercent);
        pass(held.Tempo, float(HostTempo), &TSPMaster::SetTempo);
        pass(held.TickLength, HostTickMs, &TSPMaster::SetTickLength);
    }
    if (SignatureValid) {
        pass(held.BeatsPerMeasure, float(HostBeatsPerMeasure), &TSPMaster::SetBeatsPerMeasure);
        pass(held.BeatValue, float(HostBeatValue), &TSPMaster::SetBeatValue);
    }
}

inline bool TModulithVSTCore::SilentNow() const
{
    // One design block is one millisecond.
    return SilentBlocks >= vst::kSilenceMs;
}

inline void TModulithVSTCore::AudioCall(float** Inputs, float** Outputs, int32_t Frames, bool Replacing)
{
    if (Frames <= 0) return;
    const uintptr_t self = ThisThread();
    if (AudioThread.load(std::memory_order_relaxed) != self) [[unlikely]]
        AudioThread.store(self, std::memory_order_relaxed);
    // Like the studio's engine block: silence rather than a wait for the editor.
    if (!Claim.TryAudio() && !Claim.TryAudioFor(kRealTimeLockTry)) [[unlikely]] {
        ++MissedBlocks;
        return Silence(Outputs, Frames, Replacing);
    }
    struct Leave {
        vst::TAudioClaim& C;
        ~Leave() { C.LeaveAudio(); }
    } leave{Claim};
    // What takes the process lock inside (notes, parameter sets, a compile) runs under it, taken
    // as the engine block takes it; the common call, which takes nothing, goes without, after
    // one look at the word of what is pending.
    if (AudioSteps.load(std::memory_order_acquire) != 0) [[unlikely]]
        return RenderLocked(Inputs, Outputs, Frames, Replacing);
    if (!PassGate(false)) return Silence(Outputs, Frames, Replacing);
    Render(Inputs, Outputs, Frames, Replacing);
}

void TModulithVSTCore::ProcessAudio(float** Inputs, float** Outputs, int32_t Frames, bool Replacing)
{
    AudioCall(Inputs, Outputs, Frames, Replacing);
}

void TModulithVSTCore::ProcessReplacingCall(AEffect* Effect, float** Inputs, float** Outputs, int32_t Frames)
{
    const vst::HostCallGuard fpu(vst::kAudioControlWord);
    try {
        static_cast<TModulithVSTCore*>(Of(Effect))->AudioCall(Inputs, Outputs, Frames, true);
    } catch (...) {
    }
}

void TModulithVSTCore::RenderLocked(float** Inputs, float** Outputs, int32_t Frames, bool Replacing)
{
    if (!GlobalSection.TryEnter() && !GlobalSection.TryEnterFor(kRealTimeLockTry)) {
        ++MissedBlocks;
        return Silence(Outputs, Frames, Replacing);
    }
    const std::lock_guard lock(GlobalSection, std::adopt_lock);
    // What runs under the lock, a compile among it, finds the input where every path takes it.
    if (InputInBlock) PutBlockInputBack();
    AudioSteps.exchange(0, std::memory_order_acquire);
    // Whatever this call leaves pending (a gate that stays shut keeps a compile waiting) is
    // looked at again by the next.
    struct Again {
        TModulithVSTCore& C;
        ~Again()
        {
            const uint32_t steps = (C.HeldMidi.Pending() ? vst::kStepHeldMidi : 0u) |
                                   (C.LatePending.load(std::memory_order_acquire) ? vst::kStepLateValues : 0u) |
                                   (C.RecompilePending ? vst::kStepRecompile : 0u) |
                                   (C.Started ? 0u : vst::kStepFirstCall);
            if (steps) C.MarkAudioSteps(steps);
        }
    } again{*this};
    PlayHeldMidi();
    if (LatePending.load(std::memory_order_acquire)) SetLateParameters();
    if (!PassGate(true)) return Silence(Outputs, Frames, Replacing);
    Render(Inputs, Outputs, Frames, Replacing);
}

void TModulithVSTCore::Silence(float** Outputs, int32_t Frames, bool Replacing)
{
    if (Replacing)
        for (int32_t i = 0; i < FEffect.numOutputs; ++i)
            std::fill(Outputs[i], Outputs[i] + Frames, 0.0f);
}

inline void TModulithVSTCore::Render(float** Inputs, float** Outputs, int32_t Frames, bool Replacing)
{
    // A host block of one design block, the common case, in one pass.
    if (LinesUp(Frames)) {
        RunAlignedBlock(Inputs, Outputs, Replacing, SilentNow());
        return;
    }
#if defined(__x86_64__)
    if (FEffect.numInputs == 0 ? (WideRegisters() ? RunShortSynthBlockWide(Outputs, Frames, Replacing)
                                                  : RunShortSynthBlock(Outputs, Frames, Replacing))
                               : (WideRegisters() ? RunShortEffectBlockWide(Inputs, Outputs, Frames, Replacing)
                                                  : RunShortEffectBlock(Inputs, Outputs, Frames, Replacing)))
        return;
#else
    if (FEffect.numInputs == 0 ? RunShortSynthBlock(Outputs, Frames, Replacing)
                               : RunShortEffectBlock(Inputs, Outputs, Frames, Replacing))
        return;
#endif
    RunParts(Inputs, Outputs, Frames, Replacing);
}

void TModulithVSTCore::RunParts(float** Inputs, float** Outputs, int32_t Frames, bool Replacing)
{
    if (InputInBlock) PutBlockInputBack();
    // Parts short enough that the rings never overrun, whatever the host's block.
    const int32_t part = vst::kRingLength - 2 * Rate.SamplesPerMs;
    for (int32_t done = 0; done < Frames;) {
        const int32_t n = std::min(part, Frames - done);
        RunPart(Inputs, Outputs, done, n, Replacing);
        done += n;
    }
}

inline bool TModulithVSTCore::LinesUp(int32_t Frames) const
{
    const int32_t b = Rate.SamplesPerMs;
    if (Frames != b || RingsOnly || OutputRings.size() != 2 * OutputModules.size()) return false;
    // Exactly one block to render and, once delivered, exactly the new block left waiting: a
    // synth one block ahead, an effect with all of its input used.
    if (FEffect.numInputs == 0) return Processed == b;
    return Received == 0 && Processed == 0 && InputRings.size() == 2 * InputModules.size();
}

inline void TModulithVSTCore::RunAlignedBlock(float** Inputs, float** Outputs, bool Replacing, bool Silent)
{
    const int32_t b = Rate.SamplesPerMs;
    // Input the block uses at once goes to its module without the rings; their positions move
    // as if it had passed through them.
    for (size_t j = 0; j < InputModules.size(); ++j) {
        const float* l = Inputs[2 * j];
        const float* r = Inputs[2 * j + 1];
        const bool sound =
            Silent ? AnyNonZero(l, b) || AnyNonZero(r, b) : InterleaveInputs(l, r, InputModules[j]->InputBlock(), b);
        if (sound) SilentBlocks = 0;
        for (vst::Ring* ring : {&InputRings[2 * j], &InputRings[2 * j + 1]})
            ring->Read = ring->Write = RingStep(ring->Write, b);
    }
    RunDesign(Silent);
    for (size_t k = 0; k < OutputModules.size(); ++k) {
        const float* l = Silent ? nullptr : OutputModules[k]->LeftInput();
        const float* r = Silent ? nullptr : OutputModules[k]->RightInput();
        float* outL = Outputs[2 * k];
        float* outR = Outputs[2 * k + 1];
        float* heldL = HeldBlock(2 * k);
        float* heldR = HeldBlock(2 * k + 1);
        vst::Ring& left = OutputRings[2 * k];
        vst::Ring& right = OutputRings[2 * k + 1];
        bool audible;
        if (Holding) {
            audible = HeldPassFor(Replacing, Silent)(heldL, heldR, l, r, outL, outR, b);
            left.Read = right.Read = RingStep(left.Read, b);
        } else {
            // The block delivered now is still in the rings.
            audible = Replacing ? ReadRingPair<true>(left, right, outL, outR, b)
                                : ReadRingPair<false>(left, right, outL, outR, b);
            CopyRun(heldL, l, b);
            CopyRun(heldR, r, b);
        }
        left.Write = right.Write = RingStep(left.Write, b);
        if (audible) SilentBlocks = 0;
    }
    Holding = true;
}

bool TModulithVSTCore::RunShortSynthBlock(float** Outputs, int32_t Frames, bool Replacing)
{
    return ShortSynthBlock<AnyCopies>(Outputs, Frames, Replacing);
}

#if defined(__x86_64__)
__attribute__((target("avx"), flatten)) bool TModulithVSTCore::RunShortSynthBlockWide(float** Outputs,
                                                                                     int32_t Frames, bool Replacing)
{
    return ShortSynthBlock<WideCopies>(Outputs, Frames, Replacing);
}
#endif

template <class Copies>
inline bool TModulithVSTCore::ShortSynthBlock(float** Outputs, int32_t Frames, bool Replacing)
{
    const int32_t b = Rate.SamplesPerMs;
    // As RunPart takes such a block when nothing sends it elsewhere: no whole block fits past
    // what waits, one output pair, and no wrap inside the delivery. The rings come with the
    // host's channels.
    // The two channel counts side by side first: one compare of both.
    if (FEffect.numInputs != 0 || FEffect.numOutputs != 2 || Holding || RingsOnly || Processed + b <= Frames ||
        OutputModules.size() != 1 || SilentNow())
        return false;
    vst::Ring& left = OutputRings[0];
    vst::Ring& right = OutputRings[1];
    // The blocks RunPart's loop renders, counted without a division.
    int32_t blocks = 0;
    for (int32_t ahead = Processed; ahead < Frames + b; ahead += b)
        ++blocks;
    if (left.Read + Frames > vst::kRingLength) return false;
    // RenderBlock for the one output module.
    TOutPutChannelSum& out = *OutputModules[0];
    for (int32_t k = 0; k < blocks; ++k) {
        RunDesign(false, &out);
        WriteRingPair<Copies>(left, right, out.LeftInput(), out.RightInput(), b);
    }
    Processed += blocks * b;
    float* outL = Outputs[0];
    float* outR = Outputs[1];
    const float* l = left.Buffer.data() + left.Read;
    const float* r = right.Buffer.data() + left.Read;
    if (Replacing ? Copies::template Put<true>(l, r, outL, outR, Frames)
                  : Copies::template Put<false>(l, r, outL, outR, Frames))
        SilentBlocks = 0;
    left.Read = right.Read = RingStep(left.Read, Frames);
    Processed -= Frames;
    return true;
}

bool TModulithVSTCore::RunShortEffectBlock(float** Inputs, float** Outputs, int32_t Frames, bool Replacing)
{
    return ShortEffectBlock<AnyCopies>(Inputs, Outputs, Frames, Replacing);
}

#if defined(__x86_64__)
// At host blocks of 32 frames the calls into the four copies, their checks and their stack work
// were a good part of the glue.
__attribute__((target("avx"), flatten)) bool TModulithVSTCore::RunShortEffectBlockWide(float** Inputs,
                                                                                      float** Outputs, int32_t Frames,
                                                                                      bool Replacing)
{
    return ShortEffectBlock<WideCopies>(Inputs, Outputs, Frames, Replacing);
}
#endif

template <class Copies>
inline bool TModulithVSTCore::ShortEffectBlock(float** Inputs, float** Outputs, int32_t Frames, bool Replacing)
{
    const int32_t b = Rate.SamplesPerMs;
    // As RunPart takes such a block when nothing sends it elsewhere: one input and one output
    // pair and nothing held. The rings come with the host's channels, and the two of a pair
    // move together.
    if (FEffect.numInputs != 2 || FEffect.numOutputs != 2 || Holding || RingsOnly || InputModules.size() != 1 ||
        OutputModules.size() != 1 || Frames > vst::kRingLength - 2 * b || SilentNow())
        return false;
    TInputChannelSum* input = InputModules[0];
    vst::Ring& inL = InputRings[0];
    vst::Ring& inR = InputRings[1];
    vst::Ring& outL = OutputRings[0];
    vst::Ring& outR = OutputRings[1];
    // The frame of the design block the host's first frame goes into, and of the block rendered
    // last the host's first frame comes from: all of its rest waits in the output rings.
    const int32_t first = -Processed;
    if (InputInBlock ? input != BlockInput : outL.Read + b - first > vst::kRingLength) return false;
    if (!InputInBlock) {
        // From here on the input of the block being filled waits in the block itself.
        InterleaveRingPair(inL, inR, inL.Read, input->InputBlock(), first);
        inL.Read = inR.Read = inL.Write = inR.Write = 0;
        BlockInput = input;
        InputInBlock = true;
    }
    float* block = input->InputBlock();
    TOutPutChannelSum& out = *OutputModules[0];
    const float* inputL = Inputs[0];
    const float* inputR = Inputs[1];
    float* hostL = Outputs[0];
    float* hostR = Outputs[1];
    // What the parts found, looked at once the last is through.
    Levels sums;
    const auto through = [&](int32_t Done, int32_t At, const float* L, const float* R, int32_t n) {
        if (Replacing)
            Copies::template Through<true>(inputL + Done, inputR + Done, block + 2 * At, L, R, hostL + Done,
                                           hostR + Done, n, sums);
        else
            Copies::template Through<false>(inputL + Done, inputR + Done, block + 2 * At, L, R, hostL + Done,
                                            hostR + Done, n, sums);
    };
    // The host's block in parts that end where a design block is whole, each part's input into
    // the block, its output first from the rings, then straight from the block just rendered.
    int32_t n = std::min(Frames, b - first);
    through(0, first, outL.Buffer.data() + outL.Read, outR.Buffer.data() + outL.Read, n);
    int32_t done = n, at = first + n, renders = 0;
    if (at < b) {
        outL.Read = outR.Read = outL.Read + Frames;
    } else {
        for (;;) {
            RunDesign(false, &out);
            ++renders;
            n = std::min(Frames - done, b);
            if (n == 0) {
                at = 0;
                break;
            }
            through(done, 0, out.LeftInput(), out.RightInput(), n);
            done += n;
            at = n;
            if (at < b) break;
        }
        // What the host has not had of the new block waits in the output rings, from their start.
        Copies::Pair(out.LeftInput() + at, out.RightInput() + at, outL.Buffer.data(), outR.Buffer.data(), b - at);
        outL.Read = outR.Read = 0;
        outL.Write = outR.Write = b - at;
    }
    Processed = -at;
    // A block begun on nothing leaves nothing in the module's block: the rings hold all again.
    if (at == 0) InputInBlock = false;
    // As through the rings: input that sounds wakes the design before the call's blocks count,
    // and an audible output after.
    const uint32_t found = sums.Result();
    if (found & kInputSounds) SilentBlocks = renders;
    if (found & kOutputLoud) SilentBlocks = 0;
    return true;
}

void TModulithVSTCore::PutBlockInputBack()
{
    InputInBlock = false;
    if (InputRings.size() < 2) return;
    vst::Ring& left = InputRings[0];
    vst::Ring& right = InputRings[1];
    // A module that went with the design took its frames with it: silence in their place.
    const float* block = InputModules.size() == 1 && InputModules[0] == BlockInput ? BlockInput->InputBlock() : nullptr;
    int32_t w = left.Write;
    for (int32_t i = 0; i < -Processed; ++i) {
        left.Buffer[size_t(w)] = block ? block[2 * i] : 0.0f;
        right.Buffer[size_t(w)] = block ? block[2 * i + 1] : 0.0f;
        w = RingStep(w, 1);
    }
    left.Write = right.Write = w;
}

inline void TModulithVSTCore::ReturnHeldBlock()
{
    if (!Holding) return;
    Holding = false;
    // The held block belongs just before the write position.
    const int32_t b = Rate.SamplesPerMs;
    for (size_t i = 0; i < OutputRings.size(); ++i) {
        vst::Ring& ring = OutputRings[i];
        const int32_t end = ring.Write;
        ring.Write = RingStep(end, vst::kRingLength - b);
        WriteRing(ring, HeldBlock(i), b);
    }
}

inline void TModulithVSTCore::RunPart(float** Inputs, float** Outputs, int32_t Offset, int32_t Frames, bool Replacing)
{
    const int32_t b = Rate.SamplesPerMs;
    const bool silent = SilentNow();
    ReturnHeldBlock();
    // Whether a sample delivered straight was audible: as through the rings, the whole part's
    // delivery counts once the blocks are rendered.
    bool heard = false;
    if (FEffect.numInputs == 0 && !silent && !RingsOnly && Processed + b <= Frames &&
        OutputRings.size() == 2 * OutputModules.size() && size_t(FEffect.numOutputs) == OutputRings.size()) {
        // The frames waiting in the rings go first, then the blocks that fit whole straight
        // from the design to the host; the rest, and the block kept ahead, through the rings.
        // A part no whole block fits in goes through the rings in one pass: the same blocks
        // are rendered either way.
        heard = Deliver(Outputs, Offset, Processed, Replacing);
        int32_t at = Processed;
        Processed = 0;
        for (; at + b <= Frames; at += b) {
            RunDesign(false);
            for (size_t k = 0; k < OutputModules.size(); ++k) {
                const float* l = OutputModules[k]->LeftInput();
                const float* r = OutputModules[k]->RightInput();
                float* outL = Outputs[2 * k] + Offset + at;
                float* outR = Outputs[2 * k + 1] + Offset + at;
                heard = (Replacing ? PutPair<true>(l, r, outL, outR, b) : PutPair<false>(l, r, outL, outR, b)) || heard;
            }
        }
        Offset += at;
        Frames -= at;
    }
    if (FEffect.numInputs == 0) {
        while (Processed < Frames + b) {
            RenderBlock(silent);
            Processed += b;
        }
    } else {
        for (int32_t i = 0; i < FEffect.numInputs; ++i) {
            const float* in = Inputs[i] + Offset;
            if (AnyNonZero(in, Frames)) SilentBlocks = 0;
            WriteRing(InputRings[size_t(i)], in, Frames);
        }
        Received += Frames;
        while (Received - b >= Processed) {
            for (size_t j = 0; j < InputModules.size(); ++j) {
                vst::Ring& left = InputRings[2 * j];
                vst::Ring& right = InputRings[2 * j + 1];
                int32_t r = left.Read;
                if (silent) {
                    r += b;
                    if (r >= vst::kRingLength) r -= vst::kRingLength;
                } else {
                    r = InterleaveRingPair(left, right, r, InputModules[j]->InputBlock(), b);
                }
                left.Read = right.Read = r;
            }
            RenderBlock(silent);
            Processed += b;
        }
        Received -= Frames;
    }
    heard = Deliver(Outputs, Offset, Frames, Replacing) || heard;
    Processed -= Frames;
    if (heard) SilentBlocks = 0;
}

inline void TModulithVSTCore::RunDesign(bool Silent, TOutPutChannelSum* Only)
{
    // The module's list without its answer whether the block sounds: the deliveries find that
    // here, at the level the silence rule counts.
    if (!Silent) {
        if (Only)
            Only->TSPBAse::RunProcessList();
        else
            for (TOutPutChannelSum* o : OutputModules)
                o->TSPBAse::RunProcessList();
        Master().Tick(Rate.SamplesPerMs);
        Master().RunBlockCallbacks();
    }
    if (SilentBlocks < vst::kSilenceMs) ++SilentBlocks;
}

inline void TModulithVSTCore::RenderBlock(bool Silent)
{
    const int32_t b = Rate.SamplesPerMs;
    RunDesign(Silent);
    for (size_t k = 0; k < OutputModules.size(); ++k)
        WriteRingPair(OutputRings[2 * k], OutputRings[2 * k + 1], Silent ? nullptr : OutputModules[k]->LeftInput(),
                      Silent ? nullptr : OutputModules[k]->RightInput(), b);
}

inline bool TModulithVSTCore::Deliver(float** Outputs, int32_t Offset, int32_t Frames, bool Replacing)
{
    bool audible = false;
    // Outputs come in pairs, one per output module.
    for (int32_t i = 0; i + 1 < FEffect.numOutputs; i += 2) {
        vst::Ring& l = OutputRings[size_t(i)];
        vst::Ring& r = OutputRings[size_t(i + 1)];
        audible = (Replacing ? ReadRingPair<true>(l, r, Outputs[i] + Offset, Outputs[i + 1] + Offset, Frames)
                             : ReadRingPair<false>(l, r, Outputs[i] + Offset, Outputs[i + 1] + Offset, Frames)) ||
                  audible;
    }
    return audible;
}

// ---- editor ----

intptr_t TModulithVSTCore::Dispatch(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt)
{
    switch (Opcode) {
    case effEditGetRect: {
        if (!Ptr) return 0;
        const int32_t w = Editor ? Editor->Width() : TModulithEditorWnd::kDefaultSize;
        const int32_t h = Editor ? Editor->Height() : TModulithEditorWnd::kDefaultSize;
        FEditorRect = {0, 0, int16_t(std::min(h, 32767)), int16_t(std::min(w, 32767))};
        *static_cast<ERect**>(Ptr) = &FEditorRect;
        return 1;
    }
    case effEditOpen:
        return OpenEditor(Ptr);
    case effEditClose:
        if (!Editor) return 0;
        CloseEditor();
        return 1;
    case effEditIdle:
        if (Editor) Editor->Idle();
        return 0;
    default:
        return TPBPlugin::Dispatch(Opcode, Index, Value, Ptr, Opt);
    }
}

intptr_t TModulithVSTCore::OpenEditor(void* HostWindow)
{
    if (Editor) return 1;
    auto window = std::make_unique<TModulithEditorWnd>(Master().Root(), Master(), *this);
    // A host without a display, or a handle that is no window there, is told so.
    if (!window->Open(reinterpret_cast<uintptr_t>(HostWindow))) {
        EditorError = window->Error;
        return 0;
    }
    EditorError.clear();
    Editor = std::move(window);
    return 1;
}

void TModulithVSTCore::CloseEditor() { Editor.reset(); }

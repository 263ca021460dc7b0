/*
 * Turns oscillator settings into a render routine and runs it over one block. SelectKernels picks
 * enumerators, KernelFunction turns each into a pointer, and the routine adds PhaseOffset to the
 * stored phase, steps that position through the table and stores it back relative to PhaseOffset.
 * TKernelState carries the sync input's last value and the rebuild counter from block to block,
 * and a rebuild during a block may replace its table, length and offset. The order of PAMKernel,
 * the order of kKernels and the arithmetic in Offset depend on each other, so a routine has to be
 * added to all of them in step.
 */
#include "cards/pam/pam_kernels.h"

#include <array>
#include <cmath>

namespace pam {

namespace {

enum class Mod { None, PMAbs, PM, FMAbs, FM };

constexpr bool IsPM(Mod M) { return M == Mod::PMAbs || M == Mod::PM; }
constexpr bool IsFM(Mod M) { return M == Mod::FMAbs || M == Mod::FM; }
constexpr bool IsAbs(Mod M) { return M == Mod::PMAbs || M == Mod::FMAbs; }

// Brings a position outside [0, N) back inside. With N = 256, 600 steps down through 344 to 88,
// and -10 becomes 246.
float WrapSlow(float Y, float N)
{
    if (!std::isfinite(Y)) return 0.0f;
    if (Y >= N) {
        if (Y < 8.0f * N) do
                Y -= N;
            while (Y >= N);
        else
            Y = std::fmod(Y, N);
    } else if (Y < 0.0f) {
        // Here fmod gives a result in (-N, 0], so adding N can land exactly on N; the last test
        // folds that to 0.
        if (Y > -8.0f * N) do
                Y += N;
            while (Y < 0.0f);
        else
            Y = std::fmod(Y, N) + N;
    }
    // A tiny negative value plus N rounds to N itself.
    if (Y >= N || Y < 0.0f) Y = 0.0f;
    return Y;
}

// Written so that NaN fails the test too and reaches WrapSlow, which turns it into 0.
inline float Wrap(float Y, float N) { return (Y >= 0.0f && Y < N) ? Y : WrapSlow(Y, N); }

// Y must already lie in [0, N). The last entry interpolates towards entry 0: with N = 256, Y =
// 255.25 reads a quarter of the way from T[255] to T[0]. The mask in the Fixed form holds for 256
// entries only.
template <bool Fixed> inline float ReadAt(const float* T, int32_t N, float Y)
{
    const int32_t i = FloorIndex(Y);
    int32_t j;
    if constexpr (Fixed)
        j = (i + 1) & 255;
    else
        j = i + 1 >= N ? 0 : i + 1;
    return T[i] + (T[j] - T[i]) * (Y - float(i));
}

// Reads inside the table that no read of the block can pass the end of.
inline float ReadInside(const float* T, float Y)
{
    const int32_t i = FloorIndex(Y);
    return T[i] + (T[i + 1] - T[i]) * (Y - float(i));
}

template <bool Add> inline void Put(float* B, int32_t K, float V)
{
    if constexpr (Add)
        B[K] += V;
    else
        B[K] = V;
}

// Undoes the offset added at the start of a block. With N = 256, P0 = 64 and x = 10 it stores 202,
// and the next block wraps 202 + 64 = 266 back to 10.
inline float StoredPhase(float X, float P0, float N)
{
    const float p = X - P0;
    return p < 0.0f ? p + N : p;
}

// The None form never touches FM, so the pointer may be null there.
template <Mod M> inline float ModInput(const float* FM, int32_t K)
{
    if constexpr (M == Mod::None)
        return 0.0f;
    else if constexpr (IsAbs(M))
        return std::fabs(FM[K]);
    else
        return FM[K];
}

// The single-voice routines.
template <bool Fixed, Mod M, bool Add, bool Cycle, bool Reverse>
void Kernel(TKernelState& K, float* B, float& Phase, float Inc)
{
    const float* T = K.Table;
    int32_t N = Fixed ? 256 : K.Length;
    // Leaves before anything is written, so the block and the phase stay as they were.
    if (!T || K.Length < 1 || (Fixed && K.Length != 256)) return;
    const float* fm = K.FMInput;
    if (M != Mod::None && !fm) return;
    float fN = float(N);
    float x = Wrap(Phase + K.PhaseOffset, fN);
    // Cycles per sample become entries per sample, so c has to be recomputed whenever the length
    // changes.
    float c = fN * Inc;
    const int32_t n = K.Samples;

    // A block that cannot wrap skips the wrap test (and so counts no cycle).
    constexpr bool canSkip = (M == Mod::None || IsPM(M)) && !(Cycle && !Fixed && M == Mod::None);
    if constexpr (canSkip) {
        const float span = float(n) * c;
        // Tests the whole block's travel at once: in the Fixed form, x = 100, c = 2 and 64 samples
        // end at 228, below 254. The forward limits stay short of the last entry because
        // ReadInside also reads the entry after the position.
        const bool noWrap = Reverse ? x - span > 1.0f : Fixed ? x + span < 254.0f : fN - 1.0f > x + span;
        if (noWrap) {
            for (int32_t k = 0; k < n; ++k) {
                x = Reverse ? x - c : x + c;
                // Modulation can push the read out of the table even when x stays inside, so it is
                // wrapped separately. Reverse reads may begin within the last entry and so need
                // ReadAt's step to entry 0.
                if constexpr (IsPM(M))
                    Put<Add>(B, k, ReadAt<Fixed>(T, N, Wrap(x + ModInput<M>(fm, k), fN)));
                else if constexpr (Reverse)
                    Put<Add>(B, k, ReadAt<Fixed>(T, N, x));
                else
                    Put<Add>(B, k, ReadInside(T, x));
            }
            Phase = StoredPhase(x, K.PhaseOffset, fN);
            return;
        }
    }

    for (int32_t k = 0; k < n; ++k) {
        const float m = ModInput<M>(fm, k);
        bool wrapped = false;
        if constexpr (IsFM(M)) {
            // An input below -1 runs the table backwards: m = -1.5 with c = 2 moves x by -1. Both
            // ends are therefore tested, but only passing the upper end counts as a cycle.
            x += c * (1.0f + m);
            if (x >= fN) {
                x = WrapSlow(x, fN);
                wrapped = true;
            } else if (x < 0.0f) {
                x = WrapSlow(x, fN);
            }
        } else if constexpr (Reverse) {
            x -= c;
            if (x < 0.0f) {
                x += fN;
                // A tiny negative x plus N can round to N, which would read past the table.
                if (x >= fN) x = 0.0f;
            }
        } else {
            x += c;
            if (x >= fN) {
                // One subtraction is enough because Inc is below 1, which keeps the step shorter
                // than the table.
                x -= fN;
                wrapped = true;
            }
        }
        if constexpr (Cycle) {
            // The counter lives in K, so cycles add up across blocks; a PAMUpdateFrequency of 4
            // rebuilds at every fourth wrap.
            if (wrapped && ++K.RebuildCounter >= K.PAMUpdateFrequency) {
                K.RebuildCounter = 0;
                if (K.Rebuild) K.Rebuild(K.Owner);
                // The rebuild may have changed the table and its length, so the local copies are
                // reloaded before the next read. The position keeps its entry number and is only
                // wrapped: x = 300 in a table that shrank to 256 becomes 44.
                T = K.Table;
                if (!T || K.Length < 1) return;
                if constexpr (Fixed) {
                    if (K.Length != 256) return;
                } else {
                    N = K.Length;
                    fN = float(N);
                    x = Wrap(x, fN);
                }
                c = fN * Inc;
            }
        }
        // Phase modulation shifts only this read; x stays unmodulated, so the offsets do not
        // accumulate.
        const float y = IsPM(M) ? Wrap(x + m, fN) : x;
        Put<Add>(B, k, ReadAt<Fixed>(T, N, y));
    }
    Phase = StoredPhase(x, K.PhaseOffset, fN);
}

// The hard-sync routines: the main voice and D detune voices, their sum written.
template <Mod M, int D, bool Cycle> void SyncBody(TKernelState& K, float* B, float& Phase, float Inc)
{
    const float* T = K.Table;
    int32_t N = K.Length;
    const float* sync = K.SyncInput;
    const float* fm = K.FMInput;
    if (!T || N < 1 || !sync || (M != Mod::None && !fm)) return;
    // Both pointers of each rendered detune voice are checked before the first sample is written.
    for (int v = 0; v < D; ++v)
        if (!K.DetunePhase[v] || !K.DetuneIncrement[v]) return;
    float fN = float(N);
    float p0 = K.PhaseOffset;
    float x = Wrap(Phase + p0, fN);
    float c = fN * Inc;
    // At least one element, since C++ has no zero-length arrays; with D = 0 the loops never touch
    // it.
    float xv[D > 0 ? D : 1], cv[D > 0 ? D : 1], incv[D > 0 ? D : 1];
    for (int v = 0; v < D; ++v) {
        xv[v] = Wrap(*K.DetunePhase[v] + p0, fN);
        incv[v] = *K.DetuneIncrement[v];
        cv[v] = fN * incv[v];
    }
    const float theta = K.SynchDCThreshhold;
    float p = K.LastSyncInput;
    const int32_t n = K.Samples;
    for (int32_t k = 0; k < n; ++k) {
        const float m = ModInput<M>(fm, k);
        x += IsFM(M) ? c * (1.0f + m) : c;
        const float s = sync[k];
        // Fires on a rising crossing only: with theta 0, an input going from -0.1 to 0.2 restarts
        // all voices, and staying high does not restart them again.
        if (s > theta && p < theta) {
            // Stored phase 0 corresponds to position P0, so the restart goes there. This branch
            // replaces the wrap handling, so a restart never counts towards a rebuild. Without
            // phase modulation the read uses p0 unwrapped, so it must lie in [0, N).
            x = p0;
            for (int v = 0; v < D; ++v)
                xv[v] = p0;
        } else {
            bool wrapped = false;
            if (x >= fN) {
                x = IsFM(M) ? WrapSlow(x, fN) : x - fN;
                wrapped = true;
            } else if (IsFM(M) && x < 0.0f) {
                x = WrapSlow(x, fN);
            }
            if constexpr (Cycle) {
                // Only the main voice's wraps count; those of the detune voices trigger nothing.
                if (wrapped && ++K.RebuildCounter >= K.PAMUpdateFrequency) {
                    K.RebuildCounter = 0;
                    if (K.Rebuild) K.Rebuild(K.Owner);
                    T = K.Table;
                    N = K.Length;
                    if (!T || N < 1) return;
                    fN = float(N);
                    // Later restarts and the phases stored at the end must use the rebuilt table's
                    // offset.
                    p0 = K.PhaseOffset;
                    c = fN * Inc;
                    x = Wrap(x, fN);
                    for (int v = 0; v < D; ++v) {
                        // The detune steps are in entries as well, so they are rescaled from the
                        // increments kept in incv.
                        cv[v] = fN * incv[v];
                        xv[v] = Wrap(xv[v], fN);
                    }
                }
            }
        }
        p = s;
        float sum = ReadAt<false>(T, N, IsPM(M) ? Wrap(x + m, fN) : x);
        for (int v = 0; v < D; ++v) {
            if constexpr (IsFM(M)) {
                // The detune voices share the main voice's modulation sample, each scaling its own
                // step by it.
                xv[v] = Wrap(xv[v] + cv[v] * (1.0f + m), fN);
            } else {
                xv[v] += cv[v];
                if (xv[v] >= fN) xv[v] -= fN;
            }
            sum += ReadAt<false>(T, N, IsPM(M) ? Wrap(xv[v] + m, fN) : xv[v]);
        }
        B[k] = sum;
    }
    // Lets a crossing that falls between two blocks be seen at the first sample of the next.
    K.LastSyncInput = p;
    Phase = StoredPhase(x, p0, fN);
    for (int v = 0; v < D; ++v)
        *K.DetunePhase[v] = StoredPhase(xv[v], p0, fN);
}

// Tests the rebuild flag once per block, which is why the sync routines have no separate cycle
// entries in kKernels.
template <Mod M, int D> void Sync(TKernelState& K, float* B, float& Phase, float Inc)
{
    if (K.PerCycleRebuild)
        SyncBody<M, D, true>(K, B, Phase, Inc);
    else
        SyncBody<M, D, false>(K, B, Phase, Inc);
}

// Leaves block and phase untouched, so a caller can run the routine for None without a null test.
void Nothing(TKernelState&, float*, float&, float) {}

//                                  256    mod        add    cycle  reverse
constexpr std::array<TKernel, size_t(PAMKernel::Count)> kKernels = {
    &Nothing,
    &Kernel<true, Mod::None, false, false, false>,   // ReadTable256
    &Kernel<false, Mod::None, false, false, false>,  // ReadTable
    &Kernel<true, Mod::None, false, true, false>,    // ReadTable256Cycle
    &Kernel<false, Mod::None, false, true, false>,   // ReadTableCycle
    &Kernel<true, Mod::None, true, false, false>,    // MixTable256
    &Kernel<true, Mod::None, true, false, true>,     // MixTable256Reverse
    &Kernel<false, Mod::None, true, false, false>,   // MixTable
    &Kernel<false, Mod::None, true, false, true>,    // MixTableReverse
    &Kernel<false, Mod::PMAbs, false, false, false>, // ReadPMAbs
    &Kernel<false, Mod::PM, false, false, false>,    // ReadPM
    &Kernel<false, Mod::FMAbs, false, false, false>, // ReadFMAbs
    &Kernel<false, Mod::FM, false, false, false>,    // ReadFM
    &Kernel<true, Mod::PMAbs, false, true, false>,   // ReadPMAbs256Cycle
    &Kernel<true, Mod::PM, false, true, false>,      // ReadPM256Cycle
    &Kernel<false, Mod::PMAbs, false, true, false>,  // ReadPMAbsCycle
    &Kernel<false, Mod::PM, false, true, false>,     // ReadPMCycle
    &Kernel<false, Mod::FMAbs, false, true, false>,  // ReadFMAbsCycle
    &Kernel<false, Mod::FM, false, true, false>,     // ReadFMCycle
    &Kernel<false, Mod::PMAbs, true, false, false>,  // MixPMAbs
    &Kernel<false, Mod::PM, true, false, false>,     // MixPM
    &Kernel<false, Mod::FMAbs, true, false, false>,  // MixFMAbs
    &Kernel<false, Mod::FM, true, false, false>,     // MixFM
    &Sync<Mod::None, 0>,
    &Sync<Mod::PMAbs, 0>,
    &Sync<Mod::PM, 0>,
    &Sync<Mod::FMAbs, 0>,
    &Sync<Mod::FM, 0>,
    &Sync<Mod::None, 1>,
    &Sync<Mod::PMAbs, 1>,
    &Sync<Mod::PM, 1>,
    &Sync<Mod::FMAbs, 1>,
    &Sync<Mod::FM, 1>,
    &Sync<Mod::None, 2>,
    &Sync<Mod::PMAbs, 2>,
    &Sync<Mod::PM, 2>,
    &Sync<Mod::FMAbs, 2>,
    &Sync<Mod::FM, 2>,
};

// Offsets from the first modulated form in each family: K 0 (and unknown), 1, 2, 3.
int32_t FunctionIndex(int32_t K) { return K >= 1 && K <= 3 ? K : 0; }

// Relies on neighbouring enumerators: MixPMAbs plus 2 is MixFMAbs.
PAMKernel Offset(PAMKernel First, int32_t By) { return PAMKernel(uint8_t(First) + uint8_t(By)); }

} // namespace

float WrapIntoTable(float Y, float N) { return Wrap(Y, N); }

TKernel KernelFunction(PAMKernel K)
{
    // The enumerator is the index into kKernels; Count and anything above it fall back to Nothing.
    const size_t i = size_t(K);
    return i < kKernels.size() ? kKernels[i] : &Nothing;
}

// Sync takes precedence over the other settings, and leaves Detune1 and Detune2 at None because
// the sync routine renders those voices into its own sum.
TKernelSelection SelectKernels(const TKernelSelectInput& In)
{
    using K = PAMKernel;
    TKernelSelection r;
    const bool fm = In.FMActive == 1, sync = In.SyncActive != 0, cycle = In.PerCycleRebuild, is256 = In.Length == 256;
    const int32_t f = FunctionIndex(In.FMFunction);
    if (sync) {
        const K first = In.DetuneCount <= 0 ? K::ReadSync : In.DetuneCount == 1 ? K::ReadSync1 : K::ReadSync2;
        // Each sync family starts with its unmodulated form, hence the extra 1: two detune voices
        // with FMFunction 1 give ReadSync2 + 2, which is ReadSync2PM.
        r.Main = fm ? Offset(first, 1 + f) : first;
        return r;
    }
    if (!fm) {
        r.Main = cycle ? (is256 ? K::ReadTable256Cycle : K::ReadTableCycle) : (is256 ? K::ReadTable256 : K::ReadTable);
        auto mix = [is256](uint8_t Reverse) {
            return is256 ? (Reverse ? K::MixTable256Reverse : K::MixTable256)
                         : (Reverse ? K::MixTableReverse : K::MixTable);
        };
        r.Detune1 = mix(In.Detune1Reverse);
        r.Detune2 = mix(In.Detune2Reverse);
        return r;
    }
    // PM kinds (K 0, 1) and FM kinds (K 2, 3) sit side by side in every family.
    if (cycle)
        r.Main =
            f >= 2 ? Offset(K::ReadFMAbsCycle, f - 2) : Offset(is256 ? K::ReadPMAbs256Cycle : K::ReadPMAbsCycle, f);
    else
        r.Main = Offset(K::ReadPMAbs, f);
    // Modulated detune voices use the mixers for any length, whatever the reverse flags say.
    r.Detune1 = r.Detune2 = Offset(K::MixPMAbs, f);
    return r;
}

} // namespace pam

// The table readers: selection, the per-kind arithmetic against a float64 model, wraps, hard
// sync and the per-cycle rebuild.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "cards/pam/pam_kernels.h"
#include "pam_reference_cases.h"
#include "render_scope.h"

using namespace pam;

namespace {

// Runs the table readers one block at a time and checks their output, the phase they store and the
// state they leave for the next block. A rig owns the table, the input buffers and the output, and
// the kernel state points into them; a test fills these, runs a kernel by its enum value and
// compares with a linear interpolation of the same table. Rebuilds stands in for the oscillator's
// table build, so the tests can see when a cycle ends. Wider coverage comes from cases handed to a
// float64 model, which gets the inputs as well as the results.
constexpr int32_t kBlock = 44;

// One cycle without a repeated end point, so reading between the last entry and the first is left
// to the reader.
std::vector<float> Sine(int32_t N)
{
    std::vector<float> t(static_cast<size_t>(N));
    for (int32_t i = 0; i < N; ++i)
        t[size_t(i)] = float(std::sin(2.0 * std::numbers::pi * i / N));
    return t;
}

// The expected value of a read at position Y, in entries. Y must already lie in 0 up to the table
// size, as nothing here wraps it; in the last interval the right neighbour is entry 0, so 255.5 of
// 256 is halfway between entries 255 and 0.
float Lerp(const std::vector<float>& T, float Y)
{
    const int32_t n = int32_t(T.size());
    const int32_t i = int32_t(std::floor(Y));
    const int32_t j = i + 1 >= n ? 0 : i + 1;
    return T[size_t(i)] + (T[size_t(j)] - T[size_t(i)]) * (Y - float(i));
}

// The kernel state holds raw pointers into the rig's own vectors and arrays, so a rig must not be
// copied, nor its vectors resized, once it is constructed.
struct Rig {
    std::vector<float> table;
    std::vector<float> fm = std::vector<float>(kBlock, 0.0f), sync = std::vector<float>(kBlock, 0.0f);
    std::vector<float> out = std::vector<float>(kBlock, 0.0f);
    float detunePhase[2] = {0.0f, 0.0f}, detuneInc[2] = {0.0f, 0.0f};
    TKernelState k;

    explicit Rig(int32_t N) : table(Sine(N))
    {
        k.Table = table.data();
        k.Length = N;
        k.Samples = kBlock;
        k.FMInput = fm.data();
        k.SyncInput = sync.data();
        for (int v = 0; v < 2; ++v) {
            k.DetunePhase[v] = &detunePhase[v];
            k.DetuneIncrement[v] = &detuneInc[v];
        }
    }
    // Phase counts table entries and is carried from run to run, while Inc is in cycles per
    // sample: 0.1 on a table of 256 moves 25.6 entries. The Read kinds replace what out holds and
    // the Mix kinds add to it.
    void Run(PAMKernel K, float& Phase, float Inc) { KernelFunction(K)(k, out.data(), Phase, Inc); }
};

// Names the arithmetic the model applies to a kernel; table length, per-cycle rebuild and sync are
// not part of the name. A kernel without a case counts as "plain", so a modulated kernel added to
// the model's list needs a case here too.
const char* KindOf(PAMKernel K)
{
    switch (K) {
    case PAMKernel::MixTableReverse:
    case PAMKernel::MixTable256Reverse:
        return "reverse";
    case PAMKernel::ReadPM:
    case PAMKernel::MixPM:
    case PAMKernel::ReadPM256Cycle:
    case PAMKernel::ReadPMCycle:
    case PAMKernel::ReadSyncPM:
    case PAMKernel::ReadSync1PM:
    case PAMKernel::ReadSync2PM:
        return "pm";
    case PAMKernel::ReadPMAbs:
    case PAMKernel::MixPMAbs:
    case PAMKernel::ReadSync2PMAbs:
        return "pmabs";
    case PAMKernel::ReadFM:
    case PAMKernel::MixFM:
    case PAMKernel::ReadFMCycle:
    case PAMKernel::ReadSync1FM:
        return "fm";
    case PAMKernel::ReadFMAbs:
    case PAMKernel::MixFMAbs:
    case PAMKernel::ReadSyncFMAbs:
        return "fmabs";
    default:
        return "plain";
    }
}

} // namespace

TEST(PamKernels, SelectionFollowsModesLengthAndCycle)
{
    using K = PAMKernel;
    // The rows also fix the fallbacks. Sync counts at any nonzero value, as 5 shows, and more than
    // two detunes still select the two-voice reader. FM functions outside 0..3, here 9 and -4, act
    // like 0. With sync the detune kernels are None because the main reader sums those voices
    // itself, and with FM the reverse flags have no effect.
    struct Case {
        uint8_t fm, sync;
        int32_t function, detunes;
        bool cycle;
        int32_t length;
        uint8_t rev1, rev2;
        K main, d1, d2;
    } cases[] = {
        {0, 0, 0, 0, false, 256, 0, 0, K::ReadTable256, K::MixTable256, K::MixTable256},
        {0, 0, 0, 0, true, 256, 1, 0, K::ReadTable256Cycle, K::MixTable256Reverse, K::MixTable256},
        {0, 0, 0, 2, true, 300, 0, 1, K::ReadTableCycle, K::MixTable, K::MixTableReverse},
        {0, 0, 0, 0, false, 300, 0, 0, K::ReadTable, K::MixTable, K::MixTable},
        // FM counts only at 1.
        {2, 0, 1, 0, false, 256, 0, 0, K::ReadTable256, K::MixTable256, K::MixTable256},
        {1, 0, 0, 0, true, 256, 1, 1, K::ReadPMAbs256Cycle, K::MixPMAbs, K::MixPMAbs},
        {1, 0, 1, 0, true, 256, 0, 0, K::ReadPM256Cycle, K::MixPM, K::MixPM},
        {1, 0, 2, 0, true, 256, 0, 0, K::ReadFMAbsCycle, K::MixFMAbs, K::MixFMAbs},
        {1, 0, 3, 0, true, 300, 0, 0, K::ReadFMCycle, K::MixFM, K::MixFM},
        {1, 0, 1, 0, true, 300, 0, 0, K::ReadPMCycle, K::MixPM, K::MixPM},
        {1, 0, 9, 0, false, 256, 0, 0, K::ReadPMAbs, K::MixPMAbs, K::MixPMAbs},
        {1, 0, 2, 0, false, 300, 0, 0, K::ReadFMAbs, K::MixFMAbs, K::MixFMAbs},
        {1, 0, 3, 0, false, 256, 0, 0, K::ReadFM, K::MixFM, K::MixFM},
        {0, 1, 0, 0, true, 256, 1, 1, K::ReadSync, K::None, K::None},
        {0, 5, 0, 1, false, 256, 0, 0, K::ReadSync1, K::None, K::None},
        {1, 1, 0, 3, false, 300, 0, 0, K::ReadSync2PMAbs, K::None, K::None},
        {1, 1, 1, 0, false, 256, 0, 0, K::ReadSyncPM, K::None, K::None},
        {1, 1, 2, 1, false, 256, 0, 0, K::ReadSync1FMAbs, K::None, K::None},
        {1, 1, 3, 2, false, 256, 0, 0, K::ReadSync2FM, K::None, K::None},
        {1, 1, -4, 1, false, 256, 0, 0, K::ReadSync1PMAbs, K::None, K::None},
    };
    for (const Case& c : cases) {
        TKernelSelectInput in;
        in.FMActive = c.fm;
        in.SyncActive = c.sync;
        in.FMFunction = c.function;
        in.DetuneCount = c.detunes;
        in.PerCycleRebuild = c.cycle;
        in.Length = c.length;
        in.Detune1Reverse = c.rev1;
        in.Detune2Reverse = c.rev2;
        const TKernelSelection s = SelectKernels(in);
        // The row's index, counted from 0, names the failing case. It works because the loop takes
        // the rows by reference; a copy would not lie inside the array.
        const int line = int(&c - cases);
        EXPECT_EQ(s.Main, c.main) << line;
        EXPECT_EQ(s.Detune1, c.d1) << line;
        EXPECT_EQ(s.Detune2, c.d2) << line;
    }
}

TEST(PamKernels, IncrementZeroHoldsTheCurrentValue)
{
    for (PAMKernel kind : {PAMKernel::ReadTable256, PAMKernel::ReadTable, PAMKernel::ReadPMAbs, PAMKernel::ReadPM,
                           PAMKernel::ReadFMAbs, PAMKernel::ReadFM, PAMKernel::ReadPM256Cycle, PAMKernel::ReadFMCycle,
                           PAMKernel::ReadSync, PAMKernel::ReadSyncFM}) {
        for (int32_t n : {256, 200}) {
            // These readers assume 256 entries, so the 200-entry table is not for them.
            if ((kind == PAMKernel::ReadTable256 || kind == PAMKernel::ReadPM256Cycle) && n != 256) continue;
            Rig r(n);
            r.k.PhaseOffset = 10.0f;
            float phase = 37.25f;
            r.Run(kind, phase, 0.0f);
            // Phase 37.25 plus offset 10 is 47.25, a quarter of the way from entry 47 to 48. The
            // offset is applied to the read alone, so the stored phase must still be 37.25.
            const float want = Lerp(r.table, 47.25f);
            for (float v : r.out)
                ASSERT_FLOAT_EQ(v, want) << int(kind) << " N " << n;
            EXPECT_FLOAT_EQ(phase, 37.25f) << int(kind);
        }
    }
}

TEST(PamKernels, PhaseModulationPastTheEndWrapsWithItsFraction)
{
    for (PAMKernel kind : {PAMKernel::ReadPM256Cycle, PAMKernel::ReadPM, PAMKernel::ReadPMAbs}) {
        for (int32_t n : {256, 200}) {
            if (kind == PAMKernel::ReadPM256Cycle && n != 256) continue;
            Rig r(n);
            float phase = float(n) - 2.0f;
            const float inc = 0.5f / float(n); // half an entry per sample
            // Every sample reads 3.25 entries past the end of the table.
            for (int32_t k = 0; k < kBlock; ++k) {
                // The phase moves before the read, so sample k already stands k + 1 steps on.
                const float x = float(n) - 2.0f + 0.5f * float(k + 1);
                // Position plus modulation comes to 2n + 3.25. While the phase itself has not yet
                // wrapped, as in the first three samples, the reader must take off two table
                // lengths, so subtracting one would not be enough.
                const float m = 2.0f * float(n) + 3.25f - x;
                // The Abs kind drops the sign of its input, so the negated modulation must lead to
                // the same entry.
                r.fm[size_t(k)] = kind == PAMKernel::ReadPMAbs ? -m : m;
            }
            r.Run(kind, phase, inc);
            for (int32_t k = 0; k < kBlock; ++k)
                ASSERT_NEAR(r.out[size_t(k)], Lerp(r.table, 3.25f), 1e-4f) << int(kind) << " sample " << k;
        }
    }
}

TEST(PamKernels, SyncRestartsOnlyOnARiseThroughTheThreshold)
{
    // A restart needs the previous input strictly below the threshold and the current one strictly
    // above it. Reaching 0.5 exactly is not enough, and neither is leaving from it.
    struct Case {
        const char* what;
        float last;          // the sync input's last sample of the previous block
        float before, after; // the input before and from sample 20
        bool restart;
    } cases[] = {
        {"rise through", 0.0f, 0.0f, 1.0f, true},
        {"stays above across the block start", 1.0f, 1.0f, 1.0f, false},
        {"touches the threshold", 0.0f, 0.0f, 0.5f, false},
        {"starts at the threshold and rises", 0.5f, 0.5f, 1.0f, false},
        {"falls", 1.0f, 1.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        Rig r(256);
        r.k.SynchDCThreshhold = 0.5f;
        // The comparison reaches across blocks: without the stored last sample, an input that is
        // high from the start would look like a rise at sample 0.
        r.k.LastSyncInput = c.last;
        r.k.PhaseOffset = 64.0f;
        for (int32_t k = 0; k < kBlock; ++k)
            r.sync[size_t(k)] = k < 20 ? c.before : c.after;
        float phase = 100.0f;
        const float inc = 3.0f / 256.0f;
        r.Run(PAMKernel::ReadSync, phase, inc);
        // Where the read stands without a restart: phase 100 plus offset 64 plus 21 steps of 3
        // entries is 227, still inside the table and therefore not wrapped.
        const float free = Lerp(r.table, 164.0f + 3.0f * 21.0f);
        if (c.restart) {
            // The restart sample itself reads phase 0, so only the offset of 64 remains.
            EXPECT_FLOAT_EQ(r.out[20], r.table[64]) << c.what;
            // Sample 20 does not advance after the restart; samples 21 to 43 do, which makes 23
            // steps of 3 entries, or 69.
            EXPECT_NEAR(phase, 3.0f * 23.0f, 1e-3f) << c.what;
        } else {
            EXPECT_NEAR(r.out[20], free, 1e-5f) << c.what;
        }
        EXPECT_FLOAT_EQ(r.k.LastSyncInput, c.after) << c.what;
    }
    // A second block whose input stays high does not restart again.
    Rig r(256);
    r.k.SynchDCThreshhold = 0.5f;
    std::fill(r.sync.begin(), r.sync.end(), 1.0f);
    float phase = 0.0f;
    r.Run(PAMKernel::ReadSync, phase, 1.0f / 256.0f);
    EXPECT_FLOAT_EQ(r.out[0], r.table[0]);
    r.Run(PAMKernel::ReadSync, phase, 1.0f / 256.0f);
    // The first block restarted at sample 0 and then took 43 steps, so the next sample stands at
    // entry 44. Another restart would read entry 0.
    EXPECT_NEAR(r.out[0], Lerp(r.table, 44.0f), 1e-5f);
}

TEST(PamKernels, SyncWithTwoDetuneVoicesSumsThemFromTheRestart)
{
    Rig r(256);
    r.k.SynchDCThreshhold = 0.0f;
    // Puts the previous input below the threshold of 0, so the rise falls on sample 0 and the
    // starting phase of 7 plays no part.
    r.k.LastSyncInput = -1.0f;
    r.k.PhaseOffset = 32.0f;
    r.sync[0] = 1.0f;
    std::fill(r.sync.begin() + 1, r.sync.end(), 1.0f);
    r.detuneInc[0] = 2.0f / 256.0f;
    r.detuneInc[1] = 5.0f / 256.0f;
    float phase = 7.0f;
    r.Run(PAMKernel::ReadSync2, phase, 1.0f / 256.0f);
    // At the restart the main voice reads phase 0, while the detune voices have already taken
    // their first step of 2 and 5 entries. With the offset of 32 this gives entries 32, 34 and 37.
    EXPECT_NEAR(r.out[0], r.table[32] + r.table[34] + r.table[37], 1e-6f);
    EXPECT_NEAR(r.out[1], r.table[33] + r.table[36] + r.table[42], 1e-6f);
    // Because the detune voices also step on the restart sample, they take 44 steps in the block,
    // one more than the main voice.
    EXPECT_NEAR(r.detunePhase[1], 5.0f * 44.0f, 1e-3f);
}

TEST(PamKernels, SignedFrequencyModulationBelowMinusOneReadsBackwards)
{
    for (PAMKernel kind : {PAMKernel::ReadFM, PAMKernel::ReadFMCycle}) {
        Rig r(200);
        std::fill(r.fm.begin(), r.fm.end(), -2.0f);
        // Set high so that no rebuild falls due here; the rig has no rebuild callback installed.
        r.k.PAMUpdateFrequency = 1000;
        float phase = 10.0f;
        r.Run(kind, phase, 0.5f / 200.0f * 3.0f); // 1.5 entries per sample
        for (int32_t k = 0; k < kBlock; ++k) {
            // An input of -2 scales the step by 1 - 2 = -1, so the read goes back 1.5 entries per
            // sample. Sample 6 comes to -0.5, which wraps to 199.5, between the last entry and the
            // first.
            float y = 10.0f - 1.5f * float(k + 1);
            if (y < 0.0f) y += 200.0f;
            ASSERT_NEAR(r.out[size_t(k)], Lerp(r.table, y), 1e-4f) << int(kind) << " sample " << k;
        }
        EXPECT_EQ(r.k.RebuildCounter, 0); // backward wraps are no cycles
    }
}

namespace {

// A rebuild that fills the table with its count and may change the length.
struct Rebuilds {
    // The kernel state to update. It has to be set before a run, since Run writes through it.
    TKernelState* k = nullptr;
    // 400 entries leave room for the longer length of 300. The vector is not resized in a rebuild,
    // so the callback adds no allocation of its own.
    std::vector<float> table = std::vector<float>(400, 0.0f);
    int32_t calls = 0, nextLength = 256;
    static void Run(void* Owner)
    {
        auto& r = *static_cast<Rebuilds*>(Owner);
        ++r.calls;
        std::fill(r.table.begin(), r.table.end(), float(r.calls));
        // The kernel has to pick up both the table pointer and the length again after the call. As
        // the table holds the call count, an output sample tells which rebuild it was read from.
        r.k->Table = r.table.data();
        r.k->Length = r.nextLength;
    }
};

} // namespace

TEST(PamKernels, PerCycleRebuildRunsOncePerMainCycleAtTheWrap)
{
    for (PAMKernel kind : {PAMKernel::ReadTableCycle, PAMKernel::ReadTable256Cycle, PAMKernel::ReadPMCycle,
                           PAMKernel::ReadFMAbsCycle, PAMKernel::ReadSync}) {
        Rig r(256);
        Rebuilds b;
        b.k = &r.k;
        r.k.Rebuild = &Rebuilds::Run;
        r.k.Owner = &b;
        r.k.PAMUpdateFrequency = 1;
        // The sync reader has no separate per-cycle kind, so it learns of the rebuild from this
        // flag. The Cycle kernels rebuild without it, as the run with frequency 2 below shows.
        r.k.PerCycleRebuild = true;
        r.k.SynchDCThreshhold = 10.0f; // never syncs
        float phase = 200.0f;
        // 25.6 entries per sample: wraps after samples 2, 12, 22, 32, 42 (0-based).
        r.Run(kind, phase, 0.1f);
        // Starting at 200, sample 1 stands at 251.2 and sample 2 at 276.8, which wraps to 20.8.
        // Ten samples make one cycle, hence five wraps in a block of 44.
        EXPECT_EQ(b.calls, 5) << int(kind);
        EXPECT_NEAR(r.out[1], Lerp(r.table, 251.2f), 1e-4f) << int(kind);
        EXPECT_FLOAT_EQ(r.out[2], 1.0f) << int(kind); // the wrap sample reads the new table
        EXPECT_FLOAT_EQ(r.out[12], 2.0f) << int(kind);
        EXPECT_FLOAT_EQ(r.out[43], 5.0f) << int(kind);
    }
    // Every second cycle with "PAM Update frequency" 2.
    Rig r(256);
    Rebuilds b;
    b.k = &r.k;
    r.k.Rebuild = &Rebuilds::Run;
    r.k.Owner = &b;
    r.k.PAMUpdateFrequency = 2;
    float phase = 200.0f;
    r.Run(PAMKernel::ReadTableCycle, phase, 0.1f);
    // Of the five wraps, the second and the fourth rebuild. The fifth is left in the counter, so
    // the spacing carries on into the next block.
    EXPECT_EQ(b.calls, 2);
    EXPECT_EQ(r.k.RebuildCounter, 1);
}

TEST(PamKernels, ARebuildToAnotherLengthStopsThe256EntryBlock)
{
    Rig r(256);
    Rebuilds b;
    b.k = &r.k;
    b.nextLength = 300;
    r.k.Rebuild = &Rebuilds::Run;
    r.k.Owner = &b;
    r.k.PAMUpdateFrequency = 1;
    // A sine cannot give -7, and neither can a rebuilt table, so an entry that still holds it was
    // not written.
    std::fill(r.out.begin(), r.out.end(), -7.0f);
    float phase = 200.0f;
    r.Run(PAMKernel::ReadTable256Cycle, phase, 0.1f);
    EXPECT_EQ(b.calls, 1);
    EXPECT_FLOAT_EQ(r.out[2], -7.0f); // the block stops: the rest keeps what it held
    EXPECT_FLOAT_EQ(phase, 200.0f);   // and the phase is not stored
    // The N-entry routine takes the new length and reads on.
    Rig q(256);
    Rebuilds c;
    c.k = &q.k;
    c.nextLength = 300;
    q.k.Rebuild = &Rebuilds::Run;
    q.k.Owner = &c;
    q.k.PAMUpdateFrequency = 1;
    float p = 200.0f;
    q.Run(PAMKernel::ReadTableCycle, p, 0.1f);
    EXPECT_FLOAT_EQ(q.out[43], float(c.calls));
    // The wrap takes off the old length, 276.8 - 256 = 20.8. The 41 samples that remain step by
    // 0.1 of the new length, 30 entries each: 20.8 + 1230 = 1250.8, which is 50.8 modulo 300.
    EXPECT_NEAR(p, std::fmod(20.8f + 41.0f * 30.0f, 300.0f), 0.05f);
}

TEST(PamKernels, EveryKindMatchesTheFloat64Model)
{
    PAM_NEED_NUMPY();
    pam_test::ReferenceCases cases;
    // Here voices is the number of detune voices summed by a sync reader, and add tells the model
    // that the kernel mixes into what the output already holds.
    struct Case {
        PAMKernel kind;
        int32_t n;
        int voices;
        bool sync, add;
    } list[] = {
        {PAMKernel::ReadTable256, 256, 0, false, false},
        {PAMKernel::ReadTable, 300, 0, false, false},
        {PAMKernel::MixTable256, 256, 0, false, true},
        {PAMKernel::MixTableReverse, 300, 0, false, true},
        {PAMKernel::MixTable256Reverse, 256, 0, false, true},
        {PAMKernel::ReadPMAbs, 300, 0, false, false},
        {PAMKernel::ReadPM, 256, 0, false, false},
        {PAMKernel::ReadPM256Cycle, 256, 0, false, false},
        {PAMKernel::ReadFMAbs, 300, 0, false, false},
        {PAMKernel::ReadFM, 300, 0, false, false},
        {PAMKernel::MixPM, 300, 0, false, true},
        {PAMKernel::MixFM, 256, 0, false, true},
        {PAMKernel::MixFMAbs, 300, 0, false, true},
        {PAMKernel::MixPMAbs, 300, 0, false, true},
        {PAMKernel::ReadSync, 256, 0, true, false},
        {PAMKernel::ReadSyncFMAbs, 300, 0, true, false},
        {PAMKernel::ReadSync1FM, 300, 1, true, false},
        {PAMKernel::ReadSync2PMAbs, 256, 2, true, false},
        {PAMKernel::ReadSync2PM, 300, 2, true, false},
    };
    uint32_t seed = 12345;
    // A fixed seed gives the same cases on each run. The upper 24 bits fit a float exactly, and
    // the scaling maps them to -1 up to but not including 1.
    auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / 16777216.0f * 2.0f - 1.0f;
    };
    int index = 0;
    for (const Case& c : list) {
        Rig r(c.n);
        for (auto& v : r.table)
            v += 0.3f * noise(); // not smooth, so a misplaced read shows
        for (int32_t k = 0; k < kBlock; ++k) {
            // Up to 40 entries either way for the phase kinds. For the FM kinds the factor can
            // approach 41, so a step may reach about 0.037 * 300 * 41 = 455 entries, more than a
            // whole table.
            r.fm[size_t(k)] = 40.0f * noise();
            r.sync[size_t(k)] = noise();
            r.out[size_t(k)] = noise();
        }
        r.k.PhaseOffset = 17.0f;
        r.k.SynchDCThreshhold = 0.2f;
        r.detunePhase[0] = 3.5f;
        r.detunePhase[1] = 250.0f;
        r.detuneInc[0] = 0.013f;
        r.detuneInc[1] = 0.071f;
        float phase = 91.75f;
        const float inc = 0.037f;
        // Taken before the run, because the mixing kinds need the old contents as their starting
        // value while the reading kinds must leave no trace of them.
        const std::vector<float> base = r.out;
        cases.Begin("case" + std::to_string(index++));
        cases.Key("kind", KindOf(c.kind)).Key("n", c.n).Key("samples", kBlock).Key("p0", 17.0).Key("inc", inc);
        // The phase is recorded on both sides of the run: Run advances the variable, so the
        // starting value must be written to the case first and phase_out afterwards.
        cases.Key("phase", phase).Key("voices", c.voices).Key("sync", c.sync ? 1 : 0).Key("add", c.add ? 1 : 0);
        cases.Key("theta", 0.2).Key("last", 0.0).Key("dphase0", 3.5).Key("dphase1", 250.0);
        cases.Key("dinc0", r.detuneInc[0]).Key("dinc1", r.detuneInc[1]);
        cases.Block("table", r.table.data(), r.table.size()).Block("fm", r.fm.data(), kBlock);
        cases.Block("syncin", r.sync.data(), kBlock).Block("base", base.data(), kBlock);
        r.Run(c.kind, phase, inc);
        cases.Block("out", r.out.data(), kBlock).Key("phase_out", phase);
        cases.End();
    }
    // A sine table at 1 kHz over ten blocks at 44.1 kHz.
    {
        Rig r(256);
        std::vector<float> all;
        float phase = 0.0f;
        const float inc = 1000.0f / 44100.0f;
        for (int b = 0; b < 10; ++b) {
            // The phase is not reset between blocks, so the 440 samples form one continuous tone
            // of nearly ten cycles, and a jump at a block edge would show against the model.
            r.Run(PAMKernel::ReadTable256, phase, inc);
            all.insert(all.end(), r.out.begin(), r.out.end());
        }
        cases.Begin("sine");
        cases.Key("kind", "plain").Key("n", 256).Key("samples", double(all.size())).Key("p0", 0.0).Key("inc", inc);
        cases.Key("phase", 0.0).Key("sine_hz", 1000.0).Key("rate", 44100.0);
        cases.Block("table", r.table.data(), 256).Block("out", all.data(), all.size()).Key("phase_out", phase);
        cases.End();
    }
    std::string report;
    EXPECT_TRUE(cases.Check("kernels", report)) << report;
}

TEST(PamKernels, NoRoutineAllocates)
{
    Rig r(300);
    Rebuilds b;
    b.k = &r.k;
    b.nextLength = 300;
    r.k.Rebuild = &Rebuilds::Run;
    r.k.Owner = &b;
    r.k.PAMUpdateFrequency = 1;
    r.k.PerCycleRebuild = true;
    std::fill(r.sync.begin(), r.sync.end(), 1.0f);
    tlv_test::RenderScope scope;
    for (int32_t i = 0; i < int32_t(PAMKernel::Count); ++i) {
        // The rebuild points the state at its own table, so the rig's table is put back for each
        // kernel.
        r.k.Table = r.table.data();
        r.k.Length = (i % 2) ? 256 : 300;
        // Keeping the rebuilt length equal to the current one lets the 256-entry readers run their
        // whole block instead of stopping at the first wrap.
        b.nextLength = r.k.Length;
        float phase = 1.0f;
        // At 0.3 cycles per sample a plain read wraps about 13 times in a block, so in the kernels
        // that rebuild per cycle the callback runs inside the scope as well.
        r.Run(PAMKernel(i), phase, 0.3f);
    }
    EXPECT_EQ(scope.Allocations(), 0u);
}

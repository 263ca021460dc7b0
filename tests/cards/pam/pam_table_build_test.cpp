// The table build: captures, the generated kinds' hooks, mirror, length, smoothing, the table
// the routines read and its phase offset.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "cards/pam/pam_osc.h"
#include "cards/pam/pam_table_build.h"
#include "dsp/dsp_oscillator_node.h"
#include "dsp/picture_source.h"
#include "dsp/rate_info.h"
#include "dsp/wavetable_oscillators.h"
#include "foundation/signal_blocks.h"
#include "render_scope.h"

using namespace pam;

namespace {

// Holds the buffers and states that one table build works on. TTableState and the generator hooks
// keep pointers into this object, so a Rig must not be copied or moved; to repeat a setup, copy
// its input record alone.
struct Rig {
    std::vector<float> built = std::vector<float>(kBuiltTableCapacity, 0.0f);
    std::vector<float> strings = std::vector<float>(kStringBufferLength, 0.0f);
    std::unique_ptr<TDSPOscillator> capture;
    TImageScanState scan;
    TKernelState kernel;
    float mainPhase = 0.0f;
    TTableState s;
    TTableBuildInput in;
    TTableGenerators g;
    // What the peak generator writes: Peaks runs of Len entries.
    int32_t peaks = 2, len = 255;

    Rig()
    {
        InitSignalBlocks();
        capture = std::make_unique<TDSPOscillator>();
        capture->FollowSharedInfo();
        capture->SetInfo(LFORateInfo);
        capture->SetAmplitude(1.0f);
        s.Built = built.data();
        s.Capacity = kBuiltTableCapacity;
        s.StringLoop = strings.data();
        s.StringLoopLength = kStringBufferLength;
        s.CaptureOsc = capture.get();
        s.ImageScan = &scan;
        s.Kernel = &kernel;
        s.MainPhase = &mainPhase;
        g.Owner = this;
        // Reaches the Rig through Owner, as the hook captures nothing. Entry i of run p is p + 1 +
        // i / 1000, so a value tells where it came from: 2.005 is entry 5 of the second run. It
        // stops at Capacity and returns the number of entries written.
        g.PAMPeaks = [](void* Owner, float* T, int32_t Capacity) {
            auto& r = *static_cast<Rig*>(Owner);
            int32_t n = 0;
            for (int32_t p = 0; p < r.peaks; ++p)
                for (int32_t i = 0; i < r.len && n < Capacity; ++i)
                    T[n++] = float(p + 1) + float(i) * 0.001f;
            return n;
        };
    }
    bool Build() { return BuildTable(in, s, g); }
    // A copy of what the routines would read, through the kernel's pointer, be that the built
    // table or the string loop.
    std::vector<float> Table() const { return {kernel.Table, kernel.Table + kernel.Length}; }
};

// The first waveform whose inner oscillator is a table with a 256-entry cycle, and the first
// that is computed.
int32_t TableWave(bool Table)
{
    TDSPOscillator o;
    o.FollowSharedInfo();
    o.SetInfo(LFORateInfo);
    for (int32_t w = 0; w < 120; ++w) {
        o.SetWaveform(float(w));
        // The cast gives null for an oscillator of another class, and isTable is then false.
        auto* t = dynamic_cast<TDSPTableOscillator*>(o.Oscillator);
        const bool isTable = t && t->Table && t->CycleLength > 0;
        // When a computed wave is asked for, wave 0 alone can match. If nothing matches, the
        // result is -1.
        if (Table ? isTable && t->CycleLength == 256 : !isTable && w == 0) return w;
    }
    return -1;
}

} // namespace

TEST(PamTableBuild, TableWaveIsCapturedExactlyAndOnlyOnce)
{
    Rig r;
    const int32_t wave = TableWave(true);
    ASSERT_GE(wave, 0);
    r.in.Source = kXStatic;
    r.in.XWave = wave;
    r.in.PAMDCAdjust = 0.25f;
    r.Build();
    // The reference is the capture oscillator's own table. It has to be fetched after Build, which
    // is what selects the waveform.
    auto* t = dynamic_cast<TDSPTableOscillator*>(r.capture->Oscillator);
    ASSERT_EQ(r.kernel.Length, 256);
    for (int32_t i = 0; i < 256; ++i)
        ASSERT_EQ(r.kernel.Table[i], t->Table[i] + 0.25f) << i;
    const std::vector<float> first = r.Table();
    EXPECT_FALSE(r.Build()); // no change of wave: nothing built, no offset added again
    EXPECT_EQ(r.Table(), first);
    // A forced capture starts again from the source wave, so the offset of 0.25 is in the result
    // once, not twice.
    r.in.CaptureForced = 1;
    r.Build();
    EXPECT_EQ(r.Table(), first);
}

TEST(PamTableBuild, GeneratedWaveRecordsOneCycleOfNote36)
{
    Rig r;
    r.in.Source = kXStatic;
    r.in.XWave = TableWave(false);
    // With 1 the table keeps its natural length, 153 entries here; with 0 it is brought to 256, as
    // the second rig shows.
    r.in.ForceLen256 = 1;
    r.Build();
    ASSERT_EQ(r.kernel.Length, 153);
    const std::vector<float> cycle = r.Table();
    // One cycle of the saw: a quarter in at +0.5, three quarters in at -0.5.
    EXPECT_NEAR(cycle[38], 0.5f, 0.05f);
    EXPECT_NEAR(cycle[114], -0.5f, 0.05f);
    // Kept at 256 entries, read at steps of 153 / 256 with the last entry's neighbour the first.
    Rig q;
    q.in = r.in;
    q.in.ForceLen256 = 0;
    EXPECT_TRUE(q.Build());
    ASSERT_EQ(q.kernel.Length, 256);
    for (int32_t k = 0; k < 256; k += 17) {
        // The position in the 153-entry cycle. For k = 17 it is 10.16, a blend of entries 10 and
        // 11. For k = 255 it is 152.40, where the neighbour of the last entry wraps round to entry
        // 0.
        const float y = float(k) * 153.0f / 256.0f;
        const int32_t i = int32_t(std::floor(y)), j = i + 1 >= 153 ? 0 : i + 1;
        EXPECT_NEAR(q.kernel.Table[k], cycle[size_t(i)] + (cycle[size_t(j)] - cycle[size_t(i)]) * (y - float(i)), 1e-4f)
            << k;
    }
}

TEST(PamTableBuild, MirrorAppendsTheReversedTail)
{
    // The lengths follow from mirror times table length, rounded: 510 * 0.5 adds 255 and gives
    // 765, and 9 * 0.3333 adds 3 and gives 12. Tails of one or two entries are left out: 4 * 0.6
    // is 2.4 and the table stays at 4, while 4 * 0.8 is 3.2 and gives 7. In the last case the
    // length stops at the capacity.
    struct Case {
        int32_t peaks, len;
        float mirror;
        int32_t length;
    } cases[] = {
        {2, 255, 1.0f, 1020},
        {2, 255, 0.002f, 510},
        {2, 2, 0.6f, 4},
        {2, 2, 0.8f, 7},
        {3, 3, 0.3333f, 12},
        {2, 255, 0.5f, 765},
        {40, 255, 1.0f, kBuiltTableCapacity},
    };
    for (const Case& c : cases) {
        Rig r;
        r.in.Source = kPAM;
        r.in.PAMPeakCount = c.peaks;
        r.in.ForceLen256 = 1;
        r.in.Mirror = c.mirror;
        r.peaks = c.peaks;
        r.len = c.len;
        r.Build();
        ASSERT_EQ(r.kernel.Length, c.length) << c.peaks << " x " << c.len << " mirror " << c.mirror;
        // The tail begins by repeating the last entry. With a base of 4, entries 4, 5 and 6 equal
        // entries 3, 2 and 1.
        const int32_t base = std::min(c.peaks * c.len, kBuiltTableCapacity);
        for (int32_t i = base; i < c.length; ++i)
            ASSERT_EQ(r.built[size_t(i)], r.built[size_t(2 * base - 1 - i)]) << i;
    }
}

TEST(PamTableBuild, FewerThanTwoPeaksOrNoImageGive256Zeros)
{
    for (int16_t source : {kPAM, kImage}) {
        Rig r;
        // Filled with 3 beforehand, so the zeros found later must have been written by the build.
        std::fill(r.built.begin(), r.built.end(), 3.0f);
        r.in.Source = source;
        // One peak is below the two that kPAM needs; for kImage the test supplies no picture at
        // all.
        r.in.PAMPeakCount = 1;
        r.in.Mirror = 1.0f; // mirrored, then brought back to 256
        r.in.ForceLen256 = 0;
        r.Build();
        ASSERT_EQ(r.kernel.Length, 256) << source;
        for (float v : r.Table())
            ASSERT_EQ(v, 0.0f) << source;
    }
}

TEST(PamTableBuild, SmoothingIsCircular)
{
    std::vector<float> t = {1.0f, 0.0f, 0.0f, 0.0f};
    SmoothTable(t.data(), 4, 1);
    // Entry 3 receives its share from entry 0 across the table's ends. The four values still add
    // up to 1, and each is a multiple of 1/256 that a float holds exactly, so plain equality
    // works.
    EXPECT_EQ(t, (std::vector<float>{0.56640625f, 0.1875f, 0.046875f, 0.19921875f}));
    // A count of 0 leaves the table alone.
    SmoothTable(t.data(), 4, 0);
    EXPECT_EQ(t, (std::vector<float>{0.56640625f, 0.1875f, 0.046875f, 0.19921875f}));
}

TEST(PamTableBuild, PostProcessingOfABuiltTable)
{
    std::vector<float> shape(256);
    for (int32_t i = 0; i < 256; ++i)
        shape[size_t(i)] = float(i) / 64.0f - 2.0f; // -2 .. 2
    Rig r;
    r.in.Source = kShape;
    r.in.Shape = shape.data();
    // The largest magnitude in the shape is 2, at entry 0, so normalizing halves the table: -2
    // becomes -1 and the 0 at entry 128 stays 0.
    r.in.Normalize = 1;
    r.Build();
    EXPECT_FLOAT_EQ(r.kernel.Table[0], -1.0f);
    EXPECT_FLOAT_EQ(r.kernel.Table[128], 0.0f);
    // A 510-entry peak table is brought to 256 and shaped by the drawn shape.
    Rig q;
    q.in.Source = kPAM;
    q.in.PAMPeakCount = 2;
    q.in.UseShape = 1;
    q.in.Shape = shape.data();
    q.in.PAMDCAdjust = 0.5f;
    q.Build();
    ASSERT_EQ(q.kernel.Length, 256);
    // Entry 64 reads the peak table at 127.5: the first peak, then 0.5 added, times shape[64] = -1.
    EXPECT_NEAR(q.kernel.Table[64], -(1.0f + 0.1275f + 0.5f), 1e-5f);
}

TEST(PamTableBuild, PhaseOffsetLengthChangeAndStringTable)
{
    Rig r;
    r.in.Source = kShape;
    r.in.Phase = 0.5f;
    r.mainPhase = 700.0f;
    EXPECT_TRUE(r.Build());
    // Phase is a fraction of the table: 0.5 * 256 = 128.
    EXPECT_FLOAT_EQ(r.kernel.PhaseOffset, 128.0f);
    // The running phase is brought back into the new table by whole lengths: 700 - 2 * 256 = 188.
    // The position within the cycle is thus kept.
    EXPECT_FLOAT_EQ(r.mainPhase, 700.0f - 512.0f);
    r.in.Phase = 1.0f;
    // Just the phase has changed and the length is still 256, so the result is false although the
    // offset moves.
    EXPECT_FALSE(r.Build());
    // A full turn would be entry 256, one past the end, so the offset is held at the last entry.
    EXPECT_FLOAT_EQ(r.kernel.PhaseOffset, 255.0f);
    // String mode: the routines read the loop buffer, its length clamped.
    r.in.WGEnabled = 1;
    // The length is the whole part plus one: 99.5 gives 100. A modulation of 0.5 adds 64, so 100.4
    // becomes 164.4 and gives 165. Results below 3 are raised to 3 and large ones end at the
    // buffer's size.
    struct Case {
        float length, mod;
        int32_t n;
    } cases[] = {{100.0f, 0.0f, 101},
                 {99.5f, 0.0f, 100},
                 {100.4f, 0.5f, 165},
                 {0.0f, 0.0f, 3},
                 {9000.0f, 0.0f, kStringBufferLength}};
    for (const Case& c : cases) {
        r.in.StringLength = c.length;
        r.in.StringLengthMod = c.mod;
        // Called without a build: choosing the table to read is a step of its own and needs no new
        // contents.
        SelectTable(r.in, r.s);
        EXPECT_EQ(r.kernel.Table, r.strings.data());
        EXPECT_EQ(r.kernel.Length, c.n) << c.length;
    }
}

TEST(PamTableBuild, MissingGeneratorsLeaveTheTableAsItWas)
{
    Rig r;
    r.in.Source = kShape;
    r.Build();
    const std::vector<float> before = r.Table();
    // Removes the hooks once a table exists, so there is something that has to survive.
    r.g = TTableGenerators{};
    for (int16_t source : {kPAM, kDynamic, kSamplerVWS}) {
        r.in.Source = source;
        r.in.PAMPeakCount = 4;
        // A full mirror would double the old table if the later steps still ran on it, and the
        // comparison would then fail.
        r.in.Mirror = 1.0f;
        EXPECT_FALSE(r.Build()) << source;
        EXPECT_EQ(r.Table(), before) << source;
    }
}

TEST(PamTableBuild, NothingAllocates)
{
    Rig r;
    std::vector<float> shape(256, 0.5f);
    // Opened after the rig and the shape have made their own allocations, so just the builds are
    // counted.
    tlv_test::RenderScope scope;
    for (int16_t source : {kXStatic, kXFree, kShape, kPAM, kImage}) {
        r.in.Source = source;
        // Wave 110 for kXStatic, then 0 for kXFree: the change of wave makes the second source
        // capture again.
        r.in.XWave = source == kXFree ? 0 : 110;
        r.in.Shape = shape.data();
        r.in.UseShape = 1;
        r.in.Mirror = 0.5f;
        r.in.SmoothFactor = 2;
        r.in.PAMPeakCount = 3;
        r.Build();
    }
    EXPECT_EQ(scope.Allocations(), 0u);
}

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sampler/zone_reader.h"

namespace {

// Frame k holds 10 k, so a read of a whole position p gives 10 p.
std::vector<int16_t> Ramp(int frames)
{
    std::vector<int16_t> d(size_t(frames) + 8, 0);
    for (int k = 0; k < frames; ++k)
        d[size_t(k)] = int16_t(10 * k);
    return d;
}

TEST(ZoneReader, LoopTypesTracePositionsAsTabled)
{
    struct Case {
        const char* what;
        int32_t loopType;
        float step;
        int32_t loopStart, loopEnd, end;
        std::vector<float> positions; // the positions read, in order
        bool ended;
    };
    const Case cases[] = {
        {"forward", 1, 4, 10, 20, 30, {0, 4, 8, 12, 16, 10, 14, 18, 12, 16}, false},
        {"backward runs to the end once, then down and back",
         2,
         5,
         10,
         20,
         30,
         {0, 5, 10, 15, 20, 15, 20, 15, 20, 15},
         false},
        {"ping-pong reverses without jumping", 3, 4, 10, 20, 30, {0, 4, 8, 12, 16, 16, 12, 12, 16, 16}, false},
        {"no loop ends at End and zero-fills", 0, 3, 0, 10, 10, {0, 3, 6, 9, 0, 0, 0, 0, 0, 0}, true},
        {"an unknown loop type plays as none", 9, 3, 0, 10, 10, {0, 3, 6, 9, 0, 0, 0, 0, 0, 0}, true},
        {"a step longer than the loop stays inside it",
         1,
         13,
         10,
         14,
         30,
         {0, 13, 10, 11, 12, 13, 10, 11, 12, 13},
         false},
    };
    const std::vector<int16_t> data = Ramp(40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TZoneReadState z;
        z.Step = c.step;
        z.LoopStart = c.loopStart;
        z.LoopEnd = c.loopEnd;
        z.End = c.end;
        std::vector<float> left(c.positions.size(), -1.0f);
        const int32_t read =
            ChooseZoneReader(false, c.loopType, false)(z, data.data(), left.data(), nullptr, int32_t(left.size()));
        for (size_t n = 0; n < left.size(); ++n)
            EXPECT_FLOAT_EQ(left[n], 10 * c.positions[n]) << n;
        EXPECT_EQ(z.Ended, c.ended ? 1 : 0);
        EXPECT_EQ(read, c.ended ? 4 : int32_t(left.size()));
    }
}

// Long mono reads at a fractional step: every sample is the straight line between its two
// frames at the position that adding the step sample by sample reaches, through loop wraps,
// an end met inside a run and the remainder of a block.
TEST(ZoneReader, MonoLinearReadsFollowThePositionSampleBySample)
{
    std::vector<int16_t> data(400);
    for (size_t k = 0; k < data.size(); ++k)
        data[k] = int16_t((k * 7919) % 20000) - 10000;
    struct Case {
        int32_t loopType;
        float step;
        int32_t frames;
        bool scaled;
    };
    // The short blocks cannot reach an end: they read in runs of four, and one left over.
    for (const Case c : {Case{1, 0.73f, 203, false}, Case{1, 1.37f, 150, true}, Case{0, 1.91f, 203, true},
                         Case{0, 0.5f, 250, false}, Case{1, 0.73f, 37, true}, Case{0, 1.91f, 45, false},
                         Case{1, 1.0f, 8, false}}) {
        SCOPED_TRACE(std::to_string(c.loopType) + " " + std::to_string(c.step));
        TZoneReadState z;
        z.Step = c.step;
        z.LoopStart = 40;
        z.LoopEnd = 90;
        z.End = c.loopType == 0 ? 120 : 300;
        z.VolumeScale = 0.25f;
        z.Position = 3.3f;
        std::vector<float> got(size_t(c.frames), -1.0f), want(size_t(c.frames), 0.0f);
        ChooseZoneReader(false, c.loopType, c.scaled)(z, data.data(), got.data(), nullptr, c.frames);
        float pos = 3.3f;
        const float scale = c.scaled ? 0.25f : 1.0f;
        bool ended = false;
        for (int32_t n = 0; n < c.frames; ++n) {
            const int32_t i = int32_t(pos);
            const float x = pos - float(i), y0 = data[size_t(i)], y1 = data[size_t(i) + 1];
            want[size_t(n)] = (y0 + x * (y1 - y0)) * scale;
            pos += c.step;
            if (c.loopType == 1 && pos >= 90.0f) pos -= 50.0f;
            if (c.loopType == 0 && pos >= 120.0f) {
                ended = true;
                break;
            }
        }
        EXPECT_EQ(got, want);
        EXPECT_EQ(z.Ended, ended ? 1 : 0);
        EXPECT_EQ(z.Position, pos);
    }
}

// Forward loops crossed within a block, short ones many times and one far into the data at a
// step below a unit in the last place of its positions: every kernel and layout gives the
// frames its kernel gives at the positions that adding the step and wrapping sample by sample
// reach.
TEST(ZoneReader, ForwardLoopCrossingsFollowThePositionSampleBySample)
{
    struct Case {
        int32_t loopStart, loopEnd;
        float start, step;
        int32_t frames;
    };
    const Case cases[] = {{40, 43, 41.2f, 0.73f, 256}, {40, 41, 40.5f, 0.37f, 100}, {10, 90, 85.9f, 1.91f, 64},
                          {40, 44, 41.0f, 4.5f, 50},   {40, 200, 199.99f, 0.01f, 64},
                          {200000, 200060, 200050.3f, 0.0137f, 2000}, {200000, 200060, 200059.3f, 0.009f, 64}};
    struct Reader {
        const char* name;
        bool stereo;
        SampleReadRoutine kernel;
    };
    const Reader readers[] = {{"linear", false, nullptr},
                              {"stereo", true, nullptr},
                              {"cubic", false, &ReadMonoCubic},
                              {"osculating 6", false, &ReadMonoOsculating6}};
    std::vector<int16_t> data(2 * 200100);
    for (size_t k = 0; k < data.size(); ++k)
        data[k] = int16_t(int32_t((k * 7919) % 20000) - 10000);
    for (const Case& c : cases)
        for (const Reader& r : readers) {
            SCOPED_TRACE(std::string(r.name) + " " + std::to_string(c.loopEnd - c.loopStart) + " " +
                         std::to_string(c.step));
            TZoneReadState z;
            z.Step = c.step;
            z.LoopStart = c.loopStart;
            z.LoopEnd = c.loopEnd;
            z.End = c.loopEnd + 10;
            z.VolumeScale = 0.5f;
            z.Position = c.start;
            std::vector<float> gotL(size_t(c.frames), -1.0f), gotR(size_t(c.frames), -1.0f);
            std::vector<float> wantL(size_t(c.frames)), wantR(size_t(c.frames));
            ChooseZoneReader(r.stereo, 1, true, r.kernel)(z, data.data(), gotL.data(), gotR.data(), c.frames);
            const SampleReadRoutine kernel = r.kernel      ? r.kernel
                                             : r.stereo ? &ReadStereoLinear
                                                        : &ReadMonoLinear;
            float pos = c.start;
            for (size_t n = 0; n < size_t(c.frames); ++n) {
                float a, b;
                kernel(a, b, data.data(), pos);
                wantL[n] = a * 0.5f;
                wantR[n] = b * 0.5f;
                pos += c.step;
                if (pos >= float(c.loopEnd)) {
                    pos -= float(c.loopEnd - c.loopStart);
                    if (pos >= float(c.loopEnd)) pos = float(smp::WrapIntoLoop(pos, c.loopStart, c.loopEnd));
                }
            }
            EXPECT_EQ(gotL, wantL);
            if (r.stereo) {
                EXPECT_EQ(gotR, wantR);
            }
            EXPECT_EQ(z.Position, pos);
        }
}

// Block after block of a long mono read: positions that cross into the next power of two
// within a block, steps whose remainder is half a unit in the last place of the positions (a
// tie, rounded by parity), steps below half a unit far into the data that leave the position
// where it is, and steps longer than the position: each sample is the one at the position
// adding the step sample by sample reaches.
TEST(ZoneReader, BlocksOfMonoReadsFollowThePositionAcrossPowersOfTwo)
{
    struct Case {
        const char* what;
        float start, step;
        int32_t blocks;
    };
    const Case cases[] = {
        {"crossing 1024 and 2048", 1000.37f, 1.3719f, 60},
        {"a tie below 2048", 1500.0f + 0x1p-13f, 1.0f + 0x1p-14f, 20},
        {"a tie below 4096, past it", 4000.0f + 0x1p-12f, 2.0f + 0x1p-13f, 20},
        {"below half a unit", 3000000.25f, 0.1f, 5},
        {"half a unit exactly", 3000000.0f, 0.125f, 5},
        {"from zero", 0.0f, 0.7f, 5},
        {"a step beyond the position", 1.5f, 3.9f, 20},
        {"an octave up", 65530.0f, 2.0000153f, 10},
    };
    constexpr int32_t kBlock = 44;
    std::vector<int16_t> data(3000400);
    for (size_t k = 0; k < data.size(); ++k)
        data[k] = int16_t(int32_t((k * 7919) % 20000) - 10000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TZoneReadState z;
        z.Step = c.step;
        z.LoopStart = 0;
        z.LoopEnd = z.End = int32_t(data.size()) - 8;
        z.VolumeScale = 0.5f;
        z.Position = c.start;
        float pos = c.start;
        for (int32_t b = 0; b < c.blocks; ++b) {
            std::vector<float> got(kBlock, -1.0f), want(kBlock);
            ChooseZoneReader(false, 1, true)(z, data.data(), got.data(), nullptr, kBlock);
            for (float& w : want) {
                float unused;
                ReadMonoLinear(w, unused, data.data(), pos);
                w *= 0.5f;
                pos += c.step;
            }
            ASSERT_EQ(got, want) << b;
            ASSERT_EQ(z.Position, pos) << b;
        }
    }
}

TEST(ZoneReader, StereoEqualsEachChannelReadAsMono)
{
    constexpr int kFrames = 64;
    std::vector<int16_t> l(kFrames + 8, 0), r(kFrames + 8, 0), both(2 * (kFrames + 8), 0);
    for (int k = 0; k < kFrames; ++k) {
        l[size_t(k)] = int16_t((k * 7919) % 2001 - 1000);
        r[size_t(k)] = int16_t((k * 104729) % 3001 - 1500);
        both[size_t(2 * k)] = l[size_t(k)];
        both[size_t(2 * k + 1)] = r[size_t(k)];
    }
    for (int32_t loop : {0, 1, 2, 3})
        for (bool scaled : {false, true}) {
            SCOPED_TRACE(std::to_string(loop) + (scaled ? " scaled" : ""));
            TZoneReadState zs, zl, zr;
            for (TZoneReadState* z : {&zs, &zl, &zr}) {
                z->Step = 1.37f;
                z->LoopStart = 20;
                z->LoopEnd = 50;
                z->End = kFrames;
                z->VolumeScale = 0.5f;
            }
            constexpr int32_t kBlock = 100;
            std::vector<float> sl(kBlock), sr(kBlock), ml(kBlock), mr(kBlock), unused(kBlock);
            ChooseZoneReader(true, loop, scaled)(zs, both.data(), sl.data(), sr.data(), kBlock);
            ChooseZoneReader(false, loop, scaled)(zl, l.data(), ml.data(), unused.data(), kBlock);
            ChooseZoneReader(false, loop, scaled)(zr, r.data(), mr.data(), unused.data(), kBlock);
            EXPECT_EQ(sl, ml);
            EXPECT_EQ(sr, mr);
            EXPECT_EQ(zs.Position, zl.Position);
        }
}

TEST(ZoneReader, ScaledReadsApplyTheVolumeScale)
{
    const std::vector<int16_t> data = Ramp(20);
    TZoneReadState plain, scaled;
    plain.End = scaled.End = 20;
    plain.LoopEnd = scaled.LoopEnd = 20;
    scaled.VolumeScale = plain.VolumeScale = 0.25f;
    std::vector<float> a(8), b(8);
    ChooseZoneReader(false, 1, false)(plain, data.data(), a.data(), nullptr, 8);
    ChooseZoneReader(false, 1, true)(scaled, data.data(), b.data(), nullptr, 8);
    for (size_t n = 0; n < a.size(); ++n)
        EXPECT_FLOAT_EQ(b[n], 0.25f * a[n]);
}

} // namespace

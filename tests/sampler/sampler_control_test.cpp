/*
 * Pins down how a sample reader is chosen, what the readers return at fractional positions, and
 * how a sampler control handles source changes and note phases. The reader tests call the routines
 * directly on small arrays with hand-computable results. The control tests set public fields to
 * marker values, call one method and look at which fields moved. Interpolation quality lives in
 * process-wide variables, so the test that changes them restores them through a scope object. The
 * control tests are sequences: later expectations rest on the state left by earlier calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sampler/sample_read.h"
#include "sampler/sampler_control.h"

namespace {

// Copies both globals when constructed and puts them back in the destructor, so a test that leaves
// early still hands the next test the old quality settings. It has to be declared before the first
// write to either global.
struct QualityScope {
    uint8_t savedDefault = DefaultInterpolation;
    int32_t savedForce = ForceBestInterpolation;
    ~QualityScope()
    {
        DefaultInterpolation = savedDefault;
        ForceBestInterpolation = savedForce;
    }
};

TEST(SampleRead, QualityChoosesTheRoutine)
{
    QualityScope scope;
    struct Case {
        uint8_t own, defaultQuality;
        bool exporting;
        int32_t channels;
        SampleReadRoutine expected;
    };
    // An own quality of 0 falls back to the default: 0 with default 3 gives cubic. A nonzero one
    // wins over it: 6 with default 1 is still cubic. The value 9 gives linear although the default
    // 3 would give cubic, so it is not treated like 0.
    const Case cases[] =
        {
            {0, 3, false, 1, &ReadMonoCubic},    {0, 3, false, 2, &ReadStereoCubic},
            {9, 3, false, 1, &ReadMonoLinear},   {0, 0, false, 2, &ReadStereoLinear},
            {1, 3, false, 1, &ReadMonoNearest},  {1, 3, false, 2, &ReadStereoNearest},
            {2, 6, false, 2, &ReadStereoLinear}, {6, 1, false, 1, &ReadMonoCubic},
            {1, 1, true, 1, &ReadMonoCubic},     {2, 2, true, 2, &ReadStereoCubic},
            {1, 3, false, 4, &ReadStereoLinear}, // another channel count keeps the routine
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.own) + "/" + std::to_string(c.defaultQuality) + "/" + std::to_string(c.channels) +
                     (c.exporting ? " exporting" : ""));
        DefaultInterpolation = c.defaultQuality;
        ForceBestInterpolation = 0;
        // While an export runs the best routine is expected whatever the sample asks for: own 1
        // alone gives nearest, here cubic. The flag is cleared within the same pass, or the rows
        // after it would be judged as exporting.
        if (c.exporting) smp::SetExportRunning(true);
        EXPECT_EQ(ChooseSampleReader(c.own, c.channels, &ReadStereoLinear), c.expected);
        if (c.exporting) smp::SetExportRunning(false);
        EXPECT_EQ(ForceBestInterpolation, 0);
    }
}

TEST(SampleRead, RoutinesReadTheFramesTheyShould)
{
    // Frame k holds 100 k on the left; the right channel is silent.
    std::vector<int16_t> mono, stereo;
    // Stereo data is interleaved, so frame k has its left value at index 2k and its right one at
    // 2k + 1.
    for (int k = 0; k < 8; ++k) {
        mono.push_back(int16_t(100 * k));
        stereo.push_back(int16_t(100 * k));
        stereo.push_back(0);
    }
    struct Case {
        const char* what;
        SampleReadRoutine read;
        const std::vector<int16_t>* data;
        float position, left;
    };
    const Case cases[] = {
        {"mono nearest half to even, down", &ReadMonoNearest, &mono, 2.5f, 200},
        {"mono nearest half to even, up", &ReadMonoNearest, &mono, 3.5f, 400},
        {"mono nearest", &ReadMonoNearest, &mono, 2.9f, 300},
        {"stereo nearest takes the integer part", &ReadStereoNearest, &stereo, 2.9f, 200},
        {"mono linear", &ReadMonoLinear, &mono, 2.25f, 225},
        {"stereo linear", &ReadStereoLinear, &stereo, 5.5f, 550},
        // A ramp is reproduced exactly by the cubic away from the start.
        {"mono cubic on a ramp", &ReadMonoCubic, &mono, 3.5f, 350},
        {"stereo cubic on a ramp", &ReadStereoCubic, &stereo, 4.75f, 475},
        // At the start frame 0 stands in for frame -1: ym1 = y0 = 0, y1 = 100, y2 = 200:
        // c1 = 50, c2 = 100, c3 = -50, v = 0.25 (50 + 0.25 (100 - 12.5)) = 17.96875.
        {"mono cubic at 0.25 uses frame 0 twice", &ReadMonoCubic, &mono, 0.25f, 17.96875f},
        {"stereo cubic at 0.25 uses frame 0 twice", &ReadStereoCubic, &stereo, 0.25f, 17.96875f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No row expects -1, so a routine that leaves an output unwritten fails.
        float left = -1, right = -1;
        c.read(left, right, c.data->data(), c.position);
        EXPECT_FLOAT_EQ(left, c.left);
        // A mono routine has to write its one value to both outputs; the stereo data has zeros on
        // the right.
        EXPECT_FLOAT_EQ(right, c.data == &mono ? c.left : 0.0f);
    }
}

TEST(SampleRead, OsculatingKernelsMatchTheirFormulas)
{
    // Expected values from an independent evaluation of the kernels' formulas.
    const int16_t data[] = {0, 100, -50, 300, 20, 0, 0, 0, 0};
    struct Case {
        SampleReadRoutine read;
        float position, expected;
    };
    const Case cases[] = {
        {&ReadMonoOsculating4, 2.5f, 133.125f},
        {&ReadMonoOsculating4, 0.25f, 20.751953125f}, // frame 0 stands in before the start
        {&ReadMonoOsculating6, 2.5f, 134.765625f},
        {&ReadMonoOsculating6, 1.75f, -53.840332f},
        {&ReadMonoOsculating4, 3.0f, 300.0f}, // a whole frame reads that frame
        {&ReadMonoOsculating6, 3.0f, 300.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        float left = 0, right = 0;
        c.read(left, right, data, c.position);
        EXPECT_NEAR(left, c.expected, 1e-3f);
        EXPECT_EQ(left, right);
    }
    // Both reproduce a ramp exactly.
    const int16_t ramp[] = {0, 10, 20, 30, 40, 50, 60, 70};
    for (SampleReadRoutine read : {&ReadMonoOsculating4, &ReadMonoOsculating6}) {
        float left = 0, right = 0;
        read(left, right, ramp, 3.3f);
        EXPECT_NEAR(left, 33.0f, 1e-3f);
    }
}

TEST(SamplerControl, SettersThatChangeNothingDoNothing)
{
    TDSPSamplerControl c;
    EXPECT_EQ(c.BankNumber, -1);
    EXPECT_EQ(c.PresetMode, 1);
    EXPECT_FLOAT_EQ(c.Gain, 1.0f);
    // A new control has bank -1, so this first source counts as a change and becomes pending.
    c.UpdateSource(2, 5, false, 0, 7);
    EXPECT_EQ(c.SourcePending, 1);
    c.SourcePending = 0;
    // The value 3 is a marker: a real source change sets the position to -1, so 3 afterwards shows
    // that the repeated call left it alone.
    c.RunPosition = 3;
    c.UpdateSource(2, 5, false, 0, 7);
    EXPECT_EQ(c.SourcePending, 0);
    EXPECT_EQ(c.RunPosition, 3);
    struct Case {
        intptr_t bank, program;
        bool force;
        uint8_t percussion;
        int32_t number;
    };
    // Each row differs from the source 2, 5, false, 0, 7 in one argument. The third has the same
    // source and only sets force, which must restart it all the same.
    for (const Case& k : {Case{3, 5, false, 0, 7}, Case{2, 6, false, 0, 7}, Case{2, 5, true, 0, 7},
                          Case{2, 5, false, 1, 7}, Case{2, 5, false, 0, 8}}) {
        // The row before left another source behind; without this reset the next row could differ
        // in more than its one argument.
        c.SetSource(2, 5, 0, 7);
        c.SourcePending = 0;
        c.RunPosition = 3;
        c.UpdateSource(k.bank, k.program, k.force, k.percussion, k.number);
        EXPECT_EQ(c.SourcePending, 1);
        EXPECT_EQ(c.RunPosition, -1);
    }
    c.SetIgnoreInstrEnv(0);
    EXPECT_EQ(c.IgnoreInstrEnv, 0);
    c.SetIgnoreInstrEnv(1);
    EXPECT_EQ(c.IgnoreInstrEnv, 1);
}

TEST(SamplerControl, NoteStateAndWorkBuffer)
{
    TDSPSamplerControl a, b;
    a.Elapsed = 40;
    b.NotePhase = TNotePhase::Finished;
    b.ReleaseTicks = 9;
    // The receiver starts out finished with 9 release ticks. Taking over must carry the elapsed
    // time across, yet leave a started, held note with no release under way.
    b.TakeOver(a);
    EXPECT_EQ(b.Elapsed, 40);
    EXPECT_EQ(b.ReleaseTicks, 0);
    EXPECT_EQ(b.Started, 1);
    EXPECT_EQ(b.NotePhase, TNotePhase::Held);
    b.ResetPlayState();
    EXPECT_EQ(b.Elapsed, 0);
    EXPECT_EQ(b.Started, 0);
    b.ReleaseDone = 1;
    b.ReleaseTicks = 7;
    b.NoteOff();
    EXPECT_EQ(b.NotePhase, TNotePhase::Released);
    EXPECT_EQ(b.ReleaseDone, 0);
    EXPECT_EQ(b.ReleaseTicks, 0);
    b.Elapsed = 12;
    b.EndNote();
    EXPECT_EQ(b.NotePhase, TNotePhase::Finished);
    EXPECT_EQ(b.Elapsed, 0);
    b.NoteOff(); // a finished note stays finished
    EXPECT_EQ(b.NotePhase, TNotePhase::Finished);
    // The expected offset 12 is 72 - 60, so the bit at 0x10000 must not reach the result.
    b.SetKey(0x10000 + 72);
    b.TickCount = 5;
    b.StartNote();
    EXPECT_EQ(b.KeyOffset, 12);
    EXPECT_EQ(b.TickCount, 0);
    for (int rate : {44100, 48000}) {
        // The work buffer covers a whole number of frames per millisecond, rounded down: 44 at
        // 44100 and 48 at 48000. It must be all zeros after each change of rate.
        b.SetSampleRate(rate, -1);
        SCOPED_TRACE(rate);
        EXPECT_EQ(b.WorkFrames(), rate / 1000);
        for (float v : b.WorkBuffer)
            ASSERT_EQ(v, 0.0f);
    }
}

} // namespace

// The multi-source oscillator: the directly rendered sources, the modulation inputs, the stage
// chain, note start and the control hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "cards/pam/pam_osc.h"
#include "dsp/multi_filter.h"
#include "foundation/signal_blocks.h"
#include "render_scope.h"
#include "sampler/sampler.h"
#include "sampler/sampler_banks.h"
#include "sampler/sampler_control.h"
#include "synthengine/voices.h"
#include "support/osc_rig.h"

using namespace pam;

namespace {

// kMs is the block length in samples, so a render of n blocks gives n x kMs values.
constexpr int32_t kRate = pam_test::kRigRate, kMs = pam_test::kRigMs;
using pam_test::RisingCrossings;

struct Rig : pam_test::OscRig {
    explicit Rig(int16_t Source = kXFree) : OscRig(Source) {}
    // The previous state of the voice goes into the trigger and, with the note mode, decides
    // whether the phases restart.
    void Start(uint8_t PrevState = kVoiceFree) { StartNote(PrevState); }
};

TEST(PAMOscSources, XFreeRunsAtTheNotesFrequency)
{
    for (float note : {57.0f, 69.0f, 81.0f}) {
        Rig r(kXFree);
        r.s.XWave = 6; // sine
        r.osc.ApplyResources();
        r.osc.SetPitch(note);
        r.Start();
        const std::vector<float> x = r.Render(1000);
        const double seconds = double(x.size()) / kRate;
        const double hz = 440.0 * std::exp2((note - 69.0) / 12.0);
        // The count is compared with the number of periods in the render. The phases at both ends
        // may add or drop one crossing, hence a tolerance of 1.5 crossings instead of one in Hz.
        EXPECT_NEAR(RisingCrossings(x), hz * seconds, 1.5) << note;
        EXPECT_GT(*std::max_element(x.begin(), x.end()), 0.9f);
    }
}

TEST(PAMOscSources, NoiseReadsTheTableAndWrapsAt16384)
{
    Rig r(kNoise);
    r.s.Phase = 0.5f;
    r.Start(); // a new oscillator has a restart pending: the phases reset
    EXPECT_FLOAT_EQ(r.osc.NoisePos, 8192.0f);
    // Four samples before the end of the table, so the wrap falls inside this block and the
    // position ends at kMs - 4.
    r.osc.NoisePos = 16380.0f;
    const std::vector<float> x = r.Render(1);
    for (int32_t i = 0; i < kMs; ++i) {
        const int32_t at = (16380 + i) % kNoiseWrap;
        // The read moves by whole entries without interpolation, so the values must be identical
        // and not merely near.
        ASSERT_EQ(x[size_t(i)], NoiseTable[at]) << i;
    }
    EXPECT_FLOAT_EQ(r.osc.NoisePos, float(16380 + kMs - kNoiseWrap));
}

TEST(PAMOscSources, WhiteIsBoundedAndRepeatsWithItsSeed)
{
    // The generator is injected before the note starts, so the seed alone determines the output.
    auto render = [](uint32_t Seed) {
        Rig r(kWhite);
        TPAMRandom random(Seed);
        r.osc.Random = &random;
        r.Start();
        return r.Render(50);
    };
    const std::vector<float> a = render(7), b = render(7), c = render(8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // The range is half open: -1 may occur, +1 may not.
    for (float v : a)
        ASSERT_TRUE(v >= -1.0f && v < 1.0f) << v;
    const double mean = std::accumulate(a.begin(), a.end(), 0.0) / double(a.size());
    // The seed is fixed, so this bound gives the same verdict on every run and cannot fail by
    // chance.
    EXPECT_NEAR(mean, 0.0, 0.05);
}

TEST(PAMOscSources, SamplerbankPlaysAZoneOfTheDefaultBankAndStereoLeavesZeros)
{
    TSampler sampler;
    sampler.LoadDefaultBank("SAMPLERBANKFX");
    // An empty bank list would make the silence expected for channel 3 prove nothing, so the test
    // stops here.
    ASSERT_GT(sampler.Banks.Count(), 0);
    for (int32_t channel : {0, 1, 2, 3}) {
        Rig r(kSamplerbank);
        r.s.Sampler = &sampler;
        r.s.SamplerChannel = channel;
        r.osc.ApplyResources();
        ASSERT_NE(r.osc.SamplerVoice, nullptr);
        // The sampler voice exists only once the resources are applied. The mark then asks for its
        // configuration, before the pitch is set and the note starts.
        r.osc.MarkSamplerReconfigure();
        r.osc.SetPitch(60.0f);
        r.Start();
        const std::vector<float> x = r.Render(100);
        // The comparison is by magnitude, so a zone whose largest excursion is negative is still
        // measured.
        const float peak = std::fabs(
            *std::max_element(x.begin(), x.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); }));
        if (channel == 3)
            EXPECT_EQ(peak, 0.0f);
        else
            EXPECT_GT(peak, 0.001f) << channel;
    }
}

// Stands in for the card's input port. The callbacks get the rig back as an untyped owner pointer,
// and the block is interleaved, left then right. Count returns 1, so 0 is the one valid input
// index.
struct InputRig {
    std::vector<float> stereo;
    static int32_t Count(void* O) { return 1; }
    static const float* Block(void* O, int32_t) { return static_cast<InputRig*>(O)->stereo.data(); }
};

TEST(PAMOscSources, AudioInReadsTheInjectedBlockByChannel)
{
    InputRig in;
    for (int32_t i = 0; i < kMs; ++i) {
        in.stereo.push_back(float(i));         // left
        in.stereo.push_back(-2.0f * float(i)); // right
    }
    TPAMAudioInputs inputs{&in, &InputRig::Count, &InputRig::Block};
    struct Case {
        int32_t Channel, Index;
        // Channel 0 is the mean of both sides: (i - 2i) / 2 = -0.5i, so sample 10 gives -5. An
        // index of 1 or -1, or an unknown channel such as 5, gives silence.
        float Expect(int32_t i) const
        {
            if (Index != 0) return 0.0f;
            switch (Channel) {
            case 0:
                return -0.5f * float(i);
            case 1:
                return float(i);
            case 2:
                return -2.0f * float(i);
            case 3:
                return 7.0f; // stereo: the card reads the port itself, the block stays
            default:
                return 0.0f;
            }
        }
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{3, 0}, Case{5, 0}, Case{0, 1}, Case{0, -1}}) {
        Rig r(kAudioIn);
        r.s.AudioInputs = &inputs;
        r.s.AudioInChannel = c.Channel;
        r.s.AudioInIndex = c.Index;
        r.Start();
        // A prefill that is not zero separates a block written with silence from one left alone,
        // which is what the stereo case expects.
        std::fill(r.block.begin(), r.block.end(), 7.0f);
        const std::vector<float> x = r.Render(1);
        for (int32_t i = 0; i < kMs; ++i)
            ASSERT_FLOAT_EQ(x[size_t(i)], c.Expect(i)) << c.Channel << " " << c.Index << " " << i;
    }
}

TEST(PAMOscSources, ASourceAbove10AndATableSourceRenderSilenceThroughTheChain)
{
    for (int16_t source : {int16_t(11), int16_t(kPAM)}) {
        Rig r(source);
        r.s.Func1Kind = 2; // tanh(0) stays 0
        r.osc.SelectRoutines();
        r.Start();
        // The 3s must be gone afterwards, so the oscillator has to clear the block itself before
        // its chain runs on it.
        std::fill(r.block.begin(), r.block.end(), 3.0f);
        const std::vector<float> x = r.Render(2);
        EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](float v) { return v == 0.0f; })) << source;
    }
}

// ---- stages ----

// Each stage writes its own mark so the order is visible: Abs, tanh and pitch shift.
TEST(PAMOscStages, StagesRunInTheirOrderAndTheLaterOfATieWins)
{
    Rig r(kAudioIn);
    r.s.Func1Kind = 1;
    r.s.Func2Kind = 2;
    struct Case {
        int32_t Func1, Func2;
        float In, Out;
    };
    // tanh(|x|) vs |tanh(x)| agree; Abs after tanh of a negative differs from tanh after Abs
    // only in sign, which shows the order.
    for (const Case c : {Case{0, 1, -1.0f, std::tanh(1.0f)}, Case{1, 0, -1.0f, std::fabs(std::tanh(-1.0f))}}) {
        // StageOrder is indexed by stage and holds the slot, so the table read in slot order gives
        // the running order. It takes effect when SelectRoutines builds the table.
        r.s.StageOrder[kStageFunc1] = c.Func1;
        r.s.StageOrder[kStageFunc2] = c.Func2;
        r.osc.SelectRoutines();
        EXPECT_EQ(r.osc.Stages[size_t(c.Func1)], &TDSPPAMOsc::StageAbs);
        EXPECT_EQ(r.osc.Stages[size_t(c.Func2)], &TDSPPAMOsc::StageTanh);
        EXPECT_EQ(r.osc.ChainRunner, &TDSPPAMOsc::RunStages);
    }
    // A tie: Func2 is evaluated after Func1 and takes the slot; Func1 does not run.
    r.s.StageOrder[kStageFunc1] = 5;
    r.s.StageOrder[kStageFunc2] = 5;
    r.osc.SelectRoutines();
    EXPECT_EQ(r.osc.Stages[5], &TDSPPAMOsc::StageTanh);
    std::vector<float> b(kMs, -1.0f);
    r.osc.RunStages(b.data());
    // The negative sign is the evidence: if Abs had run as well, the result would be positive.
    EXPECT_FLOAT_EQ(b[0], std::tanh(-1.0f));
    // Nothing enabled: no runner.
    r.s.Func1Kind = 0;
    r.s.Func2Kind = 0;
    r.osc.SelectRoutines();
    // The runner is not left null when nothing is enabled: NoStage takes the place of RunStages.
    EXPECT_EQ(r.osc.ChainRunner, &TDSPPAMOsc::NoStage);
}

TEST(PAMOscStages, TanhStageMatchesTheLibrary)
{
    Rig r;
    std::vector<float> b = {-3.0f, -0.5f, 0.0f, 0.25f, 2.0f, 40.0f};
    // The stage works on a whole block, so the six test values are padded to kMs. The value 40
    // lies where tanh is 1 in float, which checks that large inputs saturate and do not overflow.
    b.resize(kMs, 0.0f);
    const std::vector<float> in = b;
    r.osc.StageTanh(b.data());
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(b[i], std::tanh(in[i]), 1e-6f) << in[i];
}

// ---- the table frame: detune voices, FM and sync inputs ----

struct Counting : TDSPPAMOsc {
    // Each replacement routine counts its calls and writes nothing, so the test sees which voices
    // are run, not how they sound.
    int32_t main = 0, d1 = 0, d2 = 0;
    float lastInc = 0.0f;
    void Main(float*, float&, float Inc)
    {
        ++main;
        lastInc = Inc;
    }
    void D1(float*, float&, float Inc)
    {
        ++d1;
        lastInc = Inc;
    }
    void D2(float*, float&, float) { ++d2; }
};

TEST(PAMOscFrame, DetuneCountChoosesHowManyRoutinesRun)
{
    struct Case {
        int32_t Detunes;
        bool Sync;
        int32_t Main, D1, D2;
    };
    // The number of detune voices adds routines one by one, and an active sync input leaves only
    // the main routine, even with two detunes set.
    for (const Case c :
         {Case{0, false, 1, 0, 0}, Case{1, false, 1, 1, 0}, Case{2, false, 1, 1, 1}, Case{2, true, 1, 0, 0}}) {
        InitSignalBlocks();
        TDSPRateInfo info = MakeRateInfo(kRate, kMs);
        TPAMOscSettings s;
        s.Enabled = 1;
        s.Source = kXStatic;
        s.DetuneCount = c.Detunes;
        s.SyncActive = c.Sync;
        Counting osc;
        osc.SetSettings(&s);
        osc.SetInfo(info);
        osc.Prepare();
        osc.BuildTable(); // a first build chooses the routines for its length
        // These must follow the build, which would otherwise overwrite them with its own choice.
        // The cast to the base class's pointer type is valid because the object they are called on
        // is a Counting.
        osc.MainRoutine = static_cast<TDSPPAMOsc::Routine>(&Counting::Main);
        osc.Detune1Routine = static_cast<TDSPPAMOsc::Routine>(&Counting::D1);
        osc.Detune2Routine = static_cast<TDSPPAMOsc::Routine>(&Counting::D2);
        std::vector<float> b(kMs + kBlockSpareSamples);
        osc.ProcessInPlace(b.data());
        EXPECT_EQ(osc.main, c.Main) << c.Detunes << c.Sync;
        EXPECT_EQ(osc.d1, c.D1) << c.Detunes << c.Sync;
        EXPECT_EQ(osc.d2, c.D2) << c.Detunes << c.Sync;
    }
}

TEST(PAMOscFrame, IncrementsAreCappedAt0999)
{
    Rig r(kXStatic);
    r.osc.SetPitch(200.0f); // about 83 kHz
    // The increment is in cycles per sample. The cap keeps one step below a whole cycle, however
    // high the pitch.
    EXPECT_FLOAT_EQ(r.osc.Increment, kMaxIncrement);
    r.s.DetuneCount = 1;
    r.s.Detune1 = 12.0f;
    r.Render(1);
    // The detune voice works out its own increment during the block and needs its own cap.
    EXPECT_FLOAT_EQ(r.osc.Detune1Inc, kMaxIncrement);
    r.osc.SetPitch(69.0f);
    r.s.Detune1 = 12.0f;
    r.Render(1);
    // Twelve semitones above 440 Hz is 880 Hz. The increment must follow the lowered pitch and not
    // stay at the cap.
    EXPECT_NEAR(r.osc.Detune1Inc, 880.0f / float(kRate), 1e-5f);
}

// An FM rig: a table source with FM on and two source blocks of constants.
struct FMRig : Rig {
    // The amounts and both source blocks belong to the rig, and the settings point to them. The
    // constants 0.5 and 0.25 differ, so swapped sources show in the sum.
    std::array<float, kOscCount> amounts{};
    std::vector<float> a = std::vector<float>(kMs, 0.5f), b = std::vector<float>(kMs, 0.25f);
    FMRig() : Rig(kXStatic)
    {
        s.FMEnabled = 1;
        s.FMActive = 1;
        s.FMAmp = 1.0f;
        s.FMAmounts = amounts.data();
        s.SourceBlocks[0] = a.data();
        s.SourceBlocks[1] = b.data();
        s.SourceLastIndex[0] = s.SourceLastIndex[1] = kMs - 1;
        osc.ApplyResources();
        // FMIn has its size only after the resources are applied with FM enabled, so this fill
        // comes last. The 9s show whether a block of zeros was really written.
        std::fill(osc.FMIn.begin(), osc.FMIn.end(), 9.0f);
    }
};

TEST(PAMOscFrame, FMInputCombinesSourcesByMode)
{
    const float pi2 = 2.0f * 3.14159265f;
    struct Case {
        int32_t Mode;
        float A0, A1, Expect;
    };
    // An amount of 0.005 or less counts as off. Add and sub give 0.1 and 0 from products of 0.05
    // each. "Mul" scales each amount by a further 0.1: one source gives 0.005, two give 0.005 x
    // 0.005 = 0.000025. In the sine mode 0.5 lands on a zero and 0.25 on the crest, so the pair
    // gives 0.2.
    for (const Case c : {
             Case{0, 0.005f, 0.004f, 0.0f},                   // both at the threshold: zero block
             Case{0, 0.006f, 0.0f, 0.5f * 0.006f},            // one above
             Case{0, 0.1f, 0.2f, 0.5f * 0.1f + 0.25f * 0.2f}, // add
             Case{1, 0.1f, 0.2f, 0.5f * 0.1f - 0.25f * 0.2f}, // sub
             Case{2, 0.1f, 0.0f, 0.5f * 0.1f * 0.1f},         // one "Mul" source
             Case{2, 0.1f, 0.2f, (0.5f * 0.01f) * (0.25f * 0.02f)},
             Case{3, 0.1f, 0.0f, std::sin(pi2 * 0.5f) * 0.1f},
             Case{3, 0.1f, 0.2f, std::sin(pi2 * 0.5f) * 0.1f + std::sin(pi2 * 0.25f) * 0.2f},
         }) {
        FMRig r;
        r.s.FMMixMode = c.Mode;
        r.amounts[0] = c.A0;
        r.amounts[1] = c.A1;
        r.Render(1);
        for (int32_t i = 0; i < kMs; ++i)
            ASSERT_NEAR(r.osc.FMIn[size_t(i)], c.Expect, 1e-6f) << c.Mode << " " << c.A0 << " " << c.A1;
    }
}

TEST(PAMOscFrame, SyncSinHasNoTwoPiFactor)
{
    FMRig r;
    r.s.FMActive = 0;
    r.s.SynchEnabled = 1;
    r.s.SyncActive = 1;
    r.s.SynchAmp = 1.0f;
    r.s.SynchMixMode = 3;
    r.s.SyncAmounts = r.amounts.data();
    r.s.SourceLastIndex[kSyncSourceBase] = kMs - 1;
    // The FM rig applied its resources before sync was enabled, so a second call is needed to
    // create SyncIn.
    r.osc.ApplyResources();
    r.osc.Kernel.Length = 256;
    r.amounts[0] = 0.01f;
    r.Render(1);
    // The sync input is scaled to table entries: sin(0.5) x 0.01 x 256 is about 1.227. A factor of
    // two pi would give sin(pi), almost 0.
    EXPECT_NEAR(r.osc.SyncIn[0], std::sin(0.5f) * 0.01f * 256.0f, 1e-5f);
}

// ---- table upkeep and dynamic flags ----

TEST(PAMOscFrame, PeriodicModeRebuildsEveryFifthBlock)
{
    Rig r(kDynamic);
    r.s.PAMUpdateFrequency = 5;
    r.s.PAMUpdMode = 1;
    r.Start();
    r.Render(1); // serves the pending request
    EXPECT_EQ(r.osc.RebuildRequested.load(), 0);
    std::vector<int32_t> counters;
    for (int32_t b = 0; b < 10; ++b) {
        r.Render(1);
        counters.push_back(r.osc.RebuildCounter);
    }
    // The counter goes up once per block and falls back to 0 on the fifth, where the rebuild is
    // due. Ten blocks show two full rounds.
    EXPECT_EQ(counters, (std::vector<int32_t>{1, 2, 3, 4, 0, 1, 2, 3, 4, 0}));
    r.s.PAMUpdateFrequency = 0; // static
    // An update frequency of 0 makes even kDynamic static.
    EXPECT_FALSE(r.osc.UpdateDynamicFlags());
}

TEST(PAMOscFrame, HarmonicsModeDecidesWhichSourcesAreDynamic)
{
    struct Case {
        int16_t Source;
        int32_t Harmonics;
        bool Dynamic;
    };
    // With mode 0 the dynamic sources are rebuilt, with mode 2 the static table sources listed
    // here are too, and with mode 1 none of the listed ones. Noise stays static even with mode 2.
    for (const Case c : {Case{kXStatic, 0, false}, Case{kXStatic, 2, true}, Case{kShape, 2, true},
                         Case{kXStatic, 1, false}, Case{kDynamic, 0, true}, Case{kDynamic, 1, false},
                         Case{kImage, 1, false}, Case{kSamplerVWS, 0, true}, Case{kNoise, 2, false}}) {
        Rig r(c.Source);
        // A nonzero update frequency is needed, or each case would come out static whatever its
        // source and mode.
        r.s.PAMUpdateFrequency = 3;
        r.s.HarmonicsMode = c.Harmonics;
        EXPECT_EQ(r.osc.UpdateDynamicFlags(), c.Dynamic) << c.Source << " " << c.Harmonics;
    }
}

// ---- plain routines ----

TEST(PAMOscRoutines, ClipCurveKneeMeetsLineAndLimit)
{
    TPAMClipCurve c;
    // Without a knee the curve is the plain line up to the limit: 0.5 stays, 0.9 becomes 0.8 and
    // -0.9 becomes -0.8. Both knee coefficients are then zero.
    SetClipCurve(c, 1.0f, 0.0f, 0.8f); // smoothness 1: no knee
    EXPECT_EQ(c.P2, 0.0f);
    EXPECT_EQ(c.Q2, 0.0f);
    EXPECT_FLOAT_EQ(c.Apply(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(c.Apply(0.9f), 0.8f);
    EXPECT_FLOAT_EQ(c.Apply(-0.9f), -0.8f);
    SetClipCurve(c, 0.5f, 0.0f, 1.0f); // knee from 0.5 to 1.5
    // Just inside either end the knee must agree with its neighbour: the line y = x at 0.5 and the
    // limit 1 at 1.5. A mismatch would be a step in the curve, heard as a click.
    EXPECT_NEAR(c.Apply(0.5001f), 0.5001f, 1e-4f);
    EXPECT_NEAR(c.Apply(1.4999f), 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(c.Apply(2.0f), 1.0f);
    EXPECT_NEAR(c.Apply(-1.4999f), -1.0f, 1e-4f);
    // Starts below any output of this curve. The small allowance in the loop covers rounding on
    // the flat parts.
    float prev = -3.0f;
    for (float x = -2.0f; x <= 2.0f; x += 0.01f) { // monotone
        const float y = c.Apply(x);
        ASSERT_GE(y, prev - 1e-6f) << x;
        prev = y;
    }
    SetClipCurve(c, 0.5f, 0.5f, 0.0f); // clip floor and centre
    // A clip level of 0 is raised to 0.00001, and Upper follows from the raised value: 0.5 x
    // 0.00001 = 0.000005.
    EXPECT_FLOAT_EQ(c.Clip, 0.00001f);
    EXPECT_FLOAT_EQ(c.Upper, 0.000005f);
}

TEST(PAMOscRoutines, FillBasicWave)
{
    std::vector<float> d(4, 9.0f);
    // Four points are enough to tell the shapes apart: wave 4 is a triangle starting at -1, wave 2
    // a square with its high half first, and wave 3 a saw that rises by 2 / 4 per point and stops
    // short of 1.
    FillBasicWave(4, 4, d.data());
    EXPECT_EQ(d, (std::vector<float>{-1.0f, 0.0f, 1.0f, 0.0f}));
    FillBasicWave(2, 4, d.data());
    EXPECT_EQ(d, (std::vector<float>{1.0f, 1.0f, -1.0f, -1.0f}));
    FillBasicWave(3, 4, d.data());
    EXPECT_EQ(d, (std::vector<float>{-1.0f, -0.5f, 0.0f, 0.5f}));
    std::fill(d.begin(), d.end(), 9.0f);
    // A length of 0 must write nothing, so the 9s remain.
    FillBasicWave(1, 0, d.data());
    EXPECT_EQ(d, std::vector<float>(4, 9.0f));
    FillBasicWave(77, 4, d.data()); // unknown: sine
    // Entry 1 of 4 is a quarter period, where the sine is 1.
    EXPECT_NEAR(d[1], 1.0f, 1e-6f);
}

// ---- resources, note start, hooks ----

TEST(PAMOscResources, SourceChangeFreesAtTheNextBlock)
{
    Rig r(kXFree);
    r.osc.ApplyResources();
    ASSERT_NE(r.osc.PlainOsc, nullptr);
    ASSERT_NE(r.osc.CaptureOsc, nullptr);
    r.s.Source = kPAM;
    r.osc.MarkResourcesStale();
    EXPECT_NE(r.osc.PlainOsc, nullptr); // nothing happens before the block
    // The exchange happens while this block is rendered: the oscillators of the old source go and
    // the peak oscillators of the new one appear.
    r.Render(1);
    EXPECT_EQ(r.osc.PlainOsc, nullptr);
    EXPECT_EQ(r.osc.CaptureOsc, nullptr);
    for (const auto& p : r.osc.PeakOsc)
        EXPECT_NE(p, nullptr);
}

TEST(PAMOscResources, EachResourceExistsWhileItsSettingAsksForIt)
{
    struct Case {
        const char* Name;
        void (*Set)(TPAMOscSettings&);
        // Returns an element count for buffers, and 1 or 0 for objects held by pointer, so one
        // expected number serves both kinds.
        size_t (*Size)(const TDSPPAMOsc&);
        size_t Expect;
    };
    // The buffer lengths in milliseconds divide before they multiply: at 44100 Hz the pipe gets 44
    // x 500 = 22000 samples, not 22050. The last entry expects 0 because a pipe filter also needs
    // the pipe enabled.
    const Case cases[] = {
        {"pipe", [](TPAMOscSettings& s) { s.PipeEnabled = 1; }, [](const TDSPPAMOsc& o) { return o.PipeA.size(); },
         size_t(kRate / 1000 * 500)},
        {"string", [](TPAMOscSettings& s) { s.WGEnabled = 1; }, [](const TDSPPAMOsc& o) { return o.StringLoop.size(); },
         5000},
        {"smear",
         [](TPAMOscSettings& s) {
             s.RMActive = 1;
             s.RMMode = 2;
         },
         [](const TDSPPAMOsc& o) { return o.Smear[2].size(); }, size_t(kRate / 1000 * 10)},
        {"harmonics", [](TPAMOscSettings& s) { s.HarmonicsMode = 1; },
         [](const TDSPPAMOsc& o) { return o.Harmonics.size(); }, 2064},
        {"fm input", [](TPAMOscSettings& s) { s.FMEnabled = 1; }, [](const TDSPPAMOsc& o) { return o.FMIn.size(); },
         size_t(kMs + kBlockSpareSamples)},
        {"capture ring", [](TPAMOscSettings& s) { s.Source = kSamplerVWS; },
         [](const TDSPPAMOsc& o) { return o.CaptureRing.size(); }, 22050},
        {"fft", [](TPAMOscSettings& s) { s.FFTFilterEnabled = 1; },
         [](const TDSPPAMOsc& o) { return size_t(o.FFT != nullptr); }, 1},
        {"pitch shift", [](TPAMOscSettings& s) { s.PitchShiftMode = 1; },
         [](const TDSPPAMOsc& o) { return size_t(o.PitchShiftNode != nullptr); }, 1},
        {"pipe filter without pipe", [](TPAMOscSettings& s) { s.FilterOn[kPipeFlt1] = 1; },
         [](const TDSPPAMOsc& o) { return size_t(o.Filters[kPipeFlt1] != nullptr); }, 0},
    };
    for (const Case& c : cases) {
        Rig r(kNoise);
        c.Set(r.s);
        r.osc.ApplyResources();
        EXPECT_EQ(c.Size(r.osc), c.Expect) << c.Name;
        // Enabled overrides every other setting. The setting under test stays on, and its resource
        // must still be released by the next ApplyResources.
        r.s.Enabled = 0; // a disabled oscillator keeps nothing
        r.osc.ApplyResources();
        EXPECT_EQ(c.Size(r.osc), 0u) << c.Name;
        EXPECT_TRUE(r.osc.OutputCopy.empty()) << c.Name;
    }
}

TEST(PAMOscNoteStart, RstNoneKeepsPhasesAndTable)
{
    Rig r(kDynamic);
    r.s.NNMode = 4;
    r.Start(); // the pending restart of a new oscillator
    r.Render(3);
    // Planted values that a restart would set back to 0, so their survival shows that the note
    // left phase and table alone.
    r.osc.MainPhase = 0.3f;
    r.osc.RebuildCounter = 2;
    r.Start(kVoiceHeld);
    EXPECT_FLOAT_EQ(r.osc.MainPhase, 0.3f);
    EXPECT_EQ(r.osc.RebuildCounter, 2);
    EXPECT_EQ(r.osc.FirstBlock, 0);
    r.osc.MarkRestart(); // a pending restart still restarts
    r.Start(kVoiceHeld);
    EXPECT_FLOAT_EQ(r.osc.MainPhase, 0.0f);
    EXPECT_EQ(r.osc.FirstBlock, 1);
}

TEST(PAMOscNoteStart, RestartDecisionsByMode)
{
    struct Case {
        int32_t Mode;
        uint8_t Prev;
        bool Restart;
    };
    // Mode 1 restarts even from a held voice. Mode 2 needs the voice at least released, while mode
    // 3 does not restart from released but does from free. Mode 0 restarts from held here, and
    // mode 4 not even from free.
    for (const Case c : {Case{1, kVoiceHeld, true}, Case{2, kVoiceHeld, false}, Case{2, kVoiceReleased, true},
                         Case{3, kVoiceReleased, false}, Case{3, kVoiceFree, true}, Case{0, kVoiceHeld, true},
                         Case{4, kVoiceFree, false}}) {
        Rig r(kNoise);
        r.s.NNMode = c.Mode;
        // Uses up the restart that a new oscillator has pending. Otherwise the second start would
        // restart in every mode.
        r.Start();
        r.Render(1);
        // A quarter of the 16384-entry noise table is 4096. The phase is changed between the two
        // notes, so only a restart at the second can bring the position there.
        r.s.Phase = 0.25f;
        r.s.ResetNewNote = 1;
        r.Start(c.Prev);
        EXPECT_EQ(r.osc.FirstBlock != 0, c.Restart) << c.Mode << " " << int(c.Prev);
        EXPECT_EQ(r.osc.NoisePos == 4096.0f, c.Restart) << c.Mode << " " << int(c.Prev);
    }
}

TEST(PAMOscHooks, CutoffsFollowController74Not7)
{
    Rig r(kNoise);
    TPAMControllerRecord ctl;
    r.osc.Controller = &ctl;
    r.s.FilterOn[kFlt1] = 1;
    r.s.FilterCutoff[0] = 1000.0f;
    r.osc.ApplyResources();
    r.Start();
    EXPECT_FLOAT_EQ(r.osc.ScaledCutoff[0], 1000.0f);
    // Changing the record has no effect by itself. The scaled cutoff is renewed when a hook
    // reports controller 74, and then becomes 1000 x 0.5 = 500.
    ctl.CutoffFactor = 0.5f;
    r.osc.ControllerChanged(7);
    EXPECT_FLOAT_EQ(r.osc.ScaledCutoff[0], 1000.0f);
    r.osc.ControllerChanged(74);
    EXPECT_FLOAT_EQ(r.osc.ScaledCutoff[0], 500.0f);
    // The new factor is left unannounced, so the cutoff shows which setting number triggers the
    // update: the string filter's leaves 500, and 265 brings 1000 x 0.25 = 250.
    ctl.CutoffFactor = 0.25f;
    r.osc.FilterSettingChanged(174 + 356); // a string filter's cutoff: not a stage filter
    EXPECT_FLOAT_EQ(r.osc.ScaledCutoff[0], 500.0f);
    r.osc.FilterSettingChanged(265);
    EXPECT_FLOAT_EQ(r.osc.ScaledCutoff[0], 250.0f);
}

TEST(PAMOscHooks, KeyWindowBoundsAreIncluded)
{
    TSamplerNoteRecord note;
    struct Case {
        int16_t Key, Velocity;
        bool Inside;
    };
    // Both ends of the key range and the top velocity are inside. One step beyond is outside, and
    // a velocity of 101 fails even with the key in range.
    for (const Case c :
         {Case{40, 64, true}, Case{60, 100, true}, Case{39, 64, false}, Case{61, 64, false}, Case{50, 101, false}}) {
        Rig r(kNoise);
        r.s.KeyMin = 40;
        r.s.KeyMax = 60;
        r.s.VelMin = 1;
        r.s.VelMax = 100;
        note.Key = c.Key;
        note.Velocity = c.Velocity;
        r.osc.Note = &note;
        // The hook's return value is the verdict on the note: true when key and velocity both lie
        // inside the window.
        EXPECT_EQ(r.osc.NoteStartHook(), c.Inside) << c.Key << " " << c.Velocity;
    }
}

TEST(PAMOscPitch, SetPitchAndSetFrequencyClampAndFollowTheRate)
{
    Rig r;
    r.osc.SetFrequency(0.0f);
    // Zero is raised to a tiny positive value, which keeps the conversion from frequency to pitch
    // defined.
    EXPECT_FLOAT_EQ(r.osc.Frequency, 0.000000001f);
    r.osc.SetFrequency(1000000.0f);
    EXPECT_FLOAT_EQ(r.osc.Frequency, 600000.0f);
    EXPECT_FLOAT_EQ(r.osc.Increment, kMaxIncrement);
    r.osc.SetFrequency(440.0f);
    EXPECT_NEAR(r.osc.Pitch, 69.0f, 1e-4f);
    r.osc.SetPitch(81.0f);
    EXPECT_NEAR(r.osc.Frequency, 880.0f, 0.01f);
    TDSPRateInfo fast = MakeRateInfo(88200, 88);
    r.osc.SetInfo(fast);
    // Pitch 81 was already set at the old rate. Setting it again must still give the increment for
    // the new rate, the first time and when repeated.
    for (int32_t i = 0; i < 2; ++i) {
        r.osc.SetPitch(81.0f);
        EXPECT_NEAR(r.osc.Increment, 880.0f / 88200.0f, 1e-6f) << i;
    }
    r.osc.SetPitch(1000.0f); // clamped to 256
    // The formula counts from 6.875 Hz at pitch -3, so 256 gives 259 semitones above it, about
    // 21.6 MHz. That lies above SetFrequency's ceiling of 600000, so the two limits are separate.
    EXPECT_NEAR(r.osc.Frequency, 6.875f * std::exp2(259.0f / 12.0f), 1.0f);
}

TEST(PAMOscRender, AStartedOscillatorRendersWithoutAllocating)
{
    InputRig in;
    in.stereo.assign(2 * kMs, 0.25f);
    TPAMAudioInputs inputs{&in, &InputRig::Count, &InputRig::Block};
    TSampler sampler;
    sampler.LoadDefaultBank("SAMPLERBANKFX");
    // Each source renders through its own path, so the count is taken anew for each.
    for (int16_t source : {int16_t(kXFree), int16_t(kNoise), int16_t(kWhite), int16_t(kAudioIn), int16_t(kDynamic),
                           int16_t(kSamplerbank)}) {
        Rig r(source);
        r.s.Sampler = &sampler;
        r.osc.MarkSamplerReconfigure();
        r.s.AudioInputs = &inputs;
        r.s.AudioInMode = 1;
        r.s.Func1Kind = 2;
        r.s.PitchShiftMode = 1;
        r.s.FMEnabled = r.s.FMActive = 1;
        r.s.DetuneCount = 2;
        // Everything that may allocate, from buffers and routines to pitch and note start, is done
        // before the scope opens. Two blocks then serve requests still pending from the start.
        r.osc.ApplyResources();
        r.osc.SelectRoutines();
        r.osc.SetPitch(60.0f);
        r.Start();
        r.Render(2);
        tlv_test::RenderScope scope;
        for (int32_t b = 0; b < 20; ++b)
            r.osc.ProcessInPlace(r.block.data());
        EXPECT_EQ(scope.Allocations(), 0u) << source;
    }
}

} // namespace

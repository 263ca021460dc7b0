/*
 * Checks that a voice combiner adds up the sounding voices: how many it takes, in which order, and
 * with sources that are either live or held. Each test builds a design, sets both the voice count
 * and the polyphony before compiling, starts notes and compares the left input of the output
 * channel with a sum worked out separately. The last test puts a feedback loop inside the voices.
 */
#include <gtest/gtest.h>

#include "spmodules/voice_modules.h"
#include "support/test_design.h"
#include "support/test_modules.h"

namespace {

using namespace spm_test;

// A design of Voices voices whose combiner feeds the output channel.
struct CombinerDesign {
    // Leaves compiling to the test, which may still connect a source to the combiner's second
    // input.
    explicit CombinerDesign(int16_t Voices)
    {
        d.VoiceCount = Voices;
        d.Voices().SetPolyphony(Voices);
        combiner.ConnectInput(0, 0, &source);
        out.ConnectInput(0, 0, &combiner);
        out.ConnectInput(1, 0, &combiner);
    }
    // Starts notes on rising keys from 60 and ages the voices by 64 samples after each, so no two
    // notes have the same age.
    void Sound(int Notes)
    {
        for (int i = 0; i < Notes; ++i) {
            d.NoteOn(int16_t(60 + i));
            int32_t samples = 64;
            d.Voices().AdvanceAges(samples);
        }
    }
    // Must precede the references below, whose initialisers add modules to it.
    TestDesign d;
    Constant& source = d.Add<Constant>(0.25f);
    TSPVoiceCombiner& combiner = d.Add<TSPVoiceCombiner>();
    TOutPutChannelSum& out = d.Add<TOutPutChannelSum>();
};

TEST(VoiceCombiner, MaxBoundsTheVoicesThatAreComputedAndSummed)
{
    struct Case {
        const char* What;
        bool MaxConnected;
        float Max;
        int ExpectedMax;
    };
    // The limit is held between 1 and the voice count of 8: 0 and -5 both give 1, and 20 gives 8.
    // An unconnected input means no limit, which differs from a connected 0.
    const Case cases[] = {{"unconnected: every voice", false, 0.0f, 8},
                          {"constant 3", true, 3.0f, 3},
                          {"zero", true, 0.0f, 1},
                          {"negative", true, -5.0f, 1},
                          {"above the count", true, 20.0f, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        CombinerDesign t(8);
        if (c.MaxConnected) t.combiner.ConnectInput(1, 0, &t.d.Add<Constant>(c.Max));
        t.d.Compile();
        EXPECT_EQ(t.combiner.MaxVoices, c.ExpectedMax);
        EXPECT_EQ(t.d.Voices().ActiveVoices, c.ExpectedMax);
        t.Sound(8);
        // The source is a constant, so code 24, which Compile also sends, goes out again once the
        // notes have started; the live oscillator test below renders without it.
        t.d.Broadcast(24);
        t.d.Render();
        // Each voice adds 0.25, so a limit of 3 gives 0.75 and all 8 voices give 2.0.
        EXPECT_FLOAT_EQ(t.out.LeftInput()[0], 0.25f * float(std::min(c.ExpectedMax, 8)));
    }
}

// The oscillator does not depend on the note, so every sounding voice contributes the same
// samples: four notes on eight voices give four times the oscillator, and the four silent voices
// add nothing.
TEST(VoiceCombiner, ASourceOutsideAVoiceIsSummedOncePerSoundingVoice)
{
    for (int sounding : {1, 4}) {
        SCOPED_TRACE(sounding);
        TestDesign d;
        d.VoiceCount = 8;
        d.Voices().SetPolyphony(8);
        auto& osc = d.Add<Sine>(0.01f);
        auto& combiner = d.Add<TSPVoiceCombiner>();
        auto& out = d.Add<TOutPutChannelSum>();
        combiner.ConnectInput(0, 0, &osc);
        out.ConnectInput(0, 0, &combiner);
        d.Compile();
        for (int i = 0; i < sounding; ++i) {
            d.NoteOn(int16_t(60 + i));
            int32_t samples = 64;
            d.Voices().AdvanceAges(samples);
        }
        d.Render();
        // The same oscillator run alone.
        SineEngine reference;
        // Starts at phase 0 with the design's increment, so it stays in step with the rendered
        // block from its first sample.
        reference.Increment = 0.01f;
        for (int32_t i = 0; i < 64; ++i) {
            reference.Process();
            // A tolerance is needed because adding a value several times can round differently
            // from multiplying it once.
            ASSERT_NEAR(out.LeftInput()[i], float(sounding) * reference.OutputValue, 1e-5f) << i;
        }
    }
}

// Every sample of a block whose length is no multiple of four is each sounding voice's value
// added in voice order, from a source the voices run and from one whose value is held.
TEST(VoiceCombiner, EverySampleOfAnUnevenBlockIsTheVoicesSumInVoiceOrder)
{
    for (bool held : {false, true})
        for (int32_t block : {7, 10}) {
            // 7 is 4 + 3 and 10 is 2 x 4 + 2, so both lengths leave samples over after whole
            // groups of four, with a different remainder each.
            SCOPED_TRACE(testing::Message() << (held ? "held" : "run") << " block " << block);
            TestDesign d(44100, block);
            d.VoiceCount = 4;
            d.Voices().SetPolyphony(4);
            TSPBAse& source = held ? static_cast<TSPBAse&>(d.Add<Constant>(0.3f)) : d.Add<Sine>(0.013f);
            auto& combiner = d.Add<TSPVoiceCombiner>();
            auto& out = d.Add<TOutPutChannelSum>();
            combiner.ConnectInput(0, 0, &source);
            out.ConnectInput(0, 0, &combiner);
            d.Compile();
            // Three notes on four voices, so one voice stays silent and must not enter the sum.
            for (int i = 0; i < 3; ++i) {
                d.NoteOn(int16_t(60 + i));
                int32_t samples = block;
                d.Voices().AdvanceAges(samples);
            }
            if (held) d.Broadcast(24);
            d.Render();
            SineEngine reference;
            reference.Increment = 0.013f;
            for (int32_t i = 0; i < block; ++i) {
                reference.Process();
                const float v = held ? 0.3f : reference.OutputValue;
                // Built by repeated addition and not as 3 * v, since the comparison is exact and
                // the two can differ in the last bit.
                float want = 0;
                for (int k = 0; k < 3; ++k)
                    want += v;
                ASSERT_EQ(out.LeftInput()[i], want) << i;
            }
        }
}

} // namespace

namespace {

// A one-sample feedback loop (impulse + 0.5 x the loop's last sample) inside the voices: each
// voice's list runs the loop sample by sample as an output channel's list does, so a sounding
// voice gives 1, 0.5, 0.25, ... and not the loop's block-late echo.
TEST(VoiceCombiner, AOneSampleLoopInsideTheVoicesRunsSampleBySample)
{
    // With blocks of 6, an echo that came a whole block late would first appear at sample 6
    // instead of sample 1.
    TestDesign d(44100, 6);
    d.VoiceCount = 2;
    d.Voices().SetPolyphony(2);
    auto& imp = d.Add<Impulse>();
    auto& sum = d.Add<Sum>();
    auto& delay = d.Add<TSPOneSampleDelay>();
    auto& gain = d.Add<Gain>();
    auto& half = d.Add<Constant>(0.5f);
    auto& combiner = d.Add<TSPVoiceCombiner>();
    auto& out = d.Add<TOutPutChannelSum>();
    sum.ConnectInput(0, 0, &imp);
    sum.ConnectInput(1, 0, &gain);
    delay.ConnectInput(0, 0, &sum);
    gain.ConnectInput(0, 0, &delay);
    gain.ConnectInput(1, 0, &half);
    // Taken from the sum, ahead of the delay, so the impulse itself arrives at sample 0.
    combiner.ConnectInput(0, 0, &sum);
    out.ConnectInput(0, 0, &combiner);
    d.Compile();
    // Both voices need their own loop list, although only one of them sounds below.
    ASSERT_FALSE(delay.DelayEngine(0)->LoopList.empty());
    ASSERT_FALSE(delay.DelayEngine(1)->LoopList.empty());
    d.NoteOn(60);
    std::vector<float> got;
    // Three blocks make 18 samples, so the decay must also carry across block borders: sample 5 is
    // 1/32 and sample 6, the first of the second block, is 1/64.
    for (int b = 0; b < 3; ++b) {
        d.Render();
        for (int i = 0; i < 6; ++i)
            got.push_back(out.LeftInput()[i]);
    }
    float want = 1.0f;
    for (size_t i = 0; i < got.size(); ++i, want *= 0.5f)
        EXPECT_FLOAT_EQ(got[i], want) << i;
}

} // namespace

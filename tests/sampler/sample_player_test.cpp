/*
 * Renders one made-up mono sample through the sampler's voice and checks pitch, looping, ending,
 * silence and legato from the numbers that come out. A SampleRecipe describes the sample;
 * OneSample stores it in bank 3, sets up the player and publishes the banks. Start then begins a
 * note, and Render collects the left channel block by block. Sample values are chosen so that an
 * output value tells which frame was read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "render_scope.h"
#include "require_tools.h"
#include "sampler/sample_player.h"
#include "sampler/sampler.h"
#include "test_files.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The default value function is a ramp, frame k holding k, so with a scale of 1 the output equals
// the read position. A ramp longer than 32768 frames would leave the int16_t range.
struct SampleRecipe {
    uint32_t rate = 44100;
    uint8_t root = 60;
    int8_t fineTune = 0;
    uint8_t loopMode = 0;
    uint32_t loopStart = 0, loopEnd = 0;
    std::function<int16_t(int)> value = [](int k) { return int16_t(k); };
    int frames = 1000;
};

// A sampler whose bank 3 holds one mono sample made from a recipe.
struct OneSample {
    TSampler sampler;
    TDSPSamplerSample player;

    explicit OneSample(const SampleRecipe& spec, int32_t engineRate = 44100)
    {
        TSamplerBank* bank = sampler.Banks.NewBank(3, 0);
        TSBSample* s = bank->Samples.AddSample();
        s->AllocData(uint32_t(spec.frames));
        for (int k = 0; k < spec.frames; ++k)
            s->Values()[k] = spec.value(k);
        s->Header.Length = uint32_t(spec.frames);
        // Scale 1 passes stored values on as they are: a stored 1099 is expected as 1099.0 in the
        // output.
        s->Header.Scale = 1.0f;
        s->Header.RootKey = spec.root;
        s->Header.FineTune = spec.fineTune;
        s->Header.LoopMode = spec.loopMode;
        s->Header.LoopStart = spec.loopStart;
        s->Header.LoopEnd = spec.loopEnd;
        s->Wave.Header.Channels = 1;
        s->Wave.Header.SampleRate = spec.rate;
        player.Sampler = &sampler;
        player.SetSampleRate(engineRate, -1);
        player.SetInterpolation(2);
        player.SetSource(3, 0, 0, -1);
        // Comes after the sample is filled in completely, so that what is published already has
        // its length, loop and rate.
        sampler.PublishBanks();
    }
    void Start(float pitch)
    {
        player.SetKey(int32_t(pitch));
        player.StartNote();
        player.SetPitch(pitch);
    }
    // The left channel of blocks rendered one after another.
    std::vector<float> Render(int blocks)
    {
        std::vector<float> left;
        for (int b = 0; b < blocks; ++b) {
            {
                // The scope covers RenderBlock alone. Collecting the output stays outside it,
                // because push_back may allocate memory.
                tlv_test::RenderScope scope;
                player.RenderBlock();
            }
            for (int32_t n = 0; n < player.WorkFrames(); ++n)
                left.push_back(player.WorkBuffer[size_t(2 * n)]);
        }
        return left;
    }
};

TEST(SamplePlayer, AdvancesOneFramePerOutputSampleAnOctaveUpAtHalfTheRate)
{
    SampleRecipe spec;
    spec.rate = 22050;
    OneSample one(spec);
    one.Start(72.0f);
    // Half the engine's rate gives a step of 0.5 and key 72 over root 60 doubles it, so the step
    // is exactly 1 and output n must be the ramp's value n.
    const std::vector<float> out = one.Render(3);
    for (size_t n = 0; n < out.size(); ++n)
        ASSERT_FLOAT_EQ(out[n], float(n)) << n;
}

TEST(SamplePlayer, FiftyCentsLowSoundsAQuarterToneLow)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    constexpr double kTone = 441.0;
    SampleRecipe spec;
    spec.fineTune = -50;
    spec.loopMode = 1;
    spec.frames = 44100;
    spec.loopEnd = 44100;
    spec.value = [](int k) { return int16_t(std::lround(16000.0 * std::sin(kTwoPi * kTone * k / 44100.0))); };
    OneSample one(spec);
    one.Start(60.0f);
    const std::vector<float> out = one.Render(1000);
    tlv_test::TempDir dir;
    const std::string raw = dir.File("tone.f32");
    tlv_test::WriteFileBytes(raw, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(out.data()),
                                                       reinterpret_cast<const uint8_t*>(out.data() + out.size())));
    std::string measured;
    ASSERT_EQ(tlv_test::RunProgram(
                  {tlv_test::kSystemPython, tlv_test::SourcePath("tests/sampler/peak_frequency.py"), raw, "44100"},
                  &measured),
              0)
        << measured;
    // 50 cents down is a factor of 2^(-0.5 / 12), about 0.9715, so 441 Hz should measure near
    // 428.4 Hz. The tolerance of 0.5 percent is about 2.1 Hz, while a player ignoring the fine
    // tune would be off by more than 12 Hz.
    const double expected = kTone * std::exp2(-0.5 / 12.0);
    EXPECT_NEAR(std::stod(measured), expected, expected * 0.005);
}

TEST(SamplePlayer, EndsAndLoopsInsideTheSample)
{
    struct Case {
        const char* what;
        uint8_t loopMode;
        uint32_t loopStart, loopEnd;
        int frames;
        float pitch;
        bool finished;
    };
    // At pitch 60 the step is 1 frame, at 96 it is 8 and at 100 about 10.1. The last step is
    // longer than the loop from 20 to 30, so a single subtraction or one turn need not bring the
    // position back inside. The loop end 5000 must come down to 99, the last of 100 frames.
    const Case cases[] = {
        {"no loop ends with the block's rest zero", 0, 0, 0, 100, 60.0f, true},
        {"a loop end beyond the last frame loops at the last frame", 1, 10, 5000, 100, 60.0f, false},
        {"an unknown mode plays as no loop", 7, 10, 50, 100, 60.0f, true},
        {"a loop of no length stays inside", 1, 40, 40, 100, 96.0f, false},
        {"backward from a high note stays inside", 2, 20, 30, 100, 100.0f, false},
        {"ping-pong from a high note stays inside", 3, 20, 30, 100, 100.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleRecipe spec;
        spec.loopMode = c.loopMode;
        spec.loopStart = c.loopStart;
        spec.loopEnd = c.loopEnd;
        spec.frames = c.frames;
        // Starts at 1000 so that a sounding frame cannot be mistaken for silence, and a value
        // outside 1000 to 1099 shows a read beyond the sample.
        spec.value = [](int k) { return int16_t(1000 + k); };
        OneSample one(spec);
        one.Start(c.pitch);
        const std::vector<float> out = one.Render(20);
        EXPECT_EQ(one.player.NotePhase == TNotePhase::Finished, c.finished);
        if (c.finished) {
            // 100 frames at step 1: frames 100.. are silent, everything before sounds.
            EXPECT_EQ(out[99], 1099.0f);
            for (size_t n = 100; n < out.size(); ++n)
                ASSERT_EQ(out[n], 0.0f) << n;
        } else {
            for (float v : out) {
                ASSERT_GE(v, 1000.0f);
                ASSERT_LE(v, float(1000 + c.frames - 1));
            }
            if (c.loopEnd > uint32_t(c.frames)) {
                EXPECT_EQ(one.player.LoopEnd, c.frames - 1);
            }
        }
    }
}

TEST(SamplePlayer, AMissingBankOrSampleRendersSilence)
{
    for (int32_t bank : {3, 9}) {
        SampleRecipe spec;
        OneSample one(spec);
        // Two ways to have no source: bank 3 exists but has no sample 5, and bank 9 does not
        // exist.
        one.player.SetSource(bank, bank == 3 ? 5 : 0, 0, -1);
        one.Start(60.0f);
        EXPECT_EQ(one.player.HasSource, 0);
        for (float v : one.Render(2))
            ASSERT_EQ(v, 0.0f);
    }
}

TEST(SamplePlayer, ALegatoNoteContinuesWhereTheLastOneWas)
{
    SampleRecipe spec;
    spec.loopMode = 1;
    spec.loopEnd = 900;
    OneSample one(spec);
    one.Start(60.0f);
    one.Render(2);
    const double at = one.player.Position;
    EXPECT_GT(at, 0.0);
    TDSPSamplerSample other;
    // Position is kept by the player itself: other has never played, so it has no place to give.
    // TakeOver makes the next StartNote go on from there, and ResetPlayState makes the one after
    // it begin at 0 again.
    one.player.TakeOver(other);
    one.player.StartNote();
    EXPECT_EQ(one.player.Position, at);
    one.player.ResetPlayState();
    one.player.StartNote();
    EXPECT_EQ(one.player.Position, 0.0);
}

} // namespace

/*
 * Drives the voice rendering templates with fakes, so that mixing, step order, voice freeing and
 * envelope gating show without a real card. FakeCard offers the hooks RenderVoiceBlock calls, logs
 * the steps and emits a constant level per voice; RampEnv takes the place of an envelope and
 * counts its samples. A test starts voices in chosen slots, renders a block made of kS-sized
 * pieces, then reads the mix, the log or the voice state. The envelope and gain functions are also
 * called directly with small buffers.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "cards/zrp/zrp_render.h"

namespace {

using namespace zrp;

// Length of one rendering piece in samples; block lengths and delays below are given as multiples
// of it.
constexpr int32_t kS = 44;

// An envelope that rises by Step per sample from Start and reports finished at 0 after release.
struct RampEnv {
    float Value = 0, Step = 0;
    int32_t Rendered = 0;
    void Render(float* Out, int32_t S)
    {
        for (int32_t i = 0; i < S; ++i) {
            // The value is written before the step is added, so the first sample equals what
            // Current() returned before the call.
            Out[i] = Value;
            Value += Step;
        }
        Rendered += S;
    }
    float Current() const { return Value; }
    // Counted to show which envelope was brought up to date without being rendered.
    int32_t Recalcs = 0;
    void RecalcIfMarked() { ++Recalcs; }
};

// A TickCounter of -1 marks a voice that has had no control tick yet. Delay is what shifts a
// voice's sound to a later frame of the block.
struct FakeVoice {
    uint8_t State = kVoiceFree;
    int32_t TickCounter = -1;
    int32_t Age = 0;
    float Level = 0; // the oscillator stage writes this constant
    bool Env1Done = false, Env2Done = false;
    int32_t Ticks = 0;
    dsp::StartDelay Delay;
};

struct FakeCard {
    std::vector<FakeVoice> Voices;
    int32_t ActiveVoices = 0;
    int32_t OldestVoiceIndex = -1;
    std::vector<float> MixL, MixR;
    std::array<float, kS> WorkL{}, WorkR{}, Gain{};
    std::vector<std::string> Log;
    bool Cleared = false;

    int32_t VoiceSlots() const { return int32_t(Voices.size()); }
    FakeVoice& Voice(int32_t i) { return Voices[size_t(i)]; }
    void ControlTick(FakeVoice& V)
    {
        ++V.Ticks;
        // The first tick finds -1 and adds no age, so two ticks leave Age at 44 and not 88.
        if (V.TickCounter != -1) V.Age += kS;
        V.TickCounter = 0;
        Log.push_back("tick");
    }
    void RenderEnvelopes(FakeVoice&) { Log.push_back("env"); }
    void OscillatorStage(FakeVoice& V)
    {
        // Left and right get opposite signs, so a swapped channel or one written twice shows up in
        // the sums.
        WorkL.fill(V.Level);
        WorkR.fill(-V.Level);
        Log.push_back("osc");
    }
    void ProcessFilters(FakeVoice&) { Log.push_back("flt"); }
    void WriteOutput(FakeVoice&, bool First, int32_t Offset)
    {
        // Unit gain leaves the mix as the plain sum of the voice levels.
        Gain.fill(1.0f);
        // Offset is where the current piece begins in the block. First makes the voice replace the
        // mix there, otherwise it adds.
        WriteVoiceToOutput(First, WorkL.data(), WorkR.data(), Gain.data(), kS, MixL.data() + Offset,
                           MixR.data() + Offset);
        Log.push_back(First ? "copy" : "mix");
    }
    bool EnvelopesFinished(FakeVoice& V) { return V.Env1Done && V.Env2Done; }
    float* MixLeft() { return MixL.data(); }
    float* MixRight() { return MixR.data(); }
    void ClearMix()
    {
        Cleared = true;
        std::fill(MixL.begin(), MixL.end(), 0.0f);
        std::fill(MixR.begin(), MixR.end(), 0.0f);
    }
    // The mix starts at 9 so that anything not overwritten stands out in the expected sums.
    explicit FakeCard(int32_t Slots, int32_t B = kS)
        : Voices(size_t(Slots)), MixL(size_t(B), 9.0f), MixR(size_t(B), 9.0f)
    {
    }
    void Start(int32_t Slot, float Level)
    {
        // Assigning a new voice also clears the age, tick counter and delay left in the slot. The
        // count rises regardless, so starting an occupied slot would count it twice.
        Voices[size_t(Slot)] = FakeVoice{};
        Voices[size_t(Slot)].State = kVoiceHeld;
        Voices[size_t(Slot)].Level = Level;
        ++ActiveVoices;
    }
};

TEST(ZrpRender, FirstVoiceOverwritesLaterVoicesAdd)
{
    // Three pieces show that the first voice overwrites in each piece, not just at the start of
    // the block.
    for (int32_t blocks : {1, 3}) {
        SCOPED_TRACE(blocks);
        FakeCard c(4, kS * blocks);
        // Slots 1 and 3 leave slot 0 free, so the overwriting has to follow the first sounding
        // voice and not the slot number.
        c.Start(1, 0.25f);
        c.Start(3, 0.5f);
        EXPECT_TRUE(RenderVoiceBlock(c, kS, kS * blocks));
        for (size_t i = 0; i < c.MixL.size(); ++i) {
            ASSERT_FLOAT_EQ(c.MixL[i], 0.75f) << i; // the stale 9.0 never survives
            ASSERT_FLOAT_EQ(c.MixR[i], -0.75f) << i;
        }
        EXPECT_FALSE(c.Cleared);
    }
}

TEST(ZrpRender, StepsInTheFixedOrder)
{
    FakeCard c(1, 2 * kS);
    c.Start(0, 1.0f);
    RenderVoiceBlock(c, kS, 2 * kS);
    const std::vector<std::string> want = {"tick", "env", "osc", "flt", "copy", "tick", "env", "osc", "flt", "copy"};
    EXPECT_EQ(c.Log, want);
    EXPECT_EQ(c.Voices[0].Age, kS); // no age on the starting tick
}

TEST(ZrpRender, NoVoiceClearsTheMix)
{
    FakeCard c(3);
    EXPECT_FALSE(RenderVoiceBlock(c, kS, kS));
    EXPECT_TRUE(c.Cleared);
    EXPECT_EQ(c.MixL[0], 0.0f);
    c.Cleared = false;
    c.ActiveVoices = 2; // a stale count with every slot free still clears
    EXPECT_FALSE(RenderVoiceBlock(c, kS, kS));
    EXPECT_TRUE(c.Cleared);
}

// A voice started some frames into the block reaches the mix that much later beside a voice at
// the block's start, and what it still had on its way comes in the block after it was freed.
TEST(ZrpRender, AVoiceStartedInsideTheBlockSoundsFromItsFrameAndItsEndFollows)
{
    for (const int32_t k : {1, kS / 2, kS - 1}) {
        SCOPED_TRACE(k);
        FakeCard c(3);
        c.Start(0, 0.25f);
        c.Start(2, 0.5f);
        c.Voices[2].Delay.Start(k, kS);
        EXPECT_TRUE(RenderVoiceBlock(c, kS, kS));
        for (int32_t i = 0; i < kS; ++i) {
            ASSERT_FLOAT_EQ(c.MixL[size_t(i)], i < k ? 0.25f : 0.75f) << i;
            ASSERT_FLOAT_EQ(c.MixR[size_t(i)], i < k ? -0.25f : -0.75f) << i;
        }
        // The voices are freed by hand, so what the next call renders can come only from the
        // delay. With k = 22 that is 22 samples of 0.5 and then silence.
        c.Voices[0].State = c.Voices[2].State = kVoiceFree;
        c.ActiveVoices = 0;
        EXPECT_TRUE(RenderVoiceBlock(c, kS, kS)) << "the delayed end still sounds";
        for (int32_t i = 0; i < kS; ++i)
            ASSERT_FLOAT_EQ(c.MixL[size_t(i)], i < k ? 0.5f : 0.0f) << i;
        // The delay has run empty by the third call, which therefore reports no sound and leaves a
        // cleared mix.
        EXPECT_FALSE(RenderVoiceBlock(c, kS, kS));
        EXPECT_EQ(c.MixL[0], 0.0f);
    }
}

TEST(ZrpRender, EqualAgesLaterSlotIsOldest)
{
    FakeCard c(4);
    c.Start(0, 0.1f);
    c.Start(2, 0.1f);
    RenderVoiceBlock(c, kS, kS);
    EXPECT_EQ(c.OldestVoiceIndex, 2);
    // Slot 0 goes from 440 to 484 with the next tick while slot 2 reaches 44, so real age decides
    // over slot order.
    c.Voices[0].Age = 10 * kS;
    RenderVoiceBlock(c, kS, kS);
    EXPECT_EQ(c.OldestVoiceIndex, 0);
}

TEST(ZrpRender, FreedOnlyWhenBothEnvelopesFinish)
{
    struct Case {
        bool E1, E2, Freed;
    };
    for (Case k : {Case{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}}) {
        FakeCard c(1);
        c.Start(0, 0.1f);
        c.Voices[0].Env1Done = k.E1;
        c.Voices[0].Env2Done = k.E2;
        RenderVoiceBlock(c, kS, kS);
        // Freeing has to change the slot's state and the active count together.
        EXPECT_EQ(c.Voices[0].State == kVoiceFree, k.Freed);
        EXPECT_EQ(c.ActiveVoices, k.Freed ? 0 : 1);
    }
}

TEST(ZrpRender, Envelope2HoldsDuringItsDelayAndStartsOnRelease)
{
    RampEnv e1{0.0f, 0.01f}, e2{0.2f, 0.001f};
    std::array<float, kS> b1{}, b2{};
    RenderVoiceEnvelopes(e1, e2, b1.data(), b2.data(), 0, 3 * kS, kVoiceHeld, kS);
    EXPECT_EQ(e2.Rendered, 0);
    for (float v : b2)
        ASSERT_FLOAT_EQ(v, 0.2f);
    EXPECT_EQ(e1.Rendered, kS);
    // At age 44 the delay of 132 samples is not over; the release alone starts envelope 2.
    RenderVoiceEnvelopes(e1, e2, b1.data(), b2.data(), kS, 3 * kS, kVoiceReleased, kS);
    EXPECT_EQ(e2.Rendered, kS);
    // 0.2 plus one step of 0.001: the envelope goes on from the value it held while waiting.
    EXPECT_FLOAT_EQ(b2[1], 0.201f);
    // An age equal to the delay already counts as past it, so a held voice renders envelope 2
    // here.
    RenderVoiceEnvelopes(e1, e2, b1.data(), b2.data(), 3 * kS, 3 * kS, kVoiceHeld, kS);
    EXPECT_EQ(e2.Rendered, 2 * kS);
}

TEST(ZrpRender, GainFromBothEnvelopesAndTheGate)
{
    struct Case {
        float E1, E2, G, A1, A2, Gain;
    };
    // With both amounts in use the rows fit gate * (1 + A1 * (E1 - 1)) * (1 + A2 * (E2 - 1)). The
    // fourth gives 1 * 1 * (1 - 0.5 * 0.8) = 0.6, the last 1 + 0.5 = 1.5.
    const Case cases[] = {
        {0.5f, 0.2f, 1.0f, 1.0f, 0.0f, 0.5f},    // envelope 2 off: envelope 1 and gate only
        {0.5f, 0.2f, 0.5f, 1.0f, 0.005f, 0.25f}, // below 0.01 counts as off
        {0.5f, 0.2f, 1.0f, 1.0f, 1.0f, 0.1f},    {0.5f, 0.2f, 1.0f, 0.0f, 0.5f, 0.6f},
        {0.5f, 1.0f, 1.0f, -1.0f, 1.0f, 1.5f}, // a negative amount raises the gain as the envelope falls
    };
    for (const Case& k : cases) {
        const std::array<float, 4> e1{k.E1, k.E1, k.E1, k.E1}, e2{k.E2, k.E2, k.E2, k.E2}, g{k.G, k.G, k.G, k.G};
        std::array<float, 4> gain{};
        VoiceGain(e1.data(), e2.data(), g.data(), k.A1, k.A2, 4, gain.data());
        EXPECT_NEAR(gain[3], k.Gain, 1e-6f) << k.E1 << " " << k.E2 << " " << k.A1 << " " << k.A2;
    }
}

TEST(ZrpRender, RefreshKeepsTheDecisionsWithoutRendering)
{
    RampEnv e1{0.0f, 0.01f}, e2{0.3f, 0.001f};
    std::array<float, kS> b2{};
    RefreshVoiceEnvelopes(e1, e2, b2.data(), 0, 2 * kS, kVoiceHeld, kS);
    EXPECT_EQ(e1.Recalcs, 1);
    EXPECT_EQ(e2.Recalcs, 0); // still waiting: its block holds its value
    EXPECT_FLOAT_EQ(b2[kS - 1], 0.3f);
    EXPECT_EQ(e1.Rendered + e2.Rendered, 0);
    // The age is still 0, so it is the released state that ends the wait and gets envelope 2
    // recalculated.
    RefreshVoiceEnvelopes(e1, e2, b2.data(), 0, 2 * kS, kVoiceReleased, kS);
    EXPECT_EQ(e2.Recalcs, 1);
}

} // namespace

/*
 * Pins the HSynth2 card's parameter table, voice allocation, envelope timing, compression formula
 * and filter behaviour. HRig loads the card, sends it notes and renders blocks of 44 samples,
 * about a millisecond each, and the tests then read either the audio or the voice records.
 * Parameters are set by raw index, so the table in the first test is the key to the numbers used
 * further down. Order matters in the voice tests, because a voice's age grows only while blocks
 * are rendered between notes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "cards/instruments/hsynth2_card.h"
#include "support/card_play_rig.h"

namespace {

using namespace inst::hsynth2;
using inst_test::Energy;
using inst_test::ZeroCrossingHz;

constexpr std::string_view kLibrary = "SPHSYNTH2LIB.DLL";

// Gives the tests a voice's State, Key and Level by index. In these tests State 0 is a held note
// and State 1 a released one that may still ring.
struct HRig : inst_test::CardRig<TDSPPLuginX> {
    HRig() : CardRig(kLibrary) {}
    const THSynthVoice& V(int32_t I) const { return Voices(*C)[size_t(I)]; }
};

TEST(HSynth2, ParameterTablePinsTheStoredLayout)
{
    HRig r;
    auto& c = *r.C;
    EXPECT_EQ(c.ParameterCount, 74);
    EXPECT_EQ(std::string(c.UniqueIDChars, 4), "HsYn");
    EXPECT_EQ(c.EffectName, "HSynth2");
    EXPECT_EQ(c.VendorString, "Halcyona");
    EXPECT_EQ(c.HelpContext, 1236);
    EXPECT_EQ(c.Version, 2);
    EXPECT_EQ(c.VoicesParameter, 13);
    EXPECT_FALSE(c.HasEditor());
    struct Row {
        inst_test::ParamRow P;
        const char* Hint;
    };
    const Row rows[] = {
        {{10, "Gain", 8, 0, 1000, 36, 0}, "Master Gain"},
        {{13, "Voices", 8, 1, 14, 3, 0}, "Number of voices"},
        {{15, "ENV1 Attack", 8, 0, 8096, 1, 0}, "Envelope attack time"},
        {{21, "OSC3 Amount", 27, 100, 200, 100, 0}, "Amount of amplitude to mix oscillator output by"},
        {{25, "OSC1 ModAmt", 34, 0, 127, 0, 0}, "OSC1 Modulation Amount"},
        {{27, "Osc2 ModAmt", 34, 0, 127, 0, 0}, "OSC2 Modulation Amount"},
        {{29, "Osc3 ModAmt", 34, 0, 127, 0, 0}, "OSC2 Modulation Amount"},
        {{28, "OSC2 ModFrq", 28, -128, 60, -25, 0}, "Modulation Frequency"},
        {{33, "OSC3 Waveform", 12, 0, 127, 6, 1}, "Selects which waveform to generate."},
        {{39, "OSC3 Finetune", 8, -127, 127, 0, 0}, "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )"},
        {{41, "OSC2 Boost1", 11, 0, 1, 0, 0}, "Adds a detunable boost frequency"},
        {{46, "OSC1 Boost1 Finetune", 8, -127, 127, 12, 0},
         "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )"},
        {{54, "OSC3 Boost2 Tune", 25, -36, 36, 0, 0}, "Number of semi-tones by which to adjust the pitch ."},
        {{57, "OSC3 Boost2 Finetune", 8, -127, 127, -12, 0},
         "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )"},
        {{58, "Filter1", 11, 0, 1, 0, 0}, "Turn filter on/off"},
        {{63, "Filter1", 11, 0, 1, 0, 0}, "Turn filter on/off"},
        {65, "Cutoff", 49, 10, 16384, 4096, 0,
         "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type"},
        {{68, "Compression", 8, 0, 127, 0, 0}, "Compression"},
        {{69, "Compression repeat", 8, 1, 12, 1, 0}, "Compression"},
        {{71, "Compression", 8, 0, 3, 1, 0}, "Compression Function"},
        {{72, "Compression", 46, 1, 1000, 1, 0}, "Compression Threshold"},
        {{73, "Env1DB", 11, 0, 1, 1, 0}, nullptr},
    };
    for (const Row& w : rows) {
        inst_test::ExpectParamRow(c, w.P);
        // A null hint skips the text comparison; row 73 has its hint checked by length below.
        if (w.Hint) {
            EXPECT_EQ(c.ParamInfo(w.P.Index).Hint, w.Hint) << w.P.Index;
        }
    }
    // The stored hint fills the length limit exactly, so the size is compared here instead of the
    // text.
    EXPECT_EQ(c.ParamInfo(73).Hint.size(), cards::kParamHintLength);
}

TEST(HSynth2, Note69Plays440Hz)
{
    HRig r;
    r.On(69);
    // Leaves the start of the note out of the measured stretch, so the crossings are counted on a
    // settled tone.
    r.Render(20);
    const auto out = r.Render(300);
    EXPECT_NEAR(ZeroCrossingHz(out, 0), 440.0, 1.0);
    EXPECT_NEAR(ZeroCrossingHz(out, 1), 440.0, 1.0);
    EXPECT_GT(Energy(out), 1.0) << "the default program sounds";
}

TEST(HSynth2, VoiceCountStealAndIgnoreTable)
{
    struct Case {
        const char* Name;
        int32_t Voices;
        std::vector<int16_t> Keys;     // played in order, a few blocks apart
        std::vector<int16_t> Sounding; // keys sounding at the end, by voice index
    };
    const Case cases[] = {
        {"three voices: two sound, a third note frees the oldest", 3, {60, 62, 64}, {64, 62}},
        {"two voices: each note replaces the last", 2, {60, 62, 64}, {64}},
        {"one voice: a note while one sounds is ignored", 1, {60, 62}, {60}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        HRig r;
        r.Set(13, float(k.Voices));
        // Five blocks between notes give the voices different ages, which makes the oldest one
        // unambiguous. With three voices, 60 and 62 take slots 0 and 1, then 64 frees slot 0,
        // giving {64, 62}.
        for (int16_t key : k.Keys) {
            r.On(key);
            r.Render(5);
        }
        std::vector<int16_t> sounding;
        for (int32_t i = 0; i < k.Voices; ++i)
            if (r.V(i).State == 0) sounding.push_back(int16_t(r.V(i).Key));
        EXPECT_EQ(sounding, k.Sounding);
        EXPECT_EQ(ActiveVoices(*r.C), int32_t(k.Sounding.size()));
    }
    // The count restarts at note-off, so the held note is the oldest then and goes; the released
    // one rings on.
    HRig r;
    // The long release keeps the released voice ringing through the rest of the test, so slot 0 is
    // still in use when the later notes choose a voice.
    r.Set(18, 2000);
    r.On(60);
    r.Render(5);
    r.On(62);
    r.Render(5);
    r.Off(60);
    r.Render(1);
    r.On(64);
    EXPECT_EQ(r.V(0).Key, 60);
    EXPECT_EQ(r.V(0).State, 1);
    EXPECT_EQ(r.V(1).Key, 64);
    EXPECT_EQ(r.V(1).State, 0);
    // Released long enough to be the oldest, it is freed first.
    r.Render(20);
    // Voice 0 has now counted 21 blocks since its note-off and voice 1 only 20 since key 64 began,
    // so voice 0 goes although it was the younger one at the previous note.
    r.On(65);
    EXPECT_EQ(r.V(0).Key, 65);
    EXPECT_EQ(r.V(1).Key, 64);
    EXPECT_EQ(r.V(1).State, 0);
}

TEST(HSynth2, EnvelopeRunsAtThreeTimesTheRate)
{
    HRig r;
    r.Set(15, 300);
    r.Set(16, 300);
    r.Set(17, 64);
    r.On(60);
    float last = 0, biggestStep = 0;
    int32_t fullAt = -1;
    // Attack and decay of 300 take about 100 blocks each at triple speed, so 250 blocks reach the
    // sustain with room to spare.
    for (int32_t b = 0; b < 250; ++b) {
        r.C->Process();
        const float level = r.V(0).Level;
        biggestStep = std::max(biggestStep, std::fabs(level - last));
        last = level;
        // Keeps the first block above 0.99 only. At about 0.01 a block that is near index 99,
        // inside the 98 to 101 window.
        if (fullAt < 0 && level > 0.99f) fullAt = b;
    }
    EXPECT_GE(fullAt, 98);
    EXPECT_LE(fullAt, 101);
    EXPECT_NEAR(last, 64.0f / 127.0f, 1e-6);
    // A block moves the level by 3 x 44 counts of 300 ms: about 0.01, never a step.
    EXPECT_LT(biggestStep, 0.012f);
}

TEST(HSynth2, CompressionTable)
{
    // X passes through the chosen function Repeat times. Amount then blends by a power of the
    // input: at 127 the exponent is 0 and the factor 1, while at 64 an input of 0.25 gives
    // atan(0.25) x 0.25^0.496, about 0.123.
    struct Case {
        int32_t Amount, Repeat, Function;
        float Multiply, Threshold;
        float X, Expected;
    };
    const Case cases[] = {
        {0, 12, 2, 64, 10, 0.7f, 0.7f},                       // off
        {127, 1, 0, 1, 10, 0.5f, std::sin(0.5f)},             // g(x) x M
        {127, 1, 1, 2, 10, 0.5f, std::sinh(0.5f) * 2},        // hyperbolic sine
        {127, 1, 3, 1, 10, -0.8f, std::atan(-0.8f)},          // arctangent
        {127, 2, 3, 1, 10, 0.8f, std::atan(std::atan(0.8f))}, // repeated
        {127, 1, 2, 4, 0.5f, 0.3f, 0.3f},                     // tan(0.3) x 4 beyond T: unshaped
        {64, 1, 3, 1, 10, 0.25f, std::atan(0.25f) * std::pow(0.25f, 1.0f - 64.0f / 127.0f)},
        {64, 1, 3, 1, 10, 0.0f, 0.0f},
    };
    for (const Case& k : cases)
        EXPECT_NEAR(Compress(k.X, k.Amount, k.Repeat, k.Function, k.Multiply, k.Threshold), k.Expected, 1e-6)
            << k.Amount << " " << k.Function << " " << k.X;
    // On the card: "Compression" 0 leaves the mix as it is whatever the rest says.
    HRig plain, zero;
    // These are the repeat, multiplier and function of the table's first row, where an amount of 0
    // also returns the input unchanged. The outputs are compared exactly, not within a tolerance.
    zero.Set(69, 12);
    zero.Set(70, 64);
    zero.Set(71, 2);
    plain.On(60);
    zero.On(60);
    EXPECT_EQ(plain.Render(30), zero.Render(30));
    // At 127 with arctangent each sample becomes atan(x).
    HRig shaped;
    shaped.Set(68, 127);
    shaped.Set(71, 3);
    // Puts the threshold at the top of its range, since a shaped value beyond it would leave the
    // sample unshaped and break the atan comparison.
    shaped.Set(72, 1000);
    shaped.On(60);
    HRig dry;
    dry.On(60);
    const auto a = dry.Render(30), b = shaped.Render(30);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(b[i], std::atan(a[i]), 1e-6) << i;
}

TEST(HSynth2, SilentBlocksLeaveTheFiltersWaiting)
{
    // Plays a note, lets it die, waits Pause blocks and returns the next note. If the filters kept
    // running on silence, their memory would fade during 300 blocks and the second note would
    // differ from the one played without a pause.
    auto play = [](int32_t Pause) {
        HRig r;
        r.Set(58, 1);
        r.Set(59, 1);
        r.Set(60, 800);
        r.Set(63, 1);
        // The short release ends the first note within the 30 blocks after its note-off, so the
        // pause that follows is truly silent.
        r.Set(18, 10);
        r.On(60);
        r.Render(30);
        r.Off(60);
        r.Render(30);
        r.Render(Pause);
        r.On(64);
        return r.Render(20);
    };
    const auto a = play(0), b = play(300);
    EXPECT_EQ(a, b);
    EXPECT_GT(Energy(a), 0.01);
}

TEST(HSynth2, TheSustainPedalDoesNotHoldNotes)
{
    HRig r;
    // Controller 64 at 127 is the MIDI sustain pedal pressed down. It arrives before the note, so
    // a card that honoured it would keep the voice at State 0 after the note-off.
    r.C->ReceiveMidi({176, 64, 127, 0});
    r.C->ReceiveMidi({144, 60, 100, 0});
    r.C->ProcessBlock();
    ASSERT_EQ(r.V(0).State, 0);
    r.C->ReceiveMidi({128, 60, 0, 0});
    r.C->ProcessBlock();
    EXPECT_EQ(r.V(0).State, 1) << "released under the pedal";
    // Two voices of one key: note-offs release them lowest-numbered first; another key nothing.
    HRig t;
    t.On(62);
    t.On(62);
    t.Off(61);
    EXPECT_EQ(t.V(0).State, 0);
    t.Off(62);
    EXPECT_EQ(t.V(0).State, 1);
    EXPECT_EQ(t.V(1).State, 0);
}

TEST(HSynth2, LoweredVoicesFreeTheVoicesAbove)
{
    HRig r;
    r.Set(13, 8);
    // Seven notes are the most that eight voices sound together, as a new note keeps one voice
    // spare.
    for (int16_t k = 60; k < 67; ++k)
        r.On(k);
    EXPECT_EQ(ActiveVoices(*r.C), 7);
    r.Set(13, 2);
    // Lowering the count frees by index, not by the spare-voice rule of a note-on, so both voices
    // 0 and 1 survive.
    EXPECT_EQ(ActiveVoices(*r.C), 2);
    r.C->AllNotesOff(0);
    EXPECT_EQ(ActiveVoices(*r.C), 0);
    // Raising the count again must not bring back voices freed before; one new note gives exactly
    // one active voice.
    r.Set(13, 14);
    r.On(60);
    r.Render(2);
    EXPECT_EQ(ActiveVoices(*r.C), 1);
}

TEST(HSynth2, RenderAllocatesNothing)
{
    HRig r;
    r.Set(13, 14);
    // Switches on optional stages such as OSC2 Boost1 (41) and both filters (58 and 63), so the
    // allocation check covers their code as well.
    for (int32_t i : {40, 41, 42, 49, 50, 51, 58, 63})
        r.Set(i, 1);
    r.Set(68, 100);
    inst_test::ExpectRenderWithoutAllocation(r);
}

} // namespace

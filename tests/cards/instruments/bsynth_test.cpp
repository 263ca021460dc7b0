/*
 * Plays notes on a synth card through a rig and checks them from outside, in the rendered samples,
 * and from inside, in the voice records. A test builds a BRig, sets parameters by index, sends
 * note-ons and note-offs and renders some blocks before it reads a voice's key, state, pitch,
 * envelope or cutoff. The number of blocks matters, because ages, glides, ramps and releases
 * advance with the rendered frames. Table tests build a new rig for each case, so voices and
 * parameters do not leak from one case into the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "cards/instruments/bsynth_card.h"
#include "dsp/dsp_oscillator_node.h"
#include "dsp/envelopes.h"
#include "dsp/multi_filter.h"
#include "support/card_play_rig.h"

namespace {

using namespace inst::bsynth;
using inst_test::NoteHz;
using inst_test::ZeroCrossingHz;

constexpr std::string_view kLibrary = "ZRPLITESYNTH1LIB.DLL";
// The exact figure of 44.1 is cut to a whole number, so this many frames last slightly less than a
// millisecond.
constexpr int32_t kPerMs = 44; // samples per millisecond at 44.1 kHz

// Pitch reads the oscillator's frequency, so unlike Key it includes glide and pitch offsets. An
// octave up doubles the frequency: 880 Hz gives 69 + 12 * log2(2) = 81.
struct BRig : inst_test::CardRig<TDSPPLuginX> {
    BRig() : CardRig(kLibrary) {}
    // The index is not checked here, so callers must keep it within the card's voice records.
    const TBSynthVoice& V(int32_t I) const { return Voices(*C)[size_t(I)]; }
    // The pitch the voice's oscillator plays, as a MIDI note.
    double Pitch(int32_t I) const { return 69.0 + 12.0 * std::log2(V(I).Oscillator->GetFrequency() / 440.0); }
};

TEST(BSynth, ParameterTablePinsTheLayout)
{
    BRig r;
    auto& c = *r.C;
    EXPECT_EQ(c.ParameterCount, 41);
    EXPECT_EQ(std::string(c.UniqueIDChars, 4), "BsYn");
    EXPECT_EQ(c.EffectName, "BSynth");
    EXPECT_EQ(c.VendorString, "Brenmoor");
    EXPECT_EQ(c.HelpContext, 1319);
    EXPECT_EQ(c.VoicesParameter, 14);
    EXPECT_FALSE(c.HasEditor());
    // A selection of the 41 parameters, keyed by the index that Set takes. The 3 in the Voices row
    // is the count a new rig reports in VoiceChoiceTable. The 32 is the end of the parameter's
    // range, not the number of voices that can play, which stops at 12.
    const inst_test::ParamRow rows[] = {
        {10, "Gain", 75, 0, 1502, 1000, 0},
        {11, "Tune", 25, -36, 36, 0, 0},
        {13, "Use note first envelope", 11, 0, 1, 0, 0},
        {14, "Voices", 8, 1, 32, 3, 0},
        {15, "Glide", 72, -13160, 12000, -3986, 0},
        {16, "Pitchbend range", 29, 1, 36, 2, 0},
        {17, "ENV1 Attack", 72, -13160, 12000, -11959, 0},
        {18, "ENV1 Decay", 72, -13160, 12000, -2359, 0},
        {19, "ENV1 Sustain", 8, 0, 127, 110, 0},
        {20, "ENV1 Release", 72, -13160, 12000, -1159, 0},
        {21, "OSC1 Waveform", 12, 0, 127, 6, 1},
        {24, "Osc1 Tune Diatonic", 11, 0, 1, 0, 0},
        {26, "Filter Type", 39, 0, 50, 0, 0},
        {27, "Cutoff", 49, 10, 16384, 4096, 0},
        {30, "Cutoff->Env1", 75, -1502, 1502, 0, 0},
        {33, "Shape Type", 38, 0, 50, 0, 0},
        {34, "OSC1 PITCH->ENV1", 59, 0, 200, 0, 0},
        {35, "OSC1.PATT START", 25, -36, 36, 0, 0},
        {37, "OSC1.PATT TIME", 72, -13160, 12000, -3986, 0},
        {39, "OSC1.PREL TIME", 72, -13160, 12000, -3986, 0},
        {40, "Env1DB", 73, 0, 255, 1, 0},
    };
    for (const auto& w : rows)
        inst_test::ExpectParamRow(c, w);
    EXPECT_FLOAT_EQ(c.ParamInfo(35).Step, 0.1f);
    // The longest hint is cut to what the descriptor stores.
    EXPECT_EQ(c.ParamInfo(40).Hint.size(), cards::kParamHintLength);
    EXPECT_EQ(c.ParamInfo(40).Hint.substr(0, 24), "Selects a curve to use f");
    EXPECT_EQ(c.ParamInfo(12).Hint, "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )");
}

TEST(BSynth, Note69Plays440HzOnBothChannelsAlike)
{
    BRig r;
    r.On(69);
    const auto out = r.Render(300);
    std::vector<float> left, right;
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
        left.push_back(out[i]);
        right.push_back(out[i + 1]);
    }
    // Two silent channels would also be equal, so the pitch and energy checks below are needed to
    // show that a note is playing.
    EXPECT_EQ(left, right);
    EXPECT_NEAR(ZeroCrossingHz(out, 0), 440.0, 1.0);
    EXPECT_GT(inst_test::Energy(out), 1.0);
}

TEST(BSynth, ControlUpdatesComeEverySamplesPerMsPlusOneFrames)
{
    BRig r;
    r.On(60);
    r.Render(45);
    // 45 blocks of 44 frames: updates at frames 0, 45, 90 ... 1935, the first without ageing.
    EXPECT_EQ(r.V(0).Age, (45 * kPerMs - 1) / (kPerMs + 1) * kPerMs);
}

TEST(BSynth, GlideStartsWithTheSecondNote)
{
    BRig r;
    r.On(60);
    r.Render(1);
    EXPECT_NEAR(r.Pitch(0), 60.0, 0.01);
    r.Render(200);
    r.Off(60);
    // The new note takes voice 1, not the voice of the key just released, and its glide starts
    // from that earlier key.
    r.On(72);
    r.Render(1);
    EXPECT_NEAR(r.Pitch(1), 60.0, 0.2);
    r.Render(50);
    // After 51 blocks about 6 of the 12 semitones are covered, so the glide is even in semitones.
    // A glide even in hertz would be near 67 at its midpoint, outside the tolerance.
    EXPECT_NEAR(r.Pitch(1), 66.0, 0.3);
    r.Render(60);
    EXPECT_NEAR(r.Pitch(1), 72.0, 0.01);
    // After everything stopped the next note starts at its own key again.
    r.C->AllNotesOff(0);
    r.On(48);
    r.Render(1);
    EXPECT_NEAR(r.Pitch(0), 48.0, 0.01);
}

TEST(BSynth, VoiceChoiceTable)
{
    enum Step { kOn, kOff, kWait };
    struct Case {
        const char* Name;
        std::vector<std::pair<Step, int16_t>> Script;
        int32_t Expected; // voice the last note takes
    };
    // Waits set the ages apart: in the second case the voices started 15, 10 and 5 blocks before
    // key 65 arrives, so voice 0 is taken. The third and fourth cases show that age decides and a
    // release gives no priority. In the last case nothing is rendered between the notes, so the
    // ages tie.
    const Case cases[] = {
        {"free voice first", {{kOn, 60}, {kWait, 5}, {kOn, 62}}, 1},
        {"oldest held is stolen", {{kOn, 60}, {kWait, 5}, {kOn, 62}, {kWait, 5}, {kOn, 64}, {kWait, 5}, {kOn, 65}}, 0},
        {"a released voice younger than the oldest is passed over",
         {{kOn, 60}, {kWait, 5}, {kOn, 62}, {kWait, 5}, {kOn, 64}, {kOff, 62}, {kWait, 5}, {kOn, 65}},
         0},
        {"the oldest voice when released is reused",
         {{kOn, 60}, {kWait, 5}, {kOn, 62}, {kWait, 5}, {kOn, 64}, {kOff, 60}, {kWait, 5}, {kOn, 65}},
         0},
        {"equal ages go to the higher index", {{kOn, 60}, {kOn, 62}, {kOn, 64}, {kOn, 65}}, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        BRig r;
        r.Set(20, 4000); // released voices keep sounding
        // The expected indices and the search loop below assume three voices, so any other count
        // ends the test here.
        ASSERT_EQ(VoiceCount(*r.C), 3);
        for (const auto& [step, v] : k.Script) {
            if (step == kOn) r.On(v);
            if (step == kOff) r.Off(v);
            if (step == kWait) r.Render(v);
        }
        // A script must end with a note-on, because its key is what the loop looks for. If no
        // sounding voice has that key, found stays -1 and the comparison fails.
        const int16_t last = k.Script.back().second;
        int32_t found = -1;
        for (int32_t i = 0; i < 3; ++i)
            if (r.V(i).Key == last && r.V(i).State == kSounding) found = i;
        EXPECT_EQ(found, k.Expected);
    }
}

TEST(BSynth, FirstNoteEnvelopeKeepsTheEnvelopeOnOneVoice)
{
    for (int32_t first : {0, 1}) {
        SCOPED_TRACE(first);
        BRig r;
        // With a single voice, key 64 has to take over the voice that key 60 still holds.
        r.Set(14, 1);
        r.Set(13, float(first));
        r.On(60);
        r.Render(20);
        const float before = r.V(0).Envelope->OutputValue;
        // The level must be clearly above 0 here, or a kept envelope could not be told from a
        // restarted one.
        ASSERT_GT(before, 0.5f);
        const int32_t position = r.V(0).Envelope->Position;
        // No block is rendered after this note-on, so the level and position can be compared
        // exactly.
        r.On(64);
        EXPECT_EQ(r.V(0).Key, 64);
        // Kept: the level and the stage position run on; restarted: both begin at 0.
        EXPECT_EQ(r.V(0).Envelope->OutputValue, first ? before : 0.0f);
        EXPECT_EQ(r.V(0).Envelope->Position, first ? position : 0);
    }
}

TEST(BSynth, NoteOffsReleaseLowestNumberedFirst)
{
    BRig r;
    r.On(60);
    r.On(60);
    // No voice plays 61, so this note-off must leave both voices sounding.
    r.Off(61);
    EXPECT_EQ(r.V(0).State, kSounding);
    EXPECT_EQ(r.V(1).State, kSounding);
    r.Off(60);
    EXPECT_EQ(r.V(0).State, kReleased);
    EXPECT_EQ(r.V(1).State, kSounding);
    // Voice 0 is already released, so the second note-off passes on to voice 1. One note-off
    // releases one voice, even when two were started with the same key.
    r.Off(60);
    EXPECT_EQ(r.V(1).State, kReleased);
}

TEST(BSynth, PitchOffsetsTable)
{
    struct Case {
        const char* Name;
        float PattStart, PattEnd, PrelEnd, PitchEnv;
        bool Release;
        double Expected; // semitones from the key once every ramp has run
    };
    // The attack ramp's start value has no part in the settled pitch. In "both add" the attack end
    // of 3 and the release end of -4 sum to -1, so key 60 settles at 59.
    const Case cases[] = {
        {"attack end stays", -5, 7, 0, 0, false, 7},
        {"release end stays", 0, 0, -12, 0, true, -12},
        {"both add", 2, 3, -4, 0, true, -1},
        {"pitch envelope is 0 at sustain", 0, 0, 0, 200, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        BRig r;
        r.Set(35, k.PattStart);
        r.Set(36, k.PattEnd);
        r.Set(38, k.PrelEnd);
        r.Set(34, k.PitchEnv);
        r.Set(20, 4000); // a long release
        r.On(60);
        // This is long enough for the attack ramp to reach its end and the envelope its sustain,
        // where the pitch envelope adds nothing.
        r.Render(600);
        if (k.Release) {
            r.Off(60);
            r.Render(200);
        }
        EXPECT_NEAR(r.Pitch(0), 60.0 + k.Expected, 0.01);
    }
    // During the decay the envelope moves the pitch.
    BRig r;
    r.Set(34, 200);
    r.On(60);
    r.Render(30);
    EXPECT_GT(r.Pitch(0), 60.5);
}

TEST(BSynth, CutoffFollowsTheEnvelopeAmount)
{
    struct Case {
        float Amount;
        int Sign; // of cutoff - "Cutoff" while the envelope is below its peak
    };
    // The shift runs against the sign of the amount: below the envelope's peak, 1000 puts the
    // cutoff under 2000 and -1000 puts it above. An amount of 0 must leave the set value as it is.
    for (const Case& k : {Case{0, 0}, Case{-1000, 1}, Case{1000, -1}}) {
        SCOPED_TRACE(k.Amount);
        BRig r;
        r.Set(25, 1);
        r.Set(27, 2000);
        r.Set(30, k.Amount);
        r.On(60, 100);
        r.Render(150); // in the decay
        const float c = r.V(0).Filter->Filter().Cutoff();
        if (k.Sign == 0) {
            EXPECT_FLOAT_EQ(c, 2000.0f);
        } else {
            EXPECT_EQ(c > 2000.0f ? 1 : -1, k.Sign) << c;
        }
    }
}

TEST(BSynth, NeverMoreThanTwelveVoices)
{
    BRig r;
    r.Set(14, 32);
    EXPECT_EQ(VoiceCount(*r.C), 12);
    // Sixteen keys, 40 to 55, meet twelve voices, so the last four have to steal.
    for (int16_t k = 40; k < 56; ++k)
        r.On(k);
    r.Render(2);
    int32_t sounding = 0;
    for (const TBSynthVoice& v : Voices(*r.C))
        sounding += v.State == kSounding;
    EXPECT_EQ(sounding, 12);
    EXPECT_LE(ActiveVoices(*r.C), 12);
    // A lowered count frees the voices above it at once.
    r.Set(14, 2);
    // Nothing is rendered after Set, so the counter and the voice states must already be right
    // when it returns.
    EXPECT_EQ(ActiveVoices(*r.C), 2);
    for (int32_t i = 2; i < kVoiceRecords; ++i)
        EXPECT_EQ(r.V(i).State, kFree) << i;
}

TEST(BSynth, VoicesEndAndTheCounterReturnsToZero)
{
    BRig r;
    r.Set(20, -6000); // a short release
    // Six keys on three voices mean three steals. A steal that counted its voice a second time
    // would leave the counter above 0 at the end.
    for (int i = 0; i < 6; ++i)
        r.On(int16_t(60 + i)); // steals past the three voices
    r.Render(10);
    // Three of these keys have lost their voice by now, and their note-offs must not upset the
    // count.
    for (int i = 0; i < 6; ++i)
        r.Off(int16_t(60 + i));
    r.Render(200);
    EXPECT_EQ(ActiveVoices(*r.C), 0);
    EXPECT_FALSE(r.C->OutputSounding);
}

TEST(BSynth, RenderAllocatesNothing)
{
    BRig r;
    r.Set(25, 1);
    r.Set(31, 1);
    // Twelve is the highest count the card reaches, so the check runs with all its voices
    // available.
    r.Set(14, 12);
    inst_test::ExpectRenderWithoutAllocation(r);
}

} // namespace

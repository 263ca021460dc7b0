/*
 * Drives the step composer of the Riff and Mod cards through its numbered buttons and menu items
 * and reads the outcome back through card parameters. Chance is made repeatable in two ways: a
 * test replaces the composer's Draw with a function that hands out chosen numbers, or calls Seed
 * before composing. Because scripted numbers are used up in call order, those tests depend on the
 * order in which the composer draws. Snapshots of the parameter values or of the chunk bytes show
 * what an action left alone.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "cards/midi/midi_family.h"
#include "cards/midi/midi_mod_card.h"
#include "cards/midi/midi_riff_card.h"
#include "foundation/music_theory.h"
#include "foundation/stream_helpers.h"
#include "platform/user_interface.h"
#include "support/midi_card_rig.h"

namespace {

using mcard_test::MidiRig;
using mcard_test::On;
using R = TMIDIRiff;
using M = TMidiMod;

// Records the information boxes instead of showing them.
class Messages : public plat::HeadlessUserInterface {
public:
    // Installing hands back the interface that was active, and the destructor reinstates it.
    // Objects of this class must therefore end in reverse order of creation.
    Messages() { previous_ = plat::InstallUserInterface(this); }
    ~Messages() override { plat::InstallUserInterface(previous_); }
    TModalResult MessageDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons, int32_t help) override
    {
        // The text is recorded first; the headless base class still supplies the dialog's answer.
        Shown.push_back(text);
        return plat::HeadlessUserInterface::MessageDialog(text, kind, buttons, help);
    }
    std::vector<std::string> Shown;

private:
    plat::UserInterface* previous_ = nullptr;
};

// Draws scripted numbers in turn; the last one repeats.
std::function<double()> Script(std::vector<double> Draws)
{
    // The queue is shared because std::function copies its target, and each copy must continue
    // from the same position. Draws must hold at least one number, since front() on an empty deque
    // is undefined.
    auto q = std::make_shared<std::deque<double>>(Draws.begin(), Draws.end());
    return [q] {
        const double v = q->front();
        // Keeps the last number in place: {0.0, r, 0.0} yields 0, r, 0 and then 0 for every later
        // draw.
        if (q->size() > 1) q->pop_front();
        return v;
    };
}

// Relies on the steps of a row having consecutive parameter indexes, with First as step 1.
std::vector<int32_t> Row(TDSPPLuginX& Card, int32_t First, int32_t Count = 32)
{
    std::vector<int32_t> v;
    for (int32_t i = 0; i < Count; ++i)
        v.push_back(Card.GetParameterInt(First + i));
    return v;
}

// Snapshot in normalized form, compared exactly to prove that nothing, or the same thing, changed.
std::vector<float> AllValues(TDSPPLuginX& Card)
{
    std::vector<float> v;
    for (int32_t i = 0; i < Card.ParameterCount; ++i)
        v.push_back(Card.GetParameterNormalized(i));
    return v;
}

// The cast is unchecked, so the rig must have been built with the factory of the matching card.
R& Riff(MidiRig& Rig) { return static_cast<R&>(*Rig); }
M& Mod(MidiRig& Rig) { return static_cast<M&>(*Rig); }

// Finds the chord by its intervals, so the tests don't depend on its place in the table. The index
// doubles as the value of the compose chord parameter; -1 means no entry matched.
int32_t MajorChord()
{
    const auto& t = ChordTable();
    for (size_t i = 1; i < t.size(); ++i)
        if (t[i].Intervals == std::vector<int8_t>{0, 4, 7}) return int32_t(i);
    return -1;
}

TEST(StepComposer, RiffPitchWithoutAChordStaysInTheDefaultRange)
{
    struct Case {
        double Draw;
        int32_t Pitch;
    };
    // Low 0, span 0.15: round(127 x (0.5 + 0.5 r 0.15)) - 60, halves to even.
    const Case cases[] = {{0.0, 4}, {1.0, 13}, {0.5, 8}};
    // Draw 0 gives 127 x 0.5 = 63.5, which rounds to the even 64, so 4; draw 1 gives 127 x 0.575 =
    // 73.025, so 13; draw 0.5 gives 68.26, so 8.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Draw);
        MidiRig card(mcard::MIDIRiffRizudUdivMain);
        // Chance draws 0 (under the full step chance), value draws c.Draw, in turn.
        Riff(card).Composer.Draw = [flip = false, d = c.Draw]() mutable {
            // Toggling before the test makes the first call the chance draw; starting the other
            // way round would swap chance and value for all steps.
            flip = !flip;
            return flip ? 0.0 : d;
        };
        ASSERT_TRUE(Riff(card).Composer.MenuItem(25));
        EXPECT_EQ(Row(*card, R::kPitchRow), std::vector<int32_t>(32, c.Pitch));
        EXPECT_EQ(Row(*card, R::kLevelRow), std::vector<int32_t>(32, 0)) << "only the pitch row";
    }
    MidiRig card(mcard::MIDIRiffRizudUdivMain);
    // With a seeded generator the exact pitches are unknown, so only the limits are checked: 4 and
    // 13 are the results for draws 0 and 1 above.
    Riff(card).Composer.Seed(7);
    Riff(card).Composer.MenuItem(25);
    for (int32_t v : Row(*card, R::kPitchRow)) {
        EXPECT_GE(v, 4);
        EXPECT_LE(v, 13);
    }
}

TEST(StepComposer, AChordAtFullChanceComposesOnlyChordNotes)
{
    for (auto make : {mcard::MIDIRiffRizudUdivMain, mcard::MIDIModRizudUdivMain}) {
        MidiRig card(make);
        // Tells the two cards apart by parameter count, which decides the cast and the row index
        // used below.
        const bool riff = card->ParameterCount == R::kParameterCount;
        card.Set(riff ? int32_t(R::kComposeChord) : int32_t(M::kComposeChord), float(MajorChord()));
        auto& composer = riff ? Riff(card).Composer : Mod(card).Composer;
        composer.Seed(3);
        ASSERT_TRUE(composer.MenuItem(25));
        for (int32_t v : Row(*card, riff ? int32_t(R::kPitchRow) : int32_t(M::kPitchRow))) {
            // The remainder of a negative number is negative in C++, hence the extra 12: pitch -5
            // gives -5, then 7, the fifth of the chord.
            const int32_t pc = ((v % 12) + 12) % 12;
            EXPECT_TRUE(pc == 0 || pc == 4 || pc == 7) << v;
        }
    }
}

TEST(StepComposer, ModChordSearchGoesAwayFromTheRoot)
{
    // A value of 58 (below the root 60) finds 55 below it, Riff's upward search finds 60.
    MidiRig card(mcard::MIDIModRizudUdivMain);
    card.Set(M::kComposeChord, float(MajorChord()));
    // The limits -100 and 100 become low -1 and span 2 in the value formula.
    card.Set(68, -100);
    card.Set(69, 100);
    // Solves the value formula for the draw: r = 0.4567 gives -1 + 2r = -0.0866, and 127 x (0.5 -
    // 0.0433) = 58.
    const double r = (58.0 / 127.0 - 0.5) / 0.5 / 2.0 + 0.5; // low -1, span 2
    Mod(card).Composer.Draw = Script({0.0, r, 0.0});
    Mod(card).Composer.MenuItem(25);
    // Rows store the distance from note 60. Going down from 58, notes 57 and 56 are not in the
    // chord, 55 is.
    EXPECT_EQ(card->GetParameterInt(M::kPitchRow), 55 - 60);
}

TEST(StepComposer, LengthRowMarksWithTheLegatoChance)
{
    struct Case {
        int32_t Voices;
        std::vector<double> Draws;
        int32_t Length;
    };
    // One voice: 0.4 < 0.5 picks g = 0.9 x 0.8; then per step chance 0, value 0.5, marker draw.
    const Case cases[] = {
        {1, {0.4, 0.9, 0.0, 0.5, 0.1}, 99},             // 0.1 < g: "Over"
        {2, {0.0, 0.5, 0.9, 0.9, 0.0}, -100},           // d > 0.5, off chance (100 %) hit: "Off"
        {2, {0.0, 0.5, 0.9, 0.2, 0.0}, 100},            // d <= 0.5, tie chance hit: "Tie"
        {2, {0.0, 1.0, 0.9, 0.2, 1.0}, 100 * 25 / 100}, // no marker: the value, low 0 + span 0.25
    };
    // In the first case g is 0.72, so the marker draw 0.1 falls below it. In the last case the
    // value draw 1.0 reaches the top of the span, 0.25 of 100, giving 25.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Length);
        MidiRig card(mcard::MIDIRiffRizudUdivMain);
        card.Set(R::kVoices, float(c.Voices));
        // With both marker chances at 100 percent, the final draw decides: 0.0 hits, 1.0 still
        // misses.
        card.Set(33, 100);
        card.Set(34, 100);
        Riff(card).Composer.Draw = Script(c.Draws);
        // The script is positional: another row composed ahead of the length row would use up its
        // numbers.
        card->SetParameter(R::kComposeFirst, 0);
        card->SetParameter(26, 0);
        card->SetParameter(29, 0);
        card->SetParameter(27, 1);
        ASSERT_TRUE(Riff(card).Composer.Button(1));
        EXPECT_EQ(card->GetParameterInt(R::kLengthRow), c.Length);
    }
}

TEST(StepComposer, RangeButtonsSwitchesTransposeAndReset)
{
    MidiRig card(mcard::MIDIRiffRizudUdivMain);
    auto& c = Riff(card).Composer;
    ASSERT_TRUE(c.Button(40));
    // The first low and high pair stands apart at 31 and 32; the other five run from 40 to 49.
    for (int32_t i : {31, 40, 42, 44, 46, 48}) {
        EXPECT_EQ(card->GetParameterInt(i), -12) << i;
        EXPECT_EQ(card->GetParameterInt(i + 1), 12) << i;
    }
    ASSERT_TRUE(c.Button(10));
    for (int32_t i = 25; i <= 30; ++i)
        EXPECT_EQ(card->GetParameterInt(i), 0) << i;
    ASSERT_TRUE(c.Button(11));
    for (int32_t i = 25; i <= 30; ++i)
        EXPECT_EQ(card->GetParameterInt(i), 1) << i;
    card.Set(R::kPitchRow, 60);
    card.Set(R::kPitchRow + 1, -60);
    // Up twelve semitones: 60 would become 72 and stops at the limit 63, while -60 becomes -48.
    ASSERT_TRUE(c.MenuItem(8));
    EXPECT_EQ(card->GetParameterInt(R::kPitchRow), 63);
    EXPECT_EQ(card->GetParameterInt(R::kPitchRow + 1), -48);
    // Items 9 and 7 together lower the pitch by 13, from -48 to -61.
    ASSERT_TRUE(c.MenuItem(9));
    ASSERT_TRUE(c.MenuItem(7));
    EXPECT_EQ(card->GetParameterInt(R::kPitchRow + 1), -61);
    card.Set(R::kPanRow + 5, 700);
    card.Set(R::kLevelRow + 5, 10);
    // The pan row's reset value is -1, not 0. The level set beside it must survive until item 12
    // resets its own row.
    ASSERT_TRUE(c.MenuItem(17));
    EXPECT_EQ(Row(*card, R::kPanRow), std::vector<int32_t>(32, -1));
    EXPECT_EQ(card->GetParameterInt(R::kLevelRow + 5), 10);
    ASSERT_TRUE(c.MenuItem(12));
    EXPECT_EQ(card->GetParameterInt(R::kLevelRow + 5), 0);
    // Unit 1 with length 40 is a third of the 120 that a quarter note sets.
    ASSERT_TRUE(c.MenuItem(35));
    EXPECT_EQ(card->GetParameterInt(R::kUnit), 1);
    EXPECT_EQ(card->GetParameter(R::kLength), 40);
    // An unknown number returns false, which distinguishes it from an item that was handled.
    EXPECT_FALSE(c.MenuItem(99));
}

TEST(StepComposer, AlterScalesSwitchedRowsByTheAlterAmount)
{
    struct Case {
        double Draw;
        float Factor;
    };
    // Alter 10 %: v x ((2 r - 1) x 0.1 + 1).
    const Case cases[] = {{1.0, 1.1f}, {0.0, 0.9f}, {0.5, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Draw);
        MidiRig card(mcard::MIDIRiffRizudUdivMain);
        card.Set(R::kLevelRow, 32);
        card.Set(R::kPitchRow, 20);
        card->SetParameter(26, 0);
        // Read after the rows are set and before the alteration, because the factor applies to the
        // normalized value. A draw of 1.0 turns a level v into 1.1 v, capped at 1.
        const float level = card->GetParameterNormalized(R::kLevelRow);
        const float pitch = card->GetParameterNormalized(R::kPitchRow);
        Riff(card).Composer.Draw = [flip = false, d = c.Draw]() mutable {
            flip = !flip;
            return flip ? 0.0 : d;
        };
        ASSERT_TRUE(Riff(card).Composer.Button(20));
        EXPECT_NEAR(card->GetParameterNormalized(R::kLevelRow), std::min(level * c.Factor, 1.0f), 1e-3f);
        EXPECT_FLOAT_EQ(card->GetParameterNormalized(R::kPitchRow), pitch) << "switched off";
    }
}

TEST(StepComposer, SwapAndShiftStayWithinTheSteps)
{
    MidiRig card(mcard::MIDIModRizudUdivMain);
    auto& c = Mod(card).Composer;
    // Each level equals its starting position, so a moved value shows where it came from.
    for (int32_t n = 0; n < 32; ++n)
        card.Set(M::kLevelRow + n, float(n));
    card.Set(M::kSteps, 1);
    c.Seed(1);
    // Taken after the step count is set, so that change is not mistaken for an effect of the
    // buttons.
    const auto before = AllValues(*card);
    ASSERT_TRUE(c.Button(21));
    ASSERT_TRUE(c.Button(3));
    EXPECT_EQ(AllValues(*card), before) << "one step: nothing to swap or shift";
    card.Set(M::kSteps, 8);
    // Shifts right by one and wraps within the eight active steps: the 7 from step 8 lands on step
    // 1, and steps 9 to 32 stay put.
    ASSERT_TRUE(c.Button(3));
    std::vector<int32_t> expected;
    for (int32_t n : {7, 0, 1, 2, 3, 4, 5, 6})
        expected.push_back(n);
    for (int32_t n = 8; n < 32; ++n)
        expected.push_back(n);
    EXPECT_EQ(Row(*card, M::kLevelRow), expected);
    ASSERT_TRUE(c.Button(2));
    ASSERT_TRUE(c.Button(21));
    // The order after the swap depends on the seed. Sorting leaves only the question of whether a
    // value was lost, doubled or brought in from outside.
    auto swapped = Row(*card, M::kLevelRow, 8);
    std::sort(swapped.begin(), swapped.end());
    EXPECT_EQ(swapped, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7})) << "the first eight only trade places";
    for (int32_t n = 8; n < 32; ++n)
        EXPECT_EQ(card->GetParameterInt(M::kLevelRow + n), n);
}

TEST(StepComposer, DisabledShowsTheMessageAndTouchesNothing)
{
    Messages ui;
    MidiRig card(mcard::MIDIRiffRizudUdivMain);
    card.Set(R::kComposeEnabled, 0);
    const auto before = AllValues(*card);
    // A refused action still returns true: the number was recognized, and the message is the only
    // effect.
    EXPECT_TRUE(Riff(card).Composer.Button(2));
    EXPECT_TRUE(Riff(card).Composer.MenuItem(23));
    EXPECT_EQ(AllValues(*card), before);
    // Button and menu item word their messages differently ("enabled to" and "enabled on to"), so
    // both texts are compared exactly and in call order.
    EXPECT_EQ(ui.Shown,
              (std::vector<std::string>{"Composer is not enabled. Set composer enabled to use the composer.",
                                        "Composer is not enabled. Set composer enabled on to use the composer."}));
}

TEST(StepComposer, TheSameSeedComposesTheSameRowsAndTheNextRenderPlaysThem)
{
    std::vector<float> first;
    for (int run = 0; run < 2; ++run) {
        MidiRig card(mcard::MIDIModRizudUdivMain);
        // Each run starts from a new card and seeds before composing, so the runs share no
        // generator state.
        Mod(card).Composer.Seed(42);
        ASSERT_TRUE(Mod(card).Composer.MenuItem(23));
        const auto values = AllValues(*card);
        if (run == 0)
            first = values;
        else
            EXPECT_EQ(values, first);
        // The composed pitch of step 1 is what the first step plays.
        card.Set(M::kCtrlPrecision, 30);
        const auto out = card.Feed({On(60, 100)});
        const int32_t pitch = card->GetParameterInt(M::kPitchRow);
        bool played = false;
        // One matching note-on (144) among the events of the block is enough. A composed pitch of
        // -5, for example, must play note 55.
        for (const auto& o : out)
            played |= o.Kind == 144 && o.Number == std::clamp(60 + pitch, 0, 127);
        EXPECT_TRUE(played) << pitch;
    }
}

std::vector<uint8_t> Chunk(TDSPPLuginX& Card)
{
    TMemoryStream s;
    Card.WriteChunk(s, false);
    return s.Bytes();
}

TEST(StepComposer, ComposedProgramsRoundTripAndDamagedChunksChangeNothing)
{
    Messages quiet;
    for (auto make : {mcard::MIDIRiffRizudUdivMain, mcard::MIDIModRizudUdivMain}) {
        MidiRig card(make);
        card->SetProgramName(card->CurrentProgram, "Composed");
        auto& composer = card->ParameterCount == R::kParameterCount ? Riff(card).Composer : Mod(card).Composer;
        composer.Seed(11);
        ASSERT_TRUE(composer.MenuItem(23));
        const std::vector<uint8_t> chunk = Chunk(*card);
        MidiRig other(make);
        TMemoryStream in(chunk);
        // A complete read returns the number of bytes in the chunk; writing it out again must then
        // reproduce each byte.
        EXPECT_EQ(other->ReadChunk(in, in.Size(), false), int64_t(chunk.size()));
        EXPECT_EQ(Chunk(*other), chunk);
        EXPECT_EQ(AllValues(*other), AllValues(*card));

        MidiRig fresh(make);
        const std::vector<uint8_t> before = Chunk(*fresh);
        // Covers an empty stream, two cuts near the start and one in the middle. All use the same
        // card, so the loop stops at the first one that alters it.
        for (size_t cut : {size_t(0), size_t(3), size_t(20), chunk.size() / 2}) {
            TMemoryStream s(std::vector<uint8_t>(chunk.begin(), chunk.begin() + std::ptrdiff_t(cut)));
            EXPECT_LE(fresh->ReadChunk(s, s.Size(), false), 0) << cut;
            ASSERT_EQ(Chunk(*fresh), before) << cut;
        }
    }
}

} // namespace

// The multi-arpeggiator of the 64-step layer: its parameter block as stored by programs,
// the players' voice count, which player a note takes, and the card's MIDI while it is on.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>

#include "render_scope.h"
#include "support/layer_test_card.h"

namespace {
using namespace synth;
using synth_test::LayerTestCard;

// A card with 4 pool voices and a chosen number of players, ready to receive notes. Set takes a
// role within the layer's block and P64 turns it into the card's parameter index.
struct Card : LayerTestCard {
    explicit Card(int32_t Players = 4) : LayerTestCard(true, 1, true)
    {
        Initialize();
        Build(4);
        Set(kRozuVoices, float(Players));
        // A new player count takes effect only when a block runs, so without this call the tests
        // would start with the old count.
        ProcessBlock();
    }
    void Set(int32_t Role, float V) { SetParameter(P64(Role), V); }
    // Index of the player holding or releasing Key; -1 none.
    int32_t PlayerOf(int32_t Key) const
    {
        // Free players are skipped because a Key left over from an earlier note must not count as
        // a match. If several players match, the lowest index wins.
        for (int32_t i = 0; i < RozuCount; ++i)
            if (RozuVoice(i)->State != kVoiceFree && RozuVoice(i)->Key == Key) return i;
        return -1;
    }
};

TEST(RozuRoles, TableIsPinned)
{
    // Roles from 39 on repeat in groups of seven per step: the last role of step 64 is 39 + 7 x 63
    // + 6 = 486. Names count steps from 1 and hints from 0, so "RozuLvlMod-2" goes with "Velocity
    // 1".
    const struct {
        int32_t R;
        const char* Name;
        int16_t Kind;
        int32_t Min, Max, Default;
        const char* Hint;
    } rows[] = {
        {0, "RozuOn", 119, 0, 64, 0, "MIDI Arp On/Off"},
        {3, "RozuVoices", 8, 1, 32, 1, "Number of Rozu voices"},
        {5, "RozuSendWhat", 106, 0, 32, 0, "Configure sending"},
        {7, "RozuLen", 8, 0, 1024, 30, "Length of step in ticks. 30 = sixteenth, 90 = 3 sixteenths"},
        {16, "RozuMod1Number", 8, 0, 16183, 0, "Number of modulator. Eg for controller 7 = volume normally"},
        {25, "RozuStrumSpacing", 8, 0, 8192, 0, "Spacing for strum chord. 0 is all at once."},
        {30, "RozuDiatonicMode", 105, 0, 16, 0, "Sequencer Diatonic mode"},
        {32, "RozuCtrlPrec", 8, 1, 500, 30, "Precision timing for controllers in milliseconds"},
        {35, "RozuEnvAttack", 72, -13160, 12000, -13160, "Env attack"},
        {36, "RozuEnvDecay", 72, -13160, 12000, -2359, "Env decay"},
        {38, "RozuEnvRelease", 72, -13160, 12000, -5257, "Env release"},
        {39, "RozuLvlMod-1", 8, -64, 64, 0, "Velocity 0"},
        {41, "RozuLen%-1", 110, -100, 100, 0, "Len scale - 0"},
        {43, "RozuBend-1", 60, -100, 100, 0, "Step Pitchbend - 0"},
        {45, "RozuSM2-1", 109, -1, 1000, -1, "Step Mod 2 - 0"},
        {46, "RozuLvlMod-2", 8, -64, 64, 0, "Velocity 1"},
        {486, "RozuSM2-64", 109, -1, 1000, -1, "Step Mod 2 - 63"},
    };
    for (const auto& r : rows) {
        const ArpRoleInfo i = RozuRoleInfo(r.R);
        EXPECT_EQ(i.Name, r.Name) << r.R;
        EXPECT_EQ(i.Kind, r.Kind) << r.R;
        EXPECT_EQ(i.Min, r.Min) << r.R;
        EXPECT_EQ(i.Max, r.Max) << r.R;
        EXPECT_EQ(i.Default, r.Default) << r.R;
        EXPECT_EQ(i.Hint, r.Hint) << r.R;
    }
    for (int32_t r = 0; r < kPlayerRoleCount; ++r)
        EXPECT_EQ(RozuRoleInfo(r).ProgramIndependent, r == kRozuSmartMod || r == kRozuCtrlPrec) << r;
    // Only the smart mod switch and the controller precision are marked as independent of the
    // program; a further such role has to be added to this condition.
    EXPECT_EQ(RozuRoleInfo(kPlayerRoleCount).Name, "");

    Card card;
    EXPECT_TRUE(card.HasPlayers);
    for (int32_t r = 0; r < kPlayerRoleCount; ++r) {
        const int32_t p = card.Seq64RoleIndex(r);
        // The role's index is checked in both directions. This one is an ASSERT because the two
        // checks after it use p as a parameter index.
        ASSERT_EQ(p, LayerTestCard::P64(r));
        EXPECT_EQ(card.Seq64RoleOf(p), r);
        EXPECT_EQ(card.ParamInfo(p).Name, RozuRoleInfo(r).Name);
    }
    // The sequencers follow the block.
    EXPECT_EQ(card.Seq64RoleIndex(Seq64Role(0, 0)), LayerTestCard::P64(kPlayerRoleCount));
}

TEST(Rozu, VoiceCountChangesAtTheNextBlock)
{
    Card card(1);
    EXPECT_EQ(card.RozuCount, 1);
    card.Set(kRozuVoices, 6);
    // The parameter is already 6 here, but the players are not rebuilt until the next block
    // starts.
    EXPECT_EQ(card.RozuCount, 1);
    card.ProcessBlock();
    EXPECT_EQ(card.RozuCount, 6);
    card.Set(kRozuOn, 1);
    card.ReceiveMidi({144, 60, 100, 0});
    ASSERT_EQ(card.PlayerOf(60), 5); // the last free voice
    // Writing the value again still requests a count, so a rebuild on each write would be caught
    // here by the loss of the held note.
    card.Set(kRozuVoices, 6);
    card.ProcessBlock();
    EXPECT_EQ(card.PlayerOf(60), 5); // the same count rebuilds nothing
}

TEST(Rozu, NotesChooseTheirPlayer)
{
    // Free players are taken from the highest index down. In the first row key 60 gets player 3
    // and key 64 gets player 2; the second 60 then returns to 3 although 1 and 0 are free. Held
    // counts the players in the held state at the end of the row, so the first row ends with 2.
    const struct {
        int32_t Players;
        std::vector<TCardMidiEvent> Events;
        int32_t Key;
        int32_t Player;
        int32_t Held;
    } rows[] = {
        // A repeated key restarts its player: released first, then held.
        {4, {{144, 60, 90, 0}, {144, 64, 90, 0}, {128, 60, 0, 0}, {144, 60, 90, 0}}, 60, 3, 2},
        {4, {{144, 60, 90, 0}, {144, 64, 90, 0}, {144, 64, 90, 0}}, 64, 2, 2},
        {4, {{144, 60, 90, 0}, {144, 60, 0, 0}, {144, 67, 90, 0}, {144, 60, 90, 0}}, 60, 3, 2},
        // One player: the second key steals voice 0.
        {1, {{144, 60, 90, 0}, {144, 62, 90, 0}}, 62, 0, 1},
        // No free voice: the oldest released one.
        {2, {{144, 60, 90, 0}, {144, 62, 90, 0}, {128, 62, 0, 0}, {144, 65, 90, 0}}, 65, 0, 2},
    };
    for (const auto& r : rows) {
        Card card(r.Players);
        card.Set(kRozuOn, 1);
        for (const auto& e : r.Events) {
            card.ReceiveMidi(e);
            // No block runs between these events, so ages are advanced by hand. Otherwise the
            // voices would have no age difference for the choice of the oldest one to use.
            for (int32_t i = 0; i < card.RozuCount; ++i)
                card.RozuVoice(i)->Age += 10; // earlier voices are older
        }
        EXPECT_EQ(card.PlayerOf(r.Key), r.Player) << r.Key;
        int32_t held = 0;
        for (int32_t i = 0; i < card.RozuCount; ++i)
            held += card.RozuVoice(i)->State == kVoiceHeld;
        EXPECT_EQ(held, r.Held) << r.Key;
        // The last event in each row is a note-on, so its number must be the last key the players
        // saw.
        EXPECT_EQ(card.LastRozuKey, r.Events.back().Number);
        // The pool's voices got none of these notes.
        EXPECT_EQ(card.SoundingCount, 0);
    }
}

TEST(Rozu, BendIsCapturedAndOffSwitchesTheCardsNotesOff)
{
    Card card;
    // The note and the pedal go in while the players are still off, so the pool takes them. The
    // block is needed to deliver the connected queue before SoundingCount is read.
    card.ReceiveConnectedMidi({144, 60, 100, 0});
    card.ReceiveConnectedMidi({176, 64, 127, 3}); // sustain on channel 3
    card.ProcessBlock();
    ASSERT_GT(card.SoundingCount, 0);
    card.Set(kRozuOn, 1);
    EXPECT_TRUE(card.SequencePlayerMode);
    card.ReceiveMidi({224, 0, 8191, 0});
    // The 14-bit range is mapped to exactly -1 to 1: -1 + 2 x (8191 + 8192) / 16383 = 1, and -8192
    // gives -1.
    EXPECT_FLOAT_EQ(card.CapturedBend, 1.0f);
    card.ReceiveMidi({224, 0, -8192, 0});
    EXPECT_FLOAT_EQ(card.CapturedBend, -1.0f);
    // Switching the players off must also end what the pool was playing and clear the sustain
    // marks. A mark left behind would belong to a pedal pressed before the mode change.
    card.Set(kRozuOn, 0);
    EXPECT_FALSE(card.SequencePlayerMode);
    EXPECT_EQ(card.SoundingCount, 0);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(card.V(i).State, kVoiceFree);
        EXPECT_EQ(card.V(i).SustainMark, 0);
    }
}

TEST(Rozu, SettingsAndStepValues)
{
    // Value 0 sends all three kinds, 1 to 3 send one kind each, and 4 to 6 send two.
    const struct {
        int32_t SendWhat;
        bool Notes, Bend, Mod;
    } sends[] = {
        {0, true, true, true},  {1, true, false, false}, {2, false, false, true}, {3, false, true, false},
        {4, true, true, false}, {5, true, false, true},  {6, false, true, true},
    };
    Card card(3);
    for (const auto& s : sends) {
        card.Set(kRozuSendWhat, float(s.SendWhat));
        EXPECT_EQ(card.SendNotes, s.Notes) << s.SendWhat;
        EXPECT_EQ(card.SendBend, s.Bend) << s.SendWhat;
        EXPECT_EQ(card.SendModulation, s.Mod) << s.SendWhat;
    }
    // Mode 10 gives the same single 0 as mode 0, so a mode beyond the nine others falls back to no
    // direction.
    const struct {
        int32_t Mode;
        std::vector<int8_t> Pattern;
    } strums[] = {{0, {0}}, {1, {1}}, {3, {-1, 1}}, {5, {-1, 1, -1}}, {8, {1, 1, -1, -1}}, {9, {-1, -1, 1, 1}},
                  {10, {0}}};
    for (const auto& s : strums) {
        card.Set(kRozuStrumMode, float(s.Mode));
        EXPECT_EQ(std::vector<int8_t>(card.StrumPattern.begin(), card.StrumPattern.end()), s.Pattern) << s.Mode;
    }
    card.Set(kRozuStrumSpacing, 25);
    // The parameter is in tenths: 25 becomes 2.5 ticks.
    EXPECT_FLOAT_EQ(card.StrumSpacing, 2.5f);
    card.Set(RozuStepRole(9, kRozuBend), 50);
    card.Set(RozuStepRole(63, kRozuPch), -12);
    card.Set(RozuStepRole(0, kRozuSM1), -1);
    card.Set(kRozuSteps, 16);
    // Step values go to each player's own sequencer, so all three are checked. No block has run
    // since the settings were made: they arrive at once, unlike the player count.
    for (int32_t i = 0; i < 3; ++i) {
        const auto& q = card.RozuVoice(i)->Sequencer;
        // A bend of 50 percent is 50 / 100 x 8192 = 4096.
        EXPECT_EQ(q.StepTable[9].Bend, 4096);
        EXPECT_EQ(q.StepTable[63].Pitch, -12);
        EXPECT_EQ(q.Steps, 16);
    }
}

} // namespace

namespace {

// One generated event and the block it came from. The channel is left out, so a test that needs it
// has to read the card's events itself. Equality and the stream operator let gtest compare whole
// lists and print them on failure.
struct Ev {
    int32_t Block, Kind, Number, Value;
    bool operator==(const Ev&) const = default;
    friend std::ostream& operator<<(std::ostream& Out, const Ev& E)
    {
        return Out << "(" << E.Block << " " << E.Kind << " " << E.Number << " " << E.Value << ")";
    }
};

// A player on key 60 stepping every 10 blocks through 4 steps; Setup adds settings. Returns
// what the players generated, block by block.
template <class F> std::vector<Ev> Play(int32_t Blocks, F&& Setup)
{
    Card card(2);
    card.Set(kRozuOn, 1);
    card.Set(kRozuUnit, 0);
    card.Set(kRozuLen, 10);
    card.Set(kRozuSteps, 4);
    card.Set(kRozuCtrlPrec, 5);
    // Setup runs once with -1 before the note, for settings that the first step must already see,
    // then before each block with that block's index. A callback that ignores the index would
    // repeat its settings at each block.
    Setup(card, -1);
    card.ReceiveMidi({144, 60, 127, 2});
    std::vector<Ev> events;
    for (int32_t b = 0; b < Blocks; ++b) {
        Setup(card, b);
        card.ProcessBlock();
        // The list is read after each block, which is what ties an event to block b.
        for (const auto& e : card.GeneratedEvents())
            events.push_back({b, e.Kind, e.Number, e.Value});
    }
    return events;
}

std::vector<Ev> OfKind(const std::vector<Ev>& All, int32_t Kind)
{
    std::vector<Ev> out;
    // The order of the events is kept, so a filtered list can be compared with an expected one
    // directly.
    std::copy_if(All.begin(), All.end(), std::back_inserter(out), [&](const Ev& e) { return e.Kind == Kind; });
    return out;
}

TEST(RozuPlayers, NotesGoToTheCardInTheNextBlock)
{
    Card card(2);
    card.Set(kRozuOn, 1);
    card.Set(kRozuUnit, 0);
    card.Set(kRozuLen, 10);
    card.ReceiveMidi({144, 60, 127, 0});
    card.ProcessBlock();
    const auto made = card.GeneratedEvents();
    ASSERT_EQ(std::count_if(made.begin(), made.end(), [](const auto& e) { return e.Kind == 144; }), 1);
    // The player's note was only generated in this block. It reaches the pool when the following
    // block starts.
    EXPECT_EQ(card.SoundingCount, 0);
    card.ProcessBlock();
    EXPECT_EQ(card.SoundingCount, 1); // the pool played it, no player took it
    EXPECT_EQ(card.PlayerOf(60), 1);
    int32_t held = 0;
    for (int32_t i = 0; i < card.RozuCount; ++i)
        held += card.RozuVoice(i)->State == kVoiceHeld;
    // With two players, a generated note that went back into the players would have taken the free
    // one, and two would be held.
    EXPECT_EQ(held, 1);
    // Notes that arrive through the card's queue start players too.
    card.ReceiveConnectedMidi({144, 64, 100, 0});
    card.ProcessBlock();
    EXPECT_GE(card.PlayerOf(64), 0);
    // The new player's own note is still waiting for the next block, so the pool still has just
    // the first one.
    EXPECT_EQ(card.SoundingCount, 1);
}

TEST(RozuPlayers, GeneratedEventsByCase)
{
    const struct {
        const char* Case;
        std::function<void(Card&, int32_t)> Setup;
        int32_t Blocks, Kind;
        std::vector<Ev> Expected;
    } rows[] = {
        {"notes every step",
         [](Card&, int32_t) {},
         25,
         144,
         {{0, 144, 60, 127}, {10, 144, 60, 127}, {20, 144, 60, 127}}},
        {"tune and step pitch",
         [](Card& c, int32_t b) {
             // Tune applies to all steps and pitch to its own: step 0 plays 60 - 2 = 58, and step
             // 1 plays 60 - 2 + 7 = 65.
             if (b < 0) {
                 c.Set(kRozuTune, -2);
                 c.Set(RozuStepRole(1, kRozuPch), 7);
             }
         },
         15,
         144,
         {{0, 144, 58, 127}, {10, 144, 65, 127}}},
        {"steps below the key sound, one semitone down too",
         [](Card& c, int32_t b) {
             // A pitch of -1 is an ordinary semitone down, giving 59. Step 1 would reach 60 - 64 =
             // -4 and is held at note 0.
             if (b < 0) {
                 c.Set(RozuStepRole(0, kRozuPch), -1);
                 c.Set(RozuStepRole(1, kRozuPch), -64);
             }
         },
         15,
         144,
         {{0, 144, 59, 127}, {10, 144, 0, 127}}},
        {"bend only: bends every 5 blocks, no notes",
         [](Card& c, int32_t b) {
             // Bend values follow the step: 50 gives 4096 during blocks 0 to 9, and -100 gives
             // -8192 from block 10.
             if (b < 0) {
                 c.Set(kRozuSendWhat, 3);
                 c.Set(RozuStepRole(0, kRozuBend), 50);
                 c.Set(RozuStepRole(1, kRozuBend), -100);
             }
         },
         20,
         224,
         {{0, 224, 0, 4096}, {5, 224, 0, 4096}, {10, 224, 0, -8192}, {15, 224, 0, -8192}}},
        {"one bend with the captured value when bend sending stops",
         [](Card& c, int32_t b) {
             if (b < 0) {
                 c.Set(kRozuSendWhat, 3);
                 c.ReceiveMidi({224, 0, 4096, 0});
             }
             // The change falls between the bends of blocks 5 and 10. The one at block 10 is still
             // sent, and the 30 blocks leave room to show that none follows at 15, 20 or 25.
             if (b == 7) c.Set(kRozuSendWhat, 1);
         },
         // round((-1 + 2 x (4096 + 8192) / 16383) x 8192); the last one after sending stopped
         30,
         224,
         {{0, 224, 0, 4097}, {5, 224, 0, 4097}, {10, 224, 0, 4097}}},
        {"smart mod sends one controller for a constant value",
         [](Card& c, int32_t b) {
             // Step values run to 1000, so 500 becomes 0.5 x 127 = 63.5, sent as 64. All four
             // steps hold the same value, so the controller is not sent again in 30 blocks, even
             // with a precision of 1.
             if (b >= 0) return;
             c.Set(kRozuSendWhat, 2);
             c.Set(kRozuCtrlPrec, 1);
             c.Set(kRozuMod1Type, 1);
             c.Set(kRozuMod1Number, 7);
             for (int32_t k = 0; k < 4; ++k)
                 c.Set(RozuStepRole(k, kRozuSM1), 500);
         },
         30,
         176,
         {{0, 176, 7, 64}}},
    };
    for (const auto& r : rows) {
        const auto all = Play(r.Blocks, r.Setup);
        EXPECT_EQ(OfKind(all, r.Kind), r.Expected) << r.Case << ": " << ::testing::PrintToString(all);
        // This extra check is tied to the row by its name: renaming the case drops the check
        // without a failure.
        if (std::string(r.Case).starts_with("bend only")) {
            EXPECT_TRUE(OfKind(all, 144).empty()) << r.Case;
        }
    }
}

// Plain notes end at their step's gate end; an "Over" step holds its note until the next step
// sounds, so the next note starts before the held one ends (a legato hand-over).
TEST(RozuPlayers, AnOverStepEndsItsNoteAfterTheNextStarts)
{
    // Block 20 has to be included, since the third step starts there; hence 21 blocks.
    const auto all = Play(21, [](Card& c, int32_t b) {
        if (b >= 0) return;
        c.Set(RozuStepRole(0, kRozuLenPct), 99);
        c.Set(RozuStepRole(1, kRozuPch), 7);
    });
    std::vector<Ev> notes;
    for (const Ev& e : all)
        if (e.Kind == 144 || e.Kind == 128) notes.push_back(e);
    // The comparison includes the order within a block: at block 10 note 67 starts before 60 ends.
    // Step 1 is a plain step, and its note ends at block 17, 7 blocks into the 10-block step.
    const std::vector<Ev> expected = {
        {0, 144, 60, 127}, {10, 144, 67, 127}, {10, 128, 60, 0}, {17, 128, 67, 0}, {20, 144, 60, 127}};
    EXPECT_EQ(notes, expected);
}

// With "RozuFirstEnv" a new key's player takes over the sounding player's pattern where it is;
// without, it starts at step 0.
TEST(RozuPlayers, FirstEnvCarriesThePatternOver)
{
    for (const auto& [firstEnv, step] : {std::pair{0, 0}, std::pair{1, 1}}) {
        Card card(2);
        card.Set(kRozuOn, 1);
        card.Set(kRozuUnit, 0);
        card.Set(kRozuLen, 10);
        card.Set(kRozuSteps, 4);
        card.Set(kRozuFirstEnv, float(firstEnv));
        card.ReceiveMidi({144, 60, 127, 2});
        // Blocks 0 to 14 have run when the second key arrives. Step 1 began at block 10 and step 2
        // is due at block 20, so the first player's pattern is at step 1.
        for (int32_t b = 0; b < 15; ++b)
            card.ProcessBlock();
        card.ReceiveMidi({144, 64, 127, 2});
        card.ProcessBlock();
        const int32_t player = card.PlayerOf(64);
        ASSERT_GE(player, 0);
        EXPECT_NE(player, card.PlayerOf(60));
        EXPECT_EQ(card.RozuVoice(player)->Sequencer.CurrentStep, step) << firstEnv;
    }
}

// Modulator type "Param" sets the modulator number's parameter of every card on MIDI output 0.
TEST(RozuPlayers, ParamModulatorSetsTheConnectedCardsParameter)
{
    // The target is declared outside Play so that it outlives the card connected to it.
    Card target;
    const int32_t index = LayerTestCard::P64(kRozuGain);
    const auto all = Play(6, [&](Card& c, int32_t b) {
        if (b >= 0) return;
        // The connection is entered on both cards, as an output of the sender and an input of the
        // target.
        c.AddOutputConnection(0, 0, target.GetHandle(), 1.0f, true);
        target.AddInputConnection(0, 0, c.GetHandle(), 1.0f, true);
        c.Set(kRozuSendWhat, 2);
        c.Set(kRozuCtrlPrec, 1);
        c.Set(kRozuMod1Type, 4);
        c.Set(kRozuMod1Number, float(index));
        c.Set(RozuStepRole(0, kRozuSM1), 250);
    });
    // A "Param" modulator sets the parameter directly and generates no controller event. The value
    // 250 arrives as 250 / 1000 = 0.25; six blocks stay within step 0, so no other step value can
    // replace it.
    EXPECT_TRUE(OfKind(all, 176).empty());
    EXPECT_FLOAT_EQ(target.GetParameterNormalized(index), 0.25f);
}

TEST(RozuPlayers, SmartModOffRepeatsTheController)
{
    const auto all = Play(10, [](Card& c, int32_t b) {
        if (b >= 0) return;
        c.Set(kRozuSendWhat, 2);
        c.Set(kRozuCtrlPrec, 1);
        // With smart mod off and a precision of 1, the unchanged value is sent in each of the 10
        // blocks.
        c.Set(kRozuSmartMod, 0);
        c.Set(kRozuMod1Type, 1);
        c.Set(kRozuMod1Number, 7);
        c.Set(RozuStepRole(0, kRozuSM1), 500);
    });
    EXPECT_EQ(OfKind(all, 176).size(), 10u);
}

TEST(RozuPlayers, StrumSpacing)
{
    const int32_t count = ChordLength(1);
    // With a single note both spacings would give the same result and the test would prove
    // nothing.
    ASSERT_GT(count, 1);
    for (int32_t spacing : {0, 20}) {
        // Nine blocks end before the second step at block 10, so exactly one chord is seen. At
        // spacing 20 its notes start at blocks 0, 2, 4 and so on, so the last one must fall no
        // later than block 8.
        const auto all = Play(9, [&](Card& c, int32_t b) {
            if (b >= 0) return;
            c.Set(kRozuStrumChord, 1);
            c.Set(kRozuStrumSpacing, float(spacing));
        });
        const auto ons = OfKind(all, 144);
        ASSERT_EQ(ons.size(), size_t(count)) << spacing;
        for (int32_t n = 0; n < count; ++n) {
            // Note n waits n x spacing / 10 ticks: one tick a block here.
            EXPECT_EQ(ons[size_t(n)].Block, n * spacing / 10) << spacing << " note " << n;
            EXPECT_EQ(ons[size_t(n)].Number, 60 + ChordInterval(1, n)) << spacing;
        }
    }
}

} // namespace

namespace {

TEST(RozuPlayers, BlocksAndParameterChangesAllocateNothing)
{
    LayerTestCard card(true, 4, true);
    card.Initialize();
    card.Build(8);
    card.SetParameter(LayerTestCard::P64(kRozuVoices), 8);
    // This builds the eight players before the guard exists, so that their allocations are not
    // counted.
    card.ProcessBlock();
    card.SetParameter(LayerTestCard::P64(kRozuOn), 1);
    card.SetParameter(LayerTestCard::P64(kRozuStrumChord), 1);
    card.SetParameter(LayerTestCard::P64(kRozuUnit), 0);
    card.SetParameter(LayerTestCard::P64(kRozuLen), 5);
    card.SetParameter(LayerTestCard::P(kSeqPower), 1);
    for (int32_t s = 0; s < 4; ++s)
        card.SetParameter(LayerTestCard::P64(Seq64Role(s, kS64Power)), 1);
    std::vector<float> out;
    out.reserve(size_t(card.Frames()) * 64);
    // Allocations are counted from here on. Setup that may allocate belongs above this line.
    tlv_test::RenderScope guard;
    for (int16_t k = 0; k < 4; ++k)
        card.ReceiveMidi({144, int16_t(50 + 3 * k), 100, 0});
    for (int32_t b = 0; b < 60; ++b) {
        // Each block changes a sequencer length, the strum mode and a step value, so parameter
        // changes are covered while notes are being generated.
        card.SetParameter(LayerTestCard::P64(Seq64Role(b % 4, kS64Len)), float(10 + b));
        card.SetParameter(LayerTestCard::P64(kRozuStrumMode), float(b % 10));
        card.SetParameter(LayerTestCard::P(kSeqFirstStep + b % 32), float(b % 7));
        // Halfway through, the count drops from 8 to 3, so rebuilding the players in a running
        // block must do without allocations too.
        if (b == 30) card.SetParameter(LayerTestCard::P64(kRozuVoices), 3);
        card.ProcessBlock();
    }
    EXPECT_EQ(guard.Allocations(), 0u);
    EXPECT_EQ(card.RozuCount, 3);
}

} // namespace

namespace {

TEST(RozuPlayers, AllNotesOffEndsThePlayersNotes)
{
    Card card(2);
    card.Set(kRozuOn, 1);
    card.Set(kRozuUnit, 0);
    // A long step keeps the generated note sounding after one block, so the note-off found below
    // comes from AllNotesOff and not from the end of the step.
    card.Set(kRozuLen, 40);
    card.ReceiveMidi({144, 60, 100, 1});
    card.ProcessBlock();
    ASSERT_EQ(card.PlayerOf(60), 1);
    card.AllNotesOff(0);
    // PlayerOf also finds released players, so -1 means that the player is free at once, without a
    // release phase.
    EXPECT_EQ(card.PlayerOf(60), -1);
    EXPECT_EQ(card.LastRozuKey, kNoNote);
    // The note-off the player owed arrives with the next block's events.
    std::vector<TCardMidiEvent> offs;
    // No further block is run here: the note-off is already in the list when AllNotesOff returns.
    for (const auto& e : card.GeneratedEvents())
        if (e.Kind == 128) offs.push_back(e);
    ASSERT_EQ(offs.size(), 1u);
    EXPECT_EQ(offs[0].Number, 60);
    // The note-off uses channel 1, on which the key arrived, not the 0 passed to AllNotesOff.
    EXPECT_EQ(offs[0].Channel, 1);
}

} // namespace

/*
 * Runs the arpeggiator card one block at a time and compares the MIDI events it sends, with their
 * block numbers, against expected values. Player owns the rig, feeds keys in before a block and
 * gathers what comes out, and the tests change settings between runs. A block lasts 1 ms here, so
 * a step of 30 ticks at 5 ms per tick takes 150 blocks. A changed voice count gets a block of its
 * own before the keys arrive.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/midi/midi_family.h"
#include "plugins/param_info.h"
#include "render_scope.h"
#include "support/midi_card_rig.h"

namespace {

using mcard_test::MidiRig;
using mcard_test::Off;
using mcard_test::On;

constexpr auto Arp = mcard::ArpeggiatorRizudUdivMain;
enum : int32_t { kLegato = 12, kVoices = 13, kRelease = 17 };
// A step takes 12 parameters: four notes with a pitch, a velocity and an offset, starting at 22.
// Pitch(1, 2) is 22 + 12 + 6 = 40, so that note's velocity is at 41 and its offset at 42.
constexpr int32_t Pitch(int32_t Step, int32_t Note) { return 22 + 12 * Step + 3 * Note; }

// An event that left the card and the block it left in.
struct Timed {
    int32_t Block;
    int16_t Kind, Key, Velocity, Channel;
    bool operator==(const Timed&) const = default;
};
std::ostream& operator<<(std::ostream& s, const Timed& t)
{
    return s << "{block " << t.Block << ", " << t.Kind << ", " << t.Key << ", " << t.Velocity << ", " << t.Channel
             << "}";
}

// Runs blocks From..To-1; the events given for a block go in before it.
struct Player {
    MidiRig Rig{Arp};
    std::vector<Timed> Out;
    int32_t Now = 0;
    Player() { Rig.Block(); } // the pool is swapped in at the first block
    // The events in First go in before the first of these blocks. Now runs on from call to call,
    // so block numbers count from the Player's creation, leaving out the block its constructor
    // spends.
    void Run(int32_t Blocks, std::vector<TCardMidiEvent> First = {})
    {
        for (int32_t b = 0; b < Blocks; ++b, ++Now) {
            if (b == 0)
                for (const TCardMidiEvent& e : First)
                    Rig->ReceiveConnectedMidi(e);
            // Emptied after the keys are delivered, so Out takes just what ProcessBlock sends.
            Rig.Log.clear();
            Rig->ProcessBlock();
            for (const auto& o : Rig.Log)
                Out.push_back({Now, o.Kind, o.Number, o.Value, o.Channel});
        }
    }
};

TEST(Arpeggiator, StepTableIsStored)
{
    MidiRig card(Arp);
    struct Row {
        int32_t Index;
        const char* Name;
        float Min, Max, Default;
    };
    const Row rows[] = {
        {10, "Gain", 0, 1000, 127},        {11, "Tune", -36, 36, 0},         {12, "Use first note envelope", 0, 1, 1},
        {13, "Voices", 1, 12, 1},          {14, "ENV1 Attack", 0, 8096, 0},  {15, "ENV1 Decay", 0, 8096, 256},
        {16, "ENV1 Sustain", 0, 127, 127}, {17, "ENV1 Release", 0, 8096, 2}, {18, "Steps", 1, 32, 8},
        {19, "Rate", 1, 120, 30},          {20, "Method", 0, 12, 0},         {21, "Octave", 1, 4, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        EXPECT_EQ(card->ParamInfo(r.Index).Name, r.Name);
        EXPECT_EQ(card->ParamInfo(r.Index).Min, r.Min);
        EXPECT_EQ(card->ParamInfo(r.Index).Max, r.Max);
        EXPECT_FLOAT_EQ(card->GetParameter(r.Index), r.Default);
    }
    // The first two and last two steps cover both ends of the table and both default pitches.
    for (int32_t s : {0, 1, 30, 31})
        for (int32_t n = 0; n < 4; ++n) {
            SCOPED_TRACE("step " + std::to_string(s) + " note " + std::to_string(n));
            const int32_t p = Pitch(s, n);
            EXPECT_EQ(card->ParamInfo(p).Name, "Pitch");
            EXPECT_EQ(card->ParamInfo(p + 1).Name, "Vel");
            EXPECT_EQ(card->ParamInfo(p + 2).Name, "Offset");
            EXPECT_EQ(card->ParamInfo(p).Max, 128);
            // Notes 1 to 3 default to 128, which means no note; note 0 takes 64 on even steps and
            // 67 on odd ones.
            EXPECT_EQ(card->GetParameterInt(p), n > 0 ? 128 : s % 2 == 0 ? 64 : 67);
            EXPECT_EQ(card->GetParameterInt(p + 1), 100);
            EXPECT_EQ(card->GetParameterInt(p + 2), 0);
        }
    EXPECT_EQ(Pitch(31, 3) + 2, 405);
}

TEST(Arpeggiator, HeldKeyPlaysTheDefaultPatternAtOneHundredBpm)
{
    Player p;
    p.Run(460, {On(60, 90)});
    EXPECT_FLOAT_EQ(p.Rig->MsPerTick, 5.0f);
    // Pitch 64 leaves the key as it is, so 64 and 67 on key 60 give 60 and 63. Notes end three
    // quarters into their step, 112.5 blocks, which falls in block 112.
    const std::vector<Timed> expected = {
        {0, 144, 60, 127, 0},   {112, 128, 60, 0, 0}, {150, 144, 63, 127, 0}, {262, 128, 63, 0, 0},
        {300, 144, 60, 127, 0}, {412, 128, 60, 0, 0}, {450, 144, 63, 127, 0},
    };
    EXPECT_EQ(p.Out, expected);
}

TEST(Arpeggiator, PitchesOfTheStepTable)
{
    struct Case {
        const char* What;
        std::vector<std::pair<int32_t, float>> Settings;
        int16_t Key;
        std::vector<int16_t> FirstKeys;
    };
    std::vector<std::pair<int32_t, float>> silent;
    for (int32_t s = 0; s < 8; ++s)
        silent.push_back({Pitch(s, 0), 128});
    // The key sent is the held key plus the pitch minus 64, kept within 1 to 127: 10 + 0 - 64 =
    // -54 gives 1, and 100 + 127 - 64 = 163 gives 127.
    const Case cases[] = {
        {"a step of 128s sends nothing", silent, 60, {}},
        {"pitch 0 on key 10 gives key 1", {{Pitch(0, 0), 0}}, 10, {1}},
        {"four notes on a step", {{Pitch(0, 1), 76}, {Pitch(0, 2), 0}, {Pitch(0, 3), 128}}, 60, {60, 72, 1}},
        {"the top is 127", {{Pitch(0, 0), 127}}, 100, {127}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Player p;
        for (auto [i, v] : c.Settings)
            p.Rig.Set(i, v);
        p.Run(100, {On(c.Key, 100)});
        std::vector<int16_t> keys;
        for (const Timed& t : p.Out)
            if (t.Kind == 144) keys.push_back(t.Key);
        EXPECT_EQ(keys, c.FirstKeys);
    }
}

TEST(Arpeggiator, OneVoiceLegatoContinuesThePositionElseRestarts)
{
    struct Case {
        float Legato;
        std::vector<Timed> NoteOnsAfterSecondKey;
    };
    // The second key comes at block 200, between the steps at 150 and 300. With legato the pattern
    // goes on and 62 first sounds at 300. Without it the pattern restarts at 200, and the step
    // after that, at 350, lies past the 320 blocks run.
    const Case cases[] = {
        {1, {{300, 144, 62, 127, 0}}},
        {0, {{200, 144, 62, 127, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Legato);
        Player p;
        p.Rig.Set(kLegato, c.Legato);
        p.Run(200, {On(60, 100)});
        p.Out.clear();
        p.Run(120, {On(62, 100)});
        std::vector<Timed> ons;
        for (const Timed& t : p.Out)
            if (t.Kind == 144) ons.push_back(t);
        EXPECT_EQ(ons, c.NoteOnsAfterSecondKey);
    }
}

TEST(Arpeggiator, AfterReleaseNoNewStepButThePendingNoteOffGoes)
{
    Player p;
    p.Rig.Set(kRelease, 2);
    p.Run(10, {On(60, 100)});
    // The key goes up at block 10. The note-off due at 112 must still go out, while the step due
    // at 150 must not start.
    p.Run(400, {Off(60)});
    const std::vector<Timed> expected = {{0, 144, 60, 127, 0}, {112, 128, 60, 0, 0}};
    EXPECT_EQ(p.Out, expected);
}

TEST(Arpeggiator, TwoRendersAreIdentical)
{
    const auto render = [] {
        Player p;
        p.Rig.Set(kVoices, 4);
        p.Run(1);
        p.Run(170, {On(60, 100), On(64, 80)});
        p.Run(300, {On(67, 90), Off(60)});
        p.Run(600, {Off(64), Off(67)});
        return p.Out;
    };
    const std::vector<Timed> a = render();
    EXPECT_GT(a.size(), 10u);
    EXPECT_EQ(a, render());
}

TEST(Arpeggiator, NoAllocationInBlocksAfterTheFirst)
{
    Player p;
    p.Rig.Set(kVoices, 12);
    for (int32_t n = 1; n < 4; ++n)
        p.Rig.Set(Pitch(0, n), float(64 + 4 * n));
    p.Run(1);
    // Room is made before the scope opens, since growth of the rig's own log would count as an
    // allocation too.
    p.Rig.Log.reserve(4096);
    p.Out.reserve(8192);
    for (int16_t k = 0; k < 12; ++k)
        p.Rig->ReceiveConnectedMidi(On(int16_t(48 + k), 100));
    tlv_test::RenderScope scope;
    for (int32_t b = 0; b < 400; ++b)
        p.Rig->ProcessBlock();
    EXPECT_EQ(scope.Allocations(), 0u);
    // Twelve keys times the four notes of step 0 already make 48 note-ons, so a silent card cannot
    // pass.
    EXPECT_GT(p.Rig.Log.size(), 12u * 4u);
}

} // namespace

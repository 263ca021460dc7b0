/*
 * Composes clips and compares the resulting events, ticks included, with values worked out by
 * hand. A Composing holds a small song, a part list and a random source the test controls; its
 * Compose runs the parts on clip A and reads the song back as Seen tuples. Most tests remove
 * chance with constant draws and ranges of zero, one follows a script of draws in order, and two
 * seed the real generator. The later tests go through ComposeClipCommand, which adds the checks,
 * the messages and the undo step. Expected times assume 120 ticks per quarter unless a case sets
 * another value.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/music_theory.h"
#include "scripted_user_interface.h"
#include "seqtools/clip_composer.h"
#include "support/edit_song.h"
#include "test_files.h"

using song_test::Seen;
using song_test::ToolSong;
using Kind = fnd::EventKind;

namespace {

// The same draw every time, or a script that must be used up exactly.
class ScriptedRandom : public tools::ComposeRandom {
public:
    // The constant form leaves scripted_ false, so Next never touches the script and Used stays 0.
    explicit ScriptedRandom(double constant) : constant_(constant) {}
    explicit ScriptedRandom(std::vector<double> script) : script_(std::move(script)), scripted_(true) {}
    // Seeding is ignored, otherwise it could disturb the fixed draws.
    void Seed(uint64_t) override {}
    double Next() override
    {
        if (!scripted_) return constant_;
        // A script that is too short is counted, not treated as fatal: 0.5 lets composing finish,
        // and the test then sees the number of missing draws.
        if (next_ >= script_.size()) {
            ++overdrawn_;
            return 0.5;
        }
        return script_[next_++];
    }
    size_t Used() const { return next_; }
    size_t Overdrawn() const { return overdrawn_; }

private:
    double constant_ = 0.5;
    std::vector<double> script_;
    bool scripted_ = false;
    size_t next_ = 0, overdrawn_ = 0;
};

// A part whose result does not depend on the draws: chances 0 or 100, ranges 0.
TComposePart& ExactPart(TComposeParts& parts)
{
    // The list owns the part, so the reference is good for as long as the part stays in that list.
    TComposePart& p = *parts.AddPart();
    p.KeyRange = 0;
    // Switched off so that the key signature cannot move the root key; with a KeyRange of 0 the
    // pitch is then fixed.
    p.Diatonic = false;
    p.LengthRange = 0;
    return p;
}

// A controller slot that writes one value per span: controller 7 over the whole span.
TComposeController& Slot(TComposePart& p, uint8_t mode, uint8_t stepMode = 0)
{
    // Uses the first slot and leaves the other five as they are. The cases below pass mode 1 for
    // "Fixed" and 3 for "+Curves".
    TComposeController& c = p.Controllers[0];
    c.Kind = 3;
    c.Number = 7;
    c.Mode = mode;
    c.StepMode = stepMode;
    // A length of 100 with a range of 0 makes the slot cover its whole span, whatever is drawn.
    c.LengthAmount = 100;
    c.LengthRange = 0;
    return c;
}

// A Seen is kind, time, key, velocity, duration and channel, in that order; the tests pick fields
// by index with std::get.
Seen On(int32_t t, int32_t key, int32_t velocity, int32_t duration, int channel = 0)
{
    return {Kind::kKindNoteOn, t, key, velocity, duration, channel};
}
// Fits Slot: the key field holds controller 7, the velocity field its value, and the duration is
// 0.
Seen CC(int32_t t, int32_t value, int channel = 0) { return {Kind::kKindControl, t, 7, value, 0, channel}; }

// The callback gets the list, so a step can add no event or several. Groove cases need this for
// their off steps.
std::vector<Seen> Steps(int n, const std::function<void(int s, std::vector<Seen>& out)>& each)
{
    std::vector<Seen> out;
    for (int s = 0; s < n; ++s)
        each(s, out);
    return out;
}

// The song, the parts and the random source for one test. A new one is made per case, so no
// pattern, last groove or draw carries over.
struct Composing {
    ToolSong s;
    TComposeParts parts{""};
    // Borrowed: the part list takes ownership in SetRandom. A test that brings its own source
    // keeps its own pointer to it.
    ScriptedRandom* random;

    explicit Composing(double constant = 0.5)
    {
        auto r = std::make_unique<ScriptedRandom>(constant);
        random = r.get();
        parts.SetRandom(std::move(r));
    }
    std::vector<Seen> Compose(const TComposeGroove* groove = nullptr)
    {
        // EXPECT rather than ASSERT, because this method has to return a list even after a
        // refusal.
        EXPECT_TRUE(parts.Compose(*s.clipA, groove));
        std::vector<Seen> out;
        for (const Seen& e : s.Events())
            if (std::get<1>(e) < 480) out.push_back(e); // clip B starts at 480 and keeps its events
        return out;
    }
};

} // namespace

TEST(ClipComposition, ExactPartsComposeTheExpectedEvents)
{
    struct Case {
        const char* what;
        int32_t tpqn;
        std::function<void(TComposeParts&, TComposePart&)> setup;
        std::vector<Seen> expected;
    };
    // The fields of an entry are off, tie, length ratio, timing offset, velocity and pitch. The
    // second entry is off, so the second of every four steps stays silent.
    TComposeGroove fourEntries;
    fourEntries.SetCount(4);
    fourEntries.Entry(0) = {false, false, 0.5f, 0.0f, 80, 0};
    fourEntries.Entry(1) = {true, false, 0.5f, 0.0f, 80, 0};
    // The offset of 0.05 comes out as 0.05 x 120 = 6 ticks. The ratio then applies to what is left
    // of the step: 0.25 x (30 - 6) = 6 ticks.
    fourEntries.Entry(2) = {false, false, 0.25f, 0.05f, 90, 0};
    // A full ratio gives 29 ticks instead of 30, so the note ends one tick before the next step.
    fourEntries.Entry(3) = {false, false, 1.0f, 0.0f, 70, 0};
    // Declared outside the table because the groove case sets it through its captured reference;
    // the loop clears it again for the next case.
    const TComposeGroove* groove = nullptr;

    const Case cases[] = {
        {"16 sixteenths at 120", 120, [](TComposeParts&, TComposePart&) {},
         Steps(16, [](int s, auto& out) { out.push_back(On(30 * s, 60, 100, 15)); })},
        {"16 sixteenths at 96", 96, [](TComposeParts&, TComposePart&) {},
         Steps(16, [](int s, auto& out) { out.push_back(On(24 * s, 60, 100, 12)); })},
        {"off steps write nothing", 120, [](TComposeParts&, TComposePart& p) { p.SetOffChance(100); }, {}},
        {"allow offs: one centre value per off step", 120,
         [](TComposeParts&, TComposePart& p) {
             // All steps are off, so no notes are left. AllowOffs lets the slot write all the
             // same, at the centre value of 64.
             p.SetOffChance(100);
             Slot(p, 1).AllowOffs = true;
         },
         Steps(16, [](int s, auto& out) { out.push_back(CC(30 * s, 64)); })},
        {"a tie on the first step starts the note",
         120,
         [](TComposeParts&, TComposePart& p) { p.SetTieChance(100); },
         {On(0, 60, 100, 30 * 15 + 15)}},
        {"a four-entry groove repeats over 16 steps", 120,
         [&](TComposeParts&, TComposePart&) { groove = &fourEntries; },
         Steps(16,
               [](int s, auto& out) {
                   const int t = 30 * s;
                   if (s % 4 == 0) out.push_back(On(t, 60, 80, 15));
                   if (s % 4 == 2) out.push_back(On(t + 6, 60, 90, 6));
                   if (s % 4 == 3) out.push_back(On(t, 60, 70, 29));
               })},
        {"a key range past 127 wraps down an octave",
         120,
         [](TComposeParts&, TComposePart& p) {
             // The draw of 0.5 gives 124 + 0.5 x 10 = 129, and one octave down is 117.
             p.StepCount = 1;
             p.RootKey = 124;
             p.KeyRange = 10;
         },
         {On(0, 117, 100, 15)}},
        {"pitches end at 120",
         120,
         [](TComposeParts&, TComposePart& p) {
             // The limit of 120 holds for the pitch of the step. Strummed notes on top of it may
             // go higher, as the strum case near the end shows with 122 and 125.
             p.StepCount = 1;
             p.RootKey = 125;
         },
         {On(0, 120, 100, 15)}},
        {"Fixed without modulation: one value per note",
         120,
         [](TComposeParts&, TComposePart& p) {
             p.StepCount = 2;
             Slot(p, 1);
         },
         // A level of 0.25 above the centre: (1.25 / 2) x 127.
         {On(0, 60, 100, 15), CC(0, 79), On(30, 60, 100, 15), CC(30, 79)}},
        {"+Curves starts at the centre",
         120,
         [](TComposeParts&, TComposePart& p) {
             // At tick 4 the level is 0.25 x 4 / 15 = 0.067, and (1.067 / 2) x 127 = 67.7 rounds
             // to 68. The spacing of 4 ticks is the default CCPrecision.
             p.StepCount = 1;
             Slot(p, 3);
         },
         // From the centre toward 0.25 over 15 ticks, every 4 ticks.
         {On(0, 60, 100, 15), CC(0, 64), CC(4, 68), CC(8, 72), CC(12, 76)}},
        {"a downward strum of three added notes",
         120,
         [](TComposeParts&, TComposePart& p) {
             // StrumItems counts the added notes, so four sound in all: 60 with 64, 67 and 72
             // above it. Downward means the highest comes first and the step's own note last.
             p.StepCount = 1;
             p.StrumChord = 2; // the table's first chord, major
             p.StrumItems = 3;
             p.StrumSpacing = 5;
             // With a range of 0 the notes are exactly 5 ticks apart, and a diatonic chance of 0
             // keeps the chord's own intervals.
             p.StrumSpacingRange = 0;
             p.StrumDiatonicChance = 0;
             p.StrumDownChance = 100;
         },
         {On(0, 72, 100, 15), On(5, 67, 100, 15), On(10, 64, 100, 15), On(15, 60, 100, 15)}},
        {"the same strum upward",
         120,
         [](TComposeParts&, TComposePart& p) {
             p.StepCount = 1;
             p.StrumChord = 2;
             p.StrumItems = 3;
             p.StrumSpacing = 5;
             p.StrumSpacingRange = 0;
             p.StrumDiatonicChance = 0;
         },
         {On(0, 60, 100, 15), On(5, 64, 100, 15), On(10, 67, 100, 15), On(15, 72, 100, 15)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Composing k;
        // Set before composing, since the step length is taken from it: a sixteenth is 30 ticks at
        // 120 and 24 at 96.
        k.s.song.seq.SetTicksPerQuarter(int16_t(c.tpqn));
        groove = nullptr;
        // The part is made exact first, so a case can override those fields again, as the key
        // range case does.
        c.setup(k.parts, ExactPart(k.parts));
        EXPECT_EQ(k.Compose(groove), c.expected);
        // Every note has its note-off, on the note's channel.
        int ons = 0, offs = 0;
        // Counted on the pattern itself, which holds note-ons and note-offs as separate records,
        // while a Seen shows a note as one event with a duration.
        for (int32_t i = 0; i < k.s.clipA->Pattern()->Count(); ++i) {
            const TEventRecord* e = k.s.clipA->Pattern()->Event(i);
            ons += e->Kind == Kind::kKindNoteOn;
            offs += e->Kind == Kind::kKindNoteOff;
        }
        EXPECT_EQ(ons, offs);
    }
}

TEST(ClipComposition, RepeatComposesThePartsAgainAndRecordsEveryStepsGroove)
{
    Composing k;
    // No step may be off here, as the counts below rely on all 32 steps sounding.
    ExactPart(k.parts).SetOffChance(0);
    k.parts.SetRepeat(2);
    const auto events = k.Compose();
    // Clip A's events reach past clip B's start: count the pattern itself.
    EXPECT_EQ(k.s.clipA->Pattern()->Count(), 64);
    ASSERT_EQ(k.parts.LastGroove().Count(), 32);
    // The last entry belongs to the second pass, so the recorded groove goes on growing over the
    // repeats. Its ratio is 15 of 30 ticks.
    const TComposeGrooveEntry& e = k.parts.LastGroove().Entry(31);
    EXPECT_FALSE(e.Off);
    EXPECT_FLOAT_EQ(e.LengthRatio, 0.5f);
    EXPECT_EQ(e.Velocity, 100);
    EXPECT_EQ(e.TimingOffset, 0.0f);
    EXPECT_EQ(events.front(), On(0, 60, 100, 15));
}

TEST(ClipComposition, NotesStayInTheChordAndTheKey)
{
    struct Case {
        const char* what;
        int16_t chord;
        uint8_t keySig;
        std::vector<int> pitchClasses;
    } cases[] = {
        {"C major chord in C", 1, 0, {0, 4, 7}},
        {"no chord, G major", 0, 9, {0, 2, 4, 6, 7, 9, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Composing k;
        // Uses the real generator in place of the constant draws, since the rule has to hold for
        // varied pitches.
        k.parts.SetRandom(std::make_unique<tools::ClockComposeRandom>());
        // A fixed seed gives the same notes in every run.
        k.parts.SeedSource = [] { return 1234; };
        TComposePart& p = *k.parts.AddPart();
        // Compose hands back what starts before tick 480, so about the first 16 of these 64 steps
        // are looked at.
        p.StepCount = 64;
        p.KeyRange = 24;
        // Chord numbers start one lower here than for StrumChord: the major chord is 1 here and 2
        // there.
        p.SetChord(c.chord);
        p.SetOffChance(20);
        k.parts.SetKeySig(c.keySig);
        int notes = 0;
        for (const Seen& e : k.Compose())
            if (std::get<0>(e) == Kind::kKindNoteOn) {
                ++notes;
                const int pc = std::get<2>(e) % 12;
                EXPECT_NE(std::find(c.pitchClasses.begin(), c.pitchClasses.end(), pc), c.pitchClasses.end())
                    << std::get<2>(e);
            }
        // Guards the loop above, which would pass without checking anything if no note came out.
        EXPECT_GT(notes, 10);
    }
}

TEST(ClipComposition, AFollowingPartCopiesPitchVelocityLengthAndControllers)
{
    Composing k;
    k.parts.SetRandom(std::make_unique<tools::ClockComposeRandom>());
    k.parts.SeedSource = [] { return 99; };
    TComposePart& p = *k.parts.AddPart();
    // Eight steps of 30 ticks make a pass of 240 ticks, so the second pass starts at 240 and both
    // fit before clip B.
    p.StepCount = 8;
    p.KeyRange = 24;
    // The wide ranges make two independent passes very unlikely to agree, so equality shows
    // copying.
    p.VelocityRange = 27;
    p.LengthRange = 50;
    // With both chances at 100 the second pass has to repeat the first, notes as well as
    // controllers.
    p.FollowChance = 100;
    p.FollowCCChance = 100;
    TComposeController& c = p.Controllers[2];
    c.Kind = 3;
    c.Number = 11;
    c.StepMode = 0;
    k.parts.SetRepeat(2);
    k.parts.SetCCPrecision(3);
    const auto events = k.Compose();
    std::vector<Seen> first, second;
    for (Seen e : events) {
        if (std::get<1>(e) < 240)
            first.push_back(e);
        else {
            // Moves the second pass back by one pass, so the two lists can be compared directly.
            std::get<1>(e) -= 240;
            second.push_back(e);
        }
    }
    // Eight steps give at most eight notes, so more than eight events means the controller has
    // written values too.
    ASSERT_GT(first.size(), 8u);
    EXPECT_EQ(second, first);
}

TEST(ClipComposition, TheDrawsOfOneStepComeInTheirOrder)
{
    Composing k;
    TComposePart& p = *k.parts.AddPart();
    // The chances used here are 50, so a draw below 0.5 passes and 0.9 does not. A single step
    // keeps the script readable.
    p.StepCount = 1;
    p.StepLength = 3; // eighths: 60 ticks
    // The first draw passes and the second gives (2 x 0.75 - 1) x 20% of 60 = 6 ticks. The note
    // then has 54 ticks left, and 50% + 0.5 x 40% = 70% of them is 38.
    p.HumanizeChance = 50, p.HumanizeAmount = 20;
    p.LengthRange = 40, p.LengthPercent = 50;
    p.OffChance = 50, p.TieChance = 50;
    p.VelocityRange = 20, p.Velocity = 90;
    // The pitch is 60 + 0.25 x 12 = 63, and the chord moves it to 64. The major strum over 64 adds
    // 68 and 71.
    p.KeyRange = 12, p.Chord = 1, p.ChordChance = 50;
    p.StrumChord = 2, p.StrumChance = 50, p.StrumItems = 1, p.StrumItemsRange = 2;
    // The count is 1 + 0.5 x 2 = 2 added notes and the spacing 2 + 0.5 x 4 = 4 ticks, so the strum
    // falls on ticks 6, 10 and 14.
    p.StrumSpacing = 2, p.StrumSpacingRange = 4, p.StrumDiatonicChance = 50, p.StrumDownChance = 50;
    p.FollowChance = 50;
    p.DiatonicChance = 50;
    TComposeController& c = p.Controllers[0];
    c.Kind = 3, c.Number = 7, c.StepMode = 0, c.Chance = 50, c.ModChance = 50;
    // A spacing of 24 ticks leaves two values on the curve from 6 to 31. At tick 30 the level is
    // -0.25 x 24 / 25 = -0.24, and (0.76 / 2) x 127 rounds to 48.
    k.parts.SetCCPrecision(24);
    auto script = std::make_unique<ScriptedRandom>(
        std::vector<double>{0.25, 0.75,                  // humanized, offset +6
                            0.5,                         // length 38 of 54
                            0.9,  0.9,                   // neither off nor tied
                            0.5,                         // velocity 100
                            0.25, 0.1,                   // pitch 63, forced onto the chord: 64
                            0.2,  0.5,  0.5,             // strummed: two notes, spacing 4
                            0.9,  0.1,                   // not diatonic, downward
                            0.3,                         // following drawn; the first step has nothing to follow
                            0.4,                         // forced into the key
                            0.2,  0.8,  0.5,             // slot used, not modulated, the curve ends at 31
                            0.3,  0.77, 0.6,             // "Any" becomes "Curves", a draw left unused, then "+Curves"
                            0.7,  0.5,  0.2, 0.5,        // levels: 0.25 drawn and dropped, then -0.25
                            0.5,  0.5,  0.5, 0.5, 0.5}); // the five empty slots draw their chance
    // Taken before the move, which leaves the unique_ptr empty; the object lives on in the part
    // list.
    ScriptedRandom* random = script.get();
    k.parts.SetRandom(std::move(script));
    const std::vector<Seen> expected = {On(6, 71, 100, 38), CC(6, 64), On(10, 68, 100, 38), On(14, 64, 100, 38),
                                        CC(30, 48)};
    EXPECT_EQ(k.Compose(), expected);
    // The script must be used up exactly. A draw added, dropped or moved in the composer shifts
    // all later ones, so this script has to change along with it.
    EXPECT_EQ(random->Used(), 30u);
    EXPECT_EQ(random->Overdrawn(), 0u);
}

TEST(ClipComposition, EventsTakeTheTracksChannelAndTheClipsOwnTimes)
{
    Composing k;
    ExactPart(k.parts).StepCount = 2;
    // Clip B lies on the second track, whose channel is 1, and starts at tick 480.
    ASSERT_TRUE(k.parts.Compose(*k.s.clipB, nullptr));
    const TPattern& p = *k.s.clipB->Pattern();
    ASSERT_EQ(p.Count(), 4);
    // Times in a pattern count from the start of the clip, so the first note is at 0 and not at
    // 480.
    EXPECT_EQ(p.Event(0)->Time, 0);
    for (int32_t i = 0; i < p.Count(); ++i)
        EXPECT_EQ(p.Event(i)->Channel, 1);
}

TEST(ClipComposition, GroovesThatAreEmptyRefuseWithTheirMessages)
{
    Composing k;
    ExactPart(k.parts);
    // A note that is already there shows whether a refusal leaves the pattern alone.
    k.s.Add(k.s.clipA, {song_test::Note(0, 50)});
    tlv_test::TempDir dir;
    TComposeGroove empty;
    ASSERT_TRUE(empty.SaveToFile(dir.File("empty.cgv")));
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("The last groove is empty, perhaps you have not composed any clips yet.", mrOk);
    EXPECT_FALSE(k.parts.ComposeWithLastGroove(*k.s.clipA));
    ui.ExpectMessage("That groove preset is empty.", mrOk);
    EXPECT_FALSE(k.parts.ComposeWithGrooveFile(*k.s.clipA, dir.File("empty.cgv")));
    // A file that cannot be loaded gets the same message as an empty one.
    ui.ExpectMessage("That groove preset is empty.", mrOk);
    EXPECT_FALSE(k.parts.ComposeWithGrooveFile(*k.s.clipA, dir.File("missing.cgv")));
    EXPECT_EQ(k.s.Events().front(), On(0, 50, 100, 10));
}

TEST(ClipComposition, TheComposeCommandIsOneUndoStepThatRestoresThePattern)
{
    Composing k;
    ExactPart(k.parts);
    // These notes must come back on undo, so composing has to replace them inside the recorded
    // step.
    k.s.Add(k.s.clipA, {song_test::Note(0, 50), song_test::Note(40, 52)});
    const auto before = k.s.Patterns();
    ASSERT_TRUE(tools::ComposeClipCommand(k.s.master, k.parts, k.s.clipA, ""));
    // Makes sure composing did change something; otherwise the undo check below would prove
    // nothing.
    EXPECT_NE(k.s.Patterns(), before);
    ASSERT_EQ(k.s.master.UndoManager().Count(), 1);
    EXPECT_EQ(k.s.master.UndoManager().Items(0)->Caption, "Compose Clip");
    ASSERT_TRUE(k.s.master.UndoStep());
    EXPECT_EQ(k.s.Patterns(), before);

    // The undo made the song's tracks and clips again: the clip is the first track's first.
    TTrackClip* clip = k.s.song.seq.Tracks().GetTrack(0)->Clips.GetClip(0);
    ASSERT_NE(clip, nullptr);
    // With the last groove (what was just composed) the same notes come again.
    ASSERT_TRUE(tools::ComposeClipCommand(k.s.master, k.parts, clip, "last"));
    // Sixteen notes with their note-offs.
    EXPECT_EQ(clip->Pattern()->Count(), 32);
}

TEST(ClipComposition, ARefusedComposeCommandLeavesTheClipAndTheHistory)
{
    Composing k;
    ExactPart(k.parts);
    k.s.Add(k.s.clipA, {song_test::Note(0, 50)});
    const auto before = k.s.Patterns();
    tlv_test::TempDir dir;
    TComposeGroove().SaveToFile(dir.File("empty.cgv"));
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("The clip is not assigned. Select some clip for composing by right clicking the clip and "
                     "choosing the compose clip command.",
                     mrOk);
    EXPECT_FALSE(tools::ComposeClipCommand(k.s.master, k.parts, nullptr, ""));
    // The command words this refusal more briefly than ComposeWithLastGroove does, so the two
    // texts are checked separately.
    ui.ExpectMessage("The last groove is empty", mrOk);
    EXPECT_FALSE(tools::ComposeClipCommand(k.s.master, k.parts, k.s.clipA, "last"));
    ui.ExpectMessage("That groove preset is empty.", mrOk);
    EXPECT_FALSE(tools::ComposeClipCommand(k.s.master, k.parts, k.s.clipA, dir.File("empty.cgv")));
    // The command is refused while the sequencer is both playing and recording.
    k.s.song.seq.Playing = true;
    k.s.song.seq.Recording = true;
    ui.ExpectMessage("Editing functions not available during recording !", mrOk);
    EXPECT_FALSE(tools::ComposeClipCommand(k.s.master, k.parts, k.s.clipA, ""));
    k.s.song.seq.Playing = false;
    // Covers all four refusals at once: none may touch a pattern or leave an undo step behind.
    EXPECT_EQ(k.s.Patterns(), before);
    EXPECT_EQ(k.s.master.UndoManager().Count(), 0);
}

TEST(ClipComposition, CaptionsAndPartLinesNameWhatTheWindowComposes)
{
    ToolSong s;
    // GetName fills a string passed to it, so this wraps it for use inside an expression.
    const auto name = [](const TSequencerTrack& t) {
        std::string n;
        t.GetName(n);
        return n;
    };
    EXPECT_EQ(tools::ComposeCaption(s.song.seq, nullptr), "Compose Clip - No Clip Selected For Composing");
    EXPECT_EQ(tools::ComposeCaption(s.song.seq, s.clipB),
              "Compose Clip - Untitled Clip [ TRACK#2:" + name(*s.b) + " ]");
    // The spaces around the name must not reach the caption, which shows "Riff".
    s.clipA->Pattern()->Name = "  Riff ";
    EXPECT_EQ(tools::ComposeCaption(s.song.seq, s.clipA), "Compose Clip - Riff [ TRACK#1:" + name(*s.a) + " ]");

    TComposeParts parts("");
    TComposePart& p = *parts.AddPart();
    p.SetStepCount(8);
    // The index counts from 0 and the label from 1, so 2 becomes PART3. The default root key of 60
    // is written as C 5.
    EXPECT_EQ(tools::ComposePartLine(2, p), "PART3: C 5, 8 step");
}

TEST(ClipComposition, ValuesNoDialogCanSetComposeSafely)
{
    struct Case {
        const char* what;
        std::function<void(TComposeParts&, TComposePart&)> setup;
        std::vector<Seen> expected;
    };
    const Case cases[] = {
        {"a chord and a strum chord past the table count as none",
         [](TComposeParts&, TComposePart& p) {
             // The fields are written directly, since the setters would clamp some values, as
             // SetStepCount does with negative ones.
             p.Chord = 999;
             p.ChordChance = 100;
             p.StrumChord = 250;
         },
         {On(0, 60, 100, 15), On(30, 60, 100, 15)}},
        {"a negative first followed step follows nothing",
         [](TComposeParts& parts, TComposePart& p) {
             // A start before the first step has nothing to copy from, so both passes are composed
             // from the part itself.
             p.FollowFromStep = -5;
             p.FollowAll = false;
             p.FollowForSteps = 2;
             p.FollowChance = 100;
             p.FollowVelocityChance = 100;
             parts.SetRepeat(2);
             p.Velocity = 90;
         },
         {On(0, 60, 90, 15), On(30, 60, 90, 15), On(60, 60, 90, 15), On(90, 60, 90, 15)}},
        {"strum notes past the MIDI range come back down by octaves",
         [](TComposeParts&, TComposePart& p) {
             p.StepCount = 1;
             p.RootKey = 118;
             p.StrumChord = 2;
             // Seven added notes reach 146, which comes down two octaves to 122; a single octave
             // would leave 134, still out of range.
             p.StrumItems = 7;
             p.StrumSpacingRange = 0;
             p.StrumSpacing = 1;
             p.StrumDiatonicChance = 0;
         },
         // 118 with a major chord over it: 122, 125, then 130, 134, 137 and 142 an octave or two down.
         {On(0, 118, 100, 15), On(1, 122, 100, 15), On(2, 125, 100, 15), On(3, 118, 100, 15), On(4, 122, 100, 15),
          On(5, 125, 100, 15), On(6, 118, 100, 15), On(7, 122, 100, 15)}},
        {"no step count past 4096", [](TComposeParts&, TComposePart& p) { p.StepCount = 1 << 30; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Composing k;
        TComposePart& p = ExactPart(k.parts);
        // Set before the setup, so a case can replace it with its own count.
        p.StepCount = 2;
        c.setup(k.parts, p);
        const auto events = k.Compose();
        // The step count stops at 4096, and each step leaves a note-on and a note-off. The count
        // is read from the pattern because Compose returns just the events before 480.
        if (p.StepCount > 4096)
            EXPECT_EQ(k.s.clipA->Pattern()->Count(), 2 * 4096);
        else
            EXPECT_EQ(events, c.expected);
    }

    // A clip without a pattern has nothing to compose into.
    Composing k;
    ExactPart(k.parts);
    // A clip fresh from AddClip has no pattern yet. Both ways of composing must return false for
    // it, and the history stays empty.
    TTrackClip* bare = k.s.a->AddClip();
    EXPECT_FALSE(k.parts.Compose(*bare, nullptr));
    EXPECT_FALSE(tools::ComposeClipCommand(k.s.master, k.parts, bare, ""));
    EXPECT_EQ(k.s.master.UndoManager().Count(), 0);
}

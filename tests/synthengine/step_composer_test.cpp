// The riff composer, the whole-table step commands and their undo on a card with two 64-step
// sequencers and the Rozu, with seeded or scripted random sources.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/music_theory.h"
#include "foundation/undo_manager.h"
#include "support/layer_test_card.h"
#include "synthengine/step_composer.h"

namespace {
using namespace synth;
using synth_test::LayerTestCard;

// Shared fixture. Seed(7) in the constructor gives each new card the same starting draws, so a
// test is repeatable even when it sets no random source itself.
struct Card : LayerTestCard {
    Card() : LayerTestCard(true, 2, true)
    {
        Initialize();
        Build(2);
        Seed(7);
    }
    void Seed(uint32_t S)
    {
        // The generator sits behind a shared_ptr because RandomSource holds a copyable callable.
        // Copies of the lambda then advance one engine instead of each replaying the same numbers.
        auto g = std::make_shared<std::mt19937>(S);
        RandomSource = [g] { return std::uniform_real_distribution<float>(0.0f, 1.0f)(*g); };
    }
    // Draws the given values first, then Rest for ever.
    void Script(std::vector<float> Values, float Rest = 0.99f)
    {
        // Shared for the same reason as the generator in Seed: a copy of the callable must keep
        // draining this queue, not a private one.
        auto q = std::make_shared<std::deque<float>>(Values.begin(), Values.end());
        RandomSource = [q, Rest] {
            // An empty queue returns Rest and never fails, so a script lists only the draws that
            // matter. The default 0.99 is just under the top of the uniform range.
            if (q->empty()) return Rest;
            const float v = q->front();
            q->pop_front();
            return v;
        };
    }
    // S is the sequencer, K the step and V the component within the step. Component 0 is the note
    // offset and 1 the length code, where 0 means off and 1000 tied.
    int32_t Step(int32_t S, int32_t K, int32_t V) const { return GetParameterInt(P64(Seq64StepRole(S, K, V))); }
    void SetStep(int32_t S, int32_t K, int32_t V, float X) { SetParameter(P64(Seq64StepRole(S, K, V)), X); }
    int32_t Rozu(int32_t K, int32_t V) const { return GetParameterInt(P64(RozuStepRole(K, V))); }
    void SetRozu(int32_t K, int32_t V, float X) { SetParameter(P64(RozuStepRole(K, V)), X); }
    std::vector<int32_t> Image(int32_t S) const
    {
        std::vector<int32_t> v;
        // 320 is 64 steps of 5 components, read as consecutive parameters from step 0, component
        // 0. Entry i therefore belongs to step i / 5 and component i % 5, which the undo test
        // relies on.
        for (int32_t i = 0; i < 320; ++i)
            v.push_back(GetParameterInt(P64(Seq64StepRole(S, 0, 0)) + i));
        return v;
    }
    std::vector<int32_t> RozuImage() const
    {
        std::vector<int32_t> v;
        // 448 is 64 steps of 7 components, again read as one consecutive block.
        for (int32_t i = 0; i < 448; ++i)
            v.push_back(GetParameterInt(P64(RozuStepRole(0, 0)) + i));
        return v;
    }
    // Plain riffs: no vary, every step and component written.
    void Plain(int32_t Riffs, int32_t Length)
    {
        // Setting minimum equal to maximum pins the riff count and length whatever is drawn. Both
        // are stored as uint8_t, so arguments must stay within 0 to 255.
        Seq64Compose.minRiffs = Seq64Compose.maxRiffs = uint8_t(Riffs);
        Seq64Compose.minRiffLen = Seq64Compose.maxRiffLen = uint8_t(Length);
        // With any variation left on, a repeat could differ from its riff, and the tests that
        // compare step k with an earlier step would fail.
        Seq64Compose.varyChanceAll = 0;
    }
};

TEST(StepComposer, OneFourStepRiffRepeatsSixteenTimes)
{
    Card card;
    card.Plain(1, 4);
    card.ComposeSequencer(0);
    std::set<int32_t> offsets;
    // Steps 0 to 3 are the riff, and each later step must equal step k % 4 in all five components;
    // step 63, for example, is checked against step 3. The range checks below then need only the
    // first four.
    for (int32_t k = 0; k < 64; ++k)
        for (int32_t v = 0; v < 5; ++v)
            ASSERT_EQ(card.Step(0, k, v), card.Step(0, k % 4, v)) << k << "/" << v;
    for (int32_t k = 0; k < 4; ++k) {
        EXPECT_GE(card.Step(0, k, 0), 0);
        EXPECT_LE(card.Step(0, k, 0), 12);
        offsets.insert(card.Step(0, k, 0));
        const int32_t len = card.Step(0, k, 1);
        // The length is a special code, off or tied, or else a value from the default range 400 to
        // 600.
        EXPECT_TRUE(len == 0 || len == 1000 || (len >= 400 && len <= 600)) << len;
        EXPECT_GE(card.Step(0, k, 2), 300);
        EXPECT_LE(card.Step(0, k, 2), 700);
    }
    // The other sequencer is untouched.
    EXPECT_EQ(card.Step(1, 0, 1), 4);
}

// A step chance of 0 means no step gets composed, which leaves misses alone to decide: 0 keeps the
// old contents and 1 writes the defaults.
TEST(StepComposer, MissesRules)
{
    const struct {
        uint8_t Misses;
        bool Defaults;
    } rows[] = {{0, false}, {1, true}};
    for (const auto& r : rows) {
        Card card;
        // All three values differ from the defaults 0, 4 and 1000, so a kept step cannot be
        // mistaken for a reset one.
        for (int32_t k = 0; k < 64; ++k)
            card.SetStep(0, k, 0, 5), card.SetStep(0, k, 1, 700), card.SetStep(0, k, 4, -3);
        const auto before = card.Image(0);
        card.Seq64Compose.stepChance = 0;
        card.Seq64Compose.misses = r.Misses;
        card.ComposeSequencer(0);
        if (!r.Defaults) {
            EXPECT_EQ(card.Image(0), before);
            continue;
        }
        for (int32_t k = 0; k < 64; ++k) {
            // Default values of one step in component order.
            const int32_t want[] = {0, 4, 500, 500, 1000};
            for (int32_t v = 0; v < 5; ++v)
                ASSERT_EQ(card.Step(0, k, v), want[v]) << k << "/" << v;
        }
    }
}

// Finds the major triad by its intervals, so the tests do not depend on its position in the table.
// The search starts at 1 and returns -1 when nothing matches; callers must check for a result
// above 0 before using it as an index.
int32_t MajorChord()
{
    const auto& t = ChordTable();
    for (size_t i = 1; i < t.size(); ++i)
        if (t[i].Intervals == std::vector<int8_t>{0, 4, 7}) return int32_t(i);
    return -1;
}

// Offsets count from note 60. In the first row, -12 to 12 covers notes 48 to 72, both chord notes,
// so snapping cannot leave the range. In the second, 100 to 120 means notes 160 to 180, which all
// lie beyond MIDI; they come down to 127, and 127 - 60 gives the upper bound 67.
TEST(StepComposer, ChordNotesRelativeToSixty)
{
    const int32_t chord = MajorChord();
    ASSERT_GT(chord, 0);
    const struct {
        int16_t Min, Max;
        int32_t Lo, Hi;
    } rows[] = {{-12, 12, -12, 12}, {100, 120, 0, 67}};
    for (const auto& r : rows) {
        Card card;
        card.Plain(2, 8);
        card.Seq64Compose.chord = int16_t(chord);
        card.Seq64Compose.chordChance = 100;
        card.Seq64Compose.min[0] = r.Min;
        card.Seq64Compose.max[0] = r.Max;
        card.ComposeSequencer(0);
        for (int32_t k = 0; k < 64; ++k) {
            const int32_t o = card.Step(0, k, 0);
            // NoteInChord takes the sounding note and the root, hence the + 60. A negative result
            // means the note is not in the chord.
            EXPECT_GE(NoteInChord(chord, o + 60, 60), 0) << k << ": " << o;
            EXPECT_GE(o, r.Lo);
            EXPECT_LE(o, r.Hi);
        }
    }
    // Above 127 the search goes down.
    EXPECT_EQ(SnapToChord(chord, 160), 127);
    // Within the MIDI range the search goes up: 61 becomes 64, although 60 is nearer.
    EXPECT_EQ(SnapToChord(chord, 61), 64);
}

TEST(StepComposer, SeparateLoopContinuesTheRiffSequencePerComponent)
{
    // Three riffs of six steps: 64 steps end two steps into a riff, so each pass starts two
    // riffs later than the one before (12 steps of the 18-step cycle).
    Card all, separate;
    for (Card* c : {&all, &separate}) {
        c->Plain(3, 6);
        // Equal seeds give both cards the same three riffs, so the only difference left is how
        // they are laid out over the table.
        c->Seed(21);
    }
    separate.Seq64Compose.riffApply = 1;
    all.ComposeSequencer(0);
    separate.ComposeSequencer(0);
    for (int32_t v = 0; v < 5; ++v) {
        // A pass of 64 steps uses ten whole riffs and four steps of the eleventh. The next
        // component begins at riff 11, and 11 % 3 = 2, so each component moves on by two riffs.
        // Components 0 to 4 thus start at steps 0, 12, 6, 0 and 12 of the cycle.
        const int32_t shift = 6 * ((2 * v) % 3);
        for (int32_t k = 0; k < 64; ++k)
            ASSERT_EQ(separate.Step(0, k, v), all.Step(0, (k + shift) % 18, v)) << v << "/" << k;
    }
}

TEST(StepComposer, NormTiesHoldOneOffsetPerTiedRun)
{
    Card card;
    card.Plain(1, 16);
    card.Seq64Compose.tieChance = 100;
    card.Seq64Compose.offChance = 0;
    card.Seq64Compose.normTies = 100;
    // The wide offset range makes it unlikely that tied neighbours match by chance, so equal
    // offsets point to normTies.
    card.Seq64Compose.max[0] = 48;
    card.ComposeSequencer(0);
    int32_t runs = 0;
    // Only pairs inside the 16-step riff are compared, beginning at 1 because each step looks back
    // at its predecessor.
    for (int32_t k = 1; k < 16; ++k)
        if (card.Step(0, k, 1) == 1000 && card.Step(0, k - 1, 1) == 1000) {
            EXPECT_EQ(card.Step(0, k, 0), card.Step(0, k - 1, 0)) << k;
            ++runs;
        }
    // Without a tied pair the loop would check nothing and still pass.
    EXPECT_GT(runs, 0);
}

TEST(StepComposer, LibraryPicksGiveTheirPatterns)
{
    // Draws: riff count, the table coin, the pick; then 0.99 for the rest.
    const struct {
        // Table is the draw that chooses between two pattern tables and Pick the draw that selects
        // an entry in it. In these rows a low Table goes with a pick in ninths and a high one with
        // a pick in nineteenths.
        float Table, Pick;
        bool Rozu;
        std::vector<int32_t> Want; // first steps of the pattern; 1 stands for the value
    } rows[] = {
        {0.2f, 3.0f / 9, false, {0, 0, 1, 0}},
        {0.7f, 8.0f / 19, false, {1000, 1000, 1, 0, 0, 0, 1000, 1, 0, 0, 1000, 1, 0, 0, 1000, 1}},
        {0.7f, 6.0f / 19, true, {1, 1, -100, 1}},
        {0.7f, 9.0f / 19, true, {-100, -100, 100, 1, -100, -100, 100, 1}},
    };
    for (const auto& r : rows) {
        Card card;
        card.Seq64Compose.riffType = card.RozuCompose.riffType = 1;
        // Pinning the length range makes each step marked 1 come out as exactly 500, or 40 on the
        // Rozu, so only the pattern is under test.
        card.Seq64Compose.min[1] = card.Seq64Compose.max[1] = 500;
        card.RozuCompose.min[2] = card.RozuCompose.max[2] = 40;
        card.Seq64Compose.varyChanceAll = card.RozuCompose.varyChanceAll = 0;
        card.Script({0.0f, r.Table, r.Pick});
        if (r.Rozu)
            card.ComposeRozuSteps();
        else
            card.ComposeSequencer(0);
        const int32_t value = r.Rozu ? 40 : 500;
        for (int32_t k = 0; k < 64; ++k) {
            // Patterns are 4, 8 or 16 steps long and repeat to fill the table. In the 16-step row,
            // step 23 reads entry 7, which is 1, so the expected length is 500.
            const int32_t want = r.Want[size_t(k) % r.Want.size()];
            ASSERT_EQ(r.Rozu ? card.Rozu(k, kRozuLenPct) : card.Step(0, k, 1), want == 1 ? value : want)
                << r.Pick << " step " << k;
        }
    }
}

TEST(StepComposer, RozuScalingsTiesAndOffs)
{
    Card card;
    auto& s = card.RozuCompose;
    s.minRiffLen = s.maxRiffLen = 8;
    s.varyChanceAll = 0;
    // One setting per component, in the order of the kRozu component indices. Reordering either
    // side would pair the values with the wrong components.
    const int16_t values[] = {50, 5, 30, 30, -20, 50, -100};
    for (int c = 0; c < 7; ++c)
        s.min[c] = s.max[c] = values[c];
    s.tieChance = 100;
    s.offChance = 100;
    card.ComposeRozuSteps();
    std::set<int32_t> lens;
    for (int32_t k = 0; k < 64; ++k) {
        // Stored values are not always the settings: level 50 is stored as 32, while pitch, glide
        // and bend pass through unchanged.
        EXPECT_EQ(card.Rozu(k, kRozuLvl), 32);
        EXPECT_EQ(card.Rozu(k, kRozuPch), 5);
        EXPECT_EQ(card.Rozu(k, kRozuGlidePct), 30);
        EXPECT_EQ(card.Rozu(k, kRozuBend), -20);
        // The last two settings are stretched from -100..100 to 0..1000: (50 + 100) x 5 = 750, and
        // (-100 + 100) x 5 = 0 for the next one.
        EXPECT_EQ(card.Rozu(k, kRozuSM1), 750);
        EXPECT_EQ(card.Rozu(k, kRozuSM2), 0);
        lens.insert(card.Rozu(k, kRozuLenPct));
    }
    for (int32_t l : lens)
        EXPECT_TRUE(l == -100 || l == 100 || l == 30) << l;
    // Which step ends up off (-100) or tied (100) depends on the draws, so the test only asks that
    // both occur somewhere.
    EXPECT_TRUE(lens.count(-100) && lens.count(100));
}

TEST(StepComposer, LegacyComposeSetsEveryStep)
{
    Card card;
    auto& s = card.RozuCompose;
    s.min[kRozuLvl] = s.max[kRozuLvl] = 50;
    s.min[kRozuPch] = s.max[kRozuPch] = 7;
    s.offChance = 100;
    // With joins and ties ruled out and offChance at 100, every length has to be -100.
    s.joinChance = s.tieChance = 0;
    s.min[kRozuGlidePct] = s.max[kRozuGlidePct] = -100;
    card.LegacyComposeRozuSteps();
    for (int32_t k = 0; k < 64; ++k) {
        EXPECT_EQ(card.Rozu(k, kRozuLvl), 32) << k;
        EXPECT_EQ(card.Rozu(k, kRozuPch), 7) << k;
        EXPECT_EQ(card.Rozu(k, kRozuLenPct), -100) << k;
        EXPECT_EQ(card.Rozu(k, kRozuGlidePct), -100) << k;
    }
    // This must be an ASSERT: a history that has recorded nothing has a null Manager, and the next
    // line dereferences it.
    ASSERT_TRUE(card.RozuHistory.CanUndo());
    EXPECT_EQ(card.RozuHistory.Manager()->Items(0)->Caption, "Compose");
}

TEST(StepComposer, PredefOtherAndUndoSteps)
{
    const struct {
        int16_t Min, Max;
        uint8_t TieOff;
    } rows[] = {{-3, 3, 0}, {0, 12, 0}, {-3, 3, 25}, {0, 12, 25}, {-7, 7, 58}, {-24, 24, 58}};
    for (int32_t i = 0; i < 6; ++i) {
        Card card;
        // An odd value set beforehand shows that the preset writes stepChance itself; it has to
        // read 100 afterwards.
        card.Seq64Compose.stepChance = 3;
        card.PredefCompose(1, i);
        const auto& s = card.Seq64Compose;
        EXPECT_EQ(s.min[0], rows[i].Min);
        EXPECT_EQ(s.max[0], rows[i].Max);
        EXPECT_EQ(s.tieChance, rows[i].TieOff);
        EXPECT_EQ(s.offChance, rows[i].TieOff);
        EXPECT_EQ(s.alterStrength, 7);
        EXPECT_EQ(s.stepChance, 100);
        // The preset is composed into sequencer 1, so that history must hold it as a single step.
        ASSERT_EQ(card.SeqHistory[1].Manager()->Count(), 1);
        EXPECT_EQ(card.SeqHistory[1].Manager()->Items(0)->Caption, "Compose");
        EXPECT_EQ(card.SeqHistory[1].Manager()->Items(0)->Kind, 1);
    }
    // "Other": only LenX changes, and the settings come back.
    Card card;
    const auto settings = card.Seq64Compose;
    const auto before = card.Image(0);
    // The second argument is a bit mask of components; bit 1 selects the length alone.
    card.ComposeSequencerComponents(0, 1u << 1);
    EXPECT_EQ(card.Seq64Compose, settings);
    const auto after = card.Image(0);
    for (size_t i = 0; i < after.size(); ++i) {
        // Component 1 of each step may change; the other four must match the earlier image.
        if (i % 5 != 1) {
            ASSERT_EQ(after[i], before[i]) << i;
        }
    }
    // "Separated" is one undo step; undo brings the whole table back.
    card.ComposeSeparated(0);
    EXPECT_EQ(card.SeqHistory[0].Manager()->Count(), 2);
    // The history now holds the component compose and the separated compose. The first undo
    // returns to the image between them and the second to the untouched table, so neither step may
    // record more or less than its own change.
    ASSERT_TRUE(card.SeqHistory[0].Undo());
    EXPECT_EQ(card.Image(0), after);
    ASSERT_TRUE(card.SeqHistory[0].Undo());
    EXPECT_EQ(card.Image(0), before);
    EXPECT_FALSE(card.SeqHistory[0].CanUndo());
    EXPECT_TRUE(card.SeqHistory[0].CanRedo());
}

TEST(StepComposer, EqualSeedsGiveEqualSteps)
{
    Card a, b;
    // The constructor seeds both cards alike, which would make them equal without SeedComposer.
    // Clearing the source takes that explanation away.
    a.RandomSource = b.RandomSource = nullptr;
    a.SeedComposer(99);
    b.SeedComposer(99);
    a.ComposeSequencer(0);
    b.ComposeSequencer(0);
    EXPECT_EQ(a.Image(0), b.Image(0));
    a.ComposeRozuSteps();
    b.ComposeRozuSteps();
    EXPECT_EQ(a.RozuImage(), b.RozuImage());
}

TEST(StepCommands, TableOfCommands)
{
    // Check runs twice, after the command and again after redo, so it may only read the card.
    struct Row {
        const char* Name;
        std::function<void(Card&)> Prepare, Run, Check;
    };
    const Row rows[] = {
        {"Shift right",
         [](Card& c) {
             // With 4 active steps the shift must stay inside steps 0 to 3 and leave 4 to 63
             // alone.
             c.SetParameter(LayerTestCard::P64(Seq64Role(0, kS64Steps)), 4);
             // Component 2 is tied to component 0 by 10 x (level - 1). The relation survives only
             // if a step moves as a whole.
             for (int32_t k = 0; k < 64; ++k)
                 c.SetStep(0, k, 0, float(k + 1)), c.SetStep(0, k, 2, float(10 * k));
         },
         [](Card& c) { c.RotateSequencer(0, 1); },
         [](Card& c) {
             // Shifting right by one carries the value 4 from step 3 round to step 0.
             const int32_t want[] = {4, 1, 2, 3};
             for (int32_t k = 0; k < 64; ++k) {
                 EXPECT_EQ(c.Step(0, k, 0), k < 4 ? want[k] : k + 1) << k;
                 EXPECT_EQ(c.Step(0, k, 2), 10 * (c.Step(0, k, 0) - 1)) << k;
             }
         }},
        {"Shift -4 (Rozu, 3 steps)",
         [](Card& c) {
             c.SetParameter(LayerTestCard::P64(kRozuSteps), 3);
             for (int32_t k = 0; k < 4; ++k)
                 c.SetRozu(k, kRozuPch, float(k + 1));
         },
         [](Card& c) { c.RotateRozu(-4); },
         [](Card& c) {
             // A shift of -4 over 3 steps equals a shift of -1, so 1, 2, 3 becomes 2, 3, 1. Step 3
             // lies outside the active steps and keeps its 4.
             const int32_t want[] = {2, 3, 1, 4};
             for (int32_t k = 0; k < 4; ++k)
                 EXPECT_EQ(c.Rozu(k, kRozuPch), want[k]) << k;
         }},
        {"Rozu Transpose 12", [](Card& c) { c.SetRozu(9, kRozuPch, 60); }, [](Card& c) { c.TransposeRozu(12); },
         [](Card& c) {
             // 60 + 12 is clamped to 64. Step 63 goes from 0 to 12, showing that the whole table
             // is transposed.
             EXPECT_EQ(c.Rozu(9, kRozuPch), 64);
             EXPECT_EQ(c.Rozu(63, kRozuPch), 12);
         }},
        {"Transpose Up 12", [](Card& c) { c.SetStep(0, 3, 0, 120); }, [](Card& c) { c.TransposeSequencer(0, 12); },
         [](Card& c) {
             // The sequencer's upper limit is 128, so 120 + 12 stops there.
             EXPECT_EQ(c.Step(0, 3, 0), 128);
             EXPECT_EQ(c.Step(0, 63, 0), 12);
         }},
        {"Groove N = 1",
         [](Card& c) {
             // The final draw is spread over -1 to 1, which turns 0.8 into 2 x 0.8 - 1 = 0.6, the
             // factor in the check below.
             c.Script({0.05f, 0.0f, 0.5f, 0.8f});
         },
         [](Card& c) { c.GrooveSequencer(0, kS64StepCurve, false); },
         [](Card& c) {
             // g = round(0.5 x 450 + 1) = 226; entry round(0.6 x 226 + 500) = 636.
             for (int32_t k = 0; k < 64; ++k)
                 ASSERT_EQ(c.Step(0, k, 2), 636) << k;
         }},
        {"XGroove Level",
         [](Card& c) {
             c.SetStep(0, 0, 0, 0);
             // The last three draws become the factors: 1 + 0.125 x (2 x 1.0 - 1) = 1.125, then
             // 0.875 for 0.0 and 1.0 for 0.5.
             c.Script({0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 0.0f, 0.5f});
         },
         [](Card& c) { c.GrooveSequencer(0, kS64StepLevel, true); },
         [](Card& c) {
             // N = round(0.5 x 2) + 2 = 3; s = 0.125; factors 1.125, 0.875, 1.0 around -128.
             EXPECT_EQ(c.Step(0, 0, 0), 16);
             // Level 0 lies 128 above the pivot, so 128 x 0.875 - 128 = -16. Step 3 starts the
             // three factors again and gets 16 like step 0.
             EXPECT_EQ(c.Step(0, 1, 0), -16);
             EXPECT_EQ(c.Step(0, 2, 0), 0);
             EXPECT_EQ(c.Step(0, 3, 0), 16);
         }},
        {"All Off", [](Card& c) { c.SetStep(0, 5, 0, 7); }, [](Card& c) { c.SetAllSequencerSteps(0, kS64StepLen, 0); },
         [](Card& c) {
             for (int32_t k = 0; k < 64; ++k)
                 ASSERT_EQ(c.Step(0, k, 1), 0);
             EXPECT_EQ(c.Step(0, 5, 0), 7);
         }},
        {"Alter",
         [](Card& c) {
             c.Seq64Compose.alterStrength = 10;
             // A Rest of 2.0 is above anything a uniform source can return, so no step after the
             // two scripted draws is altered. Step 0 moves by the full strength of 10.
             c.Script({0.0f, 1.0f}, 2.0f);
         },
         [](Card& c) { c.AlterSequencer(0); },
         [](Card& c) {
             EXPECT_EQ(c.Step(0, 0, 0), 10);
             EXPECT_EQ(c.Step(0, 1, 0), 0);
         }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.Name);
        Card card;
        r.Prepare(card);
        // The images are taken after Prepare, because its parameter writes are not part of the
        // history and undo must return to the prepared state.
        const auto seq = card.Image(0);
        const auto rozu = card.RozuImage();
        r.Run(card);
        r.Check(card);
        // One undo step that brings everything back; the other histories stay empty.
        StepHistory& h = card.SeqHistory[0].CanUndo() ? card.SeqHistory[0] : card.RozuHistory;
        ASSERT_TRUE(h.CanUndo());
        EXPECT_EQ(h.Manager()->Count(), 1);
        EXPECT_FALSE(card.SeqHistory[1].CanUndo());
        ASSERT_TRUE(h.Undo());
        EXPECT_EQ(card.Image(0), seq);
        EXPECT_EQ(card.RozuImage(), rozu);
        EXPECT_FALSE(h.CanUndo());
        ASSERT_TRUE(h.Redo());
        r.Check(card);
    }
}

TEST(StepCommands, MenuItemValues)
{
    // Items are menu positions, not lengths: 0 is off, 1 is tied, and the codes after them skip
    // some values, for example 4, 6, 8 at items 4 to 6.
    const std::pair<int32_t, int32_t> lenX[] = {{0, 0}, {1, 1000}, {2, 1}, {3, 2},    {4, 4},
                                                {5, 6}, {6, 8},    {7, 9}, {17, 504}, {27, 999}};
    for (const auto& [item, value] : lenX)
        EXPECT_EQ(LenXItemValue(item), value) << item;
    EXPECT_EQ(CurveItemValue(0), 0);
    // Curve items advance in steps of 50, so item 7 is 7 x 50 = 350.
    EXPECT_EQ(CurveItemValue(7), 350);
    EXPECT_EQ(CurveItemValue(20), 1000);
    EXPECT_EQ(kAmpItemValues.front(), 0);
    EXPECT_EQ(kAmpItemValues[11], 1200);
    // The last entry is smaller than entry 11, so this list is not in ascending order.
    EXPECT_EQ(kAmpItemValues.back(), 450);
}

TEST(StepCommands, ResetScopes)
{
    const int32_t len = LayerTestCard::P64(Seq64Role(0, kS64Len));
    const struct {
        ResetScope Scope;
        bool Setting, Steps;
    } rows[] = {
        {ResetScope::Sequencer, true, true}, {ResetScope::Steps, false, true}, {ResetScope::Settings, true, false}};
    for (const auto& r : rows) {
        Card card;
        card.SetParameter(len, 200);
        // The last component of the last step shows that a reset reaches the end of the table.
        card.SetStep(0, 63, 4, -5);
        card.ResetSequencer(0, r.Scope);
        EXPECT_EQ(card.GetParameterInt(len), r.Setting ? 30 : 200);
        EXPECT_EQ(card.Step(0, 63, 4), r.Steps ? 1000 : -5);
        EXPECT_EQ(card.SeqHistory[0].Manager()->Items(0)->Caption, "Reset");
    }
    Card card;
    card.SetRozu(4, kRozuSM1, 300);
    card.ResetRozu(ResetScope::Steps);
    EXPECT_EQ(card.Rozu(4, kRozuSM1), -1);
}

TEST(StepCommands, CopyPasteAcrossCardsWithUndo)
{
    Card a, b;
    // The clipboard is shared by all cards in the process. It is emptied first because steps left
    // by an earlier test would let the next paste succeed.
    Seq64StepClipboard() = {};
    EXPECT_FALSE(b.PasteSequencerSteps(0));
    // A paste that fails must not leave an empty undo step behind.
    EXPECT_FALSE(b.SeqHistory[0].CanUndo());
    a.ComposeSequencer(1);
    a.CopySequencerSteps(1);
    const auto before = b.Image(0);
    ASSERT_TRUE(b.PasteSequencerSteps(0));
    EXPECT_EQ(b.Image(0), a.Image(1));
    EXPECT_EQ(b.SeqHistory[0].Manager()->Items(0)->Caption, "Compose");
    ASSERT_TRUE(b.SeqHistory[0].Undo());
    EXPECT_EQ(b.Image(0), before);
    ASSERT_TRUE(b.SeqHistory[0].Redo());
    EXPECT_EQ(b.Image(0), a.Image(1));
    // The Rozu has its own clipboard and history.
    RozuStepClipboard() = {};
    EXPECT_FALSE(b.PasteRozuSteps());
    a.ComposeRozuSteps();
    a.CopyRozuSteps();
    ASSERT_TRUE(b.PasteRozuSteps());
    EXPECT_EQ(b.RozuImage(), a.RozuImage());
    // Still one step after undo and redo, and the Rozu paste added nothing here.
    EXPECT_EQ(b.SeqHistory[0].Manager()->Count(), 1);
    EXPECT_EQ(b.RozuHistory.Manager()->Count(), 1);
}

TEST(StepCommands, RouteAndBeatLeaveTheHistoryAlone)
{
    Card card;
    card.RouteSequencer(1, 100, 0, 0);
    card.SequencerBeat(1, 4);
    card.RozuBeat(0);
    EXPECT_EQ(card.GetParameterInt(LayerTestCard::P64(Seq64Role(1, kS64ToPitch))), 100);
    EXPECT_EQ(card.GetParameterInt(LayerTestCard::P64(Seq64Role(1, kS64GateAmt))), 0);
    EXPECT_EQ(card.GetParameterInt(LayerTestCard::P64(Seq64Role(1, kS64Len))), 40);
    EXPECT_EQ(card.GetParameterInt(LayerTestCard::P64(Seq64Role(1, kS64Unit))), 1);
    EXPECT_EQ(card.GetParameterInt(LayerTestCard::P64(kRozuLen)), 480);
    // A null Manager shows that no command was ever recorded, which is stronger than an empty
    // history. Undo must cope with that state and return false.
    EXPECT_EQ(card.SeqHistory[1].Manager(), nullptr);
    EXPECT_EQ(card.RozuHistory.Manager(), nullptr);
    EXPECT_FALSE(card.SeqHistory[1].Undo());
}

std::vector<float> HeldNote(bool Compose, uint32_t Seed)
{
    // A new card for each call, so no voice or sequencer state carries over between the renders
    // being compared.
    Card card;
    card.Seed(Seed);
    card.SetParameter(LayerTestCard::P64(Seq64Role(0, kS64Power)), 1);
    card.SetParameter(LayerTestCard::P64(Seq64Role(0, kS64Steps)), 16);
    card.SetParameter(LayerTestCard::P64(Seq64Role(0, kS64Unit)), 0);
    card.SetParameter(LayerTestCard::P64(Seq64Role(0, kS64Len)), 20);
    if (Compose) {
        card.Seq64Compose.minRiffLen = 3;
        card.Seq64Compose.maxRiffLen = 8;
        card.Seq64Compose.offChance = 60;
        // Composing comes before the note-on, so the whole render plays the finished pattern.
        card.ComposeSequencer(0);
    }
    // Status 144 is a note-on on the first MIDI channel, here note 60 at velocity 100.
    card.ReceiveConnectedMidi({144, 60, 100, 0});
    return card.Render(400);
}

TEST(StepComposer, AHeldNoteRendersTheComposedPattern)
{
    const auto plain = HeldNote(false, 3);
    const auto composed = HeldNote(true, 3);
    EXPECT_NE(composed, plain);
    // Exact float equality is intended: the same seed and settings must reproduce the render
    // sample for sample.
    EXPECT_EQ(HeldNote(true, 3), composed);
}

} // namespace

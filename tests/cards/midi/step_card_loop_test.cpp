/*
 * Tests the loop that step cards share, using a small card of its own whose pattern comes from
 * static tables. Loop owns the rig, runs blocks and gathers the timed output; Open and Count then
 * tell whether each note ended once and how many events of a kind were sent. A test that changes
 * the tables does so before it makes its Loop, because InitVoice copies them into the voice's
 * sequencer. Defaults puts them back at the end, so no test sees another's pattern.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "cards/midi/step_card_base.h"
#include "plugins/param_info.h"
#include "render_scope.h"
#include "support/midi_card_rig.h"

namespace {

using mcard_test::CC;
using mcard_test::MidiRig;
using mcard_test::Off;
using mcard_test::On;
using mcard_test::Out;
using mcard_test::Timed;

// A step card for the loop alone: four steps of a sixteenth, offsets from a table.
class TestStepCard : public TStepCardBase {
public:
    // The card's own parameters start at 10, and kCount is therefore the full parameter count of
    // 15, the lower ten included.
    enum : int32_t { kGain = 10, kTune = 11, kVoices = 12, kSeq = 13, kGate = 14, kCount };
    // Added to the played key, one for each step: key 60 gives 60, 72, 67 and 63.
    static inline std::array<int32_t, 4> Offsets{0, 12, 7, 3};
    static inline float GateLength = 0.75f;
    static inline float ReleaseMs = 300;
    static inline int32_t Unit = 1; // 0: steps in milliseconds

    TestStepCard()
    {
        EffectName = "TestStep";
        SetParameterCount(kCount);
        VoicesParameter = kVoices;
    }
    bool DeclareCardParameters() override
    {
        // The descriptors carry their own mark of being declared, so a later call leaves them as
        // they are.
        if (ParamInfos->Declared) return true;
        InitParamInfo(8, ParamInfo(kGain), "Gain", 0, 100, 0, 1000, "");
        InitParamInfo(25, ParamInfo(kTune), "Tune", 0, 0, -36, 36, "");
        InitParamInfo(8, ParamInfo(kVoices), "Voices", 0, 1, 1, 8, "");
        InitParamInfo(11, ParamInfo(kSeq), "Seq1", 0, 1, 0, 1, "");
        InitParamInfo(8, ParamInfo(kGate), "Gate", 0, 750, 1, 1000, "");
        return true;
    }
    void InitVoice(TVORNVoice& Voice) override
    {
        // The cast holds only as long as the base fills its pool with TStepCardVoice objects.
        auto& v = static_cast<TStepCardVoice&>(Voice);
        v.Envelope1.SetAttack(0);
        v.Envelope1.SetDecay(0);
        v.Envelope1.SetSustain(1);
        // With no attack or decay and a sustain of 1 the voice stays at full level until the
        // note-off; the release time then decides how long the pattern goes on.
        v.Envelope1.SetRelease(ReleaseMs);
        TDSPMIDIStepSequencer& s = v.Sequencer;
        s.SetSteps(int32_t(Offsets.size()));
        s.SetSwing(0.5f);
        s.SetGateLength(GateLength);
        s.SetUnit(Unit);
        for (size_t i = 0; i < Offsets.size(); ++i) {
            s.SetStepPitch(int32_t(i), Offsets[i]);
            s.SetStepLevel(int32_t(i), 0);
        }
    }
    void ApplyParameter(int32_t Index) override
    {
        switch (Index) {
        case kGain:
            // Gain is a percentage: 100 gives the factor 1, and 1000 gives 10, enough to push a
            // velocity past 127.
            VelocityFactor = GetParameter(kGain) / 100.0f;
            break;
        case kTune:
            Transpose = int16_t(GetParameterInt(kTune));
            break;
        case kVoices:
            RequestPolyphony(GetVoiceCount(), false);
            break;
        case kSeq:
            SetSequencerOn(GetParameter(kSeq) > 0);
            break;
        default:
            break;
        }
    }
    using TStepCardBase::PoolSize;
    using TStepCardBase::SoundingCount;
    using TStepCardBase::Voice;
};
TDSPPLuginX** MakeStepCard() { return (new TestStepCard)->GetHandle(); }

struct Loop {
    explicit Loop(int32_t Voices = 1)
    {
        Rig.Set(TestStepCard::kVoices, float(Voices));
        // This block is not counted in Now, so block 0 in Events is the first block a test runs
        // itself.
        Rig.Block();
    }
    TestStepCard& Card() { return static_cast<TestStepCard&>(*Rig); }
    // First is handed over at the start of the run. Events and Now carry on from the run before,
    // so block numbers rise through the whole test.
    void Run(int32_t Blocks, std::vector<TCardMidiEvent> First = {})
    {
        mcard_test::RunBlocks(Rig, Blocks, First, Events, Now);
    }
    // Note-ons minus note-offs per key; all zero when every note ended exactly once.
    std::map<int16_t, int32_t> Open() const
    {
        std::map<int16_t, int32_t> open;
        for (const Timed& t : Events) {
            if (t.Event.Kind == 144) ++open[t.Event.Number];
            if (t.Event.Kind == 128) --open[t.Event.Number];
        }
        // Counting creates an entry for each key seen. Dropping the zeros lets a test compare with
        // an empty map, while a missing note-off stays as 1 and a doubled one as -1.
        std::erase_if(open, [](const auto& kv) { return kv.second == 0; });
        return open;
    }
    // Counts events of one kind from block From on, that block included.
    int32_t Count(int16_t Kind, int32_t From = 0) const
    {
        return int32_t(std::count_if(Events.begin(), Events.end(),
                                     [&](const Timed& t) { return t.Event.Kind == Kind && t.Block >= From; }));
    }

    MidiRig Rig{MakeStepCard};
    std::vector<Timed> Events;
    int32_t Now = 0;
};

// Restores in the destructor, so it also works when an ASSERT leaves the test early. Its values
// repeat the initialisers in TestStepCard and have to change with them.
struct Defaults {
    ~Defaults()
    {
        TestStepCard::Offsets = {0, 12, 7, 3};
        TestStepCard::GateLength = 0.75f;
        TestStepCard::ReleaseMs = 300;
        TestStepCard::Unit = 1;
    }
};

TEST(StepCardLoop, PatternPlaysThroughTheReleaseThenEveryNoteEndsAndTheVoiceIsFree)
{
    Defaults restore;
    Loop l;
    l.Run(400, {On(60, 100)});
    // The note-off goes in at this block, so note-ons counted from here on belong to the release.
    const int32_t released = l.Now;
    l.Run(1000, {Off(60)});
    std::vector<int16_t> firstKeys;
    for (const Timed& t : l.Events)
        if (t.Event.Kind == 144 && firstKeys.size() < 4) firstKeys.push_back(t.Event.Number);
    EXPECT_EQ(firstKeys, (std::vector<int16_t>{60, 72, 67, 63}));
    EXPECT_GT(l.Count(144, released), 0) << "the pattern goes on after the note-off";
    EXPECT_EQ(l.Open(), (std::map<int16_t, int32_t>{}));
    EXPECT_EQ(l.Events.back().Event.Kind, 128);
    // The last note may end no later than the release of 300 plus a margin of 10 blocks.
    EXPECT_LT(l.Events.back().Block, released + TestStepCard::ReleaseMs + 10);
    EXPECT_EQ(l.Card().Voice(0)->State, kVoiceFree);
    EXPECT_EQ(l.Card().SoundingCount, 0);
}

TEST(StepCardLoop, AGateEndingInItsStartBlockReleasesThere)
{
    Defaults restore;
    // A step of 30 ms whose gate is shorter than the block.
    TestStepCard::Unit = 0;
    // A hundredth of 30 ms is 0.3 ms, so start and end of the gate fall into one block.
    TestStepCard::GateLength = 0.01f;
    Loop l;
    l.Run(300, {On(60, 100)});
    // At least two steps must have played, or the loop below would check too little.
    ASSERT_GT(l.Count(144), 1);
    for (size_t i = 0; i < l.Events.size(); ++i)
        if (l.Events[i].Event.Kind == 144) {
            ASSERT_LT(i + 1, l.Events.size());
            EXPECT_EQ(l.Events[i + 1].Event.Kind, 128);
            // The note-off has to be the very next event, and in the same block rather than at the
            // following one.
            EXPECT_EQ(l.Events[i + 1].Block, l.Events[i].Block);
        }
}

TEST(StepCardLoop, SequencerOffOrAllNotesOffEndsEachPendingNoteOnce)
{
    Defaults restore;
    struct Case {
        const char* What;
        bool ByController;
    };
    for (const Case c : {Case{"sequencer off", false}, Case{"all notes off", true}}) {
        SCOPED_TRACE(c.What);
        Loop l(2);
        l.Run(40, {On(60, 100), On(64, 100)});
        // Both notes must still be open here, otherwise the stop would have nothing to end.
        ASSERT_EQ(l.Open().size(), 2u) << "two notes sound mid-gate";
        if (c.ByController) {
            l.Run(1, {CC(123, 0)});
        } else {
            l.Rig.Set(TestStepCard::kSeq, 0);
            l.Run(1);
        }
        EXPECT_EQ(l.Open(), (std::map<int16_t, int32_t>{}));
        l.Run(500);
        // Looks at the last 500 blocks alone: a gate that ran out after the stop would send a
        // second note-off there.
        EXPECT_EQ(l.Count(128, l.Now - 500), 0);
        EXPECT_EQ(l.Open(), (std::map<int16_t, int32_t>{}));
    }
}

TEST(StepCardLoop, KeysAndVelocitiesStayInRange)
{
    Defaults restore;
    // Every step adds 12, so 125 becomes 137 and must be held at 127; the velocity 127 x 10 is
    // held there too.
    TestStepCard::Offsets = {12, 12, 12, 12};
    Loop l;
    l.Rig.Set(TestStepCard::kGain, 1000);
    l.Run(200, {On(125, 127)});
    ASSERT_GT(l.Count(144), 0);
    for (const Timed& t : l.Events)
        if (t.Event.Kind == 144) {
            EXPECT_EQ(t.Event.Number, 127);
            EXPECT_EQ(t.Event.Value, 127);
        }
}

TEST(StepCardLoop, WithTheSequencerOffNotesPassTransposedAndScaled)
{
    Defaults restore;
    Loop l;
    l.Rig.Set(TestStepCard::kSeq, 0);
    l.Rig.Set(TestStepCard::kTune, 5);
    l.Rig.Set(TestStepCard::kGain, 50);
    l.Rig.Log.clear();
    // 60 + 5 = 65 for both the note-on and the note-off, and velocity 100 x 0.5 = 50. Controller
    // 118 is swallowed, controller 1 passes.
    const std::vector<Out> out = l.Rig.Feed({On(60, 100, 2), Off(60, 2), CC(118, 1), CC(1, 9)});
    EXPECT_EQ(out, (std::vector<Out>{{0, 144, 65, 50, 2}, {0, 128, 65, 0, 2}, {0, 176, 1, 9, 0}}));
}

TEST(StepCardLoop, StepControllersSkipRepeats)
{
    Defaults restore;
    Loop l;
    // The note puts voice 0 to work before controllers are sent in its name.
    l.Run(1, {On(60, 100)});
    auto* v = static_cast<TStepCardVoice*>(l.Card().Voice(0));
    ASSERT_NE(v, nullptr);
    struct Case {
        int32_t Kind, Number;
        float Value;
        bool Compare;
        std::vector<Out> Expected;
    };
    // One sequence on one voice, so the order counts: a repeat is judged against what the rows
    // before have sent. Compare false sends the same value again. Kind 1 scales to 127, 0.5 giving
    // 63.5 and so 64; kinds 2 and 3 scale to 16383, 0.25 giving 4095.75 and so 4096. Values above
    // 1 are held at the top, and kind 5 sends nothing.
    const Case cases[] = {
        {1, 74, 0.5f, true, {{0, 176, 74, 64, 3}}},
        {1, 74, 0.5f, true, {}},
        {1, 74, 0.5f, false, {{0, 176, 74, 64, 3}}},
        {1, 74, 2.0f, true, {{0, 176, 74, 127, 3}}},
        {2, 5, 1.0f, true, {{0, 20, 5, 16383, 3}}},
        {3, 300, 0.25f, true, {{0, 21, 300, 4096, 3}}},
        {3, 300, 0.25f, true, {}},
        {5, 1, 1.0f, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Kind);
        l.Rig.Log.clear();
        l.Card().SendStepController(*v, c.Kind, c.Number, 3, c.Value, c.Compare);
        EXPECT_EQ(l.Rig.Log, c.Expected);
    }
    l.Rig.Log.clear();
    // Kind 4 sets a parameter on the receiver directly, so the log stays empty and the pan is read
    // back from there.
    l.Card().SendStepController(*v, 4, cards::kPanParameter, 0, 0.25f, true);
    EXPECT_TRUE(l.Rig.Log.empty());
    EXPECT_FLOAT_EQ(l.Rig.CaptureAt(0).GetParameterNormalized(cards::kPanParameter), 0.25f);
    // Bends are held within the 14-bit range, 9000 becoming 8191, and a fraction is dropped to a
    // whole step.
    l.Card().SendBend(2, 9000);
    l.Card().SendBend(2, -100.4f);
    EXPECT_EQ(l.Rig.Log, (std::vector<Out>{{0, 224, 0, 8191, 2}, {0, 224, 0, -100, 2}}));
}

TEST(StepCardLoop, NoAllocationInBlocksAfterTheFirst)
{
    Defaults restore;
    Loop l(8);
    // Reserved before the scope starts, since a growing log would be counted against the card.
    l.Rig.Log.reserve(8192);
    for (int16_t k = 0; k < 8; ++k)
        l.Rig->ReceiveConnectedMidi(On(int16_t(50 + k), 100));
    l.Rig->ProcessBlock();
    tlv_test::RenderScope scope;
    for (int32_t b = 0; b < 500; ++b)
        l.Rig->ProcessBlock();
    for (int16_t k = 0; k < 8; ++k)
        l.Rig->ReceiveConnectedMidi(Off(int16_t(50 + k)));
    // 500 blocks outlast the release of 300 ms, so the freeing of the voices is covered as well.
    for (int32_t b = 0; b < 500; ++b)
        l.Rig->ProcessBlock();
    EXPECT_EQ(scope.Allocations(), 0u);
    // More than 32 events, four for each of the eight keys, shows that the pattern really played.
    EXPECT_GT(l.Rig.Log.size(), 8u * 4u);
}

} // namespace

/*
 * Checks the module factory, the tree of nested levels and the master that compiles and runs a
 * design. The tests work on a `Design` fixture whose `Ids` feed the id draws and whose `Now` is
 * the clock, so id clashes and waiting times can be staged exactly. Modules are added to the root
 * or to a nested level, wired and compiled; then notes, controller values or blocks go in through
 * the master and the results are read off the modules. The final test replays random edits and
 * compares the levels' id lookups with plain recursive walks of the same tree.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>

#include "post_back_test.h"
#include "spmodules/channel_modules.h"
#include "spmodules/midi_sources.h"
#include "spmodules/voice_modules.h"
#include "spmodules/vu_meter_module.h"
#include "foundation/post_back.h"
#include "platform/dispatcher.h"
#include "dsp/design_voices.h"
#include "structure/module_factory.h"
#include "render_scope.h"
#include "support/test_host.h"

namespace {

using namespace sct_test;

// Stored designs name their modules by these ids; index = type id.
constexpr const char* kClassNames[] = {
    nullptr,
    "TOutPutChannelSum",
    "TInputChannelSum",
    "TSPCustomOutput",
    "TSPCustomInput",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "TSPCombFilter",
    "TSPAllPassFilter",
    "TSPSchroederReverb",
    "TSPMultiFilter",
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "TCustomSignalProcessor",
    "TSPFader",
    "TSPMultiply2",
    "TSPConstant",
    "TSPSwitch",
    "TSPMultiAdd",
    "TSPDivide",
    "TSPSubtract",
    "TSPSine",
    "TSPCosine",
    "TSPArctan",
    "TSPTan",
    "TSPCotan",
    "TSPPower",
    "TSPSquareRoot",
    "TSPSquare",
    "TSPFloor",
    "TSPCeil",
    "TSPRound",
    "TSPArcSine",
    "TSPArcCos",
    "TSPAbs",
    "TSPLog2",
    "TSPLog10",
    "TSPSign",
    "TSPLabel",
    "TSPOutline",
    "TSPShape",
    "TSPMultiOscillator",
    "TSPGate",
    "TSPNoteVelocity",
    "TSPPitchBend",
    "TSPMidiController",
    "TSPNotePitch",
    "TSPMidiRPN",
    "TSPMidiNRPN",
    "TSPVoiceCombiner",
    "TSPAEnvelope",
    "TSPADEnvelope",
    "TSPADREnvelope",
    "TSPADSREnvelope",
    "TSPTickLength",
    "TSPBeatsPerMeasure",
    "TSPBeatValue",
    "TSPSampleRate",
    "TSPTempo",
    nullptr,
    "TSPCombFilterFrac",
    "TSPAllPassFilterFrac",
    "TSPDSREnvelope",
    "TSPDREnvelope",
    "TSPDEnvelope",
    "TSPSmoother",
    "TSPSlide",
    "TSPPitchToFrequency",
    "TSPFrequencyToPitch",
    "TSPClipper",
    "TSPQuantize",
    nullptr,
    "TSPRelay1",
    "TSPRelay2",
    "TSPMultiShaper1",
    "TSPDiatonicTune1",
    "TSPDistortion1",
    "TSPMultiSwitch",
    "TSPMultiRelay",
    "TSPSetDelayOne",
    "TSPSineOscillator",
    "TSPWhiteNoiseOscillator",
    "TSPSyncRelay",
    "TSPIntegerDelay",
    "TSPFractionalDelay",
    "TSPInvert",
    "TSPMultiOscillator2",
    "TSPCrossfade",
    "TSPMixer",
    "TSPWaveGuideDelay",
    "TSPWaveGuideDelay2",
    "TSPWaveGuideDelayFM1",
    "TSPWaveGuideDelayFM2",
    "TSPVoiceReduction",
    "TSPSineFMOscillator1",
    "TSPTriangleFMOscillator1",
    "TSPNoise2Oscillator",
    "TSPLPFilter1",
    "TSPHPFilter1",
    "TSPBPFilter1",
    "TSPMin",
    "TSPMax",
    "TSPWrap",
    "TSPPhase",
    "TSPParabolicSine",
    "TSP4ThOrderSine",
    "TSP6ThOrderSine",
    "TSP8ThOrderSine",
    "TSPFMop",
    "TSPFMop6ThOrder",
    "TSPSawAAOscillator",
    "TSPSquarePulseOsc1",
    "TSPTrianglePulseOsc1",
    "TSPParabolaOscillator",
    "TSPSawOscillator",
    "TSPAdd2",
    "TSPMultiMultiply",
    "TSPExp",
    "TSPLn",
    "TSPLogN",
    "TSPFrac",
    "TSPCycleToRad",
    "TSPDegToRad",
    "TSPGradToRad",
    "TSPRadToCycle",
    "TSPRadToDeg",
    "TSPRadToGrad",
    "TSPUnDenormalize",
    "TSPUnDenormalize2",
    "TSPPicture",
    "TSPButterworthFilter1LP",
    "TSPButterworthFilter1HP",
    "TSPButterworthFilter2LP",
    "TSPButterworthFilter2HP",
    "TSPButterworthFilter2BP",
    "TSPButterworthFilter2BR",
    "TSPSampleAndHold",
    "TSPVUMeter",
    "TSP3BandEQ",
    "TSPOnePoleFilter1LP",
    "TSPOnePoleFilter1HP",
    "TSPOnePoleFilter1LP4",
    "TSPOnePoleFilter1BP",
    "TSPOnePoleFilter1BR",
    "TSPReedTable",
    "TSPJetTable",
    "TSPAllPassFilter2",
    "TSPCombFilter2",
    "TSPAllPassFilter2Frac",
    "TSPCombFilter2Frac",
    "TSPFMSineop",
    "TSPTriangleOscillator",
    "TSPSawFMOscillator1",
    "TSPPulseFMOscillator1",
    "TSPDBDREnvelope",
    "TSPSampleSignal",
    "TSPBufferSignal",
    "TSPSubtract2",
    "TSPOneSampleDelay",
    "TSPLoopDelay",
    "TSPFractionalLoopDelay",
    "TSPEnvGen",
    "TSPRampOsc",
};

TEST(ModuleFactory, EveryTypeIdNamesItsStoredClass)
{
    // Ties the table to the id range at compile time, so raising `kMaxModuleType` without adding a
    // row here stops the build.
    static_assert(std::size(kClassNames) == sct::kMaxModuleType + 1);
    // Runs one id past each end of the table: -1 and `kMaxModuleType + 1` must give null just as
    // the gaps inside it do.
    for (int32_t id = -1; id <= sct::kMaxModuleType + 1; ++id) {
        SCOPED_TRACE(id);
        // The range test has to come before the subscript, since the loop deliberately visits ids
        // the array does not have.
        const char* expected = id >= 0 && id <= sct::kMaxModuleType ? kClassNames[id] : nullptr;
        const char* got = sct::ModuleClassName(id);
        if (!expected) {
            EXPECT_EQ(got, nullptr);
            // A null expectation ends here, because the string comparison below is meant for real
            // names.
            continue;
        }
        ASSERT_NE(got, nullptr);
        // Compares characters, not addresses: two equal literals in different translation units
        // need not be the same pointer.
        EXPECT_STREQ(got, expected);
    }
}

// The refused ids are of two kinds: gaps within the range (0, 5, 71, 83) and numbers outside it
// (-3, and 175, one past the last row of the name table). Both must give null with an error text.
TEST(ModuleFactory, BuiltIdsCreateTheirClassAndOthersAreRefusedByName)
{
    struct Case {
        int32_t Id;
        bool Built;
    };
    const Case cases[] = {{1, true},   {2, true},   {54, true},   {55, true},  {56, true}, {57, true},
                          {58, true},  {59, true},  {60, true},   {66, true},  {67, true}, {68, true},
                          {69, true},  {70, true},  {105, true},  {170, true}, {0, false}, {5, false},
                          {71, false}, {83, false}, {175, false}, {149, true}, {33, true}, {-3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Id);
        std::string error;
        auto m = sct::CreateModule(c.Id, error);
        EXPECT_EQ(m != nullptr, c.Built);
        if (m) {
            // The factory has to stamp the id on the module, since the same number is later used
            // to group modules and to pick their dialog section.
            EXPECT_EQ(m->ModuleType, c.Id);
        } else {
            // Only the number is required in the message, so its wording may change as long as a
            // refused 83 still mentions "83".
            EXPECT_NE(error.find(std::to_string(c.Id)), std::string::npos) << error;
        }
    }
    // Dereferencing the temporary pointer yields an lvalue that the error reference can bind to.
    // The string lives until the end of the full expression, which is long enough for the call,
    // and its text is dropped.
    auto m = sct::CreateModule(57, *std::make_unique<std::string>());
    EXPECT_NE(dynamic_cast<TSPMidiController*>(m.get()), nullptr);
    m = sct::CreateModule(61, *std::make_unique<std::string>());
    EXPECT_NE(dynamic_cast<TSPVoiceCombiner*>(m.get()), nullptr);
    m = sct::CreateModule(105, *std::make_unique<std::string>());
    EXPECT_NE(dynamic_cast<TSPVoiceReduction*>(m.get()), nullptr);
}

// The level refuses the second output without side effects: the module count and the host's port
// list both stay at one. Deleting the first module must also remove its port, or the later
// creation would leave two.
TEST(ModuleFactory, ASecondStereoOutputIsRefusedUntilTheFirstIsDeleted)
{
    Design d;
    TSPBAse& first = d.Add(kOutputChannelType);
    TProcessorInfo info;
    info.TypeId = kOutputChannelType;
    // This same record is used for the refused and for the accepted call, so the deletion in
    // between is the only thing that can change the answer.
    info.NewProcessor = true;
    EXPECT_FALSE(d.Master.Root().CreateProcessor(info));
    EXPECT_EQ(d.Master.Root().ProcessorCount(), 1);
    EXPECT_EQ(d.Host.OutputPorts.size(), 1u);
    TProcessorInfo del;
    del.ID = first.ProcessorID;
    EXPECT_TRUE(d.Master.Root().DeleteProcessor(del, true));
    EXPECT_TRUE(d.Host.OutputPorts.empty());
    EXPECT_TRUE(d.Master.Root().CreateProcessor(info));
    // Back at 0, which shows that each host lock was released again, also on the path where the
    // creation was refused.
    EXPECT_EQ(d.Host.LockDepth, 0);
}

TEST(ModuleFactory, NewModulesCascadeOverThePanelAndWrap)
{
    Design d;
    std::vector<std::pair<int32_t, int32_t>> got;
    // Forty modules are enough for y to wrap twice, at index 19 and again at index 38. x climbs to
    // 478 at index 39 and stays just within its limit of 480.
    for (int i = 0; i < 40; ++i) {
        TSPBAse& m = d.Add(kTempoType);
        got.emplace_back(m.PanelLeft, m.PanelTop);
    }
    // Independent model: x and y step by 12 and restart at 12 past width-20 / height-20.
    int32_t x = 10, y = 10;
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        // Compared before the model steps on, so entry 0 is checked against the start position 10,
        // 10.
        EXPECT_EQ(got[i], std::make_pair(x, y));
        x = x + 12 > 480 ? 12 : x + 12;
        // y runs 10, 22, ... up to 226 at index 18; the next step would be 238, so it restarts at
        // 12. Restarting at 12 and not 10 puts the second run 2 pixels off the first.
        y = y + 12 > 230 ? 12 : y + 12;
    }
    EXPECT_EQ(got[1], std::make_pair(22, 22));
    EXPECT_EQ(got[19].second, 12) << "y restarts after 226";
}

// Walks one level through its whole life: filled, searched, emptied and filled again. The last
// addition matters because an emptied level must not keep state that blocks new modules.
TEST(DesignGraph, AddFindDeleteAndAnEmptiedLevelStaysUsable)
{
    Design d;
    // The first module takes 7. The second draws 7 again, which is in use, and so moves on to 8.
    d.Ids = {7, 7, 8};
    TSPList& root = d.Master.Root();
    TSPBAse* a = root.AddProcessor(kTempoType, 5, 6, "");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ProcessorID, 7);
    TSPBAse* b = root.AddProcessor(kGateType, 0, 0, "");
    EXPECT_EQ(b->ProcessorID, 8) << "a clashing draw is redrawn";
    EXPECT_EQ(root.AddProcessor(83, 0, 0, ""), nullptr) << "no class";
    EXPECT_EQ(root.FindProcessor(8), b);
    EXPECT_EQ(root.FindProcessor(9), nullptr);
    EXPECT_TRUE(d.Master.IsModified());
    for (int32_t id : {7, 8}) {
        TProcessorInfo info;
        info.ID = id;
        EXPECT_TRUE(root.DeleteProcessor(info, true));
    }
    // Id 7 was deleted in the loop above, so asking for it again must report failure and leave the
    // empty level alone.
    TProcessorInfo missing;
    missing.ID = 7;
    EXPECT_FALSE(root.DeleteProcessor(missing, true));
    EXPECT_EQ(root.ProcessorCount(), 0);
    EXPECT_NE(root.AddProcessor(kTempoType, 0, 0, ""), nullptr);
    EXPECT_EQ(d.Host.LockDepth, 0);
}

// Search goes downwards from the root into nested levels. Repair from the root gives a new id to
// one side of a clash between root and nest, and must leave modules without a clash as they are.
TEST(DesignGraph, FindSearchesNestedLevelsAndRootRepairRenumbersOnlyNestedClashes)
{
    Design d;
    d.Ids = {1, 2, 3};
    TSPList& root = d.Master.Root();
    TSPBAse& a = d.Add(kTempoType);
    Nest& n = d.AddNest();
    TSPBAse& inner = d.Add(kGateType, &n.NestedLevel());
    EXPECT_EQ(root.FindProcessor(inner.ProcessorID), &inner);
    // Setting the id directly makes a clash that adding modules would avoid by drawing again.
    inner.SetProcessorID(a.ProcessorID);
    TSPBAse& b = d.Add(kTempoType);
    b.SetProcessorID(500);
    // The first draw offered to the repair is 500, which `b` already holds, so it must be passed
    // over and 42 used.
    d.Ids = {500, 42};
    root.FixDuplicateIDs();
    EXPECT_EQ(b.ProcessorID, 500) << "only ids that occur in nested levels are renumbered";
    EXPECT_NE(a.ProcessorID, inner.ProcessorID);
    // Either side of the clash may be the one renumbered; what counts is that exactly the free
    // draw was taken.
    EXPECT_TRUE(a.ProcessorID == 42 || inner.ProcessorID == 42);
}

// Requests made between `BeginLoad` and `EndLoad` are only remembered. `EndLoad` does not compile
// by itself; `CompileIfPending` does it once, however many requests came in, and then clears the
// request so that a second call does nothing.
TEST(DesignMaster, CompileRequestsDuringALoadRunOnceAtCompileIfPending)
{
    Design d;
    const int32_t before = d.Master.CompileCounter;
    d.Master.BeginLoad();
    d.Master.Compile();
    d.Master.Compile();
    d.Master.EndLoad();
    EXPECT_EQ(d.Master.CompileCounter, before);
    d.Master.CompileIfPending();
    EXPECT_EQ(d.Master.CompileCounter, before + 1);
    d.Master.CompileIfPending();
    EXPECT_EQ(d.Master.CompileCounter, before + 1);
    // An update lock and a load behave differently: inside this pair the compile takes place and
    // is counted.
    d.Master.BeginUpdate();
    d.Master.Recompile();
    d.Master.EndUpdate();
    EXPECT_EQ(d.Master.CompileCounter, before + 2) << "the lock does not defer compiling";
}

// Edits nest like brackets: only the outermost `EndEdit` compiles, marks the design modified and
// releases the lock.
TEST(DesignMaster, NestedEditsCompileOnceAndMarkModified)
{
    Design d;
    // Cleared by hand so that the true value found at the end can only come from the edit.
    d.Master.Modified = false;
    const int32_t before = d.Master.CompileCounter;
    d.Master.BeginEdit();
    d.Master.BeginEdit();
    d.Master.EndEdit();
    // One `BeginEdit` is still open here, so neither a compile nor an unlock may have happened.
    EXPECT_EQ(d.Master.CompileCounter, before);
    EXPECT_TRUE(d.Master.Locked);
    d.Master.EndEdit();
    EXPECT_EQ(d.Master.CompileCounter, before + 1);
    EXPECT_TRUE(d.Master.Modified);
    EXPECT_FALSE(d.Master.Locked);
    // Two unmatched calls must leave the count at 0, so that a stray `EndUpdate` cannot offset a
    // later `BeginUpdate`.
    d.Master.EndUpdate();
    d.Master.EndUpdate();
    EXPECT_EQ(d.Master.LockCount, 0) << "never below 0";
}

// Counts how often the master ran it.
class CountingTempo : public TSPTempo {
public:
    void NonCriticalUpdate() override
    {
        ++Runs;
        // The base class still has to run, because the test also reads the tempo it puts in
        // `PushRecord`.
        TSPTempo::NonCriticalUpdate();
    }
    int Runs = 0;
};

// Setting a song value runs the modules that depend on it, but setting the value already in force
// does not. The counter shows the skipped run, which the output value alone could not.
TEST(DesignMaster, SongValuesRunTheirListOnlyWhenTheyChange)
{
    Design d;
    TProcessorInfo info;
    info.TypeId = kTempoType;
    auto t = std::make_unique<CountingTempo>();
    // The reference is taken before the move below; afterwards `t` is empty while the module lives
    // on in the root level.
    CountingTempo& tempo = *t;
    // Attached by hand because the factory would build a plain `TSPTempo` for this type id.
    d.Master.Root().AttachProcessor(std::move(t), info);
    d.Master.Compile();
    // Reset after compiling so that runs caused by the compile do not count.
    tempo.Runs = 0;
    // 100 is the tempo already in force, so nothing may run.
    d.Master.SetTempo(100.0f);
    EXPECT_EQ(tempo.Runs, 0);
    d.Master.SetTempo(120.0f);
    EXPECT_EQ(tempo.Runs, 1);
    d.Master.SetTempoPercent(50.0f);
    EXPECT_EQ(tempo.Runs, 2);
    // 120 at 50 percent gives 60: the percentage scales the tempo and does not replace it.
    EXPECT_FLOAT_EQ(tempo.PushRecord.Value, 60.0f);
}

// The compiled list for a type crosses level borders in tree order, so the nested gate stands
// between the two root gates. Each level with voices of its own has its own manager, and one note
// takes a voice in each of them.
TEST(DesignMaster, RunListsFollowTreeOrderAndANoteTakesAVoiceInEachVoicedLevel)
{
    Design d;
    TSPBAse& g1 = d.Add(kGateType);
    Nest& n = d.AddNest();
    TSPBAse& g2 = d.Add(kGateType, &n.NestedLevel());
    TSPBAse& g3 = d.Add(kGateType);
    d.Master.Compile();
    const std::vector<TSPBAse*> expected{&g1, &g2, &g3};
    EXPECT_EQ(d.Master.RunListOf(kGateType), expected);
    ASSERT_EQ(d.Master.VoiceManagers().size(), 2u);
    // 0x90 is the MIDI note-on status, followed by key 60 and velocity 100.
    TCardMidiEvent on{0x90, 60, 100, 0};
    d.Master.NoteOn(on);
    for (TSPVoices* v : d.Master.VoiceManagers()) {
        int held = 0;
        for (auto& voice : v->Voices)
            held += voice->Status == kVoiceHeld ? 1 : 0;
        EXPECT_EQ(held, 1);
    }
    // Sharing the parent's voices takes effect in the list of managers with the next compile,
    // which then keeps only the root's.
    n.NestedLevel().SetUseParentVoices(true);
    d.Master.Compile();
    EXPECT_EQ(d.Master.VoiceManagers().size(), 1u);
}

// Controllers, RPNs and NRPNs are routed by number to the modules that listen to them. The tables
// for RPN and NRPN values exist only if a module of that kind is in the compiled design, so events
// must also cope with a table that is null.
TEST(DesignMaster, ControllerEventsReachOnlyTheModulesOfTheirNumber)
{
    Design d;
    auto& cc = static_cast<TSPMidiController&>(d.Add(kMidiControllerType));
    auto& rpn = static_cast<TSPMidiRPN&>(d.Add(kMidiRPNType));
    auto& bend = static_cast<TSPPitchBend&>(d.Add(kPitchBendType));
    cc.ControllerNumber = 7;
    rpn.ControllerNumber = 300;
    d.Master.Compile();
    EXPECT_FALSE(d.Master.VoiceReductionInstalled());
    ASSERT_NE(d.Master.State().RPNValues, nullptr);
    EXPECT_EQ(d.Master.State().NRPNValues, nullptr) << "no NRPN module, no table";

    struct Case {
        const char* What;
        char Kind;
        int32_t Number, Value;
        float Cc, Rpn;
    };
    // The rows build on each other: `Cc` and `Rpn` are the values expected after all rows so far.
    // Once controller 7 has set 64, each later row must still find 64. The numbers -1 and 200 lie
    // outside MIDI's 0 to 127, and 16384 is one past the 14-bit top of 16383.
    const Case cases[] = {
        {"listened controller", 'c', 7, 64, 64.0f, 0.0f},      {"other controller", 'c', 8, 10, 64.0f, 0.0f},
        {"controller above range", 'c', 200, 5, 64.0f, 0.0f},  {"negative controller", 'c', -1, 5, 64.0f, 0.0f},
        {"listened rpn", 'r', 300, 1000, 64.0f, 1000.0f},      {"rpn above range", 'r', 16384, 9, 64.0f, 1000.0f},
        {"nrpn without modules", 'n', 300, 9, 64.0f, 1000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.Kind == 'c') d.Master.ControllerChanged(c.Number, c.Value);
        if (c.Kind == 'r') d.Master.RPNChanged(c.Number, c.Value);
        if (c.Kind == 'n') d.Master.NRPNChanged(c.Number, c.Value);
        // Both modules are read after each event, so a value that reaches the wrong kind of module
        // shows up at once.
        EXPECT_FLOAT_EQ(cc.Value, c.Cc);
        EXPECT_FLOAT_EQ(rpn.Value, c.Rpn);
    }
    d.Master.SetPitchBend(9000.0f);
    // 9000 is held to 8191, the top of a signed 14-bit bend, and at that top the module gives 2.
    EXPECT_FLOAT_EQ(d.Master.State().PitchBend, 8191.0f);
    EXPECT_FLOAT_EQ(bend.Value, 2.0f);
}

// The voice list of a nested level has one entry more than the root's, because its first entry
// means "use the parent's voices". The test switches the level onto the root's voices and back,
// and follows the voice count and the managers.
TEST(DesignGraph, ANestedLevelOnItsParentsVoicesFollowsTheParent)
{
    Design d;
    TSPList& root = d.Master.Root();
    Nest& n = d.AddNest();
    TSPList& inner = n.NestedLevel();
    std::vector<std::string> items;
    inner.FillVoiceItems(false, items);
    ASSERT_EQ(items.size(), 11u);
    EXPECT_EQ(items[0], "Parent=1 Voices");
    EXPECT_EQ(items[10], "10");
    root.FillVoiceItems(true, items);
    EXPECT_EQ(items.front(), "1");

    // Index 0 is the parent entry, so on a nested level an index equals the voice count: index 3
    // further down gives 3 voices. The root has no such entry, and there index 5 gives 6 voices.
    inner.VoicesComboChange(0);
    EXPECT_TRUE(inner.UsesParentVoices());
    root.VoicesComboChange(5);
    EXPECT_EQ(root.GetVoiceCount(), 6);
    EXPECT_EQ(inner.GetVoiceCount(), 6);
    // The shared manager is the same object, not a copy with the same count.
    EXPECT_EQ(inner.GetVoiceManager(), &root.OwnVoices());
    EXPECT_EQ(d.Master.VoiceManagers().size(), 1u);
    inner.VoicesComboChange(3);
    EXPECT_FALSE(inner.UsesParentVoices());
    EXPECT_EQ(inner.GetVoiceCount(), 3);
    EXPECT_EQ(d.Master.VoiceManagers().size(), 2u);
    root.VoicesComboChange(40);
    EXPECT_EQ(root.GetVoiceCount(), 10) << "an index past the list is held to ten voices";
    EXPECT_EQ(d.Host.LockDepth, 0);
}

// Two paths run side by side. Note velocity goes through the combiner, which sums the voices, into
// both output channels; the gate feeds the voice reduction, which frees a voice once its gate has
// gone silent. Render scopes around each block also check that nothing on this path allocates
// memory.
TEST(DesignEndToEnd, HeldVelocitiesAreSummedAndASilentGateFreesItsVoice)
{
    Design d;
    TSPList& root = d.Master.Root();
    root.SetVoiceCount(4);
    auto& velocity = static_cast<TSPNoteVelocity&>(d.Add(kNoteVelocityType));
    auto& combiner = static_cast<TSPVoiceCombiner&>(d.Add(kVoiceCombinerType));
    auto& out = static_cast<TOutPutChannelSum&>(d.Add(kOutputChannelType));
    auto& gate = d.Add(kGateType);
    auto& reduction = d.Add(kVoiceReductionType);
    velocity.RespondToNoteOff = true;
    velocity.UseOnForOff = false;
    combiner.ConnectInput(0, 0, &velocity);
    out.ConnectInput(0, 0, &combiner);
    out.ConnectInput(1, 0, &combiner);
    reduction.ConnectInput(0, 0, &gate);
    d.Master.Compile();
    ASSERT_TRUE(d.Master.VoiceReductionInstalled());
    EXPECT_EQ(combiner.MaxVoices, 4) << "Max unconnected: every voice of the level";

    // Taken after building and compiling, which may allocate freely; only what happens inside the
    // blocks counts.
    const size_t allocations = tlv_test::AllocationsInRenderScopes();
    // Note events and blocks arrive on the audio thread.
    auto block = [&](std::optional<TCardMidiEvent> Event = std::nullopt) {
        tlv_test::RenderScope scope;
        if (Event && Event->Kind == 0x90) d.Master.NoteOn(*Event);
        if (Event && Event->Kind == 0x80) d.Master.NoteOff(*Event);
        d.Master.Tick(64);
        out.RunProcessList();
        d.Master.RunBlockCallbacks();
        return out.LeftInput()[0];
    };
    block(TCardMidiEvent{0x90, 60, 64, 0});
    EXPECT_FLOAT_EQ(block(TCardMidiEvent{0x90, 62, 100, 0}), 64.0f / 127.0f + 100.0f / 127.0f);
    // The note-off carries velocity 0, and the sum drops to 64/127 at once although the voice of
    // key 62 is not finished yet.
    EXPECT_FLOAT_EQ(block(TCardMidiEvent{0x80, 62, 0, 0}), 64.0f / 127.0f);

    TSPVoices& voices = *d.Master.VoiceManagers().front();
    // Looks the voice up by its key; the answer is also false if no voice carries that key.
    auto finished = [&](int16_t Key) {
        for (auto& v : voices.Voices)
            if (v->Note == Key) return v->Finished;
        return false;
    };
    EXPECT_FALSE(finished(62)) << "released but not yet checked";
    // The clock moves by 30 and then by 20. At 30 the 40 ms between checks have not passed; at 50
    // they have, and the released voice is found silent.
    d.Now += 30;
    block();
    EXPECT_FALSE(finished(62)) << "no check within 40 ms";
    d.Now += 20;
    block();
    EXPECT_TRUE(finished(62));
    EXPECT_FALSE(finished(60)) << "a held note's gate is not silent";
    EXPECT_EQ(tlv_test::AllocationsInRenderScopes(), allocations);
}

} // namespace

namespace {

// Gives the meter test its own suite name on top of the shared post-back fixture.
class MeterRefresh : public tlv_test::PostBackTest {};

} // namespace

// Meters refresh on the GUI thread at most every 160 ms, one request pending at a time.
TEST_F(MeterRefresh, AMeterIsMeasuredAtMostEvery160MsWithOneRequestPending)
{
    // Held by pointer so that the design can be destroyed in mid-test while a request is still
    // waiting.
    auto d = std::make_unique<Design>();
    auto& velocity = d->Add(kNoteVelocityType);
    auto& combiner = d->Add(kVoiceCombinerType);
    auto& out = static_cast<TOutPutChannelSum&>(d->Add(kOutputChannelType));
    auto& meter = static_cast<TSPVUMeter&>(d->Add(kVUMeterType));
    combiner.ConnectInput(0, 0, &velocity);
    out.ConnectInput(0, 0, &combiner);
    meter.ConnectInput(0, 0, &combiner);
    d->Master.Compile();
    ASSERT_TRUE(d->Master.MetersInstalled());
    d->Master.NoteOn({0x90, 60, 127, 0});
    auto& pending = plat::Dispatcher::Instance();
    const int64_t start = d->Now; // the compile's time
    // Times count from the compile, not from the previous block, so `blockAt(400)` means 400 ms
    // after `start`.
    const auto blockAt = [&](int64_t Ms) {
        d->Now = start + Ms;
        out.RunProcessList();
        d->Master.RunBlockCallbacks();
    };
    blockAt(100);
    EXPECT_EQ(pending.PendingCount(), 0u);
    blockAt(161);
    EXPECT_EQ(pending.PendingCount(), 1u);
    blockAt(400);
    EXPECT_EQ(pending.PendingCount(), 1u) << "one request at a time";
    // Pumping runs the posted request; only then is the level measured and the next request
    // possible.
    pending.Pump();
    EXPECT_GT(meter.LevelValue, 0.0f);
    // The wait is counted from the clock at 400, where the last block ran and the request was
    // pumped: 500 is only 100 ms later, while 600 is 200 ms later and posts again. Counted from
    // the first post at 161, 500 would already be late enough.
    blockAt(500);
    EXPECT_EQ(pending.PendingCount(), 0u) << "160 ms not yet passed since the last post";
    blockAt(600);
    EXPECT_EQ(pending.PendingCount(), 1u);
    // A master that goes takes its request with it.
    d.reset();
    EXPECT_EQ(pending.PendingCount(), 0u);

    Design none;
    none.Add(kVUMeterType);
    none.Master.Compile();
    EXPECT_FALSE(none.Master.MetersInstalled()) << "an unconnected meter is not kept";
}

namespace {

// The first module with Id in the tree's order, and whether Id is free of all but Excluded's
// own modules: the walks the id index of the levels stands in for.
TSPBAse* WalkFind(TSPList& Level, int32_t Id)
{
    // A module is compared before the level inside it is entered. With duplicate ids the first one
    // in tree order therefore wins, and the index has to give that same answer.
    for (int32_t i = 0; i < Level.ProcessorCount(); ++i) {
        TSPBAse& p = Level.Processor(i);
        if (p.ProcessorID == Id) return p.GetSelf();
        if (auto* owner = dynamic_cast<sct::NestedOwner*>(&p))
            if (TSPBAse* found = WalkFind(owner->NestedLevel(), Id)) return found;
    }
    return nullptr;
}

bool WalkFree(TSPList& Level, int32_t Id, const TSPList* Excluded)
{
    for (int32_t i = 0; i < Level.ProcessorCount(); ++i) {
        TSPBAse& p = Level.Processor(i);
        // Only the excluded level's own modules are passed over; the walk still goes into the
        // levels below them, so an id used deeper down is not free. A null `Excluded` matches no
        // level, and then each module counts.
        if (&Level != Excluded && p.ProcessorID == Id) return false;
        if (auto* owner = dynamic_cast<sct::NestedOwner*>(&p))
            if (!WalkFree(owner->NestedLevel(), Id, Excluded)) return false;
    }
    return true;
}

// Lists a level and all levels beneath it, parents before their children. It appends to `Out`, so
// a caller that reuses the vector has to clear it first.
void Levels(TSPList& Level, std::vector<TSPList*>& Out)
{
    Out.push_back(&Level);
    for (int32_t i = 0; i < Level.ProcessorCount(); ++i)
        if (auto* owner = dynamic_cast<sct::NestedOwner*>(&Level.Processor(i))) Levels(owner->NestedLevel(), Out);
}

} // namespace

// Adding, nesting, deleting, renumbering into clashes, repairing and dropping modules in a
// random order: every level finds what the walk of its tree finds, and the root calls the same
// ids free.
TEST(DesignGraph, TheIdIndexAgreesWithAWalkOfTheTreeThroughEveryEdit)
{
    Design d;
    TSPList& root = d.Master.Root();
    // A fixed seed gives the same 600 steps in each run, so a step number from a failure can be
    // found again.
    std::mt19937 random(7);
    // Yields 0 to N - 1. N must be above 0 because of the modulo, which is why the cases below
    // test `count` first.
    const auto pick = [&](int32_t N) { return int32_t(random() % uint32_t(N)); };
    for (int step = 0; step < 600; ++step) {
        std::vector<TSPList*> levels;
        Levels(root, levels);
        // The list holds at least the root, so there is always a level to pick.
        TSPList& level = *levels[size_t(pick(int32_t(levels.size())))];
        const int32_t count = level.ProcessorCount();
        // Out of seven draws two add a plain module, one adds a nest and one deletes. Repairs and
        // tail drops are thinned out further, to one in four and one in three of their draws, so
        // that clashes last for a while and the tree can grow.
        switch (pick(7)) {
        case 0:
        case 1:
            d.Add(kTempoType, &level);
            break;
        case 2:
            // The depth limit keeps the recursive walks short; a level that is already deep enough
            // simply skips its turn.
            if (level.Depth() < 3) d.AddNest(&level);
            break;
        case 3:
            if (count > 0) {
                TProcessorInfo info;
                // Deletion goes by id. As the id comes from a module of this same level, the call
                // has to succeed even while another level holds the same id.
                info.ID = level.Processor(pick(count)).ProcessorID;
                EXPECT_TRUE(level.DeleteProcessor(info, false));
            }
            break;
        case 4:
            // Into a clash with a module of any level, or to a new id.
            if (count > 0) {
                TSPList& other = *levels[size_t(pick(int32_t(levels.size())))];
                // `5000 + step` differs in each step, so this branch never repeats one of its own
                // earlier ids.
                const int32_t id = other.ProcessorCount() > 0 && pick(2) ? other.Processor(0).ProcessorID : 5000 + step;
                level.Processor(pick(count)).SetProcessorID(id);
            }
            break;
        case 5:
            if (pick(4) == 0) level.FixDuplicateIDs();
            break;
        default:
            // The index may be 0, so this can ask for everything from the first module on to go.
            if (count > 0 && pick(3) == 0) level.DropProcessorsFrom(pick(count));
            break;
        }
        // The edit may have destroyed levels, so the old pointers must not be used and the list is
        // built afresh.
        levels.clear();
        Levels(root, levels);
        // Three probes join the ids in use, so that lookups that may find nothing are compared as
        // well.
        std::vector<int32_t> ids = {-1, 0, 999999};
        for (TSPList* l : levels)
            for (int32_t i = 0; i < l->ProcessorCount(); ++i)
                ids.push_back(l->Processor(i).ProcessorID);
        for (const int32_t id : ids)
            for (TSPList* l : levels) {
                SCOPED_TRACE("step " + std::to_string(step) + ", id " + std::to_string(id));
                ASSERT_EQ(l->FindProcessor(id), WalkFind(*l, id));
                // Asked once with the level left out and once with nothing left out, since an id
                // held only by this level's own modules must get different answers.
                ASSERT_EQ(root.IDIsFree(id, l), WalkFree(root, id, l));
                ASSERT_EQ(root.IDIsFree(id, nullptr), WalkFree(root, id, nullptr));
            }
    }
    // Guards against a run that ends with an empty root, where the comparisons would have said
    // little.
    EXPECT_GT(root.ProcessorCount(), 0);
}

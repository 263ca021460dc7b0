/*
 * Builds a plug-in card around a small design with three knobs and checks where the two sides
 * meet: knobs turn up as card parameters, MIDI mappings lead to them, and program chunks, presets
 * and the loading state pass between card and design. The card tests share a fixture that attaches
 * the knobs first and rebuilds the parameter list afterwards. The last test uses no card and
 * checks the function that turns a control's type, range and step into integer limits.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/streams.h"
#include "plugins/effect_bases.h"
#include "spmodules/fader_module.h"
#include "spmodules/gui_control.h"
#include "spmodules/switch_modules.h"
#include "structure/design_host.h"
#include "support/test_host.h"

namespace {

class Knob : public TSPGuiController {};

// The studio form puts the card base's ten parameters first; the plug-in core none.
class StudioDesignCard : public sct::TPBPlugin<TRizududivFX> {
public:
    // First is the index at which the design's controls begin. With three knobs, 10 gives a
    // ParameterCount of 13 and 0 gives 3.
    explicit StudioDesignCard(uint8_t First = cards::kFirstOwnParameter)
        : TPBPlugin(First), Rate(MakeRateInfo(44100, 64))
    {
    }
    TDSPRateInfo& RateInfo() override { return Rate; }
    TDSPRateInfo Rate;
};

// The level takes ownership on attach, so the reference is taken before the move and is valid only
// while the level keeps the knob. The range 0 to 10 lets tests compare card values and knob values
// directly, without scaling.
Knob& AddKnob(TSPList& Level, const std::string& Caption, int32_t Order)
{
    TProcessorInfo info;
    info.TypeId = 100;
    info.NewProcessor = true;
    auto m = std::make_unique<Knob>();
    Knob& ref = *m;
    EXPECT_TRUE(Level.AttachProcessor(std::move(m), info)) << Level.LastError;
    ref.Caption = Caption;
    ref.SetControlIndex(Order);
    ref.SetInPresets(true);
    ref.Minimum = 0;
    ref.Maximum = 10;
    ref.Step = 1;
    return ref;
}

// Knobs holds plain pointers into the design owned by Card. Attach and RebuildParameters keep this
// order, so that the parameter list is made with all three knobs present.
struct Fixture {
    explicit Fixture(uint8_t First = cards::kFirstOwnParameter) : Card(First)
    {
        InitSignalBlocks();
        for (int i = 0; i < 3; ++i)
            Knobs.push_back(&AddKnob(Card.Master().Root(), "K" + std::to_string(i), i));
        Card.RebuildParameters();
    }
    StudioDesignCard Card;
    std::vector<Knob*> Knobs;
};

TEST(DesignHost, PanelControlsFollowTheCardsOwnParameters)
{
    for (const int32_t first : {10, 0}) {
        SCOPED_TRACE(first);
        Fixture f{uint8_t(first)};
        EXPECT_EQ(f.Card.ParameterCount, first + 3);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(f.Knobs[size_t(i)]->ParameterIndex, first + i);
            EXPECT_EQ(f.Card.ParamInfo(first + i).Name, "K" + std::to_string(i));
            // Knob i is found under NRPN 16 + i for both values of first, and only the target
            // shifts: knob 2 sits at 18 and leads to parameter 12 or 2.
            const TParamCtrl* nrpn = f.Card.CtrlMap->GetMapping(cards::kKindNRPN, 16 + i, 0);
            ASSERT_NE(nrpn, nullptr);
            EXPECT_EQ(nrpn->Target, first + i);
        }
        // Two controls on controller 7: the first one keeps it.
        f.Knobs[0]->SetMidiNumber(7);
        f.Knobs[2]->SetMidiNumber(7);
        f.Card.RebuildParameters();
        const TParamCtrl* cc = f.Card.CtrlMap->GetMapping(cards::kKindCC, 7, 0);
        ASSERT_NE(cc, nullptr);
        EXPECT_EQ(cc->Target, first);
        EXPECT_EQ(f.Card.CtrlMap->GetMapping(cards::kKindCC, 7, 1), nullptr);
        // Written through the card, read back through the knob: both must show the same plain 7.
        f.Card.SetParameterValue(first + 1, 7);
        EXPECT_FLOAT_EQ(f.Card.GetParameter(first + 1), 7);
        EXPECT_FLOAT_EQ(f.Knobs[1]->GetValue(-1), 7);
    }
}

// An unnamed program is an empty slot and is stored without values, but the current one keeps
// what the musician hears.
TEST(DesignHost, ProgramChunksCarryNamedProgramsAndTheCurrentOne)
{
    Fixture f;
    // Values tells whether the stored 4 must come back. A blank name on program 1 gives a chunk
    // without values, so the 9 set before reading stays; the same blank name on program 0, current
    // at the time of writing, still brings back 4.
    struct Case {
        std::string Name;
        int32_t Program;
        bool Values;
    } cases[] = {{"Warm", 0, true}, {"  ", 0, true}, {"Warm", 1, true}, {"  ", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name + " " + std::to_string(c.Program));
        f.Card.SetProgram(c.Program);
        f.Card.SetProgramName(c.Program, c.Name);
        f.Card.SetParameterValue(10, 4);
        // Makes program 0 the current one for the write, which is what sets the fourth case apart
        // from the second.
        f.Card.SetProgram(0);
        TMemoryStream s;
        const int64_t written = f.Card.WriteProgramChunk(c.Program, s);
        EXPECT_EQ(written, s.Size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.Memory()), 4), "PgCn");
        f.Card.SetProgram(c.Program);
        f.Card.SetParameterValue(10, 9);
        s.SetPosition(0);
        EXPECT_EQ(f.Card.ReadProgramChunk(c.Program, s), written);
        EXPECT_FLOAT_EQ(f.Card.GetParameter(10), c.Values ? 4 : 9);
        f.Card.SetProgram(0);
    }
    // A foreign tag reads as 0 bytes and leaves the stream where it stood.
    TMemoryStream other;
    WriteTag(other, "Else");
    other.SetPosition(0);
    EXPECT_EQ(f.Card.ReadProgramChunk(0, other), 0);
    EXPECT_EQ(other.Position(), 0);
}

TEST(DesignHost, NamedPresetsBecomeProgramsOfTheirNumber)
{
    Fixture f;
    TSPList& root = f.Card.Master().Root();
    const char* names[] = {"A", "", "C"};
    for (int i = 0; i < 3; ++i) {
        f.Knobs[0]->SetValue(i, float(i + 1));
        root.Presets().Add().Name = names[i];
        // Preset i takes the knob's value from program i, so the three presets hold 1, 2 and 3.
        root.WritePreset(root.Presets().Get(i), i, false);
    }
    // With the programs zeroed, a 1 or 3 found later can only have come from a preset.
    for (int i = 0; i < 3; ++i)
        f.Knobs[0]->SetValue(i, 0);
    f.Knobs[0]->SetValue(1, 5);
    f.Card.SetProgramName(1, "Own");
    // Preset 1 has no name and is passed over: program 1 keeps "Own" and 5 instead of taking the
    // preset's 2.
    f.Card.Master().FirePresetsToPrograms();
    EXPECT_TRUE(f.Card.PresetsCaptured);
    const char* programs[] = {"A", "Own", "C"};
    const float values[] = {1, 5, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.Card.GetProgramName(i), programs[i]);
        EXPECT_FLOAT_EQ(f.Knobs[0]->GetValue(i), values[i]);
    }
    EXPECT_EQ(f.Card.CurrentProgram(), 0);
}

TEST(DesignHost, CardUpdatesHoldTheDesignsLoad)
{
    Fixture f;
    f.Card.BeginUpdate(true);
    EXPECT_TRUE(f.Card.Master().IsLoading());
    f.Card.EndUpdate(true);
    EXPECT_FALSE(f.Card.Master().IsLoading());
    // A refused bank still ends the load.
    TMemoryStream junk;
    WriteTag(junk, "junk");
    junk.SetPosition(0);
    EXPECT_FALSE(f.Card.ReadProgramFile(junk));
    EXPECT_FALSE(f.Card.Master().IsLoading());
}

} // namespace

// Old racks store design parameters as integers in these ranges: each control type keeps its own.
TEST(DesignHost, IntegerRangesFollowTheControlType)
{
    struct Case {
        const char* What;
        std::unique_ptr<TSPGuiControl> Control;
        int32_t DataType;
        float Minimum, Maximum, Step;
        int16_t Kind;
        int32_t Low, High;
    };
    std::vector<Case> cases;
    const auto add = [&](const char* what, std::unique_ptr<TSPGuiControl> c, int32_t type, float min, float max,
                         float step, int16_t kind, int32_t low, int32_t high) {
        cases.push_back({what, std::move(c), type, min, max, step, kind, low, high});
    };
    // Each row pairs a type and float range with its integers. Type 26 turns -0.5 to 0.5 into
    // hundredths, -50 to 50; type 25 keeps -24 to 24; type 12 answers 0 to 127 for a range of only
    // 0 to 3.
    add("fader range, resolution 1", std::make_unique<TSPFader>(), 8, 0, 1, 1, 8, 0, 1);
    add("fader range scaled", std::make_unique<TSPFader>(), 8, -2, 2, 0.5f, 8, -16, 16);
    add("fader coarse", std::make_unique<TSPFader>(), 25, -24, 24, 48, 25, -24, 24);
    add("fader waveform", std::make_unique<TSPFader>(), 12, 0, 3, 1, 12, 0, 127);
    add("fader finetune", std::make_unique<TSPFader>(), 26, -0.5f, 0.5f, 0.01f, 26, -50, 50);
    add("fader curve", std::make_unique<TSPFader>(), 90, 20, 20000, 1, 90, 0, 1);
    // A switch ends one below its maximum, 4 giving 3, while a multi-switch keeps its maximum of 6
    // even with a step of 2.
    add("switch", std::make_unique<TSPSwitch>(), 0, 0, 4, 1, 8, 0, 3);
    add("multi-switch", std::make_unique<TSPMultiSwitch>(), 0, 0, 6, 2, 8, 0, 6);
    add("other control", std::make_unique<Knob>(), 0, 0, 10, 1, 8, 0, 10);
    for (Case& c : cases) {
        SCOPED_TRACE(c.What);
        c.Control->DataType = c.DataType;
        c.Control->Minimum = c.Minimum;
        c.Control->Maximum = c.Maximum;
        c.Control->Step = c.Step;
        // None of these start values is an expected result, so an output left unset fails the row.
        int16_t kind = 0;
        int32_t low = -99, high = -99;
        sct::ControlIntRange(*c.Control, kind, low, high);
        EXPECT_EQ(kind, c.Kind);
        EXPECT_EQ(low, c.Low);
        EXPECT_EQ(high, c.High);
    }
}

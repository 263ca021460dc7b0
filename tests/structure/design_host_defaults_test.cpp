#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/midi_utils.h"
#include "foundation/streams.h"
#include "plugins/effect_bases.h"
#include "spmodules/gui_control.h"
#include "structure/design_host.h"
#include "support/test_host.h"

namespace {

class Dial : public TSPGuiController {};

// The studio form of the card, recording what it asks of its host.
class RecordingCard : public sct::TPBPlugin<TRizududivFX>, public cards::CardHost {
public:
    RecordingCard() : TPBPlugin(cards::kFirstOwnParameter), Rate(MakeRateInfo(44100, 64)) { Host = this; }
    TDSPRateInfo& RateInfo() override { return Rate; }
    void HostCallback(TDSPPLuginX*, int32_t Opcode, float V1, float, float, void*) override
    {
        Requests.emplace_back(Opcode, int32_t(V1));
    }
    void BeforeParameterChange() override { ++Changes; }
    TDSPRateInfo Rate;
    std::vector<std::pair<int32_t, int32_t>> Requests;
    int Changes = 0;
};

struct Card {
    Card()
    {
        InitSignalBlocks();
        fnd::InitMidiUtils();
        for (int i = 0; i < 2; ++i) {
            TProcessorInfo info;
            info.TypeId = 100;
            info.NewProcessor = true;
            auto m = std::make_unique<Dial>();
            Dials.push_back(m.get());
            EXPECT_TRUE(C.Master().Root().AttachProcessor(std::move(m), info));
            Dials.back()->Caption = "D" + std::to_string(i);
            Dials.back()->SetControlIndex(i);
            Dials.back()->SetInPresets(true);
            Dials.back()->Minimum = 0;
            Dials.back()->Maximum = 10;
            Dials.back()->Step = 1;
        }
        Dials[0]->SetMidiNumber(1);
        C.RebuildParameters();
    }
    RecordingCard C;
    std::vector<Dial*> Dials;
};

TEST(DesignHostDefaults, ChannelMessagesPassOnUnlessAControlTookThem)
{
    Card f;
    const TParamCtrlMap& m = *f.C.CtrlMap;
    struct Case {
        int32_t Kind, Number;
        uint8_t TargetKind;
        int32_t Target;
        const char* Label;
    } cases[] = {
        {cards::kKindCC, 1, cards::kTargetParameter, 10, nullptr}, // the control keeps its controller
        {cards::kKindCC, 7, cards::kTargetAlias, 7, "Volume Coarse"},
        {cards::kKindCC, 120, cards::kTargetController, 120, nullptr},
        {cards::kKindCC, 121, cards::kTargetController, 121, nullptr},
        {cards::kKindCC, 123, cards::kTargetController, 123, nullptr},
        {cards::kKindPitchBend, 0, cards::kTargetAlias, 130, "Pitchbend"},
        {cards::kKindKeyPressure, 0, cards::kTargetAlias, 129, "KeyAft"},
        {cards::kKindChannelPressure, 0, cards::kTargetAlias, 128, "ChanAft"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Kind) + "/" + std::to_string(c.Number));
        const TCCMapping* e = m.GetController(c.Kind, c.Number);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(e->Targets.size(), 1u);
        EXPECT_EQ(e->Targets[0].TargetKind, c.TargetKind);
        EXPECT_EQ(e->Targets[0].Target, c.Target);
        if (c.Label) {
            EXPECT_EQ(e->Label, c.Label);
        }
    }
    std::string name;
    ControllerName(3, name);
    EXPECT_EQ(m.GetController(cards::kKindCC, 3) != nullptr, !name.empty()) << "only named controllers pass on";
}

TEST(DesignHostDefaults, ProgramFilesAndBankChunksComeBackAndDamageChangesNothing)
{
    Card f;
    f.C.SetProgramName(0, "Warm");
    f.C.SetParameterValue(10, 4);
    TMemoryStream program, bank;
    f.C.WriteProgramFile(program);
    f.C.WriteChunk(bank, false);
    f.C.SetParameterValue(10, 9);
    f.C.SetProgramName(0, "Other");

    program.SetPosition(0);
    ASSERT_TRUE(f.C.ReadProgramFile(program));
    EXPECT_FLOAT_EQ(f.C.GetParameter(10), 4);
    EXPECT_EQ(f.C.GetProgramName(0), "Warm");

    f.C.SetParameterValue(10, 9);
    f.C.SetProgramName(0, "Other");
    bank.SetPosition(0);
    EXPECT_EQ(f.C.ReadChunk(bank, bank.Size(), false), bank.Size());
    EXPECT_FLOAT_EQ(f.C.GetParameter(10), 4);
    EXPECT_EQ(f.C.GetProgramName(0), "Warm");

    // Cut short in the first program's values: nothing changes.
    f.C.SetParameterValue(10, 6);
    f.C.SetProgramName(0, "Kept");
    for (TMemoryStream* damaged : {&program, &bank}) {
        std::vector<uint8_t> bytes = damaged->Bytes();
        bytes.resize(bytes.size() * 2 / 3);
        TMemoryStream cut(bytes);
        if (damaged == &program)
            EXPECT_FALSE(f.C.ReadProgramFile(cut));
        else
            EXPECT_EQ(f.C.ReadChunk(cut, cut.Size(), false), 0);
        EXPECT_EQ(cut.Position(), 0);
        EXPECT_FLOAT_EQ(f.C.GetParameter(10), 6);
        EXPECT_EQ(f.C.GetProgramName(0), "Kept");
        EXPECT_FALSE(f.C.Master().IsLoading());
    }
}

TEST(DesignHostDefaults, EditorChangesAreReportedToTheHost)
{
    Card f;
    EXPECT_TRUE(f.C.SetParameterAutomated(11, 0.3f));
    EXPECT_FLOAT_EQ(f.C.GetParameter(11), 3);
    EXPECT_EQ(f.C.Changes, 1);
    ASSERT_FALSE(f.C.Requests.empty());
    EXPECT_EQ(f.C.Requests.back(), std::make_pair(int32_t(cards::kHostParameter), 11));
}

} // namespace

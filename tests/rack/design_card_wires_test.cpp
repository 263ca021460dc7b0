// A design card in the rack keeps its wires while its design gains and loses port modules, and a
// new one made while new cards go to the master is wired there by its first output module.
#include <gtest/gtest.h>

#include <cmath>

#include "../structure/support/design_card_fixture.h"
#include "foundation/settings.h"
#include "structure/design_card_factory.h"
#include "structure/sp_list.h"
#include "support/rack_fixture.h"
#include "test_files.h"

using namespace rack_test;

namespace {

constexpr int32_t kRate = 48000;

struct DesignRig {
    DesignRig()
    {
        // The studio's start-up makes them once.
        InitSignalBlocks();
        rig.Rack->ApplySampleRate(kRate, kRate);
        record = rig.Add(&RizudUdivDesignMain);
        card = record ? static_cast<TRizudUdivDesignHost*>(record->Card()) : nullptr;
    }
    TSPList& Root() { return card->Master().Root(); }
    TSPBAse& AddModule(int32_t Type) { return *Root().AddProcessor(Type, 10, 10, ""); }
    void Delete(TSPBAse& Module)
    {
        TProcessorInfo info;
        info.ID = Module.ProcessorID;
        ASSERT_TRUE(Root().DeleteProcessor(info, true));
    }
    // The master's level over a note held for Ms blocks.
    double NoteLevel(int32_t Ms)
    {
        const int32_t floats = 2 * card->Frames();
        rig.Render(2, floats);
        sct_test::Note(*card, true);
        const std::vector<float> out = rig.Render(Ms, floats);
        sct_test::Note(*card, false);
        rig.Render(200, floats);
        return sct_test::Rms(out, out.size() / 2);
    }
    bool Wired(TDSPPLuginX& From, int16_t Out, TDSPPLuginX& To, int16_t In)
    {
        return From.FindOutputConnection(Out, In, false, int16_t(To.PortNumber)) &&
               To.FindInputConnection(In, Out, false, int16_t(From.PortNumber));
    }
    int32_t WireCount(bool Input)
    {
        int32_t n = 0;
        for (const auto& p : card->Ports(Input, false))
            n += p.Count();
        return n;
    }

    RackFixture rig;
    TRizudUdivRecord* record = nullptr;
    TRizudUdivDesignHost* card = nullptr;
};

TEST(DesignCardWires, PortsAddedAndRemovedKeepTheOtherWiresAndTheSound)
{
    DesignRig r;
    ASSERT_NE(r.card, nullptr);
    TDSPPLuginX& master = *r.rig.Rack->Master;
    TSPBAse& first = r.AddModule(kInputChannelType);
    r.AddModule(kInputChannelType);
    // A source into the design's second input, at a level of its own.
    TDSPPLuginX& source = *r.rig.Add(MakeInstrument)->Card();
    r.rig.Unwire(source, master);
    source.AddOutputConnection(0, 1, r.card->GetHandle(), 1.0f, false);
    r.card->AddInputConnection(1, 0, source.GetHandle(), 0.5f, false);
    const auto sourceWired = [&](int16_t In) {
        const TConnectionRecord* wire = r.card->FindInputConnection(In, 0, false, int16_t(source.PortNumber));
        return r.Wired(source, 0, *r.card, In) && wire && wire->Gain == 0.5f && r.WireCount(true) == 1;
    };
    sct_test::BuildSynth(*r.card); // the output port comes with it
    EXPECT_TRUE(sourceWired(1)) << "an output added";
    ASSERT_TRUE(r.Wired(*r.card, 0, master, 0));
    const double before = r.NoteLevel(300);
    ASSERT_GT(before, 1e-3);

    r.AddModule(kInputChannelType);
    EXPECT_TRUE(sourceWired(1)) << "an input added";
    EXPECT_TRUE(r.Wired(*r.card, 0, master, 0));
    EXPECT_NEAR(r.NoteLevel(300), before, before * 0.05);

    // A port removed before the wired one: its wire moves down with it.
    r.Delete(first);
    EXPECT_TRUE(sourceWired(0)) << "an input removed";
    EXPECT_TRUE(r.Wired(*r.card, 0, master, 0));
    EXPECT_EQ(r.WireCount(false), 1);
    EXPECT_NEAR(r.NoteLevel(300), before, before * 0.05);

    // The removed port's own wires go with it.
    for (int32_t i = 0; i < r.Root().ProcessorCount(); ++i)
        if (r.Root().Processor(i).ModuleType == kOutputChannelType) {
            r.Delete(r.Root().Processor(i));
            break;
        }
    EXPECT_EQ(r.WireCount(false), 0);
    EXPECT_FALSE(master.FindInputConnection(0, 0, false, int16_t(r.card->PortNumber)));
    EXPECT_TRUE(sourceWired(0)) << "the output removed";
}

TEST(DesignCardWires, ANewCardsFirstOutputGoesToTheMasterOnlyWithTheSettingOn)
{
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "Connect Synths To Master on" : "off");
        tlv_test::TempDir dir;
        OpenGlobalConfig(dir.File("settings.ini"));
        IniWriteBool("NEWPLUGINS", "AUTOCONNECT", on);
        {
            DesignRig r;
            ASSERT_NE(r.card, nullptr);
            EXPECT_EQ(r.card->Ports(false, false).size(), 0u);
            sct_test::BuildSynth(*r.card);
            TDSPPLuginX& master = *r.rig.Rack->Master;
            EXPECT_EQ(r.Wired(*r.card, 0, master, 0), on);
            EXPECT_EQ(r.NoteLevel(300) > 1e-3, on) << "heard through the master";
        }
        CloseGlobalConfig();
    }
}

TEST(DesignCardWires, ADesignCardLoadedFromASongIsNotWiredByItsOutputs)
{
    DesignRig r;
    TRizudUdivRecord* loaded = r.rig.Add(&RizudUdivDesignMain, false);
    ASSERT_NE(loaded, nullptr);
    auto& card = *static_cast<TRizudUdivDesignHost*>(loaded->Card());
    sct_test::BuildSynth(card);
    EXPECT_FALSE(r.Wired(card, 0, *r.rig.Rack->Master, 0));
}

} // namespace

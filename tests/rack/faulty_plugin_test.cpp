// A plug-in that the probe saw crash on its test signal: the user is asked before its card is
// made, and a No leaves the rack as it was.
#include <gtest/gtest.h>

#include "plugins/vst_plugin.h"
#include "scripted_user_interface.h"
#include "test_files.h"
#include "../plugins/support/vst_fixtures.h"
#include "support/offline_song.h"

using namespace rack_test;

namespace {

struct FaultyRack : SongRig {
    tlv_test::TempDir folder;
    cards_test::ProbeInFolder probe{folder.File("info")};
};

} // namespace

TEST(FaultyPlugin, TheUserIsAskedBeforeACardOfAPluginThatCrashedOnTheTestSignalIsMade)
{
    FaultyRack rig;
    const std::string path = cards_test::Fixture("processcrash");
    const int32_t cards = rig.Rack->Cards.Count();
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("crashed while processing a test signal", mrNo);
        EXPECT_FALSE(rig.Rack->CreateCard(path, 0, true, rig.Rack->NextFreeCardId(), 0));
        EXPECT_TRUE(ui.AllAnswered());
    }
    EXPECT_EQ(rig.Rack->Cards.Count(), cards);
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Load it anyway?", mrYes);
        EXPECT_TRUE(rig.Rack->CreateCard(path, 0, true, rig.Rack->NextFreeCardId(), 0));
        EXPECT_TRUE(ui.AllAnswered());
    }
    EXPECT_EQ(rig.Rack->Cards.Count(), cards + 1);
    // A sound plug-in asks nothing.
    tlv_test::ScriptedUserInterface ui;
    EXPECT_TRUE(rig.Rack->CreateCard(cards_test::Fixture("effect"), 0, true, rig.Rack->NextFreeCardId(), 0));
    EXPECT_TRUE(ui.Prompts().empty());
}

TEST(FaultyPlugin, ARackNamingACrashingPluginOpensWithAStandInWhenTheUserDeclinesIt)
{
    tlv_test::TempDir dir;
    const std::string path = cards_test::Fixture("processcrash");
    int32_t id = 0;
    {
        FaultyRack rig;
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Load it anyway?", mrYes);
        id = rig.Rack->NextFreeCardId();
        ASSERT_TRUE(rig.Rack->CreateCard(path, 0, true, id, 0));
        ASSERT_TRUE(rig.Rack->SaveRackFile(dir.File("faulty.dsc")));
    }
    FaultyRack rig;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("crashed while processing a test signal", mrNo);
    ui.ExpectMessage("processcrash", mrOk); // the card the rack could not find
    EXPECT_TRUE(rig.Rack->OpenRackFile(dir.File("faulty.dsc")));
    EXPECT_TRUE(ui.AllAnswered());
    const TRizudUdivRecord* record = rig.Rack->GetCardRecordById(id);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->Missing);
    EXPECT_EQ(record->LibraryName, path);
}

TEST(FaultyPlugin, APluginThatHangsWhileOpeningInTheStudioIsNamedAndTheRackGoesOn)
{
    FaultyRack rig;
    const std::string path = cards_test::Fixture("openhang");
    TVSTDllInfo info;
    ASSERT_TRUE(cards::GetVSTInfo(path, info)); // the probe saw it open
    cards::VstOpenTimeoutSeconds = 1;
    tlv_test::ScopedEnv hang("FIXTURE_HANG_OPEN", "1");
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("does not answer", mrOk);
    EXPECT_TRUE(rig.Rack->CreateCard(path, 0, true, rig.Rack->NextFreeCardId(), 0));
    EXPECT_TRUE(ui.AllAnswered());
    cards::VstOpenTimeoutSeconds = 15;
}

// A plug-in that the probe saw crash on its test signal, or that the last session died in: the
// user is asked before its card is made, and a No leaves the rack as it was or a stand-in.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "platform/atomic_file.h"
#include "platform/crash_marker.h"
#include "plugins/vst_host_card.h"
#include "plugins/vst_plugin.h"
#include "scripted_user_interface.h"
#include "test_files.h"
#include "../plugins/support/vst_fixtures.h"
#include "support/offline_song.h"

using namespace rack_test;

namespace {

// Killed by the signal, or ended by a sanitizer's report of it.
bool DiedOfTheFault(int Status)
{
    return (WIFSIGNALED(Status) && WTERMSIG(Status) == SIGSEGV) || (WIFEXITED(Status) && WEXITSTATUS(Status) != 0);
}

struct FaultyRack : SongRig {
    tlv_test::TempDir folder;
    cards_test::ProbeInFolder probe{folder.File("info")};
};

// A rack holding a card of the faulty plug-in, saved; the card's id, or -1.
int32_t SaveRackWith(const std::string& Path, const std::string& File)
{
    FaultyRack rig;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Load it anyway?", mrYes);
    const int32_t id = rig.Rack->NextFreeCardId();
    if (!rig.Rack->CreateCard(Path, 0, true, id, 0) || !rig.Rack->SaveRackFile(File)) return -1;
    return id;
}

// Opening the rack file asks the question; No puts the stand-in of the card in at once, with
// nothing more asked or told (its file is there, not missing), and saved again the rack file
// holds the card's path and state byte for byte as it came.
void OpensWithAStandInOnNo(const std::string& File, const std::string& Question, const std::string& Path, int32_t Id)
{
    FaultyRack rig;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage(Question, mrNo);
    EXPECT_TRUE(rig.Rack->OpenRackFile(File));
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_EQ(ui.Prompts().size(), 1u);
    const TRizudUdivRecord* record = rig.Rack->GetCardRecordById(Id);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->Missing);
    EXPECT_FALSE(rig.Rack->HoldsRiskyCard()) << "a stand-in runs none of the plug-in's code";
    EXPECT_EQ(record->LibraryName, Path);
    const std::string again = File + ".again";
    ASSERT_TRUE(rig.Rack->SaveRackFile(again));
    EXPECT_EQ(tlv_test::ReadFileBytes(again), tlv_test::ReadFileBytes(File));
}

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
        EXPECT_FALSE(rig.Rack->HoldsRiskyCard());
        EXPECT_TRUE(rig.Rack->CreateCard(path, 0, true, rig.Rack->NextFreeCardId(), 0));
        EXPECT_TRUE(ui.AllAnswered());
    }
    EXPECT_EQ(rig.Rack->Cards.Count(), cards + 1);
    EXPECT_TRUE(rig.Rack->HoldsRiskyCard()) << "loaded against its probe's verdict";
    // A sound plug-in asks nothing.
    tlv_test::ScriptedUserInterface ui;
    EXPECT_TRUE(rig.Rack->CreateCard(cards_test::Fixture("effect"), 0, true, rig.Rack->NextFreeCardId(), 0));
    EXPECT_TRUE(ui.Prompts().empty());
}

TEST(FaultyPlugin, ARackNamingACrashingPluginOpensWithAStandInWhenTheUserDeclinesIt)
{
    tlv_test::TempDir dir;
    const std::string path = cards_test::Fixture("processcrash");
    const int32_t id = SaveRackWith(path, dir.File("faulty.dsc"));
    ASSERT_GE(id, 0);
    OpensWithAStandInOnNo(dir.File("faulty.dsc"), "crashed while processing a test signal", path, id);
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

// The studio dies inside a plug-in's processing: the session marker names it, and the next
// open of the song that holds it asks first and puts a stand-in in its place on No.
TEST(FaultyPlugin, AfterTheStudioDiedInsideAPluginItsSongOpensWithAStandInForIt)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    tlv_test::TempDir dir;
    const std::string marker = dir.File("session.prev");
    const std::string path = cards_test::Fixture("processcrash");
    const int32_t id = SaveRackWith(path, dir.File("song.dsc"));
    ASSERT_GE(id, 0);
    const auto play = [&] {
        plat::WriteFileAtomically(marker, "SESSION0");
        plat::ArmCrashMarker(marker, "SESSION0");
        TVSTPluginMaster card;
        card.OpenFile(path);
        card.Initialize();
        for (int32_t i = 0; i < 2 * card.Frames(); ++i)
            card.InputBlock(0)[i] = 0.5f;
        card.ProcessBlock();
    };
    EXPECT_EXIT(play(), DiedOfTheFault, "");
    const std::string named = plat::PluginNamedInMarker(tlv_test::ReadFileText(marker));
    EXPECT_EQ(named, path);

    // The next start.
    plat::RememberCrashedPlugin(named);
    OpensWithAStandInOnNo(dir.File("song.dsc"),
                          "The studio stopped last time while the VST plug-in \"" + path + "\" was running.", path, id);
    // Asked once: the next open goes by the probe's verdict alone.
    EXPECT_FALSE(plat::CrashedIn(path));
}

namespace {

constexpr const char* kCrashingName = "TESTCRASH.DLL";

// A built-in instrument whose block faults, as a broken card of the studio's own would.
class CrashingInstrument : public cards_test::TestInstrument {
public:
    void Process() override
    {
        // A page nobody may touch: a fault the sanitizers' own checks do not catch first.
        void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int*>(page) = 1;
    }
};
TDSPPLuginX** MakeCrashing() { return (new CrashingInstrument)->GetHandle(); }

rack::CardFactory CrashingOrTestCard(const std::string& Name)
{
    return Name == kCrashingName ? &MakeCrashing : TestCardFactory(Name);
}

struct CrashingRack : FaultyRack {
    CrashingRack() { Rack->StoredCardFactory = CrashingOrTestCard; }
};

} // namespace

// The studio dies inside a built-in card's block: the marker names its library, and the next
// open of the song asks first; No puts a stand-in in its place, Yes loads the card.
TEST(FaultyPlugin, AfterTheStudioDiedInsideABuiltInCardItsSongAsksBeforeLoadingIt)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    tlv_test::TempDir dir;
    const std::string marker = dir.File("session.prev"), song = dir.File("song.dsc");
    int32_t id = -1;
    {
        CrashingRack rig;
        id = rig.Rack->NextFreeCardId();
        // New: wired to the master, so the rack's block runs it.
        ASSERT_TRUE(rig.Rack->CreateCardWith(&MakeCrashing, kCrashingName, 0, true, id, 0));
        ASSERT_TRUE(rig.Rack->SaveRackFile(song));
    }
    const auto play = [&] {
        CrashingRack rig;
        ASSERT_TRUE(rig.Rack->OpenRackFile(song));
        plat::WriteFileAtomically(marker, "SESSION0");
        plat::ArmCrashMarker(marker, "SESSION0");
        std::vector<float> block(kFloats44);
        rig.Rack->RenderBlock(block.data(), kFloats44);
    };
    EXPECT_EXIT(play(), DiedOfTheFault, "");
    const std::string named = plat::PluginNamedInMarker(tlv_test::ReadFileText(marker));
    ASSERT_EQ(named, kCrashingName);

    const std::string question = "The studio stopped last time while the card \"TESTCRASH.DLL\" was running.";
    for (const int answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer == mrYes ? "Yes" : "No");
        plat::RememberCrashedPlugin(named); // the next start
        CrashingRack rig;
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage(question, answer);
        EXPECT_TRUE(rig.Rack->OpenRackFile(song));
        EXPECT_TRUE(ui.AllAnswered());
        EXPECT_EQ(ui.Prompts().size(), 1u) << "the stand-in comes at once";
        const TRizudUdivRecord* record = rig.Rack->GetCardRecordById(id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->Missing, answer == mrNo);
        EXPECT_EQ(rig.Rack->HoldsRiskyCard(), answer == mrYes);
        EXPECT_EQ(record->LibraryName, kCrashingName);
        EXPECT_FALSE(plat::CrashedIn(kCrashingName)) << "asked once";
    }
    // A card of the studio's own list asks the same when it is added.
    plat::RememberCrashedPlugin("SPCHORUS1LIB.DLL");
    CrashingRack rig;
    const int32_t cards = rig.Rack->Cards.Count();
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("The studio stopped last time while the card \"SPCHORUS1LIB.DLL\" was running.", mrNo);
    EXPECT_FALSE(rig.Rack->CreateCard("SPCHORUS1LIB.DLL", 0, true, rig.Rack->NextFreeCardId(), 0));
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_EQ(rig.Rack->Cards.Count(), cards);
}

// A plug-in stuck in its processing on the audio thread: after the limit the session marker
// names it as a crash in it would, while a thread that is no audio thread may stay in a card's
// call as long as it likes. The next start opens its song with a stand-in on No.
TEST(FaultyPlugin, APluginStuckOnTheAudioThreadIsMarkedAsACrashInItWouldBe)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    tlv_test::TempDir dir;
    const std::string marker = dir.File("session.prev");
    const std::string path = cards_test::Fixture("processhang");
    const int32_t id = SaveRackWith(path, dir.File("song.dsc"));
    ASSERT_GE(id, 0);
    const auto play = [&] {
        plat::WriteFileAtomically(marker, "SESSION0");
        plat::ArmCrashMarker(marker, "SESSION0");
        plat::WatchForHangs(std::chrono::milliseconds(2000));
        // Inside a card's call far longer than the limit, but not rendering audio.
        std::thread([] {
            const plat::RunningPlugin running("WINDOW.DLL");
            for (;;)
                std::this_thread::sleep_for(std::chrono::seconds(1));
        }).detach();
        std::thread([&] {
            plat::MarkAudioThread();
            static TVSTPluginMaster card;
            card.OpenFile(path);
            card.Initialize();
            for (int32_t i = 0; i < 2 * card.Frames(); ++i)
                card.InputBlock(0)[i] = 0.5f;
            card.ProcessBlock();
        }).detach();
        for (int i = 0; i < 1000; ++i) {
            if (plat::HungPlugin() == "WINDOW.DLL") std::_Exit(4);
            if (plat::PluginNamedInMarker(tlv_test::ReadFileText(marker)) == path && plat::HungPlugin() == path)
                std::_Exit(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::_Exit(3);
    };
    EXPECT_EXIT(play(), testing::ExitedWithCode(0), "");
    EXPECT_EQ(tlv_test::ReadFileText(marker), "SESSION0\n" + path + "\n");

    plat::RememberCrashedPlugin(path); // the next start
    OpensWithAStandInOnNo(dir.File("song.dsc"),
                          "The studio stopped last time while the VST plug-in \"" + path + "\" was running.", path, id);
}

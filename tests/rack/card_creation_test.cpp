// Card creation: the registry table, the master, placement and the wiring of new cards.
#include <filesystem>

#include <gtest/gtest.h>

#include "../song/support/project_song.h"
#include "support/rack_fixture.h"

using namespace rack_test;

// Tries the rows one by one on a fresh rack, so a card left by one row cannot affect the next. A
// row with a null Factory must show its message, return false and leave the card count unchanged.
TEST(CardRegistry, EveryNameCreatesItsCardOrIsRefusedClearly)
{
    RackFixture f;
    for (const rack::RegistryRow& row : rack::kRegistry) {
        SCOPED_TRACE(std::string(row.LibraryName));
        const int32_t before = f.Rack->Cards.Count();
        tlv_test::ScriptedUserInterface ui;
        if (!row.Factory)
            ui.ExpectMessage("Card type \"" + std::string(row.LibraryName) + "\" is not available in this version.",
                             mrOk);
        const bool created = f.Rack->CreateCard(std::string(row.LibraryName), 0, true, f.Rack->NextFreeCardId(), 0);
        EXPECT_EQ(created, row.Factory != nullptr);
        EXPECT_EQ(f.Rack->Cards.Count(), before + (created ? 1 : 0));
    }
}

TEST(CardRegistry, NamesMatchTheFileNamePartInAnyCase)
{
    const rack::RegistryRow* reverb = rack::FindRegistryRow("SPREVERB1LIB.DLL");
    ASSERT_NE(reverb, nullptr);
    for (const char* name :
         {"/home/me/Some Folder/spreverb1lib.dll", "C:\\Cards\\SpReverb1Lib.Dll", "SPREVERB1LIB.DLL"})
        EXPECT_EQ(rack::FindRegistryRow(name), reverb) << name;
    // Text after the extension makes it another name, and a trailing slash leaves no file name at
    // all, so neither finds the row.
    EXPECT_EQ(rack::FindRegistryRow("/x/SPREVERB1LIB.DLL.bak"), nullptr);
    EXPECT_EQ(rack::FindRegistryRow("SPREVERB1LIB.DLL/"), nullptr);
}

TEST(CardRegistry, MasterByNameInAnyFolderAndNeverTwice)
{
    // A bare rack, because the fixture's rack already has a master and the first creation here has
    // to succeed.
    TSynth rack;
    ASSERT_TRUE(rack.CreateCard("/any/Folder/spMasterCardLib.dll", 250, true, 1, 350));
    ASSERT_NE(rack.Master, nullptr);
    // The master is reachable both through Cards and through Master, and both must point to the
    // same object.
    EXPECT_EQ(rack.Cards.CardAt(0), static_cast<TDSPPLuginX*>(rack.Master));
    for (const char* name : {"master.dll", "C:\\old\\MASTER.DLL", "SPMASTERCARDLIB.DLL"}) {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("Cannot load master twice!", mrOk);
        EXPECT_FALSE(rack.CreateCard(name, 0, true, 2, 0)) << name;
    }
    EXPECT_EQ(rack.Cards.Count(), 1);
}

TEST(CardRegistry, UnknownOrMissingFilesFailQuietly)
{
    RackFixture f;
    const int32_t before = f.Rack->Cards.Count();
    for (const char* name : {"/no/such/file.so", "", "NOTACARD.DLL"})
        EXPECT_FALSE(f.Rack->CreateCard(name, 0, true, 9, 0)) << name;
    EXPECT_EQ(f.Rack->Cards.Count(), before);
}

// A new card reads or makes its factory bank only in its preset folder; without a data folder
// it keeps no file at all, least of all in the folder the program runs in.
TEST(CardCreation, FactoryBankOnlyUnderTheDataFolder)
{
    for (const bool dataSet : {false, true}) {
        SCOPED_TRACE(dataSet ? "data folder set" : "no data folder");
        song_test::DataFolderScope folders;
        // Cleared after the scope is set up, since the other pass relies on the data folder that
        // the scope provides.
        if (!dataSet) DataFolder.clear();
        tlv_test::TempDir work;
        const std::filesystem::path before = std::filesystem::current_path();
        // The working directory belongs to the whole process, so it is put back before the checks
        // and before the temporary folder goes away.
        std::filesystem::current_path(work.Path());
        {
            // The inner block destroys the rack before the folders are checked, so a file written
            // during its destruction would be caught too.
            TSynth rack;
            ASSERT_TRUE(rack.CreateCard("SPMASTERCARDLIB.DLL", 0, true, 1, 0));
        }
        std::filesystem::current_path(before);
        EXPECT_TRUE(std::filesystem::is_empty(work.Path()));
        // DataFolder is joined without a separator, so it has to end in one. When it is empty, the
        // path is relative to the restored working directory.
        EXPECT_EQ(std::filesystem::exists(DataFolder + "data/presets/fx/Master/Factory Bank.fxb"), dataSet);
    }
}

// Five columns 130 apart and five rows 80 apart give 25 places. Card 20 opens the fifth row at 4 *
// 80 = 320, and card 25 starts again at the top.
TEST(CardPlacement, FivePerRowThenWrapAfterFiveRows)
{
    RackFixture f;
    for (int i = 0; i < 26; ++i)
        f.Add(MakeEffect);
    ASSERT_EQ(f.Places.size(), 26u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f.Places[size_t(i)].Top, 0);
        EXPECT_EQ(f.Places[size_t(i)].Left, 130 * i);
    }
    EXPECT_EQ(f.Places[5].Top, 80);
    EXPECT_EQ(f.Places[5].Left, 0);
    EXPECT_EQ(f.Places[20].Top, 320);
    EXPECT_EQ(f.Places[25].Top, 0); // 320 + 80 = 400 leaves no room
    // An explicit position is used as given instead of the next free place.
    f.Add(MakeEffect, true, 33, 44);
    EXPECT_EQ(f.Places.back().Top, 33);
    EXPECT_EQ(f.Places.back().Left, 44);
}

TEST(CardWiring, NewInstrumentGoesToTheMasterAndGetsATrackEffectsDoNot)
{
    RackFixture f;
    TDSPPLuginX* synth = f.Add(MakeInstrument)->Card();
    TDSPPLuginX* fx = f.Add(MakeEffect)->Card();
    TDSPPLuginX* loaded = f.Add(MakeInstrument, false)->Card();
    // A connection is recorded on both cards, so the output side and the master's input side are
    // checked separately.
    EXPECT_TRUE(synth->HasOutputConnectionTo(f.Rack->Master, 0, int16_t(f.Rack->Master->PortNumber), false));
    EXPECT_TRUE(f.Rack->Master->HasInputConnectionFrom(synth, 0, int16_t(synth->PortNumber), false));
    EXPECT_FALSE(fx->HasOutputConnectionTo(f.Rack->Master, 0, int16_t(f.Rack->Master->PortNumber), false));
    EXPECT_FALSE(loaded->HasOutputConnectionTo(f.Rack->Master, 0, int16_t(f.Rack->Master->PortNumber), false));
    // The effect and the instrument added with false are offered no track, which leaves the first
    // synth's port alone in the list.
    EXPECT_EQ(f.OfferedTracks, std::vector<int32_t>{synth->PortNumber});
    f.Rack->SetCreateTracks(false);
    f.Add(MakeInstrument);
    EXPECT_EQ(f.OfferedTracks.size(), 1u);
}

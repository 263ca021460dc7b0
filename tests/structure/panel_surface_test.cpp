/*
 * Checks which bitmap a level's panel draws into, how its theme is chosen and stored, and how its
 * grid, id and web address behave. Embedded prepares a nested level inside the root's panel with
 * the root's background already drawn, so a test sees just the dirtying it causes itself. SkinTest
 * sets up the global themes around a test and gives the root an own theme by writing one to a
 * stream and reading it back.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "scripted_user_interface.h"
#include "spmodules/gui_control.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"
#include "support/test_host.h"
#include "test_files.h"
#include "themes/theme.h"

namespace {

using sct_test::Design;

class Knob : public TSPGuiController {};

Knob& AddKnob(TSPList& Level, int32_t Left, int32_t Top)
{
    TProcessorInfo info;
    info.TypeId = 100;
    info.NewProcessor = true;
    info.PanelX = Left;
    info.PanelY = Top;
    auto m = std::make_unique<Knob>();
    // The reference is taken before the pointer is moved into the level. It stays good because the
    // move hands over ownership and leaves the object where it is.
    Knob& ref = *m;
    EXPECT_TRUE(Level.AttachProcessor(std::move(m), info));
    ref.PanelLeft = Left;
    ref.PanelTop = Top;
    return ref;
}

struct Embedded {
    Embedded()
    {
        // Has to come first, since Inner() goes through Nest.
        Nest = &D.AddNest();
        Nest->InPanel = true;
        Inner().SetPanelLeft(40);
        Inner().SetPanelTop(24);
        AddKnob(Inner(), 8, 8);
        // Drawing the background last leaves the root's cache clean, which both surface tests
        // build on.
        Root().GetBackgroundBitmap();
    }
    TSPList& Root() { return D.Master.Root(); }
    TSPList& Inner() { return *Nest->Inner; }
    Design D;
    sct_test::Nest* Nest;
};

TEST(PanelSurface, AnEmbeddedLevelLivesInItsParentsSurface)
{
    Embedded e;
    EXPECT_FALSE(e.Inner().HasOwnSurface());
    TPoint p{0, 0};
    EXPECT_TRUE(e.Inner().OffsetToSurface(p) == false);
    // The offset of an embedded level is its place in the parent: 0, 0 becomes 40, 24. The false
    // result goes with a point that is now in the parent's surface.
    EXPECT_EQ(p, (TPoint{40, 24}));
    EXPECT_EQ(e.Inner().GetPanelOrigin(), (TPoint{0, 0}));
    EXPECT_EQ(&e.Inner().GetBackgroundBitmap(), &e.Root().GetBackgroundBitmap());
    ASSERT_FALSE(e.Root().BackgroundDirty());
    int repaints = 0;
    e.Root().OnRepaintPanels = [&] { ++repaints; };
    e.Inner().SetPanelLeft(48);
    EXPECT_TRUE(e.Root().BackgroundDirty()) << "moving it dirties the parent's cache";
    EXPECT_EQ(repaints, 0) << "a left change repaints nothing yet";
    // Top is the change that triggers the repaint, so code that moves a level has to set left
    // first and top last to get one repaint at the final place.
    e.Inner().SetPanelTop(32);
    EXPECT_EQ(repaints, 1);
    // Asking for the bitmap is what redraws a dirty cache; the flag is clear afterwards.
    EXPECT_EQ(e.Root().GetBackgroundBitmap().Width(), e.Root().PanelWidth);
    EXPECT_FALSE(e.Root().BackgroundDirty());
}

TEST(PanelSurface, OffTheParentsPanelALevelHasItsOwnSurface)
{
    Embedded e;
    e.Nest->InPanel = false;
    e.Inner().SetPanelSize(120, 90);
    EXPECT_TRUE(e.Inner().HasOwnSurface());
    TPoint p{0, 0};
    EXPECT_TRUE(e.Inner().OffsetToSurface(p));
    // The same position that was a drawing offset while embedded is now the panel's origin.
    EXPECT_EQ(e.Inner().GetPanelOrigin(), (TPoint{40, 24}));
    TBitmap& own = e.Inner().GetBackgroundBitmap();
    EXPECT_NE(&own, &e.Root().GetBackgroundBitmap());
    EXPECT_EQ(own.Width(), 120);
    EXPECT_EQ(own.Height(), 90);
    // Its changes stay on its own surface.
    e.Inner().SetPanelLeft(0);
    EXPECT_FALSE(e.Root().BackgroundDirty());
}

TEST(PanelSurface, GridSnapRaisesToMultiples)
{
    Design d;
    TSPList& root = d.Master.Root();
    root.SetPanelLeft(13);
    root.SetPanelTop(0);
    root.SetPanelSize(496, 250);
    Knob& k = AddKnob(root, 5, 17);
    // Rounds up, not to the nearest line: 17 becomes 24 although 16 is closer, 13 becomes 16 and
    // 250 becomes 256. Values already on the grid, 0 and 496 (62 times 8), stay.
    root.SnapToGrid(8);
    EXPECT_EQ(root.GetPanelLeft(), 16);
    EXPECT_EQ(root.GetPanelTop(), 0);
    EXPECT_EQ(root.PanelWidth, 496);
    EXPECT_EQ(root.PanelHeight, 256);
    EXPECT_EQ(k.PanelLeft, 8);
    EXPECT_EQ(k.PanelTop, 24);
}

class SkinTest : public ::testing::Test {
protected:
    void SetUp() override { themes::InitializeThemes(); }
    void TearDown() override { themes::FinalizeThemes(); }
    TSPList& Root() { return D.Master.Root(); }
    // Embeds an own theme the way a design file does.
    void GiveOwnTheme()
    {
        TMemoryStream s;
        Root().SetThemeIndex(1);
        Root().WriteEmbeddedSkin(s, true, false);
        // Writing leaves the position at the end, so the stream is rewound before reading. A
        // failed assertion here leaves this helper, not the test that called it.
        s.Seek(0, soBeginning);
        ASSERT_TRUE(Root().ReadEmbeddedSkin(s));
    }
    Design D;
};

TEST_F(SkinTest, ASystemThemeFreesTheOwnOneAndEmbedsNothing)
{
    GiveOwnTheme();
    EXPECT_TRUE(Root().UsesOwnTheme());
    EXPECT_EQ(Root().GetTheme(), D.Master.OwnThemes.Items(0));
    Root().SetThemeIndex(2);
    // Picking a theme from the global list removes the design's own one, so its index is not valid
    // after this.
    EXPECT_EQ(D.Master.OwnThemes.Count(), 0);
    EXPECT_EQ(Root().GetTheme(), GlobalThemes->Items(2));
    TMemoryStream without;
    Root().WriteEmbeddedSkin(without, false, false);
    EXPECT_EQ(without.Size(), 0);
    TMemoryStream with;
    Root().WriteEmbeddedSkin(with, true, true);
    // Makes sure the six tag bytes exist before they are read, and that something follows them.
    ASSERT_GT(with.Size(), 6);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(with.Memory()), 6), "INLSPT");
}

TEST_F(SkinTest, NestedLevelsAskTheRootAndDamagedSkinsReadNothing)
{
    auto& nest = D.AddNest();
    // The nested level keeps no theme of its own here: it follows the root from the global default
    // to the root's own theme.
    EXPECT_EQ(nest.Inner->GetTheme(), GlobalThemes->Items(0));
    GiveOwnTheme();
    EXPECT_EQ(nest.Inner->GetTheme(), D.Master.OwnThemes.Items(0));
    EXPECT_NE(nest.Inner->GetBackground(), nullptr);

    TMemoryStream s;
    // The tag is right and the content is not, so the reader is past the tag when it fails. It
    // must return to position 0 and keep the current theme.
    WriteTag(s, "INLSPT");
    WriteTag(s, "junk");
    s.Seek(0, soBeginning);
    EXPECT_FALSE(Root().ReadEmbeddedSkin(s));
    EXPECT_EQ(s.Position(), 0);
    EXPECT_TRUE(Root().UsesOwnTheme());
}

// The design's own skin has no undo: a file that holds no theme is told and loses nothing.
TEST_F(SkinTest, ASkinFileWithoutAThemeLeavesTheOwnSkin)
{
    GiveOwnTheme();
    const std::string before = Root().GetSkinFileName();
    const std::string file = testing::TempDir() + "/empty.skn";
    tlv_test::WriteFileText(file, "no theme here");
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("", mrOk);
    EXPECT_FALSE(Root().LoadSkinFile(file));
    // Index -1 stands for an own theme, not for a missing one.
    EXPECT_EQ(Root().GetThemeIndex(), -1);
    EXPECT_TRUE(Root().UsesOwnTheme());
    EXPECT_EQ(Root().GetSkinFileName(), before);
}

TEST(PanelSurface, UniqueIdsAreFourLettersFromTheInjectedSource)
{
    Design d;
    // Two draws make a letter: 0.5 or more picks upper case, and the second picks one of 24
    // letters. So 0.7 and 0.0 give A, 0.2 and 0.999 give x (23.97 cut to 23), 0.5 and 0.5 give M,
    // 0.49 and 0.1 give c.
    std::vector<double> draws = {0.7, 0.0, 0.2, 0.999, 0.5, 0.5, 0.49, 0.1};
    size_t next = 0;
    d.Master.UniqueIdRandom = [&] { return draws[next++]; };
    d.Master.Root().MakeUniqueId();
    EXPECT_EQ(d.Master.Root().UniqueId(), "AxMc");
    d.Master.Root().SetRoot(true);
    EXPECT_EQ(d.Master.Root().UniqueId(), "AxMc") << "a root keeps its id";
    TSPMaster fresh;
    // A new master's root has an id from the start. Its draws are not fixed here, so just the
    // length and the letter range can be checked.
    const std::string id = fresh.Root().UniqueId();
    ASSERT_EQ(id.size(), 4u);
    for (char c : id)
        EXPECT_TRUE((c >= 'A' && c <= 'X') || (c >= 'a' && c <= 'x')) << id;
}

TEST(PanelSurface, WebAddressFromTheInputBox)
{
    Design d;
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectAskText("Enter web address for panel", true, std::string(300, 'w'));
    // The second box is cancelled: EditWebAddress returns false and the address, cut from 300 to
    // 255 characters, stays.
    ui.ExpectAskText("Enter web address for panel", false);
    EXPECT_TRUE(d.Master.Root().EditWebAddress());
    EXPECT_EQ(d.Master.Root().GetWebAddress().size(), 255u);
    EXPECT_FALSE(d.Master.Root().EditWebAddress());
    EXPECT_EQ(d.Master.Root().GetWebAddress().size(), 255u);
}

} // namespace

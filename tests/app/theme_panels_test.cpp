// The theme carries the rack's panel colours: a theme's card-control and rack-panel entries
// reach the panels when it applies, survive its file, and the defaults are the panels' own.
#include <gtest/gtest.h>

#include <cstring>

#include "song/seq_theme.h"
#include "test_files.h"
#include "widgets/colour_set.h"

namespace {

// Both tests work on CardPanelColors, the one set of colours the whole process shares: a theme is
// changed, assigned or loaded, and the set is compared with what that theme carries. The
// destructor puts the defaults back after each test, whether it passed or failed, so one test's
// colours do not reach the next.
struct ThemePanels : testing::Test {
    ~ThemePanels() override { InitCardPanelColors(); }
};

TEST_F(ThemePanels, TheDefaultsLeaveThePanelsAsTheyAre)
{
    InitCardPanelColors();
    const TCardPanelColors before = CardPanelColors;
    song::TSeqTheme theme;
    theme.Changed();
    // Comparing the raw bytes covers each field without naming it, including fields added later.
    EXPECT_EQ(std::memcmp(&before, &CardPanelColors, sizeof before), 0);
}

TEST_F(ThemePanels, EntriesReachTheirPanelColoursAndComeBackFromTheThemeFile)
{
    song::TSeqTheme theme;
    song::ThemeFields f = theme.Fields();
    TCardPanelColors wanted = CardPanelColors;
    wanted.Kinds[1].Face = RGB(1, 2, 3);
    wanted.Kinds[3].FrameWidth = 4;
    wanted.RackBackground = RGB(9, 8, 7);
    wanted.RackBackgroundShade = -25;
    wanted.WireFill2 = RGB(0, 200, 0);
    song::TakeFromCardPanels(f, wanted);
    theme.Assign(f);
    EXPECT_EQ(CardPanelColors.Kinds[1].Face, RGB(1, 2, 3)) << "instrument card background";
    EXPECT_EQ(CardPanelColors.Kinds[3].FrameWidth, 4) << "MIDI card border width";
    EXPECT_EQ(CardPanelColors.RackBackground, RGB(9, 8, 7));
    EXPECT_EQ(CardPanelColors.RackBackgroundShade, -25) << "the rack panel's gradient";
    EXPECT_EQ(CardPanelColors.WireFill2, RGB(0, 200, 0)) << "the MIDI connection arrow";

    tlv_test::TempDir dir;
    const std::string file = dir.Path() + "/Panels.sqt";
    ASSERT_TRUE(theme.SaveToFile(file));
    // The defaults go back in first; with the colours of Assign still in place, the checks below
    // would pass even if loading applied nothing.
    InitCardPanelColors();
    song::TSeqTheme other;
    ASSERT_GT(other.LoadFromFile(file), 0);
    EXPECT_EQ(CardPanelColors.Kinds[1].Face, RGB(1, 2, 3));
    EXPECT_EQ(CardPanelColors.RackBackgroundShade, -25);
}

} // namespace

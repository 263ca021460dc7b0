#include <gtest/gtest.h>
#include <set>
#include <vector>

#include "spmodules/gui_control.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"
#include "support/test_host.h"
#include "themes/theme.h"

namespace {

// FNV-1a over the pixels of the level's background cache.
uint64_t BackgroundHash(int32_t ThemeIndex)
{
    sct_test::Design d;
    TSPList& root = d.Master.Root();
    root.SetThemeIndex(ThemeIndex);
    root.SetPanelSize(96, 64);
    const TBitmap& back = root.GetBackgroundBitmap();
    uint64_t h = 1469598103934665603ull;
    for (int32_t y = 0; y < back.Height(); ++y)
        for (int32_t x = 0; x < back.Width(); ++x) {
            h ^= back.ScanLine(y)[x];
            h *= 1099511628211ull;
        }
    return h;
}

class PanelPaint : public ::testing::Test {
protected:
    void SetUp() override { themes::InitializeThemes(); }
    void TearDown() override { themes::FinalizeThemes(); }
};

TEST_F(PanelPaint, EachBuiltInThemePaintsItsOwnStableBackground)
{
    ASSERT_NE(GlobalThemes, nullptr);
    std::set<uint64_t> seen;
    for (int32_t i = 0; i < GlobalThemes->Count(); ++i) {
        const uint64_t h = BackgroundHash(i);
        EXPECT_EQ(BackgroundHash(i), h) << "theme " << i << " paints the same twice";
        seen.insert(h);
    }
    EXPECT_EQ(int32_t(seen.size()), GlobalThemes->Count());

    // Not the blank bitmap of a design without a theme: the surface style really painted.
    EXPECT_EQ(seen.count(BackgroundHash(-2)), 0u);
}

TEST_F(PanelPaint, AnEmbeddedLevelPaintsInsideItsParent)
{
    sct_test::Design d;
    TSPList& root = d.Master.Root();
    root.SetPanelSize(96, 64);
    root.SetBackgroundIndex(0);
    auto& nest = d.AddNest();
    nest.InPanel = true;
    TSPList& inner = *nest.Inner;
    inner.SetPanelSize(32, 16);
    inner.SetPanelLeft(40);
    inner.SetPanelTop(24);
    inner.SetBackgroundIndex(2);
    // A nested level draws only with visible controls; a plain panel control stands in.
    class Label : public TSPGuiControl {};
    TProcessorInfo info;
    info.TypeId = 100;
    info.NewProcessor = true;
    ASSERT_TRUE(inner.AttachProcessor(std::make_unique<Label>(), info));
    // Transparent, as a new nested level is: only the style's frame.
    const TColor outside = root.GetBackgroundBitmap().Pixel(20, 10);
    EXPECT_EQ(root.GetBackgroundBitmap().Pixel(56, 32), outside);
    inner.SetTransparent(false);
    const TBitmap& back = root.GetBackgroundBitmap();
    EXPECT_NE(back.Pixel(56, 32), outside) << "the nested surface style shows at its left/top";
    EXPECT_EQ(back.Pixel(20, 40), outside);
}

} // namespace

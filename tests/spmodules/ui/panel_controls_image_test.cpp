/*
 * Paints panel controls into an off-screen bitmap and compares hashes of the pixels, so the checks
 * need no stored reference images. An image is compared only with others painted in the same run.
 */
#include <gtest/gtest.h>

#include "spmodules/fader_module.h"
#include "spmodules/switch_modules.h"
#include "themes/theme.h"

namespace {

// FNV-1a over the pixels of what the control painted into a white bitmap.
uint64_t PaintedHash(TSPGuiControl& Control)
{
    TBitmap image(96, 160);
    Control.Paint(image.Canvas(), *GlobalThemes->Items(0));
    // Pixels are mixed in row by row, one whole pixel per step, so moving a shape changes the hash
    // as well as recolouring it. The multiplication wraps modulo 2^64, which is well defined for
    // unsigned values.
    uint64_t h = 1469598103934665603ull;
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x) {
            h ^= image.ScanLine(y)[x];
            h *= 1099511628211ull;
        }
    return h;
}

uint64_t BlankHash()
{
    // A left edge of 1000 lies far outside the 96 pixel wide bitmap, which leaves the background
    // untouched.
    TSPFader nothing;
    nothing.PanelLeft = 1000;
    return PaintedHash(nothing);
}

class PanelControlImage : public ::testing::Test {
protected:
    // PaintedHash takes its theme from GlobalThemes, so the themes must exist before anything is
    // painted.
    void SetUp() override { themes::InitializeThemes(); }
    void TearDown() override { themes::FinalizeThemes(); }
};

TEST_F(PanelControlImage, FaderAndSwitchPaintStableImagesThatFollowTheirValue)
{
    TSPFader fader;
    fader.PanelLeft = fader.PanelTop = 16;
    fader.SetSlider(true);
    fader.ControlWidth = 28;
    fader.ControlHeight = 120;
    TSPSwitch sw;
    sw.PanelLeft = sw.PanelTop = 16;
    for (TSPGuiControl* c : {static_cast<TSPGuiControl*>(&fader), static_cast<TSPGuiControl*>(&sw)}) {
        SCOPED_TRACE(c->Caption);
        c->SetValue(-1, 0.0f);
        const uint64_t low = PaintedHash(*c);
        EXPECT_EQ(PaintedHash(*c), low) << "the same value paints the same image";
        EXPECT_NE(low, BlankHash()) << "something was painted";
        c->SetValue(-1, 1.0f);
        EXPECT_NE(PaintedHash(*c), low) << "another value shows";
    }
}

} // namespace

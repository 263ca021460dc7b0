/*
 * Checks the zoom factor's steps and limits, then the rectangles computed for the zoom bar and the
 * view port's scroll bars.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "widgets/view_zoom.h"

namespace {

using kit::ZoomFactor;

TEST(ViewZoom, ZoomSteps)
{
    ZoomFactor h(1.0f);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(h.ZoomInPercent());
    EXPECT_NEAR(h.Value(), std::pow(1.05, 10), 1e-4);

    ZoomFactor one(1.0f);
    EXPECT_TRUE(one.ZoomOutPercent()); // 0.95 differs from 1 before the limit: the view is told
    EXPECT_EQ(one.Value(), 1.0f);
    ZoomFactor v(1.0f);
    v.ZoomOutStep();
    EXPECT_EQ(v.Value(), 1.0f);
    // The result tells whether the requested value differed from the current one before limiting:
    // 0.5 gives true though the value stays 1, while 1 gives false. NaN and infinity are refused
    // and leave the value alone.
    EXPECT_TRUE(v.Set(0.5f));
    EXPECT_EQ(v.Value(), 1.0f);
    EXPECT_FALSE(v.Set(1.0f));
    EXPECT_FALSE(v.Set(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE(v.Set(std::numeric_limits<float>::infinity()));
    EXPECT_EQ(v.Value(), 1.0f);

    // 1.05 to the power 2000 is about 10^42, beyond the largest float, so without the cap the
    // value would become infinite.
    ZoomFactor held(1.0f);
    for (int i = 0; i < 2000; ++i) // a zoom button held for a long time
        held.ZoomInPercent();
    EXPECT_TRUE(std::isfinite(held.Value()));
    EXPECT_EQ(held.Value(), kit::kMaxZoom);
}

TEST(ViewZoom, BarGeometry)
{
    struct Case {
        const char* what;
        KRect got, want;
    };
    // Two 18 pixel buttons at the end leave 300 - 36 = 264 for the scroll bar.
    const auto h = kit::ArrangeZoomBar(true, 300, 18);
    const auto v = kit::ArrangeZoomBar(false, 18, 300);
    const auto port = kit::ArrangeViewPortBars(400, 200, 2, 18);
    // Both sides are smaller than the 18 pixel bar, so a plain subtraction would give negative
    // lengths.
    const auto tiny = kit::ArrangeViewPortBars(5, 5, 2, 18);
    const Case cases[] = {
        {"horizontal scroll bar", h.ScrollBar, {0, 0, 264, 18}},
        {"horizontal zoom in", h.ZoomIn, {264, 0, 282, 18}},
        {"horizontal zoom out", h.ZoomOut, {282, 0, 300, 18}},
        {"vertical scroll bar", v.ScrollBar, {0, 0, 18, 264}},
        {"vertical zoom in", v.ZoomIn, {0, 264, 18, 282}},
        {"vertical zoom out", v.ZoomOut, {0, 282, 18, 300}},
        {"view port horizontal bar", port.HorzBar, {5, 173, 5 + 386, 173 + 18}},
        {"view port vertical bar", port.VertBar, {374, 5, 374 + 17, 5 + 166}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.got.Left, c.want.Left);
        EXPECT_EQ(c.got.Top, c.want.Top);
        EXPECT_EQ(c.got.Right, c.want.Right);
        EXPECT_EQ(c.got.Bottom, c.want.Bottom);
    }
    EXPECT_GE(tiny.HorzBar.Width(), 0);
    EXPECT_GE(tiny.VertBar.Height(), 0);
}

} // namespace

// The physical-model cards' editor: the panels below the master row, built headless.

#include <gtest/gtest.h>

#include "support/card_rig.h"

using namespace physical_test;

namespace {

// Uses the absolute position, so panels with different parents can be compared in one coordinate
// space; the casts drop any fraction.
zrp::PanelRect Rect(const TSPThemeGUIPanel& P)
{
    return {int32_t(P.AbsLeft), int32_t(P.AbsTop), int32_t(P.Width), int32_t(P.Height)};
}

TEST(XSeriesEditor, PanelsBelowTheMasterRow)
{
    for (const char* name : {"Brass", "Flute"}) {
        SCOPED_TRACE(name);
        CardRig rig(CardNamed(name));
        const bool st = rig.Case.V == Variant::Static;
        rig.Layer([&](auto& c) {
            // A negative index would turn into a huge one in the size_t cast below. ASSERT leaves
            // only this lambda, so the loop still goes on to the next card.
            ASSERT_GE(c.Ui.Master, 0);
            auto at = [&](int32_t I) { return Rect(*c.Panels[size_t(I)]); };
            const zrp::PanelRect title = at(c.TitlePanelIndex), master = at(c.Ui.Master);
            const int32_t body = title.Width;
            // The LFO row: a third of the body each, 62 high, right below the master row.
            for (int32_t k = 0; k < 3; ++k) {
                const zrp::PanelRect l = at(c.Ui.Lfo[size_t(k)]);
                EXPECT_EQ(l.Top, master.Bottom() + 1);
                EXPECT_EQ(l.Height, 62);
                // The division drops the remainder, so the tolerance leaves room for how the
                // thirds are rounded: a body of 500 gives 166 and accepts 164 to 168.
                EXPECT_NEAR(l.Width, body / 3, 2);
            }
            const zrp::PanelRect o1 = at(c.OscUi[0].Osc), o2 = at(c.OscUi[1].Osc);
            EXPECT_EQ(o1.Width, body);
            EXPECT_EQ(o1.Height, 80);
            EXPECT_EQ(o2.Width, body);
            EXPECT_EQ(o2.Height, 80);
            EXPECT_EQ(o2.Top, o1.Bottom() + 1);
            // Every notebook page: 20 below "Osc2", body wide, 150 high.
            const zrp::PanelRect page{o2.Left, o2.Bottom() + 20, body, 150};
            // The six pages share one rectangle, so a shift or resize of a single page fails here,
            // with its panel index printed.
            for (int32_t p : {c.Ui.Filters, c.Ui.VMod, c.Seq1Panel, c.Seq2Panel, c.ReverbPanel, c.DelayPanel})
                EXPECT_EQ(at(p), page) << p;
            for (int32_t n = 0; n < 2; ++n) {
                const zrp::OscPanelSet& s = c.OscUi[size_t(n)];
                const zrp::PanelRect o = at(s.Osc), amod = at(s.AMod);
                EXPECT_EQ(amod.Height, 76);
                // The static card ties its one visible sub-panel to the right edge of "Osc"; the
                // dynamic card lays out from 316 to the right, and its last panel must still end
                // inside "Osc".
                if (st) {
                    EXPECT_EQ(amod.Width, 154);
                    EXPECT_EQ(amod.Right(), o.Right() - 2);
                } else {
                    EXPECT_EQ(amod.Width, 144);
                    EXPECT_EQ(amod.Left, o.Left + 316);
                    EXPECT_EQ(at(s.PMod).Left, amod.Right() + 1);
                    EXPECT_EQ(at(s.PMod).Width, 144);
                    EXPECT_EQ(at(s.PitchAttack).Width, 82);
                    EXPECT_EQ(at(s.PitchRelease).Width, 87);
                    EXPECT_LE(at(s.PitchRelease).Right(), o.Right());
                }
                // The static card has these three panels too, only hidden, so their indexes must
                // be valid on both variants.
                for (int32_t p : {s.PMod, s.PitchAttack, s.PitchRelease})
                    EXPECT_EQ(c.Panels[size_t(p)]->Visible, !st) << p;
                EXPECT_TRUE(c.Panels[size_t(s.AMod)]->Visible);
            }
            // Stops before the caption is read through a null pointer.
            ASSERT_NE(c.PresetButton, nullptr);
            EXPECT_EQ(c.PresetButton->Caption, "Preset");
        });
    }
}

} // namespace

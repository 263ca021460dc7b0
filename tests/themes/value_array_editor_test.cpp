/*
 * Presses, drags and paints a bar editor and checks the value map behind it. The fixture hands its
 * map to the editor through OnGetData and counts edits through OnChange. Use() installs a map
 * filled with 0.25, so a written entry stands out from the rest. Pixel positions turn into entries
 * and values by the fixed bar area, and Painted() records one paint for the tests of labels and
 * grid lines.
 */
#include <cmath>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "dsp/value_maps.h"
#include "foundation/conversions.h"
#include "scripted_user_interface.h"
#include "support/gui_fixture.h"
#include "support/recording_canvas.h"
#include "themes/value_array_editor.h"

namespace {

// An editor whose bar area is 128 x 98 pixels at (11, 11), owned by a map holder that
// creates its map on request.
class ValueArrayEditor : public tlv_test::GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        editor = Place<TSPThemeGUIValueArrayEditor>(body.get(), 10, 10, 179, 100);
        editor->OnGetData = [this](TSPThemeGUIControl*, void*& data, int32_t flag) {
            // Flag 1 is the request that may create a map. With another flag a missing map is
            // handed back as null, which lets the label test paint an editor without data.
            if (!map && flag == 1) {
                map = std::make_unique<TUnsignedValueMap>();
                ++created;
            }
            data = map.get();
        };
        editor->OnChange = [this](TSPThemeGUIControl*) { ++changes; };
    }
    void Use(std::unique_ptr<TValueMap> m, int32_t count)
    {
        map = std::move(m);
        map->SetCount(count);
        std::fill(map->Values.begin(), map->Values.end(), 0.25f);
    }
    tlv_test::RecordingCanvas Painted()
    {
        tlv_test::RecordingCanvas canvas;
        editor->Paint(canvas);
        return canvas;
    }

    TSPThemeGUIValueArrayEditor* editor = nullptr;
    std::unique_ptr<TValueMap> map;
    int created = 0;
    int changes = 0;
};

TEST_F(ValueArrayEditor, GeometryFollowsTheFrame)
{
    EXPECT_EQ(editor->BarRect, (KRect{11, 11, 139, 109}));
    EXPECT_EQ(editor->ScaleRect, (KRect{141, 12, 187, 108}));
    EXPECT_EQ(editor->BarWidth, 128);
    EXPECT_EQ(editor->BarHeight, 98);
}

TEST_F(ValueArrayEditor, ClickSetsExactlyTheEntryUnderThePointer)
{
    // 16 entries over 128 pixels: entry i starts at x = 11 + 8 i.
    const struct {
        int x, y, index;
        float value;
    } cases[] = {
        {11, 60, 0, 49.0f / 98},                                                                       // d = 49
        {11 + 8 * 5, 30, 5, 79.0f / 98}, {11 + 8 * 15, 108, 15, 1.0f / 98}, {11 + 8 * 7, 10, 7, 1.0f}, // above the bars
        {11 + 8 * 9, 109, 9, 0.0f},                                                                    // below the bars
    };
    // A value is the height above the lower edge at y = 109, over 98 pixels: y = 30 gives 79 / 98.
    // y = 10 would give 99 and is held at 98, hence 1.0.
    for (const auto& c : cases) {
        Use(std::make_unique<TUnsignedValueMap>(), 16);
        changes = 0;
        Down(c.x, c.y);
        Up(c.x, c.y);
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(map->Values[size_t(i)], i == c.index ? c.value : 0.25f) << c.x << "," << c.y << " @" << i;
        // Press and release together report one change, not one each.
        EXPECT_EQ(changes, 1);
    }
}

TEST_F(ValueArrayEditor, PressOnTheScaleStripWritesNothing)
{
    Use(std::make_unique<TUnsignedValueMap>(), 16);
    // x = 150 lies in the scale strip from 141 to 187, right of the bars, which end at 139.
    Down(150, 50);
    Up(150, 50);
    EXPECT_EQ(changes, 0);
    for (float v : map->Values)
        EXPECT_FLOAT_EQ(v, 0.25f);
}

TEST_F(ValueArrayEditor, FastDragDrawsOneStraightLineEitherWay)
{
    // 128 entries over 128 pixels: one entry per column. A single move across 40 entries.
    const int x0 = 31, y0 = 100, x1 = 71, y1 = 20;
    std::vector<float> ways[2];
    for (int way = 0; way < 2; ++way) {
        Use(std::make_unique<TUnsignedValueMap>(), 128);
        const int ax = way ? x1 : x0, ay = way ? y1 : y0, bx = way ? x0 : x1, by = way ? y0 : y1;
        Down(ax, ay);
        // One move skips the 39 columns between the two ends, so the editor has to fill them in
        // itself.
        Move(bx, by);
        Up(bx, by);
        ways[way] = map->Values;
    }
    for (int x = x0; x <= x1; ++x) {
        const int index = x - 11;
        const double y = y0 + double(y1 - y0) * (x - x0) / (x1 - x0);
        // The line rises two pixels per column: x = 51 has y = 60 and so 49 / 98 = 0.5. The
        // tolerance of 1 / 98 is one pixel of rounding.
        const double want = (98.0 - (y - 11)) / 98.0;
        EXPECT_NEAR(ways[0][size_t(index)], want, 1.0 / 98) << x;
        EXPECT_NEAR(ways[1][size_t(index)], ways[0][size_t(index)], 1.0 / 98) << x;
    }
    // Entries 19 and 61, just outside the drawn 20 to 60, keep the fill value.
    EXPECT_FLOAT_EQ(ways[0][size_t(x0 - 12)], 0.25f);
    EXPECT_FLOAT_EQ(ways[0][size_t(x1 - 10)], 0.25f);
}

TEST_F(ValueArrayEditor, FirstPressCreatesTheMapAndTheReleaseWritesIt)
{
    // x = 14 is three pixels into the bars and hits entry 3, as it does with 128 entries on 128
    // pixels. y = 11 is the top edge: (109 - 11) / 98 = 1.
    EXPECT_TRUE(Down(11 + 3, 11));
    ASSERT_TRUE(map);
    EXPECT_EQ(created, 1);
    Pump();
    EXPECT_FALSE(host.painted.empty());
    Up(11 + 3, 11);
    EXPECT_FLOAT_EQ(map->Values[3], 1.0f);
}

TEST_F(ValueArrayEditor, ScaleLabelsFollowSignednessAndRange)
{
    const struct {
        bool isSigned;
        int32_t range;
        std::set<std::string> labels;
    } cases[] = {
        {true, 2, {"0", "2", "-2"}},
        {false, 3, {"1.50", "3", "0"}},
        {false, 1, {"0.50", "1", "0"}},
    };
    for (const auto& c : cases) {
        Use(c.isSigned ? std::unique_ptr<TValueMap>(std::make_unique<TSignedValueMap>())
                       : std::make_unique<TUnsignedValueMap>(),
            16);
        map->Signed = c.isSigned;
        map->Range = c.range;
        // Text in this colour counts as a scale label. The middle one lies half way between the
        // ends: 0 for -2 to 2, and 1.50 for 0 to 3.
        const auto labels = Painted().TextsIn(RGB(34, 34, 34));
        EXPECT_EQ(std::set<std::string>(labels.begin(), labels.end()), c.labels);
    }
    map.reset();
    const auto canvas = Painted();
    EXPECT_TRUE(canvas.HasText("..."));
}

TEST_F(ValueArrayEditor, OctaveGridDoublesEveryOctaveAndMarksTheHalf)
{
    Use(std::make_unique<TUnsignedValueMap>(), 128);
    editor->SetOctaveGrid(true);
    std::multiset<int> xs;
    for (const auto& line : Painted().lines)
        if (line.colour == RGB(34, 34, 34) && line.from.X == line.to.X) xs.insert(line.from.X);
    std::multiset<int> want;
    for (int i = 0; i < 128; ++i) {
        // An octave start draws two columns and its sixth step one: entry 12 wants x = 23 and 24,
        // entry 18 wants x = 30. Over 128 entries that makes 22 + 11 = 33 lines.
        if (i % 12 == 0) want.insert({11 + i, 12 + i});
        if (i % 12 == 6) want.insert(12 + i);
    }
    EXPECT_EQ(xs, want);
}

TEST_F(ValueArrayEditor, HarmonicsSubmenusOnlyForHarmonicsMaps)
{
    for (bool harmonics : {false, true}) {
        Use(harmonics ? std::unique_ptr<TValueMap>(std::make_unique<THarmonicsValueMap>())
                      : std::make_unique<TUnsignedValueMap>(),
            16);
        map->RangeAdjustable = harmonics;
        editor->BuildMenu();
        std::set<std::string> captions;
        const TMenuItemModel* range = nullptr;
        for (const auto& item : body->PopupMenu->Items) {
            captions.insert(item->Caption);
            if (item->Caption == "Interpret Range") range = item.get();
        }
        for (const char* sub : {"Use", "Func", "Mode", "Scale High"})
            EXPECT_EQ(captions.count(sub), harmonics ? 1u : 0u) << sub;
        ASSERT_TRUE(range);
        // This item stays in the menu when the range is fixed, disabled and without entries,
        // whereas the four submenus above are left out altogether.
        EXPECT_EQ(range->Enabled, harmonics);
        EXPECT_EQ(range->Items.size(), harmonics ? 12u : 0u);
    }
}

TEST_F(ValueArrayEditor, CaptionKeepsTwentyFourCharactersInsideTheEditBracket)
{
    Use(std::make_unique<TUnsignedValueMap>(), 16);
    int begins = 0, ends = 0;
    editor->OnBeginEdit = [&] { ++begins; };
    editor->OnEndEdit = [&] { ++ends; };
    tlv_test::ScriptedUserInterface ui;
    // Trimming comes before the cut: the two blanks go, then 24 of the 30 characters stay, up to
    // x. Cut first, the caption would end at v.
    ui.ExpectAskText("New caption", true, "  abcdefghijklmnopqrstuvwxyz0123");
    Down(50, 50, mbRight);
    ASSERT_EQ(host.menus, 1);
    host.Click("Caption");
    EXPECT_EQ(map->Caption, "abcdefghijklmnopqrstuvwx");
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(changes, 1);
}

TEST_F(ValueArrayEditor, RightPressWithoutMapShowsNoMenu)
{
    // Takes the place of the fixture's handler, which would create a map for flag 1.
    editor->OnGetData = [](TSPThemeGUIControl*, void*& data, int32_t) { data = nullptr; };
    Down(50, 50, mbRight);
    EXPECT_EQ(host.menus, 0);
    // The press must not leave the mouse captured, or later input would still go to this editor.
    EXPECT_EQ(CapturedControl, nullptr);
}

} // namespace

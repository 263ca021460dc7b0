/*
 * Exercises the envelope editor through mouse events, menu commands, knob values and painted
 * output. The fixture owns the envelope and hands it to the editor through OnGetData, so tests set
 * points directly and read the result from the same object. X and Y turn a time and a level into
 * the pixel to press, and they hold only for the zoom and view offset that Points sets. The begin
 * and end edit handlers count locks, which shows whether each edit is bracketed. Menus are read
 * either from the fake host after a right press or from the body after a direct BuildMenu call.
 */
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "dsp/dsp_hooks.h"
#include "dsp/mp_envelope_data.h"
#include "dsp/riff_composer.h"
#include "foundation/conversions.h"
#include "restore_hooks.h"
#include "scripted_user_interface.h"
#include "support/gui_fixture.h"
#include "support/recording_canvas.h"
#include "test_files.h"
#include "themes/envelope_editor.h"

namespace {

// A 576-pixel graph at (10, 22)..(586, 148) over a scroll strip down to 160; the owner's
// lock is counted.
class EnvelopeEditor : public tlv_test::GuiFixture {
protected:
    void SetUp() override
    {
        // The base SetUp has to run first, since it creates the body; its 200 x 150 area is then
        // enlarged to hold the 576-pixel editor.
        GuiFixture::SetUp();
        body->Width = 700;
        body->Height = 200;
        editor = Place<TSPThemeGUIEnvelopeEditor>(body.get(), 10, 10, 576, 150);
        editor->OnGetData = [this](TSPThemeGUIControl*, void*& data, int32_t flag) {
            // Flag 1 asks for an envelope to be created if there is none; with another flag the
            // editor gets null until one exists.
            if (!envelope && flag == 1) envelope = std::make_unique<TMPEnvelopeData>();
            data = envelope.get();
        };
        editor->OnChange = [this](TSPThemeGUIControl*) { ++changes; };
        // depth returns to zero only when each begin has met its end, while locks and unlocks tell
        // how many pairs were run.
        editor->OnBeginEdit = [this] { ++locks, ++depth; };
        editor->OnEndEdit = [this] { ++unlocks, --depth; };
    }
    // Points as (time, level); zoom 250 over 36 pixels, view at 0.
    void Points(std::initializer_list<std::pair<int32_t, float>> points)
    {
        if (!envelope) envelope = std::make_unique<TMPEnvelopeData>();
        envelope->Clear();
        // This switches snapping off on each call, so a test that wants a snap has to set it after
        // Points.
        envelope->SetSnap(0);
        // AddPoint takes the level first and the time second, the reverse of the order in the
        // pairs.
        for (const auto& [t, l] : points)
            envelope->AddPoint(l, float(t));
        // X relies on this zoom and on the zero offset below; changing either one moves the pixels
        // the tests aim at.
        envelope->SetZoom(250);
        envelope->SetViewOffset(0);
    }
    // For example, time 1000 is 1000 * 36 / 250 = 144 pixels from the left edge, so x is 154.
    static int X(float time) { return 10 + RoundF(time * 36.0f / 250.0f); }
    // Level 0 is the bottom at 148, level 1 the top at 22, and level 0.5 lies at 148 - 63 = 85.
    static int Y(float level) { return 148 - RoundF(126.0f * level); }
    tlv_test::RecordingCanvas Painted()
    {
        tlv_test::RecordingCanvas canvas;
        // Paints straight into the recorder, without a repaint request or the queue.
        editor->Paint(canvas);
        return canvas;
    }
    const TMenuItemModel* Item(const TMenuItemModel& menu, const std::string& caption)
    {
        // Looks at one menu level only; for a submenu entry, call it again with the parent item.
        // The pointer belongs to the menu and is good only as long as that menu lives.
        for (const auto& item : menu.Items)
            if (item->Caption == caption) return item.get();
        return nullptr;
    }

    TSPThemeGUIEnvelopeEditor* editor = nullptr;
    std::unique_ptr<TMPEnvelopeData> envelope;
    int changes = 0, locks = 0, unlocks = 0, depth = 0;
};

TEST_F(EnvelopeEditor, GridOfThirtySixPixelsLabelsEveryFourthLine)
{
    Points({{0, 0.0f}, {1000, 1.0f}});
    EXPECT_EQ(editor->GraphRect, (KRect{10, 22, 586, 148}));
    const auto labels = Painted().TextsIn(RGB(119, 119, 119));
    // The 576 pixels hold 16 cells of 250 time units, and a label on every fourth line gives steps
    // of 1000. Time 4000 is the right edge itself and gets no label.
    EXPECT_EQ(labels, (std::vector<std::string>{"0", "1000", "2000", "3000"}));
    EXPECT_EQ(editor->ViewEnd, 4000);
}

TEST_F(EnvelopeEditor, ClickAddsOneSnappedPointAndADragMovesWithoutAdding)
{
    Points({{0, 0.0f}, {1000, 1.0f}});
    envelope->SetSnap(120);
    Down(X(1300), Y(0.5f));
    Up(X(1300), Y(0.5f));
    ASSERT_EQ(envelope->Count(), 3);
    // The press at x 197 means time 187 * 250 / 36, about 1299, and the nearest multiple of 120 is
    // 1320.
    EXPECT_EQ(envelope->GetPoint(2)->Time, 1320);
    EXPECT_NEAR(envelope->GetPoint(2)->Level, 0.5f, 0.01f);
    // A click right on a point still adds one.
    Down(X(1000), Y(1.0f));
    Up(X(1000), Y(1.0f));
    EXPECT_EQ(envelope->Count(), 4);

    Points({{0, 0.0f}, {1000, 1.0f}, {2000, 0.5f}});
    // Kept to prove that the drag moves this very point instead of deleting it and adding another.
    TMPEBreakPoint* middle = envelope->GetPoint(1);
    // The clicks above took locks too, so counting starts afresh for the drag.
    locks = unlocks = 0;
    Down(X(1000), Y(1.0f));
    for (int step = 1; step <= 3; ++step) {
        Move(X(1000) + 5 * step, Y(0.8f));
        // Each move is an edit of its own with its own lock pair; the lock is not held from press
        // to release.
        EXPECT_EQ(locks, step);
        EXPECT_EQ(unlocks, step);
    }
    Up(X(1000) + 15, Y(0.8f));
    EXPECT_EQ(envelope->Count(), 3);
    EXPECT_EQ(envelope->GetPoint(1), middle);
    EXPECT_NEAR(middle->Level, 0.8f, 0.01f);
    // Fifteen pixels are about 104 time units, so the point ends near 1104.
    EXPECT_GT(middle->Time, 1000);
    EXPECT_EQ(depth, 0);
}

TEST_F(EnvelopeEditor, HandleDragOfTwentyPixelsReachesTheCurveEnds)
{
    // The curve starts at 0.5 and changes by 1/40 per pixel: 10 pixels up on a rising segment give
    // 0.75, and 20 reach the end at 1. On a falling segment the direction is reversed, so dragging
    // down raises the value.
    const struct {
        float from, to;
        int dy;
        float curve;
    } cases[] = {
        {0.0f, 1.0f, -20, 1.0f}, {0.0f, 1.0f, 20, 0.0f},   {1.0f, 0.0f, 20, 1.0f},
        {1.0f, 0.0f, -20, 0.0f}, {0.0f, 1.0f, -10, 0.75f},
    };
    for (const auto& c : cases) {
        Points({{0, c.from}, {1000, c.to}});
        // The handle is halfway along the segment, here at (82, 85), for rising and falling
        // segments alike.
        const int x = X(500), y = Y(0.5f);
        Down(x, y);
        Move(x, y + c.dy);
        Up(x, y + c.dy);
        EXPECT_FLOAT_EQ(envelope->GetPoint(0)->CurveAmount, c.curve) << c.from << " " << c.dy;
        // An unchanged count shows that the press took hold of the handle and added no point.
        EXPECT_EQ(envelope->Count(), 2);
    }
}

TEST_F(EnvelopeEditor, ScrollStripEndsSpanTheViewAndMoveTheMarker)
{
    Points({{0, 0.0f}, {1000, 1.0f}});
    // Recognises the marker by its colour and by its top edge at 148, where the strip begins; -1
    // means none was painted.
    const auto markerLeft = [&] {
        for (const auto& f : Painted().fills)
            if (f.colour == RGB(17, 17, 17) && f.rect.Top == 148) return f.rect.Left;
        return -1;
    };
    Down(10, 155);
    Up(10, 155);
    EXPECT_EQ(envelope->ViewOffset, 0);
    const int left = markerLeft();
    // The right edge 586 is exclusive, so 585 is the last pixel that still hits the strip.
    Down(585, 155);
    Up(585, 155);
    EXPECT_GT(envelope->ViewOffset, 990000);
    EXPECT_LT(envelope->ViewOffset, 1024000);
    EXPECT_GT(markerLeft(), left + 500);
    EXPECT_EQ(envelope->Count(), 2);
}

TEST_F(EnvelopeEditor, CurveColoursAndTheLfoCurve)
{
    Points({{0, 0.0f}, {1000, 1.0f}, {2000, 0.5f}});
    const int last = X(2000);
    for (uint8_t mode : {uint8_t(0), uint8_t(1)}) {
        envelope->SetMode(mode);
        int blue = 0, red = 0, wide = 0;
        for (const auto& line : Painted().lines) {
            // Only thin strokes running left to right count as curve; vertical strokes in the same
            // colour are left out.
            if (line.colour == RGB(0, 153, 255) && line.width == 1 && line.to.X > line.from.X) {
                ++blue;
                EXPECT_LE(line.to.X, last + 1);
            }
            if (line.colour == RGB(255, 0, 0)) {
                ++red;
                EXPECT_GE(line.to.X, last);
            }
            wide += line.width == 2;
        }
        // The last point is at x 298, leaving 288 pixels on either side. More than 100 strokes in
        // each colour therefore needs a curve drawn in short steps, not a few straight lines.
        EXPECT_GT(blue, 100);
        EXPECT_GT(red, 100);
        // Strokes of width 2 appear in mode 1 only.
        EXPECT_EQ(wide > 0, mode == 1);
    }
}

TEST_F(EnvelopeEditor, DisplayLeavesTheSettingsRecordAlone)
{
    Points({{0, 0.0f}, {500, 1.0f}, {1000, 0.5f}, {2000, 0.0f}});
    envelope->ToggleSustainPoint(2);
    TMPEnvSettings settings;
    envelope->AttachSettings(&settings);
    const TMPEnvSettings before = settings;
    Painted();
    // Comparing raw bytes catches a write to any field of the record without listing the fields.
    EXPECT_EQ(std::memcmp(&before, &settings, sizeof settings), 0);
    EXPECT_TRUE(settings.Running);
}

TEST_F(EnvelopeEditor, WithoutEnvelopePlaceholderAndIdleKnobs)
{
    // Replaces the fixture's handler, which would create an envelope when asked with flag 1.
    editor->OnGetData = [](TSPThemeGUIControl*, void*& data, int32_t) { data = nullptr; };
    EXPECT_TRUE(Painted().HasText(TSPThemeGUIEnvelopeEditor::kPlaceholder));
    for (TSPThemeGUIControl* knob :
         {static_cast<TSPThemeGUIControl*>(editor->SpeedFader), static_cast<TSPThemeGUIControl*>(editor->PhaseFader),
          static_cast<TSPThemeGUIControl*>(editor->ZoomFader)})
        EXPECT_EQ(knob->GetValue(), 0.0f);
    float zoom = 0;
    // Without an envelope the zoom resolution still gets a usable answer, 120, and not the zero it
    // started with.
    editor->GetZoomResolution(editor->ZoomFader, zoom);
    EXPECT_EQ(zoom, 120.0f);
}

TEST_F(EnvelopeEditor, KnobsWriteTheirMemberUnderTheLock)
{
    Points({{0, 0.0f}, {1000, 1.0f}});
    float v = 0.3f;
    editor->SetFaderValue(editor->PhaseFader, v);
    EXPECT_FLOAT_EQ(envelope->LFOPhase, 0.3f);
    v = 0.5f;
    editor->SetFaderValue(editor->ZoomFader, v);
    EXPECT_EQ(envelope->Zoom, 1920);
    // Two knob writes make two lock pairs and two change reports, one of each per write.
    EXPECT_EQ(locks, 2);
    EXPECT_EQ(unlocks, 2);
    EXPECT_EQ(changes, 2);
}

// ---- commands ----

TEST_F(EnvelopeEditor, PointItemsOnlyOnAPoint)
{
    Points({{0, 0.0f}, {1000, 1.0f}, {2000, 0.5f}});
    Down(X(1000), Y(1.0f), mbRight);
    ASSERT_EQ(host.menus, 1);
    EXPECT_EQ(host.menu->Items.front()->Caption, "Decay Point");
    // Tag carries the index of the point that was hit, so the command knows which point to act on.
    EXPECT_EQ(host.menu->Items.front()->Tag, 1);
    // This spot is away from all three points, so the menu starts with the general items.
    Down(X(1500), Y(0.1f), mbRight);
    EXPECT_EQ(host.menu->Items.front()->Caption, "Signed");
    EXPECT_EQ(CapturedControl, nullptr);
}

TEST_F(EnvelopeEditor, PointItemsFollowTheEnvelopeRules)
{
    // Deleting is refused when only two points are left and for the first point, but allowed for a
    // middle point and for the last of four.
    const struct {
        int points, index;
        bool canDelete;
    } cases[] = {{2, 1, false}, {3, 0, false}, {3, 1, true}, {4, 3, true}};
    for (const auto& c : cases) {
        Points({{0, 0.0f}, {1000, 1.0f}, {2000, 0.5f}, {3000, 0.2f}});
        // Removing from the end keeps the indices and times of the remaining points unchanged.
        while (envelope->Count() > c.points)
            envelope->DeletePoint(envelope->Count() - 1);
        const TMPEBreakPoint& p = *envelope->GetPoint(c.index);
        editor->BuildMenu(X(float(p.Time)), Y(p.Level));
        const TMenuItemModel& menu = *body->PopupMenu;
        ASSERT_TRUE(Item(menu, "Delete Point"));
        EXPECT_EQ(Item(menu, "Delete Point")->Enabled, c.canDelete) << c.points << " " << c.index;
        // The expected state comes from the envelope's own rules, so the menu is checked for
        // agreement with them and not against fixed answers.
        EXPECT_EQ(Item(menu, "Decay Point")->Enabled, envelope->CanSetDecayPoint(c.index));
        EXPECT_EQ(Item(menu, "Loop Start Point")->Enabled, envelope->CanSetLoopStart(c.index));
        EXPECT_EQ(Item(menu, "Sustain/Loop End Point")->Enabled, envelope->CanSetSustainPoint(c.index));
    }
}

TEST_F(EnvelopeEditor, SustainMarkMovesToTheChosenPoint)
{
    Points({{0, 0.0f}, {1000, 1.0f}, {2000, 0.5f}, {3000, 0.2f}});
    for (int i : {1, 2}) {
        const TMPEBreakPoint& p = *envelope->GetPoint(i);
        Down(X(float(p.Time)), Y(p.Level), mbRight);
        // Reset after the right press, so that only the locks taken by the command are counted.
        locks = unlocks = 0;
        host.Click("Sustain/Loop End Point");
        EXPECT_EQ(locks, 1);
        EXPECT_EQ(unlocks, 1);
    }
    int marked = 0;
    for (int i = 0; i < envelope->Count(); ++i)
        marked += envelope->GetPoint(i)->SustainPoint;
    // The second choice has to clear the mark set by the first, leaving a single sustain point.
    EXPECT_EQ(marked, 1);
    EXPECT_TRUE(envelope->GetPoint(2)->SustainPoint);
}

TEST_F(EnvelopeEditor, FixedSpeedItemShowsTheText)
{
    Points({{0, 0.0f}, {1000, 1.0f}});
    // The cases build on one another: "2.5" is accepted, the declined "7" keeps it, and "fast",
    // which is no number, falls back to 1.
    const struct {
        const char* answer;
        bool accept;
        std::string caption;
    } cases[] = {
        {"2.5", true, "Fixed Speed - 2.5"}, {"7", false, "Fixed Speed - 2.5"}, {"fast", true, "Fixed Speed - 1"}};
    for (const auto& c : cases) {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectAskText("Fixed Speed", c.accept, c.answer);
        Down(X(3000), Y(0.9f), mbRight);
        host.Click(Item(*host.menu, "Fixed Speed - " + envelope->FixedSpeedText)->Caption);
        // The menu is opened a second time because the caption is made when the menu is built.
        Down(X(3000), Y(0.9f), mbRight);
        EXPECT_TRUE(Item(*host.menu, c.caption)) << c.answer;
    }
}

TEST_F(EnvelopeEditor, TheRiffItemIsOffWithoutTheComposerDialog)
{
    // The hooks are shared by the whole process, so this object puts them back when the test ends,
    // even after a failed assertion.
    const tlv_test::RestoreHooks restore{dsp::Hooks()};
    Points({{0, 0.0f}, {1000, 1.0f}});
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed);
        dsp::Hooks().RiffDialog = nullptr;
        // The handler need not run; its mere presence decides whether the item is enabled.
        if (installed) dsp::Hooks().RiffDialog = [](dsp::RiffSettings&) { return false; };
        editor->BuildMenu(X(3000), Y(0.9f));
        const TMenuItemModel* compose = Item(*body->PopupMenu, "Compose");
        ASSERT_TRUE(compose);
        const TMenuItemModel* riff = Item(*compose, "Riff");
        ASSERT_TRUE(riff);
        EXPECT_EQ(riff->Enabled, installed);
    }
}

TEST_F(EnvelopeEditor, EmptyPresetFolderGivesAnEmptySubmenu)
{
    Points({{0, 0.0f}, {1000, 1.0f}});
    tlv_test::TempDir dir;
    dsp::SetEnvelopeFolder(dir.Path() + "/");
    editor->BuildMenu(X(3000), Y(0.9f));
    const TMenuItemModel* presets = Item(*body->PopupMenu, "Presets");
    // Called before the assertions, since a failed ASSERT_TRUE leaves the test at once and would
    // skip it.
    dsp::SetEnvelopeFolder("");
    ASSERT_TRUE(presets);
    EXPECT_TRUE(presets->Items.empty());
}

TEST_F(EnvelopeEditor, DamagedPresetReportsAndKeepsThePoints)
{
    Points({{0, 0.0f}, {1000, 1.0f}, {2000, 0.5f}});
    tlv_test::TempDir dir;
    tlv_test::WriteFileBytes(dir.File("broken.mnv"),
                             std::vector<uint8_t>{0x4d, 0x70, 0x65, 0x44, 0x7f, 0xff, 0xff, 0xff});
    dsp::SetEnvelopeFolder(dir.Path() + "/");
    Down(X(3000), Y(0.9f), mbRight);
    dsp::SetEnvelopeFolder("");
    const TMenuItemModel* presets = Item(*host.menu, "Presets");
    ASSERT_TRUE(presets);
    ASSERT_EQ(presets->Items.size(), 1u);
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("", mrOk);
    // The callback is invoked directly because the host's Click searches the top level only, and
    // this item sits in a submenu.
    presets->Items[0]->OnClick(*presets->Items[0]);
    EXPECT_EQ(envelope->Count(), 3);
    // The edit must be closed even though loading failed, or the owner's lock would stay held.
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(envelope->OnBeforeChange, nullptr);
}

} // namespace

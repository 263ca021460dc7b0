/*
 * Sends mouse events, property texts, old property records and streamed data to faders and
 * switches and checks the state they end up in. A PanelLevel supplies the modules, counts
 * recompiles and can render, while a FakePanel holds the cursor and grid that the controls read
 * and the shape, hint and menu count they write. The mouse tests set the fake cursor before a
 * press or drag, because distances are measured from it. The painting tests draw on a recording
 * canvas and need the global themes, which their fixture sets up first.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "../themes/support/recording_canvas.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "render_scope.h"
#include "spmodules/fader_module.h"
#include "spmodules/math_modules.h"
#include "spmodules/switch_modules.h"
#include "support/panel_level.h"
#include "support/test_modules.h"
#include "themes/gui_control.h"
#include "themes/theme.h"

namespace {

using spm_test::FakePanel;
using spm_test::PanelLevel;

// A fader at (40, 40) on a panel whose parameter path stores through the level.
struct FaderOnPanel {
    // The body already uses f, which works because the members are initialized before it, in the
    // order level, panel, f.
    explicit FaderOnPanel(float Min = 0.0f, float Max = 1.0f, const char* Step = "0.01")
    {
        f.PanelLeft = f.PanelTop = 40;
        f.SetMinText(spm::RangeText(Min));
        f.SetMaxText(spm::RangeText(Max));
        f.SetStepText(Step);
    }
    // The cursor is placed before the event so that the control can record it as PressScreenX and
    // PressScreenY, the point Drag measures from. (50, 50) is 10 pixels inside the control, clear
    // of its edges.
    void Press(int32_t Button, bool Run = true)
    {
        panel.Over(50, 50);
        f.MouseDown(panel, Button, Run, 50, 50, 0);
    }
    // One move event with the cursor Dy pixels above the press (the control puts it back).
    void Drag(int32_t Dy, uint32_t Shift = 0)
    {
        // Screen Y grows downwards, so a positive Dy is an upward drag and raises the value. The
        // coordinates passed to MouseMove stay at 50, 50; the distance comes from the panel's
        // cursor.
        panel.Cursor.Y = f.PressScreenY - Dy;
        f.MouseMove(panel, Shift, true, 50, 50);
    }
    void Release(int32_t Button) { f.MouseUp(panel, Button, true, 50, 50); }

    PanelLevel level;
    FakePanel panel;
    TSPFader& f = level.Add<TSPFader>();
};

// A press without a move event is a click: left adds one Step, right subtracts one. Once a move
// arrives the press counts as a drag, and the release adds no step.
TEST(PanelMouse, RunModePressesAndDragsChangeTheFaderValue)
{
    struct Case {
        const char* What;
        int32_t Button;
        float Start;
        std::vector<int32_t> Moves;
        float Expected;
    };
    // With a range of 1, 40 pixels down are worth 40/255, about 0.157, which takes 0.1 below the
    // minimum, so it is held at 0. The last row moves by 0 pixels: the event alone turns the click
    // into a drag.
    const Case cases[] = {
        {"left click steps up", mbLeft, 0.5f, {}, 0.51f},
        {"right click steps down", mbRight, 0.5f, {}, 0.49f},
        {"right drag changes nothing", mbRight, 0.5f, {30, -60}, 0.5f},
        {"255 pixels up cover the range", mbLeft, 0.0f, {255}, 1.0f},
        {"past the minimum stays there", mbLeft, 0.1f, {-40, -40}, 0.0f},
        {"a moved press takes no step on release", mbLeft, 0.5f, {0}, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        FaderOnPanel p;
        p.f.SetValue(-1, c.Start);
        p.Press(c.Button);
        for (int32_t d : c.Moves)
            p.Drag(d);
        p.Release(c.Button);
        EXPECT_NEAR(p.f.GetValue(-1), c.Expected, 1e-5f);
        EXPECT_EQ(p.panel.Cursor, (TPoint{p.f.PressScreenX, p.f.PressScreenY})) << "the cursor returns";
        EXPECT_TRUE(p.panel.CursorVisible);
        EXPECT_FALSE(p.f.Captured());
    }
}

// With Shift held, the distance no longer counts: 20 pixels would normally add 20/255, about
// 0.078, but here an event adds one Step of 0.01 or, on each fifth event, nothing.
TEST(PanelMouse, ShiftMovesOneStepOnFourOfEveryFiveEvents)
{
    FaderOnPanel p;
    // This counter is global, so it is reset to make the skipped events fall on the fifth and
    // tenth moves whatever ran before.
    FineStepCounter = 0;
    p.Press(mbLeft);
    std::vector<float> seen;
    for (int i = 0; i < 10; ++i) {
        p.Drag(20, ssShift);
        seen.push_back(p.f.GetValue(-1));
        EXPECT_FALSE(p.panel.CursorVisible) << "hidden while dragging";
    }
    const std::vector<float> expected{0.01f, 0.02f, 0.03f, 0.04f, 0.04f, 0.05f, 0.06f, 0.07f, 0.08f, 0.08f};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(seen[i], expected[i], 1e-5f) << "event " << i;
    // A zero step has no drag resolution: the value stays instead of turning into NaN.
    FaderOnPanel z;
    // Written directly to the field, because PropertiesChanged would replace a zero step with 0.1,
    // as the repair table further down shows.
    z.f.Step = 0.0f;
    z.f.SetValue(-1, 0.5f);
    z.Press(mbLeft);
    z.Drag(100);
    EXPECT_EQ(z.f.GetValue(-1), 0.5f);
}

TEST(PanelMouse, SwitchClicksSelectOrToggle)
{
    PanelLevel level;
    FakePanel panel;
    auto& toggle = level.Add<TSPSwitch>();
    toggle.SetHorizontal(true);
    const auto Click = [&](TSPSwitchBase& s, int32_t PressY, int32_t ReleaseY) {
        s.MouseDown(panel, mbLeft, true, 5, PressY, 0);
        s.MouseUp(panel, mbLeft, true, 5, ReleaseY);
    };
    Click(toggle, 5, 5);
    EXPECT_EQ(toggle.Position(), 1);
    Click(toggle, 5, 5);
    EXPECT_EQ(toggle.Position(), 0);

    // Four positions of 20 pixels stacked from the top.
    auto& four = level.Add<TSPSwitch>();
    four.SetMaxText("4");
    four.PropertiesChanged();
    four.ControlHeight = 80;
    // 30 / 20 lands on position 1 and 50 / 20 on position 2. Press and release must agree, so
    // nothing is selected; 45 and 50 below both land on 2.
    Click(four, 30, 50);
    EXPECT_EQ(four.Position(), 0) << "pressed on 1, released on 2";
    Click(four, 45, 50);
    EXPECT_EQ(four.Position(), 2);
}

TEST(PanelMouse, EditDragsResizeAndMoveOnTheGrid)
{
    // In the first row the drag is (-8, -4), so left becomes 32 and top 36 while right and bottom
    // stay at 72. In the second, left and top stop at 64 to leave 8 pixels. Moving by (13, 5) on
    // the grid of 8 would give (53, 45); the control lands on (56, 48).
    struct Case {
        const char* What;
        int32_t Grid;
        TPoint Press;
        TPoint To;
        KRect Expected; // left, top, right, bottom
    };
    // The control is 32 x 32 at (40, 40); right and bottom edges are at 72.
    const Case cases[] = {
        {"top-left keeps the bottom-right corner", 1, {40, 41}, {32, 37}, {32, 36, 72, 72}},
        {"no smaller than 8 x 8", 1, {40, 40}, {90, 90}, {64, 64, 72, 72}},
        {"bottom-right", 1, {71, 71}, {81, 77}, {40, 40, 82, 78}},
        {"right edge on a grid of 8", 8, {71, 50}, {74, 50}, {40, 40, 80, 72}},
        {"a grid below 1 acts as 1", 0, {71, 50}, {74, 50}, {40, 40, 75, 72}},
        {"inside moves on the grid", 8, {50, 50}, {63, 55}, {56, 48, 88, 80}},
        {"never above or left of the panel", 1, {50, 50}, {0, 0}, {0, 0, 32, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        PanelLevel level;
        FakePanel panel;
        panel.Grid = c.Grid;
        auto& f = level.Add<TSPFader>();
        f.PanelLeft = f.PanelTop = 40;
        panel.Over(c.Press.X, c.Press.Y);
        // The move without a button sets HitZone, which decides whether the press resizes or moves
        // the control, so it has to come before MouseDown.
        f.MouseMove(panel, 0, false, c.Press.X, c.Press.Y);
        f.MouseDown(panel, mbLeft, false, c.Press.X, c.Press.Y, 0);
        panel.Over(c.To.X, c.To.Y);
        f.MouseMove(panel, 0, false, c.To.X, c.To.Y);
        f.MouseUp(panel, mbLeft, false, c.To.X, c.To.Y);
        EXPECT_EQ((KRect{f.PanelLeft, f.PanelTop, f.PanelLeft + f.ControlWidth, f.PanelTop + f.ControlHeight}),
                  c.Expected);
        EXPECT_EQ(f.GetValue(-1), 0.0f) << "editing never changes the value";
    }
}

TEST(PanelMouse, ZonesCursorsMenusAndLayerPicking)
{
    struct Zone {
        int32_t X, Y;
        uint8_t Zone;
        spm::PanelCursor Cursor;
    };
    using enum spm::PanelCursor;
    // Zone numbers: 0 top, 1 bottom, 2 top right, 3 bottom left, 4 left, 5 right, 6 top left, 7
    // bottom right, 8 interior. The samples at 2 and 29 show that edge zones reach at least three
    // pixels into the 32 pixel control.
    const Zone zones[] = {{0, 0, 6, SizeNWSE},  {2, 31, 3, SizeNESW},  {1, 15, 4, SizeWE},
                          {31, 2, 2, SizeNESW}, {29, 29, 7, SizeNWSE}, {30, 15, 5, SizeWE},
                          {15, 0, 0, SizeNS},   {15, 29, 1, SizeNS},   {15, 15, 8, Hand}};
    PanelLevel level;
    FakePanel panel;
    auto& f = level.Add<TSPFader>();
    for (const Zone& z : zones) {
        f.MouseMove(panel, 0, false, z.X, z.Y);
        EXPECT_EQ(f.HitZone, z.Zone) << z.X << "," << z.Y;
        EXPECT_EQ(panel.Shape, z.Cursor) << z.X << "," << z.Y;
    }
    EXPECT_EQ(panel.Hint, f.Description);
    // A right press in edit mode opens the menu and makes right the active button. The left press
    // arrives before its release and must not replace PressButton.
    f.MouseDown(panel, mbRight, false, 5, 5, 0);
    EXPECT_EQ(panel.Menus, 1);
    f.MouseDown(panel, mbLeft, false, 5, 5, 0);
    EXPECT_EQ(f.PressButton, mbRight) << "another button during a press is ignored";
    f.MouseUp(panel, mbRight, false, 5, 5);

    TSPFader background, label;
    background.Layer = 0;
    label.Layer = 1;
    for (TSPFader* c : {&background, &label})
        c->PanelLeft = c->PanelTop = 100;
    // Both controls cover 100 to 131 on each axis, so the point hits the two of them and layer 1
    // wins over layer 0.
    EXPECT_EQ(spm::PickControl({&background, &label}, 110, 110), &label);
    EXPECT_EQ(spm::PickControl({&background}, 110, 110), &background);
    EXPECT_EQ(spm::PickControl({&background, &label}, 132, 110), nullptr) << "right edge lies outside";
    TSPFader hidden;
    hidden.Layer = -1;
    hidden.PanelLeft = hidden.PanelTop = 100;
    EXPECT_EQ(spm::PickControl({&hidden, &background}, 110, 110), &background) << "negative layers are never hit";
    EXPECT_EQ(spm::PickControl({&hidden}, 110, 110), nullptr);
}

TEST(Fader, CurvesShapeTheOutputWhileThePanelStaysLinear)
{
    struct Case {
        const char* Type;
        float Min, Max;
        std::vector<float> Normalized, Output;
    };
    // Concave1 matches x squared and Convex1 matches 1 - (1 - x) squared. The Bi types bend
    // outwards from the centre and keep the sign: normalized 0.25 on -1..1 is -0.5, which
    // BiConcave1 squares to -0.25, BiConcave2 cubes to -0.125 and BiConvex1 turns into -0.75.
    const Case cases[] = {
        {"Concave1", 0, 10, {0.5f}, {2.5f}},
        {"BiConcave1", -1, 1, {0, 0.25f, 0.5f, 0.75f, 1}, {-1, -0.25f, 0, 0.25f, 1}},
        {"BiConcave2", -1, 1, {0, 0.25f, 0.5f, 0.75f, 1}, {-1, -0.125f, 0, 0.125f, 1}},
        {"Convex1", 0, 1, {0.5f}, {0.75f}},
        {"BiConvex1", -1, 1, {0.25f, 0.75f}, {-0.75f, 0.75f}},
        {"Range", 0, 10, {0.3f}, {3.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        spm_test::TestDesign d;
        auto& f = d.Add<TSPFader>();
        f.SetDataType(spm::FaderDataTypeCode(c.Type));
        f.SetMinText(spm::RangeText(c.Min));
        f.SetMaxText(spm::RangeText(c.Max));
        for (size_t i = 0; i < c.Normalized.size(); ++i) {
            f.SetNormalized(-1, c.Normalized[i]);
            EXPECT_NEAR(f.OutputValue(), c.Output[i], 1e-6f) << c.Normalized[i];
            EXPECT_NEAR(f.GetValue(-1), c.Min + (c.Max - c.Min) * c.Normalized[i], 1e-6f);
        }
    }
    EXPECT_EQ(spm::FaderDataTypeCode("no such type"), 8);
    EXPECT_EQ(spm::FaderDataTypeCode("Waveform Type"), 12);
}

// PropertiesChanged runs last because it judges limits, step and data type together. It corrects
// the numbers and their texts alike, and the whole edit costs one recompile.
TEST(Fader, PropertiesRepairTheRangeAndStep)
{
    struct Case {
        const char *Min, *Max, *Step;
        int32_t DataType;
        float ExpMin, ExpMax, ExpStep;
        const char* MaxText;
        const char* StepText;
    };
    // A maximum equal to the minimum 5 becomes 6, a step of 0 becomes 0.1, and a step of 3 on a
    // range of 1 becomes 0.5. Texts that are not numbers give 0, 1 and 0.1. Types 12, 39 and 11
    // override the typed range and use steps of 1.
    const Case cases[] = {
        {"5", "5", "0.1", 8, 5, 6, 0.1f, "6", "0.1"}, {"0", "1", "0", 8, 0, 1, 0.1f, "1", "0.1"},
        {"0", "1", "3", 8, 0, 1, 0.5f, "1", "0.5"},   {"0", "0.0005", "0.0001", 8, 0, 0.01f, 0.0001f, "0.01", "0.0001"},
        {"abc", "x", "y", 8, 0, 1, 0.1f, "1", "0.1"}, {"3", "7", "0.5", 12, 0, 127, 1, "127", "1"},
        {"3", "7", "0.5", 39, 0, 50, 1, "50", "1"},   {"3", "7", "0.5", 11, 0, 1, 1, "1", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Min) + ".." + c.Max + " step " + c.Step);
        PanelLevel level;
        auto& f = level.Add<TSPFader>();
        f.SetMinText(c.Min);
        f.SetMaxText(c.Max);
        f.SetStepText(c.Step);
        f.SetDataType(c.DataType);
        f.PropertiesChanged();
        EXPECT_FLOAT_EQ(f.Minimum, c.ExpMin);
        EXPECT_FLOAT_EQ(f.Maximum, c.ExpMax);
        EXPECT_FLOAT_EQ(f.Step, c.ExpStep);
        EXPECT_EQ(f.MaxText(), c.MaxText);
        EXPECT_EQ(f.StepText(), c.StepText);
        EXPECT_EQ(level.Recompiles, 1);
    }
}

std::vector<TSPOldProperty> Records(std::initializer_list<float> Values)
{
    std::vector<TSPOldProperty> r;
    for (float v : Values)
        r.push_back({v, {}});
    return r;
}

TEST(Fader, OldPropertyRecordsAndOldStyles)
{
    TSPFader f;
    // The position in the list decides the property: normalized value, minimum, maximum, step,
    // look, horizontal, data type, MIDI number, MIDI type, control order, caption, value display.
    // The first is a fraction of the range, so 0.4 on -1..2 stands for 0.2.
    f.AssignOldProperties(Records({0.4f, -1, 2, 0.5f, 1, 1, 90, 7, 176, 3, 0, 1}));
    EXPECT_FLOAT_EQ(f.GetNormalized(0), 0.4f);
    EXPECT_EQ(f.MinText(), "-1");
    EXPECT_EQ(f.MaxText(), "2");
    EXPECT_EQ(f.StepText(), "0.5");
    EXPECT_TRUE(f.Slider);
    EXPECT_TRUE(f.Horizontal);
    EXPECT_EQ(f.DataType, 90);
    EXPECT_EQ(f.MidiNumber, 7);
    EXPECT_EQ(f.MidiType, 176);
    EXPECT_EQ(f.ControlOrder, 3);
    EXPECT_FALSE(f.ShowCaption);
    EXPECT_TRUE(f.ShowValue);
    TSPFader knob;
    knob.AssignOldProperties(Records({0, 0, 1, 0.1f, 5}));
    EXPECT_FALSE(knob.Slider) << "any other look is a knob";

    TMemoryStream s;
    knob.WriteDataToStream(s);
    for (const char* v : {"1.44", "1.63"}) {
        s.Seek(0, soBeginning);
        TSPFader back;
        back.ReadDataFromStream(s, v);
        EXPECT_EQ(back.StyleIndex, std::string(v) == "1.44" ? 1 : 0) << v;
    }
}

TEST(Switch, OldPropertyRecords)
{
    PanelLevel level;
    auto& s = level.Add<TSPSwitch>();
    s.AssignOldProperties(Records({4, 4, 1, 12, 20, 2, 5, 0, 1}));
    EXPECT_EQ(s.Maximum, 4.0f);
    EXPECT_EQ(s.Position(), 2);
    EXPECT_EQ(s.MidiNumber, 12);
    EXPECT_EQ(s.MidiType, 20);
    EXPECT_EQ(s.ControlOrder, 5);
    EXPECT_FALSE(s.ShowCaption);
    auto& m = level.Add<TSPMultiSwitch>();
    // The control order comes one record later than in the plain switch: 6 is the eighth value
    // here, while 5 was the seventh there.
    m.AssignOldProperties(Records({3, 2, 4, 1, 9, 20, 1, 6, 1}));
    EXPECT_EQ(m.Maximum, 3.0f);
    EXPECT_EQ(m.Step, 2.0f);
    EXPECT_EQ(m.Position(), 1);
    EXPECT_EQ(m.FastUpdate, 1);
    EXPECT_EQ(m.ControlOrder, 6);
    EXPECT_TRUE(m.ShowCaption) << "records beyond the list are skipped";
}

// SetUp runs before each test of the fixture, so GlobalThemes is filled by the time Theme() takes
// its first entry.
class PanelPainting : public ::testing::Test {
protected:
    void SetUp() override { themes::InitializeThemes(); }
    TSPTheme& Theme() { return *GlobalThemes->Items(0); }
};

TEST_F(PanelPainting, FaderValueTextsAndStyles)
{
    struct Case {
        int32_t DataType;
        float Value;
        const char* Shown;
    };
    // For type 46 the format also depends on the size of the value: 12 and 1 print without
    // decimals, 0.5 with two. Types 83 and 88 print three decimals and one.
    const Case cases[] = {{46, 12, "12"}, {46, 1, "1"}, {46, 0.5f, "0.50"}, {83, 0.25f, "0.250"}, {88, 3, "3.0"}};
    for (const Case& c : cases) {
        PanelLevel level;
        auto& f = level.Add<TSPFader>();
        f.SetMaxText("20");
        f.SetDataType(c.DataType);
        f.SetValue(-1, c.Value);
        tlv_test::RecordingCanvas canvas;
        f.Paint(canvas, Theme());
        EXPECT_TRUE(canvas.HasText(c.Shown)) << c.Shown;
        EXPECT_TRUE(canvas.HasText("Fader"));
        EXPECT_GT(f.PaintRect.Right, 0) << "the painted rectangle is known";
    }
    TSPFader f;
    struct Style {
        bool ValueEdit, Slider, Horizontal;
        TSPThemeControlList TSPTheme::*List;
    };
    // ValueEdit takes precedence over the other flags, then Slider with Horizontal picks a slider
    // list, and a control with none of them is a knob.
    const Style styles[] = {{true, true, true, &TSPTheme::ValueEdits},
                            {false, true, true, &TSPTheme::HorizontalSliders},
                            {false, true, false, &TSPTheme::VerticalSliders},
                            {false, false, false, &TSPTheme::Knobs}};
    for (const Style& s : styles) {
        f.SetValueEdit(s.ValueEdit);
        f.SetSlider(s.Slider);
        f.SetHorizontal(s.Horizontal);
        // An index past the end wraps around the list: with 3 styles, 1000 would give entry 1.
        f.StyleIndex = 1000;
        const auto& list = Theme().*s.List;
        EXPECT_EQ(f.ThemeStyle(Theme()), list.Items(1000 % list.Count()));
    }
    // Without a style the placeholder fills the control's rectangle.
    TSPTheme empty;
    tlv_test::RecordingCanvas canvas;
    f.Paint(canvas, empty);
    EXPECT_FALSE(canvas.fills.empty() && canvas.lines.empty());
}

TEST_F(PanelPainting, SwitchShowsItsPositionNames)
{
    PanelLevel level;
    auto& s = level.Add<TSPSwitch>();
    s.SetMaxText("3");
    s.PropertiesChanged();
    for (int16_t i = 0; i < 3; ++i)
        s.Input(i).Name = "Pos" + std::to_string(i);
    s.SetValue(-1, 2.0f);
    tlv_test::RecordingCanvas canvas;
    s.Paint(canvas, Theme());
    for (const char* t : {"Pos0", "Pos1", "Pos2", "Switch"})
        EXPECT_TRUE(canvas.HasText(t)) << t;
    EXPECT_EQ(s.FormatValue(2.0f), "Pos2");
    EXPECT_EQ(s.FormatValue(7.0f), "Unknown");
}

// ---- switches in designs ----

TEST(Switch, PropertiesFitTheInputsToThePositions)
{
    PanelLevel level;
    auto& s = level.Add<TSPSwitch>();
    EXPECT_EQ(s.InputCount(), 2);
    EXPECT_EQ(s.Input(0).Label, "On");
    EXPECT_EQ(s.Input(1).Label, "Off");
    // A fractional maximum becomes a whole number of positions, 3.5 giving 4, and the added inputs
    // get generic labels, names and limits. A maximum of 1 is raised to 2.
    s.SetMaxText("3.5");
    s.PropertiesChanged();
    ASSERT_EQ(s.InputCount(), 4);
    EXPECT_EQ(s.Input(3).Label, "I");
    EXPECT_EQ(s.Input(3).Name, "Input");
    EXPECT_EQ(s.Input(3).Minimum, -32768.0f);
    s.SetMaxText("1");
    s.PropertiesChanged();
    EXPECT_EQ(s.Maximum, 2.0f);
    EXPECT_EQ(s.InputCount(), 2);

    auto& m = level.Add<TSPMultiSwitch>();
    m.SetMaxText("3");
    // Step is the number of sections: 3 positions times 2 sections need 6 inputs, and each section
    // has its own output. A step of 0 is raised to 1, leaving 3 inputs and 1 output.
    m.SetStepText("2");
    m.PropertiesChanged();
    EXPECT_EQ(m.InputCount(), 6);
    ASSERT_EQ(m.OutputCount(), 2);
    EXPECT_EQ(m.Output(1).Label, "O2");
    m.SetStepText("0");
    m.PropertiesChanged();
    EXPECT_EQ(m.Step, 1.0f);
    EXPECT_EQ(m.OutputCount(), 1);
    EXPECT_EQ(m.InputCount(), 3);
}

// Six constants 10..15 into a 3 x 2 multi-switch, its second section to the output.
struct MultiSwitchDesign {
    explicit MultiSwitchDesign(bool Fast)
    {
        // Lets a recompile request take effect at once, so Played hears the new position without
        // another call to Compile.
        level.CompileOnRequest = true;
        sw.FastUpdate = Fast ? 1 : 0;
        sw.SetMaxText("3");
        sw.SetStepText("2");
        sw.PropertiesChanged();
        for (int16_t i = 0; i < 6; ++i) {
            auto& c = level.Add<TSPConstant>();
            c.ValueText = std::to_string(10 + i);
            c.PropertiesChanged();
            sw.ConnectInput(i, 0, &c);
        }
        // Output 1 of the switch is its second section, so position p plays input 2 * p + 1.
        out.ConnectInput(0, 1, &sw);
        level.Compile();
    }
    float Played()
    {
        level.Render();
        return out.StereoBlock()[0];
    }
    PanelLevel level;
    TSPMultiSwitch& sw = level.Add<TSPMultiSwitch>();
    TOutPutChannelSum& out = level.Add<TOutPutChannelSum>();
};

TEST(Switch, MultiSwitchRoutesSectionsWithOrWithoutRecompiling)
{
    for (bool fast : {false, true}) {
        SCOPED_TRACE(fast ? "fast update" : "compile-time routing");
        MultiSwitchDesign d(fast);
        const int before = d.level.Recompiles;
        if (fast) {
            // Live switching happens on the audio thread too: nothing is allocated.
            tlv_test::RenderScope scope;
            d.sw.SetValue(-1, 1.0f);
            d.level.Render();
        } else {
            d.sw.SetValue(-1, 1.0f);
        }
        EXPECT_EQ(d.level.Recompiles - before, fast ? 0 : 1);
        EXPECT_EQ(d.Played(), 13.0f) << "position 1, section 1: input 3";
        d.sw.SetValue(-1, 2.0f);
        EXPECT_EQ(d.Played(), 15.0f);
    }
}

TEST(Switch, APlainSwitchRecompilesWhateverItsFastUpdateByte)
{
    PanelLevel level;
    auto& s = level.Add<TSPSwitch>();
    s.FastUpdate = 1; // as a file may carry it: the plain switch has no engine to switch live
    s.SetValue(-1, 1.0f);
    EXPECT_EQ(level.Recompiles, 1);
}

// The gain feeds input 0 and is itself fed by the switch, which closes a loop through that input.
// Input 1 gets a constant, so position 1 has no loop to find.
TEST(Switch, LoopSearchesFollowOnlyTheSelectedInput)
{
    PanelLevel level;
    auto& s = level.Add<TSPSwitch>();
    auto& back = level.Add<spm_test::Gain>();
    auto& c = level.Add<TSPConstant>();
    back.ConnectInput(0, 0, &s);
    back.Input(0).ConnectedResolved = true;
    s.ConnectInput(0, 0, &back);
    s.ConnectInput(1, 0, &c);
    struct Case {
        float Position;
        bool Loop;
    };
    for (const Case k : {Case{0, true}, Case{1, false}}) {
        SCOPED_TRACE(k.Position);
        s.SetValue(-1, k.Position);
        // Clears the marks left by the previous position, which would otherwise pass for results
        // of this one.
        for (int16_t i = 0; i < 2; ++i)
            s.Input(i).OnLoop = s.Input(i).Live = false;
        int32_t counter = 0;
        EXPECT_EQ(s.MarkFeedbackInputs(&s, 0, counter), k.Loop);
        EXPECT_EQ(s.Input(0).OnLoop, k.Loop);
        EXPECT_FALSE(s.Input(1).OnLoop);
        s.PropagateLoopMark(&c);
        EXPECT_EQ(s.Input(0).Live, k.Position == 0);
        EXPECT_EQ(s.Input(1).Live, k.Position == 1);
    }
}

TEST(Switch, UnconnectedSelectionGivesNoSource)
{
    PanelLevel level;
    auto& s = level.Add<TSPSwitch>();
    s.SetMaxText("3");
    s.PropertiesChanged();
    auto& a = level.Add<TSPConstant>();
    auto& b = level.Add<TSPConstant>();
    s.ConnectInput(0, 0, &a);
    s.ConnectInput(1, 0, &b);
    s.VoiceCount = 1;
    a.VoiceCount = b.VoiceCount = 1;
    TSPBAse* source = nullptr;
    int16_t port = 0;
    s.SetValue(-1, 1.0f);
    EXPECT_TRUE(s.GetLiveSource(source, port, 1));
    EXPECT_EQ(source, &b);
    // Position 2 has no connection. The pointer is cleared first, so that null afterwards proves
    // the failed call stored no source.
    s.SetValue(-1, 2.0f);
    source = nullptr;
    EXPECT_FALSE(s.GetLiveSource(source, port, 1));
    EXPECT_EQ(source, nullptr);
}

TEST(Switch, DesignDataByVersion)
{
    TSPMultiSwitch m;
    m.SetMaxText("4");
    m.FastUpdate = 1;
    m.SetValue(0, 3.0f);
    TMemoryStream s;
    m.WriteDataToStream(s);

    struct Case {
        const char* Version;
        float Maximum;
        uint8_t Fast;
        int32_t Top;
    };
    // One stream is read under two version strings. 2.10 takes the stored maximum of 4 and the
    // fast flag, while 1.45 ends with 2 and 0 and adds 12 to PanelTop, turning 20 into 32.
    const Case cases[] = {{"2.10", 4, 1, 20}, {"1.45", 2, 0, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Version);
        s.Seek(0, soBeginning);
        TSPMultiSwitch r;
        r.PanelTop = 20;
        r.ReadDataFromStream(s, c.Version);
        EXPECT_EQ(r.Maximum, c.Maximum);
        EXPECT_EQ(r.FastUpdate, c.Fast);
        EXPECT_EQ(r.PanelTop, c.Top) << "older designs stored switches 12 pixels higher";
        EXPECT_EQ(r.Minimum, 0.0f);
        EXPECT_EQ(r.DataType, 4);
    }
    TSPSwitch plain;
    TMemoryStream p;
    plain.WriteDataToStream(p);
    p.Seek(0, soBeginning);
    TSPSwitch back;
    back.ReadDataFromStream(p, "2.10");
    EXPECT_EQ(back.StepText(), "1");
    EXPECT_EQ(back.Step, 1.0f);
}

} // namespace

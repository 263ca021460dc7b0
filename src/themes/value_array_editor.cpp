#include "themes/value_array_editor.h"

#include <algorithm>
#include <cstdio>

#include "dsp/value_maps.h"
#include "foundation/conversions.h"
#include "platform/user_interface.h"
#include "themes/editor_support.h"
#include "themes/theme_drawing.h"

namespace {

constexpr TColor kBarFill = RGB(68, 119, 119);
constexpr TColor kScaleInk = RGB(34, 34, 34);
constexpr float kFade = 0.75f;

std::string RangeHalf(int32_t range)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(range) / 2.0);
    return text;
}

} // namespace

TSPThemeGUIValueArrayEditor::TSPThemeGUIValueArrayEditor(TSPThemeGUIControl* parent) : TSPThemeGUIControl(parent)
{
    Layer = 2;
}

TValueMap* TSPThemeGUIValueArrayEditor::Map(int32_t flag)
{
    void* data = nullptr;
    if (OnGetData) OnGetData(this, data, flag);
    return static_cast<TValueMap*>(data);
}

void TSPThemeGUIValueArrayEditor::Changed()
{
    UpdatePosition();
    FrameRect = Bounds(AbsLeft, AbsTop, Width, Height);
    BarRect = {FrameRect.Left + 1, FrameRect.Top + 1, FrameRect.Right - 50, FrameRect.Bottom - 1};
    ScaleRect = {BarRect.Right + 2, FrameRect.Top + 2, FrameRect.Right - 2, FrameRect.Bottom - 2};
    BarHeight = int16_t(BarRect.Height());
    BarWidth = int16_t(BarRect.Width());
}

void TSPThemeGUIValueArrayEditor::SetOctaveGrid(bool on)
{
    if (OctaveGrid == on) return;
    OctaveGrid = on;
    PostRepaint(false);
}

void TSPThemeGUIValueArrayEditor::Paint(TCanvas& canvas)
{
    if (!IsShowing()) return;
    PaintedRect = FrameRect;
    themes::CanvasState saved(canvas);
    canvas.Brush = {clBlack, bsSolid};
    canvas.FillRect(FrameRect);
    canvas.Brush.Color = RGB(136, 136, 136);
    canvas.FillRect(ScaleRect);
    canvas.Font = TFont{"Arial", 8, 0, RGB(238, 238, 238)};
    canvas.Brush.Style = bsClear;
    themes::DrawSideCaption(canvas, FrameRect, GetCaption());

    TValueMap* map = Map(0);
    const int32_t mid = RoundF(float(BarRect.Top) + float(BarHeight) * 0.5f);
    std::string midLabel = "0", topLabel = "1", bottomLabel = "-1";
    if (map && map->Signed) {
        const int32_t half = BarHeight / 2;
        themes::FillGradient(canvas, {BarRect.Left, BarRect.Top, BarRect.Right, BarRect.Top + half}, kBarFill, true,
                             kFade);
        themes::FillGradient(canvas, {BarRect.Left, BarRect.Top + half, BarRect.Right, BarRect.Bottom}, kBarFill, false,
                             kFade);
        topLabel = std::to_string(map->Range);
        bottomLabel = "-" + topLabel;
    } else {
        themes::FillGradient(canvas, BarRect, kBarFill, true, kFade);
        if (map) {
            midLabel = RangeHalf(map->Range);
            topLabel = std::to_string(map->Range);
            bottomLabel = "0";
        } else {
            canvas.Font.Color = RGB(238, 238, 238);
            canvas.TextOut(BarRect.Left + 2, BarRect.Top + 2, "...");
        }
    }
    canvas.Pen = TPen{kScaleInk, 1};
    canvas.MoveTo(BarRect.Left, mid);
    canvas.LineTo(BarRect.Right, mid);
    canvas.Font.Color = kScaleInk;
    constexpr uint32_t kLabel = DT_CENTER | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX;
    KRect r = ScaleRect;
    canvas.DrawText(midLabel, r, kLabel | DT_VCENTER);
    r = ScaleRect;
    canvas.DrawText(topLabel, r, kLabel);
    r = ScaleRect;
    canvas.DrawText(bottomLabel, r, kLabel | DT_BOTTOM);
    if (!map || map->Count <= 0) return;

    const int32_t count = std::min<int32_t>(map->Count, int32_t(map->Values.size()));
    const auto xAt = [&](int32_t i) {
        return RoundF(float(i) / float(map->Count) * float(BarWidth) + float(BarRect.Left));
    };
    const auto gridLine = [&](int32_t x) {
        canvas.MoveTo(x, BarRect.Bottom - 1);
        canvas.LineTo(x, BarRect.Top);
    };
    for (int32_t i = 0; i < map->Count; ++i) {
        if (OctaveGrid) {
            if (i % 12 == 0) gridLine(xAt(i)), gridLine(xAt(i) + 1);
            if (i % 12 == 6) gridLine(xAt(i) + 1);
        } else if (i % 16 == 0) {
            gridLine(xAt(i));
            if (i == 64) gridLine(xAt(i) + 1);
        }
    }

    canvas.Pen.Width = std::max(1, RoundF(float(BarWidth) / float(map->Count)) - 2);
    for (int32_t i = 0; i < count; ++i) {
        const float v = map->Values[size_t(i)];
        canvas.Pen.Color = map->IsMarkedIndex(i) ? clWhite : RGB(170, 170, 170);
        if (map->Signed) {
            const int32_t x = xAt(i);
            const int32_t y = v > 0.5f ? RoundF((0.5f - v) * 2 * float(mid - FrameRect.Top) + float(mid)) - 1
                                       : RoundF(float(mid) - float(BarRect.Bottom - mid) * (v - 0.5f) * 2) - 1;
            canvas.MoveTo(x, mid);
            canvas.LineTo(x, y);
        } else {
            const int32_t x = xAt(i) + 1;
            canvas.MoveTo(x, BarRect.Bottom - 1);
            canvas.LineTo(x, RoundF(float(BarRect.Bottom) - float(BarHeight) * v) - 1);
        }
    }
    if (!map->Caption.empty()) {
        canvas.Font.Color = clBlack;
        canvas.TextOut(BarRect.Left + 2, BarRect.Top + 2, map->Caption);
        canvas.TextOut(BarRect.Left + 2, BarRect.Bottom - canvas.TextHeight(map->Caption) - 2, map->Caption);
    }
}

void TSPThemeGUIValueArrayEditor::SetValueAt(int32_t x, int32_t y)
{
    TValueMap* map = Map(1);
    if (!map || BarRect.Width() <= 0 || BarHeight <= 0) return;
    const int32_t index = RoundF(float(x - BarRect.Left) / float(BarRect.Width()) * float(map->Count));
    const int32_t d = std::clamp(y - BarRect.Top, 0, int32_t(BarHeight));
    if (index < 0 || index >= map->Count || index >= int32_t(map->Values.size())) return;
    map->Values[size_t(index)] = float(BarHeight - d) / float(BarHeight);
    DoChange();
    Invalidate(false);
}

void TSPThemeGUIValueArrayEditor::MouseDown(int32_t button, uint32_t shift, int32_t x, int32_t y, bool& handled)
{
    // The base captures and presses; a second press while captured only reports handled.
    const bool wasCaptured = CapturedControl == this;
    TSPThemeGUIControl::MouseDown(button, shift, x, y, handled);
    if (wasCaptured || CapturedControl != this) return;
    DownX = x;
    DownY = y;
    if (button == mbRight) {
        if (Map(1)) {
            BuildMenu();
            PopupBodyMenu({x, y});
        }
        Release();
        return;
    }
    LastX = x;
    LastY = y;
    // The first press may create the map; it still counts as the start of drawing.
    if (!Map(0) && Map(1)) PostRepaint(false);
}

void TSPThemeGUIValueArrayEditor::MouseMove(uint32_t, int32_t x, int32_t y, bool& handled)
{
    if (!IsShowing() || !Pressed) return;
    handled = true;
    Dragged = true;
    const int32_t x0 = LastX, y0 = LastY;
    if (x - x0 >= 2) {
        for (int32_t c = x0; c <= x; ++c)
            SetValueAt(c, RoundF(float(y - y0) * float(c - x0) / float(x - x0) + float(y0)));
    } else if (x0 - x >= 2) {
        for (int32_t c = x; c <= x0; ++c)
            SetValueAt(c, RoundF(float(y - y0) * (1.0f - float(c - x) / float(x0 - x)) + float(y0)));
    } else {
        SetValueAt(x, y);
    }
    LastX = x;
    LastY = y;
}

void TSPThemeGUIValueArrayEditor::MouseUp(int32_t button, uint32_t, int32_t x, int32_t y, bool& handled)
{
    if (!IsShowing()) return;
    CapturedControl = nullptr;
    handled = true;
    if (Pressed && button == mbLeft && !Dragged) SetValueAt(x, y);
    Pressed = false;
    Dragged = false;
    if (themes::GUIHost* host = Host()) host->SetCursorShape(themes::CursorShape::Default);
}

TMenuItemModel::TClick TSPThemeGUIValueArrayEditor::Action(std::function<void(TValueMap&, int32_t)> action, bool notify,
                                                           bool repaint)
{
    return [this, action = std::move(action), notify, repaint](const TMenuItemModel& item) {
        TValueMap* map = Map(1);
        if (!map) return;
        action(*map, item.Tag);
        if (notify) DoChange();
        if (repaint) PostRepaint(false);
    };
}

void TSPThemeGUIValueArrayEditor::BuildMenu()
{
    if (!Body) return;
    TMenuItemModel& menu = Body->NewPopupMenu();
    TValueMap* map = Map(1);
    if (!map) return;
    using themes::AddMenuItem;
    AddMenuItem(menu, "Signed", 0, map->Signed, Action([](TValueMap& m, int32_t) { m.Signed = !m.Signed; }))->Enabled =
        map->SignedAdjustable;
    AddMenuItem(menu, "Interpolated", 0, map->Interpolated,
                Action([](TValueMap& m, int32_t) { m.SetInterpolated(!m.Interpolated); }));
    TMenuItemModel* range = AddMenuItem(menu, "Interpret Range");
    range->Enabled = map->RangeAdjustable;
    if (map->RangeAdjustable)
        for (int32_t n = 1; n <= 12; ++n)
            AddMenuItem(*range, std::to_string(n), n, n == map->Range,
                        Action([](TValueMap& m, int32_t tag) { m.Range = tag; }));

    if (dynamic_cast<THarmonicsValueMap*>(map)) {
        struct Choice {
            const char* caption;
            int32_t tag;
        };
        const auto submenu = [&](const char* caption, std::initializer_list<Choice> choices, int32_t current,
                                 int32_t TValueMap::*field) {
            TMenuItemModel* sub = AddMenuItem(menu, caption);
            for (const Choice& c : choices)
                AddMenuItem(*sub, c.caption, c.tag, c.tag == current,
                            Action([field](TValueMap& m, int32_t tag) { m.*field = tag; }));
            return sub;
        };
        TMenuItemModel* use =
            submenu("Use", {{"All Points", 0}, {"Odd", 1}, {"Even", 2}}, map->MarkStep, &TValueMap::MarkStep);
        for (int32_t n = 3; n <= 12; ++n)
            AddMenuItem(*use, "Every " + std::to_string(n), n, n == map->MarkStep,
                        Action([](TValueMap& m, int32_t tag) { m.MarkStep = tag; }));
        submenu(
            "Func",
            {{"None", 0}, {"Abs(x)*x", 1}, {"Sin(x*PI*2)", 2}, {"Sin(x)", 3}, {"x*x", 4}, {"x*x*x", 5}, {"x*x*x*x", 6}},
            map->HarmonicFunction, &TValueMap::HarmonicFunction);
        submenu("Mode",
                {{"Octaves (0-12)", 0},
                 {"0-3", 1},
                 {"0-5", 2},
                 {"0-7", 3},
                 {"0-10", 4},
                 {"0-3-5", 5},
                 {"0-3-7", 6},
                 {"0-3-7-10", 7}},
                map->HarmonicMode, &TValueMap::HarmonicMode);
        submenu("Scale High", {{"No Scale", 0}, {"Medium", 1}, {"Full Linear", 2}}, map->HarmonicScaleHigh,
                &TValueMap::HarmonicScaleHigh);
    }

    TMenuItemModel* split = AddMenuItem(menu, "Split");
    themes::AddSplitItems(*AddMenuItem(*split, "Key Min"), true, map->KeyMin,
                          Action([](TValueMap& m, int32_t n) { m.SetKeyMin(uint8_t(n)); }));
    themes::AddSplitItems(*AddMenuItem(*split, "Key Max"), true, map->KeyMax,
                          Action([](TValueMap& m, int32_t n) { m.SetKeyMax(uint8_t(n)); }));
    themes::AddSplitItems(*AddMenuItem(*split, "Vel Min"), false, map->VelocityMin,
                          Action([](TValueMap& m, int32_t n) { m.SetVelocityMin(uint8_t(n)); }));
    themes::AddSplitItems(*AddMenuItem(*split, "Vel Max"), false, map->VelocityMax,
                          Action([](TValueMap& m, int32_t n) { m.SetVelocityMax(uint8_t(n)); }));

    AddMenuItem(menu, "Reset", 0, false, Action([](TValueMap& m, int32_t) { m.Reset(); }));
    AddMenuItem(menu, "Smooth", 1, false, Action([](TValueMap& m, int32_t) { m.SmoothOrRoughen(0, 1); }));
    AddMenuItem(menu, "Rough", 1, false, Action([](TValueMap& m, int32_t) { m.SmoothOrRoughen(1, 1); }));
    TMenuItemModel* compose = AddMenuItem(menu, "Compose");
    static const char* const kShapes[] = {"Sin",
                                          "Sin 0.5",
                                          "Sin 0.25",
                                          "Sin 2",
                                          "Linear Up",
                                          "Linear Down",
                                          "Negative Curve Up",
                                          "Negative Curve Down",
                                          "Negative Curve Up 2",
                                          "Negative Curve Down 2",
                                          "Positive Curve Up",
                                          "Positive Curve Down",
                                          "Positive Curve Up 2",
                                          "Positive Curve Down 2",
                                          "Random",
                                          "Random Linear",
                                          "Random Cubic",
                                          "Alternating A",
                                          "Alternating B"};
    for (int32_t k = 0; k < int32_t(std::size(kShapes)); ++k)
        AddMenuItem(*compose, kShapes[k], k, false, Action([](TValueMap& m, int32_t tag) { m.Compose(tag); }));
    // The query is shown before the bracket; only the change itself is inside it.
    AddMenuItem(menu, "Caption", 0, false, Action([this](TValueMap& m, int32_t) {
                    std::string text = m.Caption;
                    if (!AskText("Enter caption...", "New caption", text)) return;
                    BeginEdit();
                    struct End {
                        TSPThemeGUIControl* c;
                        ~End() { c->EndEdit(); }
                    } end{this};
                    m.SetCaption(text);
                }));
    themes::AddMenuSeparator(menu);
    AddMenuItem(menu, "Copy", 0, false, Action([](TValueMap& m, int32_t) { m.CopyToClipboard(); }, false, false));
    AddMenuItem(menu, "Paste", 0, false, Action([](TValueMap& m, int32_t) { m.PasteFromClipboard(); }))->Enabled =
        ValueMapClipboardHasData();
    AddMenuItem(menu, "Open", 0, false, Action([](TValueMap& m, int32_t) { m.OpenWithDialog(); }));
    AddMenuItem(menu, "Save", 0, false, Action([](TValueMap& m, int32_t) { m.SaveWithDialog(); }, false, true));
    AddMenuItem(menu, "Whats This?", 0, false,
                Action([](TValueMap&, int32_t) { ShowInfoMessage(kInfoText); }, false, false));
}

/*
 * Draws and drives the theme's buttons, an XY pad and two editors that act on a press, one for a
 * picture and one for a text. The buttons share PaintButton and differ in what makes them look
 * active and in what a click does: call a handler, switch a group page or open a menu. The pad and
 * the editors ask their owner for the data through OnGetData whenever they paint or run a command,
 * and report edits with DoChange. They paint into rectangles that Changed computes, so Changed has
 * to run after a move or resize.
 */
#include "themes/button_controls.h"

#include <algorithm>

#include "foundation/conversions.h"
#include "platform/user_interface.h"
#include "themes/editor_support.h"
#include "themes/theme_drawing.h"

// ---- buttons ----

TSPThemeGUIButton::TSPThemeGUIButton(TSPThemeGUIControl* parent) : TSPThemeGUIControl(parent)
{
    Layer = 1;
    HideCursor = false;
}

// ThemeControl is a cached pointer to an entry of the theme's Buttons, so it is looked up again
// after the base has handled the index. A null entry is allowed; PaintButton then draws a
// placeholder.
void TSPThemeGUIButton::SetStyleIndex(int32_t index)
{
    TSPThemeGUIControl::SetStyleIndex(index);
    ThemeControl = LookUpEntry(&TSPTheme::Buttons);
}

void TSPThemeGUIButton::Changed()
{
    // Passing the current index again looks the style entry up anew, which matters when the theme
    // changed but the index did not.
    SetStyleIndex(StyleIndex);
    UpdatePosition();
}

void TSPThemeGUIButton::PaintButton(TCanvas& canvas, bool active)
{
    KRect rect = BoundsRect();
    if (!ThemeControl) {
        DrawNoThemeControl(canvas, rect);
        return;
    }
    DrawButton(*ThemeControl, canvas, rect, active, "", GetCaption(), PaintedRect);
    // After drawing, the control takes on the size that rect then has, so Width and Height follow
    // what was drawn. Nothing is written when they already agree.
    if (rect.Width() != Width || rect.Height() != Height) {
        Width = rect.Width();
        Height = rect.Height();
    }
}

void TSPThemeGUIButton::Paint(TCanvas& canvas) { PaintButton(canvas, Down); }

void TSPThemeGUIButton::Click(int32_t, uint32_t)
{
    if (OnClick) OnClick(this);
}

// The button looks active while its own page is the group's active one; Down plays no part.
void TSPThemeGUINoteBookButton::Paint(TCanvas& canvas) { PaintButton(canvas, PageIndex == ActivePage); }

// Two panels take part. The direct parent is given the new page first, then the panel reached by
// climbing Levels more steps shows it. With Levels 0 that is the parent again; with Levels 2 it is
// the parent of the parent's parent. The climb stops early at the topmost control, and an ancestor
// that is not a panel is passed over.
void TSPThemeGUINoteBookButton::Click(int32_t, uint32_t)
{
    if (!Parent) return;
    if (TSPThemeGUIPanel* panel = Parent->AsPanel()) panel->SetGroupPage(GroupKey, PageIndex);
    TSPThemeGUIControl* target = Parent;
    for (int32_t i = 0; i < Levels && target->Parent; ++i)
        target = target->Parent;
    if (TSPThemeGUIPanel* panel = target->AsPanel()) panel->ShowGroupPage(GroupKey, PageIndex);
    // A FrameKey of -1 asks for no refresh. Otherwise the refresh receives the group's frame if
    // the body knows it, and null if not.
    if (FrameKey != -1 && Body) {
        KRect frame;
        const bool known = Body->GetGroupFrame(FrameKey, frame);
        Body->Refresh(true, true, true, known ? &frame : nullptr);
    }
}

// The owner fills the new menu before it pops up at the button's top left corner, and learns
// whether the left button was used, so it can offer different items.
void TSPThemeGUISubPresetsButton::ShowMenu(int32_t button)
{
    if (!OnFillMenu || !Body) return;
    TMenuItemModel& menu = Body->NewPopupMenu();
    OnFillMenu(this, menu, button == mbLeft);
    PopupBodyMenu({AbsLeft, AbsTop});
}

void TSPThemeGUISubPresetsButton::Click(int32_t button, uint32_t) { ShowMenu(button); }

TSPThemeGUIPopupButton::TSPThemeGUIPopupButton(TSPThemeGUIControl* parent) : TSPThemeGUISubPresetsButton(parent)
{
    // Paint passes Down on as the active look, so this button is drawn active from the start.
    Down = true;
}

void TSPThemeGUIPopupButton::Click(int32_t button, uint32_t)
{
    try {
        // An exception from the owner's fill handler leaves ShowMenu before it reaches the popup
        // call.
        ShowMenu(button);
    } catch (...) {
        // A menu that cannot be filled shows nothing; the editor goes on.
    }
}

// ---- XY pad ----

TSPThemeGUIMultiController::TSPThemeGUIMultiController(TSPThemeGUIControl* parent) : TSPThemeGUIControl(parent)
{
    Layer = 2;
}

void TSPThemeGUIMultiController::Changed()
{
    UpdatePosition();
    Outer = BoundsRect();
    // Values are measured inside Inner, so a drag that ends in the two pixel margin gives exactly
    // 0 or 1.
    Inner = {Outer.Left + 2, Outer.Top + 2, Outer.Right - 2, Outer.Bottom - 2};
}

namespace {

void VerticalLine(TCanvas& canvas, int32_t x, int32_t top, int32_t bottom)
{
    canvas.MoveTo(x, top);
    canvas.LineTo(x, bottom);
}

void HorizontalLine(TCanvas& canvas, int32_t y, int32_t left, int32_t right)
{
    canvas.MoveTo(left, y);
    canvas.LineTo(right, y);
}

} // namespace

void TSPThemeGUIMultiController::Paint(TCanvas& canvas)
{
    PaintedRect = Outer;
    if (OnGetData) {
        // The handler receives the address of Values and has to write through it, at most four
        // floats. A different pointer stored in data is not read back.
        void* data = Values.data();
        OnGetData(this, data, 0);
    }
    // Pen, brush and font are copied here and put back at the end, so the next control finds the
    // canvas as it was.
    const TPen pen = canvas.Pen;
    const TBrush brush = canvas.Brush;
    const TFont font = canvas.Font;
    canvas.Brush = {RGB(144, 144, 164), bsSolid};
    canvas.FillRect(Outer);
    canvas.Pen = {clBlack, 1, psSolid, pmCopy};
    canvas.Brush.Style = bsClear;
    canvas.Ellipse(Inner.Left + 24, Inner.Top + 24, Inner.Right - 25, Inner.Bottom - 25);
    const int32_t w = Inner.Right - Inner.Left, h = Inner.Bottom - Inner.Top;
    VerticalLine(canvas, Inner.Left + RoundF(float(w) * 0.5f), Inner.Top, Inner.Bottom - 1);
    HorizontalLine(canvas, Inner.Bottom - RoundF(float(h) * 0.5f), Inner.Left, Inner.Right - 1);
    canvas.Font = FontSpec{"Arial", 8, 0, clWhite};
    auto letter = [&](const char* text, int32_t x, int32_t y) { canvas.TextOut(x, y, text); };
    const int32_t ow = Outer.Right - Outer.Left, oh = Outer.Bottom - Outer.Top;
    // Mode 2 labels the two axes; every other mode names the four corners instead.
    if (Mode == 2) {
        letter("Y", Outer.Left + ow / 2 + 4, Outer.Top + 2);
        letter("X", Outer.Right - canvas.TextWidth("X") - 4, Outer.Top + oh / 2 - canvas.TextHeight("X") - 2);
    } else {
        letter("A", Outer.Left + 1, Outer.Top + 1);
        letter("B", Outer.Right - canvas.TextWidth("B") - 2, Outer.Top + 1);
        letter("C", Outer.Left + 1, Outer.Bottom - canvas.TextHeight("C") - 1);
        letter("D", Outer.Right - canvas.TextWidth("D") - 2, Outer.Bottom - canvas.TextHeight("D") - 1);
    }
    canvas.Pen.Color = clWhite;
    VerticalLine(canvas, Inner.Left + RoundF(float(w) * Values[0]), Inner.Top, Inner.Bottom - 1);
    HorizontalLine(canvas, Inner.Bottom - RoundF(float(h) * Values[1]), Inner.Left, Inner.Right - 1);
    canvas.Pen = pen;
    canvas.Brush = brush;
    canvas.Font = font;
}

void TSPThemeGUIMultiController::MouseDown(int32_t, uint32_t, int32_t x, int32_t y, bool& handled)
{
    if (Capture(x, y, handled)) StartDrag(x, y);
}

void TSPThemeGUIMultiController::MouseMove(uint32_t, int32_t x, int32_t y, bool& handled)
{
    if (!DragMove(x, y, handled)) return;
    Reporting([&] { SetXY(x, y); });
    Invalidate(false);
}

// Turns a position into the first two values and leaves the other two alone. With Inner from 12 to
// 112 both ways, the point (37, 37) gives X 0.25 and Y 0.75, as Y grows upwards.
void TSPThemeGUIMultiController::SetXY(int32_t x, int32_t y)
{
    const int32_t w = Inner.Right - Inner.Left, h = Inner.Bottom - Inner.Top;
    // On a pad too small for its margins, Right lies left of Left. The inner max keeps the upper
    // bound from falling below the lower one, which std::clamp requires.
    x = std::clamp(x, Inner.Left, std::max(Inner.Left, Inner.Right));
    y = std::clamp(y, Inner.Top, std::max(Inner.Top, Inner.Bottom));
    // A side without extent yields 0 instead of a division by zero.
    Values[0] = w > 0 ? float(x - Inner.Left) / float(w) : 0.0f;
    Values[1] = h > 0 ? float(Inner.Bottom - y) / float(h) : 0.0f;
    DoChange();
    Invalidate(false);
}

void TSPThemeGUIMultiController::MouseUp(int32_t, uint32_t, int32_t, int32_t, bool& handled)
{
    CapturedControl = nullptr;
    handled = true;
    // A release without a press skips the step reset and EndUpdate, but it still frees the
    // capture, repaints and counts as handled.
    if (Pressed) {
        FineStepCounter = 0;
        EndUpdate();
    }
    PostRepaint(false);
    EndPress();
}

// ---- editors ----

void themes::PressEditor::Changed()
{
    UpdatePosition();
    Bounds = BoundsRect();
    TextRect = Bounds;
}

// Starts a press for both editors. They go on to their menu or dialog only on true, and then have
// to call Release themselves once it is done.
bool themes::PressEditor::Press(int32_t x, int32_t y, bool& handled)
{
    if (!IsShowing() || !Capture(x, y, handled)) return false;
    DownX = x;
    DownY = y;
    Pressed = true;
    Dragged = false;
    return true;
}

// The position is not used; the move only records that the press became a drag. Without a press,
// handled keeps its value.
void themes::PressEditor::MouseMove(uint32_t, int32_t, int32_t, bool& handled)
{
    if (!IsShowing() || !Pressed) return;
    handled = true;
    Dragged = true;
}

void themes::PressEditor::MouseUp(int32_t, uint32_t, int32_t, int32_t, bool& handled)
{
    if (!IsShowing()) return;
    Release();
    handled = true;
    if (themes::GUIHost* host = Host()) host->ShowCursor(true);
}

TSPThemeGUIOscImageEditor::TSPThemeGUIOscImageEditor(TSPThemeGUIControl* parent) : PressEditor(parent) { Layer = 2; }

void TSPThemeGUIOscImageEditor::Paint(TCanvas& canvas)
{
    PaintedRect = Bounds;
    themes::EditorImage* image = Image();
    // Without an image, or with one that holds no picture, the frame is filled white. A picture is
    // stretched to the frame whatever its proportions.
    const TBitmap* picture = image && image->HasPicture() ? image->Picture() : nullptr;
    if (!picture) {
        const TBrush brush = canvas.Brush;
        canvas.Brush = {clWhite, bsSolid};
        canvas.FillRect(Bounds);
        canvas.Brush = brush;
        return;
    }
    canvas.StretchDraw(Bounds, *picture);
}

// Every mouse button opens the menu; the button argument is ignored.
void TSPThemeGUIOscImageEditor::MouseDown(int32_t, uint32_t, int32_t x, int32_t y, bool& handled)
{
    if (!Press(x, y, handled)) return;
    if (!BuildImageMenu()) return; // stays captured until the release
    PopupBodyMenu({x, y});
    Release();
}

// Returns false without a body or an image. The menu is requested before the image is looked up,
// so a false result can leave a new menu with no items added.
bool TSPThemeGUIOscImageEditor::BuildImageMenu()
{
    if (!Body) return false;
    TMenuItemModel& menu = Body->NewPopupMenu();
    themes::EditorImage* image = Image();
    if (!image) return false;
    auto add = [&](const char* caption, void (TSPThemeGUIOscImageEditor::*action)()) {
        TMenuItemModel::TClick click;
        // The items capture this, so the control has to outlive the menu. A null action, as for
        // the separator, leaves the click handler empty.
        if (action) click = [this, action](const TMenuItemModel&) { (this->*action)(); };
        return themes::AddMenuItem(menu, caption, 0, false, std::move(click));
    };
    add("Store in file", &TSPThemeGUIOscImageEditor::ToggleStore)->Checked = image->StoreInFile();
    add("-", nullptr);
    add("Load", &TSPThemeGUIOscImageEditor::LoadImage);
    add("Save", &TSPThemeGUIOscImageEditor::SaveImage);
    add("Clear", &TSPThemeGUIOscImageEditor::ClearImage);
    return true;
}

void TSPThemeGUIOscImageEditor::ToggleStore()
{
    // The image is asked for again at the click, because the one seen while the menu was built may
    // be gone.
    themes::EditorImage* image = Image();
    if (!image) return;
    image->SetStoreInFile(!image->StoreInFile());
    DoChange();
    PostRepaint(false);
}

void TSPThemeGUIOscImageEditor::LoadImage()
{
    themes::EditorImage* image = Image();
    if (!image) return;
    // A cancelled or failed load is not reported as a change, though the repaint happens either
    // way.
    if (image->LoadWithDialog()) DoChange();
    PostRepaint(false);
}

void TSPThemeGUIOscImageEditor::SaveImage()
{
    themes::EditorImage* image = Image();
    if (!image) return;
    // A successful save also counts as a change.
    if (image->SaveWithDialog()) DoChange();
    PostRepaint(false);
}

void TSPThemeGUIOscImageEditor::ClearImage()
{
    themes::EditorImage* image = Image();
    if (!image) return;
    image->Clear();
    DoChange();
    PostRepaint(false);
}

TSPThemeGUITextEditor::TSPThemeGUITextEditor(TSPThemeGUIControl* parent) : PressEditor(parent) { Layer = 2; }

void TSPThemeGUITextEditor::Paint(TCanvas& canvas)
{
    PaintedRect = Bounds;
    const TPen pen = canvas.Pen;
    const TBrush brush = canvas.Brush;
    const TFont font = canvas.Font;
    const int32_t h = std::max(Bounds.Height(), 1);
    for (int32_t i = 0; i < Bounds.Height(); ++i) {
        // The background darkens row by row from full colour to about a fifth. At a height of 40,
        // row 0 has factor 1 and colour (44, 44, 88), and row 20 has factor 0.6 and colour (26,
        // 26, 53).
        const float f = 1.0f - float(i) * 0.8f / float(h);
        canvas.Brush = {RGB(uint8_t(RoundF(44 * f)), uint8_t(RoundF(44 * f)), uint8_t(RoundF(88 * f))), bsSolid};
        canvas.FillRect({Bounds.Left, Bounds.Top + i, Bounds.Right, Bounds.Top + i + 1});
    }
    if (const std::string* text = Text(); text && !text->empty()) {
        canvas.Font = FontSpec{"Arial", 8, 0, RGB(238, 255, 238)};
        canvas.Brush.Style = bsClear;
        // DrawText works on a copy, so TextRect stays as Changed set it.
        KRect r = TextRect;
        canvas.DrawText(*text, r, DT_WORDBREAK | DT_NOPREFIX);
    }
    canvas.Pen = pen;
    canvas.Brush = brush;
    canvas.Font = font;
}

// The right button offers the menu, any other goes straight to the dialog. Both ways end in
// Release.
void TSPThemeGUITextEditor::MouseDown(int32_t button, uint32_t, int32_t x, int32_t y, bool& handled)
{
    if (!Press(x, y, handled)) return;
    if (button == mbRight) {
        if (BuildTextMenu()) PopupBodyMenu({x, y});
    } else {
        EditText();
    }
    Release();
}

bool TSPThemeGUITextEditor::BuildTextMenu()
{
    if (!Body) return false;
    TMenuItemModel& menu = Body->NewPopupMenu();
    if (!Text()) return false;
    themes::AddMenuItem(menu, "Clear", 0, false, [this](const TMenuItemModel&) { ClearText(); });
    themes::AddMenuItem(menu, "Edit", 0, false, [this](const TMenuItemModel&) { EditText(); });
    return true;
}

void TSPThemeGUITextEditor::ClearText()
{
    std::string* text = Text();
    if (!text) return;
    text->clear();
    DoChange();
    PostRepaint(false);
}

void TSPThemeGUITextEditor::EditText()
{
    std::string* text = Text();
    if (!text) return;
    // The dialog edits a copy, so cancelling leaves the owner's text untouched.
    std::string value = *text;
    if (!AskText("Enter Text", "Enter text...", value)) return;
    // The owner may have dropped its text while the dialog was open.
    if ((text = Text()) == nullptr) return;
    *text = value;
    // Confirming the dialog is reported as a change even if the text is the same as before.
    DoChange();
    PostRepaint(false);
}

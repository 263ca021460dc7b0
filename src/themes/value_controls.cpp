/*
 * Draws the value controls and turns mouse input into new values. A press either captures the
 * mouse for a drag or opens the choice menu or dialog, moves report values as they go, and the
 * release ends the press. Faders, switches, meters and labels choose their theme entry in
 * SetStyleIndex, which their Changed runs again, so changes to the look flags take effect there.
 * Faders and switches paint through PaintEntry, which also takes over the size that the drawing
 * reports. CreateKindControl builds the control and sets its flags from a numeric kind.
 */
#include "themes/value_controls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "foundation/conversions.h"
#include "themes/editor_support.h"
#include "themes/theme_drawing.h"

namespace {

// An empty string counts as blank too, since the search then finds nothing; a text holding a line
// break does not.
bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// Applies the control's text placement to the entry while it paints.
class StyleOverride {
public:
    StyleOverride(TSPThemeControl& entry, uint8_t align, uint8_t layout) : entry_(entry)
    {
        entry_.BeginStyleOverride();
        // The value 3 means "leave as the entry has it"; any other value replaces the entry's
        // setting until the destructor ends the override.
        if (align != 3) entry_.Background.Alignment = align;
        if (layout != 3) entry_.Background.Layout = layout;
    }
    // Ending the override in the destructor restores the entry even when the drawing throws.
    ~StyleOverride() { entry_.EndStyleOverride(); }

private:
    TSPThemeControl& entry_;
};

} // namespace

// ---- controller ----

TSPThemeGUIController::TSPThemeGUIController(TSPThemeGUIControl* parent) : TSPThemeGUIControl(parent) { Layer = 2; }

void TSPThemeGUIController::MouseDown(int32_t, uint32_t, int32_t x, int32_t y, bool& handled)
{
    if (!Capture(x, y, handled)) return;
    // An armed body turns this press into a pick: DoChange runs with Picking set, so handlers can
    // tell it from a value change, and the value stays as it is. Both flags are then cleared, so
    // one arming serves one press.
    if (Body && Body->PickArmed) {
        Body->Picking = true;
        DoChange();
        Body->Picking = false;
        Body->PickArmed = false;
        Release();
        return;
    }
    // A menu press releases the mouse and returns before StartDrag, so no drag begins under the
    // open menu. When BuildChoiceMenu has nothing to fill, no popup opens, but the release still
    // happens.
    if (ChoiceMenu) {
        if (ChoiceDialog)
            ShowChoiceDialog();
        else if (BuildChoiceMenu())
            PopupBodyMenu({AbsLeft, AbsTop});
        Release();
        return;
    }
    StartDrag(x, y);
}

void TSPThemeGUIController::MouseMove(uint32_t shift, int32_t x, int32_t y, bool& handled)
{
    // The drag is relative and vertical: each step measures from the last one, so the
    // mouse can travel without limit while the cursor is hidden.
    if (!DragMove(x, y, handled)) return;
    const float range = MaxValue - MinValue;
    const float current = GetValue();
    float v = current;
    const int32_t reference = LastY;
    const int32_t d = reference - y;
    // The test keeps a zero, negative or non-finite Step out of the divisions below; such a
    // control moves smoothly instead.
    const bool quantised = std::isfinite(Step) && Step > 0;
    if (d != 0) {
        // A travel of 255 pixels covers the whole range: on a range of 0 to 1, 51 pixels give 0.2.
        float delta = range * float(std::abs(d)) / 255.0f;
        if (quantised && Step == std::trunc(Step)) delta = float(RoundF(delta + 0.5f));
        if (!quantised)
            v = d > 0 ? v + delta : v - delta;
        else if (d > 0)
            v = float(RoundF((v + delta) / Step) + 1) * Step;
        else
            v = float(RoundF((v - delta) / Step) - 1) * Step;
    }
    // The extra step can pass either end of the range, so the result is cut back here. The clamp
    // needs MinValue to be no greater than MaxValue.
    v = std::clamp(v, MinValue, MaxValue);
    // With Shift held the distance no longer counts, just the direction: a move is worth one Step
    // from the value before it. A move with no vertical travel keeps the value.
    if (shift & ssShift) {
        if (FineStepCounter < 4) {
            if (y < reference)
                v = current + Step;
            else if (y > reference)
                v = current - Step;
        } else {
            // Four moves step and the fifth holds the value, which slows the fine drag down.
            v = current;
        }
        v = std::clamp(v, MinValue, MaxValue);
        // The counter runs from 0 to 4: the held move takes it to 5, which wraps to 0 and lets the
        // next four moves step again.
        if (++FineStepCounter > 4) FineStepCounter = 0;
    }
    ReportValue(v);
    LastY = y;
}

void TSPThemeGUIController::MouseUp(int32_t button, uint32_t, int32_t, int32_t, bool& handled)
{
    // The capture is dropped and the event marked as handled even when this control was not
    // pressed.
    CapturedControl = nullptr;
    handled = true;
    if (Pressed) {
        FineStepCounter = 0;
        if (Toggles()) {
            // Toggling controls flip around the middle, so 0.3 becomes 1 and 0.7 becomes 0. This
            // is tested before Dragged, so the release flips the value whether or not the mouse
            // moved.
            ReportValue(GetValue() < 0.5f ? 1.0f : 0.0f);
        } else if (!Dragged) {
            // A click without a drag steps the value: up with the left button, down with any
            // other.
            const float v = button == mbLeft ? GetValue() + Step : GetValue() - Step;
            ReportValue(std::clamp(v, MinValue, MaxValue));
        }
        // The update closes after the last value is reported, and just for a real press, so a
        // stray release does not close an update it never opened.
        EndUpdate();
    }
    EndPress();
}

void TSPThemeGUIController::PickChoice(int32_t index, int32_t last)
{
    CapturedControl = nullptr;
    // An update still open from the press is discarded, so that the pair below starts from a count
    // of zero and its EndUpdate closes the change.
    if (IsUpdating()) UpdateCount = 0;
    BeginUpdate();
    // The index is spread over 0 to 1: text 2 of five has last = 4 and gives 0.5. The menu and the
    // dialog reverse this with GetValue() * last to find the current text.
    ReportValue(last > 0 ? float(index) / float(last) : 0.0f);
    EndUpdate();
}

int32_t TSPThemeGUIController::FetchChoices(TCtrlChoicesArray& choices)
{
    int32_t count = 0;
    // Callers must check OnGetChoices first, as both do here; it is called without a test. The
    // clamp turns a negative count into 0 and keeps later indexing inside the array.
    OnGetChoices(this, choices, count);
    return std::clamp(count, 0, int32_t(choices.size()));
}

bool TSPThemeGUIController::BuildChoiceMenu()
{
    // The popup menu belongs to the body, so without one, or without a source of texts, there is
    // nothing to fill and MouseDown opens no popup.
    if (!OnGetChoices || !Body) return false;
    TMenuItemModel& menu = Body->NewPopupMenu();
    TCtrlChoicesArray choices;
    const int32_t count = FetchChoices(choices);
    const int32_t last = count - 1;
    const int32_t current = RoundF(GetValue() * float(last));
    int32_t shown = 0;
    for (int32_t k = 0; k < count; ++k) {
        // Blank texts are left out, but the others keep their original index as Tag. With the
        // texts "A", blank and "C", the item "C" has Tag 2 and picks 2 / 2 = 1.
        if (IsBlank(choices[size_t(k)])) continue;
        TMenuItemModel* item =
            themes::AddMenuItem(menu, choices[size_t(k)], k, current == k,
                                [this, last](const TMenuItemModel& clicked) { PickChoice(clicked.Tag, last); });
        // Break falls on the 28th and 55th shown items and so on; it counts shown items rather
        // than k, so skipped blanks do not shift it.
        item->Break = shown > 0 && shown % 27 == 0;
        ++shown;
    }
    return true;
}

void TSPThemeGUIController::ShowChoiceDialog()
{
    if (!OnGetChoices) return;
    TCtrlChoicesArray choices;
    const int32_t count = FetchChoices(choices);
    if (count == 0) return;
    themes::GUIHost* host = Host();
    if (!host) return;
    std::vector<std::string> texts;
    // Runs parallel to texts and maps a row of the dialog back to the owner's index, which differs
    // once a blank text has been skipped.
    std::vector<int32_t> indexes;
    const int32_t current = RoundF(GetValue() * float(count - 1));
    // Goes in as the row to preselect and comes back as the row chosen. It stays 0, the first row,
    // when the current text is blank.
    int32_t selected = 0;
    for (int32_t k = 0; k < count; ++k) {
        if (IsBlank(choices[size_t(k)])) continue;
        if (k == current) selected = int32_t(texts.size());
        texts.push_back(choices[size_t(k)]);
        indexes.push_back(k);
    }
    if (texts.empty()) return;
    if (!host->ChooseFromList(texts, selected, {AbsLeft, AbsTop})) return;
    // The row comes from the host, so it is checked before it indexes the vector.
    if (selected < 0 || selected >= int32_t(texts.size())) return;
    PickChoice(indexes[size_t(selected)], count - 1);
}

// ---- fader ----

TSPThemeGUIFader::TSPThemeGUIFader(TSPThemeGUIControl* parent) : TSPThemeGUIController(parent)
{
    StyleIndex = 1;
    ShowCaption = true;
    ShowValue = true;
}

void TSPThemeGUIFader::Changed()
{
    // The cursor hides during a fader's drag, which is relative; a switch sets this to false
    // instead.
    HideCursor = true;
    SetStyleIndex(StyleIndex);
    UpdatePosition();
}

void TSPThemeGUIFader::SetStyleIndex(int32_t index)
{
    TSPThemeGUIControl::SetStyleIndex(index);
    // ValueBox wins over Linear, and Horizontal matters just for linear faders. A fader with
    // neither ValueBox nor Linear is a knob.
    if (ValueBox)
        ThemeControl = LookUpEntry(&TSPTheme::ValueEdits);
    else if (Linear)
        ThemeControl = LookUpEntry(Horizontal ? &TSPTheme::HorizontalSliders : &TSPTheme::VerticalSliders);
    else
        ThemeControl = LookUpEntry(&TSPTheme::Knobs);
}

std::string TSPThemeGUIFader::ValueText()
{
    if (!ShowValue) return {};
    std::string text;
    // The owner's text replaces the number entirely, even when the owner leaves it empty. Without
    // a callback, 0.5 shows as "0.50".
    if (OnGetValueText) {
        OnGetValueText(this, text, GetValue());
        return text;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", double(GetValue()));
    return buffer;
}

namespace {

// Paints through the entry, adopting the size the drawing reports.
template <typename Draw> void PaintEntry(TSPThemeGUIControl& c, TCanvas& canvas, Draw draw)
{
    KRect bounds = c.BoundsRect();
    if (!c.ThemeControl) {
        DrawNoThemeControl(canvas, bounds);
        return;
    }
    {
        // The inner block ends the override before the size is adopted. The draw callback must
        // take the bounds by reference, or the size it reports is lost.
        StyleOverride override(*c.ThemeControl, c.TextAlign, c.TextLayout);
        draw(*c.ThemeControl, bounds);
    }
    // Writing the size back makes the next BoundsRect agree with what was drawn.
    if (bounds.Width() != c.Width || bounds.Height() != c.Height) {
        c.Width = bounds.Width();
        c.Height = bounds.Height();
    }
}

} // namespace

void TSPThemeGUIFader::Paint(TCanvas& canvas)
{
    if (!IsShowing()) return;
    const std::string caption = ShowCaption ? GetCaption() : std::string();
    const std::string text = ValueText();
    PaintEntry(*this, canvas, [&](TSPThemeControl& entry, KRect& bounds) {
        if (ValueBox) {
            // A value box draws as a button, and its Highlight flag takes the place of the
            // switch's on state.
            DrawButton(entry, canvas, bounds, Highlight, caption, text, PaintedRect);
        } else if (auto* fader = dynamic_cast<TSPThemeFader*>(&entry)) {
            // GetPercent is scaled to a fraction: 75 becomes 0.75. An entry that is not a
            // TSPThemeFader gets the placeholder below, where PaintedRect has to be set by hand.
            DrawFader(*fader, canvas, bounds, ThumbRect, GetPercent() * 0.01f, text, caption, PaintedRect);
        } else {
            DrawNoThemeControl(canvas, bounds);
            PaintedRect = bounds;
        }
    });
}

// ---- zoom knob ----

void TSPThemeGUIEZoom::MouseDown(int32_t button, uint32_t shift, int32_t x, int32_t y, bool& handled)
{
    // The left button works the knob as in any fader. Any other button opens the zoom menu if the
    // press is inside, and the mouse is released so that no drag follows.
    if (button == mbLeft) {
        TSPThemeGUIFader::MouseDown(button, shift, x, y, handled);
        return;
    }
    if (!Inside(x, y)) return;
    BuildZoomMenu();
    PopupBodyMenu({AbsLeft, AbsTop});
    handled = true;
    Release();
}

void TSPThemeGUIEZoom::MouseMove(uint32_t shift, int32_t x, int32_t y, bool& handled)
{
    // The test stops moves that belong to no press of this knob from reaching the drag code.
    if (Pressed) TSPThemeGUIFader::MouseMove(shift, x, y, handled);
}

void TSPThemeGUIEZoom::MouseUp(int32_t button, uint32_t shift, int32_t x, int32_t y, bool& handled)
{
    if (button == mbLeft) TSPThemeGUIFader::MouseUp(button, shift, x, y, handled);
}

void TSPThemeGUIEZoom::BuildZoomMenu()
{
    if (!Body) return;
    TMenuItemModel& menu = Body->NewPopupMenu();
    // Matches no entry of the table, so without OnGetZoom no item is ticked.
    float zoom = -1000;
    if (OnGetZoom) OnGetZoom(this, zoom);
    const int32_t current = RoundF(zoom);
    // The note values count a quarter as 120, so a whole is 480 and an eighth triplet 120 / 3 =
    // 40. The entries named by digits carry just that number, and "-" marks a separator, whose
    // value is unused.
    static const struct {
        const char* caption;
        int32_t value;
    } kItems[] = {{"Whole", 480},
                  {"Half", 240},
                  {"Quarter", 120},
                  {"Eighth", 60},
                  {"Eighth Triplet", 40},
                  {"Sixteenth", 30},
                  {"Sixteenth Triplet", 20},
                  {"Thirty Second", 15},
                  {"Thirty Second Triplet", 10},
                  {"-", 0},
                  {"Whole*8", 3840},
                  {"Whole*4", 1920},
                  {"Whole*2", 960},
                  {"-", 0},
                  {"1000", 1000},
                  {"500", 500},
                  {"250", 250},
                  {"32", 32},
                  {"16", 16},
                  {"8", 8},
                  {"4", 4},
                  {"2", 2},
                  {"1", 1}};
    for (const auto& entry : kItems) {
        if (std::string_view(entry.caption) == "-")
            themes::AddMenuSeparator(menu);
        else
            themes::AddMenuItem(menu, entry.caption, entry.value, entry.value == current,
                                [this](const TMenuItemModel& clicked) { ZoomClick(clicked); });
    }
}

void TSPThemeGUIEZoom::ZoomClick(const TMenuItemModel& item)
{
    float value = float(item.Tag);
    // The knob's own value is not set here; applying the zoom is up to the handler. It receives a
    // local copy, so changing that has no effect on the item.
    if (OnZoomSelect) OnZoomSelect(this, value);
    PostRepaint(false);
}

// ---- switch ----

TSPThemeGUISwitch::TSPThemeGUISwitch(TSPThemeGUIControl* parent) : TSPThemeGUIController(parent)
{
    StyleIndex = 0;
    Linear = true;
    Horizontal = true;
    ValueBox = false;
    MinValue = 0;
    MaxValue = 2.0f;
    Step = 1.0f;
    ShowCaption = true;
}

void TSPThemeGUISwitch::Changed()
{
    HideCursor = false;
    SetStyleIndex(StyleIndex);
    UpdatePosition();
}

void TSPThemeGUISwitch::SetStyleIndex(int32_t index)
{
    TSPThemeGUIControl::SetStyleIndex(index);
    if (ValueBox) {
        // Choosing the value box look turns the value text on, so a ShowValue cleared earlier does
        // not survive this call.
        ShowValue = true;
        ThemeControl = LookUpEntry(&TSPTheme::ValueEdits);
    } else {
        ThemeControl = LookUpEntry(&TSPTheme::Switches);
    }
}

void TSPThemeGUISwitch::Paint(TCanvas& canvas)
{
    const bool on = RoundF(GetValue()) >= 1;
    const std::string caption = ShowCaption ? GetCaption() : std::string();
    PaintEntry(*this, canvas, [&](TSPThemeControl& entry, KRect& bounds) {
        if (ValueBox) {
            std::string text;
            if (ShowValue) {
                if (OnGetValueText)
                    OnGetValueText(this, text, GetValue());
                else
                    text = on ? "Off" : "On"; // names the action a click takes
            }
            DrawButton(entry, canvas, bounds, on, caption, text, PaintedRect);
        } else {
            static const std::string kItems[3];
            // The position runs against the value: on is passed as 0 and off as 1.
            DrawSwitch(entry, canvas, bounds, true, ThumbRect, 2, on ? 0 : 1, caption, kItems, PaintedRect);
        }
    });
}

// ---- level meter and label ----

TSPThemeGUIVUMeter::TSPThemeGUIVUMeter(TSPThemeGUIControl* parent) : TSPThemeGUIControl(parent)
{
    Layer = 2;
    StyleIndex = 1;
    Linear = true;
    Horizontal = false;
}

void TSPThemeGUIVUMeter::Changed()
{
    SetStyleIndex(StyleIndex);
    UpdatePosition();
}

void TSPThemeGUIVUMeter::SetStyleIndex(int32_t index)
{
    TSPThemeGUIControl::SetStyleIndex(index);
    // Horizontal plays no part for a LED; it just chooses between the two meter tables.
    if (!Linear)
        ThemeControl = LookUpEntry(&TSPTheme::Leds);
    else
        ThemeControl = LookUpEntry(Horizontal ? &TSPTheme::HorizontalMeters : &TSPTheme::VerticalMeters);
}

TSPThemeGUILabel::TSPThemeGUILabel(TSPThemeGUIControl* parent) : TSPThemeGUIControl(parent)
{
    Layer = 1;
    StyleIndex = 0;
    Width = 210;
    Height = 28;
}

void TSPThemeGUILabel::Changed()
{
    SetStyleIndex(StyleIndex);
    UpdatePosition();
}

void TSPThemeGUILabel::SetStyleIndex(int32_t index)
{
    TSPThemeGUIControl::SetStyleIndex(index);
    ThemeControl = LookUpEntry(&TSPTheme::Labels);
}

void TSPThemeGUILabel::Paint(TCanvas& canvas)
{
    KRect rect = BoundsRect();
    if (!ThemeControl) {
        DrawNoThemeControl(canvas, rect);
        return;
    }
    ThemeControl->DrawLabel(canvas, rect, GetCaption());
    // Unlike PaintEntry, the label records the painted rectangle but leaves Width and Height
    // alone.
    PaintedRect = rect;
}

namespace themes {

TSPThemeGUIControl* CreateKindControl(int32_t kind, TSPThemeGUIControl* parent)
{
    // The flags are plain assignments and pick no theme entry; that waits for SetStyleIndex or
    // Changed. With ChoiceMenu set, a press opens the popup menu unless ChoiceDialog is set as
    // well.
    auto fader = [&](bool linear, bool horizontal, bool box, bool menu) {
        auto* c = new TSPThemeGUIFader(parent);
        c->Linear = linear;
        c->Horizontal = horizontal;
        c->ValueBox = box;
        c->ChoiceMenu = menu;
        return c;
    };
    auto meter = [&](bool linear, bool horizontal) {
        auto* c = new TSPThemeGUIVUMeter(parent);
        c->Linear = linear;
        c->Horizontal = horizontal;
        return c;
    };
    auto toggle = [&](bool box, bool menu) {
        auto* c = new TSPThemeGUISwitch(parent);
        c->ValueBox = box;
        c->ChoiceMenu = menu;
        c->SetStep(1);
        return c;
    };
    switch (kind) {
    case ckKnob:
        return fader(false, false, false, false);
    case ckVerticalSlider:
        return fader(true, false, false, false);
    case ckHorizontalSlider:
        return fader(true, true, false, false);
    case ckVerticalMeter:
        return meter(true, false);
    case ckHorizontalMeter:
        return meter(true, true);
    case ckLed:
        return meter(false, false);
    case ckSwitch:
        return toggle(false, false);
    case ckValueBox:
        return fader(false, false, true, false);
    case ckChoiceBox:
        return fader(false, false, true, true);
    case ckSwitchBox:
        return toggle(true, false);
    case ckSwitchChoiceBox:
        return toggle(true, true);
    // Kinds between the named ones, such as 2 or 3, end here as well as kind 27, so callers must
    // test for null.
    default:
        return nullptr;
    }
}

} // namespace themes

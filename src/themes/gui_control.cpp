/*
 * Runs a tree of drawn controls that share one window: a body at the root, panels inside it, and
 * value controls at the leaves. Painting uses two images: static layers go into a background
 * image, which is copied to a composed image before the dynamic layer is drawn on top. A single
 * control can then repaint by restoring its patch of background. Repaint requests travel through
 * posted messages, and DrawLock guards the images. Mouse events enter at the body and pass down
 * through the panels, with CapturedControl deciding who receives moves and releases during a
 * press.
 */
#include "themes/gui_control.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "foundation/conversions.h"
#include "themes/theme_drawing.h"

TSPThemeGUIControl* CapturedControl = nullptr;
// Set by the first control to supply a hint during a mouse move; the body clears it at the start
// of each move.
bool HintUpdated = false;
int32_t FineStepCounter = 0;

std::recursive_mutex& DrawLock()
{
    static std::recursive_mutex lock;
    return lock;
}

namespace themes {

TSPTheme* ThemeAt(int32_t index)
{
    if (!GlobalThemes || GlobalThemes->Count() == 0) return nullptr;
    const int32_t n = GlobalThemes->Count();
    // The double modulo also wraps negative indexes: with n = 3, index -1 gives (-1 + 3) % 3 = 2,
    // and index 4 gives 1.
    return GlobalThemes->Items(((index % n) + n) % n);
}

bool RectsMeet(const KRect& a, const KRect& b)
{
    // The comparisons are strict, so rectangles that only share an edge do not meet: 0..10 and
    // 10..20 give 10 < 10, which is false.
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

void CopyImageRect(const TBitmap& from, TBitmap& to, const KRect& rect)
{
    const int32_t l = std::max({rect.Left, 0}), t = std::max({rect.Top, 0});
    const int32_t r = std::min({rect.Right, from.Width(), to.Width()});
    const int32_t b = std::min({rect.Bottom, from.Height(), to.Height()});
    // Only the width needs this test, because a negative width would turn into a huge size_t in
    // memcpy. An empty height simply runs the loop zero times.
    if (r <= l) return;
    for (int32_t y = t; y < b; ++y)
        std::memcpy(to.ScanLine(y) + l, from.ScanLine(y) + l, size_t(r - l) * sizeof(uint32_t));
}

} // namespace themes

TSPThemeGUIControl* TGUIControlsList::Items(int32_t index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return (*this)[index];
}

// ---- control ----

TSPThemeGUIControl::TSPThemeGUIControl(TSPThemeGUIControl* parent) : Parent(parent)
{
    if (parent) parent->AddChild(this);
    TSPThemeGUIControl* root = this;
    while (root->Parent)
        root = root->Parent;
    // Null when the topmost ancestor is not a body. While a body itself is being constructed the
    // cast also yields null, since the object is still only a base control here; the body's
    // constructor sets the field afterwards.
    Body = dynamic_cast<TSPThemeGUIBody*>(root);
}

TSPThemeGUIControl::~TSPThemeGUIControl()
{
    // Requests still queued hold a handler bound to this object, so they must be withdrawn before
    // it goes away.
    CancelPostBacks(Handler());
    if (CapturedControl == this) CapturedControl = nullptr;
    // A control freed on its own leaves its panel's list.
    if (Parent) Parent->RemoveChild(this);
}

void TSPThemeGUIControl::SetParent(TSPThemeGUIControl* parent)
{
    if (Parent) Parent->RemoveChild(this);
    Parent = parent;
    if (Parent) Parent->AddChild(this);
}

void TSPThemeGUIControl::SetThemeIndex(int32_t index)
{
    ThemeIndex = index;
    Changed();
}

void TSPThemeGUIControl::DoChange()
{
    if (OnChange) OnChange(this);
}

// Asks up the chain of parents; a control without a parent counts as showing. The panel override
// adds the conditions that can hide a branch.
bool TSPThemeGUIControl::IsShowing()
{
    if (!Parent) return true;
    try {
        return Parent->IsShowing();
    } catch (...) {
        return true;
    }
}

void TSPThemeGUIControl::MouseDown(int32_t, uint32_t, int32_t x, int32_t y, bool& handled)
{
    if (!IsShowing()) return;
    // Another press while this control already holds the mouse is swallowed without restarting the
    // press.
    if (CapturedControl == this) {
        handled = true;
        return;
    }
    if (!Inside(x, y)) return;
    CapturedControl = this;
    handled = true;
    Pressed = true;
    Dragged = false;
}

void TSPThemeGUIControl::MouseMove(uint32_t, int32_t, int32_t, bool&)
{
    if (IsShowing() && Pressed) Dragged = true;
}

void TSPThemeGUIControl::MouseUp(int32_t button, uint32_t shift, int32_t, int32_t, bool&)
{
    if (!IsShowing()) return;
    Pressed = false;
    // Click runs while Dragged still has its value from the press, so an override can tell a drag
    // from a plain click. The capture is dropped only after it returns.
    Click(button, shift);
    Dragged = false;
    CapturedControl = nullptr;
}

// Relies on the parent's absolute position being current, so parents must be updated before their
// children. A parent at AbsLeft 100 and a Left of 8 give 108. Children are not updated from here.
void TSPThemeGUIControl::UpdatePosition()
{
    AbsTop = Parent ? Parent->AbsTop + Top : Top;
    AbsLeft = Parent ? Parent->AbsLeft + Left : Left;
}

float TSPThemeGUIControl::GetValue()
{
    float value = 0;
    if (OnGetValue) OnGetValue(this, value);
    return value;
}

// The value is not stored here: OnGetValue supplies it and OnSetValue receives the change. With
// Notify off or the control disabled, a differing value is not reported and only a repaint is
// queued.
void TSPThemeGUIControl::SetValue(float value)
{
    if (value == GetValue()) return;
    if (Notify && Enabled && OnSetValue) {
        float reported = value;
        OnSetValue(this, reported);
    }
    Invalidate(false);
}

float TSPThemeGUIControl::GetPercent()
{
    // Avoids dividing by zero for an empty range. Otherwise, with a range of -20 to 20, a value of
    // -10 gives 10 * 100 / 40 = 25.
    if (MaxValue == MinValue) return 0;
    return (GetValue() - MinValue) * 100 / (MaxValue - MinValue);
}

std::string TSPThemeGUIControl::GetCaption()
{
    std::string caption = Caption;
    if (OnGetCaption) OnGetCaption(this, caption);
    return caption;
}

// Brackets nest: the outermost BeginUpdate turns reporting off and the matching EndUpdate turns it
// on again. A surplus EndUpdate does nothing.
void TSPThemeGUIControl::BeginUpdate()
{
    if (UpdateCount == 0) Notify = false;
    ++UpdateCount;
}

void TSPThemeGUIControl::EndUpdate()
{
    if (UpdateCount > 0 && --UpdateCount == 0) Notify = true;
}

void TSPThemeGUIControl::CancelPress()
{
    // Closes the bracket that StartDrag opened. This must come before EndPress, which clears
    // Pressed, while the saved cursor position may be wiped only after EndPress has used it.
    if (Pressed) EndUpdate();
    if (CapturedControl == this) CapturedControl = nullptr;
    EndPress();
    // The button let go later does not move the cursor a second time.
    SavedCursorX = SavedCursorY = -1;
    Invalidate(false);
}

void TSPThemeGUIControl::BeginEdit()
{
    if (OnBeginEdit) OnBeginEdit();
}

void TSPThemeGUIControl::EndEdit()
{
    if (OnEndEdit) OnEndEdit();
}

void TSPThemeGUIControl::Invalidate(bool full)
{
    // The exchange tests and claims the flag in one step, so of several threads calling at once
    // only one posts. The flag comes back when the request is handled or ResetRepaint runs.
    if (!RepaintAllowed.exchange(false)) return;
    PostBack(1000, nullptr, full ? 1.0f : 0.0f, 0, Handler());
}

void TSPThemeGUIControl::PostRepaint(bool full)
{
    // Posts without testing the flag, so this request is queued even if another is waiting; later
    // Invalidate calls are held back until one is handled.
    RepaintAllowed = false;
    PostBack(1000, nullptr, full ? 1.0f : 0.0f, 0, Handler());
}

void TSPThemeGUIControl::HandlePostBack(const PostBackRequest& request)
{
    if (request.Code == 1000) {
        // The flag is raised before painting, so a change that arrives during the repaint can
        // queue another one.
        RepaintAllowed = true;
        Repaint(RoundF(request.Value) != 0);
    } else if (request.Code == 1001) {
        if (Body && Body->HintControl) Body->HintControl->CancelHint();
    }
}

themes::GUIHost* TSPThemeGUIControl::Host() { return Body ? Body->GetWindowHandle() : nullptr; }

// A full repaint marks the whole body dirty and leaves the redraw to its owner. A partial one
// restores the background under PaintedRect, paints this control over it, and sends just that
// rectangle to the host.
void TSPThemeGUIControl::Repaint(bool full)
{
    if (!IsShowing() || !Body) return;
    if (full) {
        Body->Refresh(true, true, false, nullptr);
        return;
    }
    themes::GUIHost* host = Host();
    if (!host) return;
    std::lock_guard lock(DrawLock());
    // Both edges at -1 mark a control with no painted area, so there is nothing to restore.
    if (PaintedRect.Left == -1 && PaintedRect.Right == -1) return;
    // A copy, so the area restored and the area sent to the host stay the same even if Paint
    // changes PaintedRect.
    const KRect rect = PaintedRect;
    themes::CopyImageRect(Body->GetBackgroundDC(), Body->ComposedImage, rect);
    {
        TCanvas& canvas = Body->ComposedImage.Canvas();
        themes::CanvasState saved(canvas);
        Paint(canvas);
    }
    host->PaintRect(rect);
}

void TSPThemeGUIControl::SetHint(const std::string& text)
{
    if (!Body || !Body->HintControl || Body->HintControl->Hint() == text) return;
    Body->HintControl->SetHint(text);
    // Cancelling the hint goes through the queue, so it happens after the current mouse event
    // rather than inside it.
    PostBack(1001, nullptr, 0, 0, Handler());
}

void TSPThemeGUIControl::UpdateHint()
{
    // Inner controls are asked before the panels around them, so the innermost hint stands and the
    // outer calls return here.
    if (HintUpdated) return;
    HintUpdated = true;
    std::string hint;
    if (OnGetHint) OnGetHint(this, hint);
    SetHint(hint);
}

// The member pointer selects which of the theme's lists to search, so one lookup serves different
// kinds of control.
TSPThemeControl* TSPThemeGUIControl::LookUpEntry(TSPThemeControlList TSPTheme::*list) const
{
    TSPTheme* theme = themes::ThemeAt(ThemeIndex);
    return theme ? (theme->*list).GetControl(StyleIndex) : nullptr;
}

void TSPThemeGUIControl::Release()
{
    CapturedControl = nullptr;
    Pressed = false;
    Dragged = false;
}

void TSPThemeGUIControl::PopupBodyMenu(TPoint at)
{
    // A non-null host implies a non-null Body, which makes the second test valid.
    if (themes::GUIHost* host = Host(); host && Body->PopupMenu) host->PopupMenu(Body->PopupMenu, at);
}

// Lets a value through during a drag, when StartDrag's bracket keeps Notify off. Notify always
// ends up false, whatever it was before, so this belongs inside such a bracket.
void TSPThemeGUIControl::Reporting(const std::function<void()>& change)
{
    Notify = true;
    struct Off {
        bool& notify;
        ~Off() { notify = false; }
    } off{Notify};
    change();
}

void TSPThemeGUIControl::ReportValue(float value)
{
    Reporting([&] { SetValue(value); });
}

bool TSPThemeGUIControl::DragMove(int32_t x, int32_t y, bool& handled)
{
    if (!Pressed) {
        Hover(x, y, handled);
        return false;
    }
    handled = true;
    Dragged = true;
    if (HideCursor)
        if (themes::GUIHost* host = Host()) host->ShowCursor(false);
    return true;
}

void TSPThemeGUIControl::EndPress()
{
    if (themes::GUIHost* host = Host()) {
        host->ShowCursor(true);
        // The position is negative when no drag was started or CancelPress wiped it; the cursor
        // then stays where it is.
        if (HideCursor && SavedCursorX >= 0) host->SetCursorPos({SavedCursorX, SavedCursorY});
    }
    Pressed = false;
    Dragged = false;
}

// False covers both a press outside and one that is already captured; handled tells them apart.
// Clearing the saved position keeps an old press point from being used before StartDrag sets a new
// one.
bool TSPThemeGUIControl::Capture(int32_t x, int32_t y, bool& handled)
{
    if (CapturedControl == this) {
        handled = true;
        return false;
    }
    if (!Inside(x, y)) return false;
    CapturedControl = this;
    handled = true;
    SavedCursorX = SavedCursorY = -1;
    return true;
}

void TSPThemeGUIControl::StartDrag(int32_t x, int32_t y)
{
    // Discards a bracket left open earlier, so that a single EndUpdate brings the count back to
    // zero and restores Notify.
    if (IsUpdating()) UpdateCount = 0;
    BeginUpdate();
    DownX = x;
    DownY = y;
    LastY = y;
    Pressed = true;
    Dragged = false;
    SavedCursorX = x;
    SavedCursorY = y;
}

void TSPThemeGUIControl::Hover(int32_t x, int32_t y, bool& handled)
{
    if (CapturedControl || !Inside(x, y)) return;
    handled = true;
    if (themes::GUIHost* host = Host()) host->ShowCursor(true);
}

// ---- panel ----

TSPThemeGUIPanel::TSPThemeGUIPanel(TSPThemeGUIControl* parent, const std::string& caption) : TSPThemeGUIControl(parent)
{
    Caption = caption;
    // Keeps panels out of the numbered layers; the paint and mouse code finds them through AsPanel
    // instead.
    Layer = -1;
    StyleIndex = 1;
    FrameOnly = false;
    ShowCaption = true;
}

TSPThemeGUIPanel::~TSPThemeGUIPanel() { FreeChildren(); }

void TSPThemeGUIPanel::FreeChildren()
{
    while (Children.Count() > 0) {
        TSPThemeGUIControl* child = Children[Children.Count() - 1];
        Children.Delete(Children.Count() - 1);
        // With the child off the list and its Parent cleared, its destructor does not call back
        // into this panel. The loop reads the count afresh each time.
        child->Parent = nullptr;
        delete child;
    }
}

void TSPThemeGUIPanel::AddChild(TSPThemeGUIControl* control) { Children.Add(control); }

void TSPThemeGUIPanel::RemoveChild(TSPThemeGUIControl* control) { Children.Remove(control); }

bool TSPThemeGUIPanel::IsShowing()
{
    // GroupKey 0 means the panel belongs to no group. With key 2, PageIndex 1 and ActivePage 0 it
    // is hidden, and a negative key hides it on every page. An inactive body hides all its panels,
    // which stops their painting and mouse routing.
    return TSPThemeGUIControl::IsShowing() && Visible && (GroupKey == 0 || (GroupKey > 0 && PageIndex == ActivePage)) &&
           Body && Body->Active;
}

void TSPThemeGUIPanel::SetStyleIndex(int32_t index)
{
    TSPThemeGUIControl::SetStyleIndex(index);
    ThemeControl = LookUpEntry(&TSPTheme::Surfaces);
}

// Setting the same style again looks the entry up anew, which picks up a changed ThemeIndex.
void TSPThemeGUIPanel::Changed() { SetStyleIndex(StyleIndex); }

void TSPThemeGUIPanel::SetPanelStyle(int32_t index)
{
    SetStyleIndex(index);
    ForChildren([&](TSPThemeGUIControl* c) { c->SetPanelStyle(index); });
}

void TSPThemeGUIPanel::ResetRepaint()
{
    RepaintAllowed = true;
    ForChildren([](TSPThemeGUIControl* c) { c->ResetRepaint(); });
}

void TSPThemeGUIPanel::SetThemeIndex(int32_t index)
{
    ThemeIndex = index;
    Changed();
    ForChildren([&](TSPThemeGUIControl* c) { c->SetThemeIndex(index); });
    Changed();
}

// Draws the surface, then this panel's layer 0 and layer 1 controls, then nested panels, so each
// later step covers the earlier ones. Layer 2 is left to Paint, because this output becomes the
// background that partial repaints restore.
void TSPThemeGUIPanel::PaintStatic(TCanvas& canvas, const KRect* clipRect)
{
    if (!IsShowing()) return;
    const KRect bounds = BoundsRect();
    if (clipRect && !themes::RectsMeet(*clipRect, bounds)) return;
    std::lock_guard lock(DrawLock());
    themes::CanvasState saved(canvas);
    if (ThemeControl) {
        // The root has no parent, so it fills its whole surface even with FrameOnly set and draws
        // no caption.
        if (Parent && FrameOnly)
            PaintStyleFrame(ThemeControl->Background, canvas, bounds);
        else
            ThemeControl->DrawSurface(canvas, bounds, "");
        if (Parent && ShowCaption) {
            KRect r = bounds;
            DrawPanelCaption(*ThemeControl, canvas, r, GetCaption());
        }
    }
    for (int32_t layer = 0; layer <= 1; ++layer)
        ForChildren([&](TSPThemeGUIControl* c) {
            if (c->Layer == layer && !c->AsPanel()) c->Paint(canvas);
        });
    ForChildren([&](TSPThemeGUIControl* c) {
        if (TSPThemeGUIPanel* panel = c->AsPanel()) panel->PaintStatic(canvas, clipRect);
    });
}

void TSPThemeGUIPanel::Paint(TCanvas& canvas)
{
    if (!IsShowing()) return;
    if (Body && Body->ClipRect && !themes::RectsMeet(*Body->ClipRect, BoundsRect())) return;
    std::lock_guard lock(DrawLock());
    themes::CanvasState saved(canvas);
    // Nested panels paint their dynamic controls first, so this panel's own layer 2 ends up above
    // them.
    ForChildren([&](TSPThemeGUIControl* c) {
        if (c->AsPanel()) c->Paint(canvas);
    });
    ForChildren([&](TSPThemeGUIControl* c) {
        if (c->Layer == 2 && !c->AsPanel()) c->Paint(canvas);
    });
}

void TSPThemeGUIPanel::MouseDown(int32_t button, uint32_t shift, int32_t x, int32_t y, bool& handled)
{
    if (CapturedControl) {
        handled = true;
        return;
    }
    for (int32_t i = 0; i < Children.Count() && !handled; ++i) {
        TSPThemeGUIControl* child = Children[i];
        if (Routed(child)) child->MouseDown(button, shift, x, y, handled);
    }
}

void TSPThemeGUIPanel::MouseMove(uint32_t shift, int32_t x, int32_t y, bool& handled)
{
    if (CapturedControl) {
        CapturedControl->MouseMove(shift, x, y, handled);
        // The base MouseMove notes the drag without setting handled, in which case the move goes
        // on to the children as well.
        if (handled) return;
    }
    for (int32_t i = 0; i < Children.Count(); ++i) {
        TSPThemeGUIControl* child = Children[i];
        if (!Routed(child)) continue;
        child->MouseMove(shift, x, y, handled);
        if (handled) {
            if (!Pressed) child->UpdateHint();
            return;
        }
    }
}

void TSPThemeGUIPanel::MouseUp(int32_t button, uint32_t shift, int32_t x, int32_t y, bool& handled)
{
    // A release goes only to the control that holds the capture, wherever the pointer is, and
    // counts as handled even when nobody does.
    if (CapturedControl) CapturedControl->MouseUp(button, shift, x, y, handled);
    handled = true;
    if (Body) {
        Body->PickArmed = false;
        Body->Picking = false;
    }
}

// Reaches direct children only and repaints nothing; ShowGroupPage adds the redraw.
void TSPThemeGUIPanel::SetGroupPage(int32_t key, int32_t page)
{
    ForChildren([&](TSPThemeGUIControl* c) {
        if (c->GroupKey == key) c->ActivePage = page;
    });
}

void TSPThemeGUIPanel::ShowGroupPage(int32_t key, int32_t page)
{
    SetGroupPage(key, page);
    // The captured control may sit on the page that is being hidden, so it must not keep the
    // mouse.
    CapturedControl = nullptr;
    if (!Body) return;
    KRect frame;
    // With a registered frame only that rectangle is rebuilt; an unknown key rebuilds the whole
    // body.
    if (Body->GetGroupFrame(key, frame))
        Body->Refresh(true, true, true, &frame);
    else
        Body->Refresh(true, true, true, nullptr);
}

// Searches depth first, with a panel's contents tried before the panel itself, and returns the
// first match or null. ParamIndex starts at -1, so asking for -1 finds a control that was never
// given an index.
TSPThemeGUIControl* TSPThemeGUIPanel::FindControl(int32_t index)
{
    for (int32_t i = 0; i < Children.Count(); ++i) {
        TSPThemeGUIControl* child = Children[i];
        if (TSPThemeGUIPanel* panel = child->AsPanel())
            if (TSPThemeGUIControl* found = panel->FindControl(index)) return found;
        if (child->ParamIndex == index) return child;
    }
    return nullptr;
}

// ---- body ----

TSPThemeGUIBody::TSPThemeGUIBody(TSPThemeGUIControl* parent, const std::string& caption)
    : TSPThemeGUIPanel(parent, caption), ComposedImage(100, 100), BackgroundImage(100, 100)
{
    // The base constructor could not recognise this object as a body yet, so the link is made
    // here, before any child looks it up.
    Body = this;
    StyleIndex = 3;
    ShowCaption = false;
    FrameOnly = false;
}

TSPThemeGUIBody::~TSPThemeGUIBody()
{
    Active = false;
    // The children go first, while the body's fields still stand.
    FreeChildren();
}

void TSPThemeGUIBody::MouseMove(uint32_t shift, int32_t x, int32_t y, bool& handled)
{
    HintUpdated = false;
    TSPThemeGUIPanel::MouseMove(shift, x, y, handled);
    // When no child supplied a hint, the body's own is used; without an OnGetHint handler that is
    // an empty text.
    if (!HintUpdated) UpdateHint();
}

void TSPThemeGUIBody::Refresh(bool notify, bool markDirty, bool rebuildNow, const KRect* clipRect)
{
    if (markDirty) Dirty = true;
    // With notify false the call only marks the images dirty, even if rebuildNow is set. Without
    // rebuildNow the work waits until one of the images is next asked for.
    if (!notify) return;
    if (rebuildNow) Rebuild(clipRect);
    if (OnInvalidate) OnInvalidate(this);
}

void TSPThemeGUIBody::Rebuild(const KRect* clipRect)
{
    if (!Dirty) return;
    std::lock_guard lock(DrawLock());
    // Cleared before painting, so a paint step that asks for an image does not start another
    // rebuild, and a Refresh made meanwhile stays recorded.
    Dirty = false;
    // A body without a size still gets images of at least 1 by 1.
    const int32_t w = std::max(Width, 1), h = std::max(Height, 1);
    if (BackgroundImage.Width() != w || BackgroundImage.Height() != h) BackgroundImage.SetSize(w, h);
    if (ComposedImage.Width() != w || ComposedImage.Height() != h) ComposedImage.SetSize(w, h);
    TCanvas& background = BackgroundImage.Canvas();
    TCanvas& composed = ComposedImage.Canvas();
    if (clipRect) {
        const KRect rect = *clipRect;
        background.SetClipRect(rect);
        PaintStatic(background, &rect);
        background.NoClip();
        themes::CopyImageRect(BackgroundImage, ComposedImage, rect);
        composed.SetClipRect(rect);
        // Points at a local copy that lives only in this block, so it must be null again before
        // the block ends. Panel painting reads it to skip panels outside the area.
        ClipRect = &rect;
        Paint(composed);
        ClipRect = nullptr;
        composed.NoClip();
    } else {
        PaintStatic(background, nullptr);
        themes::CopyImageRect(BackgroundImage, ComposedImage, KRect{0, 0, w, h});
        Paint(composed);
    }
}

// Returns the live image, not a copy, rebuilding it first if dirty. Hold DrawLock while using it,
// as Repaint and PaintTo do.
TBitmap& TSPThemeGUIBody::GetBackgroundDC()
{
    if (Dirty) Rebuild(nullptr);
    return BackgroundImage;
}

TBitmap& TSPThemeGUIBody::GetComposedDC()
{
    if (Dirty) Rebuild(nullptr);
    return ComposedImage;
}

void TSPThemeGUIBody::PaintTo(TCanvas& canvas)
{
    // Held across both the possible rebuild and the drawing, so no other painter changes the image
    // between them; the rebuild takes the same lock again.
    std::lock_guard lock(DrawLock());
    canvas.Draw(0, 0, GetComposedDC());
}

void TSPThemeGUIBody::SetGroupFrame(int32_t key, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // Each key keeps one frame: setting it again replaces the old rectangle.
    for (GroupFrame& g : GroupFrames)
        if (g.Key == key) {
            g.Frame = {left, top, right, bottom};
            return;
        }
    GroupFrames.push_back({key, {left, top, right, bottom}});
}

bool TSPThemeGUIBody::GetGroupFrame(int32_t key, KRect& rect) const
{
    for (const GroupFrame& g : GroupFrames)
        if (g.Key == key) {
            rect = g.Frame;
            return true;
        }
    rect = {-1, -1, -1, -1};
    return false;
}

TMenuItemModel& TSPThemeGUIBody::NewPopupMenu()
{
    // Replaces the body's menu with an empty one to fill through the returned reference. A menu
    // already handed to a host lives on through the host's shared pointer.
    PopupMenu = std::make_shared<TMenuItemModel>();
    return *PopupMenu;
}

themes::GUIHost* TSPThemeGUIBody::GetWindowHandle()
{
    // Stays null without a handler, so callers must test the result.
    themes::GUIHost* host = nullptr;
    if (OnGetWindowHandle) OnGetWindowHandle(this, host);
    return host;
}

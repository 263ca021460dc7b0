#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/application.h"
#include "foundation/lists.h"
#include "foundation/post_back.h"
#include "platform/canvas.h"
#include "platform/geometry.h"
#include "themes/theme.h"

class TSPThemeGUIControl;
class TSPThemeGUIPanel;
class TSPThemeGUIBody;

// Mouse buttons and shift bits as the drawn controls receive them from their host.
enum : int32_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };
enum : uint32_t { ssShift = 1, ssAlt = 2, ssCtrl = 4 };

using TCtrlChoicesArray = std::vector<std::string>;

namespace themes {

enum class CursorShape : uint8_t { Default, Hand };

// What a drawn control needs of the window that shows its body. Points are in body
// (client) coordinates; the host maps them to the screen itself.
class GUIHost {
public:
    virtual ~GUIHost() = default;
    // Puts a rectangle of the body's composed image on the screen.
    virtual void PaintRect(const KRect& rect) = 0;
    // Shows the menu without waiting for the choice.
    virtual void PopupMenu(std::shared_ptr<TMenuItemModel> menu, TPoint at) = 0;
    // The value-text list dialog; true with the chosen row on OK.
    virtual bool ChooseFromList(const std::vector<std::string>& items, int32_t& selected, TPoint at) = 0;
    // Cursor hiding during drags, and its return to where the press was.
    virtual void ShowCursor(bool visible) = 0;
    virtual void SetCursorPos(TPoint at) = 0;
    virtual std::string Hint() const = 0;
    virtual void SetHint(const std::string& text) = 0;
    virtual void CancelHint() = 0;
    // The pointer's look over the body; hosts without shapes ignore it.
    virtual void SetCursorShape(CursorShape) {}
};

// The theme at an index of the global list; the index wraps. Null without themes.
TSPTheme* ThemeAt(int32_t index);
// Copies a rectangle between two images of one size; parts outside are left out.
void CopyImageRect(const TBitmap& from, TBitmap& to, const KRect& rect);
bool RectsMeet(const KRect& a, const KRect& b);

} // namespace themes

// The control that holds the mouse, for all bodies (GUI thread).
extern TSPThemeGUIControl* CapturedControl;
extern bool HintUpdated;
extern int32_t FineStepCounter;
// Guards painting of all bodies; re-entrant. Never held while another lock is taken.
std::recursive_mutex& DrawLock();

// A panel's children, in paint and mouse order; not owning (the panel frees them).
class TGUIControlsList : public TFastList {
public:
    // Throws std::out_of_range outside the list.
    TSPThemeGUIControl* Items(int32_t index) const;
    TSPThemeGUIControl* operator[](int32_t index) const { return static_cast<TSPThemeGUIControl*>(Get(index)); }
};

// The root of every drawn control. Configured through its fields, then Changed.
class TSPThemeGUIControl {
public:
    using TNotify = std::function<void(TSPThemeGUIControl* sender)>;
    using TValueEvent = std::function<void(TSPThemeGUIControl* sender, float& value)>;
    using TTextEvent = std::function<void(TSPThemeGUIControl* sender, std::string& text)>;

    explicit TSPThemeGUIControl(TSPThemeGUIControl* parent);
    virtual ~TSPThemeGUIControl();
    TSPThemeGUIControl(const TSPThemeGUIControl&) = delete;
    TSPThemeGUIControl& operator=(const TSPThemeGUIControl&) = delete;

    std::function<void(TSPThemeGUIControl* sender, TCtrlChoicesArray& choices, int32_t& count)> OnGetChoices;
    TTextEvent OnGetHint;
    std::function<void(TSPThemeGUIControl* sender, void*& data, int32_t flag)> OnGetData;
    std::function<void()> OnEndEdit;
    std::function<void()> OnBeginEdit;
    TTextEvent OnGetCaption;
    int32_t LastY = 0;
    int32_t LastX = 0;
    int32_t DownY = 0, DownX = 0;
    // Where the press was (body coordinates); -1 when none.
    int32_t SavedCursorX = -1, SavedCursorY = -1;
    bool Pressed = false;
    bool Dragged = false;
    bool HideCursor = false;
    int32_t UpdateCount = 0;
    KRect PaintedRect;
    KRect ThumbRect;
    // False while a repaint request waits; any thread.
    std::atomic<bool> RepaintAllowed{true};
    TSPThemeGUIBody* Body = nullptr;
    TSPThemeGUIControl* Parent = nullptr;
    TSPThemeControl* ThemeControl = nullptr;
    TValueEvent OnSetValue;
    TValueEvent OnGetValue;
    TNotify OnChange;
    std::function<void(TSPThemeGUIControl* sender, std::string& text, float value)> OnGetValueText;
    float MaxValue = 1.0f;
    float MinValue = 0.0f;
    float Step = 0.1f;
    bool Notify = false;
    bool Enabled = true;
    bool Visible = true;
    bool Highlight = false;
    int32_t Layer = 0; // 0 and 1 background, 2 dynamic, -1 panels
    int32_t Width = 8, Height = 8;
    int32_t AbsTop = 0, AbsLeft = 0;
    int32_t Top = 0, Left = 0;
    int32_t ThemeIndex = 0;
    int32_t StyleIndex = 1;
    bool ValueBox = false, Linear = false, Horizontal = false;
    std::string Caption;
    bool ShowCaption = false, ShowValue = false;
    bool FrameOnly = false;
    bool ChoiceMenu = false, ChoiceDialog = false;
    int32_t ParamIndex = -1;
    int32_t GroupKey = 0;
    int32_t PageIndex = 0;
    int32_t ActivePage = 0;
    uint8_t TextAlign = 3;  // 3 keeps the entry's alignment
    uint8_t TextLayout = 3; // 3 keeps the entry's layout
    int32_t Tag = 0;

    virtual void SetParent(TSPThemeGUIControl* parent);
    virtual void AddChild(TSPThemeGUIControl*) {}
    virtual void RemoveChild(TSPThemeGUIControl*) {}
    virtual void Paint(TCanvas&) {}
    virtual void Changed() {}
    virtual void Click(int32_t /*button*/, uint32_t /*shift*/) {}
    virtual void MouseDown(int32_t button, uint32_t shift, int32_t x, int32_t y, bool& handled);
    virtual void MouseMove(uint32_t shift, int32_t x, int32_t y, bool& handled);
    virtual void MouseUp(int32_t button, uint32_t shift, int32_t x, int32_t y, bool& handled);
    virtual bool IsShowing();
    virtual void SetStyleIndex(int32_t index) { StyleIndex = index; }
    virtual void SetPanelStyle(int32_t) {}
    virtual void RefreshView() {}
    virtual void DoChange();
    virtual void ResetRepaint() { RepaintAllowed = true; }
    virtual void SetThemeIndex(int32_t index);
    virtual TSPThemeGUIPanel* AsPanel() { return nullptr; }

    int32_t GetBottom() const { return AbsTop + Height; }
    int32_t GetRight() const { return AbsLeft + Width; }
    KRect GetLocalRect() const { return {0, 0, Width, Height}; }
    KRect BoundsRect() const { return Bounds(AbsLeft, AbsTop, Width, Height); }
    bool Inside(int32_t x, int32_t y) const { return BoundsRect().Contains(x, y); }
    void UpdatePosition();

    float GetValue();
    void SetValue(float value);
    float GetPercent();
    void SetStep(float value)
    {
        if (Step != value) Step = value;
    }
    std::string GetCaption();

    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return UpdateCount > 0; }
    void BeginEdit();
    void EndEdit();
    // Ends a press or drag at once, as if the button were let go: the value it reported was
    // refused, and the control shows its owner's value again.
    void CancelPress();

    // Any thread: queue one repaint (at most one pending per control).
    void Invalidate(bool full);
    void PostRepaint(bool full);
    // GUI thread.
    void Repaint(bool full);
    void HandlePostBack(const PostBackRequest& request);

    void SetHint(const std::string& text);
    void UpdateHint();

protected:
    // The entry of a theme list at StyleIndex, or null.
    TSPThemeControl* LookUpEntry(TSPThemeControlList TSPTheme::*list) const;
    // Clears the capture and the press state after a menu or dialog action.
    void Release();
    themes::GUIHost* Host();
    // Shows the body's popup menu at a point.
    void PopupBodyMenu(TPoint at);
    // A press of a value control: captures when inside; true for a new capture.
    bool Capture(int32_t x, int32_t y, bool& handled);
    // Opens the update bracket and notes the press point.
    void StartDrag(int32_t x, int32_t y);
    // Mouse over the control with nothing captured.
    void Hover(int32_t x, int32_t y, bool& handled);
    // Runs a change with reporting on; reporting goes off again even when a handler throws.
    void Reporting(const std::function<void()>& change);
    void ReportValue(float value);
    // A move of a pressed control starts a drag step (true); otherwise it is a hover.
    bool DragMove(int32_t x, int32_t y, bool& handled);
    // Shows the cursor again, at the press point when it was hidden, and ends the press.
    void EndPress();

private:
    TPostBackHandler Handler() { return TPostBackHandler::Of<&TSPThemeGUIControl::HandlePostBack>(this); }
};

class TSPThemeGUIPanel : public TSPThemeGUIControl {
public:
    TSPThemeGUIPanel(TSPThemeGUIControl* parent, const std::string& caption);
    ~TSPThemeGUIPanel() override;

    TGUIControlsList Children;

    void AddChild(TSPThemeGUIControl* control) override;
    void RemoveChild(TSPThemeGUIControl* control) override;
    void Paint(TCanvas& canvas) override;
    void Changed() override;
    void MouseDown(int32_t button, uint32_t shift, int32_t x, int32_t y, bool& handled) override;
    void MouseMove(uint32_t shift, int32_t x, int32_t y, bool& handled) override;
    void MouseUp(int32_t button, uint32_t shift, int32_t x, int32_t y, bool& handled) override;
    bool IsShowing() override;
    void SetStyleIndex(int32_t index) override;
    void SetPanelStyle(int32_t index) override;
    void ResetRepaint() override;
    void SetThemeIndex(int32_t index) override;
    TSPThemeGUIPanel* AsPanel() override { return this; }

    void FreeChildren();
    void PaintStatic(TCanvas& canvas, const KRect* clipRect);
    void SetGroupPage(int32_t key, int32_t page);
    void ShowGroupPage(int32_t key, int32_t page);
    TSPThemeGUIControl* FindControl(int32_t index);

private:
    template <typename F> void ForChildren(F f) const
    {
        for (int32_t i = 0; i < Children.Count(); ++i)
            f(Children[i]);
    }
    bool Routed(TSPThemeGUIControl* child) { return child->IsShowing() && (child->Layer > 0 || child->AsPanel()); }
};

class TSPThemeGUIBody : public TSPThemeGUIPanel {
public:
    TSPThemeGUIBody(TSPThemeGUIControl* parent = nullptr, const std::string& caption = {});
    ~TSPThemeGUIBody() override;

    std::function<void(TSPThemeGUIControl* sender, themes::GUIHost*& host)> OnGetWindowHandle;
    TNotify OnInvalidate;
    bool Dirty = true;
    TBitmap ComposedImage;
    TBitmap BackgroundImage;
    bool PickArmed = false;
    bool Picking = false;
    const KRect* ClipRect = nullptr;
    struct GroupFrame {
        int32_t Key;
        KRect Frame;
    };
    std::vector<GroupFrame> GroupFrames;
    // The host whose hint the body sets; null when none shows hints.
    themes::GUIHost* HintControl = nullptr;
    std::shared_ptr<TMenuItemModel> PopupMenu;
    std::atomic<bool> Active{false};

    void MouseMove(uint32_t shift, int32_t x, int32_t y, bool& handled) override;

    void Refresh(bool notify, bool markDirty, bool rebuildNow, const KRect* clipRect);
    void Rebuild(const KRect* clipRect);
    TBitmap& GetBackgroundDC();
    TBitmap& GetComposedDC();
    // Copies the composed image to the canvas at (0, 0).
    void PaintTo(TCanvas& canvas);
    void SetGroupFrame(int32_t key, int32_t left, int32_t top, int32_t right, int32_t bottom);
    // (-1, -1, -1, -1) for an unknown key; false then.
    bool GetGroupFrame(int32_t key, KRect& rect) const;
    TMenuItemModel& NewPopupMenu();
    themes::GUIHost* GetWindowHandle();
};

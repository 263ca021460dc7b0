#pragma once

#include <array>

#include "themes/gui_control.h"

class TSPThemeGUIButton : public TSPThemeGUIControl {
public:
    explicit TSPThemeGUIButton(TSPThemeGUIControl* parent);

    TNotify OnClick;
    bool Down = false;

    // Kept for its callers: the button's click handler.
    void SetOnClick(TNotify handler) { OnClick = std::move(handler); }
    void Paint(TCanvas& canvas) override;
    void Changed() override;
    void Click(int32_t button, uint32_t shift) override;
    void SetStyleIndex(int32_t index) override;

protected:
    void PaintButton(TCanvas& canvas, bool active);
};

// Switches the pages of a panel group: the pages and their buttons share GroupKey.
class TSPThemeGUINoteBookButton : public TSPThemeGUIButton {
public:
    using TSPThemeGUIButton::TSPThemeGUIButton;

    int32_t Levels = 0;
    int32_t FrameKey = -1;

    void Paint(TCanvas& canvas) override;
    void Click(int32_t button, uint32_t shift) override;
};

// Opens a menu that the owner fills.
class TSPThemeGUISubPresetsButton : public TSPThemeGUIButton {
public:
    using TSPThemeGUIButton::TSPThemeGUIButton;

    std::function<void(TSPThemeGUIControl* sender, TMenuItemModel& items, bool leftButton)> OnFillMenu;

    void Click(int32_t button, uint32_t shift) override;

protected:
    void ShowMenu(int32_t button);
};

class TSPThemeGUIPopupButton : public TSPThemeGUISubPresetsButton {
public:
    explicit TSPThemeGUIPopupButton(TSPThemeGUIControl* parent);
    void Click(int32_t button, uint32_t shift) override;
};

// The XY pad: edits two values of its owner at once.
class TSPThemeGUIMultiController : public TSPThemeGUIControl {
public:
    explicit TSPThemeGUIMultiController(TSPThemeGUIControl* parent);

    KRect Inner;
    KRect Outer;
    std::array<float, 4> Values{}; // X, Y and two more
    uint8_t Mode = 2;

    void Paint(TCanvas& canvas) override;
    void Changed() override;
    void MouseDown(int32_t button, uint32_t shift, int32_t x, int32_t y, bool& handled) override;
    void MouseMove(uint32_t shift, int32_t x, int32_t y, bool& handled) override;
    void MouseUp(int32_t button, uint32_t shift, int32_t x, int32_t y, bool& handled) override;
    void SetXY(int32_t x, int32_t y);
};

namespace themes {

// The picture an oscillator reads, as its editor sees it.
class EditorImage {
public:
    virtual ~EditorImage() = default;
    virtual bool HasPicture() const = 0;
    // Null without a picture.
    virtual const TBitmap* Picture() const = 0;
    virtual bool StoreInFile() const = 0;
    virtual void SetStoreInFile(bool store) = 0;
    // Both true when the user chose a file and it was read or written.
    virtual bool LoadWithDialog() = 0;
    virtual bool SaveWithDialog() = 0;
    virtual void Clear() = 0;
};

// The shared press, move and release of the two editors below, which act on a press.
class PressEditor : public TSPThemeGUIControl {
public:
    using TSPThemeGUIControl::TSPThemeGUIControl;
    KRect TextRect;
    KRect Bounds;
    void Changed() override;
    void MouseMove(uint32_t shift, int32_t x, int32_t y, bool& handled) override;
    void MouseUp(int32_t button, uint32_t shift, int32_t x, int32_t y, bool& handled) override;

protected:
    // True for a new press inside; the control is then captured.
    bool Press(int32_t x, int32_t y, bool& handled);
    template <typename T> T* Data()
    {
        void* data = nullptr;
        if (OnGetData) OnGetData(this, data, 1);
        return static_cast<T*>(data);
    }
};

} // namespace themes

// Shows a picture that an oscillator uses and offers its file commands.
class TSPThemeGUIOscImageEditor : public themes::PressEditor {
public:
    explicit TSPThemeGUIOscImageEditor(TSPThemeGUIControl* parent);

    void Paint(TCanvas& canvas) override;
    void MouseDown(int32_t button, uint32_t shift, int32_t x, int32_t y, bool& handled) override;
    bool BuildImageMenu();
    void ToggleStore();
    void LoadImage();
    void SaveImage();
    void ClearImage();

private:
    themes::EditorImage* Image() { return Data<themes::EditorImage>(); }
};

// Shows a text of its owner; edits it in the "Enter Text" dialog.
class TSPThemeGUITextEditor : public themes::PressEditor {
public:
    explicit TSPThemeGUITextEditor(TSPThemeGUIControl* parent);

    void Paint(TCanvas& canvas) override;
    void MouseDown(int32_t button, uint32_t shift, int32_t x, int32_t y, bool& handled) override;
    bool BuildTextMenu();
    void ClearText();
    void EditText();

private:
    std::string* Text() { return Data<std::string>(); }
};

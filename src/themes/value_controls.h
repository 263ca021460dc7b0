#pragma once

#include "themes/gui_control.h"

// Control kinds of the parameter descriptors.
enum : int32_t {
    ckKnob = 1,
    ckVerticalSlider = 4,
    ckHorizontalSlider = 7,
    ckVerticalMeter = 13,
    ckHorizontalMeter = 16,
    ckLed = 19,
    ckSwitch = 22,
    ckValueBox = 23,
    ckSwitchBox = 24,
    ckChoiceBox = 25,
    ckSwitchChoiceBox = 26,
    ckChoiceDialog = 27,
};

// Value controls: press, drag, release, value-text menus and the list dialog.
class TSPThemeGUIController : public TSPThemeGUIControl {
public:
    explicit TSPThemeGUIController(TSPThemeGUIControl* parent);

    void MouseDown(int32_t button, uint32_t shift, int32_t x, int32_t y, bool& handled) override;
    void MouseMove(uint32_t shift, int32_t x, int32_t y, bool& handled) override;
    void MouseUp(int32_t button, uint32_t shift, int32_t x, int32_t y, bool& handled) override;

    // False when there are no value texts to offer.
    bool BuildChoiceMenu();
    void ShowChoiceDialog();

protected:
    virtual bool Toggles() const { return false; }
    // Sets the value picked from the value texts: index / last, 0 for a single text.
    void PickChoice(int32_t index, int32_t last);
    // The owner's value texts; the count it reports, cut to the texts it gave.
    int32_t FetchChoices(TCtrlChoicesArray& choices);
};

class TSPThemeGUIFader : public TSPThemeGUIController {
public:
    explicit TSPThemeGUIFader(TSPThemeGUIControl* parent);
    void Paint(TCanvas& canvas) override;
    void Changed() override;
    void SetStyleIndex(int32_t index) override;

protected:
    std::string ValueText();
};

class TSPThemeGUIEZoom : public TSPThemeGUIFader {
public:
    explicit TSPThemeGUIEZoom(TSPThemeGUIControl* parent) : TSPThemeGUIFader(parent) {}

    TValueEvent OnZoomSelect;
    TValueEvent OnGetZoom;

    void MouseDown(int32_t button, uint32_t shift, int32_t x, int32_t y, bool& handled) override;
    void MouseMove(uint32_t shift, int32_t x, int32_t y, bool& handled) override;
    void MouseUp(int32_t button, uint32_t shift, int32_t x, int32_t y, bool& handled) override;

    void BuildZoomMenu();
    void ZoomClick(const TMenuItemModel& item);
};

class TSPThemeGUISwitch : public TSPThemeGUIController {
public:
    explicit TSPThemeGUISwitch(TSPThemeGUIControl* parent);
    void Paint(TCanvas& canvas) override;
    void Changed() override;
    void SetStyleIndex(int32_t index) override;

protected:
    bool Toggles() const override { return true; }
};

// Reserves a place for a meter style; paints nothing.
class TSPThemeGUIVUMeter : public TSPThemeGUIControl {
public:
    explicit TSPThemeGUIVUMeter(TSPThemeGUIControl* parent);
    void Changed() override;
    void SetStyleIndex(int32_t index) override;
};

class TSPThemeGUILabel : public TSPThemeGUIControl {
public:
    explicit TSPThemeGUILabel(TSPThemeGUIControl* parent);
    void Paint(TCanvas& canvas) override;
    void Changed() override;
    void SetStyleIndex(int32_t index) override;
};

namespace themes {
// The control of a parameter control kind, with its look flags; null for other kinds.
// Kind 27 is left to card editors that offer the list dialog.
TSPThemeGUIControl* CreateKindControl(int32_t kind, TSPThemeGUIControl* parent);
} // namespace themes

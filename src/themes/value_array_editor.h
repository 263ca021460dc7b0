#pragma once

#include "themes/gui_control.h"

class TValueMap;

// Draws one value map as bars with a scale strip; the owner hands the map over through
// OnGetData (flag 1: create it when missing) and hears every change through OnChange.
class TSPThemeGUIValueArrayEditor : public TSPThemeGUIControl {
public:
    explicit TSPThemeGUIValueArrayEditor(TSPThemeGUIControl* parent);

    bool OctaveGrid = false;
    KRect BarRect;
    KRect FrameRect;
    KRect ScaleRect;
    int16_t BarHeight = 0;
    int16_t BarWidth = 0;

    void Paint(TCanvas& canvas) override;
    void Changed() override;
    void MouseDown(int32_t button, uint32_t shift, int32_t x, int32_t y, bool& handled) override;
    void MouseMove(uint32_t shift, int32_t x, int32_t y, bool& handled) override;
    void MouseUp(int32_t button, uint32_t shift, int32_t x, int32_t y, bool& handled) override;

    // Kept for its callers: turns the octave lines of the grid on or off.
    void SetOctaveGrid(bool on);
    void SetValueAt(int32_t x, int32_t y);
    void BuildMenu();

    static constexpr const char* kInfoText =
        "Value array editor. Used for harmonics tables, maps and other standard value maps.\r\n"
        "See the help file for more details on the section you are working with.";

private:
    TValueMap* Map(int32_t flag);
    // Runs a menu action on the map (created when missing), then notifies and repaints.
    TMenuItemModel::TClick Action(std::function<void(TValueMap&, int32_t tag)> action, bool notify = true,
                                  bool repaint = true);
};

#pragma once

// The interactive surface of one design level's front panel: it hit-tests the level's panel
// controls and hands them the mouse, and in design mode moves and sizes itself and offers its
// popup menu. The window that shows it supplies the screen side through PanelView.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/application.h"
#include "spmodules/gui_control.h"

class TSPList;

namespace sct {

inline constexpr int32_t kPanelMinSize = 4;
inline constexpr int32_t kPanelEdge = 4;
inline constexpr int32_t kPanelFarEdge = 8;
// The left button is held during a move (the shift state's mouse bit).
inline constexpr uint32_t kLeftButtonHeld = 8;
enum PanelZone : uint8_t { kZoneLeft = 1, kZoneRight = 2, kZoneTop = 3, kZoneBottom = 4, kZoneInterior = 12 };

// What the panel needs of its window: screen positions, the cursor, menus and repaints.
class PanelView {
public:
    virtual ~PanelView() = default;
    virtual TPoint CursorPos() = 0;
    virtual void SetCursorPos(TPoint At) = 0;
    virtual void ShowCursor(bool Visible) = 0;
    // The screen position of the client origin of the top panel's parent, and of the top
    // panel itself; child panels add their offsets.
    virtual TPoint ParentOrigin() = 0;
    virtual TPoint PanelOrigin() = 0;
    virtual void SetCursor(spm::PanelCursor Shape) = 0;
    virtual void ShowMenu(TMenuItemModel& Menu, TPoint At) = 0;
    virtual void PanelChanged() = 0;
    virtual void SetHint(const std::string& Text) {}
    // Behind its sibling windows.
    virtual void SendToBack() {}
};

} // namespace sct

class TSPPanel : public spm::ControlPanel {
public:
    TSPPanel(TSPList& Level, sct::PanelView& View, TSPPanel* Parent = nullptr);
    ~TSPPanel() override;

    TSPList& Level() { return FLevel; }
    TSPPanel* Parent() const { return FParent; }
    TSPPanel& Outermost();
    TSPList& TopLevel() { return Outermost().Level(); }

    TSPGuiControl* ControlAt(int32_t X, int32_t Y);
    // Child panels for the nested levels shown inside this level's panel, recursively.
    void CreatePanels();
    TSPPanel& AddChildPanel(TSPList& Level);
    void ClearChildPanels();
    // Child is no longer shown here (freed when this panel made it).
    void DropChildPanel(TSPPanel& Child);
    void Repaint() { FView.PanelChanged(); }
    // The level is freed before its panel: the panel no longer signs off from it.
    void LevelGone() { FLevelGone = true; }
    // The innermost panel at a point of this panel; the point becomes that panel's.
    TSPPanel* PanelAt(int32_t& X, int32_t& Y);
    // The panel a mouse event at a point of this panel goes to: Grabbed while a button holds
    // it (the point taken from the screen position Cursor, also outside it), else PanelAt.
    TSPPanel* MouseTarget(TSPPanel* Grabbed, TPoint Cursor, int32_t& X, int32_t& Y);
    void SetPlayMode(bool Flag);
    // Test seam: tests check which mode the panel is in.
    bool PlayMode() const { return FPlayMode; }
    void ApplyLevelBounds();
    void FitToContents();
    void ReleaseControlCapture();
    void ControlRemoved(TSPGuiControl& Control);
    TSPGuiControl* CapturedControl() const { return FCaptured; }

    void MouseDown(int32_t Button, uint32_t Shift, int32_t X, int32_t Y);
    void MouseMove(uint32_t Shift, int32_t X, int32_t Y);
    void MouseUp(int32_t Button, uint32_t Shift, int32_t X, int32_t Y);

    // Kept for its callers: the panel's popup menu, which a design-mode control fills with its own items.
    TMenuItemModel& GetPopupMenu() { return FMenu; }
    void BuildPopupMenu();

    // ---- the control's side ----
    TPoint CursorPos() override { return FView.CursorPos(); }
    void SetCursorPos(TPoint At) override { FView.SetCursorPos(At); }
    void ShowCursor(bool Visible) override { FView.ShowCursor(Visible); }
    TPoint ClientOrigin() override;
    void SetCursor(spm::PanelCursor Shape) override;
    void PopupControlMenu(TSPGuiControl& Control, TPoint At) override;
    void ControlMoved(TSPGuiControl& Control) override;
    void SetHint(const std::string& Text) override { FView.SetHint(Text); }

    // The panel's place in its parent and its size.
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    // The top panel of a panel editor never moves by dragging.
    bool Fixed = true;
    std::vector<TSPPanel*> Children;
    TSPPanel* LastClicked = nullptr;
    uint8_t DragZone = sct::kZoneInterior;
    bool Dragging = false;
    spm::PanelCursor Cursor = spm::PanelCursor::Default;

private:
    // Where this panel's client origin lies in the top panel.
    TPoint OffsetInOutermost() const;
    void DragTo(int32_t X, int32_t Y);
    void AddPanelControl(int32_t TypeId, const std::string& Name);
    void AddSkinMenu(const std::function<void()>& Done);
    void StoreBounds();

    TSPList& FLevel;
    sct::PanelView& FView;
    TSPPanel* FParent;
    TMenuItemModel FMenu;
    bool FPlayMode = false;
    bool FLevelGone = false;
    int32_t FDownX = 0, FDownY = 0;
    TSPGuiControl* FCaptured = nullptr;
    int32_t FCaptureCount = 0;
    std::vector<std::unique_ptr<TSPPanel>> FOwnChildren;
};

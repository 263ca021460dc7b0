#pragma once

// The panel window of a design: the root level's front panel on its own, where the user plays
// the design's controls or, in design mode, lays them out.

#include <functional>
#include <memory>

#include <QtCore/QPointer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

#include "structure/design_panel.h"

class TSPMaster;
class TRizudUdivDesignHost;

namespace sct {

// The designer windows' menu items for the rack's PC keyboard (hidden where no rack has one, as
// in a host of an exported plug-in) and for the designer's help page.
bool RackKeyboardPresent();
void ShowRackKeyMap();
void ResetRackKeyboard();
void ShowDesignerHelp();

// The widget that shows one panel and gives it the screen side.
class PanelWidget : public QWidget, public PanelView {
    Q_OBJECT
public:
    PanelWidget(TSPList& Level, QWidget* Parent = nullptr);
    ~PanelWidget() override;

    TSPPanel& Panel() { return *FPanel; }
    QMenu* PopupMenu() const { return FMenu; }

    TPoint CursorPos() override;
    void SetCursorPos(TPoint At) override;
    void ShowCursor(bool Visible) override;
    TPoint ParentOrigin() override;
    TPoint PanelOrigin() override;
    void SetCursor(spm::PanelCursor Shape) override;
    void ShowMenu(TMenuItemModel& Menu, TPoint At) override;
    void PanelChanged() override;
    void SetHint(const std::string& Text) override;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    // The panel under the mouse when a button went down: it takes the moves until release.
    TSPPanel* Target(QMouseEvent& Event, int32_t& X, int32_t& Y);
    std::unique_ptr<TSPPanel> FPanel;
    TSPPanel* FGrabbed = nullptr;
    QPointer<QMenu> FMenu;
    // Tests move the cursor through the events they send; the panel reads it here.
    TPoint FCursor{0, 0};
};

} // namespace sct

class TAForm_SPPanelDlg : public QWidget {
    Q_OBJECT
public:
    // Card mode when Card is set and the window is the card's own panel: the panel always
    // plays. The designer's panel of a level keeps the card for its programs and switches
    // between design and play mode.
    TAForm_SPPanelDlg(TSPList& Level, TSPMaster& Master, TRizudUdivDesignHost* Card, bool CardsOwnPanel = true);
    ~TAForm_SPPanelDlg() override;

    sct::PanelWidget& PanelView() { return *FPanelWidget; }
    QMenu& Menu() { return *FForms; }
    // Test seam: tests check that a card's panel opens in its card mode.
    bool CardMode() const { return FCardMode; }
    void FillPresetCombo();
    void FillProgramCombo();
    void Refresh();
    // Set while the window is set up: the studio plays PC-keyboard notes into the design.
    bool SetUpDone = false;
    bool PCKeyboardPlaysNotes = true;
    // Called when the window goes: the card forgets it.
    std::function<void()> OnClosed;

protected:
    void closeEvent(QCloseEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void BuildMenu();
    // The structure window of the shown level.
    void ShowStructure();
    void UpdateChecks();
    void RestorePlacement();
    void StoreBounds();
    TSPList& FLevel;
    int32_t FPresetListener = 0;
    TSPMaster& FMaster;
    TRizudUdivDesignHost* FCard;
    bool FCardMode;
    sct::PanelWidget* FPanelWidget;
    QMenu* FForms;
    QMenu* FNavigate;
    QComboBox* FPresets;
    QComboBox* FPrograms;
    QAction* FDesignMode = nullptr;
    QAction* FKeyboardPlays = nullptr;
    bool FReady = false;
};

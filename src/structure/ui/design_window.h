#pragma once

// The design window: the canvas of one design level with the designer's toolbar. The design
// card opens one for its root level, a custom processor one for its inner level.

#include <functional>
#include <vector>

#include <QtCore/QPointer>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

class TSPList;
class TSPMaster;
class TRizudUdivDesignHost;
class TAForm_SPPanelDlg;

namespace sct {
class DesignCanvasWidget;
}

class TSPStructureDlgBase : public QWidget {
    Q_OBJECT
public:
    // A root window when Level is the master's root level.
    TSPStructureDlgBase(TSPMaster& Master, TSPList& Level, TRizudUdivDesignHost* Card,
                        const std::string& ProcessorCaption = {});
    ~TSPStructureDlgBase() override;

    bool IsRoot() const { return FRoot; }
    TSPMaster& Master() { return FMaster; }
    // Test seam: the level the window shows, for the designer's tests.
    TSPList& CurrentLevel() { return *FLevel; }
    sct::DesignCanvasWidget& Canvas() { return *FCanvas; }
    QMenu& Menu() { return *FMenu; }
    void RepaintEditor();

    // The main window's edit commands, which come as its edit messages; each answers true
    // (handled here).
    bool EditCut();
    bool EditCopy();
    bool EditPaste();
    bool EditDelete();

    // A nested window the root closes with itself.
    void AddNested(TSPStructureDlgBase* Window);
    // The panel window of the design, closed with the root window.
    QPointer<TAForm_SPPanelDlg> PanelWindow;
    std::function<void()> OnClosed;

protected:
    bool event(QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void BindLevel();
    // Before the master replaces the design: nothing of this window holds its levels.
    void LetGoOfDesign();
    void WireCanvas();
    void FillPresetList();
    void FillVoicesList();
    void StoreWindowBounds();
    void BuildMenu();

    TSPMaster& FMaster;
    TSPList* FLevel;
    int32_t FPresetListener = 0;
    TRizudUdivDesignHost* FCard;
    bool FRoot;
    bool FReady = false;
    std::string FProcessorCaption;
    sct::DesignCanvasWidget* FCanvas;
    QComboBox* FVoices;
    QComboBox* FPresets;
    QMenu* FMenu;
    QMenu* FNavigate;
    std::vector<QPointer<TSPStructureDlgBase>> FNested;
};

namespace sct {
// The active design window, for the main window's Edit commands; null when none is active.
TSPStructureDlgBase* ActiveDesignWindow();
// The design windows of Master as a navigation menu: choosing one brings it to the front.
void FillNavigateMenu(QMenu& Menu, TSPMaster& Master);
// Design windows stay on top of the others while the program's setting says so.
void ApplyKeepOnTop(QWidget& Window);
// Panel windows always stay on top, whatever that setting says.
void ApplyStayOnTop(QWidget& Window, bool OnTop = true);
// A designer window came to the front: its card becomes the rack's selected card.
void SelectCardOf(TRizudUdivDesignHost* Card);
} // namespace sct

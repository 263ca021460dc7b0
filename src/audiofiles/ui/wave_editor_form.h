#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QtWidgets/QMainWindow>

#include "audiofiles/ui/tool_pictures.h"
#include "audiofiles/ui/wave_editor_container.h"

class QAction;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;
class TQuickCheckBox;
class TQuickLabel;
class TQuickPanel;
class TQuickTrackBar;
class TSpeedButtonX;
struct TSoundEngineClient;
class TfrmWaveEditor;

namespace files {

// Editor mode of a child window of the stand-alone editor's main window.
inline constexpr int32_t kEditorModeChild = 2;
// Messages a document sends its editor window: stop, refresh.
inline constexpr uint32_t kEditorMsgStop = 1566;
inline constexpr uint32_t kEditorMsgRefresh = 1567;

// The document's volume, loop and effects menus and its named edit commands come with the
// edit-command side; until it installs them the menus keep their placeholder and the
// command buttons are off.
struct DocumentCommands {
    WaveMenuBuilder VolumeMenu, LoopMenu, EffectsMenu;
    std::function<bool(TWaveFile& document, const std::string& command)> Execute;
};
void SetDocumentCommands(DocumentCommands commands);
const DocumentCommands& CurrentDocumentCommands();

// The client through which the editor windows reach the sound engine; none: no engine.
void SetEditorFormEngineClient(TSoundEngineClient* client);
TSoundEngineClient* EditorFormEngineClient();

// Frees every item after the first `keep` (with their sub-menus).
void TrimMenu(QMenu& menu, int keep);
// Shows the placeholder (item 0), frees what follows, lets build append and hides the
// placeholder again.
void RefillMenu(QMenu& menu, const std::function<void(QMenu&)>& build);

// The latency item (ms) a reported output latency ticks; -1 for none.
int32_t EditorLatencyItem(int32_t reportedMs);

// How the stand-alone editor hosts its child windows: it gets the form on creation and is
// asked to close the active document when a child window's close box is used.
struct ChildWindowHost {
    std::function<void(TfrmWaveEditor& form)> Adopt;
    std::function<void()> CloseActiveDocument;
};
void SetChildWindowHost(ChildWindowHost host);

// Makes documents' editor windows from TfrmWaveEditor: `childMode` replaces the document's
// modeless mode (the stand-alone editor passes kEditorModeChild); 0 keeps it.
void InstallWaveEditorForms(int32_t childMode = 0);

} // namespace files

// The window in which one audio document is edited: transport, edit buttons, the editor
// container, a popup command menu and, for the sampler and clip editors, a main menu.
class TfrmWaveEditor : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmWaveEditor(QWidget* parent = nullptr);
    ~TfrmWaveEditor() override;

    TWaveFile* Document = nullptr;
    TWaveEditorWindow* Container = nullptr;
    int32_t Mode = 0;
    bool VolumeLive = false;
    // Set by the document side's handle; told when the window goes by itself.
    std::function<void()> OnDestroyed;

    void SetupEditor();
    void RefreshState();
    void UpdateCaption();
    void UpdateButtons();
    void RebuildMenus();
    void ApplyMasterVolume();
    void ApplyMasterSpeed();
    void FillEffectsMenu();
    void PopupMenu1Popup();
    void ReleaseView();
    void HandleMessage(uint32_t message);
    // Runs modally until the window closes; true for OK.
    bool RunModal();
    // Test seam: how the last modal run ended, for the window tests.
    bool ModalOk() const { return modalOk_; }
    // The close question of the window's mode; true when it may close.
    bool FormCloseQuery();
    static void ShowButton(QToolButton* button, bool visible);
    // Test seam beside ShowButton: whether a toolbar button is shown.
    static bool ButtonShown(const QToolButton* button);

    QToolBar* ToolBar1;
    QToolButton *btnPlay, *btnStop, *btnPause, *btnRecord, *btnRewind, *btnFF, *btnMenu, *btnFullView,
        *btnInsertSelection;
    // The loop-play buttons and the rewind to the start: picture buttons.
    TSpeedButtonX *SpeedButtonX4, *SpeedButtonX1, *SpeedButtonX2, *SpeedButtonX3, *SpeedButtonX5;
    QToolButton *btnCut, *btnCopy, *btnPaste, *btnCrop, *btnMarkLoop, *btnFadeIn, *btnFadeOut, *btnSelectAll;
    QToolButton *btnlszerocrossback, *btnlszerocrossfwd, *btnlezerocrossback, *btnlezerocrossfwd;
    TQuickPanel* pnlStatus;
    TQuickLabel* lblStatus;
    TQuickPanel* QuickPanel1;
    TQuickTrackBar* tbMasterVolume;
    TQuickTrackBar* tbMasterSpeed;
    TQuickCheckBox* cbxHoldSpeed;
    QTimer* PosTimer;

    QMenu* PopupMenu1;
    QMenu *pmVolume, *pmLoop, *pmOptions, *pmSetup, *pmLatency, *pmDriver, *pmQuality;
    QAction *pmDragSelection, *pmInsertClip, *N1XTX;
    QMenuBar* wmMenu1;
    QMenu *wmEdit, *wmVolume, *wmEffects, *wmLoop, *wmSetup, *wmLatency, *wmDriver, *wmQuality, *wmOptions;
    QAction* wmToolbar;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Brings a Setup menu's latency, driver and quality items in line with the engine.
    void SyncSetupItems(QMenu& latency, QMenu& driver, QMenu& quality);
    void BuildToolBar();
    void BuildPanels();
    void BuildPopupMenu();
    void BuildMainMenu();
    void BuildSetupMenu(QMenu& setup, bool popup, QMenu*& latency, QMenu*& driver, QMenu*& quality);
    void RunCommand(const char* command);
    void Transport(int loopMode);
    void StopAll();
    void PositionTick();
    void SaveClick(bool exportMode);
    void SpeedReleased();
    void AddShortcuts(QMenu& menu);
    QToolButton* AddButton(files::ToolPicture picture, const char* text, const char* hint,
                           std::function<void()> action);
    TSpeedButtonX* AddPictureButton(const char* name, files::ToolPicture picture, const char* hint,
                                    std::function<void()> action);

    bool modalOk_ = false;
    class QEventLoop* modalLoop_ = nullptr;
    bool released_ = false;
};

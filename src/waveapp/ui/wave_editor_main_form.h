#pragma once

#include <QtWidgets/QMainWindow>

#include <memory>
#include <string>
#include <vector>

#include "audiofiles/audio_files_history.h"
#include "foundation/post_back.h"

class QAction;
class QCheckBox;
class QLabel;
class QMdiArea;
class QTimer;
class QWidget;
class TQuickCheckBox;
class TQuickPanel;
class TQuickTrackBar;
class QMenu;
class QMdiSubWindow;
class TDDEFileServer;
class TWaveFile;

// The editor's multiple-document main window: file commands, the recent list, the menus a
// document fills and the handler of the file service's commands.
class TAForm_WaveEditor : public QMainWindow {
    Q_OBJECT
public:
    explicit TAForm_WaveEditor(QWidget* parent = nullptr);
    ~TAForm_WaveEditor() override;

    // Recent list, handler of the file service and the commands queued so far.
    void StartUp();
    void HandleDdeCommand(TDDEFileServer& server, const std::string& command);
    // True only when a document was newly opened; an open one is brought up instead. The
    // caller refreshes the menus, once it has noted the file in the history.
    bool OpenDocument(const std::string& path);
    // Not now: queued as a post-back request, false. Now: asks to save a modified document;
    // true when the active document was closed.
    bool CloseActiveDocument(bool now);
    void CloseAllDocuments();
    // A copied selection in the audio temp folder, shown as a new, modified document.
    void OpenExtract(const std::string& path);
    void RefreshMenus();
    TWaveFile* ActiveDocument() const;
    bool IsActiveDocumentIdle() const;
    // Test seam: how many documents are open, for the editor's tests.
    int DocumentCount() const { return int(documents_.size()); }
    TAudioFilesHistory& History() { return history_; }
    QMdiArea* MdiArea() const { return mdi_; }
    // Opens the files an open dialog returned, in its order; the opened ones go on the recent
    // list and the first file's folder becomes the dialog's next folder.
    void OpenChosenFiles(const std::vector<std::string>& chosen);
    // Brings the Setup menu's items in line with the sound engine.
    void UpdateSetupItems();
    void ApplyMasterVolume();
    void ApplyMasterSpeed();
    void MasterSpeedReleased();

    QMenu *mnuFile, *mnuEdit, *mnuVolume, *mnuEffects, *mnuLoop, *mnuOptions, *mnuSetup, *mnuView, *mnuWave, *mnuWindow,
        *mnuHelp, *mnuReopen;
    QAction *actNew, *actNewFormat, *actOpen, *actSave, *actSaveAs, *actExport, *actClose, *actCloseAll, *actExit;
    QMenu *mnuDriver, *mnuOutputQuality, *mnuOutputLatency, *mnuInputQuality, *mnuInputLatency;
    QAction *actSetupDialog, *actMasterToolbar, *actContents, *actAbout;
    TQuickPanel* pnlToolbar;
    TQuickTrackBar* tbMasterVolume;
    QWidget* PaintBox1;
    TQuickTrackBar* tbMasterSpeed;
    TQuickCheckBox* cbxHoldSpeed;
    QLabel* pnlStatus = nullptr;
    // The active document's selection.
    QLabel* lblSelection = nullptr;
    QTimer* Timer1;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void HandlePostBack(const PostBackRequest& request);
    void NewDocument();
    // At start: the work a killed editor left, offered back one document after another.
    void OfferLeftWork();
    // Every document comes in here: its window, its hooks, the list.
    TWaveFile& Adopt(std::unique_ptr<TWaveFile> document);
    void ShowSelection(TWaveFile& document);
    // A new document window lies inside the visible area.
    void KeepInside(QMdiSubWindow& window);
    void OpenWithDialog();
    void SaveActive(int kind);
    void AddToHistory(const std::string& file);
    TWaveFile* FindDocument(const std::string& path) const;
    // Frees a document without asking: whoever calls has had it saved or let go.
    void FreeDocument(TWaveFile* document);
    void UpdateMenuStates();
    // The active document's caption and its modified mark.
    void UpdateTitle();
    void BuildSetupMenu();
    void BuildToolbar();
    void RefillDocumentMenus(TWaveFile* active);
    // After a document started to play or record: stops what no device can serve and says so.
    void CheckDevicesLater(TWaveFile* document);
    // The status line names a missing device; it is cleared once the devices are back.
    void ShowDeviceStatus(int32_t missing);

    QMdiArea* mdi_;
    std::vector<std::unique_ptr<TWaveFile>> documents_;
    TAudioFilesHistory history_;
    bool closing_ = false;
    bool volumeReady_ = false;
    int32_t missingShown_ = 0;
};

namespace wave {

// The main window while it exists; nullptr otherwise.
TAForm_WaveEditor* MainForm();
void CreateMainForm();
void FreeMainForm();
// The documents' editor windows become children of the main window.
void InstallEditorWindows();
// "FERROLYNHISTORY.TXT" in the data folder.
std::string EditorHistoryFile();
// Where File > Open starts: the folder of the last file opened or saved while it is there,
// else the user's Music folder (XDG), else the home folder.
std::string OpenDialogFolder();

} // namespace wave

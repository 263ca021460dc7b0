/*
 * Runs the editor's main window, where documents sit as MDI children and menus, title and status
 * bar follow the active one. The window owns its documents in documents_; new, opened, extracted
 * and restored ones enter through Adopt, and closing one goes through FreeDocument. The "document"
 * property of a subwindow leads back to its document, and RefreshMenus redraws what depends on it
 * after a change. The installed callbacks reach the window through gMainForm, so
 * InstallEditorWindows may run before the window exists, but must run before documents are shown.
 */
#include "waveapp/ui/wave_editor_main_form.h"
#include "waveapp/ui/effect_commands.h"

#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QStatusTipEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenuBar>

#include <algorithm>
#include <filesystem>

#include "audiofiles/document_recovery.h"
#include "audiofiles/editor_menus.h"
#include "audiofiles/export_command.h"
#include "audiofiles/file_hooks.h"
#include "audiofiles/ui/edit_command_menus.h"
#include "audiofiles/ui/history_menus.h"
#include "audiofiles/ui/wave_editor_container.h"
#include "audiofiles/ui/wave_editor_form.h"
#include "audiofiles/wave_document.h"
#include "audiofiles/wave_files_manager.h"
#include "foundation/dde_server.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/help_topics.h"
#include "widgets/ui/end_requests.h"
#include "foundation/settings.h"
#include "audiofiles/wave_options.h"
#include "soundengine/callback_lists.h"
#include "soundengine/engine_client_calls.h"
#include "waveapp/editor_math.h"
#include "waveapp/ui/xopen_dialog.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/quick_panel.h"
#include "platform/log.h"
#include "platform/user_interface.h"
#include "waveapp/editor_startup.h"

namespace {

// Code of the request that CloseActiveDocument posts to itself and HandlePostBack recognises.
constexpr int32_t kCloseActiveRequest = 10001;
constexpr const char* kIdleCaption = "Ferrolyn - Audio File Editor";

// Owned here: set by CreateMainForm, cleared by FreeMainForm, and tested for null by the callbacks
// given to other modules.
TAForm_WaveEditor* gMainForm = nullptr;

constexpr const char* kSection = "Ferrolyn";

constexpr const char* kNoOutputText =
    "No sound output device could be opened, so nothing can be heard. Choose an output device with Setup.";
constexpr const char* kNoOutputStatus = "No sound output device: Ferrolyn runs without sound.";
constexpr const char* kNoInputStatus = "No sound input device: nothing can be recorded.";

// One entry of a Setup submenu. The tag is both the value sent to the engine when the entry is
// chosen and the value compared with the engine's current one to tick it.
struct TaggedItem {
    int32_t tag;
    const char* caption;
};

constexpr TaggedItem kOutputQuality[] = {{192000, "192000hz"},          {96000, "96000hz"},
                                         {48000, "48000hz - DAT"},      {44100, "44100hz - CD"},
                                         {22050, "22050hz - FM Radio"}, {11025, "11025hz - Cassette Tape"}};
constexpr TaggedItem kOutputLatency[] = {
    {4000, "Longest - 4sec"},     {3000, "Very Long - 3sec"},    {2000, "Longer - 2sec"},    {1200, "Long - 1200ms"},
    {800, "Medium Long - 800ms"}, {400, "Medium Short - 400ms"}, {200, "Short - 200ms"},     {100, "Shorter - 100ms"},
    {50, "Very Short - 50ms"},    {30, "Very Short 2 - 30ms"},   {20, "Ultra Short - 20ms"}, {10, "Shortest - 10ms"}};
constexpr TaggedItem kInputQuality[] = {
    {48000, "Highest - 48000hz"}, {44100, "High - 44100hz"}, {22050, "Medium - 22050hz"}, {11025, "Low - 11025hz"}};
constexpr TaggedItem kInputLatency[] = {
    {150, "Medium - 150ms"},     {100, "Shorter - 100ms"},   {75, "Short - 75ms"},   {50, "Very Short - 50ms"},
    {30, "Very Short 2 - 30ms"}, {20, "Ultra Short - 20ms"}, {10, "Shortest - 10ms"}};
// Driver kinds as the engine numbers them: the default device, ALSA, JACK.
constexpr TaggedItem kDrivers[] = {{0, "Default"}, {1, "ALSA"}, {2, "JACK"}};

// Each item is set, not just the matching one, so the previous tick goes away. A value without an
// entry, such as a rate of 32000, leaves the menu without a tick.
void TickByTag(QMenu& menu, int32_t tag)
{
    for (QAction* a : menu.actions())
        a->setChecked(a->data().toInt() == tag);
}

// A port that is missing or has no format counts as 44100, so the CD entry is ticked in that case.
int32_t PortRate(const TSPPortTable* table)
{
    return table && table->Format ? int32_t(table->Format->nSamplesPerSec) : 44100;
}

// The output level meter: a left and a right bar, red past three quarters of the width.
class LevelMeter : public QWidget {
public:
    explicit LevelMeter(QWidget* parent) : QWidget(parent) { setFixedSize(132, 19); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // With the fixed height of 19 the middle is 9: the left bar fills rows 1 to 8 and the
        // right one rows 10 to 17, leaving black lines at rows 0, 9 and 18.
        const int w = width(), h = height(), middle = h / 2;
        p.fillRect(rect(), Qt::black);
        auto bar = [&](int top, int bottom, float level) {
            const wave::MeterBar b = wave::MeterBarFor(w, level);
            if (bottom <= top) return;
            if (b.RedEnd > b.GreenEnd)
                p.fillRect(b.GreenEnd, top, b.RedEnd - b.GreenEnd, bottom - top, QColor(255, 0, 0));
            if (b.GreenEnd > 0) p.fillRect(0, top, b.GreenEnd, bottom - top, QColor(0, 255, 0));
        };
        // The levels are doubled before they are scaled, so a stored 0.5 is drawn as 1.0.
        bar(1, middle, 2.0f * LevelMeterLeft.load());
        bar(middle + 1, h - 1, 2.0f * LevelMeterRight.load());
    }
};

} // namespace

// The order matters: the MDI area comes first because BuildToolbar moves it into a new central
// widget, and RefreshMenus comes last because it touches the menus and status labels made before
// it. Saved settings and left work wait for StartUp.
TAForm_WaveEditor::TAForm_WaveEditor(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("AForm_WaveEditor"));
    mdi_ = new QMdiArea(this);
    mdi_->setBackground(Qt::black);
    setCentralWidget(mdi_);
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { RefreshMenus(); });

    QMenuBar* bar = menuBar();
    mnuFile = bar->addMenu(QStringLiteral("&File"));
    actNew = mnuFile->addAction(QStringLiteral("&New"), this, [this] { NewDocument(); });
    actNewFormat = mnuFile->addAction(QStringLiteral("New..."), this, [this] {
        // A false answer means no format was chosen, so no document is made.
        if (files::ChooseNewFileFormat()) NewDocument();
    });
    // Decided once, here: the format dialog has to be installed before the window is built, or the
    // entry stays grey. The same holds for About below.
    actNewFormat->setEnabled(bool(files::Hooks().NewFileFormat));
    actOpen = mnuFile->addAction(QStringLiteral("&Open..."), this, [this] { OpenWithDialog(); });
    actSave = mnuFile->addAction(QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), this,
                                 [this] { SaveActive(0); });
    actSaveAs = mnuFile->addAction(QStringLiteral("Save As..."), this, [this] { SaveActive(1); });
    actExport = mnuFile->addAction(QStringLiteral("&Export"), this, [this] { SaveActive(2); });
    mnuReopen = mnuFile->addMenu(QStringLiteral("Reopen"));
    actClose = mnuFile->addAction(QStringLiteral("Close"), this, [this] {
        // Closes at once. A child window's own close request instead takes the posted route
        // through CloseActiveDocument(false).
        if (ActiveDocument()) CloseActiveDocument(true);
    });
    actCloseAll = mnuFile->addAction(QStringLiteral("Close All"), this, [this] { CloseAllDocuments(); });
    actExit = mnuFile->addAction(QStringLiteral("E&xit"), this, [this] { close(); });
    // Filled by the active document; the placeholder keeps each a drop-down.
    auto documentMenu = [bar](const char* caption, const char* placeholder) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(caption));
        menu->addAction(QString::fromUtf8(placeholder))->setEnabled(false);
        return menu;
    };
    mnuEdit = documentMenu("&Edit", "<...>");
    mnuVolume = documentMenu("Volume", "<...>");
    mnuEffects = documentMenu("Effects", "<-.->");
    mnuLoop = documentMenu("Loop", "<...>");
    mnuOptions = documentMenu("Options", "<...>");
    // Captions, checks and enabled states follow the document at each showing.
    for (QMenu* m : {mnuEdit, mnuVolume, mnuEffects, mnuLoop, mnuOptions})
        connect(m, &QMenu::aboutToShow, this, [this] { RefillDocumentMenus(ActiveDocument()); });
    mnuSetup = bar->addMenu(QStringLiteral("Setup"));
    mnuSetup->setToolTip(QStringLiteral("Configure Media Server"));
    mnuSetup->menuAction()->setStatusTip(QStringLiteral("Configure Media Server"));
    BuildSetupMenu();
    mnuView = bar->addMenu(QStringLiteral("View"));
    actMasterToolbar = mnuView->addAction(QStringLiteral("Master Toolbar"), this, [this] {
        // isHidden() tells whether the panel itself was hidden. isVisible() would also be false
        // while the main window is not shown, and the wrong state would then be stored.
        pnlToolbar->setVisible(pnlToolbar->isHidden());
        IniWriteBool(kSection, "MASTERTOOLBAR", !pnlToolbar->isHidden());
    });
    actMasterToolbar->setCheckable(true);
    connect(mnuView, &QMenu::aboutToShow, this, [this] { actMasterToolbar->setChecked(!pnlToolbar->isHidden()); });
    mnuWave = bar->addMenu(QStringLiteral("Wave"));
    mnuWindow = bar->addMenu(QStringLiteral("&Window"));
    mnuWindow->addAction(QStringLiteral("&Tile"), mdi_, &QMdiArea::tileSubWindows);
    mnuWindow->addAction(QStringLiteral("&Cascade"), mdi_, &QMdiArea::cascadeSubWindows);
    mnuWindow->addAction(QStringLiteral("Minimize All"), this, [this] {
        for (QMdiSubWindow* w : mdi_->subWindowList())
            w->showMinimized();
    });
    mnuWindow->addAction(QStringLiteral("&Arrange All"), mdi_, &QMdiArea::tileSubWindows);
    mnuHelp = bar->addMenu(QStringLiteral("&Help"));
    actContents = mnuHelp->addAction(QStringLiteral("&Contents"), this,
                                     [] { ApplicationHelpCommand(kHelpCommandContext, 1284); });
    actAbout = mnuHelp->addAction(QStringLiteral("&About..."), this, [] { files::WaveOptions().ShowAbout(); });
    actAbout->setEnabled(bool(files::Hooks().ShowAbout));
    BuildToolbar();
    resize(900, 600);
    RefreshMenus();
}

// Takes the window out of reach before freeing anything: closing_ turns the refreshes off, then
// the timer, the manager's callback, the posted requests and the DDE handler are let go. The
// documents follow, since destroying them can still call back into this window. Placement and
// history are written last.
TAForm_WaveEditor::~TAForm_WaveEditor()
{
    closing_ = true;
    Timer1->stop();
    if (TWaveFilesManager* m = WaveFilesManager()) m->OnFilesChanged = nullptr;
    // A request still queued would otherwise be delivered to a destroyed window.
    CancelPostBacks(TPostBackHandler::Of<&TAForm_WaveEditor::HandlePostBack>(this));
    if (DdeFileServer) DdeFileServer->OnCommand = nullptr;
    // Documents still here were never closed, so nobody let their edits go.
    for (const auto& document : documents_)
        document->KeepEditedWork();
    documents_.clear();
    const std::string placement = DataFolder + kWaveOptionsFileName;
    // The window is shown maximised, and normalGeometry() gives the rectangle it would have when
    // restored, so the maximised size is not stored as the normal one.
    const QRect where = normalGeometry();
    IniFileWriteInt(placement, "FERROLYNMAIN", "LEFT", where.left());
    IniFileWriteInt(placement, "FERROLYNMAIN", "TOP", where.top());
    IniFileWriteInt(placement, "FERROLYNMAIN", "WIDTH", where.width());
    IniFileWriteInt(placement, "FERROLYNMAIN", "HEIGHT", where.height());
    history_.SaveToFile(wave::EditorHistoryFile());
}

// Second half of the set-up, run once after construction and before the window is shown. It reads
// the stored settings, connects the manager and the DDE server, and brings back left work.
void TAForm_WaveEditor::StartUp()
{
    history_.LoadFromFile(wave::EditorHistoryFile());
    RefreshMenus();
    ShowDeviceStatus(SEGetMissingDevices(&EditorEngineClient));
    if (TWaveFilesManager* m = WaveFilesManager())
        m->OnFilesChanged = [this](TWaveFile& document) {
            // Play-back starting or stopping (by itself too) turns Exit and Setup off or on.
            if (!closing_) {
                UpdateTitle();
                UpdateMenuStates();
            }
            // Runs on each change while a document plays or records, so a device that fails to
            // open is noticed soon after the start.
            if (document.Playing() || document.Recording()) CheckDevicesLater(&document);
        };
    // Setting the slider emits valueChanged, which would write the setting back while it is being
    // read. With the flag down ApplyMasterVolume returns early; the explicit call afterwards sets
    // the level even if the slider already stood at the stored value and sent no signal.
    volumeReady_ = false;
    tbMasterVolume->setValue(IniReadInt(kSection, "MASTEROUTPUTAMP", 50));
    volumeReady_ = true;
    ApplyMasterVolume();
    pnlToolbar->setVisible(IniReadBool(kSection, "MASTERTOOLBAR", true));
    // Before the files handed in: a restored file is then brought up, not opened again.
    OfferLeftWork();
    if (DdeFileServer) {
        // The handler has to be in place before FlushPending, so that commands which arrived
        // earlier find it.
        DdeFileServer->OnCommand = [this](TDDEFileServer& server, const std::string& command) {
            HandleDdeCommand(server, command);
        };
        DdeFileServer->FlushPending();
    }
}

void TAForm_WaveEditor::CheckDevicesLater(TWaveFile* document)
{
    // Later: the engine opens the devices while the start is still under way.
    QTimer::singleShot(0, this, [this, document] {
        // The document may have been closed between the request and this call, so its pointer is
        // first compared with the owned ones and used only if it is still there. The timer's
        // context object drops the call altogether if the window is gone.
        if (closing_) return;
        const bool known = std::any_of(documents_.begin(), documents_.end(),
                                       [document](const auto& d) { return d.get() == document; });
        if (!known) return;
        const int32_t missing = SEGetMissingDevices(&EditorEngineClient);
        ShowDeviceStatus(missing);
        // Play-back is stopped before the message appears, so the document is not left playing to
        // a missing device while the box waits for an answer.
        if (document->Playing() && (missing & kMissingOutput)) {
            document->SetPlaying(false);
            ShowInfoMessage(kNoOutputText);
        }
        // The engine has said why; the empty take is dropped.
        if (document->Recording() && (missing & kMissingInput)) document->SetRecording(false);
        RefreshMenus();
    });
}

// Missing output outranks missing input when both bits are set. An unchanged mask returns early,
// because this runs with the menu refreshes and would otherwise overwrite the hint of the item
// under the mouse each time.
void TAForm_WaveEditor::ShowDeviceStatus(int32_t missing)
{
    if (!pnlStatus || missing == missingShown_) return;
    missingShown_ = missing;
    if (missing & kMissingOutput)
        pnlStatus->setText(QString::fromUtf8(kNoOutputStatus));
    else if (missing & kMissingInput)
        pnlStatus->setText(QString::fromUtf8(kNoInputStatus));
    else
        pnlStatus->clear();
}

void TAForm_WaveEditor::HandleDdeCommand(TDDEFileServer&, const std::string& command)
{
    // An empty name means the command carries no file to open, and it is ignored.
    const std::string file = wave::DdeCommandFile(command);
    if (file.empty()) return;
    if (OpenDocument(file)) {
        AddToHistory(file);
        RefreshMenus();
    }
}

TWaveFile* TAForm_WaveEditor::FindDocument(const std::string& path) const
{
    // Exact comparison: names differing in case are different files here.
    for (const auto& d : documents_)
        if (d->Filename() == path) return d.get();
    return nullptr;
}

// True means that a new document was opened. A file that is already open is brought to the front
// and gives false, as does a path that is empty, not a regular file or not readable as audio, so
// callers add just newly opened files to the history.
bool TAForm_WaveEditor::OpenDocument(const std::string& path)
{
    std::error_code error;
    // The error_code overload makes a failing lookup count as no file instead of throwing.
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return false;
    if (TWaveFile* open = FindDocument(path)) {
        open->ShowEditor();
        return false;
    }
    auto document = std::make_unique<TWaveFile>();
    if (!document->OpenFile(path)) return false;
    document->SetModified(false);
    Adopt(std::move(document));
    return true;
}

void TAForm_WaveEditor::NewDocument()
{
    auto document = std::make_unique<TWaveFile>();
    // On failure the unique_ptr frees the unfinished document, and neither the list nor the menus
    // change.
    if (!document->NewFile()) return;
    Adopt(std::move(document));
    RefreshMenus();
}

// Opens a file that holds extracted audio as if it were new work: the modified flag puts the mark
// in the title and makes closing ask whether to save. Unlike OpenDocument it leaves the history
// alone.
void TAForm_WaveEditor::OpenExtract(const std::string& path)
{
    auto document = std::make_unique<TWaveFile>();
    if (!document->OpenFile(path)) return;
    document->SetIsNewFile(true);
    document->SetModified(true);
    Adopt(std::move(document));
    RefreshMenus();
}

// Each piece of left work has three possible ends: refused by the user it is discarded, unreadable
// it stays on disk with a message, and restored it becomes an open document.
void TAForm_WaveEditor::OfferLeftWork()
{
    for (const files::LeftWork& left : files::FindLeftWork()) {
        if (!ConfirmYesNo(files::RestoreWorkQuestion(left))) {
            files::DiscardLeftWork(left);
            continue;
        }
        auto document = std::make_unique<TWaveFile>();
        if (!document->RestoreLeftWork(left)) {
            ShowErrorMessage("The unsaved work in " + left.Work + " could not be read back; it stays there.");
            continue;
        }
        plat::LogLine("Restored the unsaved work of " + left.Work);
        Adopt(std::move(document));
    }
    RefreshMenus();
}

// Common entry for documents from any source. It takes ownership, connects the callbacks and shows
// the window. The reference stays valid after the move, as only the pointer changes hands, not the
// object.
TWaveFile& TAForm_WaveEditor::Adopt(std::unique_ptr<TWaveFile> document)
{
    TWaveFile& shown = *document;
    shown.SetRecordClient(&EditorEngineClient);
    // A save names the file in the title and on the recent list; a conversion changes the title.
    shown.FOnAfterSave = [this](TWaveFile& saved) {
        AddToHistory(saved.Filename());
        RefreshMenus();
    };
    shown.OnWaveChange = [this](TWaveFile&) { RefreshMenus(); };
    // Listed before it is shown: showing activates the subwindow, which calls RefreshMenus, and
    // ActiveDocument recognises just the documents in this list.
    documents_.push_back(std::move(document));
    shown.ShowEditor();
    // The subwindow was made by the host callback while the editor was shown, so it is looked up
    // here by the document its form displays.
    for (QMdiSubWindow* window : mdi_->subWindowList()) {
        auto* form = qobject_cast<TfrmWaveEditor*>(window->widget());
        if (!form || form->Document != &shown) continue;
        if (form->Container)
            form->Container->OnSelectionChanged = [this, &shown](TWaveEditorWindow&) { ShowSelection(shown); };
        KeepInside(*window);
    }
    ShowSelection(shown);
    return shown;
}

void TAForm_WaveEditor::KeepInside(QMdiSubWindow& window)
{
    // The cascade walks down and right with every window; one that would leave the area starts
    // again at the top left, no larger than the area.
    // Before the main window is shown its area has no size of its own yet: the first windows
    // of a start are placed when it shows, from the top left.
    const QRect room = mdi_->viewport()->rect();
    if (!isVisible() || room.isEmpty()) return;
    // In an area of 1000x700 a window of 800x600 at (300, 200) would reach 1100 and goes to (0, 0)
    // with its size kept. One of 1200x600 is first cut to 1000x600.
    QRect place = window.geometry();
    place.setSize(place.size().boundedTo(room.size()));
    if (!room.contains(place)) place.moveTopLeft(room.topLeft());
    if (place != window.geometry()) window.setGeometry(place);
}

void TAForm_WaveEditor::ShowSelection(TWaveFile& document)
{
    // Selections can change in background documents too; the label belongs to the active one.
    if (closing_ || ActiveDocument() != &document) return;
    lblSelection->setText(QString::fromStdString(wave::SelectionText(document.FSelStart.load(), document.FSelEnd.load(),
                                                                     document.Info().WaveFormat.nSamplesPerSec)));
}

void TAForm_WaveEditor::OpenWithDialog()
{
    setEnabled(false);
    std::vector<std::string> chosen;
    {
        // The inner block destroys the dialog before the files are opened, so it is gone when
        // their windows or messages appear.
        TXOpenDialog dialog(this);
        dialog.setWindowTitle(QStringLiteral("Open File/s"));
        dialog.setDefaultSuffix(QStringLiteral("wav"));
        QStringList filters;
        // Pairs of caption and patterns, '|' between each.
        const QStringList parts =
            QString::fromUtf8(AudioFileFilter.data(), qsizetype(AudioFileFilter.size())).split('|');
        // Takes two parts at a time: "Wave|*.wav;*.au" becomes "Wave (*.wav *.au)", since Qt
        // separates patterns with spaces. A last caption without patterns is left out.
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
            filters << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
        dialog.setNameFilters(filters);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        dialog.setDirectory(QString::fromStdString(wave::OpenDialogFolder()));
        if (dialog.Execute())
            for (const QString& name : dialog.selectedFiles())
                chosen.push_back(name.toStdString());
    }
    OpenChosenFiles(chosen);
    setEnabled(true);
    RefreshMenus();
}

// Opens the files first and touches the settings afterwards. The folder is remembered when at
// least one file opened, and files that failed or were already open do not reach the history.
void TAForm_WaveEditor::OpenChosenFiles(const std::vector<std::string>& chosen)
{
    std::vector<std::string> opened;
    for (const std::string& name : chosen)
        if (OpenDocument(name)) opened.push_back(name);
    if (!opened.empty()) IniWriteStr("PATHS", "WAVE", fnd::ExtractFilePath(chosen.front()));
    for (const std::string& name : opened)
        AddToHistory(name);
    RefreshMenus();
}

// Kind 0 saves under the present name, 1 asks for a name and 2 exports; other values export as
// well. Nothing happens without an active document.
void TAForm_WaveEditor::SaveActive(int kind)
{
    TWaveFile* document = ActiveDocument();
    if (!document) return;
    if (kind == 0)
        document->Save();
    else if (kind == 1)
        document->SaveAs();
    else
        document->ExportToFormat(files::kExportChooseAlways);
    RefreshMenus();
}

// Written to disk with each addition, so the list does not depend on an orderly end of the
// program.
void TAForm_WaveEditor::AddToHistory(const std::string& file)
{
    history_.AddItem(file);
    history_.SaveToFile(wave::EditorHistoryFile());
}

// With now false the close is posted and false returned, because the request comes from the child
// window's own code, which must not be destroyed while it is still running. With now true the
// result tells whether the document is gone; it is false if there is none, if it is recording or
// if the user cancelled.
bool TAForm_WaveEditor::CloseActiveDocument(bool now)
{
    if (!now) {
        PostBack(kCloseActiveRequest, nullptr, 0, 0, TPostBackHandler::Of<&TAForm_WaveEditor::HandlePostBack>(this));
        return false;
    }
    TWaveFile* document = ActiveDocument();
    if (!document) return false;
    // The take lives in the record file until recording stops: closing now would lose it. When
    // the session ends, the recording stops first, as its stop button would.
    if (document->Recording() && kit::EndRequested()) document->SetRecording(false);
    if (document->Recording()) {
        ShowInfoMessage("Cannot close while recording .");
        return false;
    }
    if (document->Modified() && kit::EndRequested()) {
        // The session ends and waits for no answer (a kill follows): the edit stays as left
        // work, which the next start offers back.
        if (!document->KeepEditedWork()) plat::LogLine("The session ended and an unsaved edit was not kept");
    } else if (document->Modified()) {
        const TModalResult answer =
            ShowMessageDialog("Save changes to " + document->Filename() + " ?", mtConfirmation, mbYesNoCancel, 0);
        // Dismissing the box counts as Cancel: any answer other than Yes or No keeps the document
        // open.
        if (answer != mrYes && answer != mrNo) return false;
        if (answer == mrYes) {
            document->BeginUpdate();
            // A failed or abandoned save ends the update and leaves the document open, so the
            // edits are not lost.
            if (!document->Save()) {
                document->EndUpdate(false);
                return false;
            }
        } else {
            document->DiscardPeakCache();
        }
    }
    FreeDocument(document);
    RefreshMenus();
    return true;
}

// A pointer that is not in the list is ignored. The local owner keeps the document alive while its
// entry is erased, so the list is already consistent when the destructor runs.
void TAForm_WaveEditor::FreeDocument(TWaveFile* document)
{
    // Out of the list before it goes: freeing its window re-enters the menu refresh.
    auto it =
        std::find_if(documents_.begin(), documents_.end(), [document](const auto& d) { return d.get() == document; });
    if (it == documents_.end()) return;
    std::unique_ptr<TWaveFile> closing = std::move(*it);
    documents_.erase(it);
    closing.reset();
}

// Stops at the first document that refuses to close, for example after Cancel, and leaves the rest
// open. The events processed in between let the MDI area settle before the active document is
// looked up again.
void TAForm_WaveEditor::CloseAllDocuments()
{
    while (ActiveDocument() && CloseActiveDocument(true))
        QApplication::processEvents();
}

// Closes the document that is active when the request arrives.
void TAForm_WaveEditor::HandlePostBack(const PostBackRequest& request)
{
    if (request.Code == kCloseActiveRequest) CloseActiveDocument(true);
}

TWaveFile* TAForm_WaveEditor::ActiveDocument() const
{
    // currentSubWindow() still answers while another application has the focus, when
    // activeSubWindow() gives null.
    QMdiSubWindow* window = mdi_->currentSubWindow();
    if (!window) window = mdi_->activeSubWindow();
    if (!window) return nullptr;
    // The stored pointer is just compared with the owned documents and not followed, so a window
    // that outlives its document yields null instead of a dangling pointer.
    auto* document = static_cast<TWaveFile*>(window->property("document").value<void*>());
    for (const auto& d : documents_)
        if (d.get() == document) return document;
    return nullptr;
}

// No document counts as not idle, which keeps Setup grey and blocks its entries marked onlyIdle.
bool TAForm_WaveEditor::IsActiveDocumentIdle() const
{
    const TWaveFile* document = ActiveDocument();
    return document && document->IsIdle();
}

// The one place that brings title, selection text, recent list, document menus, window list and
// enabled states up to date together. It can be entered again while documents are shown or freed,
// and does nothing once closing_ is set.
void TAForm_WaveEditor::RefreshMenus()
{
    if (closing_) return;
    TWaveFile* active = ActiveDocument();
    UpdateTitle();
    lblSelection->setText(
        active ? QString::fromStdString(wave::SelectionText(active->FSelStart.load(), active->FSelEnd.load(),
                                                            active->Info().WaveFormat.nSamplesPerSec))
               : QString());
    files::BuildHistoryMenu(mnuReopen, history_, [this](const files::HistoryMenuItem& item) {
        // The path is copied first, because opening the file refreshes the menus and so rebuilds
        // the very menu this item belongs to.
        const std::string file = item.Caption;
        if (OpenDocument(file)) AddToHistory(file);
        RefreshMenus();
    });
    RefillDocumentMenus(active);
    // Clearing deletes the old actions along with the document pointers they hold, so this must
    // run after each change of the list.
    mnuWave->clear();
    for (size_t i = 0; i < documents_.size(); ++i) {
        TWaveFile* document = documents_[i].get();
        mnuWave->addAction(QString::fromStdString(std::filesystem::path(document->Filename()).filename().string()),
                           this, [this, document] {
                               if (FindDocument(document->Filename()) == document) document->ShowEditor();
                           });
    }
    UpdateMenuStates();
}

void TAForm_WaveEditor::UpdateTitle()
{
    const TWaveFile* active = ActiveDocument();
    // The mark tells unsaved edits apart from a file as it is on disk.
    const QString title = active ? QString::fromStdString(active->GetTitle() + (active->Modified() ? " *" : ""))
                                 : QString::fromUtf8(kIdleCaption);
    // Called on each play or record change too, so an unchanged title is not set again.
    if (windowTitle() != title) setWindowTitle(title);
}

// Sets enabled states without rebuilding any menu, which makes it cheap enough for the manager's
// callback and for the moment Setup opens.
void TAForm_WaveEditor::UpdateMenuStates()
{
    const bool any = ActiveDocument() != nullptr;
    for (QMenu* m : {mnuWindow, mnuWave, mnuOptions, mnuEdit, mnuVolume, mnuLoop, mnuEffects})
        m->menuAction()->setEnabled(any);
    for (QAction* a : {actSave, actSaveAs, actExport, actClose, actCloseAll})
        a->setEnabled(any);
    // A recording document stays open until its take is in.
    actClose->setEnabled(any && !ActiveDocument()->Recording());
    // Looks at every document, not just the active one: a single recording blocks Close All.
    // Without a manager none counts as recording.
    actCloseAll->setEnabled(any && !(WaveFilesManager() && WaveFilesManager()->AnyRecording()));
    mnuSetup->menuAction()->setEnabled(IsActiveDocumentIdle());
    if (any) actExit->setEnabled(IsActiveDocumentIdle());
    if (mnuSetup->menuAction()->isEnabled()) UpdateSetupItems();
}

// Ticks what the engine reports rather than what was last clicked. Latencies first pass through a
// helper that picks the menu entry for the reported figure.
void TAForm_WaveEditor::UpdateSetupItems()
{
    TSoundEngineClient* client = &EditorEngineClient;
    const int32_t driver = SEGetDriverIndex(client);
    TickByTag(*mnuDriver, driver);
    const TSoundEnginePorts* ports = client->Ports;
    TickByTag(*mnuOutputQuality, PortRate(ports ? ports->AudioOut : nullptr));
    TickByTag(*mnuInputQuality, PortRate(ports ? ports->AudioIn : nullptr));
    TickByTag(*mnuOutputLatency, wave::OutputLatencyItem(SEGetOutputLatency(client)));
    TickByTag(*mnuInputLatency, wave::InputLatencyItem(SEGetInputLatency(client)));
    // The rate and latency menus are shown for Default (0) and ALSA (1) and hidden for JACK (2).
    for (QMenu* m : {mnuOutputQuality, mnuOutputLatency, mnuInputQuality, mnuInputLatency})
        m->menuAction()->setVisible(driver < 2);
    ShowDeviceStatus(SEGetMissingDevices(client));
}

// Builds the submenus from the tables above, all through one helper, so that a new rate or latency
// needs just a table entry.
void TAForm_WaveEditor::BuildSetupMenu()
{
    actSetupDialog = mnuSetup->addAction(QStringLiteral("Setup..."), this, [] { SEShowSetup(&EditorEngineClient); });
    connect(mnuSetup, &QMenu::aboutToShow, this, [this] { UpdateMenuStates(); });
    // Each item sends its Tag; `act` answers false when the engine refused.
    auto sub = [this](const char* caption, auto&& items, std::function<bool(int32_t)> act, const char* refused,
                      bool onlyIdle) {
        QMenu* menu = mnuSetup->addMenu(QString::fromUtf8(caption));
        for (const TaggedItem& item : items) {
            QAction* a = menu->addAction(QString::fromUtf8(item.caption));
            a->setCheckable(true);
            a->setData(item.tag);
            connect(a, &QAction::triggered, this, [this, tag = item.tag, act, refused, onlyIdle] {
                // Tested again at the click, since play-back or recording may have started after
                // the menu was opened.
                if (onlyIdle && !IsActiveDocumentIdle()) return;
                if (!act(tag) && refused) ShowInfoMessage(refused);
                // A click flips the item's own check mark. While Setup is enabled, the refresh
                // sets the ticks again from the engine's values, so a refused choice does not stay
                // ticked.
                RefreshMenus();
            });
        }
        return menu;
    };
    TSoundEngineClient* c = &EditorEngineClient;
    mnuDriver = sub(
        "Driver", kDrivers,
        [c](int32_t tag) {
            // The driver call gives no verdict here, so true is returned and no refusal text is
            // needed.
            SESetDriverIndex(c, tag);
            return true;
        },
        nullptr, false);
    mnuOutputQuality = sub(
        "Output Quality", kOutputQuality, [c](int32_t tag) { return SESetOutputSampleRate(c, tag); },
        "Did not set output samplerate", true);
    mnuOutputLatency = sub(
        "Output Latency", kOutputLatency, [c](int32_t tag) { return SESetOutputLatency(c, tag); },
        "Did not set output latency", false);
    mnuInputQuality = sub(
        "Input Quality", kInputQuality, [c](int32_t tag) { return SESetInputSampleRate(c, tag); },
        "Did not set input samplerate", true);
    mnuInputLatency = sub(
        "Input Latency", kInputLatency, [c](int32_t tag) { return SESetInputLatency(c, tag); },
        "Did not set input latency", true);
    mnuSetup->addAction(QStringLiteral("Whats this?"), this, [] {
        ShowInfoMessage("Settings for the audio input and output devices. Use the JACK driver for best performance.");
    });
}

// Builds the toolbar, the status bar labels and the meter's timer. It needs the MDI area to be the
// central widget already.
void TAForm_WaveEditor::BuildToolbar()
{
    pnlToolbar = new TQuickPanel(this);
    pnlToolbar->setFixedHeight(27);
    auto* row = new QHBoxLayout(pnlToolbar);
    row->setContentsMargins(4, 2, 4, 2);
    auto label = [this, row](const char* caption) {
        auto* l = new TQuickLabel(pnlToolbar);
        l->SetCaption(caption);
        l->setFixedWidth(48);
        row->addWidget(l);
    };
    auto track = [this, row](int from, int to, const char* hint) {
        auto* t = new TQuickTrackBar(pnlToolbar);
        t->setOrientation(Qt::Horizontal);
        t->setRange(from, to);
        t->setFixedWidth(120);
        t->setToolTip(QString::fromUtf8(hint));
        t->setStatusTip(QString::fromUtf8(hint));
        row->addWidget(t);
        return t;
    };
    label("Volume");
    tbMasterVolume = track(0, 100, "Master wave output volume");
    PaintBox1 = new LevelMeter(pnlToolbar);
    row->addWidget(PaintBox1);
    label("Speed");
    tbMasterSpeed = track(-400, 400, "Master speed. Use to adjust speed of playback.");
    // Set before the signals are connected, so building the bar does not write to MasterSpeed.
    tbMasterSpeed->setValue(100);
    cbxHoldSpeed = new TQuickCheckBox(pnlToolbar);
    cbxHoldSpeed->setText(QStringLiteral("Hold Speed"));
    row->addWidget(cbxHoldSpeed);
    row->addStretch(1);
    auto* holder = new QWidget(this);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(pnlToolbar);
    // takeCentralWidget() releases the MDI area without deleting it, whereas setCentralWidget()
    // alone would delete the old one. The stretch of 1 gives it the height the toolbar leaves.
    column->addWidget(takeCentralWidget(), 1);
    setCentralWidget(holder);
    connect(tbMasterVolume, &QSlider::valueChanged, this, [this] { ApplyMasterVolume(); });
    connect(tbMasterSpeed, &QSlider::valueChanged, this, [this] { ApplyMasterSpeed(); });
    connect(tbMasterSpeed, &QSlider::sliderReleased, this, [this] { MasterSpeedReleased(); });
    connect(cbxHoldSpeed, &QCheckBox::toggled, this, [this](bool on) {
        // Letting go of Hold Speed returns to normal speed; the slider's signal then passes it on
        // to the engine's variable.
        if (!on) tbMasterSpeed->setValue(100);
    });

    pnlStatus = new QLabel(this);
    statusBar()->addWidget(pnlStatus, 1);
    lblSelection = new QLabel(this);
    lblSelection->setObjectName(QStringLiteral("lblSelection"));
    // A permanent widget stays visible while the status bar shows a temporary message.
    statusBar()->addPermanentWidget(lblSelection);
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] {
        // Just asks for a repaint; the meter reads the current levels itself when it paints.
        if (!closing_) PaintBox1->update();
    });
    Timer1->start();
}

// Stores the percentage and sets the factor, so 75 on the slider gives 0.75. Changes made before
// StartUp has read the setting are ignored.
void TAForm_WaveEditor::ApplyMasterVolume()
{
    if (!volumeReady_) return;
    IniWriteInt(kSection, "MASTEROUTPUTAMP", tbMasterVolume->value());
    MasterOutputLevel = float(tbMasterVolume->value()) / 100.0f;
}

// The slider counts hundredths: 250 gives 2.5, and values below zero give a negative speed.
void TAForm_WaveEditor::ApplyMasterSpeed() { MasterSpeed = float(tbMasterSpeed->value()) / 100.0f; }

void TAForm_WaveEditor::MasterSpeedReleased()
{
    if (cbxHoldSpeed->isChecked()) return;
    tbMasterSpeed->setValue(100);
    ApplyMasterSpeed();
}

// Rebuilds the menus whose contents come from the active document: Options and Edit from its
// editor window, the rest from the installed commands. It runs on each refresh and again just
// before one of them opens.
void TAForm_WaveEditor::RefillDocumentMenus(TWaveFile* active)
{
    QMdiSubWindow* window = mdi_->currentSubWindow();
    auto* form = window ? qobject_cast<TfrmWaveEditor*>(window->widget()) : nullptr;
    TWaveEditorWindow* container = active && form ? form->Container : nullptr;
    const files::DocumentCommands& commands = files::CurrentDocumentCommands();
    auto from = [active](const files::WaveMenuBuilder& build) {
        return [active, build = &build](QMenu& m) {
            // A menu without an installed builder is simply left with nothing added.
            if (active && *build) (*build)(*active, m);
        };
    };
    auto refill = [](QMenu* menu, const std::function<void(QMenu&)>& build, bool skipWhenEmpty) {
        // Keeps the placeholder when there is no builder, as an entirely empty menu would not drop
        // down.
        if (skipWhenEmpty && menu->actions().size() <= 1 && !build) return;
        files::RefillMenu(*menu, build);
    };
    std::function<void(QMenu&)> options, edit;
    if (container) {
        options = [container](QMenu& m) { container->FillOptionsMenu(m); };
        edit = [container](QMenu& m) { container->FillEditMenu(m); };
    }
    refill(mnuOptions, options, true);
    for (QMenu* m : {mnuEdit, mnuVolume, mnuLoop})
        m->menuAction()->setEnabled(active != nullptr);
    // Without a document the other menus keep their old entries, which cannot be reached because
    // the menus are disabled.
    if (!active) return;
    refill(mnuEdit, edit, false);
    refill(mnuVolume, from(commands.VolumeMenu), false);
    refill(mnuLoop, from(commands.LoopMenu), false);
    refill(mnuEffects, from(commands.EffectsMenu), true);
}

// Shows menu and toolbar hints in the status label; an empty tip, sent when the mouse leaves,
// clears it. The base class still gets the event.
bool TAForm_WaveEditor::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip && pnlStatus)
        pnlStatus->setText(static_cast<QStatusTipEvent*>(event)->tip());
    return QMainWindow::event(event);
}

// Ignoring the event keeps the window open. At a session end, or without a manager, the documents
// close one by one and a remaining one stops the close; otherwise the manager asks about them all
// first, and nothing is freed if the user cancels.
void TAForm_WaveEditor::closeEvent(QCloseEvent* event)
{
    TWaveFilesManager* manager = WaveFilesManager();
    if (kit::EndRequested() || !manager) {
        // At the end of the session the recordings stop and the edits stay as left work, as
        // the documents close one by one.
        CloseAllDocuments();
        if (ActiveDocument()) {
            event->ignore();
            return;
        }
    } else if (!manager->CanCloseAll()) {
        event->ignore();
        return;
    } else {
        // Every modified document was saved or let go by its answer: none is asked again.
        while (!documents_.empty())
            FreeDocument(documents_.back().get());
        RefreshMenus();
    }
    QMainWindow::closeEvent(event);
}

namespace wave {

TAForm_WaveEditor* MainForm() { return gMainForm; }

void CreateMainForm()
{
    if (gMainForm) return;
    gMainForm = new TAForm_WaveEditor;
    // gMainForm is set before this call, because documents restored in StartUp need it to get
    // their subwindows.
    gMainForm->StartUp();
    gMainForm->showMaximized();
}

// The pointer is null before the destructor starts, so callbacks during it find no window. A call
// without a window does nothing.
void FreeMainForm() { delete std::exchange(gMainForm, nullptr); }

// Tells the document modules how to place their editor windows in this one. Until the window
// exists, the callbacks return without doing anything.
void InstallEditorWindows()
{
    files::InstallWaveEditorForms(files::kEditorModeChild);
    files::SetEditorFormEngineClient(&EditorEngineClient);
    files::ChildWindowHost host;
    host.Adopt = [](TfrmWaveEditor& form) {
        if (!gMainForm) return;
        QMdiSubWindow* window = gMainForm->MdiArea()->addSubWindow(&form);
        // Qt would delete a subwindow when it is closed, but here its life is tied to the
        // document, which FreeDocument ends.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        // Read back by ActiveDocument under the same name and as the same void* type; change both
        // together.
        window->setProperty("document", QVariant::fromValue<void*>(form.Document));
        window->resize(form.size());
    };
    host.CloseActiveDocument = [] {
        // Posted rather than direct, because the calling form is part of what gets destroyed.
        if (gMainForm) gMainForm->CloseActiveDocument(false);
    };
    files::SetChildWindowHost(std::move(host));
    files::InstallWaveEditCommands(true, [](const std::string& path) {
        if (gMainForm) gMainForm->OpenExtract(path);
    });
    // Has to follow InstallWaveEditCommands, because it adds to the commands set there.
    InstallEffectCommands();
}

// Joined without a separator, so DataFolder must end in one.
std::string EditorHistoryFile() { return DataFolder + "FERROLYNHISTORY.TXT"; }

// Takes the folder last used if it still exists, then the user's music folder, then the home
// folder. The error_code keeps an unreachable path from throwing.
std::string OpenDialogFolder()
{
    const std::string last = IniReadStr("PATHS", "WAVE", "");
    std::error_code e;
    if (!last.empty() && std::filesystem::is_directory(last, e)) return last;
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (!music.isEmpty() && std::filesystem::is_directory(music.toStdString(), e)) return music.toStdString();
    return QDir::homePath().toStdString();
}

} // namespace wave

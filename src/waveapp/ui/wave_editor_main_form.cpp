#include "waveapp/ui/wave_editor_main_form.h"

#include <QtGui/QCloseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenuBar>

#include <algorithm>
#include <filesystem>

#include "audiofiles/export_command.h"
#include "audiofiles/wave_document.h"
#include "foundation/dde_server.h"
#include "foundation/folders.h"
#include "platform/user_interface.h"
#include "waveapp/editor_startup.h"

namespace {

constexpr int32_t kCloseActiveRequest = 10001;
constexpr const char* kIdleCaption = "Ferrolyn - Audio File Editor";

TAForm_WaveEditor* gMainForm = nullptr;

// The document's window inside the main window until the full editor window comes.
class MdiDocumentWindow : public IWaveEditor {
public:
    explicit MdiDocumentWindow(TWaveFile& document) : document_(document)
    {
        auto* label = new QLabel(QString::fromStdString(document.Filename()));
        window_ = gMainForm->MdiArea()->addSubWindow(label);
        window_->setAttribute(Qt::WA_DeleteOnClose, false);
        window_->setProperty("document", QVariant::fromValue<void*>(&document));
        Refresh();
    }
    ~MdiDocumentWindow() override { delete window_; }
    void Refresh() override
    {
        window_->setWindowTitle(
            QString::fromStdString(std::filesystem::path(document_.Filename()).filename().string()));
    }
    void Show() override
    {
        window_->show();
        if (window_->isMinimized()) window_->showNormal();
        gMainForm->MdiArea()->setActiveSubWindow(window_);
    }
    bool ShowModal() override { return false; }

private:
    TWaveFile& document_;
    QMdiSubWindow* window_;
};

} // namespace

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
    actOpen = mnuFile->addAction(QStringLiteral("&Open..."), this, [this] { OpenWithDialog(); });
    actSave = mnuFile->addAction(QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S), this,
                                 [this] { SaveActive(0); });
    actSaveAs = mnuFile->addAction(QStringLiteral("Save As..."), this, [this] { SaveActive(1); });
    actExport = mnuFile->addAction(QStringLiteral("&Export"), this, [this] { SaveActive(2); });
    mnuReopen = mnuFile->addMenu(QStringLiteral("Reopen"));
    actClose = mnuFile->addAction(QStringLiteral("Close"), this, [this] {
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
    mnuSetup = bar->addMenu(QStringLiteral("Setup"));
    mnuSetup->setToolTip(QStringLiteral("Configure Media Server"));
    mnuView = bar->addMenu(QStringLiteral("View"));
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
    resize(900, 600);
    RefreshMenus();
}

TAForm_WaveEditor::~TAForm_WaveEditor()
{
    closing_ = true;
    CancelPostBacks(TPostBackHandler::Of<&TAForm_WaveEditor::HandlePostBack>(this));
    if (DdeFileServer) DdeFileServer->OnCommand = nullptr;
    documents_.clear();
}

void TAForm_WaveEditor::StartUp()
{
    history_.LoadFromFile(wave::EditorHistoryFile());
    RefreshMenus();
    if (DdeFileServer) {
        DdeFileServer->OnCommand = [this](TDDEFileServer& server, const std::string& command) {
            HandleDdeCommand(server, command);
        };
        DdeFileServer->FlushPending();
    }
}

void TAForm_WaveEditor::HandleDdeCommand(TDDEFileServer&, const std::string& command)
{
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

bool TAForm_WaveEditor::OpenDocument(const std::string& path)
{
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return false;
    if (TWaveFile* open = FindDocument(path)) {
        open->ShowEditor();
        return false;
    }
    auto document = std::make_unique<TWaveFile>();
    if (!document->OpenFile(path)) return false;
    document->SetModified(false);
    TWaveFile& shown = *document;
    documents_.push_back(std::move(document));
    shown.ShowEditor();
    RefreshMenus();
    return true;
}

void TAForm_WaveEditor::NewDocument()
{
    auto document = std::make_unique<TWaveFile>();
    if (!document->NewFile()) return;
    TWaveFile& shown = *document;
    documents_.push_back(std::move(document));
    shown.ShowEditor();
    RefreshMenus();
}

void TAForm_WaveEditor::OpenWithDialog()
{
    setEnabled(false);
    const QStringList chosen = QFileDialog::getOpenFileNames(this, QStringLiteral("Open File/s"));
    std::vector<std::string> opened;
    for (const QString& name : chosen)
        if (OpenDocument(name.toStdString())) opened.push_back(name.toStdString());
    for (const std::string& name : opened)
        AddToHistory(name);
    setEnabled(true);
    RefreshMenus();
}

void TAForm_WaveEditor::SaveActive(int kind)
{
    TWaveFile* document = ActiveDocument();
    if (!document) return;
    const bool ok = kind == 0 ? document->Save() : kind == 1 ? document->SaveAs() : document->ExportToFormat(files::kExportChooseAlways);
    if (ok) RefreshMenus();
    RefreshMenus();
}

void TAForm_WaveEditor::AddToHistory(const std::string& file)
{
    history_.AddItem(file);
    history_.SaveToFile(wave::EditorHistoryFile());
}

bool TAForm_WaveEditor::CloseActiveDocument(bool now)
{
    if (!now) {
        PostBack(kCloseActiveRequest, nullptr, 0, 0, TPostBackHandler::Of<&TAForm_WaveEditor::HandlePostBack>(this));
        return false;
    }
    TWaveFile* document = ActiveDocument();
    if (!document) return false;
    if (document->Modified()) {
        const TModalResult answer =
            ShowMessageDialog("Save changes to " + document->Filename() + " ?", mtConfirmation, mbYesNoCancel, 0);
        if (answer != mrYes && answer != mrNo) return false;
        if (answer == mrYes) {
            document->BeginUpdate();
            if (!document->Save()) {
                document->EndUpdate(false);
                return false;
            }
        }
    }
    // Out of the list before it goes: freeing its window re-enters the menu refresh.
    auto it =
        std::find_if(documents_.begin(), documents_.end(), [document](const auto& d) { return d.get() == document; });
    std::unique_ptr<TWaveFile> closing = std::move(*it);
    documents_.erase(it);
    closing.reset();
    RefreshMenus();
    return true;
}

void TAForm_WaveEditor::CloseAllDocuments()
{
    while (ActiveDocument() && CloseActiveDocument(true))
        QApplication::processEvents();
}

void TAForm_WaveEditor::HandlePostBack(const PostBackRequest& request)
{
    if (request.Code == kCloseActiveRequest) CloseActiveDocument(true);
}

TWaveFile* TAForm_WaveEditor::ActiveDocument() const
{
    QMdiSubWindow* window = mdi_->currentSubWindow();
    if (!window) window = mdi_->activeSubWindow();
    if (!window) return nullptr;
    auto* document = static_cast<TWaveFile*>(window->property("document").value<void*>());
    for (const auto& d : documents_)
        if (d.get() == document) return document;
    return nullptr;
}

bool TAForm_WaveEditor::IsActiveDocumentIdle() const
{
    const TWaveFile* document = ActiveDocument();
    return document && document->IsIdle();
}

void TAForm_WaveEditor::RefreshMenus()
{
    if (closing_) return;
    TWaveFile* active = ActiveDocument();
    setWindowTitle(active ? QString::fromStdString(active->Filename()) : QString::fromUtf8(kIdleCaption));
    mnuReopen->clear();
    for (const files::HistoryMenuItem& item : history_.BuildMenu()) {
        const std::string file = item.Caption;
        QAction* a = mnuReopen->addAction(QString::fromStdString(item.Caption), this, [this, file] {
            if (OpenDocument(file)) AddToHistory(file);
            RefreshMenus();
        });
        a->setToolTip(QString::fromStdString(item.Hint));
    }
    mnuReopen->menuAction()->setVisible(!mnuReopen->isEmpty());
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

void TAForm_WaveEditor::UpdateMenuStates()
{
    const bool any = ActiveDocument() != nullptr;
    for (QMenu* m : {mnuWindow, mnuWave, mnuOptions, mnuEdit, mnuVolume, mnuLoop, mnuEffects})
        m->menuAction()->setEnabled(any);
    for (QAction* a : {actSave, actSaveAs, actExport, actClose, actCloseAll})
        a->setEnabled(any);
    mnuSetup->menuAction()->setEnabled(IsActiveDocumentIdle());
    if (any) actExit->setEnabled(IsActiveDocumentIdle());
}

void TAForm_WaveEditor::closeEvent(QCloseEvent* event)
{
    CloseAllDocuments();
    if (ActiveDocument()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

namespace wave {

TAForm_WaveEditor* MainForm() { return gMainForm; }

void CreateMainForm()
{
    if (gMainForm) return;
    gMainForm = new TAForm_WaveEditor;
    gMainForm->StartUp();
    gMainForm->show();
}

void FreeMainForm() { delete std::exchange(gMainForm, nullptr); }

void InstallEditorWindows()
{
    files::SetEditorFactory([](TWaveFile& document, int32_t) -> std::unique_ptr<IWaveEditor> {
        if (!gMainForm) return nullptr;
        return std::make_unique<MdiDocumentWindow>(document);
    });
}

std::string EditorHistoryFile() { return DataFolder + "FERROLYNHISTORY.TXT"; }

} // namespace wave

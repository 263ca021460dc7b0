/*
 * Extends Qt's own file dialog with a side panel for recent and favourite folders and, for sounds,
 * a preview player. Selection changes and the closing of the dialog arrive as signals and go
 * through the virtual DoSelectionChange and DoClose, so the media dialogs add their preview work
 * and then call the base. The base tracks the last file and remembers its folder on closing.
 * ChooseFileInExtendedDialog picks one of the four dialog classes by filter and direction, and
 * InstallExtendedFileDialogs makes it the program's file chooser.
 */
#include "audiofiles/ui/extended_file_dialogs.h"

#include <QtGui/QFontMetrics>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QVBoxLayout>

#include "audiofiles/file_dialog_folders.h"
#include "audiofiles/media_preview.h"
#include "audiofiles/ui/history_menus.h"
#include "platform/path_lookup.h"
#include "platform/qt/qt_user_interface.h"
#include "platform/user_interface.h"
#include "widgets/kit_hooks.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/quick_panel.h"

namespace {

constexpr int kButtonWidth = 148;
constexpr int kButtonHeight = 24;
constexpr int kMediaButtonWidth = 64;
constexpr int kMediaButtonHeight = 22;
constexpr int kPanelBorder = 3;
constexpr int kCaptionMargin = 10;

TQuickButtonX* MakeButton(QWidget* parent, const char* name, const char* caption, int width, int height,
                          const char* hint)
{
    TQuickButtonX* button = kit::MakeQuickButtonX(parent, name, caption, width);
    // The captions are drawn bold: the designed width may not hold them in this font.
    QFont bold = button->font();
    bold.setBold(true);
    // The margin counts on both sides: a bold caption 140 pixels wide needs 140 + 2 * 10 = 160, so
    // a button designed for 148 grows to 160.
    const int needed = QFontMetrics(bold).horizontalAdvance(QString::fromLatin1(caption)) + 2 * kCaptionMargin;
    if (needed > width) button->setFixedWidth(needed);
    button->setFixedHeight(height);
    if (hint) button->setToolTip(QString::fromLatin1(hint));
    return button;
}

TQuickPanel* MakePanel(QWidget* parent, const char* name)
{
    auto* panel = new TQuickPanel(parent);
    panel->setObjectName(QString::fromLatin1(name));
    return panel;
}

// The side area right of the file dialog's own widgets.
QVBoxLayout* SideColumn(QFileDialog* dialog, QWidget* panel)
{
    // The panel takes a new column after the last one and spans all rows: in a grid of 4 rows and
    // 3 columns it lands in column 3 with a row span of 4. If the dialog's layout is not a grid,
    // the panel is not placed in it.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout()))
        grid->addWidget(panel, 0, grid->columnCount(), grid->rowCount(), 1);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(kPanelBorder, kPanelBorder + 1, kPanelBorder, kPanelBorder);
    return column;
}

} // namespace

TOpenXDialog::TOpenXDialog(QWidget* parent) : QFileDialog(parent)
{
    // The panel needs the layout of Qt's own dialog, which a native one does not offer, so this
    // comes before SideColumn looks for the grid.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFile);
    Popup = new QMenu(this);
    Popup->setObjectName(QStringLiteral("Popup"));
    XMainPanel = MakePanel(this, "XMainPanel");
    QVBoxLayout* column = SideColumn(this, XMainPanel);
    XCmdPanel = MakePanel(XMainPanel, "XCmdPanel");
    auto* commands = new QVBoxLayout(XCmdPanel);
    commands->setSpacing(2);
    RecentFolderBtn =
        MakeButton(XCmdPanel, "RecentFolderBtn", "Choose Recent Folder...", kButtonWidth, kButtonHeight, nullptr);
    FavFolderBtn =
        MakeButton(XCmdPanel, "FavFolderBtn", "Choose Favourite Folder...", kButtonWidth, kButtonHeight, nullptr);
    commands->addWidget(RecentFolderBtn);
    commands->addWidget(FavFolderBtn);
    column->addWidget(XCmdPanel);
    column->addStretch();
    RecentFolderBtn->OnClick = [this](kit::QuickButtonBase&) { ShowRecentFolders(); };
    FavFolderBtn->OnClick = [this](kit::QuickButtonBase&) { ShowFavouriteFolders(); };
    // The lambdas call virtual methods when the signal arrives, after construction, so a derived
    // dialog's override is the one that runs.
    connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { DoSelectionChange(path); });
    // finished is emitted for accept and reject alike, which is why the folder is remembered on
    // Cancel too.
    connect(this, &QDialog::finished, this, [this] { DoClose(); });
}

TOpenXDialog::~TOpenXDialog() = default;

bool TOpenXDialog::Execute() { return exec() == QDialog::Accepted; }

void TOpenXDialog::DoSelectionChange(const QString& path) { lastFileName_ = path.toStdString(); }

void TOpenXDialog::DoClose()
{
    // The name box holds the dialog's current file, also when it was typed or set by the caller.
    const QStringList current = selectedFiles();
    // A name that does not exist yet, such as a new one typed in a save dialog, is passed over,
    // and the last file selected in the list stays the remembered one.
    if (!current.isEmpty() && plat::FileExists(current.front().toStdString()))
        lastFileName_ = current.front().toStdString();
    files::RememberFileFolder(lastFileName_);
    QToolTip::hideText();
}

void TOpenXDialog::ShowRecentFolders()
{
    // Each history item carries its folder in Hint, and a click on it moves the dialog there.
    const files::HistoryClick navigate = [this](const files::HistoryMenuItem& item) { NavigateToFolder(item.Hint); };
    QToolTip::hideText();
    // One menu serves both buttons, so the entries of the previous showing must go first.
    Popup->clear();
    files::AddHistoryItems(Popup, FillFolderHistoryMenu(files::RecentFoldersFile()), navigate);
    if (Popup->isEmpty()) {
        ShowInfoMessage("You have'nt opened any folders or files for this list yet. The folders will be remembered "
                        "as you open more files.");
        return;
    }
    // popup returns at once and the clicks come later, so the entries' callbacks hold this and no
    // locals.
    Popup->popup(RecentFolderBtn->mapToGlobal(QPoint(0, 0)));
}

void TOpenXDialog::ShowFavouriteFolders()
{
    const files::HistoryClick navigate = [this](const files::HistoryMenuItem& item) { NavigateToFolder(item.Hint); };
    QToolTip::hideText();
    Popup->clear();
    // The folders and the separator below them appear only when the favourites file exists. The
    // two commands are added regardless, so unlike the recent folders this menu is not empty and
    // needs no message.
    if (plat::FileExists(files::FavouriteFoldersFile())) {
        files::AddHistoryItems(Popup, files::FavouriteFolderItems(), navigate);
        Popup->addSeparator();
    }
    const std::pair<int, const char*> commands[] = {{0, "Add Current Folder To Favourite Folders"},
                                                    {1, "Clear Favourite Folders"}};
    for (auto [tag, caption] : commands) {
        QAction* action = Popup->addAction(QString::fromLatin1(caption));
        action->setData(tag);
        // tag is a structured binding, so it is copied into a capture of its own, which also gives
        // each action its own number.
        connect(action, &QAction::triggered, this, [this, tag = tag] { FavouriteCommand(tag); });
    }
    Popup->popup(FavFolderBtn->mapToGlobal(QPoint(0, 0)));
}

void TOpenXDialog::FavouriteCommand(int tag)
{
    // Tag 0 adds the folder the dialog currently shows; tag 1 clears the list, but only after a
    // Yes. Other tags do nothing.
    if (tag == 0) {
        files::AddFavouriteFolder(directory().absolutePath().toStdString());
    } else if (tag == 1 && ConfirmYesNo("Clear Favourite Folders list?")) {
        files::ClearFavouriteFolders();
    }
}

void TOpenXDialog::NavigateToFolder(const std::string& folder)
{
    if (folder.empty()) return;
    setDirectory(QString::fromStdString(folder));
}

TSaveXDialog::TSaveXDialog(QWidget* parent) : TOpenXDialog(parent)
{
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
}

// Builds on the finished base dialog: XMainPanel and its column already exist, and the preview
// panel is fitted into them. A client passed in takes precedence over the program's preview
// client.
TOpenMediaDialog::TOpenMediaDialog(QWidget* parent, TSoundEngineClient* client)
    : TOpenXDialog(parent),
      preview_(std::make_unique<files::MediaPreview>(client ? client : files::PreviewEngineClient()))
{
    PaintPanel = MakePanel(XMainPanel, "PaintPanel");
    auto* column = new QVBoxLayout(PaintPanel);
    PlayButton = MakeButton(PaintPanel, "PlayButton", "PLAY", kMediaButtonWidth, kMediaButtonHeight, "Play Media File");
    StopButton = MakeButton(PaintPanel, "StopButton", "STOP", kMediaButtonWidth, kMediaButtonHeight, "Stop");
    Autplay = new TQuickCheckBox(PaintPanel);
    Autplay->setObjectName(QStringLiteral("Autplay"));
    Autplay->setText(QStringLiteral("Auto Play"));
    Autplay->setChecked(files::AutoPlaySetting());
    column->addWidget(PlayButton);
    column->addWidget(StopButton);
    column->addWidget(Autplay);
    column->addStretch();
    // The column holds the folder buttons at 0 and a stretch at 1, so index 1 puts the preview
    // between them. The cast relies on SideColumn having given XMainPanel a QVBoxLayout.
    static_cast<QVBoxLayout*>(XMainPanel->layout())->insertWidget(1, PaintPanel, 1);
    // Nothing is selected yet; DoSelectionChange enables both buttons once a playable file is
    // open.
    PlayButton->setEnabled(false);
    StopButton->setEnabled(false);
    PlayButton->OnClick = [this](kit::QuickButtonBase&) { PlayClick(); };
    StopButton->OnClick = [this](kit::QuickButtonBase&) { StopClick(); };
    connect(Autplay, &QCheckBox::clicked, this, [this] { AutoPlayClick(); });
}

// Covers a dialog that is destroyed without having been finished, where DoClose did not run.
TOpenMediaDialog::~TOpenMediaDialog() { preview_->Close(); }

void TOpenMediaDialog::DoSelectionChange(const QString& path)
{
    const std::string file = path.toStdString();
    bool ok = false;
    if (plat::FileExists(file)) {
        // Open comes first, and CanPlay is asked only if it succeeded. A file that fails either
        // test leaves both buttons disabled and is not auto-played.
        ok = preview_->Open(file) && preview_->CanPlay();
        if (ok && Autplay->isChecked()) preview_->Play();
    } else {
        // A folder or a name without a file ends the preview of the previous selection.
        preview_->Close();
    }
    PlayButton->setEnabled(ok);
    StopButton->setEnabled(ok);
    TOpenXDialog::DoSelectionChange(path);
}

void TOpenMediaDialog::PlayClick()
{
    if (preview_->CanPlay()) preview_->Play();
}

void TOpenMediaDialog::StopClick() { preview_->Stop(); }

void TOpenMediaDialog::AutoPlayClick() { files::SetAutoPlaySetting(Autplay->isChecked()); }

void TOpenMediaDialog::DoClose()
{
    // The preview ends before the base remembers the folder.
    preview_->Close();
    TOpenXDialog::DoClose();
}

TSaveMediaDialog::TSaveMediaDialog(QWidget* parent, TSoundEngineClient* client) : TOpenMediaDialog(parent, client)
{
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
}

namespace files {

// The filter alone decides about the preview: one containing "*.wav" in any letter case gives a
// media dialog, and save then selects the saving variant. fileName changes only when this returns
// true.
bool ChooseFileInExtendedDialog(const plat::FileDialogOptions& options, std::string& fileName, bool save)
{
    // Sounds get the preview: a filter that offers wave files is one of the audio choosers.
    const bool audio = QString::fromStdString(options.filter).contains(QStringLiteral("*.wav"), Qt::CaseInsensitive);
    QWidget* owner = plat::qt::ChooserOwner();
    std::unique_ptr<TOpenXDialog> dialog;
    if (audio)
        dialog = save ? std::make_unique<TSaveMediaDialog>(owner) : std::make_unique<TOpenMediaDialog>(owner);
    else
        dialog = save ? std::make_unique<TSaveXDialog>(owner) : std::make_unique<TOpenXDialog>(owner);
    plat::qt::SetUpFileDialog(*dialog, options, save, fileName);
    // Accepting is not enough: with no selected file there is no name to return, so that counts as
    // Cancel.
    if (!dialog->Execute() || dialog->selectedFiles().isEmpty()) return false;
    fileName = dialog->selectedFiles().first().toStdString();
    return true;
}

void InstallExtendedFileDialogs() { kit::Hooks().ChooseFile = ChooseFileInExtendedDialog; }

} // namespace files

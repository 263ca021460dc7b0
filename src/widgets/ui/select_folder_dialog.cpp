/*
 * Builds and runs a modal folder chooser. Volume choices, activated folder rows and the caller's
 * start folder all go through SetDirectory, which settles on an existing folder, stores it in
 * directory_ and refills both lists from it. SetMask refills the file list alone.
 * SelectFolderWithMask wraps this in one blocking call, and InstallFolderWithMaskChooser hands
 * that function to the application hooks.
 */
#include "widgets/ui/select_folder_dialog.h"

#include <memory>

#include <QtCore/QDir>
#include <QtCore/QStorageInfo>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QVBoxLayout>

#include "foundation/application_hooks.h"
#include "foundation/paths.h"
#include "platform/qt/qt_strings.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/quick_panel.h"

namespace {

constexpr int32_t kLabelHeight = 18;
constexpr int32_t kWidth = 520;
constexpr int32_t kHeight = 360;
constexpr int32_t kButtonWidth = 80;
constexpr int32_t kIndent = 2; // spaces per folder level
constexpr int kPathRole = Qt::UserRole;

using plat::qt::FromQString;
using plat::qt::ToQString;

} // namespace

TAForm_SelDir* AForm_SelDir = nullptr;

TAForm_SelDir::TAForm_SelDir(QWidget* parent) : TQuickForm(parent)
{
    setObjectName(QStringLiteral("AForm_SelDir"));
    setWindowTitle(QStringLiteral("Select Directory"));
    resize(kWidth, kHeight);
    QuickPanel1 = new TQuickPanel(this);
    QuickPanel1->setObjectName(QStringLiteral("QuickPanel1"));
    DirLabel = new TQuickLabel(QuickPanel1);
    DirLabel->setMinimumHeight(kLabelHeight);
    DirLabel->setObjectName(QStringLiteral("DirLabel"));
    DirectoryListBox1 = new QListWidget(QuickPanel1);
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DriveComboBox1 = new TQuickComboBox(QuickPanel1);
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    FileListBox1 = new QListWidget(QuickPanel1);
    FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
    FileListBox1->setSelectionMode(QAbstractItemView::NoSelection);
    Button1 = kit::MakeQuickButtonX(QuickPanel1, "Button1", "&Ok", kButtonWidth);
    Button2 = kit::MakeQuickButtonX(QuickPanel1, "Button2", "&Cancel", kButtonWidth);

    // Volumes that are not ready, such as an empty card reader, are left out. The list is read
    // once, when the form is built.
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady()) DriveComboBox1->addItem(volume.rootPath());

    auto* left = new QVBoxLayout;
    left->addWidget(DirectoryListBox1, 1);
    left->addWidget(DriveComboBox1);
    auto* lists = new QHBoxLayout;
    lists->addLayout(left, 1);
    lists->addWidget(FileListBox1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* panelLayout = new QVBoxLayout(QuickPanel1);
    panelLayout->addWidget(DirLabel);
    panelLayout->addLayout(lists, 1);
    panelLayout->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(QuickPanel1);

    // The path is converted to a separate string before SetDirectory runs. This matters because
    // FillFolders clears the list and so deletes the item that was activated.
    connect(DirectoryListBox1, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { SetDirectory(FromQString(item->data(kPathRole).toString())); });
    // The activated signal comes from the user's choice even if the entry stays the same, so
    // picking the current volume again returns to its root.
    connect(DriveComboBox1, &QComboBox::activated, this,
            [this](int index) { SetDirectory(FromQString(DriveComboBox1->itemText(index))); });
    Button1->OnClick = [this](kit::QuickButtonBase&) { Button1Click(); };
    Button2->OnClick = [this](kit::QuickButtonBase&) { Button2Click(); };
    // Comes last because it writes to the label and both lists, which must exist by then.
    SetDirectory(FromQString(QDir::homePath()));
}

void TAForm_SelDir::SetDirectory(const std::string& folder)
{
    // An empty string makes QDir use the program's working directory.
    QDir dir(ToQString(folder));
    while (!dir.exists() && !dir.isRoot() && dir.cdUp()) {
    }
    // The root is the last resort when the loop ends without an existing folder.
    if (!dir.exists()) dir = QDir::root();
    // Stored absolute and cleaned, with forward slashes, because FillFolders splits it at '/'. It
    // must be set before the two fill calls, which read it.
    directory_ = FromQString(QDir::cleanPath(dir.absolutePath()));
    DirLabel->SetCaption(directory_);
    FillFolders();
    FillFiles();
}

void TAForm_SelDir::SetMask(const std::string& mask)
{
    mask_ = mask;
    FillFiles();
}

void TAForm_SelDir::FillFolders()
{
    DirectoryListBox1->clear();
    // The path from the root down, then the subfolders, as a folder tree shows them.
    const QString path = ToQString(directory_);
    QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString at = QStringLiteral("/");
    auto add = [this](const QString& caption, const QString& fullPath, int level) {
        // Passing the list to the constructor appends the item and gives the list ownership, so
        // clear() frees it. The full path travels as item data, since the caption holds only
        // indentation and the last name.
        auto* item = new QListWidgetItem(QString(level * kIndent, QLatin1Char(' ')) + caption, DirectoryListBox1);
        item->setData(kPathRole, fullPath);
        return item;
    };
    // For "/srv/audio" the rows are "/" without indent, "srv" with 2 spaces, "audio" with 4, and
    // then the subfolders of audio with 6 each.
    add(at, at, 0);
    int level = 1;
    for (const QString& part : parts) {
        at = QDir(at).filePath(part);
        add(part, at, level++);
    }
    // Selects the open folder itself. This works only here, while its row is still the last one;
    // the subfolders follow.
    DirectoryListBox1->setCurrentRow(DirectoryListBox1->count() - 1);
    const QDir dir(path);
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        add(sub, dir.filePath(sub), level);
}

void TAForm_SelDir::FillFiles()
{
    FileListBox1->clear();
    QStringList filters;
    // "*.wav; *.aif" gives the two filters "*.wav" and "*.aif". An empty mask gives no filters,
    // and QDir then lists every file.
    for (const QString& m : ToQString(mask_).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        filters << m.trimmed();
    QDir dir(ToQString(directory_));
    dir.setNameFilters(filters);
    for (const QString& f : dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        FileListBox1->addItem(f);
}

bool SelectFolderWithMask(std::string& folder, const std::string& mask)
{
    auto form = std::make_unique<TAForm_SelDir>();
    // The global points at the form only while this function runs. It is cleared before return,
    // and the form is destroyed after that, so it is not left dangling.
    AForm_SelDir = form.get();
    form->SetDirectory(folder);
    form->SetMask(mask);
    const bool ok = form->ShowModal() == mrOk;
    if (ok) folder = form->Directory();
    AForm_SelDir = nullptr;
    return ok;
}

namespace kit {

void InstallFolderWithMaskChooser() { fnd::Hooks().FolderWithMaskChooser = SelectFolderWithMask; }

} // namespace kit

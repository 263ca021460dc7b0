/*
 * Shows a modal list of candidate files and hands the chosen one back to the file utilities
 * through a hook. InstallFoundFilesChooser sets the hook; each call of it builds a form, fills it
 * with SetFiles, runs it and reads the selection only after mrOk. Button1Click gives mrOk only
 * when the selection is not empty, so that answer comes with a name.
 */
#include "widgets/ui/found_files_dialog.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include "foundation/application_hooks.h"
#include "foundation/file_utils.h"
#include "platform/qt/qt_strings.h"
#include "platform/user_interface.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/quick_panel.h"

namespace {

constexpr int32_t kLabelHeight = 18;
constexpr int32_t kWidth = 460;
constexpr int32_t kHeight = 300;
constexpr int32_t kButtonWidth = 80;

} // namespace

TAForm_FoundFiles::TAForm_FoundFiles(QWidget* parent) : TQuickForm(parent)
{
    setObjectName(QStringLiteral("AForm_FoundFiles"));
    setWindowTitle(QStringLiteral("Found Files - Please Select Correct File"));
    resize(kWidth, kHeight);
    QuickPanel1 = new TQuickPanel(this);
    QuickPanel1->setObjectName(QStringLiteral("QuickPanel1"));
    Label1 = new TQuickLabel(QuickPanel1);
    Label1->setMinimumHeight(kLabelHeight);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->SetCaption("Found Files");
    lbFound = new TQuickListBox(QuickPanel1);
    lbFound->setObjectName(QStringLiteral("lbFound"));
    Label2 = new TQuickLabel(QuickPanel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->SetWordWrap(true);
    Label2->SetCaption("The project needed a file that did not exist, so the system searched for the file. More "
                       "than one was found, to avoid error, please select the correct one from the list above.");
    // The minimum is two text lines plus 4 pixels: a font height of 15 gives 2 * 15 + 4 = 34.
    Label2->setMinimumHeight(2 * Label2->fontMetrics().height() + 4);
    Button1 = kit::MakeQuickButtonX(QuickPanel1, "Button1", "&Ok", kButtonWidth);
    Button2 = kit::MakeQuickButtonX(QuickPanel1, "Button2", "&Cancel", kButtonWidth);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* panelLayout = new QVBoxLayout(QuickPanel1);
    panelLayout->addWidget(Label1);
    // The stretch of 1 gives the list the height left over when the form grows.
    panelLayout->addWidget(lbFound, 1);
    panelLayout->addWidget(Label2);
    panelLayout->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    // Without margins the panel covers the form to its edges.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(QuickPanel1);

    Button1->OnClick = [this](kit::QuickButtonBase&) { Button1Click(); };
    Button2->OnClick = [this](kit::QuickButtonBase&) { Button2Click(); };
}

void TAForm_FoundFiles::SetFiles(const std::vector<std::string>& files)
{
    // Clearing first makes a second call replace the list instead of adding to it.
    lbFound->clear();
    for (const std::string& f : files)
        lbFound->addItem(plat::qt::ToQString(f));
}

void TAForm_FoundFiles::GetSelectedFile(std::string& name) const
{
    const QListWidgetItem* item = lbFound->currentItem();
    // An item can be current without being selected, so both are tested; with no selection, name
    // is emptied rather than left as it was.
    name = item && item->isSelected() ? plat::qt::FromQString(item->text()) : std::string();
}

void TAForm_FoundFiles::Button1Click()
{
    std::string name;
    GetSelectedFile(name);
    if (name.empty()) {
        // No modal result is set on this path, so the form stays open and the user can still
        // select an entry or cancel.
        ShowInfoMessage("Nothing selected");
        return;
    }
    SetModalResult(mrOk);
}

void TAForm_FoundFiles::Button2Click() { SetModalResult(mrCancel); }

namespace kit {

void InstallFoundFilesChooser()
{
    fnd::Hooks().FoundFilesChooser = [](const std::vector<std::string>& files, std::string& chosen) {
        TAForm_FoundFiles form;
        form.SetFiles(files);
        // Cancel, or any other result but mrOk, leaves chosen untouched.
        if (form.ShowModal() != mrOk) return false;
        form.GetSelectedFile(chosen);
        return true;
    };
}

} // namespace kit

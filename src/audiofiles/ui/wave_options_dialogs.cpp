/*
 * Builds the wave editor's options and About windows and hooks them into the shared file hooks.
 * The options window keeps no copy of the choices: the check boxes hold them while it is open,
 * LoadChecks fills the boxes from the settings and SaveChecks writes them back. Ok and Update both
 * save, but Update also registers the file types and leaves the window open. The constructor does
 * not read the settings, so LoadChecks has to run before the window is shown.
 */
#include "audiofiles/ui/wave_options_dialogs.h"

#include <memory>

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include "audiofiles/file_hooks.h"
#include "audiofiles/wave_options.h"
#include "foundation/settings.h"
#include "platform/qt/qt_strings.h"
#include "platform/user_interface.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/quick_panel.h"

namespace {

constexpr int32_t kButtonWidth = 80;
constexpr int32_t kUpdateWidth = 100;
constexpr int32_t kButtonPadding = 10; // the frame above and below the caption
constexpr int32_t kOptionsWidth = 360;
constexpr int32_t kOptionsHeight = 320;

// Captions, object names and association keys are matched to the boxes by index alone. A new or
// moved entry must take the same place in kBoxNames, files::kAssociationKeys and cbAssociate, or a
// tick is stored under another type's key.
constexpr const char* kBoxCaptions[] = {"Associate WAV", "Associate MP3",
                                        "Associate OGG", "Associate AIFF",
                                        "Associate AU",  "Associate Other Formats(xi, voc,snd etc...)"};
constexpr const char* kBoxNames[] = {"cbWav", "cbMp3", "cbOgg", "cbAiff", "cbAu", "cbOther"};

constexpr const char* kCredits[] = {
    "LAME MP3 encoding",
    "BladeEnc MP3 encoding",
    "VST plug-in technology",
    "JACK audio interface",
    "SoundFont is a registered trademark",
    "Ogg Vorbis audio compression",
    "MPG123 MP3 decoding",
    "libsndfile file input and output",
};

// The kit's buttons have no size of their own: without a height from their font a layout
// short of room squeezes them to nothing, and they cannot be clicked.
TQuickButtonX* MakeButton(QWidget* parent, const char* name, const char* caption, int32_t width)
{
    TQuickButtonX* button = kit::MakeQuickButtonX(parent, name, caption, width);
    // The height is worked out once, from the font the button has now: a font 16 pixels high gives
    // a button of 26.
    button->setFixedHeight(button->fontMetrics().height() + kButtonPadding);
    return button;
}

TQuickLabel* MakeLabel(QWidget* parent, const char* name, const std::string& caption)
{
    auto* label = new TQuickLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->SetCaption(caption);
    // A minimum rather than a fixed height, so a layout can stretch the label but not squash its
    // text.
    label->setMinimumHeight(label->fontMetrics().height() + 4);
    return label;
}

} // namespace

TfrmSylphOptions::TfrmSylphOptions(QWidget* parent) : TQuickForm(parent)
{
    setObjectName(QStringLiteral("frmSylphOptions"));
    setWindowTitle(QStringLiteral("Options"));
    setWindowFlag(Qt::Tool);
    setSizeGripEnabled(true);
    resize(kOptionsWidth, kOptionsHeight);

    // The widgets are created with plain new because their Qt parents own and delete them; the
    // members are just pointers into that tree.
    Notebook = new QTabWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    auto* page = new TQuickPanel(Notebook);
    page->setObjectName(QStringLiteral("Shell"));
    Notebook->addTab(page, QStringLiteral("Shell"));
    grpShell = new TQuickGroupBox(page);
    grpShell->setObjectName(QStringLiteral("grpShell"));
    grpShell->setTitle(QStringLiteral("Open these file types from the file manager"));
    auto* boxes = new QVBoxLayout(grpShell);
    for (size_t i = 0; i < cbAssociate.size(); ++i) {
        cbAssociate[i] = new TQuickCheckBox(grpShell);
        cbAssociate[i]->setObjectName(QString::fromLatin1(kBoxNames[i]));
        cbAssociate[i]->setText(QString::fromLatin1(kBoxCaptions[i]));
        boxes->addWidget(cbAssociate[i]);
    }
    lblNote = MakeLabel(page, "lblNote", "You must click update to apply the changes.");
    btnUpdate = MakeButton(page, "btnUpdate", "Update...", kUpdateWidth);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(grpShell);
    pageLayout->addWidget(lblNote);
    auto* updateRow = new QHBoxLayout;
    updateRow->addWidget(btnUpdate);
    updateRow->addStretch();
    pageLayout->addLayout(updateRow);
    pageLayout->addStretch();

    pnlButtons = new TQuickPanel(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    btnOk = MakeButton(pnlButtons, "btnOk", "&Ok", kButtonWidth);
    btnCancel = MakeButton(pnlButtons, "btnCancel", "&Cancel", kButtonWidth);
    btnCancel->SetCancel(true);
    auto* buttons = new QHBoxLayout(pnlButtons);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives the notebook the spare height when the window is resized, while the
    // button row keeps its own.
    layout->addWidget(Notebook, 1);
    layout->addWidget(pnlButtons);

    // Capturing this is sound because the buttons are children of the form and go with it.
    btnOk->OnClick = [this](kit::QuickButtonBase&) { btnOkClick(); };
    btnCancel->OnClick = [this](kit::QuickButtonBase&) { btnCancelClick(); };
    btnUpdate->OnClick = [this](kit::QuickButtonBase&) { btnUpdateClick(); };
}

void TfrmSylphOptions::LoadChecks()
{
    // The box's present state is the default, so a missing key leaves that box as it was.
    for (size_t i = 0; i < cbAssociate.size(); ++i)
        cbAssociate[i]->setChecked(
            IniReadBool(files::kAssociationSection, files::kAssociationKeys[i], cbAssociate[i]->isChecked()));
}

void TfrmSylphOptions::SaveChecks()
{
    // Unticked boxes are written as well; otherwise an earlier true would stay in the settings and
    // come back at the next load.
    for (size_t i = 0; i < cbAssociate.size(); ++i)
        IniWriteBool(files::kAssociationSection, files::kAssociationKeys[i], cbAssociate[i]->isChecked());
}

void TfrmSylphOptions::btnOkClick()
{
    SaveChecks();
    SetModalResult(mrOk);
}

void TfrmSylphOptions::btnCancelClick() { SetModalResult(mrCancel); }

void TfrmSylphOptions::btnUpdateClick()
{
    // RegisterWaveFileTypes is passed no box states, so the choices go into the settings before it
    // is called. Choosing Cancel afterwards does not take them back.
    SaveChecks();
    RegisterWaveFileTypes();
    ShowInfoMessage("Specified file types have been associated with Ferrolyn on the desktop.");
}

TAForm_AboutEditor::TAForm_AboutEditor(QWidget* parent) : TQuickForm(parent)
{
    setObjectName(QStringLiteral("AForm_AboutEditor"));
    setWindowTitle(QStringLiteral("About Ferrolyn..."));
    lblProduct = MakeLabel(this, "lblProduct", "Ferrolyn");
    grpCredits = new TQuickGroupBox(this);
    grpCredits->setObjectName(QStringLiteral("grpCredits"));
    grpCredits->setTitle(QStringLiteral("Credits"));
    auto* credits = new QVBoxLayout(grpCredits);
    // One label is made for each entry, so the credits can grow or shrink without other changes.
    // The labels share one object name, so a lookup by name cannot tell them apart.
    for (const char* line : kCredits)
        credits->addWidget(MakeLabel(grpCredits, "lblCredit", line));
    btnOk = MakeButton(this, "btnOk", "&Ok", kButtonWidth);
    // The result is set on the button itself, so this window needs no click handler.
    btnOk->SetModalResult(mrOk);
    btnOk->SetCancel(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblProduct);
    layout->addWidget(grpCredits);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btnOk);
    layout->addLayout(row);
}

namespace files {

void InstallWaveOptionsDialogs()
{
    FileHooks& hooks = Hooks();
    // The lambdas capture nothing and build a new form on each call, which is freed when the call
    // returns; no window state carries over to the next showing.
    hooks.ShowAbout = [] {
        auto form = std::make_unique<TAForm_AboutEditor>();
        form->ShowModal();
    };
    hooks.ShowOptions = [] {
        auto form = std::make_unique<TfrmSylphOptions>();
        form->LoadChecks();
        // True means closed with Ok. After Update and then Cancel the caller gets false, although
        // the settings were written.
        return form->ShowModal() == mrOk;
    };
}

} // namespace files

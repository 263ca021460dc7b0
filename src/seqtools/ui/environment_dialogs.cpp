#include "seqtools/ui/environment_dialogs.h"

#include <memory>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include "foundation/application.h"
#include "foundation/file_utils.h"
#include "platform/qt/qt_strings.h"
#include "platform/user_interface.h"
#include "seqtools/ui/button_heights.h"
#include "seqtools/ui/dialog_parts.h"
#include "seqtools/ui/tool_button_row.h"
#include "widgets/ui/quick_buttons.h"

using plat::qt::FromQString;
using plat::qt::ToQString;

namespace {

constexpr int32_t kToolsHelp = 1043;
constexpr int32_t kImagesHelp = 1065;
constexpr KRect kPreview{80, 80, 240, 240};
constexpr const char* kPictureFilter = "Pictures|*.bmp;*.png;*.jpg;*.jpeg;*.gif|All files|*";
constexpr const char* kCredits = "Tolvane is built with:\n"
                                 "Qt 6 for its windows\n"
                                 "libsndfile, libmpg123, libvorbis and LAME for audio files\n"
                                 "ALSA and JACK for sound and MIDI\n"
                                 "zlib for compressed data\n"
                                 "GoogleTest for its tests";

} // namespace

// ---- Environment Tools ----

TAForm_Tools::TAForm_Tools(QWidget* parent) : TQuickForm(parent)
{
    setWindowTitle("Environment Tools");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Tools", this));
    cbTools = new QComboBox(this);
    cbTools->setObjectName("cbTools");
    cbTools->setEditable(true);
    cbTools->setToolTip("Name of tool - the name that will appear in menu-items where it can be started .");
    layout->addWidget(cbTools);
    edtFileName = new QLineEdit(this);
    edtFileName->setObjectName("edtFileName");
    edtFileName->setToolTip("Filename of tool");
    layout->addWidget(edtFileName);
    chkAutoName = new QCheckBox("Auto assign name", this);
    chkAutoName->setObjectName("chkAutoName");
    chkAutoName->setChecked(true);
    chkAutoName->setToolTip("Turn this on to automatically name a tool to the name of its executable .");
    layout->addWidget(chkAutoName);
    tools::AddToolButtonRow(this, layout,
                            {{"btnSave", "Save",
                              [this] {
                                  const std::string name = FromQString(cbTools->currentText());
                                  if (Editor.SaveTool(name, FromQString(edtFileName->text()))) FillTools(name);
                              }},
                             {"btnDelete", "Delete",
                              [this] {
                                  const int index = cbTools->currentIndex();
                                  if (!Editor.DeleteTool(FromQString(cbTools->currentText()))) return;
                                  FillTools("");
                                  cbTools->setEditText("");
                                  cbTools->setCurrentIndex(std::max(index - 1, 0));
                              }},
                             {"btnBrowse", "Browse", [this] {
                                  plat::FileDialogOptions o;
                                  o.title = "Browse For Environment Tool ...";
                                  o.filter = "All files|*";
                                  o.mustExist = true;
                                  std::string fileName, name = FromQString(cbTools->currentText()), path;
                                  if (!plat::CurrentUserInterface().ChooseOpenFile(o, fileName)) return;
                                  if (!Editor.Browse(fileName, chkAutoName->isChecked(), name, path)) return;
                                  edtFileName->setText(ToQString(path));
                                  cbTools->setEditText(ToQString(name));
                              }}});
    layout->addWidget(new QLabel("NOTE : Once you have selected a file to be used in the tools sub-menu , you must "
                                 "click the save button to add it to the list of tools .",
                                 this));
    connect(cbTools, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        const std::string path = Editor.PathOf(FromQString(name));
        if (!path.empty()) edtFileName->setText(ToQString(path));
    });
    tools::AddDialogButtons(this, layout, kToolsHelp, [this] {
        if (Editor.Ok())
            SetModalResult(mrOk);
        else
            ShowErrorMessage("The tools list could not be saved .");
    });
    tools::FixButtonHeights(this);
}

void TAForm_Tools::Open()
{
    Editor.Open();
    FillTools("");
    cbTools->setCurrentIndex(cbTools->count() > 0 ? 0 : -1);
}

void TAForm_Tools::FillTools(const std::string& select)
{
    const QSignalBlocker block(cbTools);
    cbTools->clear();
    for (const std::string& name : Editor.Names())
        cbTools->addItem(ToQString(name));
    if (!select.empty()) cbTools->setCurrentIndex(cbTools->findText(ToQString(select)));
}

// ---- Images ----

TAForm_Images::TAForm_Images(QWidget* parent) : TQuickForm(parent)
{
    setWindowTitle("Images");
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    edtPath = new QLineEdit(this);
    edtPath->setObjectName("edtPath");
    edtPath->setReadOnly(true);
    row->addWidget(edtPath);
    layout->addLayout(row);
    tools::AddToolButtonRow(this, row, {{"btnBrowse", "...", [this] {
                                             plat::FileDialogOptions o;
                                             o.title = "Images";
                                             o.filter = kPictureFilter;
                                             o.mustExist = true;
                                             std::string fileName;
                                             if (!plat::CurrentUserInterface().ChooseOpenFile(o, fileName)) return;
                                             Editor.Choose(fileName);
                                             ShowControls();
                                         }}});
    const auto box = [this, layout](const char* caption) {
        auto* b = new QCheckBox(caption, this);
        b->setObjectName(QString("chk") + caption);
        layout->addWidget(b);
        return b;
    };
    chkTile = box("Tile");
    chkStretch = box("Stretch");
    chkAllForms = box("All Forms");
    chkAllForms->setEnabled(false);
    connect(chkTile, &QCheckBox::clicked, this, [this](bool on) {
        Editor.SetTile(on);
        ShowControls();
    });
    connect(chkStretch, &QCheckBox::clicked, this, [this](bool on) {
        Editor.SetStretch(on);
        ShowControls();
    });
    layout->addSpacing(kPreview.Bottom - kPreview.Top);
    tools::AddToolButtonRow(this, layout, {{"btnClear", "Clear", [this] {
                                                Editor.Clear();
                                                ShowControls();
                                            }}});
    tools::AddDialogButtons(this, layout, kImagesHelp, [this] {
        if (Editor.Ok())
            SetModalResult(mrOk);
        else
            ShowErrorMessage("The picture settings could not be saved .");
    });
    tools::FixButtonHeights(this);
    resize(360, 420);
}

void TAForm_Images::Open()
{
    Editor.Open();
    ShowControls();
}

void TAForm_Images::ShowControls()
{
    edtPath->setText(ToQString(Editor.Images.Path()));
    chkTile->setChecked(Editor.Tile());
    chkStretch->setChecked(Editor.Stretch());
    chkAllForms->setChecked(Editor.AllForms());
    update();
}

void TAForm_Images::PaintForm(TCanvas& canvas)
{
    TQuickForm::PaintForm(canvas);
    if (Editor.ShowsPreview()) canvas.StretchDraw(kPreview, Editor.Images.Picture);
}

// ---- About ----

TAForm_About::TAForm_About(QWidget* parent) : TQuickForm(parent)
{
    setWindowTitle("About");
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    auto* about = new QWidget(Pages);
    auto* aboutLayout = new QVBoxLayout(about);
    auto* name = new QLabel(QString("Tolvane ") + QString(kProgramVersion).left(4) + " ", about);
    name->setObjectName("lblName");
    // The build's own word size: the program is not a 32-bit one here.
    auto* bits = new QLabel(QString::number(sizeof(void*) * 8) + " bit version", about);
    bits->setObjectName("lblBits");
    aboutLayout->addWidget(name);
    aboutLayout->addWidget(bits);
    aboutLayout->addWidget(new QLabel("A studio for sequencing, synthesis and sampling.", about));
    aboutLayout->addWidget(new QLabel("Made for musicians, on Linux.", about));
    Pages->addTab(about, "About");
    auto* credits = new QPlainTextEdit(kCredits, Pages);
    credits->setObjectName("memCredits");
    credits->setReadOnly(true);
    Pages->addTab(credits, "Credits");
    layout->addWidget(Pages);
    tools::AddToolButtonRow(this, layout, {{"btnOk", "&Ok", [this] { SetModalResult(mrOk); }}});
    // Its one button answers both Return and Esc.
    if (auto* ok = findChild<TQuickButtonX*>(QStringLiteral("btnOk"))) {
        ok->SetDefault(true);
        ok->SetCancel(true);
    }
    tools::FixButtonHeights(this);
}

namespace tools {

bool ExecuteToolsDialog()
{
    auto form = std::make_unique<TAForm_Tools>();
    form->Open();
    return form->ShowModal() == mrOk;
}

bool ExecuteImagesDialog()
{
    auto form = std::make_unique<TAForm_Images>();
    form->Open();
    return form->ShowModal() == mrOk;
}

void ExecuteAboutDialog()
{
    auto form = std::make_unique<TAForm_About>();
    form->ShowModal();
}

} // namespace tools

void ShowAboutWindow() { tools::ExecuteAboutDialog(); }

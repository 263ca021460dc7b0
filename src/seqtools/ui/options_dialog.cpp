/*
 * Builds the tabbed options dialog from the option tables and moves values between its controls
 * and the working copy in Model. The constructor creates and wires the controls; Open then loads
 * the model and fills them, so it has to run before the dialog is shown. Each table caption is
 * also the object name of its control, and ShowControls and ReadControls find the controls again
 * by that name. Ok reads the controls and commits the model, any other result cancels it, and both
 * ways end in the finished handler, which remembers the page and closes the model.
 */
#include "seqtools/ui/options_dialog.h"

#include <memory>

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

#include "foundation/application.h"
#include "foundation/paths.h"
#include "platform/qt/qt_strings.h"
#include "seqtools/ui/button_heights.h"
#include "seqtools/ui/dialog_parts.h"
#include "seqtools/ui/environment_dialogs.h"
#include "seqtools/ui/tool_button_row.h"
#include "widgets/colour_set.h"
#include "widgets/ui/quick_buttons.h"

using plat::qt::ToQString;

namespace {

constexpr int32_t kOptionsHelp = 1036;
// The row index is the number kept in the model, so 2 means East; reordering the names would
// change what stored numbers mean.
constexpr const char* kDirections[] = {"North", "South", "East", "West"};

// Boxes the dialog shows but neither loads nor stores.
struct LooseBox {
    int32_t Page;
    const char* Caption;
    bool Checked;
};
constexpr LooseBox kLooseBoxes[] = {{tools::kGraphicsPage, "Draw gradients on panel surfaces", true},
                                    {tools::kGraphicsPage, "Minimize other drawing to save CPU", false},
                                    {tools::kShellPage, "Associate Application File Types", true}};
struct LooseNumber {
    const char* Caption;
    int Max, Value;
};
constexpr LooseNumber kLooseNumbers[] = {{"Number of Speed Tests", 1000, 10}, {"Speed Test Length", 5000, 100}};

} // namespace

TAForm_Options::TAForm_Options(TCustomMirelApplication& app, QWidget* parent) : TQuickForm(parent), Model(app)
{
    setWindowTitle("Tolvane Global Options");
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName("Pages");
    // Tabs and pages_ are filled in the same order, so a page constant indexes both. Each page
    // gets its form layout here because the form lambda below casts whatever layout the page has.
    for (const char* caption : tools::kOptionsPages) {
        auto* page = new QWidget(Pages);
        new QFormLayout(page);
        pages_.push_back(page);
        Pages->addTab(page, caption);
    }
    const auto form = [this](int32_t page) { return static_cast<QFormLayout*>(Page(page)->layout()); };

    // General
    edtMinLoop = new QSpinBox(Page(tools::kGeneralPage));
    edtMinLoop->setObjectName("Min playback loop beats");
    edtMinLoop->setRange(1, 32);
    form(tools::kGeneralPage)->addRow("Min playback loop beats", edtMinLoop);
    auto* layoutBox = new QCheckBox("Remember Layout(Currently Unused)", Page(tools::kGeneralPage));
    layoutBox->setObjectName(layoutBox->text());
    form(tools::kGeneralPage)->addRow(layoutBox);

    // Each number becomes a direction combo box on the graphics page, a slider for the overload
    // ratio, or a plain spin box otherwise. ReadControls has to make the same three-way choice.
    for (const tools::OptionNumber& n : tools::kOptionNumbers) {
        if (n.Page == tools::kGraphicsPage) {
            auto* box = new QComboBox(Page(n.Page));
            box->setObjectName(n.Caption);
            for (const char* d : kDirections)
                box->addItem(d);
            form(n.Page)->addRow(QString(n.Caption) + " : Fade Direction", box);
            continue;
        }
        auto* spin = new QSpinBox(Page(n.Page));
        spin->setObjectName(n.Caption);
        spin->setRange(n.Min, n.Max);
        // The caption's trailing space is part of the key, here and in ReadControls. The hidden
        // spin box stays because ShowControls looks one up for every number that has no combo box.
        if (std::string(n.Caption) == "Overload Ratio ") {
            spin->hide();
            tbRatio = new QSlider(Qt::Horizontal, Page(n.Page));
            tbRatio->setObjectName("tbRatio");
            tbRatio->setRange(n.Min, n.Max);
            lblRatio = new QLabel(Page(n.Page));
            lblRatio->setObjectName("lblRatio");
            // Connected only after the range is set and lblRatio exists, since setRange can itself
            // change the value and RefreshRatio writes to the label.
            connect(tbRatio, &QSlider::valueChanged, this, [this] { RefreshRatio(); });
            form(n.Page)->addRow(n.Caption, tbRatio);
            form(n.Page)->addRow(lblRatio);
            continue;
        }
        form(n.Page)->addRow(n.Caption, spin);
    }
    auto* associate = new QGroupBox("Associate Files", Page(tools::kShellPage));
    associate->setObjectName("gbAssociate");
    auto* associateLayout = new QVBoxLayout(associate);
    for (const tools::OptionFlag& f : tools::kOptionFlags) {
        auto* parent = f.Page == tools::kShellPage ? static_cast<QWidget*>(associate) : Page(f.Page);
        auto* box = new QCheckBox(f.Caption, parent);
        box->setObjectName(f.Caption);
        if (f.Page == tools::kShellPage) {
            associateLayout->addWidget(box);
            connect(box, &QCheckBox::clicked, this, [this] { RefreshRatio(); });
        } else {
            form(f.Page)->addRow(box);
        }
    }
    form(tools::kShellPage)->addRow(associate);
    for (const LooseBox& b : kLooseBoxes) {
        auto* box = new QCheckBox(b.Caption, Page(b.Page));
        box->setObjectName(b.Caption);
        box->setChecked(b.Checked);
        form(b.Page)->addRow(box);
    }
    auto* contextMenu = new QCheckBox("Create Context Menu", Page(tools::kShellPage));
    contextMenu->setObjectName("Create Context Menu");
    contextMenu->setEnabled(false); // the desktop offers opening by type; there is no menu to add
    form(tools::kShellPage)->addRow(contextMenu);
    for (const LooseNumber& n : kLooseNumbers) {
        auto* spin = new QSpinBox(Page(tools::kCpuPage));
        spin->setObjectName(n.Caption);
        // The range must come before the value: a new spin box stops at 99, so Speed Test Length
        // would be cut from 100 to 99.
        spin->setRange(1, n.Max);
        spin->setValue(n.Value);
        form(tools::kCpuPage)->addRow(n.Caption, spin);
    }

    // File Paths
    auto* kinds = new QGroupBox("Paths to ...", Page(tools::kFilePathsPage));
    auto* kindsLayout = new QVBoxLayout(kinds);
    rgPathKinds = new QButtonGroup(this);
    for (int32_t k = 0; k < TPaths::kKindCount; ++k) {
        auto* radio = new QRadioButton(ToQString(TPaths::GetKindName(k)), kinds);
        radio->setObjectName("rbPathKind" + QString::number(k));
        rgPathKinds->addButton(radio, k);
        kindsLayout->addWidget(radio);
    }
    connect(rgPathKinds, &QButtonGroup::idClicked, this, [this](int kind) {
        Model.PathKind = kind;
        ShowPaths();
    });
    form(tools::kFilePathsPage)->addRow(kinds);
    lstPaths = new QListWidget(Page(tools::kFilePathsPage));
    lstPaths->setObjectName("lstPaths");
    form(tools::kFilePathsPage)->addRow(lstPaths);
    auto* pathButtons = new QVBoxLayout;
    tools::AddToolButtonRow(Page(tools::kFilePathsPage), pathButtons,
                            {{"btnAddPath", "Add File Path/Directory...",
                              [this] {
                                  Model.AddFolder();
                                  ShowPaths();
                              }},
                             {"btnDeletePath", "Delete Selected...", [this] {
                                  // The list row serves as the folder index, which holds because
                                  // ShowPaths lists Model.Folders() in order.
                                  Model.DeleteFolder(lstPaths->currentRow());
                                  ShowPaths();
                              }}});
    form(tools::kFilePathsPage)->addRow(pathButtons);

    auto* graphicsButtons = new QVBoxLayout;
    tools::AddToolButtonRow(Page(tools::kGraphicsPage), graphicsButtons,
                            {{"btnColors", "Colors", [] { TMirelColors::Edit(); }},
                             {"btnPictures", "Pictures", [this, &app] {
                                  // OnPictures is tested at the click, so it can be set after
                                  // construction. The images are reloaded only when the picture
                                  // dialog reports true; app is held by reference and must outlive
                                  // the dialog.
                                  if (OnPictures ? OnPictures() : tools::ExecuteImagesDialog()) app.Images.Load();
                              }}});
    form(tools::kGraphicsPage)->addRow(graphicsButtons);
    auto* shellButtons = new QVBoxLayout;
    tools::AddToolButtonRow(Page(tools::kShellPage), shellButtons, {{"btnUpdateNow", "UPDATE NOW...", [this] {
                                                                         // Ticks live only in the controls until they are
                                                                         // read, so without this the update would work from
                                                                         // the values last loaded or read.
                                                                         ReadControls();
                                                                         Model.UpdateAssociations();
                                                                     }}});
    form(tools::kShellPage)->addRow(shellButtons);

    layout->addWidget(Pages);
    auto* bottom = new QHBoxLayout;
    tools::AddToolButtonRow(this, bottom, {{"btnDefaults", "Defaults", [this] {
                                                Model.Defaults();
                                                ShowControls();
                                            }}});
    layout->addLayout(bottom);
    tools::AddDialogButtons(this, layout, kOptionsHelp, [this] {
        // Model.Ok must follow ReadControls, or it would commit stale values; the mrOk result then
        // tells the finished handler not to cancel.
        ReadControls();
        Model.Ok();
        SetModalResult(mrOk);
    });
    // The finished signal comes with every result, Escape included, so each path ends in
    // Model.Close. The page is recorded before that, even after a cancel.
    connect(this, &QDialog::finished, this, [this](int result) {
        if (result != mrOk) Model.Cancel();
        Model.Page = Pages->currentIndex();
        Model.Close();
    });
    tools::FixButtonHeights(this);
}

QWidget* TAForm_Options::Page(int32_t index) { return pages_[size_t(index)]; }

void TAForm_Options::Open()
{
    Model.Open();
    ShowControls();
    // Calling setChecked does not emit idClicked, so the list has to be filled by the explicit
    // ShowPaths.
    rgPathKinds->button(0)->setChecked(true);
    ShowPaths();
    Pages->setCurrentIndex(Model.Page);
}

// Every table entry must have a control of the matching type named after its caption, because
// findChild returns null otherwise and the result is dereferenced at once. For the overload ratio
// the loop sets the hidden spin box, and the visible slider is set after it.
void TAForm_Options::ShowControls()
{
    for (const tools::OptionFlag& f : tools::kOptionFlags)
        findChild<QCheckBox*>(f.Caption)->setChecked(Model.Flag(f));
    for (const tools::OptionNumber& n : tools::kOptionNumbers) {
        if (auto* box = findChild<QComboBox*>(n.Caption))
            box->setCurrentIndex(Model.Number(n));
        else
            findChild<QSpinBox*>(n.Caption)->setValue(Model.Number(n));
    }
    tbRatio->setValue(Model.Working.CPUOverloadRatio);
    edtMinLoop->setValue(Model.MinLoopQuarters);
    findChild<QCheckBox*>("Remember Layout(Currently Unused)")->setChecked(tools::GlobalOptions::RememberLayout);
    // The slider's valueChanged stays silent when it already holds the value, so the label is
    // refreshed by hand.
    RefreshRatio();
}

void TAForm_Options::ReadControls()
{
    for (const tools::OptionFlag& f : tools::kOptionFlags)
        Model.SetFlag(f, findChild<QCheckBox*>(f.Caption)->isChecked());
    // The combo box is tried first because only graphics page numbers have one. The ratio comes
    // from its slider, since the hidden spin box does not follow the user's moves.
    for (const tools::OptionNumber& n : tools::kOptionNumbers) {
        if (auto* box = findChild<QComboBox*>(n.Caption))
            Model.SetNumber(n, box->currentIndex());
        else if (std::string(n.Caption) == "Overload Ratio ")
            Model.SetNumber(n, tbRatio->value());
        else
            Model.SetNumber(n, findChild<QSpinBox*>(n.Caption)->value());
    }
    Model.MinLoopQuarters = edtMinLoop->value();
    tools::GlobalOptions::RememberLayout = findChild<QCheckBox*>("Remember Layout(Currently Unused)")->isChecked();
}

void TAForm_Options::ShowPaths()
{
    lstPaths->clear();
    for (const std::string& folder : Model.Folders())
        lstPaths->addItem(ToQString(folder));
}

void TAForm_Options::RefreshRatio()
{
    lblRatio->setText(ToQString(tools::RatioText(tbRatio->value())));
    findChild<QGroupBox*>("gbAssociate")->setEnabled(true);
}

namespace tools {

bool ExecuteOptionsDialog(TCustomMirelApplication& app)
{
    auto form = std::make_unique<TAForm_Options>(app);
    form->Open();
    return form->ShowModal() == mrOk;
}

} // namespace tools

/*
 * Implements the project settings dialog and the new project dialog, and hooks both into a
 * TSequencer. The settings form builds one control per entry of kPsetControls, styled by the entry
 * of Looks with the same index; that index also addresses controls_ and Model.Values, so the
 * tables must stay in step. ShowValues and ReadValues carry values between the model and the
 * controls, and the button handlers call them around the model operations. The new project form
 * lists templates and hands the chosen one back through Result.
 */
#include "seqtools/ui/project_dialogs.h"

#include <memory>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include "foundation/folders.h"
#include "platform/qt/qt_strings.h"
#include "platform/user_interface.h"
#include "seqtools/song_dialog_rows.h"
#include "seqtools/ui/dialog_parts.h"
#include "seqtools/ui/tool_button_row.h"
#include "song/sequencer.h"

using plat::qt::ToQString;
using namespace tools;

namespace {

constexpr int32_t kProjectSettingsHelp = 1040;
constexpr int32_t kNewSongHelp = 1070;
// Rounded up so that an odd field goes to the left half. With 27 fields this is 14: field 13 lands
// in row 13 of the left half, field 14 in row 0 of the right half, in grid columns 2 and 3.
constexpr size_t kRowsPerHalf = (psCount + 1) / 2;

struct ControlLook {
    const char* Caption;
    std::vector<const char*> Items; // a combo box's rows; empty for a check box or number
    bool Enabled = true;
    bool Visible = true;
};

// In the order of the field table.
const std::array<ControlLook, psCount>& Looks()
{
    // Entries are matched by position alone, so repeated captions such as Port do not clash. A
    // field added to kPsetControls needs its entry at the same place, or the later captions shift
    // by one.
    static const std::array<ControlLook, psCount> looks{{
        {"Midi Input Mode",
         {"To tracks by track channel", "To plugins by plugin channel", "To active plugin in synth", "AUTO"}},
        {"Send Midi Sync messages to port ...", {}},
        {"Send Start Instead Of Continue", {}},
        {"Send Song Position Pointer with Delay", {}},
        {"Delay", {}},
        {"Port", {}},
        {"Chase Everything", {}},
        {"Chase Events In MIDI tracks", {}},
        {"Send Track Volume if nothing found", {}},
        {"Send Track Pan if nothing found", {}},
        {"Send Track Program Change if nothing found", {}},
        {"Chase Events In Synth tracks", {}},
        {"Send Track Volume if nothing found", {}},
        {"Send Track Pan if nothing found", {}},
        {"Send Track Program Change if nothing found", {}},
        {"Reset controllers After", {}},
        {"Broadcast MMC", {}, false},
        {"Unit Id", {}, false},
        {"Clock Source", {"System Clock", "Midi Sync"}},
        {"SMPTE Format", {"24 Frame", "25 Frame", "30 Drop Frame", "30 Frame Non Drop"}, true, false},
        {"SMPTE Offset", {}, true, false},
        {"SPP Offset", {}},
        {"Port", {}},
        {"Midi Thru", {"None", "Manual", "Tracks"}},
        {"Channel", {}},
        {"Transpose", {}},
        {"Velocity", {}},
    }};
    return looks;
}

} // namespace

// ---- Project Settings ----

TAForm_ProjSettings::TAForm_ProjSettings(TProjectSettings& record, std::string defaultFile, QWidget* parent)
    : TQuickForm(parent), Model(record, std::move(defaultFile))
{
    setWindowTitle("Project Settings");
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    for (size_t i = 0; i < kPsetControls.size(); ++i) {
        const PsetControl& field = kPsetControls[i];
        const ControlLook& look = Looks()[i];
        QWidget* control = nullptr;
        QLabel* label = nullptr;
        // A Flag field becomes a check box carrying its own caption; otherwise having Items
        // decides between combo box and spin box. ShowValues and ReadValues tell the three apart
        // by cast.
        if (field.Width == PsetWidth::Flag) {
            control = new QCheckBox(look.Caption, this);
        } else if (!look.Items.empty()) {
            auto* box = new QComboBox(this);
            for (const char* item : look.Items)
                box->addItem(item);
            control = box;
            label = new QLabel(look.Caption, this);
        } else {
            auto* spin = new QSpinBox(this);
            spin->setRange(field.Min, field.Max);
            control = spin;
            label = new QLabel(look.Caption, this);
        }
        control->setObjectName(field.Name);
        control->setEnabled(look.Enabled);
        // Two halves side by side keep the form within a small screen.
        const int row = int(i % kRowsPerHalf), column = int(i / kRowsPerHalf) * 2;
        if (label) grid->addWidget(label, row, column);
        grid->addWidget(control, row, column + 1);
        // Hidden controls are still created and stored, so their values go through ShowValues and
        // ReadValues like the rest.
        if (!look.Visible) {
            control->hide();
            if (label) label->hide();
        }
        controls_[i] = control;
    }
    // Shown as the original shows it; it has no field.
    auto* rpn = new QCheckBox("Detect RPN and NRPN events .", this);
    rpn->setObjectName("chkDetectRpn");
    // Row kRowsPerHalf is one below the last field row, so this box shares no cell.
    grid->addWidget(rpn, int(kRowsPerHalf), 3);
    layout->addLayout(grid);

    AddToolButtonRow(this, layout,
                     {
                         {"btnSetDefault", "Set As Default",
                          [this] {
                              // Model.Values is stale until the controls are read, so the saved
                              // defaults would otherwise miss the edits on screen.
                              ReadValues();
                              if (!Model.SetAsDefault())
                                  ShowErrorMessage("Could not save the default project settings.");
                          }},
                         {"btnLoadDefault", "Load Default",
                          [this] {
                              // The model is changed first and then shown, which overwrites edits
                              // not yet read from the controls.
                              Model.LoadDefault();
                              ShowValues();
                          }},
                         {"btnOriginal", "Original",
                          [this] {
                              Model.Original();
                              ShowValues();
                          }},
                     });
    AddDialogButtons(this, layout, kProjectSettingsHelp, [this] {
        ReadValues();
        Model.Ok();
        SetModalResult(mrOk);
    });
    ShowValues();
}

// A number with no matching combo row is shown as no selection, which ReadValues then leaves
// alone: a 5 in the three-row Midi Thru box shows as -1 and stays 5. Any non-zero flag shows as
// ticked and reads back as 1.
void TAForm_ProjSettings::ShowValues()
{
    for (size_t i = 0; i < controls_.size(); ++i) {
        const int32_t v = Model.Values[i];
        if (auto* check = qobject_cast<QCheckBox*>(controls_[i]))
            check->setChecked(v != 0);
        else if (auto* box = qobject_cast<QComboBox*>(controls_[i]))
            box->setCurrentIndex(v < box->count() ? v : -1);
        else if (auto* spin = qobject_cast<QSpinBox*>(controls_[i]))
            spin->setValue(v);
    }
}

void TAForm_ProjSettings::ReadValues()
{
    for (size_t i = 0; i < controls_.size(); ++i) {
        int32_t& v = Model.Values[i];
        if (auto* check = qobject_cast<QCheckBox*>(controls_[i])) v = check->isChecked();
        // No row chosen keeps the value the record had.
        else if (auto* box = qobject_cast<QComboBox*>(controls_[i]))
            v = box->currentIndex() >= 0 ? box->currentIndex() : v;
        else if (auto* spin = qobject_cast<QSpinBox*>(controls_[i]))
            v = spin->value();
    }
}

bool ExecuteProjectSettingsDialog(TProjectSettings& record, TSequencer&)
{
    auto form = std::make_unique<TAForm_ProjSettings>(record, TSequencer::ProjectSettingsFile());
    return form->ShowModal() == mrOk;
}

// ---- New Project ----

TAForm_NewSong::TAForm_NewSong(const std::string& templateFolder, const std::vector<std::string>& shippedFolders,
                               QWidget* parent)
    : TQuickForm(parent)
{
    const TemplateChoices choices = ListTemplates(templateFolder, shippedFolders);
    templates_ = choices.Names;
    setWindowTitle("New Project");
    auto* layout = new QVBoxLayout(this);
    lstTemplates = new QListWidget(this);
    lstTemplates->setObjectName("lstTemplates");
    const std::vector<std::string> rows = TemplateRows(templates_);
    // Row 0 comes before the templates, so row n stands for template n - 1: row 3 takes its hint
    // flag from Shipped[2].
    for (size_t row = 0; row < rows.size(); ++row) {
        auto* item = new QListWidgetItem(ToQString(rows[row]), lstTemplates);
        if (row > 0 && choices.Shipped[row - 1]) item->setToolTip(kShippedTemplateHint);
    }
    lstTemplates->setCurrentRow(0);
    connect(lstTemplates, &QListWidget::itemDoubleClicked, this, [this] { Accept(); });
    layout->addWidget(lstTemplates);
    AddDialogButtons(this, layout, kNewSongHelp, [this] { Accept(); });
}

// Serves both the Ok button and a double click. A row that TemplateForRow turns down brings a
// message and leaves the dialog open, so Result counts only after mrOk.
void TAForm_NewSong::Accept()
{
    if (!TemplateForRow(templates_, lstTemplates->currentRow(), Result)) {
        ShowErrorMessage(kNothingSelectedText);
        return;
    }
    SetModalResult(mrOk);
}

bool ExecuteNewSongDialog(std::string& name)
{
    std::vector<std::string> shipped;
    // The name is appended without a separator, so each shipped folder has to end in one.
    for (const std::string& folder : fnd::ShippedDataFolders())
        shipped.push_back(folder + "Templates");
    auto form = std::make_unique<TAForm_NewSong>(fnd::DataPath("Templates"), shipped);
    // The caller's name is left untouched unless the dialog ends with mrOk.
    if (form->ShowModal() != mrOk) return false;
    name = form->Result;
    return true;
}

// These assignments replace handlers already set instead of chaining to them. The lambdas capture
// nothing and work on the arguments of each call.
void tools::InstallProjectDialogs(TSequencer& sequencer)
{
    sequencer.OnProjectSettingsDialog = [](TSequencer& seq, TProjectSettings& record) {
        return ExecuteProjectSettingsDialog(record, seq);
    };
    sequencer.OnNewProjectDialog = [](TSequencer&, std::string& name) { return ExecuteNewSongDialog(name); };
}

/*
 * Builds the quantize form in code and moves values between its controls and Model. LoadControls
 * copies the model into the controls and StoreControls copies them back, so edits reach Model only
 * when Save or the Ok handler calls StoreControls. Choosing a preset runs the other way: Model
 * takes the preset, then LoadControls shows it. The caller reads the outcome from Block, which is
 * set just before the modal result.
 */
#include "seqtools/ui/quantize_dialog.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>
#include <limits>

#include "foundation/stream_helpers.h"
#include "platform/qt/qt_strings.h"
#include "seqtools/chord_tables.h"
#include "seqtools/ui/dialog_parts.h"
#include "song/dialog_launcher.h"
#include "widgets/ui/quick_buttons.h"

namespace {

constexpr int32_t kHelpQuantize = 1017;

QSlider* PercentBar(QWidget* parent, const char* name, QLabel*& label, QFormLayout* form, const char* caption)
{
    auto* row = new QHBoxLayout;
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setRange(1, 100);
    label = new QLabel(parent);
    label->setObjectName(QString(name) + "Label");
    // The lambda copies the label pointer, so label has to be assigned before this connect. With
    // the label as context object, the connection ends when the label is destroyed.
    QObject::connect(bar, &QSlider::valueChanged, label,
                     [label](int v) { label->setText(plat::qt::ToQString(tools::QuantizeModel::PercentLabel(v))); });
    row->addWidget(bar);
    row->addWidget(label);
    form->addRow(caption, row);
    return bar;
}

QCheckBox* Check(QWidget* parent, const char* name, const char* caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

} // namespace

TAForm_Quantize::TAForm_Quantize(int32_t tpqn, const tools::QuantizeBlock& block, QWidget* parent)
    : TQuickForm(parent), Model(tpqn, block)
{
    setWindowTitle("Quantize");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* to = new QHBoxLayout;
    edtQuantizeTo = new QSpinBox(this);
    edtQuantizeTo->setObjectName("edtQuantizeTo");
    // The limits are those of a signed 16-bit number; the spin box clamps values outside -32768 to
    // 32767.
    edtQuantizeTo->setRange(std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
    to->addWidget(edtQuantizeTo);
    auto* dots = kit::MakeQuickButtonX(this, "btnResolution", "...", 30);
    // The resolution dialog edits a local copy, and an accepted value goes only into the spin box.
    // Model learns of it at the next StoreControls.
    dots->OnClick = [this](kit::QuickButtonBase&) {
        int32_t value = Model.ResolutionButtonValue();
        if (ExecuteResolutionDialog(value, Model.Tpqn)) edtQuantizeTo->setValue(value);
    };
    to->addWidget(dots);
    form->addRow("Quantize To...", to);
    tbStrength = PercentBar(this, "tbStrength", lblStrength, form, "Quantize Strength");
    tbSwing = PercentBar(this, "tbSwing", lblSwing, form, "Swing Amount");
    tbSensitivity = PercentBar(this, "tbSensitivity", lblSensitivity, form, "Sensitivity");
    edtOffset = new QSpinBox(this);
    edtOffset->setObjectName("edtOffset");
    edtOffset->setRange(-8192, 8191);
    edtOffset->setEnabled(false);
    form->addRow("Offset", edtOffset);
    layout->addLayout(form);
    auto* which = new QHBoxLayout;
    which->addWidget(new QLabel("Quantize ?", this));
    cbStartTimes = Check(this, "cbStartTimes", "Start Times");
    cbDurations = Check(this, "cbDurations", "Note Durations");
    which->addWidget(cbStartTimes);
    which->addWidget(cbDurations);
    layout->addLayout(which);
    cbLimit = Check(this, "cbLimit", "Limit");
    layout->addWidget(cbLimit);

    auto* presets = new QHBoxLayout;
    presets->addWidget(new QLabel("Presets", this));
    cbPresets = tools::MakePresetCombo(this, "cbPresets");
    presets->addWidget(cbPresets, 1);
    auto* save = kit::MakeQuickButtonX(this, "btnSave", "Save", 50);
    save->OnClick = [this](kit::QuickButtonBase&) {
        // SavePreset takes no arguments, so the control values and the typed name must be in Model
        // first.
        StoreControls();
        if (Model.SavePreset()) RefillPresets();
    };
    auto* del = kit::MakeQuickButtonX(this, "btnDelete", "Delete", 50);
    del->OnClick = [this](kit::QuickButtonBase&) {
        // Taken before the refill rebuilds the list. Afterwards the row above the deleted one is
        // chosen: deleting row 3 selects row 2, while row 0, or -1 for no row, gives 0.
        const int index = cbPresets->currentIndex();
        Model.PresetText = tools::ComboText(cbPresets);
        if (!Model.DeletePreset()) return;
        RefillPresets();
        cbPresets->setEditText(QString());
        if (cbPresets->count() > 0) cbPresets->setCurrentIndex(std::max(index - 1, 0));
    };
    presets->addWidget(save);
    presets->addWidget(del);
    layout->addLayout(presets);
    // textActivated also fires when the user picks the row that is already current, so a preset
    // can be reloaded after edits by hand. currentIndexChanged below stays silent then, but covers
    // index changes made by code.
    connect(cbPresets, &QComboBox::textActivated, this, [this](const QString& name) {
        if (Model.SelectPreset(plat::qt::FromQString(name))) LoadControls();
    });
    connect(cbPresets, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && Model.SelectPreset(plat::qt::FromQString(cbPresets->itemText(index)))) LoadControls();
    });
    tools::AddDialogButtons(this, layout, kHelpQuantize, [this] {
        // Model.Ok() has to see the stored controls, and Block must be filled before the modal
        // result ends the dialog.
        StoreControls();
        Block = Model.Ok();
        SetModalResult(mrOk);
    });

    Model.LoadPresets();
    RefillPresets();
    LoadControls();
}

void TAForm_Quantize::RefillPresets() { tools::FillPresetCombo(cbPresets, tools::SortedNames(Model.Presets)); }

// setValue emits valueChanged only on a change. A bar starts at its minimum of 1, so a stored
// strength of 1 would leave its label empty without the explicit emit below.
void TAForm_Quantize::LoadControls()
{
    edtQuantizeTo->setValue(Model.Resolution());
    edtOffset->setValue(Model.Offset());
    tbStrength->setValue(Model.Strength());
    tbSwing->setValue(Model.Swing());
    tbSensitivity->setValue(Model.Sensitivity());
    for (QSlider* bar : {tbStrength, tbSwing, tbSensitivity})
        emit bar->valueChanged(bar->value()); // the labels follow even when the value was already there
    cbStartTimes->setChecked(Model.StartTimes());
    cbDurations->setChecked(Model.Durations());
    cbLimit->setChecked(Model.Limit());
}

void TAForm_Quantize::StoreControls()
{
    Model.PresetText = tools::ComboText(cbPresets);
    Model.SetResolution(edtQuantizeTo->value());
    Model.SetOffset(edtOffset->value());
    Model.SetStrength(tbStrength->value());
    Model.SetSwing(tbSwing->value());
    Model.SetSensitivity(tbSensitivity->value());
    Model.SetFlags(cbStartTimes->isChecked(), cbDurations->isChecked(), cbLimit->isChecked());
}

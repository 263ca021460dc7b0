/*
 * Builds a modal dialog from one table of sliders and moves values between its controls and a
 * dsp::RiffSettings. The kBars table drives the creation, reading and writing of the sliders,
 * while combos and check boxes are handled by name. Prepare must run before the dialog is shown:
 * it fills the lists, sets the defaults, then loads the stored current settings over them. A
 * user's change reaches UpdateLabels through ControlChanged; code that sets several controls
 * raises the controlUpdate_ counter first, so their signals are ignored, and refreshes the labels
 * once. Ok stores the settings and closes, and the hook installed at the end hands them to its
 * caller.
 */
#include "dsp/ui/riff_composer_dialog.h"

#include <cstdio>

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include "dsp/dsp_hooks.h"
#include "foundation/file_utils.h"
#include "platform/qt/qt_strings.h"
#include "widgets/ui/form_rows.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/quick_controls.h"
#include "widgets/ui/quick_panel.h"

namespace {

using plat::qt::FromQString;
using plat::qt::ToQString;

constexpr int32_t kBarWidth = 150;
constexpr int32_t kValueWidth = 70;
constexpr int32_t kButtonWidth = 75;

// These values index boxes, grids and titles in the constructor, so a new section goes before
// kSections and needs its title at the same position.
enum Section { General, Attack, Decay, Peak, Levels, Emphasis, kSections };

// One slider row. The pointers to members let a row be applied to whichever form and settings
// object is at hand, so no slider needs code of its own.
struct BarSpec {
    TQuickTrackBar* TfrmMPERiff::*bar;
    const char* name;
    const char* caption;
    int32_t low, high;
    int32_t dsp::RiffSettings::*value;
    // Cast to ValueLabel::Kind, so the numbers must follow that enum's order. It is a plain int
    // because ValueLabel is private to the form and cannot be named here.
    int kind; // ValueLabel kind: 0 position, 1 time, 2 share
    Section section;
};

using F = TfrmMPERiff;
using S = dsp::RiffSettings;
// Rows appear within their section in table order. Settings and SetSettings walk this table too,
// so a slider-backed field without a row would neither be read from the dialog nor shown in it.
const BarSpec kBars[] = {
    {&F::tbBeats, "tbBeats", "Beats", 2, 512, &S::Beats, 0, General},
    {&F::tbbeatLength, "tbbeatLength", "Beat Length", 0, 4096, &S::BeatLength, 1, General},
    {&F::tbLengthRnd, "tbLengthRnd", "Length Rnd%", 0, 100, &S::LengthRnd, 2, General},
    {&F::tbTieChance, "tbTieChance", "Tie%", 0, 100, &S::TieChance, 2, General},
    {&F::tbOffChance, "tbOffChance", "Off%", 0, 100, &S::OffChance, 2, General},
    {&F::tbBeatVary, "tbBeatVary", "Variation%", 0, 100, &S::BeatVary, 2, General},
    {&F::tbAttack, "tbAttack", "Attack", 0, 100, &S::Attack, 2, Attack},
    {&F::tbAttackRnd, "tbAttackRnd", "Attack Rnd", 0, 100, &S::AttackRnd, 2, Attack},
    {&F::tbAttackCurve, "tbAttackCurve", "Curve", 0, 100, &S::AttackCurve, 2, Attack},
    {&F::tbAttackCurveRnd, "tbAttackCurveRnd", "Curve Rnd", 0, 100, &S::AttackCurveRnd, 2, Attack},
    {&F::tbDecay, "tbDecay", "Decay", 0, 100, &S::Decay, 2, Decay},
    {&F::tbDecayRnd, "tbDecayRnd", "Decay Rnd", 0, 100, &S::DecayRnd, 2, Decay},
    {&F::tbDecayCurve, "tbDecayCurve", "Curve", 0, 100, &S::DecayCurve, 2, Decay},
    {&F::tbDecayCurveRnd, "tbDecayCurveRnd", "Curve Rnd", 0, 100, &S::DecayCurveRnd, 2, Decay},
    {&F::tbPeakCurve, "tbPeakCurve", "Curve", 0, 100, &S::PeakCurve, 2, Peak},
    {&F::tbPeakCurveRnd, "tbPeakCurveRnd", "Curve Rnd", 0, 100, &S::PeakCurveRnd, 2, Peak},
    {&F::tbBaseLevel, "tbBaseLevel", "Base", 0, 100, &S::BaseLevel, 2, Levels},
    {&F::tbBaseLevelRnd, "tbBaseLevelRnd", "Base Rnd", 0, 100, &S::BaseLevelRnd, 2, Levels},
    {&F::tbStartLevel, "tbStartLevel", "Peak Start", 0, 100, &S::StartLevel, 2, Levels},
    {&F::tbStartLevelRnd, "tbStartLevelRnd", "Peak Start Rnd", 0, 100, &S::StartLevelRnd, 2, Levels},
    {&F::tbEndLevel, "tbEndLevel", "Peak End", 0, 100, &S::EndLevel, 2, Levels},
    {&F::tbEndLevelRnd, "tbEndLevelRnd", "Peak End Rnd", 0, 100, &S::EndLevelRnd, 2, Levels},
    {&F::tbEmphasizeAmt, "tbEmphasizeAmt", "Emphasize Amount", -100, 100, &S::EmphasizeAmt, 2, Emphasis},
    {&F::tbEmphasizeRnd, "tbEmphasizeRnd", "Emphasize Rnd", -100, 100, &S::EmphasizeRnd, 2, Emphasis},
};

struct FixedLength {
    const char* caption;
    // Beat length on a scale of 120 ticks to a quarter: a sixteenth is 120 / 4 = 30 and an eighth
    // triplet 120 / 3 = 40.
    int32_t ticks;
};
constexpr FixedLength kFixed[] = {
    {"480 - Whole", 480},
    {"240 - Half", 240},
    {"120 - Quarter", 120},
    {"60 - Eighth", 60},
    {"40 - Eighth Triplet", 40},
    {"30 - Sixteenth", 30},
    {"20 - Sixteenth Triplet", 20},
    {"15 - Thirty Second", 15},
    {"10 - Thirty Second Triplet", 10},
};
// Index into kFixed counted from 0, so it must move when a row is inserted above that entry.
constexpr int kDefaultFixed = 5; // "30 - Sixteenth"

// Sliders hold whole hundredths, so position 25 reads "0.25" and -100 reads "-1.00".
std::string ShareText(int32_t position)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(position) / 100);
    return text;
}

// The Qt parent owns the new combo; the form's pointer to it is for access and must not be
// deleted.
TQuickComboBox* MakeCombo(QWidget* parent, const char* name)
{
    auto* c = new TQuickComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

TQuickCheckBox* MakeCheck(QWidget* parent, const char* name, const char* caption)
{
    auto* c = new TQuickCheckBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setText(QString::fromLatin1(caption));
    return c;
}

} // namespace

// Creates the widgets, wires their signals and then lays them out. The range and Fixed lists stay
// empty here, since Prepare fills them.
TfrmMPERiff::TfrmMPERiff(QWidget* parent) : TQuickForm(parent)
{
    setObjectName(QStringLiteral("frmMPERiff"));
    setWindowTitle(QStringLiteral("Compose Riff"));

    auto* client = new TQuickPanel(this);
    client->setObjectName(QStringLiteral("pnlClient"));

    // Sections: the general settings and the emphasis on panels, the beat shape in groups.
    QWidget* boxes[kSections];
    QGridLayout* grids[kSections];
    // A null title gives the section a plain panel instead of a titled group box.
    const char* titles[kSections] = {nullptr, "Beat Attack", "Beat Decay", "Peak", "Levels", nullptr};
    for (int s = 0; s < kSections; ++s) {
        if (titles[s]) {
            auto* group = new TQuickGroupBox(client);
            group->setTitle(QString::fromLatin1(titles[s]));
            boxes[s] = group;
        } else {
            boxes[s] = new TQuickPanel(client);
        }
        grids[s] = new QGridLayout(boxes[s]);
        grids[s]->setVerticalSpacing(2);
    }

    QWidget* emphasis = boxes[Emphasis];
    cmbxEmphasize = MakeCombo(emphasis, "cmbxEmphasize");
    cmbxEmphasizeOffset = MakeCombo(emphasis, "cmbxEmphasizeOffset");
    // Captions count from 1 but the settings store the index, so the entry "1" is saved as 0. For
    // the offsets below, caption and index agree.
    for (int i = 1; i <= dsp::kRiffEmphasisPeriods; ++i)
        cmbxEmphasize->addItem(QString::number(i));
    for (int i = 0; i < dsp::kRiffEmphasisOffsets; ++i)
        cmbxEmphasizeOffset->addItem(QString::number(i));
    kit::AddGridRow(grids[Emphasis], kit::MakeRowLabel(emphasis, "Emphasize"), cmbxEmphasize);
    kit::AddGridRow(grids[Emphasis], kit::MakeRowLabel(emphasis, "Emphasize Offset"), cmbxEmphasizeOffset);

    for (const BarSpec& spec : kBars) {
        QWidget* box = boxes[spec.section];
        auto* bar = new TQuickTrackBar(box);
        bar->setObjectName(QString::fromLatin1(spec.name));
        // Must come before the connect below: a range of 2 to 512 moves the slider from 0 to 2 and
        // emits valueChanged, and UpdateLabels would then read cbxSynchTempo, which does not exist
        // yet.
        bar->setRange(spec.low, spec.high);
        bar->setFixedWidth(kBarWidth);
        this->*spec.bar = bar;
        auto* value = kit::MakeRowLabel(box, "", QString::fromLatin1(spec.name) + QStringLiteral("Value"));
        value->setFixedWidth(kValueWidth);
        labels_.push_back({bar, value, ValueLabel::Kind(spec.kind)});
        kit::AddGridRow(grids[spec.section], kit::MakeRowLabel(box, spec.caption), bar, value);
        connect(bar, &QSlider::valueChanged, this, [this] { ControlChanged(); });
        if (bar == tbbeatLength) {
            // Made inside the loop so that its row lands directly under Beat Length, the slider it
            // sets.
            cmbxFixed = MakeCombo(box, "cmbxFixed");
            kit::AddGridRow(grids[General], kit::MakeRowLabel(box, "Fixed"), cmbxFixed);
        }
    }

    QWidget* general = boxes[General];
    cmbxRange = MakeCombo(general, "cmbxRange");
    kit::AddGridRow(grids[General], kit::MakeRowLabel(general, "Range"), cmbxRange);
    cbxSigned = MakeCheck(general, "cbxSigned", "Signed");
    cbxSynchTempo = MakeCheck(general, "cbxSynchTempo", "Synch Tempo");
    cbxLoop = MakeCheck(general, "cbxLoop", "Loop");
    auto* checks = new QHBoxLayout;
    checks->addWidget(cbxSigned);
    checks->addWidget(cbxSynchTempo);
    checks->addWidget(cbxLoop);
    // The row count is the index of the first free row, so the check boxes go below everything
    // added so far, across its three columns.
    grids[General]->addLayout(checks, grids[General]->rowCount(), 0, 1, 3);

    for (QComboBox* combo : {cmbxRange, cmbxEmphasize, cmbxEmphasizeOffset})
        connect(combo, &QComboBox::currentIndexChanged, this, [this] { ControlChanged(); });
    for (QCheckBox* check : {cbxSigned, cbxSynchTempo, cbxLoop})
        connect(check, &QCheckBox::toggled, this, [this] { ControlChanged(); });
    // The activated signal comes from a user's choice and not from setCurrentIndex, so
    // ResetControls can preselect an entry without overwriting the beat length. Choosing the same
    // entry again applies it again.
    connect(cmbxFixed, &QComboBox::activated, this, [this] { cmbxFixedChange(); });

    cmbxPresets = MakeCombo(client, "cmbxPresets");
    cmbxPresets->setEditable(true);
    // Pressing Enter on a typed name does not add it to the list; a name gets there through
    // RefreshPresetList, from the stored presets.
    cmbxPresets->setInsertPolicy(QComboBox::NoInsert);
    cmbxPresets->setMinimumWidth(kBarWidth);
    connect(cmbxPresets, &QComboBox::activated, this, [this] { cmbxPresetsChange(); });
    QuickButtonX1 = kit::MakeQuickButtonX(client, "QuickButtonX1", "Save", kButtonWidth);
    QuickButtonX2 = kit::MakeQuickButtonX(client, "QuickButtonX2", "Del", kButtonWidth);
    QuickButton3 = kit::MakeFormButton(client, "QuickButton3", "Defaults", kButtonWidth);
    QuickButton1 = kit::MakeFormButton(client, "QuickButton1", "&Ok", kButtonWidth);
    QuickButton2 = kit::MakeFormButton(client, "QuickButton2", "&Cancel", kButtonWidth);
    QuickButtonX1->OnClick = [this](kit::QuickButtonBase&) { QuickButtonX1Click(); };
    QuickButtonX2->OnClick = [this](kit::QuickButtonBase&) { QuickButtonX2Click(); };
    QuickButton3->OnClick = [this](kit::QuickButtonBase&) { ResetControls(); };
    QuickButton1->OnClick = [this](kit::QuickButtonBase&) { QuickButton1Click(); };
    QuickButton2->OnClick = [this](kit::QuickButtonBase&) { QuickButton2Click(); };

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(boxes[General]);
    left->addStretch();
    auto* middle = new QVBoxLayout;
    for (Section s : {Attack, Decay, Peak})
        middle->addWidget(boxes[s]);
    middle->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(boxes[Levels]);
    right->addWidget(boxes[Emphasis]);
    right->addStretch();
    columns->addLayout(left);
    columns->addLayout(middle);
    columns->addLayout(right);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(kit::MakeRowLabel(client, "Presets"));
    bottom->addWidget(cmbxPresets);
    bottom->addWidget(QuickButtonX1);
    bottom->addWidget(QuickButtonX2);
    bottom->addStretch();
    bottom->addWidget(QuickButton3);
    bottom->addWidget(QuickButton1);
    bottom->addWidget(QuickButton2);

    auto* clientLayout = new QVBoxLayout(client);
    clientLayout->addLayout(columns);
    clientLayout->addLayout(bottom);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(client);
}

TfrmMPERiff::~TfrmMPERiff() = default;

// Call before each showing. The lists are cleared first, so a second call does not double their
// entries.
void TfrmMPERiff::Prepare()
{
    fnd::ForceFolders(dsp::RiffPresetFolder());
    RefreshPresetList();
    BeginControlUpdate();
    cmbxRange->clear();
    for (int i = 1; i <= dsp::kRiffRanges; ++i)
        cmbxRange->addItem(QString::number(i));
    cmbxFixed->clear();
    for (const FixedLength& f : kFixed)
        cmbxFixed->addItem(QString::fromLatin1(f.caption));
    EndControlUpdate();
    // Needs the filled lists, as an empty combo cannot take an index. The defaults set here remain
    // when there are no stored current settings to load.
    ResetControls();
    LoadPreset(dsp::kRiffCurrentSettings);
}

void TfrmMPERiff::RefreshPresetList()
{
    // The typed name stays: it is what Save and Del act on.
    const QString typed = cmbxPresets->currentText();
    cmbxPresets->clear();
    for (const std::string& name : dsp::ListRiffPresets())
        cmbxPresets->addItem(ToQString(name));
    // Adding to an empty combo selects its first entry, which would put that name in the edit
    // line. Dropping the selection empties the line, so the typed text has to go back last.
    cmbxPresets->setCurrentIndex(-1);
    cmbxPresets->setEditText(typed);
}

void TfrmMPERiff::ResetControls()
{
    BeginControlUpdate();
    SetSettings(dsp::RiffSettings{});
    // The Fixed entry is not part of RiffSettings: loading a preset changes the Beat Length slider
    // but leaves this list where it was.
    cmbxFixed->setCurrentIndex(kDefaultFixed);
    EndControlUpdate();
    UpdateLabels();
}

// Rewrites the value text beside the sliders from their positions. Toggling Synch Tempo also ends
// up here, because the unit of the time labels depends on it.
void TfrmMPERiff::UpdateLabels()
{
    BeginControlUpdate();
    const char* unit = cbxSynchTempo->isChecked() ? " ticks" : " ms";
    for (const ValueLabel& v : labels_) {
        const int32_t p = v.bar->value();
        switch (v.kind) {
        case ValueLabel::Position:
            v.label->SetCaption(std::to_string(p));
            break;
        case ValueLabel::Time:
            v.label->SetCaption(std::to_string(p) + unit);
            break;
        case ValueLabel::Share:
            v.label->SetCaption(ShareText(p));
            break;
        }
    }
    EndControlUpdate();
}

// The counter is above 0 while code sets the controls. It nests, so an inner Begin and End pair
// does not let signals through before the outer one ends.
void TfrmMPERiff::ControlChanged()
{
    if (!IsUpdatingControls()) UpdateLabels();
}

void TfrmMPERiff::cmbxFixedChange()
{
    BeginControlUpdate();
    const int i = cmbxFixed->currentIndex();
    // The index is -1 when nothing is selected, and the slider then keeps its value. The setValue
    // signal is ignored under the raised counter, hence the explicit UpdateLabels below.
    if (i >= 0 && i < int(std::size(kFixed))) tbbeatLength->setValue(kFixed[i].ticks);
    UpdateLabels();
    EndControlUpdate();
}

void TfrmMPERiff::cmbxPresetsChange() { LoadPreset(FromQString(cmbxPresets->currentText())); }

void TfrmMPERiff::LoadPreset(const std::string& name)
{
    // The load starts from what the controls show now. If it fails, the controls are not touched
    // and just the labels are refreshed.
    dsp::RiffSettings s = Settings();
    if (dsp::LoadRiffPreset(name, s)) {
        BeginControlUpdate();
        SetSettings(s);
        EndControlUpdate();
    }
    UpdateLabels();
}

void TfrmMPERiff::SavePreset(const std::string& name)
{
    BeginControlUpdate();
    dsp::SaveRiffPreset(name, Settings());
    EndControlUpdate();
}

int32_t TfrmMPERiff::BeatLength() const { return tbbeatLength->value(); }

// Reads the controls into a fresh record. The hook calls it after the dialog has closed, which
// works because the form and its widgets still exist.
dsp::RiffSettings TfrmMPERiff::Settings() const
{
    dsp::RiffSettings s;
    for (const BarSpec& spec : kBars)
        s.*spec.value = (this->*spec.bar)->value();
    // An empty or unselected combo reports -1, which is stored as 0, the first entry.
    s.Range = std::max(0, cmbxRange->currentIndex());
    s.Emphasize = std::max(0, cmbxEmphasize->currentIndex());
    s.EmphasizeOffset = std::max(0, cmbxEmphasizeOffset->currentIndex());
    s.Signed = cbxSigned->isChecked();
    s.SynchTempo = cbxSynchTempo->isChecked();
    s.Loop = cbxLoop->isChecked();
    return s;
}

// Values are clamped before a control sees them, so a preset with out-of-range numbers can be
// passed in. Callers hold the update counter and refresh the labels afterwards; without it each
// changed control would trigger a refresh.
void TfrmMPERiff::SetSettings(const dsp::RiffSettings& settings)
{
    const dsp::RiffSettings s = dsp::ClampRiffSettings(settings);
    for (const BarSpec& spec : kBars)
        (this->*spec.bar)->setValue(s.*spec.value);
    cmbxRange->setCurrentIndex(s.Range);
    cmbxEmphasize->setCurrentIndex(s.Emphasize);
    cmbxEmphasizeOffset->setCurrentIndex(s.EmphasizeOffset);
    cbxSigned->setChecked(s.Signed);
    cbxSynchTempo->setChecked(s.SynchTempo);
    cbxLoop->setChecked(s.Loop);
}

// Storing under the current-settings name is what lets the next Prepare bring these values back.
// Cancel skips this, though presets saved by name during the session stay.
void TfrmMPERiff::QuickButton1Click()
{
    SavePreset(dsp::kRiffCurrentSettings);
    SetModalResult(mrOk);
}

void TfrmMPERiff::QuickButton2Click() { SetModalResult(mrCancel); }

// The list is rebuilt after saving so that a new name shows up; the typed name survives the
// rebuild.
void TfrmMPERiff::QuickButtonX1Click()
{
    SavePreset(FromQString(cmbxPresets->currentText()));
    RefreshPresetList();
}

void TfrmMPERiff::QuickButtonX2Click() { dsp::DeleteRiffPreset(FromQString(cmbxPresets->currentText())); }

namespace dsp {

// The incoming record is an output: the dialog opens with the stored current settings, not with
// the caller's values. On anything but Ok the hook returns false and leaves the record as it was.
void InstallRiffComposerDialog()
{
    Hooks().RiffDialog = [](RiffSettings& settings) {
        TfrmMPERiff form;
        form.Prepare();
        if (form.ShowModal() != mrOk) return false;
        settings = form.Settings();
        return true;
    };
}

} // namespace dsp

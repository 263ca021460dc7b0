/*
 * Edits a set of event limits through check boxes and number fields that are bound to members of
 * LimiterCriteria. The constructor registers each bound control in checks_ or edits_, and
 * ShowModel and ReadControls walk these tables to copy values between the screen and
 * Model.Controls. Most buttons and clicks go through Change, which reads the screen, alters the
 * model and shows it again. Open has to be called before the form is shown; Ok reads the controls
 * a last time and lets the model finish its result.
 */
#include "seqtools/ui/limiter_dialog.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include "platform/qt/qt_strings.h"
#include "seqtools/ui/dialog_parts.h"
#include "song/dialog_launcher.h"
#include "widgets/ui/quick_buttons.h"

namespace {

constexpr int32_t kHelpLimiter = 1031;
using C = LimiterCriteria;

} // namespace

QCheckBox* TAForm_Limiter::AddCheck(const char* name, const char* caption, uint8_t LimiterCriteria::*flag, bool other)
{
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(name);
    // Registering the box is all that is needed for it to be shown and read back. The other flag
    // marks controls that ShowModel disables when the model has OtherGroupsEnabled off.
    checks_.push_back({box, flag, other});
    return box;
}

template <typename T>
QSpinBox* TAForm_Limiter::AddEdit(const char* name, T LimiterCriteria::*field, int lo, int hi, bool other)
{
    auto* box = new QSpinBox(this);
    box->setObjectName(name);
    box->setRange(lo, hi);
    // The fields differ in integer type, so each entry carries its own getter and setter working
    // in int32_t. The setter narrows to the field's type, which means lo and hi must fit it. The
    // range also clamps: a velocity of 200 in a record is shown as 127, and the next ReadControls
    // stores 127.
    edits_.push_back({box, [field](const LimiterCriteria& c) { return int32_t(c.*field); },
                      [field](LimiterCriteria& c, int32_t v) { c.*field = T(v); }, other});
    return box;
}

TAForm_Limiter::TAForm_Limiter(QWidget* parent) : TQuickForm(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int row = 0;
    // One line per kind: include box, then up to two ranges of a box and two edits.
    const auto line = [&](QWidget* include, std::vector<std::pair<QWidget*, std::pair<QSpinBox*, QSpinBox*>>> ranges) {
        // Column 0 holds the include control, the first range takes columns 1 to 3 and the second
        // 4 to 6, so the ranges line up from row to row.
        grid->addWidget(include, row, 0);
        int col = 1;
        for (auto& [box, e] : ranges) {
            grid->addWidget(box, row, col++);
            grid->addWidget(e.first, row, col++);
            grid->addWidget(e.second, row, col++);
        }
        ++row;
    };
    const auto pair = [&](const char* name, auto lo, auto hi, int min, int max, bool other) {
        // The name is extended for the two edits: "edtVelocity" gives edtVelocityMin and
        // edtVelocityMax. Which of them is registered first is not fixed by the language, and
        // nothing depends on it because each entry stands alone.
        return std::make_pair(AddEdit((std::string(name) + "Min").c_str(), lo, min, max, other),
                              AddEdit((std::string(name) + "Max").c_str(), hi, min, max, other));
    };
    // The note controls, including Duration on the next row, pass false for other and so stay
    // enabled when the remaining groups are switched off.
    line(AddCheck("cbNote", "Note", &C::IncludeNotes, false),
         {{AddCheck("cbNoteKey", "Key", &C::NoteKeyFilter, false),
           pair("edtNoteKey", &C::NoteKeyLow, &C::NoteKeyHigh, -24, 127, false)},
          {AddCheck("cbVelocity", "Velocity", &C::VelocityFilter, false),
           pair("edtVelocity", &C::VelocityLow, &C::VelocityHigh, 0, 127, false)}});
    // Duration continues the note row, so an empty label fills the include column.
    line(new QLabel(this), {{AddCheck("cbDuration", "Duration", &C::DurationFilter, false),
                             pair("edtDuration", &C::DurationLow, &C::DurationHigh, 0, 16383, false)}});
    line(AddCheck("cbKeyAft", "Key Aft", &C::IncludeKeyAftertouch, true),
         {{AddCheck("cbKeyAftKey", "Key", &C::AftertouchKeyFilter, true),
           pair("edtKeyAftKey", &C::AftertouchKeyLow, &C::AftertouchKeyHigh, -24, 127, true)},
          {AddCheck("cbPressure", "Pressure", &C::PressureFilter, true),
           pair("edtPressure", &C::PressureLow, &C::PressureHigh, 0, 127, true)}});
    line(AddCheck("cbController", "Controller", &C::IncludeControllers, true),
         {{AddCheck("cbCtrlNum", "Num", &C::ControllerNumberFilter, true),
           pair("edtCtrlNum", &C::ControllerNumberLow, &C::ControllerNumberHigh, 0, 127, true)},
          {AddCheck("cbCtrlVal", "Val", &C::ControllerValueFilter, true),
           pair("edtCtrlVal", &C::ControllerValueLow, &C::ControllerValueHigh, 0, 127, true)}});
    line(
        AddCheck("cbProgram", "Program Change", &C::IncludePrograms, true),
        {{AddCheck("cbBank", "Bank", &C::BankFilter, true), pair("edtBank", &C::BankLow, &C::BankHigh, 0, 16383, true)},
         {AddCheck("cbPatch", "Patch", &C::PatchFilter, true),
          pair("edtPatch", &C::PatchLow, &C::PatchHigh, 0, 127, true)}});
    line(AddCheck("cbChanAft", "ChanAft", &C::IncludeChannelAftertouch, true),
         {{AddCheck("cbChanAftAmt", "Amt", &C::ChannelAmountFilter, true),
           pair("edtChanAft", &C::ChannelAmountLow, &C::ChannelAmountHigh, 0, 127, true)}});
    line(AddCheck("cbRPN", "RPN", &C::IncludeRPN, true),
         {{AddCheck("cbRPNNum", "Num", &C::RPNNumberFilter, true),
           pair("edtRPNNum", &C::RPNNumberLow, &C::RPNNumberHigh, 0, 16383, true)},
          {AddCheck("cbRPNVal", "Val", &C::RPNValueFilter, true),
           pair("edtRPNVal", &C::RPNValueLow, &C::RPNValueHigh, 0, 16383, true)}});
    line(AddCheck("cbNRPN", "NRPN", &C::IncludeNRPN, true),
         {{AddCheck("cbNRPNNum", "Num", &C::NRPNNumberFilter, true),
           pair("edtNRPNNum", &C::NRPNNumberLow, &C::NRPNNumberHigh, 0, 16383, true)},
          {AddCheck("cbNRPNVal", "Val", &C::NRPNValueFilter, true),
           pair("edtNRPNVal", &C::NRPNValueLow, &C::NRPNValueHigh, 0, 16383, true)}});
    line(AddCheck("cbPitchbend", "Pitchbend", &C::IncludePitchBend, true),
         {{AddCheck("cbBendAmt", "Amt", &C::BendFilter, true),
           pair("edtBend", &C::BendLow, &C::BendHigh, -8192, 8191, true)}});
    // Channel, beat and tick have no include or filter box, and labels keep the columns in place.
    // The channel limits live in the RangeA members and the beat limits in RangeB.
    line(new QLabel("Channel", this),
         {{new QLabel(this), pair("edtChannel", &C::RangeALow, &C::RangeAHigh, 1, 16, false)}});
    line(new QLabel("Beat", this), {{new QLabel(this), pair("edtBeat", &C::RangeBLow, &C::RangeBHigh, 1, 99, false)}});
    line(new QLabel("Tick", this), {{new QLabel(this), pair("edtTick", &C::TickLow, &C::TickHigh, 0, 1919, false)}});
    layout->addLayout(grid);

    auto* others = new QHBoxLayout;
    for (auto [name, caption, flag] :
         {std::tuple{"cbText", "Text", &C::IncludeText}, std::tuple{"cbLyrics", "Lyrics", &C::IncludeLyrics},
          std::tuple{"cbSysX", "SysX", &C::IncludeSysEx}, std::tuple{"cbMCI", "MCI", &C::IncludeMCI},
          std::tuple{"cbTempo", "Tempo Changes", &C::IncludeTempo},
          std::tuple{"cbMeterKey", "Meter/Key Changes", &C::IncludeMeterKey},
          std::tuple{"cbMarkers", "Markers", &C::IncludeMarkers}})
        others->addWidget(AddCheck(name, caption, flag, true));
    // Looked up by the object name given to AddCheck just above, so the two strings must agree.
    // ShowModel hides the box, but it stays in checks_, so the flag of the opened record still
    // survives a read.
    mci_ = findChild<QCheckBox*>("cbMCI");
    layout->addLayout(others);
    randomize_ = AddCheck("cbRandomizeToKey", "Randomize To Key Signature", &C::RandomizeToKey, false);
    randomize_->setToolTip("This is only used when randomizing existing events , the notes are randomized to the "
                           "appropriate Meter/Key ...");
    layout->addWidget(randomize_);

    auto* tables = new QHBoxLayout;
    auto* noteGroup = new QGroupBox("Note Table", this);
    noteGroup->setToolTip("All Note Events in the operation will have to match this Note Table to be operated on ...");
    auto* noteRow = new QHBoxLayout(noteGroup);
    QCheckBox* useNotes = AddCheck("cbUseNoteTable", "Use", &C::UseNoteTable, false);
    auto* editNotes = kit::MakeQuickButtonX(this, "btnEditNoteTable", "Edit", 50);
    noteRow->addWidget(useNotes);
    noteRow->addWidget(editNotes);
    auto* chordGroup = new QGroupBox("Chord Sequence", this);
    chordGroup->setToolTip("The operation will only perform on events that match the chords in this sequence");
    auto* chordRow = new QHBoxLayout(chordGroup);
    QCheckBox* useChords = AddCheck("cbUseChords", "Use", &C::UseChords, false);
    auto* editChords = kit::MakeQuickButtonX(this, "btnEditChords", "Edit", 50);
    chordRow->addWidget(useChords);
    chordRow->addWidget(editChords);
    tables->addWidget(noteGroup);
    tables->addWidget(chordGroup);
    layout->addLayout(tables);
    // clicked is raised by the user but not by setChecked, so ShowModel can update the boxes
    // without starting another change.
    connect(useNotes, &QCheckBox::clicked, this, [this](bool on) { Change([&] { Model.ClickUseNoteTable(on); }); });
    connect(useChords, &QCheckBox::clicked, this, [this](bool on) { Change([&] { Model.ClickUseChords(on); }); });
    editNotes->OnClick = [this](kit::QuickButtonBase&) {
        // The dialog works directly on the table in Model.Controls. No registered control covers
        // that table, so ReadControls does not overwrite it.
        Change([this] { ExecuteNoteTableDialog(Model.Controls.NoteTable); });
    };
    editChords->OnClick = [this](kit::QuickButtonBase&) {
        Change([this] { ExecuteChordDialog(Model.Controls.ChordCount, Model.Controls.Chords); });
    };
    const struct {
        const char* name;
        tools::EventGroup group;
    } includes[] = {{"cbNote", tools::EventGroup::Notes},
                    {"cbKeyAft", tools::EventGroup::KeyAftertouch},
                    {"cbController", tools::EventGroup::Controllers},
                    {"cbProgram", tools::EventGroup::Programs},
                    {"cbChanAft", tools::EventGroup::ChannelAftertouch},
                    {"cbRPN", tools::EventGroup::RPN},
                    {"cbNRPN", tools::EventGroup::NRPN},
                    {"cbPitchbend", tools::EventGroup::PitchBend}};
    // The names must match those passed to AddCheck, or findChild returns null and the click is
    // not connected. The group is copied into the handler because the array ends with the
    // constructor.
    for (const auto& inc : includes)
        connect(findChild<QCheckBox*>(inc.name), &QCheckBox::clicked, this,
                [this, group = inc.group](bool on) { Change([&] { Model.SetInclude(group, on); }); });

    auto* presets = new QHBoxLayout;
    presets->addWidget(new QLabel("Presets", this));
    cbPresets = tools::MakePresetCombo(this, "cbPresets");
    presets->addWidget(cbPresets, 1);
    auto* save = kit::MakeQuickButtonX(this, "btnSave", "Save", 50);
    save->setToolTip("Save these limits ");
    save->OnClick = [this](kit::QuickButtonBase&) {
        // Takes over the values on screen and the typed preset name first, since the model would
        // otherwise save what it last held.
        ReadControls();
        if (Model.SavePreset()) RefillPresets();
    };
    auto* del = kit::MakeQuickButtonX(this, "btnDelete", "Delete", 50);
    del->setToolTip("Delete the selected event limiter preset");
    del->OnClick = [this](kit::QuickButtonBase&) {
        ReadControls();
        // When nothing was deleted the preset list and the fields stay as they are; otherwise both
        // are shown again from the model.
        if (!Model.DeletePreset()) return;
        RefillPresets();
        ShowModel();
    };
    presets->addWidget(save);
    presets->addWidget(del);
    auto* all = kit::MakeQuickButtonX(this, "btnAllEvents", "&All Events", 75);
    all->OnClick = [this](kit::QuickButtonBase&) { Change([this] { Model.AllEvents(); }); };
    auto* none = kit::MakeQuickButtonX(this, "btnNoEvents", "&No Events", 75);
    none->OnClick = [this](kit::QuickButtonBase&) { Change([this] { Model.NoEvents(); }); };
    presets->addWidget(all);
    presets->addWidget(none);
    layout->addLayout(presets);
    connect(cbPresets, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 means no item is selected. Choosing a preset skips ReadControls, as its
        // values are meant to replace those on screen.
        if (index >= 0 && Model.SelectPreset(plat::qt::FromQString(cbPresets->itemText(index)))) ShowModel();
    });
    tools::AddDialogButtons(this, layout, kHelpLimiter, [this] {
        // The order matters: the screen is read, Model.Ok runs, and only then does the form end,
        // because the caller takes Model.Result as soon as ShowModal returns mrOk.
        ReadControls();
        Model.Ok();
        SetModalResult(mrOk);
    });
}

void TAForm_Limiter::Open(int32_t tool, const LimiterCriteria& record)
{
    // Comes first, since the caption, the preset names and the enabled states below are all read
    // from the model.
    Model.Open(tool, record);
    setWindowTitle(plat::qt::ToQString(Model.Caption()));
    RefillPresets();
    cbPresets->setEditText(QString());
    ShowModel();
}

void TAForm_Limiter::RefillPresets()
{
    // Saved before the refill, which may replace the edit text. It is put back only when the model
    // has no preset text of its own.
    const QString text = cbPresets->currentText();
    tools::FillPresetCombo(cbPresets, Model.PresetNames);
    cbPresets->setEditText(
        plat::qt::ToQString(Model.PresetText.empty() ? plat::qt::FromQString(text) : Model.PresetText));
}

void TAForm_Limiter::ShowModel()
{
    for (const Check& c : checks_) {
        c.Box->setChecked(Model.Controls.*c.Flag != 0);
        c.Box->setEnabled(!c.Other || Model.OtherGroupsEnabled);
    }
    for (const Edit& e : edits_) {
        e.Box->setValue(e.Get(Model.Controls));
        e.Box->setEnabled(!e.Other || Model.OtherGroupsEnabled);
    }
    // Must follow the loop over checks_, which has just enabled this box because it was registered
    // with other set to false.
    randomize_->setEnabled(Model.RandomizeToKeyEnabled);
    mci_->hide();
    cbPresets->setEditText(plat::qt::ToQString(Model.PresetText));
}

void TAForm_Limiter::ReadControls()
{
    // Disabled and hidden boxes are read too, so a switched-off group keeps its values. Any
    // non-zero flag becomes 1 after one round through the screen.
    for (const Check& c : checks_)
        Model.Controls.*c.Flag = c.Box->isChecked() ? 1 : 0;
    for (const Edit& e : edits_)
        e.Set(Model.Controls, e.Box->value());
    Model.PresetText = plat::qt::FromQString(cbPresets->currentText());
}

void TAForm_Limiter::Change(const std::function<void()>& change)
{
    // Without this first step, ShowModel would put the old values back over what the user has just
    // typed. A velocity limit set to 64 before a click on All Events reaches the model here, and
    // the change then works on it.
    ReadControls();
    change();
    ShowModel();
}

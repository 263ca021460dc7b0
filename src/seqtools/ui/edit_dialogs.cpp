/*
 * Holds the modal dialogs that edit song data, and the launchers that run them. A launcher loads
 * the current values into a form and shows it; most forms keep their answer in members, which the
 * launcher copies out only after mrOk, so a cancel leaves the caller's data alone. The meter/key
 * forms differ: they change the sequencer's TMeterKeys directly, and their launchers just report
 * whether that happened. InstallEditDialogs hooks three of the launchers into the song code.
 */
#include "seqtools/ui/edit_dialogs.h"

#include <limits>
#include <memory>

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include "platform/qt/qt_strings.h"
#include "seqtools/ui/dialog_parts.h"
#include "song/edit_dialogs.h"
#include "song/meter_keys.h"
#include "song/track_master.h"
#include "widgets/ui/quick_buttons.h"
#include "widgets/ui/time_edit.h"

namespace {

using tools::AmountDialog;

// The window title and help context of an amount dialog; a help of 0 gives a dialog with no Help
// button.
struct AmountLook {
    const char* caption;
    int32_t help;
};
AmountLook LookOf(AmountDialog d)
{
    switch (d) {
    case AmountDialog::Transpose:
        return {"Transpose Notes", 1019};
    case AmountDialog::TimeShift:
        return {"Shift Notes", 0};
    case AmountDialog::LengthPercent:
        return {"Length", 1033};
    case AmountDialog::LengthFixed:
        return {"Length Fixed", 0};
    case AmountDialog::ScaleVelocity:
        return {"Scale Velocities", 1020};
    }
    // Reached only by a value outside the enumerators above; the dialog then has an empty title
    // and no Help button.
    return {"", 0};
}

constexpr int32_t kHelpHarmony = 1021, kHelpMeterKey = 1068, kHelpMeterKeyList = 1069, kHelpTimebase = 1039,
                  kHelpNoteValues = 1072, kHelpGetTime = 1063;
constexpr int32_t kTransposeLow = -256, kTransposeHigh = 255, kVelocityHigh = 500, kMaxBeats = 99;

// The range has to be set before the value: a new QSpinBox runs from 0 to 99 and clamps, so a
// velocity of 120 set first would become 99. The value is clamped to the given range too, so a
// transpose of 300 shows as 255.
QSpinBox* Spin(QWidget* parent, const char* name, int32_t low, int32_t high, int32_t value)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(low, high);
    s->setValue(value);
    return s;
}

QComboBox* List(QWidget* parent, const char* name, const std::vector<std::string>& items)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    for (const auto& i : items)
        box->addItem(plat::qt::ToQString(i));
    return box;
}

// Turns numbers into list captions; the forms read the choice back with toInt, so the text must
// stay a bare number.
std::vector<std::string> Numbers(const auto& values)
{
    std::vector<std::string> out;
    for (int32_t v : values)
        out.push_back(std::to_string(v));
    return out;
}

} // namespace

// ---- amount dialogs ----

TAmountForm::TAmountForm(AmountDialog dialog, const tools::AmountAnswer& answer, QWidget* parent)
    : TQuickForm(parent), Dialog(dialog), Answer(answer)
{
    const AmountLook look = LookOf(dialog);
    setWindowTitle(look.caption);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // The shift has no limit of its own beyond int32_t. Its low end is written -kAny - 1 because
    // negating the lowest int32_t would overflow.
    constexpr int32_t kAny = std::numeric_limits<int32_t>::max();
    // Each case makes only the controls its dialog needs and leaves the other edit pointers unset;
    // Accept goes by those pointers and by the check boxes' object names. A new control therefore
    // needs its counterpart there.
    switch (dialog) {
    case AmountDialog::Transpose:
        edtAmount = Spin(this, "edtAmount", kTransposeLow, kTransposeHigh, int32_t(answer.Amount));
        form->addRow("Transpose By ...", edtAmount);
        Check("chkToKey", "Transpose To Key Signature", answer.ToKey);
        break;
    case AmountDialog::TimeShift:
        edtAmount = Spin(this, "edtAmount", -kAny - 1, kAny, int32_t(answer.Amount));
        form->addRow("Shift By ...", edtAmount);
        break;
    case AmountDialog::LengthPercent:
        edtText = new QLineEdit(plat::qt::ToQString(answer.Text), this);
        edtText->setObjectName("edtText");
        form->addRow("Scale By (%)", edtText);
        Check("chkStartTimes", "Start Times", answer.StartTimes);
        Check("chkDurations", "Durations", answer.Durations);
        break;
    case AmountDialog::LengthFixed:
        edtText = new QLineEdit(plat::qt::ToQString(answer.Text), this);
        edtText->setObjectName("edtText");
        form->addRow("Length", edtText);
        break;
    case AmountDialog::ScaleVelocity:
        edtStart = Spin(this, "edtStart", 0, kVelocityHigh, int32_t(answer.Start));
        edtEnd = Spin(this, "edtEnd", 0, kVelocityHigh, int32_t(answer.End));
        form->addRow("Start", edtStart);
        form->addRow("End", edtEnd);
        Check("chkPercentages", "Percentages", answer.Percentages);
        Check("chkRandom", "Random", answer.Random);
        break;
    }
    Check("chkLimit", "Limit", answer.Limit);
    tools::AddDialogButtons(this, layout, look.help, [this] { Accept(); });
}

// Adds the box to the form's outer layout, which must already be installed, so check boxes stand
// below all the edit rows even when made between them. The object name is the only link to Accept,
// which looks the box up by it; callers here ignore the returned pointer.
QCheckBox* TAmountForm::Check(const char* name, const char* caption, bool value)
{
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(name);
    box->setChecked(value);
    layout()->addWidget(box);
    return box;
}

void TAmountForm::Accept()
{
    // A check box this dialog did not make is not found, and the old answer stays. A transpose,
    // for example, has no chkRandom, so Random leaves as it came in.
    const auto checked = [this](const char* name, bool old) {
        const auto* box = findChild<QCheckBox*>(name);
        return box ? box->isChecked() : old;
    };
    if (edtAmount) Answer.Amount = edtAmount->value();
    if (edtText) Answer.Text = plat::qt::FromQString(edtText->text());
    if (edtStart) Answer.Start = edtStart->value();
    if (edtEnd) Answer.End = edtEnd->value();
    Answer.Limit = checked("chkLimit", Answer.Limit);
    Answer.ToKey = checked("chkToKey", Answer.ToKey);
    Answer.StartTimes = checked("chkStartTimes", Answer.StartTimes);
    Answer.Durations = checked("chkDurations", Answer.Durations);
    Answer.Percentages = checked("chkPercentages", Answer.Percentages);
    Answer.Random = checked("chkRandom", Answer.Random);
    // An answer that does nothing closes the dialog as a cancel.
    SetModalResult(tools::AmountOk(Dialog, Answer) ? mrOk : mrCancel);
}

// ---- harmonizer ----

TAForm_Harmony::TAForm_Harmony(const tools::HarmonyBlock& block, QWidget* parent)
    : TQuickForm(parent), Model(block), Block(block)
{
    // Model does the work and the controls only mirror it: StoreControls moves them into Model,
    // LoadControls moves Model into them. Block is what the launcher reads, and it takes Model's
    // result only on Ok.
    setWindowTitle("Harmonizer");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    edtCount = Spin(this, "edtCount", 0, 127, 0);
    form->addRow("Number of harmonies", edtCount);
    form->addRow(new QLabel("Harmony Values", this));
    static const char* const kNames[] = {"edtValue1", "edtValue2", "edtValue3", "edtValue4",
                                         "edtValue5", "edtValue6", "edtValue7"};
    static const char* const kLabels[] = {"First", "Second", "Third", "Fourth", "Fifth", "Sixth", "Seventh"};
    // The names, labels and edits are indexed in step, so edtValues must have as many entries as
    // the two tables, seven; StoreControls relies on the same count.
    for (size_t i = 0; i < edtValues.size(); ++i) {
        edtValues[i] = Spin(this, kNames[i], 0, 127, 0);
        form->addRow(kLabels[i], edtValues[i]);
    }
    chkDiatonic = new QCheckBox("Harmonize Diatonic", this);
    chkDiatonic->setObjectName("chkDiatonic");
    layout->addWidget(chkDiatonic);
    chkLimited = new QCheckBox("Harmonize limited", this);
    chkLimited->setObjectName("chkLimited");
    layout->addWidget(chkLimited);
    auto* presets = new QHBoxLayout;
    presets->addWidget(new QLabel("Presets", this));
    cbPresets = tools::MakePresetCombo(this, "cbPresets");
    presets->addWidget(cbPresets);
    auto* save = kit::MakeQuickButtonX(this, "btnSave", "Save", 50);
    save->OnClick = [this](kit::QuickButtonBase&) {
        // The model saves what it holds, so the preset name and the values on screen must be
        // stored first. The list is rebuilt only if the save succeeded.
        StoreControls();
        if (Model.SavePreset()) Refill();
    };
    presets->addWidget(save);
    auto* remove = kit::MakeQuickButtonX(this, "btnDelete", "Delete", 50);
    remove->OnClick = [this](kit::QuickButtonBase&) {
        // Taken before the list is rebuilt, as Refill drops the selection. Deleting row 2 gives 1,
        // and deleting row 0, or a typed name with index -1, gives 0; the min below keeps it
        // inside the shortened list.
        const int previous = std::max(cbPresets->currentIndex() - 1, 0);
        Model.PresetText = tools::ComboText(cbPresets);
        if (!Model.DeletePreset()) return;
        // Refill preserves the edit text, so without this the deleted name would still stand in
        // the box when no preset is left to select.
        cbPresets->setEditText({});
        Refill();
        if (cbPresets->count() > 0) cbPresets->setCurrentIndex(std::min(previous, cbPresets->count() - 1));
    };
    presets->addWidget(remove);
    layout->addLayout(presets);
    // textActivated comes only from a choice by the user. Refilling the box, or selecting a
    // neighbour after a delete, therefore leaves the harmony values on screen untouched.
    connect(cbPresets, &QComboBox::textActivated, this, [this](const QString& name) {
        if (Model.SelectPreset(plat::qt::FromQString(name))) LoadControls();
    });
    tools::AddDialogButtons(this, layout, kHelpHarmony, [this] {
        // Edits reach the model only here and on Save, so they must be stored before Ok() produces
        // the block.
        StoreControls();
        Block = Model.Ok();
        SetModalResult(mrOk);
    });
    // The order matters: the model's presets are read before Refill lists their names.
    Model.LoadPresets();
    Refill();
    LoadControls();
}

void TAForm_Harmony::LoadControls()
{
    edtCount->setValue(Model.Count());
    for (size_t i = 0; i < edtValues.size(); ++i)
        edtValues[i]->setValue(Model.Value(int32_t(i)));
    chkDiatonic->setChecked(Model.Diatonic());
    chkLimited->setChecked(Model.Limited());
}

// Takes the preset text along with the values, so SavePreset works with the name now in the box.
void TAForm_Harmony::StoreControls()
{
    Model.PresetText = tools::ComboText(cbPresets);
    std::array<double, 7> values{};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = edtValues[i]->value();
    Model.Store(edtCount->value(), values, chkDiatonic->isChecked(), chkLimited->isChecked());
}

void TAForm_Harmony::Refill() { tools::FillPresetCombo(cbPresets, Model.Names()); }

// ---- meter/key ----

TAForm_MeterKeys::TAForm_MeterKeys(TMeterKeys& keys, int32_t bar, QWidget* parent) : TQuickForm(parent), keys_(keys)
{
    setWindowTitle("Meter/Key");
    // Loads the choice for this bar, and every control below starts from it; the keys themselves
    // are not changed before Accept.
    const tools::MeterKeyChoice c = tools::LoadMeterKey(keys, bar);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    edtMeasure = Spin(this, "edtMeasure", 1, tools::kMaxMeasure, c.Bar);
    form->addRow("At Measure", edtMeasure);
    edtBeats = Spin(this, "edtBeats", 1, kMaxBeats, c.Beats);
    form->addRow("Beats Per Measure", edtBeats);
    cbBeatValue = List(this, "cbBeatValue", Numbers(tools::kBeatValues));
    // The list is not editable, so a beat value missing from it selects nothing new and the first
    // entry stays chosen.
    cbBeatValue->setCurrentText(QString::number(c.BeatValue));
    form->addRow("Beat Value", cbBeatValue);
    cbKey = List(this, "cbKey", {tools::kKeyNames.begin(), tools::kKeyNames.end()});
    // Keys run from -7 to 7 and list rows from 0 to 14, hence the offset: key -3 is row 4, and
    // Accept turns 4 back into -3. A key outside the range is clamped to the nearest end, so 9
    // shows as row 14.
    cbKey->setCurrentIndex(std::clamp(c.Key + 7, 0, 14));
    form->addRow("Key Signature", cbKey);
    tools::AddDialogButtons(this, layout, kHelpMeterKey, [this] { Accept(); });
}

// Writes straight into the caller's TMeterKeys, so by the time the form closes with mrOk the
// change is already made.
void TAForm_MeterKeys::Accept()
{
    tools::MeterKeyChoice c;
    c.Bar = edtMeasure->value();
    c.Beats = edtBeats->value();
    c.BeatValue = cbBeatValue->currentText().toInt();
    c.Key = cbKey->currentIndex() - 7;
    // A choice that changes nothing keeps the dialog open.
    if (tools::ApplyMeterKey(keys_, c)) SetModalResult(mrOk);
}

TAForm_MeterKeyList::TAForm_MeterKeyList(TMeterKeys& keys, QWidget* parent) : TQuickForm(parent), keys_(keys)
{
    setWindowTitle("Meter/Keys");
    auto* layout = new QVBoxLayout(this);
    lbEntries = new QListWidget(this);
    lbEntries->setObjectName("lbEntries");
    layout->addWidget(lbEntries);
    auto* row = new QHBoxLayout;
    auto* add = kit::MakeQuickButtonX(this, "btnNew", "New", 60);
    // New opens the same form as Modify, with bar 0 in place of an entry's bar.
    add->OnClick = [this](kit::QuickButtonBase&) { Edit(0); };
    auto* remove = kit::MakeQuickButtonX(this, "btnDelete", "Delete", 60);
    remove->OnClick = [this](kit::QuickButtonBase&) {
        // The row serves as the index into keys_, so the list must show one line per entry in the
        // same order; Refill after each change keeps the two in step. With nothing selected the
        // row is -1.
        const int32_t at = lbEntries->currentRow();
        if (at < 0) return;
        if (tools::DeleteMeterKey(keys_, at)) {
            Changed = true;
            Refill();
        }
    };
    auto* modify = kit::MakeQuickButtonX(this, "btnModify", "Modify", 60);
    modify->OnClick = [this](kit::QuickButtonBase&) {
        const int32_t at = lbEntries->currentRow();
        // Edit wants a bar, not a row, so the entry is looked up first; the check against Count()
        // keeps the lookup in range.
        if (at >= 0 && at < keys_.Count()) Edit(keys_.GetMeterKey(at)->Bar);
    };
    auto* close = kit::MakeQuickButtonX(this, "btnClose", "Close", 60);
    close->SetCancel(true);
    close->SetModalResult(mrCancel);
    for (auto* b : {add, remove, modify, close})
        row->addWidget(b);
    layout->addLayout(row);
    (void)kHelpMeterKeyList;
    Refill();
}

// Changed overrides the result passed in: the Close button carries mrCancel, yet after one
// deletion the form still ends with mrOk. ExecuteMeterKeyListDialog depends on this.
void TAForm_MeterKeyList::done(int result)
{
    // The list's result says whether anything changed, however it is closed.
    (void)result;
    TQuickForm::done(Changed ? mrOk : mrCancel);
}

void TAForm_MeterKeyList::Refill()
{
    lbEntries->clear();
    for (const auto& line : tools::MeterKeyLines(keys_))
        lbEntries->addItem(plat::qt::ToQString(line));
}

// The form has both a Qt parent and a unique_ptr. The pointer deletes it at the end of this call,
// which also takes it off the parent's child list, so it is not deleted twice.
void TAForm_MeterKeyList::Edit(int32_t bar)
{
    auto form = std::make_unique<TAForm_MeterKeys>(keys_, bar, this);
    if (form->ShowModal() != mrOk) return;
    Changed = true;
    Refill();
}

// ---- timebase ----

TAFormTimebase::TAFormTimebase(int32_t current, QWidget* parent) : TQuickForm(parent), current_(current)
{
    setWindowTitle("Timebase ( TPQN )");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Song timebase or TICKS PER QUARTER NOTE...", this));
    cbTimebase = List(this, "cbTimebase", Numbers(tools::kTimebases));
    // findText gives -1 for a timebase that is not listed, which leaves the box blank. Confirming
    // a blank box makes Chosen 0, since toInt yields 0 for empty text.
    cbTimebase->setCurrentIndex(cbTimebase->findText(QString::number(current)));
    layout->addWidget(cbTimebase);
    tools::AddDialogButtons(this, layout, kHelpTimebase, [this] {
        Chosen = cbTimebase->currentText().toInt();
        // TimebaseOk compares the choice with the current timebase, and a refusal closes the form
        // as a cancel, so the launcher then leaves its result alone.
        SetModalResult(tools::TimebaseOk(current_, Chosen) ? mrOk : mrCancel);
    });
}

// ---- note values ----

namespace {
// A time edit on the song at the tick.
TTimeEdit* SongTimeEdit(QWidget* parent, tools::SongTimeLink& link, int32_t tick)
{
    auto* edit = new TTimeEdit(parent);
    edit->setObjectName("edtTime");
    edit->SetTimeEditType(tetNormal);
    edit->SetSequencer(&link);
    kit::TimePosition at;
    link.TicksToBarBeat(tick, at);
    edit->SetTimePosition(at);
    return edit;
}
} // namespace

TAForm_NoteValues::TAForm_NoteValues(TSequencer& sequencer, const tools::NoteValues& values, QWidget* parent)
    : TQuickForm(parent), Values(values), Link(std::make_unique<tools::SongTimeLink>(sequencer))
{
    setWindowTitle("Note Values");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // Link is made in the initializer list, so it exists before the edit is attached to it here.
    edtTime = SongTimeEdit(this, *Link, values.Time);
    form->addRow("Time", edtTime);
    edtPitch = Spin(this, "edtPitch", -24, 127, int32_t(values.Pitch));
    form->addRow("Pitch", edtPitch);
    edtVelocity = Spin(this, "edtVelocity", 0, 127, int32_t(values.Velocity));
    form->addRow("Velocity", edtVelocity);
    edtDuration = Spin(this, "edtDuration", 0, std::numeric_limits<int32_t>::max(), int32_t(values.Duration));
    form->addRow("Duration", edtDuration);
    edtChannel = Spin(this, "edtChannel", 1, 16, int32_t(values.Channel));
    form->addRow("Channel", edtChannel);
    tools::AddDialogButtons(this, layout, kHelpNoteValues, [this] {
        // The braces fill by position: time, pitch, velocity, duration, channel. Reordering the
        // members of NoteValues would silently mix up the doubles. The time is read back in ticks,
        // whatever bar and beat the edit shows.
        Values = {edtTime->GetTicks(), double(edtPitch->value()), double(edtVelocity->value()),
                  double(edtDuration->value()), double(edtChannel->value())};
        SetModalResult(mrOk);
    });
}

// Members go before the QWidget base deletes the child widgets, so Link dies while edtTime still
// lives. Detaching here keeps the edit from holding a dangling pointer in between.
TAForm_NoteValues::~TAForm_NoteValues() { edtTime->SetSequencer(nullptr); }

TAForm_GetTicks::TAForm_GetTicks(TSequencer& sequencer, int32_t tick, QWidget* parent)
    : TQuickForm(parent), Link(std::make_unique<tools::SongTimeLink>(sequencer))
{
    setWindowTitle("Get Time");
    auto* layout = new QVBoxLayout(this);
    edtTime = SongTimeEdit(this, *Link, tick);
    layout->addWidget(edtTime);
    tools::AddDialogButtons(this, layout, kHelpGetTime, [this] { SetModalResult(mrOk); });
}

// Detaches the edit before Link is destroyed, for the same reason as in TAForm_NoteValues.
TAForm_GetTicks::~TAForm_GetTicks() { edtTime->SetSequencer(nullptr); }

// ---- launchers ----

namespace tools {

bool ExecuteToolParamsDialog(int32_t operation, song::EditParams& params)
{
    AmountDialog dialog;
    // An operation without an amount dialog returns false before any window is made, and params
    // stay as they were.
    if (!AmountDialogOf(operation, dialog)) return false;
    auto form = std::make_unique<TAmountForm>(dialog, LoadAmounts(dialog, params));
    if (form->ShowModal() != mrOk) return false;
    // Accepting the form is not yet success: the caller gets StoreAmounts' own verdict.
    return StoreAmounts(dialog, form->Answer, params);
}

bool ExecuteHarmonyDialog(song::HarmonizeParams& settings)
{
    // The form works on this block, a copy of the settings; they are written back only after mrOk.
    HarmonyBlock block{};
    HarmonyToBlock(settings, block);
    auto form = std::make_unique<TAForm_Harmony>(block);
    if (form->ShowModal() != mrOk) return false;
    HarmonyFromBlock(form->Block, settings);
    return true;
}

bool ExecuteMeterKeyDialog(TSequencer& sequencer, int32_t bar)
{
    // The form keeps a reference to the keys, so MeterKeys() must not be null and the keys must
    // last as long as the form.
    auto form = std::make_unique<TAForm_MeterKeys>(*sequencer.MeterKeys(), bar);
    return form->ShowModal() == mrOk;
}

bool ExecuteMeterKeyListDialog(TSequencer& sequencer)
{
    auto form = std::make_unique<TAForm_MeterKeyList>(*sequencer.MeterKeys());
    // True means at least one entry was added, modified or deleted, even though the user leaves
    // through Close.
    return form->ShowModal() == mrOk;
}

bool ExecuteTimebaseDialog(int32_t current, int32_t& result)
{
    auto form = std::make_unique<TAFormTimebase>(current);
    if (form->ShowModal() != mrOk) return false;
    result = form->Chosen;
    return true;
}

bool ExecuteNoteValuesDialog(TTrackMaster& master, TTrackClip& clip, TEventRecord& event)
{
    auto form = std::make_unique<TAForm_NoteValues>(master.Sequencer(), LoadNoteValues(clip, event));
    if (form->ShowModal() != mrOk) return false;
    // The event is changed only here, after mrOk, and the result is that of ApplyNoteValues.
    return ApplyNoteValues(master, clip, event, form->Values);
}

bool ExecuteGetTimeDialog(TSequencer& sequencer, int32_t tick, int32_t& ticks)
{
    auto form = std::make_unique<TAForm_GetTicks>(sequencer, tick);
    if (form->ShowModal() != mrOk) return false;
    // Read while the form is alive, because its destructor detaches the edit from the song. On
    // cancel, ticks keeps its old value.
    ticks = form->edtTime->GetTicks();
    return true;
}

// Sets plain function pointers, so calling it again does no harm. The meter/key, timebase and
// get-time launchers are not hooked here and are called by name.
void InstallEditDialogs()
{
    song::EditDialogs().ToolParams = &ExecuteToolParamsDialog;
    song::EditDialogs().Harmonizer = &ExecuteHarmonyDialog;
    song::EditDialogs().NoteValues = &ExecuteNoteValuesDialog;
}

} // namespace tools

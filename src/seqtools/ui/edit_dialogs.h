#pragma once

// The edit tools' small dialogs: the five amount dialogs, the harmonizer, the meter/key
// dialogs, the timebase chooser and the note values of one note.

#include <cstdint>
#include <memory>

#include "seqtools/edit_dialog_models.h"
#include "seqtools/song_time_link.h"
#include "widgets/ui/kit_form.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QSpinBox;
class TSequencer;
class TTimeEdit;
class TTrackClip;
class TTrackMaster;
struct TEventRecord;

// One amount dialog; the five classes differ in their controls.
class TAmountForm : public TQuickForm {
    Q_OBJECT
public:
    TAmountForm(tools::AmountDialog dialog, const tools::AmountAnswer& answer, QWidget* parent = nullptr);

    tools::AmountDialog Dialog;
    tools::AmountAnswer Answer;
    QSpinBox* edtAmount = nullptr;
    QLineEdit* edtText = nullptr;
    QSpinBox* edtStart = nullptr;
    QSpinBox* edtEnd = nullptr;

private:
    QCheckBox* Check(const char* name, const char* caption, bool value);
    void Accept();
};

class TAForm_Transpose : public TAmountForm {
    Q_OBJECT
public:
    explicit TAForm_Transpose(const tools::AmountAnswer& a, QWidget* parent = nullptr)
        : TAmountForm(tools::AmountDialog::Transpose, a, parent)
    {
    }
};
class TAForm_TimeShift : public TAmountForm {
    Q_OBJECT
public:
    explicit TAForm_TimeShift(const tools::AmountAnswer& a, QWidget* parent = nullptr)
        : TAmountForm(tools::AmountDialog::TimeShift, a, parent)
    {
    }
};
class TAForm_LengthPct : public TAmountForm {
    Q_OBJECT
public:
    explicit TAForm_LengthPct(const tools::AmountAnswer& a, QWidget* parent = nullptr)
        : TAmountForm(tools::AmountDialog::LengthPercent, a, parent)
    {
    }
};
class TAForm_LengthFixed : public TAmountForm {
    Q_OBJECT
public:
    explicit TAForm_LengthFixed(const tools::AmountAnswer& a, QWidget* parent = nullptr)
        : TAmountForm(tools::AmountDialog::LengthFixed, a, parent)
    {
    }
};
class TAForm_ScaleVelocity : public TAmountForm {
    Q_OBJECT
public:
    explicit TAForm_ScaleVelocity(const tools::AmountAnswer& a, QWidget* parent = nullptr)
        : TAmountForm(tools::AmountDialog::ScaleVelocity, a, parent)
    {
    }
};

class TAForm_Harmony : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_Harmony(const tools::HarmonyBlock& block, QWidget* parent = nullptr);

    tools::HarmonyModel Model;
    tools::HarmonyBlock Block{};
    QSpinBox* edtCount = nullptr;
    std::array<QSpinBox*, 7> edtValues{};
    QCheckBox* chkDiatonic = nullptr;
    QCheckBox* chkLimited = nullptr;
    QComboBox* cbPresets = nullptr;

private:
    void LoadControls();
    void StoreControls();
    void Refill();
};

class TAForm_MeterKeys : public TQuickForm {
    Q_OBJECT
public:
    TAForm_MeterKeys(TMeterKeys& keys, int32_t bar, QWidget* parent = nullptr);

    QSpinBox* edtMeasure = nullptr;
    QSpinBox* edtBeats = nullptr;
    QComboBox* cbBeatValue = nullptr;
    QComboBox* cbKey = nullptr;

private:
    void Accept();
    TMeterKeys& keys_;
};

class TAForm_MeterKeyList : public TQuickForm {
    Q_OBJECT
public:
    explicit TAForm_MeterKeyList(TMeterKeys& keys, QWidget* parent = nullptr);

    QListWidget* lbEntries = nullptr;
    bool Changed = false;
    void done(int result) override;

private:
    void Refill();
    void Edit(int32_t bar);
    TMeterKeys& keys_;
};

class TAFormTimebase : public TQuickForm {
    Q_OBJECT
public:
    explicit TAFormTimebase(int32_t current, QWidget* parent = nullptr);

    QComboBox* cbTimebase = nullptr;
    int32_t Chosen = 0;

private:
    int32_t current_;
};

class TAForm_NoteValues : public TQuickForm {
    Q_OBJECT
public:
    TAForm_NoteValues(TSequencer& sequencer, const tools::NoteValues& values, QWidget* parent = nullptr);
    ~TAForm_NoteValues() override;

    tools::NoteValues Values;
    // Before the time edit: the edit forgets the link when the link goes.
    std::unique_ptr<tools::SongTimeLink> Link;
    TTimeEdit* edtTime = nullptr;
    QSpinBox* edtPitch = nullptr;
    QSpinBox* edtVelocity = nullptr;
    QSpinBox* edtDuration = nullptr;
    QSpinBox* edtChannel = nullptr;
};

// "Get Time": one song position as bar, beat and tick.
class TAForm_GetTicks : public TQuickForm {
    Q_OBJECT
public:
    TAForm_GetTicks(TSequencer& sequencer, int32_t tick, QWidget* parent = nullptr);
    ~TAForm_GetTicks() override;

    std::unique_ptr<tools::SongTimeLink> Link;
    TTimeEdit* edtTime = nullptr;
};

namespace tools {

// The launchers: each makes its dialog for the one call; false on cancel.
bool ExecuteToolParamsDialog(int32_t operation, song::EditParams& params);
bool ExecuteHarmonyDialog(song::HarmonizeParams& settings);
bool ExecuteMeterKeyDialog(TSequencer& sequencer, int32_t bar);
bool ExecuteMeterKeyListDialog(TSequencer& sequencer);
bool ExecuteTimebaseDialog(int32_t current, int32_t& result);
bool ExecuteNoteValuesDialog(TTrackMaster& master, TTrackClip& clip, TEventRecord& event);
// The position in ticks; false on cancel, ticks unchanged.
bool ExecuteGetTimeDialog(TSequencer& sequencer, int32_t tick, int32_t& ticks);
// Fills the song's edit-dialog table with these dialogs; the program calls it at start-up.
void InstallEditDialogs();

} // namespace tools

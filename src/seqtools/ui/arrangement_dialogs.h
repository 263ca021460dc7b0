/*
 * Each dialog is built from its inputs, shows them in Qt widgets, and leaves the user's answer to
 * be read back from the form. That answer is a public value member such as Choice or Options, or a
 * struct returned by Result or Fields. Dialogs that edit song times derive from TSongTimeForm,
 * which holds the sequencer reference and the one link its time edits share; the others derive
 * straight from TQuickForm. Widget pointers start null and are public, so callers can reach a
 * control directly.
 */
#pragma once

// The arrangement's dialogs: chop, MIDI delay and event; new clip, clip properties and link;
// paste; delete, cut/copy and align selection. Their rules live in the models beside them.

#include <cstdint>
#include <memory>
#include <vector>

#include "seqtools/arrangement_dialog_models.h"
#include "seqtools/song_time_link.h"
#include "widgets/ui/kit_form.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class TSequencer;
class TTimeEdit;
class TTrackClip;
class TTrackMaster;

// A form whose time edits read the song: the link outlives them.
class TSongTimeForm : public TQuickForm {
    Q_OBJECT
public:
    explicit TSongTimeForm(TSequencer& sequencer, QWidget* parent = nullptr);
    // C++ destroys FLink after this destructor's body but before the base class destructor, where
    // Qt deletes remaining child widgets. A time edit left for the base to delete would therefore
    // outlive the link it reads, so the edits have to go first.
    ~TSongTimeForm() override;

protected:
    TTimeEdit* TimeEdit(const char* name, int32_t tick);
    // Held by reference, not owned: the sequencer must outlive the form.
    TSequencer& FSequencer;
    std::unique_ptr<tools::SongTimeLink> FLink;
    // Plain pointers that own nothing; an edit deleted elsewhere would leave a dangling entry
    // here.
    std::vector<TTimeEdit*> FTimeEdits;
};

class TfrmAutoChop : public TSongTimeForm {
    Q_OBJECT
public:
    TfrmAutoChop(TSequencer& sequencer, const song::ChopOptions& options, QWidget* parent = nullptr);
    // The form has no ChopOptions member, so the answer is put together at the time of the call
    // and returned by value.
    song::ChopOptions Result() const;

    QSpinBox* edtStep = nullptr;
    TTimeEdit* edtFrom = nullptr;
    TTimeEdit* edtTo = nullptr;
    QCheckBox* chkClipDuration = nullptr;
};

class TfrmMIDIDelay : public TQuickForm {
    Q_OBJECT
public:
    explicit TfrmMIDIDelay(int32_t tpqn, QWidget* parent = nullptr);
    // Entry n of the beat menu ("1" to "16").
    void BeatClick(int32_t n);
    void LoadFields(const tools::MidiDelayFields& f);
    tools::MidiDelayFields Fields() const;

    song::MidiDelayChoice Choice;
    QLineEdit* edtStartLevel = nullptr;
    QLineEdit* edtEndLevel = nullptr;
    QSpinBox* edtLength = nullptr;
    QSpinBox* edtMaxEvents = nullptr;
    QComboBox* cbOctaveMode = nullptr;
    QMenu* BeatMenu = nullptr;

private:
    // Kept from the constructor because this form has no sequencer to ask.
    int32_t tpqn_;
};

class TfrmXEvent : public TSongTimeForm {
    Q_OBJECT
public:
    TfrmXEvent(bool insert, TSequencer& sequencer, TTrackClip& clip, const song::EventChoice& choice,
               QWidget* parent = nullptr);
    // The labels and the edits shown for the chosen kind.
    void KindChanged();

    // The form's own object: changes here do not reach the choice passed to the constructor, so
    // the caller has to read this one.
    song::EventChoice Choice;
    TTimeEdit* edtTime = nullptr;
    QComboBox* cbKind = nullptr;
    QLabel* lblValue = nullptr;
    QLineEdit* edtValue = nullptr;
    QLabel* lblVelocity = nullptr;
    QLineEdit* edtVelocity = nullptr;
    QLabel* lblDuration = nullptr;
    QLineEdit* edtDuration = nullptr;

private:
    bool insert_;
};

class TfrmNewClip : public TSongTimeForm {
    Q_OBJECT
public:
    explicit TfrmNewClip(TSequencer& sequencer, QWidget* parent = nullptr);
    song::NewClipChoice Result() const;

    std::vector<tools::PoolRow> Rows;
    TTimeEdit* edtTime = nullptr;
    QLineEdit* edtName = nullptr;
    QCheckBox* chkAudio = nullptr;
    QComboBox* cbAudio = nullptr;
};

class TfrmEditClip : public TSongTimeForm {
    Q_OBJECT
public:
    TfrmEditClip(TSequencer& sequencer, TTrackClip& clip, QWidget* parent = nullptr);

    tools::ClipFields Fields;
    QLineEdit* edtCaption = nullptr;
    TTimeEdit* edtPosition = nullptr;
    QLineEdit* edtStartOffset = nullptr;
    QLineEdit* edtDuration = nullptr;
    QCheckBox* chkOwnColors = nullptr;
    QCheckBox* chkUseTextBack = nullptr;

private:
    // A non-const reference kept for the form's lifetime, so the clip must not be deleted while
    // the dialog exists.
    TTrackClip& clip_;
};

class TfrmLinkClips : public TQuickForm {
    Q_OBJECT
public:
    explicit TfrmLinkClips(const TTrackClip& linkClip, QWidget* parent = nullptr);

    song::LinkOptions Options;
    QLabel* lblLinkTo = nullptr;
    QCheckBox* chkOffsets = nullptr;
    QCheckBox* chkDurations = nullptr;
    QCheckBox* chkIgnoreLinked = nullptr;
};

class TfrmInsertAudioClip : public TSongTimeForm {
    Q_OBJECT
public:
    // The base class needs a TSequencer and is constructed first, so the sequencer has to be
    // obtained from the master in the initializer list.
    explicit TfrmInsertAudioClip(TTrackMaster& master, QWidget* parent = nullptr);

    song::InsertAudioClipChoice Choice;
    TTimeEdit* edtTime = nullptr;
    QComboBox* cbTrack = nullptr;
    QCheckBox* chkAdvance = nullptr;
    QLineEdit* edtSnap = nullptr;
};

class TfrmPaste : public TSongTimeForm {
    Q_OBJECT
public:
    TfrmPaste(TTrackMaster& master, const song::PasteDialogChoice& choice, QWidget* parent = nullptr);
    void UpdateVisibility();
    tools::PasteFields Fields() const;

    song::PasteDialogChoice Choice;
    TTimeEdit* edtTo = nullptr;
    QLabel* lblStartTrack = nullptr;
    QComboBox* cbStartTrack = nullptr;
    QLineEdit* edtRepetitions = nullptr;
    QGroupBox* gbSpacing = nullptr;
    QComboBox* cbType = nullptr;
    QSpinBox* edtSnap = nullptr;
    QSpinBox* edtFixed = nullptr;
    QLabel* lblOriginal = nullptr;
    QCheckBox* chkLogical = nullptr;
    QCheckBox* chkLogicalToNext = nullptr;
    QCheckBox* chkOverwrite = nullptr;
    QCheckBox* chkLimited = nullptr;
    QCheckBox* chkUnlink = nullptr;
    QCheckBox* chkOneTrack = nullptr;
    QCheckBox* chkRemoveOffsets = nullptr;

private:
    // A count rather than a flag, so it can represent nested loads. Qt also emits change signals
    // such as toggled for values set from code.
    int32_t loading_ = 0;
    int32_t length_ = 0;
};

// Delete and Cut/Copy: one layout, their own captions, keys and one-click commands.
class TfrmSeqRange : public TSongTimeForm {
    Q_OBJECT
public:
    TfrmSeqRange(tools::RangeDialog dialog, TSequencer& sequencer, const song::RangeDialogChoice& choice,
                 QWidget* parent = nullptr);

    song::RangeDialogChoice Choice;
    TTimeEdit* edtFrom = nullptr;
    TTimeEdit* edtTo = nullptr;
    QCheckBox* chkEvents = nullptr;
    QCheckBox* chkClipSections = nullptr;
    QCheckBox* chkLimited = nullptr;
    QCheckBox* chkEmptySpace = nullptr;
    QCheckBox* chkOther = nullptr;

private:
    tools::RangeBoxes Boxes() const;
    void Clicked(tools::RangeBox box);
    void Close(int32_t command);

    tools::RangeDialog dialog_;
    // Calling setChecked on another box emits toggled when its state changes, so one click can
    // lead back into the form's handlers before the first has finished.
    bool nesting_ = false;
};

// Adds no state or behaviour, only the fixed RangeDialog value; Q_OBJECT still gives it a Qt class
// name of its own, distinct from TfrmCopy.
class TfrmSeqDelete : public TfrmSeqRange {
    Q_OBJECT
public:
    TfrmSeqDelete(TSequencer& sequencer, const song::RangeDialogChoice& choice, QWidget* parent = nullptr)
        : TfrmSeqRange(tools::RangeDialog::Delete, sequencer, choice, parent)
    {
    }
};

class TfrmCopy : public TfrmSeqRange {
    Q_OBJECT
public:
    TfrmCopy(TSequencer& sequencer, const song::RangeDialogChoice& choice, QWidget* parent = nullptr)
        : TfrmSeqRange(tools::RangeDialog::CutCopy, sequencer, choice, parent)
    {
    }
};

class TfrmSnapRange : public TQuickForm {
    Q_OBJECT
public:
    explicit TfrmSnapRange(QWidget* parent = nullptr);

    // No initial choice is passed in, so this starts from AlignChoice's own defaults.
    song::AlignChoice Choice;
    QComboBox* cbWhat = nullptr;
    QCheckBox* chkStart = nullptr;
    QCheckBox* chkEnd = nullptr;
};

namespace tools {
// Fills the song's launcher entries of these dialogs; the program calls it at start-up.
void InstallArrangementDialogs();
} // namespace tools

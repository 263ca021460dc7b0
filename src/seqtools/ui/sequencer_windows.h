#pragma once

// The sequencer's modeless windows: "Beat Calculator", "Sequencer Globals", "Tempos" (the
// tempo lane of the song) and "Events" (one clip's event list). Each frees itself on closing.

#include <memory>

#include <QtWidgets/QWidget>

#include "seqtools/beat_calculator.h"
#include "seqtools/sequencer_globals.h"
#include "song/sequencer_list.h"
#include "widgets/ui/kit_form.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QMenu;
class QSlider;
class QSpinBox;
class QCheckBox;
class TSequencer;
class TTempoView;
class TTrackClip;

namespace views {
class ControlWidget;
class EventGridWidget;
} // namespace views

class TAForm_BeatCalculator : public TQuickForm, public song::SongWindow {
    Q_OBJECT
public:
    explicit TAForm_BeatCalculator(TSequencer& sequencer, QWidget* parent = nullptr);
    ~TAForm_BeatCalculator() override;
    void ShowWindow() override;
    void CloseWindow() override { close(); }

    tools::BeatCalculator Model;
    QDoubleSpinBox* edtTempo = nullptr;
    QDoubleSpinBox* edtFrequency = nullptr;
    QDoubleSpinBox* edtTickLength = nullptr;
    QDoubleSpinBox* edtBarLength = nullptr;
    QSpinBox* edtTpqn = nullptr;
    QDoubleSpinBox* edtSixteenth = nullptr;
    QSpinBox* edtBeatsPerMeasure = nullptr;
    QComboBox* cbBeatValue = nullptr;

private:
    void ShowValues();
    TSequencer& seq_;
};

class TAForm_SeqGlobals : public TQuickForm, public song::SongWindow {
    Q_OBJECT
public:
    TAForm_SeqGlobals(TSequencer& sequencer, QWidget* parent = nullptr);
    ~TAForm_SeqGlobals() override;
    void ShowWindow() override;
    void CloseWindow() override { close(); }
    // The song's values into the bars and labels.
    void RefreshWindow() override;

    tools::SequencerGlobals Model;
    QSlider* tbVelocity = nullptr;
    QSlider* tbTranspose = nullptr;
    QSlider* tbTimeAdjust = nullptr;
    QLabel* lblVelocity = nullptr;
    QLabel* lblTranspose = nullptr;
    QLabel* lblTimeAdjust = nullptr;
    QCheckBox* chkExcludeDrums = nullptr;

private:
    void ShowLabels();
    TSequencer& seq_;
    bool showing_ = false;
};

// The song's tempo lane in a window of its own.
class TAform_tempos : public TQuickForm, public song::SongWindow {
    Q_OBJECT
public:
    TAform_tempos(TSequencer& sequencer, QWidget* parent = nullptr);
    ~TAform_tempos() override;
    void ShowWindow() override;
    void CloseWindow() override { close(); }
    TTempoView& View() { return *view_; }
    views::ControlWidget* Lane() const { return lane_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<TTempoView> view_;
    views::ControlWidget* toolbar_ = nullptr;
    views::ControlWidget* infoBar_ = nullptr;
    views::ControlWidget* timeBar_ = nullptr;
    views::ControlWidget* legend_ = nullptr;
    views::ControlWidget* lane_ = nullptr;
    TSequencer& seq_;
};

// One clip's events; the grid's commands from its pop-up menu and a double click.
class TAForm_EventTable : public TQuickForm {
    Q_OBJECT
public:
    TAForm_EventTable(TSequencer& sequencer, TTrackClip& clip, QWidget* parent = nullptr);
    ~TAForm_EventTable() override;
    views::EventGridWidget* Grid = nullptr;
    QMenu* Popup = nullptr;
    int32_t ClipId() const { return clipId_; }
    // Enables the items that need a current event, as before the menu opens.
    void PreparePopup();
    // The clip or its song goes: the window lets go of them before it is deleted.
    void Detach();

private:
    void InsertSysX();
    bool detached_ = false;
    TSequencer& seq_;
    int32_t clipId_;
};

namespace tools {
// The sequencer's window factory for the kinds made here (Globals, BeatCalculator); null for
// the others, which the caller's own factory makes.
song::SongWindow* CreateSequencerToolWindow(song::SongWindowKind kind, TSequencer& sequencer);
// The "Tempos" window of the song, made on first use.
TAform_tempos* ShowTemposWindow(TSequencer& sequencer, QWidget* parent = nullptr);
// The clip's "Events" window: the open one, or a new one for a clip on a track. Null for none.
TAForm_EventTable* ShowEventTable(TSequencer& sequencer, TTrackClip& clip, QWidget* parent = nullptr);
// Closes the clip's window when it has one.
void CloseEventTable(TTrackClip& clip);
} // namespace tools

/*
 * Joins three edits into one time entry and passes the time work to a TimeEditModel. Callers set
 * the type, the sequencer and the loop links; the model reports back through the two callbacks.
 * The widget itself looks after layout, links and lifetime.
 */
#pragma once

#include <functional>
#include <memory>

#include "widgets/time_edit_model.h"
#include "widgets/ui/quick_panel.h"

class TAudioEdit;

// A song position as bar, beat and tick edits bound to a sequencer; the loop kinds move the
// sequencer's loop as the user edits them.
class TTimeEdit : public TQuickPanel {
    Q_OBJECT
public:
    explicit TTimeEdit(QWidget* parent = nullptr);
    ~TTimeEdit() override;

    TTimeEditType TimeEditType() const { return model_->Type; }
    void SetTimeEditType(TTimeEditType type) { model_->Type = type; }
    TTimeEdit* LoopStartEdit() const { return loopStartEdit_; }
    // Links this control's model to the other's as well; nullptr unlinks both. The pointer is not
    // owned, so unlink before the other edit is destroyed.
    void SetLoopStartEdit(TTimeEdit* edit);
    TTimeEdit* LoopEndEdit() const { return loopEndEdit_; }
    void SetLoopEndEdit(TTimeEdit* edit);
    void SetSequencer(kit::SequencerLink* sequencer) { model_->SetSequencer(sequencer); }

    int32_t GetTicks() { return model_->GetTicks(); }
    // The same value as GetTicks, from the same model call.
    int32_t GetTickPosition() { return model_->GetTicks(); }
    void SetTimePosition(const kit::TimePosition& position) { model_->SetTimePosition(position); }
    void UpdateLimits() { model_->UpdateLimits(); }

    std::function<void(TTimeEdit& sender)> OnPleaseRepaint;
    std::function<void(TTimeEdit& sender)> OnPleaseSetFromMouseUpFalse;

    TAudioEdit& BarEdit() const { return *bar_; }
    TAudioEdit& BeatEdit() const { return *beat_; }
    TAudioEdit& TickEdit() const { return *tick_; }
    kit::TimeEditModel& Model() { return *model_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Arrange();

    // The three edits are created with this widget as parent, so Qt deletes them.
    TAudioEdit* bar_ = nullptr;
    TAudioEdit* beat_ = nullptr;
    TAudioEdit* tick_ = nullptr;
    std::unique_ptr<kit::TimeEditModel> model_;
    TTimeEdit* loopStartEdit_ = nullptr;
    TTimeEdit* loopEndEdit_ = nullptr;
    // True while Arrange runs, so that its own resize, coming back through resizeEvent, does not
    // start it again.
    bool arranging_ = false;
};

#pragma once

// The rules of the bar/beat/tick time edit over three value-edit models and the sequencer.

#include <cstdint>
#include <functional>
#include <vector>

#include "widgets/audio_edit_model.h"

enum TTimeEditType : uint8_t { tetLoopStart, tetLoopEnd, tetNormal };

namespace kit {

// A song position as the sequencer splits it.
struct TimePosition {
    int32_t Bar = 1;
    uint8_t Beat = 1;  // 1-based
    uint16_t Tick = 0; // within the beat
    int32_t AbsTick = 0;
};

// One bar as the meter map describes it.
struct BarInfo {
    int32_t BarStart = 0;
    int32_t BarEnd = 0;
    int32_t Bar = 0;
    int32_t TicksPerBar = 0;
    int32_t TicksPerBeat = 0;
    uint8_t BeatsPerBar = 0;
    uint8_t Denominator = 0;
    uint8_t Key = 0;
};

class SequencerLink;

// Told when the loop changed and when the sequencer goes away.
class LoopListener {
public:
    virtual void LoopChanged() = 0;
    virtual void SequencerGone() = 0;

protected:
    ~LoopListener() = default;
};

// What the time edit reads and moves of the sequencer. The sequencer calls NotifyLoopChanged
// whenever its loop moves; its destruction unlinks every listener.
class SequencerLink {
public:
    virtual ~SequencerLink();

    virtual int32_t LoopStart() const = 0;
    virtual int32_t LoopEnd() const = 0;
    virtual bool Playing() const = 0;
    virtual int32_t TicksPerQuarter() const = 0;
    virtual int32_t SongPosition() const = 0;
    // The highest bar the meter map addresses.
    virtual int32_t HighestBar() const = 0;
    virtual void TicksToBarBeat(int32_t tick, TimePosition& position) const = 0;
    // Leaves the record unchanged when no meter entry starts at or before the bar.
    virtual void FindBarStart(int32_t bar, BarInfo& info) const = 0;
    virtual void SetLoopStart(int32_t tick) = 0;
    virtual void SetLoopEnd(int32_t tick) = 0;

    void AddListener(LoopListener& listener);
    // Removes the first entry of the listener; nothing when absent.
    void RemoveListener(LoopListener& listener);

protected:
    void NotifyLoopChanged();

private:
    std::vector<LoopListener*> listeners_;
};

class TimeEditModel final : public LoopListener {
public:
    TimeEditModel(AudioEditModel& bar, AudioEditModel& beat, AudioEditModel& tick);
    ~TimeEditModel();
    TimeEditModel(const TimeEditModel&) = delete;
    TimeEditModel& operator=(const TimeEditModel&) = delete;

    TTimeEditType Type = tetLoopStart;
    // Partners that keep the loop in order: a loop-end edit reads LoopStartEdit, a loop-start
    // edit LoopEndEdit. Missing partners set no bound.
    TimeEditModel* LoopStartEdit = nullptr;
    TimeEditModel* LoopEndEdit = nullptr;
    std::function<void()> OnPleaseRepaint;
    std::function<void()> OnPleaseSetFromMouseUpFalse;

    SequencerLink* Sequencer() const { return sequencer_; }
    void SetSequencer(SequencerLink* sequencer);

    // The position shown, in ticks.
    int32_t GetTicks();
    int32_t LastPosition() const { return lastPosition_; }
    void SetTimePosition(const TimePosition& position);
    void UpdateLimits();

    void LoopChanged() override;
    void SequencerGone() override { sequencer_ = nullptr; }

    int32_t BarValue() const { return bar_.GetIntValue(); }
    int32_t BeatValue() const { return beat_.GetIntValue(); }
    int32_t TickValue() const { return tick_.GetIntValue(); }

private:
    void BarOrBeatChanged();
    void TickChanged();
    void Apply();
    void CacheBar(int32_t bar);
    void Limits();
    int32_t Position() const;
    void CopyFrom(const TimeEditModel& other);
    void Show(const TimePosition& position);

    AudioEditModel& bar_;
    AudioEditModel& beat_;
    AudioEditModel& tick_;
    SequencerLink* sequencer_ = nullptr;
    BarInfo info_;
    int32_t lastPosition_ = 0;
    int32_t lastTick_ = 0;
    bool updating_ = false;
};

} // namespace kit

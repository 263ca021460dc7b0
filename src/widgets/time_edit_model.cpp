/*
 * Keeps a bar, a beat and a tick edit in step with a sequencer's loop edge or song position. A
 * user's change ends in Apply, after carry and borrow for the tick, where the fields become ticks
 * and move the loop edge; a loop change goes the other way, through LoopChanged into Show. Apply
 * and Show hold updating_, so the field changes they make start no new round. The current bar's
 * meter is cached in info_, which must be refreshed before a position is computed.
 */
#include "widgets/time_edit_model.h"

#include <algorithm>

#include "foundation/conversions.h"
#include "widgets/scoped_flag.h"

namespace kit {

namespace {

using Hold = ScopedFlag;

// A bar record not yet filled has 0 beats; 1 keeps the divisions by this count valid.
int32_t BeatsOf(const BarInfo& info) { return std::max<int32_t>(info.BeatsPerBar, 1); }

} // namespace

SequencerLink::~SequencerLink()
{
    // The list is moved out first, so a listener that unlinks itself while being told does not
    // disturb the loop. The derived sequencer is already destroyed here, so SequencerGone must not
    // call back into its virtual methods.
    const std::vector<LoopListener*> listeners = std::move(listeners_);
    for (LoopListener* l : listeners)
        l->SequencerGone();
}

void SequencerLink::AddListener(LoopListener& listener) { listeners_.push_back(&listener); }

void SequencerLink::RemoveListener(LoopListener& listener)
{
    const auto it = std::find(listeners_.begin(), listeners_.end(), &listener);
    if (it != listeners_.end()) listeners_.erase(it);
}

void SequencerLink::NotifyLoopChanged()
{
    // A listener may unlink itself while being told.
    const std::vector<LoopListener*> listeners = listeners_;
    // Looking each one up again skips a listener that an earlier one has removed, perhaps with its
    // object destroyed.
    for (LoopListener* l : listeners)
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) l->LoopChanged();
}

TimeEditModel::TimeEditModel(AudioEditModel& bar, AudioEditModel& beat, AudioEditModel& tick)
    : bar_(bar), beat_(beat), tick_(tick)
{
    bar_.SetAudioEditKind(aekBar);
    bar_.SetValue(1);
    beat_.SetAudioEditKind(aekBeat);
    beat_.SetValue(1);
    beat_.SetMinValue(1);
    tick_.SetAudioEditKind(aekTick);
    tick_.SetValue(0);
    bar_.OnChange = [this] { BarOrBeatChanged(); };
    beat_.OnChange = [this] { BarOrBeatChanged(); };
    tick_.OnChange = [this] { TickChanged(); };
}

TimeEditModel::~TimeEditModel()
{
    if (sequencer_) sequencer_->RemoveListener(*this);
    // The lambdas hold this object, while the three edits belong to the caller and must outlive
    // it.
    bar_.OnChange = beat_.OnChange = tick_.OnChange = nullptr;
}

void TimeEditModel::SetSequencer(SequencerLink* sequencer)
{
    if (sequencer == sequencer_) return;
    if (sequencer_) sequencer_->RemoveListener(*this);
    sequencer_ = sequencer;
    if (sequencer_) sequencer_->AddListener(*this);
}

void TimeEditModel::CacheBar(int32_t bar)
{
    if (sequencer_) sequencer_->FindBarStart(bar, info_);
}

// Uses the cached bar, so CacheBar comes first. With 1920 ticks and 4 beats in a bar that starts
// at 3840, beat 3 and tick 10 give 2 * 480 + 3840 + 10 = 4810.
int32_t TimeEditModel::Position() const
{
    return (beat_.GetIntValue() - 1) * (info_.TicksPerBar / BeatsOf(info_)) + info_.BarStart + tick_.GetIntValue();
}

int32_t TimeEditModel::GetTicks()
{
    CacheBar(bar_.GetIntValue());
    return (beat_.GetIntValue() - 1) * info_.TicksPerBeat + info_.BarStart + tick_.GetIntValue();
}

void TimeEditModel::Limits()
{
    bar_.SetMaxValue(sequencer_->HighestBar());
    // A bar of 1920 ticks and 4 beats gives a highest tick of 479 and a big step of 120.
    const int32_t tickMax = info_.TicksPerBar / BeatsOf(info_) - 1;
    tick_.SetMaxValue(tickMax);
    tick_.SetBigIncrement(RoundF(float(tickMax + 1) / 4));
    beat_.SetMaxValue(BeatsOf(info_));
}

void TimeEditModel::CopyFrom(const TimeEditModel& other)
{
    bar_.SetValue(other.bar_.Value());
    beat_.SetValue(other.beat_.Value());
    tick_.SetValue(other.tick_.Value());
}

void TimeEditModel::Apply()
{
    if (updating_ || !sequencer_) return;
    Hold hold(updating_);
    if (bar_.MaxValue() < 1) {
        bar_.SetMaxValue(sequencer_->HighestBar());
        bar_.SetValue(1);
    }
    CacheBar(bar_.GetIntValue());
    Limits();
    int32_t p = Position();
    const TimeEditModel* bound = nullptr;
    // Only a start past the end, or an end before the start, is pulled to the partner's fields;
    // equal positions stand.
    if (Type == tetLoopStart && LoopEndEdit && p > sequencer_->LoopEnd()) bound = LoopEndEdit;
    if (Type == tetLoopEnd && LoopStartEdit && p < sequencer_->LoopStart()) bound = LoopStartEdit;
    if (bound) {
        CopyFrom(*bound);
        CacheBar(bar_.GetIntValue());
        p = Position();
    }
    lastPosition_ = p;
    if (Type == tetLoopStart) {
        sequencer_->SetLoopStart(p);
        if (OnPleaseRepaint) OnPleaseRepaint();
    } else if (Type == tetLoopEnd) {
        sequencer_->SetLoopEnd(p);
        if (OnPleaseRepaint) OnPleaseRepaint();
    }
}

void TimeEditModel::BarOrBeatChanged()
{
    if (updating_ || !sequencer_) return;
    if (OnPleaseSetFromMouseUpFalse) OnPleaseSetFromMouseUpFalse();
    Apply();
}

void TimeEditModel::TickChanged()
{
    if (updating_ || !sequencer_) return;
    if (OnPleaseSetFromMouseUpFalse) OnPleaseSetFromMouseUpFalse();
    const int32_t bar = bar_.GetIntValue(), beat = beat_.GetIntValue(), t = tick_.GetIntValue();
    auto sameBarBeat = [&](const TimeEditModel& o) { return o.BarValue() == bar && o.BeatValue() == beat; };
    const int32_t tickMax = RoundD(tick_.MaxValue());
    if (Type == tetLoopEnd && LoopStartEdit && sameBarBeat(*LoopStartEdit) && t <= LoopStartEdit->TickValue()) {
        tick_.SetValue(LoopStartEdit->TickValue() + 1);
    } else if (Type == tetLoopStart && LoopEndEdit && sameBarBeat(*LoopEndEdit) && t >= LoopEndEdit->TickValue()) {
        tick_.SetValue(LoopEndEdit->TickValue() - 1);
    } else if (bar >= RoundD(bar_.MaxValue()) && beat >= BeatsOf(info_) && t >= std::min(tickMax, info_.TicksPerBeat)) {
        // The end of the song's range: no carry into a bar that does not exist.
        tick_.SetValue(info_.TicksPerBeat - 1);
    } else if (t > 0 && t < tickMax) {
        lastTick_ = t;
    } else if (t > 0 && t >= tickMax) {
        // Reaching the maximum carries: with a highest tick of 479, tick 479 of beat 2 becomes
        // tick 0 of beat 3, and the last beat goes on to beat 1 of the next bar.
        lastTick_ = t;
        Hold hold(updating_);
        tick_.SetValue(0);
        if (beat < BeatsOf(info_)) {
            beat_.SetValue(beat + 1);
        } else {
            bar_.SetValue(bar + 1);
            beat_.SetValue(1);
        }
    } else if (t < 0 || lastTick_ != 0) {
        // Coming down to 0 from a higher tick is only remembered; a further change that still
        // finds 0 goes on to the borrow below.
        lastTick_ = t;
    } else if (bar > 1 || beat > 1) {
        // Spinning below tick 0 borrows from the beat, or from the bar before.
        Hold hold(updating_);
        if (beat == 1) {
            // The bar before may have another meter, so its beat count and beat length are needed
            // before beat and tick are set.
            CacheBar(bar - 1);
            beat_.SetMaxValue(BeatsOf(info_));
            beat_.SetValue(BeatsOf(info_));
            bar_.SetValue(bar - 1);
        } else {
            beat_.SetValue(beat - 1);
        }
        tick_.SetValue(info_.TicksPerBeat - 1);
        lastTick_ = tick_.GetIntValue();
    }
    // The holds above have ended, as Apply returns at once while updating_ is set.
    Apply();
}

void TimeEditModel::Show(const TimePosition& position)
{
    Hold hold(updating_);
    bar_.SetValue(position.Bar);
    CacheBar(position.Bar);
    beat_.SetMaxValue(BeatsOf(info_));
    beat_.SetValue(position.Beat);
    // The same maximum as the limits give, so the next spin up carries at once.
    tick_.SetMaxValue(info_.TicksPerBeat - 1);
    tick_.SetValue(position.Tick);
    lastTick_ = tick_.GetIntValue();
}

void TimeEditModel::SetTimePosition(const TimePosition& position)
{
    if (!sequencer_) return;
    Hold hold(updating_);
    Show(position);
    if (Type == tetLoopStart) sequencer_->SetLoopStart(position.AbsTick);
    if (Type == tetLoopEnd) sequencer_->SetLoopEnd(position.AbsTick);
}

void TimeEditModel::LoopChanged()
{
    if (!sequencer_) return;
    const int32_t tick = Type == tetLoopStart ? sequencer_->LoopStart()
                         : Type == tetLoopEnd ? sequencer_->LoopEnd()
                                              : sequencer_->SongPosition();
    TimePosition position;
    sequencer_->TicksToBarBeat(tick, position);
    Show(position);
}

void TimeEditModel::UpdateLimits()
{
    if (!sequencer_) return;
    bool lowered = false;
    {
        // The hold ends with this block so that Apply can run, for example when the highest bar
        // drops from 100 to 50 while bar 80 is shown.
        Hold hold(updating_);
        const int32_t highest = sequencer_->HighestBar();
        if (highest != RoundD(bar_.MaxValue())) {
            lowered = bar_.Value() > highest;
            bar_.SetMaxValue(highest);
        }
        CacheBar(bar_.GetIntValue());
        lowered = lowered || beat_.Value() > BeatsOf(info_);
        beat_.SetMaxValue(BeatsOf(info_));
        lowered = lowered || tick_.Value() > info_.TicksPerBeat - 1;
        tick_.SetMaxValue(info_.TicksPerBeat - 1);
    }
    if (lowered) Apply();
}

} // namespace kit

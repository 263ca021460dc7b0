/*
 * Converts between ticks and milliseconds over the song's tempo events, and formats positions and
 * times as text. Data1 holds a tempo in hundredths of a beat per minute. Normalize makes the list
 * begin at tick 0, then UpdateTempoMap gives each event its StartMs and MsPerTick. Both
 * conversions read those two values, so the map has to be updated after a change of events,
 * resolution or tempo factor.
 */
#include "song/tempo_list.h"

#include "foundation/conversions.h"
#include "foundation/text_conversions.h"
#include "song/meter_keys.h"
#include "song/sequencer_link.h"

namespace {
constexpr float kMsPerMinute = 60000.0f;
}

int64_t TTempoList::LoadFromStream(TStream& s)
{
    song::ListUpdate u(*this);
    const int64_t n = TEventList::LoadFromStream(s);
    Normalize();
    return n;
}

void TTempoList::Normalize()
{
    song::ListUpdate u(*this);
    // Sorted first, so that Event(0) is the earliest event in the tests below.
    Sort();
    auto insertAtZero = [this](int32_t tempo) {
        TEventRecord* r = NewEventRecord();
        r->Kind = fnd::kKindTempo;
        r->Data1 = tempo;
        Insert(0, r);
    };
    if (Count() == 0) {
        if (FSequencer) FSequencer->SetCurrentTempo(song::kDefaultTempo);
        insertAtZero(song::kDefaultTempo);
    } else if (Event(0)->Time != 0) {
        if (FSequencer) FSequencer->SetCurrentTempo(Event(0)->Data1);
        // The first tempo is extended back to the start: with 9000 at tick 480, a second 9000
        // appears at tick 0 and the original stays.
        insertAtZero(Event(0)->Data1);
    } else {
        // Backwards, so a deletion does not shift the indexes still to visit. Of several events at
        // tick 0 the first in the list stays.
        for (int32_t i = Count() - 1; i >= 1; --i) {
            TEventRecord* r = Event(i);
            if (r->Time != 0) continue;
            Delete(i);
            DisposeEventRecord(r);
        }
    }
    Sort();
}

void TTempoList::UpdateTempoMap(song::SequencerLink* sequencer)
{
    const float tpq = float(song::TicksPerQuarterOf(sequencer));
    const float factor = song::TempoFactorOf(sequencer);
    TEventRecord* prev = nullptr;
    for (int32_t i = 0; i < Count(); ++i) {
        TEventRecord* r = Event(i);
        // Each segment starts where the one before it ends. At 480 ticks per quarter, factor 1 and
        // tempo 12000, a tick lasts 60000 / 120 / 480 = 1.0417 ms, so an event at tick 960 starts
        // at 1000 ms.
        r->StartMs = prev ? prev->StartMs + float(int64_t(r->Time) - prev->Time) * prev->MsPerTick : 0.0f;
        // A tempo of 0 (possible in files) would make the segment endless: it counts as the default.
        const float bpm = float(r->Data1 > 0 ? r->Data1 : song::kDefaultTempo) / 100.0f;
        r->MsPerTick = kMsPerMinute / (bpm * factor) / tpq;
        prev = r;
    }
}

int32_t TTempoList::TicksToMilliseconds(int32_t tick, song::SequencerLink* sequencer, bool wait) const
{
    if (Count() == 0) return 0;
    int32_t i = FindEventIndexAfter(this, tick, sequencer, wait);
    // The search can end past the last event; the walk back then finds the segment that holds the
    // tick.
    if (i >= Count()) i = Count() - 1;
    for (; i >= 0; --i) {
        const TEventRecord* r = Event(i);
        if (r->Time <= tick) return RoundF(float(tick - r->Time) * r->MsPerTick + r->StartMs);
    }
    return 0;
}

int32_t TTempoList::MillisecondsToTicks(int32_t ms, song::SequencerLink*) const
{
    for (int32_t i = Count() - 1; i >= 0; --i) {
        const TEventRecord* r = Event(i);
        // Searched from the end for the last segment begun by then. If the tempo drops to 6000 at
        // tick 960 (1000 ms), 1500 ms gives 500 / 2.0833 + 960 = 1200.
        if (r->StartMs <= float(ms)) return RoundF((float(ms) - r->StartMs) / r->MsPerTick) + r->Time;
    }
    return 0;
}

std::string BarsBeatsTicksText(int32_t tick, song::SequencerLink* sequencer)
{
    int32_t bar = 1, beat = 1, rest = tick;
    if (TMeterKeys* map = sequencer ? sequencer->MeterKeys() : nullptr) {
        TBarInfo info;
        map->FindBar(tick, info);
        const int32_t intoBar = tick - info.BarStart;
        bar = info.Bar;
        // A beat length of 0 would divide by zero. With beats of 480 ticks, tick 2500 in bar 2
        // starting at 1920 is 580 into the bar, hence "002:02:100".
        const int32_t perBeat = info.TicksPerBeat > 0 ? info.TicksPerBeat : 1;
        beat = intoBar / perBeat + 1;
        rest = intoBar % perBeat;
    }
    std::string a, b, c;
    IntToStrZero(bar, 3, a);
    IntToStrZero(beat, 2, b);
    IntToStrZero(rest, 3, c);
    return a + ":" + b + ":" + c;
}

std::string SampleTimeText(int64_t samples, int32_t sampleRate)
{
    std::string text;
    // Multiplied in 64 bits before dividing, which drops the fraction of a millisecond; a rate of
    // 0 or less shows time 0.
    MsToTimeText(sampleRate > 0 ? int32_t(samples * 1000 / sampleRate) : 0, text);
    return text;
}

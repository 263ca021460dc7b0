#pragma once

// The meter and key map: ticks to bars and beats, and the key signature by bar.

#include <cstdint>
#include <string>

#include "foundation/streams.h"
#include "song/sequencer_list.h"

struct TMeterKeyEntry {
    int32_t Bar = 1;
    int8_t Numerator = 4;
    int8_t Denominator = 4;
    int8_t Key = 0;
    int32_t TicksPerBar = 0;
    int32_t TicksPerBeat = 0;
    int32_t StartTick = 0;
    int32_t EndTick = 0;
};

// The ticks of one bar: the song's one formula, which a file's meters are read by too. A
// numerator or denominator of 0 or less counts as 4.
inline int32_t TicksPerBarOf(int32_t TicksPerQuarter, int32_t Numerator, int32_t Denominator)
{
    const int32_t n = Numerator > 0 ? Numerator : 4, d = Denominator > 0 ? Denominator : 4;
    return TicksPerQuarter * 4 / d * n;
}

struct TBarInfo {
    int32_t BarStart = 0;
    int32_t NextBarStart = 0;
    int32_t Bar = 0;
    int32_t TicksPerBar = 0;
    int32_t TicksPerBeat = 0;
    int8_t Numerator = 0;
    int8_t Denominator = 0;
    int8_t Key = 0;
};

class TMeterKeys : public TSequencerList {
public:
    static constexpr int32_t kInitialMaxBar = 1000;
    static constexpr int32_t kLastTick = 2147473647;

    explicit TMeterKeys(song::SequencerLink* owner = nullptr) : TSequencerList(owner) {}
    ~TMeterKeys() override;

    void DoChange() override;
    void Clear() override;

    TMeterKeyEntry* GetMeterKey(int32_t index) const { return static_cast<TMeterKeyEntry*>(Get(index)); }
    // Kept for its callers: the typed put, beside GetMeterKey.
    void SetMeterKey(int32_t index, TMeterKeyEntry* entry) { Put(index, entry); }
    // Takes ownership of the entry.
    void AddMeterKey(TMeterKeyEntry* entry) { Add(entry); }

    void FindBar(int32_t tick, TBarInfo& info);
    TBarInfo FindBar(int32_t tick);
    void FindBarStart(int32_t bar, TBarInfo& info);
    TMeterKeyEntry* SegmentAtTick(int32_t tick) const;
    std::string MeterKeyText(int32_t bar);

    void Sort();
    void EnsureFirstBar();
    void RemoveDuplicateBars();
    // Kept for its callers: removes the meter changes in the bars of a range of ticks.
    void DeleteBarsInRange(int32_t fromTick, int32_t toTick);
    void ShiftBars(int32_t ticks);
    void DeleteMeterKeysInTickRange(int32_t from, int32_t to, TList* list, song::SequencerLink* sequencer);
    void ShiftMeterKeys(int32_t from, int32_t to, int32_t amount, song::SequencerLink* sequencer, TList* list);

    int64_t LoadFromStream(TStream& s);
    int64_t SaveToStream(TStream& s, int32_t fromTick = -1, int32_t toTick = -1);

    int32_t MaxBar = kInitialMaxBar;
};

void FreeMeterKey(TMeterKeyEntry*& entry);

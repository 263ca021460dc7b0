#pragma once

// What the song's lists need of the sequencer that owns them. The sequencer itself comes
// later; lists made without one (copies, clip files, tests) use the defaults below.

#include <cstdint>

class TMeterKeys;
class TSeqWaves;
class TTempoList;

namespace song {

class ClipMaster;

inline constexpr int32_t kDefaultTicksPerQuarter = 120;
inline constexpr int32_t kDefaultTempo = 10000; // 100.00 beats per minute

class SequencerLink {
public:
    virtual ~SequencerLink() = default;
    virtual int32_t TicksPerQuarter() const = 0;
    // The tempo percentage / 100.
    virtual float TempoFactor() const = 0;
    virtual int32_t CurrentTempo() const = 0;
    virtual void SetCurrentTempo(int32_t tempo) = 0;
    // The song's meter/key map; may be null.
    virtual TMeterKeys* MeterKeys() = 0;
    // The song's tempo map, audio pool and track master; null where there is none.
    virtual TTempoList* TempoMap() { return nullptr; }
    virtual TSeqWaves* AudioPool() { return nullptr; }
    virtual ClipMaster* Master() { return nullptr; }
    // An edit's bracket is open: blocks leave the song's lists alone until it closes.
    virtual bool EditOpen() const { return false; }
};

inline int32_t TicksPerQuarterOf(const SequencerLink* s)
{
    return s && s->TicksPerQuarter() > 0 ? s->TicksPerQuarter() : kDefaultTicksPerQuarter;
}
inline float TempoFactorOf(const SequencerLink* s) { return s && s->TempoFactor() > 0 ? s->TempoFactor() : 1.0f; }

// Rescales a tick value from one resolution to another, rounding as positions always were.
int32_t ScaleTicks(int32_t ticks, int32_t oldBase, int32_t newBase);

} // namespace song

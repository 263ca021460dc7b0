#pragma once

// The song as the time edit reads it: loop, position and the meter map, so that dialogs show
// song positions as bar, beat and tick.

#include "widgets/time_edit_model.h"

class TSequencer;

namespace tools {

class SongTimeLink final : public kit::SequencerLink {
public:
    explicit SongTimeLink(TSequencer& sequencer) : FSequencer(sequencer) {}

    int32_t LoopStart() const override;
    int32_t LoopEnd() const override;
    bool Playing() const override;
    int32_t TicksPerQuarter() const override;
    int32_t SongPosition() const override;
    int32_t HighestBar() const override;
    void TicksToBarBeat(int32_t tick, kit::TimePosition& position) const override;
    void FindBarStart(int32_t bar, kit::BarInfo& info) const override;
    void SetLoopStart(int32_t tick) override;
    void SetLoopEnd(int32_t tick) override;

private:
    TSequencer& FSequencer;
};

} // namespace tools

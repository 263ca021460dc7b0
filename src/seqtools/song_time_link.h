#pragma once

// The song as the bar/beat/tick time edits see it.

#include "widgets/time_edit_model.h"

class TSequencer;

namespace tools {

class SongTimeLink final : public kit::SequencerLink {
public:
    explicit SongTimeLink(TSequencer& sequencer) : seq_(sequencer) {}
    int32_t LoopStart() const override;
    int32_t LoopEnd() const override;
    bool Playing() const override;
    int32_t TicksPerQuarter() const override;
    int32_t SongPosition() const override;
    int32_t HighestBar() const override;
    void TicksToBarBeat(int32_t tick, kit::TimePosition& position) const override;
    void FindBarStart(int32_t bar, kit::BarInfo& info) const override;
    // The dialogs only read the loop.
    void SetLoopStart(int32_t) override {}
    void SetLoopEnd(int32_t) override {}

private:
    TSequencer& seq_;
};

} // namespace tools

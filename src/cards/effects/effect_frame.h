#pragma once

// What the built-in effect cards share: parameter and control tables, the timeout block
// routine, one captioned panel under the title and a delay store whose memory is taken off
// the audio thread.

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "plugins/control_rows.h"
#include "plugins/effect_bases.h"
#include "synthengine/block_swap.h"

namespace efx {

using cards::CaptionLook;
using cards::ControlKind;
using cards::ControlRow;
using cards::DeclareRows;
using cards::ParamRow;
using cards::PlaceControls;

// A length parameter in samples: ParameterToSamples without its 32-bit limit.
int64_t LengthInSamples(const TDSPBasePlugin& Card, int32_t LengthIndex, int32_t UnitIndex);
// Sets aside both lines' memory for MaxMs milliseconds (and the base length) at the current
// rate; the resize at the start of a block then stays within it and allocates nothing.
void ReserveStore(TRizudUdivDelay& Card, int32_t MaxMs);

// The slowest song tempo (BPM): a length in ticks is longest there.
inline constexpr double kSlowestTempo = 10;
// The top of a length parameter's range in samples: in milliseconds, or in ticks at the slowest
// tempo.
int32_t LongestLength(const TDSPBasePlugin& Card, int32_t LengthIndex, int32_t UnitIndex);
// A length parameter in samples, never above LongestLength.
int32_t LengthWithinRange(const TDSPBasePlugin& Card, int32_t LengthIndex, int32_t UnitIndex);

// Lets a pair of delay lines grow past what was set aside, off the audio thread: a block that
// needs more asks, the window thread builds the larger lines, and a later block swaps them in
// with what the lines held. Until then the length stays within the lines there are.
class StoreGrowth {
public:
    StoreGrowth(std::vector<float>& Left, std::vector<float>& Right) : left_(Left), right_(Right) {}
    explicit StoreGrowth(TRizudUdivDelay& Card) : StoreGrowth(Card.DelayLeft, Card.DelayRight) {}
    ~StoreGrowth();
    StoreGrowth(const StoreGrowth&) = delete;
    StoreGrowth& operator=(const StoreGrowth&) = delete;
    // Audio thread: Frames when the store holds them, else what it holds, asking for Frames.
    int32_t Fit(int32_t Frames);
    // Audio thread, at a block start: true when larger lines were swapped in.
    bool TakeBuilt();

private:
    struct Lines {
        std::vector<float> Left, Right;
    };
    void Build(const PostBackRequest& Request);
    TPostBackHandler Handler() { return TPostBackHandler::Of<&StoreGrowth::Build>(this); }

    std::vector<float>&left_, &right_;
    synth::BlockSwap<Lines> built_;
    // The largest size asked for and not yet built; 0 when none.
    std::atomic<int32_t> asked_{0};
};

// An effect card on one of the framework bases.
template <class Base> class EffectCard : public Base {
public:
    bool ProcessBlock() override { return this->ProcessBlockUntilIdle(); }
    void PrepareEditor() override {}
    void UpdatePanels() override
    {
        Base::UpdatePanels();
        this->PlaceNameLabel(336, 120);
    }

protected:
    int32_t MainPanel = -1;
    // "Dry Out" (10) and "Wet Out" (11) as value x 0.01; false for any other index.
    bool ApplyLevel(int32_t Index)
    {
        float& level = Index == 10 ? this->DryLevel : this->WetLevel;
        if (Index != 10 && Index != 11) return false;
        level = this->GetParameter(Index) * 0.01f;
        return true;
    }
    void AddMainPanel(const std::string& Caption);
    // The title panel's left and width, Gap pixels below it.
    void PlaceMainPanel(int16_t Height, int16_t Gap = 1);
    // A panel inside the main one at its left + width - FromRight, top + 2.
    int32_t AddInnerPanel(const std::string& Caption);
    void PlaceInnerPanel(int32_t Panel, int16_t FromRight, int16_t Width, int16_t Height);
};

} // namespace efx

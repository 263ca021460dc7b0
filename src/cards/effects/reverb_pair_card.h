#pragma once

// A card of one toolkit reverberator per channel, with its mix (parameter 10, value / 127) and
// decay time (parameter 11, milliseconds). A new decay time rebuilds the reverberators' lines,
// so the pair is built on the window thread and swapped in at the next block start.

#include <atomic>
#include <memory>
#include <type_traits>

#include "cards/effects/single_panel_card.h"
#include "synthengine/block_swap.h"

namespace efx {

template <class Base, class Reverb> class ReverbPairCard : public SinglePanelCard<Base> {
    using PanelCard = SinglePanelCard<Base>;

public:
    enum : int32_t { kMix = 10, kTime = 11 };

    explicit ReverbPairCard(const SinglePanel& Panel) : PanelCard(Panel)
    {
        swap_.SetBuilder([this] { return Build(); });
    }

    // A rate change happens while no block runs: the pair is rebuilt in place.
    void SetInfo(TDSPRateInfo& Record) override
    {
        PanelCard::SetInfo(Record);
        swap_.Withdraw();
        active_ = Build();
        // The delay base's own store is never used.
        if constexpr (std::is_base_of_v<TRizudUdivDelay, Base>) this->DelayReallocPending = false;
    }
    void ParameterChanged(int32_t Index) override
    {
        PanelCard::ParameterChanged(Index);
        if (Index == kMix) mix_.store(float(this->GetParameterInt(Index)) / 127.0f, std::memory_order_relaxed);
        if (Index == kTime) EffectTempoChanged();
    }
    // The decay time does not follow the tempo, but every tempo change applies it afresh,
    // which clears the tail.
    void EffectTempoChanged() override
    {
        if (!this->Info) return;
        // A change applied in a block has the pair built on the window thread.
        swap_.RequestBuild();
    }
    void Process() override
    {
        swap_.Take([this](std::unique_ptr<Pair>& Next) { active_.swap(Next); });
        // Setting a decay time may reset a reverberator's mix: the card's mix holds throughout.
        const float mix = mix_.load(std::memory_order_relaxed);
        active_->Left.SetEffectMix(mix);
        active_->Right.SetEffectMix(mix);
        const float* in = this->InputBlock(0);
        float* out = this->OutputBlock(0);
        active_->Left.RunBlock(in, out, this->Frames(), 2);
        active_->Right.RunBlock(in + 1, out + 1, this->Frames(), 2);
    }

    float DecayTime() const { return active_ ? active_->Left.T60 : 0.0f; }

private:
    struct Pair {
        Reverb Left, Right;
    };

    std::unique_ptr<Pair> Build()
    {
        auto p = std::make_unique<Pair>();
        const float seconds = float(this->GetParameterInt(kTime)) * 0.001f;
        for (Reverb* r : {&p->Left, &p->Right}) {
            r->SetInfo(*this->Info);
            r->SetT60(seconds);
            r->SetEffectMix(mix_.load(std::memory_order_relaxed));
        }
        return p;
    }

    std::unique_ptr<Pair> active_ = std::make_unique<Pair>();
    synth::BlockSwap<std::unique_ptr<Pair>> swap_;
    std::atomic<float> mix_{64.0f / 127.0f};
};

} // namespace efx

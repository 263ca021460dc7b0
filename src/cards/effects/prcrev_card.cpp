// The PRCRev card: one PRC reverberator per channel with its decay time and mix. A new decay
// time rebuilds the reverberators' lines, so the pair is built off the audio thread and swapped
// in at the next block start.

#include <atomic>
#include <memory>

#include "cards/effects/effect_family.h"
#include "cards/effects/single_panel_card.h"
#include "dsp/stk_reverbs.h"
#include "synthengine/block_swap.h"

namespace {
namespace prcrev {

enum : int32_t { kMix = 10, kTime = 11 };

constexpr efx::ParamRow Rows[] = {
    {kMix, "Mix", 59, 0, 127, 64, 0, "Dry/Wet mix"},
    {kTime, "RTime", 8, 5, 5124, 512, 0, "Reverb Time in milliseconds"},
};
constexpr efx::ControlRow Controls[] = {{kTime, 1, 0, "Time", 36, 8}, {kMix, 1, 0, "Mix", 36, 52}};

struct Pair {
    TDSPSTK_PRCRev Left, Right;
};

class TRizudUdivEffect : public efx::SinglePanelCard<TRizududivReverb> {
    using Base = efx::SinglePanelCard<TRizududivReverb>;

public:
    TRizudUdivEffect() : Base({"PRCRev", 80, Rows, Controls})
    {
        EffectName = ProductString = "PRCRev";
        Description = "PRC reverberator class by the authors of the Synthesis ToolKit.";
        VendorString = "Concept: Synthesis ToolKit (STK), by its two authors, 1995-2002.";
        Version = 1;
        HelpContext = 1330;
        HasEditorFlag = true;
        EditorWidth = 467;
        EditorHeight = 116;
        SetUniqueId('s', 't', 'K', 'p');
        SetParameterCount(12);
    }

    // A rate change happens while no block runs: the pair is rebuilt in place.
    void SetInfo(TDSPRateInfo& Record) override
    {
        Base::SetInfo(Record);
        swap_.Withdraw();
        active_ = Build();
        DelayReallocPending = false;
    }
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        if (Index == kMix) mix_.store(GetParameter(Index) / 127.0f, std::memory_order_relaxed);
        if (Index == kTime) EffectTempoChanged();
    }
    // The decay time does not follow the tempo, but every tempo change applies it afresh,
    // which clears the tail.
    void EffectTempoChanged() override
    {
        if (!Info) return;
        swap_.Offer(Build());
    }
    // Adopts a pair built for a new decay time; the store itself is never used.
    void AllocateDelayBuffers() override
    {
        swap_.Take([this](std::unique_ptr<Pair>& Next) { active_.swap(Next); });
    }
    void Process() override
    {
        AllocateDelayBuffers();
        // Setting the decay time resets a reverberator's mix: the card's mix holds throughout.
        const float mix = mix_.load(std::memory_order_relaxed);
        active_->Left.SetEffectMix(mix);
        active_->Right.SetEffectMix(mix);
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        for (int32_t i = 0, n = Frames(); i < n; ++i) {
            for (auto [c, rev] : {std::pair{0, &active_->Left}, std::pair{1, &active_->Right}}) {
                rev->InputValue = in[2 * i + c];
                rev->Process();
                out[2 * i + c] = rev->OutputValue;
            }
        }
    }

    float DecayTime() const { return active_ ? active_->Left.T60 : 0.0f; }

private:
    std::unique_ptr<Pair> Build()
    {
        auto p = std::make_unique<Pair>();
        const float seconds = float(GetParameter(kTime)) * 0.001f;
        for (TDSPSTK_PRCRev* r : {&p->Left, &p->Right}) {
            r->SetInfo(*Info);
            r->SetT60(seconds);
            r->SetEffectMix(mix_.load(std::memory_order_relaxed));
        }
        return p;
    }

    std::unique_ptr<Pair> active_ = std::make_unique<Pair>();
    synth::BlockSwap<std::unique_ptr<Pair>> swap_;
    std::atomic<float> mix_{64.0f / 127.0f};
};

} // namespace prcrev
} // namespace

namespace efx {
TDSPPLuginX** PRCRevRizudUdivMain() { return (new prcrev::TRizudUdivEffect)->GetHandle(); }
} // namespace efx

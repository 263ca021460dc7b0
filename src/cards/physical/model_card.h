#pragma once

// The shared part of the physical-model cards: a card is its identity, its model class and one
// table of its card block. The table drives the declarations and the mapping of each card
// parameter to a control change of model 1 or model 2 on every voice. Parameter values reach
// the models only through these control changes.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "cards/physical/xseries_layer.h"
#include "dsp/card_random.h"
#include "foundation/conversions.h"
#include "plugins/card_identity.h"
#include "plugins/param_kind.h"

namespace physical {

// How a card parameter's value becomes the control value sent to the model.
enum class Conv : uint8_t {
    None,   // declared only, no effect
    W,      // the whole value
    Hz,     // the frequency of the whole value as a note number
    Hz10,   // ten times that frequency
    L,      // the whole value through the 60 dB level curve, scaled to 0..127
    LReal,  // the same from the real value
    X127,   // the real value x 127
    Stored, // kept by the card and sent when a voice starts
};

// Where a parameter's control sits on its model's panel; kind None is no control.
struct Spot {
    cards::ControlKind Kind = cards::ControlKind::None;
    int16_t Top = 0, Left = 0;
};
// Static cards: knobs in one row.
constexpr Spot KnobAt(int32_t K) { return {cards::ControlKind::Knob, 26, int16_t(220 + 46 * K)}; }
// Dynamic cards: small controls in two columns right of the model's tune column, each far
// enough right that its captions, left of the boxes, clear the column before it.
inline constexpr int16_t kCardCaptionRoom = 38;
inline constexpr int16_t kCardColumn1 = kDynamicTuneLeft + kSmallBoxWidth + kCardCaptionRoom;
inline constexpr int16_t kCardColumn2 = kCardColumn1 + kSmallBoxWidth + kCardCaptionRoom;
constexpr Spot SmallAt(int32_t Column, int32_t Row)
{
    return {cards::ControlKind::ValueBox, int16_t(4 + 15 * Row), Column == 0 ? kCardColumn1 : kCardColumn2};
}

// One card parameter of model 1; model 2's copy lies 9 numbers higher, named with "Osc2" for
// "Osc1".
struct CardParam {
    int8_t Slot;      // 0..8 in the model's block
    const char* Name; // model 1's full name
    ParamKind Kind = ParamKind::RangePercent;
    int32_t Min = 0, Max = 127;
    int32_t Default = 0, Default2 = 0;
    uint8_t Flag = 1;
    const char* Hint = "";
    const char* Label = "";
    Spot At{};
    int16_t Control = -1;
    Conv Conversion = Conv::None;
    // Real form: the value range Min..Max over the integer range IntMin..IntMax.
    bool Real = false;
    int32_t IntMin = 0, IntMax = 0;
    uint8_t Byte = 0;
    int32_t Max2 = 0; // model 2's upper end where it differs

    constexpr CardParam Second(int32_t D) const
    {
        CardParam c = *this;
        c.Default2 = D;
        return c;
    }
    constexpr CardParam WithHint(const char* H) const
    {
        CardParam c = *this;
        c.Hint = H;
        return c;
    }
    constexpr CardParam Typed(ParamKind K, int32_t Lo, int32_t Hi, uint8_t F) const
    {
        CardParam c = *this;
        c.Kind = K;
        c.Min = Lo;
        c.Max = Hi;
        c.Flag = F;
        return c;
    }
};

// A kind-34 parameter 0..127 with flag 1.
constexpr CardParam Param(int8_t Slot, const char* Name, int32_t Default, const char* Label, Spot At, int16_t Control,
                          Conv C = Conv::W)
{
    CardParam p{Slot, Name};
    p.Default = p.Default2 = Default;
    p.Label = Label;
    p.At = At;
    p.Control = Control;
    p.Conversion = C;
    return p;
}
// A level parameter: value 0..1000 over the integer range 0..127, byte 6.
constexpr CardParam Level(int8_t Slot, const char* Name, int32_t Default, const char* Label, Spot At, int16_t Control,
                          Conv C = Conv::L)
{
    CardParam p = Param(Slot, Name, Default, Label, At, Control, C).Typed(ParamKind::Level, 0, 1000, 1);
    p.Real = true;
    p.IntMax = 127;
    p.Byte = 6;
    return p;
}
constexpr CardParam NoiseType(int8_t Slot, int32_t Max, const char* Label, Spot At, int16_t Control = 1090)
{
    CardParam p = Param(Slot, "Osc1NoiseType", 1, Label, At, Control).Typed(ParamKind::Number, 0, Max, 0);
    return p;
}
constexpr CardParam VibFrq(int8_t Slot, int32_t Default, Spot At, Conv C = Conv::Hz)
{
    return Param(Slot, "Osc1VibFrq", Default, "VibF", At, 11, C)
        .Typed(ParamKind::Hertz, -128, 60, 0)
        .WithHint("Vibrato Frequency in hertz");
}
constexpr CardParam VibGain(int8_t Slot, const char* Label, Spot At, int32_t Default = 0)
{
    return Param(Slot, "Osc1VibGain", Default, Label, At, 1)
        .Typed(ParamKind::RangePercent, 0, 127, 0)
        .WithHint("Gain of the vibrato");
}
constexpr CardParam Reserved(int8_t Slot, ParamKind Kind = ParamKind::Number, uint8_t Flag = 0)
{
    return CardParam{Slot, "Reserved"}.Typed(Kind, 0, 1, Flag);
}

// Hints several cards share.
inline constexpr const char* kNoiseLevelHint =
    "Level for noise input to wind synthesizer - similar to how hard you'd breathe";
inline constexpr const char* kNoiseAdjustHint = "Adjusts the positive values in the noise generator ";
inline constexpr const char* kEnvTargetHint =
    "Internal length of woodwind instrument attack , not associated with the envelopes";
inline constexpr const char* kReedHint = "Stiffness of woodwind instruments reed";

struct CardIdentity {
    const char* Name;
    std::array<char, 4> Id;
    int32_t Help;
    const char* Description;
};

// The credit every card carries: a sentence after its description and the vendor line.
inline constexpr const char* kCreditSentence = "Its models follow the Synthesis ToolKit (STK) by its two authors.";
inline constexpr const char* kCreditVendor = "After the Synthesis ToolKit (STK) by its two authors, 1995-2002.";

// The master gain Shakers and ModalBar declare again for their loud and quiet models.
inline constexpr int32_t kGainParam = 10;

using ModelFactory = std::function<std::unique_ptr<TDSPSTK_Instrmnt>(int32_t)>;

// What a test reaches through a card known only by its handle.
class ModelCardSeam {
public:
    virtual ~ModelCardSeam() = default;
    // The next pool's models come from Factory (the card's own model when empty); the pool is
    // rebuilt at the next block.
    // Test seam.
    virtual void SetModelFactory(ModelFactory Factory) = 0;
    // The seeds of the models of the next pool.
    virtual void SetRandomSeed(uint64_t Seed) = 0;
};

template <Variant V, class Model> class TModelCard : public TInstrXSeriesLayer<V>, public ModelCardSeam {
public:
    using Layer = TInstrXSeriesLayer<V>;
    using VoiceT = typename Layer::VoiceT;
    static constexpr int32_t kBlockSize = 2 * (kCardSlots + 2);

    TModelCard(const CardIdentity& Id, std::span<const CardParam> Block, int32_t Gain = -1)
        : Block(Block), GainDefault(Gain)
    {
        const std::string description = std::string(Id.Description) + " " + kCreditSentence;
        cards::SetIdentity(*this, {.Name = Id.Name,
                                   .Description = description.c_str(),
                                   .Id = Id.Id.data(),
                                   .Help = Id.Help,
                                   .ParameterCount = 0,
                                   .Vendor = kCreditVendor});
    }

    void SetModelFactory(ModelFactory F) override
    {
        {
            cards::PluginLock lock(*this);
            Factory = std::move(F);
            this->ForceRebuild = true;
        }
        this->RequestPolyphony(std::max<int32_t>(this->Polyphony, 1), this->ExtraVoices);
    }
    void SetRandomSeed(uint64_t Seed) override { Random.SetSeed(Seed); }

    std::unique_ptr<TDSPSTK_Instrmnt> CreateModel(int32_t N) override
    {
        std::unique_ptr<TDSPSTK_Instrmnt> m = Factory ? Factory(N) : std::make_unique<Model>();
        // Each model draws from its own generator, seeded from the card's source.
        m->SetRandomSeed(uint64_t(Random.Next() * 0x1p53) + 1);
        return m;
    }

    int32_t DeclareInstrumentParameters() override
    {
        Layer::DeclareInstrumentParameters();
        auto& items = this->ParamInfos->Items;
        const int32_t first = Layer::P().CardBlock[0];
        for (const CardParam& r : Block)
            for (int32_t m = 0; m < 2; ++m) {
                const int32_t i = first + m * (kCardSlots + 2) + r.Slot;
                if (i >= int32_t(items.size())) continue;
                TParamInfo& d = items[size_t(i)];
                ClearParamInfoControl(d);
                const std::string name = NameOf(r, m);
                const int32_t def = m == 0 ? r.Default : r.Default2;
                const int32_t max = m == 1 && r.Max2 ? r.Max2 : r.Max;
                if (r.Real)
                    InitParamInfoReal(r.Kind, d, name, r.Flag, def, r.IntMin, r.IntMax, float(r.Min), float(max), 1.0f,
                                      r.Byte, r.Hint);
                else
                    InitParamInfo(r.Kind, d, name, r.Flag, def, r.Min, max, r.Hint);
                const int32_t panel = this->OscUi[size_t(m)].Osc;
                if (r.At.Kind == cards::ControlKind::None || panel < 0) continue;
                const bool knob = r.At.Kind == cards::ControlKind::Knob;
                SetParamControl(d, int32_t(r.At.Kind), panel, r.At.Left, r.At.Top, knob ? kKnobStyle : 0, r.Label,
                                r.At.Kind == cards::ControlKind::ValueBox ? int32_t(kSmallControlLook) : 0);
            }
        if (GainDefault >= 0 && kGainParam < int32_t(items.size())) {
            TParamInfo& g = items[size_t(kGainParam)];
            InitParamInfo(ParamKind::Number, g, "Gain", g.Randomizable, GainDefault, 0, 2000, "Master Gain");
        }
        if (GainLevelDefault >= 0 && kGainParam < int32_t(items.size())) {
            TParamInfo& g = items[size_t(kGainParam)];
            g.DefaultValue = (float(GainLevelDefault) - g.Min) / (g.Max - g.Min);
        }
        return 1;
    }

    void InstrumentParameterChanged(int32_t I) override
    {
        Layer::InstrumentParameterChanged(I);
        SendCardParameter(I);
    }

    // A rate change runs every model's setup, which puts back the model's own defaults; the
    // card's values follow in ascending order, as after a rebuild.
    void UpdateVoicesInfo() override
    {
        Layer::UpdateVoicesInfo();
        if (!this->ParamInfos) return;
        const int32_t first = Layer::P().CardBlock[0];
        for (int32_t i = first; i < first + kBlockSize; ++i)
            SendCardParameter(i);
    }

protected:
    static std::string NameOf(const CardParam& R, int32_t M)
    {
        std::string n = R.Name;
        if (M == 1 && n.rfind("Osc1", 0) == 0) n[3] = '2';
        return n;
    }

    // The row of card parameter I and its model (0, 1); null outside the table.
    const CardParam* RowOf(int32_t I, int32_t& M) const
    {
        const int32_t k = I - Layer::P().CardBlock[0];
        if (k < 0 || k >= kBlockSize) return nullptr;
        M = k / (kCardSlots + 2);
        const int32_t slot = k % (kCardSlots + 2);
        for (const CardParam& r : Block)
            if (r.Slot == slot) return &r;
        return nullptr;
    }

    float Converted(const CardParam& R, int32_t I) const
    {
        const float whole = float(this->GetParameterInt(I));
        switch (R.Conversion) {
        case Conv::Hz:
            return NoteToHz(whole);
        case Conv::Hz10:
            return NoteToHz(whole) * 10.0f;
        case Conv::L:
            return LevelToLin(whole * 0.001f) * 127.0f;
        case Conv::LReal:
            return LevelToLin(this->GetParameter(I) * 0.001f) * 127.0f;
        case Conv::X127:
            return this->GetParameter(I) * 127.0f;
        default:
            return whole;
        }
    }

    void SendCardParameter(int32_t I)
    {
        int32_t m = 0;
        const CardParam* r = RowOf(I, m);
        if (!r || r->Control < 0 || r->Conversion == Conv::None || !this->ValidParameter(I)) return;
        if (r->Conversion == Conv::Stored) {
            Stored[size_t(I - Layer::P().CardBlock[0])] = float(this->GetParameterInt(I));
            return;
        }
        const float v = Converted(*r, I);
        cards::PluginLock lock(*this);
        this->EachVoice([&](VoiceT& X) {
            if (auto& model = X.Models[size_t(m)]) model->ControlChange(r->Control, v);
        });
    }

    // The stored values to a voice's models in table order, each to model 1 and then model 2.
    void SendStored(VoiceT& X)
    {
        for (const CardParam& r : Block) {
            if (r.Conversion != Conv::Stored) continue;
            for (int32_t m = 0; m < 2; ++m)
                if (auto& model = X.Models[size_t(m)])
                    model->ControlChange(r.Control, Stored[size_t(m * (kCardSlots + 2) + r.Slot)]);
        }
    }

    std::span<const CardParam> Block;
    int32_t GainDefault;
    // The layer's Gain level (1000 is 0 dB) a new card starts at; -1 keeps the layer's.
    int32_t GainLevelDefault = -1;
    std::array<float, kBlockSize> Stored{};
    ModelFactory Factory;
    dsp::CardRandom Random;
};

} // namespace physical

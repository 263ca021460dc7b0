#pragma once

// ZRPSynth2, ZRPSynth3 and ZRPSynth6: the light two-, three- and six-oscillator cards with both
// envelopes shaping the amplitude through selectable curves. The light table stays; ten
// parameters follow it at B. The subtractive family and VURorar have classes of these names,
// so they keep to their own namespace.

#include <array>
#include <cstdint>

#include <vector>

#include "cards/instruments/light_cards.h"

struct TParamInfo;

namespace inst::zrplight {

// What sets the three members apart.
struct ZRPVariant {
    const char* Name;
    char Id[4];
    int32_t Count;     // parameter count
    bool RawEnvelopes; // the envelopes' levels before the gate level (ZRPSynth2)
    bool Vibrato;      // controller vibrato on the LFO pitch amounts (ZRPSynth3)
};

inline constexpr int32_t kOwnCount = 10;

// Offsets of the card's own parameters from B.
enum ZRPOwn : int32_t { kAmpEnv1 = 0, kAmpEnv2 = 1, kEnv1DB = 2, kEnv2DB = 3 };

extern const char* const kCurveHint;
// "Amp->Env1", "Amp->Env2", "Env1DB", "Env2DB" from B, then Reserved rows "Reserved".
void DeclareAmpEnvelopeRows(std::vector<TParamInfo>& Items, int32_t B, int32_t Reserved);

// Controller-driven depths that ZRPSynth3 adds to its LFO pitch amounts.
inline constexpr int32_t kDepth153 = 153, kDepth152 = 152, kDepth155 = 155, kDepth156 = 156;

template <class Base, class Voice, int N> class TZRPLightCard : public Base {
public:
    explicit TZRPLightCard(const ZRPVariant& V);

    void Process() override;
    // Frames From..To of the sounding voices.
    void RenderRun(float* Out, int32_t From, int32_t To);
    void ReadControllerDepths() override;
    void InstrumentParameterChanged(int32_t Index) override;
    int32_t DeclareInstrumentParameters() override;

    // First own parameter.
    int32_t Own() const { return this->Layout.Count(); }

    const ZRPVariant& Variant;
    std::array<float, 2> AmpEnv{1.0f, 0.0f};
};

using TZRPSynth2Base = TZRPLightCard<light::TLightInstr2Osc, light::TLightVoice2, 2>;
using TZRPSynth3Base = TZRPLightCard<light::TLightInstr3Osc, light::TLightVoice3, 3>;
using TZRPSynth6Base = TZRPLightCard<light::TLightInstr6Osc, light::TLightVoice6, 6>;

class TZRPSynth2 : public TZRPSynth2Base {
public:
    TZRPSynth2();
};
class TZRPSynth3 : public TZRPSynth3Base {
public:
    TZRPSynth3();
};
class TZRPSynth6 : public TZRPSynth6Base {
public:
    TZRPSynth6();
};

// The sample gain the light ZRPSynth render applies after the voice chain: both envelope values
// through their curves, each weighted by its amount, times the voice level.
template <class Card>
inline float CurvedEnvelopeGain(const Card& C, float E1, float E2, float A1, float A2, float Level)
{
    C.Env1CurveFunc(E1);
    C.Env2CurveFunc(E2);
    return EnvAmountGain(E1, A1) * EnvAmountGain(E2, A2) * Level;
}

} // namespace inst::zrplight

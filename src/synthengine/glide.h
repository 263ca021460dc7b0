#pragma once

// The glide layer of the polyphonic instrument cards: the card's glide time, the rates that
// voices and renderers read, and the MIDI portamento controllers that scale the time.

#include <array>
#include <cstdint>

#include "foundation/conversions.h"
#include "synthengine/voice_pool.h"

template <class Base = TDSPPLuginX> class TRizududivSynth : public TRizudUdivSynthBase<Base> {
public:
    static constexpr int32_t kPortamentoTimeCC = 5, kPortamentoFineCC = 37, kPortamentoCC = 65;

    // The lighter instrument cards handle and declare their own parameters here.
    virtual void InstrumentParameterChanged(int32_t Index) {}
    virtual int32_t DeclareInstrumentParameters() { return 1; }

    virtual void RecomputeGlide()
    {
        EffectiveGlideTime = GlideTime;
        // Controller 5 with its fine part 37, normalised by the card base.
        if (this->ControllerOn(kPortamentoCC))
            EffectiveGlideTime = GlideTime * this->ChannelValues[cards::kPortamentoTime];
        GlideTime1 = EffectiveGlideTime * GlideScale1;
        GlideTime2 = EffectiveGlideTime * GlideScale2;
        GlideRate = ReciprocalF(EffectiveGlideTime);
        GlideRate1 = ReciprocalF(GlideTime1);
        GlideRate2 = ReciprocalF(GlideTime2);
    }

    void ControllerChanged(int32_t Channel, int32_t Controller) override
    {
        TRizudUdivSynthBase<Base>::ControllerChanged(Channel, Controller);
        if (Controller == kPortamentoTimeCC || Controller == kPortamentoFineCC || Controller == kPortamentoCC)
            RecomputeGlide();
    }

    // Values of the concrete cards' instrument parameters; their meaning is the card's.
    std::array<float, 33> InstrumentValues{};
    float GlideTime = 0.0f;
    float EffectiveGlideTime = 0.0f;
    std::array<float, 2> MoreInstrumentValues{};
    float GlideRate = 0.0f;
    float GlideScale1 = 0.0f, GlideScale2 = 0.0f;
    float GlideTime1 = 0.0f, GlideTime2 = 0.0f;
    float GlideRate1 = 0.0f, GlideRate2 = 0.0f;
    // How far the portamento key and velocity sources follow the glide (1 = fully).
    float KeyAmount = 1, VelocityAmount = 1;
    std::array<uint8_t, 2> InstrumentFlags{};
    std::array<int16_t, 2> InstrumentSmallValues{};
    std::array<uint8_t, 5> InstrumentBytes{};
};

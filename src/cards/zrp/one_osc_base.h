#pragma once

// The first concrete layer of the family: one oscillator per voice with pitch glide, a pitch
// attack and release, pitch and amplitude modulation by the voice LFOs and both envelopes, two
// filters and the shaper. Its own parameters sit at fixed indexes; the engine's roles go where
// the concrete card places them. It renders sample by sample with its own control tick, and
// runs neither the sequence players nor the FX rack: cards derived from it replace the render
// where they need more.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <typeinfo>

#include "cards/zrp/multi_osc_panels.h"
#include "cards/zrp/zrp_synth.h"
#include "dsp/computed_oscillators.h"
#include "foundation/conversions.h"
#include "plugins/card_identity.h"
#include "plugins/param_kind.h"

namespace zrp {

// The base's own parameters.
enum OneOscParam : int32_t {
    kOsc1Amount = 25,
    kOsc1Pan = 26,
    kOsc1Waveform = 27,
    kOsc1Tune = 28,
    kOsc1Fine = 29,
    kOsc1Diatonic = 30,
    kOsc1PitchLfo1 = 68, // 68..70
    kOsc1PitchEnv1 = 71, // 71, 72
    kOsc1PattStart = 73,
    kOsc1PattEnd = 74,
    kOsc1PattTime = 75,
    kOsc1PrelEnd = 76,
    kOsc1PrelTime = 77,
    kOsc1AmpLfo1 = 78, // 78..80
    kOsc1ToEnv1 = 81,  // 81, 82
    kOneOscParamCount = 83,
};

inline constexpr float kPmHzPerUnit = 164.0f;

// Equal-power gains of a pan value 0..127 with 64 in the centre.
inline std::array<float, 2> PanGains(int32_t Pan)
{
    const float p = std::clamp(float(Pan - 64) / 63.0f, -1.0f, 1.0f);
    const float a = (p + 1.0f) * float(std::numbers::pi) * 0.25f;
    return {std::cos(a), std::sin(a)};
}

// A ramp over Length samples from From to To at Age; To from then on.
inline float Ramp(float From, float To, int32_t Age, int32_t Length)
{
    if (Age >= Length || Length <= 0) return To;
    return From + float(Age) * (1.0f / float(Length)) * (To - From);
}

} // namespace zrp

template <class Base = TRizududivGFXSynth> class TSCInstr1Osc : public TRizudUdivZRPSynth<Base> {
public:
    using Engine = TRizudUdivZRPSynth<Base>;
    using Voice1 = zrp::TZRPVoice<TDSPSynthVoice1>;

    TSCInstr1Osc()
    {
        cards::SetIdentity(*this, {"SPSynth1",
                                   "Subtractive Synthesis using one Oscillator , 2 Filters , Wave Shaping ,Pitch Glide "
                                   "and two Envelopes . Modulation and routing options are included . ",
                                   nullptr, this->HelpContext, zrp::kOneOscParamCount});
        this->Kind = cards::kKindInstrument;
        this->WantsTimeInfo = true;
        this->HasEditorFlag = true;
        this->OldMaxVoices = 12;
    }

    void DeclareParameters() override
    {
        Engine::DeclareParameters();
        if (!this->ParamInfos || this->ParamInfos->Declared) return;
        DeclareOscParameters();
    }

    void ParameterChanged(int32_t Index) override
    {
        Engine::ParameterChanged(Index);
        this->InstrumentParameterChanged(Index);
    }

    void KeyChanged() override
    {
        Engine::KeyChanged();
        ParameterChanged(zrp::kOsc1Diatonic); // the tuners take the new key
    }

    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override { return std::make_unique<Voice1>(); }

    void InstrumentParameterChanged(int32_t I) override
    {
        using namespace zrp;
        if (I < kOsc1Amount || I >= kOneOscParamCount || !this->ValidParameter(I)) return;
        const float v = this->GetParameter(I);
        const int32_t iv = this->GetParameterInt(I);
        const float S = float(this->Info->SamplesPerMs);
        auto length = [&](int32_t& Samples) { Samples = int32_t(float(TimecentsToMsInt(v)) * S); };
        switch (I) {
        case kOsc1Amount:
            OscAmount = LevelToLin(v * 0.001f);
            EachVoice([&](Voice1& x) { x.Level1.Oscs[0].Osc.SetAmplitude(OscAmount); });
            return;
        case kOsc1Pan:
            PanValue = float(iv) / 127.0f;
            return;
        case kOsc1Waveform:
            EachVoice([&](Voice1& x) { x.Level1.Oscs[0].Osc.SetWaveform(float(iv)); });
            return;
        case kOsc1Tune:
        case kOsc1Fine:
        case kOsc1Diatonic:
            EachVoice([&](Voice1& x) { Retune(x); });
            return;
        case kOsc1PattStart:
            PattStart = v;
            return;
        case kOsc1PattEnd:
            PattEnd = v;
            return;
        case kOsc1PattTime:
            length(PattLength);
            return;
        case kOsc1PrelEnd:
            PrelEnd = v;
            return;
        case kOsc1PrelTime:
            length(PrelLength);
            return;
        default:
            break;
        }
        if (I >= kOsc1PitchLfo1 && I < kOsc1PitchLfo1 + 3)
            PitchLfo[size_t(I - kOsc1PitchLfo1)] = LevelToLin(v * 0.001f);
        if (I >= kOsc1AmpLfo1 && I < kOsc1AmpLfo1 + 3) AmpLfo[size_t(I - kOsc1AmpLfo1)] = LevelToLin(v * 0.001f);
        if (I == kOsc1PitchEnv1 || I == kOsc1PitchEnv1 + 1) PitchEnv[size_t(I - kOsc1PitchEnv1)] = float(iv) * 0.3f;
        if (I == kOsc1ToEnv1 || I == kOsc1ToEnv1 + 1) OscToEnv[size_t(I - kOsc1ToEnv1)] = LevelToLin(v * 0.001f);
    }

    // One control tick of a voice: LFOs, amplitude, glide, pitch attack and release, pitch
    // modulation, the filter cutoffs of both filters from their left settings, and the pan gains.
    virtual void ControlTick(Voice1& V)
    {
        using namespace zrp;
        const int32_t S = this->Info->SamplesPerMs;
        const std::array<float, 3> l = this->StartTick(V);
        TDSPOscillator& osc = V.Level1.Oscs[0].Osc;
        osc.SetAmplitude(OscAmount + AmpLfo[0] * l[0] + AmpLfo[1] * l[1] + AmpLfo[2] * l[2]);
        // An envelope's deviation from its sustain, at the note's level (its velocity).
        const float d1 = V.Envelope1.OutputValue - V.Envelope1.EffectiveSustain * V.Envelope1.Velocity;
        const float d2 = V.Envelope2.OutputValue - V.Envelope2.EffectiveSustain * V.Envelope2.Velocity;
        const float key = float(V.SoundingKey);
        const float a = Ramp(V.GlideFromKey, key, V.Age, int32_t(this->State->GlideSamples));
        float b = Ramp(PattStart, PattEnd, V.Age, PattLength);
        if (V.State == kVoiceReleased) {
            b += V.ReleaseAge >= PrelLength ? PrelEnd : PrelEnd * float(V.ReleaseAge) * (1.0f / float(PrelLength));
            V.ReleaseAge += S;
        }
        TDSPDiatonicTune1& tune = V.Level1.Oscs[0].Tune;
        tune.InputValue = a + b + float(this->Transpose);
        V.GlidePitch = tune.InputValue;
        tune.Process();
        const float* depth = this->ChannelValues + cards::kFirstModDepth;
        // Vibrato depth 1 (D1) on LFO 1, vibrato depth 2 (D0) on LFO 2.
        const float m = l[0] * (PitchLfo[0] + depth[1]) + l[1] * (PitchLfo[1] + depth[0]) + l[2] * PitchLfo[2];
        float pitch = tune.OutputValue + this->PitchBendSemitones + d1 * PitchEnv[0] + d2 * PitchEnv[1];
        if (this->State->PitchMethod == 1) {
            osc.SetPitch(pitch + m);
        } else {
            osc.SetPitch(pitch);
            osc.SetFrequency(osc.GetFrequency() + m * kPmHzPerUnit);
        }
        TickFilterCutoffs(V, l);
        Pan = PanGains(this->GetParameterInt(kOsc1Pan));
        V.TickCounter = 0;
    }

    // One block, sample by sample, straight into the card output. A sine (the default wave) steps
    // here as its node's own call steps it: the chain of calls through the node costs more than
    // the sample, and how much more moved with wherever the linker put them.
    void Process() override
    {
        TSineOsc1* sine = nullptr;
        RenderSampleBySample(
            [](TVORNVoice& V) { return dynamic_cast<Voice1*>(&V); }, [this](Voice1& V) { ControlTick(V); },
            [this, &sine](Voice1& V, float E1, float E2, float& L, float& R) {
                TDSPOscillator& osc = V.Level1.Oscs[0].Osc;
                if (sine) {
                    const float y = dsp::SinCycles(sine->Phase) * sine->Amplitude;
                    sine->Phase += sine->Increment;
                    if (sine->Phase > sine->PhaseBound) sine->Phase -= sine->WrapAmount;
                    sine->OutputValue = osc.OutputValue = y;
                } else {
                    osc.Process();
                }
                const float x = (OscToEnv[0] * E1 + OscToEnv[1] * E2) * osc.OutputValue;
                L = x * Pan[0];
                R = x * Pan[1];
            },
            [this, &sine](Voice1& V) {
                TDSPBaseOscillator* o = V.Level1.Oscs[0].Osc.Oscillator;
                sine = InlineSine && o && typeid(*o) == typeid(TSineOsc1) ? static_cast<TSineOsc1*>(o) : nullptr;
            });
    }

    // Test seam: false steps the sine through its node's call, as every other wave.
    bool InlineSine = true;

    float OscAmount = 1.0f, PanValue = 64.0f / 127.0f;
    std::array<float, 3> AmpLfo{}, PitchLfo{};
    std::array<float, 2> PitchEnv{}, OscToEnv{1.0f, 0.0f};
    float PattStart = 0, PattEnd = 0, PrelEnd = 0;
    int32_t PattLength = 0, PrelLength = 0;
    std::array<float, 2> Pan{1.0f, 1.0f};

protected:
    // The start of a control tick: the voice's age (not on its first tick) and one step of its
    // three LFOs, whose outputs it returns.
    template <class V> std::array<float, 3> StartTick(V& Voice)
    {
        if (Voice.TickCounter != -1) Voice.Age += this->Info->SamplesPerMs;
        std::array<float, 3> l{};
        for (size_t k = 0; k < 3; ++k) {
            Voice.LFO[k].Process();
            l[k] = Voice.LFO[k].OutputValue;
        }
        return l;
    }

    // Both filters' cutoffs from their left settings, the envelopes and the LFO outputs L.
    void TickFilterCutoffs(TDSPSynthVoice& V, const std::array<float, 3>& L)
    {
        using namespace zrp;
        for (int32_t f = 0; f < 2; ++f) {
            const FilterSettings& fs = this->State->Filters[size_t(f)];
            if (!fs.On) continue;
            const FilterSide& s = fs.Left;
            const float C = s.Cutoff;
            const float cutoff = C -
                                 (C * (V.Envelope1.Velocity - V.Envelope1.OutputValue) * s.CutoffMods[0] +
                                  C * (V.Envelope2.Velocity - V.Envelope2.OutputValue) * s.CutoffMods[1]) *
                                     0.5f +
                                 s.CutoffMods[2] * L[0] + s.CutoffMods[3] * L[1] + s.CutoffMods[4] * L[2];
            (f == 0 ? V.Filter1 : V.Filter3).Filter().SetCutoff(cutoff);
            (f == 0 ? V.Filter2 : V.Filter4).Filter().SetCutoff(cutoff);
        }
    }

    // The sample-by-sample block render shared by the oscillator layers. Cast gives the voice
    // of the card's class (null to skip), Tick runs its control tick, and Mix steps its
    // oscillators for one sample with the envelope values E1, E2 into L and R; shaper and
    // filters follow as the engine chains them. Begin sees each voice before its samples.
    template <class CastFn, class TickFn, class MixFn, class BeginFn>
    void RenderSampleBySample(CastFn&& Cast, TickFn&& Tick, MixFn&& Mix, BeginFn&& Begin)
    {
        using namespace zrp;
        this->ApplyPolyphony();
        const int32_t n = this->Frames();
        float* out = this->OutputBlock(0);
        std::fill(out, out + 2 * n, 0.0f);
        bool sounded = false;
        if (this->SoundingCount >= 1) {
            float gain = 1.0f;
            if constexpr (Engine::kHasFXRack) gain = this->OutGain;
            const ShaperSettings& sh = this->State->Shaper;
            const bool f1 = this->State->Filters[0].On, f2 = this->State->Filters[1].On;
            const int32_t S = this->Info->SamplesPerMs;
            int32_t bestAge = 0;
            for (int32_t i = 0; i < this->HighestUsedVoice; ++i) {
                TVORNVoice* raw = this->Voice(i);
                auto* v = raw ? Cast(*raw) : nullptr;
                if (!v || v->State == kVoiceFree) continue;
                sounded = true;
                const auto tick = [&] { zrp::RunControlTick(*v, [&] { Tick(*v); }); };
                if (v->TickCounter == -1) tick();
                for (TDSPMultiFilter* f : {&v->Filter1, &v->Filter2, &v->Filter3, &v->Filter4})
                    f->ApplyPendingType();
                Begin(*v);
                for (int32_t k = 0; k < n; ++k) {
                    if (v->TickCounter >= S) tick();
                    ++v->TickCounter;
                    v->Envelope1.Process();
                    v->Envelope2.Process();
                    float left = 0.0f, right = 0.0f;
                    Mix(*v, v->Envelope1.OutputValue, v->Envelope2.OutputValue, left, right);
                    auto shape = [&] {
                        left = Step(v->Shaper1, left);
                        right = Step(v->Shaper2, right);
                    };
                    if (sh.On && sh.RouteL == 0) shape();
                    if (f1) {
                        left = Step(v->Filter1, left);
                        right = Step(v->Filter2, right);
                    }
                    if (sh.On && sh.RouteL == 1) shape();
                    if (f2) {
                        left = Step(v->Filter3, left);
                        right = Step(v->Filter4, right);
                    }
                    out[2 * k] += left * gain;
                    out[2 * k + 1] += right * gain;
                }
                if (v->Age >= bestAge) {
                    this->OldestVoiceIndex = i;
                    bestAge = v->Age;
                }
                if (v->Envelope1.Finished && v->Envelope2.Finished) {
                    v->State = kVoiceFree;
                    --this->SoundingCount;
                }
            }
        }
        this->OutputSounding = sounded;
    }

    template <class F> void EachVoice(F&& Fn)
    {
        for (auto& p : this->Voices)
            if (auto* v = dynamic_cast<Voice1*>(p.get())) Fn(*v);
    }
    template <class Node> static float Step(Node& N, float X)
    {
        N.InputValue = X;
        N.Process();
        return N.OutputValue;
    }
    void Retune(Voice1& V)
    {
        using namespace zrp;
        TDSPDiatonicTune1& t = V.Level1.Oscs[0].Tune;
        t.SetTranspose(float(this->GetParameterInt(kOsc1Tune)));
        t.SetFine(float(this->GetParameterInt(kOsc1Fine)) * 0.01f);
        t.SetKey(float(this->SongKey));
        t.SetDiatonic(float(this->GetParameterInt(kOsc1Diatonic)));
        t.InputValue = float(V.SoundingKey);
        t.Process();
    }
    void DeclareOscParameters()
    {
        using namespace zrp;
        auto& items = this->ParamInfos->Items;
        const auto& u = this->Ui;
        const OscPanelSet panels{u.Osc1, u.PMod, u.AMod, u.PitchAttack, u.PitchRelease};
        auto put = [&](int32_t I, OscField Field, int32_t Lfo, ParamKind Kind, const std::string& Name, int32_t Min,
                       int32_t Max, int32_t Default, const std::string& Hint, float Step = 1.0f) {
            if (I >= int32_t(items.size())) return;
            ClearParamInfoControl(items[size_t(I)]);
            InitParamInfoStep(Kind, items[size_t(I)], Name, 0, Default, Min, Max, Step, Hint);
            PlaceOscControl(items[size_t(I)], Field, panels, Lfo);
        };
        put(kOsc1Amount, OscField::Amount, 0, ParamKind::Level, "OSC1 Amount", -1502, 1502, 1000,
            "Oscillator output amplitude");
        put(kOsc1Pan, OscField::Pan, 0, ParamKind::Pan7, "OSC1 Pan", 0, 127, 64, "Oscillator Panning");
        put(kOsc1Waveform, OscField::Waveform, 0, ParamKind::WaveListEntry, "OSC1 Waveform", 0, 127, 6,
            "Selects which waveform to generate.");
        put(kOsc1Tune, OscField::Tune, 0, ParamKind::Decimal, "OSC1 Tune", -36, 36, 0,
            "Number of semi-tones by which to adjust the pitch .");
        put(kOsc1Fine, OscField::Fine, 0, ParamKind::Cents, "OSC1 Finetune", -100, 100, 0,
            "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )");
        put(kOsc1Diatonic, OscField::Diatonic, 0, ParamKind::OffOn, "Osc1 Tune Diatonic", 0, 1, 0,
            "To tune diatonically , the key signature you want must be active in the song . Use this for "
            "instruments that can stay in key .");
        for (int32_t k = 0; k < 3; ++k) {
            put(kOsc1PitchLfo1 + k, OscField::PitchLfo, k, ParamKind::Level, "OSC1 PITCH->LFO" + std::to_string(k + 1),
                -1502, 1502, 0, "Modulate pitch with LFO");
            put(kOsc1AmpLfo1 + k, OscField::AmpLfo, k, ParamKind::Level, "OSC1.AMP->LFO" + std::to_string(k + 1),
                -1502, 1502, 0, "Amount of LFO to modulate amplitude with.");
        }
        for (int32_t k = 0; k < 2; ++k) {
            put(kOsc1PitchEnv1 + k, k == 0 ? OscField::PitchEnv1 : OscField::PitchEnv2, 0, ParamKind::Ratio,
                "OSC1 PITCH->ENV" + std::to_string(k + 1), 0, 200, 0,
                "Pitch to Envelope - Midi note pitch will arrive at sustain");
            put(kOsc1ToEnv1 + k, k == 0 ? OscField::ToEnv1 : OscField::ToEnv2, 0, ParamKind::Level,
                "OSC1->ENV" + std::to_string(k + 1), -1502, 1502, k == 0 ? 1000 : 0,
                "Oscillator amplitude to envelope level");
        }
        put(kOsc1PattStart, OscField::PattStart, 0, ParamKind::Decimal, "OSC1.PATT START", -36, 36, 0,
            "Pitch adjustment at start of note .", 0.1f);
        put(kOsc1PattEnd, OscField::PattEnd, 0, ParamKind::Decimal, "OSC1.PATT END", -36, 36, 0,
            "Pitch Adjustment at end of pitch attack", 0.1f);
        put(kOsc1PattTime, OscField::PattTime, 0, ParamKind::Timecents, "OSC1.PATT TIME", -13160, 12000,
            MsToTimecentsInt(100), "Length of Pitch Attack in milliseconds");
        put(kOsc1PrelEnd, OscField::PrelEnd, 0, ParamKind::Decimal, "OSC1.PREL END", -36, 36, 0,
            "Adjust pitch by this amount at note release.", 0.1f);
        put(kOsc1PrelTime, OscField::PrelTime, 0, ParamKind::Timecents, "OSC1.PREL TIME", -13160, 12000,
            MsToTimecentsInt(100), "Length of Pitch Release in milliseconds");
    }
};

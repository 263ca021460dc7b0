// Orbek Super FM ("FMSynth"): four voices of one phase each; three modulation terms read from
// that phase bend the phase the carrier reads, in five routings. The voices live in the card,
// outside the voice pool: no stealing, bend, glide or card tuning reach them.

#include <algorithm>
#include <array>
#include <atomic>
#include <iterator>

#include "cards/mono/light_mono.h"
#include "cards/mono/mono_family.h"
#include "dsp/lfo_shapes.h"
#include "foundation/conversions.h"
#include "plugins/param_kind.h"

namespace mono {

namespace {

using namespace light;

enum class Param : int32_t {
    OscAttack = 10,
    OscDecay,
    OscSustainLevel,
    OscSustainLength,
    OscRelease,
    OscWave,
    ModulatorWave,
    ModAttack,
    ModDecay,
    ModSustainLevel,
    ModSustainLength,
    ModRelease,
    Mod1Depth,
    Mod2Depth,
    Mod3Depth,
    Mod1EnvAmt,
    Mod2EnvAmt,
    Mod3EnvAmt,
    FMRout,
    Finetune,
};

// Name, hint, kind, range, default; the last four rows' randomize flag is set in DeclareParameters.
// clang-format off
const Row kOrbekRows[] = {
    {{IndexOf(Param::OscAttack), "Osc Attack", ParamKind::Milliseconds, 0, 8096, 3, 0, "Attack Length in milliseconds"}, ""},
    {{IndexOf(Param::OscDecay), "Osc Decay", ParamKind::Milliseconds, 0, 8096, 101, 0, "Decay Length in milliseconds"}, ""},
    {{IndexOf(Param::OscSustainLevel), "Osc Sustain Level", ParamKind::RangePercent, 0, 127, 76, 0, "Sustain Level"}, ""},
    {{IndexOf(Param::OscSustainLength), "Osc Sustain Length", ParamKind::Milliseconds, 0, 8096, 101, 0, "Sustain Length in milliseconds"}, ""},
    {{IndexOf(Param::OscRelease), "Osc Release", ParamKind::Milliseconds, 0, 8096, 100, 0, "Osc Release Length"}, ""},
    {{IndexOf(Param::OscWave), "Osc Wave", ParamKind::Waveform, 0, 127, 6, 0, "Osc Waveform - The wave of the carrier"}, ""},
    {{IndexOf(Param::ModulatorWave), "Modulator Wave", ParamKind::Waveform, 0, 127, 6, 0, "Modulator Waveform - The wave of the modulator"}, ""},
    {{IndexOf(Param::ModAttack), "Mod Attack", ParamKind::Milliseconds, 0, 8096, 3, 0, "Attack Length of the modulator envelope in milliseconds"}, ""},
    {{IndexOf(Param::ModDecay), "Mod Decay", ParamKind::Milliseconds, 0, 8096, 101, 0, "Decay Length of the modulator envelope in milliseconds"}, ""},
    {{IndexOf(Param::ModSustainLevel), "Mod Sustain Level", ParamKind::RangePercent, 0, 127, 76, 0, "Sustain Level of the modulator envelope"}, ""},
    {{IndexOf(Param::ModSustainLength), "Mod Sustain Length", ParamKind::Milliseconds, 0, 8096, 101, 0, "Sustain Length of the modulator envelope in milliseconds"}, ""},
    {{IndexOf(Param::ModRelease), "Mod Release", ParamKind::Milliseconds, 0, 8096, 100, 0, "Mod Release Length in milliseconds"}, ""},
    {{IndexOf(Param::Mod1Depth), "Mod1 Depth", ParamKind::RangePercent, 0, 127, 64, 0, "Base value for Mod1"}, ""},
    {{IndexOf(Param::Mod2Depth), "Mod2 Depth", ParamKind::RangePercent, 0, 127, 64, 0, "Base value for Mod2"}, ""},
    {{IndexOf(Param::Mod3Depth), "Mod3 Depth", ParamKind::RangePercent, 0, 127, 64, 0, "Base value for Mod3"}, ""},
    {{IndexOf(Param::Mod1EnvAmt), "Mod1 Env Amt", ParamKind::RangePercent, -127, 127, 0, 0, "Amount base value for Mod1 is scaled by Modulator envelope level"}, ""},
    {{IndexOf(Param::Mod2EnvAmt), "Mod2 Env Amt", ParamKind::RangePercent, -127, 127, 0, 0, "Amount base value for Mod2 is scaled by Modulator envelope level"}, ""},
    {{IndexOf(Param::Mod3EnvAmt), "Mod3 Env Amt", ParamKind::RangePercent, -127, 127, 0, 0, "Amount base value for Mod3 is scaled by Modulator envelope level"}, ""},
    {{IndexOf(Param::FMRout), "FM Rout", ParamKind::FMAlgorithm, 0, 4, 0, 0, "States the order in which the modulators are applied"}, ""},
    {{IndexOf(Param::Finetune), "Finetune", ParamKind::Cents, -100, 100, 0, 0, "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )"}, ""},
};
// clang-format on

enum : uint8_t { kHeld = 0, kReleased = 1, kFree = 2 };

struct TSuperFMVoice {
    uint8_t State = kFree;
    int32_t Key = 0;
    float Velocity = 0.0f;
    float Frequency = 0.0f;
    float PhaseStep = 0.0f;
    float Phase = 0.0f;
    TEnvelope ModEnv;
    TEnvelope CarrierEnv;
};

class TRizudUdivInstrument : public Card {
public:
    TRizudUdivInstrument()
    {
        SetIdentity(*this, {"FMSynth", "Orbek Super FM - Frequency Modulation Synthesis ...", "FMOB", 1262, 30, 0, 0,
                            false, "Orbek / Koravy"});
        PoolSize = 1;
        AllVoicesOff();
    }

    bool ProcessBlock() override { return ProcessInstrumentBlock(); }

    void DeclareParameters() override
    {
        Card::DeclareParameters();
        light::DeclareRows(*this, kOrbekRows, std::size(kOrbekRows), false);
        for (int32_t i = IndexOf(Param::Mod1Depth); i <= IndexOf(Param::Finetune); ++i)
            ParamInfo(i).Randomizable = 1;
    }

    void ParameterChanged(int32_t Index) override
    {
        Card::ParameterChanged(Index);
        const int32_t v = GetParameterInt(Index);
        // Lengths in samples at the rate of this change; a later rate change keeps them.
        const int32_t samples = v * Info->SamplesPerMs;
        const auto each = [&](auto Set) {
            for (TSuperFMVoice& voice : FMVoices)
                Set(voice);
        };
        switch (Param(Index)) {
        case Param::OscAttack: each([&](TSuperFMVoice& x) { x.CarrierEnv.SetAttackTicks(samples); }); break;
        case Param::OscDecay: each([&](TSuperFMVoice& x) { x.CarrierEnv.SetDecayTicks(samples); }); break;
        case Param::OscSustainLevel:
            each([&](TSuperFMVoice& x) { x.CarrierEnv.SetSustainLevel(float(v) / 127.0f); });
            break;
        case Param::OscSustainLength: each([&](TSuperFMVoice& x) { x.CarrierEnv.SetSustainTicks(samples); }); break;
        case Param::OscRelease: each([&](TSuperFMVoice& x) { x.CarrierEnv.SetReleaseTicks(samples); }); break;
        case Param::OscWave: CarrierWave.store(int8_t(v), std::memory_order_relaxed); break;
        case Param::ModulatorWave: ModulatorWave.store(int8_t(v), std::memory_order_relaxed); break;
        case Param::ModAttack: each([&](TSuperFMVoice& x) { x.ModEnv.SetAttackTicks(samples); }); break;
        case Param::ModDecay: each([&](TSuperFMVoice& x) { x.ModEnv.SetDecayTicks(samples); }); break;
        case Param::ModSustainLevel:
            each([&](TSuperFMVoice& x) { x.ModEnv.SetSustainLevel(float(v) / 127.0f); });
            break;
        case Param::ModSustainLength: each([&](TSuperFMVoice& x) { x.ModEnv.SetSustainTicks(samples); }); break;
        case Param::ModRelease: each([&](TSuperFMVoice& x) { x.ModEnv.SetReleaseTicks(samples); }); break;
        case Param::Mod1Depth:
        case Param::Mod2Depth:
        case Param::Mod3Depth:
            Depth[size_t(Index - IndexOf(Param::Mod1Depth))].store(float(v) / 127.0f, std::memory_order_relaxed);
            break;
        case Param::Mod1EnvAmt:
        case Param::Mod2EnvAmt:
        case Param::Mod3EnvAmt:
            EnvAmount[size_t(Index - IndexOf(Param::Mod1EnvAmt))].store(float(v) / 127.0f, std::memory_order_relaxed);
            break;
        case Param::FMRout: Routing.store(int8_t(v), std::memory_order_relaxed); break;
        case Param::Finetune: FineTune.store(float(v) / 100.0f, std::memory_order_relaxed); break;
        default: break;
        }
    }

    void NoteOn(const TCardMidiEvent& Event) override
    {
        for (TSuperFMVoice& v : FMVoices) {
            if (v.State != kFree) continue;
            v.Key = Event.Number;
            v.Velocity = float(std::clamp<int32_t>(Event.Value, 0, 127)) / 127.0f;
            v.Frequency = FastNoteToHz(float(Event.Number) + FineTune.load(std::memory_order_relaxed));
            v.PhaseStep = v.Frequency * (1.0f / float(Info->SampleRate));
            v.ModEnv.Trigger();
            v.CarrierEnv.Trigger();
            v.State = kHeld;
            return;
        }
        // All four sound: the note is dropped.
    }

    void NoteOff(const TCardMidiEvent& Event) override
    {
        for (TSuperFMVoice& v : FMVoices) {
            if (v.State != kHeld || v.Key != Event.Number) continue;
            v.State = kReleased;
            v.ModEnv.Release();
            v.CarrierEnv.Release();
            return;
        }
    }

    void AllVoicesOff() override
    {
        for (TSuperFMVoice& v : FMVoices)
            v.State = kFree;
    }

    void Process() override
    {
        OutputSounding = false;
        float* out = OutputBlock(0);
        const int32_t n = Frames();
        std::fill(out, out + 2 * n, 0.0f);
        const int8_t carrier = CarrierWave.load(std::memory_order_relaxed);
        const int8_t modulator = ModulatorWave.load(std::memory_order_relaxed);
        const int8_t routing = Routing.load(std::memory_order_relaxed);
        std::array<float, 3> d0{}, a{};
        for (size_t k = 0; k < 3; ++k) {
            d0[k] = Depth[k].load(std::memory_order_relaxed);
            a[k] = EnvAmount[k].load(std::memory_order_relaxed);
        }
        for (TSuperFMVoice& v : FMVoices) {
            if (v.State == kFree) continue;
            OutputSounding = true;
            for (int32_t i = 0; i < n; ++i) {
                const float m = v.ModEnv.Next();
                const float d1 = m * a[0] + d0[0], d2 = m * a[1] + d0[1], d3 = m * a[2] + d0[2];
                const float h = CarrierPhase(routing, modulator, v.Phase, d1, d2, d3);
                float x = 0.0f;
                if (v.CarrierEnv.State == TEnvelope::kIdle)
                    v.State = kFree;
                else
                    x = WaveShapeValue(carrier, h, Random) * v.CarrierEnv.Next() * v.Velocity;
                out[2 * i] += x;
                out[2 * i + 1] += x;
                v.Phase += v.PhaseStep;
                while (v.Phase >= 1.0f)
                    v.Phase -= 1.0f;
            }
        }
    }

    // The phase the carrier reads; a term whose depth is 0 or below is left out.
    float CarrierPhase(int8_t Routing, int8_t Wave, float P, float D1, float D2, float D3)
    {
        const auto term = [&](float D, float X) { return D > 0.0f ? D * WaveShapeValue(Wave, X, Random) : 0.0f; };
        switch (Routing) {
        case 0: {
            const float t = P + term(D3, P);
            const float u = P + term(D2, t);
            return P + term(D1, u);
        }
        case 1: {
            const float t = P + term(D3, P) + term(D2, P);
            return P + term(D1, t);
        }
        case 2: return P + term(D3, P) + term(D2, P) + term(D1, P);
        case 3: {
            const float t = P + term(D3, P);
            return P + term(D2, t) + term(D1, P);
        }
        default: return P;
        }
    }

    std::array<TSuperFMVoice, 4> FMVoices;
    std::atomic<int8_t> CarrierWave{6}, ModulatorWave{6}, Routing{0};
    std::array<std::atomic<float>, 3> Depth{}, EnvAmount{};
    std::atomic<float> FineTune{0.0f};
    dsp::CardRandom Random;
};

} // namespace

TDSPPLuginX** FMSynthRizudUdivMain() { return (new TRizudUdivInstrument)->GetHandle(); }

} // namespace mono

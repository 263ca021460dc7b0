// MonoSynth: one subtractive voice of five waves through the light cards' filter.

#include <cmath>

#include "cards/mono/light_mono.h"
#include "cards/mono/mono_bases.h"
#include "cards/mono/mono_family.h"
#include "foundation/conversions.h"
#include "plugins/control_rows.h"
#include "plugins/param_kind.h"

namespace mono {

namespace {

using namespace light;

enum class Param : int32_t {
    Gain = 10,
    Tune = 11,
    Fine = 12,
    Glide = 13,
    PitchbendRange = 14,
    Attack = 15,
    Decay = 16,
    Sustain = 17,
    Release = 18,
    Wave = 19,
    Cutoff = 20,
    Q = 21,
    EnvAmt = 22,
    Distortion = 23,
    ModAmt = 24,
    ModSpd = 25,
    ModRst = 26,
    Env1DB = 27,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// clang-format off
const Row kRows[] = {
    {{P(Param::Gain), "Gain", ParamKind::Level, 0, 1000, 1000, 0, "Master Gain"}, "", 0, 0, 0, kLevelMax, 3},
    {{P(Param::Tune), "Tune", ParamKind::Decimal, -36, 36, 0, 0, "Number of semi-tones by which to adjust the pitch ."}, "", 0, 0},
    {{P(Param::Fine), "Fine", ParamKind::Cents, -100, 100, 0, 0, "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )"}, "", 0, 0},
    {{P(Param::Glide), "Glide", ParamKind::Milliseconds, 0, 5024, 100, 0, "Glide time in milliseconds"}, "", 0, 0},
    {{P(Param::PitchbendRange), "Pitchbend range", ParamKind::BendRange, 1, 36, 2, 0, "Pitchbend range in semi-tones . Half up, half down"}, "", 0, 0},
    {{P(Param::Attack), "Attack", ParamKind::Number, 0, 8096, 1, 0, "Envelope attack time"}, "", 0, 0},
    {{P(Param::Decay), "Decay", ParamKind::Number, 0, 8096, 256, 0, "Envelope decay time"}, "", 0, 0},
    {{P(Param::Sustain), "Sustain", ParamKind::Number, 0, 127, 110, 0, "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1."}, "", 0, 0},
    {{P(Param::Release), "Release", ParamKind::Number, 0, 8096, 512, 0, "Envelope release time"}, "", 0, 0},
    {{P(Param::Wave), "Wave", ParamKind::Number, 0, 32, 0, 0, "Waveform type"}, "", 0, 0},
    {{P(Param::Cutoff), "Cutoff", ParamKind::KiloHertz, 50, 22050, 2048, 0, "Cutoff Frequency"}, "", 0, 0},
    {{P(Param::Q), "Q", ParamKind::RangePercent, 1, 1300, 100, 0, "Resonance"}, "", 0, 0},
    {{P(Param::EnvAmt), "EnvAmt", ParamKind::HalfRangePercent, 0, 200, 0, 0, "Amount of envelope level to apply to cutoff"}, "", 0, 0},
    {{P(Param::Distortion), "Distortion", ParamKind::RangePercent, 0, 1000, 500, 0, "Distortion Amount"}, "", 0, 0},
    {{P(Param::ModAmt), "ModAmt", ParamKind::SignedPercent, -1000, 1000, 0, 0, "Cutoff Modulation Amount"}, "", 0, 0},
    {{P(Param::ModSpd), "ModSpd", ParamKind::RangePercent, 0, 212, 123, 0, "Cutoff Modulation Speed"}, "", 0, 0},
    {{P(Param::ModRst), "ModRst", ParamKind::OffOn, 0, 1, 0, 0, "Reset cutoff modulator on new note event"}, "", 0, 0},
    {{P(Param::Env1DB), "Env1DB", ParamKind::OffOn, 0, 1, 1, 0, "Selects a curve to use for the envelope. Linear is straight line up or down, DB Log is DB scaled level. Use DBLog for more natural sounding instrument."}, "", 0, 0},
};
// clang-format on

constexpr const char* kWaveNames[] = {"Saw", "Sine", "Square", "Triangle"};

class TMonoSynth1 : public Card, public LightFrameHolder {
public:
    TMonoSynth1()
    {
        SetIdentity(*this, {"MonoSynth", "Monophonic synthesizer", "mNoS", 1211, 28, 0, 0, false});
        // Every note played while another is held is a legato note.
        Legato = true;
        RequestPolyphony(1, false);
    }

    bool ProcessBlock() override { return ProcessInstrumentBlock(); }

    void SetInfo(TDSPRateInfo& Record) override
    {
        Card::SetInfo(Record);
        Frame.ControlCounter = -1;
    }

    void DeclareParameters() override
    {
        Card::DeclareParameters();
        light::DeclareRows(*this, kRows, std::size(kRows), false);
    }

    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override
    {
        Frame.ControlCounter = -1;
        return MakeVoice();
    }

    void StartVoice(int16_t Index) override
    {
        Card::StartVoice(Index);
        StartFrameVoice(Frame);
    }

    void ParameterChanged(int32_t Index) override
    {
        Card::ParameterChanged(Index);
        const float v = float(GetParameterInt(Index));
        switch (Index) {
        case P(Param::Gain):
            SetGain(*this, v);
            break;
        case P(Param::Tune):
        case P(Param::Fine):
            SetTune(*this);
            break;
        case P(Param::Glide):
            SetGlideSamples(*this, v * float(Info->SamplesPerMs));
            break;
        case P(Param::PitchbendRange):
            SetBendRange(*this, v);
            break;
        case P(Param::Attack):
        case P(Param::Decay):
        case P(Param::Sustain):
        case P(Param::Release):
            SetEnvelope(*this, Index, v);
            break;
        case P(Param::Wave):
            WaveType = uint8_t(v);
            break;
        case P(Param::Env1DB):
            SetEnv1Curve(int16_t(v));
            break;
        default:
            ApplyFilterParameter(Frame, Index - P(Param::Cutoff), v);
            break;
        }
    }

    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override
    {
        int32_t index = -1;
        float value = 0.0f;
        if (GetControllerTarget(index, value, X, Number, KindCode) && index == 19) {
            const int32_t w = FastRound(value);
            Text = w >= 0 && w < 4 ? kWaveNames[w] : "Noise";
            return true;
        }
        return Card::GetParameterDisplay(KindCode, Number, Text, X);
    }

    void Process() override
    {
        TLightVoice* v = BeginBlock(*this);
        if (!v) return;
        LightFrame& f = Frame;
        const int32_t period = Info->SamplesPerMs;
        if (f.ControlCounter == -1) ControlTick(*v);
        TDSPADSR& env = v->Envelope1;
        env.ProcessBlock();
        float* out = OutputBlock(0);
        float ph = v->OscPhase;
        const float t = f.ClipThreshold;
        for (int32_t i = 0; i < Frames(); ++i) {
            if (f.ControlCounter >= period) {
                ph = WrapPhase(ph);
                v->OscPhase = ph;
                ControlTick(*v);
            }
            ++f.ControlCounter;
            const float x = SynthWave(WaveType, ph, t, f.Noise[0], f.Random);
            ph += f.OscStep;
            const float y = f.Filter.Run(x);
            out[2 * i] = out[2 * i + 1] = y * f.VoiceAmplitude * CurveValue(Env1CurveTable, env.OutputBlock[i]);
        }
        v->OscPhase = WrapPhase(ph);
        if (EndVoiceIfFinished(*this, *v)) f.ControlCounter = -1;
    }

    uint8_t WaveType = 0;

private:
    void ControlTick(TLightVoice& V)
    {
        LightFrame& f = Frame;
        if (f.ControlCounter != -1) V.Age += Info->SamplesPerMs;
        f.LFOValue = f.LFO.Next();
        const float p = GlidedKey(*this, V) + TotalTune + PitchBendSemitones;
        V.GlidePitch = float(V.SoundingKey);
        const float rate = float(Info->SampleRate);
        f.Filter.SetLowPass(TickCutoff(f, V.Envelope1), f.FilterDamping, rate, float(Info->SampleRate / 2));
        f.OscStep = PitchStep(p, rate);
        f.VoiceAmplitude = V.LevelTarget;
        f.ControlCounter = 0;
    }
};

} // namespace

TDSPPLuginX** MonoSynthRizudUdivMain() { return (new TMonoSynth1)->GetHandle(); }

} // namespace mono

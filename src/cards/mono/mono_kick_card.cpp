// MonoKick: three sine operators at one pitch in a chain, the pitch swept linearly in
// semitones from FrqStart to FrqEnd at each note, the depths following the envelope.

#include <cmath>

#include "cards/mono/light_mono.h"
#include "cards/mono/mono_bases.h"
#include "cards/mono/mono_family.h"
#include "cards/mono/stereo_dc_block.h"
#include "foundation/conversions.h"
#include "plugins/param_kind.h"

namespace mono {

namespace {

using namespace light;

enum class Param : int32_t {
    Gain = 10,
    Tune,
    Fine,
    Attack,
    Decay,
    Sustain,
    Release,
    FrqStart,
    FrqEnd,
    FrqDecay,
    Distortion,
    Mod1Amt,
    Mod2Amt,
};

// clang-format off
const Row kRows[] = {
    {{IndexOf(Param::Gain), "Gain", ParamKind::Level, 0, 1000, 1000, 0, "Master gain"}, "Gain", 36, 8, 0, kLevelMax, 3},
    {{IndexOf(Param::Tune), "Tune", ParamKind::Decimal, -36, 36, 0, 0, "Master tune"}, "Tune", 36, 46},
    {{IndexOf(Param::Fine), "Fine", ParamKind::Cents, -100, 100, 0, 0, "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )"}, "Fine", 36, 84},
    {{IndexOf(Param::Attack), "Attack", ParamKind::Timecents, 0, 8096, -11959, 0, "Envelope attack time"}, "A", 36, 138, kTimecentMin, kTimecentMax, 1},
    {{IndexOf(Param::Decay), "Decay", ParamKind::Timecents, 0, 8096, -2359, 0, "Envelope decay time"}, "D", 36, 176, kTimecentMin, kTimecentMax, 1},
    {{IndexOf(Param::Sustain), "Sustain", ParamKind::Number, 0, 127, 110, 0, "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1."}, "S", 36, 214},
    {{IndexOf(Param::Release), "Release", ParamKind::Timecents, 0, 8096, -1159, 0, "Envelope release time"}, "R", 36, 252, kTimecentMin, kTimecentMax, 1},
    {{IndexOf(Param::FrqStart), "FrqStart", ParamKind::Decimal, -36, 36, 12, 0, ""}, "Frq1", 36, 350},
    {{IndexOf(Param::FrqEnd), "FrqEnd", ParamKind::Decimal, -36, 36, -12, 0, ""}, "Frq2", 36, 394},
    {{IndexOf(Param::FrqDecay), "FrqDecay", ParamKind::Timecents, 1, 4096, -4373, 0, ""}, "FrqDcy", 36, 306, kTimecentMin, kTimecentMax, 1},
    {{IndexOf(Param::Distortion), "Distortion", ParamKind::Ratio, 0, 1000, 500, 0, "Distortion Amount"}, "Dist", 36, 448},
    {{IndexOf(Param::Mod1Amt), "Mod1Amt", ParamKind::Level, -1024, 1024, 1000, 0, "Mod"}, "M1Amt", 36, 492, 0, kLevelMax, 3},
    {{IndexOf(Param::Mod2Amt), "Mod2Amt", ParamKind::Level, -1024, 1024, 1000, 0, "Mod"}, "M2Amt", 36, 536, 0, kLevelMax, 3},
};
// clang-format on

class TMonoSynth1 : public PanelCard<80>, public LightFrameHolder {
public:
    TMonoSynth1()
    {
        SetIdentity(*this, {"MonoKick", "Kick Drum", "mnoK", 1210, 23, 587, 116, true});
        RequestPolyphony(1, false);
    }

    bool ProcessBlock() override { return ProcessInstrumentBlock(); }

    void DeclareParameters() override
    {
        Card::DeclareParameters();
        light::DeclareRows(*this, kRows, std::size(kRows), true, CardPanel);
    }

    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override { return MakeVoice(); }

    void ParameterChanged(int32_t Index) override
    {
        Card::ParameterChanged(Index);
        const float real = GetParameter(Index);
        switch (Param(Index)) {
        case Param::Gain:
            SetGain(*this, real);
            break;
        case Param::Tune:
        case Param::Fine:
            SetTune(*this);
            break;
        case Param::Attack:
            SetEnvelope(*this, P(LightParam::Attack), float(TimecentsToMsInt(real)));
            break;
        case Param::Decay:
            SetEnvelope(*this, P(LightParam::Decay), float(TimecentsToMsInt(real)));
            break;
        case Param::Sustain:
            SetEnvelope(*this, P(LightParam::Sustain), float(GetParameterInt(Index)));
            break;
        case Param::Release:
            SetEnvelope(*this, P(LightParam::Release), float(TimecentsToMsInt(real)));
            break;
        case Param::FrqStart:
            SweepStart = real;
            break;
        case Param::FrqEnd:
            SweepEnd = real;
            break;
        case Param::FrqDecay:
            SweepSamples = float(TimecentsToMsInt(real) * Info->SamplesPerMs);
            SweepRecip = ReciprocalF(SweepSamples);
            break;
        case Param::Distortion:
            Frame.ClipThreshold = 1.0f - 0.001f * float(GetParameterInt(Index));
            break;
        case Param::Mod1Amt:
            Mod1Level = LevelToLin(real * 0.001f);
            break;
        case Param::Mod2Amt:
            Mod2Level = LevelToLin(real * 0.001f);
            break;
        default:
            break;
        }
    }

    void Process() override
    {
        TLightVoice* v = BeginBlock(*this);
        if (!v) return;
        LightFrame& f = Frame;
        const int32_t period = Info->SamplesPerMs;
        if (f.ControlCounter == -1) ControlTick(*v);
        float* out = OutputBlock(0);
        float ph = v->OscPhase;
        const float t = f.ClipThreshold;
        const float* env = v->Envelope1.OutputBlock;
        for (int32_t i = 0; i < Frames(); ++i) {
            if (f.ControlCounter >= period) {
                v->OscPhase = ph;
                ControlTick(*v);
            }
            ++f.ControlCounter;
            const float s1 = dsp::SinCycles(ph);
            const float s2 = dsp::SinCycles(ph + f.ModDepth[0] * s1);
            float x = dsp::SinCycles(ph + f.ModDepth[1] * s2);
            ph = WrapPhase(ph + f.OscStep);
            // Only the positive side is limited.
            if (x > t) x = t;
            out[2 * i] = out[2 * i + 1] = x * v->LevelTarget * env[i];
        }
        DCBlock.Process(out, Frames(), float(Info->SampleRate));
        v->OscPhase = ph;
        EndVoiceIfFinished(*this, *v);
    }

    float Mod1Level = 1.0f, Mod2Level = 1.0f;
    // The clip limits the positive side only: the kick carries DC.
    TStereoDCBlock DCBlock;
    float SweepStart = 12.0f, SweepEnd = -12.0f;
    float SweepSamples = 0.0f, SweepRecip = 0.0f;

private:
    void ControlTick(TLightVoice& V)
    {
        LightFrame& f = Frame;
        if (f.ControlCounter != -1) V.Age += Info->SamplesPerMs;
        V.Envelope1.ProcessBlock();
        const float s =
            float(V.Age) < SweepSamples ? SweepStart + float(V.Age) * SweepRecip * (SweepEnd - SweepStart) : SweepEnd;
        const float p = s + TotalTune + float(V.SoundingKey) + PitchBendSemitones;
        V.GlidePitch = float(V.SoundingKey);
        f.OscStep = PitchStep(p, float(Info->SampleRate));
        const float e0 = V.Envelope1.OutputBlock[0];
        f.ModDepth[0] = Mod1Level * e0;
        f.ModDepth[1] = Mod2Level * e0;
        f.ControlCounter = 0;
    }
};

} // namespace

TDSPPLuginX** MonoKickRizudUdivMain() { return (new TMonoSynth1)->GetHandle(); }

} // namespace mono

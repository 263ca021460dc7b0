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

// clang-format off
const Row kRows[] = {
    {{10, "Gain", ParamKind::Level, 0, 1000, 1000, 0, "Master gain"}, "Gain", 36, 8, 0, kLevelMax, 3},
    {{11, "Tune", ParamKind::Decimal, -36, 36, 0, 0, "Master tune"}, "Tune", 36, 46},
    {{12, "Fine", ParamKind::Cents, -100, 100, 0, 0, "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )"}, "Fine", 36, 84},
    {{13, "Attack", ParamKind::Timecents, 0, 8096, -11959, 0, "Envelope attack time"}, "A", 36, 138, kTimecentMin, kTimecentMax, 1},
    {{14, "Decay", ParamKind::Timecents, 0, 8096, -2359, 0, "Envelope decay time"}, "D", 36, 176, kTimecentMin, kTimecentMax, 1},
    {{15, "Sustain", ParamKind::Number, 0, 127, 110, 0, "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1."}, "S", 36, 214},
    {{16, "Release", ParamKind::Timecents, 0, 8096, -1159, 0, "Envelope release time"}, "R", 36, 252, kTimecentMin, kTimecentMax, 1},
    {{17, "FrqStart", ParamKind::Decimal, -36, 36, 12, 0, ""}, "Frq1", 36, 350},
    {{18, "FrqEnd", ParamKind::Decimal, -36, 36, -12, 0, ""}, "Frq2", 36, 394},
    {{19, "FrqDecay", ParamKind::Timecents, 1, 4096, -4373, 0, ""}, "FrqDcy", 36, 306, kTimecentMin, kTimecentMax, 1},
    {{20, "Distortion", ParamKind::Ratio, 0, 1000, 500, 0, "Distortion Amount"}, "Dist", 36, 448},
    {{21, "Mod1Amt", ParamKind::Level, -1024, 1024, 1000, 0, "Mod"}, "M1Amt", 36, 492, 0, kLevelMax, 3},
    {{22, "Mod2Amt", ParamKind::Level, -1024, 1024, 1000, 0, "Mod"}, "M2Amt", 36, 536, 0, kLevelMax, 3},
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
        switch (Index) {
        case 10:
            SetGain(*this, real);
            break;
        case 11:
        case 12:
            SetTune(*this);
            break;
        case 13:
        case 14:
        case 16:
            // Attack, decay and release stand at 13, 14 and 16 here.
            SetEnvelope(*this, Index == 13 ? 15 : Index == 14 ? 16 : 18, float(TimecentsToMsInt(real)));
            break;
        case 15:
            SetEnvelope(*this, 17, float(GetParameterInt(15)));
            break;
        case 17:
            SweepStart = real;
            break;
        case 18:
            SweepEnd = real;
            break;
        case 19:
            SweepSamples = float(TimecentsToMsInt(real) * Info->SamplesPerMs);
            SweepRecip = ReciprocalF(SweepSamples);
            break;
        case 20:
            Frame.ClipThreshold = 1.0f - 0.001f * float(GetParameterInt(20));
            break;
        case 21:
            Mod1Level = LevelToLin(real * 0.001f);
            break;
        case 22:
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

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

// Host settings become card-wide fields in ParameterChanged, and Process turns those fields into
// sound. Process cuts each block into runs at its events and hands them to Render, which works
// sample by sample and calls ControlTick once per millisecond. A tick moves the note's clock and
// has TakeTickValues compute one phase step and two modulation depths, which then hold until the
// next tick. A controller event calls TakeTickValues directly, so pitch and depth change at its
// frame while the tick grid stays put.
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
    {{.Index = IndexOf(Param::Gain), .Name = "Gain", .Kind = ParamKind::Level, .Min = 0, .Max = 1000, .Default = 1000, .Randomizable = 0, .Hint = "Master gain"}, {.Label = "Gain", .Top = 36, .Left = 8, .RealMax = kLevelMax, .DisplayMode = 3}},
    {{.Index = IndexOf(Param::Tune), .Name = "Tune", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = "Master tune"}, {.Label = "Tune", .Top = 36, .Left = 46}},
    {{.Index = IndexOf(Param::Fine), .Name = "Fine", .Kind = ParamKind::Cents, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )"}, {.Label = "Fine", .Top = 36, .Left = 84}},
    {{.Index = IndexOf(Param::Attack), .Name = "Attack", .Kind = ParamKind::Timecents, .Min = 0, .Max = 8096, .Default = -11959, .Randomizable = 0, .Hint = "Envelope attack time"}, {.Label = "A", .Top = 36, .Left = 138, .RealMin = kTimecentMin, .RealMax = kTimecentMax, .DisplayMode = 1}},
    {{.Index = IndexOf(Param::Decay), .Name = "Decay", .Kind = ParamKind::Timecents, .Min = 0, .Max = 8096, .Default = -2359, .Randomizable = 0, .Hint = "Envelope decay time"}, {.Label = "D", .Top = 36, .Left = 176, .RealMin = kTimecentMin, .RealMax = kTimecentMax, .DisplayMode = 1}},
    {{.Index = IndexOf(Param::Sustain), .Name = "Sustain", .Kind = ParamKind::Number, .Min = 0, .Max = 127, .Default = 110, .Randomizable = 0, .Hint = "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1."}, {.Label = "S", .Top = 36, .Left = 214}},
    {{.Index = IndexOf(Param::Release), .Name = "Release", .Kind = ParamKind::Timecents, .Min = 0, .Max = 8096, .Default = -1159, .Randomizable = 0, .Hint = "Envelope release time"}, {.Label = "R", .Top = 36, .Left = 252, .RealMin = kTimecentMin, .RealMax = kTimecentMax, .DisplayMode = 1}},
    {{.Index = IndexOf(Param::FrqStart), .Name = "FrqStart", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 12, .Randomizable = 0, .Hint = ""}, {.Label = "Frq1", .Top = 36, .Left = 350}},
    {{.Index = IndexOf(Param::FrqEnd), .Name = "FrqEnd", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = -12, .Randomizable = 0, .Hint = ""}, {.Label = "Frq2", .Top = 36, .Left = 394}},
    {{.Index = IndexOf(Param::FrqDecay), .Name = "FrqDecay", .Kind = ParamKind::Timecents, .Min = 1, .Max = 4096, .Default = -4373, .Randomizable = 0, .Hint = ""}, {.Label = "FrqDcy", .Top = 36, .Left = 306, .RealMin = kTimecentMin, .RealMax = kTimecentMax, .DisplayMode = 1}},
    {{.Index = IndexOf(Param::Distortion), .Name = "Distortion", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1000, .Default = 500, .Randomizable = 0, .Hint = "Distortion Amount"}, {.Label = "Dist", .Top = 36, .Left = 448}},
    {{.Index = IndexOf(Param::Mod1Amt), .Name = "Mod1Amt", .Kind = ParamKind::Level, .Min = -1024, .Max = 1024, .Default = 1000, .Randomizable = 0, .Hint = "Mod"}, {.Label = "M1Amt", .Top = 36, .Left = 492, .RealMax = kLevelMax, .DisplayMode = 3}},
    {{.Index = IndexOf(Param::Mod2Amt), .Name = "Mod2Amt", .Kind = ParamKind::Level, .Min = -1024, .Max = 1024, .Default = 1000, .Randomizable = 0, .Hint = "Mod"}, {.Label = "M2Amt", .Top = 36, .Left = 536, .RealMax = kLevelMax, .DisplayMode = 3}},
};
// clang-format on

class TMonoSynth1 : public PanelCard<80>, public LightFrameHolder {
public:
    TMonoSynth1()
    {
        SetIdentity(*this, {"MonoKick", "Kick Drum", "mnoK", 1210, 23, 587, 116, true});
        // One voice at most: the tick counter, phase step, depths, TickLevel and DC filter belong
        // to the card, so a second voice would overwrite the first one's values.
        RequestPolyphony(1, false);
        SplitsAtEvents = true;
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
        // Tune and Fine share one call that is passed no value. The result reaches the sound
        // through TotalTune, read whenever tick values are taken.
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
        // Sweep length is kept in samples, the unit of the voice's Age. At 44 samples per
        // millisecond, 100 ms gives 4400.
        case Param::FrqDecay:
            SweepSamples = float(TimecentsToMsInt(real) * Info->SamplesPerMs);
            SweepRecip = ReciprocalF(SweepSamples);
            break;
        case Param::Distortion:
            // A setting of 0 gives a threshold of 1, which a sine never exceeds, so nothing is
            // clipped. 500 cuts positive peaks at 0.5, and 1000 removes the positive half
            // entirely.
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
        BeginSplitBlock(*this);
        RenderAtEvents([this](int32_t From, int32_t To) { Render(From, To); },
                       [this] {
                           // The callback can run with no voice sounding, hence the test. Without
                           // this call a pitch bend would wait for the next tick, up to a
                           // millisecond.
                           if (TLightVoice* v = SoundingVoice(*this)) TakeTickValues(*v);
                       });
        // The whole block once any run sounded, as when it ran in one.
        if (OutputSounding) DCBlock.Process(OutputBlock(0), Frames(), float(Info->SampleRate));
    }

    // Peak modulation depths: the first scales operator one into operator two, the second scales
    // operator two into the output operator. Both are multiplied by the envelope level at the
    // tick.
    float Mod1Level = 1.0f, Mod2Level = 1.0f;
    // The clip limits the positive side only: the kick carries DC.
    TStereoDCBlock DCBlock;
    // Semitones relative to the played key, not absolute pitches.
    float SweepStart = 12.0f, SweepEnd = -12.0f;
    // The reciprocal is stored so a tick multiplies instead of dividing.
    float SweepSamples = 0.0f, SweepRecip = 0.0f;

private:
    void Render(int32_t From, int32_t To)
    {
        TLightVoice* v = StartSplitRun(*this);
        if (!v) return;
        LightFrame& f = Frame;
        const int32_t period = Info->SamplesPerMs;
        // The envelope runs by the sample, so a run that starts or ends at an event reads
        // the levels the whole block would.
        v->Envelope1.ProcessSpan(From, To);
        // Indexed by frame within the block, not within the run, so a run's first level is
        // env[From].
        const float* env = v->Envelope1.OutputBlock;
        // -1 means the note has had no tick yet. This first one must come before the loop, or the
        // opening samples would use the step and depths left by earlier sound.
        if (f.ControlCounter == -1) ControlTick(*v, env[From]);
        float* out = OutputBlock(0);
        float ph = v->OscPhase;
        const float t = f.ClipThreshold;
        for (int32_t i = From; i < To; ++i) {
            // The counter carries over from run to run, so ticks keep their spacing however events
            // cut the block. With a period of 44, they fall 0, 44 and 88 samples into the note.
            if (f.ControlCounter >= period) {
                v->OscPhase = ph;
                ControlTick(*v, env[i]);
            }
            ++f.ControlCounter;
            const float s1 = dsp::SinCycles(ph);
            // All three operators read the same phase. Modulation is added to it as a fraction of
            // a cycle and never accumulates, so it cannot detune the note.
            const float s2 = dsp::SinCycles(ph + f.ModDepth[0] * s1);
            float x = dsp::SinCycles(ph + f.ModDepth[1] * s2);
            ph = WrapPhase(ph + f.OscStep);
            // Only the positive side is limited.
            if (x > t) x = t;
            // Loudness follows the envelope at every sample, while the depths above hold their
            // tick's level. The two channels are interleaved and identical.
            out[2 * i] = out[2 * i + 1] = x * v->LevelTarget * env[i];
        }
        // Saved so the next run continues the wave without a jump.
        v->OscPhase = ph;
        EndVoiceIfFinished(*this, *v);
    }

    // Level is the envelope's at the tick's frame.
    void ControlTick(TLightVoice& V, float Level)
    {
        LightFrame& f = Frame;
        // The first tick leaves Age alone, so the sweep begins exactly at FrqStart. Later ticks
        // add the period just played.
        if (f.ControlCounter != -1) V.Age += Info->SamplesPerMs;
        // Age and TickLevel must both be up to date before TakeTickValues, which reads them.
        TickLevel = Level;
        TakeTickValues(V);
        V.GlidePitch = float(V.SoundingKey);
        f.ControlCounter = 0;
    }

    // What a tick takes from the card's settings; a controller inside the block takes them
    // again at its frame, the tick's time and level staying where they are.
    void TakeTickValues(const TLightVoice& V)
    {
        LightFrame& f = Frame;
        // With a sweep from 12 to -12 over 4400 samples, Age 1100 gives 12 + 0.25 * -24 = 6
        // semitones. A zero-length sweep fails the comparison and goes straight to SweepEnd, so
        // its reciprocal is never used.
        const float s =
            float(V.Age) < SweepSamples ? SweepStart + float(V.Age) * SweepRecip * (SweepEnd - SweepStart) : SweepEnd;
        const float p = s + TotalTune + float(V.SoundingKey) + PitchBendSemitones;
        f.OscStep = PitchStep(p, float(Info->SampleRate));
        f.ModDepth[0] = Mod1Level * TickLevel;
        f.ModDepth[1] = Mod2Level * TickLevel;
    }

    // Envelope level at the last tick, kept so that a controller between ticks recomputes the
    // depths from the same level.
    float TickLevel = 0.0f;
};

} // namespace

// Each call creates a separate card, and only its handle leaves here; nothing in this function
// keeps or frees the object.
TDSPPLuginX** MonoKickRizudUdivMain() { return (new TMonoSynth1)->GetHandle(); }

} // namespace mono

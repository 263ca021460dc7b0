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

// Plays one monophonic voice: a waveform sample goes through a filter, is scaled by a level and an
// envelope curve, and is written equally to both output channels. Parameter changes are stored in
// the card and its Frame, and a control tick every SamplesPerMs samples turns these settings into
// filter coefficients, an oscillator step and an amplitude, which the sample loop reads. Process
// splits the block into runs at events, and the tick's values are taken again without advancing
// its time. ControlCounter set to -1 asks for a tick before the next sample, so whatever makes the
// current values stale must set it.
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
// Has to stay constexpr, because ParameterChanged uses its results as case labels.
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// clang-format off
const Row kRows[] = {
    {{.Index = P(Param::Gain), .Name = "Gain", .Kind = ParamKind::Level, .Min = 0, .Max = 1000, .Default = 1000, .Randomizable = 0, .Hint = "Master Gain"}, {.Label = "", .Top = 0, .Left = 0, .RealMax = kLevelMax, .DisplayMode = 3}},
    {{.Index = P(Param::Tune), .Name = "Tune", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = "Number of semi-tones by which to adjust the pitch ."}, {.Label = "", .Top = 0, .Left = 0}},
    {{.Index = P(Param::Fine), .Name = "Fine", .Kind = ParamKind::Cents, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )"}, {.Label = "", .Top = 0, .Left = 0}},
    {{.Index = P(Param::Glide), .Name = "Glide", .Kind = ParamKind::Milliseconds, .Min = 0, .Max = 5024, .Default = 100, .Randomizable = 0, .Hint = "Glide time in milliseconds"}, {.Label = "", .Top = 0, .Left = 0}},
    {{.Index = P(Param::PitchbendRange), .Name = "Pitchbend range", .Kind = ParamKind::BendRange, .Min = 1, .Max = 36, .Default = 2, .Randomizable = 0, .Hint = "Pitchbend range in semi-tones . Half up, half down"}, {.Label = "", .Top = 0, .Left = 0}},
    {{.Index = P(Param::Attack), .Name = "Attack", .Kind = ParamKind::Number, .Min = 0, .Max = 8096, .Default = 1, .Randomizable = 0, .Hint = "Envelope attack time"}, {.Label = "", .Top = 0, .Left = 0}},
    {{.Index = P(Param::Decay), .Name = "Decay", .Kind = ParamKind::Number, .Min = 0, .Max = 8096, .Default = 256, .Randomizable = 0, .Hint = "Envelope decay time"}, {.Label = "", .Top = 0, .Left = 0}},
    {{.Index = P(Param::Sustain), .Name = "Sustain", .Kind = ParamKind::Number, .Min = 0, .Max = 127, .Default = 110, .Randomizable = 0, .Hint = "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1."}, {.Label = "", .Top = 0, .Left = 0}},
    {{.Index = P(Param::Release), .Name = "Release", .Kind = ParamKind::Number, .Min = 0, .Max = 8096, .Default = 512, .Randomizable = 0, .Hint = "Envelope release time"}, {.Label = "", .Top = 0, .Left = 0}},
    {{.Index = P(Param::Wave), .Name = "Wave", .Kind = ParamKind::Number, .Min = 0, .Max = 32, .Default = 0, .Randomizable = 0, .Hint = "Waveform type"}, {.Label = "", .Top = 0, .Left = 0}},
    {{.Index = P(Param::Cutoff), .Name = "Cutoff", .Kind = ParamKind::KiloHertz, .Min = 50, .Max = 22050, .Default = 2048, .Randomizable = 0, .Hint = "Cutoff Frequency"}, {.Label = "", .Top = 0, .Left = 0}},
    {{.Index = P(Param::Q), .Name = "Q", .Kind = ParamKind::RangePercent, .Min = 1, .Max = 1300, .Default = 100, .Randomizable = 0, .Hint = "Resonance"}, {.Label = "", .Top = 0, .Left = 0}},
    {{.Index = P(Param::EnvAmt), .Name = "EnvAmt", .Kind = ParamKind::HalfRangePercent, .Min = 0, .Max = 200, .Default = 0, .Randomizable = 0, .Hint = "Amount of envelope level to apply to cutoff"}, {.Label = "", .Top = 0, .Left = 0}},
    {{.Index = P(Param::Distortion), .Name = "Distortion", .Kind = ParamKind::RangePercent, .Min = 0, .Max = 1000, .Default = 500, .Randomizable = 0, .Hint = "Distortion Amount"}, {.Label = "", .Top = 0, .Left = 0}},
    {{.Index = P(Param::ModAmt), .Name = "ModAmt", .Kind = ParamKind::SignedPercent, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Cutoff Modulation Amount"}, {.Label = "", .Top = 0, .Left = 0}},
    {{.Index = P(Param::ModSpd), .Name = "ModSpd", .Kind = ParamKind::RangePercent, .Min = 0, .Max = 212, .Default = 123, .Randomizable = 0, .Hint = "Cutoff Modulation Speed"}, {.Label = "", .Top = 0, .Left = 0}},
    {{.Index = P(Param::ModRst), .Name = "ModRst", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Reset cutoff modulator on new note event"}, {.Label = "", .Top = 0, .Left = 0}},
    {{.Index = P(Param::Env1DB), .Name = "Env1DB", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Selects a curve to use for the envelope. Linear is straight line up or down, DB Log is DB scaled level. Use DBLog for more natural sounding instrument."}, {.Label = "", .Top = 0, .Left = 0}},
};
// clang-format on

constexpr const char* kWaveNames[] = {"Saw", "Sine", "Square", "Triangle"};

// Oscillator step, filter, LFO and tick counter sit in one Frame per card, not per voice. That
// holds only while the card has a single voice; a second one would overwrite them.
class TMonoSynth1 : public Card, public LightFrameHolder {
public:
    TMonoSynth1()
    {
        SetIdentity(*this, {"MonoSynth", "Monophonic synthesizer", "mNoS", 1211, 28, 0, 0, false});
        // Every note played while another is held is a legato note.
        Legato = true;
        // Render assigns its output instead of adding to it, which also relies on this single
        // voice.
        RequestPolyphony(1, false);
        SplitsAtEvents = true;
    }

    bool ProcessBlock() override { return ProcessInstrumentBlock(); }

    void SetInfo(TDSPRateInfo& Record) override
    {
        Card::SetInfo(Record);
        // The oscillator step and filter coefficients were worked out for the old sample rate; -1
        // has them recomputed before the next sample is made.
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
        // The base class handles the change first, and the value is read back from the card only
        // afterwards.
        Card::ParameterChanged(Index);
        const float v = float(GetParameterInt(Index));
        switch (Index) {
        case P(Param::Gain):
            SetGain(*this, v);
            break;
        case P(Param::Tune):
        case P(Param::Fine):
            // Either parameter leads here and no value is passed, so SetTune has to work from what
            // the card holds.
            SetTune(*this);
            break;
        case P(Param::Glide):
            // Milliseconds to samples: with 44 samples per millisecond, the default of 100 gives
            // 4400.
            SetGlideSamples(*this, v * float(Info->SamplesPerMs));
            break;
        case P(Param::PitchbendRange):
            SetBendRange(*this, v);
            break;
        case P(Param::Attack):
        case P(Param::Decay):
        case P(Param::Sustain):
        case P(Param::Release):
            // SetEnvelope gets the parameter number itself, 15 to 18, not an offset as the filter
            // call below does.
            SetEnvelope(*this, Index, v);
            break;
        case P(Param::Wave):
            WaveType = uint8_t(v);
            break;
        case P(Param::Env1DB):
            SetEnv1Curve(int16_t(v));
            break;
        default:
            // Cutoff to ModRst arrive as offsets 0 to 6, for example Distortion as 23 - 20 = 3.
            // Their numbers in Param must therefore stay consecutive and in this order.
            ApplyFilterParameter(Frame, Index - P(Param::Cutoff), v);
            break;
        }
    }

    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override
    {
        int32_t index = -1;
        float value = 0.0f;
        // The call fills index and value, so it must come before the test of index; 19 is
        // Param::Wave.
        if (GetControllerTarget(index, value, X, Number, KindCode) && index == 19) {
            const int32_t w = FastRound(value);
            // The value is rounded first, so 1.4 shows Sine, while 3.6 becomes 4 and shows Noise,
            // as does everything else outside 0 to 3.
            Text = w >= 0 && w < 4 ? kWaveNames[w] : "Noise";
            return true;
        }
        return Card::GetParameterDisplay(KindCode, Number, Text, X);
    }

    void Process() override
    {
        BeginSplitBlock(*this);
        RenderAtEvents([this](int32_t From, int32_t To) { Render(From, To); },
                       [this] {
                           // An event can fall where no voice sounds, hence the test.
                           if (TLightVoice* v = SoundingVoice(*this)) TakeTickValues(*v);
                       });
    }

    uint8_t WaveType = 0;

private:
    // Renders frames From up to but not including To, counted from the start of the block. A block
    // may take several calls, so phase and tick counter are carried over in the voice and Frame.
    void Render(int32_t From, int32_t To)
    {
        TLightVoice* v = StartSplitRun(*this);
        if (!v) return;
        LightFrame& f = Frame;
        const int32_t period = Info->SamplesPerMs;
        // A pending tick must run before the loop, since OscStep and VoiceAmplitude may be unset
        // or belong to an earlier voice.
        if (f.ControlCounter == -1) ControlTick(*v);
        TDSPADSR& env = v->Envelope1;
        // Fills the envelope's OutputBlock for the whole run in advance; the loop reads it at the
        // same index i as the output frame.
        env.ProcessSpan(From, To);
        float* out = OutputBlock(0);
        float ph = v->OscPhase;
        const float t = f.ClipThreshold;
        for (int32_t i = From; i < To; ++i) {
            // The counter is tested before it is incremented, so exactly period samples lie
            // between two ticks.
            if (f.ControlCounter >= period) {
                // The phase is wrapped only at ticks and at the end of a run, so SynthWave also
                // receives phases past one cycle.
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
        // When the voice has ended, the next one begins with a fresh tick that adds nothing to its
        // Age.
        if (EndVoiceIfFinished(*this, *v)) f.ControlCounter = -1;
    }

    void ControlTick(TLightVoice& V)
    {
        LightFrame& f = Frame;
        // Age counts time already played, so the tick that opens a voice or follows a reset adds
        // none.
        if (f.ControlCounter != -1) V.Age += Info->SamplesPerMs;
        f.LFOValue = f.LFO.Next();
        V.GlidePitch = float(V.SoundingKey);
        // Comes after the LFO and GlidePitch updates, because it hands the frame and the voice to
        // the cutoff and glide calculations.
        TakeTickValues(V);
        f.ControlCounter = 0;
    }

    // What a tick takes from the card's settings; a controller inside the block takes them
    // again at its frame, the tick's time and LFO staying where they are.
    void TakeTickValues(TLightVoice& V)
    {
        LightFrame& f = Frame;
        const float rate = float(Info->SampleRate);
        f.Filter.SetLowPass(TickCutoff(f, V.Envelope1), f.FilterDamping, rate, float(Info->SampleRate / 2));
        // The pitch terms are summed in semitones before conversion: key 60 with a bend of 2 and
        // no tuning gives 62. The step is per sample, so it depends on the rate.
        f.OscStep = PitchStep(GlidedKey(*this, V) + TotalTune + PitchBendSemitones, rate);
        f.VoiceAmplitude = V.LevelTarget;
    }
};

} // namespace

// Only the handle leaves this function and the card is not deleted here, so its lifetime is
// managed through that handle.
TDSPPLuginX** MonoSynthRizudUdivMain() { return (new TMonoSynth1)->GetHandle(); }

} // namespace mono

// MonoFM: four sine operators at one pitch in a chain, the three depths following the
// envelope and a second LFO, through the light filter. It keeps one voice slot of its own and
// plays legato without retriggering while a note is held.

#include <algorithm>
#include <cmath>

#include "cards/mono/light_mono.h"
#include "cards/mono/mono_bases.h"
#include "cards/mono/mono_family.h"
#include "foundation/conversions.h"
#include "plugins/param_kind.h"

namespace mono {

namespace {

using namespace light;

constexpr float kNoGlide = -1000.0f;

enum class Param : int32_t {
    Gain = 10,
    Tune,
    Fine,
    Glide,
    BendRange,
    Attack,
    Decay,
    Sustain,
    Release,
    Cutoff,
    Q,
    EnvAmt,
    Distortion,
    ModAmt,
    ModSpd,
    ModRst,
    Mod1Amt,
    Mod2Amt,
    Mod3Amt,
    Mod1ModAmt,
    Mod2ModAmt,
    Mod3ModAmt,
    ModModAmt,
    ModModSpd,
    ModModRst,
    Env1DB,
};

// clang-format off
const Row kRows[] = {
    {{IndexOf(Param::Gain), "Gain", ParamKind::Level, 0, 1000, 1000, 0, "Master gain , useful for faint instruments that need lots of volume"}, "Gain", 36, 8, 0, kLevelMax, 3},
    {{IndexOf(Param::Tune), "Tune", ParamKind::Decimal, -36, 36, 0, 0, "Master tune, saves lots of manual transposing"}, "Tune", 36, 46},
    {{IndexOf(Param::Fine), "Fine", ParamKind::Cents, -100, 100, 0, 0, "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )"}, "Fine", 36, 84},
    {{IndexOf(Param::Glide), "Glide", ParamKind::Timecents, 0, 5024, -3986, 0, "Glide time in milliseconds"}, "Glide", 36, 122, kTimecentMin, kTimecentMax, 1},
    {{IndexOf(Param::BendRange), "Pitchbend range", ParamKind::BendRange, 1, 36, 2, 0, "Pitchbend range in semi-tones . Half up, half down"}, "Bend*", 36, 160},
    {{IndexOf(Param::Attack), "Attack", ParamKind::Timecents, 0, 8096, -11959, 0, "Envelope attack time"}, "A", 36, 214, kTimecentMin, kTimecentMax, 1},
    {{IndexOf(Param::Decay), "Decay", ParamKind::Timecents, 0, 10144, -2359, 0, "Envelope decay time"}, "D", 36, 252, kTimecentMin, kTimecentMax, 1},
    {{IndexOf(Param::Sustain), "Sustain", ParamKind::Number, 0, 127, 110, 0, "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1."}, "S", 36, 290},
    {{IndexOf(Param::Release), "Release", ParamKind::Timecents, 0, 12192, -1159, 0, "Envelope release time"}, "R", 36, 328, kTimecentMin, kTimecentMax, 1},
    // Four pixels right of 8: its kilohertz text is wider than the knob and was cut at the edge.
    {{IndexOf(Param::Cutoff), "Cutoff", ParamKind::KiloHertz, 50, 22050, 2048, 0, "Cutoff Frequency"}, "FltC", 102, 12},
    {{IndexOf(Param::Q), "Q", ParamKind::Ratio, 1, 1300, 100, 0, "Resonance"}, "FltQ", 102, 46},
    {{IndexOf(Param::EnvAmt), "EnvAmt", ParamKind::Thousandths, 0, 200, 0, 0, "Amount of envelope level to apply to cutoff"}, "FltEnv", 102, 84},
    {{IndexOf(Param::Distortion), "Distortion", ParamKind::Ratio, 0, 1000, 500, 0, "Distortion Amount"}, "Dist", 102, 122},
    {{IndexOf(Param::ModAmt), "ModAmt", ParamKind::Bipolar, -1000, 1000, 0, 0, "Cutoff Modulation Amount"}, "Mod+", 102, 176},
    {{IndexOf(Param::ModSpd), "ModSpd", ParamKind::Ratio, 0, 212, 123, 0, "Cutoff Modulation Speed"}, "Mod*", 102, 218},
    {{IndexOf(Param::ModRst), "ModRst", ParamKind::OffOn, 0, 1, 0, 0, "Reset cutoff modulator on new note event"}, "ModRst", 102, 260},
    {{IndexOf(Param::Mod1Amt), "Mod1Amt", ParamKind::Level, -1000, 1000, 0, 0, "Modulation Amount"}, "Mod1+", 168, 8, -kLevelMax, kLevelMax, 3},
    {{IndexOf(Param::Mod2Amt), "Mod2Amt", ParamKind::Level, -1000, 1000, 0, 0, "Modulation Amount"}, "Mod2+", 168, 52, -kLevelMax, kLevelMax, 3},
    {{IndexOf(Param::Mod3Amt), "Mod3Amt", ParamKind::Level, -1000, 1000, 0, 0, "Modulation Amount"}, "Mod3+", 168, 96, -kLevelMax, kLevelMax, 3},
    {{IndexOf(Param::Mod1ModAmt), "Mod1ModAmt", ParamKind::Level, -1000, 1000, 0, 0, "Modulation Modulation Amount"}, "Mod1++", 168, 140, -kLevelMax, kLevelMax, 3},
    {{IndexOf(Param::Mod2ModAmt), "Mod2ModAmt", ParamKind::Level, -1000, 1000, 0, 0, "Modulation Modulation Amount"}, "Mod2++", 168, 184, -kLevelMax, kLevelMax, 3},
    {{IndexOf(Param::Mod3ModAmt), "Mod3ModAmt", ParamKind::Level, -1000, 1000, 0, 0, "Modulation Modulation Amount"}, "Mod3++", 168, 228, -kLevelMax, kLevelMax, 3},
    {{IndexOf(Param::ModModAmt), "ModModAmt", ParamKind::Bipolar, -1000, 1000, 0, 0, "Cutoff ModModulation Amount"}, "Mod++", 102, 302},
    {{IndexOf(Param::ModModSpd), "ModModSpd", ParamKind::Ratio, 0, 212, 123, 0, "Cutoff ModModulation Speed"}, "Mod+*", 102, 344},
    {{IndexOf(Param::ModModRst), "ModModRst", ParamKind::OffOn, 0, 1, 0, 0, "Reset cutoff ModModulator on new note event"}, "Mod+Rst", 102, 386},
    {{IndexOf(Param::Env1DB), "Env1DB", ParamKind::OffOn, 0, 1, 1, 0, "Selects a curve to use for the envelope. Linear is straight line up or down, DB Log is DB scaled level. Use DBLog for more natural sounding instrument."}, "DB", 36, 366},
};
// clang-format on

// The card's one voice.
struct VoiceSlot {
    uint8_t State = kVoiceFree;
    int32_t SamplesSinceStart = 0;
    float Velocity = 0.0f;
    int32_t Key = 48;
    float GlideStartPitch = kNoGlide;
    float LastPitch = kNoGlide;
    TDSPADSR AmpEnvelope;
    float OscPhase = 0.001f;
    float OscStep = 0.0f;
};

class TMonoSynth1 : public PanelCard<260>, public LightFrameHolder {
public:
    TMonoSynth1()
    {
        SetIdentity(*this, {"MonoFM", "Monophonic FM synthesizer", "mnFM", 1324, 36, 467, 286, true});
        Slot.AmpEnvelope.SetBuffered(true);
        PoolSize = 1;
        AllVoicesOff();
    }

    bool ProcessBlock() override { return ProcessInstrumentBlock(); }

    void SetInfo(TDSPRateInfo& Record) override
    {
        Card::SetInfo(Record);
        Slot.AmpEnvelope.SetInfo(Record);
        Frame.ControlCounter = -1;
    }

    void DeclareParameters() override
    {
        Card::DeclareParameters();
        light::DeclareRows(*this, kRows, std::size(kRows), true, CardPanel);
    }

    void AllVoicesOff() override
    {
        // A voice cut here no longer counts as sounding.
        if (Slot.State != kVoiceFree && SoundingCount > 0) --SoundingCount;
        Slot.State = kVoiceFree;
        Slot.SamplesSinceStart = 0;
        Slot.AmpEnvelope.Kill();
        Slot.Key = 48;
        Slot.GlideStartPitch = 48.0f;
        Slot.LastPitch = kNoGlide;
    }

    void NoteOn(const TCardMidiEvent& Event) override
    {
        cards::PluginLock lock(*this);
        const bool held = Slot.State == kVoiceHeld;
        const bool wasFree = Slot.State == kVoiceFree;
        Slot.Velocity = float(std::clamp<int32_t>(Event.Value, 0, 127)) / 127.0f;
        if (!LegatoOn || !held) {
            Slot.AmpEnvelope.Restart(Slot.Velocity);
            Slot.OscPhase = 0.001f;
        }
        Slot.State = kVoiceHeld;
        Slot.Key = std::clamp<int32_t>(Event.Number, 0, 127);
        Slot.GlideStartPitch = Slot.LastPitch;
        if (Slot.GlideStartPitch == kNoGlide) Slot.GlideStartPitch = Slot.LastPitch = float(Slot.Key);
        if (Frame.LFO.ResetOnNote) Frame.LFO.Phase = 0.001f;
        if (ModLFO.ResetOnNote) ModLFO.Phase = 0.001f;
        Frame.ControlCounter = -1;
        Slot.SamplesSinceStart = 0;
        // A note that takes over a sounding one is counted already.
        if (wasFree) ++SoundingCount;
    }

    void NoteOff(const TCardMidiEvent& Event) override
    {
        cards::PluginLock lock(*this);
        if (Slot.State != kVoiceHeld || Slot.Key != Event.Number) return;
        Slot.AmpEnvelope.Reset();
        Slot.State = kVoiceReleased;
    }

    void ParameterChanged(int32_t Index) override
    {
        Card::ParameterChanged(Index);
        const float v = float(GetParameterInt(Index));
        switch (Param(Index)) {
        case Param::Gain:
            CardGain = LevelToLin(v * 0.001f);
            break;
        case Param::Tune:
        case Param::Fine:
            SetTune(*this);
            break;
        case Param::Glide:
            SetGlideSamples(*this, float(TimecentsToMsInt(v) * Info->SamplesPerMs));
            break;
        case Param::BendRange:
            SetBendRange(*this, v);
            break;
        case Param::Attack:
            Slot.AmpEnvelope.SetAttack(float(TimecentsToMsInt(v)));
            break;
        case Param::Decay:
            Slot.AmpEnvelope.SetDecay(float(TimecentsToMsInt(v)));
            break;
        case Param::Sustain:
            Slot.AmpEnvelope.SetSustain(v / 127.0f);
            break;
        case Param::Release:
            Slot.AmpEnvelope.SetRelease(float(TimecentsToMsInt(v)));
            break;
        case Param::Mod1Amt:
        case Param::Mod2Amt:
        case Param::Mod3Amt:
            ModLevel[size_t(Index - IndexOf(Param::Mod1Amt))] = LevelToLin(v * 0.001f);
            break;
        case Param::Mod1ModAmt:
        case Param::Mod2ModAmt:
        case Param::Mod3ModAmt:
            ModModLevel[size_t(Index - IndexOf(Param::Mod1ModAmt))] = LevelToLin(v * 0.001f);
            break;
        case Param::ModModAmt:
            ModLFO.Depth = 0.001f * v;
            break;
        case Param::ModModSpd:
            ModLFO.Step = CutoffLFO::StepFor(v);
            break;
        case Param::ModModRst:
            ModLFO.ResetOnNote = v == 1.0f;
            break;
        case Param::Env1DB:
            SetEnv1Curve(int16_t(v));
            break;
        default:
            ApplyFilterParameter(Frame, Index - IndexOf(Param::Cutoff), v);
            break;
        }
    }

    void Process() override
    {
        OutputSounding = false;
        float* out = OutputBlock(0);
        std::fill(out, out + 2 * Frames(), 0.0f);
        if (SoundingCount < 1 || Slot.State == kVoiceFree) return;
        LightFrame& f = Frame;
        const int32_t period = Info->SamplesPerMs;
        if (f.ControlCounter == -1) ControlTick();
        float ph = Slot.OscPhase;
        const float t = f.ClipThreshold;
        const float* env = Slot.AmpEnvelope.OutputBlock;
        const int32_t n = Frames();
        for (int32_t i = 0; i < n;) {
            if (f.ControlCounter == period) {
                ph = WrapPhase(ph);
                Slot.OscPhase = ph;
                ControlTick();
            }
            // The samples up to the next tick share their depths: their operator chains do not
            // depend on one another, so they run apart from the filter's recursion.
            int32_t len = f.ControlCounter < period ? std::min(n - i, period - f.ControlCounter) : n - i;
            len = std::min<int32_t>(len, kChunk);
            const std::array<float, 3> d = f.ModDepth;
            for (int32_t k = 0; k < len; ++k) {
                Phases[size_t(k)] = ph;
                ph += Slot.OscStep;
            }
            for (int32_t k = 0; k < len; ++k) {
                const float p = Phases[size_t(k)];
                const float s1 = dsp::SinCycles(p);
                const float s2 = dsp::SinCycles(p + d[0] * s1);
                const float s3 = dsp::SinCycles(p + d[1] * s2);
                Chain[size_t(k)] = dsp::SinCycles(p + d[2] * s3);
            }
            for (int32_t k = 0; k < len; ++k, ++i) {
                float x = Chain[size_t(k)];
                if (std::fabs(x) > t) x = 2.0f * SignOf(x);
                const float y = f.Filter.Run(x);
                out[2 * i] = out[2 * i + 1] = y * f.VoiceAmplitude * CurveValue(Env1CurveTable, env[i]);
            }
            f.ControlCounter += len;
        }
        Slot.OscPhase = WrapPhase(ph);
        if (Slot.AmpEnvelope.Finished) {
            Slot.State = kVoiceFree;
            f.ControlCounter = -1;
            if (SoundingCount > 0) --SoundingCount;
        }
    }

    static constexpr int32_t kChunk = 64;
    std::array<float, kChunk> Phases{}, Chain{};
    VoiceSlot Slot;
    CutoffLFO ModLFO;
    std::array<float, 3> ModLevel{}, ModModLevel{};
    float CardGain = 1.0f;
    const bool LegatoOn = true;

private:
    void ControlTick()
    {
        LightFrame& f = Frame;
        const int32_t period = Info->SamplesPerMs;
        if (f.ControlCounter != -1) Slot.SamplesSinceStart += period;
        f.LFOValue = f.LFO.Next();
        const float lfo2 = ModLFO.Next();
        OutputSounding = true;
        TDSPADSR& env = Slot.AmpEnvelope;
        env.ProcessBlock();
        const float key = float(Slot.Key);
        float p = float(Slot.SamplesSinceStart) < GlideTime
                      ? Slot.GlideStartPitch + float(Slot.SamplesSinceStart) * GlideRate * (key - Slot.GlideStartPitch)
                      : key;
        p += TotalTune + PitchBendSemitones;
        Slot.LastPitch = key;
        const float rate = float(Info->SampleRate);
        f.Filter.SetLowPass(TickCutoff(f, env), f.FilterDamping, rate, float(Info->SampleRate / 2));
        Slot.OscStep = PitchStep(p, rate);
        f.OscStep = Slot.OscStep;
        f.VoiceAmplitude = Slot.Velocity * CardGain;
        const float e0 = env.OutputBlock[0];
        for (size_t n = 0; n < 3; ++n)
            f.ModDepth[n] = ModLevel[n] * e0 + lfo2 * e0 * ModModLevel[n];
        f.ControlCounter = 0;
    }
};

} // namespace

TDSPPLuginX** MonoFMRizudUdivMain() { return (new TMonoSynth1)->GetHandle(); }

} // namespace mono

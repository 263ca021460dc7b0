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

// Marks LastPitch as having no earlier note to glide from. Keys are limited to 0..127, so no real
// pitch equals it, and the exact float comparison in NoteOn holds because the value is only
// assigned, not computed.
constexpr float kNoGlide = -1000.0f;

// The values run on from Gain = 10 without gaps, and ParameterChanged relies on that order:
// Mod1Amt..Mod3Amt (26..28) and Mod1ModAmt..Mod3ModAmt (29..31) become array indexes 0..2, and
// Cutoff..ModRst (19..25) become offsets 0..6 for the filter. Inserting or moving an entry shifts
// these and the parameter numbers after it.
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
    {{.Index = IndexOf(Param::Gain), .Name = "Gain", .Kind = ParamKind::Level, .Min = 0, .Max = 1000, .Default = 1000, .Randomizable = 0, .Hint = "Master gain , useful for faint instruments that need lots of volume"}, {.Label = "Gain", .Top = 36, .Left = 8, .RealMax = kLevelMax, .DisplayMode = 3}},
    {{.Index = IndexOf(Param::Tune), .Name = "Tune", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = "Master tune, saves lots of manual transposing"}, {.Label = "Tune", .Top = 36, .Left = 46}},
    {{.Index = IndexOf(Param::Fine), .Name = "Fine", .Kind = ParamKind::Cents, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )"}, {.Label = "Fine", .Top = 36, .Left = 84}},
    {{.Index = IndexOf(Param::Glide), .Name = "Glide", .Kind = ParamKind::Timecents, .Min = 0, .Max = 5024, .Default = -3986, .Randomizable = 0, .Hint = "Glide time in milliseconds"}, {.Label = "Glide", .Top = 36, .Left = 122, .RealMin = kTimecentMin, .RealMax = kTimecentMax, .DisplayMode = 1}},
    {{.Index = IndexOf(Param::BendRange), .Name = "Pitchbend range", .Kind = ParamKind::BendRange, .Min = 1, .Max = 36, .Default = 2, .Randomizable = 0, .Hint = "Pitchbend range in semi-tones . Half up, half down"}, {.Label = "Bend*", .Top = 36, .Left = 160}},
    {{.Index = IndexOf(Param::Attack), .Name = "Attack", .Kind = ParamKind::Timecents, .Min = 0, .Max = 8096, .Default = -11959, .Randomizable = 0, .Hint = "Envelope attack time"}, {.Label = "A", .Top = 36, .Left = 214, .RealMin = kTimecentMin, .RealMax = kTimecentMax, .DisplayMode = 1}},
    {{.Index = IndexOf(Param::Decay), .Name = "Decay", .Kind = ParamKind::Timecents, .Min = 0, .Max = 10144, .Default = -2359, .Randomizable = 0, .Hint = "Envelope decay time"}, {.Label = "D", .Top = 36, .Left = 252, .RealMin = kTimecentMin, .RealMax = kTimecentMax, .DisplayMode = 1}},
    {{.Index = IndexOf(Param::Sustain), .Name = "Sustain", .Kind = ParamKind::Number, .Min = 0, .Max = 127, .Default = 110, .Randomizable = 0, .Hint = "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1."}, {.Label = "S", .Top = 36, .Left = 290}},
    {{.Index = IndexOf(Param::Release), .Name = "Release", .Kind = ParamKind::Timecents, .Min = 0, .Max = 12192, .Default = -1159, .Randomizable = 0, .Hint = "Envelope release time"}, {.Label = "R", .Top = 36, .Left = 328, .RealMin = kTimecentMin, .RealMax = kTimecentMax, .DisplayMode = 1}},
    // Four pixels right of 8: its kilohertz text is wider than the knob and was cut at the edge.
    {{.Index = IndexOf(Param::Cutoff), .Name = "Cutoff", .Kind = ParamKind::KiloHertz, .Min = 50, .Max = 22050, .Default = 2048, .Randomizable = 0, .Hint = "Cutoff Frequency"}, {.Label = "FltC", .Top = 102, .Left = 12}},
    {{.Index = IndexOf(Param::Q), .Name = "Q", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1300, .Default = 100, .Randomizable = 0, .Hint = "Resonance"}, {.Label = "FltQ", .Top = 102, .Left = 46}},
    {{.Index = IndexOf(Param::EnvAmt), .Name = "EnvAmt", .Kind = ParamKind::Thousandths, .Min = 0, .Max = 200, .Default = 0, .Randomizable = 0, .Hint = "Amount of envelope level to apply to cutoff"}, {.Label = "FltEnv", .Top = 102, .Left = 84}},
    {{.Index = IndexOf(Param::Distortion), .Name = "Distortion", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1000, .Default = 500, .Randomizable = 0, .Hint = "Distortion Amount"}, {.Label = "Dist", .Top = 102, .Left = 122}},
    {{.Index = IndexOf(Param::ModAmt), .Name = "ModAmt", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Cutoff Modulation Amount"}, {.Label = "Mod+", .Top = 102, .Left = 176}},
    {{.Index = IndexOf(Param::ModSpd), .Name = "ModSpd", .Kind = ParamKind::Ratio, .Min = 0, .Max = 212, .Default = 123, .Randomizable = 0, .Hint = "Cutoff Modulation Speed"}, {.Label = "Mod*", .Top = 102, .Left = 218}},
    {{.Index = IndexOf(Param::ModRst), .Name = "ModRst", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Reset cutoff modulator on new note event"}, {.Label = "ModRst", .Top = 102, .Left = 260}},
    {{.Index = IndexOf(Param::Mod1Amt), .Name = "Mod1Amt", .Kind = ParamKind::Level, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Modulation Amount"}, {.Label = "Mod1+", .Top = 168, .Left = 8, .RealMin = -kLevelMax, .RealMax = kLevelMax, .DisplayMode = 3}},
    {{.Index = IndexOf(Param::Mod2Amt), .Name = "Mod2Amt", .Kind = ParamKind::Level, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Modulation Amount"}, {.Label = "Mod2+", .Top = 168, .Left = 52, .RealMin = -kLevelMax, .RealMax = kLevelMax, .DisplayMode = 3}},
    {{.Index = IndexOf(Param::Mod3Amt), .Name = "Mod3Amt", .Kind = ParamKind::Level, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Modulation Amount"}, {.Label = "Mod3+", .Top = 168, .Left = 96, .RealMin = -kLevelMax, .RealMax = kLevelMax, .DisplayMode = 3}},
    {{.Index = IndexOf(Param::Mod1ModAmt), .Name = "Mod1ModAmt", .Kind = ParamKind::Level, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Modulation Modulation Amount"}, {.Label = "Mod1++", .Top = 168, .Left = 140, .RealMin = -kLevelMax, .RealMax = kLevelMax, .DisplayMode = 3}},
    {{.Index = IndexOf(Param::Mod2ModAmt), .Name = "Mod2ModAmt", .Kind = ParamKind::Level, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Modulation Modulation Amount"}, {.Label = "Mod2++", .Top = 168, .Left = 184, .RealMin = -kLevelMax, .RealMax = kLevelMax, .DisplayMode = 3}},
    {{.Index = IndexOf(Param::Mod3ModAmt), .Name = "Mod3ModAmt", .Kind = ParamKind::Level, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Modulation Modulation Amount"}, {.Label = "Mod3++", .Top = 168, .Left = 228, .RealMin = -kLevelMax, .RealMax = kLevelMax, .DisplayMode = 3}},
    {{.Index = IndexOf(Param::ModModAmt), .Name = "ModModAmt", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Cutoff ModModulation Amount"}, {.Label = "Mod++", .Top = 102, .Left = 302}},
    {{.Index = IndexOf(Param::ModModSpd), .Name = "ModModSpd", .Kind = ParamKind::Ratio, .Min = 0, .Max = 212, .Default = 123, .Randomizable = 0, .Hint = "Cutoff ModModulation Speed"}, {.Label = "Mod+*", .Top = 102, .Left = 344}},
    {{.Index = IndexOf(Param::ModModRst), .Name = "ModModRst", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Reset cutoff ModModulator on new note event"}, {.Label = "Mod+Rst", .Top = 102, .Left = 386}},
    {{.Index = IndexOf(Param::Env1DB), .Name = "Env1DB", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Selects a curve to use for the envelope. Linear is straight line up or down, DB Log is DB scaled level. Use DBLog for more natural sounding instrument."}, {.Label = "DB", .Top = 36, .Left = 366}},
};
// clang-format on

// The card's one voice.
struct VoiceSlot {
    uint8_t State = kVoiceFree;
    // Time since the note began, for the glide. It grows by a whole control period at a tick, not
    // by the sample.
    int32_t SamplesSinceStart = 0;
    float Velocity = 0.0f;
    int32_t Key = 48;
    // Pitch the glide leaves from, in semitones, set once per note from LastPitch.
    float GlideStartPitch = kNoGlide;
    // Key of the note that last had a control tick. It outlives the voice, so a new note glides
    // from it even after the earlier one has faded out; AllVoicesOff clears it.
    float LastPitch = kNoGlide;
    TDSPADSR AmpEnvelope;
    // Phase in cycles, shared by the four operators. It is wrapped at control ticks and at the end
    // of a render, and may run past 1 in between.
    float OscPhase = 0.001f;
    float OscStep = 0.0f;
};

// Note events set up Slot, and Render plays it. Settings reach the sound at two speeds: the
// envelope's amplitude follows by the sample, while pitch, filter, amplitude factor and modulation
// depths are taken at a control tick once per millisecond. Frame.ControlCounter counts the samples
// since the last tick, and -1 asks for a tick at the next rendered sample. SoundingCount has to
// match Slot.State: it rises when a free slot takes a note and falls when the slot becomes free.
class TMonoSynth1 : public PanelCard<260>, public LightFrameHolder {
public:
    TMonoSynth1()
    {
        SetIdentity(*this, {"MonoFM", "Monophonic FM synthesizer", "mnFM", 1324, 36, 467, 286, true});
        // Render reads the envelope's levels from its OutputBlock, one per frame.
        Slot.AmpEnvelope.SetBuffered(true);
        PoolSize = 1;
        SplitsAtEvents = true;
        AllVoicesOff();
    }

    bool ProcessBlock() override { return ProcessInstrumentBlock(); }

    void SetInfo(TDSPRateInfo& Record) override
    {
        Card::SetInfo(Record);
        Slot.AmpEnvelope.SetInfo(Record);
        // The counter is measured in samples of the old rate. Left above a new, shorter period, it
        // would pass the equality test in Render without a match and the ticks would stop.
        Frame.ControlCounter = -1;
    }

    void DeclareParameters() override
    {
        Card::DeclareParameters();
        light::DeclareRows(*this, kRows, std::size(kRows), true, CardPanel);
    }

    // Silences the voice at once, with no release. The count is corrected before State is
    // overwritten, since the test needs the old state; the constructor's call finds a free slot
    // and leaves the count alone. Clearing LastPitch makes the next note start at its own pitch
    // without a glide.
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
        // Both flags must be read before State changes below: held decides about the retrigger,
        // wasFree about the count. A released voice that still sounds is neither, so it retriggers
        // without being counted twice.
        const bool held = Slot.State == kVoiceHeld;
        const bool wasFree = Slot.State == kVoiceFree;
        Slot.Velocity = float(std::clamp<int32_t>(Event.Value, 0, 127)) / 127.0f;
        // A legato note keeps the running envelope and oscillator phase but still takes the new
        // velocity, key and glide start.
        if (!LegatoOn || !held) {
            Slot.AmpEnvelope.Restart(Slot.Velocity);
            Slot.OscPhase = 0.001f;
        }
        Slot.State = kVoiceHeld;
        Slot.Key = std::clamp<int32_t>(Event.Number, 0, 127);
        // LastPitch is the previous key, not the pitch an unfinished glide had reached. With no
        // previous key both values become the new one, so the glide formula has no distance to
        // cover.
        Slot.GlideStartPitch = Slot.LastPitch;
        if (Slot.GlideStartPitch == kNoGlide) Slot.GlideStartPitch = Slot.LastPitch = float(Slot.Key);
        if (Frame.LFO.ResetOnNote) Frame.LFO.Phase = 0.001f;
        if (ModLFO.ResetOnNote) ModLFO.Phase = 0.001f;
        // Makes the first frame of the note take its pitch and level at once instead of waiting
        // out the current period. Such a tick does not advance SamplesSinceStart, so the glide
        // starts from 0.
        Frame.ControlCounter = -1;
        Slot.SamplesSinceStart = 0;
        // A note that takes over a sounding one is counted already.
        if (wasFree) ++SoundingCount;
    }

    void NoteOff(const TCardMidiEvent& Event) override
    {
        cards::PluginLock lock(*this);
        // Only the key that sounds can end the note. With 60 held and then 64 played, letting go
        // of 60 does nothing and letting go of 64 starts the release; the slot remembers no
        // earlier key to return to.
        if (Slot.State != kVoiceHeld || Slot.Key != Event.Number) return;
        Slot.AmpEnvelope.Reset();
        // The voice still counts as sounding here. Render frees the slot and lowers the count once
        // the envelope reports that it has finished.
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
            // The glide time is kept in samples, so the result depends on the sample rate in Info
            // at this moment.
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
            // The three depths share one case: Mod2Amt (27) less Mod1Amt (26) gives element 1, the
            // depth from the second operator into the third.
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
            // Takes every index without a case above. The cutoff is offset 0 and ModRst offset 6.
            ApplyFilterParameter(Frame, Index - IndexOf(Param::Cutoff), v);
            break;
        }
    }

    // The output is cleared first because Render writes just the frames it plays and returns early
    // without a voice. The second function takes the tick's settings again at a controller inside
    // the block, and leaves a free slot alone.
    void Process() override
    {
        OutputSounding = false;
        float* out = OutputBlock(0);
        std::fill(out, out + 2 * Frames(), 0.0f);
        RenderAtEvents([this](int32_t From, int32_t To) { Render(From, To); },
                       [this] {
                           if (SoundingCount >= 1 && Slot.State != kVoiceFree) TakeTickValues();
                       });
    }

    // Plays frames From..To, which are positions in the whole block, for the envelope's buffer as
    // well as the output. The phase and ControlCounter carry over between calls, so a period may
    // span several runs or blocks. Samples are assigned, not added, which suits a card with one
    // voice.
    void Render(int32_t From, int32_t To)
    {
        if (SoundingCount < 1 || Slot.State == kVoiceFree) return;
        LightFrame& f = Frame;
        const int32_t period = Info->SamplesPerMs;
        // The envelope runs by the sample, so a run that starts or ends at an event reads
        // the levels the whole block would.
        Slot.AmpEnvelope.ProcessSpan(From, To);
        const float* env = Slot.AmpEnvelope.OutputBlock;
        if (f.ControlCounter == -1) ControlTick(env[From]);
        float* out = OutputBlock(0);
        float ph = Slot.OscPhase;
        const float t = f.ClipThreshold;
        for (int32_t i = From; i < To;) {
            // The period is full, so the tick falls before this sample, and the new depths and
            // OscStep apply from it on. Wrapping here keeps the phase small, where a float still
            // has fine steps.
            if (f.ControlCounter == period) {
                ph = WrapPhase(ph);
                Slot.OscPhase = ph;
                ControlTick(env[i]);
            }
            // The samples up to the next tick share their depths: their operator chains do not
            // depend on one another, so they run apart from the filter's recursion.
            int32_t len = f.ControlCounter < period ? std::min(To - i, period - f.ControlCounter) : To - i;
            // Phases and Chain hold kChunk samples, so a longer stretch is cut. With a period of
            // 96 and 96 frames left after a tick, the loop runs 64 samples and then 32, both with
            // the same depths. The To - i branch above keeps the length positive when the counter
            // is not below the period, so the loop moves on.
            len = std::min<int32_t>(len, kChunk);
            const std::array<float, 3> d = f.ModDepth;
            for (int32_t k = 0; k < len; ++k) {
                Phases[size_t(k)] = ph;
                ph += Slot.OscStep;
            }
            // Each operator shifts the phase of the next by its output times a depth, in cycles.
            // With the three depths at 0 the chain is a plain sine at p.
            for (int32_t k = 0; k < len; ++k) {
                const float p = Phases[size_t(k)];
                const float s1 = dsp::SinCycles(p);
                const float s2 = dsp::SinCycles(p + d[0] * s1);
                const float s3 = dsp::SinCycles(p + d[1] * s2);
                Chain[size_t(k)] = dsp::SinCycles(p + d[2] * s3);
            }
            for (int32_t k = 0; k < len; ++k, ++i) {
                float x = Chain[size_t(k)];
                // A sample beyond the threshold jumps to 2 with its sign rather than stopping at
                // the threshold: at t = 0.5, 0.4 passes unchanged, 0.6 becomes 2 and -0.6 becomes
                // -2. This comes before the filter, which then smooths the jumps.
                if (std::fabs(x) > t) x = 2.0f * SignOf(x);
                const float y = f.Filter.Run(x);
                out[2 * i] = out[2 * i + 1] = y * f.VoiceAmplitude * CurveValue(Env1CurveTable, env[i]);
            }
            f.ControlCounter += len;
        }
        Slot.OscPhase = WrapPhase(ph);
        // Checked once per run, after its samples are written. LastPitch stays, so the next note
        // can glide from this key.
        if (Slot.AmpEnvelope.Finished) {
            Slot.State = kVoiceFree;
            f.ControlCounter = -1;
            if (SoundingCount > 0) --SoundingCount;
        }
    }

    static constexpr int32_t kChunk = 64;
    // Scratch space for one chunk; nothing in it is kept between chunks.
    std::array<float, kChunk> Phases{}, Chain{};
    VoiceSlot Slot;
    CutoffLFO ModLFO;
    // Linear factors for the three links of the chain: ModLevel scales the envelope's share of a
    // depth, ModModLevel the share that the second LFO moves.
    std::array<float, 3> ModLevel{}, ModModLevel{};
    float CardGain = 1.0f;
    // Fixed on, so in NoteOn a retrigger depends on whether a key was held.
    const bool LegatoOn = true;

private:
    // Level is the envelope's at the tick's frame.
    void ControlTick(float Level)
    {
        LightFrame& f = Frame;
        const int32_t period = Info->SamplesPerMs;
        // A tick asked for with -1 follows no full period, so time stands still for it. The LFOs
        // do advance at every tick, including that one.
        if (f.ControlCounter != -1) Slot.SamplesSinceStart += period;
        f.LFOValue = f.LFO.Next();
        TickLfo = ModLFO.Next();
        TickLevel = Level;
        OutputSounding = true;
        Slot.LastPitch = float(Slot.Key);
        // Must come after the time, LFO and level updates above, since it computes from them.
        TakeTickValues();
        f.ControlCounter = 0;
    }

    // What a tick takes from the card's settings; a controller inside the block takes them
    // again at its frame, the tick's time, LFOs and level staying where they are.
    void TakeTickValues()
    {
        LightFrame& f = Frame;
        const float key = float(Slot.Key);
        // A straight line in semitones from the start pitch to the key, moving in steps of one
        // tick. With a GlideTime of 4410 samples and a GlideRate of 1/4410, a glide from 48 to 60
        // stands at 48 + 0.5 x 12 = 54 after 2205 samples. From GlideTime on, or with a time of 0,
        // the key itself is used.
        float p = float(Slot.SamplesSinceStart) < GlideTime
                      ? Slot.GlideStartPitch + float(Slot.SamplesSinceStart) * GlideRate * (key - Slot.GlideStartPitch)
                      : key;
        p += TotalTune + PitchBendSemitones;
        const float rate = float(Info->SampleRate);
        f.Filter.SetLowPass(TickCutoff(f, Slot.AmpEnvelope), f.FilterDamping, rate, float(Info->SampleRate / 2));
        Slot.OscStep = PitchStep(p, rate);
        f.OscStep = Slot.OscStep;
        f.VoiceAmplitude = Slot.Velocity * CardGain;
        // The envelope scales both shares of a depth, so the timbre falls back to a plain sine as
        // the level reaches 0. With level 0.5, LFO value -1, ModLevel 0.8 and ModModLevel 0.4, the
        // depth is 0.4 - 0.2 = 0.2. This is the raw level; the envelope's curve applies to the
        // amplitude in Render.
        const float e0 = TickLevel, lfo2 = TickLfo;
        for (size_t n = 0; n < 3; ++n)
            f.ModDepth[n] = ModLevel[n] * e0 + lfo2 * e0 * ModModLevel[n];
    }

    // Envelope level and second LFO value of the last tick, kept so that a controller between
    // ticks can recompute the depths without advancing either.
    float TickLevel = 0.0f, TickLfo = 0.0f;
};

} // namespace

// The card is created on the heap and no pointer to it is kept here; the returned handle is the
// caller's link to it.
TDSPPLuginX** MonoFMRizudUdivMain() { return (new TMonoSynth1)->GetHandle(); }

} // namespace mono

/*
 * Does the per-parameter, per-block and per-tick work behind the light mono cards, as free
 * functions over a Card, its voice 0 and a LightFrame. Parameter changes turn knob values into
 * frame fields, card settings or envelope times, and a tick reads them back: the LFO and the
 * envelope move first, then the cutoff is worked out and the filter gets its coefficients. A block
 * starts with the pool swap and a cleared output before the voice is looked up. TTickFillVoice
 * rewinds and refills an envelope for events inside a tick. The remaining routines declare rows
 * and add, place and finish the card's panel, in that order.
 */
#include "cards/mono/light_mono.h"

#include <algorithm>

#include "foundation/conversions.h"
#include "plugins/card_identity.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "themes/gui_control.h"

namespace mono::light {

void TLightVoice::Trigger(VoiceTriggerRecord& Record)
{
    TDSPEnvVoice::Trigger(Record);
    // A legato note keeps the phase, so the wave runs on without a jump. MorePhases is not touched
    // in either case.
    if (!Record.IsLegato) OscPhase = 0.0f;
}

// The braces fill the fields in the order EnvelopeMark declares them, so a field added or moved
// there has to be changed here and in Put too.
void EnvelopeMark::Take(const TDSPEnvelope& E)
{
    *this = {E.Level, E.HeldLevel, E.OutputValue, E.Position, E.CrossfadeCounter, E.Crossfading, E.Finished};
}

void EnvelopeMark::Put(TDSPEnvelope& E) const
{
    E.Level = Level;
    E.HeldLevel = HeldLevel;
    E.OutputValue = OutputValue;
    E.Position = Position;
    E.CrossfadeCounter = CrossfadeCounter;
    E.Crossfading = Crossfading;
    E.Finished = Finished;
}

void TTickFillVoice::Trigger(VoiceTriggerRecord& Record)
{
    TLightVoice::Trigger(Record);
    // The note's own first tick fills its envelope; a release before it acts at once.
    FillFrame = -1;
}

// The order matters: the envelope is first taken back to the current frame, then released, then
// marked again, so that a later event in the same millisecond starts from the released state. With
// a block of 48 and a release at frame 20, frames 0..20 are replayed and 20..48 filled anew.
void TTickFillVoice::Release()
{
    const bool inside = ToFillFrame();
    TLightVoice::Release();
    if (!inside) return;
    // The rest of the millisecond let go.
    Mark.Take(Envelope1);
    Envelope1.ProcessSpan(FillFrame, Envelope1.RenderBlockLength());
}

bool TTickFillVoice::ToFillFrame()
{
    // A FillFrame equal to the block length means the fill is used up; the next tick will carry
    // the release, and nothing needs refilling.
    if (FillFrame < 0 || FillFrame >= Envelope1.RenderBlockLength()) return false;
    Mark.Put(Envelope1);
    // The replay starts at the last mark, not at the start of the tick: after an event at frame
    // 20, one at frame 30 replays only 20..30.
    Envelope1.ProcessSpan(MarkFrame, FillFrame);
    Mark.Take(Envelope1);
    MarkFrame = FillFrame;
    return true;
}

// The speed is exponential, doubling every 12 steps: 137 gives 0.001375. At 125 a full cycle takes
// 2 pi / 0.0006875, about 9139 ticks, or some nine seconds at one tick per millisecond.
float CutoffLFO::StepFor(float Speed) { return 6.875f * std::pow(2.0f, (Speed - 125.0f) / 12.0f) * 0.0001f; }

namespace {
// The shared denominator and the a2 term of both filter kinds at w.
void Poles(TwoPole& F, float W, float R)
{
    // Everything is divided by the leading denominator term, which is why TwoPole stores no a0.
    // With W = 1 and R = 1.2, b0 is 1 / 3.2 = 0.3125 and a2 is 0.8 x 0.3125 = 0.25. The callers
    // add b1 and a1, which differ between the two kinds.
    F.b0 = 1.0f / (1.0f + R * W + W * W);
    F.b2 = F.b0;
    F.a2 = (1.0f - R * W + W * W) * F.b0;
}
} // namespace

void TwoPole::SetLowPass(float C, float Damping, float Rate, float Upper)
{
    // Measuring down from half the rate turns the tangent into its reciprocal, the form these
    // low-pass coefficients need. A higher C therefore gives a smaller x: at 48000, a C of 12000
    // gives x = 12000 and w = 1, and 18000 gives x = 6000 and w = 0.414. Upper must not be below
    // 50, or the clamp has no valid range.
    float x = 0.5f * Rate - C;
    // Not a number counts as the lowest frequency.
    x = std::isnan(x) ? 50.0f : std::clamp(x, 50.0f, Upper);
    const float w = std::tan(kPiF * x / Rate);
    Poles(*this, w, Damping);
    // With this b1 the coefficients pass a constant input at a gain of exactly 1, whatever the
    // damping.
    b1 = 2.0f * b0;
    a1 = 2.0f * (1.0f - w * w) * b0;
}

void TwoPole::SetHighPass(float C, float Damping, float Rate)
{
    // The test for not-a-number comes first because std::clamp would hand such a value through,
    // and it would then stay in the filter's history.
    const float x = std::isnan(C) ? 50.0f : std::clamp(C, 50.0f, 0.5f * Rate);
    const float w = std::tan(kPiF * x / Rate);
    Poles(*this, w, Damping);
    // The negative sign makes b0, b1 and b2 add up to zero, so a constant input is removed.
    b1 = -2.0f * b0;
    a1 = 2.0f * (w * w - 1.0f) * b0;
}

// The light cards' knobs keep look flag 1 as their descriptors store it; it sets no look.
constexpr int32_t kLightKnobFlags = 1;

// Each row finds its parameter by Index, so the order of the rows has no effect on the numbering.
void DeclareRows(TDSPBasePlugin& Target, const Row* Rows, size_t Count, bool Controls, int32_t Panel)
{
    for (size_t i = 0; i < Count; ++i) {
        const Row& r = Rows[i];
        TParamInfo& info = Target.ParamInfo(r.Index);
        // Rows that leave both real limits at their default of 0 take the integer branch. A level
        // row sets only RealMax, and that is enough to make it a real one.
        if (r.RealMin != r.RealMax)
            InitParamInfoReal(r.Kind, info, r.Name, r.Randomizable, r.Default, r.Min, r.Max, r.RealMin, r.RealMax, 1.0f,
                              r.DisplayMode, r.Hint);
        else
            cards::DeclareRow(info, r);
        if (Controls)
            SetParamControl(info, int32_t(cards::ControlKind::Knob), Panel, r.Left, r.Top, 0, r.Label, kLightKnobFlags);
    }
}

float PitchStep(float Pitch, float Rate) { return FastNoteToHz(Pitch) / Rate; }

float GlidedKey(const Card& C, const TLightVoice& V)
{
    const float key = float(V.SoundingKey);
    // GlideRate is the reciprocal of GlideTime, so the product is the part of the glide already
    // done: from 60 to 72 over 4800 samples, age 1200 gives 63. With a GlideTime of 0 the branch
    // is never taken and the rate is not used.
    if (float(V.Age) < C.GlideTime) return V.GlideFromKey + float(V.Age) * C.GlideRate * (key - V.GlideFromKey);
    return key;
}

float TickCutoff(const LightFrame& F, const TDSPEnvelope& Envelope)
{
    // A cutoff of 1000 with an amount of 0.5, a gate of 1 and an output of 0.4 gives 700. Amounts
    // reach 2, so the result can fall below zero; the filter setters clamp it.
    return F.Cutoff - F.Cutoff * F.EnvToCutoff * (Envelope.Gate - Envelope.OutputValue) + F.LFOValue;
}

void SetIdentity(TDSPPLuginX& C, const Identity& Who)
{
    C.Kind = cards::kKindInstrument;
    // A width of 0 leaves the editor fields as the framework set them.
    if (Who.Width) {
        C.HasEditorFlag = true;
        C.EditorWidth = Who.Width;
        C.EditorHeight = Who.Height;
    }
    C.AutoMapNRPN = Who.Nrpns;
    cards::SetIdentity(C, {Who.Name, Who.Description, Who.Id, Who.Help, Who.ParamCount, 1, Who.Vendor});
}

int32_t AddCardPanel(TDSPPLuginX& C)
{
    // Without an editor or a body there is nothing to attach to; PlaceCardPanel takes the -1 as a
    // sign to do nothing.
    if (!C.HasEditor() || !C.Body) return -1;
    auto* panel = new TSPThemeGUIPanel(C.Body.get(), C.EffectName);
    panel->ShowCaption = true;
    return C.AddPanel(panel);
}

void PlaceCardPanel(TDSPPLuginX& C, int32_t Panel, int16_t Height)
{
    if (Panel < 0) return;
    const TSPThemeGUIPanel* title = C.Panels[size_t(C.TitlePanelIndex)];
    // The title panel must already have its final bounds, since the card's panel takes its left
    // edge, width and top from them. If top came out at 40, an 80 pixel panel in a 116 pixel
    // editor would be cut to 76.
    const int32_t top = title->AbsTop + title->Height + 1;
    // MonoFM and the noise cards give a panel taller than their editor leaves under the title:
    // it ends at the editor's edge, where its controls end anyway.
    C.SetPanelBounds(Panel, int16_t(title->AbsLeft), int16_t(top), int16_t(title->Width),
                     int16_t(std::min<int32_t>(Height, C.EditorHeight - top)));
}

void FinishCardPanel(TDSPPLuginX& C)
{
    C.CreatePresetButtons();
    C.PlaceNameLabel(-1, 120);
}

bool ApplyFilterParameter(LightFrame& F, int32_t Which, float Value)
{
    switch (Which) {
    case IndexOf(FilterSetting::Cutoff):
        F.Cutoff = Value;
        return true;
    case IndexOf(FilterSetting::Q):
        // A higher setting means less damping and so a sharper peak: 100 gives 1.2 and 1000 gives
        // 0.3.
        F.FilterDamping = 1.3f - 0.001f * Value;
        return true;
    case IndexOf(FilterSetting::EnvAmt):
        F.EnvToCutoff = 0.01f * Value;
        return true;
    case IndexOf(FilterSetting::Distortion):
        // More distortion lowers the threshold: 0 leaves it at 1, 500 gives 0.5.
        F.ClipThreshold = 1.0f - 0.001f * Value;
        return true;
    case IndexOf(FilterSetting::ModAmt):
        // The depth is added to the cutoff, so 1000 swings it by 3000 either way; a negative value
        // starts the swing downwards.
        F.LFO.Depth = 3.0f * Value;
        return true;
    case IndexOf(FilterSetting::ModSpd):
        F.LFO.Step = CutoffLFO::StepFor(Value);
        return true;
    case IndexOf(FilterSetting::ModRst):
        F.LFO.ResetOnNote = Value == 1.0f;
        return true;
    default:
        return false;
    }
}

// Only the LFO phase and the tick counter are touched; the filter's history and the noise run on
// from the note before.
void StartFrameVoice(LightFrame& F)
{
    if (F.LFO.ResetOnNote) F.LFO.Phase = 0.001f;
    F.ControlCounter = -1;
}

void SetGain(Card& C, float Value)
{
    C.VoiceSettings.LevelFactor = LevelToLin(Value * 0.001f);
    C.UpdateVoicesScaling();
}

void SetTune(Card& C)
{
    // Both parameters are read again whichever one changed: a Tune of -2 with a Fine of 50 gives
    // -1.5 semitones.
    C.BaseTune = float(C.GetParameterInt(P(LightParam::Tune))) + 0.01f * float(C.GetParameterInt(P(LightParam::Fine)));
    C.TuningChanged();
}

void SetGlideSamples(Card& C, float Samples)
{
    C.GlideTime = Samples;
    C.GlideRate = ReciprocalF(Samples);
}

void SetBendRange(Card& C, float Value)
{
    // The range is stored first and the bend applied after it, so a wheel that is already held
    // follows the new range.
    C.ChannelValues[cards::kBendRange] = Value;
    C.ApplyPitchBend();
}

void SetEnvelope(Card& C, int32_t Which, float Value)
{
    C.ForEachVoice([&](TVORNVoice& v) {
        // The cast relies on the pool holding only voices of TLightVoice or a class derived from
        // it, as MakeVoice builds them.
        TDSPADSR& e = static_cast<TLightVoice&>(v).Envelope1;
        switch (Which) {
        case P(LightParam::Attack):
            e.SetAttack(Value);
            break;
        case P(LightParam::Decay):
            e.SetDecay(Value);
            break;
        case P(LightParam::Sustain):
            e.SetSustain(Value / 127.0f);
            break;
        // Any Which other than attack, decay or sustain sets the release, so callers must pass one
        // of the four.
        default:
            e.SetRelease(Value);
            break;
        }
    });
}

TLightVoice* BeginBlock(Card& C)
{
    BeginSplitBlock(C);
    return StartSplitRun(C);
}

void BeginSplitBlock(Card& C)
{
    // The pool swap comes before any voice is looked up, so that no pointer into the old pool is
    // carried into the block.
    C.ApplyPolyphony();
    C.OutputSounding = false;
    float* out = C.OutputBlock(0);
    std::fill(out, out + 2 * C.Frames(), 0.0f);
}

TLightVoice* StartSplitRun(Card& C)
{
    TLightVoice* v = SoundingVoice(C);
    // The flag is only ever raised here. A voice that ends in an early run therefore leaves the
    // block marked as sounding, and what it has rendered still counts.
    if (v) C.OutputSounding = true;
    return v;
}

TLightVoice* SoundingVoice(Card& C)
{
    auto* v = static_cast<TLightVoice*>(C.Voice(0));
    // The tests run from left to right, so the state is read only once the pointer is known not to
    // be null.
    return C.SoundingCount < 1 || !v || v->State == kVoiceFree ? nullptr : v;
}

bool EndVoiceIfFinished(Card& C, TLightVoice& V)
{
    if (!V.Envelope1.Finished) return false;
    V.State = kVoiceFree;
    // The count is kept from going below zero; a negative one would still read as silence in
    // SoundingVoice after the next note had added one.
    if (C.SoundingCount > 0) --C.SoundingCount;
    return true;
}

// At 48000 with 48 samples per millisecond the upper limit is 24000 - 384 = 23616. As the low-pass
// measures down from 24000, cutoffs under 384 all give the coefficients of 384.
void SetNoiseFilter(LightFrame& F, float C, const TDSPRateInfo& Rate)
{
    const float rate = float(Rate.SampleRate);
    if (F.FilterIsHighPass)
        F.Filter.SetHighPass(C, F.FilterDamping, rate);
    else
        F.Filter.SetLowPass(C, F.FilterDamping, rate, float(Rate.SampleRate / 2 - 8 * Rate.SamplesPerMs));
}

// The timecent defaults are negative and lie within the real range rather than Min..Max: -3986 is
// 1200 x log2(0.1), a glide of 100 ms, and -11959 an attack of about 1 ms. The rows from Cutoff to
// ModRst keep the order of FilterSetting.
std::vector<Row> NoiseRows()
{
    // clang-format off
    return {
        {{.Index = P(LightParam::Gain), .Name = "Gain", .Kind = ParamKind::Level, .Min = 0, .Max = 1000, .Default = 1000, .Randomizable = 0, .Hint = "Master gain"}, {.Label = "Gain", .Top = 36, .Left = 8, .RealMax = kLevelMax, .DisplayMode = 3}},
        {{.Index = P(LightParam::Tune), .Name = "Tune", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = "Master tune"}, {.Label = "Tune", .Top = 36, .Left = 46}},
        {{.Index = P(LightParam::Fine), .Name = "Fine", .Kind = ParamKind::Cents, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = "Master fine"}, {.Label = "Fine", .Top = 36, .Left = 84}},
        {{.Index = P(LightParam::Glide), .Name = "Glide", .Kind = ParamKind::Timecents, .Min = 0, .Max = 5024, .Default = -3986, .Randomizable = 0, .Hint = "Glide time in milliseconds"}, {.Label = "Glide", .Top = 36, .Left = 122, .RealMin = kTimecentMin, .RealMax = kTimecentMax, .DisplayMode = 1}},
        {{.Index = P(LightParam::PitchbendRange), .Name = "Pitchbend range", .Kind = ParamKind::BendRange, .Min = 1, .Max = 36, .Default = 2, .Randomizable = 0, .Hint = "Pitchbend range in semi-tones . Half up, half down"}, {.Label = "Bend*", .Top = 36, .Left = 160}},
        {{.Index = P(LightParam::Attack), .Name = "Attack", .Kind = ParamKind::Timecents, .Min = 0, .Max = 9120, .Default = -11959, .Randomizable = 0, .Hint = "Envelope attack time"}, {.Label = "A", .Top = 36, .Left = 214, .RealMin = kTimecentMin, .RealMax = kTimecentMax, .DisplayMode = 1}},
        {{.Index = P(LightParam::Decay), .Name = "Decay", .Kind = ParamKind::Timecents, .Min = 0, .Max = 8096, .Default = -2359, .Randomizable = 0, .Hint = "Envelope decay time"}, {.Label = "D", .Top = 36, .Left = 252, .RealMin = kTimecentMin, .RealMax = kTimecentMax, .DisplayMode = 1}},
        {{.Index = P(LightParam::Sustain), .Name = "Sustain", .Kind = ParamKind::Number, .Min = 0, .Max = 127, .Default = 110, .Randomizable = 0, .Hint = "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1."}, {.Label = "S", .Top = 36, .Left = 290}},
        {{.Index = P(LightParam::Release), .Name = "Release", .Kind = ParamKind::Timecents, .Min = 0, .Max = 12192, .Default = -1159, .Randomizable = 0, .Hint = "Envelope release time"}, {.Label = "R", .Top = 36, .Left = 328, .RealMin = kTimecentMin, .RealMax = kTimecentMax, .DisplayMode = 1}},
        {{.Index = P(LightParam::Flt), .Name = "Flt", .Kind = ParamKind::FilterType, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""}, {.Label = "Flt", .Top = 102, .Left = 8}},
        {{.Index = P(LightParam::Cutoff), .Name = "Cutoff", .Kind = ParamKind::Ratio, .Min = 10, .Max = 16384, .Default = 500, .Randomizable = 0, .Hint = "Cutoff Frequency"}, {.Label = "FltC", .Top = 102, .Left = 46}},
        {{.Index = P(LightParam::Q), .Name = "Q", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1300, .Default = 100, .Randomizable = 0, .Hint = "Resonance"}, {.Label = "FltQ", .Top = 102, .Left = 84}},
        {{.Index = P(LightParam::EnvAmt), .Name = "EnvAmt", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 200, .Default = 0, .Randomizable = 0, .Hint = "Amount of envelope level to apply to cutoff"}, {.Label = "FltEnv", .Top = 102, .Left = 122}},
        {{.Index = P(LightParam::Distortion), .Name = "Distortion", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1000, .Default = 500, .Randomizable = 0, .Hint = "Distortion Amount"}, {.Label = "Dist", .Top = 102, .Left = 160}},
        {{.Index = P(LightParam::ModAmt), .Name = "ModAmt", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Cutoff Modulation Amount"}, {.Label = "Mod+", .Top = 102, .Left = 214}},
        {{.Index = P(LightParam::ModSpd), .Name = "ModSpd", .Kind = ParamKind::Ratio, .Min = 0, .Max = 212, .Default = 123, .Randomizable = 0, .Hint = "Cutoff Modulation Speed"}, {.Label = "Mod*", .Top = 102, .Left = 252}},
        {{.Index = P(LightParam::ModRst), .Name = "ModRst", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Reset cutoff modulator on new note event"}, {.Label = "ModRst", .Top = 102, .Left = 290}},
    };
    // clang-format on
}

void ApplyNoiseParameter(Card& C, LightFrame& F, int32_t Index, bool RealValues)
{
    const float v = float(C.GetParameterInt(Index));
    const float real = C.GetParameter(Index);
    const int32_t spms = C.Info->SamplesPerMs;
    switch (Index) {
    case P(LightParam::Gain):
        SetGain(C, v);
        break;
    case P(LightParam::Tune):
    case P(LightParam::Fine):
        SetTune(C);
        break;
    case P(LightParam::Glide):
        // The real path rounds only after the change to samples and so keeps parts of a
        // millisecond: 10.4 ms at 48 samples per millisecond gives 499, while a whole 10 ms gives
        // 480.
        SetGlideSamples(C, RealValues ? float(FastRound(TimecentsToMs(real) * float(spms)))
                                      : float(TimecentsToMsInt(v) * spms));
        break;
    case P(LightParam::PitchbendRange):
        SetBendRange(C, v);
        break;
    case P(LightParam::Attack):
    case P(LightParam::Decay):
    case P(LightParam::Release):
        SetEnvelope(C, Index, float(TimecentsToMsInt(v)));
        break;
    case P(LightParam::Sustain):
        SetEnvelope(C, Index, v);
        break;
    case P(LightParam::Flt):
        // Any value other than 0 selects the high-pass; the filter itself follows at the next
        // tick.
        F.FilterIsHighPass = uint8_t(v);
        break;
    case P(LightParam::ModAmt):
        // MonoNoise reads the depth as a real value.
        ApplyFilterParameter(F, IndexOf(FilterSetting::ModAmt), RealValues ? real : v);
        break;
    default:
        // Subtracting Cutoff gives the FilterSetting number, so Q, 21, becomes 1. Indexes outside
        // the group match no setting there and change nothing.
        ApplyFilterParameter(F, Index - P(LightParam::Cutoff), v);
        break;
    }
}

float NoiseTick(Card& C, LightFrame& F, TLightVoice& V, float Bend)
{
    // The LFO and the envelope must both move before TickCutoff, which reads LFOValue and the
    // envelope's output; set later, the filter would lag a tick behind them.
    F.LFOValue = F.LFO.Next();
    V.Envelope1.ProcessBlock();
    const float p = GlidedKey(C, V) + C.TotalTune + 36.0f + Bend;
    // This keeps the key the glide is heading for, not the glided pitch returned in p.
    V.GlidePitch = float(V.SoundingKey);
    SetNoiseFilter(F, TickCutoff(F, V.Envelope1), *C.Info);
    return p;
}

} // namespace mono::light

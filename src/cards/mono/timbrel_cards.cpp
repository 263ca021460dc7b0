/*
 * Implements two plucked-string cards, with one and two strings per voice, in a single base class
 * driven by a constant layout table. The table gives parameter indices, rows, controller list and
 * identity, and the methods look indices up there and do not branch on the card type.
 * ParameterChanged writes string settings to the voices and keeps pitch, detune and mix amounts in
 * the card. Process combines those with the modulation, renders the strings, crossfades them if
 * there are two, and passes the output through one DC blocker whose state carries over between
 * blocks.
 */
#include "cards/mono/timbrel_cards.h"

#include <algorithm>
#include <cmath>

#include "cards/mono/mono_family.h"
#include "cards/mono/mono_release.h"
#include "foundation/conversions.h"
#include "plugins/param_kind.h"

namespace mono {

namespace {

// Each card's own parameters; the string rows of an oscillator run from its Coarse on.
enum class TimbrelParam : int32_t {
    ModEnvToDetune = 61,
    ModLFOToDetune = 62,
    // From here to Osc1Frq the order is fixed: StringOf subtracts this index and ParameterChanged
    // acts on the difference, so 68 - 63 = 5 must be the chance. The row macro numbers its rows in
    // the same order.
    Osc1Coarse = 63,
    Osc1Fine = 64,
    Osc1Wave = 65,
    Osc1Amp = 66,
    Osc1Detune = 67,
    Osc1Chance = 68,
    Osc1WaveLen = 69,
    Osc1Frq = 70,
    // The bank lies outside the string's run of eight, so it has its own entry in the layout and
    // its own test in ParameterChanged.
    Osc1Bank = 71,
    FirstContinue = 72,
};
constexpr int32_t T1(TimbrelParam X) { return IndexOf(X); }
enum class Timbrel2Param : int32_t {
    OscMix = 61,
    ModEnvToOscMix = 62,
    ModLFOToOscMix = 63,
    ModEnvToDetune = 64,
    ModLFOToDetune = 65,
    Osc1Coarse = 66,
    Osc1Fine = 67,
    Osc1Wave = 68,
    Osc1Amp = 69,
    Osc1Detune = 70,
    Osc1Chance = 71,
    Osc1WaveLen = 72,
    Osc1Frq = 73,
    // The second string repeats the order of the first, eight indices further on, which lets one
    // switch serve both.
    Osc2Coarse = 74,
    Osc2Fine = 75,
    Osc2Wave = 76,
    Osc2Amp = 77,
    Osc2Detune = 78,
    Osc2Chance = 79,
    Osc2WaveLen = 80,
    Osc2Frq = 81,
    Osc1Bank = 82,
    Osc2Bank = 83,
    FirstContinue = 84,
};
constexpr int32_t T2(Timbrel2Param X) { return IndexOf(X); }

// clang-format off
#define TLV_STRING_ROWS(First, Osc)                                                                                     \
    {{.Index = First + 0, .Name = Osc "Coarse", .Kind = ParamKind::Number, .Min = -60, .Max = 60, .Default = 0, .Randomizable = 1, .Hint = "Coarse tuning in semitones"}, {.Control = ControlKind::Knob, .Label = "Crs"}},  \
    {{.Index = First + 1, .Name = Osc "Fine", .Kind = ParamKind::Number, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 1, .Hint = "Fine tune in cents"}, {.Control = ControlKind::Knob, .Label = "Fine"}},     \
    {{.Index = First + 2, .Name = Osc "Wave", .Kind = ParamKind::WaveListEntry, .Min = 0, .Max = 255, .Default = 28, .Randomizable = 1, .Hint = "Selects which waveform to generate."}, {.Control = ControlKind::ChoiceBox, .Label = ""}},  \
    {{.Index = First + 3, .Name = Osc "Amp", .Kind = ParamKind::Thousandths, .Min = -2000, .Max = 2000, .Default = 1000, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "Amp"}},               \
    {{.Index = First + 4, .Name = Osc "Detune", .Kind = ParamKind::Thousandths, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "DTune"}},             \
    {{.Index = First + 5, .Name = Osc "Chance", .Kind = ParamKind::Thousandths, .Min = 0, .Max = 1000, .Default = 990, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "Chance"}},              \
    {{.Index = First + 6, .Name = Osc "WaveLen", .Kind = ParamKind::Number, .Min = 8, .Max = 1500, .Default = 256, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "Len"}},                     \
    {{.Index = First + 7, .Name = Osc "Frq", .Kind = ParamKind::Number, .Min = -330, .Max = 1280, .Default = 120, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "Frq*"}}

// The macro supplies eight rows for one string, with indices counted from its first argument. Its
// second argument must be a string literal, because the names are formed by joining adjacent
// literals: "Osc1" "Coarse" becomes "Osc1Coarse". These eleven rows cover 61 to 71.
constexpr const ParamRow kTimbrelRows[] = {
    {{.Index = T1(TimbrelParam::ModEnvToDetune), .Name = "ModEnvToDetune", .Kind = ParamKind::Level, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::ValueBox, .Label = "To Detune"}},
    {{.Index = T1(TimbrelParam::ModLFOToDetune), .Name = "ModLFOToDetune", .Kind = ParamKind::Level, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::ValueBox, .Label = "To Detune"}},
    TLV_STRING_ROWS(T1(TimbrelParam::Osc1Coarse), "Osc1"),
    {{.Index = T1(TimbrelParam::Osc1Bank), .Name = "Osc1Bank", .Kind = ParamKind::InstrumentKind, .Min = 0, .Max = 256, .Default = 0, .Randomizable = 1, .Hint = "Osc wavebank select."}, {.Control = ControlKind::ChoiceBox, .Label = ""}},
};

// Five modulation and mix rows, two runs of eight and two banks make 23 rows, for indices 61 to
// 83; the continue group starts right after them at 84.
constexpr const ParamRow kTimbrel2Rows[] = {
    {{.Index = T2(Timbrel2Param::OscMix), .Name = "OscMix", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1000, .Default = 500, .Randomizable = 1, .Hint = "Osc Mix"}, {.Control = ControlKind::Knob, .Label = "OscMix"}},
    {{.Index = T2(Timbrel2Param::ModEnvToOscMix), .Name = "ModEnvToOscMix", .Kind = ParamKind::Level, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::ValueBox, .Label = "To Osc Mix"}},
    {{.Index = T2(Timbrel2Param::ModLFOToOscMix), .Name = "ModLFOToOscMix", .Kind = ParamKind::Level, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::ValueBox, .Label = "To Osc Mix"}},
    {{.Index = T2(Timbrel2Param::ModEnvToDetune), .Name = "ModEnvToDetune", .Kind = ParamKind::Level, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::ValueBox, .Label = "To Detune"}},
    {{.Index = T2(Timbrel2Param::ModLFOToDetune), .Name = "ModLFOToDetune", .Kind = ParamKind::Level, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::ValueBox, .Label = "To Detune"}},
    TLV_STRING_ROWS(T2(Timbrel2Param::Osc1Coarse), "Osc1"),
    TLV_STRING_ROWS(T2(Timbrel2Param::Osc2Coarse), "Osc2"),
    {{.Index = T2(Timbrel2Param::Osc1Bank), .Name = "Osc1Bank", .Kind = ParamKind::InstrumentKind, .Min = 0, .Max = 256, .Default = 0, .Randomizable = 1, .Hint = "Osc wavebank select."}, {.Control = ControlKind::ChoiceBox, .Label = ""}},
    {{.Index = T2(Timbrel2Param::Osc2Bank), .Name = "Osc2Bank", .Kind = ParamKind::InstrumentKind, .Min = 0, .Max = 256, .Default = 0, .Randomizable = 1, .Hint = "Osc wavebank select."}, {.Control = ControlKind::ChoiceBox, .Label = ""}},
};
#undef TLV_STRING_ROWS
// clang-format on

constexpr int16_t kTimbrelNrpns[] = {T1(TimbrelParam::ModEnvToDetune), T1(TimbrelParam::ModLFOToDetune),
                                     T1(TimbrelParam::Osc1Detune),     T1(TimbrelParam::Osc1Chance),
                                     T1(TimbrelParam::Osc1WaveLen),    T1(TimbrelParam::Osc1Frq)};
// Thirteen parameters: the mix, the modulation amounts and, for both strings, detune, chance,
// length and frequency. Tuning, wave, amplitude and bank are left out.
constexpr int16_t kTimbrel2Nrpns[] = {
    T2(Timbrel2Param::OscMix),         T2(Timbrel2Param::ModEnvToOscMix), T2(Timbrel2Param::ModLFOToOscMix),
    T2(Timbrel2Param::ModEnvToDetune), T2(Timbrel2Param::ModLFOToDetune), T2(Timbrel2Param::Osc1Detune),
    T2(Timbrel2Param::Osc1Chance),     T2(Timbrel2Param::Osc1WaveLen),    T2(Timbrel2Param::Osc1Frq),
    T2(Timbrel2Param::Osc2Detune),     T2(Timbrel2Param::Osc2Chance),     T2(Timbrel2Param::Osc2WaveLen),
    T2(Timbrel2Param::Osc2Frq)};
using T1P = TimbrelParam;
using T2P = Timbrel2Param;
// Initialised by position, so the order must follow the fields of TimbrelLayout. A -1 marks
// something this card lacks: the second string, its bank and the three mix parameters. It can
// stand in the comparisons of ParameterChanged because no index that gets that far is negative.
constexpr TimbrelLayout kTimbrel = {1,
                                    80,
                                    {T1(T1P::Osc1Coarse), -1},
                                    {T1(T1P::Osc1Bank), -1},
                                    T1(T1P::ModEnvToDetune),
                                    T1(T1P::ModLFOToDetune),
                                    -1,
                                    -1,
                                    -1,
                                    T1(T1P::FirstContinue),
                                    {"Timbrel", "Easy pluck string synth", "TmbL", 4126, 0, 0},
                                    {kTimbrelNrpns, int32_t(std::size(kTimbrelNrpns))},
                                    kTimbrelRows,
                                    int32_t(std::size(kTimbrelRows))};
// Here the mix entries and both string entries are filled in. The parameter count of 92 leaves 84
// to 91 to the continue group.
constexpr TimbrelLayout kTimbrel2 = {
    2,
    92,
    {T2(T2P::Osc1Coarse), T2(T2P::Osc2Coarse)},
    {T2(T2P::Osc1Bank), T2(T2P::Osc2Bank)},
    T2(T2P::ModEnvToDetune),
    T2(T2P::ModLFOToDetune),
    T2(T2P::OscMix),
    T2(T2P::ModEnvToOscMix),
    T2(T2P::ModLFOToOscMix),
    T2(T2P::FirstContinue),
    {"Timbrel2", "Easy pluck string synth with two plucks and mix control between the two", "Tb2L", 4127, 670, 444},
    {kTimbrel2Nrpns, int32_t(std::size(kTimbrel2Nrpns))},
    kTimbrel2Rows,
    int32_t(std::size(kTimbrel2Rows))};

// Both casts are unchecked. S may be 1 only for voices of the two-string card, so callers stay
// below Layout.Strings.
TDSPPluckedString& StringOfVoice(TDSPMonoSynthVoice& Voice, int32_t S)
{
    return S == 0 ? static_cast<TDSPMonoPluckVoice&>(Voice).String1 : static_cast<TDSPMonoPluckVoice2&>(Voice).String2;
}

} // namespace

// Layout is set in the initialiser list because the whole body reads from it. The number of
// strings also selects the panel.
TTimbrelBase::TTimbrelBase(const TimbrelLayout& L) : Layout(L)
{
    SetIdentity(Layout.Identity);
    SetParameterCount(Layout.ParamCount);
    Shape = Layout.Strings == 2 ? PanelShape::Timbrel2 : PanelShape::Timbrel;
}

void TTimbrelBase::DefaultControllerMap()
{
    TMonoSynthVEBase::DefaultControllerMap();
    MapNrpns(Layout.Nrpns);
}

std::unique_ptr<TVORNVoice> TTimbrelBase::CreateVoice(int16_t)
{
    // Held by the one-string type, which the two-string voice derives from, so the setup below
    // serves both.
    std::unique_ptr<TDSPMonoPluckVoice> v;
    if (Layout.Strings == 2)
        v = std::make_unique<TDSPMonoPluckVoice2>();
    else
        v = std::make_unique<TDSPMonoPluckVoice>();
    v->SetFilterMode(0);
    // The strings need blocks of their own: Process returns the first one's block and, with two
    // strings, mixes the second into it.
    for (int32_t s = 0; s < Layout.Strings; ++s)
        StringOfVoice(*v, s).SetBuffered(true);
    return v;
}

// Finds the string an index belongs to and sets Offset to its place in that string's run. In the
// two-string layout 79 is 13 past the first string's start and fails, then 5 past the second's
// start at 74, so the result is string 1 with offset 5. On -1 Offset holds a leftover difference
// and must not be used.
int32_t TTimbrelBase::StringOf(int32_t Index, int32_t& Offset) const
{
    for (int32_t s = 0; s < Layout.Strings; ++s) {
        Offset = Index - Layout.FirstString[size_t(s)];
        if (Offset >= 0 && Offset <= kStringFrq) return s;
    }
    return -1;
}

void TTimbrelBase::ParameterChanged(int32_t Index)
{
    TMonoSynthVEBase::ParameterChanged(Index);
    if (Index < kFirstVECardParam || Index >= Layout.ParamCount) return;
    const float v = float(GetParameterInt(Index));
    // Reaches string S in the voices, for settings that the string itself stores; pitch, detune
    // and mix stay in the card because Process combines them with modulation.
    auto strings = [&](int32_t S, auto&& Fn) {
        ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { Fn(StringOfVoice(x, S)); });
    };
    int32_t offset = 0;
    if (const int32_t s = StringOf(Index, offset); s >= 0) {
        const int32_t first = Layout.FirstString[size_t(s)];
        switch (offset) {
        case kStringCoarse:
        case kStringFine:
            // Kept in semitones and recomputed from both knobs: coarse 12 and fine -5 give 11.95.
            PitchOffset[size_t(s)] =
                float(GetParameterInt(first + kStringCoarse)) + float(GetParameterInt(first + kStringFine)) * 0.01f;
            break;
        case kStringWave:
            strings(s, [&](TDSPPluckedString& x) { x.Exciter.SetWaveform(v); });
            break;
        case kStringAmp:
            strings(s, [&](TDSPPluckedString& x) { x.OutputGain = v * 0.001f; });
            break;
        case kStringDetune:
            // The knob covers -1 to 1; Process adds the modulation to it before the string sees
            // it.
            DetuneValue[size_t(s)] = v * 0.001f;
            break;
        case kStringChance:
            strings(s, [&](TDSPPluckedString& x) { x.DampingChance = v * 0.001f; });
            break;
        case kStringWaveLen: {
            // Given in samples at 44.1 kHz; the string limits it when it next takes it.
            const int32_t length = RoundF(v * float(Info->SampleRate) / 44100.0f);
            // Scaling by the sample rate keeps the loop's duration: 256 at 48 kHz is 278.6, so 279
            // samples are requested. The string's length is not touched here, only the request.
            strings(s, [&](TDSPPluckedString& x) { x.RequestedLength = length; });
            break;
        }
        default: {
            // The parameter counts tenths of a note and the resulting frequency is multiplied by
            // ten: the default 120 is note 12, at ten times its frequency. This case serves the
            // last offset of the run, as StringOf lets nothing higher through.
            const float hz = FastNoteToHz(v * 0.1f) * 10.0f;
            strings(s, [&](TDSPPluckedString& x) { x.Exciter.SetFrequency(hz); });
            break;
        }
        }
        return;
    }
    // Only the strings the card has are compared, so the -1 in the unused bank entry is never
    // looked at.
    for (int32_t s = 0; s < Layout.Strings; ++s)
        if (Index == Layout.Bank[size_t(s)]) {
            SwitchWaveSources([&](TDSPMonoSynthVoice& x) { StringOfVoice(x, s).Exciter.SetWaveSource(int32_t(v)); });
            return;
        }
    // The factor 12 gives modulation a much wider reach than the detune knob, whose range ends at
    // 1. The tests that follow cover single parameters, and whatever is left from FirstContinue on
    // goes to the continue group, counted from zero.
    if (Index == Layout.EnvToDetune)
        EnvToDetune = LevelToLin(v / 1000.0f) * 12.0f;
    else if (Index == Layout.LFOToDetune)
        LFOToDetune = LevelToLin(v / 1000.0f) * 12.0f;
    else if (Index == Layout.Mix)
        OscMixValue = v * 0.001f;
    else if (Index == Layout.EnvToMix)
        EnvToOscMix = LevelToLin(v / 1000.0f);
    else if (Index == Layout.LFOToMix)
        LFOToOscMix = LevelToLin(v / 1000.0f);
    else if (Index >= Layout.FirstContinue)
        ApplyContinueParameter(Index - Layout.FirstContinue, v);
}

void TTimbrelBase::Process()
{
    ApplyPolyphony();
    // Read before the exchange: most blocks have no bank change, and the read is cheaper.
    if (WaveControlsPending.load(std::memory_order_relaxed) && WaveControlsPending.exchange(false))
        UpdateParameterControls(Layout.FirstString[0] + kStringWave,
                                Layout.Strings == 2 ? Layout.FirstString[1] + kStringWave : -1, -1);
    // The strings take the LFO through the detune and, with two, the mix.
    Render.CardIgnoresLFO =
        LFOToDetune == 0.0f && (Layout.Strings == 1 || LFOToOscMix + ControllerState.Raw[70] == 0.0f);
    // Renders the strings of one voice for frames From up to To and returns the finished block, or
    // null while a two-string block still has parts to come.
    auto render = [&](TDSPMonoPluckVoice& v, int32_t From, int32_t To) -> float* {
        const MonoSynthRender& r = Render;
        // Detune modulation shared by both strings; each adds its own knob value below. The
        // envelope level is the voice's, while the LFO value is the card's.
        const float mod = EnvToDetune * GeneratorModEnvLevel(r, v) + LFOToDetune * r.ModLFOValue;
        const float pitch = GeneratorPitch(r, v);
        float* blocks[2] = {};
        for (int32_t s = 0; s < Layout.Strings; ++s) {
            TDSPPluckedString& x = StringOfVoice(v, s);
            // Pitch and detune go in before any rendering, so both strings start the part with
            // current values. The block pointers are noted here too, before a part is set up, so
            // they serve the whole-block mix later.
            x.SetPitch(LimitPitch(pitch + PitchOffset[size_t(s)]), mod + DetuneValue[size_t(s)]);
            blocks[s] = x.OutputBlock;
        }
        const bool whole = From == 0 && To == Frames();
        const auto part = [&](TDSPPluckedString& X) {
            if (whole) {
                X.ProcessInPlace(X.OutputBlock);
                return;
            }
            // Confines the string to To - From frames starting at From, for example 48 frames for
            // 16 to 64. It is a named object so that it lives until the render below has finished;
            // a temporary would be gone before it.
            const dsp::BlockPart frames(X, From, To - From);
            X.ProcessInPlace(X.OutputBlock);
        };
        if (Layout.Strings == 1) {
            part(v.String1);
            return blocks[0];
        }
        auto& two = static_cast<TDSPMonoPluckVoice2&>(v);
        const int32_t n = two.String1.RenderBlockLength();
        // The joint render needs a full block and two strings whose block lengths both equal the
        // card's, as ProcessPair requires one length. It leaves the mix in the first string's
        // block, so this path must not go on to the crossfade.
        if (whole && StringsTogether && n == Frames() && two.String2.RenderBlockLength() == n) {
            TDSPPluckedString::ProcessPair(two.String1, two.String2,
                                           MixPosition(OscMixValue, EnvToOscMix, LFOToOscMix));
            return blocks[0];
        }
        // Otherwise the strings render one after the other, and the mix waits until the block is
        // full.
        part(two.String1);
        part(two.String2);
        // The crossfade covers the whole block and writes over the first string's samples. Running
        // it after an earlier part would mix those frames again at the end.
        if (To < Frames()) return nullptr;
        CrossfadeByMix(v, blocks[0], blocks[1], OscMixValue, EnvToOscMix, LFOToOscMix);
        return blocks[0];
    };
    // Wraps the render so that a releasing voice can ask for its block in parts; the range passed
    // on may therefore be smaller than From to To.
    auto generate = [&](TDSPMonoPluckVoice& v, int32_t From, int32_t To) {
        return RenderReleasing(v, From, To, [&](int32_t A, int32_t B) { return render(v, A, B); });
    };
    // One voice, the common case: it goes through the DC blocker on its way out.
    if (VoiceThroughDCBlock && SoundingVoices() == 1) {
        // Records whether the voice's copy already went through the DC blocker. It stays false if
        // the copy callback does not run, and the block is then filtered below.
        bool blocked = false;
        RenderVoices<TDSPMonoPluckVoice>(generate, [&](TDSPMonoPluckVoice& v, float* Block, float* Output) {
            // The combined copy is used only when the voice and the filter's state allow it.
            // Otherwise the voice is copied plainly and filtered afterwards.
            blocked = MonoSynthRender::FitsDCBlocked(v, DCBlock, Frames());
            if (blocked)
                CopyVoiceDCBlocked(v, Block, Output, DCBlock);
            else
                CopyVoiceToOutput(v, Block, Output);
        });
        // The filter must run exactly once per block: a second pass would filter the sound twice
        // and advance its state twice, and a missed one would leave the offset in and the state
        // out of date.
        if (!blocked) DCBlock.Process(OutputBlock(0), Frames(), float(Info->SampleRate));
        return;
    }
    RenderVoices<TDSPMonoPluckVoice>(generate);
    // With several voices the filter works on their sum, which takes one state for the card and
    // not one per voice.
    DCBlock.Process(OutputBlock(0), Frames(), float(Info->SampleRate));
}

std::string TTimbrelBase::GetWaveParameterDisplay(int32_t Index, int32_t Value) const
{
    // An index that is not the wave selector of one of the card's strings falls through to the
    // fixed text.
    for (int32_t s = 0; s < Layout.Strings; ++s)
        if (Index == Layout.FirstString[size_t(s)] + kStringWave)
            return WaveName(GetParameterInt(Layout.Bank[size_t(s)]), Value);
    return "Undefined!";
}

void TTimbrelBase::UpgradeProgram(int32_t Program, int32_t Version)
{
    TMonoSynthVEBase::UpgradeProgram(Program, Version);
    // The banks are passed as a first index and a count. Layout.Strings serves as the count
    // because the banks are adjacent, 82 and 83 with two strings and 71 alone with one.
    ResetOlderProgram(Program, Version, Layout.FirstContinue, Layout.Bank[0], Layout.Strings);
}

void TTimbrelBase::DeclareParameters()
{
    TMonoSynthVEBase::DeclareParameters();
    // The base parameters come first, then the layout's rows, then the continue rows that follow
    // them; the controls are placed when all rows are known.
    DeclareRows(*this, Layout.Rows, size_t(Layout.RowCount));
    DeclareContinueRows(*this, int16_t(Layout.FirstContinue));
    PlaceControls();
}

// ---- the two cards ----

TTimbrel::TTimbrel() : TTimbrelBase(kTimbrel) {}
// The cards differ only in the layout they hand over, so a change of behaviour belongs in the base
// class or in the table.
TTimbrel2::TTimbrel2() : TTimbrelBase(kTimbrel2) {}

// The card is created on the heap and outlives this call; the caller receives its handle, not the
// object.
TDSPPLuginX** TimbrelRizudUdivMain() { return (new TTimbrel)->GetHandle(); }
TDSPPLuginX** Timbrel2RizudUdivMain() { return (new TTimbrel2)->GetHandle(); }

} // namespace mono

/*
 * Builds a synthesizer card whose voices hold two oscillators that are crossfaded into one signal.
 * ParameterChanged sends wave, amplitude and bank to the oscillators of the voices, and keeps
 * tuning and mix amounts in card fields that Process reads. Process renders both oscillators part
 * by part and mixes them once, when the block is complete, leaving the result in the first
 * oscillator's block. The index list, the row table and the first continue index must agree, since
 * declaration, upgrades, randomizing and display all address parameters by these indices.
 */
#include "cards/mono/rx862_card.h"

#include "cards/mono/mono_family.h"
#include "cards/mono/mono_release.h"
#include "foundation/conversions.h"
#include "plugins/param_kind.h"

namespace mono {

namespace {

constexpr uint32_t kRandomizeEntries = 15;

// Values after the first follow by position, so a new entry in the middle shifts every later
// index, and stored programs address parameters by index.
enum class Param : int32_t {
    OscMix = kFirstVECardParam,
    ModEnvToOscMix,
    ModLFOToOscMix,
    Osc1Coarse,
    Osc1Fine,
    Osc1Wave,
    Osc1Amp,
    Osc2Coarse,
    Osc2Fine,
    Osc2Wave,
    Osc2Amp,
    Osc1Bank,
    Osc2Bank,
};
// Ties the list to the header's constant: Osc2Bank must be 73, which puts OscMix at 61. Adding or
// removing an entry without moving the continue group stops the build.
static_assert(IndexOf(Param::Osc2Bank) + 1 == kRX862FirstContinue);

// clang-format off
constexpr const ParamRow kRows[] = {
    {{.Index = IndexOf(Param::OscMix), .Name = "OscMix", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1000, .Default = 500, .Randomizable = 1, .Hint = "Osc Mix"}, {.Control = ControlKind::Knob, .Label = "OscMix"}},
    {{.Index = IndexOf(Param::ModEnvToOscMix), .Name = "ModEnvToOscMix", .Kind = ParamKind::Level, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::ValueBox, .Label = "To Osc Mix"}},
    {{.Index = IndexOf(Param::ModLFOToOscMix), .Name = "ModLFOToOscMix", .Kind = ParamKind::Level, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::ValueBox, .Label = "To Osc Mix"}},
    {{.Index = IndexOf(Param::Osc1Coarse), .Name = "Osc1Coarse", .Kind = ParamKind::Number, .Min = -60, .Max = 60, .Default = 0, .Randomizable = 1, .Hint = "Coarse tuning in semitones"}, {.Control = ControlKind::Knob, .Label = "Crs"}},
    {{.Index = IndexOf(Param::Osc1Fine), .Name = "Osc1Fine", .Kind = ParamKind::Number, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 1, .Hint = "Fine tune in cents"}, {.Control = ControlKind::Knob, .Label = "Fine"}},
    {{.Index = IndexOf(Param::Osc1Wave), .Name = "Osc1Wave", .Kind = ParamKind::WaveListEntry, .Min = 0, .Max = 255, .Default = 49, .Randomizable = 1, .Hint = "Selects which waveform to generate."}, {.Control = ControlKind::ChoiceBox, .Label = ""}},
    {{.Index = IndexOf(Param::Osc1Amp), .Name = "Osc1Amp", .Kind = ParamKind::Thousandths, .Min = -2000, .Max = 2000, .Default = 1000, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "Amp"}},
    {{.Index = IndexOf(Param::Osc2Coarse), .Name = "Osc2Coarse", .Kind = ParamKind::Number, .Min = -60, .Max = 60, .Default = 0, .Randomizable = 1, .Hint = "Coarse tuning in semitones"}, {.Control = ControlKind::Knob, .Label = "Crs"}},
    {{.Index = IndexOf(Param::Osc2Fine), .Name = "Osc2Fine", .Kind = ParamKind::Number, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 1, .Hint = "Fine tune in cents"}, {.Control = ControlKind::Knob, .Label = "Fine"}},
    {{.Index = IndexOf(Param::Osc2Wave), .Name = "Osc2Wave", .Kind = ParamKind::WaveListEntry, .Min = 0, .Max = 255, .Default = 73, .Randomizable = 1, .Hint = "Selects which waveform to generate."}, {.Control = ControlKind::ChoiceBox, .Label = ""}},
    {{.Index = IndexOf(Param::Osc2Amp), .Name = "Osc2Amp", .Kind = ParamKind::Thousandths, .Min = -2000, .Max = 2000, .Default = 1000, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "Amp"}},
    {{.Index = IndexOf(Param::Osc1Bank), .Name = "Osc1Bank", .Kind = ParamKind::InstrumentKind, .Min = 0, .Max = 256, .Default = 0, .Randomizable = 1, .Hint = "Osc wavebank select."}, {.Control = ControlKind::ChoiceBox, .Label = ""}},
    {{.Index = IndexOf(Param::Osc2Bank), .Name = "Osc2Bank", .Kind = ParamKind::InstrumentKind, .Min = 0, .Max = 256, .Default = 0, .Randomizable = 1, .Hint = "Osc wavebank select."}, {.Control = ControlKind::ChoiceBox, .Label = ""}},
};
// clang-format on

constexpr int16_t kNrpns[] = {IndexOf(Param::OscMix), IndexOf(Param::ModEnvToOscMix), IndexOf(Param::ModLFOToOscMix)};

// The cast is unchecked, so the voice must be one that this card's CreateVoice made. N is 1 for
// the first oscillator; any other value selects the second.
TDSPOscillator& Osc(TDSPMonoSynthVoice& Voice, int32_t N)
{
    auto& v = static_cast<TDSPMonoSynthVoice2Osc&>(Voice);
    return N == 1 ? v.Osc1 : v.Osc2;
}

} // namespace

TRX862::TRX862()
{
    RandomizeMenuFlags = kRandomizeEntries;
    SetIdentity({"RX862", "Easy synth with 2 dual mix-mode oscillators", "LauR", 4118, 0, 0});
    SetParameterCount(kRX862ParamCount);
    Shape = PanelShape::RX862;
}

void TRX862::DeclareParameters()
{
    TMonoSynthVEBase::DeclareParameters();
    // The card's rows cover 61 to 73 and the continue rows start at 74. The controls are placed
    // last, once the rows exist.
    DeclareRows(*this, kRows, std::size(kRows));
    DeclareContinueRows(*this, kRX862FirstContinue);
    PlaceControls();
}

void TRX862::DefaultControllerMap()
{
    TMonoSynthVEBase::DefaultControllerMap();
    // The base map is set up first, then the three mix parameters are added as a pointer and a
    // count; the array is static, so the pointer stays valid.
    MapNrpns({kNrpns, int32_t(std::size(kNrpns))});
}

std::unique_ptr<TVORNVoice> TRX862::CreateVoice(int16_t)
{
    auto v = std::make_unique<TDSPMonoSynthVoice2Osc>();
    v->SetFilterMode(0);
    // Both oscillators are buffered because the crossfade in Process needs their two blocks side
    // by side.
    v->Osc1.SetBuffered(true);
    v->Osc2.SetBuffered(true);
    return v;
}

void TRX862::ParameterChanged(int32_t Index)
{
    TMonoSynthVEBase::ParameterChanged(Index);
    // Indices 61 to 81 get past this test. The base class has handled the lower ones by now.
    if (Index < kFirstVECardParam || Index >= kRX862ParamCount) return;
    const float v = float(GetParameterInt(Index));
    // Applies a function to oscillator N of the voices, so a change reaches notes that are already
    // sounding as well as later ones.
    auto oscs = [&](int32_t N, auto&& Fn) { ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { Fn(Osc(x, N)); }); };
    // The enumeration has a fixed underlying type, so casting an index without an enumerator, such
    // as 74, is well defined and falls to the default case.
    switch (Param(Index)) {
    case Param::OscMix:
        OscMixValue = v * 0.001f;
        break;
    case Param::ModEnvToOscMix:
        // The stored -1000 to 1000 becomes -1 to 1 before the level curve is applied; the sign
        // gives the direction in which the envelope moves the mix.
        EnvToOscMix = LevelToLin(v / 1000.0f);
        break;
    case Param::ModLFOToOscMix:
        LFOToOscMix = LevelToLin(v / 1000.0f);
        break;
    case Param::Osc1Coarse:
    case Param::Osc1Fine:
        // Coarse counts semitones and fine counts hundredths of one: -12 and 25 give -11.75. Both
        // are read again whichever of them changed.
        Osc1PitchOffset = float(GetParameterInt(IndexOf(Param::Osc1Coarse))) +
                          float(GetParameterInt(IndexOf(Param::Osc1Fine))) * 0.01f;
        break;
    case Param::Osc2Coarse:
    case Param::Osc2Fine:
        Osc2PitchOffset = float(GetParameterInt(IndexOf(Param::Osc2Coarse))) +
                          float(GetParameterInt(IndexOf(Param::Osc2Fine))) * 0.01f;
        break;
    case Param::Osc1Wave:
    case Param::Osc2Wave:
        oscs(Param(Index) == Param::Osc1Wave ? 1 : 2, [&](TDSPOscillator& o) { o.SetWaveform(v); });
        break;
    case Param::Osc1Amp:
    case Param::Osc2Amp:
        oscs(Param(Index) == Param::Osc1Amp ? 1 : 2, [&](TDSPOscillator& o) { o.SetAmplitude(v * 0.001f); });
        break;
    case Param::Osc1Bank:
    case Param::Osc2Bank: {
        // The oscillator number is worked out before the switch, and the callback captures it
        // together with the bank value.
        const int32_t n = Param(Index) == Param::Osc1Bank ? 1 : 2;
        SwitchWaveSources([&](TDSPMonoSynthVoice& x) { Osc(x, n).SetWaveSource(int32_t(v)); });
        break;
    }
    default:
        // Only 74 to 81 arrive here, passed on as 0 to 7.
        ApplyContinueParameter(Index - kRX862FirstContinue, v);
        break;
    }
}

void TRX862::UpgradeProgram(int32_t Program, int32_t Version)
{
    TMonoSynthVEBase::UpgradeProgram(Program, Version);
    // The two banks are given as a first index and a count, which works because Osc2Bank directly
    // follows Osc1Bank.
    ResetOlderProgram(Program, Version, kRX862FirstContinue, IndexOf(Param::Osc1Bank), 2);
}

void TRX862::Randomize(const TRandomizeSettings& Settings)
{
    // The literal indices in these two calls lie below 61, so they name parameters of the base
    // class and must follow any renumbering there.
    RandomizeEnvelopeWith(Settings.Envelope1Kind, 21, 23, 24, 25, Settings);
    RandomizeEnvelopeWith(Settings.Envelope2Kind, 54, 56, 57, 58, Settings);
    RandomizeOscillatorWith(IndexOf(Param::Osc1Amp), IndexOf(Param::Osc1Wave), IndexOf(Param::Osc1Bank),
                            IndexOf(Param::Osc1Coarse), IndexOf(Param::Osc1Fine), Settings);
    RandomizeOscillatorWith(IndexOf(Param::Osc2Amp), IndexOf(Param::Osc2Wave), IndexOf(Param::Osc2Bank),
                            IndexOf(Param::Osc2Coarse), IndexOf(Param::Osc2Fine), Settings);
}

std::string TRX862::GetWaveParameterDisplay(int32_t Index, int32_t Value) const
{
    // The name depends on the oscillator's current bank as well as the value, so the same value
    // can read differently after a bank change.
    if (Index == IndexOf(Param::Osc1Wave)) return WaveName(GetParameterInt(IndexOf(Param::Osc1Bank)), Value);
    if (Index == IndexOf(Param::Osc2Wave)) return WaveName(GetParameterInt(IndexOf(Param::Osc2Bank)), Value);
    return "Undefined!";
}

void TRX862::Process()
{
    ApplyPolyphony();
    // Clearing the flag while reading it makes one request cause one update. Both wave selectors
    // are refreshed, whichever bank changed; -1 fills the unused third place.
    if (WaveControlsPending.exchange(false))
        UpdateParameterControls(IndexOf(Param::Osc1Wave), IndexOf(Param::Osc2Wave), -1);
    RenderVoices<TDSPMonoSynthVoice2Osc>([&](TDSPMonoSynthVoice2Osc& v, int32_t From, int32_t To) {
        // The return type is spelled out because the body returns both nullptr and a float
        // pointer, from which a lambda cannot deduce one type.
        return RenderReleasing(v, From, To, [&](int32_t A, int32_t B) -> float* {
            // Taken once per part, so both oscillators follow the same glide and modulation and
            // differ only by their offsets.
            const float pitch = GeneratorPitch(Render, v);
            v.Osc1.SetPitch(LimitPitch(pitch + Osc1PitchOffset));
            v.Osc2.SetPitch(LimitPitch(pitch + Osc2PitchOffset));
            RenderOscillatorPart(v.Osc1, A, B);
            RenderOscillatorPart(v.Osc2, A, B);
            // The crossfade takes whole blocks and overwrites the first one, so it has to wait for
            // the last part. With 64 frames split at 20, the call for 0 to 20 returns null and the
            // call for 20 to 64 mixes all 64. Mixing after the first part as well would blend its
            // frames twice.
            if (B < Frames()) return nullptr;
            CrossfadeByMix(v, v.Osc1.OutputBlock, v.Osc2.OutputBlock, OscMixValue, EnvToOscMix, LFOToOscMix);
            return v.Osc1.OutputBlock;
        });
    });
}

TDSPPLuginX** RX862RizudUdivMain() { return (new TRX862)->GetHandle(); }

} // namespace mono

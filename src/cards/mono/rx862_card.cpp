#include "cards/mono/rx862_card.h"

#include "cards/mono/mono_family.h"
#include "foundation/conversions.h"
#include "plugins/param_kind.h"

namespace mono {

namespace {

constexpr uint32_t kRandomizeEntries = 15;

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
static_assert(IndexOf(Param::Osc2Bank) + 1 == kRX862FirstContinue);

// clang-format off
constexpr const ParamRow kRows[] = {
    {{IndexOf(Param::OscMix), "OscMix", ParamKind::Ratio, 0, 1000, 500, 1, "Osc Mix"}, ControlKind::Knob, "OscMix"},
    {{IndexOf(Param::ModEnvToOscMix), "ModEnvToOscMix", ParamKind::Level, -1000, 1000, 0, 1, ""}, ControlKind::ValueBox, "To Osc Mix"},
    {{IndexOf(Param::ModLFOToOscMix), "ModLFOToOscMix", ParamKind::Level, -1000, 1000, 0, 1, ""}, ControlKind::ValueBox, "To Osc Mix"},
    {{IndexOf(Param::Osc1Coarse), "Osc1Coarse", ParamKind::Number, -60, 60, 0, 1, "Coarse tuning in semitones"}, ControlKind::Knob, "Crs"},
    {{IndexOf(Param::Osc1Fine), "Osc1Fine", ParamKind::Number, -100, 100, 0, 1, "Fine tune in cents"}, ControlKind::Knob, "Fine"},
    {{IndexOf(Param::Osc1Wave), "Osc1Wave", ParamKind::WaveListEntry, 0, 255, 49, 1, "Selects which waveform to generate."}, ControlKind::ChoiceBox, ""},
    {{IndexOf(Param::Osc1Amp), "Osc1Amp", ParamKind::Thousandths, -2000, 2000, 1000, 1, ""}, ControlKind::Knob, "Amp"},
    {{IndexOf(Param::Osc2Coarse), "Osc2Coarse", ParamKind::Number, -60, 60, 0, 1, "Coarse tuning in semitones"}, ControlKind::Knob, "Crs"},
    {{IndexOf(Param::Osc2Fine), "Osc2Fine", ParamKind::Number, -100, 100, 0, 1, "Fine tune in cents"}, ControlKind::Knob, "Fine"},
    {{IndexOf(Param::Osc2Wave), "Osc2Wave", ParamKind::WaveListEntry, 0, 255, 73, 1, "Selects which waveform to generate."}, ControlKind::ChoiceBox, ""},
    {{IndexOf(Param::Osc2Amp), "Osc2Amp", ParamKind::Thousandths, -2000, 2000, 1000, 1, ""}, ControlKind::Knob, "Amp"},
    {{IndexOf(Param::Osc1Bank), "Osc1Bank", ParamKind::InstrumentKind, 0, 256, 0, 1, "Osc wavebank select."}, ControlKind::ChoiceBox, ""},
    {{IndexOf(Param::Osc2Bank), "Osc2Bank", ParamKind::InstrumentKind, 0, 256, 0, 1, "Osc wavebank select."}, ControlKind::ChoiceBox, ""},
};
// clang-format on

constexpr int16_t kNrpns[] = {IndexOf(Param::OscMix), IndexOf(Param::ModEnvToOscMix), IndexOf(Param::ModLFOToOscMix)};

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
    DeclareRows(*this, kRows, std::size(kRows));
    DeclareContinueRows(*this, kRX862FirstContinue);
    PlaceControls();
}

void TRX862::DefaultControllerMap()
{
    TMonoSynthVEBase::DefaultControllerMap();
    MapNrpns({kNrpns, int32_t(std::size(kNrpns))});
}

std::unique_ptr<TVORNVoice> TRX862::CreateVoice(int16_t)
{
    auto v = std::make_unique<TDSPMonoSynthVoice2Osc>();
    v->SetFilterMode(0);
    v->Osc1.SetBuffered(true);
    v->Osc2.SetBuffered(true);
    return v;
}

void TRX862::ParameterChanged(int32_t Index)
{
    TMonoSynthVEBase::ParameterChanged(Index);
    if (Index < kFirstVECardParam || Index >= kRX862ParamCount) return;
    const float v = float(GetParameterInt(Index));
    auto oscs = [&](int32_t N, auto&& Fn) { ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { Fn(Osc(x, N)); }); };
    switch (Param(Index)) {
    case Param::OscMix:
        OscMixValue = v * 0.001f;
        break;
    case Param::ModEnvToOscMix:
        EnvToOscMix = LevelToLin(v / 1000.0f);
        break;
    case Param::ModLFOToOscMix:
        LFOToOscMix = LevelToLin(v / 1000.0f);
        break;
    case Param::Osc1Coarse:
    case Param::Osc1Fine:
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
        const int32_t n = Param(Index) == Param::Osc1Bank ? 1 : 2;
        SwitchWaveSources([&](TDSPMonoSynthVoice& x) { Osc(x, n).SetWaveSource(int32_t(v)); });
        break;
    }
    default:
        ApplyContinueParameter(Index - kRX862FirstContinue, v);
        break;
    }
}

void TRX862::UpgradeProgram(int32_t Program, int32_t Version)
{
    TMonoSynthVEBase::UpgradeProgram(Program, Version);
    ResetOlderProgram(Program, Version, kRX862FirstContinue, IndexOf(Param::Osc1Bank), 2);
}

void TRX862::Randomize(const TRandomizeSettings& Settings)
{
    RandomizeEnvelopeWith(Settings.Envelope1Kind, 21, 23, 24, 25, Settings);
    RandomizeEnvelopeWith(Settings.Envelope2Kind, 54, 56, 57, 58, Settings);
    RandomizeOscillatorWith(IndexOf(Param::Osc1Amp), IndexOf(Param::Osc1Wave), IndexOf(Param::Osc1Bank),
                            IndexOf(Param::Osc1Coarse), IndexOf(Param::Osc1Fine), Settings);
    RandomizeOscillatorWith(IndexOf(Param::Osc2Amp), IndexOf(Param::Osc2Wave), IndexOf(Param::Osc2Bank),
                            IndexOf(Param::Osc2Coarse), IndexOf(Param::Osc2Fine), Settings);
}

std::string TRX862::GetWaveParameterDisplay(int32_t Index, int32_t Value) const
{
    if (Index == IndexOf(Param::Osc1Wave)) return WaveName(GetParameterInt(IndexOf(Param::Osc1Bank)), Value);
    if (Index == IndexOf(Param::Osc2Wave)) return WaveName(GetParameterInt(IndexOf(Param::Osc2Bank)), Value);
    return "Undefined!";
}

void TRX862::Process()
{
    ApplyPolyphony();
    if (WaveControlsPending.exchange(false))
        UpdateParameterControls(IndexOf(Param::Osc1Wave), IndexOf(Param::Osc2Wave), -1);
    RenderVoices<TDSPMonoSynthVoice2Osc>([&](TDSPMonoSynthVoice2Osc& v) {
        v.Osc1.SetPitch(LimitPitch(Render.ModPitch + Osc1PitchOffset));
        v.Osc2.SetPitch(LimitPitch(Render.ModPitch + Osc2PitchOffset));
        v.Osc1.ProcessInPlace(v.Osc1.OutputBlock);
        v.Osc2.ProcessInPlace(v.Osc2.OutputBlock);
        CrossfadeByMix(v.Osc1.OutputBlock, v.Osc2.OutputBlock, OscMixValue, EnvToOscMix, LFOToOscMix);
        return v.Osc1.OutputBlock;
    });
}

TDSPPLuginX** RX862RizudUdivMain() { return (new TRX862)->GetHandle(); }

} // namespace mono

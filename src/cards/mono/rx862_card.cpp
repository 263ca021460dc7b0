#include "cards/mono/rx862_card.h"

#include "cards/mono/mono_family.h"
#include "foundation/conversions.h"
#include "plugins/param_kind.h"

namespace mono {

namespace {

constexpr uint32_t kRandomizeEntries = 15;

// clang-format off
constexpr const ParamRow kRows[] = {
    {{61, "OscMix", ParamKind::Ratio, 0, 1000, 500, 1, "Osc Mix"}, 1, "OscMix"},
    {{62, "ModEnvToOscMix", ParamKind::Level, -1000, 1000, 0, 1, ""}, 23, "To Osc Mix"},
    {{63, "ModLFOToOscMix", ParamKind::Level, -1000, 1000, 0, 1, ""}, 23, "To Osc Mix"},
    {{64, "Osc1Coarse", ParamKind::Number, -60, 60, 0, 1, "Coarse tuning in semitones"}, 1, "Crs"},
    {{65, "Osc1Fine", ParamKind::Number, -100, 100, 0, 1, "Fine tune in cents"}, 1, "Fine"},
    {{66, "Osc1Wave", ParamKind::WaveListEntry, 0, 255, 49, 1, "Selects which waveform to generate."}, 25, ""},
    {{67, "Osc1Amp", ParamKind::Thousandths, -2000, 2000, 1000, 1, ""}, 1, "Amp"},
    {{68, "Osc2Coarse", ParamKind::Number, -60, 60, 0, 1, "Coarse tuning in semitones"}, 1, "Crs"},
    {{69, "Osc2Fine", ParamKind::Number, -100, 100, 0, 1, "Fine tune in cents"}, 1, "Fine"},
    {{70, "Osc2Wave", ParamKind::WaveListEntry, 0, 255, 73, 1, "Selects which waveform to generate."}, 25, ""},
    {{71, "Osc2Amp", ParamKind::Thousandths, -2000, 2000, 1000, 1, ""}, 1, "Amp"},
    {{72, "Osc1Bank", ParamKind::InstrumentKind, 0, 256, 0, 1, "Osc wavebank select."}, 25, ""},
    {{73, "Osc2Bank", ParamKind::InstrumentKind, 0, 256, 0, 1, "Osc wavebank select."}, 25, ""},
};
// clang-format on

constexpr int16_t kNrpns[] = {61, 62, 63};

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
    switch (Index) {
    case 61:
        OscMixValue = v * 0.001f;
        break;
    case 62:
        EnvToOscMix = LevelToLin(v / 1000.0f);
        break;
    case 63:
        LFOToOscMix = LevelToLin(v / 1000.0f);
        break;
    case 64:
    case 65:
        Osc1PitchOffset = float(GetParameterInt(64)) + float(GetParameterInt(65)) * 0.01f;
        break;
    case 68:
    case 69:
        Osc2PitchOffset = float(GetParameterInt(68)) + float(GetParameterInt(69)) * 0.01f;
        break;
    case 66:
    case 70:
        oscs(Index == 66 ? 1 : 2, [&](TDSPOscillator& o) { o.SetWaveform(v); });
        break;
    case 67:
    case 71:
        oscs(Index == 67 ? 1 : 2, [&](TDSPOscillator& o) { o.SetAmplitude(v * 0.001f); });
        break;
    case 72:
    case 73: {
        const int32_t n = Index == 72 ? 1 : 2;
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
    ResetOlderProgram(Program, Version, kRX862FirstContinue, kRX862Osc1Bank, 2);
}

void TRX862::Randomize(const TRandomizeSettings& Settings)
{
    RandomizeEnvelopeWith(Settings.Envelope1Kind, 21, 23, 24, 25, Settings);
    RandomizeEnvelopeWith(Settings.Envelope2Kind, 54, 56, 57, 58, Settings);
    RandomizeOscillatorWith(67, kRX862Osc1Wave, kRX862Osc1Bank, 64, 65, Settings);
    RandomizeOscillatorWith(71, kRX862Osc2Wave, kRX862Osc2Bank, 68, 69, Settings);
}

std::string TRX862::GetWaveParameterDisplay(int32_t Index, int32_t Value) const
{
    if (Index == kRX862Osc1Wave) return WaveName(GetParameterInt(kRX862Osc1Bank), Value);
    if (Index == kRX862Osc2Wave) return WaveName(GetParameterInt(kRX862Osc2Bank), Value);
    return "Undefined!";
}

void TRX862::Process()
{
    ApplyPolyphony();
    if (WaveControlsPending.exchange(false)) UpdateParameterControls(kRX862Osc1Wave, kRX862Osc2Wave, -1);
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

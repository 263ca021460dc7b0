#include "cards/mono/rx451_card.h"

#include <cmath>

#include "cards/mono/mono_family.h"
#include "dsp/param_name_tables.h"
#include "foundation/conversions.h"

namespace mono {

namespace {

// clang-format off
constexpr ParamRow kRows[] = {
    {54, "VolEnvRlsScale", "", 83, 0, 4000, 1000, 1, "VE-Rls%"},
    {55, "Osc1Coarse", "Coarse tuning in semitones", 8, -60, 60, 0, 1, "Crs"},
    {56, "Osc1Fine", "Fine tune in cents", 8, -100, 100, 0, 1, "Fine"},
    {57, "Osc1Wave", "Selects which waveform to generate.", 108, 0, 255, 49, 25, ""},
    {58, "Osc1Amp", "", 83, -2000, 2000, 1000, 1, "Amp"},
    {59, "Osc1Bank", "Osc wavebank select.", 107, 0, 256, 0, 25, ""},
    {60, "EnvContAmt", "Envelope continue factor", 75, 0, 1502, 0, 23, "EC"},
    {61, "VelToEnvCont", "Velocity to Env continue", 75, -1502, 1502, 0, 23, "VC"},
    {62, "KeyToEnvCont", "MIDI Key to Env continue", 75, -1502, 1502, 0, 23, "KC"},
    {63, "MDWToEnvCont", "MOD Wheel to Env continue", 75, -1502, 1502, 0, 23, "MC"},
    {64, "EnvContXFadeLen", "Env continue xfade length", 75, 0, 1502, 328, 23, "EXF"},
    {65, "LegatoPattern", "Legato pattern", 124, 0, 127, 0, 25, "LGTP"},
    {66, "LegatoMode", "Legato mode", 125, 0, 127, 1, 25, "LGT*"},
    {67, "XNNMode", "Oscillator wave reset mode", 118, 0, 64, 0, 25, "NN?"},
    {68, "VolEnvAttack", "", 72, -13160, 12000, 4, 1, "A"},
};
// clang-format on

// Parameters a program of an older format gets back at their defaults, by the first format
// that stored them.
struct UpgradeStep {
    int32_t Below;
    std::array<int16_t, 9> Params;
    int32_t Count;
};
constexpr UpgradeStep kUpgrades[] = {
    {12, {59}, 1},
    {19, {68, 67, 60, 61, 62, 63, 64, 65, 66}, 9},
    {27, {64}, 1},
};

} // namespace

TRX451::TRX451()
{
    EffectName = ProductString = "RX451";
    Description = "Basic monophonic synthesizer";
    SetUniqueId('r', 'X', '4', '5');
    SetParameterCount(kRX451ParamCount);
    EditorWidth = 670;
    Render.VolumeReleaseScale = 1.0f;
}

void TRX451::DeclareParameters()
{
    TMonoSynthModBase::DeclareParameters();
    DeclareRows(*this, kRows, std::size(kRows));
}

std::unique_ptr<TVORNVoice> TRX451::CreateVoice(int16_t)
{
    auto v = std::make_unique<TDSPMonoSynthVoice1Osc>();
    v->SetFilterMode(0);
    v->Osc1.SetBuffered(true);
    TEnvStages& e = v->VolumeEnvelope;
    e.Stage(1).SetLength(4);
    e.Stage(2).SetLength(0);
    e.Stage(3).SetLength(1);
    e.SetLevel(1.0f);
    e.Stage(5).SetLength(100);
    e.SetCurve(0);
    return v;
}

void TRX451::ParameterChanged(int32_t Index)
{
    TMonoSynthModBase::ParameterChanged(Index);
    if (Index < kFirstModCardParam || Index >= kRX451ParamCount) return;
    const float v = float(GetParameterInt(Index));
    auto oscs = [&](auto&& Fn) {
        ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { Fn(static_cast<TDSPMonoSynthVoice1Osc&>(x).Osc1); });
    };
    switch (Index) {
    case 54:
        Render.VolumeReleaseScale = v * 0.001f;
        ParameterChanged(25);
        break;
    case 55:
    case 56:
        Osc1PitchOffset = float(GetParameterInt(55)) + float(GetParameterInt(56)) * 0.01f;
        break;
    case 57:
        oscs([&](TDSPOscillator& o) { o.SetWaveform(v); });
        break;
    case 58:
        oscs([&](TDSPOscillator& o) { o.SetAmplitude(v * 0.001f); });
        break;
    case 59: {
        cards::PluginLock lock(*this);
        oscs([&](TDSPOscillator& o) { o.SetWaveSource(int32_t(v)); });
        WaveControlsPending = true;
        break;
    }
    case 60:
        EnvContAmt = LevelToLin(v / 1000.0f);
        break;
    case 61:
        VelToEnvCont = LevelToLin(v / 1000.0f);
        break;
    case 62:
        KeyToEnvCont = LevelToLin(v / 1000.0f);
        break;
    case 63:
        MDWToEnvCont = LevelToLin(v / 1000.0f);
        break;
    case 64:
        EnvContXFadeLen = LevelToLin(v / 1000.0f);
        break;
    case 65:
        LegatoPattern = uint8_t(v);
        break;
    case 66:
        LegatoMode = uint8_t(v);
        break;
    case 67:
        XNNMode = uint8_t(v);
        break;
    case 68: {
        const int32_t ms = TimecentsToMsInt(v);
        ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.VolumeEnvelope.Stage(1).SetLength(ms); });
        break;
    }
    default:
        break;
    }
}

void TRX451::UpgradeProgram(int32_t Program, int32_t Version)
{
    TMonoSynthModBase::UpgradeProgram(Program, Version);
    for (const UpgradeStep& s : kUpgrades)
        if (Version < s.Below)
            for (int32_t i = 0; i < s.Count; ++i)
                ResetParameterInProgram(Program, s.Params[size_t(i)]);
}

std::string TRX451::GetWaveParameterDisplay(int32_t Index, int32_t Value) const
{
    if (Index != kRX451Wave) return "Undefined!";
    return std::string(WaveListItemName(GetParameterInt(kRX451Bank), Value)).substr(0, 20);
}

bool TRX451::GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X)
{
    int32_t index = -1;
    float value = 0;
    if (GetControllerTarget(index, value, X, Number, KindCode) && index >= 0 && index < ParameterCount &&
        ParamInfo(index).Kind == 108) {
        Text = GetWaveParameterDisplay(index, RoundF(value));
        return true;
    }
    return TMonoSynthModBase::GetParameterDisplay(KindCode, Number, Text, X);
}

void TRX451::Process()
{
    ApplyPolyphony();
    if (WaveControlsPending.exchange(false)) UpdateParameterControls(kRX451Wave, -1, -1);
    OutputSounding = false;
    float* out = OutputBlock(0);
    const int32_t slots = std::min<int32_t>(HighestUsedVoice, int32_t(Voices.size()));
    bool first = true;
    for (int32_t i = 0; i < slots; ++i) {
        TVORNVoice* base = Voices[size_t(i)].get();
        if (!base || base->State == kVoiceFree) continue;
        auto& v = static_cast<TDSPMonoSynthVoice1Osc&>(*base);
        OutputSounding = true;
        UpdateVoiceModulation(v);
        float p = Render.ModPitch + Osc1PitchOffset;
        p = std::isnan(p) || p < 0.0f ? 0.0f : std::min(p, 120.0f);
        v.Osc1.SetPitch(p);
        v.Osc1.ProcessInPlace(v.Osc1.OutputBlock);
        if (first)
            CopyVoiceToOutput(v, v.Osc1.OutputBlock, out);
        else
            MixVoiceToOutput(v, v.Osc1.OutputBlock, out);
        first = false;
    }
    if (first) std::fill(out, out + 2 * Frames(), 0.0f);
}

TDSPPLuginX** RX451RizudUdivMain() { return (new TRX451)->GetHandle(); }

} // namespace mono

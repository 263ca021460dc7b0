/*
 * Builds a one-oscillator synthesizer card on a shared modulation-card base. ParameterChanged
 * turns stored integers into oscillator settings on the voices or into card fields such as
 * Osc1PitchOffset, and Process reads those fields while it renders. The base class handles
 * declaration, parameter changes and program upgrades before the card adds its own part. Process
 * applies polyphony, refreshes the wave selector if that was requested, then renders the voices
 * through nested callbacks that set the pitch and fill the oscillator's block.
 */
#include "cards/mono/rx451_card.h"

#include <cmath>

#include "cards/mono/mono_family.h"
#include "cards/mono/mono_release.h"
#include "dsp/param_name_tables.h"
#include "foundation/conversions.h"
#include "plugins/control_rows.h"
#include "plugins/param_kind.h"

namespace mono {

namespace {

// The values are parameter indices that stored programs rely on, so they are written out. The gap
// from 60 to 67 belongs to the continue group, which is declared and applied separately;
// VolEnvAttack follows it at 68.
enum class Param : int32_t {
    VolEnvRlsScale = 54,
    Osc1Coarse = 55,
    Osc1Fine = 56,
    Osc1Wave = 57,
    Osc1Amp = 58,
    Osc1Bank = 59,
    VolEnvAttack = 68,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// clang-format off
const ParamRow kRows[] = {
    {{.Index = P(Param::VolEnvRlsScale), .Name = "VolEnvRlsScale", .Kind = ParamKind::Thousandths, .Min = 0, .Max = 4000, .Default = 1000, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "VE-Rls%"}},
    {{.Index = P(Param::Osc1Coarse), .Name = "Osc1Coarse", .Kind = ParamKind::Number, .Min = -60, .Max = 60, .Default = 0, .Randomizable = 1, .Hint = "Coarse tuning in semitones"}, {.Control = ControlKind::Knob, .Label = "Crs"}},
    {{.Index = P(Param::Osc1Fine), .Name = "Osc1Fine", .Kind = ParamKind::Number, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 1, .Hint = "Fine tune in cents"}, {.Control = ControlKind::Knob, .Label = "Fine"}},
    {{.Index = P(Param::Osc1Wave), .Name = "Osc1Wave", .Kind = ParamKind::WaveListEntry, .Min = 0, .Max = 255, .Default = 49, .Randomizable = 1, .Hint = "Selects which waveform to generate."}, {.Control = ControlKind::ChoiceBox, .Label = ""}},
    {{.Index = P(Param::Osc1Amp), .Name = "Osc1Amp", .Kind = ParamKind::Thousandths, .Min = -2000, .Max = 2000, .Default = 1000, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "Amp"}},
    {{.Index = P(Param::Osc1Bank), .Name = "Osc1Bank", .Kind = ParamKind::InstrumentKind, .Min = 0, .Max = 256, .Default = 0, .Randomizable = 1, .Hint = "Osc wavebank select."}, {.Control = ControlKind::ChoiceBox, .Label = ""}},
    {{.Index = P(Param::VolEnvAttack), .Name = "VolEnvAttack", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = MsToTimecentsInt(4), .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "A"}},
};
// clang-format on

// "Auto", "Instr1".."Instr4", "Env" and the oscillator entries of the randomize menu.
constexpr uint32_t kRandomizeEntries = 15;

// Parameters a program of an older format gets back at their defaults, by the first format
// that stored them.
struct UpgradeStep {
    // A program is affected when its format is strictly lower than this: with 12, format 11 is
    // reset and format 12 keeps its value.
    int32_t Below;
    std::array<int16_t, 9> Params;
    // Number of entries of Params in use. The rest of the array is zero-filled, and reading it
    // would reset parameter 0.
    int32_t Count;
};
// The steps add up. A format 20 program only gets 64 reset, while a format 11 program meets all
// three conditions; 64 is then reset twice, with the same result.
constexpr UpgradeStep kUpgrades[] = {
    {12, {59}, 1},
    {19, {68, 67, 60, 61, 62, 63, 64, 65, 66}, 9},
    {27, {64}, 1},
};

} // namespace

TRX451::TRX451()
{
    SetIdentity({"RX451", "Basic monophonic synthesizer", "rX45", HelpContext, 670, 0});
    SetParameterCount(kRX451ParamCount);
    RandomizeMenuFlags = kRandomizeEntries;
    Render.VolumeReleaseScale = 1.0f;
    Shape = PanelShape::RX451;
}

void TRX451::DeclareParameters()
{
    TMonoSynthModBase::DeclareParameters();
    DeclareRows(*this, kRows, std::size(kRows));
    DeclareContinueRows(*this, 60);
    PlaceControls();
}

std::unique_ptr<TVORNVoice> TRX451::CreateVoice(int16_t)
{
    auto v = std::make_unique<TDSPMonoSynthVoice1Osc>();
    v->SetFilterMode(0);
    v->Osc1.SetBuffered(true);
    TEnvStages& e = v->VolumeEnvelope;
    // Stage 1 is the attack, the one length here that a card parameter changes later; 4 matches
    // the 4 ms default of VolEnvAttack.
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
    // The base has already dealt with its own indices; what remains here is the card's range,
    // ending at 68.
    if (Index < kFirstModCardParam || Index >= kRX451ParamCount) return;
    const float v = float(GetParameterInt(Index));
    auto oscs = [&](auto&& Fn) {
        ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { Fn(static_cast<TDSPMonoSynthVoice1Osc&>(x).Osc1); });
    };
    switch (Index) {
    case P(Param::VolEnvRlsScale):
        Render.VolumeReleaseScale = v * 0.001f;
        // The release is sent through the handler again so that it is worked out with the new
        // scale, which must therefore be stored first. A value of 1500 gives a scale of 1.5.
        ParameterChanged(P(BaseParam::ModEnvRelease));
        break;
    case P(Param::Osc1Coarse):
    case P(Param::Osc1Fine):
        // Either knob recomputes the sum from both stored values, so the order of changes does not
        // matter: coarse 7 and fine -50 give 6.5 semitones.
        Osc1PitchOffset =
            float(GetParameterInt(P(Param::Osc1Coarse))) + float(GetParameterInt(P(Param::Osc1Fine))) * 0.01f;
        break;
    case P(Param::Osc1Wave):
        oscs([&](TDSPOscillator& o) { o.SetWaveform(v); });
        break;
    case P(Param::Osc1Amp):
        oscs([&](TDSPOscillator& o) { o.SetAmplitude(v * 0.001f); });
        break;
    case P(Param::Osc1Bank):
        SwitchWaveSources(
            [&](TDSPMonoSynthVoice& x) { static_cast<TDSPMonoSynthVoice1Osc&>(x).Osc1.SetWaveSource(int32_t(v)); });
        break;
    case P(Param::VolEnvAttack): {
        const int32_t ms = TimecentsToMsInt(v);
        ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.VolumeEnvelope.Stage(1).SetLength(ms); });
        break;
    }
    default:
        // The continue group counts from zero, so index 60 is passed on as 0.
        if (Index >= 60 && Index < 60 + kContinueCount) ApplyContinueParameter(Index - 60, v);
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

void TRX451::Randomize(const TRandomizeSettings& Settings)
{
    RandomizeEnvelopeWith(Settings.Envelope1Kind, 21, 23, 24, 25, Settings);
    TRandomizeSettings s = Settings;
    // Full variety applies to the oscillator only, through a copy; the envelope above used the
    // caller's settings.
    s.Variety = 1.0f;
    RandomizeOscillatorWith(58, kRX451Wave, kRX451Bank, 55, 56, s);
}

std::string TRX451::GetWaveParameterDisplay(int32_t Index, int32_t Value) const
{
    if (Index != kRX451Wave) return "Undefined!";
    return WaveName(GetParameterInt(kRX451Bank), Value);
}

void TRX451::Process()
{
    ApplyPolyphony();
    // The exchange reads and clears the request in one step, so a request that arrives during the
    // update stays set for the next block.
    if (WaveControlsPending.exchange(false)) UpdateParameterControls(kRX451Wave, -1, -1);
    RenderVoices<TDSPMonoSynthVoice1Osc>([&](TDSPMonoSynthVoice1Osc& v, int32_t From, int32_t To) {
        return RenderReleasing(v, From, To, [&](int32_t A, int32_t B) {
            // The pitch is set again for each part rendered, and the limit applies to the sum,
            // after the card's tuning is added.
            v.Osc1.SetPitch(LimitPitch(GeneratorPitch(Render, v) + Osc1PitchOffset));
            RenderOscillatorPart(v.Osc1, A, B);
            return v.Osc1.OutputBlock;
        });
    });
}

TDSPPLuginX** RX451RizudUdivMain() { return (new TRX451)->GetHandle(); }

} // namespace mono

#include "cards/mono/timbrel_cards.h"

#include <algorithm>
#include <cmath>

#include "cards/mono/mono_family.h"
#include "foundation/conversions.h"
#include "plugins/param_kind.h"

namespace mono {

namespace {

// clang-format off
#define TLV_STRING_ROWS(First, Osc)                                                                                    \
    {{First + 0, Osc "Coarse", ParamKind::Number, -60, 60, 0, 1, "Coarse tuning in semitones"}, 1, "Crs"},             \
    {{First + 1, Osc "Fine", ParamKind::Number, -100, 100, 0, 1, "Fine tune in cents"}, 1, "Fine"},                    \
    {{First + 2, Osc "Wave", ParamKind::WaveListEntry, 0, 255, 28, 1, "Selects which waveform to generate."}, 25, ""}, \
    {{First + 3, Osc "Amp", ParamKind::Thousandths, -2000, 2000, 1000, 1, ""}, 1, "Amp"},                              \
    {{First + 4, Osc "Detune", ParamKind::Thousandths, -1000, 1000, 0, 1, ""}, 1, "DTune"},                            \
    {{First + 5, Osc "Chance", ParamKind::Thousandths, 0, 1000, 990, 1, ""}, 1, "Chance"},                             \
    {{First + 6, Osc "WaveLen", ParamKind::Number, 8, 1500, 256, 1, ""}, 1, "Len"},                                    \
    {{First + 7, Osc "Frq", ParamKind::Number, -330, 1280, 120, 1, ""}, 1, "Frq*"}

constexpr const ParamRow kTimbrelRows[] = {
    {{61, "ModEnvToDetune", ParamKind::Level, -1000, 1000, 0, 1, ""}, 23, "To Detune"},
    {{62, "ModLFOToDetune", ParamKind::Level, -1000, 1000, 0, 1, ""}, 23, "To Detune"},
    TLV_STRING_ROWS(63, "Osc1"),
    {{71, "Osc1Bank", ParamKind::InstrumentKind, 0, 256, 0, 1, "Osc wavebank select."}, 25, ""},
};

constexpr const ParamRow kTimbrel2Rows[] = {
    {{61, "OscMix", ParamKind::Ratio, 0, 1000, 500, 1, "Osc Mix"}, 1, "OscMix"},
    {{62, "ModEnvToOscMix", ParamKind::Level, -1000, 1000, 0, 1, ""}, 23, "To Osc Mix"},
    {{63, "ModLFOToOscMix", ParamKind::Level, -1000, 1000, 0, 1, ""}, 23, "To Osc Mix"},
    {{64, "ModEnvToDetune", ParamKind::Level, -1000, 1000, 0, 1, ""}, 23, "To Detune"},
    {{65, "ModLFOToDetune", ParamKind::Level, -1000, 1000, 0, 1, ""}, 23, "To Detune"},
    TLV_STRING_ROWS(66, "Osc1"),
    TLV_STRING_ROWS(74, "Osc2"),
    {{82, "Osc1Bank", ParamKind::InstrumentKind, 0, 256, 0, 1, "Osc wavebank select."}, 25, ""},
    {{83, "Osc2Bank", ParamKind::InstrumentKind, 0, 256, 0, 1, "Osc wavebank select."}, 25, ""},
};
#undef TLV_STRING_ROWS
// clang-format on

constexpr int16_t kTimbrelNrpns[] = {61, 62, 67, 68, 69, 70};
constexpr int16_t kTimbrel2Nrpns[] = {61, 62, 63, 64, 65, 70, 71, 72, 73, 78, 79, 80, 81};
constexpr TimbrelLayout kTimbrel = {1,
                                    80,
                                    {63, -1},
                                    {71, -1},
                                    61,
                                    62,
                                    -1,
                                    -1,
                                    -1,
                                    72,
                                    {"Timbrel", "Easy pluck string synth", "TmbL", 4126, 0, 0},
                                    {kTimbrelNrpns, int32_t(std::size(kTimbrelNrpns))},
                                    kTimbrelRows,
                                    int32_t(std::size(kTimbrelRows))};
constexpr TimbrelLayout kTimbrel2 = {
    2,
    92,
    {66, 74},
    {82, 83},
    64,
    65,
    61,
    62,
    63,
    84,
    {"Timbrel2", "Easy pluck string synth with two plucks and mix control between the two", "Tb2L", 4127, 670, 444},
    {kTimbrel2Nrpns, int32_t(std::size(kTimbrel2Nrpns))},
    kTimbrel2Rows,
    int32_t(std::size(kTimbrel2Rows))};

TDSPPluckedString& StringOfVoice(TDSPMonoSynthVoice& Voice, int32_t S)
{
    return S == 0 ? static_cast<TDSPMonoPluckVoice&>(Voice).String1 : static_cast<TDSPMonoPluckVoice2&>(Voice).String2;
}

} // namespace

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
    std::unique_ptr<TDSPMonoPluckVoice> v;
    if (Layout.Strings == 2)
        v = std::make_unique<TDSPMonoPluckVoice2>();
    else
        v = std::make_unique<TDSPMonoPluckVoice>();
    v->SetFilterMode(0);
    for (int32_t s = 0; s < Layout.Strings; ++s)
        StringOfVoice(*v, s).SetBuffered(true);
    return v;
}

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
    auto strings = [&](int32_t S, auto&& Fn) {
        ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { Fn(StringOfVoice(x, S)); });
    };
    int32_t offset = 0;
    if (const int32_t s = StringOf(Index, offset); s >= 0) {
        const int32_t first = Layout.FirstString[size_t(s)];
        switch (offset) {
        case kStringCoarse:
        case kStringFine:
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
            DetuneValue[size_t(s)] = v * 0.001f;
            break;
        case kStringChance:
            strings(s, [&](TDSPPluckedString& x) { x.DampingChance = v * 0.001f; });
            break;
        case kStringWaveLen: {
            // Given in samples at 44.1 kHz; the string limits it when it next takes it.
            const int32_t length = RoundF(v * float(Info->SampleRate) / 44100.0f);
            strings(s, [&](TDSPPluckedString& x) { x.RequestedLength = length; });
            break;
        }
        default: {
            const float hz = FastNoteToHz(v * 0.1f) * 10.0f;
            strings(s, [&](TDSPPluckedString& x) { x.Exciter.SetFrequency(hz); });
            break;
        }
        }
        return;
    }
    for (int32_t s = 0; s < Layout.Strings; ++s)
        if (Index == Layout.Bank[size_t(s)]) {
            SwitchWaveSources([&](TDSPMonoSynthVoice& x) { StringOfVoice(x, s).Exciter.SetWaveSource(int32_t(v)); });
            return;
        }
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
    auto generate = [&](TDSPMonoPluckVoice& v) {
        const MonoSynthRender& r = Render;
        const float mod = EnvToDetune * r.ModEnvLevel + LFOToDetune * r.ModLFOValue;
        float* blocks[2] = {};
        for (int32_t s = 0; s < Layout.Strings; ++s) {
            TDSPPluckedString& x = StringOfVoice(v, s);
            x.SetPitch(LimitPitch(r.ModPitch + PitchOffset[size_t(s)]), mod + DetuneValue[size_t(s)]);
            blocks[s] = x.OutputBlock;
        }
        if (Layout.Strings == 1) {
            v.String1.ProcessInPlace(blocks[0]);
            return blocks[0];
        }
        auto& two = static_cast<TDSPMonoPluckVoice2&>(v);
        const int32_t n = two.String1.RenderBlockLength();
        if (StringsTogether && n == Frames() && two.String2.RenderBlockLength() == n) {
            TDSPPluckedString::ProcessPair(two.String1, two.String2,
                                           MixPosition(OscMixValue, EnvToOscMix, LFOToOscMix));
            return blocks[0];
        }
        two.String1.ProcessInPlace(blocks[0]);
        two.String2.ProcessInPlace(blocks[1]);
        CrossfadeByMix(blocks[0], blocks[1], OscMixValue, EnvToOscMix, LFOToOscMix);
        return blocks[0];
    };
    // One voice, the common case: it goes through the DC blocker on its way out.
    if (VoiceThroughDCBlock && SoundingVoices() == 1) {
        bool blocked = false;
        RenderVoices<TDSPMonoPluckVoice>(generate, [&](TDSPMonoPluckVoice& v, float* Block, float* Output) {
            blocked = MonoSynthRender::FitsDCBlocked(v, DCBlock, Frames());
            if (blocked)
                CopyVoiceDCBlocked(v, Block, Output, DCBlock);
            else
                CopyVoiceToOutput(v, Block, Output);
        });
        if (!blocked) DCBlock.Process(OutputBlock(0), Frames(), float(Info->SampleRate));
        return;
    }
    RenderVoices<TDSPMonoPluckVoice>(generate);
    DCBlock.Process(OutputBlock(0), Frames(), float(Info->SampleRate));
}

std::string TTimbrelBase::GetWaveParameterDisplay(int32_t Index, int32_t Value) const
{
    for (int32_t s = 0; s < Layout.Strings; ++s)
        if (Index == Layout.FirstString[size_t(s)] + kStringWave)
            return WaveName(GetParameterInt(Layout.Bank[size_t(s)]), Value);
    return "Undefined!";
}

void TTimbrelBase::UpgradeProgram(int32_t Program, int32_t Version)
{
    TMonoSynthVEBase::UpgradeProgram(Program, Version);
    ResetOlderProgram(Program, Version, Layout.FirstContinue, Layout.Bank[0], Layout.Strings);
}

void TTimbrelBase::DeclareParameters()
{
    TMonoSynthVEBase::DeclareParameters();
    DeclareRows(*this, Layout.Rows, size_t(Layout.RowCount));
    DeclareContinueRows(*this, int16_t(Layout.FirstContinue));
    PlaceControls();
}

// ---- the two cards ----

TTimbrel::TTimbrel() : TTimbrelBase(kTimbrel) {}
TTimbrel2::TTimbrel2() : TTimbrelBase(kTimbrel2) {}

TDSPPLuginX** TimbrelRizudUdivMain() { return (new TTimbrel)->GetHandle(); }
TDSPPLuginX** Timbrel2RizudUdivMain() { return (new TTimbrel2)->GetHandle(); }

} // namespace mono

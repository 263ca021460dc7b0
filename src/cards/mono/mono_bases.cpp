#include "cards/mono/mono_bases.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "dsp/param_name_tables.h"
#include "foundation/conversions.h"
#include "plugins/card_identity.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "themes/button_controls.h"
#include "themes/gui_control.h"
#include "themes/value_controls.h"

namespace mono {

void DeclareRows(TDSPBasePlugin& Card, const ParamRow* Rows, size_t Count)
{
    for (size_t i = 0; i < Count; ++i) {
        const ParamRow& r = Rows[i];
        TParamInfo& info = Card.ParamInfo(r.Index);
        cards::DeclareRow(info, r);
        SetParamControl(info, int32_t(r.Control), -1, -1, -1, 0, r.Label, 0);
    }
}

namespace {

// clang-format off
constexpr const ParamRow kContinueRows[] = {
    {{IndexOf(ContinueParam::EnvContAmt), "EnvContAmt", ParamKind::Level, 0, 1502, 0, 1, "Envelope continue factor"}, ControlKind::ValueBox, "EC"},
    {{IndexOf(ContinueParam::VelToEnvCont), "VelToEnvCont", ParamKind::Level, -1502, 1502, 0, 1, "Velocity to Env continue"}, ControlKind::ValueBox, "VC"},
    {{IndexOf(ContinueParam::KeyToEnvCont), "KeyToEnvCont", ParamKind::Level, -1502, 1502, 0, 1, "MIDI Key to Env continue"}, ControlKind::ValueBox, "KC"},
    {{IndexOf(ContinueParam::MDWToEnvCont), "MDWToEnvCont", ParamKind::Level, -1502, 1502, 0, 1, "MOD Wheel to Env continue"}, ControlKind::ValueBox, "MC"},
    {{IndexOf(ContinueParam::EnvContXFadeLen), "EnvContXFadeLen", ParamKind::Level, 0, 1502, 328, 1, "Env continue xfade length"}, ControlKind::ValueBox, "EXF"},
    {{IndexOf(ContinueParam::LegatoPattern), "LegatoPattern", ParamKind::LegatoPattern, 0, 127, 0, 1, "Legato pattern"}, ControlKind::ChoiceBox, "LGTP"},
    {{IndexOf(ContinueParam::LegatoMode), "LegatoMode", ParamKind::LegatoTransform, 0, 127, 1, 1, "Legato mode"}, ControlKind::ChoiceBox, "LGT*"},
    {{IndexOf(ContinueParam::XNNMode), "XNNMode", ParamKind::RestartMode, 0, 64, 0, 1, "Oscillator wave reset mode"}, ControlKind::ChoiceBox, "NN?"},
};

const ParamRow kBaseRows[] = {
    {{P(BaseParam::Gain), "Gain", ParamKind::Level, 0, 1502, 1000, 1, "Master Gain, final gain of each voice"}, ControlKind::Knob, "Gain"},
    {{P(BaseParam::TuneCoarse), "Tune Coarse", ParamKind::Decimal, -36, 36, 0, 1, "Number of semi-tones by which to adjust the pitch ."}, ControlKind::Knob, "Tune"},
    {{P(BaseParam::TuneFine), "Tune Fine", ParamKind::Cents, -100, 100, 0, 1, "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )"}, ControlKind::Knob, "Fine"},
    {{P(BaseParam::Legato), "Legato", ParamKind::OffOn, 0, 1, 0, 1, "If ON, then envelope level and stage of previous note still on is given to a new note on."}, ControlKind::SwitchChoiceBox, "Legato"},
    {{P(BaseParam::NumVoices), "NumVoices", ParamKind::Number, 1, 32, 6, 1, "Number of voices"}, ControlKind::ChoiceBox, "Poly"},
    {{P(BaseParam::GlideTime), "Glide Time", ParamKind::Timecents, -13160, 12000, MsToTimecentsInt(0), 1, "Pitch glide in milliseconds from start of note ."}, ControlKind::Knob, "Glide"},
    {{P(BaseParam::PitchbendRange), "Pitchbend range", ParamKind::BendRange, 1, 36, 2, 1, "Pitchbend range in semi-tones . Half up, half down"}, ControlKind::ChoiceBox, "Bend+"},
    {{P(BaseParam::KeyVol), "Key-Vol", ParamKind::Bipolar, -1000, 1000, 120, 1, "Key to volume"}, ControlKind::ValueBox, "Key->Vol"},
    {{P(BaseParam::KeySpd), "Key-Spd", ParamKind::Bipolar, -1000, 1000, 0, 1, "Key to envelope speed"}, ControlKind::ValueBox, "Key->Spd"},
    {{P(BaseParam::VelSpd), "Vel-Spd", ParamKind::Bipolar, -1000, 1000, 0, 1, "Vel to envelope speed"}, ControlKind::ValueBox, "Vel->Spd"},
};

const ParamRow kModRows[] = {
    {{P(BaseParam::ModEnvDelay), "ModEnvDelay", ParamKind::Timecents, -13160, 12000, MsToTimecentsInt(0), 1, ""}, ControlKind::Knob, "Dly"},
    {{P(BaseParam::ModEnvAttack), "ModEnvAttack", ParamKind::Timecents, -13160, 12000, MsToTimecentsInt(16), 1, ""}, ControlKind::Knob, "A"},
    {{P(BaseParam::ModEnvHold), "ModEnvHold", ParamKind::Timecents, -13160, 12000, MsToTimecentsInt(32), 1, ""}, ControlKind::Knob, "H"},
    {{P(BaseParam::ModEnvDecay), "ModEnvDecay", ParamKind::Timecents, -13160, 12000, MsToTimecentsInt(256), 1, ""}, ControlKind::Knob, "D"},
    {{P(BaseParam::ModEnvSustain), "ModEnvSustain", ParamKind::Ratio, 0, 127, 0, 1, ""}, ControlKind::Knob, "S"},
    {{P(BaseParam::ModEnvRelease), "ModEnvRelease", ParamKind::Timecents, -13160, 12000, MsToTimecentsInt(256), 1, ""}, ControlKind::Knob, "R"},
    {{P(BaseParam::ModEnvSpeed), "ModEnvSpeed", ParamKind::Level, 0, 1502, 1000, 1, ""}, ControlKind::Knob, "Spd"},
    {{P(BaseParam::ModEnvCurve), "ModEnvCurve", ParamKind::Number, 0, 10, 1, 1, "Selects envelope curve amount - linear is no curve"}, ControlKind::ChoiceBox, "Crv"},
    {{P(BaseParam::ModEnvToPitch), "ModEnvToPitch", ParamKind::Bipolar, -1000, 1000, 0, 1, ""}, ControlKind::ValueBox, "To Pitch"},
    {{P(BaseParam::ModEnvToCutoff), "ModEnvToCutoff", ParamKind::Bipolar, -1000, 1000, 0, 1, ""}, ControlKind::ValueBox, "To Cutoff"},
    {{P(BaseParam::ModEnvToCutoffRange), "ModEnvToCutoffRange", ParamKind::Tenths, -1400, 1400, 1200, 1, ""}, ControlKind::ValueBox, "Cutoff Rng"},
    {{P(BaseParam::ModEnvToPitchRange), "ModEnvToPitchRange", ParamKind::Tenths, -1200, 1200, 10, 1, ""}, ControlKind::ValueBox, "Pitch Rng"},
    {{P(BaseParam::ModLFODelay), "ModLFODelay", ParamKind::Timecents, -13160, 12000, MsToTimecentsInt(0), 1, ""}, ControlKind::ValueBox, "Dly"},
    {{P(BaseParam::ModLFOWave), "ModLFOWave", ParamKind::Waveform, 0, 255, 6, 1, ""}, ControlKind::ChoiceBox, ""},
    {{P(BaseParam::ModLFONNRst), "ModLFONNRst", ParamKind::OffOn, 0, 1, 1, 1, "Reset phase of LFO for new note"}, ControlKind::ChoiceBox, "RST"},
    {{P(BaseParam::ModLFOFrq), "ModLFOFrq", ParamKind::Level, 0, 1502, 1098, 1, ""}, ControlKind::Knob, "FRQ"},
    {{P(BaseParam::ModLFOAmp), "ModLFOAmp", ParamKind::Thousandths, -2000, 2000, 1000, 1, ""}, ControlKind::ValueBox, "Amp"},
    {{P(BaseParam::ModLFOAbs), "ModLFOAbs", ParamKind::Number, 0, 7, 0, 1, "Makes LFO Output absolute"}, ControlKind::ChoiceBox, "Abs"},
    {{P(BaseParam::ModLFOToPitch), "ModLFOToPitch", ParamKind::Bipolar, -1000, 1000, 0, 1, ""}, ControlKind::ValueBox, "To Pitch"},
    {{P(BaseParam::ModLFOToCutoff), "ModLFOToCutoff", ParamKind::Bipolar, -1000, 1000, 0, 1, ""}, ControlKind::ValueBox, "To Cutoff"},
    {{P(BaseParam::ModLFOToVolume), "ModLFOToVolume", ParamKind::Level, -1000, 1000, 0, 1, ""}, ControlKind::ValueBox, "To Volume"},
    {{P(BaseParam::ModLFOToCutoffRange), "ModLFOToCutoffRange", ParamKind::Tenths, -1400, 1400, 240, 1, ""}, ControlKind::ValueBox, "Cutoff Rng"},
    {{P(BaseParam::ModLFOToPitchRange), "ModLFOToPitchRange", ParamKind::Tenths, -1200, 1200, 10, 1, ""}, ControlKind::ValueBox, "Pitch Rng"},
    {{P(BaseParam::FilterType), "FilterType", ParamKind::FilterType, 0, 256, 0, 1, "Filter type"}, ControlKind::ChoiceBox, ""},
    {{P(BaseParam::Cutoff), "Cutoff", ParamKind::Ratio, 0, 1000, 1000, 1, ""}, ControlKind::Knob, "Cutoff"},
    {{P(BaseParam::CutoffFine), "CutoffFine", ParamKind::Ratio, 0, 1000, 0, 1, ""}, ControlKind::Knob, "Fine"},
    {{P(BaseParam::Q), "Q", ParamKind::Ratio, 1, 1000, 1, 1, "Filter Resonance or Q"}, ControlKind::Knob, "Q"},
    {{P(BaseParam::Bandwidth), "Bandwidth", ParamKind::Ratio, 1, 1000, 1, 1, "Filter Bandwidth - for bandpass and notch filters"}, ControlKind::Knob, "BW"},
    {{P(BaseParam::DistModePreFlt), "DistModePreFlt", ParamKind::Number, 0, 16, 0, 1, ""}, ControlKind::ChoiceBox, ""},
    {{P(BaseParam::PreFltDrive), "PreFltDrive", ParamKind::Level, 0, 1502, 1000, 1, ""}, ControlKind::Knob, "PreDrv"},
    {{P(BaseParam::DistModePostFlt), "DistModePostFlt", ParamKind::Number, 0, 16, 0, 1, ""}, ControlKind::ChoiceBox, ""},
    {{P(BaseParam::PostFltDrive), "PostFltDrive", ParamKind::Level, 0, 1502, 1000, 1, ""}, ControlKind::Knob, "PostDrv"},
    {{P(BaseParam::Clip), "Clip", ParamKind::Level, 0, 1502, 1000, 1, ""}, ControlKind::Knob, "Clip"},
    {{P(BaseParam::ClipScale), "ClipScale", ParamKind::Level, 0, 1502, 1000, 1, ""}, ControlKind::Knob, "Clip*"},
};

const ParamRow kVERows[] = {
    {{P(BaseParam::VolEnvAttack), "VolEnvAttack", ParamKind::Timecents, -13160, 12000, MsToTimecentsInt(3), 1, ""}, ControlKind::Knob, "A"},
    {{P(BaseParam::VolEnvHold), "VolEnvHold", ParamKind::Timecents, -13160, 12000, MsToTimecentsInt(0), 1, ""}, ControlKind::Knob, "H"},
    {{P(BaseParam::VolEnvDecay), "VolEnvDecay", ParamKind::Timecents, -13160, 12000, MsToTimecentsInt(1000), 1, ""}, ControlKind::Knob, "D"},
    {{P(BaseParam::VolEnvSustain), "VolEnvSustain", ParamKind::Ratio, 0, 127, 127, 1, ""}, ControlKind::Knob, "S"},
    {{P(BaseParam::VolEnvRelease), "VolEnvRelease", ParamKind::Timecents, -13160, 12000, MsToTimecentsInt(256), 1, ""}, ControlKind::Knob, "R"},
    {{P(BaseParam::VolEnvSpeed), "VolEnvSpeed", ParamKind::Level, 0, 1502, 1000, 1, ""}, ControlKind::Knob, "Spd"},
    {{P(BaseParam::VolEnvCrv), "VolEnvCrv", ParamKind::Number, 0, 10, 1, 1, "Selects envelope curve amount - linear is no curve"}, ControlKind::ChoiceBox, "Crv"},
};
// clang-format on

} // namespace

void DeclareContinueRows(TDSPBasePlugin& Card, int16_t First)
{
    ParamRow rows[kContinueCount];
    for (int32_t i = 0; i < kContinueCount; ++i) {
        rows[i] = kContinueRows[i];
        rows[i].Index = int16_t(First + i);
    }
    DeclareRows(Card, rows, kContinueCount);
}

} // namespace mono

using mono::DeclareRows;

// ---- TMonoSynthBase ----

TMonoSynthBase::TMonoSynthBase()
{
    ExtraVoices = false;
    VoicesParameter = mono::P(mono::BaseParam::NumVoices);
    Kind = cards::kKindInstrument;
}

void TMonoSynthBase::DeclareParameters()
{
    TRizudUdivSynthBase<>::DeclareParameters();
    DeclareRows(*this, mono::kBaseRows, std::size(mono::kBaseRows));
}

void TMonoSynthBase::DefaultControllerMap()
{
    TRizudUdivSynthBase<>::DefaultControllerMap();
    MapParameterToNRPN(mono::P(mono::BaseParam::GlideTime));
}

bool TMonoSynthBase::ProcessBlock() { return ProcessInstrumentBlock(); }

void TMonoSynthBase::UpdatePanels()
{
    TRizudUdivSynthBase<>::UpdatePanels();
    if (HasEditor()) CreatePresetButtons();
}

void TMonoSynthBase::ParameterChanged(int32_t Index)
{
    TRizudUdivSynthBase<>::ParameterChanged(Index);
    const float v = GetParameter(Index);
    switch (Index) {
    case mono::P(mono::BaseParam::Gain):
        VoiceSettings.LevelFactor = LevelToLin(v / 1000.0f);
        UpdateVoicesScaling();
        break;
    case mono::P(mono::BaseParam::TuneCoarse):
    case mono::P(mono::BaseParam::TuneFine):
        BaseTune = GetParameter(mono::P(mono::BaseParam::TuneCoarse)) +
                   GetParameter(mono::P(mono::BaseParam::TuneFine)) * 0.01f;
        TuningChanged();
        break;
    case mono::P(mono::BaseParam::Legato):
        Legato = v > 0;
        break;
    case mono::P(mono::BaseParam::NumVoices):
        RequestPolyphony(GetVoiceCount(), false);
        break;
    case mono::P(mono::BaseParam::GlideTime):
        Render.GlideTimeSamples = float(TimecentsToMsInt(v) * Info->SamplesPerMs);
        UpdateGlideTime();
        break;
    case mono::P(mono::BaseParam::PitchbendRange):
        ChannelValues[cards::kBendRange] = v;
        ApplyPitchBend();
        break;
    case mono::P(mono::BaseParam::KeyVol):
        VoiceSettings.KeyLevelTracking = v * 0.001f;
        UpdateVoicesScaling();
        break;
    case mono::P(mono::BaseParam::KeySpd):
        VoiceSettings.KeyRateTracking = v * 0.001f;
        UpdateVoicesScaling();
        break;
    case mono::P(mono::BaseParam::VelSpd):
        VoiceSettings.VelocityRateTracking = v * 0.001f;
        UpdateVoicesScaling();
        break;
    default:
        break;
    }
}

void TMonoSynthBase::UpdateGlideTime()
{
    Render.UpdateGlideTime(ControllerState.Raw[mono::kPortamentoCC], ChannelValues[cards::kPortamentoTime]);
}

void TMonoSynthBase::ApplyModulation(int32_t Controller)
{
    if (Controller == mono::kPortamentoTimeCC || Controller == mono::kPortamentoFineCC ||
        Controller == mono::kPortamentoCC)
        UpdateGlideTime();
}

void TMonoSynthBase::ControllerChanged(int32_t Channel, int32_t Controller)
{
    TRizudUdivSynthBase<>::ControllerChanged(Channel, Controller);
    ApplyModulation(Controller);
}

void TMonoSynthBase::ApplyContinueParameter(int32_t Which, float V)
{
    switch (Which) {
    case IndexOf(mono::ContinueParam::EnvContAmt):
        EnvContAmt = LevelToLin(V / 1000.0f);
        break;
    case IndexOf(mono::ContinueParam::VelToEnvCont):
        VelToEnvCont = LevelToLin(V / 1000.0f);
        break;
    case IndexOf(mono::ContinueParam::KeyToEnvCont):
        KeyToEnvCont = LevelToLin(V / 1000.0f);
        break;
    case IndexOf(mono::ContinueParam::MDWToEnvCont):
        MDWToEnvCont = LevelToLin(V / 1000.0f);
        break;
    case IndexOf(mono::ContinueParam::EnvContXFadeLen):
        EnvContXFadeLen = LevelToLin(V / 1000.0f);
        break;
    case IndexOf(mono::ContinueParam::LegatoPattern):
        LegatoPattern = uint8_t(V);
        break;
    case IndexOf(mono::ContinueParam::LegatoMode):
        LegatoMode = uint8_t(V);
        break;
    case IndexOf(mono::ContinueParam::XNNMode):
        XNNMode = uint8_t(V);
        break;
    default:
        break;
    }
}

void TMonoSynthBase::ResetOlderProgram(int32_t Program, int32_t Version, int32_t FirstContinue, int32_t FirstBank,
                                       int32_t Banks)
{
    if (Version < 12)
        for (int32_t i = 0; i < Banks; ++i)
            ResetParameterInProgram(Program, FirstBank + i);
    if (Version < 19) {
        ResetParameterInProgram(Program, FirstContinue + 7);
        for (int32_t i = 0; i < 7; ++i)
            ResetParameterInProgram(Program, FirstContinue + i);
    }
    if (Version < 27) ResetParameterInProgram(Program, FirstContinue + 4);
}

void TMonoSynthBase::SetIdentity(const mono::CardIdentity& Identity)
{
    cards::SetIdentity(*this, {Identity.Name, Identity.Description, Identity.Id, Identity.Help, 0});
    if (Identity.Width) EditorWidth = Identity.Width;
    if (Identity.Height) EditorHeight = Identity.Height;
}

void TMonoSynthBase::MapNrpns(const mono::NrpnList& List)
{
    for (int32_t i = 0; i < List.Count; ++i)
        MapParameterToNRPN(List.Params[i]);
}

void TMonoSynthBase::SeedRandomFromClock()
{
    Random.SetSeed(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
}

void TMonoSynthBase::RandomizeEnvelopeWith(int32_t Style, int32_t Attack, int32_t Decay, int32_t Sustain,
                                           int32_t Release, const TRandomizeSettings& Settings)
{
    TRandomizeSettings s = Settings;
    s.EnvelopeKind = Style;
    RandomizeEnvelope(Attack, Decay, Sustain, Release, s, Draws);
}

void TMonoSynthBase::RandomizeOscillatorWith(int32_t Amp, int32_t Wave, int32_t Bank, int32_t Coarse, int32_t Fine,
                                             const TRandomizeSettings& Settings)
{
    RandomizeOscillator(Amp, -1, Wave, Bank, Coarse, Fine, Settings, Draws);
}

mono::ControllerInputs TMonoSynthBase::Inputs() const
{
    mono::ControllerInputs in;
    in.PitchBendOffset = PitchBendSemitones;
    in.C70 = ControllerState.Raw[70];
    in.C71 = ControllerState.Raw[71];
    in.C74 = ControllerState.Raw[74];
    in.C92 = ControllerState.Raw[92];
    in.TotalTune = TotalTune;
    return in;
}

// ---- TMonoSynthModBase ----

float TMonoSynthModBase::MixPosition(float Mix, float EnvToMix, float LFOToMix) const
{
    const float c70 = ControllerState.Raw[70];
    const float c = (LFOToMix + c70) * Render.ModLFOValue + Mix + Render.ModEnvLevel * EnvToMix;
    return std::isnan(c) || c < 0.0f ? 0.0f : std::min(c, 1.0f);
}

void TMonoSynthModBase::CrossfadeByMix(float* A, const float* B, float Mix, float EnvToMix, float LFOToMix)
{
    const float c = MixPosition(Mix, EnvToMix, LFOToMix);
    const int32_t n = Frames();
    for (int32_t i = 0; i < n; ++i)
        A[i] += c * (B[i] - A[i]);
}

TMonoSynthModBase::TMonoSynthModBase()
{
    HasEditorFlag = true;
    EditorWidth = 692;
    EditorHeight = 325;
}

void TMonoSynthModBase::CreatePanels()
{
    CardPanels.clear();
    TMonoSynthBase::CreatePanels();
    if (!HasEditor() || !Body) return;
    auto add = [this](int32_t Parent, const std::string& Caption) {
        auto* panel = new TSPThemeGUIPanel(Parent < 0 ? Body.get() : Panels[size_t(Parent)], Caption);
        panel->ShowCaption = !Caption.empty();
        return AddPanel(panel);
    };
    ContainerPanel = add(-1, "");
    MainPanel = add(ContainerPanel, "Main");
    ModEnvPanel = add(ContainerPanel, "Modulation Envelope");
    ModLFOPanel = add(ContainerPanel, "Modulation LFO");
    OverdrivePanel = add(ContainerPanel, "Overdrive");
    FilterPanel = add(ContainerPanel, "Filter");
    if (Render.HasVolumeEnvelope) VolEnvPanel = add(ContainerPanel, "Volume Envelope");
    if (Shape) {
        for (const std::string& caption : mono::LayoutPanels(*Shape, {}).CardCaptions)
            CardPanels.push_back(add(ContainerPanel, caption));
        // A card without the volume-envelope base shows its own after its panels.
        if (!Render.HasVolumeEnvelope) VolEnvPanel = add(ContainerPanel, "Volume Envelope");
    }
    CardPanelA = CardPanels.size() > 0 ? CardPanels[0] : -1;
    CardPanelB = CardPanels.size() > 1 ? CardPanels[1] : -1;
    if (NameLabel) {
        NameLabel->Left = mono::kNameLabelLeft;
        NameLabel->Changed();
    }
}

int32_t TMonoSynthModBase::PanelOf(int32_t Slot) const
{
    switch (Slot) {
    case mono::kMainPanel:
        return MainPanel;
    case mono::kModEnvPanel:
        return ModEnvPanel;
    case mono::kModLFOPanel:
        return ModLFOPanel;
    case mono::kOverdrivePanel:
        return OverdrivePanel;
    case mono::kFilterPanel:
        return FilterPanel;
    case mono::kVolEnvPanel:
        return VolEnvPanel;
    default: {
        const int32_t k = Slot - mono::kCardPanel;
        return k >= 0 && k < int32_t(CardPanels.size()) ? CardPanels[size_t(k)] : -1;
    }
    }
}

void TMonoSynthModBase::LayoutPanels()
{
    TMonoSynthBase::LayoutPanels();
    if (ContainerPanel < 0) return;
    const TSPThemeGUIPanel* t = Panels[size_t(TitlePanelIndex)];
    const mono::PanelRect title = t->BoundsRect();
    const mono::PanelLayout l = mono::LayoutPanels(Shape.value_or(mono::PanelShape::RX451), title);
    auto put = [this](int32_t Index, const mono::PanelRect& R) {
        SetPanelBounds(Index, int16_t(R.Left), int16_t(R.Top), int16_t(R.Width()), int16_t(R.Height()));
    };
    // A container taller than the editor leaves under the title ends at the editor's edge; the
    // panels inside it end above that.
    mono::PanelRect container = l.Container;
    container.Bottom = std::min<int32_t>(container.Bottom, EditorHeight);
    put(ContainerPanel, container);
    // Without a shape only the bases' own places are known.
    const int32_t placed = Shape ? int32_t(l.Rects.size()) : 0;
    put(MainPanel, l.Rects[mono::kMainPanel]);
    put(OverdrivePanel, l.Rects[mono::kOverdrivePanel]);
    for (int32_t s = 0; s < placed; ++s)
        if (s != mono::kMainPanel && s != mono::kOverdrivePanel) put(PanelOf(s), l.Rects[size_t(s)]);
}

void TMonoSynthModBase::PlaceControls()
{
    if (!Shape) return;
    for (const mono::ControlPlace& c : mono::ControlPlaces(*Shape)) {
        TParamInfo& info = ParamInfo(c.Index);
        info.ControlPanel = PanelOf(c.Slot);
        info.ControlLeft = c.Left;
        info.ControlTop = c.Top;
        // Value boxes stand in columns 14 pixels apart: a caption above one would cover the box
        // above it, so it stands at the box's left, level with it.
        using cards::ControlKind;
        const ControlKind kind = ControlKind(info.ControlKind);
        const bool box =
            kind == ControlKind::ValueBox || kind == ControlKind::ChoiceBox || kind == ControlKind::SwitchChoiceBox;
        if (box && !info.ControlLabel.empty()) info.ControlFlags = c.CaptionAbove ? 0 : mono::kCaptionAtLeft;
    }
}

TSPThemeGUIPopupButton* TMonoSynthModBase::AddCommandButton(std::function<void(TMenuItemModel&)> Fill)
{
    if (!Shape) return nullptr;
    const mono::CommandButtonPlace b = mono::CommandButton(*Shape);
    if (b.Slot < 0) return nullptr;
    return AddPopupButton("Cmd", PanelOf(b.Slot), b.Left, b.Top, 0,
                          [Fill = std::move(Fill)](TSPThemeGUIControl*, TMenuItemModel& Items, bool) { Fill(Items); });
}

void TMonoSynthModBase::DeclareParameters()
{
    TMonoSynthBase::DeclareParameters();
    DeclareRows(*this, mono::kModRows, std::size(mono::kModRows));
}

void TMonoSynthModBase::DefaultControllerMap()
{
    TMonoSynthBase::DefaultControllerMap();
    using B = mono::BaseParam;
    for (B i : {B::ModEnvAttack, B::ModEnvDecay, B::ModEnvSustain, B::ModEnvRelease, B::ModEnvToCutoff, B::ModLFOFrq,
                B::ModLFOAmp, B::ModLFOToPitch, B::ModLFOToCutoff, B::ModLFOToVolume, B::Cutoff, B::CutoffFine, B::Q})
        MapParameterToNRPN(mono::P(i));
}

bool TMonoSynthModBase::GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X)
{
    int32_t index = -1;
    float value = 0;
    if (GetControllerTarget(index, value, X, Number, KindCode)) {
        if (index >= 0 && index < ParameterCount && ParamInfo(index).Kind == 108) {
            Text = GetWaveParameterDisplay(index, RoundF(value));
            return true;
        }
        switch (index) {
        case mono::P(mono::BaseParam::ModEnvCurve):
            Text = mono::GetEnvCurveText(value);
            return true;
        case mono::P(mono::BaseParam::ModLFOAbs):
            Text = mono::GetLFOSignText(value);
            return true;
        case mono::P(mono::BaseParam::DistModePreFlt):
        case mono::P(mono::BaseParam::DistModePostFlt):
            Text = mono::GetDistortionModeText(value);
            return true;
        default:
            break;
        }
    }
    return TMonoSynthBase::GetParameterDisplay(KindCode, Number, Text, X);
}

// What a change of the modulation parameters writes, a row per parameter or run of them: given
// the render state, the index, the value and the value as a time in milliseconds.
struct TMonoSynthModBase::ModSetter {
    using Fn = void (*)(TMonoSynthModBase& C, mono::MonoSynthRender& R, int32_t Index, float V, int32_t Ms);
    int16_t First, Last;
    Fn Set;
    // Products of two parameters, from either.
    static void EnvToPitch(TMonoSynthModBase& C, mono::MonoSynthRender& r, int32_t, float, int32_t)
    {
        r.EnvToPitch = C.GetParameter(mono::P(mono::BaseParam::ModEnvToPitch)) / 1000.0f *
                       (C.GetParameter(mono::P(mono::BaseParam::ModEnvToPitchRange)) * 0.1f);
    }
    static void LfoToPitch(TMonoSynthModBase& C, mono::MonoSynthRender& r, int32_t, float, int32_t)
    {
        r.LFOToPitch = C.GetParameter(mono::P(mono::BaseParam::ModLFOToPitch)) / 1000.0f *
                       (C.GetParameter(mono::P(mono::BaseParam::ModLFOToPitchRange)) * 0.1f);
    }
    static void LfoToCutoff(TMonoSynthModBase& C, mono::MonoSynthRender& r, int32_t, float, int32_t)
    {
        r.LFOToCutoff = C.GetParameter(mono::P(mono::BaseParam::ModLFOToCutoff)) / 1000.0f *
                        (C.GetParameter(mono::P(mono::BaseParam::ModLFOToCutoffRange)) * 0.1f);
    }
    static const ModSetter kRows[];
};

const TMonoSynthModBase::ModSetter TMonoSynthModBase::ModSetter::kRows[] = {
    {mono::P(mono::BaseParam::ModEnvDelay), mono::P(mono::BaseParam::ModEnvDecay),
     [](TMonoSynthModBase& C, mono::MonoSynthRender&, int32_t Index, float, int32_t ms) {
         C.ForEachMonoVoice(
             [&](TDSPMonoSynthVoice& x) { x.ModEnvelope.Stage(Index - mono::kFirstModParam).SetLength(ms); });
     }},
    {mono::P(mono::BaseParam::ModEnvSustain), mono::P(mono::BaseParam::ModEnvSustain),
     [](TMonoSynthModBase& C, mono::MonoSynthRender&, int32_t, float v, int32_t) {
         C.ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.ModEnvelope.SetLevel(v / 127.0f); });
     }},
    {mono::P(mono::BaseParam::ModEnvRelease), mono::P(mono::BaseParam::ModEnvRelease),
     [](TMonoSynthModBase& C, mono::MonoSynthRender& r, int32_t, float, int32_t ms) {
         C.ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { r.SetModEnvRelease(x, ms); });
     }},
    {mono::P(mono::BaseParam::ModEnvSpeed), mono::P(mono::BaseParam::ModEnvSpeed),
     [](TMonoSynthModBase& C, mono::MonoSynthRender&, int32_t, float v, int32_t) {
         C.ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.ModEnvSpeed = LevelToLin(v / 1000.0f); });
     }},
    {mono::P(mono::BaseParam::ModEnvCurve), mono::P(mono::BaseParam::ModEnvCurve),
     [](TMonoSynthModBase& C, mono::MonoSynthRender&, int32_t, float v, int32_t) {
         C.ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.ModEnvelope.SetCurve(int32_t(std::lround(v))); });
     }},
    {mono::P(mono::BaseParam::ModEnvToPitch), mono::P(mono::BaseParam::ModEnvToPitch), &EnvToPitch},
    {mono::P(mono::BaseParam::ModEnvToCutoff), mono::P(mono::BaseParam::ModEnvToCutoffRange),
     [](TMonoSynthModBase& C, mono::MonoSynthRender& r, int32_t, float, int32_t) {
         r.EnvToCutoff = C.GetParameter(mono::P(mono::BaseParam::ModEnvToCutoff)) / 1000.0f *
                         (C.GetParameter(mono::P(mono::BaseParam::ModEnvToCutoffRange)) * 0.1f);
     }},
    {mono::P(mono::BaseParam::ModEnvToPitchRange), mono::P(mono::BaseParam::ModEnvToPitchRange), &EnvToPitch},
    {mono::P(mono::BaseParam::ModLFODelay), mono::P(mono::BaseParam::ModLFODelay),
     [](TMonoSynthModBase& C, mono::MonoSynthRender& r, int32_t, float, int32_t ms) {
         r.LFODelaySamples = float(ms * C.Info->SamplesPerMs);
     }},
    {mono::P(mono::BaseParam::ModLFOWave), mono::P(mono::BaseParam::ModLFOWave),
     [](TMonoSynthModBase& C, mono::MonoSynthRender&, int32_t, float v, int32_t) {
         C.ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.ModLFO.SetWaveform(v); });
     }},
    {mono::P(mono::BaseParam::ModLFONNRst), mono::P(mono::BaseParam::ModLFONNRst),
     [](TMonoSynthModBase& C, mono::MonoSynthRender&, int32_t, float v, int32_t) {
         C.ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.ResetLFOOnNote = v > 0; });
     }},
    {mono::P(mono::BaseParam::ModLFOFrq), mono::P(mono::BaseParam::ModLFOFrq),
     [](TMonoSynthModBase& C, mono::MonoSynthRender&, int32_t, float v, int32_t) {
         C.ForEachMonoVoice(
             [&](TDSPMonoSynthVoice& x) { x.ModLFO.SetFrequency(LevelToLin(v / 1000.0f) * 4.0f * 10.0f); });
     }},
    {mono::P(mono::BaseParam::ModLFOAmp), mono::P(mono::BaseParam::ModLFOAmp),
     [](TMonoSynthModBase& C, mono::MonoSynthRender&, int32_t, float v, int32_t) {
         C.ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.ModLFO.SetAmplitude(v * 0.001f); });
     }},
    {mono::P(mono::BaseParam::ModLFOAbs), mono::P(mono::BaseParam::ModLFOAbs),
     [](TMonoSynthModBase&, mono::MonoSynthRender& r, int32_t, float v, int32_t) {
         r.LFOAbs = uint8_t(std::clamp(v, 0.0f, 255.0f));
     }},
    {mono::P(mono::BaseParam::ModLFOToPitch), mono::P(mono::BaseParam::ModLFOToPitch), &LfoToPitch},
    {mono::P(mono::BaseParam::ModLFOToCutoff), mono::P(mono::BaseParam::ModLFOToCutoff), &LfoToCutoff},
    {mono::P(mono::BaseParam::ModLFOToVolume), mono::P(mono::BaseParam::ModLFOToVolume),
     [](TMonoSynthModBase&, mono::MonoSynthRender& r, int32_t, float v, int32_t) {
         r.LFOToVolume = LevelToLin(v / 1000.0f); // keeps the sign
     }},
    {mono::P(mono::BaseParam::ModLFOToCutoffRange), mono::P(mono::BaseParam::ModLFOToCutoffRange), &LfoToCutoff},
    {mono::P(mono::BaseParam::ModLFOToPitchRange), mono::P(mono::BaseParam::ModLFOToPitchRange), &LfoToPitch},
    {mono::P(mono::BaseParam::FilterType), mono::P(mono::BaseParam::FilterType),
     [](TMonoSynthModBase& C, mono::MonoSynthRender&, int32_t, float v, int32_t) {
         C.ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.Filter.SetFilterType(v); });
     }},
    {mono::P(mono::BaseParam::Cutoff), mono::P(mono::BaseParam::CutoffFine),
     [](TMonoSynthModBase& C, mono::MonoSynthRender& r, int32_t, float, int32_t) {
         r.SetCutoff(C.GetParameter(mono::P(mono::BaseParam::Cutoff)),
                     C.GetParameter(mono::P(mono::BaseParam::CutoffFine)));
     }},
    {mono::P(mono::BaseParam::Q), mono::P(mono::BaseParam::Q),
     [](TMonoSynthModBase& C, mono::MonoSynthRender&, int32_t, float v, int32_t) {
         C.ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.Filter.Filter().SetResonance(v * 0.001f); });
     }},
    {mono::P(mono::BaseParam::Bandwidth), mono::P(mono::BaseParam::Bandwidth),
     [](TMonoSynthModBase& C, mono::MonoSynthRender&, int32_t, float v, int32_t) {
         C.ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.Filter.Filter().SetBandwidth(v * 0.001f); });
     }},
    {mono::P(mono::BaseParam::DistModePreFlt), mono::P(mono::BaseParam::DistModePreFlt),
     [](TMonoSynthModBase&, mono::MonoSynthRender& r, int32_t, float v, int32_t) {
         r.PreDistMode = int32_t(std::lround(v));
         r.SelectPreFilterDistortion();
     }},
    {mono::P(mono::BaseParam::PreFltDrive), mono::P(mono::BaseParam::PreFltDrive),
     [](TMonoSynthModBase&, mono::MonoSynthRender& r, int32_t, float v, int32_t) {
         r.PreDrive = LevelToLin(v / 1000.0f);
     }},
    {mono::P(mono::BaseParam::DistModePostFlt), mono::P(mono::BaseParam::DistModePostFlt),
     [](TMonoSynthModBase&, mono::MonoSynthRender& r, int32_t, float v, int32_t) {
         r.PostDistMode = int32_t(std::lround(v));
         r.SelectPostFilterDistortion();
     }},
    {mono::P(mono::BaseParam::PostFltDrive), mono::P(mono::BaseParam::PostFltDrive),
     [](TMonoSynthModBase&, mono::MonoSynthRender& r, int32_t, float v, int32_t) {
         r.PostDrive = LevelToLin(v / 1000.0f);
     }},
    {mono::P(mono::BaseParam::Clip), mono::P(mono::BaseParam::ClipScale),
     [](TMonoSynthModBase& C, mono::MonoSynthRender& r, int32_t, float, int32_t) {
         r.ClipThreshold = LevelToLin(C.GetParameter(mono::P(mono::BaseParam::Clip)) / 1000.0f);
         r.ClipLevel = LevelToLin(C.GetParameter(mono::P(mono::BaseParam::ClipScale)) / 1000.0f) * r.ClipThreshold;
     }},
};

void TMonoSynthModBase::ParameterChanged(int32_t Index)
{
    TMonoSynthBase::ParameterChanged(Index);
    if (Index < mono::kFirstModParam || Index >= mono::kFirstModCardParam) return;
    const float v = GetParameter(Index);
    const int32_t ms = TimecentsToMsInt(v);
    for (const ModSetter& row : ModSetter::kRows)
        if (Index >= row.First && Index <= row.Last) {
            row.Set(*this, Render, Index, v, ms);
            return;
        }
}

std::string TMonoSynthModBase::WaveName(int32_t List, int32_t Wave)
{
    return std::string(WaveListItemName(List, Wave)).substr(0, 20);
}

void TMonoSynthModBase::VoiceEnded(bool Ended)
{
    if (Ended && SoundingCount > 0) --SoundingCount;
}

void TMonoSynthModBase::CopyVoiceToOutput(TDSPMonoSynthVoice& Voice, float* Block, float* Output)
{
    VoiceEnded(Render.CopyVoiceToOutput(Voice, Block, Output, Inputs()));
}

void TMonoSynthModBase::CopyVoiceDCBlocked(TDSPMonoSynthVoice& Voice, float* Block, float* Output,
                                           mono::TStereoDCBlock& DC)
{
    VoiceEnded(Render.CopyVoiceDCBlocked(Voice, Block, Output, Inputs(), DC, float(Info->SampleRate)));
}

int32_t TMonoSynthModBase::SoundingVoices() const
{
    const int32_t used = std::min<int32_t>(HighestUsedVoice, int32_t(Voices.size()));
    int32_t n = 0;
    for (int32_t i = 0; i < used; ++i)
        n += Voices[size_t(i)] && Voices[size_t(i)]->State != kVoiceFree;
    return n;
}

void TMonoSynthModBase::MixVoiceToOutput(TDSPMonoSynthVoice& Voice, float* Block, float* Output)
{
    VoiceEnded(Render.MixVoiceToOutput(Voice, Block, Output, Inputs()));
}

// ---- TMonoSynthVEBase ----

TMonoSynthVEBase::TMonoSynthVEBase() { Render.HasVolumeEnvelope = 1; }

void TMonoSynthVEBase::DeclareParameters()
{
    TMonoSynthModBase::DeclareParameters();
    DeclareRows(*this, mono::kVERows, std::size(mono::kVERows));
}

bool TMonoSynthVEBase::GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X)
{
    int32_t index = -1;
    float value = 0;
    if (GetControllerTarget(index, value, X, Number, KindCode) && index == mono::P(mono::BaseParam::VolEnvCrv)) {
        Text = mono::GetEnvCurveText(value);
        return true;
    }
    return TMonoSynthModBase::GetParameterDisplay(KindCode, Number, Text, X);
}

void TMonoSynthVEBase::ParameterChanged(int32_t Index)
{
    TMonoSynthModBase::ParameterChanged(Index);
    if (Index < mono::kFirstModCardParam || Index >= mono::kFirstVECardParam) return;
    const float v = GetParameter(Index);
    const int32_t ms = TimecentsToMsInt(v);
    switch (Index) {
    case mono::P(mono::BaseParam::VolEnvAttack):
    case mono::P(mono::BaseParam::VolEnvHold):
    case mono::P(mono::BaseParam::VolEnvDecay):
        ForEachMonoVoice([&](TDSPMonoSynthVoice& x) {
            x.VolumeEnvelope.Stage(Index - mono::P(mono::BaseParam::VolEnvAttack) + 1).SetLength(ms);
        });
        break;
    case mono::P(mono::BaseParam::VolEnvSustain):
        ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.VolumeEnvelope.SetLevel(v / 127.0f); });
        break;
    case mono::P(mono::BaseParam::VolEnvRelease):
        ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.VolumeEnvelope.Stage(5).SetLength(ms); });
        break;
    case mono::P(mono::BaseParam::VolEnvSpeed):
        ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.VolEnvSpeed = LevelToLin(v / 1000.0f); });
        break;
    case mono::P(mono::BaseParam::VolEnvCrv):
        ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.VolumeEnvelope.SetCurve(int32_t(std::lround(v))); });
        break;
    default:
        break;
    }
}

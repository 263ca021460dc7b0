#include "structure/designer_dialogs.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "foundation/file_utils.h"
#include "foundation/text_conversions.h"
#include "platform/user_interface.h"
#include "spmodules/channel_modules.h"
#include "spmodules/decoration_modules.h"
#include "spmodules/delay_modules.h"
#include "spmodules/env_gen_module.h"
#include "spmodules/envelope_modules.h"
#include "spmodules/gui_control.h"
#include "spmodules/math_modules.h"
#include "spmodules/midi_sources.h"
#include "spmodules/mixer_module.h"
#include "spmodules/multi_relay_module.h"
#include "spmodules/one_sample_delay.h"
#include "spmodules/oscillator_modules.h"
#include "spmodules/ramp_osc_module.h"
#include "spmodules/signal_mode_modules.h"
#include "spmodules/switch_modules.h"
#include "spmodules/voice_modules.h"
#include "spmodules/vu_meter_module.h"
#include "structure/custom_processor.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"

namespace {

constexpr size_t kShortTextLength = 255;
constexpr size_t kPortTextLength = 32;
constexpr size_t kUniqueIdLength = 4;
constexpr int32_t kSwitchType = 29;
constexpr int32_t kMultiSwitchType = 89;
constexpr int32_t kMeterType = 149;
constexpr int32_t kFaderModuleType = 26;

std::string Cut(const std::string& Text, size_t Length) { return Text.substr(0, std::min(Text.size(), Length)); }

std::string RangeField(const std::string& Text) { return Cut(Text, spm::kRangeTextLength); }

bool IsControllerType(int32_t Type)
{
    return Type == kFaderModuleType || Type == kSwitchType || Type == kMultiSwitchType || Type == kMeterType;
}

// Faders and switches take part in the control order; meters only show a value.
bool HasControlOrder(int32_t Type) { return IsControllerType(Type) && Type != kMeterType; }

sct::ControllerKind KindOf(int32_t Type)
{
    switch (Type) {
    case kSwitchType:
        return sct::ControllerKind::Switch;
    case kMultiSwitchType:
        return sct::ControllerKind::MultiSwitch;
    case kMeterType:
        return sct::ControllerKind::Meter;
    default:
        return sct::ControllerKind::Fader;
    }
}

// The master counts its open property dialogs while one is shown.
class OpenDialogScope {
public:
    explicit OpenDialogScope(TSPMaster* Master) : FMaster(Master)
    {
        if (FMaster) ++FMaster->OpenPropertyDialogs;
    }
    ~OpenDialogScope()
    {
        if (FMaster) --FMaster->OpenPropertyDialogs;
    }
    OpenDialogScope(const OpenDialogScope&) = delete;
    OpenDialogScope& operator=(const OpenDialogScope&) = delete;

private:
    TSPMaster* FMaster;
};

TSPMaster* MasterOf(TSPBAse& Module)
{
    auto* level = dynamic_cast<TSPList*>(Module.Level);
    return level ? level->Master() : nullptr;
}

std::string LineOf(const TNameList& Lines, int32_t Index)
{
    return Index >= 0 && Index < int32_t(Lines.size()) ? Lines[size_t(Index)] : std::string();
}

} // namespace

namespace sct {

ControllerView ControllerViewFor(ControllerKind Kind)
{
    ControllerView v;
    switch (Kind) {
    case ControllerKind::Fader:
        break;
    case ControllerKind::Switch:
    case ControllerKind::MultiSwitch:
        v.MinShown = false;
        v.MaxLabel = "Inputs";
        v.IncrementShown = Kind == ControllerKind::MultiSwitch;
        v.IncrementLabel = "Sections";
        v.SliderShown = false;
        v.HorizontalCaption = "On Off Switch";
        v.HorizontalHint = "Check to make the switch like a button. Only used when there are two inputs.";
        v.FastUpdateShown = Kind == ControllerKind::MultiSwitch;
        break;
    case ControllerKind::Meter:
        v.ValueShown = false;
        v.MinShown = false;
        v.IncrementShown = false;
        v.SliderCaption = "VU meter";
        v.SliderHint = "Uncheck for a led.";
        v.MidiGroupShown = false;
        v.VUMethodShown = true;
        break;
    }
    return v;
}

void ProcessorProperties::LoadFromProcessor(TSPBAse& M)
{
    Name = M.Name;
    Caption = M.Caption;
    Description = M.Description;
    HelpContext = M.HelpContext;
    Section = PropertySection::None;
    IsGate = IsVelocity = false;
    ControllerNumberEnabled = true;

    if (auto* g = dynamic_cast<TSPGuiControl*>(&M); g && IsControllerType(M.ModuleType)) {
        Section = PropertySection::Controller;
        Kind = KindOf(M.ModuleType);
        View = ControllerViewFor(Kind);
        Value = spm::RangeText(g->GetValue(-1));
        Min = g->MinText();
        Max = g->MaxText();
        Increment = g->StepText();
        Horizontal = g->Horizontal;
        Slider = g->Slider;
        ValueEdit = g->ValueEdit;
        ShowCaption = g->ShowCaption;
        ShowValue = g->ShowValue;
        ControlOrder = std::to_string(g->ControlOrder);
        MidiNumber = std::to_string(g->MidiNumber);
        MidiTypes.clear();
        FillMidiTypeItems(MidiTypes);
        MidiType = SelectMidiType(MidiTypes, g->MidiType);
        FillDataTypeItems(DataTypes);
        DataType = SelectDataType(DataTypes, g->DataType);
        FillVUMethodItems(VUMethods);
        const auto* meter = dynamic_cast<TSPVUMeter*>(&M);
        VUMethod = SelectVUMethod(VUMethods, meter ? meter->Averaging : 0);
        const auto* multi = dynamic_cast<TSPMultiSwitch*>(&M);
        FastUpdate = multi && multi->FastUpdate != 0;
        InPresets = g->InPresets;
        return;
    }
    if (auto* picture = dynamic_cast<TSPPicture*>(&M)) {
        Section = PropertySection::Picture;
        FillDrawStyleItems(DrawStyles, M.ModuleType);
        DrawStyle = SelectDrawStyle(DrawStyles, picture->DrawStyle);
        PictureTransparent = picture->PictureTransparent;
        return;
    }
    if (auto* v = dynamic_cast<TSPVoicedMidiProcessor*>(&M)) {
        Section = PropertySection::VoicedMidi;
        MinimumKey = std::to_string(v->MinimumKey);
        MaximumKey = std::to_string(v->MaximumKey);
        if (auto* gate = dynamic_cast<TSPGate*>(&M)) {
            IsGate = true;
            UseVelocity = gate->UseVelocity;
        }
        if (auto* vel = dynamic_cast<TSPNoteVelocity*>(&M)) {
            IsVelocity = true;
            RespondToNoteOn = vel->RespondToNoteOn;
            RespondToNoteOff = vel->RespondToNoteOff;
            UseOnForOff = vel->UseOnForOff;
        }
        return;
    }
    if (auto* c = dynamic_cast<TSPMidiControllerBase*>(&M)) {
        Section = PropertySection::MidiController;
        ControllerNumberEnabled = dynamic_cast<TSPPitchBend*>(&M) == nullptr;
        ControllerNumber = ControllerNumberEnabled ? std::to_string(c->ControllerNumber) : "N/A";
        ControllerMin = c->MinimumText;
        ControllerMax = c->MaximumText;
        return;
    }
    if (auto* t = dynamic_cast<TSPTempo*>(&M)) {
        Section = PropertySection::Tempo;
        IncludeTempoPercent = t->IncludeTempoPercent;
        return;
    }
    if (auto* k = dynamic_cast<TSPConstant*>(&M)) {
        Section = PropertySection::OneNumber;
        NumberLabel = "Constant Value";
        NumberText = k->ValueText;
        return;
    }
    if (auto* set = dynamic_cast<TSPSetDelay*>(&M)) {
        Section = PropertySection::OneNumber;
        NumberLabel = "Initial Value";
        NumberText = set->InitialValueText;
        return;
    }
    if (auto* delay = dynamic_cast<TSPOneSampleDelay*>(&M)) {
        Section = PropertySection::OneSampleDelay;
        InitialValue = delay->InitialValueText;
        ResetForNoteOn = delay->ResetForNoteOn;
        FillUndenormalizeItems(UndenormalizeKinds);
        Undenormalize = SelectUndenormalize(UndenormalizeKinds, delay->UndenormalizeMode);
        return;
    }
    if (auto* noise = dynamic_cast<TSPWhiteNoiseOscillator*>(&M)) {
        Section = PropertySection::WhiteNoise;
        RandomSeed = std::to_string(noise->RandomSeed);
        NoiseAverage = std::to_string(noise->NoiseAverage);
        PureRandom = noise->PureRandom != 0;
        return;
    }
    if (auto* aa = dynamic_cast<TSPAAOscillator*>(&M)) {
        Section = PropertySection::AAOscillator;
        NyquistAttenuation = aa->NyquistAttenuationText;
        IntegratorCutoff = aa->IntegratorCutoffText;
        return;
    }
    if (auto* reduction = dynamic_cast<TSPVoiceReduction*>(&M)) {
        Section = PropertySection::VoiceReduction;
        VoiceTimeout = std::to_string(reduction->VoiceTimeout);
        return;
    }
    if (auto* m = dynamic_cast<TSPMultiOp*>(&M)) {
        Section = PropertySection::OneNumber;
        NumberLabel = "Input count...";
        NumberText = std::to_string(m->InputCount);
        return;
    }
    if (auto* mixer = dynamic_cast<TSPMixer*>(&M)) {
        Section = PropertySection::OneNumber;
        NumberLabel = "Mixer Input Count";
        NumberText = std::to_string(mixer->Channels);
        return;
    }
    if (auto* env = dynamic_cast<TSPEnvGen*>(&M)) {
        Section = PropertySection::EnvGen;
        OnSections = std::to_string(env->OnSections);
        ReleaseSections = std::to_string(env->ReleaseSections);
        return;
    }
    const auto LoadDelay = [this](int32_t Max, uint8_t Unit, bool Options) {
        Section = PropertySection::Delay;
        MaxDelay = std::to_string(Max);
        TimeUnits.clear();
        FillTimeUnitItems(TimeUnits);
        TimeUnit = SelectTimeUnit(TimeUnits, Unit);
        DelayOptionsShown = Options;
    };
    if (auto* delay = dynamic_cast<TSPDelay*>(&M)) {
        LoadDelay(delay->MaxDelay, delay->TimeUnit, true);
        Interpolate = delay->Interpolate != 0;
        Loop = delay->Loop != 0;
        return;
    }
    if (auto* reverb = dynamic_cast<TSPSchroederReverb*>(&M)) {
        LoadDelay(reverb->MaxDelay, reverb->TimeUnit, false);
        return;
    }
    if (auto* envelope = dynamic_cast<TSPEnvelope*>(&M)) {
        Section = PropertySection::Envelope;
        Logarithmic = envelope->Logarithmic != 0;
        return;
    }
    if (auto* ramp = dynamic_cast<TSPRampOsc*>(&M)) {
        Section = PropertySection::RampOsc;
        RampCount = std::to_string(ramp->RampCount);
        Bandlimited = ramp->Bandlimited;
        Blend = ramp->Blend;
        TableLength = std::to_string(ramp->TableLength);
        Oversample = ramp->OversampleText;
        return;
    }
    if (auto* custom = dynamic_cast<TCustomSignalProcessor*>(&M)) {
        Section = PropertySection::Custom;
        InParentPanel = custom->InParentPanelFlag;
        IconTransparent = custom->IconTransparent;
        return;
    }
    if (auto* relay = dynamic_cast<TSPMultiRelay*>(&M)) {
        Section = PropertySection::MultiRelay;
        SectionCount = std::to_string(relay->SectionCount);
        Sync = relay->Sync != 0;
    }
}

bool ProcessorProperties::Validate() const
{
    if (!Caption.empty()) return true;
    ShowMessageDialog("Must have a caption", mtInformation, mbOK, 0);
    return false;
}

void ProcessorProperties::SaveToProcessor(TSPBAse& M) const
{
    M.Description = Description;
    M.Name = Cut(Name, kShortTextLength);
    M.Caption = Cut(Caption, kShortTextLength);
    switch (Section) {
    case PropertySection::Controller: {
        auto& g = static_cast<TSPGuiControl&>(M);
        if (Kind != ControllerKind::Switch && Kind != ControllerKind::MultiSwitch) g.SetMinText(RangeField(Min));
        g.SetMaxText(RangeField(Max));
        g.SetStepText(RangeField(Increment));
        if (View.ValueShown) g.SetValue(-1, SafeStrToFloat(Value));
        g.SetHorizontal(Horizontal);
        g.SetSlider(Slider);
        g.SetValueEdit(ValueEdit);
        g.SetShowCaption(ShowCaption);
        g.SetShowValue(ShowValue);
        if (Kind != ControllerKind::Meter) {
            g.SetControlIndex(SafeStrToInt(ControlOrder));
            g.SetMidiNumber(SafeStrToInt(MidiNumber));
            g.SetMidiType(uint8_t(MidiTypeFromName(LineOf(MidiTypes, MidiType))));
            g.SetDataType(DataTypeFromName(LineOf(DataTypes, DataType)));
            g.SetInPresets(InPresets);
        }
        if (auto* meter = dynamic_cast<TSPVUMeter*>(&M)) meter->Averaging = uint8_t(VUMethodFromName(LineOf(VUMethods, VUMethod)));
        if (auto* multi = dynamic_cast<TSPMultiSwitch*>(&M)) multi->FastUpdate = FastUpdate ? 1 : 0;
        break;
    }
    case PropertySection::VoicedMidi: {
        auto& v = static_cast<TSPVoicedMidiProcessor&>(M);
        v.MinimumKey = int16_t(SafeStrToInt(MinimumKey));
        v.MaximumKey = int16_t(SafeStrToInt(MaximumKey));
        if (auto* gate = dynamic_cast<TSPGate*>(&M)) gate->UseVelocity = UseVelocity;
        if (auto* vel = dynamic_cast<TSPNoteVelocity*>(&M)) {
            vel->RespondToNoteOn = RespondToNoteOn;
            vel->RespondToNoteOff = RespondToNoteOff;
            vel->UseOnForOff = UseOnForOff;
        }
        break;
    }
    case PropertySection::MidiController: {
        auto& c = static_cast<TSPMidiControllerBase&>(M);
        if (ControllerNumberEnabled) c.ControllerNumber = SafeStrToInt(ControllerNumber);
        c.SetMinimumText(RangeField(ControllerMin));
        c.SetMaximumText(RangeField(ControllerMax));
        break;
    }
    case PropertySection::Tempo:
        static_cast<TSPTempo&>(M).IncludeTempoPercent = IncludeTempoPercent;
        break;
    case PropertySection::OneNumber:
        if (auto* k = dynamic_cast<TSPConstant*>(&M)) {
            k->ValueText = RangeField(NumberText);
            k->Value = SafeStrToFloat(k->ValueText);
        } else if (auto* set = dynamic_cast<TSPSetDelay*>(&M)) {
            set->SetInitialValueText(RangeField(NumberText));
        } else if (auto* m = dynamic_cast<TSPMultiOp*>(&M)) {
            m->InputCount = int16_t(SafeStrToInt(NumberText));
        } else if (auto* mixer = dynamic_cast<TSPMixer*>(&M)) {
            mixer->Channels = int16_t(std::clamp(SafeStrToInt(NumberText), int32_t(INT16_MIN), int32_t(INT16_MAX)));
        }
        break;
    case PropertySection::OneSampleDelay: {
        auto& delay = static_cast<TSPOneSampleDelay&>(M);
        delay.SetInitialValueText(RangeField(InitialValue));
        delay.SetResetForNoteOn(ResetForNoteOn);
        // The list position is stored, as the list shows the kinds in code order.
        delay.SetUndenormalizeMode(int16_t(std::max(0, Undenormalize)));
        break;
    }
    case PropertySection::WhiteNoise: {
        auto& noise = static_cast<TSPWhiteNoiseOscillator&>(M);
        noise.RandomSeed = SafeStrToInt(RandomSeed);
        noise.NoiseAverage = SafeStrToInt(NoiseAverage);
        noise.PureRandom = PureRandom ? 1 : 0;
        break;
    }
    case PropertySection::AAOscillator: {
        auto& aa = static_cast<TSPAAOscillator&>(M);
        aa.SetNyquistAttenuationText(RangeField(NyquistAttenuation));
        aa.SetIntegratorCutoffText(RangeField(IntegratorCutoff));
        break;
    }
    case PropertySection::VoiceReduction:
        static_cast<TSPVoiceReduction&>(M).VoiceTimeout = SafeStrToInt(VoiceTimeout);
        break;
    case PropertySection::Custom: {
        auto& custom = static_cast<TCustomSignalProcessor&>(M);
        custom.InParentPanelFlag = InParentPanel;
        custom.IconTransparent = IconTransparent;
        break;
    }
    case PropertySection::Picture: {
        auto& picture = static_cast<TSPPicture&>(M);
        picture.DrawStyle = int16_t(DrawStyleFromName(LineOf(DrawStyles, DrawStyle)));
        picture.PictureTransparent = PictureTransparent;
        break;
    }
    case PropertySection::EnvGen: {
        auto& env = static_cast<TSPEnvGen&>(M);
        env.OnSections = SafeStrToInt(OnSections);
        env.ReleaseSections = SafeStrToInt(ReleaseSections);
        break;
    }
    case PropertySection::Delay: {
        const int32_t max = SafeStrToInt(MaxDelay);
        const auto unit = uint8_t(TimeUnitFromName(LineOf(TimeUnits, TimeUnit)));
        if (auto* delay = dynamic_cast<TSPDelay*>(&M)) {
            delay->MaxDelay = max;
            delay->TimeUnit = unit;
            delay->Interpolate = Interpolate ? 1 : 0;
            delay->Loop = Loop ? 1 : 0;
        } else if (auto* reverb = dynamic_cast<TSPSchroederReverb*>(&M)) {
            reverb->MaxDelay = max;
            reverb->TimeUnit = unit;
            // The reverb's engines take the two at once; it has no rebuild of its own.
            reverb->ApplyMaxDelay();
            reverb->ApplyTimeUnit();
        }
        break;
    }
    case PropertySection::Envelope:
        static_cast<TSPEnvelope&>(M).Logarithmic = Logarithmic ? 1 : 0;
        break;
    case PropertySection::RampOsc: {
        auto& ramp = static_cast<TSPRampOsc&>(M);
        ramp.RampCount = SafeStrToInt(RampCount);
        ramp.Bandlimited = Bandlimited;
        ramp.Blend = Blend;
        ramp.TableLength = SafeStrToInt(TableLength);
        ramp.SetOversampleText(RangeField(Oversample));
        break;
    }
    case PropertySection::MultiRelay: {
        auto& relay = static_cast<TSPMultiRelay&>(M);
        relay.SectionCount = int16_t(std::clamp(SafeStrToInt(SectionCount), int32_t(INT16_MIN), int32_t(INT16_MAX)));
        relay.Sync = Sync ? 1 : 0;
        break;
    }
    case PropertySection::None:
        break;
    }
}

void PortProperties::LoadPort(const TSPIOPort& Port)
{
    Name = Port.Name;
    Label = Port.Label;
    Description = Port.Description;
    TypeText = Port.Kind == kPortKindOutput ? "Audio Processor Output" : "Audio Processor Input";
}

bool PortProperties::Validate() const
{
    const bool label = !fnd::TrimBlanks(Label).empty();
    const bool name = !fnd::TrimBlanks(Name).empty();
    if (!label) ShowMessageDialog("Must have a label", mtInformation, mbOK, 0);
    if (!name) ShowMessageDialog("Must have a name", mtInformation, mbOK, 0);
    return label && name;
}

void PortProperties::SavePort(TSPIOPort& Port) const
{
    Port.Name = Cut(Name, kPortTextLength);
    Port.Label = Cut(Label, kPortTextLength);
    Port.Description = Description;
}

void DesignInfo::LoadInfo(TSPList& Level)
{
    const TListFileFields& f = Level.FileFields;
    Designer = f.DesignerName;
    Email = f.DesignerEmail;
    Website = f.DesignerWebSite;
    Caption = f.Caption;
    Info = f.InfoText;
    ShowVSTId = Level.IsRoot();
    VSTId = ShowVSTId ? Level.UniqueId() : std::string();
}

void DesignInfo::SaveInfo(TSPList& Level) const
{
    TListFileFields& f = Level.FileFields;
    f.DesignerName = Cut(Designer, kShortTextLength);
    f.DesignerEmail = Cut(Email, kShortTextLength);
    f.DesignerWebSite = Cut(Website, kShortTextLength);
    f.Caption = Cut(Caption, kShortTextLength);
    f.InfoText = Info;
    if (!Level.IsRoot()) return;
    if (VSTId.empty())
        Level.MakeUniqueId();
    else
        Level.SetUniqueId(Cut(VSTId, kUniqueIdLength));
}

void DesignSettings::Load(const TSPMaster& Master)
{
    FeedbackMethod = Master.FeedbackMethod != 0 ? 1 : 0;
    UndenormalizationMethod = Master.UndenormalizationMethod;
}

void DesignSettings::Defaults()
{
    FeedbackMethod = 1;
    UndenormalizationMethod = 0;
}

void DesignSettings::Apply(TSPMaster& Master) const
{
    Master.FeedbackMethod = uint8_t(FeedbackMethod);
    Master.UndenormalizationMethod = uint8_t(UndenormalizationMethod);
}

CustomSampleRate::CustomSampleRate(int32_t Start) : Text(std::to_string(Start))
{
    for (const char* r : {"4000",  "8000",  "11250", "12000", "16000", "20000", "22500", "24000", "28000", "32000",
                          "32075", "36000", "40000", "44000", "44100", "48000", "52000", "56000", "60000", "64000"})
        Rates.emplace_back(r);
    constexpr int32_t kCdRate = 44100;
    for (int32_t k = 2; k <= 25; ++k)
        Rates.push_back(std::to_string(kCdRate * k));
}

int32_t CustomSampleRate::GetRate() const
{
    const int32_t r = SafeStrToInt(Text);
    return (r % 2 != 0 && r < INT32_MAX) ? r + 1 : r;
}

void CustomSampleRate::ChooseRate(int32_t Index)
{
    if (Index >= 0 && Index < int32_t(Rates.size())) Text = Rates[size_t(Index)];
}

void CustomSampleRate::Times2() { Text = std::to_string(int64_t(GetRate()) * 2); }
void CustomSampleRate::Half() { Text = std::to_string(GetRate() / 2); }
void CustomSampleRate::TimesOneAndAHalf() { Text = std::to_string(int64_t(std::nearbyint(GetRate() * 1.5))); }

bool CustomSampleRate::Ok() const
{
    const int32_t r = GetRate();
    if (r > kMaximumRate) {
        ShowMessageDialog("The maximum rate is 10000000 (10 MGhz).", mtInformation, mbOK, 0);
        return false;
    }
    if (r >= kMinimumRate) return true;
    ShowMessageDialog("The minimum rate is 4000 Hz", mtInformation, mbOK, 0);
    return false;
}

DesignerDialogWindows& DialogWindows()
{
    static DesignerDialogWindows windows;
    return windows;
}

} // namespace sct

bool ShowProcessorProperties(TSPBAse& Module)
{
    TSPMaster* master = MasterOf(Module);
    OpenDialogScope open(master);
    sct::ProcessorProperties model;
    model.LoadFromProcessor(Module);
    const auto& window = sct::DialogWindows().ProcessorProperties;
    const bool ok = window && window(model);
    if (ok) model.SaveToProcessor(Module);
    // Whatever the answer: the host learns of changed channels, and a controller's order is
    // resolved against the others.
    if (master) {
        if (Module.ModuleType == kOutputChannelType || Module.ModuleType == kInputChannelType)
            master->NotifyHostPortsChanged();
        if (HasControlOrder(Module.ModuleType))
            if (auto* g = dynamic_cast<TSPGuiControl*>(&Module)) master->ResolveControlIndex(*g);
    }
    return ok;
}

bool ShowPortProperties(TSPIOPort& Port)
{
    sct::PortProperties model;
    model.LoadPort(Port);
    const auto& window = sct::DialogWindows().PortProperties;
    if (!window || !window(model)) return false;
    model.SavePort(Port);
    return true;
}

bool ShowDesignInfo(TSPList& Level)
{
    OpenDialogScope open(Level.Master());
    sct::DesignInfo model;
    model.LoadInfo(Level);
    const auto& window = sct::DialogWindows().DesignInfo;
    if (!window || !window(model)) return false;
    model.SaveInfo(Level);
    return true;
}

bool ShowDesignSettings(TSPMaster& Master)
{
    sct::DesignSettings model;
    model.Load(Master);
    const auto& window = sct::DialogWindows().DesignSettings;
    if (!window || !window(model)) return false;
    model.Apply(Master);
    return true;
}

int32_t ShowCustomSampleRateDialog(int32_t StartRate)
{
    sct::CustomSampleRate model(StartRate);
    const auto& window = sct::DialogWindows().CustomSampleRate;
    if (!window || !window(model)) return -1;
    return model.GetRate();
}

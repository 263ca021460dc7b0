#include "cards/midi/midi_arp_card.h"

#include "cards/midi/midi_family.h"
#include "plugins/menu_items.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "themes/button_controls.h"
#include "themes/value_controls.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;

using A = TMIDIArpGen;
using mcard::ParamRow;

constexpr mcard::SharedIndexes kShared = mcard::SharedIndexesOf<A>();
// clang-format off
constexpr ParamRow kRows[] = {
    {.Index = A::kOverlap, .Name = "Seq1Overlap", .Kind = ParamKind::NoneOrNumber, .Min = 0, .Max = 256, .Default = 0, .Randomizable = 0, .Hint = "Overlap mode"},
    {.Index = A::kEnvMix, .Name = "EnvMix", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Env to arp level."},
    {.Index = A::kEnvAttack, .Name = "EnvAttack", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = -13160, .Randomizable = 0, .Hint = "Env attack"},
    {.Index = A::kEnvDecay, .Name = "EnvDecay", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = -2359, .Randomizable = 0, .Hint = "Env decay"},
    {.Index = A::kEnvSustain, .Name = "EnvSustain", .Kind = ParamKind::Ratio, .Min = 0, .Max = 127, .Default = 127, .Randomizable = 0, .Hint = "Env sustain"},
    {.Index = A::kEnvRelease, .Name = "EnvRelease", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = -13160, .Randomizable = 0, .Hint = "Env release"},
};
// clang-format on
constexpr int32_t kIndependent[] = {A::kUsePan, A::kUseVol, A::kSeq1, A::kCtrlPrecision, A::kSmartMod};

constexpr auto kSeqRows = mcard::SharedSeqRows<false>(kShared, A::kOverlap);
const auto kEnvRows = mcard::EnvelopeRows(A::kEnvAttack);
const mcard::StepCardRows kTables{
    {A::kTune, A::kVoices, A::kLegato, A::kCtrlPrecision, A::kEnvMix}, kSeqRows, {}, kEnvRows};

enum PanelSlot : int16_t { kMain, kArp, kEnv };
constexpr cards::ControlRow kControls[] = {
    {A::kSeq1, ControlKind::Switch, CaptionLook::Centred, "Sequencer On", 2, 84, 0, kMain},
    {A::kSteps, ControlKind::ChoiceBox, CaptionLook::Left, "Steps", 4, 278, 0, kMain},
    {A::kUnit, ControlKind::ChoiceBox, CaptionLook::Left, "TUnit", 18, 278, 0, kMain},
    {A::kPitchMode, ControlKind::ChoiceBox, CaptionLook::Left, "PitchM", 38, 278, 0, kMain},
    {A::kOctave, ControlKind::ChoiceBox, CaptionLook::Left, "Oct", 52, 278, 0, kMain},
    {A::kOctaveMode, ControlKind::ChoiceBox, CaptionLook::Left, "OctMode", 66, 278, 1, kMain},
    {A::kDiatonic, ControlKind::ChoiceBox, CaptionLook::Left, "Diatonic", 83, 278, 0, kMain},
    {A::kDiatonicChance, ControlKind::ValueBox, CaptionLook::Left, "Diatonic%", 97, 278, 0, kMain},
    {A::kDiatonicMode, ControlKind::ChoiceBox, CaptionLook::Left, "Diatonic Mode", 111, 278, 0, kMain},
    {A::kKeySig, ControlKind::ChoiceBox, CaptionLook::Left, "KeySig", 125, 278, 0, kMain},
    {A::kArpChord, ControlKind::ChoiceBox, CaptionLook::Left, "Chord", 18, 50, 0, kArp},
    {A::kArpMode, ControlKind::ChoiceBox, CaptionLook::Left, "Mode", 32, 50, 0, kArp},
    {A::kArpChance, ControlKind::ValueBox, CaptionLook::Left, "Arp%", 46, 50, 0, kArp},
    {A::kArpOffset, ControlKind::ValueBox, CaptionLook::Left, "Shift", 60, 50, 0, kArp},
    {A::kLength, ControlKind::Knob, CaptionLook::Plain, "Len", 38, 8, 1, kMain},
    {A::kLengthFactor, ControlKind::Knob, CaptionLook::Plain, "LenF", 38, 48, 1, kMain},
    {A::kSwing, ControlKind::Knob, CaptionLook::Plain, "Swing", 38, 88, 1, kMain},
    {A::kTune, ControlKind::Knob, CaptionLook::Plain, "Tune", 38, 128, 1, kMain},
    {A::kGain, ControlKind::Knob, CaptionLook::Plain, "Gain", 38, 168, 1, kMain},
    // The column stands 7 pixels right of 63: "Use Volume" left of it needs the room.
    {A::kVoices, ControlKind::ChoiceBox, CaptionLook::Left, "Voices", 110, 70, 0, kMain},
    {A::kLegato, ControlKind::ChoiceBox, CaptionLook::Left, "Legato", 125, 70, 0, kMain},
    {A::kUseVol, ControlKind::ChoiceBox, CaptionLook::Left, "Use Volume", 140, 70, 0, kMain},
    {A::kUsePan, ControlKind::ChoiceBox, CaptionLook::Left, "Use Pan", 155, 70, 0, kMain},
    {A::kOverlap, ControlKind::ChoiceBox, CaptionLook::Left, "Overlap", 170, 70, 0, kMain},
    {A::kEnvMix, ControlKind::ValueBox, CaptionLook::Left, "Mix", 2, 51, 0, kEnv},
    {A::kEnvAttack, ControlKind::ValueBox, CaptionLook::Left, "Atk", 15, 51, 0, kEnv},
    {A::kEnvDecay, ControlKind::ValueBox, CaptionLook::Left, "Dcy", 28, 51, 0, kEnv},
    {A::kEnvSustain, ControlKind::ValueBox, CaptionLook::Left, "Sus", 41, 51, 0, kEnv},
    {A::kEnvRelease, ControlKind::ValueBox, CaptionLook::Left, "Rel", 54, 51, 0, kEnv},
};
constexpr int16_t kMainHeight = 220;
constexpr int16_t kArpLeft = 130, kEnvLeft = 280, kInnerTop = 172, kInnerWidth = 136, kInnerHeight = 77;
constexpr int32_t kFuncTop = 85, kFuncLeft = 20;
constexpr int32_t kNameWidth = 45;

constexpr mcard::StepCardIdentity kIdentity{"MIDIArp",  "MIDI Arp", "Simple Arpeggio generator", 4131,
                                            258,        444,        {'M', 'd', 'g', 'A'},        A::kParameterCount,
                                            A::kVoices, false};

} // namespace

TMIDIArpGen::TMIDIArpGen() : TStepCardRows(kIdentity, kTables) {}

bool TMIDIArpGen::DeclareCardParameters()
{
    if (ParamInfos->Declared) return true;
    DeclareStepRows(kShared, kRows, kIndependent);
    const int32_t panels[] = {MainPanel, ArpPanel, EnvPanel};
    PlaceControls(kControls, panels);
    return true;
}

void TMIDIArpGen::CreatePanels()
{
    TStepCardRows::CreatePanels();
    FuncButton = nullptr;
    MainPanel = AddCardPanel("MIDI Arp");
    ArpPanel = AddCardPanel("Arp");
    EnvPanel = AddCardPanel("Env");
}

void TMIDIArpGen::LayoutPanels()
{
    TStepCardRows::LayoutPanels();
    if (MainPanel < 0) return;
    PlaceMainPanel(MainPanel, kMainHeight);
    SetPanelBounds(ArpPanel, kArpLeft, kInnerTop, kInnerWidth, kInnerHeight);
    SetPanelBounds(EnvPanel, kEnvLeft, kInnerTop, kInnerWidth, kInnerHeight);
    if (!FuncButton)
        FuncButton = AddPopupButton("Func...", MainPanel, kFuncLeft, kFuncTop, 0,
                                    [this](TSPThemeGUIControl*, TMenuItemModel& Items, bool) { FillFuncMenu(Items); });
}

void TMIDIArpGen::UpdatePanels()
{
    TStepCardRows::UpdatePanels();
    if (MainPanel < 0) return;
    CreateKeyboardChannelButton();
    CreatePresetButtons();
    if (NameLabel) NameLabel->Caption = "Arp";
    PlaceNameLabel(-1, kNameWidth);
}

void TMIDIArpGen::FillFuncMenu(TMenuItemModel& Items)
{
    TMenuItemModel* beat = cards::AddItem(Items, "Beat");
    for (const mcard::BeatRow& r : mcard::kBeatMenu) {
        const int32_t tag = r.Tag;
        cards::AddItem(
            *beat, std::string(r.Item),
            [this, tag] {
                {
                    cards::PluginLock lock(*this);
                    SetBeatLength(tag);
                }
                MarkModified();
                if (Body) Body->Invalidate(true);
            },
            false, tag);
    }
}

void TMIDIArpGen::ApplyParameter(int32_t Index)
{
    switch (Index) {
    case cards::kVolumeParameter:
        if (SendVolumeFlag) SendVolume();
        return;
    case cards::kPanParameter:
        if (SendPanFlag) SendPan();
        return;
    case kGain:
        VelocityFactor = GetParameter(kGain) / 100.0f;
        UpdateVoicesScaling();
        return;
    case kUsePan:
        SetSendPan(GetParameter(kUsePan) != 0);
        return;
    case kUseVol:
        SetSendVolume(GetParameter(kUseVol) != 0);
        return;
    case kSeq1:
        SetSequencerOn(GetParameter(kSeq1) == 1);
        return;
    case kSmartMod:
        SmartFlag = GetParameter(kSmartMod) == 1;
        return;
    default:
        TStepCardRows::ApplyParameter(Index);
        return;
    }
}

void TMIDIArpGen::UpgradeProgram(int32_t Program, int32_t Version)
{
    if (Version >= kEnvelopeVersion) return;
    ResetProgramRange(Program, kOverlap, kEnvRelease);
}

bool TMIDIArpGen::SetBeatLength(int32_t Tag)
{
    for (const mcard::BeatRow& r : mcard::kBeatMenu)
        if (r.Tag == Tag) {
            SetParameter(kUnit, 1);
            SetParameter(kLength, float(r.Ticks));
            return true;
        }
    return false;
}

namespace mcard {
TDSPPLuginX** MIDIArpRizudUdivMain() { return (new TMIDIArpGen)->GetHandle(); }
} // namespace mcard

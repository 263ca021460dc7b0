/*
 * Sets up a step-sequencer arpeggio card on top of TStepCardRows: its parameter rows, its three
 * panels, its beat menu and its reactions to parameter changes. The constant tables describe rows
 * and controls, and the base class gets them through the constructor. CreatePanels obtains the
 * panel numbers that control placement, layout and updates then use. Changes this card does not
 * handle itself go on to the base. A beat chosen from the menu ends in ordinary parameter writes,
 * so it takes the same path as a manual edit.
 */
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

// The shared indexes are taken from this class's own enum, so the common row builders work with
// this card's numbering.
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
// Keep this and the sequencer rows above kTables, which is built from both: objects in one source
// file that are initialized at run time are set up in the order they are declared.
const auto kEnvRows = mcard::EnvelopeRows(A::kEnvAttack);
const mcard::StepCardRows kTables{
    {A::kTune, A::kVoices, A::kLegato, A::kCtrlPrecision, A::kEnvMix}, kSeqRows, {}, kEnvRows};

// These values are positions in the panels array of DeclareCardParameters, not panel numbers. A
// new slot needs an entry at the same position there, or its controls land on the wrong panel.
enum PanelSlot : int16_t { kMain, kArp, kEnv };
// clang-format off
constexpr cards::ControlRow kControls[] = {
    {.Index = A::kSeq1, .Kind = ControlKind::Switch, .Look = CaptionLook::Centred, .Label = "Sequencer On", .Top = 2, .Left = 84, .Flag = 0, .Panel = kMain},
    {.Index = A::kSteps, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Steps", .Top = 4, .Left = 278, .Flag = 0, .Panel = kMain},
    {.Index = A::kUnit, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "TUnit", .Top = 18, .Left = 278, .Flag = 0, .Panel = kMain},
    {.Index = A::kPitchMode, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "PitchM", .Top = 38, .Left = 278, .Flag = 0, .Panel = kMain},
    {.Index = A::kOctave, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Oct", .Top = 52, .Left = 278, .Flag = 0, .Panel = kMain},
    {.Index = A::kOctaveMode, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "OctMode", .Top = 66, .Left = 278, .Flag = 1, .Panel = kMain},
    {.Index = A::kDiatonic, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Diatonic", .Top = 83, .Left = 278, .Flag = 0, .Panel = kMain},
    {.Index = A::kDiatonicChance, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Diatonic%", .Top = 97, .Left = 278, .Flag = 0, .Panel = kMain},
    {.Index = A::kDiatonicMode, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Diatonic Mode", .Top = 111, .Left = 278, .Flag = 0, .Panel = kMain},
    {.Index = A::kKeySig, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "KeySig", .Top = 125, .Left = 278, .Flag = 0, .Panel = kMain},
    {.Index = A::kArpChord, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Chord", .Top = 18, .Left = 50, .Flag = 0, .Panel = kArp},
    {.Index = A::kArpMode, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Mode", .Top = 32, .Left = 50, .Flag = 0, .Panel = kArp},
    {.Index = A::kArpChance, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Arp%", .Top = 46, .Left = 50, .Flag = 0, .Panel = kArp},
    {.Index = A::kArpOffset, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Shift", .Top = 60, .Left = 50, .Flag = 0, .Panel = kArp},
    {.Index = A::kLength, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Len", .Top = 38, .Left = 8, .Flag = 1, .Panel = kMain},
    {.Index = A::kLengthFactor, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "LenF", .Top = 38, .Left = 48, .Flag = 1, .Panel = kMain},
    {.Index = A::kSwing, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Swing", .Top = 38, .Left = 88, .Flag = 1, .Panel = kMain},
    {.Index = A::kTune, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Tune", .Top = 38, .Left = 128, .Flag = 1, .Panel = kMain},
    {.Index = A::kGain, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Gain", .Top = 38, .Left = 168, .Flag = 1, .Panel = kMain},
    // The column stands 7 pixels right of 63: "Use Volume" left of it needs the room.
    {.Index = A::kVoices, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Voices", .Top = 110, .Left = 70, .Flag = 0, .Panel = kMain},
    {.Index = A::kLegato, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Legato", .Top = 125, .Left = 70, .Flag = 0, .Panel = kMain},
    {.Index = A::kUseVol, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Use Volume", .Top = 140, .Left = 70, .Flag = 0, .Panel = kMain},
    {.Index = A::kUsePan, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Use Pan", .Top = 155, .Left = 70, .Flag = 0, .Panel = kMain},
    {.Index = A::kOverlap, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Overlap", .Top = 170, .Left = 70, .Flag = 0, .Panel = kMain},
    {.Index = A::kEnvMix, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Mix", .Top = 2, .Left = 51, .Flag = 0, .Panel = kEnv},
    {.Index = A::kEnvAttack, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Atk", .Top = 15, .Left = 51, .Flag = 0, .Panel = kEnv},
    {.Index = A::kEnvDecay, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Dcy", .Top = 28, .Left = 51, .Flag = 0, .Panel = kEnv},
    {.Index = A::kEnvSustain, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Sus", .Top = 41, .Left = 51, .Flag = 0, .Panel = kEnv},
    {.Index = A::kEnvRelease, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Rel", .Top = 54, .Left = 51, .Flag = 0, .Panel = kEnv},
};
// clang-format on
constexpr int16_t kMainHeight = 220;
// The two small panels share top and size and stand side by side: the Arp panel ends at 130 + 136
// = 266, which leaves 14 pixels before the Env panel at 280.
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
    // Once the parameter table is marked as declared, both the rows and the control placement are
    // skipped.
    if (ParamInfos->Declared) return true;
    DeclareStepRows(kShared, kRows, kIndependent);
    // The order must follow PanelSlot: kMain = 0 picks MainPanel, kArp = 1 ArpPanel and kEnv = 2
    // EnvPanel. The numbers are read here, so CreatePanels has to have set them before.
    const int32_t panels[] = {MainPanel, ArpPanel, EnvPanel};
    PlaceControls(kControls, panels);
    return true;
}

void TMIDIArpGen::CreatePanels()
{
    TStepCardRows::CreatePanels();
    // Clearing the pointer makes the next LayoutPanels create a button for the new main panel.
    // With the old pointer left in place, that step would be skipped and the new panel would have
    // no "Func..." button.
    FuncButton = nullptr;
    MainPanel = AddCardPanel("MIDI Arp");
    ArpPanel = AddCardPanel("Arp");
    EnvPanel = AddCardPanel("Env");
}

void TMIDIArpGen::LayoutPanels()
{
    TStepCardRows::LayoutPanels();
    // A negative number means the main panel does not exist, so there is nothing to place.
    if (MainPanel < 0) return;
    PlaceMainPanel(MainPanel, kMainHeight);
    SetPanelBounds(ArpPanel, kArpLeft, kInnerTop, kInnerWidth, kInnerHeight);
    SetPanelBounds(EnvPanel, kEnvLeft, kInnerTop, kInnerWidth, kInnerHeight);
    // Layout can run repeatedly, but the popup button must be added once per set of panels, hence
    // the null test. The menu is filled by the callback, not while the button is being made.
    if (!FuncButton)
        FuncButton = AddPopupButton("Func...", MainPanel, kFuncLeft, kFuncTop, 0,
                                    [this](TSPThemeGUIControl*, TMenuItemModel& Items, bool) { FillFuncMenu(Items); });
}

void TMIDIArpGen::UpdatePanels()
{
    TStepCardRows::UpdatePanels();
    // The same guard as in LayoutPanels: the buttons and the label below need an existing main
    // panel.
    if (MainPanel < 0) return;
    CreateKeyboardChannelButton();
    CreatePresetButtons();
    // The label may be absent, so its caption is set only when there is one.
    if (NameLabel) NameLabel->Caption = "Arp";
    PlaceNameLabel(-1, kNameWidth);
}

// Fills the popup with a "Beat" submenu that has one item for each row of kBeatMenu. Choosing an
// item sets the step length to that beat, then marks the card modified and repaints it. The
// actions capture this, so the card must outlive the menu.
void TMIDIArpGen::FillFuncMenu(TMenuItemModel& Items)
{
    TMenuItemModel* beat = cards::AddItem(Items, "Beat");
    for (const mcard::BeatRow& r : mcard::kBeatMenu) {
        // The action runs long after the loop has moved on, so it keeps its own copy of the tag
        // and not a reference to the row.
        const int32_t tag = r.Tag;
        cards::AddItem(
            *beat, std::string(r.Item),
            [this, tag] {
                {
                    // The lock covers just the parameter writes and is released before the card is
                    // marked and repainted. The result of SetBeatLength can be ignored, since the
                    // tag comes from the very table it searches.
                    cards::PluginLock lock(*this);
                    SetBeatLength(tag);
                }
                MarkModified();
                if (Body) Body->Invalidate(true);
            },
            false, tag);
    }
}

// Cases handled here return at once and do not reach the base class; everything else is left to
// it. A parameter that needs the base's handling as well must therefore not simply return from its
// case.
void TMIDIArpGen::ApplyParameter(int32_t Index)
{
    switch (Index) {
    case cards::kVolumeParameter:
        // Volume and pan changes are sent on only while their flags are set; otherwise the new
        // value goes no further here.
        if (SendVolumeFlag) SendVolume();
        return;
    case cards::kPanParameter:
        if (SendPanFlag) SendPan();
        return;
    case kGain:
        // A gain of 100 gives the neutral factor 1.0, and 127 gives 1.27. The factor is stored
        // before the voices are rescaled, so that the update can work from the new value.
        VelocityFactor = GetParameter(kGain) / 100.0f;
        UpdateVoicesScaling();
        return;
    case kUsePan:
        // The two send switches count any nonzero value as on, whereas the sequencer and smart-mod
        // switches below need exactly 1.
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
    // Programs saved at kEnvelopeVersion or later keep their values. Older ones have the block
    // from kOverlap to kEnvRelease reset, which relies on those indexes staying together in the
    // enum: a parameter inserted between them would be reset too.
    if (Version >= kEnvelopeVersion) return;
    ResetProgramRange(Program, kOverlap, kEnvRelease);
}

// Looks the tag up in kBeatMenu and writes the matching beat as two parameters. An unknown tag
// changes nothing and returns false.
bool TMIDIArpGen::SetBeatLength(int32_t Tag)
{
    for (const mcard::BeatRow& r : mcard::kBeatMenu)
        if (r.Tag == Tag) {
            // The unit is switched to 1 along with the length because the table gives its lengths
            // in ticks; under another unit the same number would stand for a different duration.
            SetParameter(kUnit, 1);
            SetParameter(kLength, float(r.Ticks));
            return true;
        }
    return false;
}

namespace mcard {
// The new card is reachable afterwards through the returned handle alone; nothing here keeps the
// object pointer or deletes it.
TDSPPLuginX** MIDIArpRizudUdivMain() { return (new TMIDIArpGen)->GetHandle(); }
} // namespace mcard

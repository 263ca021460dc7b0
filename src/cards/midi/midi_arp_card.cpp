#include "cards/midi/midi_arp_card.h"

#include "cards/midi/midi_family.h"
#include "plugins/menu_items.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "themes/button_controls.h"
#include "themes/value_controls.h"

namespace {

using A = TMIDIArpGen;
using mcard::ParamRow;

constexpr mcard::SharedIndexes kShared = mcard::SharedIndexesOf<A>();
constexpr ParamRow kRows[] = {
    {A::kOverlap, "Seq1Overlap", ParamKind::NoneOrNumber, 0, 256, 0, 0, "Overlap mode"},
    {A::kEnvMix, "EnvMix", ParamKind::Ratio, 0, 1000, 0, 0, "Env to arp level."},
    {A::kEnvAttack, "EnvAttack", ParamKind::Timecents, -13160, 12000, -13160, 0, "Env attack"},
    {A::kEnvDecay, "EnvDecay", ParamKind::Timecents, -13160, 12000, -2359, 0, "Env decay"},
    {A::kEnvSustain, "EnvSustain", ParamKind::Ratio, 0, 127, 127, 0, "Env sustain"},
    {A::kEnvRelease, "EnvRelease", ParamKind::Timecents, -13160, 12000, -13160, 0, "Env release"},
};
constexpr int32_t kIndependent[] = {A::kUsePan, A::kUseVol, A::kSeq1, A::kCtrlPrecision, A::kSmartMod};

constexpr mcard::SeqRow kSeqRows[] = {
    {A::kSteps, mcard::seq::Steps, 1},
    {A::kLength, mcard::seq::Length, 1},
    {A::kLengthFactor, mcard::seq::Gate, 0.01f},
    {A::kSwing, mcard::seq::Swing, 0.01f},
    {A::kOctave, mcard::seq::Octaves, 1},
    {A::kUnit, mcard::seq::Unit, 1},
    {A::kOctaveMode, mcard::seq::OctaveMode, 1},
    {A::kPitchMode, mcard::seq::PitchMode, 1},
    {A::kArpChord, mcard::seq::ArpChord, 1},
    {A::kArpMode, mcard::seq::ArpMode, 1},
    {A::kArpChance, mcard::seq::ArpChance, 0.01f},
    {A::kDiatonic, mcard::seq::Diatonic, 1},
    {A::kDiatonicChance, mcard::seq::DiatonicChance, 0.01f},
    {A::kKeySig, mcard::seq::KeySig, 1},
    {A::kArpOffset, mcard::seq::ArpOffset, 1},
    {A::kDiatonicMode, mcard::seq::DiatonicMode, 1},
    {A::kOverlap, mcard::seq::Overlap, 1},
};
const auto kEnvRows = mcard::EnvelopeRows(A::kEnvAttack);
const mcard::StepCardRows kTables{
    {A::kTune, A::kVoices, A::kLegato, A::kCtrlPrecision, A::kEnvMix}, kSeqRows, {}, kEnvRows};

enum PanelSlot : int16_t { kMain, kArp, kEnv };
// Parameter, kind, panel, size, label, flag, top, left.
constexpr mcard::ControlRow kControls[] = {
    {A::kSeq1, 22, kMain, 36, "Sequencer On", 0, 2, 84},
    {A::kSteps, 25, kMain, 34, "Steps", 0, 4, 278},
    {A::kUnit, 25, kMain, 34, "TUnit", 0, 18, 278},
    {A::kPitchMode, 25, kMain, 34, "PitchM", 0, 38, 278},
    {A::kOctave, 25, kMain, 34, "Oct", 0, 52, 278},
    {A::kOctaveMode, 25, kMain, 34, "OctMode", 1, 66, 278},
    {A::kDiatonic, 25, kMain, 34, "Diatonic", 0, 83, 278},
    {A::kDiatonicChance, 23, kMain, 34, "Diatonic%", 0, 97, 278},
    {A::kDiatonicMode, 25, kMain, 34, "Diatonic Mode", 0, 111, 278},
    {A::kKeySig, 25, kMain, 34, "KeySig", 0, 125, 278},
    {A::kArpChord, 25, kArp, 34, "Chord", 0, 18, 50},
    {A::kArpMode, 25, kArp, 34, "Mode", 0, 32, 50},
    {A::kArpChance, 23, kArp, 34, "Arp%", 0, 46, 50},
    {A::kArpOffset, 23, kArp, 34, "Shift", 0, 60, 50},
    {A::kLength, 1, kMain, 0, "Len", 1, 38, 8},
    {A::kLengthFactor, 1, kMain, 0, "LenF", 1, 38, 48},
    {A::kSwing, 1, kMain, 0, "Swing", 1, 38, 88},
    {A::kTune, 1, kMain, 0, "Tune", 1, 38, 128},
    {A::kGain, 1, kMain, 0, "Gain", 1, 38, 168},
    // The column stands 7 pixels right of 63: "Use Volume" left of it needs the room.
    {A::kVoices, 25, kMain, 34, "Voices", 0, 110, 70},
    {A::kLegato, 25, kMain, 34, "Legato", 0, 125, 70},
    {A::kUseVol, 25, kMain, 34, "Use Volume", 0, 140, 70},
    {A::kUsePan, 25, kMain, 34, "Use Pan", 0, 155, 70},
    {A::kOverlap, 25, kMain, 34, "Overlap", 0, 170, 70},
    {A::kEnvMix, 23, kEnv, 34, "Mix", 0, 2, 51},
    {A::kEnvAttack, 23, kEnv, 34, "Atk", 0, 15, 51},
    {A::kEnvDecay, 23, kEnv, 34, "Dcy", 0, 28, 51},
    {A::kEnvSustain, 23, kEnv, 34, "Sus", 0, 41, 51},
    {A::kEnvRelease, 23, kEnv, 34, "Rel", 0, 54, 51},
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
    case 0:
        if (SendVolumeFlag) SendVolume();
        return;
    case 1:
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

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

constexpr ParamRow kRows[] = {
    {A::kGain, "Gain", ParamKind::Hundredths, 0, 1000, 100, 0, "Master Gain"},
    {A::kTune, "Tune", ParamKind::Decimal, -36, 36, 0, 0, "Tune"},
    {A::kVoices, "Voices", ParamKind::Number, 1, 8, 1, 0, "Number of voices"},
    {A::kLegato, "Use note first envelope", ParamKind::OffOn, 0, 1, 1, 0, "Envelope is maintained over glided notes"},
    {A::kUsePan, "Use Pan", ParamKind::OffOn, 0, 1, 0, 0, "Use Pan"},
    {A::kUseVol, "Use Vol", ParamKind::OffOn, 0, 1, 0, 0, "Use Volume"},
    {A::kSeq1, "Seq1", ParamKind::OffOn, 0, 1, 1, 0, "Sequencer Power"},
    {A::kSteps, "Seq1Steps", ParamKind::Number, 1, 32, 8, 0, "Number of stages for sequencer"},
    {A::kLength, "Seq1Len", ParamKind::Number, 0, 1024, 30, 0,
     "Length of step in ticks. 30 = sixteenth, 90 = 3 sixteenths"},
    {A::kLengthFactor, "Seq1LenF", ParamKind::Ratio, 1, 100, 75, 0, "Length of step item."},
    {A::kSwing, "Seq1Swing", ParamKind::Ratio, 1, 99, 50, 0, "Swing"},
    {A::kOctave, "Seq1Oct", ParamKind::Number, 0, 6, 0, 0, "Octave Range"},
    {A::kUnit, "Seq1Unit", ParamKind::MsTick, 0, 1, 1, 0, "Time unit"},
    {A::kOctaveMode, "Seq1Mode", ParamKind::ArpDirection, 0, 128, 0, 0, "Mode"},
    {A::kPitchMode, "Seq1PitchMode", ParamKind::LevelOctaveMode, 0, 3, 0, 0,
     "How to use the level output of the sequencer when applying it to pitch. Arp is only used with oct options."},
    {A::kCtrlPrecision, "CtrlPrecision", ParamKind::Number, 1, 500, 30, 0,
     "Precision timing for controllers in milliseconds"},
    {A::kArpChord, "Seq1Arp", ParamKind::Chord, 0, 256, 0, 0,
     "Arp Chord, pitches are forced to nearest note in the chords."},
    {A::kArpMode, "Seq1ArpMode", ParamKind::ArpPattern, 0, 256, 0, 0, "Arp mode or pattern style"},
    {A::kArpChance, "Seq1ArpChance", ParamKind::Ratio, 0, 100, 100, 0, "Chance pitch is forced to arp chord"},
    {A::kDiatonic, "Seq1Diatonic", ParamKind::OffOn, 0, 1, 0, 0,
     "Sequencer Diatonic - forces pitch be in key signature"},
    {A::kDiatonicChance, "Seq1DiatChance", ParamKind::Ratio, 0, 100, 100, 0, "Chance pitch is diatonically forced"},
    {A::kKeySig, "Seq1KeySig", ParamKind::KeySignatureOrDefault, -8, 7, -8, 0,
     "Key sig, default uses host key signature if available"},
    {A::kSmartMod, "SmartMod", ParamKind::OffOn, 0, 1, 1, 0,
     "Prevents sending the same controller value twice during controller modulation."},
    {A::kArpOffset, "Seq1ArpOffset", ParamKind::Number, 0, 128, 0, 0,
     "Moves start position of arp generator to align groove."},
    {A::kDiatonicMode, "Seq1DiatonicMode", ParamKind::Strictness, 0, 16, 0, 0, "Sequencer Diatonic mode"},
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
    DeclareStepRows(kRows, kLength, kIndependent);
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

#include "cards/midi/midi_riff_card.h"

#include <algorithm>
#include <string>

#include "cards/midi/composer_panel.h"
#include "cards/midi/midi_family.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "themes/value_controls.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;

using R = TMIDIRiff;
using mcard::ParamRow;

// clang-format off
constexpr ParamRow kRows[] = {
    {.Index = R::kTune, .Name = "Tune", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = "Number of semi-tones by which to adjust the pitch ."},
    {.Index = R::kVoices, .Name = "Voices", .Kind = ParamKind::Number, .Min = 1, .Max = 8, .Default = 1, .Randomizable = 0, .Hint = "Number of voices"},
    {.Index = R::kLegato, .Name = "Use note first envelope", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Envelope is maintained over glided notes"},
    {.Index = R::kSteps, .Name = "Seq1Steps", .Kind = ParamKind::Number, .Min = 1, .Max = 32, .Default = 8, .Randomizable = 0, .Hint = "Number of stages for sequencer"},
    {.Index = R::kLength, .Name = "Seq1Len", .Kind = ParamKind::Number, .Min = 0, .Max = 1024, .Default = 30, .Randomizable = 0, .Hint = "Length of step in ticks. 30 = sixteenth, 90 = 3 sixteenths"},
    {.Index = R::kLengthFactor, .Name = "Seq1LenF", .Kind = ParamKind::Ratio, .Min = 1, .Max = 100, .Default = 75, .Randomizable = 0, .Hint = "Length of step item."},
    {.Index = R::kSwing, .Name = "Seq1Swing", .Kind = ParamKind::Ratio, .Min = 1, .Max = 99, .Default = 50, .Randomizable = 0, .Hint = "Swing"},
    {.Index = R::kGlide, .Name = "Seq1Glide", .Kind = ParamKind::Ratio, .Min = 0, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = "Glide as a factor of the step length"},
    {.Index = R::kOctave, .Name = "Seq1Oct", .Kind = ParamKind::Number, .Min = 0, .Max = 6, .Default = 0, .Randomizable = 0, .Hint = "Octave Range"},
    {.Index = R::kUnit, .Name = "Seq1Unit", .Kind = ParamKind::MsTick, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Time unit"},
    {.Index = R::kOctaveMode, .Name = "Seq1Mode", .Kind = ParamKind::ArpDirection, .Min = 0, .Max = 128, .Default = 0, .Randomizable = 0, .Hint = "Mode"},
    {.Index = R::kPitchMode, .Name = "Seq1PitchMode", .Kind = ParamKind::LevelOctaveMode, .Min = 0, .Max = 3, .Default = 0, .Randomizable = 0, .Hint = "How to use the level output of the sequencer when applying it to pitch. Arp is only used with oct options."},
    {.Index = R::kCtrlPrecision, .Name = "CtrlPrecision", .Kind = ParamKind::Number, .Min = 1, .Max = 500, .Default = 30, .Randomizable = 0, .Hint = "Precision timing for controllers in milliseconds"},
    {.Index = R::kSendBend, .Name = "SendBend", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "SendBend"},
    {.Index = R::kSendPan, .Name = "SendPan", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "SendPan"},
    {.Index = R::kComposeLevel, .Name = "ComposeLevel", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = ""},
    {.Index = R::kComposePitch, .Name = "ComposePitch", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = ""},
    {.Index = R::kComposeLenScale, .Name = "ComposeLenScale", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = R::kComposeGlideScale, .Name = "ComposeGlideScale", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = R::kComposePitchbend, .Name = "ComposePitchbend", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = ""},
    {.Index = R::kComposeStepMod1, .Name = "ComposeStepMod1", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = R::kComposeLenMin, .Name = "ComposeLenMin", .Kind = ParamKind::Hundredths, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = R::kComposeLenMax, .Name = "ComposeLenMax", .Kind = ParamKind::Hundredths, .Min = -100, .Max = 100, .Default = 25, .Randomizable = 0, .Hint = ""},
    {.Index = R::kComposeOffChance, .Name = "ComposeOffChance", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = R::kComposeTieChance, .Name = "ComposeTieChance", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = R::kComposeChord, .Name = "ComposeChord", .Kind = ParamKind::Chord, .Min = 0, .Max = 256, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = R::kComposeChordChance, .Name = "ComposeChordChance", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 100, .Default = 100, .Randomizable = 0, .Hint = "Probability step is forced to chord"},
    {.Index = R::kComposeChance, .Name = "ComposeChance", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 100, .Default = 100, .Randomizable = 0, .Hint = "Probability step is composed"},
    {.Index = R::kComposeAlter, .Name = "ComposeAlter", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 100, .Default = 10, .Randomizable = 0, .Hint = "Probability of alter command"},
    {.Index = R::kComposeEnabled, .Name = "ComposeEnabled", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = ""},
    {.Index = R::kComposeLvlMin, .Name = "ComposeLvlMin", .Kind = ParamKind::Hundredths, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = R::kComposeLvlMax, .Name = "ComposeLvlMax", .Kind = ParamKind::Hundredths, .Min = -100, .Max = 100, .Default = 25, .Randomizable = 0, .Hint = ""},
    {.Index = R::kComposePitchMin, .Name = "ComposePitchMin", .Kind = ParamKind::Hundredths, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = R::kComposePitchMax, .Name = "ComposePitchMax", .Kind = ParamKind::Hundredths, .Min = -100, .Max = 100, .Default = 15, .Randomizable = 0, .Hint = ""},
    {.Index = R::kComposeBendMin, .Name = "ComposeBendMin", .Kind = ParamKind::Hundredths, .Min = -100, .Max = 100, .Default = -25, .Randomizable = 0, .Hint = ""},
    {.Index = R::kComposeBendMax, .Name = "ComposeBendMax", .Kind = ParamKind::Hundredths, .Min = -100, .Max = 100, .Default = 25, .Randomizable = 0, .Hint = ""},
    {.Index = R::kComposeGlideMin, .Name = "ComposeGlideMin", .Kind = ParamKind::Hundredths, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = R::kComposeGlideMax, .Name = "ComposeGlideMax", .Kind = ParamKind::Hundredths, .Min = -100, .Max = 100, .Default = 25, .Randomizable = 0, .Hint = ""},
    {.Index = R::kComposePanMin, .Name = "ComposePanMin", .Kind = ParamKind::Hundredths, .Min = -100, .Max = 100, .Default = -25, .Randomizable = 0, .Hint = ""},
    {.Index = R::kComposePanMax, .Name = "ComposePanMax", .Kind = ParamKind::Hundredths, .Min = -100, .Max = 100, .Default = 25, .Randomizable = 0, .Hint = ""},
    {.Index = R::kOverlap, .Name = "OverlapMode", .Kind = ParamKind::NoneOrNumber, .Min = 0, .Max = 256, .Default = 0, .Randomizable = 0, .Hint = "Overlap mode"},
    {.Index = R::kEnvMix, .Name = "EnvMix", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Env to arp level."},
    {.Index = R::kEnvAttack, .Name = "EnvAttack", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = -13160, .Randomizable = 0, .Hint = "Env attack"},
    {.Index = R::kEnvDecay, .Name = "EnvDecay", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = -2359, .Randomizable = 0, .Hint = "Env decay"},
    {.Index = R::kEnvSustain, .Name = "EnvSustain", .Kind = ParamKind::Ratio, .Min = 0, .Max = 127, .Default = 127, .Randomizable = 0, .Hint = "Env sustain"},
    {.Index = R::kEnvRelease, .Name = "EnvRelease", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = -13160, .Randomizable = 0, .Hint = "Env release"},
};
// clang-format on
constexpr int32_t kIndependent[] = {R::kCtrlPrecision, R::kComposeEnabled};

constexpr mcard::SeqRow kSeqRows[] = {
    {R::kSteps, mcard::seq::Steps, 1},
    {R::kLength, mcard::seq::Length, 1},
    {R::kLengthFactor, mcard::seq::Gate, 0.01f},
    {R::kSwing, mcard::seq::Swing, 0.01f},
    {R::kGlide, mcard::seq::Glide, 0.01f},
    {R::kOctave, mcard::seq::Octaves, 1},
    {R::kUnit, mcard::seq::Unit, 1},
    {R::kOctaveMode, mcard::seq::OctaveMode, 1},
    {R::kPitchMode, mcard::seq::PitchMode, 1},
    {R::kOverlap, mcard::seq::Overlap, 1},
};
constexpr auto kStepRows = mcard::SharedStepRows<R>(std::array<mcard::StepRow, 1>{{
    mcard::ControllerStepRow<R>(R::kPanRow, "Pan-", "Pan - ", mcard::step::Mod1),
}});
const auto kEnvRows = mcard::EnvelopeRows(R::kEnvAttack);
const mcard::StepCardRows kTables{
    {R::kTune, R::kVoices, R::kLegato, R::kCtrlPrecision, R::kEnvMix}, kSeqRows, kStepRows, kEnvRows};

constexpr int16_t kPanController = 10;
constexpr int32_t kControllerKind = 1;
// How far the pan row moves the card's pan: a step of 1000 by a quarter to the right.
constexpr float kPanReach = 0.5f;

constexpr mcard::ComposerRow kComposerRows[] = {
    {mcard::RowRole::Level, R::kLevelRow, 25, 40, 41},   {mcard::RowRole::Pitch, R::kPitchRow, 26, 42, 43},
    {mcard::RowRole::Length, R::kLengthRow, 27, 31, 32}, {mcard::RowRole::Glide, R::kGlideRow, 28, 46, 47},
    {mcard::RowRole::Bend, R::kBendRow, 29, 44, 45},     {mcard::RowRole::Mod1, R::kPanRow, 30, 48, 49},
};
constexpr int32_t kRangeMins[] = {31, 40, 42, 44, 46, 48};
constexpr mcard::ComposerLayout kComposer{
    kComposerRows,
    kRangeMins,
    33,
    34,
    R::kComposeChord,
    36,
    37,
    38,
    R::kComposeEnabled,
    R::kSteps,
    R::kUnit,
    R::kLength,
    R::kVoices,
    mcard::ChordSearch::UpThenDown,
    "Compose function creates sequences. Chance determines if the step gets composed."};

bool IsSwitch(int32_t Index) { return Index >= R::kComposeLevel && Index <= R::kComposeStepMod1; }

enum PanelSlot : int16_t { kMain, kCompose, kEnv };
constexpr cards::ControlRow kControls[] = {
    {R::kLength, ControlKind::Knob, CaptionLook::Plain, "Len", 38, 8, 1, kMain},
    {R::kLengthFactor, ControlKind::Knob, CaptionLook::Plain, "LenF", 38, 48, 1, kMain},
    {R::kSwing, ControlKind::Knob, CaptionLook::Plain, "Swing", 38, 88, 1, kMain},
    {R::kGlide, ControlKind::Knob, CaptionLook::Plain, "Glide", 38, 128, 1, kMain},
    {R::kTune, ControlKind::Knob, CaptionLook::Plain, "Tune", 38, 168, 1, kMain},
    {R::kVoices, ControlKind::ChoiceBox, CaptionLook::Left, "Voices", 84, 58, 0, kMain},
    {R::kLegato, ControlKind::ChoiceBox, CaptionLook::Left, "Legato", 99, 58, 0, kMain},
    {R::kSteps, ControlKind::ChoiceBox, CaptionLook::Left, "Steps", 114, 58, 0, kMain},
    {R::kUnit, ControlKind::ChoiceBox, CaptionLook::Left, "TUnit", 128, 58, 0, kMain},
    {R::kPitchMode, ControlKind::ChoiceBox, CaptionLook::Left, "PitchM", 148, 58, 0, kMain},
    {R::kOctave, ControlKind::ChoiceBox, CaptionLook::Left, "Oct", 168, 58, 0, kMain},
    {R::kOctaveMode, ControlKind::ChoiceBox, CaptionLook::Left, "OctMode", 182, 58, 1, kMain},
    {R::kSendBend, ControlKind::ChoiceBox, CaptionLook::Left, "Send Bend", 84, 168, 0, kMain},
    {R::kSendPan, ControlKind::ChoiceBox, CaptionLook::Left, "Send Pan", 99, 168, 0, kMain},
    {R::kOverlap, ControlKind::ChoiceBox, CaptionLook::Left, "Overlap", 114, 168, 0, kMain},
    {R::kEnvMix, ControlKind::ValueBox, CaptionLook::Left, "Mix", 2, 51, 0, kEnv},
    {R::kEnvAttack, ControlKind::ValueBox, CaptionLook::Left, "Atk", 2, 119, 0, kEnv},
    {R::kEnvDecay, ControlKind::ValueBox, CaptionLook::Left, "Dcy", 2, 191, 0, kEnv},
    {R::kEnvSustain, ControlKind::ValueBox, CaptionLook::Left, "Sus", 2, 264, 0, kEnv},
    {R::kEnvRelease, ControlKind::ValueBox, CaptionLook::Left, "Rel", 2, 335, 0, kEnv},
    // The composer's; its second column stands 3 pixels right of 174, where "Chance%" at its
    // left would run onto it.
    {R::kComposeEnabled, ControlKind::ChoiceBox, CaptionLook::Centred, "Enabled", 4, 76, 0, kCompose},
    {R::kComposeChance, ControlKind::ValueBox, CaptionLook::Centred, "Chance%", 20, 76, 0, kCompose},
    {R::kComposeOffChance, ControlKind::ValueBox, CaptionLook::Centred, "Off%", 36, 76, 0, kCompose},
    {R::kComposeTieChance, ControlKind::ValueBox, CaptionLook::Centred, "Tie%", 52, 76, 0, kCompose},
    {R::kComposeAlter, ControlKind::ValueBox, CaptionLook::Centred, "Alter", 68, 76, 0, kCompose},
    {R::kComposeChord, ControlKind::ChoiceBox, CaptionLook::Centred, "Chord", 4, 177, 0, kCompose},
    {R::kComposeChordChance, ControlKind::ValueBox, CaptionLook::Centred, "Chord%", 20, 177, 0, kCompose},
    {R::kComposeLenMin, ControlKind::ValueBox, CaptionLook::Centred, "Len Min", 4, 380, 0, kCompose},
    {R::kComposeLenMax, ControlKind::ValueBox, CaptionLook::Centred, "Len Max", 20, 380, 0, kCompose},
    {R::kComposeLvlMin, ControlKind::ValueBox, CaptionLook::Centred, "LvlMin", 4, 270, 0, kCompose},
    {R::kComposeLvlMax, ControlKind::ValueBox, CaptionLook::Centred, "LvlMax", 20, 270, 0, kCompose},
    {R::kComposePitchMin, ControlKind::ValueBox, CaptionLook::Centred, "PitchMin", 36, 270, 0, kCompose},
    {R::kComposePitchMax, ControlKind::ValueBox, CaptionLook::Centred, "PitchMax", 52, 270, 0, kCompose},
    {R::kComposeBendMin, ControlKind::ValueBox, CaptionLook::Centred, "BendMin", 68, 270, 0, kCompose},
    {R::kComposeBendMax, ControlKind::ValueBox, CaptionLook::Centred, "BendMax", 84, 270, 0, kCompose},
    {R::kComposeGlideMin, ControlKind::ValueBox, CaptionLook::Centred, "Glide Min", 36, 380, 0, kCompose},
    {R::kComposeGlideMax, ControlKind::ValueBox, CaptionLook::Centred, "Glide Max", 52, 380, 0, kCompose},
    {R::kComposePanMin, ControlKind::ValueBox, CaptionLook::Centred, "Pan Min", 68, 380, 0, kCompose},
    {R::kComposePanMax, ControlKind::ValueBox, CaptionLook::Centred, "Pan Max", 84, 380, 0, kCompose},
    {R::kComposeLevel, ControlKind::Switch, CaptionLook::Centred, "Level", 20, 2, 0, kCompose},
    {R::kComposePitch, ControlKind::Switch, CaptionLook::Centred, "Pitch", 38, 2, 0, kCompose},
    {R::kComposeLenScale, ControlKind::Switch, CaptionLook::Centred, "LenScale", 56, 2, 0, kCompose},
    {R::kComposeGlideScale, ControlKind::Switch, CaptionLook::Centred, "GlideScale", 74, 2, 0, kCompose},
    {R::kComposePitchbend, ControlKind::Switch, CaptionLook::Centred, "Pitchbend", 92, 2, 0, kCompose},
    {R::kComposeStepMod1, ControlKind::Switch, CaptionLook::Centred, "Pan", 110, 2, 0, kCompose},
};
constexpr mcard::GridRow kGrid[] = {{R::kLevelRow, 231, nullptr}, {R::kPitchRow, 247, "Pitch"},
                                    {R::kLengthRow, 263, "Len%"}, {R::kGlideRow, 279, "Glide"},
                                    {R::kBendRow, 295, "Bend"},   {R::kPanRow, 311, "Pan"}};
constexpr int16_t kGridSecondBank = 121;

constexpr mcard::ComposerMenuItem kFuncItems[] = {
    {"Compose All", 23},    {"Compose Pitch", 25},    {"Compose Levels", 24}, {"Compose Pitchbend", 26},
    {"Compose Pan", 27},    {"Whats Compose?", 30},   {"Transpose Up", 6},    {"Transpose Down", 7},
    {"Transpose Up 12", 8}, {"Transpose Down 12", 9},
};
constexpr mcard::ComposerMenuItem kResetItems[] = {{"All steps", 12}, {"Level", 13},       {"Pitch", 14},
                                                   {"Len Scale", 15}, {"Glide Scale", 16}, {"Pitchbend", 22},
                                                   {"Pan", 17}};
// The main panel is as high as the editor leaves under the title.
constexpr int16_t kComposeOffsetLeft = 252, kComposeWidth = 490;

constexpr mcard::StepCardIdentity kIdentity{"MIDIRiff", "MIDI Riff",          "MIDI Riff Generator", 4134,       500,
                                            790,        {'M', 'd', 'f', 'R'}, R::kParameterCount,    R::kVoices, true};

} // namespace

TMIDIRiff::TMIDIRiff() : TStepCardRows(kIdentity, kTables), Composer(*this, kComposer) {}

bool TMIDIRiff::DeclareCardParameters()
{
    if (ParamInfos->Declared) return true;
    DeclareStepRows(kRows, kLength, kIndependent);
    const int32_t panels[] = {MainPanel, ComposePanel, EnvPanel};
    PlaceControls(kControls, panels);
    PlaceStepGrid(kGrid, kRowSteps, MainPanel, kGridSecondBank);
    return true;
}

void TMIDIRiff::CreatePanels()
{
    TStepCardRows::CreatePanels();
    MainPanel = AddCardPanel("MIDI Riff");
    ComposePanel = AddCardPanel("Compose");
    EnvPanel = AddCardPanel("Env");
}

void TMIDIRiff::LayoutPanels()
{
    TStepCardRows::LayoutPanels();
    PlaceMainPanel(MainPanel, -1);
    PlaceComposerPanels(MainPanel, ComposePanel, EnvPanel, kComposeOffsetLeft, kComposeWidth);
}

void TMIDIRiff::UpdatePanels()
{
    TStepCardRows::UpdatePanels();
    FinishComposerEditor(ComposePanel, Composer, {kFuncItems, kResetItems}, "MIDI Riff");
}

void TMIDIRiff::ApplyParameter(int32_t Index)
{
    if (Index == kSendBend) {
        SendBendOn = GetParameter(Index) > 0;
    } else if (Index == kSendPan) {
        SendPanOn = GetParameter(Index) > 0;
    } else if (Index >= kComposeFirst && Index <= kComposeLast) {
        const float v = GetParameter(Index);
        const bool flag = IsSwitch(Index) || Index == kComposeEnabled;
        Compose[size_t(Index - kComposeFirst)] = flag ? float(v == 1.0f) : Index == kComposeChord ? v : v * 0.01f;
    } else {
        TStepCardRows::ApplyParameter(Index);
    }
}

void TMIDIRiff::UpgradeProgram(int32_t Program, int32_t Version)
{
    if (Version >= kEnvelopeVersion) return;
    ResetProgramRange(Program, kOverlap, kEnvRelease);
    UpgradeStepTable(Program, Version, kSteps, kLengthRow, kLevelRow + kRowSteps - 1, kLevelRow);
}

void TMIDIRiff::Process()
{
    // The card's volume is the notes' velocity factor.
    VelocityFactor = EffectiveVolume;
    TStepCardRows::Process();
}

void TMIDIRiff::SendControllers(TStepCardVoice& Voice)
{
    const TDSPMIDIStepSequencer& s = Voice.Sequencer;
    SendBendStream(Voice, SendBendOn);
    if (SendPanOn) {
        const float p = std::clamp(EffectivePan + (s.Mod1Out - 0.5f) * kPanReach, 0.0f, 1.0f);
        SendStepController(Voice, kControllerKind, kPanController, Voice.Channel, p, true);
        PanSent = true;
    } else if (PanSent) {
        SendStepController(Voice, kControllerKind, kPanController, Voice.Channel, 0.5f, true);
        PanSent = false;
    }
}

namespace mcard {
TDSPPLuginX** MIDIRiffRizudUdivMain() { return (new TMIDIRiff)->GetHandle(); }
} // namespace mcard

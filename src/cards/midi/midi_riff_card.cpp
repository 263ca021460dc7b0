/*
 * Sets up a step-sequencer card that sends a bend stream and a pan controller beside its notes and
 * can fill its own steps through a composer. Much of the code is constant tables that tie
 * parameter indices to sequencer fields, composer roles and screen positions; the constructor
 * hands them to the TStepCardRows base and to Composer. Parameter changes come in through
 * ApplyParameter, which keeps the send switches and composer settings and leaves other indices to
 * the base. Process passes the volume on before running the base, and SendControllers turns a
 * voice's sequencer output into bend and pan. CreatePanels stores the panel handles that the other
 * panel methods and DeclareCardParameters read.
 */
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

// Pairs a parameter with the sequencer field it feeds and the factor between their units. Percent
// parameters take 0.01, so the default gate of 75 becomes 0.75 and the default swing of 50 becomes
// 0.5; counts, modes and the length in ticks or milliseconds pass unchanged with 1. A wrong factor
// here puts a value a hundredfold out without any compile error.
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
// Pan is the one row this card adds to the rows shared with its sibling cards. It is bound to the
// sequencer's first modulator, which is why SendControllers reads the pan step from Mod1Out;
// moving the row to another modulator means changing both places.
constexpr auto kStepRows = mcard::SharedStepRows<R>(std::array<mcard::StepRow, 1>{{
    mcard::ControllerStepRow<R>(R::kPanRow, "Pan-", "Pan - ", mcard::step::Mod1),
}});
// Only the attack's index goes in, so the enumerators that follow it in the header should keep
// their order. Being const rather than constexpr, this table may be filled at start-up, which
// makes its place above kTables matter.
const auto kEnvRows = mcard::EnvelopeRows(R::kEnvAttack);
// Collects the tables above for the base class. Objects in one source file are initialised in the
// order they are defined, so this has to stay below kEnvRows, or it would be built from a table
// not yet filled. It has static storage and therefore outlives every card built on it.
const mcard::StepCardRows kTables{
    {R::kTune, R::kVoices, R::kLegato, R::kCtrlPrecision, R::kEnvMix}, kSeqRows, kStepRows, kEnvRows};

// Controller 10 is pan in the MIDI standard. SendControllers uses it both for the moving pan and
// for the return to centre, so that the two reach the same controller.
constexpr int16_t kPanController = 10;
constexpr int32_t kControllerKind = 1;
// How far the pan row moves the card's pan: a step of 1000 by a quarter to the right.
constexpr float kPanReach = 0.5f;

// One line for each of the six step rows, matching the six rows of kGrid. The fifth column is the
// fourth plus one in every line, as in 40 and 41 for the level row, so the two numbers of a pair
// must move together.
constexpr mcard::ComposerRow kComposerRows[] = {
    {mcard::RowRole::Level, R::kLevelRow, 25, 40, 41},   {mcard::RowRole::Pitch, R::kPitchRow, 26, 42, 43},
    {mcard::RowRole::Length, R::kLengthRow, 27, 31, 32}, {mcard::RowRole::Glide, R::kGlideRow, 28, 46, 47},
    {mcard::RowRole::Bend, R::kBendRow, 29, 44, 45},     {mcard::RowRole::Mod1, R::kPanRow, 30, 48, 49},
};
// Repeats the fourth column of each line of kComposerRows, in ascending order instead of row
// order: 31 is the length row's, 40 the level row's. A change to that column has to be made here
// too.
constexpr int32_t kRangeMins[] = {31, 40, 42, 44, 46, 48};
// Filled by position, so an entry added or moved shifts the meaning of all that follow. The
// entries written as enumerators follow the header when parameters are renumbered; the plain
// numbers here and in the two tables above do not and have to be updated by hand.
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

// A plain range test, so the enumerators from kComposeLevel to kComposeStepMod1 must stay together
// with nothing but on/off parameters between them. A percentage put inside the range would be
// reduced to 0 or 1 by ApplyParameter.
bool IsSwitch(int32_t Index) { return Index >= R::kComposeLevel && Index <= R::kComposeStepMod1; }

// The values are positions in the panels array of DeclareCardParameters: kMain is entry 0,
// kCompose entry 1 and kEnv entry 2. kControls names its panel by these, because the real handles
// exist only at run time. Reordering one list without the other would put controls on the wrong
// panel.
enum PanelSlot : int16_t { kMain, kCompose, kEnv };
// clang-format off
constexpr cards::ControlRow kControls[] = {
    {.Index = R::kLength, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Len", .Top = 38, .Left = 8, .Flag = 1, .Panel = kMain},
    {.Index = R::kLengthFactor, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "LenF", .Top = 38, .Left = 48, .Flag = 1, .Panel = kMain},
    {.Index = R::kSwing, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Swing", .Top = 38, .Left = 88, .Flag = 1, .Panel = kMain},
    {.Index = R::kGlide, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Glide", .Top = 38, .Left = 128, .Flag = 1, .Panel = kMain},
    {.Index = R::kTune, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Tune", .Top = 38, .Left = 168, .Flag = 1, .Panel = kMain},
    {.Index = R::kVoices, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Voices", .Top = 84, .Left = 58, .Flag = 0, .Panel = kMain},
    {.Index = R::kLegato, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Legato", .Top = 99, .Left = 58, .Flag = 0, .Panel = kMain},
    {.Index = R::kSteps, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Steps", .Top = 114, .Left = 58, .Flag = 0, .Panel = kMain},
    {.Index = R::kUnit, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "TUnit", .Top = 128, .Left = 58, .Flag = 0, .Panel = kMain},
    {.Index = R::kPitchMode, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "PitchM", .Top = 148, .Left = 58, .Flag = 0, .Panel = kMain},
    {.Index = R::kOctave, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Oct", .Top = 168, .Left = 58, .Flag = 0, .Panel = kMain},
    {.Index = R::kOctaveMode, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "OctMode", .Top = 182, .Left = 58, .Flag = 1, .Panel = kMain},
    {.Index = R::kSendBend, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Send Bend", .Top = 84, .Left = 168, .Flag = 0, .Panel = kMain},
    {.Index = R::kSendPan, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Send Pan", .Top = 99, .Left = 168, .Flag = 0, .Panel = kMain},
    {.Index = R::kOverlap, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Overlap", .Top = 114, .Left = 168, .Flag = 0, .Panel = kMain},
    {.Index = R::kEnvMix, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Mix", .Top = 2, .Left = 51, .Flag = 0, .Panel = kEnv},
    {.Index = R::kEnvAttack, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Atk", .Top = 2, .Left = 119, .Flag = 0, .Panel = kEnv},
    {.Index = R::kEnvDecay, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Dcy", .Top = 2, .Left = 191, .Flag = 0, .Panel = kEnv},
    {.Index = R::kEnvSustain, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Sus", .Top = 2, .Left = 264, .Flag = 0, .Panel = kEnv},
    {.Index = R::kEnvRelease, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Rel", .Top = 2, .Left = 335, .Flag = 0, .Panel = kEnv},
    // The composer's; its second column stands 3 pixels right of 174, where "Chance%" at its
    // left would run onto it.
    {.Index = R::kComposeEnabled, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "Enabled", .Top = 4, .Left = 76, .Flag = 0, .Panel = kCompose},
    {.Index = R::kComposeChance, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "Chance%", .Top = 20, .Left = 76, .Flag = 0, .Panel = kCompose},
    {.Index = R::kComposeOffChance, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "Off%", .Top = 36, .Left = 76, .Flag = 0, .Panel = kCompose},
    {.Index = R::kComposeTieChance, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "Tie%", .Top = 52, .Left = 76, .Flag = 0, .Panel = kCompose},
    {.Index = R::kComposeAlter, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "Alter", .Top = 68, .Left = 76, .Flag = 0, .Panel = kCompose},
    {.Index = R::kComposeChord, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "Chord", .Top = 4, .Left = 177, .Flag = 0, .Panel = kCompose},
    {.Index = R::kComposeChordChance, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "Chord%", .Top = 20, .Left = 177, .Flag = 0, .Panel = kCompose},
    {.Index = R::kComposeLenMin, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "Len Min", .Top = 4, .Left = 380, .Flag = 0, .Panel = kCompose},
    {.Index = R::kComposeLenMax, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "Len Max", .Top = 20, .Left = 380, .Flag = 0, .Panel = kCompose},
    {.Index = R::kComposeLvlMin, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "LvlMin", .Top = 4, .Left = 270, .Flag = 0, .Panel = kCompose},
    {.Index = R::kComposeLvlMax, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "LvlMax", .Top = 20, .Left = 270, .Flag = 0, .Panel = kCompose},
    {.Index = R::kComposePitchMin, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "PitchMin", .Top = 36, .Left = 270, .Flag = 0, .Panel = kCompose},
    {.Index = R::kComposePitchMax, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "PitchMax", .Top = 52, .Left = 270, .Flag = 0, .Panel = kCompose},
    {.Index = R::kComposeBendMin, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "BendMin", .Top = 68, .Left = 270, .Flag = 0, .Panel = kCompose},
    {.Index = R::kComposeBendMax, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "BendMax", .Top = 84, .Left = 270, .Flag = 0, .Panel = kCompose},
    {.Index = R::kComposeGlideMin, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "Glide Min", .Top = 36, .Left = 380, .Flag = 0, .Panel = kCompose},
    {.Index = R::kComposeGlideMax, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "Glide Max", .Top = 52, .Left = 380, .Flag = 0, .Panel = kCompose},
    {.Index = R::kComposePanMin, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "Pan Min", .Top = 68, .Left = 380, .Flag = 0, .Panel = kCompose},
    {.Index = R::kComposePanMax, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "Pan Max", .Top = 84, .Left = 380, .Flag = 0, .Panel = kCompose},
    {.Index = R::kComposeLevel, .Kind = ControlKind::Switch, .Look = CaptionLook::Centred, .Label = "Level", .Top = 20, .Left = 2, .Flag = 0, .Panel = kCompose},
    {.Index = R::kComposePitch, .Kind = ControlKind::Switch, .Look = CaptionLook::Centred, .Label = "Pitch", .Top = 38, .Left = 2, .Flag = 0, .Panel = kCompose},
    {.Index = R::kComposeLenScale, .Kind = ControlKind::Switch, .Look = CaptionLook::Centred, .Label = "LenScale", .Top = 56, .Left = 2, .Flag = 0, .Panel = kCompose},
    {.Index = R::kComposeGlideScale, .Kind = ControlKind::Switch, .Look = CaptionLook::Centred, .Label = "GlideScale", .Top = 74, .Left = 2, .Flag = 0, .Panel = kCompose},
    {.Index = R::kComposePitchbend, .Kind = ControlKind::Switch, .Look = CaptionLook::Centred, .Label = "Pitchbend", .Top = 92, .Left = 2, .Flag = 0, .Panel = kCompose},
    {.Index = R::kComposeStepMod1, .Kind = ControlKind::Switch, .Look = CaptionLook::Centred, .Label = "Pan", .Top = 110, .Left = 2, .Flag = 0, .Panel = kCompose},
};
// clang-format on
constexpr mcard::GridRow kGrid[] = {{R::kLevelRow, 231, nullptr}, {R::kPitchRow, 247, "Pitch"},
                                    {R::kLengthRow, 263, "Len%"}, {R::kGlideRow, 279, "Glide"},
                                    {R::kBendRow, 295, "Bend"},   {R::kPanRow, 311, "Pan"}};
constexpr int16_t kGridSecondBank = 121;

// The number belongs to its label, not to its place in the menu: "Compose Pitch" is shown before
// "Compose Levels" but carries 25 against 24. Lines may be reordered as long as each pair stays
// whole. No number is used twice across this menu and kResetItems, and a new item should keep it
// that way.
constexpr mcard::ComposerMenuItem kFuncItems[] = {
    {"Compose All", 23},    {"Compose Pitch", 25},    {"Compose Levels", 24}, {"Compose Pitchbend", 26},
    {"Compose Pan", 27},    {"Whats Compose?", 30},   {"Transpose Up", 6},    {"Transpose Down", 7},
    {"Transpose Up 12", 8}, {"Transpose Down 12", 9},
};
// Has an entry for each of the six step rows and one for all of them together, whereas kFuncItems
// offers no separate compose entry for length or glide. The numbers run on from 12 to 17 except
// for "Pitchbend", which has 22, so they cannot be derived from the position.
constexpr mcard::ComposerMenuItem kResetItems[] = {{"All steps", 12}, {"Level", 13},       {"Pitch", 14},
                                                   {"Len Scale", 15}, {"Glide Scale", 16}, {"Pitchbend", 22},
                                                   {"Pan", 17}};
// The main panel is as high as the editor leaves under the title.
constexpr int16_t kComposeOffsetLeft = 252, kComposeWidth = 490;

// Filled by position like the other tables. The parameter count and the voices index come from the
// enumerators, so they follow the header when parameters are added or moved.
constexpr mcard::StepCardIdentity kIdentity{"MIDIRiff", "MIDI Riff",          "MIDI Riff Generator", 4134,       500,
                                            790,        {'M', 'd', 'f', 'R'}, R::kParameterCount,    R::kVoices, true};

} // namespace

// The base is complete when Composer is built, so Composer can take a reference to this card.
// Members declared after Composer are not yet initialised at that point, so its constructor must
// not read them through that reference. Both tables are constants of this file, shared by all
// instances.
TMIDIRiff::TMIDIRiff() : TStepCardRows(kIdentity, kTables), Composer(*this, kComposer) {}

// Declares the parameters first, then places the controls and the step grid that show them. There
// is no failing path: it returns true whether it did the work or found it done.
bool TMIDIRiff::DeclareCardParameters()
{
    // Makes repeated calls harmless: without it the rows would be declared and the controls placed
    // a second time.
    if (ParamInfos->Declared) return true;
    // kLength is the parameter index of the step length, not the size of kRows; the array is
    // passed whole. The step rows' cells are not in kRows, since they are described by kStepRows,
    // which the base received through kTables.
    DeclareStepRows(kRows, kLength, kIndependent);
    // The handles are copied at the moment of the call, so the controls go to whatever panels
    // CreatePanels has stored by then.
    const int32_t panels[] = {MainPanel, ComposePanel, EnvPanel};
    // kCtrlPrecision is the one parameter of kRows without a line in kControls, so it is declared
    // but gets no control from this call.
    PlaceControls(kControls, panels);
    // The cells of the six step rows are placed here and not through kControls. They go on the
    // main panel with the title's controls, and the level row has a null caption where the others
    // have text.
    PlaceStepGrid(kGrid, kRowSteps, MainPanel, kGridSecondBank);
    return true;
}

// Must run before LayoutPanels and UpdatePanels, which use the three handles stored here.
void TMIDIRiff::CreatePanels()
{
    // The base goes first in each of the three panel overrides, so this card adds to what the base
    // has already set up.
    TStepCardRows::CreatePanels();
    MainPanel = AddCardPanel("MIDI Riff");
    ComposePanel = AddCardPanel("Compose");
    EnvPanel = AddCardPanel("Env");
}

void TMIDIRiff::LayoutPanels()
{
    TStepCardRows::LayoutPanels();
    // The main panel is placed before the other two because PlaceComposerPanels is given it as
    // well and sets them in relation to it.
    PlaceMainPanel(MainPanel, -1);
    PlaceComposerPanels(MainPanel, ComposePanel, EnvPanel, kComposeOffsetLeft, kComposeWidth);
}

void TMIDIRiff::UpdatePanels()
{
    TStepCardRows::UpdatePanels();
    // Passes the Composer built in the constructor together with its two menus, functions first
    // and resets second. The order of the pair decides which menu gets which items.
    FinishComposerEditor(ComposePanel, Composer, {kFuncItems, kResetItems}, "MIDI Riff");
}

// Takes over one changed parameter. The two send switches and the composer range are stored in
// this card and do not reach the base; every other index goes on to the base, which knows the
// sequencer, envelope and step parameters from kTables. A new parameter of this card's own needs a
// branch before the final else.
void TMIDIRiff::ApplyParameter(int32_t Index)
{
    if (Index == kSendBend) {
        SendBendOn = GetParameter(Index) > 0;
    } else if (Index == kSendPan) {
        // Only the switch is stored. When pan is turned off, the message that brings the receiver
        // back to centre is sent by the next SendControllers call, which has the voice and channel
        // it needs.
        SendPanOn = GetParameter(Index) > 0;
    } else if (Index >= kComposeFirst && Index <= kComposeLast) {
        const float v = GetParameter(Index);
        // kComposeEnabled is an on/off parameter too, but it is not part of the run that IsSwitch
        // covers, so it is tested by itself.
        const bool flag = IsSwitch(Index) || Index == kComposeEnabled;
        // Stores one of three forms. A switch becomes exactly 1 or 0, and any value other than 1
        // counts as off. The chord is a choice from 0 to 256 and is kept as it is, since scaling
        // would destroy the number. Everything else is in hundredths: the default length maximum
        // of 25 becomes 0.25 and the default bend minimum of -25 becomes -0.25. Subtracting
        // kComposeFirst makes the first composer parameter entry 0, so Compose needs an entry for
        // every index up to kComposeLast.
        Compose[size_t(Index - kComposeFirst)] = flag ? float(v == 1.0f) : Index == kComposeChord ? v : v * 0.01f;
    } else {
        TStepCardRows::ApplyParameter(Index);
    }
}

// Brings a program saved before the envelope existed up to the present layout: the overlap and
// envelope parameters are reset, and the step table is converted.
void TMIDIRiff::UpgradeProgram(int32_t Program, int32_t Version)
{
    // Programs of this version or later already hold their own overlap and envelope values, which
    // the reset below would overwrite.
    if (Version >= kEnvelopeVersion) return;
    // Names the block by its two ends, so it relies on the overlap, mix and four envelope stages
    // being neighbours in the enumeration. A parameter inserted between them would be reset as
    // well.
    ResetProgramRange(Program, kOverlap, kEnvRelease);
    // kLevelRow + kRowSteps - 1 is the level row's last cell, not one past it: a row of 32 steps
    // ends 31 after its first index.
    UpgradeStepTable(Program, Version, kSteps, kLengthRow, kLevelRow + kRowSteps - 1, kLevelRow);
}

void TMIDIRiff::Process()
{
    // The card's volume is the notes' velocity factor.
    VelocityFactor = EffectiveVolume;
    // Has to come after the assignment, so that notes started during this pass already use the
    // current volume and not that of the previous one.
    TStepCardRows::Process();
}

// Sends one voice's bend and pan from the present state of its sequencer. PanSent remembers
// between calls that pan has been moved, which lets the call after the switch goes off undo it
// exactly once.
void TMIDIRiff::SendControllers(TStepCardVoice& Voice)
{
    const TDSPMIDIStepSequencer& s = Voice.Sequencer;
    // Called whether bend is on or off, with the switch as an argument, so the helper also learns
    // of the off state.
    SendBendStream(Voice, SendBendOn);
    if (SendPanOn) {
        // A step output of 0.5 is neutral and leaves the card's pan where it is. With the card at
        // 0.5, an output of 1 gives 0.75 and an output of 0 gives 0.25. The clamp matters when the
        // card's own pan is near an edge: 0.9 with an output of 1 would give 1.15 and is held at
        // 1.
        const float p = std::clamp(EffectivePan + (s.Mod1Out - 0.5f) * kPanReach, 0.0f, 1.0f);
        SendStepController(Voice, kControllerKind, kPanController, Voice.Channel, p, true);
        // Noted only after a pan message, so a card whose pan was never on does not send the
        // centring message below and leaves the receiver's own pan alone.
        PanSent = true;
    } else if (PanSent) {
        // A receiver keeps the last controller value it was given, so without this the sound would
        // stay wherever the final step had put it. The value is the fixed middle of the 0 to 1
        // range, regardless of EffectivePan.
        SendStepController(Voice, kControllerKind, kPanController, Voice.Channel, 0.5f, true);
        // Clearing the flag keeps the centre from being sent again on every later call while pan
        // is off.
        PanSent = false;
    }
}

namespace mcard {
// Creates a new card at each call and returns only its handle. No pointer to the object is kept
// here, so its lifetime is in the hands of whoever holds the handle.
TDSPPLuginX** MIDIRiffRizudUdivMain() { return (new TMIDIRiff)->GetHandle(); }
} // namespace mcard

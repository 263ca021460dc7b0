/*
 * Plays a step sequencer per voice and sends its notes, pitch bend and three modulator streams as
 * MIDI, with an optional strummed chord on each step. The tables at the top describe parameters,
 * controls, grid and composer, and the constructor and DeclareCardParameters hand them to the
 * shared step card code. CreatePanels has to run before the controls are placed, because they are
 * attached by panel index. ApplyParameter turns parameter values into the members that the playing
 * methods read. A strummed step goes from PlayStepChord into the voice's queue, from there through
 * PlayDueStrum to PlayStrumNote, which sends the note and files its release.
 */
#include "cards/midi/midi_mod_card.h"

#include <cmath>

#include "cards/midi/composer_panel.h"
#include "cards/midi/midi_family.h"
#include "foundation/music_theory.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "themes/value_controls.h"

namespace mcard {

// A pattern is a length followed by one direction per step, where a negative direction strums the
// chord from its last interval to its first. Mode 8, for example, has length 4 and plays two steps
// up, then two down. Modes 0 and 1 sound alike, since 0 and 1 both count as up. The parameter runs
// to 256 but there are ten patterns, so a negative mode or one from 10 upward gets the first
// pattern.
StrumPattern StrumPatternOf(int32_t Mode)
{
    static constexpr StrumPattern kPatterns[] = {
        {1, {0, 0, 0, 0}},   {1, {1, 0, 0, 0}},  {2, {1, -1, 0, 0}},  {2, {-1, 1, 0, 0}},  {3, {1, -1, 1, 0}},
        {3, {-1, 1, -1, 0}}, {3, {1, 1, -1, 0}}, {3, {-1, -1, 1, 0}}, {4, {1, 1, -1, -1}}, {4, {-1, -1, 1, 1}},
    };
    return Mode >= 0 && Mode < int32_t(std::size(kPatterns)) ? kPatterns[Mode] : kPatterns[0];
}

} // namespace mcard

namespace {

using cards::CaptionLook;
using cards::ControlKind;

using M = TMidiMod;
using mcard::ParamRow;

// Used for the sequencer rows below and again in DeclareCardParameters, so both work from the same
// set of indexes.
constexpr mcard::SharedIndexes kShared = mcard::SharedIndexesOf<M>();
// clang-format off
constexpr ParamRow kRows[] = {
    {.Index = M::kSendNotes, .Name = "Send Notes", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Send notes"},
    {.Index = M::kGlide, .Name = "Seq1Glide", .Kind = ParamKind::Ratio, .Min = 0, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = "Glide as a factor of the step length"},
    {.Index = M::kMod1Type, .Name = "Mod1Type", .Kind = ParamKind::ControllerKind, .Min = 0, .Max = 32, .Default = 0, .Randomizable = 0, .Hint = "Modulator 1 type"},
    {.Index = M::kMod1Number, .Name = "Mod1Number", .Kind = ParamKind::Number, .Min = 0, .Max = 16183, .Default = 0, .Randomizable = 0, .Hint = "Number of modulator. Eg for controller 7 = volume normally"},
    {.Index = M::kMod2Type, .Name = "Mod2Type", .Kind = ParamKind::ControllerKind, .Min = 0, .Max = 32, .Default = 0, .Randomizable = 0, .Hint = "Modulator 2 type"},
    {.Index = M::kMod2Number, .Name = "Mod2Number", .Kind = ParamKind::Number, .Min = 0, .Max = 16183, .Default = 0, .Randomizable = 0, .Hint = "Number of modulator. Eg for controller 7 = volume normally"},
    {.Index = M::kMod3Type, .Name = "Mod3Type", .Kind = ParamKind::ControllerKind, .Min = 0, .Max = 32, .Default = 0, .Randomizable = 0, .Hint = "Modulator 3 type"},
    {.Index = M::kMod3Number, .Name = "Mod3Number", .Kind = ParamKind::Number, .Min = 0, .Max = 16183, .Default = 0, .Randomizable = 0, .Hint = "Number of modulator. Eg for controller 7 = volume normally"},
    {.Index = M::kSendBend, .Name = "Send Bend", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Send pitchbend controllers"},
    {.Index = M::kSendMod, .Name = "Send Mod", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Send modulator controllers"},
    {.Index = M::kRouteNotesOnly, .Name = "RouteNotesOnly", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Specifies to route only notes when the sequencer is disabled."},
    {.Index = M::kStrumChord, .Name = "StrumChord", .Kind = ParamKind::Chord, .Min = 0, .Max = 256, .Default = 0, .Randomizable = 0, .Hint = "Chord to strum"},
    {.Index = M::kStrumDiatonic, .Name = "StrumDiatonic", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Forces notes in the strum chord to the current key signature."},
    {.Index = M::kStrumSpacing, .Name = "StrumSpacing", .Kind = ParamKind::Number, .Min = 0, .Max = 8192, .Default = 0, .Randomizable = 0, .Hint = "Spacing for strum chord. 0 is all at once."},
    {.Index = M::kStrumMode, .Name = "StrumMode", .Kind = ParamKind::Direction, .Min = 0, .Max = 256, .Default = 0, .Randomizable = 0, .Hint = "Mode/Pattern for strum chord."},
    {.Index = M::kComposeLevel, .Name = "ComposeLevel", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = ""},
    {.Index = M::kComposePitch, .Name = "ComposePitch", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = ""},
    {.Index = M::kComposeLenScale, .Name = "ComposeLenScale", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = M::kComposeGlideScale, .Name = "ComposeGlideScale", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = M::kComposePitchbend, .Name = "ComposePitchbend", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = ""},
    {.Index = M::kComposeStepMod1, .Name = "ComposeStepMod1", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = M::kComposeStepMod2, .Name = "ComposeStepMod2", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = M::kComposeStepMod3, .Name = "ComposeStepMod3", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = M::kComposeLenMin, .Name = "Min", .Kind = ParamKind::Hundredths, .Min = -100, .Max = 100, .Default = -25, .Randomizable = 0, .Hint = ""},
    {.Index = M::kComposeLenMax, .Name = "Max", .Kind = ParamKind::Hundredths, .Min = -100, .Max = 100, .Default = 25, .Randomizable = 0, .Hint = ""},
    {.Index = M::kComposeOffChance, .Name = "OffChance", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = M::kComposeTieChance, .Name = "TieChance", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = M::kComposeChord, .Name = "ComposeChord", .Kind = ParamKind::Chord, .Min = 0, .Max = 256, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = M::kComposeChordChance, .Name = "ComposeChordChance", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 100, .Default = 100, .Randomizable = 0, .Hint = "Probability step is forced to chord"},
    {.Index = M::kComposeChance, .Name = "ComposeChance", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 100, .Default = 100, .Randomizable = 0, .Hint = "Probability step is composed"},
    {.Index = M::kComposeAlter, .Name = "ComposeAlter", .Kind = ParamKind::Hundredths, .Min = 0, .Max = 100, .Default = 10, .Randomizable = 0, .Hint = "Probability of alter command"},
    {.Index = M::kComposeEnabled, .Name = "ComposeEnabled", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = ""},
    {.Index = M::kComposeLvlMin, .Name = "LvlMin", .Kind = ParamKind::Hundredths, .Min = -100, .Max = 100, .Default = -25, .Randomizable = 0, .Hint = ""},
    {.Index = M::kComposeLvlMax, .Name = "LvlMax", .Kind = ParamKind::Hundredths, .Min = -100, .Max = 100, .Default = 25, .Randomizable = 0, .Hint = ""},
    {.Index = M::kComposePchMin, .Name = "Min", .Kind = ParamKind::Hundredths, .Min = -100, .Max = 100, .Default = -25, .Randomizable = 0, .Hint = ""},
    {.Index = M::kComposePchMax, .Name = "Max", .Kind = ParamKind::Hundredths, .Min = -100, .Max = 100, .Default = 25, .Randomizable = 0, .Hint = ""},
    {.Index = M::kComposeBendMin, .Name = "Min", .Kind = ParamKind::Hundredths, .Min = -100, .Max = 100, .Default = -25, .Randomizable = 0, .Hint = ""},
    {.Index = M::kComposeBendMax, .Name = "Max", .Kind = ParamKind::Hundredths, .Min = -100, .Max = 100, .Default = 25, .Randomizable = 0, .Hint = ""},
    {.Index = M::kOverlap, .Name = "Seq1OverlapMode", .Kind = ParamKind::NoneOrNumber, .Min = 0, .Max = 256, .Default = 0, .Randomizable = 0, .Hint = "Overlap mode"},
    {.Index = M::kEnvMix, .Name = "Seq1EnvMix", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Env to arp level."},
    {.Index = M::kEnvAttack, .Name = "Seq1EnvAttack", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = -13160, .Randomizable = 0, .Hint = "Env attack"},
    {.Index = M::kEnvDecay, .Name = "Seq1EnvDecay", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = -2359, .Randomizable = 0, .Hint = "Env decay"},
    {.Index = M::kEnvSustain, .Name = "Seq1EnvSustain", .Kind = ParamKind::Ratio, .Min = 0, .Max = 127, .Default = 127, .Randomizable = 0, .Hint = "Env sustain"},
    {.Index = M::kEnvRelease, .Name = "Seq1EnvRelease", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = -13160, .Randomizable = 0, .Hint = "Env release"},
};
// clang-format on
constexpr int32_t kIndependent[] = {M::kUsePan,         M::kUseVol,   M::kSeq1,          M::kCtrlPrecision,
                                    M::kRouteNotesOnly, M::kSmartMod, M::kComposeEnabled};

constexpr auto kSeqRows = mcard::SharedSeqRows<true>(kShared, M::kOverlap, M::kGlide);
// The array size has to match the number of modulator rows. Each entry ties a block of step
// parameters to its name prefixes and to the step field it fills, so the prefix, the row and the
// field of one entry belong to the same modulator.
constexpr auto kStepRows = mcard::SharedStepRows<M>(std::array<mcard::StepRow, 3>{{
    mcard::ControllerStepRow<M>(M::kMod1Row, "SM1-", "Step Mod 1 - ", mcard::step::Mod1),
    mcard::ControllerStepRow<M>(M::kMod2Row, "SM2-", "Step Mod 2 - ", mcard::step::Mod2),
    mcard::ControllerStepRow<M>(M::kMod3Row, "SM3-", "Step Mod 3 - ", mcard::step::Mod3),
}});
// Being const and not constexpr, these rows may be set up at run time. Within one source file that
// happens in the order of definition, so kTables, which uses them, has to stay below.
const auto kEnvRows = mcard::EnvelopeRows(M::kEnvAttack);
const mcard::StepCardRows kTables{
    {M::kTune, M::kVoices, M::kLegato, M::kCtrlPrecision, M::kEnvMix}, kSeqRows, kStepRows, kEnvRows};
// These values index the panels array in DeclareCardParameters, so both lists must keep the same
// order. That order differs from the one in which CreatePanels adds the panels, which decides what
// is drawn on top.
enum PanelSlot : int16_t { kMain, kCompose, kEnv, kArp, kStrum };
// clang-format off
constexpr cards::ControlRow kControls[] = {
    {.Index = M::kGain, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Gain", .Top = 38, .Left = 208, .Flag = 1, .Panel = kMain},
    {.Index = M::kTune, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Tune", .Top = 38, .Left = 168, .Flag = 1, .Panel = kMain},
    // The first column of selectors stands 7 pixels right of 63: "Send Notes" and "Use Volume"
    // left of it need the room.
    {.Index = M::kVoices, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Voices", .Top = 84, .Left = 70, .Flag = 0, .Panel = kMain},
    {.Index = M::kLegato, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Legato", .Top = 97, .Left = 70, .Flag = 0, .Panel = kMain},
    {.Index = M::kSendNotes, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Send Notes", .Top = 110, .Left = 70, .Flag = 0, .Panel = kMain},
    {.Index = M::kUsePan, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Use Pan", .Top = 162, .Left = 70, .Flag = 0, .Panel = kMain},
    {.Index = M::kUseVol, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Use Volume", .Top = 149, .Left = 70, .Flag = 0, .Panel = kMain},
    {.Index = M::kSeq1, .Kind = ControlKind::Switch, .Look = CaptionLook::Centred, .Label = "Sequencer On", .Top = 2, .Left = 84, .Flag = 0, .Panel = kMain},
    {.Index = M::kSteps, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Steps", .Top = 4, .Left = 326, .Flag = 0, .Panel = kMain},
    {.Index = M::kLength, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Len", .Top = 38, .Left = 8, .Flag = 1, .Panel = kMain},
    {.Index = M::kLengthFactor, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "LenF", .Top = 38, .Left = 48, .Flag = 1, .Panel = kMain},
    {.Index = M::kSwing, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Swing", .Top = 38, .Left = 88, .Flag = 1, .Panel = kMain},
    {.Index = M::kGlide, .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Glide", .Top = 38, .Left = 128, .Flag = 1, .Panel = kMain},
    {.Index = M::kOctave, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Oct", .Top = 52, .Left = 326, .Flag = 0, .Panel = kMain},
    {.Index = M::kUnit, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "TUnit", .Top = 18, .Left = 326, .Flag = 0, .Panel = kMain},
    {.Index = M::kOctaveMode, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "OctMode", .Top = 66, .Left = 326, .Flag = 1, .Panel = kMain},
    {.Index = M::kPitchMode, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "PitchM", .Top = 38, .Left = 326, .Flag = 0, .Panel = kMain},
    {.Index = M::kMod1Type, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "StpMod1 Type", .Top = 97, .Left = 118, .Flag = 0, .Panel = kMain},
    {.Index = M::kMod1Number, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "StpMod1 Num", .Top = 110, .Left = 118, .Flag = 0, .Panel = kMain},
    {.Index = M::kMod2Type, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "StpMod2 Type", .Top = 123, .Left = 118, .Flag = 0, .Panel = kMain},
    {.Index = M::kMod2Number, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "StpMod2 Num", .Top = 136, .Left = 118, .Flag = 0, .Panel = kMain},
    {.Index = M::kMod3Type, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "StpMod3 Type", .Top = 149, .Left = 118, .Flag = 0, .Panel = kMain},
    {.Index = M::kMod3Number, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "StpMod3 Num", .Top = 162, .Left = 118, .Flag = 0, .Panel = kMain},
    {.Index = M::kSendBend, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Send Bend", .Top = 123, .Left = 70, .Flag = 0, .Panel = kMain},
    {.Index = M::kSendMod, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Send Mod", .Top = 136, .Left = 70, .Flag = 0, .Panel = kMain},
    {.Index = M::kRouteNotesOnly, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "RouteNoteOnly", .Top = 84, .Left = 118, .Flag = 0, .Panel = kMain},
    {.Index = M::kArpChord, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Chord", .Top = 2, .Left = 64, .Flag = 0, .Panel = kArp},
    {.Index = M::kArpMode, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Mode", .Top = 15, .Left = 64, .Flag = 0, .Panel = kArp},
    {.Index = M::kArpChance, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Arp%", .Top = 28, .Left = 64, .Flag = 0, .Panel = kArp},
    {.Index = M::kDiatonic, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Diatonic", .Top = 82, .Left = 326, .Flag = 0, .Panel = kMain},
    {.Index = M::kDiatonicChance, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Diatonic%", .Top = 96, .Left = 326, .Flag = 0, .Panel = kMain},
    {.Index = M::kKeySig, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "KeySig", .Top = 124, .Left = 326, .Flag = 0, .Panel = kMain},
    {.Index = M::kSmartMod, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "Smart Mod", .Top = 175, .Left = 118, .Flag = 0, .Panel = kMain},
    {.Index = M::kArpOffset, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Shift", .Top = 41, .Left = 64, .Flag = 0, .Panel = kArp},
    // "Speed" and "Diatonic" stand 2 and 6 pixels right of 212 and 305, where their captions
    // would run onto the boxes at their left.
    {.Index = M::kStrumChord, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Chord", .Top = 20, .Left = 42, .Flag = 0, .Panel = kStrum},
    {.Index = M::kStrumDiatonic, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Diatonic", .Top = 20, .Left = 311, .Flag = 0, .Panel = kStrum},
    {.Index = M::kStrumSpacing, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Speed", .Top = 20, .Left = 214, .Flag = 0, .Panel = kStrum},
    {.Index = M::kStrumMode, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Mode", .Top = 20, .Left = 129, .Flag = 0, .Panel = kStrum},
    {.Index = M::kDiatonicMode, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Diatonic Mode", .Top = 110, .Left = 326, .Flag = 0, .Panel = kMain},
    {.Index = M::kOverlap, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Overlap", .Top = 175, .Left = 70, .Flag = 0, .Panel = kMain},
    {.Index = M::kEnvMix, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Mix", .Top = 2, .Left = 51, .Flag = 0, .Panel = kEnv},
    {.Index = M::kEnvAttack, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Atk", .Top = 2, .Left = 119, .Flag = 0, .Panel = kEnv},
    {.Index = M::kEnvDecay, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Dcy", .Top = 2, .Left = 191, .Flag = 0, .Panel = kEnv},
    {.Index = M::kEnvSustain, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Sus", .Top = 2, .Left = 264, .Flag = 0, .Panel = kEnv},
    {.Index = M::kEnvRelease, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Rel", .Top = 2, .Left = 335, .Flag = 0, .Panel = kEnv},
    // The composer's; its second column stands 3 pixels right of 174, where "Chance%" at its
    // left would run onto it.
    {.Index = M::kComposeEnabled, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "Enabled", .Top = 4, .Left = 76, .Flag = 0, .Panel = kCompose},
    {.Index = M::kComposeChance, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "Chance%", .Top = 20, .Left = 76, .Flag = 0, .Panel = kCompose},
    {.Index = M::kComposeOffChance, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "Off%", .Top = 36, .Left = 76, .Flag = 0, .Panel = kCompose},
    {.Index = M::kComposeTieChance, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "Tie%", .Top = 52, .Left = 76, .Flag = 0, .Panel = kCompose},
    {.Index = M::kComposeAlter, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "Alter", .Top = 68, .Left = 76, .Flag = 0, .Panel = kCompose},
    {.Index = M::kComposeChord, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "Chord", .Top = 4, .Left = 177, .Flag = 0, .Panel = kCompose},
    {.Index = M::kComposeChordChance, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "Chord%", .Top = 20, .Left = 177, .Flag = 0, .Panel = kCompose},
    {.Index = M::kComposeLenMin, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "Min", .Top = 36, .Left = 177, .Flag = 0, .Panel = kCompose},
    {.Index = M::kComposeLenMax, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "Max", .Top = 52, .Left = 177, .Flag = 0, .Panel = kCompose},
    {.Index = M::kComposeLvlMin, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "LvlMin", .Top = 4, .Left = 270, .Flag = 0, .Panel = kCompose},
    {.Index = M::kComposeLvlMax, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "LvlMax", .Top = 20, .Left = 270, .Flag = 0, .Panel = kCompose},
    {.Index = M::kComposePchMin, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "PchMin", .Top = 36, .Left = 270, .Flag = 0, .Panel = kCompose},
    {.Index = M::kComposePchMax, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "PchMax", .Top = 52, .Left = 270, .Flag = 0, .Panel = kCompose},
    {.Index = M::kComposeBendMin, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "BendMin", .Top = 68, .Left = 270, .Flag = 0, .Panel = kCompose},
    {.Index = M::kComposeBendMax, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "BendMax", .Top = 84, .Left = 270, .Flag = 0, .Panel = kCompose},
    {.Index = M::kComposeLevel, .Kind = ControlKind::Switch, .Look = CaptionLook::Centred, .Label = "Level", .Top = 20, .Left = 2, .Flag = 0, .Panel = kCompose},
    {.Index = M::kComposePitch, .Kind = ControlKind::Switch, .Look = CaptionLook::Centred, .Label = "Pitch", .Top = 38, .Left = 2, .Flag = 0, .Panel = kCompose},
    {.Index = M::kComposeLenScale, .Kind = ControlKind::Switch, .Look = CaptionLook::Centred, .Label = "LenScale", .Top = 56, .Left = 2, .Flag = 0, .Panel = kCompose},
    {.Index = M::kComposeGlideScale, .Kind = ControlKind::Switch, .Look = CaptionLook::Centred, .Label = "GlideScale", .Top = 74, .Left = 2, .Flag = 0, .Panel = kCompose},
    {.Index = M::kComposePitchbend, .Kind = ControlKind::Switch, .Look = CaptionLook::Centred, .Label = "Pitchbend", .Top = 92, .Left = 2, .Flag = 0, .Panel = kCompose},
    {.Index = M::kComposeStepMod1, .Kind = ControlKind::Switch, .Look = CaptionLook::Centred, .Label = "StepMod1", .Top = 110, .Left = 2, .Flag = 0, .Panel = kCompose},
    {.Index = M::kComposeStepMod2, .Kind = ControlKind::Switch, .Look = CaptionLook::Centred, .Label = "StepMod2", .Top = 128, .Left = 2, .Flag = 0, .Panel = kCompose},
    {.Index = M::kComposeStepMod3, .Kind = ControlKind::Switch, .Look = CaptionLook::Centred, .Label = "StepMod3", .Top = 146, .Left = 2, .Flag = 0, .Panel = kCompose},
};
// clang-format on
constexpr mcard::GridRow kGrid[] = {{M::kLevelRow, 231, nullptr}, {M::kPitchRow, 247, "Pitch"},
                                    {M::kLengthRow, 263, "Len%"}, {M::kGlideRow, 279, "Glide%"},
                                    {M::kBendRow, 295, "Bend"},   {M::kMod1Row, 311, "SM1"},
                                    {M::kMod2Row, 327, "SM2"},    {M::kMod3Row, 343, "SM3"}};
constexpr int16_t kGridSecondBank = 141;
constexpr mcard::ComposerMenuItem kFuncItems[] = {
    {"Compose All", 23},       {"Compose Pitch", 25},      {"Compose Levels", 24},     {"Compose Pitchbend", 26},
    {"Compose Step Mod1", 27}, {"Compose Step Mod 2", 28}, {"Compose Step Mod 3", 29}, {"Whats Compose?", 30},
    {"Transpose Up", 6},       {"Transpose Down", 7},      {"Transpose Up 12", 8},     {"Transpose Down 12", 9},
};
constexpr mcard::ComposerMenuItem kResetItems[] = {
    {"All steps", 12}, {"Level", 13},      {"Pitch", 14},      {"Len Scale", 15},  {"Glide Scale", 16},
    {"Pitchbend", 22}, {"Step Mod 1", 17}, {"Step Mod 2", 18}, {"Step Mod 3", 19},
};
// The card's own controls end at left 372 and top 187 of its main panel: the composer's panels
// go right of them, "Arp" under the right column and "Strum" under the others, above the grid.
constexpr int16_t kComposeLeft = 400, kComposeWidth = 385;
constexpr int16_t kArpLeft = 250, kArpTop = 140, kArpWidth = 120, kArpHeight = 56;
// The panel ends at 186 + 32 = 218, which leaves 13 pixels to the first grid row at 231. A taller
// panel would run into the grid.
constexpr int16_t kStrumTop = 186, kStrumWidth = 380, kStrumHeight = 32;

constexpr mcard::StepCardIdentity kIdentity{
    "MIDIMod",
    "MIDI Mod",
    "MIDI Step Sequencer/Arpeggiator/Modulator. Plays patterns of notes/parameters and controllers to plugins.",
    4101,
    540,
    790,
    {'M', 'd', 'd', 'M'},
    M::kParameterCount,
    M::kVoices,
    false};

constexpr mcard::ComposerRow kComposerRows[] = {
    {mcard::RowRole::Level, M::kLevelRow, 49, 66, 67},   {mcard::RowRole::Pitch, M::kPitchRow, 50, 68, 69},
    {mcard::RowRole::Length, M::kLengthRow, 51, 57, 58}, {mcard::RowRole::Glide, M::kGlideRow, 52, 57, 58},
    {mcard::RowRole::Bend, M::kBendRow, 53, 70, 71},     {mcard::RowRole::Mod1, M::kMod1Row, 54, 57, 58},
    {mcard::RowRole::Mod2, M::kMod2Row, 55, 57, 58},     {mcard::RowRole::Mod3, M::kMod3Row, 56, 57, 58},
};
// Holds the fourth value of the rows above, each listed once: the length, glide and modulator rows
// share the pair 57, 58, so 57 stands here a single time for five rows.
constexpr int32_t kRangeMins[] = {57, 66, 68, 70};
constexpr mcard::ComposerLayout kComposer{
    kComposerRows,
    kRangeMins,
    59,
    60,
    M::kComposeChord,
    62,
    63,
    64,
    M::kComposeEnabled,
    M::kSteps,
    M::kUnit,
    M::kLength,
    M::kVoices,
    mcard::ChordSearch::FromRoot,
    "Compose function creates sequences. Chance determines if the step gets composed. Chord composes to a chord. "
    "Use step mod to modulate controllers in other plugins."};

// The parameter counts tenths of a unit of the voice's clock: 25 puts 2.5 units between two notes,
// and the maximum of 8192 gives 819.2.
constexpr float kStrumSpacingScale = 0.1f;
// Relies on the switches being consecutive in the enum from kComposeLevel to kComposeStepMod3. A
// parameter of another sort inserted between them would be reduced to 0 or 1 in ApplyParameter.
// kComposeEnabled lies outside that run and is tested by itself.
bool IsComposeFlag(int32_t Index)
{
    return (Index >= M::kComposeLevel && Index <= M::kComposeStepMod3) || Index == M::kComposeEnabled;
}

} // namespace

// The base part is complete before Composer is built, so Composer receives a card whose step card
// members already exist. The tables passed here are file-level constants and outlive the card.
TMidiMod::TMidiMod() : TStepCardRows(kIdentity, kTables), Composer(*this, kComposer) {}

bool TMidiMod::DeclareCardParameters()
{
    // Declaring and placing happen together and once per ParamInfos: when it is already marked as
    // declared, the controls and the grid are skipped too, and the call still counts as a success.
    if (ParamInfos->Declared) return true;
    DeclareStepRows(kShared, kRows, kIndependent);
    // Copies the indexes as they are now, so CreatePanels must have set them before. The order is
    // that of PanelSlot: a control marked kArp takes the fourth entry, ArpPanel.
    const int32_t panels[] = {MainPanel, ComposePanel, EnvPanel, ArpPanel, StrumPanel};
    PlaceControls(kControls, panels);
    // "Glide%" needs 9 pixels more than the 33 left of the grid, which already ends at the
    // editor's edge: the grid starts at 42 with its boxes 46 apart, side by side.
    PlaceStepGrid(kGrid, kRowSteps, MainPanel, kGridSecondBank, 42, 46);
    return true;
}

void TMidiMod::CreatePanels()
{
    TStepCardRows::CreatePanels();
    // The returned index is kept because LayoutPanels uses it to look the panel up in Panels.
    MainPanel = AddCardPanel("MIDI Mod");
    ComposePanel = AddCardPanel("Compose");
    EnvPanel = AddCardPanel("Env");
    // Strum before Arp: where they meet, Arp's controls are drawn over Strum's surface.
    StrumPanel = AddCardPanel("Strum");
    ArpPanel = AddCardPanel("Arp");
}

void TMidiMod::LayoutPanels()
{
    TStepCardRows::LayoutPanels();
    // With no main panel there is nothing to lay out, and a negative index cast to size_t would
    // reach far outside Panels.
    if (MainPanel < 0) return;
    PlaceMainPanel(MainPanel, -1);
    PlaceComposerPanels(MainPanel, ComposePanel, EnvPanel, kComposeLeft, kComposeWidth);
    // Read after PlaceMainPanel, because the two panels below are placed from the main panel's
    // final position. With its corner at left 10 and top 30, "Arp" goes to 260, 170 and "Strum" to
    // 10, 216.
    const TSPThemeGUIPanel* main = Panels[size_t(MainPanel)];
    SetPanelBounds(ArpPanel, int16_t(main->AbsLeft + kArpLeft), int16_t(main->AbsTop + kArpTop), kArpWidth, kArpHeight);
    SetPanelBounds(StrumPanel, int16_t(main->AbsLeft), int16_t(main->AbsTop + kStrumTop), kStrumWidth, kStrumHeight);
}

void TMidiMod::UpdatePanels()
{
    TStepCardRows::UpdatePanels();
    FinishComposerEditor(ComposePanel, Composer, {kFuncItems, kResetItems}, "MIDI Mod");
}

void TMidiMod::ApplyParameter(int32_t Index)
{
    // Switches that are compared with 1.0f are off for any other value, while "Use Pan" and "Use
    // Vol" are on for anything but 0. Indexes without a case of their own are dealt with after the
    // switch.
    const float v = GetParameter(Index);
    switch (Index) {
    case cards::kVolumeParameter:
        // The framework has already taken the new value when this runs, since ParameterChanged
        // calls the base first. The change goes out as a controller only while "Use Vol" is on.
        if (SendVolumeFlag) SendVolume();
        return;
    case cards::kPanParameter:
        if (SendPanFlag) SendPan();
        return;
    case kGain:
        // Gain is a percentage, so 80 gives a factor of 0.8. The factor is stored before the
        // voices' scaling is updated.
        VelocityFactor = v / 100.0f;
        UpdateVoicesScaling();
        return;
    case kSendNotes:
        SendNotes = v == 1.0f;
        return;
    case kUsePan:
        SetSendPan(v != 0);
        return;
    case kUseVol:
        SetSendVolume(v != 0);
        return;
    case kSeq1:
        SetSequencerOn(v == 1.0f);
        return;
    case kMod1Type:
    case kMod2Type:
    case kMod3Type:
        // Type and number parameters have to alternate in the enum: the types then lie at offsets
        // 0, 2 and 4, and halving gives modulators 0, 1 and 2. Were the three types adjacent,
        // offsets 0, 1 and 2 would give 0, 0 and 1.
        Modulators[size_t((Index - kMod1Type) / 2)].Type = GetParameterInt(Index);
        return;
    case kMod1Number:
    case kMod2Number:
    case kMod3Number:
        // Same halving as for the types, counted from the first number parameter.
        Modulators[size_t((Index - kMod1Number) / 2)].Number = GetParameterInt(Index);
        return;
    case kSendBend:
        SendBendOn = v == 1.0f;
        return;
    case kSendMod:
        SendModOn = v == 1.0f;
        return;
    case kSmartMod:
        SmartFlag = v == 1.0f;
        return;
    case kStrumChord:
        StrumChord = GetParameterInt(Index);
        return;
    case kStrumDiatonic:
        StrumDiatonic = v == 1.0f;
        return;
    case kStrumSpacing:
        StrumSpacing = v * kStrumSpacingScale;
        return;
    case kStrumMode:
        // Takes effect on the next strummed step. The sequencer's step counter is not touched
        // here; PlayStepChord brings it into the new pattern's length.
        Strum = mcard::StrumPatternOf(GetParameterInt(Index));
        return;
    default:
        break;
    }
    // Compose holds one float per index from kComposeFirst to kComposeLast, both included, so its
    // size has to follow the enum. Switches become 0 or 1, the chord keeps its table index, and
    // the rest turn from percent into fractions: a "LvlMin" of -25 is stored as -0.25. Indexes
    // outside the range belong to the step card base.
    if (Index >= kComposeFirst && Index <= kComposeLast)
        Compose[size_t(Index - kComposeFirst)] = IsComposeFlag(Index)     ? float(v == 1.0f)
                                                 : Index == kComposeChord ? v
                                                                          : v * 0.01f;
    else
        TStepCardRows::ApplyParameter(Index);
}

void TMidiMod::UpgradeProgram(int32_t Program, int32_t Version)
{
    // Programs of this version or later already hold the overlap and envelope parameters;
    // resetting those would wipe the user's settings.
    if (Version >= kEnvelopeVersion) return;
    ResetProgramRange(Program, kOverlap, kEnvRelease);
    // Mind the argument order: the target comes before the source, and the source's last index
    // before its first. Marks are looked for in the level row and become ties in the length row. A
    // level of 64 at step 5 sets the length of step 4 to 100 and the level of step 5 to 0.
    UpgradeStepTable(Program, Version, kSteps, kLengthRow, kLevelRow + kRowSteps - 1, kLevelRow);
}

// Reads the parameter directly at each call, which is why "RouteNotesOnly" has no case in
// ApplyParameter.
bool TMidiMod::PassesControllers() const { return GetParameter(kRouteNotesOnly) == 0; }

void TMidiMod::SendControllers(TStepCardVoice& Voice)
{
    // Called even with "Send Bend" off: the switch is passed along, so SendBendStream gets to see
    // the off state too. The modulators, in contrast, are skipped altogether when their switch is
    // off.
    SendBendStream(Voice, SendBendOn);
    if (!SendModOn) return;
    const TDSPMIDIStepSequencer& s = Voice.Sequencer;
    // The order has to match Modulators, where ApplyParameter stores modulator 1 at position 0.
    // Swapping two entries would send one modulator's values under another's type and number.
    const float values[kModulators] = {s.Mod1Out, s.Mod2Out, s.Mod3Out};
    for (size_t j = 0; j < size_t(kModulators); ++j)
        SendStepController(Voice, Modulators[j].Type, Modulators[j].Number, Voice.Channel, values[j], SmartFlag);
}

int16_t TMidiMod::StrumKey(const TStepCardVoice& Voice, int32_t Key) const
{
    // Root plus interval can leave the MIDI range, so it is brought back before any key lookup.
    // Several high chord notes can end on 127 this way.
    Key = std::clamp(Key, 0, 127);
    if (!StrumDiatonic) return int16_t(Key);
    const TDSPMIDIStepSequencer& s = Voice.Sequencer;
    // A key signature runs from seven flats, -7, upward. A lower KeySig means that none is set
    // here, and the sequencer's Key is used in its place.
    const int32_t sharps = s.KeySig >= -7 ? s.KeySig : s.Key;
    // Snapping upward can leave the range. With three sharps, 127 is a G and outside the key; if
    // it snaps to 128, a G sharp, the loop goes down past 127 and stops at 126, the F sharp. The
    // loop has no lower bound of its own and ends because every key has notes within any octave.
    int32_t k = SnapUpToKey(sharps, Key);
    // Above the range: the highest note of the key below it.
    while (k > 127 || !NoteInKey(k, sharps))
        --k;
    return int16_t(k);
}

bool TMidiMod::PlayStepChord(TStepCardVoice& Voice, int16_t, int16_t Velocity)
{
    const auto& chords = ChordTable();
    // False tells the caller that no chord was played for this step. Entry 0 means no strum chord,
    // and the size test is needed because the parameter allows values up to 256 whatever the table
    // holds.
    if (StrumChord <= 0 || size_t(StrumChord) >= chords.size()) return false;
    TDSPMIDIStepSequencer& s = Voice.Sequencer;
    // The counter may lie past the end, for instance after a change from a four-step pattern to a
    // two-step one, and would then pick a direction that does not belong to the pattern. It is
    // wrapped here but not advanced.
    if (s.StepCounter >= Strum.Length) s.StepCounter = 0;
    const bool down = Strum.Directions[size_t(s.StepCounter)] < 0;
    const float now = Voice.Clock();
    // Opens this step's gate with the current time before the notes are made. Every note of the
    // chord stores GateWrite as its Ring, and PlayStrumNote hands it on to the note-off, so all of
    // them refer to this one slot.
    Voice.Gates[size_t(Voice.GateWrite)] = {now, 0, 0};
    const auto& intervals = chords[size_t(StrumChord)].Intervals;
    // Kept as a float and rounded once the interval is added, so a fractional pitch shifts the
    // whole chord alike: a root of 60.4 with intervals 0, 4 and 7 gives 60, 64 and 67.
    const float root = float(s.NoteOut) + float(Voice.Key) + TransposeBy();
    float wait = 0;
    for (size_t n = 0; n < intervals.size(); ++n) {
        // For a downward strum the index is mirrored: with three intervals, n = 0, 1, 2 reads
        // entries 2, 1, 0.
        const int8_t i = intervals[down ? intervals.size() - 1 - n : n];
        const int16_t key = StrumKey(Voice, int32_t(std::lround(root + float(i))));
        // Set when the note is queued, not when it sounds. After the loop it holds the last note
        // of the strum, which for a downward one comes from the chord's first interval.
        s.LastSentNote = key;
        // All notes share the step's start time and differ in their wait: at a spacing of 2.5 a
        // triad waits 0, 2.5 and 5.
        const mcard::TReleaseRecord r{now, wait, {mcard::kNoteOn, key, Velocity, Voice.Channel}, 0, Voice.GateWrite};
        // With the queue full the note is played at once: it loses its spacing but is not dropped.
        if (Voice.Strum.Full())
            PlayStrumNote(Voice, r);
        else
            Voice.Strum.Items[Voice.Strum.Count++] = r;
        wait += StrumSpacing;
    }
    // Sends what is due right away, so the first note sounds with the step itself. With a spacing
    // of 0 that is the whole chord.
    PlayDueStrum(Voice);
    return true;
}

void TMidiMod::PlayStrumNote(TStepCardVoice& Voice, const mcard::TReleaseRecord& Record)
{
    // The note-off below copies number and channel from the event just sent, so a later change of
    // tune, key or chord cannot leave this note sounding under another number. Its start is the
    // clock at this moment, not the step's start, which for a strummed note can lie well before.
    Send(Record.Event);
    const TCardMidiEvent& on = Record.Event;
    AppendRelease(Voice, {Voice.Clock(), Record.Wait, {mcard::kNoteOff, on.Number, 0, on.Channel}, 0, Record.Ring});
}

void TMidiMod::PlayDueStrum(TStepCardVoice& Voice)
{
    if (StrumChord <= 0) return;
    auto& queue = Voice.Strum;
    // Read once, so that all queued notes are judged against the same moment.
    const float now = Voice.Clock();
    size_t kept = 0;
    for (size_t i = 0; i < queue.Count; ++i) {
        // Plays due notes and closes the gaps in one pass. The write position never passes the
        // read position, so no unread record is overwritten and the waiting notes keep their
        // order. With waits of 2.5 and 5 and 3 units elapsed, the first is played, the second
        // moves to position 0 and the count becomes 1.
        const mcard::TReleaseRecord r = queue.Items[i];
        // The comparison includes equality: a wait of 0 is due at the very moment of queueing,
        // which the call at the end of PlayStepChord depends on.
        if (now - r.Start >= r.Wait)
            PlayStrumNote(Voice, r);
        else
            queue.Items[kept++] = r;
    }
    // Shortened after the loop, as the loop still runs over the old count.
    queue.Count = kept;
}

namespace mcard {
// Each call makes a new card. No pointer to it is kept here, so its lifetime is in the hands of
// whoever receives the handle.
TDSPPLuginX** MIDIModRizudUdivMain() { return (new TMidiMod)->GetHandle(); }
} // namespace mcard

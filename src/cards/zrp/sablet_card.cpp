/*
 * Renders a two-oscillator synth instrument in which each oscillator's phase is multiplied, three
 * times in a row, by a sine of itself before the wave is read. The tables at the top tie parameter
 * indexes to names, controls and modulation destinations, and the constructor and declaration hand
 * them to the base card. ParameterChanged turns stored values into linear members, VoiceTick joins
 * these with modulation, envelopes and LFOs into depths and increments on the voice, and
 * VoiceOscillators renders a run of samples from them. Phases and gain ramps live on the voice, so
 * that one run continues where the last stopped.
 */
#include "cards/zrp/sablet_card.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "cards/zrp/rack_runs.h"
#include "cards/zrp/zrp_dest_runs.h"
#include "cards/zrp/zrp_family.h"
#include "dsp/computed_oscillators.h"
#include "foundation/conversions.h"
#include "plugins/card_identity.h"
#include "plugins/control_rows.h"
#include "plugins/param_kind.h"

// The eight-lane helpers are always inlined into the function built for them: no call passes
// such a vector, whatever its ABI (the warning comes at the file's end, where they are made).
#pragma GCC diagnostic ignored "-Wpsabi"

namespace zrp {

namespace {

using Kind = cards::ControlKind;
using Look = cards::CaptionLook;

constexpr int32_t kHelpContext = 4107;
constexpr uint32_t kRandomizeMenu = 127;   // as 63, and no waveform-family items
constexpr int32_t kSabletOscCategory = 14; // the simple FM waves

// Where the card's runs of engine roles start.
enum class Run : int32_t {
    // Each value is a parameter index in the card's flat list. UpgradeProgram moves and resets
    // stored programs by these same numbers, so shifting a run also needs a step there, as was
    // done for the block that went from 737 to 777.
    Gain = 10,
    Env1 = 17,
    Env2 = 21,
    Filter1 = 37,
    Filter2 = 47,
    Lfo1 = 57,
    Lfo2 = 61,
    Lfo3 = 65,
    Shaper = 69,
    PitchMethod = 73,
    Env1Amp = 104,
    Env2Amp = 105,
    Env1Curve = 136,
    Env2Curve = 137,
    Env1ScaleBy = 138,
    Env2ScaleBy = 139,
    Env2Delay = 140,
    Env1ScaleTo = 141,
    Env2ScaleTo = 142,
    Lfo1Timing = 147,
    Lfo2Timing = 152,
    Lfo3Timing = 157,
    Filter1Right = 162,
    Filter2Right = 172,
    ShaperRight = 182,
    Matrix1On = 186,
    Matrix1Rows = 187,
    SeqOwn = 253,
    FXEffects = 391,
    Env1Speed = 683,
    Env2Speed = 684,
    SeqShared = 685,
    FXOutput = 705,
    KeyVol = 728,
    XnnMode = 731,
    FXOptional = 732,
    EnvContAmt = 737,
    // The oscillator envelopes fill the 32 indexes from 777 up to Seq64Players at 809;
    // UpgradeProgram resets exactly that stretch for its oldest programs.
    OscEnvs = 777,
    OscXFade = kSabletXFade,
    Seq64Players = 809,
    Seq64 = 1296,
};
constexpr auto kGroupRuns = EngineGroupRuns<Run, 11>(CrossFadeMasterRuns<Run>());
constexpr int32_t kOscEnvs = 2;
constexpr auto kFXRuns = RackFXRuns({.Effects = Run::FXEffects, .Output = Run::FXOutput, .Optional = Run::FXOptional});
constexpr auto kArpRuns = SequencerRuns({.Own = Run::SeqOwn, .Shared = Run::SeqShared});

// The entries are positional, so they must follow the field order of TwoOscFMLayout. The last four
// give the base the indexes of this card's tuning, key-to-FM, FM amount and VMod parameters, which
// ParameterChanged below does not handle itself.
const TwoOscFMLayout kLayout{
    kSabletParamCount, kGroupRuns,   {kRoleOscEnvGlobal + 2, 2 + kOscEnvs* kOscEnvRoles, Run::OscEnvs},
    kOscEnvs,          kFXRuns,      kArpRuns,
    Run::Seq64Players, Run::Seq64,   kSabletScaleTune,
    kSabletKeyToFM,    kSabletFMAmt, kSabletVModX};

// The voice-modulation destinations by name.
enum class Dest : int16_t {
    // In these six names the first digit is the oscillator and the second the stage, and the
    // indexes interleave the oscillators: M21 is oscillator 2, stage 1, at offset 1, while M12 is
    // at offset 2.
    M11 = kSabletWarpAmt,
    M21 = kSabletWarpAmt + 1,
    M12 = kSabletWarpAmt + 2,
    M22 = kSabletWarpAmt + 3,
    M13 = kSabletWarpAmt + 4,
    M23 = kSabletWarpAmt + 5,
    // Here the digit after M is the stage, not the oscillator: M2ENV1 is stage 2 of oscillator 1
    // under envelope 1, the same index as Param::Mod12Env1. Oscillator 2 has the Osc2 prefix
    // instead.
    M1ENV1 = kSabletEnv1,
    M2ENV1 = kSabletEnv1 + 1,
    M3ENV1 = kSabletEnv1 + 2,
    M1ENV2 = kSabletEnv1 + 3,
    M2ENV2 = kSabletEnv1 + 4,
    M3ENV2 = kSabletEnv1 + 5,
    Osc2M1ENV1 = kSabletEnv2Osc2,
    Osc2M2ENV1 = kSabletEnv2Osc2 + 1,
    Osc2M3ENV1 = kSabletEnv2Osc2 + 2,
    Osc2M1ENV2 = kSabletEnv2Osc2 + 3,
    Osc2M2ENV2 = kSabletEnv2Osc2 + 4,
    Osc2M3ENV2 = kSabletEnv2Osc2 + 5,
    // The LFO weights interleave like the amounts, two oscillators for each LFO, and there is one
    // weight per oscillator and LFO, shared by all three stages.
    Osc1MLFO1 = kSabletLfo,
    Osc2MLFO1 = kSabletLfo + 1,
    Osc1MLFO2 = kSabletLfo + 2,
    Osc2MLFO2 = kSabletLfo + 3,
    Osc1MLFO3 = kSabletLfo + 4,
    Osc2MLFO3 = kSabletLfo + 5,
    MAXPHASE = kSabletMaxPhase,
    PHASEDIFF = kSabletPhaseDiff,
    XFade = kSabletXFade,
    FMAmt = kSabletFMAmt,
};

using DestRow = DestRowOf<Dest>;

// The card's own destinations before, between or after the shared runs.
constexpr DestRow kMidDests[] = {
    {Dest::M11, "M1-1"},           {Dest::M12, "M1-2"},
    {Dest::M13, "M1-3"},           {Dest::M21, "M2-1"},
    {Dest::M22, "M2-2"},           {Dest::M23, "M2-3"},
    {Dest::M1ENV1, "M1ENV1"},      {Dest::M1ENV2, "M1ENV2"},
    {Dest::M2ENV1, "M2ENV1"},      {Dest::M2ENV2, "M2ENV2"},
    {Dest::M3ENV1, "M3ENV1"},      {Dest::M3ENV2, "M3ENV2"},
    {Dest::Osc2M1ENV1, "2M1ENV1"}, {Dest::Osc2M1ENV2, "2M1ENV2"},
    {Dest::Osc2M2ENV1, "2M2ENV1"}, {Dest::Osc2M2ENV2, "2M2ENV2"},
    {Dest::Osc2M3ENV1, "2M3ENV1"}, {Dest::Osc2M3ENV2, "2M3ENV2"},
    {Dest::Osc1MLFO1, "1MLFO1"},   {Dest::Osc1MLFO2, "1MLFO2"},
    {Dest::Osc1MLFO3, "1MLFO3"},   {Dest::Osc2MLFO1, "2MLFO1"},
    {Dest::Osc2MLFO2, "2MLFO2"},   {Dest::Osc2MLFO3, "2MLFO3"},
    {Dest::MAXPHASE, "MAXPHASE"},  {Dest::PHASEDIFF, "PHASEDIFF"},
};
// Kept apart from kMidDests because the shared kSeqTimeToEnvDests run stands between the two in
// the destination list.
constexpr DestRow kTailDests[] = {
    {Dest::XFade, "XFade"},
    {Dest::FMAmt, "FM-Amt"},
};

constexpr const char* kAmtHint = "Amplitude to apply to modulation waveform";
constexpr const char* kEnvHint = "Amount of envelope to apply to modulator";
constexpr const char* kLfoHint = "Amount of LFO to apply to modulator";
constexpr const char* kAbsHint = "Use only absolute values of modulator amplitudes";
constexpr const char* kLfoAbsHint = "Use only absolute values of LFO output";
constexpr OwnPanel M = OwnPanel::Mod;

// The card's own parameters by name.
enum class Param : int32_t {
    // The digits here are oscillator, then stage, throughout the amounts and envelope weights. The
    // offsets must agree with AmtParam, Env1Param, Env2Param and LfoParam further down, which
    // compute the same indexes for the loops.
    Mod11Amt = kSabletWarpAmt,
    Mod21Amt = kSabletWarpAmt + 1,
    Mod12Amt = kSabletWarpAmt + 2,
    Mod22Amt = kSabletWarpAmt + 3,
    Mod13Amt = kSabletWarpAmt + 4,
    Mod23Amt = kSabletWarpAmt + 5,
    Mod11Env1 = kSabletEnv1,
    Mod12Env1 = kSabletEnv1 + 1,
    Mod13Env1 = kSabletEnv1 + 2,
    Mod11Env2 = kSabletEnv1 + 3,
    Mod12Env2 = kSabletEnv1 + 4,
    Mod13Env2 = kSabletEnv1 + 5,
    Mod21Env1 = kSabletEnv2Osc2,
    Mod22Env1 = kSabletEnv2Osc2 + 1,
    Mod23Env1 = kSabletEnv2Osc2 + 2,
    Mod21Env2 = kSabletEnv2Osc2 + 3,
    Mod22Env2 = kSabletEnv2Osc2 + 4,
    Mod23Env2 = kSabletEnv2Osc2 + 5,
    Mod1LFO1 = kSabletLfo,
    Mod2LFO1 = kSabletLfo + 1,
    Mod1LFO2 = kSabletLfo + 2,
    Mod2LFO2 = kSabletLfo + 3,
    Mod1LFO3 = kSabletLfo + 4,
    Mod2LFO3 = kSabletLfo + 5,
    Mod1Abs = kSabletAbs,
    Mod2Abs = kSabletAbs + 1,
    Mod1LFOAbs = kSabletAbs + 2,
    Mod2LFOAbs = kSabletAbs + 3,
    MaxPhase = kSabletMaxPhase,
    PhaseDiff = kSabletPhaseDiff,
    Osc1ScaleTune = kSabletScaleTune,
    Osc1RootKey = kSabletScaleTune + 1,
    Osc2ScaleTune = kSabletScaleTune + 2,
    Osc2RootKey = kSabletScaleTune + 3,
    KeyToFM = kSabletKeyToFM,
    FMAmt = kSabletFMAmt,
    Osc1VModX = kSabletVModX,
    Osc2VModX = kSabletVModX + 1,
};
// Gives the plain index that the rows of kOwn need. Functions below use P as the name of a local
// wrap limit, which hides this one there.
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// clang-format off
constexpr OwnParam kOwn[] = {
    {.Param = {.Index = P(Param::Osc1ScaleTune), .Name = "Osc1ScaleTune", .Kind = ParamKind::Number, .Min = -1200, .Max = 1200, .Default = 100, .Randomizable = 0, .Hint = "Scaletune in cents"}, .LegacyMin = -1200, .LegacyMax = 1200, .LegacyCode = 0, .Control = Kind::ValueBox, .Label = "Scale", .Panel = OwnPanel::Osc1, .Look = Look::Left, .Top = 43, .Left = 130, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Osc1RootKey), .Name = "Osc1RootKey", .Kind = ParamKind::Number, .Min = 0, .Max = 127, .Default = 60, .Randomizable = 0, .Hint = "Osc1 Root Key"}, .LegacyMin = 0, .LegacyMax = 127, .LegacyCode = 0, .Control = Kind::ValueBox, .Label = "RootKey", .Panel = OwnPanel::Osc1, .Look = Look::Left, .Top = 58, .Left = 130, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Osc2ScaleTune), .Name = "Osc2ScaleTune", .Kind = ParamKind::Number, .Min = -1200, .Max = 1200, .Default = 100, .Randomizable = 0, .Hint = "Scaletune in cents"}, .LegacyMin = -1200, .LegacyMax = 1200, .LegacyCode = 0, .Control = Kind::ValueBox, .Label = "Scale", .Panel = OwnPanel::Osc2, .Look = Look::Left, .Top = 43, .Left = 130, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Osc2RootKey), .Name = "Osc2RootKey", .Kind = ParamKind::Number, .Min = 0, .Max = 127, .Default = 60, .Randomizable = 0, .Hint = "Osc2 Root Key"}, .LegacyMin = 0, .LegacyMax = 127, .LegacyCode = 0, .Control = Kind::ValueBox, .Label = "RootKey", .Panel = OwnPanel::Osc2, .Look = Look::Left, .Top = 58, .Left = 130, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Mod11Amt), .Name = "Mod1.1Amt", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = kAmtHint}, .LegacyMin = -1000, .LegacyMax = 1000, .LegacyCode = 3, .Control = Kind::Knob, .Label = "M1-1", .Panel = M, .Look = Look::Plain, .Top = 36, .Left = 8, .LabelFlag = 1},
    {.Param = {.Index = P(Param::Mod12Amt), .Name = "Mod1.2Amt", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = kAmtHint}, .LegacyMin = -1000, .LegacyMax = 1000, .LegacyCode = 3, .Control = Kind::Knob, .Label = "M1-2", .Panel = M, .Look = Look::Plain, .Top = 36, .Left = 47, .LabelFlag = 1},
    {.Param = {.Index = P(Param::Mod13Amt), .Name = "Mod1.3Amt", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = kAmtHint}, .LegacyMin = -1000, .LegacyMax = 1000, .LegacyCode = 3, .Control = Kind::Knob, .Label = "M1-3", .Panel = M, .Look = Look::Plain, .Top = 36, .Left = 86, .LabelFlag = 1},
    {.Param = {.Index = P(Param::Mod21Amt), .Name = "Mod2.1Amt", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = kAmtHint}, .LegacyMin = -1000, .LegacyMax = 1000, .LegacyCode = 3, .Control = Kind::Knob, .Label = "M2-1", .Panel = M, .Look = Look::Plain, .Top = 98, .Left = 8, .LabelFlag = 1},
    {.Param = {.Index = P(Param::Mod22Amt), .Name = "Mod2.2Amt", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = kAmtHint}, .LegacyMin = -1000, .LegacyMax = 1000, .LegacyCode = 3, .Control = Kind::Knob, .Label = "M2-2", .Panel = M, .Look = Look::Plain, .Top = 98, .Left = 47, .LabelFlag = 1},
    {.Param = {.Index = P(Param::Mod23Amt), .Name = "Mod2.3Amt", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = kAmtHint}, .LegacyMin = -1000, .LegacyMax = 1000, .LegacyCode = 3, .Control = Kind::Knob, .Label = "M2-3", .Panel = M, .Look = Look::Plain, .Top = 98, .Left = 86, .LabelFlag = 1},
    {.Param = {.Index = P(Param::Mod11Env1), .Name = "Mod1.1Env1", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = kEnvHint}, .LegacyMin = -128, .LegacyMax = 127, .LegacyCode = 4, .Control = Kind::ValueBox, .Label = "1-1 Env1", .Panel = M, .Look = Look::Plain, .Top = 34, .Left = 144, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Mod12Env1), .Name = "Mod1.2Env1", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = kEnvHint}, .LegacyMin = -128, .LegacyMax = 127, .LegacyCode = 4, .Control = Kind::ValueBox, .Label = "1-2 Env1", .Panel = M, .Look = Look::Plain, .Top = 34, .Left = 198, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Mod13Env1), .Name = "Mod1.3Env1", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = kEnvHint}, .LegacyMin = -128, .LegacyMax = 127, .LegacyCode = 4, .Control = Kind::ValueBox, .Label = "1-3 Env1", .Panel = M, .Look = Look::Plain, .Top = 34, .Left = 252, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Mod11Env2), .Name = "Mod1.1Env2", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = kEnvHint}, .LegacyMin = -128, .LegacyMax = 127, .LegacyCode = 4, .Control = Kind::ValueBox, .Label = "1-1 Env2", .Panel = M, .Look = Look::Plain, .Top = 34, .Left = 306, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Mod12Env2), .Name = "Mod1.2Env2", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = kEnvHint}, .LegacyMin = -128, .LegacyMax = 127, .LegacyCode = 4, .Control = Kind::ValueBox, .Label = "1-2 Env2", .Panel = M, .Look = Look::Plain, .Top = 34, .Left = 360, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Mod13Env2), .Name = "Mod1.3Env2", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = kEnvHint}, .LegacyMin = -128, .LegacyMax = 127, .LegacyCode = 4, .Control = Kind::ValueBox, .Label = "1-3 Env2", .Panel = M, .Look = Look::Plain, .Top = 34, .Left = 414, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Mod21Env1), .Name = "Mod2.1Env1", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = kEnvHint}, .LegacyMin = -128, .LegacyMax = 127, .LegacyCode = 4, .Control = Kind::ValueBox, .Label = "2-1 Env1", .Panel = M, .Look = Look::Plain, .Top = 98, .Left = 144, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Mod22Env1), .Name = "Mod2.2Env1", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = kEnvHint}, .LegacyMin = -128, .LegacyMax = 127, .LegacyCode = 4, .Control = Kind::ValueBox, .Label = "2-2 Env1", .Panel = M, .Look = Look::Plain, .Top = 98, .Left = 198, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Mod23Env1), .Name = "Mod2.3Env1", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = kEnvHint}, .LegacyMin = -128, .LegacyMax = 127, .LegacyCode = 4, .Control = Kind::ValueBox, .Label = "2-3 Env1", .Panel = M, .Look = Look::Plain, .Top = 98, .Left = 252, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Mod21Env2), .Name = "Mod2.1Env2", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = kEnvHint}, .LegacyMin = -128, .LegacyMax = 127, .LegacyCode = 4, .Control = Kind::ValueBox, .Label = "2-1 Env2", .Panel = M, .Look = Look::Plain, .Top = 98, .Left = 306, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Mod22Env2), .Name = "Mod2.2Env2", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = kEnvHint}, .LegacyMin = -128, .LegacyMax = 127, .LegacyCode = 4, .Control = Kind::ValueBox, .Label = "2-2 Env2", .Panel = M, .Look = Look::Plain, .Top = 98, .Left = 360, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Mod23Env2), .Name = "Mod2.3Env2", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = kEnvHint}, .LegacyMin = -128, .LegacyMax = 127, .LegacyCode = 4, .Control = Kind::ValueBox, .Label = "2-3 Env2", .Panel = M, .Look = Look::Plain, .Top = 98, .Left = 414, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Mod1LFO1), .Name = "Mod1LFO1", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 0, .Randomizable = 0, .Hint = kLfoHint}, .LegacyMin = -1000, .LegacyMax = 1000, .LegacyCode = 5, .Control = Kind::ValueBox, .Label = "M1-LFO1", .Panel = M, .Look = Look::Plain, .Top = 34, .Left = 468, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Mod1LFO2), .Name = "Mod1LFO2", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 0, .Randomizable = 0, .Hint = kLfoHint}, .LegacyMin = -1000, .LegacyMax = 1000, .LegacyCode = 5, .Control = Kind::ValueBox, .Label = "M1-LFO2", .Panel = M, .Look = Look::Plain, .Top = 34, .Left = 522, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Mod1LFO3), .Name = "Mod1LFO3", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 0, .Randomizable = 0, .Hint = kLfoHint}, .LegacyMin = -1000, .LegacyMax = 1000, .LegacyCode = 5, .Control = Kind::ValueBox, .Label = "M1-LFO3", .Panel = M, .Look = Look::Plain, .Top = 34, .Left = 576, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Mod2LFO1), .Name = "Mod2LFO1", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 0, .Randomizable = 0, .Hint = kLfoHint}, .LegacyMin = -1000, .LegacyMax = 1000, .LegacyCode = 5, .Control = Kind::ValueBox, .Label = "M2-LFO1", .Panel = M, .Look = Look::Plain, .Top = 98, .Left = 468, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Mod2LFO2), .Name = "Mod2LFO2", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 0, .Randomizable = 0, .Hint = kLfoHint}, .LegacyMin = -1000, .LegacyMax = 1000, .LegacyCode = 5, .Control = Kind::ValueBox, .Label = "M2-LFO2", .Panel = M, .Look = Look::Plain, .Top = 98, .Left = 522, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Mod2LFO3), .Name = "Mod2LFO3", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 0, .Randomizable = 0, .Hint = kLfoHint}, .LegacyMin = -1000, .LegacyMax = 1000, .LegacyCode = 5, .Control = Kind::ValueBox, .Label = "M2-LFO3", .Panel = M, .Look = Look::Plain, .Top = 98, .Left = 576, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Mod1Abs), .Name = "Mod1.*Abs", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = kAbsHint}, .LegacyMin = 0, .LegacyMax = 1, .LegacyCode = 0, .Control = Kind::ChoiceBox, .Label = "M1-Abs", .Panel = M, .Look = Look::Plain, .Top = 62, .Left = 144, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Mod2Abs), .Name = "Mod2.*Abs", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = kAbsHint}, .LegacyMin = 0, .LegacyMax = 1, .LegacyCode = 0, .Control = Kind::ChoiceBox, .Label = "M2-Abs", .Panel = M, .Look = Look::Plain, .Top = 126, .Left = 144, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Mod1LFOAbs), .Name = "Mod1.*LFOAbs", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = kLfoAbsHint}, .LegacyMin = 0, .LegacyMax = 1, .LegacyCode = 0, .Control = Kind::ChoiceBox, .Label = "M1-LFOAbs", .Panel = M, .Look = Look::Plain, .Top = 62, .Left = 198, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Mod2LFOAbs), .Name = "Mod2.*LFOAbs", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = kLfoAbsHint}, .LegacyMin = 0, .LegacyMax = 1, .LegacyCode = 0, .Control = Kind::ChoiceBox, .Label = "M2-LFOAbs", .Panel = M, .Look = Look::Plain, .Top = 126, .Left = 198, .LabelFlag = 0},
    {.Param = {.Index = P(Param::MaxPhase), .Name = "MaxPhase", .Kind = ParamKind::Hundredths, .Min = 100, .Max = 320, .Default = 100, .Randomizable = 0, .Hint = "Maximum phase - sort of sync adjustment"}, .LegacyMin = 100, .LegacyMax = 320, .LegacyCode = 0, .Control = Kind::Knob, .Label = "MaxPhs", .Panel = M, .Look = Look::Plain, .Top = 36, .Left = 636, .LabelFlag = 1},
    {.Param = {.Index = P(Param::PhaseDiff), .Name = "PhaseDiff", .Kind = ParamKind::Hundredths, .Min = 100, .Max = 640, .Default = 100, .Randomizable = 0, .Hint = "Phase Difference - sort of sync adjustment"}, .LegacyMin = 100, .LegacyMax = 640, .LegacyCode = 0, .Control = Kind::Knob, .Label = "PhsDiff", .Panel = M, .Look = Look::Plain, .Top = 98, .Left = 636, .LabelFlag = 1},
    {.Param = {.Index = P(Param::FMAmt), .Name = "FMAmt", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = ""}, .LegacyMin = -1502, .LegacyMax = 1502, .LegacyCode = 0, .Control = Kind::ValueBox, .Label = "FM-Amt", .Panel = M, .Look = Look::Left, .Top = 2, .Left = 256, .LabelFlag = 0},
    {.Param = {.Index = P(Param::KeyToFM), .Name = "KeyToFM", .Kind = ParamKind::Thousandths, .Min = -1000, .Max = 1000, .Default = -250, .Randomizable = 0, .Hint = ""}, .LegacyMin = -1000, .LegacyMax = 1000, .LegacyCode = 0, .Control = Kind::ValueBox, .Label = "Key->FM", .Panel = M, .Look = Look::Left, .Top = 2, .Left = 356, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Osc1VModX), .Name = "Osc1VModX", .Kind = ParamKind::Hundredths, .Min = -200, .Max = 200, .Default = 100, .Randomizable = 0, .Hint = "Base of VMod apply for osc amp."}, .LegacyMin = -200, .LegacyMax = 200, .LegacyCode = 0, .Control = Kind::ValueBox, .Label = "VMod+", .Panel = OwnPanel::Osc1, .Look = Look::Left, .Top = 2, .Left = 220, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Osc2VModX), .Name = "Osc2VModX", .Kind = ParamKind::Hundredths, .Min = -200, .Max = 200, .Default = 100, .Randomizable = 0, .Hint = "Base of VMod apply for osc amp."}, .LegacyMin = -200, .LegacyMax = 200, .LegacyCode = 0, .Control = Kind::ValueBox, .Label = "VMod+", .Panel = OwnPanel::Osc2, .Look = Look::Left, .Top = 2, .Left = 220, .LabelFlag = 0},
};
// clang-format on

// Parameter indexes of oscillator o's stage j (0-based).
constexpr int32_t AmtParam(int32_t O, int32_t J) { return kSabletWarpAmt + 2 * J + O; }
// Each oscillator has its own run of six weights, three stages for envelope 1 and then three for
// envelope 2. Randomize walks twelve indexes from kSabletEnv1, so to reach both oscillators it
// needs the second run to follow the first directly.
constexpr int32_t Env1Param(int32_t O, int32_t J) { return (O == 0 ? kSabletEnv1 : kSabletEnv2Osc2) + J; }
// The 3 steps over the envelope 1 weights of the same oscillator: Env2Param(1, 2) is
// kSabletEnv2Osc2 + 5, which is Param::Mod23Env2.
constexpr int32_t Env2Param(int32_t O, int32_t J) { return Env1Param(O, J) + 3; }
// K counts LFOs, not stages: LfoParam(1, 2) is kSabletLfo + 5, the weight of LFO 3 on oscillator
// 2.
constexpr int32_t LfoParam(int32_t O, int32_t K) { return kSabletLfo + 2 * K + O; }

// The wrap: at P' or beyond the phase goes back by Q'. A phase that still lies beyond after
// one step (a limit smaller than the increment) goes back by as many steps as reach below P',
// so the phase never grows without bound.
inline float Wrap(float Phase, float P, float Q)
{
    // The usual case leaves here untouched. There is no lower bound, because a Q larger than P
    // sends the phase below zero: with P 1 and Q 2, a phase of 1 becomes -1 and climbs from there,
    // so one period spans Q and not P.
    if (Phase < P) return Phase;
    Phase -= Q;
    // The added 1 matters when the steps land exactly on P. With P 1, Q 0.25 and a phase of 1.75,
    // the first step leaves 1.5; two more would give 1.0, still not below P, so three are taken
    // and 0.75 remains. Q must be above zero for the division.
    if (Phase >= P) Phase -= Q * (dsp::FloorPhase((Phase - P) / Q) + 1.0f);
    return Phase;
}

// Floor for both the wrap limit and the step back. Modulation can pull either to zero or below,
// and Wrap divides by the step.
constexpr float kMinWrapLimit = 0.01f;

} // namespace

TSabletCard::TSabletCard() : TTwoOscFMCard(kLayout)
{
    cards::SetIdentity(*this, {"Sablet",
                               "Alternative FM algorithm - use the random button on the parameters editor to create "
                               "distorted instruments with this.",
                               "SbLt", kHelpContext, 0});
    // Appends to the description, so it has to stay after SetIdentity.
    Description += cards::SharedCreditsText();
    RandomizeMenuFlags = kRandomizeMenu;
    // The voice-modulation destinations after entry 0, in the order stored "VMod Dst" values pick them by.
    AddOscDests(*this, kGroupRuns, 2, kSabletScaleTune);
    AddDestRun(*this, kGroupRuns, kArpRuns, kFilterToSeqDests);
    // The card's own rows sit between two shared runs, so a change in the length of the run before
    // them moves their positions too.
    AddDestRows(*this, kMidDests);
    AddDestRun(*this, kGroupRuns, kArpRuns, kSeqTimeToEnvDests);
    // A new destination belongs after these rows. Put in earlier, it would shift the entries
    // behind it, and a stored choice would then pick a neighbour.
    AddDestRows(*this, kTailDests);
}

int32_t TSabletCard::DeclareInstrumentParameters()
{
    Base2::DeclareInstrumentParameters();
    // Each row of kOwn carries its own index, so the rows can be grouped by panel: the amounts are
    // listed as offsets 0, 2, 4 and then 1, 3, 5. Level rows hold thousandths, so 1000 means a
    // level of 1.
    DeclareOwn(kOwn);
    return 1;
}

// Keeps the linear copies that the voice code reads in step with the stored parameters. The base
// goes first and sees every index; the branches below pick out the warp parameters and leave the
// rest alone.
void TSabletCard::ParameterChanged(int32_t I)
{
    TTwoOscFMCard::ParameterChanged(I);
    // An index outside the card's parameters stops here, before a value is fetched for it.
    if (!ValidParameter(I)) return;
    // Takes amounts, envelope weights and LFO weights in one range, which relies on all of them
    // being numbered below kSabletAbs and none before kSabletWarpAmt.
    if (I >= kSabletWarpAmt && I < kSabletAbs) {
        // The stored value is in thousandths of a level, so 500 goes into the conversion as 0.5;
        // the result is a linear factor that VoiceTick can multiply without converting again.
        const float v = LevelToLin(GetParameter(I) * 0.001f);
        for (int32_t o = 0; o < 2; ++o)
            for (int32_t j = 0; j < 3; ++j) {
                // Finds the slot by trying the index formulas on all six pairs instead of
                // inverting them, so the layout is written down in one place. Offset 3 from
                // kSabletWarpAmt matches o 1 and j 1, which is oscillator 2, stage 2.
                if (I == AmtParam(o, j)) WarpAmount[size_t(o)][size_t(j)] = v;
                if (I == Env1Param(o, j)) EnvWeight1[size_t(o)][size_t(j)] = v;
                if (I == Env2Param(o, j)) EnvWeight2[size_t(o)][size_t(j)] = v;
                // In this line j stands for the LFO number; the loop bound fits because there are
                // three LFOs as well as three stages.
                if (I == LfoParam(o, j)) LfoWeight[size_t(o)][size_t(j)] = v;
            }
    } else if (I >= kSabletAbs && I < kSabletAbs + 4) {
        const bool on = GetParameterInt(I) > 0;
        // The four flags are two pairs, first for the stages and then for the LFO sum, each
        // ordered by oscillator. Offset 3 gives o 1 in the second pair, so it sets LfoAbs for
        // oscillator 2.
        const size_t o = size_t(I - kSabletAbs) % 2;
        (I < kSabletAbs + 2 ? StageAbs : LfoAbs)[o] = on;
    } else if (I == kSabletMaxPhase) {
        MaxPhase = float(GetParameterInt(I)) * 0.01f;
        // The parameter goes up to 320, which is 3.2, so its top end is cut to pi here. The limit
        // holds for the unmodulated value; VoiceOscillators scales it afterwards.
        ClampF(MaxPhase, 1.0f, kPiF);
    } else if (I == kSabletPhaseDiff) {
        PhaseDiff = float(GetParameterInt(I)) * 0.01f;
        // Likewise 640 gives 6.4 and is cut to two pi. The lower bound of 1 keeps the pitch
        // compensation in VoiceTick from going downwards.
        ClampF(PhaseDiff, 1.0f, kTwoPiF);
    }
}

// Brings a stored program of version V up to the current layout. The steps are tests of the form V
// below a number, so an old program passes through every later one too, and their order matters
// where they touch the same indexes.
void TSabletCard::UpgradeProgram(int32_t Program, int32_t V)
{
    constexpr int32_t kOldBlock = 737, kNewBlock = 777;
    // Moves everything from index 737 on up by 40, so that what stood at 769 comes to 809, where
    // Seq64Players now starts. The count stops the target at the last parameter. It runs before
    // the base's upgrade and the resets, which work with current indexes.
    if (V < 19) CopyProgramParameters(Program, kOldBlock, ParameterCount - kNewBlock, kNewBlock);
    Base2::UpgradeProgram(Program, V);
    // Both ends of a range are included, so a single parameter is written as the same index twice.
    // The defaults go into the given program.
    auto reset = [&](std::initializer_list<ParamRange> Ranges) {
        for (auto [first, last] : Ranges)
            for (int32_t p = first; p <= last; ++p)
                ResetParameterInProgram(Program, p);
    };
    // Turns a role number into a parameter index within the run that starts at EnvContAmt with
    // role kRoleEnvContAmt.
    const auto cont = [](int32_t Role) { return InRun(Run::EnvContAmt, kRoleEnvContAmt, Role); };
    const ParamAt envs = Run::OscEnvs, optional = Run::FXOptional;
    if (V < 5) {
        // Offsets 1 and 3 from the scale tune are the two root keys; a stored 60 becomes 56.
        IncProgramParameter(Program, kSabletScaleTune + 1, -4);
        IncProgramParameter(Program, kSabletScaleTune + 3, -4);
    }
    if (V < 12) {
        // The two ranges on envs together cover 777 to 808. A program this old has also been
        // through the copy above, which filled those places from 737 to 768, so the resets must
        // come after it.
        reset({{Run::XnnMode, Run::XnnMode},
               {Param::FMAmt, Param::FMAmt},
               {Run::OscXFade, Run::OscXFade},
               {envs, envs + 1},
               {optional, optional + 1},
               {envs + 2, ParamAt(Run::Seq64Players) - 1}});
        // Written outright because a reset would store the default of -250; zero leaves an old
        // program without key-dependent FM.
        SetProgramParameter(Program, kSabletKeyToFM, 0.0f);
    }
    // The copy reads from 737 and writes from 777, so the places before 777 still hold values of
    // the old block. These ranges put defaults where newer parameters now stand.
    if (V < 19)
        reset({{cont(kRoleEnvContXFadeLen), cont(kRoleEnvContXFadeLen)},
               {cont(kRoleMdwToEnvCont), cont(kRoleMdwToEnvCont)},
               {cont(kRoleEnvContAmt), cont(kRoleKeyToEnvCont)},
               {cont(kRoleLegatoPattern), cont(kRoleLegatoMode)},
               {ParamAt(Param::Osc2VModX) + 1, envs - 1}});
    // The range that ends the step above begins just after Osc2VModX, so programs older than 19
    // also depend on this line for both VModX values.
    if (V < 26) reset({{Param::Osc1VModX, Param::Osc2VModX}});
    // Programs below 19 have had this reset already; the line is there for versions 19 to 26.
    if (V < 27) reset({{cont(kRoleEnvContXFadeLen), cont(kRoleEnvContXFadeLen)}});
}

void TSabletCard::ResetParameterGroup(int32_t G)
{
    Base2::ResetParameterGroup(G);
    // Group 0 takes the oscillators: their fields and modulation, the four tuning values and the
    // cross-fade, which lie in separate index ranges.
    if (G == 0) {
        ResetRange(kFirstOscParam, LastOscFieldParam(2));
        ResetRange(FirstOscModParam(2), LastOscModParam(2));
        ResetRange(kSabletScaleTune, kSabletScaleTune + 3);
        ResetRange(kSabletXFade, kSabletXFade);
    } else if (G == 4) {
        // One inclusive range covers the warp block, so a parameter numbered between these two
        // ends is reset with it.
        ResetRange(kSabletWarpAmt, kSabletPhaseDiff);
    }
}

// The warp part of randomizing: amounts, weights, flags and the wrap, by chance.
void TSabletCard::Randomize(const TRandomizeSettings& Settings)
{
    // The card's oscillators take only the simple FM waves, from no given bank or wave.
    TRandomizeSettings s = Settings;
    // A category of -1 is passed on as it is; any other request is replaced by the simple FM
    // category.
    if (s.OscCategory != -1) s.OscCategory = kSabletOscCategory;
    s.GivenWaveBank = s.GivenWave = -1;
    // Works on the adjusted copy and comes before the early return below, so the shared parts are
    // handled even when the warp is to be left alone.
    RandomizeVoiceParts(s, -1);
    if (s.FMMode == -1) return;
    // Draws are made as linear gains and turned into levels here, the opposite way to the
    // conversion in ParameterChanged.
    auto level = [](float Gain) { return float(LinToLevel(Gain)); };
    // One draw sets the spread for all six amounts, between 0.5 and 2.5, so a patch is mild or
    // harsh as a whole. A draw of 0.25 gives a spread of 1, and a second draw of 0.75 then makes
    // an amount of 0.5.
    const float a = 2.0f * Draw() + 0.5f;
    for (int32_t p = kSabletWarpAmt; p <= kSabletWarpAmt + 5; ++p)
        SetParameter(p, level(-a + 2.0f * a * Draw()));
    // Six times in ten the twelve envelope weights fall between -0.75 and 0.75; otherwise they go
    // back to their defaults, so that weights from an earlier randomizing do not linger.
    if (Draw() < 0.6f) {
        for (int32_t p = kSabletEnv1; p <= kSabletEnv1 + 11; ++p)
            SetParameter(p, level(1.5f * Draw() - 0.75f));
    } else {
        ResetRange(kSabletEnv1, kSabletEnv1 + 11);
    }
    // LFO weights are drawn one time in ten, with a common spread of at most 1. Their default is
    // 0, so in the other cases the LFOs leave the warp alone.
    if (Draw() < 0.1f) {
        const float r1 = Draw();
        for (int32_t p = kSabletLfo; p <= kSabletLfo + 5; ++p)
            SetParameter(p, level(-r1 + 2.0f * r1 * Draw()));
    } else {
        ResetRange(kSabletLfo, kSabletLfo + 5);
    }
    if (Draw() < 0.4f) {
        for (int32_t p = kSabletAbs; p <= kSabletAbs + 3; ++p)
            SetParameter(p, Draw() < 0.5f ? 0.0f : 1.0f);
    } else {
        // This range runs past the four flags as far as PhaseDiff, so PhaseDiff has to be drawn
        // after it or the new value would be lost.
        ResetRange(kSabletAbs, kSabletPhaseDiff);
    }
    // One time in five PhaseDiff lands in the lowest 30 percent of its normalized range; otherwise
    // it is back at 1, the setting that needs no pitch compensation.
    if (Draw() < 0.2f)
        SetParameterNormalized(kSabletPhaseDiff, 0.3f * Draw());
    else
        ResetParameter(kSabletPhaseDiff);
}

void TSabletCard::StartVoice(int16_t Index)
{
    Base2::StartVoice(Index);
    // Zeroing both phases makes each note begin at the same point of the wave and with its
    // oscillators aligned. A voice of another type gives a null pointer from the cast and is left
    // alone.
    if (auto* v = dynamic_cast<TSabletVoice*>(Voices[size_t(Index)].get())) v->Phase = {0.0f, 0.0f};
}

// Prepares the values that stay constant while VoiceOscillators renders a run: amplitude and pan,
// the phase increments and the six warp depths. The cast needs every voice to be a TSabletVoice,
// which Process sees to by its template argument.
void TSabletCard::VoiceTick(TDSPSynthVoice& Voice)
{
    auto& V = static_cast<TSabletVoice&>(Voice);
    TickAmpPan(V);
    const std::array<float, 3>& l = ModSources.Values.Lfo;
    std::array<float, 2> lfoSum{};
    for (int32_t o = 0; o < 2; ++o) {
        float s = 0.0f;
        // Each Mod value is a relative change: 0 leaves the weight as set, -1 cancels it and 1
        // doubles it.
        for (int32_t k = 0; k < 3; ++k)
            s += (1.0f + Mod(LfoParam(o, k))) * LfoWeight[size_t(o)][size_t(k)] * l[size_t(k)];
        // The absolute value is taken of the sum, not of each LFO, so opposite LFOs still cancel:
        // 0.5 and -0.75 give 0.25 and not 1.25.
        lfoSum[size_t(o)] = LfoAbs[size_t(o)] ? std::fabs(s) : s;
    }
    // The wrap by PhaseDiff lengthens the period Q times: the pitch goes up to match.
    const float compensation = FastHzToNote(FastNoteToHz(60.0f) * PhaseDiff) - 60.0f;
    // A PhaseDiff of 2 gives a compensation of 12 semitones, an octave up for a period twice as
    // long. The member is used without its modulation, so modulating PhaseDiff in VoiceOscillators
    // moves the pitch as well as the wrap.
    TickPitch(V, compensation, 2);
    for (int32_t o = 0; o < 2; ++o)
        V.Inc[size_t(o)] = CycleIncrement(V, o);
    const float l1 = V.Envelope1.Level, l2 = V.Envelope2.Level;
    for (int32_t o = 0; o < 2; ++o)
        for (int32_t j = 0; j < 3; ++j) {
            const size_t so = size_t(o), sj = size_t(j);
            // The amount scales the whole sum of envelopes and LFOs. With amount 1, weights 0.5
            // and 0.25, levels 0.8 and 0.4 and an LFO sum of 0.1, the depth is 0.4 + 0.1 + 0.1 =
            // 0.6. A depth of 0 in one stage multiplies the phase to 0, so that oscillator then
            // stands still at the start of its wave.
            V.Warp[so][sj] = (1.0f + Mod(AmtParam(o, j))) * WarpAmount[so][sj] *
                             ((1.0f + Mod(Env1Param(o, j))) * EnvWeight1[so][sj] * l1 +
                              (1.0f + Mod(Env2Param(o, j))) * EnvWeight2[so][sj] * l2 + lfoSum[so]);
        }
}

namespace {

// What the sine groups read and step, as the sample loop holds it.
struct SineRun {
    // VoiceOscillators fills this struct by position, so the field order is part of its use. Phase
    // and gains are written back after a run; the other fields stay constant during it.
    std::array<float, 2> Phase, Inc, Amp;
    // Order of the gains and their steps: oscillator 1 left, oscillator 1 right, oscillator 2
    // left, oscillator 2 right.
    std::array<float, 4> G, GInc;
    std::array<std::array<float, 3>, 2> D;
    // The wrap limit and the step back for both oscillators, already raised to at least
    // kMinWrapLimit.
    float P, Q;
};

// The three warp stages of oscillator O on a vector of phases.
template <class V> [[gnu::always_inline]] inline V Warp(const SineRun& Run, size_t O, V T, bool Abs)
{
#pragma GCC unroll 3
    for (size_t j = 0; j < 3; ++j) {
        // The phase is in cycles, so 0.25 gives a sine of 1. With depths of 0.5, a phase of 0.25
        // becomes 0.125 after the first stage and about 0.044 after the second.
        const V s = dsp::SinCyclesV(T) * Run.D[O][j];
        // Abs drops the sign of sine and depth together, so the phase keeps its own sign and a
        // negative depth acts like a positive one. The scalar warp in VoiceOscillators takes the
        // same steps and must change along with this.
        T = (Abs ? dsp::AbsV(s) : s) * T;
    }
    return T;
}

// Samples prepared at a time, which sets the size of the stack buffers. It has to be a multiple of
// 16 to satisfy the assertion in SineGroups for eight lanes.
constexpr int32_t kSineChunk = 64;

// The four gains of lanes At.. as one vector each, from rows of four gains a sample: the rows
// are turned into columns (four of a time, or two fours side by side in eight lanes).
template <class V> [[gnu::always_inline]] inline void GainLanes(const float (*Rows)[4], int32_t At, V (&G)[4])
{
    using dsp::Float4;
    if constexpr (sizeof(V) == sizeof(Float4)) {
        V a[4];
        for (int32_t j = 0; j < 4; ++j)
            a[j] = dsp::LoadV<V>(Rows[At + j]);
        // First half of a transpose: t0 holds gains 0 and 1 of samples 0 and 1 interleaved, and t1
        // holds gains 2 and 3.
        const V t0 = __builtin_shufflevector(a[0], a[1], 0, 4, 1, 5),
                t1 = __builtin_shufflevector(a[0], a[1], 2, 6, 3, 7);
        const V t2 = __builtin_shufflevector(a[2], a[3], 0, 4, 1, 5),
                t3 = __builtin_shufflevector(a[2], a[3], 2, 6, 3, 7);
        // Joins the halves, so that G[0] is gain 0 of four samples in a row, in time order.
        G[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
        G[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
        G[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
        G[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
    } else {
        V a[4];
        // The low half holds sample j and the high half sample j + 4, so once transposed the eight
        // lanes run in time order from At.
        for (int32_t j = 0; j < 4; ++j)
            a[j] =
                __builtin_shufflevector(dsp::Load4(Rows[At + j]), dsp::Load4(Rows[At + j + 4]), 0, 1, 2, 3, 4, 5, 6, 7);
        // The same interleaving as with four lanes, done in each half separately. No value crosses
        // between halves here, because the pairing of rows above has already placed samples 4 to 7
        // in the upper one.
        const V t0 = __builtin_shufflevector(a[0], a[1], 0, 8, 1, 9, 4, 12, 5, 13);
        const V t1 = __builtin_shufflevector(a[0], a[1], 2, 10, 3, 11, 6, 14, 7, 15);
        const V t2 = __builtin_shufflevector(a[2], a[3], 0, 8, 1, 9, 4, 12, 5, 13);
        const V t3 = __builtin_shufflevector(a[2], a[3], 2, 10, 3, 11, 6, 14, 7, 15);
        G[0] = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
        G[1] = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
        G[2] = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
        G[3] = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
    }
}

// One group of lanes from At: both oscillators' warped reads, panned into the mix.
template <class V, bool Abs1, bool Abs2>
[[gnu::always_inline]] inline void SineGroup(const SineRun& Run, const float (*P)[kSineChunk], const float (*Gains)[4],
                                             float* L, float* R, int32_t At)
{
    using dsp::LoadV;
    V g[4];
    GainLanes(Gains, At, g);
    // The warped phase can have either sign and be longer than a cycle, so it is folded before the
    // final read; the warp stages take their sines of the unfolded value.
    const V y1 = dsp::SinCyclesV(dsp::FoldCycleV(Warp(Run, 0, LoadV<V>(P[0] + At), Abs1))) * Run.Amp[0];
    const V y2 = dsp::SinCyclesV(dsp::FoldCycleV(Warp(Run, 1, LoadV<V>(P[1] + At), Abs2))) * Run.Amp[1];
    // Gains 0 and 2 are the left ones and 1 and 3 the right ones. The result overwrites the
    // scratch buffers, so nothing has to be cleared beforehand.
    dsp::StoreV(L + At, y1 * g[0] + y2 * g[2]);
    dsp::StoreV(R + At, y1 * g[1] + y2 * g[3]);
}

// Both oscillators' sines over a run: the phases and gains step one sample at a time as the
// sample loop does, a chunk ahead, then the warp chains and reads run lane for lane the same
// steps, two groups of W at a time so that their long chains overlap. The last group's lanes
// past the run read phase 0 and are dropped.
template <class V, int32_t W, bool Abs1, bool Abs2>
[[gnu::always_inline]] inline void SineGroups(SineRun& Run, float* Left, float* Right, int32_t S)
{
    constexpr int32_t kChunk = kSineChunk;
    // Ensures that rounding a partial chunk up to whole pairs of groups cannot go beyond the
    // buffers.
    static_assert(kChunk % (2 * W) == 0);
    // In registers, not arrays: the phase chains would go through memory every sample.
    float phase0 = Run.Phase[0], phase1 = Run.Phase[1];
    const float inc0 = Run.Inc[0], inc1 = Run.Inc[1];
    dsp::Float4 g = dsp::Load4(Run.G.data());
    const dsp::Float4 gInc = dsp::Load4(Run.GInc.data());
    for (int32_t at = 0; at < S; at += kChunk) {
        const int32_t n = std::min(kChunk, S - at);
        // Rounds up to a multiple of 2 * W. A run of 100 samples makes chunks of 64 and 36; the 36
        // become 40 lanes for W 4 and 48 for W 8.
        const int32_t lanes = (n + 2 * W - 1) / (2 * W) * (2 * W);
        alignas(32) float p[2][kChunk], gs[kChunk][4], l[kChunk], r[kChunk];
        // This part stays scalar because each wrapped phase depends on the one before. The phase
        // is stored before it is stepped, so the first sample uses the phase left by the previous
        // run.
        for (int32_t j = 0; j < n; ++j) {
            p[0][j] = phase0;
            p[1][j] = phase1;
            phase0 = Wrap(phase0 + inc0, Run.P, Run.Q);
            phase1 = Wrap(phase1 + inc1, Run.P, Run.Q);
            // A row of four gains a sample: one store, turned into lanes by the group.
            dsp::Store4(gs[j], g);
            g += gInc;
        }
        // The buffers are not initialized, so the spare lanes need values before the groups read
        // them; zero gains make their output zero.
        for (int32_t j = n; j < lanes; ++j) {
            p[0][j] = p[1][j] = 0.0f;
            gs[j][0] = gs[j][1] = gs[j][2] = gs[j][3] = 0.0f;
        }
        for (int32_t i = 0; i < lanes; i += 2 * W) {
            SineGroup<V, Abs1, Abs2>(Run, p, gs, l, r, i);
            SineGroup<V, Abs1, Abs2>(Run, p, gs, l, r, i + W);
        }
        // Copies just the n real samples, so the caller's buffers are not written beyond S.
        std::copy_n(l, n, Left + at);
        std::copy_n(r, n, Right + at);
    }
    // The locals have advanced by exactly S samples, without the padding lanes, and the next run
    // goes on from there.
    Run.Phase = {phase0, phase1};
    dsp::Store4(Run.G.data(), g);
}

template <bool Abs1, bool Abs2> void SineGroups4(SineRun& Run, float* Left, float* Right, int32_t S)
{
    SineGroups<dsp::Float4, 4, Abs1, Abs2>(Run, Left, Right, S);
}

// AVX2 is switched on for this function alone, and the helpers get it by being inlined here. It
// may be called only on a processor that has AVX2, which is what the WideSines test in
// VoiceOscillators has to ensure.
template <bool Abs1, bool Abs2>
__attribute__((target("avx2"))) void SineGroups8(SineRun& Run, float* Left, float* Right, int32_t S)
{
    using Float8 = float __attribute__((vector_size(32)));
    SineGroups<Float8, 8, Abs1, Abs2>(Run, Left, Right, S);
}

} // namespace

// Renders S samples of one voice, replacing what Left and Right held. Modulation, depths and wrap
// limits are read once at the start and hold for the run; phases and gains move with each sample.
void TSabletCard::VoiceOscillators(TDSPSynthVoice& Voice, float* Left, float* Right, int32_t S)
{
    auto& V = static_cast<TSabletVoice&>(Voice);
    const float e1 = V.Envelope1.OutputValue, e2 = V.Envelope2.OutputValue;
    std::array<float, 4> g{}, gInc{};
    std::array<TDSPBaseOscillator*, 2> osc{};
    for (size_t o = 0; o < 2; ++o) {
        const OscSettings& s = Osc[o];
        const float gain = (e1 * s.EnvWeight[0] + e2 * s.EnvWeight[1]) * V.Amp[o];
        // Linear panning: the two sides add up to the gain, and a PanRight of 0.5 gives each side
        // half.
        const std::array<float, 2> target{gain * (1.0f - V.PanRight[o]), gain * V.PanRight[o]};
        for (size_t c = 0; c < 2; ++c) {
            GainRamp& r = V.Gain[2 * o + c];
            // Gives the change per sample and, through its last argument, the gain at which the
            // run starts. The ramp remembers its place on the voice, so a new target does not make
            // the level jump.
            gInc[2 * o + c] = RampRun(V, r, target[c], OscRunDone, Info->SamplesPerMs, g[2 * o + c]);
        }
        osc[o] = VoiceOsc(V, int32_t(o)).Osc.Oscillator;
    }
    // One factor per voice scales all six depths. Because the stages are chained, it changes the
    // shape of the wave and not just its strength.
    const float H = FMDepth(V);
    std::array<std::array<float, 3>, 2> d{};
    for (size_t o = 0; o < 2; ++o)
        for (size_t j = 0; j < 3; ++j)
            d[o][j] = H * V.Warp[o][j];
    // A modulation of -1 would make the limit 0, and the floor turns that into 0.01. Nothing
    // bounds it from above, so modulation can take it past the pi that ParameterChanged allows.
    const float P = std::max((1.0f + Mod(kSabletMaxPhase)) * MaxPhase, kMinWrapLimit);
    const float Q = std::max((1.0f + Mod(kSabletPhaseDiff)) * PhaseDiff, kMinWrapLimit);
    std::array<float, 2> phase = V.Phase;
    const std::array<float, 2> inc = V.Inc;
    // Abs is a tag whose type carries the flag, so the choice is made at compile time. This is the
    // scalar twin of the vector Warp.
    auto warp = [&d](size_t O, float T, auto Abs) {
        for (size_t j = 0; j < 3; ++j) {
            const float s = dsp::SinCycles(T) * d[O][j];
            if constexpr (decltype(Abs)::value)
                T = std::fabs(s) * T;
            else
                T = s * T;
        }
        return T;
    };
    // One loop per pair of flags and reader, so the sample loop tests nothing; sines (the
    // default wave) are read without a call, exactly as their own read computes them.
    const std::array<float, 2> amp{osc[0]->Amplitude, osc[1]->Amplitude};
    // The general loop, one sample at a time, for waves read through the oscillator object. Both
    // oscillators are read before phases and gains step, in the same order as in SineGroups, so
    // either path leaves the same state behind.
    auto run = [&](auto Abs1, auto Abs2, auto Read, int32_t From) {
        for (int32_t i = From; i < S; ++i) {
            const float y1 = Read(0, warp(0, phase[0], Abs1)) * amp[0];
            const float y2 = Read(1, warp(1, phase[1], Abs2)) * amp[1];
            Left[i] = y1 * g[0] + y2 * g[2];
            Right[i] = y1 * g[1] + y2 * g[3];
            for (size_t o = 0; o < 2; ++o)
                phase[o] = Wrap(phase[o] + inc[o], P, Q);
            for (size_t k = 0; k < 4; ++k)
                g[k] += gInc[k];
        }
    };
    auto runSines = [&](auto Abs1, auto Abs2) {
        constexpr bool a1 = decltype(Abs1)::value, a2 = decltype(Abs2)::value;
        // The groups work on a copy, so phase and gains have to be fetched from it afterwards;
        // without that the voice would repeat its phase and its ramps would end at the wrong
        // place.
        SineRun state{phase, inc, amp, g, gInc, d, P, Q};
        if (WideSines)
            SineGroups8<a1, a2>(state, Left, Right, S);
        else
            SineGroups4<a1, a2>(state, Left, Right, S);
        phase = state.Phase;
        g = state.G;
    };
    // Turns the two run-time flags into types and so picks one of four compiled loops. With the
    // flag set for oscillator 1 alone, the call is Run with On and Off.
    auto flags = [&](auto Run) {
        using On = std::true_type;
        using Off = std::false_type;
        if (StageAbs[0] && StageAbs[1])
            Run(On{}, On{});
        else if (StageAbs[0])
            Run(On{}, Off{});
        else if (StageAbs[1])
            Run(Off{}, On{});
        else
            Run(Off{}, Off{});
    };
    // Both oscillators must be plain sines, since the groups compute both together; a single other
    // wave sends the pair to the general loop.
    if (InlineSine && dynamic_cast<TSineOsc1*>(osc[0]) && dynamic_cast<TSineOsc1*>(osc[1]))
        flags(runSines);
    else
        flags([&](auto Abs1, auto Abs2) {
            run(
                Abs1, Abs2, [&osc](size_t O, float T) { return osc[O]->ReadRawAtPhase(T); }, 0);
        });
    // Carries the phases over to the voice's next run, which avoids a click at the border between
    // runs.
    V.Phase = phase;
    // Needs the gains as they stand after S steps, which is why both paths leave their final
    // values in g.
    EndRampRun(V.Gain.data(), g, 4, OscRunDone, S, Info->SamplesPerMs);
}

void TSabletCard::Process()
{
    // The voice type given here is the one that VoiceTick and VoiceOscillators cast to without a
    // check, so the three must agree.
    RenderZRPBlock<TSabletVoice>();
    // Warping makes waves whose two halves do not balance, which leaves a constant offset. It is
    // removed once from the finished mix, so this has to follow the rendering of the voices.
    DCBlocker.Process(OutputBlock(0), Frames(), float(Info->SampleRate));
}

bool TSabletCard::ProcessBlock() { return ProcessInstrumentBlock(); }

// Makes a new card and returns its handle. Nothing here deletes it, so it lives on after the call
// and its lifetime is up to the holder of the handle.
TDSPPLuginX** SabletRizudUdivMain() { return (new TSabletCard)->GetHandle(); }

} // namespace zrp

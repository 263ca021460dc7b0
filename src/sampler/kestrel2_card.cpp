/*
 * Implements a sampler card with two players per voice, from parameter tables to note handling.
 * One table describes both players' parameters: DeclareParameters turns it into two sets, and
 * ParameterChanged writes the values into the matching Players entry or straight into the voices.
 * Bank, patch and percussion take a longer path: ReadSelection copies them and marks the player
 * pending, and ApplyInstrumentSelections hands pending sources to the voices. MakeVoice gives a
 * new voice the current selection and switches, so voices made late play like the existing ones.
 * The role runs and destination lists tie the shared engine to fixed parameter indexes, which
 * stored programs depend on.
 */
#include "sampler/kestrel2_card.h"

#include <algorithm>
#include <mutex>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dsp/dsp_oscillator_node.h"
#include "cards/zrp/zrp_dest_runs.h"
#include "cards/zrp/one_osc_base.h"
#include "cards/zrp/rack_runs.h"
#include "cards/zrp/zrp_filters.h"
#include "dsp/float4.h"
#include "dsp/wave_tables.h"
#include "foundation/conversions.h"
#include "plugins/card_identity.h"
#include "plugins/control_rows.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "themes/button_controls.h"
#include "sampler/instrument_player.h"
#include "sampler/sampler.h"
#include "sampler/sampler_family.h"

using namespace smp;
using namespace zrp;

namespace {

// 192 is 0xC0, the MIDI program change status with its channel bits zero. ReceiveMidi compares the
// whole of Event.Kind with it, so an event matches only when its Kind carries no channel.
constexpr int16_t kProgramChange = 192;
constexpr int16_t kEditorHeight = 591;

// Where the card's runs of engine roles start.
enum class Run : int32_t {
    // The values are parameter indexes, and a run takes consecutive ones from its start. Gain is
    // declared below with 7 roles, so it fills 10 to 16.
    Gain = 10,
    Env1 = 20,
    Env2 = 24,
    Env1Amp = 28,
    Env2Amp = 29,
    Filter1 = 62,
    Filter2 = 72,
    Lfo1 = 82,
    Lfo2 = 86,
    Lfo3 = 90,
    Shaper = 94,
    PitchMethod = 98,
    Env1ScaleBy = 119,
    Env2ScaleBy = 120,
    Env2Delay = 121,
    Env1ScaleTo = 122,
    Env2ScaleTo = 123,
    Env1Curve = 128,
    Env2Curve = 129,
    Lfo1Timing = 130,
    Lfo2Timing = 135,
    Lfo3Timing = 140,
    Filter1Right = 145,
    Filter2Right = 155,
    ShaperRight = 165,
    Matrix1On = 169,
    Matrix1Rows = 170,
    SeqOwn = 236,
    FXEffects = 374,
    Env1Speed = 666,
    Env2Speed = 667,
    SeqShared = 670,
    FXOutput = 690,
    // From here the runs are packed without gaps: KeyVol has 3 entries (715 to 717), FXOptional 2
    // (718 and 719), EnvContAmt 7 (720 to 726), then XnnMode at 727. Lengthening one would run
    // into the next.
    KeyVol = 715,
    FXOptional = 718,
    EnvContAmt = 720,
    XnnMode = 727,
    Seq64Players = kTwoPlayerFirstSeq64Player,
};
// Each row gives the first engine role, the number of roles and the run where their parameters
// start. The counts must agree with the spacing of the Run values, since nothing here checks for
// an overlap.
constexpr auto kGroupRuns = EngineGroupRuns<Run, 10>({Group::Master,
                                                      {{{kRoleGain, 7, Run::Gain},
                                                        {kRolePitchMethod, 1, Run::PitchMethod},
                                                        {kRoleKeyVol, 3, Run::KeyVol},
                                                        {kRoleEnvContAmt, 7, Run::EnvContAmt},
                                                        {kRoleXnnMode, 1, Run::XnnMode}}}});
constexpr auto kFXRuns = RackFXRuns({.Effects = Run::FXEffects, .Output = Run::FXOutput, .Optional = Run::FXOptional});
// Used twice: PrepareEditor fills ArpRoleIndex from these runs, and the constructor builds the
// sequencer destinations from them, so both see the same indexes.
constexpr auto kArpRuns = SequencerRuns({.Own = Run::SeqOwn, .Shared = Run::SeqShared});

// The order is significant: DeclareParameters uses the value as an index into its per-player list
// of five panels, so a new panel needs an entry at the same place there.
enum class On : uint8_t { Osc, PMod, AMod, PitchAttack, PitchRelease };

// One parameter of both players: Param at the first player's index, P2 the second's, whose name
// is the first's with its digit changed.
struct Own {
    // Index, name, range, default and hint as the first player has them. The second player gets a
    // copy with its own index and name, so a changed range or default changes for both.
    cards::ParamRow Param;
    int32_t P2;                 // kNoSecond: the first player's alone
    // For example, the amount knob has a value range of -1502 to 1502 and a whole range of 0 to
    // 200, while the pan knob leaves both at 0 and uses its 0 to 127 directly.
    int32_t WholeMin, WholeMax; // both 0: the value range itself
    float Step;
    On Panel;
    cards::ControlKind Control;
    const char* Label;
    // Position inside the panel, not the editor. The same pair serves both players, whose controls
    // differ only in the panel they are placed on.
    int16_t Top, Left;
    cards::CaptionLook Look;
    uint8_t ControlFlag;
};

constexpr const char* kToEnvHint = "Oscillator amplitude to envelope level";
constexpr const char* kAmpLfoHint = "Amount of LFO to modulate amplitude with.";
constexpr const char* kPitchLfoHint = "Modulate pitch with LFO";
constexpr const char* kPitchEnvHint = "Pitch to Envelope - Midi note pitch will arrive at sustain";

// Has to stay negative: DeclareParameters skips the second player's turn for any index below 0, as
// for the interpolation and envelope switches, which act on both players at once.
constexpr int32_t kNoSecond = -1;

using Kind = cards::ControlKind;
using Look = cards::CaptionLook;

using Param = K2Param;
// Being constexpr, it lets the destination enum and the parameter table below take their indexes
// from K2Param at compile time, so they cannot drift from it.
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// The voice-modulation destinations by name.
enum class Dest : int16_t {
    // The one destination written as a bare number. The constructor stores the same 11 in
    // SeqPitchDestination, so the two have to change together.
    Tune = 11,
    Osc1Amt = int16_t(P(Param::OSC1Amount)),
    Osc1Pan = int16_t(P(Param::OSC1Pan)),
    Osc1Pitch = int16_t(P(Param::OSC1Tune)),
    Osc2Amt = int16_t(P(Param::OSC2Amount)),
    Osc2Pan = int16_t(P(Param::OSC2Pan)),
    Osc2Pitch = int16_t(P(Param::OSC2Tune)),
    Osc1Scale = int16_t(P(Param::Osc1ScaleTune)),
    Osc2Scale = int16_t(P(Param::Osc2ScaleTune)),
};

using DestRow = DestRowOf<Dest>;
// The card's own destinations before, between or after the shared runs.
constexpr DestRow kHeadDests[] = {
    {Dest::Tune, "Tune"},       {Dest::Osc1Pitch, "Osc1Pitch"}, {Dest::Osc1Pan, "Osc1Pan"},
    {Dest::Osc1Amt, "Osc1Amt"}, {Dest::Osc1Scale, "Osc1Scale"}, {Dest::Osc2Pitch, "Osc2Pitch"},
    {Dest::Osc2Pan, "Osc2Pan"}, {Dest::Osc2Amt, "Osc2Amt"},     {Dest::Osc2Scale, "Osc2Scale"},
};

// The top row of a player: "Bank", "Patch" and "Perc?" captioned on their left, so that each
// caption stands by its own box and not by the one before; the envelope switches after them
// captioned on their right, clear of the next box.
// clang-format off
constexpr Own kOwn[] = {
    {.Param = {.Index = P(Param::Osc1Bank), .Name = "Osc1 Bank", .Kind = ParamKind::SampleBank, .Min = 0, .Max = 127, .Default = 0, .Randomizable = 0, .Hint = ""}, .P2 = P(Param::Osc2Bank), .WholeMin = 0, .WholeMax = 0, .Step = 1, .Panel = On::Osc, .Control = Kind::ChoiceBox, .Label = "Bank", .Top = 4, .Left = 72, .Look = Look::Left, .ControlFlag = 1},
    {.Param = {.Index = P(Param::OSC1Patch), .Name = "OSC1 Patch", .Kind = ParamKind::SamplePatch, .Min = 0, .Max = 127, .Default = 0, .Randomizable = 0, .Hint = ""}, .P2 = P(Param::OSC2Patch), .WholeMin = 0, .WholeMax = 0, .Step = 1, .Panel = On::Osc, .Control = Kind::ChoiceBox, .Label = "Patch", .Top = 4, .Left = 168, .Look = Look::Left, .ControlFlag = 1},
    {.Param = {.Index = P(Param::Osc1Perc), .Name = "Osc1 Perc", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""}, .P2 = P(Param::Osc2Perc), .WholeMin = 0, .WholeMax = 0, .Step = 1, .Panel = On::Osc, .Control = Kind::ChoiceBox, .Label = "Perc?", .Top = 4, .Left = 264, .Look = Look::Left, .ControlFlag = 1},
    {.Param = {.Index = P(Param::OSC1Amount), .Name = "OSC1 Amount", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 1, .Hint = "Oscillator output amplitude"}, .P2 = P(Param::OSC2Amount), .WholeMin = 0, .WholeMax = 200, .Step = 1, .Panel = On::Osc, .Control = Kind::Knob, .Label = "AMT", .Top = 36, .Left = 8, .Look = Look::Plain, .ControlFlag = 1},
    {.Param = {.Index = P(Param::OSC1Pan), .Name = "OSC1 Pan", .Kind = ParamKind::Pan7, .Min = 0, .Max = 127, .Default = 64, .Randomizable = 1, .Hint = "Oscillator Panning"}, .P2 = P(Param::OSC2Pan), .WholeMin = 0, .WholeMax = 0, .Step = 1, .Panel = On::Osc, .Control = Kind::Knob, .Label = "PAN", .Top = 36, .Left = 47, .Look = Look::Plain, .ControlFlag = 1},
    {.Param = {.Index = P(Param::OSC1Tune), .Name = "OSC1 Tune", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = "Number of semi-tones by which to adjust the pitch ."}, .P2 = P(Param::OSC2Tune), .WholeMin = 0, .WholeMax = 0, .Step = 1, .Panel = On::Osc, .Control = Kind::ValueBox, .Label = "Tune", .Top = 41, .Left = 118, .Look = Look::Left, .ControlFlag = 0},
    {.Param = {.Index = P(Param::OSC1Finetune), .Name = "OSC1 Finetune", .Kind = ParamKind::Cents, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )"}, .P2 = P(Param::OSC2Finetune), .WholeMin = 0, .WholeMax = 0, .Step = 1, .Panel = On::Osc, .Control = Kind::ValueBox, .Label = "Fine", .Top = 56, .Left = 118, .Look = Look::Left, .ControlFlag = 0},
    {.Param = {.Index = P(Param::Osc1TuneDiatonic), .Name = "Osc1 Tune Diatonic", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "To tune diatonically , the key signature you want must be active in the song . Use this for instruments that can stay in key ."}, .P2 = P(Param::Osc2TuneDiatonic), .WholeMin = 0, .WholeMax = 0, .Step = 1, .Panel = On::Osc, .Control = Kind::SwitchBox, .Label = "Diatonic", .Top = 29, .Left = 118, .Look = Look::Plain, .ControlFlag = 0},
    {.Param = {.Index = P(Param::Osc1ScaleTune), .Name = "Osc1ScaleTune", .Kind = ParamKind::Number, .Min = -1200, .Max = 1200, .Default = 100, .Randomizable = 0, .Hint = "Scaletune in cents"}, .P2 = P(Param::Osc2ScaleTune), .WholeMin = 0, .WholeMax = 0, .Step = 1, .Panel = On::Osc, .Control = Kind::ValueBox, .Label = "Scale", .Top = 26, .Left = 210, .Look = Look::Left, .ControlFlag = 0},
    {.Param = {.Index = P(Param::Osc1RootKey), .Name = "Osc1RootKey", .Kind = ParamKind::Number, .Min = 0, .Max = 127, .Default = 60, .Randomizable = 0, .Hint = "Osc1 Root Key"}, .P2 = P(Param::Osc2RootKey), .WholeMin = 0, .WholeMax = 0, .Step = 1, .Panel = On::Osc, .Control = Kind::ValueBox, .Label = "Key", .Top = 41, .Left = 210, .Look = Look::Left, .ControlFlag = 0},
    {.Param = {.Index = P(Param::Osc1VModX), .Name = "Osc1VModX", .Kind = ParamKind::Hundredths, .Min = -200, .Max = 200, .Default = 100, .Randomizable = 0, .Hint = "Base of VMod apply for osc amp."}, .P2 = P(Param::Osc2VModX), .WholeMin = 0, .WholeMax = 0, .Step = 1, .Panel = On::Osc, .Control = Kind::ValueBox, .Label = "VMod+", .Top = 2, .Left = 636, .Look = Look::Left, .ControlFlag = 0},
    {.Param = {.Index = P(Param::OSC1PITCHLFO1), .Name = "OSC1 PITCH->LFO1", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 0, .Randomizable = 0, .Hint = kPitchLfoHint}, .P2 = P(Param::OSC2PITCHLFO1), .WholeMin = 0, .WholeMax = 100, .Step = 1, .Panel = On::PMod, .Control = Kind::ValueBox, .Label = "Lfo1", .Top = 4, .Left = 104, .Look = Look::Left, .ControlFlag = 0},
    {.Param = {.Index = P(Param::OSC1PITCHLFO2), .Name = "OSC1 PITCH->LFO2", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 0, .Randomizable = 0, .Hint = kPitchLfoHint}, .P2 = P(Param::OSC2PITCHLFO2), .WholeMin = 0, .WholeMax = 100, .Step = 1, .Panel = On::PMod, .Control = Kind::ValueBox, .Label = "Lfo2", .Top = 22, .Left = 104, .Look = Look::Left, .ControlFlag = 0},
    {.Param = {.Index = P(Param::OSC1PITCHLFO3), .Name = "OSC1 PITCH->LFO3", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 0, .Randomizable = 0, .Hint = kPitchLfoHint}, .P2 = P(Param::OSC2PITCHLFO3), .WholeMin = 0, .WholeMax = 100, .Step = 1, .Panel = On::PMod, .Control = Kind::ValueBox, .Label = "Lfo3", .Top = 40, .Left = 104, .Look = Look::Left, .ControlFlag = 0},
    {.Param = {.Index = P(Param::OSC1PITCHENV1), .Name = "OSC1 PITCH->ENV1", .Kind = ParamKind::Ratio, .Min = 0, .Max = 200, .Default = 0, .Randomizable = 0, .Hint = kPitchEnvHint}, .P2 = P(Param::OSC2PITCHENV1), .WholeMin = 0, .WholeMax = 0, .Step = 1, .Panel = On::PMod, .Control = Kind::ValueBox, .Label = "Env1", .Top = 22, .Left = 30, .Look = Look::Left, .ControlFlag = 0},
    {.Param = {.Index = P(Param::OSC1PITCHENV2), .Name = "OSC1 PITCH->ENV2", .Kind = ParamKind::Ratio, .Min = 0, .Max = 200, .Default = 0, .Randomizable = 0, .Hint = kPitchEnvHint}, .P2 = P(Param::OSC2PITCHENV2), .WholeMin = 0, .WholeMax = 0, .Step = 1, .Panel = On::PMod, .Control = Kind::ValueBox, .Label = "Env2", .Top = 40, .Left = 30, .Look = Look::Left, .ControlFlag = 0},
    {.Param = {.Index = P(Param::OSC1ENV1), .Name = "OSC1->ENV1", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = kToEnvHint}, .P2 = P(Param::OSC2ENV1), .WholeMin = 0, .WholeMax = 200, .Step = 1, .Panel = On::AMod, .Control = Kind::ValueBox, .Label = "Env1", .Top = 22, .Left = 30, .Look = Look::Left, .ControlFlag = 0},
    {.Param = {.Index = P(Param::OSC1ENV2), .Name = "OSC1->ENV2", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 0, .Randomizable = 0, .Hint = kToEnvHint}, .P2 = P(Param::OSC2ENV2), .WholeMin = 0, .WholeMax = 200, .Step = 1, .Panel = On::AMod, .Control = Kind::ValueBox, .Label = "Env2", .Top = 40, .Left = 30, .Look = Look::Left, .ControlFlag = 0},
    {.Param = {.Index = P(Param::OSC1AMPLFO1), .Name = "OSC1.AMP->LFO1", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 0, .Randomizable = 0, .Hint = kAmpLfoHint}, .P2 = P(Param::OSC2AMPLFO1), .WholeMin = 0, .WholeMax = 200, .Step = 1, .Panel = On::AMod, .Control = Kind::ValueBox, .Label = "Lfo1", .Top = 4, .Left = 104, .Look = Look::Left, .ControlFlag = 0},
    {.Param = {.Index = P(Param::OSC1AMPLFO2), .Name = "OSC1.AMP->LFO2", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 0, .Randomizable = 0, .Hint = kAmpLfoHint}, .P2 = P(Param::OSC2AMPLFO2), .WholeMin = 0, .WholeMax = 200, .Step = 1, .Panel = On::AMod, .Control = Kind::ValueBox, .Label = "Lfo2", .Top = 22, .Left = 104, .Look = Look::Left, .ControlFlag = 0},
    {.Param = {.Index = P(Param::OSC1AMPLFO3), .Name = "OSC1.AMP->LFO3", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 0, .Randomizable = 0, .Hint = kAmpLfoHint}, .P2 = P(Param::OSC2AMPLFO3), .WholeMin = 0, .WholeMax = 200, .Step = 1, .Panel = On::AMod, .Control = Kind::ValueBox, .Label = "Lfo3", .Top = 40, .Left = 104, .Look = Look::Left, .ControlFlag = 0},
    {.Param = {.Index = P(Param::OSC1PATTSTART), .Name = "OSC1.PATT START", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = "Pitch adjustment at start of note ."}, .P2 = P(Param::OSC2PATTSTART), .WholeMin = 0, .WholeMax = 0, .Step = 0.1f, .Panel = On::PitchAttack, .Control = Kind::ValueBox, .Label = "From", .Top = 22, .Left = 30, .Look = Look::Left, .ControlFlag = 0},
    {.Param = {.Index = P(Param::OSC1PATTEND), .Name = "OSC1.PATT END", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = "Pitch Adjustment at end of pitch attack"}, .P2 = P(Param::OSC2PATTEND), .WholeMin = 0, .WholeMax = 0, .Step = 0.1f, .Panel = On::PitchAttack, .Control = Kind::ValueBox, .Label = "To", .Top = 40, .Left = 30, .Look = Look::Left, .ControlFlag = 0},
    {.Param = {.Index = P(Param::OSC1PATTTIME), .Name = "OSC1.PATT TIME", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = -3986, .Randomizable = 0, .Hint = "Length of Pitch Attack in milliseconds"}, .P2 = P(Param::OSC2PATTTIME), .WholeMin = 1, .WholeMax = 8192, .Step = 1, .Panel = On::PitchAttack, .Control = Kind::ValueBox, .Label = "Time", .Top = 58, .Left = 30, .Look = Look::Left, .ControlFlag = 0},
    {.Param = {.Index = P(Param::OSC1PRELEND), .Name = "OSC1.PREL END", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = "Adjust pitch by this amount at note release."}, .P2 = P(Param::OSC2PRELEND), .WholeMin = 0, .WholeMax = 0, .Step = 0.1f, .Panel = On::PitchRelease, .Control = Kind::ValueBox, .Label = "To", .Top = 40, .Left = 30, .Look = Look::Left, .ControlFlag = 0},
    {.Param = {.Index = P(Param::OSC1PRELTIME), .Name = "OSC1.PREL TIME", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = -3986, .Randomizable = 0, .Hint = "Length of Pitch Release in milliseconds"}, .P2 = P(Param::OSC2PRELTIME), .WholeMin = 1, .WholeMax = 1024, .Step = 1, .Panel = On::PitchRelease, .Control = Kind::ValueBox, .Label = "Time", .Top = 22, .Left = 30, .Look = Look::Left, .ControlFlag = 0},
    {.Param = {.Index = P(Param::InterpQuality), .Name = "Interp Quality", .Kind = ParamKind::Interpolation, .Min = 0, .Max = 16, .Default = 0, .Randomizable = 0, .Hint = "Sets the interpolation method used when reading samples"}, .P2 = kNoSecond, .WholeMin = 0, .WholeMax = 0, .Step = 1, .Panel = On::Osc, .Control = Kind::ChoiceBox, .Label = "Interp", .Top = 56, .Left = 210, .Look = Look::Left, .ControlFlag = 0},
    {.Param = {.Index = P(Param::UseInstrEnv), .Name = "UseInstrEnv", .Kind = ParamKind::YesNo, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Specifies to disable the sampler instruments envelope for sustained patches."}, .P2 = kNoSecond, .WholeMin = 0, .WholeMax = 0, .Step = 1, .Panel = On::Osc, .Control = Kind::ChoiceBox, .Label = "Use Instr Env", .Top = 4, .Left = 330, .Look = Look::Centred, .ControlFlag = 0},
    {.Param = {.Index = P(Param::NeverUseInstEnv), .Name = "NeverUseInstEnv", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Specifies to globally disable instrument envelopes for all programs. Overrides InstrEnv."}, .P2 = kNoSecond, .WholeMin = 0, .WholeMax = 0, .Step = 1, .Panel = On::Osc, .Control = Kind::ChoiceBox, .Label = "Never Instr Env", .Top = 4, .Left = 455, .Look = Look::Centred, .ControlFlag = 0},
};
// clang-format on

float Gain(float v) { return LevelToLin(v * 0.001f); }

// The first player's name with the second player's digit.
std::string SecondName(const std::string& Name)
{
    if (Name == "Osc1 Perc") return "Osc2 Perc";
    std::string s = Name;
    // Only the first digit after the prefix changes, which keeps modulation sources intact: "OSC1
    // PITCH->LFO1" becomes "OSC2 PITCH->LFO1". A name with neither spelling comes back as it was.
    for (const char* p : {"OSC1", "Osc1"})
        if (const size_t at = s.find(p); at != std::string::npos) s[at + 3] = '2';
    return s;
}

} // namespace

// ---- voice ----

TDSPSamplerInstrVoice2::TDSPSamplerInstrVoice2(std::unique_ptr<TDSPSamplerControl> First,
                                               std::unique_ptr<TDSPSamplerControl> Second)
    : Players{std::move(First), std::move(Second)}
{
    // Each player keeps a pointer into the voice's own Notes, which NoteStart fills. The records
    // must therefore stay where they are for as long as the players use them, and neither player
    // may be null.
    for (size_t n = 0; n < 2; ++n)
        Players[n]->NoteRecord = &Notes[n];
}

// The tuners need the record as well as the players, since Retune runs them outside the players'
// own processing.
void TDSPSamplerInstrVoice2::SetInfo(TDSPRateInfo& Record)
{
    TZRPVoice::SetInfo(Record);
    for (size_t n = 0; n < 2; ++n) {
        Players[n]->SetInfo(Record);
        Tunes[n].SetInfo(Record);
    }
}

// Ends the players' notes without a frame, unlike Release, which tells them where in the block to
// let go.
void TDSPSamplerInstrVoice2::Reset()
{
    TZRPVoice::Reset();
    for (auto& p : Players)
        p->EndNote();
}

void TDSPSamplerInstrVoice2::Release()
{
    // The players' zones let go at the note-off's frame of their block, as the voice's envelopes
    // do; a second release in the block keeps the first one's frame.
    const bool waiting = PendingRelease > 0;
    // Copied before the base release runs, like the waiting flag above it, so that both describe
    // the state at entry and not what the base leaves behind.
    const int32_t frame = ReleaseFrame;
    TZRPVoice::Release();
    if (waiting) return;
    for (auto& p : Players)
        p->NoteOff(frame);
}

// Starts both players on the same key and velocity, each from a cleared play state. Whatever tells
// them apart, such as source, tuning and level, comes from the card and not from the note.
void TDSPSamplerInstrVoice2::NoteStart()
{
    TZRPVoice::NoteStart();
    BlockRead = 0;
    for (size_t n = 0; n < 2; ++n) {
        // The shared note record is written before the player is touched, because the player can
        // read it through NoteRecord as soon as it starts.
        Notes[n].Key = NoteInfo.Key;
        Notes[n].Velocity = NoteInfo.MidiVelocity;
        TDSPSamplerControl& p = *Players[n];
        p.ResetPlayState();
        p.SetKey(NoteInfo.Key);
        p.SetVelocity(NoteInfo.MidiVelocity);
        p.SetPitch(float(NoteInfo.Key));
        // Has to come last: zones are chosen by key and velocity, so values set after the start
        // would be too late for this note.
        p.StartNote();
    }
}

// ---- card ----

TSamplerPlugin2::TSamplerPlugin2()
{
    // Its LFO waveforms and envelope curves change in its blocks.
    dsp::PrepareSharedTables();
    cards::SetIdentity(
        *this, {"Sampler2x2", "Double osc sampler instrument based synth", nullptr, 1278, kTwoPlayerParamCount});
    Kind = cards::kKindInstrument;
    HasEditorFlag = true;
    WantsTimeInfo = true;
    KeepsControllerValues = true;
    EditorHeight = kEditorHeight;
    OldMaxVoices = 16;
    // While this is nonzero ReceiveMidi handles program changes itself and sets the first player's
    // bank and patch; at zero they go to the base class like other events.
    ProgramChangeSelectsPreset = 1;
    SourcePending = 0;
    SequencerCount = 1;
    SeqPitchDestination = 11; // "Tune": the sequencers move both players
    // The voice-modulation destinations after entry 0, in the order stored "VMod Dst" values pick them by.
    AddDestRows(*this, kHeadDests);
    // Stored values pick a destination by its position, so these two runs must keep their order
    // and a new destination belongs after them. One inserted earlier would shift the meaning of
    // the values that follow it.
    AddDestRun(*this, kGroupRuns, kArpRuns, kFilterToSeqDests);
    AddDestRun(*this, kGroupRuns, kArpRuns, kSeqTimeToEnvDests);
}

// Places the engine roles on this card's parameter indexes and builds the maps from them. In each
// section the roles are placed before the map is built, since a map made first would miss them.
void TSamplerPlugin2::PrepareEditor()
{
    TSCSamplerBase::PrepareEditor();
    Roles.PlaceGroups(kGroupRuns);
    BuildZRPParamMap();
    SizePlayerBlocks();
    // The FX roles are written only on the first call, while the map below is built again on every
    // call.
    if (!FXRolesPlaced) {
        // Role and parameter advance together: a run of 3 roles starting at parameter 374 gives
        // them 374, 375 and 376.
        for (const RoleRun& r : kFXRuns)
            for (int32_t i = 0; i < r.Count; ++i)
                RoleParam[size_t(r.Role + i)] = int16_t(r.Param + i);
        FXRolesPlaced = true;
    }
    BuildFXParamMap();
    // Serves as the once-only guard for the sequencer roles too, so the flag is set only after the
    // last index is in place.
    if (!ArpLayerEnabled) {
        for (const RoleRun& r : kArpRuns)
            for (int32_t i = 0; i < r.Count; ++i)
                ArpRoleIndex[size_t(r.Role + i)] = int16_t(r.Param + i);
        ArpLayerEnabled = true;
    }
    BuildArpParamMap();
    SequencerCount = 1;
    AssignSeq64ParamIndexes(kTwoPlayerFirstSeq64Player, kTwoPlayerFirstSeq64);
    BuildSeq64ParamMap();
}

void TSamplerPlugin2::DeclareParameters()
{
    // Read before the base call, because that call may itself mark the infos as declared. Tested
    // afterwards, the flag could no longer tell a first declaration from a repeated one, and the
    // card's own rows might be skipped.
    const bool declared = ParamInfos && ParamInfos->Declared;
    TSCSamplerBase::DeclareParameters();
    if (declared || !ParamInfos) return;
    // One list per player, in the order of the On enum. Osc2Ui must hold its five panels in that
    // same order.
    const std::array<std::array<int32_t, 5>, 2> panels{
        {{Ui.Osc1, Ui.PMod, Ui.AMod, Ui.PitchAttack, Ui.PitchRelease}, Osc2Ui}};
    for (const Own& p : kOwn)
        for (int32_t n = 0; n < 2; ++n) {
            const int32_t index = n == 0 ? p.Param.Index : p.P2;
            if (index < 0) continue;
            TParamInfo& d = ParamInfos->Items[size_t(index)];
            // Drops any control already on the entry, so that a row whose panel is absent ends up
            // with none.
            ClearParamInfoControl(d);
            const std::string name = n == 0 ? std::string(p.Param.Name) : SecondName(p.Param.Name);
            cards::ParamRow row = p.Param;
            // SecondName changes names only. This hint spells out the player's number, so the
            // second player needs its own text.
            if (index == P(Param::Osc2RootKey)) row.Hint = "Osc2 Root Key";
            cards::DeclareRangedRow(d, row, name, p.Step, p.WholeMin, p.WholeMax);
            if (index == kK2NeverInstrEnv) d.ProgramIndependent = 1;
            // A negative panel number means the panel is absent; the parameter is still declared,
            // only without a control.
            const int32_t at = panels[size_t(n)][size_t(p.Panel)];
            // The table's size value is the caption's look, its flag the control's style.
            if (at >= 0)
                SetParamControl(d, int32_t(p.Control), at, p.Left, p.Top, p.ControlFlag, p.Label, int32_t(p.Look));
        }
}

// Builds both players completely, with switches, source and reserved room, before the voice
// exists. The selection is fetched once so that both players work from the same sampler and bank
// number.
std::unique_ptr<TVORNVoice> TSamplerPlugin2::MakeVoice()
{
    const VoiceSelection selection = SelectionForVoices();
    // A voice made after the switches changed plays by them too.
    const bool ignoreInstrEnv = IgnoreInstrEnv();
    // Clamped before the cast, since a value such as 256 would otherwise wrap to 0 in eight bits.
    // ParameterChanged does the same for voices that already exist.
    const auto interpolation = uint8_t(std::clamp(GetParameterInt(kK2InterpQuality), 0, 255));
    std::array<std::unique_ptr<TDSPSamplerControl>, 2> players;
    for (size_t n = 0; n < 2; ++n) {
        auto p = std::make_unique<TDSPSamplerInstr>();
        p->PresetMode = selection.PresetMode;
        // A pointer to the card's own array, not a copy: the players see channel changes without
        // being told, and must not outlive the card.
        p->ChannelParams = &ChannelParams;
        p->Sampler = selection.Sampler;
        p->PresetByIndex = selection.PresetByIndex;
        p->SetInterpolation(interpolation);
        p->SetIgnoreInstrEnv(ignoreInstrEnv);
        // Bank, program and percussion differ between the players, while the own-bank number is
        // common to both.
        if (n == 0)
            p->SetSource(selection.Bank, selection.Program, selection.Percussion, selection.OwnBank);
        else
            p->SetSource(selection.SecondBank, selection.SecondProgram, selection.SecondPercussion, selection.OwnBank);
        // Resolved on the thread that builds the pool, so a note start allocates nothing.
        p->ApplyPendingSource();
        p->Reserve(PlayRoom);
        players[n] = std::move(p);
    }
    return std::make_unique<TDSPSamplerInstrVoice2>(std::move(players[0]), std::move(players[1]));
}

// ---- parameters ----

void TSamplerPlugin2::Retune(TDSPSamplerInstrVoice2& V, int32_t N)
{
    // Sets every input of the tuner again, not just the changed one, so one call serves transpose,
    // fine tune, diatonic switch and song key alike.
    const PlayerParams& q = kPlayerParams[size_t(N)];
    TDSPDiatonicTune1& t = V.Tunes[size_t(N)];
    t.SetTranspose(float(GetParameterInt(q.Tune)));
    // Cents to semitones: a stored 50 becomes 0.5, and the limits of -100 and 100 become one
    // semitone down or up.
    t.SetFine(float(GetParameterInt(q.Fine)) * 0.01f);
    t.SetKey(float(SongKey));
    t.SetDiatonic(GetParameterInt(q.Diatonic) > 0 ? 1.0f : 0.0f);
    // Each voice is tuned for the key it is sounding, and Process runs at once so that the tuner's
    // result is current on return.
    t.InputValue = float(V.SoundingKey);
    t.Process();
}

// Starts from the base's selection and replaces the parts each player has of its own. They come
// from Players, as ReadSelection last stored them, and not from the parameters, which may already
// have moved on.
TSCSamplerBase::VoiceSelection TSamplerPlugin2::CurrentSelection() const
{
    VoiceSelection s = TSCSamplerBase::CurrentSelection();
    s.Bank = Players[0].Bank;
    s.Program = Players[0].Patch;
    s.Percussion = Players[0].Percussion;
    s.SecondBank = Players[1].Bank;
    s.SecondProgram = Players[1].Patch;
    s.SecondPercussion = Players[1].Percussion;
    return s;
}

uint8_t TSamplerPlugin2::IgnoreInstrEnv() const
{
    // The "never" switch wins. With the defaults, use 1 and never 0, the result is 0; with use 1
    // and never 1 it is 1, and with use 0 it is 1 whatever the other says.
    return GetParameterInt(kK2NeverInstrEnv) == 1 || GetParameterInt(kK2UseInstrEnv) == 0 ? 1 : 0;
}

// Reaches only voices that exist now; MakeVoice asks IgnoreInstrEnv again for later ones.
void TSamplerPlugin2::ApplyInstrEnvSwitch()
{
    const uint8_t ignore = IgnoreInstrEnv();
    EachVoice2([&](TDSPSamplerInstrVoice2& v) {
        for (auto& p : v.Players)
            p->SetIgnoreInstrEnv(ignore);
    });
}

// The base handles the change first, then the card updates its own derived values. Both players
// share one chain of tests: an index of the second player matches nothing in the first pass of the
// loop and is found in the second.
void TSamplerPlugin2::ParameterChanged(int32_t I)
{
    TSCSamplerBase::ParameterChanged(I);
    if (!ValidParameter(I)) return;
    const float v = GetParameter(I);
    const int32_t iv = GetParameterInt(I);
    // A negative rate counts as 0, which makes the lengths computed below 0 instead of negative.
    const float S = float(std::max(Info->SamplesPerMs, 0));
    if (I == kK2InterpQuality) {
        const uint8_t q = uint8_t(std::clamp(iv, 0, 255));
        EachVoice2([&](TDSPSamplerInstrVoice2& x) {
            for (auto& p : x.Players)
                p->SetInterpolation(q);
        });
        return;
    }
    if (I == kK2UseInstrEnv || I == kK2NeverInstrEnv) {
        ApplyInstrEnvSwitch();
        return;
    }
    for (int32_t n = 0; n < 2; ++n) {
        const PlayerParams& q = kPlayerParams[size_t(n)];
        Player& o = Players[size_t(n)];
        // Keeps a time as a length in samples with its reciprocal beside it, so the two cannot
        // disagree. The default of -3986 timecents is 100 ms, which at 48 samples per millisecond
        // gives 4800.
        auto length = [&](float& Length, float& Recip) {
            Length = float(TimecentsToMsInt(v)) * S;
            Recip = ReciprocalF(Length);
        };
        if (I == q.Bank || I == q.Patch || I == q.Perc) {
            // Reselect is false while ReceiveMidi sets bank and patch one after the other, so the
            // new bank is not selected with the old patch in between.
            if (Reselect) ReadSelection(n);
        } else if (I == q.Amount) {
            o.Amount = Gain(v);
            // The magnitude is compared, so an amount below zero still switches the second player
            // on. Only amounts within 0.01 of silence switch it off.
            if (n == 1) SecondOn = std::fabs(o.Amount) > 0.01f;
        } else if (I == q.Pan) {
            // Maps 0 to 127 onto 0 to 1; the default of 64 gives about 0.504.
            o.Pan = float(iv) / 127.0f;
        } else if (I == q.Tune || I == q.Fine || I == q.Diatonic) {
            // Tuning depends on the key a voice sounds, so it is worked out per voice rather than
            // kept once in the player's entry.
            EachVoice2([&](TDSPSamplerInstrVoice2& x) { Retune(x, n); });
        } else if (I == q.ToEnv1) {
            o.Env1 = Gain(v);
        } else if (I == q.ToEnv2) {
            o.Env2 = Gain(v);
        } else if (I == q.PitchEnv1) {
            // The parameter's 0 to 200 becomes 0 to 60 here.
            o.PitchEnv1 = float(iv) * 0.3f;
        } else if (I == q.PitchEnv2) {
            o.PitchEnv2 = float(iv) * 0.3f;
        } else if (I == q.PattStart) {
            o.AttackStart = v;
        } else if (I == q.PattEnd) {
            o.AttackEnd = v;
        } else if (I == q.PattTime) {
            length(o.AttackLength, o.AttackRecip);
        } else if (I == q.PrelEnd) {
            o.ReleaseEnd = v;
        } else if (I == q.PrelTime) {
            length(o.ReleaseLength, o.ReleaseRecip);
        } else if (I == q.ScaleTune) {
            // Cents per key to semitones per key: the default of 100 gives 1.0, ordinary tuning,
            // and 0 gives every key the same pitch.
            o.ScaleFactor = v * 0.01f;
        } else if (I == q.RootKey) {
            o.RootKey = v;
        } else if (I == q.VModX) {
            o.VModBase = float(iv) * 0.01f;
        } else {
            // What is left are the three LFO amounts for level and for pitch. An index that
            // belongs to neither player falls through here without effect.
            for (size_t k = 0; k < 3; ++k) {
                if (I == q.AmpLfo[k]) o.AmpLfo[k] = Gain(v);
                if (I == q.PitchLfo[k]) o.PitchLfo[k] = Gain(v);
            }
        }
    }
}

void TSamplerPlugin2::SizePlayerBlocks()
{
    PlayerMix.Size(Info->BlockLength);
    // One allocation holds four blocks end to end, all cleared: a block length of 512 gives 2048
    // values. A negative length gives an empty buffer.
    PlayerBlocks.assign(4 * size_t(std::max(Info->BlockLength, 0)), 0.0f);
}

void TSamplerPlugin2::SetInfo(TDSPRateInfo& Record)
{
    TSCSamplerBase::SetInfo(Record);
    SizePlayerBlocks();
    // Pitch attack and release lengths are stored in samples, so a new rate makes them stale
    // although no parameter moved. Replaying the four time parameters computes them again.
    for (const PlayerParams& q : kPlayerParams)
        for (int32_t p : {q.PattTime, q.PrelTime})
            ParameterChanged(p);
}

// The tuners hold the song key as an input. Replaying each player's diatonic parameter leads to
// Retune, which passes the new key to every voice.
void TSamplerPlugin2::KeyChanged()
{
    TSCSamplerBase::KeyChanged();
    ParameterChanged(kPlayerParams[0].Diatonic);
    ParameterChanged(kPlayerParams[1].Diatonic);
}

void TSamplerPlugin2::UpdateAllParameters()
{
    TSCSamplerBase::UpdateAllParameters();
    // Catches selections read before the card was initialized, which ReadSelection only marked as
    // pending.
    ApplyInstrumentSelections();
}

// Brings a stored program of version V up to date. The tests are cumulative, not alternatives:
// version 18 gets the block move and the resets for 19, 24, 26 and 27, but none of those for 12
// and earlier.
void TSamplerPlugin2::UpgradeProgram(int32_t Program, int32_t V)
{
    constexpr int32_t kOldBlock = 720;
    // Must run before the resets below, which for the same versions start at index 720, where this
    // block used to lie. Resetting first would wipe the values still to be moved.
    if (V < 19)
        CopyProgramParameters(Program, kOldBlock, kTwoPlayerParamCount - kTwoPlayerFirstSeq64Player,
                              kTwoPlayerFirstSeq64Player);
    TSCSamplerBase::UpgradeProgram(Program, V);
    // Both ends are included, so equal arguments reset a single parameter.
    auto reset = [&](ParamAt First, ParamAt Last) {
        for (int32_t p = First; p <= Last; ++p)
            ResetParameterInProgram(Program, p);
    };
    // Finds the parameter of a role by its distance from the first role of the run at 720; the
    // role after the first is at 721.
    const auto cont = [](int32_t Role) { return InRun(Run::EnvContAmt, kRoleEnvContAmt, Role); };
    const ParamAt optional = Run::FXOptional;
    if (V < 5) {
        // Shifts the stored key, so a program saved with 60 continues with 56.
        IncProgramParameter(Program, P(Param::Osc1RootKey), -4);
        IncProgramParameter(Program, P(Param::Osc2RootKey), -4);
    }
    if (V < 7) SetProgramParameter(Program, kK2InterpQuality, 0.0f);
    if (V < 12) reset(optional, optional + 1);
    if (V < 19) {
        reset(cont(kRoleEnvContAmt), cont(kRoleLegatoMode));
        // Stops one short of the 64-step sequencer's block, which the copy above has just filled.
        reset(ParamAt(Param::Osc2VModX) + 1, ParamAt(Run::Seq64Players) - 1);
    }
    if (V < 24) reset(Run::XnnMode, Run::XnnMode);
    if (V < 26) reset(Param::Osc1VModX, Param::Osc2VModX);
    if (V < 27) reset(cont(kRoleEnvContXFadeLen), cont(kRoleEnvContXFadeLen));
}

// ---- selection ----

void TSamplerPlugin2::ReadSelection(int32_t N)
{
    // Takes a snapshot of the player's bank, patch and percussion. Voices get the source from this
    // snapshot, so all three change together.
    const PlayerParams& q = kPlayerParams[size_t(N)];
    Player& o = Players[size_t(N)];
    o.Patch = GetParameterInt(q.Patch);
    o.Bank = GetParameterInt(q.Bank);
    o.Percussion = GetParameterInt(q.Perc) > 0 ? 1 : 0;
    o.Pending = true;
    // The first player also feeds the base's single-player fields, which keeps base code that
    // reads them in step with this player.
    if (N == 0) {
        SelectedBank = o.Bank;
        SelectedProgram = o.Patch;
        Percussion = o.Percussion;
    } else {
        SecondPercussion = o.Percussion;
    }
    // Before initialization the selection only stays pending; UpdateAllParameters applies it
    // later.
    if (Initialized) {
        ApplyPolyphony();
        ApplyInstrumentSelections();
    }
}

void TSamplerPlugin2::ReadInstrumentSelection() { ReadSelection(0); }
void TSamplerPlugin2::ReadSecondInstrumentSelection() { ReadSelection(1); }
// Does nothing when the selection is left to the block; otherwise rereads both players, whether or
// not their values changed.
void TSamplerPlugin2::ApplyProgramSelection()
{
    if (SelectionLeftToBlock()) return;
    ReadSelection(0);
    ReadSelection(1);
}

void TSamplerPlugin2::ApplyInstrumentSelections()
{
    const int32_t own = BankNumberForVoices();
    bool applied = false;
    for (size_t n = 0; n < 2; ++n) {
        Player& o = Players[n];
        if (!o.Pending) continue;
        // Cleared before the voices are visited, so each request is carried out once. With no
        // voices yet nothing is lost, as MakeVoice sets the source of new ones itself.
        o.Pending = false;
        applied = true;
        EachVoice2([&](TDSPSamplerInstrVoice2& v) {
            v.TickCounter = -1;
            // The sampler goes in ahead of the source, so that the bank and program are requested
            // against the current one.
            v.Players[n]->Sampler = Sampler;
            v.Players[n]->SetSource(o.Bank, o.Patch, o.Percussion, own);
        });
    }
    // With nothing pending there is no publishing and no refresh, which makes repeated calls
    // cheap.
    if (!applied) return;
    PublishSelection();
    InstrumentsChanged();
}

void TSamplerPlugin2::InstrumentsChanged()
{
    // A patch's text depends on its bank, as GetParameterDisplay shows, so a change of either
    // refreshes both, for both players.
    for (int32_t p : {kPlayerParams[0].Patch, kPlayerParams[1].Patch, kPlayerParams[0].Bank, kPlayerParams[1].Bank})
        RefreshParameter(p, false);
}

void TSamplerPlugin2::EachPlayer(const std::function<void(TDSPSamplerControl&)>& fn)
{
    EachVoice2([&](TDSPSamplerInstrVoice2& v) {
        for (auto& p : v.Players)
            fn(*p);
    });
}

void TSamplerPlugin2::SetStartPositionAll(float fraction)
{
    EachVoice2([&](TDSPSamplerInstrVoice2& v) {
        for (auto& p : v.Players)
            p->SetStartPosition(fraction);
    });
}

// Handles program changes in three steps: set and read the parameters under the lock, tell the
// host, then apply under the lock again. Other events, and program changes while the switch is
// off, go to the base.
void TSamplerPlugin2::ReceiveMidi(const TCardMidiEvent& Event)
{
    if (Event.Kind != kProgramChange || !ProgramChangeSelectsPreset) {
        TSCSamplerBase::ReceiveMidi(Event);
        return;
    }
    // A negative value or number drops the event entirely; it is not passed on to the base either.
    if (Event.Value < 0 || Event.Number < 0) return;
    {
        cards::PluginLock lock(*this);
        // Whatever fails below, parameter changes select again afterwards.
        struct Restore {
            bool& Flag;
            ~Restore() { Flag = true; }
        } restore{Reselect};
        // Silences the selection in ParameterChanged for the two calls below, which would
        // otherwise each select on their own.
        Reselect = false;
        // Folds larger numbers into 0 to 127: 130 selects bank 2, while 127 stays as it is.
        const int32_t bank = Event.Number > 127 ? Event.Number % 128 : Event.Number;
        SetParameter(kPlayerParams[0].Bank, float(bank));
        SetParameter(kPlayerParams[0].Patch, float(Event.Value));
        Reselect = true;
        // Reads bank and patch together now that both are set. The event changes the first
        // player's parameters only; the second player is reread with the values it had.
        ReadInstrumentSelection();
        ReadSecondInstrumentSelection();
    }
    // The block above has closed, so the host is called with the lock released and may call back
    // into the card without finding it held by this function.
    CallHost(kHostParameterChanged, float(kPlayerParams[0].Bank));
    CallHost(kHostParameterChanged, float(kPlayerParams[0].Patch));
    cards::PluginLock lock(*this);
    // If the card was initialized, the reads above have applied everything and nothing is pending
    // any more; otherwise the selections go to the voices here.
    ApplyPolyphony();
    ApplyInstrumentSelections();
}

bool TSamplerPlugin2::GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X)
{
    int32_t index = -1;
    float value = 0;
    // The first two arguments are filled in by the call, so index and value mean something only
    // after it succeeds. Failing that, the base makes the text.
    if (GetControllerTarget(index, value, X, Number, KindCode) && ValidParameter(index)) {
        const int32_t v = RoundF(value);
        if (index == 18 || index == 19) {
            Text = BankDisplayText(v);
            return true;
        }
        // Index 32 shows the first player's program and 53 the second's, each looked up in that
        // player's own bank. The text is cut to 20 characters.
        if (index == 32 || index == 53) {
            const Player& o = Players[index == 32 ? 0 : 1];
            // The card has one Percussion field for the lookup, so the player's own flag is put
            // there for the call and the earlier value restored. Without that, displaying the
            // second player would change the first one's setting.
            const uint8_t kept = Percussion;
            Percussion = o.Percussion;
            Text = ProgramDisplayText(o.Bank, v).substr(0, 20);
            Percussion = kept;
            return true;
        }
    }
    return TSCSamplerBase::GetParameterDisplay(KindCode, Number, Text, X);
}

// ---- Kestrel2 ----

TKestrel2::TKestrel2()
{
    cards::SetIdentity(*this, {"Kestrel2",
                               "Double oscillator Samplerbank synth. Get Samplerbanks from SoundFont files or make "
                               "your own with the Tolvane sampler.",
                               "Ke2C", kHelpTopic, 0});
    OwnBankMode = 1;
    NamesFromOwnBank = 1;
}

// Only the handle leaves this function and no pointer to the card is kept, so the card lives on
// until the holder of the handle disposes of it.
TDSPPLuginX** smp::Kestrel2RizudUdivMain() { return (new TKestrel2)->GetHandle(); }

/*
 * Builds two one-oscillator synthesizer cards on a common base, one playing a bank's instrument or
 * preset and the other a single sample, with a sampler player in each voice. Parameters are
 * declared from a table, and ParameterChanged turns their stored values into the factors that
 * rendering reads. A change of bank, program or percussion is gathered by ApplyProgramSelection
 * and handed to the players by ApplySource, which Process calls before it renders. VoiceTick then
 * works out a voice's gains and pitch, and VoiceOscillators has the player render once per block
 * and hands the result out in sub-blocks.
 */
#include "sampler/sampler_osc_cards.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "cards/zrp/zrp_dest_runs.h"
#include "cards/zrp/one_osc_base.h"
#include "cards/zrp/rack_runs.h"
#include "foundation/conversions.h"
#include "plugins/card_identity.h"
#include "plugins/control_rows.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "sampler/instrument_player.h"
#include "sampler/sample_player.h"
#include "sampler/sampler_family.h"

using namespace smp;

namespace {

constexpr int16_t kProgramChange = 192;
constexpr int16_t kEditorHeight = 591;
// Added to the left edge of the four modulation panels in LayoutPanels; the other panels stay
// where the base class puts them.
constexpr int32_t kSubPanelShift = 100;
// "Tune": the voice-modulation destination the step sequencers' pitch goes to.
constexpr int32_t kTuneParam = 11;
// Asks the FX layer to make its second extra editor panel.
constexpr int32_t kMakeFXPanel = -10101010;
// The controller values the framework derives from the modulation wheels.
constexpr int32_t kW152 = 152, kW153 = 153, kW158 = 158, kW159 = 159;

// Where the card's runs of engine roles start.
enum class Run : int32_t {
    // Each value is the index of a run's first parameter, and the roles of the run follow one by
    // one. The seven gain roles at 10 cover 10 to 16, which ends right before the card's own
    // parameter 17. Stored programs hold values by these indexes, so moving a run makes its roles
    // read other stored values.
    Gain = 10,
    Env1 = 20,
    Env2 = 24,
    Env1Amp = 28,
    Env2Amp = 29,
    Filter1 = 42,
    Filter2 = 52,
    Lfo1 = 62,
    Lfo2 = 66,
    Lfo3 = 70,
    Shaper = 74,
    PitchMethod = 78,
    Env1ScaleBy = 89,
    Env2ScaleBy = 90,
    Env2Delay = 91,
    Env1ScaleTo = 92,
    Env2ScaleTo = 93,
    Env1Curve = 96,
    Env2Curve = 97,
    Lfo1Timing = 98,
    Lfo2Timing = 103,
    Lfo3Timing = 108,
    Filter1Right = 113,
    Filter2Right = 123,
    ShaperRight = 133,
    Matrix1On = 137,
    Matrix1Rows = 138,
    SeqOwn = 204,
    FXEffects = 342,
    Env1Speed = 634,
    Env2Speed = 635,
    SeqShared = 638,
    FXOutput = 658,
    KeyVol = 682,
    FXOptional = 685,
    EnvContAmt = 687,
    XnnMode = 694,
    VModX = kOcVModX,
    Seq64Players = kOscCardFirstSeq64Player,
};
// Where the engine's roles sit: zrp::RoleRun {first role, count, first parameter}.
using namespace zrp;

// The master group is put together from three separate stretches of the parameter list: 10 to 16
// for gain, 78 for the pitch method and 682 to 684 for key volume.
constexpr auto kGroupRuns = EngineGroupRuns<Run, 10>(
    {Group::Master,
     {{{kRoleGain, 7, Run::Gain}, {kRolePitchMethod, 1, Run::PitchMethod}, {kRoleKeyVol, 3, Run::KeyVol}}}});
// Placed again at every preparation: the envelope-continuation and legato roles.
constexpr std::array<RoleRun, 2> kRepeatedRuns{
    {{kRoleEnvContAmt, 7, Run::EnvContAmt}, {kRoleXnnMode, 1, Run::XnnMode}}};
constexpr auto kFXRuns = RackFXRuns({.Effects = Run::FXEffects, .Output = Run::FXOutput, .Optional = Run::FXOptional});
constexpr auto kArpRuns = SequencerRuns({.Own = Run::SeqOwn, .Shared = Run::SeqShared});

// Names a panel in the constant table, where the card's run-time panel indexes cannot stand. None
// resolves to -1 in DeclareParameters, which leaves the parameter without a control.
enum class PanelId : uint8_t { None, Osc1, AMod, PMod, PitchAttack, PitchRelease };

// One of the base's own parameters. WholeMin..WholeMax is the control's whole-number range
// when it differs from the value range (both 0: the value range itself).
struct OwnParam {
    cards::ParamRow Param;
    int32_t WholeMin, WholeMax;
    float Step;
    const char* Label;
    cards::ControlKind Control;
    PanelId Panel;
    // Top stands before Left here, while SetParamControl takes the left position first.
    int16_t Top, Left;
};

constexpr const char* kAmpLfoHint = "Amount of LFO to modulate amplitude with.";
constexpr const char* kPitchEnvHint = "Pitch to Envelope - Midi note pitch will arrive at sustain";
constexpr const char* kToEnvHint = "Oscillator amplitude to envelope level";

using Kind = cards::ControlKind;

// The card's own parameters by name.
enum class Param : int32_t {
    // These indexes fill the gaps between the engine's runs: 17 to 19 lie between the gain run,
    // which ends at 16, and the first envelope, which starts at 20. A new entry must not land
    // inside a run, or two meanings would share one stored value.
    InterpQuality = 17,
    Reserved = 18,
    Reserved19 = 19,
    OSC1Amount = 30,
    OSC1Pan = 31,
    OSC1Bank = 32,
    OSC1Patch = 33,
    OSC1Tune = 34,
    OSC1Finetune = 35,
    Osc1TuneDiatonic = 36,
    OSC1ENV1 = 37,
    OSC1ENV2 = 38,
    OSC1AMPLFO1 = 39,
    OSC1AMPLFO2 = 40,
    OSC1AMPLFO3 = 41,
    OSC1PITCHLFO1 = 79,
    OSC1PITCHLFO2 = 80,
    OSC1PITCHLFO3 = 81,
    OSC1PITCHENV1 = 82,
    OSC1PITCHENV2 = 83,
    OSC1PATTSTART = 84,
    OSC1PATTEND = 85,
    OSC1PATTTIME = 86,
    OSC1PRELEND = 87,
    OSC1PRELTIME = 88,
    Osc1ScaleTune = 94,
    Osc1RootKey = 95,
    UseInstrEnv = 636,
    NeverUseInsEnv = 637,
    PercussionBanks = 681,
    Osc1VModX = 695,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// The voice-modulation destinations by name.
enum class Dest : int16_t {
    // Each destination is also the index under which VoiceTick reads its modulation. Index 11 lies
    // in the gain run and not among the card's own parameters; VoiceTick reads it as mod(11) and
    // adds it to the pitch next to the oscillator's own tune destination.
    Tune = 11,
    Osc1Amt = int16_t(P(Param::OSC1Amount)),
    Osc1Pan = int16_t(P(Param::OSC1Pan)),
    Osc1Pitch = int16_t(P(Param::OSC1Tune)),
    Osc1Scale = int16_t(P(Param::Osc1ScaleTune)),
};

using DestRow = DestRowOf<Dest>;
// The card's own destinations before, between or after the shared runs.
constexpr DestRow kHeadDests[] = {
    {Dest::Tune, "Tune"},       {Dest::Osc1Pitch, "Osc1Pitch"}, {Dest::Osc1Pan, "Osc1Pan"},
    {Dest::Osc1Amt, "Osc1Amt"}, {Dest::Osc1Scale, "Osc1Scale"},
};

// clang-format off
constexpr OwnParam kOwnParams[] = {
    {.Param = {.Index = P(Param::InterpQuality), .Name = "Interp Quality", .Kind = ParamKind::Interpolation, .Min = 0, .Max = 16, .Default = 0, .Randomizable = 0, .Hint = "Sets the interpolation method used when reading samples"}, .WholeMin = 0, .WholeMax = 0, .Step = 1, .Label = "Interp", .Control = Kind::ChoiceBox, .Panel = PanelId::Osc1, .Top = 56, .Left = 202},
    {.Param = {.Index = P(Param::Reserved), .Name = "Reserved", .Kind = ParamKind::Reserved, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Do not use"}, .WholeMin = 0, .WholeMax = 0, .Step = 1, .Label = "", .Control = Kind::None, .Panel = PanelId::None, .Top = 0, .Left = 0},
    {.Param = {.Index = P(Param::Reserved19), .Name = "Reserved", .Kind = ParamKind::Reserved, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Do not use"}, .WholeMin = 0, .WholeMax = 0, .Step = 1, .Label = "", .Control = Kind::None, .Panel = PanelId::None, .Top = 0, .Left = 0},
    {.Param = {.Index = P(Param::OSC1Amount), .Name = "OSC1 Amount", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = "Oscillator output amplitude"}, .WholeMin = 0, .WholeMax = 200, .Step = 1, .Label = "AMT", .Control = Kind::Knob, .Panel = PanelId::Osc1, .Top = 36, .Left = 8},
    {.Param = {.Index = P(Param::OSC1Pan), .Name = "OSC1 Pan", .Kind = ParamKind::Pan7, .Min = 0, .Max = 127, .Default = 64, .Randomizable = 0, .Hint = "Oscillator Panning"}, .WholeMin = 0, .WholeMax = 0, .Step = 1, .Label = "PAN", .Control = Kind::Knob, .Panel = PanelId::Osc1, .Top = 36, .Left = 47},
    {.Param = {.Index = P(Param::OSC1Bank), .Name = "OSC1 Bank", .Kind = ParamKind::SampleBank, .Min = 0, .Max = 127, .Default = 0, .Randomizable = 0, .Hint = ""}, .WholeMin = 0, .WholeMax = 0, .Step = 1, .Label = "Bank", .Control = Kind::ChoiceBox, .Panel = PanelId::Osc1, .Top = 4, .Left = 36},
    {.Param = {.Index = P(Param::OSC1Patch), .Name = "OSC1 Patch", .Kind = ParamKind::SamplePatch, .Min = 0, .Max = 127, .Default = 0, .Randomizable = 0, .Hint = ""}, .WholeMin = 0, .WholeMax = 0, .Step = 1, .Label = "Patch", .Control = Kind::ChoiceBox, .Panel = PanelId::Osc1, .Top = 4, .Left = 130},
    {.Param = {.Index = P(Param::OSC1Tune), .Name = "OSC1 Tune", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = "Number of semi-tones by which to adjust the pitch ."}, .WholeMin = 0, .WholeMax = 0, .Step = 1, .Label = "Tune", .Control = Kind::ValueBox, .Panel = PanelId::Osc1, .Top = 41, .Left = 118},
    {.Param = {.Index = P(Param::OSC1Finetune), .Name = "OSC1 Finetune", .Kind = ParamKind::Cents, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )"}, .WholeMin = 0, .WholeMax = 0, .Step = 1, .Label = "Fine", .Control = Kind::ValueBox, .Panel = PanelId::Osc1, .Top = 56, .Left = 118},
    {.Param = {.Index = P(Param::Osc1TuneDiatonic), .Name = "Osc1 Tune Diatonic", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "To tune diatonically , the key signature you want must be active in the song . Use this for instruments that can stay in key ."}, .WholeMin = 0, .WholeMax = 0, .Step = 1, .Label = "Diatonic", .Control = Kind::SwitchBox, .Panel = PanelId::Osc1, .Top = 27, .Left = 118},
    {.Param = {.Index = P(Param::OSC1ENV1), .Name = "OSC1->ENV1", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = kToEnvHint}, .WholeMin = 0, .WholeMax = 200, .Step = 1, .Label = "Env1", .Control = Kind::ValueBox, .Panel = PanelId::AMod, .Top = 22, .Left = 30},
    {.Param = {.Index = P(Param::OSC1ENV2), .Name = "OSC1->ENV2", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 0, .Randomizable = 0, .Hint = kToEnvHint}, .WholeMin = 0, .WholeMax = 200, .Step = 1, .Label = "Env2", .Control = Kind::ValueBox, .Panel = PanelId::AMod, .Top = 40, .Left = 30},
    {.Param = {.Index = P(Param::OSC1AMPLFO1), .Name = "OSC1.AMP->LFO1", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 0, .Randomizable = 0, .Hint = kAmpLfoHint}, .WholeMin = 0, .WholeMax = 200, .Step = 1, .Label = "Lfo1", .Control = Kind::ValueBox, .Panel = PanelId::AMod, .Top = 4, .Left = 104},
    {.Param = {.Index = P(Param::OSC1AMPLFO2), .Name = "OSC1.AMP->LFO2", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 0, .Randomizable = 0, .Hint = kAmpLfoHint}, .WholeMin = 0, .WholeMax = 200, .Step = 1, .Label = "Lfo2", .Control = Kind::ValueBox, .Panel = PanelId::AMod, .Top = 22, .Left = 104},
    {.Param = {.Index = P(Param::OSC1AMPLFO3), .Name = "OSC1.AMP->LFO3", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 0, .Randomizable = 0, .Hint = kAmpLfoHint}, .WholeMin = 0, .WholeMax = 200, .Step = 1, .Label = "Lfo3", .Control = Kind::ValueBox, .Panel = PanelId::AMod, .Top = 40, .Left = 104},
    {.Param = {.Index = P(Param::OSC1PITCHLFO1), .Name = "OSC1 PITCH->LFO1", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 0, .Randomizable = 0, .Hint = "Modulate pitch with LFO"}, .WholeMin = 0, .WholeMax = 100, .Step = 1, .Label = "Lfo1", .Control = Kind::ValueBox, .Panel = PanelId::PMod, .Top = 4, .Left = 104},
    {.Param = {.Index = P(Param::OSC1PITCHLFO2), .Name = "OSC1 PITCH->LFO2", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 0, .Randomizable = 0, .Hint = "Modulate pitch with LFO"}, .WholeMin = 0, .WholeMax = 100, .Step = 1, .Label = "Lfo2", .Control = Kind::ValueBox, .Panel = PanelId::PMod, .Top = 22, .Left = 104},
    {.Param = {.Index = P(Param::OSC1PITCHLFO3), .Name = "OSC1 PITCH->LFO3", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 0, .Randomizable = 0, .Hint = "Modulate pitch with LFO"}, .WholeMin = 0, .WholeMax = 100, .Step = 1, .Label = "Lfo3", .Control = Kind::ValueBox, .Panel = PanelId::PMod, .Top = 40, .Left = 104},
    {.Param = {.Index = P(Param::OSC1PITCHENV1), .Name = "OSC1 PITCH->ENV1", .Kind = ParamKind::Ratio, .Min = 0, .Max = 200, .Default = 0, .Randomizable = 0, .Hint = kPitchEnvHint}, .WholeMin = 0, .WholeMax = 0, .Step = 1, .Label = "Env1", .Control = Kind::ValueBox, .Panel = PanelId::PMod, .Top = 22, .Left = 30},
    {.Param = {.Index = P(Param::OSC1PITCHENV2), .Name = "OSC1 PITCH->ENV2", .Kind = ParamKind::Ratio, .Min = 0, .Max = 200, .Default = 0, .Randomizable = 0, .Hint = kPitchEnvHint}, .WholeMin = 0, .WholeMax = 0, .Step = 1, .Label = "Env2", .Control = Kind::ValueBox, .Panel = PanelId::PMod, .Top = 40, .Left = 30},
    {.Param = {.Index = P(Param::OSC1PATTSTART), .Name = "OSC1.PATT START", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = "Pitch adjustment at start of note ."}, .WholeMin = 0, .WholeMax = 0, .Step = 0.1f, .Label = "From", .Control = Kind::ValueBox, .Panel = PanelId::PitchAttack, .Top = 22, .Left = 30},
    {.Param = {.Index = P(Param::OSC1PATTEND), .Name = "OSC1.PATT END", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = "Pitch Adjustment at end of pitch attack"}, .WholeMin = 0, .WholeMax = 0, .Step = 0.1f, .Label = "To", .Control = Kind::ValueBox, .Panel = PanelId::PitchAttack, .Top = 40, .Left = 30},
    {.Param = {.Index = P(Param::OSC1PATTTIME), .Name = "OSC1.PATT TIME", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = -3986, .Randomizable = 0, .Hint = "Length of Pitch Attack in milliseconds"}, .WholeMin = 1, .WholeMax = 8192, .Step = 1, .Label = "Time", .Control = Kind::ValueBox, .Panel = PanelId::PitchAttack, .Top = 58, .Left = 30},
    {.Param = {.Index = P(Param::OSC1PRELEND), .Name = "OSC1.PREL END", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 0, .Hint = "Adjust pitch by this amount at note release."}, .WholeMin = 0, .WholeMax = 0, .Step = 0.1f, .Label = "To", .Control = Kind::ValueBox, .Panel = PanelId::PitchRelease, .Top = 40, .Left = 30},
    {.Param = {.Index = P(Param::OSC1PRELTIME), .Name = "OSC1.PREL TIME", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = -3986, .Randomizable = 0, .Hint = "Length of Pitch Release in milliseconds"}, .WholeMin = 1, .WholeMax = 1024, .Step = 1, .Label = "Time", .Control = Kind::ValueBox, .Panel = PanelId::PitchRelease, .Top = 22, .Left = 30},
    {.Param = {.Index = P(Param::Osc1ScaleTune), .Name = "Osc1ScaleTune", .Kind = ParamKind::Number, .Min = -1200, .Max = 1200, .Default = 100, .Randomizable = 0, .Hint = "Scaletune in cents"}, .WholeMin = 0, .WholeMax = 0, .Step = 1, .Label = "Scale", .Control = Kind::ValueBox, .Panel = PanelId::Osc1, .Top = 26, .Left = 202},
    {.Param = {.Index = P(Param::Osc1RootKey), .Name = "Osc1RootKey", .Kind = ParamKind::Number, .Min = 0, .Max = 127, .Default = 60, .Randomizable = 0, .Hint = "Osc1 Root Key"}, .WholeMin = 0, .WholeMax = 0, .Step = 1, .Label = "Key", .Control = Kind::ValueBox, .Panel = PanelId::Osc1, .Top = 41, .Left = 202},
    {.Param = {.Index = P(Param::UseInstrEnv), .Name = "UseInstrEnv", .Kind = ParamKind::YesNo, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = "Specifies to disable the sampler instruments envelope for sustained patches."}, .WholeMin = 0, .WholeMax = 0, .Step = 1, .Label = "Use Instr Env", .Control = Kind::ChoiceBox, .Panel = PanelId::Osc1, .Top = 4, .Left = 325},
    {.Param = {.Index = P(Param::NeverUseInsEnv), .Name = "NeverUseInsEnv", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Specifies to globally disable instrument envelopes for all programs. Overrides InstrEnv."}, .WholeMin = 0, .WholeMax = 0, .Step = 1, .Label = "Never Instr Env", .Control = Kind::ChoiceBox, .Panel = PanelId::Osc1, .Top = 4, .Left = 450},
    {.Param = {.Index = P(Param::PercussionBanks), .Name = "Percussion Banks", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""}, .WholeMin = 0, .WholeMax = 0, .Step = 1, .Label = "Perc?", .Control = Kind::ChoiceBox, .Panel = PanelId::Osc1, .Top = 4, .Left = 224},
    {.Param = {.Index = P(Param::Osc1VModX), .Name = "Osc1VModX", .Kind = ParamKind::Hundredths, .Min = -200, .Max = 200, .Default = 100, .Randomizable = 0, .Hint = "Base of VMod apply for osc amp."}, .WholeMin = 0, .WholeMax = 0, .Step = 1, .Label = "VMod+", .Control = Kind::ValueBox, .Panel = PanelId::Osc1, .Top = 2, .Left = 636},
};
// clang-format on

// Value and choice boxes stand in rows closer than a caption above them needs: their captions
// go to their left, centred on the box (the envelope switches' long captions stay above).
constexpr int32_t kCaptionLeftMiddle = 2 | 32;
bool IsBox(cards::ControlKind Control)
{
    return Control == cards::ControlKind::ValueBox || Control == cards::ControlKind::ChoiceBox;
}

// Levels are stored in thousandths: the default amount of 1000 reaches LevelToLin as 1.0, and the
// limits of -1502 and 1502 as -1.502 and 1.502.
float Gain(float v) { return LevelToLin(v * 0.001f); }

} // namespace

// ---- voice ----

TSamplerOscVoice::TSamplerOscVoice(std::unique_ptr<TDSPSamplerControl> player) : Player(std::move(player))
{
    // Replaces the shared default record, so that the key and velocity NoteStart writes belong to
    // this voice's player alone. The player keeps a plain pointer into the voice, which therefore
    // must not move while the player is in use.
    Player->NoteRecord = &Note;
}

void TSamplerOscVoice::SetInfo(TDSPRateInfo& Record)
{
    TZRPVoice::SetInfo(Record);
    Player->SetInfo(Record);
    Tune.SetInfo(Record);
}

void TSamplerOscVoice::Reset()
{
    TZRPVoice::Reset();
    Player->EndNote();
}

void TSamplerOscVoice::Release()
{
    // The player's zones let go at the note-off's frame of its block, as the voice's envelopes
    // do; a second release in the block keeps the first one's frame.
    const bool waiting = PendingRelease > 0;
    // Both values are taken before the base Release runs, because the test below needs to know
    // whether a release was already waiting before this call.
    const int32_t frame = ReleaseFrame;
    TZRPVoice::Release();
    if (!waiting) Player->NoteOff(frame);
}

void TSamplerOscVoice::NoteStart()
{
    TZRPVoice::NoteStart();
    Note.Key = NoteInfo.Key;
    Note.Velocity = NoteInfo.MidiVelocity;
    // A reused player may still be Released or Finished. ResetPlayState puts it back to Held;
    // without that the next NoteOff would leave the phase as it was, since it moves to Released
    // from Held alone.
    Player->ResetPlayState();
    Player->SetKey(NoteInfo.Key);
    Player->SetVelocity(NoteInfo.MidiVelocity);
    // Just a starting value: VoiceTick sets the pitch again with glide, tuning, bend and
    // modulation worked in.
    Player->SetPitch(float(NoteInfo.Key));
    Player->StartNote();
}

// ---- card ----

TSCSamplerCard2Base::TSCSamplerCard2Base()
{
    cards::SetIdentity(*this, {"Sampler2",
                               "Uses an instrument from the Sampler as an oscillator, with adjustable Filter, LFO and "
                               "Envelope controls.",
                               nullptr, 1278, kOscCardParamCount});
    Kind = cards::kKindInstrument;
    HasEditorFlag = true;
    WantsTimeInfo = true;
    EditorHeight = kEditorHeight;
    OldMaxVoices = 16;
    ProgramChangeSelectsPreset = 1;
    KeepsControllerValues = true;
    SourcePending = 0;
    SequencerCount = 1;
    SeqPitchDestination = kTuneParam;
    FXExtraPanel = kMakeFXPanel;
    // The voice-modulation destinations after entry 0, in the order stored "VMod Dst" values pick them by.
    AddDestRows(*this, kHeadDests);
    // The five rows added above take the entries right after entry 0, and these runs follow them.
    // A row put in between would shift all later entries, and stored destination numbers would
    // then pick something else.
    AddDestRun(*this, kGroupRuns, kArpRuns, kFilterToSeqDests);
    AddDestRun(*this, kGroupRuns, kArpRuns, kSeqTimeToEnvDests);
}

void TSCSamplerCard2Base::PrepareEditor()
{
    TSCSamplerBase::PrepareEditor();
    // Roles get their parameters first and the maps are built further down, so a run that is added
    // has to be placed before the Build calls.
    Roles.PlaceGroups(kGroupRuns);
    for (const RoleRun& r : kRepeatedRuns)
        Roles.PlaceRun(r.Role, r.Count, r.Param);
    if (!FXRolesPlaced) {
        // Spreads each run into one entry per role: role r.Role + i gets parameter r.Param + i. In
        // a run that starts at parameter 342, the third role (i = 2) gets 344. The flag keeps
        // later preparations from writing these entries again.
        for (const RoleRun& r : kFXRuns)
            for (int32_t i = 0; i < r.Count; ++i)
                RoleParam[size_t(r.Role + i)] = int16_t(r.Param + i);
        FXRolesPlaced = true;
    }
    if (!ArpLayerEnabled) {
        for (const RoleRun& r : kArpRuns)
            for (int32_t i = 0; i < r.Count; ++i)
                ArpRoleIndex[size_t(r.Role + i)] = int16_t(r.Param + i);
        ArpLayerEnabled = true;
    }
    BuildZRPParamMap();
    // The callback holds the card's plain pointer, so State must not call it once the card is
    // gone. It leads to ApplyRole, which treats the shaper types apart from the other roles.
    State->RoleApplied = [this](int32_t Role) { ApplyRole(Role); };
    BuildFXParamMap();
    BuildArpParamMap();
    SequencerCount = 1;
    AssignSeq64ParamIndexes(kOscCardFirstSeq64Player, kOscCardFirstSeq64);
    BuildSeq64ParamMap();
}

void TSCSamplerCard2Base::DeclareParameters()
{
    // Must be read before the base call: afterwards the flag could no longer tell a first
    // declaration from a repeated one. ParamInfos itself is tested again after the call, as there
    // may still be no list to fill.
    const bool declared = ParamInfos && ParamInfos->Declared;
    TSCSamplerBase::DeclareParameters();
    if (declared || !ParamInfos) return;
    auto panel = [this](PanelId P) {
        switch (P) {
        case PanelId::Osc1:
            return Ui.Osc1;
        case PanelId::AMod:
            return Ui.AMod;
        case PanelId::PMod:
            return Ui.PMod;
        case PanelId::PitchAttack:
            return Ui.PitchAttack;
        case PanelId::PitchRelease:
            return Ui.PitchRelease;
        default:
            return -1;
        }
    };
    for (const OwnParam& p : kOwnParams) {
        const int32_t index = p.Param.Index;
        TParamInfo& d = ParamInfos->Items[size_t(index)];
        ClearParamInfoControl(d);
        cards::DeclareRangedRow(d, p.Param, p.Param.Name, p.Step, p.WholeMin, p.WholeMax);
        // This switch holds for the whole card, not for one program, which is how it can overrule
        // the program's own envelope switch in ApplyInstrEnvSwitch.
        if (index == kOcNeverInstrEnv) d.ProgramIndependent = 1;
        const bool envControl = index == kOcUseInstrEnv || index == kOcNeverInstrEnv;
        const int32_t at = panel(p.Panel);
        // A parameter that gets no control is declared all the same and keeps its index and stored
        // value. That is the case for the reserved rows, and for both envelope switches when
        // ShowInstrEnvControls is off.
        if (at >= 0 && (!envControl || ShowInstrEnvControls))
            SetParamControl(d, int32_t(p.Control), at, p.Left, p.Top, 0, p.Label,
                            IsBox(p.Control) && !envControl ? kCaptionLeftMiddle : 0);
    }
}

void TSCSamplerCard2Base::LayoutPanels()
{
    TSCSamplerBase::LayoutPanels();
    // Without an editor, or before the panels have been made, there is nothing to place.
    if (!HasEditor() || Ui.Master < 0) return;
    const zrp::PanelBounds b = zrp::LayoutPanels(EditorWidth);
    // Takes a rectangle from the shared layout and moves it right by kSubPanelShift, so a panel
    // laid out at left 8 ends up at 108. Top, width and height are kept.
    auto shift = [this](int32_t I, const zrp::PanelRect& R) {
        SetPanelBounds(I, int16_t(R.Left + kSubPanelShift), int16_t(R.Top), int16_t(R.Width), int16_t(R.Height));
    };
    shift(Ui.AMod, b.AMod);
    shift(Ui.PMod, b.PMod);
    shift(Ui.PitchAttack, b.PitchAttack);
    shift(Ui.PitchRelease, b.PitchRelease);
}

std::unique_ptr<TVORNVoice> TSCSamplerCard2Base::MakeVoice(std::unique_ptr<TDSPSamplerControl> Player,
                                                           const VoiceSelection& Selection)
{
    // The sampler and PresetByIndex go in before the source is resolved, since ApplyPendingSource
    // needs to know where to look. SetSource does no search of its own; it only stores the
    // selection and marks it pending.
    Player->ChannelParams = &ChannelParams;
    Player->Sampler = Selection.Sampler;
    Player->PresetByIndex = Selection.PresetByIndex;
    Player->SetSource(Selection.Bank, Selection.Program, Selection.Percussion, Selection.OwnBank);
    // Resolved here, on the thread that builds the pool: a note start then finds its zones
    // without allocating on the audio thread.
    Player->ApplyPendingSource();
    Player->Reserve(PlayRoom);
    // The voice takes over the player, and its constructor points the player at the voice's own
    // note record. Until then the player reads the shared default record.
    return std::make_unique<TSamplerOscVoice>(std::move(Player));
}

// ---- parameters ----

void TSCSamplerCard2Base::PushShaperTypes(TDSPSynthVoice& V, bool Left)
{
    // Making a shaper allocates: only a type that differs is made again.
    auto put = [](TDSPMultiShaper1& Shaper, int32_t Type) {
        // The setting is clamped for the comparison only; SetType receives it as it stands.
        if (Shaper.Type != std::clamp(Type, 0, dsp::kMaxShaperType)) Shaper.SetType(float(Type));
    };
    const zrp::ShaperSettings& s = State->Shaper;
    // Shaper1 takes the left type and Shaper2 the right one. When only the right type changed,
    // Left is false and Shaper1 is looked at again just in channel mode 1.
    if (Left || s.ChannelMode == 1) put(V.Shaper1, s.TypeL);
    put(V.Shaper2, s.TypeR);
}

void TSCSamplerCard2Base::ApplyRole(int32_t Role)
{
    // These two shaper roles carry the types. They are kept away from PushVoiceRole, because a
    // type has to pass the comparison in PushShaperTypes before a shaper is made again. The first
    // of the two also updates the left side.
    if (Role != zrp::kRoleShaper + 2 && Role != zrp::kRoleShaper + 5) {
        PushVoiceRole(Role);
        return;
    }
    ForEachVoice([&](TDSPSynthVoice& v) { PushShaperTypes(v, Role == zrp::kRoleShaper + 2); });
}

void TSCSamplerCard2Base::InitVoice(TVORNVoice& Voice)
{
    TSCSamplerBase::InitVoice(Voice);
    // A new voice has shapers of its own, so both sides are brought to the current types. A voice
    // of another class, or a card that has no State yet, is passed over.
    if (auto* v = dynamic_cast<TDSPSynthVoice*>(&Voice); v && State) PushShaperTypes(*v, true);
}

void TSCSamplerCard2Base::Retune(TSamplerOscVoice& V)
{
    V.Tune.SetTranspose(float(GetParameterInt(kOcTune)));
    // Cents to semitones: a fine tune of 50 becomes 0.5.
    V.Tune.SetFine(float(GetParameterInt(kOcFine)) * 0.01f);
    V.Tune.SetKey(float(SongKey));
    V.Tune.SetDiatonic(GetParameterInt(kOcDiatonic) > 0 ? 1.0f : 0.0f);
    // Runs the tuner once at the sounding key, so its output already fits the new settings before
    // the next VoiceTick feeds it the full pitch.
    V.Tune.InputValue = float(V.SoundingKey);
    V.Tune.Process();
}

void TSCSamplerCard2Base::ApplyInstrEnvSwitch()
{
    // The card-wide switch wins. With the defaults (use 1, never 0) the instrument's envelope
    // plays; with never at 1 it is ignored even while use is 1, and with use at 0 it is ignored in
    // any case.
    const uint8_t ignore = GetParameterInt(kOcNeverInstrEnv) == 1 || GetParameterInt(kOcUseInstrEnv) == 0 ? 1 : 0;
    EachOscVoice([&](TSamplerOscVoice& v) { v.Player->SetIgnoreInstrEnv(ignore); });
}

void TSCSamplerCard2Base::ParameterChanged(int32_t I)
{
    TSCSamplerBase::ParameterChanged(I);
    // The base class sees every index first; one that is outside the list must not reach the
    // GetParameter call below.
    if (!ValidParameter(I)) return;
    const float v = GetParameter(I);
    const float S = float(std::max(Info->SamplesPerMs, 0));
    // Turns a time in timecents into samples, along with its reciprocal. The default of -3986 is
    // about 100 ms, which at 48 samples per millisecond makes 4800 samples. If the length comes
    // out as 0, VoiceTick goes straight to the end value and does not use the reciprocal.
    auto length = [&](float& Length, float& Recip) {
        Length = float(TimecentsToMsInt(v)) * S;
        Recip = ReciprocalF(Length);
    };
    switch (I) {
    case kOcInterpQuality: {
        // Clamped before the conversion, because a value such as 256 would otherwise wrap round to
        // 0 in eight bits.
        const uint8_t q = uint8_t(std::clamp(GetParameterInt(I), 0, 255));
        EachOscVoice([&](TSamplerOscVoice& x) { x.Player->SetInterpolation(q); });
        break;
    }
    case kOcAmount:
        OscAmount = Gain(v);
        break;
    case kOcPan:
        // Maps 0..127 to 0..1. The default of 64 gives about 0.504, a touch to the right of the
        // exact middle.
        PanValue = float(GetParameterInt(I)) * (1.0f / 127.0f);
        break;
    case kOcBank:
    case kOcProgram:
    case kOcPercussion:
        // ReceiveMidi lowers the flag while it sets bank and program one after the other, so that
        // the pair is applied once and not in halves.
        if (ApplyOnParameterChange) ApplyProgramSelection();
        break;
    case kOcTune:
    case kOcFine:
    case kOcDiatonic:
        // Nothing is cached on the card for these three; each voice's tuner gets all the settings
        // again.
        EachOscVoice([&](TSamplerOscVoice& x) { Retune(x); });
        break;
    case kOcToEnv1:
        OscToEnv1 = Gain(v);
        break;
    case kOcToEnv1 + 1:
        OscToEnv2 = Gain(v);
        break;
    case kOcAmpLfo1:
        AmpLfo1 = Gain(v);
        break;
    case kOcAmpLfo1 + 1:
        AmpLfo2 = Gain(v);
        break;
    case kOcAmpLfo1 + 2:
        AmpLfo3 = Gain(v);
        break;
    case kOcPitchLfo1:
        PitchLfo1 = Gain(v);
        break;
    case kOcPitchLfo1 + 1:
        PitchLfo2 = Gain(v);
        break;
    case kOcPitchLfo1 + 2:
        PitchLfo3 = Gain(v);
        break;
    case kOcPitchEnv1:
        // Semitones per unit of envelope travel: a setting of 100 gives 30. With a sustain of 0.5,
        // an envelope still at 0 pulls the pitch down by 15 semitones, and the offset is gone once
        // sustain is reached.
        PitchEnv1 = float(GetParameterInt(I)) * 0.3f;
        break;
    case kOcPitchEnv1 + 1:
        PitchEnv2 = float(GetParameterInt(I)) * 0.3f;
        break;
    case kOcPattStart:
        PitchAttackStart = v;
        break;
    case kOcPattEnd:
        PitchAttackEnd = v;
        break;
    case kOcPattTime:
        length(PitchAttackLength, PitchAttackRecip);
        break;
    case kOcPrelEnd:
        PitchReleaseEnd = v;
        break;
    case kOcPrelTime:
        length(PitchReleaseLength, PitchReleaseRecip);
        break;
    case kOcScaleTune:
        // 100 cents per key give a factor of 1, where neighbouring keys lie a semitone apart; 50
        // gives quarter tones, and 0 puts every key on the same pitch.
        OscScaleFactor = v * 0.01f;
        break;
    case kOcRootKey:
        OscRootKey = v;
        break;
    case kOcUseInstrEnv:
    case kOcNeverInstrEnv:
        ApplyInstrEnvSwitch();
        break;
    case kOcVModX:
        VModBase = float(GetParameterInt(I)) * 0.01f;
        break;
    default:
        break;
    }
}

void TSCSamplerCard2Base::SetInfo(TDSPRateInfo& Record)
{
    TSCSamplerBase::SetInfo(Record);
    // The two pitch ramps are kept in samples, so a new rate calls for new lengths. The factors
    // taken from the other parameters do not depend on the rate.
    ParameterChanged(kOcPattTime);
    ParameterChanged(kOcPrelTime);
}

void TSCSamplerCard2Base::KeyChanged()
{
    TSCSamplerBase::KeyChanged();
    // One call is enough: the three tuning parameters share a case that runs Retune, which reads
    // SongKey afresh for each voice.
    ParameterChanged(kOcDiatonic);
}

void TSCSamplerCard2Base::UpgradeProgram(int32_t Program, int32_t V)
{
    // Copied from the end, so the overlapping runs are safe.
    if (V < 19)
        CopyProgramParameters(Program, kOscCardOldSeq64, kOscCardParamCount - kOscCardFirstSeq64Player,
                              kOscCardFirstSeq64Player);
    TSCSamplerBase::UpgradeProgram(Program, V);
    // Puts an inclusive range of parameters back to their defaults. The steps below go from old
    // versions to newer ones and add up: a program of version 4 takes all of them, one of version
    // 20 just the last three.
    auto reset = [&](ParamAt First, ParamAt Last) {
        for (int32_t p = First; p <= Last; ++p)
            ResetParameterInProgram(Program, p);
    };
    // Gives the parameter of a continuation role by its distance from the first role of the run:
    // kRoleEnvContAmt itself sits at 687, and the run's last role at 693.
    const auto cont = [](int32_t Role) { return InRun(Run::EnvContAmt, kRoleEnvContAmt, Role); };
    const ParamAt optional = Run::FXOptional;
    // The stored root key drops by four semitones: 64 becomes 60, today's default.
    if (V < 5) IncProgramParameter(Program, kOcRootKey, -4);
    if (V < 7) SetProgramParameter(Program, kOcInterpQuality, 0.0f);
    if (V < 12) reset(optional, optional + 1);
    if (V < 19) {
        reset(cont(kRoleEnvContAmt), cont(kRoleLegatoMode));
        // Starts right after Osc1VModX at 695 and stops short of the first step-sequencer player,
        // so that the values copied there above are kept.
        reset(ParamAt(Run::VModX) + 1, ParamAt(Run::Seq64Players) - 1);
    }
    if (V < 24) reset(Run::XnnMode, Run::XnnMode);
    if (V < 26) reset(Run::VModX, Run::VModX);
    if (V < 27) reset(cont(kRoleEnvContXFadeLen), cont(kRoleEnvContXFadeLen));
}

// ---- selection ----

void TSCSamplerCard2Base::ApplyProgramSelection()
{
    if (SelectionLeftToBlock()) return;
    SelectedProgram = GetParameterInt(kOcProgram);
    SelectedBank = GetParameterInt(kOcBank);
    Percussion = GetParameterInt(kOcPercussion) > 0 ? 1 : 0;
    SourcePending = 1;
    // Outside rendering the selection waits for the next block: a sound never changes mid-block.
    if (Processing) {
        // Polyphony comes first, so that ApplySource reaches the voices as that call leaves them.
        // Process keeps the same order.
        ApplyPolyphony();
        ApplySource();
    }
}

void TSCSamplerCard2Base::ApplySource()
{
    if (!SourcePending) return;
    SourcePending = 0;
    const int32_t n = BankNumberForVoices();
    // Remembers which sampler the players were given. Process compares it with the current one and
    // asks for the source again after a switch.
    PlayersSampler = Sampler;
    EachOscVoice([&](TSamplerOscVoice& v) {
        v.Player->Sampler = Sampler;
        v.Player->TickCount = -1;
        // Hands over the selection only. Each player is left with a pending source and finds its
        // zones or sample later.
        v.Player->SetSource(SelectedBank, SelectedProgram, Percussion, n);
    });
    PublishSelection();
    SourceApplied();
}

void TSCSamplerCard2Base::SourceApplied()
{
    TSCSamplerBase::SourceApplied();
    RefreshParameter(kOcBank, false);
    RefreshParameter(kOcProgram, false);
}

void TSCSamplerCard2Base::EachPlayer(const std::function<void(TDSPSamplerControl&)>& fn)
{
    EachOscVoice([&](TSamplerOscVoice& v) { fn(*v.Player); });
}

void TSCSamplerCard2Base::SetStartPositionAll(float fraction)
{
    EachOscVoice([&](TSamplerOscVoice& v) { v.Player->SetStartPosition(fraction); });
}

void TSCSamplerCard2Base::NotifySource(int32_t bank, int32_t program, int32_t value)
{
    // Both the bank and the program must match the selection; news about any other source does not
    // concern these players.
    if (bank != SelectedBank || program != SelectedProgram) return;
    EachOscVoice([&](TSamplerOscVoice& v) { v.Player->SourceNotify(value); });
}

void TSCSamplerCard2Base::ReceiveMidi(const TCardMidiEvent& Event)
{
    if (Event.Kind != kProgramChange || !ProgramChangeSelectsPreset) {
        TSCSamplerBase::ReceiveMidi(Event);
        return;
    }
    // An event without a valid bank or program is dropped before the lock is taken and before the
    // sounding notes are touched.
    if (Event.Value < 0 || Event.Number < 0) return;
    {
        cards::PluginLock lock(*this);
        // Whatever fails below, parameter changes apply again afterwards.
        struct Restore {
            // A reference to the card's own flag. The destructor sets it to 1 on every way out of
            // the block, whatever it held before.
            uint8_t& Flag;
            ~Restore() { Flag = 1; }
        } restore{ApplyOnParameterChange};
        ApplyOnParameterChange = 0;
        AllNotesOff(0);
        // Brings the bank into 0..127, the parameter's range: 130 becomes 2.
        SelectedBank = Event.Number >= 128 ? Event.Number % 128 : Event.Number;
        SelectedProgram = Event.Value;
        // With the flag lowered these two calls only store the values. Otherwise the new bank
        // would first be applied together with the old program.
        SetParameter(kOcBank, float(SelectedBank));
        SetParameter(kOcProgram, float(SelectedProgram));
        ApplyProgramSelection();
    }
    // The host is told once the block above has ended, when the lock is released and the flag is
    // raised again.
    CallHost(kHostParameterChanged, float(kOcBank));
    CallHost(kHostParameterChanged, float(kOcProgram));
}

// ---- rendering ----

void TSCSamplerCard2Base::VoiceTick(TDSPSynthVoice& Voice)
{
    auto& V = static_cast<TSamplerOscVoice&>(Voice);
    const auto& acc = State->ModAccumulator;
    // An index past the end of the accumulator reads as no modulation. A negative one does too, as
    // the conversion to size_t makes it very large.
    auto mod = [&](int32_t P) { return size_t(P) < acc.size() ? acc[size_t(P)] : 0.0f; };
    const std::array<float, 3>& L = ModSources.Values.Lfo;
    const float* W = ChannelValues;
    // Modulation scales the pan position: from 0.5, a modulation of 1 reaches 1.0 (right only) and
    // -1 reaches 0 (left only). The clamp keeps both channel gains from taking the opposite sign.
    const float p = std::clamp((1.0f + mod(kOcPan)) * PanValue, 0.0f, 1.0f);
    // The LFOs add to the amount, and the wheel-derived values deepen the first two of them. The
    // sum is then scaled by the modulation base. An amount of 1 with a depth of 0.5 at LFO value 1
    // gives 1.5, and at centre pan each side gets 0.75.
    const float c = (OscAmount + (AmpLfo1 + W[kW159]) * L[0] + (AmpLfo2 + W[kW158]) * L[1] + AmpLfo3 * L[2]) *
                    (VModBase + mod(kOcAmount));
    V.RightGain = p * c;
    V.LeftGain = (1.0f - p) * c;
    const float key = float(V.SoundingKey);
    const float g = zrp::Ramp(V.GlideFromKey, key, V.Age, int32_t(State->GlideSamples));
    // A straight line from start to end offset in semitones. From -12 to 0 over 4800 samples, a
    // voice of age 2400 is at -6. Testing the length first keeps the line from running past its
    // end.
    float a = V.Age >= PitchAttackLength
                  ? PitchAttackEnd
                  : PitchAttackStart + float(V.Age) * PitchAttackRecip * (PitchAttackEnd - PitchAttackStart);
    // The release offset is added to whatever the attack has reached, so the pitch does not jump
    // at the note-off. With an end of -12 and 4800 samples, 1200 samples into the release add -3.
    if (V.State == kVoiceReleased) {
        const float r = float(V.ReleaseAge);
        a += r >= PitchReleaseLength ? PitchReleaseEnd : PitchReleaseEnd * r * PitchReleaseRecip;
        // Moved on after use, by one millisecond of samples per tick, so the current tick still
        // sees the age before this step.
        V.ReleaseAge += Info->SamplesPerMs;
    }
    V.Tune.InputValue = g + mod(kOcTune) + mod(11) + a + TotalTune;
    V.Tune.Process();
    V.GlidePitch = key;
    // The envelopes render plain levels: their level factor is 1.
    V.PitchTune = V.Tune.OutputValue;
    // Measured from the sustain level: the offset shrinks to zero as the envelope settles, and the
    // held note arrives at its own pitch. These values stay in the voice so that PlayerPitch can
    // be worked out again inside a block.
    V.PitchD1 = V.Envelope1.OutputValue - V.Envelope1.EffectiveSustain;
    V.PitchD2 = V.Envelope2.OutputValue - V.Envelope2.EffectiveSustain;
    V.PitchScale = mod(kOcScaleTune);
    V.PitchLfo = L;
    V.Player->SetPitch(PlayerPitch(V));
}

// Combines what the last VoiceTick left in the voice with the card's present bend and wheel
// values. It changes nothing, so VoiceOscillators can call it several times for one block, once
// for each controller position.
float TSCSamplerCard2Base::PlayerPitch(const TSamplerOscVoice& V) const
{
    const std::array<float, 3>& L = V.PitchLfo;
    const float* W = ChannelValues;
    const float n1 = V.PitchTune + PitchBendSemitones + V.PitchD1 * PitchEnv1 + V.PitchD2 * PitchEnv2;
    // Scales the distance from key 60 and places the result on the root key. A pitch of 72 at
    // factor 0.5 lies 6 semitones above the root, so 66 with a root of 60.
    const float n2 = (1.0f + V.PitchScale) * OscScaleFactor * (n1 - 60.0f) + OscRootKey;
    const float m = (PitchLfo1 + W[kW153]) * L[0] + (PitchLfo2 + W[kW152]) * L[1] + PitchLfo3 * L[2];
    // Method 1 adds the LFO sum in semitones, so the vibrato is equally wide for every note.
    // Otherwise the sum is added in hertz, which moves low notes by more semitones than high ones.
    if (State->PitchMethod == 1) return n2 + m;
    // A frequency swept below zero would have no note; the lowest audible one stands in.
    const float hz = std::max(FastNoteToHz(n2) + zrp::kPmHzPerUnit * m, 1.0f);
    return FastHzToNote(hz);
}

void TSCSamplerCard2Base::VoiceOscillators(TDSPSynthVoice& Voice, float* L, float* R, int32_t S)
{
    auto& V = static_cast<TSamplerOscVoice&>(Voice);
    TDSPSamplerControl& p = *V.Player;
    // The player renders the whole block at the first sub-block, at the pitch of the last tick
    // and, from each controller inside the block, at the pitch with its values.
    if (V.BlockRead == 0) {
        // The pitch changes must be in the player before RenderBlock, which plays the whole block
        // in one go. A change entered later would wait for the next block.
        BendAtKeptFrames(p, V.Delay.Frames(), [&] { return PlayerPitch(V); });
        p.RenderBlock();
    }
    // Envelope levels are taken anew for each sub-block, while the channel gains are those of the
    // voice's last tick.
    const float k = V.Envelope1.OutputValue * OscToEnv1 + V.Envelope2.OutputValue * OscToEnv2;
    const float gl = V.LeftGain * k, gr = V.RightGain * k;
    const float* w = p.WorkBuffer.data();
    // Limits the copy to what the player's block still holds. With 44 frames in the block, 32 of
    // them read and 16 wanted, 12 are copied and the last 4 are filled with silence.
    const int32_t available = std::clamp(p.WorkFrames() - V.BlockRead, 0, S);
    for (int32_t j = 0; j < available; ++j) {
        const int32_t f = V.BlockRead + j;
        // Overwrites the output and does not add to it; the frames past the copy must therefore be
        // zeroed below, or old samples would sound.
        L[j] = gl * w[2 * f];
        R[j] = gr * w[2 * f + 1];
    }
    std::fill(L + available, L + S, 0.0f);
    std::fill(R + available, R + S, 0.0f);
    V.BlockRead += S;
    // Going back to 0 is what makes the next call render a new block. With 48 frames in sub-blocks
    // of 16, the position runs 0, 16, 32 and then returns to 0.
    if (V.BlockRead >= Frames()) V.BlockRead = 0;
}

void TSCSamplerCard2Base::Process()
{
    ApplyPolyphony();
    // A sampler attached or swapped since the last block leaves the players pointing at the old
    // one; marking the source pending makes ApplySource hand them the new one before anything
    // renders.
    if (PlayersSampler != Sampler) SourcePending = 1;
    ApplySource();
    RenderZRPBlock<TSamplerOscVoice>();
}

bool TSCSamplerCard2Base::ProcessBlock() { return ProcessInstrumentBlock(); }

// ---- the two cards ----

namespace {

class TRizudUdivInstrument final : public TSCSamplerCard2Base {
public:
    TRizudUdivInstrument()
    {
        SetUniqueId('S', 'm', '2', 'P');
        HelpContext = 4100;
    }
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override
    {
        const VoiceSelection selection = SelectionForVoices();
        auto player = std::make_unique<TDSPSamplerInstr>();
        // Set before MakeVoice, which resolves the source at once and would otherwise do so with
        // the player's default preset mode.
        player->PresetMode = selection.PresetMode;
        return MakeVoice(std::move(player), selection);
    }
};

} // namespace

namespace wavesynth {
namespace {

class TRizudUdivInstrument final : public TSCSamplerCard2Base {
public:
    TRizudUdivInstrument()
    {
        // Has to be off before the parameters are declared. The two envelope switches then exist
        // with their usual indexes but show no control.
        ShowInstrEnvControls = 0;
        // Runs after the base constructor and so replaces the name and description given there.
        cards::SetIdentity(*this, {"WaveSynth",
                                   "Uses a sample from a bank loaded in the sampler as an oscillator, then adds "
                                   "adjustable Filter, LFO and Envelope controls.",
                                   "SmWP", 1279, 0});
    }
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override
    {
        return MakeVoice(std::make_unique<TDSPSamplerSample>(), SelectionForVoices());
    }
    void DeclareParameters() override
    {
        const bool declared = ParamInfos && ParamInfos->Declared;
        TSCSamplerCard2Base::DeclareParameters();
        if (declared || !ParamInfos) return;
        // The base has just declared this index as a patch choice box. Its control is cleared and
        // the parameter declared again as a sample picked from a dialog. The index stays the same,
        // so the selection code of the base serves both cards.
        TParamInfo& d = ParamInfos->Items[size_t(kOcProgram)];
        ClearParamInfoControl(d);
        InitParamInfo(kKindSample, d, "OSC1 Sample", 0, 0, 0, 512, "Sample from bank samples table.");
        if (Ui.Osc1 >= 0) SetParamControl(d, int32_t(cards::ControlKind::ChoiceDialog), Ui.Osc1, 140, 4, 0, "Wave", 0);
    }
};

} // namespace
} // namespace wavesynth

// The card is created here and only its handle is passed on; nothing in this function keeps or
// frees the object.
TDSPPLuginX** smp::Sampler2RizudUdivMain() { return (new TRizudUdivInstrument)->GetHandle(); }
// The qualifier picks the sample card; the same class name without it is the instrument card
// above.
TDSPPLuginX** smp::WaveSynthRizudUdivMain() { return (new wavesynth::TRizudUdivInstrument)->GetHandle(); }

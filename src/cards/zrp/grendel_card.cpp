/*
 * Renders a two-oscillator phase-modulation voice: the second oscillator's wave is read up to
 * three times per sample as modulators 1 to 3, and the first oscillator is read at the phase they
 * bend. The tables at the top fix where the engine's roles and the card's own parameters sit; the
 * constructor hands them to the shared base and appends the modulation destinations.
 * ParameterChanged turns stored values into the linear depths, envelope amounts and route that the
 * audio code reads. On the audio side VoiceTick sets the phase increment, then VoiceOscillators
 * ramps five gains and runs a loop specialised for the route and the two waves. Phase and ramps
 * live in the voice, so consecutive sub-blocks join without a jump.
 */
#include "cards/zrp/grendel_card.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "cards/zrp/rack_runs.h"
#include "cards/zrp/zrp_dest_runs.h"
#include "cards/zrp/zrp_family.h"
#include "dsp/computed_oscillators.h"
#include "dsp/param_name_tables.h"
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

constexpr int32_t kHelpContext = 1322;
constexpr uint32_t kRandomizeMenu = 63;

// Where the card's runs of engine roles start.
enum class Run : int32_t {
    // Each value is the parameter index where a run begins. Programs store their values by index,
    // so moving a run also needs a matching step in UpgradeProgram, as the move from 719 to 759
    // has.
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
    Env1Amp = 114,
    Env2Amp = 115,
    Env1Curve = 116,
    Env2Curve = 117,
    Env1ScaleBy = 118,
    Env2ScaleBy = 119,
    Env2Delay = 120,
    Env1ScaleTo = 121,
    Env2ScaleTo = 122,
    Lfo1Timing = 127,
    Lfo2Timing = 132,
    Lfo3Timing = 137,
    Filter1Right = 142,
    Filter2Right = 152,
    ShaperRight = 162,
    Matrix1On = 166,
    Matrix1Rows = 167,
    SeqOwn = 233,
    FXEffects = 371,
    Env1Speed = 663,
    Env2Speed = 664,
    SeqShared = 665,
    FXOutput = 685,
    KeyVol = 708,
    XnnMode = 714,
    FXOptional = 715,
    EnvContAmt = 719,
    // Two leading values and five envelopes of 15 fill 759..835, which is why the sequencer
    // players begin at 836.
    OscEnvs = 759,
    OscXFade = kGrendelXFade,
    Seq64Players = 836,
    Seq64 = 1323,
};
constexpr auto kGroupRuns = EngineGroupRuns<Run, 11>(CrossFadeMasterRuns<Run>());
constexpr int32_t kOscEnvs = 5;
constexpr auto kFXRuns = RackFXRuns({.Effects = Run::FXEffects, .Output = Run::FXOutput, .Optional = Run::FXOptional});
constexpr auto kArpRuns = SequencerRuns({.Own = Run::SeqOwn, .Shared = Run::SeqShared});

// Filled by position, so the entries must keep the order of the struct's fields. The braced entry
// describes the oscillator envelope run as first role, length and first parameter index.
const TwoOscFMLayout kLayout{
    kGrendelParamCount, kGroupRuns,    {kRoleOscEnvGlobal + 2, 2 + kOscEnvs* kOscEnvRoles, Run::OscEnvs},
    kOscEnvs,           kFXRuns,       kArpRuns,
    Run::Seq64Players,  Run::Seq64,    kGrendelScaleTune,
    kGrendelKeyToFM,    kGrendelFMAmt, kGrendelVModX};

// The voice-modulation destinations by name.
enum class Dest : int16_t {
    // The values are parameter indexes, the same ones VoiceOscillators passes to Mod for the
    // depths and envelope amounts.
    M1D = kGrendelDepth,
    M2D = kGrendelDepth + 1,
    M3D = kGrendelDepth + 2,
    M1E1 = kGrendelEnv1Amount,
    M2E1 = kGrendelEnv1Amount + 1,
    M3E1 = kGrendelEnv1Amount + 2,
    M1E2 = kGrendelEnv1Amount + 3,
    M2E2 = kGrendelEnv1Amount + 4,
    M3E2 = kGrendelEnv1Amount + 5,
    XFade = kGrendelXFade,
    FMAmt = kGrendelFMAmt,
};

using DestRow = DestRowOf<Dest>;

// The card's own destinations before, between or after the shared runs.
constexpr DestRow kMidDests[] = {
    {Dest::M1D, "M1D"},   {Dest::M2D, "M2D"},   {Dest::M3D, "M3D"},   {Dest::M1E1, "M1E1"}, {Dest::M2E1, "M2E1"},
    {Dest::M3E1, "M3E1"}, {Dest::M1E2, "M1E2"}, {Dest::M2E2, "M2E2"}, {Dest::M3E2, "M3E2"},
};
// Kept apart from kMidDests because a shared run of destinations has to be added between the two.
constexpr DestRow kTailDests[] = {
    {Dest::XFade, "XFade"},
    {Dest::FMAmt, "FM-Amt"},
};

constexpr const char* kVModHint = "Base of VMod apply for osc amp.";
constexpr const char* kDepthHint = "Modulator depth";
constexpr const char* kEnvHint = "Amount of envelope to apply to modulator";
constexpr OwnPanel M = OwnPanel::Mod;

// The card's own parameters by name.
enum class Param : int32_t {
    FMRoute = kGrendelRoute,
    // The nine modulator amounts must stay consecutive and in this order, three depths, three for
    // envelope 1 and three for envelope 2: ParameterChanged finds the modulator from the offset
    // modulo 3.
    Mod1Depth = kGrendelDepth,
    Mod2Depth = kGrendelDepth + 1,
    Mod3Depth = kGrendelDepth + 2,
    Mod1Env1 = kGrendelEnv1Amount,
    Mod2Env1 = kGrendelEnv1Amount + 1,
    Mod3Env1 = kGrendelEnv1Amount + 2,
    Mod1Env2 = kGrendelEnv1Amount + 3,
    Mod2Env2 = kGrendelEnv1Amount + 4,
    Mod3Env2 = kGrendelEnv1Amount + 5,
    // Scale tune and root key alternate by oscillator, so the root keys are at offsets 1 and 3,
    // where UpgradeProgram shifts them.
    Osc1ScaleTune = kGrendelScaleTune,
    Osc1RootKey = kGrendelScaleTune + 1,
    Osc2ScaleTune = kGrendelScaleTune + 2,
    Osc2RootKey = kGrendelScaleTune + 3,
    Osc1WaveBank = kGrendelWaveBank,
    Osc2WaveBank = kGrendelWaveBank + 1,
    KeyToFM = kGrendelKeyToFM,
    FMAmt = kGrendelFMAmt,
    Osc1VModX = kGrendelVModX,
    Osc2VModX = kGrendelVModX + 1,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// Declared in this order: the amplitude bases come before the two-oscillator set.
// clang-format off
constexpr OwnParam kVModRows[] = {
    {.Param = {.Index = P(Param::Osc1VModX), .Name = "Osc1VModX", .Kind = ParamKind::Hundredths, .Min = -200, .Max = 200, .Default = 100, .Randomizable = 0, .Hint = kVModHint}, .LegacyMin = -200, .LegacyMax = 200, .LegacyCode = 0, .Control = Kind::ValueBox, .Label = "VMod+", .Panel = OwnPanel::Osc1, .Look = Look::Left, .Top = 2, .Left = 308, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Osc2VModX), .Name = "Osc2VModX", .Kind = ParamKind::Hundredths, .Min = -200, .Max = 200, .Default = 100, .Randomizable = 0, .Hint = kVModHint}, .LegacyMin = -200, .LegacyMax = 200, .LegacyCode = 0, .Control = Kind::ValueBox, .Label = "VMod+", .Panel = OwnPanel::Osc2, .Look = Look::Left, .Top = 2, .Left = 308, .LabelFlag = 0},
};
// clang-format on
// clang-format off
constexpr OwnParam kOwn[] = {
    {.Param = {.Index = P(Param::Osc1ScaleTune), .Name = "Osc1ScaleTune", .Kind = ParamKind::Number, .Min = -1200, .Max = 1200, .Default = 100, .Randomizable = 0, .Hint = "Scaletune in cents"}, .LegacyMin = -1200, .LegacyMax = 1200, .LegacyCode = 0, .Control = Kind::ValueBox, .Label = "Scale", .Panel = OwnPanel::Osc1, .Look = Look::Left, .Top = 42, .Left = 130, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Osc1RootKey), .Name = "Osc1RootKey", .Kind = ParamKind::Number, .Min = 0, .Max = 127, .Default = 60, .Randomizable = 0, .Hint = "Osc1 Root Key"}, .LegacyMin = 0, .LegacyMax = 127, .LegacyCode = 0, .Control = Kind::ValueBox, .Label = "RootKey", .Panel = OwnPanel::Osc1, .Look = Look::Left, .Top = 56, .Left = 130, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Osc2ScaleTune), .Name = "Osc2ScaleTune", .Kind = ParamKind::Number, .Min = -1200, .Max = 1200, .Default = 100, .Randomizable = 0, .Hint = "Scaletune in cents"}, .LegacyMin = -1200, .LegacyMax = 1200, .LegacyCode = 0, .Control = Kind::ValueBox, .Label = "Scale", .Panel = OwnPanel::Osc2, .Look = Look::Left, .Top = 42, .Left = 130, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Osc2RootKey), .Name = "Osc2RootKey", .Kind = ParamKind::Number, .Min = 0, .Max = 127, .Default = 60, .Randomizable = 0, .Hint = "Osc2 Root Key"}, .LegacyMin = 0, .LegacyMax = 127, .LegacyCode = 0, .Control = Kind::ValueBox, .Label = "RootKey", .Panel = OwnPanel::Osc2, .Look = Look::Left, .Top = 56, .Left = 130, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Osc1WaveBank), .Name = "Osc1WaveBank", .Kind = ParamKind::InstrumentKind, .Min = 0, .Max = 256, .Default = 0, .Randomizable = 0, .Hint = "Osc wavebank select."}, .LegacyMin = 0, .LegacyMax = 256, .LegacyCode = 0, .Control = Kind::ChoiceBox, .Label = "Bank", .Panel = OwnPanel::Osc1, .Look = Look::Left, .Top = 2, .Left = 218, .LabelFlag = 0},
    {.Param = {.Index = P(Param::Osc2WaveBank), .Name = "Osc2WaveBank", .Kind = ParamKind::InstrumentKind, .Min = 0, .Max = 256, .Default = 0, .Randomizable = 0, .Hint = "Osc wavebank select."}, .LegacyMin = 0, .LegacyMax = 256, .LegacyCode = 0, .Control = Kind::ChoiceBox, .Label = "Bank", .Panel = OwnPanel::Osc2, .Look = Look::Left, .Top = 2, .Left = 218, .LabelFlag = 0},
    {.Param = {.Index = P(Param::FMRoute), .Name = "FM Route", .Kind = ParamKind::FMAlgorithm, .Min = 0, .Max = 4, .Default = 0, .Randomizable = 1, .Hint = "States the order in which the modulators are applied"}, .LegacyMin = 0, .LegacyMax = 4, .LegacyCode = 0, .Control = Kind::ChoiceBox, .Label = "Route", .Panel = M, .Look = Look::Left, .Top = 4, .Left = 186, .LabelFlag = 1},
    {.Param = {.Index = P(Param::Mod1Depth), .Name = "Mod1 Depth", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 1, .Hint = kDepthHint}, .LegacyMin = -127, .LegacyMax = 127, .LegacyCode = 6, .Control = Kind::Knob, .Label = "M1", .Panel = M, .Look = Look::Plain, .Top = 46, .Left = 8, .LabelFlag = 2},
    {.Param = {.Index = P(Param::Mod2Depth), .Name = "Mod2 Depth", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 1, .Hint = kDepthHint}, .LegacyMin = -127, .LegacyMax = 127, .LegacyCode = 6, .Control = Kind::Knob, .Label = "M2", .Panel = M, .Look = Look::Plain, .Top = 46, .Left = 70, .LabelFlag = 2},
    {.Param = {.Index = P(Param::Mod3Depth), .Name = "Mod3 Depth", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 1, .Hint = kDepthHint}, .LegacyMin = -127, .LegacyMax = 127, .LegacyCode = 6, .Control = Kind::Knob, .Label = "M3", .Panel = M, .Look = Look::Plain, .Top = 46, .Left = 132, .LabelFlag = 2},
    {.Param = {.Index = P(Param::Mod1Env1), .Name = "Mod1->Env1", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 1, .Hint = kEnvHint}, .LegacyMin = -127, .LegacyMax = 127, .LegacyCode = 6, .Control = Kind::Knob, .Label = "M1-E1", .Panel = M, .Look = Look::Plain, .Top = 46, .Left = 216, .LabelFlag = 2},
    {.Param = {.Index = P(Param::Mod2Env1), .Name = "Mod2->Env1", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 1, .Hint = kEnvHint}, .LegacyMin = -127, .LegacyMax = 127, .LegacyCode = 6, .Control = Kind::Knob, .Label = "M2-E1", .Panel = M, .Look = Look::Plain, .Top = 46, .Left = 340, .LabelFlag = 2},
    {.Param = {.Index = P(Param::Mod3Env1), .Name = "Mod3->Env1", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 1, .Hint = kEnvHint}, .LegacyMin = -127, .LegacyMax = 127, .LegacyCode = 6, .Control = Kind::Knob, .Label = "M3-E1", .Panel = M, .Look = Look::Plain, .Top = 46, .Left = 464, .LabelFlag = 2},
    {.Param = {.Index = P(Param::Mod1Env2), .Name = "Mod1->Env2", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 1, .Hint = kEnvHint}, .LegacyMin = -127, .LegacyMax = 127, .LegacyCode = 6, .Control = Kind::Knob, .Label = "M1-E2", .Panel = M, .Look = Look::Plain, .Top = 46, .Left = 278, .LabelFlag = 2},
    {.Param = {.Index = P(Param::Mod2Env2), .Name = "Mod2->Env2", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 1, .Hint = kEnvHint}, .LegacyMin = -127, .LegacyMax = 127, .LegacyCode = 6, .Control = Kind::Knob, .Label = "M2-E2", .Panel = M, .Look = Look::Plain, .Top = 46, .Left = 402, .LabelFlag = 2},
    {.Param = {.Index = P(Param::Mod3Env2), .Name = "Mod3->Env2", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 1, .Hint = kEnvHint}, .LegacyMin = -127, .LegacyMax = 127, .LegacyCode = 6, .Control = Kind::Knob, .Label = "M3-E2", .Panel = M, .Look = Look::Plain, .Top = 46, .Left = 526, .LabelFlag = 2},
    {.Param = {.Index = P(Param::FMAmt), .Name = "FMAmt", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = ""}, .LegacyMin = -1502, .LegacyMax = 1502, .LegacyCode = 0, .Control = Kind::ValueBox, .Label = "FM-Amt", .Panel = M, .Look = Look::Left, .Top = 2, .Left = 300, .LabelFlag = 0},
    {.Param = {.Index = P(Param::KeyToFM), .Name = "KeyToFM", .Kind = ParamKind::Thousandths, .Min = -1000, .Max = 1000, .Default = -250, .Randomizable = 0, .Hint = ""}, .LegacyMin = -1000, .LegacyMax = 1000, .LegacyCode = 0, .Control = Kind::ValueBox, .Label = "Key->FM", .Panel = M, .Look = Look::Left, .Top = 2, .Left = 400, .LabelFlag = 0},
};
// clang-format on

// The oscillator envelope of modulator k (0-based): envelopes 3, 4 and 5.
constexpr int32_t kFirstModulatorEnvelope = 2;

} // namespace

// A legato note carries on from the current phase, so the wave has no break; any other trigger
// restarts the cycle at 0 and gives the same attack each time.
void TGrendelVoice::Trigger(VoiceTriggerRecord& Record)
{
    TTwoOscFMVoice::Trigger(Record);
    if (!Record.IsLegato) Phase = 0.0f;
}

TGrendelCard::TGrendelCard() : TTwoOscFMCard(kLayout)
{
    cards::SetIdentity(*this, {"Grendel", "Experimental FM type synthesis. Built on the subtractive family's engine.",
                               "GrDl", kHelpContext, 0});
    Description += cards::SharedCreditsText();
    RandomizeMenuFlags = kRandomizeMenu;
    // The voice-modulation destinations after entry 0, in the order stored "VMod Dst" values pick them by.
    AddOscDests(*this, kGroupRuns, 2, kGrendelScaleTune);
    // Stored programs refer to a destination by its position in this list. Inserting or reordering
    // a run here would make saved modulation rows point at other targets.
    AddDestRun(*this, kGroupRuns, kArpRuns, kFilterToSeqDests);
    AddDestRows(*this, kMidDests);
    AddDestRun(*this, kGroupRuns, kArpRuns, kSeqTimeToEnvDests);
    AddDestRows(*this, kTailDests);
}

int32_t TGrendelCard::DeclareInstrumentParameters()
{
    DeclareOwn(kVModRows);
    Base2::DeclareInstrumentParameters();
    DeclareOwn(kOwn);
    return 1;
}

// Keeps the linear copies the audio code reads in step with the stored parameters. The base
// handles the change first, then the index is checked before the card's own ranges are tried.
void TGrendelCard::ParameterChanged(int32_t I)
{
    TTwoOscFMCard::ParameterChanged(I);
    if (!ValidParameter(I)) return;
    if (I == kGrendelRoute) {
        // Clamped before the narrowing, since 256 would otherwise wrap round to route 0. Values
        // above 3 reach the default case of VoiceOscillators, which leaves the carrier
        // unmodulated.
        Route = uint8_t(std::clamp(GetParameterInt(I), 0, 255));
    } else if (I >= kGrendelDepth && I < kGrendelDepth + 9) {
        // Parameters are held in thousandths, so the default of 1000 goes into LevelToLin as 1.0.
        const float v = LevelToLin(GetParameter(I) * 0.001f);
        // Offset 7 from the first depth, for example, gives 7 % 3 = 1: the second modulator, and
        // with it the envelope 2 amount, as offsets 6..8 belong to that array.
        const size_t k = size_t(I - kGrendelDepth) % 3;
        (I < kGrendelEnv1Amount ? Depth : I < kGrendelEnv1Amount + 3 ? EnvAmount1 : EnvAmount2)[k] = v;
    } else if (I == kGrendelWaveBank || I == kGrendelWaveBank + 1) {
        // Rebuilds the wave source of every voice: under the card lock.
        const int32_t n = I - kGrendelWaveBank, bank = GetParameterInt(I);
        {
            cards::PluginLock lock(*this);
            EachVoiceN([&](VoiceN& v) { VoiceOsc(v, n).Osc.SetWaveSource(bank); });
        }
        // Wave names depend on the bank, so the two waveform controls are now out of date. Process
        // refreshes them on its next call, and several bank changes before that cost a single
        // refresh.
        WaveformRefreshPending = true;
    }
}

// Brings a program saved at version V up to the present layout. The steps are cumulative, not
// alternatives: a program of version 3 passes through every one of them, in ascending order.
void TGrendelCard::UpgradeProgram(int32_t Program, int32_t V)
{
    constexpr int32_t kOldBlock = 719, kNewBlock = 759;
    // Before version 19 the block now at 759 began at 719, so old index 720 becomes 760. This has
    // to come first, because the steps below address the values at their present indexes.
    if (V < 19) CopyProgramParameters(Program, kOldBlock, ParameterCount - kNewBlock, kNewBlock);
    Base2::UpgradeProgram(Program, V);
    // Both ends of a range are included, so a single parameter is written as a range with equal
    // ends.
    auto reset = [&](std::initializer_list<ParamRange> Ranges) {
        for (auto [first, last] : Ranges)
            for (int32_t p = first; p <= last; ++p)
                ResetParameterInProgram(Program, p);
    };
    // Turns an engine role into its parameter index within the run that starts at 719.
    const auto cont = [](int32_t Role) { return InRun(Run::EnvContAmt, kRoleEnvContAmt, Role); };
    const ParamAt envs = Run::OscEnvs, optional = Run::FXOptional;
    // Only the two root keys shift: a stored 64 becomes 60.
    if (V < 5) {
        IncProgramParameter(Program, kGrendelScaleTune + 1, -4);
        IncProgramParameter(Program, kGrendelScaleTune + 3, -4);
    }
    if (V < 12) {
        reset({{Run::XnnMode, Run::XnnMode}});
        // Set to 0 explicitly, since a reset would give the parameter its default of -250 and so
        // bring key scaling into programs saved before this step.
        SetProgramParameter(Program, kGrendelKeyToFM, 0.0f);
        reset({{Param::FMAmt, Param::FMAmt},
               {Run::OscXFade, Param::Osc2WaveBank},
               {envs, envs + 1},
               {optional, optional + 1},
               {envs + 2, ParamAt(Run::Seq64Players) - 1}});
    }
    // The move above copies the old block and leaves its former contents behind at 719..758. These
    // ranges put defaults over the parameters that now live there; the last one stops at 758, just
    // below the moved envelopes.
    if (V < 19)
        reset({{cont(kRoleEnvContXFadeLen), cont(kRoleEnvContXFadeLen)},
               {cont(kRoleMdwToEnvCont), cont(kRoleMdwToEnvCont)},
               {cont(kRoleEnvContAmt), cont(kRoleKeyToEnvCont)},
               {cont(kRoleLegatoPattern), cont(kRoleLegatoMode)},
               {ParamAt(Param::Osc2VModX) + 1, envs - 1}});
    // The default is 100 hundredths, a modulation base of 1.0.
    if (V < 26) reset({{Param::Osc1VModX, Param::Osc2VModX}});
    // Repeats a reset from the version 19 step so that programs of versions 19 to 26 get it too;
    // for older ones the second reset changes nothing.
    if (V < 27) reset({{cont(kRoleEnvContXFadeLen), cont(kRoleEnvContXFadeLen)}});
}

// Group 0 also resets the oscillators, their key scaling, cross-fade and wave banks; group 4
// the route and the modulators.
void TGrendelCard::ResetParameterGroup(int32_t G)
{
    // The base resets its share of the group first; the card's own ranges are then added for
    // groups 0 and 4, and other groups need nothing more.
    Base2::ResetParameterGroup(G);
    if (G == 0) {
        ResetRange(kFirstOscParam, LastOscFieldParam(2));
        ResetRange(FirstOscModParam(2), LastOscModParam(2));
        ResetRange(kGrendelScaleTune, kGrendelScaleTune + 3);
        ResetRange(kGrendelXFade, kGrendelWaveBank + 1);
    } else if (G == 4) {
        ResetRange(kGrendelRoute, kGrendelEnv1Amount + 5);
    }
}

// The modulator part of randomizing: perhaps a new route, and new depths and amounts.
void TGrendelCard::Randomize(const TRandomizeSettings& Settings)
{
    RandomizeVoiceParts(Settings, kGrendelWaveBank);
    // An FMMode of -1 leaves the route and the modulators as they are, while the voice parts above
    // have already been randomized.
    if (Settings.FMMode == -1) return;
    // Both bounds are included. A pick of 0 or 1, one chance in three, keeps the current route;
    // 2..5 become routes 0..3, so the unmodulated route 4 is not drawn.
    const int32_t pick = std::uniform_int_distribution<int32_t>(0, 5)(Random);
    if (pick >= 2) SetParameter(kGrendelRoute, float(pick - 2));
    // The draw chooses the linear amount, which is then converted to a stored level: 0.5 gives 0,
    // 0.75 gives 0.75 and 0.25 gives -0.75. SetParameter takes the level, and ParameterChanged
    // converts it back.
    for (int32_t p = kGrendelDepth; p <= kGrendelEnv1Amount + 5; ++p)
        SetParameter(p, float(LinToLevel(3.0f * Draw() - 1.5f)));
}

// Names a wave for the two waveform parameters; other indexes get a fixed text. The bank comes
// from the current parameter, while the wave number is the value passed in, which need not be the
// one in force.
std::string TGrendelCard::GetCustomParameterText(int32_t Index, float Value)
{
    if (Index != kGrendelWaveform && Index != kGrendelWaveform + 1) return "Undefined!";
    // The offset between the two waveform parameters carries over to the banks, so the second
    // waveform is looked up in the second bank.
    const int32_t bank = GetParameterInt(kGrendelWaveBank + Index - kGrendelWaveform);
    return std::string(WaveListItemName(bank, RoundF(Value)).substr(0, kCaptionMaxLength));
}

bool TGrendelCard::GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X)
{
    int32_t index = -1;
    float value = 0;
    // The order of the tests matters: the call fills in index and value, and index must prove
    // valid before ParamInfo is asked about it. Whatever fails a test goes to the base's display.
    if (GetControllerTarget(index, value, X, Number, KindCode) && ValidParameter(index) &&
        ParamInfo(index).Kind == 108) {
        Text = GetCustomParameterText(index, value);
        return true;
    }
    return Base2::GetParameterDisplay(KindCode, Number, Text, X);
}

// Prepares what VoiceOscillators reads until the next tick. Only oscillator 1's increment is kept,
// because the modulator is read at the same running phase as the carrier.
void TGrendelCard::VoiceTick(TDSPSynthVoice& Voice)
{
    auto& V = static_cast<TGrendelVoice&>(Voice);
    TickAmpPan(V);
    TickPitch(V, 0.0f, 1);
    V.Inc = CycleIncrement(V, 0);
}

namespace {

// The route's sum, written once for a sample or a vector of samples.
template <int32_t Route, class T, class Read>
[[gnu::always_inline]] inline T Routed(T Phi, T D1, T D2, T D3, Read ReadM)
{
    // Returns the phase at which to read the carrier. The result is not wrapped and may be
    // negative or above 1, so the reader has to accept any phase.
    if constexpr (Route == 0) {
        // A chain, 3 into 2 into 1 into the carrier. With a modulator wave that reads 1 at 0.25
        // and 0 at 0.5, Phi = 0.25, D3 = 0.25 and D1 = 0.1: the inner read gives 1, the next is at
        // 0.5 and gives 0, the last is at 0.25 and gives 1, so the carrier is read at 0.35.
        return Phi + D1 * ReadM(Phi + D2 * ReadM(Phi + D3 * ReadM(Phi)));
    } else if constexpr (Route == 1) {
        const T m0 = ReadM(Phi);
        // Modulators 2 and 3 side by side into 1. Both are the same wave at the same phase, so one
        // read serves the two.
        return Phi + D1 * ReadM(Phi + D3 * m0 + D2 * m0);
    } else if constexpr (Route == 2) {
        // All three side by side on the carrier: one read with the depths added, so depths of 0.2
        // and -0.2 cancel out.
        return Phi + (D3 + D2 + D1) * ReadM(Phi);
    } else if constexpr (Route == 3) {
        const T m0 = ReadM(Phi);
        // Modulator 3 bends 2, and 2 and 1 then act on the carrier side by side.
        return Phi + D2 * ReadM(Phi + D3 * m0) + D1 * m0;
    } else {
        return Phi;
    }
}

// A sine read of a vector of phases, as a type rather than a lambda, so that it inlines into
// the wider function too.
struct SineRead {
    // Folded first because the routed sum leaves the single cycle as soon as the depths push it
    // out.
    template <class V> [[gnu::always_inline]] V operator()(V X) const { return dsp::SinCyclesV(dsp::FoldCycleV(X)); }
};

// The running state that passes from the eight-lane groups to the four-lane ones and on to the
// sample loop; each takes up where the one before stopped.
struct SineRun {
    float Phi, Inc, Amplitude;
    // Entries 0..2 are the modulator depths, 3 and 4 the left and right gains, with their steps
    // per sample in RInc.
    std::array<float, 5> R, RInc;
};

// Both waves sines, W samples at a time: the phase and ramps step one sample at a time as the
// sample loop does, then the lanes run the same steps. Returns the samples done.
template <class V, int32_t W, int32_t Route>
[[gnu::always_inline]] inline int32_t SineGroups(SineRun& Run, float* Left, float* Right, int32_t S)
{
    const SineRead sine;
    float phi = Run.Phi;
    std::array<float, 5> r = Run.R;
    int32_t i = 0;
    // Takes whole groups only. The samples left over, fewer than W, are the caller's to render.
    for (; i + W <= S; i += W) {
        alignas(32) float p[W], rs[5][W];
        // Repeated addition rather than Phi + j * Inc, which rounds differently: the output would
        // then depend on how many lanes rendered it.
        for (int32_t j = 0; j < W; ++j) {
            p[j] = phi;
            phi += Run.Inc;
            // A loop, not a single test, so that an increment of one cycle or more still ends
            // below 1.
            while (phi >= 1.0f)
                phi -= 1.0f;
            for (size_t k = 0; k < 5; ++k) {
                rs[k][j] = r[k];
                r[k] += Run.RInc[k];
            }
        }
        using dsp::LoadV;
        // The same sine serves as modulator inside the route and as carrier outside it; this path
        // is taken when both waves are sines.
        const V y =
            sine(Routed<Route>(LoadV<V>(p), LoadV<V>(rs[0]), LoadV<V>(rs[1]), LoadV<V>(rs[2]), sine)) * Run.Amplitude;
        dsp::StoreV(Left + i, y * LoadV<V>(rs[3]));
        dsp::StoreV(Right + i, y * LoadV<V>(rs[4]));
    }
    Run.Phi = phi;
    Run.R = r;
    return i;
}

template <int32_t Route> int32_t SineGroups4(SineRun& Run, float* Left, float* Right, int32_t S)
{
    return SineGroups<dsp::Float4, 4, Route>(Run, Left, Right, S);
}

// Built with AVX2 instructions whatever the rest of the file is built for, so it must not run on a
// processor without them; WideSines decides that at the call.
template <int32_t Route>
__attribute__((target("avx2"))) int32_t SineGroups8(SineRun& Run, float* Left, float* Right, int32_t S)
{
    using Float8 = float __attribute__((vector_size(32)));
    return SineGroups<Float8, 8, Route>(Run, Left, Right, S);
}

} // namespace

// Renders S samples of one voice, overwriting Left and Right. Envelopes and modulation are read
// once to form five targets, and the gains then move toward them sample by sample.
void TGrendelCard::VoiceOscillators(TDSPSynthVoice& Voice, float* Left, float* Right, int32_t S)
{
    auto& V = static_cast<TGrendelVoice&>(Voice);
    const float e1 = V.Envelope1.OutputValue, e2 = V.Envelope2.OutputValue;
    const float A1 = V.Amp[0], A2 = V.Amp[1];
    const float H = FMDepth(V);
    const int32_t oes = Roles.OscEnvCount();
    std::array<float, 5> target{};
    for (int32_t k = 0; k < 3; ++k) {
        const size_t sk = size_t(k);
        // The constant part of the depth follows the second oscillator's amplitude; the two
        // envelope parts added below do not.
        const float B = (1.0f + Mod(kGrendelDepth + k)) * Depth[sk] * A2;
        const int32_t n = kFirstModulatorEnvelope + k;
        const OscEnvSettings& oe = State->OscEnvs[size_t(n)];
        // An envelope beyond the number in use counts as 0, so its slot in OscEnvOut is not read.
        const float e = n < oes ? OscEnvOut[size_t(n)] : 0.0f;
        // With e1 = 0.5, EnvAmount1 = 0.4, e2 = 0, B = 0.3 and no modulation the sum is 0.5. An
        // oscillator envelope at 0.5 with both amounts 1 halves it, and H = 1 leaves 0.25. With
        // both amounts 0 the factor is 1 and that envelope has no effect.
        target[sk] = (e1 * (1.0f + Mod(kGrendelEnv1Amount + k)) * EnvAmount1[sk] +
                      e2 * (1.0f + Mod(kGrendelEnv1Amount + 3 + k)) * EnvAmount2[sk] + B) *
                     (1.0f - oe.AmpClamped + e * oe.AmpRaw) * H;
    }
    target[3] = (1.0f - V.PanRight[1]) * A1;
    target[4] = V.PanRight[1] * A1;
    std::array<float, 5> r{}, rInc{};
    // Yields the step per sample and puts the ramp's starting value in r[k]. Jumping straight to
    // the target would be heard as a click.
    for (size_t k = 0; k < 5; ++k)
        rInc[k] = RampRun(V, V.Ramp[k], target[k], OscRunDone, Info->SamplesPerMs, r[k]);
    // Both oscillators are used as wave readers at a phase given to them; the phase that advances
    // here is the voice's own.
    TDSPBaseOscillator& carrier = *VoiceOsc(V, 0).Osc.Oscillator;
    TDSPBaseOscillator& modulator = *VoiceOsc(V, 1).Osc.Oscillator;
    const float amplitude = carrier.Amplitude;
    float phi = V.Phase;
    const float inc = V.Inc;
    // One loop per route and reader, so the sample loop tests nothing; a sine (the default
    // wave) is read without a call, exactly as its own read computes it.
    auto run = [&](auto Route, auto ReadM, auto ReadC, int32_t From) {
        // The route arrives as a type, so its value is a constant and the unused branches of
        // Routed drop out of the loop.
        constexpr int32_t route = decltype(Route)::value;
        for (int32_t i = From; i < S; ++i) {
            const float y = ReadC(Routed<route>(phi, r[0], r[1], r[2], ReadM)) * amplitude;
            phi += inc;
            while (phi >= 1.0f)
                phi -= 1.0f;
            Left[i] = y * r[3];
            Right[i] = y * r[4];
            // Stepped after the sample is written, the same order as in SineGroups, so a sample
            // gets the same gains on either path.
            for (size_t k = 0; k < 5; ++k)
                r[k] += rInc[k];
        }
    };
    auto sine = [](float X) { return dsp::SinCycles(dsp::FoldCycle(X)); };
    auto runSines = [&](auto Route) {
        constexpr int32_t route = decltype(Route)::value;
        SineRun state{phi, inc, amplitude, r, rInc};
        // Of 47 samples the eights do 40, the fours 4 and the sample loop the last 3. Without wide
        // lanes the fours start from 0.
        int32_t done = WideSines ? SineGroups8<route>(state, Left, Right, S) : 0;
        // Fours after the eights: the four a 44-sample block leaves cost the eights' time read
        // one by one.
        if (S - done >= 4) done += SineGroups4<route>(state, Left + done, Right + done, S - done);
        // The sample loop works on these captured variables, so they must hold the groups' end
        // state before it runs.
        phi = state.Phi;
        r = state.R;
        run(Route, sine, sine, done);
    };
    auto anyM = [&modulator](float X) { return modulator.ReadRawAtPhase(X); };
    auto anyC = [&carrier](float X) { return carrier.ReadRawAtPhase(X); };
    // Tested once per sub-block rather than at each sample. With InlineSine off both are false,
    // and sines go through the oscillators' own read as well.
    const bool sineM = InlineSine && dynamic_cast<TSineOsc1*>(&modulator);
    const bool sineC = InlineSine && dynamic_cast<TSineOsc1*>(&carrier);
    auto readers = [&](auto Route) {
        if (sineM && sineC)
            runSines(Route);
        else if (sineM)
            run(Route, sine, anyC, 0);
        else if (sineC)
            run(Route, anyM, sine, 0);
        else
            run(Route, anyM, anyC, 0);
    };
    // Turns the run-time route into a compile-time one, each case with its own set of loops.
    switch (Route) {
    case 0:
        readers(std::integral_constant<int32_t, 0>{});
        break;
    case 1:
        readers(std::integral_constant<int32_t, 1>{});
        break;
    case 2:
        readers(std::integral_constant<int32_t, 2>{});
        break;
    case 3:
        readers(std::integral_constant<int32_t, 3>{});
        break;
    default:
        // Any constant outside 0..3 would do here: it selects the branch of Routed that returns
        // the phase unchanged.
        readers(std::integral_constant<int32_t, kGrendelRoutes>{});
        break;
    }
    // Kept for the voice's next sub-block, which would otherwise start with a break in the wave.
    V.Phase = phi;
    // Hands the five values reached after S samples back to their ramps, from which the next
    // sub-block continues.
    EndRampRun(V.Ramp.data(), r, 5, OscRunDone, S, Info->SamplesPerMs);
}

void TGrendelCard::Process()
{
    if (WaveformRefreshPending) {
        // Cleared before the refresh, so a bank change that arrives during it raises the flag
        // again and is picked up by the next call.
        WaveformRefreshPending = false;
        UpdateParameterControls(kGrendelWaveform, kGrendelWaveform + 1, -1);
    }
    RenderZRPBlockAdding<TGrendelVoice>();
}

bool TGrendelCard::ProcessBlock() { return ProcessInstrumentBlock(); }

// The card is created here and only its handle is returned, so its lifetime rests with whoever
// holds that handle.
TDSPPLuginX** GrendelRizudUdivMain() { return (new TGrendelCard)->GetHandle(); }

} // namespace zrp

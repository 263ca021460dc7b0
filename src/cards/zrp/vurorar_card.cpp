/*
 * Renders voices of three oscillators in which the first one's sample is taken as an angle: its
 * cosine offsets the phase of the second, its sine that of the third. VoiceTick sets amplitudes,
 * pans and pitches, and PrepareStage turns them into nine ramped gains and two phase scales for
 * one sub-block. VoiceOscillators then runs a single voice sample by sample, while StageLane,
 * RunLanes and FinishLane, in that order, do the same for several all-sine voices side by side.
 * Both ways carry oscillator 3's last sample in the voice, and a change to one sample loop has to
 * be made in the other.
 */
#include "cards/zrp/vurorar_card.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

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
// such a vector, whatever its ABI.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace zrp {

namespace {

using Kind = cards::ControlKind;

constexpr int16_t kCardWidth = 784, kCardHeight = 591;
constexpr uint32_t kRandomizeMenu = 31;
constexpr uint32_t kResetMenu = 47;
constexpr int32_t kOldPchCount = 129;
constexpr int32_t kFirstWaveform = 31;

// Where the card's runs of engine roles start.
enum class Run : int32_t {
    // Each value is the parameter index at which its run begins. Programs are stored by these
    // indexes, so moving a run needs a matching step in UpgradeProgram.
    Gain = 10,
    Env1 = 17,
    Env2 = 21,
    Filter1 = 43,
    Filter2 = 53,
    Lfo1 = 63,
    Lfo2 = 67,
    Lfo3 = 71,
    Shaper = 75,
    PitchMethod = 79,
    Env1Amp = 125,
    Env2Amp = 126,
    Env1Curve = 127,
    Env2Curve = 128,
    Env1ScaleBy = 129,
    Env2ScaleBy = 130,
    Env2Delay = 131,
    Env1ScaleTo = 132,
    Env2ScaleTo = 133,
    Lfo1Timing = 140,
    Lfo2Timing = 145,
    Lfo3Timing = 150,
    Filter1Right = 155,
    Filter2Right = 165,
    ShaperRight = 175,
    Matrix1On = 179,
    Matrix1Rows = 180,
    SeqOwn = 246,
    FXEffects = 384,
    Env1Speed = 676,
    Env2Speed = 677,
    SeqShared = 678,
    FXOutput = 698,
    KeyVol = 721,
    OscXFade = 729,
    XnnMode = 733,
    FXOptional = 734,
    EnvContAmt = 736,
    OscEnvs = 776,
    Seq64Players = 823,
    Seq64 = 1310,
};
constexpr auto kGroupRuns = EngineGroupRuns<Run, 11>(CrossFadeMasterRuns<Run>());
constexpr int32_t kOscEnvs = 3;
constexpr RoleRun kOscEnvRun{kRoleOscEnvGlobal + 2, 2 + kOscEnvs* kOscEnvRoles, Run::OscEnvs};
constexpr auto kFXRuns = RackFXRuns({.Effects = Run::FXEffects, .Output = Run::FXOutput, .Optional = Run::FXOptional});
constexpr auto kArpRuns = SequencerRuns({.Own = Run::SeqOwn, .Shared = Run::SeqShared});

// The voice-modulation destinations by name.
enum class Dest : int16_t {
    // Has to stay equal to Run::OscXFade, since both name the same parameter.
    XFade = 729,
};

using DestRow = DestRowOf<Dest>;

// The card's own destinations before, between or after the shared runs.
constexpr DestRow kTailDests[] = {
    {Dest::XFade, "XFade"},
};

// The first three values index OscUi directly, so they must stay 0, 1 and 2; OE, which has a panel
// of its own, comes after them.
enum class On : uint8_t { Osc1, Osc2, Osc3, OE };

struct Own {
    cards::ParamRow Param;
    On Panel;
    cards::ControlKind Control;
    const char* Label;
    int16_t Top, Left;
};

constexpr const char* kScaleHint = "Scaletune in cents";
constexpr const char* kBankHint = "Osc wavebank select.";
constexpr const char* kVModHint = "Base of VMod apply for osc amp.";

// The card's own parameters by name.
enum class Param : int32_t {
    // Scale and root key alternate oscillator by oscillator, and this order is relied on:
    // InstrumentParameterChanged tells the two apart by an even or odd offset and takes half the
    // offset as the oscillator.
    OSC1ScaleTune = kVURorarScaleTune,
    OSC1RootKey = kVURorarScaleTune + 1,
    OSC2ScaleTune = kVURorarScaleTune + 2,
    OSC2RootKey = kVURorarScaleTune + 3,
    OSC3ScaleTune = kVURorarScaleTune + 4,
    OSC3RootKey = kVURorarScaleTune + 5,
    KeyToUC = kVURorarKeyToUC,
    UCMode = kVURorarUCMode,
    UCAmt = kVURorarUCAmt,
    UC2To3 = kVURorarUC2To3,
    UC3To2 = kVURorarUC3To2,
    Osc1WaveBank = kVURorarWaveBank,
    Osc2WaveBank = kVURorarWaveBank + 1,
    Osc3WaveBank = kVURorarWaveBank + 2,
    Osc1VModX = kVURorarVModX,
    Osc2VModX = kVURorarVModX + 1,
    Osc3VModX = kVURorarVModX + 2,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// Scale and root key sit 14 and 28 pixels below the "Fine" control (top 28); the bank and
// VMod controls in the top row, 88 and 176 pixels right of them.
// clang-format off
constexpr Own kOwn[] = {
    {.Param = {.Index = P(Param::OSC1ScaleTune), .Name = "OSC1ScaleTune", .Kind = ParamKind::Number, .Min = -1200, .Max = 1200, .Default = 100, .Randomizable = 0, .Hint = kScaleHint}, .Panel = On::Osc1, .Control = Kind::ValueBox, .Label = "Scale", .Top = 42, .Left = 130},
    {.Param = {.Index = P(Param::OSC1RootKey), .Name = "OSC1RootKey", .Kind = ParamKind::Number, .Min = 0, .Max = 127, .Default = 60, .Randomizable = 0, .Hint = "Osc1 Root Key"}, .Panel = On::Osc1, .Control = Kind::ValueBox, .Label = "RootKey", .Top = 56, .Left = 130},
    {.Param = {.Index = P(Param::OSC2ScaleTune), .Name = "OSC2ScaleTune", .Kind = ParamKind::Number, .Min = -1200, .Max = 1200, .Default = 100, .Randomizable = 0, .Hint = kScaleHint}, .Panel = On::Osc2, .Control = Kind::ValueBox, .Label = "Scale", .Top = 42, .Left = 130},
    {.Param = {.Index = P(Param::OSC2RootKey), .Name = "OSC2RootKey", .Kind = ParamKind::Number, .Min = 0, .Max = 127, .Default = 60, .Randomizable = 0, .Hint = "Osc2 Root Key"}, .Panel = On::Osc2, .Control = Kind::ValueBox, .Label = "RootKey", .Top = 56, .Left = 130},
    {.Param = {.Index = P(Param::OSC3ScaleTune), .Name = "OSC3ScaleTune", .Kind = ParamKind::Number, .Min = -1200, .Max = 1200, .Default = 100, .Randomizable = 0, .Hint = kScaleHint}, .Panel = On::Osc3, .Control = Kind::ValueBox, .Label = "Scale", .Top = 42, .Left = 130},
    {.Param = {.Index = P(Param::OSC3RootKey), .Name = "OSC3RootKey", .Kind = ParamKind::Number, .Min = 0, .Max = 127, .Default = 60, .Randomizable = 0, .Hint = "Osc1 Root Key"}, .Panel = On::Osc3, .Control = Kind::ValueBox, .Label = "RootKey", .Top = 56, .Left = 130},
    {.Param = {.Index = P(Param::KeyToUC), .Name = "KeyToUC", .Kind = ParamKind::Thousandths, .Min = -1000, .Max = 1000, .Default = -250, .Randomizable = 0, .Hint = ""}, .Panel = On::OE, .Control = Kind::ValueBox, .Label = "Key->UC", .Top = 15, .Left = 640},
    {.Param = {.Index = P(Param::UCMode), .Name = "UCMode", .Kind = ParamKind::ModeA, .Min = 0, .Max = 64, .Default = 0, .Randomizable = 0, .Hint = ""}, .Panel = On::OE, .Control = Kind::ChoiceBox, .Label = "UC-Mode", .Top = 28, .Left = 640},
    {.Param = {.Index = P(Param::UCAmt), .Name = "UCAmt", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = ""}, .Panel = On::OE, .Control = Kind::ValueBox, .Label = "UC-Amt", .Top = 2, .Left = 640},
    {.Param = {.Index = P(Param::UC2To3), .Name = "UC2To3", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 0, .Randomizable = 0, .Hint = ""}, .Panel = On::OE, .Control = Kind::ValueBox, .Label = "2->3", .Top = 41, .Left = 640},
    {.Param = {.Index = P(Param::UC3To2), .Name = "UC3To2", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 0, .Randomizable = 0, .Hint = ""}, .Panel = On::OE, .Control = Kind::ValueBox, .Label = "3->2", .Top = 54, .Left = 640},
    {.Param = {.Index = P(Param::Osc1WaveBank), .Name = "Osc1WaveBank", .Kind = ParamKind::InstrumentKind, .Min = 0, .Max = 256, .Default = 0, .Randomizable = 0, .Hint = kBankHint}, .Panel = On::Osc1, .Control = Kind::ChoiceBox, .Label = "Bank", .Top = 2, .Left = 218},
    {.Param = {.Index = P(Param::Osc2WaveBank), .Name = "Osc2WaveBank", .Kind = ParamKind::InstrumentKind, .Min = 0, .Max = 256, .Default = 0, .Randomizable = 0, .Hint = kBankHint}, .Panel = On::Osc2, .Control = Kind::ChoiceBox, .Label = "Bank", .Top = 2, .Left = 218},
    {.Param = {.Index = P(Param::Osc3WaveBank), .Name = "Osc3WaveBank", .Kind = ParamKind::InstrumentKind, .Min = 0, .Max = 256, .Default = 0, .Randomizable = 0, .Hint = kBankHint}, .Panel = On::Osc3, .Control = Kind::ChoiceBox, .Label = "Bank", .Top = 2, .Left = 218},
    {.Param = {.Index = P(Param::Osc1VModX), .Name = "Osc1VModX", .Kind = ParamKind::Hundredths, .Min = -200, .Max = 200, .Default = 100, .Randomizable = 0, .Hint = kVModHint}, .Panel = On::Osc1, .Control = Kind::ValueBox, .Label = "VMod+", .Top = 2, .Left = 308},
    {.Param = {.Index = P(Param::Osc2VModX), .Name = "Osc2VModX", .Kind = ParamKind::Hundredths, .Min = -200, .Max = 200, .Default = 100, .Randomizable = 0, .Hint = kVModHint}, .Panel = On::Osc2, .Control = Kind::ValueBox, .Label = "VMod+", .Top = 2, .Left = 308},
    {.Param = {.Index = P(Param::Osc3VModX), .Name = "Osc3VModX", .Kind = ParamKind::Hundredths, .Min = -200, .Max = 200, .Default = 100, .Randomizable = 0, .Hint = kVModHint}, .Panel = On::Osc3, .Control = Kind::ValueBox, .Label = "VMod+", .Top = 2, .Left = 308},
};
// clang-format on

constexpr float kDegreesPerRadian = 57.29578f;
constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;

} // namespace

// Takes whole turns out of an angle in degrees. The turns are counted on the rounded angle but
// subtracted from the exact one: in mode 0, 725.4 gives 725 / 360 = 2 turns and returns 5.4, and
// -400 returns -40. An angle of 359.7 rounds up to a full turn and returns about -0.3, so a result
// may lie just across zero.
float WrapUnitCircleAngle(float D, int32_t Mode)
{
    // Modes 1 to 3 wrap 40 degrees short of a circle, so cosine and sine jump there: 325 becomes
    // 5. A wrap at 360 leaves both unchanged but for rounding.
    const int32_t W = Mode >= 1 && Mode <= 3 ? 320 : 360;
    const float r = std::nearbyint(D); // the default rounding mode: halves to even
    // Keeps the conversion below inside the range of int32_t, beyond which it is undefined. An
    // infinite or NaN angle comes out as NaN, which both sample loops catch after taking cosine
    // and sine.
    if (!std::isfinite(r) || std::fabs(r) > 2.0e9f) return std::fmod(D, float(W));
    const int32_t q = int32_t(r) / W;
    return D - float(W) * float(q);
}

TVURorarCard::TVURorarCard()
{
    cards::SetIdentity(*this,
                       {"VURorar",
                        "The output of osc1 is mapped to it's x,y co-ordinates in the unit circle, and the "
                        "results are used as the phases for Osc2 and Osc3. Use the osc-amt parameters to control "
                        "the sound.",
                        "UCsY", kHelpTopic, kVURorarParamCount});
    Description += cards::SharedCreditsText();
    KeepsControllerValues = true;
    LegacyParameterCount = kOldPchCount;
    EditorWidth = kCardWidth;
    EditorHeight = kCardHeight;
    HasEditorFlag = true;
    SequencerCount = 1;
    RandomizeMenuFlags = kRandomizeMenu;
    ResetGroupFlags = kResetMenu;
    // The voice-modulation destinations after entry 0, in the order stored "VMod Dst" values pick them by.
    AddOscDests(*this, kGroupRuns, 3, kVURorarScaleTune);
    AddDestRun(*this, kGroupRuns, kArpRuns, kFilterToSeqDests);
    AddDestRun(*this, kGroupRuns, kArpRuns, kSeqTimeToEnvDests);
    // Stored choices are positions in this list, so a new destination belongs after these rows;
    // one put in earlier would redirect the choices behind it.
    AddDestRows(*this, kTailDests);
}

void TVURorarCard::PrepareEditor()
{
    Base3::PrepareEditor();
    PlaceCardRoles(kGroupRuns, kOscEnvRun, kOscEnvs, kFXRuns, kArpRuns, ParamAt(Run::Seq64Players),
                   ParamAt(Run::Seq64));
}

int32_t TVURorarCard::DeclareInstrumentParameters()
{
    // The base fills the table first; the rows below then replace the entries of the card's own
    // parameters.
    Base3::DeclareInstrumentParameters();
    auto& items = ParamInfos->Items;
    for (const Own& r : kOwn) {
        if (r.Param.Index >= int32_t(items.size())) continue;
        TParamInfo& d = items[size_t(r.Param.Index)];
        ClearParamInfoControl(d);
        cards::DeclareRow(d, r.Param, r.Param.Name);
        const int32_t panel = r.Panel == On::OE ? Ui.OE : OscUi[size_t(r.Panel)].Osc;
        // A negative panel index leaves the parameter declared but without a control.
        if (panel >= 0) SetParamControl(d, int32_t(r.Control), panel, r.Left, r.Top, 0, r.Label, kDefaultStyle);
    }
    return 1;
}

void TVURorarCard::InstrumentParameterChanged(int32_t I)
{
    // An index outside the table ends here and does not reach the base class either.
    if (!ValidParameter(I)) return;
    const float v = GetParameter(I);
    const int32_t iv = GetParameterInt(I);
    if (I >= kVURorarScaleTune && I < kVURorarScaleTune + 6) {
        // Offset 4 is even and gives oscillator index 2, so it is that oscillator's scale tune,
        // where 100 cents become 1; offset 5 is its root key, kept in keys without scaling.
        const size_t o = size_t(I - kVURorarScaleTune) / 2;
        if ((I - kVURorarScaleTune) % 2 == 0)
            ScaleTune[o] = v * 0.01f;
        else
            RootKey[o] = v;
    } else if (I == kVURorarKeyToUC) {
        KeyToUC = v * 0.001f;
    } else if (I == kVURorarUCMode) {
        UCMode = int16_t(iv);
    } else if (I == kVURorarUCAmt) {
        UCAmount = LevelToLin(v * 0.001f);
    } else if (I == kVURorarUC2To3) {
        X23 = LevelToLin(v * 0.001f);
    } else if (I == kVURorarUC3To2) {
        X32 = LevelToLin(v * 0.001f);
    } else if (I >= kVURorarWaveBank && I < kVURorarWaveBank + 3) {
        const int32_t n = I - kVURorarWaveBank;
        {
            // Every voice's wave source is rebuilt at once: under the card lock.
            cards::PluginLock lock(*this);
            EachVoiceN([&](VoiceN& x) { VoiceOsc(x, n).Osc.SetWaveSource(iv); });
        }
        // Only noted here, after the lock is released; Process refreshes the three waveform
        // controls, whose names depend on the bank.
        WaveBankChanged = true;
    } else if (I >= kVURorarVModX && I < kVURorarVModX + 3) {
        VModBase[size_t(I - kVURorarVModX)] = float(iv) * 0.01f;
    } else {
        Base3::InstrumentParameterChanged(I);
    }
}

void TVURorarCard::ResetParameterGroup(int32_t G)
{
    Base3::ResetParameterGroup(G);
    // Only group 0 covers the oscillators; the other groups are done once the base has reset them.
    if (G != 0) return;
    // The first element spells out std::pair because the list's type is deduced from it; the bare
    // braces after it could not supply one. Both ends of a range are reset, so the cross-fade
    // appears as a range of one.
    for (auto [first, last] : {std::pair{cards::IndexOf(Run::OscXFade), cards::IndexOf(Run::OscXFade)},
                               {P(Param::OSC1ScaleTune), P(Param::OSC3RootKey)},
                               {P(Param::Osc1WaveBank), P(Param::Osc3WaveBank)},
                               {kFirstOscParam, LastOscFieldParam(3)},
                               {FirstOscModParam(3), LastOscModParam(3)},
                               {P(Param::Osc1VModX), P(Param::Osc3VModX)}})
        for (int32_t p = first; p <= last; ++p)
            ResetParameter(p);
}

void TVURorarCard::Randomize(const TRandomizeSettings& Settings)
{
    std::array<OscRandomIndexes, 3> oscs{};
    // For n = 1 the entries are 25, 28, 31, the first wave bank, 34 and 37, and they rise by one
    // with each oscillator. The third is the waveform, which starts at kFirstWaveform.
    for (int32_t n = 1; n <= 3; ++n)
        oscs[size_t(n - 1)] = {24 + n, 27 + n, 30 + n, kVURorarWaveBank + n - 1, 33 + n, 36 + n};
    RandomizeInstrument(*this, Settings, oscs, kVURorarFirstOscEnv, 3, RandomSource);
}

void TVURorarCard::UpgradeProgram(int32_t Program, int32_t V)
{
    constexpr int32_t kOldBlock = 736, kNewBlock = 776;
    // Moves the values from 736 on up by 40 places, as many as fit before the end of the table.
    // This has to come first: the resets further down write into 736..775 and would destroy old
    // values not yet moved.
    if (V < 19) CopyProgramParameters(Program, kOldBlock, ParameterCount - kNewBlock, kNewBlock);
    Base3::UpgradeProgram(Program, V);
    auto reset = [&](std::initializer_list<ParamRange> Ranges) {
        for (auto [first, last] : Ranges)
            for (int32_t p = first; p <= last; ++p)
                ResetParameterInProgram(Program, p);
    };
    const auto cont = [](int32_t Role) { return InRun(Run::EnvContAmt, kRoleEnvContAmt, Role); };
    const ParamAt envs = Run::OscEnvs, optional = Run::FXOptional;
    // The version tests add up: a program of version 10 skips this one and takes all those below.
    // Here a stored root key of 64 becomes 60.
    if (V < 5)
        for (int32_t p : {P(Param::OSC1RootKey), P(Param::OSC2RootKey), P(Param::OSC3RootKey)})
            IncProgramParameter(Program, p, -4);
    if (V < 12) {
        reset({{Run::XnnMode, Run::XnnMode}, {Param::UCAmt, Param::UCAmt}, {Param::UCMode, Param::UCMode}});
        // Written as 0 instead of reset, because the default of -250 would make the phase depth of
        // an old program depend on the key.
        SetProgramParameter(Program, kVURorarKeyToUC, 0.0f);
        reset({{Param::UC2To3, Param::UC3To2}});
        for (int32_t k = 0; k < 3; ++k)
            ResetParameterInProgram(Program, OscParamIndex(3, OscField::Pan, k));
        // The ranges include both ends. The two that start at envs and envs + 2 together cover the
        // whole oscillator envelope block, 776 to 822.
        reset({{Run::OscXFade, Param::Osc3WaveBank},
               {envs, envs + 1},
               {optional, optional + 1},
               {envs + 2, ParamAt(Run::Seq64Players) - 1}});
    }
    // Clears what the move by 40 places left behind at indexes that now belong to other
    // parameters.
    if (V < 19) reset({{cont(kRoleEnvContAmt), cont(kRoleLegatoMode)}, {ParamAt(Param::Osc3VModX) + 1, envs - 1}});
    // The default of 100 becomes a VModBase of 1, which leaves the amplitude product in VoiceTick
    // unchanged.
    if (V < 26) reset({{Param::Osc1VModX, Param::Osc3VModX}});
    if (V < 27) reset({{cont(kRoleEnvContXFadeLen), cont(kRoleEnvContXFadeLen)}});
}

std::string TVURorarCard::GetWaveformDisplay(int32_t Index, float Value)
{
    if (Index < kFirstWaveform || Index > kFirstWaveform + 2) return "Undefined!";
    // Waveform and bank share their offset: parameter 32 is the second waveform and reads the
    // second bank.
    const int32_t bank = GetParameterInt(kVURorarWaveBank + Index - kFirstWaveform);
    return std::string(WaveListItemName(bank, RoundF(Value)).substr(0, kCaptionMaxLength));
}

bool TVURorarCard::GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X)
{
    int32_t index = -1;
    float value = 0;
    // The order of the tests matters: index may still be -1, and ValidParameter has to refuse it
    // before ParamInfo looks it up.
    if (GetControllerTarget(index, value, X, Number, KindCode) && ValidParameter(index) &&
        ParamInfo(index).Kind == 108) {
        Text = GetWaveformDisplay(index, value);
        return true;
    }
    return Base3::GetParameterDisplay(KindCode, Number, Text, X);
}

float TVURorarCard::Mod(int32_t P) const
{
    const auto& m = State->ModAccumulator;
    // Zero is neutral for the callers here, which either add the entry or multiply by 1 plus it.
    return P >= 0 && size_t(P) < m.size() ? m[size_t(P)] : 0.0f;
}

void TVURorarCard::VoiceTick(TDSPSynthVoice& Voice)
{
    auto& V = static_cast<TVURorarVoice&>(Voice);
    const std::array<float, 3>& l = ModSources.Values.Lfo;
    const int32_t oes = Roles.OscEnvCount();
    for (int32_t n = 0; n < 3; ++n) {
        const size_t sn = size_t(n);
        const OscSettings& o = Osc[sn];
        const OscEnvSettings& oe = State->OscEnvs[sn];
        // An oscillator beyond the number of oscillator envelopes reads 0, so its envelope adds no
        // pitch or pan movement.
        const float e = n < oes ? OscEnvOut[sn] : 0.0f;
        const float u = o.AmpLfo[0] * l[0] + o.AmpLfo[1] * l[1] + o.AmpLfo[2] * l[2];
        // Oscillator 1 plays at its amount; its UC amount starts from 1.
        VoiceOsc(V, n).Osc.SetAmplitude(n == 0 ? o.Amount : 1.0f);
        // Oscillator 1's amount is already in its samples; using it here as well would apply it
        // twice, so that 0.5 would act as 0.25.
        const float base = n == 0 ? 1.0f : o.Amount;
        // Oscillators 1 and 2 share the first cross-fade gain and oscillator 3 takes the second,
        // so the fade runs between the pair and the third.
        V.Amp[sn] = (base + u) * (VModBase[sn] + Mod(25 + n)) * OscXFadeGains[n < 2 ? 0 : 1] *
                    (1.0f - oe.AmpClamped + e * oe.AmpRaw);
        // The clamp also keeps the left share, 1 - right, within 0..1 when envelope and modulation
        // push past an edge.
        V.PanRight[sn] = std::clamp((e * oe.Pan + o.PanPosition) * (1.0f + Mod(28 + n)), 0.0f, 1.0f);
    }
    const float key = float(V.SoundingKey);
    const float g = zrp::Ramp(V.GlideFromKey, key, V.Age, int32_t(State->GlideSamples));
    const bool released = V.State == kVoiceReleased;
    for (int32_t n = 0; n < 3; ++n)
        VoiceOsc(V, n).Tune.InputValue = g + Mod(34 + n) + Mod(11) +
                                         PitchRampOffset(Osc[size_t(n)], V.Age, released, V.ReleaseAge) +
                                         float(Transpose);
    // Advanced after the loop, so all three oscillators get their release offset for the same age,
    // and the first released tick still uses the age as it stood.
    if (released) V.ReleaseAge += Info->SamplesPerMs;
    V.GlidePitch = key;
    // The distance from the sustain level, not the envelope itself: once the envelope settles
    // there the term is 0 and the note keeps its own pitch.
    const float d1 = V.Envelope1.OutputValue - V.Envelope1.EffectiveSustain * V.Envelope1.Velocity;
    const float d2 = V.Envelope2.OutputValue - V.Envelope2.EffectiveSustain * V.Envelope2.Velocity;
    for (int32_t n = 0; n < 3; ++n) {
        const size_t sn = size_t(n);
        OscSettings& o = Osc[sn];
        TVoiceOscillator& vo = VoiceOsc(V, n);
        // Needs the input set in the loop above and has to run before OutputValue is read below.
        vo.Tune.Process();
        const float e = n < oes ? OscEnvOut[sn] : 0.0f;
        float p = vo.Tune.OutputValue + PitchBendSemitones + o.PitchEnv[0] * d1 + o.PitchEnv[1] * d2 +
                  e * State->OscEnvs[sn].Pitch;
        // The interval from key 60 is scaled and then set on the root key: p = 67 with scale 0.5
        // and root 60 gives 63.5, and with root 48 gives 51.5.
        p = (1.0f + Mod(kVURorarScaleTune + 2 * n)) * ScaleTune[sn] * (p - 60.0f) + RootKey[sn];
        const float m = o.PitchLfo[0] * l[0] + o.PitchLfo[1] * l[1] + o.PitchLfo[2] * l[2];
        // With method 1 the LFO sum counts in semitones and sounds alike on all keys; otherwise it
        // shifts the frequency, which moves low notes by a larger interval.
        if (State->PitchMethod == 1) {
            o.LastPitch = p + m;
            vo.Osc.SetPitch(o.LastPitch);
        } else {
            o.LastPitch = p;
            vo.Osc.SetPitch(p);
            // Reads back the frequency that SetPitch has just set, so it must follow that call.
            vo.Osc.SetFrequency(vo.Osc.GetFrequency() + m * kPmHzPerUnit);
        }
    }
}

// What a sub-block's stage reads of its voice and the card, set up once.
struct TVURorarCard::StageSetup {
    // Slot 0 scales oscillator 1 into the angle, 1 and 2 are the phase depths of oscillators 2 and
    // 3, 3 and 4 the left and right of oscillator 2, 5 and 6 those of oscillator 3, and 7 and 8
    // those of oscillator 1. Both sample loops rely on this numbering.
    std::array<float, 9> Gain{}, GainInc{};
    float S2 = 0.0f, S3 = 0.0f;
    // Kept as the outer oscillator, since the loop calls its Process; the other two are the inner
    // ones, which take a phase offset with each tick.
    TDSPOscillator* Osc1 = nullptr;
    TDSPBaseOscillator* Osc2 = nullptr;
    TDSPBaseOscillator* Osc3 = nullptr;
};

namespace {

// The mode's switches: (1 + U x) offsets in 1 and 3, oscillator 1 heard in 2 and 3.
struct ModeFlags {
    // A mode outside 1 to 3 sets no flag, mode 3 sets all three, mode 1 leaves oscillator 1 silent
    // and mode 2 leaves out the offset of 1.
    explicit ModeFlags(int32_t Mode)
        : Shifted(Mode >= 1 && Mode <= 3), OffsetBase(Mode == 1 || Mode == 3), Osc1Heard(Mode == 2 || Mode == 3)
    {
    }
    bool Shifted, OffsetBase, Osc1Heard;
};

} // namespace

TVURorarCard::StageSetup TVURorarCard::PrepareStage(TVURorarVoice& V)
{
    const float e1 = V.Envelope1.OutputValue, e2 = V.Envelope2.OutputValue;
    const int32_t mode = UCMode;
    const ModeFlags f(mode);
    const OscSettings& o1 = Osc[0];
    std::array<float, 9> target{};
    // The angle's size in radians: envelope 1 at 0.5 with weight 1, envelope 2 with weight 0 and
    // an amplitude of 0.8 give 0.4, so a full sample turns the angle by about 23 degrees.
    target[0] = (e1 * o1.EnvWeight[0] + e2 * o1.EnvWeight[1]) * V.Amp[0];
    // The same amplitude serves twice, here as phase depth and below as loudness, so a quieter
    // oscillator is also modulated less.
    target[1] = V.Amp[1];
    target[2] = V.Amp[2];
    // Each side gets half the amplitude times its pan share: right share 0.75 and amplitude 0.8
    // give 0.1 on the left and 0.3 on the right.
    target[3] = (1.0f - V.PanRight[1]) * V.Amp[1] * 0.5f;
    target[4] = V.PanRight[1] * V.Amp[1] * 0.5f;
    target[5] = (1.0f - V.PanRight[2]) * V.Amp[2] * 0.5f;
    target[6] = V.PanRight[2] * V.Amp[2] * 0.5f;
    if (f.Osc1Heard) {
        // No amplitude factor here: the sample these gains multiply has already passed slot 0. In
        // other modes the targets stay 0.
        target[7] = 1.0f - V.PanRight[0];
        target[8] = V.PanRight[0];
    }
    StageSetup st;
    for (size_t k = 0; k < 9; ++k) {
        // The start value goes into st.Gain and the step per sample is returned, so a changed
        // target is approached gradually instead of in a jump.
        st.GainInc[k] = RampRun(V, V.Ramp[k], target[k], OscRunDone, Info->SamplesPerMs, st.Gain[k]);
    }
    st.Osc1 = &VoiceOsc(V, 0).Osc;
    st.Osc2 = VoiceOsc(V, 1).Osc.Oscillator;
    st.Osc3 = VoiceOsc(V, 2).Osc.Oscillator;
    const float key = std::clamp(float(V.SoundingKey), 0.0f, 127.0f);
    // Key 60 leaves the depth alone. With the default of -0.25, key 90 gives 1 - 0.5 * 0.25 =
    // 0.875 and key 30 gives 1.125.
    const float k = 1.0f + (key - 60.0f) / 60.0f * KeyToUC;
    // In mode 0 the offset stays in the oscillator's own phase units; in the others a depth of 1
    // is one whole cycle, however many units the waveform has.
    st.S2 = (mode == 0 ? 1.0f : st.Osc2->PhaseUnitsPerCycle(false)) * k;
    st.S3 = (mode == 0 ? 1.0f : st.Osc3->PhaseUnitsPerCycle(false)) * k;
    // Modes 1 and 3 apply the amount inside 1 + U x instead, and multiplying here too would count
    // it twice.
    if (mode == 0 || mode == 2) {
        st.S2 *= UCAmount;
        st.S3 *= UCAmount;
    }
    return st;
}

void TVURorarCard::VoiceOscillators(TDSPSynthVoice& Voice, float* Left, float* Right, int32_t S)
{
    auto& V = static_cast<TVURorarVoice&>(Voice);
    StageSetup st = PrepareStage(V);
    const int32_t mode = UCMode;
    const ModeFlags f(mode);
    // A reference into the setup made for this call: the ramps advance there, and the next
    // sub-block gets its start values from PrepareStage again.
    std::array<float, 9>& r = st.Gain;
    const std::array<float, 9>& inc = st.GainInc;
    TDSPOscillator& osc1 = *st.Osc1;
    TDSPBaseOscillator& osc2 = *st.Osc2;
    TDSPBaseOscillator& osc3 = *st.Osc3;
    const float s2 = st.S2, s3 = st.S3;
    const float U = UCAmount;
    // Oscillator 2 depends on oscillator 3's previous sample, so the last one is carried over;
    // starting from 0 would break the coupling at each sub-block.
    float y3 = V.LastY3;
    for (int32_t j = 0; j < S; ++j) {
        osc1.Process();
        const float t = osc1.OutputValue * r[0];
        // The sample is taken as radians, wrapped in degrees and turned back. At t = 7 that is
        // about 401 degrees, which mode 0 wraps to 41 and mode 1 to 81.
        const float D = WrapUnitCircleAngle(t * kDegreesPerRadian, f.Shifted ? mode : 0) * kRadiansPerDegree;
        float x = std::cos(D), y = std::sin(D);
        // A NaN let through here would reach y3 and then come back through the coupling and
        // LastY3, keeping the voice broken after the bad sample had gone.
        if (!std::isfinite(x) || !std::isfinite(y)) x = y = 0.0f;
        // With U = 0.5 the offset base runs from 0.5 to 1.5 in modes 1 and 3; otherwise the cosine
        // itself swings from -1 to 1.
        const float d2 = (f.OffsetBase ? 1.0f + U * x : x) * r[1] * s2 * (1.0f + X32 * y3);
        osc2.TickWithPhaseOffset(d2);
        const float y2 = osc2.OutputValue;
        // Uses oscillator 2's sample of this same step, while the line for oscillator 2 used the
        // previous one of oscillator 3, so the two cannot be swapped.
        const float d3 = (f.OffsetBase ? 1.0f + U * y : y) * r[2] * s3 * (1.0f + X23 * y2);
        osc3.TickWithPhaseOffset(d3);
        y3 = osc3.OutputValue;
        // Overwrites the buffers, so they need no clearing; oscillator 1 is then added to what was
        // written.
        Left[j] = y2 * r[3] + y3 * r[5];
        Right[j] = y2 * r[4] + y3 * r[6];
        if (f.Osc1Heard) {
            Left[j] += t * r[7];
            Right[j] += t * r[8];
        }
        // The gains step after the sample, so the first one plays at the ramp's start value.
        for (size_t q = 0; q < 9; ++q)
            r[q] += inc[q];
    }
    V.LastY3 = y3;
}

// Makes lane K silent and harmless, since the vector code computes it whether a voice uses it or
// not. Values left by an earlier group would otherwise go on running in it.
void VULanes::Idle(size_t K)
{
    for (size_t o = 0; o < 3; ++o) {
        Phase[o][K] = Inc[o][K] = Wrap[o][K] = Amp[o][K] = Out[o][K] = 0.0f;
        // A bound this high is not reached by a phase that stands at 0, so the lane never wraps.
        Bound[o][K] = 1.0e30f;
    }
    for (size_t q = 0; q < 9; ++q)
        Gain[q][K] = GainInc[q][K] = 0.0f;
    S2[K] = S3[K] = 0.0f;
}

// Loads a voice into a lane and returns true, or renders it completely into L and R and returns
// false when one of its oscillators is not a sine. In the second case the lane holds nothing of
// this voice and FinishLane must not be run for it.
bool TVURorarCard::StageLane(TVURorarVoice& V, float* L, float* R, int32_t S, int32_t Lane)
{
    auto sine = [](TDSPBaseOscillator* O) { return dynamic_cast<TSineOsc1*>(O) != nullptr; };
    TDSPOscillator& o1 = VoiceOsc(V, 0).Osc;
    // Tested before PrepareStage, because VoiceOscillators calls that itself and the ramps should
    // be set up only once per sub-block.
    if (!(sine(o1.Oscillator) && sine(VoiceOsc(V, 1).Osc.Oscillator) && sine(VoiceOsc(V, 2).Osc.Oscillator))) {
        VoiceOscillators(V, L, R, S);
        return false;
    }
    const StageSetup st = PrepareStage(V);
    const size_t k = size_t(Lane);
    const std::array<TDSPBaseOscillator*, 3> osc{st.Osc1->Oscillator, st.Osc2, st.Osc3};
    for (size_t o = 0; o < 3; ++o) {
        Lanes.Phase[o][k] = osc[o]->Phase;
        Lanes.Inc[o][k] = osc[o]->Increment;
        Lanes.Bound[o][k] = osc[o]->PhaseBound;
        Lanes.Wrap[o][k] = osc[o]->WrapAmount;
        Lanes.Amp[o][k] = osc[o]->Amplitude;
    }
    // Oscillator 3's last sample, as the coupling reads it.
    Lanes.Out[2][k] = V.LastY3;
    for (size_t q = 0; q < 9; ++q) {
        Lanes.Gain[q][k] = st.Gain[q];
        Lanes.GainInc[q][k] = st.GainInc[q];
    }
    Lanes.S2[k] = st.S2;
    Lanes.S3[k] = st.S3;
    return true;
}

namespace {

// The card's values are copied once for the whole run and shared by all lanes; what differs from
// voice to voice is in VULanes.
struct LaneCard {
    int32_t WrapMode;
    ModeFlags F;
    float U, X32, X23;
};

// The scalar loop's steps lane for lane, on W lanes from lane From: the sines as the
// oscillators' own reads and steps compute them, the angle's wrap and its cosine and sine by
// the same calls, so each lane's samples are those its voice renders alone.
template <class V, size_t W>
[[gnu::always_inline]] inline void RunVULanes(VULanes& F, VULanes::Row* Mix, size_t From, int32_t S, const LaneCard& K)
{
    using dsp::LoadV;
    using dsp::StoreV;
    // Shifts a row to its lane From, so the same code serves lanes 0 to 3, 4 to 7 or all eight.
    const auto row = [From](VULanes::Row& R) { return R.data() + From; };
    std::array<V, 3> ph, inc, bound, wrap, amp;
    for (size_t o = 0; o < 3; ++o) {
        ph[o] = LoadV<V>(row(F.Phase[o]));
        inc[o] = LoadV<V>(row(F.Inc[o]));
        bound[o] = LoadV<V>(row(F.Bound[o]));
        wrap[o] = LoadV<V>(row(F.Wrap[o]));
        amp[o] = LoadV<V>(row(F.Amp[o]));
    }
    std::array<V, 9> g, gInc;
    for (size_t q = 0; q < 9; ++q) {
        g[q] = LoadV<V>(row(F.Gain[q]));
        gInc[q] = LoadV<V>(row(F.GainInc[q]));
    }
    const V s2 = LoadV<V>(row(F.S2)), s3 = LoadV<V>(row(F.S3));
    V y3 = LoadV<V>(row(F.Out[2]));
    V o1{}, y2{};
    // The comparison selects lane by lane. One subtraction at most is made per step, so the
    // increment has to stay below the wrap amount.
    const auto step = [&](size_t o) {
        ph[o] = ph[o] + inc[o];
        ph[o] = ph[o] > bound[o] ? ph[o] - wrap[o] : ph[o];
    };
    for (int32_t j = 0; j < S; ++j) {
        // The sine is read before the phase advances, so the first sample belongs to the phase
        // loaded from the voice.
        o1 = dsp::SinCyclesV(ph[0]) * amp[0];
        step(0);
        const V t = o1 * g[0];
        // The angles leave the vector for scalar calls, one lane at a time; the alignment of 32
        // fits the widest vector used here.
        alignas(32) float ts[W], xs[W], ys[W];
        StoreV(ts, t);
        for (size_t l = 0; l < W; ++l) {
            const float D = WrapUnitCircleAngle(ts[l] * kDegreesPerRadian, K.WrapMode) * kRadiansPerDegree;
            float x = std::cos(D), y = std::sin(D);
            if (!std::isfinite(x) || !std::isfinite(y)) x = y = 0.0f;
            xs[l] = x;
            ys[l] = y;
        }
        const V x = LoadV<V>(xs), y = LoadV<V>(ys);
        const V d2 = (K.F.OffsetBase ? 1.0f + K.U * x : x) * g[1] * s2 * (1.0f + K.X32 * y3);
        // The offset enters only the read; the stored phase moves on by its increment alone, so
        // modulation does not detune the oscillator.
        y2 = dsp::SinCyclesV(ph[1] + d2) * amp[1];
        step(1);
        const V d3 = (K.F.OffsetBase ? 1.0f + K.U * y : y) * g[2] * s3 * (1.0f + K.X23 * y2);
        y3 = dsp::SinCyclesV(ph[2] + d3) * amp[2];
        step(2);
        V left = y2 * g[3] + y3 * g[5];
        V right = y2 * g[4] + y3 * g[6];
        if (K.F.Osc1Heard) {
            left += t * g[7];
            right += t * g[8];
        }
        // Row 2j holds the left samples of frame j and row 2j + 1 the right ones, one lane per
        // voice; FinishLane reads them back the same way.
        StoreV(Mix[2 * size_t(j)].data() + From, left);
        StoreV(Mix[2 * size_t(j) + 1].data() + From, right);
        for (size_t q = 0; q < 9; ++q)
            g[q] += gInc[q];
    }
    // Phases and last samples are all that is stored back. The gains are not, since PrepareStage
    // supplies their start values afresh.
    for (size_t o = 0; o < 3; ++o)
        StoreV(row(F.Phase[o]), ph[o]);
    StoreV(row(F.Out[0]), o1);
    StoreV(row(F.Out[1]), y2);
    StoreV(row(F.Out[2]), y3);
}

void LanesPlain(VULanes& F, VULanes::Row* Mix, int32_t S, const LaneCard& K)
{
    // Two runs of four cover the eight lanes, and each writes only its own half of the mix rows.
    RunVULanes<dsp::Float4, 4>(F, Mix, 0, S, K);
    RunVULanes<dsp::Float4, 4>(F, Mix, 4, S, K);
}

// Built with instructions that an older processor lacks, so it may be called only after the check
// in RunLanes.
__attribute__((target("avx2"))) void LanesAvx2(VULanes& F, VULanes::Row* Mix, int32_t S, const LaneCard& K)
{
    using Float8 = float __attribute__((vector_size(32)));
    RunVULanes<Float8, 8>(F, Mix, 0, S, K);
}

} // namespace

void TVURorarCard::RunLanes(int32_t Count, int32_t S)
{
    // Chosen once on the first call, not by a load-time resolver.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    // With five voices, lanes 5, 6 and 7 are idled. This comes after the lanes were loaded and
    // before the run, which always covers all eight.
    for (size_t k = size_t(Count); k < VULanes::kLanes; ++k)
        Lanes.Idle(k);
    const ModeFlags f(UCMode);
    // Modes above 3 are passed on as 0, just as VoiceOscillators does, so both wrap at 360.
    const LaneCard card{f.Shifted ? UCMode : 0, f, UCAmount, X32, X23};
    (avx2 && WideLanes ? &LanesAvx2 : &LanesPlain)(Lanes, LaneMix.data(), S, card);
}

// Hands a lane's results back to its voice, so the next sub-block can go on either in a lane or
// alone. Call it after RunLanes and before the lane is loaded again.
void TVURorarCard::FinishLane(TVURorarVoice& V, int32_t Lane, float* L, float* R, int32_t S)
{
    const size_t k = size_t(Lane);
    TDSPOscillator& o1 = VoiceOsc(V, 0).Osc;
    const std::array<TDSPBaseOscillator*, 3> osc{o1.Oscillator, VoiceOsc(V, 1).Osc.Oscillator,
                                                 VoiceOsc(V, 2).Osc.Oscillator};
    for (size_t o = 0; o < 3; ++o) {
        osc[o]->Phase = Lanes.Phase[o][k];
        osc[o]->OutputValue = Lanes.Out[o][k];
    }
    // The outer oscillator keeps an output value of its own, apart from the inner one set in the
    // loop, and both have to show the last sample.
    o1.OutputValue = Lanes.Out[0][k];
    V.LastY3 = Lanes.Out[2][k];
    for (int32_t j = 0; j < S; ++j) {
        L[j] = LaneMix[2 * size_t(j)][k];
        R[j] = LaneMix[2 * size_t(j) + 1][k];
    }
}

// The engine's voice loop with the stages of up to kVoiceGroup voices run together.
template <class Loop> bool TVURorarCard::RenderGrouped(Loop& C, int32_t S, int32_t B)
{
    // A block with controllers or a note-off inside it renders voice by voice, in runs between
    // their frames.
    if (!GroupVoices || S > kGroupFrames || zrp::SplitsInside(C, S)) return zrp::RenderVoiceBlock(C, S, B);
    // The three callbacks load one voice, run the loaded lanes together and hand one voice its
    // samples. A false from the first says that the voice is already rendered.
    return zrp::RenderVoiceGroups(
        C, Group, S, B, [&](TVURorarVoice& V, float* L, float* R, int32_t Lane) { return StageLane(V, L, R, S, Lane); },
        [&](int32_t Count) { RunLanes(Count, S); },
        [&](TVURorarVoice& V, int32_t Lane, float* L, float* R) { FinishLane(V, Lane, L, R, S); });
}

// The card's loop: the engine's adding one, its voices rendered in groups.
struct TVURorarCard::GroupedLoop : Base3::template AddingVoiceLoop<TVURorarVoice> {
    // The cast relies on this loop being built only by the card's own Process.
    bool RenderVoices(int32_t S, int32_t B) { return static_cast<TVURorarCard&>(this->C).RenderGrouped(*this, S, B); }
};

void TVURorarCard::Process()
{
    // The flag is cleared before the controls are refreshed, so a bank change that comes in
    // meanwhile sets it again and is handled in the next block.
    if (WaveBankChanged) {
        WaveBankChanged = false;
        UpdateParameterControls(kFirstWaveform, kFirstWaveform + 1, kFirstWaveform + 2);
    }
    GroupedLoop loop{{{*this, SoundingCount, OldestVoiceIndex}}};
    RenderZRPBlockWith(loop, true);
}

bool TVURorarCard::ProcessBlock() { return ProcessInstrumentBlock(); }

// Nothing here deletes the card: it lives on behind the handle that is returned.
TDSPPLuginX** VURorarRizudUdivMain() { return (new TVURorarCard)->GetHandle(); }

} // namespace zrp

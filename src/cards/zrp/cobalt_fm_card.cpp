/*
 * Runs a synth card whose six oscillators can each modulate any of the six, themselves included.
 * ParameterChanged converts parameters into cached fields such as Route, FMLevel and ScaleTune,
 * which the audio methods read. VoiceTick sets pitches and the target gains and pans of a voice;
 * StageFM ramps toward those targets and either renders the voice sample by sample or, if all six
 * waves are plain sines, loads it into one lane of the shared Lanes buffer. A loaded voice must go
 * through StageFM, RunLanes and FinishLanes in that order, because its phases and outputs return
 * to it in the last step. Both paths form modulation from the previous sample's six outputs and
 * are meant to give equal values, so a change to one needs the same change in the other.
 */
#include "cards/zrp/cobalt_fm_card.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "cards/zrp/rack_runs.h"
#include "cards/zrp/zrp_dest_runs.h"
#include "cards/zrp/zrp_family.h"
#include "dsp/param_name_tables.h"
#include "foundation/conversions.h"
#include "plugins/card_identity.h"
#include "plugins/control_rows.h"
#include "plugins/param_kind.h"

namespace zrp {

namespace {

using Kind = cards::ControlKind;

constexpr int32_t kHelpContext = 1310;
constexpr int16_t kEditorHeight = 591;
constexpr uint8_t kDefaultTheme = 2;
constexpr uint32_t kRandomizeMenu = 63; // instrument, envelope, oscillator, oscillator-envelope and routing items

// Where the card's runs of engine roles start.
enum class Run : int32_t {
    // The values are parameter indexes, and UpgradeProgram addresses stored programs by the same
    // numbers. Shifting a run therefore needs a matching move there, like the one from 843 to 883
    // for the block that starts at OscEnvs.
    Gain = 10,
    Env1 = 17,
    Env2 = 21,
    Filter1 = 61,
    Filter2 = 71,
    Lfo1 = 81,
    Lfo2 = 85,
    Lfo3 = 89,
    Shaper = 93,
    PitchMethod = 97,
    Env1Amp = 188,
    Env2Amp = 189,
    Env1Curve = 226,
    Env2Curve = 227,
    Env1ScaleBy = 228,
    Env2ScaleBy = 229,
    Env2Delay = 230,
    Env1ScaleTo = 231,
    Env2ScaleTo = 232,
    Lfo1Timing = 245,
    Lfo2Timing = 250,
    Lfo3Timing = 255,
    Filter1Right = 260,
    Filter2Right = 270,
    ShaperRight = 280,
    Matrix1On = 284,
    Matrix1Rows = 285,
    SeqOwn = 351,
    FXEffects = 489,
    Env1Speed = 781,
    Env2Speed = 782,
    SeqShared = 783,
    FXOutput = 803,
    KeyVol = 826,
    OscXFade = 829,
    XnnMode = 836,
    FXOptional = 837,
    EnvContAmt = 843,
    OscEnvs = 883,
};
// Where the card's engine, arpeggiator and FX roles sit.
constexpr auto kGroupRuns = EngineGroupRuns<Run, 11>(CrossFadeMasterRuns<Run>());
// Roles 1176..1267: the oscillator-envelope release and speed roles, then six envelopes.
constexpr RoleRun kOscEnvRun{kRoleOscEnvGlobal + 2, 2 + kMaxOscEnvs* kOscEnvRoles, Run::OscEnvs};
constexpr auto kFXRuns = RackFXRuns({.Effects = Run::FXEffects, .Output = Run::FXOutput, .Optional = Run::FXOptional});
constexpr auto kArpRuns = SequencerRuns({.Own = Run::SeqOwn, .Shared = Run::SeqShared});

// The voice-modulation destinations by name.
enum class Dest : int16_t {
    // Destination values are parameter indexes too: this is the number of Run::OscXFade, and
    // StageFM reads the modulation of FMAmt as Mod(kCobaltFMAmt). The pairs have to stay equal.
    XFade = 829,
    FMAmt = kCobaltFMAmt,
};

using DestRow = DestRowOf<Dest>;

// The card's own destinations before, between or after the shared runs.
constexpr DestRow kTailDests[] = {
    {Dest::XFade, "XFade"},
    {Dest::FMAmt, "FM-Amt"},
};

// The card's own parameters its upgrades and group resets name.
enum class Param : int32_t {
    // Scale tunes and root keys alternate through twelve parameters, so the last root key is 11
    // past the first scale tune. The Last entries are inclusive ends, as the reset ranges expect.
    ScaleTune = kCobaltScaleTune,
    LastRootKey = kCobaltScaleTune + 11,
    WaveBank = kCobaltWaveBank,
    LastWaveBank = kCobaltWaveBank + 5,
    FMAmt = kCobaltFMAmt,
    FMOuts = kCobaltFMOuts,
    VModX = kCobaltVModX,
    LastVModX = kCobaltVModX + 5,
    Seq64Players = kCobaltFirstSeq64Player,
    Seq64 = kCobaltFirstSeq64,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// The card's own parameters: the first one (its name the part before the oscillator's digit),
// how many and their stride, the name's suffix, then the control {kind, label, top, left} on
// oscillator n's panel (Count 6) or on "Mod".
struct OwnRow {
    // Holds the first index and the name's front part; copy n gets Index + Stride * n. The third
    // root key, for instance, is named "OSC" + "3" + "RootKey" and lies 1 + 2 * 2 = 5 past
    // kCobaltScaleTune. With Count 1 no digit is added.
    cards::ParamRow Param;
    int32_t Count, Stride;
    const char* Suffix;
    cards::ControlKind Control;
    const char* Label;
    int16_t Top, Left;
};

// clang-format off
constexpr OwnRow kOwnRows[] = {
    {.Param = {.Index = kCobaltScaleTune, .Name = "OSC", .Kind = ParamKind::Number, .Min = -1200, .Max = 1200, .Default = 100, .Randomizable = 0, .Hint = "Scaletune in cents"}, .Count = 6, .Stride = 2, .Suffix = "ScaleTune", .Control = Kind::ValueBox, .Label = "Scale", .Top = 42, .Left = 130},
    {.Param = {.Index = kCobaltScaleTune + 1, .Name = "OSC", .Kind = ParamKind::Number, .Min = 0, .Max = 127, .Default = 60, .Randomizable = 0, .Hint = ""}, .Count = 6, .Stride = 2, .Suffix = "RootKey", .Control = Kind::ValueBox, .Label = "RootKey", .Top = 56, .Left = 130},
    {.Param = {.Index = kCobaltWaveBank, .Name = "Osc", .Kind = ParamKind::InstrumentKind, .Min = 0, .Max = 256, .Default = 0, .Randomizable = 0, .Hint = "Osc wavebank select."}, .Count = 6, .Stride = 1, .Suffix = "WaveBank", .Control = Kind::ChoiceBox, .Label = "Bank", .Top = 2, .Left = 218},
    {.Param = {.Index = kCobaltKeyToFM, .Name = "KeyToFM", .Kind = ParamKind::Thousandths, .Min = -1000, .Max = 1000, .Default = -250, .Randomizable = 0, .Hint = ""}, .Count = 1, .Stride = 1, .Suffix = "", .Control = Kind::ValueBox, .Label = "Key->FM", .Top = 15, .Left = 724},
    {.Param = {.Index = kCobaltFMAmt, .Name = "FMAmt", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = ""}, .Count = 1, .Stride = 1, .Suffix = "", .Control = Kind::ValueBox, .Label = "FM-Amt", .Top = 2, .Left = 724},
    {.Param = {.Index = kCobaltFMMode, .Name = "FMMode", .Kind = ParamKind::ModeB, .Min = 0, .Max = 64, .Default = 0, .Randomizable = 0, .Hint = ""}, .Count = 1, .Stride = 1, .Suffix = "", .Control = Kind::ChoiceBox, .Label = "FM-Mode", .Top = 28, .Left = 724},
    {.Param = {.Index = kCobaltFMOuts, .Name = "FMOuts", .Kind = ParamKind::OneToFour, .Min = 0, .Max = 16, .Default = 0, .Randomizable = 0, .Hint = ""}, .Count = 1, .Stride = 1, .Suffix = "", .Control = Kind::ChoiceBox, .Label = "FM-Outs", .Top = 41, .Left = 724},
    {.Param = {.Index = kCobaltVModX, .Name = "Osc", .Kind = ParamKind::Hundredths, .Min = -200, .Max = 200, .Default = 100, .Randomizable = 0, .Hint = "Base of VMod apply for osc amp."}, .Count = 6, .Stride = 1, .Suffix = "VModX", .Control = Kind::ValueBox, .Label = "VMod+", .Top = 2, .Left = 308},
};
// clang-format on

constexpr cards::CaptionLook kControlLook = cards::CaptionLook::Left;
constexpr int16_t kModPanelHeight = 162;

// The route patterns of randomizing, as (source, destination) from 1, in the order they are set.
// None routes an oscillator into itself or a higher one, and each ends in oscillator 1.
using RoutePattern = std::array<std::array<int8_t, 2>, 15>; // {0, 0} ends a pattern
// Patterns shorter than 15 pairs are filled up with {0, 0} by aggregate initialization, and
// Randomize skips those. Numbers here start at 1, so Randomize subtracts 1 before it asks for a
// route's parameter.
constexpr std::array<RoutePattern, 12> kRoutePatterns{{
    {{{6, 1},
      {6, 2},
      {6, 3},
      {6, 4},
      {6, 5},
      {5, 1},
      {5, 2},
      {5, 3},
      {5, 4},
      {4, 1},
      {4, 2},
      {4, 3},
      {3, 1},
      {3, 2},
      {2, 1}}},
    {{{6, 5}, {5, 2}, {4, 3}, {3, 1}, {2, 1}}},
    {{{6, 4}, {5, 4}, {4, 1}, {3, 1}, {2, 1}}},
    {{{6, 5}, {6, 4}, {6, 3}, {5, 2}, {4, 3}, {3, 1}, {2, 1}}},
    {{{6, 5}, {5, 4}, {4, 3}, {3, 2}, {2, 1}}},
    {{{6, 5}, {5, 4}, {4, 3}, {4, 1}, {3, 2}, {2, 1}}},
    {{{6, 1}, {5, 1}, {4, 1}, {3, 1}, {2, 1}}},
    {{{6, 2}, {5, 2}, {4, 2}, {3, 2}, {2, 1}}},
    {{{6, 5}, {6, 4}, {6, 3}, {6, 2}, {6, 1}, {5, 4}, {5, 3}, {4, 1}, {3, 2}, {2, 1}}},
    {{{6, 3}, {5, 3}, {4, 2}, {3, 2}, {2, 1}}},
    {{{6, 2}, {5, 2}, {4, 1}, {3, 1}, {2, 1}}},
    {{{6, 4}, {5, 4}, {4, 3}, {4, 2}, {4, 1}, {3, 1}, {2, 1}}},
}};

// Values 0..3 of "FMMode" and "FMOuts"; anything else acts as 0.
int16_t Mode(int32_t V) { return V >= 0 && V <= 3 ? int16_t(V) : int16_t(0); }

} // namespace

TSPFMSynth6::TSPFMSynth6()
{
    cards::SetIdentity(*this, {"CobaltFM",
                               "Six oscillators that are routable as modulators into each other, with all standard "
                               "synth stuff as well. This synth is perfect for big FM bass sounds. Only Osc1 is heard.",
                               "CbMx", kHelpContext, kCobaltParamCount});
    Description += cards::SharedCreditsText();
    KeepsControllerValues = true;
    EditorHeight = kEditorHeight;
    DefaultTheme = kDefaultTheme;
    HasEditorFlag = true;
    SequencerCount = 1;
    RandomizeMenuFlags = kRandomizeMenu;
    // The voice-modulation destinations after entry 0, in the order stored "VMod Dst" values pick them by.
    AddOscDests(*this, kGroupRuns, 6, kCobaltScaleTune);
    // Appending fixes each destination's position, so a new one belongs after the existing ones;
    // inserting it earlier would make stored choices point at their neighbours.
    AddDestRun(*this, kGroupRuns, kArpRuns, kFilterToSeqDests);
    AddDestRun(*this, kGroupRuns, kArpRuns, kSeqTimeToEnvDests);
    AddDestRows(*this, kTailDests);
}

void TSPFMSynth6::PrepareEditor()
{
    Base6::PrepareEditor();
    PlaceCardRoles(kGroupRuns, kOscEnvRun, kMaxOscEnvs, kFXRuns, kArpRuns, ParamAt(Param::Seq64Players),
                   ParamAt(Param::Seq64));
}

// The base declares its parameters first and the card then overwrites the entries it owns. Those
// entries may already carry a control, which is why each is cleared before it is declared again.
int32_t TSPFMSynth6::DeclareInstrumentParameters()
{
    Base6::DeclareInstrumentParameters();
    auto& items = ParamInfos->Items;
    auto put = [&](int32_t I, ParamKind Kind, const std::string& Name, int32_t Min, int32_t Max, int32_t Default,
                   const std::string& Hint) -> TParamInfo& {
        TParamInfo& d = items[size_t(I)];
        ClearParamInfoControl(d);
        InitParamInfo(Kind, d, Name, 0, Default, Min, Max, Hint);
        return d;
    };
    // Look flags and label flag, which is the control's style (0 the small value box or knob,
    // 1 the wider one).
    auto control = [](TParamInfo& D, cards::ControlKind K, int32_t Panel, int32_t Left, int32_t Top,
                      cards::CaptionLook Look, const std::string& Label, int32_t LabelFlag) {
        // Without a panel (a negative number) the parameter is still declared and just gets no
        // control, so the parameter set is the same with or without an editor.
        if (Panel >= 0) SetParamControl(D, int32_t(K), Panel, Left, Top, LabelFlag, Label, int32_t(Look));
    };
    constexpr uint8_t kRouteLegacy = 5;
    // Source is the outer index and destination the inner one. Route 3 to 2 has s = 2 and d = 1,
    // so its knob sits at left 4 + 230 + 34 = 268 in the upper row, which even s values use.
    for (int32_t s = 0; s < 6; ++s)
        for (int32_t d = 0; d < 6; ++d) {
            const std::string from = std::to_string(s + 1), to = std::to_string(d + 1);
            TParamInfo& p = put(CobaltRoute(s, d), ParamKind::Level, "OSC" + from + "->OSC" + to, -1502, 1502, 0,
                                "Oscillator routing");
            p.LegacyConversion = kRouteLegacy;
            // Two rows of routes per pair of sources, the pairs side by side.
            control(p, Kind::Knob, ModPanel, 4 + 230 * (s / 2) + 34 * d, s % 2 == 0 ? 36 : 106,
                    cards::CaptionLook::Plain, from + "-" + to, 1);
        }
    for (const OwnRow& r : kOwnRows)
        for (int32_t n = 0; n < r.Count; ++n) {
            const std::string digit = r.Count > 1 ? std::to_string(n + 1) : "";
            // The root-key rows have an empty hint in the table because theirs contains the
            // oscillator's number, such as "Osc3 Root Key".
            const std::string hint = r.Param.Index == kCobaltScaleTune + 1 ? "Osc" + digit + " Root Key" : r.Param.Hint;
            cards::ParamRow row = r.Param;
            // The row borrows the characters of the local string, so hint has to outlive the
            // DeclareRow call below.
            row.Hint = hint.c_str();
            const int32_t i = r.Param.Index + r.Stride * n;
            TParamInfo& p = items[size_t(i)];
            ClearParamInfoControl(p);
            cards::DeclareRow(p, row, r.Param.Name + digit + r.Suffix);
            control(p, r.Control, r.Count > 1 ? OscUi[size_t(n)].Osc : ModPanel, r.Left, r.Top, kControlLook, r.Label,
                    0);
        }
    // Only the chain routes stay under the random action.
    for (TParamInfo& d : items)
        d.Randomizable = 0;
    // Runs after the loop that clears the flag on all items, the base's included; in the other
    // order the chain routes would lose it again.
    for (int32_t p : kChainRoutes)
        items[size_t(p)].Randomizable = 1;
    return 1;
}

// The routing panel beside the oscillators and LFOs, on its own oscillator-notebook page.
void TSPFMSynth6::CreatePanels()
{
    Base6::CreatePanels();
    // With no editor or no container the panel is not made, and LayoutPanels and UpdatePanels
    // detect that by a negative ModPanel.
    if (!HasEditor() || Ui.Container < 0) return;
    ModPanel = AddPanel(new TSPThemeGUIPanel(Panels[size_t(Ui.Container)], "Mod"));
}

void TSPFMSynth6::LayoutPanels()
{
    Base6::LayoutPanels();
    if (ModPanel < 0) return;
    // The zrp:: qualifier is needed: inside the class the plain name finds this method and hides
    // the free function that computes the bounds.
    const PanelBounds b = zrp::LayoutPanels(EditorWidth);
    SetPanelBounds(ModPanel, int16_t(b.Master.Left), int16_t(b.Lfo1.Bottom() + 21), int16_t(b.Title.Width),
                   kModPanelHeight);
}

// Adds the "Mod" page button beside the one captioned "OE". ModButton makes this happen once
// however often the method runs; if "OE" is not there yet, nothing is stored and the next call
// looks again.
void TSPFMSynth6::UpdatePanels()
{
    Base6::UpdatePanels();
    if (ModPanel < 0 || ModButton) return;
    constexpr int32_t kGroup = 11, kPage = 4, kStep = 64;
    TSPThemeGUINoteBookButton* oe = nullptr;
    for (auto* b : UiButtons)
        if (b && b->Caption == "OE") oe = b;
    if (!oe) return;
    ModButton = AddNoteBookButton("Mod", kGroup, oe->Parent, oe->Left + kStep, oe->Top, kPage);
    SetPanelPage(ModPanel, kGroup, kPage, 0);
    CreatePresetButtons();
}

// Converts the changed parameter into the form the audio methods read. Each run is recognised by
// its index range, and the offset into the run is the array position, so the arrays keep the
// parameters' order.
void TSPFMSynth6::ParameterChanged(int32_t I)
{
    Base6::ParameterChanged(I);
    if (!ValidParameter(I)) return;
    if (I >= kCobaltRoutes && I < kCobaltRoutes + 36) {
        // The parameter counts in thousandths, and LevelToLin makes it a linear depth. The array
        // is ordered as 6 * source + destination, which StageFM and BuildRoutes rely on.
        Route[size_t(I - kCobaltRoutes)] = LevelToLin(GetParameter(I) * 0.001f);
    } else if (I >= kCobaltScaleTune && I < kCobaltScaleTune + 12) {
        // Scale tune and root key alternate, so half the offset is the oscillator and the parity
        // tells which of the two it is. Offset 5 gives n = 2 and, being odd, RootKey[2]. The
        // default scale of 100 cents becomes 1.0, one semitone per key.
        const size_t n = size_t(I - kCobaltScaleTune) / 2;
        if ((I - kCobaltScaleTune) % 2 == 0)
            ScaleTune[n] = GetParameter(I) * 0.01f;
        else
            RootKey[n] = GetParameter(I);
    } else if (I >= kCobaltWaveBank && I < kCobaltWaveBank + 6) {
        // Rebuilds the wave source of every voice: under the card lock.
        const int32_t n = I - kCobaltWaveBank, bank = GetParameterInt(I);
        {
            cards::PluginLock lock(*this);
            EachVoiceN([&](VoiceN& v) { VoiceOsc(v, n).Osc.SetWaveSource(bank); });
        }
        // The waveform names depend on the bank, so their controls need a refresh. This just
        // leaves a flag, and Process does the update at the start of a later block.
        WaveformRefreshPending = true;
    } else if (I == kCobaltKeyToFM) {
        KeyToFM = float(GetParameterInt(I)) * 0.001f;
    } else if (I == kCobaltFMAmt) {
        FMLevel = LevelToLin(GetParameter(I) * 0.001f);
    } else if (I == kCobaltFMMode) {
        FMMode = Mode(GetParameterInt(I));
    } else if (I == kCobaltFMOuts) {
        FMOuts = Mode(GetParameterInt(I));
    } else if (I >= kCobaltVModX && I < kCobaltVModX + 6) {
        AmpBase[size_t(I - kCobaltVModX)] = float(GetParameterInt(I)) * 0.01f;
    }
}

// Brings a stored program of version V up to the present layout. The tests are not exclusive and
// run in rising order, so a version 3 program takes every step while a version 20 program takes
// just the last two.
void TSPFMSynth6::UpgradeProgram(int32_t Program, int32_t V)
{
    constexpr int32_t kOldBlock = 843, kNewBlock = 883;
    // Moves the block that starts at 843 up by 40 places to 883. It has to come before the resets
    // below, which use the present indexes and would otherwise clear values that are still waiting
    // to be moved.
    if (V < 19) CopyProgramParameters(Program, kOldBlock, ParameterCount - kNewBlock, kNewBlock);
    Base6::UpgradeProgram(Program, V);
    // Ranges include both ends, so a single parameter is written with the same index twice.
    auto reset = [&](std::initializer_list<ParamRange> Ranges) {
        for (auto [first, last] : Ranges)
            for (int32_t p = first; p <= last; ++p)
                ResetParameterInProgram(Program, p);
    };
    // Gives the parameter index of a role inside the run that starts at Run::EnvContAmt.
    const auto cont = [](int32_t Role) { return InRun(Run::EnvContAmt, kRoleEnvContAmt, Role); };
    const ParamAt envs = Run::OscEnvs, optional = Run::FXOptional;
    // The offset 1 + 2 * n picks the six root keys and leaves the scale tunes between them alone;
    // a stored 64 becomes 60.
    if (V < 5)
        for (int32_t n = 0; n < 6; ++n)
            IncProgramParameter(Program, kCobaltScaleTune + 1 + 2 * n, -4);
    if (V < 12) {
        reset({{Run::XnnMode, Run::XnnMode},
               {Param::FMAmt, Param::FMOuts},
               {Run::OscXFade, Param::LastWaveBank},
               {envs, envs + 1},
               {optional, optional + 1},
               {envs + 2, ParamAt(Param::Seq64Players) - 1}});
        // Set rather than reset, because the default of -250 would make the FM depth fall with
        // rising keys. Zero makes it the same on every key.
        SetProgramParameter(Program, kCobaltKeyToFM, 0.0f);
    }
    // The move to 883 leaves the old values behind in the places up to 882, where they would now
    // be read as other parameters, so the affected ranges go back to their defaults.
    if (V < 19)
        reset({{cont(kRoleEnvContXFadeLen), cont(kRoleEnvContXFadeLen)},
               {cont(kRoleMdwToEnvCont), cont(kRoleMdwToEnvCont)},
               {cont(kRoleEnvContAmt), cont(kRoleKeyToEnvCont)},
               {cont(kRoleLegatoPattern), cont(kRoleLegatoMode)},
               {ParamAt(Param::LastVModX) + 1, envs - 1}});
    // The default of 100 becomes an amplitude base of 1.0, so these programs start from unchanged
    // oscillator levels.
    if (V < 26) reset({{Param::VModX, Param::LastVModX}});
    if (V < 27) reset({{cont(kRoleEnvContXFadeLen), cont(kRoleEnvContXFadeLen)}});
}

// Group 0 also resets the oscillators, their key scaling and amplitude bases, group 4 the routes.
void TSPFMSynth6::ResetParameterGroup(int32_t G)
{
    Base6::ResetParameterGroup(G);
    auto reset = [&](int32_t First, int32_t Last) {
        for (int32_t p = First; p <= Last; ++p)
            ResetParameter(p);
    };
    if (G == 0) {
        reset(cards::IndexOf(Run::OscXFade), P(Param::LastWaveBank));
        reset(kFirstOscParam, LastOscFieldParam(6));
        reset(FirstOscModParam(6), LastOscModParam(6));
        reset(P(Param::ScaleTune), P(Param::LastRootKey));
        reset(P(Param::VModX), P(Param::LastVModX));
    } else if (G == 4) {
        // The 36 routes default to 0, so resetting them removes all modulation between
        // oscillators.
        reset(kCobaltRoutes, kCobaltRoutes + 35);
    }
}

// Randomizes the instrument and then, unless Settings.FMMode is -1, replaces the routing with one
// of the patterns at random depths. With -1 the method returns before it clears any route.
void TSPFMSynth6::Randomize(const TRandomizeSettings& Settings)
{
    std::array<OscRandomIndexes, 6> oscs{};
    // Collects the parameter indexes of oscillator n, which counts from 1 here: the first
    // oscillator gets 25, 31, 37, the first wave bank, 43 and 49.
    for (int32_t n = 1; n <= 6; ++n)
        oscs[size_t(n - 1)] = {24 + n, 30 + n, 36 + n, kCobaltWaveBank + n - 1, 42 + n, 48 + n};
    RandomizeInstrument(*this, Settings, oscs, kCobaltFirstOscEnv, 6, RandomSource);
    if (Settings.FMMode == -1) return;
    // Clears all 36 routes first, since a pattern names just the ones it uses and earlier routes
    // would otherwise stay mixed in.
    for (int32_t r = 0; r < 36; ++r)
        SetParameter(kCobaltRoutes + r, 0.0f);
    // The linear depth is drawn evenly from w up to -w, so both signs occur. With w = -2 a draw of
    // 0.75 gives -2 + 4 * 0.75 = 1.
    const float w = Settings.FMMode == 1 ? -2.0f : -1.25f;
    const RoutePattern& p = kRoutePatterns[std::uniform_int_distribution<size_t>(0, kRoutePatterns.size() - 1)(Random)];
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // The test skips the {0, 0} fill, which would otherwise ask for a route from oscillator -1.
    for (const auto& [s, d] : p)
        if (s > 0) SetParameter(CobaltRoute(s - 1, d - 1), float(LinToLevel(w + (-2.0f * w) * unit(Random))));
}

std::string TSPFMSynth6::GetCustomParameterText(int32_t Index, float Value)
{
    if (Index < kCobaltWaveform || Index >= kCobaltWaveform + 6) return "Undefined!";
    // A waveform number has a meaning only within its oscillator's bank, so the bank at the same
    // offset is read first. The name shown thus follows the present bank, even for a Value that is
    // not the current one.
    const int32_t bank = GetParameterInt(kCobaltWaveBank + Index - kCobaltWaveform);
    return std::string(WaveListItemName(bank, RoundF(Value)).substr(0, kCaptionMaxLength));
}

bool TSPFMSynth6::GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X)
{
    int32_t index = -1;
    float value = 0;
    // The order of the tests matters: index stays -1 unless a target is found, and ParamInfo is
    // asked only for an index that ValidParameter accepts. Anything not handled here goes to the
    // base.
    if (GetControllerTarget(index, value, X, Number, KindCode) && ValidParameter(index) &&
        ParamInfo(index).Kind == 108) {
        Text = GetCustomParameterText(index, value);
        return true;
    }
    return Base6::GetParameterDisplay(KindCode, Number, Text, X);
}

// Reads the voice modulation summed for a parameter index. An index outside the accumulator gives
// 0, which leaves a sum or a 1 + Mod factor unchanged.
inline float TSPFMSynth6::Mod(int32_t P) const
{
    const auto& m = State->ModAccumulator;
    return P >= 0 && size_t(P) < m.size() ? m[size_t(P)] : 0.0f;
}

// The card's pitch, amplitude and pan work at a voice's control tick, an oscillator at a time:
// each oscillator's settings depend on its own values and the voice's alone.
void TSPFMSynth6::VoiceTick(TDSPSynthVoice& Voice)
{
    auto& V = static_cast<TCobaltVoice&>(Voice);
    const std::array<float, 3>& L = ModSources.Values.Lfo;
    const int32_t oes = Roles.OscEnvCount();
    const float key = float(V.SoundingKey);
    const float P = zrp::Ramp(V.GlideFromKey, key, V.Age, int32_t(State->GlideSamples));
    const bool released = V.State == kVoiceReleased;
    // Measures the envelope from its sustain level, so its pitch effect vanishes while the note is
    // held there. With sustain 0.5 and velocity 1, an output of 0.8 gives +0.3 and an output of 0
    // gives -0.5.
    const float E1 = V.Envelope1.OutputValue - V.Envelope1.EffectiveSustain * V.Envelope1.Velocity;
    const float E2 = V.Envelope2.OutputValue - V.Envelope2.EffectiveSustain * V.Envelope2.Velocity;
    // Wheel depths D0..D5 on the LFO 1 and LFO 2 vibrato of each oscillator (-1 none).
    static constexpr WheelDepths kCobaltWheel{{{1, 0}, {5, 0}, {1, 4}, {1, 0}, {-1, 2}, {-1, 4}}};
    const float* depth = ChannelValues + cards::kFirstModDepth;
    const bool pitchMethod1 = State->PitchMethod == 1;
    for (int32_t n = 0; n < 6; ++n) {
        OscSettings& o = Osc[size_t(n)];
        const OscEnvSettings& oe = State->OscEnvs[size_t(n)];
        TVoiceOscillator& vo = VoiceOsc(V, n);
        // The default wave's class is known: its calls go inline.
        TDSPBaseOscillator* inner = vo.Osc.Oscillator;
        // The exact type is compared, so a class derived from TSineOsc1 does not match and keeps
        // its virtual calls. The comparison also makes the static_cast valid.
        TSineOsc1* sine = InlineSine && typeid(*inner) == typeid(TSineOsc1) ? static_cast<TSineOsc1*>(inner) : nullptr;
        // Oscillators beyond the number of oscillator envelopes get 0, which removes the envelope
        // terms from pan and pitch.
        const float e = n < oes ? OscEnvOut[size_t(n)] : 0.0f;
        const float ampLfo = o.AmpLfo[0] * L[0] + o.AmpLfo[1] * L[1] + o.AmpLfo[2] * L[2];
        if (sine)
            sine->SetAmplitude(o.Amount);
        else
            inner->SetAmplitude(o.Amount);
        // Oscillator 1 is outside the crossfade; oscillators 2 and 3 share the first gain, and 4
        // to 6 the second.
        const float x = n == 0 ? 1.0f : n < 3 ? OscXFadeGains[0] : OscXFadeGains[1];
        // The last factor blends in the oscillator envelope: both amounts at 0 give 1, and both at
        // 1 give e itself, so e = 0.25 plays at a quarter. StageFM multiplies the result by the
        // weighted envelopes.
        V.Amp[size_t(n)] =
            (1.0f + ampLfo) * (AmpBase[size_t(n)] + Mod(25 + n)) * x * (1.0f - oe.AmpClamped + e * oe.AmpRaw);
        // Modulation scales the position instead of shifting it: 0.5 with a modulation of 0.5
        // becomes 0.75. The clamp matters because StageFM uses 1 - PanRight as the left gain,
        // which would turn negative above 1.
        V.PanRight[size_t(n)] = std::clamp((e * oe.Pan + o.PanPosition) * (1.0f + Mod(31 + n)), 0.0f, 1.0f);
        vo.Tune.InputValue =
            P + Mod(43 + n) + Mod(11) + PitchRampOffset(o, V.Age, released, V.ReleaseAge) + float(Transpose);
        vo.Tune.Process();
        float w = vo.Tune.OutputValue + PitchBendSemitones + E1 * o.PitchEnv[0] + E2 * o.PitchEnv[1] + e * oe.Pitch;
        // Scales the distance from key 60 and sets it on the root key. A pitch of 72 with scale
        // 0.5 and root 60 gives 66, and scale 0 plays the root on every key. Bend and envelopes
        // are already in w and get scaled with it, while the vibrato v is added later and is not.
        w = (1.0f + Mod(233 + 2 * n)) * ScaleTune[size_t(n)] * (w - 60.0f) + RootKey[size_t(n)];
        auto wheel = [&](size_t k) {
            return kCobaltWheel[size_t(n)][k] < 0 ? 0.0f : depth[kCobaltWheel[size_t(n)][k]];
        };
        // Wheel depths add to the LFO 1 and LFO 2 amounts; LFO 3 has no wheel.
        const float v = (o.PitchLfo[0] + wheel(0)) * L[0] + (o.PitchLfo[1] + wheel(1)) * L[1] + o.PitchLfo[2] * L[2];
        o.LastPitch = w;
        auto pitch = [&](auto* Inner) {
            // Method 1 adds the vibrato to the pitch. Otherwise it is added to the frequency,
            // which makes its width in Hz the same on all keys; SetPitch must then run first,
            // because the sum starts from the frequency of the unmodulated pitch.
            if (pitchMethod1) {
                Inner->SetPitch(w + v);
            } else {
                Inner->SetPitch(w);
                Inner->SetFrequency(Inner->Frequency + v * kPmHzPerUnit);
            }
        };
        if (sine)
            pitch(sine);
        else
            pitch(inner);
    }
    // After every oscillator's pitch ramps have read it.
    if (released) V.ReleaseAge += Info->SamplesPerMs;
    V.GlidePitch = key;
}

// The FM stage of one sub-block: ramped gains and pans, the matrix premultiplied by the FM
// depth, and every oscillator stepped with the inputs all six outputs of the last sample form.
void TSPFMSynth6::VoiceOscillators(TDSPSynthVoice& Voice, float* Left, float* Right, int32_t S)
{
    auto& V = static_cast<TCobaltVoice&>(Voice);
    // A false result means the voice is already rendered into Left and Right. Otherwise it sits
    // alone in lane 0, and RunLanes idles the remaining lanes.
    if (!StageFM(V, Left, Right, S, 0)) return;
    RunLanes(1, S);
    FinishLanes(V, 0, Left, Right, S);
}

// Prepares one voice for a sub-block of S samples. It returns true if the voice was loaded into
// the given lane and still needs RunLanes and FinishLanes, and false if it was rendered here. A
// negative Lane forbids loading, and so does a single oscillator that is not a plain sine.
bool TSPFMSynth6::StageFM(TCobaltVoice& V, float* Left, float* Right, int32_t S, int32_t Lane)
{
    const float e1 = V.Envelope1.OutputValue, e2 = V.Envelope2.OutputValue;
    std::array<float, 6> g{}, gInc{}, units{};
    std::array<TDSPOscillator*, 6> osc{};
    std::array<TSineOsc1*, 6> sine{}; // the default wave, stepped without a call
    bool allSines = InlineSine && Lane >= 0;
    for (size_t n = 0; n < 6; ++n) {
        const OscSettings& o = Osc[n];
        const float target = (e1 * o.EnvWeight[0] + e2 * o.EnvWeight[1]) * V.Amp[n];
        // Leaves the ramp's starting gain in g[n] and returns the step per sample. Neither path
        // writes g back at the end; the lasting ramp state is the V.Gain[n] handed in here.
        gInc[n] = RampRun(V, V.Gain[n], target, OscRunDone, Info->SamplesPerMs, g[n]);
        osc[n] = &VoiceOsc(V, int32_t(n)).Osc;
        sine[n] = InlineSine && typeid(*osc[n]->Oscillator) == typeid(TSineOsc1)
                      ? static_cast<TSineOsc1*>(osc[n]->Oscillator)
                      : nullptr;
        allSines = allSines && sine[n];
    }
    // FMOuts 0 makes oscillator 1 alone audible, and 3 makes it oscillators 1 to 4. The others
    // still run as modulators, and their pan ramps are not advanced.
    const size_t heard = 1 + size_t(Mode(FMOuts));
    std::array<float, 4> pl{}, pr{}, plInc{}, prInc{};
    for (size_t n = 0; n < heard; ++n) {
        plInc[n] = RampRun(V, V.PanL[n], 1.0f - V.PanRight[n], OscRunDone, Info->SamplesPerMs, pl[n]);
        prInc[n] = RampRun(V, V.PanR[n], V.PanRight[n], OscRunDone, Info->SamplesPerMs, pr[n]);
    }
    // Key 60 is the neutral point: key 120 gives 1 and key 0 gives -1. With KeyToFM at -0.25, key
    // 90 multiplies the FM depth by 1 - 0.5 * 0.25 = 0.875.
    const float keyPosition = (float(V.SoundingKey) - 60.0f) / 60.0f;
    const float H = (1.0f + Mod(kCobaltFMAmt)) * FMLevel * (1.0f + keyPosition * KeyToFM);
    const int16_t mode = Mode(FMMode);
    // Mode 1 rectifies the modulating signals, mode 2 the route depths and mode 3 both. H stays
    // outside the fabs, so a negative overall depth still inverts: in mode 2, r = -0.5 with H =
    // 0.8 gives 0.4 and with H = -0.8 gives -0.4.
    const bool absRoutes = mode >= 2, absInputs = mode == 1 || mode == 3;
    auto depth = [&](size_t S, size_t D) {
        const float r = Route[6 * S + D];
        return H * (absRoutes ? std::fabs(r) : r);
    };
    if (allSines) {
        // Copies what the lane loop needs and changes no oscillator yet. Just H is stored for the
        // depths, because Route is common to all voices and RunLanes multiplies the two for the
        // whole group.
        FMLanes& f = Lanes;
        const size_t k = size_t(Lane);
        for (size_t n = 0; n < 6; ++n) {
            f.Y[n][k] = V.Y[n];
            f.G[n][k] = g[n];
            f.GInc[n][k] = gInc[n];
            f.Phase[n][k] = sine[n]->Phase;
            f.Inc[n][k] = sine[n]->Increment;
            f.Amp[n][k] = sine[n]->Amplitude;
            f.Bound[n][k] = sine[n]->PhaseBound;
            f.Wrap[n][k] = sine[n]->WrapAmount;
        }
        f.H[k] = H;
        for (size_t n = 0; n < 4; ++n) {
            f.PL[n][k] = pl[n];
            f.PR[n][k] = pr[n];
            f.PLInc[n][k] = plInc[n];
            f.PRInc[n][k] = prInc[n];
        }
        return true;
    }
    // This matrix is ordered by destination, 6 * d + s, while Route and the lanes' Q are ordered
    // by source, 6 * s + d. Mixing up the two would turn every route around.
    for (size_t d = 0; d < 6; ++d)
        for (size_t s = 0; s < 6; ++s)
            V.Q[6 * d + s] = depth(s, d);
    // The inputs are in cycles, but a general oscillator takes its phase offset in its own units.
    // With 2048 units to a cycle, an input of 0.25 becomes an offset of 512.
    for (size_t n = 0; n < 6; ++n)
        units[n] = osc[n]->Oscillator->PhaseUnitsPerCycle(false);
    // Locals, so the loop keeps them in registers whatever the oscillators write.
    const std::array<float, 36> Q = V.Q;
    RouteMatrix routes;
    routes.Build(Q);
    std::array<float, 6> y = V.Y;
    // The sines' phase state in locals for the sub-block, written back after it.
    std::array<float, 6> phase{}, inc{}, amp{}, bound{}, wrap{};
    for (size_t n = 0; n < 6; ++n)
        if (sine[n]) {
            phase[n] = sine[n]->Phase;
            inc[n] = sine[n]->Increment;
            amp[n] = sine[n]->Amplitude;
            bound[n] = sine[n]->PhaseBound;
            wrap[n] = sine[n]->WrapAmount;
        }
    // The two flags arrive as types, so each of the four combinations gets its own loop and no
    // sample has to test them.
    auto run = [&](auto AbsInputs, auto Dense) {
        for (int32_t i = 0; i < S; ++i) {
            // Inputs come from a copy of the last outputs, and all six sums are formed before any
            // oscillator steps. The result therefore does not depend on oscillator order, and
            // feedback loops carry one sample of delay.
            std::array<float, 6> in = y;
            if constexpr (decltype(AbsInputs)::value)
                for (float& x : in)
                    x = std::fabs(x);
            std::array<float, 6> m{};
            for (size_t d = 0; d < 6; ++d) {
                if constexpr (decltype(Dense)::value)
                    m[d] = RouteMatrix::DenseInput(Q, d, in);
                else
                    m[d] = routes.Input(d, in);
            }
            for (size_t d = 0; d < 6; ++d) {
                float out;
                if (sine[d]) {
                    // The node's phase-modulated step: amplitude x sin(phase + m cycles), then advance.
                    out = dsp::SinCycles(phase[d] + m[d]) * amp[d];
                    phase[d] += inc[d];
                    if (phase[d] > bound[d]) phase[d] -= wrap[d];
                } else {
                    TDSPOscillator& o = *osc[d];
                    o.PhaseOffset = m[d] * units[d];
                    o.ProcessPhaseModulated();
                    out = o.OutputValue;
                }
                // The output is stored with its gain applied, and this value feeds the next
                // sample's inputs. A modulator's envelope thus shapes the FM depth as well as its
                // loudness.
                y[d] = out * g[d];
                g[d] += gInc[d];
            }
            float l = 0.0f, r = 0.0f;
            for (size_t n = 0; n < heard; ++n) {
                l += y[n] * pl[n];
                r += y[n] * pr[n];
                pl[n] += plInc[n];
                pr[n] += prInc[n];
            }
            Left[i] = l;
            Right[i] = r;
        }
    };
    if (absInputs && routes.Dense)
        run(std::true_type{}, std::true_type{});
    else if (absInputs)
        run(std::true_type{}, std::false_type{});
    else if (routes.Dense)
        run(std::false_type{}, std::true_type{});
    else
        run(std::false_type{}, std::false_type{});
    // Puts the results back into the objects. The other sine fields were just read, so the phase
    // is the one part of the local state that has to return.
    for (size_t n = 0; n < 6; ++n) {
        if (sine[n]) sine[n]->Phase = phase[n];
        osc[n]->OutputValue = y[n];
        osc[n]->Oscillator->OutputValue = y[n];
    }
    // The next sub-block takes its first sample's modulation from these outputs, so the feedback
    // continues across the boundary.
    V.Y = y;
    return false;
}

// Gives an unused lane a silent state, since the vector loop computes all lanes regardless. A
// phase of 0 with increment 0 stays below the bound of 1, so the lane never wraps.
void FMLanes::Idle(size_t K)
{
    for (auto* rows : {&Y, &G, &GInc, &Phase, &Inc, &Amp, &Wrap})
        for (Row& r : *rows)
            r[K] = 0.0f;
    for (Row& r : Bound)
        r[K] = 1.0f;
    H[K] = 0.0f;
    for (auto* rows : {&PL, &PR, &PLInc, &PRInc})
        for (Row& r : *rows)
            r[K] = 0.0f;
}

// Fills Q with each lane's depth H times each route, and marks in FromZero the lanes that have a
// zero product. The result is true if no lane below Used has one, which allows the loop without
// the extra addition.
bool FMLanes::BuildRoutes(const std::array<float, 36>& Route, bool Abs, size_t Used)
{
    // The products the scalar stage forms, a route for all lanes at once, in vectors of four
    // (which every processor has).
    using Float4 = float __attribute__((vector_size(16)));
    using Int4 = int32_t __attribute__((vector_size(16)));
    constexpr size_t kParts = kLanes / 4;
    Float4 h[kParts];
    Int4 zero[kParts];
    for (size_t p = 0; p < kParts; ++p) {
        std::memcpy(&h[p], &H[4 * p], sizeof h[p]);
        zero[p] = Int4{};
    }
    for (size_t n = 0; n < 36; ++n) {
        const float r = Abs ? std::fabs(Route[n]) : Route[n];
        for (size_t p = 0; p < kParts; ++p) {
            const Float4 q = h[p] * r;
            std::memcpy(&Q[n][4 * p], &q, sizeof q);
            // A vector comparison gives -1 or 0 per lane, so the marks can be gathered by OR and
            // later serve as a select mask. Testing the product also catches a lane whose H is 0,
            // where every route is out of use.
            zero[p] |= q == 0.0f;
        }
    }
    bool dense = true;
    for (size_t p = 0; p < kParts; ++p)
        for (size_t j = 0; j < 4; ++j) {
            const size_t k = 4 * p + j;
            FromZero[k] = zero[p][j];
            // Idle lanes have H = 0 and so are full of zero products. They are left out here, or a
            // partly filled group could never count as dense.
            dense = dense && (k >= Used || zero[p][j] == 0);
        }
    return dense;
}

// Returns lane results to the voice and separates its audio from the mix. It needs the lane
// StageFM loaded and must follow RunLanes, before the lane is loaded again.
void TSPFMSynth6::FinishLanes(TCobaltVoice& V, int32_t Lane, float* Left, float* Right, int32_t S)
{
    const size_t k = size_t(Lane);
    for (size_t n = 0; n < 6; ++n) {
        TDSPOscillator& o = VoiceOsc(V, int32_t(n)).Osc;
        const float y = Lanes.Y[n][k];
        // The cast relies on StageFM having returned true for this voice, which it does only if
        // all six oscillators hold a TSineOsc1.
        static_cast<TSineOsc1*>(o.Oscillator)->Phase = Lanes.Phase[n][k];
        o.OutputValue = y;
        o.Oscillator->OutputValue = y;
        V.Y[n] = y;
    }
    for (int32_t i = 0; i < S; ++i) {
        // Rows alternate left and right with one voice per column, so sample 3 of a voice is in
        // rows 6 and 7 at its lane.
        Left[i] = LaneMix[size_t(2 * i)][k];
        Right[i] = LaneMix[size_t(2 * i + 1)][k];
    }
}

namespace {

using Float8 = float __attribute__((vector_size(32)));
using Int8 = int32_t __attribute__((vector_size(32)));

// Up to eight voices' FM stages sample by sample, a voice in each lane and every operation that
// of the scalar step in the same order (so the same value): the route sums in source order,
// then the reduced sine of the modulated phase. Six oscillators' chains run side by side.
template <bool AbsInputs, bool AllDense>
[[gnu::always_inline]] inline void VoiceLanes(FMLanes& F, int32_t S, size_t Heard, FMLanes::Row* Mix)
{
    Float8 y[6], g[6], gInc[6], phase[6], inc[6], amp[6], bound[6], wrap[6], q[36]; // q[6 s + d]
    Float8 pl[4], pr[4], plInc[4], prInc[4];
    // A lane of a voice with a route out of use (or an idle lane) sums from +0, as the scalar
    // step does; a route of zero depth then adds a zero that leaves the sum as it is.
    Int8 fromZero;
    auto load = [](Float8* To, const auto& Rows) {
        for (size_t n = 0; n < Rows.size(); ++n)
            std::memcpy(&To[n], Rows[n].data(), sizeof(Float8));
    };
    load(y, F.Y);
    load(g, F.G);
    load(gInc, F.GInc);
    load(phase, F.Phase);
    load(inc, F.Inc);
    load(amp, F.Amp);
    load(bound, F.Bound);
    load(wrap, F.Wrap);
    load(q, F.Q);
    load(pl, F.PL);
    load(pr, F.PR);
    load(plInc, F.PLInc);
    load(prInc, F.PRInc);
    std::memcpy(&fromZero, F.FromZero.data(), sizeof fromZero);
    // Clearing the top bit removes a float's sign, as fabs does. The casts between Int8 and Float8
    // below reinterpret the bits and do not convert the numbers.
    const Int8 noSign = Int8{} + 0x7fffffff;
    for (int32_t i = 0; i < S; ++i) {
        // The outputs themselves, not a copy: a copy loop becomes a block copy whose halves the
        // loads below would wait for.
        Float8 absolute[6];
        if constexpr (AbsInputs)
            for (size_t s = 0; s < 6; ++s)
                absolute[s] = Float8(Int8(y[s]) & noSign);
        const Float8* in = AbsInputs ? absolute : y;
        // Each step for all six oscillators before the next one, so that their chains
        // interleave in the instruction stream.
        Float8 c[6];
#pragma GCC unroll 6
        // Finishes all six sums before the last loop overwrites y, to which in may point directly.
        // Merging the loops would let later oscillators hear outputs of the current sample.
        for (size_t d = 0; d < 6; ++d) {
            Float8 m = in[0] * q[d];
            // Adding +0 turns a -0 product into +0, such as 0 * -0.5, and leaves other values
            // unchanged. It reproduces the scalar sum that starts from zero.
            if constexpr (!AllDense) m = fromZero ? Float8{} + m : m;
            m = m + in[1] * q[6 + d];
            m = m + in[2] * q[12 + d];
            m = m + in[3] * q[18 + d];
            m = m + in[4] * q[24 + d];
            m = m + in[5] * q[30 + d];
            c[d] = phase[d] + m;
        }
        // dsp::SinCycles: the cycle fraction by a truncating floor, folded onto a quarter
        // cycle (the two folds exclude each other), then the polynomial.
        Float8 x[6], x2[6], p[6];
#pragma GCC unroll 6
        for (size_t d = 0; d < 6; ++d) {
            // Takes the nearest whole cycle off c. Conversion to int cuts toward zero, so one is
            // subtracted where that rounded up: c = -0.8 gives x5 = -0.3, which cuts to 0 and
            // corrects to -1, leaving r = 0.2.
            const Float8 x5 = c[d] + 0.5f;
            Float8 t = __builtin_convertvector(__builtin_convertvector(x5, Int8), Float8);
            t = t > x5 ? t - 1.0f : t;
            Float8 r = c[d] - t;
            // Folds r into -0.25..0.25 without changing its sine: 0.4 becomes 0.1 and -0.4 becomes
            // -0.1. The polynomial then only has to cover a quarter cycle either side of zero.
            r = r > 0.25f ? 0.5f - r : (r < -0.25f ? -0.5f - r : r);
            x[d] = kTwoPiF * r;
            x2[d] = x[d] * x[d];
            // Starts Horner's scheme for the sine series in x squared, whose coefficients run from
            // -1/11! here to -1/3! in the next loop.
            p[d] = x2[d] * -2.5052108385441720e-08f + 2.7557319223985888e-06f;
        }
#pragma GCC unroll 6
        for (size_t d = 0; d < 6; ++d) {
            p[d] = p[d] * x2[d] - 1.9841269841269841e-04f;
            p[d] = p[d] * x2[d] + 8.3333333333333333e-03f;
            p[d] = p[d] * x2[d] - 1.6666666666666667e-01f;
            const Float8 out = (x[d] + x[d] * x2[d] * p[d]) * amp[d];
            phase[d] += inc[d];
            // The comparison yields a mask, so each lane wraps on its own and at most once per
            // sample.
            phase[d] = phase[d] > bound[d] ? phase[d] - wrap[d] : phase[d];
            y[d] = out * g[d];
            g[d] += gInc[d];
        }
        Float8 l{}, r{};
        for (size_t n = 0; n < Heard; ++n) {
            l += y[n] * pl[n];
            r += y[n] * pr[n];
            pl[n] += plInc[n];
            pr[n] += prInc[n];
        }
        std::memcpy(&Mix[2 * i], &l, sizeof l);
        std::memcpy(&Mix[2 * i + 1], &r, sizeof r);
    }
    // Only outputs and phases go back to the lanes. The gain and pan ramps are loaded anew by
    // StageFM for each sub-block, and the other rows were not changed.
    for (size_t n = 0; n < 6; ++n) {
        std::memcpy(F.Y[n].data(), &y[n], sizeof(Float8));
        std::memcpy(F.Phase[n].data(), &phase[n], sizeof(Float8));
    }
}

// Picks one of the four loop variants once per sub-block. It has to be inlined along with
// VoiceLanes, so that the loop is compiled for the instruction set of the function that calls it.
[[gnu::always_inline]] inline void Lanes(FMLanes& F, int32_t S, size_t Heard, bool AbsInputs, bool Dense,
                                         FMLanes::Row* Mix)
{
    if (AbsInputs && Dense)
        VoiceLanes<true, true>(F, S, Heard, Mix);
    else if (AbsInputs)
        VoiceLanes<true, false>(F, S, Heard, Mix);
    else if (Dense)
        VoiceLanes<false, true>(F, S, Heard, Mix);
    else
        VoiceLanes<false, false>(F, S, Heard, Mix);
}

// Compiled with AVX2 whatever the rest of the build uses, so it may be called only where the
// processor supports it; RunLanes tests that.
__attribute__((target("avx2"))) void LanesAvx2(FMLanes& F, int32_t S, size_t Heard, bool AbsInputs, bool Dense,
                                               FMLanes::Row* Mix)
{
    Lanes(F, S, Heard, AbsInputs, Dense, Mix);
}

void LanesPlain(FMLanes& F, int32_t S, size_t Heard, bool AbsInputs, bool Dense, FMLanes::Row* Mix)
{
    Lanes(F, S, Heard, AbsInputs, Dense, Mix);
}

} // namespace

// Computes the group loaded in lanes 0 to Count - 1 and leaves the audio in LaneMix. All voices
// must have been staged for the same S.
void TSPFMSynth6::RunLanes(int32_t Count, int32_t S)
{
    // Chosen once on the first call, not by a load-time resolver (which a thread sanitizer's
    // start-up cannot run).
    static const bool avx2 = __builtin_cpu_supports("avx2");
    const auto pass = avx2 && WideLanes ? &LanesAvx2 : &LanesPlain;
    // Must come before BuildRoutes, which reads H of every lane and would otherwise take leftovers
    // of an earlier voice.
    for (size_t k = size_t(Count); k < FMLanes::kLanes; ++k)
        Lanes.Idle(k);
    const int16_t mode = Mode(FMMode);
    const bool dense = Lanes.BuildRoutes(Route, mode >= 2, size_t(Count));
    pass(Lanes, S, 1 + size_t(Mode(FMOuts)), mode == 1 || mode == 3, dense, LaneMix.data());
}

// The engine's voice loop with the FM stages of up to kVoiceGroup voices run together.
template <class Loop> bool TSPFMSynth6::RenderGrouped(Loop& C, int32_t S, int32_t B)
{
    // A block with controllers or a note-off inside it renders voice by voice, in runs between
    // their frames.
    if (!GroupVoices || S > kGroupFrames || zrp::SplitsInside(C, S)) return zrp::RenderVoiceBlock(C, S, B);
    // StageFM loads the group's voices one at a time, RunLanes computes the loaded lanes together,
    // and FinishLanes hands each voice its part. A voice for which StageFM returns false was
    // already rendered into its own buffers.
    return zrp::RenderVoiceGroups(
        C, Group, S, B, [&](TCobaltVoice& V, float* L, float* R, int32_t Lane) { return StageFM(V, L, R, S, Lane); },
        [&](int32_t Count) { RunLanes(Count, S); },
        [&](TCobaltVoice& V, int32_t Lane, float* L, float* R) { FinishLanes(V, Lane, L, R, S); });
}

// The card's loop: the engine's adding one, its voices rendered in groups.
struct TSPFMSynth6::GroupedLoop : Base6::template AddingVoiceLoop<TCobaltVoice> {
    // The cast holds because Process constructs the loop with *this, so the card it refers to is a
    // TSPFMSynth6.
    bool RenderVoices(int32_t S, int32_t B) { return static_cast<TSPFMSynth6&>(this->C).RenderGrouped(*this, S, B); }
};

void TSPFMSynth6::Process()
{
    if (WaveformRefreshPending) {
        // Cleared before the controls are updated, so a bank change that sets the flag during the
        // update is picked up by the next block and not wiped out.
        WaveformRefreshPending = false;
        UpdateParameterControls(kCobaltWaveform, kCobaltWaveform + 1, kCobaltWaveform + 2);
        UpdateParameterControls(kCobaltWaveform + 3, kCobaltWaveform + 4, kCobaltWaveform + 5);
    }
    GroupedLoop loop{{{*this, SoundingCount, OldestVoiceIndex}}};
    RenderZRPBlockWith(loop, true);
}

bool TSPFMSynth6::ProcessBlock() { return ProcessInstrumentBlock(); }

// Creates a card on the heap and returns its handle; nothing in this function keeps the object or
// deletes it.
TDSPPLuginX** CobaltFMRizudUdivMain() { return (new TSPFMSynth6)->GetHandle(); }

} // namespace zrp

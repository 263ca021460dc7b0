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
#include "cards/zrp/zrp_filters.h"
#include "dsp/float4.h"
#include "dsp/wave_tables.h"
#include "foundation/conversions.h"
#include "foundation/global_section.h"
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

// The notebook group of the lower area's pages (voice FX, modulation, FX rack).
constexpr int32_t kFXPageGroup = 10;
constexpr int32_t kOscPageGroup = 11;

constexpr int16_t kProgramChange = 192;
constexpr int16_t kEditorHeight = 591;
// The controller values the framework derives from the modulation wheels.
constexpr int32_t kW152 = 152, kW153 = 153, kW155 = 155, kW156 = 156, kW158 = 158, kW159 = 159;
// The wheels' depths on LFOs 1 and 2: amplitude, then each player's pitch.
constexpr std::array<std::array<int32_t, 3>, 2> kLfoWheels{{{kW159, kW153, kW155}, {kW158, kW152, kW156}}};

constexpr std::array<GroupRuns, 10> kGroupRuns{{
    {Group::Master,
     {{{kRoleGain, 7, 10},
       {kRolePitchMethod, 1, 98},
       {kRoleKeyVol, 3, 715},
       {kRoleEnvContAmt, 7, 720},
       {kRoleXnnMode, 1, 727}}}},
    {Group::Env1,
     {{{kRoleEnv1, 4, 20},
       {kRoleEnv1 + kEnvAmp, 1, 28},
       {kRoleEnv1 + kEnvCurve, 1, 128},
       {kRoleEnv1 + kEnvScaleBy, 1, 119},
       {kRoleEnv1 + kEnvScaleTo, 1, 122},
       {kRoleEnv1Speed, 1, 666}}}},
    {Group::Env2,
     {{{kRoleEnv2, 4, 24},
       {kRoleEnv2 + kEnvAmp, 1, 29},
       {kRoleEnv2 + kEnvCurve, 1, 129},
       {kRoleEnv2 + kEnvScaleBy, 1, 120},
       {kRoleEnv2Delay, 1, 121},
       {kRoleEnv2 + kEnvScaleTo, 1, 123},
       {kRoleEnv2Speed, 1, 667}}}},
    {Group::Filter1, {{{kRoleFilter1, 10, 62}, {kRoleFilter1 + 10, 10, 145}}}},
    {Group::Filter2, {{{kRoleFilter2, 10, 72}, {kRoleFilter2 + 10, 10, 155}}}},
    {Group::Lfo1, {{{kRoleLfo1, 4, 82}, {kRoleLfo1Timing, 5, 130}}}},
    {Group::Lfo2, {{{kRoleLfo1 + 4, 4, 86}, {kRoleLfo1Timing + 5, 5, 135}}}},
    {Group::Lfo3, {{{kRoleLfo1 + 8, 4, 90}, {kRoleLfo1Timing + 10, 5, 140}}}},
    {Group::Shaper, {{{kRoleShaper, 4, 94}, {kRoleShaper + 4, 4, 165}}}},
    {Group::Matrix1, {{{kRoleMatrix1On, 1, 169}, {kRoleMatrix1Rows, 3 * kMatrix1RowCount, 170}}}},
}};
constexpr std::array<RoleRun, 3> kFXRuns{{{0, 292, 374}, {292, 23, 690}, {315, 2, 718}}};
constexpr std::array<RoleRun, 2> kArpRuns{{{0, 138, 236}, {138, 20, 670}}};

enum class On : uint8_t { Osc, PMod, AMod, PitchAttack, PitchRelease };

// One parameter of both players: Param at the first player's index, P2 the second's, whose name
// is the first's with its digit changed.
struct Own {
    cards::ParamRow Param;
    int16_t P2;
    int32_t WholeMin, WholeMax; // both 0: the value range itself
    float Step;
    On Panel;
    cards::ControlKind Control;
    const char* Label;
    int16_t Top, Left;
    cards::CaptionLook Look;
    uint8_t ControlFlag;
};

constexpr const char* kToEnvHint = "Oscillator amplitude to envelope level";
constexpr const char* kAmpLfoHint = "Amount of LFO to modulate amplitude with.";
constexpr const char* kPitchLfoHint = "Modulate pitch with LFO";
constexpr const char* kPitchEnvHint = "Pitch to Envelope - Midi note pitch will arrive at sustain";

using Kind = cards::ControlKind;
using Look = cards::CaptionLook;

// The card's own parameters by name.
enum class Param : int32_t {
    InterpQuality = 17,
    Osc1Bank = 18,
    OSC1Amount = 30,
    OSC1Pan = 31,
    OSC1Patch = 32,
    OSC1Tune = 33,
    OSC1Finetune = 34,
    Osc1TuneDiatonic = 35,
    OSC1ENV1 = 36,
    OSC1ENV2 = 37,
    OSC1AMPLFO1 = 38,
    OSC1AMPLFO2 = 49,
    OSC1AMPLFO3 = 50,
    OSC1PITCHLFO1 = 99,
    OSC1PITCHLFO2 = 100,
    OSC1PITCHLFO3 = 101,
    OSC1PITCHENV1 = 102,
    OSC1PITCHENV2 = 103,
    OSC1PATTSTART = 109,
    OSC1PATTEND = 110,
    OSC1PATTTIME = 111,
    OSC1PRELEND = 112,
    OSC1PRELTIME = 113,
    Osc1ScaleTune = 124,
    Osc1RootKey = 125,
    UseInstrEnv = 668,
    NeverUseInstEnv = 669,
    Osc1Perc = 713,
    Osc1VModX = 728,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// The voice-modulation destinations by name.
enum class Dest : int16_t {
    Tune = 11,
    Osc1Amt = int16_t(P(Param::OSC1Amount)),
    Osc1Pan = int16_t(P(Param::OSC1Pan)),
    Osc1Pitch = int16_t(P(Param::OSC1Tune)),
    Osc2Amt = 51,
    Osc2Pan = 52,
    Osc2Pitch = 54,
    Osc1Scale = int16_t(P(Param::Osc1ScaleTune)),
    Osc2Scale = 126,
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
constexpr Own kOwn[] = {
    {P(Param::Osc1Bank), "Osc1 Bank", ParamKind::SampleBank, 0, 127, 0, 0, "", 19, 0, 0, 1, On::Osc, Kind::ChoiceBox,
     "Bank", 4, 72, Look::Left, 1},
    {P(Param::OSC1Patch), "OSC1 Patch", ParamKind::SamplePatch, 0, 127, 0, 0, "", 53, 0, 0, 1, On::Osc, Kind::ChoiceBox,
     "Patch", 4, 168, Look::Left, 1},
    {P(Param::Osc1Perc), "Osc1 Perc", ParamKind::OffOn, 0, 1, 0, 0, "", 714, 0, 0, 1, On::Osc, Kind::ChoiceBox, "Perc?",
     4, 264, Look::Left, 1},
    {P(Param::OSC1Amount), "OSC1 Amount", ParamKind::Level, -1502, 1502, 1000, 1, "Oscillator output amplitude", 51, 0,
     200, 1, On::Osc, Kind::Knob, "AMT", 36, 8, Look::Plain, 1},
    {P(Param::OSC1Pan), "OSC1 Pan", ParamKind::Pan7, 0, 127, 64, 1, "Oscillator Panning", 52, 0, 0, 1, On::Osc,
     Kind::Knob, "PAN", 36, 47, Look::Plain, 1},
    {P(Param::OSC1Tune), "OSC1 Tune", ParamKind::Decimal, -36, 36, 0, 0,
     "Number of semi-tones by which to adjust the pitch .", 54, 0, 0, 1, On::Osc, Kind::ValueBox, "Tune", 41, 118,
     Look::Left, 0},
    {P(Param::OSC1Finetune), "OSC1 Finetune", ParamKind::Cents, -100, 100, 0, 0,
     "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )", 55, 0, 0, 1, On::Osc, Kind::ValueBox, "Fine", 56,
     118, Look::Left, 0},
    {P(Param::Osc1TuneDiatonic), "Osc1 Tune Diatonic", ParamKind::OffOn, 0, 1, 0, 0,
     "To tune diatonically , the key signature you want must be active in the song . Use this for instruments that "
     "can stay in key .",
     56, 0, 0, 1, On::Osc, Kind::SwitchBox, "Diatonic", 29, 118, Look::Plain, 0},
    {P(Param::Osc1ScaleTune), "Osc1ScaleTune", ParamKind::Number, -1200, 1200, 100, 0, "Scaletune in cents", 126, 0, 0,
     1, On::Osc, Kind::ValueBox, "Scale", 26, 210, Look::Left, 0},
    {P(Param::Osc1RootKey), "Osc1RootKey", ParamKind::Number, 0, 127, 60, 0, "Osc1 Root Key", 127, 0, 0, 1, On::Osc,
     Kind::ValueBox, "Key", 41, 210, Look::Left, 0},
    {P(Param::Osc1VModX), "Osc1VModX", ParamKind::Hundredths, -200, 200, 100, 0, "Base of VMod apply for osc amp.", 729,
     0, 0, 1, On::Osc, Kind::ValueBox, "VMod+", 2, 636, Look::Left, 0},
    {P(Param::OSC1PITCHLFO1), "OSC1 PITCH->LFO1", ParamKind::Level, -1502, 1502, 0, 0, kPitchLfoHint, 104, 0, 100, 1,
     On::PMod, Kind::ValueBox, "Lfo1", 4, 104, Look::Left, 0},
    {P(Param::OSC1PITCHLFO2), "OSC1 PITCH->LFO2", ParamKind::Level, -1502, 1502, 0, 0, kPitchLfoHint, 105, 0, 100, 1,
     On::PMod, Kind::ValueBox, "Lfo2", 22, 104, Look::Left, 0},
    {P(Param::OSC1PITCHLFO3), "OSC1 PITCH->LFO3", ParamKind::Level, -1502, 1502, 0, 0, kPitchLfoHint, 106, 0, 100, 1,
     On::PMod, Kind::ValueBox, "Lfo3", 40, 104, Look::Left, 0},
    {P(Param::OSC1PITCHENV1), "OSC1 PITCH->ENV1", ParamKind::Ratio, 0, 200, 0, 0, kPitchEnvHint, 107, 0, 0, 1, On::PMod,
     Kind::ValueBox, "Env1", 22, 30, Look::Left, 0},
    {P(Param::OSC1PITCHENV2), "OSC1 PITCH->ENV2", ParamKind::Ratio, 0, 200, 0, 0, kPitchEnvHint, 108, 0, 0, 1, On::PMod,
     Kind::ValueBox, "Env2", 40, 30, Look::Left, 0},
    {P(Param::OSC1ENV1), "OSC1->ENV1", ParamKind::Level, -1502, 1502, 1000, 0, kToEnvHint, 57, 0, 200, 1, On::AMod,
     Kind::ValueBox, "Env1", 22, 30, Look::Left, 0},
    {P(Param::OSC1ENV2), "OSC1->ENV2", ParamKind::Level, -1502, 1502, 0, 0, kToEnvHint, 58, 0, 200, 1, On::AMod,
     Kind::ValueBox, "Env2", 40, 30, Look::Left, 0},
    {P(Param::OSC1AMPLFO1), "OSC1.AMP->LFO1", ParamKind::Level, -1502, 1502, 0, 0, kAmpLfoHint, 59, 0, 200, 1, On::AMod,
     Kind::ValueBox, "Lfo1", 4, 104, Look::Left, 0},
    {P(Param::OSC1AMPLFO2), "OSC1.AMP->LFO2", ParamKind::Level, -1502, 1502, 0, 0, kAmpLfoHint, 60, 0, 200, 1, On::AMod,
     Kind::ValueBox, "Lfo2", 22, 104, Look::Left, 0},
    {P(Param::OSC1AMPLFO3), "OSC1.AMP->LFO3", ParamKind::Level, -1502, 1502, 0, 0, kAmpLfoHint, 61, 0, 200, 1, On::AMod,
     Kind::ValueBox, "Lfo3", 40, 104, Look::Left, 0},
    {P(Param::OSC1PATTSTART), "OSC1.PATT START", ParamKind::Decimal, -36, 36, 0, 0,
     "Pitch adjustment at start of note .", 114, 0, 0, 0.1f, On::PitchAttack, Kind::ValueBox, "From", 22, 30,
     Look::Left, 0},
    {P(Param::OSC1PATTEND), "OSC1.PATT END", ParamKind::Decimal, -36, 36, 0, 0,
     "Pitch Adjustment at end of pitch attack", 115, 0, 0, 0.1f, On::PitchAttack, Kind::ValueBox, "To", 40, 30,
     Look::Left, 0},
    {P(Param::OSC1PATTTIME), "OSC1.PATT TIME", ParamKind::Timecents, -13160, 12000, -3986, 0,
     "Length of Pitch Attack in milliseconds", 116, 1, 8192, 1, On::PitchAttack, Kind::ValueBox, "Time", 58, 30,
     Look::Left, 0},
    {P(Param::OSC1PRELEND), "OSC1.PREL END", ParamKind::Decimal, -36, 36, 0, 0,
     "Adjust pitch by this amount at note release.", 117, 0, 0, 0.1f, On::PitchRelease, Kind::ValueBox, "To", 40, 30,
     Look::Left, 0},
    {P(Param::OSC1PRELTIME), "OSC1.PREL TIME", ParamKind::Timecents, -13160, 12000, -3986, 0,
     "Length of Pitch Release in milliseconds", 118, 1, 1024, 1, On::PitchRelease, Kind::ValueBox, "Time", 22, 30,
     Look::Left, 0},
    {P(Param::InterpQuality), "Interp Quality", ParamKind::Interpolation, 0, 16, 0, 0,
     "Sets the interpolation method used when reading samples", -1, 0, 0, 1, On::Osc, Kind::ChoiceBox, "Interp", 56,
     210, Look::Left, 0},
    {P(Param::UseInstrEnv), "UseInstrEnv", ParamKind::YesNo, 0, 1, 1, 0,
     "Specifies to disable the sampler instruments envelope for sustained patches.", -1, 0, 0, 1, On::Osc,
     Kind::ChoiceBox, "Use Instr Env", 4, 330, Look::Centred, 0},
    {P(Param::NeverUseInstEnv), "NeverUseInstEnv", ParamKind::OffOn, 0, 1, 0, 0,
     "Specifies to globally disable instrument envelopes for all programs. Overrides InstrEnv.", -1, 0, 0, 1, On::Osc,
     Kind::ChoiceBox, "Never Instr Env", 4, 455, Look::Centred, 0},
};

float Gain(float v) { return LevelToLin(v * 0.001f); }

// The first player's name with the second player's digit.
std::string SecondName(const std::string& Name)
{
    if (Name == "Osc1 Perc") return "Osc2 Perc";
    std::string s = Name;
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
    for (size_t n = 0; n < 2; ++n)
        Players[n]->NoteRecord = &Notes[n];
}

void TDSPSamplerInstrVoice2::SetInfo(TDSPRateInfo& Record)
{
    TZRPVoice::SetInfo(Record);
    for (size_t n = 0; n < 2; ++n) {
        Players[n]->SetInfo(Record);
        Tunes[n].SetInfo(Record);
    }
}

void TDSPSamplerInstrVoice2::Reset()
{
    TZRPVoice::Reset();
    for (auto& p : Players)
        p->EndNote();
}

void TDSPSamplerInstrVoice2::Release()
{
    TZRPVoice::Release();
    for (auto& p : Players)
        p->NoteOff();
}

void TDSPSamplerInstrVoice2::NoteStart()
{
    TZRPVoice::NoteStart();
    BlockRead = 0;
    for (size_t n = 0; n < 2; ++n) {
        Notes[n].Key = NoteInfo.Key;
        Notes[n].Velocity = NoteInfo.MidiVelocity;
        TDSPSamplerControl& p = *Players[n];
        p.ResetPlayState();
        p.SetKey(NoteInfo.Key);
        p.SetVelocity(NoteInfo.MidiVelocity);
        p.SetPitch(float(NoteInfo.Key));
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
    EditorHeight = kEditorHeight;
    OldMaxVoices = 16;
    ProgramChangeSelectsPreset = 1;
    SourcePending = 0;
    SequencerCount = 1;
    SeqPitchDestination = 11; // "Tune": the sequencers move both players
    // The voice-modulation destinations after entry 0, in the order stored "VMod Dst" values pick them by.
    AddDestRows(*this, kHeadDests);
    AddDestRun(*this, kGroupRuns, kArpRuns, kFilterToSeqDests);
    AddDestRun(*this, kGroupRuns, kArpRuns, kSeqTimeToEnvDests);
}

void TSamplerPlugin2::PrepareEditor()
{
    TSCSamplerBase::PrepareEditor();
    Roles.PlaceGroups(kGroupRuns);
    BuildZRPParamMap();
    SizePlayerBlocks();
    if (!FXRolesPlaced) {
        for (const RoleRun& r : kFXRuns)
            for (int32_t i = 0; i < r.Count; ++i)
                RoleParam[size_t(r.Role + i)] = int16_t(r.Param + i);
        FXRolesPlaced = true;
    }
    BuildFXParamMap();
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

void TSamplerPlugin2::CreatePanels()
{
    TSCSamplerBase::CreatePanels();
    if (!HasEditor() || Ui.Container < 0) return;
    auto add = [this](int32_t Under, const std::string& Caption) {
        auto* panel = new TSPThemeGUIPanel(Panels[size_t(Under)], Caption);
        panel->ShowCaption = true;
        return AddPanel(panel);
    };
    Osc2Ui[0] = add(Ui.Container, "Osc2");
    const char* subs[] = {"PMod", "AMod", "Pitch Attack", "Pitch Release"};
    for (size_t i = 0; i < 4; ++i)
        Osc2Ui[i + 1] = add(Osc2Ui[0], subs[i]);
}

TwoPlayerPanels smp::TwoPlayerLayout(const PanelRect& T)
{
    constexpr int32_t kMasterWidth = 390, kMasterHeight = 73, kEnv1Width = 174, kRowHeight = 62, kOscHeight = 80,
                      kSubPanelShift = 112, kButtonGap = 21, kLowerHeight = 150;
    TwoPlayerPanels p;
    p.Master = {T.Left, T.Bottom() + 1, kMasterWidth, kMasterHeight};
    p.Env1 = {p.Master.Right() + 1, p.Master.Top, kEnv1Width, kRowHeight};
    p.Env2 = {p.Env1.Right() + 1, p.Master.Top, T.Width - (p.Env1.Right() + 1), kRowHeight};
    p.Lfo1 = {p.Master.Left, p.Master.Bottom() + 1, T.Width / 3, kRowHeight};
    p.Lfo2 = {p.Lfo1.Right() + 1, p.Lfo1.Top, T.Width / 3, kRowHeight};
    p.Lfo3 = {p.Lfo2.Right() + 1, p.Lfo1.Top, T.Right() - (p.Lfo2.Right() + 1), kRowHeight};
    int32_t top = p.Lfo1.Bottom() + 1;
    for (size_t n = 0; n < 2; ++n) {
        p.Osc[n] = {p.Master.Left, top, T.Width, kOscHeight};
        LayoutOscSubPanels(p.Osc[n], kSubPanelShift, p.AMod[n], p.PMod[n], p.PitchRelease[n], p.PitchAttack[n]);
        top = p.Osc[n].Bottom() + 1;
    }
    p.Lower = {p.Osc[1].Left, p.Osc[1].Bottom() + kButtonGap, T.Width, kLowerHeight};
    return p;
}

PanelRect TSamplerPlugin2::TitleRect() const
{
    const TSPThemeGUIPanel* t = Panels[size_t(TitlePanelIndex)];
    return {t->AbsLeft, t->AbsTop, t->Width, t->Height};
}

void TSamplerPlugin2::LayoutPanels()
{
    TSCSamplerBase::LayoutPanels();
    if (!HasEditor() || Ui.Master < 0 || Osc2Ui[0] < 0) return;
    const TwoPlayerPanels p = TwoPlayerLayout(TitleRect());
    auto put = [this](int32_t I, const PanelRect& R) {
        SetPanelBounds(I, int16_t(R.Left), int16_t(R.Top), int16_t(R.Width), int16_t(R.Height));
    };
    put(Ui.Master, p.Master);
    put(Ui.Env1, p.Env1);
    put(Ui.Env2, p.Env2);
    put(Ui.Lfo[0], p.Lfo1);
    put(Ui.Lfo[1], p.Lfo2);
    put(Ui.Lfo[2], p.Lfo3);
    const std::array<std::array<int32_t, 5>, 2> players{{{Ui.Osc1, Ui.AMod, Ui.PMod, Ui.PitchRelease, Ui.PitchAttack},
                                                         {Osc2Ui[0], Osc2Ui[2], Osc2Ui[1], Osc2Ui[4], Osc2Ui[3]}}};
    for (size_t n = 0; n < 2; ++n) {
        put(players[n][0], p.Osc[n]);
        put(players[n][1], p.AMod[n]);
        put(players[n][2], p.PMod[n]);
        put(players[n][3], p.PitchRelease[n]);
        put(players[n][4], p.PitchAttack[n]);
    }
    // The engine's lower area keeps its inner offsets, moved to below the second player.
    const PanelBounds engine = zrp::LayoutPanels(EditorWidth);
    put(Ui.Filters, p.Lower);
    put(Ui.VMod, p.Lower);
    for (int32_t m : {Ui.Matrix1, Ui.Matrix2, Ui.Matrix2Plus})
        put(m, {p.Lower.Left + engine.Matrix.Left - engine.VMod.Left, p.Lower.Top + engine.Matrix.Top - engine.VMod.Top,
                engine.Matrix.Width, engine.Matrix.Height});
    LayoutFXPages(int16_t(p.Lower.Left), int16_t(p.Lower.Top), int16_t(p.Lower.Width), int16_t(p.Lower.Height));
}

void TSamplerPlugin2::UpdatePanels()
{
    TSCSamplerBase::UpdatePanels();
    if (!HasEditor() || Ui.Master < 0 || Osc2Ui[0] < 0 || FXPagePanel < 0) return;
    // The engine's page buttons (its own, then the FX rack's), in one row under the second player.
    std::vector<TSPThemeGUINoteBookButton*> row;
    for (TSPThemeGUINoteBookButton* b : UiButtons)
        if (b && b->GroupKey == kFXPageGroup) row.push_back(b);
    // The layers' own buttons share the engine's container with its pages, or the body.
    for (int32_t holder : {BodyPanelIndex, Ui.Container}) {
        if (holder < 0) continue;
        const TSPThemeGUIPanel* h = Panels[size_t(holder)];
        for (int32_t i = 0; i < h->Children.Count(); ++i)
            if (auto* b = dynamic_cast<TSPThemeGUINoteBookButton*>(h->Children[i]);
                b && b->GroupKey == kFXPageGroup && std::find(row.begin(), row.end(), b) == row.end())
                row.push_back(b);
    }
    // Both players share the oscillator page; without oscillator envelopes the engine's "OE"
    // page and its "Osc" button have nothing to switch to.
    SetPanelPage(Osc2Ui[0], kOscPageGroup, 0, 0);
    SetPanelPage(Ui.OE, kOscPageGroup, 1, 0);
    for (TSPThemeGUINoteBookButton* b : UiButtons)
        if (b && b->GroupKey == kOscPageGroup) b->Visible = false;
    if (row.empty()) return;
    // In page order, wherever each button was made.
    std::stable_sort(row.begin(), row.end(), [](const auto* A, const auto* B) { return A->PageIndex < B->PageIndex; });
    const TwoPlayerPanels p = TwoPlayerLayout(TitleRect());
    const int32_t top = p.Osc[1].Bottom() + 2;
    for (size_t i = 0; i < row.size(); ++i) {
        const TSPThemeGUIControl* parent = row[i]->Parent;
        const int32_t left = p.Osc[1].Left + kPageButtonStep * int32_t(i);
        PlaceNoteBookButton(row[i], row[i]->GroupKey, left - (parent ? parent->AbsLeft : 0),
                            top - (parent ? parent->AbsTop : 0), row[i]->PageIndex);
    }
    const TSPThemeGUIPanel* fx = Panels[size_t(FXPagePanel)];
    const int32_t left = p.Osc[1].Left - 2, frameTop = top - 2;
    LowerFrame = {left, frameTop, fx->AbsLeft + fx->Width + 2 - left, fx->AbsTop + fx->Height + 2 - frameTop};
    Body->SetGroupFrame(kFXPageGroup, LowerFrame.Left, LowerFrame.Top, LowerFrame.Right(), LowerFrame.Bottom());
}

void TSamplerPlugin2::DeclareParameters()
{
    const bool declared = ParamInfos && ParamInfos->Declared;
    TSCSamplerBase::DeclareParameters();
    if (declared || !ParamInfos) return;
    const std::array<std::array<int32_t, 5>, 2> panels{
        {{Ui.Osc1, Ui.PMod, Ui.AMod, Ui.PitchAttack, Ui.PitchRelease}, Osc2Ui}};
    for (const Own& p : kOwn)
        for (int32_t n = 0; n < 2; ++n) {
            const int32_t index = n == 0 ? p.Param.Index : p.P2;
            if (index < 0) continue;
            TParamInfo& d = ParamInfos->Items[size_t(index)];
            ClearParamInfoControl(d);
            const std::string name = n == 0 ? std::string(p.Param.Name) : SecondName(p.Param.Name);
            cards::ParamRow row = p.Param;
            if (n == 1 && index == 127) row.Hint = "Osc2 Root Key";
            cards::DeclareRangedRow(d, row, name, p.Step, p.WholeMin, p.WholeMax);
            if (index == kK2NeverInstrEnv) d.ProgramIndependent = 1;
            const int32_t at = panels[size_t(n)][size_t(p.Panel)];
            // The table's size value is the caption's look, its flag the control's style.
            if (at >= 0)
                SetParamControl(d, int32_t(p.Control), at, p.Left, p.Top, p.ControlFlag, p.Label, int32_t(p.Look));
        }
}

std::unique_ptr<TVORNVoice> TSamplerPlugin2::MakeVoice()
{
    std::lock_guard lock(GlobalSection);
    std::array<std::unique_ptr<TDSPSamplerControl>, 2> players;
    for (size_t n = 0; n < 2; ++n) {
        auto p = std::make_unique<TDSPSamplerInstr>();
        p->PresetMode = PresetMode;
        p->ChannelParams = &ChannelParams;
        p->Sampler = Sampler;
        p->PresetByIndex = PresetByIndexMode;
        // A voice made after the switches changed plays by them too.
        p->SetInterpolation(uint8_t(std::clamp(GetParameterInt(kK2InterpQuality), 0, 255)));
        p->SetIgnoreInstrEnv(IgnoreInstrEnv());
        const Player& s = Players[n];
        p->SetSource(s.Bank, s.Patch, s.Percussion, BankNumberForVoices());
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
    const PlayerParams& q = kPlayerParams[size_t(N)];
    TDSPDiatonicTune1& t = V.Tunes[size_t(N)];
    t.SetTranspose(float(GetParameterInt(q.Tune)));
    t.SetFine(float(GetParameterInt(q.Fine)) * 0.01f);
    t.SetKey(float(SongKey));
    t.SetDiatonic(GetParameterInt(q.Diatonic) > 0 ? 1.0f : 0.0f);
    t.InputValue = float(V.SoundingKey);
    t.Process();
}

uint8_t TSamplerPlugin2::IgnoreInstrEnv() const
{
    return GetParameterInt(kK2NeverInstrEnv) == 1 || GetParameterInt(kK2UseInstrEnv) == 0 ? 1 : 0;
}

void TSamplerPlugin2::ApplyInstrEnvSwitch()
{
    const uint8_t ignore = IgnoreInstrEnv();
    EachVoice2([&](TDSPSamplerInstrVoice2& v) {
        for (auto& p : v.Players)
            p->SetIgnoreInstrEnv(ignore);
    });
}

void TSamplerPlugin2::ParameterChanged(int32_t I)
{
    TSCSamplerBase::ParameterChanged(I);
    if (!ValidParameter(I)) return;
    const float v = GetParameter(I);
    const int32_t iv = GetParameterInt(I);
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
        auto length = [&](float& Length, float& Recip) {
            Length = float(TimecentsToMsInt(v)) * S;
            Recip = ReciprocalF(Length);
        };
        if (I == q.Bank || I == q.Patch || I == q.Perc) {
            if (Reselect) ReadSelection(n);
        } else if (I == q.Amount) {
            o.Amount = Gain(v);
            if (n == 1) SecondOn = std::fabs(o.Amount) > 0.01f;
        } else if (I == q.Pan) {
            o.Pan = float(iv) / 127.0f;
        } else if (I == q.Tune || I == q.Fine || I == q.Diatonic) {
            EachVoice2([&](TDSPSamplerInstrVoice2& x) { Retune(x, n); });
        } else if (I == q.ToEnv1) {
            o.Env1 = Gain(v);
        } else if (I == q.ToEnv2) {
            o.Env2 = Gain(v);
        } else if (I == q.PitchEnv1) {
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
            o.ScaleFactor = v * 0.01f;
        } else if (I == q.RootKey) {
            o.RootKey = v;
        } else if (I == q.VModX) {
            o.VModBase = float(iv) * 0.01f;
        } else {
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
    PlayerBlocks.assign(4 * size_t(std::max(Info->BlockLength, 0)), 0.0f);
}

void TSamplerPlugin2::SetInfo(TDSPRateInfo& Record)
{
    TSCSamplerBase::SetInfo(Record);
    SizePlayerBlocks();
    for (const PlayerParams& q : kPlayerParams)
        for (int32_t p : {q.PattTime, q.PrelTime})
            ParameterChanged(p);
}

void TSamplerPlugin2::KeyChanged()
{
    TSCSamplerBase::KeyChanged();
    ParameterChanged(kPlayerParams[0].Diatonic);
    ParameterChanged(kPlayerParams[1].Diatonic);
}

void TSamplerPlugin2::UpdateAllParameters()
{
    TSCSamplerBase::UpdateAllParameters();
    ApplyInstrumentSelections();
}

void TSamplerPlugin2::UpgradeProgram(int32_t Program, int32_t V)
{
    constexpr int32_t kOldBlock = 720;
    if (V < 19)
        CopyProgramParameters(Program, kOldBlock, kTwoPlayerParamCount - kTwoPlayerFirstSeq64Player,
                              kTwoPlayerFirstSeq64Player);
    TSCSamplerBase::UpgradeProgram(Program, V);
    auto reset = [&](int32_t First, int32_t Last) {
        for (int32_t p = First; p <= Last; ++p)
            ResetParameterInProgram(Program, p);
    };
    if (V < 5) {
        IncProgramParameter(Program, 125, -4);
        IncProgramParameter(Program, 127, -4);
    }
    if (V < 7) SetProgramParameter(Program, kK2InterpQuality, 0.0f);
    if (V < 12) reset(718, 719);
    if (V < 19) {
        reset(720, 726);
        reset(730, 759);
    }
    if (V < 24) reset(727, 727);
    if (V < 26) reset(728, 729);
    if (V < 27) reset(724, 724);
}

// ---- selection ----

void TSamplerPlugin2::ReadSelection(int32_t N)
{
    const PlayerParams& q = kPlayerParams[size_t(N)];
    Player& o = Players[size_t(N)];
    o.Patch = GetParameterInt(q.Patch);
    o.Bank = GetParameterInt(q.Bank);
    o.Percussion = GetParameterInt(q.Perc) > 0 ? 1 : 0;
    o.Pending = true;
    if (N == 0) {
        SelectedBank = o.Bank;
        SelectedProgram = o.Patch;
        Percussion = o.Percussion;
    } else {
        SecondPercussion = o.Percussion;
    }
    if (Initialized) {
        ApplyPolyphony();
        ApplyInstrumentSelections();
    }
}

void TSamplerPlugin2::ReadInstrumentSelection() { ReadSelection(0); }
void TSamplerPlugin2::ReadSecondInstrumentSelection() { ReadSelection(1); }
void TSamplerPlugin2::ApplyProgramSelection()
{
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
        o.Pending = false;
        applied = true;
        EachVoice2([&](TDSPSamplerInstrVoice2& v) {
            v.TickCounter = -1;
            v.Players[n]->Sampler = Sampler;
            v.Players[n]->SetSource(o.Bank, o.Patch, o.Percussion, own);
        });
    }
    if (applied) InstrumentsChanged();
}

void TSamplerPlugin2::InstrumentsChanged()
{
    for (int32_t p : {32, 53, 18, 19})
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

void TSamplerPlugin2::ReceiveMidi(const TCardMidiEvent& Event)
{
    if (Event.Kind != kProgramChange || !ProgramChangeSelectsPreset) {
        TSCSamplerBase::ReceiveMidi(Event);
        return;
    }
    if (Event.Value < 0 || Event.Number < 0) return;
    {
        cards::PluginLock lock(*this);
        // Whatever fails below, parameter changes select again afterwards.
        struct Restore {
            bool& Flag;
            ~Restore() { Flag = true; }
        } restore{Reselect};
        Reselect = false;
        const int32_t bank = Event.Number > 127 ? Event.Number % 128 : Event.Number;
        SetParameter(kPlayerParams[0].Bank, float(bank));
        SetParameter(kPlayerParams[0].Patch, float(Event.Value));
        Reselect = true;
        ReadInstrumentSelection();
        ReadSecondInstrumentSelection();
    }
    CallHost(kHostParameterChanged, float(kPlayerParams[0].Bank));
    CallHost(kHostParameterChanged, float(kPlayerParams[0].Patch));
    cards::PluginLock lock(*this);
    ApplyPolyphony();
    ApplyInstrumentSelections();
}

bool TSamplerPlugin2::GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X)
{
    int32_t index = -1;
    float value = 0;
    if (GetControllerTarget(index, value, X, Number, KindCode) && ValidParameter(index)) {
        const int32_t v = RoundF(value);
        if (index == 18 || index == 19) {
            Text = BankDisplayText(v);
            return true;
        }
        if (index == 32 || index == 53) {
            const Player& o = Players[index == 32 ? 0 : 1];
            const uint8_t kept = Percussion;
            Percussion = o.Percussion;
            Text = ProgramDisplayText(o.Bank, v).substr(0, 20);
            Percussion = kept;
            return true;
        }
    }
    return TSCSamplerBase::GetParameterDisplay(KindCode, Number, Text, X);
}

// ---- rendering ----

void TSamplerPlugin2::VoiceTick(TDSPSynthVoice& Voice)
{
    auto& V = static_cast<TDSPSamplerInstrVoice2&>(Voice);
    const auto& acc = State->ModAccumulator;
    auto mod = [&](int32_t P) { return size_t(P) < acc.size() ? acc[size_t(P)] : 0.0f; };
    const std::array<float, 3>& L = ModSources.Values.Lfo;
    const float* W = ChannelValues;
    const float key = float(V.SoundingKey);
    const float g = zrp::Ramp(V.GlideFromKey, key, V.Age, int32_t(State->GlideSamples));
    const bool released = V.State == kVoiceReleased;
    const float d1 = V.Envelope1.OutputValue - V.Envelope1.EffectiveSustain;
    const float d2 = V.Envelope2.OutputValue - V.Envelope2.EffectiveSustain;
    // Wheel depths on the amplitude LFOs, then on each player's pitch LFOs 1 and 2.
    constexpr std::array<std::array<int32_t, 2>, 2> kPitchWheel{{{kW153, kW152}, {kW155, kW156}}};
    for (size_t n = 0; n < 2; ++n) {
        const PlayerParams& q = kPlayerParams[n];
        const Player& o = Players[n];
        const float p = std::clamp(o.Pan * (1.0f + mod(q.Pan)), 0.0f, 1.0f);
        const float w =
            (o.Amount + (o.AmpLfo[0] + W[kW159]) * L[0] + (o.AmpLfo[1] + W[kW158]) * L[1] + o.AmpLfo[2] * L[2]) *
            (o.VModBase + mod(q.Amount));
        V.RightGain[n] = p * w;
        V.LeftGain[n] = (1.0f - p) * w;
        float b = V.Age >= o.AttackLength
                      ? o.AttackEnd
                      : o.AttackStart + float(V.Age) * o.AttackRecip * (o.AttackEnd - o.AttackStart);
        if (released) {
            const float r = float(V.ReleaseAge);
            b += r >= o.ReleaseLength ? o.ReleaseEnd : o.ReleaseEnd * r * o.ReleaseRecip;
        }
        TDSPDiatonicTune1& t = V.Tunes[n];
        t.InputValue = g + mod(q.Tune) + mod(11) + b + TotalTune;
        t.Process();
        float pitch = t.OutputValue + PitchBendSemitones + o.PitchEnv1 * d1 + o.PitchEnv2 * d2;
        pitch = (1.0f + mod(q.ScaleTune)) * o.ScaleFactor * (pitch - 60.0f) + o.RootKey;
        const float m = (o.PitchLfo[0] + W[kPitchWheel[n][0]]) * L[0] + (o.PitchLfo[1] + W[kPitchWheel[n][1]]) * L[1] +
                        o.PitchLfo[2] * L[2];
        if (State->PitchMethod == 1) {
            pitch += m;
        } else {
            // A frequency swept below zero would have no note; the lowest audible one stands in.
            pitch = FastHzToNote(std::max(FastNoteToHz(pitch) + zrp::kPmHzPerUnit * m, 1.0f));
        }
        V.Players[n]->SetPitch(pitch);
    }
    if (released) V.ReleaseAge += Info->SamplesPerMs;
    V.GlidePitch = key;
}

void TSamplerPlugin2::ReadPlayers(TDSPSamplerInstrVoice2& V, int32_t S, PlayerBlock& Out)
{
    Out.Count = SecondOn ? 2 : 1;
    const float e1 = V.Envelope1.OutputValue, e2 = V.Envelope2.OutputValue;
    for (int32_t n = 0; n < Out.Count; ++n) {
        const size_t sn = size_t(n);
        TDSPSamplerControl& p = *V.Players[sn];
        // The voices take turns, each reading its players' blocks within its turn: they share
        // the card's, which stay in the cache.
        const size_t each = PlayerBlocks.size() / 4;
        float* left = PlayerBlocks.data() + 2 * sn * each;
        float* right = left + each;
        V.PlayerFrames[2 * sn] = {left, each};
        V.PlayerFrames[2 * sn + 1] = {right, each};
        const int32_t frames = std::min(p.WorkFrames(), int32_t(each));
        // A player renders its whole block at the first sub-block, at the pitch of the last
        // tick, its zones mixed straight into the two channels the mix reads.
        if (V.BlockRead == 0) {
            std::fill(left, right + frames, 0.0f); // its right follows its left
            // Every player reads its zones through the card's scratch, which stays in the cache.
            p.RenderInto(PlayerMix.Target(left, right, 1.0f, frames));
        }
        const Player& o = Players[sn];
        const float k = e1 * o.Env1 + e2 * o.Env2;
        Out.Left[sn] = V.LeftGain[sn] * k;
        Out.Right[sn] = V.RightGain[sn] * k;
        Out.Available[sn] = std::clamp(frames - V.BlockRead, 0, S);
        Out.FramesLeft[sn] = left + std::max(V.BlockRead, 0);
        Out.FramesRight[sn] = right + std::max(V.BlockRead, 0);
    }
}

namespace {

void AdvanceRead(TDSPSamplerInstrVoice2& V, int32_t S, int32_t Frames)
{
    V.BlockRead += S;
    if (V.BlockRead >= Frames) V.BlockRead = 0;
}

// The players' frames times their gains: the first player writes, the second adds, and what
// neither reaches is cleared.
void MixPlayers(const TSamplerPlugin2::PlayerBlock& P, float* __restrict L, float* __restrict R, int32_t S)
{
    int32_t written = 0;
    for (size_t n = 0; n < size_t(P.Count); ++n) {
        const float* __restrict wl = P.FramesLeft[n];
        const float* __restrict wr = P.FramesRight[n];
        const float gl = P.Left[n], gr = P.Right[n];
        const int32_t available = P.Available[n];
        const int32_t adding = std::min(available, written);
        for (int32_t j = 0; j < adding; ++j) {
            L[j] += gl * wl[j];
            R[j] += gr * wr[j];
        }
        for (int32_t j = adding; j < available; ++j) {
            L[j] = gl * wl[j];
            R[j] = gr * wr[j];
        }
        written = std::max(written, available);
    }
    std::fill(L + written, L + S, 0.0f);
    std::fill(R + written, R + S, 0.0f);
}

// The voice into the mix as the work blocks and the voice gain would carry it, in the same
// operations: both players' frames summed, times the envelope and gate gain.
template <bool Two, bool Env2, bool First>
void MixDirect(const TSamplerPlugin2::PlayerBlock& P, const float* __restrict E1, const float* __restrict E2,
               const float* __restrict Gate, float A1, float A2, int32_t S, float* __restrict MixL,
               float* __restrict MixR)
{
    const float* __restrict wl0 = P.FramesLeft[0];
    const float* __restrict wr0 = P.FramesRight[0];
    const float* __restrict wl1 = P.FramesLeft[1];
    const float* __restrict wr1 = P.FramesRight[1];
    const float l0 = P.Left[0], r0 = P.Right[0], l1 = P.Left[1], r1 = P.Right[1];
    int32_t i = 0;
#if defined(__SSE2__)
    // Four frames a step, each lane the same operations in the same order as the rest below.
    const __m128 vl0 = _mm_set1_ps(l0), vr0 = _mm_set1_ps(r0), vl1 = _mm_set1_ps(l1), vr1 = _mm_set1_ps(r1);
    const __m128 one = _mm_set1_ps(1.0f), a1 = _mm_set1_ps(A1), a2 = _mm_set1_ps(A2);
    for (; i + 4 <= S; i += 4) {
        __m128 l = _mm_mul_ps(vl0, _mm_loadu_ps(wl0 + i));
        __m128 r = _mm_mul_ps(vr0, _mm_loadu_ps(wr0 + i));
        if constexpr (Two) {
            l = _mm_add_ps(l, _mm_mul_ps(vl1, _mm_loadu_ps(wl1 + i)));
            r = _mm_add_ps(r, _mm_mul_ps(vr1, _mm_loadu_ps(wr1 + i)));
        }
        __m128 g = _mm_sub_ps(one, _mm_mul_ps(_mm_sub_ps(one, _mm_loadu_ps(E1 + i)), a1));
        if constexpr (Env2) g = _mm_mul_ps(g, _mm_sub_ps(one, _mm_mul_ps(_mm_sub_ps(one, _mm_loadu_ps(E2 + i)), a2)));
        g = _mm_mul_ps(g, _mm_loadu_ps(Gate + i));
        l = _mm_mul_ps(l, g);
        r = _mm_mul_ps(r, g);
        if constexpr (!First) {
            l = _mm_add_ps(_mm_loadu_ps(MixL + i), l);
            r = _mm_add_ps(_mm_loadu_ps(MixR + i), r);
        }
        _mm_storeu_ps(MixL + i, l);
        _mm_storeu_ps(MixR + i, r);
    }
#endif
    for (; i < S; ++i) {
        float l = l0 * wl0[i];
        float r = r0 * wr0[i];
        if constexpr (Two) {
            l += l1 * wl1[i];
            r += r1 * wr1[i];
        }
        float g;
        if constexpr (Env2)
            g = (1.0f - (1.0f - E1[i]) * A1) * (1.0f - (1.0f - E2[i]) * A2) * Gate[i];
        else
            g = (1.0f - (1.0f - E1[i]) * A1) * Gate[i];
        if constexpr (First) {
            MixL[i] = l * g;
            MixR[i] = r * g;
        } else {
            MixL[i] += l * g;
            MixR[i] += r * g;
        }
    }
}

// An envelope block through its curve table; a held envelope's block is one level, whose
// curve value is looked up once.
bool Uniform(const float* E, int32_t S)
{
    const float v = E[0];
    int32_t i = 1;
#if defined(__SSE2__)
    const __m128 vv = _mm_set1_ps(v);
    __m128 same = _mm_cmpeq_ps(vv, vv);
    for (; i + 4 <= S; i += 4)
        same = _mm_and_ps(same, _mm_cmpeq_ps(_mm_loadu_ps(E + i), vv));
    if (_mm_movemask_ps(same) != 0xF) return false;
#endif
    for (; i < S; ++i)
        if (!(E[i] == v)) return false;
    return true;
}

void ApplyCurve(float* E, const float* Curve, int32_t S)
{
    const float v = E[0];
    if (S > 1 && Uniform(E, S)) {
        float c = v;
        ApplyCurveTable(&c, Curve, 1);
        int32_t i = 0;
#if defined(__SSE2__)
        const __m128 cc = _mm_set1_ps(c);
        for (; i + 4 <= S; i += 4)
            _mm_storeu_ps(E + i, cc);
#endif
        std::fill(E + i, E + S, c);
        return;
    }
    ApplyCurveTable(E, Curve, S);
}

// A block holding one level throughout: that level through the curve table, if any.
bool HeldLevel(const float* E, const float* Curve, int32_t S, float& Level)
{
    if (!Uniform(E, S)) return false;
    Level = E[0];
    if (Curve) ApplyCurveTable(&Level, Curve, 1);
    return true;
}

// A held voice into the mix: the players' frames summed, times the one gain of the block, by
// the same operations as each sample of MixDirect.
template <bool Two, bool First>
void MixHeld(const TSamplerPlugin2::PlayerBlock& P, float G, int32_t S, float* __restrict MixL, float* __restrict MixR)
{
    const float* __restrict wl0 = P.FramesLeft[0];
    const float* __restrict wr0 = P.FramesRight[0];
    const float* __restrict wl1 = P.FramesLeft[1];
    const float* __restrict wr1 = P.FramesRight[1];
    const float l0 = P.Left[0], r0 = P.Right[0], l1 = P.Left[1], r1 = P.Right[1];
    dsp::Lanes(S, [&](auto X, int32_t j) {
        auto l = l0 * X.Get(wl0 + j);
        auto r = r0 * X.Get(wr0 + j);
        if constexpr (Two) {
            l = l + l1 * X.Get(wl1 + j);
            r = r + r1 * X.Get(wr1 + j);
        }
        l = l * G;
        r = r * G;
        if constexpr (!First) {
            l = X.Get(MixL + j) + l;
            r = X.Get(MixR + j) + r;
        }
        X.Put(MixL + j, l);
        X.Put(MixR + j, r);
    });
}

template <bool Two, bool Env2>
void MixDirectInto(bool First, const TSamplerPlugin2::PlayerBlock& P, const float* E1, const float* E2,
                   const float* Gate, float A1, float A2, int32_t S, float* MixL, float* MixR)
{
    if (First)
        MixDirect<Two, Env2, true>(P, E1, E2, Gate, A1, A2, S, MixL, MixR);
    else
        MixDirect<Two, Env2, false>(P, E1, E2, Gate, A1, A2, S, MixL, MixR);
}

} // namespace

void TSamplerPlugin2::VoiceOscillators(TDSPSynthVoice& Voice, float* L, float* R, int32_t S)
{
    auto& V = static_cast<TDSPSamplerInstrVoice2&>(Voice);
    PlayerBlock p;
    ReadPlayers(V, S, p);
    MixPlayers(p, L, R, S);
    AdvanceRead(V, S, Frames());
}

void TSamplerPlugin2::WriteDirect(TDSPSamplerInstrVoice2& V, const PlayerBlock& P, bool First, int32_t Offset)
{
    const int32_t S = Info->SamplesPerMs;
    const zrp::EnvelopeSettings& e1 = State->Envs[0];
    const zrp::EnvelopeSettings& e2 = State->Envs[1];
    const bool env2 = !zrp::Env2Off(e2.Amount);
    const bool two = P.Count == 2;
    float* mixL = ZRPMixLeft() + Offset;
    float* mixR = ZRPMixRight() + Offset;
    float* E1 = Env1Block.data();
    float* E2 = Env2Block.data();
    // Without a gate sequencer the gate level is 1 throughout.
    const bool open = VoiceGainRoutine == &Layer::GainEmpty || VoiceGainRoutine == &Layer::GainNone;
    // Envelopes holding still (a sustained note) give the block one gain, each sample's the same.
    float c1 = 0, c2 = 0;
    if (MixHeldVoices && open && HeldLevel(E1, Env1CurveTable, S, c1) &&
        (!env2 || HeldLevel(E2, Env2CurveTable, S, c2))) {
        float g = 1.0f - (1.0f - c1) * e1.Amount;
        if (env2) g = g * (1.0f - (1.0f - c2) * e2.Amount);
        g *= State->Gain;
        if (two)
            First ? MixHeld<true, true>(P, g, S, mixL, mixR) : MixHeld<true, false>(P, g, S, mixL, mixR);
        else
            First ? MixHeld<false, true>(P, g, S, mixL, mixR) : MixHeld<false, false>(P, g, S, mixL, mixR);
        AdvanceRead(V, S, Frames());
        return;
    }
    if (Env1CurveTable) ApplyCurve(E1, Env1CurveTable, S);
    if (env2 && Env2CurveTable) ApplyCurve(E2, Env2CurveTable, S);
    const float* gate = VoiceLevelBlock(V, S);
    if (two && env2)
        MixDirectInto<true, true>(First, P, E1, E2, gate, e1.Amount, e2.Amount, S, mixL, mixR);
    else if (two)
        MixDirectInto<true, false>(First, P, E1, E2, gate, e1.Amount, e2.Amount, S, mixL, mixR);
    else if (env2)
        MixDirectInto<false, true>(First, P, E1, E2, gate, e1.Amount, e2.Amount, S, mixL, mixR);
    else
        MixDirectInto<false, false>(First, P, E1, E2, gate, e1.Amount, e2.Amount, S, mixL, mixR);
    AdvanceRead(V, S, Frames());
}

struct TSamplerPlugin2::DirectVoiceLoop : VoiceLoop<TDSPSamplerInstrVoice2> {
    TSamplerPlugin2& K;
    PlayerBlock Read{};
    bool Direct = false;
    void OscillatorStage(TDSPSamplerInstrVoice2& V)
    {
        const int32_t S = K.Info->SamplesPerMs;
        K.ReadPlayers(V, S, Read);
        // A player short of the sub-block (its block shorter than a millisecond) goes the
        // usual way, its missing frames cleared.
        Direct = K.EmptyChain && Read.Available[0] == S && (Read.Count < 2 || Read.Available[1] == S);
        if (Direct) return;
        MixPlayers(Read, K.WorkL.data(), K.WorkR.data(), S);
        AdvanceRead(V, S, K.Frames());
    }
    void WriteOutput(TDSPSamplerInstrVoice2& V, bool First, int32_t Offset)
    {
        if (Direct)
            K.WriteDirect(V, Read, First, Offset);
        else
            K.WriteZRPVoice(V, First, Offset);
    }
};

void TSamplerPlugin2::Process()
{
    ApplyPolyphony();
    ApplyInstrumentSelections();
    for (size_t l = 0; l < kLfoWheels.size(); ++l)
        for (size_t k = 0; k < kLfoWheels[l].size(); ++k)
            if (const float w = ChannelValues[kLfoWheels[l][k]]; w != HeardWheels[l][k]) {
                HeardWheels[l][k] = w;
                LfoHearingStale = true;
            }
    std::array<zrp::Stage, 6> chain{};
    EmptyChain = zrp::VoiceChain(State->Shaper, State->Filters[0].On, State->Filters[1].On, chain) == 0;
    DirectVoiceLoop loop{{*this, SoundingCount, OldestVoiceIndex}, *this};
    RenderZRPBlockWith(loop, false);
}

bool TSamplerPlugin2::ProcessBlock() { return ProcessInstrumentBlock(); }

// The tick reads each LFO through the players' depths, LFOs 1 and 2 also through the wheels'
// depths, which follow the controllers: a change of those is looked at every block.
bool TSamplerPlugin2::CardHearsLfo(int32_t L) const
{
    const size_t l = size_t(L);
    for (const Player& o : Players)
        if (o.AmpLfo[l] != 0.0f || o.PitchLfo[l] != 0.0f) return true;
    if (l < kLfoWheels.size())
        for (int32_t w : kLfoWheels[l])
            if (ChannelValues[w] != 0.0f) return true;
    return false;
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

TDSPPLuginX** smp::Kestrel2RizudUdivMain() { return (new TKestrel2)->GetHandle(); }

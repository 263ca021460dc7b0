/*
 * Plays the sequencer's track audio through a filter, a pitch shifter, a second filter and the FX
 * rack, while sixteen strips turn MIDI controllers into left and right gains. Tracks fetch the
 * shared mix buffers and their gains first; ProcessBlock then renders the mix and empties it for
 * the next block. The mix is processed in place, so whatever needs the untouched audio must read
 * it before RunMixChain. A controller reaches the base class first, since the strip copies the
 * base's converted values and then recomputes its gains.
 */
#include "cards/effects/audio_channel_base.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "cards/effects/effect_frame.h"
#include "plugins/control_rows.h"
#include "plugins/param_ctrl_map.h"
#include "plugins/param_kind.h"
#include "themes/gui_control.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;

using Base = efx::TAudioChannelBase;

constexpr const char* kCutoffHint =
    "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type";
constexpr const char* kBandwidthHint = "Filter Bandwidth - for bandpass and notch filters";

// These numbers repeat the constants in TAudioChannelBase: the rows and controller maps use this
// enum, ParameterChanged the class's own, so an index must mean the same in both.
enum class Param : int32_t {
    Flt1On = 10,
    Flt1Type = 11,
    Flt1C = 12,
    Flt1Q = 13,
    Flt1B = 14,
    Flt2 = 15,
    Flt2Type = 16,
    Flt2C = 17,
    Flt2Q = 18,
    Flt2B = 19,
    PitchShiftMode = 20,
    PitchShiftCoarse = 21,
    PitchShiftFine = 22,
    PitchShiftShiftFrq = 23,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// clang-format off
constexpr efx::ParamRow Rows[] = {
    {.Index = P(Param::Flt1On), .Name = "Flt1 On", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = P(Param::Flt1Type), .Name = "Flt1 Type", .Kind = ParamKind::FilterType, .Min = 0, .Max = 50, .Default = 0, .Randomizable = 1, .Hint = "Filter type"},
    {.Index = P(Param::Flt1C), .Name = "Flt1 C", .Kind = ParamKind::KiloHertz, .Min = 10, .Max = 16384, .Default = 4096, .Randomizable = 1, .Hint = kCutoffHint},
    {.Index = P(Param::Flt1Q), .Name = "Flt1 Q", .Kind = ParamKind::RangePercent, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 1, .Hint = "Filter Resonance or Q"},
    {.Index = P(Param::Flt1B), .Name = "Flt1 B", .Kind = ParamKind::RangePercent, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 1, .Hint = kBandwidthHint},
    {.Index = P(Param::Flt2), .Name = "Flt2", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = P(Param::Flt2Type), .Name = "Flt2 Type", .Kind = ParamKind::FilterType, .Min = 0, .Max = 50, .Default = 0, .Randomizable = 1, .Hint = "Filter type"},
    {.Index = P(Param::Flt2C), .Name = "Flt2 C", .Kind = ParamKind::KiloHertz, .Min = 10, .Max = 16384, .Default = 4096, .Randomizable = 1, .Hint = kCutoffHint},
    {.Index = P(Param::Flt2Q), .Name = "Flt2 Q", .Kind = ParamKind::RangePercent, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 1, .Hint = "Filter Resonance or Q"},
    {.Index = P(Param::Flt2B), .Name = "Flt2 B", .Kind = ParamKind::RangePercent, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 1, .Hint = kBandwidthHint},
    {.Index = P(Param::PitchShiftMode), .Name = "PitchShift Mode", .Kind = ParamKind::OffOn, .Min = 0, .Max = 16, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = P(Param::PitchShiftCoarse), .Name = "PitchShift Coarse", .Kind = ParamKind::Number, .Min = -48, .Max = 48, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = P(Param::PitchShiftFine), .Name = "PitchShift Fine", .Kind = ParamKind::Thousandths, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = P(Param::PitchShiftShiftFrq), .Name = "PitchShift ShiftFrq", .Kind = ParamKind::Thousandths, .Min = 0, .Max = 1000, .Default = 400, .Randomizable = 0, .Hint = ""},
};
// clang-format on
// The selectors at top 4 stand level with the panel's caption: their captions go at their left.
// clang-format off
constexpr efx::ControlRow Filter1Controls[] = {
    {.Index = P(Param::Flt1On), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Plain, .Label = "", .Top = 4, .Left = 66},
    {.Index = P(Param::Flt1Type), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Type", .Top = 4, .Left = 166},
    {.Index = P(Param::Flt1C), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "C", .Top = 46, .Left = 48},
    {.Index = P(Param::Flt1Q), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Q", .Top = 46, .Left = 94},
    {.Index = P(Param::Flt1B), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "B", .Top = 46, .Left = 140}};
// clang-format on
// clang-format off
constexpr efx::ControlRow Filter2Controls[] = {
    {.Index = P(Param::Flt2), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Plain, .Label = "", .Top = 4, .Left = 66},
    {.Index = P(Param::Flt2Type), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Type", .Top = 4, .Left = 166},
    {.Index = P(Param::Flt2C), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "C", .Top = 46, .Left = 48},
    {.Index = P(Param::Flt2Q), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Q", .Top = 46, .Left = 94},
    {.Index = P(Param::Flt2B), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "B", .Top = 46, .Left = 140}};
// clang-format on
// clang-format off
constexpr efx::ControlRow ShiftControls[] = {
    {.Index = P(Param::PitchShiftMode), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Mode", .Top = 4, .Left = 156},
    {.Index = P(Param::PitchShiftCoarse), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Coarse", .Top = 40, .Left = 30},
    {.Index = P(Param::PitchShiftFine), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Fine", .Top = 40, .Left = 94},
    {.Index = P(Param::PitchShiftShiftFrq), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "ShiftSpd", .Top = 40, .Left = 158}};
// clang-format on

// Converted entries a controller's arrival changes, by the controller's coarse number.
struct ConvertedOf {
    int32_t Msb;
    // Unused places hold -1, which ControllerChanged skips. Balance fills three, as it also moves
    // the left and right factors.
    int32_t Entries[3];
};
constexpr ConvertedOf kConverted[] = {
    {1, {cards::kModWheel, -1, -1}},      {2, {cards::kBreath, -1, -1}},
    {4, {cards::kFoot, -1, -1}},          {5, {cards::kPortamentoTime, -1, -1}},
    {7, {cards::kChannelVolume, -1, -1}}, {8, {cards::kBalance, cards::kBalanceLeft, cards::kBalanceRight}},
    {10, {cards::kChannelPan, -1, -1}},   {11, {cards::kExpression, -1, -1}},
    {12, {cards::kEffect1, -1, -1}},      {13, {cards::kEffect2, -1, -1}},
};

// Room for the two rows of LayoutStripPanels: 2 + 90 + 2 + 106 = 200 pixels, with 4 left below.
constexpr int16_t kStripHeight = 204;
constexpr int16_t kInnerWidth = 242, kInnerHeight = 90;
constexpr int16_t kMainFXHeight = 106;
// Stands for no block yet. A number such as 0 could equal a real block, and GetTrackAudioBuffers
// would then take its first request for a repeated one.
constexpr int32_t kNoBlock = INT_MIN;

// The controllers that enter UpdateGains: volume 7, balance 8, pan 10 and expression 11, with
// their fine halves 32 higher.
bool GainController(int32_t Controller)
{
    switch (Controller) {
    case 7:
    case 8:
    case 10:
    case 11:
    case 39:
    case 40:
    case 42:
    case 43:
        return true;
    default:
        return false;
    }
}

} // namespace

namespace efx {

TAudioChannelBase::TAudioChannelBase(RolePlacement Roles) : FXRackCard(Roles)
{
    Kind = cards::kKindInstrument;
    HasEditorFlag = true;
    // Controllers act per channel: the card-wide gain stage follows only Volume and Pan.
    MultiChannel = true;
    ChannelControllersToCard = true;
    VolumeFollowsChannel = PanFollowsChannel = false;
    // ProcessBlock renders while IdleBlocks is below this, so it sets how long the tail runs after
    // the last clip.
    Timeout = synth::kMinTailBlocks;
    lastBlock_ = kNoBlock;
    ResetStrips();
}

void TAudioChannelBase::Initialize()
{
    FXRackCard::Initialize();
    // Its input is only what the sequencer writes.
    if (!AudioInputs.empty()) AudioInputs[0].PortEnabled = false;
}

void TAudioChannelBase::SetInfo(TDSPRateInfo& Record)
{
    FXRackCard::SetInfo(Record);
    filter1_.SetInfo(*Info);
    filter2_.SetInfo(*Info);
    shiftLeft_.SetInfo(*Info);
    shiftRight_.SetInfo(*Info);
}

// Gives the sixteen strips the card's present controller values but keeps their own Volume and
// Pan. The copies come before UpdateGains, which multiplies by entries of Conv.
void TAudioChannelBase::ResetStrips()
{
    for (int32_t c = 0; c < kStripChannels; ++c) {
        StripChannel& s = Strips[size_t(c)];
        std::copy(std::begin(ChannelValues), std::end(ChannelValues), s.Conv.begin());
        std::copy_n(ControllerState.Raw, s.Raw.size(), s.Raw.begin());
        std::copy_n(ControllerState.Converted, s.Mod.size(), s.Mod.begin());
        UpdateGains(c);
    }
}

void TAudioChannelBase::ParameterChanged(int32_t Index)
{
    FXRackCard::ParameterChanged(Index);
    const float v = GetParameter(Index);
    // The filters get the first chance, with the index of their type parameter to tell their
    // groups apart; what one accepts does not reach the switch.
    if (filter1_.Apply(Index, kFilter1Type, v) || filter2_.Apply(Index, kFilter2Type, v)) return;
    switch (Index) {
    case kFilter1On:
        filter1On_ = v > 0.5f;
        break;
    case kFilter2On:
        filter2On_ = v > 0.5f;
        break;
    case kShiftMode:
        shiftMode_ = GetParameterInt(Index);
        break;
    case kShiftCoarse:
    case kShiftFine:
    case kShiftRate: {
        // A change to one of the three rereads them all, because SetBend takes pitch and rate
        // together. Coarse counts semitones and fine thousandths of one: coarse 2 with fine -500
        // gives 1.5. The default rate of 400 becomes 0.4.
        const float semitones = float(GetParameterInt(kShiftCoarse)) + float(GetParameterInt(kShiftFine)) * 0.001f;
        const float rate = float(GetParameterInt(kShiftRate)) * 0.001f;
        shiftLeft_.SetBend(semitones, rate);
        shiftRight_.SetBend(semitones, rate);
        break;
    }
    default:
        break;
    }
}

bool TAudioChannelBase::GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X)
{
    // The mode is answered ahead of the base: 0 and 1 read Off and On, 2 to 16 give an empty text.
    // What the base cannot show reads as ---, so the result is true in every case.
    if (Number == kShiftMode) {
        const int32_t mode = std::lround(X);
        Text = mode == 0 ? "Off" : mode == 1 ? "On" : "";
        return true;
    }
    if (FXRackCard::GetParameterDisplay(KindCode, Number, Text, X)) return true;
    Text = "---";
    return true;
}

void TAudioChannelBase::DeclareParameters()
{
    FXRackCard::DeclareParameters();
    DeclareRows(*this, Rows);
    PlaceControls(*this, Filter1Panel, Filter1Controls);
    PlaceControls(*this, Filter2Panel, Filter2Controls);
    PlaceControls(*this, ShiftPanel, ShiftControls);
}

void TAudioChannelBase::DefaultControllerMap()
{
    FXRackCard::DefaultControllerMap();
    CtrlMap->BeginUpdate();
    // Filter 1 and the shifter get controllers 50 to 57. Filter 2 gets its mappings from the NRPN
    // loop below, and the two type selectors get neither here.
    const std::pair<int32_t, Param> ccs[] = {{50, Param::Flt1On},         {51, Param::Flt1C},
                                             {52, Param::Flt1Q},          {53, Param::Flt1B},
                                             {54, Param::PitchShiftMode}, {55, Param::PitchShiftCoarse},
                                             {56, Param::PitchShiftFine}, {57, Param::PitchShiftShiftFrq}};
    for (auto [cc, parameter] : ccs)
        CtrlMap->AddMapping(cards::kKindCC, cards::kTargetParameter, cc, P(parameter));
    for (Param p : {Param::Flt1On, Param::Flt1C, Param::Flt1Q, Param::Flt1B, Param::Flt2, Param::Flt2C, Param::Flt2Q,
                    Param::Flt2B, Param::PitchShiftMode, Param::PitchShiftCoarse, Param::PitchShiftFine,
                    Param::PitchShiftShiftFrq})
        MapParameterToNRPN(P(p));
    CtrlMap->EndUpdate();
}

void TAudioChannelBase::ControllerChanged(int32_t Channel, int32_t Controller)
{
    FXRackCard::ControllerChanged(Channel, Controller);
    const int32_t c = StripOf(Channel);
    StripChannel& s = Strips[size_t(c)];
    // A number outside this range would index past Raw and Mod; it skips the copy but still goes
    // through the tests below.
    if (Controller >= 0 && Controller < 128) {
        s.Raw[size_t(Controller)] = ControllerState.Raw[Controller];
        s.Mod[size_t(Controller)] = ControllerState.Converted[Controller];
    }
    // A fine half changes the same entry as its coarse partner: controller 39 becomes 7 and
    // refreshes the channel volume.
    const int32_t msb = Controller >= 32 && Controller < 64 ? Controller - 32 : Controller;
    // Copying just the entries this controller moves keeps values sent on other channels out of
    // this strip.
    for (const ConvertedOf& k : kConverted)
        if (k.Msb == msb)
            for (int32_t e : k.Entries)
                if (e >= 0) s.Conv[size_t(e)] = ChannelValues[e];
    if (Controller >= cards::kPitchBendRangeController && Controller <= cards::kCoarseTuneController) {
        s.Conv[cards::kBendRange] = ChannelValues[cards::kBendRange];
        s.Conv[cards::kTuningOffset] = ChannelValues[cards::kTuningOffset];
    }
    ApplyChannelController(c, Controller);
}

// The channel matters to the base alone: the sixteen strips are refilled whichever one is named.
void TAudioChannelBase::ResetModulation(int32_t Channel)
{
    FXRackCard::ResetModulation(Channel);
    ResetStrips();
}

void TAudioChannelBase::ApplyChannelController(int32_t Channel, int32_t Controller)
{
    if (GainController(Controller) && ChannelControllersToCard) UpdateGains(Channel);
}

// Has to run after a change to Volume, Pan or the Conv entries it reads, because ChannelStripGains
// returns the stored products.
void TAudioChannelBase::UpdateGains(int32_t Channel)
{
    StripChannel& s = Strips[size_t(StripOf(Channel))];
    const float common = s.Volume * s.Conv[cards::kChannelVolume] * s.Conv[cards::kExpression];
    const float ccPan = s.Conv[cards::kChannelPan];
    // Both pans are linear and doubled, so that the centre gives 1, and they multiply. With volume
    // and balance at 1, a strip pan of 0.75 and a centred controller pan give 0.5 left and 1.5
    // right; both hard left give 4 and 0.
    s.GainLeft = 2.0f * (1.0f - s.Pan) * 2.0f * (1.0f - ccPan) * s.Conv[cards::kBalanceLeft] * common;
    s.GainRight = 2.0f * s.Pan * 2.0f * ccPan * s.Conv[cards::kBalanceRight] * common;
}

void TAudioChannelBase::ChannelStripGains(int32_t Channel, float& Left, float& Right) const
{
    const StripChannel& s = Strips[size_t(StripOf(Channel))];
    Left = s.GainLeft;
    Right = s.GainRight;
}

// The tracks share one pair of buffers, so Channel has no influence. The pointers are set in
// either case; the result is true only when the block number differs from the last one, and that
// request also resets IdleBlocks, which lets a card whose tail had run out render again.
bool TAudioChannelBase::GetTrackAudioBuffers(int32_t Block, int32_t Channel, float*& Left, float*& Right)
{
    Left = MixL.Data();
    Right = MixR.Data();
    if (Block == lastBlock_) return false;
    lastBlock_ = Block;
    IdleBlocks = 0;
    return true;
}

void TAudioChannelBase::ClearInputs()
{
    // The buffers may be missing, and ProcessBlock calls this without testing them.
    if (!MixL.Data() || !MixR.Data()) return;
    std::fill_n(MixL.Data(), Frames(), 0.0f);
    std::fill_n(MixR.Data(), Frames(), 0.0f);
}

void TAudioChannelBase::CopyDry()
{
    float* out = OutputBlock(0);
    const float* l = MixL.Data();
    const float* r = MixR.Data();
    for (int32_t i = 0, n = Frames(); i < n; ++i) {
        out[2 * i] = l[i];
        out[2 * i + 1] = r[i];
    }
}

// No rack input is pulled: the sequencer wrote the block before the rack renders it. The
// card runs until the rack's tail has passed without a clip, and a clip wakes it again.
bool TAudioChannelBase::ProcessBlock()
{
    Resume();
    bool r = false;
    if (Active) {
        // Cleared up front, so a block that renders nothing leaves silence instead of the previous
        // audio.
        ZeroOutputs();
        if (IdleBlocks < Timeout && MixL.Data()) {
            if (Bypassed)
                CopyDry();
            else
                Process();
            r = true;
        }
        if (!Bypassed) ApplyOutputGain();
    }
    ProducedSignal = r;
    // Runs for an inactive card too; otherwise clips written meanwhile would still be in the mix
    // when it becomes active.
    ClearInputs();
    Suspend();
    return r;
}

void TAudioChannelBase::Process()
{
    float* l = MixL.Data();
    float* r = MixR.Data();
    bool sound = false;
    // The scan ends at the first sample above the threshold on either side. It comes before
    // RunMixChain, which overwrites l and r, and judges the incoming audio: a tail still sounding
    // in the rack does not set the flag.
    for (int32_t i = 0, n = Frames(); i < n && !sound; ++i)
        sound = std::fabs(l[i]) > synth::kSoundLevel || std::fabs(r[i]) > synth::kSoundLevel;
    OutputSounding = sound;
    RunMixChain(l, r);
    ProcessFXRack();
    ProcessOutputStage();
}

void TAudioChannelBase::RunMixChain(float* Left, float* Right)
{
    // Done even while a filter is off, so that it comes back on with its latest settings.
    filter1_.AdoptPending();
    filter2_.AdoptPending();
    if (filter1On_) {
        filter1_.Left.ProcessInPlace(Left);
        filter1_.Right.ProcessInPlace(Right);
    }
    if (shiftMode_ > 0) {
        shiftLeft_.ProcessInPlace(Left);
        shiftRight_.ProcessInPlace(Right);
    }
    if (filter2On_) {
        filter2_.Left.ProcessInPlace(Left);
        filter2_.Right.ProcessInPlace(Right);
    }
}

void TAudioChannelBase::CreateStripPanels()
{
    // Without an editor the panel indexes stay at -1, which LayoutStripPanels tests.
    if (!HasEditor() || !Body) return;
    auto add = [this](TSPThemeGUIControl* Under, const char* Caption, bool Shown) {
        auto* panel = new TSPThemeGUIPanel(Under, Caption);
        panel->ShowCaption = Shown;
        return AddPanel(panel);
    };
    // The strip panel comes first because the other four hang under it; AddPanel's result is the
    // index that finds it in Panels.
    StripPanel = add(Body.get(), "Audio Channel", true);
    TSPThemeGUIPanel* strip = Panels[size_t(StripPanel)];
    Filter1Panel = add(strip, "Filter1", true);
    ShiftPanel = add(strip, "PitchShift", true);
    Filter2Panel = add(strip, "Filter2", true);
    MainFXPanel = add(strip, "FX Main", false);
}

void TAudioChannelBase::LayoutStripPanels(int16_t Offset)
{
    if (StripPanel < 0) return;
    const TSPThemeGUIPanel* title = Panels[size_t(TitlePanelIndex)];
    // The strip's bounds must be set before the inner panels are placed, since those are computed
    // from its position and width.
    SetPanelBounds(StripPanel, int16_t(title->AbsLeft), int16_t(title->AbsTop + title->Height + Offset),
                   int16_t(title->Width), kStripHeight);
    const TSPThemeGUIPanel* strip = Panels[size_t(StripPanel)];
    int16_t left = int16_t(strip->AbsLeft + 2);
    // The panels stand in the order the sound takes. With the strip's left edge at 0 they start at
    // 2, 246 and 490, 242 wide with gaps of 2.
    for (int32_t p : {Filter1Panel, ShiftPanel, Filter2Panel}) {
        SetPanelBounds(p, left, int16_t(strip->AbsTop + 2), kInnerWidth, kInnerHeight);
        left = int16_t(left + kInnerWidth + 2);
    }
    SetPanelBounds(MainFXPanel, int16_t(strip->AbsLeft + 2), int16_t(strip->AbsTop + 2 + kInnerHeight + 2),
                   int16_t(strip->Width - 4), kMainFXHeight);
    LayoutPagesBelow(StripPanel, 20);
}

} // namespace efx

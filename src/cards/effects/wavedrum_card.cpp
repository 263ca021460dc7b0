// Wavedrum: sixteen channel strips in one card. A track's MIDI channel picks the strip, with
// its own volume, pan, filter, pitch shifter, output pair and effect sends; the strips are
// mixed (or go to separate outputs) before the card-wide filters, shifter and FX rack.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "cards/effects/audio_channel_base.h"
#include "cards/effects/effect_family.h"
#include "cards/effects/effect_frame.h"
#include "foundation/conversions.h"
#include "plugins/card_identity.h"
#include "plugins/control_rows.h"
#include "plugins/param_ctrl_map.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "themes/gui_control.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;

using efx::kStripChannels;
using synth::kSendCount;

// Hands out the buffer pair of the strip a channel selects, then shifts, filters and routes the
// pairs that were handed out. Strips on output 0 are summed into the mix pair, which goes through
// the mix chain, the rack and the output stage; other strips are added straight to their own
// output. The Written flag links these steps: set when a pair is handed out, tested by Process and
// CopyDry, reset by ClearInputs. Parameters and MIDI controllers meet in three update methods,
// which rebuild cutoff, Q and sends from stored parts.
enum : int32_t {
    kGlobalCutoff = 339,
    kGlobalQ = 340,
    kFXMode = 341,
    kFirstGlobalSend = 342,
    // Sixteen strips of 18 parameters follow from here without gaps, up to 348 + 16 * 18 - 1 =
    // 635.
    kFirstChannelParameter = 348,
    kChannelParameters = 18,
};
// Offsets within a strip's block of parameters, and at the same time the row numbers of
// kChannelRows. A value put in the middle moves the numbers of those that follow it.
enum ChannelParameter : int32_t {
    kChVol,
    kChPan,
    kChFilterOn,
    kChFilterType,
    kChCutoff,
    kChQ,
    kChBandwidth,
    kChShiftMode,
    kChShiftRate,
    kChShiftCoarse,
    kChShiftFine,
    kChOutput,
    kChFirstSend, // reverb, chorus, delay, distortion, phaser, X-filter: the rack's send order
    // Same value as kChFirstSend, so K - kChFirstSend gives 0 for reverb and 5 for X-filter, the
    // send's place in the rack's order.
    kChReverbSend = kChFirstSend,
    kChChorusSend,
    kChDelaySend,
    kChDistSend,
    kChPhaserSend,
    kChXFilterSend,
};
constexpr int32_t kOutputs = 6;
constexpr float kMaxCutoff = 22000.0f;

// The global adjustments 342..347 are reverb, chorus, phaser, delay, distortion, X-filter.
constexpr int32_t kGlobalSendOf[kSendCount] = {synth::kSendReverb, synth::kSendChorus,     synth::kSendPhaser,
                                               synth::kSendDelay,  synth::kSendDistortion, synth::kSendXFilter};
// The controller that raises each send, in the rack's send order.
constexpr int32_t kSendController[kSendCount] = {91, 93, 88, 89, 95, 90};

constexpr const char* kBandwidthHint = "Filter Bandwidth - for bandpass and notch filters";

// A parameter row without a number: the number and a name prefix such as "Ch1" are added for each
// strip in DeclareParameters.
struct ChannelRow {
    const char* Suffix;
    ParamKind Kind;
    int32_t Min, Max, Default;
    uint8_t Flag;
    const char* Hint;
};
// Row K belongs to ChannelParameter K. OutputIndex may hold up to 15 here, but ChannelChanged
// takes values from 6 up as output 0.
constexpr ChannelRow kChannelRows[kChannelParameters] = {
    {"Vol", ParamKind::Level, -1502, 1502, 1000, 0, ""},
    {"Pan", ParamKind::Number, 0, 1000, 500, 0, ""},
    {"Flt1 On", ParamKind::OffOn, 0, 1, 0, 0, ""},
    {"Flt1 Type", ParamKind::FilterType, 0, 50, 0, 1, "Filter type"},
    {"Flt1 C", ParamKind::Ratio, 0, 1000, 900, 1, ""},
    {"Flt1 Q", ParamKind::Ratio, 1, 1000, 1, 1, "Filter Resonance or Q"},
    {"Flt1 B", ParamKind::Ratio, 1, 1000, 1, 1, kBandwidthHint},
    {"PitchShift Mode", ParamKind::OffOn, 0, 16, 0, 0, ""},
    {"PitchShift ShiftFrq", ParamKind::Thousandths, 0, 1000, 400, 0, ""},
    {"PitchShift Coarse", ParamKind::Number, -48, 48, 0, 0, ""},
    {"PitchShift Fine", ParamKind::Thousandths, -1000, 1000, 0, 0, ""},
    {"OutputIndex", ParamKind::Number, 0, 15, 0, 0, ""},
    {"ReverbAmt", ParamKind::Ratio, 0, 1000, 0, 0, ""},
    {"ChorusAmt", ParamKind::Ratio, 0, 1000, 0, 0, ""},
    {"DelayAmt", ParamKind::Ratio, 0, 1000, 0, 0, ""},
    {"DistAmt", ParamKind::Ratio, 0, 1000, 0, 0, ""},
    {"PhaserAmt", ParamKind::Ratio, 0, 1000, 0, 0, ""},
    {"XFilterAmt", ParamKind::Ratio, 0, 1000, 0, 0, ""},
};

// Two kinds of number share this enum: Cutoff is a MIDI controller, used for a label, while the
// levels are parameter numbers that start at kFirstGlobalSend.
enum class Param : int32_t {
    Cutoff = 74,
    ReverbLevel = 342,
    ChorusLevel = 343,
    PhaserLevel = 344,
    DelayLevel = 345,
    DistLevel = 346,
    XFilterLevel = 347,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// clang-format off
constexpr efx::ParamRow kGlobalRows[] = {
    {.Index = kGlobalCutoff, .Name = "GlobalCutoff", .Kind = ParamKind::Level, .Min = 0, .Max = 2000, .Default = 1000, .Randomizable = 0, .Hint = "Adjust cutoff for all channels"},
    {.Index = kGlobalQ, .Name = "GlobalQ", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Adjust Q for all channels"},
    {.Index = kFXMode, .Name = "ChanFXMode", .Kind = ParamKind::Number, .Min = 0, .Max = 16, .Default = 0, .Randomizable = 0, .Hint = ""},
    {.Index = P(Param::ReverbLevel), .Name = "ReverbLevel", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Global Reverb adjustment"},
    {.Index = P(Param::ChorusLevel), .Name = "ChorusLevel", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Global Chorus adjustment"},
    {.Index = P(Param::PhaserLevel), .Name = "PhaserLevel", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Global Phaser adjustment"},
    {.Index = P(Param::DelayLevel), .Name = "DelayLevel", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Global Delay adjustment"},
    {.Index = P(Param::DistLevel), .Name = "DistLevel", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Global Distortion adjustment"},
    {.Index = P(Param::XFilterLevel), .Name = "XFilterLevel", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 0, .Hint = "Global XFilter adjustment"},
};
// clang-format on
// 15 pixels apart, the boxes carry their captions at their left (size 34); the first column
// stands 8 pixels right of 74 so that "Chan FX Mode" starts inside the editor.
// clang-format off
constexpr efx::ControlRow kFXMainRows[] = {
    {.Index = kFXMode, .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Chan FX Mode", .Top = 6, .Left = 82},
    {.Index = kGlobalCutoff, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Global Cutoff", .Top = 21, .Left = 82},
    {.Index = kGlobalQ, .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Global Q", .Top = 36, .Left = 82},
    {.Index = P(Param::ReverbLevel), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Reverb++", .Top = 6, .Left = 202},
    {.Index = P(Param::ChorusLevel), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Chorus++", .Top = 21, .Left = 202},
    {.Index = P(Param::PhaserLevel), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Phaser++", .Top = 36, .Left = 202},
    {.Index = P(Param::DelayLevel), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Delay++", .Top = 51, .Left = 202},
    {.Index = P(Param::DistLevel), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Dist++", .Top = 66, .Left = 202},
    {.Index = P(Param::XFilterLevel), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "XFilter++", .Top = 81, .Left = 202},
};
// clang-format on
constexpr int32_t kSwitchesLeft = 365;
constexpr int32_t kLabelLeftStyle = int32_t(cards::CaptionLook::Left);

// Controls of a channel by parameter k: control kind, label, top, left.
struct ChannelControl {
    int32_t K;
    ControlKind Kind;
    const char* Label;
    int32_t Top, Left;
};
// The send boxes, 15 pixels apart, carry their captions at their left as the "FX Main" boxes
// do; the second column stands 8 pixels right of 240 to leave "XFilter+" its room.
constexpr int32_t kSendColumn2 = 248;
// clang-format off
constexpr ChannelControl kChannelPanelControls[] = {
    {.K = kChOutput, .Kind = ControlKind::ChoiceBox, .Label = "Output", .Top = 4, .Left = 100},
    {.K = kChVol, .Kind = ControlKind::Knob, .Label = "Vol", .Top = 46, .Left = 8},
    {.K = kChPan, .Kind = ControlKind::Knob, .Label = "Pan", .Top = 46, .Left = 54},
    {.K = kChReverbSend, .Kind = ControlKind::ValueBox, .Label = "Reverb+", .Top = 24, .Left = 150},
    {.K = kChChorusSend, .Kind = ControlKind::ValueBox, .Label = "Chorus+", .Top = 39, .Left = 150},
    {.K = kChPhaserSend, .Kind = ControlKind::ValueBox, .Label = "Phaser+", .Top = 54, .Left = 150},
    {.K = kChDelaySend, .Kind = ControlKind::ValueBox, .Label = "Delay+", .Top = 24, .Left = kSendColumn2},
    {.K = kChDistSend, .Kind = ControlKind::ValueBox, .Label = "Dist+", .Top = 39, .Left = kSendColumn2},
    {.K = kChXFilterSend, .Kind = ControlKind::ValueBox, .Label = "XFilter+", .Top = 54, .Left = kSendColumn2},
};
constexpr ChannelControl kFilterControls[] = {{.K = kChFilterOn, .Kind = ControlKind::ChoiceBox, .Label = "", .Top = 4, .Left = 54},
                                              {.K = kChFilterType, .Kind = ControlKind::ChoiceBox, .Label = "Type", .Top = 4, .Left = 154},
                                              {.K = kChCutoff, .Kind = ControlKind::Knob, .Label = "C", .Top = 46, .Left = 22},
                                              {.K = kChQ, .Kind = ControlKind::Knob, .Label = "Q", .Top = 46, .Left = 68},
                                              {.K = kChBandwidth, .Kind = ControlKind::Knob, .Label = "B", .Top = 46, .Left = 114}};
constexpr ChannelControl kShiftControls[] = {{.K = kChShiftMode, .Kind = ControlKind::ChoiceBox, .Label = "Mode", .Top = 4, .Left = 126},
                                             {.K = kChShiftCoarse, .Kind = ControlKind::Knob, .Label = "Coarse", .Top = 40, .Left = 14},
                                             {.K = kChShiftFine, .Kind = ControlKind::Knob, .Label = "Fine", .Top = 40, .Left = 68},
                                             {.K = kChShiftRate, .Kind = ControlKind::Knob, .Label = "ShiftSpd", .Top = 40, .Left = 122}};
// clang-format on

constexpr int16_t kNotebookGroup = 11;
constexpr int32_t kNotebookGap = 3;
// The pages start this far below the title panel; the notebook buttons sit in the space between, 3
// pixels down.
constexpr int16_t kNotebookOffset = 24;
constexpr int32_t kPages = kStripChannels / 2;

int32_t ChannelParameter(int32_t Channel, int32_t K)
{
    // The inverse of the division in ParameterChanged. Strip 15 with K 17 gives 348 + 270 + 17 =
    // 635, the last one.
    return kFirstChannelParameter + kChannelParameters * Channel + K;
}

// One strip's own state besides its record in the base.
struct DrumChannel {
    dsp::OwnedBlock Left, Right;
    efx::FilterPair Filter;
    TDSPPitchBend1 ShiftLeft, ShiftRight;
    // True from the moment the pair is asked for until ClearInputs or ReleaseBuffers; Process
    // skips a strip where it is false.
    bool Written = false;
    bool FilterOn = false;
    int32_t ShiftMode = 0;
    int32_t Output = 0;
    // What the table defaults work out to: 900 gives 0.9 squared = 0.81 of the maximum, or 17820
    // Hz, and a raw Q of 1 gives 0.001.
    float CutoffBase = 0.81f * kMaxCutoff, QBase = 0.001f;
    // Amount is the strip's own setting; Level is its sum with controller and global adjustment,
    // limited to 0 to 1, and is what Process uses.
    std::array<float, kSendCount> Amount{}, Level{};
    std::array<bool, kSendCount> Sends{};
    // A starting value no ordinary block number equals, so the first request counts as new.
    int32_t LastBlock = INT32_MIN;
    int32_t Panel = -1, FilterPanel = -1, ShiftPanel = -1;
};

// Splits the state of a strip in two: volume, pan, cutoff, Q and controller values live in the
// base's Strips, buffers and effect state in channels_. Both are indexed by the same strip number.
class TWavedrum : public efx::TAudioChannelBase {
    using Base = efx::TAudioChannelBase;

public:
    TWavedrum() : Base({24, 636, 637})
    {
        EditorWidth = 772;
        EditorHeight = 434;
        cards::SetIdentity(*this, {.Name = "Wavedrum",
                                   .Description = "Wavedrum - 16 Audio Channels. MIDI Channel in sequencer track "
                                                  "selects audio channel.",
                                   .Id = "WdRm",
                                   .Help = 4135,
                                   .ParameterCount = 638,
                                   .Product = "WDrum"});
        AudioOutputCount = kOutputs;
        AllocateAudioPorts();
    }

    // ---- buffers and rate ----
    // The channel buffers live with the rack's buffers: made and freed off the audio thread.
    void BuffersChanged() override
    {
        Base::BuffersChanged();
        const int32_t n = dsp::OwnBlockSamples(*Info);
        for (DrumChannel& c : channels_)
            for (dsp::OwnedBlock* b : {&c.Left, &c.Right}) {
                float* d = b->Allocate(n);
                // Clears the whole block, which may differ from n samples. GetTrackAudioBuffers
                // hands a pair out as it stands and ClearInputs only touches pairs that were
                // handed out, so the first use relies on this silence.
                std::memset(d, 0, size_t(b->Samples()) * sizeof(float));
            }
    }
    void ReleaseBuffers() override
    {
        for (DrumChannel& c : channels_) {
            c.Left.Free();
            c.Right.Free();
            // With the buffers gone the flag must go too, or Process, CopyDry and ClearInputs
            // would work on freed blocks.
            c.Written = false;
        }
        Base::ReleaseBuffers();
    }
    void SetInfo(TDSPRateInfo& Record) override
    {
        Base::SetInfo(Record);
        for (DrumChannel& c : channels_) {
            // Passes on the card's Info rather than Record, so the base call has to come first to
            // bring it up to date.
            c.Filter.SetInfo(*Info);
            c.ShiftLeft.SetInfo(*Info);
            c.ShiftRight.SetInfo(*Info);
        }
    }

    // ---- parameters ----
    void DeclareParameters() override
    {
        Base::DeclareParameters();
        // When the table is already marked declared, neither rows nor controls are set again.
        if (ParamInfos->Declared) return;
        efx::DeclareRows(*this, kGlobalRows);
        auto& items = ParamInfos->Items;
        for (int32_t c = 0; c < kStripChannels; ++c)
            for (int32_t k = 0; k < kChannelParameters; ++k) {
                const ChannelRow& r = kChannelRows[k];
                // Names come out as "Ch1Vol" or "Ch16Flt1 C": the strip number in a name counts
                // from 1, the loop from 0.
                InitParamInfo(r.Kind, items[size_t(ChannelParameter(c, k))], "Ch" + std::to_string(c + 1) + r.Suffix,
                              r.Flag, r.Default, r.Min, r.Max, r.Hint);
            }
        // The card's own send levels stand where the rack's gain and shift faders would: those
        // stay on the rack's "FX" page, the effects' switches and orders come here.
        PlaceMainControls(MainFXPanel, kSwitchesLeft);
        efx::PlaceControls(*this, MainFXPanel, kFXMainRows);
        for (int32_t c = 0; c < kStripChannels; ++c) {
            const DrumChannel& d = channels_[size_t(c)];
            auto place = [&](std::span<const ChannelControl> Rows, int32_t Panel) {
                if (Panel < 0) return;
                for (const ChannelControl& x : Rows)
                    SetParamControl(items[size_t(ChannelParameter(c, x.K))], int32_t(x.Kind), Panel, x.Left, x.Top, 0,
                                    x.Label, x.Kind == ControlKind::ValueBox ? kLabelLeftStyle : 0);
            };
            place(kChannelPanelControls, d.Panel);
            place(kFilterControls, d.FilterPanel);
            place(kShiftControls, d.ShiftPanel);
        }
    }
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        // Index 388 is 40 past the start: 40 / 18 = 2 is the third strip and 40 % 18 = 4 its
        // cutoff. Strip parameters return here, so the switch below does not see them.
        if (Index >= kFirstChannelParameter && Index < kFirstChannelParameter + kStripChannels * kChannelParameters) {
            const int32_t c = (Index - kFirstChannelParameter) / kChannelParameters;
            ChannelChanged(c, (Index - kFirstChannelParameter) % kChannelParameters, GetParameter(Index));
            return;
        }
        const float v = GetParameter(Index);
        switch (Index) {
        case kGlobalCutoff:
            // Raw 0 to 2000 is scaled to 0 to 2 before the level curve. The result is a factor in
            // each strip's cutoff, so all strips are worked out again.
            globalCutoff_ = LevelToLin(float(GetParameterInt(Index)) / 1000.0f);
            for (int32_t c = 0; c < kStripChannels; ++c)
                UpdateCutoff(c);
            break;
        case kGlobalQ:
            globalQ_ = float(GetParameterInt(Index)) * 0.001f;
            for (int32_t c = 0; c < kStripChannels; ++c)
                UpdateQ(c);
            break;
        case kFXMode:
            fxMode_ = GetParameterInt(Index);
            break;
        default:
            if (Index >= kFirstGlobalSend && Index < int32_t(kFirstGlobalSend) + int32_t(kSendCount)) {
                // The parameter order differs from the rack's: 344 is entry 2, the phaser, while
                // the rack has the delay there. A raw 250 then adds 0.25 to that send on each
                // strip.
                const int32_t s = kGlobalSendOf[Index - kFirstGlobalSend];
                globalSend_[size_t(s)] = std::round(v) * 0.001f;
                for (int32_t c = 0; c < kStripChannels; ++c)
                    UpdateSend(c, s);
            }
            break;
        }
    }
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override
    {
        const int32_t v = std::lround(X);
        if (Number == kFXMode) {
            static constexpr const char* kModes[] = {"None", "Global", "PerChan"};
            if (v >= 0 && v <= 2) {
                Text = kModes[v];
                return true;
            }
        }
        if (Number >= kFirstChannelParameter && Number < kFirstChannelParameter + kStripChannels * kChannelParameters) {
            const int32_t k = (Number - kFirstChannelParameter) % kChannelParameters;
            if (k == kChOutput && v >= 0 && v < kOutputs) {
                Text = std::to_string(2 * v + 1) + "+" + std::to_string(2 * v + 2);
                return true;
            }
            if (k == kChShiftMode && (v == 0 || v == 1)) {
                Text = v == 0 ? "Off" : "On";
                return true;
            }
        }
        return Base::GetParameterDisplay(KindCode, Number, Text, X);
    }

    // ---- controllers ----
    void DefaultControllerMap() override
    {
        Base::DefaultControllerMap();
        TParamCtrlMap& m = *CtrlMap;
        // The mapping changes are bracketed by BeginUpdate and EndUpdate, so an early return must
        // not be put between them.
        m.BeginUpdate();
        // Maps each of these controllers to itself; they are the delay, distortion and X-filter
        // entries of kSendController.
        for (int32_t cc : {88, 89, 90})
            m.AddMapping(cards::kKindCC, cards::kTargetController, cc, cc);
        m.ClearController(cards::kKindCC, 72);
        m.ClearController(cards::kKindCC, 73);
        const std::pair<int32_t, const char*> labels[] = {
            {P(Param::Cutoff), "Cutoff"}, {77, "Q"}, {88, "DelayLevel"}, {89, "DistLevel"}, {90, "XFilterLevel"}};
        // Labels are set only where an entry exists, as GetController can return null.
        for (auto [cc, label] : labels)
            if (TCCMapping* e = m.GetController(cards::kKindCC, cc)) e->Label = label;
        for (int32_t c = 0; c < kStripChannels; ++c)
            for (int32_t k : {kChFilterOn, kChCutoff, kChQ, kChBandwidth, kChShiftMode, kChShiftRate, kChShiftCoarse,
                              kChShiftFine, kChOutput})
                MapParameterToNRPN(ChannelParameter(c, k));
        m.EndUpdate();
    }
    void ApplyChannelController(int32_t Channel, int32_t Controller) override
    {
        // The base goes first, since the updates below read the strip's Mod and Raw values for the
        // controller.
        Base::ApplyChannelController(Channel, Controller);
        if (Controller == 74) UpdateCutoff(Channel);
        if (Controller == 77) UpdateQ(Channel);
        for (int32_t s = 0; s < kSendCount; ++s)
            if (Controller == kSendController[s]) UpdateSend(Channel, s);
    }

    // ---- audio ----
    bool GetTrackAudioBuffers(int32_t Block, int32_t Channel, float*& Left, float*& Right) override
    {
        DrumChannel& c = channels_[size_t(efx::StripOf(Channel))];
        Left = c.Left.Data();
        Right = c.Right.Data();
        c.Written = true;
        // The first request for a strip in a block returns true, later ones false, so a caller can
        // tell a fresh pair from one that is already in use. The pointers are set either way.
        if (Block == c.LastBlock) return false;
        c.LastBlock = Block;
        IdleBlocks = 0;
        return true;
    }
    // Strips come first, as they fill the mix and the send buffers; then the mix chain, the rack
    // and the output stage, and last the separate outputs. Within a strip the shifter runs before
    // the filter, and both work in place.
    void Process() override
    {
        const int32_t n = Frames();
        float* mixL = MixL.Data();
        float* mixR = MixR.Data();
        used_.fill(false);
        // Strips are added to these blocks, so a connected one has to start from zero.
        for (int32_t o = 1; o < kOutputs; ++o)
            if (OutputConnected(o)) std::fill_n(OutputBlock(o), 2 * n, 0.0f);
        const bool sends = fxMode_ >= 2;
        // The sends are sums as well; without this the previous block's signal would still be in
        // them.
        if (sends) ClearFXSends();
        std::fill_n(mixL, n, 0.0f);
        std::fill_n(mixR, n, 0.0f);
        OutputSounding = false;
        // In the rack's send order, because s also indexes Level, Sends, SendL and SendR below.
        TDSPStereoEffect* const engines[kSendCount] = {Reverb, Chorus, Delay, Distortion, Phaser, XFilter};
        for (DrumChannel& c : channels_) {
            if (!c.Written) continue;
            float* l = c.Left.Data();
            float* r = c.Right.Data();
            if (c.ShiftMode > 0) {
                c.ShiftLeft.ProcessInPlace(l);
                c.ShiftRight.ProcessInPlace(r);
            }
            // Done even with the filter off, so changes made meanwhile are in place when it is
            // switched on.
            c.Filter.AdoptPending();
            if (c.FilterOn) {
                c.Filter.Left.ProcessInPlace(l);
                c.Filter.Right.ProcessInPlace(r);
            }
            // A strip with its own output ends here: it reaches neither the mix nor the sends, and
            // so misses the card-wide effects.
            if (c.Output != 0) {
                float* out = OutputBlock(c.Output);
                for (int32_t i = 0; i < n; ++i) {
                    out[2 * i] += l[i];
                    out[2 * i + 1] += r[i];
                }
                used_[size_t(c.Output)] = true;
                continue;
            }
            for (int32_t i = 0; i < n; ++i) {
                mixL[i] += l[i];
                mixR[i] += r[i];
            }
            if (!sends) continue;
            for (int32_t s = 0; s < kSendCount; ++s) {
                if (!engines[s]->Enabled || !c.Sends[size_t(s)]) continue;
                // The send is taken after the filter: the strip goes in full to the mix and,
                // scaled by Level, to the effect as well.
                const float g = c.Level[size_t(s)];
                float* sl = SendL[size_t(s)].Data();
                float* sr = SendR[size_t(s)].Data();
                for (int32_t i = 0; i < n; ++i) {
                    sl[i] += l[i] * g;
                    sr[i] += r[i] * g;
                }
            }
        }
        // Stops at the first sample above the level. It looks at the mix before the card-wide
        // chain, so what the effects add does not count here.
        for (int32_t i = 0; i < n && !OutputSounding; ++i)
            OutputSounding = std::fabs(mixL[i]) > synth::kSoundLevel || std::fabs(mixR[i]) > synth::kSoundLevel;
        RunMixChain(mixL, mixR);
        ProcessFXRack();
        ProcessOutputStage();
        for (int32_t o = 1; o < kOutputs; ++o)
            if (used_[size_t(o)]) ScaleOutputAndDetectSound(o);
    }
    // Mode 0 runs no effect, 1 the rack's chain on the mix, 2 and more the per-channel sends.
    void RunFXChain() override
    {
        if (fxMode_ == 1)
            Base::RunFXChain();
        else if (fxMode_ >= 2)
            ProcessFXSends();
    }

    // ---- panels ----
    void CreatePanels() override
    {
        Base::CreatePanels();
        CreateStripPanels();
        // Stopping here leaves the page and strip panel indexes at -1, which DeclareParameters,
        // LayoutPanels and UpdatePanels test.
        if (!HasEditor() || !Body) return;
        auto add = [this](TSPThemeGUIControl* Under, const std::string& Caption) {
            auto* panel = new TSPThemeGUIPanel(Under, Caption);
            panel->ShowCaption = !Caption.empty();
            return AddPanel(panel);
        };
        for (int32_t p = 0; p < kPages; ++p) {
            pages_[size_t(p)] = add(Body.get(), "");
            for (int32_t k = 0; k < 2; ++k) {
                // Page p holds strips 2p and 2p + 1: page 3 with k = 1 is channels_[7], captioned
                // "Channel8".
                DrumChannel& c = channels_[size_t(2 * p + k)];
                c.Panel = add(Panels[size_t(pages_[size_t(p)])], "Channel" + std::to_string(2 * p + k + 1));
                c.FilterPanel = add(Panels[size_t(c.Panel)], "Filter");
                c.ShiftPanel = add(Panels[size_t(c.Panel)], "PitchShift");
            }
        }
    }
    void LayoutPanels() override
    {
        Base::LayoutPanels();
        LayoutStripPanels(kNotebookOffset);
        if (pages_[0] < 0) return;
        const TSPThemeGUIPanel* title = Panels[size_t(TitlePanelIndex)];
        for (int32_t p = 0; p < kPages; ++p) {
            SetPanelBounds(pages_[size_t(p)], int16_t(title->AbsLeft + 2),
                           int16_t(title->AbsTop + title->Height + kNotebookOffset), int16_t(title->Width - 4), 204);
            const TSPThemeGUIPanel* page = Panels[size_t(pages_[size_t(p)])];
            for (int32_t k = 0; k < 2; ++k) {
                const DrumChannel& c = channels_[size_t(2 * p + k)];
                // Two rows 100 pixels apart and 98 high: the second spans 102 to 200 and so fits
                // the page height of 204.
                SetPanelBounds(c.Panel, int16_t(page->AbsLeft + 2), int16_t(page->AbsTop + 2 + 100 * k),
                               int16_t(page->Width - 4), 98);
                const TSPThemeGUIPanel* ch = Panels[size_t(c.Panel)];
                SetPanelBounds(c.FilterPanel, int16_t(ch->AbsLeft + 308), int16_t(ch->AbsTop + 2), 234, 94);
                SetPanelBounds(c.ShiftPanel, int16_t(ch->AbsLeft + 308 + 234 + 2), int16_t(ch->AbsTop + 2), 200, 94);
            }
        }
    }
    void UpdatePanels() override
    {
        Base::UpdatePanels();
        if (!HasEditor() || !Body || pages_[0] < 0) return;
        TSPThemeGUIPanel* title = Panels[size_t(TitlePanelIndex)];
        // The buttons are made once; later calls find them and just set pages and frame again.
        if (!notebook_[0]) {
            // In the 24 pixels the pages leave under the title panel: in the title panel itself
            // they would cover its level, pan and menu buttons.
            const int32_t left = title->AbsLeft, top = title->AbsTop + title->Height + kNotebookGap;
            notebook_[0] = AddNoteBookButton("Main", kNotebookGroup, Body.get(), left + 2, top, 0);
            // Button i + 1 opens page i + 1, since page 0 is "Main". They stand 59 pixels apart,
            // from left + 61 to left + 474 for "Ch15+16".
            for (int32_t i = 0; i < kPages; ++i)
                notebook_[size_t(i + 1)] =
                    AddNoteBookButton("Ch" + std::to_string(2 * i + 1) + "+" + std::to_string(2 * i + 2),
                                      kNotebookGroup, Body.get(), left + 61 + 59 * i, top, i + 1);
        }
        // Page numbers must match those given to the buttons: the strip panel is page 0, the
        // channel pages are 1 to 8.
        SetPanelPage(StripPanel, kNotebookGroup, 0, 0);
        for (int32_t p = 0; p < kPages; ++p)
            SetPanelPage(pages_[size_t(p)], kNotebookGroup, int16_t(p + 1), 0);
        const TSPThemeGUIPanel* strip = Panels[size_t(StripPanel)];
        Body->SetGroupFrame(kNotebookGroup, strip->AbsLeft, title->AbsTop + title->Height + kNotebookGap,
                            strip->AbsLeft + strip->Width, strip->AbsTop + strip->Height);
    }

    std::array<DrumChannel, kStripChannels> channels_;

protected:
    // Ends the cycle of a block: pairs that were handed out are silenced and marked unused, so the
    // next request finds silence. Strips not handed out are left alone.
    void ClearInputs() override
    {
        for (DrumChannel& c : channels_) {
            if (!c.Written) continue;
            std::fill_n(c.Left.Data(), Frames(), 0.0f);
            std::fill_n(c.Right.Data(), Frames(), 0.0f);
            c.Written = false;
        }
    }
    // Sums the handed-out pairs as they stand, with no shifter, filter or effect applied here, and
    // to output 0 whatever output a strip has chosen.
    void CopyDry() override
    {
        float* out = OutputBlock(0);
        std::fill_n(out, 2 * Frames(), 0.0f);
        for (const DrumChannel& c : channels_) {
            if (!c.Written) continue;
            for (int32_t i = 0, n = Frames(); i < n; ++i) {
                out[2 * i] += c.Left.Data()[i];
                out[2 * i + 1] += c.Right.Data()[i];
            }
        }
    }

private:
    bool OutputConnected(int32_t Output) const
    {
        // The size check comes first, as it guards the element access; a negative number turns
        // into a huge size_t and fails it.
        return size_t(Output) < AudioOutputs.size() && !AudioOutputs[size_t(Output)].Connections.empty();
    }
    // Turns one raw strip parameter into the value the audio code uses. K must be 0 to 17, since
    // the default case takes whatever the others leave as a send.
    void ChannelChanged(int32_t Channel, int32_t K, float V)
    {
        DrumChannel& c = channels_[size_t(Channel)];
        efx::StripChannel& s = Strips[size_t(Channel)];
        const int32_t iv = RoundF(V);
        switch (K) {
        case kChVol:
            s.Volume = LevelToLin(float(iv) / 1000.0f);
            UpdateGains(Channel);
            break;
        case kChPan:
            s.Pan = float(iv) * 0.001f;
            UpdateGains(Channel);
            break;
        case kChFilterOn:
            c.FilterOn = iv > 0;
            break;
        case kChFilterType:
            // Filter parameters are passed with a base of 0, so the first argument is the plain
            // offset: 0 is the type and, further down, 3 the bandwidth.
            c.Filter.Apply(0, 0, float(iv));
            break;
        case kChCutoff: {
            const float x = float(iv) * 0.001f;
            // Squaring gives the low end more of the knob's travel: 500 gives 0.25 * 22000 = 5500
            // Hz, 1000 the full 22000.
            c.CutoffBase = x * x * kMaxCutoff;
            UpdateCutoff(Channel);
            break;
        }
        case kChQ:
            c.QBase = float(iv) * 0.001f;
            UpdateQ(Channel);
            break;
        case kChBandwidth:
            c.Filter.Apply(3, 0, float(iv));
            break;
        case kChShiftMode:
            c.ShiftMode = iv;
            break;
        case kChShiftRate:
        case kChShiftCoarse:
        case kChShiftFine: {
            // SetBend takes pitch and rate together, so a change to one of the three reads all of
            // them back. Coarse 7 and fine 500 make 7.5 semitones; a rate of 400 makes 0.4.
            const float semitones = float(GetParameterInt(ChannelParameter(Channel, kChShiftCoarse))) +
                                    float(GetParameterInt(ChannelParameter(Channel, kChShiftFine))) * 0.001f;
            const float rate = float(GetParameterInt(ChannelParameter(Channel, kChShiftRate))) * 0.001f;
            c.ShiftLeft.SetBend(semitones, rate);
            c.ShiftRight.SetBend(semitones, rate);
            break;
        }
        case kChOutput:
            // Values outside 0 to 5 go to the main mix; Process indexes used_ with this number, so
            // it must stay in range.
            c.Output = iv >= 0 && iv < kOutputs ? iv : 0;
            break;
        default:
            c.Amount[size_t(K - kChFirstSend)] = float(iv) * 0.001f;
            UpdateSend(Channel, K - kChFirstSend);
            break;
        }
    }
    void UpdateCutoff(int32_t Channel)
    {
        DrumChannel& c = channels_[size_t(Channel)];
        float& cutoff = Strips[size_t(Channel)].Cutoff;
        // A product of controller, strip and global factors, held between 1 and 22000 Hz. With the
        // controller factor at 1, a base of 17820 and a global factor of 2 give 35640, cut to
        // 22000. cutoff is a reference, so the strip record is updated too.
        cutoff = std::clamp(Strips[size_t(Channel)].Mod[74] * c.CutoffBase * globalCutoff_, 1.0f, kMaxCutoff);
        c.Filter.Left.Filter().SetCutoff(cutoff);
        c.Filter.Right.Filter().SetCutoff(cutoff);
    }
    void UpdateQ(int32_t Channel)
    {
        DrumChannel& c = channels_[size_t(Channel)];
        float& q = Strips[size_t(Channel)].Q;
        // A sum, unlike the cutoff: 0.3 + 0.9 + 0 = 1.2 is held at 1. The limit applies only to
        // the result, so the parts keep their full values for the next change.
        q = std::clamp(c.QBase + globalQ_ + Strips[size_t(Channel)].Mod[77], 0.0f, 1.0f);
        c.Filter.Left.Filter().SetResonance(q);
        c.Filter.Right.Filter().SetResonance(q);
    }
    void UpdateSend(int32_t Channel, int32_t Send)
    {
        DrumChannel& c = channels_[size_t(Channel)];
        // The parts are added, so a controller can open a send whose own amount is 0, and a global
        // -1 can shut one: 0.2 + 0.5 - 1 = -0.3 becomes 0.
        const float level = c.Amount[size_t(Send)] + Strips[size_t(Channel)].Raw[size_t(kSendController[Send])] +
                            globalSend_[size_t(Send)];
        c.Level[size_t(Send)] = std::clamp(level, 0.0f, 1.0f);
        // Exactly 0 after the clamp means closed, and Process then skips the send.
        c.Sends[size_t(Send)] = c.Level[size_t(Send)] != 0.0f;
    }

    int32_t fxMode_ = 0;
    float globalCutoff_ = 1.0f, globalQ_ = 0.0f;
    std::array<float, kSendCount> globalSend_{};
    std::array<bool, kOutputs> used_{};
    // Written out for eight pages: entries left out would be 0, which the tests for a negative
    // index would take as a real panel.
    std::array<int32_t, kPages> pages_{-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<TSPThemeGUINoteBookButton*, kPages + 1> notebook_{};
};

} // namespace

namespace efx {
TDSPPLuginX** WavedrumRizudUdivMain() { return (new TWavedrum)->GetHandle(); }
} // namespace efx

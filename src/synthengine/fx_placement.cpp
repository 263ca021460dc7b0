/*
 * Builds the list that says where the editor shows the control of each effect role. The page
 * functions fill one shared Placer through its row, column, header and filter helpers, which end
 * in Add, the one place where an entry is appended. The Placer stamps its current panel on each
 * entry, so a page sets the panel before its first Add. Filter, LFO and matrix controls count on
 * from a first role and so lean on the order of the roles. FXControlPlacements runs the pages in a
 * fixed order and hands over the list.
 */
#include "synthengine/fx_placement.h"

#include <initializer_list>

#include "synthengine/fx_roles.h"

namespace synth {
namespace {

struct Item {
    FXRole Role;
    const char* Label;
    int32_t At; // left or top, as the list says
};

// Header entries carry their own kind because a header row mixes small and choice controls. They
// hold no position: Effect derives it from their place in the list.
struct Header {
    FXRole Role;
    int32_t Kind;
    const char* Label;
};

// Collects placements in call order. It checks neither for a role placed twice nor for controls
// that overlap, so the numbers have to be kept apart by hand.
class Placer {
public:
    std::vector<ControlPlacement> Items;
    // The panel given to entries added from now on. It stays until changed, so a page that did not
    // set it would put its controls on the page before.
    FXPanel Panel = FXPanel::Reverb;

    // Top comes before Left, the reverse of the usual x, y order, and five neighbouring parameters
    // share one integer type, so swapped arguments compile silently.
    void Add(FXRole Role, int32_t Kind, int32_t Style, int32_t Flags, int32_t Top, int32_t Left, std::string Label)
    {
        // The braces fill ControlPlacement by member order, so the two must change together. The
        // cast cuts the role to 16 bits; a role number above 32767 would not survive it.
        Items.push_back({int16_t(Role), Panel, Kind, Style, Flags, Top, Left, std::move(Label)});
    }
    // A row of controls of one form at one top.
    void Row(int32_t Kind, int32_t Style, int32_t Flags, int32_t Top, std::initializer_list<Item> Row)
    {
        for (const Item& i : Row)
            Add(i.Role, Kind, Style, Flags, Top, i.At, i.Label);
    }
    // A column of controls of one form at one left.
    void Column(int32_t Kind, int32_t Style, int32_t Flags, int32_t Left, std::initializer_list<Item> Column)
    {
        for (const Item& i : Column)
            Add(i.Role, Kind, Style, Flags, i.At, Left, i.Label);
    }
    // What every effect page has: power switch, header row and order.
    void Effect(FXPanel P, FXRole PowerRole, FXRole OrderRole, std::initializer_list<Header> Heads)
    {
        Panel = P;
        Add(PowerRole, kSwitchControl, 0, 0, 2, 76, "");
        // Heads sit 90 apart by list position: the effect pages pass seven, which land at 132,
        // 222, 312, 402, 492, 582 and 672. Inserting one moves those behind it.
        int32_t left = 132;
        for (const Header& h : Heads) {
            Add(h.Role, h.Kind, 1, 34, 2, left, h.Label);
            left += 90;
        }
        // The order choice takes the same spot on each effect page, top 110 at the left edge.
        // Controls that a page places at that edge have to end above it; the lowest is at 80, on
        // the delay page.
        Add(OrderRole, kChoiceControl, 1, 0, 110, 2, "Order");
    }
    void InputVolume(FXRole Role, int32_t Top, int32_t Left)
    {
        Add(Role, kSmallControl, 1, 36, Top, Left, "Input Vol");
    }
    // Switch, type, cutoff, Q and bandwidth from FirstRole on.
    void Filter(FXRole FirstRole, int32_t Left, const std::string& Label)
    {
        // Five roles in a row fill one column: switch at top 36, then type 54, cutoff 72, Q 90 and
        // bandwidth 108. Only the switch shows the filter's label; the type below it stays blank.
        Add(FirstRole, kChoiceControl, 1, 0, 36, Left, Label);
        Add(RoleAt(FirstRole, 1), kChoiceControl, 1, 36, 54, Left, "");
        FilterValues(RoleAt(FirstRole, 2), Left);
    }
    void FilterValues(FXRole CutoffRole, int32_t Left)
    {
        // The captions go by offset from the cutoff role. Steps of 18 continue the column from the
        // control above, which stands at 54 in both callers.
        Add(CutoffRole, kSmallControl, 1, 36, 72, Left, "C");
        Add(RoleAt(CutoffRole, 1), kSmallControl, 1, 36, 90, Left, "Q");
        Add(RoleAt(CutoffRole, 2), kSmallControl, 1, 36, 108, Left, "B");
    }
};

constexpr int32_t S = kSmallControl;
constexpr int32_t C = kChoiceControl;

void Reverb(Placer& p)
{
    // List order is screen order: InvR comes at 582 and InvL at 672 here, while the distortion,
    // phaser and chorus pages put InvL first.
    p.Effect(FXPanel::Reverb, kRoleReverbPower, kRoleReverbIndex,
             {{.Role = kRoleReverbMode, .Kind = C, .Label = "Type"},
              {.Role = kRoleReverbMix, .Kind = S, .Label = "Mix"},
              {.Role = kRoleReverbWet, .Kind = S, .Label = "Wet"},
              {.Role = kRoleReverbDry, .Kind = S, .Label = "Dry"},
              {.Role = kRoleReverbPan, .Kind = S, .Label = "Pan"},
              {.Role = kRoleReverbInvertRight, .Kind = C, .Label = "InvR"},
              {.Role = kRoleReverbInvertLeft, .Kind = C, .Label = "InvL"}});
    p.InputVolume(kRoleReverbInAmt, 126, 120);
    p.Row(C, 1, 36, 126,
          {{.Role = kRoleReverbDepth1, .Label = "Depth 1", .At = 250},
           {.Role = kRoleReverbDepth2, .Label = "Depth 2", .At = 380}});
    p.Row(kKnobControl, 2, 0, 48,
          {{.Role = kRoleReverbTime, .Label = "Time", .At = 90},
           {.Role = kRoleReverbDelay, .Label = "Dly", .At = 146},
           {.Role = kRoleReverbSize, .Label = "Size", .At = 202},
           {.Role = kRoleReverbDamp, .Label = "Damp", .At = 258},
           {.Role = kRoleReverbFeedback, .Label = "FBK", .At = 314}});
    // Only the power role is named; the other four of each filter are counted on from it.
    // Reordering those roles would tie captions to the wrong parameters without a compile error.
    p.Filter(kRoleReverbFilter1Power, 396, "FLT1");
    p.Filter(kRoleReverbFilter2Power, 476, "FLT2");
}

void Distortion(Placer& p, bool VolumeTrackPlaced)
{
    p.Effect(FXPanel::Distortion, kRoleDistPower, kRoleDistortionIndex,
             {{.Role = kRoleDistMix, .Kind = S, .Label = "Mix"},
              {.Role = kRoleDistWet, .Kind = S, .Label = "Wet"},
              {.Role = kRoleDistDry, .Kind = S, .Label = "Dry"},
              {.Role = kRoleDistPan, .Kind = S, .Label = "Pan"},
              {.Role = kRoleDistInvertLeft, .Kind = C, .Label = "InvL"},
              {.Role = kRoleDistInvertRight, .Kind = C, .Label = "InvR"},
              {.Role = kRoleDistChannelMode, .Kind = C, .Label = "Chn"}});
    p.Add(kRoleDistInAmt, S, 0, 34, 126, 146, "Input Vol");
    if (VolumeTrackPlaced) p.Add(kRoleDistVolTrackAmt, S, 0, 34, 126, 242, "ATrk");
    // With the amount placed at 242 the type goes to 242 + 96 = 338. Without it the type takes
    // over 242, and the whole list is one entry shorter.
    p.Add(kRoleDistVolTrackType, C, 0, 34, 126, VolumeTrackPlaced ? 242 + 96 : 242, "ATrk-T");
    p.Column(C, 1, 36, 2,
             {{.Role = kRoleDistTypeLeft, .Label = "TypeL", .At = 22},
              {.Role = kRoleDistTypeRight, .Label = "TypeR", .At = 40},
              {.Role = kRoleDistNegate, .Label = "Flip", .At = 58},
              {.Role = kRoleDistPreFilter, .Label = "Pre-Flt", .At = 76}});
    p.Add(kRoleDistClipMode, C, 1, 36, 24, 160, "Clip Mode");
    p.Add(kRoleDistClipType, C, 1, 36, 24, 280, "Clip Type");
    p.Row(kKnobControl, 2, 0, 59,
          {{.Role = kRoleDistDriveLeft, .Label = "PreAmpL", .At = 122},
           {.Role = kRoleDistDriveRight, .Label = "PreAmpR", .At = 178},
           {.Role = kRoleDistClipThreshold, .Label = "Clip", .At = 234},
           {.Role = kRoleDistClipLevel, .Label = "ClipTo", .At = 290},
           {.Role = kRoleDistSurround, .Label = "Srnd", .At = 346}});
    // The second left filter stores bandwidth before Q; the column goes by position.
    p.Filter(kRoleDistLeftFilter1Power, 414, "Flt1-L");
    p.Filter(kRoleDistLeftFilter2Power, 494, "Flt2-L");
    p.Filter(kRoleDistRightFilter1Power, 574, "Flt1-R");
    p.Filter(kRoleDistRightFilter2Power, 654, "Flt2-R");
}

void Phaser(Placer& p)
{
    p.Effect(FXPanel::Phaser, kRolePhaserPower, kRolePhaserIndex,
             {{.Role = kRolePhaserMix, .Kind = S, .Label = "Mix"},
              {.Role = kRolePhaserWet, .Kind = S, .Label = "Wet"},
              {.Role = kRolePhaserDry, .Kind = S, .Label = "Dry"},
              {.Role = kRolePhaserPan, .Kind = S, .Label = "Pan"},
              {.Role = kRolePhaserInvertLeft, .Kind = C, .Label = "InvL"},
              {.Role = kRolePhaserInvertRight, .Kind = C, .Label = "InvR"},
              {.Role = kRolePhaserChannelMode, .Kind = C, .Label = "Chn"}});
    p.InputVolume(kRolePhaserInAmt, 110, 220);
    p.Column(C, 1, 36, 4,
             {{.Role = kRolePhaserModWaveLeft, .Label = "WaveL", .At = 34},
              {.Role = kRolePhaserModWaveRight, .Label = "WaveR", .At = 52}});
    p.Add(kRolePhaserShift, S, 1, 34, 110, 120, "Shift");
    // Two groups of seven in the same order. Each right knob sits 312 from its left partner, as
    // FrqL at 120 and FrqR at 432. Knobs are 39 apart, and a double step of 78 divides the groups.
    p.Row(kKnobControl, 1, 0, 54,
          {{.Role = kRolePhaserModFreqLeft, .Label = "FrqL", .At = 120},
           {.Role = kRolePhaserModAmpLeft, .Label = "AmpL", .At = 159},
           {.Role = kRolePhaserPhaseLeft, .Label = "PhsL", .At = 198},
           {.Role = kRolePhaserDepthLeft, .Label = "DpthL", .At = 237},
           {.Role = kRolePhaserFeedbackLeft, .Label = "FBL", .At = 276},
           {.Role = kRolePhaserLeftToRight, .Label = "LR", .At = 315},
           {.Role = kRolePhaserStrengthLeft, .Label = "StrL", .At = 354},
           {.Role = kRolePhaserModFreqRight, .Label = "FrqR", .At = 432},
           {.Role = kRolePhaserModAmpRight, .Label = "AmpR", .At = 471},
           {.Role = kRolePhaserPhaseRight, .Label = "PhsR", .At = 510},
           {.Role = kRolePhaserDepthRight, .Label = "DpthR", .At = 549},
           {.Role = kRolePhaserFeedbackRight, .Label = "FBR", .At = 588},
           {.Role = kRolePhaserRightToLeft, .Label = "RL", .At = 627},
           {.Role = kRolePhaserStrengthRight, .Label = "StrR", .At = 666}});
}

void Delay(Placer& p)
{
    p.Effect(FXPanel::Delay, kRoleDelayPower, kRoleDelayIndex,
             {{.Role = kRoleDelayTimeUnit, .Kind = C, .Label = "Unit"},
              {.Role = kRoleDelayMix, .Kind = S, .Label = "Mix"},
              {.Role = kRoleDelayWet, .Kind = S, .Label = "Wet"},
              {.Role = kRoleDelayDry, .Kind = S, .Label = "Dry"},
              {.Role = kRoleDelayInvertLeft, .Kind = C, .Label = "InvL"},
              {.Role = kRoleDelayInvertRight, .Kind = C, .Label = "InvR"},
              {.Role = kRoleDelayChannelMode, .Kind = C, .Label = "Chn"}});
    p.Row(S, 1, 34, 25,
          {{.Role = kRoleDelayLengthLeft, .Label = "LenL", .At = 132},
           {.Role = kRoleDelayLengthRight, .Label = "LenR", .At = 224},
           {.Role = kRoleDelayPan, .Label = "Pan", .At = 312}});
    p.InputVolume(kRoleDelayInAmt, 126, 120);
    // Two entries share the label Type, so a label does not identify a control; the role does.
    p.Column(C, 1, 36, 2,
             {{.Role = kRoleDelayFilterLeftOn, .Label = "Flt L", .At = 26},
              {.Role = kRoleDelayFilterLeftType, .Label = "Type", .At = 44},
              {.Role = kRoleDelayFilterRightOn, .Label = "Flt R", .At = 62},
              {.Role = kRoleDelayFilterRightType, .Label = "Type", .At = 80}});
    p.Row(kKnobControl, 1, 0, 66,
          {{.Role = kRoleDelayFilterLeftCutoff, .Label = "Frq-L", .At = 120},
           {.Role = kRoleDelayFilterLeftQ, .Label = "Q-L", .At = 159},
           {.Role = kRoleDelayFilterLeftBand, .Label = "B-L", .At = 198},
           {.Role = kRoleDelayFeedbackLeft, .Label = "Fbk-L", .At = 237},
           {.Role = kRoleDelayLeftToRight, .Label = "LR", .At = 276},
           {.Role = kRoleDelayFilterRightCutoff, .Label = "Frq-R", .At = 355},
           {.Role = kRoleDelayFilterRightQ, .Label = "Q-R", .At = 394},
           {.Role = kRoleDelayFilterRightBand, .Label = "B-R", .At = 433},
           {.Role = kRoleDelayFeedbackRight, .Label = "Fbk-R", .At = 472},
           {.Role = kRoleDelayRightToLeft, .Label = "RL", .At = 511}});
}

void Chorus(Placer& p)
{
    p.Effect(FXPanel::Chorus, kRoleChorusPower, kRoleChorusIndex,
             {{.Role = kRoleChorusMix, .Kind = S, .Label = "Mix"},
              {.Role = kRoleChorusWet, .Kind = S, .Label = "Wet"},
              {.Role = kRoleChorusDry, .Kind = S, .Label = "Dry"},
              {.Role = kRoleChorusPan, .Kind = S, .Label = "Pan"},
              {.Role = kRoleChorusInvertLeft, .Kind = C, .Label = "InvL"},
              {.Role = kRoleChorusInvertRight, .Kind = C, .Label = "InvR"},
              {.Role = kRoleChorusChannelMode, .Kind = C, .Label = "Chn"}});
    // The wave column and the right delay length stand a little right of their given places,
    // and the first filter column a little right of the interpolation box: their captions need
    // the room at the program's fonts.
    p.Column(C, 1, 34, 60,
             {{.Role = kRoleChorusMod1WaveLeft, .Label = "M1LWave", .At = 25},
              {.Role = kRoleChorusMod2WaveLeft, .Label = "M2LWave", .At = 43},
              {.Role = kRoleChorusMod1WaveRight, .Label = "M1RWave", .At = 61},
              {.Role = kRoleChorusMod2WaveRight, .Label = "M2RWave", .At = 79}});
    p.InputVolume(kRoleChorusInAmt, 119, 420);
    p.Add(kRoleChorusTimeUnit, C, 1, 34, 119, 320, "Unit");
    // The left channel's knobs stand at top 34 and the right channel's at 96 with the same four
    // lefts, so partners line up one above the other.
    p.Row(kKnobControl, 1, 0, 34,
          {{.Role = kRoleChorusLengthLeft, .Label = "LenL", .At = 122},
           {.Role = kRoleChorusFeedbackLeft, .Label = "FBL", .At = 161},
           {.Role = kRoleChorusLeftToRight, .Label = "LR", .At = 200},
           {.Role = kRoleChorusSizeLeft, .Label = "SizeL", .At = 239}});
    p.Row(kKnobControl, 1, 0, 96,
          {{.Role = kRoleChorusLengthRight, .Label = "LenR", .At = 122},
           {.Role = kRoleChorusFeedbackRight, .Label = "FBR", .At = 161},
           {.Role = kRoleChorusRightToLeft, .Label = "RL", .At = 200},
           {.Role = kRoleChorusSizeRight, .Label = "SizeR", .At = 239}});
    p.Row(kKnobControl, 2, 0, 49,
          {{.Role = kRoleChorusMod1FreqLeft, .Label = "M1LFrq", .At = 290},
           {.Role = kRoleChorusMod1AmpLeft, .Label = "M1LAmp", .At = 346},
           {.Role = kRoleChorusMod2FreqLeft, .Label = "M2LFrq", .At = 402},
           {.Role = kRoleChorusMod2AmpLeft, .Label = "M2LAmp", .At = 458},
           {.Role = kRoleChorusMod1FreqRight, .Label = "M1RFrq", .At = 514},
           {.Role = kRoleChorusMod1AmpRight, .Label = "M1RAmp", .At = 570},
           {.Role = kRoleChorusMod2FreqRight, .Label = "M2RFrq", .At = 626},
           {.Role = kRoleChorusMod2AmpRight, .Label = "M2RAmp", .At = 682}});
}

void XFilter(Placer& p)
{
    p.Effect(FXPanel::XFilter, kRoleXFilterPower, kRoleXFilterIndex,
             {{.Role = kRoleXFilterCount, .Kind = C, .Label = "Count"},
              {.Role = kRoleXFilterTimeUnit, .Kind = C, .Label = "Unit"},
              {.Role = kRoleXFilterMix, .Kind = S, .Label = "Mix"},
              {.Role = kRoleXFilterWet, .Kind = S, .Label = "Wet"},
              {.Role = kRoleXFilterDry, .Kind = S, .Label = "Dry"},
              {.Role = kRoleXFilterPan, .Kind = S, .Label = "Pan"},
              {.Role = kRoleXFilterChannelMode, .Kind = C, .Label = "Chn"}});
    // The two inverts are header entries on the other effect pages. Here count and unit hold two
    // of the seven header slots, and the inverts stand in this column.
    p.Column(C, 1, 36, 2,
             {{.Role = kRoleXFilterFade, .Label = "Interp", .At = 36},
              {.Role = kRoleXFilterInvertLeft, .Label = "InvL", .At = 54},
              {.Role = kRoleXFilterInvertRight, .Label = "InvR", .At = 72}});
    p.InputVolume(kRoleXFilterInAmt, 126, 220);
    p.Add(kRoleXFilterShift, S, 1, 34, 126, 124, "Shift");
    // Each filter's roles run length, type, cutoff, Q, bandwidth; the column shows the type first.
    const int32_t lefts[] = {100, 172, 250, 328, 434, 512, 590, 668};
    // The first four passes place the left filters, the last four the right ones. For k = 6 the
    // roles start 5 * 2 = 10 past the right side's first length role, the column stands at 590 and
    // the label is Flt3R.
    for (int32_t k = 0; k < 8; ++k) {
        const FXRole first = RoleAt(k < 4 ? kRoleXFilterLeft1Length : kRoleXFilterRight1Length, 5 * (k % 4));
        const int32_t left = lefts[k];
        p.Add(RoleAt(first, 1), C, 1, 0, 36, left, "Flt" + std::to_string(k % 4 + 1) + (k < 4 ? "L" : "R"));
        p.Add(first, S, 1, 36, 54, left, "L");
        p.FilterValues(RoleAt(first, 2), left);
    }
}

void EQ(Placer& p)
{
    p.Effect(FXPanel::EQ, kRoleEQPower, kRoleEQIndex,
             {{.Role = kRoleEQMix, .Kind = S, .Label = "Mix"},
              {.Role = kRoleEQWet, .Kind = S, .Label = "Wet"},
              {.Role = kRoleEQDry, .Kind = S, .Label = "Dry"},
              {.Role = kRoleEQPan, .Kind = S, .Label = "Pan"},
              {.Role = kRoleEQInvertRight, .Kind = C, .Label = "InvR"},
              {.Role = kRoleEQInvertLeft, .Kind = C, .Label = "InvL"},
              {.Role = kRoleEQChannelMode, .Kind = C, .Label = "Chn"}});
    p.InputVolume(kRoleEQInAmt, 126, 120);
    // As on the phaser page, right knobs stand 312 from their left partners: 118 and 430 for the
    // frequency.
    p.Row(kKnobControl, 2, 0, 46,
          {{.Role = kRoleEQLeftFreq, .Label = "Frq-L", .At = 118},
           {.Role = kRoleEQLeftPower, .Label = "Powr-L", .At = 174},
           {.Role = kRoleEQLeftLow, .Label = "Low-L", .At = 230},
           {.Role = kRoleEQLeftMid, .Label = "Mid-L", .At = 286},
           {.Role = kRoleEQLeftHigh, .Label = "Hi-L", .At = 342},
           {.Role = kRoleEQRightFreq, .Label = "Frq-R", .At = 430},
           {.Role = kRoleEQRightPower, .Label = "Powr-R", .At = 486},
           {.Role = kRoleEQRightLow, .Label = "Low-R", .At = 542},
           {.Role = kRoleEQRightMid, .Label = "Mid-R", .At = 598},
           {.Role = kRoleEQRightHigh, .Label = "Hi-R", .At = 654}});
}

// Places three panels in one go. None is an effect page with an order role, so Effect is not used
// and the panel is set by hand before each group.
void Output(Placer& p)
{
    p.Panel = FXPanel::FXOut;
    p.Add(kRoleFxPower, kSwitchControl, 0, 36, 2, 8, "FX Out Enabled");
    p.Add(kRoleProcessType, C, 1, 36, 4, 148, "FX Process Type");
    p.Add(kRoleAllInAmt, S, 1, 36, 4, 313, "FX Input Amt");
    p.Row(kKnobControl, 2, 0, 44,
          {{.Role = kRolePreAmp, .Label = "Pre-Gain", .At = 16},
           {.Role = kRolePostAmp, .Label = "Post-Gain", .At = 78},
           {.Role = kRolePreShift, .Label = "Pre-Shift", .At = 148},
           {.Role = kRolePostShift, .Label = "Post-Shift", .At = 210},
           {.Role = kRoleOutputGain, .Label = "Final Gain", .At = 292}});
    p.Add(kRoleMIDIModCCMode, C, 0, 34, 124, 76, "ModCC Mode");
    p.Add(kRoleMIDIModCCAmt, S, 0, 34, 124, 196, "ModCC Amt");

    // Coordinates begin again near zero for this panel, so its controls would overlap the ones
    // above if this assignment were dropped.
    p.Panel = FXPanel::Limiter;
    p.Add(kRoleLimiterOn, C, 0, 36, 4, 50, "");
    p.Row(kKnobControl, 1, 0, 34,
          {{.Role = kRoleLimiterThreshold, .Label = "Max", .At = 8},
           {.Role = kRoleLimiterAmount, .Label = "Amt", .At = 48}});
    p.Row(kKnobControl, 1, 0, 95,
          {{.Role = kRoleLimiterAttack, .Label = "Atk", .At = 8},
           {.Role = kRoleLimiterRelease, .Label = "Rls", .At = 48}});

    p.Panel = FXPanel::OutFilter;
    p.Add(kRoleOutFilterOn, C, 1, 0, 20, 4, "");
    p.Add(kRoleOutFilterType, C, 1, 36, 38, 4, "");
    // Same captions and step of 18 as FilterValues, but that helper fixes its tops at 72, 90 and
    // 108, while this column starts at 56.
    p.Column(S, 1, 36, 4,
             {{.Role = kRoleOutFilterCutoff, .Label = "C", .At = 56},
              {.Role = kRoleOutFilterQ, .Label = "Q", .At = 74},
              {.Role = kRoleOutFilterBandwidth, .Label = "B", .At = 92}});
}

void Modulation(Placer& p)
{
    p.Panel = FXPanel::FXMod;
    p.Add(kRoleFXModOn, kSwitchControl, 0, 36, 2, 2, "FX Mod On");
    // LFOs fill two rows of three. Index 4 gives left 2 + 63 = 65 and top 98, with frequency at
    // 114 and amplitude at 130. A seventh LFO would fall on the fourth, at left 2 and top 98, so a
    // larger count needs a new layout.
    for (int32_t i = 0; i < kFXLFOCount; ++i) {
        const int32_t left = 2 + 63 * (i % 3), top = i < 3 ? 36 : 98;
        // Waves, frequencies and amplitudes each form their own run of roles, one step per LFO; a
        // matrix slot below keeps its three roles together instead.
        p.Add(RoleAt(kRoleLFO1Wave, i), C, 1, 0, top, left, "FXLFO" + std::to_string(i + 1));
        p.Add(RoleAt(kRoleLFO1Freq, i), S, 1, 36, top + 16, left, "");
        p.Add(RoleAt(kRoleLFO1Amp, i), S, 1, 36, top + 32, left, "");
    }
    // Slots count from 1 and fill rows of eight. Slot 10 has the roles 27 to 29 past the first
    // matrix role, column 1 and row 1, so left is 207 + 61 = 268 and its controls stand at tops
    // 78, 93 and 108.
    for (int32_t k = 1; k <= kMatrixSlots; ++k) {
        const FXRole role = RoleAt(kRoleFirstMatrix, 3 * (k - 1));
        const int32_t c = (k - 1) % 8, row = (k - 1) / 8;
        const int32_t left = 207 + 61 * c, t = 6 + 62 * row;
        p.Add(role, C, 1, 0, t + 10, left, "M" + std::to_string(k));
        p.Add(RoleAt(role, 1), C, 1, 0, t + 25, left, "");
        p.Add(RoleAt(role, 2), S, 1, 0, t + 40, left, "");
    }
}

} // namespace

// The calls set the order of the entries in the list. The pages share nothing but the one Placer,
// and each sets the panel itself.
std::vector<ControlPlacement> FXControlPlacements(bool VolumeTrackPlaced)
{
    Placer p;
    Reverb(p);
    Distortion(p, VolumeTrackPlaced);
    Phaser(p);
    Delay(p);
    Chorus(p);
    XFilter(p);
    EQ(p);
    Output(p);
    Modulation(p);
    // Items is a member of a local, so a plain return would copy the list; the move hands over its
    // storage.
    return std::move(p.Items);
}

} // namespace synth

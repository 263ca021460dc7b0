#include "synthengine/fx_placement.h"

#include <initializer_list>

namespace synth {
namespace {

struct Item {
    int16_t Role;
    const char* Label;
    int32_t At; // left or top, as the list says
};

struct Header {
    int16_t Role;
    int32_t Kind;
    const char* Label;
};

class Placer {
public:
    std::vector<ControlPlacement> Items;
    FXPanel Panel = FXPanel::Reverb;

    void Add(int32_t Role, int32_t Kind, int32_t Style, int32_t Flags, int32_t Top, int32_t Left, std::string Label)
    {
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
    void Effect(FXPanel P, int32_t PowerRole, int32_t OrderRole, std::initializer_list<Header> Heads)
    {
        Panel = P;
        Add(PowerRole, kSwitchControl, 0, 0, 2, 76, "");
        int32_t left = 132;
        for (const Header& h : Heads) {
            Add(h.Role, h.Kind, 1, 34, 2, left, h.Label);
            left += 90;
        }
        Add(OrderRole, kChoiceControl, 1, 0, 110, 2, "Order");
    }
    void InputVolume(int32_t Role, int32_t Top, int32_t Left)
    {
        Add(Role, kSmallControl, 1, 36, Top, Left, "Input Vol");
    }
    // Switch, type, cutoff, Q and bandwidth from FirstRole on.
    void Filter(int32_t FirstRole, int32_t Left, const std::string& Label)
    {
        Add(FirstRole, kChoiceControl, 1, 0, 36, Left, Label);
        Add(FirstRole + 1, kChoiceControl, 1, 36, 54, Left, "");
        FilterValues(FirstRole + 2, Left);
    }
    void FilterValues(int32_t CutoffRole, int32_t Left)
    {
        Add(CutoffRole, kSmallControl, 1, 36, 72, Left, "C");
        Add(CutoffRole + 1, kSmallControl, 1, 36, 90, Left, "Q");
        Add(CutoffRole + 2, kSmallControl, 1, 36, 108, Left, "B");
    }
};

constexpr int32_t S = kSmallControl;
constexpr int32_t C = kChoiceControl;

void Reverb(Placer& p)
{
    p.Effect(FXPanel::Reverb, 12, 3,
             {{17, C, "Type"},
              {21, S, "Mix"},
              {19, S, "Wet"},
              {34, S, "Dry"},
              {20, S, "Pan"},
              {23, C, "InvR"},
              {22, C, "InvL"}});
    p.InputVolume(303, 126, 120);
    p.Row(C, 1, 36, 126, {{311, "Depth 1", 250}, {312, "Depth 2", 380}});
    p.Row(kKnobControl, 2, 0, 48,
          {{13, "Time", 90}, {15, "Dly", 146}, {18, "Size", 202}, {14, "Damp", 258}, {16, "FBK", 314}});
    p.Filter(24, 396, "FLT1");
    p.Filter(29, 476, "FLT2");
}

void Distortion(Placer& p, bool VolumeTrackPlaced)
{
    p.Effect(FXPanel::Distortion, 35, 4,
             {{38, S, "Mix"},
              {36, S, "Wet"},
              {73, S, "Dry"},
              {37, S, "Pan"},
              {39, C, "InvL"},
              {40, C, "InvR"},
              {72, C, "Chn"}});
    p.Add(304, S, 0, 34, 126, 146, "Input Vol");
    if (VolumeTrackPlaced) p.Add(315, S, 0, 34, 126, 242, "ATrk");
    p.Add(316, C, 0, 34, 126, VolumeTrackPlaced ? 242 + 96 : 242, "ATrk-T");
    p.Column(C, 1, 36, 2, {{65, "TypeL", 22}, {66, "TypeR", 40}, {64, "Flip", 58}, {67, "Pre-Flt", 76}});
    p.Add(68, C, 1, 36, 24, 160, "Clip Mode");
    p.Add(71, C, 1, 36, 24, 280, "Clip Type");
    p.Row(kKnobControl, 2, 0, 59,
          {{41, "PreAmpL", 122}, {42, "PreAmpR", 178}, {69, "Clip", 234}, {70, "ClipTo", 290}, {63, "Srnd", 346}});
    // The second left filter stores bandwidth before Q; the column goes by position.
    p.Filter(43, 414, "Flt1-L");
    p.Filter(48, 494, "Flt2-L");
    p.Filter(53, 574, "Flt1-R");
    p.Filter(58, 654, "Flt2-R");
}

void Phaser(Placer& p)
{
    p.Effect(FXPanel::Phaser, 74, 5,
             {{77, S, "Mix"},
              {75, S, "Wet"},
              {98, S, "Dry"},
              {76, S, "Pan"},
              {78, C, "InvL"},
              {79, C, "InvR"},
              {97, C, "Chn"}});
    p.InputVolume(305, 110, 220);
    p.Column(C, 1, 36, 4, {{88, "WaveL", 34}, {89, "WaveR", 52}});
    p.Add(96, S, 1, 34, 110, 120, "Shift");
    p.Row(kKnobControl, 1, 0, 54,
          {{92, "FrqL", 120},
           {90, "AmpL", 159},
           {80, "PhsL", 198},
           {82, "DpthL", 237},
           {84, "FBL", 276},
           {86, "LR", 315},
           {94, "StrL", 354},
           {93, "FrqR", 432},
           {91, "AmpR", 471},
           {81, "PhsR", 510},
           {83, "DpthR", 549},
           {85, "FBR", 588},
           {87, "RL", 627},
           {95, "StrR", 666}});
}

void Delay(Placer& p)
{
    p.Effect(FXPanel::Delay, 99, 6,
             {{100, C, "Unit"},
              {101, S, "Mix"},
              {102, S, "Wet"},
              {123, S, "Dry"},
              {106, C, "InvL"},
              {105, C, "InvR"},
              {122, C, "Chn"}});
    p.Row(S, 1, 34, 25, {{103, "LenL", 132}, {104, "LenR", 224}, {121, "Pan", 312}});
    p.InputVolume(306, 126, 120);
    p.Column(C, 1, 36, 2, {{111, "Flt L", 26}, {119, "Type", 44}, {115, "Flt R", 62}, {120, "Type", 80}});
    p.Row(kKnobControl, 1, 0, 66,
          {{112, "Frq-L", 120},
           {113, "Q-L", 159},
           {114, "B-L", 198},
           {109, "Fbk-L", 237},
           {107, "LR", 276},
           {116, "Frq-R", 355},
           {117, "Q-R", 394},
           {118, "B-R", 433},
           {110, "Fbk-R", 472},
           {108, "RL", 511}});
}

void Chorus(Placer& p)
{
    p.Effect(FXPanel::Chorus, 124, 7,
             {{127, S, "Mix"},
              {125, S, "Wet"},
              {152, S, "Dry"},
              {126, S, "Pan"},
              {128, C, "InvL"},
              {129, C, "InvR"},
              {151, C, "Chn"}});
    // The wave column and the right delay length stand a little right of their given places,
    // and the first filter column a little right of the interpolation box: their captions need
    // the room at the program's fonts.
    p.Column(C, 1, 34, 60, {{137, "M1LWave", 25}, {138, "M2LWave", 43}, {139, "M1RWave", 61}, {140, "M2RWave", 79}});
    p.InputVolume(307, 119, 420);
    p.Add(130, C, 1, 34, 119, 320, "Unit");
    p.Row(kKnobControl, 1, 0, 34, {{131, "LenL", 122}, {133, "FBL", 161}, {135, "LR", 200}, {149, "SizeL", 239}});
    p.Row(kKnobControl, 1, 0, 96, {{132, "LenR", 122}, {134, "FBR", 161}, {136, "RL", 200}, {150, "SizeR", 239}});
    p.Row(kKnobControl, 2, 0, 49,
          {{145, "M1LFrq", 290},
           {141, "M1LAmp", 346},
           {146, "M2LFrq", 402},
           {142, "M2LAmp", 458},
           {147, "M1RFrq", 514},
           {143, "M1RAmp", 570},
           {148, "M2RFrq", 626},
           {144, "M2RAmp", 682}});
}

void XFilter(Placer& p)
{
    p.Effect(FXPanel::XFilter, 153, 8,
             {{154, C, "Count"},
              {155, C, "Unit"},
              {196, S, "Mix"},
              {200, S, "Wet"},
              {204, S, "Dry"},
              {201, S, "Pan"},
              {203, C, "Chn"}});
    p.Column(C, 1, 36, 2, {{202, "Interp", 36}, {198, "InvL", 54}, {197, "InvR", 72}});
    p.InputVolume(308, 126, 220);
    p.Add(199, S, 1, 34, 126, 124, "Shift");
    // Each filter's roles run length, type, cutoff, Q, bandwidth; the column shows the type first.
    const int32_t lefts[] = {100, 172, 250, 328, 434, 512, 590, 668};
    for (int32_t k = 0; k < 8; ++k) {
        const int32_t first = (k < 4 ? 156 : 176) + 5 * (k % 4);
        const int32_t left = lefts[k];
        p.Add(first + 1, C, 1, 0, 36, left, "Flt" + std::to_string(k % 4 + 1) + (k < 4 ? "L" : "R"));
        p.Add(first, S, 1, 36, 54, left, "L");
        p.FilterValues(first + 2, left);
    }
}

void EQ(Placer& p)
{
    p.Effect(FXPanel::EQ, 205, 9,
             {{208, S, "Mix"},
              {206, S, "Wet"},
              {222, S, "Dry"},
              {207, S, "Pan"},
              {210, C, "InvR"},
              {209, C, "InvL"},
              {221, C, "Chn"}});
    p.InputVolume(309, 126, 120);
    p.Row(kKnobControl, 2, 0, 46,
          {{214, "Frq-L", 118},
           {215, "Powr-L", 174},
           {211, "Low-L", 230},
           {212, "Mid-L", 286},
           {213, "Hi-L", 342},
           {219, "Frq-R", 430},
           {220, "Powr-R", 486},
           {216, "Low-R", 542},
           {217, "Mid-R", 598},
           {218, "Hi-R", 654}});
}

void Output(Placer& p)
{
    p.Panel = FXPanel::FXOut;
    p.Add(0, kSwitchControl, 0, 36, 2, 8, "FX Out Enabled");
    p.Add(290, C, 1, 36, 4, 148, "FX Process Type");
    p.Add(310, S, 1, 36, 4, 313, "FX Input Amt");
    p.Row(kKnobControl, 2, 0, 44,
          {{10, "Pre-Gain", 16},
           {11, "Post-Gain", 78},
           {1, "Pre-Shift", 148},
           {2, "Post-Shift", 210},
           {297, "Final Gain", 292}});
    p.Add(313, C, 0, 34, 124, 76, "ModCC Mode");
    p.Add(314, S, 0, 34, 124, 196, "ModCC Amt");

    p.Panel = FXPanel::Limiter;
    p.Add(296, C, 0, 36, 4, 50, "");
    p.Row(kKnobControl, 1, 0, 34, {{292, "Max", 8}, {293, "Amt", 48}});
    p.Row(kKnobControl, 1, 0, 95, {{294, "Atk", 8}, {295, "Rls", 48}});

    p.Panel = FXPanel::OutFilter;
    p.Add(298, C, 1, 0, 20, 4, "");
    p.Add(299, C, 1, 36, 38, 4, "");
    p.Column(S, 1, 36, 4, {{300, "C", 56}, {301, "Q", 74}, {302, "B", 92}});
}

void Modulation(Placer& p)
{
    p.Panel = FXPanel::FXMod;
    p.Add(223, kSwitchControl, 0, 36, 2, 2, "FX Mod On");
    for (int32_t i = 0; i < 6; ++i) {
        const int32_t left = 2 + 63 * (i % 3), top = i < 3 ? 36 : 98;
        p.Add(236 + i, C, 1, 0, top, left, "FXLFO" + std::to_string(i + 1));
        p.Add(224 + i, S, 1, 36, top + 16, left, "");
        p.Add(230 + i, S, 1, 36, top + 32, left, "");
    }
    for (int32_t k = 1; k <= 16; ++k) {
        const int32_t role = 242 + 3 * (k - 1), c = (k - 1) % 8, row = (k - 1) / 8;
        const int32_t left = 207 + 61 * c, t = 6 + 62 * row;
        p.Add(role, C, 1, 0, t + 10, left, "M" + std::to_string(k));
        p.Add(role + 1, C, 1, 0, t + 25, left, "");
        p.Add(role + 2, S, 1, 0, t + 40, left, "");
    }
}

} // namespace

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
    return std::move(p.Items);
}

} // namespace synth

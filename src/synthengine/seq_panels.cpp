/*
 * Lays out the sequencer pages as plain lists of controls, each record with a role, a place and a
 * caption. A short-lived Page appends to the caller's vector and asks a lookup function for the
 * role's display kind, which decides between choice box and value box. The page functions name the
 * settings in rows and columns and then generate the step grid by arithmetic on the role
 * numbering, so the grids depend on how step roles are ordered. Nothing is kept between calls.
 */
#include "synthengine/seq_panels.h"

#include <initializer_list>

#include "synthengine/arp_roles.h"
#include "synthengine/seq64_roles.h"

namespace synth {
namespace {

// Display kinds whose values are a short list: shown in a choice box.
bool ListKind(int32_t DisplayKind)
{
    // These are ParamKind values as the role tables carry them in Kind. A kind missing here falls
    // to the default and its controls become value boxes, so a new list kind needs a case.
    switch (DisplayKind) {
    case 11:
    case 16:
    case 62:
    case 64:
    case 73:
    case 76:
    case 77:
    case 78:
    case 101:
    case 102:
    case 103:
    case 104:
    case 105:
    case 106:
    case 111:
    case 116:
    case 117:
    case 119:
    case 120:
        return true;
    default:
        return false;
    }
}

// Label is a borrowed pointer; the text has to live until Page::Add copies it into the control.
struct Spot {
    int32_t Role;
    const char* Label;
};

class Page {
public:
    explicit Page(std::vector<StepControl>& Out, int32_t (*DisplayKind)(int32_t Role)) : out_(Out), kind_(DisplayKind)
    {
    }
    void Add(int32_t Role, int32_t Top, int32_t Left, std::string Label, int32_t Style = 34,
             StepPanel Panel = StepPanel::Page)
    {
        const int32_t kind = ListKind(kind_(Role)) ? kStepChoiceControl : kStepKnobControl;
        // The order is that of StepControl's fields. Kind, Style, Top and Left are all int32_t, so
        // swapped arguments would still compile.
        out_.push_back({Role, Panel, kind, Style, Top, Left, std::move(Label)});
    }
    void Row(int32_t Top, std::initializer_list<std::pair<Spot, int32_t>> Items, int32_t Style = 34,
             StepPanel Panel = StepPanel::Page)
    {
        for (const auto& [s, left] : Items)
            Add(s.Role, Top, left, s.Label, Style, Panel);
    }
    void Column(int32_t Left, std::initializer_list<int32_t> Tops, std::initializer_list<Spot> Items,
                int32_t Style = 34)
    {
        auto top = Tops.begin();
        for (const Spot& s : Items) {
            // Items and tops are paired in order and the shorter list ends the column: a sixth
            // item in a column of five rows would get no control.
            if (top == Tops.end()) return;
            Add(s.Role, *top++, Left, s.Label, Style);
        }
    }

    // 64 steps from role First on, four rows of 16 from Top, RowPitch apart; each step's values
    // stacked 13 apart. The first row's level controls carry the step number, the first step
    // of each row the value names.
    void Steps(int32_t First, int32_t Top, int32_t RowPitch, std::initializer_list<const char*> Names,
               int32_t FirstLeft = 26)
    {
        // The number of names is also the distance between the roles of neighbouring steps, so
        // Names needs one entry for each value of a step. One name too few would put each step
        // after the first onto wrong roles.
        const int32_t values = int32_t(Names.size());
        for (int32_t k = 0; k < 64; ++k) {
            // In the 64-step sequencer's grid, step index 17 is in the second row and second
            // column: top 102 + 66 = 168, left 26 + 47 = 73.
            const int32_t top = Top + RowPitch * (k / 16), left = FirstLeft + 47 * (k % 16);
            for (int32_t v = 0; v < values; ++v) {
                std::string label;
                // The number wins over the name in the first row, so Names[0] is used only at step
                // indexes 16, 32 and 48.
                if (v == 0 && k < 16)
                    label = std::to_string(k + 1);
                else if (k % 16 == 0)
                    label = Names.begin()[v];
                // With five values the last one sits 52 below the row top, with seven 78, inside
                // the row pitches of 66 and 92 in use; the pitch has to grow with the number of
                // values.
                Add(First + values * k + v, top + 13 * v, left, label, v == 0 ? 0 : 34);
            }
        }
    }

private:
    std::vector<StepControl>& out_;
    int32_t (*kind_)(int32_t);
};

int32_t ArpKind(int32_t Role) { return ArpRoles()[size_t(Role)].Kind; }
// Sequencer 0 stands for all of them, as the kind does not depend on the sequencer.
int32_t Seq64Kind(int32_t R) { return Seq64RoleInfo(0, R).Kind; }
int32_t RozuKind(int32_t R) { return RozuRoleInfo(R).Kind; }

} // namespace

std::vector<StepControl> GateSeqControls(int32_t Seq)
{
    std::vector<StepControl> out;
    // There are two gate sequencers; for another index the list stays empty, since the role
    // offsets below would point outside their blocks.
    if (Seq < 0 || Seq > 1) return out;
    Page p(out, &ArpKind);
    const auto& roles = ArpRoles();
    // Each sequencer's roles lie in two places: its own block, and a separate one that holds the
    // arpeggio chord and key settings. b and sh are the starts of the two.
    const int32_t b = Seq * kSeqRoleCount;
    const int32_t sh = kArpSharedFirstRole + kArpSharedPerSeq * Seq;
    auto label = [&](int32_t Role) { return roles[size_t(Role)].Label.c_str(); };
    auto s = [&](int32_t Role) { return Spot{Role, label(Role)}; };
    // The same arrangement as the 64-step pages, so the two kinds of page read alike.
    p.Row(2, {{s(b + kSeqPower), 36},
              {s(b + kSeqMode), 118},
              {s(b + kSeqOct), 206},
              {s(b + kSeqUnit), 290},
              {s(b + kSeqSteps), 376},
              {s(b + kSeqPtchM), 454},
              {s(b + kSeqLevlM), 528},
              {s(b + kSeqToPitch), 592}});
    p.Column(702, {4, 17, 30, 43, 56, 69},
             {s(sh + kSeqArpChord), s(sh + kSeqArpMode), s(sh + kSeqArpChance), s(sh + kSeqDiatonic),
              s(sh + kSeqDiatChance), s(sh + kSeqKeySig)},
             36);
    // Naming the list keeps its array alive for the calls below; the copies passed to Column all
    // share that array.
    const std::initializer_list<int32_t> rows{20, 33, 46, 59, 72};
    p.Column(36, rows, {s(b + kSeqLen), s(b + kSeqLenF), s(b + kSeqSwing), s(b + kSeqGlide), s(b + kSeqRstNew)});
    p.Column(120, rows,
             {s(b + kSeqGate), s(b + kSeqGateOff), s(b + kSeqGateAmt), s(b + kSeqLvlAmt), s(b + kSeqStpOffGate)});
    p.Column(204, rows, {s(b + kSeqDly), s(b + kSeqAtk), s(b + kSeqSpace), s(b + kSeqSpaceRandom), s(b + kSeqRtrg)});
    p.Column(288, rows, {s(b + kSeqCycles), s(b + kSeqPeak), s(b + kSeqRls), s(b + kSeqEnvType), s(b + kSeqGtEnvAmt)});
    p.Column(
        368, rows,
        {s(b + kSeqGtEnvBase), s(b + kSeqLvlEAmt), s(b + kSeqLvlEBase), s(b + kSeqPtchEAmt), s(b + kSeqPtchEBase)});
    // 32 steps in two rows of 16 below the knob block.
    for (int32_t k = 0; k < 32; ++k) {
        const int32_t role = b + kSeqFirstStep + k;
        p.Add(role, 96 + 24 * (k / 16), 26 + 47 * (k % 16), label(role), 0);
    }
    return out;
}

// Roles are relative to one sequencer, so a single layout serves all four. Rows and columns place
// each of the 49 settings once and the grid adds 5 controls for each of 64 steps, 369 in total.
std::vector<StepControl> Seq64Controls()
{
    std::vector<StepControl> out;
    Page p(out, &Seq64Kind);
    p.Row(2, {{{kS64Power, ""}, 36},
              {{kS64Mode, "Mode"}, 118},
              {{kS64Oct, "Oct"}, 206},
              {{kS64Unit, "TUnit"}, 290},
              {{kS64Steps, "Steps"}, 376},
              {{kS64PtchM, "PchM"}, 454},
              {{kS64LevlM, "LvlM"}, 528},
              {{kS64ToPitch, "2P"}, 592}});
    p.Column(702, {4, 17, 30, 43, 56, 69},
             {{kS64ArpChord, "Arp"},
              {kS64ArpMode, "ArpM"},
              {kS64ArpChance, "Arp%"},
              {kS64Diatonic, "Diat"},
              {kS64DiatChance, "Diat%"},
              {kS64KeySig, "Key"}},
             36);
    const std::initializer_list<int32_t> rows{20, 33, 46, 59, 72};
    p.Column(36, rows,
             {{kS64Len, "Len"}, {kS64LenF, "LenF"}, {kS64Swing, "Swing"}, {kS64Glide, "Glide"}, {kS64XMode, "XMode"}});
    p.Column(120, rows,
             {{kS64Gate, "G-On"},
              {kS64GateOff, "G-Off"},
              {kS64GateAmt, "G-Amt"},
              {kS64LvlAmt, "LvlAmt"},
              {kS64SeToGate, "SE-G"}});
    p.Column(204, rows,
             {{kS64SeToPitch, "SE-P"},
              {kS64SeToLevel, "SE-L"},
              {kS64SeToPitchAdd, "SE+P"},
              {kS64SeToLenMode, "SELen"},
              {kS64SeLenXMul, "LX*"}});
    p.Column(288, rows,
             {{kS64RstNew, "Rst"},
              {kS64Rtrg, "Rst+"},
              {kS64GtEnvAmt, "G-E"},
              {kS64GtEnvBase, "G-E+"},
              {kS64LvlEAmt, "L-E"}});
    p.Column(368, rows,
             {{kS64LvlEBase, "L-E+"},
              {kS64PtchEAmt, "P-E"},
              {kS64PtchEBase, "P-E+"},
              {kS64StpOffGate, "OffG"},
              {kS64Dly, "Dly"}});
    p.Column(448, rows,
             {{kS64Atk, "Atk"}, {kS64Peak, "Peak"}, {kS64Rls, "Rls"}, {kS64Space, "Spc"}, {kS64SpaceRandom, "Srnd"}});
    p.Column(528, rows,
             {{kS64Cycles, "Loop"},
              {kS64EnvType, "E?"},
              {kS64SeCurveMul, "Crv*"},
              {kS64SeCenterMul, "Mid*"},
              {kS64SeAmpMul, "Amp*"}});
    p.Steps(kSeq64SettingRoles, 102, 66, {"", "LenX", "Crv", "Mid", "Amp"});
    return out;
}

// Places 38 of the 39 settings, kRozuCtrlPrec having no control, and 7 values for each of 64
// steps: 486 controls in all.
std::vector<StepControl> RozuControls()
{
    std::vector<StepControl> out;
    Page p(out, &RozuKind);
    // The top and strum rows, the tune and send columns, the arpeggio mode and the step grid
    // stand a few pixels off their given places: at the program's fonts the captions to their
    // left would run onto the controls before them, and the strum row past its panel.
    p.Row(2, {{{kRozuOn, ""}, 37},
              {{kRozuSteps, "Steps"}, 118},
              {{kRozuUnit, "TUnit"}, 198},
              {{kRozuPitchMode, "PitchM"}, 285},
              {{kRozuOct, "Oct"}, 352},
              {{kRozuMode, "Mode"}, 432},
              {{kRozuDiatonic, "Diat"}, 504},
              {{kRozuDiatChance, "Diat%"}, 586},
              {{kRozuDiatonicMode, "Diat?"}, 664},
              {{kRozuKeySig, "Key"}, 733}});
    const std::initializer_list<int32_t> rows{20, 33, 46, 59};
    p.Column(38, rows, {{kRozuLen, "Len"}, {kRozuLenF, "LenF"}, {kRozuSwing, "Swing"}, {kRozuGlide, "Glide"}});
    p.Column(114, rows, {{kRozuTune, "Tune"}, {kRozuGain, "Gain"}, {kRozuVoices, "Poly"}, {kRozuFirstEnv, "Leg."}});
    p.Column(194, rows,
             {{kRozuSendWhat, "Send"}, {kRozuOverlapMode, "OLap"}, {kRozuMod1Type, "SM1?"}, {kRozuMod1Number, "SM1"}});
    p.Column(276, rows,
             {{kRozuMod2Type, "SM2?"}, {kRozuMod2Number, "SM2"}, {kRozuSmartMod, "Mod+"}, {kRozuEnvMix, "Mix"}});
    p.Column(348, rows,
             {{kRozuEnvAttack, "Atk"}, {kRozuEnvDecay, "Dcy"}, {kRozuEnvSustain, "Sus"}, {kRozuEnvRelease, "Rel"}});
    p.Row(4,
          {{{kRozuArp, "Chord"}, 60},
           {{kRozuArpMode, "Mode"}, 140},
           {{kRozuArpChance, "Arp%"}, 218},
           {{kRozuArpOffset, "Shift"}, 293}},
          34, StepPanel::RozuArp);
    p.Row(4,
          {{{kRozuStrumChord, "Chord"}, 66},
           {{kRozuStrumMode, "Mode"}, 147},
           {{kRozuStrumSpacing, "Speed"}, 231},
           {{kRozuStrumDiatonic, "Diat"}, 303}},
          34, StepPanel::RozuStrum);
    p.Steps(kRozuSettingRoles, 92, 92, {"", "Pch", "Len", "Gld", "Bnd", "SM1", "SM2"}, 28);
    return out;
}

std::vector<PageButton> Seq64PageButtons(int32_t Sequencers, bool Players)
{
    std::vector<PageButton> out;
    int32_t page = 0, left = 0;
    // The multi-arpeggiator takes page 0 and pushes the sequencers on by one page and one button
    // step: with it, Seq64x1 is page 1 at left 60, without it page 0 at left 0.
    if (Players) {
        out.push_back({"Rozu", page++, 0, 0});
        left = kPageButtonStep;
    }
    // More than four sequencers are cut to four buttons; zero or a negative count adds none.
    for (int32_t s = 0; s < Sequencers && s < kSeq64MaxSequencers; ++s)
        out.push_back({"Seq64x" + std::to_string(s + 1), page++, left + kPageButtonStep * s, 0});
    return out;
}

std::vector<PageButton> GateSeqPageButtons(int32_t FXButtons)
{
    std::vector<PageButton> out;
    out.push_back({"Seq1", kGateSeqFirstPage, 5, 10});
    out.push_back({"Seq2", kGateSeqFirstPage + 1, 5 + kPageButtonStep, 10});
    for (int32_t k = 0; k < FXButtons; ++k)
        out.push_back({"", 5 + k, 5 + kPageButtonStep * (k + 2), 10});
    return out;
}

SubPresetGroupRoles GateSeqSubPresetGroup(int32_t Seq)
{
    // The same two blocks as in GateSeqControls. The ranges are inclusive, hence the - 1 at each
    // end. Seq has to be 0 or 1, as it is not checked here.
    const int32_t b = Seq * kSeqRoleCount, sh = kArpSharedFirstRole + kArpSharedPerSeq * Seq;
    return {kGateSeqSubPresetGroup + Seq,
            Seq == 0 ? "Sequencer1" : "Sequencer2",
            {{b, b + kSeqRoleCount - 1}, {sh, sh + kArpSharedPerSeq - 1}}};
}

} // namespace synth

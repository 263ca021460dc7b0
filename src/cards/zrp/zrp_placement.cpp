/*
 * Lists where the engine's controls stand on the editor's panels, then writes that list into the
 * parameter records. ControlPlacements runs one builder per area; they append to one list through
 * a Placer, which drops engine roles that the role map does not offer. Order matters between
 * Master and Singles, as the second looks up what the first has added to find room for its own
 * controls. PlaceControls then turns each role into a parameter number and each panel name into a
 * panel index, and skips entries that lack either.
 */
#include "cards/zrp/zrp_placement.h"

#include "cards/zrp/zrp_declare.h"

#include <string>

#include "plugins/control_rows.h"
#include "synthengine/fx_roles.h"

namespace zrp {

namespace {

using Kind = cards::ControlKind;
using Look = cards::CaptionLook;

// Keeps references only, so the role map and the output list must outlive it.
class Placer {
public:
    Placer(const RoleMap& M, std::vector<Placement>& Out) : Map(M), Items(Out) {}

    bool Offered(int32_t Role) const { return RoleOffered(Map, Role); }
    // Adds the control when the role is offered; returns whether it did.
    bool Add(Panel P, int32_t Role, Kind K, const std::string& Label, int32_t Top, int32_t Left, Look L = kDefaultLook,
             int32_t LabelFlag = 0)
    {
        // The result lets a builder move its cursor only past controls that are really there, so a
        // role left out need not leave a gap.
        if (!Offered(Role)) return false;
        Items.push_back({int16_t(Role), false, P, K, L, LabelFlag, Top, Left, Label});
        return true;
    }
    // A copy: later additions move the list.
    std::optional<Placement> Find(int32_t Role) const
    {
        // FX entries carry role numbers of another layer, which could equal one of the engine's,
        // so they are passed over.
        for (const Placement& p : Items)
            if (!p.Fx && p.Role == Role) return p;
        return std::nullopt;
    }

    const RoleMap& Map;
    std::vector<Placement>& Items;
};

// The right column comes out at 338; Singles places some of its controls by it too.
constexpr int32_t kMiddleColumn = 244, kRightColumn = kMiddleColumn + 94;

// Fills a fixed grid with rows at 2, 15 and 28; a role that is not offered leaves its cell empty.
// The output gain is appended directly, without the role map's test, because its role belongs to
// the FX layer, and its Fx mark makes PlaceControls pass it over. Without the master group nothing
// is added, and Singles then finds none of the controls it looks for from here.
void Master(Placer& P)
{
    if (!P.Map.HasGroup(Group::Master)) return;
    const Panel m = Panel::Master;
    P.Add(m, kRoleGain, Kind::Knob, "Pre", 15, 49, Look::Plain, kLabelLeft);
    P.Add(m, kRoleTune, Kind::ValueBox, "Tune", 2, 156);
    P.Add(m, kRoleFine, Kind::ValueBox, "Fine", 15, 156);
    // The middle and right columns stand 4 and 8 pixels right of their given places, which
    // leave "Bend+", "Legato" and "Vel-Spd" too little room at the program's fonts.
    P.Add(m, kRoleBendRange, Kind::ChoiceBox, "Bend+", 15, kMiddleColumn);
    P.Add(m, kRoleLegato, Kind::SwitchChoiceBox, "Legato", 28, kMiddleColumn);
    P.Add(m, kRoleGlide, Kind::ValueBox, "Glide", 28, 156);
    P.Add(m, kRoleVoices, Kind::ChoiceBox, "Poly", 2, kMiddleColumn);
    const int32_t x = kRightColumn;
    P.Add(m, kRoleKeyVol, Kind::ValueBox, "KB-Vol", 2, x);
    P.Add(m, kRoleKeySpd, Kind::ValueBox, "KB-Spd", 15, x);
    P.Add(m, kRoleVelSpd, Kind::ValueBox, "Vel-Spd", 28, x);
    // The FX layer's output gain moves here.
    P.Items.push_back({int16_t(synth::kRoleOutputGain), true, m, Kind::Knob, Look::Plain, kLabelLeft, 15, 89, "Out"});
}

// Fits the optional controls around what Master has placed, so it must run after it. Cursor A
// serves the legato extras and cursor B the "EXF" box, while x walks along the bottom row at 58.
void Singles(Placer& P)
{
    const Panel m = Panel::Master;
    const std::optional<Placement> legato = P.Find(kRoleLegato);
    // Cursor A starts under "Vel-Spd" when "Legato" is there (28 + 13 = 41, left 338), and right
    // of that column when only "KB-Vol" is (28, left 418). With the master group but neither of
    // them it starts at 2, 402.
    int32_t aTop = 0, aLeft = 80;
    if (legato) {
        aTop = legato->Top + 13;
        aLeft = kRightColumn;
    } else if (P.Find(kRoleKeyVol)) {
        aTop = 28;
        aLeft = kRightColumn + 80;
    } else if (P.Map.HasGroup(Group::Master)) {
        aTop = 2;
        aLeft = 402;
    }
    // Without "LGT*" the cursor stays, and "LGTP" takes the free row.
    if (P.Add(m, kRoleLegatoMode, Kind::ChoiceBox, "LGT*", aTop, aLeft)) aTop += 13;
    if (P.Add(m, kRoleLegatoPattern, Kind::ChoiceBox, "LGTP", aTop, aLeft)) aTop += 13;
    P.Add(m, kRoleOscXFade, Kind::ValueBox, "X-Fade", 36, 2, Look::UnusedBit8);
    // Without "Legato" the wave reset mode takes cursor A's next free row.
    if (legato)
        P.Add(m, kRoleXnnMode, Kind::ChoiceBox, "NN?", legato->Top + 13, legato->Left);
    else
        P.Add(m, kRoleXnnMode, Kind::ChoiceBox, "NN?", aTop, aLeft);
    // Looked up again because "NN?" may not be offered; its place also sets the left edge of "MC"
    // below.
    const std::optional<Placement> nn = P.Find(kRoleXnnMode);
    // Cursor B goes under "Glide" (41, left 156), or under "Fine" (28, left 156) when there is no
    // "Glide".
    int32_t bTop = 0, bLeft = 0;
    if (const auto glide = P.Find(kRoleGlide)) {
        bTop = glide->Top + 13;
        bLeft = glide->Left;
    } else if (const auto fine = P.Find(kRoleFine)) {
        bTop = fine->Top + 13;
        bLeft = fine->Left;
    } else if (nn) {
        bTop = nn->Top;
        bLeft = nn->Left;
    } else if (legato) {
        bTop = legato->Top;
        bLeft = legato->Left;
    }
    const bool exf = P.Add(m, kRoleEnvContXFadeLen, Kind::ValueBox, "EXF", bTop, bLeft);
    // With all of the row offered but neither "EXF" nor "NN?", the lefts are 18, 83, 83 + 74 = 157
    // and 157 + 68 = 225. A control that is missing does not push the next one on.
    int32_t x = 18;
    if (P.Add(m, kRoleEnvContAmt, Kind::ValueBox, "EC", 58, x)) x = 83;
    if (P.Add(m, kRoleVelToEnvCont, Kind::ValueBox, "VC", 58, x)) x += 74;
    // "KC" lines up under "EXF" when that was added; otherwise it follows in the row.
    const int32_t kc = exf ? bLeft : x;
    if (P.Add(m, kRoleKeyToEnvCont, Kind::ValueBox, "KC", 58, kc)) x = kc + 68;
    P.Add(m, kRoleMdwToEnvCont, Kind::ValueBox, "MC", 58, nn ? nn->Left : x);
}

void Envelope(Placer& P, int32_t E)
{
    const Panel on = E == 1 ? Panel::Env1 : Panel::Env2;
    // Both envelopes keep their roles at the same offsets from their own base, so one layout
    // serves both. The speeds and the second envelope's delay are separate roles outside that
    // scheme.
    const int32_t b = E == 1 ? kRoleEnv1 : kRoleEnv2;
    P.Add(on, b + kEnvAttack, Kind::ValueBox, "A", 2, 86);
    P.Add(on, b + kEnvDecay, Kind::ValueBox, "D", 17, 86);
    P.Add(on, b + kEnvSustain, Kind::ValueBox, "S", 32, 86);
    P.Add(on, b + kEnvRelease, Kind::ValueBox, "R", 47, 86);
    const bool speed =
        P.Add(on, E == 1 ? kRoleEnv1Speed : kRoleEnv2Speed, Kind::Knob, "Spd", 18, 136, Look::Plain, kLabelLeft);
    // Stands right of the speed knob at 136, or moves left to 126 when there is none.
    if (E == 2) P.Add(on, kRoleEnv2Delay, Kind::Knob, "Dly", 18, speed ? 176 : 126, Look::Plain, kLabelLeft);
    P.Add(on, b + kEnvCurve, Kind::ChoiceBox, "Crv", 19, 22);
    P.Add(on, b + kEnvScaleBy, Kind::ChoiceBox, "To", 33, 22);
    P.Add(on, b + kEnvScaleTo, Kind::ValueBox, "1", 47, 22);
}

void FXOutput(Placer& P, Anchor A)
{
    const int32_t left = A.Left + 230;
    int32_t top = A.Top - 50;
    if (P.Add(Panel::FXOut, kRoleEnv1 + kEnvAmp, Kind::ValueBox, "Env1*", top, left)) top += 15;
    if (P.Add(Panel::FXOut, kRoleEnv2 + kEnvAmp, Kind::ValueBox, "Env2*", top, left)) top += 15;
    P.Add(Panel::FXOut, kRolePitchMethod, Kind::ChoiceBox, "PchM", top, left);
}

void OscEnvelopes(Placer& P)
{
    const int32_t k = P.Map.OscEnvCount();
    if (k <= 0) return;
    const Panel on = Panel::OscEnv;
    // The envelopes take 82 pixels each, and everything shared or per-row stands to the right of
    // them: with 3 envelopes this is 246 and "GSpd" starts at 384.
    const int32_t right = 82 * k;
    P.Add(on, kRoleOscEnvGlobal + 2, Kind::ValueBox, "GSpd", 2, right + 138);
    P.Add(on, kRoleOscEnvGlobal + 3, Kind::ValueBox, "GRls", 15, right + 138);
    const bool dly = P.Add(on, kRoleOscEnvGlobal, Kind::ValueBox, "Dly2Osc", 28, right + 238);
    P.Add(on, kRoleOscEnvGlobal + 1, Kind::ChoiceBox, "Dly2Osc+", dly ? 41 : 28, right + 238);
    // The order here is the order on screen from top to bottom; Offset ties each line to its role,
    // so lines can be moved without touching the roles.
    static constexpr struct {
        int32_t Offset;
        const char* Label;
    } column[] = {{kOEDelay, "Dly"},  {kOEAttack, "A"},     {kOEHold, "H"},     {kOEDecay2, "D2"},
                  {kOEAttack2, "A2"}, {kOEDecay, "D"},      {kOESustain, "S"},  {kOERelease, "R"},
                  {kOEToAmp, "2Amp"}, {kOEToPitch, "2Pch"}, {kOEToPan, "2Pan"}, {kOEAmp, "Amt"}};
    for (int32_t n = 1; n <= k; ++n) {
        // n counts from 1 for the captions, while the role blocks start at 0, hence n - 1.
        const int32_t b = kRoleOscEnvs + kOscEnvRoles * (n - 1);
        const std::string num = std::to_string(n);
        int32_t top = 2;
        for (const auto& c : column) {
            // Only the first line carries the envelope's number and so heads the column.
            P.Add(on, b + c.Offset, Kind::ValueBox, c.Offset == kOEDelay ? "Dly" + num : std::string(c.Label), top,
                  52 + 82 * (n - 1));
            // Moves on even when the control was left out, which keeps the rows of all envelopes
            // level.
            top += 13;
        }
        // The types start below the k speed rows. With k = 3 the speeds stand at 2, 15 and 28, and
        // the types at 42, 55 and 68.
        const int32_t row = 13 * k + 3 + 13 * (n - 1);
        P.Add(on, b + kOESpeed, Kind::ValueBox, "Spd" + num, 2 + 13 * (n - 1), right + 56);
        P.Add(on, b + kOEType, Kind::ChoiceBox, "Type" + num, row, right + 56);
        // With one envelope the row is 16, which would run into "GRls" at 15 in the same column,
        // so the loop box drops to 30.
        P.Add(on, b + kOELoop, Kind::ChoiceBox, "Loop" + num, row + (k == 1 ? 14 : 0), right + 138);
    }
}

// L is 0 to 2, and the panels of the three LFOs must follow each other in the Panel enumeration.
void Lfo(Placer& P, int32_t L)
{
    const Panel on = Panel(int32_t(Panel::Lfo1) + L);
    // Each LFO has four roles in one block and five timing roles in another: for L = 2 the blocks
    // start 8 and 10 roles after the first LFO's.
    const int32_t b = kRoleLfo1 + 4 * L, t = kRoleLfo1Timing + 5 * L;
    P.Add(on, b + 1, Kind::ChoiceBox, "", 22, 4, Look::Plain, kLabelLeft);
    // Three pixels left of the table's 70, so that its value ("5.78 Hz") clears the AMP knob's.
    P.Add(on, b, Kind::Knob, "FRQ", 18, 67, Look::Plain, kLabelLeft);
    P.Add(on, b + 2, Kind::Knob, "AMP", 18, 104, Look::Plain, kLabelLeft);
    P.Add(on, b + 3, Kind::Switch, "RST", 38, 4, Look::Centred);
    // The timing roles run "Dly", "Atck", "Time", "Rels", "X"; the calls follow the screen
    // instead, so t + 1 comes before t.
    P.Add(on, t + 1, Kind::ValueBox, "Atck", 4, 202);
    P.Add(on, t, Kind::Knob, "Dly", 18, 138, Look::Plain, kLabelLeft);
    P.Add(on, t + 2, Kind::ValueBox, "Time", 18, 202);
    P.Add(on, t + 3, Kind::ValueBox, "Rels", 32, 202);
    P.Add(on, t + 4, Kind::ValueBox, "X", 46, 202);
}

// Each filter's switch, types and channel mode in a row, its left faders under them and its
// right faders below those; the second filter 336 pixels right (its row 340). The shaper's
// column stands at the page's right.
void Filters(Placer& P)
{
    const Panel on = Panel::Filters;
    // Spaced by what each column's caption or value needs, so that none runs into the next
    // ("Env1-REnv2-R" at the even 39 pixels); the last stays clear of the second filter.
    static constexpr int32_t kFaderLefts[] = {8, 46, 80, 117, 161, 207, 254, 301};
    // Index k means the same fader in both caption lists and in kFaderLefts, and it is also the
    // role's offset in its run, so the three must be reordered together.
    static constexpr const char* kLeft[] = {"Cutoff", "Q", "BW", "Env1", "Env2", "LFO1", "LFO2", "LFO3"};
    static constexpr const char* kRight[] = {"C-R", "Q-R", "B-R", "Env1-R", "Env2-R", "LFO1-R", "LFO2-R", "LFO3-R"};
    for (int32_t f = 0; f < 2; ++f) {
        // In a filter's block, 0 is the switch, 1 and 10 the types, 2 to 9 the left faders, 11 to
        // 18 the right ones and 19 the channel mode. "Env1" is therefore b + 5 and "Env1-R" is b +
        // 14.
        const int32_t b = f == 0 ? kRoleFilter1 : kRoleFilter2, row = 340 * f, faders = 336 * f;
        // The first switch stands 2 pixels right of 24 so that "FLT1" starts inside the editor.
        P.Add(on, b, Kind::Switch, f == 0 ? "FLT1" : "FLT2", 2, f == 0 ? 26 : 24 + row);
        P.Add(on, b + 1, Kind::ChoiceBox, "L", 2, 60 + row, kDefaultLook, kLabelLeft);
        P.Add(on, b + 10, Kind::ChoiceBox, "R", 2, 140 + row, kDefaultLook, kLabelLeft);
        P.Add(on, b + 19, Kind::ChoiceBox, "Chn", 2, 226 + row, kDefaultLook, kLabelLeft);
        for (int32_t k = 0; k < 8; ++k) {
            P.Add(on, b + 2 + k, Kind::Knob, kLeft[k], 36, kFaderLefts[k] + faders, Look::Plain, kLabelLeft);
            P.Add(on, b + 11 + k, Kind::Knob, kRight[k], 98, kFaderLefts[k] + faders, Look::Plain, kLabelLeft);
        }
    }
    // Clears the second filter's last fader, which starts at 301 + 336 = 637.
    constexpr int32_t x = 682;
    constexpr Look look = Look::Centred;
    const int32_t s = kRoleShaper;
    // The column steps by 17 pixels below the switch. Roles s + 1 to s + 3 are the "L" group and s
    // + 4 to s + 6 the "R" group; in each the value box has the lowest role but stands last on
    // screen.
    P.Add(on, s, Kind::Switch, "Shape", 2, x, look);
    P.Add(on, s + 7, Kind::ChoiceBox, "", 22, x, look, kLabelLeft);
    P.Add(on, s + 2, Kind::ChoiceBox, "L", 39, x, look, kLabelLeft);
    P.Add(on, s + 3, Kind::ChoiceBox, "", 56, x, look, kLabelLeft);
    P.Add(on, s + 1, Kind::ValueBox, "", 73, x, look, kLabelLeft);
    P.Add(on, s + 5, Kind::ChoiceBox, "R", 90, x, look, kLabelLeft);
    P.Add(on, s + 6, Kind::ChoiceBox, "", 107, x, look, kLabelLeft);
    P.Add(on, s + 4, Kind::ValueBox, "", 124, x, look, kLabelLeft);
}

// Both matrices on the one grid: 11 rows side by side, two blocks of them; the second matrix
// starts the grid again on its second panel.
void Matrices(Placer& P)
{
    // A matrix row is three consecutive roles, stacked 16 pixels apart: a choice box, a choice
    // dialog and a value box. Only the first is captioned, with Number + k.
    auto rows = [&P](Panel On, int32_t First, int32_t Count, int32_t Number) {
        for (int32_t k = 0; k < Count; ++k) {
            // For k = 12 the roles start at First + 36 and the cell at left 69, top 86: the second
            // column of the second block.
            const int32_t r = First + 3 * k, left = 6 + 63 * (k % 11), top = 24 + 62 * (k / 11);
            P.Add(On, r, Kind::ChoiceBox, "M" + std::to_string(Number + k), top + 10, left, Look::Plain, kLabelLeft);
            P.Add(On, r + 1, Kind::ChoiceDialog, "", top + 26, left, Look::Plain, kLabelLeft);
            P.Add(On, r + 2, Kind::ValueBox, "", top + 42, left, Look::Plain, kLabelLeft);
        }
    };
    P.Add(Panel::Matrix1, kRoleMatrix1On, Kind::Switch, "", 2, 156, Look::Centred);
    rows(Panel::Matrix1, kRoleMatrix1Rows, kMatrix1RowCount, 1);
    P.Add(Panel::Matrix2, kRoleMatrix2On, Kind::Switch, "", 2, 156, Look::Centred);
    // Two blocks of 11 fill a panel. The remaining rows go to the second panel, where the roles
    // resume 66 further on and the captions at "M23".
    constexpr int32_t kPerPanel = 22;
    rows(Panel::Matrix2, kRoleMatrix2Rows, kPerPanel, 1);
    rows(Panel::Matrix2Plus, kRoleMatrix2Rows + 3 * kPerPanel, kMatrix2RowCount - kPerPanel, kPerPanel + 1);
}

void Pads(Placer& P)
{
    for (int32_t n = 0; n < kPadCount; ++n) {
        // Relies on the Panel enumeration listing the XY pads first and the ABCD pads straight
        // after them, in pad order.
        const Panel xy = Panel(int32_t(Panel::Pad1) + n), abcd = Panel(int32_t(Panel::Pad1) + kPadCount + n);
        const int32_t x = kRoleXyPads + kXyPadRoles * n, a = kRoleAbcdPads + kAbcdPadRoles * n;
        P.Add(xy, x, Kind::ChoiceBox, "Enabled", 3, 265);
        // The controls start at 230 to stay right of the pad controller, which covers 8 to 208.
        P.Add(xy, x + 1, Kind::Knob, "X", 50, 230, Look::Plain, kLabelLeft);
        P.Add(xy, x + 2, Kind::ChoiceBox, "Track Source", 69, 360, kDefaultLook, kLabelLeft);
        P.Add(xy, x + 3, Kind::ValueBox, "Track Amount", 69, 502, kDefaultLook, kLabelLeft);
        P.Add(xy, x + 4, Kind::Knob, "Y", 125, 230, Look::Plain, kLabelLeft);
        P.Add(xy, x + 5, Kind::ChoiceBox, "Track Source", 144, 360, kDefaultLook, kLabelLeft);
        P.Add(xy, x + 6, Kind::ValueBox, "Track Amount", 144, 502, kDefaultLook, kLabelLeft);
        P.Add(abcd, a, Kind::ChoiceBox, "Enabled", 3, 265);
        // The mode is an extra role that the XY pads lack, so each later offset is one higher
        // here: the second axis is a + 5 against x + 4.
        P.Add(abcd, a + 1, Kind::ChoiceBox, "Mode", 3, 375);
        P.Add(abcd, a + 2, Kind::Knob, "AC/BD", 50, 230, Look::Plain, kLabelLeft);
        P.Add(abcd, a + 3, Kind::ChoiceBox, "AC/BD Track Src", 65, 390, kDefaultLook, kLabelLeft);
        P.Add(abcd, a + 4, Kind::ValueBox, "AC/BD Track Amount", 65, 562, kDefaultLook, kLabelLeft);
        P.Add(abcd, a + 5, Kind::Knob, "AB/CD", 125, 230, Look::Plain, kLabelLeft);
        P.Add(abcd, a + 6, Kind::ChoiceBox, "AB/CD Track Src", 144, 390, kDefaultLook, kLabelLeft);
        P.Add(abcd, a + 7, Kind::ValueBox, "AB/CD Track Amount", 144, 562, kDefaultLook, kLabelLeft);
    }
}

// A modulation or voice envelope's controls on its own panel: the switch and speeds in a row,
// the LFO adjusts and the tracking in a column at the right. The voice envelopes' panels sit
// a pixel apart from the modulation ones'.
void Envelopes(Placer& P, bool Voice)
{
    // One entry holds a control's place on both kinds of panel; the Voice flag picks the pair that
    // is used.
    struct Row {
        Kind Control;
        const char* Label;
        int16_t Top, Left, VoiceTop, VoiceLeft;
        Look Caption;
    };
    // The index is the role's offset in an envelope's block, so the order cannot change on its
    // own. A role added without an entry here would have a null Label, which cannot become the
    // string that Add takes.
    static constexpr Row kRows[kEnvRoles] = {
        {Kind::ChoiceBox, "On", 2, 21, 2, 22, kDefaultLook},
        {Kind::ValueBox, "Amp", 2, 99, 2, 100, kDefaultLook},
        {Kind::ValueBox, "Spd*", 2, 176, 2, 177, kDefaultLook},
        {Kind::ValueBox, "Atk*", 2, 253, 2, 254, kDefaultLook},
        {Kind::ValueBox, "Dcy*", 2, 330, 2, 331, kDefaultLook},
        {Kind::ValueBox, "Sus*", 2, 407, 2, 408, kDefaultLook},
        {Kind::ValueBox, "Rls*", 2, 483, 2, 484, kDefaultLook},
        {Kind::ChoiceBox, "Rst?", 2, 560, 2, 561, kDefaultLook},
        {Kind::ValueBox, "Frq*", 34, 630, 34, 630, Look::Centred},
        {Kind::ValueBox, "Phs+", 54, 630, 54, 630, Look::Centred},
        {Kind::ValueBox, "PW+", 74, 630, 74, 630, Look::Centred},
        {Kind::ValueBox, "Crv+", 94, 630, 94, 630, Look::Centred},
        {Kind::ValueBox, "SK+", 114, 630, 114, 630, Look::Centred},
        {Kind::ChoiceBox, "Spd Trk", 150, 651, 144, 640, kDefaultLook},
        {Kind::ValueBox, "Spd Trk+", 165, 651, 159, 640, kDefaultLook},
        {Kind::ChoiceBox, "Amp Trk", 180, 651, 174, 640, kDefaultLook},
        {Kind::ValueBox, "Amp Trk+", 195, 651, 189, 640, kDefaultLook},
    };
    // The flag also picks the number of envelopes, the first role and the first panel; the rest of
    // the loop is common to both kinds.
    const int32_t count = Voice ? kVoiceEnvCount : kModEnvCount, first = Voice ? kRoleVoiceEnvs : kRoleModEnvs;
    const Panel panel1 = Voice ? Panel::VoiceEnv1 : Panel::ModEnv1;
    for (int32_t n = 0; n < count; ++n)
        for (int32_t k = 0; k < kEnvRoles; ++k) {
            const Row& r = kRows[k];
            // The third envelope's "Amp" is role first + 2 * kEnvRoles + 1, on the third panel
            // after counting panel1 as the first.
            P.Add(Panel(int32_t(panel1) + n), first + kEnvRoles * n + k, r.Control, r.Label, Voice ? r.VoiceTop : r.Top,
                  Voice ? r.VoiceLeft : r.Left, r.Caption);
        }
}

void ValueMaps(Placer& P)
{
    for (int32_t n = 0; n < kValueMapCount; ++n) {
        const Panel on = Panel(int32_t(Panel::Map1) + n);
        // Two roles per map, the source and then its amount: the third map uses offsets 4 and 5.
        P.Add(on, kRoleValueMaps + 2 * n, Kind::ChoiceBox, "Source", 3, 230, kDefaultLook, kLabelLeft);
        P.Add(on, kRoleValueMaps + 2 * n + 1, Kind::ValueBox, "Amp", 3, 332, kDefaultLook, kLabelLeft);
    }
}

} // namespace

// ModCcAmt is the anchor for the boxes on the FX output panel; without a value those are left out
// and everything else is placed as usual.
std::vector<Placement> ControlPlacements(const RoleMap& Map, std::optional<Anchor> ModCcAmt)
{
    std::vector<Placement> out;
    Placer p(Map, out);
    // Must come before Singles, which reads this builder's entries back from the list.
    Master(p);
    Singles(p);
    Envelope(p, 1);
    Envelope(p, 2);
    if (ModCcAmt) FXOutput(p, *ModCcAmt);
    OscEnvelopes(p);
    for (int32_t l = 0; l < 3; ++l)
        Lfo(p, l);
    Filters(p);
    Matrices(p);
    Pads(p);
    Envelopes(p, false);
    Envelopes(p, true);
    ValueMaps(p);
    return out;
}

// Needs the panels' indexes, so it runs once they are known; a panel still at -1 has its controls
// skipped.
void PlaceControls(const RoleMap& Map, const std::vector<Placement>& Placements, const PanelIndexes& Panels,
                   std::vector<TParamInfo>& Items)
{
    for (const Placement& p : Placements) {
        if (p.Fx) continue; // the FX layer places its own roles
        const int32_t param = Map.ParamOf(p.Role);
        const int32_t panel = Panels[size_t(p.On)];
        // Refuses parameter 0 and below, numbers past the end of Items and missing panels; the
        // loop goes on with the next entry.
        if (param < 1 || param >= int32_t(Items.size()) || panel < 0) continue;
        // Left goes before Top here, the reverse of the order in Add.
        SetParamControl(Items[size_t(param)], int32_t(p.Kind), panel, p.Left, p.Top, p.LabelFlag, p.Label,
                        int32_t(p.Look));
    }
}

} // namespace zrp

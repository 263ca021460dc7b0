/*
 * Expands three compact constant tables into one flat table of 158 parameter descriptions. For
 * each of the two sequencers BuildRoles places 37 settings, 32 steps and 6 arp and key settings,
 * then it adds the 8 compose settings once. ArpRoles builds the result on its first call and hands
 * out the same constant table from then on. Position carries the meaning: a row's index plus a
 * base is its role number, so moving a row gives its role to another parameter. ArpRoleSequencer
 * goes the other way, from role to sequencer, by arithmetic alone.
 */
#include "synthengine/arp_roles.h"

#include "plugins/param_kind.h"

namespace synth {

namespace {

// Each row sets either Suffix or Shared. With both null, BuildRoles would construct a std::string
// from a null pointer, which is undefined. An empty Suffix is not null: the first row uses it to
// get the bare name "Seq1" or "Seq2".
struct SeqRow {
    const char* Suffix; // after "Seq1" / "Seq2"; null: the row names the full name below
    const char* Shared; // one name for both sequencers
    ParamKind Kind;
    int32_t Min, Max, Default;
    // 0.1 for "Len", 1 in the other rows.
    float Step;
    // Empty from "StepAtk" to "StepEnvMode", which gives those four roles no panel control.
    const char* Label;
    const char* Hint;
};

constexpr const char* kCurveHint =
    "Selects a curve to use for the envelope. Linear is straight line up or down, DB Log "
    "is DB scaled level. Use DBLog for more natural sounding instrument.";

// Roles 0..36 of one sequencer; the steps follow.
constexpr SeqRow kSeqRows[] = {
    {"", nullptr, ParamKind::GateOut, 0, 64, 0, 1, "On", "Sequencer Power"},
    {"Steps", nullptr, ParamKind::Number, 1, 32, 8, 1, "Steps", "Number of stages for sequencer"},
    {"Len", nullptr, ParamKind::Number, 0, 1024, 30, 0.1f, "Len",
     "Length of step in ticks. 30 = sixteenth, 90 = 3 sixteenths"},
    {"LenF", nullptr, ParamKind::Ratio, 1, 100, 75, 1, "LenF", "Length of step item."},
    {"Swing", nullptr, ParamKind::Ratio, 1, 99, 50, 1, "Swing", "Swing"},
    {"Gate", nullptr, ParamKind::Bipolar, -200, 200, 100, 1, "G-On", "Level when gate is on."},
    {"GateOff", nullptr, ParamKind::Bipolar, -200, 200, 0, 1, "G-Off", "Level when gate is off.  Normally 0."},
    {"Mode", nullptr, ParamKind::ArpDirection, 0, 128, 0, 1, "Mode", "Mode"},
    {"Oct", nullptr, ParamKind::Number, 0, 6, 0, 1, "Oct", "Octave Range"},
    {"Glide", nullptr, ParamKind::Ratio, 0, 100, 0, 1, "Glide", "Glide Factor"},
    {"RstNew", nullptr, ParamKind::OffOn, 0, 1, 1, 1, "Reset", "Reset 4 new note"},
    {nullptr, "Sq1PtchM", ParamKind::LevelOctaveMode, 0, 3, 0, 1, "PchM",
     "How to use the level output of the sequencer when applying it to pitch. Arp is only used with oct options."},
    {nullptr, "Sq1LevlM", ParamKind::LevelOctaveMode, 0, 3, 0, 1, "LvlM", "How level is used when applying levels."},
    {nullptr, "Sq1GateAmt", ParamKind::Bipolar, -200, 200, 100, 1, "G-Amt", "Gate to master gain"},
    {nullptr, "Sq1LvlAmt", ParamKind::Bipolar, -200, 200, 100, 1, "LvlAmt", "Level to master gain"},
    {"StpOffGate", nullptr, ParamKind::Bipolar, -200, 200, 0, 1, "OffGate", "Gate when whole step is off"},
    {"Dly", nullptr, ParamKind::Number, 0, 16383, 0, 1, "Dly", "Start delay"},
    {"Atk", nullptr, ParamKind::Number, 0, 16383, 0, 1, "Atk", "Attack"},
    {"Space", nullptr, ParamKind::Number, 0, 16383, 0, 1, "Spc", "Space"},
    {"SpaceRandom", nullptr, ParamKind::OffOn, 0, 1, 0, 1, "SpcRnd", "Random spacing"},
    {"Rtrg", nullptr, ParamKind::OffOn, 0, 1, 0, 1, "Always", ""},
    {"Cycles", nullptr, ParamKind::Number, 0, 2048, 0, 1, "Cycles", ""},
    {"Unit", nullptr, ParamKind::MsTick, 0, 1, 1, 1, "TUnit", ""},
    {"Peak", nullptr, ParamKind::Number, 0, 16383, 0, 1, "Peak", "Peak Length"},
    {"Rls", nullptr, ParamKind::Number, 0, 16383, 0, 1, "Rls", "Release"},
    {"EnvType", nullptr, ParamKind::CurveType, 0, 255, 1, 1, "EType", kCurveHint},
    {"GtEnvAmt", nullptr, ParamKind::Hundredths, -400, 400, 0, 1, "G-E", ""},
    {"GtEnvBase", nullptr, ParamKind::Hundredths, -200, 200, 100, 1, "G-E+", ""},
    {"LvlEAmt", nullptr, ParamKind::Hundredths, -400, 400, 0, 1, "Lvl-E", ""},
    {"LvlEBase", nullptr, ParamKind::Hundredths, -200, 200, 100, 1, "Lvl-E+", ""},
    {"PtchEAmt", nullptr, ParamKind::Hundredths, -400, 400, 0, 1, "Pitch-E", ""},
    {"PtchEBase", nullptr, ParamKind::Hundredths, -200, 200, 100, 1, "Pitch-E+", ""},
    {"StepAtk", nullptr, ParamKind::Bipolar, -1000, 1000, 0, 1, "", ""},
    {"StepDcy", nullptr, ParamKind::Bipolar, -1000, 1000, 0, 1, "", ""},
    {"StepEnvType", nullptr, ParamKind::CurveType, 0, 255, 0, 1, "", kCurveHint},
    {"StepEnvMode", nullptr, ParamKind::Number, 0, 255, 0, 1, "", ""},
    {"ToPitch", nullptr, ParamKind::Hundredths, -200, 200, 0, 1, "2P", ""},
};
// Catches a missing or an extra row, but not two swapped ones: the order must be kept equal to
// SeqRole by hand.
static_assert(std::size(kSeqRows) == kSeqFirstStep);

// Settings whose roles lie outside the 69 of a sequencer. There is no step column, so these roles
// keep the default Step of 1.
struct SharedRow {
    const char* Suffix;
    ParamKind Kind;
    int32_t Min, Max, Default;
    const char* Label;
    // Hint1 goes to the first sequencer, Hint2 to the second; the wording differs for "ArpChord"
    // and "ArpChance".
    const char* Hint1;
    const char* Hint2;
};

// In the order of SeqSharedRole, because the row index is the offset within a sequencer's six
// shared roles. "KeySig" defaults to its own minimum, -8, rather than to 0.
constexpr SharedRow kSharedRows[] = {
    {"ArpChord", ParamKind::Chord, 0, 256, 0, "Arp", "Arp chord, pitches are forced to nearest note in the chords.",
     "Arp Chord, pitches are forced to nearest note in the chords."},
    {"ArpMode", ParamKind::ArpPattern, 0, 256, 0, "ArpM", "Arp Chord mode or pattern style",
     "Arp Chord mode or pattern style"},
    {"ArpChance", ParamKind::Ratio, 0, 100, 100, "Arp%", "Chance pitch is forced to the arp chord at each step.",
     "Chance pitch is forced to arp chord"},
    {"Diatonic", ParamKind::OffOn, 0, 1, 0, "Diat", "Sequencer Diatonic - forces pitch be in key signature",
     "Sequencer Diatonic - forces pitch be in key signature"},
    {"DiatChance", ParamKind::Ratio, 0, 100, 100, "Diat%", "Chance pitch is diatonically forced",
     "Chance pitch is diatonically forced"},
    {"KeySig", ParamKind::KeySignatureOrDefault, -8, 7, -8, "Key",
     "Key sig, default uses host key signature if available", "Key sig, default uses host key signature if available"},
};

// Compose roles carry no label or hint, so both stay empty in the finished table.
struct ComposeRow {
    const char* Name;
    int32_t Min, Max, Default;
};

// In the order of ComposeRole: the fourth row, "SeqComposeChordChance", becomes role 150 + 3 =
// 153.
constexpr ComposeRow kComposeRows[] = {
    {"SeqComposeMin", -64, 64, 0},          {"SeqComposeMax", -64, 64, 12},    {"SeqComposeChord", 0, 256, 0},
    {"SeqComposeChordChance", 0, 100, 100}, {"SeqComposeChance", 0, 100, 100}, {"SeqComposeTieChance", 0, 100, 12},
    {"SeqComposeOffChance", 0, 100, 12},    {"SeqComposeAlter", 0, 100, 5},
};

std::array<ArpRoleInfo, kArpRoleCount> BuildRoles()
{
    // Starts with the member defaults of ArpRoleInfo; whatever the loops below leave out, such as
    // Default for the steps, keeps them.
    std::array<ArpRoleInfo, kArpRoleCount> t;
    for (int32_t s = 0; s < 2; ++s) {
        const std::string prefix = s == 0 ? "Seq1" : "Seq2";
        // 0 for the first sequencer, 69 for the second.
        const int32_t base = s * kSeqRoleCount;
        for (int32_t r = 0; r < kSeqFirstStep; ++r) {
            const SeqRow& row = kSeqRows[r];
            ArpRoleInfo& i = t[size_t(base + r)];
            // A row with a Shared name gives it to both sequencers: roles 11 and 80 are both
            // "Sq1PtchM". For such roles the name alone does not tell the sequencer; the role
            // number does.
            i.Name = row.Suffix ? prefix + row.Suffix : std::string(row.Shared);
            i.Kind = int16_t(row.Kind);
            i.Min = row.Min;
            i.Max = row.Max;
            i.Default = row.Default;
            i.Step = row.Step;
            i.Label = row.Label;
            i.Hint = row.Hint;
        }
        // The places where the two sequencers differ although they share a row. This has to follow
        // the row loop, which would otherwise overwrite the changes.
        if (s == 1) {
            t[size_t(base + kSeqUnit)].Label = "T-Unit";
            t[size_t(base + kSeqGtEnvAmt)].Default = 100;
            t[size_t(base + kSeqToPitch)].Hint.clear();
        } else {
            t[size_t(base + kSeqToPitch)].Hint = "How much the pitch output affects the pitch of the the voice.";
        }
        for (int32_t k = 0; k < 32; ++k) {
            // The last step of the second sequencer lands at 69 + 37 + 31 = 137, just before the
            // shared roles.
            ArpRoleInfo& i = t[size_t(base + kSeqFirstStep + k)];
            // Names and labels count from 1 while k counts from 0, so k = 31 gives "Seq2Step32"
            // with the label "32".
            i.Name = prefix + "Step" + std::to_string(k + 1);
            i.Kind = int16_t(ParamKind::OffTieOffset);
            i.Min = -64;
            i.Max = 64;
            i.Label = std::to_string(k + 1);
            i.Hint = "0 is off and 128 ties. For pitch root is taken from 64, for mod 64 is 0.";
        }
        for (int32_t k = 0; k < kArpSharedPerSeq; ++k) {
            const SharedRow& row = kSharedRows[k];
            // For example s = 1 and k = 5 give 138 + 6 + 5 = 149, the last role before the compose
            // settings.
            ArpRoleInfo& i = t[size_t(kArpSharedFirstRole + kArpSharedPerSeq * s + k)];
            i.Name = prefix + row.Suffix;
            i.Kind = int16_t(row.Kind);
            i.Min = row.Min;
            i.Max = row.Max;
            i.Default = row.Default;
            i.Label = row.Label;
            i.Hint = s == 0 ? row.Hint1 : row.Hint2;
        }
    }
    for (int32_t k = 0; k < 8; ++k) {
        ArpRoleInfo& i = t[size_t(kComposeFirstRole + k)];
        i.Name = kComposeRows[k].Name;
        i.Kind = int16_t(ParamKind::Number);
        i.Min = kComposeRows[k].Min;
        i.Max = kComposeRows[k].Max;
        i.Default = kComposeRows[k].Default;
        // Set for the compose roles alone; the roles of both sequencers keep false.
        i.ProgramIndependent = true;
    }
    return t;
}

} // namespace

const std::array<ArpRoleInfo, kArpRoleCount>& ArpRoles()
{
    // Initialised once, even when several threads make the first call together. The returned
    // reference stays valid until static objects are destroyed at exit.
    static const std::array<ArpRoleInfo, kArpRoleCount> table = BuildRoles();
    return table;
}

int32_t ArpRoleSequencer(int32_t Role)
{
    // The compose roles come last, so one upper bound excludes both them and anything beyond the
    // table.
    if (Role < 0 || Role >= kComposeFirstRole) return -1;
    // Has to be tested before the division below, which would give 138 / 69 = 2. Here role 143
    // gives 5 / 6 = 0 and role 144 gives 6 / 6 = 1.
    if (Role >= kArpSharedFirstRole) return (Role - kArpSharedFirstRole) / kArpSharedPerSeq;
    return Role / kSeqRoleCount;
}

} // namespace synth

#include "synthengine/seq64_roles.h"

#include <iterator>
#include <string>

namespace synth {

namespace {

struct Row {
    const char* Prefix; // "Seq64x" or "Sq64x"
    const char* Suffix;
    int16_t Kind;
    int32_t Min, Max, Default;
    float Step;
    const char* Hint;
};

constexpr const char* kSeq = "Seq64x";
constexpr const char* kSq = "Sq64x";

constexpr Row kSettings[] = {
    {kSeq, "", 120, 0, 64, 0, 1, "Sequencer Power"},
    {kSeq, "XMode", 102, 0, 128, 0, 1, "XMode"},
    {kSeq, "", 8, 1, 64, 4, 1, "Number of stages for sequencer"},
    {kSeq, "Len", 8, 0, 1024, 30, 0.1f, "Length of step in ticks. 30 = sixteenth, 90 = 3 sixteenths"},
    {kSeq, "LenF", 59, 1, 100, 75, 1, "Length of step item."},
    {kSeq, "Swing", 59, 1, 99, 50, 1, "Swing"},
    {kSeq, "Gate", 60, -200, 200, 100, 1, "Level when gate is on."},
    {kSeq, "GateOff", 60, -200, 200, 0, 1, "Level when gate is off.  Normally 0."},
    {kSeq, "Mode", 62, 0, 128, 0, 1, "Mode"},
    {kSeq, "Oct", 8, 0, 6, 0, 1, "Octave Range"},
    {kSeq, "Glide", 59, 0, 100, 0, 1, "Glide Factor"},
    {kSq, "PtchM", 64, 0, 3, 0, 1,
     "How to use the level output of the sequencer when applying it to pitch. Arp is only used with oct options."},
    {kSq, "LevlM", 64, 0, 3, 0, 1, "How level is used when applying levels."},
    {kSq, "GateAmt", 60, -200, 200, 100, 1, "Gate to master gain"},
    {kSq, "LvlAmt", 60, -200, 200, 100, 1, "Level to master gain"},
    {kSeq, "StpOffGate", 60, -200, 200, 0, 1, "Gate when whole step is off"},
    {kSeq, "RstNew", 11, 0, 1, 1, 1, "Reset 4 new note"},
    {kSeq, "Rtrg", 11, 0, 1, 0, 1, ""},
    {kSeq, "Unit", 116, 0, 64, 1, 1, ""},
    {kSeq, "ToPitch", 46, -400, 400, 0, 1, "How much the pitch output affects the pitch of the the voice."},
    {kSeq, "ArpChord", 76, 0, 256, 0, 1, "Arp chord, pitches are forced to nearest note in the chords."},
    {kSeq, "ArpMode", 77, 0, 256, 0, 1, "Arp Chord mode or pattern style"},
    {kSeq, "ArpChance", 59, 0, 100, 100, 1, "Chance pitch is forced to the arp chord at each step."},
    {kSeq, "Diatonic", 11, 0, 1, 0, 1, "Sequencer Diatonic - forces pitch be in key signature"},
    {kSeq, "DiatChance", 59, 0, 100, 100, 1, "Chance pitch is diatonically forced"},
    {kSeq, "KeySig", 78, -8, 7, -8, 1, "Key sig, default uses host key signature if available"},
    {kSeq, "SeToGate", 59, 0, 1000, 0, 1, "Step Env to gate"},
    {kSeq, "SeToPitch", 59, 0, 1000, 0, 1, "Step Env to pitch"},
    {kSeq, "SeToLevel", 59, 0, 1000, 0, 1, "Step Env to level"},
    {kSeq, "SeToPitchAdd", 75, -1502, 1502, 0, 1, "Step Env plus pitch"},
    {kSeq, "SeToLenMode", 101, 0, 64, 0, 1, "Step env len mode"},
    {kSeq, "SeLenXMul", 75, 0, 1502, 1000, 1, "Step env lenx mul"},
    {kSeq, "SeCurveMul", 75, 0, 1502, 1000, 1, "Step env curve mul"},
    {kSeq, "SeCenterMul", 75, 0, 1502, 1000, 1, "Step env center mul"},
    {kSeq, "SeAmpMul", 75, 0, 1502, 1000, 1, "Step env amp mul"},
    {kSeq, "Dly", 8, 0, 16383, 0, 1, "Start delay"},
    {kSeq, "Atk", 8, 0, 16383, 0, 1, "Attack"},
    {kSeq, "Space", 8, 0, 16383, 0, 1, "Space"},
    {kSeq, "SpaceRandom", 11, 0, 1, 0, 1, "Random spacing"},
    {kSeq, "Cycles", 8, 0, 2048, 0, 1, ""},
    {kSeq, "Peak", 8, 0, 16383, 0, 1, "Peak Length"},
    {kSeq, "Rls", 8, 0, 16383, 0, 1, "Release"},
    {kSeq, "EnvType", 73, 0, 255, 1, 1,
     "Selects a curve to use for the envelope. Linear is straight line up or down, DB Log is DB scaled level. Use "
     "DBLog for more natural sounding instrument."},
    {kSeq, "GtEnvAmt", 46, -400, 400, 0, 1, ""},
    {kSeq, "GtEnvBase", 46, -200, 200, 100, 1, ""},
    {kSeq, "LvlEAmt", 46, -400, 400, 0, 1, ""},
    {kSeq, "LvlEBase", 46, -200, 200, 100, 1, ""},
    {kSeq, "PtchEAmt", 46, -400, 400, 0, 1, ""},
    {kSeq, "PtchEBase", 46, -200, 200, 100, 1, ""},
};
static_assert(std::size(kSettings) == kSeq64SettingRoles);

constexpr Row kStepValues[] = {
    {kSeq, "Step", 8, -128, 128, 0, 1, "Offset from center."},
    {kSeq, "Len", 100, 0, 1000, 4, 1, "Fine adjust for step len."},
    {kSeq, "Curve", 59, 0, 1000, 500, 1, "Curve of step env"},
    {kSeq, "Center", 59, 0, 1000, 500, 1, "Center of step env"},
    {kSeq, "Amp", 75, -1502, 1502, 1000, 1, "Amp of level"},
};
static_assert(std::size(kStepValues) == kSeq64StepValues);

} // namespace

ArpRoleInfo Seq64RoleInfo(int32_t Seq, int32_t R)
{
    ArpRoleInfo i;
    if (R < 0 || R >= kSeq64RolesPerSeq) return i;
    const bool step = R >= kSeq64SettingRoles;
    const Row& row = step ? kStepValues[(R - kSeq64SettingRoles) % kSeq64StepValues] : kSettings[R];
    i.Name = std::string(row.Prefix) + std::to_string(Seq + 1) + row.Suffix;
    if (step) i.Name += std::to_string((R - kSeq64SettingRoles) / kSeq64StepValues + 1);
    i.Kind = row.Kind;
    i.Min = row.Min;
    i.Max = row.Max;
    i.Default = row.Default;
    i.Step = row.Step;
    i.Hint = row.Hint;
    return i;
}

} // namespace synth

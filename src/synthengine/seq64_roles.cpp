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

struct RozuRow {
    const char* Name;
    int16_t Kind;
    int32_t Min, Max, Default;
    float Step;
    const char* Hint;
    bool ProgramIndependent;
};

constexpr const char* kModNumberHint = "Number of modulator. Eg for controller 7 = volume normally";

constexpr RozuRow kRozuSettings[] = {
    {"RozuOn", 119, 0, 64, 0, 1, "MIDI Arp On/Off", false},
    {"RozuGain", 46, 0, 1000, 100, 1, "Rozu Gain", false},
    {"RozuTune", 25, -36, 36, 0, 1, "Rozu tune", false},
    {"RozuVoices", 8, 1, 32, 1, 1, "Number of Rozu voices", false},
    {"RozuFirstEnv", 11, 0, 1, 1, 1, "Envelope is maintained over glided notes", false},
    {"RozuSendWhat", 106, 0, 32, 0, 1, "Configure sending", false},
    {"RozuSteps", 8, 1, 64, 8, 1, "MIDI Arp num steps", false},
    {"RozuLen", 8, 0, 1024, 30, 0.1f, "Length of step in ticks. 30 = sixteenth, 90 = 3 sixteenths", false},
    {"RozuLenF", 59, 1, 100, 75, 1, "Length of step item.", false},
    {"RozuSwing", 59, 1, 99, 50, 1, "Swing", false},
    {"RozuGlide", 59, 0, 100, 0, 1, "Glide as a factor of the step length", false},
    {"RozuOct", 8, 0, 6, 0, 1, "Octave Range", false},
    {"RozuUnit", 116, 0, 64, 1, 1, "Rozu sequencer length unit", false},
    {"RozuMode", 62, 0, 128, 0, 1, "Mode", false},
    {"RozuPitchMode", 64, 0, 3, 0, 1,
     "How to use the level output of the sequencer when applying it to pitch. Arp is only used with oct options.",
     false},
    {"RozuMod1Type", 103, 0, 32, 0, 1, "", false},
    {"RozuMod1Number", 8, 0, 16183, 0, 1, kModNumberHint, false},
    {"RozuMod2Type", 103, 0, 32, 0, 1, "", false},
    {"RozuMod2Number", 8, 0, 16183, 0, 1, kModNumberHint, false},
    {"RozuArp", 76, 0, 256, 0, 1, "Arp Chord, pitches are forced to nearest note in the chords.", false},
    {"RozuArpMode", 77, 0, 256, 0, 1, "Arp mode or pattern style", false},
    {"RozuArpChance", 59, 0, 100, 100, 1, "Chance pitch is forced to arp chord", false},
    {"RozuArpOffset", 8, 0, 128, 0, 1, "Moves start position of arp generator to align groove.", false},
    {"RozuStrumChord", 76, 0, 256, 0, 1, "Chord to strum", false},
    {"RozuStrumDiatonic", 11, 0, 1, 0, 1, "Forces notes in the strum chord to the current key signature.", false},
    {"RozuStrumSpacing", 8, 0, 8192, 0, 1, "Spacing for strum chord. 0 is all at once.", false},
    {"RozuStrumMode", 104, 0, 256, 0, 1, "Mode/Pattern for strum chord.", false},
    {"RozuKeySig", 78, -8, 7, -8, 1, "Key sig, default uses host key signature if available", false},
    {"RozuDiatonic", 11, 0, 1, 0, 1, "Sequencer Diatonic - forces pitch be in key signature", false},
    {"RozuDiatChance", 59, 0, 100, 100, 1, "Chance pitch is diatonically forced", false},
    {"RozuDiatonicMode", 105, 0, 16, 0, 1, "Sequencer Diatonic mode", false},
    {"RozuSmartMod", 11, 0, 1, 1, 1, "Prevents sending the same controller value twice during controller modulation.",
     true},
    {"RozuCtrlPrec", 8, 1, 500, 30, 1, "Precision timing for controllers in milliseconds", true},
    {"RozuOverlapMode", 111, 0, 256, 0, 1, "Overlap mode", false},
    {"RozuEnvMix", 59, 0, 1000, 0, 1, "Env to arp level.", false},
    {"RozuEnvAttack", 72, -13160, 12000, -13160, 1, "Env attack", false},
    {"RozuEnvDecay", 72, -13160, 12000, -2359, 1, "Env decay", false},
    {"RozuEnvSustain", 59, 0, 127, 127, 1, "Env sustain", false},
    {"RozuEnvRelease", 72, -13160, 12000, -5257, 1, "Env release", false},
};
static_assert(std::size(kRozuSettings) == kRozuSettingRoles);

// Names carry the step number from 1, hints from 0.
constexpr RozuRow kRozuStep[] = {
    {"RozuLvlMod-", 8, -64, 64, 0, 1, "Velocity ", false},
    {"RozuPchMod-", 8, -64, 64, 0, 1, "Pitch - ", false},
    {"RozuLen%-", 110, -100, 100, 0, 1, "Len scale - ", false},
    {"RozuGlide%-", 60, -100, 100, 0, 1, "Glide scale % - ", false},
    {"RozuBend-", 60, -100, 100, 0, 1, "Step Pitchbend - ", false},
    {"RozuSM1-", 109, -1, 1000, -1, 1, "Step Mod 1 - ", false},
    {"RozuSM2-", 109, -1, 1000, -1, 1, "Step Mod 2 - ", false},
};
static_assert(std::size(kRozuStep) == kRozuStepValues);

template <class Row> void CopyRange(ArpRoleInfo& I, const Row& R)
{
    I.Kind = R.Kind;
    I.Min = R.Min;
    I.Max = R.Max;
    I.Default = R.Default;
    I.Step = R.Step;
}

} // namespace

ArpRoleInfo RozuRoleInfo(int32_t R)
{
    ArpRoleInfo i;
    if (R < 0 || R >= kPlayerRoleCount) return i;
    const bool step = R >= kRozuSettingRoles;
    const RozuRow& row = step ? kRozuStep[(R - kRozuSettingRoles) % kRozuStepValues] : kRozuSettings[R];
    i.Name = row.Name;
    i.Hint = row.Hint;
    if (step) {
        const int32_t k = (R - kRozuSettingRoles) / kRozuStepValues;
        i.Name += std::to_string(k + 1);
        i.Hint += std::to_string(k);
    }
    CopyRange(i, row);
    i.ProgramIndependent = row.ProgramIndependent;
    return i;
}

ArpRoleInfo Seq64RoleInfo(int32_t Seq, int32_t R)
{
    ArpRoleInfo i;
    if (R < 0 || R >= kSeq64RolesPerSeq) return i;
    const bool step = R >= kSeq64SettingRoles;
    const Row& row = step ? kStepValues[(R - kSeq64SettingRoles) % kSeq64StepValues] : kSettings[R];
    i.Name = std::string(row.Prefix) + std::to_string(Seq + 1) + row.Suffix;
    if (step) i.Name += std::to_string((R - kSeq64SettingRoles) / kSeq64StepValues + 1);
    CopyRange(i, row);
    i.Hint = row.Hint;
    return i;
}

} // namespace synth

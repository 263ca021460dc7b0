/*
 * Answers, for a role number, which name, kind, range, default and hint the parameter has, reading
 * constant tables and keeping no state. A role below the settings count is itself the row index;
 * from there on, division and remainder split it into a step and one of a few rows that stand for
 * all 64 steps. Row order therefore has to follow the role enums, and moving or inserting a row
 * changes which parameter a stored index means. Roles outside the block come back as a
 * default-constructed ArpRoleInfo.
 */
#include "synthengine/seq64_roles.h"

#include <iterator>
#include <string>

#include "plugins/param_kind.h"

namespace synth {

namespace {

// One parameter of a sequencer. The name is kept in two halves because the sequencer number goes
// between them: kSeq and "Len" give "Seq64x2Len" for the second sequencer.
struct Row {
    const char* Prefix; // "Seq64x" or "Sq64x"
    // Empty for both the power and the stage count, which thus share the name "Seq64x1" in the
    // first sequencer; tell settings apart by role, not by name.
    const char* Suffix;
    ParamKind Kind;
    int32_t Min, Max, Default;
    // A float although the bounds are integers, because the two step lengths, Len and RozuLen,
    // move by 0.1.
    float Step;
    const char* Hint;
};

constexpr const char* kSeq = "Seq64x";
// Used by PtchM, LevlM, GateAmt and LvlAmt only. The prefix is part of the finished name, so
// unifying the two spellings would rename those four parameters.
constexpr const char* kSq = "Sq64x";

// Indexed directly by Seq64Role, so entry 25 has to be the KeySig row because kS64KeySig is 25. A
// new setting also moves every step value behind it, as those start at role 49.
constexpr Row kSettings[] = {
    {kSeq, "", ParamKind::OnGate, 0, 64, 0, 1, "Sequencer Power"},
    {kSeq, "XMode", ParamKind::NormalLegacy, 0, 128, 0, 1, "XMode"},
    {kSeq, "", ParamKind::Number, 1, 64, 4, 1, "Number of stages for sequencer"},
    {kSeq, "Len", ParamKind::Number, 0, 1024, 30, 0.1f, "Length of step in ticks. 30 = sixteenth, 90 = 3 sixteenths"},
    {kSeq, "LenF", ParamKind::Ratio, 1, 100, 75, 1, "Length of step item."},
    {kSeq, "Swing", ParamKind::Ratio, 1, 99, 50, 1, "Swing"},
    {kSeq, "Gate", ParamKind::Bipolar, -200, 200, 100, 1, "Level when gate is on."},
    {kSeq, "GateOff", ParamKind::Bipolar, -200, 200, 0, 1, "Level when gate is off.  Normally 0."},
    {kSeq, "Mode", ParamKind::ArpDirection, 0, 128, 0, 1, "Mode"},
    {kSeq, "Oct", ParamKind::Number, 0, 6, 0, 1, "Octave Range"},
    {kSeq, "Glide", ParamKind::Ratio, 0, 100, 0, 1, "Glide Factor"},
    {kSq, "PtchM", ParamKind::LevelOctaveMode, 0, 3, 0, 1,
     "How to use the level output of the sequencer when applying it to pitch. Arp is only used with oct options."},
    {kSq, "LevlM", ParamKind::LevelOctaveMode, 0, 3, 0, 1, "How level is used when applying levels."},
    {kSq, "GateAmt", ParamKind::Bipolar, -200, 200, 100, 1, "Gate to master gain"},
    {kSq, "LvlAmt", ParamKind::Bipolar, -200, 200, 100, 1, "Level to master gain"},
    {kSeq, "StpOffGate", ParamKind::Bipolar, -200, 200, 0, 1, "Gate when whole step is off"},
    {kSeq, "RstNew", ParamKind::OffOn, 0, 1, 1, 1, "Reset 4 new note"},
    {kSeq, "Rtrg", ParamKind::OffOn, 0, 1, 0, 1, ""},
    {kSeq, "Unit", ParamKind::TimeUnit, 0, 64, 1, 1, ""},
    {kSeq, "ToPitch", ParamKind::Hundredths, -400, 400, 0, 1,
     "How much the pitch output affects the pitch of the the voice."},
    {kSeq, "ArpChord", ParamKind::Chord, 0, 256, 0, 1, "Arp chord, pitches are forced to nearest note in the chords."},
    {kSeq, "ArpMode", ParamKind::ArpPattern, 0, 256, 0, 1, "Arp Chord mode or pattern style"},
    {kSeq, "ArpChance", ParamKind::Ratio, 0, 100, 100, 1, "Chance pitch is forced to the arp chord at each step."},
    {kSeq, "Diatonic", ParamKind::OffOn, 0, 1, 0, 1, "Sequencer Diatonic - forces pitch be in key signature"},
    {kSeq, "DiatChance", ParamKind::Ratio, 0, 100, 100, 1, "Chance pitch is diatonically forced"},
    {kSeq, "KeySig", ParamKind::KeySignatureOrDefault, -8, 7, -8, 1,
     "Key sig, default uses host key signature if available"},
    {kSeq, "SeToGate", ParamKind::Ratio, 0, 1000, 0, 1, "Step Env to gate"},
    {kSeq, "SeToPitch", ParamKind::Ratio, 0, 1000, 0, 1, "Step Env to pitch"},
    {kSeq, "SeToLevel", ParamKind::Ratio, 0, 1000, 0, 1, "Step Env to level"},
    {kSeq, "SeToPitchAdd", ParamKind::Level, -1502, 1502, 0, 1, "Step Env plus pitch"},
    {kSeq, "SeToLenMode", ParamKind::GlideMode, 0, 64, 0, 1, "Step env len mode"},
    {kSeq, "SeLenXMul", ParamKind::Level, 0, 1502, 1000, 1, "Step env lenx mul"},
    {kSeq, "SeCurveMul", ParamKind::Level, 0, 1502, 1000, 1, "Step env curve mul"},
    {kSeq, "SeCenterMul", ParamKind::Level, 0, 1502, 1000, 1, "Step env center mul"},
    {kSeq, "SeAmpMul", ParamKind::Level, 0, 1502, 1000, 1, "Step env amp mul"},
    {kSeq, "Dly", ParamKind::Number, 0, 16383, 0, 1, "Start delay"},
    {kSeq, "Atk", ParamKind::Number, 0, 16383, 0, 1, "Attack"},
    {kSeq, "Space", ParamKind::Number, 0, 16383, 0, 1, "Space"},
    {kSeq, "SpaceRandom", ParamKind::OffOn, 0, 1, 0, 1, "Random spacing"},
    {kSeq, "Cycles", ParamKind::Number, 0, 2048, 0, 1, ""},
    {kSeq, "Peak", ParamKind::Number, 0, 16383, 0, 1, "Peak Length"},
    {kSeq, "Rls", ParamKind::Number, 0, 16383, 0, 1, "Release"},
    {kSeq, "EnvType", ParamKind::CurveType, 0, 255, 1, 1,
     "Selects a curve to use for the envelope. Linear is straight line up or down, DB Log is DB scaled level. Use "
     "DBLog for more natural sounding instrument."},
    {kSeq, "GtEnvAmt", ParamKind::Hundredths, -400, 400, 0, 1, ""},
    {kSeq, "GtEnvBase", ParamKind::Hundredths, -200, 200, 100, 1, ""},
    {kSeq, "LvlEAmt", ParamKind::Hundredths, -400, 400, 0, 1, ""},
    {kSeq, "LvlEBase", ParamKind::Hundredths, -200, 200, 100, 1, ""},
    {kSeq, "PtchEAmt", ParamKind::Hundredths, -400, 400, 0, 1, ""},
    {kSeq, "PtchEBase", ParamKind::Hundredths, -200, 200, 100, 1, ""},
};
// Catches a missing or extra row, but not two rows that changed places; the order has to be
// compared with the enum by eye.
static_assert(std::size(kSettings) == kSeq64SettingRoles);

// The rows for one step in Seq64StepValue order, used again for each of the 64 steps: 49 settings
// plus 5 times 64 step values make the 369 roles of a sequencer.
constexpr Row kStepValues[] = {
    {kSeq, "Step", ParamKind::Number, -128, 128, 0, 1, "Offset from center."},
    {kSeq, "Len", ParamKind::Speed, 0, 1000, 4, 1, "Fine adjust for step len."},
    {kSeq, "Curve", ParamKind::Ratio, 0, 1000, 500, 1, "Curve of step env"},
    {kSeq, "Center", ParamKind::Ratio, 0, 1000, 500, 1, "Center of step env"},
    {kSeq, "Amp", ParamKind::Level, -1502, 1502, 1000, 1, "Amp of level"},
};
static_assert(std::size(kStepValues) == kSeq64StepValues);

// Holds the whole name, as there is a single multi-arpeggiator block and no number is needed in
// the middle; a step number, where there is one, goes at the end.
struct RozuRow {
    const char* Name;
    ParamKind Kind;
    int32_t Min, Max, Default;
    float Step;
    const char* Hint;
    // True for RozuSmartMod and RozuCtrlPrec alone. Row has no such field, so sequencer roles keep
    // whatever ArpRoleInfo starts with.
    bool ProgramIndependent;
};

constexpr const char* kModNumberHint = "Number of modulator. Eg for controller 7 = volume normally";

// Indexed directly by RozuRole. The enum value kRozuSettingRoles, 39, is both the length of this
// table and the first step role, so it has to grow with the rows.
constexpr RozuRow kRozuSettings[] = {
    {"RozuOn", ParamKind::Toggle, 0, 64, 0, 1, "MIDI Arp On/Off", false},
    {"RozuGain", ParamKind::Hundredths, 0, 1000, 100, 1, "Rozu Gain", false},
    {"RozuTune", ParamKind::Decimal, -36, 36, 0, 1, "Rozu tune", false},
    {"RozuVoices", ParamKind::Number, 1, 32, 1, 1, "Number of Rozu voices", false},
    {"RozuFirstEnv", ParamKind::OffOn, 0, 1, 1, 1, "Envelope is maintained over glided notes", false},
    {"RozuSendWhat", ParamKind::EventFilter, 0, 32, 0, 1, "Configure sending", false},
    {"RozuSteps", ParamKind::Number, 1, 64, 8, 1, "MIDI Arp num steps", false},
    {"RozuLen", ParamKind::Number, 0, 1024, 30, 0.1f, "Length of step in ticks. 30 = sixteenth, 90 = 3 sixteenths",
     false},
    {"RozuLenF", ParamKind::Ratio, 1, 100, 75, 1, "Length of step item.", false},
    {"RozuSwing", ParamKind::Ratio, 1, 99, 50, 1, "Swing", false},
    {"RozuGlide", ParamKind::Ratio, 0, 100, 0, 1, "Glide as a factor of the step length", false},
    {"RozuOct", ParamKind::Number, 0, 6, 0, 1, "Octave Range", false},
    {"RozuUnit", ParamKind::TimeUnit, 0, 64, 1, 1, "Rozu sequencer length unit", false},
    {"RozuMode", ParamKind::ArpDirection, 0, 128, 0, 1, "Mode", false},
    {"RozuPitchMode", ParamKind::LevelOctaveMode, 0, 3, 0, 1,
     "How to use the level output of the sequencer when applying it to pitch. Arp is only used with oct options.",
     false},
    {"RozuMod1Type", ParamKind::ControllerKind, 0, 32, 0, 1, "", false},
    {"RozuMod1Number", ParamKind::Number, 0, 16183, 0, 1, kModNumberHint, false},
    {"RozuMod2Type", ParamKind::ControllerKind, 0, 32, 0, 1, "", false},
    {"RozuMod2Number", ParamKind::Number, 0, 16183, 0, 1, kModNumberHint, false},
    {"RozuArp", ParamKind::Chord, 0, 256, 0, 1, "Arp Chord, pitches are forced to nearest note in the chords.", false},
    {"RozuArpMode", ParamKind::ArpPattern, 0, 256, 0, 1, "Arp mode or pattern style", false},
    {"RozuArpChance", ParamKind::Ratio, 0, 100, 100, 1, "Chance pitch is forced to arp chord", false},
    {"RozuArpOffset", ParamKind::Number, 0, 128, 0, 1, "Moves start position of arp generator to align groove.", false},
    {"RozuStrumChord", ParamKind::Chord, 0, 256, 0, 1, "Chord to strum", false},
    {"RozuStrumDiatonic", ParamKind::OffOn, 0, 1, 0, 1, "Forces notes in the strum chord to the current key signature.",
     false},
    {"RozuStrumSpacing", ParamKind::Number, 0, 8192, 0, 1, "Spacing for strum chord. 0 is all at once.", false},
    {"RozuStrumMode", ParamKind::Direction, 0, 256, 0, 1, "Mode/Pattern for strum chord.", false},
    {"RozuKeySig", ParamKind::KeySignatureOrDefault, -8, 7, -8, 1,
     "Key sig, default uses host key signature if available", false},
    {"RozuDiatonic", ParamKind::OffOn, 0, 1, 0, 1, "Sequencer Diatonic - forces pitch be in key signature", false},
    {"RozuDiatChance", ParamKind::Ratio, 0, 100, 100, 1, "Chance pitch is diatonically forced", false},
    {"RozuDiatonicMode", ParamKind::Strictness, 0, 16, 0, 1, "Sequencer Diatonic mode", false},
    {"RozuSmartMod", ParamKind::OffOn, 0, 1, 1, 1,
     "Prevents sending the same controller value twice during controller modulation.", true},
    {"RozuCtrlPrec", ParamKind::Number, 1, 500, 30, 1, "Precision timing for controllers in milliseconds", true},
    {"RozuOverlapMode", ParamKind::NoneOrNumber, 0, 256, 0, 1, "Overlap mode", false},
    {"RozuEnvMix", ParamKind::Ratio, 0, 1000, 0, 1, "Env to arp level.", false},
    {"RozuEnvAttack", ParamKind::Timecents, -13160, 12000, -13160, 1, "Env attack", false},
    {"RozuEnvDecay", ParamKind::Timecents, -13160, 12000, -2359, 1, "Env decay", false},
    {"RozuEnvSustain", ParamKind::Ratio, 0, 127, 127, 1, "Env sustain", false},
    {"RozuEnvRelease", ParamKind::Timecents, -13160, 12000, -5257, 1, "Env release", false},
};
static_assert(std::size(kRozuSettings) == kRozuSettingRoles);

// Names carry the step number from 1, hints from 0.
constexpr RozuRow kRozuStep[] = {
    {"RozuLvlMod-", ParamKind::Number, -64, 64, 0, 1, "Velocity ", false},
    {"RozuPchMod-", ParamKind::Number, -64, 64, 0, 1, "Pitch - ", false},
    {"RozuLen%-", ParamKind::OffOverTie, -100, 100, 0, 1, "Len scale - ", false},
    {"RozuGlide%-", ParamKind::Bipolar, -100, 100, 0, 1, "Glide scale % - ", false},
    {"RozuBend-", ParamKind::Bipolar, -100, 100, 0, 1, "Step Pitchbend - ", false},
    {"RozuSM1-", ParamKind::OffOrNumber, -1, 1000, -1, 1, "Step Mod 1 - ", false},
    {"RozuSM2-", ParamKind::OffOrNumber, -1, 1000, -1, 1, "Step Mod 2 - ", false},
};
// This count is also the stride between steps in RozuStepRole, so a row added here changes the
// role of every value from the second step on.
static_assert(std::size(kRozuStep) == kRozuStepValues);

// A template because it serves both row types; inside it, Row is the template parameter and hides
// the struct of that name. Name and hint stay with the callers, which assemble them differently.
template <class Row> void CopyRange(ArpRoleInfo& I, const Row& R)
{
    I.Kind = int16_t(R.Kind);
    I.Min = R.Min;
    I.Max = R.Max;
    I.Default = R.Default;
    I.Step = R.Step;
}

} // namespace

// Worked case: role 47 is 8 past the settings, 8 % 7 picks the RozuPchMod- row and 8 / 7 the
// second step, which gives the name "RozuPchMod-2" and the hint "Pitch - 1".
ArpRoleInfo RozuRoleInfo(int32_t R)
{
    ArpRoleInfo i;
    if (R < 0 || R >= kPlayerRoleCount) return i;
    const bool step = R >= kRozuSettingRoles;
    // Only the chosen side is evaluated, so a step role never indexes the settings table.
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

// Worked case: for sequencer 1, role 61 is 12 past the settings, 12 % 5 picks the Curve row and 12
// / 5 + 1 the third step, so the name is "Seq64x2Curve3".
ArpRoleInfo Seq64RoleInfo(int32_t Seq, int32_t R)
{
    ArpRoleInfo i;
    // Seq is not part of this test because it goes into the name only; kind, range, default and
    // hint are the same for each sequencer.
    if (R < 0 || R >= kSeq64RolesPerSeq) return i;
    const bool step = R >= kSeq64SettingRoles;
    const Row& row = step ? kStepValues[(R - kSeq64SettingRoles) % kSeq64StepValues] : kSettings[R];
    i.Name = std::string(row.Prefix) + std::to_string(Seq + 1) + row.Suffix;
    // Comes after the suffix, so step 12 has "Seq64x1Len12" while the setting for the whole
    // sequencer is "Seq64x1Len".
    if (step) i.Name += std::to_string((R - kSeq64SettingRoles) / kSeq64StepValues + 1);
    CopyRange(i, row);
    i.Hint = row.Hint;
    return i;
}

} // namespace synth

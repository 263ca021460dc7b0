#pragma once

// The parameters of the 64-step sequencer layer, named by role (0..1962): the multi-
// arpeggiator's block at 0..486, then sequencer s (0..3) at 487 + 369 s + r with its
// settings at r = 0..48 and step k's value v at r = 49 + 5 k + v. Programs store the values
// by index, so the numbering is a storage format.

#include <cstdint>

#include "synthengine/arp_roles.h"

namespace synth {

inline constexpr int32_t kPlayerRoleCount = 487;
inline constexpr int32_t kSeq64RoleBase = kPlayerRoleCount;
inline constexpr int32_t kSeq64RolesPerSeq = 369;
inline constexpr int32_t kSeq64SettingRoles = 49;
inline constexpr int32_t kSeq64StepValues = 5;
inline constexpr int32_t kSeq64MaxSequencers = 4;
inline constexpr int32_t kSeq64RoleCount = kSeq64RoleBase + kSeq64RolesPerSeq * kSeq64MaxSequencers;

// Settings of one 64-step sequencer.
enum Seq64Role : int32_t {
    kS64Power = 0,
    kS64XMode = 1,
    kS64Steps = 2,
    kS64Len = 3,
    kS64LenF = 4,
    kS64Swing = 5,
    kS64Gate = 6,
    kS64GateOff = 7,
    kS64Mode = 8,
    kS64Oct = 9,
    kS64Glide = 10,
    kS64PtchM = 11,
    kS64LevlM = 12,
    kS64GateAmt = 13,
    kS64LvlAmt = 14,
    kS64StpOffGate = 15,
    kS64RstNew = 16,
    kS64Rtrg = 17,
    kS64Unit = 18,
    kS64ToPitch = 19,
    kS64ArpChord = 20,
    kS64ArpMode = 21,
    kS64ArpChance = 22,
    kS64Diatonic = 23,
    kS64DiatChance = 24,
    kS64KeySig = 25,
    kS64SeToGate = 26,
    kS64SeToPitch = 27,
    kS64SeToLevel = 28,
    kS64SeToPitchAdd = 29,
    kS64SeToLenMode = 30,
    kS64SeLenXMul = 31,
    kS64SeCurveMul = 32,
    kS64SeCenterMul = 33,
    kS64SeAmpMul = 34,
    kS64Dly = 35,
    kS64Atk = 36,
    kS64Space = 37,
    kS64SpaceRandom = 38,
    kS64Cycles = 39,
    kS64Peak = 40,
    kS64Rls = 41,
    kS64EnvType = 42,
    kS64GtEnvAmt = 43,
    kS64GtEnvBase = 44,
    kS64LvlEAmt = 45,
    kS64LvlEBase = 46,
    kS64PtchEAmt = 47,
    kS64PtchEBase = 48,
};

// Values of one step.
enum Seq64StepValue : int32_t {
    kS64StepLevel = 0,
    kS64StepLen = 1,
    kS64StepCurve = 2,
    kS64StepCenter = 3,
    kS64StepAmp = 4
};

// Role of sequencer Seq's setting or step value R.
constexpr int32_t Seq64Role(int32_t Seq, int32_t R) { return kSeq64RoleBase + kSeq64RolesPerSeq * Seq + R; }
constexpr int32_t Seq64StepRole(int32_t Seq, int32_t Step, int32_t Value)
{
    return Seq64Role(Seq, kSeq64SettingRoles + kSeq64StepValues * Step + Value);
}

// Multi-arpeggiator settings (roles 0..38) and step values (39 + 7 k + v).
enum RozuRole : int32_t {
    kRozuOn = 0,
    kRozuGain = 1,
    kRozuTune = 2,
    kRozuVoices = 3,
    kRozuFirstEnv = 4,
    kRozuSendWhat = 5,
    kRozuSteps = 6,
    kRozuLen = 7,
    kRozuLenF = 8,
    kRozuSwing = 9,
    kRozuGlide = 10,
    kRozuOct = 11,
    kRozuUnit = 12,
    kRozuMode = 13,
    kRozuPitchMode = 14,
    kRozuMod1Type = 15,
    kRozuMod1Number = 16,
    kRozuMod2Type = 17,
    kRozuMod2Number = 18,
    kRozuArp = 19,
    kRozuArpMode = 20,
    kRozuArpChance = 21,
    kRozuArpOffset = 22,
    kRozuStrumChord = 23,
    kRozuStrumDiatonic = 24,
    kRozuStrumSpacing = 25,
    kRozuStrumMode = 26,
    kRozuKeySig = 27,
    kRozuDiatonic = 28,
    kRozuDiatChance = 29,
    kRozuDiatonicMode = 30,
    kRozuSmartMod = 31,
    kRozuCtrlPrec = 32,
    kRozuOverlapMode = 33,
    kRozuEnvMix = 34,
    kRozuEnvAttack = 35,
    kRozuEnvDecay = 36,
    kRozuEnvSustain = 37,
    kRozuEnvRelease = 38,
    kRozuSettingRoles = 39,
};
inline constexpr int32_t kRozuStepValues = 7;
enum RozuStepValue : int32_t {
    kRozuLvl = 0,
    kRozuPch = 1,
    kRozuLenPct = 2,
    kRozuGlidePct = 3,
    kRozuBend = 4,
    kRozuSM1 = 5,
    kRozuSM2 = 6
};
constexpr int32_t RozuStepRole(int32_t Step, int32_t Value)
{
    return kRozuSettingRoles + kRozuStepValues * Step + Value;
}
static_assert(RozuStepRole(63, 6) == kPlayerRoleCount - 1);

// What the multi-arpeggiator declares for its role R (0..486).
ArpRoleInfo RozuRoleInfo(int32_t R);

// What sequencer Seq (0..3) declares for its role R (0..368).
ArpRoleInfo Seq64RoleInfo(int32_t Seq, int32_t R);

} // namespace synth

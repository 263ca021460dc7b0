#pragma once

// The parameters of the two gate sequencers of a voice, named by role (0..157): Seq1 at
// 0..68, Seq2 at 69..137, their arp and key settings at 138..149 and the compose settings
// at 150..157. A card places each role at a parameter index of its own; programs store the
// values by index, so the table is a storage format.

#include <array>
#include <cstdint>
#include <string>

namespace synth {

inline constexpr int32_t kArpRoleCount = 158;
inline constexpr int32_t kSeq1FirstRole = 0;
inline constexpr int32_t kSeqRoleCount = 69;
inline constexpr int32_t kSeq2FirstRole = 69;
inline constexpr int32_t kArpSharedFirstRole = 138;
inline constexpr int32_t kArpSharedPerSeq = 6;
inline constexpr int32_t kComposeFirstRole = 150;

// Roles within one sequencer's 69.
enum SeqRole : int32_t {
    kSeqPower = 0,
    kSeqSteps = 1,
    kSeqLen = 2,
    kSeqLenF = 3,
    kSeqSwing = 4,
    kSeqGate = 5,
    kSeqGateOff = 6,
    kSeqMode = 7,
    kSeqOct = 8,
    kSeqGlide = 9,
    kSeqRstNew = 10,
    kSeqPtchM = 11,
    kSeqLevlM = 12,
    kSeqGateAmt = 13,
    kSeqLvlAmt = 14,
    kSeqStpOffGate = 15,
    kSeqDly = 16,
    kSeqAtk = 17,
    kSeqSpace = 18,
    kSeqSpaceRandom = 19,
    kSeqRtrg = 20,
    kSeqCycles = 21,
    kSeqUnit = 22,
    kSeqPeak = 23,
    kSeqRls = 24,
    kSeqEnvType = 25,
    kSeqGtEnvAmt = 26,
    kSeqGtEnvBase = 27,
    kSeqLvlEAmt = 28,
    kSeqLvlEBase = 29,
    kSeqPtchEAmt = 30,
    kSeqPtchEBase = 31,
    kSeqStepAtk = 32,
    kSeqStepDcy = 33,
    kSeqStepEnvType = 34,
    kSeqStepEnvMode = 35,
    kSeqToPitch = 36,
    kSeqFirstStep = 37,
};

// Shared roles, per sequencer: 138 + 6 x s + one of these.
enum SeqSharedRole : int32_t {
    kSeqArpChord = 0,
    kSeqArpMode = 1,
    kSeqArpChance = 2,
    kSeqDiatonic = 3,
    kSeqDiatChance = 4,
    kSeqKeySig = 5,
};

enum ComposeRole : int32_t {
    kRoleComposeMin = 150,
    kRoleComposeMax = 151,
    kRoleComposeChord = 152,
    kRoleComposeChordChance = 153,
    kRoleComposeChance = 154,
    kRoleComposeTieChance = 155,
    kRoleComposeOffChance = 156,
    kRoleComposeAlter = 157,
};

struct ArpRoleInfo {
    std::string Name;
    int16_t Kind = 0;
    int32_t Min = 0;
    int32_t Max = 1;
    int32_t Default = 0;
    float Step = 1.0f;
    std::string Label; // empty: no panel control
    std::string Hint;
    bool ProgramIndependent = false;
};

const std::array<ArpRoleInfo, kArpRoleCount>& ArpRoles();

// The sequencer (0, 1) a role belongs to, -1 for the compose roles and outside the table.
int32_t ArpRoleSequencer(int32_t Role);

} // namespace synth

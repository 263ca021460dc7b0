#pragma once

// The engine's parameter vocabulary: 1269 roles, each one engine meaning. A card places the
// roles it offers at indexes of its own parameter list; programs store values by index, so both
// the role numbering and a card's placement are storage formats.

#include <cstdint>
#include <string>

namespace zrp {

inline constexpr int32_t kRoleCount = 1269;

// Group starts and sizes.
inline constexpr int32_t kRoleGain = 0;
inline constexpr int32_t kRoleTune = 1;
inline constexpr int32_t kRoleFine = 2;
inline constexpr int32_t kRoleLegato = 3;
inline constexpr int32_t kRoleVoices = 4;
inline constexpr int32_t kRoleGlide = 5;
inline constexpr int32_t kRoleBendRange = 6;
inline constexpr int32_t kRoleEnv1 = 7;
inline constexpr int32_t kRoleEnv2 = 15;
inline constexpr int32_t kRoleEnv2Delay = 23;
inline constexpr int32_t kRoleFilter1 = 24;
inline constexpr int32_t kRoleFilter2 = 44;
inline constexpr int32_t kFilterRoles = 20;
inline constexpr int32_t kRoleLfo1 = 64; // frequency, waveform, amplitude, reset; 4 per LFO
inline constexpr int32_t kRoleShaper = 76;
inline constexpr int32_t kRolePitchMethod = 84;
inline constexpr int32_t kRoleLfo1Timing = 85; // delay, attack, peak, release, cycles; 5 per LFO
inline constexpr int32_t kRoleOscXFade = 100;
inline constexpr int32_t kRoleXnnMode = 101;
inline constexpr int32_t kRoleEnvContAmt = 102;
inline constexpr int32_t kRoleVelToEnvCont = 103;
inline constexpr int32_t kRoleKeyToEnvCont = 104;
inline constexpr int32_t kRoleMdwToEnvCont = 105;
inline constexpr int32_t kRoleEnvContXFadeLen = 106;
inline constexpr int32_t kRoleLegatoPattern = 107;
inline constexpr int32_t kRoleLegatoMode = 108;
inline constexpr int32_t kRoleMatrix1On = 109;
inline constexpr int32_t kRoleMatrix1Rows = 110;
inline constexpr int32_t kMatrix1RowCount = 22;
inline constexpr int32_t kRoleEnv1Speed = 176;
inline constexpr int32_t kRoleEnv2Speed = 177;
inline constexpr int32_t kRoleKeyVol = 178;
inline constexpr int32_t kRoleKeySpd = 179;
inline constexpr int32_t kRoleVelSpd = 180;
inline constexpr int32_t kRoleXyPads = 181;
inline constexpr int32_t kXyPadRoles = 7;
inline constexpr int32_t kRoleAbcdPads = 212;
inline constexpr int32_t kAbcdPadRoles = 8;
inline constexpr int32_t kPadCount = 3;
inline constexpr int32_t kRoleVoiceEnvs = 236;
inline constexpr int32_t kVoiceEnvCount = 15;
inline constexpr int32_t kRoleModEnvs = 491;
inline constexpr int32_t kModEnvCount = 30;
inline constexpr int32_t kEnvRoles = 17;
inline constexpr int32_t kRoleValueMaps = 1001;
inline constexpr int32_t kValueMapCount = 20;
inline constexpr int32_t kRoleMatrix2On = 1041;
inline constexpr int32_t kRoleMatrix2Rows = 1042;
inline constexpr int32_t kMatrix2RowCount = 44;
inline constexpr int32_t kRoleOscEnvGlobal = 1174; // delay-into-osc amount, its mode, speed, release tracking
inline constexpr int32_t kRoleOscEnvs = 1178;
inline constexpr int32_t kOscEnvRoles = 15;
inline constexpr int32_t kMaxOscEnvs = 6;

// Offsets inside a filter's 20 roles.
enum FilterRole : int32_t {
    kFltOn = 0,
    kFltTypeL = 1,
    kFltCutoffL = 2,
    kFltQL = 3,
    kFltBwL = 4,
    kFltModL = 5, // Env1, Env2, LFO1, LFO2, LFO3
    kFltTypeR = 10,
    kFltCutoffR = 11,
    kFltQR = 12,
    kFltBwR = 13,
    kFltModR = 14,
    kFltChnMode = 19,
};

// Offsets inside an envelope-1/2 group (envelope 2 adds the delay at 23).
enum EnvRole : int32_t {
    kEnvAttack = 0,
    kEnvDecay = 1,
    kEnvSustain = 2,
    kEnvRelease = 3,
    kEnvAmp = 4,
    kEnvCurve = 5,
    kEnvScaleBy = 6,
    kEnvScaleTo = 7,
};

// Offsets inside a modulation or voice envelope.
enum ModEnvRole : int32_t {
    kMEnvPower = 0,
    kMEnvAmp = 1,
    kMEnvSpeed = 2,
    kMEnvAttack = 3,
    kMEnvDecay = 4,
    kMEnvSustain = 5,
    kMEnvRelease = 6,
    kMEnvReset = 7,
    kMEnvLfoSpeed = 8,
    kMEnvLfoPhase = 9,
    kMEnvLfoPw = 10,
    kMEnvLfoCurve = 11,
    kMEnvLfoSkew = 12,
    kMEnvTrackSpdSrc = 13,
    kMEnvTrackSpdAmt = 14,
    kMEnvTrackAmpSrc = 15,
    kMEnvTrackAmpAmt = 16,
};

// Offsets inside an oscillator envelope.
enum OscEnvRole : int32_t {
    kOEDelay = 0,
    kOEAttack = 1,
    kOEHold = 2,
    kOEDecay2 = 3,
    kOEAttack2 = 4,
    kOEDecay = 5,
    kOESustain = 6,
    kOERelease = 7,
    kOEToAmp = 8,
    kOEToPitch = 9,
    kOEToPan = 10,
    kOEType = 11,
    kOESpeed = 12,
    kOEAmp = 13,
    kOELoop = 14,
};

// What a role's parameter is: value text kind, range and default in the value's own units.
struct RoleSpec {
    std::string Name; // empty for the free roles
    std::string Hint;
    int32_t Kind = 0;
    int32_t Min = 0;
    int32_t Max = 0;
    int32_t Default = 0;
    int32_t LegacyMin = 0;
    int32_t LegacyMax = 0;
    int32_t LegacyCode = 0;

    // Kept for its callers: a role's default on the 0..1 scale of the card's parameters.
    float NormalisedDefault() const { return Max > Min ? float(Default - Min) / float(Max - Min) : 0.0f; }
};

// The vocabulary entry of a role; an empty entry outside 0..1268 and for the free roles.
const RoleSpec& RoleSpecOf(int32_t Role);

} // namespace zrp

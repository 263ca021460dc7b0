#pragma once

// The FX parameters of the instrument layer, named by role (0..316): what each declares,
// how its value converts, which side of a two-sided effect it sets, and the modulation
// destinations. A card places each role at a parameter index of its own.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TRizududivGFXSynth;

namespace synth {

inline constexpr int32_t kRoleCount = 317;
inline constexpr int32_t kFirstOrderRole = 3;
inline constexpr int32_t kLastOrderRole = 9;
inline constexpr int32_t kFirstMatrixRole = 242;
inline constexpr int32_t kLastMatrixRole = 289;
inline constexpr int32_t kMatrixSlots = 16;
inline constexpr int32_t kFXLFOCount = 6;
// Roles a card may leave unplaced.
inline constexpr int32_t kFirstOptionalRole = 315;

enum Role : int32_t {
    kRoleFxPower = 0,
    kRolePreShift = 1,
    kRolePostShift = 2,
    // The order each effect is processed in, from kFirstOrderRole.
    kRoleReverbIndex = kFirstOrderRole,
    kRoleDistortionIndex,
    kRolePhaserIndex,
    kRoleDelayIndex,
    kRoleChorusIndex,
    kRoleXFilterIndex,
    kRoleEQIndex,
    kRolePreAmp = 10,
    kRolePostAmp = 11,
    kRoleReverbPower = 12,
    // A two-sided effect's roles run from its power to its dry gain.
    kRoleDistPower = 35,
    kRoleDistChannelMode = 72,
    kRoleDistDry = 73,
    kRolePhaserPower = 74,
    kRolePhaserChannelMode = 97,
    kRolePhaserDry = 98,
    kRoleDelayPower = 99,
    kRoleDelayChannelMode = 122,
    kRoleDelayDry = 123,
    kRoleChorusPower = 124,
    kRoleChorusChannelMode = 151,
    kRoleChorusDry = 152,
    kRoleXFilterPower = 153,
    kRoleXFilterChannelMode = 203,
    kRoleXFilterDry = 204,
    kRoleEQPower = 205,
    kRoleEQChannelMode = 221,
    kRoleEQDry = 222,
    kRoleFXModOn = 223,
    kRoleFirstLFOFreq = 224,
    kRoleFirstLFOAmp = 230,
    kRoleFirstLFOWave = 236,
    kRoleProcessType = 290,
    kRoleFXReset = 291,
    kRoleLimiterThreshold = 292,
    kRoleLimiterAmount = 293,
    kRoleLimiterAttack = 294,
    kRoleLimiterRelease = 295,
    kRoleLimiterOn = 296,
    kRoleOutputGain = 297,
    kRoleOutFilterOn = 298,
    kRoleOutFilterType = 299,
    kRoleOutFilterCutoff = 300,
    kRoleOutFilterQ = 301,
    kRoleOutFilterBandwidth = 302,
    kRoleFirstInAmt = 303,
    kRoleAllInAmt = 310,
    kRoleMIDIModCCMode = 313,
    kRoleMIDIModCCAmt = 314,
};

// How a role's natural value becomes an engine setting.
enum class Conversion : uint8_t {
    None,  // handled by the layer itself
    On,    // v = 1
    Level, // LevelToLin(v / 1000)
    Pan,   // v / 200
    Milli, // v / 1000
    Tenth, // v / 10
    Freq,  // NoteToHz(v) * 10
    EqDb,  // v / 68
    Int,   // rounded
    Real,  // as it stands
};

struct RoleInfo {
    std::string Name;
    int16_t Kind = 0;
    float Min = 0;
    float Max = 1;
    float Default = 0;
    float Step = 1;
    bool Real = false; // declared with a real range
    uint8_t Randomizable = 0;
    uint8_t ProgramIndependent = 0;
    std::string Hint;
    Conversion Convert = Conversion::None;
};

const std::array<RoleInfo, kRoleCount>& RoleTable();

float ConvertRoleValue(int32_t Role, float Value);

// The right-side role that follows Role under channel mode 1, or -1.
int32_t RightCounterpart(int32_t Role);
// The left-side role a right-side Role follows, or -1.
int32_t LeftCounterpart(int32_t Role);
// The channel-mode role of the two-sided effect that owns Role, or -1.
int32_t ChannelModeRoleOf(int32_t Role);
// The role range of the effect a channel-mode role belongs to.
void EffectRoleRange(int32_t ModeRole, int32_t& First, int32_t& Last);

struct ModDestination {
    const char* Name;
    int16_t Role;
};
// Number 0 is "---"; then the 133 destinations in their registered order.
const std::vector<ModDestination>& ModDestinationTable();

// The roles that get the first free NRPN numbers, in order.
const std::vector<int16_t>& NRPNRoles();

// The object an FX role sets: one of the seven engines, or the rack itself (its FX LFOs).
enum class FXUnit : uint8_t { Reverb, Distortion, Phaser, Delay, Chorus, XFilter, EQ, Rack };

// Where the converted value of the roles First..Last goes: Set runs the unit's setter, with
// Offset the role's distance from First.
struct FXTarget {
    int16_t First;
    int16_t Last;
    FXUnit Unit;
    void (*Set)(TRizududivGFXSynth& Synth, int32_t Offset, float X);
};

// The target of a role; null for the roles the layer handles itself and for unknown roles.
const FXTarget* TargetOfRole(int32_t Role);

// Display texts of a role's value that the layer owns; false leaves it to the card base.
bool RoleDisplay(int32_t Role, float Value, std::string& Text);

} // namespace synth

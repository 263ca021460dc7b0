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
inline constexpr int32_t kMatrixSlots = 16;
inline constexpr int32_t kFXLFOCount = 6;

// Every role by name; the number is the role's place in stored descriptor lists and the
// cards' placements, so none may move.
enum FXRole : int32_t {
    kRoleFxPower = 0,
    kRolePreShift = 1,
    kRolePostShift = 2,
    // The order each effect is processed in.
    kRoleReverbIndex = 3,
    kRoleDistortionIndex = 4,
    kRolePhaserIndex = 5,
    kRoleDelayIndex = 6,
    kRoleChorusIndex = 7,
    kRoleXFilterIndex = 8,
    kRoleEQIndex = 9,
    kRolePreAmp = 10,
    kRolePostAmp = 11,

    kRoleReverbPower = 12,
    kRoleReverbTime = 13,
    kRoleReverbDamp = 14,
    kRoleReverbDelay = 15,
    kRoleReverbFeedback = 16,
    kRoleReverbMode = 17,
    kRoleReverbSize = 18,
    kRoleReverbWet = 19,
    kRoleReverbPan = 20,
    kRoleReverbMix = 21,
    kRoleReverbInvertLeft = 22,
    kRoleReverbInvertRight = 23,
    // A filter block: power, type, cutoff, Q, bandwidth.
    kRoleReverbFilter1Power = 24,
    kRoleReverbFilter1Type = 25,
    kRoleReverbFilter1Cutoff = 26,
    kRoleReverbFilter1Q = 27,
    kRoleReverbFilter1Band = 28,
    kRoleReverbFilter2Power = 29,
    kRoleReverbFilter2Type = 30,
    kRoleReverbFilter2Cutoff = 31,
    kRoleReverbFilter2Q = 32,
    kRoleReverbFilter2Band = 33,
    kRoleReverbDry = 34,

    // A two-sided effect's roles run from its power to its dry gain.
    kRoleDistPower = 35,
    kRoleDistWet = 36,
    kRoleDistPan = 37,
    kRoleDistMix = 38,
    kRoleDistInvertLeft = 39,
    kRoleDistInvertRight = 40,
    kRoleDistDriveLeft = 41,
    kRoleDistDriveRight = 42,
    kRoleDistLeftFilter1Power = 43,
    kRoleDistLeftFilter1Type = 44,
    kRoleDistLeftFilter1Cutoff = 45,
    kRoleDistLeftFilter1Q = 46,
    kRoleDistLeftFilter1Band = 47,
    kRoleDistLeftFilter2Power = 48,
    kRoleDistLeftFilter2Type = 49,
    kRoleDistLeftFilter2Cutoff = 50,
    kRoleDistLeftFilter2Q = 51,
    kRoleDistLeftFilter2Band = 52,
    kRoleDistRightFilter1Power = 53,
    kRoleDistRightFilter1Type = 54,
    kRoleDistRightFilter1Cutoff = 55,
    kRoleDistRightFilter1Q = 56,
    kRoleDistRightFilter1Band = 57,
    kRoleDistRightFilter2Power = 58,
    kRoleDistRightFilter2Type = 59,
    kRoleDistRightFilter2Cutoff = 60,
    kRoleDistRightFilter2Q = 61,
    kRoleDistRightFilter2Band = 62,
    kRoleDistSurround = 63,
    kRoleDistNegate = 64,
    kRoleDistTypeLeft = 65,
    kRoleDistTypeRight = 66,
    kRoleDistPreFilter = 67,
    kRoleDistClipMode = 68,
    kRoleDistClipThreshold = 69,
    kRoleDistClipLevel = 70,
    kRoleDistClipType = 71,
    kRoleDistChannelMode = 72,
    kRoleDistDry = 73,

    kRolePhaserPower = 74,
    kRolePhaserWet = 75,
    kRolePhaserPan = 76,
    kRolePhaserMix = 77,
    kRolePhaserInvertLeft = 78,
    kRolePhaserInvertRight = 79,
    kRolePhaserPhaseLeft = 80,
    kRolePhaserPhaseRight = 81,
    kRolePhaserDepthLeft = 82,
    kRolePhaserDepthRight = 83,
    kRolePhaserFeedbackLeft = 84,
    kRolePhaserFeedbackRight = 85,
    kRolePhaserLeftToRight = 86,
    kRolePhaserRightToLeft = 87,
    kRolePhaserModWaveLeft = 88,
    kRolePhaserModWaveRight = 89,
    kRolePhaserModAmpLeft = 90,
    kRolePhaserModAmpRight = 91,
    kRolePhaserModFreqLeft = 92,
    kRolePhaserModFreqRight = 93,
    kRolePhaserStrengthLeft = 94,
    kRolePhaserStrengthRight = 95,
    kRolePhaserShift = 96,
    kRolePhaserChannelMode = 97,
    kRolePhaserDry = 98,

    kRoleDelayPower = 99,
    kRoleDelayTimeUnit = 100,
    kRoleDelayMix = 101,
    kRoleDelayWet = 102,
    kRoleDelayLengthLeft = 103,
    kRoleDelayLengthRight = 104,
    kRoleDelayInvertRight = 105,
    kRoleDelayInvertLeft = 106,
    kRoleDelayLeftToRight = 107,
    kRoleDelayRightToLeft = 108,
    kRoleDelayFeedbackLeft = 109,
    kRoleDelayFeedbackRight = 110,
    kRoleDelayFilterLeftOn = 111,
    kRoleDelayFilterLeftCutoff = 112,
    kRoleDelayFilterLeftQ = 113,
    kRoleDelayFilterLeftBand = 114,
    kRoleDelayFilterRightOn = 115,
    kRoleDelayFilterRightCutoff = 116,
    kRoleDelayFilterRightQ = 117,
    kRoleDelayFilterRightBand = 118,
    kRoleDelayFilterLeftType = 119,
    kRoleDelayFilterRightType = 120,
    kRoleDelayPan = 121,
    kRoleDelayChannelMode = 122,
    kRoleDelayDry = 123,

    kRoleChorusPower = 124,
    kRoleChorusWet = 125,
    kRoleChorusPan = 126,
    kRoleChorusMix = 127,
    kRoleChorusInvertLeft = 128,
    kRoleChorusInvertRight = 129,
    kRoleChorusTimeUnit = 130,
    kRoleChorusLengthLeft = 131,
    kRoleChorusLengthRight = 132,
    kRoleChorusFeedbackLeft = 133,
    kRoleChorusFeedbackRight = 134,
    kRoleChorusLeftToRight = 135,
    kRoleChorusRightToLeft = 136,
    kRoleChorusMod1WaveLeft = 137,
    kRoleChorusMod2WaveLeft = 138,
    kRoleChorusMod1WaveRight = 139,
    kRoleChorusMod2WaveRight = 140,
    kRoleChorusMod1AmpLeft = 141,
    kRoleChorusMod2AmpLeft = 142,
    kRoleChorusMod1AmpRight = 143,
    kRoleChorusMod2AmpRight = 144,
    kRoleChorusMod1FreqLeft = 145,
    kRoleChorusMod2FreqLeft = 146,
    kRoleChorusMod1FreqRight = 147,
    kRoleChorusMod2FreqRight = 148,
    kRoleChorusSizeLeft = 149,
    kRoleChorusSizeRight = 150,
    kRoleChorusChannelMode = 151,
    kRoleChorusDry = 152,

    kRoleXFilterPower = 153,
    kRoleXFilterCount = 154,
    kRoleXFilterTimeUnit = 155,
    // Eight blocks of length, type, cutoff, Q and bandwidth: left 1..4, then right 1..4.
    kRoleXFilterLeft1Length = 156,
    kRoleXFilterLeft1Type = 157,
    kRoleXFilterLeft1Cutoff = 158,
    kRoleXFilterLeft1Q = 159,
    kRoleXFilterLeft1Band = 160,
    kRoleXFilterLeft2Length = 161,
    kRoleXFilterLeft2Type = 162,
    kRoleXFilterLeft2Cutoff = 163,
    kRoleXFilterLeft2Q = 164,
    kRoleXFilterLeft2Band = 165,
    kRoleXFilterLeft3Length = 166,
    kRoleXFilterLeft3Type = 167,
    kRoleXFilterLeft3Cutoff = 168,
    kRoleXFilterLeft3Q = 169,
    kRoleXFilterLeft3Band = 170,
    kRoleXFilterLeft4Length = 171,
    kRoleXFilterLeft4Type = 172,
    kRoleXFilterLeft4Cutoff = 173,
    kRoleXFilterLeft4Q = 174,
    kRoleXFilterLeft4Band = 175,
    kRoleXFilterRight1Length = 176,
    kRoleXFilterRight1Type = 177,
    kRoleXFilterRight1Cutoff = 178,
    kRoleXFilterRight1Q = 179,
    kRoleXFilterRight1Band = 180,
    kRoleXFilterRight2Length = 181,
    kRoleXFilterRight2Type = 182,
    kRoleXFilterRight2Cutoff = 183,
    kRoleXFilterRight2Q = 184,
    kRoleXFilterRight2Band = 185,
    kRoleXFilterRight3Length = 186,
    kRoleXFilterRight3Type = 187,
    kRoleXFilterRight3Cutoff = 188,
    kRoleXFilterRight3Q = 189,
    kRoleXFilterRight3Band = 190,
    kRoleXFilterRight4Length = 191,
    kRoleXFilterRight4Type = 192,
    kRoleXFilterRight4Cutoff = 193,
    kRoleXFilterRight4Q = 194,
    kRoleXFilterRight4Band = 195,
    kRoleXFilterMix = 196,
    kRoleXFilterInvertRight = 197,
    kRoleXFilterInvertLeft = 198,
    kRoleXFilterShift = 199,
    kRoleXFilterWet = 200,
    kRoleXFilterPan = 201,
    kRoleXFilterFade = 202,
    kRoleXFilterChannelMode = 203,
    kRoleXFilterDry = 204,

    kRoleEQPower = 205,
    kRoleEQWet = 206,
    kRoleEQPan = 207,
    kRoleEQMix = 208,
    kRoleEQInvertLeft = 209,
    kRoleEQInvertRight = 210,
    // Low, mid and high levels, frequency and power of each side.
    kRoleEQLeftLow = 211,
    kRoleEQLeftMid = 212,
    kRoleEQLeftHigh = 213,
    kRoleEQLeftFreq = 214,
    kRoleEQLeftPower = 215,
    kRoleEQRightLow = 216,
    kRoleEQRightMid = 217,
    kRoleEQRightHigh = 218,
    kRoleEQRightFreq = 219,
    kRoleEQRightPower = 220,
    kRoleEQChannelMode = 221,
    kRoleEQDry = 222,

    kRoleFXModOn = 223,
    // The six FX LFOs' frequencies, amplitudes and waves, a run of each.
    kRoleLFO1Freq = 224,
    kRoleLFO2Freq = 225,
    kRoleLFO3Freq = 226,
    kRoleLFO4Freq = 227,
    kRoleLFO5Freq = 228,
    kRoleLFO6Freq = 229,
    kRoleLFO1Amp = 230,
    kRoleLFO2Amp = 231,
    kRoleLFO3Amp = 232,
    kRoleLFO4Amp = 233,
    kRoleLFO5Amp = 234,
    kRoleLFO6Amp = 235,
    kRoleLFO1Wave = 236,
    kRoleLFO2Wave = 237,
    kRoleLFO3Wave = 238,
    kRoleLFO4Wave = 239,
    kRoleLFO5Wave = 240,
    kRoleLFO6Wave = 241,
    kRoleFirstLFOFreq = kRoleLFO1Freq,
    kRoleFirstLFOAmp = kRoleLFO1Amp,
    kRoleFirstLFOWave = kRoleLFO1Wave,
    // The matrix's slots of source, destination and amount.
    kRoleFirstMatrix = 242,
    kRoleLastMatrix = 289,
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
    // Each effect's input amount, in the order of the order roles.
    kRoleReverbInAmt = 303,
    kRoleDistInAmt = 304,
    kRolePhaserInAmt = 305,
    kRoleDelayInAmt = 306,
    kRoleChorusInAmt = 307,
    kRoleXFilterInAmt = 308,
    kRoleEQInAmt = 309,
    kRoleFirstInAmt = kRoleReverbInAmt,
    kRoleAllInAmt = 310,
    kRoleReverbDepth1 = 311,
    kRoleReverbDepth2 = 312,
    kRoleMIDIModCCMode = 313,
    kRoleMIDIModCCAmt = 314,
    // Roles a card may leave unplaced.
    kRoleDistVolTrackAmt = 315,
    kRoleDistVolTrackType = 316,
};
inline constexpr int32_t kFirstOrderRole = kRoleReverbIndex;
inline constexpr int32_t kLastOrderRole = kRoleEQIndex;
inline constexpr int32_t kFirstMatrixRole = kRoleFirstMatrix;
inline constexpr int32_t kLastMatrixRole = kRoleLastMatrix;
inline constexpr int32_t kFirstOptionalRole = kRoleDistVolTrackAmt;
static_assert(kRoleDistVolTrackType + 1 == kRoleCount);

// The role Offset places after First in a run.
constexpr FXRole RoleAt(FXRole First, int32_t Offset) { return FXRole(int32_t(First) + Offset); }
static_assert(RoleAt(kRoleFirstMatrix, 3 * kMatrixSlots - 1) == kRoleLastMatrix);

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

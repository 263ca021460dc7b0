#pragma once

// Where the Solano cards (one, two, three or six oscillators) keep every value: one layout
// computed from the oscillator count. Programs, banks and controller maps store values by these
// indexes, and the voice-modulation matrices select destinations by their position in the list,
// so neither may move.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cards/zrp/multi_osc_layout.h"
#include "cards/zrp/zrp_role_map.h"

namespace inst {

// The fixed starts every Solano card shares; the rest follow from the oscillator count.
enum class SolanoRun : int32_t {
    Gain = 10,
    Env1 = 17,
    Env2 = 21,
    Oscillators = 25,
};

struct SolanoLayout {
    using Start = zrp::ParamAt;
    int32_t N = 1;
    Start Filter1L, Filter2L, Lfos, PitchMethod, OscMod, EnvExtras, ScaleTune, LfoTiming, Filter1R, Filter2R, ShaperR,
        Matrix, Arp, FX, EnvSpeed, Arp2, FX2, KeyVol;
    int32_t XFade = -1;
    Start WaveBank, Xnn, FX3, EnvCont, OscDelay, VModX, Reserved;
    int32_t ReservedCount = 0, Spare = -1;
    Start OEGlobal, OEBlocks, Seq64Players, Seq64First;
    int32_t Seq64Count = 0, Count = 0;
};

inline constexpr int32_t kSeq64Roles = 487;
inline constexpr int32_t kSeq64RolesPerSequencer = 369;

constexpr SolanoLayout MakeSolanoLayout(int32_t N)
{
    SolanoLayout L;
    L.N = N;
    L.Filter1L = zrp::ParamAt(SolanoRun::Oscillators) + 6 * N;
    L.Filter2L = L.Filter1L + 10;
    L.Lfos = L.Filter2L + 10; // LFO 1-3 and the left shaper, roles 64-79
    L.PitchMethod = L.Lfos + 16;
    L.OscMod = L.PitchMethod + 1;
    L.EnvExtras = L.OscMod + 15 * N;
    L.ScaleTune = L.EnvExtras + 9; // scale tune and root key per oscillator
    L.LfoTiming = L.ScaleTune + 2 * N;
    L.Filter1R = L.LfoTiming + 15;
    L.Filter2R = L.Filter1R + 10;
    L.ShaperR = L.Filter2R + 10;
    L.Matrix = L.ShaperR + 4;
    L.Arp = L.Matrix + 67;
    L.FX = L.Arp + 138;
    L.EnvSpeed = L.FX + 292;
    L.Arp2 = L.EnvSpeed + 2;
    L.FX2 = L.Arp2 + 20;
    L.KeyVol = L.FX2 + 23;
    zrp::ParamAt next = L.KeyVol + 3;
    if (N > 1) {
        L.XFade = next;
        next = next + 1;
    }
    L.WaveBank = next;
    L.Xnn = L.WaveBank + N;
    L.FX3 = L.Xnn + 1;
    L.EnvCont = L.FX3 + 2;
    L.OscDelay = L.EnvCont + 7;
    L.VModX = L.OscDelay + 2;
    L.Reserved = L.VModX + N;
    L.ReservedCount = 31 - N;
    next = L.Reserved + L.ReservedCount;
    if (N == 6) {
        L.Spare = next;
        next = next + 1;
    }
    L.OEGlobal = next;
    L.OEBlocks = L.OEGlobal + 2;
    L.Seq64Players = L.OEBlocks + 15 * N;
    L.Seq64First = L.Seq64Players + kSeq64Roles;
    L.Seq64Count = N == 6 ? 4 : N;
    L.Count = L.Seq64First + kSeq64RolesPerSequencer * L.Seq64Count;
    return L;
}
// The cross-fade, where there is one, follows the key volume's three.
static_assert(MakeSolanoLayout(2).XFade == MakeSolanoLayout(2).KeyVol + 3);

// The base's per-oscillator indexes (oscillator K from 0).
constexpr int32_t SolanoOscParam(int32_t N, zrp::OscField F, int32_t K, int32_t Lfo = 0)
{
    if (N == 1) {
        switch (F) {
        case zrp::OscField::PitchLfo:
            return 68 + Lfo;
        case zrp::OscField::AmpLfo:
            return 78 + Lfo;
        case zrp::OscField::PitchEnv1:
            return 71;
        case zrp::OscField::ToEnv1:
            return 81;
        default:
            return F <= zrp::OscField::Diatonic ? 25 + int32_t(F) : -1;
        }
    }
    return zrp::OscParamIndex(N, F, K, Lfo);
}

// The engine's role groups at their places for the layout.
constexpr std::array<zrp::GroupRuns, 10> SolanoGroupRuns(const SolanoLayout& L)
{
    using zrp::Group;
    using R = zrp::RoleRun;
    std::array<zrp::GroupRuns, 10> g{};
    using namespace zrp;
    const ParamAt E = L.EnvExtras;
    g[0] = {Group::Master,
            {{R{kRoleGain, 7, SolanoRun::Gain}, R{kRolePitchMethod, 1, L.PitchMethod}, R{kRoleKeyVol, 3, L.KeyVol},
              R{kRoleXnnMode, 1, L.Xnn}, R{kRoleEnvContAmt, 7, L.EnvCont}, R{kRoleOscEnvGlobal, 2, L.OscDelay},
              L.XFade >= 0 ? R{kRoleOscXFade, 1, L.KeyVol + 3} : R{}}}};
    g[1] = {Group::Env1,
            {{R{kRoleEnv1, 4, SolanoRun::Env1}, R{kRoleEnv1 + kEnvAmp, 1, E}, R{kRoleEnv1 + kEnvCurve, 1, E + 2},
              R{kRoleEnv1 + kEnvScaleBy, 1, E + 4}, R{kRoleEnv1 + kEnvScaleTo, 1, E + 7},
              R{kRoleEnv1Speed, 1, L.EnvSpeed}, R{}}}};
    g[2] = {Group::Env2,
            {{R{kRoleEnv2, 4, SolanoRun::Env2}, R{kRoleEnv2 + kEnvAmp, 1, E + 1}, R{kRoleEnv2 + kEnvCurve, 1, E + 3},
              R{kRoleEnv2 + kEnvScaleBy, 1, E + 5}, R{kRoleEnv2Delay, 1, E + 6}, R{kRoleEnv2 + kEnvScaleTo, 1, E + 8},
              R{kRoleEnv2Speed, 1, L.EnvSpeed + 1}}}};
    g[3] = {Group::Filter1, {{R{kRoleFilter1, 10, L.Filter1L}, R{kRoleFilter1 + 10, 10, L.Filter1R}}}};
    g[4] = {Group::Filter2, {{R{kRoleFilter2, 10, L.Filter2L}, R{kRoleFilter2 + 10, 10, L.Filter2R}}}};
    g[5] = {Group::Lfo1, {{R{kRoleLfo1, 4, L.Lfos}, R{kRoleLfo1Timing, 5, L.LfoTiming}}}};
    g[6] = {Group::Lfo2, {{R{kRoleLfo1 + 4, 4, L.Lfos + 4}, R{kRoleLfo1Timing + 5, 5, L.LfoTiming + 5}}}};
    g[7] = {Group::Lfo3, {{R{kRoleLfo1 + 8, 4, L.Lfos + 8}, R{kRoleLfo1Timing + 10, 5, L.LfoTiming + 10}}}};
    g[8] = {Group::Shaper, {{R{kRoleShaper, 4, L.Lfos + 12}, R{kRoleShaper + 4, 4, L.ShaperR}}}};
    g[9] = {Group::Matrix1, {{R{kRoleMatrix1On, 1, L.Matrix}, R{kRoleMatrix1Rows, 66, L.Matrix + 1}}}};
    return g;
}

struct SolanoDest {
    int16_t Param;
    std::string Name;
};

// The voice-modulation destinations after the engine's "---", in their stored order.
std::vector<SolanoDest> SolanoDestinations(const SolanoLayout& L);

} // namespace inst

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

struct SolanoLayout {
    int32_t N = 1;
    int32_t Filter1L = 0, Filter2L = 0, Lfos = 0, PitchMethod = 0, OscMod = 0, EnvExtras = 0, ScaleTune = 0,
            LfoTiming = 0, Filter1R = 0, Filter2R = 0, ShaperR = 0, Matrix = 0, Arp = 0, FX = 0, EnvSpeed = 0, Arp2 = 0,
            FX2 = 0, KeyVol = 0, XFade = -1, WaveBank = 0, Xnn = 0, FX3 = 0, EnvCont = 0, OscDelay = 0, VModX = 0,
            Reserved = 0, ReservedCount = 0, Spare = -1, OEGlobal = 0, OEBlocks = 0, Seq64Players = 0, Seq64First = 0,
            Seq64Count = 0, Count = 0;
};

inline constexpr int32_t kSeq64Roles = 487;
inline constexpr int32_t kSeq64RolesPerSequencer = 369;

constexpr SolanoLayout MakeSolanoLayout(int32_t N)
{
    SolanoLayout L;
    L.N = N;
    L.Filter1L = 25 + 6 * N;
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
    int32_t next = L.KeyVol + 3;
    if (N > 1) L.XFade = next++;
    L.WaveBank = next;
    L.Xnn = L.WaveBank + N;
    L.FX3 = L.Xnn + 1;
    L.EnvCont = L.FX3 + 2;
    L.OscDelay = L.EnvCont + 7;
    L.VModX = L.OscDelay + 2;
    L.Reserved = L.VModX + N;
    L.ReservedCount = 31 - N;
    next = L.Reserved + L.ReservedCount;
    if (N == 6) L.Spare = next++;
    L.OEGlobal = next;
    L.OEBlocks = L.OEGlobal + 2;
    L.Seq64Players = L.OEBlocks + 15 * N;
    L.Seq64First = L.Seq64Players + kSeq64Roles;
    L.Seq64Count = N == 6 ? 4 : N;
    L.Count = L.Seq64First + kSeq64RolesPerSequencer * L.Seq64Count;
    return L;
}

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
    const int32_t E = L.EnvExtras;
    std::array<zrp::GroupRuns, 10> g{};
    g[0] = {Group::Master,
            {{R{0, 7, 10}, R{84, 1, L.PitchMethod}, R{178, 3, L.KeyVol}, R{101, 1, L.Xnn}, R{102, 7, L.EnvCont},
              R{1174, 2, L.OscDelay}, L.XFade >= 0 ? R{100, 1, L.XFade} : R{0, 0, 0}}}};
    g[1] = {Group::Env1,
            {{R{7, 4, 17}, R{11, 1, E}, R{12, 1, E + 2}, R{13, 1, E + 4}, R{14, 1, E + 7}, R{176, 1, L.EnvSpeed},
              R{0, 0, 0}}}};
    g[2] = {Group::Env2,
            {{R{15, 4, 21}, R{19, 1, E + 1}, R{20, 1, E + 3}, R{21, 1, E + 5}, R{23, 1, E + 6}, R{22, 1, E + 8},
              R{177, 1, L.EnvSpeed + 1}}}};
    g[3] = {Group::Filter1, {{R{24, 10, L.Filter1L}, R{34, 10, L.Filter1R}}}};
    g[4] = {Group::Filter2, {{R{44, 10, L.Filter2L}, R{54, 10, L.Filter2R}}}};
    g[5] = {Group::Lfo1, {{R{64, 4, L.Lfos}, R{85, 5, L.LfoTiming}}}};
    g[6] = {Group::Lfo2, {{R{68, 4, L.Lfos + 4}, R{90, 5, L.LfoTiming + 5}}}};
    g[7] = {Group::Lfo3, {{R{72, 4, L.Lfos + 8}, R{95, 5, L.LfoTiming + 10}}}};
    g[8] = {Group::Shaper, {{R{76, 4, L.Lfos + 12}, R{80, 4, L.ShaperR}}}};
    g[9] = {Group::Matrix1, {{R{109, 1, L.Matrix}, R{110, 66, L.Matrix + 1}}}};
    return g;
}

struct SolanoDest {
    int16_t Param;
    std::string Name;
};

// The voice-modulation destinations after the engine's "---", in their stored order.
std::vector<SolanoDest> SolanoDestinations(const SolanoLayout& L);

} // namespace inst

#pragma once

// The voice-modulation destinations the engine's cards list alike, by the role each one
// modulates: an engine role or a role of the gate sequencers. A card resolves them through its
// own role runs, so each run is written once and every card keeps the indexes and the order its
// stored programs choose their destinations by.

#include <cstdint>
#include <span>
#include <string>

#include "cards/zrp/multi_osc_layout.h"
#include "cards/zrp/zrp_role_map.h"
#include "cards/zrp/zrp_roles.h"
#include "synthengine/arp_roles.h"

namespace zrp {

struct DestRole {
    bool Seq; // a role of the sequencers' run, else an engine role
    int32_t Role;
    const char* Name;
};

// A card's own destination: Param is the card's enum of them.
template <class E> struct DestRowOf {
    E Param;
    const char* Name;
};

namespace dest_runs {

inline constexpr int32_t kShapeA = kRoleShaper + 1, kShapeAR = kRoleShaper + 4;
inline constexpr int32_t kLfoAmp = 2, kRolesPerLfo = 4; // after the frequency
constexpr DestRole Filter(int32_t First, int32_t Part, const char* Name) { return {false, First + Part, Name}; }
constexpr DestRole Seq(int32_t Sequencer, int32_t Role, const char* Name)
{
    return {true, Sequencer * synth::kSeq2FirstRole + Role, Name};
}

} // namespace dest_runs

// Both filters with their right sides, the shaper, the LFOs and the sequencers' step outputs.
// "F1t1-B" and "RF1t1-B" are the stored names.
inline constexpr DestRole kFilterToSeqDests[] = {
    dest_runs::Filter(kRoleFilter1, kFltCutoffL, "Flt1-C"),
    dest_runs::Filter(kRoleFilter1, kFltQL, "Flt1-Q"),
    dest_runs::Filter(kRoleFilter1, kFltBwL, "F1t1-B"),
    dest_runs::Filter(kRoleFilter1, kFltModL, "Flt1-Env1"),
    dest_runs::Filter(kRoleFilter1, kFltModL + 1, "Flt1-Env2"),
    dest_runs::Filter(kRoleFilter1, kFltModL + 2, "Flt1-LFO1"),
    dest_runs::Filter(kRoleFilter1, kFltModL + 3, "Flt1-LFO2"),
    dest_runs::Filter(kRoleFilter1, kFltModL + 4, "Flt1-LFO3"),
    dest_runs::Filter(kRoleFilter1, kFltCutoffR, "RFlt1-C"),
    dest_runs::Filter(kRoleFilter1, kFltQR, "RFlt1-Q"),
    dest_runs::Filter(kRoleFilter1, kFltBwR, "RF1t1-B"),
    dest_runs::Filter(kRoleFilter1, kFltModR, "RFlt1-Env1"),
    dest_runs::Filter(kRoleFilter1, kFltModR + 1, "RFlt1-Env2"),
    dest_runs::Filter(kRoleFilter1, kFltModR + 2, "RFlt1-LFO1"),
    dest_runs::Filter(kRoleFilter1, kFltModR + 3, "RFlt1-LFO2"),
    dest_runs::Filter(kRoleFilter1, kFltModR + 4, "RFlt1-LFO3"),
    dest_runs::Filter(kRoleFilter2, kFltCutoffL, "Flt2-C"),
    dest_runs::Filter(kRoleFilter2, kFltQL, "Flt2-Q"),
    dest_runs::Filter(kRoleFilter2, kFltBwL, "Flt2-B"),
    dest_runs::Filter(kRoleFilter2, kFltModL, "Flt2-Env1"),
    dest_runs::Filter(kRoleFilter2, kFltModL + 1, "Flt2-Env2"),
    dest_runs::Filter(kRoleFilter2, kFltModL + 2, "Flt2-LFO1"),
    dest_runs::Filter(kRoleFilter2, kFltModL + 3, "Flt2-LFO2"),
    dest_runs::Filter(kRoleFilter2, kFltModL + 4, "Flt2-LFO3"),
    dest_runs::Filter(kRoleFilter2, kFltCutoffR, "RFlt2-C"),
    dest_runs::Filter(kRoleFilter2, kFltQR, "RFlt2-Q"),
    dest_runs::Filter(kRoleFilter2, kFltBwR, "RFlt2-B"),
    dest_runs::Filter(kRoleFilter2, kFltModR, "RFlt2-Env1"),
    dest_runs::Filter(kRoleFilter2, kFltModR + 1, "RFlt2-Env2"),
    dest_runs::Filter(kRoleFilter2, kFltModR + 2, "RFlt2-LFO1"),
    dest_runs::Filter(kRoleFilter2, kFltModR + 3, "RFlt2-LFO2"),
    dest_runs::Filter(kRoleFilter2, kFltModR + 4, "RFlt2-LFO3"),
    {false, dest_runs::kShapeA, "ShapeA"},
    {false, dest_runs::kShapeAR, "RShapeA"},
    {false, kRoleLfo1, "LFO1-FRQ"},
    {false, kRoleLfo1 + dest_runs::kLfoAmp, "LFO1-Amp"},
    {false, kRoleLfo1 + dest_runs::kRolesPerLfo, "LFO2-Frq"},
    {false, kRoleLfo1 + dest_runs::kRolesPerLfo + dest_runs::kLfoAmp, "LFO2-Amp"},
    {false, kRoleLfo1 + 2 * dest_runs::kRolesPerLfo, "LFO3-Frq"},
    {false, kRoleLfo1 + 2 * dest_runs::kRolesPerLfo + dest_runs::kLfoAmp, "LFO3-Amp"},
    dest_runs::Seq(0, synth::kSeqGate, "Seq1Gate"),
    dest_runs::Seq(0, synth::kSeqGateOff, "Seq1Lvl"),
    dest_runs::Seq(0, synth::kSeqOct, "Seq1Pitch"),
    dest_runs::Seq(1, synth::kSeqGate, "Seq2Gate"),
    dest_runs::Seq(1, synth::kSeqGateOff, "Seq2Lvl"),
    dest_runs::Seq(1, synth::kSeqOct, "Seq2Pitch"),
};

// The sequencers' timing and the two envelopes. The names are the stored ones, whatever role
// each has always pointed at.
inline constexpr DestRole kSeqTimeToEnvDests[] = {
    dest_runs::Seq(0, synth::kSeqLen, "Seq1Len"),
    dest_runs::Seq(0, synth::kSeqLenF, "Seq1LenF"),
    dest_runs::Seq(0, synth::kSeqSwing, "Seq1Swing"),
    dest_runs::Seq(0, synth::kSeqGlide, "Seq1Glide"),
    dest_runs::Seq(0, synth::kSeqUnit, "Seq1GateOn"),
    dest_runs::Seq(0, synth::kSeqRtrg, "Seq1GateOff"),
    dest_runs::Seq(0, synth::kSeqSpaceRandom, "Seq1StepLevel"),
    dest_runs::Seq(1, synth::kSeqLen, "Seq2Len"),
    dest_runs::Seq(1, synth::kSeqLenF, "Seq2LenF"),
    dest_runs::Seq(1, synth::kSeqSwing, "Seq2Swing"),
    dest_runs::Seq(1, synth::kSeqGlide, "Seq2Glide"),
    dest_runs::Seq(1, synth::kSeqUnit, "Seq2GateOn"),
    dest_runs::Seq(1, synth::kSeqRtrg, "Seq2GateOff"),
    dest_runs::Seq(1, synth::kSeqSpaceRandom, "Seq2StepLevel"),
    {false, kRoleEnv1 + kEnvScaleTo, "Env1ScaleTo"},
    {false, kRoleEnv1Speed, "Env1Speed"},
    {false, kRoleEnv1 + kEnvAttack, "Env1Attack"},
    {false, kRoleEnv1 + kEnvDecay, "Env1Decay"},
    {false, kRoleEnv1 + kEnvSustain, "Env1Sustain"},
    {false, kRoleEnv1 + kEnvRelease, "Env1Release"},
    {false, kRoleEnv2 + kEnvScaleTo, "Env2ScaleTo"},
    {false, kRoleEnv2Speed, "Env2Speed"},
    {false, kRoleEnv2Delay, "Env2Delay"},
    {false, kRoleEnv2 + kEnvAttack, "Env2Attack"},
    {false, kRoleEnv2 + kEnvDecay, "Env2Decay"},
    {false, kRoleEnv2 + kEnvSustain, "Env2Sustain"},
    {false, kRoleEnv2 + kEnvRelease, "Env2Release"},
};

// The index a card's runs give a role, or -1.
constexpr int32_t ParamOfRun(std::span<const RoleRun> Runs, int32_t Role)
{
    for (const RoleRun& r : Runs)
        if (r.Count > 0 && Role >= r.Role && Role < r.Role + r.Count) return r.Param + Role - r.Role;
    return -1;
}
constexpr int32_t ParamOfDest(std::span<const GroupRuns> Groups, std::span<const RoleRun> SeqRuns, const DestRole& D)
{
    if (D.Seq) return ParamOfRun(SeqRuns, D.Role);
    for (const GroupRuns& g : Groups)
        if (const int32_t p = ParamOfRun(g.Runs, D.Role); p >= 0) return p;
    return -1;
}

// Adds a card's own destination rows ({Param, Name}, Param a card's enum) in their order.
template <class Card, class Row, size_t N> void AddDestRows(Card& C, const Row (&Rows)[N])
{
    for (const Row& d : Rows)
        C.AddVoiceModDest(int16_t(d.Param), d.Name);
}

// "Tune", then the pitch, pan, amount and scale of each of the N oscillators of a multi-oscillator
// layout, whose scale tunes stand two apart from ScaleTune.
template <class Card> void AddOscDests(Card& C, std::span<const GroupRuns> Groups, int32_t N, int32_t ScaleTune)
{
    C.AddVoiceModDest(int16_t(ParamOfDest(Groups, {}, {false, kRoleTune, "Tune"})), "Tune");
    for (int32_t n = 0; n < N; ++n) {
        const std::string o = "Osc" + std::to_string(n + 1);
        C.AddVoiceModDest(int16_t(OscParamIndex(N, OscField::Tune, n)), o + "Pitch");
        C.AddVoiceModDest(int16_t(OscParamIndex(N, OscField::Pan, n)), o + "Pan");
        C.AddVoiceModDest(int16_t(OscParamIndex(N, OscField::Amount, n)), o + "Amt");
        C.AddVoiceModDest(int16_t(ScaleTune + 2 * n), o + "Scale");
    }
}

// Adds the run's destinations to a card in the run's order.
template <class Card>
void AddDestRun(Card& C, std::span<const GroupRuns> Groups, std::span<const RoleRun> SeqRuns,
                std::span<const DestRole> Run)
{
    for (const DestRole& d : Run)
        C.AddVoiceModDest(int16_t(ParamOfDest(Groups, SeqRuns, d)), d.Name);
}

} // namespace zrp

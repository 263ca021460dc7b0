// The two-player card's voices in render: each player's gains and pitch per tick, and the
// players' frames mixed into the voice chain or, while it is empty, straight into the card mix.
#include "sampler/kestrel2_card.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dsp/dsp_oscillator_node.h"
#include "cards/zrp/one_osc_base.h"
#include "cards/zrp/zrp_filters.h"
#include "dsp/float4.h"
#include "dsp/wave_tables.h"
#include "foundation/conversions.h"
#include "foundation/global_section.h"
#include "sampler/instrument_player.h"
#include "sampler/sampler.h"

using namespace smp;
using namespace zrp;

namespace {

// The controller values the framework derives from the modulation wheels.
constexpr int32_t kW152 = 152, kW153 = 153, kW155 = 155, kW156 = 156, kW158 = 158, kW159 = 159;
// The wheels' depths on LFOs 1 and 2: amplitude, then each player's pitch.
constexpr std::array<std::array<int32_t, 3>, 2> kLfoWheels{{{kW159, kW153, kW155}, {kW158, kW152, kW156}}};

} // namespace

void TSamplerPlugin2::VoiceTick(TDSPSynthVoice& Voice)
{
    auto& V = static_cast<TDSPSamplerInstrVoice2&>(Voice);
    const auto& acc = State->ModAccumulator;
    auto mod = [&](int32_t P) { return size_t(P) < acc.size() ? acc[size_t(P)] : 0.0f; };
    const std::array<float, 3>& L = ModSources.Values.Lfo;
    const float* W = ChannelValues;
    const float key = float(V.SoundingKey);
    const float g = zrp::Ramp(V.GlideFromKey, key, V.Age, int32_t(State->GlideSamples));
    const bool released = V.State == kVoiceReleased;
    V.PitchD1 = V.Envelope1.OutputValue - V.Envelope1.EffectiveSustain;
    V.PitchD2 = V.Envelope2.OutputValue - V.Envelope2.EffectiveSustain;
    V.PitchLfo = L;
    for (size_t n = 0; n < 2; ++n) {
        const PlayerParams& q = kPlayerParams[n];
        const Player& o = Players[n];
        const float p = std::clamp(o.Pan * (1.0f + mod(q.Pan)), 0.0f, 1.0f);
        const float w =
            (o.Amount + (o.AmpLfo[0] + W[kW159]) * L[0] + (o.AmpLfo[1] + W[kW158]) * L[1] + o.AmpLfo[2] * L[2]) *
            (o.VModBase + mod(q.Amount));
        V.RightGain[n] = p * w;
        V.LeftGain[n] = (1.0f - p) * w;
        float b = V.Age >= o.AttackLength
                      ? o.AttackEnd
                      : o.AttackStart + float(V.Age) * o.AttackRecip * (o.AttackEnd - o.AttackStart);
        if (released) {
            const float r = float(V.ReleaseAge);
            b += r >= o.ReleaseLength ? o.ReleaseEnd : o.ReleaseEnd * r * o.ReleaseRecip;
        }
        TDSPDiatonicTune1& t = V.Tunes[n];
        t.InputValue = g + mod(q.Tune) + mod(11) + b + TotalTune;
        t.Process();
        V.PitchScale[n] = mod(q.ScaleTune);
        V.Players[n]->SetPitch(PlayerPitch(V, n));
    }
    if (released) V.ReleaseAge += Info->SamplesPerMs;
    V.GlidePitch = key;
}

float TSamplerPlugin2::PlayerPitch(const TDSPSamplerInstrVoice2& V, size_t N) const
{
    // Wheel depths on each player's pitch LFOs 1 and 2.
    constexpr std::array<std::array<int32_t, 2>, 2> kPitchWheel{{{kW153, kW152}, {kW155, kW156}}};
    const Player& o = Players[N];
    const std::array<float, 3>& L = V.PitchLfo;
    const float* W = ChannelValues;
    float pitch = V.Tunes[N].OutputValue + PitchBendSemitones + o.PitchEnv1 * V.PitchD1 + o.PitchEnv2 * V.PitchD2;
    pitch = (1.0f + V.PitchScale[N]) * o.ScaleFactor * (pitch - 60.0f) + o.RootKey;
    const float m = (o.PitchLfo[0] + W[kPitchWheel[N][0]]) * L[0] + (o.PitchLfo[1] + W[kPitchWheel[N][1]]) * L[1] +
                    o.PitchLfo[2] * L[2];
    if (State->PitchMethod == 1) return pitch + m;
    // A frequency swept below zero would have no note; the lowest audible one stands in.
    return FastHzToNote(std::max(FastNoteToHz(pitch) + zrp::kPmHzPerUnit * m, 1.0f));
}

void TSamplerPlugin2::ReadPlayers(TDSPSamplerInstrVoice2& V, int32_t S, PlayerBlock& Out)
{
    Out.Count = SecondOn ? 2 : 1;
    const float e1 = V.Envelope1.OutputValue, e2 = V.Envelope2.OutputValue;
    for (int32_t n = 0; n < Out.Count; ++n) {
        const size_t sn = size_t(n);
        TDSPSamplerControl& p = *V.Players[sn];
        // The voices take turns, each reading its players' blocks within its turn: they share
        // the card's, which stay in the cache.
        const size_t each = PlayerBlocks.size() / 4;
        float* left = PlayerBlocks.data() + 2 * sn * each;
        float* right = left + each;
        V.PlayerFrames[2 * sn] = {left, each};
        V.PlayerFrames[2 * sn + 1] = {right, each};
        const int32_t frames = std::min(p.WorkFrames(), int32_t(each));
        // A player renders its whole block at the first sub-block, at the pitch of the last
        // tick, its zones mixed straight into the two channels the mix reads.
        if (V.BlockRead == 0) {
            BendAtKeptFrames(p, V.Delay.Frames(), [&] { return PlayerPitch(V, sn); });
            std::fill(left, right + frames, 0.0f); // its right follows its left
            // Every player reads its zones through the card's scratch, which stays in the cache.
            p.RenderInto(PlayerMix.Target(left, right, 1.0f, frames));
        }
        const Player& o = Players[sn];
        const float k = e1 * o.Env1 + e2 * o.Env2;
        Out.Left[sn] = V.LeftGain[sn] * k;
        Out.Right[sn] = V.RightGain[sn] * k;
        Out.Available[sn] = std::clamp(frames - V.BlockRead, 0, S);
        Out.FramesLeft[sn] = left + std::max(V.BlockRead, 0);
        Out.FramesRight[sn] = right + std::max(V.BlockRead, 0);
    }
}

namespace {

void AdvanceRead(TDSPSamplerInstrVoice2& V, int32_t S, int32_t Frames)
{
    V.BlockRead += S;
    if (V.BlockRead >= Frames) V.BlockRead = 0;
}

// The players' frames times their gains: the first player writes, the second adds, and what
// neither reaches is cleared.
void MixPlayers(const TSamplerPlugin2::PlayerBlock& P, float* __restrict L, float* __restrict R, int32_t S)
{
    int32_t written = 0;
    for (size_t n = 0; n < size_t(P.Count); ++n) {
        const float* __restrict wl = P.FramesLeft[n];
        const float* __restrict wr = P.FramesRight[n];
        const float gl = P.Left[n], gr = P.Right[n];
        const int32_t available = P.Available[n];
        const int32_t adding = std::min(available, written);
        for (int32_t j = 0; j < adding; ++j) {
            L[j] += gl * wl[j];
            R[j] += gr * wr[j];
        }
        for (int32_t j = adding; j < available; ++j) {
            L[j] = gl * wl[j];
            R[j] = gr * wr[j];
        }
        written = std::max(written, available);
    }
    std::fill(L + written, L + S, 0.0f);
    std::fill(R + written, R + S, 0.0f);
}

// The voice into the mix as the work blocks and the voice gain would carry it, in the same
// operations: both players' frames summed, times the envelope and gate gain.
template <bool Two, bool Env2, bool First>
void MixDirect(const TSamplerPlugin2::PlayerBlock& P, const float* __restrict E1, const float* __restrict E2,
               const float* __restrict Gate, float A1, float A2, int32_t S, float* __restrict MixL,
               float* __restrict MixR)
{
    const float* __restrict wl0 = P.FramesLeft[0];
    const float* __restrict wr0 = P.FramesRight[0];
    const float* __restrict wl1 = P.FramesLeft[1];
    const float* __restrict wr1 = P.FramesRight[1];
    const float l0 = P.Left[0], r0 = P.Right[0], l1 = P.Left[1], r1 = P.Right[1];
    int32_t i = 0;
#if defined(__SSE2__)
    // Four frames a step, each lane the same operations in the same order as the rest below.
    const __m128 vl0 = _mm_set1_ps(l0), vr0 = _mm_set1_ps(r0), vl1 = _mm_set1_ps(l1), vr1 = _mm_set1_ps(r1);
    const __m128 one = _mm_set1_ps(1.0f), a1 = _mm_set1_ps(A1), a2 = _mm_set1_ps(A2);
    for (; i + 4 <= S; i += 4) {
        __m128 l = _mm_mul_ps(vl0, _mm_loadu_ps(wl0 + i));
        __m128 r = _mm_mul_ps(vr0, _mm_loadu_ps(wr0 + i));
        if constexpr (Two) {
            l = _mm_add_ps(l, _mm_mul_ps(vl1, _mm_loadu_ps(wl1 + i)));
            r = _mm_add_ps(r, _mm_mul_ps(vr1, _mm_loadu_ps(wr1 + i)));
        }
        __m128 g = _mm_sub_ps(one, _mm_mul_ps(_mm_sub_ps(one, _mm_loadu_ps(E1 + i)), a1));
        if constexpr (Env2) g = _mm_mul_ps(g, _mm_sub_ps(one, _mm_mul_ps(_mm_sub_ps(one, _mm_loadu_ps(E2 + i)), a2)));
        g = _mm_mul_ps(g, _mm_loadu_ps(Gate + i));
        l = _mm_mul_ps(l, g);
        r = _mm_mul_ps(r, g);
        if constexpr (!First) {
            l = _mm_add_ps(_mm_loadu_ps(MixL + i), l);
            r = _mm_add_ps(_mm_loadu_ps(MixR + i), r);
        }
        _mm_storeu_ps(MixL + i, l);
        _mm_storeu_ps(MixR + i, r);
    }
#endif
    for (; i < S; ++i) {
        float l = l0 * wl0[i];
        float r = r0 * wr0[i];
        if constexpr (Two) {
            l += l1 * wl1[i];
            r += r1 * wr1[i];
        }
        float g;
        if constexpr (Env2)
            g = (1.0f - (1.0f - E1[i]) * A1) * (1.0f - (1.0f - E2[i]) * A2) * Gate[i];
        else
            g = (1.0f - (1.0f - E1[i]) * A1) * Gate[i];
        if constexpr (First) {
            MixL[i] = l * g;
            MixR[i] = r * g;
        } else {
            MixL[i] += l * g;
            MixR[i] += r * g;
        }
    }
}

// An envelope block through its curve table; a held envelope's block is one level, whose
// curve value is looked up once.
bool Uniform(const float* E, int32_t S)
{
    const float v = E[0];
    int32_t i = 1;
#if defined(__SSE2__)
    const __m128 vv = _mm_set1_ps(v);
    __m128 same = _mm_cmpeq_ps(vv, vv);
    for (; i + 4 <= S; i += 4)
        same = _mm_and_ps(same, _mm_cmpeq_ps(_mm_loadu_ps(E + i), vv));
    if (_mm_movemask_ps(same) != 0xF) return false;
#endif
    for (; i < S; ++i)
        if (!(E[i] == v)) return false;
    return true;
}

void ApplyCurve(float* E, const float* Curve, int32_t S)
{
    const float v = E[0];
    if (S > 1 && Uniform(E, S)) {
        float c = v;
        ApplyCurveTable(&c, Curve, 1);
        int32_t i = 0;
#if defined(__SSE2__)
        const __m128 cc = _mm_set1_ps(c);
        for (; i + 4 <= S; i += 4)
            _mm_storeu_ps(E + i, cc);
#endif
        std::fill(E + i, E + S, c);
        return;
    }
    ApplyCurveTable(E, Curve, S);
}

// A block holding one level throughout: that level through the curve table, if any.
bool HeldLevel(const float* E, const float* Curve, int32_t S, float& Level)
{
    if (!Uniform(E, S)) return false;
    Level = E[0];
    if (Curve) ApplyCurveTable(&Level, Curve, 1);
    return true;
}

// A held voice into the mix: the players' frames summed, times the one gain of the block, by
// the same operations as each sample of MixDirect.
template <bool Two, bool First>
void MixHeld(const TSamplerPlugin2::PlayerBlock& P, float G, int32_t S, float* __restrict MixL, float* __restrict MixR)
{
    const float* __restrict wl0 = P.FramesLeft[0];
    const float* __restrict wr0 = P.FramesRight[0];
    const float* __restrict wl1 = P.FramesLeft[1];
    const float* __restrict wr1 = P.FramesRight[1];
    const float l0 = P.Left[0], r0 = P.Right[0], l1 = P.Left[1], r1 = P.Right[1];
    dsp::Lanes(S, [&](auto X, int32_t j) {
        auto l = l0 * X.Get(wl0 + j);
        auto r = r0 * X.Get(wr0 + j);
        if constexpr (Two) {
            l = l + l1 * X.Get(wl1 + j);
            r = r + r1 * X.Get(wr1 + j);
        }
        l = l * G;
        r = r * G;
        if constexpr (!First) {
            l = X.Get(MixL + j) + l;
            r = X.Get(MixR + j) + r;
        }
        X.Put(MixL + j, l);
        X.Put(MixR + j, r);
    });
}

template <bool Two, bool Env2>
void MixDirectInto(bool First, const TSamplerPlugin2::PlayerBlock& P, const float* E1, const float* E2,
                   const float* Gate, float A1, float A2, int32_t S, float* MixL, float* MixR)
{
    if (First)
        MixDirect<Two, Env2, true>(P, E1, E2, Gate, A1, A2, S, MixL, MixR);
    else
        MixDirect<Two, Env2, false>(P, E1, E2, Gate, A1, A2, S, MixL, MixR);
}

} // namespace

void TSamplerPlugin2::VoiceOscillators(TDSPSynthVoice& Voice, float* L, float* R, int32_t S)
{
    auto& V = static_cast<TDSPSamplerInstrVoice2&>(Voice);
    PlayerBlock p;
    ReadPlayers(V, S, p);
    MixPlayers(p, L, R, S);
    AdvanceRead(V, S, Frames());
}

void TSamplerPlugin2::WriteDirect(TDSPSamplerInstrVoice2& V, const PlayerBlock& P, bool First, int32_t Offset)
{
    const int32_t S = Info->SamplesPerMs;
    const zrp::EnvelopeSettings& e1 = State->Envs[0];
    const zrp::EnvelopeSettings& e2 = State->Envs[1];
    const bool env2 = !zrp::Env2Off(e2.Amount);
    const bool two = P.Count == 2;
    float* mixL = ZRPMixLeft() + Offset;
    float* mixR = ZRPMixRight() + Offset;
    float* E1 = Env1Block.data();
    float* E2 = Env2Block.data();
    // Without a gate sequencer the gate level is 1 throughout.
    const bool open = VoiceGainRoutine == &Layer::GainEmpty || VoiceGainRoutine == &Layer::GainNone;
    // Envelopes holding still (a sustained note) give the block one gain, each sample's the same.
    float c1 = 0, c2 = 0;
    if (MixHeldVoices && open && HeldLevel(E1, Env1CurveTable, S, c1) &&
        (!env2 || HeldLevel(E2, Env2CurveTable, S, c2))) {
        float g = 1.0f - (1.0f - c1) * e1.Amount;
        if (env2) g = g * (1.0f - (1.0f - c2) * e2.Amount);
        g *= State->Gain;
        if (two)
            First ? MixHeld<true, true>(P, g, S, mixL, mixR) : MixHeld<true, false>(P, g, S, mixL, mixR);
        else
            First ? MixHeld<false, true>(P, g, S, mixL, mixR) : MixHeld<false, false>(P, g, S, mixL, mixR);
        AdvanceRead(V, S, Frames());
        return;
    }
    if (Env1CurveTable) ApplyCurve(E1, Env1CurveTable, S);
    if (env2 && Env2CurveTable) ApplyCurve(E2, Env2CurveTable, S);
    const float* gate = VoiceLevelBlock(V, S);
    if (two && env2)
        MixDirectInto<true, true>(First, P, E1, E2, gate, e1.Amount, e2.Amount, S, mixL, mixR);
    else if (two)
        MixDirectInto<true, false>(First, P, E1, E2, gate, e1.Amount, e2.Amount, S, mixL, mixR);
    else if (env2)
        MixDirectInto<false, true>(First, P, E1, E2, gate, e1.Amount, e2.Amount, S, mixL, mixR);
    else
        MixDirectInto<false, false>(First, P, E1, E2, gate, e1.Amount, e2.Amount, S, mixL, mixR);
    AdvanceRead(V, S, Frames());
}

struct TSamplerPlugin2::DirectVoiceLoop : VoiceLoop<TDSPSamplerInstrVoice2> {
    TSamplerPlugin2& K;
    PlayerBlock Read{};
    bool Direct = false;
    void OscillatorStage(TDSPSamplerInstrVoice2& V)
    {
        const int32_t S = K.Info->SamplesPerMs;
        K.ReadPlayers(V, S, Read);
        // A player short of the sub-block (its block shorter than a millisecond) goes the
        // usual way, its missing frames cleared.
        Direct = K.EmptyChain && Read.Available[0] == S && (Read.Count < 2 || Read.Available[1] == S);
        if (Direct) return;
        MixPlayers(Read, K.WorkL.data(), K.WorkR.data(), S);
        AdvanceRead(V, S, K.Frames());
    }
    // A sub-block a controller splits goes the usual way.
    void OscillatorRun(TDSPSamplerInstrVoice2& V, int32_t Done, int32_t Count)
    {
        Direct = false;
        VoiceLoop<TDSPSamplerInstrVoice2>::OscillatorRun(V, Done, Count);
    }
    void WriteOutput(TDSPSamplerInstrVoice2& V, bool First, int32_t Offset)
    {
        if (Direct)
            K.WriteDirect(V, Read, First, Offset);
        else
            K.WriteZRPVoice(V, First, Offset);
    }
};

void TSamplerPlugin2::Process()
{
    ApplyPolyphony();
    ApplyInstrumentSelections();
    for (size_t l = 0; l < kLfoWheels.size(); ++l)
        for (size_t k = 0; k < kLfoWheels[l].size(); ++k)
            if (const float w = ChannelValues[kLfoWheels[l][k]]; w != HeardWheels[l][k]) {
                HeardWheels[l][k] = w;
                LfoHearingStale = true;
            }
    // A wheel inside the block is heard from its frame: the LFOs it reads run from the start,
    // at depth 0 before it, as the voices take the values of their first frames.
    if (KeptControllerCount() > 0 && LfoHearingStale) LfosHeard();
    std::array<zrp::Stage, 6> chain{};
    EmptyChain = zrp::VoiceChain(State->Shaper, State->Filters[0].On, State->Filters[1].On, chain) == 0;
    DirectVoiceLoop loop{{*this, SoundingCount, OldestVoiceIndex}, *this};
    RenderZRPBlockWith(loop, false);
}

bool TSamplerPlugin2::ProcessBlock() { return ProcessInstrumentBlock(); }

// The tick reads each LFO through the players' depths, LFOs 1 and 2 also through the wheels'
// depths, which follow the controllers: a change of those is looked at every block.
bool TSamplerPlugin2::CardHearsLfo(int32_t L) const
{
    const size_t l = size_t(L);
    for (const Player& o : Players)
        if (o.AmpLfo[l] != 0.0f || o.PitchLfo[l] != 0.0f) return true;
    if (l < kLfoWheels.size())
        for (int32_t w : kLfoWheels[l])
            if (ChannelValues[w] != 0.0f) return true;
    return false;
}

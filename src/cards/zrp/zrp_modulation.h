#pragma once

// The control-rate modulation of a voice: the LFOs' delay, fade and cycle clock, the numbered
// modulation sources, the pads and the two matrices summed into the card's accumulator.
// Everything here runs inside the render and allocates nothing.

#include <array>
#include <cstdint>

#include "cards/zrp/zrp_changes.h"
#include "cards/zrp/zrp_role_map.h"

struct PluginStateRecord;

namespace zrp {

// A voice LFO's timing in samples; Cycles 0 runs for ever.
struct LfoTiming {
    int32_t Delay = 0, Attack = 0, Peak = 0, Release = 0, Cycles = 0;
};

// One control tick of an LFO with time counter T and cycle counter C: silent (and not stepped)
// during its delay and after its last cycle, faded in over the attack and out over the
// release after the peak time; a finished fade-out starts the next cycle, delay included.
// Step advances the oscillator once and returns its output.
template <class F> float LfoTick(int32_t& T, int32_t& C, const LfoTiming& L, int32_t S, F&& Step)
{
    float out = 0.0f;
    if (T >= L.Delay && (L.Cycles == 0 || C < L.Cycles)) {
        out = Step();
        if (L.Attack > 0 && T < L.Delay + L.Attack) {
            out *= float(T - L.Delay) / float(L.Attack);
        } else if (L.Peak > 0 && T > L.Delay + L.Attack + L.Peak && L.Release > 0) {
            const int32_t e = T - (L.Delay + L.Attack + L.Peak);
            if (e < L.Release) {
                out *= 1.0f - float(e) / float(L.Release);
            } else {
                out = 0.0f;
                ++C;
                T = -S;
            }
        }
    }
    T += S;
    return out;
}

// The engine values the sources read, rewritten at every control tick of any voice.
struct SourceValues {
    std::array<float, 3> Lfo{};
    std::array<float, 8> Seq{0, 1, 0, 0, 0, 1, 0, 0}; // Seq1 level, gate, pitch, env; then Seq2
    std::array<float, 16> Seq64{0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0};
    std::array<float, kModEnvCount> MEnv{};
    std::array<float, kValueMapCount> Map{};
    std::array<float, 2 * kPadCount> Xy{};   // X1, Y1, X2, Y2, X3, Y3
    std::array<float, 4 * kPadCount> Abcd{}; // A1, B1, C1, D1 .. D3
};

// What a source needs of the voice.
struct VoiceInput {
    int16_t Key = 60;
    int16_t Velocity = 100;
    float PortaKey = 60, PortaVelocity = 100; // key and velocity as they glide
    float Env1 = 0, Env2 = 0;
};

// A key gliding from Previous to Key over Length samples, at Clock samples into the note.
float GlidingKey(float Previous, float Key, float Clock, float Length);

// The card-level sources: the MIDI state, a random generator and the engine values.
class Sources {
public:
    // Source N of the numbered table (1..161); 0 and everything else read 0.
    float Value(int32_t N, const VoiceInput& V);
    // Source N of matrix 1's own list (0..31); anything else reads 0.
    float Matrix1Value(int32_t N, const VoiceInput& V);
    // 0..1, a new number at every call.
    float Random();
    // Whether source N of the numbered table reads the MIDI state (pressures, bend, controllers).
    static bool ReadsMidi(int32_t N) { return N >= 21 && N <= 57; }

    const PluginStateRecord* Midi = nullptr;
    const float* Channel = nullptr; // the card base's converted entries (modulation wheel ...)
    SourceValues Values;
    uint32_t Seed = 0x2545F491u;
};

// Corner weights of an ABCD pad: mode 0 multiplies ("Linear"), every other mode averages ("Add").
std::array<float, 4> PadCorners(int32_t Mode, float X, float Y);

// Oscillator cross-fade gains A and B for a fade value d in 0..1.
std::array<float, 2> CrossFadeGains(float D);

// Clears the accumulator entries of a matrix's active rows' destinations, then adds source x
// amount of every active row. Rows whose destination has no parameter write nothing.
template <class F>
void RunMatrix(const MatrixState& M, const RoleMap& Map, int32_t Matrix, std::vector<float>& Acc, F&& Source)
{
    for (const ModRow& r : M.Active) {
        const int32_t p = Map.DestParam(Matrix, r.Dest);
        if (p >= 0 && size_t(p) < Acc.size()) Acc[size_t(p)] = 0.0f;
    }
    if (!M.IsActive) return;
    for (const ModRow& r : M.Active) {
        const int32_t p = Map.DestParam(Matrix, r.Dest);
        if (p >= 0 && size_t(p) < Acc.size()) Acc[size_t(p)] += Source(r.Source) * r.Amount;
    }
}

} // namespace zrp

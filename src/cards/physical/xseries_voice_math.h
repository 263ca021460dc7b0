#pragma once

// Control-rate arithmetic of the physical-model card layers, shared by both variants' ticks,
// note starts and renders.

#include <algorithm>
#include <array>
#include <cstdint>

#include "cards/physical/xseries_layout.h"
#include "dsp/float4.h"
#include "dsp/wave_tables.h"
#include "foundation/conversions.h"

namespace physical {

// Below this amount level model 2 is not rendered at all.
inline constexpr float kModelSkipLevel = 0.005f;

// Whether model 2 renders this block: the static layer skips it at 0.005 and below, the
// dynamic one only below.
inline bool ModelRenders(Variant V, float AmountLevel)
{
    const float a = AmountLevel < 0.0f ? -AmountLevel : AmountLevel;
    return V == Variant::Static ? a > kModelSkipLevel : a >= kModelSkipLevel;
}

// The amount of a model for one tick: its level plus the three amplitude LFOs, scaled by the
// matrix value of its amount destination.
inline float TickAmount(float Level, const std::array<float, 3>& Depths, const std::array<float, 3>& Lfos, float Matrix)
{
    return (Level + Depths[0] * Lfos[0] + Depths[1] * Lfos[1] + Depths[2] * Lfos[2]) * (1.0f + Matrix);
}

struct PanGains {
    float Left, Right;
};

// Pan (parameter / 127) moved by the matrix value of the pan destination, kept to 0..1.
inline PanGains TickPan(float Pan, float Matrix)
{
    const float p = std::clamp((1.0f + Matrix) * Pan, 0.0f, 1.0f);
    return {1.0f - p, p};
}

// A key's pitch spread around the root key by the scale factor (1 = one semitone per key).
inline float ScaledPitch(float Pitch, float Scale, float RootKey) { return (Pitch - 60.0f) * Scale + RootKey; }

// The frequency a static model is started at: the tuner's output spread by scale and root.
inline float StaticNoteHz(float TunerOutput, float Scale, float RootKey)
{
    return NoteToHz(ScaledPitch(TunerOutput, Scale, RootKey));
}

// Whether a voice trigger with decision code Code (0..8) passes the note on to the models.
// Cards that keep their own note-on table let only codes 2, 5 and 8 through; the others all
// but code 3.
inline bool TriggerStartsModels(int32_t Code, bool NoteOnTable)
{
    if (NoteOnTable) return Code == 2 || Code == 5 || Code == 8;
    return Code != 3;
}

// NoteToHz of the last note asked for, kept: a held note asks for the same one tick after tick.
struct NoteHz {
    float Note = -1.0e30f, Hz = 0.0f;
    float operator()(float Of)
    {
        if (Of != Note) {
            Note = Of;
            Hz = NoteToHz(Of);
        }
        return Hz;
    }
};

// An envelope level through a curve table (none: unchanged), kept for the next sub-block,
// which a held note asks for the same level.
struct CurvedLevel {
    const float* Table = nullptr;
    float In = 0.0f, Out = 0.0f;
    bool Known = false;
    float operator()(const float* Curve, float Level)
    {
        if (!Known || Curve != Table || !(Level == In)) {
            Table = Curve;
            In = Out = Level;
            Known = true;
            if (Curve) ApplyCurveTable(&Out, Curve, 1);
        }
        return Out;
    }
};

// Sample access for EachSample: four lanes at a time, or one.
struct Lanes4 {
    using T = dsp::Float4;
    static T Get(const float* P) { return dsp::Load4(P); }
    static void Put(float* P, T V) { dsp::Store4(P, V); }
};
struct Lanes1 {
    using T = float;
    static T Get(const float* P) { return *P; }
    static void Put(float* P, T V) { *P = V; }
};

// Fn(i, Lanes) for i < N: four samples a step while four remain, then one at a time. The
// release build does not vectorise the render's short loops by itself.
template <class F> inline void EachSample(int32_t N, F&& Fn)
{
    int32_t i = 0;
    for (; i + 4 <= N; i += 4)
        Fn(i, Lanes4{});
    for (; i < N; ++i)
        Fn(i, Lanes1{});
}

// Whether all N values (N > 0) equal the first; NaN never does.
inline bool FlatBlock(const float* P, int32_t N)
{
    const float first = P[0];
    const dsp::Float4 four{first, first, first, first};
    dsp::Int4 differs{};
    int32_t i = 0;
    for (; i + 4 <= N; i += 4)
        differs |= dsp::Load4(P + i) != four;
    bool flat = (differs[0] | differs[1] | differs[2] | differs[3]) == 0;
    for (; i < N; ++i)
        flat = flat && P[i] == first;
    return flat;
}

} // namespace physical

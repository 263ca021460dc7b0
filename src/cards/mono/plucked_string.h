#pragma once

// A plucked string: a fixed loop filled from an excitation oscillator at each pluck, read by
// a forward head at the note's pitch and a backward head at pitch plus detune, while a
// sweeping write position averages neighbours at random so the tone dulls and decays.

#include <cstdint>

#include "dsp/card_random.h"
#include "dsp/dsp_control.h"
#include "dsp/dsp_oscillator_node.h"

namespace mono {
inline constexpr int32_t kStringMinLength = 4;
inline constexpr int32_t kStringMaxLength = 6000;
} // namespace mono

class TDSPPluckedString : public TDSPControl {
public:
    TDSPPluckedString();
    ~TDSPPluckedString() override;

    void SetInfo(TDSPRateInfo& Record) override;
    void ProcessInPlace(float* Buffer) override;
    void ProcessBlock() override { ProcessInPlace(OutputBlock); }

    // Both strings render one block into their own blocks, as ProcessInPlace on each would,
    // and A's block then holds A + Mix x (B - A). Both must render blocks of one length. Two
    // strings in one state with one loop (a pair at its defaults) render once.
    static void ProcessPair(TDSPPluckedString& A, TDSPPluckedString& B, float Mix);

    void SetPitch(float Pitch, float DetuneValue);
    void Pluck();
    void CopyFrom(const TDSPPluckedString* Other);
    void UpdateLength();
    // The string's own random source; seeding it makes a render repeatable.
    void SetSeed(uint64_t Seed) { Random.SetSeed(Seed); }
    // Test seam: true averages by mask at every chance, as the render does for a chance far
    // from 0 and 1; the output must not change.
    bool MaskedSteps = false;
    // Test seam: false renders a pair by the one-step routine, not with the heads in lanes.
    bool InLanes = true;

    float Pitch = -1.0f;
    TDSPOscillator Exciter;
    float OutputGain = 0.0f;
    float DampingChance = 0.5f;
    int32_t WriteIndex = 0;
    int32_t LoopLength = 256;
    double ForwardPosition = 0.0;
    double BackwardPosition = 0.0;
    double ForwardIncrement = 0.0;
    double BackwardIncrement = 0.0;
    float Detune = 0.0f;
    int32_t AppliedLength = 0;
    int32_t RequestedLength = 1;
    float LastAverage = 0.0f;
    // Outside a render only Pluck and CopyFrom write it: a pair's twin check relies on that.
    float Loop[mono::kStringMaxLength + 1] = {};

private:
    struct Run;

    static bool Twins(TDSPPluckedString& A, TDSPPluckedString& B);
    static void RenderTwins(TDSPPluckedString& A, TDSPPluckedString& B, float Mix);

    dsp::CardRandom Random;
    // Counts the changes to the loop other than a pair's twin render (plucks, copies, a new
    // length, renders alone), so that a pair compares its loops again only after one.
    uint32_t LoopEdits = 0;
    // On the second string of a pair: the first it last compared loops with, both strings'
    // edits then, and whether the loops were the same.
    const TDSPPluckedString* ComparedWith = nullptr;
    uint32_t ComparedEdits = 0, OwnEditsCompared = 0;
    bool SameLoop = false;
};

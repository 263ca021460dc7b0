#pragma once

// A Schroeder/Moorer reverb: eight damped feedback combs in parallel into four all-passes in
// series, mono in and out, with a freeze mode. Stage lengths are fixed in samples.

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "dsp/dsp_control.h"

// One stage: a circular buffer with its position, feedback and one-pole damping.
class TDSPFreeverbFilter : public TDSPControl {
public:
    // Keeps the samples below the new length and zeroes the new ones; the memory for
    // MaxLength was set aside, so this never allocates below it.
    void SetLength(int32_t Value);
    void Reserve(int32_t MaxLength) { Buffer.reserve(size_t(MaxLength)); }

    float Feedback = 0.0f;
    float FilterStore = 0.0f;
    // Where the last RenderAhead started.
    int32_t AheadStart = 0;
    float Damp1 = 0.0f;
    float Damp2 = 0.0f;
    std::vector<float> Buffer;
    int32_t Length = 0;
    int32_t Position = 0;
};

class TDSPComb : public TDSPFreeverbFilter {
public:
    void Process() override;
    void SetDamp(float Value);
    void SetFeedback(float Value) { Feedback = Value; }
};

class TDSPAllpass : public TDSPFreeverbFilter {
public:
    void Process() override;
};

class TDSPFreeverb : public TDSPControl {
public:
    static constexpr int32_t kCombCount = 8;
    static constexpr int32_t kAllpassCount = 4;
    static constexpr std::array<int32_t, kCombCount> kCombTuning = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr std::array<int32_t, kAllpassCount> kAllpassTuning = {556, 441, 341, 225};
    // The card's largest stereo spread; every stage has room for it from the start.
    static constexpr int32_t kMaxSpread = 512;

    TDSPFreeverb();

    void SetDamp(float Value);
    void SetRoomSize(float Value);
    void SetMode(float Value);
    void SetBufferLengths();
    virtual void Update();
    void Process() override;

    // The most samples one RenderAhead may cover: fewer than the shortest stage holds.
    static constexpr int32_t kMaxAhead = 128;
    // Out gets the next Count (1 to kMaxAhead) outputs before their inputs are known: no stage
    // reads, within that many samples, a slot written in them, so the outputs do not depend on
    // those inputs. AddInput then gives the same Count inputs to the combs. The pair leaves
    // exactly the state and samples Count calls of Process leave.
    void RenderAhead(float* Out, int32_t Count);
    void AddInput(const float* In, int32_t Count);
    // RenderAhead of two engines at once (a stereo pair), the same samples as each alone: the
    // two engines' comb recurrences overlap in time.
    static void RenderAheadPair(TDSPFreeverb& A, float* OutA, TDSPFreeverb& B, float* OutB, int32_t Count);

    std::array<TDSPComb, kCombCount> Combs;
    std::array<TDSPAllpass, kAllpassCount> Allpasses;
    float RoomSize = 0.0f;
    float RoomSizeInEffect = 0.0f;
    float Damping = 0.0f;
    float DampingInEffect = 0.0f;
    float Mode = 0.0f;
    // Written directly by the owner; SetBufferLengths applies it.
    int32_t SpreadOffset = 0;
    // Test seam: RenderAhead runs its combs eight lanes wide where the processor has them; off,
    // in generic vectors (the twin test plays both).
    bool WideLanes = __builtin_cpu_supports("avx2");
};

namespace dsp {
// v, or 0 when v is zero or denormal.
inline float FlushDenormal(float v) { return (std::bit_cast<uint32_t>(v) & 0x7f800000u) == 0 ? 0.0f : v; }
} // namespace dsp

#pragma once

#include <cstdint>
#include <cstring>

#include "dsp/dsp_control.h"
#include "dsp/owned_block.h"

// Common frame of the stereo effect engines: wet/dry/pan/mix factors, input level, tempo
// units, enabled flag and work buffers. Effects process one engine block (one millisecond)
// of both channels in place.
class TDSPStereoEffect : public TDSPControl {
public:
    TDSPStereoEffect();

    void SetInfo(TDSPRateInfo& Record) override;
    void BuffersChanged() override;
    void ReleaseBuffers() override;
    void Process() override {}
    // The mixing rule; DryNegligible tells the effects to take their wet-only loops.
    void Recalculate() override;

    virtual void TempoChanged();
    virtual void Restart() {}
    virtual void Clear() {}
    virtual void SetTempo(float Value);

    void SetWetGain(float Value);
    void SetDryGain(float Value);
    void SetInvertLeft(bool Value);
    void SetInvertRight(bool Value);
    void SetPan(float Value);
    void SetMix(float Value);
    void SetTempoSync(bool Value);
    void SetEnabled(bool Value);
    // The input is scaled by the product of the two levels. The card layers know them as the
    // volume and its factor, the engines' own interface as the input and master input amounts.
    void SetInputAmount(float Value);
    void SetMasterInputAmount(float Value);
    void SetVolume(float Value) { SetInputAmount(Value); }
    void SetVolumeFactor(float Value) { SetMasterInputAmount(Value); }
    void SetSplitBuffers(bool Value) { SplitBuffers = Value; }

    // One engine block of interleaved frames; without split buffers the block passes unchanged.
    void ProcessInterleaved(const float* Source, float* Destination);

    // Frames of one engine block.
    int32_t BlockFrames() const { return Info->SamplesPerMs; }
    // Milliseconds (or tempo units with tempo sync) to whole samples.
    int32_t LengthToSamples(float Length) const;

    bool Enabled = true;
    bool SplitBuffers = false;
    float Tempo = 120.0f;
    float TempoUnitMs = 5.0f;
    bool TempoSync = false;
    float Mix = 0.4f;
    float Pan = 0.4f;
    float WetLeft = 0.0f;
    float DryLeft = 0.0f;
    float WetRight = 0.0f;
    float DryRight = 0.0f;
    bool InvertLeft = false;
    bool InvertRight = false;
    float WetGain = 0.6f;
    float DryGain = 1.0f;
    float MasterInputAmount = 1.0f;
    float InputAmount = 1.0f;
    float InputLevel = 1.0f;
    float InvSamplesPerMs = 0.0f;
    bool DryNegligible = false;
    dsp::OwnedBlock SplitLeft;
    dsp::OwnedBlock SplitRight;
    dsp::OwnedBlock WorkLeft;
    dsp::OwnedBlock WorkRight;

private:
    bool FTempoApplied = false;
};

namespace dsp {

// A pair of short delay lines that put one channel behind the other by a stereo offset;
// a line of length 1 is the one-sample delay every sample passes.
class OffsetLines {
public:
    static constexpr float kMaxOffsetMs = 254.5f;
    static constexpr float kCapacityMs = 255.0f;

    void Allocate(int32_t SamplesPerMs);
    void Free();
    void Clear();
    // Below 0.05 ms no offset; positive delays the right channel, negative the left.
    void SetOffset(float Ms, int32_t SamplesPerMs);
    float PushLeft(float Value) { return Push(FLeft, FLengthLeft, FPosLeft, Value); }
    float PushRight(float Value) { return Push(FRight, FLengthRight, FPosRight, Value); }
    int32_t LengthLeft() const { return FLengthLeft; }
    int32_t LengthRight() const { return FLengthRight; }
    int32_t Capacity() const { return FCapacity; }

private:
    static float Push(OwnedBlock& Line, int32_t Length, int32_t& Pos, float Value)
    {
        float* d = Line.Data();
        const float out = d[Pos];
        d[Pos] = Value;
        if (++Pos >= Length) Pos = 0;
        return out;
    }

    OwnedBlock FLeft;
    OwnedBlock FRight;
    int32_t FCapacity = 0;
    int32_t FLengthLeft = 1;
    int32_t FLengthRight = 1;
    int32_t FPosLeft = 0;
    int32_t FPosRight = 0;
};

// Zeroes a whole line, spare samples included; a line not allocated is left alone.
void ZeroLine(OwnedBlock& Line);

// Zero for values whose exponent bits are all zero (zero and denormals).
inline float FlushSubnormal(float Value)
{
    uint32_t bits;
    std::memcpy(&bits, &Value, sizeof bits);
    return (bits & 0x7F800000u) == 0 ? 0.0f : Value;
}

} // namespace dsp

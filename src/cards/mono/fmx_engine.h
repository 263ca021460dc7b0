#pragma once

// The FM generator of the mono FM cards: a carrier sine modulated by up to three operators,
// each with its own stage envelope. One engine per voice; the card sets pitches, levels,
// ModOffset and Depth once per block and then runs the engine over its own output block, in
// parts where a controller moves the pitch inside it.

#include <cstdint>

#include "dsp/dsp_control.h"
#include "dsp/dsp_oscillator_node.h"
#include "dsp/env_stages.h"

namespace mono {

// One period of the shared sine table; phases are counted in table samples.
inline constexpr int32_t kFMXTableSize = 65536;
inline constexpr float kFMXPeriod = float(kFMXTableSize);
// Forces the next block to compute an operator increment.
inline constexpr float kFMXPitchUnset = -200000.0f;

// The sine table every engine shares (65536 samples and 100 zeros, 16-byte aligned), built
// on first use. Free only at unit end, when no engine is left.
const float* GetFMXSineTable();
void FreeFMXSineTable();

// Phase increment per sample of a pitch in note units, limited to 0..120 first.
float FMXIncrement(const TDSPRateInfo& Info, float Pitch);

} // namespace mono

struct FMXRender;

class TDSPFMXBAse : public TDSPControl {
    friend struct FMXRender;

public:
    // Frames From..To of a block of N into Buffer.
    using RenderRoutine = void (*)(TDSPFMXBAse& Self, float* Buffer, int32_t From, int32_t To, int32_t N);

    TDSPFMXBAse();
    ~TDSPFMXBAse() override;

    void SetInfo(TDSPRateInfo& Record) override;
    void ProcessBlock() override { ProcessInPlace(OutputBlock); }
    void ProcessInPlace(float* Buffer) override;
    // Frames From..To of the output block, at the pitches set before: the block's first part
    // steps the operator envelopes, and the depth ramps run on across its parts.
    void ProcessPart(int32_t From, int32_t To);
    // The same from a frame inside the block where the voice has just let the operator
    // envelopes go: they step again there, and the depth ramps turn from where they stand
    // toward the released depths over the rest of the block.
    void ProcessReleasedPart(int32_t From, int32_t To);
    // The same where only ModOffset changed at From: the depth ramps turn toward the new depths.
    void ProcessTurnedPart(int32_t From, int32_t To);

    virtual void Reset() {}
    virtual void SelectAlgorithm() {}
    virtual void SetMode(int32_t Value);

    void SetPitch(float Note);
    void SetOperator1Pitch(float Note) { SetOperatorPitch(0, Note); }
    void SetOperator2Pitch(float Note) { SetOperatorPitch(1, Note); }
    void SetOperator3Pitch(float Note) { SetOperatorPitch(2, Note); }

    // Seven stages, long-stage mode, as the voice envelopes.
    static void SetupEnvelopeStages(TEnvStages& Envelope);

    float CachedOpPitch[3] = {mono::kFMXPitchUnset, mono::kFMXPitchUnset, mono::kFMXPitchUnset};
    float OpPitch[3] = {};
    float BlockRecip = 1.0f / 44.0f;
    float CarrierPhase = 0.0f;
    float CarrierIncrement = 0.0f;
    float LastOutput = 0.0f;
    float Feedback = 0.0f;
    const float* SineTable = nullptr;
    int32_t Mode = 0;
    uint8_t Multiplicative = 0;
    RenderRoutine Render = nullptr;
    float CarrierPitch = 0.0f;
    uint8_t PitchDirty = 1;
    TEnvStages OperatorEnvelope[3];
    float OpEnvToLevel[3] = {};
    float OpEnvToPitch[3] = {};
    float ModOffset = 0.0f;
    float Depth = 0.0f;
    float OutputLevel = 1.0f;
    float OpLevel[3] = {};
    // Where a part that ended inside the block left the depth ramps.
    float PartDepth[3] = {}, PartStep[3] = {}, PartTarget[3] = {};
    // The part being rendered steps the envelopes again and turns the ramps (1,
    // ProcessReleasedPart) or only turns the ramps (2, ProcessTurnedPart).
    uint8_t Restep = 0;

protected:
    // Frames From..To of a block of N into Buffer.
    virtual void RenderPart(float* Buffer, int32_t From, int32_t To, int32_t N) = 0;
    void SetOperatorPitch(int32_t Index, float Note);
    // Depth operator k reaches at the end of this block, for the mode's scale.
    float TargetDepth(int32_t Index, float Scale) const;
    float Read(float Phase) const;
    // Samples this engine may render into Buffer now.
    int32_t Count(const float* Buffer) const;
};

class TDSPFMX : public TDSPFMXBAse {
public:
    TDSPFMX();

    void Reset() override;
    void SelectAlgorithm() override;

    void ClearPhases();
    // Legato: continue another engine's phases and depths; increments stay this engine's own.
    void CopyPhases(const TDSPFMX& Other);

    float OpOutput[3] = {};
    float OpPhase[3] = {};
    float OpIncrement[3] = {};
    float OpDepth[3] = {};
    float Matrix[16] = {};

protected:
    void RenderPart(float* Buffer, int32_t From, int32_t To, int32_t N) override;
};

class TDSPFMX1 : public TDSPFMXBAse {
    friend struct FMXRender;

public:
    TDSPFMX1();

    void SetInfo(TDSPRateInfo& Record) override;
    void Reset() override;
    void SelectAlgorithm() override;

    float ModDepth1 = 0.0f;
    TDSPOscillator Modulator1;

protected:
    void RenderPart(float* Buffer, int32_t From, int32_t To, int32_t N) override;
    virtual int32_t ModulatorCount() const { return 1; }
    TDSPOscillator* Modulators[2] = {&Modulator1, nullptr};
    float* ModDepths[2] = {&ModDepth1, nullptr};
};

class TDSPFMX2 : public TDSPFMX1 {
public:
    TDSPFMX2();

    void Reset() override;

    float ModDepth2 = 0.0f;
    TDSPOscillator Modulator2;

protected:
    int32_t ModulatorCount() const override { return 2; }
};

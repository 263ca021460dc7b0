#pragma once

#include <cstdint>
#include <memory>

#include "dsp/rate_info.h"

namespace dsp {
class BlockPart;
}

// Root of every DSP object: knows its rate record and may own an input and an output block.
class TDSPBaseControl {
public:
    TDSPBaseControl();
    virtual ~TDSPBaseControl();
    TDSPBaseControl(const TDSPBaseControl&) = delete;
    TDSPBaseControl& operator=(const TDSPBaseControl&) = delete;

    virtual void SetBuffered(bool Value);
    virtual void AllocBuffers();
    virtual void FreeBuffers();
    virtual void SetInfo(TDSPRateInfo& Record);
    virtual void BuffersChanged();
    virtual void ReleaseBuffers();
    virtual void ResetBuffers();
    // Block -1 means one millisecond at Rate.
    virtual void SetSampleRate(int32_t Rate, int32_t Block);
    virtual void ClearBuffers();

    // Takes the own blocks From holds (From is left with none): a successor of the same record
    // needs no allocation.
    void TakeBlocks(TDSPBaseControl& From);

    TDSPRateInfo* CreatePrivateInfo();
    void FollowSharedInfo() { FollowShared = true; }
    // Moves Stored toward Target by one millisecond step; returns the per-sample ramp increment.
    float SmoothValue(float& Stored, float& RampStart, float Target) const;

    // Samples of data the own blocks hold (their spare samples not counted); unlimited when
    // the node owns none. Render loops over own blocks stop here, so a record that grew
    // after the blocks were allocated cannot make them write past the blocks.
    int32_t BlockCapacity() const { return FBlockCapacity; }
    // The block length a render over the own blocks may use now.
    int32_t RenderBlockLength() const
    {
        return Info->BlockLength < FBlockCapacity ? Info->BlockLength : FBlockCapacity;
    }
    // Samples a one-millisecond render may write into Buffer: capped for the own blocks.
    int32_t MsLengthFor(const float* Buffer) const
    {
        const bool own = Buffer == OutputBlock || Buffer == InputBlock;
        return own && FBlockCapacity < Info->SamplesPerMs ? FBlockCapacity : Info->SamplesPerMs;
    }

    std::unique_ptr<TDSPRateInfo> PrivateInfo;
    void* InputBlockRaw = nullptr;
    void* OutputBlockRaw = nullptr;
    bool Buffered = false;
    bool FollowShared = false;
    int32_t RunPosition = -1;
    float* InputBlock = nullptr;
    float* OutputBlock = nullptr;
    TDSPRateInfo* Info = &DefaultRateInfo;

private:
    friend class dsp::BlockPart;
    static constexpr int32_t kUnlimited = INT32_MAX;
    int32_t FBlockCapacity = kUnlimited;
};

namespace dsp {

// While it lives, a render over the node's own blocks covers only Count samples from From: the
// block is rendered in parts where a value changes inside it.
class BlockPart {
public:
    BlockPart(TDSPBaseControl& Node, int32_t From, int32_t Count)
        : Node(Node), Input(Node.InputBlock), Output(Node.OutputBlock), Capacity(Node.FBlockCapacity)
    {
        if (Input) Node.InputBlock = Input + From;
        if (Output) Node.OutputBlock = Output + From;
        Node.FBlockCapacity = Count < Capacity - From ? Count : Capacity - From;
    }
    ~BlockPart()
    {
        Node.InputBlock = Input;
        Node.OutputBlock = Output;
        Node.FBlockCapacity = Capacity;
    }
    BlockPart(const BlockPart&) = delete;
    BlockPart& operator=(const BlockPart&) = delete;

private:
    TDSPBaseControl& Node;
    float* Input;
    float* Output;
    int32_t Capacity;
};

} // namespace dsp

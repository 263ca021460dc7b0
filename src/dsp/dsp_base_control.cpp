#include "dsp/dsp_base_control.h"

#include <cmath>
#include <cstring>

#include "foundation/system_utils.h"

TDSPBaseControl::TDSPBaseControl() { ResetBuffers(); }

TDSPBaseControl::~TDSPBaseControl()
{
    ReleaseBuffers();
    FreeBuffers();
}

void TDSPBaseControl::SetBuffered(bool Value) { Buffered = Value; }

void TDSPBaseControl::AllocBuffers()
{
    if (!Buffered) return;
    // A millisecond render writes SamplesPerMs samples into the own blocks, so they hold at
    // least that many even when the block is set shorter than a millisecond.
    const int32_t data = Info->BlockLength > Info->SamplesPerMs ? Info->BlockLength : Info->SamplesPerMs;
    const int32_t bytes = (data + kBlockSpareSamples) * 4 + 32;
    void* aligned = nullptr;
    InputBlock = static_cast<float*>(AllocAligned16(InputBlockRaw, aligned, bytes));
    OutputBlock = static_cast<float*>(AllocAligned16(OutputBlockRaw, aligned, bytes));
    FBlockCapacity = data;
}

void TDSPBaseControl::FreeBuffers()
{
    void* inAligned = InputBlock;
    void* outAligned = OutputBlock;
    FreeAligned16(InputBlockRaw, inAligned);
    FreeAligned16(OutputBlockRaw, outAligned);
    InputBlock = nullptr;
    OutputBlock = nullptr;
    FBlockCapacity = kUnlimited;
}

void TDSPBaseControl::TakeBlocks(TDSPBaseControl& From)
{
    FreeBuffers();
    InputBlockRaw = From.InputBlockRaw;
    OutputBlockRaw = From.OutputBlockRaw;
    InputBlock = From.InputBlock;
    OutputBlock = From.OutputBlock;
    FBlockCapacity = From.FBlockCapacity;
    From.ResetBuffers();
    Buffered = FBlockCapacity != kUnlimited;
    ClearBuffers();
}

void TDSPBaseControl::SetInfo(TDSPRateInfo& Record)
{
    RunPosition = -1;
    if (PrivateInfo) {
        if (&Record != PrivateInfo.get()) *PrivateInfo = Record;
        Info = PrivateInfo.get();
    } else if (FollowShared) {
        Info = &Record;
    } else {
        // Only the rate is taken, with the values derived from it alone; the block and
        // millisecond counts stay, as the nodes sharing the record sized their buffers by them.
        // A value it holds already is not written again: the record may be one that playing
        // cards read (the process default), and a voice built on the window thread would race them.
        const auto take = [](auto& to, auto from) {
            if (to != from) to = from;
        };
        take(Info->SampleRate, Record.SampleRate);
        take(Info->InvSampleRate, Record.InvSampleRate);
        take(Info->HalfRate, Record.HalfRate);
        take(Info->QuarterRate, Record.QuarterRate);
        take(Info->RateScale, Record.RateScale);
    }
    BuffersChanged();
    ClearBuffers();
}

void TDSPBaseControl::BuffersChanged() {}

void TDSPBaseControl::ReleaseBuffers() {}

void TDSPBaseControl::ResetBuffers()
{
    InputBlockRaw = nullptr;
    OutputBlockRaw = nullptr;
    InputBlock = nullptr;
    OutputBlock = nullptr;
    FBlockCapacity = kUnlimited;
}

void TDSPBaseControl::SetSampleRate(int32_t Rate, int32_t Block)
{
    if (Block == -1) Block = MakeRateInfo(Rate, 1).SamplesPerMs;
    BuildRateInfo(*Info, Rate, Block);
    SetInfo(*Info);
}

void TDSPBaseControl::ClearBuffers()
{
    if (FBlockCapacity == kUnlimited) return;
    const size_t bytes = static_cast<size_t>(FBlockCapacity + kBlockSpareSamples) * sizeof(float);
    if (InputBlock) std::memset(InputBlock, 0, bytes);
    if (OutputBlock) std::memset(OutputBlock, 0, bytes);
}

TDSPRateInfo* TDSPBaseControl::CreatePrivateInfo()
{
    PrivateInfo = std::make_unique<TDSPRateInfo>(MakeRateInfo(kDefaultSampleRate, kDefaultBlockLength));
    Info = PrivateInfo.get();
    return Info;
}

float TDSPBaseControl::SmoothValue(float& Stored, float& RampStart, float Target) const
{
    const float diff = Target - Stored;
    const float a = std::fabs(diff);
    if (a < 0.01f) {
        Stored = Target;
        RampStart = Target;
        return 0.0f;
    }
    const float old = Stored;
    const float next = a <= 0.8f ? old + diff * (1.0f - a) : old + diff * 0.2f;
    RampStart = old;
    Stored = next;
    return (next - old) / static_cast<float>(Info->SamplesPerMs);
}

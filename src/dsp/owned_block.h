#pragma once

#include <cstdint>
#include <utility>

#include "dsp/rate_info.h"
#include "foundation/system_utils.h"

namespace dsp {

// Data samples a node's own blocks hold for a record: like the base node's blocks, at least
// one millisecond so a millisecond render fits.
inline int32_t OwnBlockSamples(const TDSPRateInfo& Info)
{
    return Info.BlockLength > Info.SamplesPerMs ? Info.BlockLength : Info.SamplesPerMs;
}

// A zeroed, 16-byte aligned block with the spare samples behind it; freed when it goes.
class OwnedBlock {
public:
    OwnedBlock() = default;
    ~OwnedBlock() { Free(); }
    OwnedBlock(const OwnedBlock&) = delete;
    OwnedBlock& operator=(const OwnedBlock&) = delete;
    OwnedBlock(OwnedBlock&& Other) noexcept
        : FRaw(std::exchange(Other.FRaw, nullptr)), FData(std::exchange(Other.FData, nullptr)),
          FSamples(std::exchange(Other.FSamples, 0))
    {
    }
    OwnedBlock& operator=(OwnedBlock&& Other) noexcept
    {
        if (this != &Other) {
            Free();
            FRaw = std::exchange(Other.FRaw, nullptr);
            FData = std::exchange(Other.FData, nullptr);
            FSamples = std::exchange(Other.FSamples, 0);
        }
        return *this;
    }

    // Samples is the data length; the spare samples come on top.
    float* Allocate(int32_t Samples)
    {
        Free();
        void* aligned = nullptr;
        FSamples = Samples + kBlockSpareSamples;
        FData = static_cast<float*>(AllocAligned16(FRaw, aligned, FSamples * 4));
        return FData;
    }
    void Free()
    {
        void* aligned = FData;
        FreeAligned16(FRaw, aligned);
        FData = nullptr;
        FSamples = 0;
    }
    float* Data() const { return FData; }
    // Every sample the block holds, spare samples included.
    int32_t Samples() const { return FSamples; }

private:
    void* FRaw = nullptr;
    float* FData = nullptr;
    int32_t FSamples = 0;
};

} // namespace dsp

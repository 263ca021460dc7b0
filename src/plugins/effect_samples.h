#pragma once

// The effects' sample cache: (group, index) pairs of the sample wave lists resolved to
// samples of one sampler bank. The sampler owns the banks; the cache reaches them through
// a provider, and without one every lookup finds nothing (oscillators then play a sine).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cards {

inline constexpr int32_t kEffectGroupCount = 4;
inline constexpr int32_t kEffectSamplesPerGroup = 128;

struct EffectSampleData {
    int16_t Channels = 0;
    int16_t BitsPerSample = 0;
    int32_t SampleRate = 0;
    const int16_t* Pcm = nullptr;
};

// The fields of a bank sample that an oscillator reads.
struct EffectSample {
    int32_t LoopStart = 0;
    int32_t LoopEnd = 0;
    int32_t Length = 0; // frames
    uint32_t HeaderValue = 0;
    uint8_t RootKey = 60;
    uint8_t Loop = 0;
    int8_t PitchCorrection = 0;
    std::string Name;
    const EffectSampleData* Data = nullptr;
};

// What the cache needs of the process's sampler. Samples it hands out must live as long
// as the process (banks the cache acquired are never released).
class EffectBankProvider {
public:
    virtual ~EffectBankProvider() = default;
    virtual int32_t LoadedBankCount() = 0;
    virtual void LoadDefaultBank(std::string_view Resource) = 0;
    // Root bank number of the bank of that file, loading it when needed; -1 on failure.
    virtual int32_t AcquireBank(const std::string& FileName) = 0;
    // The sample list of the bank with that root number; nullptr for no bank or no list.
    virtual const std::vector<EffectSample>* SampleList(int32_t Bank) = 0;
};

// Installs the provider (nullptr: none) and forgets every cached bank number and sample,
// since they belonged to the previous provider.
void SetEffectBankProvider(EffectBankProvider* Provider);
// Test seam: the provider set last, read back by the start-up check.
EffectBankProvider* InstalledEffectBankProvider();

} // namespace cards

const cards::EffectSample* GetEffectSample(int32_t Group, int32_t Index);
const cards::EffectSample* FindEffectSample(int32_t Group, std::string_view Name);
int32_t EffectBankNumber(int32_t Group);
void LoadEffectSampleBank();

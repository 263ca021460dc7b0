#pragma once

// The effects' sample bank served from a sampler of its own: no window edits or closes its
// banks, so the samples the effects' cache hands out live as long as this object.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugins/effect_samples.h"

class TSampler;
class TSamplerBank;

namespace smp {

class SamplerEffectBanks : public cards::EffectBankProvider {
public:
    SamplerEffectBanks();
    ~SamplerEffectBanks() override;

    int32_t LoadedBankCount() override;
    void LoadDefaultBank(std::string_view Resource) override;
    // The program ships no bank of its own: in place of a missing file it makes one whose
    // samples carry the names the wave lists look for.
    int32_t AcquireBank(const std::string& FileName) override;
    const std::vector<cards::EffectSample>* SampleList(int32_t Bank) override;

private:
    struct Listed {
        std::vector<cards::EffectSampleData> Data;
        std::vector<cards::EffectSample> Samples;
    };
    void ListSamples(int32_t Bank);
    int32_t MakeGeneratedBank();

    std::unique_ptr<TSampler> sampler_;
    std::map<std::string, int32_t> acquired_; // by the file that was asked for
    // Made when a bank is acquired, on the window thread, never while an oscillator looks.
    std::map<int32_t, Listed> lists_;
};

// Fills the bank with one generated sample for each name of the four sample wave lists: the
// looping lists a tone of one period over many, in tune at the sample's root key once the
// list's tuning is applied; the drum and effect lists short decaying one-shots.
void GenerateEffectSamples(TSamplerBank& Bank);

} // namespace smp

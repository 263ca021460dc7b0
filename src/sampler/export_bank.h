#pragma once

// The sampler's side of the song's sample-selection export: the exported keys become the
// samples and zones of an instrument of one loaded bank.

#include <cstdint>
#include <memory>
#include <string>

#include "playback/audio_export.h"

class TSampler;
class TSamplerBank;
class TSBInstrument;

namespace smp {

class ExportBank : public song::ExportSamplerBank {
public:
    ExportBank(TSampler& Sampler, TSamplerBank& Bank) : sampler_(Sampler), bank_(Bank) {}
    void AddInstrument(const std::string& Name) override;
    bool AddSampleZone(const std::string& FileName, int32_t LowKey, int32_t HighKey, int32_t RootKey) override;
    void MarkModified() override;

private:
    TSampler& sampler_;
    TSamplerBank& bank_;
    TSBInstrument* instrument_ = nullptr;
};

// The loaded bank of the sampler with that root MIDI bank number, made (own format) when there
// is none; null when no bank can be made. The answer lives until the next call.
ExportBank* ExportBankOf(TSampler& Sampler, int32_t MidiBank);

} // namespace smp

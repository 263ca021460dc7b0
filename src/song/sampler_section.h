#pragma once

// The sampler's section of a project file: the loaded banks as (root MIDI bank number, file
// name). The song reaches the project's sampler through TSamplerSection; until one is linked
// it keeps the list in a TSamplerSectionList and writes it back without loading any bank.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/streams.h"

struct TSamplerBankEntry {
    int16_t Number = 0;
    std::string FileName;
    friend bool operator==(const TSamplerBankEntry&, const TSamplerBankEntry&) = default;
};

// The song's view of a sampler's bank list.
class TSamplerSection {
public:
    virtual ~TSamplerSection() = default;
    virtual void Write(TStream& s) const = 0;
    // A damaged section throws EReadError and changes nothing.
    virtual void Read(TStream& s) = 0;
    // The older bundles' form, with each bank's own data embedded.
    virtual void ReadEmbedded(TStream& s) = 0;
    virtual bool IsModified() const = 0;
    // False when the user cancelled.
    virtual bool QuerySaveBanks() = 0;
    virtual void Clear() = 0;
};

// The one byte form of the section: a signed 16-bit count patched after the entries, then per
// bank its number and trimmed name. The reader bounds the count by the bytes left and throws
// EReadError on a damaged section.
void WriteSamplerSectionEntries(TStream& s, const std::vector<TSamplerBankEntry>& banks);
std::vector<TSamplerBankEntry> ReadSamplerSectionEntries(TStream& s);

class TSamplerSectionList : public TSamplerSection {
public:
    void Write(TStream& s) const override { WriteSamplerSectionEntries(s, Banks); }
    void Read(TStream& s) override { Banks = ReadSamplerSectionEntries(s); }
    // Only the sampler knows the embedded banks' data, so a bundle that holds banks is refused.
    void ReadEmbedded(TStream& s) override;
    bool IsModified() const override { return false; }
    bool QuerySaveBanks() override { return true; }
    void Clear() override { Banks.clear(); }

    std::vector<TSamplerBankEntry> Banks;
};

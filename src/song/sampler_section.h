#pragma once

// The sampler's section of a project file: the loaded banks as (root MIDI bank number, file
// name). It keeps the list and writes it back without loading any bank.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/streams.h"

struct TSamplerBankEntry {
    int16_t Number = 0;
    std::string FileName;
    friend bool operator==(const TSamplerBankEntry&, const TSamplerBankEntry&) = default;
};

class TSamplerBanks {
public:
    void Write(TStream& s) const;
    // Replaces the list; a damaged section throws EReadError and leaves it as it was.
    void Read(TStream& s);
    // The older bundles' form, with each bank's own data embedded; only the sampler knows
    // that data, so a bundle that holds banks is refused here.
    void ReadEmbedded(TStream& s);
    bool IsModified() const { return false; }
    bool QuerySaveBanks() { return true; }
    void Clear() { Banks.clear(); }

    std::vector<TSamplerBankEntry> Banks;
};

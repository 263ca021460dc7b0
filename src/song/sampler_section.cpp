#include "song/sampler_section.h"

#include "foundation/stream_helpers.h"

namespace {
// Number and an empty Str16.
constexpr int64_t kMinEntry = 2 + 2;
} // namespace

void TSamplerBanks::Write(TStream& s) const
{
    // The count is patched after the entries, as the sampler writes only loaded banks.
    const int64_t countAt = s.Position();
    WriteInt16(s, 0);
    int16_t written = 0;
    for (const TSamplerBankEntry& b : Banks) {
        if (written == INT16_MAX) break;
        WriteInt16(s, b.Number);
        WriteTrimmedStr16(s, b.FileName);
        ++written;
    }
    const int64_t end = s.Position();
    s.SetPosition(countAt);
    WriteInt16(s, written);
    s.SetPosition(end);
}

void TSamplerBanks::Read(TStream& s)
{
    const int16_t count = ReadInt16(s);
    if (count < 0 || int64_t(count) * kMinEntry > s.Remaining()) throw EReadError("sampler bank count out of range");
    std::vector<TSamplerBankEntry> read(static_cast<size_t>(count));
    for (TSamplerBankEntry& b : read) {
        b.Number = ReadInt16(s);
        b.FileName = ReadStr16(s);
    }
    Banks = std::move(read);
}

void TSamplerBanks::ReadEmbedded(TStream& s)
{
    const int32_t count = ReadCount(s, kMinEntry, "embedded sampler banks");
    if (count > 0) throw EReadError("this bundle embeds sampler banks, which cannot be read here");
    Banks.clear();
}

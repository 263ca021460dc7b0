/*
 * Writes and reads the sampler's bank list as a count followed by number and name pairs, so both
 * functions must keep the same field order. The embedded form succeeds with an empty list and
 * refuses one that holds banks.
 */
#include "song/sampler_section.h"

#include "foundation/stream_helpers.h"

namespace {
// Number and an empty Str16.
constexpr int64_t kMinEntry = 2 + 2;
} // namespace

void WriteSamplerSectionEntries(TStream& s, const std::vector<TSamplerBankEntry>& banks)
{
    const int64_t countAt = s.Position();
    WriteInt16(s, 0);
    int16_t written = 0;
    for (const TSamplerBankEntry& b : banks) {
        // The count is a signed 16-bit value, so banks past the first 32767 are left out.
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

std::vector<TSamplerBankEntry> ReadSamplerSectionEntries(TStream& s)
{
    const int16_t count = ReadInt16(s);
    // Checked before the vector is sized: 3 banks need at least 12 bytes left.
    if (count < 0 || int64_t(count) * kMinEntry > s.Remaining()) throw EReadError("sampler bank count out of range");
    std::vector<TSamplerBankEntry> read(static_cast<size_t>(count));
    for (TSamplerBankEntry& b : read) {
        b.Number = ReadInt16(s);
        b.FileName = ReadStr16(s);
    }
    return read;
}

void TSamplerSectionList::ReadEmbedded(TStream& s)
{
    const int32_t count = ReadCount(s, kMinEntry, "embedded sampler banks");
    if (count > 0) throw EReadError("this bundle embeds sampler banks, which cannot be read here");
    Banks.clear();
}

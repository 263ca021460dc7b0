/*
 * Stores raw tool records in a preset list by name and copies them back out.
 */
#include "seqtools/preset_records.h"

#include <algorithm>

namespace tools {

void PutPresetRecord(PresetList& presets, std::span<const uint8_t> record, const std::string& name)
{
    PresetRecord r;
    r.Bytes.assign(record.begin(), record.end());
    // The name goes into the copied bytes, so the caller's record stays unchanged.
    SetFieldName(r.Bytes.data(), name);
    const int32_t at = presets.Find(name);
    if (at >= 0)
        presets.Records[std::size_t(at)] = std::move(r);
    else
        presets.Records.push_back(std::move(r));
}

bool TakePresetRecord(const PresetList& presets, const std::string& wanted, std::span<uint8_t> record,
                      std::string& name)
{
    const int32_t at = presets.Find(wanted);
    if (at < 0) return false;
    const auto& bytes = presets.Records[std::size_t(at)].Bytes;
    // The shorter size wins: a short preset leaves the record's tail as it was, a long one is cut.
    std::copy_n(bytes.begin(), std::min(bytes.size(), record.size()), record.begin());
    name = presets.NameOf(std::size_t(at));
    return true;
}

} // namespace tools

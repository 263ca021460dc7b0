/*
 * Reads the preset list from a stream: a count, then for each preset a fixed name field, a 16-bit
 * number of values and the 32-bit values. Load turns a read error into false and an empty list,
 * while LoadFromStream called directly throws and leaves the old list as it was.
 */
#include "seqtools/soundfont_presets.h"

#include <algorithm>

#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "platform/path_lookup.h"

namespace {
constexpr int64_t kNameField = 65; // a length byte and up to 64 characters
// The smallest preset is a name and a value count of 0, 67 bytes.
constexpr int64_t kMinPreset = kNameField + 2;
} // namespace

bool TSoundFontPresetFile::Load(const std::string& fileName)
{
    // A missing file counts as success and keeps the current list.
    if (!plat::FileExists(fileName)) return true;
    Clear();
    try {
        TFileStream s(fileName, fmOpenRead);
        LoadFromStream(s);
    } catch (const std::exception&) {
        Clear();
        return false;
    }
    return true;
}

void TSoundFontPresetFile::LoadFromStream(TStream& s)
{
    std::vector<TSoundFontPreset> read;
    const int32_t count = ReadCount(s, kMinPreset, "SoundFont preset count");
    read.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        TSoundFontPreset preset;
        preset.Name = ReadShortStrField(s, kNameField);
        const int16_t values = ReadInt16(s);
        // Checked before the resize, so a damaged count cannot request more than the stream holds:
        // 100 values need 400 bytes left.
        if (values < 0 || values * int64_t(sizeof(int32_t)) > s.Size() - s.Position())
            throw EReadError("SoundFont preset values");
        preset.Values.resize(size_t(values));
        for (int32_t& v : preset.Values)
            v = ReadInt32(s);
        read.push_back(std::move(preset));
    }
    Presets = std::move(read);
}

bool TSoundFontPresetFile::Delete(const std::string& name)
{
    // Only the first match is removed; a later preset of the same name stays.
    const auto it = std::find_if(Presets.begin(), Presets.end(), [&](const auto& p) { return p.Name == name; });
    if (it == Presets.end()) return false;
    Presets.erase(it);
    return true;
}

#pragma once

// Named presets of the sequencer's editing tools: one small file per preset in a folder per
// tool (the tag, then the record), and the one-time conversion of the older one-file stores.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tools {

enum class PresetKind { Criteria, Randomizer, RhythmQuantize, NoteTable, Chords, Quantize, Harmony };

struct PresetKindInfo {
    const char* Folder;     // under "SeqPresets/"
    const char* Tag;        // four characters before each preset file's record
    std::size_t RecordSize; // 0: a record with a counted list of steps
    const char* Store;      // the older store, in the configuration folder
    const char* Magic;
    bool ExactNames; // Delete compares names with case
};
const PresetKindInfo& KindInfo(PresetKind kind);

// One preset as stored in its file, after the tag. Randomizer presets also carry 12 bytes
// that only the older store keeps.
struct PresetRecord {
    std::vector<uint8_t> Bytes;
    std::array<uint8_t, 12> Extra{};
};

// Name field: a length byte and up to 64 characters.
inline constexpr std::size_t kPresetNameField = 65;
std::string FieldName(const uint8_t* field);
void SetFieldName(uint8_t* field, const std::string& name);

class PresetList {
public:
    explicit PresetList(PresetKind kind) : FKind(kind) {}
    virtual ~PresetList() = default;

    PresetKind Kind() const { return FKind; }
    // "<data folder>/SeqPresets/<tool>/"; empty while no data folder is set.
    std::string Folder() const;
    void Clear();
    // Empty path: appends every preset file of the tool folder that carries the tool's tag
    // (callers Clear first). A path: replaces the list by an older store's records; false
    // when the store is foreign or damaged (the whole records before the damage are kept).
    bool Load(const std::string& path = {});
    // Writes the first Count records, one file each; false when any write failed.
    bool WriteFiles(const std::string& folder);

    std::string NameOf(std::size_t index) const;
    std::string FileNameOf(const PresetRecord& record) const;
    // The first record whose name matches without regard to case (and whose tool fits, for
    // criteria presets); -1 when none.
    int32_t Find(const std::string& name, int32_t tool = -1) const;

    std::vector<PresetRecord> Records;
    int32_t Count = 0;

protected:
    // Empty path: every record to its file in the tool folder. A path: one older store.
    bool SaveImpl(const std::string& path);
    bool DeleteImpl(const std::string& name, int32_t tool);

private:
    bool LoadFolder();
    bool LoadStore(const std::string& path);
    std::size_t NameOffset() const;

    PresetKind FKind;
};

// Removes the older store of the kind once its presets are in the tool folder. False when a
// preset file could not be written; the store is then kept for the next start.
bool ConvertLegacyStore(PresetKind kind);
// Every kind, in the order the program converts them at start-up.
void ConvertLegacyStores();

} // namespace tools

class TEventRangerFile : public tools::PresetList {
public:
    TEventRangerFile() : PresetList(tools::PresetKind::Criteria) {}
    bool Save(const std::string& path = {}) { return SaveImpl(path); }
    // The preset of that tool with exactly that name.
    bool Delete(int32_t tool, const std::string& name) { return DeleteImpl(name, tool); }
};

class TRandomizerFile : public tools::PresetList {
public:
    TRandomizerFile() : PresetList(tools::PresetKind::Randomizer) {}
};

class TRhythmQuantizeFile : public tools::PresetList {
public:
    TRhythmQuantizeFile() : PresetList(tools::PresetKind::RhythmQuantize) {}
};

// The remaining four differ only in their kind.
template <tools::PresetKind K> class TNamedPresetFile : public tools::PresetList {
public:
    TNamedPresetFile() : PresetList(K) {}
    bool Save(const std::string& path = {}) { return SaveImpl(path); }
    bool Delete(const std::string& name) { return DeleteImpl(name, -1); }
};
using TNoteTableFile = TNamedPresetFile<tools::PresetKind::NoteTable>;
using TChordFile = TNamedPresetFile<tools::PresetKind::Chords>;
using TQuantizeFile = TNamedPresetFile<tools::PresetKind::Quantize>;
using THarmonyFile = TNamedPresetFile<tools::PresetKind::Harmony>;

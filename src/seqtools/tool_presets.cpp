/*
 * Loads, saves, finds and deletes the sequencer tools' presets, kept as raw records whose layout
 * depends on the preset kind. Loading from either source, the folder of single files or an older
 * store, goes through TakeRecord, which measures a record, checks that it is whole and corrects
 * its chord count. Both ways of writing go through StoredBytes, which blanks the ranges that are
 * stored as zero. Conversion joins the two forms: it loads a store, writes one file per record,
 * and removes the store after the writes succeed.
 */
#include "seqtools/tool_presets.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/stream_helpers.h"
#include "platform/atomic_file.h"
#include "platform/log.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"

namespace tools {
namespace {

// Indexed by the numeric value of PresetKind, so the rows must stay in the order of that enum. The
// two kinds with size 0 are the ones StepsOf knows; TakeRecord works out their size from the step
// count.
constexpr PresetKindInfo kKinds[] = {
    {"EventFilter", "ElDf", 2916, "Config/envLimit.env", "ZQRVEVTL", true},
    {"Random", "RnDf", 0, "Config/envRandomizer.env", "ZQRVRNDZ", false},
    {"RhythmQuantize", "RqEf", 0, "Config/envRhythm.rhm", "ZQRVRQUA", false},
    {"NoteTable", "NtBf", 217, "Config/envNoteTable.env", "ZQRVNTBL", false},
    {"Chords", "ChDf", 2632, "Config/envChords.env", "ZQRVCHRD", true},
    {"Quantize", "QtZf", 128, "Config/envQuantize.env", "ZQRVQUAN", false},
    {"Harmony", "HmYf", 99, "Config/envHarmony.env", "ZQRVHMNY", false},
};

constexpr std::size_t kTagSize = 4;
constexpr std::size_t kMagicSize = 8;
constexpr std::size_t kVersionSize = 4;
constexpr std::string_view kStoreVersion = "3.01";
constexpr std::size_t kStepSize = 12;
constexpr std::size_t kMaxNameLength = 64;
constexpr int32_t kMaxChords = 32;

// Where the chord count lies in the records that hold a chord sequence.
constexpr std::size_t kChordCountInChords = 68;
constexpr std::size_t kChordCountInCriteria = 316;

// Layout of the two records with steps: name, the fixed blocks, the step count inside the
// last block, and the ranges the stored form always writes as zero.
struct StepLayout {
    std::size_t Fixed;     // bytes before the steps
    std::size_t StepCount; // offset of the 32-bit step count
    std::size_t ZeroFrom[2], ZeroTo[2];
};
// In numbers: the steps start at byte 253, their count is at 229, and bytes 209 to 220 and 237 to
// 252 are written as zero.
constexpr StepLayout kRandomizer{65 + 156 + 32, 65 + 156 + 8, {65 + 144, 65 + 156 + 16}, {65 + 156, 65 + 156 + 32}};
// Here the steps start at byte 97 and their count is at 73. There is one range to blank, 81 to 96,
// so it is entered twice to fill both slots; the second fill changes nothing.
constexpr StepLayout kRhythm{65 + 32, 65 + 8, {65 + 16, 65 + 16}, {65 + 32, 65 + 32}};

const StepLayout* StepsOf(PresetKind kind)
{
    if (kind == PresetKind::Randomizer) return &kRandomizer;
    if (kind == PresetKind::RhythmQuantize) return &kRhythm;
    return nullptr;
}

// Takes one record from the bytes at pos; false, with pos unchanged, when they do not hold it whole.
bool TakeRecord(PresetKind kind, std::string_view bytes, std::size_t& pos, bool withExtra, PresetRecord& out)
{
    // The min keeps the unsigned subtraction from wrapping to a huge value if pos lies past the
    // end.
    const std::size_t left = bytes.size() - std::min(pos, bytes.size());
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + pos;
    std::size_t size = KindInfo(kind).RecordSize;
    if (const StepLayout* steps = StepsOf(kind)) {
        if (left < steps->Fixed) return false;
        const uint64_t count = LoadLE32(p + steps->StepCount);
        // Dividing the remaining bytes avoids a product that a damaged count could make enormous.
        // With 121 bytes left and 97 fixed, 24 / 12 allows two steps, so a count of 3 is refused.
        if (count > (left - steps->Fixed) / kStepSize) return false; // before any allocation
        size = steps->Fixed + std::size_t(count) * kStepSize;
    }
    const std::size_t extra = withExtra && kind == PresetKind::Randomizer ? out.Extra.size() : 0;
    if (left < size + extra) return false;
    out.Bytes.assign(p, p + size);
    // Records read without the extra bytes get zeros, which SaveImpl then writes when it makes a
    // Randomizer store.
    out.Extra.fill(0);
    std::copy_n(p + size, extra, out.Extra.begin());
    pos += size + extra;

    // Offset 0 serves as "no chord count", which works because neither real offset is 0.
    const std::size_t at = kind == PresetKind::Chords     ? kChordCountInChords
                           : kind == PresetKind::Criteria ? kChordCountInCriteria
                                                          : 0;
    if (at != 0) { // a chord count outside 1..32 would index past the chords
        const auto stored = int32_t(LoadLE32(&out.Bytes[at]));
        // The count is read as signed, so 0 and FFFFFFFF both become 1, while 40 becomes 32. The
        // correction is made in the record in memory; the file keeps its value until the preset is
        // written again.
        StoreLE32(&out.Bytes[at], uint32_t(std::clamp(stored, 1, kMaxChords)));
    }
    return true;
}

std::vector<uint8_t> StoredBytes(PresetKind kind, const PresetRecord& record)
{
    // Works on a copy, so saving does not blank anything in the record the caller still holds.
    std::vector<uint8_t> bytes = record.Bytes;
    if (const StepLayout* steps = StepsOf(kind))
        for (int i = 0; i < 2; ++i)
            std::fill(bytes.begin() + std::ptrdiff_t(steps->ZeroFrom[i]),
                      bytes.begin() + std::ptrdiff_t(steps->ZeroTo[i]), 0);
    return bytes;
}

bool SameName(const std::string& a, const std::string& b, bool exact)
{
    return exact ? a == b : fnd::EqualNoCase(a, b);
}

} // namespace

const PresetKindInfo& KindInfo(PresetKind kind) { return kKinds[std::size_t(kind)]; }

std::string FieldName(const uint8_t* field)
{
    // The cap matters for damaged data: a length byte of 200 still reads no more than the 64
    // characters of the field.
    return std::string(reinterpret_cast<const char*>(field + 1), std::min<std::size_t>(field[0], kMaxNameLength));
}

void SetFieldName(uint8_t* field, const std::string& name)
{
    // Longer names are cut to 64 bytes. Bytes of the field after the new name keep their old
    // content, so the length byte alone decides where the name ends.
    const std::size_t len = std::min(name.size(), kMaxNameLength);
    field[0] = uint8_t(len);
    std::copy_n(name.begin(), len, field + 1);
}

std::string PresetList::Folder() const
{
    return fnd::DataPath(std::string("SeqPresets/") + KindInfo(FKind).Folder + "/");
}

void PresetList::Clear()
{
    Records.clear();
    Count = 0;
}

// A criteria record begins with one byte for its tool number, which moves the name field to offset
// 1.
std::size_t PresetList::NameOffset() const { return FKind == PresetKind::Criteria ? 1 : 0; }

std::string PresetList::NameOf(std::size_t index) const { return FieldName(&Records.at(index).Bytes[NameOffset()]); }

std::string PresetList::FileNameOf(const PresetRecord& record) const
{
    const std::string name = SafeFileName(FieldName(&record.Bytes[NameOffset()]));
    // The tool number goes in front, so a preset "Soft" of tool 3 becomes "3Soft.pst" and does not
    // share a file with the "Soft" of tool 4.
    if (FKind == PresetKind::Criteria) return std::to_string(record.Bytes[0]) + name + ".pst";
    return name + ".pst";
}

int32_t PresetList::Find(const std::string& name, int32_t tool) const
{
    // Byte 0 is a tool number in criteria records alone; in the other kinds it is the name's
    // length, so those callers must leave tool at -1.
    for (std::size_t i = 0; i < Records.size(); ++i)
        if ((tool < 0 || Records[i].Bytes[0] == tool) && fnd::EqualNoCase(NameOf(i), name)) return int32_t(i);
    return -1;
}

bool PresetList::Load(const std::string& path) { return path.empty() ? LoadFolder() : LoadStore(path); }

// Appends to Records but leaves Count alone; SaveImpl sets Count before it writes the folder. An
// empty tool folder still counts as success, and false means that there is no data folder.
bool PresetList::LoadFolder()
{
    const std::string folder = Folder();
    if (folder.empty()) return false;
    std::vector<std::string> names;
    ListFiles(names, folder + "*.pst");
    const std::string_view tag = KindInfo(FKind).Tag;
    for (const std::string& n : names) {
        std::string bytes;
        // Unreadable files and files with another tag are passed over silently. A file shorter
        // than the tag also fails the comparison, so TakeRecord starts within the bytes.
        if (!fnd::ReadWholeFile(folder + n, bytes) || bytes.compare(0, kTagSize, tag) != 0) continue;
        PresetRecord record;
        std::size_t pos = kTagSize;
        if (!TakeRecord(FKind, bytes, pos, false, record)) {
            plat::LogLine("Preset file " + folder + n + " is shorter than its record; left out");
            continue;
        }
        Records.push_back(std::move(record));
    }
    return true;
}

bool PresetList::LoadStore(const std::string& path)
{
    if (!plat::FileExists(path)) return false;
    // A missing store leaves the current list intact, but from here on it is emptied, even if
    // reading then fails.
    Clear();
    const PresetKindInfo& info = KindInfo(FKind);
    std::string bytes;
    if (!fnd::ReadWholeFile(path, bytes)) return false;
    // What follows a wrong magic depends on the kind: RhythmQuantize shows a message, Quantize
    // just fails, and the other kinds delete the file. A path passed to Load must therefore name a
    // store of this very kind.
    if (bytes.compare(0, kMagicSize, info.Magic) != 0) {
        if (FKind == PresetKind::RhythmQuantize)
            ShowErrorMessage("Invalid Rhythm Sequence File !");
        else if (FKind != PresetKind::Quantize)
            std::remove(path.c_str());
        return false;
    }
    // The version text is skipped without being compared.
    std::size_t pos = kMagicSize + kVersionSize;
    if (bytes.size() < pos + 4) return false;
    const auto claimed = int32_t(LoadLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + pos));
    pos += 4;
    // The count only bounds the loop: each record is taken only when the bytes hold it whole.
    for (int32_t i = 0; i < claimed; ++i) {
        PresetRecord record;
        if (!TakeRecord(FKind, bytes, pos, true, record)) break;
        Records.push_back(std::move(record));
    }
    Count = int32_t(Records.size());
    // A negative claimed count runs no loop and ends here too, as 0 differs from it.
    if (Count != claimed) {
        plat::LogLine("Preset store " + path + " is damaged: " + std::to_string(Count) + " of " +
                      std::to_string(claimed) + " presets read");
        return false;
    }
    return true;
}

bool PresetList::WriteFiles(const std::string& folder)
{
    const std::string tag = KindInfo(FKind).Tag;
    bool ok = true;
    // Count may be negative or larger than the list, since both members are public; the smaller
    // valid number wins.
    const std::size_t n = std::min(std::size_t(std::max(Count, 0)), Records.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::vector<uint8_t> body = StoredBytes(FKind, Records[i]);
        std::string content = tag;
        content.append(body.begin(), body.end());
        // A failed write is noted and the loop goes on, so one bad file does not keep the
        // remaining presets from being written.
        if (!plat::WriteFileAtomically(fnd::IncludeSlash(folder) + FileNameOf(Records[i]), content)) ok = false;
    }
    return ok;
}

bool PresetList::SaveImpl(const std::string& path)
{
    if (path.empty()) {
        Count = int32_t(Records.size());
        const std::string folder = Folder();
        return !folder.empty() && fnd::ForceFolders(folder) && WriteFiles(folder);
    }
    // Store layout: eight characters of magic, four of version, a 32-bit little-endian record
    // count, then the records without separators. LoadStore relies on exactly this order.
    std::string content = KindInfo(FKind).Magic;
    content += kStoreVersion;
    uint8_t count[4];
    StoreLE32(count, uint32_t(Records.size()));
    content.append(count, count + 4);
    for (const PresetRecord& r : Records) {
        const std::vector<uint8_t> body = StoredBytes(FKind, r);
        content.append(body.begin(), body.end());
        if (FKind == PresetKind::Randomizer) content.append(r.Extra.begin(), r.Extra.end());
    }
    return plat::WriteFileAtomically(path, content);
}

bool PresetList::DeleteImpl(const std::string& name, int32_t tool)
{
    // Removes the first match and its file. The file name is built from the record, so this must
    // happen before the erase. The record goes even when there was no file to remove.
    const bool exact = KindInfo(FKind).ExactNames;
    for (std::size_t i = 0; i < Records.size(); ++i) {
        if (tool >= 0 && Records[i].Bytes[0] != tool) continue;
        if (!SameName(NameOf(i), name, exact)) continue;
        const std::string folder = Folder();
        if (!folder.empty()) std::remove((folder + FileNameOf(Records[i])).c_str());
        Records.erase(Records.begin() + std::ptrdiff_t(i));
        Count = std::min(Count, int32_t(Records.size()));
        return true;
    }
    return false;
}

bool ConvertLegacyStore(PresetKind kind)
{
    PresetList list(kind);
    const std::string folder = list.Folder();
    if (folder.empty()) return false;
    // For these two kinds the tool folder is created only if the data folder already exists;
    // otherwise the FolderExists test below makes the conversion fail and keeps the store.
    const bool needsDataFolder = kind == PresetKind::Chords || kind == PresetKind::Quantize;
    if (!needsDataFolder || plat::FolderExists(DataFolder)) fnd::ForceFolders(folder);
    const std::string store = fnd::ConfigPath(KindInfo(kind).Store);
    if (store.empty() || !plat::FileExists(store)) return true;
    // The result is not tested because a damaged store may still have yielded whole records, and
    // those are worth writing.
    list.Load(store);
    if (!plat::FolderExists(folder) || !list.WriteFiles(folder)) {
        plat::LogLine("Presets of " + store + " could not be written; the store is kept");
        return false;
    }
    std::remove(store.c_str());
    return true;
}

void ConvertLegacyStores()
{
    // Each kind is converted on its own and its result dropped, so a failure in one does not hold
    // up the next.
    for (PresetKind k : {PresetKind::Criteria, PresetKind::Randomizer, PresetKind::RhythmQuantize,
                         PresetKind::NoteTable, PresetKind::Chords, PresetKind::Quantize, PresetKind::Harmony})
        ConvertLegacyStore(k);
}

} // namespace tools

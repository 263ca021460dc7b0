/*
 * Writes and reads whole design and module files and the list that holds one level. A design list
 * has a fixed order and no index: list header, modules, connections, presets, the root's embedded
 * skin, trailer; writer and reader must therefore change together. The version found in the list
 * header steers the reading after it, which keeps older layouts readable. Stream errors thrown
 * deep in the reading end in ReadDesignList or OpenStructureFile, which turn them into LastError
 * and false. Apart from the library export, saving builds all bytes in memory before it writes the
 * file.
 */
#include "structure/structure_files.h"

#include <algorithm>
#include <filesystem>

#include "dsp/design_voices.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "platform/atomic_file.h"
#include "structure/custom_processor.h"
#include "structure/design_export.h"
#include "structure/design_lists.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"
#include "structure/value_names.h"

namespace {

constexpr int64_t kReservedHeaderBytes = 1000;
constexpr int64_t kLegacyTrailerBytes = 80;
constexpr int64_t kMinOldPresetEntry = 10;

using spm::VersionAtLeast;

// Magic must hold at least 8 characters, as exactly 8 are written, without a terminator. With the
// version and the zeros the header takes 8 + 4 + 1000 = 1012 bytes, which is kStructureHeaderSize.
void WriteHeader(TStream& S, const char* Magic)
{
    S.WriteBuffer(Magic, 8);
    S.WriteBuffer(sct::kDesignListVersion, 4);
    const uint8_t zeros[kReservedHeaderBytes] = {};
    S.WriteBuffer(zeros, kReservedHeaderBytes);
}

bool ReadHeader(TStream& S, const char* Magic, std::string& Version)
{
    char magic[8];
    S.ReadBuffer(magic, 8);
    if (std::string_view(magic, 8) != std::string_view(Magic, 8)) return false;
    char version[4];
    S.ReadBuffer(version, 4);
    Version = sct::NormalizeListVersion(std::string(version, 4));
    // Measured before the seek, so that a file cut inside the reserved bytes fails here and not at
    // some later field.
    if (S.Size() - S.Position() < kReservedHeaderBytes) throw EReadError("Structure file header is cut short");
    S.Seek(kReservedHeaderBytes, soCurrent);
    return true;
}

// Moves on by N bytes only if the stream still holds them; a negative N, as a damaged count could
// give, throws as well. N may equal the rest exactly and then ends at the end of the stream.
void Skip(TStream& S, int64_t N, const char* What)
{
    if (N < 0 || N > S.Size() - S.Position()) throw EReadError(std::string(What) + " is cut short");
    S.Seek(N, soCurrent);
}

// Panel settings of lists before 1.63: read and dropped.
void SkipOldPanelSettings(TStream& S)
{
    // A zero byte says that a block follows, any other value that there is none. The sizes must
    // match the old layout to the byte, because nothing marks where the next field starts.
    if (ReadByte(S) == 0) Skip(S, 2, "Panel settings");
    if (ReadByte(S) == 0) Skip(S, 3, "Panel settings");
    if (ReadByte(S) == 0) {
        FontSpec font;
        ReadFontBlock(S, font);
        Skip(S, 3 + 2 * 2 + 2 * 4, "Panel settings");
    }
    ReadStr16(S);
    if (ReadByte(S) == 0) {
        Skip(S, 4 + 1 + 2 * 2 + 4 + 1 + 1, "Panel settings");
        TPictureFile picture;
        std::string name;
        ReadPictureBlock(S, picture, name);
    }
}

// Reads two older preset layouts into a temporary table and imports it in one go. From 1.63 on an
// entry carries its slot number and float values. Before that its position in the file is the
// slot, the values are doubles and a counted extension follows each entry.
void ReadOldPresets(TStream& S, TSPList& Level, const std::string& Version)
{
    auto records = std::make_unique<sct::TOldPresets>();
    ClearOldPresets(*records);
    const bool numbered = VersionAtLeast(Version, "1.63");
    const int32_t n = ReadCount(S, kMinOldPresetEntry, "presets");
    for (int32_t i = 0; i < n; ++i) {
        const int32_t slot = numbered ? ReadInt32(S) : i;
        sct::TOldPresetRecord record;
        record.Name = ReadStr16(S);
        // The size of one value: a 4-byte ID and a 4-byte float make 8 bytes, an ID and an 8-byte
        // double 12.
        const int32_t k = ReadCount(S, numbered ? 8 : 12, "preset values");
        for (int32_t j = 0; j < k; ++j) {
            const int32_t id = ReadInt32(S);
            float value = 0;
            if (numbered) {
                value = ReadFloat(S);
            } else {
                double d = 0;
                S.ReadBuffer(&d, 8);
                value = float(d);
            }
            record.Values.emplace_back(id, value);
        }
        if (!numbered) Skip(S, ReadCount(S, 1, "preset extension"), "Preset extension");
        // A slot outside the table is dropped only here, after its whole entry was read, so the
        // stream stands at the next entry. If two entries name the same slot, the later one wins.
        if (slot >= 0 && slot < sct::kOldPresetCount) (*records)[size_t(slot)] = std::move(record);
    }
    if (!VersionAtLeast(Version, "1.65")) TSPList::RemoveDuplicateOldPresetIDs(*records);
    Level.ImportOldPresets(*records);
}

void EmptyLevel(TSPList& Level)
{
    Level.FreeProcessors();
    Level.Presets().Clear();
}

} // namespace

namespace sct {

std::string ReadVersionedText(TStream& S, const std::string& Version)
{
    return VersionAtLeast(Version, "1.48") ? ReadLongStr(S) : ReadStr16(S);
}

std::string NormalizeListVersion(const std::string& Version)
{
    // "2.03" passes unchanged, while "2.0b" or a text of another length becomes "1.04", which lies
    // below each version tested in this file.
    const bool numeric = Version.size() == 4 && std::all_of(Version.begin(), Version.end(), [](char c) {
                             return (c >= '0' && c <= '9') || c == '-' || c == '.';
                         });
    return numeric ? Version : std::string("1.04");
}

void WriteDesignFileHeader(TStream& S) { WriteHeader(S, kDesignFileMagic); }
void WriteModuleFileHeader(TStream& S) { WriteHeader(S, kModuleFileMagic); }
bool ReadDesignFileHeader(TStream& S, std::string& Version) { return ReadHeader(S, kDesignFileMagic, Version); }
bool ReadModuleFileHeader(TStream& S, std::string& Version) { return ReadHeader(S, kModuleFileMagic, Version); }

void WriteListHeader(TStream& S, TSPList& Level)
{
    const TListFileFields& f = Level.FileFields;
    WriteInt32(S, Level.GetPanelTop());
    WriteInt32(S, Level.GetPanelLeft());
    WriteInt32(S, Level.PanelHeight);
    WriteInt32(S, Level.PanelWidth);
    WriteInt32(S, Level.GetVoiceCount());
    WriteByte(S, Level.UsesParentVoices() ? 1 : 0);
    WriteTrimmedStr16(S, f.PresetBankName);
    S.WriteBuffer(kDesignListVersion, 4);
    for (const TStoredBounds* b : {&f.PanelWindow, &f.DesignWindow})
        for (int32_t v : *b)
            WriteInt32(S, v);
    WriteByte(S, f.DesignWindowState);
    WriteByte(S, f.PanelPlayMode);
    S.WriteBuffer(f.Reserved.data(), int64_t(f.Reserved.size()));
    // The length is known only once the block is written, so a 0 holds its place and is
    // overwritten below. The value leaves out its own 4 bytes: with the field at 200 and the end
    // at 350 it is 350 - 200 - 4 = 146.
    const int64_t lengthAt = S.Position();
    WriteInt32(S, 0);
    WriteTag(S, "SCDINFO");
    WriteTrimmedStr16(S, f.DesignerName);
    WriteTrimmedStr16(S, f.DesignerEmail);
    WriteTrimmedStr16(S, f.DesignerWebSite);
    WriteTrimmedStr16(S, f.Caption);
    WriteLongStr(S, f.InfoText);
    WriteTrimmedStr16(S, f.PluginVersion);
    WriteTrimmedStr16(S, Level.UniqueId());
    WriteTag(S, "SPLISTX");
    // The root never stands transparent on its own surface.
    WriteByte(S, !Level.IsRoot() && Level.IsTransparent() ? 1 : 0);
    WriteInt32(S, Level.GetThemeIndex());
    WriteInt32(S, Level.GetBackgroundIndex());
    WriteByte(S, Level.GetShowCaption() ? 1 : 0);
    WriteLongStr(S, Level.GetSkinFileName());
    const int64_t end = S.Position();
    S.SetPosition(lengthAt);
    WriteInt32(S, int32_t(end - lengthAt - 4));
    // Back to the end, or the modules that follow would overwrite the info block.
    S.SetPosition(end);
}

void ReadListHeader(TStream& S, TSPList& Level, std::string& Version)
{
    TListFileFields& f = Level.FileFields;
    Level.SetPanelTop(ReadInt32(S));
    Level.SetPanelLeft(ReadInt32(S));
    const int32_t height = ReadInt32(S);
    const int32_t width = ReadInt32(S);
    Level.SetPanelSize(width, height);
    // A zero or damaged count is pulled into the range 1 to kMaxVoices before the level and its
    // own voices get it.
    const int32_t voices = std::clamp(ReadInt32(S), 1, spm::kMaxVoices);
    Level.SetVoiceCount(voices);
    Level.OwnVoices().SetPolyphony(voices);
    Level.SetUseParentVoices(ReadByte(S) != 0);
    f.PresetBankName = ReadStr16(S);
    char version[4];
    S.ReadBuffer(version, 4);
    Version = NormalizeListVersion(std::string(version, 4));
    f.Version = Version;
    TStoredBounds panel{}, design{};
    for (TStoredBounds* b : {&panel, &design})
        for (int32_t& v : *b)
            v = ReadInt32(S);
    const uint8_t state = ReadByte(S);
    const uint8_t mode = ReadByte(S);
    // The bytes were consumed above whatever the version; only their use depends on it. A 1.46
    // list, for example, sets both windows and the window state but leaves PanelPlayMode as it
    // was.
    if (VersionAtLeast(Version, "1.08")) {
        f.PanelWindow = panel;
        f.DesignWindow = design;
    }
    if (VersionAtLeast(Version, "1.46")) f.DesignWindowState = state;
    if (VersionAtLeast(Version, "1.47")) f.PanelPlayMode = mode;
    S.ReadBuffer(f.Reserved.data(), int64_t(f.Reserved.size()));
    const int32_t length = ReadCount(S, 1, "info block");
    // With no info block the level keeps its texts, ID, theme and transparency.
    if (length == 0) return;
    const int64_t start = S.Position();
    if (!ReadTagIf(S, "SCDINFO")) {
        Skip(S, length, "Info block");
        return;
    }
    f.DesignerName = ReadStr16(S);
    f.DesignerEmail = ReadStr16(S);
    f.DesignerWebSite = ReadStr16(S);
    f.Caption = ReadStr16(S);
    f.InfoText = ReadVersionedText(S, Version);
    f.PluginVersion = ReadStr16(S);
    if (VersionAtLeast(Version, "1.64")) Level.SetUniqueId(ReadStr16(S));
    // Each text brings a length of its own, so a damaged one could run past the block that should
    // contain it.
    if (S.Position() - start > length) throw EReadError("Info block overruns its length");
    if (!ReadTagIf(S, "SPLISTX")) return;
    if (VersionAtLeast(Version, "1.63")) {
        Level.SetTransparent(ReadByte(S) != 0);
        const int32_t theme = ReadInt32(S);
        Level.SetBackgroundIndex(ReadInt32(S));
        Level.SetShowCaption(ReadByte(S) != 0);
        const std::string skin = ReadLongStr(S);
        // Theme and skin are read at any level to keep the stream in step, but only the root takes
        // them over.
        if (Level.IsRoot()) {
            Level.SetThemeIndex(theme);
            Level.SetSkinFileName(skin);
        }
    } else {
        SkipOldPanelSettings(S);
        Level.SetTransparent(true);
    }
}

void WriteDesignPresets(TStream& S, TSPList& Level) { Level.Presets().WriteToStream(S); }

void ReadDesignPresets(TStream& S, TSPList& Level, const std::string& Version)
{
    if (!VersionAtLeast(Version, "2.03")) {
        ReadOldPresets(S, Level, Version);
        return;
    }
    if (!Level.Presets().ReadFromStream(S)) throw EReadError("Preset block is damaged");
}

void WriteDesignList(TStream& S, TSPList& Level, bool EmbedSystemSkin, bool StripSkin)
{
    WriteListHeader(S, Level);
    WriteModules(S, Level, false);
    WriteConnections(S, Level);
    WriteDesignPresets(S, Level);
    // Nothing in the list marks this part. The reader goes by its own level's IsRoot, so a list
    // has to be read back into a level of the same standing.
    if (Level.IsRoot()) Level.WriteEmbeddedSkin(S, EmbedSystemSkin, StripSkin);
    WriteListTrailer(S);
}

bool ReadDesignList(TStream& S, TSPList& Level, std::string& Version)
{
    try {
        ReadListHeader(S, Level, Version);
        ReadModules(S, Level, Version);
        ReadConnections(S, Level);
        ReadDesignPresets(S, Level, Version);
        // In lists before 1.46, 80 bytes and a counted block stand between the presets and the
        // list trailer. They are skipped, and the placement gets defaults instead: the root's
        // panel is reset, a nested one becomes transparent.
        if (!VersionAtLeast(Version, "1.46")) {
            Skip(S, kLegacyTrailerBytes, "Legacy trailer");
            Skip(S, ReadCount(S, 1, "legacy trailer"), "Legacy trailer");
            if (Level.IsRoot())
                Level.ResetPanelPlacement();
            else
                Level.SetTransparent(true);
        }
        if (VersionAtLeast(Version, "1.63") && Level.IsRoot()) Level.ReadEmbeddedSkin(S);
        SkipListTrailer(S);
    } catch (const EStreamError& e) {
        // Modules and presets read before the error go again, so no half-read design stays in the
        // level.
        Level.LastError = e.what();
        EmptyLevel(Level);
        return false;
    }
    return true;
}

bool SaveStructureFile(TSPList& Level, const std::string& FileName, int Kind)
{
    // A library name is diverted before anything is serialized. With Kind 0 the same name gives an
    // ordinary module file.
    if (Kind == 1 && IsLibraryFileName(FileName)) return ExportDesignLibrary(Level, FileName);
    TMemoryStream s;
    TSPMaster* master = Level.Master();
    // Lives until the function returns, so it spans the serialization and the write.
    TSPMasterUpdate update(master);
    try {
        if (Kind == 0) {
            if (Level.ProcessorCount() == 0) {
                Level.LastError = "There is no module to save";
                return false;
            }
            WriteModuleFileHeader(s);
            WriteModuleRecord(s, Level.Processor(0));
        } else {
            WriteDesignFileHeader(s);
            WriteDesignList(s, Level, false, false);
        }
    } catch (const EStreamError& e) {
        Level.LastError = e.what();
        return false;
    }
    const auto& bytes = s.Bytes();
    // Errors above return before the target is touched, so an existing file survives a failed
    // serialization.
    if (!plat::WriteFileAtomically(FileName,
                                   std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        Level.LastError = "Cannot write " + FileName;
        return false;
    }
    return true;
}

bool OpenStructureFile(TSPList& Level, const std::string& FileName, TSPBAse** ModuleOut, int Kind)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(FileName, ec)) return false;
    TMemoryStream s;
    std::string version;
    try {
        s.LoadFromFile(FileName);
        if (Kind == 0) {
            if (!ReadModuleFileHeader(s, version)) {
                Level.LastError = FileName + " is not a module file";
                return false;
            }
            TSPBAse& m = ReadModuleRecord(s, Level, version);
            // The stored ID may already be taken in the design that the module joins, so a new one
            // comes from the root, even when Level is nested. A custom processor brings a whole
            // level along, whose IDs and control indexes are put in order too.
            m.SetProcessorID(Level.Root().NewProcessorID());
            if (auto* custom = dynamic_cast<TCustomSignalProcessor*>(&m)) {
                custom->NestedLevel().FixDuplicateIDs();
                custom->NestedLevel().AppendControlIndexes();
            }
            // Callers that do not need the module may pass null; it is set only on success.
            if (ModuleOut) *ModuleOut = &m;
            return true;
        }
        if (!ReadDesignFileHeader(s, version)) {
            Level.LastError = FileName + " is not a design file";
            return false;
        }
    } catch (const EStreamError& e) {
        Level.LastError = e.what();
        return false;
    }
    TSPMaster* master = Level.Master();
    const TSPDesignUpdate update(master);
    // ReadDesignList replaces the version of the file header with the one of the list, and the
    // steps below go by the latter. They run only after a successful read and still inside the
    // update scope.
    const bool read = ReadDesignList(s, Level, version);
    if (read && master) {
        master->RenumberControlsForVersion(version);
        if (!VersionAtLeast(version, "2.03")) master->FirePresetsToPrograms();
    }
    return read;
}

} // namespace sct

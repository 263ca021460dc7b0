#include "structure/design_export.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "foundation/chunked_compression.h"
#include "foundation/file_utils.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "foundation/system_utils.h"
#include "platform/atomic_file.h"
#include "structure/sp_list.h"
#include "structure/sp_master.h"
#include "structure/structure_files.h"

namespace {

// Per thread: the studio exports on its GUI thread while a host may load two cores at once.
thread_local int tPayloadDepth = 0;

std::string& ImageFile()
{
    static std::string path;
    return path;
}

} // namespace

namespace sct {

void SetCoreImageFile(const std::string& Path) { ImageFile() = Path; }

std::string CoreImageFile()
{
    if (!ImageFile().empty()) return ImageFile();
    if (ProgramFolder.empty()) return {};
    const std::string beside = fnd::IncludeSlash(ProgramFolder) + kCoreImageFileName;
    const std::string installed = fnd::IncludeSlash(ProgramFolder) + kInstalledCoreFolder + kCoreImageFileName;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(beside, ec) && std::filesystem::is_regular_file(installed, ec))
        return installed;
    return beside;
}

bool LoadResourceStream(const std::string& Name, TStream& Out)
{
    const std::string file = CoreImageFile();
    if (Name != kCoreImageResource || file.empty()) return false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    try {
        TMemoryStream image;
        image.LoadFromFile(file);
        if (image.Size() < 1) return false;
        image.SetPosition(0);
        Out.CopyFrom(image, image.Size());
    } catch (const EStreamError&) {
        return false;
    }
    return true;
}

PayloadScope::PayloadScope() { ++tPayloadDepth; }
PayloadScope::~PayloadScope() { --tPayloadDepth; }
bool PayloadScope::Active() { return tPayloadDepth > 0; }

void WriteListTrailer(TStream& S)
{
    if (PayloadScope::Active()) S.WriteBuffer(kPayloadMarkerB.data(), kPayloadMarkerSize);
}

void SkipListTrailer(TStream& S)
{
    if (!PayloadScope::Active()) return;
    S.RequireRemaining(kPayloadMarkerSize);
    S.Seek(kPayloadMarkerSize, soCurrent);
}

bool IsLibraryFileName(const std::string& FileName)
{
    std::string ext = std::filesystem::path(FileName).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == kLibraryExtension;
}

void Scramble(uint8_t* Bytes, size_t Count, size_t First)
{
    for (size_t i = 0; i < Count; ++i)
        Bytes[i] = uint8_t(Bytes[i] + kScrambleSteps[(First + i) % kScrambleSteps.size()]);
}

void Unscramble(uint8_t* Bytes, size_t Count, size_t First)
{
    for (size_t i = 0; i < Count; ++i)
        Bytes[i] = uint8_t(Bytes[i] - kScrambleSteps[(First + i) % kScrambleSteps.size()]);
}

bool WriteDesignPayload(TStream& S, TSPList& Level)
{
    try {
        WriteDesignFileHeader(S);
        S.WriteBuffer(kPayloadMarkerA.data(), kPayloadMarkerSize);
        PayloadScope scope;
        S.WriteBuffer(kPayloadMarkerB.data(), kPayloadMarkerSize);
        // The library has no skin folder to find a system skin in: it travels with the design.
        WriteDesignList(S, Level, true, true);
    } catch (const EStreamError& e) {
        Level.LastError = e.what();
        return false;
    }
    return true;
}

std::string DerivedUniqueId(const std::string& Name)
{
    // FNV-1a over the name, spread over letters so the id reads as the designer's own ids do.
    uint32_t h = 2166136261u;
    for (unsigned char c : Name)
        h = (h ^ c) * 16777619u;
    std::string id;
    for (int i = 0; i < 4; ++i) {
        const uint32_t letter = h % 52;
        h /= 52;
        id.push_back(char(letter < 26 ? 'a' + letter : 'A' + letter - 26));
    }
    return id;
}

bool ExportDesignLibrary(TSPList& Level, const std::string& FileName)
{
    TSPMaster* master = Level.Master();
    TSPMasterUpdate update(master);

    // Hosts tell plug-ins apart by id, name and version: the library gets each even where the
    // design left it blank, without changing the design itself.
    const std::string stem = std::filesystem::path(FileName).stem().string();
    const std::string savedId = Level.UniqueId();
    const TListFileFields savedFields = Level.FileFields;
    TListFileFields& f = Level.FileFields;
    if (fnd::TrimBlanks(f.Caption).empty()) f.Caption = stem;
    if (fnd::TrimBlanks(f.PluginVersion).empty()) f.PluginVersion = "1";
    if (fnd::TrimBlanks(savedId).size() < 4) Level.SetUniqueId(DerivedUniqueId(fnd::TrimBlanks(f.Caption)));
    TMemoryStream payload;
    const bool written = WriteDesignPayload(payload, Level);
    Level.FileFields = savedFields;
    Level.SetUniqueId(savedId);
    if (!written) return false;
    TMemoryStream library;
    if (!LoadResourceStream(kCoreImageResource, library)) {
        Level.LastError = "The plug-in core " + std::string(kCoreImageFileName) +
                          " was not found beside the program; the design was not exported.";
        return false;
    }
    TMemoryStream container;
    payload.SetPosition(0);
    if (!CompressInChunks(&payload, &container) || container.Size() > kMaxPayloadBytes) {
        Level.LastError = "The design could not be compressed; the design was not exported.";
        return false;
    }
    std::vector<uint8_t> tail = container.TakeBytes();
    Scramble(tail.data(), tail.size());
    library.Seek(0, soEnd);
    library.WriteBuffer(tail.data(), int64_t(tail.size()));
    WriteInt32(library, int32_t(tail.size()));
    const auto& bytes = library.Bytes();
    if (!plat::WriteFileAtomically(FileName,
                                   std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        Level.LastError = "Cannot write " + FileName;
        return false;
    }
    return true;
}

bool ExtractDesignPayload(const std::string& LibraryPath, TStream& Out, std::string& Error)
{
    try {
        TFileStream file(LibraryPath, fmOpenRead);
        const int64_t size = file.Size();
        if (size < 4) {
            Error = "The plug-in file carries no design";
            return false;
        }
        file.SetPosition(size - 4);
        const int64_t n = ReadInt32(file);
        if (n <= 0 || n > size - 4 || n > kMaxPayloadBytes) {
            Error = "The plug-in file carries no design";
            return false;
        }
        file.SetPosition(size - 4 - n);
        TMemoryStream container;
        container.SetSize(n);
        file.ReadBuffer(container.Memory(), n);
        Unscramble(container.Memory(), size_t(n));
        // The container's own total counts the rest of it: a core without a design fails here.
        if (n < 4 || int64_t(LoadLE32(container.Memory())) != n - 4) {
            Error = "The plug-in file carries no design";
            return false;
        }
        container.SetPosition(0);
        std::string why;
        if (!DecompressChunks(&container, &Out, InflationCap(n, kMaxDesignBytes), &why)) {
            Error = "The design in the plug-in file is damaged: " + why;
            return false;
        }
    } catch (const EStreamError& e) {
        Error = e.what();
        return false;
    }
    return true;
}

bool ReadDesignPayload(TStream& Payload, TSPMaster& Master, std::string& Version, std::string& Error)
{
    try {
        if (!ReadDesignFileHeader(Payload, Version)) {
            Error = "The plug-in's design has no design header";
            return false;
        }
        Payload.RequireRemaining(2 * kPayloadMarkerSize);
        Payload.Seek(2 * kPayloadMarkerSize, soCurrent);
    } catch (const EStreamError& e) {
        Error = e.what();
        return false;
    }
    bool read = false;
    {
        PayloadScope scope;
        read = ReadDesignList(Payload, Master.Root(), Version);
    }
    if (!read) {
        Error = Master.Root().LastError;
        return false;
    }
    Master.RenumberControlsForVersion(Version);
    return true;
}

} // namespace sct

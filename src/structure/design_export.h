#pragma once

// A design saved as a VST 2 plug-in library: the plug-in core's image, then the design
// compressed and scrambled, then its length. The studio writes it; the core reads its own
// file back with the same markers and steps, so both sides include this header.

#include <array>
#include <cstdint>
#include <string>

class TStream;
class TSPList;
class TSPMaster;

namespace sct {

inline constexpr size_t kPayloadMarkerSize = 10;
using PayloadMarker = std::array<uint8_t, kPayloadMarkerSize>;
inline constexpr PayloadMarker kPayloadMarkerA = {0x54, 0x6C, 0x76, 0x2D, 0x41, 0x9E, 0x03, 0x71, 0xC4, 0x11};
inline constexpr PayloadMarker kPayloadMarkerB = {0x54, 0x6C, 0x76, 0x2D, 0x42, 0x5A, 0xE7, 0x28, 0x90, 0x3D};
inline constexpr PayloadMarker kPayloadMarkerC = {0x54, 0x6C, 0x76, 0x2D, 0x43, 0x0F, 0xB2, 0x66, 0x1D, 0xA8};
inline constexpr std::array<uint8_t, 4> kScrambleSteps = {0x3B, 0xA7, 0x15, 0xD2};

// The resource that holds the core image, and the file the studio carries it in.
inline constexpr const char* kCoreImageResource = "MODULITHVSTCOREINCLUDE";
inline constexpr const char* kCoreImageFileName = "ModulithVSTCore.so";
// Where an installed studio keeps it, from its program folder (prefix/bin/ to prefix/lib/tolvane/).
inline constexpr const char* kInstalledCoreFolder = "../lib/tolvane/";
inline constexpr const char* kLibraryExtension = ".so";
inline constexpr const char* kLibraryFilter = "VST Plugins (*.so)|*.so";
// A payload longer than this is not taken from a plug-in file.
inline constexpr int64_t kMaxPayloadBytes = int64_t(1) << 30;
// Inflated designs beyond this are refused rather than allocated.
inline constexpr int64_t kMaxDesignBytes = int64_t(1) << 30;

// Where the studio keeps the core image: the file set here, else the one beside the program
// (a build tree), else the installed one; the one beside the program when neither exists.
// Test seam: tests point it at a core image they built.
void SetCoreImageFile(const std::string& Path);
std::string CoreImageFile();
// The named resource's bytes; false when it is missing or empty.
bool LoadResourceStream(const std::string& Name, TStream& Out);

// While one lives on this thread, every design list written or read ends with marker B.
class PayloadScope {
public:
    PayloadScope();
    ~PayloadScope();
    PayloadScope(const PayloadScope&) = delete;
    PayloadScope& operator=(const PayloadScope&) = delete;
    static bool Active();
};
// The trailing marker of a design list inside a payload (nothing outside one).
void WriteListTrailer(TStream& S);
void SkipListTrailer(TStream& S);

// A file name whose extension (in any case) selects the export.
bool IsLibraryFileName(const std::string& FileName);

// Byte i changed by step i mod 4, counting from First.
void Scramble(uint8_t* Bytes, size_t Count, size_t First = 0);
void Unscramble(uint8_t* Bytes, size_t Count, size_t First = 0);

// The design of Level (the root) as the payload stream, before compression.
bool WriteDesignPayload(TStream& S, TSPList& Level);
// The 4-letter VST id of a design that has none, from its name: the same name, the same id.
std::string DerivedUniqueId(const std::string& Name);
// Writes core image + scrambled container + length to FileName, atomically. A blank caption
// becomes the file's name, a blank version "1", a missing id one derived from the caption. False with
// Level.LastError set when the image is missing, the design or container cannot be written
// or the file cannot be saved; no file is left then.
bool ExportDesignLibrary(TSPList& Level, const std::string& FileName);

// The payload at the end of a library file, unscrambled and inflated into Out. False (Error
// set) when the file cannot be read or its length or container is damaged.
bool ExtractDesignPayload(const std::string& LibraryPath, TStream& Out, std::string& Error);
// Reads the payload stream into Master's empty design; false (Error set) when it is no design.
// Version receives the design's version.
bool ReadDesignPayload(TStream& Payload, TSPMaster& Master, std::string& Version, std::string& Error);

} // namespace sct

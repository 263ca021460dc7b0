#pragma once

// Design files (.scd) and module files (.sci): the 1012-byte header, the design list of one
// level and the file open and save routines. Readers return false on a damaged file and leave
// the reason in the level's LastError; they never read past the stream.

#include <cstdint>
#include <string>

class TStream;
class TSPList;
class TSPBAse;

namespace sct {

inline constexpr const char* kDesignFileMagic = "ZQRVSCDM";
inline constexpr const char* kModuleFileMagic = "ZQRVSCDC";
inline constexpr int64_t kStructureHeaderSize = 1012;

void WriteDesignFileHeader(TStream& S);
void WriteModuleFileHeader(TStream& S);
// False, 8 bytes further, on a wrong magic; a version that is not digits, '-' or '.' reads as "1.04".
bool ReadDesignFileHeader(TStream& S, std::string& Version);
bool ReadModuleFileHeader(TStream& S, std::string& Version);

// The version a stored four-character field stands for.
std::string NormalizeListVersion(const std::string& Version);

// The long texts of lists: LongStr from 1.48 on, Str16 before.
std::string ReadVersionedText(TStream& S, const std::string& Version);

void WriteListHeader(TStream& S, TSPList& Level);
void ReadListHeader(TStream& S, TSPList& Level, std::string& Version);
void WriteDesignPresets(TStream& S, TSPList& Level);
void ReadDesignPresets(TStream& S, TSPList& Level, const std::string& Version);

void WriteDesignList(TStream& S, TSPList& Level, bool EmbedSystemSkin, bool StripSkin);
// Reads into an empty level; on damage the level is emptied again and false returned.
bool ReadDesignList(TStream& S, TSPList& Level, std::string& Version);

// Whole files, without dialogs: Kind 0 the first module of Level as a module file, 1 the design.
bool SaveStructureFile(TSPList& Level, const std::string& FileName, int Kind);
// Kind 1 reads a design into the empty root Level; Kind 0 adds the file's module to Level
// under a fresh ID and returns it in ModuleOut.
bool OpenStructureFile(TSPList& Level, const std::string& FileName, TSPBAse** ModuleOut, int Kind);

} // namespace sct

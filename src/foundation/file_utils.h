#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Small file, folder and text routines shared by the whole program. Folders are written
// with a final "/" where the callers' folder texts carry one.

// ---- texts and numbers ----
std::string CutAtNul(const std::string& text);
// The value in a format pattern ("0.000", "#,##0.0"), without trailing decimal zeros.
std::string FormatFloatTrim(const std::string& format, double value);
std::string TrimZeros(const std::string& text);
bool IsHexDigit(char c);
int32_t HexDigitValue(char c);
// Kept for its callers: part of the hex helpers.
int32_t HexToInt(const std::string& text);
bool BitIsSet(int32_t n, const uint8_t* bits);
void SetBit(int32_t n, bool value, uint8_t* bits);
// Kept for its callers: part of the bit-field helpers.
int32_t CopyBits(const uint8_t* source, uint8_t* destination, int32_t first, int32_t count);
std::string SafeFileName(const std::string& text);

// ---- files and folders ----
// Mask: a folder and a name pattern with "*" and "?", matched without regard to case
// ("*.*" matches every name).
void ListFiles(std::vector<std::string>& list, const std::string& mask);
// Hidden folders (names beginning with ".") are left out.
void ListSubFolders(std::vector<std::string>& list, const std::string& folder);
void DeleteFilesInFolder(const std::string& folder, const std::string& mask);
std::string FileNameNoExt(const std::string& path);
// Kept for its callers: part of the file-name helpers.
std::string ChangeFileNameKeepFolder(const std::string& path, const std::string& ending);
std::string UniqueFileName(const std::string& prefix, const std::string& folder, const std::string& suffix);
int64_t FileSizeOf(const std::string& path);
// Kept for its callers: tells a file's kind by its first bytes.
bool FileHasMagic(const std::string& path, const std::string& magic);
// The file, else one of its name below the folder (never below the root); path when none.
std::string FindFileInFolders(const std::string& path, const std::string& folder);
// Searches the folders (the program folder when none are given; never the root) for a file
// that moved, in a progress step the user can cancel;
// asks the user to pick one of several hits and, with ask, to find it when none is found.
// Empty when nothing was found.
std::string LocateFile(const std::string& path, const std::vector<std::string>& folders, bool ask);

// ---- links ----
void OpenMailLink(const std::string& address);
void OpenWebLink(const std::string& address);

namespace fnd {

std::string IncludeSlash(const std::string& folder);
std::string ExtractFileName(const std::string& path);
// Folder part with its final "/"; empty when the path holds none.
std::string ExtractFilePath(const std::string& path);
bool EqualNoCase(const std::string& a, const std::string& b);
std::string LowerCase(std::string text);
// One folder under both names: compared by real path, so case counts and links or a final
// "/" do not.
bool SameFolder(const std::string& a, const std::string& b);
std::string TrimBlanks(const std::string& text);
// The whole file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& content);
// Creates the folder with every missing parent; false when it does not exist afterwards.
bool ForceFolders(const std::string& folder);
// Whether the file lies in the folder or below it, by real paths: a "../" or a link out of
// the folder does not count.
bool IsInsideFolder(const std::string& path, const std::string& folder);
// Removes the file when there is one; nothing for an empty path.
void RemoveFileIfExists(const std::string& path);

} // namespace fnd

/*
 * Keeps two plain text lists in the data folder and one switch in the settings. Favourites live
 * only in their file: the menu items, and the check for repeats when one is added, read it afresh
 * through ReadFavourites, and an add writes the whole list back. Recent folders go through
 * AddFolderToHistory, which is handed the file to use.
 */
#include "audiofiles/file_dialog_folders.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "platform/atomic_file.h"
#include "platform/path_lookup.h"

namespace files {

namespace {

constexpr std::size_t kMaxLineBytes = 4096;
constexpr std::size_t kMaxFavourites = 10000;

std::string DataFolderFile(const char* name) { return fnd::IncludeSlash(fnd::TrimBlanks(DataFolder)) + name; }

// A file that can't be opened gives an empty list. Blank lines and lines over kMaxLineBytes are
// left out, so they also vanish from the file at the next successful add.
std::vector<std::string> ReadFavourites()
{
    std::vector<std::string> lines;
    std::ifstream in(FavouriteFoldersFile(), std::ios::binary);
    std::string line;
    while (lines.size() < kMaxFavourites && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.size() <= kMaxLineBytes) lines.push_back(line);
    }
    return lines;
}

} // namespace

std::string RecentFoldersFile() { return DataFolderFile("LyrevaRecentFolders.txt"); }
std::string FavouriteFoldersFile() { return DataFolderFile("LyrevaFavFolders.txt"); }

void RememberFileFolder(const std::string& fileName)
{
    if (fileName.empty() || !plat::FileExists(fileName)) return;
    AddFolderToHistory(fnd::IncludeSlash(fnd::ExtractFilePath(fileName)), RecentFoldersFile());
}

std::vector<HistoryMenuItem> FavouriteFolderItems()
{
    std::vector<HistoryMenuItem> items;
    const std::vector<std::string> lines = ReadFavourites();
    // The number stored is the place in the whole list, not among the items returned: with lines
    // A, B, C and B gone from disk, the items carry 0 and 2.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (plat::FolderExists(lines[i])) items.push_back({lines[i], lines[i], int32_t(i)});
    return items;
}

bool AddFavouriteFolder(const std::string& current)
{
    const std::string trimmed = fnd::TrimBlanks(current);
    if (trimmed.empty()) return false;
    // The slash goes on before the search, so "/music" and "/music/" count as one entry.
    const std::string folder = fnd::IncludeSlash(trimmed);
    if (!plat::FolderExists(folder)) return false;
    std::vector<std::string> lines = ReadFavourites();
    // Folder names differ by case on this file system, so only the same spelling is a repeat.
    if (std::find(lines.begin(), lines.end(), folder) != lines.end()) return false;
    lines.push_back(folder);
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return plat::WriteFileAtomically(FavouriteFoldersFile(), text);
}

void ClearFavouriteFolders()
{
    // With an error code to fill, remove does not throw when it fails.
    std::error_code ec;
    std::filesystem::remove(FavouriteFoldersFile(), ec);
}

bool AutoPlaySetting() { return IniReadBool("OPTIONS", "OPENMEDIA_AUTOPLAY", false); }
void SetAutoPlaySetting(bool on) { IniWriteBool("OPTIONS", "OPENMEDIA_AUTOPLAY", on); }

} // namespace files

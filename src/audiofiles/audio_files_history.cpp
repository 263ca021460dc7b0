/*
 * Keeps a recent list in memory and stores it in a text file. The free functions work on a
 * short-lived list: they load the file, then either build a menu from it or add an entry and write
 * it back, so calls share nothing but the file itself. Folder mode changes how entries are tested
 * and captioned, never what is stored.
 */
#include "audiofiles/audio_files_history.h"

#include <algorithm>
#include <fstream>

#include "foundation/file_utils.h"
#include "platform/atomic_file.h"
#include "platform/path_lookup.h"

namespace {

// Longer lines are no paths; a damaged file must not fill memory.
constexpr std::size_t kMaxLineBytes = 4096;

std::vector<files::HistoryMenuItem> MenuOf(const std::string& historyFile, bool folderMode)
{
    TAudioFilesHistory history(folderMode);
    history.LoadFromFile(historyFile);
    return history.GetXMenuItems();
}

} // namespace

void TAudioFilesHistory::AddItem(const std::string& entry)
{
    xFiles.insert(xFiles.begin(), entry);
    CheckCount();
    RemoveDuplicates();
}

void TAudioFilesHistory::CheckCount()
{
    if (xFiles.size() > std::size_t(kMaxEntries)) xFiles.resize(kMaxEntries);
}

void TAudioFilesHistory::RemoveDuplicates()
{
    // Keeps the first, and so the newest, of equal entries: A, B, A becomes A, B. The search
    // starts behind entry i, so the element handed to std::remove by reference is not itself
    // moved.
    for (std::size_t i = 0; i < xFiles.size(); ++i)
        xFiles.erase(std::remove(xFiles.begin() + std::ptrdiff_t(i) + 1, xFiles.end(), xFiles[i]), xFiles.end());
}

void TAudioFilesHistory::LoadFromFile(const std::string& fileName)
{
    // Cleared before opening, so a file that cannot be opened leaves an empty list.
    xFiles.clear();
    std::ifstream in(fileName, std::ios::binary);
    std::string line;
    while (xFiles.size() < std::size_t(kMaxEntries) && std::getline(in, line)) {
        // Binary mode keeps the carriage return of a CR LF line end, which would otherwise become
        // part of the path.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.size() > kMaxLineBytes) continue;
        xFiles.push_back(line);
    }
}

bool TAudioFilesHistory::SaveToFile(const std::string& fileName) const
{
    std::string text;
    for (const std::string& entry : xFiles)
        text += entry + "\n";
    return plat::WriteFileAtomically(fileName, text);
}

bool TAudioFilesHistory::Exists(const std::string& entry) const
{
    return folderMode_ ? plat::FolderExists(entry) : plat::FileExists(entry);
}

std::vector<files::HistoryMenuItem> TAudioFilesHistory::BuildMenu() const
{
    std::vector<files::HistoryMenuItem> items;
    for (std::size_t i = 0; i < xFiles.size(); ++i)
        if (plat::FileExists(xFiles[i]))
            items.push_back({xFiles[i], "Re-open " + fnd::ExtractFileName(xFiles[i]), int32_t(i)});
    return items;
}

std::vector<files::HistoryMenuItem> TAudioFilesHistory::GetXMenuItems() const
{
    std::vector<files::HistoryMenuItem> items;
    // The tag is the index in xFiles, not the menu row: with the second of three entries missing,
    // the tags are 0 and 2.
    for (std::size_t i = 0; i < xFiles.size(); ++i)
        if (Exists(xFiles[i]))
            items.push_back({folderMode_ ? xFiles[i] : fnd::ExtractFileName(xFiles[i]), xFiles[i], int32_t(i)});
    return items;
}

void TAudioFilesHistory::Changed()
{
    if (OnChange) OnChange();
}

void AddFileToHistory(const std::string& entry, const std::string& historyFile)
{
    TAudioFilesHistory history;
    history.LoadFromFile(historyFile);
    history.AddItem(entry);
    history.SaveToFile(historyFile);
}

void AddFolderToHistory(const std::string& folder, const std::string& historyFile)
{
    TAudioFilesHistory history(true);
    history.LoadFromFile(historyFile);
    history.AddItem(folder);
    history.SaveToFile(historyFile);
}

std::vector<files::HistoryMenuItem> FillFileHistoryMenu(const std::string& historyFile)
{
    return MenuOf(historyFile, false);
}

std::vector<files::HistoryMenuItem> FillFolderHistoryMenu(const std::string& historyFile)
{
    return MenuOf(historyFile, true);
}

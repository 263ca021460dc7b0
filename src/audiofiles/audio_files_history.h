#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace files {

// One item of a recent-files menu.
struct HistoryMenuItem {
    std::string Caption;
    std::string Hint;
    int32_t Tag = 0; // the entry's index in the history
};

} // namespace files

// A recent list kept in a text file: one entry a line, newest first, at most 23, none twice.
// Paths are compared exactly, as the file system does.
class TAudioFilesHistory {
public:
    static constexpr int32_t kMaxEntries = 23;

    TAudioFilesHistory() = default;
    explicit TAudioFilesHistory(bool folderMode) : folderMode_(folderMode) {}

    void AddItem(const std::string& entry);
    void CheckCount();
    void RemoveDuplicates();
    void LoadFromFile(const std::string& fileName);
    // A file that cannot be written stays as it was; answers whether it was written.
    bool SaveToFile(const std::string& fileName) const;
    // The items of a history menu: the entries whose files exist, caption the entry, hint
    // "Re-open " and the file's name. The menu is shown only when this is not empty.
    std::vector<files::HistoryMenuItem> BuildMenu() const;
    // The entries that exist (folders in folder mode): caption the whole entry in folder
    // mode, else the file's name; hint the whole entry.
    std::vector<files::HistoryMenuItem> GetXMenuItems() const;
    void Changed();
    void SetOnChange(std::function<void()> onChange) { OnChange = std::move(onChange); }

    bool FolderMode() const { return folderMode_; }
    void SetFolderMode(bool on) { folderMode_ = on; }

    std::vector<std::string> xFiles;
    std::function<void()> OnChange;

private:
    bool Exists(const std::string& entry) const;
    bool folderMode_ = false;
};

void AddFileToHistory(const std::string& entry, const std::string& historyFile);
void AddFolderToHistory(const std::string& folder, const std::string& historyFile);
std::vector<files::HistoryMenuItem> FillFileHistoryMenu(const std::string& historyFile);
std::vector<files::HistoryMenuItem> FillFolderHistoryMenu(const std::string& historyFile);

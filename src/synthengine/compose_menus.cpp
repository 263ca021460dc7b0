/*
 * Walks a preset folder tree in two ways, into a flat list of paths or into nested menu items, and
 * adds two small helpers for picking a file and formatting a number. Both walks read a folder
 * through ListFolder, so they agree on which files match and on their order.
 */
#include "synthengine/compose_menus.h"

#include <algorithm>
#include <filesystem>

namespace synth {

namespace fs = std::filesystem;

namespace {

constexpr int32_t kMaxDepth = 16; // a linked folder loop ends here
constexpr int32_t kFilesPerColumn = 24;

// The unsigned char parameter matters: std::tolower is undefined for negative values, which a
// plain char can hold.
std::string Lower(std::string Text)
{
    std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return Text;
}

// The subfolders and the matching files of one folder, each sorted.
void ListFolder(const fs::path& Folder, const std::string& Ext, std::vector<fs::path>& Folders,
                std::vector<fs::path>& Files)
{
    // With error codes instead of exceptions, a missing or unreadable folder just yields empty
    // lists.
    std::error_code ec;
    for (fs::directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_directory(kind))
            Folders.push_back(it->path());
        else if (it->is_regular_file(kind) && Lower(it->path().extension().string()) == Ext)
            Files.push_back(it->path());
    }
    // Directory iteration has no defined order.
    std::sort(Folders.begin(), Folders.end());
    std::sort(Files.begin(), Files.end());
}

void Collect(const fs::path& Folder, const std::string& Ext, int32_t Depth, std::vector<std::string>& Out)
{
    // The starting folder has depth 0, so 17 levels are read at most.
    if (Depth > kMaxDepth) return;
    std::vector<fs::path> folders, files;
    ListFolder(Folder, Ext, folders, files);
    for (const fs::path& f : folders)
        Collect(f, Ext, Depth + 1, Out);
    for (const fs::path& f : files)
        Out.push_back(f.string());
}

bool Fill(TMenuItemModel& Menu, const fs::path& Folder, const std::string& Ext, int32_t Depth,
          const std::function<void(const std::string&)>& OnPick)
{
    if (Depth > kMaxDepth) return false;
    std::vector<fs::path> folders, files;
    ListFolder(Folder, Ext, folders, files);
    bool any = false;
    for (const fs::path& f : folders) {
        auto sub = std::make_unique<TMenuItemModel>();
        sub->Caption = f.filename().string();
        // A submenu without any file below it is dropped here, before it reaches Menu.
        if (!Fill(*sub, f, Ext, Depth + 1, OnPick)) continue;
        Menu.Add(std::move(sub));
        any = true;
    }
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string path = files[i].string();
        TMenuItemModel* item = cards::AddItem(Menu, files[i].stem().string(), [OnPick, path] { OnPick(path); });
        item->Hint = path;
        // Subfolders don't count towards the column: breaks come at files 24, 48 and so on.
        item->Break = i > 0 && i % kFilesPerColumn == 0;
        any = true;
    }
    return any;
}

} // namespace

std::vector<std::string> CollectPresetFiles(const std::string& Folder, const std::string& Ext)
{
    std::vector<std::string> out;
    Collect(Folder, Lower(Ext), 0, out);
    return out;
}

bool FillPresetMenu(TMenuItemModel& Menu, const std::string& Folder, const std::string& Ext,
                    const std::function<void(const std::string& Path)>& OnPick)
{
    return Fill(Menu, Folder, Lower(Ext), 0, OnPick);
}

std::string PickPresetFile(const std::vector<std::string>& Files, float R)
{
    if (Files.empty()) return {};
    const auto n = int32_t(Files.size());
    // The clamp keeps R = 1 inside the list: with 4 files, 4 becomes 3.
    return Files[size_t(std::clamp(int32_t(R * float(n)), 0, n - 1))];
}

std::string TwoPlaces(double Value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", Value);
    return text;
}

} // namespace synth

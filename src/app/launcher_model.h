#pragma once

// What the multi-project launcher shows, without its window: the lines of the open projects and
// of the recent files, its caption and the state of its menu items, and the file requests handed
// over to it.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

class TProjectList;
class TAudioFilesHistory;

namespace app {

inline constexpr const char* kNoProjectsLine = "No Projects Open ...";

// With the quick bar off nothing is listed; without projects the one "No Projects Open ..." line.
std::vector<std::string> LauncherProjectLines(const TProjectList& List, bool QuickBar);
// The active project's file name, else "Tolvane : " and the date and time.
std::string LauncherCaption(const TProjectList& List, std::time_t Now);

struct LauncherMenuState {
    bool AnyOpen = false;       // "Save", "Close", "Save All", "Close All", "Save As ..."
    bool ExportVisible = false; // a valid active project
    bool ExportEnabled = false; // ... that can export audio
};
LauncherMenuState LauncherMenus(const TProjectList& List);

struct RecentFile {
    std::string Path;
    std::string Line; // the file's name without folder and extension
    std::string Hint;
};
// The history's entries whose files exist, in order.
std::vector<RecentFile> LauncherRecentFiles(const TAudioFilesHistory& History);

// An "[open("file")]" or "[play("file")]" request: the file is opened as a new project, and for
// "play" it plays. False when nothing was opened.
bool LauncherDdeExecute(TProjectList& List, const std::string& Command);

} // namespace app

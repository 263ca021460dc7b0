#pragma once

#include <string>
#include <vector>

#include "audiofiles/audio_files_history.h"

// The recent and favourite folders of the program's open and save dialogs, kept in the data
// folder, and the preview's auto-play switch.
namespace files {

std::string RecentFoldersFile();
std::string FavouriteFoldersFile();

// The folder of a chosen file, with its trailing "/", goes to the top of the recent folders
// when the file exists.
void RememberFileFolder(const std::string& fileName);
// The favourites that still exist, in the order added.
std::vector<HistoryMenuItem> FavouriteFolderItems();
// Adds an existing folder unless it is listed; false when it was not added.
bool AddFavouriteFolder(const std::string& folder);
void ClearFavouriteFolders();

bool AutoPlaySetting();
void SetAutoPlaySetting(bool on);

} // namespace files

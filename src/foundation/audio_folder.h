#pragma once

#include <string>

// The audio work folder and the folders inside it; each ends with "/".
extern std::string AudioFolder;
extern std::string AudioTempFolder;
extern std::string OfflineFolder;
extern std::string ClipboardAudioFile;
// Name of the mutex held by every process that uses the audio work folder.
inline constexpr const char* AudioPathMutexName = "AUDIOPATH_UNIQUE_XID_665112331_VORN";

// A work file of the temporary folder that holds unsaved edits has a mark with this ending
// beside it ("<work file>.edited"); the cleaning keeps both until the editor offered the work.
inline constexpr const char* kEditedWorkMark = ".edited";

// The temporary audio folder, or the system's temporary folder before one is set.
std::string AudioTempFolderOrSystem();

void InitAudioPaths();
// Asks the user for a new audio work folder (GUI thread).
void ChooseAudioFolder();
void SetAudioFolder(const std::string& folder);
bool IsAudioPathInUse();
void CreateAudioPathMutex();
void ReleaseAudioPathMutex();
// At start: empties the temporary folder and takes the mutex, unless another process uses
// the folder. At the end: lets go of the mutex and empties the folder if nobody else uses it.
// Marked work files and their marks stay.
void CleanAudioTempFolder(bool starting);

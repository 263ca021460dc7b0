/*
 * Works out where audio work files live and keeps the temporary one of these folders from filling
 * up. InitAudioPaths picks the work folder from the stored setting or a default and derives the
 * other global paths from it, so it has to run before the cleaning finds anything to do.
 * ChooseAudioFolder and SetAudioFolder change the setting and then run it again.
 * CleanAudioTempFolder brackets a session, using the named mutex to tell whether another process
 * still works in the folder.
 */
#include "foundation/audio_folder.h"

#include <filesystem>
#include <vector>

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/system_utils.h"
#include "platform/lock_file.h"
#include "platform/path_lookup.h"
#include "platform/registry_store.h"
#include "platform/user_interface.h"
#include "platform/xdg_folders.h"

std::string AudioFolder;
std::string AudioTempFolder;

std::string AudioTempFolderOrSystem()
{
    return AudioTempFolder.empty() ? std::filesystem::temp_directory_path().string() : AudioTempFolder;
}
std::string OfflineFolder;
std::string ClipboardAudioFile;

namespace {

plat::NamedMutex gAudioPathMutex{AudioPathMutexName};

constexpr const char* kWriteKey = "\\SOFTWARE\\Quillmark\\1";

bool EndsWith(const std::string& text, const std::string& end)
{
    // The size test comes first because the subtraction would wrap for a text shorter than the
    // ending.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Every file of the temporary folder but the unsaved work another editor left.
void EmptyTempFolder()
{
    std::error_code e;
    std::vector<std::filesystem::path> files;
    // The paths are collected before anything is deleted, since removing entries during a
    // directory walk may disturb it. Links are left out explicitly because is_regular_file follows
    // them; subfolders stay too.
    for (const auto& entry : std::filesystem::directory_iterator(AudioTempFolder, e))
        if (entry.is_regular_file(e) && !entry.is_symlink(e)) files.push_back(entry.path());
    for (const auto& file : files) {
        const std::string name = file.string();
        // For "take.wav" with "take.wav.edited" beside it, the first test keeps the mark and the
        // second the work file. Marks are never removed here, so the order of the files does not
        // matter.
        if (EndsWith(name, kEditedWorkMark) || plat::FileExists(name + kEditedWorkMark)) continue;
        std::filesystem::remove(file, e);
    }
}

} // namespace

void InitAudioPaths()
{
    // Takes and streamed files that songs use must outlive a clean-up of the user's cache: only
    // the temporary files of the default folder live there.
    const std::string cacheFolder = fnd::IncludeSlash(plat::XdgCacheHome() + "/" + plat::kProgramFolderName + "/Wave");
    // Stays empty when DataFolder is unset or missing on disk, which makes the cache folder the
    // default; DataFolder must therefore be set before this runs.
    const std::string dataDefault = !DataFolder.empty() && plat::FolderExists(DataFolder)
                                        ? fnd::IncludeSlash(plat::FindPathNoCase(fnd::IncludeSlash(DataFolder) + "Work/Wave"))
                                        : std::string();
    std::string folder = plat::RegistryStore::ReadString(plat::kQuillmarkKey, "AudioPath");
    // The cache was the default once; a folder the user chose elsewhere stays theirs.
    if (!dataDefault.empty() && !folder.empty() && fnd::IncludeSlash(folder) == cacheFolder) folder.clear();
    // A stored folder that no longer exists is replaced by the default, and the default is written
    // to the settings as well.
    if (!folder.empty() && plat::FolderExists(folder)) {
        folder = fnd::IncludeSlash(folder);
    } else {
        folder = dataDefault.empty() ? cacheFolder : dataDefault;
        plat::RegistryStore::WriteString(kWriteKey, "AudioPath", folder);
    }
    AudioFolder = folder;
    // With the data default in use, temporary files go to "temp" in the cache; a folder chosen by
    // the user gets its own "temp" inside it.
    AudioTempFolder = fnd::IncludeSlash(plat::FindPathNoCase((folder == dataDefault ? cacheFolder : folder) + "temp"));
    OfflineFolder = fnd::IncludeSlash(plat::FindPathNoCase(AudioFolder + "offline"));
    ClipboardAudioFile = plat::FindPathNoCase(AudioFolder + "clipbfile.wav");
    fnd::ForceFolders(AudioFolder);
    fnd::ForceFolders(AudioTempFolder);
    fnd::ForceFolders(OfflineFolder);
}

void ChooseAudioFolder()
{
    ShowInfoMessage("Your Audio Folder should be on a drive with a lot of free space. Please choose the Audio "
                    "Folder in the following panel.");
    std::string folder = AudioFolder;
    if (plat::CurrentUserInterface().ChooseFolder("Audio Folder", folder) && !folder.empty()) SetAudioFolder(folder);
}

void SetAudioFolder(const std::string& folder)
{
    // The globals are not set from the argument: InitAudioPaths derives them all again, so they
    // cannot drift apart.
    plat::RegistryStore::WriteString(kWriteKey, "AudioPath", folder);
    InitAudioPaths();
}

bool IsAudioPathInUse() { return gAudioPathMutex.Open(); }

void CreateAudioPathMutex() { gAudioPathMutex.Create(); }

void ReleaseAudioPathMutex() { gAudioPathMutex.Close(); }

void CleanAudioTempFolder(bool starting)
{
    if (starting) {
        if (IsAudioPathInUse()) return;
        if (!AudioTempFolder.empty() && plat::FolderExists(AudioTempFolder)) EmptyTempFolder();
        CreateAudioPathMutex();
    } else {
        // Our own hold goes first, so that the test after it asks about other holders.
        ReleaseAudioPathMutex();
        if (IsAudioPathInUse()) return;
        if (!AudioTempFolder.empty()) EmptyTempFolder();
    }
}

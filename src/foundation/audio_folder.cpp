#include "foundation/audio_folder.h"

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
std::string OfflineFolder;
std::string ClipboardAudioFile;

namespace {

plat::NamedMutex gAudioPathMutex{AudioPathMutexName};

constexpr const char* kWriteKey = "\\SOFTWARE\\Quillmark\\1";

} // namespace

void InitAudioPaths()
{
    std::string folder = plat::RegistryStore::ReadString(plat::kQuillmarkKey, "AudioPath");
    if (!folder.empty() && plat::FolderExists(folder)) {
        folder = fnd::IncludeSlash(folder);
    } else {
        // Work copies can always be made again: they belong in the user's cache, which
        // backups skip, not among the songs and presets of the data folder.
        folder = fnd::IncludeSlash(plat::XdgCacheHome() + "/" + plat::kProgramFolderName + "/Wave");
        plat::RegistryStore::WriteString(kWriteKey, "AudioPath", folder);
    }
    AudioFolder = folder;
    AudioTempFolder = fnd::IncludeSlash(plat::FindPathNoCase(AudioFolder + "temp"));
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
        if (!AudioTempFolder.empty() && plat::FolderExists(AudioTempFolder))
            DeleteFilesInFolder(AudioTempFolder, "*.*");
        CreateAudioPathMutex();
    } else {
        ReleaseAudioPathMutex();
        if (IsAudioPathInUse()) return;
        if (!AudioTempFolder.empty()) DeleteFilesInFolder(AudioTempFolder, "*.*");
    }
}

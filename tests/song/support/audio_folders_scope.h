#pragma once

// Points the program's audio work folder, with its record and frozen-track folders, at a
// folder of the test, and restores them after.

#include <string>

#include "foundation/audio_folder.h"
#include "foundation/file_utils.h"

namespace song_test {

struct AudioFoldersScope {
    std::string savedAudio = AudioFolder, savedTemp = AudioTempFolder, savedOffline = OfflineFolder;
    // The record and frozen-track folders default to the ones inside the work folder.
    explicit AudioFoldersScope(const std::string& folder, const std::string& record = {},
                               const std::string& frozen = {})
    {
        AudioFolder = fnd::IncludeSlash(folder);
        AudioTempFolder = record.empty() ? AudioFolder + "temp/" : fnd::IncludeSlash(record);
        OfflineFolder = frozen.empty() ? AudioFolder + "offline/" : fnd::IncludeSlash(frozen);
        fnd::ForceFolders(AudioTempFolder);
        fnd::ForceFolders(OfflineFolder);
    }
    ~AudioFoldersScope()
    {
        AudioFolder = savedAudio;
        AudioTempFolder = savedTemp;
        OfflineFolder = savedOffline;
    }
};

} // namespace song_test

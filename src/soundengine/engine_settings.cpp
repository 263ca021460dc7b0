/*
 * Works out where the engine's settings are kept and under which section the last session's crash
 * state is filed.
 */
#include "soundengine/engine_settings.h"

#include <cstdlib>
#include <filesystem>

#include "foundation/folders.h"
#include "foundation/system_utils.h"

namespace engine {

std::string SoundEngineSettingsFile()
{
    if (!ConfigFolder.empty()) return fnd::ConfigPath("CONFIG/SoundEngine.CFG");
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // An empty XDG_DATA_HOME counts as unset; without HOME as well, the path becomes relative to
    // the current directory.
    const std::string base = data && *data ? data : std::string(home ? home : ".") + "/.local/share";
    return base + "/quillmark/system/CONFIG/SoundEngine.CFG";
}

std::string SoundEngineCrashSection()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return "LASTSESSIONCRASHED" + ShortFileNameNoExt(ec ? std::string("tolvane") : exe.string());
}

} // namespace engine

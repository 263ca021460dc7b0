#include "platform/xdg_folders.h"

#include <cstdlib>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// Relative values are ignored, as the XDG rules ask.
std::string AbsoluteEnv(const char* name)
{
    const char* v = std::getenv(name);
    if (!v || v[0] != '/') return {};
    std::string s = v;
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

// The variable, or the standard place under the home folder.
std::string BaseFolder(const char* name, const char* underHome)
{
    const std::string v = AbsoluteEnv(name);
    return v.empty() ? HomeFolder() + underHome : v;
}

} // namespace

std::string HomeFolder()
{
    std::string home = AbsoluteEnv("HOME");
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

std::string XdgDataHome() { return BaseFolder("XDG_DATA_HOME", "/.local/share"); }

std::string XdgConfigHome() { return BaseFolder("XDG_CONFIG_HOME", "/.config"); }

std::string XdgCacheHome() { return BaseFolder("XDG_CACHE_HOME", "/.cache"); }

std::string XdgRuntimeDir()
{
    const std::string v = AbsoluteEnv("XDG_RUNTIME_DIR");
    if (!v.empty()) return v;
    // A shared temporary folder: another user could have made the name first, so the
    // folder is used only when it is a real folder of ours that nobody else can enter.
    const std::string dir = "/tmp/" + std::string(kProgramFolderName) + "-" + std::to_string(getuid());
    mkdir(dir.c_str(), 0700);
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0)
        return {};
    return dir;
}

} // namespace plat

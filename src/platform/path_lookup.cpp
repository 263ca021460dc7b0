#include "platform/path_lookup.h"

#include <strings.h>

#include <dirent.h>
#include <sys/stat.h>

namespace plat {

bool FileExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path)
{
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

bool Exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// The entry of folder whose name equals name without regard to case; the first in name
// order when several do, so the answer does not depend on the order of the directory.
bool MatchNoCase(const std::string& folder, const std::string& name, std::string& found)
{
    DIR* d = opendir(folder.empty() ? "/" : folder.c_str());
    if (!d) return false;
    bool any = false;
    while (const dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) != 0) continue;
        if (!any || found > e->d_name) found = e->d_name;
        any = true;
    }
    closedir(d);
    return any;
}

} // namespace

std::string FindPathNoCase(const std::string& path)
{
    if (path.empty() || Exists(path)) return path;
    std::string done; // resolved prefix, without final "/" (empty for the root)
    size_t pos = 0;
    if (path[0] == '/')
        pos = 1;
    else
        done = ".";
    const bool relative = path[0] != '/';
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(pos, end - pos);
        if (!part.empty()) {
            const std::string base = done.empty() ? "" : done;
            const std::string exact = base + "/" + part;
            std::string found;
            if (part == "." || part == ".." || Exists(exact)) {
                done = exact;
            } else if (MatchNoCase(base, part, found)) {
                done = base + "/" + found;
            } else {
                done = exact + path.substr(end); // no such component: keep the rest as given
                break;
            }
        } else if (end == path.size() && pos > 0) {
            done += "/"; // a final "/" stays
        }
        pos = end + 1;
    }
    if (relative && done.rfind("./", 0) == 0) done.erase(0, 2);
    return done;
}

} // namespace plat

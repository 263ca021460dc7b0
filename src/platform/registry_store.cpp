#include "platform/registry_store.h"

#include <sys/stat.h>

#include "platform/ini_file.h"
#include "platform/xdg_folders.h"

namespace plat {

namespace {

std::string Section(const std::string& key)
{
    size_t b = 0;
    while (b < key.size() && key[b] == '\\')
        ++b;
    return key.substr(b);
}

} // namespace

std::string RegistryStore::FileName() { return XdgConfigHome() + "/" + kProgramFolderName + "/registry.ini"; }

std::string RegistryStore::ReadString(const std::string& key, const std::string& name, const std::string& def)
{
    return IniFile(FileName()).ReadString(Section(key), name, def);
}

bool RegistryStore::WriteString(const std::string& key, const std::string& name, const std::string& value)
{
    const std::string config = XdgConfigHome();
    mkdir(config.c_str(), 0700);
    mkdir((config + "/" + kProgramFolderName).c_str(), 0700);
    return IniFile(FileName()).WriteString(Section(key), name, value);
}

bool RegistryStore::ValueExists(const std::string& key, const std::string& name)
{
    return IniFile(FileName()).ValueExists(Section(key), name);
}

} // namespace plat

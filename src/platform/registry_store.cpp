#include "platform/registry_store.h"

#include <cctype>

#include <sys/stat.h>

#include "platform/ini_file.h"
#include "platform/xdg_folders.h"

namespace plat {

namespace {

std::string WithoutLeadingSeparators(const std::string& key)
{
    size_t b = 0;
    while (b < key.size() && key[b] == '\\')
        ++b;
    return key.substr(b);
}

// Earlier builds named the sections after the whole key path.
std::string OldSection(const std::string& key) { return WithoutLeadingSeparators(key); }

bool StartsWithNoCase(const std::string& text, const std::string& head)
{
    if (text.size() < head.size()) return false;
    for (size_t i = 0; i < head.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(head[i])))
            return false;
    return true;
}

} // namespace

std::string RegistryStore::Section(const std::string& key)
{
    std::string plain = WithoutLeadingSeparators(key);
    if (StartsWithNoCase(plain, "Software\\")) plain.erase(0, 9);
    for (char& c : plain)
        if (c == '\\') c = '/';
    return plain;
}

namespace {

// Values an earlier build wrote under the old name move to the plain one, once: the old
// section goes with the move. A value already under the plain name stays as it is.
void TakeOverOldSection(IniFile& ini, const std::string& key)
{
    const std::string old = OldSection(key), plain = RegistryStore::Section(key);
    if (old == plain || !ini.SectionExists(old)) return;
    IniFile::Batch batch(ini);
    for (const auto& [name, value] : ini.ReadSectionValues(old))
        if (!ini.ValueExists(plain, name)) ini.WriteString(plain, name, value);
    ini.EraseSection(old);
}

} // namespace

std::string RegistryStore::FileName() { return XdgConfigHome() + "/" + kProgramFolderName + "/registry.ini"; }

std::string RegistryStore::ReadString(const std::string& key, const std::string& name, const std::string& def)
{
    IniFile ini(FileName());
    TakeOverOldSection(ini, key);
    return ini.ReadString(Section(key), name, def);
}

bool RegistryStore::WriteString(const std::string& key, const std::string& name, const std::string& value)
{
    const std::string config = XdgConfigHome();
    mkdir(config.c_str(), 0700);
    mkdir((config + "/" + kProgramFolderName).c_str(), 0700);
    IniFile ini(FileName());
    TakeOverOldSection(ini, key);
    return ini.WriteString(Section(key), name, value);
}

bool RegistryStore::ValueExists(const std::string& key, const std::string& name)
{
    IniFile ini(FileName());
    TakeOverOldSection(ini, key);
    return ini.ValueExists(Section(key), name);
}

} // namespace plat

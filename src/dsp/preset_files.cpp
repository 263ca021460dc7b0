#include "dsp/preset_files.h"

#include <filesystem>

#include "foundation/file_utils.h"
#include "foundation/system_utils.h"
#include "platform/ini_file.h"
#include "platform/user_interface.h"

namespace dsp {

namespace {
constexpr const char* kKey = "CURRENTDIR";
}

bool ChooseRememberedFile(const RememberedFileDialog& d, bool save, std::string& fileName)
{
    plat::FileDialogOptions o;
    o.initialDir =
        d.iniFile.empty() ? d.defaultDir : plat::IniFile(d.iniFile).ReadString(d.section, kKey, d.defaultDir);
    o.filter = d.filter;
    o.title = d.title;
    o.defaultExt = d.defaultExt;
    o.mustExist = !save;
    o.overwritePrompt = save;
    plat::UserInterface& ui = plat::CurrentUserInterface();
    return save ? ui.ChooseSaveFile(o, fileName) : ui.ChooseOpenFile(o, fileName);
}

void RememberChosenFolder(const RememberedFileDialog& d, const std::string& fileName)
{
    if (!d.iniFile.empty()) plat::IniFile(d.iniFile).WriteString(d.section, kKey, plat::ExtractFilePath(fileName));
}

std::string ClipboardFilePath(const std::string& name)
{
    const std::string temp = plat::IncludeSlash(WindowsFolder) + "temp/";
    std::error_code ec;
    std::filesystem::create_directories(temp, ec);
    return temp + name;
}

} // namespace dsp

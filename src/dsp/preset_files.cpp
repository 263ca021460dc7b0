/*
 * Wraps the open and save choosers for preset-like files so that they start in the folder of the
 * last success. Both dialog functions pick a name through ChooseRememberedFile and hand it to the
 * caller's callback. They store the folder only after that callback succeeds, so a cancelled or
 * failed attempt leaves the remembered folder as it was.
 */
#include "dsp/preset_files.h"

#include <filesystem>

#include "foundation/file_utils.h"
#include "foundation/streams.h"
#include "foundation/system_utils.h"
#include "platform/ini_file.h"
#include "platform/path_lookup.h"
#include "platform/user_interface.h"

namespace dsp {

namespace {

constexpr const char* kKey = "CURRENTDIR";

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
    if (!d.iniFile.empty()) plat::IniFile(d.iniFile).WriteString(d.section, kKey, fnd::ExtractFilePath(fileName));
}

} // namespace

bool OpenWithRememberedDialog(const RememberedFileDialog& dialog, const std::function<void(const std::string&)>& load)
{
    std::string name;
    if (!ChooseRememberedFile(dialog, false, name) || !plat::FileExists(name)) return false;
    // Only stream errors become a message and false; another exception type passes on to the
    // caller, and the folder is not remembered then either.
    try {
        load(name);
    } catch (const EStreamError& e) {
        ShowErrorMessage("Could not read " + name + ": " + e.what());
        return false;
    }
    RememberChosenFolder(dialog, name);
    return true;
}

bool SaveWithRememberedDialog(const RememberedFileDialog& dialog, const std::function<bool(const std::string&)>& save)
{
    std::string name;
    if (!ChooseRememberedFile(dialog, true, name)) return false;
    if (!save(name)) {
        ShowErrorMessage("Could not save " + name + ".");
        return false;
    }
    RememberChosenFolder(dialog, name);
    return true;
}

std::string ClipboardFilePath(const std::string& name)
{
    const std::string temp = fnd::IncludeSlash(WindowsFolder) + "temp/";
    // The error_code overload reports failure without throwing, so a path is returned even when
    // the folder could not be created.
    std::error_code ec;
    std::filesystem::create_directories(temp, ec);
    return temp + name;
}

} // namespace dsp

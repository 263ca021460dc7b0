/*
 * Backs two dialogs without a window: one edits a list of named command lines, the other chooses a
 * picture and how it is laid out. Open loads the tools, SaveTool and DeleteTool change the list in
 * memory, and Ok saves it. Browse only fills in a name and path, which take effect once passed to
 * SaveTool.
 */
#include "seqtools/env_editors.h"

#include <algorithm>
#include <filesystem>

#include "foundation/file_utils.h"
#include "foundation/system_utils.h"
#include "platform/user_interface.h"

namespace tools {
namespace {

constexpr size_t kMaxToolName = 64;

bool SameName(const std::string& a, const std::string& b) { return fnd::EqualNoCase(a, b); }

} // namespace

void EnvToolsEditor::Open()
{
    Tools.Clear();
    Tools.Load();
}

bool EnvToolsEditor::Ok() const { return Tools.Save(); }

std::vector<std::string> EnvToolsEditor::Names() const
{
    std::vector<std::string> names;
    for (const auto& t : Tools.Tools)
        names.push_back(t->Name());
    std::sort(names.begin(), names.end());
    return names;
}

// Names match without regard to case, and an unknown name gives an empty string. The result
// includes any quotes SaveTool added; saving it again adds no second pair.
std::string EnvToolsEditor::PathOf(const std::string& name) const
{
    for (const auto& t : Tools.Tools)
        if (SameName(t->Name(), name)) return t->CommandLine();
    return {};
}

bool EnvToolsEditor::SaveTool(const std::string& name, const std::string& path)
{
    if (fnd::TrimBlanks(name).empty()) return false;
    // A path with blanks is quoted, or running the tool would split it into words.
    const bool quote = path.find(' ') != std::string::npos && path.find('"') == std::string::npos;
    // For example, /opt/my tool/run is stored with quotes around it, while /opt/run stays as it
    // is.
    const std::string commandLine = quote ? "\"" + path + "\"" : path;
    for (const auto& t : Tools.Tools)
        if (SameName(t->Name(), name)) {
            // The name is written again too, so saving "EDIT" over "Edit" changes its spelling
            // without adding a tool.
            t->SetName(name.substr(0, kMaxToolName));
            t->SetCommandLine(commandLine);
            return true;
        }
    auto record = std::make_unique<TToolRecord>();
    record->SetName(name.substr(0, kMaxToolName));
    record->SetCommandLine(commandLine);
    Tools.Tools.push_back(std::move(record));
    // ToolCount is kept apart from the vector's size, so it is set again after each addition or
    // removal.
    Tools.ToolCount = int32_t(Tools.Tools.size());
    return true;
}

bool EnvToolsEditor::DeleteTool(const std::string& name)
{
    if (fnd::TrimBlanks(name).empty() || !Tools.DeleteTool(name)) return false;
    Tools.ToolCount = int32_t(Tools.Tools.size());
    return true;
}

bool EnvToolsEditor::IsExecutableFile(const std::string& fileName)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(fileName, ec);
    // Directories usually carry execute bits too, so the file type is checked before the
    // permissions.
    if (ec || !fs::is_regular_file(st)) return false;
    const fs::perms exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    return (st.permissions() & exec) != fs::perms::none;
}

// On failure name and path stay untouched; without autoName a typed name is kept.
bool EnvToolsEditor::Browse(const std::string& fileName, bool autoName, std::string& name, std::string& path) const
{
    if (!IsExecutableFile(fileName)) {
        ShowErrorMessage("Thats not an executable file ...");
        return false;
    }
    path = fileName;
    if (autoName) name = ShortFileNameNoExt(fileName);
    return true;
}

void ImagesEditor::Open() { Images.Load(); }

// Tile and stretch exclude each other: turning one on clears the other, while turning it off
// leaves the other alone.
void ImagesEditor::SetTile(bool on) { Images.SetFlags(on, on ? false : Images.Stretch(), Images.ThirdFlag()); }

void ImagesEditor::SetStretch(bool on) { Images.SetFlags(on ? false : Images.Tile(), on, Images.ThirdFlag()); }

void ImagesEditor::Choose(const std::string& fileName)
{
    Images.SetPath(fileName);
    std::string content;
    // Emptied before reading, so an unreadable file does not leave the previous picture under the
    // new path.
    Images.Picture = TBitmap();
    if (fnd::ReadWholeFile(fileName, content)) {
        const std::vector<uint8_t> data(content.begin(), content.end());
        const size_t dot = fileName.rfind('.');
        plat::CurrentUserInterface().DecodePicture(data, dot == std::string::npos ? "" : fileName.substr(dot),
                                                   Images.Picture);
    }
}

} // namespace tools

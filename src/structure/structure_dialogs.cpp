/*
 * Builds the options of the open and save dialogs, asks the user-interface service for a name and
 * hands it to the file routines. The Kind number picks filter, extension, titles and settings key:
 * 0 means modules, other values designs. Without ShowDialog the given FileName goes straight to
 * the file routine. After a confirmed choice the folder is stored under the key of its kind, where
 * later dialogs can start.
 */
#include "structure/structure_dialogs.h"

#include <atomic>
#include <filesystem>

#include "foundation/folders.h"
#include "foundation/settings.h"
#include "structure/design_export.h"
#include "structure/structure_files.h"

namespace {

// A count and not a flag, so that scopes can nest: with two alive, the end of the inner one leaves
// 1 and the export stays hidden.
std::atomic<int> gNoExport{0};

const char* FolderKey(int Kind) { return Kind == 0 ? sct::kModuleFolderKey : sct::kDesignFolderKey; }

std::string SettingFolder(int Kind)
{
    return IniReadStr(sct::kPathsSection, FolderKey(Kind), fnd::DataPath("Synth/Designs"));
}

void RememberFolder(int Kind, const std::string& FileName)
{
    IniWriteStr(sct::kPathsSection, FolderKey(Kind), std::filesystem::path(FileName).parent_path().string());
}

} // namespace

namespace sct {

NoExportScope::NoExportScope() { ++gNoExport; }
NoExportScope::~NoExportScope() { --gNoExport; }
bool NoExportScope::Active() { return gNoExport.load() > 0; }

plat::FileDialogOptions StructureSaveOptions(int Kind, bool SaveAsTitle, const std::string& FileName,
                                             std::string& Proposed)
{
    plat::FileDialogOptions o;
    o.overwritePrompt = true;
    if (Kind == 0) {
        o.title = SaveAsTitle ? "Save Modulith Module As" : "Save Modulith Module Module";
        o.filter = kModuleFilter;
        o.defaultExt = "sci";
        o.initialDir = SettingFolder(Kind);
        Proposed = FileName;
        return o;
    }
    o.title = SaveAsTitle ? "Save Plugin As" : "Save Plugin";
    o.filter = kDesignFilter;
    if (!NoExportScope::Active()) o.filter += std::string("|") + kLibraryFilter;
    o.defaultExt = "scd";
    const std::filesystem::path path(FileName);
    std::error_code ec;
    // The folder of the current file wins if it exists: "/a/b/Lead.scd" starts in "/a/b" and
    // proposes "Lead", while a bare "Lead.scd" has no parent and falls back to the stored folder.
    // The error_code overload reports a failed check as false instead of throwing.
    o.initialDir = !FileName.empty() && std::filesystem::exists(path.parent_path(), ec) && path.has_parent_path()
                       ? path.parent_path().string()
                       : SettingFolder(Kind);
    Proposed = path.stem().string();
    if (Proposed.empty()) Proposed = "Untitled.scd";
    return o;
}

plat::FileDialogOptions StructureOpenOptions(int Kind, std::string& Proposed)
{
    plat::FileDialogOptions o;
    o.mustExist = true;
    o.title = Kind == 0 ? "Open Modulith Module" : "Open Modulith Design";
    o.filter = Kind == 0 ? kModuleFilter : kDesignFilter;
    o.defaultExt = Kind == 0 ? "sci" : "scd";
    o.initialDir = SettingFolder(Kind);
    Proposed = Kind == 0 ? "*.sci" : "*.scd";
    return o;
}

bool SaveStructureFile(TSPList& Level, std::string& FileName, bool ShowDialog, bool SaveAsTitle, int Kind)
{
    if (ShowDialog) {
        std::string chosen;
        const plat::FileDialogOptions o = StructureSaveOptions(Kind, SaveAsTitle, FileName, chosen);
        // Cancel leaves before FileName and the stored folder change.
        if (!plat::CurrentUserInterface().ChooseSaveFile(o, chosen)) return false;
        FileName = chosen;
        RememberFolder(Kind, FileName);
    }
    // Three arguments select the overload of structure_files.h, so this does not call itself.
    return SaveStructureFile(Level, FileName, Kind);
}

bool OpenStructureFile(TSPList& Level, std::string& FileName, bool ShowDialog, TSPBAse** ModuleOut, int Kind)
{
    if (ShowDialog) {
        std::string chosen;
        const plat::FileDialogOptions o = StructureOpenOptions(Kind, chosen);
        if (!plat::CurrentUserInterface().ChooseOpenFile(o, chosen)) return false;
        FileName = chosen;
        RememberFolder(Kind, FileName);
    }
    return OpenStructureFile(Level, FileName, ModuleOut, Kind);
}

} // namespace sct

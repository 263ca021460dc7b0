#pragma once

// The open and save dialogs of design and module files. They ask through the user-interface
// service, which the designer's windows provide; the file work is that of structure_files.h.

#include <string>

#include "platform/user_interface.h"

class TSPList;
class TSPBAse;

namespace sct {

inline constexpr const char* kDesignFilter = "Modulith Designs(*.scd)|*.scd";
inline constexpr const char* kModuleFilter = "Modulith Modules(*.sci)|*.sci";
inline constexpr const char* kPathsSection = "PATHS";
inline constexpr const char* kDesignFolderKey = "SCDFILES";
inline constexpr const char* kModuleFolderKey = "SCIFILES";

// While one lives, the design save dialog does not offer the plug-in export (a design card
// saving its design inside a project).
class NoExportScope {
public:
    NoExportScope();
    ~NoExportScope();
    NoExportScope(const NoExportScope&) = delete;
    NoExportScope& operator=(const NoExportScope&) = delete;
    static bool Active();
};

// What the save dialog of Kind (0 module, 1 design) shows for the current FileName.
plat::FileDialogOptions StructureSaveOptions(int Kind, bool SaveAsTitle, const std::string& FileName,
                                             std::string& Proposed);
plat::FileDialogOptions StructureOpenOptions(int Kind, std::string& Proposed);

// With ShowDialog the user chooses FileName first (cancel: false, nothing written); a design
// name ending in ".so" exports the design as a plug-in library.
bool SaveStructureFile(TSPList& Level, std::string& FileName, bool ShowDialog, bool SaveAsTitle, int Kind);
bool OpenStructureFile(TSPList& Level, std::string& FileName, bool ShowDialog, TSPBAse** ModuleOut, int Kind);

} // namespace sct

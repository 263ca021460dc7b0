#pragma once

// The canvas's popup menu as a model: the module palette by category (each item's tag is the
// module type id it creates), the IO items of the shown level, the module library read from
// the disk at every build, and the options and edit items.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/application.h"

namespace sct {

struct PaletteHandlers {
    TMenuItemModel::TClick Palette;
    TMenuItemModel::TClick Library;
    TMenuItemModel::TClick Open;
    TMenuItemModel::TClick PortSize;
    TMenuItemModel::TClick Colours;
    TMenuItemModel::TClick ColourPreset;
    TMenuItemModel::TClick Copy;
    TMenuItemModel::TClick Paste;
    TMenuItemModel::TClick Delete;
    TMenuItemModel::TClick ClearDescriptions;
};

// Root: the IO category offers the plug-in's channels, else the custom processor's ports.
void BuildPaletteMenu(TMenuItemModel& Menu, bool Root, const std::string& LibraryFolder, const PaletteHandlers& H);

// The module files (".sci") of Folder, sorted by name.
std::vector<std::string> CollectModuleFiles(const std::string& Folder);
// Subfolders holding module files somewhere below them, then Folder's own files; false when
// nothing was added.
bool BuildLibraryMenu(TMenuItemModel& Menu, const std::string& Folder, const TMenuItemModel::TClick& Click);

// The library folder under the user's data folder.
std::string ModuleLibraryFolder();

} // namespace sct

#pragma once

#include <string>

namespace plat {

// The user's base folders after the XDG rules: the variable when it holds an absolute path,
// otherwise the standard place under the home folder. No final "/".
std::string HomeFolder();
std::string XdgDataHome();
std::string XdgConfigHome();
std::string XdgCacheHome();
// XDG_RUNTIME_DIR when set; otherwise a private folder of this user under the system's
// temporary folder (created with mode 0700 and checked to be ours). Empty when none is usable.
std::string XdgRuntimeDir();

// The program's own folder name inside the XDG folders.
inline constexpr const char* kProgramFolderName = "tolvane";

} // namespace plat

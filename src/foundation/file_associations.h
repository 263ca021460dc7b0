#pragma once

#include <string>

#include "foundation/settings.h"

// The program as the desktop's opener of its own file types and, on request, of audio and
// MIDI types. A type id is a desktop entry of the user (XDG_DATA_HOME/applications/
// tolvane-<type id>.desktop); an extension points at it through the user's default
// applications (XDG_CONFIG_HOME/mimeapps.list), with a shared-mime-info type of our own for
// extensions the system does not know. Types a running program takes over its file service
// start the program with the hand-over switch.

// The switch of the association's command: offer the files to a running program first.
inline constexpr const char* kDdeOpenSwitch = "--dde-open";

void RegisterFileType(const std::string& extension, const std::string& typeId, const std::string& description,
                      const std::string& ddeService, const std::string& iconFile, const std::string& programFile);
// Deletes the type; the extension is cleared only while it still points at this type.
void UnregisterFileType(const std::string& extension, const std::string& typeId);
// The same, keeping the type.
void ClearExtensionType(const std::string& extension, const std::string& typeId);
void SetExtensionType(const std::string& extension, const std::string& typeId);
// Applies every ASSOCIATE setting in one pass.
void RegisterFileTypes(const fnd::MirelSettings& settings, const std::string& programFile);
// The same for the application object's settings and the running program.
void RegisterFileTypes();
// Where the program is installed and when it last started.
void WriteInstallInfo();

namespace fnd {

inline constexpr const char* kInstallKey = "\\SOFTWARE\\Brenmoor\\Tolvane\\2.0";
std::string DesktopEntryFile(const std::string& typeId);
std::string MimeTypeOfExtension(const std::string& extension);
std::string MimeAppsFile();
// The running program's file.
std::string RunningProgramFile();

} // namespace fnd

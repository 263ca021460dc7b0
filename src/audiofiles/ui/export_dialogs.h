#pragma once

#include "audiofiles/export_command.h"

namespace files {

// The export command's dialogs on Qt: the save-audio-file dialog and the Vorbis tag form.
ExportDialogs QtExportDialogs();

// Installs the export command with the Qt dialogs; programs call it once after the GUI starts.
// The recent-files history is the one in historyFile; empty for none.
void InstallQtDocumentExporter(const std::string& historyFile = {});

} // namespace files

#pragma once

#include <functional>
#include <string>

namespace files {

// Installs the edit commands with their Qt dialogs, the edit, amplitude and loop menus of the
// editor windows and the toolbar's named commands. The wave editor passes waveEditor and how it
// opens an extracted selection as a new document. GUI thread, once after the GUI starts.
void InstallWaveEditCommands(bool waveEditor, std::function<void(const std::string& fileName)> openExtract = {});

} // namespace files

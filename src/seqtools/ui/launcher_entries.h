#pragma once

namespace tools {

// Fills the song layer's dialog launcher with the dialogs of this library; the program
// calls it once at start-up, after the widget kit.
void InstallDialogLauncher();

} // namespace tools

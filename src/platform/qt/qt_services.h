#pragma once

namespace plat::qt {

// Installs the Qt side of the platform services for a program or a GUI test: canvas
// factory, dispatcher pumping in the event loop, the Qt user interface, and marks the
// calling thread as the GUI thread. Call after the QApplication exists.
void InstallServices();
// Restores the headless services (before the QApplication goes).
void RemoveServices();

} // namespace plat::qt

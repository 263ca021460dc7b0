#pragma once

namespace plat::qt {

// Installs the Qt side of the platform services for a program or a GUI test: canvas
// factory and dispatcher pumping in the event loop, and marks the calling thread as the GUI
// thread. Call after the QApplication exists. The user-interface service is the widget
// kit's, installed when the kit is initialised.
void InstallServices();
// Stops the event-loop pumping (before the QApplication goes).
void RemoveServices();

} // namespace plat::qt

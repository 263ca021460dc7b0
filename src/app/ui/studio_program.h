#pragma once

#include <functional>

class QApplication;

namespace app {

// How the studio's program runs once its QApplication exists.
struct StudioProgram {
    // The command line asked for the multi-project launcher.
    bool MultiProject = false;
    // Test seam: runs once the services and window hooks are installed, before the start-up
    // (a journey test installs its scripted prompts there).
    std::function<void()> AfterServices;
    // Test seam: takes the place of the GUI message loop (a journey test drives the windows,
    // then returns the exit code). Empty: the event loop runs until the studio is asked to end.
    std::function<int()> MessageLoop;
};

// With TLV_READY_FD=<descriptor> (the start-up benchmarks only) the line "ready" is written to
// that descriptor once the first event-loop wait finds every shown window exposed.
void TakeReadyDescriptor();

// Everything the studio does after its QApplication is made: services, its wiring, modules,
// the main block and the ending. Returns the exit code.
int RunStudioProgram(QApplication& app, const StudioProgram& program);

} // namespace app

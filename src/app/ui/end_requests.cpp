#include "app/ui/end_requests.h"

#include <cstdlib>

#include "app/startup.h"

namespace app {

namespace {

bool gSessionWindowsOpen = false;

void ExitAfterLostDisplay()
{
    if (!gSessionWindowsOpen) return;
    gSessionWindowsOpen = false;
    // The toolkit's exit from deep inside its loop: the main block never resumes, so its
    // ending runs here, without the windows, and the process ends before static teardown.
    try {
        app::EndStudioWithoutWindows();
        FinalizeModules();
    } catch (...) {
    }
    std::_Exit(1);
}

} // namespace

void EndCleanlyOnLostDisplay()
{
    gSessionWindowsOpen = true;
    std::atexit(ExitAfterLostDisplay);
}

void SessionWindowsClosed() { gSessionWindowsOpen = false; }

} // namespace app

#include "app/ui/single_project.h"

#include <memory>

#include "app/ui/main_window.h"
#include "foundation/application.h"
#include "foundation/settings.h"
#include "app/startup.h"

namespace {

std::unique_ptr<app::EmptyMainWindow> gMainWindow;

} // namespace

void StartSingleProject()
{
    app::BeginSingleProject();
    IniReadInt("GLOBAL", "AUDIOCLIPBUFLEN", 0);
    gMainWindow = std::make_unique<app::EmptyMainWindow>();
    if (TheApplication) TheApplication->MainForm = gMainWindow.get();
    gMainWindow->show();
}

void StopSingleProject()
{
    if (TheApplication) TheApplication->MainForm = nullptr;
    gMainWindow.reset();
    app::EndSingleProject();
}

int32_t ProjectEngineNotify(TSoundEngineMessage* Message)
{
    (void)Message;
    return 1;
}

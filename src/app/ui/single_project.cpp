#include "app/ui/single_project.h"

#include "app/project_list.h"
#include "app/ui/project_main_window.h"

void StartSingleProject()
{
    app::InstallProjectWindowHooks();
    StartProjects();
}

void StopSingleProject() { StopProjects(); }

int32_t ProjectEngineNotify(TSoundEngineMessage* Message) { return ProjectsEngineCallback(Message); }

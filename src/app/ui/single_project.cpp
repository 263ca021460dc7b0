/*
 * Starts and stops the project list together with the rack keyboard that plug-in windows reach
 * through a shared pointer, and passes engine messages on to the projects.
 */
#include "app/ui/single_project.h"

#include "app/project_list.h"
#include "plugins/ui/vst_editor_window.h"
#include "rack/synth.h"
#include "widgets/ui/pc_key_map_form.h"

namespace {

// The project's rack keyboard as the plug-in windows' menus reach it.
cards::VstPCKeyboard gRackKeyboard;

void FillRackKeyboard()
{
    gRackKeyboard.ResetRootKey = [] {
        // Looked up at each call, so a missing list or project makes the reset do nothing.
        auto* project = MirelProjects ? dynamic_cast<TCustomMirelProject*>(MirelProjects->Items(0)) : nullptr;
        if (project) project->Synth()->Keyboard.ResetRootKey();
    };
    gRackKeyboard.ShowKeyMap = [] { ShowPCKeyMap(); };
}

} // namespace

void StartSingleProject()
{
    StartProjects();
    FillRackKeyboard();
    cards::RackPCKeyboard = &gRackKeyboard;
}

void StopSingleProject()
{
    // Cleared before the projects stop, so plug-in windows no longer find the keyboard while they
    // close.
    cards::RackPCKeyboard = nullptr;
    StopProjects();
}

int32_t ProjectEngineNotify(TSoundEngineMessage* Message) { return ProjectsEngineCallback(Message); }

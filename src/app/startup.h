#pragma once

#include <functional>
#include <string>

#include "foundation/application.h"
#include "soundengine/sound_engine_types.h"

// Start-up and shut-down of the studio: module initialisation in its fixed order, the main
// block and the reverse order at exit. The windows are reached through hooks, so that the
// whole sequence runs without Qt in tests.

// The client record through which the application object and the main block talk to the
// sound engine.
extern TSoundEngineClient ApplicationEngineClient;
// On: one project in one main window. Off: the multi-project launcher. Chosen once at start-up.
extern bool SingleProjectMode;
// The command-line switch that starts the multi-project launcher.
inline constexpr const char* kMultiProjectSwitch = "--multi-project";

bool IsAnotherInstanceRunning();
void CreateInstanceMutex();
void CloseInstanceMutex();

// Which codec libraries were loaded.
struct TCodecLoadFlags {
    bool MP3DecoderLoaded = true;
    bool VorbisLoaded = true;
    bool MP3EncoderLoaded = true;
};
TCodecLoadFlags CurrentCodecLoadFlags();
// The warning about the missing libraries; empty when none is missing.
std::string MissingCodecWarning(const TCodecLoadFlags& flags);
void CheckCodecLibraries(const TCodecLoadFlags& flags);
void CheckCodecLibraries();

// Numbers are written and parsed with "." whatever the user's regional settings.
void FixDecimalSeparator();

namespace app {

// Fills the application object's hooks that reach the sound engine and the widget kit; part
// of the studio's wiring (app/ui/studio_wiring.h).
void ConnectApplicationHooks();

} // namespace app

// Module initialisation before the main block, and finalisation in reverse order. A
// library (the plug-in core) serves no file hand-over.
void InitializeModules(bool isLibrary = false);
void FinalizeModules();

namespace app {

// The steps of the main block that belong to windows and units built elsewhere, handed in by
// the program's main. An empty step is skipped.
struct StudioSteps {
    std::function<void(const std::string& title)> SetTitle;
    std::function<void(bool busy)> SetBusyCursor;
    std::function<void()> HideProgress;
    // Wave-editing options: warning file in the audio temp folder and options file.
    std::function<void()> PrepareWorkFolder;
    std::function<void()> SaveWaveOptions;
    std::function<void(bool active)> SetWaveFilesManagerActive;
    std::function<void()> StartSingleProject;
    std::function<void()> StopSingleProject;
    std::function<void()> CreateLauncher;
    std::function<void()> StopLauncher;
    std::function<void()> CreatePCKeyMap;
    std::function<void()> FreeSplash;
    // Runs until the program is asked to end; returns the exit code.
    std::function<int()> RunMessageLoop;
    TSoundEngineNotify EngineNotify = nullptr;
    // The command line asked for the launcher; else APP/xMultiProjectMode decides (off by default).
    bool MultiProject = false;
};
// Single-project mode unless the switch or the setting asks for the launcher.
bool ChooseSingleProjectMode(bool Switch);

// The main block: returns the exit code. Exceptions of the steps reach the caller after the
// engine and the folders were let go.
int RunStudio(const StudioSteps& steps);
// For a process that ends while the main block runs and its windows cannot be reached (the
// display is gone): the engine, the project's settings and the shared folders are let go as
// at a normal end. Does nothing outside the main block or once its ending began.
void EndStudioWithoutWindows();

// The parts of starting and ending one project that are not windows: help file and
// component, the application object's initialisation; settings and help at the end.
void BeginSingleProject();
void EndSingleProject();

} // namespace app

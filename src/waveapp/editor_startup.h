#pragma once

#include <functional>
#include <string>
#include <vector>

#include "soundengine/sound_engine_types.h"

// Start-up and shut-down of the stand-alone audio file editor, and the execute commands
// through which files reach it. The windows come in through hooks, so that the whole
// sequence runs without Qt in tests.

// Held from start-up to shut-down; a second start that finds it hands its files over. The
// mutex and the file service are this name and this service keyed by the session (see
// wave::EditorSessionKey), so that another session of the same user runs an editor of its own.
inline constexpr const char* EditorInstanceMutexName = "FERROLYN Unique ID Str XYZ220987";

bool IsAnotherEditorInstanceRunning();
void CreateEditorInstanceMutex();
void CloseEditorInstanceMutex();

// The client record through which the editor talks to the sound engine.
extern TSoundEngineClient EditorEngineClient;

namespace wave {

// The display (Wayland's, else X's) and a digest of the home folder, in letters, digits and
// "_": the same for every start within one session of the desktop.
std::string EditorSessionKey();
// EditorInstanceMutexName and the wave editor's file service for this session.
std::string EditorInstanceName();
std::string EditorDdeService();

// The file an execute command asks to open: the verbs "open" and "play" (exact case) in the
// layout [open("name")]; empty for any other verb and for a text too short to hold a name.
std::string DdeCommandFile(const std::string& command);

// The steps that belong to windows, handed in by the program's main. An empty step is skipped.
struct WaveEditorSteps {
    // Makes the main window and runs its start-up, which sets the file service's handler
    // and takes the commands queued so far.
    std::function<void()> CreateMainWindow;
    std::function<void(const std::string& title)> SetTitle;
    std::function<void()> FreeSplash;
    // Runs until the main window closes; returns the exit code.
    std::function<int()> RunMessageLoop;
    TSoundEngineNotify EngineNotify = nullptr;
};

// Module set-up before the program block (file service, data folder, post-back, help
// topics) and its end in reverse order.
void InitializeEditorModules();
void FinalizeEditorModules();

// Before any window: when an editor runs already, offers it `files` and answers true with
// the exit code (1 when they could not be handed over).
bool HandOverToRunningEditor(const std::vector<std::string>& files, int& exitCode);

// The program block. A second instance offers `files` to the running one and ends at once
// (1 when they could not be handed over); the first queues them as open commands, so they
// take the same road as files sent later.
int RunWaveEditor(const WaveEditorSteps& steps, const std::vector<std::string>& files);

} // namespace wave

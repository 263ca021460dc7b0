/*
 * Runs the audio editor from the single-instance check to clean-up. A start first looks for the
 * session's named mutex; if it is held, the files go to the running editor through the file
 * service and this start ends. Otherwise it takes the mutex, opens the settings and folders,
 * attaches the engine, queues the files as open commands and runs the window steps. The mutex and
 * the service share one session key, so both starts must compute the same key to meet.
 * InitializeEditorModules has to come before RunWaveEditor, which queues files only when the file
 * server exists.
 */
#include "waveapp/editor_startup.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <utility>

#include "audiofiles/media_preview.h"
#include "audiofiles/peak_cache.h"
#include "audiofiles/wave_files_manager.h"
#include "audiofiles/wave_options.h"
#include "foundation/audio_folder.h"
#include "foundation/dde_server.h"
#include "foundation/folders.h"
#include "foundation/global_section.h"
#include "foundation/help_topics.h"
#include "foundation/post_back.h"
#include "foundation/settings.h"
#include "foundation/system_utils.h"
#include "platform/lock_file.h"
#include "platform/log.h"
#include "platform/user_interface.h"
#include "platform/xdg_folders.h"
#include "soundengine/sound_engine.h"

TSoundEngineClient EditorEngineClient{};

namespace {

// Made for the session's name when first used (tests change the session between runs).
std::unique_ptr<plat::NamedMutex> gEditorMutex;
std::string gEditorMutexName;

// Returns the one mutex object shared by the check, create and close functions. A changed session
// name replaces the object, so the old one is destroyed and later calls act on the new name.
plat::NamedMutex& EditorMutex()
{
    const std::string name = wave::EditorInstanceName();
    if (!gEditorMutex || name != gEditorMutexName) {
        gEditorMutex = std::make_unique<plat::NamedMutex>(name);
        gEditorMutexName = name;
    }
    return *gEditorMutex;
}

constexpr size_t kCommandHead = 7; // [open("
constexpr size_t kCommandTail = 3; // ")]

// A folder on the command line is said to be one, not silently dropped by the open.
bool OpenableFile(const std::string& file)
{
    std::error_code e;
    // A path that can't be examined, such as a missing file, also counts as openable here; only a
    // confirmed folder is turned away.
    if (!std::filesystem::is_directory(file, e)) return true;
    ShowErrorMessage(file + " is a folder, not an audio file. Nothing was opened from it.");
    return false;
}

} // namespace

bool IsAnotherEditorInstanceRunning() { return EditorMutex().Open(); }

void CreateEditorInstanceMutex() { EditorMutex().Create(); }

void CloseEditorInstanceMutex()
{
    // Closes only a mutex object that already exists, rather than making one just to close it.
    if (gEditorMutex) gEditorMutex->Close();
}

namespace wave {

std::string EditorSessionKey()
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x = std::getenv("DISPLAY");
    // A variable that is set but empty counts as unset, so an empty WAYLAND_DISPLAY falls through
    // to DISPLAY, and "none" stands in when neither has a value.
    const std::string display = wayland && *wayland ? wayland : x && *x ? x : "none";
    std::string key;
    // The unsigned char matters: isalnum is undefined for negative values, which plain char can
    // give for non-ASCII bytes. A display of ":0" becomes "_0".
    for (unsigned char c : display)
        key += std::isalnum(c) ? char(c) : '_';
    return key + "_" + files::TextDigest(plat::HomeFolder());
}

std::string EditorInstanceName() { return std::string(EditorInstanceMutexName) + " " + EditorSessionKey(); }

std::string EditorDdeService() { return std::string(kWaveEditorDdeService) + "_" + EditorSessionKey(); }

std::string DdeCommandFile(const std::string& command)
{
    // Guards the unsigned subtraction below from wrapping. [open("a.wav")] has 15 characters; less
    // 7 and 3, the 5 of a.wav remain. Exactly 10 characters give an empty name.
    if (command.size() < kCommandHead + kCommandTail) return {};
    const std::string verb = command.substr(1, 4);
    if (verb != "open" && verb != "play") return {};
    // Not cut to a length: a shortened path could name another file.
    return command.substr(kCommandHead, command.size() - kCommandHead - kCommandTail);
}

void InitializeEditorModules()
{
    InitSystemGlobals();
    InitGlobalSections();
    StartDdeFileServer(EditorDdeService());
    InitDataFolder();
    InitPostBack();
    RegisterHelpTopics();
}

void FinalizeEditorModules()
{
    FreeHelpTopics();
    FinalizePostBack();
    CloseGlobalConfig();
    FinalizeDataFolder();
    FreeDdeFileServer();
    FinalizeGlobalSections();
    FinalizeSystemGlobals();
}

// Leaves exitCode untouched when it returns false, so callers may read it only after true. A start
// without files succeeds with 0 and sends nothing.
bool HandOverToRunningEditor(const std::vector<std::string>& files, int& exitCode)
{
    AnotherInstanceRunning = IsAnotherEditorInstanceRunning();
    if (!AnotherInstanceRunning) return false;
    exitCode = 0;
    if (!files.empty() && !OfferFilesToRunningInstance(EditorDdeService(), files)) {
        plat::LogLine("The running editor did not take the files");
        exitCode = 1;
    }
    return true;
}

int RunWaveEditor(const WaveEditorSteps& steps, const std::vector<std::string>& files)
{
    // Checked again here: another one may have come up since the caller looked.
    if (int rc = 0; HandOverToRunningEditor(files, rc)) return rc;
    CreateEditorInstanceMutex();
    // The toolkit follows the user's locale; the C library's numbers stay with ".".
    std::setlocale(LC_NUMERIC, "C");
    OpenGlobalConfig(fnd::ConfigPath(kSettingsFileName));
    CreateFolderTree();
    InitAudioPaths();
    CleanAudioTempFolder(true);
    SetHelpFile();
    AcquireHelpComponent();
    int rc = 1;
    // The editor's engine plays and records audio only: no MIDI driver, no engine timer.
    engine::SetSoundEngineWithMidi(false);
    // Declared outside the attach block, so MIDI is switched back on after the engine has been
    // detached, and also when attaching failed.
    struct WithMidiAgain {
        ~WithMidiAgain() { engine::SetSoundEngineWithMidi(true); }
    } withMidiAgain;
    if (AttachSoundEngine(&EditorEngineClient, steps.EngineNotify) == 0) {
        // These guards run in reverse order when the block ends, even by an exception: the files
        // manager is deactivated and the settings saved first, then previews lose the client, and
        // only then is it detached. Moving Deactivate above Detach would leave the manager active
        // on a detached client.
        struct Detach {
            ~Detach()
            {
                files::SetPreviewEngineClient(nullptr);
                DetachSoundEngine(&EditorEngineClient);
            }
        } detach;
        // Previews in the file dialogs play through the editor's own engine client.
        files::SetPreviewEngineClient(&EditorEngineClient);
        files::WaveOptions().PrepareWorkFolder();
        SetWaveFilesManagerActive(true, &EditorEngineClient);
        struct Deactivate {
            ~Deactivate()
            {
                SetWaveFilesManagerActive(false);
                files::WaveOptions().SaveSettingsOnExit();
            }
        } deactivate;
        if (DdeFileServer) {
            // Queued before CreateMainWindow, whose start-up takes the pending commands. Paths are
            // made absolute against this process's current folder; a file whose path can't be
            // resolved is skipped.
            for (const std::string& file : files) {
                if (!OpenableFile(file)) continue;
                std::error_code error;
                const std::string command = DdeOpenCommand(std::filesystem::absolute(file, error).string());
                if (!error && !command.empty()) DdeFileServer->Pending.push_back(command);
            }
        }
        if (steps.CreateMainWindow) steps.CreateMainWindow();
        if (steps.SetTitle) steps.SetTitle("Ferrolyn");
        if (steps.FreeSplash) steps.FreeSplash();
        // Without a message loop the run counts as a success. The initial 1 survives only when the
        // engine could not be attached.
        rc = steps.RunMessageLoop ? steps.RunMessageLoop() : 0;
    }
    ReleaseHelpComponent();
    CleanAudioTempFolder(false);
    // Released after the temp folder is cleaned, so a new start can't take over the session while
    // this one is still clearing files.
    CloseEditorInstanceMutex();
    return rc;
}

} // namespace wave

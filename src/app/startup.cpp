#include "app/startup.h"

#include <clocale>
#include <exception>
#include <optional>
#include <thread>
#include <utility>

#include "audiofiles/codec_libraries.h"
#include "audiofiles/media_preview.h"
#include "dsp/mp_envelope_data.h"
#include "dsp/value_maps.h"
#include "dsp/wave_tables.h"
#include "foundation/application.h"
#include "foundation/audio_folder.h"
#include "foundation/dde_server.h"
#include "foundation/folders.h"
#include "foundation/global_section.h"
#include "foundation/help_topics.h"
#include "foundation/midi_utils.h"
#include "foundation/post_back.h"
#include "foundation/settings.h"
#include "foundation/signal_blocks.h"
#include "foundation/system_utils.h"
#include "platform/lock_file.h"
#include "platform/log.h"
#include "platform/user_interface.h"
#include "playback/midi_output.h"
#include "plugins/effect_samples.h"
#include "rack/midi_conversion.h"
#include "sampler/effect_sample_banks.h"
#include "seqtools/tool_presets.h"
#include "song/sysx_banks.h"
#include "soundengine/engine_client_calls.h"
#include "soundengine/sound_engine.h"
#include "widgets/kit_look.h"
#include "widgets/pc_key_map.h"

TSoundEngineClient ApplicationEngineClient{};
bool SingleProjectMode = true;

namespace {

plat::NamedMutex gInstanceMutex{InstanceMutexName};
// The ending of the running main block that needs no window; empty outside it.
std::function<void()> gEndWithoutWindows;

constexpr const char* kLineBreak = "\r\n";

void Run(const std::function<void()>& hook)
{
    if (hook) hook();
}

} // namespace

bool IsAnotherInstanceRunning() { return gInstanceMutex.Open(); }

void CreateInstanceMutex() { gInstanceMutex.Create(); }

void CloseInstanceMutex() { gInstanceMutex.Close(); }

TCodecLoadFlags CurrentCodecLoadFlags()
{
    const TCodecLibraries& libraries = CodecLibraries();
    return {libraries.MpgLib, libraries.Vorbis, libraries.Lame};
}

std::string MissingCodecWarning(const TCodecLoadFlags& flags)
{
    std::string list;
    if (!flags.MP3DecoderLoaded) list += std::string("libmpg123 - For decoding MP3...") + kLineBreak;
    if (!flags.VorbisLoaded) list += std::string("libvorbis - For en/decoding OGG") + kLineBreak;
    if (!flags.MP3EncoderLoaded) list += std::string("libmp3lame - For encoding MP3") + kLineBreak;
    if (list.empty()) return {};
    const std::string br = kLineBreak;
    return "This program plays and records MP3 and OGG compressed audio files. You need the shared libraries required "
           "for "
           "these audio formats to run the program properly." +
           br + br + "The libraries needed are " + br + list + br +
           "You can get them from your distribution's packages (libmpg123-0, libvorbisenc2, libmp3lame0)." + br + br +
           "You will still be able to use PCM and the wave formats of libsndfile's WAV codecs.";
}

void CheckCodecLibraries(const TCodecLoadFlags& flags)
{
    const std::string text = MissingCodecWarning(flags);
    if (!text.empty()) ShowInfoMessage(text);
}

void CheckCodecLibraries() { CheckCodecLibraries(CurrentCodecLoadFlags()); }

void FixDecimalSeparator()
{
    // The windowing toolkit takes the user's locale for everything; the C library's number
    // formatting must stay with ".".
    std::setlocale(LC_NUMERIC, "C");
}

namespace app {

void ConnectApplicationHooks()
{
    fnd::ApplicationHooks& hooks = fnd::Hooks();
    hooks.SuspendAudio = [] { SEBeginUpdate(&ApplicationEngineClient); };
    hooks.ResumeAudio = [] { SEEndUpdate(&ApplicationEngineClient); };
    hooks.SetPlainDrawing = [](bool on) { PlainDrawing = on; };
    hooks.LoadPCKeyboardMap = [](const std::string& file) { LoadKeyMap(file, PCKeyMap()); };
    hooks.SavePCKeyboardMap = [](const std::string& file) {
        if (!SaveKeyMap(file, PCKeyMap())) plat::LogLine("The PC keyboard map was not saved: " + file);
    };
    // An imported MIDI file's tracks become cards of the song's own rack.
    song::MidiHooks().ConvertTracks = &rack::ConvertMidiTracks;
}

} // namespace app

void InitializeModules(bool isLibrary)
{
    InitSystemGlobals();
    InitGlobalSections();
    if (!isLibrary) StartDdeFileServer(kStudioDdeService);
    InitDataFolder();
    InitPostBack();
    InitSignalBlocks();
    InitWaveTables();
    InitCurveTables();
    fnd::InitMidiUtils();
    dsp::InitMPEnvelopeUnit();
    dsp::InitValueMapUnit();
    CreateApplicationObject();
    // A started tool gets the sound devices to itself for a while before audio resumes.
    if (!isLibrary) TheApplication->Sleep = [](std::chrono::milliseconds Wait) { std::this_thread::sleep_for(Wait); };
    RegisterHelpTopics();
    SetHelpFile();
}

void FinalizeModules()
{
    std::exception_ptr failure;
    try {
        FreeApplicationObject();
    } catch (...) {
        failure = std::current_exception();
    }
    FreeHelpTopics();
    dsp::FinalizeValueMapUnit();
    dsp::FinalizeMPEnvelopeUnit();
    FreeCurveTables();
    FreeWaveTables();
    FreeSignalBlocks();
    FinalizePostBack();
    CloseGlobalConfig();
    FinalizeDataFolder();
    FreeDdeFileServer();
    FinalizeGlobalSections();
    FinalizeSystemGlobals();
    if (failure) std::rethrow_exception(failure);
}

namespace app {

bool ChooseSingleProjectMode(bool Switch) { return !(Switch || IniReadBool("APP", "xMultiProjectMode", false)); }

} // namespace app

namespace app {

int RunStudio(const StudioSteps& steps)
{
    AnotherInstanceRunning = IsAnotherInstanceRunning();
    CreateInstanceMutex();
    InitAudioPaths();
    std::optional<plat::ProgressStep> step(std::in_place, 0, "Loading", "Loading");
    FixDecimalSeparator();
    if (steps.SetTitle) steps.SetTitle("Tolvane");
    if (steps.SetBusyCursor) steps.SetBusyCursor(true);
    SetHelpFile();
    CheckCodecLibraries();
    gEndWithoutWindows = [] { CloseInstanceMutex(); };
    struct Forget {
        ~Forget() { gEndWithoutWindows = nullptr; }
    } forget;
    if (AttachSoundEngine(&ApplicationEngineClient, steps.EngineNotify) != 0) {
        Run(steps.HideProgress);
        step.reset();
        CloseInstanceMutex();
        return 1;
    }
    // Previews in the file dialogs play through the studio's own engine client.
    files::SetPreviewEngineClient(&ApplicationEngineClient);
    // The song's MIDI tracks and metronome notes reach the engine's MIDI output ports.
    song::EngineMidiOutput midiOutput(&ApplicationEngineClient);
    song::SetMidiOutput(&midiOutput);
    // The song's SysEx banks and events go out through the same ports.
    song::EngineSysExOutput sysExOutput(&ApplicationEngineClient);
    song::SetSysExOutput(&sysExOutput);
    struct LeaveMidiOutput {
        ~LeaveMidiOutput()
        {
            song::SetMidiOutput(nullptr);
            song::SetSysExOutput(nullptr);
        }
    } leaveMidiOutput;
    // The sample wave sources of the cards' oscillators play the effects' bank.
    smp::SamplerEffectBanks effectBanks;
    cards::SetEffectBankProvider(&effectBanks);
    struct LeaveEffectBanks {
        ~LeaveEffectBanks() { cards::SetEffectBankProvider(nullptr); }
    } leaveEffectBanks;
    bool projectStarted = false;
    // Whatever ends the session, the engine and the shared folders are let go in order.
    // Without windows (the display is gone) the project's Qt-free ending stands in for its own.
    bool ended = false;
    auto shutDown = [&](bool withWindows) {
        gEndWithoutWindows = nullptr;
        if (std::exchange(ended, true)) return;
        if (projectStarted && SingleProjectMode) {
            if (withWindows)
                Run(steps.StopSingleProject);
            else
                EndSingleProject();
        } else if (projectStarted && withWindows) {
            Run(steps.StopLauncher);
        }
        if (withWindows && steps.SetWaveFilesManagerActive) steps.SetWaveFilesManagerActive(false);
        files::SetPreviewEngineClient(nullptr);
        song::SetMidiOutput(nullptr);
        song::SetSysExOutput(nullptr);
        DetachSoundEngine(&ApplicationEngineClient);
        // Detached, it names no engine: whatever asks after the end finds none, not the freed one.
        ApplicationEngineClient = {};
        Run(steps.SaveWaveOptions);
        CleanAudioTempFolder(false);
        CloseInstanceMutex();
    };
    gEndWithoutWindows = [&] { shutDown(false); };
    int rc = 0;
    try {
        plat::CurrentUserInterface().Progress(30, "Loading Tolvane");
        CleanAudioTempFolder(true);
        Run(steps.PrepareWorkFolder);
        if (steps.SetWaveFilesManagerActive) steps.SetWaveFilesManagerActive(true);
        plat::CurrentUserInterface().Progress(50, "Initialized Ferrolyn");
        projectStarted = true;
        SingleProjectMode = app::ChooseSingleProjectMode(steps.MultiProject);
        Run(SingleProjectMode ? steps.StartSingleProject : steps.CreateLauncher);
        plat::CurrentUserInterface().Progress(60, "Created Vardis Forms");
        Run(steps.CreatePCKeyMap);
        plat::CurrentUserInterface().Progress(90, "Created PC Key map");
        Run(steps.FreeSplash);
        if (steps.SetBusyCursor) steps.SetBusyCursor(false);
        step.reset();
        rc = steps.RunMessageLoop ? steps.RunMessageLoop() : 0;
    } catch (...) {
        step.reset();
        shutDown(true);
        throw;
    }
    shutDown(true);
    return rc;
}

void EndStudioWithoutWindows()
{
    if (auto end = std::exchange(gEndWithoutWindows, nullptr)) end();
}

void BeginSingleProject()
{
    SetHelpFile();
    AcquireHelpComponent();
    if (TheApplication) TheApplication->Initialize();
    // The tools' older one-file preset stores become preset files once the folders are known.
    tools::ConvertLegacyStores();
}

void EndSingleProject()
{
    if (TheApplication) TheApplication->SaveAllSettings();
    ReleaseHelpComponent();
}

} // namespace app

#pragma once

// The real studio programs run from a test: where they are, the engine settings that keep a
// first start quiet, the processes xvfb-run starts for them and waiting on those with a
// deadline.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <csignal>

#include <sys/types.h>
#include <sys/wait.h>

#include "foundation/folders.h"
#include "platform/process.h"
#include "scripted_user_interface.h"
#include "soundengine/alsa_drivers.h"
#include "soundengine/engine_hooks.h"
#include "soundengine/jack_audio_driver.h"
#include "soundengine/midi_driver.h"
#include "soundengine/sound_engine.h"

namespace tlv_test {

// A program of the build, by its name.
inline std::string BuiltProgram(const std::string& name)
{
    // The test programs are built in tests/ below the programs' build folder.
    std::error_code e;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", e);
    return (self.parent_path().parent_path() / name).string();
}

// The engine's settings as a first start leaves them in configFolder, made with the devices
// this machine offers now, so that a program started later has nothing to ask.
inline void RememberSoundDevices(const std::string& configFolder, bool midi)
{
    const std::string saved = ConfigFolder;
    ConfigFolder = configFolder;
    engine::RegisterAlsaDrivers();
    engine::RegisterJackAudioDriver();
    if (midi) engine::RegisterSystemMidiDriver();
    // A program run earlier in this process left its set-up window installed: no window here.
    const auto setup = std::exchange(engine::Hooks().ShowEngineSetup, nullptr);
    {
        ScriptedUserInterface ui;
        TSoundEngineClient client{};
        ASSERT_EQ(AttachSoundEngine(&client, nullptr), 0);
        DetachSoundEngine(&client);
    }
    engine::Hooks().ShowEngineSetup = setup;
    ConfigFolder = saved;
}

// A process that xvfb-run started (its direct child), by its name in parentheses.
inline pid_t Child(pid_t wrapper, const std::string& name)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, comm, state;
        pid_t parent = 0;
        if (stat >> pid >> comm >> state >> parent && parent == wrapper && comm == name) return std::stoi(pid);
    }
    return 0;
}

// Polls until pred holds; false when it still does not after about 90 seconds (a sanitizer
// build starting two studios on a busy machine needs more than half of that).
template <typename Pred> bool WaitUntil(Pred pred)
{
    using namespace std::chrono_literals;
    for (int i = 0; i < 1800; ++i) {
        if (pred()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

// Starts program with args under xvfb-run; the display it got and its X authority go to
// displayFile, for looking at its windows. Returns xvfb-run's process id.
// The program starts only once the display answers; a display that never does (xvfb-run's
// server number or authority raced with a server going away or one starting) is given up and
// another taken.
inline pid_t StartOnDisplay(const std::string& program, const std::string& displayFile,
                            const std::vector<std::string>& args = {})
{
    constexpr int kNoDisplay = 97;
    const std::string script = "f=$1; shift; i=0; until xdpyinfo >/dev/null 2>&1; do i=$((i+1)); "
                               "[ $i -ge 100 ] && exit " +
                               std::to_string(kNoDisplay) +
                               "; sleep 0.1; done; echo \"$DISPLAY $XAUTHORITY\" > \"$f\"; exec \"$0\" \"$@\"";
    std::vector<std::string> argv = {"xvfb-run", "-a", "sh", "-c", script, program, displayFile};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t wrapper = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::error_code e;
        std::filesystem::remove(displayFile, e);
        wrapper = plat::SpawnDetached(argv);
        if (wrapper <= 0) return wrapper;
        int status = 0;
        bool gaveUp = false;
        // A wrapper that ended before the display file is a display that never came: the
        // script gave up on it, or xvfb-run lost the display number it chose to another run
        // starting beside it and failed. Either way another attempt picks a free one.
        WaitUntil([&] {
            if (std::filesystem::exists(displayFile, e)) return true;
            if (waitpid(wrapper, &status, WNOHANG) != wrapper) return false;
            gaveUp = !std::filesystem::exists(displayFile, e);
            return true;
        });
        if (!gaveUp) return wrapper;
    }
    return wrapper;
}

// The wrapper's exit code; a program that does not end is killed and gives -1.
inline int WaitForEnd(pid_t wrapper, pid_t program)
{
    int status = 0;
    if (!WaitUntil([&] { return waitpid(wrapper, &status, WNOHANG) == wrapper; })) {
        if (program) kill(program, SIGKILL);
        waitpid(wrapper, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Sends the studio a signal and waits for its end, as WaitForEnd.
inline int StopStudio(pid_t wrapper, int signal)
{
    pid_t studio = 0;
    WaitUntil([&] { return (studio = Child(wrapper, "(tolvane)")) != 0; });
    if (studio) kill(studio, signal);
    return WaitForEnd(wrapper, studio);
}

} // namespace tlv_test

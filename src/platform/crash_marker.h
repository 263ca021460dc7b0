#pragma once

// Names the plug-in or card whose code was running when the process died: each call into a
// plug-in, and each card call the rack makes, marks its thread (where other threads can see it
// too), and a fatal signal on a marked thread writes the plug-in's path or the card's library
// name into the session marker before the process dies as it would have. The next start reads
// it back, so the song that holds it can open without it.

#include <chrono>
#include <string>

namespace plat {

// While this lives, the thread runs the plug-in of that path or the card of that library name
// ("" or null: none). Path must outlive the scope. A few stores, no allocation once the thread
// has made its first call: fit for the audio thread.
class RunningPlugin {
public:
    explicit RunningPlugin(const char* Path);
    ~RunningPlugin();
    RunningPlugin(const RunningPlugin&) = delete;
    RunningPlugin& operator=(const RunningPlugin&) = delete;

private:
    const char* previous_;
};

// The calling thread renders audio: the hang watchdog times its plug-in calls. A store, no
// allocation once the thread has made its first plug-in call.
void MarkAudioThread();

// From now on a thread marked as rendering audio that stays inside one plug-in's call for
// longer than Limit leaves the mark a crash in it would leave (ArmCrashMarker's file), so that
// the next start offers its song without it, and HungPlugin names it. Started once a process.
void WatchForHangs(std::chrono::milliseconds Limit);
// The plug-in an audio thread was found stuck in this session; "" for none.
std::string HungPlugin();

// A plug-in that another thread is running now ("" for none): the one a lock's holder may be
// stuck in.
std::string PluginRunningElsewhere();

// From now on a fatal signal (segment or bus fault, illegal instruction, arithmetic fault,
// abort) on a thread inside a plug-in replaces File with Marker, a line break and the
// plug-in's path. The handler that was there before still runs afterwards.
void ArmCrashMarker(const std::string& File, const std::string& Marker);
// The plug-in a marker's text names after its first line; "" for none.
std::string PluginNamedInMarker(const std::string& Content);

// The plug-in the last session died in, kept until it is offered once.
void RememberCrashedPlugin(const std::string& Path);
// True when Path names the plug-in the last session died in.
bool CrashedIn(const std::string& Path);
void ForgetCrashedPlugin();

} // namespace plat

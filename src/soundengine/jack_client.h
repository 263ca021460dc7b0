#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <jack/jack.h>

namespace engine {

// The engine's name among the JACK clients: its audio and MIDI ports are on one client.
inline constexpr char kJackClientName[] = "tolvane";

struct JackClientCloser {
    void operator()(jack_client_t* Client) const { jack_client_close(Client); }
};
using JackClient = std::unique_ptr<jack_client_t, JackClientCloser>;

// The server JACK clients use: JACK_DEFAULT_SERVER, else "default".
std::string JackDefaultServer();
// The socket on which a server takes requests.
std::string JackServerSocket(const std::string& Server);
// Whether a libjack of this version keeps its servers' sockets where JackServerSocket looks:
// only JACK's own library of the 1.9 line does; others (an older line, a sound server's stand-in
// library) are asked themselves.
bool JackSocketTellsTheServer(const char* LibraryVersion);
// True when nobody listens on that socket: no server runs, whatever files a killed one left.
bool JackServerSurelyAbsent();

// How long libjack's open may take. A program killed while libjack opened its metadata store
// (shared by every JACK program of the user) leaves a lock in it that every later open waits on
// for good, also while a server runs: past this the studio gives up on JACK for the run.
inline constexpr std::chrono::milliseconds kJackOpenDeadline{5000};
inline constexpr char kJackUnansweredText[] =
    "JACK does not answer: another JACK program may have been killed while it started. "
    "Restart the JACK server, then the studio.";
// Empty while JACK answers; kJackUnansweredText once an open outlasted kJackOpenDeadline. Every
// open after that fails at once: libjack would wait on the same lock.
std::string JackUnanswered();

// Opens a client of the running server (JACK_DEFAULT_SERVER, else the default one) without
// starting a server; nullptr when none is reachable or JACK does not answer (JackUnanswered).
// Status gets JACK's status bits. libjack's own messages go to the program log instead of stderr.
JackClient OpenJackClient(const std::string& Name, jack_status_t* Status = nullptr);

// The full names of the physical audio ports of one direction, in the server's order.
std::vector<std::string> PhysicalJackPorts(jack_client_t* Client, bool Capture);
// A port's name without its client's.
std::string ShortJackPortName(const std::string& Full);

// What one side of the engine does in the shared client's callbacks; all but Process may be null.
struct JackClientPart {
    using Notice = int (*)(jack_nframes_t Value, void* Arg);
    Notice Process = nullptr;
    Notice BufferSize = nullptr; // frames
    Notice SampleRate = nullptr; // frames per second
    void (*Shutdown)(void* Arg) = nullptr;
    void* Arg = nullptr;
};

// The engine's one client on the server, shared by its audio and MIDI sides. One client keeps
// MIDI in the audio's cycle: a second client downstream misses its period whenever the audio
// finishes late. It lives while a side holds it, so the audio output restarts without taking
// the MIDI ports, or their connections, along.
class SharedJackClient {
public:
    // Parts run in this order each cycle: MIDI input is read before the audio renders.
    enum Slot { kMidiSlot, kAudioSlot, kSlotCount };

    // The live client, opened and activated when there is none; nullptr when no server is reachable.
    static std::shared_ptr<SharedJackClient> Acquire();
    ~SharedJackClient();
    SharedJackClient(const SharedJackClient&) = delete;
    SharedJackClient& operator=(const SharedJackClient&) = delete;

    // nullptr once the client of a stopped server was closed for the next open.
    jack_client_t* Get() const { return FRaw.load(); }
    bool Lost() const { return FLost.load(); }
    // Closes the client of a stopped server while sides still hold it: libjack's next open
    // would delete it under them otherwise. Sides touch no lost client, so none uses it after.
    void CloseLost();
    // Part must outlive its attachment; Detach returns once no callback still uses it.
    void Attach(Slot Where, const JackClientPart* Part);
    void Detach(Slot Where);

    // Test seam: called at the start (true) and end (false) of every process cycle on its thread.
    static inline std::atomic<void (*)(bool Begin)> CycleProbe{nullptr};

private:
    explicit SharedJackClient(JackClient Client);
    static int Process(jack_nframes_t Frames, void* Arg);
    static int BufferSize(jack_nframes_t Frames, void* Arg);
    static int SampleRate(jack_nframes_t Rate, void* Arg);
    static void Shutdown(void* Arg);
    template <class F> int EachPart(F&& Call);
    using Notice = JackClientPart::Notice;
    int Notify(Notice JackClientPart::*Which, jack_nframes_t Value);

    JackClient FClient;
    std::atomic<jack_client_t*> FRaw{nullptr};
    std::atomic<const JackClientPart*> FParts[kSlotCount]{};
    std::atomic<uint64_t> FCycles{0}; // odd while a process cycle runs
    std::atomic<int32_t> FNotifying{0};
    std::atomic<bool> FLost{false};
};

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* Addr);
extern "C" void __tsan_release(void* Addr);
// One token for every process callback of the program.
inline char JackCycleToken;
#endif

// Opened for the length of each JACK process callback. JACK runs the callbacks of a graph one
// after another, ordered by futexes in its library that ThreadSanitizer cannot see; this tells
// it, so that port buffers one client's callback hands to the next are not reported as raced.
// Nothing in other builds.
struct JackCycleScope {
#if defined(__SANITIZE_THREAD__)
    JackCycleScope() { __tsan_acquire(&JackCycleToken); }
    ~JackCycleScope() { __tsan_release(&JackCycleToken); }
#else
    JackCycleScope() = default;
#endif
    JackCycleScope(const JackCycleScope&) = delete;
    JackCycleScope& operator=(const JackCycleScope&) = delete;
};

} // namespace engine

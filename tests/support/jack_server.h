#pragma once

// A JACK server with the dummy backend, private to one test or benchmark. Free of GoogleTest
// so the benchmarks can use it too.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "soundengine/jack_client.h"
#include "test_files.h"

namespace tlv_test {

// Servers of one user share libjack's registry in /dev/shm: one starting or ending while another
// does loses a client its open now and then. The test servers of every process on the machine
// take turns at those steps, holding this.
class JackStartStopLock {
public:
    JackStartStopLock() : fd_(open("/tmp/tlvtest-jackd.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666))
    {
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~JackStartStopLock()
    {
        if (fd_ >= 0) close(fd_);
    }
    JackStartStopLock(const JackStartStopLock&) = delete;
    JackStartStopLock& operator=(const JackStartStopLock&) = delete;

private:
    int fd_;
};

// Mends what killed test runs left in /dev/shm: removes the sockets and semaphores of test
// servers whose process is gone, frees their places in libjack's registry of running servers
// (eight places: once they are taken no server starts), and clears libjack's metadata store
// when a program killed while making it left it stuck (every libjack open, the server's too,
// would wait on it). Each process does it before its first server; the store is stuck when it
// does not open in storeWait.
void ClearJackLeftoversOfKilledTests(std::chrono::milliseconds storeWait = std::chrono::seconds(10));
// Starts a dummy server of that name, waits until it listens and ends it with the signal; true
// when it listened.
bool RunJackdUntilListening(const std::string& server, int endSignal);
// jack_lsp's exit code with that default server (0: it listed the server's ports); -1 when it did
// not end within the wait, -2 when it is not installed or did not run.
int RunJackLsp(const std::string& server, std::chrono::milliseconds wait);
// True when another program (jack_lsp) opens a JACK client, of no server, within the wait:
// libjack opens its metadata store first. Also true without jack_lsp.
bool JackStoreOpens(std::chrono::milliseconds wait = std::chrono::seconds(10));

// The command that leaves libjack's metadata store as a JACK program killed while it opened the
// store does: jack_lsp, run under strace and killed as it opens the store's database, leaves a
// lock in the store taken for good, and every later open (a server running or not) waits on it.
// Empty without strace or jack_lsp. Only ever for a /dev/shm of one's own.
std::vector<std::string> JamJackStoreCommand();
// True when /dev/shm is a mount the parent process does not see.
bool ShmIsPrivate();
// Runs that command when ShmIsPrivate(); true when another program's open then waits.
bool JamJackStore();

class JackServer {
public:
    static constexpr int kRate = 48000;
    static constexpr int kPeriod = 256; // smaller periods flood errors without real-time rights
    // Long enough for a client slowed down by the thread checker.
    static constexpr int kSlowClientWaitMs = 5000;

    // The jackd program, or empty when it is not installed.
    static std::string Program() { return FindProgram("jackd"); }

    // Starts the server and makes it this process's default; Ready() tells whether it runs.
    // Backend options (the dummy's "-P 3" ports, say) follow the rate and period. A cycle waits
    // up to cycleWaitMs for a slow client (0: the server's own wait, about a period).
    explicit JackServer(const std::vector<std::string>& backendArgs = {}, int cycleWaitMs = 0)
    {
        static std::atomic<int> serial{0};
        static std::once_flag cleared;
        std::call_once(cleared, [] { ClearJackLeftoversOfKilledTests(); });
        name_ = "tlvtest_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
        const char* old = std::getenv("JACK_DEFAULT_SERVER");
        hadEnv_ = old != nullptr;
        if (old) oldEnv_ = old;
        setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
        const std::string program = Program();
        if (program.empty()) return;
        const std::string rate = std::to_string(kRate), period = std::to_string(kPeriod);
        // -S: each cycle waits for the whole graph. Without it a client slowed down (under the
        // thread checker, say) still runs the last cycle while the next one writes the ports
        // it reads, and MIDI it should hear is lost. -t: a longer wait keeps such a client's
        // cycles, which the server would otherwise give up with their MIDI; it is left to the
        // tests that need it, since a killed client then holds the cycle that long too.
        const std::string wait = std::to_string(cycleWaitMs);
        std::vector<const char*> argv = {program.c_str(), "-n", name_.c_str(), "-S"};
        if (cycleWaitMs > 0) argv.insert(argv.end(), {"-t", wait.c_str()});
        argv.insert(argv.end(), {"-d", "dummy", "-r", rate.c_str(), "-p", period.c_str()});
        for (const std::string& a : backendArgs)
            argv.push_back(a.c_str());
        argv.push_back(nullptr);
        const JackStartStopLock lock;
        pid_ = fork();
        if (pid_ == 0) {
            // The server dies with the test, also when the test crashes.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            execv(argv[0], const_cast<char* const*>(argv.data()));
            _exit(127);
        }
        if (pid_ < 0) return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Asked from another program where there is one: libjack keeps one server's state a
        // process, and a client of this one opened beside a client of an earlier server breaks
        // that one's cycles.
        const bool lsp = HaveProgram("jack_lsp");
        while (std::chrono::steady_clock::now() < deadline && Alive()) {
            if (lsp ? RunJackLsp(name_, std::chrono::seconds(5)) == 0 : bool(engine::OpenJackClient("probe"))) {
                ready_ = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    ~JackServer()
    {
        Stop();
        if (hadEnv_)
            setenv("JACK_DEFAULT_SERVER", oldEnv_.c_str(), 1);
        else
            unsetenv("JACK_DEFAULT_SERVER");
    }

    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    bool Ready() const { return ready_; }
    const std::string& Name() const { return name_; }

    // Stops the server and waits for it to end.
    void Stop()
    {
        if (pid_ <= 0) return;
        const JackStartStopLock lock;
        kill(pid_, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        pid_ = -1;
        ready_ = false;
    }

private:
    bool Alive() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

    std::string name_;
    pid_t pid_ = -1;
    bool ready_ = false;
    bool hadEnv_ = false;
    std::string oldEnv_;
};

} // namespace tlv_test

#include <deque>
#include <utility>
#include <mutex>
#include <vector>

#include <jack/midiport.h>

namespace tlv_test {

// A small JACK client standing for another program: audio ports that hold a constant or
// record what reaches them, and MIDI ports that send queued messages or record received ones.
class JackPeer {
public:
    struct MidiEvent {
        std::vector<uint8_t> Bytes;
        jack_nframes_t CycleStart; // frame time of the cycle that received it
    };

    explicit JackPeer(const std::string& Name);
    ~JackPeer();
    bool Ok() const { return client_ != nullptr; }
    jack_client_t* Client() const { return client_.get(); }
    std::string PortName(const std::string& Short) const;

    void AddAudioIn(const std::string& Name);
    void AddAudioOut(const std::string& Name, float Value);
    void AddMidiIn(const std::string& Name);
    void AddMidiOut(const std::string& Name);
    bool Activate();
    bool Connect(const std::string& From, const std::string& To);

    // The last sample that reached audio input I.
    float LastAudio(std::size_t I) const { return audioIn_[I].Last.load(); }
    // Written at that offset of the next cycle; SentCycle then tells that cycle's first frame.
    void SendMidi(std::vector<uint8_t> Bytes, jack_nframes_t Offset = 0);
    jack_nframes_t SentCycle() const { return sentCycle_.load(); }
    std::vector<MidiEvent> ReceivedMidi();
    // Frame time at the start of the cycle under way.
    jack_nframes_t CycleStart() const { return jack_last_frame_time(client_.get()); }

private:
    static int Process(jack_nframes_t Frames, void* Arg);
    struct AudioIn {
        jack_port_t* Port;
        std::atomic<float> Last{0.0f};
    };
    struct AudioOut {
        jack_port_t* Port;
        float Value;
    };

    engine::JackClient client_;
    std::deque<AudioIn> audioIn_;
    std::vector<AudioOut> audioOut_;
    jack_port_t* midiIn_ = nullptr;
    jack_port_t* midiOut_ = nullptr;
    std::mutex mutex_; // test code: the peer may wait in its callback
    std::vector<std::pair<std::vector<uint8_t>, jack_nframes_t>> toSend_;
    std::atomic<jack_nframes_t> sentCycle_{0};
    std::vector<MidiEvent> received_;
};

} // namespace tlv_test

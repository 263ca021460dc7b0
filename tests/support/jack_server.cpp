/*
 * Runs throwaway dummy JACK servers and clients for tests, repairs what killed runs left in
 * /dev/shm, and plays the part of another JACK program. Programs that may hang are forked, polled
 * with a deadline and killed when it passes, so a stuck libjack costs a test bounded time. The
 * cleaning and jamming functions judge the metadata store by whether jack_lsp ends in time. The
 * peer has two sides: the test's thread queues and collects MIDI under a mutex, while JACK's
 * callback moves it to and from the ports each cycle. Its ports are added first, then it is
 * activated, then connected.
 */
#include "jack_server.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include <sys/stat.h>

#include "platform/local_socket.h"

namespace tlv_test {

namespace {

constexpr char kShm[] = "/dev/shm";

// The process of a test server's file (jack_tlvtest_<pid>_<n>_..., jack_sem.<uid>_tlvtest_<pid>_...),
// 0 for other files.
pid_t TestServerProcess(const std::string& file)
{
    const bool ours = file.rfind("jack_tlvtest_", 0) == 0 || file.rfind("jack_sem.", 0) == 0;
    const auto at = file.find("_tlvtest_");
    if (!ours || at == std::string::npos) return 0;
    // The searched text is nine characters long, so at + 9 is the first digit: in
    // jack_tlvtest_1234_0 it is found at 4 and the number starts at 13. strtol stops at the next
    // underscore and gives 0 when no digit follows.
    const long pid = std::strtol(file.c_str() + at + 9, nullptr, 10);
    return pid > 0 ? pid_t(pid) : 0;
}

// Signal 0 delivers nothing and just checks that the process exists. ESRCH alone counts as gone:
// EPERM means it runs under another user. Zero is ruled out first, since kill would take it as the
// caller's process group.
bool Gone(pid_t pid) { return pid > 0 && pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH; }

// The test servers in libjack's registry of running servers whose test process is gone. The
// registry holds eight; a server that did not end cleanly keeps its place, and only a server
// of the same name takes it back.
std::vector<std::string> DeadRegisteredTestServers()
{
    std::ifstream in(std::string(kShm) + "/jack-shm-registry", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Group 1 is the server's name, group 2 its process: for user 1000, jack-1000:tlvtest_77_0:
    // gives tlvtest_77_0 and 77. The registry is binary, so the entries are searched for anywhere
    // in its bytes.
    const std::regex entry("jack-" + std::to_string(geteuid()) + ":(tlvtest_([0-9]+)_[0-9]+):");
    std::vector<std::string> names;
    for (std::sregex_iterator m(bytes.begin(), bytes.end(), entry), end; m != end; ++m)
        if (Gone(pid_t(std::stol((*m)[2].str())))) names.push_back((*m)[1].str());
    return names;
}

} // namespace

bool RunJackdUntilListening(const std::string& server, int endSignal)
{
    const std::string jackd = FindProgram("jackd");
    if (jackd.empty()) return false;
    const pid_t child = fork();
    if (child == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execl(jackd.c_str(), jackd.c_str(), "-n", server.c_str(), "-d", "dummy", static_cast<char*>(nullptr));
        // _exit, not exit: the forked copy must not run the test program's exit handlers or flush
        // its buffered output a second time.
        _exit(127);
    }
    if (child < 0) return false;
    const auto until = [&](std::chrono::seconds limit, auto done) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    bool ended = false, listened = false;
    // Nonzero from waitpid means the child was reaped. The flag then stays set, so the pid, which
    // the system may give to another process, is neither waited for nor signalled again.
    const auto end = [&] { return ended = ended || waitpid(child, nullptr, WNOHANG) != 0; };
    until(std::chrono::seconds(5), [&] {
        listened = plat::ProbeLocalSocket(engine::JackServerSocket(server)) == plat::SocketListener::Listening;
        // A server that ends early stops the wait at once instead of using up the five seconds.
        return listened || end();
    });
    if (!ended) kill(child, endSignal);
    until(std::chrono::seconds(5), end);
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return listened;
}

int RunJackLsp(const std::string& server, std::chrono::milliseconds wait)
{
    const std::string lsp = FindProgram("jack_lsp");
    if (lsp.empty()) return -2;
    const pid_t child = fork();
    if (child == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        // Not its -s: jack_lsp copies that name into a buffer one byte short.
        setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
        // Keeps libjack from starting a server by itself when none of that name runs.
        setenv("JACK_NO_START_SERVER", "1", 1);
        execl(lsp.c_str(), lsp.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (child < 0) return -2;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

bool JackStoreOpens(std::chrono::milliseconds wait)
{
    // No server of this name is expected, so jack_lsp normally fails; failing in time is enough,
    // as just a timeout (-1) means a stuck store.
    return RunJackLsp("tlvtest_storecheck_" + std::to_string(getpid()), wait) != -1;
}

void ClearJackLeftoversOfKilledTests(std::chrono::milliseconds storeWait)
{
    // Held over the whole repair. RunJackdUntilListening must not take this lock itself: a second
    // open of the lock file would wait for the first, even within one process.
    const JackStartStopLock lock;
    std::error_code e;
    for (const auto& entry : std::filesystem::directory_iterator(kShm, e)) {
        // Files of other programs give process 0, which Gone refuses, so they stay.
        if (Gone(TestServerProcess(entry.path().filename().string()))) std::filesystem::remove(entry.path(), e);
    }
    for (const std::string& server : DeadRegisteredTestServers())
        RunJackdUntilListening(server, SIGTERM); // it takes the place back and frees it
    if (JackStoreOpens(storeWait)) return;
    // What a JACK server does with the store when it ends; a new one is made at the next open.
    std::fprintf(stderr, "libjack's metadata store was left stuck: removing its regions\n");
    const std::string store = std::string(kShm) + "/jack_db-" + std::to_string(geteuid());
    for (const char* region : {"/__db.001", "/__db.002", "/__db.003"})
        std::filesystem::remove(store + region, e);
}

std::vector<std::string> JamJackStoreCommand()
{
    const std::string strace = FindProgram("strace"), lsp = FindProgram("jack_lsp");
    if (strace.empty() || lsp.empty()) return {};
    const std::string database = std::string(kShm) + "/jack_db-" + std::to_string(geteuid()) + "/metadata.db";
    // strace follows the calls that touch the database file and kills jack_lsp as it enters openat
    // on it.
    return {strace, "-f", "-o", "/dev/null", "-P", database, "-e", "trace=openat", "-e", "inject=openat:signal=SIGKILL",
            lsp};
}

bool ShmIsPrivate()
{
    struct stat own{}, machine{};
    // The parent's: the first process's root may not be open to us.
    const std::string parent = "/proc/" + std::to_string(getppid()) + "/root" + kShm;
    // Compares the device behind /dev/shm here and in the parent's view. If either cannot be read
    // the answer is false, so JamJackStore leaves the store alone.
    return stat(kShm, &own) == 0 && stat(parent.c_str(), &machine) == 0 && own.st_dev != machine.st_dev;
}

bool JamJackStore()
{
    const std::vector<std::string> command = JamJackStoreCommand();
    if (command.empty() || !ShmIsPrivate()) return false;
    const pid_t child = fork();
    if (child == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        setenv("JACK_NO_START_SERVER", "1", 1);
        std::vector<char*> argv;
        for (const std::string& a : command)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (child < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(child, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // How the killed command ended says nothing about the store; a fresh open that is still
    // waiting after two seconds does.
    return !JackStoreOpens(std::chrono::seconds(2));
}

JackPeer::JackPeer(const std::string& Name) : client_(engine::OpenJackClient(Name)) {}

JackPeer::~JackPeer()
{
    // Deactivated first: the process callback reads client_, which reset() clears before
    // closing the client.
    if (client_) jack_deactivate(client_.get());
    client_.reset();
}

std::string JackPeer::PortName(const std::string& Short) const
{
    return std::string(jack_get_client_name(client_.get())) + ":" + Short;
}

void JackPeer::AddAudioIn(const std::string& Name)
{
    // Built in place, since the atomic in it can be neither copied nor moved. The callback walks
    // the port lists without a lock, so ports are to be added before Activate.
    audioIn_.emplace_back();
    audioIn_.back().Port = jack_port_register(client_.get(), Name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
}

void JackPeer::AddAudioOut(const std::string& Name, float Value)
{
    audioOut_.push_back(
        {jack_port_register(client_.get(), Name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0), Value});
}

void JackPeer::AddMidiIn(const std::string& Name)
{
    midiIn_ = jack_port_register(client_.get(), Name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
}

void JackPeer::AddMidiOut(const std::string& Name)
{
    midiOut_ = jack_port_register(client_.get(), Name.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
}

bool JackPeer::Activate()
{
    jack_set_process_callback(client_.get(), Process, this);
    return jack_activate(client_.get()) == 0;
}

bool JackPeer::Connect(const std::string& From, const std::string& To)
{
    const int r = jack_connect(client_.get(), From.c_str(), To.c_str());
    // EEXIST means the ports were already connected, which is what the caller wanted.
    return r == 0 || r == EEXIST;
}

void JackPeer::SendMidi(std::vector<uint8_t> Bytes, jack_nframes_t Offset)
{
    std::lock_guard lock(mutex_);
    toSend_.emplace_back(std::move(Bytes), Offset);
}

std::vector<JackPeer::MidiEvent> JackPeer::ReceivedMidi()
{
    std::lock_guard lock(mutex_);
    // A copy of everything received since the start; reading does not empty the list.
    return received_;
}

int JackPeer::Process(jack_nframes_t Frames, void* Arg)
{
    [[maybe_unused]] const engine::JackCycleScope cycle;
    auto* self = static_cast<JackPeer*>(Arg);
    for (AudioIn& in : self->audioIn_) {
        const auto* s = static_cast<const float*>(jack_port_get_buffer(in.Port, Frames));
        // Just the cycle's last sample is kept: s[255] for 256 frames.
        in.Last.store(s[Frames - 1]);
    }
    for (AudioOut& out : self->audioOut_) {
        auto* s = static_cast<float*>(jack_port_get_buffer(out.Port, Frames));
        for (jack_nframes_t i = 0; i < Frames; ++i)
            s[i] = out.Value;
    }
    std::lock_guard lock(self->mutex_);
    if (self->midiOut_) {
        void* buffer = jack_port_get_buffer(self->midiOut_, Frames);
        // Needed each cycle, also with nothing to send: the buffer may still hold the previous
        // cycle's events.
        jack_midi_clear_buffer(buffer);
        // An offset past the cycle is pulled to its last frame: 300 becomes 255 in a cycle of 256.
        for (const auto& [bytes, offset] : self->toSend_)
            jack_midi_event_write(buffer, std::min(offset, Frames - 1), bytes.data(), bytes.size());
        // Stored before the queue is cleared, and left alone in cycles that send nothing, so it
        // keeps naming the last cycle that sent.
        if (!self->toSend_.empty()) self->sentCycle_.store(jack_last_frame_time(self->client_.get()));
        self->toSend_.clear();
    }
    if (self->midiIn_) {
        void* buffer = jack_port_get_buffer(self->midiIn_, Frames);
        const jack_nframes_t cycle = jack_last_frame_time(self->client_.get());
        for (uint32_t i = 0, n = jack_midi_get_event_count(buffer); i < n; ++i) {
            jack_midi_event_t e;
            if (jack_midi_event_get(&e, buffer, i) == 0)
                self->received_.push_back({std::vector<uint8_t>(e.buffer, e.buffer + e.size), cycle});
        }
    }
    return 0;
}

} // namespace tlv_test

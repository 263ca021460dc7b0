#include "soundengine/jack_client.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "platform/local_socket.h"
#include "platform/log.h"

namespace engine {

std::string JackDefaultServer()
{
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    return name ? name : "default";
}

std::string JackServerSocket(const std::string& Server)
{
    return "/dev/shm/jack_" + Server + "_" + std::to_string(geteuid()) + "_0";
}

bool JackSocketTellsTheServer(const char* LibraryVersion)
{
    return LibraryVersion && std::strncmp(LibraryVersion, "1.9.", 4) == 0;
}

bool JackServerSurelyAbsent()
{
    // Such a server's socket may belong to another user: libjack is asked.
    if (std::getenv("JACK_PROMISCUOUS_SERVER")) return false;
    // A stand-in libjack that serves JACK programs from another sound server has no such socket.
    if (!JackSocketTellsTheServer(jack_get_version_string())) return false;
    return plat::ProbeLocalSocket(JackServerSocket(JackDefaultServer())) == plat::SocketListener::None;
}

namespace {

std::mutex gSharedMutex;
std::weak_ptr<SharedJackClient> gShared;

// Set once an open outlasted its deadline; never cleared in the run.
std::atomic<bool> gUnanswered{false};

// One open on its own thread. The caller waits for it until the deadline and then leaves it:
// the thread owns a client that comes back after that.
struct PendingOpen {
    std::mutex Mutex;
    std::condition_variable Done;
    bool Finished = false;
    bool Abandoned = false;
    jack_client_t* Client = nullptr;
    jack_status_t Status{};
};

// Taken while an open given up on closes its late client. At exit libjack's own state goes, so
// from then on such a client is left to the server, which drops it with the process.
std::mutex gLateMutex;
bool gExiting = false;

void CloseLateClient(jack_client_t* Client)
{
    const std::lock_guard lock(gLateMutex);
    if (gExiting) return;
    if (!Client) {
        plat::LogLine("JACK answered an open given up on: it failed");
        return;
    }
    jack_client_close(Client);
    plat::LogLine("JACK answered an open given up on: its client was closed");
}

void GiveUpOnJack()
{
    gUnanswered.store(true);
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit([] {
            const std::lock_guard lock(gLateMutex);
            gExiting = true;
        });
    });
    plat::LogLine(std::string("JACK: ") + kJackUnansweredText);
}

// libjack's open with a deadline.
jack_client_t* OpenWithin(const std::string& Name, std::chrono::milliseconds Deadline, jack_status_t& Status)
{
    auto pending = std::make_shared<PendingOpen>();
    std::thread opener([pending, Name] {
        jack_status_t status{};
        jack_client_t* client = jack_client_open(Name.c_str(), JackNoStartServer, &status);
        std::unique_lock lock(pending->Mutex);
        if (pending->Abandoned) {
            lock.unlock();
            CloseLateClient(client);
            return;
        }
        pending->Client = client;
        pending->Status = status;
        pending->Finished = true;
        pending->Done.notify_all();
    });
    std::unique_lock lock(pending->Mutex);
    if (pending->Done.wait_for(lock, Deadline, [&] { return pending->Finished; })) {
        lock.unlock();
        opener.join();
        Status = pending->Status;
        return pending->Client;
    }
    pending->Abandoned = true;
    lock.unlock();
    opener.detach();
    GiveUpOnJack();
    return nullptr;
}

// Called with gSharedMutex held.
JackClient OpenClient(const std::string& Name, jack_status_t* Status)
{
    if (Status) *Status = jack_status_t(JackFailure | JackServerFailed);
    // A stuck open keeps libjack's own locks too: nothing more is asked of it in this run.
    if (gUnanswered.load()) return nullptr;
    // libjack opens its metadata store, shared by every JACK program of the user, before it
    // looks for the server. A program killed in the middle of that leaves the store locked or
    // half made, and every later open waits on it for good: with no server there is nothing
    // to open, so libjack is left alone.
    if (JackServerSurelyAbsent()) return nullptr;
    // The next open after a server stopped deletes the clients the process still has of it,
    // and closing ours afterwards crashed in libjack: ours goes first.
    if (auto live = gShared.lock(); live && live->Lost()) live->CloseLost();
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        // Called on JACK's own threads too: the line is built without allocating.
        jack_set_error_function([](const char* text) {
            char line[256];
            std::snprintf(line, sizeof line, "JACK: %s", text);
            plat::LogLine(line);
        });
        jack_set_info_function([](const char*) {});
    });
    jack_status_t status = jack_status_t(JackFailure | JackServerFailed);
    JackClient client(OpenWithin(Name, kJackOpenDeadline, status));
    if (Status) *Status = status;
    return client;
}

} // namespace

std::string JackUnanswered() { return gUnanswered.load() ? kJackUnansweredText : ""; }

JackClient OpenJackClient(const std::string& Name, jack_status_t* Status)
{
    const std::lock_guard lock(gSharedMutex);
    return OpenClient(Name, Status);
}

std::shared_ptr<SharedJackClient> SharedJackClient::Acquire()
{
    const std::lock_guard lock(gSharedMutex);
    if (auto live = gShared.lock(); live && !live->Lost()) return live;
    JackClient client = OpenClient(kJackClientName, nullptr);
    if (!client) return nullptr;
    std::shared_ptr<SharedJackClient> shared(new SharedJackClient(std::move(client)));
    if (jack_activate(shared->Get()) != 0) return nullptr;
    gShared = shared;
    return shared;
}

SharedJackClient::SharedJackClient(JackClient Client) : FClient(std::move(Client)), FRaw(FClient.get())
{
    // Callbacks can only be set before activation: the parts come and go behind them.
    jack_client_t* c = FClient.get();
    jack_set_process_callback(c, Process, this);
    jack_set_buffer_size_callback(c, BufferSize, this);
    jack_set_sample_rate_callback(c, SampleRate, this);
    jack_on_shutdown(c, Shutdown, this);
}

SharedJackClient::~SharedJackClient() { FClient.reset(); }

void SharedJackClient::CloseLost()
{
    using namespace std::chrono;
    if (!Lost() || !FClient) return;
    // Every part hears of the loss before the client goes.
    const auto deadline = steady_clock::now() + seconds(1);
    while (FNotifying.load(std::memory_order_seq_cst) > 0 && steady_clock::now() < deadline)
        std::this_thread::sleep_for(microseconds(50));
    FRaw.store(nullptr);
    FClient.reset();
}

void SharedJackClient::Attach(Slot Where, const JackClientPart* Part)
{
    FParts[Where].store(Part, std::memory_order_seq_cst);
}

void SharedJackClient::Detach(Slot Where)
{
    using namespace std::chrono;
    FParts[Where].store(nullptr, std::memory_order_seq_cst);
    // A cycle that began before the store may still hold the part; a lost server runs none.
    const auto deadline = steady_clock::now() + seconds(1);
    const uint64_t seen = FCycles.load(std::memory_order_seq_cst);
    while (seen % 2 == 1 && FCycles.load(std::memory_order_seq_cst) == seen && !Lost() &&
           steady_clock::now() < deadline)
        std::this_thread::sleep_for(microseconds(50));
    while (FNotifying.load(std::memory_order_seq_cst) > 0 && steady_clock::now() < deadline)
        std::this_thread::sleep_for(microseconds(50));
}

template <class F> int SharedJackClient::EachPart(F&& Call)
{
    int result = 0;
    for (auto& slot : FParts)
        if (const JackClientPart* part = slot.load(std::memory_order_seq_cst))
            if (Call(*part) != 0) result = 1;
    return result;
}

int SharedJackClient::Process(jack_nframes_t Frames, void* Arg)
{
    [[maybe_unused]] const JackCycleScope cycle;
    auto* self = static_cast<SharedJackClient*>(Arg);
    self->FCycles.fetch_add(1, std::memory_order_seq_cst);
    auto* probe = CycleProbe.load(std::memory_order_acquire);
    if (probe) probe(true);
    self->EachPart([&](const JackClientPart& p) { return p.Process ? p.Process(Frames, p.Arg) : 0; });
    if (probe) probe(false);
    self->FCycles.fetch_add(1, std::memory_order_seq_cst);
    return 0;
}

int SharedJackClient::Notify(Notice JackClientPart::*Which, jack_nframes_t Value)
{
    FNotifying.fetch_add(1);
    const int r = EachPart([&](const JackClientPart& p) { return p.*Which ? (p.*Which)(Value, p.Arg) : 0; });
    FNotifying.fetch_sub(1);
    return r;
}

int SharedJackClient::BufferSize(jack_nframes_t Frames, void* Arg)
{
    return static_cast<SharedJackClient*>(Arg)->Notify(&JackClientPart::BufferSize, Frames);
}

int SharedJackClient::SampleRate(jack_nframes_t Rate, void* Arg)
{
    return static_cast<SharedJackClient*>(Arg)->Notify(&JackClientPart::SampleRate, Rate);
}

void SharedJackClient::Shutdown(void* Arg)
{
    auto* self = static_cast<SharedJackClient*>(Arg);
    self->FNotifying.fetch_add(1);
    self->FLost.store(true);
    self->EachPart([](const JackClientPart& p) {
        if (p.Shutdown) p.Shutdown(p.Arg);
        return 0;
    });
    self->FNotifying.fetch_sub(1);
}

std::vector<std::string> PhysicalJackPorts(jack_client_t* Client, bool Capture)
{
    std::vector<std::string> list;
    const char** names = jack_get_ports(Client, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                        JackPortIsPhysical | (Capture ? JackPortIsOutput : JackPortIsInput));
    for (const char** n = names; n && *n; ++n)
        list.emplace_back(*n);
    jack_free(names);
    return list;
}

std::string ShortJackPortName(const std::string& Full)
{
    const auto colon = Full.find(':');
    return colon == std::string::npos ? Full : Full.substr(colon + 1);
}

} // namespace engine

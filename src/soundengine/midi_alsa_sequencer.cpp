/*
 * Presents the ports of other sequencer clients as MIDI devices. AlsaSequencer wraps the library
 * handle behind SequencerApi, and SequencerBackend opens a device by creating a port of its own
 * and connecting it to the remote one. Send only queues bytes in a ring buffer and wakes the
 * worker thread, which does the actual output and also reads incoming events and hands them to the
 * sinks. A mutex guards the tables of open ports, shared by the worker and the open and close
 * calls.
 */
#include "soundengine/midi_alsa_sequencer.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <alsa/asoundlib.h>
#include <jack/ringbuffer.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "soundengine/media_errors.h"

namespace {

// The largest message, 65472 bytes, plus its 8-byte header takes 65480 and still fits, although a
// JACK ring buffer holds one byte less than its size.
constexpr std::size_t kQueueBytes = 65536;
constexpr uint32_t kMaxMessage = 65536 - 64; // a SysEx dump larger than this is refused
constexpr int32_t kReadTimeoutMs = 100;      // only bounds the wait for quitting

// ---- the ALSA sequencer ----

class AlsaSequencer final : public engine::SequencerApi {
public:
    // Takes over both the sequencer handle and the wake descriptor; the destructor closes them.
    AlsaSequencer(snd_seq_t* Seq, int WakeFd) : FSeq(Seq), FWake(WakeFd)
    {
        snd_seq_set_client_name(FSeq, "Tolvane");
        // Input must return -EAGAIN instead of blocking, so that Read can wait on the sequencer
        // and the wake descriptor together.
        snd_seq_nonblock(FSeq, 1);
        snd_midi_event_new(kMaxMessage, &FEncoder);
        snd_midi_event_new(kMaxMessage, &FDecoder);
        snd_midi_event_no_status(FDecoder, 1); // whole messages, no running status
    }
    ~AlsaSequencer() override
    {
        snd_midi_event_free(FEncoder);
        snd_midi_event_free(FDecoder);
        snd_seq_close(FSeq);
        close(FWake);
    }

    std::vector<engine::SequencerPort> Ports() override
    {
        std::vector<engine::SequencerPort> list;
        snd_seq_client_info_t* ci;
        snd_seq_port_info_t* pi;
        snd_seq_client_info_alloca(&ci);
        snd_seq_port_info_alloca(&pi);
        const int self = snd_seq_client_id(FSeq);
        // The query looks for the next higher number, so -1 makes it start at the first client;
        // the ports below start the same way.
        snd_seq_client_info_set_client(ci, -1);
        while (snd_seq_query_next_client(FSeq, ci) >= 0) {
            const int client = snd_seq_client_info_get_client(ci);
            // Skipping our own client keeps the ports created for open devices from being offered
            // as devices themselves.
            if (client == self || client == SND_SEQ_CLIENT_SYSTEM) continue;
            snd_seq_port_info_set_client(pi, client);
            snd_seq_port_info_set_port(pi, -1);
            while (snd_seq_query_next_port(FSeq, pi) >= 0) {
                const unsigned caps = snd_seq_port_info_get_capability(pi);
                if (caps & SND_SEQ_PORT_CAP_NO_EXPORT) continue;
                list.push_back({client, snd_seq_port_info_get_port(pi), snd_seq_port_info_get_name(pi),
                                (caps & SND_SEQ_PORT_CAP_SUBS_READ) != 0, (caps & SND_SEQ_PORT_CAP_SUBS_WRITE) != 0});
            }
        }
        return list;
    }

    int32_t CreatePort(const std::string& Name, bool Input) override
    {
        // The flags state what others may do with our port: for input the remote side writes to
        // it, so an input port needs the write pair.
        const unsigned caps = Input ? SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE
                                    : SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
        return snd_seq_create_simple_port(FSeq, Name.c_str(), caps,
                                          SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    }
    void DeletePort(int32_t OwnPort) override { snd_seq_delete_simple_port(FSeq, OwnPort); }
    int32_t ConnectFrom(int32_t OwnPort, int32_t Client, int32_t Port) override
    {
        return snd_seq_connect_from(FSeq, OwnPort, Client, Port);
    }
    int32_t ConnectTo(int32_t OwnPort, int32_t Client, int32_t Port) override
    {
        return snd_seq_connect_to(FSeq, OwnPort, Client, Port);
    }

    int32_t Output(int32_t OwnPort, const uint8_t* Bytes, uint32_t Count) override
    {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        // Drops any partial message left in the encoder by an earlier call, so that Bytes starts a
        // new one.
        snd_midi_event_reset_encode(FEncoder);
        // The event type stays NONE when the bytes do not complete a message, which is refused
        // here like an encoding error.
        if (snd_midi_event_encode(FEncoder, Bytes, long(Count), &ev) <= 0 || ev.type == SND_SEQ_EVENT_NONE)
            return -EINVAL;
        snd_seq_ev_set_source(&ev, OwnPort);
        snd_seq_ev_set_subs(&ev);
        // Direct delivery bypasses the sequencer's queues, and the subscriber address sends the
        // event to whatever ConnectTo attached to the port.
        snd_seq_ev_set_direct(&ev);
        const int r = snd_seq_event_output_direct(FSeq, &ev);
        return r < 0 ? r : 0;
    }

    int32_t Read(int32_t& OwnPort, uint8_t* Bytes, uint32_t Capacity, int32_t TimeoutMs) override
    {
        snd_seq_event_t* ev = nullptr;
        // Input is tried before polling because the library may already hold events in its own
        // buffer, which the descriptors no longer signal.
        int r = snd_seq_event_input(FSeq, &ev);
        if (r == -EAGAIN) {
            pollfd fds[8];
            // Asking for at most 7 of the 8 entries leaves room for the wake descriptor behind
            // them.
            const int n = snd_seq_poll_descriptors(FSeq, fds, 7, POLLIN);
            fds[n] = {FWake, POLLIN, 0};
            if (poll(fds, nfds_t(n + 1), TimeoutMs) <= 0) return 0;
            if (fds[n].revents & POLLIN) {
                // Reading sets the eventfd's counter back to zero; otherwise every later poll
                // would return at once. Several wakes before this point count as one.
                uint64_t count;
                [[maybe_unused]] const ssize_t got = read(FWake, &count, sizeof(count));
            }
            r = snd_seq_event_input(FSeq, &ev);
            if (r == -EAGAIN) return 0;
        }
        if (r < 0 || !ev) return r == -ENOSPC ? 0 : r; // an overrun loses events, not the port
        OwnPort = ev->dest.port;
        // An event that has no MIDI byte form makes the decoder fail and is passed on as nothing
        // received.
        const long n = snd_midi_event_decode(FDecoder, Bytes, long(Capacity), ev);
        return n > 0 ? int32_t(n) : 0;
    }

    // The counter keeps the wake until it is read, so one that arrives just before the poll is not
    // lost.
    void Wake() override
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t put = write(FWake, &one, sizeof(one));
    }

private:
    snd_seq_t* FSeq;
    int FWake;
    snd_midi_event_t* FEncoder = nullptr;
    snd_midi_event_t* FDecoder = nullptr;
};

// ---- MIDI devices over a sequencer ----

class SequencerBackend final : public engine::MidiBackend {
public:
    explicit SequencerBackend(std::unique_ptr<engine::SequencerApi> Api)
        : FApi(std::move(Api)), FQueue(jack_ringbuffer_create(kQueueBytes))
    {
        // Every queued message fits, so the MIDI thread never allocates.
        FScratch.reserve(kMaxMessage);
        // Started last, when the queue and the scratch space that Run uses are ready.
        FThread = std::thread([this] { Run(); });
    }

    ~SequencerBackend() override
    {
        // The flag is set before the wake so that the woken thread sees it, and the wake spares
        // the join the rest of the read timeout. The queue may be freed only after the join, as
        // the thread reads from it.
        FQuit.store(true);
        FApi->Wake();
        FThread.join();
        jack_ringbuffer_free(FQueue);
    }

    std::vector<engine::MidiEndpoint> Endpoints(bool Input) override
    {
        std::vector<engine::MidiEndpoint> list;
        for (const engine::SequencerPort& p : FApi->Ports()) {
            if (Input ? !p.Readable : !p.Writable) continue;
            // The address is the text that Connect parses again, for example "20:0" for client 20,
            // port 0.
            list.push_back({p.Name, std::to_string(p.Client) + ":" + std::to_string(p.Port)});
        }
        return list;
    }

    int32_t OpenInput(const engine::MidiEndpoint& Endpoint, engine::MidiInputSink& Sink, void* Device) override
    {
        int32_t own = 0;
        const int32_t r = Connect(Endpoint, true, own);
        if (r < 0) return r;
        std::lock_guard lock(FMutex);
        // Until this entry exists, events arriving at the new port are dropped by Run. The sink is
        // kept by pointer and must live until CloseInput has returned.
        FInputs[own] = {&Sink, Device};
        // Port numbers start at 0, so a handle is the port plus one: port 0 becomes handle 1, and
        // zero or less never means an open device.
        return own + 1;
    }

    bool CloseInput(int32_t Handle) override
    {
        {
            // The thread delivers under the same lock, so nothing arrives after this.
            std::lock_guard lock(FMutex);
            // A handle that is unknown or already closed stops here, before a port is deleted.
            if (FInputs.erase(Handle - 1) == 0) return false;
        }
        FApi->DeletePort(Handle - 1);
        return true;
    }

    int32_t OpenOutput(const engine::MidiEndpoint& Endpoint) override
    {
        int32_t own = 0;
        const int32_t r = Connect(Endpoint, false, own);
        if (r < 0) return r;
        std::lock_guard lock(FMutex);
        FOutputs.insert(own);
        return own + 1;
    }

    bool CloseOutput(int32_t Handle) override
    {
        {
            std::lock_guard lock(FMutex);
            // While the handle is not in the set, SendQueued discards messages queued for it.
            if (FOutputs.erase(Handle - 1) == 0) return false;
        }
        FApi->DeletePort(Handle - 1);
        return true;
    }

    // Copies the bytes into the queue and returns without waiting for the output. True means
    // queued, not sent; whether the handle is open is checked only when the worker takes the
    // message out.
    bool Send(int32_t Handle, const uint8_t* Bytes, uint32_t Count) override
    {
        if (Handle <= 0 || Count == 0 || Count > kMaxMessage) return false;
        const Header header{Handle, Count};
        bool room;
        {
            // The ring buffer allows a single writer at a time, so senders on different threads
            // take turns here.
            engine::SpinGuard guard(FPushLock);
            // Room for header and bytes is checked together, so a message that does not fit leaves
            // nothing in the queue.
            room = jack_ringbuffer_write_space(FQueue) >= sizeof(header) + Count;
            if (room) {
                jack_ringbuffer_write(FQueue, reinterpret_cast<const char*>(&header), sizeof(header));
                jack_ringbuffer_write(FQueue, reinterpret_cast<const char*>(Bytes), Count);
            }
        }
        if (room) FApi->Wake();
        return room;
    }

    void ReportError(const std::string& Label, int32_t Code) override { ReportAlsaError(Label, Code); }

private:
    struct Header {
        int32_t Handle;
        uint32_t Count;
    };
    struct Input {
        engine::MidiInputSink* Sink;
        void* Device;
    };

    // Own may be used only when the result is 0; it can hold an error or a port that is already
    // deleted otherwise.
    int32_t Connect(const engine::MidiEndpoint& Endpoint, bool Input, int32_t& Own)
    {
        int client = 0, port = 0;
        if (std::sscanf(Endpoint.Address.c_str(), "%d:%d", &client, &port) != 2) return -EINVAL;
        Own = FApi->CreatePort(Input ? "Tolvane in" : "Tolvane out", Input);
        if (Own < 0) return Own;
        const int32_t r = Input ? FApi->ConnectFrom(Own, client, port) : FApi->ConnectTo(Own, client, port);
        if (r < 0) {
            // Without this, a refused connection would leave an unused port of ours visible to
            // other clients.
            FApi->DeletePort(Own);
            return r;
        }
        return 0;
    }

    void SendQueued()
    {
        Header header{};
        while (jack_ringbuffer_read_space(FQueue) >= sizeof(header)) {
            jack_ringbuffer_read(FQueue, reinterpret_cast<char*>(&header), sizeof(header));
            FScratch.resize(header.Count);
            jack_ringbuffer_read(FQueue, reinterpret_cast<char*>(FScratch.data()), header.Count);
            // Held during Output as well, so CloseOutput cannot delete the port in the middle of a
            // send.
            std::lock_guard lock(FMutex);
            if (FOutputs.count(header.Handle - 1)) FApi->Output(header.Handle - 1, FScratch.data(), header.Count);
        }
    }

    void Run()
    {
        std::vector<uint8_t> bytes(kMaxMessage);
        while (!FQuit.load()) {
            // The queue is emptied before each wait. A message queued after this has also woken
            // the sequencer, so Read returns early and the next turn sends it.
            SendQueued();
            int32_t own = -1;
            const int32_t n = FApi->Read(own, bytes.data(), uint32_t(bytes.size()), kReadTimeoutMs);
            if (n <= 0) continue;
            const uint32_t message = engine::PackShortMessage(bytes.data(), uint32_t(n));
            if (!message) continue; // system exclusive is not received
            std::lock_guard lock(FMutex);
            // Receive runs with FMutex held, so a sink must not open or close a device from inside
            // it: the mutex is not recursive and the thread would block itself.
            if (auto it = FInputs.find(own); it != FInputs.end()) it->second.Sink->Receive(it->second.Device, message);
        }
    }

    std::unique_ptr<engine::SequencerApi> FApi;
    jack_ringbuffer_t* FQueue;
    std::atomic_flag FPushLock = ATOMIC_FLAG_INIT;
    std::mutex FMutex;
    // Both tables are keyed by our own port number, which is the handle minus one.
    std::map<int32_t, Input> FInputs;
    std::set<int32_t> FOutputs;
    std::vector<uint8_t> FScratch;
    std::atomic<bool> FQuit{false};
    std::thread FThread;
};

} // namespace

namespace engine {

std::unique_ptr<SequencerApi> OpenAlsaSequencer()
{
    if (access("/dev/snd/seq", F_OK) != 0) return nullptr;
    snd_seq_t* seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) return nullptr;
    // Non-blocking, so that neither reading an empty counter nor writing a full one can hold up a
    // thread.
    const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) {
        // No AlsaSequencer owns the handle yet, so it has to be closed by hand on this path.
        snd_seq_close(seq);
        return nullptr;
    }
    return std::make_unique<AlsaSequencer>(seq, wake);
}

std::unique_ptr<MidiBackend> MakeSequencerBackend(std::unique_ptr<SequencerApi> Api)
{
    return std::make_unique<SequencerBackend>(std::move(Api));
}

std::unique_ptr<MidiBackend> OpenAlsaSequencerBackend()
{
    auto api = OpenAlsaSequencer();
    return api ? MakeSequencerBackend(std::move(api)) : nullptr;
}

} // namespace engine

/*
 * Carries MIDI between engine devices and JACK ports on the client that the audio side also uses.
 * Opening a device takes a slot, connects its port to the endpoint and then publishes a handle;
 * from that moment the process callback serves the slot. Incoming events go straight to the
 * device's sink with an absolute frame, while outgoing messages wait in the slot's ring until the
 * callback copies them into the port buffer. Closing clears the handle first and then waits for a
 * running cycle, so the order of these atomic stores is what keeps the two threads apart.
 */
#include "soundengine/jack_midi_backend.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include "soundengine/jack_client.h"
#include "soundengine/media_errors.h"

namespace {

constexpr std::size_t kSlots = 32;
constexpr std::size_t kRingBytes = 32768; // room for several whole SysEx dumps per period
// Failure codes share the return value of OpenInput and OpenOutput with handles, so they stay
// negative; 0 marks a closed slot.
constexpr int32_t kNoSlot = -3;
constexpr int32_t kPortFailed = -1;
constexpr int32_t kConnectFailed = -2;
constexpr int32_t kServerGone = -4;

struct RingDeleter {
    void operator()(jack_ringbuffer_t* r) const { jack_ringbuffer_free(r); }
};

class JackMidiBackend final : public engine::MidiBackend {
public:
    explicit JackMidiBackend(std::shared_ptr<engine::SharedJackClient> Shared) : FShared(std::move(Shared))
    {
        // The rings must exist before Attach, because Process may run as soon as the part is
        // attached. They stay with their slots across opens and closes.
        for (auto& s : FOut)
            s.Ring.reset(jack_ringbuffer_create(kRingBytes));
        FClient = FShared->Get();
        // No buffer size or sample rate notice is needed: Process takes the frame count from its
        // argument in each cycle. The client keeps only the pointer to FPart, so FPart has to stay
        // in place until Detach.
        FPart = {Process, nullptr, nullptr, Shutdown, this};
        FShared->Attach(engine::SharedJackClient::kMidiSlot, &FPart);
    }

    ~JackMidiBackend() override
    {
        // Detach comes first, so that Process no longer walks the slots while their ports are
        // removed.
        FShared->Detach(engine::SharedJackClient::kMidiSlot);
        // The client may live on for the audio side: only our ports go.
        for (auto& s : FIn)
            DropPort(s);
        for (auto& s : FOut)
            DropPort(s);
    }

    std::vector<engine::MidiEndpoint> Endpoints(bool Input) override
    {
        std::vector<engine::MidiEndpoint> list;
        if (FLost.load()) return list;
        // Directions are seen from JACK: an engine input reads from a port that is an output on
        // the graph, and the reverse.
        const char** names =
            jack_get_ports(FClient, nullptr, JACK_DEFAULT_MIDI_TYPE, Input ? JackPortIsOutput : JackPortIsInput);
        for (const char** n = names; n && *n; ++n) {
            jack_port_t* port = jack_port_by_name(FClient, *n);
            // The engine's own ports are left out, or it could be offered a connection to itself.
            if (port && jack_port_is_mine(FClient, port)) continue;
            list.push_back({*n, *n});
        }
        jack_free(names);
        return list;
    }

    // A closed device keeps its port: the engine closes and reopens its devices at every restart
    // of the output, and the port's connections, the user's own too, outlive that.
    int32_t OpenInput(const engine::MidiEndpoint& Endpoint, engine::MidiInputSink& Sink, void* Device) override
    {
        const int32_t slot = TakeSlot(FIn, Endpoint, true);
        if (slot < 0) return slot;
        InSlot& s = FIn[std::size_t(slot)];
        // Sink and Device are plain fields that Process reads once it sees a nonzero handle, so
        // both are set before the handle is stored.
        s.Sink = &Sink;
        s.Device = Device;
        s.Handle.store(NextHandle(slot), std::memory_order_seq_cst);
        return s.Handle.load();
    }

    bool CloseInput(int32_t Handle) override
    {
        InSlot* s = Find(FIn, Handle);
        if (!s) return false;
        s->Handle.store(0, std::memory_order_seq_cst);
        // A cycle that read the old handle may still be calling the sink; after the wait the
        // caller can let go of the sink and the device.
        WaitForCycle();
        return true;
    }

    int32_t OpenOutput(const engine::MidiEndpoint& Endpoint) override
    {
        const int32_t slot = TakeSlot(FOut, Endpoint, false);
        if (slot < 0) return slot;
        OutSlot& s = FOut[std::size_t(slot)];
        // Resetting a ring is not thread-safe. It is done while the handle is 0, when neither Send
        // nor Process touches the ring, and it discards what the previous device left unsent.
        jack_ringbuffer_reset(s.Ring.get());
        s.Handle.store(NextHandle(slot), std::memory_order_seq_cst);
        return s.Handle.load();
    }

    bool CloseOutput(int32_t Handle) override
    {
        OutSlot* s = Find(FOut, Handle);
        if (!s) return false;
        {
            // Senders check the handle under the lock, so none writes once it is cleared.
            engine::SpinGuard guard(s->Lock);
            s->Handle.store(0, std::memory_order_seq_cst);
        }
        // Process reads the ring without the lock, so a cycle already draining it has to end
        // before the slot can be opened again and its ring reset.
        WaitForCycle();
        return true;
    }

    // Queues one message as a 4-byte length followed by its bytes, or nothing at all when the ring
    // lacks room for both. A 3-byte note message takes 7 bytes. False also means an empty message,
    // a stale handle or a lost server.
    bool Send(int32_t Handle, const uint8_t* Bytes, uint32_t Count) override
    {
        if (Handle <= 0 || Count == 0 || FLost.load(std::memory_order_relaxed)) return false;
        OutSlot& s = FOut[SlotOf(Handle)];
        // The ring allows a single writer, so senders take turns here; Process is the single
        // reader and takes no lock.
        engine::SpinGuard guard(s.Lock);
        if (s.Handle.load(std::memory_order_relaxed) != Handle ||
            jack_ringbuffer_write_space(s.Ring.get()) < sizeof(Count) + Count)
            return false;
        jack_ringbuffer_write(s.Ring.get(), reinterpret_cast<const char*>(&Count), sizeof(Count));
        jack_ringbuffer_write(s.Ring.get(), reinterpret_cast<const char*>(Bytes), Count);
        return true;
    }

    void ReportError(const std::string& Label, int32_t Code) override
    {
        ReportJackError(Label, Code == kServerGone ? uint32_t(JackServerError) : uint32_t(JackFailure));
    }

private:
    // A slot without a port is free, one with a port and handle 0 belongs to a closed device and
    // can be reused, and one with both is open.
    struct InSlot {
        std::atomic<jack_port_t*> Port{nullptr};
        engine::MidiInputSink* Sink = nullptr;
        void* Device = nullptr;
        std::atomic<int32_t> Handle{0};
        std::string Address; // the endpoint the port was made for
    };
    struct OutSlot {
        std::atomic<jack_port_t*> Port{nullptr};
        std::string Address;
        std::unique_ptr<jack_ringbuffer_t, RingDeleter> Ring;
        std::atomic_flag Lock = ATOMIC_FLAG_INIT;
        std::atomic<int32_t> Handle{0};
    };

    static std::size_t SlotOf(int32_t Handle) { return std::size_t(Handle - 1) % kSlots; }

    // The serial makes a reused slot's handle differ from its earlier ones, while the slot stays
    // recoverable. With serial 1, slot 3 gets 32 + 3 + 1 = 36, and SlotOf gives 35 % 32 = 3; with
    // serial 2 the same slot gets 68.
    int32_t NextHandle(int32_t Slot) { return int32_t(++FSerial * kSlots) + Slot + 1; }

    // The closed port made for the endpoint, else a slot without one, else the port of some closed
    // device gives way; the slot's port is connected to the endpoint. A negative code on failure.
    template <class Slots> int32_t TakeSlot(Slots& slots, const engine::MidiEndpoint& Endpoint, bool Input)
    {
        if (FLost.load()) return kServerGone;
        int32_t pick = -1;
        for (std::size_t i = 0; i < kSlots && pick < 0; ++i)
            if (slots[i].Port.load() && slots[i].Handle.load() == 0 && slots[i].Address == Endpoint.Address)
                pick = int32_t(i);
        for (std::size_t i = 0; i < kSlots && pick < 0; ++i)
            if (!slots[i].Port.load()) pick = int32_t(i);
        for (std::size_t i = 0; i < kSlots && pick < 0; ++i)
            if (slots[i].Handle.load() == 0) {
                // The displaced port takes its connections with it, which is why this is the last
                // choice.
                DropPort(slots[i]);
                pick = int32_t(i);
            }
        if (pick < 0) return kNoSlot;
        auto& s = slots[std::size_t(pick)];
        jack_port_t* port = s.Port.load();
        if (!port) {
            // Apart from the audio ports' in_N and out_N on the same client.
            const std::string name = (Input ? "midi_in_" : "midi_out_") + std::to_string(++FPortSerial);
            port = jack_port_register(FClient, name.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                      Input ? JackPortIsInput : JackPortIsOutput, 0);
            if (!port) return kPortFailed;
        }
        const int r = Input ? jack_connect(FClient, Endpoint.Address.c_str(), jack_port_name(port))
                            : jack_connect(FClient, jack_port_name(port), Endpoint.Address.c_str());
        // EEXIST means the connection is already there, the usual case when a closed device's port
        // is taken again.
        if (r != 0 && r != EEXIST) {
            // A reused port is already visible to Process and has to go through DropPort's wait; a
            // new one has not been published and can be unregistered directly.
            if (s.Port.load()) DropPort(s);
            else jack_port_unregister(FClient, port);
            return kConnectFailed;
        }
        s.Address = Endpoint.Address;
        // The handle is still 0 here, so until the caller stores one Process skips an input port
        // and only clears an output port's buffer.
        s.Port.store(port, std::memory_order_seq_cst);
        return pick;
    }

    template <class Slot> void DropPort(Slot& s)
    {
        // The pointer is withdrawn before the wait, so later cycles cannot pick up the port that
        // is about to be unregistered.
        jack_port_t* port = s.Port.exchange(nullptr, std::memory_order_seq_cst);
        s.Address.clear();
        if (!port) return;
        WaitForCycle();
        // A lost client may be closed already, and its ports with it.
        if (!FLost.load()) jack_port_unregister(FClient, port);
    }

    template <class Slots> typename Slots::value_type* Find(Slots& slots, int32_t Handle)
    {
        auto* s = Handle > 0 ? &slots[SlotOf(Handle)] : nullptr;
        // Comparing the whole handle rejects a stale one: 36 and 68 both lead to slot 3, but only
        // the current one matches.
        return s && s->Handle.load() == Handle && s->Port.load() ? s : nullptr;
    }

    // Returns once no process cycle that may have seen a cleared slot still runs.
    void WaitForCycle()
    {
        using namespace std::chrono;
        // The wait is bounded to a second and also ends when the server is lost, as a cycle cut
        // short by that may leave FInProcess set.
        const auto deadline = steady_clock::now() + seconds(1);
        while (FInProcess.load(std::memory_order_seq_cst) && !FLost.load() && steady_clock::now() < deadline)
            std::this_thread::sleep_for(microseconds(100));
    }

    static int Process(jack_nframes_t Frames, void* Arg)
    {
        auto* self = static_cast<JackMidiBackend*>(Arg);
        // Set before any slot is read, while closers clear the slot before reading this flag. With
        // sequentially consistent order, either the closer sees the cycle or the cycle sees the
        // cleared slot.
        self->FInProcess.store(true, std::memory_order_seq_cst);
        const jack_nframes_t start = jack_last_frame_time(self->FClient);
        for (InSlot& s : self->FIn) {
            jack_port_t* port = s.Port.load(std::memory_order_seq_cst);
            if (!port || s.Handle.load(std::memory_order_seq_cst) == 0) continue;
            void* buffer = jack_port_get_buffer(port, Frames);
            const uint32_t count = jack_midi_get_event_count(buffer);
            for (uint32_t i = 0; i < count; ++i) {
                jack_midi_event_t event;
                engine::JackMidiInput input;
                // The sink is called on JACK's process thread. Events that cannot be read or
                // converted are skipped.
                if (jack_midi_event_get(&event, buffer, i) == 0 &&
                    engine::ConvertJackMidiEvent(event.buffer, event.size, event.time, start, input))
                    s.Sink->ReceiveAt(s.Device, input.Message, input.Frame);
            }
        }
        for (OutSlot& s : self->FOut) {
            jack_port_t* port = s.Port.load(std::memory_order_seq_cst);
            if (!port) continue;
            void* buffer = jack_port_get_buffer(port, Frames);
            jack_midi_clear_buffer(buffer); // a closed device's port stays, silent
            if (s.Handle.load(std::memory_order_seq_cst) == 0) continue;
            jack_ringbuffer_t* ring = s.Ring.get();
            // Messages go out in ring order, all at frame offset 0 of the period, until the ring
            // or the port buffer gives no more.
            for (;;) {
                uint32_t length = 0;
                if (jack_ringbuffer_peek(ring, reinterpret_cast<char*>(&length), sizeof(length)) < sizeof(length))
                    break;
                // Send writes length and bytes separately, so the length may be visible alone. The
                // peek consumed nothing, and the message is picked up whole in a later cycle.
                if (jack_ringbuffer_read_space(ring) < sizeof(length) + length) break;
                // A message that does not fit this period's buffer waits for the next one, whole.
                jack_midi_data_t* out = jack_midi_event_reserve(buffer, 0, length);
                if (!out && jack_midi_get_event_count(buffer) == 0) {
                    // Larger than any period's buffer: it can never go out.
                    jack_ringbuffer_read_advance(ring, sizeof(length) + length);
                    continue;
                }
                if (!out) break;
                jack_ringbuffer_read_advance(ring, sizeof(length));
                jack_ringbuffer_read(ring, reinterpret_cast<char*>(out), length);
            }
        }
        self->FInProcess.store(false, std::memory_order_seq_cst);
        return 0;
    }

    static void Shutdown(void* Arg) { static_cast<JackMidiBackend*>(Arg)->FLost.store(true); }

    std::shared_ptr<engine::SharedJackClient> FShared;
    jack_client_t* FClient = nullptr;
    engine::JackClientPart FPart;
    std::array<InSlot, kSlots> FIn;
    std::array<OutSlot, kSlots> FOut;
    std::atomic<bool> FInProcess{false};
    std::atomic<bool> FLost{false};
    // Plain counters, like the slots' addresses: opening and closing devices must not run on two
    // threads at once.
    uint32_t FSerial = 0;
    uint32_t FPortSerial = 0;
};

} // namespace

namespace engine {

bool ConvertJackMidiEvent(const uint8_t* Bytes, std::size_t Size, uint32_t Offset, uint32_t CycleStart,
                          JackMidiInput& Input)
{
    const uint32_t m = Bytes && Size > 0 ? PackShortMessage(Bytes, uint32_t(Size)) : 0;
    if (m == 0) return false;
    Input.Message = m;
    // The sum wraps at 32 bits as JACK's frame counter does, before it is widened: start
    // 4294967290 plus offset 10 gives frame 4.
    Input.Frame = int64_t(uint32_t(CycleStart + Offset));
    return true;
}

std::unique_ptr<MidiBackend> OpenJackMidiBackend()
{
    auto shared = SharedJackClient::Acquire();
    // Without a reachable server there is no backend, and the caller gets nullptr.
    if (!shared) return nullptr;
    return std::make_unique<JackMidiBackend>(std::move(shared));
}

} // namespace engine

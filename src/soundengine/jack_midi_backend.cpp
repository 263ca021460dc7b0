#include "soundengine/jack_midi_backend.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include "soundengine/jack_client.h"
#include "soundengine/media_errors.h"

namespace {

constexpr std::size_t kSlots = 32;
constexpr std::size_t kRingBytes = 32768; // room for several whole SysEx dumps per period
constexpr int32_t kNoSlot = -3;
constexpr int32_t kPortFailed = -1;
constexpr int32_t kConnectFailed = -2;
constexpr int32_t kServerGone = -4;

struct RingDeleter {
    void operator()(jack_ringbuffer_t* r) const { jack_ringbuffer_free(r); }
};

class JackMidiBackend final : public engine::MidiBackend {
public:
    explicit JackMidiBackend(engine::JackClient Client) : FClient(std::move(Client))
    {
        for (auto& s : FOut)
            s.Ring.reset(jack_ringbuffer_create(kRingBytes));
        jack_set_process_callback(FClient.get(), Process, this);
        jack_on_shutdown(FClient.get(), Shutdown, this);
        FActive = jack_activate(FClient.get()) == 0;
    }

    ~JackMidiBackend() override
    {
        // Closing the client removes its ports and stops the callback.
        FClient.reset();
    }

    bool Active() const { return FActive; }

    std::vector<engine::MidiEndpoint> Endpoints(bool Input) override
    {
        std::vector<engine::MidiEndpoint> list;
        if (FLost.load()) return list;
        const char** names =
            jack_get_ports(FClient.get(), nullptr, JACK_DEFAULT_MIDI_TYPE, Input ? JackPortIsOutput : JackPortIsInput);
        for (const char** n = names; n && *n; ++n) {
            jack_port_t* port = jack_port_by_name(FClient.get(), *n);
            if (port && jack_port_is_mine(FClient.get(), port)) continue;
            list.push_back({*n, *n});
        }
        jack_free(names);
        return list;
    }

    int32_t OpenInput(const engine::MidiEndpoint& Endpoint, engine::MidiInputSink& Sink, void* Device) override
    {
        const int32_t slot = FreeSlot(FIn);
        if (slot < 0) return kNoSlot;
        jack_port_t* port = nullptr;
        const int32_t code = Register(Endpoint, true, port);
        if (code < 0) return code;
        InSlot& s = FIn[std::size_t(slot)];
        s.Sink = &Sink;
        s.Device = Device;
        s.Handle.store(NextHandle(slot));
        s.Port.store(port, std::memory_order_release);
        return s.Handle.load();
    }

    bool CloseInput(int32_t Handle) override
    {
        InSlot* s = Find(FIn, Handle);
        if (!s) return false;
        jack_port_t* port = s->Port.exchange(nullptr, std::memory_order_seq_cst);
        s->Handle.store(0);
        WaitForCycle();
        jack_port_unregister(FClient.get(), port);
        return true;
    }

    int32_t OpenOutput(const engine::MidiEndpoint& Endpoint) override
    {
        const int32_t slot = FreeSlot(FOut);
        if (slot < 0) return kNoSlot;
        jack_port_t* port = nullptr;
        const int32_t code = Register(Endpoint, false, port);
        if (code < 0) return code;
        OutSlot& s = FOut[std::size_t(slot)];
        jack_ringbuffer_reset(s.Ring.get());
        s.Port.store(port, std::memory_order_release);
        s.Handle.store(NextHandle(slot), std::memory_order_release);
        return s.Handle.load();
    }

    bool CloseOutput(int32_t Handle) override
    {
        OutSlot* s = Find(FOut, Handle);
        if (!s) return false;
        {
            // Senders check the handle under the lock, so none writes once it is cleared.
            engine::SpinGuard guard(s->Lock);
            s->Handle.store(0, std::memory_order_release);
        }
        jack_port_t* port = s->Port.exchange(nullptr, std::memory_order_seq_cst);
        WaitForCycle();
        jack_port_unregister(FClient.get(), port);
        return true;
    }

    bool Send(int32_t Handle, const uint8_t* Bytes, uint32_t Count) override
    {
        if (Handle <= 0 || Count == 0 || FLost.load(std::memory_order_relaxed)) return false;
        OutSlot& s = FOut[SlotOf(Handle)];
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
    struct InSlot {
        std::atomic<jack_port_t*> Port{nullptr};
        engine::MidiInputSink* Sink = nullptr;
        void* Device = nullptr;
        std::atomic<int32_t> Handle{0};
    };
    struct OutSlot {
        std::atomic<jack_port_t*> Port{nullptr};
        std::unique_ptr<jack_ringbuffer_t, RingDeleter> Ring;
        std::atomic_flag Lock = ATOMIC_FLAG_INIT;
        std::atomic<int32_t> Handle{0};
    };

    static std::size_t SlotOf(int32_t Handle) { return std::size_t(Handle - 1) % kSlots; }

    int32_t NextHandle(int32_t Slot) { return int32_t(++FSerial * kSlots) + Slot + 1; }

    template <class Slots> int32_t FreeSlot(Slots& slots)
    {
        for (std::size_t i = 0; i < kSlots; ++i)
            if (!slots[i].Port.load()) return int32_t(i);
        return -1;
    }

    template <class Slots> typename Slots::value_type* Find(Slots& slots, int32_t Handle)
    {
        auto* s = Handle > 0 ? &slots[SlotOf(Handle)] : nullptr;
        return s && s->Handle.load() == Handle && s->Port.load() ? s : nullptr;
    }

    int32_t Register(const engine::MidiEndpoint& Endpoint, bool Input, jack_port_t*& Port)
    {
        if (FLost.load() || !FActive) return kServerGone;
        const std::string name = (Input ? "in_" : "out_") + std::to_string(++FPortSerial);
        Port = jack_port_register(FClient.get(), name.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                  Input ? JackPortIsInput : JackPortIsOutput, 0);
        if (!Port) return kPortFailed;
        const int r = Input ? jack_connect(FClient.get(), Endpoint.Address.c_str(), jack_port_name(Port))
                            : jack_connect(FClient.get(), jack_port_name(Port), Endpoint.Address.c_str());
        if (r != 0 && r != EEXIST) {
            jack_port_unregister(FClient.get(), Port);
            Port = nullptr;
            return kConnectFailed;
        }
        return 0;
    }

    // Returns once no process cycle that may have seen a cleared slot still runs.
    void WaitForCycle()
    {
        using namespace std::chrono;
        const auto deadline = steady_clock::now() + seconds(1);
        while (FInProcess.load(std::memory_order_seq_cst) && !FLost.load() && steady_clock::now() < deadline)
            std::this_thread::sleep_for(microseconds(100));
    }

    static int Process(jack_nframes_t Frames, void* Arg)
    {
        const engine::JackCycleScope cycle;
        auto* self = static_cast<JackMidiBackend*>(Arg);
        self->FInProcess.store(true, std::memory_order_seq_cst);
        const jack_nframes_t start = jack_last_frame_time(self->FClient.get());
        for (InSlot& s : self->FIn) {
            jack_port_t* port = s.Port.load(std::memory_order_seq_cst);
            if (!port) continue;
            void* buffer = jack_port_get_buffer(port, Frames);
            const uint32_t count = jack_midi_get_event_count(buffer);
            for (uint32_t i = 0; i < count; ++i) {
                jack_midi_event_t event;
                engine::JackMidiInput input;
                if (jack_midi_event_get(&event, buffer, i) == 0 &&
                    engine::ConvertJackMidiEvent(event.buffer, event.size, event.time, start, input))
                    s.Sink->ReceiveAt(s.Device, input.Message, input.Frame);
            }
        }
        for (OutSlot& s : self->FOut) {
            jack_port_t* port = s.Port.load(std::memory_order_seq_cst);
            if (!port) continue;
            void* buffer = jack_port_get_buffer(port, Frames);
            jack_midi_clear_buffer(buffer);
            jack_ringbuffer_t* ring = s.Ring.get();
            for (;;) {
                uint32_t length = 0;
                if (jack_ringbuffer_peek(ring, reinterpret_cast<char*>(&length), sizeof(length)) < sizeof(length))
                    break;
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

    engine::JackClient FClient;
    bool FActive = false;
    std::array<InSlot, kSlots> FIn;
    std::array<OutSlot, kSlots> FOut;
    std::atomic<bool> FInProcess{false};
    std::atomic<bool> FLost{false};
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
    Input.Frame = int64_t(uint32_t(CycleStart + Offset));
    return true;
}

std::unique_ptr<MidiBackend> OpenJackMidiBackend()
{
    JackClient client = OpenJackClient(kJackMidiClientName);
    if (!client) return nullptr;
    auto backend = std::make_unique<JackMidiBackend>(std::move(client));
    if (!backend->Active()) return nullptr;
    return backend;
}

} // namespace engine

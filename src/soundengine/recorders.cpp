/*
 * Keeps the list of sources one can record from and runs the small recorder and player objects.
 * Registered providers fill the shared list, which is rebuilt when its out-of-date flag is set; an
 * audio recorder picks its entry from it by index at Start. Each object registers a static entry
 * procedure with itself as user data, and that procedure filters what arrives and passes it to the
 * object's data procedure. Stop must undo the registration before the object goes away, so the
 * derived destructors call it.
 */
#include "soundengine/recorders.h"

#include <algorithm>

#include "platform/dispatcher.h"

#include "foundation/file_utils.h"
#include "soundengine/engine_client_calls.h"
#include "soundengine/engine_hooks.h"
#include "soundengine/midi_devices.h"
#include "soundengine/sound_engine.h"

TXRecordSources RecordSources;

namespace {

struct Provider {
    TRecordSourceProvider Proc;
    void* Data;
};
// Called in order of registration, which therefore decides the index of each source in the list.
std::vector<Provider> gProviders;

} // namespace

// ---- record sources ----

void RebuildRecordSources()
{
    // Cleared before the providers run, so that a change flagged during the rebuild still causes
    // another one.
    RecordSourcesOutOfDate = false;
    RecordSources.clear();
    for (const Provider& p : gProviders)
        p.Proc(&RecordSources, p.Data);
}

void UpdateRecordSources()
{
    // Tests and clears the flag in one step; a separate read and write could lose a mark set in
    // between.
    if (RecordSourcesOutOfDate.exchange(false)) RebuildRecordSources();
}

void AddRecordSourceProvider(TRecordSourceProvider Proc, void* Data)
{
    gProviders.push_back({Proc, Data});
    RecordSourcesOutOfDate = true;
}

void RemoveRecordSourceProvider(TRecordSourceProvider Proc, void* Data)
{
    // Both values must match: the same procedure registered with other data stays, while repeated
    // registrations of this pair all go.
    std::erase_if(gProviders, [&](const Provider& p) { return p.Proc == Proc && p.Data == Data; });
    RecordSourcesOutOfDate = true;
}

void ClearRecordSourceProviders() { gProviders.clear(); }

bool HasRecordSourceProvider(TRecordSourceProvider Proc)
{
    return std::ranges::any_of(gProviders, [&](const Provider& p) { return p.Proc == Proc; });
}

void FinalizeRecordSources()
{
    RecordSources.clear();
    gProviders.clear();
}

// Adds three entries for each audio input port, all of kind 1 and with the port number as their
// index. A missing client, port set or table adds nothing.
void EngineAudioInputSources(TXRecordSources* List, void* Data)
{
    const auto* client = static_cast<const TSoundEngineClient*>(Data);
    const TSPPortTable* table = client && client->Ports ? client->Ports->AudioIn : nullptr;
    if (!table) return;
    struct Side {
        const char* Suffix;
        uint8_t Channel;
    };
    static constexpr Side kSides[] = {{" - Stereo", 0}, {" - Left", 1}, {" - Right", 2}};
    for (int32_t a = 0; a < table->Count; ++a) {
        const uint8_t* name = table->Ports[a].Name;
        // The name is a short string with its length in byte 0 and its text from byte 1, without
        // relying on a terminator.
        std::string port = fnd::TrimBlanks(std::string(reinterpret_cast<const char*>(name + 1), name[0]));
        if (port.empty()) port = "AudioIn?";
        for (const Side& s : kSides) {
            std::string text = "AUDIO IN: " + port + s.Suffix;
            // The prefix takes 10 bytes and " - Stereo" takes 9, so a port name of up to 29 bytes
            // fits the limit of 48 uncut.
            if (text.size() > kRecordSourceNameLength) text.resize(kRecordSourceNameLength);
            List->push_back({int16_t(a), text, s.Channel, 1});
        }
    }
}

// ---- base ----

TKVERecorder::TKVERecorder(TSoundEngineClient* Client) : FClient(Client) {}

// Does not unregister: by now the derived part is gone and a virtual Stop would reach only the
// base version, which does nothing.
TKVERecorder::~TKVERecorder() = default;

void TKVERecorder::SetActive(bool On)
{
    // Compares with the state reached, not the one asked for: a failed Start sets FActive back to
    // false, so the next SetActive(true) tries again.
    if (On == FActive) return;
    FActive = On;
    if (On)
        Start();
    else
        Stop();
}

// Registers Entry with this object as its user data. A running recorder is stopped first, so it
// never holds two callbacks; an id of zero or less counts as failure.
bool TKVERecorder::StartWith(TAddProc Add, TSPCallbackProc Entry)
{
    if (FRunning) Stop();
    FCallbackId = Add(FClient, Entry, this);
    FRunning = FCallbackId > 0;
    FActive = FRunning;
    return FRunning;
}

bool TKVERecorder::StopWith(TRemoveProc Remove)
{
    // Makes a second call harmless, such as the one from a destructor after an explicit Stop.
    if (!FRunning) return false;
    if (FCallbackId > 0) Remove(FClient, FCallbackId);
    FCallbackId = 0;
    FRunning = false;
    FActive = false;
    return true;
}

// ---- audio recorder ----

TKVEAudioRecorder::TKVEAudioRecorder(TSoundEngineClient* Client) : TKVERecorder(Client) {}

TKVEAudioRecorder::~TKVEAudioRecorder() { Stop(); }

bool TKVEAudioRecorder::Start()
{
    if (FRunning) Stop();
    FProvider = false;
    // Fixed here for the whole run, so that SetSource on a running recorder does not change what
    // the entry procedure accepts.
    FAllInputs = FSourceIndex == kRecordAllInputs;
    if (FAllInputs) {
        FSource = {};
        FCallbackId = SEAddAudioDestination(FClient, AudioRecorderEntry, this);
    } else {
        const int32_t count = int32_t(RecordSources.size());
        // An index outside the list falls back to the first entry: with 3 sources, both -1 and 3
        // select source 0.
        const int32_t index = FSourceIndex < 0 || FSourceIndex >= count ? 0 : FSourceIndex;
        // A copy, because a rebuild clears the list while the recorder may still be running.
        FSource = count > 0 ? RecordSources[std::size_t(index)] : TXRecordSource{};
        const auto& start = engine::Hooks().ProviderStartHandler;
        if (FSource.Kind == 2 && start) {
            FCallbackId = start(FSource.Index, Receiver());
            // FProvider is set only after the provider has really started, since Stop uses it to
            // choose whom to tell.
            if (FCallbackId > 0) {
                FProvider = true;
                FProviderId = FSource.Index;
            }
        } else {
            FCallbackId = SEAddAudioDestination(FClient, AudioRecorderEntry, this);
        }
    }
    FRunning = FCallbackId > 0;
    FActive = FRunning;
    return FRunning;
}

bool TKVEAudioRecorder::Stop()
{
    if (!FRunning) return false;
    if (!FProvider) {
        if (FCallbackId > 0) SERemoveAudioDestination(FClient, FCallbackId);
    } else if (const auto& stop = engine::Hooks().ProviderStopHandler) {
        stop(FProviderId, Receiver());
    }
    FProvider = false;
    FProviderId = 0;
    FCallbackId = 0;
    FRunning = false;
    FActive = false;
    return true;
}

// With all inputs, FAcceptAll or the port filter decides; with one source, only blocks of its port
// pass. The block is delivered whole: the Channel of the source is not applied here.
void TKVEAudioRecorder::AudioRecorderEntry(TSPCallbackArg* Arg)
{
    const auto* self = static_cast<const TKVEAudioRecorder*>(Arg->UserData);
    auto* block = static_cast<TSPAudioInputBlock*>(Arg->Argument);
    if (self->FAllInputs) {
        if (self->FAcceptAll || block->PortIndex == self->FPortFilter) self->Deliver(block);
    } else if (self->FSource.Kind == 1 && block->PortIndex == self->FSource.Index) {
        self->Deliver(block);
    }
}

void TKVEAudioRecorder::ProviderReceive(void* Data, TSPAudioInputBlock* Block)
{
    const auto* self = static_cast<const TKVEAudioRecorder*>(Data);
    if (self->FSource.Kind == 2 && Block->PortIndex == self->FSource.Index) self->Deliver(Block);
}

// ---- MIDI recorder ----

TKVEMidiRecorder::~TKVEMidiRecorder()
{
    // Unregisters first, so that nothing new is posted for this object once its queued messages
    // are cancelled.
    Stop();
    plat::Dispatcher::Instance().CancelOwner(this);
}

bool TKVEMidiRecorder::Start() { return StartWith(SEAddMidiDestination, MidiRecorderEntry); }

bool TKVEMidiRecorder::Stop()
{
    const bool wasRunning = StopWith(SERemoveMidiDestination);
    // No callback runs any more; what it posted must not reach a stopped recorder.
    plat::Dispatcher::Instance().CancelOwner(this);
    return wasRunning;
}

// Holds the message by value, since delivery happens after the engine's callback has returned.
struct TKVEMidiRecorder::QueuedMidi {
    const TKVEMidiRecorder* Recorder;
    TSPMidiInMessage Message;
};

void TKVEMidiRecorder::MidiRecorderEntry(TSPCallbackArg* Arg)
{
    const auto* self = static_cast<const TKVEMidiRecorder*>(Arg->UserData);
    auto* record = static_cast<TSPMidiInMessage*>(Arg->Argument);
    // A negative filter matches no port. Without that test, -1 would become 4294967295 in the
    // unsigned comparison and match a port index of -1.
    if (!self->FAcceptAll && (self->FPortFilter < 0 || uint32_t(self->FPortFilter) != uint32_t(record->PortIndex)))
        return;
    if (!self->FOnGuiThread) {
        self->Deliver(record);
        return;
    }
    // The MIDI input thread posts without allocating; the stop cancels by the recorder.
    plat::Dispatcher::Instance().PostValue<&DeliverQueued>({self}, QueuedMidi{self, *record});
}

void TKVEMidiRecorder::DeliverQueued(const QueuedMidi& queued)
{
    // Deliver hands out a non-const pointer, so the data procedure gets a copy it may write to.
    TSPMidiInMessage copy = queued.Message;
    queued.Recorder->Deliver(&copy);
}

// ---- audio player ----

TKVEAudioPlayer::~TKVEAudioPlayer() { Stop(); }

bool TKVEAudioPlayer::Start() { return StartWith(SEAddAudioSource, AudioPlayerEntry); }

bool TKVEAudioPlayer::Stop() { return StopWith(SERemoveAudioSource); }

void TKVEAudioPlayer::AudioPlayerEntry(TSPCallbackArg* Arg)
{
    static_cast<const TKVEAudioPlayer*>(Arg->UserData)->Deliver(Arg->Argument);
}

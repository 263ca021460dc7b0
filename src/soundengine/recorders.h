#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "soundengine/sound_engine_types.h"

// One entry of the record-source pickers.
struct TXRecordSource {
    int16_t Index = 0;   // engine audio-input port (kind 1) or the provider's own number (kind 2)
    std::string Name;    // at most kRecordSourceNameLength bytes
    uint8_t Channel = 0; // 0 stereo, 1 left, 2 right
    int16_t Kind = 0;    // 1 engine audio input, 2 provider source
};
using TXRecordSources = std::vector<TXRecordSource>;

inline constexpr std::size_t kRecordSourceNameLength = 48;
// A recorder's source index that records from every engine audio input.
inline constexpr int32_t kRecordAllInputs = -1000;

// Where a provider hands the blocks of a source it was asked to start.
struct TRecordReceiver {
    void (*Proc)(void* Data, TSPAudioInputBlock* Block) = nullptr;
    void* Data = nullptr;
};

// Adds a provider's sources to the list.
using TRecordSourceProvider = void (*)(TXRecordSources* List, void* Data);

extern TXRecordSources RecordSources;

// GUI thread.
void RebuildRecordSources();
void UpdateRecordSources();
void AddRecordSourceProvider(TRecordSourceProvider Proc, void* Data);
// Only that provider: other racks (other projects) keep theirs.
void RemoveRecordSourceProvider(TRecordSourceProvider Proc, void* Data);
// Kept for its callers: drops every provider, beside adding and removing one.
void ClearRecordSourceProviders();
// Whether that provider is registered, with any data.
// Test seam: tests check that start-up registered a provider.
bool HasRecordSourceProvider(TRecordSourceProvider Proc);
// Empties the list and the providers (the program's end).
// Test seam: tests empty the list and providers between cases.
void FinalizeRecordSources();
// The provider of the engine's audio inputs; Data is the client whose ports it lists.
void EngineAudioInputSources(TXRecordSources* List, void* Data);

// Receives what a recorder delivers: the data and the delivered record. It runs on the
// engine thread that delivers, never on the GUI thread.
using TRecorderDataProc = void (*)(void* Data, void* Record);

// Base of the small objects through which parts of the program record or play without
// registering engine callbacks themselves.
class TKVERecorder {
public:
    explicit TKVERecorder(TSoundEngineClient* Client);
    virtual ~TKVERecorder();
    TKVERecorder(const TKVERecorder&) = delete;
    TKVERecorder& operator=(const TKVERecorder&) = delete;

    // Registers with the engine; answers whether it runs.
    virtual bool Start() { return false; }
    // Unregisters; answers whether it was running.
    virtual bool Stop() { return false; }

    void SetActive(bool On);
    // An index into the record-source list, or kRecordAllInputs; counts from the next Start.
    void SetSource(int32_t Index) { FSourceIndex = Index; }
    // Set before Start.
    void SetDataProc(TRecorderDataProc Proc, void* Data)
    {
        FDataProc = Proc;
        FData = Data;
    }

    bool Running() const { return FRunning; }
    bool Active() const { return FActive; }
    int32_t SourceIndex() const { return FSourceIndex; }
    int32_t CallbackId() const { return FCallbackId; }

    bool FAcceptAll = true;
    int32_t FPortFilter = 0;

protected:
    using TAddProc = int32_t (*)(TSoundEngineClient*, TSPCallbackProc, void*);
    using TRemoveProc = int32_t (*)(TSoundEngineClient*, int32_t);
    // Start and Stop of the recorders that hold one engine callback.
    bool StartWith(TAddProc Add, TSPCallbackProc Entry);
    bool StopWith(TRemoveProc Remove);
    void Deliver(void* Record) const
    {
        if (FDataProc) FDataProc(FData, Record);
    }

    bool FActive = false;
    int32_t FSourceIndex = kRecordAllInputs;
    int32_t FCallbackId = 0;
    bool FRunning = false;
    TSoundEngineClient* FClient;
    TRecorderDataProc FDataProc = nullptr;
    void* FData = nullptr;
};

// Delivers recorded audio: from all engine inputs, one engine input, or a provider's source.
class TKVEAudioRecorder : public TKVERecorder {
public:
    explicit TKVEAudioRecorder(TSoundEngineClient* Client);
    ~TKVEAudioRecorder() override;

    bool Start() override;
    bool Stop() override;

    // The source chosen at the last Start (all zero when recording from all inputs).
    const TXRecordSource& Source() const { return FSource; }
    // Test seam: tests see whether the chosen source came from a provider.
    bool FromProvider() const { return FProvider; }

private:
    static void AudioRecorderEntry(TSPCallbackArg* Arg);
    static void ProviderReceive(void* Data, TSPAudioInputBlock* Block);
    TRecordReceiver Receiver() { return {ProviderReceive, this}; }

    bool FProvider = false;
    int32_t FProviderId = 0;
    bool FAllInputs = true;
    TXRecordSource FSource;
};

// Delivers incoming MIDI (TSPMidiInMessage records).
class TKVEMidiRecorder : public TKVERecorder {
public:
    using TKVERecorder::TKVERecorder;
    ~TKVEMidiRecorder() override;

    bool Start() override;
    bool Stop() override;

    // On: each message is copied and delivered on the GUI thread, in order of arrival, instead
    // of on the engine's MIDI thread. Messages still queued when the recorder stops are dropped.
    void SetDeliverOnGuiThread(bool On) { FOnGuiThread = On; }
    bool DeliversOnGuiThread() const { return FOnGuiThread; }

private:
    static void MidiRecorderEntry(TSPCallbackArg* Arg);
    struct QueuedMidi;
    static void DeliverQueued(const QueuedMidi& Queued);

    bool FOnGuiThread = false;
};

// Plays through an audio source: the data procedure receives every render request and writes
// its block into the request's buffer.
class TKVEAudioPlayer : public TKVERecorder {
public:
    using TKVERecorder::TKVERecorder;
    ~TKVEAudioPlayer() override;

    bool Start() override;
    bool Stop() override;

private:
    static void AudioPlayerEntry(TSPCallbackArg* Arg);
};

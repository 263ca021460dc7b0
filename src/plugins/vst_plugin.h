#pragma once

// Hosts one VST 2 plug-in library: loading, the locked dispatcher, block processing with its
// MIDI queue, the host callback, editor idle and parameter and program texts. Every call into
// plug-in code runs with the program's floating-point control word around it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dsp/rate_info.h"
#include "foundation/post_back.h"
#include "plugins/vst_abi.h"

class TVSTPlugin;
struct PostBackRequest;

namespace cards {
class SongLink;

inline constexpr int32_t kMaxVstEvents = 2048;
inline constexpr int32_t kMaxVstParameters = 3000;
inline constexpr int32_t kMaxHeldNotes = 10000;
// The block size announced to a plug-in: a maximum, as VST 2 means it; the engine's 1 ms
// blocks are shorter, and plug-ins commonly want a multiple of 8 or a power of two here.
inline constexpr int32_t kAnnouncedBlockFrames = 512;
// A plug-in that renders right only in blocks of the size it was told gets blocks of at
// least this many frames (a power of two) through a small buffer.
inline constexpr int32_t kMinFixedBlockFrames = 32;
// The audio thread gives up on a lock after this, far below one block, and plays silence.
inline constexpr std::chrono::microseconds kProcessLockWait{200};
inline constexpr int32_t kVstIdleRequest = 1001;
inline constexpr int32_t kHostVersion = 2400;

// Seconds a plug-in may take to open (effOpen) before its card gives it up: one that never
// answers is left where it hangs, its library never unloaded, and the load goes on.
extern std::atomic<int32_t> VstOpenTimeoutSeconds;

// Per-process locks around plug-in code; taken VST lock first, idle lock second.
std::recursive_timed_mutex& VstLock();
std::recursive_timed_mutex& IdleLock();

// Holds a timed mutex when it could be taken within the wait; with no mutex, holds nothing and
// counts as taken.
class TimedLock {
public:
    template <class Duration> TimedLock(std::recursive_timed_mutex& m, Duration wait) : TimedLock(&m, wait) {}
    template <class Duration> TimedLock(std::recursive_timed_mutex* m, Duration wait) : m_(m)
    {
        owned_ = !m_ || m_->try_lock_for(wait);
    }
    ~TimedLock()
    {
        if (owned_ && m_) m_->unlock();
    }
    TimedLock(const TimedLock&) = delete;
    TimedLock& operator=(const TimedLock&) = delete;
    explicit operator bool() const { return owned_; }

private:
    std::recursive_timed_mutex* m_;
    bool owned_ = false;
};

// What the host needs from the card that owns it.
class VstHostOwner {
public:
    virtual ~VstHostOwner() = default;
    // A parameter edit the plug-in reports (audioMasterAutomate), on any thread.
    virtual void PluginAutomated(int32_t Index, float Value) = 0;
    // The song's time when the card follows one; false without a song.
    virtual bool SongTime(VstTimeInfo& Time) = 0;
    virtual int32_t OwnerProgram() const = 0;
    // The plug-in switched program on its own; the card follows it.
    virtual void PluginProgramChanged(int32_t Program, bool NameChanged) = 0;
    // A program chosen in the editor window's list.
    virtual void EditorProgramChosen(int32_t Program) = 0;
};

// The plug-in's editor window, made by the GUI layer.
class VstEditorWindow {
public:
    virtual ~VstEditorWindow() = default;
    virtual void ShowWindow() = 0;
    // Client size for the plug-in's view; -1, -1 asks the plug-in.
    virtual void SizeTo(int32_t Width, int32_t Height) = 0;
    // The program list shown by the window, for CheckProgram; -1 without one.
    virtual int32_t SelectedProgram() const { return -1; }
    virtual std::string SelectedProgramText() const { return {}; }
    virtual void ProgramsChanged() {}
    virtual void SelectProgram(int32_t Program) {}
    // Repaints the toolbar control of a card parameter (0..10).
    virtual void RefreshControl(int32_t Index) {}
};

// Milliseconds of a steady clock, replaceable for tests.
using VstClock = uint32_t (*)();
} // namespace cards

struct TVSTDllInfo {
    bool IsVST = false;
    bool IsSynth = false;
    std::string Name;
    // The plug-in renders differently in the engine's blocks than in blocks of the size it
    // was told: it gets fixed blocks (TVSTPlugin::FixedBlocks).
    bool FixedBlocks = false;
    // The probe's test signal through the plug-in ended in a fault (kVstFault*).
    uint8_t Fault = 0;
};
inline constexpr uint8_t kVstFaultNone = 0, kVstFaultCrashed = 1, kVstFaultHung = 2;
// "crashed while processing a test signal" and the like; empty for kVstFaultNone.
std::string VstFaultText(uint8_t Fault);

class TVSTPlugin {
public:
    TVSTPlugin();
    virtual ~TVSTPlugin();
    TVSTPlugin(const TVSTPlugin&) = delete;
    TVSTPlugin& operator=(const TVSTPlugin&) = delete;

    virtual void Reserved() {}
    virtual void AllSoundOff(int32_t Channel);
    virtual void AllNotesOff(int32_t Channel);

    // ---- loading and format ----
    void LoadPlugin(const std::string& Path);
    void SetFormat(int32_t Channels, int32_t SampleRate, const TDSPRateInfo& Rate);

    // ---- calls into the plug-in ----
    intptr_t Dispatcher(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt);
    // effMainsChanged 1 and effStartProcess; effStopProcess and effMainsChanged 0.
    void Activate();
    void Deactivate();
    // True on the thread inside some host's Process: the audio thread, holding the VST lock.
    static bool RenderingOnThisThread();
    // SteadyMilliseconds of the last parameter automation from any hosted plug-in; 0 when none
    // came. The song's loop watchdog reads it.
    static uint32_t LastAutomationMs();
    // One block of Frames (the rate record's block length when -1). False when the block was
    // not rendered (locks busy or nothing loaded): the outputs then hold silence.
    bool Process(int32_t Frames = -1);

    // ---- MIDI ----
    // Delta: frames into the next block the event falls at (its frame offset).
    void QueueMidi(uint8_t Status, uint8_t Data1, uint8_t Data2, int32_t Delta = 0);
    void FlushMidi();
    // Test seams: the events the next block sends, and the notes held per channel and key.
    int32_t PendingEvents() const { return pending_; }
    const VstMidiEvent& PendingEvent(int32_t i) const { return events_[size_t(i)]; }
    int16_t HeldNotes(int32_t Channel, int32_t Key) const { return held_[size_t(Channel)][size_t(Key)]; }

    // ---- parameters and programs ----
    bool GetParameter(int32_t Index, float& Value);
    bool SetParameter(int32_t Index, float Value);
    bool GetParamName(int32_t Index, std::string& Text);
    bool GetParamLabel(int32_t Index, std::string& Text);
    bool GetParamDisplay(int32_t Index, std::string& Text);
    int32_t GetProgram();
    void SetProgramRaw(int32_t Index);
    bool SetProgram(int32_t Index);
    void SetProgramName(const std::string& Name);
    bool GetProgramNameIndexed(int32_t Index, std::string& Text);
    int32_t GetVstVersion();
    void GetMidiKeyNames(std::vector<std::string>& List);
    void Restart();

    // ---- editor ----
    bool OpenEditor();
    // The window closed itself (or is being freed): forget it.
    void EditorClosed();
    void CloseEditor();
    void RequestIdle();
    void IdleTick();
    void RefreshEditor();
    void BeginUpdate() { ++UpdateNesting; }
    void EndUpdate();
    void SizeEditor(int32_t Width, int32_t Height);
    cards::VstEditorWindow* Editor() const { return editor_.get(); }

    // ---- host callback ----
    static intptr_t HostCallback(AEffect* Effect, int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt);
    intptr_t HandleHostCallback(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt);

    // ---- buffers ----
    float* const* Inputs() { return inputs_.data(); }
    float* const* Outputs() { return outputs_.data(); }
    int32_t BufferFrames() const { return bufferFrames_; }
    // The block size the plug-in was told (a maximum, or the fixed block).
    int32_t AnnouncedBlock() const { return announcedBlock_.load(std::memory_order_relaxed); }
    // Frames by which the output trails the input: the fixed-block buffer and the plug-in's
    // own delay.
    int32_t Latency() const;

    // ---- state (read-only for users) ----
    AEffect* Effect = nullptr;
    bool Loaded = false;
    bool EditorOpen = false;
    bool HasEditor = false, CanReplace = false, ProgramChunks = false, ReceivesMidi = false, IsSynth = false;
    int32_t InputCount = 2, OutputCount = 2;
    int32_t ParameterCount = 0;
    int32_t VstVersion = 0;
    std::string Name = "Unknown";
    std::string Vendor;
    std::string Path;
    // Why the last LoadPlugin did not load, for the user; empty when it did or nothing is known.
    std::string LoadError;
    int32_t SampleRate = 44100;
    int32_t Channels = 2;
    // Set before LoadPlugin: blocks of one fixed size reach the plug-in through a buffer.
    bool FixedBlocks = false;
    int32_t UpdateNesting = 0;
    std::atomic<uint32_t> ProgramChangeTime{0};
    std::atomic<uint32_t> LastIdleTick{0};
    cards::VstHostOwner* Owner = nullptr;
    // The owning card's "not in the rack": while it is set no block can process this instance,
    // and its dispatcher calls take no VST lock, so the blocks of the other plug-ins never wait
    // on its set-up or its close. Null: always locked.
    const std::atomic<bool>* OwnerAside = nullptr;
    cards::VstClock Clock = nullptr;
    std::atomic<bool> Destroying{false};
    std::atomic<bool> ProcessingBlock{false};
    std::atomic<int32_t> AutomationCount{0};
    VstSpeakerArrangement SpeakerArrangement{};
    // The time answered inside a block: written by the audio thread only, before the block.
    VstTimeInfo OwnTimeInfo{};

private:
    struct EventList {
        int32_t numEvents;
        intptr_t reserved;
        VstEvent* events[cards::kMaxVstEvents];
    };
    static_assert(offsetof(EventList, events) == offsetof(VstEvents, events));

    uint32_t Now() const;
    // The VST lock for a call into the plug-in; none while no block can reach this instance and
    // no other host holds its record.
    std::recursive_timed_mutex* CallLock() const;
    // The dispatcher call itself; the caller holds the VST lock.
    intptr_t Call(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt);
    // Sends the queued events in the order of their frames, each inside a block of Frames
    // (0: at the start of whatever block plays them); KeepLater keeps those that fall after the
    // block for the next.
    template <class Send> void SendMidi(Send send, int32_t Frames = 0, bool KeepLater = false);
    void AllocateBuffers();
    void Unload();
    void HandlePostBack(const PostBackRequest& Request);
    TPostBackHandler Handler() { return TPostBackHandler::Of<&TVSTPlugin::HandlePostBack>(this); }
    void EditorIdle();
    void CheckProgram();
    bool Text(int32_t Opcode, int32_t Index, int32_t Limit, std::string& Text);
    void Render(float** In, float** Out, int32_t Frames);
    // Engine blocks into and out of fixed blocks; the caller holds both locks.
    void RenderFixed(int32_t Frames);
    void SilenceOutputs(int32_t Frames);
    // The song's time for this block, taken on the audio thread and published for the host
    // callback on other threads.
    void PublishTime();
    // Queue primitives; the caller holds the queue lock.
    bool Push(uint8_t Status, uint8_t Data1, uint8_t Data2, int32_t Delta = 0);
    void ReleaseHeld(int32_t Channel);
    void LockQueue();
    void UnlockQueue() { queueLock_.clear(std::memory_order_release); }

    void* module_ = nullptr;
    VstEntryProc entry_ = nullptr;
    // The library's path from the start of loading on: a crash inside the plug-in names it.
    std::string running_;
    std::vector<std::vector<float>> inputBuffers_, outputBuffers_;
    std::vector<float*> inputs_, outputs_;
    int32_t bufferFrames_ = 0;
    // Fixed blocks: the plug-in's block buffers, the output that waits to be played and the
    // input gathered towards the next block.
    int32_t fixedFrames_ = 0;
    std::vector<std::vector<float>> blockInBuffers_, blockOutBuffers_, waitingBuffers_;
    std::vector<float*> blockIns_, blockOuts_;
    int32_t gathered_ = 0, waiting_ = 0;
    // Queued events already counted from the start of the fixed block being gathered.
    int32_t placed_ = 0;
    std::atomic<int32_t> announcedBlock_{cards::kAnnouncedBlockFrames};
    std::atomic<int32_t> sampleRate_{44100};
    struct PublishedTime {
        std::atomic<double> Tempo{100.0}, PpqPos{0}, SamplePos{0};
        std::atomic<int32_t> Numerator{0}, Denominator{0}, Flags{kVstTempoValid};
    } published_;
    TDSPRateInfo rate_{};
    std::vector<VstMidiEvent> events_;
    std::unique_ptr<EventList> list_;
    int32_t pending_ = 0;
    std::atomic_flag queueLock_;
    int16_t held_[16][257] = {};
    std::unique_ptr<cards::VstEditorWindow> editor_;
    std::atomic<uint32_t> lastIdleRequest_{0};
    std::atomic<uint32_t> lastEditorIdle_{0};
    bool idleRequestedOnce_ = false;
    bool started_ = false;
};

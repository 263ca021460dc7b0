/*
 * Loads one VST 2 library and runs its plug-in for a card: audio, MIDI, parameters, programs and
 * editor. LoadPlugin finds the entry, opens the plug-in under a time limit and starts it; after
 * that, Process takes VstLock and then IdleLock, publishes the song time, hands over the queued
 * events and renders. Editor work is only requested from other paths: RequestIdle posts a request,
 * and EditorIdle later does the work under the same two locks in the same order. The plug-in calls
 * back through HostCallback, which finds its host in the record's user field. The event queue has
 * a spin lock of its own, and what a plug-in may ask during a block is kept in atomics.
 */
#include "plugins/vst_plugin.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "foundation/file_utils.h"
#include "foundation/global_section.h"
#include "foundation/system_utils.h"
#include "platform/crash_marker.h"
#include "platform/fpu_state.h"
#include "plugins/card_hooks.h"
#include "plugins/dsp_plugin_x.h"
#include "plugins/vst_files.h"

namespace cards {

// One lock for all hosts. It is recursive because SetProgram, Text and EditorIdle hold it while
// Dispatcher takes it again, and timed so that Process can give up.
std::recursive_timed_mutex& VstLock()
{
    static std::recursive_timed_mutex m;
    return m;
}

// Taken after VstLock, both in Process and in EditorIdle. The opposite order in one of them would
// make the two block each other until a wait runs out.
std::recursive_timed_mutex& IdleLock()
{
    static std::recursive_timed_mutex m;
    return m;
}

namespace {
using namespace std::chrono_literals;
constexpr auto kDispatchWait = 5000ms;
constexpr auto kTextWait = 10000ms;
constexpr auto kEditorIdleWait = 200ms;
constexpr uint32_t kIdleRequestMs = 100;
constexpr uint32_t kEditorIdleMs = 120;
constexpr uint32_t kIdleTickMs = 200;
constexpr uint32_t kProgramChangePauseMs = 1000;
// Plug-ins write past the nominal 8 or 24 characters; the exchange buffer leaves them room.
constexpr size_t kTextBuffer = 1024;
constexpr size_t kTextLimit = 256;

// The program's control word around plug-in code, whatever the plug-in leaves behind.
uint32_t ProgramWord() { return plat::kMxcsrAllMasked; }

// The limit also ends a text that the plug-in left without a terminator.
std::string FromBuffer(const char* buf, size_t limit) { return std::string(buf, strnlen(buf, limit)); }

// The host whose block this thread is rendering, while it renders.
thread_local const TVSTPlugin* tRenderingHost = nullptr;

// Process-wide: plug-ins automate from any thread, and the song asks about all of them at once.
std::atomic<uint32_t> gLastAutomationMs{0};

// The smallest power of two that holds an engine block.
int32_t FixedBlockFor(int32_t EngineBlock)
{
    // A block that already fits exactly is kept: counting up from 64, 256 gives 256 and 257 gives
    // 512.
    int32_t n = kMinFixedBlockFrames;
    while (n < EngineBlock)
        n *= 2;
    return n;
}

// Pointers lead into Store, so the two are always rebuilt together. A Count of 0 empties both.
void MakeChannels(std::vector<std::vector<float>>& Store, std::vector<float*>& Pointers, int32_t Count, int32_t Frames)
{
    Store.assign(size_t(Count), std::vector<float>(size_t(Frames), 0.0f));
    Pointers.resize(size_t(Count));
    for (size_t i = 0; i < Store.size(); ++i)
        Pointers[i] = Store[i].data();
}

void Silence(float* const* Out, int32_t Count, int32_t Frames)
{
    for (int32_t c = 0; c < Count; ++c)
        std::fill(Out[c], Out[c] + Frames, 0.0f);
}

// The records of the loaded hosts, one entry a host; changed by loads and unloads only.
std::mutex gRecordsLock;
// The same record may stand here several times on purpose: SharedRecord counts the entries.
std::vector<const AEffect*> gRecords;

void HoldRecord(const AEffect* Record)
{
    const std::lock_guard lock(gRecordsLock);
    gRecords.push_back(Record);
}

// More than one host holds the record: the plug-in gives every instance the same one.
bool SharedRecord(const AEffect* Record)
{
    const std::lock_guard lock(gRecordsLock);
    return std::count(gRecords.begin(), gRecords.end(), Record) > 1;
}

// Removes one entry only; other hosts with the same record stay counted.
void ReleaseRecord(const AEffect* Record)
{
    const std::lock_guard lock(gRecordsLock);
    if (const auto it = std::find(gRecords.begin(), gRecords.end(), Record); it != gRecords.end()) gRecords.erase(it);
}
} // namespace
} // namespace cards

using namespace cards;

// The list's pointers are set once, to the elements of events_, which must therefore never be
// resized. Sorting and moving events copies their contents and leaves the pointers valid.
TVSTPlugin::TVSTPlugin() : events_(size_t(kMaxVstEvents)), list_(std::make_unique<EventList>())
{
    list_->numEvents = 0;
    list_->reserved = 0;
    for (size_t i = 0; i < events_.size(); ++i) {
        events_[i].type = kVstMidiType;
        events_[i].byteSize = 24;
        list_->events[i] = reinterpret_cast<VstEvent*>(&events_[i]);
    }
    SpeakerArrangement.type = kSpeakerArrStereo;
    SpeakerArrangement.numChannels = 2;
    SpeakerArrangement.speakers[0].type = kSpeakerL;
    SpeakerArrangement.speakers[1].type = kSpeakerR;
    // With no plug-in loaded yet, this only sets the format and makes the buffers.
    SetFormat(2, kDefaultSampleRate, MakeRateInfo(kDefaultSampleRate, 1));
}

// The order matters: Destroying turns away requests that still arrive, the waiting ones are
// cancelled, the editor goes while its plug-in is still loaded, and the library goes last.
TVSTPlugin::~TVSTPlugin()
{
    Destroying = true;
    CancelPostBacks(Handler());
    CloseEditor();
    Loaded = false;
    Unload();
}

uint32_t TVSTPlugin::Now() const { return Clock ? Clock() : SteadyMilliseconds(); }

// Null means that no lock is needed: the card is aside and no other host holds its record. With a
// shared record the lock is still taken, since a call would reach the record that another card may
// be rendering with.
std::recursive_timed_mutex* TVSTPlugin::CallLock() const
{
    // One plug-in instance is never called from two threads at once; other instances play on.
    // A card out of the rack is never on the audio thread, which therefore never looks here.
    if (OwnerAside && OwnerAside->load(std::memory_order_acquire) && !SharedRecord(Effect)) return nullptr;
    return &VstLock();
}

// Closes the plug-in before its library, because the record's functions live in that library. Each
// part is tested and cleared, so a second call, or one after a load that stopped halfway, skips
// what is not there.
void TVSTPlugin::Unload()
{
    if (Effect) {
        // A plug-in that hands every instance one record calls this one while it closes, and
        // the instance that holds the record after: a rack load opens the new before the old goes.
        void* const holder = Effect->user;
        // Callbacks made during the closing have to reach this host, whichever instance set the
        // field last.
        Effect->user = this;
        Deactivate();
        Dispatcher(effClose, 0, 0, nullptr, 0);
        if (holder != this) Effect->user = holder;
        ReleaseRecord(Effect);
        Effect = nullptr;
    }
    if (module_) {
        dlclose(module_);
        module_ = nullptr;
    }
    entry_ = nullptr;
}

// Stores the new format, rebuilds the buffers and tells a loaded plug-in. The rate is sent each
// time, the block size only when the announced one changed.
void TVSTPlugin::SetFormat(int32_t ChannelCount, int32_t Rate, const TDSPRateInfo& Record)
{
    Channels = ChannelCount;
    SampleRate = Rate;
    sampleRate_.store(Rate, std::memory_order_relaxed);
    rate_ = Record;
    // Read before AllocateBuffers, which replaces it.
    const int32_t announced = AnnouncedBlock();
    AllocateBuffers();
    if (!Effect) return;
    // Plug-ins take a new rate only while suspended; many ignore or mishandle it otherwise.
    const bool running = started_;
    // Deactivate clears started_, so the earlier state is remembered; a plug-in that was not
    // running is not started here.
    if (running) Deactivate();
    Dispatcher(effSetSampleRate, 0, 0, nullptr, float(SampleRate));
    if (AnnouncedBlock() != announced) Dispatcher(effSetBlockSize, 0, AnnouncedBlock(), nullptr, 0);
    if (running) Activate();
}

// Sizes all buffers from the format and the plug-in's channel counts, and drops any audio gathered
// so far. LoadPlugin calls it twice, because the counts are known only after the plug-in has been
// made.
void TVSTPlugin::AllocateBuffers()
{
    // At least two channels each way, even for a mono plug-in or with none loaded.
    InputCount = std::max(Effect ? Effect->numInputs : 0, 2);
    OutputCount = std::max(Effect ? Effect->numOutputs : 0, 2);
    const int32_t block = std::max({rate_.BlockLength, rate_.SamplesPerMs, 1});
    bufferFrames_ = block + kBlockSpareSamples;
    fixedFrames_ = FixedBlocks ? FixedBlockFor(block) : 0;
    announcedBlock_.store(FixedBlocks ? fixedFrames_ : std::max(kAnnouncedBlockFrames, block));
    // Room for the whole announced block: some plug-ins touch that much whatever a call asks.
    const int32_t room = std::max(bufferFrames_, AnnouncedBlock() + kBlockSpareSamples);
    MakeChannels(inputBuffers_, inputs_, InputCount, room);
    MakeChannels(outputBuffers_, outputs_, OutputCount, room);
    const int32_t fixedRoom = fixedFrames_ > 0 ? fixedFrames_ + kBlockSpareSamples : 0;
    MakeChannels(blockInBuffers_, blockIns_, fixedFrames_ > 0 ? InputCount : 0, fixedRoom);
    MakeChannels(blockOutBuffers_, blockOuts_, fixedFrames_ > 0 ? OutputCount : 0, fixedRoom);
    // The input that has not yet filled a block is at most one frame short of it: the output
    // starts that much late, so an engine block of any size always finds its frames waiting.
    gathered_ = 0;
    // With fixed blocks of 512, 511 frames of silence wait at the start. An engine block of 300
    // takes 300 of them and leaves 211; the next fills a block, which makes 723, and leaves 423.
    waiting_ = fixedFrames_ > 0 ? fixedFrames_ - 1 : 0;
    std::vector<float*> unused;
    // Room for the frames waiting at the start plus one engine block, which is the most that
    // RenderFixed ever stores at once.
    MakeChannels(waitingBuffers_, unused, fixedFrames_ > 0 ? OutputCount : 0, waiting_ + block);
}

// The delay of the block gathering plus the plug-in's own; a negative one counts as none. Blocks
// of 512 and an own delay of 64 give 511 + 64 = 575.
int32_t TVSTPlugin::Latency() const
{
    const int32_t own = Effect ? std::max(Effect->initialDelay, 0) : 0;
    return (fixedFrames_ > 0 ? fixedFrames_ - 1 : 0) + own;
}

std::atomic<int32_t> cards::VstOpenTimeoutSeconds{15};

namespace {
// effOpen on a thread of its own, waited for up to the time-out. The thread touches only what
// it shares with this wait, so that a plug-in returning late finds nothing gone.
bool OpenWithinTimeout(AEffect* Effect, const std::string& Path)
{
    struct Wait {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    };
    // Shared ownership lets either side finish last: after a time-out the thread still has a valid
    // Wait to report to.
    auto wait = std::make_shared<Wait>();
    std::thread([wait, Effect, Path] {
        // An exception leaving a thread would end the program. One thrown here still counts as a
        // finished opening.
        try {
            plat::RunningPlugin running(Path.c_str());
            plat::FpuStateGuard fpu(ProgramWord());
            Effect->dispatcher(Effect, effOpen, 0, 0, nullptr, 0);
        } catch (...) {
        }
        std::lock_guard g(wait->m);
        wait->done = true;
        wait->cv.notify_all();
    }).detach();
    std::unique_lock g(wait->m);
    // The predicate covers a thread that finished before the wait began, and wake-ups without
    // cause.
    return wait->cv.wait_for(g, std::chrono::seconds(VstOpenTimeoutSeconds.load()), [&] { return wait->done; });
}
} // namespace

// Loads the library, makes the plug-in, opens and starts it, then reads its name and abilities.
// Loaded stays false on every early return; LoadError is filled only when the opening timed out,
// and the other failures are silent.
void TVSTPlugin::LoadPlugin(const std::string& LibraryPath)
{
    Loaded = false;
    LoadError.clear();
    const std::string path = fnd::TrimBlanks(LibraryPath);
    if (path.empty() || Effect) return;
    // Kept in a member because later calls into the plug-in pass the same characters to
    // RunningPlugin.
    running_ = path;
    plat::RunningPlugin running(running_.c_str());
    // The library's own start-up code runs on dlopen: only a shared object for this machine
    // that exports an entry is opened.
    const ElfScan scan = ScanElf(path);
    if (!scan.Valid || !(scan.HasVstEntry || scan.HasMain)) return;
    // RTLD_NOW makes unresolved functions fail here and not in the middle of a block; RTLD_LOCAL
    // keeps the symbols of different plug-ins apart.
    module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module_) return;
    void* sym = dlsym(module_, "VSTPluginMain");
    if (!sym) sym = dlsym(module_, "main");
    // A symbol found in another object (the program's own main) is not the library's entry.
    Dl_info where{}, self{};
    if (sym && (!dladdr(sym, &where) || !dladdr(reinterpret_cast<void*>(&TVSTPlugin::HostCallback), &self) ||
                where.dli_fbase == self.dli_fbase))
        sym = nullptr;
    if (!sym) {
        Unload();
        return;
    }
    entry_ = reinterpret_cast<VstEntryProc>(sym);
    // Plug-ins ask for the block size while they are being made.
    AllocateBuffers();
    AEffect* effect = nullptr;
    try {
        plat::FpuStateGuard fpu(ProgramWord());
        effect = entry_(&TVSTPlugin::HostCallback);
    } catch (...) {
        effect = nullptr;
    }
    // A record without the magic number or a dispatcher cannot be used, and no call is made
    // through it, not even to close it.
    if (!effect || effect->magic != kEffectMagic || !effect->dispatcher) {
        Unload();
        return;
    }
    Effect = effect;
    HoldRecord(effect);
    // A negative count becomes 0, so the index checks further down refuse everything.
    ParameterCount = std::clamp(effect->numParams, 0, kMaxVstParameters);
    // Set before the opening, because the plug-in calls back during it and HostCallback finds the
    // host through this field.
    Effect->user = this;
    // Not suspended first: a plug-in that never ran is not resumed yet, and some assert on it.
    if (!OpenWithinTimeout(Effect, path)) {
        LoadError = "The VST plug-in \"" + path + "\" does not answer: it did not finish opening within " +
                    std::to_string(VstOpenTimeoutSeconds.load()) + " seconds. It was not loaded.";
        // Its code is still running: nothing of it is called or unloaded again.
        Effect->user = nullptr;
        ReleaseRecord(Effect);
        Effect = nullptr;
        ParameterCount = 0;
        module_ = nullptr;
        entry_ = nullptr;
        return;
    }
    // Now with the plug-in's own channel counts, and before it is started.
    AllocateBuffers();
    Dispatcher(effSetSampleRate, 0, 0, nullptr, float(SampleRate));
    Dispatcher(effSetBlockSize, 0, AnnouncedBlock(), nullptr, 0);
    Dispatcher(effSetProgram, 0, 0, nullptr, 0);
    Activate();

    std::vector<char> buf(kTextBuffer, 0);
    const std::string stem = std::filesystem::path(path).stem().string();
    Name = Dispatcher(effGetProductString, 0, 0, buf.data(), 0) ? fnd::TrimBlanks(FromBuffer(buf.data(), kTextLimit))
                                                                : stem;
    if (Name.empty()) Name = fnd::TrimBlanks(stem);
    // A file named only by an extension has the extension as its stem.
    if (Name.empty() || Name[0] == '.') Name = "VSTPlugin - " + std::to_string(fnd::RandomInt(1000));
    // Cleared between questions, so that a plug-in which claims an answer but writes nothing does
    // not repeat the previous text.
    std::fill(buf.begin(), buf.end(), 0);
    Vendor =
        Dispatcher(effGetVendorString, 0, 0, buf.data(), 0) ? fnd::TrimBlanks(FromBuffer(buf.data(), kTextLimit)) : "";
    if (Vendor.empty()) Vendor = "Unknown Vendor";
    VstVersion = Effect->version;
    HasEditor = Effect->flags & effFlagsHasEditor;
    CanReplace = Effect->flags & effFlagsCanReplacing;
    ProgramChunks = Effect->flags & effFlagsProgramChunks;
    IsSynth = Effect->flags & effFlagsIsSynth;
    std::fill(buf.begin(), buf.end(), 0);
    std::strcpy(buf.data(), "receiveVstMidiEvent");
    // Only 1 is a yes; 0 means unknown and -1 no. Without it SendMidi hands over nothing.
    ReceivesMidi = Dispatcher(effCanDo, 0, 0, buf.data(), 0) == 1;
    Path = path;
    // Set last: parameter, text and MIDI calls refuse to work until the fields they rely on are
    // filled.
    Loaded = true;
}

// The locked way into the plug-in. It returns 0 without a plug-in or when the lock is not free in
// time, which callers cannot tell from a plug-in's own 0.
intptr_t TVSTPlugin::Dispatcher(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt)
{
    if (!Effect) return 0;
    TimedLock lock(CallLock(), kDispatchWait);
    if (!lock) return 0;
    return Call(Opcode, Index, Value, Ptr, Opt);
}

// Takes no lock and does not test Effect: the caller answers for both. Process uses it because it
// holds VstLock already. An exception from the plug-in becomes 0.
intptr_t TVSTPlugin::Call(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt)
{
    try {
        plat::RunningPlugin running(running_.c_str());
        plat::FpuStateGuard fpu(ProgramWord());
        return Effect->dispatcher(Effect, Opcode, Index, Value, Ptr, Opt);
    } catch (...) {
        return 0;
    }
}

void TVSTPlugin::SilenceOutputs(int32_t Frames) { Silence(outputs_.data(), OutputCount, Frames); }

// Runs one block, with the caller holding the locks. The older process function adds to its
// outputs, so they are cleared first; processReplacing overwrites them, yet a synth's are cleared
// too, so that a channel it leaves alone carries no old sound. After an exception the half-written
// block is silenced.
void TVSTPlugin::Render(float** In, float** Out, int32_t Frames)
{
    plat::RunningPlugin running(running_.c_str());
    plat::FpuStateGuard fpu(ProgramWord());
    try {
        if (CanReplace && Effect->processReplacing) {
            if (IsSynth) Silence(Out, OutputCount, Frames);
            Effect->processReplacing(Effect, In, Out, Frames);
        } else {
            Silence(Out, OutputCount, Frames);
            if (Effect->process) Effect->process(Effect, In, Out, Frames);
        }
    } catch (...) {
        Silence(Out, OutputCount, Frames);
    }
}

// Gathers engine blocks into fixed ones and plays from the waiting output. Between calls gathered_
// + waiting_ stays at fixedFrames_ - 1: for 512, 300 gathered and 211 waiting. That sum is why
// Frames are always there to hand out.
void TVSTPlugin::RenderFixed(int32_t Frames)
{
    const int32_t block = fixedFrames_;
    // A fixed block is at least as long as an engine block, so one call completes at most one, and
    // the loop runs at most twice.
    for (int32_t done = 0; done < Frames;) {
        const int32_t take = std::min(Frames - done, block - gathered_);
        for (int32_t c = 0; c < InputCount; ++c)
            std::copy_n(inputs_[size_t(c)] + done, take, blockIns_[size_t(c)] + gathered_);
        gathered_ += take;
        done += take;
        if (gathered_ < block) break;
        // Events wait for the block that plays them, at their frames in it.
        SendMidi([this](VstEvents* list) { Call(effProcessEvents, 0, 0, list, 0); }, block, true);
        Render(blockIns_.data(), blockOuts_.data(), block);
        for (int32_t c = 0; c < OutputCount; ++c)
            std::copy_n(blockOuts_[size_t(c)], block, waitingBuffers_[size_t(c)].data() + waiting_);
        waiting_ += block;
        gathered_ = 0;
    }
    for (int32_t c = 0; c < OutputCount; ++c) {
        float* waiting = waitingBuffers_[size_t(c)].data();
        std::copy_n(waiting, Frames, outputs_[size_t(c)]);
        // The rest moves to the front. The ranges may overlap, which a forward copy allows because
        // the target lies before the source.
        std::copy(waiting + Frames, waiting + waiting_, waiting);
    }
    waiting_ -= Frames;
}

// Called at the start of each rendered block, before events and audio, so that the plug-in finds
// this block's time. Without an owner or a song time it gets a tempo of 100, with only the tempo
// marked valid.
void TVSTPlugin::PublishTime()
{
    VstTimeInfo& t = OwnTimeInfo;
    t = VstTimeInfo{};
    if (!(Owner && Owner->SongTime(t))) {
        t.tempo = 100.0;
        t.flags = kVstTempoValid;
    }
    // Set after the owner has filled the record, so the host's own rate is the one that counts.
    t.sampleRate = sampleRate_.load(std::memory_order_relaxed);
    // The fields are stored one by one: a reader on another thread may meet values from two
    // neighbouring blocks, but never a torn one.
    published_.Tempo.store(t.tempo, std::memory_order_relaxed);
    published_.PpqPos.store(t.ppqPos, std::memory_order_relaxed);
    published_.SamplePos.store(t.samplePos, std::memory_order_relaxed);
    published_.Numerator.store(t.timeSigNumerator, std::memory_order_relaxed);
    published_.Denominator.store(t.timeSigDenominator, std::memory_order_relaxed);
    published_.Flags.store(t.flags, std::memory_order_relaxed);
}

// Renders one block from inputs_ to outputs_. A negative Frames means a whole engine block, and
// larger values are cut to what the buffers hold. False means the outputs are silent and the
// plug-in was not called for audio.
bool TVSTPlugin::Process(int32_t Frames)
{
    if (Frames < 0) Frames = rate_.BlockLength;
    Frames = std::clamp(Frames, 0, bufferFrames_ - kBlockSpareSamples);
    if (!Loaded || !Effect) {
        SilenceOutputs(Frames);
        return false;
    }
    // Never wait long on the audio thread: a busy plug-in costs one block of silence.
    TimedLock vst(VstLock(), kProcessLockWait);
    if (!vst) {
        SilenceOutputs(Frames);
        return false;
    }
    // This only posts a request when one is due; the editor work itself happens in EditorIdle.
    IdleTick();
    TimedLock idle(IdleLock(), kProcessLockWait);
    if (!idle) {
        SilenceOutputs(Frames);
        return false;
    }
    // Makes EditorIdle back off. The recursive locks alone would let it in on this very thread.
    ProcessingBlock = true;
    tRenderingHost = this;
    PublishTime();
    if (fixedFrames_ > 0) {
        // The events of this block are counted from its start, which lies that far into the
        // fixed block being gathered.
        LockQueue();
        // Only events added since placed_ are moved, so none is shifted twice. With 300 frames
        // gathered, an event at 10 lands at 310; one at 250 lands at 550, waits past the block of
        // 512 and plays at 38 of the next.
        for (int32_t i = placed_; i < pending_; ++i)
            events_[size_t(i)].deltaFrames = std::min(events_[size_t(i)].deltaFrames, std::max(Frames - 1, 0)) + gathered_;
        placed_ = pending_;
        UnlockQueue();
        RenderFixed(Frames);
    } else {
        // Both locks are held: the events go straight to the plug-in, at their frames.
        SendMidi([this](VstEvents* list) { Call(effProcessEvents, 0, 0, list, 0); }, Frames);
        Render(inputs_.data(), outputs_.data(), Frames);
    }
    tRenderingHost = nullptr;
    ProcessingBlock = false;
    return true;
}

// True while any host renders on the calling thread, not just this one.
bool TVSTPlugin::RenderingOnThisThread() { return tRenderingHost != nullptr; }

uint32_t TVSTPlugin::LastAutomationMs() { return gLastAutomationMs.load(std::memory_order_relaxed); }

// Processing runs from resume to suspend, not per block: plug-ins may reset or allocate there.
void TVSTPlugin::Activate()
{
    // Resume comes first, then the start of processing; Deactivate undoes the two in reverse.
    Dispatcher(effMainsChanged, 0, 1, nullptr, 0);
    Dispatcher(effStartProcess, 0, 0, nullptr, 0);
    started_ = true;
}

void TVSTPlugin::Deactivate()
{
    // Only a plug-in that runs is suspended.
    if (!started_) return;
    Dispatcher(effStopProcess, 0, 0, nullptr, 0);
    started_ = false;
    Dispatcher(effMainsChanged, 0, 0, nullptr, 0);
}

// ---- MIDI ----

void TVSTPlugin::LockQueue()
{
    // Spins until the flag is free. The lock is not recursive: a thread that takes it twice hangs,
    // so Push and ReleaseHeld expect it held and never take it.
    while (queueLock_.test_and_set(std::memory_order_acquire)) {
    }
}

// The caller holds the queue lock. A full queue refuses the event and returns false; a negative
// Delta counts as 0.
bool TVSTPlugin::Push(uint8_t Status, uint8_t Data1, uint8_t Data2, int32_t Delta)
{
    if (pending_ >= kMaxVstEvents) return false;
    VstMidiEvent& e = events_[size_t(pending_++)];
    e.deltaFrames = std::max(Delta, 0);
    e.midiData[0] = char(Status);
    e.midiData[1] = char(Data1);
    e.midiData[2] = char(Data2);
    e.midiData[3] = 0;
    return true;
}

void TVSTPlugin::QueueMidi(uint8_t Status, uint8_t Data1, uint8_t Data2, int32_t Delta)
{
    LockQueue();
    // The low four bits are the channel: status 147 gives channel 3 and kind 144, a note-on.
    const int32_t channel = Status & 15;
    const int32_t kind = Status - channel;
    if (kind == 144) {
        // A note-on goes with the note-off that ends an earlier one of the same key, or not at all.
        if (Data1 <= 127 && pending_ + 2 <= kMaxVstEvents) {
            int16_t& held = held_[channel][Data1];
            held = int16_t(std::min<int32_t>(held + 1, kMaxHeldNotes));
            // For key 60 on channel 3 this queues 131, 60, 0 and then 147, 60 with its velocity,
            // both at the same frame; SendMidi keeps that order.
            Push(uint8_t(128 + channel), Data1, 0, Delta);
            Push(uint8_t(144 + channel), Data1, Data2, Delta);
        }
    } else if (kind == 128) {
        if (Data1 <= 127) Push(uint8_t(128 + channel), Data1, 0, Delta);
    } else {
        Push(Status, Data1, Data2, Delta);
    }
    UnlockQueue();
}

void TVSTPlugin::FlushMidi()
{
    SendMidi([this](VstEvents* list) { Dispatcher(effProcessEvents, 0, 0, list, 0); });
}

// Sorts the queue by frame, hands over the events due and keeps the rest. With KeepLater, events
// at or past Frames stay for the next block; without it everything goes out now. send runs with
// the queue lock held, so nothing it calls on this thread may queue MIDI.
template <class Send> void TVSTPlugin::SendMidi(Send send, int32_t Frames, bool KeepLater)
{
    if (!Loaded || !ReceivesMidi) return;
    LockQueue();
    if (pending_ > 0) {
        // Plug-ins take a block's events in the order of their frames; equal frames keep the
        // order they came in.
        for (int32_t i = 0; i < pending_; ++i) {
            VstMidiEvent e = events_[size_t(i)];
            // A late event is pulled to the last frame: 300 in a block of 256 becomes 255. With
            // Frames 0 everything goes to frame 0.
            if (!KeepLater) e.deltaFrames = Frames > 0 ? std::min(e.deltaFrames, Frames - 1) : 0;
            int32_t j = i;
            for (; j > 0 && events_[size_t(j - 1)].deltaFrames > e.deltaFrames; --j)
                events_[size_t(j)] = events_[size_t(j - 1)];
            events_[size_t(j)] = e;
        }
        int32_t now = pending_;
        if (KeepLater)
            while (now > 0 && events_[size_t(now - 1)].deltaFrames >= Frames)
                --now;
        if (now > 0) {
            // The list's pointers lead to events_ in order, so the first entries after sorting are
            // exactly those the plug-in reads.
            list_->numEvents = now;
            send(reinterpret_cast<VstEvents*>(list_.get()));
        }
        // What falls after this block waits for the next, counted from its start.
        for (int32_t i = now; i < pending_; ++i) {
            events_[size_t(i - now)] = events_[size_t(i)];
            events_[size_t(i - now)].deltaFrames -= Frames;
        }
        pending_ -= now;
    }
    // The events left over are already counted from the start of the next fixed block, so Process
    // must not shift them again.
    placed_ = pending_;
    UnlockQueue();
}

// Queues one note-off for each key marked as held, then controller 123, all notes off. The caller
// holds the queue lock.
void TVSTPlugin::ReleaseHeld(int32_t Channel)
{
    for (int32_t key = 0; key < 128; ++key)
        if (held_[Channel][key] > 0) {
            Push(uint8_t(128 + Channel), uint8_t(key), 0);
            held_[Channel][key] = 0;
        }
    Push(uint8_t(176 + Channel), 123, 0);
}

// Zero or less stands for all sixteen channels, 1 to 15 for that one, and higher values are taken
// as 15.
void TVSTPlugin::AllNotesOff(int32_t Channel)
{
    LockQueue();
    if (Channel <= 0)
        for (int32_t c = 0; c < 16; ++c)
            ReleaseHeld(c);
    else
        ReleaseHeld(std::min(Channel, 15));
    UnlockQueue();
}

void TVSTPlugin::AllSoundOff(int32_t Channel)
{
    if (!Loaded) return;
    // Done before the queue is locked, because AllNotesOff takes the same lock. Controller 120,
    // all sound off, then follows the note-offs.
    if (IsSynth) AllNotesOff(Channel);
    LockQueue();
    if (Channel <= 0)
        for (int32_t c = 0; c < 16; ++c)
            Push(uint8_t(176 + c), 120, 0);
    else
        Push(uint8_t(176 + std::min(Channel, 15)), 120, 0);
    UnlockQueue();
}

// ---- parameters and programs ----

bool TVSTPlugin::GetParameter(int32_t Index, float& Value)
{
    // Value is 0 after a refused call. Neither this nor SetParameter takes VstLock, so they do not
    // wait for a block being rendered.
    Value = 0;
    if (!Loaded || Index < 0 || Index >= ParameterCount || !Effect->getParameter) return false;
    try {
        plat::RunningPlugin running(running_.c_str());
        plat::FpuStateGuard fpu(ProgramWord());
        Value = Effect->getParameter(Effect, Index);
    } catch (...) {
        return false;
    }
    return true;
}

bool TVSTPlugin::SetParameter(int32_t Index, float Value)
{
    if (!Loaded || Index < 0 || Index >= ParameterCount || !Effect->setParameter) return false;
    try {
        plat::RunningPlugin running(running_.c_str());
        plat::FpuStateGuard fpu(ProgramWord());
        Effect->setParameter(Effect, Index, Value);
    } catch (...) {
        return false;
    }
    // Inside an update the request is left to EndUpdate, which makes a single one for the whole
    // batch.
    if (UpdateNesting == 0) RequestIdle();
    return true;
}

// Fetches any indexed text. A bad index or an unloaded plug-in gives false and a placeholder; a
// lock that is not free in time gives false and leaves Result as it was. True may still come with
// an empty text, for which the callers have their own substitutes.
bool TVSTPlugin::Text(int32_t Opcode, int32_t Index, int32_t Limit, std::string& Result)
{
    if (!Loaded) {
        Result = "Not loaded";
        return false;
    }
    if (Index < 0 || Index >= Limit) {
        Result = Opcode == effGetProgramNameIndexed ? "Invalid_prog" : "Invalid_param";
        return false;
    }
    TimedLock lock(CallLock(), kTextWait);
    if (!lock) return false;
    std::vector<char> buf(kTextBuffer, 0);
    Dispatcher(Opcode, Index, 0, buf.data(), 0);
    Result = FromBuffer(buf.data(), kTextLimit);
    return true;
}

bool TVSTPlugin::GetParamName(int32_t Index, std::string& Result)
{
    if (!Text(effGetParamName, Index, ParameterCount, Result)) return false;
    if (Result.empty()) Result = "Unnamed";
    return true;
}

bool TVSTPlugin::GetParamLabel(int32_t Index, std::string& Result)
{
    return Text(effGetParamLabel, Index, ParameterCount, Result);
}

// When the plug-in has no text of its own, the bare value is shown: 0.5 becomes "0.50".
bool TVSTPlugin::GetParamDisplay(int32_t Index, std::string& Result)
{
    if (!Text(effGetParamDisplay, Index, ParameterCount, Result)) return false;
    if (Result.empty()) {
        float v = 0;
        if (GetParameter(Index, v)) {
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", double(v));
            Result = text;
        } else {
            Result = "???";
        }
    }
    return true;
}

bool TVSTPlugin::GetProgramNameIndexed(int32_t Index, std::string& Result)
{
    if (!Text(effGetProgramNameIndexed, Index, Effect ? Effect->numPrograms : 0, Result)) return false;
    if (Result.empty()) Result = "Unnamed";
    return true;
}

int32_t TVSTPlugin::GetProgram() { return Loaded ? int32_t(Dispatcher(effGetProgram, 0, 0, nullptr, 0)) : 0; }

// Sends the number as it is: no range check and no begin and end around it, unlike SetProgram.
void TVSTPlugin::SetProgramRaw(int32_t Index)
{
    if (Loaded) Dispatcher(effSetProgram, 0, Index, nullptr, 0);
}

// The lock is held over all three calls, so no block is rendered between the begin and the end of
// the change.
bool TVSTPlugin::SetProgram(int32_t Index)
{
    if (!Loaded) return false;
    TimedLock lock(CallLock(), kDispatchWait);
    if (!lock || Index < 0 || Index >= Effect->numPrograms) return false;
    Dispatcher(effBeginSetProgram, 0, 0, nullptr, 0);
    Dispatcher(effSetProgram, 0, Index, nullptr, 0);
    Dispatcher(effEndSetProgram, 0, 0, nullptr, 0);
    return true;
}

void TVSTPlugin::SetProgramName(const std::string& ProgramName)
{
    if (!Loaded) return;
    TimedLock lock(CallLock(), kTextWait);
    if (!lock) return;
    std::vector<char> buf(kTextBuffer, 0);
    // At most 24 bytes are copied: a name of 30 is cut, and the zeroed buffer supplies the
    // terminator.
    std::memcpy(buf.data(), ProgramName.data(), std::min<size_t>(ProgramName.size(), 24));
    Dispatcher(effSetProgramName, 0, 0, buf.data(), 0);
}

int32_t TVSTPlugin::GetVstVersion() { return int32_t(Dispatcher(effGetVstVersion, 0, 0, nullptr, 0)); }

// All or nothing: the first key without a name empties the list.
void TVSTPlugin::GetMidiKeyNames(std::vector<std::string>& List)
{
    List.clear();
    if (!Loaded) return;
    for (int32_t key = 0; key < 128; ++key) {
        MidiKeyName name{};
        name.thisKeyNumber = key;
        if (Dispatcher(effGetMidiKeyName, 0, 0, &name, 0) == 0) {
            List.clear();
            break;
        }
        List.push_back(fnd::TrimBlanks(FromBuffer(name.keyName, sizeof name.keyName)));
    }
    // The 24 blank entries shift the names: key 60 stands at entry 84.
    if (!List.empty()) List.insert(List.begin(), 24, std::string());
}

// Suspends and resumes inside the global section. Deactivate skips a plug-in that is not running,
// but Activate starts it in any case.
void TVSTPlugin::Restart()
{
    LockGlobalSection();
    Deactivate();
    Activate();
    UnlockGlobalSection();
}

// ---- editor ----

bool TVSTPlugin::OpenEditor()
{
    if (!Loaded || !HasEditor) return false;
    // A window that exists is only shown again; false says that no new one was made.
    if (editor_) {
        editor_->ShowWindow();
        return false;
    }
    const auto& factory = Hooks().CreateVstEditor;
    if (!factory) return false;
    try {
        editor_ = factory(*this);
    } catch (...) {
        editor_.reset();
    }
    if (!editor_) return false;
    // Set before RequestIdle, which posts nothing while no editor is open.
    EditorOpen = true;
    editor_->ShowWindow();
    RequestIdle();
    return true;
}

// Gives up ownership without deleting: a reset here would free the window a second time.
void TVSTPlugin::EditorClosed()
{
    EditorOpen = false;
    editor_.release(); // the window frees itself
}

void TVSTPlugin::CloseEditor()
{
    if (!editor_) return;
    // Cleared before the window is destroyed, so that idle requests made meanwhile post nothing.
    EditorOpen = false;
    try {
        editor_.reset();
    } catch (...) {
    }
}

void TVSTPlugin::SizeEditor(int32_t Width, int32_t Height)
{
    if (editor_) editor_->SizeTo(Width, Height);
}

// Lets through one request per 100 ms, from whichever thread asks first. The unsigned difference
// survives the clock's wrap: from 4294967290 to 20 it is 26.
void TVSTPlugin::RequestIdle()
{
    const uint32_t now = Now();
    uint32_t last = lastIdleRequest_.load();
    if (idleRequestedOnce_ && now - last < kIdleRequestMs) return;
    // Of several threads that read the same last time, only one succeeds in the exchange; the
    // others drop their request.
    if (!lastIdleRequest_.compare_exchange_strong(last, now)) return;
    idleRequestedOnce_ = true;
    if (Loaded && EditorOpen && UpdateNesting == 0) PostBack(kVstIdleRequest, nullptr, 0, 0, Handler());
}

// Called by Process, it keeps the editor's idle calls going while audio runs, though the user
// touches nothing.
void TVSTPlugin::IdleTick()
{
    const uint32_t now = Now();
    uint32_t last = LastIdleTick.load();
    if (now - last > kIdleTickMs && LastIdleTick.compare_exchange_strong(last, now)) RequestIdle();
}

void TVSTPlugin::RefreshEditor()
{
    if (Loaded && EditorOpen) RequestIdle();
}

// Only the outermost end asks for the refresh; an end without a begin is ignored.
void TVSTPlugin::EndUpdate()
{
    if (UpdateNesting > 0 && --UpdateNesting == 0) RequestIdle();
}

void TVSTPlugin::HandlePostBack(const PostBackRequest& Request)
{
    // A posted request may arrive after the plug-in is gone or while this host is being destroyed.
    if (!Loaded || Destroying) return;
    if (Request.Code == kVstIdleRequest) EditorIdle();
}

// Gives the editor its idle time, at least 120 ms apart and not within a second of a program
// change. A stored time of 0 means that it has not happened yet.
void TVSTPlugin::EditorIdle()
{
    const uint32_t now = Now();
    if (now - ProgramChangeTime.load() < kProgramChangePauseMs && ProgramChangeTime.load() != 0) return;
    if (now - lastEditorIdle_.load() < kEditorIdleMs && lastEditorIdle_.load() != 0) return;
    // Stored before the locks are tried, so a failed try also waits out the pause.
    lastEditorIdle_ = now;
    TimedLock vst(VstLock(), kEditorIdleWait);
    if (!vst) return;
    TimedLock idle(IdleLock(), kEditorIdleWait);
    if (!idle || ProcessingBlock || !EditorOpen) return;
    try {
        // A failure in this check must not cost the editor its idle call.
        CheckProgram();
    } catch (...) {
    }
    Dispatcher(effEditIdle, 0, 0, nullptr, 0);
}

// Notices a program that was switched or renamed inside the plug-in and tells the owner. With a
// selection in the editor, the names are compared first, without regard to case or outer blanks; a
// difference is reported as a name change and ends the check.
void TVSTPlugin::CheckProgram()
{
    if (!Owner) return;
    const int32_t program = GetProgram();
    if (editor_ && editor_->SelectedProgram() >= 0) {
        std::string name;
        GetProgramNameIndexed(program, name);
        std::string shown = editor_->SelectedProgramText();
        // The shown text is cut at the first dash only: "3-Lo-Fi" becomes "Lo-Fi".
        const auto dash = shown.find('-');
        shown = dash == std::string::npos ? shown : shown.substr(dash + 1);
        if (fnd::LowerCase(fnd::TrimBlanks(name)) != fnd::LowerCase(fnd::TrimBlanks(shown))) {
            Owner->PluginProgramChanged(program, true);
            return;
        }
    }
    if (program != Owner->OwnerProgram()) Owner->PluginProgramChanged(program, false);
}

// ---- host callback ----

intptr_t TVSTPlugin::HostCallback(AEffect* Effect, int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt)
{
    // The plug-in may call with a control word of its own, while the host's code expects the
    // program's.
    plat::FpuStateGuard fpu(ProgramWord());
    intptr_t result = 0;
    // The field is still empty while the entry function runs, and is emptied after a timed-out
    // opening; such calls get the fixed answers below.
    if (Effect && Effect->user) {
        try {
            result = static_cast<TVSTPlugin*>(Effect->user)->HandleHostCallback(Opcode, Index, Value, Ptr, Opt);
        } catch (...) {
            result = 0;
        }
    }
    // A 0 from the host is not final: it falls through to the fixed answers, which serve the
    // questions that HandleHostCallback leaves alone.
    if (result != 0) return result;
    switch (Opcode) {
    case audioMasterVersion:
        return kHostVersion;
    case audioMasterCurrentId:
        return FourCC('A', 'A', 'S', 'H');
    case audioMasterGetParameterQuantization:
        return 100000000;
    case audioMasterGetVendorString:
        if (Ptr) std::strcpy(static_cast<char*>(Ptr), "Ardent Tones");
        return 1;
    case audioMasterGetProductString:
        if (Ptr) std::strcpy(static_cast<char*>(Ptr), "Cubase VST");
        return 1;
    case audioMasterGetVendorVersion:
        return 5000;
    case audioMasterGetLanguage:
        return 1;
    default:
        return 0;
    }
}

intptr_t TVSTPlugin::HandleHostCallback(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt)
{
    using namespace std::chrono_literals;
    switch (Opcode) {
    case audioMasterAutomate:
        gLastAutomationMs.store(SteadyMilliseconds(), std::memory_order_relaxed);
        if (Owner) Owner->PluginAutomated(Index, Opt);
        // Automation may arrive in floods, so only every eleventh report asks for an editor
        // refresh.
        if (AutomationCount.fetch_add(1) + 1 > 10) {
            AutomationCount = 0;
            if (EditorOpen) RequestIdle();
        }
        return 0;
    case audioMasterIdle:
    case audioMasterNeedIdle:
        RequestIdle();
        return 1;
    case audioMasterUpdateDisplay:
        RequestIdle();
        return 0;
    // The questions below are answered from values kept for them: a plug-in asks them from
    // inside its block too, and the audio thread never waits there.
    case audioMasterGetTime: {
        // During its own block the plug-in gets the record that PublishTime has just filled, which
        // nothing changes until the next block.
        if (tRenderingHost == this) return reinterpret_cast<intptr_t>(&OwnTimeInfo);
        // Any other thread gets the last block's time in a record of its own.
        thread_local VstTimeInfo asked;
        // The record belongs to the asking thread and is overwritten by its next question, so the
        // pointer is good only until then.
        asked = VstTimeInfo{};
        asked.tempo = published_.Tempo.load(std::memory_order_relaxed);
        asked.ppqPos = published_.PpqPos.load(std::memory_order_relaxed);
        asked.samplePos = published_.SamplePos.load(std::memory_order_relaxed);
        asked.timeSigNumerator = published_.Numerator.load(std::memory_order_relaxed);
        asked.timeSigDenominator = published_.Denominator.load(std::memory_order_relaxed);
        asked.flags = published_.Flags.load(std::memory_order_relaxed);
        asked.sampleRate = sampleRate_.load(std::memory_order_relaxed);
        return reinterpret_cast<intptr_t>(&asked);
    }
    case audioMasterIOChanged: {
        TimedLock lock(VstLock(), 250ms);
        return lock ? 1 : 0;
    }
    // Index carries the width and Value the height. With no editor open the answer is still 1, and
    // nothing is resized.
    case audioMasterSizeWindow: {
        TimedLock lock(VstLock(), 5000ms);
        if (!lock) return 0;
        if (EditorOpen) SizeEditor(Index, int32_t(Value));
        return 1;
    }
    case audioMasterGetSampleRate:
        return sampleRate_.load(std::memory_order_relaxed);
    case audioMasterGetBlockSize:
        return AnnouncedBlock();
    case audioMasterGetOutputSpeakerArrangement:
        return reinterpret_cast<intptr_t>(&SpeakerArrangement);
    case audioMasterCanDo: {
        if (!Ptr) return 0;
        // Compared in place: nothing is allocated.
        const std::string_view what(static_cast<const char*>(Ptr), strnlen(static_cast<const char*>(Ptr), kTextLimit));
        // Only the plug-in's letters are lowered, so the known names must be written in lower
        // case.
        const auto same = [&what](std::string_view known) {
            return what.size() == known.size() &&
                   std::equal(what.begin(), what.end(), known.begin(),
                              [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
        };
        for (std::string_view known :
             {"sendvstmidievent", "receivevstmidievent", "supplyidle", "sendvsttimeinfo", "sizewindow"})
            if (same(known)) return 1;
        // A clear no. Not being 0, it passes through HostCallback unchanged.
        return -1;
    }
    default:
        return 0;
    }
}

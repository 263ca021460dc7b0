#include "plugins/vst_plugin.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "foundation/file_utils.h"
#include "foundation/global_section.h"
#include "foundation/system_utils.h"
#include "platform/fpu_state.h"
#include "plugins/card_hooks.h"
#include "plugins/dsp_plugin_x.h"
#include "plugins/vst_files.h"

namespace cards {

std::recursive_timed_mutex& VstLock()
{
    static std::recursive_timed_mutex m;
    return m;
}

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

std::string FromBuffer(const char* buf, size_t limit) { return std::string(buf, strnlen(buf, limit)); }

// The host whose block this thread is rendering, while it renders.
thread_local const TVSTPlugin* tRenderingHost = nullptr;
} // namespace
} // namespace cards

using namespace cards;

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
    SetFormat(2, kDefaultSampleRate, MakeRateInfo(kDefaultSampleRate, 1));
}

TVSTPlugin::~TVSTPlugin()
{
    Destroying = true;
    CancelPostBacks(Handler());
    CloseEditor();
    Loaded = false;
    Unload();
}

uint32_t TVSTPlugin::Now() const { return Clock ? Clock() : SteadyMilliseconds(); }

void TVSTPlugin::Unload()
{
    if (Effect) {
        Effect->user = this;
        Deactivate();
        Dispatcher(effClose, 0, 0, nullptr, 0);
        Effect = nullptr;
    }
    if (module_) {
        dlclose(module_);
        module_ = nullptr;
    }
    entry_ = nullptr;
}

void TVSTPlugin::SetFormat(int32_t ChannelCount, int32_t Rate, const TDSPRateInfo& Record)
{
    Channels = ChannelCount;
    SampleRate = Rate;
    rate_ = Record;
    AllocateBuffers();
    if (!Effect) return;
    // Plug-ins take a new rate only while suspended; many ignore or mishandle it otherwise.
    const bool running = started_;
    if (running) Deactivate();
    Dispatcher(effSetSampleRate, 0, 0, nullptr, float(SampleRate));
    if (running) Activate();
}

void TVSTPlugin::AllocateBuffers()
{
    InputCount = std::max(Effect ? Effect->numInputs : 0, 2);
    OutputCount = std::max(Effect ? Effect->numOutputs : 0, 2);
    bufferFrames_ = std::max({rate_.BlockLength, rate_.SamplesPerMs, 1}) + kBlockSpareSamples;
    const auto make = [&](std::vector<std::vector<float>>& store, std::vector<float*>& ptrs, int32_t n) {
        store.assign(size_t(n), std::vector<float>(size_t(bufferFrames_), 0.0f));
        ptrs.resize(size_t(n));
        for (size_t i = 0; i < store.size(); ++i)
            ptrs[i] = store[i].data();
    };
    make(inputBuffers_, inputs_, InputCount);
    make(outputBuffers_, outputs_, OutputCount);
}

void TVSTPlugin::LoadPlugin(const std::string& LibraryPath)
{
    Loaded = false;
    const std::string path = fnd::TrimBlanks(LibraryPath);
    if (path.empty() || Effect) return;
    // The library's own start-up code runs on dlopen: only a shared object for this machine
    // that exports an entry is opened.
    const ElfScan scan = ScanElf(path);
    if (!scan.Valid || !(scan.HasVstEntry || scan.HasMain)) return;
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
    AEffect* effect = nullptr;
    try {
        plat::FpuStateGuard fpu(ProgramWord());
        effect = entry_(&TVSTPlugin::HostCallback);
    } catch (...) {
        effect = nullptr;
    }
    if (!effect || effect->magic != kEffectMagic || !effect->dispatcher) {
        Unload();
        return;
    }
    Effect = effect;
    ParameterCount = std::clamp(effect->numParams, 0, kMaxVstParameters);
    Effect->user = this;
    Dispatcher(effOpen, 0, 0, nullptr, 0);
    Dispatcher(effMainsChanged, 0, 0, nullptr, 0);
    AllocateBuffers();
    Dispatcher(effSetSampleRate, 0, 0, nullptr, float(SampleRate));
    // The largest block the host may ever send, so a later change of rate needs no new size.
    Dispatcher(effSetBlockSize, 0, kMaxBlockFrames, nullptr, 0);
    Dispatcher(effSetProgram, 0, 0, nullptr, 0);
    Activate();

    std::vector<char> buf(kTextBuffer, 0);
    const std::string stem = std::filesystem::path(path).stem().string();
    Name = Dispatcher(effGetProductString, 0, 0, buf.data(), 0) ? fnd::TrimBlanks(FromBuffer(buf.data(), kTextLimit))
                                                                : stem;
    if (Name.empty()) Name = fnd::TrimBlanks(stem);
    // A file named only by an extension has the extension as its stem.
    if (Name.empty() || Name[0] == '.') Name = "VSTPlugin - " + std::to_string(fnd::RandomInt(1000));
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
    ReceivesMidi = Dispatcher(effCanDo, 0, 0, buf.data(), 0) == 1;
    Path = path;
    Loaded = true;
}

intptr_t TVSTPlugin::Dispatcher(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt)
{
    if (!Effect) return 0;
    TimedLock lock(VstLock(), kDispatchWait);
    if (!lock) return 0;
    return Call(Opcode, Index, Value, Ptr, Opt);
}

intptr_t TVSTPlugin::Call(int32_t Opcode, int32_t Index, intptr_t Value, void* Ptr, float Opt)
{
    try {
        plat::FpuStateGuard fpu(ProgramWord());
        return Effect->dispatcher(Effect, Opcode, Index, Value, Ptr, Opt);
    } catch (...) {
        return 0;
    }
}

void TVSTPlugin::SilenceOutputs(int32_t Frames)
{
    for (float* out : outputs_)
        std::fill(out, out + Frames, 0.0f);
}

void TVSTPlugin::Render(int32_t Frames)
{
    plat::FpuStateGuard fpu(ProgramWord());
    try {
        if (CanReplace && Effect->processReplacing) {
            if (IsSynth) SilenceOutputs(Frames);
            Effect->processReplacing(Effect, inputs_.data(), outputs_.data(), Frames);
        } else {
            SilenceOutputs(Frames);
            if (Effect->process) Effect->process(Effect, inputs_.data(), outputs_.data(), Frames);
        }
    } catch (...) {
        SilenceOutputs(Frames);
    }
}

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
    IdleTick();
    TimedLock idle(IdleLock(), kProcessLockWait);
    if (!idle) {
        SilenceOutputs(Frames);
        return false;
    }
    ProcessingBlock = true;
    tRenderingHost = this;
    // Both locks are held: the events go straight to the plug-in.
    SendMidi([this](VstEvents* list) { Call(effProcessEvents, 0, 0, list, 0); });
    Render(Frames);
    tRenderingHost = nullptr;
    ProcessingBlock = false;
    return true;
}

bool TVSTPlugin::RenderingOnThisThread() { return tRenderingHost != nullptr; }

// Processing runs from resume to suspend, not per block: plug-ins may reset or allocate there.
void TVSTPlugin::Activate()
{
    Dispatcher(effMainsChanged, 0, 1, nullptr, 0);
    Dispatcher(effStartProcess, 0, 0, nullptr, 0);
    started_ = true;
}

void TVSTPlugin::Deactivate()
{
    if (started_) Dispatcher(effStopProcess, 0, 0, nullptr, 0);
    started_ = false;
    Dispatcher(effMainsChanged, 0, 0, nullptr, 0);
}

// ---- MIDI ----

void TVSTPlugin::LockQueue()
{
    while (queueLock_.test_and_set(std::memory_order_acquire)) {
    }
}

bool TVSTPlugin::Push(uint8_t Status, uint8_t Data1, uint8_t Data2)
{
    if (pending_ >= kMaxVstEvents) return false;
    VstMidiEvent& e = events_[size_t(pending_++)];
    e.deltaFrames = 0;
    e.midiData[0] = char(Status);
    e.midiData[1] = char(Data1);
    e.midiData[2] = char(Data2);
    e.midiData[3] = 0;
    return true;
}

void TVSTPlugin::QueueMidi(uint8_t Status, uint8_t Data1, uint8_t Data2)
{
    LockQueue();
    const int32_t channel = Status & 15;
    const int32_t kind = Status - channel;
    if (kind == 144) {
        // A note-on goes with the note-off that ends an earlier one of the same key, or not at all.
        if (Data1 <= 127 && pending_ + 2 <= kMaxVstEvents) {
            int16_t& held = held_[channel][Data1];
            held = int16_t(std::min<int32_t>(held + 1, kMaxHeldNotes));
            Push(uint8_t(128 + channel), Data1, 0);
            Push(uint8_t(144 + channel), Data1, Data2);
        }
    } else if (kind == 128) {
        if (Data1 <= 127) Push(uint8_t(128 + channel), Data1, 0);
    } else {
        Push(Status, Data1, Data2);
    }
    UnlockQueue();
}

void TVSTPlugin::FlushMidi()
{
    SendMidi([this](VstEvents* list) { Dispatcher(effProcessEvents, 0, 0, list, 0); });
}

template <class Send> void TVSTPlugin::SendMidi(Send send)
{
    if (!Loaded || !ReceivesMidi) return;
    LockQueue();
    if (pending_ > 0) {
        list_->numEvents = pending_;
        pending_ = 0;
        send(reinterpret_cast<VstEvents*>(list_.get()));
    }
    UnlockQueue();
}

void TVSTPlugin::ReleaseHeld(int32_t Channel)
{
    for (int32_t key = 0; key < 128; ++key)
        if (held_[Channel][key] > 0) {
            Push(uint8_t(128 + Channel), uint8_t(key), 0);
            held_[Channel][key] = 0;
        }
    Push(uint8_t(176 + Channel), 123, 0);
}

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
    Value = 0;
    if (!Loaded || Index < 0 || Index >= ParameterCount || !Effect->getParameter) return false;
    try {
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
        plat::FpuStateGuard fpu(ProgramWord());
        Effect->setParameter(Effect, Index, Value);
    } catch (...) {
        return false;
    }
    if (UpdateNesting == 0) RequestIdle();
    return true;
}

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
    TimedLock lock(VstLock(), kTextWait);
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

void TVSTPlugin::SetProgramRaw(int32_t Index)
{
    if (Loaded) Dispatcher(effSetProgram, 0, Index, nullptr, 0);
}

bool TVSTPlugin::SetProgram(int32_t Index)
{
    if (!Loaded) return false;
    TimedLock lock(VstLock(), kDispatchWait);
    if (!lock || Index < 0 || Index >= Effect->numPrograms) return false;
    Dispatcher(effBeginSetProgram, 0, 0, nullptr, 0);
    Dispatcher(effSetProgram, 0, Index, nullptr, 0);
    Dispatcher(effEndSetProgram, 0, 0, nullptr, 0);
    return true;
}

void TVSTPlugin::SetProgramName(const std::string& ProgramName)
{
    if (!Loaded) return;
    TimedLock lock(VstLock(), kTextWait);
    if (!lock) return;
    std::vector<char> buf(kTextBuffer, 0);
    std::memcpy(buf.data(), ProgramName.data(), std::min<size_t>(ProgramName.size(), 24));
    Dispatcher(effSetProgramName, 0, 0, buf.data(), 0);
}

int32_t TVSTPlugin::GetVstVersion() { return int32_t(Dispatcher(effGetVstVersion, 0, 0, nullptr, 0)); }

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
    if (!List.empty()) List.insert(List.begin(), 24, std::string());
}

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
    EditorOpen = true;
    editor_->ShowWindow();
    RequestIdle();
    return true;
}

void TVSTPlugin::EditorClosed()
{
    EditorOpen = false;
    editor_.release(); // the window frees itself
}

void TVSTPlugin::CloseEditor()
{
    if (!editor_) return;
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

void TVSTPlugin::RequestIdle()
{
    const uint32_t now = Now();
    uint32_t last = lastIdleRequest_.load();
    if (idleRequestedOnce_ && now - last < kIdleRequestMs) return;
    if (!lastIdleRequest_.compare_exchange_strong(last, now)) return;
    idleRequestedOnce_ = true;
    if (Loaded && EditorOpen && UpdateNesting == 0) PostBack(kVstIdleRequest, nullptr, 0, 0, Handler());
}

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

void TVSTPlugin::EndUpdate()
{
    if (UpdateNesting > 0 && --UpdateNesting == 0) RequestIdle();
}

void TVSTPlugin::HandlePostBack(const PostBackRequest& Request)
{
    if (!Loaded || Destroying) return;
    if (Request.Code == kVstIdleRequest) EditorIdle();
}

void TVSTPlugin::EditorIdle()
{
    const uint32_t now = Now();
    if (now - ProgramChangeTime.load() < kProgramChangePauseMs && ProgramChangeTime.load() != 0) return;
    if (now - lastEditorIdle_.load() < kEditorIdleMs && lastEditorIdle_.load() != 0) return;
    lastEditorIdle_ = now;
    TimedLock vst(VstLock(), kEditorIdleWait);
    if (!vst) return;
    TimedLock idle(IdleLock(), kEditorIdleWait);
    if (!idle || ProcessingBlock || !EditorOpen) return;
    try {
        CheckProgram();
    } catch (...) {
    }
    Dispatcher(effEditIdle, 0, 0, nullptr, 0);
}

void TVSTPlugin::CheckProgram()
{
    if (!Owner) return;
    const int32_t program = GetProgram();
    if (editor_ && editor_->SelectedProgram() >= 0) {
        std::string name;
        GetProgramNameIndexed(program, name);
        std::string shown = editor_->SelectedProgramText();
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
    plat::FpuStateGuard fpu(ProgramWord());
    intptr_t result = 0;
    if (Effect && Effect->user) {
        try {
            result = static_cast<TVSTPlugin*>(Effect->user)->HandleHostCallback(Opcode, Index, Value, Ptr, Opt);
        } catch (...) {
            result = 0;
        }
    }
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
        if (Owner) Owner->PluginAutomated(Index, Opt);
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
    case audioMasterGetTime: {
        TimedLock lock(VstLock(), 100ms);
        OwnTimeInfo = VstTimeInfo{};
        OwnTimeInfo.sampleRate = SampleRate;
        if (!(lock && Owner && Owner->SongTime(OwnTimeInfo))) {
            OwnTimeInfo.tempo = 100.0;
            OwnTimeInfo.flags = kVstTempoValid;
        }
        OwnTimeInfo.sampleRate = SampleRate;
        return reinterpret_cast<intptr_t>(&OwnTimeInfo);
    }
    case audioMasterIOChanged: {
        TimedLock lock(VstLock(), 250ms);
        return lock ? 1 : 0;
    }
    case audioMasterSizeWindow: {
        TimedLock lock(VstLock(), 5000ms);
        if (!lock) return 0;
        if (EditorOpen) SizeEditor(Index, int32_t(Value));
        return 1;
    }
    case audioMasterGetSampleRate: {
        TimedLock lock(VstLock(), 80ms);
        return lock ? SampleRate : 0;
    }
    case audioMasterGetBlockSize: {
        TimedLock lock(VstLock(), 100ms);
        return lock ? bufferFrames_ - kBlockSpareSamples : 0;
    }
    case audioMasterGetOutputSpeakerArrangement: {
        TimedLock lock(VstLock(), 100ms);
        return lock ? reinterpret_cast<intptr_t>(&SpeakerArrangement) : 0;
    }
    case audioMasterCanDo: {
        TimedLock lock(VstLock(), 5000ms);
        if (!lock || !Ptr) return 0;
        // Compared in place: plug-ins ask from inside their process call too.
        const std::string_view what(static_cast<const char*>(Ptr), strnlen(static_cast<const char*>(Ptr), kTextLimit));
        const auto same = [&what](std::string_view known) {
            return what.size() == known.size() &&
                   std::equal(what.begin(), what.end(), known.begin(),
                              [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
        };
        for (std::string_view known :
             {"sendvstmidievent", "receivevstmidievent", "supplyidle", "sendvsttimeinfo", "sizewindow"})
            if (same(known)) return 1;
        return -1;
    }
    default:
        return 0;
    }
}

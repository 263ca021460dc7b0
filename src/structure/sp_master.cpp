#include "structure/sp_master.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <thread>

#include "dsp/design_voices.h"
#include "foundation/hot_code.h"
#include "spmodules/channel_modules.h"
#include "spmodules/midi_sources.h"
#include "spmodules/one_sample_delay.h"
#include "spmodules/voice_state.h"
#include "spmodules/voice_modules.h"
#include "spmodules/vu_meter_module.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/post_back.h"
#include "foundation/streams.h"
#include "platform/user_interface.h"
#include "structure/design_export.h"
#include "structure/sp_list.h"
#include "structure/structure_dialogs.h"
#include "structure/structure_files.h"

namespace {

constexpr int64_t kVoiceReductionPeriodMs = 40;
constexpr int64_t kMeterPeriodMs = 160;
constexpr int32_t kMeterRequest = 1000;
constexpr int32_t kRecompileRequest = 1001;
constexpr uint8_t kRecompilePlain = 1;
constexpr uint8_t kRecompileNotify = 2;

// The lists the master runs and the event that runs each.
constexpr int32_t kRunListTypes[] = {kGateType,
                                     kNotePitchType,
                                     kNoteVelocityType,
                                     kOneSampleDelayType,
                                     kTempoType,
                                     kTickLengthType,
                                     kBeatsPerMeasureType,
                                     kBeatValueType,
                                     71 /* key: no module has it */,
                                     kMidiControllerType,
                                     kMidiRPNType,
                                     kMidiNRPNType,
                                     kPitchBendType};

int32_t ControllerNumberOf(TSPBAse& Module) { return static_cast<TSPMidiControllerBase&>(Module).ControllerNumber; }

// The card as a design built beside the playing one sees it: no block runs that design yet, so
// it takes no lock, and its channel modules are noted for the card to take at the swap.
class AsideHost final : public sct::HostCard {
public:
    explicit AsideHost(sct::HostCard& Card) : FCard(Card) {}
    void Lock() override {}
    void Unlock() override {}
    TDSPRateInfo& RateInfo() override { return FCard.RateInfo(); }
    int32_t OutputPortCount() const override { return int32_t(Outputs.size()); }
    void AddOutputPort(TSPBAse& Channel) override { Outputs.push_back(&Channel); }
    void AddInputPort(TSPBAse& Channel) override { Inputs.push_back(&Channel); }
    void RemovePortOf(TSPBAse& Channel) override
    {
        std::erase(Outputs, &Channel);
        std::erase(Inputs, &Channel);
    }
    // The card hears of the new design's ports and parameters after the swap.
    void Perform(int32_t) override {}
    int32_t CurrentProgram() const override { return Program >= 0 ? Program : FCard.CurrentProgram(); }
    std::string FormatParameter(int32_t Kind, float Value, float Maximum, float Minimum) override
    {
        return FCard.FormatParameter(Kind, Value, Maximum, Minimum);
    }

    std::vector<TSPBAse*> Outputs, Inputs;
    // The program the design's presets fill now; the card's own stays as the blocks play it.
    int32_t Program = -1;

private:
    sct::HostCard& FCard;
};

// A note a voice holds, as the note-on that started it.
TCardMidiEvent HeldNoteOf(const TSPVoice& Voice)
{
    TCardMidiEvent e;
    e.Kind = 0x90;
    e.Number = Voice.Note;
    e.Value = int16_t(std::lround(Voice.NoteOnVelocity * 127.0f));
    e.Channel = Voice.Channel;
    return e;
}

constexpr int16_t kAllNotesOffKind = 0xB0;

// The modules whose voices keep a running state, in one walk of the tree: a walk per kind over
// a large design would hold the lock past a block.
void CollectVoiceStates(TSPList& Level, std::vector<TSPBAse*>& Found)
{
    for (int32_t i = 0; i < Level.ProcessorCount(); ++i) {
        TSPBAse& p = Level.Processor(i);
        if (std::find(std::begin(spm::kVoiceStateTypes), std::end(spm::kVoiceStateTypes), p.ModuleType) !=
            std::end(spm::kVoiceStateTypes))
            Found.push_back(&p);
        else if (auto* owner = dynamic_cast<sct::NestedOwner*>(&p))
            CollectVoiceStates(owner->NestedLevel(), Found);
    }
}
// The lists whose modules follow the song's values and the controllers.
constexpr int32_t kSongValueTypes[] = {kTempoType,          kTickLengthType, kBeatsPerMeasureType, kBeatValueType,
                                       kMidiControllerType, kMidiRPNType,    kMidiNRPNType,        kPitchBendType};

} // namespace

struct TSPMaster::StandIn {
    explicit StandIn(sct::HostCard& Card) : Host(Card) {}
    // After the swap that gave it a tree, out of the lock; and whichever tree it holds last goes
    // with it named so.
    void NameOwnTree()
    {
        if (Master) Master->Root().SetMasterOfTree(Master.get());
    }
    ~StandIn() { NameOwnTree(); }
    AsideHost Host;
    std::unique_ptr<TSPMaster> Master;
    // The design's channels, outputs first, and the stand-in's of the same ids, as the ports go.
    // An edit that changes the design's ports leaves Own its channels after it.
    std::vector<TSPBAse*> Own, Outputs, Inputs;
    size_t OwnOutputs = 0;
    // The card's ports and wires as the stand-in takes them over, and as the design left them.
    sct::KeptPorts Before, After;
    // The stand-in's parameter values when it began to play.
    std::vector<float> Values;
};

TSPMaster::TSPMaster(sct::HostCard* Host) : FHost(Host)
{
    IdSource = [] {
        static std::mt19937 generator(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
        return std::uniform_int_distribution<int32_t>(0, sct::kIdRange - 1)(generator);
    };
    MillisecondClock = [] {
        return int64_t(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    };
    FLastVoiceReductionTick = NowMs();
    FRoot = std::make_unique<TSPList>(this);
    FRoot->SetRoot(true);
    NewDesign();
}

TSPMaster::~TSPMaster()
{
    FDestroying = true;
    CancelPostBacks(TPostBackHandler::Of<&TSPMaster::HandlePostBack>(this));
    FMeters.clear();
    FVoiceReductions.clear();
    FRoot.reset();
}

int64_t TSPMaster::NowMs() const { return MillisecondClock ? MillisecondClock() : 0; }

void TSPMaster::BeginUpdate()
{
    ++LockCount;
    if (FHost) FHost->Lock();
    Locked = LockCount > 0;
}

void TSPMaster::EndUpdate()
{
    if (LockCount > 0) --LockCount;
    if (LockCount <= 0) Locked = false;
    if (FHost) FHost->Unlock();
}

void TSPMaster::BeginEdit()
{
    // Faded before the edit takes the design: the compile at its end would cut the sound, unless
    // a copy made first plays meanwhile.
    if (FEditCount == 0 && LockCount == 0) {
        MakeStandIn();
        HoldForRebuild();
    }
    BeginUpdate();
    ++FEditCount;
}

void TSPMaster::EndEdit()
{
    --FEditCount;
    const bool outer = FEditCount == 0 && LockCount == 1;
    const bool standIn = outer && FStandIn && PlayStandIn();
    // Marked before the lock goes, so that no block runs the edited design uncompiled.
    const bool aside = outer && !standIn && BeginRebuild();
    EndUpdate();
    if (FEditCount == 0) {
        if (standIn) {
            FStandIn->NameOwnTree();
            EndStandIn(true);
        } else if (aside) {
            FStandIn.reset();
            FinishRebuild();
            BeginUpdate();
            Changed();
            EndUpdate();
        } else {
            FStandIn.reset();
            RecompileAndNotify();
        }
        ReleaseHold();
        Modified = true;
    }
}

void TSPMaster::Compile()
{
    ++PendingCompiles;
    // An edit compiles once, at its end: under its lock a compile would hold the rack's block.
    if (IsLoading() || FEditCount > 0) return;
    PendingCompiles = 0;
    ++CompileCounter;
    if (OnCompile) OnCompile();
    FMeterRefresh = true;
    TSPList& root = *FRoot;
    root.Broadcast(27);
    BuildRunLists();
    root.SendTree(sct::kMessageTakeVoices);
    root.MarkLiveFromOutputs();
    root.CompileOutputs();
    root.Broadcast(34);
    root.Broadcast(19);
    root.MarkFeedback();
    root.BuildProcessLists();
    root.Broadcast(24);
    root.Broadcast(10);
    CollectVoiceManagers();
    BuildMeterLists();
}

void TSPMaster::Recompile()
{
    // A load compiles once at its end: the request is only counted, with no lock to take.
    if (IsLoading()) {
        ++PendingCompiles;
        return;
    }
    if (CompileBesideBlocks()) return;
    BeginUpdate();
    Compile();
    EndUpdate();
}

void TSPMaster::RecompileAndNotify()
{
    if (IsLoading()) return Recompile();
    if (CompileBesideBlocks()) {
        // The card's parameter tables change under its lock, which is quick.
        BeginUpdate();
        Changed();
        EndUpdate();
        return;
    }
    BeginUpdate();
    Compile();
    Changed();
    EndUpdate();
}

// A compile can take longer than a block: under the host's lock it would hold the whole rack's
// block back. With the flag set, every block leaves the design alone until it is cleared; one
// take of the lock waits out a block that may be running now.
bool TSPMaster::HoldForRebuild()
{
    if (!FHost || IsLoading() || LockCount > 0 || FRebuild.load() != kPlaying || !plat::IsGuiThread() ||
        !FHost->CompilesBesideBlocks())
        return false;
    FRebuild.store(kFadeAsked);
    // About two of the engine's longest periods: a card whose block does not come takes the
    // cut rather than hold the window longer.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    // Yielding, not sleeping: a sleep on a busy machine outlasts the faded block by many more,
    // all of them silent.
    while (FadeAsked() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    if (FadeAsked()) FUnfadedCut.store(true, std::memory_order_release);
    FadedOut();
    // The block that faded may still be ending.
    FHost->Lock();
    FHost->Unlock();
    return true;
}

void TSPMaster::ReleaseHold()
{
    uint8_t held = kHeld;
    FRebuild.compare_exchange_strong(held, kPlaying, std::memory_order_acq_rel);
}

bool TSPMaster::BeginRebuild()
{
    if (!FHost || IsLoading() || FRebuild.load() == kCompiling || !plat::IsGuiThread() ||
        !FHost->CompilesBesideBlocks())
        return false;
    // Faded already, or faded now where the lock is free; under a lock held here the block
    // cannot run to fade, and the sound stops at once.
    if (FRebuild.load() != kHeld && !HoldForRebuild()) {
        FRebuild.store(kHeld);
        if (LockCount == 0) {
            FHost->Lock();
            FHost->Unlock();
        }
    }
    FRebuild.store(kCompiling);
    return true;
}

void TSPMaster::FinishRebuild()
{
    struct Done {
        std::atomic<uint8_t>& State;
        ~Done() { State.store(kPlaying, std::memory_order_release); }
    } done{FRebuild};
    Compile();
}

bool TSPMaster::BeginReplace()
{
    if (!plat::IsGuiThread()) return false;
    if (FReplaceDepth > 0) {
        ++FReplaceDepth;
        return true;
    }
    if (LockCount > 0 || !BeginRebuild()) return false;
    ++FReplaceDepth;
    // The render thread still looks a value up here while the design is out (the song's
    // automation): the list goes before the controls it names do.
    FHost->Lock();
    FParameters.clear();
    FHost->Unlock();
    return true;
}

void TSPMaster::EndReplace()
{
    if (FReplaceDepth == 0 || --FReplaceDepth > 0) return;
    FRebuild.store(kPlaying, std::memory_order_release);
}

bool TSPMaster::DesignAside() const { return plat::IsGuiThread() && FReplaceDepth > 0; }

bool TSPMaster::CompileBesideBlocks()
{
    // Out of the blocks already: the compile needs no hold of its own.
    if (DesignAside()) {
        Compile();
        return true;
    }
    if (LockCount == 0 && CompileBesideStandIn(false)) return true;
    if (LockCount > 0 || !BeginRebuild()) return false;
    FinishRebuild();
    return true;
}

bool TSPMaster::StartStandIn(bool EndNotes)
{
    if (!MakeStandIn()) return false;
    HoldForRebuild();
    // Ended on the design, held now: the copy starts with none, and plays the song's next ones.
    if (EndNotes) AllNotesOff(true);
    bool plays = false;
    {
        TSPMasterUpdate update(this);
        plays = PlayStandIn();
    }
    if (plays) FStandIn->NameOwnTree();
    if (!plays) {
        // The change without it fades the card out again.
        ReleaseHold();
        FStandIn.reset();
    }
    return plays;
}

bool TSPMaster::CompileBesideStandIn(bool Notify)
{
    if (!StartStandIn(false)) return false;
    EndStandIn(Notify);
    return true;
}

bool TSPMaster::LoadBesideStandIn(const std::function<void()>& Load)
{
    if (!StartStandIn(true)) return false;
    // The design is the stand-in master's now; its compile waits for EndStandIn's.
    TSPMaster& s = *FStandIn->Master;
    s.BeginLoad();
    try {
        Load();
    } catch (...) {
        // The card gets its design back whatever the load did.
        s.EndLoad();
        EndStandIn(false);
        throw;
    }
    s.EndLoad();
    EndStandIn(false);
    return true;
}

bool TSPMaster::MakeStandIn()
{
    FStandIn.reset();
    if (!CanReplaceBesideBlocks()) return false;
    auto in = std::make_unique<StandIn>(*FHost);
    // With no lock, which a large design's text would hold past a block's try: what the text
    // carries of a playing design is the window thread's own but for the values, which every
    // thread reads and stores whole.
    TMemoryStream text;
    sct::WriteDesignList(text, *FRoot, false, false);
    FRoot->CollectByType(kOutputChannelType, in->Own);
    in->OwnOutputs = in->Own.size();
    FRoot->CollectByType(kInputChannelType, in->Own);
    in->Master = MakeAsideMaster(in->Host);
    TSPMaster& s = *in->Master;
    text.SetPosition(0);
    std::string version;
    s.BeginLoad();
    const bool read = sct::ReadDesignList(text, s.Root(), version);
    s.EndLoad();
    if (!read) return false;
    s.AfterLoad();
    for (size_t i = 0; i < in->Own.size(); ++i) {
        const bool output = i < in->OwnOutputs;
        const std::vector<TSPBAse*>& made = output ? in->Host.Outputs : in->Host.Inputs;
        const auto same = std::find_if(made.begin(), made.end(),
                                       [&](const TSPBAse* c) { return c->ProcessorID == in->Own[i]->ProcessorID; });
        if (same == made.end()) return false;
        (output ? in->Outputs : in->Inputs).push_back(*same);
    }
    {
        // Before an edit that may change them.
        FHost->Lock();
        FHost->KeepPorts(in->Before);
        FHost->Unlock();
    }
    // The card's ports and parameter numbers name the same things in both.
    if (in->Outputs.size() != in->Host.Outputs.size() || in->Inputs.size() != in->Host.Inputs.size() ||
        !std::equal(FParameters.begin(), FParameters.end(), s.FParameters.begin(), s.FParameters.end(),
                    [](const TSPGuiControl* a, const TSPGuiControl* b) { return a->ProcessorID == b->ProcessorID; }))
        return false;
    // Named by this master here, not under the lock of the swap: no block reaches it before.
    s.Root().SetMasterOfTree(this);
    FStandIn = std::move(in);
    return true;
}

bool TSPMaster::PlayStandIn()
{
    if (!FStandIn || FRebuild.load() != kHeld) return false;
    // The design's channels now: an edit may have added or removed some, and the card's ports
    // with them. The stand-in takes the ports as they were; the design gets its own back after.
    std::vector<TSPBAse*> now;
    FRoot->CollectByType(kOutputChannelType, now);
    const size_t outputs = now.size();
    FRoot->CollectByType(kInputChannelType, now);
    // An edit's own compiles waited for its end: the voices held now are the tree's.
    CollectVoiceManagers();
    TSPMaster& s = *FStandIn->Master;
    // The notes held now go on in the stand-in where they are; where its voices differ, from
    // their start.
    if (!CarryVoicesInto(s)) {
        std::vector<TCardMidiEvent> held;
        for (const TSPVoices* manager : FVoiceManagers)
            for (const auto& v : manager->Voices) {
                if (v->Status != kVoiceHeld || v->Finished) continue;
                const TCardMidiEvent e = HeldNoteOf(*v);
                if (std::none_of(held.begin(), held.end(), [&](const TCardMidiEvent& h) {
                        return h.Number == e.Number && h.Channel == e.Channel;
                    }))
                    held.push_back(e);
            }
        for (const TCardMidiEvent& e : held)
            s.NoteOn(e);
    }
    for (const TSPGuiControl* c : s.FParameters)
        FStandIn->Values.push_back(c->GetNormalized(-1));
    SwapPlayOf(s, false);
    FHost->KeepPorts(FStandIn->After);
    FHost->PutBackPorts(now, FStandIn->Outputs, FStandIn->Inputs, FStandIn->Before);
    FStandIn->Own = std::move(now);
    FStandIn->OwnOutputs = outputs;
    FStandInNoteCount.store(0, std::memory_order_relaxed);
    FStandInPlays.store(true, std::memory_order_release);
    // The next block fades the stand-in in.
    FRebuild.store(kPlaying, std::memory_order_release);
    return true;
}

void TSPMaster::EndStandIn(bool Notify)
{
    StandIn& in = *FStandIn;
    TSPMaster& s = *in.Master;
    // The design is the stand-in master's for its compile: no block runs it.
    s.OnCompile = OnCompile;
    s.Compile();
    ++CompileCounter;
    // Named by this master again before the lock, as the copy was before it played; its
    // controls are found here too.
    s.Root().SetMasterOfTree(this);
    std::vector<TSPGuiControl*> controls;
    s.Root().CollectControllers(controls, false);
    // The card's parameter tables for the design's controls, made here: the lock step swaps
    // them in, so a large design holds the lock no longer for its controls.
    if (Notify) {
        s.NumberParameters();
        FHost->PrepareParameters(s.FParameters);
    }
    HoldForRebuild();
    {
        TSPMasterUpdate update(this);
        FStandInPlays.store(false, std::memory_order_relaxed);
        SwapPlayOf(s, false);
        std::vector<TSPBAse*> standIn = in.Outputs;
        standIn.insert(standIn.end(), in.Inputs.begin(), in.Inputs.end());
        const auto split = in.Own.begin() + long(in.OwnOutputs);
        FHost->PutBackPorts(standIn, std::vector<TSPBAse*>(in.Own.begin(), split),
                            std::vector<TSPBAse*>(split, in.Own.end()), in.After);
        // The stand-in's voices as they play now, its notes among them; where the voices differ,
        // the notes the stand-in was given, in order; too many for the room, every note lets go.
        const uint32_t n = s.CarryVoicesInto(*this) ? 0 : FStandInNoteCount.load(std::memory_order_acquire);
        if (n > kStandInNotes) AllNotesOff(false);
        for (uint32_t i = 0; i < n && n <= kStandInNotes; ++i) {
            const TCardMidiEvent& e = FStandInNotes[i];
            if (e.Kind == 0x90)
                NoteOn(e);
            else if (e.Kind == 0x80)
                NoteOff(e);
            else
                AllNotesOff(e.Value != 0);
        }
        // The song's values and the controllers moved on while the stand-in played.
        for (const int32_t type : kSongValueTypes)
            RunList(FRunLists[size_t(type)]);
        TakeValuesOfStandIn(controls);
        // Numbered before the lock, and swapped in with the tree.
        if (Notify) ChangedAsNumbered();
        FRebuild.store(kPlaying, std::memory_order_release);
    }
    FHost->ReleasePreparedParameters();
    // No block is left that plays the stand-in.
    FStandIn.reset();
    // A switch the song moved meanwhile routes the design anew.
    CompileIfPending();
}

void TSPMaster::TakeValuesOfStandIn(const std::vector<TSPGuiControl*>& Own)
{
    const TSPMaster& s = *FStandIn->Master;
    // The design's compile has just run; what the values ask for now waits for the lock's end.
    PendingCompiles = 0;
    BeginLoad();
    for (size_t i = 0; i < s.FParameters.size() && i < FStandIn->Values.size(); ++i) {
        const TSPGuiControl& c = *s.FParameters[i];
        const float v = c.GetNormalized(-1);
        if (v == FStandIn->Values[i]) continue;
        const auto same = std::find_if(Own.begin(), Own.end(),
                                       [&](const TSPGuiControl* o) { return o->ProcessorID == c.ProcessorID; });
        if (same != Own.end()) (*same)->SetNormalized(-1, v);
    }
    EndLoad();
}

bool TSPMaster::CarryVoicesInto(TSPMaster& To)
{
    const size_t n = FVoiceManagers.size();
    if (To.FVoiceManagers.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (To.FVoiceManagers[i]->Polyphony != FVoiceManagers[i]->Polyphony ||
            To.FVoiceManagers[i]->ActiveVoices != FVoiceManagers[i]->ActiveVoices)
            return false;
    for (size_t i = 0; i < n; ++i)
        To.FVoiceManagers[i]->TakeVoices(*FVoiceManagers[i]);
    // The note sources tell the copy's modules of its voices; then each module takes the state
    // its voices are in, over what those pushes started.
    for (int32_t type : {kGateType, kNotePitchType, kNoteVelocityType})
        To.RunList(To.FRunLists[size_t(type)]);
    // This tree may be edited since its compile: its list is gathered anew.
    std::vector<TSPBAse*> from;
    CollectVoiceStates(*FRoot, from);
    spm::CarryVoiceStates(from, To.FVoiceStates);
    return true;
}

void TSPMaster::NoteForStandIn(const TCardMidiEvent& Event)
{
    const uint32_t n = FStandInNoteCount.load(std::memory_order_relaxed);
    if (n < kStandInNotes) FStandInNotes[n] = Event;
    if (n <= kStandInNotes) FStandInNoteCount.store(n + 1, std::memory_order_release);
}

void TSPMaster::RequestRecompile(bool Notify)
{
    if (plat::IsGuiThread()) {
        Notify ? RecompileAndNotify() : Recompile();
        return;
    }
    if (!Notify && FHost && FHost->RecompileLater()) return;
    const uint8_t before = FRecompileRequests.fetch_or(Notify ? kRecompileNotify : kRecompilePlain);
    if (before != 0) return;
    if (!PostBack(kRecompileRequest, nullptr, 0.0f, 0.0f, TPostBackHandler::Of<&TSPMaster::HandlePostBack>(this)))
        FRecompileRequests = 0;
}

void TSPMaster::CompileIfPending()
{
    if (PendingCompiles > 0) Recompile();
}

void TSPMaster::Changed()
{
    if (IsLoading()) return;
    NumberParameters();
    ChangedAsNumbered();
}

void TSPMaster::ChangedAsNumbered()
{
    if (IsLoading()) return;
    if (OnChanged) OnChanged();
    NotifyParametersChanged();
}

void TSPMaster::NotifyParametersChanged()
{
    if (IsLoading()) return;
    if (FHost) FHost->Perform(sct::kRequestParametersChanged);
}

void TSPMaster::NotifyHostPortsChanged()
{
    if (FHost) FHost->Perform(sct::kRequestPortsChanged);
}

void TSPMaster::NotifyThemeChanged()
{
    if (!IsLoading()) FRoot->Broadcast(35);
}

void TSPMaster::NewDesign()
{
    const bool beside = ReplaceBesideBlocks(false, [](TSPMaster& Next) {
        Next.NewDesign();
        return AsideBuild::SwapCompiled;
    });
    if (!beside) {
        const bool aside = BeginReplace();
        {
            TSPDesignUpdate update(this);
            ClearVoiceManagers();
            ClearDesign();
            AfterLoad();
        }
        if (aside) EndReplace();
    }
    Untitled = true;
    Modified = false;
    FileName = "Untitled.scd";
}

namespace {

std::string DesignFolder(const std::string& FileName)
{
    const std::string folder = fnd::ExtractFilePath(FileName);
    std::error_code ec;
    return !folder.empty() && std::filesystem::is_directory(folder, ec) ? folder : DataFolder;
}

} // namespace

bool TSPMaster::QuerySaveChanges()
{
    if (!Modified) return true;
    const TModalResult r =
        ShowMessageDialog("Save changes to Plugin - \"" + FileName + "\" ?", mtConfirmation, mbYesNoCancel);
    if (r == mrYes) return (Untitled ? SaveDesignAs() : SaveDesign()) == 1;
    return r == mrNo;
}

int32_t TSPMaster::OpenDesign()
{
    if (!QuerySaveChanges()) return 0;
    plat::FileDialogOptions o;
    o.title = "Open Modulith Design";
    // The filter's pattern is the bare extension: a trailing ")" would match no file.
    o.filter = "Modulith Designs(*.scd)|*.scd";
    o.defaultExt = "scd";
    o.mustExist = true;
    o.initialDir = DesignFolder(FileName);
    std::string name = "*.scd";
    // A card in a playing rack keeps playing its design, notes and all, until the new one is in.
    const bool playing = CanReplaceBesideBlocks();
    BeginUpdate();
    if (!playing) ClearVoiceManagers();
    if (FHost) FHost->KeepConnections();
    EndUpdate();
    if (!plat::CurrentUserInterface().ChooseOpenFile(o, name)) {
        NewDesign();
        return 0;
    }
    bool read = false;
    std::string error;
    if (ReplaceBesideBlocks(true, [&](TSPMaster& Next) {
            Next.ClearDesign();
            read = sct::OpenStructureFile(Next.Root(), name, nullptr, 1);
            if (!read) {
                error = Next.Root().LastError;
                return AsideBuild::Keep;
            }
            Next.AfterLoad();
            return AsideBuild::SwapCompiled;
        })) {
        if (!read) {
            ShowErrorMessage("Cannot open the design " + name + ": " + error);
            NewDesign();
            return 0;
        }
        FileName = name;
        Untitled = false;
        Modified = false;
        TSPMasterUpdate update(this);
        if (FHost) FHost->SetDisplayName(FileNameNoExt(fnd::ExtractFileName(name)));
        return 1;
    }
    // Past the dialog: the card plays on while the musician chooses.
    const bool aside = BeginReplace();
    struct End {
        TSPMaster& M;
        bool Aside;
        ~End()
        {
            if (Aside) M.EndReplace();
        }
    } end{*this, aside};
    {
        TSPDesignUpdate update(this);
        ClearDesign();
    }
    if (!sct::OpenStructureFile(*FRoot, name, nullptr, 1)) {
        ShowErrorMessage("Cannot open the design " + name + ": " + FRoot->LastError);
        NewDesign();
        return 0;
    }
    {
        // The rack's wires and the card's name: under the lock in any case.
        TSPMasterUpdate update(this);
        FileName = name;
        Untitled = false;
        Modified = false;
        if (FHost) {
            FHost->RestoreConnections();
            FHost->SetDisplayName(FileNameNoExt(fnd::ExtractFileName(name)));
        }
        if (!aside) AfterLoad();
    }
    if (aside) AfterLoad();
    return 1;
}

bool TSPMaster::LoadDesignFile(const std::string& Name)
{
    bool readAside = false;
    // A failed read swaps in the emptied level, as the load under the lock leaves it.
    if (ReplaceBesideBlocks(true, [&](TSPMaster& Next) {
            readAside = Next.LoadDesignFile(Name);
            return readAside ? AsideBuild::SwapCompiled : AsideBuild::Swap;
        })) {
        if (readAside) {
            FileName = Name;
            Untitled = false;
            Modified = false;
        }
        return readAside;
    }
    // Before the load begins, which no hold waits out.
    const bool aside = BeginReplace();
    BeginUpdate();
    if (FHost) FHost->KeepConnections();
    EndUpdate();
    BeginLoad();
    ClearDesign();
    const bool read = sct::OpenStructureFile(*FRoot, Name, nullptr, 1);
    if (read) {
        BeginUpdate();
        FileName = Name;
        Untitled = false;
        Modified = false;
        if (FHost) FHost->RestoreConnections();
        EndUpdate();
    }
    EndLoad();
    if (read) {
        TSPDesignUpdate update(this);
        AfterLoad();
    }
    // A failed read has left the level empty, which the blocks may run as it is.
    if (aside) EndReplace();
    return read;
}

int32_t TSPMaster::SaveDesign()
{
    if (Untitled) return SaveDesignAs();
    if (!sct::SaveStructureFile(*FRoot, FileName, 1)) {
        ShowErrorMessage(FRoot->LastError);
        return 0;
    }
    Modified = false;
    Untitled = false;
    return 1;
}

int32_t TSPMaster::SaveDesignAs()
{
    // The design dialog, which also offers the plug-in export unless a project save asks.
    std::string name = FileName;
    FRoot->LastError.clear();
    if (!sct::SaveStructureFile(*FRoot, name, true, true, 1)) {
        if (!FRoot->LastError.empty()) ShowErrorMessage(FRoot->LastError);
        return 0;
    }
    if (fnd::LowerCase(fnd::TrimBlanks(std::filesystem::path(name).extension().string())) == ".scd") FileName = name;
    // An exported library is no design file: the design itself still waits to be saved.
    if (sct::IsLibraryFileName(name)) return 1;
    Modified = false;
    Untitled = false;
    return 1;
}

void TSPMaster::ClearDesign()
{
    // Blocks that run elsewhere leave the design alone meanwhile and play the empty one after.
    const bool aside = BeginReplace();
    DropDesign();
    if (aside) EndReplace();
}

bool TSPMaster::CanReplaceBesideBlocks() const
{
    return FHost && plat::IsGuiThread() && FReplaceDepth == 0 && LockCount == 0 && !IsLoading() &&
           FRebuild.load() == kPlaying && FHost->CompilesBesideBlocks();
}

bool TSPMaster::ReplaceBesideBlocks(bool KeepWires, const std::function<AsideBuild(TSPMaster& Next)>& Build)
{
    if (!CanReplaceBesideBlocks()) return false;
    AsideHost host(*FHost);
    auto next = MakeAsideMaster(host);
    next->OnCompile = OnCompile;
    // An older file's presets become the card's programs: noted here, taken below.
    bool presetsToPrograms = false;
    next->OnPresetsToPrograms = [&presetsToPrograms] { presetsToPrograms = true; };
    // A file's reading replaces the themes, or keeps them, as it does here.
    next->OwnThemes = std::move(OwnThemes);
    const AsideBuild built = Build(*next);
    if (built == AsideBuild::Keep) {
        OwnThemes = std::move(next->OwnThemes);
        return true;
    }
    // The presets fill the new design's programs here, compile and all; the card only swaps in
    // their names with the design.
    std::vector<std::string> programNames;
    presetsToPrograms = presetsToPrograms && OnPresetsToPrograms;
    if (presetsToPrograms) {
        next->BeginLoad();
        programNames = next->Root().PresetsToPrograms([&](int32_t Program) {
            host.Program = Program;
            return Program < FHost->ProgramsHeld();
        });
        host.Program = -1;
        next->EndLoad();
        next->CompileIfPending();
    }
    // One block fades the old design out; the blocks after it leave it alone until the swap.
    HoldForRebuild();
    {
        // The ports and wires change in one short step; the new design stays out of the blocks
        // until the card's tables follow it.
        TSPMasterUpdate update(this);
        std::vector<TSPBAse*> old;
        FRoot->CollectByType(kOutputChannelType, old);
        FRoot->CollectByType(kInputChannelType, old);
        TakeDesignOf(*next);
        FHost->ReplacePorts(old, host.Outputs, host.Inputs, KeepWires && built == AsideBuild::SwapCompiled);
        if (presetsToPrograms) FHost->TakePresetPrograms(programNames);
    }
    {
        TSPMasterUpdate update(this);
        if (built == AsideBuild::SwapCompiled) {
            NotifyHostPortsChanged();
            Changed();
        }
        // The next block fades the new design in.
        FRebuild.store(kPlaying, std::memory_order_release);
    }
    // The old design goes here, with no block left that runs it.
    next.reset();
    return true;
}

std::unique_ptr<TSPMaster> TSPMaster::MakeAsideMaster(sct::HostCard& Host)
{
    auto next = std::make_unique<TSPMaster>(&Host);
    next->ParameterBase = ParameterBase;
    next->FeedbackMethod = FeedbackMethod;
    next->UndenormalizationMethod = UndenormalizationMethod;
    next->IdSource = IdSource;
    next->MillisecondClock = MillisecondClock;
    next->UniqueIdRandom = UniqueIdRandom;
    {
        // The blocks write the song's values: the new design is compiled with them.
        FHost->Lock();
        next->FState.TakeSongValuesOf(FState);
        FHost->Unlock();
    }
    return next;
}

void TSPMaster::TakeDesignOf(TSPMaster& Next)
{
    SwapPlayOf(Next);
    std::swap(OwnThemes, Next.OwnThemes);
    CompileCounter += Next.CompileCounter;
}

void TSPMaster::SwapPlayOf(TSPMaster& Next, bool NameMasters)
{
    std::swap(FRoot, Next.FRoot);
    if (NameMasters) {
        FRoot->SetMasterOfTree(this);
        Next.FRoot->SetMasterOfTree(&Next);
    }
    std::swap(FVoiceManagers, Next.FVoiceManagers);
    std::swap(FRunLists, Next.FRunLists);
    std::swap(FVoiceStates, Next.FVoiceStates);
    std::swap(FControllerListened, Next.FControllerListened);
    std::swap(FRPNListened, Next.FRPNListened);
    std::swap(FNRPNListened, Next.FNRPNListened);
    // The values held for the parameter numbers stay, as a compile keeps them.
    using Table = std::unique_ptr<std::array<int16_t, spm::kParameterNumberCount>> spm::DesignState::*;
    for (const Table table : {&spm::DesignState::RPNValues, &spm::DesignState::NRPNValues})
        if (!(FState.*table) || !(Next.FState.*table)) std::swap(FState.*table, Next.FState.*table);
    std::swap(FVoiceReductions, Next.FVoiceReductions);
    std::swap(FVoiceReductionCallback, Next.FVoiceReductionCallback);
    std::swap(FLastVoiceReductionTick, Next.FLastVoiceReductionTick);
    std::swap(FMeters, Next.FMeters);
    std::swap(FMeterCallback, Next.FMeterCallback);
    std::swap(FLastMeterTick, Next.FLastMeterTick);
    std::swap(FParameters, Next.FParameters);
}

void TSPMaster::DropDesign()
{
    FVoiceReductions.clear();
    FVoiceReductionCallback = &TSPMaster::EmptyCallback;
    // The meters go with their modules: no refresh reaches a freed one.
    FMeters.clear();
    FMeterCallback = &TSPMaster::EmptyCallback;
    ClearRunLists();
    FRoot = std::make_unique<TSPList>(this);
    FRoot->SetRoot(true);
    ClearVoiceManagers();
}

void TSPMaster::AfterLoad()
{
    BeginLoad();
    FRoot->Broadcast(14);
    FRoot->SendTree(sct::kMessageTakeVoices);
    FRoot->SendTree(sct::kMessageRateInfo, 0, 0, &DesignRate());
    EndLoad();
    CollectVoiceManagers();
    Compile();
    // Out of the blocks the build took no lock; the card's parameter tables and wires, which
    // the rack's blocks read, change under it.
    TSPMasterUpdate update(DesignAside() ? this : nullptr);
    NotifyHostPortsChanged();
    Changed();
    Modified = false;
}

void TSPMaster::SetInfo(TDSPRateInfo& Record)
{
    TDSPBaseControl::SetInfo(Record);
    FRoot->SendTree(sct::kMessageRateInfo, 0, 0, &Record);
    FRoot->Broadcast(11);
    Recompile();
}

void TSPMaster::CollectVoiceManagers()
{
    FVoiceManagers.clear();
    FRoot->CollectVoiceManagers(FVoiceManagers);
}

void TSPMaster::ClearRunLists()
{
    for (auto& l : FRunLists)
        l.clear();
    FVoiceStates.clear();
    FControllerListened.fill(0);
}

void TSPMaster::BuildRunLists()
{
    ClearRunLists();
    for (int32_t type : kRunListTypes)
        FRoot->CollectByType(type, FRunLists[size_t(type)]);
    CollectVoiceStates(*FRoot, FVoiceStates);
    for (TSPBAse* m : FRunLists[kMidiControllerType]) {
        const int32_t n = ControllerNumberOf(*m);
        if (n >= 0 && n < spm::kControllerCount) FControllerListened[size_t(n)] = 1;
    }
    struct Table {
        int32_t Type;
        std::unique_ptr<std::array<int16_t, spm::kParameterNumberCount>>& Values;
        std::unique_ptr<std::array<uint8_t, spm::kParameterNumberCount>>& Flags;
    };
    for (Table t : {Table{kMidiRPNType, FState.RPNValues, FRPNListened},
                    Table{kMidiNRPNType, FState.NRPNValues, FNRPNListened}}) {
        const auto& list = FRunLists[size_t(t.Type)];
        if (list.empty()) {
            t.Values.reset();
            t.Flags.reset();
            continue;
        }
        if (!t.Values) t.Values = std::make_unique<std::array<int16_t, spm::kParameterNumberCount>>();
        if (!t.Flags) t.Flags = std::make_unique<std::array<uint8_t, spm::kParameterNumberCount>>();
        t.Flags->fill(0);
        for (TSPBAse* m : list) {
            const int32_t n = ControllerNumberOf(*m);
            if (n >= 0 && n < spm::kParameterNumberCount) (*t.Flags)[size_t(n)] = 1;
        }
    }
}

void TSPMaster::BuildMeterLists()
{
    FVoiceReductions.clear();
    std::vector<TSPBAse*> found;
    FRoot->CollectByType(kVoiceReductionType, found);
    for (TSPBAse* m : found) {
        auto& vr = static_cast<TSPVoiceReduction&>(*m);
        if (vr.AttachVoices()) FVoiceReductions.push_back(&vr);
    }
    FVoiceReductionCallback = FVoiceReductions.empty() ? &TSPMaster::EmptyCallback : &TSPMaster::VoiceReductionTick;
    // Timed from the clock in use now: a clock injected after creation starts afresh.
    FLastVoiceReductionTick = NowMs();
    FMeters.clear();
    found.clear();
    FRoot->CollectByType(kVUMeterType, found);
    for (TSPBAse* m : found) {
        auto& meter = static_cast<TSPVUMeter&>(*m);
        if (meter.AttachSource()) FMeters.push_back(&meter);
    }
    FMeterCallback = FMeters.empty() ? &TSPMaster::EmptyCallback : &TSPMaster::MeterTick;
    FLastMeterTick = NowMs();
}

void TSPMaster::MeterTick()
{
    if (FDestroying) return;
    const int64_t now = NowMs();
    if (now - FLastMeterTick <= kMeterPeriodMs) return;
    FLastMeterTick = now;
    if (FMeterRefresh.exchange(false) &&
        !PostBack(kMeterRequest, nullptr, 0.0f, 0.0f, TPostBackHandler::Of<&TSPMaster::HandlePostBack>(this)))
        FMeterRefresh = true;
}

void TSPMaster::HandlePostBack(const PostBackRequest& Request)
{
    if (FDestroying) return;
    if (Request.Code == kRecompileRequest) {
        const uint8_t asked = FRecompileRequests.exchange(0);
        if (asked & kRecompileNotify)
            RecompileAndNotify();
        else if (asked & kRecompilePlain)
            Recompile();
        return;
    }
    if (Request.Code != kMeterRequest) return;
    UpdateMeters();
    FMeterRefresh = true;
}

void TSPMaster::UpdateMeters()
{
    for (TSPVUMeter* m : FMeters)
        m->UpdateLevel();
}

void TSPMaster::RunList(const std::vector<TSPBAse*>& List)
{
    for (TSPBAse* m : List)
        m->NonCriticalUpdate();
}

TLV_HOT void TSPMaster::Tick(int32_t Samples)
{
    for (TSPVoices* v : FVoiceManagers) {
        int32_t n = Samples;
        v->AdvanceAges(n);
    }
}

TLV_HOT void TSPMaster::RunBlockCallbacks()
{
    (this->*FVoiceReductionCallback)();
    (this->*FMeterCallback)();
}

void TSPMaster::NoteOn(const TCardMidiEvent& Event)
{
    if (FStandInPlays.load(std::memory_order_acquire)) {
        TCardMidiEvent on = Event;
        on.Kind = 0x90;
        NoteForStandIn(on);
    }
    for (TSPVoices* v : FVoiceManagers)
        v->NoteOn(Event);
    for (int32_t type : {kGateType, kNotePitchType, kNoteVelocityType, kOneSampleDelayType})
        RunList(FRunLists[size_t(type)]);
}

void TSPMaster::NoteOff(const TCardMidiEvent& Event)
{
    if (FStandInPlays.load(std::memory_order_acquire)) {
        TCardMidiEvent off = Event;
        off.Kind = 0x80;
        NoteForStandIn(off);
    }
    for (TSPVoices* v : FVoiceManagers)
        v->NoteOff(Event);
    for (int32_t type : {kGateType, kNoteVelocityType})
        RunList(FRunLists[size_t(type)]);
}

void TSPMaster::AllNotesOff(bool Mute)
{
    if (FStandInPlays.load(std::memory_order_acquire)) {
        TCardMidiEvent off;
        off.Kind = kAllNotesOffKind;
        off.Value = Mute ? 1 : 0;
        NoteForStandIn(off);
    }
    FMeterRefresh = true;
    for (TSPVoices* v : FVoiceManagers)
        v->ResetVoices(Mute);
    // A muted voice is silent at once: its next note rises from 0, not from the cut level.
    if (Mute) spm::ResetVoiceStates(FVoiceStates);
    for (int32_t type : {kGateType, kNotePitchType, kNoteVelocityType})
        RunList(FRunLists[size_t(type)]);
}

void TSPMaster::RunControllerList(int32_t TypeId, int32_t Number)
{
    for (TSPBAse* m : FRunLists[size_t(TypeId)])
        if (ControllerNumberOf(*m) == Number) m->NonCriticalUpdate();
}

// Numbers outside the tables are ignored: the host passes MIDI data, but nothing outside a
// table may be touched.
void TSPMaster::ControllerChanged(int32_t Number, int32_t Value)
{
    if (Number < 0 || Number >= spm::kControllerCount) return;
    FState.Controllers[size_t(Number)] = int8_t(Value);
    if (FControllerListened[size_t(Number)]) RunControllerList(kMidiControllerType, Number);
}

void TSPMaster::RPNChanged(int32_t Number, int32_t Value)
{
    if (!FState.RPNValues || !FRPNListened || Number < 0 || Number >= spm::kParameterNumberCount) return;
    (*FState.RPNValues)[size_t(Number)] = int16_t(Value);
    if ((*FRPNListened)[size_t(Number)]) RunControllerList(kMidiRPNType, Number);
}

void TSPMaster::NRPNChanged(int32_t Number, int32_t Value)
{
    if (!FState.NRPNValues || !FNRPNListened || Number < 0 || Number >= spm::kParameterNumberCount) return;
    (*FState.NRPNValues)[size_t(Number)] = int16_t(Value);
    if ((*FNRPNListened)[size_t(Number)]) RunControllerList(kMidiNRPNType, Number);
}

void TSPMaster::SetPitchBend(float Value)
{
    FState.PitchBend = std::clamp(Value, spm::kPitchBendMin, spm::kPitchBendMax);
    RunList(FRunLists[kPitchBendType]);
}

bool TSPMaster::SetSongValue(float& Stored, float Value, int32_t TypeId)
{
    if (Stored == Value) return false;
    Stored = Value;
    RunList(FRunLists[size_t(TypeId)]);
    return true;
}

void TSPMaster::SetTickLength(float Value) { SetSongValue(FState.TickLength, Value, kTickLengthType); }
void TSPMaster::SetTempo(float Value) { SetSongValue(FState.Tempo, Value, kTempoType); }
void TSPMaster::SetTempoPercent(float Value) { SetSongValue(FState.TempoPercent, Value, kTempoType); }
void TSPMaster::SetBeatsPerMeasure(float Value) { SetSongValue(FState.BeatsPerMeasure, Value, kBeatsPerMeasureType); }
void TSPMaster::SetBeatValue(float Value) { SetSongValue(FState.BeatValue, Value, kBeatValueType); }
void TSPMaster::SetKey(float Value) { FState.Key = Value; }

void TSPMaster::VoiceReductionTick()
{
    const int64_t now = NowMs();
    if (now - FLastVoiceReductionTick <= kVoiceReductionPeriodMs) return;
    FLastVoiceReductionTick = now;
    // A voice ends when every voice-reduction module that watches its manager found it silent.
    for (TSPVoices* manager : FVoiceManagers) {
        uint32_t silent = ~0u;
        bool watched = false;
        for (TSPVoiceReduction* vr : FVoiceReductions)
            if (vr->VoiceManager == manager) {
                watched = true;
                silent &= vr->CheckVoices();
            }
        if (!watched) continue;
        for (int v = 0; v < kDesignVoiceCount; ++v)
            if (silent & (1u << v)) manager->Voices[size_t(v)]->Finished = true;
    }
}

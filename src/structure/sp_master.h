#pragma once

// A design's owner and its interface to the host card: the root level, the design lock and
// deferred compile, the voice managers, and the run lists that carry MIDI and song events to
// the source modules.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dsp/card_midi_event.h"
#include "dsp/dsp_base_control.h"
#include "spmodules/design_state.h"
#include "structure/host_card.h"
#include "structure/module_factory.h"
#include "themes/theme.h"

class TSPBAse;
class TSPGuiControl;
class TSPVUMeter;
struct PostBackRequest;
class TSPList;
class TSPVoices;
class TSPVoiceReduction;

class TSPMaster : public TDSPBaseControl {
public:
    explicit TSPMaster(sct::HostCard* Host = nullptr);
    ~TSPMaster() override;

    virtual void SetTickLength(float Value);
    virtual void SetTempo(float Value);
    virtual void SetTempoPercent(float Value);
    virtual void SetBeatsPerMeasure(float Value);
    virtual void SetBeatValue(float Value);
    virtual void SetKey(float Value);
    virtual void SetPitchBend(float Value);
    virtual void VoiceReductionTick();
    // Each block: at most every 160 ms, one meter refresh posted to the GUI thread while none is
    // pending.
    virtual void MeterTick();
    // GUI thread: request 1000 measures and repaints every kept meter, then allows the next.
    void HandlePostBack(const PostBackRequest& Request);
    void UpdateMeters();
    // Test seam: whether a connected meter is kept for the refresh.
    bool MetersInstalled() const { return FMeterCallback != &TSPMaster::EmptyCallback; }
    void SetInfo(TDSPRateInfo& Record) override;

    TSPList& Root() { return *FRoot; }
    sct::HostCard* Host() const { return FHost; }
    const spm::DesignState& State() const { return FState; }
    TDSPRateInfo& DesignRate() { return FHost ? FHost->RateInfo() : *Info; }

    void BeginUpdate();
    void EndUpdate();
    void BeginLoad() { ++FLoadCount; }
    void EndLoad() { --FLoadCount; }
    bool IsLoading() const { return FLoadCount > 0; }
    void BeginEdit();
    void EndEdit();
    void Compile();
    void Recompile();
    void RecompileAndNotify();
    // Any thread: the design is being compiled off the host's lock, and the host's block
    // leaves it alone until the compile ends.
    bool Rebuilding() const { return HoldsBlocks(RebuildState()); }
    // The host's block: true when the window thread waits for it to fade its output to zero;
    // FadedOut, at the end of that block, hands the design over.
    bool FadeAsked() const { return AsksFade(RebuildState()); }
    // The compile's state in one look, for the host's block that asks both of it.
    uint8_t RebuildState() const { return FRebuild.load(std::memory_order_acquire); }
    static bool Plays(uint8_t State) { return State == kPlaying; }
    static bool HoldsBlocks(uint8_t State) { return State >= kHeld; }
    static bool AsksFade(uint8_t State) { return State == kFadeAsked; }
    void FadedOut()
    {
        uint8_t asked = kFadeAsked;
        FRebuild.compare_exchange_strong(asked, kHeld, std::memory_order_acq_rel);
    }
    // The host's block: the window's wait for the faded block gave up, so the design was taken
    // at full level; this block fades from the sound the last one played. Taken once.
    bool TakeUnfadedCut()
    {
        return FUnfadedCut.load(std::memory_order_relaxed) && FUnfadedCut.exchange(false, std::memory_order_acq_rel);
    }
    // GUI thread, before it takes the host's lock for a change that compiles: the host's next
    // block fades out and the blocks after it leave the design alone (false when no block runs
    // elsewhere). Waits for that block a bounded time, then takes the design anyway.
    bool HoldForRebuild();
    // A hold that no compile off the lock took over ends here.
    void ReleaseHold();
    // GUI thread, with the lock held or not: from here the host's blocks leave the design alone
    // (false when its blocks do not run elsewhere); FinishRebuild, after the lock is let go,
    // compiles and gives the design back to them.
    bool BeginRebuild();
    void FinishRebuild();
    // GUI thread, with the lock free: from here to EndReplace the host's blocks leave the design
    // alone (faded out first), so that it is emptied, read and compiled with no lock held; the
    // card's tables and wires still change under a short one. False, with nothing done, when its
    // blocks do not run elsewhere: the caller then works under the lock as ever. Nests.
    bool BeginReplace();
    // The outermost end gives the design back to the host's blocks, which fade it in.
    void EndReplace();
    // GUI thread: the design is out of the host's blocks for a replacement.
    bool DesignAside() const;
    // GUI thread, the design playing: a copy of the design as it is now plays while Load changes
    // the design (the notes ended first) and the design compiles with no block on it; then it
    // takes the copy's place again. False, with Load not run, when no copy can stand in.
    bool LoadBesideStandIn(const std::function<void()>& Load);
    // A module's recompile (after a switch moved or its properties were applied; Notify adds
    // the change handling): now on the GUI thread, else at the host's next audio call or
    // through a request posted to the GUI thread.
    void RequestRecompile(bool Notify);
    void CompileIfPending();
    void Changed();
    void NotifyParametersChanged();
    // As Changed, for a design whose parameters are numbered already.
    void ChangedAsNumbered();
    void NotifyHostPortsChanged();
    void NotifyThemeChanged();
    void NewDesign();
    // ---- design files: 1 done, 0 not ----
    // "Save changes to Plugin - ..." when modified; false when the user cancelled.
    bool QuerySaveChanges();
    int32_t OpenDesign();
    // The design card's linked file, without a dialog; false when it could not be read.
    bool LoadDesignFile(const std::string& Name);
    int32_t SaveDesign();
    int32_t SaveDesignAs();
    void ClearDesign();
    void AfterLoad();
    bool IsModified() const { return Modified || Untitled; }

    // Per block, from the host card's block routine: the ages, then both callbacks.
    void Tick(int32_t Samples);
    void RunBlockCallbacks();
    void NoteOn(const TCardMidiEvent& Event);
    void NoteOff(const TCardMidiEvent& Event);
    void AllNotesOff(bool Mute);
    void ControllerChanged(int32_t Number, int32_t Value);
    void RPNChanged(int32_t Number, int32_t Value);
    void NRPNChanged(int32_t Number, int32_t Value);

    void CollectVoiceManagers();
    void ClearVoiceManagers() { FVoiceManagers.clear(); }
    // Test seam: tests check the compiled design's voice managers.
    const std::vector<TSPVoices*>& VoiceManagers() const { return FVoiceManagers; }
    void BuildRunLists();
    void ClearRunLists();
    void BuildMeterLists();
    void RunList(const std::vector<TSPBAse*>& List);
    // Test seam: tests check the compiled design's run lists.
    const std::vector<TSPBAse*>& RunListOf(int32_t TypeId) const { return FRunLists[size_t(TypeId)]; }
    // Test seam: tests check that a compile installs the voice reduction.
    bool VoiceReductionInstalled() const { return FVoiceReductionCallback != &TSPMaster::EmptyCallback; }

    // ---- design parameters: N counts from 0, P is a program (below 0: the current one) ----
    void NumberParameters();
    void ResolveControlIndex(TSPGuiControl& Controller);
    void RenumberControlsForVersion(const std::string& Version);
    void SetParameterValue(int32_t Program, int32_t N, float Value);
    void SetParameterNormalized(int32_t Program, int32_t N, float Value);
    // Stores parameter N's value with no change run, for the card's block to take; false when
    // there is no such parameter or its program's slot is not made yet.
    bool StoreParameter(int32_t Program, int32_t N, float Value, bool Normalized);
    void ParameterValueChanged(int32_t N);
    float GetParameterValue(int32_t Program, int32_t N);
    float GetParameterNormalized(int32_t Program, int32_t N);
    int32_t CurrentProgram() const;
    TSPGuiControl* Parameter(int32_t N) const;
    const std::vector<TSPGuiControl*>& Parameters() const { return FParameters; }
    // The first parameter number of the design (10 in the design card).
    uint8_t ParameterBase = 0;
    // Module and design-information dialogs open on the design now.
    int32_t OpenPropertyDialogs = 0;

    // The design's own themes; the first is its skin when the theme index is -1.
    TSPThemes OwnThemes;
    // A uniform draw from [0, 1) for the design's unique id. Test seam: tests inject their own.
    std::function<double()> UniqueIdRandom;

    // A uniform draw from 0..999999 for new processor IDs; tests inject their own.
    std::function<int32_t()> IdSource;
    // Steady milliseconds for the voice-off timing; tests inject their own.
    std::function<int64_t()> MillisecondClock;
    std::function<void()> OnChanged;
    // Test seam: runs at the start of each compile that goes past the design's early return.
    std::function<void()> OnCompile;
    // Designs from before the presets became programs: the hosting card takes them over.
    std::function<void()> OnPresetsToPrograms;
    void FirePresetsToPrograms()
    {
        if (OnPresetsToPrograms) OnPresetsToPrograms();
    }
    // The hosting card's programs become the design's presets.
    std::function<void()> OnProgramsToPresets;
    void FireProgramsToPresets()
    {
        if (OnProgramsToPresets) OnProgramsToPresets();
    }
    // A MIDI-controller module of the design listens to the controller Number.
    bool ListensToController(int32_t Number) const
    {
        return Number >= 0 && Number < spm::kControllerCount && FControllerListened[size_t(Number)];
    }

    std::string FileName = "Untitled.scd";
    bool Modified = false;
    bool Untitled = true;
    bool Locked = false;
    int16_t LockCount = 0;
    int32_t CompileCounter = 0;
    int32_t PendingCompiles = 0;
    uint8_t FeedbackMethod = 1;
    uint8_t UndenormalizationMethod = 0;

private:
    using Callback = void (TSPMaster::*)();
    void EmptyCallback() {}
    bool SetSongValue(float& Stored, float Value, int32_t TypeId);
    void RunControllerList(int32_t TypeId, int32_t Number);
    int64_t NowMs() const;
    // The compile off the host's lock, while the host's blocks run elsewhere; false when it
    // must run under the lock as ever.
    bool CompileBesideBlocks();
    // Empties the design: a new root, no lists, no voice managers, no meters.
    void DropDesign();
    // What a design built beside the playing one asks of the swap: none (the old one plays
    // on), or the swap with or without the change handling of a compiled design.
    enum class AsideBuild { Keep, Swap, SwapCompiled };
    bool CanReplaceBesideBlocks() const;
    // GUI thread: Build makes the design in a master of its own while the host's blocks play
    // this one; then one block fades this one out and, under the host's lock, the card takes
    // the new design with its ports; the next block fades it in. The old design is freed after
    // the lock is let go. False, with nothing done, when no block runs elsewhere.
    // KeepWires: the card's rack wires are put back at the new design's ports.
    bool ReplaceBesideBlocks(bool KeepWires, const std::function<AsideBuild(TSPMaster& Next)>& Build);
    // Under the host's lock: this master takes Next's design and run state, Next the old ones.
    void TakeDesignOf(TSPMaster& Next);
    // The same without the themes and the compile count: the swap to and from a stand-in. A walk
    // of a large design's tree outlasts a block's try of the lock: without NameMasters the trees
    // are named by their new masters out of it, the one coming in before, the one going out after.
    void SwapPlayOf(TSPMaster& Other, bool NameMasters = true);
    // A master beside this one on Host, set up as this one is and holding the song's values.
    std::unique_ptr<TSPMaster> MakeAsideMaster(sct::HostCard& Host);
    // A copy of the design, read from the text a save writes, that the host's blocks play while
    // the design itself is edited or compiled off them; the windows keep the design they show.
    // GUI thread, the design playing: false, with none made, when the copy cannot stand in.
    bool MakeStandIn();
    // Under the host's lock, the design held: the blocks play the stand-in from here, on the
    // card's ports and wires as they were when it was made (an edit may have changed them since),
    // and this master lends its design to the stand-in's for the compile. False when the design
    // is not held.
    bool PlayStandIn();
    // GUI thread, the design playing: a stand-in made and playing (EndNotes: the design's notes
    // ended first); false, with the hold let go and none made, when none can stand in.
    bool StartStandIn(bool EndNotes);
    // Compiles the design in the stand-in's master; one block fades the stand-in out, and under
    // the lock the design takes its place again, on its own ports and wires, with the notes played
    // meanwhile (Notify: and its parameters renumbered). The stand-in is freed after, with no block left that plays it.
    void EndStandIn(bool Notify);
    // Under the lock, the stand-in out: the values the song set in it reach the design's
    // controls Own.
    void TakeValuesOfStandIn(const std::vector<TSPGuiControl*>& Own);
    // A compile of the design while its stand-in plays; false when none can stand in.
    bool CompileBesideStandIn(bool Notify);
    // Render thread: a note for the design to take when it plays again.
    void NoteForStandIn(const TCardMidiEvent& Event);
    // Window thread, under the lock: To, a copy of this design, takes over its voices as they
    // play (the notes, and each module's running state); false when their voices differ.
    bool CarryVoicesInto(TSPMaster& To);

    sct::HostCard* FHost;
    std::unique_ptr<TSPList> FRoot;
    spm::DesignState FState;
    int32_t FLoadCount = 0;
    int32_t FEditCount = 0;
    std::vector<TSPVoices*> FVoiceManagers;
    std::array<std::vector<TSPBAse*>, sct::kMaxModuleType + 1> FRunLists;
    // The modules whose voices a mute starts afresh.
    std::vector<TSPBAse*> FVoiceStates;
    std::array<uint8_t, spm::kControllerCount> FControllerListened{};
    std::unique_ptr<std::array<uint8_t, spm::kParameterNumberCount>> FRPNListened;
    std::unique_ptr<std::array<uint8_t, spm::kParameterNumberCount>> FNRPNListened;
    std::vector<TSPVoiceReduction*> FVoiceReductions;
    Callback FVoiceReductionCallback = &TSPMaster::EmptyCallback;
    Callback FMeterCallback = &TSPMaster::EmptyCallback;
    int64_t FLastVoiceReductionTick = 0;
    int64_t FLastMeterTick = 0;
    std::vector<TSPVUMeter*> FMeters;
    // Cleared by the audio thread when it posts, set again by the GUI thread's refresh.
    std::atomic<bool> FMeterRefresh{true};
    std::atomic<bool> FDestroying{false};
    // kPlaying, kFadeAsked (the block fades out), kHeld (faded, blocks leave the design alone),
    // kCompiling (the compile off the lock runs).
    static constexpr uint8_t kPlaying = 0, kFadeAsked = 1, kHeld = 2, kCompiling = 3;
    std::atomic<uint8_t> FRebuild{kPlaying};
    std::atomic<bool> FUnfadedCut{false};
    // Replacements in progress on the GUI thread (BeginReplace); only that thread reads it.
    int32_t FReplaceDepth = 0;
    // Recompiles asked for off the GUI thread and not yet run: bit 0 plain, bit 1 with notice.
    std::atomic<uint8_t> FRecompileRequests{0};
    std::vector<TSPGuiControl*> FParameters;
    struct StandIn;
    std::unique_ptr<StandIn> FStandIn;
    // While the stand-in plays, the notes its blocks were given, in order; past the room, a count
    // above it, and the design lets every note go instead.
    static constexpr uint32_t kStandInNotes = 256;
    std::array<TCardMidiEvent, kStandInNotes> FStandInNotes{};
    std::atomic<uint32_t> FStandInNoteCount{0};
    std::atomic<bool> FStandInPlays{false};
};

// Holds a master's processing off for a scope (BeginUpdate/EndUpdate); no master, nothing.
class TSPMasterUpdate {
public:
    explicit TSPMasterUpdate(TSPMaster* Master) : master_(Master)
    {
        if (master_) master_->BeginUpdate();
    }
    ~TSPMasterUpdate()
    {
        if (master_) master_->EndUpdate();
    }
    TSPMasterUpdate(const TSPMasterUpdate&) = delete;
    TSPMasterUpdate& operator=(const TSPMasterUpdate&) = delete;

private:
    TSPMaster* master_;
};

// Holds a master's processing off for a change of the design alone, unless the design is out of
// the host's blocks for a replacement, when it needs no lock.
class TSPDesignUpdate : public TSPMasterUpdate {
public:
    explicit TSPDesignUpdate(TSPMaster* Master) : TSPMasterUpdate(Master && !Master->DesignAside() ? Master : nullptr)
    {
    }
};

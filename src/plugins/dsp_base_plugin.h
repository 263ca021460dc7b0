#pragma once

// The root of every card: identity, parameter values per program, the update protocol under
// the process-wide plug-in lock, deferred editor work, and the card's stored state.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dsp/dsp_base_control.h"
#include "foundation/change_queue.h"
#include "foundation/global_section.h"
#include "foundation/post_back.h"
#include "plugins/controller_state.h"
#include "plugins/param_ctrl_map.h"
#include "plugins/param_info.h"

class TStream;

namespace cards {
inline constexpr int32_t kProgramCount = 128;
inline constexpr int16_t kChunkVersion = 28;
inline constexpr int32_t kRefreshRequest = 1000;
inline constexpr int32_t kProgramsChangedRequest = 1001;

// Values are read by the audio thread while the GUI thread stores single ones.
inline float LoadValue(const float& v)
{
    return std::atomic_ref<float>(const_cast<float&>(v)).load(std::memory_order_relaxed);
}
inline void StoreValue(float& v, float x) { std::atomic_ref<float>(v).store(x, std::memory_order_relaxed); }

// The normalised value of an old .pch bank's value v by the descriptor's conversion kind,
// not yet limited to 0..1.
float ConvertLegacyValue(const TParamInfo& Info, int32_t v);

// The process-wide controller reset mode used by cards whose own mode is 0.
extern std::atomic<int32_t> GlobalResetCCMode;

// Racks whose blocks the engine is calling now: while there is one, a value set off the
// render thread reaches its card at the start of the card's next block, not under the lock.
extern std::atomic<int32_t> LiveRenders;
// Set on a thread while it renders blocks, where a card applies its values at once.
inline thread_local bool OnRenderThread = false;
class RenderThreadScope {
public:
    RenderThreadScope() : was_(OnRenderThread) { OnRenderThread = true; }
    ~RenderThreadScope() { OnRenderThread = was_; }
    RenderThreadScope(const RenderThreadScope&) = delete;
    RenderThreadScope& operator=(const RenderThreadScope&) = delete;

private:
    bool was_;
};
// Set on a thread while the rack makes a card it has not added yet: no block can run that card,
// so its set-up takes no lock. The first card made in the scope is that card; cards it makes
// inside itself lock as ever.
inline thread_local bool CardAsidePending = false;
class CardAsideScope {
public:
    CardAsideScope() : was_(std::exchange(CardAsidePending, true)) {}
    ~CardAsideScope() { CardAsidePending = was_; }
    CardAsideScope(const CardAsideScope&) = delete;
    CardAsideScope& operator=(const CardAsideScope&) = delete;

private:
    bool was_;
};
// The steps a card's next block has to look at, bits of its BlockPending word: a poster sets
// its step's bit after what it posted (release); the block clears the bit before it looks
// (acquire), so a post racing the look leaves the bit for the next block.
inline constexpr uint32_t kValuesPending = 1; // posted values, or all of them dirty
inline constexpr uint32_t kMidiPending = 2;   // sent MIDI, events or values the last block left

// A flag whose raising also marks the card's values step pending.
class DirtyFlag {
public:
    DirtyFlag(std::atomic<uint32_t>& Pending, bool Raised) : pending_(Pending), raised_(Raised) {}
    DirtyFlag(const DirtyFlag&) = delete;
    bool load(std::memory_order Order = std::memory_order_seq_cst) const { return raised_.load(Order); }
    void store(bool Raised, std::memory_order Order = std::memory_order_seq_cst)
    {
        raised_.store(Raised, Order);
        if (Raised) pending_.fetch_or(kValuesPending, std::memory_order_release);
    }
    bool exchange(bool Raised, std::memory_order Order = std::memory_order_seq_cst)
    {
        const bool was = raised_.exchange(Raised, Order);
        if (Raised) pending_.fetch_or(kValuesPending, std::memory_order_release);
        return was;
    }
    DirtyFlag& operator=(bool Raised)
    {
        store(Raised);
        return *this;
    }
    operator bool() const { return load(); }

private:
    std::atomic<uint32_t>& pending_;
    std::atomic<bool> raised_;
};
} // namespace cards

struct TParamState {
    float Value = 0;
    int16_t CCNumber = -1;
    int16_t RPNNumber = -1;
    int16_t NRPNNumber = -1;
    void* Control = nullptr;
};

struct TDSPPluginProgram {
    std::string Name;
    std::vector<float> Values;
};
using TDSPPluginPrograms = std::vector<TDSPPluginProgram>;

class TDSPBasePlugin : public TDSPBaseControl {
public:
    TDSPBasePlugin();
    ~TDSPBasePlugin() override;

    // ---- identity and descriptors ----
    virtual void PostRefresh();
    virtual void PostProgramsChanged();
    virtual void NameDefaultProgram();
    virtual void BuildDescriptorKey();
    // Kept for its callers: the members read the key directly; no outside caller asks yet.
    virtual std::string GetDescriptorKey() const { return DescriptorKey; }
    virtual void SetParamInfoCount(int32_t N);
    virtual void ResetValuesToDefaults();
    virtual void ResetParameterGroup(int32_t Group) {}
    virtual void SetTheme(int32_t Choice) {}
    virtual void RequestEditorRebuild() {}
    virtual void RandomizeParameters(int32_t First, int32_t Count, float Centre, float Amount);
    virtual void RandomizeParameter(int32_t Index, float Centre, float Amount);
    virtual void ReceiveMidi(const TCardMidiEvent& Event) {}
    virtual void HandleProgramController(const TCardMidiEvent& Event) {}
    // A mapped controller's value for a target other than a parameter (the card base's).
    virtual void ApplyControllerTarget(const TParamCtrl& Mapping, float Value, const TCardMidiEvent& Event) {}
    virtual void UpdateAllParameters();
    // GUI thread, once the card is made or loaded, with no block running: the work its first
    // block would do else (parameters brought up to date, voices put in place), which would
    // make that block late while audio runs.
    virtual void PrepareFirstBlock();
    // Render thread: the values posted since the last block reach the card's sound.
    void ApplyPostedChanges();
    // Off the render thread while blocks run: the value reaches the card at its next block.
    void PostParameterChange(int32_t Index);
    // Any thread, after what it posted: the card's next block looks at Steps.
    void MarkBlockPending(uint32_t Steps) { BlockPending.fetch_or(Steps, std::memory_order_release); }
    virtual void SetUniqueId(char C1, char C2, char C3, char C4);
    virtual void ClearPrograms();
    virtual void SyncTimeInfo() {}
    virtual void MeterChanged() {}
    virtual void KeyChanged() {}
    virtual void TempoChanged() {}

    // ---- values ----
    virtual int32_t GetParameterInt(int32_t Index) const;
    virtual float GetParameter(int32_t Index) const;
    virtual float GetParameterNormalized(int32_t Index) const;
    virtual int16_t GetParameterKind(int32_t Index) const;
    virtual void SetParameter(int32_t Index, float Value);
    virtual void SetParameterValue(int32_t Index, float Value) { SetParameter(Index, Value); }
    virtual void SetParameterNormalized(int32_t Index, float Value);
    virtual void RefreshParameter(int32_t Index, bool AtOnce) {}
    virtual void ParameterChanged(int32_t Index) {}

    // ---- controller map ----
    virtual void ResetControllerMap();
    virtual void DefaultControllerMap();
    virtual void DefaultNRPNMap();
    virtual void MapParameterRange(int32_t Kind, uint8_t TargetKind, int32_t First, int32_t End);
    virtual void ControllerMapChanged() {}
    virtual void MapDefaultController() {}
    virtual void AutoMapAllParameters() {}
    void MapParameterToNRPN(int32_t Index);
    // Kept for its callers: no menu resets a card's controller map yet.
    void ResetControllerMapToDefaults();

    // ---- stored state ----
    virtual int64_t WriteChunk(TStream& Stream, bool SingleProgram);
    // Bytes read; 0 with the card unchanged when the data is not a readable chunk.
    virtual int64_t ReadChunk(TStream& Stream, int64_t Size, bool SingleProgram);
    virtual int64_t WriteProgramChunk(int32_t Program, TStream& Stream);
    // Whether every value of the program is its parameter's default (the shared values count for
    // the current program only).
    bool ProgramAtDefaults(int32_t Program) const;
    virtual int64_t ReadProgramChunk(int32_t Program, TStream& Stream);
    // Inside the card chunk, a card's own block may follow each program chunk (written by its
    // WriteProgramChunk). The card chunk reader calls this after each program chunk it parses,
    // for every stored program (also those beyond ProgramCount, whose blocks must be read past):
    // it reads the block (throwing EStreamError on a damaged one) and returns what applies it,
    // or nothing. The reader applies them after every program has parsed and been applied, so
    // a damaged chunk changes nothing.
    virtual std::function<void()> ParseProgramExtras(int32_t Program, TStream& Stream) { return {}; }
    // Frees a program's own data beyond its values; a program read in replaces it all, since its
    // writer leaves out what is at its default.
    virtual void ClearProgramExtras(int32_t Program) {}
    virtual void UpgradeProgram(int32_t Program, int32_t Version) {}
    virtual void BeforeBankRead(const int32_t (&Info)[4]) {}
    virtual void BeforeProgramRead(const int32_t (&Info)[4]) {}
    virtual bool ReadProgramFile(TStream& Stream);
    virtual void WriteProgramFile(TStream& Stream);
    virtual void WriteBank(TStream& Stream);
    virtual bool ReadBank(TStream& Stream, int32_t Version);
    virtual int64_t WriteSettings(TStream& Stream);
    virtual bool ReadSettings(TStream& Stream);
    virtual int64_t WriteParameterBackup(TStream& Stream, int32_t N);
    virtual bool ReadParameterBackup(TStream& Stream);

    // ---- programs ----
    virtual void SetProgram(int32_t P);
    virtual void SetProgramName(int32_t Index, const std::string& Name);
    virtual std::string GetProgramName(int32_t Index) const;
    virtual std::string GetPresetFolder() const { return {}; }
    virtual std::string GetDataFolder() const;
    virtual std::string GetPresetKey() const { return EffectName; }
    virtual void BeginUpdate(bool FullUpdate);
    virtual void EndUpdate(bool FullUpdate);
    virtual std::string GetFactoryBankPath() const { return {}; }
    virtual void FillProgramList(std::vector<std::string>& List) const;
    virtual void FillBankList(std::vector<std::string>& List) const;
    virtual void InitPrograms(bool ClearNames);
    // In the header, so that a card's own start of block takes it inline.
    virtual void Resume()
    {
        // A flag for other threads' choice of now or next block, not a handshake: no full fence.
        Processing.store(true, std::memory_order_release);
        // One look at the card's word: most blocks have no value posted.
        if (BlockPending.load(std::memory_order_relaxed) & cards::kValuesPending) [[unlikely]]
            ApplyPendingValues();
        TimeInfoSynced = false;
        SyncTimeInfo();
    }
    virtual void Suspend() { Processing.store(false, std::memory_order_release); }
    virtual void IdleTick() {}
    virtual void ProgramsChangedHook() {}
    virtual void RefreshHook() {}
    virtual void Lock() { LockGlobalSection(); }
    virtual void Unlock() { UnlockGlobalSection(); }
    virtual void ReapplyProgram() { SetProgram(CurrentProgram); }
    virtual void ConnectionsChanged() {}
    virtual void ResetParameterInProgram(int32_t Program, int32_t Index);
    virtual void ResetAllParameters();
    virtual void ResetParameterRange(int32_t First, int32_t Count);
    virtual void ResetParameter(int32_t Index);
    virtual void ProgramDataChanged() {}
    virtual void CreateAllProgramData();
    virtual void FreeAllProgramData();
    virtual void ProgramLoaded(int32_t Program, bool Notify);
    virtual void AllProgramsLoaded();
    virtual void FreeProgramData(int32_t Program) {}
    virtual void CreateProgramData(int32_t Program) {}
    virtual void MarkModified() {}
    virtual void MarkModifiedAndRefreshTracks() {}
    virtual void GetMidiProgramNames(std::vector<std::string>& List) const { List.clear(); }
    virtual void KeyPressureChanged(int32_t Channel, int32_t Key) {}
    virtual void ControllerChanged(int32_t Channel, int32_t Controller);
    virtual void ResetModulation(int32_t Channel);
    virtual void AllSoundOff(int32_t Channel) {}
    virtual void AllNotesOff(int32_t Channel) {}
    virtual void UpdatePitchOffset(int32_t Channel) {}
    virtual std::string GetInputName(int32_t Port, int32_t Connection) const;
    // Multi-channel cards name their channels. Kept for its callers: no window lists them yet.
    virtual std::string GetChannelName(int32_t Channel) const { return {}; }
    // What plays on a channel of a multi-channel card (the sequencer's tracks show it beside
    // their channel); empty for a channel without it and for other cards.
    virtual std::string GetChannelInstrumentName(int32_t Channel) const { return {}; }
    // The MIDI channel a parameter's automation is recorded on.
    virtual int32_t GetParameterChannel(int32_t Index) { return 0; }
    virtual void ShowControllerMap();
    virtual bool ShowEditorIfAny() { return false; }
    virtual int32_t MapParameterIndex(int32_t Index) const { return 0; }
    virtual void ControlValueChanged(int32_t Index, float Value) {}

    // ---- non-virtual ----
    void SetParameterCount(int32_t N);
    int32_t GetProgramParameter(int32_t Program, int32_t Index) const;
    float GetProgramParameterNormalized(int32_t Program, int32_t Index) const;
    void SetProgramParameter(int32_t Program, int32_t Index, float Value);
    void IncProgramParameter(int32_t Program, int32_t Index, int32_t Amount);
    void CopyProgramParameters(int32_t Program, int32_t Source, int32_t Count, int32_t Destination);
    void BeginLoad();
    void EndLoad();
    void ResetAllControllers();
    int32_t ParameterToSamples(int32_t TimeIndex, int32_t UnitIndex) const;
    std::string GetBankName(int32_t Index) const { return Index == 0 ? BankName : std::string(); }
    const TParamInfo& ParamInfo(int32_t Index) const { return ParamInfos->Items[size_t(Index)]; }
    TParamInfo& ParamInfo(int32_t Index) { return ParamInfos->Items[size_t(Index)]; }
    bool ValidParameter(int32_t Index) const
    {
        return Index >= 0 && Index < ParameterCount && Index < AttachedInfoCount;
    }
    bool ValidProgram(int32_t Program) const { return Program >= 0 && size_t(Program) < Programs.size(); }

    // ---- files and dialogs ----
    bool LoadBankFile(const std::string& Path, bool OldVersion);
    bool SaveBankFile(const std::string& Path);
    bool LoadProgramFile(const std::string& Path);
    bool SaveProgramFile(const std::string& Path);
    bool LoadFactoryBank() { return LoadBankFile(GetFactoryBankPath(), false); }
    bool ImportPchFile(const std::string& Path);
    bool OpenBankDialog();
    bool SaveBankDialog();
    bool OpenPresetDialog();
    bool SavePresetDialog();
    bool RenameProgram(int32_t Index);
    bool ClearPresets();

    // ---- block mixing over one millisecond of the current rate ----
    void AddBuffer(const float* Source, float* Destination) const;
    void AddMonoPairToStereo(float* Destination, const float* Left, const float* Right) const;
    void ScaleMonoPair(float* Left, float* Right, float Gain) const;
    // Kept for their callers: the rest of the cards' mixing set, which no card uses yet.
    void AddBufferScaled(const float* Source, float* Destination, float Gain) const;
    void AddStereoBuffer(const float* Source, float* Destination) const;
    void AddMonoToStereo(const float* Source, float* Destination, float Gain) const;
    void AddMonoToStereoRamp(const float* Source, float* Destination, float StartGain, float EndGain) const;
    // Kept for its callers: a mono block into an interleaved stereo one at a gain.
    void SetMonoToStereo(const float* Source, float* Destination, float Gain) const;
    // Kept for its callers: a gain ramp over the block, for clickless gain changes.
    void SetMonoToStereoRamp(const float* Source, float* Destination, float StartGain, float EndGain) const;
    // Kept for its callers: one-pole smoothing of a block towards its targets.
    void SmoothBuffer(float* State, const float* Target, float Coefficient) const;
    // Kept for its callers: mixes an interleaved stereo block into two mono buffers.
    void AddStereoToMonoPair(const float* Source, float* Left, float* Right) const;
    // Kept for its callers: the same mix at a gain.
    void AddStereoToMonoPairScaled(const float* Source, float* Left, float* Right, float Gain) const;

    // ---- identity ----
    std::string EffectName;
    std::string ProductString;
    std::string VendorString;
    std::string Description = "Tolvane Plugin.";
    char UniqueIDChars[4] = {};
    int32_t UniqueID = 0;
    int32_t Version = 0;
    int32_t ParameterCount = 0;
    int32_t LegacyParameterCount = 0;
    int32_t ProgramCount = cards::kProgramCount;
    int32_t FirstExportedParameter = 0;
    std::string HelpFile;
    int32_t HelpContext = 0;
    std::string QuickHelpAddress;
    std::string BankName = "Default Bank";
    std::string DescriptorKey;

    // ---- state ----
    TDSPPluginPrograms Programs;
    int16_t CurrentProgram = 0;
    std::vector<TParamState> ParamStates;
    std::shared_ptr<TParamInfoArray> ParamInfos;
    int32_t AttachedInfoCount = 0;
    int32_t UpdateCount = 0;
    int32_t LoadCount = 0;
    // The outermost load took the lock: the card was in the rack when it began.
    bool LoadLocks = true;
    std::atomic<bool> Processing{false};
    // The steps the next block looks at (cards::kValuesPending, kMidiPending): all at first.
    std::atomic<uint32_t> BlockPending{cards::kValuesPending | cards::kMidiPending};
    cards::DirtyFlag ParametersDirty{BlockPending, true};
    // Made by the rack and not in it yet: its set-up applies values at once, with no lock. The
    // rack clears it under the lock as it adds the card.
    std::atomic<bool> Aside{std::exchange(cards::CardAsidePending, false)};
    // Values set off the render thread while blocks run, applied at the next block's start.
    TChangeQueue<64> ParameterChanges;
    bool TimeInfoSynced = false;
    int32_t ResetCCMode = 0;
    uint8_t TempoSyncMode = 0;
    uint8_t ModResolution = 0;
    uint8_t EffectiveModResolution = 1;
    uint8_t ThemeChoice = 0;
    uint8_t PreviousThemeChoice = 0;
    uint8_t DefaultTheme = 0;
    bool AutoMapNRPN = false;
    // Programs travel as chunks in banks and program files.
    bool ProgramsAreChunks = true;
    PluginStateRecord ControllerState;
    std::unique_ptr<TParamCtrlMap> CtrlMap;
    float MsPerTick = 0;
    // Opaque hooks for the GUI's controller dialog and quick-help window.
    std::shared_ptr<void> ControllerDialog;
    std::shared_ptr<void> QuickHelpWindow;

protected:
    // Runs 1000 and 1001 on the GUI thread.
    void HandlePostBack(const PostBackRequest& Request);
    TPostBackHandler Handler() { return TPostBackHandler::Of<&TDSPBasePlugin::HandlePostBack>(this); }
    int32_t EffectiveResetMode() const;
    // Where value Index of Program lives (the program-independent value, or the program's).
    float* ValueSlot(int32_t Program, int32_t Index);
    const float* ValueSlot(int32_t Program, int32_t Index) const;

private:
    // The values step of a block whose word says so: the queue drained, or every value re-read.
    void ApplyPendingValues();
    struct ParsedProgram;
    struct ParsedCardChunk;
    ParsedProgram ParseProgramChunk(TStream& Stream, bool Report);
    void ApplyProgram(int32_t Program, const ParsedProgram& Parsed);
    bool CommitBankBytes(const std::string& Path, const std::vector<uint8_t>& Bytes);
};

// RAII brackets around BeginLoad/EndLoad and Lock/Unlock.
namespace cards {
class LoadBracket {
public:
    explicit LoadBracket(TDSPBasePlugin& card) : card_(card) { card_.BeginLoad(); }
    ~LoadBracket() { card_.EndLoad(); }
    LoadBracket(const LoadBracket&) = delete;
    LoadBracket& operator=(const LoadBracket&) = delete;

private:
    TDSPBasePlugin& card_;
};
// A card made aside is locked by no one until the rack adds it.
class PluginLock {
public:
    explicit PluginLock(TDSPBasePlugin& card) : card_(card.Aside.load(std::memory_order_acquire) ? nullptr : &card)
    {
        if (card_) card_->Lock();
    }
    ~PluginLock()
    {
        if (card_) card_->Unlock();
    }
    PluginLock(const PluginLock&) = delete;
    PluginLock& operator=(const PluginLock&) = delete;

private:
    TDSPBasePlugin* card_;
};
} // namespace cards

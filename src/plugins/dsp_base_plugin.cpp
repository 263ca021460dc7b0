/*
 * Keeps a card's parameter values per program and carries each change to the card's DSP state. A
 * value is stored normalized (0..1) in the slot that ValueSlot picks; ParameterChanged then runs
 * either at once under the plug-in lock or, while blocks render, from a queue of indices that
 * ApplyPendingValues drains at the next block. ParametersDirty asks for a full re-read instead,
 * after a program change or a queue overflow. Full updates run between BeginUpdate and EndUpdate,
 * which also reset the controllers as the reset mode says. The rest fills the controller map and
 * mixes blocks of SamplesPerMs frames, with stereo interleaved.
 */
#include "plugins/dsp_base_plugin.h"

#include <cmath>
#include <filesystem>
#include <random>

#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/hot_code.h"

using fnd::DataPath;
using fnd::IncludeSlash;
using fnd::TrimBlanks;

namespace cards {
// The reset mode for cards whose own ResetCCMode is 0; see EffectiveResetMode.
std::atomic<int32_t> GlobalResetCCMode{0};
std::atomic<int32_t> LiveRenders{0};
} // namespace cards

namespace {
// UpdateAllParameters skips these two indices, so a program change or full re-read does not call
// ParameterChanged for mute and solo.
constexpr int32_t kMuteParameter = 2;
constexpr int32_t kSoloParameter = 3;
constexpr int32_t kMidiChannels = 16;

// NaN fails every comparison, so the negated test catches it where a plain v < 0 would let it
// through into a slot.
float ClampNormalized(float v)
{
    if (!(v >= 0)) return 0; // also NaN
    return v > 1 ? 1.0f : v;
}

std::mt19937& RandomGenerator()
{
    static std::mt19937 generator;
    return generator;
}
} // namespace

TDSPBasePlugin::TDSPBasePlugin() : CtrlMap(std::make_unique<TParamCtrlMap>(this))
{
    InitPluginStateRecord(ControllerState);
    CreateAllProgramData();
}

TDSPBasePlugin::~TDSPBasePlugin()
{
    // Pending requests go first, so none can reach HandlePostBack on a dying card. The windows go
    // before the program data and the map, and the parameter infos are released last.
    CancelPostBacks(Handler());
    ControllerDialog.reset();
    QuickHelpWindow.reset();
    FreeAllProgramData();
    CtrlMap.reset();
    SetParamInfoCount(0);
}

void TDSPBasePlugin::HandlePostBack(const PostBackRequest& Request)
{
    if (Request.Code == cards::kRefreshRequest)
        RefreshHook();
    else if (Request.Code == cards::kProgramsChangedRequest)
        ProgramsChangedHook();
}

void TDSPBasePlugin::PostRefresh() { PostBack(cards::kRefreshRequest, nullptr, 0, 0, Handler()); }
void TDSPBasePlugin::PostProgramsChanged() { PostBack(cards::kProgramsChangedRequest, nullptr, 0, 0, Handler()); }

// A single program with a non-blank name leaves the whole bank as it is; otherwise only program 0
// is named.
void TDSPBasePlugin::NameDefaultProgram()
{
    for (const auto& p : Programs)
        if (!TrimBlanks(p.Name).empty()) return;
    if (!Programs.empty()) Programs[0].Name = "Default";
}

void TDSPBasePlugin::SetUniqueId(char C1, char C2, char C3, char C4)
{
    UniqueIDChars[0] = C1;
    UniqueIDChars[1] = C2;
    UniqueIDChars[2] = C3;
    UniqueIDChars[3] = C4;
    UniqueID = FourCC(C1, C2, C3, C4);
    BuildDescriptorKey();
}

// The parameter infos are acquired and released under this key, so EffectName and the ID must be
// final before SetParamInfoCount attaches any; a key changed in between would release a different
// entry. Called from a constructor, typeid yields the class whose constructor is running, not the
// most derived one.
void TDSPBasePlugin::BuildDescriptorKey()
{
    DescriptorKey = "abcde" + EffectName + std::to_string(UniqueID) + typeid(*this).name();
}

void TDSPBasePlugin::SetParameterCount(int32_t N)
{
    ParameterCount = N;
    LegacyParameterCount = N;
}

void TDSPBasePlugin::SetParamInfoCount(int32_t N)
{
    if (N > 0) {
        // The last argument is true only when this card holds no infos yet; a change from one
        // non-zero count to another passes false.
        ParamInfos = ParamsInfoManager().Acquire(DescriptorKey, N, AttachedInfoCount == 0);
    } else {
        if (ParamInfos) ParamsInfoManager().Release(DescriptorKey);
        ParamInfos.reset();
        N = 0;
    }
    // Even a resize wipes every state, so the values need ResetValuesToDefaults or a load
    // afterwards. A negative N has become 0 by now.
    ParamStates.assign(size_t(N), TParamState{});
    AttachedInfoCount = N;
}

// Fills only ParamStates: the live slots of program-independent parameters and the template
// InitPrograms copies into each program. No ParameterChanged follows.
void TDSPBasePlugin::ResetValuesToDefaults()
{
    for (int32_t i = 0; i < AttachedInfoCount; ++i)
        cards::StoreValue(ParamStates[size_t(i)].Value, ParamInfo(i).DefaultValue);
}

int16_t TDSPBasePlugin::GetParameterKind(int32_t Index) const
{
    return ValidParameter(Index) ? ParamInfo(Index).Kind : int16_t(0);
}

// The one place that decides where a value lives. A program-independent parameter has a single
// slot in ParamStates, found even when Program is invalid; the others live in their program's
// Values. Null means a bad index, a bad program or a Values array too short for the index, and
// callers must test for it.
TLV_HOT float* TDSPBasePlugin::ValueSlot(int32_t Program, int32_t Index)
{
    if (!ValidParameter(Index)) return nullptr;
    if (ParamInfo(Index).ProgramIndependent) return &ParamStates[size_t(Index)].Value;
    if (!ValidProgram(Program) || size_t(Index) >= Programs[size_t(Program)].Values.size()) return nullptr;
    return &Programs[size_t(Program)].Values[size_t(Index)];
}

TLV_HOT const float* TDSPBasePlugin::ValueSlot(int32_t Program, int32_t Index) const
{
    return const_cast<TDSPBasePlugin*>(this)->ValueSlot(Program, Index);
}

float TDSPBasePlugin::GetParameterNormalized(int32_t Index) const
{
    const float* v = ValueSlot(CurrentProgram, Index);
    return v ? cards::LoadValue(*v) : 0.0f;
}

// Scales the stored value to the parameter's range: with Min 20 and Max 220, a stored 0.25 reads
// as 20 + 200 * 0.25 = 70. A bad index gives 0, a missing program slot gives Min.
float TDSPBasePlugin::GetParameter(int32_t Index) const
{
    if (!ValidParameter(Index)) return 0;
    const TParamInfo& info = ParamInfo(Index);
    return info.Min + (info.Max - info.Min) * GetParameterNormalized(Index);
}

int32_t TDSPBasePlugin::GetParameterInt(int32_t Index) const { return RoundF(GetParameter(Index)); }

// The inverse of GetParameter: 70 in a range of 20..220 is stored as 50 / 200 = 0.25, and 300 is
// first cut to 220 and stored as 1.
void TDSPBasePlugin::SetParameter(int32_t Index, float Value)
{
    if (!ValidParameter(Index)) return;
    const TParamInfo& info = ParamInfo(Index);
    if (!(Value >= info.Min)) Value = info.Min; // NaN to the bottom as well
    if (Value > info.Max) Value = info.Max;
    SetParameterNormalized(Index, (Value - info.Min) / (info.Max - info.Min));
}

// The value is stored before anything is announced, because the queue carries only the index and
// the block reads the slot when it gets there. Changes made on the render thread itself, or to a
// card still set aside, skip the queue and are applied directly.
void TDSPBasePlugin::SetParameterNormalized(int32_t Index, float Value)
{
    float* slot = ValueSlot(CurrentProgram, Index);
    if (!slot) return;
    cards::StoreValue(*slot, ClampNormalized(Value));
    // While blocks run the window never takes the lock a block holds: the card applies the
    // value itself at its next block, or all its values if the queue is full.
    if (!cards::OnRenderThread && cards::LiveRenders.load(std::memory_order_acquire) > 0 &&
        !Aside.load(std::memory_order_acquire)) {
        PostParameterChange(Index);
        return;
    }
    // Applied under the lock (of a card in the rack), so a change never recomputes DSP state in mid-block.
    cards::PluginLock lock(*this);
    ParameterChanged(Index);
}

void TDSPBasePlugin::PostParameterChange(int32_t Index)
{
    // A full queue has the block re-read every value; the flag marks the step itself.
    if (!ParameterChanges.Post(Index))
        ParametersDirty.store(true, std::memory_order_release);
    else
        MarkBlockPending(cards::kValuesPending);
}

void TDSPBasePlugin::ApplyPendingValues()
{
    // Cleared before the look: what is posted after it marks the next block again.
    BlockPending.fetch_and(~cards::kValuesPending, std::memory_order_acquire);
    // The queue goes before the dirty flag, so a full re-read comes last and has the final say.
    if (ParameterChanges.Pending()) ApplyPostedChanges();
    // A plain read first: the exchange's locked write is wanted only when the flag is set.
    if (ParametersDirty.load(std::memory_order_acquire) && ParametersDirty.exchange(false)) UpdateAllParameters();
}

void TDSPBasePlugin::ApplyPostedChanges()
{
    // A full re-read follows anyway when the queue overflowed.
    const bool all = ParametersDirty.load(std::memory_order_acquire);
    // The queue is emptied even when a full re-read follows; entries left behind would be applied
    // a second time at a later block.
    ParameterChanges.Drain([this, all](int32_t Index) {
        if (!all) ParameterChanged(Index);
    });
}

void TDSPBasePlugin::RandomizeParameters(int32_t First, int32_t Count, float Centre, float Amount)
{
    // The generator is shared by all cards and reseeded for each run, so two runs do not repeat
    // the same values.
    RandomGenerator().seed(std::random_device{}());
    for (int32_t i = First; i < First + Count; ++i)
        RandomizeParameter(i, Centre, Amount);
}

// Centre and Amount are in normalized units. With Centre 0.5 and Amount 0.2 the result lies in
// 0.3..0.7; r = 0.75 gives 0.5 + 0.2 * 0.5 = 0.6. What falls outside 0..1 is clamped, so a wide
// Amount piles values up at the ends.
void TDSPBasePlugin::RandomizeParameter(int32_t Index, float Centre, float Amount)
{
    const float r = std::uniform_real_distribution<float>(0.0f, 1.0f)(RandomGenerator());
    SetParameterNormalized(Index, ClampNormalized(Centre + Amount * (2 * r - 1)));
}

void TDSPBasePlugin::UpdateAllParameters()
{
    BeginUpdate(true);
    // EndUpdate has to run on both paths, or UpdateCount would stay raised after an exception. The
    // lock's scope ends with the try block, so it is released before EndUpdate takes it again for
    // its own step.
    try {
        cards::PluginLock lock(*this);
        for (int32_t i = 0; i < ParameterCount; ++i)
            if (i != kMuteParameter && i != kSoloParameter) ParameterChanged(i);
    } catch (...) {
        EndUpdate(true);
        throw;
    }
    EndUpdate(true);
}

void TDSPBasePlugin::PrepareFirstBlock()
{
    // The exchange clears the flag, so the first block does not repeat the same full update.
    if (ParametersDirty.exchange(false)) UpdateAllParameters();
}

void TDSPBasePlugin::ClearPrograms() { Programs.clear(); }

// Gives every program the values now in ParamStates, overwriting what it held, so the defaults
// must be in place first. Names survive unless ClearNames is set. Indices beyond ParamStates get
// 0.
void TDSPBasePlugin::InitPrograms(bool ClearNames)
{
    cards::PluginLock lock(*this);
    Programs.resize(size_t(std::max(ProgramCount, 0)));
    for (auto& p : Programs) {
        p.Values.resize(size_t(std::max(ParameterCount, 0)));
        for (size_t i = 0; i < p.Values.size(); ++i)
            p.Values[i] = i < ParamStates.size() ? ParamStates[i].Value : 0.0f;
        if (ClearNames) p.Name.clear();
    }
}

void TDSPBasePlugin::SetProgram(int32_t P)
{
    // Hosts, MIDI and controller 118 may send any number: one outside the bank is ignored.
    if (P < 0 || P >= ProgramCount || !ValidProgram(P)) return;
    CurrentProgram = int16_t(P);
    // The flag leaves the re-read to ApplyPendingValues or PrepareFirstBlock. Inside a load the
    // values are also applied right here, since the code that follows may rely on them; outside
    // one only a window refresh is posted.
    ParametersDirty = true;
    if (LoadCount > 0)
        UpdateAllParameters();
    else
        PostRefresh();
}

void TDSPBasePlugin::SetProgramName(int32_t Index, const std::string& Name)
{
    if (ValidProgram(Index)) Programs[size_t(Index)].Name = Name;
}

std::string TDSPBasePlugin::GetProgramName(int32_t Index) const
{
    return ValidProgram(Index) ? Programs[size_t(Index)].Name : std::string();
}

std::string TDSPBasePlugin::GetDataFolder() const
{
    const std::string root = TrimBlanks(DataPath(""));
    if (root.empty()) return {}; // no data folder: the card keeps no files
    std::string folder = IncludeSlash(root) + "data/";
    std::error_code ec;
    // The error-code overload keeps a failed creation from throwing. The path is returned either
    // way, so callers still have to handle files that cannot be opened.
    std::filesystem::create_directories(folder, ec);
    return folder;
}

// The card's own mode wins unless it is 0. Mode 1 resets the controllers in BeginUpdate, mode 2 in
// EndUpdate, and other values reset at neither point.
int32_t TDSPBasePlugin::EffectiveResetMode() const
{
    return ResetCCMode != 0 ? ResetCCMode : cards::GlobalResetCCMode.load();
}

void TDSPBasePlugin::BeginUpdate(bool FullUpdate)
{
    // The editor reads the count on the window thread while a program change in the block
    // brackets itself.
    std::atomic_ref<int32_t>(UpdateCount).fetch_add(1, std::memory_order_relaxed);
    // Mode 1 resets before the new values are applied, so ParameterChanged already sees the reset
    // controllers.
    if (EffectiveResetMode() == 1) ResetAllControllers();
}

void TDSPBasePlugin::EndUpdate(bool FullUpdate)
{
    // Lowered before the calls below, so at the outermost level they find the bracket already
    // closed.
    std::atomic_ref<int32_t>(UpdateCount).fetch_sub(1, std::memory_order_relaxed);
    {
        cards::PluginLock lock(*this);
        ProgramDataChanged();
    }
    if (EffectiveResetMode() == 2) ResetAllControllers();
    RequestEditorRebuild();
}

// Entries carry the 0-based index, for example "3-Strings"; an unnamed program shows as "3-".
void TDSPBasePlugin::FillProgramList(std::vector<std::string>& List) const
{
    List.clear();
    for (size_t i = 0; i < Programs.size(); ++i)
        List.push_back(std::to_string(i) + "-" + TrimBlanks(Programs[i].Name));
}

// Appends to the list without clearing it, unlike FillProgramList.
void TDSPBasePlugin::FillBankList(std::vector<std::string>& List) const { List.push_back("0-" + BankName); }

// Changes the stored value only; ParameterChanged is not called, even when Program is the current
// one. DefaultValue is already normalized, so it is stored without scaling.
void TDSPBasePlugin::ResetParameterInProgram(int32_t Program, int32_t Index)
{
    cards::PluginLock lock(*this);
    if (float* v = ValueSlot(Program, Index)) cards::StoreValue(*v, ParamInfo(Index).DefaultValue);
}

// The lock is held across the whole loop, so no block runs between two resets. ResetParameter and
// SetParameterNormalized take it again, so it must stay recursive. The program's data is rebuilt
// last, from the finished values.
void TDSPBasePlugin::ResetAllParameters()
{
    cards::PluginLock lock(*this);
    for (int32_t i = 0; i < ParameterCount; ++i)
        ResetParameter(i);
    ProgramLoaded(CurrentProgram, true);
}

void TDSPBasePlugin::ResetParameterRange(int32_t First, int32_t Count)
{
    cards::PluginLock lock(*this);
    for (int32_t i = First; i < First + Count; ++i)
        ResetParameter(i);
}

void TDSPBasePlugin::ResetParameter(int32_t Index)
{
    cards::PluginLock lock(*this);
    if (ValidParameter(Index)) SetParameterNormalized(Index, ParamInfo(Index).DefaultValue);
}

// Walks the fixed kProgramCount, not ProgramCount, and FreeAllProgramData does the same, so every
// slot created is also freed when ProgramCount has changed in between.
void TDSPBasePlugin::CreateAllProgramData()
{
    for (int32_t i = 0; i < cards::kProgramCount; ++i)
        CreateProgramData(i);
}

void TDSPBasePlugin::FreeAllProgramData()
{
    for (int32_t i = 0; i < cards::kProgramCount; ++i)
        FreeProgramData(i);
}

// The old data is freed before the new is created for the same slot. Notify is false when
// AllProgramsLoaded works through the bank, so the change is announced once at the end and not per
// program.
void TDSPBasePlugin::ProgramLoaded(int32_t Program, bool Notify)
{
    FreeProgramData(Program);
    CreateProgramData(Program);
    if (Notify) ProgramDataChanged();
}

void TDSPBasePlugin::AllProgramsLoaded()
{
    for (int32_t i = 0; i < ProgramCount; ++i)
        ProgramLoaded(i, false);
    ProgramDataChanged();
}

// Refreshes the converted value from the raw one, which must be stored before the call. With kind
// 1 a raw 0.75 becomes 0.5; with kind 2 it becomes 0 dB, a gain of 1. The state is one record per
// card, so Channel plays no part here.
void TDSPBasePlugin::ControllerChanged(int32_t Channel, int32_t Controller)
{
    if (!ControllerConversionOn.load(std::memory_order_relaxed)) return;
    if (Controller < 0 || Controller >= cards::kControllerCount) return;
    ControllerState.Converted[Controller] =
        ConvertControllerValue(ControllerState.ConversionKind[Controller], ControllerState.Raw[Controller]);
}

void TDSPBasePlugin::ResetModulation(int32_t Channel)
{
    InitPluginStateRecord(ControllerState);
    // With the switch off, ControllerChanged returns before it writes, so the converted values
    // stay as InitPluginStateRecord left them.
    ControllerConversionOn = false;
    for (int32_t c = 0; c < cards::kControllerCount; ++c)
        ControllerChanged(Channel, c);
    ControllerConversionOn = true;
}

void TDSPBasePlugin::ResetAllControllers()
{
    // Held over all sixteen channels, so a block never meets a half-finished reset.
    cards::PluginLock lock(*this);
    for (int32_t ch = 0; ch < kMidiChannels; ++ch)
        ResetModulation(ch);
}

std::string TDSPBasePlugin::GetInputName(int32_t Port, int32_t Connection) const
{
    return "Input " + std::to_string(Port) + ":" + std::to_string(Connection);
}

void TDSPBasePlugin::ShowControllerMap() {}

// Reads any program in the parameter's own units, rounded to an integer; the normalized variant
// returns the stored 0..1 value.
int32_t TDSPBasePlugin::GetProgramParameter(int32_t Program, int32_t Index) const
{
    if (!ValidParameter(Index)) return 0;
    const TParamInfo& info = ParamInfo(Index);
    return RoundF(info.Min + (info.Max - info.Min) * GetProgramParameterNormalized(Program, Index));
}

float TDSPBasePlugin::GetProgramParameterNormalized(int32_t Program, int32_t Index) const
{
    const float* v = ValueSlot(Program, Index);
    return v ? cards::LoadValue(*v) : 0.0f;
}

void TDSPBasePlugin::SetProgramParameter(int32_t Program, int32_t Index, float Value)
{
    float* v = ValueSlot(Program, Index);
    if (!v) return;
    const TParamInfo& info = ParamInfo(Index);
    ClampF(Value, info.Min, info.Max);
    cards::StoreValue(*v, (Value - info.Min) / (info.Max - info.Min));
}

void TDSPBasePlugin::IncProgramParameter(int32_t Program, int32_t Index, int32_t Amount)
{
    if (!ValidParameter(Index)) return;
    const TParamInfo& info = ParamInfo(Index);
    // Stops at the rounded limits without wrapping: with a range of 0..10, 9 plus 4 gives 10.
    const int32_t v = std::clamp(GetProgramParameter(Program, Index) + Amount, RoundF(info.Min), RoundF(info.Max));
    SetProgramParameter(Program, Index, float(v));
}

// Copying 3 values from 10 to 11 moves 12 to 13, then 11 to 12, then 10 to 11; the other order
// would spread value 10 over all three. Pairs with an invalid index are skipped and the rest still
// copied. No ParameterChanged is called.
void TDSPBasePlugin::CopyProgramParameters(int32_t Program, int32_t Source, int32_t Count, int32_t Destination)
{
    cards::PluginLock lock(*this);
    // Last first, so a run copied onto a later overlapping run reads its sources intact.
    for (int32_t k = Count - 1; k >= 0; --k) {
        const int32_t src = Source + k, dst = Destination + k;
        if (!ValidParameter(src) || !ValidParameter(dst)) continue;
        if (ParamInfo(dst).ProgramIndependent)
            cards::StoreValue(ParamStates[size_t(dst)].Value, cards::LoadValue(ParamStates[size_t(src)].Value));
        else if (ValidProgram(Program) && size_t(std::max(src, dst)) < Programs[size_t(Program)].Values.size()) {
            auto& values = Programs[size_t(Program)].Values;
            cards::StoreValue(values[size_t(dst)], cards::LoadValue(values[size_t(src)]));
        }
    }
}

void TDSPBasePlugin::BeginLoad()
{
    // A card the rack has not added yet is run by no block: its bank loads (file work and all)
    // with the lock left free.
    if (LoadCount == 0) LoadLocks = !Aside.load(std::memory_order_acquire);
    // LoadLocks is decided by the outermost load only, so each EndLoad does what its BeginLoad did
    // even if Aside changes meanwhile. Nested loads lock once per level and need the same number
    // of EndLoad calls.
    if (LoadLocks) Lock();
    ++LoadCount;
}

void TDSPBasePlugin::EndLoad()
{
    // Lowered while the lock is still held, since LoadCount has no other protection.
    --LoadCount;
    if (LoadLocks) Unlock();
}

// A unit value of 1 means the time is in ticks, anything else milliseconds. At 48 samples per ms,
// a time of 10 gives 480 samples, or 2400 in ticks of 5 ms.
int32_t TDSPBasePlugin::ParameterToSamples(int32_t TimeIndex, int32_t UnitIndex) const
{
    const float samplesPerMs = float(Info->SamplesPerMs);
    const float t = GetParameter(TimeIndex);
    return RoundF(GetParameterInt(UnitIndex) == 1 ? t * MsPerTick * samplesPerMs : t * samplesPerMs);
}

// ---- controller map operations ----

void TDSPBasePlugin::ResetControllerMap()
{
    // Emptied first, so the defaults are numbered from a map with all numbers free. The update
    // bracket also resets the controllers in modes 1 and 2 and asks for an editor rebuild.
    CtrlMap->Clear();
    BeginUpdate(false);
    DefaultControllerMap();
    EndUpdate(false);
}

void TDSPBasePlugin::DefaultControllerMap() { DefaultNRPNMap(); }

void TDSPBasePlugin::DefaultNRPNMap()
{
    if (AutoMapNRPN)
        MapParameterRange(cards::kKindNRPN, cards::kTargetParameter, cards::kFirstOwnParameter, ParameterCount - 1);
}

// End is exclusive: First 4 and End 7 map parameters 4, 5 and 6. Each takes the next free number
// of Kind, found anew after every addition. When the numbers run out the remaining parameters stay
// unmapped, and the loop breaks rather than returns so that the map's EndUpdate still runs.
void TDSPBasePlugin::MapParameterRange(int32_t Kind, uint8_t TargetKind, int32_t First, int32_t End)
{
    CtrlMap->BeginUpdate();
    for (int32_t i = First; i < End; ++i) {
        const int32_t n = CtrlMap->FirstFreeNumber(Kind);
        if (n < 0) break;
        CtrlMap->AddMapping(Kind, TargetKind, n, i);
    }
    CtrlMap->EndUpdate();
}

void TDSPBasePlugin::MapParameterToNRPN(int32_t Index)
{
    const int32_t n = CtrlMap->FirstFreeNumber(cards::kKindNRPN);
    if (n >= 0) CtrlMap->AddMapping(cards::kKindNRPN, cards::kTargetParameter, n, Index);
}

void TDSPBasePlugin::ResetControllerMapToDefaults()
{
    // Closed before the map is cleared, because the rows of a controller-map window hold pointers
    // to map entries.
    ControllerDialog.reset();
    ResetControllerMap();
    ControllerMapChanged();
}

// ---- block mixing ----

void TDSPBasePlugin::AddBuffer(const float* Source, float* Destination) const
{
    // One block is one millisecond of frames, so at 48 samples per ms both buffers need 48 floats.
    // The Add methods mix into Destination, which must hold valid samples beforehand.
    const int32_t n = Info->SamplesPerMs;
    for (int32_t i = 0; i < n; ++i)
        Destination[i] += Source[i];
}

void TDSPBasePlugin::AddBufferScaled(const float* Source, float* Destination, float Gain) const
{
    const int32_t n = Info->SamplesPerMs;
    for (int32_t i = 0; i < n; ++i)
        Destination[i] += Gain * Source[i];
}

void TDSPBasePlugin::AddStereoBuffer(const float* Source, float* Destination) const
{
    // Interleaved stereo has two floats per frame, so 96 at 48 samples per ms.
    const int32_t n = 2 * Info->SamplesPerMs;
    for (int32_t i = 0; i < n; ++i)
        Destination[i] += Source[i];
}

// Both sides get the same amount: a sample of 0.8 at Gain 0.5 adds 0.4 to the left and to the
// right.
void TDSPBasePlugin::AddMonoToStereo(const float* Source, float* Destination, float Gain) const
{
    const int32_t n = Info->SamplesPerMs;
    for (int32_t i = 0; i < n; ++i) {
        const float v = Gain * Source[i];
        Destination[2 * i] += v;
        Destination[2 * i + 1] += v;
    }
}

void TDSPBasePlugin::AddMonoToStereoRamp(const float* Source, float* Destination, float StartGain, float EndGain) const
{
    const int32_t n = Info->SamplesPerMs;
    // The ramp stops one step short of EndGain: from 0 to 1 over 48 frames the last gain is 47/48.
    // A next block that starts at EndGain continues evenly, without playing the same gain twice.
    const float step = (EndGain - StartGain) / float(n);
    // __restrict promises the compiler that the two buffers do not overlap; passing overlapping
    // ones is undefined behaviour.
    const float* __restrict src = Source;
    float* __restrict dst = Destination;
    // The gain from its index, not accumulated: no drift, and the loop vectorises.
    for (int32_t i = 0; i < n; ++i) {
        const float v = (StartGain + step * float(i)) * src[i];
        dst[2 * i] += v;
        dst[2 * i + 1] += v;
    }
}

// Overwrites Destination instead of adding, so it can start a mix in a buffer that was not
// cleared.
void TDSPBasePlugin::SetMonoToStereo(const float* Source, float* Destination, float Gain) const
{
    const int32_t n = Info->SamplesPerMs;
    for (int32_t i = 0; i < n; ++i)
        Destination[2 * i] = Destination[2 * i + 1] = Gain * Source[i];
}

void TDSPBasePlugin::SetMonoToStereoRamp(const float* Source, float* Destination, float StartGain, float EndGain) const
{
    const int32_t n = Info->SamplesPerMs;
    const float step = (EndGain - StartGain) / float(n);
    const float* __restrict src = Source;
    float* __restrict dst = Destination;
    for (int32_t i = 0; i < n; ++i)
        dst[2 * i] = dst[2 * i + 1] = (StartGain + step * float(i)) * src[i];
}

// Moves each element of State part of the way to its target: from 0 towards 1 with Coefficient
// 0.25 it reaches 0.25, then 0.4375 on the next call. The elements are smoothed separately from
// call to call, so State must persist between blocks.
void TDSPBasePlugin::SmoothBuffer(float* State, const float* Target, float Coefficient) const
{
    const int32_t n = Info->SamplesPerMs;
    for (int32_t i = 0; i < n; ++i)
        State[i] += Coefficient * (Target[i] - State[i]);
}

void TDSPBasePlugin::AddMonoPairToStereo(float* Destination, const float* Left, const float* Right) const
{
    const int32_t n = Info->SamplesPerMs;
    for (int32_t i = 0; i < n; ++i) {
        Destination[2 * i] += Left[i];
        Destination[2 * i + 1] += Right[i];
    }
}

// Splits interleaved frames into two buffers and adds them there, the reverse of
// AddMonoPairToStereo.
void TDSPBasePlugin::AddStereoToMonoPair(const float* Source, float* Left, float* Right) const
{
    const int32_t n = Info->SamplesPerMs;
    for (int32_t i = 0; i < n; ++i) {
        Left[i] += Source[2 * i];
        Right[i] += Source[2 * i + 1];
    }
}

void TDSPBasePlugin::AddStereoToMonoPairScaled(const float* Source, float* Left, float* Right, float Gain) const
{
    const int32_t n = Info->SamplesPerMs;
    const float* __restrict src = Source;
    float* __restrict left = Left;
    float* __restrict right = Right;
    for (int32_t i = 0; i < n; ++i) {
        left[i] += Gain * src[2 * i];
        right[i] += Gain * src[2 * i + 1];
    }
}

// Works in place. Left and Right must be separate buffers; the same one passed twice would get the
// gain squared.
void TDSPBasePlugin::ScaleMonoPair(float* Left, float* Right, float Gain) const
{
    const int32_t n = Info->SamplesPerMs;
    for (int32_t i = 0; i < n; ++i) {
        Left[i] *= Gain;
        Right[i] *= Gain;
    }
}

/*
 * Keeps the voices of a synth card on one bank and program of a sampler. A selection change
 * reaches the players in ApplySource, which hands it to them when SourcePending is set and
 * publishes a copy for voices built outside the card lock. While live blocks run the card, outside
 * callers leave reselects and zone notices in atomics, and FlushMidiQueue takes them before the
 * queued MIDI. A bank the card owns comes in through LoadBankFile, from the menu or from a post
 * back after a state is read, and ends in ReloadSource. The rest stores the bank's name, fills the
 * modulation record and supplies display names.
 */
#include "sampler/sampler_card_base.h"

#include <algorithm>
#include <filesystem>

#include "dsp/param_name_tables.h"
#include "audiofiles/audio_files_history.h"
#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/global_section.h"
#include "foundation/hot_code.h"
#include "foundation/post_back.h"
#include "foundation/stream_helpers.h"
#include "plugins/menu_items.h"
#include "plugins/param_display.h"
#include "plugins/param_info.h"
#include "platform/user_interface.h"
#include "sampler/instrument_player.h"
#include "sampler/sampler.h"

namespace {

constexpr size_t kDisplayLength = 20;
// Written after the settings tag. ReadSettings reads past it without comparing, so a new number
// alone changes nothing on load.
constexpr int16_t kSettingsVersion = 1;
// Opcodes a host asks names and lists with while program changes select presets.
constexpr int32_t kAskBankName = 8042, kAskPresetName = 8043, kAskBankList = 8044, kAskProgramList = 8045;

// Counts bytes: a 26-byte name keeps its first 20, and a shorter or empty one passes unchanged.
std::string Cut(const std::string& text) { return text.substr(0, kDisplayLength); }

bool ReadsEmpty(const std::string& text) { return fnd::LowerCase(fnd::TrimBlanks(text)) == "empty"; }

// ReadChunk posts with this handler and the destructor cancels with it, so both must build it the
// same way.
TPostBackHandler LoadHandler(TSCSamplerBase* card)
{
    return TPostBackHandler::Of<&TSCSamplerBase::HandlePostBack>(card);
}

} // namespace

// ---- voice ----

TSamplerVoice::TSamplerVoice(std::unique_ptr<TDSPSamplerControl> player) : Player(std::move(player))
{
    // The player keeps a raw pointer into this voice, so the voice must stay at its address while
    // the player uses it.
    Player->NoteRecord = &Note;
}

void TSamplerVoice::SetInfo(TDSPRateInfo& Record)
{
    TVORNVoice::SetInfo(Record);
    Player->SetInfo(Record);
}

void TSamplerVoice::Reset()
{
    TVORNVoice::Reset();
    Player->EndNote();
}

void TSamplerVoice::Release()
{
    // Taken before the inherited call, so the player gets the frame the release was asked for
    // whatever that call does to ReleaseFrame.
    const int32_t frame = ReleaseFrame;
    TVORNVoice::Release();
    Player->NoteOff(frame);
}

void TSamplerVoice::NoteStart()
{
    TVORNVoice::NoteStart();
    // The player sees this record through NoteRecord, so key and velocity must be in it before
    // StartNote.
    Note.Key = NoteInfo.Key;
    Note.Velocity = NoteInfo.MidiVelocity;
    Player->ResetPlayState();
    Player->SetKey(NoteInfo.Key);
    Player->SetVelocity(NoteInfo.MidiVelocity);
    Player->SetPitch(float(NoteInfo.Key));
    // Depends on this note's KeyScale, so it is worked out anew at each start. A tracking of 0.5
    // goes in as 6.
    Player->KeyLevelFactor = VoiceTrackingFactor(Scaling->KeyLevelTracking * 12.0f, NoteInfo.KeyScale);
    Player->StartNote();
}

// ---- card ----

TSCSamplerBase::TSCSamplerBase()
{
    InitChannelParamsRecord(ChannelParams);
    Sampler = GlobalSampler();
    cards::PluginLock lock(*this);
    // Runs only while the sampler has no bank at all, so later cards on the same sampler do not
    // load the default again.
    if (Sampler && Sampler->Banks.Count() == 0) Sampler->LoadDefaultBank("SAMPLERBANKFX");
}

TSCSamplerBase::~TSCSamplerBase()
{
    // A load request still waiting would otherwise call into a destroyed card.
    CancelPostBacks(LoadHandler(this));
    if (OwnBankMode && OwnBankNumber > 0 && Sampler) Sampler->Banks.ReleaseBank(OwnBankNumber);
}

void TSCSamplerBase::Initialize()
{
    if (!Sampler) Sampler = GlobalSampler();
    // Measured first, so the pool the card starts with has room for the banks.
    PreparePlayers();
    Inherited::Initialize();
    // Set after the inherited call, so the card starts with 2 whatever that call left.
    // CurrentSelection reads each value other than 1 as 2.
    SourceMode = 2;
}

void TSCSamplerBase::PreparePlayers()
{
    if (!Sampler) return;
    // Live players are never grown here, under a lock a block would wait on: a pool with room
    // for the banks is built aside and taken at a block start.
    const TSamplerPlayRoom room = TDSPSamplerInstr::PrepareBanks(*Sampler);
    if (PlayRoom.Holds(room)) return;
    // Stored before the rebuild, because the players of the new voices are given this room.
    PlayRoom = room;
    RebuildPool();
}

void TSCSamplerBase::SetSampler(TSampler* sampler)
{
    {
        cards::PluginLock lock(*this);
        Sampler = sampler;
        // The players read the banks through their own pointer: none keeps the one it had.
        EachPlayer([sampler](TDSPSamplerControl& p) {
            p.Sampler = sampler;
            p.SourcePending = 1;
        });
        // Published before PreparePlayers, which may ask for a new pool whose voices start from
        // this copy.
        PublishSelection();
    }
    PreparePlayers();
}

TSCSamplerBase::VoiceSelection TSCSamplerBase::CurrentSelection() const
{
    VoiceSelection s;
    s.Bank = SelectedBank;
    s.Program = SelectedProgram;
    // This is -1 outside own-bank mode and 0 in own-bank mode with no bank loaded, so the two
    // cases stay apart.
    s.OwnBank = BankNumberForVoices();
    s.Percussion = Percussion;
    s.PresetMode = PresetMode;
    s.PresetByIndex = PresetByIndexMode;
    s.SourceMode = SourceMode == 1 ? 1 : 2;
    s.Sampler = Sampler;
    return s;
}

void TSCSamplerBase::PublishSelection()
{
    // The fields are copied before RequestLock is taken, so that lock covers one assignment.
    // Callers may already hold the card lock: the order is card lock, then RequestLock, and
    // SelectionForVoices takes one or the other, not both.
    const VoiceSelection s = CurrentSelection();
    const std::lock_guard lock(RequestLock);
    publishedSelection_ = s;
}

TSCSamplerBase::VoiceSelection TSCSamplerBase::SelectionForVoices()
{
    if (BlocksOwnPool()) {
        const std::lock_guard lock(RequestLock);
        return publishedSelection_;
    }
    cards::PluginLock lock(*this);
    return CurrentSelection();
}

// Visits the one Player of each filled slot. A card whose voices hold a second player has to
// override this, or SetSampler would leave that one on the old sampler.
void TSCSamplerBase::EachPlayer(const std::function<void(TDSPSamplerControl&)>& fn)
{
    for (int32_t i = 0; i < int32_t(Voices.size()); ++i)
        if (TSamplerVoice* v = SamplerVoice(i)) fn(*v->Player);
}

void TSCSamplerBase::ReloadSource()
{
    // Done before the card lock is taken, so measuring the banks and asking for a pool do not hold
    // up a block.
    PreparePlayers();
    cards::PluginLock lock(*this);
    ApplyProgramSelection();
    SourceChanged();
}

void TSCSamplerBase::SetStartPositionAll(float fraction)
{
    for (int32_t i = 0; i < int32_t(Voices.size()); ++i)
        if (TSamplerVoice* v = SamplerVoice(i)) v->Player->SetStartPosition(fraction);
}

void TSCSamplerBase::NotifySource(int32_t bank, int32_t program, int32_t value)
{
    // Compared with the selection at the moment the notice is taken. One that waited for a block
    // is dropped if the card has moved to another program since.
    if (bank != SelectedBank || program != SelectedProgram) return;
    for (int32_t i = 0; i < int32_t(Voices.size()); ++i)
        if (TSamplerVoice* v = SamplerVoice(i)) v->Player->SourceNotify(value);
}

bool TSCSamplerBase::SelectionLeftToBlock()
{
    // On false nothing was posted, and the caller has to apply the selection itself.
    if (!BlocksOwnPool()) return false;
    // The release store pairs with the acquire load in FlushMidiQueue: a block that sees the flag
    // also sees the selection written before it.
    ReselectPosted.store(true, std::memory_order_release);
    return true;
}

void TSCSamplerBase::ZoneChanged(int32_t Bank, int32_t Program, int32_t Value)
{
    if (!BlocksOwnPool()) {
        // No live block runs it; an export's render may, and takes the same lock.
        const std::lock_guard lock(GlobalSection);
        NotifySource(Bank, Program, Value);
        return;
    }
    // The cast to uint32_t and the mask stop a negative number from spilling into the fields above
    // it. Each number must fit in 16 signed bits to come back unchanged. Bank 2, program 5, value
    // 1 packs to 0x8000000200050001 with the top bit.
    const auto field = [](int32_t v, int shift) { return (uint64_t(uint32_t(v)) & 0xFFFFu) << shift; };
    // The top bit keeps a notice for bank 0, program 0, value 0 from looking like no notice. A
    // second notice replaces one not yet taken.
    zoneNotice_.store((uint64_t(1) << 63) | field(Bank, 32) | field(Program, 16) | field(Value, 0),
                      std::memory_order_release);
}

void TSCSamplerBase::TakeBanksChange()
{
    // With an own bank the voices play OwnBankNumber rather than the shared map, so a change of
    // the list is not followed.
    if (OwnBankMode) return;
    // Sounding notes are ended before the selection moves to what the changed banks offer.
    AllNotesOff(0);
    ApplyProgramSelection();
    SourceChanged();
    // From a block the rack posts it to the window thread.
    if (Host) Host->HostCallback(this, kHostBankChanged, 0, 0, 0, nullptr);
}

TLV_HOT void TSCSamplerBase::FlushMidiQueue()
{
    TakePostedBanksChange();
    // The plain load keeps the usual case, nothing posted, free of an atomic write; the exchange
    // then clears the flag. The BlocksOwnPool test keeps a call from outside a running card's
    // blocks from taking what was left for the next block.
    if (!BlocksOwnPool() && ReselectPosted.load(std::memory_order_acquire) && ReselectPosted.exchange(false))
        ApplyProgramSelection();
    // Comes after the reselect, so NotifySource compares the notice with the new selection.
    if (!BlocksOwnPool() && zoneNotice_.load(std::memory_order_relaxed) != 0)
        if (const uint64_t n = zoneNotice_.exchange(0, std::memory_order_acquire); n != 0) {
            // Going through int16_t restores the sign: a field of 0xFFFF comes back as -1.
            const auto field = [n](int shift) { return int32_t(int16_t(uint16_t(n >> shift))); };
            NotifySource(field(32), field(16), field(0));
        }
    // What the block selected last is what a pool built meanwhile starts from.
    if (cards::OnRenderThread) PublishSelection();
    // Last, so that queued notes start on the selection settled above.
    Inherited::FlushMidiQueue();
}

TLV_HOT void TSCSamplerBase::ApplySource()
{
    if (!SourcePending) return;
    // Cleared before the players are set, so a request raised further down, for instance in a
    // SourceApplied override, stands for the next call.
    SourcePending = 0;
    const int32_t n = BankNumberForVoices();
    for (int32_t i = 0; i < int32_t(Voices.size()); ++i) {
        TSamplerVoice* v = SamplerVoice(i);
        if (!v) continue;
        v->Player->TickCount = -1;
        v->Player->SetSource(SelectedBank, SelectedProgram, Percussion, n);
    }
    PublishSelection();
    SourceApplied();
}

void TSCSamplerBase::ReceiveMidi(const TCardMidiEvent& Event)
{
    {
        cards::PluginLock lock(*this);
        // Polyphony is settled first, so the source goes to the voices that will play this event.
        // The lock is let go before the inherited handling.
        ApplyPolyphony();
        ApplySource();
    }
    Inherited::ReceiveMidi(Event);
}

// ---- own bank ----

void TSCSamplerBase::LoadBankFile(const std::string& fileName)
{
    std::string name = fnd::TrimBlanks(fileName);
    // Returning here, or when the search below finds nothing, leaves the bank already loaded in
    // place.
    if (name.empty() || !Sampler) return;
    if (!std::filesystem::exists(name)) {
        name = LocateBankFile(name);
        if (name.empty()) return;
    }
    // Number, name and published copy change under one hold of the card lock, so its other holders
    // never see the number of one bank with the name of another.
    const auto own = [this](int32_t number, const std::string& file) {
        cards::PluginLock lock(*this);
        OwnBankNumber = number;
        BankFileName = file;
        PublishSelection();
    };
    try {
        // Notes stop before the old bank is released, so none is left playing from it.
        AllNotesOff(0);
        // The banks are the window thread's (blocks play their published copy): the file is read
        // without the card lock, so no block waits for the disk.
        if (OwnBankNumber > 0) Sampler->Banks.ReleaseBank(OwnBankNumber);
        const int32_t number = Sampler->Banks.AcquireBank(name);
        if (number <= 0) {
            // The old bank is already released at this point, so a failed load leaves the card
            // with number 0 and no name instead of a stale number.
            own(0, {});
            ShowInfoMessage("There was some problem opening the sampler bank: " + name);
        } else {
            own(number, name);
        }
    } catch (const EStreamError&) {
        own(0, {});
    }
    // Runs after a failure too, since the players must leave the released bank.
    ReloadSource();
}

// Tries the name as given, then DataFolder, then SamplerBanksFolder, and only then asks the user.
// An empty result tells the caller to stop.
std::string TSCSamplerBase::LocateBankFile(const std::string& name)
{
    if (std::filesystem::exists(name)) return name;
    for (const std::string& folder : {DataFolder, SamplerBanksFolder}) {
        if (folder.empty()) continue;
        const std::string found = FindFileInFolders(name, folder);
        // A result equal to the name counts as not found, as that path was tested at the top.
        if (found != name && std::filesystem::exists(found)) return found;
    }
    const std::string question =
        "Samplerbank \"" + fnd::ExtractFileName(name) + "\" cannot be found . " +
        "Either you do not have it on your disk , or it is not " +
        "in a path specified in your paths setup . Would you like to try to find it yourself ?";
    if (ShowMessageDialog(question, mtConfirmation, mbYesNo) == mrNo) return {};
    const std::string chosen = TSamplerBanks::BrowseBankFile();
    return !chosen.empty() && std::filesystem::exists(chosen) ? chosen : std::string();
}

void TSCSamplerBase::ClearBank()
{
    if (OwnBankNumber <= 0) {
        ShowInfoMessage("Cannot clear default bank.");
        return;
    }
    if (!ConfirmYesNo("Clear loaded bank?")) return;
    {
        cards::PluginLock lock(*this);
        // Same order as in LoadBankFile: notes off, bank released, then the number cleared and
        // published.
        AllNotesOff(0);
        if (Sampler) Sampler->Banks.ReleaseBank(OwnBankNumber);
        OwnBankNumber = 0;
        BankFileName.clear();
        PublishSelection();
    }
    ReloadSource();
}

void TSCSamplerBase::LoadBankClick()
{
    const std::string name = TSamplerBanks::BrowseBankFile();
    if (name.empty() || !std::filesystem::exists(name)) return;
    // Recorded before the load, so a file that then fails to open is in the history too.
    if (!SamplerHistoryFile.empty()) AddFileToHistory(name, SamplerHistoryFile);
    LoadBankFile(name);
}

void TSCSamplerBase::ReopenBankClick(const std::string& fileName)
{
    if (!SamplerHistoryFile.empty()) AddFileToHistory(fileName, SamplerHistoryFile);
    // No existence test here: LoadBankFile searches the folders for a file that has moved since.
    LoadBankFile(fileName);
}

void TSCSamplerBase::ShowBankInfo()
{
    ShowInfoMessage(BankFileName.empty() ? "Currently using default built in bank. Click load bank to load a Tolvane "
                                           "sampler bank into the plugin."
                                         : BankFileName);
}

void TSCSamplerBase::ShowLoadWarning()
{
    ShowInfoMessage("Try load SoundFonts only when all instances of the plugin are not playing any notes. A large "
                    "SoundFont being loaded while playing could cause unpredictable results.");
}

void TSCSamplerBase::FillOptionsMenu(TMenuItemModel& Menu)
{
    if (OwnBankMode) {
        cards::AddItem(Menu, "Load Soundfont...", [this] { LoadBankClick(); });
        const auto history = SamplerHistoryFile.empty() ? std::vector<files::HistoryMenuItem>()
                                                        : FillFileHistoryMenu(SamplerHistoryFile);
        if (!history.empty()) {
            TMenuItemModel& reopen = *cards::AddItem(Menu, "Re-Open");
            // The click comes after this loop is over, so the lambda keeps its own copy of the
            // path: the hint when there is one, else the caption.
            for (const auto& h : history)
                cards::AddItem(reopen, h.Caption,
                               [this, file = h.Hint.empty() ? h.Caption : h.Hint] { ReopenBankClick(file); });
        }
        cards::AddItem(Menu, "Clear SoundFont", [this] { ClearBank(); });
        cards::AddItem(Menu,
                       "Current Bank: " +
                           (BankFileName.empty() ? std::string("Default Bank") : fnd::ExtractFileName(BankFileName)),
                       [this] { ShowBankInfo(); });
        cards::AddItem(Menu, "Load Soundfont - WARNING", [] { ShowLoadWarning(); });
    }
    Inherited::FillOptionsMenu(Menu);
}

void TSCSamplerBase::HandlePostBack(const PostBackRequest& request)
{
    // The name is read when the request arrives, not when it was posted. If two states were read
    // in between, the later name is loaded, and a name cleared meanwhile loads nothing.
    if (request.Code == kLoadBankPostBack && !BankFileName.empty()) LoadBankFile(BankFileName);
}

// ---- state ----

int64_t TSCSamplerBase::WriteChunk(TStream& Stream, bool SingleProgram)
{
    const int64_t start = Stream.Position();
    Inherited::WriteChunk(Stream, SingleProgram);
    // A single-program chunk carries no bank name, and ReadChunk looks for one under the same
    // condition.
    if (OwnBankMode && !SingleProgram) {
        const std::string name = fnd::TrimBlanks(BankFileName);
        WriteTag(Stream, smp::kOwnBankTag);
        // The length is in bytes, with no terminator after the text: "a.sf2" writes 5 and five
        // bytes, an empty name writes 0 and nothing more.
        WriteInt32(Stream, int32_t(name.size()));
        Stream.WriteBuffer(name.data(), int64_t(name.size()));
    }
    return Stream.Position() - start;
}

int64_t TSCSamplerBase::ReadChunk(TStream& Stream, int64_t Size, bool SingleProgram)
{
    const int64_t start = Stream.Position();
    Inherited::ReadChunk(Stream, Size, SingleProgram);
    if (OwnBankMode && !SingleProgram && ReadTagIf(Stream, smp::kOwnBankTag)) {
        const int32_t n = ReadCount(Stream, 1, "bank file name");
        std::string name(size_t(n), '\0');
        Stream.ReadBuffer(name.data(), n);
        // Set before the bank is loaded, because the posted handler takes the name from this
        // field.
        BankFileName = name;
        // Banks load on the GUI thread, never in the thread that reads the state.
        if (!BankFileName.empty()) PostBack(kLoadBankPostBack, nullptr, 0, 0, LoadHandler(this));
    }
    return Stream.Position() - start;
}

int64_t TSCSamplerBase::WriteSettings(TStream& Stream)
{
    const int64_t start = Stream.Position();
    Inherited::WriteSettings(Stream);
    WriteTag(Stream, smp::kSettingsTag);
    WriteInt16(Stream, kSettingsVersion);
    WriteByte(Stream, ProgramChangeSelectsPreset ? 1 : 0);
    return Stream.Position() - start;
}

bool TSCSamplerBase::ReadSettings(TStream& Stream)
{
    const bool ok = Inherited::ReadSettings(Stream);
    // Without the tag the current ProgramChangeSelectsPreset stays, and the result is the
    // inherited one either way.
    if (ReadTagIf(Stream, smp::kSettingsTag)) {
        ReadInt16(Stream);
        ProgramChangeSelectsPreset = ReadByte(Stream) ? 1 : 0;
    }
    return ok;
}

// ---- modulation ----

void TSCSamplerBase::ControllerChanged(int32_t Channel, int32_t Controller)
{
    Inherited::ControllerChanged(Channel, Controller);
    // Stops only the updates of ChannelParams; the inherited handling has already run.
    if (ControllerUpdatesOff) return;
    const auto& raw = ControllerState.Raw;
    const auto& scaled = ControllerState.Converted;
    switch (Controller) {
    case 1:
    case 2:
    case 33:
    case 34:
    case 128:
        ChannelParams[smp::cp::kPitchLfoMod] = ChannelValues[cards::kModWheel];
        break;
    case 70:
    case 74:
        // Controllers 70 and 74 both feed this product, so a change of either recomputes it. With
        // raw[70] at 0 the factor is 1 and scaled[74] passes unchanged; at 0.5 the factor is 6.
        ChannelParams[smp::cp::kCutoffScale] = (raw[70] * 10.0f + 1.0f) * scaled[74];
        ChannelParams[smp::cp::kQOffset] = scaled[77] + scaled[70];
        break;
    case 92:
        ChannelParams[smp::cp::kVolumeLfoMod] = raw[92];
        break;
    default:
        break;
    }
}

void TSCSamplerBase::ResetModulation() { InitChannelParamsRecord(ChannelParams); }

// ---- names ----

std::string TSCSamplerBase::BankDisplayText(int32_t number) const
{
    if (!Sampler) return {};
    // Here the number is a bank inside the card's own bank file; below it is a number in the
    // global map.
    if (NamesFromOwnBank) return Cut(Sampler->Banks.BankNumberText(OwnBankNumber, number));
    const std::string name = fnd::TrimBlanks(Sampler->Banks.GlobalMapName(number));
    // Number 130 named "Strings" reads "130-Strings". A blank name gives no text at all rather
    // than a lone "130-".
    return name.empty() ? std::string() : Cut(std::to_string(number) + "-" + name);
}

std::string TSCSamplerBase::ProgramDisplayText(int32_t bank, int32_t program) const
{
    if (!Sampler) return {};
    const std::string text = NamesFromOwnBank
                                 ? Sampler->Banks.PresetNameText(OwnBankNumber, bank, program, Percussion != 0)
                                 : Sampler->Banks.GlobalPresetName(bank, program, Percussion != 0);
    // A preset whose name is just "empty", in upper or lower case, is shown as no name.
    return ReadsEmpty(text) ? std::string() : text;
}

std::string TSCSamplerBase::FilterTypeText(int32_t n)
{
    if (n == 0) return "PreDef";
    // Type 0 is taken by "PreDef", so the table is read one lower: n = 3 shows entry 2.
    return Cut(std::string(FilterTypeShortName(n - 1)));
}

// True with an empty Text is still an answer: a missing name shows blank, and GetParameterDisplay
// does not go on to the inherited display.
bool TSCSamplerBase::SamplerParameterDisplay(int32_t Index, float Value, std::string& Text) const
{
    const int32_t v = RoundF(Value);
    switch (ParamInfo(Index).Kind) {
    case kKindBank:
        Text = Cut(BankDisplayText(v));
        return true;
    case kKindProgram:
        Text = Cut(ProgramDisplayText(SelectedBank, v));
        return true;
    case kKindSample: {
        const std::string name = Sampler ? Sampler->Banks.SampleNameText(SelectedBank, v) : std::string();
        Text = ReadsEmpty(name) ? std::string() : name;
        return true;
    }
    default:
        return false;
    }
}

bool TSCSamplerBase::GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X)
{
    int32_t index = -1;
    float value = 0;
    if (!GetControllerTarget(index, value, X, Number, KindCode) || !ValidParameter(index)) {
        // With no valid parameter behind the controller, the raw value is shown with two decimals.
        Text = Cut(cards::FixedText(X, 2));
        return true;
    }
    if (SamplerParameterDisplay(index, value, Text)) return true;
    return Inherited::GetParameterDisplay(KindCode, Number, Text, X);
}

int32_t TSCSamplerBase::Perform(int32_t Opcode, void* Data, float V1, float V2, float V3)
{
    // In own-bank mode both notices and name requests go straight to the inherited handler.
    if (!OwnBankMode) {
        if (Opcode == kNotifyZoneChanged) {
            // The floats arrive in reverse order: V3 is the bank, V2 the program and V1 the value.
            ZoneChanged(RoundF(V3), RoundF(V2), RoundF(V1));
            return 0;
        }
        if (Opcode == kNotifyBanksChanged) {
            BanksChangedNow();
            return 0;
        }
        // Data is cast to both types, but the opcode decides which one is used: a string for the
        // two name requests, a vector of strings for the two lists. The sender must pass the
        // matching one.
        auto* text = static_cast<std::string*>(Data);
        auto* lines = static_cast<std::vector<std::string>*>(Data);
        if (ProgramChangeSelectsPreset && Sampler && Data) {
            switch (Opcode) {
            case kAskBankName:
                *text = Sampler->Banks.GlobalMapName(RoundF(V3));
                return 1;
            case kAskPresetName:
                *text = Sampler->Banks.GlobalPresetName(RoundF(V3), RoundF(V2), Percussion != 0);
                return 1;
            case kAskBankList:
                Sampler->ListMidiBanks(*lines);
                return 1;
            case kAskProgramList:
                Sampler->ListPrograms(RoundF(V3), *lines, Percussion != 0);
                return 1;
            default:
                break;
            }
        }
    }
    return Inherited::Perform(Opcode, Data, V1, V2, V3);
}

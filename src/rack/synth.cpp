#include "rack/synth.h"
#include "rack/rack_connections.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <cstring>
#include <utility>

#include "foundation/application.h"
#include "foundation/file_utils.h"
#include "foundation/hot_code.h"
#include "foundation/settings.h"
#include "platform/crash_marker.h"
#include "platform/user_interface.h"
#include "plugins/vst_files.h"
#include "plugins/vst_host_card.h"
#include "plugins/vst_plugin.h"
#include "rack/rack_hooks.h"
#include "rack/rack_view.h"
#include "sampler/card_default_bank.h"
#include "sampler/mirage_base.h"
#include "sampler/multi_channel_synth.h"
#include "sampler/sampler.h"
#include "sampler/sampler_card_base.h"
#include "song/master_groove.h"
#include "song/sequencer.h"
#include "song/sequencer_tracks.h"
#include "song/track_master.h"
#include "soundengine/engine_client_calls.h"
#include "soundengine/input_converters.h"
#include "soundengine/recorders.h"
#include "soundengine/sound_engine.h"
#include "rack/design_probe.h"
#include "synthengine/master_card.h"

namespace {

void RefuseUnavailable(std::string_view Name)
{
    ShowErrorMessage("Card type \"" + std::string(Name) + "\" is not available in this version.");
}

// Sets a flag for the scope.
class FlagScope {
public:
    explicit FlagScope(std::atomic<bool>& Flag) : flag_(Flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }

private:
    std::atomic<bool>& flag_;
};

// Channels a card's queued all-sound-off and all-notes-off name, each a half of its word.
constexpr int32_t kQueuedChannels = 32;
constexpr uint64_t kAllQueuedNotesOff = uint64_t(0xFFFF) << kQueuedChannels;

// Off the render thread while live blocks may run the card: an all-notes-off then waits for
// the card's next block, so that the window holds no lock a block waits on for it.
bool QueuesNotesOff(const TDSPPLuginX& Card)
{
    return !cards::OnRenderThread && cards::LiveRenders.load(std::memory_order_acquire) > 0 &&
           !Card.Aside.load(std::memory_order_acquire);
}

// A built-in card: the factory makes it, and no library is loaded for it.
std::unique_ptr<TRizudUdivRecord> FactoryRecord(rack::CardFactory Factory, const std::string& Name, bool IsMaster)
{
    auto record = std::make_unique<TRizudUdivRecord>();
    const plat::RunningPlugin running(IsMaster ? nullptr : Name.c_str());
    const cards::CardAsideScope aside;
    record->PluginHandle = Factory();
    record->FreeLibrary = false;
    record->LibraryName = Name;
    return record;
}

} // namespace

// ---- the master's insert card ----

TLV_HOT bool rack::SamplerInsert::ProcessForMaster()
{
    TDSPPLuginX* card = sampler_ ? sampler_->Card() : nullptr;
    // The sampler card plays for the master directly, whatever its own active and bypass state.
    if (auto* direct = dynamic_cast<TMirageBase*>(card)) return direct->RenderDirect();
    return card && card->ProcessBlock();
}

const float* rack::SamplerInsert::MasterBlock() { return sampler_->Card()->OutputBlock(0); }

// ---- the song's view of a card ----

int32_t rack::CardView::RackNumber() const { return record_.Card() ? record_.Card()->PortNumber : 0; }
std::string rack::CardView::DisplayName() const { return record_.Caption; }
std::string rack::CardView::LibraryName() const { return record_.LibraryName; }
bool rack::CardView::IsMultiChannel() const { return record_.Card() && record_.Card()->MultiChannel; }
std::string rack::CardView::ChannelInstrumentName(int32_t Channel) const
{
    return record_.Card() ? record_.Card()->GetChannelInstrumentName(Channel) : std::string();
}
void rack::CardView::ReceiveConnectedMidi(const TCardMidiEvent& Event)
{
    if (TDSPPLuginX* card = record_.Card()) card->ReceiveConnectedMidi(Event);
}
void rack::CardView::ReceiveConnectedMidiData(const TCardMidiEvent& Event, const uint8_t*, size_t)
{
    ReceiveConnectedMidi(Event);
}
void rack::CardView::CardAllNotesOff(int32_t Channel)
{
    if (TDSPPLuginX* card = record_.Card()) card->AllSoundOff(Channel);
}
void rack::CardView::SendAllNotesOff(int32_t Channel)
{
    const TDSPPLuginX* card = record_.Card();
    if (card && Channel >= 0 && Channel < kQueuedChannels && QueuesNotesOff(*card)) {
        record_.QueuedNotesOff.fetch_or(uint64_t(1) << Channel, std::memory_order_release);
        return;
    }
    song::SongCard::SendAllNotesOff(Channel);
}
bool rack::CardView::AllowsEdit()
{
    TDSPPLuginX* card = record_.Card();
    return !card || card->Perform(rack::kMayResetOpcode, nullptr, 0, 0, 0) != 0;
}

void rack::CardView::LockCard()
{
    if (TDSPPLuginX* card = record_.Card()) card->Lock();
}
void rack::CardView::UnlockCard()
{
    if (TDSPPLuginX* card = record_.Card()) card->Unlock();
}

// ---- card list ----

TRizudUdivRecord* TRizudUdivList::RecordById(int32_t Id) const
{
    for (const auto& r : items_)
        if (r->Card() && r->Card()->PortNumber == Id) return r.get();
    return nullptr;
}

TDSPPLuginX* TRizudUdivList::CardById(int32_t Id) const
{
    TRizudUdivRecord* r = RecordById(Id);
    return r ? r->Card() : nullptr;
}

TDSPPLuginX* TRizudUdivList::CardByLibraryName(const std::string& Name) const
{
    const std::string wanted = fnd::LowerCase(fnd::TrimBlanks(Name));
    for (const auto& r : items_)
        if (fnd::LowerCase(fnd::TrimBlanks(r->LibraryName)) == wanted) return r->Card();
    return nullptr;
}

std::string TRizudUdivList::MakeUniqueCaption(const std::string& Caption) const
{
    const auto used = [&](const std::string& c) {
        return std::ranges::any_of(items_, [&](const auto& r) { return r->Caption == c; });
    };
    if (!used(Caption)) return Caption;
    for (int32_t n = 2;; ++n)
        if (std::string c = Caption + "#" + std::to_string(n); !used(c)) return c;
}

void TRizudUdivList::ValidateConnections()
{
    for (const auto& r : items_)
        if (r->Card()) r->Card()->ValidateConnections();
}

int32_t TRizudUdivList::IndexOf(const TRizudUdivRecord* Record) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == Record) return int32_t(i);
    return -1;
}

std::unique_ptr<TRizudUdivRecord> TRizudUdivList::Extract(int32_t I)
{
    auto r = std::move(items_[size_t(I)]);
    items_.erase(items_.begin() + I);
    return r;
}

void TRizudUdivList::ReserveOutputIndex()
{
    size_t n = 1;
    for (const auto& r : items_)
        if (r->Card()) n += r->Card()->AudioOutputs.size();
    OutputIndex.reserve(n);
}

void TRizudUdivList::RebuildOutputIndex(const TDSPPLuginX* Master)
{
    OutputIndex.clear();
    for (size_t i = 0; i < items_.size(); ++i) {
        const TDSPPLuginX* card = items_[i]->Card();
        if (!card) continue;
        for (size_t p = 0; p < card->AudioOutputs.size(); ++p)
            if ((card->AudioOutputs[p].PortEnabled || (card == Master && p == 0)) &&
                OutputIndex.size() < OutputIndex.capacity())
                OutputIndex.push_back({int32_t(i), int32_t(p)});
    }
}

// ---- the rack ----

TSynth::TSynth()
{
    CreatePrivateInfo();
    Info->SampleRate = 0;
    TDSPRateInfo rate = *Info;
    BuildRateInfo(rate, DefaultRateInfo.SampleRate, DefaultRateInfo.BlockLength);
    EngineRate = rate.SampleRate;
    CPUGuard.OnOverload = [this](TCPUGuard&) { RecoverFromOverload(); };
    SetInfo(rate);
    ConfigureCPUGuard();
    AddRecordSourceProvider(&TSynth::FillRecordSources, this);
    Keyboard.OnNoteOn = [this](int32_t Key, int32_t Velocity) { KeyboardNoteOn(Key, Velocity); };
    Keyboard.OnNoteOff = [this](int32_t Key, int32_t) { KeyboardNoteOff(Key); };
}

TSynth::~TSynth()
{
    // The engine's list is changed without the rack lock: its runner holds the list while it
    // waits for the rack lock. Once out of the list no block starts; the lock waits out one
    // that runs.
    Destroying = true;
    UnregisterAudioCallback();
    Lock();
    Unlock();
    // A capture write already under way finishes before its buffers go.
    CaptureBuffers.store(nullptr);
    while (CaptureWrites.load() != 0)
        std::this_thread::yield();
    CancelPostBacks(RefreshHandler());
    RemoveRecordSourceProvider(&TSynth::FillRecordSources, this);
    RemoveAllCards();
    FreeClick();
    Taps.clear();
}

void TSynth::SetSequencer(TSequencer* Song, song::PlayClock* Clock)
{
    std::lock_guard lock(GlobalSection);
    Sequencer = Song;
    SongTime = Song && Clock ? std::make_unique<rack::SongClockLink>(*Song, *Clock) : nullptr;
    ForEveryCard([this](TDSPPLuginX& card) { card.Sequencer = SongTime.get(); });
    auto* tracks = Song ? dynamic_cast<TTrackMaster*>(Song->Master()) : nullptr;
    if (Master) Master->Song = nullptr;
    MasterGroove = tracks ? std::make_unique<song::MasterGrooveLink<synth::MasterSong>>(*tracks) : nullptr;
    LinkMasterGroove();
}

void TSynth::SongLinked(TSequencer* Song, bool Linked)
{
    if (Linked && Song != Sequencer)
        SetSequencer(Song, nullptr);
    else if (!Linked && Song == Sequencer)
        SetSequencer(nullptr, nullptr);
}

void TSynth::LinkMasterGroove()
{
    if (!Master) return;
    Master->Song = MasterGroove.get();
    // The song starts from the groove the card holds.
    if (Master->Song)
        for (int32_t i = synth::kMasterGrvMode; i <= synth::kMasterLastGrooveValue; ++i)
            Master->ParameterChanged(i);
}

void TSynth::RefreshRack()
{
    if (!Destroying && View) View->RepaintRack();
}

void TSynth::AllNotesOff()
{
    // Only the window thread changes the card list, so it reads it without the lock. A card no
    // block runs yet, or a call from another thread, is told at once.
    bool atOnce = !plat::IsGuiThread();
    if (!atOnce)
        ForEveryRecord([&atOnce](TRizudUdivRecord& record) {
            if (const TDSPPLuginX* card = record.Card(); card && QueuesNotesOff(*card))
                record.QueuedNotesOff.fetch_or(kAllQueuedNotesOff, std::memory_order_release);
            else
                atOnce = atOnce || card;
        });
    if (!atOnce) return;
    std::lock_guard lock(GlobalSection);
    ForEveryCard([](TDSPPLuginX& card) {
        for (int32_t channel = 0; channel < 16; ++channel)
            card.AllNotesOff(channel);
    });
}

TLV_HOT void TSynth::EndQueuedNotes()
{
    // Under the lock the render holds, before the block's events reach the cards.
    ForEveryRecord([](TRizudUdivRecord& record) {
        if (record.QueuedNotesOff.load(std::memory_order_relaxed) == 0) return;
        const uint64_t asked = record.QueuedNotesOff.exchange(0, std::memory_order_acquire);
        TDSPPLuginX* card = record.Card();
        for (int32_t channel = 0; card && channel < kQueuedChannels; ++channel) {
            if ((asked >> channel) & 1) card->AllSoundOff(channel);
            if ((asked >> (kQueuedChannels + channel)) & 1) card->AllNotesOff(channel);
        }
    });
}

bool TSynth::ContainsCard(const TDSPPLuginX* Card) const
{
    for (int32_t i = 0; i < Cards.Count(); ++i)
        if (Cards.CardAt(i) == Card) return true;
    return false;
}

std::string TSynth::CaptionOf(const TRizudUdivRecord& Record) const
{
    std::string c = fnd::TrimBlanks(Record.Caption);
    if (c.empty() && Record.Card()) c = Record.Card()->EffectName + " : unNamed";
    return c;
}

void TSynth::GetOutputNames(std::vector<std::string>& List) const
{
    for (int32_t i = 0; i < Cards.Count(); ++i)
        if (const TRizudUdivRecord* r = Cards.RecordAt(i); r->Card())
            List.push_back(std::to_string(r->Card()->PortNumber) + "-" + CaptionOf(*r));
}

std::string TSynth::GetOutputName(int32_t Id) const
{
    if (Cards.Count() == 0) return "No Rizududivs";
    if (const TRizudUdivRecord* r = Cards.RecordById(Id)) return std::to_string(Id) + "-" + r->Caption;
    return "Not Specified";
}

bool TSynth::StreamAllowsEdit()
{
    const auto& allows = rack::Hooks().StreamAllowsReset;
    return !allows || allows();
}

bool TSynth::CanReset()
{
    std::lock_guard lock(GlobalSection);
    if (const auto& allows = rack::Hooks().StreamAllowsReset; allows && !allows()) return false;
    for (int32_t i = 0; i < Cards.Count(); ++i)
        if (TDSPPLuginX* c = Cards.CardAt(i); c && c->Perform(rack::kMayResetOpcode, nullptr, 0, 0, 0) == 0)
            return false;
    return true;
}

int32_t TSynth::NextFreeCardId() const
{
    for (int32_t id = 1;; ++id)
        if (!TargetCards().RecordById(id)) return id;
}

// ---- creation ----

void TSynth::PlaceCard(int32_t& Top, int32_t& Left)
{
    if (Top != -1000 || Left != -1000) return;
    Top = NextTop;
    Left = NextLeft;
    NextLeft += 130;
    if (NextLeft + 65 > 600) {
        NextLeft = 0;
        NextTop += 80;
    }
    if (NextTop + 40 > 400) NextTop = 0;
}

// A No leaves a stand-in in its place when a rack is read.
bool TSynth::MayLoadCrashedCard(const std::string& Name)
{
    if (!plat::CrashedIn(Name)) return true;
    const bool load = ConfirmYesNo("The studio stopped last time while the card \"" +
                                   std::string(rack::FileNamePart(Name)) + "\" was running.\r\n\r\nLoad it anyway?");
    plat::ForgetCrashedPlugin();
    (load ? riskyPending_ : DeclinedCard) = true;
    return load;
}

bool TSynth::HoldsRiskyCard() const
{
    const std::string hung = plat::HungPlugin();
    for (int32_t i = 0; i < Cards.Count(); ++i)
        if (const TRizudUdivRecord* r = Cards.RecordAt(i); r->Risky || (!hung.empty() && r->LibraryName == hung))
            return true;
    return false;
}

bool TSynth::CreateCard(const std::string& Name, int32_t Top, bool New, int32_t Id, int32_t Left)
{
    LastAdded = nullptr;
    riskyPending_ = false;
    PlaceCard(Top, Left);
    const std::string_view file = rack::FileNamePart(Name);
    const bool masterName = rack::SameNameIgnoringCase(file, rack::kMasterLibraryName);
    // The master's own name counts too: a second master would orphan the first.
    if (TargetMaster() && (masterName || rack::SameNameIgnoringCase(file, rack::kOldMasterName))) {
        ShowErrorMessage("Cannot load master twice!");
        return false;
    }
    rack::CardFactory factory = nullptr;
    if (const rack::RegistryRow* row = rack::FindRegistryRow(Name)) {
        if (!row->Factory) {
            RefuseUnavailable(file);
            return false;
        }
        factory = row->Factory;
    } else if (masterName) {
        factory = &MasterRizudUdivMain;
    } else if (SamplerCardMode) {
        const rack::RegistryRow* row = rack::FindRegistryRow(rack::kSamplerLibraryName);
        if (!row || !row->Factory) return false;
        factory = row->Factory;
    }
    if (factory) {
        if (!masterName && !MayLoadCrashedCard(Name)) return false;
        return InstallCard(FactoryRecord(factory, Name, masterName), masterName, Top, New, Id, Left);
    }
    auto record = std::make_unique<TRizudUdivRecord>();
    if (!ProbeFile(*record, Name)) return false;
    const bool design = record->LibraryName == rack::kDesignLibraryName;
    if (!InstallCard(std::move(record), masterName, Top, New, Id, Left)) return false;
    // A new design card is named after its file.
    if (design && New && LastAdded) LastAdded->Caption = std::filesystem::path(Name).stem().string();
    return true;
}

bool TSynth::CreateCardWith(rack::CardFactory Factory, const std::string& Name, int32_t Top, bool New, int32_t Id,
                            int32_t Left)
{
    LastAdded = nullptr;
    riskyPending_ = false;
    PlaceCard(Top, Left);
    if (!MayLoadCrashedCard(Name)) return false;
    return InstallCard(FactoryRecord(Factory, Name, false), false, Top, New, Id, Left);
}

bool TSynth::ProbeFile(TRizudUdivRecord& Record, const std::string& Name)
{
    const TPluginFileKind kind = GetPluginFileKind(Name);
    if (!kind.Found) return false;
    switch (kind.Kind) {
    case 0: {
        // Our own card ABI: "rizududivmain" returns the handle of a card of this framework.
        void* module = dlopen(Name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) return false;
        auto entry = reinterpret_cast<rack::CardFactory>(dlsym(module, "rizududivmain"));
        if (!MayLoadCrashedCard(Name)) {
            dlclose(module);
            return false;
        }
        const plat::RunningPlugin running(Name.c_str());
        TDSPPLuginX** handle = nullptr;
        {
            const cards::CardAsideScope aside;
            handle = entry ? entry() : nullptr;
        }
        if (!handle || !*handle) {
            dlclose(module);
            return false;
        }
        // A library with a card framework of its own never saw the scope; its card is not in
        // the rack either.
        (*handle)->Aside.store(true, std::memory_order_release);
        Record.LibraryName = Name;
        Record.ModuleHandle = module;
        Record.PluginHandle = handle;
        return true;
    }
    case 1:
        // The last session died inside it, or the probe saw it fail on a test signal: the user
        // decides before it can cost the song; a No leaves a stand-in in its place.
        if (plat::CrashedIn(Name) || kind.Fault) {
            const bool crashed = plat::CrashedIn(Name);
            const bool load =
                ConfirmYesNo(crashed ? "The studio stopped last time while the VST plug-in \"" + Name +
                                           "\" was running.\r\n\r\nLoad it anyway?"
                                     : "The VST plug-in \"" + Name + "\" " + VstFaultText(kind.Fault) +
                                           ". It may stop the studio when it plays.\r\n\r\nLoad it anyway?");
            if (crashed) plat::ForgetCrashedPlugin();
            (load ? riskyPending_ : DeclinedCard) = true;
            if (!load) return false;
        }
        Record.LibraryName = Name;
        Record.FreeLibrary = false;
        {
            const cards::CardAsideScope aside;
            Record.PluginHandle = VSTHostRizudUdivMain();
        }
        (*Record.PluginHandle)->OpenFile(Name);
        return true;
    case 5: {
        // A design file: the design card opens it when it starts.
        const rack::RegistryRow* row = rack::FindRegistryRow(rack::kDesignLibraryName);
        if (!row || !row->Factory) {
            RefuseUnavailable(rack::kDesignLibraryName);
            return false;
        }
        // A file that is no design leaves no card behind.
        if (std::string error; !rack::ReadableDesign(Name, error)) {
            ShowErrorMessage("Cannot read the design " + Name + ": " + error);
            return false;
        }
        Record.LibraryName = std::string(rack::kDesignLibraryName);
        {
            const cards::CardAsideScope aside;
            Record.PluginHandle = row->Factory();
        }
        (*Record.PluginHandle)->OpenFile(Name);
        return true;
    }
    default:
        return false;
    }
}

bool TSynth::InstallCard(std::unique_ptr<TRizudUdivRecord> Record, bool IsMaster, int32_t Top, bool New, int32_t Id,
                         int32_t Left)
{
    TDSPPLuginX* card = Record->Card();
    if (!card) return false;
    card->Host = this;
    card->Rack = this;
    card->Sequencer = SongTime.get();
    card->ToggleSolo = [this](TDSPPLuginX& c) {
        if (!Soloing) ToggleSolo(c.PortNumber);
    };
    card->PortNumber = Id;
    // A stand-in runs none of the library's code.
    if (!IsMaster && !Record->Missing) card->RunningName = Record->LibraryName;
    Record->Risky = std::exchange(riskyPending_, false) && !Record->Missing;
    {
        const plat::RunningPlugin running(card->RunningName.c_str());
        GiveSampler(*card);
        card->SetInfo(*Info);
        GiveAudioFiles(*card);
        card->OverloadLimit = RackSettings[8] | RackSettings[9] << 8;
        card->Perform(rack::kRestartTimeoutOpcode, nullptr, 0, 0, 0);
        if (!card->Initialized) card->Initialize();
        card->LoadFactoryBank(New);
        card->BeginUpdate(false);
        card->ApplyAllParameters(false);
        card->EndUpdate(false);
        // A new sampler card plays at once: an empty sampler takes the machine's GM SoundFont.
        if (New && !SamplerCardMode) smp::GiveDefaultBank(*card);
        // Not in the rack yet, so no block runs it.
        card->PrepareFirstBlock();
    }
    Record->Caption = card->EffectName;

    if (!SamplerCardMode && rack::Hooks().CreatePanel) Record->Panel = rack::Hooks().CreatePanel(*Record, Top, Left);
    if (SamplerCardMode && Staged) {
        // Stays aside with the staged rack until the swap.
        Staged->SamplerRecord = std::move(Record);
        return true;
    }
    if (SamplerCardMode) {
        // A sampler card made again replaces the one before, which is freed, not dropped.
        std::unique_ptr<TRizudUdivRecord> before;
        {
            std::lock_guard lock(GlobalSection);
            card->Aside.store(false, std::memory_order_release);
            before = std::exchange(SamplerRecord, std::move(Record));
        }
        FreeCardRecord(std::move(before));
        return true;
    }
    TRizudUdivRecord* record = Record.get();
    LastAdded = record;
    SetCardBoxPosition(*record, Top, Left);
    if (New && !IsMaster && IniReadBool(rack::kSynthSection, "AUTONUMBERPLUGCAPS", true))
        record->Caption = Cards.MakeUniqueCaption(record->Caption);
    if (Staged) {
        // No block reaches the staged rack: the card stays aside, and the swap does the rest.
        Staged->Cards.Add(std::move(Record));
        if (IsMaster) Staged->MasterRecord = record;
        return true;
    }
    bool connect = false;
    {
        std::lock_guard lock(GlobalSection);
        card->Aside.store(false, std::memory_order_release);
        Cards.Add(std::move(Record));
        Cards.ReserveOutputIndex();
        if (IsMaster) {
            MasterRecord = record;
            Master = static_cast<TRizudUdivMaster*>(card);
            Master->Insert = &Insert;
            LinkMasterGroove();
        }
    }
    if (New && card->GetKind() == cards::kKindInstrument) {
        if (CreateTracks && rack::Hooks().OfferTrack) rack::Hooks().OfferTrack(*record, false);
        connect = !SuppressAutoConnect && IniReadBool("NEWPLUGINS", "AUTOCONNECT", true);
    }
    if (connect) {
        WireToMaster(*card);
        card->WireFirstOutput = card->Ports(false, false).empty();
    }
    MarkRoutingChanged();
    RebuildChannelMap();
    return true;
}

void TSynth::WireToMaster(TDSPPLuginX& Card)
{
    if (!Master || &Card == Master) return;
    std::lock_guard lock(GlobalSection);
    Card.AddOutputConnection(0, 0, Master->GetHandle(), 1.0f, false);
    Master->AddInputConnection(0, 0, Card.GetHandle(), 1.0f, false);
}

bool TSynth::CreateCard(const std::string& Library, int32_t Id)
{
    const bool offer = CreateTracks;
    CreateTracks = false;
    const bool made = CreateCard(Library, 0, true, Id, 0);
    CreateTracks = offer;
    return made;
}

void TSynth::ConnectToMaster(song::SongCard* Card)
{
    if (!Card) return;
    if (TDSPPLuginX* card = GetCardById(Card->RackNumber())) {
        WireToMaster(*card);
        MarkRoutingChanged();
    }
}

bool TSynth::CreateMasterCard()
{
    return CreateCard(std::string(rack::kMasterLibraryName), 250, true, NextFreeCardId(), 350);
}

// A sampler card plays the project's sampler and the banks the song loads into it.
void TSynth::GiveSampler(TDSPPLuginX& Card)
{
    auto* sampler = static_cast<TSampler*>(Sampler);
    if (!sampler) return;
    if (auto* multi = dynamic_cast<TMIDIMultiChannelSynth*>(&Card)) {
        multi->SetSampler(sampler);
        return;
    }
    auto* card = dynamic_cast<TSCSamplerBase*>(&Card);
    if (!card) return;
    card->SetSampler(sampler);
}

void TSynth::UseSampler(TSampler* ProjectSampler)
{
    Sampler = ProjectSampler;
    ForEveryCard([this](TDSPPLuginX& card) { GiveSampler(card); });
}

bool TSynth::CreateSamplerCard()
{
    SamplerCardMode = true;
    const bool ok = CreateCard("ldSmp", 1, true, NextFreeCardId(), 1);
    SamplerCardMode = false;
    return ok;
}

void TSynth::MarkRoutingChanged()
{
    std::lock_guard lock(GlobalSection);
    ++RoutingRebuilds;
    if (Master) Master->BuildProcessList();
    Cards.ReserveOutputIndex();
    RoutingDirty = true;
}

// ---- removal ----

void TSynth::DisableClient()
{
    if (EngineClient) SEDisableClient(EngineClient);
}

void TSynth::EnableClient()
{
    if (EngineClient) SEEnableClient(EngineClient);
}

void TSynth::FreeCardRecord(std::unique_ptr<TRizudUdivRecord> Record)
{
    if (!Record) return;
    if (Record->Panel && rack::Hooks().FreePanel) rack::Hooks().FreePanel(Record->Panel);
    Record->Panel = nullptr;
    // The card left the senders' targets with the rack; a send that found it before is let finish.
    SendTo.WaitForSenders();
    // No block reaches it either: its teardown takes no lock a block waits on.
    if (TDSPPLuginX* card = Record->Card()) card->Aside.store(true, std::memory_order_release);
    delete Record->Card();
    Record->PluginHandle = nullptr;
    if (Record->FreeLibrary && Record->ModuleHandle) dlclose(Record->ModuleHandle);
}

void TSynth::ResolveTracks(bool KeepPorts)
{
    if (!Sequencer || Destroying) return;
    // While the whole rack is rebuilt the cards come back under their stored ids, as in a
    // project read: the tracks keep their ports meanwhile.
    if (KeepPorts) ++Sequencer->LoadNesting;
    Sequencer->Tracks().ResolveOutputs();
    if (KeepPorts) --Sequencer->LoadNesting;
}

void TSynth::RemoveAllCards()
{
    // Blocks play on meanwhile (silence while the lock is held); the cards are freed after it.
    std::vector<std::unique_ptr<TRizudUdivRecord>> removed;
    {
        std::lock_guard lock(GlobalSection);
        // Cards first lose their wires, so no card points at one already freed.
        for (int32_t i = Cards.Count() - 1; i >= 0; --i)
            if (TDSPPLuginX* c = Cards.CardAt(i)) c->DisconnectAll();
        for (int32_t i = Cards.Count() - 1; i >= 0; --i) {
            if (Cards.RecordAt(i) == MasterRecord) {
                MasterRecord = nullptr;
                Master = nullptr;
            }
            removed.push_back(Cards.Extract(i));
        }
        removed.push_back(std::move(SamplerRecord));
        Cards.OutputIndex.clear();
        ClearChannelMap();
        RoutingDirty = true;
        ResolveTracks(true);
        SelectActiveCard(-1);
    }
    for (auto& record : removed)
        FreeCardRecord(std::move(record));
}

bool TSynth::RemoveCard(int32_t Id) { return RemoveCard(Id, nullptr); }

bool TSynth::RemoveCard(int32_t Id, const std::function<void(TDSPPLuginX&)>& Last)
{
    // A card's teardown (its voices, a plug-in's library) can take long: it runs once the
    // lock is left, when no block can reach the card any more.
    std::unique_ptr<TRizudUdivRecord> removed;
    if (!DetachCard(Id, removed)) return false;
    if (TDSPPLuginX* card = Last ? removed->Card() : nullptr) {
        SendTo.WaitForSenders();
        card->Aside.store(true, std::memory_order_release);
        Last(*card);
    }
    FreeCardRecord(std::move(removed));
    return true;
}

bool TSynth::DetachCard(int32_t Id, std::unique_ptr<TRizudUdivRecord>& Removed)
{
    FlagScope removing(RemovingCard);
    // The list only changes on this thread: it is read without the lock.
    TRizudUdivRecord* record = Cards.RecordById(Id);
    if (!record || record == MasterRecord) return false;
    TDSPPLuginX* card = record->Card();
    const bool editorShowedIt = ParameterWindow.Card == card;
    const int32_t previous = ActiveId;
    {
        // Only what a block may read of the card is undone here; the windows follow after.
        std::lock_guard lock(GlobalSection);
        if (editorShowedIt) {
            ParameterWindow.Visible = false;
            ParameterWindow.Card = Master;
        }
        // Live MIDI and the rack window reach the active card: a removed one is active no
        // longer, also where the instruments-only rule would keep the previous one.
        if (ActiveCard == card) {
            ActiveCard = nullptr;
            ActiveId = -1;
        }
        card->DisconnectAll();
        Removed = Cards.Extract(Cards.IndexOf(record));
        MarkRoutingChanged();
        // The tracks' cards are what the song plays to in a block.
        ResolveTracks(false);
    }
    // No block reads the channel map or the senders' targets: both follow with the lock free,
    // still before the card is freed.
    RebuildChannelMap();
    if (editorShowedIt && ParameterWindow.Refresh) ParameterWindow.Refresh();
    if (Sequencer) DoTracksChange(*Sequencer);
    SelectActiveCard(previous);
    RecordSourcesOutOfDate = true;
    return true;
}

void TSynth::SwapInStagedRack(std::vector<std::unique_ptr<TRizudUdivRecord>>& Old)
{
    StagedRack& next = *Staged;
    TDSPPLuginX* master = next.MasterRecord ? next.MasterRecord->Card() : nullptr;
    next.Cards.ReserveOutputIndex();
    {
        std::lock_guard lock(GlobalSection);
        std::swap(Cards, next.Cards);
        std::swap(SamplerRecord, next.SamplerRecord);
        MasterRecord = next.MasterRecord;
        Master = static_cast<TRizudUdivMaster*>(master);
        for (int32_t i = 0; i < Cards.Count(); ++i)
            if (TDSPPLuginX* card = Cards.CardAt(i)) card->Aside.store(false, std::memory_order_release);
        if (TDSPPLuginX* card = SamplerRecord ? SamplerRecord->Card() : nullptr)
            card->Aside.store(false, std::memory_order_release);
        if (Master) {
            Master->Insert = &Insert;
            LinkMasterGroove();
        }
        ParameterWindow.Card = Master;
        MarkRoutingChanged();
        ResolveTracks(true);
        // The senders find the new cards from here on: live notes go on into the new rack.
        ActiveCard = nullptr;
        ActiveId = -1;
        RebuildChannelMap();
        ChooseActiveCard(ActiveId);
        if (AudioSourceId >= 0) SwapFade.store(true, std::memory_order_release);
    }
    // What was the live rack, now in the staged one: no block reaches it any more.
    for (int32_t i = next.Cards.Count() - 1; i >= 0; --i)
        Old.push_back(next.Cards.Extract(i));
    Old.push_back(std::move(next.SamplerRecord));
    Staged.reset();
}

void TSynth::DropStagedRack()
{
    if (!Staged) return;
    const std::unique_ptr<StagedRack> staged = std::move(Staged);
    std::vector<std::unique_ptr<TRizudUdivRecord>> records;
    for (int32_t i = staged->Cards.Count() - 1; i >= 0; --i)
        records.push_back(staged->Cards.Extract(i));
    records.push_back(std::move(staged->SamplerRecord));
    FreeCardSet(std::move(records));
}

void TSynth::FreeCardSet(std::vector<std::unique_ptr<TRizudUdivRecord>> Records)
{
    {
        // Wired only among themselves: the routing of the rack that plays stays as it is.
        const cards::WireBatch batch(this);
        for (const auto& record : Records)
            if (TDSPPLuginX* c = record ? record->Card() : nullptr) c->DisconnectAll();
        WireBatchChanged = false;
    }
    for (auto& record : Records)
        FreeCardRecord(std::move(record));
}

void TSynth::NewRack()
{
    {
        std::lock_guard lock(GlobalSection);
        if (!CanReset()) return;
        if (const auto& hook = rack::Hooks().CloseCardEditors) hook();
        ParameterWindow.Visible = false;
    }
    // The old rack's sound ends here: blocks play silence while the new one is made. Its cards
    // are freed off the lock, where a send that found one may be let finish.
    RemoveAllCards();
    std::lock_guard lock(GlobalSection);
    CreateSamplerCard();
    CreateMasterCard();
    ResolveTracks(true);
    SelectActiveCard(ActiveId);
}

void TSynth::ResetAllCards()
{
    FlagScope removing(RemovingCard);
    std::lock_guard lock(GlobalSection);
    for (int32_t i = 0; i < Cards.Count(); ++i)
        if (TDSPPLuginX* c = Cards.CardAt(i)) c->AllSoundOff(0);
}

// ---- active card and refresh ----

void TSynth::SelectActiveCard(int32_t Id)
{
    ChooseActiveCard(Id);
    if (View) View->ActiveCardChanged();
    RefreshPanels(true);
}

void TSynth::ChooseActiveCard(int32_t Id)
{
    TDSPPLuginX* card = Cards.CardById(Id);
    if (!card) card = Master;
    if (!card) {
        ActiveCard = nullptr;
        ActiveId = -1;
    } else if (!InstrumentsOnly || card->GetKind() == cards::kKindInstrument) {
        ActiveCard = card;
        ActiveId = card->PortNumber;
    }
    PublishSendTargets();
}

void TSynth::ClearActiveCard()
{
    ActiveCard = nullptr;
    ActiveId = -1;
    PublishSendTargets();
}

void TSynth::RefreshActiveCard()
{
    SelectActiveCard(ActiveId);
    ConfigureCPUGuard();
}

void TSynth::SetInstrumentsOnly(bool Value)
{
    InstrumentsOnly = Value;
    if (View) View->ActiveCardChanged();
}

void TSynth::RefreshPanels(bool Relayout)
{
    if (!rack::Hooks().RefreshPanel) return;
    for (int32_t i = 0; i < Cards.Count(); ++i)
        if (void* panel = Cards.RecordAt(i)->Panel) rack::Hooks().RefreshPanel(panel, Relayout);
}

void TSynth::PostRackRefresh()
{
    if (!Destroying && PanelParent) PostBack(rack::kRackRefreshRequest, nullptr, 0, 0, RefreshHandler());
}

void TSynth::HandleRefresh(const PostBackRequest&)
{
    if (!Destroying && PanelParent && View) View->RepaintRack();
}

// ---- CPU guard ----

void TSynth::ConfigureCPUGuard()
{
    // The application's settings, which the options dialog changes at once; a rack without the
    // application reads the stored ones, with the same defaults.
    fnd::MirelSettings s;
    if (TheApplication) {
        s = TheApplication->Settings;
    } else {
        s.CPUOverloadPercent = IniReadInt("CPU", "CPUOverloadPercent", s.CPUOverloadPercent);
        s.CPUOverloadRatio = IniReadInt("CPU", "CPUOverloadRatio", s.CPUOverloadRatio);
        s.MaxCPUOverloadedTime = IniReadInt("CPU", "MaxCPUOverloadedTime", s.MaxCPUOverloadedTime);
        s.CPUOverloadsBeforeArming = IniReadInt("CPU", "CPUOverloadsBeforeArming", s.CPUOverloadsBeforeArming);
        s.CPUGuardEnabled = IniReadBool("CPU", "CPUGuardEnabled", s.CPUGuardEnabled);
    }
    const int32_t spanMs = Info->SamplesPerMs > 0 ? Info->BlockLength / Info->SamplesPerMs : 1;
    CPUGuard.SetRenderSpan(spanMs);
    CPUGuard.SetPercent(s.CPUOverloadPercent);
    CPUGuard.SetRatioThreshold(float(s.CPUOverloadRatio) * 0.001f);
    CPUGuard.SetWindowLength(s.MaxCPUOverloadedTime);
    CPUGuard.SetArmingCount(s.CPUOverloadsBeforeArming);
    CPUGuard.SetEnabled(s.CPUGuardEnabled);
    CPUGuard.RequestReset();
    // One card's block may take the guard's share of the real time a render covers.
    constexpr int64_t kNsPerMsPercent = 10'000;
    cards::BlockLoadLimit =
        s.CPUGuardEnabled ? int64_t(std::clamp(s.CPUOverloadPercent, 0, 100)) * std::max(spanMs, 1) * kNsPerMsPercent
                          : INT64_MAX;
}

void TSynth::RecoverFromOverload()
{
    ResetAllCards();
    BroadcastPerform(rack::kRestartTimeoutOpcode);
}

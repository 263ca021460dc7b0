#include "rack/rack_midi.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>

#include "foundation/conversions.h"
#include "foundation/hot_code.h"
#include "foundation/system_utils.h"
#include "platform/fpu_state.h"
#include "platform/user_interface.h"
#include "plugins/param_ctrl_map.h"
#include "plugins/record_queue.h"
#include "song/event_list.h"
#include "song/pattern.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/track_clip.h"
#include "soundengine/live_midi_clock.h"

namespace {

// What a card asked for, with everything that must be read at the moment it asked.
struct CardRequest {
    int32_t CardId = 0;
    int32_t Opcode = 0;
    float V1 = 0, V2 = 0, V3 = 0;
    // Song time when the request came; a reported value record brings its own.
    int32_t Time = 0;
    TSynth::ParameterValue Value{};
    bool HasEvent = false;
    TCardMidiEvent Event{};
};

int32_t SongTick(const TSequencer* Sequencer) { return Sequencer ? Sequencer->PlayTick.Get() : 0; }

TRizudUdivRecord* RecordOfCard(const TSynth& Rack, const TDSPPLuginX* Card)
{
    for (int32_t i = 0; i < Rack.Cards.Count(); ++i)
        if (Rack.Cards.CardAt(i) == Card) return Rack.Cards.RecordAt(i);
    return nullptr;
}

// The numbers mapped to a parameter, as the card's controller map keeps them per parameter.
struct ParameterNumbers {
    int32_t CC = -1, RPN = -1, NRPN = -1;
};

ParameterNumbers NumbersOf(const TDSPPLuginX& Card, int32_t Index)
{
    if (Index < 0 || size_t(Index) >= Card.ParamStates.size()) return {};
    const TParamState& s = Card.ParamStates[size_t(Index)];
    return {s.CCNumber, s.RPNNumber, s.NRPNNumber};
}

// Kind and number of the automation event; a parameter without a number gets one stored.
std::pair<uint8_t, int32_t> AutomationTarget(TDSPPLuginX& Card, int32_t Index)
{
    const ParameterNumbers n = NumbersOf(Card, Index);
    if (n.NRPN >= 0) return {cards::kKindNRPN, n.NRPN};
    if (n.RPN >= 0) return {cards::kKindRPN, n.RPN};
    if (n.CC >= 0) return {cards::kKindCC, n.CC};
    TParamCtrlMap& map = *Card.CtrlMap;
    const auto store = [&](int32_t Kind, int32_t Number) {
        if (TParamCtrl* c = map.AddMapping(Kind, cards::kTargetParameter, Number, Index)) c->Automatic = 1;
        // The map notices its owner before the mapping is marked automatic: store the number too.
        if (size_t(Index) < Card.ParamStates.size()) {
            TParamState& s = Card.ParamStates[size_t(Index)];
            (Kind == cards::kKindNRPN ? s.NRPNNumber : s.RPNNumber) = int16_t(Number);
        }
        return std::pair<uint8_t, int32_t>{uint8_t(Kind), Number};
    };
    if (const int32_t nrpn = map.FirstFreeNumber(cards::kKindNRPN); nrpn >= 0) return store(cards::kKindNRPN, nrpn);
    if (const int32_t rpn = map.FirstFreeNumber(cards::kKindRPN); rpn >= 0) return store(cards::kKindRPN, rpn);
    // With every number taken, the last RPN serves.
    return store(cards::kKindRPN, cards::kMaxRPNNumber);
}

// Appends a recorded event to the record clip of the track that plays through the card on the
// channel; the event is the clip's then, or disposed when there is no such clip.
void AppendToRecordClip(TSynth& Rack, TRizudUdivRecord* Record, int32_t Channel, int32_t Time, TEventRecord* Event)
{
    TSequencerTrack* track = Record ? Rack.Sequencer->Tracks().FindByPlugin(&Record->View, Channel) : nullptr;
    TTrackClip* clip = track ? track->RecordClip : nullptr;
    if (!clip || !clip->Pattern()) {
        DisposeEventRecord(Event);
        return;
    }
    // Relative to where the clip's events are played from, so the event plays back where it came.
    Event->Time = int32_t(std::max<int64_t>(0, int64_t(Time) - clip->Position()));
    Event->Channel = track->MIDIChannel;
    AddRecordedEvent(*clip->Pattern(), Event);
    track->EventsChanged = 1;
}

} // namespace

struct TSynth::PendingRequests {
    explicit PendingRequests(TSynth& Owner) : Rack(Owner) {}
    ~PendingRequests() { CancelPostBacks(Handler()); }

    // Any thread but the GUI's, without a lock: a live sender's card report must not wait for
    // the window; no allocation beyond the post-back of the first waiting request.
    void Push(const CardRequest& Request)
    {
        if (!Items.Push(Request)) {
            Dropped.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        if (!WakePosted.exchange(true) && !PostBack(kWakeCode, nullptr, 0, 0, Handler())) WakePosted = false;
    }

    bool Pop(CardRequest& Request) { return Items.Pop(Request); }

    void Wake(const PostBackRequest&) { Rack.RunPendingRequests(); }
    TPostBackHandler Handler() { return TPostBackHandler::Of<&PendingRequests::Wake>(this); }

    static constexpr int32_t kWakeCode = 12214;
    TSynth& Rack;
    cards::RecordQueue<CardRequest, rack::kPendingCapacity> Items;
    std::atomic<uint64_t> Dropped{0};
    std::atomic<bool> WakePosted{false};
};

// A card's value record is copied byte for byte.
static_assert(sizeof(TSynth::ParameterValue) == 12);

TSynth::PendingRequests* TSynth::NewPendingRequests(TSynth& Rack) { return new PendingRequests(Rack); }
void TSynth::FreePendingRequests(PendingRequests* Pending) { delete Pending; }

int32_t rack::AutomationValue(float Value, int32_t Maximum)
{
    const double v = std::isfinite(Value) ? double(Value) : 0.0;
    const double scaled = std::nearbyint(double(Maximum) / 100.0 * (v * 100.0));
    return int32_t(std::clamp(scaled, 0.0, double(Maximum)));
}

// ---- live MIDI ----

namespace {
constexpr int32_t kKeys = 128;

bool IsNoteOn(const TCardMidiEvent& Event) { return Event.Kind == fnd::kKindNoteOn && Event.Value > 0; }
bool IsNoteOff(const TCardMidiEvent& Event)
{
    return Event.Kind == fnd::kKindNoteOff || (Event.Kind == fnd::kKindNoteOn && Event.Value == 0);
}
// The holder of notes whose card left the rack: their note-offs go nowhere, and a card that
// comes under the same id later gets none of them.
constexpr int32_t kGoneHolder = -2;
uint64_t HeldBy(int32_t Id, uint32_t Count) { return uint64_t(uint32_t(Id)) << 32 | Count; }
int32_t HolderOf(uint64_t Held) { return int32_t(uint32_t(Held >> 32)); }
uint32_t CountOf(uint64_t Held) { return uint32_t(Held); }
} // namespace

TDSPPLuginX* TSynth::RouteToActiveCard(const rack::SendTargets& Targets, const TCardMidiEvent& Event)
{
    TDSPPLuginX* card = Targets.Active;
    const bool on = IsNoteOn(Event), off = IsNoteOff(Event);
    if ((on || off) && Event.Channel >= 0 && Event.Channel < rack::kMidiChannels && Event.Number >= 0 &&
        Event.Number < kKeys) {
        std::atomic<uint64_t>& held = HeldNotes[size_t(Event.Channel) * kKeys + size_t(Event.Number)];
        uint64_t seen = held.load(std::memory_order_relaxed);
        if (on && card) {
            const int32_t id = Targets.ActiveId;
            while (!held.compare_exchange_weak(seen,
                                               CountOf(seen) > 0 && HolderOf(seen) == id ? seen + 1 : HeldBy(id, 1),
                                               std::memory_order_relaxed)) {
            }
        } else if (on) {
            // A note-on that reached no card (none active, as when the active one just left)
            // ends nowhere too: its note-off must not reach the card chosen meanwhile.
            while ((CountOf(seen) == 0 || HolderOf(seen) == kGoneHolder) &&
                   !held.compare_exchange_weak(seen, CountOf(seen) > 0 ? seen + 1 : HeldBy(kGoneHolder, 1),
                                               std::memory_order_relaxed)) {
            }
        } else if (off) {
            while (CountOf(seen) > 0 &&
                   !held.compare_exchange_weak(seen, CountOf(seen) == 1 ? 0 : seen - 1, std::memory_order_relaxed)) {
            }
            // The card that took the note-on ends it; one that left the rack took its notes along.
            if (CountOf(seen) > 0) card = HolderOf(seen) == kGoneHolder ? nullptr : Targets.CardById(HolderOf(seen));
        }
    }
    if (card) card->ReceiveConnectedMidi(Event);
    return card;
}

void TSynth::SendMidiToActiveCard(const TCardMidiEvent& Event)
{
    if (Destroying) return;
    const rack::SendTargetsCell::Reader targets(SendTo);
    RouteToActiveCard(*targets, Event);
}

void TSynth::ReceiveMidiInput(const TEventRecord& Record, bool Play)
{
    if (Destroying) return;
    const TCardMidiEvent event{int16_t(Record.Kind), int16_t(Record.Data1), int16_t(Record.Data2), Record.Channel};
    int32_t id = -1;
    {
        const rack::SendTargetsCell::Reader targets(SendTo);
        const TDSPPLuginX* card = Play ? RouteToActiveCard(*targets, event) : targets->Active;
        if (!card) return;
        for (const rack::SendTargets::Entry& e : targets->Cards)
            if (e.Card == card) id = e.Id;
    }
    if (!Sequencer || !Sequencer->Recording) return;
    // Recorded for the card the event went to, looked up again under the song's lock: it may
    // have left the rack since.
    std::lock_guard lock(GlobalSection);
    if (TDSPPLuginX* card = Cards.CardById(id)) RecordCardEvent(card, event);
}

namespace {
void KeyboardEvent(TSynth& Rack, int16_t Kind, int32_t Key, int32_t Velocity)
{
    // The PC keyboard reaches -24..167; a note outside MIDI's range is dropped, not wrapped.
    if (Rack.Destroying || Key < 0 || Key > 127) return;
    const plat::FpuStateGuard fpu(DefaultFPUControlWord);
    TCardMidiEvent event{Kind, int16_t(Key), int16_t(Velocity), int16_t(cards::PCKeyboardChannel.load())};
    const rack::SendTargetsCell::Reader targets(Rack.SendTo);
    // The card reports the event back for recording.
    if (TDSPPLuginX* card = Rack.RouteToActiveCard(*targets, event))
        card->Perform(rack::kReportPlayedEvent, &event, 0, 0, 0);
}
} // namespace

void TSynth::KeyboardNoteOn(int32_t Key, int32_t Velocity) { KeyboardEvent(*this, 144, Key, Velocity); }
void TSynth::KeyboardNoteOff(int32_t Key) { KeyboardEvent(*this, 128, Key, 0); }

bool TSynth::SendMidiToCard(int32_t Id, const TCardMidiEvent& Event)
{
    if (Destroying) return false;
    const rack::SendTargetsCell::Reader targets(SendTo);
    TDSPPLuginX* card = targets->CardById(Id);
    if (card) card->ReceiveConnectedMidi(Event);
    return card != nullptr;
}

void TSynth::SendMidiToChannel(const TEventRecord& Record)
{
    if (Record.Channel < 0 || Record.Channel >= rack::kMidiChannels) return;
    const rack::SendTargetsCell::Reader targets(SendTo);
    const auto& cards = targets->Channels[size_t(Record.Channel)];
    if (cards.empty()) return;
    const TCardMidiEvent event{int16_t(Record.Kind), int16_t(Record.Data1), int16_t(Record.Data2), Record.Channel};
    for (TDSPPLuginX* card : cards)
        card->ReceiveConnectedMidi(event);
}

bool TSynth::QueueLiveMidi(int32_t CardId, const TCardMidiEvent& Event, int64_t SentFrame, rack::LiveMidiLane Lane)
{
    return !Destroying && LiveMidi[size_t(Lane)].Push({CardId, Event, SentFrame});
}

TLV_HOT void TSynth::DeliverLiveMidi()
{
    const int32_t frames = Info->SamplesPerMs;
    const int32_t engineFrames = engine::RenderBlockFrames();
    // Under the lock the render holds: a card found by its id lives for the whole block.
    for (rack::LiveMidiQueue& queue : LiveMidi)
        while (const rack::LiveMidiQueue::Item* item = queue.Front()) {
            int32_t offset = engine::LiveMidiOffset(item->Sent);
            if (offset < 0) break;
            // A resampled rack's block is a millisecond at the project's rate.
            if (engineFrames > 0 && engineFrames != frames) offset = int32_t(int64_t(offset) * frames / engineFrames);
            offset = std::clamp(offset, 0, std::max(frames - 1, 0));
            TDSPPLuginX* card = item->Card != rack::kAuditionCardId ? Cards.CardById(item->Card)
                                : SamplerRecord                     ? SamplerRecord->Card()
                                                                    : nullptr;
            if (card) card->ReceiveConnectedMidiAt(item->Event, offset);
            queue.Pop();
        }
}

void TSynth::ClearChannelIds()
{
    for (auto& ids : ChannelMap)
        ids.clear();
}

void TSynth::ClearChannelMap()
{
    ClearChannelIds();
    PublishSendTargets();
}

void TSynth::RebuildChannelMap()
{
    ClearChannelIds();
    for (int32_t i = 0; i < Cards.Count(); ++i) {
        TDSPPLuginX* card = Cards.CardAt(i);
        TDSPPLuginX::Property p;
        if (card && card->FindProperty(rack::kMidiChannelProperty, p) && p.Value >= 1 && p.Value <= rack::kMidiChannels)
            ChannelMap[size_t(p.Value - 1)].push_back(card->PortNumber);
    }
    PublishSendTargets();
}

void TSynth::PublishSendTargets()
{
    // The window thread's alone, as the card list and the channel map are: no lock is needed,
    // and a block never waits for it.
    auto next = std::make_unique<rack::SendTargets>();
    for (int32_t i = 0; i < Cards.Count(); ++i)
        if (TDSPPLuginX* card = Cards.CardAt(i)) {
            next->Cards.push_back({card->PortNumber, card});
            // Only a card in the rack: one on its way out is active no longer.
            if (card == ActiveCard) {
                next->Active = card;
                next->ActiveId = card->PortNumber;
            }
        }
    // Ids, so a card that left meanwhile is skipped.
    for (size_t c = 0; c < ChannelMap.size(); ++c)
        for (const int32_t id : ChannelMap[c])
            if (TDSPPLuginX* card = next->CardById(id)) next->Channels[c].push_back(card);
    const rack::SendTargets& now = *next;
    SendTo.Publish(std::move(next));
    // Notes held by a card that left end nowhere: a card that comes under its id later gets none.
    for (std::atomic<uint64_t>& held : HeldNotes)
        for (uint64_t seen = held.load(std::memory_order_relaxed);
             CountOf(seen) > 0 && HolderOf(seen) != kGoneHolder && !now.CardById(HolderOf(seen)) &&
             !held.compare_exchange_weak(seen, HeldBy(kGoneHolder, CountOf(seen)), std::memory_order_relaxed);) {
        }
}

// ---- requests from the cards ----

void TSynth::BroadcastPerform(int32_t Opcode) { BroadcastPerform(Opcode, nullptr, 0, 0, 0); }

int32_t TSynth::BroadcastPerform(int32_t Opcode, void* Record, float B, float C, float D)
{
    std::lock_guard lock(GlobalSection);
    for (int32_t i = 0; i < Cards.Count(); ++i)
        if (TDSPPLuginX* c = Cards.CardAt(i)) c->Perform(Opcode, Record, B, C, D);
    if (SamplerRecord && SamplerRecord->Card()) SamplerRecord->Card()->Perform(Opcode, Record, B, C, D);
    return 1;
}

namespace {

CardRequest MakeRequest(const TSynth& Rack, TDSPPLuginX& Card, int32_t Opcode, float V1, float V2, float V3,
                        const void* Data)
{
    CardRequest r{Card.PortNumber, Opcode, V1, V2, V3, SongTick(Rack.Sequencer)};
    if (Opcode == cards::kHostParameter || Opcode == rack::kShowParameter) {
        // The value as it is now; by the time the GUI thread records it, it may have moved on.
        const int32_t index = RoundF(V1);
        r.Value = {r.Time, index, Card.ValidParameter(index) ? Card.GetParameterNormalized(index) : 0.0f};
        if (Opcode == cards::kHostParameter && Data) std::memcpy(&r.Value, Data, sizeof r.Value);
    } else if (Opcode == cards::kHostForward && Data) {
        std::memcpy(&r.Event, Data, sizeof r.Event);
        r.HasEvent = true;
    }
    return r;
}

void RecordAutomation(TSynth& Rack, TDSPPLuginX& Card, const TSynth::ParameterValue& Value)
{
    if (!Rack.Sequencer) return;
    Rack.Sequencer->Modified = true;
    if (!Rack.Sequencer->Recording) return;
    std::lock_guard lock(GlobalSection);
    TEventRecord* event = Rack.MakeAutomationEvent(Card, Value.Index, Value.Time, &Value);
    if (!event) return;
    AppendToRecordClip(Rack, RecordOfCard(Rack, &Card), event->Channel, event->Time, event);
}

void RecordEvent(TSynth& Rack, TDSPPLuginX& Card, const TCardMidiEvent& Event, int32_t Time)
{
    if (!Rack.Sequencer || !Rack.Sequencer->Recording) return;
    if (Event.Kind < 0 || Event.Kind > 255) return;
    std::lock_guard lock(GlobalSection);
    TEventRecord* e = NewEventRecord();
    e->Kind = uint8_t(Event.Kind);
    e->Data1 = Event.Number;
    e->Data2 = Event.Value;
    AppendToRecordClip(Rack, RecordOfCard(Rack, &Card), Event.Channel, Time, e);
}

// GUI thread.
void RunRequest(TSynth& Rack, TDSPPLuginX& Card, const CardRequest& R)
{
    TRizudUdivRecord* record = RecordOfCard(Rack, &Card);
    const bool panel = record && record->Panel;
    const auto notify = [&](int32_t Parameter) {
        if (panel && Rack.OnPanelRequest) Rack.OnPanelRequest(*record, R.Opcode, Parameter);
    };
    switch (R.Opcode) {
    case cards::kHostChanged:
    case rack::kRepaintBars:
    case cards::kHostProgramList:
    case cards::kHostEditorRefresh:
        notify(-1);
        break;
    case rack::kRefreshParameters:
        if (Rack.LoadingRack) break;
        notify(-1);
        if (Rack.OnCardEvent) Rack.OnCardEvent(R.Opcode, Card, R.V1, R.V2, R.V3);
        break;
    case rack::kShowParameter:
        if (!panel) break;
        notify(RoundF(R.V1));
        if (RoundF(R.V2) != 0) RecordAutomation(Rack, Card, R.Value);
        break;
    case cards::kHostConnectionGain:
        notify(-1);
        if (Rack.OnWireLevel) Rack.OnWireLevel(Card);
        break;
    case cards::kHostParameter:
        RecordAutomation(Rack, Card, R.Value);
        notify(R.Value.Index);
        break;
    case cards::kHostForward:
        if (R.HasEvent) RecordEvent(Rack, Card, R.Event, R.Time);
        break;
    case cards::kHostConnections:
        Rack.MarkRoutingChanged();
        break;
    default:
        break;
    }
}

bool Answered(int32_t Opcode)
{
    switch (Opcode) {
    case cards::kHostChanged:
    case rack::kRefreshParameters:
    case rack::kRepaintBars:
    case rack::kShowParameter:
    case cards::kHostConnectionGain:
    case cards::kHostProgramList:
    case cards::kHostEditorRefresh:
    case cards::kHostParameter:
    case cards::kHostForward:
    case cards::kHostConnections:
        return true;
    default:
        return false;
    }
}

} // namespace

void TSynth::HostCallback(TDSPPLuginX* Sender, int32_t Opcode, float V1, float V2, float V3, void* Data)
{
    if (!Sender || Destroying) return;
    if (Opcode == cards::kHostConnections && !plat::IsGuiThread()) {
        // The audio callback rebuilds the routing itself.
        RoutingDirty = true;
        return;
    }
    if (Opcode == cards::kHostConnections && WireBatchDepth > 0) {
        WireBatchChanged = true;
        return;
    }
    if (!Answered(Opcode)) return;
    const CardRequest request = MakeRequest(*this, *Sender, Opcode, V1, V2, V3, Data);
    if (plat::IsGuiThread())
        RunRequest(*this, *Sender, request);
    else
        Pending->Push(request);
}

void TSynth::RunPendingRequests()
{
    Pending->WakePosted = false;
    CardRequest r;
    while (Pending->Pop(r)) {
        if (Destroying) continue;
        // The card may have gone since it asked.
        if (TDSPPLuginX* card = Cards.CardById(r.CardId)) RunRequest(*this, *card, r);
    }
}

// ---- recording ----

TEventRecord* TSynth::MakeAutomationEvent(TDSPPLuginX& Card, int32_t Index, int32_t Time,
                                          const ParameterValue* Recorded)
{
    if (Index < 0 || Index >= Card.ParameterCount) return nullptr;
    TEventRecord* e = NewEventRecord();
    e->Data.clear();
    const auto [kind, number] = AutomationTarget(Card, Index);
    const int32_t maximum = kind == cards::kKindCC ? rack::kSevenBitMaximum : cards::kMaxRPNNumber;
    const float v = Recorded ? Recorded->Value : Card.GetParameterNormalized(Index);
    e->Kind = kind;
    e->Time = Time;
    e->Data1 = number;
    e->Data2 = rack::AutomationValue(v, maximum);
    e->Channel = int16_t(Card.GetParameterChannel(Index));
    e->Duration = 0;
    return e;
}

void TSynth::RecordParameter(TDSPPLuginX* Card, int32_t Index)
{
    if (!Card) return;
    const ParameterValue now{SongTick(Sequencer), Index,
                             Card->ValidParameter(Index) ? Card->GetParameterNormalized(Index) : 0.0f};
    RecordAutomation(*this, *Card, now);
}

void TSynth::RecordParameterValue(TDSPPLuginX* Card, const ParameterValue& Record)
{
    if (Card) RecordAutomation(*this, *Card, Record);
}

void TSynth::RecordCardEvent(TDSPPLuginX* Card, const TCardMidiEvent& Event)
{
    if (Card) RecordEvent(*this, *Card, Event, SongTick(Sequencer));
}

/*
 * Plays notes, controllers and parameter changes into a rack of probe cards and checks who hears
 * them, at which frame, and what a recording song stores. Events go from the rack to the probes,
 * which append what they see to file-wide vectors; reports from a card go back through the rack
 * into the record clip of its track. Those vectors outlive a test, so the fixture clears some in
 * SetUp and a test clears again right before the action it measures. Tests that record hook a
 * song's sequencer into the rack for the length of a scope. Others queue work from a second thread
 * and check that it waits for the GUI thread.
 */
#include "rack/rack_midi.h"

#include <gtest/gtest.h>

#include <thread>

#include "foundation/system_utils.h"
#include "platform/dispatcher.h"
#include "platform/fpu_state.h"
#include "plugins/param_ctrl_map.h"
#include "render_scope.h"
#include "song/pattern.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_clip.h"
#include "song/track_master.h"
#include "soundengine/live_midi_clock.h"
#include "support/rack_fixture.h"
#include "support/synth_track.h"

namespace {

// Card is the probe's PortNumber. Mxcsr is read inside the call, so it shows the floating-point
// control word the card runs under, not the one of the test around it.
struct Heard {
    int32_t Card;
    TCardMidiEvent Event;
    uint32_t Mxcsr;
};
std::vector<Heard> gHeard;
// SetUp does not clear this one, so a test that reads it has to clear it first.
std::vector<std::pair<int32_t, int32_t>> gNoteOffsets; // card id, the frame in the block it handled a note at
std::vector<std::pair<int32_t, int32_t>> gPerformed; // card id, opcode
// The factory the rack calls takes no arguments, so the channel for the next probe travels through
// this global and must be set before the card is made.
int32_t gNextMidiChannel = 0;

// An instrument that notes what reaches it and carries the "Midi Channel" property.
class ProbeCard : public cards_test::TestInstrument {
public:
    // The channel has to be in the property before the rack maps the card: the map is a snapshot,
    // and a later change shows only after RebuildChannelMap.
    ProbeCard() { SetMidiChannel(*this, gNextMidiChannel); }
    // Static and on the base type, so that it also works on the master card, which is no probe. A
    // card without the property stays as it is.
    static void SetMidiChannel(TDSPPLuginX& Card, int32_t Channel)
    {
        for (auto& p : Card.Properties)
            if (p.Name == rack::kMidiChannelProperty) p.Value = Channel;
    }
    void ReceiveConnectedMidi(const TCardMidiEvent& Event) override
    {
        // Noted before the base class runs, so the entry holds the event and the control word as
        // they arrived.
        gHeard.push_back({PortNumber, Event, plat::ReadMxcsr()});
        TestInstrument::ReceiveConnectedMidi(Event);
    }
    void NoteOn(const TCardMidiEvent& Event) override
    {
        gNoteOffsets.push_back({PortNumber, MidiEventOffset});
        TestInstrument::NoteOn(Event);
    }
    void NoteOff(const TCardMidiEvent& Event) override
    {
        gNoteOffsets.push_back({PortNumber, MidiEventOffset});
        TestInstrument::NoteOff(Event);
    }
    int32_t Perform(int32_t Opcode, void* Data, float V1, float V2, float V3) override
    {
        // Other opcodes are passed on without a note, so whatever else the rack performs on a card
        // cannot disturb the order a broadcast test compares.
        if (Opcode == rack::kRestartTimeoutOpcode) gPerformed.push_back({PortNumber, Opcode});
        return TestInstrument::Perform(Opcode, Data, V1, V2, V3);
    }
};
TDSPPLuginX** MakeProbe() { return (new ProbeCard)->GetHandle(); }

constexpr int32_t kParameter = cards_test::kVoicesParameter;
// The word without its sticky exception flags.
uint32_t ControlBits(uint32_t Mxcsr) { return Mxcsr & ~0x3Fu; }

class RackMidi : public ::testing::Test {
protected:
    void SetUp() override
    {
        gHeard.clear();
        gPerformed.clear();
        gNextMidiChannel = 0;
        // Cards come on channel 1; the master card stays out of the way.
        ProbeCard::SetMidiChannel(*fx.Rack->Master, 0);
    }
    // The global is set before fx.Add runs the factory. The cast holds because MakeProbe makes
    // nothing but ProbeCards. The reference is good until the card is removed from the rack.
    ProbeCard& Add(int32_t MidiChannel)
    {
        gNextMidiChannel = MidiChannel;
        return static_cast<ProbeCard&>(*fx.Add(&MakeProbe)->Card());
    }
    // Ids in order of arrival; a card that heard two events is listed twice.
    std::vector<int32_t> HeardBy() const
    {
        std::vector<int32_t> ids;
        for (const Heard& h : gHeard)
            ids.push_back(h.Card);
        return ids;
    }
    // Channels in events count from 0 while the card property counts from 1: an event on channel 4
    // reaches cards whose property is 5.
    static TEventRecord OnChannel(int16_t Channel)
    {
        TEventRecord r;
        r.Kind = fnd::kKindNoteOn;
        r.Data1 = 60;
        r.Data2 = 100;
        r.Channel = Channel;
        return r;
    }

    rack_test::RackFixture fx;
};

// A recording song on the rack: one track plays through a card on MIDI channel 4, its record clip at tick 960.
struct RecordingSong {
    // Recorded events are timed from the start of the clip, so a tick of 1060 is stored as 1060 -
    // 960 = 100.
    static constexpr int32_t kClipPosition = 960;
    static constexpr int16_t kTrackChannel = 4;

    // Without a clip the track still belongs to the card but has nowhere to record to, which is
    // one of the cases where automation is dropped.
    RecordingSong(TSynth& Rack, TDSPPLuginX& Card, bool WithClip = true) : rack(Rack)
    {
        track = rack_test::AddSynthTrack(seq, Card, kTrackChannel);
        if (WithClip) {
            TTrackClip* clip = track->AddClip();
            clip->BeginUpdate();
            clip->SetPattern(master.Patterns().AddPattern(-1));
            clip->SetPosition(kClipPosition);
            clip->EndUpdate();
            track->RecordClip = clip;
        }
        Rack.Sequencer = &seq;
        seq.Recording = true;
        // Tick 1060, inside the clip; this is where the Time of 100 in the tests comes from.
        seq.PlayTick = kClipPosition + 100;
    }
    // The rack holds a plain pointer to seq, so it is unhooked before seq goes. The body runs
    // before the members are destroyed, so the song data is cleared while the master and its
    // patterns still exist. The rack must outlive the song.
    ~RecordingSong()
    {
        rack.Sequencer = nullptr;
        seq.ClearSongData();
    }
    // The pointers lead into the clip's pattern, and the list is as of this call: fetch it again
    // after recording more. Without a record clip it is empty.
    std::vector<const TEventRecord*> Events() const
    {
        std::vector<const TEventRecord*> out;
        if (track->RecordClip)
            for (int32_t i = 0; i < track->RecordClip->Pattern()->Count(); ++i)
                out.push_back(track->RecordClip->Pattern()->Event(i));
        return out;
    }

    // Members are built in this order: seq takes the address of rack and master takes seq, so
    // neither may move up.
    TSynth& rack;
    TSequencer seq{&rack};
    TTrackMaster master{seq};
    TSequencerTrack* track = nullptr;
};

// An event sent at frame F is due at F plus the latency. At 44100 a block is 44 frames and the
// latency 256 + 88 = 344, so the note sent at 5000 is due at 5344: it comes in the block starting
// at 5308, at offset 36. The second, sent 22 frames later, is due at 5366, in the block at 5352,
// offset 14.
TEST_F(RackMidi, LiveEventsReachTheirCardInTheBlockTheirFrameComesInAtTheirOffset)
{
    ProbeCard& a = Add(1);
    ProbeCard& b = Add(2);
    for (const int32_t rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        fx.Rack->SetOfflineSampleRate(rate);
        const int32_t block = rate / 1000;
        const int32_t blockFloats = 2 * block;
        const int32_t latency = 256 + 2 * block;
        engine::SetLiveMidiLatency(latency);
        const int64_t sent = 5000;
        ASSERT_TRUE(fx.Rack->QueueLiveMidi(a.PortNumber, {144, 60, 100, 0}, sent));
        // The queue takes an event without knowing whether its card exists; at render time nobody
        // hears this one, and the events around it still arrive.
        ASSERT_TRUE(fx.Rack->QueueLiveMidi(9999, {144, 61, 100, 0}, sent + 1)); // a card gone meanwhile
        ASSERT_TRUE(fx.Rack->QueueLiveMidi(b.PortNumber, {128, 60, 0, 0}, sent + block / 2));
        gHeard.clear();
        gNoteOffsets.clear();
        std::vector<int64_t> heardAt; // the frame of the block each event came in
        // Runs four blocks past the latency, so both due frames lie inside the rendered range.
        for (int64_t frame = sent; frame < sent + latency + 4 * block; frame += block) {
            engine::BeginRenderRequest(frame);
            engine::BeginRenderBlock(0, block);
            const size_t before = gHeard.size();
            fx.Render(1, blockFloats);
            // Adds the block's start frame once for each event heard in it, which keeps heardAt in
            // step with gHeard, index by index.
            heardAt.insert(heardAt.end(), gHeard.size() - before, frame);
        }
        ASSERT_EQ(HeardBy(), (std::vector<int32_t>{a.PortNumber, b.PortNumber}));
        ASSERT_EQ(gNoteOffsets.size(), 2u);
        // Looks up by card, as each of the two cards gets one note per rate; -1 means the card
        // handled none.
        const auto offsetOn = [](int32_t Card) {
            for (const auto& [card, offset] : gNoteOffsets)
                if (card == Card) return offset;
            return -1;
        };
        // The block that holds the frame sent at plus the latency, at that frame.
        const int64_t due[] = {sent + latency, sent + block / 2 + latency};
        for (size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(i);
            // Together these two say that the due frame lies in the half-open range from the
            // block's start to its end.
            EXPECT_LE(heardAt[i], due[i]);
            EXPECT_GT(heardAt[i] + block, due[i]);
            EXPECT_EQ(offsetOn(gHeard[i].Card), due[i] - heardAt[i]);
        }
        EXPECT_NE(offsetOn(a.PortNumber), 0); // the case shows an offset
        EXPECT_EQ(gHeard[1].Event.Kind, 128);
    }
    // A full queue refuses without growing; off the clock everything queued plays at once.
    const int32_t floats = fx.Rack->Info->StereoMsSamples;
    engine::BeginRenderRequest(engine::kNoFrame);
    engine::BeginRenderBlock(0, 48);
    size_t taken = 0;
    // The bound on taken ends the loop even if the queue never refuses, so that case fails the
    // count below instead of running forever.
    while (fx.Rack->QueueLiveMidi(a.PortNumber, {144, 60, 100, 0}, 1) && taken <= rack::LiveMidiQueue::kCapacity)
        ++taken;
    EXPECT_EQ(taken, rack::LiveMidiQueue::kCapacity);
    gHeard.clear();
    fx.Render(1, floats);
    EXPECT_EQ(gHeard.size(), rack::LiveMidiQueue::kCapacity);
    // The latency is a setting of the engine, not of this rack, so it is put back for the tests
    // that follow.
    engine::SetLiveMidiLatency(0);
}

// Property 3 answers event channel 2 and property 16 channel 15. Properties 0 and 17 lie outside
// the sixteen channels, so events on channels -1 and 16 find nobody, and neither does channel 0,
// as no card has property 1.
TEST_F(RackMidi, ChannelMapSendsToTheCardsOfTheChannelInListOrder)
{
    ProbeCard& none = Add(0);
    ProbeCard& third1 = Add(3);
    ProbeCard& sixteenth = Add(16);
    ProbeCard& third2 = Add(3);
    Add(17);
    (void)none;
    struct Case {
        int16_t Channel;
        std::vector<int32_t> Cards;
    };
    for (const Case& c : {Case{2, {third1.PortNumber, third2.PortNumber}}, Case{15, {sixteenth.PortNumber}},
                          Case{0, {}}, Case{16, {}}, Case{-1, {}}}) {
        SCOPED_TRACE(c.Channel);
        gHeard.clear();
        fx.Rack->SendMidiToChannel(OnChannel(c.Channel));
        EXPECT_EQ(HeardBy(), c.Cards);
        for (const Heard& h : gHeard) {
            EXPECT_EQ(h.Event.Kind, fnd::kKindNoteOn);
            EXPECT_EQ(h.Event.Channel, c.Channel);
        }
    }
}

TEST_F(RackMidi, ChannelMapFollowsPropertiesAndRemovalAndEmptiesOnClear)
{
    ProbeCard& a = Add(5);
    ProbeCard& b = Add(5);
    // Kept aside because b is a dangling reference once RemoveCard has run.
    const int32_t bId = b.PortNumber;
    ProbeCard::SetMidiChannel(a, 6);
    // The property of a now says 6, yet the old map still sends channel 4 to it. After the rebuild
    // it hears channel 5, and after the removal nobody is left on channel 4.
    fx.Rack->SendMidiToChannel(OnChannel(4));
    EXPECT_EQ(HeardBy(), (std::vector<int32_t>{a.PortNumber, bId})); // not rebuilt yet
    fx.Rack->RebuildChannelMap();
    ASSERT_TRUE(fx.Rack->RemoveCard(bId));
    gHeard.clear();
    fx.Rack->SendMidiToChannel(OnChannel(4));
    fx.Rack->SendMidiToChannel(OnChannel(5));
    EXPECT_EQ(HeardBy(), std::vector<int32_t>{a.PortNumber});
    fx.Rack->ClearChannelMap();
    gHeard.clear();
    fx.Rack->SendMidiToChannel(OnChannel(5));
    EXPECT_TRUE(gHeard.empty());
}

TEST_F(RackMidi, PcKeyboardPlaysTheActiveCardOnItsChannelUnderTheStandardWord)
{
    ProbeCard& card = Add(0);
    fx.Rack->SelectActiveCard(card.PortNumber);
    cards::PCKeyboardChannel = 5;
    // Differs from the standard word on purpose: the test can then tell that the cards ran under
    // the standard word and that the caller's own came back afterwards.
    const uint32_t callerWord = plat::kMxcsrAllMasked | plat::kMxcsrFlushToZero;
    const plat::FpuStateGuard caller(callerWord);
    fx.Rack->KeyboardNoteOn(61, 90);
    fx.Rack->KeyboardNoteOff(61);
    EXPECT_EQ(ControlBits(plat::ReadMxcsr()), callerWord);
    // Shared by all racks, so it is reset before the assertions, which could leave the test early.
    cards::PCKeyboardChannel = 0;
    ASSERT_EQ(gHeard.size(), 2u);
    const int16_t want[2][4] = {{144, 61, 90, 5}, {128, 61, 0, 5}};
    for (size_t i = 0; i < 2; ++i) {
        const TCardMidiEvent& e = gHeard[i].Event;
        EXPECT_EQ((std::array<int16_t, 4>{e.Kind, e.Number, e.Value, e.Channel}),
                  (std::array<int16_t, 4>{want[i][0], want[i][1], want[i][2], want[i][3]}));
        // Compared without the sticky flags, which ordinary arithmetic may set at any time.
        EXPECT_EQ(ControlBits(gHeard[i].Mxcsr), DefaultFPUControlWord);
    }
}

// The note is stored when the card reports it, and the later note off gives it its length: 240
// ticks between the two calls become Duration 240. The stored event carries the channel of the
// track.
TEST_F(RackMidi, PcKeyboardNotesAreRecordedThroughTheCardsReport)
{
    ProbeCard& card = Add(0);
    fx.Rack->SelectActiveCard(card.PortNumber);
    RecordingSong song(*fx.Rack, card);
    fx.Rack->KeyboardNoteOn(64, 100);
    song.seq.PlayTick = song.seq.PlayTick + 240;
    fx.Rack->KeyboardNoteOff(64);
    const auto events = song.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0]->Kind, fnd::kKindNoteOn);
    EXPECT_EQ(events[0]->Data1, 64);
    EXPECT_EQ(events[0]->Time, 100);
    EXPECT_EQ(events[0]->Duration, 240);
    EXPECT_EQ(events[0]->Channel, RecordingSong::kTrackChannel);
}

// The card's channel property is 0, so the channel map cannot lead here; the controller arrives
// because the card is the active one.
TEST_F(RackMidi, LiveInputGoesToTheActiveCardAndIsRecordedForIt)
{
    ProbeCard& card = Add(0);
    fx.Rack->SelectActiveCard(card.PortNumber);
    RecordingSong song(*fx.Rack, card);
    TEventRecord cc = OnChannel(RecordingSong::kTrackChannel);
    cc.Kind = fnd::kKindControl;
    cc.Data1 = 1;
    cc.Data2 = 77;
    fx.Rack->ReceiveMidiInput(cc);
    ASSERT_EQ(HeardBy(), std::vector<int32_t>{card.PortNumber});
    const auto events = song.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->Kind, fnd::kKindControl);
    EXPECT_EQ(events[0]->Data1, 1);
    EXPECT_EQ(events[0]->Data2, 77);
    EXPECT_EQ(events[0]->Time, 100);
}

// The mapping decides kind, number and scale. A controller has 7 bits: 0.25 * 127 = 31.75 is
// stored as 32. RPN and NRPN have 14: 0.3 * 16383 = 4914.9 is stored as 4915. A parameter without
// a mapping gets a free NRPN.
TEST_F(RackMidi, AutomationIsRecordedByTheParametersControllerMapping)
{
    struct Case {
        const char* Name;
        int32_t MapKind; // 0: none
        int32_t MapNumber;
        float Value;
        uint8_t Kind;
        int32_t Data2;
    };
    for (const Case& c : {Case{"unmapped", 0, -1, 0.3f, 21, 4915}, Case{"controller 74", 176, 74, 0.25f, 176, 32},
                          Case{"RPN 5", 20, 5, 1.0f, 20, 16383}, Case{"NRPN 9", 21, 9, 0.0f, 21, 0}}) {
        SCOPED_TRACE(c.Name);
        ProbeCard& card = Add(0);
        // Starts from an empty map, so the case's own mapping, or none, is what decides.
        card.CtrlMap->Clear();
        if (c.MapKind) {
            card.CtrlMap->BeginUpdate();
            card.CtrlMap->AddMapping(c.MapKind, cards::kTargetParameter, c.MapNumber, kParameter)->Automatic = 1;
            card.CtrlMap->EndUpdate();
        }
        RecordingSong song(*fx.Rack, card);
        // As the card's editor reports a moved control.
        card.ControlValueChanged(kParameter, false, c.Value);
        auto events = song.Events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]->Kind, c.Kind);
        EXPECT_EQ(events[0]->Data2, c.Data2);
        EXPECT_EQ(events[0]->Time, 100);
        EXPECT_EQ(events[0]->Channel, RecordingSong::kTrackChannel);
        EXPECT_EQ(events[0]->Duration, 0);
        const int32_t number = events[0]->Data1;
        if (c.MapKind) {
            EXPECT_EQ(number, c.MapNumber);
        } else {
            // The free NRPN found is kept: the next change records on the same number.
            EXPECT_EQ(card.ParamStates[kParameter].NRPNNumber, number);
            card.ControlValueChanged(kParameter, false, 0.5f);
            events = song.Events();
            ASSERT_EQ(events.size(), 2u);
            EXPECT_EQ(events[1]->Data1, number);
            EXPECT_EQ(events[1]->Data2, 8192); // 8191.5 to the even neighbour
        }
        fx.Rack->RemoveCard(card.PortNumber);
    }
}

// A multi-channel card: its parameter belongs to MIDI channel 4.
class ChannelCard : public ProbeCard {
public:
    // Zero for the other parameters; the value is matched with the channel of a track, as events
    // count it.
    int32_t GetParameterChannel(int32_t Index) override { return Index == kParameter ? 4 : 0; }
};
TDSPPLuginX** MakeChannelCard() { return (new ChannelCard)->GetHandle(); }

// Both tracks play the same card and both can record, so the parameter's channel alone tells them
// apart: the event lands in the track on channel 4 and the other clip stays empty.
TEST_F(RackMidi, AutomationIsRecordedIntoTheTrackOfTheParametersChannel)
{
    auto& card = *fx.Add(&MakeChannelCard)->Card();
    RecordingSong song(*fx.Rack, card); // its track plays channel 4
    // A second track on the card, on channel 1, with a record clip of its own.
    TSequencerTrack* first = rack_test::AddSynthTrack(song.seq, card, 0);
    TTrackClip* clip = first->AddClip();
    clip->BeginUpdate();
    clip->SetPattern(song.master.Patterns().AddPattern(-1));
    clip->SetPosition(RecordingSong::kClipPosition);
    clip->EndUpdate();
    first->RecordClip = clip;
    card.ControlValueChanged(kParameter, false, 0.5f);
    EXPECT_EQ(song.Events().size(), 1u);
    EXPECT_EQ(clip->Pattern()->Count(), 0);
}

TEST_F(RackMidi, WithEveryFreeNumberTakenAutomationFallsBackToTheLastRPN)
{
    ProbeCard& card = Add(0);
    card.CtrlMap->Clear();
    card.CtrlMap->BeginUpdate();
    // Takes every number the search may hand out, in both kinds, for parameter 0, so that none is
    // free for kParameter.
    for (int32_t kind : {cards::kKindNRPN, cards::kKindRPN})
        for (int32_t n = 0; n < cards::kMaxFreeNumberSpace; ++n)
            card.CtrlMap->AddMapping(kind, cards::kTargetParameter, n, 0);
    card.CtrlMap->EndUpdate();
    RecordingSong song(*fx.Rack, card);
    card.ControlValueChanged(kParameter, false, 1.0f);
    const auto events = song.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->Kind, cards::kKindRPN);
    EXPECT_EQ(events[0]->Data1, cards::kMaxRPNNumber);
    EXPECT_EQ(card.ParamStates[kParameter].RPNNumber, cards::kMaxRPNNumber);
}

TEST_F(RackMidi, AReportedValueRecordBringsItsOwnTimeAndValue)
{
    ProbeCard& card = Add(0);
    RecordingSong song(*fx.Rack, card);
    // The record names tick 990 while the song plays at 1060. The stored Time is 990 - 960 = 30,
    // so the reported tick counts and not the play position.
    TSynth::ParameterValue reported{RecordingSong::kClipPosition + 30, kParameter, 1.0f};
    card.Perform(8047, &reported, float(kParameter), 1.0f, 0);
    const auto events = song.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->Time, 30);
    EXPECT_EQ(events[0]->Data2, 16383);
}

// Each case takes away one condition and keeps the others: the track belongs to another card, the
// track has no clip, or the sequencer is not recording. Nothing is stored, yet the song is still
// marked as modified.
TEST_F(RackMidi, AutomationWithoutTrackOrRecordClipOrRecordingIsDropped)
{
    struct Case {
        const char* Name;
        bool OtherCard, WithClip, Recording;
    };
    for (const Case& c : {Case{"no track", true, true, true}, Case{"no record clip", false, false, true},
                          Case{"not recording", false, true, false}}) {
        SCOPED_TRACE(c.Name);
        ProbeCard& card = Add(0);
        ProbeCard& other = Add(0);
        RecordingSong song(*fx.Rack, c.OtherCard ? other : card, c.WithClip);
        song.seq.Recording = c.Recording;
        song.seq.Modified = false;
        card.ControlValueChanged(kParameter, false, 0.5f);
        fx.Rack->RecordCardEvent(&card, {fnd::kKindNoteOn, 60, 100, RecordingSong::kTrackChannel});
        EXPECT_TRUE(song.Events().empty());
        EXPECT_TRUE(song.seq.Modified);
        fx.Rack->RemoveCard(card.PortNumber);
        fx.Rack->RemoveCard(other.PortNumber);
    }
}

TEST_F(RackMidi, CallsFromTheAudioThreadWaitForTheGuiThreadAndAllocateNothing)
{
    ProbeCard& card = Add(0);
    TRizudUdivRecord* record = fx.Rack->GetCardRecordById(card.PortNumber);
    int panelByte = 0;
    // The rack gets just an address here, as a panel that is not null is what counts. It points at
    // a local, so it is set back to null before the test ends.
    record->Panel = &panelByte;
    std::vector<std::pair<int32_t, int32_t>> panel; // opcode, parameter
    fx.Rack->OnPanelRequest = [&](TRizudUdivRecord& r, int32_t Opcode, int32_t Parameter) {
        EXPECT_EQ(&r, record);
        EXPECT_TRUE(plat::IsGuiThread());
        panel.push_back({Opcode, Parameter});
    };
    RecordingSong song(*fx.Rack, card);
    card.SetParameterNormalized(kParameter, 0.25f);
    // Starts at 1 so that the zero expected below can only come from the thread's own count.
    size_t allocations = 1;
    std::thread audio([&] {
        // Made inside the thread and read there, around nothing but the three calls under test.
        tlv_test::RenderScope scope;
        card.CallHost(cards::kHostChanged);
        card.CallHost(cards::kHostParameter, float(kParameter));
        card.CallHost(rack::kShowParameter, float(kParameter), 1.0f);
        allocations = scope.Allocations();
    });
    // After the join the test reads panel and the song without a race, and sees that nothing has
    // been carried out yet.
    audio.join();
    EXPECT_EQ(allocations, 0u);
    EXPECT_TRUE(panel.empty());
    EXPECT_TRUE(song.Events().empty());
    // The values and the time are those of the moment the card asked.
    card.SetParameterNormalized(kParameter, 0.75f);
    // Value and tick both move on before the requests run. The events must still show 0.25 and
    // Time 100, so each request has to carry its own copy of them.
    song.seq.PlayTick = song.seq.PlayTick + 500;
    fx.Rack->RunPendingRequests();
    EXPECT_EQ(panel,
              (std::vector<std::pair<int32_t, int32_t>>{
                  {cards::kHostChanged, -1}, {cards::kHostParameter, kParameter}, {rack::kShowParameter, kParameter}}));
    const auto events = song.Events();
    // Two events from three calls: kHostChanged names no parameter, hence the -1 above, and
    // records nothing.
    ASSERT_EQ(events.size(), 2u);
    for (const TEventRecord* e : events) {
        EXPECT_EQ(e->Time, 100);
        EXPECT_EQ(e->Data2, rack::AutomationValue(0.25f, 16383));
    }
    record->Panel = nullptr;
}

// RunPendingRequests is not called here: pumping the dispatcher alone must get both requests done,
// so the waiting call has to post to the GUI thread. InitPostBack and FinalizePostBack enclose
// that.
TEST_F(RackMidi, AWaitingRequestWakesTheGuiThread)
{
    InitPostBack();
    ProbeCard& card = Add(0);
    RecordingSong song(*fx.Rack, card);
    std::thread audio([&] {
        card.CallHost(cards::kHostParameter, float(kParameter));
        card.CallHost(cards::kHostParameter, float(kParameter));
    });
    audio.join();
    EXPECT_TRUE(song.Events().empty());
    plat::Dispatcher::Instance().Pump();
    EXPECT_EQ(song.Events().size(), 2u);
    FinalizePostBack();
}

TEST_F(RackMidi, ParameterRefreshRecordsOnlyForACardWithAPanelAndWaitsForALoad)
{
    ProbeCard& card = Add(0);
    RecordingSong song(*fx.Rack, card);
    int events = 0;
    fx.Rack->OnCardEvent = [&](int32_t, TDSPPLuginX&, float, float, float) { ++events; };
    card.CallHost(rack::kShowParameter, float(kParameter), 1.0f);
    EXPECT_TRUE(song.Events().empty());
    int panelByte = 0;
    fx.Rack->GetCardRecordById(card.PortNumber)->Panel = &panelByte;
    card.CallHost(rack::kShowParameter, float(kParameter), 1.0f);
    card.CallHost(rack::kShowParameter, float(kParameter), 0.0f);
    // One event from three calls: the first came while the card had no panel, and the last has 0
    // as its second value.
    EXPECT_EQ(song.Events().size(), 1u);
    // Two refreshes, one card event: the flag is set around the first of them.
    fx.Rack->LoadingRack = true;
    card.CallHost(rack::kRefreshParameters);
    fx.Rack->LoadingRack = false;
    card.CallHost(rack::kRefreshParameters);
    EXPECT_EQ(events, 1);
    fx.Rack->GetCardRecordById(card.PortNumber)->Panel = nullptr;
}

TEST_F(RackMidi, BroadcastReachesEveryCardThenTheSamplerCard)
{
    const int32_t a = Add(0).PortNumber;
    const int32_t b = Add(0).PortNumber;
    // The rack's own Sampler1 gives way to a probe, and is freed as the rack frees cards.
    const std::unique_ptr<TRizudUdivRecord> own = std::move(fx.Rack->SamplerRecord);
    ASSERT_TRUE(own && own->Card());
    auto sampler = std::make_unique<TRizudUdivRecord>();
    sampler->PluginHandle = MakeProbe();
    (*sampler->PluginHandle)->PortNumber = 99;
    fx.Rack->SamplerRecord = std::move(sampler);
    // Drops what was noted while the cards were added, so the list holds the broadcast alone.
    gPerformed.clear();
    EXPECT_EQ(fx.Rack->BroadcastPerform(rack::kRestartTimeoutOpcode, nullptr, 0, 0, 0), 1);
    std::vector<int32_t> order;
    for (auto [id, opcode] : gPerformed)
        order.push_back(id);
    // The master card is no probe.
    EXPECT_EQ(order, (std::vector<int32_t>{a, b, 99}));
    // The rack no longer knows this card, so it is deleted by hand; own then frees the record at
    // the end of the scope, which is why the card goes first.
    delete own->Card();
}

// Values outside 0 to 1 are held at the ends: 1.5 gives 127 and -0.2 gives 0. NaN gives 0 as well,
// so a broken value never reaches the integer conversion. 0.5 * 16383 = 8191.5 lies halfway and
// goes to 8192.
TEST(RackMidiValues, AutomationValueRoundsToTheEvenNeighbourWithinTheRange)
{
    struct Case {
        float Value;
        int32_t Maximum, Want;
    };
    for (const Case& c : {Case{0.25f, 127, 32}, Case{0.5f, 16383, 8192}, Case{1.5f, 127, 127}, Case{-0.2f, 127, 0},
                          Case{std::nanf(""), 16383, 0}}) {
        SCOPED_TRACE(c.Value);
        EXPECT_EQ(rack::AutomationValue(c.Value, c.Maximum), c.Want);
    }
}

} // namespace

// Live MIDI input of a project: which tracks take an event by input channel and port, the
// external clock only under MIDI sync, the step keys of key recording and key learning.
#include <gtest/gtest.h>

#include <vector>

#include "../plugins/support/test_rack_cards.h"
#include "app/midi_routing.h"
#include "app/project.h"
#include "foundation/settings.h"
#include "playback/play_clock.h"
#include "playback/transport.h"
#include "rack/synth.h"
#include "playback/midi_output.h"
#include "song/pattern.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_clip.h"
#include "song/track_master.h"
#include "soundengine/live_midi_clock.h"
#include "soundengine/midi_devices.h"
#include "synthengine/master_card.h"
#include "test_files.h"

namespace {

struct Sink : song::MidiOutput {
    void SendShort(int32_t port, uint32_t message) override { Sent.push_back({port, message}); }
    struct Item {
        int32_t Port;
        uint32_t Message;
    };
    std::vector<Item> Sent;
};

constexpr uint8_t kThruTracks = 2;
constexpr int kPsThruMode = 40;

uint32_t Msg(uint32_t status, uint32_t d1 = 0, uint32_t d2 = 0) { return status | d1 << 8 | d2 << 16; }

// A project without windows whose MIDI tracks echo what they take to their own output port.
struct Routing : testing::Test {
    Routing()
    {
        OpenGlobalConfig(dir.File("KVSCONFIG.INI"));
        song::SetMidiOutput(&sink);
        seq().ProjectSettings.SetByte(kPsThruMode, kThruTracks);
        seq().ProjectSettings.SetByte(kPsMidiInMode, app::kMidiToTracks);
        router.Started = true;
        router.ActiveWindow = [this] { return active; };
    }
    ~Routing() override { song::SetMidiOutput(nullptr); }
    TSequencer& seq() { return *project.Sequencer(); }
    // An armed track, as the one a musician plays into.
    TSequencerTrack* AddTrack(int16_t inChannel, int32_t inPort, int16_t outPort)
    {
        auto* t = new TSequencerTrack(&seq().Tracks(), &seq());
        t->SetParent(&seq().Root());
        t->TrackType = ttMidi;
        t->InChannel = inChannel, t->InPort = inPort, t->Port = outPort;
        t->RecordArm = true;
        sink.Sent.clear();
        return t;
    }
    // Note-ons echoed since the last call.
    int NotesSent()
    {
        int notes = 0;
        for (const auto& s : sink.Sent)
            notes += (s.Message & 0xF0) == 0x90 ? 1 : 0;
        sink.Sent.clear();
        return notes;
    }
    // Output ports that echoed something since the last call.
    std::vector<int32_t> Echoed()
    {
        std::vector<int32_t> ports;
        for (const auto& s : sink.Sent)
            ports.push_back(s.Port);
        sink.Sent.clear();
        return ports;
    }

    tlv_test::TempDir dir;
    Sink sink;
    TCustomMirelProject project{nullptr};
    app::MidiRouter router{*project.Sequencer(), *project.TrackMaster(), *project.Transport(), *project.Clock(),
                           project.Synth()};
    app::ActiveWindowKind active = app::ActiveWindowKind::Other;
};

TEST_F(Routing, TracksTakeEventsByInputChannelAndPort)
{
    AddTrack(3, 0, 11); // channel 3 from any port
    AddTrack(0, 2, 12); // any channel from port 2
    struct Case {
        uint32_t status;
        int32_t port;
        std::vector<int32_t> echoed;
    };
    const Case cases[] = {
        {0x92, 0, {11}},     // channel 3 on port 0
        {0x92, 5, {11}},     // channel 3 on another port
        {0x92, 2, {11, 12}}, // both match
        {0x93, 0, {}},       // channel 4 nowhere
        {0x95, 2, {12}},     // any channel from port 2
        {0x95, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.status << " port " << c.port);
        router.Receive(Msg(c.status, 60, 100), c.port);
        EXPECT_EQ(Echoed(), c.echoed);
    }
}

TEST_F(Routing, OnlyArmedTracksThatSoundTakeTheInput)
{
    struct Case {
        const char* what;
        bool armed, muted;
        bool takes;
    };
    const Case cases[] = {
        {"armed", true, false, true},
        {"not armed", false, false, false},
        {"armed but muted", true, true, false},
        {"neither", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSequencerTrack* t = AddTrack(0, 0, 11); // any channel from any port
        t->RecordArm = c.armed;
        t->Mute = c.muted;
        AddTrack(0, 0, 12)->RecordArm = false; // a second track left alone beside it
        router.Receive(Msg(0x90, 60, 100), 0);
        EXPECT_EQ(Echoed(), c.takes ? std::vector<int32_t>{11} : std::vector<int32_t>{});
        seq().ClearSongData();
    }
}

TEST_F(Routing, ClockMessagesAreEventsUnderTheSystemClockAndConsumedUnderSync)
{
    TSequencerTrack* t = AddTrack(0, 0, 11);
    seq().Playing = true;
    seq().Recording = true;
    const auto recorded = [&] { return t->Clips.Count() ? t->Clips.GetClip(0)->Pattern()->Count() : 0; };
    router.Receive(248, 0);
    EXPECT_EQ(recorded(), 1) << "taken by the track like any event";
    seq().ProjectSettings.SetByte(kPsClockSource, app::kMidiSyncClock);
    int stops = 0;
    router.PostClockStop = [&] { ++stops; };
    router.Receive(248, 0);
    router.Receive(252, 0);
    EXPECT_EQ(recorded(), 1);
    EXPECT_EQ(stops, 1);
    seq().Playing = false;
    seq().Recording = false;
}

TEST_F(Routing, NothingIsRoutedBeforeStartOrWhileDestroying)
{
    AddTrack(0, 0, 11);
    router.Started = false;
    router.Receive(Msg(0x90, 60, 100), 0);
    router.Started = true;
    router.Destroying = true;
    router.Receive(Msg(0x90, 60, 100), 0);
    EXPECT_TRUE(Echoed().empty());
    EXPECT_FALSE(router.MidiLampLit);
}

TEST_F(Routing, StepKeyInTheTrackEditorMovesOneStepAndIsNotRecorded)
{
    AddTrack(0, 0, 11);
    seq().ProjectSettings.SetByte(kPsMidiInMode, app::kMidiByWindow);
    active = app::ActiveWindowKind::TrackEditor;
    app::KeyRecordState() = {48, 47, false, false};
    seq().SnapTicks = 30;
    int recorded = 0;
    std::vector<int32_t> shown;
    router.StepRecording = [] { return true; };
    router.StepRecord = [&](TSequencerTrack&, const TEventRecord&) { return ++recorded, true; };
    router.ShowStepTick = [&](int32_t tick) { shown.push_back(tick); };

    router.Receive(Msg(0x90, 48, 100), 0);
    EXPECT_EQ(seq().PlayTick, 30);
    router.Receive(Msg(0x90, 48, 100), 0);
    router.Receive(Msg(0x90, 47, 100), 0);
    EXPECT_EQ(seq().PlayTick, 30);
    EXPECT_EQ(recorded, 0);
    EXPECT_EQ(NotesSent(), 0) << "a step key plays nothing";
    EXPECT_EQ(shown, (std::vector<int32_t>{30, 60, 30}));

    router.Receive(Msg(0x90, 60, 100), 0);
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(NotesSent(), 1);
}

TEST_F(Routing, KeysAreLearnedOnlyWhileAButtonIsHeldInTheDialog)
{
    app::KeyRecordState() = {48, 47, false, false};
    active = app::ActiveWindowKind::KeyRecordDialog;
    int shown = 0;
    router.ShowKeys = [&] { ++shown; };
    router.Receive(Msg(0x90, 70, 100), 0);
    EXPECT_EQ(app::KeyRecordState().Forward, 48);
    app::KeyRecordState().LearnBackward = true;
    router.Receive(Msg(0x90, 71, 100), 0);
    EXPECT_EQ(app::KeyRecordState().Backward, 71);
    EXPECT_EQ(app::KeyRecordState().Forward, 48);
    EXPECT_EQ(shown, 1);
    app::KeyRecordState().LearnBackward = false;
}

TEST_F(Routing, RecordingPutsTheEventIntoATake)
{
    TSequencerTrack* t = AddTrack(0, 0, 11);
    t->RecordArm = true;
    seq().Playing = true;
    seq().Recording = true;
    seq().PlayTick = 240;
    router.Receive(Msg(0x90, 64, 90), 0);
    ASSERT_EQ(t->Clips.Count(), 1) << "the take";
    TPattern* take = t->Clips.GetClip(0)->Pattern();
    ASSERT_NE(take, nullptr);
    ASSERT_EQ(take->Count(), 1);
    EXPECT_EQ(take->Event(0)->Data1, 64);
    EXPECT_EQ(t->Clips.GetClip(0)->Position(), 240);
    seq().Playing = false;
    seq().Recording = false;
}

} // namespace

TEST_F(Routing, ByWindowTheCardWindowsPlayTheSelectedCardAndTheSamplerWindowTheSampler)
{
    seq().ProjectSettings.SetByte(kPsMidiInMode, app::kMidiByWindow);
    TSynth& rack = *project.Synth();
    rack.NewRack();
    ASSERT_NE(rack.Master, nullptr);
    rack.SelectActiveCard(rack.Master->PortNumber);
    std::vector<TEventRecord> sampled;
    router.SamplerPlay = [&](const TEventRecord& e) { sampled.push_back(e); };
    using K = app::ActiveWindowKind;
    struct Case {
        K kind;
        bool card, sampler;
    };
    for (const Case& c : {Case{K::Rack, true, false}, Case{K::Designer, true, false}, Case{K::CardEditor, true, false},
                          Case{K::CardPanel, true, false}, Case{K::VstEditor, true, false},
                          Case{K::Sampler, false, true}, Case{K::Other, false, false}}) {
        SCOPED_TRACE(int(c.kind));
        active = c.kind;
        sampled.clear();
        const size_t queued = rack.Master->QueuedMidiCount();
        router.Receive(Msg(0x93, 64, 90), 0);
        EXPECT_EQ(rack.Master->QueuedMidiCount(), queued + (c.card ? 1 : 0));
        ASSERT_EQ(sampled.size(), c.sampler ? 1u : 0u);
        if (c.sampler) {
            EXPECT_EQ(sampled[0].Kind, 144);
            EXPECT_EQ(sampled[0].Data1, 64);
            EXPECT_EQ(sampled[0].Data2, 90);
            EXPECT_EQ(sampled[0].Channel, 3);
        }
    }
}

namespace {

// A card that notes the live events the rack hands it.
struct Heard {
    int32_t Card;
    TCardMidiEvent Event;
};
std::vector<Heard> gHeard;
class ListeningCard : public cards_test::TestInstrument {
public:
    void ReceiveConnectedMidi(const TCardMidiEvent& Event) override
    {
        gHeard.push_back({PortNumber, Event});
        TestInstrument::ReceiveConnectedMidi(Event);
    }
};
TDSPPLuginX** MakeListening() { return (new ListeningCard)->GetHandle(); }

// The live route beside the window thread's router, on a rack with two cards.
struct LiveRouting : Routing {
    LiveRouting()
    {
        gHeard.clear();
        rack.NewRack();
        for (int32_t* id : {&a, &b}) {
            EXPECT_TRUE(rack.CreateCardWith(MakeListening, "TEST.DLL", 0, true, rack.NextFreeCardId(), 0));
            *id = rack.LastAdded->Card()->PortNumber;
        }
        router.EnableLive();
    }
    // What the MIDI input thread receives, and what the cards then hear at their next block.
    std::vector<Heard> Play(std::initializer_list<uint32_t> Messages, int32_t Port = 0)
    {
        for (const uint32_t m : Messages)
            router.Live()->Receive(m, Port, engine::kNoFrame);
        gHeard.clear();
        {
            std::lock_guard lock(GlobalSection);
            rack.DeliverLiveMidi();
        }
        return gHeard;
    }
    void Select(app::ActiveWindowKind Kind, int32_t Card = -1)
    {
        if (Card >= 0) rack.SelectActiveCard(Card);
        active = Kind;
        router.PublishLive();
    }
    static std::vector<int32_t> Cards(const std::vector<Heard>& Events)
    {
        std::vector<int32_t> ids;
        for (const Heard& h : Events)
            ids.push_back(h.Card);
        return ids;
    }

    TSynth& rack = *project.Synth();
    int32_t a = -1, b = -1;
};

TEST_F(LiveRouting, ADialogKeepsTheLastTargetAndANoteOffGoesWhereItsNoteOnWent)
{
    seq().ProjectSettings.SetByte(kPsMidiInMode, app::kMidiByWindow);
    using K = app::ActiveWindowKind;
    Select(K::Rack, a);
    EXPECT_EQ(Cards(Play({Msg(0x90, 60, 100)})), std::vector<int32_t>{a});
    // File > Save As, a message box: the keyboard still plays the card.
    Select(K::Other);
    EXPECT_EQ(Cards(Play({Msg(0x90, 62, 100)})), std::vector<int32_t>{a});
    // Another card comes to the front between the note-ons and their note-offs.
    Select(K::CardEditor, b);
    const std::vector<Heard> heard = Play({Msg(0x80, 60, 0), Msg(0x90, 62, 0), Msg(0x90, 64, 100)});
    ASSERT_EQ(Cards(heard), (std::vector<int32_t>{a, a, b}));
    EXPECT_EQ(heard[0].Event.Kind, 128);
    EXPECT_EQ(heard[1].Event.Number, 62);
    EXPECT_EQ(heard[1].Event.Value, 0);
    // The note-off was taken: a second one follows the routing of now.
    EXPECT_EQ(Cards(Play({Msg(0x80, 60, 0)})), std::vector<int32_t>{b});

    // The window thread's router records and steps but does not play the card again.
    const size_t queued = rack.GetCardById(b)->QueuedMidiCount();
    router.Receive(Msg(0x90, 65, 100), 0);
    EXPECT_EQ(rack.GetCardById(b)->QueuedMidiCount(), queued);
}

TEST_F(LiveRouting, NotesTakenInTheAudiosCycleFollowTheRouteAndTheMidiThreadLeavesThem)
{
    seq().ProjectSettings.SetByte(kPsMidiInMode, app::kMidiByWindow);
    using K = app::ActiveWindowKind;
    Select(K::Rack, a);
    const auto cycle = [&](std::initializer_list<uint32_t> Messages) {
        for (const uint32_t m : Messages)
            EXPECT_TRUE(engine::TakeMidiInCycle(m, 0, engine::kNoFrame));
        gHeard.clear();
        std::lock_guard lock(GlobalSection);
        rack.DeliverLiveMidi();
        return gHeard;
    };
    EXPECT_FALSE(engine::TakeMidiInCycle(Msg(0x90, 60, 100), 0, engine::kNoFrame)) << "no listener yet";
    router.Live()->ListenInCycle(true);
    EXPECT_EQ(Cards(cycle({Msg(0x90, 60, 100)})), std::vector<int32_t>{a});
    Select(K::CardEditor, b);
    EXPECT_EQ(Cards(cycle({Msg(0x80, 60, 0), Msg(0x90, 61, 100)})), (std::vector<int32_t>{a, b}));
    // The MIDI thread hands the same messages to the windows afterwards: the live recorder
    // leaves what the cycle played, and plays what it did not.
    TSPMidiInMessage record{0, 0, Msg(0x90, 62, 100), 0, 0};
    engine::SetDeliveredInCycle(true);
    app::LiveMidiRoute::RecorderEntry(router.Live(), &record);
    engine::SetDeliveredInCycle(false);
    EXPECT_TRUE(Play({}).empty());
    app::LiveMidiRoute::RecorderEntry(router.Live(), &record);
    EXPECT_EQ(Cards(Play({})), std::vector<int32_t>{b});
    router.Live()->ListenInCycle(false);
    EXPECT_FALSE(engine::TakeMidiInCycle(Msg(0x80, 61, 0), 0, engine::kNoFrame));
}

TEST_F(LiveRouting, EachModeReachesTheCardsTheWindowThreadWouldPlay)
{
    // Channel cards: b listens on channel 2.
    for (auto& p : rack.GetCardById(b)->Properties)
        if (p.Name == "Midi Channel") p.Value = 2;
    rack.RebuildChannelMap();
    seq().ProjectSettings.SetByte(kPsMidiInMode, app::kMidiToChannelCards);
    Select(app::ActiveWindowKind::Other);
    EXPECT_EQ(Cards(Play({Msg(0x91, 60, 100), Msg(0x92, 60, 100)})), std::vector<int32_t>{b});

    seq().ProjectSettings.SetByte(kPsMidiInMode, app::kMidiToSelectedCard);
    Select(app::ActiveWindowKind::Other, a);
    EXPECT_EQ(Cards(Play({Msg(0xB3, 7, 90)})), std::vector<int32_t>{a});

    // Tracks: an armed synth track on input channel 1 plays through its card with its own
    // channel, transposition and velocity, as its thru would.
    seq().ProjectSettings.SetByte(kPsMidiInMode, app::kMidiToTracks);
    auto* t = new TSequencerTrack(&seq().Tracks(), &seq());
    t->SetParent(&seq().Root());
    t->TrackType = ttSynth;
    t->Port = int16_t(a);
    t->ResolveOutput();
    ASSERT_NE(t->Plugin, nullptr);
    t->RecordArm = true;
    t->InChannel = 1;
    t->MIDIChannel = 5;
    t->TransPose = 12;
    t->VelAdd = -20;
    Select(app::ActiveWindowKind::Other);
    std::vector<Heard> heard = Play({Msg(0x90, 60, 100), Msg(0x91, 61, 100)});
    ASSERT_EQ(Cards(heard), std::vector<int32_t>{a});
    EXPECT_EQ(heard[0].Event.Number, 72);
    EXPECT_EQ(heard[0].Event.Value, 80);
    EXPECT_EQ(heard[0].Event.Channel, 5);
    // The track's transposition changes while the key is held: the note-off finds the note.
    t->TransPose = 0;
    Select(app::ActiveWindowKind::Other);
    heard = Play({Msg(0x80, 60, 0)});
    ASSERT_EQ(Cards(heard), std::vector<int32_t>{a});
    EXPECT_EQ(heard[0].Event.Number, 72);
    // While the song records, the window thread's router still puts the note into a take, and
    // leaves the playing to the live route: the card hears it once.
    seq().Playing = true;
    seq().Recording = true;
    seq().PlayTick = 480;
    const size_t queued = rack.GetCardById(a)->QueuedMidiCount();
    router.Receive(Msg(0x90, 62, 90), 0);
    EXPECT_EQ(rack.GetCardById(a)->QueuedMidiCount(), queued);
    ASSERT_EQ(t->Clips.Count(), 1) << "the take";
    ASSERT_NE(t->Clips.GetClip(0)->Pattern(), nullptr);
    ASSERT_EQ(t->Clips.GetClip(0)->Pattern()->Count(), 1);
    EXPECT_EQ(t->Clips.GetClip(0)->Pattern()->Event(0)->Data1, 62);
    seq().Playing = false;
    seq().Recording = false;
    // A muted track plays nothing.
    t->Mute = true;
    Select(app::ActiveWindowKind::Other);
    EXPECT_TRUE(Play({Msg(0x90, 60, 100)}).empty());
}

} // namespace

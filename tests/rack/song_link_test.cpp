// Song and rack linked by their owner: a hosted plug-in asks for the host's time while the rack
// renders the song offline and gets the song's tempo, play state and position.
#include <array>
#include <cmath>

#include <gtest/gtest.h>

#include "../plugins/support/vst_fixtures.h"
#include "playback/audio_export.h"
#include "plugins/dsp_plugin_x.h"
#include "plugins/vst_abi.h"
#include "plugins/vst_info_cache.h"
#include "plugins/vst_plugin.h"
#include "render_scope.h"
#include "support/offline_song.h"
#include "support/scripted_rack_view.h"
#include "synthengine/master_card.h"

using namespace rack_test;

namespace {

// As the timed fixture records it.
struct TimeSeen {
    double Tempo, PpqPos;
    int32_t Flags, Numerator;
    double SamplePos, BarStartPos;
    int32_t Denominator, SampleRate;
};

std::vector<TimeSeen> TimesSeen(const cards_test::FixtureHooks& hooks)
{
    int n = 0;
    const auto* seen = static_cast<const TimeSeen*>(hooks.Get<const void* (*)(int*)>("fixture_times")(&n));
    return std::vector<TimeSeen>(seen, seen + n);
}

// 120 BPM for the first bar (480 ticks at 120 per quarter), 90 BPM after.
struct TempoChangeSong : SongRig {
    TempoChangeSong()
    {
        // The host checks the plug-in with its probe once, into a folder of this test's own.
        cards::SetVstInfoFolder(folder.File("info"));
        cards::SetVstProbeProgram(TLV_VST_PROBE);
        TempoChange(480, 9000);
        EXPECT_TRUE(Rack->CreateCard(cards_test::Fixture("timed"), 0, true, Rack->NextFreeCardId(), 0));
        Plugin = Rack->LastAdded->Card();
        Wire(*Plugin, *Rack->Master);
    }
    void Play(int32_t ms)
    {
        static_cast<TCustomSynthMaster&>(*Rack).SetBlockCallback(&OfflineBlock, &Clock);
        Sequencer.Playing = true;
        Clock.Locate(0);
        Render(ms, kFloats44);
        Sequencer.Playing = false;
        static_cast<TCustomSynthMaster&>(*Rack).ClearBlockCallback();
    }
    ~TempoChangeSong()
    {
        cards::SetVstInfoFolder("");
        cards::SetVstProbeProgram("");
    }
    tlv_test::TempDir folder;
    TDSPPLuginX* Plugin = nullptr;
};

// Quarter notes played after Ms milliseconds of the song.
double ExpectedQuarters(double ms) { return ms < 2000 ? ms * 2 / 1000 : 4 + (ms - 2000) * 1.5 / 1000; }

} // namespace

TEST(SongLink, AHostedPluginSeesTheSongsTempoPlayStateAndBarPositionOnlyWhenLinked)
{
    constexpr int32_t kMs = 3000;
    TempoChangeSong song;
    cards_test::FixtureHooks hooks(cards_test::Fixture("timed"));

    // Unlinked, the host answers with its own time: 100 BPM and stopped.
    hooks.Reset();
    song.Play(200);
    std::vector<TimeSeen> seen = TimesSeen(hooks);
    ASSERT_FALSE(seen.empty());
    for (const TimeSeen& t : seen) {
        EXPECT_EQ(t.Tempo, 100.0);
        EXPECT_EQ(t.Flags & kVstTransportPlaying, 0);
    }

    song.Rack->SetSequencer(&song.Sequencer, &song.Clock);
    EXPECT_EQ(song.Plugin->Sequencer, song.Rack->SongTime.get());
    {
        // Cards ask for the time in every block, on the audio thread.
        tlv_test::RenderScope render;
        song.Plugin->Sequencer->UpdateTimeInfo();
        EXPECT_EQ(song.Plugin->Sequencer->BeatsPerMeasure(), 4);
    }
    hooks.Reset();
    song.Play(kMs);
    seen = TimesSeen(hooks);
    ASSERT_GT(seen.size(), 10u);
    double last = -1;
    bool changed = false;
    for (const TimeSeen& t : seen) {
        SCOPED_TRACE(t.PpqPos);
        EXPECT_NE(t.Flags & kVstTransportPlaying, 0);
        EXPECT_NE(t.Flags & kVstPpqPosValid, 0);
        EXPECT_EQ(t.Numerator, 4);
        EXPECT_GE(t.PpqPos, last);
        last = t.PpqPos;
        // The tempo changes once, at the start of the second bar.
        if (t.Tempo == 90.0) changed = true;
        EXPECT_EQ(t.Tempo, changed ? 90.0 : 120.0);
        EXPECT_EQ(t.Tempo == 90.0, t.PpqPos >= 4.0);
    }
    EXPECT_TRUE(changed);
    EXPECT_NEAR(last, ExpectedQuarters(kMs), 0.1);

    // Cards added after the link follow the song too; unlinking takes it from every card.
    TDSPPLuginX* later = song.Add(&MakeEffect)->Card();
    EXPECT_EQ(later->Sequencer, song.Rack->SongTime.get());
    song.Rack->SetSequencer(nullptr, nullptr);
    EXPECT_EQ(later->Sequencer, nullptr);
    EXPECT_EQ(song.Plugin->Sequencer, nullptr);
}

// An export tells a hosted plug-in what play-back tells it, block by block: playing, the
// position in quarters and samples, the tempo and meter, the bar's start; before it starts
// (the flush) the song stands where it is, with its own tempo and meter.
TEST(SongLink, APluginSeesTheSameTimeInAnExportAsInPlayBack)
{
    TempoChangeSong song;
    cards_test::FixtureHooks hooks(cards_test::Fixture("timed"));
    song.Rack->SetSequencer(&song.Sequencer, &song.Clock);
    auto& rack = static_cast<TCustomSynthMaster&>(*song.Rack);
    hooks.Reset();
    rack.SetBlockCallback(&song::PlayClock::RackClockCallback, &song.Clock);
    song.Sequencer.Playing = true;
    song.Clock.Locate(0);
    song.Render(3000, kFloats44);
    song.Sequencer.Playing = false;
    rack.ClearBlockCallback();
    const std::vector<TimeSeen> played = TimesSeen(hooks);

    song.Clock.Locate(0);
    hooks.Reset();
    tlv_test::TempDir dir;
    ExportAudioOptions o;
    o.FileName = dir.File("timed.wav");
    o.StartTick = 0;
    o.EndTick = 600;
    o.TailMs = 0;
    o.Format.SetStyle(STYLE_PCM);
    MakeWaveFormatEx(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, o.Format.PCMFormat, 32);
    ASSERT_TRUE(ExportAudioWithOptions(song.Clock, o));
    const std::vector<TimeSeen> exported = TimesSeen(hooks);

    const auto playing = [](const TimeSeen& t) { return (t.Flags & kVstTransportPlaying) != 0; };
    const auto start = std::find_if(exported.begin(), exported.end(), playing);
    for (auto t = exported.begin(); t != start; ++t) {
        EXPECT_EQ(t->Tempo, 120.0);
        EXPECT_EQ(t->Numerator, 4);
        EXPECT_EQ(t->Denominator, 4);
    }
    const std::vector<TimeSeen> rendered(start, std::find_if_not(start, exported.end(), playing));
    // The range ends in the second bar, at 90 BPM.
    ASSERT_GT(rendered.size(), 2000u);
    ASSERT_GE(played.size(), rendered.size());
    EXPECT_GE(rendered.back().PpqPos, 4.9);
    for (size_t i = 0; i < rendered.size(); ++i) {
        const TimeSeen &e = rendered[i], &p = played[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(e.Flags, p.Flags);
        EXPECT_EQ(e.Tempo, p.Tempo);
        EXPECT_EQ(e.PpqPos, p.PpqPos);
        EXPECT_EQ(e.SamplePos, p.SamplePos);
        EXPECT_EQ(e.BarStartPos, p.BarStartPos);
        EXPECT_EQ(e.Numerator, 4);
        EXPECT_EQ(e.Denominator, 4);
        EXPECT_EQ(e.SampleRate, 44100);
        if (HasFailure()) break;
    }
    EXPECT_NE(rendered.back().Flags & kVstBarsValid, 0);
    EXPECT_EQ(rendered.back().BarStartPos, 4.0);
}

// A hosted plug-in's automation, on the audio thread, stamps the time the song's loop watchdog
// reads.
TEST(SongLink, APluginsAutomationReachesTheSongsClock)
{
    TempoChangeSong song;
    cards_test::FixtureHooks hooks(cards_test::Fixture("timed"));
    const uint32_t before = cards::SteadyMilliseconds();
    hooks.AutomateInProcess(0);
    song.Play(50);
    hooks.AutomateInProcess(-1);
    const uint32_t after = cards::SteadyMilliseconds();
    ASSERT_NE(song.Clock.LastAutomationMs, nullptr);
    const uint32_t stamp = song.Clock.LastAutomationMs();
    EXPECT_LE(stamp - before, after - before);
    EXPECT_EQ(stamp, TVSTPlugin::LastAutomationMs());
}

TEST(SongLink, TheLinkedRackTellsTheTracksOfARemovedCard)
{
    SongOnRack song;
    TSequencerTrack& track = *song.Sequencer.Tracks().GetTrack(0);
    const int16_t id = track.Port;
    ASSERT_NE(track.Plugin, nullptr);
    song.Rack->SetSequencer(&song.Sequencer, &song.Clock);
    EXPECT_EQ(song.Rack->Sequencer, &song.Sequencer);
    ASSERT_TRUE(song.Rack->RemoveCard(id));
    EXPECT_EQ(track.Plugin, nullptr);
    EXPECT_EQ(track.Port, -1);
    song.Rack->SetSequencer(nullptr, nullptr);
}

// A song that takes a rack links it back by itself (as the rack rigs build their songs):
// a removed card leaves no track pointing at it, a locate silences the tracks safely, and a
// rack that goes first lets the song go of it.
TEST(SongLink, TheSongsOwnLinkTellsTheTracksOfARemovedCardAndOfTheRacksEnd)
{
    SongOnRack song;
    EXPECT_EQ(song.Rack->Sequencer, &song.Sequencer);
    TSequencerTrack& track = *song.Sequencer.Tracks().GetTrack(0);
    const int16_t id = track.Port;
    ASSERT_TRUE(song.Rack->RemoveCard(id));
    EXPECT_EQ(track.Plugin, nullptr);
    song.Clock.Locate(240);

    auto other = std::make_unique<TSynth>();
    song.Sequencer.SetRack(other.get());
    EXPECT_EQ(other->Sequencer, &song.Sequencer);
    EXPECT_EQ(song.Rack->Sequencer, nullptr);
    other.reset();
    EXPECT_EQ(song.Sequencer.Rack(), nullptr);
    song.Clock.Locate(0);
    song.Sequencer.SetRack(song.Rack.get());
}

// The master card's groove reaches the linked song's track master: what the card holds when the
// link is made, and every change after; unlinked, the song keeps what it had.
TEST(SongLink, TheMasterCardsGrooveReachesTheLinkedSong)
{
    SongOnRack song;
    TRizudUdivMaster& m = *song.Rack->Master;
    m.SetParameter(synth::kMasterGrvMode, 3);
    m.SetParameter(synth::kMasterGrvBeat, -500);
    EXPECT_EQ(song.Master.Groove().GrvMode, 0);

    song.Rack->SetSequencer(&song.Sequencer, &song.Clock);
    EXPECT_EQ(song.Master.Groove().GrvMode, 3);
    EXPECT_FLOAT_EQ(song.Master.Groove().GrvBeat, -0.25f);
    m.SetParameter(synth::kMasterGrvOffs, 5);
    m.SetParameter(359, 1000);
    EXPECT_EQ(song.Master.Groove().GrvOffs, 5);
    EXPECT_FLOAT_EQ(song.Master.Groove().G[15], 1.0f);

    song.Rack->SetSequencer(nullptr, nullptr);
    EXPECT_EQ(m.Song, nullptr);
    m.SetParameter(synth::kMasterGrvOffs, 7);
    EXPECT_EQ(song.Master.Groove().GrvOffs, 5);
}

namespace {
// Counts the all-notes-off calls per channel.
class NotesOffCounter : public cards_test::TestEffect {
public:
    void AllNotesOff(int32_t Channel) override { ++Calls[size_t(Channel & 15)]; }
    std::array<int32_t, 16> Calls{};
};
TDSPPLuginX** MakeNotesOffCounter() { return (new NotesOffCounter)->GetHandle(); }
} // namespace

// Controller 123 to the tracks also silences every channel of every card of the rack.
TEST(SongLink, AllNotesOffReachesEveryChannelOfEveryCard)
{
    SongOnRack song;
    auto& a = static_cast<NotesOffCounter&>(*song.Add(&MakeNotesOffCounter)->Card());
    auto& b = static_cast<NotesOffCounter&>(*song.Add(&MakeNotesOffCounter)->Card());
    song.Sequencer.SendControllerToTracks(7); // not an all-off controller: nothing
    for (const NotesOffCounter* c : {&a, &b})
        for (int32_t n : c->Calls)
            EXPECT_EQ(n, 0);
    song.Sequencer.SendControllerToTracks(123);
    for (const NotesOffCounter* c : {&a, &b})
        for (int32_t n : c->Calls)
            EXPECT_EQ(n, 1);
}

// A refresh the song asks for reaches the window of its own rack at once, and only that one.
TEST(SongLink, TheSongsRackRefreshReachesItsOwnRacksWindow)
{
    RackFixture rig, other;
    ScriptedRackView view(*rig.Rack), otherView(*other.Rack);
    static_cast<TCustomSynthMaster&>(*rig.Rack).RefreshRack();
    EXPECT_EQ(view.Repaints, 1);
    EXPECT_EQ(otherView.Repaints, 0);
}

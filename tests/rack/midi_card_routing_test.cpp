// The built-in MIDI cards in a song: a track plays a clip into the card, capture cards on each
// of its MIDI outputs log what arrives while the rack renders the song offline, and the
// stream matches what the card does on its own.
#include <gtest/gtest.h>

#include <vector>

#include "cards/midi/midi_card_base.h"
#include "cards/midi/midi_family.h"
#include "cards/zrp/cobalt_fm_card.h"
#include "cards/zrp/zrp_family.h"
#include "synthengine/voices.h"
#include "render_scope.h"
#include "support/offline_song.h"

using namespace rack_test;

namespace {

struct Caught {
    int32_t Port;
    int16_t Kind, Number, Value, Channel;
    int32_t Block;
};

std::vector<Caught>* gLog = nullptr;
int32_t gBlock = 0;

// A silent effect in the rack, wired to the master so the rack processes it and hands it the
// MIDI that reached it.
class Capture : public cards_test::TestEffect {
public:
    explicit Capture(int32_t Port) : port_(Port) {}
    void ReceiveConnectedMidi(const TCardMidiEvent& E) override
    {
        if (gLog) gLog->push_back({port_, E.Kind, E.Number, E.Value, E.Channel, gBlock});
    }

private:
    int32_t port_;
};

int32_t gNextPort = 0;
TDSPPLuginX** MakeCapture() { return (new Capture(gNextPort++))->GetHandle(); }

struct RoutedSong : SongRig {
    RoutedSong(const char* Library, int32_t Outputs)
    {
        gLog = &Log;
        gNextPort = 0;
        EXPECT_TRUE(Rack->CreateCard(Library, 0, true, Rack->NextFreeCardId(), 0));
        Card = Rack->LastAdded->Card();
        for (int32_t port = 0; port < Outputs; ++port) {
            EXPECT_TRUE(Rack->CreateCardWith(&MakeCapture, "CAPTURE.DLL", 0, true, Rack->NextFreeCardId(), 0));
            TDSPPLuginX& capture = *Rack->LastAdded->Card();
            Wire(capture, *Rack->Master);
            EXPECT_TRUE(Rack->ConnectCards(Card->PortNumber, int16_t(port), false, true, 0, capture.PortNumber));
        }
    }
    ~RoutedSong() { gLog = nullptr; }
    // Renders the song block by block, counting blocks for the log.
    void Play(int32_t Blocks)
    {
        static_cast<TCustomSynthMaster&>(*Rack).SetBlockCallback(&OfflineBlock, &Clock);
        Sequencer.Playing = true;
        Clock.Locate(0);
        for (gBlock = 0; gBlock < Blocks; ++gBlock)
            Rack->RenderBlock(block.data(), kFloats44);
        Sequencer.Playing = false;
        static_cast<TCustomSynthMaster&>(*Rack).ClearBlockCallback();
    }
    std::vector<Caught> Log;
    TDSPPLuginX* Card = nullptr;
    std::vector<float> block = std::vector<float>(kFloats44);
};

} // namespace

TEST(MidiCardRouting, ASongClipThroughEachRoutingCardReachesItsOutputs)
{
    struct Case {
        const char* Library;
        int32_t Outputs;
        std::vector<Caught> Expected; // block left out: checked apart
    };
    const Case cases[] = {
        // 69 is right of the split: the right side, two octaves down.
        {"MIDISPLIT_VER1XYZ.DLL", 2, {{1, 144, 45, 100, 0, 0}, {1, 128, 45, 0, 0, 0}}},
        {"MIDICHANSPLIT_VER1XYZ.DLL", 16, {{0, 144, 69, 100, 0, 0}, {0, 128, 69, 0, 0, 0}}},
        {"SPMIDIROUTERLIBXVX.DLL", 1, {{0, 144, 69, 100, 0, 0}, {0, 128, 69, 0, 0, 0}}},
        {"SPMIDIINLIBXVX.DLL", 1, {{0, 144, 69, 100, 0, 0}, {0, 128, 69, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Library);
        RoutedSong song(c.Library, c.Outputs);
        song.Clip(*song.Track(*song.Card), 0, 960, {{0, 240, 100}});
        song.Play(1500);
        ASSERT_EQ(song.Log.size(), c.Expected.size());
        for (size_t i = 0; i < c.Expected.size(); ++i) {
            const Caught& got = song.Log[i];
            const Caught& want = c.Expected[i];
            EXPECT_EQ(got.Port, want.Port) << i;
            EXPECT_EQ(got.Kind, want.Kind) << i;
            EXPECT_EQ(got.Number, want.Number) << i;
            EXPECT_EQ(got.Value, want.Value) << i;
            EXPECT_EQ(got.Channel, want.Channel) << i;
        }
        // 240 ticks at the song's 100 beats per minute and 120 ticks per quarter: 1200 ms.
        EXPECT_LE(song.Log[0].Block, 1);
        EXPECT_NEAR(song.Log[1].Block, 1200, 1);
    }
}

// The Arpeggiator at the song's 100 beats per minute: a held 69 plays 69 and 72 by turns every
// 150 ms at velocity 127, each released 22.5 ticks (112.5 ms) later; the song renders without
// allocating.
TEST(MidiCardRouting, TheArpeggiatorPlaysAHeldSongNoteAtTheSongsTempo)
{
    RoutedSong song("SPARPEGGIATORLIBXVX.DLL", 1);
    song.Log.reserve(256);
    song.Clip(*song.Track(*song.Card), 0, 960, {{0, 180, 100}});
    {
        tlv_test::RenderScope render;
        song.Play(1000);
    }
    std::vector<const Caught*> ons, offs;
    for (const Caught& c : song.Log)
        (c.Kind == 144 ? ons : offs).push_back(&c);
    ASSERT_GE(ons.size(), 6u);
    // A card made just before the song starts takes its first note in the first block.
    EXPECT_LE(ons[0]->Block, 1);
    ASSERT_GE(offs.size(), ons.size() - 1);
    for (size_t i = 0; i < ons.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ons[i]->Number, i % 2 == 0 ? 69 : 72);
        EXPECT_EQ(ons[i]->Value, 127);
        EXPECT_EQ(ons[i]->Channel, 0);
        if (i > 0) {
            EXPECT_NEAR(ons[i]->Block - ons[i - 1]->Block, 150, 1);
        }
        if (i < offs.size()) {
            EXPECT_EQ(offs[i]->Kind, 128);
            EXPECT_EQ(offs[i]->Number, ons[i]->Number);
            EXPECT_NEAR(offs[i]->Block - ons[i]->Block, 112.5, 1);
        }
    }
}

// The voices' sequencers read the song's transport: its tempo always, its position in quarter
// notes while it plays; stopped, they count on by themselves.
TEST(MidiCardRouting, SequencersReadTheSongsTransport)
{
    RoutedSong song("SPARPEGGIATORLIBXVX.DLL", 1);
    auto& card = dynamic_cast<TRizududivMidiBase&>(*song.Card);
    song.Rack->SetSequencer(&song.Sequencer, &song.Clock);
    song.Clip(*song.Track(card), 0, 960, {{0, 180, 100}});
    // 1200 ms at 100 beats per minute are two quarter notes.
    static_cast<TCustomSynthMaster&>(*song.Rack).SetBlockCallback(&SongRig::OfflineBlock, &song.Clock);
    song.Sequencer.Playing = true;
    song.Clock.Locate(0);
    std::vector<float> block(kFloats44);
    song.Rack->RenderBlock(block.data(), kFloats44);
    EXPECT_TRUE(card.Transport.Valid);
    EXPECT_NEAR(card.Transport.Position, 0.0, 0.01);
    for (int32_t b = 0; b < 1200; ++b)
        song.Rack->RenderBlock(block.data(), kFloats44);
    EXPECT_TRUE(card.Transport.Valid);
    EXPECT_NEAR(card.Transport.Position, 2.0, 0.01);
    EXPECT_FLOAT_EQ(card.Transport.MsPerTick, 5.0f);
    EXPECT_FLOAT_EQ(card.Transport.TickRate, 0.2f);
    song.Sequencer.Playing = false;
    static_cast<TCustomSynthMaster&>(*song.Rack).ClearBlockCallback();
    song.Rack->RenderBlock(block.data(), kFloats44);
    EXPECT_FALSE(card.Transport.Valid);
    EXPECT_FLOAT_EQ(card.Transport.TickRate, 0.2f);
}

// A step card's pattern runs on the song's position while the song plays, not on a count of its
// own: with the song moving two ticks where the tempo says one, MIDIArp's 30-tick steps come
// every 75 ms; stopped, the card counts on at the tempo, 150 ms a step.
TEST(MidiCardRouting, AStepCardsPatternFollowsTheSongsPositionWhileItPlays)
{
    struct Fast {
        static void Block(void* Data, int32_t Blocks) { static_cast<song::PlayClock*>(Data)->AdvanceOffline(2.0f * Blocks); }
    };
    const auto stepGaps = [](const std::vector<Caught>& Log, int32_t Before) {
        std::vector<int32_t> ons, gaps;
        for (const Caught& c : Log)
            if (c.Kind == 144 && c.Block < Before) ons.push_back(c.Block);
        for (size_t i = 1; i < ons.size(); ++i)
            gaps.push_back(ons[i] - ons[i - 1]);
        return gaps;
    };
    for (const bool playing : {true, false}) {
        SCOPED_TRACE(playing ? "playing" : "stopped");
        RoutedSong song("MIDIARPGEN_VER1XYZ.DLL", 1);
        auto& card = *song.Card;
        song.Rack->SetSequencer(&song.Sequencer, &song.Clock);
        std::vector<float> block(kFloats44);
        if (playing) {
            song.Clip(*song.Track(card), 0, 960, {{0, 480, 100}});
            static_cast<TCustomSynthMaster&>(*song.Rack).SetBlockCallback(&Fast::Block, &song.Clock);
            song.Sequencer.Playing = true;
            song.Clock.Locate(0);
        } else {
            TCardMidiEvent on;
            on.Kind = 144;
            on.Number = 69;
            on.Value = 100;
            card.ReceiveConnectedMidi(on);
        }
        for (gBlock = 0; gBlock < 700; ++gBlock)
            song.Rack->RenderBlock(block.data(), kFloats44);
        song.Sequencer.Playing = false;
        static_cast<TCustomSynthMaster&>(*song.Rack).ClearBlockCallback();
        const std::vector<int32_t> gaps = stepGaps(song.Log, 700);
        ASSERT_GE(gaps.size(), 3u);
        for (int32_t g : gaps)
            EXPECT_NEAR(g, playing ? 75 : 150, 1);
    }
}

// A synth card's note at the song's start starts its voice's sequencers on the block's
// transport: they follow the song's position from the first tick.
TEST(MidiCardRouting, ASynthCardsSequencersFollowTheSongFromItsFirstNote)
{
    RoutedSong song(std::string(zrp::kCobaltFMLibraryName).c_str(), 0);
    auto& card = dynamic_cast<zrp::TSPFMSynth6&>(*song.Card);
    song.Rack->SetSequencer(&song.Sequencer, &song.Clock);
    song.Clip(*song.Track(card), 0, 960, {{0, 480, 100}});
    song.Play(3);
    int32_t sounding = 0;
    for (int32_t i = 0; i < card.PoolSize; ++i) {
        auto* v = dynamic_cast<TDSPSynthVoice*>(card.Voice(i));
        if (!v || v->State == kVoiceFree) continue;
        ++sounding;
        v->ForEachSequencer([](auto& s) { EXPECT_TRUE(s.Clock.FollowHost); });
    }
    EXPECT_EQ(sounding, 1);
}

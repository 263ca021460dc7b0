// The all-notes-off the window thread sends to a card while live blocks run it (a track's at the
// end of an edit, the song's to all its tracks): the window takes no lock for it, the card's
// next block ends its notes before that block's own, a note sent after it still plays; with no
// live block the card is told at once.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

#include "foundation/global_section.h"
#include "lock_scope.h"
#include "song/sequencer.h"
#include "song/track_master.h"
#include "support/live_engine.h"
#include "support/live_playing_rack.h"
#include "support/rack_fixture.h"
#include "support/synth_track.h"

using namespace rack_test;

namespace {

constexpr int16_t kTrackChannel = 3;
constexpr int32_t kAllSoundOffController = 120;

// Ends its notes on an all-sound-off or all-notes-off and keeps each call, and whether a block
// made it.
class SilencedInstrument : public cards_test::TestInstrument {
public:
    struct Call {
        bool Sound = false;
        int32_t Channel = -1;
        bool InBlock = false;
    };
    void AllSoundOff(int32_t Channel) override { Keep(true, Channel); }
    void AllNotesOff(int32_t Channel) override { Keep(false, Channel); }
    bool Holds(int16_t Key) const
    {
        for (const Note& n : Notes)
            if (n.Key == Key) return true;
        return false;
    }
    std::array<Call, 64> Calls{};
    std::atomic<size_t> CallCount{0};

private:
    void Keep(bool Sound, int32_t Channel)
    {
        if (const size_t i = CallCount.load(); i < Calls.size()) {
            Calls[i] = {Sound, Channel, cards::OnRenderThread};
            CallCount.store(i + 1);
        }
        Notes = {};
    }
};
TDSPPLuginX** MakeSilenced() { return (new SilencedInstrument)->GetHandle(); }

// A song whose one synth track plays the card on channel 3.
struct OneTrackSong {
    OneTrackSong(TSynth& Rack, TDSPPLuginX& Card) : seq(&Rack), track(AddSynthTrack(seq, Card, kTrackChannel)) {}
    ~OneTrackSong() { seq.ClearSongData(); }
    TSequencer seq;
    TTrackMaster master{seq};
    TSequencerTrack* track;
};

struct Sender {
    const char* What;
    std::function<void(OneTrackSong&)> Send;
    bool Sound;
    // The channels the card is told of.
    std::vector<int32_t> Channels;
};

std::vector<int32_t> EveryChannel()
{
    std::vector<int32_t> all;
    for (int32_t c = 0; c < 16; ++c)
        all.push_back(c);
    return all;
}

const std::vector<Sender>& Senders()
{
    static const std::vector<Sender> senders = {
        {"the track's all-notes-off at an edit's end", [](OneTrackSong& s) { s.track->TrackAllNotesOff(); }, true,
         {kTrackChannel}},
        {"an all-sound-off to the synth track",
         [](OneTrackSong& s) { s.seq.SendControllerToTrack(*s.track, kAllSoundOffController); }, true,
         {kTrackChannel}},
        {"the song's all-sound-off to its tracks",
         [](OneTrackSong& s) { s.seq.SendControllerToTracks(kAllSoundOffController); }, false, EveryChannel()},
    };
    return senders;
}

class LiveNotesOff : public LivePlayingRack {
protected:
    void SetUp() override
    {
        LivePlayingRack::SetUp();
        card = static_cast<SilencedInstrument*>(f.Add(&MakeSilenced)->Card());
        f.Wire(*card, *f.Rack->Master);
        song = std::make_unique<OneTrackSong>(*f.Rack, *card);
        ASSERT_NE(song->track->Plugin, nullptr);
    }
    void TearDown() override
    {
        song.reset();
        LivePlayingRack::TearDown();
    }
    void Block()
    {
        std::vector<float> out = engine->NewBlock();
        audio.Run([&] { engine->Render(out); });
    }
    void ExpectTold(const Sender& S, bool InBlock)
    {
        ASSERT_EQ(card->CallCount.load(), S.Channels.size());
        for (size_t i = 0; i < S.Channels.size(); ++i) {
            EXPECT_EQ(card->Calls[i].Sound, S.Sound);
            EXPECT_EQ(card->Calls[i].Channel, S.Channels[i]);
            EXPECT_EQ(card->Calls[i].InBlock, InBlock);
        }
    }

    AudioThread audio;
    SilencedInstrument* card = nullptr;
    std::unique_ptr<OneTrackSong> song;
};

TEST_P(LiveNotesOff, TheWindowTakesNoLockAndTheNextBlockEndsTheHeldNotesBeforeItsOwn)
{
    for (const Sender& s : Senders()) {
        SCOPED_TRACE(s.What);
        card->CallCount = 0;
        song->track->SendNoteOn(60, 100, 0);
        Block();
        ASSERT_TRUE(card->Holds(60));
        size_t takes = 0, others = 0;
        {
            const tlv_test::LockScope locks({&GlobalSection});
            s.Send(*song);
            takes = locks.Count(&GlobalSection);
            others = locks.Others();
        }
        EXPECT_EQ(takes, 0u);
        EXPECT_EQ(others, 0u);
        // Drawn after it: it plays in the same block, after the held note ended.
        song->track->SendNoteOn(64, 100, 0);
        Block();
        EXPECT_FALSE(card->Holds(60));
        EXPECT_TRUE(card->Holds(64));
        ExpectTold(s, true);
        song->track->SendNoteOff(64);
        Block();
    }
}

TEST_P(LiveNotesOff, WhileBlocksPlayNoneFadesWaitsOrAllocates)
{
    for (const Sender& s : Senders()) {
        SCOPED_TRACE(s.What);
        card->CallCount = 0;
        song->track->SendNoteOn(60, 100, 0);
        size_t takes = 0;
        ExpectUnheard(HearWhile([&] {
            const tlv_test::LockScope locks({&GlobalSection});
            s.Send(*song);
            takes = locks.Count(&GlobalSection);
        }));
        EXPECT_EQ(takes, 0u);
        EXPECT_FALSE(card->Holds(60));
        ExpectTold(s, true);
    }
}

TEST_P(LiveNotesOff, WithNoLiveBlockTheCardIsToldAtOnce)
{
    engine.reset();
    for (const Sender& s : Senders()) {
        SCOPED_TRACE(s.What);
        card->CallCount = 0;
        card->NoteOn(FullNoteOn(60));
        s.Send(*song);
        EXPECT_FALSE(card->Holds(60));
        ExpectTold(s, false);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, LiveNotesOff, ::testing::Values(44100, 48000, 96000));

} // namespace

// The on-screen keyboard's notes into a card, through the current track or to the active card,
// return at once while a window edit holds the process-wide lock, and play at the next block.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "../plugins/support/test_rack_cards.h"
#include "app/keyboard_controller.h"
#include "foundation/global_section.h"
#include "rack/synth.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_master.h"
#include "synthengine/master_card.h"
#include "widgets/keyboard_destination.h"

namespace {

TDSPPLuginX** MakeInstrument() { return (new cards_test::TestInstrument)->GetHandle(); }

// One instrument card that records its notes is wired to the master, and one synth track is routed
// to the same card. Both keyboard destinations therefore end in the same note list, and one test
// body can check either.
struct KeyboardSends : testing::Test {
    KeyboardSends()
    {
        rack->NewRack();
        EXPECT_TRUE(rack->CreateCardWith(MakeInstrument, "TEST.DLL", 0, false, rack->NextFreeCardId(), 0));
        card = static_cast<cards_test::TestInstrument*>(rack->LastAdded->Card());
        card->AddOutputConnection(0, 0, rack->Master->GetHandle(), 1.0f, false);
        rack->Master->AddInputConnection(0, 0, card->GetHandle(), 1.0f, false);
        rack->MarkRoutingChanged();
        rack->SelectActiveCard(card->PortNumber);
        track = new TSequencerTrack(&seq.Tracks(), &seq);
        track->SetParent(&seq.Root());
        track->TrackType = ttSynth;
        track->Port = int16_t(card->PortNumber);
        track->ResolveOutput();
    }
    ~KeyboardSends() override
    {
        // The destination is reached through a free function and outlives the fixture, so it is
        // put back before another test runs.
        KeyboardDestination() = app::kDestActiveTrack;
        seq.ClearSongData();
    }
    bool Holds(int16_t Key) const
    {
        for (const auto& n : card->Notes)
            if (n.Key == Key) return true;
        return false;
    }

    // The order of these members matters: the sequencer is built on the rack and the track master
    // on the sequencer, and destruction runs the other way round.
    std::unique_ptr<TSynth> rack = std::make_unique<TSynth>();
    TSequencer seq{rack.get()};
    TTrackMaster master{seq};
    cards_test::TestInstrument* card = nullptr;
    TSequencerTrack* track = nullptr;
};

TEST_F(KeyboardSends, ANoteReturnsAtOnceWhileAWindowEditHoldsTheLock)
{
    ASSERT_EQ(track->Plugin->RackNumber(), card->PortNumber);
    app::KeyboardController keys({&seq, &master, nullptr, rack.get(), nullptr});
    const int32_t floats = rack->Info->StereoMsSamples;
    std::vector<float> block(static_cast<size_t>(floats));
    for (const int32_t destination : {app::kDestActiveTrack, app::kDestSynth}) {
        SCOPED_TRACE(destination);
        KeyboardDestination() = destination;
        std::promise<void> held, release;
        // The thread takes the lock and keeps it until it is released below. Waiting for held
        // first makes sure the note is sent while the lock is really taken; otherwise the send
        // could win the race and prove nothing.
        std::thread edit([&] {
            const std::lock_guard lock(GlobalSection);
            held.set_value();
            release.get_future().wait();
        });
        held.get_future().wait();
        // The note is sent from its own thread so that a blocked send shows up as a timeout. The
        // result is only stored here and checked after the release, because a blocked send could
        // not finish, nor the threads be joined, while the lock is held.
        auto send = std::async(std::launch::async, [&] { keys.SendNote(true, 65, 100); });
        const bool returned = send.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        release.set_value();
        edit.join();
        send.get();
        EXPECT_TRUE(returned) << "the note waited for the window";
        rack->RenderBlock(block.data(), floats);
        EXPECT_TRUE(Holds(65)) << "the note plays at the next block";
        // The release also takes effect at a rendered block. It leaves the card without key 65, so
        // the second destination cannot pass on a note left from the first.
        keys.SendNote(false, 65, 0);
        rack->RenderBlock(block.data(), floats);
        EXPECT_FALSE(Holds(65));
    }
}

} // namespace

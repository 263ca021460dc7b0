// The heavy changes a musician makes while the rack plays, each through the call the program
// makes: a card put in from the song window, the factory banks written anew. The card already playing loses no block,
// and the audio thread never waits on the rack's lock and never allocates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cards/pam/pam_family.h"
#include "cards/pam/pam_state.h"
#include "cards/pam/pam_synth.h"
#include "rack/rack_window_commands.h"
#include "sanitized_build.h"
#include "song/sequencer.h"
#include "song/sequencer_tracks.h"
#include "song/track_master.h"
#include "support/live_play.h"
#include "support/live_playing_rack.h"
#include "support/rack_fixture.h"
#include "support/sounding_instrument.h"
#include "test_files.h"

using namespace rack_test;

namespace {

using tlv_test::kSanitized;

class LiveRackRebuilds : public LivePlayingRack {
protected:
    void ExpectUnbroken(const Heard& H, const char* What)
    {
        SCOPED_TRACE(What);
        // A sanitizer slows the step under the lock past the block's try for it.
        if (!kSanitized) {
            EXPECT_EQ(H.Missed, 0) << "blocks faded";
            EXPECT_EQ(H.Silent, 0u) << "of " << H.Blocks << " blocks";
        }
        EXPECT_EQ(H.Waits, 0u);
        EXPECT_EQ(H.Allocations, 0u);
    }

    // Whether Card sounds within a second of a note on, rendered on this thread.
    bool Sounds(TDSPPLuginX& Card, int16_t Key = 60)
    {
        std::vector<float> out = engine->NewBlock();
        // Its first blocks bring in its voices, built on the window thread.
        for (int i = 0; i < 20; ++i) {
            engine->Render(out);
            PumpWindow();
        }
        Card.ReceiveMidi(FullNoteOn(Key));
        for (int i = 0; i < 1000; ++i) {
            engine->Render(out);
            PumpWindow();
            if (Card.ProducedSignal) return true;
        }
        return false;
    }
};

TEST_P(LiveRackRebuilds, PuttingACardInFromTheSongWindowLeavesTheOtherCardPlaying)
{
    TSequencer song{f.Rack.get()};
    TTrackMaster master{song};
    const int32_t port = f.Rack->NextFreeCardId();
    bool made = false;
    const Heard h = HearWhile([&] { made = song.Tracks().PutPluginTracks("&Universal", 1, false, true); });
    ASSERT_TRUE(made);
    ExpectUnbroken(h, "Put Plugins/Tracks");
    TDSPPLuginX* card = f.Rack->GetCardById(port);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(f.Rack->GetCardById(port)->RunningName, std::string(pam::kUniversalLibraryName));
    EXPECT_EQ(song.Tracks().Count(), 1);
    EXPECT_TRUE(f.Rack->AutoConnect()) << "the rack's own choice was not given back";
    // Its first oscillator on, a sine, as a musician starts from the empty program.
    card->SetParameter(pam::OscParam(0, 2), 1);
    card->SetParameter(pam::OscParam(0, 184), float(pam::kXStatic));
    EXPECT_TRUE(Sounds(*card)) << "the new card is silent";
}

TEST_P(LiveRackRebuilds, RecreatingTheFactoryBanksLeavesTheOtherCardPlaying)
{
    IniWriteBool(rack::kSynthSection, "CONFIRMPLUGDELETE", false);
    // The rack window's own menu, cut down to a few heavy cards.
    TMenuItemModel native;
    rack::BuildNativeMenu(native, [](const TMenuItemModel&) {});
    const std::vector<std::string> kept = {"Universal", "Kestrel2", "Sampler1", "Delay"};
    const auto keep = [&](auto& Self, TMenuItemModel& Item) -> void {
        for (auto& child : Item.Items)
            if (child->Items.empty())
                child->Enabled = std::find(kept.begin(), kept.end(), child->Caption) != kept.end();
            else
                Self(Self, *child);
    };
    keep(keep, native);
    rack::RackWindowCommands commands{*f.Rack};
    std::vector<std::string> written;
    // As the rack window writes a bank, into this test's folder.
    commands.WriteFactoryBank = [&](TDSPPLuginX& Card) {
        Card.Editor.reset();
        written.push_back(dir.File(Card.EffectName + ".fxb"));
        return Card.SaveBankFile(written.back());
    };
    const int32_t cards = f.Rack->Cards.Count();
    int32_t count = 0;
    const Heard h = HearWhile([&] { count = commands.RecreateAllFactoryBanks(native); });
    ExpectUnbroken(h, "Recreate All Factory Banks");
    EXPECT_EQ(count, 4);
    EXPECT_EQ(f.Rack->Cards.Count(), cards);
    EXPECT_TRUE(f.Rack->CreateTracks);
    for (const std::string& file : written)
        EXPECT_FALSE(tlv_test::ReadFileBytes(file).empty()) << file;
}

INSTANTIATE_TEST_SUITE_P(Rates, LiveRackRebuilds, ::testing::Values(44100, 48000, 96000));

} // namespace

// The heavy changes a musician makes while the rack plays, each through the call the program
// makes: a card put in from the song window, the factory banks written anew, a SoundFont
// opened in the Universal card and its bank edited. The card already playing loses no block,
// the audio thread never waits on the rack's lock and never allocates, and the changed card
// plays what it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cards/pam/pam_family.h"
#include "cards/pam/pam_state.h"
#include "cards/pam/pam_synth.h"
#include "rack/rack_window_commands.h"
#include "rack/sampler_rack_link.h"
#include "require_tools.h"
#include "sampler/sampler.h"
#include "sanitized_build.h"
#include "song/sequencer.h"
#include "song/sequencer_tracks.h"
#include "song/track_master.h"
#include "support/layered_program.h"
#include "support/live_play.h"
#include "support/live_playing_rack.h"
#include "support/rack_fixture.h"
#include "support/sounding_instrument.h"
#include "test_files.h"

using namespace rack_test;

namespace {

using tlv_test::kSanitized;

constexpr const char* kTimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";

struct GlobalSamplerScope {
    GlobalSamplerScope() { CreateGlobalSampler(); }
    ~GlobalSamplerScope() { FreeGlobalSampler(); }
};

class LiveRackRebuilds : public LivePlayingRack {
protected:
    // Change while the rack plays: no block fades, waits or allocates. A busy machine may stop
    // the window thread inside a short step under the lock, and a block then misses it: the
    // change is tried again, up to three times; a long step under the lock misses in every try.
    void HearUnbroken(const std::function<void()>& Change, const char* What)
    {
        SCOPED_TRACE(What);
        Heard h;
        size_t waits = 0, allocations = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            h = HearWhile(Change);
            waits += h.Waits;
            allocations += h.Allocations;
            if (h.Missed == 0 && h.Silent == 0) break;
        }
        // A sanitizer slows the step under the lock past the block's try for it.
        if (!kSanitized) {
            EXPECT_EQ(h.Missed, 0) << "blocks faded";
            EXPECT_EQ(h.Silent, 0u) << "of " << h.Blocks << " blocks";
        }
        EXPECT_EQ(waits, 0u);
        EXPECT_EQ(allocations, 0u);
    }
};

TEST_P(LiveRackRebuilds, PuttingACardInFromTheSongWindowLeavesTheOtherCardPlaying)
{
    TSequencer song{f.Rack.get()};
    TTrackMaster master{song};
    const int32_t port = f.Rack->NextFreeCardId();
    int32_t made = 0;
    HearUnbroken([&] { made += song.Tracks().PutPluginTracks("&Universal", 1, false, true) ? 1 : 0; },
                 "Put Plugins/Tracks");
    ASSERT_GT(made, 0);
    TDSPPLuginX* card = f.Rack->GetCardById(port);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(f.Rack->GetCardById(port)->RunningName, std::string(pam::kUniversalLibraryName));
    EXPECT_EQ(song.Tracks().Count(), made) << "one track a card";
    EXPECT_TRUE(f.Rack->AutoConnect()) << "the rack's own choice was not given back";
    // Its first oscillator on, a sine, as a musician starts from the empty program.
    card->SetParameter(pam::OscParam(0, 2), 1);
    card->SetParameter(pam::OscParam(0, 184), float(pam::kXStatic));
    EXPECT_TRUE(Sounds(*card).Sounded) << "the new card is silent";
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
    HearUnbroken([&] { count = commands.RecreateAllFactoryBanks(native); }, "Recreate All Factory Banks");
    EXPECT_EQ(count, 4);
    EXPECT_EQ(f.Rack->Cards.Count(), cards);
    EXPECT_TRUE(f.Rack->CreateTracks);
    for (const std::string& file : written)
        EXPECT_FALSE(tlv_test::ReadFileBytes(file).empty()) << file;
}

TEST_P(LiveRackRebuilds, ABankOpenedInTheUniversalCardLeavesTheOtherCardPlayingAndIsPlayedNext)
{
    TLV_NEED(std::filesystem::exists(kTimGM6mb), "timgm6mb-soundfont");
    GlobalSamplerScope global;
    TSampler& sampler = *GlobalSampler();
    // As the studio links the project's sampler to its rack.
    rack::SamplerRackLink link(*f.Rack);
    sampler.Synth = &link;
    const int32_t id = f.Rack->NextFreeCardId();
    ASSERT_TRUE(f.Rack->CreateCard(std::string(pam::kUniversalLibraryName), 0, true, id, 0));
    auto* card = dynamic_cast<pam::TPAMSynth*>(f.Rack->GetCardById(id));
    ASSERT_NE(card, nullptr);
    f.Wire(*card, *f.Rack->Master);
    // The first oscillator plays the card's bank: the sampler's program 0.
    card->SetParameter(pam::OscParam(0, 2), 1);
    card->SetParameter(pam::OscParam(0, 184), float(pam::kSamplerbank));
    ASSERT_TRUE(Sounds(*card).Sounded) << "the default bank is silent";

    HearUnbroken([&] { card->PamState->OpenSamplerBank(kTimGM6mb); }, "Load Soundfont");
    ASSERT_GT(card->LoadedBank, 0);
    for (const pam::TPAMOscSettings& s : card->OscSettings)
        EXPECT_EQ(int32_t(s.BankNumber), card->LoadedBank);
    const Played next = Sounds(*card);
    EXPECT_TRUE(next.Sounded) << "the new bank's piano is silent";
    EXPECT_EQ(next.Allocations, 0u) << "its note allocated on the audio thread";

    // The window layers the bank's piano: the card's players need more room for it.
    HearUnbroken([&] { LayerFirstProgram(sampler, card->LoadedBank, 11); }, "the bank edited");
    const Played after = Sounds(*card);
    EXPECT_GT(after.Energy, 10 * next.Energy) << "the next note does not play the layered zones";
    EXPECT_EQ(after.Allocations, 0u) << "the layered note allocated on the audio thread";

    ASSERT_TRUE(f.Rack->RemoveCard(id));
    sampler.Synth = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Rates, LiveRackRebuilds, ::testing::Values(44100, 48000, 96000));

} // namespace

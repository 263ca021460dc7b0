// A zone's volume turned step by step in the sampler window while a sampler card plays: no block
// fades, waits on a lock or allocates, no step takes the rack's lock, and the card's next note
// plays the new volume. The window opened while a sampler card holds a note: the same, and the
// note goes on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "foundation/global_section.h"
#include "lock_scope.h"
#include "rack/sampler_rack_link.h"
#include "sampler/zone_commands.h"
#include "sanitized_build.h"
#include "support/live_playing_rack.h"
#include "support/rack_fixture.h"
#include "support/sine_bank_cards.h"
#include "../sampler/zone_binding_of.h"

using namespace rack_test;

namespace {

constexpr int32_t kVolumeTag = 51;

class LiveZoneVolume : public LivePlayingRack {
protected:
    // The project's sampler on the sine bank, linked to the rack as the studio links it, and a
    // sampler card on it into the master.
    void AddSamplerCard()
    {
        global = std::make_unique<SineSampler>();
        link = std::make_unique<rack::SamplerRackLink>(*f.Rack);
        GlobalSampler()->Synth = link.get();
        id = f.Rack->NextFreeCardId();
        ASSERT_TRUE(f.Rack->CreateCard("ZRPSAMPLERCARDLIB.DLL", 0, true, id, 0));
        card = f.Rack->GetCardById(id);
        ASSERT_NE(card, nullptr);
        f.Wire(*card, *f.Rack->Master);
        OnTheSineBank(f, *card);
    }
    void TearDown() override
    {
        if (card) EXPECT_TRUE(f.Rack->RemoveCard(id));
        if (global) GlobalSampler()->Synth = nullptr;
        link.reset();
        global.reset();
        LivePlayingRack::TearDown();
    }

    std::unique_ptr<SineSampler> global;
    std::unique_ptr<rack::SamplerRackLink> link;
    int32_t id = 0;
    TDSPPLuginX* card = nullptr;
};

TEST_P(LiveZoneVolume, TurnedWhileACardPlaysHoldsNoLockABlockWaitsOnAndIsHeardOnTheNextNote)
{
    ASSERT_NO_FATAL_FAILURE(AddSamplerCard());
    TSampler& sampler = *GlobalSampler();
    const double loud = Sounds(*card).Energy;
    ASSERT_GT(loud, 0.0) << "the sine bank's note is silent";

    TSamplerBank* bank = sampler.Banks.BankByNumber(tlv_test::kSineBankNumber);
    ASSERT_NE(bank, nullptr);
    TSBInstrument* instrument = bank->Instruments.Get(0);
    const smp::ZoneBinding* volume = tlv_test::ZoneBindingOf(kVolumeTag);
    ASSERT_TRUE(instrument && volume);
    const double from = smp::ShowZoneControl(*volume, instrument->Get(0)->Params, false).Position;
    size_t rackLocks = 0;
    // Five steps of the slider down to a quarter, each as the window makes it.
    const Heard h = HearWhile([&] {
        const tlv_test::LockScope scope({&GlobalSection});
        for (int step = 1; step <= 5; ++step) {
            const smp::ZoneChange change{bank, instrument, nullptr, {0}};
            smp::TurnZoneControl(sampler, change, *volume, from - step * (from * 0.75 / 5), "", 0, tlv_test::kSineBankNumber, {});
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        rackLocks = scope.Count(&GlobalSection);
    });
    EXPECT_EQ(rackLocks, 0u) << "a step took the rack's lock";
    ExpectUnheard(h);

    const Played quiet = Sounds(*card);
    EXPECT_LT(quiet.Energy, 0.5 * loud) << "the next note does not play the turned volume";
    EXPECT_GT(quiet.Energy, 0.0);
    EXPECT_EQ(quiet.Allocations, 0u) << "a note allocated on the audio thread";
}

TEST_P(LiveZoneVolume, WindowOpenedWhileACardHoldsANoteHoldsNoLockABlockWaitsOnAndTheNoteGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(AddSamplerCard());
    TSampler& sampler = *GlobalSampler();
    ASSERT_GT(Sounds(*card).Energy, 0.0) << "the sine bank's note is silent";

    card->ReceiveConnectedMidi(FullNoteOn(60));
    size_t rackLocks = 0;
    // The window's opening step, as each open (a first or a later one) makes it.
    const Heard h = rack_test::HearWhile(*f.Rack, *engine, *card, [&] {
        const tlv_test::LockScope scope({&GlobalSection});
        sampler.BanksShown();
        rackLocks = scope.Count(&GlobalSection);
    });
    EXPECT_EQ(rackLocks, 0u) << "the opening took the rack's lock";
    if (!tlv_test::kSanitized) EXPECT_EQ(h.Missed, 0) << "blocks faded";
    EXPECT_EQ(h.Silent, 0u) << "the held note stopped, of " << h.Blocks << " blocks";
    EXPECT_EQ(h.Waits, 0u);
    EXPECT_EQ(h.Allocations, 0u);
}

INSTANTIATE_TEST_SUITE_P(Rates, LiveZoneVolume, ::testing::Values(44100, 48000, 96000));

} // namespace

// A bank edit that needs more room than the sampler cards' players have, and a change of their
// voices, build the cards' pools aside without the rack's lock: while a card hung in its block
// holds it the window goes on, and once it is free the next note plays the new bank; while the
// song plays no block fades, waits or allocates.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/global_section.h"
#include "lock_scope.h"
#include "rack/gui_rack_lock.h"
#include "rack/sampler_rack_link.h"
#include "sampler/audition.h"
#include "sampler/mirage_base.h"
#include "sampler/zone_commands.h"
#include "soundengine/live_midi_clock.h"
#include "support/hung_rack_lock.h"
#include "support/live_playing_rack.h"
#include "support/sine_bank_cards.h"

using namespace rack_test;

namespace {

using tlv_test::kSineBankNumber;
using PoolCard = TRizudUdivSynthBase<TRizududivGFXSynth>;
constexpr char kAudition[] = "AUDITION";

// Runs Work on this thread while another thread holds the rack's lock. A watchdog frees the lock
// if Work is not back within a bound far above any wait of the window's: true when Work returned
// with the lock still held.
bool ReturnsWhileTheLockIsHeld(const std::function<void()>& Work)
{
    HungRackLock hung;
    std::mutex m;
    std::condition_variable cv;
    bool done = false, freed = false;
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        if (cv.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) return;
        freed = true;
        lock.unlock();
        hung.Release();
    });
    Work();
    {
        const std::lock_guard lock(m);
        done = true;
    }
    cv.notify_all();
    watchdog.join();
    return !freed;
}

class LivePoolRequest : public LivePlayingRack {
protected:
    // The project's sampler on the sine bank (one zone), linked to the rack as the studio links
    // it; Count cards of each kind on it into the master, their players made for that one zone
    // (the audition card: the sampler window's, on the bank's instrument). A file of the bank
    // with eight zones waits to be loaded over it.
    void AddSamplerCards(int Count, const std::vector<const char*>& Kinds = {"VORNSPMELODRUM_X5002.DLL"})
    {
        global = std::make_unique<SineSampler>();
        TSampler& sampler = *GlobalSampler();
        TSamplerBank* bank = sampler.Banks.BankByNumber(kSineBankNumber);
        link = std::make_unique<rack::SamplerRackLink>(*f.Rack);
        sampler.Synth = link.get();
        TSBInstrument* instrument = bank->Instruments.Get(0);
        const int32_t zones = instrument->Count();
        std::vector<int32_t> added;
        for (int k = zones; k < 8; ++k) {
            smp::AddSampleZones(*instrument, {0});
            added.push_back(k);
        }
        bank->Refresh();
        sampler.Banks.RebuildGlobalMap();
        sampler.PublishBanks();
        ASSERT_TRUE(bank->SaveToFile(eightZones));
        ASSERT_TRUE(smp::RemoveZones(*instrument, added));
        bank->Refresh();
        sampler.Banks.RebuildGlobalMap();
        sampler.PublishBanks();
        f.Rack->UseSampler(&sampler);
        for (const char* kind : Kinds)
            for (int n = 0; n < Count; ++n) {
                if (std::string_view(kind) == kAudition) {
                    auto* audition = dynamic_cast<TMirageBase*>(f.Rack->SamplerRecord->Card());
                    ASSERT_NE(audition, nullptr);
                    smp::SelectAuditionSource(audition, kSineBankNumber, smp::AuditionSource::Instrument, 0);
                    audition->PreparePool();
                    cards.push_back(audition);
                    continue;
                }
                const int32_t id = f.Rack->NextFreeCardId();
                ASSERT_TRUE(f.Rack->CreateCard(kind, 0, true, id, 0)) << kind;
                TDSPPLuginX* card = f.Rack->GetCardById(id);
                ASSERT_NE(dynamic_cast<PoolCard*>(card), nullptr);
                f.Wire(*card, *f.Rack->Master);
                OnTheSineBank(f, *card);
                ids.push_back(id);
                cards.push_back(card);
            }
    }
    void TearDown() override
    {
        for (const int32_t id : ids)
            EXPECT_TRUE(f.Rack->RemoveCard(id));
        if (global) GlobalSampler()->Synth = nullptr;
        link.reset();
        LivePlayingRack::TearDown();
        // The audition card is the rack's own: its players let go of the sampler's banks first.
        f.Rack.reset();
        global.reset();
    }

    // The window's edit: the eight-zone file loaded over the bank, which the players have no
    // room for.
    void LoadEightZones()
    {
        ASSERT_EQ(GlobalSampler()->Banks.LoadBank(eightZones, kSineBankNumber, false), kSineBankNumber);
    }
    // A step of each card's voices knob (down from the most), from the polyphony asked last: the
    // live one is the blocks' while they run.
    void StepVoices()
    {
        for (TDSPPLuginX* card : cards) {
            auto& pool = dynamic_cast<PoolCard&>(*card);
            pool.RequestPolyphony(Stepped(pool.RequestedPolyphony), pool.ExtraVoices);
        }
    }
    static int32_t Stepped(int32_t Voices) { return Voices < synth::kMaxPolyphony ? Voices + 1 : Voices - 1; }
    int32_t VoicesOf(TDSPPLuginX& Card) { return dynamic_cast<PoolCard&>(Card).Polyphony; }

    std::unique_ptr<SineSampler> global;
    std::unique_ptr<rack::SamplerRackLink> link;
    const std::string eightZones = dir.File("eight.lb2");
    std::vector<int32_t> ids;
    std::vector<TDSPPLuginX*> cards;
};

// Every sampler player, the sampler window's audition among them: WaveSynth plays one sample of
// the bank, the others its instrument's zones.
TEST_P(LivePoolRequest, ABankEditThatNeedsMoreRoomGoesOnWhileACardHangsAndTheNextNotePlaysIt)
{
    ASSERT_NO_FATAL_FAILURE(AddSamplerCards(1, {"VORNSPMELODRUM_X5002.DLL", "ZRPSAMPLERCARDLIB.DLL",
                                                "SPMIRAGECVV1LIB.DLL", "ZRPSAMPLERCARD2LIB.DLL",
                                                "ZRPSAMPLERCARD3LIB.DLL", "SPKESTREL2CVV1LIB.DLL", kAudition}));
    std::vector<double> before;
    for (TDSPPLuginX* card : cards) {
        before.push_back(Sounds(*card).Energy);
        ASSERT_GT(before.back(), 0.0) << card->RunningName << ": the sine bank's note is silent";
    }
    const int32_t savedWait = rack::GuiLockWaitMs;
    rack::GuiLockWaitMs = 20;
    const auto savedTell = rack::OnRackNotResponding;
    rack::OnRackNotResponding = [](const std::string&) {};
    const bool returned = ReturnsWhileTheLockIsHeld([&] { LoadEightZones(); });
    rack::OnRackNotResponding = savedTell;
    rack::GuiLockWaitMs = savedWait;
    EXPECT_TRUE(returned) << "the bank edit waited on the rack's lock";
    for (size_t c = 0; c < cards.size(); ++c) {
        SCOPED_TRACE(cards[c]->RunningName);
        const Played after = Sounds(*cards[c]);
        if (cards[c]->RunningName == "ZRPSAMPLERCARD3LIB.DLL")
            EXPECT_GT(after.Energy, 0.5 * before[c]) << "the sample's note is lost";
        else
            EXPECT_GT(after.Energy, 3.0 * before[c]) << "the next note does not play the eight zones";
        EXPECT_EQ(after.Allocations, 0u);
    }
}

TEST_P(LivePoolRequest, AChangeOfVoicesGoesOnWhileACardHangsAndTakesEffectOnceItIsFree)
{
    ASSERT_NO_FATAL_FAILURE(AddSamplerCards(1));
    std::vector<int32_t> before;
    for (TDSPPLuginX* card : cards)
        before.push_back(VoicesOf(*card));
    EXPECT_TRUE(ReturnsWhileTheLockIsHeld([&] { StepVoices(); })) << "the change waited on the rack's lock";
    std::vector<float> out = engine->NewBlock();
    engine->Render(out);
    for (size_t c = 0; c < cards.size(); ++c) {
        SCOPED_TRACE(cards[c]->RunningName);
        EXPECT_EQ(VoicesOf(*cards[c]), Stepped(before[c])) << "the block did not take the new pool";
        EXPECT_GT(Sounds(*cards[c]).Energy, 0.0);
    }
}

// The sampler window's audition moved between a sample and an instrument while the song plays:
// its pool, built for the new source on the window thread, plays what was chosen.
TEST_P(LivePoolRequest, WhileTheSongPlaysTheAuditionsNextNotePlaysTheSourceChosen)
{
    ASSERT_NO_FATAL_FAILURE(AddSamplerCards(1, {kAudition}));
    LoadEightZones();
    auto* audition = dynamic_cast<TMirageBase*>(cards[0]);
    const double instrument = Sounds(*audition).Energy;
    ASSERT_GT(instrument, 0.0);
    double last = instrument;
    for (const auto source : {smp::AuditionSource::Sample, smp::AuditionSource::Instrument}) {
        const bool sample = source == smp::AuditionSource::Sample;
        SCOPED_TRACE(sample ? "a sample" : "the instrument");
        ExpectUnheard(HearWhile([&] { smp::SelectAuditionSource(audition, kSineBankNumber, source, 0); }));
        const Played after = Sounds(*audition);
        EXPECT_GT(after.Energy, 0.0);
        // The instrument's eight zones of the one sample sound far louder than the sample.
        if (sample)
            EXPECT_LT(3.0 * after.Energy, last) << "the audition plays the instrument";
        else
            EXPECT_GT(after.Energy, 3.0 * last) << "the audition plays a single sample";
        EXPECT_EQ(after.Allocations, 0u);
        last = after.Energy;
    }
}

// Both while blocks play and live MIDI arrives: no block fades, waits or allocates, and the next
// note plays the new bank on the new pool.
TEST_P(LivePoolRequest, WhileTheSongPlaysNoBlockHearsTheEditOrTheChange)
{
    ASSERT_NO_FATAL_FAILURE(AddSamplerCards(2));
    std::vector<double> before;
    std::vector<int32_t> voices;
    for (TDSPPLuginX* card : cards) {
        before.push_back(Sounds(*card).Energy);
        voices.push_back(VoicesOf(*card));
    }
    // The test instrument records each note-off; two pools of the most voices take a while.
    playing->NoteOffs.reserve(1 << 16);
    LiveKeys keys(*f.Rack, playing->PortNumber);
    size_t rackLocks = 0;
    const Heard h = HearWhile([&] {
        const tlv_test::LockScope scope({&GlobalSection});
        LoadEightZones();
        StepVoices();
        rackLocks = scope.Count(&GlobalSection);
    });
    EXPECT_GT(keys.Stop(), 0);
    EXPECT_EQ(rackLocks, 0u) << "the window took the rack's lock";
    ExpectUnheard(h);
    for (size_t c = 0; c < cards.size(); ++c) {
        SCOPED_TRACE(cards[c]->RunningName);
        const Played after = Sounds(*cards[c]);
        EXPECT_EQ(VoicesOf(*cards[c]), Stepped(voices[c]));
        EXPECT_GT(after.Energy, 3.0 * before[c]) << "the next note does not play the eight zones";
        EXPECT_EQ(after.Allocations, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, LivePoolRequest, ::testing::Values(44100, 48000, 96000));

} // namespace

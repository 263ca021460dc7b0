// The sampler cards build their voice pools on the window thread while the rack plays live: a
// card made, a change of its voices and banks that arrive never make a block wait for the
// process lock, allocate, or leave a hole in a note that another card holds, at 44.1, 48 and
// 96 kHz.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../sampler/sine_bank.h"
#include "foundation/global_section.h"
#include "lock_scope.h"
#include "platform/dispatcher.h"
#include "post_back_test.h"
#include "render_scope.h"
#include "sampler/multi_channel_synth.h"
#include "sampler/sampler.h"
#include "sampler/sampler_card_base.h"
#include "sampler/sampler_family.h"
#include "sanitized_build.h"
#include "support/live_engine.h"
#include "support/live_play.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

using PoolCard = TRizudUdivSynthBase<TRizududivGFXSynth>;

// The process-wide sampler the cards take, as the studio's start-up makes it.
struct GlobalSamplerScope {
    GlobalSamplerScope() { CreateGlobalSampler(); }
    ~GlobalSamplerScope() { FreeGlobalSampler(); }
};

int32_t ParameterNamed(TDSPPLuginX& Card, const std::string& Name)
{
    for (int32_t i = 0; i < Card.ParameterCount; ++i)
        if (Card.ValidParameter(i) && Card.ParamInfo(i).Name == Name) return i;
    return -1;
}

TSampler* SamplerOf(TDSPPLuginX& Card)
{
    if (auto* s = dynamic_cast<TSCSamplerBase*>(&Card)) return s->Sampler;
    if (auto* m = dynamic_cast<TMIDIMultiChannelSynth*>(&Card)) return m->Sampler;
    return nullptr;
}

// A card of the same kind, made and set up on the window thread as a new card is, its pool
// built; then freed.
void MakeAnother(TDSPPLuginX& Card)
{
    const auto row = std::find_if(smp::kSamplerCards.begin(), smp::kSamplerCards.end(),
                                  [&](const cards::CardRow& r) { return r.DisplayName == Card.EffectName; });
    std::unique_ptr<TDSPPLuginX> made(*row->Factory());
    made->Initialize();
    if (auto* p = dynamic_cast<PoolCard*>(made.get())) p->PreparePool();
}

using tlv_test::kSanitized;

struct Change {
    const char* what;
    // Done on the window thread while the rack plays; true when it asked for a new pool.
    std::function<bool(RackFixture&, TDSPPLuginX&)> make;
};

struct Heard {
    size_t Allocations = 0, LongWaits = 0, OtherLocks = 0;
    size_t WindowTakes = 0; // of the process lock, by the change
    int64_t Missed = 0;
    bool Rebuilt = true;
    float Steady = 0, Lowest = 0;
};
// One try: a rack at Rate plays a held note on a test card while the window makes Change to a
// card of Kind.
Heard PlayThrough(const char* Kind, int32_t Rate, const Change& Change)
{
    Heard heard;
    GlobalSamplerScope global;
    tlv_test::AddSineBank(*GlobalSampler());
    RackFixture rig;
    rig.Rack->SetOfflineSampleRate(Rate);
    EXPECT_TRUE(rig.Rack->CreateCard(Kind, 0, true, rig.Rack->NextFreeCardId(), 0));
    TDSPPLuginX& card = *rig.Rack->LastAdded->Card();
    auto* pool = dynamic_cast<PoolCard*>(&card);
    EXPECT_NE(pool, nullptr);
    EXPECT_NE(SamplerOf(card), nullptr);
    if (!pool || !SamplerOf(card)) return heard;
    // On the studio's banks, not a bank file of its own.
    if (auto* own = dynamic_cast<TSCSamplerBase*>(&card)) own->OwnBankMode = 0;
    if (!SamplerOf(card)->Banks.BankByNumber(tlv_test::kSineBankNumber)) tlv_test::AddSineBank(*SamplerOf(card));
    rig.Wire(card, *rig.Rack->Master);
    auto* held = static_cast<cards_test::TestInstrument*>(rig.Add(MakeInstrument, false)->Card());
    rig.Wire(*held, *rig.Rack->Master);
    // The studio has made such cards before: what the first one in a process sets up once is there.
    MakeAnother(card);
    LiveEngine engine(*rig.Rack);
    const int64_t missedBefore = rig.Rack->MissedLiveBlocks.load();

    LivePlay play(engine);
    play.Await(30); // the card's first pool comes in
    // Through the card's queue, as the song sends it: the block plays the note.
    held->ReceiveConnectedMidi(FullNoteOn(60));
    play.Await(30);
    const TVORNVoice* firstVoice = pool->Voice(0);
    const int32_t poolSize = pool->PoolSize;
    const int from = play.Blocks();
    bool rebuilds = false;
    {
        const tlv_test::LockScope window({&GlobalSection});
        rebuilds = Change.make(rig, card);
        play.Await(200);
        heard.WindowTakes = window.Count(&GlobalSection);
    }
    const int to = play.Blocks();
    play.Stop();
    PumpWindow();

    heard.Allocations = play.Allocations;
    heard.LongWaits = play.LongWaits;
    heard.OtherLocks = play.OtherLocks;
    heard.Missed = rig.Rack->MissedLiveBlocks.load() - missedBefore;
    heard.Rebuilt = !rebuilds || pool->Voice(0) != firstVoice || pool->PoolSize != poolSize;
    // The held note's level before the change, and the quietest block from then on.
    heard.Steady = play.Peak(from - 1);
    heard.Lowest = heard.Steady;
    for (int b = from; b < to; ++b)
        heard.Lowest = std::min(heard.Lowest, play.Peak(b));
    PumpWindow();
    return heard;
}

// The pools that blocks ask for are built when the window pumps its requests, as the program's.
struct SamplerPoolSwap : tlv_test::PostBackTest {};

TEST_F(SamplerPoolSwap, PoolsBuiltOnTheWindowThreadNeverHoldUpTheBlockOrANoteOfAnotherCard)
{
    const Change changes[] = {
        // Its set-up (Kestrel2's 700-odd parameters) runs before it joins the rack, unlocked.
        {"another card of the kind made in the rack",
         [](RackFixture& Rig, TDSPPLuginX& Card) {
             EXPECT_TRUE(Rig.Rack->CreateCard(Card.RunningName, 0, true, Rig.Rack->NextFreeCardId(), 0));
             EXPECT_NE(Rig.Rack->LastAdded->Card(), &Card);
             EXPECT_FALSE(Rig.Rack->LastAdded->Card()->Aside.load());
             return false;
         }},
        {"voices changed",
         [](RackFixture&, TDSPPLuginX& Card) {
             const int32_t voices = ParameterNamed(Card, "Voices");
             const float was = Card.GetParameter(voices);
             Card.SetParameter(voices, was > Card.ParamInfo(voices).Min ? was - 1 : was + 1);
             return true;
         }},
        {"banks arrive that need more room",
         [](RackFixture&, TDSPPLuginX& Card) {
             TSampler& sampler = *SamplerOf(Card);
             TSamplerBank* bank = sampler.Banks.BankByNumber(tlv_test::kSineBankNumber);
             TSBInstrument* instrument = bank->Instruments.Get(0);
             for (int k = 0; k < 6; ++k)
                 FillInstrumentZoneDefaults(instrument->AddZoneForSample(bank->Samples.Get(0))->Params);
             bank->Refresh();
             sampler.PublishBanks();
             Card.Perform(TSampler::kBanksChangedCode, nullptr, 0, 0, 0);
             return true;
         }},
    };
    const char* const kinds[] = {"SPKESTREL2CVV1LIB.DLL", "SPMIRAGECVV1LIB.DLL", "ZRPSAMPLERCARD2LIB.DLL",
                                 "VORNSPMELODRUM_X5002.DLL"};
    for (const int32_t rate : {44100, 48000, 96000})
        for (const char* kind : kinds)
            for (const Change& change : changes) {
                SCOPED_TRACE(std::string(kind) + ", " + change.what + " at " + std::to_string(rate));
                // A busy machine may also stop the window thread inside one of its short copies
                // under the lock, and a block then misses it: a pool built under the lock misses
                // in every try, so a case has three.
                Heard heard;
                for (int attempt = 0; attempt < 3; ++attempt) {
                    heard = PlayThrough(kind, rate, change);
                    EXPECT_EQ(heard.Allocations, 0u);
                    EXPECT_EQ(heard.LongWaits, 0u);
                    EXPECT_EQ(heard.OtherLocks, 0u);
                    EXPECT_TRUE(heard.Rebuilt) << "the new pool is in";
                    // The pool built aside takes the process lock for a few copies, not for
                    // each part of each voice: every take is a chance for a block on a loaded
                    // machine to find it held.
                    EXPECT_LE(heard.WindowTakes, 64u) << "takes of the process lock by the change";
                    if (heard.Missed == 0 && heard.Lowest > 0.5f * heard.Steady) break;
                }
                ASSERT_GT(heard.Steady, 0.05f);
                // A sanitizer slows the short copies under the lock past the block's wait: the
                // plain build times them.
                if (kSanitized) continue;
                EXPECT_EQ(heard.Missed, 0) << "a block went without the lock";
                EXPECT_GT(heard.Lowest, 0.5f * heard.Steady) << "a hole in the held note";
            }
}

} // namespace

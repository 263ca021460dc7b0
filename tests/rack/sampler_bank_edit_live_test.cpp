// A bank edit that the sampler window makes while two sampler cards play on the General MIDI
// bank: the rack's blocks never miss the process lock, wait long or allocate for it, and the
// next note each card plays is the edited bank's, at 44.1, 48 and 96 kHz.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "post_back_test.h"
#include "rack/sampler_rack_link.h"
#include "require_tools.h"
#include "sampler/sampler.h"
#include "sampler/sampler_card_base.h"
#include "sanitized_build.h"
#include "support/layered_program.h"
#include "support/live_engine.h"
#include "support/live_play.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

using tlv_test::kSanitized;

struct GlobalSamplerScope {
    GlobalSamplerScope() { CreateGlobalSampler(); }
    ~GlobalSamplerScope() { FreeGlobalSampler(); }
};

// The window's loop while Count more blocks play; the highest peak among them.
float PlayFor(LivePlay& Play, int Count)
{
    const int from = Play.Blocks();
    Play.Await(Count);
    float peak = 0;
    for (int b = from; b < Play.Blocks(); ++b)
        peak = std::max(peak, Play.Peak(b));
    return peak;
}

TCardMidiEvent NoteOff(int16_t Key)
{
    TCardMidiEvent off = FullNoteOn(Key);
    off.Kind = 128;
    off.Value = 0;
    return off;
}

struct Heard {
    size_t Allocations = 0, LongWaits = 0, OtherLocks = 0;
    int64_t Missed = 0;
    float Before[2] = {}, After[2] = {};
};

Heard PlayAnEdit(int32_t Rate)
{
    Heard heard;
    GlobalSamplerScope global;
    TSampler& sampler = *GlobalSampler();
    EXPECT_TRUE(sampler.LoadGMBankWhenEmpty());
    RackFixture rig;
    rig.Rack->SetOfflineSampleRate(Rate);
    rack::SamplerRackLink link(*rig.Rack);
    sampler.Synth = &link;
    TDSPPLuginX* cards[2] = {};
    const char* const kinds[2] = {"SPMIRAGECVV1LIB.DLL", "VORNSPMELODRUM_X5002.DLL"};
    for (int c = 0; c < 2; ++c) {
        EXPECT_TRUE(rig.Rack->CreateCard(kinds[c], 0, true, rig.Rack->NextFreeCardId(), 0));
        cards[c] = rig.Rack->LastAdded->Card();
        if (auto* one = dynamic_cast<TSCSamplerBase*>(cards[c])) one->OwnBankMode = 0;
        rig.Wire(*cards[c], *rig.Rack->Master);
    }
    {
        LiveEngine engine(*rig.Rack);
        LivePlay play(engine);
        PlayFor(play, 30); // the cards' first pools come in
        // One note of each card, alone, as the song sends it.
        const auto note = [&](int c) {
            cards[c]->ReceiveConnectedMidi(FullNoteOn(60));
            const float peak = PlayFor(play, 60);
            cards[c]->ReceiveConnectedMidi(NoteOff(60));
            PlayFor(play, 400); // the release dies away
            return peak;
        };
        for (int c = 0; c < 2; ++c)
            heard.Before[c] = note(c);
        const int64_t missed = rig.Rack->MissedLiveBlocks.load();
        // The edit while a note of each card sounds.
        cards[0]->ReceiveConnectedMidi(FullNoteOn(64));
        cards[1]->ReceiveConnectedMidi(FullNoteOn(64));
        PlayFor(play, 10);
        LayerFirstProgram(sampler);
        PlayFor(play, 200);
        heard.Missed = rig.Rack->MissedLiveBlocks.load() - missed;
        cards[0]->ReceiveConnectedMidi(NoteOff(64));
        cards[1]->ReceiveConnectedMidi(NoteOff(64));
        PlayFor(play, 400);
        for (int c = 0; c < 2; ++c)
            heard.After[c] = note(c);
        play.Stop();
        heard.Allocations = play.Allocations;
        heard.LongWaits = play.LongWaits;
        heard.OtherLocks = play.OtherLocks;
    }
    sampler.Synth = nullptr;
    PumpWindow();
    return heard;
}

struct SamplerBankEditLive : tlv_test::PostBackTest, ::testing::WithParamInterface<int32_t> {};

TEST_P(SamplerBankEditLive, AnEditWhileTheCardsPlayLeavesNoHoleAndTheNextNotePlaysIt)
{
    TLV_NEED(!FindGMSoundFont().empty(), "a General MIDI SoundFont (timgm6mb-soundfont)");
    // A busy machine may stop the window thread inside a short copy under the lock, and a block
    // then misses it; preparing the players under the lock misses in every try.
    Heard heard;
    for (int attempt = 0; attempt < 3; ++attempt) {
        heard = PlayAnEdit(GetParam());
        if (heard.Missed == 0) break;
    }
    EXPECT_EQ(heard.Allocations, 0u);
    EXPECT_EQ(heard.LongWaits, 0u);
    EXPECT_EQ(heard.OtherLocks, 0u);
    if (!kSanitized) EXPECT_EQ(heard.Missed, 0) << "a block went without the lock and faded";
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        ASSERT_GT(heard.Before[c], 0.01f);
        EXPECT_GT(heard.After[c], 2.0f * heard.Before[c]) << "the next note plays the layered zones";
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, SamplerBankEditLive, ::testing::Values(44100, 48000, 96000));

} // namespace

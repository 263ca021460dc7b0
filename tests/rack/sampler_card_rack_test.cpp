// The Sampler1 card in the rack: found by its stored library name, playing a General MIDI
// SoundFont offline through the master; and the rack's hidden audition card, outside the card
// list, played by the master.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../sampler/gm_phrase_check.h"
#include "../sampler/peak_frequency.h"
#include "rack/card_registry.h"
#include "render_scope.h"
#include "require_tools.h"
#include "sampler/mirage_base.h"
#include "sampler/sampler.h"
#include "support/rack_fixture.h"
#include "test_files.h"

using namespace rack_test;

namespace {

// The tests drive real cards through RackFixture, so what they measure is the rack's mixed stereo
// output and not a card's own buffer. A test that plays sound creates the process-wide sampler,
// fills a bank in it and only then builds the rack. Notes go straight to the card, blocks are
// rendered one after another, and level, pitch or likeness is judged on the collected samples. The
// last test needs neither sampler nor rack, as it asks only the registry.
constexpr const char* kTimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";
constexpr int32_t kFloats44 = 88;

// The process-wide sampler the cards take, for one test.
struct GlobalSamplerScope {
    // Tying the sampler to a scope frees it also when a failed ASSERT returns early from the test.
    // Declare it before the RackFixture: locals are destroyed in reverse order, so the rack and
    // its cards go while the sampler they use still exists.
    GlobalSamplerScope() { CreateGlobalSampler(); }
    ~GlobalSamplerScope() { FreeGlobalSampler(); }
};

std::vector<float> Left(const std::vector<float>& interleaved)
{
    std::vector<float> left;
    // Even indices are the left channel: {L0, R0, L1, R1} gives {L0, L1}.
    for (size_t i = 0; i < interleaved.size(); i += 2)
        left.push_back(interleaved[i]);
    return left;
}

TEST(SamplerCardInTheRack, Sampler1PlaysTheGeneralMidiPianoByItsStoredName)
{
    TLV_NEED(std::filesystem::exists(kTimGM6mb), "timgm6mb-soundfont");
    GlobalSamplerScope global;
    ASSERT_EQ(GlobalSampler()->Banks.LoadBank(kTimGM6mb, 0, false), 0);
    RackFixture rig;
    // The name is a full Windows path in lower case, while the next test passes the bare name in
    // capitals; both have to lead to the same kind of card.
    ASSERT_TRUE(
        rig.Rack->CreateCard("C:/Old Songs/plugs/zrpsamplercardlib.dll", 0, true, rig.Rack->NextFreeCardId(), 0));
    TDSPPLuginX* card = rig.Rack->LastAdded->Card();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->EffectName, "Sampler1");
    rig.Wire(*card, *rig.Rack->Master);
    // These blocks run before the allocation count starts, so set-up done in a rack's first blocks
    // does not fail the test.
    rig.Render(20, kFloats44);
    // 144 is note-on on the first MIDI channel, key 69 is the A at 440 Hz, and 100 is the
    // velocity.
    card->ReceiveMidi({144, 69, 100, 0});
    // The blocks that start the note are left out of both the allocation count and the measured
    // samples.
    rig.Render(2, kFloats44);
    std::vector<float> out(500 * kFloats44);
    {
        tlv_test::RenderScope render;
        for (int b = 0; b < 500; ++b)
            rig.Rack->RenderBlock(out.data() + size_t(b * kFloats44), kFloats44);
        EXPECT_EQ(render.Allocations(), 0u);
    }
    const std::vector<float> left = Left(out);
    double sum = 0;
    for (float v : left)
        sum += double(v) * v;
    // An RMS floor of about -46 dB below full scale: it shows that there is sound at all, without
    // which the pitch check would say nothing.
    EXPECT_GT(std::sqrt(sum / double(left.size())), 0.005);
    // 4.4 Hz is one percent, about 17 cents. A neighbouring key is some 25 Hz away, so a wrong
    // root key or sample rate fails.
    EXPECT_NEAR(tlv_test::PeakFrequency(left, card->Info->SampleRate), 440.0, 4.4);
}

TEST(SamplerCardInTheRack, AGeneralMidiPhraseThroughTheRackSoundsLikeFluidsynth)
{
    TLV_NEED(std::filesystem::exists(kTimGM6mb), "timgm6mb-soundfont");
    TLV_NEED_TOOLS("fluidsynth");
    GlobalSamplerScope global;
    ASSERT_EQ(GlobalSampler()->Banks.LoadBank(kTimGM6mb, 0, false), 0);
    RackFixture rig;
    // The held twin plays on a second card, fresh as the first was, once the phrase has ended.
    std::array<TMirageBase*, 2> cards{};
    // Both cards are made and wired before the phrase starts, so the rack has the same two cards
    // in it during both recordings.
    for (TMirageBase*& card : cards) {
        ASSERT_TRUE(rig.Rack->CreateCard("ZRPSAMPLERCARDLIB.DLL", 0, true, rig.Rack->NextFreeCardId(), 0));
        card = dynamic_cast<TMirageBase*>(rig.Rack->LastAdded->Card());
        ASSERT_NE(card, nullptr);
        rig.Wire(*card, *rig.Rack->Master);
    }
    tlv_test::GMPhrase phrase("rack_sampler_vs_fluidsynth");
    std::vector<float> block(kFloats44);
    // One call renders one block and appends its 44 left samples; the phrase decides how many
    // calls it makes. The block buffer is shared by all calls and overwritten each time.
    const auto render = [&](std::vector<float>& out) {
        rig.Rack->RenderBlock(block.data(), kFloats44);
        for (size_t i = 0; i < block.size(); i += 2)
            out.push_back(block[i]);
    };
    const std::vector<float> left = phrase.Play(*cards[0], render);
    const std::vector<float> held = phrase.PlayHeld(*cards[1], render);
    phrase.ExpectLikeFluidsynth(left, held, cards[0]->Info->SampleRate);
}

TEST(SamplerCardInTheRack, TheHiddenAuditionCardPlaysThroughTheMasterOutsideTheCardList)
{
    GlobalSamplerScope global;
    TSamplerBank* bank = GlobalSampler()->Banks.NewBank(3, 0);
    TSBSample* s = bank->Samples.AddSample();
    s->AllocData(8000);
    for (int k = 0; k < 8000; ++k)
        s->Values()[k] = int16_t(10000.0 * std::sin(k * 0.0627)); // about 440 Hz at 44.1 kHz
    s->Header.Length = 8000;
    // Brings 16-bit values to the range of -1 to 1, so the sine's peak of 10000 becomes about
    // 0.31, well over the 0.05 asked for below.
    s->Header.Scale = 1.0f / 32768.0f;
    // The note played below is this same key. The 8000 samples last about 181 ms at their own
    // rate, longer than the 50 ms rendered.
    s->Header.RootKey = 60;
    s->Wave.Header.SampleRate = 44100;
    // Published once the sample and its header are complete, and before the rack makes its
    // audition card.
    GlobalSampler()->PublishBanks();
    RackFixture rig;
    ASSERT_TRUE(rig.Rack->SamplerRecord);
    auto* audition = dynamic_cast<TMirageBase*>(rig.Rack->SamplerRecord->Card());
    ASSERT_NE(audition, nullptr);
    for (int32_t i = 0; i < rig.Rack->Cards.Count(); ++i)
        EXPECT_NE(rig.Rack->Cards.CardAt(i), audition);
    audition->SetSourceMode(1, 3, 0, 0);
    // False before the note and true right after it, with no block rendered in between: the
    // note-on alone has to change the answer.
    EXPECT_FALSE(audition->RenderDirect());
    audition->ReceiveMidi({144, 60, 100, 0});
    EXPECT_TRUE(audition->RenderDirect());
    // The master plays it directly while it sounds, even bypassed as a card.
    audition->Bypassed = true;
    const std::vector<float> out = rig.Render(50, kFloats44);
    float peak = 0;
    for (float v : out)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.05f);
    // The counter is static, so it is shared by every card of this base; it has to read zero once
    // the render is over.
    EXPECT_EQ(TMirageBase::DirectRenders.load(), 0);
}

TEST(SamplerCardInTheRack, TheRegistryRowMakesSampler1)
{
    const rack::RegistryRow* row = rack::FindRegistryRow("ZRPSAMPLERCARDLIB.DLL");
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->Factory, nullptr);
    // The unique_ptr owns the new card and deletes it when the test ends.
    std::unique_ptr<TDSPPLuginX> card(*row->Factory());
    EXPECT_EQ(card->EffectName, "Sampler1");
    // The exact count is pinned, so adding or removing a parameter means changing this number too.
    EXPECT_EQ(card->ParameterCount, 363);
}

} // namespace

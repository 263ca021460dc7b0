// Sampler2 and WaveSynth in the rack: made by their stored library names, then a note of a
// generated sine bank played offline through the master at its pitch.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../sampler/peak_frequency.h"
#include "../sampler/sine_bank.h"
#include "rack/card_registry.h"
#include "render_scope.h"
#include "sampler/sampler.h"
#include "sampler/sampler_osc_cards.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

// The first test makes each card straight from its registry row, without a rack or a sampler. The
// second shares one sampler and one sine bank between both cards but builds a new rack for each,
// so that neither card is heard in the other's output. It sets the card up, lets the rack run,
// sends the note and then checks allocations, level and pitch.
constexpr int32_t kFloats44 = 88;

struct GlobalSamplerScope {
    // Created outside the library loop in the second test, so it outlives every rack built inside
    // that loop.
    GlobalSamplerScope() { CreateGlobalSampler(); }
    ~GlobalSamplerScope() { FreeGlobalSampler(); }
};

TEST(SamplerOscCardsInTheRack, TheRegistryRowsMakeTheCards)
{
    struct Case {
        const char* library;
        const char* name;
        const char* id;
    };
    for (const Case c :
         {Case{"ZRPSAMPLERCARD2LIB.DLL", "Sampler2", "Sm2P"}, Case{"ZRPSAMPLERCARD3LIB.DLL", "WaveSynth", "SmWP"}}) {
        SCOPED_TRACE(c.library);
        const rack::RegistryRow* row = rack::FindRegistryRow(c.library);
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->Factory, nullptr);
        std::unique_ptr<TDSPPLuginX> card(*row->Factory());
        EXPECT_EQ(card->EffectName, c.name);
        // The length is given because the four characters are compared as they stand, without
        // relying on a terminating zero.
        EXPECT_EQ(std::string(card->UniqueIDChars, 4), c.id);
        EXPECT_EQ(card->ParameterCount, 1583);
        EXPECT_EQ(card->Kind, cards::kKindInstrument);
        EXPECT_TRUE(card->HasEditorFlag);
    }
}

TEST(SamplerOscCardsInTheRack, ANoteOfTheSineBankSoundsAtItsPitchWithoutAllocating)
{
    GlobalSamplerScope global;
    tlv_test::AddSineBank(*GlobalSampler());
    for (const char* library : {"C:/Old Songs/plugs/zrpsamplercard2lib.dll", "ZRPSAMPLERCARD3LIB.DLL"}) {
        SCOPED_TRACE(library);
        RackFixture rig;
        ASSERT_TRUE(rig.Rack->CreateCard(library, 0, true, rig.Rack->NextFreeCardId(), 0));
        // Both cards share this base, so the same parameter numbers set up either of them.
        auto* card = dynamic_cast<TSCSamplerCard2Base*>(rig.Rack->LastAdded->Card());
        ASSERT_NE(card, nullptr);
        // Set before the 20 warm-up blocks, so that the bank and the attack are in place when the
        // note arrives.
        card->SetParameter(smp::kOcBank, 3);
        card->SetParameter(20, -13160); // envelope 1 attack at once
        rig.Wire(*card, *rig.Rack->Master);
        rig.Render(20, kFloats44);
        // No block runs between the note-on and the allocation count, so the block that starts the
        // voice is counted as well.
        card->ReceiveMidi({144, 69, 100, 0});
        std::vector<float> out(400 * kFloats44);
        {
            tlv_test::RenderScope render;
            for (int b = 0; b < 400; ++b)
                rig.Rack->RenderBlock(out.data() + size_t(b * kFloats44), kFloats44);
            EXPECT_EQ(render.Allocations(), 0u);
        }
        std::vector<float> left;
        // Skips the first quarter, 100 blocks or about 100 ms, where the note starts. The index
        // 35200 / 4 = 8800 is even, so the walk begins on a left sample.
        for (size_t i = out.size() / 4; i < out.size(); i += 2)
            left.push_back(out[i]);
        double sum = 0;
        for (float v : left)
            sum += double(v) * v;
        EXPECT_GT(std::sqrt(sum / double(left.size())), 0.005);
        // The bank's sine sounds at 441 Hz on key 60, and key 69 is nine semitones higher: 441 *
        // 2^0.75 is about 741.7 Hz. One percent is 7.4 Hz, far less than a semitone.
        const double want = 441.0 * std::exp2(9.0 / 12.0);
        EXPECT_NEAR(tlv_test::PeakFrequency(left, card->Info->SampleRate), want, want * 0.01);
    }
}

} // namespace

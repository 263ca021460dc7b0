// The Universal card in the rack: made by its stored library name, it renders and takes notes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards/pam/pam_family.h"
#include "cards/pam/pam_synth.h"
#include "rack/card_registry.h"
#include "render_scope.h"
#include "sampler/sampler.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

struct GlobalSamplerScope {
    GlobalSamplerScope() { CreateGlobalSampler(); }
    ~GlobalSamplerScope() { FreeGlobalSampler(); }
};

TEST(UniversalInTheRack, TheLibraryNameMakesTheCard)
{
    GlobalSamplerScope global;
    const rack::RegistryRow* row = rack::FindRegistryRow(std::string(pam::kUniversalLibraryName));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->Factory, nullptr);
    RackFixture rig;
    ASSERT_TRUE(rig.Rack->CreateCard(std::string(pam::kUniversalLibraryName), 0, true, rig.Rack->NextFreeCardId(), 0));
    auto* card = dynamic_cast<pam::TPAMSynth*>(rig.Rack->LastAdded->Card());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->EffectName, "Universal");
    EXPECT_EQ(std::string(card->UniqueIDChars, 4), "Uv88");
    rig.Wire(*card, *rig.Rack->Master);
    rig.Render(10, 88); // the voice pool is built at the first blocks
    ASSERT_NE(card->PAMVoice(0), nullptr);
    EXPECT_EQ(card->PAMVoice(0)->OscCount, 8);
    card->ReceiveMidi({144, 60, 100, 0});
    std::vector<float> out(88);
    tlv_test::RenderScope render;
    for (int32_t b = 0; b < 50; ++b)
        rig.Rack->RenderBlock(out.data(), 88);
    EXPECT_EQ(render.Allocations(), 0u);
}

} // namespace

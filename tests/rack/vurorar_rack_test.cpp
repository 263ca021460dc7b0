// VURorar in the rack: made by its stored library name, a note played offline through the
// master, sounding, finite and without an allocation.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cards/zrp/vurorar_card.h"
#include "rack/card_registry.h"
#include "render_scope.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

// Floats in one engine block at 44100: 44 frames of interleaved left and right.
constexpr int32_t kFloats44 = 88;

TEST(VURorarInTheRack, TheRegistryRowMakesTheCardAndItPlaysANote)
{
    const rack::RegistryRow* row = rack::FindRegistryRow("UCFMSYNTH1LIB.DLL");
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->Factory, nullptr);
    RackFixture rig;
    ASSERT_TRUE(rig.Rack->CreateCard("UCFMSYNTH1LIB.DLL", 0, true, rig.Rack->NextFreeCardId(), 0));
    auto* card = dynamic_cast<zrp::TVURorarCard*>(rig.Rack->LastAdded->Card());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->EffectName, "VURorar");
    rig.Wire(*card, *rig.Rack->Master);
    // Twenty blocks run before the note, so that setup in the first blocks falls outside the
    // allocation count.
    rig.Render(20, kFloats44);
    card->ReceiveMidi({144, 57, 100, 0});
    // The buffer, 300 * 88 = 26400 floats, is allocated before the scope opens, or it would be
    // counted too.
    std::vector<float> out(300 * kFloats44);
    {
        tlv_test::RenderScope render;
        for (int b = 0; b < 300; ++b)
            rig.Rack->RenderBlock(out.data() + size_t(b * kFloats44), kFloats44);
        EXPECT_EQ(render.Allocations(), 0u);
    }
    double sum = 0;
    for (float v : out) {
        ASSERT_TRUE(std::isfinite(v));
        sum += double(v) * v;
    }
    // Root mean square over the whole buffer: silence gives 0, and a NaN or infinity has already
    // ended the test in the loop.
    EXPECT_GT(std::sqrt(sum / double(out.size())), 0.001);
}

} // namespace

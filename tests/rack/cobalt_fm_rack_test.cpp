// CobaltFM created by its stored library name and played through the rack offline.
#include <gtest/gtest.h>

#include <cmath>

#include "cards/zrp/cobalt_fm_card.h"
#include "render_scope.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

constexpr int32_t kFloats44 = 88; // one engine block at 44100
constexpr int32_t kBlocks = 400;

// Left channel of a note on key 57 with the given routes set on the card first.
std::vector<float> PlayCobalt(const std::vector<std::pair<int32_t, float>>& Settings)
{
    RackFixture rig;
    EXPECT_TRUE(rig.Rack->CreateCard("SPCOBALTFM6LIBXVXABC.DLL", 0, true, rig.Rack->NextFreeCardId(), 0));
    TDSPPLuginX* card = rig.Rack->LastAdded->Card();
    EXPECT_EQ(card->GetKind(), cards::kKindInstrument);
    rig.Wire(*card, *rig.Rack->Master);
    for (const auto& [index, value] : Settings)
        card->SetParameter(index, value);
    std::vector<float> out(size_t(kBlocks * kFloats44), 0.0f);
    rig.Rack->RenderBlock(out.data(), kFloats44); // the first block may set up
    TCardMidiEvent on;
    on.Kind = 144;
    on.Number = 57;
    on.Value = 110;
    card->NoteOn(on);
    {
        tlv_test::RenderScope render;
        for (int32_t b = 1; b < kBlocks; ++b)
            rig.Rack->RenderBlock(out.data() + size_t(b * kFloats44), kFloats44);
        EXPECT_EQ(render.Allocations(), 0u);
    }
    std::vector<float> left;
    for (size_t i = 0; i < out.size(); i += 2)
        left.push_back(out[i]);
    return left;
}

double Energy(const std::vector<float>& X)
{
    double e = 0;
    for (float v : X) {
        EXPECT_TRUE(std::isfinite(v));
        e += double(v) * v;
    }
    return e;
}

} // namespace

TEST(CobaltFMInTheRack, PlaysANoteTheSameTwice)
{
    const std::vector<float> a = PlayCobalt({});
    EXPECT_GT(Energy(a), 1.0);
    EXPECT_EQ(a, PlayCobalt({}));
}

// A route from oscillator 2 into oscillator 1 changes what the rack hears; without one the card
// still sounds.
TEST(CobaltFMInTheRack, ARouteChangesTheSound)
{
    const std::vector<float> plain = PlayCobalt({});
    const std::vector<float> routed = PlayCobalt({{zrp::CobaltRoute(1, 0), 900.0f}});
    EXPECT_GT(Energy(routed), 1.0);
    EXPECT_NE(plain, routed);
}

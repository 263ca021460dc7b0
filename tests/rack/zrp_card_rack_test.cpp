// The subtractive family's test card created by its stored library name and played through the
// rack offline: a note sounds, renders allocation-free and the same twice.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

#include "cards/zrp/zrp_family.h"
#include "cards/zrp/zrp_test_card.h"
#include "render_scope.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

constexpr int32_t kFloats44 = 88; // one engine block at 44100
constexpr int32_t kBlocks = 500;

std::vector<float> PlayThroughRack(const std::string& Name)
{
    RackFixture rig;
    EXPECT_TRUE(rig.Rack->CreateCard(Name, 0, true, rig.Rack->NextFreeCardId(), 0));
    TDSPPLuginX* card = rig.Rack->LastAdded->Card();
    EXPECT_EQ(card->GetKind(), cards::kKindInstrument);
    rig.Wire(*card, *rig.Rack->Master);
    std::vector<float> out(size_t(kBlocks * kFloats44), 0.0f);
    rig.Rack->RenderBlock(out.data(), kFloats44); // the first block may set up
    TCardMidiEvent on;
    on.Kind = 144;
    on.Number = 57;
    on.Value = 100;
    card->NoteOn(on);
    tlv_test::RenderScope render;
    for (int32_t b = 1; b < kBlocks; ++b)
        rig.Rack->RenderBlock(out.data() + size_t(b * kFloats44), kFloats44);
    EXPECT_EQ(render.Allocations(), 0u);
    return out;
}

} // namespace

TEST(ZrpCardInTheRack, TestCardPlaysANoteTheSameTwice)
{
    std::string name = "/stored/elsewhere/" + std::string(zrp::kTestCardLibraryName);
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    const std::vector<float> a = PlayThroughRack(name);
    double energy = 0, peak = 0;
    for (float v : a) {
        ASSERT_TRUE(std::isfinite(v));
        energy += double(v) * v;
        peak = std::max(peak, double(std::fabs(v)));
    }
    EXPECT_GT(energy, 1.0);
    EXPECT_LT(peak, 4.0);
    EXPECT_EQ(a, PlayThroughRack(name));
}

// A card on the one-oscillator base, added by its factory: it sounds, centred, in the rack.
TEST(ZrpCardInTheRack, OneOscillatorCardPlaysCentred)
{
    RackFixture rig;
    TDSPPLuginX* card = rig.Add(rack::CardFactory(zrp::OneOscTestCardRizudUdivMain), false)->Card();
    rig.Wire(*card, *rig.Rack->Master);
    std::vector<float> out(size_t(kBlocks * kFloats44), 0.0f);
    rig.Rack->RenderBlock(out.data(), kFloats44);
    TCardMidiEvent on;
    on.Kind = 144;
    on.Number = 60;
    on.Value = 100;
    card->NoteOn(on);
    tlv_test::RenderScope render;
    for (int32_t b = 1; b < kBlocks; ++b)
        rig.Rack->RenderBlock(out.data() + size_t(b * kFloats44), kFloats44);
    EXPECT_EQ(render.Allocations(), 0u);
    double energy = 0;
    for (size_t i = 0; i < out.size(); i += 2) {
        ASSERT_TRUE(std::isfinite(out[i]));
        ASSERT_FLOAT_EQ(out[i], out[i + 1]) << i / 2;
        energy += double(out[i]) * out[i];
    }
    EXPECT_GT(energy, 1.0);
}

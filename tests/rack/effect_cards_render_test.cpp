// The built-in effect cards created by their stored library names and played through the rack
// offline: a tone in, a bounded and audible output, the same twice.
#include <gtest/gtest.h>

#include <cmath>

#include "cards/effects/effect_family.h"
#include "render_scope.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

constexpr int32_t kFloats44 = 88; // one engine block at 44100
constexpr int32_t kBlocks = 1000; // one second

std::vector<float> RenderThrough(std::string_view Name)
{
    RackFixture rig;
    auto* synth = static_cast<cards_test::TestInstrument*>(rig.Add(MakeInstrument, false)->Card());
    EXPECT_TRUE(rig.Rack->CreateCard(std::string(Name), 0, true, rig.Rack->NextFreeCardId(), 0));
    TDSPPLuginX* effect = rig.Rack->LastAdded->Card();
    rig.Wire(*synth, *effect);
    // A card with a second input (carrier, impulse response) hears the tone there too.
    for (int16_t k = 1; k < effect->AudioInputCount; ++k) {
        synth->AddOutputConnection(0, k, effect->GetHandle(), 1.0f, false);
        effect->AddInputConnection(k, 0, synth->GetHandle(), 1.0f, false);
    }
    rig.Wire(*effect, *rig.Rack->Master);
    TCardMidiEvent on;
    on.Kind = 144;
    on.Number = 69;
    on.Value = 64;
    synth->NoteOn(on);
    std::vector<float> out(size_t(kBlocks * kFloats44), 0.0f);
    rig.Rack->RenderBlock(out.data(), kFloats44); // the first block may set up
    tlv_test::RenderScope render;
    for (int32_t b = 1; b < kBlocks; ++b)
        rig.Rack->RenderBlock(out.data() + size_t(b * kFloats44), kFloats44);
    EXPECT_EQ(render.Allocations(), 0u);
    return out;
}

} // namespace

TEST(EffectCardsInTheRack, EachCardPlaysAToneBoundedAndTheSameTwice)
{
    for (const efx::EffectCardRow& row : efx::kEffectCards) {
        // Any case and any folder, as stored songs name them.
        std::string name = "/some/folder/" + std::string(row.LibraryName);
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        SCOPED_TRACE(name);
        const std::vector<float> a = RenderThrough(name);
        ASSERT_EQ(a.size(), size_t(kBlocks * kFloats44));
        double energy = 0, peak = 0;
        for (float v : a) {
            ASSERT_TRUE(std::isfinite(v));
            energy += double(v) * v;
            peak = std::max(peak, double(std::fabs(v)));
        }
        EXPECT_GT(energy, 1.0);
        // The scream filter screams up to its clamp of 500 by design.
        EXPECT_LT(peak, name.find("sprezfilter3") != std::string::npos ? 500.0 : 64.0);
        EXPECT_EQ(a, RenderThrough(name));
    }
}

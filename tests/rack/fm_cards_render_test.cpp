// The phase-modulation instruments of the subtractive family, and the light instrument cards and
// the plucked-string card, created by their stored library names and played through the rack
// offline: audible, finite, bounded and the same twice.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cards/zrp/zrp_family.h"
#include "render_scope.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

constexpr int32_t kFloats44 = 88; // one engine block at 44100
constexpr int32_t kBlocks = 500;

std::vector<float> PlayThrough(std::string_view Name)
{
    RackFixture rig;
    EXPECT_TRUE(rig.Rack->CreateCard(std::string(Name), 0, true, rig.Rack->NextFreeCardId(), 0));
    TDSPPLuginX* card = rig.Rack->LastAdded->Card();
    rig.Wire(*card, *rig.Rack->Master);
    TCardMidiEvent on;
    on.Kind = 144;
    on.Number = 60;
    on.Value = 100;
    std::vector<float> out(size_t(kBlocks * kFloats44), 0.0f);
    rig.Rack->RenderBlock(out.data(), kFloats44); // the first block may set up
    card->NoteOn(on);
    tlv_test::RenderScope render;
    for (int32_t b = 1; b < kBlocks; ++b)
        rig.Rack->RenderBlock(out.data() + size_t(b * kFloats44), kFloats44);
    EXPECT_EQ(render.Allocations(), 0u);
    return out;
}

// Audible (above MinEnergy), finite, bounded and the same twice.
void ExpectSoundAndRepeatable(std::string_view Name, double MinEnergy)
{
    SCOPED_TRACE(std::string(Name));
    const std::vector<float> a = PlayThrough(Name);
    double energy = 0, peak = 0;
    for (float v : a) {
        ASSERT_TRUE(std::isfinite(v));
        energy += double(v) * v;
        peak = std::max(peak, double(std::fabs(v)));
    }
    EXPECT_GT(energy, MinEnergy);
    EXPECT_LT(peak, 16.0);
    EXPECT_EQ(a, PlayThrough(Name));
}

} // namespace

TEST(FMCardsInTheRack, EachPlaysANoteBoundedAndTheSameTwice)
{
    for (std::string_view name : {zrp::kSabletLibraryName, zrp::kGrendelLibraryName})
        ExpectSoundAndRepeatable(name, 1.0);
}

// A single voice of the light cards' defaults plays quieter than the FM cards above.
TEST(LightInstrumentsInTheRack, EachPlaysANoteBoundedAndTheSameTwice)
{
    for (std::string_view name : {"ZRPSYNTH2LIB.DLL", "ZRPSYNTH3LIB.DLL", "ZRPSYNTH6LIB.DLL", "SPFMSYNTH6LIB.DLL",
                                  "SPQVFMSYNTH1LIBXVX.DLL", "SPMULTISTRING1LIB.DLL"})
        ExpectSoundAndRepeatable(name, 0.1);
}

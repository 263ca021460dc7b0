// The RX862, light mono and small cards in the rack: created by their stored library names, playing a
// note offline through the master the same way twice.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rack/card_registry.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

// One block is 88 floats, which is 44 stereo frames, about 1 ms at 44100 Hz.
constexpr int32_t kFloats44 = 88;

// Builds a new rack on each call, so two runs share no card state and can be compared. Name is set
// only once the card exists.
std::vector<float> PlayInRack(const std::string& Path, std::string& Name)
{
    RackFixture rig;
    EXPECT_TRUE(rig.Rack->CreateCard(Path, 0, true, rig.Rack->NextFreeCardId(), 0)) << Path;
    // The EXPECT above does not stop the function, so a failed creation returns an empty render,
    // whose zero energy then fails the caller's check.
    if (!rig.Rack->LastAdded) return {};
    TDSPPLuginX* card = rig.Rack->LastAdded->Card();
    if (!card) return {};
    Name = card->EffectName;
    rig.Wire(*card, *rig.Rack->Master);
    // These blocks run before the note and their output is dropped.
    rig.Render(5, kFloats44);
    card->ReceiveMidi({144, 57, 110, 0});
    auto out = rig.Render(300, kFloats44);
    // The release follows 300 held blocks; its tail is joined on, so the checks cover it too.
    card->ReceiveMidi({128, 57, 0, 0});
    auto tail = rig.Render(100, kFloats44);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

TEST(MonoCardsInTheRack, EachPlaysANoteByItsStoredName)
{
    const struct {
        const char* Path;
        const char* Name;
    } cases[] = {
        {"C:/Old Songs/plugs/splaurel1lib_xvxcc.dll", "RX862"},
        {"ZRPMONOSYNTH1LIB.DLL", "MonoSynth"},
        {"ZRPMONOKICK1LIB.DLL", "MonoKick"},
        {"ZRPMONOFMSYNTH1LIB.DLL", "MonoFM"},
        {"ZRPMONONOISE1LIB.DLL", "MonoNoise"},
        {"ZRPMONONOISE2LIB.DLL", "MonoNoise2"},
        {"SPHIHAT1LIB.DLL", "Hi-Hat"},
        {"SPSUPERFM1LIB.DLL", "FMSynth"},
        {"SPPULSEDRUMSYNTH1LIB.DLL", "DUrezAvida"},
        {"SPTUBE1LIB.DLL", "Tube"},
    };
    for (const auto& c : cases) {
        std::string name, again;
        const auto a = PlayInRack(c.Path, name);
        EXPECT_EQ(name, c.Name) << c.Path;
        double energy = 0;
        bool finite = true;
        for (float v : a) {
            energy += double(v) * v;
            finite &= std::isfinite(v);
        }
        // A sum of squares, not an average. Infinity would pass here, hence the separate finite
        // check.
        EXPECT_GT(energy, 0.01) << c.Name;
        EXPECT_TRUE(finite) << c.Name;
        // Exact float equality, with no tolerance.
        EXPECT_EQ(a, PlayInRack(c.Path, again)) << c.Name;
    }
}

} // namespace

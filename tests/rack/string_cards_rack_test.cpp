// BSynth, VStringSynth and HSynth2 in the rack: created by their stored library names, playing
// note 69 offline through the master the same way twice, at its pitch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rack/card_registry.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

constexpr int32_t kFloats44 = 88;

std::vector<float> PlayA(const std::string& Path, std::string& Name)
{
    RackFixture rig;
    EXPECT_TRUE(rig.Rack->CreateCard(Path, 0, true, rig.Rack->NextFreeCardId(), 0)) << Path;
    if (!rig.Rack->LastAdded) return {};
    TDSPPLuginX* card = rig.Rack->LastAdded->Card();
    if (!card) return {};
    Name = card->EffectName;
    rig.Wire(*card, *rig.Rack->Master);
    rig.Render(5, kFloats44);
    card->ReceiveMidi({144, 69, 110, 0});
    auto out = rig.Render(400, kFloats44);
    card->ReceiveMidi({128, 69, 0, 0});
    return out;
}

// Upward zero crossings of the left channel over the second half of the note.
double LeftHz(const std::vector<float>& X)
{
    double first = -1, last = -1;
    int32_t count = -1;
    for (size_t i = X.size() / 2; i + 2 < X.size(); i += 2)
        if (X[i] < 0.0f && X[i + 2] >= 0.0f) {
            const double at = double(i / 2) + double(-X[i] / (X[i + 2] - X[i]));
            if (first < 0) first = at;
            last = at;
            ++count;
        }
    return count > 0 ? 44100.0 * count / (last - first) : 0.0;
}

TEST(StringCardsInTheRack, EachPlaysNote69ByItsStoredName)
{
    const struct {
        const char* Path;
        const char* Name;
        bool Pitch; // a plain wave whose zero crossings give the pitch
    } cases[] = {
        {"ZRPLITESYNTH1LIB.DLL", "BSynth", true},
        {"SPSTRING1LIB.DLL", "VStringSynth", false},
        {"SPHSYNTH2LIB.DLL", "HSynth2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        std::string name, again;
        const auto a = PlayA(c.Path, name);
        EXPECT_EQ(name, c.Name);
        double energy = 0;
        bool finite = true;
        for (float v : a) {
            energy += double(v) * v;
            finite &= std::isfinite(v);
        }
        EXPECT_GT(energy, 0.01);
        EXPECT_TRUE(finite);
        EXPECT_EQ(a, PlayA(c.Path, again));
        if (c.Pitch) {
            EXPECT_NEAR(LeftHz(a), 440.0, 2.0);
        }
    }
}

} // namespace

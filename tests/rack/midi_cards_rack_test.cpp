// The built-in MIDI cards created by their stored library names in any case and folder, as songs
// name them; the rack renders with them allocation-free and they add no audio.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "cards/midi/midi_family.h"
#include "render_scope.h"
#include "support/rack_fixture.h"

using namespace rack_test;

TEST(MidiCardsInTheRack, EachIsFoundByItsStoredNameAndRendersNoAudio)
{
    constexpr int32_t kFloats44 = 88;
    for (const mcard::MidiCardRow& row : mcard::kMidiCards) {
        std::string name = "C:/Old Songs/plugs/" + std::string(row.LibraryName);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        SCOPED_TRACE(name);
        RackFixture rig;
        ASSERT_TRUE(rig.Rack->CreateCard(name, 0, true, rig.Rack->NextFreeCardId(), 0));
        TDSPPLuginX* card = rig.Rack->LastAdded->Card();
        ASSERT_NE(card, nullptr);
        std::unique_ptr<TDSPPLuginX> direct(*row.Factory());
        EXPECT_EQ(card->EffectName, direct->EffectName);
        EXPECT_EQ(card->UniqueID, direct->UniqueID);
        rig.Wire(*card, *rig.Rack->Master);
        std::vector<float> block(kFloats44);
        rig.Rack->RenderBlock(block.data(), kFloats44);
        tlv_test::RenderScope render;
        for (int i = 0; i < 100; ++i) {
            rig.Rack->RenderBlock(block.data(), kFloats44);
            for (float v : block) ASSERT_EQ(v, 0.0f);
        }
        EXPECT_EQ(render.Allocations(), 0u);
    }
}

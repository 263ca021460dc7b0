// The Solano cards and VadeDadiv created by their stored library names and played through the
// rack offline.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "render_scope.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

// Every library name gets a rack of its own, so a failing or loud card cannot affect the next
// one's result. After one block of set-up the note goes straight to the card, and the remaining
// 299 blocks are rendered under an allocation count. The whole output is then checked for finite,
// bounded and audible samples.
constexpr int32_t kFloats44 = 88; // one engine block at 44100
constexpr int32_t kBlocks = 300;

TEST(SolanoInTheRack, EachCardPlaysANoteByItsLibraryName)
{
    for (const char* name : {"SPSOLANO1FXVXDAZW.DLL", "ZRPSYNTH1LIB.DLL", "SPSOLANO2FXVXDAZW.DLL",
                             "SPSOLANO3FXVXDAZW.DLL", "SPSOLANO6FXVXDAZW.DLL", "ZRPSYNTHDIST1LIB.DLL"}) {
        SCOPED_TRACE(name);
        RackFixture rig;
        ASSERT_TRUE(rig.Rack->CreateCard(name, 0, true, rig.Rack->NextFreeCardId(), 0));
        TDSPPLuginX* card = rig.Rack->LastAdded->Card();
        EXPECT_EQ(card->GetKind(), cards::kKindInstrument);
        rig.Wire(*card, *rig.Rack->Master);
        std::vector<float> out(size_t(kBlocks * kFloats44), 0.0f);
        rig.Rack->RenderBlock(out.data(), kFloats44); // the first block may set up
        TCardMidiEvent on;
        // 144 is a note-on; key 57 is the A at 220 Hz.
        on.Kind = 144;
        on.Number = 57;
        on.Value = 110;
        card->NoteOn(on);
        {
            tlv_test::RenderScope render;
            // Starts at 1 because block 0 is already in the buffer. The block that starts the
            // voice is counted too.
            for (int32_t b = 1; b < kBlocks; ++b)
                rig.Rack->RenderBlock(out.data() + size_t(b * kFloats44), kFloats44);
            EXPECT_EQ(render.Allocations(), 0u);
        }
        double energy = 0;
        for (float v : out) {
            // Checked sample by sample, since an infinite value would pass the energy test below.
            ASSERT_TRUE(std::isfinite(v));
            ASSERT_LE(std::fabs(v), 4.0f);
            energy += double(v) * v;
        }
        // Over 26400 floats this is an RMS of only about 0.002: it rules out silence and does not
        // judge loudness.
        EXPECT_GT(energy, 0.1);
    }
}

} // namespace

// The subtractive cards' editors frame their lower notebook and their oscillator-envelope page,
// so that a page switch redraws that area; a card without oscillator envelopes shows no empty
// "OE" page.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cards/zrp/zrp_panels.h"
#include "cards/zrp/zrp_synth.h"
#include "rack/card_registry.h"
#include "support/rack_fixture.h"
#include "themes/gui_control.h"

using namespace rack_test;

namespace {

struct Case {
    const char* Library;
    KRect Lower;
    std::optional<KRect> OscEnvelopes;
};

// From the first lower button (2 pixels round it) to 2 pixels past the pages; round the OE page
// from 22 pixels above it, where its buttons stand.
const Case kCases[] = {
    {"SPSOLANO1FXVXDAZW.DLL", {-1, 351, 783, 524}, KRect{-1, 169, 783, 353}},
    {"ZRPSYNTHDIST1LIB.DLL", {-1, 351, 783, 524}, std::nullopt},
    {"ZRPSAMPLERCARD2LIB.DLL", {-1, 351, 783, 524}, std::nullopt},
    // The two players stand one above the other and the button row moves below them.
    {"SPKESTREL2CVV1LIB.DLL", {-1, 332, 783, 505}, std::nullopt},
};

} // namespace

TEST(ZrpEditorFrames, TheLowerNotebookAndTheOscillatorEnvelopesAreFramed)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Library);
        RackFixture rig;
        ASSERT_TRUE(rig.Rack->CreateCard(c.Library, 0, true, rig.Rack->NextFreeCardId(), 0));
        TDSPPLuginX* card = rig.Rack->LastAdded->Card();
        ASSERT_TRUE(card->Body);
        KRect frame;
        ASSERT_TRUE(card->Body->GetGroupFrame(zrp::kLowerGroup, frame));
        EXPECT_EQ(frame, c.Lower);
        EXPECT_EQ(card->Body->GetGroupFrame(zrp::kOscAreaGroup, frame), c.OscEnvelopes.has_value());
        if (c.OscEnvelopes) EXPECT_EQ(frame, *c.OscEnvelopes);
        // The OE panel is the one captioned so.
        bool oeShown = false;
        for (const TSPThemeGUIPanel* p : card->Panels)
            if (p && p->Caption == "OE") oeShown = p->Visible;
        EXPECT_EQ(oeShown, c.OscEnvelopes.has_value()) << "the OE page shows without envelopes, or hides with them";
    }
}

TEST(ZrpEditorFrames, AnOscillatorEnvelopePageWithControlsOnItStaysShown)
{
    for (const cards::CardRow& row : rack::kRegistry) {
        SCOPED_TRACE(std::string(row.LibraryName));
        RackFixture rig;
        if (!rig.Rack->CreateCard(std::string(row.LibraryName), 0, true, rig.Rack->NextFreeCardId(), 0)) continue;
        TDSPPLuginX* card = rig.Rack->LastAdded->Card();
        for (int32_t i = 0; card && i < int32_t(card->Panels.size()); ++i) {
            const TSPThemeGUIPanel* p = card->Panels[size_t(i)];
            if (!p || p->Caption != "OE" || p->Visible) continue;
            for (int32_t k = 0; k < card->ParameterCount && card->ValidParameter(k); ++k)
                EXPECT_NE(card->ParamInfo(k).ControlPanel, i) << "parameter #" << k << " sits on a hidden OE page";
        }
    }
}

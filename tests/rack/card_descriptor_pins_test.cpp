// Every built-in card's parameter descriptors, controls and their looks with them, stay as pinned: a card's
// tables may be reshaped, its parameter numbers, ranges, defaults, texts and controls may not.
//
// The pins are kept in a data file, one card a line. A card whose descriptors change on purpose
// gets its pins written anew: run with TLV_RECORD_DESCRIPTOR_PINS=1 on the code before the change.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "change_pins.h"
#include "param_pins.h"
#include "plugins/dsp_plugin_x.h"
#include "rack/card_registry.h"
#include "support/rack_fixture.h"

namespace {

const std::string kPinFile = std::string(TLV_TEST_DATA_DIR) + "/rack/descriptor_pins.tsv";

// The descriptors' pin with their controls' look flags (where each caption stands).
uint64_t PinWithLooks(TDSPPLuginX& Card)
{
    tlv_test::Fnv h;
    h.Add(int64_t(tlv_test::DescriptorPin(Card)));
    for (int32_t i = 0; i < Card.ParameterCount; ++i)
        h.Add(int64_t(Card.ParamInfo(i).ControlFlags));
    return h.Value();
}

TEST(CardDescriptorPins, EveryBuiltInCardsDescriptorsStayAsPinned)
{
    std::map<std::string, uint64_t> pins;
    std::set<rack::CardFactory> seen;
    int32_t placed = 0;
    for (const rack::RegistryRow& row : rack::kRegistry) {
        if (!seen.insert(row.Factory).second) continue;
        const std::string library(row.LibraryName);
        rack_test::RackFixture rig;
        const bool made = rig.Rack->CreateCard(library, 0, true, rig.Rack->NextFreeCardId(), 0);
        TDSPPLuginX* card = made && rig.Rack->LastAdded ? rig.Rack->LastAdded->Card() : nullptr;
        ASSERT_TRUE(card) << library;
        for (int32_t i = 0; i < card->ParameterCount; ++i)
            if (card->ParamInfo(i).ControlKind != -1) ++placed;
        pins[library] = PinWithLooks(*card);
    }
    // The pins hold the controls only if the cards placed them.
    EXPECT_GT(placed, 1000);
    tlv_test::CheckNamedPins(kPinFile, "TLV_RECORD_DESCRIPTOR_PINS", pins);
}

} // namespace

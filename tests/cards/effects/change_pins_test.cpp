// What a change of each parameter of every effect card does to its sound stays as pinned at every
// rate: the cards' tables and switches may be reshaped, their renders may not.
//
// The pins are kept in a data file, a card and rate a line. A card whose sound changes on purpose
// gets its pins written anew: run with TLV_RECORD_EFFECT_PINS=1 on the code before the change.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "foundation/system_utils.h"
#include "plugins/param_info.h"
#include "change_pins.h"
#include "param_pins.h"
#include "support/effect_card_driver.h"

namespace {

using efx_test::CardDriver;

const std::string kPinFile = std::string(TLV_TEST_DATA_DIR) + "/effects/change_pins.tsv";

int64_t Loud = 0; // samples hashed above -40 dBFS

// Each parameter moved in turn to its own place in its range and a tone run through after each.
uint64_t ChangePin(efx_test::Factory Make, int32_t Rate)
{
    fnd::RandSeed(7);
    CardDriver card(Make, Rate);
    const size_t n = size_t(2 * card.Frames());
    const std::vector<float> in = efx_test::Sine(n / 2 * 20, 440.0f, Rate, 0.5f);
    std::vector<float> out(in.size());
    tlv_test::Fnv h;
    for (int32_t i = 0; i < card->ParameterCount; ++i) {
        if (card->ParamInfo(i).Name.empty()) continue;
        card->SetParameterNormalized(i, std::fmod(0.31f + 0.618f * float(i), 1.0f));
        for (size_t b = 0; b + n <= in.size(); b += n)
            card.Block(in.data() + b, out.data() + b);
        for (size_t k = 0; k < out.size(); k += 7) {
            h.AddReal(out[k]);
            Loud += std::fabs(out[k]) > 0.01f ? 1 : 0;
        }
    }
    return h.Value();
}

TEST(EffectChangePins, EveryParameterChangeSoundsAsPinned)
{
    std::map<std::string, uint64_t> pins;
    for (const efx::EffectCardRow& row : efx::kEffectCards)
        for (int32_t rate : {44100, 48000, 96000}) {
            Loud = 0;
            pins[std::string(row.LibraryName) + "@" + std::to_string(rate)] = ChangePin(row.Factory, rate);
            // A pin of silence would pin nothing.
            EXPECT_GT(Loud, 1000) << row.LibraryName << " at " << rate;
        }
    tlv_test::CheckNamedPins(kPinFile, "TLV_RECORD_EFFECT_PINS", pins);
}

} // namespace

// Every card's whole card block against the table in tests/data/physical/card_blocks.tsv: each
// declared descriptor, its panel control, and the placeholders left in the slots a card does
// not fill.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/card_rig.h"
#include "test_files.h"

using namespace physical_test;

namespace {

struct Entry {
    std::string Name, Hint, Label;
    int32_t Kind = 0, Flag = 0, Control = 0, Top = 0, Left = 0;
    float Min = 0, Max = 0, Default = 0;
    bool Real = false;
    int32_t IntMin = 0, IntMax = 0;
};

// Column markers of the dynamic cards' small controls.
constexpr int32_t kFirstColumn = -2, kSecondColumn = -3;
// The right edge of the dynamic model section's tune column (left 94, size 34).
constexpr int32_t kTuneColumnEnd = 94 + 34;

// Card name -> parameter index -> entry.
std::map<std::string, std::map<int32_t, Entry>> ReadBlocks()
{
    std::map<std::string, std::map<int32_t, Entry>> t;
    const auto rows = tlv_test::ReadTabRows(tlv_test::TestDataPath("physical/card_blocks.tsv"));
    EXPECT_FALSE(rows.empty());
    for (std::vector<std::string> f : rows) {
        if (f[0] == "card") continue;
        const std::string& key = f[0];
        if (f.size() != 15) {
            ADD_FAILURE() << "bad row: " << key;
            continue;
        }
        Entry e;
        e.Name = f[2];
        e.Kind = std::stoi(f[3]);
        e.Min = std::stof(f[4]);
        e.Max = std::stof(f[5]);
        e.Real = f[6] != "-";
        if (e.Real) {
            e.IntMin = std::stoi(f[6]);
            e.IntMax = std::stoi(f[7]);
        }
        e.Default = std::stof(f[8]);
        e.Flag = std::stoi(f[9]);
        e.Hint = f[10];
        e.Label = f[11];
        e.Control = std::stoi(f[12]);
        e.Top = std::stoi(f[13]);
        e.Left = std::stoi(f[14]);
        const bool fresh = t[f[0]].emplace(std::stoi(f[1]), e).second;
        EXPECT_TRUE(fresh) << "row twice: " << key;
    }
    return t;
}

TEST(CardBlocks, EveryCardMatchesItsTable)
{
    const auto table = ReadBlocks();
    ASSERT_EQ(table.size(), AllCards().size());
    for (const CardCase& cc : AllCards()) {
        SCOPED_TRACE(cc.Name);
        CardRig rig(cc);
        TDSPPLuginX& c = *rig.Card;
        const auto found = table.find(cc.Name);
        static const std::map<int32_t, Entry> none;
        const auto& rows = found == table.end() ? none : found->second;
        const int32_t first = rig.Block(0);
        // Tops of each model's small-control columns, by column, in parameter order.
        std::map<std::pair<int32_t, int32_t>, std::vector<const TParamInfo*>> columns;
        for (int32_t i = first; i < first + 18; ++i) {
            SCOPED_TRACE("index " + std::to_string(i));
            const int32_t model = i - first >= 9 ? 1 : 0;
            const TParamInfo& d = c.ParamInfo(i);
            const auto r = rows.find(i);
            if (r == rows.end()) {
                // The layer's placeholder: the vibrato slots are always redeclared by the card.
                ASSERT_LT((i - first) % 9, 7);
                EXPECT_EQ(d.Name, "Reserved");
                EXPECT_EQ(d.Kind, 54);
                EXPECT_FLOAT_EQ(d.Min, 0);
                EXPECT_FLOAT_EQ(d.Max, 1);
                EXPECT_FLOAT_EQ(c.GetParameter(i), 0);
                EXPECT_EQ(d.Hint, "Do not use");
                EXPECT_LE(d.ControlKind, 0);
                continue;
            }
            const Entry& e = r->second;
            EXPECT_EQ(d.Name, e.Name);
            EXPECT_EQ(d.Kind, e.Kind);
            EXPECT_FLOAT_EQ(d.Min, e.Min);
            EXPECT_FLOAT_EQ(d.Max, e.Max);
            EXPECT_FLOAT_EQ(c.GetParameter(i), e.Default);
            EXPECT_EQ(d.Randomizable, e.Flag);
            EXPECT_EQ(d.Hint, e.Hint);
            if (e.Real) {
                EXPECT_EQ(d.IntMin, e.IntMin);
                EXPECT_EQ(d.IntMax, e.IntMax);
            }
            if (e.Control < 0) {
                EXPECT_LE(d.ControlKind, 0);
                continue;
            }
            EXPECT_EQ(d.ControlKind, e.Control);
            EXPECT_EQ(d.ControlLabel, e.Label);
            EXPECT_EQ(d.ControlPanel, rig.Layer([&](auto& L) { return L.OscUi[size_t(model)].Osc; }));
            // Small controls: the small value box, caption left of it and centred on it;
            // knobs: the wider style.
            if (e.Control == 23) {
                EXPECT_EQ(d.ControlStyle, 0);
                EXPECT_EQ(d.ControlFlags, 34u);
            }
            if (e.Control == 1) EXPECT_EQ(d.ControlStyle, 1);
            if (e.Top == kFirstColumn || e.Top == kSecondColumn)
                columns[{model, e.Top}].push_back(&d);
            else {
                EXPECT_EQ(d.ControlTop, e.Top);
                EXPECT_EQ(d.ControlLeft, e.Left);
            }
        }
        // Small controls: one left per column, 15 pixels apart, right of the tune column; the
        // type and vibrato column right of the first.
        for (int32_t model = 0; model < 2; ++model) {
            const auto& one = columns[{model, kFirstColumn}];
            const auto& two = columns[{model, kSecondColumn}];
            for (const auto* col : {&one, &two})
                for (size_t k = 1; k < col->size(); ++k) {
                    EXPECT_EQ((*col)[k]->ControlLeft, (*col)[0]->ControlLeft);
                    EXPECT_EQ((*col)[k]->ControlTop - (*col)[k - 1]->ControlTop, 15);
                }
            if (!one.empty()) {
                EXPECT_GE(one[0]->ControlLeft, kTuneColumnEnd);
            }
            if (!one.empty() && !two.empty()) {
                EXPECT_GT(two[0]->ControlLeft, one[0]->ControlLeft);
            }
        }
    }
}

} // namespace

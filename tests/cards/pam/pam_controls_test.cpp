// The control fields of every Universal card parameter against a hand-transcribed file of
// every control: kind, panel by name, label, place, style bits and variant, for all eight
// oscillators; every index without a row has no control.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cards/pam/pam_panels.h"
#include "cards/pam/pam_param_table.h"
#include "cards/pam/pam_synth.h"
#include "test_files.h"

using namespace pam;

namespace {

// Descriptors declared by the card are checked against rows of a tab-separated file, looked up by
// a key built from the parameter index. The declaring call gets a panel table whose entries are
// all different, so a descriptor reveals which slot it was given. The main test walks the whole
// parameter range and also notes which rows it met, which catches errors on either side. Smaller
// tests pin chosen indices by hand and try an empty panel table.
struct Expected {
    int32_t Kind = -1;
    std::string Panel, Label;
    int32_t Top = 0, Left = 0, Style = 0, Variant = 0;
};

// Keys "o<offset>" (every oscillator), "o<offset>/<n>" (oscillator n only) and "i<index>".
std::map<std::string, Expected> ReadControls()
{
    std::map<std::string, Expected> t;
    const auto rows = tlv_test::ReadTabRows(tlv_test::TestDataPath("pam/universal_controls.tsv"));
    EXPECT_FALSE(rows.empty());
    for (std::vector<std::string> f : rows) {
        const std::string& key = f[0];
        // The eight fields are key, kind, panel, label, top, left, style and variant. A row of
        // another length is reported and skipped before the conversions below could index past its
        // end.
        if (f.size() != 8) {
            ADD_FAILURE() << "bad row: " << key;
            continue;
        }
        t[f[0]] = {std::stoi(f[1]), f[2], f[3], std::stoi(f[4]), std::stoi(f[5]), std::stoi(f[6]), std::stoi(f[7])};
    }
    return t;
}

// Every slot gets an index of its own, so a panel shows in the descriptor.
constexpr int32_t kIndexBase = 20000;
TPAMPanelTable DistinctTable()
{
    TPAMPanelTable t;
    for (int32_t s = 0; s < kPanelSlotCount; ++s)
        t.Index[size_t(s)] = kIndexBase + s;
    return t;
}

std::vector<TParamInfo> Declared(const TPAMPanelTable& Table)
{
    // One entry per parameter, so a parameter index addresses its descriptor directly.
    std::vector<TParamInfo> items(static_cast<size_t>(kParamCount));
    DeclareControls(Table, items);
    return items;
}

TEST(UniversalControls, EveryDescriptorMatchesTheTranscribedTable)
{
    const auto table = ReadControls();
    ASSERT_GT(table.size(), 1000u);
    const auto items = Declared(DistinctTable());
    std::set<std::string> used;
    for (int32_t i = 0; i < kParamCount; ++i) {
        const TParamInfo& d = items[size_t(i)];
        std::string key = "i" + std::to_string(i);
        int32_t osc = 1;
        if (i >= kFirstOscParam && i <= kLastOscParam) {
            // Oscillator parameters lie in equal strides. Offset 3 of the second oscillator is
            // kFirstOscParam + kOscParamStride + 3, which gives osc 2 and key "o3".
            osc = (i - kFirstOscParam) / kOscParamStride + 1;
            const std::string o = "o" + std::to_string((i - kFirstOscParam) % kOscParamStride);
            // A row shared by all oscillators wins; the key with the oscillator number is tried
            // only without one.
            key = table.count(o) ? o : o + "/" + std::to_string(osc);
        }
        const auto it = table.find(key);
        if (it == table.end()) {
            EXPECT_EQ(d.ControlKind, -1) << i;
            continue;
        }
        const Expected& e = it->second;
        const int32_t slot = PanelSlotByName(e.Panel);
        // A panel name in the file that matches no slot stops the test here, before it could turn
        // into a wrong panel number.
        ASSERT_GE(slot, 0) << e.Panel;
        // An oscillator panel has consecutive slots, one per oscillator, and the named slot is
        // that of oscillator 1. For oscillator 3 and slot s the descriptor must hold 20000 + s +
        // 2; a card panel is the same for all.
        const int32_t panel = kIndexBase + (IsOscPanelSlot(slot) ? slot + osc - 1 : slot);
        EXPECT_EQ(d.ControlKind, e.Kind) << i;
        EXPECT_EQ(d.ControlPanel, panel) << i << " " << e.Panel;
        EXPECT_EQ(d.ControlLabel, e.Label) << i;
        EXPECT_EQ(d.ControlTop, e.Top) << i;
        EXPECT_EQ(d.ControlLeft, e.Left) << i;
        EXPECT_EQ(d.ControlFlags, uint32_t(e.Style)) << i;
        EXPECT_EQ(d.ControlStyle, e.Variant) << i;
        // Keys go into a set because a shared row is met once per oscillator. A row that no index
        // leads to, or one hidden behind a shared key, leaves this set smaller than the table.
        used.insert(key);
    }
    // Each row of the file met its descriptors.
    EXPECT_EQ(used.size(), table.size());
}

TEST(UniversalControls, EdgeCases)
{
    const TPAMPanelTable t = DistinctTable();
    const auto items = Declared(t);
    struct Case {
        int32_t Index;
        int32_t Kind;
        int32_t Panel;
        const char* Label;
        int32_t Top, Left, Flags;
    };
    // OscParamIndex counts oscillators from 0 and the panel table from 1, so index 3 goes with
    // panel 4. The harmonics modulators take five offsets each: 243 + 5 * 8 = 283 starts the one
    // labelled "9" and 288 the one labelled "10", where the "Range" caption is no longer repeated.
    const Case cases[] = {
        {OscParamIndex(2, 0), 23, t.Of(kOscMixPanel), "", 30, 160, 34},
        {OscParamIndex(0, 0), 23, t.Of(kOscMixPanel), "Vol", 30, 64, 34},
        {OscParamIndex(4, 2), 25, t.Of(kOscMixPanel), "5", 16, 256, 0},
        {6285, 23, t.Of(kFMMatrixPanel), "1", 38, 170, 0},
        {6286, 23, t.Of(kFMMatrixPanel), "2", 53, 170, 34},
        {6294, 23, t.Of(kFMMatrixPanel), "", 53, 219, 0},
        {OscParamIndex(3, 243 + 5 * 8), 23, t.Of(kOscHarmonicsModsPanel, 4), "9", 117, 50, 0},
        {OscParamIndex(3, 244 + 5 * 8), 23, t.Of(kOscHarmonicsModsPanel, 4), "Range", 131, 50, 34},
        {OscParamIndex(3, 246 + 5 * 8), 25, t.Of(kOscHarmonicsModsPanel, 4), "Trk", 159, 50, 34},
        {OscParamIndex(3, 243 + 5 * 9), 23, t.Of(kOscHarmonicsModsPanel, 4), "10", 117, 104, 0},
        {OscParamIndex(3, 244 + 5 * 9), 23, t.Of(kOscHarmonicsModsPanel, 4), "", 131, 104, 34},
        {OscParamIndex(7, 56), 23, t.Of(kOscConvolvePanel, 8), "Impulse Response Length", 38, 150, 34},
    };
    for (const Case& c : cases) {
        const TParamInfo& d = items[size_t(c.Index)];
        EXPECT_EQ(d.ControlKind, c.Kind) << c.Index;
        EXPECT_EQ(d.ControlPanel, c.Panel) << c.Index;
        EXPECT_EQ(d.ControlLabel, c.Label) << c.Index;
        EXPECT_EQ(d.ControlTop, c.Top) << c.Index;
        EXPECT_EQ(d.ControlLeft, c.Left) << c.Index;
        EXPECT_EQ(d.ControlFlags, uint32_t(c.Flags)) << c.Index;
    }
    // These offsets have no control on any of the eight oscillators.
    for (int32_t n = 0; n < kOscCount; ++n) {
        for (int32_t o = 326; o <= 332; ++o)
            EXPECT_EQ(items[size_t(OscParamIndex(n, o))].ControlKind, -1) << n << " " << o;
        EXPECT_EQ(items[size_t(OscParamIndex(n, 468))].ControlKind, -1) << n;
    }
    for (int32_t i = 168; i <= 173; ++i)
        EXPECT_EQ(items[size_t(i)].ControlKind, -1) << i;
}

TEST(UniversalControls, ASlotWithoutAPanelGivesNoValidPanel)
{
    // Without an editor the table stays empty: the builder then skips every control.
    const auto items = Declared(TPAMPanelTable{});
    // The sample takes the first and the last oscillator and two card parameters, so both kinds of
    // panel lookup meet the empty table.
    for (int32_t i : {OscParamIndex(0, 0), OscParamIndex(7, 56), 6285, 163})
        EXPECT_EQ(items[size_t(i)].ControlPanel, -1) << i;
}

} // namespace

// The Universal card's parameter table against a hand-transcribed file of every row of the
// oscillator block and every card-level index, plus the placement of the inherited layers.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cards/pam/pam_family.h"
#include "cards/pam/pam_param_table.h"
#include "cards/pam/pam_synth.h"
#include "cards/zrp/zrp_roles.h"
#include "sampler/sampler.h"
#include "test_files.h"
#include "support/universal_card.h"

using namespace pam;

namespace {

using pam_test::GlobalSamplerScope;

using pam_test::MakeCard;

// A row as the file gives it. Default is in the parameter's own units, while TParamInfo keeps its
// default as a fraction of the range, so the two can't be compared before the conversion in
// ExpectRow.
struct Expected {
    std::string Name, Hint;
    int32_t Kind = 0, IntMin = 0, IntMax = 0, Randomize = 0, Unit = 0;
    float Min = 0, Max = 0, Step = 1, Default = 0;
};

// Key "o<offset>" or "i<index>".
std::map<std::string, Expected> ReadTable()
{
    std::map<std::string, Expected> t;
    const auto rows = tlv_test::ReadTabRows(tlv_test::TestDataPath("pam/universal_params.tsv"));
    EXPECT_FALSE(rows.empty());
    for (std::vector<std::string> f : rows) {
        const std::string& key = f[0];
        // A row of 11 fields is one that ends before its hint, and it gets an empty one. Growing f
        // can move its strings and leave key dangling, so code after this point has to read f[0]
        // again, as the store at the end of the loop does. The branch that prints key isn't
        // entered by a row that grew to 12.
        if (f.size() == 11) f.emplace_back();
        if (f.size() != 12) {
            ADD_FAILURE() << "bad row: " << key;
            continue;
        }
        Expected e;
        e.Name = f[1];
        e.Kind = std::stoi(f[2]);
        e.IntMin = std::stoi(f[3]);
        e.IntMax = std::stoi(f[4]);
        e.Min = std::stof(f[5]);
        e.Max = std::stof(f[6]);
        e.Step = std::stof(f[7]);
        e.Default = std::stof(f[8]);
        e.Randomize = std::stoi(f[9]);
        e.Unit = std::stoi(f[10]);
        e.Hint = f[11];
        // A key that occurs twice keeps its last row and leaves the map one entry short, which
        // shows in the size check of the test that reads the whole table.
        t[f[0]] = e;
    }
    return t;
}

// A text shorter than N comes back whole, so only what passes the limit loses its end.
std::string Cut(const std::string& S, size_t N) { return S.substr(0, N); }

void ExpectRow(const TParamInfo& d, const Expected& e, const std::string& Prefix, int32_t Index)
{
    std::string hint = e.Hint;
    // Only the first {P} is replaced. This happens before the cut, so the prefix counts towards
    // the hint's 96 characters.
    if (const size_t p = hint.find("{P}"); p != std::string::npos) hint.replace(p, 3, Prefix);
    SCOPED_TRACE("index " + std::to_string(Index));
    EXPECT_EQ(d.Name, Cut(Prefix + e.Name, 24));
    EXPECT_EQ(d.Hint, Cut(hint, 96));
    EXPECT_EQ(d.Kind, e.Kind);
    EXPECT_EQ(d.IntMin, e.IntMin);
    EXPECT_EQ(d.IntMax, e.IntMax);
    EXPECT_FLOAT_EQ(d.Min, e.Min);
    EXPECT_FLOAT_EQ(d.Max, e.Max);
    EXPECT_FLOAT_EQ(d.Step, e.Step);
    // The file's default is turned into a fraction of the range: -200 in a range of -1280 to 1270
    // becomes 1080 / 2550, about 0.4235. Min and Max of a row have to differ for this.
    EXPECT_NEAR(d.DefaultValue, (e.Default - e.Min) / (e.Max - e.Min), 1e-6);
    EXPECT_EQ(d.Randomizable, e.Randomize);
    EXPECT_EQ(d.LegacyConversion, e.Unit);
}

} // namespace

TEST(UniversalParameterTable, EveryIndexMatchesTheTranscribedTable)
{
    GlobalSamplerScope global;
    const auto table = ReadTable();
    // One row for each of the 759 oscillator offsets, shared by the eight oscillators, and 341
    // rows for single indexes.
    ASSERT_EQ(table.size(), 759u + 3u + 338u);
    auto c = MakeCard();
    ASSERT_EQ(c->ParamInfos->Items.size(), 10050u);
    int32_t checked = 0;
    for (int32_t i = 0; i < 10050; ++i) {
        const TParamInfo& d = c->ParamInfo(i);
        // The block is 8 * 759 indexes long. Index 933 gives k = 0 and n = 2, the first row of the
        // second oscillator; 6245 gives k = 758 and n = 8, the last row of the last one.
        if (i >= 174 && i <= 6245) {
            const int32_t k = (i - 174) % 759, n = (i - 174) / 759 + 1;
            // This is a copy, so the changed default of the first oscillator doesn't reach the row
            // that the other seven are checked against. An offset without a row makes at() throw.
            auto row = table.at("o" + std::to_string(k));
            if (n == 1 && k == 2) row.Default = 1; // the first oscillator starts switched on
            ExpectRow(d, row, "Osc" + std::to_string(n), i);
            ++checked;
        } else if (auto it = table.find("i" + std::to_string(i)); it != table.end()) {
            ExpectRow(d, it->second, "", i);
            ++checked;
        } else if (i == 6284 || (i >= 8059 && i <= 8086)) {
            // These gaps keep an empty name, no randomizing and control panel -1. An index that
            // fits none of the three branches passes without a check.
            EXPECT_TRUE(d.Name.empty()) << i;
            EXPECT_EQ(d.Randomizable, 0) << i;
            EXPECT_EQ(d.ControlPanel, -1) << i;
        }
        // The loop ends at the first bad index, because a table shifted by one place could
        // otherwise report thousands of rows.
        if (HasFailure()) FAIL() << "first mismatch at index " << i;
    }
    // A row keyed by an index inside the oscillator block, or past 10049, is never looked up and
    // would leave this count short.
    EXPECT_EQ(checked, 8 * 759 + 3 + 338);
}

TEST(UniversalParameterTable, SpotRows)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    auto at = [&](int32_t I) -> const TParamInfo& { return c->ParamInfo(I); };
    EXPECT_EQ(at(174).Name, "Osc1 Volume");
    EXPECT_EQ(at(6245).Name, "Osc8PluckEnv 19 Track Am");
    EXPECT_EQ(at(933).Name, "Osc2 Volume");
    for (int32_t i : {15, 19, 23})
        EXPECT_EQ(at(i).Randomizable, 0) << i;
    EXPECT_EQ(at(15).Name, "Glide Time");
    EXPECT_EQ(at(15).IntMin, -13160);
    EXPECT_EQ(at(15).IntMax, 12000);
    EXPECT_FLOAT_EQ(at(15).DefaultValue, 0.0f);
    EXPECT_EQ(at(19).Kind, 59);
    EXPECT_EQ(at(23).Kind, 74);
    EXPECT_FLOAT_EQ(at(6250).DefaultValue, (-1000.0f + 1502.0f) / 3004.0f);
    EXPECT_EQ(at(101).Name, "FFT Base");
    EXPECT_EQ(at(103).Name, "FFT Base");
    EXPECT_FLOAT_EQ(at(103).DefaultValue, 1.0f);
    // The number left of the arrow changes fastest: 6292 is 6285 + 7, so 8->1, and 6303 is 6285 +
    // 2 * 8 + 2, so 3->3.
    EXPECT_EQ(at(6303).Name, "FM 3->3");
    EXPECT_EQ(at(6286).Name, "FM 2->1");
    EXPECT_EQ(at(6292).Name, "FM 8->1");
    EXPECT_EQ(at(174 + 446).Name, "Osc1 PAM Update frequenc");
    EXPECT_EQ(at(174 + 594).Name, "Osc1PitchEnv 2 Track Spd");
    for (int32_t j = 0; j < 8; ++j) {
        EXPECT_EQ(at(174 + 477 + j).IntMin, -1280);
        EXPECT_EQ(at(174 + 477 + j).IntMax, 1270);
        EXPECT_FLOAT_EQ(at(174 + 477 + j).DefaultValue, (-200.0f + 1280.0f) / 2550.0f);
    }
    EXPECT_FLOAT_EQ(at(174 + 24).DefaultValue, 0.0f); // -37, the minimum
    for (int32_t k : {13, 15}) {
        EXPECT_FLOAT_EQ(at(174 + k).DefaultValue, (-3986.0f + 13160.0f) / 25160.0f);
        EXPECT_EQ(at(174 + k).LegacyConversion, 1);
    }
    // Undeclared: as the framework's reset leaves them.
    for (int32_t i : {6284, 8059, 8086})
        EXPECT_TRUE(at(i).Name.empty()) << i;
    // Twelve vocoder bands under one literal, and their frequency defaults.
    EXPECT_EQ(at(174 + 63 + 22).Name, "Osc1VocodeBand1Amp");
    EXPECT_FLOAT_EQ(at(174 + 64 + 22).DefaultValue, 0.844f);
}

TEST(UniversalParameterTable, InheritedLayersSitAtTheCardsIndexes)
{
    GlobalSamplerScope global;
    auto c = MakeCard();
    struct Case {
        int32_t Role, Index;
    };
    // Most pairs are the first and last role of a run that lies on consecutive indexes, such as
    // roles 1041 to 1173 on 6583 to 6715, 132 steps both ways. Roles inside a run aren't checked
    // one by one.
    const Case engine[] = {{0, 10},     {14, 24},     {23, 25},     {15, 26},    {22, 33},    {24, 34},    {33, 43},
                           {44, 44},    {53, 53},     {64, 134},    {79, 149},   {84, 150},   {85, 6477},  {99, 6491},
                           {34, 6492},  {43, 6501},   {54, 6502},   {63, 6511},  {80, 6512},  {83, 6515},  {109, 6516},
                           {175, 6582}, {1041, 6583}, {1173, 6715}, {176, 7146}, {177, 7147}, {181, 7179}, {201, 7199},
                           {212, 7200}, {1040, 8028}, {178, 8041},  {180, 8043}, {101, 8046}, {108, 8053}};
    for (const Case& e : engine)
        EXPECT_EQ(c->Roles.ParamOf(e.Role), e.Index) << "role " << e.Role;
    // Roles without a parameter on this card answer -1, which can't be mistaken for an index.
    for (int32_t r : {100, 202, 211, 1174, 1268})
        EXPECT_EQ(c->Roles.ParamOf(r), -1) << "role " << r;
    const Case fx[] = {{0, 6854},   {291, 7145}, {292, 7168}, {302, 7178},
                       {303, 8029}, {314, 8040}, {315, 8044}, {316, 8045}};
    for (const Case& e : fx)
        EXPECT_EQ(c->RoleParam[size_t(e.Role)], e.Index) << "fx role " << e.Role;
    // The layers interlock: the engine's run ends at 6715, this one takes 6716 to 6853, the
    // effects follow from 6854 to 7145, and the engine goes on at 7146. Making one run longer
    // therefore moves its neighbours.
    const Case arp[] = {{0, 6716}, {137, 6853}, {138, 7148}, {157, 7167}};
    for (const Case& e : arp)
        EXPECT_EQ(c->ArpRoleIndex[size_t(e.Role)], e.Index) << "arp role " << e.Role;
    // The first role follows directly on the undeclared 8086, and role 486 is 8087 + 486 = 8573.
    // The index after it, 8574, is checked further down to have a name.
    EXPECT_EQ(c->Seq64RoleIndex(0), 8087);
    EXPECT_EQ(c->Seq64RoleIndex(486), 8573);
    EXPECT_EQ(c->SequencerCount, 4);
    // The engine's own declaration sits where its role is.
    EXPECT_EQ(c->ParamInfo(10).Name, zrp::RoleSpecOf(0).Name);
    EXPECT_FALSE(c->ParamInfo(6854).Name.empty());
    EXPECT_FALSE(c->ParamInfo(8574).Name.empty());
    EXPECT_FALSE(c->ParamInfo(10049).Name.empty());
}

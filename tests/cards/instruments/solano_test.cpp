#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cards/instruments/instruments_family.h"
#include "cards/instruments/solano_card.h"
#include "dsp/param_name_tables.h"
#include "foundation/streams.h"
#include "render_scope.h"
#include "lock_scope.h"
#include "scripted_user_interface.h"

namespace {

using namespace inst;

TDSPPLuginX* CardByName(std::string_view Library)
{
    for (const auto& row : kInstrumentCards)
        if (row.LibraryName == Library) return *row.Factory();
    ADD_FAILURE() << "no card " << Library;
    return nullptr;
}

// A card made by its library name, played offline block by block as the rack plays it.
template <int N> struct SolanoRig {
    explicit SolanoRig(std::string_view Library = "")
    {
        static constexpr const char* kNames[] = {"", "SPSOLANO1FXVXDAZW.DLL", "SPSOLANO2FXVXDAZW.DLL",
                                                 "SPSOLANO3FXVXDAZW.DLL", "", "", "SPSOLANO6FXVXDAZW.DLL"};
        C.reset(static_cast<TSolanoCard<N>*>(CardByName(Library.empty() ? kNames[N] : Library)));
        C->Initialize();
        C->SetParameter(14, 4);      // voices
        C->SetParameter(17, -13160); // envelope 1 attack at once
        C->SetParameter(0, 127.0f);  // full volume
        Render(5);
    }
    void On(int16_t Key, int16_t Velocity = 127)
    {
        TCardMidiEvent e;
        e.Kind = 144;
        e.Number = Key;
        e.Value = Velocity;
        C->NoteOn(e);
    }
    void Off(int16_t Key)
    {
        TCardMidiEvent e;
        e.Kind = 128;
        e.Number = Key;
        C->NoteOff(e);
    }
    // Left and right of Blocks blocks.
    std::vector<float> Render(int32_t Blocks, std::vector<float>* Right = nullptr)
    {
        std::vector<float> out;
        for (int32_t b = 0; b < Blocks; ++b) {
            C->ProcessBlock();
            const float* o = C->OutputBlock(0);
            for (int32_t i = 0; i < C->Frames(); ++i) {
                out.push_back(o[2 * i]);
                if (Right) Right->push_back(o[2 * i + 1]);
            }
        }
        return out;
    }
    // Only oscillator K heard.
    void Solo(int32_t K)
    {
        for (int32_t k = 0; k < N; ++k)
            C->SetParameter(C->Param(zrp::OscField::Amount, k), k == K ? 1000.0f : 0.0f);
    }
    std::unique_ptr<TSolanoCard<N>> C;
};

double Energy(const std::vector<float>& X, size_t From = 0)
{
    double e = 0;
    for (size_t i = From; i < X.size(); ++i)
        e += double(X[i]) * X[i];
    return e;
}

// Frequency from the rising zero crossings after the first Skip samples.
double ZeroCrossingHz(const std::vector<float>& X, size_t Skip, double Rate = 44100)
{
    std::vector<double> up;
    for (size_t i = std::max<size_t>(Skip, 1); i < X.size(); ++i)
        if (X[i - 1] < 0 && X[i] >= 0) up.push_back(double(i - 1) + X[i - 1] / double(X[i - 1] - X[i]));
    if (up.size() < 3) return 0;
    return Rate * double(up.size() - 1) / (up.back() - up.front());
}

double NoteHz(double Note) { return 440.0 * std::pow(2.0, (Note - 69.0) / 12.0); }

// ---- layout ----

enum class Kind { Zrp, Fx, Arp, Seq64, Base, Card, Reserved, Spare };
struct Row {
    Kind K;
    int32_t Role, Count; // Count per card below when 0
    std::array<int32_t, 4> First; // Solano1, 2, 3, 6; -1 absent
    std::array<int32_t, 4> Counts{};
};

// The placement as the stored programs know it, one row per block.
const std::vector<Row>& LayoutRows()
{
    static const std::vector<Row> rows = {
        {Kind::Zrp, 0, 7, {10, 10, 10, 10}},
        {Kind::Zrp, 7, 4, {17, 17, 17, 17}},
        {Kind::Zrp, 15, 4, {21, 21, 21, 21}},
        {Kind::Base, 0, 0, {25, 25, 25, 25}, {6, 12, 18, 36}},
        {Kind::Zrp, 24, 10, {31, 37, 43, 61}},
        {Kind::Zrp, 44, 10, {41, 47, 53, 71}},
        {Kind::Zrp, 64, 16, {51, 57, 63, 81}},
        {Kind::Zrp, 84, 1, {67, 73, 79, 97}},
        {Kind::Base, 0, 0, {68, 74, 80, 98}, {15, 30, 45, 90}},
        {Kind::Zrp, 11, 1, {83, 104, 125, 188}},
        {Kind::Zrp, 19, 1, {84, 105, 126, 189}},
        {Kind::Zrp, 12, 1, {85, 106, 127, 190}},
        {Kind::Zrp, 20, 1, {86, 107, 128, 191}},
        {Kind::Zrp, 13, 1, {87, 108, 129, 192}},
        {Kind::Zrp, 21, 1, {88, 109, 130, 193}},
        {Kind::Zrp, 23, 1, {89, 110, 131, 194}},
        {Kind::Zrp, 14, 1, {90, 111, 132, 195}},
        {Kind::Zrp, 22, 1, {91, 112, 133, 196}},
        {Kind::Card, 0, 0, {92, 113, 134, 197}, {2, 4, 6, 12}},
        {Kind::Zrp, 85, 15, {94, 117, 140, 209}},
        {Kind::Zrp, 34, 10, {109, 132, 155, 224}},
        {Kind::Zrp, 54, 10, {119, 142, 165, 234}},
        {Kind::Zrp, 80, 4, {129, 152, 175, 244}},
        {Kind::Zrp, 109, 67, {133, 156, 179, 248}},
        {Kind::Arp, 0, 138, {200, 223, 246, 315}},
        {Kind::Fx, 0, 292, {338, 361, 384, 453}},
        {Kind::Zrp, 176, 2, {630, 653, 676, 745}},
        {Kind::Arp, 138, 20, {632, 655, 678, 747}},
        {Kind::Fx, 292, 23, {652, 675, 698, 767}},
        {Kind::Zrp, 178, 3, {675, 698, 721, 790}},
        {Kind::Zrp, 100, 1, {-1, 701, 724, 793}},
        {Kind::Card, 0, 0, {678, 702, 725, 794}, {1, 2, 3, 6}},
        {Kind::Zrp, 101, 1, {679, 704, 728, 800}},
        {Kind::Fx, 315, 2, {680, 705, 729, 801}},
        {Kind::Zrp, 102, 7, {682, 707, 731, 803}},
        {Kind::Zrp, 1174, 2, {689, 714, 738, 810}},
        {Kind::Card, 0, 0, {691, 716, 740, 812}, {1, 2, 3, 6}},
        {Kind::Reserved, 0, 0, {692, 718, 743, 818}, {30, 29, 28, 25}},
        {Kind::Spare, 0, 0, {-1, -1, -1, 843}, {0, 0, 0, 1}},
        {Kind::Zrp, 1176, 0, {722, 747, 771, 844}, {17, 32, 47, 92}},
        {Kind::Seq64, 0, 487, {739, 779, 818, 936}},
        {Kind::Seq64, 487, 0, {1226, 1266, 1305, 1423}, {369, 738, 1107, 1476}},
    };
    return rows;
}

template <int N> void ExpectLayout(int32_t Column, int32_t Count)
{
    SCOPED_TRACE(N);
    SolanoRig<N> r;
    TSolanoCard<N>& c = *r.C;
    ASSERT_EQ(c.ParameterCount, Count);
    std::vector<int32_t> covered(size_t(Count), 0);
    for (const Row& row : LayoutRows()) {
        const int32_t first = row.First[size_t(Column)];
        const int32_t count = row.Count > 0 ? row.Count : row.Counts[size_t(Column)];
        if (first < 0) continue;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t p = first + i;
            ASSERT_LT(p, Count);
            ++covered[size_t(p)];
            switch (row.K) {
            case Kind::Zrp:
                EXPECT_EQ(c.Roles.ParamOf(row.Role + i), p) << "role " << row.Role + i;
                break;
            case Kind::Fx:
                EXPECT_EQ(c.RoleParam[size_t(row.Role + i)], p) << "fx role " << row.Role + i;
                break;
            case Kind::Arp:
                EXPECT_EQ(c.ArpRoleIndex[size_t(row.Role + i)], p) << "arp role " << row.Role + i;
                break;
            case Kind::Seq64:
                EXPECT_EQ(c.Seq64RoleOf(p), row.Role + i) << p;
                break;
            case Kind::Base:
            case Kind::Card:
                EXPECT_EQ(c.Roles.RoleOf(p), -1) << p;
                EXPECT_FALSE(c.ParamInfo(p).Name.empty()) << p;
                break;
            case Kind::Reserved:
            case Kind::Spare:
                EXPECT_EQ(c.Roles.RoleOf(p), -1) << p;
                EXPECT_EQ(c.Seq64RoleOf(p), -1) << p;
                EXPECT_TRUE(c.ParamInfo(p).Name.empty()) << p;
                break;
            }
        }
    }
    for (int32_t p = 10; p < Count; ++p)
        EXPECT_EQ(covered[size_t(p)], 1) << p;
    // No role of the engine sits outside the table.
    for (int32_t role = 0; role < zrp::kRoleCount; ++role) {
        const int32_t p = c.Roles.ParamOf(role);
        if (p >= 0) EXPECT_EQ(c.Roles.RoleOf(p), role);
    }
}

TEST(Solano, EveryIndexHasOnePlaceInEachLayout)
{
    ExpectLayout<1>(0, 1595);
    ExpectLayout<2>(1, 2004);
    ExpectLayout<3>(2, 2412);
    ExpectLayout<6>(3, 2899);
}

TEST(Solano, IdentityAndOwnParametersPerCard)
{
    struct Case {
        int N;
        std::string Id, Name, Scale1, Root1;
        int32_t Help, Legacy, ScaleIndex, WaveBank, VModX, Waveform;
    };
    auto check = [](auto& c, const Case& k) {
        SCOPED_TRACE(k.Name);
        EXPECT_EQ(c.EffectName, k.Name);
        EXPECT_EQ(std::string(c.UniqueIDChars, 4), k.Id);
        EXPECT_EQ(c.HelpContext, k.Help);
        EXPECT_EQ(c.LegacyParameterCount, k.Legacy);
        EXPECT_EQ(c.EditorHeight, 591);
        EXPECT_EQ(c.ParamInfo(k.ScaleIndex).Name, k.Scale1);
        EXPECT_EQ(c.ParamInfo(k.ScaleIndex + 1).Name, k.Root1);
        EXPECT_EQ(c.ParamInfo(k.ScaleIndex + 1).Hint, "Osc1 Root Key");
        EXPECT_EQ(c.ParamInfo(k.WaveBank).Name, "Osc1WaveBank");
        EXPECT_EQ(c.ParamInfo(k.VModX).Name, "Osc1VModX");
        EXPECT_EQ(c.ParamInfo(k.Waveform).Kind, 108);
        EXPECT_NEAR(c.GetParameter(k.ScaleIndex), 100, 0.5);
        EXPECT_NEAR(c.GetParameter(k.ScaleIndex + 1), 60, 0.5);
        EXPECT_NEAR(c.GetParameter(k.VModX), 100, 0.5);
    };
    SolanoRig<1> a;
    check(*a.C, {1, "SoL1", "Solano1", "Osc1ScaleTune", "Osc1RootKey", 4103, 87, 92, 678, 691, 27});
    SolanoRig<2> b;
    check(*b.C, {2, "sOl2", "Solano2", "Osc1ScaleTune", "Osc1RootKey", 4104, 108, 113, 702, 716, 29});
    SolanoRig<3> c;
    check(*c.C, {3, "sOl3", "Solano3", "OSC1ScaleTune", "OSC1RootKey", 4105, 129, 134, 725, 740, 31});
    SolanoRig<6> d;
    check(*d.C, {6, "sOl6", "Solano6", "OSC1ScaleTune", "OSC1RootKey", 4106, 192, 197, 794, 812, 37});
    EXPECT_EQ(d.C->ParamInfo(208).Name, "OSC6RootKey");
    EXPECT_EQ(d.C->ParamInfo(799).Name, "Osc6WaveBank");
    EXPECT_EQ(d.C->ParamInfo(817).Name, "Osc6VModX");
}

// The destination lists as stored programs select them, by position.
template <int N> std::vector<std::pair<int32_t, std::string>> Dests()
{
    SolanoRig<N> r;
    std::vector<std::pair<int32_t, std::string>> d;
    for (const zrp::ModDest& x : r.C->Roles.Dests(1))
        d.emplace_back(x.Param, x.Name);
    return d;
}

TEST(Solano, DestinationListsKeepTheirOrder)
{
    const auto d1 = Dests<1>(), d2 = Dests<2>(), d3 = Dests<3>(), d6 = Dests<6>();
    EXPECT_EQ(d1.size(), 79u);
    EXPECT_EQ(d2.size(), 84u);
    EXPECT_EQ(d3.size(), 88u);
    EXPECT_EQ(d6.size(), 100u);
    EXPECT_EQ(d1[0].second, "---");
    struct Case {
        const std::vector<std::pair<int32_t, std::string>>* List;
        size_t Position;
        int32_t Param;
        const char* Name;
    };
    const Case cases[] = {
        {&d1, 1, 11, "Tune"},          {&d1, 2, 28, "Osc1Pitch"},     {&d1, 3, 26, "Osc1Pan"},
        {&d1, 4, 25, "Osc1Amt"},       {&d1, 5, 92, "Osc1Scale"},     {&d1, 6, 33, "Flt1-C"},
        {&d1, 8, 35, "F1t1-B"},        {&d1, 14, 110, "RFlt1-C"},     {&d1, 16, 112, "RF1t1-B"},
        {&d1, 38, 64, "ShapeA"},       {&d1, 39, 129, "RShapeA"},     {&d1, 46, 205, "Seq1Gate"},
        {&d1, 66, 90, "Env1ScaleTo"},  {&d1, 67, 630, "Env1Speed"},   {&d1, 74, 89, "Env2Delay"},
        {&d1, 78, 24, "Env2Release"},  {&d2, 6, 32, "Osc2Pitch"},     {&d2, 7, 28, "Osc2Pan"},
        {&d2, 8, 26, "Osc2Amt"},       {&d2, 9, 115, "Osc2Scale"},    {&d2, 83, 701, "XFade"},
        {&d3, 10, 36, "Osc3Pitch"},    {&d3, 11, 30, "Osc3Pan"},      {&d3, 13, 138, "Osc3Scale"},
        {&d3, 87, 724, "XFade"},       {&d6, 22, 48, "Osc6Pitch"},    {&d6, 23, 36, "Osc6Pan"},
        {&d6, 24, 30, "Osc6Amt"},      {&d6, 25, 207, "Osc6Scale"},   {&d6, 26, 63, "Flt1-C"},
        {&d6, 99, 793, "XFade"},       {&d6, 66, 320, "Seq1Gate"},
    };
    for (const Case& k : cases) {
        ASSERT_LT(k.Position, k.List->size());
        EXPECT_EQ((*k.List)[k.Position].first, k.Param) << k.Name;
        EXPECT_EQ((*k.List)[k.Position].second, k.Name) << k.Position;
    }
    for (const auto& e : d1)
        EXPECT_NE(e.second, "XFade");
}

// ---- playing ----

template <int N> void ExpectPlays(std::string_view Library)
{
    SCOPED_TRACE(std::string(Library));
    SolanoRig<N> r(Library);
    r.On(57);
    std::vector<float> right;
    const std::vector<float> left = r.Render(200, &right);
    EXPECT_GT(Energy(left), 1.0);
    EXPECT_GT(Energy(right), 1.0);
    for (size_t i = 0; i < left.size(); ++i) {
        ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << i;
        ASSERT_LT(std::fabs(left[i]), 4.0f) << i;
    }
}

TEST(Solano, EachCardIsMadeByItsNamesAndPlays)
{
    ExpectPlays<1>("SPSOLANO1FXVXDAZW.DLL");
    ExpectPlays<1>("ZRPSYNTH1LIB.DLL");
    ExpectPlays<2>("SPSOLANO2FXVXDAZW.DLL");
    ExpectPlays<3>("SPSOLANO3FXVXDAZW.DLL");
    ExpectPlays<6>("SPSOLANO6FXVXDAZW.DLL");
    std::unique_ptr<TDSPPLuginX> a(CardByName("ZRPSYNTH1LIB.DLL")), b(CardByName("SPSOLANO1FXVXDAZW.DLL"));
    EXPECT_NE(dynamic_cast<TSolano1*>(a.get()), nullptr);
    EXPECT_NE(dynamic_cast<TSolano1*>(b.get()), nullptr);
}

TEST(Solano, PlaysTheSameTwiceWithoutAllocating)
{
    auto play = [] {
        SolanoRig<6> r;
        r.On(57);
        r.On(64);
        std::vector<float> out;
        out.reserve(200 * 44);
        {
            tlv_test::RenderScope scope;
            for (int32_t b = 0; b < 200; ++b) {
                r.C->ProcessBlock();
                const float* o = r.C->OutputBlock(0);
                for (int32_t i = 0; i < 44; ++i)
                    out.push_back(o[2 * i]);
            }
        }
        return out;
    };
    const std::vector<float> a = play();
    EXPECT_GT(Energy(a), 1.0);
    EXPECT_EQ(a, play());
}

} // namespace

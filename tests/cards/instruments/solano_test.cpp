/*
 * Tests the Solano cards with 1, 2, 3 and 6 oscillators: where each parameter sits, how the voices
 * sound, and how programs are stored, upgraded, reset and randomized. Most checks are templates
 * over the oscillator count, run on a SolanoRig that makes the card and plays it offline. Sound
 * tests either compare whole renders or render a few blocks, change one value and call VoiceTick
 * by hand, which keeps the LFO values of the last block. Program tests write a chunk from one card
 * and read it into another. Parameter indexes appear as plain numbers because stored programs
 * depend on them, so moving a parameter must fail here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cards/instruments/instruments_family.h"
#include "cards/instruments/solano_card.h"
#include "dsp/param_name_tables.h"
#include "dsp/rate_info.h"
#include "foundation/streams.h"
#include "render_scope.h"
#include "support/solano_rig.h"
#include "lock_scope.h"
#include "scripted_user_interface.h"

namespace {

using namespace inst;

using inst_test::Energy;
using inst_test::NoteHz;
using inst_test::SineWave;

// Returns a raw pointer that the caller has to own; the test below puts it straight into a
// unique_ptr.
TDSPPLuginX* CardByName(std::string_view Library) { return inst_test::MakeCard(Library); }

// Indexed by oscillator count. The blank slots at 0, 4 and 5 belong to counts that are not used
// here.
constexpr const char* kSolanoNames[] = {
    "", "SPSOLANO1FXVXDAZW.DLL", "SPSOLANO2FXVXDAZW.DLL", "SPSOLANO3FXVXDAZW.DLL", "", "", "SPSOLANO6FXVXDAZW.DLL"};

// A Solano card made by its library name, played offline.
template <int N> struct SolanoRig : inst_test::CardRig<TSolanoCard<N>> {
    // Without a library name the card is chosen by N. Passing one allows a second name of the same
    // card to be tried.
    explicit SolanoRig(std::string_view Library = "")
        : inst_test::CardRig<TSolanoCard<N>>(Library.empty() ? kSolanoNames[N] : Library)
    {
    }
    // Only oscillator K heard.
    void Solo(int32_t K)
    {
        for (int32_t k = 0; k < N; ++k)
            this->C->SetParameter(this->C->Param(zrp::OscField::Amount, k), k == K ? 1000.0f : 0.0f);
    }
};

// ---- layout ----

enum class Kind { Zrp, Fx, Arp, Seq64, Base, Card, Reserved, Spare };
// One run of consecutive parameters. Role is the first role of the run within its own numbering,
// and parameter First + i carries Role + i.
struct Row {
    Kind K;
    int32_t Role, Count;          // Count per card below when 0
    std::array<int32_t, 4> First; // Solano1, 2, 3, 6; -1 absent
    std::array<int32_t, 4> Counts{};
};

// The placement as the stored programs know it, one row per block.
const std::vector<Row>& LayoutRows()
{
    // The blocks join end to end in each column. The second Base block, for one, has 15 parameters
    // per oscillator: on Solano1 it fills 68 to 82 and role 11 follows at 83; on Solano6 it fills
    // 98 to 187 and role 11 comes at 188. A role range may be split, as the Arp roles are: 0 to
    // 137 lie together and 138 onwards start again much later. Entries must not be moved, since
    // stored values are found by index.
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
    // Counts how many rows claim each index, which exposes both overlaps and gaps.
    std::vector<int32_t> covered(size_t(Count), 0);
    for (const Row& row : LayoutRows()) {
        const int32_t first = row.First[size_t(Column)];
        const int32_t count = row.Count > 0 ? row.Count : row.Counts[size_t(Column)];
        // A negative First marks a block the card does not have, such as the cross-fade on
        // Solano1.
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
                // Checked from parameter to role, the opposite direction to the three cases above,
                // which go from role to parameter.
                EXPECT_EQ(c.Seq64RoleOf(p), row.Role + i) << p;
                break;
            case Kind::Base:
            case Kind::Card:
                // These parameters belong to no engine role, yet they must be real ones, which the
                // name proves.
                EXPECT_EQ(c.Roles.RoleOf(p), -1) << p;
                EXPECT_FALSE(c.ParamInfo(p).Name.empty()) << p;
                break;
            case Kind::Reserved:
            case Kind::Spare:
                // Placeholders hold an index without a name or a role, so the blocks after them
                // stay where they are.
                EXPECT_EQ(c.Roles.RoleOf(p), -1) << p;
                EXPECT_EQ(c.Seq64RoleOf(p), -1) << p;
                EXPECT_TRUE(c.ParamInfo(p).Name.empty()) << p;
                break;
            }
        }
    }
    // A gap would give 0 and an overlap 2. The first ten indexes are outside the table and are not
    // checked.
    for (int32_t p = 10; p < Count; ++p)
        EXPECT_EQ(covered[size_t(p)], 1) << p;
    // No role of the engine sits outside the table.
    for (int32_t role = 0; role < zrp::kRoleCount; ++role) {
        const int32_t p = c.Roles.ParamOf(role);
        // A negative index means that the card lacks the role. For the others the two maps must be
        // inverse to each other.
        if (p >= 0) EXPECT_EQ(c.Roles.RoleOf(p), role);
    }
}

TEST(Solano, EveryIndexHasOnePlaceInEachLayout)
{
    // The second number is where the last row ends: for Solano1 that is 1226 + 369 = 1595, for
    // Solano6 1423 + 1476 = 2899.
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
        // The defaults are neutral: 100 percent scale around key 60 leaves each key on its own
        // pitch.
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
    // The last oscillator shows the strides. Scale and root alternate, so its root is 197 + 2 * 5
    // + 1 = 208; bank and VModX take one index per oscillator, giving 794 + 5 and 812 + 5.
    EXPECT_EQ(d.C->ParamInfo(208).Name, "OSC6RootKey");
    EXPECT_EQ(d.C->ParamInfo(799).Name, "Osc6WaveBank");
    EXPECT_EQ(d.C->ParamInfo(817).Name, "Osc6VModX");
}

// The destination lists as stored programs select them, by position.
template <int N> std::vector<std::pair<int32_t, std::string>> Dests()
{
    SolanoRig<N> r;
    std::vector<std::pair<int32_t, std::string>> d;
    // Names are copied into strings of their own because the card goes away with r when the
    // function returns.
    for (const zrp::ModDest& x : r.C->Roles.Dests(1))
        d.emplace_back(x.Param, x.Name);
    return d;
}

TEST(Solano, DestinationListsKeepTheirOrder)
{
    const auto d1 = Dests<1>(), d2 = Dests<2>(), d3 = Dests<3>(), d6 = Dests<6>();
    // Each oscillator adds four entries, and the cards with more than one add XFade: 79 + 4 + 1 =
    // 84, then 88, and 88 + 3 * 4 = 100.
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
    // Oscillator entries start at position 2 and come in fours, so Osc2Pitch is at 6, Osc3Pitch at
    // 10 and Osc6Pitch at 22. Later entries shift by four per oscillator, as Flt1-C does from 6 to
    // 26. Inserting an entry would redirect the modulation of programs that stored a later
    // position.
    const Case cases[] = {
        {&d1, 1, 11, "Tune"},         {&d1, 2, 28, "Osc1Pitch"},   {&d1, 3, 26, "Osc1Pan"},
        {&d1, 4, 25, "Osc1Amt"},      {&d1, 5, 92, "Osc1Scale"},   {&d1, 6, 33, "Flt1-C"},
        {&d1, 8, 35, "F1t1-B"},       {&d1, 14, 110, "RFlt1-C"},   {&d1, 16, 112, "RF1t1-B"},
        {&d1, 38, 64, "ShapeA"},      {&d1, 39, 129, "RShapeA"},   {&d1, 46, 205, "Seq1Gate"},
        {&d1, 66, 90, "Env1ScaleTo"}, {&d1, 67, 630, "Env1Speed"}, {&d1, 74, 89, "Env2Delay"},
        {&d1, 78, 24, "Env2Release"}, {&d2, 6, 32, "Osc2Pitch"},   {&d2, 7, 28, "Osc2Pan"},
        {&d2, 8, 26, "Osc2Amt"},      {&d2, 9, 115, "Osc2Scale"},  {&d2, 83, 701, "XFade"},
        {&d3, 10, 36, "Osc3Pitch"},   {&d3, 11, 30, "Osc3Pan"},    {&d3, 13, 138, "Osc3Scale"},
        {&d3, 87, 724, "XFade"},      {&d6, 22, 48, "Osc6Pitch"},  {&d6, 23, 36, "Osc6Pan"},
        {&d6, 24, 30, "Osc6Amt"},     {&d6, 25, 207, "Osc6Scale"}, {&d6, 26, 63, "Flt1-C"},
        {&d6, 99, 793, "XFade"},      {&d6, 66, 320, "Seq1Gate"},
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
        // Exact comparisons elsewhere would not explain a NaN; here the index of the first bad
        // sample is printed and the test stops.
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
    // Both library names must lead to the same class, not just to cards that sound alike.
    EXPECT_NE(dynamic_cast<TSolano1*>(a.get()), nullptr);
    EXPECT_NE(dynamic_cast<TSolano1*>(b.get()), nullptr);
}

// The sines read four or eight samples at a time against every oscillator ticking itself: the
// same samples to the bit, at rates whose blocks leave samples past the groups (22.05 kHz)
// and with one oscillator on another wave (all ticking then).
TEST(Solano, InlineSinesReadAsTheOscillatorsDo)
{
    struct EngineRate {
        // The sample rate is global, so the destructor puts the default back however the loop body
        // is left. The object has to exist before the rigs are made, so that they are built at the
        // rate under test.
        explicit EngineRate(int32_t Rate) { SetGlobalSampleRate(Rate, -1); }
        ~EngineRate() { SetGlobalSampleRate(kDefaultSampleRate, -1); }
    };
    for (const bool wide : {false, true})
        for (const int32_t rate : {44100, 22050, 96000})
            for (const bool oneSaw : {false, true}) {
                // Without AVX2 the wide path cannot run on this machine, so those combinations are
                // passed over.
                if (wide && !__builtin_cpu_supports("avx2")) continue;
                SCOPED_TRACE(testing::Message() << rate << " Hz, one saw " << oneSaw << ", wide " << wide);
                const EngineRate engine(rate);
                auto play = [oneSaw, wide](bool Inline) {
                    SolanoRig<6> r;
                    r.C->InlineSine = Inline;
                    r.C->WideSines = wide;
                    // A single oscillator, the fifth, leaves the sine wave; that is enough to send
                    // all six through the ordinary path.
                    if (oneSaw) r.C->SetParameter(r.C->Param(zrp::OscField::Waveform, 4), 0);
                    r.On(57);
                    r.On(64);
                    return r.Render(100);
                };
                const std::vector<float> a = play(true);
                EXPECT_GT(Energy(a), 1.0);
                // Equal to the bit, not within a tolerance: the fast path may not change how a
                // stored program sounds.
                EXPECT_EQ(a, play(false));
            }
}

// "Gain" (10) scales every voice by its level, 60 dB over its first thousand steps: -30 dB at
// 500, silence at 0, and the default 1000 leaves the card as it played before.
template <int N> void ExpectGainScales()
{
    SCOPED_TRACE(N);
    auto play = [](float Gain) {
        SolanoRig<N> r;
        // A negative argument leaves the parameter untouched, which gives the reference render
        // with the default gain.
        if (Gain >= 0) r.C->SetParameter(10, Gain);
        r.On(57);
        r.On(64, 90);
        return r.Render(150);
    };
    const std::vector<float> plain = play(-1);
    ASSERT_GT(Energy(plain), 1.0);
    EXPECT_EQ(play(1000), plain);
    for (const float gain : {500.0f, 750.0f, 0.0f}) {
        SCOPED_TRACE(gain);
        // At 750 the level is 0.75 * 60 - 60 = -15 dB, a factor of about 0.178. Zero is a case of
        // its own, since the formula would give -60 dB there rather than silence.
        const double factor = gain == 0 ? 0.0 : std::pow(10.0, (gain / 1000.0 * 60.0 - 60.0) / 20.0);
        const std::vector<float> quiet = play(gain);
        ASSERT_EQ(quiet.size(), plain.size());
        for (size_t i = 0; i < plain.size(); ++i)
            ASSERT_NEAR(quiet[i], plain[i] * factor, 1e-5 + 1e-4 * std::fabs(plain[i])) << i;
    }
}

TEST(SolanoRender, GainScalesEveryVoice)
{
    ExpectGainScales<1>();
    ExpectGainScales<2>();
    ExpectGainScales<3>();
    ExpectGainScales<6>();
}

TEST(Solano, PlaysTheSameTwiceWithoutAllocating)
{
    auto play = [] {
        SolanoRig<6> r;
        r.On(57);
        r.On(64);
        std::vector<float> out;
        // Room for all 200 blocks of 44 samples is taken before the scope opens, so push_back does
        // not allocate inside it.
        out.reserve(200 * 44);
        {
            tlv_test::RenderScope scope;
            for (int32_t b = 0; b < 200; ++b) {
                r.C->ProcessBlock();
                const float* o = r.C->OutputBlock(0);
                // Output is interleaved stereo, and only the left samples are kept.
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

namespace {

using zrp::OscField;

// Gives the first voice in the list that is not free, or null if there is none. The card keeps
// ownership. With several notes held the result depends on the order of the list, so callers that
// need a certain voice play a single note.
template <int N> TSolanoVoice<N>* SoundingVoice(TSolanoCard<N>& C)
{
    for (auto& v : C.Voices)
        if (v && v->State != kVoiceFree) return static_cast<TSolanoVoice<N>*>(v.get());
    return nullptr;
}

// Pitch of oscillator K alone (a sine) for Key, after Set has run on the card.
template <int N, class F> double SoloPitch(int32_t K, int16_t Key, F&& Set)
{
    SolanoRig<N> r;
    r.Solo(K);
    // A sine has no overtones that could mislead the pitch measurement. Set runs after this and
    // before the note, so it may still override these settings.
    r.C->SetParameter(r.C->Param(OscField::Waveform, K), float(SineWave()));
    Set(*r.C);
    r.On(Key);
    return r.PitchHz();
}

template <int N> void ExpectKeyScaling()
{
    SCOPED_TRACE(N);
    const int32_t k = N - 1; // the last oscillator
    // Scale and root alternate per oscillator: on Solano3 the last one has its scale at 134 + 2 *
    // 2 = 138 and its root at 139.
    const int32_t scale = TSolanoCard<N>::kLayout.ScaleTune + 2 * k;
    struct Case {
        int16_t Key;
        float Scale, Root;
        double Note;
    };
    // The note is Root + (Key - 60) * Scale / 100. Key 57 with root 72 gives 72 - 3 = 69; key 72
    // at half scale gives 60 + 6 = 66; at scale 0 every key plays the root.
    for (Case c : {Case{69, 100, 60, 69}, Case{57, 100, 72, 69}, Case{72, 50, 60, 66}, Case{48, 50, 60, 54},
                   Case{64, 0, 60, 60}}) {
        SCOPED_TRACE(c.Key);
        const double hz = SoloPitch<N>(k, c.Key, [&](auto& C) {
            C.SetParameter(scale, c.Scale);
            C.SetParameter(scale + 1, c.Root);
        });
        // A ratio within 0.4 percent is about 7 cents, far less than the semitone that a wrong key
        // or root would cause.
        EXPECT_NEAR(hz / NoteHz(c.Note), 1.0, 0.004);
    }
}

TEST(SolanoRender, RootKeyAndScaleTuneMapPitchAroundNote60)
{
    ExpectKeyScaling<3>();
    ExpectKeyScaling<6>();
}

template <int N> void ExpectPanAndAmount()
{
    SCOPED_TRACE(N);
    struct Case {
        int32_t Pan, VModX;
        bool Left, Right;
    };
    auto play = [](int32_t Pan, int32_t VModX, std::vector<float>& Right) {
        SolanoRig<N> r;
        r.Solo(1);
        r.C->SetParameter(r.C->Param(OscField::Pan, 1), float(Pan));
        r.C->SetParameter(TSolanoCard<N>::kLayout.VModX + 1, float(VModX));
        r.On(60);
        return r.Render(60, &Right);
    };
    // The two ends must silence the opposite channel altogether. The third case has centred pan
    // and a zero amplitude base, so it is silent on both sides even though the oscillator's amount
    // is full.
    for (Case c : {Case{0, 100, true, false}, Case{127, 100, false, true}, Case{64, 0, false, false},
                   Case{64, 100, true, true}}) {
        SCOPED_TRACE(c.Pan);
        std::vector<float> right;
        const std::vector<float> left = play(c.Pan, c.VModX, right);
        EXPECT_EQ(Energy(left) > 1e-3, c.Left);
        EXPECT_EQ(Energy(right) > 1e-3, c.Right);
    }
    // An amplitude base of -1 turns the oscillator over.
    std::vector<float> r1, r2;
    const std::vector<float> up = play(64, 100, r1), down = play(64, -100, r2);
    ASSERT_EQ(up.size(), down.size());
    for (size_t i = 0; i < up.size(); ++i)
        ASSERT_NEAR(up[i], -down[i], 1e-5f) << i;
}

TEST(SolanoRender, PanClampsAndTheAmplitudeBaseScalesTheOscillator)
{
    ExpectPanAndAmount<3>();
    ExpectPanAndAmount<6>();
}

// The pan and amount the tick derives with an oscillator envelope pushing the pan past its ends.
TEST(SolanoRender, PanSumsClampToTheEnds)
{
    SolanoRig<3> r;
    TSolano3& c = *r.C;
    const int32_t toPan = c.Roles.ParamOf(zrp::kRoleOscEnvs + zrp::kOEToPan);
    // The roles of an oscillator's envelope form a block of kOscEnvRoles, so the second
    // oscillator's field lies one block further on.
    const int32_t toPan2 = c.Roles.ParamOf(zrp::kRoleOscEnvs + zrp::kOscEnvRoles + zrp::kOEToPan);
    c.SetParameter(c.Param(OscField::Pan, 0), 127);
    // The pan already stands at its right end and the envelope pushes further right; oscillator 2
    // gets the mirror image at the left end. Without a clamp one gain would pass 1 and the other
    // go below 0.
    c.SetParameter(toPan, c.ParamInfo(toPan).Max);
    c.SetParameter(c.Param(OscField::Pan, 1), 0);
    c.SetParameter(toPan2, c.ParamInfo(toPan2).Min);
    r.On(60);
    r.Render(20);
    TSolanoVoice<3>* v = SoundingVoice(c);
    ASSERT_NE(v, nullptr);
    // The envelope must be giving something, or the pans would sit at their ends without any push.
    ASSERT_GT(c.OscEnvOut[0], 0.0f);
    EXPECT_EQ(v->PanR[0], 1.0f);
    EXPECT_EQ(v->PanL[0], 0.0f);
    EXPECT_EQ(v->PanR[1], 0.0f);
    EXPECT_EQ(v->PanL[1], 1.0f);
    // Oscillator 3 has no envelope amount and shows the plain rule: a pan of 64 puts 64/127, about
    // 0.504, on the right.
    EXPECT_NEAR(v->PanR[2], 64.0f / 127.0f, 1e-6f);
}

template <int N> void ExpectCrossFade()
{
    SCOPED_TRACE(N);
    // Size of the first group: on Solano3 two oscillators fade against the third, on Solano6 three
    // against three.
    constexpr int32_t group = N == 3 ? 2 : 3;
    auto amps = [](int32_t Fade) {
        SolanoRig<N> r;
        r.C->SetParameter(TSolanoCard<N>::kLayout.XFade, float(Fade));
        r.On(60);
        r.Render(10);
        TSolanoVoice<N>* v = SoundingVoice(*r.C);
        EXPECT_NE(v, nullptr);
        // Zeros stand in when no voice sounds, and the check that the centre amplitudes are
        // positive then stops the test.
        return v ? v->Amp : std::array<float, N>{};
    };
    const auto centre = amps(500), low = amps(0), high = amps(1000);
    for (int32_t k = 0; k < N; ++k) {
        SCOPED_TRACE(k);
        ASSERT_GT(centre[size_t(k)], 0.0f);
        // At the centre both groups play at single strength. At either end one group doubles and
        // the other falls to 0, so a centre amplitude of 0.3 becomes 0.6 or nothing.
        EXPECT_NEAR(low[size_t(k)], k < group ? 2 * centre[size_t(k)] : 0.0f, 1e-5f);
        EXPECT_NEAR(high[size_t(k)], k < group ? 0.0f : 2 * centre[size_t(k)], 1e-5f);
    }
}

TEST(SolanoRender, CrossFadeMovesBetweenTheOscillatorGroups)
{
    ExpectCrossFade<3>();
    ExpectCrossFade<6>();
}

// The frequency the tick gives oscillator K, with the last tick's LFO values.
template <int N> float TickFrequency(TSolanoCard<N>& C, int32_t K)
{
    TSolanoVoice<N>* v = SoundingVoice(C);
    EXPECT_NE(v, nullptr);
    if (!v) return 0;
    // Runs the control step directly, without rendering. Parameters changed since the last block
    // take effect while the LFO values stay as they were, so two calls differ only by what the
    // test changed.
    C.VoiceTick(*v);
    return TSolanoCard<N>::OscNode(*v, K).Osc.GetFrequency();
}

template <int N> void ExpectPitchMethods()
{
    SCOPED_TRACE(N);
    SolanoRig<N> r;
    TSolanoCard<N>& c = *r.C;
    const int32_t lfo = c.Roles.ParamOf(zrp::kRoleLfo1);
    c.SetParameter(c.Roles.ParamOf(zrp::kRoleLfo1 + 2), 1000); // LFO 1 at full amplitude
    c.SetParameter(lfo, c.ParamInfo(lfo).Max);
    c.SetParameter(c.Param(OscField::PitchLfo, 0, 0), 1000); // one unit of LFO 1 on oscillator 1
    r.On(69);
    r.Render(7);
    const float l = c.ModSources.Values.Lfo[0];
    // The LFO has to be away from zero after the seven blocks, or both methods would give the
    // plain note and prove nothing.
    ASSERT_GT(std::fabs(l), 0.05f);
    c.SetParameter(c.Roles.ParamOf(zrp::kRolePitchMethod), 0);
    // One unit of LFO is worth 164 Hz in the first method and one semitone in the second. With l =
    // 0.5 key 69 goes to 440 + 82 = 522 Hz, or to note 69.5, about 452.9 Hz.
    EXPECT_NEAR(TickFrequency(c, 0), NoteHz(69) + 164.0 * l, 0.05);
    c.SetParameter(c.Roles.ParamOf(zrp::kRolePitchMethod), 1);
    EXPECT_NEAR(TickFrequency(c, 0) / NoteHz(69 + l), 1.0, 1e-4);
    // Oscillator 2 has no LFO amount: it stays on the note either way.
    EXPECT_NEAR(TickFrequency(c, 1), NoteHz(69), 0.05);
}

TEST(SolanoRender, PitchMethodChoosesHertzOrSemitones)
{
    ExpectPitchMethods<3>();
    ExpectPitchMethods<6>();
}

// Which oscillators a wheel depth (entry 152 + D) moves through LFO 1 or LFO 2.
template <int N> void ExpectWheelVibrato(const std::vector<std::vector<int32_t>>& Moved)
{
    SCOPED_TRACE(N);
    SolanoRig<N> r;
    TSolanoCard<N>& c = *r.C;
    for (int32_t l : {0, 1}) {
        // Each LFO has four roles in a row, so the second one's amplitude is at kRoleLfo1 + 4 + 2.
        c.SetParameter(c.Roles.ParamOf(zrp::kRoleLfo1 + 4 * l + 2), 1000);
        const int32_t f = c.Roles.ParamOf(zrp::kRoleLfo1 + 4 * l);
        c.SetParameter(f, c.ParamInfo(f).Max);
    }
    r.On(69);
    r.Render(7);
    ASSERT_GT(std::fabs(c.ModSources.Values.Lfo[0]), 0.05f);
    ASSERT_GT(std::fabs(c.ModSources.Values.Lfo[1]), 0.05f);
    std::array<float, N> still{};
    // Reference frequencies with the wheel depths still down, taken with the same frozen LFO
    // values as the measurements below.
    for (int32_t k = 0; k < N; ++k)
        still[size_t(k)] = TickFrequency(c, k);
    for (int32_t d = 0; d < 6; ++d) {
        SCOPED_TRACE(d);
        // One depth at a time is raised and then put back to 0, so a shift can be assigned to that
        // depth alone.
        c.ChannelValues[cards::kFirstModDepth + d] = 1.0f;
        std::vector<int32_t> moved;
        for (int32_t k = 0; k < N; ++k)
            if (std::fabs(TickFrequency(c, k) - still[size_t(k)]) > 0.5f) moved.push_back(k + 1);
        EXPECT_EQ(moved, Moved[size_t(d)]);
        c.ChannelValues[cards::kFirstModDepth + d] = 0.0f;
    }
}

TEST(SolanoRender, TheWheelDeepensEachOscillatorsVibratoAsTabled)
{
    // Each inner list belongs to one depth, in order: on Solano6 the first depth moves oscillators
    // 1 and 4, the second just 3. Six lists are needed, one for every pass of the loop.
    ExpectWheelVibrato<3>({{1}, {1}, {3}, {2}, {2}, {3}});
    ExpectWheelVibrato<6>({{1, 4}, {3}, {2, 5}, {2}, {3, 6}, {1}});
}

// The tremolo depth (entry 159) reaches the oscillators of form B only.
TEST(SolanoRender, OnSolano6TheEvenOscillatorsGetNoWheelTremolo)
{
    SolanoRig<6> r;
    TSolano6& c = *r.C;
    c.SetParameter(c.Roles.ParamOf(zrp::kRoleLfo1 + 2), 1000);
    for (int32_t k = 0; k < 6; ++k)
        c.SetParameter(c.Param(OscField::AmpLfo, k, 0), 500);
    r.On(60);
    r.Render(7);
    TSolanoVoice<6>* v = SoundingVoice(c);
    ASSERT_NE(v, nullptr);
    c.VoiceTick(*v);
    const auto before = v->Amp;
    c.ChannelValues[cards::kFirstModDepth + 7] = 1.0f;
    c.VoiceTick(*v);
    // Index k counts from 0, so an even k is oscillator 1, 3 or 5. Those must change and the other
    // three must stay equal to the bit, as the two ticks differ in the wheel depth alone.
    for (int32_t k = 0; k < 6; ++k)
        EXPECT_EQ(v->Amp[size_t(k)] != before[size_t(k)], k % 2 == 0) << k;
}

TEST(SolanoRender, AnOscillatorStaysSilentWhileItsEnvelopeDelays)
{
    // Oscillator 1 (delayed or not, or muted) beside oscillator 2 (when Both), for 100 ms.
    auto play = [](bool Delay, bool Both, bool Mute1 = false) {
        SolanoRig<3> r;
        TSolano3& c = *r.C;
        r.Solo(0);
        if (Both) c.SetParameter(c.Param(OscField::Amount, 1), 1000);
        if (Mute1) c.SetParameter(c.Param(OscField::Amount, 0), 0);
        if (Delay) {
            c.SetParameter(c.Roles.ParamOf(zrp::kRoleOscEnvGlobal), 1000);  // the whole delay
            c.SetParameter(c.Roles.ParamOf(zrp::kRoleOscEnvGlobal + 1), 1); // applied to the oscillator
            // The delay of 200 ms is twice the rendered time, so the whole result lies inside it.
            c.SetParameter(c.Roles.ParamOf(zrp::kRoleOscEnvs + zrp::kOEDelay), float(MsToTimecentsInt(200)));
        }
        r.On(60);
        return r.Render(100);
    };
    EXPECT_GT(Energy(play(false, false)), 1e-2);
    EXPECT_LT(Energy(play(true, false)), 1e-9);
    // The other oscillator plays on as if the delayed one were not there.
    const std::vector<float> others = play(true, true), alone = play(false, true, true);
    EXPECT_GT(Energy(alone), 1e-2);
    ASSERT_EQ(others.size(), alone.size());
    for (size_t i = 0; i < others.size(); ++i)
        ASSERT_NEAR(others[i], alone[i], 1e-6f) << i;
}

// After the last voice ends the FX rack still runs on a cleared mix: a delay's echoes go on.
TEST(SolanoRender, ABlockWithoutVoicesStillRunsTheEffects)
{
    auto tail = [](bool Delay) {
        SolanoRig<6> r;
        TSolano6& c = *r.C;
        c.SetParameter(c.RoleParam[size_t(synth::kRoleFxPower)], 1);
        c.SetParameter(c.RoleParam[99], Delay ? 1.0f : 0.0f); // delay power
        c.SetParameter(c.RoleParam[100], 0);                  // its lengths in milliseconds
        c.SetParameter(20, -13160);                           // envelope 1 releases at once
        c.SetParameter(24, -13160);                           // envelope 2 too
        r.On(60);
        r.Render(20);
        r.Off(60);
        // Waits for the release to finish, with a cap so that a voice that never ends fails the
        // next check instead of hanging the test.
        for (int32_t b = 0; b < 2000 && SoundingVoice(c); ++b)
            r.Render(1);
        EXPECT_EQ(SoundingVoice(c), nullptr);
        const std::vector<float> out = r.Render(150);
        for (float x : out)
            EXPECT_TRUE(std::isfinite(x));
        return Energy(out);
    };
    // The run without the delay shows that the rest of the card is silent by then, so the energy
    // in the first run can come only from the echoes.
    EXPECT_GT(tail(true), 1e-4);
    EXPECT_LT(tail(false), 1e-9);
}

} // namespace

namespace {

using zrp::OscField;

TEST(SolanoBanks, AWaveBankChangeSwitchesEveryVoiceAndTheTextFollowsNextBlock)
{
    SolanoRig<3> r;
    TSolano3& c = *r.C;
    // Three held notes give three playing voices, so the change has to reach more than one of
    // them.
    for (int16_t key : {48, 55, 60})
        r.On(key);
    r.Render(3);
    EXPECT_EQ(c.GetWaveParameterDisplay(32, 1), std::string(WaveListItemName(0, 1)).substr(0, 20));
    {
        tlv_test::LockScope locks;
        c.SetParameter(726, 2); // oscillator 2's bank
        // A bank change alters voices that may be rendering, and the card's lock must be taken for
        // it.
        EXPECT_GT(locks.Others(), 0u);
    }
    int32_t playing = 0;
    for (auto& p : c.Voices) {
        auto& v = static_cast<TSolanoVoice<3>&>(*p);
        // Free voices are checked as well: a later note may start in one of them and has to find
        // the new bank. Oscillator 1 stays on bank 0.
        EXPECT_EQ(TSolano3::OscNode(v, 1).Osc.WaveSource, 2);
        EXPECT_EQ(TSolano3::OscNode(v, 0).Osc.WaveSource, 0);
        playing += v.State != kVoiceFree;
    }
    EXPECT_EQ(playing, 3);
    // The change only marks the texts as stale; the next rendered block clears the mark. The
    // display below already names the new bank in between.
    EXPECT_EQ(c.WaveTextsStale.load(), 1);
    EXPECT_EQ(c.GetWaveParameterDisplay(32, 1), std::string(WaveListItemName(2, 1)).substr(0, 20));
    r.Render(1);
    EXPECT_EQ(c.WaveTextsStale.load(), 0);
    // The waveforms of Solano3 are at 31 to 33, so 34 and 30 are the first indexes outside on
    // either side.
    EXPECT_EQ(c.GetWaveParameterDisplay(34, 1), "Undefined!");
    EXPECT_EQ(c.GetWaveParameterDisplay(30, 1), "Undefined!");
    // Other parameters take no lock of the card.
    tlv_test::LockScope locks;
    // A scale and a VModX parameter: both belong to the card itself, like the banks, but need no
    // lock.
    c.ParameterChanged(134);
    c.ParameterChanged(740);
    EXPECT_EQ(locks.Others(), 0u);
}

// "Reset Osc" takes exactly the card's list; filters, envelopes, LFOs and oscillator envelopes
// keep their values.
template <int N> void ExpectOscReset(std::vector<int32_t> Listed, std::vector<int32_t> Kept)
{
    SCOPED_TRACE(N);
    SolanoRig<N> r;
    TSolanoCard<N>& c = *r.C;
    for (int32_t p : Listed)
        c.SetParameterNormalized(p, c.ParamInfo(p).DefaultValue > 0.5f ? 0.1f : 0.9f);
    for (int32_t p : Kept)
        c.SetParameterNormalized(p, 0.85f);
    c.ResetParameterGroup(0);
    for (int32_t p : Listed)
        EXPECT_EQ(c.GetParameterNormalized(p), c.ParamInfo(p).DefaultValue) << p;
    for (int32_t p : Kept)
        EXPECT_NEAR(c.GetParameterNormalized(p), 0.85f, 0.01f) << p;
}

TEST(SolanoBanks, ResetOscTouchesOnlyTheCardsList)
{
    // The kept indexes include direct neighbours of listed ones, such as 31 after 30, 679 after
    // 678 and 692 after 691, to catch a range that runs one too far.
    ExpectOscReset<1>({92, 93, 678, 25, 27, 30, 68, 82, 691}, {31, 17, 51, 724, 133, 679, 692});
    ExpectOscReset<3>({134, 139, 724, 725, 727, 25, 42, 80, 124, 740, 742}, {43, 17, 63, 773, 728, 743});
    ExpectOscReset<6>({793, 197, 208, 794, 799, 25, 60, 98, 187, 812, 817}, {61, 21, 81, 846, 800, 843});
}

template <class Card> std::vector<uint8_t> ProgramChunk(Card& C, int32_t P = 0)
{
    TMemoryStream s;
    C.WriteProgramChunk(P, s);
    return std::vector<uint8_t>(s.Bytes().begin(), s.Bytes().end());
}

TEST(SolanoBanks, ProgramChunksRoundTripByteForByteWithReservedValues)
{
    SolanoRig<6> a, b;
    a.C->SetProgramName(0, "Pad");
    // A fixed seed makes the values the same in every run, so a failure can be repeated.
    std::mt19937 random(5);
    for (int32_t i = 10; i < a.C->ParameterCount; i += 5)
        a.C->SetParameterNormalized(i, std::uniform_real_distribution<float>(0, 1)(random));
    // Written after the random values, because the loop also passes index 820 and would replace
    // this one.
    a.C->SetProgramParameter(0, 820, 0.25f); // reserved
    a.C->SetProgramParameter(0, 843, 0.75f); // spare
    const std::vector<uint8_t> chunk = ProgramChunk(*a.C);
    {
        TMemoryStream s(chunk);
        EXPECT_GT(b.C->ReadProgramChunk(0, s), 0);
    }
    EXPECT_EQ(ProgramChunk(*b.C), chunk);
    // Equal chunks alone would not show that the placeholders are stored, as both cards could
    // leave them out; these two reads do.
    EXPECT_EQ(b.C->GetProgramParameterNormalized(0, 820), a.C->GetProgramParameterNormalized(0, 820));
    EXPECT_EQ(b.C->GetProgramParameterNormalized(0, 843), a.C->GetProgramParameterNormalized(0, 843));
}

TEST(SolanoBanks, ReservedIndexesMakeNoSound)
{
    auto play = [](bool Set) {
        SolanoRig<6> r;
        if (Set)
            for (int32_t p = 818; p <= 843; ++p)
                r.C->SetParameterNormalized(p, 0.9f);
        r.On(57);
        return r.Render(60);
    };
    EXPECT_EQ(play(false), play(true));
}

TEST(SolanoBanks, ADamagedChunkLeavesTheCardUnchanged)
{
    SolanoRig<3> a, b;
    a.C->SetProgramName(0, "Lead");
    // A bank value is part of the damaged program, so a partial load would show up as a switched
    // bank too.
    a.C->SetParameter(725, 3);
    const std::vector<uint8_t> chunk = ProgramChunk(*a.C);
    const std::vector<uint8_t> before = ProgramChunk(*b.C);
    for (size_t cut : {size_t(3), size_t(10), chunk.size() / 2, chunk.size() - 1}) {
        SCOPED_TRACE(cut);
        tlv_test::ScriptedUserInterface ui;
        if (cut < 4) ui.ExpectMessage("Invalid program for Solano3, will not load.", mrOk);
        std::vector<uint8_t> damaged(chunk.begin(), chunk.begin() + ptrdiff_t(cut));
        TMemoryStream s(damaged);
        try {
            b.C->ReadProgramChunk(0, s);
        } catch (const EStreamError&) {
        }
        // The comparison follows both outcomes, a thrown stream error and a plain return, and in
        // neither may anything have changed.
        EXPECT_EQ(ProgramChunk(*b.C), before);
    }
}

// A program chunk of this card as an older version wrote it: the current one with its version
// field set back.
template <int N> std::vector<uint8_t> OldChunk(TSolanoCard<N>& C, int32_t Version)
{
    C.SetProgramName(0, "Old"); // a program without a name stores no values
    std::vector<uint8_t> chunk = ProgramChunk(C);
    constexpr size_t kVersionField = 4; // after the tag
    // The version is stored in two bytes, low byte first, and is 28 at present. When the card's
    // version goes up this check fails and the number has to follow.
    EXPECT_EQ(chunk[kVersionField] | chunk[kVersionField + 1] << 8, 28);
    chunk[kVersionField] = uint8_t(Version);
    // With the high byte cleared, versions up to 255 can be written. The values after the field
    // stay in today's layout; the loader treats them as old because of the version alone.
    chunk[kVersionField + 1] = 0;
    return chunk;
}

TEST(SolanoBanks, OldProgramsAreUpgradedStepByStep)
{
    // Solano3: X = 731; OE blocks 773-817, banks 725-727, root keys 135, 137, 139.
    struct Case {
        int32_t Version;
        bool RootKeysDrop, OldReset;
    };
    // The versions lie on both sides of two steps: 4 is before both, 11 is between them, 12 is the
    // first after the second. All four are old enough for the move by 40.
    for (Case k : {Case{4, true, true}, Case{11, false, true}, Case{12, false, false}, Case{18, false, false}}) {
        SCOPED_TRACE(k.Version);
        SolanoRig<3> a, b;
        TSolano3& c = *a.C;
        std::mt19937 random(uint32_t(k.Version));
        for (int32_t i = 700; i < c.ParameterCount; ++i)
            c.SetParameterNormalized(i, 0.3f);
        // Chosen for the lowering by 4: an ordinary value, one that would fall below 0, and the
        // top of the range. They become 60, 0 and 123.
        c.SetParameter(135, 64);
        c.SetParameter(137, 2);
        c.SetParameter(139, 127);
        const std::vector<uint8_t> old = OldChunk(c, k.Version);
        {
            TMemoryStream s(old);
            ASSERT_GT(b.C->ReadProgramChunk(0, s), 0);
        }
        TSolano3& u = *b.C;
        // Root keys lower by 4 before version 5, clamped at 0.
        EXPECT_EQ(u.GetProgramParameter(0, 135), k.RootKeysDrop ? 60 : 64);
        EXPECT_EQ(u.GetProgramParameter(0, 137), k.RootKeysDrop ? 0 : 2);
        EXPECT_EQ(u.GetProgramParameter(0, 139), k.RootKeysDrop ? 123 : 127);
        // Everything from 731 moved up by 40 (the sequencer layer resets its own before 12).
        for (int32_t p : {1000, 1304, 1500, 2411})
            if (!k.OldReset) EXPECT_EQ(u.GetProgramParameterNormalized(0, p), c.GetParameterNormalized(p - 40)) << p;
        auto isDefault = [&](int32_t p) {
            return u.GetProgramParameterNormalized(0, p) == u.ParamInfo(p).DefaultValue;
        };
        // The 40 inserted indexes take their defaults.
        for (int32_t p = 731; p < 771; ++p)
            EXPECT_TRUE(isDefault(p)) << p;
        // These lie on both sides of the gap. Up to 730 an index keeps its place, while from 771
        // on it takes the value 40 below, so 771 reads the old 731.
        for (int32_t p : {724, 725, 726, 727, 728, 729, 730, 771, 772, 773, 800, 817}) {
            if (k.OldReset)
                EXPECT_TRUE(isDefault(p)) << p;
            else
                EXPECT_EQ(u.GetProgramParameterNormalized(0, p), c.GetParameterNormalized(p < 731 ? p : p - 40)) << p;
        }
    }
}

TEST(SolanoBanks, ProgramsOfVersion27PassUnchanged)
{
    SolanoRig<1> a, b;
    // A mix of kinds: a root key, a bank, the envelope continuation, a VModX, a reserved index at
    // 700 and a sequencer parameter at 740.
    for (int32_t p : {93, 678, 686, 691, 700, 740})
        a.C->SetParameterNormalized(p, 0.3f);
    const std::vector<uint8_t> chunk = OldChunk(*a.C, 27);
    TMemoryStream s(chunk);
    ASSERT_GT(b.C->ReadProgramChunk(0, s), 0);
    for (int32_t p : {93, 678, 686, 691, 700, 740})
        EXPECT_EQ(b.C->GetProgramParameterNormalized(0, p), a.C->GetParameterNormalized(p)) << p;
    // Version 26 resets the cross-fade length of the envelope continuation (686).
    SolanoRig<1> d;
    const std::vector<uint8_t> older = OldChunk(*a.C, 26);
    TMemoryStream t(older);
    ASSERT_GT(d.C->ReadProgramChunk(0, t), 0);
    EXPECT_EQ(d.C->GetProgramParameterNormalized(0, 686), d.C->ParamInfo(686).DefaultValue);
    // Shows that the step resets one parameter and leaves others of the same program alone.
    EXPECT_EQ(d.C->GetProgramParameterNormalized(0, 691), a.C->GetParameterNormalized(691));
}

} // namespace

namespace {

using zrp::OscField;

// Randomizing touches the envelopes, the oscillators with their banks and the oscillator
// envelopes; filters, LFOs and the effects keep their values.
TEST(SolanoBanks, RandomizeKeepsToItsGroups)
{
    SolanoRig<3> r;
    TSolano3& c = *r.C;
    std::vector<float> before;
    for (int32_t i = 0; i < c.ParameterCount; ++i)
        before.push_back(c.GetParameterNormalized(i));
    TRandomizeSettings s;
    s.Envelope1Kind = s.Envelope2Kind = 0;
    c.Randomize(s);
    // The envelopes take 17 to 24 and the three banks 725 to 727; the oscillators' own parameters
    // and their envelopes are added below.
    std::vector<int32_t> mayChange{17, 18, 19, 20, 21, 22, 23, 24, 725, 726, 727};
    for (int32_t k = 0; k < 3; ++k)
        for (OscField f : {OscField::Amount, OscField::Pan, OscField::Waveform, OscField::Tune, OscField::Fine})
            mayChange.push_back(c.Param(f, k));
    for (int32_t p = 773; p < 818; ++p)
        mayChange.push_back(p);
    int32_t changed = 0;
    for (int32_t i = 10; i < c.ParameterCount; ++i) {
        if (c.GetParameterNormalized(i) == before[size_t(i)]) continue;
        ++changed;
        // Works in one direction: a listed parameter may keep its value by chance, but one outside
        // the list may never move. The count after the loop guards against a Randomize that does
        // nothing.
        EXPECT_NE(std::find(mayChange.begin(), mayChange.end(), i), mayChange.end()) << i;
    }
    EXPECT_GT(changed, 0);
}

TEST(SolanoBanks, OwnControlsSitOnTheirOscillatorsPanel)
{
    SolanoRig<6> r;
    TSolano6& c = *r.C;
    for (int32_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        // A panel must exist, or a control left without one could match an equally unset panel
        // number.
        ASSERT_GE(c.OscUi[size_t(k)].Osc, 0);
        struct Control {
            int32_t Index;
            const char* Label;
        };
        for (Control x : {Control{197 + 2 * k, "Scale"}, Control{198 + 2 * k, "RootKey"}, Control{794 + k, "Bank"},
                          Control{812 + k, "VMod+"}}) {
            EXPECT_EQ(c.ParamInfo(x.Index).ControlPanel, c.OscUi[size_t(k)].Osc) << x.Label;
            EXPECT_EQ(c.ParamInfo(x.Index).ControlLabel, x.Label);
        }
    }
    SolanoRig<1> one;
    // Solano1 keeps its panel under another member, so its bank at 678 is checked apart from the
    // loop.
    EXPECT_EQ(one.C->ParamInfo(678).ControlPanel, one.C->Ui.Osc1);
}

} // namespace

namespace {

// The per-voice sequencers' pitch tunes every oscillator, as the modulation of "Tune" does.
TEST(SolanoRender, TheSequencersPitchTunesEveryOscillator)
{
    SolanoRig<3> r;
    TSolano3& c = *r.C;
    r.On(57);
    r.Render(5);
    auto* v = static_cast<TSolanoVoice<3>*>(SoundingVoice(c));
    ASSERT_NE(v, nullptr);
    // The values are put in by hand after the last block and ticked straight away. Key 57 plus 7
    // and 5 semitones is 69, so the expected frequency is 440 Hz only if both sequencers are
    // added.
    c.ModSources.Values.Seq[2] = 7.0f; // sequencer 1
    c.ModSources.Values.Seq[6] = 5.0f; // sequencer 2
    c.VoiceTick(*v);
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_NEAR(TSolano3::OscNode(*v, k).Osc.GetFrequency() / NoteHz(69), 1.0, 1e-4) << k;
}

} // namespace

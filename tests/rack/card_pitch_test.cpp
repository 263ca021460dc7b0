// Every instrument card created by its library name plays the pitch of its key at its defaults
// at 44.1, 48 and 96 kHz: a held note, measured by numpy, has a clear partial at the key's
// frequency or repeats at its period, within 10 cents.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "rack/card_registry.h"
#include "require_tools.h"
#include "support/rack_fixture.h"
#include "test_files.h"

using namespace rack_test;

namespace {

// clang-format off
// Cards with no pitch of their own: material the user loads, audio, MIDI, drums, noise and the
// struck models whose modes are not harmonics of the key.
const std::set<std::string_view> kUnpitched = {
    "SPSCDESIGN1LIB.DLL", "SPAUDIOCARD1LIB.DLL", "ZRPSAMPLERCARDLIB.DLL", "ZRPSAMPLERCARD2LIB.DLL",
    "ZRPSAMPLERCARD3LIB.DLL", "SPKESTREL2CVV1LIB.DLL", "SPMIRAGECVV1LIB.DLL", "VORNSPMELODRUM_X5002.DLL",
    "SPAUDIOCHANNEL1CVVLIB.DLL", "SPWAVEDRUM1CVVLIB.DLL", "SPSOUNDINCARD1LIB.DLL", "SPSTEPSEQUENCERCVV3LIB.DLL",
    "MIDIARPX_VER1XYZ.DLL", "MIDIARPGEN_VER1XYZ.DLL", "SPARPEGGIATORLIBXVX.DLL", "SPMIDIINLIBXVX.DLL",
    "SPMIDIROUTERLIBXVX.DLL", "MIDISPLIT_VER1XYZ.DLL", "MIDICHANSPLIT_VER1XYZ.DLL",
    "SPHIHAT1LIB.DLL", "SPPULSEDRUMSYNTH1LIB.DLL", "ZRPMONOKICK1LIB.DLL", "ZRPMONONOISE1LIB.DLL",
    "ZRPMONONOISE2LIB.DLL", "SPSTKSHAKERS1LIB.DLL", "SPMODALBAR1LIB.DLL", "SPMESH2D1LIB.DLL",
    "SPBANDEDWG1LIB.DLL",
};
// The plucked strings' loops round as the library's do: they go flat as the key rises (some
// 80 cents at key 96), as StringModels.PitchAgreesWithTheLibrary shows against libstk.
const std::set<std::string_view> kFlatAsTheLibrary = {"SPPLUCKEDSTRING1LIB.DLL", "SPPLUCKEDSTRING2LIB.DLL",
                                                      "SPSITAR1LIB.DLL"};
// Single takes a model cannot play at its defaults: none open.
const std::set<std::tuple<std::string_view, int32_t, int32_t>> kOpenFaults = {};
// FMFlute's carrier runs at 1.5 times the note, as the library's percussive flute does
// (FmModels.FundamentalMatchesTheLibrary): it sounds a fifth above its key.
const std::map<std::string_view, double> kAboveTheKey = {{"SPPERCFLUT1LIB.DLL", 1.5}};
// EFM2's default tone holds partials a few hertz either side of its key: a short note cannot
// tell them apart and lands between them, a held one of three seconds finds the key.
const std::set<std::string_view> kCloseByPartials = {"SPEFM2_VER1XYZ.DLL"};
// The brass's lips settle on a low note only after some hundred milliseconds of swelling: a
// held note of 1.2 seconds finds the pitch they settle on.
const std::set<std::string_view> kSlowToSettle = {"SPBRASS1LIB.DLL"};
// Models off their key at their defaults. The bottle is a resonator driven by breath noise: it
// lands anywhere in its resonance's band, as the library's model does, and
// WindModels.TheBottleSoundsWhereTheLibrarysBottleDoes holds it to the library's instead.
const std::set<std::string_view> kOffTheirKey = {"SPBLOWBOTL1LIB.DLL"};
// clang-format on

struct Take {
    std::string Card;
    int32_t Rate, Key;
};

double KeyHz(int32_t Key) { return 440.0 * std::pow(2.0, (Key - 69) / 12.0); }

// The frequency a card sounds for a key.
double SoundingHz(const std::string& Card, int32_t Key)
{
    const auto ratio = kAboveTheKey.find(Card);
    return KeyHz(Key) * (ratio == kAboveTheKey.end() ? 1.0 : ratio->second);
}

// The left channel of a note held for Seconds, after a tenth of a second of onset.
std::vector<float> HeldNote(const std::string& Library, int32_t Rate, int16_t Key, double Seconds)
{
    RackFixture rig;
    rig.Rack->ApplySampleRate(Rate, Rate);
    if (!rig.Rack->CreateCard(Library, 0, true, rig.Rack->NextFreeCardId(), 0)) return {};
    TDSPPLuginX& card = *rig.Rack->LastAdded->Card();
    rig.Wire(card, *rig.Rack->Master);
    const int32_t floats = 2 * (Rate / 1000);
    rig.Render(5, floats);
    card.ReceiveMidi({144, Key, 100, 0});
    rig.Render(100, floats);
    const std::vector<float> out = rig.Render(int32_t(Seconds * 1000), floats);
    std::vector<float> left;
    for (size_t i = 0; i < out.size(); i += 2)
        left.push_back(out[i]);
    return left;
}

// One take's line of the measure, and whether it sounds at Hz: its partial at Hz stands clear of
// the rest with nothing as strong below (not an octave low), or, where the fundamental falls into a null of the
// spectrum, its waveform repeats at Hz with odd harmonics (not an octave high) and nothing at odd halves of Hz (not an
// octave low). Flat takes allow the library's rounding.
struct Measured {
    double Peak = 0, AboveFloor = 0, BelowTop = 0, LowOver = 0, Period = 0, OddOverEven = 0, HalfOver = 0;

    bool SoundsAt(double Hz, bool Flat, std::string* Why) const
    {
        auto inTune = [&](double Cents) { return Cents <= 10.0 && Cents >= (Flat ? -90.0 : -10.0); };
        const double peakCents = 1200 * std::log2(Peak / Hz), periodCents = 1200 * std::log2(Period / Hz);
        std::ostringstream why;
        why << "partial " << peakCents << " cents, " << AboveFloor << " dB above the floor, " << BelowTop
            << " dB below the top, " << LowOver << " dB under it below; period " << periodCents
            << " cents, odd harmonics " << OddOverEven << " dB, odd halves " << HalfOver << " dB";
        if (Why) *Why = why.str();
        return (inTune(peakCents) && AboveFloor >= 20.0 && BelowTop <= 50.0 && LowOver <= 0.0) ||
               (inTune(periodCents) && OddOverEven >= -20.0 && HalfOver <= -10.0);
    }
};

// The measure of every take listed, in order, or empty when the program fails.
std::vector<Measured> MeasureTakes(const tlv_test::TempDir& Dir, const std::string& List)
{
    const std::string listFile = Dir.File("takes.txt");
    tlv_test::WriteFileText(listFile, List);
    std::string report;
    if (tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/rack/note_pitch.py"), listFile},
                             &report) != 0) {
        ADD_FAILURE() << report;
        return {};
    }
    std::istringstream in(report);
    std::vector<Measured> all;
    Measured m;
    while (in >> m.Peak >> m.AboveFloor >> m.BelowTop >> m.LowOver >> m.Period >> m.OddOverEven >> m.HalfOver)
        all.push_back(m);
    return all;
}

void WriteTake(const std::string& File, const std::vector<float>& X)
{
    std::vector<uint8_t> bytes(X.size() * sizeof(float));
    if (!X.empty()) std::memcpy(bytes.data(), X.data(), bytes.size());
    tlv_test::WriteFileBytes(File, bytes);
}

bool IsInstrument(const rack::RegistryRow& Row)
{
    RackFixture probe;
    return probe.Rack->CreateCard(std::string(Row.LibraryName), 0, true, probe.Rack->NextFreeCardId(), 0) &&
           probe.Rack->LastAdded->Card()->Kind == cards::kKindInstrument;
}

} // namespace

// One rate a test, so that the three run side by side.
class CardPitchAtRate : public testing::TestWithParam<int32_t> {};

TEST_P(CardPitchAtRate, EveryInstrumentPlaysThePitchOfItsKey)
{
    const int32_t rate = GetParam();
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    tlv_test::TempDir dir;
    std::vector<Take> takes;
    std::ostringstream list;
    int32_t cards = 0;
    for (const rack::RegistryRow& row : rack::kRegistry) {
        const std::string_view name = row.LibraryName;
        if (!row.Factory || kUnpitched.contains(name) || kOffTheirKey.contains(name) || !IsInstrument(row)) continue;
        ++cards;
        std::vector<Take> notes;
        for (int16_t key = 36; key <= 96; key += 6)
            if (!kOpenFaults.contains({name, rate, key})) notes.push_back({std::string(name), rate, key});
        for (const Take& t : notes) {
            const double seconds =
                kCloseByPartials.contains(t.Card) ? 3.0 : (kSlowToSettle.contains(t.Card) ? 1.2 : 0.4);
            const std::vector<float> x = HeldNote(t.Card, t.Rate, int16_t(t.Key), seconds);
            const std::string file = dir.File(std::to_string(takes.size()) + ".raw");
            WriteTake(file, x);
            list << file << " " << t.Rate << " " << SoundingHz(t.Card, t.Key) << "\n";
            takes.push_back(t);
        }
    }
    EXPECT_GT(cards, 40) << "the registry's instruments are measured";
    const std::vector<Measured> measured = MeasureTakes(dir, list.str());
    ASSERT_EQ(measured.size(), takes.size());
    for (size_t i = 0; i < takes.size(); ++i) {
        const Take& t = takes[i];
        SCOPED_TRACE(t.Card + " key " + std::to_string(t.Key) + " at " + std::to_string(t.Rate) + " Hz");
        std::string why;
        EXPECT_TRUE(measured[i].SoundsAt(SoundingHz(t.Card, t.Key), kFlatAsTheLibrary.contains(t.Card), &why)) << why;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, CardPitchAtRate, testing::Values(44100, 48000, 96000));

TEST(CardPitch, TheMeasureTellsANoteAnOctaveOrAFifthOff)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    // Tones of ten harmonics, 1/k, at Ratio times 220 Hz; the last lacks its fundamental, as a
    // tone whose fundamental falls into a null does, and still repeats at 220 Hz.
    struct Case {
        double Ratio;
        bool FirstHarmonic, InTune;
    };
    const Case cases[] = {{1.0, true, true},  {2.0, true, false},       {0.5, true, false},
                          {1.5, true, false}, {2.0 / 3.0, true, false}, {1.0, false, true}};
    tlv_test::TempDir dir;
    std::ostringstream list;
    for (size_t c = 0; c < std::size(cases); ++c)
        for (const int32_t rate : {44100, 96000}) {
            std::vector<float> x(size_t(rate * 4 / 10));
            const double f = 220.0 * cases[c].Ratio;
            for (size_t i = 0; i < x.size(); ++i)
                for (int32_t k = cases[c].FirstHarmonic ? 1 : 2; k <= 10; ++k)
                    x[i] += float(0.1 / k * std::sin(2.0 * std::numbers::pi * k * f * double(i) / rate));
            const std::string file = dir.File(std::to_string(c) + "-" + std::to_string(rate) + ".raw");
            WriteTake(file, x);
            list << file << " " << rate << " 220\n";
        }
    const std::vector<Measured> measured = MeasureTakes(dir, list.str());
    ASSERT_EQ(measured.size(), 2 * std::size(cases));
    for (size_t i = 0; i < measured.size(); ++i) {
        const Case& c = cases[i / 2];
        SCOPED_TRACE("ratio " + std::to_string(c.Ratio) + (c.FirstHarmonic ? "" : " without its fundamental"));
        std::string why;
        EXPECT_EQ(measured[i].SoundsAt(220.0, false, &why), c.InTune) << why;
    }
}

// A held low note of the flute settles on its key: its partial at the key stays the strongest,
// in tune after two seconds, with no subharmonic. A blocker whose corner sat near 70 Hz (as
// libstk's flute has it, which overblows to the twelfth at these keys) left the note to drift
// 60 cents flat under a rough twelfth and a subharmonic near 32 Hz.
TEST(CardPitch, TheFluteHoldsItsLowKeysOnTheirFundamental)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    tlv_test::TempDir dir;
    std::ostringstream list;
    std::vector<Take> takes;
    for (const int32_t rate : {44100, 48000, 96000})
        for (const int16_t key : {36, 42, 48}) {
            const std::vector<float> x = HeldNote("SPWOODWIND2LIB.DLL", rate, key, 2.0);
            ASSERT_GT(x.size(), size_t(rate));
            const std::string file = dir.File(std::to_string(takes.size()) + ".raw");
            WriteTake(file, std::vector<float>(x.end() - rate / 2, x.end()));
            list << file << " " << rate << " " << KeyHz(key) << "\n";
            takes.push_back({"Flute", rate, key});
        }
    const std::vector<Measured> measured = MeasureTakes(dir, list.str());
    ASSERT_EQ(measured.size(), takes.size());
    for (size_t i = 0; i < takes.size(); ++i) {
        const Take& t = takes[i];
        SCOPED_TRACE("key " + std::to_string(t.Key) + " at " + std::to_string(t.Rate) + " Hz");
        const Measured& m = measured[i];
        EXPECT_NEAR(1200 * std::log2(m.Peak / KeyHz(t.Key)), 0.0, 10.0);
        EXPECT_LE(m.BelowTop, 3.0) << "the key's partial is the strongest";
        EXPECT_LE(m.LowOver, -30.0) << "nothing below the key";
    }
}

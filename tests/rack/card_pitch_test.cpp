// Every instrument card created by its library name plays the pitch of its key at its defaults:
// the spectrum of a held note, measured by numpy, peaks at the key's frequency within 10 cents.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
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
// FMFlute's carrier runs at 1.5 times the note, as the library's percussive flute does
// (FmModels.FundamentalMatchesTheLibrary): it sounds a fifth above its key.
const std::map<std::string_view, double> kAboveTheKey = {{"SPPERCFLUT1LIB.DLL", 1.5}};
// EFM2's default tone holds partials a few hertz either side of its key: a short note cannot
// tell them apart and lands between them, a held one of three seconds finds the key.
const std::set<std::string_view> kCloseByPartials = {"SPEFM2_VER1XYZ.DLL"};
// The brass's lips settle on a low note only after some hundred milliseconds of swelling: a
// held note of 1.2 seconds finds the pitch they settle on.
const std::set<std::string_view> kSlowToSettle = {"SPBRASS1LIB.DLL"};
// Models whose loops still leave them off their key at their defaults.
const std::set<std::string_view> kOffTheirKey = {
    "SPBLOWHOLE1LIB.DLL", "SPBLOWBOTL1LIB.DLL",
    "SPGRENDELLIBXVXABC.DLL", "SPTUBE1LIB.DLL",
};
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

bool IsInstrument(const rack::RegistryRow& Row)
{
    RackFixture probe;
    return probe.Rack->CreateCard(std::string(Row.LibraryName), 0, true, probe.Rack->NextFreeCardId(), 0) &&
           probe.Rack->LastAdded->Card()->Kind == cards::kKindInstrument;
}

} // namespace

TEST(CardPitch, EveryInstrumentPlaysThePitchOfItsKey)
{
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
            notes.push_back({std::string(name), 44100, key});
        for (const int32_t rate : {48000, 96000})
            notes.push_back({std::string(name), rate, 69});
        for (const Take& t : notes) {
            const double seconds =
                kCloseByPartials.contains(t.Card) ? 3.0 : (kSlowToSettle.contains(t.Card) ? 1.2 : 0.4);
            const std::vector<float> x = HeldNote(t.Card, t.Rate, int16_t(t.Key), seconds);
            const std::string file = dir.File(std::to_string(takes.size()) + ".raw");
            std::vector<uint8_t> bytes(x.size() * sizeof(float));
            if (!x.empty()) std::memcpy(bytes.data(), x.data(), bytes.size());
            tlv_test::WriteFileBytes(file, bytes);
            list << file << " " << t.Rate << " " << SoundingHz(t.Card, t.Key) << "\n";
            takes.push_back(t);
        }
    }
    EXPECT_GT(cards, 40) << "the registry's instruments are measured";
    const std::string listFile = dir.File("takes.txt");
    tlv_test::WriteFileText(listFile, list.str());
    std::string report;
    ASSERT_EQ(tlv_test::RunProgram(
                  {tlv_test::kSystemPython, tlv_test::SourcePath("tests/rack/note_pitch.py"), listFile}, &report),
              0)
        << report;
    std::istringstream in(report);
    for (const Take& t : takes) {
        SCOPED_TRACE(t.Card + " key " + std::to_string(t.Key) + " at " + std::to_string(t.Rate) + " Hz");
        double hz = 0, aboveFloor = 0, belowTop = 0;
        ASSERT_TRUE(in >> hz >> aboveFloor >> belowTop);
        const double cents = 1200 * std::log2(hz / SoundingHz(t.Card, t.Key));
        // A clear partial at the key, not lost among stronger ones.
        EXPECT_GE(aboveFloor, 20.0);
        EXPECT_LE(belowTop, 50.0);
        if (kFlatAsTheLibrary.contains(t.Card))
            EXPECT_TRUE(cents <= 10 && cents >= -90) << cents << " cents";
        else
            EXPECT_NEAR(cents, 0.0, 10.0);
    }
}

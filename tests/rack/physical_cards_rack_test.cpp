// The physical-model cards in the rack: created by their stored library names and by their
// menu captions, playing a note offline through the master the same way twice.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "rack/card_registry.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

// Takes a table of physical-model cards through the rack twice: once to compare what a new card
// says of itself with its row, and once to hear it. Create adds the card to a rack that the caller
// owns, while PlayIn builds a rack of its own for every render, so two renders share no card or
// rack. A new card needs a row in kRows, which both tests walk through.
constexpr int32_t kFloats44 = 88;

struct Row {
    const char* Library;
    const char* Name;
    const char* Caption; // the card menu's label
    // Four characters, packed by FourCC for the comparison with UniqueID.
    const char* Id;
    int32_t Help;
    // Selects the expected parameter count: 677 when true, 699 when false.
    bool Static;
};

const Row kRows[] = {
    {"SPBRASS1LIB.DLL", "Brass", "Brass", "BrSr", 1317, true},
    {"SPWOODWIND2LIB.DLL", "Flute", "Flute", "FluT", 1221, false},
    {"SPSTKSHAKERS1LIB.DLL", "Shakers", "Shakers", "ShKs", 1230, true},
    {"SPWOODWIND1LIB.DLL", "Clarinet", "Clarinet", "ClRi", 1222, false},
    {"SPCLARINET1LIB.DLL", "Clarinet", "Clarinet", "ClRi", 1222, false},
    {"SPPLUCKEDSTRING2LIB.DLL", "StifKarp", "StifKarp", "sTiF", 1225, false},
    {"SPPLUCKEDSTRING1LIB.DLL", "Plucked", "Plucked", "PlCK", 1224, false},
    {"SPFMVOICES1LIB.DLL", "FMVoices", "FMVoices", "FMvs", 1235, true},
    {"SPRHODES1LIB.DLL", "RhodesFM", "RhodesFM", "RHod", 1232, false},
    {"SPWURLITZER1LIB.DLL", "Wurlitzer", "Wurlitzer", "WUrL", 1227, false},
    {"SPSITAR1LIB.DLL", "Sitar", "Sitar", "Sita", 1231, true},
    {"SPPERCFLUT1LIB.DLL", "FMFlute", "FMFlute", "PlfT", 1261, false},
    {"SPHEVYMETL1LIB.DLL", "FeedbackFM", "FeedbackFM", "HvMl", 1260, false},
    {"SPSAXOFONY1LIB.DLL", "Saxofony", "Saxofony", "SaXo", 1223, true},
    {"SPBOWED1LIB.DLL", "Bowed", "Bowed", "BOWd", 1316, false},
    {"SPBLOWHOLE1LIB.DLL", "BlowHole", "BlowHole", "BlWh", 1220, true},
    {"SPBLOWBOTL1LIB.DLL", "Bottle", "Bottle", "BlWB", 1318, false},
    {"SPMESH2D1LIB.DLL", "Mesh2D", "Mesh2D", "MeSh", 1229, true},
    {"SPBEETHREE1LIB.DLL", "HammondFM", "HammondFM", "HmdF", 1219, false},
    {"SPBANDEDWG1LIB.DLL", "BandedWG", "BandedWG", "BdWg", 1228, true},
    {"SPTUBEBELL1LIB.DLL", "FMBells", "FMBells", "TbBl", 1233, false},
    {"SPMODALBAR1LIB.DLL", "ModalBar", "Modalbar", "mBar", 1229, true},
};

// Reports a refused creation but still returns, with null when the rack has no card added last, so
// callers must test the pointer.
TDSPPLuginX* Create(RackFixture& Rig, const std::string& Library)
{
    EXPECT_TRUE(Rig.Rack->CreateCard(Library, 0, true, Rig.Rack->NextFreeCardId(), 0)) << Library;
    return Rig.Rack->LastAdded ? Rig.Rack->LastAdded->Card() : nullptr;
}

TEST(PhysicalCardsInTheRack, EachLibraryNameCreatesItsCard)
{
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.Library);
        RackFixture rig;
        TDSPPLuginX* card = Create(rig, r.Library);
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(card->EffectName, r.Name);
        EXPECT_EQ(card->UniqueID, FourCC(r.Id[0], r.Id[1], r.Id[2], r.Id[3]));
        EXPECT_EQ(card->HelpContext, r.Help);
        EXPECT_EQ(card->Version, 1);
        EXPECT_EQ(card->Kind, 1);
        EXPECT_EQ(card->ParameterCount, r.Static ? 677 : 699);
        EXPECT_EQ(card->EditorWidth, 784);
        EXPECT_EQ(card->EditorHeight, 523); // tall enough for the pages under "Osc2"
        EXPECT_EQ(card->VendorString.size(), 64u);
        // The card menu lists the card under its caption.
        std::string library;
        GetInternalPluginLib(r.Caption, library);
        // Two libraries share the caption "Clarinet", and a caption leads to one library only,
        // SPWOODWIND1LIB.DLL. The other name still creates the card but cannot be found this way.
        if (std::string(r.Library) != "SPCLARINET1LIB.DLL") EXPECT_EQ(library, r.Library);
    }
}

// Renders 300 blocks with the key down and 100 after its release, so that the comparison covers
// the decay as well.
std::vector<float> PlayIn(const char* Library, int16_t Key)
{
    RackFixture rig;
    TDSPPLuginX* card = Create(rig, Library);
    // An empty result has no energy, so the caller's check fails instead of a null card being
    // used.
    if (!card) return {};
    rig.Wire(*card, *rig.Rack->Master);
    rig.Render(5, kFloats44);
    card->ReceiveMidi({144, Key, 110, 0});
    auto out = rig.Render(300, kFloats44);
    card->ReceiveMidi({128, Key, 0, 0});
    const auto tail = rig.Render(100, kFloats44);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

TEST(PhysicalCardsInTheRack, EachPlaysANoteTheSameTwice)
{
    for (const Row& r : kRows) {
        if (std::string(r.Library) == "SPCLARINET1LIB.DLL") continue; // the same card as SPWOODWIND1LIB
        SCOPED_TRACE(r.Library);
        const int16_t key = std::string(r.Name) == "Shakers" ? 64 : 60;
        const std::vector<float> a = PlayIn(r.Library, key);
        double energy = 0;
        bool finite = true;
        for (float v : a) {
            energy += double(v) * v;
            finite &= std::isfinite(v);
        }
        EXPECT_TRUE(finite);
        // Two silent renders would be equal too, so the note must first be shown to sound.
        EXPECT_GT(energy, 1e-6);
        // The samples must match exactly, so any noise in a model has to start from the same state
        // in a new rack. A NaN would fail here as well, since it does not equal itself.
        EXPECT_EQ(a, PlayIn(r.Library, key));
    }
}

} // namespace

/*
 * Checks the effect cards through their table, efx::kEffectCards: Row finds an entry by library
 * name and its Factory builds the card that CardDriver runs. The first half compares names, ids,
 * sizes and parameter ranges with literal tables. The second half goes through the whole table,
 * first for files left in the working folder and then for sound. Cards that draw random numbers
 * are compared only after the generator has been seeded again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "support/effect_card_driver.h"
#include "foundation/system_utils.h"
#include "plugins/effect_bases.h"
#include "plugins/param_info.h"
#include "synthengine/fx_rack.h"
#include "render_scope.h"
#include "test_files.h"

namespace {

using efx_test::CardDriver;

// Returns a reference into the static table, so it stays valid throughout. The name must match
// exactly, upper and lower case included.
const efx::EffectCardRow& Row(std::string_view Library)
{
    for (const efx::EffectCardRow& r : efx::kEffectCards)
        if (r.LibraryName == Library) return r;
    // An unknown name throws instead of returning some other row, so a wrong entry in a test table
    // fails that test with the name in the message.
    throw std::runtime_error("no row " + std::string(Library));
}

// The library name is the key because nothing else tells the rows apart: three of them are called
// Vocoder, and RezFilter and RezFilter2 carry the same id.
TEST(EffectCards, IdentityByLibraryName)
{
    // Shared by the rows for PRCRev and NRev. The text is compared in full, so a change of wording
    // in the cards has to be made here too.
    const char* kStkCredit = "Concept: Synthesis ToolKit (STK), by its two authors, 1995-2002.";
    struct Case {
        const char* Library;
        const char* Name;
        const char* Vendor;
        // Four characters and the terminator of the literal. Case counts: PRCRev and PitchShift2
        // differ only in the last letter, p against P.
        char Id[5];
        // Count is one more than the highest parameter index, so Delay with 15 ends at index 14.
        // Timeout counts blocks of silence: 14000 blocks of 44 frames at 44100 Hz are about 14
        // seconds. A negative value marks a card without the property.
        int32_t Version, Count, Timeout;
        bool WaveEditor;
    };
    // One row for each entry of the table, including library names that lead to a card with the
    // same identity, such as the two Vocoder rows with id FfVc. Each of them is built and checked
    // by itself.
    const Case cases[] = {
        {"SPDELAY2LIB.DLL", "Delay", "Brenmoor", "DlY1", 1, 15, 14000, true},
        {"SPDELAY1LIB.DLL", "UniversalDelay", "Brenmoor", "DlY2", 1, 20, 14000, true},
        {"SPDELAY4TAP1LIB.DLL", "4TapDelay", "Brenmoor", "DlY4", 1, 23, 14000, true},
        {"SPFREEVERB1LIB.DLL", "FreeVerb", "Schroeder/Moorer reverb model", "frVb", 1, 22, 12000, false},
        {"REVERBX_VER1GFX.DLL", "ReverbX", "Brenmoor", "RvBX", 1100, 35, 8192, true},
        {"CHORUSX_VER1GFX.DLL", "ChorusX", "Brenmoor", "CrSX", 1100, 39, 8192, true},
        {"PHASERX_VER1GFX.DLL", "PhaserX", "Brenmoor", "PhrX", 1100, 35, 8192, true},
        {"SPSURROUND1LIB.DLL", "Surround", "Brenmoor", "sTkS", 1, 16, 14000, true},
        {"SPREVERB1LIB.DLL", "Reverb", "Brenmoor", "rvTr", 1, 28, 12000, true},
        {"SPAMPMOD1LIB.DLL", "AmpMod", "Brenmoor", "AmOd", 1, 14, 8192, true},
        {"SPPANMOD1LIB.DLL", "PanMod", "Brenmoor", "pMOd", 1, 14, 8192, true},
        {"SPDISTORSION1LIB.DLL", "Distortion", "Brenmoor", "Dsto", 1, 17, 8192, true},
        {"SPDISTORSION2LIB.DLL", "Distortion2", "Brenmoor", "DsFL", 1, 27, 8192, true},
        {"SPCOMPRESSOR1LIB.DLL", "CDistortion", "Brenmoor", "CDSt", 1, 20, 8192, false},
        {"SPREVERB2LIB.DLL", "Reverb2", "Brenmoor", "rvb2", 1, 26, 12000, true},
        {"SPSTKPRCREV1LIB.DLL", "PRCRev", kStkCredit, "stKp", 1, 12, 12000, true},
        {"SPQVREVERB1VX14.DLL", "QVReverb", "Brenmoor", "qvRv", 1, 21, 12000, true},
        {"SPXVERB1LIB.DLL", "XVerb", "Brenmoor", "xvbr", 1, 24, 12000, true},
        {"SPMODVERB1LIB.DLL", "ModVerb", "Brenmoor", "MVBR", 1, 32, 12000, true},
        {"SPMULTIFILTER1LIB.DLL", "MultiFilter", "Brenmoor", "MflT", 1, 16, 8192, true},
        {"SPMULTISHAPER1LIB.DLL", "MultiShaper", "Brenmoor", "MshP", 1, 14, 8192, true},
        {"SPRKFILTER1LIB.DLL", "AnalogFilter", "Brenmoor", "rkfl", 2, 22, 8192, true},
        {"SP3BANDEQ1LIB.DLL", "3BandEQ", "Brenmoor", "Eqlz", 1, 17, 8192, true},
        {"SP5BANDEQ1LIB.DLL", "5BandEQ", "Brenmoor", "5bEq", 1, 17, 8192, true},
        {"SPMULTIPLEXER1LIB.DLL", "MultiPlexer", "Brenmoor", "MplX", 1, 10, 8192, false},
        {"SPBWFILTER1LIB.DLL", "BWFilter", "Brenmoor", "BwfL", 1, 17, 8192, true},
        {"SPREZFILTER1LIB.DLL", "RezFilter", "Brenmoor", "rzFL", 1, 16, 8192, false},
        {"SPREZFILTER2LIB.DLL", "RezFilter2", "Brenmoor", "rzFL", 1, 20, 8192, false},
        {"SPREZFILTER3LIB.DLL", "TSCScreamFilter1", "Brenmoor", "\0\0\0\0", 1, 16, 8192, false},
        {"SPFLANGER1LIB.DLL", "Flanger", "Brenmoor", "flnG", 1, 19, 14000, true},
        {"SPFLANGER2LIB.DLL", "Flanger2", "Brenmoor", "fln2", 1, 23, 14000, true},
        {"SPFLANGER3LIB.DLL", "Flanger3", "Brenmoor", "ChlN", 1, 19, 14000, true},
        {"SPSHIFT1LIB.DLL", "Shift", "Brenmoor", "sHFt", 1, 14, 14000, true},
        {"SPCHORUS1LIB.DLL", "Chorus", "Brenmoor", "CHrS", 1, 28, 14000, true},
        {"SPECHODELAY1LIB.DLL", "EchoDelay", "Brenmoor", "eCDl", 1, 24, 14000, true},
        {"SPPHASER1LIB.DLL", "Phaser", "Brenmoor", "pHsr", 1, 29, 14000, false},
        {"SPMULTIDELAY1LIB.DLL", "MultiDelay", "Brenmoor", "MdYl", 1, 65, 14000, true},
        {"SPFFTFILTER1LIB.DLL", "UniversalFFT", "Brenmoor", "FFTL", 1, 31, 8192, true},
        {"FFTTest1.Dll", "Vocoder", "Brenmoor", "FfVc", 1, 31, 8192, false},
        {"SPVOCODER1LIB.DLL", "Vocoder", "Brenmoor", "FfVc", 1, 31, 8192, false},
        {"SPFFT16BANDEQ1LIB.DLL", "16BandEQ", "Brenmoor", "16Eq", 1, 71, 8192, true},
        {"SPFFTPITCHSCALE1LIB.DLL", "Pitchscale", "Brenmoor", "pch3", 1, 11, 8192, false},
        {"SP16BANDVOCODER1.DLL", "Vocoder16", "Brenmoor", "16BE", 1, 33, 8192, false},
        {"SPEQVOCODER1XLIB.DLL", "Vocoder", "Brenmoor", "Voco", 1, 28, 8192, false},
        {"SPCONVOLUTION1LIB.DLL", "Convolution", "Brenmoor", "ConV", 1, 14, 8192, false},
        {"SPCHORUS3LIB.DLL", "Chorus3", "Brenmoor", "Chr3", 1, 19, 14000, true},
        {"SPCHORUS2LIB.DLL", "Chorus2", "Brenmoor", "stKC", 1, 13, 8192, true},
        {"SPPITCHSHIFT1LIB.DLL", "PitchShift", "Brenmoor", "pCHs", 1, 15, 8192, true},
        {"SPPITCHSHIFT2LIB.DLL", "PitchShift2", "Brenmoor", "stKP", 1, 13, 8192, true},
        {"SPSTKNREV1LIB.DLL", "NRev", kStkCredit, "stKR", 1, 12, 8192, true},
        // The FX rack's tail decides when UniversalFX stops: it has no "Timeout" property.
        {"SPUNIVERSALFX1CVVLIB.DLL", "UniversalFX", "Brenmoor", "UVXF", 1, 327, -1, true},
    };
    // Row proves that each name listed here exists in the table; the equal sizes add the other
    // direction. A card added to the table without a line here therefore fails, as long as no name
    // is listed twice.
    ASSERT_EQ(std::size(cases), efx::kEffectCards.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Library);
        const efx::EffectCardRow& row = Row(c.Library);
        CardDriver card(row.Factory);
        EXPECT_EQ(card->EffectName, c.Name);
        EXPECT_EQ(card->VendorString, c.Vendor);
        // The id is put together from its four characters in the order they are written.
        EXPECT_EQ(card->UniqueID, FourCC(c.Id[0], c.Id[1], c.Id[2], c.Id[3]));
        EXPECT_EQ(card->Version, c.Version);
        EXPECT_EQ(card->ParameterCount, c.Count);
        EXPECT_EQ(card->GetKind(), cards::kKindEffect);
        TDSPPLuginX::Property timeout;
        // Such a card must really lack the property and still have a timeout, no shorter than the
        // smallest tail.
        if (c.Timeout < 0) {
            EXPECT_FALSE(card->FindProperty("Timeout", timeout));
            EXPECT_GE(card->Timeout, synth::kMinTailBlocks);
        } else {
            // Stops this test if the property is missing, since timeout would then hold nothing
            // worth comparing.
            ASSERT_TRUE(card->FindProperty("Timeout", timeout));
            EXPECT_EQ(timeout.Value, c.Timeout);
            // The property and the field are checked separately, so a card that changes one and
            // forgets the other is noticed.
            EXPECT_EQ(card->Timeout, c.Timeout);
        }
        // This flag belongs to the table row and not to the card, so it is the one value here that
        // is read without the built card.
        EXPECT_EQ(row.WaveEditor, c.WaveEditor);
    }
}

TEST(EffectCards, HelpTopicsAndEditorSizes)
{
    struct Case {
        const char* Library;
        // Help -1 means that the topic is not compared for this card; its editor size still is.
        int32_t Help, Width, Height;
    };
    // A selection of cards. A new card is not missed here automatically, as it is in the identity
    // test, and needs its own entry.
    const Case cases[] = {
        {"SPREVERB1LIB.DLL", 1246, 510, 200},      {"SPREVERB2LIB.DLL", 1245, 510, 200},
        {"SPSTKPRCREV1LIB.DLL", 1330, 467, 116},   {"SPQVREVERB1VX14.DLL", 1240, 540, 116},
        {"SPXVERB1LIB.DLL", 1244, 510, 200},       {"SPMODVERB1LIB.DLL", 1259, 540, 294},
        {"SPDISTORSION1LIB.DLL", 1258, 467, 116},  {"SPDISTORSION2LIB.DLL", 1251, 467, 196},
        {"SPCOMPRESSOR1LIB.DLL", 1255, 487, 116},  {"SPAMPMOD1LIB.DLL", 1213, 467, 116},
        {"SPPANMOD1LIB.DLL", 1214, 467, 116},      {"SPSURROUND1LIB.DLL", -1, 467, 116},
        {"SPMULTIFILTER1LIB.DLL", 1243, 467, 116}, {"SPMULTISHAPER1LIB.DLL", 1250, 467, 116},
        {"SPRKFILTER1LIB.DLL", -1, 577, 116},      {"SP3BANDEQ1LIB.DLL", 1216, 467, 126},
        {"SP5BANDEQ1LIB.DLL", 1247, 467, 116},     {"SPMULTIPLEXER1LIB.DLL", 1217, 467, 116},
        {"SPBWFILTER1LIB.DLL", 1237, 467, 116},    {"SPFLANGER1LIB.DLL", 1241, 467, 116},
        {"SPFLANGER2LIB.DLL", 1242, 467, 200},     {"SPFLANGER3LIB.DLL", 1257, 467, 116},
        {"SPSHIFT1LIB.DLL", 1046, 467, 116},       {"SPCHORUS1LIB.DLL", 1311, 467, 200},
        {"SPECHODELAY1LIB.DLL", 1269, 467, 186},   {"SPPHASER1LIB.DLL", 1253, 467, 186},
        {"SPMULTIDELAY1LIB.DLL", 1268, 667, 416},  {"SPFFTFILTER1LIB.DLL", 1267, 522, 229},
        {"SPVOCODER1LIB.DLL", 1266, 467, 198},     {"SPFFT16BANDEQ1LIB.DLL", 1267, 726, 370},
        {"SPCONVOLUTION1LIB.DLL", 1252, 467, 116}, {"SPCHORUS3LIB.DLL", 1256, 467, 116},
        {"SPCHORUS2LIB.DLL", 1248, 467, 116},      {"SPPITCHSHIFT1LIB.DLL", 1312, 467, 116},
        {"SPPITCHSHIFT2LIB.DLL", 1249, 467, 116},  {"SPSTKNREV1LIB.DLL", 1212, 467, 116},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Library);
        // A new card is enough for this test: help topic, flag and size are read without opening
        // an editor or running a block.
        CardDriver card(Row(c.Library).Factory);
        if (c.Help >= 0) {
            EXPECT_EQ(card->HelpContext, c.Help);
        }
        EXPECT_TRUE(card->HasEditorFlag);
        EXPECT_EQ(card->EditorWidth, c.Width);
        EXPECT_EQ(card->EditorHeight, c.Height);
    }
}

// Values are stored in songs by index; a moved row would read old songs wrongly.
TEST(EffectCards, OwnParametersByIndex)
{
    struct Case {
        const char* Library;
        // The index identifies the parameter, not the name. ChorusX uses ChrsMod2LFrq at both 30
        // and 31, and TSCScreamFilter1 has xFactor at 12 and 15.
        int32_t Index;
        const char* Name;
        // Raw values as they are stored, before a card scales them. Delay's dry default of 35 is a
        // factor of 0.35, its feedback default of 64 is 64 / 127 = 0.504, and Distortion2's gain
        // of 1000 is a factor of 1.
        float Min, Max, Default;
        int16_t Kind;
    };
    // Picks out some indices of each listed card, often including its first own parameter, 10, or
    // its last. The last ones agree with the counts in the identity test: UniversalDelay has 20
    // parameters and its Bandwidth is 19. Names are compared letter by letter, unusual spellings
    // included.
    const Case cases[] = {
        {"SPDELAY2LIB.DLL", 10, "Dry Out", 0, 200, 35, 46},
        {"SPDELAY2LIB.DLL", 12, "Length Unit", 0, 1, 1, 16},
        {"SPDELAY2LIB.DLL", 13, "Length", 1, 4096, 90, 8},
        {"SPDELAY2LIB.DLL", 14, "Feedback", -127, 127, 64, 59},
        {"SPDELAY1LIB.DLL", 15, "Filter", 0, 1, 0, 11},
        {"SPDELAY1LIB.DLL", 17, "Cutoff", 10, 16384, 4096, 49},
        {"SPDELAY1LIB.DLL", 19, "Bandwidth", 1, 1000, 1, 59},
        {"SPDELAY4TAP1LIB.DLL", 14, "Feedback", -127, 127, 64, 60},
        {"SPDELAY4TAP1LIB.DLL", 15, "Tap1Dly", 0, 4096, 90, 8},
        {"SPDELAY4TAP1LIB.DLL", 22, "Tap4Out", 0, 127, 63, 59},
        {"SPFREEVERB1LIB.DLL", 10, "Dry Out", -200, 200, 35, 60},
        {"SPFREEVERB1LIB.DLL", 12, "Roomsize", 0, 1000, 638, 59},
        {"SPFREEVERB1LIB.DLL", 15, "StSpread", 0, 512, 23, 8},
        {"SPFREEVERB1LIB.DLL", 16, "Feedback", -1000, 1000, 0, 83},
        {"SPFREEVERB1LIB.DLL", 17, "FbkDamp", 0, 1000, 100, 53},
        {"SPFREEVERB1LIB.DLL", 20, "Cutoff", 10, 16384, 522, 49},
        {"SPFREEVERB1LIB.DLL", 21, "Q", 1, 1300, 100, 34},
        {"REVERBX_VER1GFX.DLL", 10, "Reverb Time", 0, 1270, 1000, 59},
        {"REVERBX_VER1GFX.DLL", 14, "Reverb Mode", 0, 64, 0, 65},
        {"REVERBX_VER1GFX.DLL", 32, "Reverb In Amt", 0, 1502, 1000, 75},
        {"REVERBX_VER1GFX.DLL", 34, "Reverb Depth 2", 0, 128, 4, 8},
        {"CHORUSX_VER1GFX.DLL", 16, "ChrsLenL", 1, 1024, 100, 8},
        {"CHORUSX_VER1GFX.DLL", 30, "ChrsMod2LFrq", -128, 60, -14, 28},
        {"CHORUSX_VER1GFX.DLL", 31, "ChrsMod2LFrq", -128, 60, -14, 28},
        {"CHORUSX_VER1GFX.DLL", 36, "ChrsChnMode", 0, 7, 0, 8},
        {"CHORUSX_VER1GFX.DLL", 38, "Chorus In Amt", 0, 1502, 1000, 75},
        {"PHASERX_VER1GFX.DLL", 18, "PhsPpthR", 0, 1000, 904, 59},
        {"PHASERX_VER1GFX.DLL", 28, "PhsModRFrq", -128, 60, -87, 28},
        {"PHASERX_VER1GFX.DLL", 31, "PhsRShft", -2550, 2550, 0, 46},
        {"PHASERX_VER1GFX.DLL", 34, "Phaser In Amt", 0, 1502, 1000, 75},
        {"SPSURROUND1LIB.DLL", 10, "Dry Out", -200, 200, 35, 60},
        {"SPSURROUND1LIB.DLL", 12, "Filter Type", 0, 50, 0, 39},
        {"SPSURROUND1LIB.DLL", 13, "Cutoff", 10, 16384, 4096, 49},
        {"SPSURROUND1LIB.DLL", 15, "Bandwidth", 1, 1000, 1, 59},
        {"SPREVERB1LIB.DLL", 10, "Unit", 0, 1, 1, 16},
        {"SPREVERB1LIB.DLL", 11, "Len", 1, 2048, 90, 8},
        {"SPREVERB1LIB.DLL", 12, "Feedback", -127, 127, 64, 60},
        {"SPREVERB1LIB.DLL", 14, "Wet Out", 0, 200, 65, 46},
        {"SPREVERB1LIB.DLL", 15, "Filter On", 0, 1, 1, 11},
        {"SPREVERB1LIB.DLL", 17, "Cutoff", 10, 16384, 4096, 8},
        {"SPREVERB1LIB.DLL", 20, "Taps", 0, 7, 4, 8},
        {"SPREVERB1LIB.DLL", 21, "Pos1", 1, 256, 5, 8},
        {"SPREVERB1LIB.DLL", 26, "Pos6", 1, 256, 161, 8},
        {"SPREVERB1LIB.DLL", 27, "Pos7", 1, 256, 254, 8},
        {"SPAMPMOD1LIB.DLL", 10, "LFO Amplitude", 0, 1000, 100, 46},
        {"SPAMPMOD1LIB.DLL", 11, "Freq", -128, 60, -14, 28},
        {"SPAMPMOD1LIB.DLL", 12, "Base", 0, 500, 100, 46},
        {"SPAMPMOD1LIB.DLL", 13, "Waveform", 0, 127, 6, 12},
        {"SPPANMOD1LIB.DLL", 10, "Waveform", 0, 127, 6, 12},
        {"SPPANMOD1LIB.DLL", 12, "Amt", 0, 127, 10, 34},
        {"SPPANMOD1LIB.DLL", 13, "Pos", 0, 127, 64, 30},
        {"SPDISTORSION1LIB.DLL", 10, "Dry Out", 0, 200, 65, 46},
        {"SPDISTORSION1LIB.DLL", 12, "Gain", 0, 512, 128, 46},
        {"SPDISTORSION1LIB.DLL", 16, "Min Reset", -512, 512, -32, 46},
        {"SPDISTORSION2LIB.DLL", 10, "Dry Out", -1502, 1502, 1000, 75},
        {"SPDISTORSION2LIB.DLL", 12, "Gain", 0, 1502, 1000, 75},
        {"SPDISTORSION2LIB.DLL", 13, "Pre Filter", 0, 1, 0, 11},
        {"SPDISTORSION2LIB.DLL", 17, "Pre Filter Bandwidth", 1, 1000, 1, 59},
        {"SPDISTORSION2LIB.DLL", 21, "Min Reset", -1502, 1502, -1000, 75},
        {"SPDISTORSION2LIB.DLL", 24, "Post Filter Cutoff", 10, 16384, 4096, 49},
        {"SPCOMPRESSOR1LIB.DLL", 10, "Level", 0, 1000, 64, 83},
        {"SPCOMPRESSOR1LIB.DLL", 14, "Hold", 1, 2048, 512, 40},
        {"SPCOMPRESSOR1LIB.DLL", 18, "Off Threshold", 1, 1000, 16, 46},
        {"SPCOMPRESSOR1LIB.DLL", 19, "Gain", 0, 1502, 1000, 75},
        {"SPREVERB2LIB.DLL", 13, "Length", 1, 4096, 257, 8},
        {"SPREVERB2LIB.DLL", 14, "Feedback", -127, 127, 110, 60},
        {"SPREVERB2LIB.DLL", 15, "Filter On/Off", 0, 1, 1, 11},
        {"SPREVERB2LIB.DLL", 17, "Cutoff", 10, 16384, 522, 49},
        {"SPREVERB2LIB.DLL", 20, "Pos1", 1, 999, 56, 59},
        {"SPREVERB2LIB.DLL", 25, "Pos6", 1, 999, 925, 59},
        {"SPSTKPRCREV1LIB.DLL", 10, "Mix", 0, 127, 64, 59},
        {"SPSTKPRCREV1LIB.DLL", 11, "RTime", 5, 5124, 512, 8},
        {"SPQVREVERB1VX14.DLL", 12, "Size", -127, 127, 12, 8},
        {"SPQVREVERB1VX14.DLL", 13, "Reserved", 1, 300, 100, 8},
        {"SPQVREVERB1VX14.DLL", 15, "Absorb", 10, 22000, 2000, 8},
        {"SPQVREVERB1VX14.DLL", 16, "Filter On/Off", 0, 1, 1, 11},
        {"SPQVREVERB1VX14.DLL", 20, "Bandwidth", 1, 1000, 1, 59},
        {"SPXVERB1LIB.DLL", 14, "Feedback", -127, 127, 110, 60},
        {"SPXVERB1LIB.DLL", 17, "Q", 1, 1300, 100, 59},
        {"SPXVERB1LIB.DLL", 21, "Pos4", 1, 999, 800, 59},
        {"SPXVERB1LIB.DLL", 22, "ModAmt", -1000, 1000, 0, 83},
        {"SPMODVERB1LIB.DLL", 14, "Feedback", -127, 127, 110, 53},
        {"SPMODVERB1LIB.DLL", 17, "Q", 1, 1300, 100, 34},
        {"SPMODVERB1LIB.DLL", 19, "ModSpd", 0, 212, 176, 59},
        {"SPMODVERB1LIB.DLL", 20, "Offset1", 1, 999, 200, 59},
        {"SPMODVERB1LIB.DLL", 27, "Pos4Spd", 0, 212, 106, 59},
        {"SPMODVERB1LIB.DLL", 31, "Pos4Amt", 0, 1000, 120, 83},
        {"SPMULTIFILTER1LIB.DLL", 10, "Dry Out", 0, 200, 35, 46},
        {"SPMULTIFILTER1LIB.DLL", 12, "Filter Type", 0, 50, 0, 39},
        {"SPMULTIFILTER1LIB.DLL", 13, "Cutoff", 10, 16384, 4096, 49},
        {"SPMULTIFILTER1LIB.DLL", 15, "Bandwidth", 1, 1000, 1, 59},
        {"SPMULTISHAPER1LIB.DLL", 12, "Shape Type", 0, 50, 0, 38},
        {"SPMULTISHAPER1LIB.DLL", 13, "Shape", 0, 1024, 512, 59},
        {"SPRKFILTER1LIB.DLL", 11, "Wet Out", 0, 200, 65, 46},
        {"SPRKFILTER1LIB.DLL", 12, "Cutoff", 1, 4096, 4096, 59},
        {"SPRKFILTER1LIB.DLL", 17, "Assymmetry Separation", 1, 127, 1, 59},
        {"SPRKFILTER1LIB.DLL", 19, "Tone2", 275, 3000, 600, 46},
        {"SPRKFILTER1LIB.DLL", 21, "Clip", 1, 2000, 990, 46},
        {"SP3BANDEQ1LIB.DLL", 12, "Low", -1024, 1024, 0, 60},
        {"SP3BANDEQ1LIB.DLL", 15, "Frequency", 1, 32767, 1000, 49},
        {"SP3BANDEQ1LIB.DLL", 16, "Q", 1, 1000, 100, 59},
        {"SP5BANDEQ1LIB.DLL", 12, "100hz", 0, 512, 256, 59},
        {"SP5BANDEQ1LIB.DLL", 16, "10Khz", 0, 512, 256, 59},
        {"SPBWFILTER1LIB.DLL", 10, "Dry Out", 0, 200, 65, 46},
        {"SPBWFILTER1LIB.DLL", 12, "Filter Type", 0, 1, 0, 39},
        {"SPBWFILTER1LIB.DLL", 13, "Cutoff", 10, 16384, 522, 49},
        {"SPBWFILTER1LIB.DLL", 14, "Q", 1, 1300, 100, 59},
        {"SPBWFILTER1LIB.DLL", 15, "ModAmt", -1000, 1000, 0, 83},
        {"SPBWFILTER1LIB.DLL", 16, "ModSpd", 0, 212, 176, 59},
        {"SPREZFILTER1LIB.DLL", 10, "Dry Out", 0, 200, 35, 53},
        {"SPREZFILTER1LIB.DLL", 12, "BASS", 0, 200, 0, 34},
        {"SPREZFILTER1LIB.DLL", 13, "SCREAM", 0, 144, 0, 34},
        {"SPREZFILTER1LIB.DLL", 15, "FINE", 304, 360, 310, 34},
        {"SPREZFILTER2LIB.DLL", 14, "BASS2", 518, 691, 655, 34},
        {"SPREZFILTER2LIB.DLL", 19, "TONE3", 0, 640, 463, 34},
        {"SPREZFILTER3LIB.DLL", 12, "xFactor", 0, 32767, 4077, 34},
        {"SPREZFILTER3LIB.DLL", 15, "xFactor", 0, 32767, 10000, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Library) + " " + std::to_string(c.Index));
        CardDriver card(Row(c.Library).Factory);
        // The reference belongs to the card built just above and must not be kept beyond this
        // round of the loop.
        const TParamInfo& p = card->ParamInfo(c.Index);
        EXPECT_EQ(p.Name, c.Name);
        // Range limits are compared exactly. They are all whole numbers that a float holds without
        // rounding.
        EXPECT_EQ(p.Min, c.Min);
        EXPECT_EQ(p.Max, c.Max);
        EXPECT_EQ(p.Kind, c.Kind);
        // The default is read as the current value of an untouched card, so this also shows that a
        // new card really starts from it. The small tolerance allows for rounding if the value is
        // converted on the way.
        EXPECT_NEAR(card->GetParameter(c.Index), c.Default, 1e-3f);
    }
}

// Without a data folder there is no preset folder, and the factory bank is neither read nor
// created anywhere else (such as the folder the program runs in).
TEST(EffectCards, NoFactoryBankOutsideThePresetFolder)
{
    tlv_test::TempDir dir;
    // The working folder belongs to the whole process, so it is remembered here and put back once
    // the cards are done.
    const std::filesystem::path before = std::filesystem::current_path();
    // From here on a relative path would lead into the empty temporary folder, where any file a
    // card creates can be seen.
    std::filesystem::current_path(dir.Path());
    for (const efx::EffectCardRow& row : efx::kEffectCards) {
        CardDriver card(row.Factory);
        // A card that does have a preset folder may use its bank there, which is not what this
        // test is about.
        if (!card->GetPresetFolder().empty()) continue;
        card->LoadFactoryBank(true);
    }
    // Goes back before dir is destroyed. A folder that is still the working folder cannot be
    // removed on every system, and later tests would be left in a folder that is gone.
    std::filesystem::current_path(before);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// A 440 Hz sine through every card: bounded, not silent, the same twice, the offline buffer
// path equal to the block path, and nothing allocated once the first block ran.
TEST(EffectCards, EveryCardRendersASine)
{
    for (const efx::EffectCardRow& row : efx::kEffectCards) {
        SCOPED_TRACE(std::string(row.LibraryName));
        // 500 blocks of 44 frames, about half a second.
        const size_t frames = 44 * 500;
        const std::vector<float> in = efx_test::Sine(frames, 440.0f, 44100, 0.5f);
        std::vector<float> outs[2];
        // Renders twice with a new card each time. State left in globals by the first round would
        // make the second one differ.
        for (auto& out : outs) {
            // ReverbX's first room type draws its lengths at random.
            fnd::RandSeed(7);
            // Built after the seed, so random numbers drawn while the card is made are the same in
            // both rounds.
            CardDriver card(row.Factory);
            const size_t n = size_t(2 * card.Frames());
            // Sized before the RenderScope opens, so that the output buffer does not count as an
            // allocation of the card.
            out.assign(in.size(), 0.0f);
            // The first block runs outside the scope: cards may still set up their buffers in it.
            // From the second block on nothing may be allocated.
            card.Block(in.data(), out.data());
            tlv_test::RenderScope scope;
            // Takes whole blocks only. With 88 values per block the 44000 values divide into 500
            // blocks without a rest.
            for (size_t b = n; b + n <= in.size(); b += n)
                card.Block(in.data() + b, out.data() + b);
            EXPECT_EQ(scope.Allocations(), 0u);
        }
        // Exact equality, with no tolerance: the same input and seed must give the same values.
        EXPECT_EQ(outs[0], outs[1]);
        // Summed in double because tens of thousands of small squares are added. The sine itself
        // has a mean square of 0.5 x 0.5 / 2 = 0.125, so the usual limit of 1e-3 lies about 21 dB
        // below the input.
        double energy = 0;
        float peak = 0;
        for (float v : outs[0]) {
            // A NaN sample would slip past the peak, since std::max keeps the old value then, but
            // it makes the energy NaN, and that fails the comparison below.
            energy += double(v) * v;
            peak = std::max(peak, std::fabs(v));
        }
        // UniversalFFT's default amount keeps a tenth of the treated bins, at half amplitude.
        EXPECT_GT(energy / double(outs[0].size()), row.LibraryName == "SPFFTFILTER1LIB.DLL" ? 1e-4 : 1e-3);
        // Bounded: FreeVerb's combs take their input unscaled and ring well above it; the scream
        // filter screams up to its clamp of 500.
        EXPECT_LT(peak, row.LibraryName == "SPREZFILTER3LIB.DLL" ? 500.0f : 64.0f);

        // The offline path equals the rack's block path with the same input.
        fnd::RandSeed(7);
        // Both cards are built right after the same seed and so start out equal. Random numbers
        // drawn while rendering would be shared out between the two in turn and break the
        // comparison.
        CardDriver offline(row.Factory);
        fnd::RandSeed(7);
        CardDriver blocks(row.Factory);
        // Stands in front of the second card and hands it the input block by block, as a connected
        // card would.
        efx_test::Source source(*blocks, blocks.Rate);
        const size_t n = size_t(2 * offline.Frames());
        // A copy of the first 20 blocks, because ProcessBuffer writes its result over its input.
        // The second card still needs the untouched samples in in.
        std::vector<float> buffer(in.begin(), in.begin() + std::ptrdiff_t(20 * n));
        std::vector<float> expect(buffer.size());
        // The two cards advance in step, one block each per round, so both have seen the same past
        // when a block is compared.
        for (size_t b = 0; b < buffer.size(); b += n) {
            ASSERT_TRUE(offline->ProcessBuffer(buffer.data() + b));
            // Only a pointer is stored, so in has to stay alive and unchanged while the source
            // plays from it.
            source.Block = in.data() + b;
            // The source has to run before the card, which would otherwise process the block from
            // the round before.
            source.ProcessBlock();
            blocks->ProcessBlock();
            // Copied at once, because the next ProcessBlock writes new samples into the card's
            // output.
            std::copy_n(blocks->OutputBlock(0), n, expect.data() + b);
        }
        for (size_t i = 0; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], expect[i]) << i;
    }
}

} // namespace

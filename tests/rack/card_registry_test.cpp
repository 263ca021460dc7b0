// The registry of built-in cards: every library name a rack or song may store, the name each card
// is offered under, and what the cards made from the rows are.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "plugins/dsp_plugin_x.h"
#include "rack/card_registry.h"

namespace {

// One row of either table below. Both keep the library first, though kLibraries is searched by
// library name and kDisplayNames by display name. The views point at string literals, so they stay
// valid for the whole run.
struct Named {
    std::string_view Library;
    std::string_view Display; // empty: read from files only
};

// Every library name racks and songs may store, with the name its card is offered under.
constexpr Named kLibraries[] = {
    {"ZRPSAMPLERCARDLIB.DLL", "Sampler1"},
    {"VORNSPMELODRUM_X5002.DLL", "Melodrum"},
    {"SPRX451_VER1XYZ.DLL", "RX451"},
    {"SPEFM3_VER1XYZ.DLL", "EFM3"},
    {"SPEFM2_VER1XYZ.DLL", "EFM2"},
    {"SPEFM1_VER1XYZ.DLL", "EFM1"},
    {"SPVELMORA_VER1XYZ.DLL", "Velmora"},
    {"SPVELMORA20_VER1XYZ.DLL", "Velmora20"},
    {"SPTIMBREL_VER1XYZ.DLL", "Timbrel"},
    {"SPTIMBREL2_VER1XYZ.DLL", "Timbrel2"},
    {"SPREVERB1LIB.DLL", "Reverb"},
    {"SPFREEVERB1LIB.DLL", "Freeverb"},
    {"SPUNIVERSALFX1CVVLIB.DLL", "Universal FX"},
    {"SPAUDIOCHANNEL1CVVLIB.DLL", "Audio Channel"},
    {"SPWAVEDRUM1CVVLIB.DLL", "Wavedrum"},
    {"SPSTEPSEQUENCERCVV3LIB.DLL", "MIDI Mod"},
    {"MIDIARPX_VER1XYZ.DLL", "MIDI Riff"},
    {"MIDIARPGEN_VER1XYZ.DLL", "MIDI Arp"},
    {"SPKESTREL2CVV1LIB.DLL", "Kestrel2"},
    {"SPMIRAGECVV1LIB.DLL", "Mirage"},
    {"SPLAUREL1LIB_XVXCC.DLL", "RX862"},
    {"REVERBX_VER1GFX.DLL", "ReverbX"},
    {"CHORUSX_VER1GFX.DLL", "ChorusX"},
    {"PHASERX_VER1GFX.DLL", "PhaserX"},
    {"SPECHODELAY1LIB.DLL", "EchoDelay"},
    {"SPMULTIDELAY1LIB.DLL", "MultiDelay"},
    {"SPMULTIFILTER1LIB.DLL", "MultiFilter"},
    {"SPMULTISHAPER1LIB.DLL", "MultiShaper"},
    {"SPDELAY1LIB.DLL", "Universal Delay"},
    {"SPREVERB2LIB.DLL", "Reverb2"},
    {"SPXVERB1LIB.DLL", "XVerb"},
    {"SPMODVERB1LIB.DLL", "ModVerb"},
    {"SPSURROUND1LIB.DLL", "Surround"},
    {"SPDELAY2LIB.DLL", "Delay"},
    {"SPDISTORSION1LIB.DLL", "Distortion"},
    {"SPFLANGER1LIB.DLL", "Flanger"},
    {"SPFLANGER2LIB.DLL", "Flanger2"},
    {"SPFLANGER3LIB.DLL", "Flanger3"},
    {"SPRKFILTER1LIB.DLL", "AnalogFilter"},
    {"SPSCDESIGN1LIB.DLL", "Designer"},
    {"SPSUPERFM1LIB.DLL", "FMSynth"},
    {"SPUNIVERSALLIBXCV.DLL", "Universal"},
    {"SPHIHAT1LIB.DLL", "Hi-Hat"},
    {"SPPULSEDRUMSYNTH1LIB.DLL", "DUrezAvida"},
    {"SP3BANDEQ1LIB.DLL", "3BandEQ"},
    {"SP5BANDEQ1LIB.DLL", "5BandEQ"},
    {"SPMULTIPLEXER1LIB.DLL", "Multiplexer"},
    {"SPPANMOD1LIB.DLL", "PanMod"},
    {"SPAMPMOD1LIB.DLL", "AmpMod"},
    {"SPDISTORSION2LIB.DLL", "Distortion2"},
    {"SPSYNTH6LIB.DLL", ""},
    {"ZRPSYNTH6LIB.DLL", "ZRPSynth6"},
    {"SPFMSYNTH6LIB.DLL", "SPFMSynth6"},
    {"SPSYNTH3LIB.DLL", "SPSynth3"},
    {"ZRPSYNTH3LIB.DLL", "ZRPSynth3"},
    {"SPSYNTH2LIB.DLL", ""},
    {"SPSOLANO1FXVXDAZW.DLL", "Solano1"},
    {"SPSOLANO2FXVXDAZW.DLL", "Solano2"},
    {"SPSOLANO3FXVXDAZW.DLL", "Solano3"},
    {"SPSOLANO6FXVXDAZW.DLL", "Solano6"},
    {"ZRPSYNTH2LIB.DLL", "ZRPSynth2"},
    {"ZRPSYNTHDIST1LIB.DLL", "VadeDadiv"},
    {"SPSYNTH1LIB.DLL", ""},
    {"ZRPLITESYNTH1LIB.DLL", "BSynth"},
    {"ZRPMONOSYNTH1LIB.DLL", "MonoSynth"},
    {"ZRPMONOFMSYNTH1LIB.DLL", "MonoFM"},
    {"SPSABLETLIBXVXABC.DLL", "Sablet"},
    {"SPGRENDELLIBXVXABC.DLL", "Grendel"},
    {"SPCOBALTFM6LIBXVXABC.DLL", "CobaltFM"},
    {"ZRPMONOKICK1LIB.DLL", "MonoKick"},
    {"ZRPMONONOISE1LIB.DLL", "MonoNoise"},
    {"ZRPMONONOISE2LIB.DLL", "MonoNoise2"},
    {"ZRPSYNTH1LIB.DLL", "ZRPSynth1"},
    {"SPREZFILTER1LIB.DLL", "RezFilter1"},
    {"SPBWFILTER1LIB.DLL", "BWFilter"},
    {"SPREZFILTER2LIB.DLL", "RezFilter2"},
    {"SPREZFILTER3LIB.DLL", "RezFilter3"},
    {"SPCOMPRESSOR1LIB.DLL", "CDistortion"},
    {"SPAUDIOCARD1LIB.DLL", "Audiocard"},
    {"SPSOUNDINCARD1LIB.DLL", "SoundIn"},
    {"SPDELAY4TAP1LIB.DLL", "4TapDelay"},
    {"TestingLib.Dll", "Testing"},
    {"ZRPSAMPLERCARD2LIB.DLL", "Sampler2"},
    {"ZRPSAMPLERCARD3LIB.DLL", "WaveSynth"},
    {"FFTTest1.Dll", ""},
    {"SPVOCODER1LIB.DLL", "Vocoder"},
    {"SPFFT16BANDEQ1LIB.DLL", "16BandEQ"},
    {"SPFFTFILTER1LIB.DLL", "Universal FFT"},
    {"SP16BANDVOCODER1.DLL", "16bandVocoder"},
    {"SPEQVOCODER1XLIB.DLL", "EQVocoder"},
    {"SPCONVOLUTION1LIB.DLL", "Convolution"},
    {"UCFMSYNTH1LIB.DLL", "VURorar"},
    {"SPQVFMSYNTH1LIBXVX.DLL", "QVFMSynth"},
    {"SPQVFMSYNTH2LIBXVX.DLL", "QVFMSynth2"},
    {"SPSTKPRCREV1LIB.DLL", "PRCRev"},
    {"SPSTKNREV1LIB.DLL", "NRev"},
    {"SPQVREVERB1VX14.DLL", "QVReverb"},
    {"SPWOODWIND1LIB.DLL", "Clarinet"},
    {"SPCLARINET1LIB.DLL", ""},
    {"SPBRASS1LIB.DLL", "Brass"},
    {"SPWOODWIND2LIB.DLL", "Flute"},
    {"SPPLUCKEDSTRING2LIB.DLL", "StifKarp"},
    {"SPPLUCKEDSTRING1LIB.DLL", "Plucked"},
    {"SPHSYNTH2LIB.DLL", "HSynth2"},
    {"SPSTRING1LIB.DLL", "VStringSynth"},
    {"SPTUBE1LIB.DLL", "Tube"},
    {"SPARPEGGIATORLIBXVX.DLL", "Arpeggiator"},
    {"SPMIDIINLIBXVX.DLL", "MIDI In"},
    {"SPMIDIROUTERLIBXVX.DLL", "MIDI Router"},
    {"MIDISPLIT_VER1XYZ.DLL", "MIDI Key Split"},
    {"MIDICHANSPLIT_VER1XYZ.DLL", "MIDI Channel Split"},
    {"SPMULTISTRING1LIB.DLL", "MultiString"},
    {"SPPHASER1LIB.DLL", "Phaser"},
    {"SPPITCHSHIFT1LIB.DLL", "PitchShift"},
    {"SPPITCHSHIFT2LIB.DLL", "PitchShift2"},
    {"SPFFTPITCHSCALE1LIB.DLL", "Pitchscale"},
    {"SPCHORUS1LIB.DLL", "Chorus"},
    {"SPSHIFT1LIB.DLL", "Shift"},
    {"SPCHORUS2LIB.DLL", "Chorus2"},
    {"SPCHORUS3LIB.DLL", "Chorus3"},
    {"SPWURLITZER1LIB.DLL", "Wurlitzer"},
    {"SPRHODES1LIB.DLL", "RhodesFM"},
    {"SPFMVOICES1LIB.DLL", "FMVoices"},
    {"SPSITAR1LIB.DLL", "Sitar"},
    {"SPSAXOFONY1LIB.DLL", "Saxofony"},
    {"SPBOWED1LIB.DLL", "Bowed"},
    {"SPHEVYMETL1LIB.DLL", "FeedbackFM"},
    {"SPPERCFLUT1LIB.DLL", "FMFlute"},
    {"SPMODALBAR1LIB.DLL", "Modalbar"},
    {"SPTUBEBELL1LIB.DLL", "FMBells"},
    {"SPBLOWHOLE1LIB.DLL", "BlowHole"},
    {"SPBLOWBOTL1LIB.DLL", "Bottle"},
    {"SPBEETHREE1LIB.DLL", "HammondFM"},
    {"SPBANDEDWG1LIB.DLL", "BandedWG"},
    {"SPMESH2D1LIB.DLL", "Mesh2D"},
    {"SPSTKSHAKERS1LIB.DLL", "Shakers"},
    {"ZRPTESTCARD1LIB.DLL", ""},
};

// Display name to library name, in the order names are compared.
constexpr Named kDisplayNames[] = {
    {"SPRX451_VER1XYZ.DLL", "RX451"},
    {"SPEFM1_VER1XYZ.DLL", "EFM1"},
    {"SPEFM2_VER1XYZ.DLL", "EFM2"},
    {"SPEFM3_VER1XYZ.DLL", "EFM3"},
    {"SPVELMORA_VER1XYZ.DLL", "Velmora"},
    {"SPVELMORA20_VER1XYZ.DLL", "Velmora20"},
    {"SPTIMBREL_VER1XYZ.DLL", "Timbrel"},
    {"SPTIMBREL2_VER1XYZ.DLL", "Timbrel2"},
    {"VORNSPMELODRUM_X5002.DLL", "Melodrum"},
    {"SPREVERB1LIB.DLL", "Reverb"},
    {"SPREVERB2LIB.DLL", "Reverb2"},
    {"SPSURROUND1LIB.DLL", "Surround"},
    {"SPXVERB1LIB.DLL", "XVerb"},
    {"SPSTEPSEQUENCERCVV3LIB.DLL", "MIDI Mod"},
    {"MIDIARPX_VER1XYZ.DLL", "MIDI Riff"},
    {"MIDIARPGEN_VER1XYZ.DLL", "MIDI Arp"},
    {"MIDISPLIT_VER1XYZ.DLL", "MIDI Key Split"},
    {"MIDICHANSPLIT_VER1XYZ.DLL", "MIDI Channel Split"},
    {"SPUNIVERSALFX1CVVLIB.DLL", "Universal FX"},
    {"SPAUDIOCHANNEL1CVVLIB.DLL", "Audio Channel"},
    {"SPWAVEDRUM1CVVLIB.DLL", "Wavedrum"},
    {"SPKESTREL2CVV1LIB.DLL", "Kestrel2"},
    {"SPMIRAGECVV1LIB.DLL", "Mirage"},
    {"SPFREEVERB1LIB.DLL", "Freeverb"},
    {"SPECHODELAY1LIB.DLL", "EchoDelay"},
    {"SPMULTIDELAY1LIB.DLL", "MultiDelay"},
    {"SPMODVERB1LIB.DLL", "ModVerb"},
    {"SPBWFILTER1LIB.DLL", "BWFilter"},
    {"SPMULTIFILTER1LIB.DLL", "MultiFilter"},
    {"SPMULTISHAPER1LIB.DLL", "MultiShaper"},
    {"SPFLANGER1LIB.DLL", "Flanger"},
    {"SPFLANGER2LIB.DLL", "Flanger2"},
    {"SPFLANGER3LIB.DLL", "Flanger3"},
    {"SPCHORUS1LIB.DLL", "Chorus"},
    {"SPCHORUS2LIB.DLL", "Chorus2"},
    {"SPCHORUS3LIB.DLL", "Chorus3"},
    {"SPSHIFT1LIB.DLL", "Shift"},
    {"SPCONVOLUTION1LIB.DLL", "Convolution"},
    {"SPDELAY1LIB.DLL", "Universal Delay"},
    {"SPDELAY2LIB.DLL", "Delay"},
    {"SPDELAY4TAP1LIB.DLL", "4TapDelay"},
    {"SPPHASER1LIB.DLL", "Phaser"},
    {"SPDISTORSION1LIB.DLL", "Distortion"},
    {"SPDISTORSION2LIB.DLL", "Distortion2"},
    {"SPRKFILTER1LIB.DLL", "AnalogFilter"},
    {"SPSCDESIGN1LIB.DLL", "Designer"},
    {"SPSCDESIGN1LIB.DLL", "New Plugin"},
    {"SPFILTERDESIGNER1LIB.DLL", "Filter Designer"},
    {"SPUNIVERSALLIBXCV.DLL", "Universal"},
    {"REVERBX_VER1GFX.DLL", "ReverbX"},
    {"CHORUSX_VER1GFX.DLL", "ChorusX"},
    {"PHASERX_VER1GFX.DLL", "PhaserX"},
    {"SPSUPERFM1LIB.DLL", "FMSynth"},
    {"SPHIHAT1LIB.DLL", "Hi-Hat"},
    {"SPPULSEDRUMSYNTH1LIB.DLL", "DUrezAvida"},
    {"SP3BANDEQ1LIB.DLL", "3BandEQ"},
    {"SP5BANDEQ1LIB.DLL", "5BandEQ"},
    {"SPFFT16BANDEQ1LIB.DLL", "16BandEQ"},
    {"SPMULTIPLEXER1LIB.DLL", "Multiplexer"},
    {"SP16BANDVOCODER1.DLL", "16bandVocoder"},
    {"SPEQVOCODER1XLIB.DLL", "EQVocoder"},
    {"SPVOCODER1LIB.DLL", "Vocoder"},
    {"SPFFTFILTER1LIB.DLL", "Universal FFT"},
    {"SPPANMOD1LIB.DLL", "PanMod"},
    {"SPAMPMOD1LIB.DLL", "AmpMod"},
    {"SPQVFMSYNTH2LIBXVX.DLL", "QVFMSynth2"},
    {"SPQVFMSYNTH1LIBXVX.DLL", "QVFMSynth"},
    {"SPFMSYNTH6LIB.DLL", "SPFMSynth6"},
    {"ZRPLITESYNTH1LIB.DLL", "BSynth"},
    {"ZRPMONOSYNTH1LIB.DLL", "MonoSynth"},
    {"ZRPMONOFMSYNTH1LIB.DLL", "MonoFM"},
    {"ZRPMONOKICK1LIB.DLL", "MonoKick"},
    {"ZRPMONONOISE1LIB.DLL", "MonoNoise"},
    {"ZRPMONONOISE2LIB.DLL", "MonoNoise2"},
    {"ZRPSYNTH6LIB.DLL", "ZRPSynth6"},
    {"ZRPSYNTH3LIB.DLL", "ZRPSynth3"},
    {"SPSYNTH3LIB.DLL", "SPSynth3"},
    {"ZRPSYNTH2LIB.DLL", "ZRPSynth2"},
    {"ZRPSYNTHDIST1LIB.DLL", "VadeDadiv"},
    {"ZRPSYNTH1LIB.DLL", "ZRPSynth1"},
    {"UCFMSYNTH1LIB.DLL", "VURorar"},
    {"SPREZFILTER1LIB.DLL", "RezFilter1"},
    {"SPREZFILTER2LIB.DLL", "RezFilter2"},
    {"SPREZFILTER3LIB.DLL", "RezFilter3"},
    {"SPCOMPRESSOR1LIB.DLL", "CDistortion"},
    {"SPPITCHSHIFT1LIB.DLL", "PitchShift"},
    {"SPPITCHSHIFT2LIB.DLL", "PitchShift2"},
    {"SPFFTPITCHSCALE1LIB.DLL", "Pitchscale"},
    {"TestingLib.Dll", "Testing"},
    {"SPAUDIOCARD1LIB.DLL", "Audiocard"},
    {"SPSOUNDINCARD1LIB.DLL", "SoundIn"},
    {"SPLAUREL1LIB_XVXCC.DLL", "RX862"},
    {"SPSTRING1LIB.DLL", "VStringSynth"},
    {"SPTUBE1LIB.DLL", "Tube"},
    {"SPMULTISTRING1LIB.DLL", "MultiString"},
    {"SPHSYNTH2LIB.DLL", "HSynth2"},
    {"SPBRASS1LIB.DLL", "Brass"},
    {"SPWOODWIND1LIB.DLL", "Clarinet"},
    {"SPSTKSHAKERS1LIB.DLL", "Shakers"},
    {"SPSTKNREV1LIB.DLL", "NRev"},
    {"SPSTKPRCREV1LIB.DLL", "PRCRev"},
    {"SPWOODWIND2LIB.DLL", "Flute"},
    {"SPBLOWHOLE1LIB.DLL", "BlowHole"},
    {"SPSAXOFONY1LIB.DLL", "Saxofony"},
    {"SPPLUCKEDSTRING2LIB.DLL", "StifKarp"},
    {"SPPLUCKEDSTRING1LIB.DLL", "Plucked"},
    {"SPWURLITZER1LIB.DLL", "Wurlitzer"},
    {"SPRHODES1LIB.DLL", "RhodesFM"},
    {"SPFMVOICES1LIB.DLL", "FMVoices"},
    {"SPSITAR1LIB.DLL", "Sitar"},
    {"SPHEVYMETL1LIB.DLL", "FeedbackFM"},
    {"SPPERCFLUT1LIB.DLL", "FMFlute"},
    {"SPBOWED1LIB.DLL", "Bowed"},
    {"SPBLOWBOTL1LIB.DLL", "Bottle"},
    {"SPBEETHREE1LIB.DLL", "HammondFM"},
    {"SPBANDEDWG1LIB.DLL", "BandedWG"},
    {"SPMESH2D1LIB.DLL", "Mesh2D"},
    {"SPTUBEBELL1LIB.DLL", "FMBells"},
    {"SPMODALBAR1LIB.DLL", "Modalbar"},
    {"SPQVREVERB1VX14.DLL", "QVReverb"},
    {"ZRPSAMPLERCARDLIB.DLL", "Sampler1"},
    {"ZRPSAMPLERCARD2LIB.DLL", "Sampler2"},
    {"ZRPSAMPLERCARD3LIB.DLL", "WaveSynth"},
    {"SPSOLANO1FXVXDAZW.DLL", "Solano1"},
    {"SPSOLANO2FXVXDAZW.DLL", "Solano2"},
    {"SPSOLANO3FXVXDAZW.DLL", "Solano3"},
    {"SPSOLANO6FXVXDAZW.DLL", "Solano6"},
    {"SPSABLETLIBXVXABC.DLL", "Sablet"},
    {"SPGRENDELLIBXVXABC.DLL", "Grendel"},
    {"SPCOBALTFM6LIBXVXABC.DLL", "CobaltFM"},
    {"SPMIDIROUTERLIBXVX.DLL", "MIDI Router"},
    {"SPMIDIINLIBXVX.DLL", "MIDI In"},
    {"SPARPEGGIATORLIBXVX.DLL", "Arpeggiator"},
};

// The registry and kLibraries are compared in both directions: equal counts of distinct names, and
// a row found for every name in the table. A registry row added without its table entry fails on
// the count, and a name dropped from the registry fails in the lookup.
TEST(CardRegistryRows, TheRegistryHoldsEveryLibraryNameOnceWithItsDisplayName)
{
    std::set<std::string_view> listed;
    // A set's insert reports false for a name it already holds. EXPECT lets the loop go on, so one
    // run reports every duplicate.
    for (const rack::RegistryRow& row : rack::kRegistry)
        EXPECT_TRUE(listed.insert(row.LibraryName).second) << row.LibraryName << " has two rows";
    EXPECT_EQ(listed.size(), std::size(kLibraries));
    for (const Named& n : kLibraries) {
        SCOPED_TRACE(std::string(n.Library));
        const rack::RegistryRow* row = rack::FindRegistryRow(n.Library);
        // The row is dereferenced next, so a missing name has to end the test here; the trace
        // above says which name it was.
        ASSERT_NE(row, nullptr);
        EXPECT_NE(row->Factory, nullptr);
        // Rows with an empty display name are compared too. SPCLARINET1LIB.DLL, for example, must
        // stay without one, so a card that is only read from files fails here if it starts to be
        // offered.
        EXPECT_EQ(row->DisplayName, n.Display);
    }
    // The master is made after the table was searched, never through it.
    EXPECT_EQ(rack::FindRegistryRow(rack::kMasterLibraryName), nullptr);
}

// The display names are checked through the lookup first and by number afterwards. The lookup
// alone would not notice a name that the registry offers and the table lacks; the count at the end
// does.
TEST(CardRegistryRows, EveryDisplayNameGivesItsLibraryAndNoOtherName)
{
    std::set<std::string_view> names;
    for (const Named& n : kDisplayNames) {
        // A name listed twice would resolve both times and still raise the table's size, which
        // would spoil the comparison of counts below.
        EXPECT_TRUE(names.insert(n.Display).second) << n.Display;
        // The string starts with a value that no library has, so a lookup that leaves its output
        // untouched can't pass.
        std::string library = "stale";
        GetInternalPluginLib(std::string(n.Display), library);
        EXPECT_EQ(library, n.Library) << n.Display;
    }
    // Not every offered name belongs to a row of its own, so the count starts from the additional
    // names. In the tables here, "New Plugin" leads to the same library as "Designer", and "Filter
    // Designer" leads to a library that kLibraries doesn't list.
    size_t offered = std::size(rack::kOtherDisplayNames);
    for (const rack::RegistryRow& row : rack::kRegistry)
        if (!row.DisplayName.empty()) ++offered;
    // Every name in the table was resolved above, so one more named row in the registry makes the
    // offered count one larger than the table and fails here.
    EXPECT_EQ(offered, std::size(kDisplayNames));
}

// Display names match exactly: another case or a trailing space finds nothing. A name that isn't
// found, the empty one included, must clear the output instead of keeping what the caller had in
// it.
TEST(InternalPluginNames, Lookup)
{
    // The first three rows differ only in case or in a trailing space, and only the exact spelling
    // gives a library. "New Plugin" and "Designer" show two names leading to one library.
    const std::pair<const char*, const char*> rows[] = {
        {"Reverb", "SPREVERB1LIB.DLL"},
        {"reverb", ""},
        {"Reverb ", ""},
        {"New Plugin", "SPSCDESIGN1LIB.DLL"},
        {"Designer", "SPSCDESIGN1LIB.DLL"},
        {"Clarinet", "SPWOODWIND1LIB.DLL"},
        {"Chorus", "SPCHORUS1LIB.DLL"},
        {"RX451", "SPRX451_VER1XYZ.DLL"},
        {"Arpeggiator", "SPARPEGGIATORLIBXVX.DLL"},
        {"Testing", "TestingLib.Dll"},
        {"", ""},
    };
    for (const auto& [display, library] : rows) {
        // Made anew for each row, so the result of the row before can't pass for this one, and the
        // rows expecting an empty string prove that the output was overwritten.
        std::string out = "stale";
        GetInternalPluginLib(display, out);
        EXPECT_EQ(out, library) << display;
    }
}

// Some cards are stored under two library names. The test holds that each listed pair shares a
// factory and that no other rows do, so a row given another card's factory by mistake is caught
// even when its names are right.
TEST(CardRegistryRows, SecondLibraryNamesMakeTheSameCard)
{
    const std::pair<std::string_view, std::string_view> pairs[] = {
        {"TestingLib.Dll", "SPEFM3_VER1XYZ.DLL"},
        {"ZRPSYNTH1LIB.DLL", "SPSOLANO1FXVXDAZW.DLL"},
        {"FFTTest1.Dll", "SPVOCODER1LIB.DLL"},
        {"SPCLARINET1LIB.DLL", "SPWOODWIND1LIB.DLL"},
    };
    // Counts the rows that use each factory; a new key starts at zero before it is incremented.
    std::map<rack::CardFactory, int> uses;
    for (const rack::RegistryRow& row : rack::kRegistry)
        ++uses[row.Factory];
    for (const auto& [second, first] : pairs) {
        const rack::RegistryRow* a = rack::FindRegistryRow(second);
        const rack::RegistryRow* b = rack::FindRegistryRow(first);
        // Both rows are dereferenced below, so the test ends here if either name is missing.
        ASSERT_TRUE(a && b) << second;
        EXPECT_EQ(a->Factory, b->Factory) << second;
    }
    int shared = 0;
    // A factory with one row adds 0, one with two rows adds 1, and one with three would add 2. The
    // four pairs therefore give a sum of 4, and any sharing beyond them raises it.
    for (const auto& [factory, count] : uses)
        shared += count - 1;
    // The cast keeps both sides signed, since std::size gives an unsigned count.
    EXPECT_EQ(shared, int(std::size(pairs)));
}

// A row states its card's kind separately from the card itself, so the two can drift apart when
// either is edited. Making every card and asking it keeps them equal.
TEST(CardRegistryRows, EveryRowsKindIsTheKindOfTheCardItMakes)
{
    for (const rack::RegistryRow& row : rack::kRegistry) {
        SCOPED_TRACE(std::string(row.LibraryName));
        // The factory is called without a null check here; that each listed library has one is
        // what the first test in this file checks. It returns a pointer to the card pointer, and
        // the unique_ptr deletes the card at the end of each pass, so only one card is alive at a
        // time.
        const std::unique_ptr<TDSPPLuginX> card(*row.Factory());
        // The card is asked straight after it is made, without Initialize, so its kind has to be
        // set by then.
        EXPECT_EQ(card->GetKind(), row.Kind);
        // Only effects are offered to the wave editor.
        if (row.WaveEditor) EXPECT_EQ(row.Kind, cards::kKindEffect);
    }
}

// The product name heads the card's windows ("Sampler1 : Sampler1"): every card names one, its
// own name unless it has another, never the base's placeholder.
TEST(CardRegistryRows, EveryCardNamesItsProduct)
{
    // Library names that share a factory make the same card, so the set lets each factory be tried
    // once.
    std::set<rack::CardFactory> seen;
    for (const rack::RegistryRow& row : rack::kRegistry) {
        // Skipped before the trace is set and the card is made. A failure therefore names the
        // first row that uses the factory: for a pair such as SPWOODWIND1LIB.DLL and
        // SPCLARINET1LIB.DLL, whichever comes first in the registry.
        if (!seen.insert(row.Factory).second) continue;
        SCOPED_TRACE(std::string(row.LibraryName));
        const std::unique_ptr<TDSPPLuginX> card(*row.Factory());
        // The name is read without Initialize, so a card must have it as soon as it is made. Both
        // checks are needed: the placeholder isn't empty and would pass this one alone.
        EXPECT_FALSE(card->ProductString.empty());
        EXPECT_NE(card->ProductString, "X");
    }
}

} // namespace

#pragma once

// The built-in effect cards. The rack and the wave editor's effect processing both use them, so
// the family stands below the song and the rack and reaches neither. Cards are known by their
// factories and library names; their classes stay inside their own sources.

#include <array>
#include <string_view>

class TDSPPLuginX;

namespace efx {

// The family's folder and test label, as the build names it.
std::string_view FamilyName();

TDSPPLuginX** DelayRizudUdivMain();
TDSPPLuginX** UniversalDelayRizudUdivMain();
TDSPPLuginX** FourTapDelayRizudUdivMain();
TDSPPLuginX** FreeverbRizudUdivMain();
TDSPPLuginX** ReverbXRizudUdivMain();
TDSPPLuginX** ChorusXRizudUdivMain();
TDSPPLuginX** PhaserXRizudUdivMain();
TDSPPLuginX** SurroundRizudUdivMain();
TDSPPLuginX** ReverbRizudUdivMain();
TDSPPLuginX** AmpModRizudUdivMain();
TDSPPLuginX** PanModRizudUdivMain();
TDSPPLuginX** DistortionRizudUdivMain();
TDSPPLuginX** Distortion2RizudUdivMain();
TDSPPLuginX** CDistortionRizudUdivMain();
TDSPPLuginX** Reverb2RizudUdivMain();
TDSPPLuginX** PRCRevRizudUdivMain();
TDSPPLuginX** QVReverbRizudUdivMain();
TDSPPLuginX** XVerbRizudUdivMain();
TDSPPLuginX** ModVerbRizudUdivMain();
TDSPPLuginX** MultiFilterRizudUdivMain();
TDSPPLuginX** MultiShaperRizudUdivMain();
TDSPPLuginX** AnalogFilterRizudUdivMain();
TDSPPLuginX** ThreeBandEQRizudUdivMain();
TDSPPLuginX** FiveBandEQRizudUdivMain();
TDSPPLuginX** MultiplexerRizudUdivMain();
TDSPPLuginX** BWFilterRizudUdivMain();
TDSPPLuginX** RezFilter1RizudUdivMain();
TDSPPLuginX** RezFilter2RizudUdivMain();
TDSPPLuginX** RezFilter3RizudUdivMain();
TDSPPLuginX** FlangerRizudUdivMain();
TDSPPLuginX** Flanger2RizudUdivMain();
TDSPPLuginX** Flanger3RizudUdivMain();
TDSPPLuginX** ShiftRizudUdivMain();
TDSPPLuginX** ChorusRizudUdivMain();
TDSPPLuginX** EchoDelayRizudUdivMain();
TDSPPLuginX** PhaserRizudUdivMain();
TDSPPLuginX** MultiDelayRizudUdivMain();
TDSPPLuginX** UniversalFFTRizudUdivMain();
TDSPPLuginX** FFTVocoderRizudUdivMain();
TDSPPLuginX** SixteenBandEQRizudUdivMain();
TDSPPLuginX** PitchscaleRizudUdivMain();
TDSPPLuginX** SixteenBandVocoderRizudUdivMain();
TDSPPLuginX** EQVocoderRizudUdivMain();
TDSPPLuginX** ConvolutionRizudUdivMain();
TDSPPLuginX** Chorus3RizudUdivMain();
TDSPPLuginX** Chorus2RizudUdivMain();
TDSPPLuginX** PitchShiftRizudUdivMain();
TDSPPLuginX** PitchShift2RizudUdivMain();
TDSPPLuginX** NRevRizudUdivMain();
TDSPPLuginX** SoundInRizudUdivMain();
TDSPPLuginX** UniversalFXRizudUdivMain();
TDSPPLuginX** AudioChannelRizudUdivMain();
TDSPPLuginX** WavedrumRizudUdivMain();

struct EffectCardRow {
    std::string_view LibraryName;
    TDSPPLuginX** (*Factory)();
    // The wave editor's effect processing offers the card.
    bool WaveEditor;
};

inline constexpr auto kEffectCards = std::to_array<EffectCardRow>({
    {"SPDELAY2LIB.DLL", DelayRizudUdivMain, true},
    {"SPDELAY1LIB.DLL", UniversalDelayRizudUdivMain, true},
    {"SPDELAY4TAP1LIB.DLL", FourTapDelayRizudUdivMain, true},
    {"SPFREEVERB1LIB.DLL", FreeverbRizudUdivMain, false},
    {"REVERBX_VER1GFX.DLL", ReverbXRizudUdivMain, true},
    {"CHORUSX_VER1GFX.DLL", ChorusXRizudUdivMain, true},
    {"PHASERX_VER1GFX.DLL", PhaserXRizudUdivMain, true},
    {"SPSURROUND1LIB.DLL", SurroundRizudUdivMain, true},
    {"SPREVERB1LIB.DLL", ReverbRizudUdivMain, true},
    {"SPAMPMOD1LIB.DLL", AmpModRizudUdivMain, true},
    {"SPPANMOD1LIB.DLL", PanModRizudUdivMain, true},
    {"SPDISTORSION1LIB.DLL", DistortionRizudUdivMain, true},
    {"SPDISTORSION2LIB.DLL", Distortion2RizudUdivMain, true},
    {"SPCOMPRESSOR1LIB.DLL", CDistortionRizudUdivMain, false},
    {"SPREVERB2LIB.DLL", Reverb2RizudUdivMain, true},
    {"SPSTKPRCREV1LIB.DLL", PRCRevRizudUdivMain, true},
    {"SPQVREVERB1VX14.DLL", QVReverbRizudUdivMain, true},
    {"SPXVERB1LIB.DLL", XVerbRizudUdivMain, true},
    {"SPMODVERB1LIB.DLL", ModVerbRizudUdivMain, true},
    {"SPMULTIFILTER1LIB.DLL", MultiFilterRizudUdivMain, true},
    {"SPMULTISHAPER1LIB.DLL", MultiShaperRizudUdivMain, true},
    {"SPRKFILTER1LIB.DLL", AnalogFilterRizudUdivMain, true},
    {"SP3BANDEQ1LIB.DLL", ThreeBandEQRizudUdivMain, true},
    {"SP5BANDEQ1LIB.DLL", FiveBandEQRizudUdivMain, true},
    {"SPMULTIPLEXER1LIB.DLL", MultiplexerRizudUdivMain, false},
    {"SPBWFILTER1LIB.DLL", BWFilterRizudUdivMain, true},
    {"SPREZFILTER1LIB.DLL", RezFilter1RizudUdivMain, false},
    {"SPREZFILTER2LIB.DLL", RezFilter2RizudUdivMain, false},
    {"SPREZFILTER3LIB.DLL", RezFilter3RizudUdivMain, false},
    {"SPFLANGER1LIB.DLL", FlangerRizudUdivMain, true},
    {"SPFLANGER2LIB.DLL", Flanger2RizudUdivMain, true},
    {"SPFLANGER3LIB.DLL", Flanger3RizudUdivMain, true},
    {"SPSHIFT1LIB.DLL", ShiftRizudUdivMain, true},
    {"SPCHORUS1LIB.DLL", ChorusRizudUdivMain, true},
    {"SPECHODELAY1LIB.DLL", EchoDelayRizudUdivMain, true},
    {"SPPHASER1LIB.DLL", PhaserRizudUdivMain, false},
    {"SPMULTIDELAY1LIB.DLL", MultiDelayRizudUdivMain, true},
    {"SPFFTFILTER1LIB.DLL", UniversalFFTRizudUdivMain, true},
    {"FFTTest1.Dll", FFTVocoderRizudUdivMain, false},
    {"SPVOCODER1LIB.DLL", FFTVocoderRizudUdivMain, false},
    {"SPFFT16BANDEQ1LIB.DLL", SixteenBandEQRizudUdivMain, true},
    {"SPFFTPITCHSCALE1LIB.DLL", PitchscaleRizudUdivMain, false},
    {"SP16BANDVOCODER1.DLL", SixteenBandVocoderRizudUdivMain, false},
    {"SPEQVOCODER1XLIB.DLL", EQVocoderRizudUdivMain, false},
    {"SPCONVOLUTION1LIB.DLL", ConvolutionRizudUdivMain, false},
    {"SPCHORUS3LIB.DLL", Chorus3RizudUdivMain, true},
    {"SPCHORUS2LIB.DLL", Chorus2RizudUdivMain, true},
    {"SPPITCHSHIFT1LIB.DLL", PitchShiftRizudUdivMain, true},
    {"SPPITCHSHIFT2LIB.DLL", PitchShift2RizudUdivMain, true},
    {"SPSTKNREV1LIB.DLL", NRevRizudUdivMain, true},
    {"SPUNIVERSALFX1CVVLIB.DLL", UniversalFXRizudUdivMain, true},
});

} // namespace efx

/*
 * Declares the factory functions of the built-in cards and lists them in compile-time tables. A
 * row ties a library name to the factory that builds the card, followed by a display name, a kind
 * and, on some effect rows, a wave editor mark. Effects and sources sit in separate tables, and
 * kCards is built from both, so a row added to either reaches it with no further edit. The tables
 * are inline constexpr, so every source that includes this header shares one copy of each and
 * nothing has to be registered at start-up.
 */
#pragma once

// The built-in effect cards. The rack and the wave editor's effect processing both use them, so
// the family stands below the song and the rack and reaches neither. Cards are known by their
// factories and library names; their classes stay inside their own sources.

#include <array>
#include <string_view>

#include "plugins/card_row.h"

namespace efx {

// The family's folder and test label, as the build names it.
std::string_view FamilyName();

// The factories come before the tables because the rows name them. Each needs a definition inside
// namespace efx with this exact signature; one left in an unnamed namespace would be a different
// function, and the program would fail to link once the tables are used. A declaration alone adds
// no card: it also needs a row in kEffectCards or kSourceCards. std::to_array counts the rows
// itself, so no size has to be changed along with them.
TDSPPLuginX** DelayRizudUdivMain();
TDSPPLuginX** UniversalDelayRizudUdivMain();
// Shown as "4TapDelay". A C++ identifier can't start with a digit, so the function spells the
// number out, as the 3, 5 and 16 band cards do.
TDSPPLuginX** FourTapDelayRizudUdivMain();
// Its row leaves out the wave editor mark, unlike the rows of the other reverbs here.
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
// Listed under SPCOMPRESSOR1LIB.DLL, not under a distortion library name, so search by the factory
// to find its row.
TDSPPLuginX** CDistortionRizudUdivMain();
TDSPPLuginX** Reverb2RizudUdivMain();
TDSPPLuginX** PRCRevRizudUdivMain();
TDSPPLuginX** QVReverbRizudUdivMain();
TDSPPLuginX** XVerbRizudUdivMain();
TDSPPLuginX** ModVerbRizudUdivMain();
TDSPPLuginX** MultiFilterRizudUdivMain();
TDSPPLuginX** MultiShaperRizudUdivMain();
// Another row whose library name differs from its card name: SPRKFILTER1LIB.DLL gives
// "AnalogFilter".
TDSPPLuginX** AnalogFilterRizudUdivMain();
TDSPPLuginX** ThreeBandEQRizudUdivMain();
TDSPPLuginX** FiveBandEQRizudUdivMain();
TDSPPLuginX** MultiplexerRizudUdivMain();
TDSPPLuginX** BWFilterRizudUdivMain();
// The three RezFilter cards have separate factories and rows, and none of the three rows carries
// the wave editor mark, while BWFilter's does.
TDSPPLuginX** RezFilter1RizudUdivMain();
TDSPPLuginX** RezFilter2RizudUdivMain();
TDSPPLuginX** RezFilter3RizudUdivMain();
TDSPPLuginX** FlangerRizudUdivMain();
TDSPPLuginX** Flanger2RizudUdivMain();
TDSPPLuginX** Flanger3RizudUdivMain();
TDSPPLuginX** ShiftRizudUdivMain();
TDSPPLuginX** ChorusRizudUdivMain();
// Makes a new card on every call and returns the handle taken from that object. It keeps no
// pointer of its own, so two calls give two independent cards, each with its own delay lines, and
// the returned handle is the caller's only way to reach the card.
TDSPPLuginX** EchoDelayRizudUdivMain();
// Unmarked for the wave editor, although PhaserX is marked; the mark is set row by row and doesn't
// follow from the type of effect.
TDSPPLuginX** PhaserRizudUdivMain();
TDSPPLuginX** MultiDelayRizudUdivMain();
TDSPPLuginX** UniversalFFTRizudUdivMain();
// The one factory with two rows: "FFTTest1.Dll" and "SPVOCODER1LIB.DLL" both lead here. The first
// has an empty display name and the second is "Vocoder", so a factory doesn't identify a single
// row, and code that shows names has to expect an empty one.
TDSPPLuginX** FFTVocoderRizudUdivMain();
TDSPPLuginX** SixteenBandEQRizudUdivMain();
TDSPPLuginX** PitchscaleRizudUdivMain();
TDSPPLuginX** SixteenBandVocoderRizudUdivMain();
TDSPPLuginX** EQVocoderRizudUdivMain();
TDSPPLuginX** ConvolutionRizudUdivMain();
// Chorus3 stands before Chorus2 here and in the table alike.
TDSPPLuginX** Chorus3RizudUdivMain();
TDSPPLuginX** Chorus2RizudUdivMain();
TDSPPLuginX** PitchShiftRizudUdivMain();
TDSPPLuginX** PitchShift2RizudUdivMain();
TDSPPLuginX** NRevRizudUdivMain();
// Declared among the effects but listed in kSourceCards with the instrument kind, so a walk over
// kEffectCards alone doesn't meet it.
TDSPPLuginX** SoundInRizudUdivMain();
TDSPPLuginX** UniversalFXRizudUdivMain();
// This factory and the next belong to kSourceCards too. Their rows have the instrument kind and no
// wave editor mark.
TDSPPLuginX** AudioChannelRizudUdivMain();
TDSPPLuginX** WavedrumRizudUdivMain();

using EffectCardRow = cards::CardRow;

// The effect cards, the ones the wave editor may process a file with marked.
inline constexpr auto kEffectCards = std::to_array<cards::CardRow>({
    {"SPDELAY2LIB.DLL", DelayRizudUdivMain, "Delay", cards::kKindEffect, true},
    {"SPDELAY1LIB.DLL", UniversalDelayRizudUdivMain, "Universal Delay", cards::kKindEffect, true},
    {"SPDELAY4TAP1LIB.DLL", FourTapDelayRizudUdivMain, "4TapDelay", cards::kKindEffect, true},
    {"SPFREEVERB1LIB.DLL", FreeverbRizudUdivMain, "Freeverb", cards::kKindEffect},
    {"REVERBX_VER1GFX.DLL", ReverbXRizudUdivMain, "ReverbX", cards::kKindEffect, true},
    {"CHORUSX_VER1GFX.DLL", ChorusXRizudUdivMain, "ChorusX", cards::kKindEffect, true},
    {"PHASERX_VER1GFX.DLL", PhaserXRizudUdivMain, "PhaserX", cards::kKindEffect, true},
    {"SPSURROUND1LIB.DLL", SurroundRizudUdivMain, "Surround", cards::kKindEffect, true},
    {"SPREVERB1LIB.DLL", ReverbRizudUdivMain, "Reverb", cards::kKindEffect, true},
    {"SPAMPMOD1LIB.DLL", AmpModRizudUdivMain, "AmpMod", cards::kKindEffect, true},
    {"SPPANMOD1LIB.DLL", PanModRizudUdivMain, "PanMod", cards::kKindEffect, true},
    {"SPDISTORSION1LIB.DLL", DistortionRizudUdivMain, "Distortion", cards::kKindEffect, true},
    {"SPDISTORSION2LIB.DLL", Distortion2RizudUdivMain, "Distortion2", cards::kKindEffect, true},
    {"SPCOMPRESSOR1LIB.DLL", CDistortionRizudUdivMain, "CDistortion", cards::kKindEffect},
    {"SPREVERB2LIB.DLL", Reverb2RizudUdivMain, "Reverb2", cards::kKindEffect, true},
    {"SPSTKPRCREV1LIB.DLL", PRCRevRizudUdivMain, "PRCRev", cards::kKindEffect, true},
    {"SPQVREVERB1VX14.DLL", QVReverbRizudUdivMain, "QVReverb", cards::kKindEffect, true},
    {"SPXVERB1LIB.DLL", XVerbRizudUdivMain, "XVerb", cards::kKindEffect, true},
    {"SPMODVERB1LIB.DLL", ModVerbRizudUdivMain, "ModVerb", cards::kKindEffect, true},
    {"SPMULTIFILTER1LIB.DLL", MultiFilterRizudUdivMain, "MultiFilter", cards::kKindEffect, true},
    {"SPMULTISHAPER1LIB.DLL", MultiShaperRizudUdivMain, "MultiShaper", cards::kKindEffect, true},
    {"SPRKFILTER1LIB.DLL", AnalogFilterRizudUdivMain, "AnalogFilter", cards::kKindEffect, true},
    {"SP3BANDEQ1LIB.DLL", ThreeBandEQRizudUdivMain, "3BandEQ", cards::kKindEffect, true},
    {"SP5BANDEQ1LIB.DLL", FiveBandEQRizudUdivMain, "5BandEQ", cards::kKindEffect, true},
    {"SPMULTIPLEXER1LIB.DLL", MultiplexerRizudUdivMain, "Multiplexer", cards::kKindEffect},
    {"SPBWFILTER1LIB.DLL", BWFilterRizudUdivMain, "BWFilter", cards::kKindEffect, true},
    {"SPREZFILTER1LIB.DLL", RezFilter1RizudUdivMain, "RezFilter1", cards::kKindEffect},
    {"SPREZFILTER2LIB.DLL", RezFilter2RizudUdivMain, "RezFilter2", cards::kKindEffect},
    {"SPREZFILTER3LIB.DLL", RezFilter3RizudUdivMain, "RezFilter3", cards::kKindEffect},
    {"SPFLANGER1LIB.DLL", FlangerRizudUdivMain, "Flanger", cards::kKindEffect, true},
    {"SPFLANGER2LIB.DLL", Flanger2RizudUdivMain, "Flanger2", cards::kKindEffect, true},
    {"SPFLANGER3LIB.DLL", Flanger3RizudUdivMain, "Flanger3", cards::kKindEffect, true},
    {"SPSHIFT1LIB.DLL", ShiftRizudUdivMain, "Shift", cards::kKindEffect, true},
    {"SPCHORUS1LIB.DLL", ChorusRizudUdivMain, "Chorus", cards::kKindEffect, true},
    {"SPECHODELAY1LIB.DLL", EchoDelayRizudUdivMain, "EchoDelay", cards::kKindEffect, true},
    {"SPPHASER1LIB.DLL", PhaserRizudUdivMain, "Phaser", cards::kKindEffect},
    {"SPMULTIDELAY1LIB.DLL", MultiDelayRizudUdivMain, "MultiDelay", cards::kKindEffect, true},
    {"SPFFTFILTER1LIB.DLL", UniversalFFTRizudUdivMain, "Universal FFT", cards::kKindEffect, true},
    {"FFTTest1.Dll", FFTVocoderRizudUdivMain, "", cards::kKindEffect},
    {"SPVOCODER1LIB.DLL", FFTVocoderRizudUdivMain, "Vocoder", cards::kKindEffect},
    {"SPFFT16BANDEQ1LIB.DLL", SixteenBandEQRizudUdivMain, "16BandEQ", cards::kKindEffect, true},
    {"SPFFTPITCHSCALE1LIB.DLL", PitchscaleRizudUdivMain, "Pitchscale", cards::kKindEffect},
    {"SP16BANDVOCODER1.DLL", SixteenBandVocoderRizudUdivMain, "16bandVocoder", cards::kKindEffect},
    {"SPEQVOCODER1XLIB.DLL", EQVocoderRizudUdivMain, "EQVocoder", cards::kKindEffect},
    {"SPCONVOLUTION1LIB.DLL", ConvolutionRizudUdivMain, "Convolution", cards::kKindEffect},
    {"SPCHORUS3LIB.DLL", Chorus3RizudUdivMain, "Chorus3", cards::kKindEffect, true},
    {"SPCHORUS2LIB.DLL", Chorus2RizudUdivMain, "Chorus2", cards::kKindEffect, true},
    {"SPPITCHSHIFT1LIB.DLL", PitchShiftRizudUdivMain, "PitchShift", cards::kKindEffect, true},
    {"SPPITCHSHIFT2LIB.DLL", PitchShift2RizudUdivMain, "PitchShift2", cards::kKindEffect, true},
    {"SPSTKNREV1LIB.DLL", NRevRizudUdivMain, "NRev", cards::kKindEffect, true},
    {"SPUNIVERSALFX1CVVLIB.DLL", UniversalFXRizudUdivMain, "Universal FX", cards::kKindEffect, true},
});

// The family's cards that play as sources: audio channels and the drum strips.
inline constexpr auto kSourceCards = std::to_array<cards::CardRow>({
    {"SPAUDIOCHANNEL1CVVLIB.DLL", AudioChannelRizudUdivMain, "Audio Channel", cards::kKindInstrument},
    {"SPWAVEDRUM1CVVLIB.DLL", WavedrumRizudUdivMain, "Wavedrum", cards::kKindInstrument},
    {"SPSOUNDINCARD1LIB.DLL", SoundInRizudUdivMain, "SoundIn", cards::kKindInstrument},
});

// Every card of the family.
inline constexpr auto kCards = cards::JoinCardRows(kEffectCards, kSourceCards);

} // namespace efx

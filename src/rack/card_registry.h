#pragma once

// The built-in cards by library name: the name a rack file or menu stores selects a factory.
// One explicit table; a card family that is not built yet has no factory and is refused.

#include <array>
#include <string_view>

#include "cards/effects/effect_family.h"
#include "cards/instruments/instruments_family.h"
#include "cards/midi/midi_family.h"
#include "cards/mono/mono_family.h"
#include "cards/pam/pam_family.h"
#include "cards/physical/physical_family.h"
#include "cards/zrp/zrp_family.h"
#include "rack/audio_card_factory.h"
#include "sampler/sampler_family.h"
#include "structure/design_card_factory.h"

class TDSPPLuginX;

namespace rack {

using CardFactory = TDSPPLuginX** (*)();

struct RegistryRow {
    std::string_view Name;
    CardFactory Factory;
};

inline constexpr std::string_view kMasterLibraryName = "SPMASTERCARDLIB.DLL";
inline constexpr std::string_view kDesignLibraryName = "SPSCDESIGN1LIB.DLL";
inline constexpr std::string_view kSamplerLibraryName = "ZRPSAMPLERCARDLIB.DLL";
// The card that plays audio files and takes the input of armed audio tracks.
inline constexpr std::string_view kAudioCardLibraryName = "SPAUDIOCARD1LIB.DLL";
// Older racks name the master by this file name; a second master is refused.
inline constexpr std::string_view kOldMasterName = "master.dll";

// Each row: the library name, its factory, and the factory and class the card family provides.
inline constexpr auto kRegistry = std::to_array<RegistryRow>({
    {"ZRPSAMPLERCARDLIB.DLL", smp::Sampler1RizudUdivMain},          // Sampler1RizudUdivMain: TMirageBase
    {"VORNSPMELODRUM_X5002.DLL", smp::MelodrumRizudUdivMain},       // MelodrumRizudUdivMain: TMelodrum
    {"SPRX451_VER1XYZ.DLL", mono::RX451RizudUdivMain},              // RX451RizudUdivMain: TRX451
    {"SPEFM3_VER1XYZ.DLL", mono::EFM3RizudUdivMain},                // EFM3RizudUdivMain: TEFM3
    {"SPEFM2_VER1XYZ.DLL", mono::EFM2RizudUdivMain},                // EFM2RizudUdivMain: TEFM2
    {"SPEFM1_VER1XYZ.DLL", mono::EFM1RizudUdivMain},                // EFM1RizudUdivMain: TEFM1
    {"SPVELMORA_VER1XYZ.DLL", mono::VelmoraRizudUdivMain},          // VelmoraRizudUdivMain: TVelmora
    {"SPVELMORA20_VER1XYZ.DLL", mono::Velmora20RizudUdivMain},      // Velmora20RizudUdivMain: TVelmora20
    {"SPTIMBREL_VER1XYZ.DLL", mono::TimbrelRizudUdivMain},          // TimbrelRizudUdivMain: TTimbrel
    {"SPTIMBREL2_VER1XYZ.DLL", mono::Timbrel2RizudUdivMain},        // Timbrel2RizudUdivMain: TTimbrel2
    {"SPREVERB1LIB.DLL", efx::ReverbRizudUdivMain},                 // ReverbRizudUdivMain: TRizudUdivEffect
    {"SPFREEVERB1LIB.DLL", efx::FreeverbRizudUdivMain},             // FreeverbRizudUdivMain: TSCReverb3
    {"SPUNIVERSALFX1CVVLIB.DLL", efx::UniversalFXRizudUdivMain},    // UniversalFXRizudUdivMain: TUniversalFX
    {"SPAUDIOCHANNEL1CVVLIB.DLL", efx::AudioChannelRizudUdivMain},  // AudioChannelRizudUdivMain: TAudioChannelX
    {"SPWAVEDRUM1CVVLIB.DLL", efx::WavedrumRizudUdivMain},          // WavedrumRizudUdivMain: TWavedrum
    {"SPSTEPSEQUENCERCVV3LIB.DLL", mcard::MIDIModRizudUdivMain},    // MIDIModRizudUdivMain: TMidiMod
    {"MIDIARPX_VER1XYZ.DLL", mcard::MIDIRiffRizudUdivMain},         // MIDIRiffRizudUdivMain: TMIDIRiff
    {"MIDIARPGEN_VER1XYZ.DLL", mcard::MIDIArpRizudUdivMain},        // MIDIArpRizudUdivMain: TMIDIArpGen
    {"SPKESTREL2CVV1LIB.DLL", smp::Kestrel2RizudUdivMain},          // Kestrel2RizudUdivMain: TKestrel2
    {"SPMIRAGECVV1LIB.DLL", smp::MirageRizudUdivMain},              // MirageRizudUdivMain: TMirage
    {"SPLAUREL1LIB_XVXCC.DLL", mono::RX862RizudUdivMain},           // RX862RizudUdivMain: TRX862
    {"REVERBX_VER1GFX.DLL", efx::ReverbXRizudUdivMain},             // ReverbXRizudUdivMain: TReverbX
    {"CHORUSX_VER1GFX.DLL", efx::ChorusXRizudUdivMain},             // ChorusXRizudUdivMain: TChorusX
    {"PHASERX_VER1GFX.DLL", efx::PhaserXRizudUdivMain},             // PhaserXRizudUdivMain: TPhaserX
    {"SPECHODELAY1LIB.DLL", efx::EchoDelayRizudUdivMain},           // EchoDelayRizudUdivMain: TRizudUdivEffect
    {"SPMULTIDELAY1LIB.DLL", efx::MultiDelayRizudUdivMain},         // MultiDelayRizudUdivMain: TRizudUdivEffect
    {"SPMULTIFILTER1LIB.DLL", efx::MultiFilterRizudUdivMain},       // MultiFilterRizudUdivMain: TRizudUdivEffect
    {"SPMULTISHAPER1LIB.DLL", efx::MultiShaperRizudUdivMain},       // MultiShaperRizudUdivMain: TRizudUdivEffect
    {"SPDELAY1LIB.DLL", efx::UniversalDelayRizudUdivMain},          // UniversalDelayRizudUdivMain: TUniversalDelay
    {"SPREVERB2LIB.DLL", efx::Reverb2RizudUdivMain},                // Reverb2RizudUdivMain: TSCReverb2
    {"SPXVERB1LIB.DLL", efx::XVerbRizudUdivMain},                   // XVerbRizudUdivMain: TSCReverb3
    {"SPMODVERB1LIB.DLL", efx::ModVerbRizudUdivMain},               // ModVerbRizudUdivMain: TSCReverb3
    {"SPSURROUND1LIB.DLL", efx::SurroundRizudUdivMain},             // SurroundRizudUdivMain: TRizudUdivEffect
    {"SPDELAY2LIB.DLL", efx::DelayRizudUdivMain},                   // DelayRizudUdivMain: TRizudUdivEffect
    {"SPDISTORSION1LIB.DLL", efx::DistortionRizudUdivMain},         // DistortionRizudUdivMain: TRizudUdivEffect
    {"SPFLANGER1LIB.DLL", efx::FlangerRizudUdivMain},               // FlangerRizudUdivMain: TRizudUdivEffect
    {"SPFLANGER2LIB.DLL", efx::Flanger2RizudUdivMain},              // Flanger2RizudUdivMain: TRizudUdivEffect
    {"SPFLANGER3LIB.DLL", efx::Flanger3RizudUdivMain},              // Flanger3RizudUdivMain: TRizudUdivEffect
    {"SPRKFILTER1LIB.DLL", efx::AnalogFilterRizudUdivMain},         // AnalogFilterRizudUdivMain: TRizudUdivEffect
    {"SPSCDESIGN1LIB.DLL", RizudUdivDesignMain},                    // RizudUdivDesignMain: TRizudUdivDesignHost
    {"SPSUPERFM1LIB.DLL", mono::FMSynthRizudUdivMain},              // FMSynthRizudUdivMain: TRizudUdivInstrument
    {"SPUNIVERSALLIBXCV.DLL", pam::UniversalRizudUdivMain},         // UniversalRizudUdivMain: TPAMSynth
    {"SPHIHAT1LIB.DLL", mono::HiHatRizudUdivMain},                  // HiHatRizudUdivMain: TRizudUdivInstrument
    {"SPPULSEDRUMSYNTH1LIB.DLL", mono::DUrezAvidaRizudUdivMain},    // DUrezAvidaRizudUdivMain: TDUrezAvida
    {"SP3BANDEQ1LIB.DLL", efx::ThreeBandEQRizudUdivMain},           // ThreeBandEQRizudUdivMain: TRizudUdivEffect
    {"SP5BANDEQ1LIB.DLL", efx::FiveBandEQRizudUdivMain},            // FiveBandEQRizudUdivMain: TRizudUdivEffect
    {"SPMULTIPLEXER1LIB.DLL", efx::MultiplexerRizudUdivMain},       // MultiplexerRizudUdivMain: TRizudUdivEffect
    {"SPPANMOD1LIB.DLL", efx::PanModRizudUdivMain},                 // PanModRizudUdivMain: TRizudUdivEffect
    {"SPAMPMOD1LIB.DLL", efx::AmpModRizudUdivMain},                 // AmpModRizudUdivMain: TRizudUdivEffect
    {"SPDISTORSION2LIB.DLL", efx::Distortion2RizudUdivMain},        // Distortion2RizudUdivMain: TRizudUdivEffect
    {"SPSYNTH6LIB.DLL", inst::SPSynth6RizudUdivMain},               // SPSynth6RizudUdivMain: TSCInstr6Osc
    {"ZRPSYNTH6LIB.DLL", inst::ZRPSynth6RizudUdivMain},             // ZRPSynth6RizudUdivMain: TZRPSynth6
    {"SPFMSYNTH6LIB.DLL", inst::SPFMSynth6RizudUdivMain},           // SPFMSynth6RizudUdivMain: TSPFMSynth6
    {"SPSYNTH3LIB.DLL", inst::SPSynth3RizudUdivMain},               // SPSynth3RizudUdivMain: TSCInstr3Osc
    {"ZRPSYNTH3LIB.DLL", inst::ZRPSynth3RizudUdivMain},             // ZRPSynth3RizudUdivMain: TZRPSynth3
    {"SPSYNTH2LIB.DLL", inst::SPSynth2RizudUdivMain},               // SPSynth2RizudUdivMain: TSCInstr2Osc
    {"SPSOLANO1FXVXDAZW.DLL", inst::Solano1RizudUdivMain},          // Solano1RizudUdivMain: TSolano1
    {"SPSOLANO2FXVXDAZW.DLL", inst::Solano2RizudUdivMain},          // Solano2RizudUdivMain: TSolano2
    {"SPSOLANO3FXVXDAZW.DLL", inst::Solano3RizudUdivMain},          // Solano3RizudUdivMain: TSolano3
    {"SPSOLANO6FXVXDAZW.DLL", inst::Solano6RizudUdivMain},          // Solano6RizudUdivMain: TSolano6
    {"ZRPSYNTH2LIB.DLL", inst::ZRPSynth2RizudUdivMain},             // ZRPSynth2RizudUdivMain: TZRPSynth2
    {"ZRPSYNTHDIST1LIB.DLL", inst::VadeDadivRizudUdivMain},         // VadeDadivRizudUdivMain: TZRPSynth1
    {"SPSYNTH1LIB.DLL", inst::SPSynth1RizudUdivMain},               // SPSynth1RizudUdivMain: TSCInstr1Osc
    {"ZRPLITESYNTH1LIB.DLL", inst::BSynthRizudUdivMain},            // BSynthRizudUdivMain: TRizudUdivInstrument
    {"ZRPMONOSYNTH1LIB.DLL", mono::MonoSynthRizudUdivMain},         // MonoSynthRizudUdivMain: TMonoSynth1
    {"ZRPMONOFMSYNTH1LIB.DLL", mono::MonoFMRizudUdivMain},          // MonoFMRizudUdivMain: TMonoSynth1
    {"SPSABLETLIBXVXABC.DLL", zrp::SabletRizudUdivMain},            // SabletRizudUdivMain: TRizudUdivInstrument
    {"SPGRENDELLIBXVXABC.DLL", zrp::GrendelRizudUdivMain},          // GrendelRizudUdivMain: TRizudUdivInstrument
    {"SPCOBALTFM6LIBXVXABC.DLL", zrp::CobaltFMRizudUdivMain},       // CobaltFMRizudUdivMain: TSPFMSynth6
    {"ZRPMONOKICK1LIB.DLL", mono::MonoKickRizudUdivMain},           // MonoKickRizudUdivMain: TMonoSynth1
    {"ZRPMONONOISE1LIB.DLL", mono::MonoNoiseRizudUdivMain},         // MonoNoiseRizudUdivMain: TMonoSynth1
    {"ZRPMONONOISE2LIB.DLL", mono::MonoNoise2RizudUdivMain},        // MonoNoise2RizudUdivMain: TMonoSynth1
    {"ZRPSYNTH1LIB.DLL", inst::Solano1RizudUdivMain},               // Solano1RizudUdivMain: TSolano1
    {"SPREZFILTER1LIB.DLL", efx::RezFilter1RizudUdivMain},          // RezFilter1RizudUdivMain: TRizudUdivEffect
    {"SPBWFILTER1LIB.DLL", efx::BWFilterRizudUdivMain},             // BWFilterRizudUdivMain: TSCReverb3
    {"SPREZFILTER2LIB.DLL", efx::RezFilter2RizudUdivMain},          // RezFilter2RizudUdivMain: TRizudUdivEffect
    {"SPREZFILTER3LIB.DLL", efx::RezFilter3RizudUdivMain},          // RezFilter3RizudUdivMain: TRizudUdivEffect
    {"SPCOMPRESSOR1LIB.DLL", efx::CDistortionRizudUdivMain},        // CDistortionRizudUdivMain: TRizudUdivEffect
    {"SPAUDIOCARD1LIB.DLL", rack::AudioCardRizudUdivMain},          // AudioCardRizudUdivMain: TAudioCard
    {"SPSOUNDINCARD1LIB.DLL", efx::SoundInRizudUdivMain},           // SoundInRizudUdivMain: TSoundInCard
    {"SPDELAY4TAP1LIB.DLL", efx::FourTapDelayRizudUdivMain},        // FourTapDelayRizudUdivMain: TRizudUdivEffect
    {"TestingLib.Dll", mono::EFM3RizudUdivMain},                    // EFM3RizudUdivMain: TEFM3
    {"ZRPSAMPLERCARD2LIB.DLL", smp::Sampler2RizudUdivMain},         // Sampler2RizudUdivMain: TRizudUdivInstrument
    {"ZRPSAMPLERCARD3LIB.DLL", smp::WaveSynthRizudUdivMain},        // WaveSynthRizudUdivMain: TRizudUdivInstrument
    {"FFTTest1.Dll", efx::FFTVocoderRizudUdivMain},                 // FFTVocoderRizudUdivMain: TFX_FFTVocoder1
    {"SPVOCODER1LIB.DLL", efx::FFTVocoderRizudUdivMain},            // FFTVocoderRizudUdivMain: TFX_FFTVocoder1
    {"SPFFT16BANDEQ1LIB.DLL", efx::SixteenBandEQRizudUdivMain},     // SixteenBandEQRizudUdivMain: TRizudUdivEffect
    {"SPFFTFILTER1LIB.DLL", efx::UniversalFFTRizudUdivMain},        // UniversalFFTRizudUdivMain: TUniversalFFT
    {"SP16BANDVOCODER1.DLL", efx::SixteenBandVocoderRizudUdivMain}, // SixteenBandVocoderRizudUdivMain: TRizudUdivEffect
    {"SPEQVOCODER1XLIB.DLL", efx::EQVocoderRizudUdivMain},          // EQVocoderRizudUdivMain: TRizudUdivEffect
    {"SPCONVOLUTION1LIB.DLL", efx::ConvolutionRizudUdivMain},       // ConvolutionRizudUdivMain: TRizudUdivEffect
    {"UCFMSYNTH1LIB.DLL", zrp::VURorarRizudUdivMain},               // VURorarRizudUdivMain: TZRPSynth3
    {"SPQVFMSYNTH1LIBXVX.DLL", inst::QVFMSynthRizudUdivMain},       // QVFMSynthRizudUdivMain: TRizudUdivInstrument
    {"SPQVFMSYNTH2LIBXVX.DLL", inst::QVFMSynth2RizudUdivMain},      // QVFMSynth2RizudUdivMain: TRizudUdivInstrument
    {"SPSTKPRCREV1LIB.DLL", efx::PRCRevRizudUdivMain},              // PRCRevRizudUdivMain: TRizudUdivEffect
    {"SPSTKNREV1LIB.DLL", efx::NRevRizudUdivMain},                  // NRevRizudUdivMain: TRizudUdivEffect
    {"SPQVREVERB1VX14.DLL", efx::QVReverbRizudUdivMain},            // QVReverbRizudUdivMain: TRizudUdivEffect
    {"SPWOODWIND1LIB.DLL", physical::ClarinetRizudUdivMain},        // ClarinetRizudUdivMain: TRizudUdivInstrument
    {"SPCLARINET1LIB.DLL", physical::ClarinetRizudUdivMain},        // ClarinetRizudUdivMain: TRizudUdivInstrument
    {"SPBRASS1LIB.DLL", physical::BrassRizudUdivMain},              // BrassRizudUdivMain: TRizudUdivInstrument
    {"SPWOODWIND2LIB.DLL", physical::FluteRizudUdivMain},           // FluteRizudUdivMain: TRizudUdivInstrument
    {"SPPLUCKEDSTRING2LIB.DLL", physical::StifKarpRizudUdivMain},   // StifKarpRizudUdivMain: TRizudUdivInstrument
    {"SPPLUCKEDSTRING1LIB.DLL", physical::PluckedRizudUdivMain},    // PluckedRizudUdivMain: TRizudUdivInstrument
    {"SPHSYNTH2LIB.DLL", inst::HSynth2RizudUdivMain},               // HSynth2RizudUdivMain: TRizudUdivInstrument
    {"SPSTRING1LIB.DLL", inst::VStringSynthRizudUdivMain},          // VStringSynthRizudUdivMain: TVStringSynth
    {"SPTUBE1LIB.DLL", mono::TubeRizudUdivMain},                    // TubeRizudUdivMain: TRizudUdivInstrument
    {"SPARPEGGIATORLIBXVX.DLL", mcard::ArpeggiatorRizudUdivMain},   // ArpeggiatorRizudUdivMain: TArpeggiatorPlugin
    {"SPMIDIINLIBXVX.DLL", mcard::MIDIInRizudUdivMain},             // MIDIInRizudUdivMain: TMidiIn
    {"SPMIDIROUTERLIBXVX.DLL", mcard::MIDIRouterRizudUdivMain},     // MIDIRouterRizudUdivMain: TMidiRouter
    {"MIDISPLIT_VER1XYZ.DLL", mcard::MIDIKeySplitRizudUdivMain},    // MIDIKeySplitRizudUdivMain: TMIDIKeySplit
    {"MIDICHANSPLIT_VER1XYZ.DLL", mcard::MIDIChanSplitRizudUdivMain}, // MIDIChanSplitRizudUdivMain: TMIDIChanSplit
    {"SPMULTISTRING1LIB.DLL", inst::MultistringRizudUdivMain},        // MultistringRizudUdivMain: TRizudUdivInstrument
    {"SPPHASER1LIB.DLL", efx::PhaserRizudUdivMain},                   // PhaserRizudUdivMain: TRizudUdivEffect
    {"SPPITCHSHIFT1LIB.DLL", efx::PitchShiftRizudUdivMain},           // PitchShiftRizudUdivMain: TRizudUdivEffect
    {"SPPITCHSHIFT2LIB.DLL", efx::PitchShift2RizudUdivMain},          // PitchShift2RizudUdivMain: TRizudUdivEffect
    {"SPFFTPITCHSCALE1LIB.DLL", efx::PitchscaleRizudUdivMain},        // PitchscaleRizudUdivMain: TRizudUdivEffect
    {"SPCHORUS1LIB.DLL", efx::ChorusRizudUdivMain},                   // ChorusRizudUdivMain: TRizudUdivEffect
    {"SPSHIFT1LIB.DLL", efx::ShiftRizudUdivMain},                     // ShiftRizudUdivMain: TRizudUdivEffect
    {"SPCHORUS2LIB.DLL", efx::Chorus2RizudUdivMain},                  // Chorus2RizudUdivMain: TRizudUdivEffect
    {"SPCHORUS3LIB.DLL", efx::Chorus3RizudUdivMain},                  // Chorus3RizudUdivMain: TRizudUdivEffect
    {"SPWURLITZER1LIB.DLL", physical::WurlitzerRizudUdivMain},        // WurlitzerRizudUdivMain: TRizudUdivInstrument
    {"SPRHODES1LIB.DLL", physical::RhodesFMRizudUdivMain},            // RhodesFMRizudUdivMain: TRizudUdivInstrument
    {"SPFMVOICES1LIB.DLL", physical::FMVoicesRizudUdivMain},          // FMVoicesRizudUdivMain: TRizudUdivInstrument
    {"SPSITAR1LIB.DLL", physical::SitarRizudUdivMain},                // SitarRizudUdivMain: TRizudUdivInstrument
    {"SPSAXOFONY1LIB.DLL", physical::SaxofonyRizudUdivMain},          // SaxofonyRizudUdivMain: TRizudUdivInstrument
    {"SPBOWED1LIB.DLL", physical::BowedRizudUdivMain},                // BowedRizudUdivMain: TRizudUdivInstrument
    {"SPHEVYMETL1LIB.DLL", physical::FeedbackFMRizudUdivMain},        // FeedbackFMRizudUdivMain: TRizudUdivInstrument
    {"SPPERCFLUT1LIB.DLL", physical::FMFluteRizudUdivMain},           // FMFluteRizudUdivMain: TRizudUdivInstrument
    {"SPMODALBAR1LIB.DLL", physical::ModalBarRizudUdivMain},          // ModalBarRizudUdivMain: TRizudUdivInstrument
    {"SPTUBEBELL1LIB.DLL", physical::FMBellsRizudUdivMain},           // FMBellsRizudUdivMain: TRizudUdivInstrument
    {"SPBLOWHOLE1LIB.DLL", physical::BlowHoleRizudUdivMain},          // BlowHoleRizudUdivMain: TRizudUdivInstrument
    {"SPBLOWBOTL1LIB.DLL", physical::BottleRizudUdivMain},            // BottleRizudUdivMain: TRizudUdivInstrument
    {"SPBEETHREE1LIB.DLL", physical::HammondFMRizudUdivMain},         // HammondFMRizudUdivMain: TRizudUdivInstrument
    {"SPBANDEDWG1LIB.DLL", physical::BandedWGRizudUdivMain},          // BandedWGRizudUdivMain: TRizudUdivInstrument
    {"SPMESH2D1LIB.DLL", physical::Mesh2DRizudUdivMain},              // Mesh2DRizudUdivMain: TRizudUdivInstrument
    {"SPSTKSHAKERS1LIB.DLL", physical::ShakersRizudUdivMain},         // ShakersRizudUdivMain: TRizudUdivInstrument
    {"ZRPTESTCARD1LIB.DLL", zrp::TestCardRizudUdivMain},              // the subtractive family's test card
});

// The file-name part of a name: after the last '/' (or '\' of names stored by older racks).
std::string_view FileNamePart(std::string_view Name);
bool SameNameIgnoringCase(std::string_view A, std::string_view B);
// The row whose name equals the file-name part of Name in any case; null when none.
const RegistryRow* FindRegistryRow(std::string_view Name);

} // namespace rack

#include "cards/pam/pam_synth.h"

#include "cards/pam/pam_param_table.h"
#include "cards/pam/pam_presets.h"
#include "cards/pam/pam_state.h"

#include <algorithm>
#include <bit>

#include "dsp/dsp_oscillator_node.h"
#include "foundation/conversions.h"
#include "foundation/folders.h"
#include "foundation/streams.h"
#include "plugins/card_identity.h"
#include "plugins/menu_items.h"
#include "platform/user_interface.h"
#include "sampler/instrument_player.h"
#include "sampler/sampler.h"
#include "sampler/sampler_banks.h"

namespace pam {

namespace {

constexpr int32_t kVersion = 4112;
constexpr int32_t kEditorHeight = 591;
constexpr int32_t kDefaultVoices = 3;

struct DestRow {
    int16_t Param;
    const char* Name;
};
template <typename E> constexpr int16_t D(E X) { return int16_t(cards::IndexOf(X)); }

// The voice-modulation destinations by name.
enum class Dest : int16_t {
    Pan = 1,
    Gain = 10,
    Pitch = 11,
    Glide = Off(CardParam::GlideTime),
    Env1Attack = 17,
    Env1Decay = 18,
    Env1Sustain = Off(CardParam::Env1Sustain),
    Env1Release = 20,
    Env1ScaleTo = 24,
    Env2Delay = 25,
    Env2Attack = 26,
    Env2Decay = 27,
    Env2Sustain = 28,
    Env2Release = 29,
    Env2ScaleTo = 33,
    Flt1C = 36,
    Flt1Q = 37,
    Flt1B = 38,
    Flt1Env1 = 39,
    Flt1Env2 = 40,
    Flt1LFO1 = 41,
    Flt1LFO2 = 42,
    Flt1LFO3 = 43,
    Flt2C = 46,
    Flt2Q = 47,
    Flt2B = 48,
    Flt2Env1 = 49,
    Flt2Env2 = 50,
    Flt2LFO1 = 51,
    Flt2LFO2 = 52,
    Flt2LFO3 = 53,
    Flt3C = 57,
    Flt3Q = 58,
    Flt3B = 59,
    RFlt3C = 64,
    RFlt3Q = 65,
    RFlt3B = 66,
    Flt4C = 72,
    Flt4Q = 73,
    Flt4B = 74,
    RFlt4C = 79,
    RFlt4Q = 80,
    RFlt4B = 81,
    FFTFltCutoff = Off(CardParam::FFTCutoffL),
    FFTFltCutoffR = Off(CardParam::FFTCutoffL) + 1,
    FFTFltBandwidth = Off(CardParam::FFTBandwidthL),
    FFTFltBandwidthR = Off(CardParam::FFTBandwidthL) + 1,
    FFTFltFrqBase = Off(CardParam::FFTBaseL),
    FFTFltFrqBaseR = Off(CardParam::FFTBaseL) + 1,
    FFTFltFrqRange = Off(CardParam::FFTRangeL),
    FFTFltFrqRangeR = Off(CardParam::FFTRangeL) + 1,
    FFTFltSmooth = Off(CardParam::FFTSmoothL),
    FFTFltSmoothR = Off(CardParam::FFTSmoothR),
    PShiftCrs = Off(CardParam::PitchShiftModeL) + 1,
    PShiftFrq = 129,
    PShiftCrsR = 131,
    PShiftFrqR = Off(CardParam::PitchShiftShiftFrqR),
    LFO1FRQ = 134,
    LFO1Amp = 136,
    LFO2Frq = 138,
    LFO2Amp = 140,
    LFO3Frq = 142,
    LFO3Amp = 144,
    ShapeA = 147,
    PAMFreq = 640,
    GSpeed = Off(CardParam::GlobalSpeed),
    PortaKey = Off(CardParam::PortaKeyAmt),
    PortaVel = Off(CardParam::PortaVelAmt),
    GlidePitchAmt = Off(CardParam::GlidePitchAmt),
    FMAmp = Off(CardParam::FMAmp),
    RMAmp = Off(CardParam::RMAmp),
    SynchAmp = Off(CardParam::SynchAmp),
    RFlt1C = 6493,
    RFlt1Q = 6494,
    RFlt1B = 6495,
    RFlt1Env1 = 6496,
    RFlt1Env2 = 6497,
    RFlt1LFO1 = 6498,
    RFlt1LFO2 = 6499,
    RFlt1LFO3 = 6500,
    RFlt2C = 6503,
    RFlt2Q = 6504,
    RFlt2B = 6505,
    RFlt2Env1 = 6506,
    RFlt2Env2 = 6507,
    RFlt2LFO1 = 6508,
    RFlt2LFO2 = 6509,
    RFlt2LFO3 = 6510,
    RShapeA = 6512,
    Seq1Len = 6718,
    Seq1LenF = 6719,
    Seq1Swing = 6720,
    Seq1Gate = 6721,
    Seq1Lvl = 6722,
    Seq1Pitch = 6724,
    Seq1Glide = 6725,
    Seq1StepLevel = 6735,
    Seq1GateOff = 6736,
    Seq1GateOn = 6738,
    Seq2Len = 6787,
    Seq2LenF = 6788,
    Seq2Swing = 6789,
    Seq2Gate = 6790,
    Seq2Lvl = 6791,
    Seq2Pitch = 6793,
    Seq2Glide = 6794,
    Seq2StepLevel = 6804,
    Seq2GateOff = 6805,
    Seq2GateOn = 6807,
    Env1Speed = 7146,
    Env2Speed = 7147,
    X1 = 7180,
    Y1 = 7183,
    X2 = 7187,
    Y2 = 7190,
    X3 = 7194,
    Y3 = 7197,
    ADX1 = 7202,
    ADY1 = 7205,
    ADX2 = 7210,
    ADY2 = 7213,
    ADX3 = 7218,
    ADY3 = 7221,
};

constexpr DestRow kFilterDests[] = {
    {D(Dest::Flt1C), "Flt1-C"},         {D(Dest::Flt1Q), "Flt1-Q"},         {D(Dest::Flt1B), "F1t1-B"},
    {D(Dest::Flt1Env1), "Flt1-Env1"},   {D(Dest::Flt1Env2), "Flt1-Env2"},   {D(Dest::Flt1LFO1), "Flt1-LFO1"},
    {D(Dest::Flt1LFO2), "Flt1-LFO2"},   {D(Dest::Flt1LFO3), "Flt1-LFO3"},   {D(Dest::RFlt1C), "RFlt1-C"},
    {D(Dest::RFlt1Q), "RFlt1-Q"},       {D(Dest::RFlt1B), "RF1t1-B"},       {D(Dest::RFlt1Env1), "RFlt1-Env1"},
    {D(Dest::RFlt1Env2), "RFlt1-Env2"}, {D(Dest::RFlt1LFO1), "RFlt1-LFO1"}, {D(Dest::RFlt1LFO2), "RFlt1-LFO2"},
    {D(Dest::RFlt1LFO3), "RFlt1-LFO3"}, {D(Dest::Flt2C), "Flt2-C"},         {D(Dest::Flt2Q), "Flt2-Q"},
    {D(Dest::Flt2B), "Flt2-B"},         {D(Dest::Flt2Env1), "Flt2-Env1"},   {D(Dest::Flt2Env2), "Flt2-Env2"},
    {D(Dest::Flt2LFO1), "Flt2-LFO1"},   {D(Dest::Flt2LFO2), "Flt2-LFO2"},   {D(Dest::Flt2LFO3), "Flt2-LFO3"},
    {D(Dest::RFlt2C), "RFlt2-C"},       {D(Dest::RFlt2Q), "RFlt2-Q"},       {D(Dest::RFlt2B), "RFlt2-B"},
    {D(Dest::RFlt2Env1), "RFlt2-Env1"}, {D(Dest::RFlt2Env2), "RFlt2-Env2"}, {D(Dest::RFlt2LFO1), "RFlt2-LFO1"},
    {D(Dest::RFlt2LFO2), "RFlt2-LFO2"}, {D(Dest::RFlt2LFO3), "RFlt2-LFO3"},
};
constexpr DestRow kShapeDests[] = {{D(Dest::ShapeA), "ShapeA"}, {D(Dest::RShapeA), "RShapeA"}};
constexpr DestRow kLfoDests[] = {{D(Dest::LFO1FRQ), "LFO1-FRQ"}, {D(Dest::LFO1Amp), "LFO1-Amp"},
                                 {D(Dest::LFO2Frq), "LFO2-Frq"}, {D(Dest::LFO2Amp), "LFO2-Amp"},
                                 {D(Dest::LFO3Frq), "LFO3-Frq"}, {D(Dest::LFO3Amp), "LFO3-Amp"}};
constexpr DestRow kSeqEnvDests[] = {
    {D(Dest::Seq1Gate), "Seq1Gate"},
    {D(Dest::Seq1Lvl), "Seq1Lvl"},
    {D(Dest::Seq1Pitch), "Seq1Pitch"},
    {D(Dest::Seq2Gate), "Seq2Gate"},
    {D(Dest::Seq2Lvl), "Seq2Lvl"},
    {D(Dest::Seq2Pitch), "Seq2Pitch"},
    {D(Dest::Seq1Len), "Seq1Len"},
    {D(Dest::Seq1LenF), "Seq1LenF"},
    {D(Dest::Seq1Swing), "Seq1Swing"},
    {D(Dest::Seq1Glide), "Seq1Glide"},
    {D(Dest::Seq1GateOn), "Seq1GateOn"},
    {D(Dest::Seq1GateOff), "Seq1GateOff"},
    {D(Dest::Seq1StepLevel), "Seq1StepLevel"},
    {D(Dest::Seq2Len), "Seq2Len"},
    {D(Dest::Seq2LenF), "Seq2LenF"},
    {D(Dest::Seq2Swing), "Seq2Swing"},
    {D(Dest::Seq2Glide), "Seq2Glide"},
    {D(Dest::Seq2GateOn), "Seq2GateOn"},
    {D(Dest::Seq2GateOff), "Seq2GateOff"},
    {D(Dest::Seq2StepLevel), "Seq2StepLevel"},
    {D(Dest::Env1ScaleTo), "Env1ScaleTo"},
    {D(Dest::Env1Speed), "Env1Speed"},
    {D(Dest::Env1Attack), "Env1Attack"},
    {D(Dest::Env1Decay), "Env1Decay"},
    {D(Dest::Env1Sustain), "Env1Sustain"},
    {D(Dest::Env1Release), "Env1Release"},
    {D(Dest::Env2ScaleTo), "Env2ScaleTo"},
    {D(Dest::Env2Speed), "Env2Speed"},
    {D(Dest::Env2Delay), "Env2Delay"},
    {D(Dest::Env2Attack), "Env2Attack"},
    {D(Dest::Env2Decay), "Env2Decay"},
    {D(Dest::Env2Sustain), "Env2Sustain"},
    {D(Dest::Env2Release), "Env2Release"},
};
constexpr DestRow kHead2[] = {{D(Dest::Pitch), "Pitch"},       {D(Dest::Gain), "Gain"},
                              {D(Dest::Glide), "Glide"},       {D(Dest::GlidePitchAmt), "GlidePitchAmt"},
                              {D(Dest::PortaKey), "PortaKey"}, {D(Dest::PortaVel), "PortaVel"},
                              {D(Dest::Pan), "Pan"},           {D(Dest::FMAmp), "FMAmp"},
                              {D(Dest::RMAmp), "RMAmp"},       {D(Dest::SynchAmp), "SynchAmp"}};
constexpr DestRow kFlt34Dests[] = {
    {D(Dest::Flt3C), "Flt3-C"},   {D(Dest::Flt3Q), "Flt3-Q"},   {D(Dest::Flt3B), "Flt3-B"},
    {D(Dest::RFlt3C), "RFlt3-C"}, {D(Dest::RFlt3Q), "RFlt3-Q"}, {D(Dest::RFlt3B), "RFlt3-B"},
    {D(Dest::Flt4C), "Flt4-C"},   {D(Dest::Flt4Q), "Flt4-Q"},   {D(Dest::Flt4B), "Flt4-B"},
    {D(Dest::RFlt4C), "RFlt4-C"}, {D(Dest::RFlt4Q), "RFlt4-Q"}, {D(Dest::RFlt4B), "RFlt4-B"}};
constexpr DestRow kPitchDests2[] = {{D(Dest::PAMFreq), "PAM Freq"},
                                    {D(Dest::PShiftCrs), "PShiftCrs"},
                                    {D(Dest::PShiftFrq), "PShiftFrq"},
                                    {D(Dest::PShiftCrsR), "PShiftCrsR"},
                                    {D(Dest::PShiftFrqR), "PShiftFrqR"}};
constexpr DestRow kFFTDests2[] = {
    {D(Dest::GSpeed), "GSpeed"},
    {D(Dest::FFTFltSmooth), "FFTFltSmooth"},
    {D(Dest::FFTFltSmoothR), "FFTFltSmoothR"},
    {D(Dest::FFTFltCutoff), "FFTFltCutoff"},
    {D(Dest::FFTFltCutoffR), "FFTFltCutoffR"},
    {D(Dest::FFTFltBandwidth), "FFTFltBandwidth"},
    {D(Dest::FFTFltBandwidthR), "FFTFltBandwidthR"},
    {D(Dest::FFTFltFrqBase), "FFTFltFrqBase"},
    {D(Dest::FFTFltFrqBaseR), "FFTFltFrqBaseR"},
    {D(Dest::FFTFltFrqRange), "FFTFltFrqRange"},
    {D(Dest::FFTFltFrqRangeR), "FFTFltFrqRangeR"},
};
constexpr DestRow kXYDests2[] = {{D(Dest::X1), "X1"},     {D(Dest::Y1), "Y1"},     {D(Dest::X2), "X2"},
                                 {D(Dest::Y2), "Y2"},     {D(Dest::X3), "X3"},     {D(Dest::Y3), "Y3"},
                                 {D(Dest::ADX1), "ADX1"}, {D(Dest::ADY1), "ADY1"}, {D(Dest::ADX2), "ADX2"},
                                 {D(Dest::ADY2), "ADY2"}, {D(Dest::ADX3), "ADX3"}, {D(Dest::ADY3), "ADY3"}};
// Per oscillator: the name after the "O"n prefix and the offset from the slot's base.
// Oscillator 1's destinations by name; the other oscillators' follow a block apart.
enum class OscDest : int16_t {
    Amt = OscParamIndex(0, OscOffset::Volume),
    Pan = OscParamIndex(0, OscOffset::Pan),
    Pitch = OscParamIndex(0, OscOffset::Tune),
    Scale = OscParamIndex(0, OscOffset::ScaleTune),
    Delay = OscParamIndex(0, OscOffset::Delay),
    ESpd = OscParamIndex(0, OscOffset::ESpeed),
    PShftCrs = OscParamIndex(0, OscOffset::PitchShiftCoarse),
    PShftFrq = OscParamIndex(0, OscOffset::PitchShiftShiftFrq),
    AudInCrs = OscParamIndex(0, OscOffset::AudioInCoarse),
    AudInFrqT = OscParamIndex(0, OscOffset::AudioInFrqTrack),
    AudInShft = OscParamIndex(0, OscOffset::AudioInShiftFrq),
    Flt1C = OscParamIndex(0, OscOffset::Flt1On) + 2,
    Flt1Q = OscParamIndex(0, OscOffset::Flt1On) + 3,
    Flt1B = OscParamIndex(0, OscOffset::Flt1On) + 4,
    Flt2C = OscParamIndex(0, OscOffset::Flt2On) + 2,
    Flt2Q = OscParamIndex(0, OscOffset::Flt2On) + 3,
    Flt2B = OscParamIndex(0, OscOffset::Flt2On) + 4,
    Flt3C = OscParamIndex(0, OscOffset::Flt3On) + 2,
    Flt3Q = OscParamIndex(0, OscOffset::Flt3On) + 3,
    Flt3B = OscParamIndex(0, OscOffset::Flt3On) + 4,
    Flt4C = OscParamIndex(0, OscOffset::Flt4On) + 2,
    Flt4Q = OscParamIndex(0, OscOffset::Flt4On) + 3,
    Flt4B = OscParamIndex(0, OscOffset::Flt4On) + 4,
    FFTCutoff = OscParamIndex(0, OscOffset::FFTCutoff),
    FFTBandw = OscParamIndex(0, OscOffset::FFTBandwidth),
    FFTFrqBase = OscParamIndex(0, OscOffset::FFTBase),
    FFTFrqRange = OscParamIndex(0, OscOffset::FFTRange),
    FFTSmooth = OscParamIndex(0, OscOffset::FFTSmooth),
    DstGain = OscParamIndex(0, OscOffset::DistGain),
    DstDryWet = OscParamIndex(0, OscOffset::DistDryWet),
    DynPW = OscParamIndex(0, OscOffset::DynVWSPW),
    DynCurve = OscParamIndex(0, OscOffset::DynVWSCurve),
    DynSkew = OscParamIndex(0, OscOffset::DynVWSSkew),
    DynPhase = OscParamIndex(0, OscOffset::DynVWSPhase),
    DynSpeed = OscParamIndex(0, OscOffset::DynVWSSpeed),
    DynLen = OscParamIndex(0, OscOffset::DynVWSLen),
    VWSSpeed = OscParamIndex(0, OscOffset::VWSSpeed),
    VWSReadSpeed = OscParamIndex(0, OscOffset::VWSReadSpeed),
    VWSWaveLen = OscParamIndex(0, OscOffset::VWSWaveLen),
    VWSPitch = OscParamIndex(0, OscOffset::VWSPitch),
    SrcFltC = OscParamIndex(0, OscOffset::SourceFltOn) + 2,
    SrcFltQ = OscParamIndex(0, OscOffset::SourceFltOn) + 3,
    SrcFltB = OscParamIndex(0, OscOffset::SourceFltOn) + 4,
    StrLen = OscParamIndex(0, OscOffset::StringLength),
    StrDamp = OscParamIndex(0, OscOffset::Damp),
    StrFlt1 = OscParamIndex(0, OscOffset::WGFlt1On) + 2,
    StrFlt1C = OscParamIndex(0, OscOffset::WGFlt1On) + 2,
    StrFlt1Q = OscParamIndex(0, OscOffset::WGFlt1On) + 3,
    StrFlt1B = OscParamIndex(0, OscOffset::WGFlt1On) + 4,
    StrFlt2 = OscParamIndex(0, OscOffset::WGFlt2On) + 2,
    StrFlt2C = OscParamIndex(0, OscOffset::WGFlt2On) + 2,
    StrFlt2Q = OscParamIndex(0, OscOffset::WGFlt2On) + 3,
    StrFlt2B = OscParamIndex(0, OscOffset::WGFlt2On) + 4,
    PipeATune = OscParamIndex(0, OscOffset::PipeACoarse),
    PipeBTune = OscParamIndex(0, OscOffset::PipeBCoarse),
    PipeFbkAddOffset = OscParamIndex(0, OscOffset::PipeF2),
    PipeDecay = OscParamIndex(0, OscOffset::PipeFbkDcy),
    PipeDamp = OscParamIndex(0, OscOffset::PipeFbkDamp),
    PipeFlt1C = OscParamIndex(0, OscOffset::PipeFlt1On) + 2,
    PipeFlt1Q = OscParamIndex(0, OscOffset::PipeFlt1On) + 3,
    PipeFlt1B = OscParamIndex(0, OscOffset::PipeFlt1On) + 4,
    PipeFlt2C = OscParamIndex(0, OscOffset::PipeFlt2On) + 2,
    PipeFlt2Q = OscParamIndex(0, OscOffset::PipeFlt2On) + 3,
    PipeFlt2B = OscParamIndex(0, OscOffset::PipeFlt2On) + 4,
    PipeInFlt1C = OscParamIndex(0, OscOffset::PipeInFlt1On) + 2,
    PipeInFlt1Q = OscParamIndex(0, OscOffset::PipeInFlt1On) + 3,
    PipeInFlt1B = OscParamIndex(0, OscOffset::PipeInFlt1On) + 4,
    ImgWaveLen = OscParamIndex(0, OscOffset::ImgWaveLen),
    ImgSpeed = OscParamIndex(0, OscOffset::ImgSpeedCoarse),
    ImgReadSpeed = OscParamIndex(0, OscOffset::ImgReadSpeedCoarse),
    FormantBase = OscParamIndex(0, OscOffset::FormantBaseFrq),
    FormantRange = OscParamIndex(0, OscOffset::FormantRange),
    FormantTrack = OscParamIndex(0, OscOffset::FormantPitch),
    Formant1Tune = OscParamIndex(0, OscOffset::Formant1Tune),
    Formant2Tune = OscParamIndex(0, OscOffset::Formant2Tune),
};

constexpr DestRow kOscDests2[] = {
    {D(OscDest::Pitch), "Pitch"},
    {D(OscDest::Pan), "Pan"},
    {D(OscDest::Amt), "Amt"},
    {D(OscDest::Scale), "Scale"},
    {D(OscDest::ESpd), "ESpd"},
    {D(OscDest::Delay), "-Delay"},
    {D(OscDest::Flt1C), "-Flt1C"},
    {D(OscDest::Flt1Q), "-Flt1Q"},
    {D(OscDest::Flt1B), "-Flt1B"},
    {D(OscDest::Flt2C), "-Flt2C"},
    {D(OscDest::Flt2Q), "-Flt2Q"},
    {D(OscDest::Flt2B), "-Flt2B"},
    {D(OscDest::Flt3C), "-Flt3C"},
    {D(OscDest::Flt3Q), "-Flt3Q"},
    {D(OscDest::Flt3B), "-Flt3B"},
    {D(OscDest::Flt4C), "-Flt4C"},
    {D(OscDest::Flt4Q), "-Flt4Q"},
    {D(OscDest::Flt4B), "-Flt4B"},
    {D(OscDest::SrcFltC), "-SrcFltC"},
    {D(OscDest::SrcFltQ), "-SrcFltQ"},
    {D(OscDest::SrcFltB), "-SrcFltB"},
    {D(OscDest::DstGain), "-DstGain"},
    {D(OscDest::DstDryWet), "-DstDryWet"},
    {D(OscDest::VWSSpeed), "-VWSSpeed"},
    {D(OscDest::VWSReadSpeed), "-VWSReadSpeed"},
    {D(OscDest::VWSWaveLen), "-VWSWaveLen"},
    {D(OscDest::VWSPitch), "-VWSPitch"},
    {D(OscDest::ImgSpeed), "-ImgSpeed"},
    {D(OscDest::ImgReadSpeed), "-ImgReadSpeed"},
    {D(OscDest::ImgWaveLen), "-ImgWaveLen"},
    {D(OscDest::StrFlt1), "-StrFlt1"},
    {D(OscDest::StrFlt2), "-StrFlt2"},
    {D(OscDest::StrDamp), "-StrDamp"},
    {D(OscDest::StrLen), "-StrLen"},
    {D(OscDest::StrFlt1C), "-StrFlt1C"},
    {D(OscDest::StrFlt1Q), "-StrFlt1Q"},
    {D(OscDest::StrFlt1B), "-StrFlt1B"},
    {D(OscDest::StrFlt2C), "-StrFlt2C"},
    {D(OscDest::StrFlt2Q), "-StrFlt2Q"},
    {D(OscDest::StrFlt2B), "-StrFlt2B"},
    {D(OscDest::AudInCrs), "-AudInCrs"},
    {D(OscDest::AudInFrqT), "-AudInFrqT"},
    {D(OscDest::AudInShft), "-AudInShft"},
    {D(OscDest::PShftCrs), "-PShftCrs"},
    {D(OscDest::PShftFrq), "-PShftFrq"},
    {D(OscDest::DynPW), "-DynPW"},
    {D(OscDest::DynCurve), "-DynCurve"},
    {D(OscDest::DynSkew), "-DynSkew"},
    {D(OscDest::DynSpeed), "-DynSpeed"},
    {D(OscDest::DynLen), "-DynLen"},
    {D(OscDest::DynPhase), "-DynPhase"},
    {D(OscDest::Formant1Tune), "-Formant1Tune"},
    {D(OscDest::Formant2Tune), "-Formant2Tune"},
    {D(OscDest::FormantBase), "-Formant Base"},
    {D(OscDest::FormantRange), "-Formant Range"},
    {D(OscDest::FormantTrack), "-Formant Track"},
    {D(OscDest::PipeATune), "-PipeATune"},
    {D(OscDest::PipeBTune), "-PipeBTune"},
    {D(OscDest::PipeDecay), "-PipeDecay"},
    {D(OscDest::PipeDamp), "-PipeDamp"},
    {D(OscDest::PipeFbkAddOffset), "-PipeFbkAddOffset"},
    {D(OscDest::PipeFlt1C), "-PipeFlt1C"},
    {D(OscDest::PipeFlt1Q), "-PipeFlt1Q"},
    {D(OscDest::PipeFlt1B), "-PipeFlt1B"},
    {D(OscDest::PipeFlt2C), "-PipeFlt2C"},
    {D(OscDest::PipeFlt2Q), "-PipeFlt2Q"},
    {D(OscDest::PipeFlt2B), "-PipeFlt2B"},
    {D(OscDest::PipeInFlt1C), "-PipeInFlt1C"},
    {D(OscDest::PipeInFlt1Q), "-PipeInFlt1Q"},
    {D(OscDest::PipeInFlt1B), "-PipeInFlt1B"},
    {D(OscDest::FFTSmooth), "-FFTSmooth"},
    {D(OscDest::FFTCutoff), "-FFTCutoff"},
    {D(OscDest::FFTBandw), "-FFTBandw"},
    {D(OscDest::FFTFrqBase), "-FFTFrqBase"},
    {D(OscDest::FFTFrqRange), "-FFTFrqRange"},
};
// A slot's envelopes: three of 17 rows, then sixteen of 9, each opening with its power, amount and speed.
constexpr int32_t kEnv17Rows = 17, kEnv9Rows = 9, kEnvAmpRow = 1, kEnvSpeedRow = 2;
constexpr const char* kEnv17Names[] = {"Amp", "Pitch", "Cutoff"};
constexpr const char* kEnv9Names[] = {"Flt2",    "Flt3",  "Flt4",  "Pan",    "Mod",      "PAMAmp", "FXSend", "DrySend",
                                      "FmntFrq", "Fmnt1", "Fmnt2", "FXSend", "DistGain", "FFTFlt", "SrcFlt", "Pluck"};

void Add(std::vector<zrp::ModDest>& L, int32_t Param, std::string Name)
{
    L.push_back({int16_t(Param), std::move(Name)});
}

template <size_t N> void AddAll(std::vector<zrp::ModDest>& L, const DestRow (&Rows)[N])
{
    for (const DestRow& d : Rows)
        Add(L, d.Param, d.Name);
}

} // namespace

std::vector<zrp::ModDest> UniversalDests1()
{
    std::vector<zrp::ModDest> l;
    Add(l, D(Dest::Pitch), "Tune");
    Add(l, D(Dest::Gain), "Gain");
    Add(l, D(Dest::Pan), "Pan");
    for (int32_t n = 1; n <= kOscCount; ++n) {
        const int32_t b = (n - 1) * kOscParamStride;
        const std::string p = "Osc" + std::to_string(n);
        Add(l, b + D(OscDest::Pitch), p + "Pitch");
        Add(l, b + D(OscDest::Pan), p + "Pan");
        Add(l, b + D(OscDest::Amt), p + "Amt");
        Add(l, b + D(OscDest::Scale), p + "Scale");
        Add(l, b + D(OscDest::Formant1Tune), p + "Formant1");
        Add(l, b + D(OscDest::Formant2Tune), p + "Formant2");
    }
    AddAll(l, kFilterDests);
    AddAll(l, kShapeDests);
    AddAll(l, kLfoDests);
    AddAll(l, kSeqEnvDests);
    return l;
}

std::vector<zrp::ModDest> UniversalDests2()
{
    std::vector<zrp::ModDest> l;
    AddAll(l, kHead2);
    AddAll(l, kFilterDests);
    AddAll(l, kFlt34Dests);
    AddAll(l, kShapeDests);
    AddAll(l, kPitchDests2);
    AddAll(l, kLfoDests);
    AddAll(l, kSeqEnvDests);
    AddAll(l, kFFTDests2);
    for (int32_t k = 1; k <= 5; ++k) {
        Add(l, Off(CardParam::FFTBand1L) + k - 1, "FFTFltBand" + std::to_string(k));
    }
    for (int32_t k = 1; k <= 5; ++k) {
        Add(l, Off(CardParam::FFTBand1R) + k - 1, "FFTFltBand" + std::to_string(k) + "R");
    }
    Add(l, Off(CardParam::DistGain), "DistGain");
    Add(l, Off(CardParam::DistDryWet), "DistDryWet");
    AddAll(l, kXYDests2);
    for (int32_t n = 1; n <= kOscCount; ++n) {
        const int32_t b = (n - 1) * kOscParamStride;
        const std::string p = "O" + std::to_string(n);
        for (const DestRow& d : kOscDests2)
            Add(l, b + d.Param, p + d.Name);
        for (int32_t k = 1; k <= 5; ++k)
            Add(l, b + OscParamIndex(0, OscOffset::FFTBand1) + k - 1, p + "-FFTBand" + std::to_string(k));
        for (int32_t k = 0; k < 3; ++k) {
            const std::string e = "Osc" + std::to_string(n) + kEnv17Names[k] + "Env";
            Add(l, b + OscParamIndex(0, OscOffset::Env1Power) + kEnv17Rows * k + kEnvAmpRow, e + "-Amp");
            Add(l, b + OscParamIndex(0, OscOffset::Env1Power) + kEnv17Rows * k + kEnvSpeedRow, e + "-Spd");
        }
        for (int32_t j = 0; j < 16; ++j) {
            const std::string e = p + kEnv9Names[j] + "Env";
            Add(l, b + OscParamIndex(0, OscOffset::Env4Power) + kEnv9Rows * j + kEnvAmpRow, e + "-Amp");
            Add(l, b + OscParamIndex(0, OscOffset::Env4Power) + kEnv9Rows * j + kEnvSpeedRow, e + "-Spd");
        }
    }
    return l;
}

TPAMSynth::TPAMSynth()
{
    // Its LFO waveforms and envelope curves change in its blocks.
    dsp::PrepareSharedTables();
    // Before the layers size anything from it: the extra envelopes in use, which are the
    // engine's voice envelopes (its oscillator envelopes stay unused here).
    Roles.SetVoiceEnvShown(kExtraEnvCount);
    SetRateConstants();
    ResourceSwap.SetBuilder([this] { return BuildResourceBatch(); });
    Sampler = GlobalSampler();
    ProgramEnvelopes.assign(size_t(kProgramCount * kOscCount * kOscEnvCount), nullptr);
    ProgramValueMaps.assign(size_t(kProgramCount * kOscCount * 4), nullptr);
    ImageSlots.fill(-1);
    ImageValues.fill(0);
    VoiceFilterMode = 1;
    HelpFile = fnd::DataPath("help/universal.chm");
    {
        cards::PluginLock lock(*this);
        if (Sampler && Sampler->Banks.Count() == 0) Sampler->LoadDefaultBank("SAMPLERBANKFX");
    }
    LoadedBankFile.clear();
    TVORNFFT::InitFFTSettings(FFTSettingsL);
    TVORNFFT::InitFFTSettings(FFTSettingsR);
    for (int32_t i = 0; i < kImageCount; ++i) {
        auto image = std::make_unique<TVORNImage>();
        image->OnBeforeChange = [this] { Lock(); };
        image->OnAfterChange = [this] { Unlock(); };
        Images.push_back(std::move(image));
    }
    ImageCount = kImageCount;
    VoiceEnvFallback = kExtraEnvUnused;
    for (int32_t i = 0; i < kExtraEnvCount; ++i) {
        ExtraEnvNames[size_t(i)] = kExtraEnvNames[size_t(i)];
        ExtraEnvOff[size_t(i)] = kExtraEnvOff[size_t(i)];
    }
    Inputs.Owner = this;
    Inputs.Count = [](void* O) { return int32_t(static_cast<TPAMSynth*>(O)->AudioInputs.size()); };
    Inputs.Block = [](void* O, int32_t I) -> const float* {
        auto& in = static_cast<TPAMSynth*>(O)->AudioInputs[size_t(I)];
        return in.InputChannel ? in.InputChannel->InputBlock() : nullptr;
    };
    for (int32_t i = 0; i < kOscCount; ++i) {
        TPAMOscSettings& s = OscSettings[size_t(i)];
        for (int32_t k = 0; k < kStageCount; ++k)
            s.StageOrder[size_t(k)] = k;
        s.FMAmounts = FMMatrix[size_t(i)].data();
        s.RMAmounts = RMMatrix[size_t(i)].data();
        s.SyncAmounts = SynchMatrix[size_t(i)].data();
        s.Sampler = Sampler;
        s.PlayRoom = &PlayRoom;
        s.AudioInputs = &Inputs;
        // Tracking sources as the voice being rendered has them.
        s.TrackSource = [](const void* O, int32_t K) { return static_cast<const TPAMSynth*>(O)->SourceValue(K); };
        s.TrackOwner = this;
        for (auto& e : OscEnvSettings[size_t(i)])
            TMPEnvSettings::Init(e);
        s.OscIndex = int16_t(i);
        s.ModBase = int16_t(i * kOscParamStride);
        s.ModValues = &CurrentModValues;
        s.StereoMode = 0;
        TVORNFFT::InitFFTSettings(OscFFTSettings[size_t(i)]);
        s.FFTFilter = &OscFFTSettings[size_t(i)];
        s.Images = &Images;
    }
    const std::string description = std::to_string(kOscCount) +
                                    " Oscillator multi-synthesis based synthesizer, featuring FM, RM, Synch, PAM, "
                                    "multi-point envelopes and gate sequencers. ";
    cards::SetIdentity(*this, {"Universal", description.c_str(), "Uv88", HelpContext, kParamCount, kVersion});
    Description += cards::SharedCreditsText();
    Description += " Pipe model after the classic digital waveguide wind instruments.";
    Kind = cards::kKindInstrument;
    HasEditorFlag = true;
    ProgramsAreChunks = true;
    EditorHeight = kEditorHeight;
    OldMaxVoices = kMaxVoicesParam;
    // The pool's default size until the "Voices" parameter asks for another.
    RequestPolyphony(kDefaultVoices, ExtraVoices);
    for (const zrp::ModDest& d : UniversalDests1())
        AddVoiceModDest(d.Param, d.Name);
    for (const zrp::ModDest& d : UniversalDests2())
        AddVoiceModDest2(d.Param, d.Name);
    // The layers sized their buffers while this level did not exist yet.
    SizeSendBuffers();
    PamState = std::make_unique<TPAMState>(*this);
    PamState->OnWaveSlotAttached = [this](int32_t Osc, int32_t Slot) { WaveSlotAttached(Osc, Slot); };
    PamState->OnValueMapAttached = [this](int32_t Osc) { RequestOscRebuild(Osc); };
}

TPAMSynth::~TPAMSynth()
{
    PamState.reset();
    Images.clear();
    ImageCount = 0;
    if (LoadedBank > 0) {
        if (Sampler) Sampler->Banks.ReleaseBank(LoadedBank);
        LoadedBank = 0;
    }
}

void TPAMSynth::DeclareParameters()
{
    Inherited::DeclareParameters();
    if (!ParamInfos || ParamInfos->Declared) return;
    auto& items = ParamInfos->Items;
    // The inherited controls of these three stay where the engine put them.
    DeclareCardRows(OverrideRows(), items, false);
    for (int32_t n = 1; n <= kOscCount; ++n)
        DeclareOscBlock(n, items);
    DeclareCardRows(CardParamRows(), items, true);
    // After the card rows, which clear the controls: each control's panel index.
    DeclareUniversalControls(EditorUi, items);
}

void TPAMSynth::CreatePanels()
{
    Inherited::CreatePanels();
    CreateUniversalPanels(*this, EditorUi);
}

void TPAMSynth::LayoutPanels()
{
    Inherited::LayoutPanels();
    LayoutUniversalPanels(*this, EditorUi);
}

void TPAMSynth::UpdatePanels()
{
    Inherited::UpdatePanels();
    UpdateUniversalPanels(*this, *PamState, EditorUi);
}

namespace {
constexpr int32_t kPeakWaveOffset = Off(OscOffset::PAM1Wave), kPeakAmpOffset = Off(OscOffset::PAM1Amp),
                  kPeakPhaseOffset = Off(OscOffset::PAM1Phase);
} // namespace

std::unique_ptr<TVORNVoice> TPAMSynth::CreateVoice(int16_t)
{
    auto v = std::make_unique<TDSPPAMVoice3>();
    v->SetFilterMode(VoiceFilterMode);
    v->Envelope1.SetBuffered(true);
    v->Envelope2.SetBuffered(true);
    const int32_t program = std::clamp(int32_t(CurrentProgram), 0, kProgramCount - 1);
    for (int32_t i = 0; i < kOscCount; ++i) {
        TDSPPAMOsc& o = v->Oscs[size_t(i)];
        TPAMOscSettings& s = OscSettings[size_t(i)];
        o.SetSettings(&s);
        o.Random = &Random;
        s.FMAmounts = FMMatrix[size_t(i)].data();
        s.RMAmounts = RMMatrix[size_t(i)].data();
        s.SyncAmounts = SynchMatrix[size_t(i)].data();
        for (int32_t e = 0; e < kOscEnvCount; ++e)
            o.EnvStates[size_t(e)].Envelope = ProgramEnvelope(program, i, e);
        for (int32_t m = 0; m < 4; ++m)
            o.ValueMaps[size_t(m)] = ProgramValueMaps[size_t((program * kOscCount + i) * 4 + m)];
        // The peak modulators hold their wave, level and start phase themselves, so a new voice
        // takes them from the parameters as the appliers give them to the others.
        if (ParamInfos)
            for (int32_t j = 0; j < kPeakCount; ++j)
                if (TDSPOscillator* p = o.PeakOsc[size_t(j)].get()) {
                    const int32_t base = kFirstOscParam + kOscParamStride * i + j;
                    p->SetWaveform(float(GetParameterInt(base + kPeakWaveOffset)));
                    p->SetAmplitude(LevelToLin(GetParameter(base + kPeakAmpOffset) * 0.001f));
                    p->SetStartPhase(float(GetParameterInt(base + kPeakPhaseOffset)) / 1000.0f);
                }
        o.SetBuffered(true);
    }
    return v;
}

bool TPAMSynth::ResourcesInPlace()
{
    // A render on the window thread (an offline one) is where a block of this card runs too.
    if (cards::OnRenderThread) return plat::IsGuiThread();
    return cards::LiveRenders.load(std::memory_order_acquire) == 0;
}

void TPAMSynth::ApplyOscResources(int32_t Slot)
{
    if (Slot < 0 || Slot >= kOscCount) return;
    if (!ResourcesInPlace()) {
        RequestResources(1u << uint32_t(Slot), 0);
        return;
    }
    cards::PluginLock lock(*this);
    for (int32_t v = 0; v < int32_t(Voices.size()); ++v)
        if (TDSPPAMVoice3* voice = PAMVoice(v)) {
            TDSPPAMOsc& o = voice->Oscs[size_t(Slot)];
            o.ApplyResources();
            o.MarkSelectionStale();
            // Serves the marks here (a sampler set-up among them), not in the next render.
            o.Prepare();
        }
    PublishHeld(Slot);
}

void TPAMSynth::PublishHeld(int32_t Slot)
{
    uint32_t held = ~0u;
    for (const auto& v : Voices) {
        const TDSPPAMOsc& o = static_cast<const TDSPPAMVoice3&>(*v).Oscs[size_t(Slot)];
        held &= o.Holds(o.Needs());
    }
    HeldResources[size_t(Slot)].store(held, std::memory_order_relaxed);
    ResourceVoices.store(int32_t(Voices.size()), std::memory_order_relaxed);
}

void TPAMSynth::RequestResources(uint32_t Slots, uint32_t VoiceFFT)
{
    ResourceRequests.fetch_or(Slots, std::memory_order_relaxed);
    VoiceFFTRequests.fetch_or(VoiceFFT, std::memory_order_relaxed);
    ResourceSwap.RequestBuild();
}

TPAMSynth::TResourceBatch TPAMSynth::BuildResourceBatch()
{
    TResourceBatch b;
    // An offer no block took yet is replaced: the new one carries its slots too.
    const bool waiting = ResourceSwap.Waiting();
    b.Slots = ResourceRequests.exchange(0, std::memory_order_relaxed) | (waiting ? OfferedSlots : 0);
    b.VoiceFFT = VoiceFFTRequests.exchange(0, std::memory_order_relaxed) | (waiting ? OfferedVoiceFFT : 0);
    b.VoiceCount = std::max(ResourceVoices.load(std::memory_order_relaxed), 0);
    OfferedSlots = b.Slots;
    OfferedVoiceFFT = b.VoiceFFT;
    std::array<TPAMOscNeeds, kOscCount> needs{};
    std::array<uint32_t, kOscCount> held{};
    for (int32_t o = 0; o < kOscCount; ++o)
        if (b.Slots & (1u << uint32_t(o))) {
            needs[size_t(o)] = TDSPPAMOsc::NeedsOf(OscSettings[size_t(o)], *Info);
            held[size_t(o)] = HeldResources[size_t(o)].load(std::memory_order_relaxed);
        }
    b.Oscs.resize(size_t(b.VoiceCount * std::popcount(b.Slots)));
    size_t e = 0;
    for (int32_t v = 0; v < b.VoiceCount; ++v)
        for (int32_t o = 0; o < kOscCount; ++o)
            if (b.Slots & (1u << uint32_t(o)))
                TDSPPAMOsc::BuildResources(OscSettings[size_t(o)], *Info, needs[size_t(o)], held[size_t(o)],
                                           b.Oscs[e++].Fresh);
    if (b.VoiceFFT) {
        b.FFTs.resize(size_t(b.VoiceCount));
        for (TResourceBatch::FFTEntry& f : b.FFTs)
            for (size_t side = 0; side < 2; ++side)
                if (b.VoiceFFT & (1u << side)) f.Fresh[side] = TVORNFFT::MakeFrames();
    }
    return b;
}

void TPAMSynth::TakeResources()
{
    ResourceVoices.store(int32_t(Voices.size()), std::memory_order_relaxed);
    ResourceSwap.Take([this](TResourceBatch& B) {
        uint32_t missing = 0, missingFFT = 0;
        size_t e = 0;
        const int32_t count = int32_t(Voices.size());
        for (int32_t v = 0; v < count; ++v) {
            auto& voice = static_cast<TDSPPAMVoice3&>(*Voices[size_t(v)]);
            const bool built = v < B.VoiceCount;
            for (int32_t o = 0; o < kOscCount; ++o) {
                const uint32_t bit = 1u << uint32_t(o);
                if (!(B.Slots & bit)) continue;
                TDSPPAMOsc& osc = voice.Oscs[size_t(o)];
                const TPAMOscNeeds n = osc.Needs();
                if (built) {
                    TResourceBatch::OscEntry& entry = B.Oscs[e++];
                    if (!osc.InstallResources(n, entry.Fresh, entry.Retired)) missing |= bit;
                } else if (!osc.Matches(n)) {
                    // A voice the window did not count yet: built with its pool, maybe before
                    // this change.
                    missing |= bit;
                }
                osc.MarkSelectionStale();
            }
            if (!B.VoiceFFT) continue;
            TVORNFFTFilter* filters[2] = {&voice.FFTL, &voice.FFTR};
            for (size_t side = 0; side < 2; ++side) {
                TVORNFFTFilter& f = *filters[side];
                const bool want = f.Settings->Enabled;
                if (f.HasFrames() == want) continue;
                TVORNFFT::TFrames* frames = !built ? nullptr
                                            : want ? &B.FFTs[size_t(v)].Fresh[side]
                                                   : &B.FFTs[size_t(v)].Retired[side];
                if (frames && (!want || !frames->InputRing.empty()))
                    f.SwapFrames(*frames);
                else
                    missingFFT |= kVisitVoiceFFT | (want ? 1u << side : 0);
            }
        }
        for (int32_t o = 0; o < kOscCount; ++o)
            if (B.Slots & (1u << uint32_t(o))) PublishHeld(o);
        if (missing || missingFFT) RequestResources(missing, missingFFT);
    });
}

void TPAMSynth::RecomputeGlide()
{
    Inherited::RecomputeGlide();
    for (TPAMOscSettings& s : OscSettings) {
        const float g = s.GlideAmt;
        if (g != 1.0f) {
            const float t = g * EffectiveGlideTime;
            s.GlideTime = t;
            s.GlideTimeInv = t != 0.0f ? 1.0f / t : 0.0f;
        } else {
            s.GlideTime = EffectiveGlideTime;
            s.GlideTimeInv = GlideRate;
        }
    }
}

void TPAMSynth::ClearLoadedBank()
{
    if (LoadedBank <= 0) {
        ShowInfoMessage("Cannot clear default bank.");
        return;
    }
    if (!ConfirmYesNo("Clear loaded bank?")) return;
    PamState->ReleaseOwnBank();
    LoadedBankFile.clear();
    PamState->SetAllOscBanks();
}

// The table a drawn wave slot feeds: 19 the string position, 20 the shape, 21 and 22 the two
// formant waves.
void TPAMSynth::WaveSlotAttached(int32_t Osc, int32_t Slot)
{
    if (Osc < 0 || Osc >= kOscCount || Slot < kFirstWaveSlot || Slot >= kOscEnvCount) return;
    TPAMOscSettings& s = OscSettings[size_t(Osc)];
    std::array<float, kWaveTablePoints>* tables[] = {&s.StringPositionTable, &s.ShapeTable, &s.Formant1Table,
                                                     &s.Formant2Table};
    const int32_t kind = Slot == 21 ? int32_t(s.Formant1Wave) : Slot == 22 ? int32_t(s.Formant2Wave) : 0;
    {
        cards::PluginLock lock(*this);
        RenderOscWaveTable(Slot, PamState->Envelope(CurrentProgram, Osc, Slot), kind,
                           tables[Slot - kFirstWaveSlot]->data());
    }
    RequestOscRebuild(Osc);
}

// ---- framework hooks ----

bool TPAMSynth::ProcessBlock()
{
    Resume();
    TakeResources();
    bool sounding = false;
    if (Active) {
        // Only an oscillator on the audio input needs the connected cards; gathering them must
        // not count as the card's own silence either way.
        const int32_t idle = IdleBlocks;
        if (HasAudioInput) PullInputs();
        IdleBlocks = idle;
        if (!Bypassed) {
            Process();
            sounding = OutputSounding;
            if (sounding) ApplyOutputGain();
        }
    }
    ProducedSignal = sounding;
    Suspend();
    return sounding;
}

void TPAMSynth::Initialize()
{
    Inherited::Initialize();
    AudioInputCount = 2;
    AudioOutputCount = 1;
    AllocateAudioPorts();
    PreparePlayers();
}

void TPAMSynth::PreparePlayers()
{
    if (!Sampler) return;
    cards::PluginLock lock(*this);
    PlayRoom = TDSPSamplerInstr::PrepareBanks(*Sampler);
    for (int32_t v = 0; v < int32_t(Voices.size()); ++v)
        if (TDSPPAMVoice3* voice = PAMVoice(v))
            for (TDSPPAMOsc& o : voice->Oscs)
                if (o.SamplerVoice) o.SamplerVoice->Reserve(PlayRoom);
}

int32_t TPAMSynth::Perform(int32_t Opcode, void* Data, float V1, float V2, float V3)
{
    if (Opcode != TSampler::kBanksChangedCode) return Inherited::Perform(Opcode, Data, V1, V2, V3);
    AllNotesOff(0);
    SetAllOscBanks();
    return 0;
}

void TPAMSynth::KeyChanged()
{
    Inherited::KeyChanged();
    for (int32_t o = 0; o < kOscCount; ++o)
        ParameterChanged(OscParam(o, 5));
}

void TPAMSynth::ResetAllParameters()
{
    for (auto& image : Images)
        image->Clear();
    Inherited::ResetAllParameters();
}

void TPAMSynth::TriggerVoice(VoiceTriggerRecord& Record)
{
    const float wheel = ControllerState.Raw[1];
    Record.CardValues[0] = TriggerLevels[0];
    Record.CardValues[1] = TriggerLevels[1];
    Record.CardValues[2] = (1.0f + float(Record.Velocity - 64) * TriggerLevels[2] / 64.0f) *
                           (1.0f + TriggerLevels[4] * wheel) *
                           (1.0f + float(Record.Key - 60) / 60.0f * TriggerLevels[3]);
    Inherited::TriggerVoice(Record);
    if (Record.IsLegato) return;
    // Notes come in the card's block, which owns the voices: the resets take no lock.
    const int32_t count = std::min(OscSettings[0].ModSourceCount, kOscCount);
    for (int32_t o = 0; o < count; ++o)
        for (int32_t e = 0; e < kFirstWaveSlot; ++e) {
            if (!OscEnvOn[size_t(o)][size_t(e)]) continue;
            for (int32_t v = 0; v < int32_t(Voices.size()); ++v)
                if (TDSPPAMVoice3* voice = PAMVoice(v)) {
                    TMPEnvState& st = voice->Oscs[size_t(o)].EnvStates[size_t(e)];
                    if (st.Envelope) st.Envelope->ResetState(st);
                }
        }
}

void TPAMSynth::BuffersChanged()
{
    Inherited::BuffersChanged();
    SizeSendBuffers();
}

void TPAMSynth::SizeSendBuffers()
{
    const size_t n = size_t(std::max(Info->BlockLength, Info->SamplesPerMs)) + kBlockSpareSamples;
    for (auto& b : SendBuffers)
        b.assign(n, 0.0f);
}

void TPAMSynth::ReleaseBuffers()
{
    for (auto& b : SendBuffers)
        std::vector<float>().swap(b);
    Inherited::ReleaseBuffers();
}

void TPAMSynth::FillOptionsMenu(TMenuItemModel& Menu)
{
    PamState->FillBankMenu(Menu);
    Inherited::FillOptionsMenu(Menu);
}

void TPAMSynth::FillOscPresetPopup(TMenuItemModel& Menu, int32_t Osc) { FillOscPresetMenu(*PamState, Menu, Osc); }
void TPAMSynth::FillMatrixPopup(TMenuItemModel& Menu, int32_t Matrix) { FillMatrixMenu(*this, Menu, Matrix); }
void TPAMSynth::FillComposePopup(TMenuItemModel& Menu, int32_t Osc) { FillComposeMenu(*this, Menu, Osc); }
void TPAMSynth::FillPeakResetPopup(TMenuItemModel& Menu, int32_t Osc) { FillPeakResetMenu(*this, Menu, Osc); }

// ---- stored forms ----

int64_t TPAMSynth::WriteChunk(TStream& Stream, bool SingleProgram)
{
    int64_t n = Inherited::WriteChunk(Stream, SingleProgram);
    if (!SingleProgram) n += PamState->WriteStateBlock(Stream);
    return n;
}

int64_t TPAMSynth::ReadChunk(TStream& Stream, int64_t Size, bool SingleProgram)
{
    const int64_t start = Stream.Position();
    const int64_t n = Inherited::ReadChunk(Stream, Size, SingleProgram);
    if (SingleProgram || n <= 0) return n;
    const int64_t left = Size > 0 ? std::min(Size - n, Stream.Remaining()) : Stream.Remaining();
    if (left <= 0) return n;
    TBoundedStream rest(Stream, left);
    try {
        const int64_t block = PamState->ReadStateBlock(rest);
        Stream.SetPosition(start + n + block);
        return n + block;
    } catch (const EStreamError&) {
        // A damaged state block keeps the pictures and the bank as they were.
        Stream.SetPosition(start + n);
        return n;
    }
}

int64_t TPAMSynth::WriteProgramChunk(int32_t Program, TStream& Stream)
{
    const int64_t n = Inherited::WriteProgramChunk(Program, Stream);
    return n + PamState->WriteProgramBlock(Program, Stream);
}

int64_t TPAMSynth::ReadProgramChunk(int32_t Program, TStream& Stream)
{
    const int64_t n = Inherited::ReadProgramChunk(Program, Stream);
    if (n <= 0) return n;
    try {
        return n + PamState->ReadProgramBlock(Program, Stream);
    } catch (const EStreamError&) {
        return n;
    }
}

std::function<void()> TPAMSynth::ParseProgramExtras(int32_t Program, TStream& Stream)
{
    std::function<void()> inherited = Inherited::ParseProgramExtras(Program, Stream);
    auto block = std::make_shared<TProgramDataBlock>();
    // A damaged block throws: the whole card chunk is then refused and nothing changes.
    if (!ParseProgramBlock(Stream, *block)) return inherited;
    return [this, Program, block, inherited] {
        if (inherited) inherited();
        PamState->CommitProgramBlock(Program, std::move(*block));
    };
}

void TPAMSynth::UpgradeProgram(int32_t Program, int32_t Version)
{
    UpgradeUniversalProgram(*this, Program, Version, [&] { Inherited::UpgradeProgram(Program, Version); });
}

void TPAMSynth::ProgramDataChanged()
{
    Inherited::ProgramDataChanged();
    if (!PamState) return;
    PamState->ApplyProgramData();
    RebindUniversalEditors(EditorUi);
}

void TPAMSynth::ClearProgramExtras(int32_t Program)
{
    Inherited::ClearProgramExtras(Program);
    if (PamState) PamState->ClearProgramData(Program);
}

bool TPAMSynth::CopyCurrentProgramTo(int32_t Destination)
{
    const int32_t from = CurrentProgram;
    if (!Inherited::CopyCurrentProgramTo(Destination)) return false;
    PamState->CopyProgramData(from, CurrentProgram);
    return true;
}

TDSPPLuginX** UniversalRizudUdivMain() { return (new TPAMSynth)->GetHandle(); }

} // namespace pam

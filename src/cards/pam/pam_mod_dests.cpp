/*
 * Builds the two ordered lists of voice-modulation destinations, each entry pairing a parameter
 * index with a display name. Enums hold the indices, tables pair them with names, and the two
 * public functions append tables and computed rows through shared helpers, so table order and call
 * order together fix the order of the result. Destinations that belong to an oscillator are stored
 * once, for oscillator 1, and repeated at a fixed stride for the others.
 */
#include "cards/pam/pam_mod_dests.h"

#include <string>

#include "cards/pam/pam_param_table.h"
#include "plugins/control_rows.h"

namespace pam {

namespace {

// Name points at a string literal, so the tables can be constexpr. In kOscDests2 Param is
// oscillator 1's index and Name only the end of the final name, so those rows must not be added to
// a list unchanged.
struct DestRow {
    int16_t Param;
    const char* Name;
};
// Turns an enumerator of either enum into the int16_t a DestRow holds. The cast doesn't check the
// range, so an index above 32767 would silently become another parameter.
template <typename E> constexpr int16_t D(E X) { return int16_t(cards::IndexOf(X)); }

// The voice-modulation destinations by name.
enum class Dest : int16_t {
    // Enumerators given through Off() follow the card's parameter table, while those given as
    // plain numbers do not. Inserting or moving a parameter therefore means checking the plain
    // numbers by hand.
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
    // Filters 1 and 2 share one row layout, ten apart: 36 to 43 and 46 to 53. The RFlt1 and RFlt2
    // rows repeat the pattern at 6493 to 6500 and 6503 to 6510.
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
    // The R value of the cutoff, bandwidth, base and range pairs is taken as the row right after
    // the L one, so the parameter table must keep each pair adjacent. FFTFltSmoothR differs: it
    // has a table entry of its own and is looked up directly.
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
    // The second sequencer repeats the first 69 rows further on: Seq1Len 6718 becomes Seq2Len
    // 6787, and Seq1GateOn 6738 becomes Seq2GateOn 6807. A row moved in one block has to move in
    // the other to keep that distance.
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

// Both lists take this table, so a row added, removed or moved here shifts later entries in both
// of them. The rows go filter by filter, plain ones before the R ones, and not in index order:
// RFlt1-C at 6493 comes before Flt2-C at 46.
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
// The order is that of the list, not of the indices: gate, level and pitch of both sequencers come
// first, then the rest of each sequencer, then the envelopes. Env1Speed (7146) and Env2Speed
// (7147) lie far from the other rows of their envelopes, so an envelope can't be added as one run
// of indices.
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
// Opens the second list. Pitch, Gain and Pan have the same indices as the three entries
// UniversalDests1 adds by hand, where index 11 is called "Tune" instead of "Pitch".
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
    // The first argument 0 picks oscillator 1, the base to which the list functions add (n - 1) *
    // kOscParamStride. Enumerator and offset names differ in places: Amt is the Volume row and
    // Pitch the Tune row.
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
    // A filter's rows start with its On switch, with cutoff, Q and bandwidth at 2, 3 and 4 after
    // it. The same three steps serve the other filters below, so a row inserted near the top of a
    // filter's block would move these targets. FilterSettingChanged and RunFilterStage in the
    // oscillator count on the same layout.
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
    // Shares its value with StrFlt1C, as StrFlt2 does with StrFlt2C. The table lists both names,
    // so a search by index alone can't tell them apart, while a search by name finds the cutoff
    // either way.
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

// Each name is completed by an "O" and the oscillator number in front. The first five rows have no
// dash and give "O1Pitch"; the later ones do and give "O1-Delay". AddAll doesn't fit here, since
// it adds neither the prefix nor the oscillator's base.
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
// The position in the array is also the envelope's position in the parameter block: "Cutoff" is
// entry 2 and so starts 34 rows after Env1Power. The loop in UniversalDests2 runs to a written-out
// 3, which has to match.
constexpr const char* kEnv17Names[] = {"Amp", "Pitch", "Cutoff"};
// Entry j lies 9 * j rows after Env4Power, so the order must not change apart from the parameter
// table. It also agrees with envelope states the oscillator reads: Mod, DistGain and FFTFlt are
// entries 4, 12 and 13 here and states 7, 15 and 16 there, three higher for the 17-row envelopes
// ahead of them.
constexpr const char* kEnv9Names[] = {"Flt2",    "Flt3",  "Flt4",  "Pan",    "Mod",      "PAMAmp", "FXSend", "DrySend",
                                      "FmntFrq", "Fmnt1", "Fmnt2", "FXSend", "DistGain", "FFTFlt", "SrcFlt", "Pluck"};

// Param is wide so that callers can add an oscillator's base without a cast, but it is narrowed
// without a check. The highest oscillator's last row therefore has to stay at or below 32767.
void Add(std::vector<zrp::ModDest>& L, int32_t Param, std::string Name)
{
    L.push_back({int16_t(Param), std::move(Name)});
}

// Takes the table by reference to an array, so N is deduced and a bare pointer is refused. Rows
// keep their table order, and entries already in L aren't looked for, so duplicates stay.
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
    // n starts at 1 because it goes into the names, while the base uses n - 1: oscillator 1 has
    // base 0, oscillator 3 has 2 * kOscParamStride. The prefix is "Osc", giving "Osc3Pitch", where
    // the second list writes "O3Pitch" for the same index.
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
    // Band k is the k-th of five adjacent rows, so band 1 is FFTBand1L itself and band 5 lies 4
    // rows on. The R loop starts from FFTBand1R on its own and doesn't assume that it follows the
    // other block.
    for (int32_t k = 1; k <= 5; ++k) {
        Add(l, Off(CardParam::FFTBand1L) + k - 1, "FFTFltBand" + std::to_string(k));
    }
    for (int32_t k = 1; k <= 5; ++k) {
        Add(l, Off(CardParam::FFTBand1R) + k - 1, "FFTFltBand" + std::to_string(k) + "R");
    }
    Add(l, Off(CardParam::DistGain), "DistGain");
    Add(l, Off(CardParam::DistDryWet), "DistDryWet");
    AddAll(l, kXYDests2);
    // Each pass adds 118 entries: 75 from kOscDests2, 5 FFT bands, 6 for the 17-row envelopes and
    // 32 for the 9-row ones. The entries of one oscillator stay together.
    for (int32_t n = 1; n <= kOscCount; ++n) {
        const int32_t b = (n - 1) * kOscParamStride;
        const std::string p = "O" + std::to_string(n);
        for (const DestRow& d : kOscDests2)
            Add(l, b + d.Param, p + d.Name);
        for (int32_t k = 1; k <= 5; ++k)
            Add(l, b + OscParamIndex(0, OscOffset::FFTBand1) + k - 1, p + "-FFTBand" + std::to_string(k));
        // For n = 2 and k = 1 the amount row is oscillator 2's base plus Env1Power plus 17 + 1,
        // named "Osc2PitchEnv-Amp"; the speed row is one further. These names spell out "Osc",
        // unlike the others in the outer loop, so p can't be used.
        for (int32_t k = 0; k < 3; ++k) {
            const std::string e = "Osc" + std::to_string(n) + kEnv17Names[k] + "Env";
            Add(l, b + OscParamIndex(0, OscOffset::Env1Power) + kEnv17Rows * k + kEnvAmpRow, e + "-Amp");
            Add(l, b + OscParamIndex(0, OscOffset::Env1Power) + kEnv17Rows * k + kEnvSpeedRow, e + "-Spd");
        }
        // For j = 15 the amount row is Env4Power + 135 + 1, named "O1PluckEnv-Amp" for the first
        // oscillator. The bound 16 must equal the number of entries in kEnv9Names, or the name
        // lookup would run past the array.
        for (int32_t j = 0; j < 16; ++j) {
            const std::string e = p + kEnv9Names[j] + "Env";
            Add(l, b + OscParamIndex(0, OscOffset::Env4Power) + kEnv9Rows * j + kEnvAmpRow, e + "-Amp");
            Add(l, b + OscParamIndex(0, OscOffset::Env4Power) + kEnv9Rows * j + kEnvSpeedRow, e + "-Spd");
        }
    }
    return l;
}

} // namespace pam

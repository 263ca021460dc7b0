#pragma once

// The Universal card's parameter table. The 759 rows of an oscillator block are one table that
// the declaration, the oscillator presets and the display texts all read; the card's own
// parameters outside the blocks are a second one. Both are storage formats: index, kind,
// ranges, default and flags of every row are what stored programs rely on.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cards/pam/pam_osc.h"
#include "cards/pam/pam_panels.h"
#include "plugins/control_rows.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"

namespace pam {

// Offsets inside an oscillator block, as stored. A run written by a loop names its first row
// (and its last where a table needs it); the rows between follow in the run's order.
enum class OscOffset : int16_t {
    Volume = 0,
    Pan = 1,
    Enabled = 2,
    Tune = 3,
    Finetune = 4,
    TuneDiatonic = 5,
    PitchLfo1 = 6,
    PitchLfo3 = 8,
    PitchEnv1 = 9,
    PitchEnv2 = 10,
    PattStart = 11,
    PattEnd = 12,
    PattTime = 13,
    PrelEnd = 14,
    PrelTime = 15,
    AmpLfo1 = 16,
    AmpLfo3 = 18,
    ScaleTune = 19,
    RootKey = 20,
    Phase = 21,
    Delay = 22,
    Detune1Fine = 23,
    Detune1Coarse = 24,
    Detune2Fine = 25,
    Detune2Coarse = 26,
    AmpTrack1Src = 27,
    PitchTrack2Amt = 38,
    ESpeed = 39,
    ESpeedMode = 40,
    PitchShiftMode = 41,
    PitchShiftCoarse = 42,
    PitchShiftFine = 43,
    PitchShiftShiftFrq = 44,
    AudioInIndex = 45,
    AudioInMode = 46,
    AudioInChannel = 47,
    AudioInCoarse = 48,
    AudioInFine = 49,
    AudioInFrqTrack = 50,
    AudioInShiftFrq = 51,
    RMMode = 52,
    RMFunc = 53,
    RMConvMode = 54,
    RMConvInLen = 55,
    RMConvIRLen = 56,
    RMVocodeMode = 57,
    RMVocodeModSmooth = 58,
    RMVocodeModBoost = 59,
    RMVocodeCarrBoost = 60,
    VocodeAmp = 61,
    VocodeNumBands = 62,
    VocodeBand1Amp = 63, // twelve bands of amplitude and frequency
    VocodeBand1Frq = 64,
    VocodeBand12Frq = 86,
    Func1 = 87,
    Func2 = 88,
    Flt1On = 89, // each filter: on, type, cutoff, Q, bandwidth, two track pairs
    Flt2On = 98,
    Flt3On = 107,
    Flt4On = 116,
    Flt4Track2Amt = 124,
    FFTFilterEnabled = 125,
    FFTFilterMode = 126,
    FFTFilterSize = 127,
    FFTWindowAmt = 128,
    FFTCutoff = 129,
    FFTFine = 130,
    FFTBandwidth = 131,
    FFTBandwidthFine = 132,
    FFTBase = 133,
    FFTRange = 134,
    FFTBand1 = 135,
    FFTBand5 = 139,
    FFTCutoffTrackSrc = 140,
    FFTCutoffTrackAmt = 141,
    FFTBandwidthTrackSrc = 142,
    FFTBandwidthTrackAmt = 143,
    FFTSmooth = 144,
    DistMode = 145,
    DistType = 146,
    DistGain = 147,
    DistGainFine = 148,
    DistInpVol = 149,
    DistClip = 150,
    DistClipCenter = 151,
    DistClipSmooth = 152,
    DistClipMode = 153,
    DistDryWet = 154,
    DistTrack1Src = 155,
    DistTrack3Amt = 160,
    DynVWSPW = 161,
    DynVWSCurve = 162,
    DynVWSSkew = 163,
    DynVWSPhase = 164,
    DynVWSSpeed = 165,
    DynVWSFine = 166,
    DynVWSLen = 167,
    DynPWTrkSrc = 168,
    DynPhaseTrkAmt = 179,
    FXSend = 180,
    DrySend = 181,
    FXDryMix = 182,
    Out = 183,
    Source = 184,
    XWave = 185,
    Mirror = 186,
    ResetNewNote = 187,
    SmoothFactor = 188,
    UseShape = 189,
    Normalize = 190,
    Bank = 191,
    Patch = 192,
    UsePatchEnv = 193,
    Quality = 194,
    SamplerChannel = 195,
    VWSSpeed = 196,
    VWSSpeedFine = 197,
    VWSReadSpeed = 198,
    VWSReadSpeedFine = 199,
    VWSWaveLen = 200,
    VWSPitch = 201,
    VWSPitchFine = 202,
    VWSInterp = 203,
    VWSSpeedTrackSrc = 204,
    VWSPitchTrackAmt = 211,
    KeyMin = 212,
    KeyMax = 213,
    VelMin = 214,
    VelMax = 215,
    RMOrder = 216, // the twelve stage orders
    Func2Order = 227,
    SourceFltOn = 228,
    SourceFltTrack2Amt = 236,
    HarmonicsMode = 237,
    HarmonicsUseLen = 238,
    HarmonicsWaveLen = 239,
    HarmonicsAmpLog = 240,
    HarmonicsTrackMode = 241,
    HarmonicsNormalize = 242,
    HarmonicsMod1Base = 243, // sixteen modulators: base, range, amp, track pair
    HarmonicsMod16TrackAmt = 322,
    GlideAmt = 323,
    NNMode = 324,
    VModX = 325,
    Reserved4 = 326,
    Reserved10 = 332,
    WGEnabled = 333,
    StringLength = 334,
    Damp = 335,
    WGSpeedCrs = 336,
    WGSpeedFine = 337,
    WGFrq = 338,
    WGPhase = 339,
    WGPosition = 340,
    PreAmp = 341,
    UsePos = 342,
    Feedback = 343,
    WGFbkType = 344,
    WGSustain = 345,
    WGClipMode = 346,
    WGClip = 347,
    WGClipCenter = 348,
    WGClipSmooth = 349,
    StringDampTrkSrc = 350,
    StringDampTrkAmt = 351,
    StringLenTrkSrc = 352,
    StringLenTrkAmt = 353,
    WGFlt1On = 354,
    WGFlt2On = 363,
    WGFlt2Track2Amt = 371,
    PipeEnabled = 372,
    PipeInputMode = 373,
    PipeInputAmt = 374,
    PipeACoarse = 375,
    PipeAFine = 376,
    PipeAFrqAdjust = 377,
    PipeBMode = 378,
    PipeBCoarse = 379,
    PipeBFine = 380,
    PipeBFrqAdjust = 381,
    PipeBFbk = 382,
    PipeF1 = 383,
    PipeF2 = 384,
    PipeFbkDcy = 385,
    PipeFbkDamp = 386,
    PipeFbkVol = 387,
    PipeFbkTrkSrc = 388,
    PipeFbkTrkAmt = 389,
    PipeClip = 390,
    PipeClipSmooth = 391,
    PipeClipCenter = 392,
    PipeFlt1On = 393,
    PipeFlt2On = 402,
    PipeInFlt1On = 411,
    PipeInFlt1Trk2Amt = 419,
    PipeATrkSrc = 420,
    PipeATrkAmt = 421,
    PipeBTrkSrc = 422,
    PipeBTrkAmt = 423,
    PipeF2TrkSrc = 424,
    PipeF2TrkAmt = 425,
    ImgMode = 426,
    ImgIndex = 427,
    ImgWaveLen = 428,
    ImgSpeedCoarse = 429,
    ImgSpeedFine = 430,
    ImgReadSpeedCoarse = 431,
    ImgReadSpeedFine = 432,
    ImgPos = 433,
    ImgRed = 434,
    ImgGreen = 435,
    ImgBlue = 436,
    ImgFunc = 437,
    ImgSpeedTrackSrc = 438,
    ImgReadTrackSrc = 440,
    ImgWaveLenTrackSrc = 442,
    ImgWaveLenTrackAmt = 443,
    PAMPeakCount = 444,
    PAMUpdMode = 445,
    PAMUpdateFrequency = 446,
    PAMFunc = 447,
    PAMEnvFunc = 448,
    PAMMod1Mode = 449, // three modulators: mode, frequency, amp, phase, wave
    PAMMod3Wave = 463,
    PAMDCAdjust = 464,
    ForceLen256 = 465,
    PAMFrqCoarse = 466,
    PAMFrqFine = 467,
    Reserved3 = 468,
    PAM1Wave = 469, // eight peaks a row
    PAM1Frq = 477,
    PAM1Amp = 485,
    PAM1Phase = 493,
    PAM8Phase = 500,
    PAM1YOffset = 501,
    PAM1Mod1 = 509,
    PAM1Mod2 = 517,
    PAM1Mod3 = 525,
    PAM8Mod3 = 532,
    PAM1Len = 533,
    PAM8Len = 540,
    FormantsOn = 541,
    FormantCombine = 542,
    FormantPitchOption = 543,
    FormantBaseFrq = 544,
    FormantRange = 545,
    FormantPitch = 546,
    FormantFunc = 547,
    Formant1Tune = 548,
    Formant1Fine = 549,
    Formant1Phase = 550,
    Formant1Wave = 551,
    Formant2Tune = 552,
    Formant2Fine = 553,
    Formant2Phase = 554,
    Formant2Wave = 555,
    Formant1Track1Src = 556,
    Formant1Track2Src = 558,
    Formant2Track1Src = 560,
    Formant2Track2Src = 562,
    Formant2Track2Amt = 563,
    Env1Power = 564, // three envelopes of seventeen rows
    Env4Power = 615, // sixteen envelopes of nine rows
};

constexpr int32_t Off(OscOffset P) { return int32_t(P); }
constexpr OscOffset operator+(OscOffset P, int32_t N) { return OscOffset(int32_t(P) + N); }

// The card's own indexes outside the oscillator blocks, as stored; a run names its first row
// (and its last where a table needs it). L and R are a voice effect's two sides.
enum class CardParam : int16_t {
    GlideTime = 15, // the three inherited parameters declared again
    Env1Sustain = 19,
    Env1ScaleBy = 23,
    Flt3ChannelMode = 54, // then seven parts a side: on, type, cutoff, Q, bandwidth, track pair
    Flt3On = 55,
    Flt4ChannelMode = 69,
    Flt4RTrackAmt = 83,
    FFTChannels = 84,
    FFTEnabledL = 85, // each FFT setting: left, then right
    FFTModeL = 87,
    FFTSizeL = 89,
    FFTWindowL = 91,
    FFTCutoffL = 93,
    FFTFineL = 95,
    FFTBandwidthL = 97,
    FFTBandwidthFineL = 99,
    FFTBaseL = 101,
    FFTRangeL = 103,
    FFTBand1L = 105, // five bands left, five right
    FFTBand1R = 110,
    FFTBand5R = 114,
    FFTCutoffTrackSrcL = 115, // source and amount left, then right
    FFTCutoffTrackAmtL = 116,
    FFTCutoffTrackAmtR = 118,
    FFTBandwidthTrackSrcL = 119,
    FFTBandwidthTrackAmtL = 120,
    FFTBandwidthTrackAmtR = 122,
    FFTSmoothL = 123,
    FFTSmoothR = 124,
    PitchShiftChnMode = 125,
    PitchShiftModeL = 126, // mode, coarse, fine, shift frequency left, then right
    PitchShiftShiftFrqR = 133,
    DistMode = 151,
    DistType = 152,
    DistGain = 153,
    DistGainFine = 154,
    DistInpVol = 155,
    DistClip = 156,
    DistClipCenter = 157,
    DistClipSmooth = 158,
    DistClipMode = 159,
    DistDryWet = 160,
    DistTrack1Src = 161,
    DistTrack1Amt = 162,
    DistOrder = 163, // the five voice effect orders, then six reserved
    PitchShiftOrder = 167,
    FXDryMixOn = 6246,
    Detune1Reverse = 6247,
    Detune2Reverse = 6248,
    AmpTrackSrc = 6249,
    AmpTrackAmt = 6250,
    PanTrackSrc = 6251,
    PanTrackAmt = 6252,
    PitchTrackSrc = 6253,
    PitchTrackAmt = 6254,
    SoftPedalVol = 6255,
    Hold2PedalAmt = 6256,
    GlobalSpeed = 6257,
    GlobalSpeedMode = 6258,
    GlobalSpeedTrkSrc = 6259,
    GlobalSpeedTrkAmt = 6260,
    PortaKeyAmt = 6261,
    PortaVelAmt = 6262,
    GlidePitchAmt = 6263,
    PitchBend2Pitch = 6264,
    FMEnabled = 6265,
    FMAmp = 6266,
    FMMixMode = 6267,
    FMMixClipMode = 6268,
    FMMixClip = 6269,
    FMFunction = 6270,
    RMEnabled = 6271,
    RMAmp = 6272,
    RMMode = 6273,
    RMDCOffset = 6274,
    RMMixMode = 6275,
    RMClipMode = 6276,
    RMClip = 6277,
    RMClipTo = 6278,
    SynchEnabled = 6279,
    SynchAmp = 6280,
    SynchFunction = 6281,
    SynchDCThreshhold = 6282,
    SynchMixMode = 6283,
    FMMatrix = 6285, // 8 x 8 cells each, destination outside, source inside
    RMMatrix = 6349,
    SynchMatrix = 6413,
    MPEc1 = 8054,
    MPEc2 = 8055,
    MPEcVel = 8056,
    MPEcKey = 8057,
    MPEcMDW = 8058,
};

constexpr int32_t Off(CardParam P) { return int32_t(P); }
constexpr CardParam operator+(CardParam P, int32_t N) { return CardParam(int32_t(P) + N); }

// The drawn control of a row: kind (-1 none), panel slot, label, place, style bits and variant.
struct TControlCols {
    cards::ControlKind Kind = cards::ControlKind::None;
    int16_t Panel = -1;
    std::string Label;
    int16_t Top = 0, Left = 0;
    cards::CaptionLook Style = cards::CaptionLook::Plain;
    int8_t Variant = 0;
    // On OscMixPanel every oscillator has its own column; the labels are oscillator 1's.
    bool MixColumn = false;
};

// What a row's change writes (pam_param_setters.h); a row without one changes nothing there.
struct TOscChange;
struct TCardChange;
using TOscSetter = void (*)(const TOscChange&);
using TCardSetter = void (*)(const TCardChange&);

// How a row is declared: plain, with its own step, or with a value range of its own.
enum class ParamDecl : uint8_t { Plain, Step, Real };

// One row of the oscillator block at its offset (the index). Names are "Osc" + n + the row's
// name; a hint with HintPrefixed is "Osc" + n + Hint. The texts live as long as the table.
struct TOscParamRow : cards::ParamRow {
    bool HintPrefixed = false;
    ParamDecl Decl = ParamDecl::Plain;
    float ValueMin = 0.0f, ValueMax = 0.0f, Step = 1.0f;
    uint8_t Unit = 0;
    TControlCols Control;
    TOscSetter Set = nullptr;
    // The first offset of the run the setter takes, so it knows a row by its place in the run.
    int16_t First = 0;
};

// A card-level row at its own index.
struct TCardParamRow : cards::ParamRow {
    TControlCols Control;
    TCardSetter Set = nullptr;
    // The first index of the run the setter takes.
    int16_t First = 0;
};

inline constexpr int32_t kLastOscParam = kFirstOscParam + kOscCount * kOscParamStride - 1; // 6245

// The 759 rows, in offset order.
const std::array<TOscParamRow, kOscParamStride>& OscParamRows();
// Fills each row's declaration and setter (pam_osc_rows.cpp); the controls come after.
void DeclareBlockRows(std::array<TOscParamRow, kOscParamStride>& Rows);
// The names and hints the row tables build, kept for the program's life (the rows point into them).
const char* KeepRowText(std::string Text);
// The card's own rows outside the oscillator blocks (voice effects, globals, matrices, MPE
// levels), in declaration order.
const std::vector<TCardParamRow>& CardParamRows();
// Fills the card rows' declarations and setters (pam_card_rows.cpp); the controls come after.
void DeclareCardParamRows(std::vector<TCardParamRow>& Rows);
// The card row of an index, null for none; any thread, it builds nothing after the first call.
const TCardParamRow* CardParamRowOf(int32_t Index);
// The three inherited parameters the card declares again.
const std::vector<TCardParamRow>& OverrideRows();

// Index of block offset Offset (0..758) of oscillator slot Slot (0..7).
constexpr int32_t OscParamIndex(int32_t Slot, int32_t Offset)
{
    return kFirstOscParam + kOscParamStride * Slot + Offset;
}
constexpr int32_t OscParamIndex(int32_t Slot, OscOffset P) { return OscParamIndex(Slot, Off(P)); }
// Uncut name and hint of an offset of oscillator n (1..8).
std::string OscParamName(int32_t Osc, int32_t Offset);
std::string OscParamHint(int32_t Osc, int32_t Offset);

// Writes the descriptors: one oscillator block (n = 1..8), the card rows, the overrides.
void DeclareOscBlock(int32_t Osc, std::vector<TParamInfo>& Items);
void DeclareCardRows(const std::vector<TCardParamRow>& Rows, std::vector<TParamInfo>& Items, bool ClearControls);

// The control of an offset for oscillator n (1..8), its column resolved.
TControlCols OscControl(int32_t Osc, int32_t Offset);
// Writes the control fields of every oscillator block and card row, each with its panel's
// index from the card's panel table (a slot without a panel leaves the control out).
void DeclareControls(const TPAMPanelTable& Panels, std::vector<TParamInfo>& Items);

} // namespace pam

/*
 * Builds the tables that describe the card's parameters, a row for each offset of an oscillator
 * block and rows for card-level indices, and writes them into the TParamInfo items a caller passes
 * in. A table is made on first use: its rows are declared, then PlaceControls adds the panel
 * controls through a ControlPlacer, which drops the keys that belong to the other table. From then
 * on the tables are constant and live in function-local statics, so references into them stay
 * good. The block is stored once; OscParamName, OscParamHint and OscControl work in the
 * oscillator's number as it is copied out.
 */
#include "cards/pam/pam_param_table.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <mutex>
#include <span>
#include <tuple>

#include "plugins/param_kind.h"

namespace pam {

// Gives a text built at run time the lifetime of a literal, so that a caller can keep it as a bare
// pointer. Every call stores a new entry, equal texts included, and entries stay until the program
// ends, so it suits the building of tables and not work that repeats with each parameter change.
const char* KeepRowText(std::string Text)
{
    // Guards the deque, which callers on all threads share. The guard is released after the return
    // value has been worked out, so c_str() is still read under the lock.
    static std::mutex lock;
    // A deque and not a vector: adding at the end of a deque leaves the existing elements where
    // they are. A vector moves its strings when it grows, and since short strings usually keep
    // their characters inside the object, pointers handed out earlier would dangle.
    static std::deque<std::string> texts;
    std::lock_guard guard(lock);
    return texts.emplace_back(std::move(Text)).c_str();
}

namespace {

using P = OscOffset;
using C = CardParam;
using CK = cards::ControlKind;
using Look = cards::CaptionLook;

// ---- panel controls ----

// An offset on a per-oscillator panel, an index on a card-wide one.
struct CtrlKey {
    // The bare number, with no record of the enum it came from. Put tells offsets and indices
    // apart by the panel, so a key of the wrong enum compiles and then lands on an unrelated row
    // or on none.
    int32_t Value;
    // Neither constructor is explicit, so the tables can write .Key = P::Bank or .Key =
    // C::DistGain, and Filter can be handed a first key of either enum.
    constexpr CtrlKey(OscOffset Offset) : Value(Off(Offset)) {}
    constexpr CtrlKey(CardParam Index) : Value(Off(Index)) {}
    // Steps along a run of neighbouring parameters without knowing which enum they belong to. The
    // sum isn't checked here; Put drops a key that has no row, but one that runs over into the
    // next parameter's row is taken as it is.
    constexpr CtrlKey operator+(int32_t N) const
    {
        CtrlKey k = *this;
        k.Value += N;
        return k;
    }
};
// One listed control, standing on the panel named by the enclosing PanelRows. The lists use
// designated initializers, which have to follow the order of these fields, so moving a field means
// rewriting the lists.
struct CtrlRow {
    CtrlKey Key;
    CK Kind;
    // Kept as a pointer, so it must be a literal or a text that outlives the list. PlaceControls
    // hands it to Put, which takes a std::string made from it.
    const char* Label;
    // Top comes before Left here and in Put, whereas SetParamControl is given left first; keep
    // this in mind when passing them on.
    int16_t Top, Left;
    Look Caption;
    int8_t Variant;
};
// The panel is named once for its rows and fixes what their keys mean: Put asks
// IsOscPanelSlot(Panel) whether a number is a block offset or a card index, so one list can't mix
// the two.
struct PanelRows {
    int16_t Panel;
    std::vector<CtrlRow> Rows;
};

// The panels whose controls stand one by one, in panel order, in three parts.
std::vector<PanelRows> ListedControlsGlobalToHarmonics()
{
    // In the runs of tracks, sources and amounts alternate from the first source on. DistTrack1Src
    // + 3 is pair 3 / 2 = 1 and odd, so it is the amount of the second pair, Trk2+. Sums such as
    // this rest on the order of the enum: if a parameter is inserted into a run, the keys written
    // as a first one plus a number have to be moved with it, while those with a name of their own
    // follow by themselves.
    return {
        {kGlobalMiscPanel,
         // clang-format off
         {{.Key = C::DistOrder, .Kind = CK::ChoiceBox, .Label = "Voice Dist Order", .Top = 28, .Left = 582, .Caption = Look::Left, .Variant = 0},
          {.Key = C::DistOrder + 1, .Kind = CK::ChoiceBox, .Label = "Voice FFT Order", .Top = 42, .Left = 582, .Caption = Look::Left, .Variant = 0},
          {.Key = C::DistOrder + 2, .Kind = CK::ChoiceBox, .Label = "Voice Flt3 Order", .Top = 56, .Left = 582, .Caption = Look::Left, .Variant = 0},
          {.Key = C::DistOrder + 3, .Kind = CK::ChoiceBox, .Label = "Voice Flt4 Order", .Top = 70, .Left = 582, .Caption = Look::Left, .Variant = 0},
          {.Key = C::PitchShiftOrder, .Kind = CK::ChoiceBox, .Label = "Voice PShift Order", .Top = 84, .Left = 582, .Caption = Look::Left, .Variant = 0},
          {.Key = C::GlobalSpeed, .Kind = CK::ValueBox, .Label = "Global Speed", .Top = 104, .Left = 582, .Caption = Look::Left, .Variant = 0},
          {.Key = C::GlobalSpeedMode, .Kind = CK::ChoiceBox, .Label = "Global Speed Mode", .Top = 118, .Left = 582, .Caption = Look::Left, .Variant = 0},
          {.Key = C::GlobalSpeedTrkSrc, .Kind = CK::ValueBox, .Label = "Global Speed TrkSrc", .Top = 132, .Left = 582, .Caption = Look::Left, .Variant = 0},
          {.Key = C::GlobalSpeedTrkAmt, .Kind = CK::ValueBox, .Label = "Global Speed TrkAmt", .Top = 146, .Left = 582, .Caption = Look::Left, .Variant = 0},
          {.Key = C::PortaKeyAmt, .Kind = CK::ValueBox, .Label = "PortaKey Amt", .Top = 160, .Left = 582, .Caption = Look::Left, .Variant = 0},
          {.Key = C::PortaVelAmt, .Kind = CK::ValueBox, .Label = "PortaVel Amt", .Top = 174, .Left = 582, .Caption = Look::Left, .Variant = 0},
          {.Key = C::GlidePitchAmt, .Kind = CK::ValueBox, .Label = "GlidePitch Amt", .Top = 188, .Left = 582, .Caption = Look::Left, .Variant = 0},
          {.Key = C::PitchBend2Pitch, .Kind = CK::ValueBox, .Label = "PitchBend Amt", .Top = 202, .Left = 582, .Caption = Look::Left, .Variant = 0}}},
        // clang-format on
        {kMIDIPanel,
         // clang-format off
         {{.Key = C::SoftPedalVol, .Kind = CK::ValueBox, .Label = "Soft Pedal Vol", .Top = 28, .Left = 88, .Caption = Look::Left, .Variant = 0},
          {.Key = C::Hold2PedalAmt, .Kind = CK::ValueBox, .Label = "Hold2 Pedal Amt", .Top = 42, .Left = 88, .Caption = Look::Left, .Variant = 0}}},
        // clang-format on
        {kOscAModPanel,
         // clang-format off
         {{.Key = P::AmpLfo1, .Kind = CK::ValueBox, .Label = "Lfo1", .Top = 4, .Left = 104, .Caption = Look::Left, .Variant = 0},
          {.Key = P::AmpLfo1 + 1, .Kind = CK::ValueBox, .Label = "Lfo2", .Top = 22, .Left = 104, .Caption = Look::Left, .Variant = 0},
          {.Key = P::AmpLfo3, .Kind = CK::ValueBox, .Label = "Lfo3", .Top = 40, .Left = 104, .Caption = Look::Left, .Variant = 0}}},
        // clang-format on
        {kOscAudioInPanel,
         // clang-format off
         {{.Key = P::AudioInIndex, .Kind = CK::ChoiceBox, .Label = "Input", .Top = 4, .Left = 140, .Caption = Look::Left, .Variant = 0},
          {.Key = P::AudioInMode, .Kind = CK::ChoiceBox, .Label = "Mode", .Top = 4, .Left = 226, .Caption = Look::Left, .Variant = 0},
          {.Key = P::AudioInChannel, .Kind = CK::ChoiceBox, .Label = "Channel", .Top = 4, .Left = 322, .Caption = Look::Left, .Variant = 0},
          {.Key = P::AudioInCoarse, .Kind = CK::Knob, .Label = "Coarse", .Top = 40, .Left = 30, .Caption = Look::Plain, .Variant = 2},
          {.Key = P::AudioInFine, .Kind = CK::Knob, .Label = "Fine", .Top = 40, .Left = 94, .Caption = Look::Plain, .Variant = 2},
          {.Key = P::AudioInFrqTrack, .Kind = CK::Knob, .Label = "FrqTrack", .Top = 40, .Left = 158, .Caption = Look::Plain, .Variant = 2},
          {.Key = P::AudioInShiftFrq, .Kind = CK::Knob, .Label = "ShiftSpd", .Top = 40, .Left = 222, .Caption = Look::Plain, .Variant = 2}}},
        // clang-format on
        {kOscConvolvePanel,
         // clang-format off
         {{.Key = P::RMConvMode, .Kind = CK::ChoiceBox, .Label = "Convolve Mode", .Top = 20, .Left = 100, .Caption = Look::Left, .Variant = 0},
          {.Key = P::RMConvInLen, .Kind = CK::ValueBox, .Label = "Input Length", .Top = 20, .Left = 250, .Caption = Look::Left, .Variant = 0},
          {.Key = P::RMConvIRLen, .Kind = CK::ValueBox, .Label = "Impulse Response Length", .Top = 38, .Left = 150, .Caption = Look::Left, .Variant = 0}}},
        // clang-format on
        {kOscDistortionPanel,
         // clang-format off
         {{.Key = P::DistMode, .Kind = CK::ChoiceBox, .Label = "Enabled", .Top = 5, .Left = 128, .Caption = Look::Left, .Variant = 0},
          {.Key = P::DistType, .Kind = CK::ChoiceBox, .Label = "Type", .Top = 5, .Left = 210, .Caption = Look::Left, .Variant = 0},
          {.Key = P::DistClipMode, .Kind = CK::ChoiceBox, .Label = "Clip?", .Top = 5, .Left = 292, .Caption = Look::Left, .Variant = 0},
          {.Key = P::DistTrack1Src, .Kind = CK::ChoiceBox, .Label = "Trk1", .Top = 26, .Left = 415, .Caption = Look::Left, .Variant = 1},
          {.Key = P::DistTrack1Src + 1, .Kind = CK::ValueBox, .Label = "Trk1+", .Top = 42, .Left = 415, .Caption = Look::Left, .Variant = 1},
          {.Key = P::DistGain, .Kind = CK::Knob, .Label = "Gain", .Top = 45, .Left = 28, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::DistGainFine, .Kind = CK::Knob, .Label = "Gain Fine", .Top = 45, .Left = 80, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::DistInpVol, .Kind = CK::Knob, .Label = "InpVol", .Top = 45, .Left = 132, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::DistClip, .Kind = CK::Knob, .Label = "Clip", .Top = 45, .Left = 184, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::DistClipCenter, .Kind = CK::Knob, .Label = "Center", .Top = 45, .Left = 236, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::DistClipSmooth, .Kind = CK::Knob, .Label = "Smooth", .Top = 45, .Left = 288, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::DistDryWet, .Kind = CK::Knob, .Label = "Dry/Wet", .Top = 45, .Left = 340, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::DistTrack1Src + 2, .Kind = CK::ChoiceBox, .Label = "Trk2", .Top = 58, .Left = 415, .Caption = Look::Left, .Variant = 1},
          {.Key = P::DistTrack1Src + 3, .Kind = CK::ValueBox, .Label = "Trk2+", .Top = 74, .Left = 415, .Caption = Look::Left, .Variant = 1},
          {.Key = P::DistTrack1Src + 4, .Kind = CK::ChoiceBox, .Label = "Trk3", .Top = 90, .Left = 415, .Caption = Look::Left, .Variant = 1},
          {.Key = P::DistTrack3Amt, .Kind = CK::ValueBox, .Label = "Trk3+", .Top = 106, .Left = 415, .Caption = Look::Left, .Variant = 1}}},
        // clang-format on
        {kOscDynamicPanel,
         // clang-format off
         {{.Key = P::DynPWTrkSrc, .Kind = CK::ChoiceBox, .Label = "PW Trk", .Top = 20, .Left = 450, .Caption = Look::Left, .Variant = 1},
          {.Key = P::DynPWTrkSrc + 1, .Kind = CK::ValueBox, .Label = "PW Trk+", .Top = 36, .Left = 450, .Caption = Look::Left, .Variant = 1},
          {.Key = P::DynVWSPW, .Kind = CK::Knob, .Label = "PW", .Top = 42, .Left = 20, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::DynVWSCurve, .Kind = CK::Knob, .Label = "Curve", .Top = 42, .Left = 70, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::DynVWSSkew, .Kind = CK::Knob, .Label = "Skew", .Top = 42, .Left = 120, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::DynVWSPhase, .Kind = CK::Knob, .Label = "Phase", .Top = 42, .Left = 170, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::DynVWSSpeed, .Kind = CK::Knob, .Label = "Speed", .Top = 42, .Left = 220, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::DynVWSFine, .Kind = CK::Knob, .Label = "Fine", .Top = 42, .Left = 270, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::DynVWSLen, .Kind = CK::Knob, .Label = "Len", .Top = 42, .Left = 320, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::DynPWTrkSrc + 2, .Kind = CK::ChoiceBox, .Label = "Curve Trk", .Top = 52, .Left = 450, .Caption = Look::Left, .Variant = 1},
          {.Key = P::DynPWTrkSrc + 3, .Kind = CK::ValueBox, .Label = "Curve Trk+", .Top = 68, .Left = 450, .Caption = Look::Left, .Variant = 1},
          {.Key = P::DynPWTrkSrc + 4, .Kind = CK::ChoiceBox, .Label = "Skew Trk", .Top = 84, .Left = 450, .Caption = Look::Left, .Variant = 1},
          {.Key = P::DynPWTrkSrc + 5, .Kind = CK::ValueBox, .Label = "Skew Trk+", .Top = 100, .Left = 450, .Caption = Look::Left, .Variant = 1},
          {.Key = P::DynPWTrkSrc + 6, .Kind = CK::ChoiceBox, .Label = "Speed Trk", .Top = 116, .Left = 450, .Caption = Look::Left, .Variant = 1},
          {.Key = P::DynPWTrkSrc + 7, .Kind = CK::ValueBox, .Label = "Speed Trk+", .Top = 132, .Left = 450, .Caption = Look::Left, .Variant = 1},
          {.Key = P::DynPWTrkSrc + 8, .Kind = CK::ChoiceBox, .Label = "Len Trk", .Top = 148, .Left = 450, .Caption = Look::Left, .Variant = 1},
          {.Key = P::DynPWTrkSrc + 9, .Kind = CK::ValueBox, .Label = "Len Trk+", .Top = 164, .Left = 450, .Caption = Look::Left, .Variant = 1},
          {.Key = P::DynPWTrkSrc + 10, .Kind = CK::ChoiceBox, .Label = "Phase Trk", .Top = 180, .Left = 450, .Caption = Look::Left, .Variant = 1},
          {.Key = P::DynPhaseTrkAmt, .Kind = CK::ValueBox, .Label = "Phase Trk+", .Top = 196, .Left = 450, .Caption = Look::Left, .Variant = 1}}},
        // clang-format on
        {kOscFFTPanel,
         // clang-format off
         {{.Key = P::FFTFilterEnabled, .Kind = CK::ChoiceBox, .Label = "Enabled", .Top = 4, .Left = 120, .Caption = Look::Left, .Variant = 0},
          {.Key = P::FFTFilterMode, .Kind = CK::ChoiceBox, .Label = "Mode", .Top = 4, .Left = 220, .Caption = Look::Left, .Variant = 0},
          {.Key = P::FFTFilterSize, .Kind = CK::ChoiceBox, .Label = "Size", .Top = 22, .Left = 40, .Caption = Look::Left, .Variant = 0},
          {.Key = P::FFTWindowAmt, .Kind = CK::ValueBox, .Label = "Window", .Top = 22, .Left = 140, .Caption = Look::Left, .Variant = 0},
          {.Key = P::FFTSmooth, .Kind = CK::ValueBox, .Label = "Smooth", .Top = 22, .Left = 240, .Caption = Look::Left, .Variant = 0},
          {.Key = P::FFTCutoff, .Kind = CK::Knob, .Label = "Cutoff", .Top = 62, .Left = 20, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::FFTFine, .Kind = CK::Knob, .Label = "C-Fine", .Top = 62, .Left = 70, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::FFTBandwidth, .Kind = CK::Knob, .Label = "Bandwidth", .Top = 62, .Left = 120, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::FFTBandwidthFine, .Kind = CK::Knob, .Label = "BW-Fine", .Top = 62, .Left = 170, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::FFTBase, .Kind = CK::Knob, .Label = "Base", .Top = 62, .Left = 220, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::FFTRange, .Kind = CK::Knob, .Label = "Range", .Top = 62, .Left = 270, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::FFTBand1, .Kind = CK::Knob, .Label = "EQ1", .Top = 122, .Left = 20, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::FFTBand1 + 1, .Kind = CK::Knob, .Label = "EQ2", .Top = 122, .Left = 70, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::FFTBand1 + 2, .Kind = CK::Knob, .Label = "EQ3", .Top = 122, .Left = 120, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::FFTBand1 + 3, .Kind = CK::Knob, .Label = "EQ4", .Top = 122, .Left = 170, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::FFTBand5, .Kind = CK::Knob, .Label = "EQ5", .Top = 122, .Left = 220, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::FFTCutoffTrackSrc, .Kind = CK::ChoiceBox, .Label = "Cutoff Trk", .Top = 172, .Left = 80, .Caption = Look::Left, .Variant = 1},
          {.Key = P::FFTCutoffTrackAmt, .Kind = CK::ValueBox, .Label = "Cutoff Trk+", .Top = 172, .Left = 226, .Caption = Look::Left, .Variant = 1},
          {.Key = P::FFTBandwidthTrackSrc, .Kind = CK::ChoiceBox, .Label = "Bandwidth Trk", .Top = 188, .Left = 80, .Caption = Look::Left, .Variant = 1},
          {.Key = P::FFTBandwidthTrackAmt, .Kind = CK::ValueBox, .Label = "Bandwidth Trk+", .Top = 188, .Left = 226, .Caption = Look::Left, .Variant = 1}}},
        // clang-format on
        {kOscFormantPanel,
         // clang-format off
         {{.Key = P::FormantsOn, .Kind = CK::ChoiceBox, .Label = "Formants On", .Top = 4, .Left = 85, .Caption = Look::Left, .Variant = 0},
          {.Key = P::FormantCombine, .Kind = CK::ChoiceBox, .Label = "Combine", .Top = 4, .Left = 187, .Caption = Look::Left, .Variant = 0},
          {.Key = P::FormantFunc, .Kind = CK::ChoiceBox, .Label = "Func", .Top = 4, .Left = 273, .Caption = Look::Left, .Variant = 0},
          {.Key = P::FormantPitchOption, .Kind = CK::ChoiceBox, .Label = "Pitch", .Top = 4, .Left = 365, .Caption = Look::Left, .Variant = 0},
          {.Key = P::Formant1Wave, .Kind = CK::ChoiceBox, .Label = "Wave1", .Top = 4, .Left = 457, .Caption = Look::Left, .Variant = 0},
          {.Key = P::Formant2Wave, .Kind = CK::ChoiceBox, .Label = "Wave2", .Top = 4, .Left = 549, .Caption = Look::Left, .Variant = 0},
          {.Key = P::Formant1Track1Src, .Kind = CK::ChoiceBox, .Label = "Formant1 Track1", .Top = 28, .Left = 534, .Caption = Look::Left, .Variant = 1},
          {.Key = P::FormantRange, .Kind = CK::Knob, .Label = "Range", .Top = 42, .Left = 14, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::FormantBaseFrq, .Kind = CK::Knob, .Label = "Base", .Top = 42, .Left = 59, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::FormantPitch, .Kind = CK::Knob, .Label = "Pitch%", .Top = 42, .Left = 104, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::Formant1Tune, .Kind = CK::Knob, .Label = "Frq1", .Top = 42, .Left = 149, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::Formant1Fine, .Kind = CK::Knob, .Label = "Fine1", .Top = 42, .Left = 194, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::Formant2Tune, .Kind = CK::Knob, .Label = "Frq2", .Top = 42, .Left = 239, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::Formant2Fine, .Kind = CK::Knob, .Label = "Fine2", .Top = 42, .Left = 284, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::Formant1Phase, .Kind = CK::Knob, .Label = "Phase1", .Top = 42, .Left = 329, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::Formant2Phase, .Kind = CK::Knob, .Label = "Phase2", .Top = 42, .Left = 374, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::Formant1Track1Src + 1, .Kind = CK::ValueBox, .Label = "Formant1 Track1+", .Top = 45, .Left = 534, .Caption = Look::Left, .Variant = 1},
          {.Key = P::Formant1Track2Src, .Kind = CK::ChoiceBox, .Label = "Formant1 Track2", .Top = 62, .Left = 534, .Caption = Look::Left, .Variant = 1},
          {.Key = P::Formant1Track2Src + 1, .Kind = CK::ValueBox, .Label = "Formant1 Track2+", .Top = 79, .Left = 534, .Caption = Look::Left, .Variant = 1},
          {.Key = P::Formant2Track1Src, .Kind = CK::ChoiceBox, .Label = "Formant2 Track1", .Top = 103, .Left = 534, .Caption = Look::Left, .Variant = 1},
          {.Key = P::Formant2Track1Src + 1, .Kind = CK::ValueBox, .Label = "Formant2 Track1+", .Top = 120, .Left = 534, .Caption = Look::Left, .Variant = 1},
          {.Key = P::Formant2Track2Src, .Kind = CK::ChoiceBox, .Label = "Formant2 Track2", .Top = 137, .Left = 534, .Caption = Look::Left, .Variant = 1},
          {.Key = P::Formant2Track2Amt, .Kind = CK::ValueBox, .Label = "Formant2 Track2+", .Top = 154, .Left = 534, .Caption = Look::Left, .Variant = 1}}},
        // clang-format on
        {kOscHarmonicsSettingsPanel,
         // clang-format off
         {{.Key = P::HarmonicsNormalize, .Kind = CK::ChoiceBox, .Label = "Normalize", .Top = 7, .Left = 456, .Caption = Look::Left, .Variant = 0},
          {.Key = P::HarmonicsUseLen, .Kind = CK::ValueBox, .Label = "Num Harmonics", .Top = 22, .Left = 100, .Caption = Look::Left, .Variant = 0},
          {.Key = P::HarmonicsWaveLen, .Kind = CK::ValueBox, .Label = "Wavetable Len", .Top = 22, .Left = 228, .Caption = Look::Left, .Variant = 0},
          {.Key = P::HarmonicsAmpLog, .Kind = CK::ChoiceBox, .Label = "Amp Log", .Top = 22, .Left = 332, .Caption = Look::Left, .Variant = 0},
          {.Key = P::HarmonicsTrackMode, .Kind = CK::ChoiceBox, .Label = "Track Mode", .Top = 22, .Left = 456, .Caption = Look::Left, .Variant = 0}}},
    };
    // clang-format on
}

// Rows are listed as they are seen on the panel, by Top and then by Left, so the keys of a run
// don't come in sequence: the VWS tracks give the sources + 0, + 2, + 4 and + 6 at top 110 and
// then the amounts at 126. Put files a row under its key, so the order has no effect as long as no
// key stands twice.
std::vector<PanelRows> ListedControlsImageToWave()
{
    return {
        {kOscImagePanel,
         // clang-format off
         {{.Key = P::ImgIndex, .Kind = CK::ChoiceBox, .Label = "Image Index", .Top = 4, .Left = 154, .Caption = Look::Left, .Variant = 0},
          {.Key = P::ImgMode, .Kind = CK::ChoiceBox, .Label = "Mode", .Top = 4, .Left = 246, .Caption = Look::Left, .Variant = 0},
          {.Key = P::ImgFunc, .Kind = CK::ChoiceBox, .Label = "Func", .Top = 4, .Left = 338, .Caption = Look::Left, .Variant = 0},
          {.Key = P::ImgSpeedCoarse, .Kind = CK::Knob, .Label = "Speed", .Top = 42, .Left = 10, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::ImgSpeedFine, .Kind = CK::Knob, .Label = "SpdFine", .Top = 42, .Left = 56, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::ImgReadSpeedCoarse, .Kind = CK::Knob, .Label = "ReadCrs", .Top = 42, .Left = 102, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::ImgReadSpeedFine, .Kind = CK::Knob, .Label = "ReadFine", .Top = 42, .Left = 148, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::ImgPos, .Kind = CK::Knob, .Label = "Pos", .Top = 42, .Left = 194, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::ImgRed, .Kind = CK::Knob, .Label = "Red", .Top = 42, .Left = 240, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::ImgGreen, .Kind = CK::Knob, .Label = "Green", .Top = 42, .Left = 286, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::ImgBlue, .Kind = CK::Knob, .Label = "Blue", .Top = 42, .Left = 332, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::ImgWaveLen, .Kind = CK::Knob, .Label = "WaveLen", .Top = 42, .Left = 378, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::ImgSpeedTrackSrc, .Kind = CK::ChoiceBox, .Label = "SpeedTrk", .Top = 110, .Left = 75, .Caption = Look::Left, .Variant = 1},
          {.Key = P::ImgReadTrackSrc, .Kind = CK::ChoiceBox, .Label = "ReadTrk", .Top = 110, .Left = 195, .Caption = Look::Left, .Variant = 1},
          {.Key = P::ImgWaveLenTrackSrc, .Kind = CK::ChoiceBox, .Label = "LenTrk", .Top = 110, .Left = 315, .Caption = Look::Left, .Variant = 1},
          {.Key = P::ImgSpeedTrackSrc + 1, .Kind = CK::ValueBox, .Label = "SpeedTrk+", .Top = 126, .Left = 75, .Caption = Look::Left, .Variant = 1},
          {.Key = P::ImgReadTrackSrc + 1, .Kind = CK::ValueBox, .Label = "ReadTrk+", .Top = 126, .Left = 195, .Caption = Look::Left, .Variant = 1},
          {.Key = P::ImgWaveLenTrackAmt, .Kind = CK::ValueBox, .Label = "LenTrk+", .Top = 126, .Left = 315, .Caption = Look::Left, .Variant = 1}}},
        // clang-format on
        {kOscPModPanel,
         // clang-format off
         {{.Key = P::PitchLfo1, .Kind = CK::ValueBox, .Label = "Lfo1", .Top = 4, .Left = 104, .Caption = Look::Left, .Variant = 0},
          {.Key = P::PitchEnv1, .Kind = CK::ValueBox, .Label = "Env1", .Top = 22, .Left = 30, .Caption = Look::Left, .Variant = 0},
          {.Key = P::PitchLfo1 + 1, .Kind = CK::ValueBox, .Label = "Lfo2", .Top = 22, .Left = 104, .Caption = Look::Left, .Variant = 0},
          {.Key = P::PitchEnv2, .Kind = CK::ValueBox, .Label = "Env2", .Top = 40, .Left = 30, .Caption = Look::Left, .Variant = 0},
          {.Key = P::PitchLfo3, .Kind = CK::ValueBox, .Label = "Lfo3", .Top = 40, .Left = 104, .Caption = Look::Left, .Variant = 0}}},
        // clang-format on
        {kOscPipePanel,
         // clang-format off
         {{.Key = P::PipeEnabled, .Kind = CK::ChoiceBox, .Label = "On", .Top = 4, .Left = 70, .Caption = Look::Left, .Variant = 0},
          {.Key = P::PipeInputMode, .Kind = CK::ChoiceBox, .Label = "InpMode", .Top = 4, .Left = 167, .Caption = Look::Left, .Variant = 0},
          {.Key = P::PipeInputAmt, .Kind = CK::ValueBox, .Label = "InpAmt", .Top = 4, .Left = 265, .Caption = Look::Left, .Variant = 0},
          {.Key = P::PipeBMode, .Kind = CK::ChoiceBox, .Label = "PipeB", .Top = 4, .Left = 363, .Caption = Look::Left, .Variant = 0},
          {.Key = P::PipeAFrqAdjust, .Kind = CK::ValueBox, .Label = "AdjustA", .Top = 4, .Left = 461, .Caption = Look::Left, .Variant = 0},
          {.Key = P::PipeBFrqAdjust, .Kind = CK::ValueBox, .Label = "AdjustB", .Top = 4, .Left = 559, .Caption = Look::Left, .Variant = 0},
          {.Key = P::PipeACoarse, .Kind = CK::Knob, .Label = "A-Crs", .Top = 38, .Left = 16, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::PipeAFine, .Kind = CK::Knob, .Label = "A-Fine", .Top = 38, .Left = 60, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::PipeBCoarse, .Kind = CK::Knob, .Label = "B-Crs", .Top = 38, .Left = 104, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::PipeBFine, .Kind = CK::Knob, .Label = "B-Fine", .Top = 38, .Left = 148, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::PipeBFbk, .Kind = CK::Knob, .Label = "BFbk", .Top = 38, .Left = 192, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::PipeFbkVol, .Kind = CK::Knob, .Label = "Fbk*", .Top = 38, .Left = 236, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::PipeF1, .Kind = CK::Knob, .Label = "F1", .Top = 99, .Left = 16, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::PipeF2, .Kind = CK::Knob, .Label = "F2", .Top = 99, .Left = 60, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::PipeFbkDcy, .Kind = CK::Knob, .Label = "Decay", .Top = 99, .Left = 104, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::PipeFbkDamp, .Kind = CK::Knob, .Label = "Damp", .Top = 99, .Left = 148, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::PipeClip, .Kind = CK::Knob, .Label = "Clip", .Top = 159, .Left = 16, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::PipeClipCenter, .Kind = CK::Knob, .Label = "Center", .Top = 159, .Left = 60, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::PipeClipSmooth, .Kind = CK::Knob, .Label = "Smooth", .Top = 159, .Left = 104, .Caption = Look::Plain, .Variant = 1}}},
        // clang-format on
        {kOscPipeTrackPanel,
         // clang-format off
         {{.Key = P::PipeFbkTrkSrc, .Kind = CK::ChoiceBox, .Label = "Fbk", .Top = 20, .Left = 34, .Caption = Look::Left, .Variant = 1},
          {.Key = P::PipeATrkSrc, .Kind = CK::ChoiceBox, .Label = "A", .Top = 20, .Left = 120, .Caption = Look::Left, .Variant = 1},
          {.Key = P::PipeFbkTrkAmt, .Kind = CK::ValueBox, .Label = "Fbk+", .Top = 36, .Left = 34, .Caption = Look::Left, .Variant = 1},
          {.Key = P::PipeATrkAmt, .Kind = CK::ValueBox, .Label = "A+", .Top = 36, .Left = 120, .Caption = Look::Left, .Variant = 1},
          {.Key = P::PipeF2TrkSrc, .Kind = CK::ChoiceBox, .Label = "F2", .Top = 52, .Left = 34, .Caption = Look::Left, .Variant = 1},
          {.Key = P::PipeBTrkSrc, .Kind = CK::ChoiceBox, .Label = "B", .Top = 52, .Left = 120, .Caption = Look::Left, .Variant = 1},
          {.Key = P::PipeF2TrkAmt, .Kind = CK::ValueBox, .Label = "F2+", .Top = 68, .Left = 34, .Caption = Look::Left, .Variant = 1},
          {.Key = P::PipeBTrkAmt, .Kind = CK::ValueBox, .Label = "B+", .Top = 68, .Left = 120, .Caption = Look::Left, .Variant = 1}}},
        // clang-format on
        {kOscPitchAttackPanel,
         // clang-format off
         {{.Key = P::PattStart, .Kind = CK::ValueBox, .Label = "From", .Top = 22, .Left = 30, .Caption = Look::Left, .Variant = 0},
          {.Key = P::PattEnd, .Kind = CK::ValueBox, .Label = "To", .Top = 40, .Left = 30, .Caption = Look::Left, .Variant = 0},
          {.Key = P::PattTime, .Kind = CK::ValueBox, .Label = "Time", .Top = 58, .Left = 30, .Caption = Look::Left, .Variant = 0}}},
        // clang-format on
        {kOscPitchReleasePanel,
         // clang-format off
         {{.Key = P::PrelTime, .Kind = CK::ValueBox, .Label = "Time", .Top = 22, .Left = 30, .Caption = Look::Left, .Variant = 0},
          {.Key = P::PrelEnd, .Kind = CK::ValueBox, .Label = "To", .Top = 40, .Left = 30, .Caption = Look::Left, .Variant = 0}}},
        // clang-format on
        {kOscPitchShiftPanel,
         // clang-format off
         {{.Key = P::PitchShiftMode, .Kind = CK::ChoiceBox, .Label = "Pitch Shift Mode", .Top = 4, .Left = 156, .Caption = Look::Left, .Variant = 0},
          {.Key = P::PitchShiftCoarse, .Kind = CK::Knob, .Label = "Coarse", .Top = 40, .Left = 30, .Caption = Look::Plain, .Variant = 2},
          {.Key = P::PitchShiftFine, .Kind = CK::Knob, .Label = "Fine", .Top = 40, .Left = 94, .Caption = Look::Plain, .Variant = 2},
          {.Key = P::PitchShiftShiftFrq, .Kind = CK::Knob, .Label = "ShiftSpd", .Top = 40, .Left = 158, .Caption = Look::Plain, .Variant = 2}}},
        // clang-format on
        {kOscRMPanel,
         // clang-format off
         {{.Key = P::RMMode, .Kind = CK::ChoiceBox, .Label = "RM Mode", .Top = 4, .Left = 146, .Caption = Look::Left, .Variant = 0},
          {.Key = P::RMFunc, .Kind = CK::ChoiceBox, .Label = "RM/AM Func", .Top = 4, .Left = 266, .Caption = Look::Left, .Variant = 0},
          {.Key = P::RMVocodeModSmooth, .Kind = CK::Knob, .Label = "Smooth", .Top = 35, .Left = 33, .Caption = Look::Plain, .Variant = 1}}},
        // clang-format on
        {kOscSamplerPanel,
         // clang-format off
         {{.Key = P::Patch, .Kind = CK::ChoiceBox, .Label = "Sampler Patch", .Top = 22, .Left = 100, .Caption = Look::Left, .Variant = 1},
          {.Key = P::Quality, .Kind = CK::ChoiceBox, .Label = "Quality", .Top = 22, .Left = 208, .Caption = Look::Left, .Variant = 0},
          {.Key = P::UsePatchEnv, .Kind = CK::ChoiceBox, .Label = "Use Patch Env", .Top = 22, .Left = 330, .Caption = Look::Left, .Variant = 0},
          {.Key = P::SamplerChannel, .Kind = CK::ChoiceBox, .Label = "Channel", .Top = 22, .Left = 434, .Caption = Look::Left, .Variant = 0},
          {.Key = P::Bank, .Kind = CK::ChoiceBox, .Label = "Sampler Bank", .Top = 42, .Left = 100, .Caption = Look::Left, .Variant = 1}}},
        // clang-format on
        {kOscStringPanel,
         // clang-format off
         {{.Key = P::WGEnabled, .Kind = CK::ChoiceBox, .Label = "On", .Top = 4, .Left = 84, .Caption = Look::Left, .Variant = 0},
          {.Key = P::WGSustain, .Kind = CK::ChoiceBox, .Label = "Sustain", .Top = 4, .Left = 184, .Caption = Look::Left, .Variant = 0},
          {.Key = P::UsePos, .Kind = CK::ChoiceBox, .Label = "Use InEnv", .Top = 4, .Left = 289, .Caption = Look::Left, .Variant = 0},
          {.Key = P::WGClipMode, .Kind = CK::ChoiceBox, .Label = "ClipMode", .Top = 4, .Left = 394, .Caption = Look::Left, .Variant = 0},
          {.Key = P::WGFrq, .Kind = CK::ValueBox, .Label = "Pluck Frequency", .Top = 24, .Left = 94, .Caption = Look::Left, .Variant = 0},
          {.Key = P::WGPhase, .Kind = CK::ValueBox, .Label = "Pluck Phase", .Top = 24, .Left = 216, .Caption = Look::Left, .Variant = 0},
          {.Key = P::WGFbkType, .Kind = CK::ChoiceBox, .Label = "Fbk?", .Top = 24, .Left = 298, .Caption = Look::Left, .Variant = 0},
          {.Key = P::StringDampTrkSrc, .Kind = CK::ChoiceBox, .Label = "Damp Trk", .Top = 32, .Left = 446, .Caption = Look::Left, .Variant = 1},
          {.Key = P::StringDampTrkAmt, .Kind = CK::ValueBox, .Label = "Damp Trk+", .Top = 48, .Left = 446, .Caption = Look::Left, .Variant = 1},
          {.Key = P::Damp, .Kind = CK::Knob, .Label = "Damp", .Top = 58, .Left = 18, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::StringLength, .Kind = CK::Knob, .Label = "Len", .Top = 58, .Left = 61, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::Feedback, .Kind = CK::Knob, .Label = "Fbk", .Top = 58, .Left = 124, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::WGPosition, .Kind = CK::Knob, .Label = "Pos", .Top = 58, .Left = 167, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::PreAmp, .Kind = CK::Knob, .Label = "Amp", .Top = 58, .Left = 210, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::WGSpeedCrs, .Kind = CK::Knob, .Label = "Spd Crs", .Top = 58, .Left = 273, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::WGSpeedFine, .Kind = CK::Knob, .Label = "Spd Fine", .Top = 58, .Left = 316, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::StringLenTrkSrc, .Kind = CK::ChoiceBox, .Label = "Len Trk", .Top = 68, .Left = 446, .Caption = Look::Left, .Variant = 1},
          {.Key = P::StringLenTrkAmt, .Kind = CK::ValueBox, .Label = "Len Trk+", .Top = 84, .Left = 446, .Caption = Look::Left, .Variant = 1},
          {.Key = P::WGClip, .Kind = CK::Knob, .Label = "Clip", .Top = 126, .Left = 18, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::WGClipCenter, .Kind = CK::Knob, .Label = "Center", .Top = 126, .Left = 61, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::WGClipSmooth, .Kind = CK::Knob, .Label = "Smooth", .Top = 126, .Left = 104, .Caption = Look::Plain, .Variant = 1}}},
        // clang-format on
        {kOscVWSPanel,
         // clang-format off
         {{.Key = P::VWSInterp, .Kind = CK::ChoiceBox, .Label = "VWS Interp", .Top = 4, .Left = 230, .Caption = Look::Left, .Variant = 0},
          {.Key = P::VWSSpeed, .Kind = CK::Knob, .Label = "Speed", .Top = 44, .Left = 25, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::VWSSpeedFine, .Kind = CK::Knob, .Label = "SpdFine", .Top = 44, .Left = 73, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::VWSReadSpeed, .Kind = CK::Knob, .Label = "ReadSpeed", .Top = 44, .Left = 129, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::VWSReadSpeedFine, .Kind = CK::Knob, .Label = "ReadFine", .Top = 44, .Left = 183, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::VWSWaveLen, .Kind = CK::Knob, .Label = "WaveLen", .Top = 44, .Left = 239, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::VWSPitch, .Kind = CK::Knob, .Label = "Tune", .Top = 44, .Left = 305, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::VWSPitchFine, .Kind = CK::Knob, .Label = "Fine", .Top = 44, .Left = 353, .Caption = Look::Plain, .Variant = 1},
          {.Key = P::VWSSpeedTrackSrc, .Kind = CK::ChoiceBox, .Label = "SpeedTrk", .Top = 110, .Left = 70, .Caption = Look::Left, .Variant = 1},
          {.Key = P::VWSSpeedTrackSrc + 2, .Kind = CK::ChoiceBox, .Label = "ReadTrk", .Top = 110, .Left = 190, .Caption = Look::Left, .Variant = 1},
          {.Key = P::VWSSpeedTrackSrc + 4, .Kind = CK::ChoiceBox, .Label = "LenTrk", .Top = 110, .Left = 310, .Caption = Look::Left, .Variant = 1},
          {.Key = P::VWSSpeedTrackSrc + 6, .Kind = CK::ChoiceBox, .Label = "PitchTrk", .Top = 110, .Left = 430, .Caption = Look::Left, .Variant = 1},
          {.Key = P::VWSSpeedTrackSrc + 1, .Kind = CK::ValueBox, .Label = "SpeedTrk+", .Top = 126, .Left = 70, .Caption = Look::Left, .Variant = 1},
          {.Key = P::VWSSpeedTrackSrc + 3, .Kind = CK::ValueBox, .Label = "ReadTrk+", .Top = 126, .Left = 190, .Caption = Look::Left, .Variant = 1},
          {.Key = P::VWSSpeedTrackSrc + 5, .Kind = CK::ValueBox, .Label = "LenTrk+", .Top = 126, .Left = 310, .Caption = Look::Left, .Variant = 1},
          {.Key = P::VWSPitchTrackAmt, .Kind = CK::ValueBox, .Label = "PitchTrk+", .Top = 126, .Left = 430, .Caption = Look::Left, .Variant = 1}}},
        // clang-format on
        {kOscWavePage,
         // clang-format off
         {{.Key = P::Source, .Kind = CK::ChoiceBox, .Label = "Source", .Top = 4, .Left = 59, .Caption = Look::Left, .Variant = 0},
          {.Key = P::XWave, .Kind = CK::ChoiceBox, .Label = "X-Wave?", .Top = 18, .Left = 59, .Caption = Look::Left, .Variant = 0},
          {.Key = P::HarmonicsMode, .Kind = CK::ChoiceBox, .Label = "Harmonics", .Top = 32, .Left = 59, .Caption = Look::Left, .Variant = 0},
          {.Key = P::PAMDCAdjust, .Kind = CK::ValueBox, .Label = "DC Adjust", .Top = 46, .Left = 59, .Caption = Look::Left, .Variant = 0},
          {.Key = P::Mirror, .Kind = CK::ValueBox, .Label = "Mirror", .Top = 60, .Left = 59, .Caption = Look::Left, .Variant = 0},
          {.Key = P::SmoothFactor, .Kind = CK::ValueBox, .Label = "Smooth", .Top = 74, .Left = 59, .Caption = Look::Left, .Variant = 0},
          {.Key = P::UseShape, .Kind = CK::ChoiceBox, .Label = "Use Shape", .Top = 88, .Left = 59, .Caption = Look::Left, .Variant = 0},
          {.Key = P::Normalize, .Kind = CK::ChoiceBox, .Label = "Normalize", .Top = 102, .Left = 59, .Caption = Look::Left, .Variant = 0},
          {.Key = P::ForceLen256, .Kind = CK::ChoiceBox, .Label = "Len", .Top = 116, .Left = 59, .Caption = Look::Left, .Variant = 0},
          {.Key = P::PAMUpdMode, .Kind = CK::ChoiceBox, .Label = "Update", .Top = 140, .Left = 59, .Caption = Look::Left, .Variant = 0},
          {.Key = P::PAMUpdateFrequency, .Kind = CK::ValueBox, .Label = "Update Frq", .Top = 154, .Left = 59, .Caption = Look::Left, .Variant = 0},
          {.Key = P::NNMode, .Kind = CK::ChoiceBox, .Label = "NNMode", .Top = 168, .Left = 59, .Caption = Look::Left, .Variant = 0},
          {.Key = P::VModX, .Kind = CK::ValueBox, .Label = "VMod+", .Top = 182, .Left = 59, .Caption = Look::Left, .Variant = 0}}},
    };
    // clang-format on
}

// The left panels of the voice FFT and the voice pitch shift are also the pattern for the right
// ones: PlaceControls walks them a second time and puts the same captions and places on the right
// side's keys. The right panels are therefore not listed. A control added to one of these left
// lists needs a right-hand key that RightFFTKey or a step of kPitchShiftParts leads to.
std::vector<PanelRows> ListedControlsTrackingToVoice()
{
    return {
        {kTrackingPanel,
         // clang-format off
         {{.Key = C::AmpTrackSrc, .Kind = CK::ChoiceBox, .Label = "Amp Trk", .Top = 20, .Left = 60, .Caption = Look::Left, .Variant = 1},
          {.Key = C::AmpTrackAmt, .Kind = CK::ValueBox, .Label = "Amp Trk+", .Top = 36, .Left = 60, .Caption = Look::Left, .Variant = 1},
          {.Key = C::PanTrackSrc, .Kind = CK::ChoiceBox, .Label = "Pan Trk", .Top = 52, .Left = 60, .Caption = Look::Left, .Variant = 1},
          {.Key = C::PanTrackAmt, .Kind = CK::ValueBox, .Label = "Pan Trk+", .Top = 68, .Left = 60, .Caption = Look::Left, .Variant = 1},
          {.Key = C::PitchTrackSrc, .Kind = CK::ChoiceBox, .Label = "Pitch Trk", .Top = 84, .Left = 60, .Caption = Look::Left, .Variant = 1},
          {.Key = C::PitchTrackAmt, .Kind = CK::ValueBox, .Label = "Pitch Trk+", .Top = 100, .Left = 60, .Caption = Look::Left, .Variant = 1}}},
        // clang-format on
        {kVoiceDistortionPanel,
         // clang-format off
         {{.Key = C::DistMode, .Kind = CK::ChoiceBox, .Label = "Enabled", .Top = 5, .Left = 238, .Caption = Look::Left, .Variant = 0},
          {.Key = C::DistType, .Kind = CK::ChoiceBox, .Label = "Type", .Top = 5, .Left = 320, .Caption = Look::Left, .Variant = 0},
          {.Key = C::DistClipMode, .Kind = CK::ChoiceBox, .Label = "Clip?", .Top = 5, .Left = 402, .Caption = Look::Left, .Variant = 0},
          {.Key = C::DistTrack1Src, .Kind = CK::ChoiceBox, .Label = "Trk1", .Top = 26, .Left = 415, .Caption = Look::Left, .Variant = 1},
          {.Key = C::DistTrack1Amt, .Kind = CK::ValueBox, .Label = "Trk1+", .Top = 42, .Left = 415, .Caption = Look::Left, .Variant = 1},
          {.Key = C::DistGain, .Kind = CK::Knob, .Label = "Gain", .Top = 45, .Left = 28, .Caption = Look::Plain, .Variant = 1},
          {.Key = C::DistGainFine, .Kind = CK::Knob, .Label = "Gain Fine", .Top = 45, .Left = 80, .Caption = Look::Plain, .Variant = 1},
          {.Key = C::DistInpVol, .Kind = CK::Knob, .Label = "InpVol", .Top = 45, .Left = 132, .Caption = Look::Plain, .Variant = 1},
          {.Key = C::DistClip, .Kind = CK::Knob, .Label = "Clip", .Top = 45, .Left = 184, .Caption = Look::Plain, .Variant = 1},
          {.Key = C::DistClipCenter, .Kind = CK::Knob, .Label = "Center", .Top = 45, .Left = 236, .Caption = Look::Plain, .Variant = 1},
          {.Key = C::DistClipSmooth, .Kind = CK::Knob, .Label = "Smooth", .Top = 45, .Left = 288, .Caption = Look::Plain, .Variant = 1},
          {.Key = C::DistDryWet, .Kind = CK::Knob, .Label = "Dry/Wet", .Top = 45, .Left = 340, .Caption = Look::Plain, .Variant = 1}}},
        // clang-format on
        {kVoiceFFTLeftPanel,
         // clang-format off
         {{.Key = C::FFTEnabledL, .Kind = CK::ChoiceBox, .Label = "Enabled", .Top = 4, .Left = 120, .Caption = Look::Left, .Variant = 0},
          {.Key = C::FFTModeL, .Kind = CK::ChoiceBox, .Label = "Mode", .Top = 4, .Left = 220, .Caption = Look::Left, .Variant = 0},
          {.Key = C::FFTSizeL, .Kind = CK::ChoiceBox, .Label = "Size", .Top = 22, .Left = 40, .Caption = Look::Left, .Variant = 0},
          {.Key = C::FFTWindowL, .Kind = CK::ValueBox, .Label = "Window", .Top = 22, .Left = 140, .Caption = Look::Left, .Variant = 0},
          {.Key = C::FFTSmoothL, .Kind = CK::ValueBox, .Label = "Smooth", .Top = 22, .Left = 240, .Caption = Look::Left, .Variant = 0},
          {.Key = C::FFTCutoffL, .Kind = CK::Knob, .Label = "Cutoff", .Top = 62, .Left = 20, .Caption = Look::Plain, .Variant = 1},
          {.Key = C::FFTFineL, .Kind = CK::Knob, .Label = "C-Fine", .Top = 62, .Left = 70, .Caption = Look::Plain, .Variant = 1},
          {.Key = C::FFTBandwidthL, .Kind = CK::Knob, .Label = "Bandwidth", .Top = 62, .Left = 120, .Caption = Look::Plain, .Variant = 1},
          {.Key = C::FFTBandwidthFineL, .Kind = CK::Knob, .Label = "BW-Fine", .Top = 62, .Left = 170, .Caption = Look::Plain, .Variant = 1},
          {.Key = C::FFTBaseL, .Kind = CK::Knob, .Label = "Base", .Top = 62, .Left = 220, .Caption = Look::Plain, .Variant = 1},
          {.Key = C::FFTRangeL, .Kind = CK::Knob, .Label = "Range", .Top = 62, .Left = 270, .Caption = Look::Plain, .Variant = 1},
          {.Key = C::FFTBand1L, .Kind = CK::Knob, .Label = "EQ1", .Top = 122, .Left = 20, .Caption = Look::Plain, .Variant = 1},
          {.Key = C::FFTBand1L + 1, .Kind = CK::Knob, .Label = "EQ2", .Top = 122, .Left = 70, .Caption = Look::Plain, .Variant = 1},
          {.Key = C::FFTBand1L + 2, .Kind = CK::Knob, .Label = "EQ3", .Top = 122, .Left = 120, .Caption = Look::Plain, .Variant = 1},
          {.Key = C::FFTBand1L + 3, .Kind = CK::Knob, .Label = "EQ4", .Top = 122, .Left = 170, .Caption = Look::Plain, .Variant = 1},
          {.Key = C::FFTBand1L + 4, .Kind = CK::Knob, .Label = "EQ5", .Top = 122, .Left = 220, .Caption = Look::Plain, .Variant = 1},
          {.Key = C::FFTCutoffTrackSrcL, .Kind = CK::ChoiceBox, .Label = "Cutoff Trk", .Top = 172, .Left = 80, .Caption = Look::Left, .Variant = 1},
          {.Key = C::FFTCutoffTrackAmtL, .Kind = CK::ValueBox, .Label = "Cutoff Trk+", .Top = 172, .Left = 226, .Caption = Look::Left, .Variant = 1},
          {.Key = C::FFTBandwidthTrackSrcL, .Kind = CK::ChoiceBox, .Label = "Bandwidth Trk", .Top = 188, .Left = 80, .Caption = Look::Left, .Variant = 1},
          {.Key = C::FFTBandwidthTrackAmtL, .Kind = CK::ValueBox, .Label = "Bandwidth Trk+", .Top = 188, .Left = 226, .Caption = Look::Left, .Variant = 1}}},
        {kVoiceFFTPage, {{.Key = C::FFTChannels, .Kind = CK::ChoiceBox, .Label = "Channel Mode", .Top = 4, .Left = 100, .Caption = Look::Left, .Variant = 0}}},
        // clang-format on
        {kVoiceFltPage,
         // clang-format off
         {{.Key = C::Flt3ChannelMode, .Kind = CK::ChoiceBox, .Label = "Flt3 Channel Mode", .Top = 4, .Left = 100, .Caption = Look::Left, .Variant = 0},
          {.Key = C::Flt4ChannelMode, .Kind = CK::ChoiceBox, .Label = "Flt4 Channel Mode", .Top = 4, .Left = 250, .Caption = Look::Left, .Variant = 0}}},
        // clang-format on
        {kVoicePitchShiftLeftPanel,
         // clang-format off
         {{.Key = C::PitchShiftModeL, .Kind = CK::ChoiceBox, .Label = "Mode", .Top = 4, .Left = 156, .Caption = Look::Left, .Variant = 0},
          {.Key = C::PitchShiftModeL + 1, .Kind = CK::Knob, .Label = "Coarse", .Top = 40, .Left = 30, .Caption = Look::Plain, .Variant = 1},
          {.Key = C::PitchShiftModeL + 2, .Kind = CK::Knob, .Label = "Fine", .Top = 40, .Left = 94, .Caption = Look::Plain, .Variant = 1},
          {.Key = C::PitchShiftModeL + 3, .Kind = CK::Knob, .Label = "ShiftSpd", .Top = 40, .Left = 158, .Caption = Look::Plain, .Variant = 1}}},
        {kVoicePitchShiftPage, {{.Key = C::PitchShiftChnMode, .Kind = CK::ChoiceBox, .Label = "Channel Mode", .Top = 4, .Left = 156, .Caption = Look::Left, .Variant = 0}}},
    };
    // clang-format on
}

// Joins the three parts on first use and keeps the result, because PlaceControls walks the list
// twice on each run: once for the panels as listed and once for the right-hand copies.
const std::vector<PanelRows>& ListedControls()
{
    static const std::vector<PanelRows> t = [] {
        std::vector<PanelRows> all = ListedControlsGlobalToHarmonics();
        // The braced list keeps the two later parts alive for the length of the loop. Its elements
        // are const, so insert copies the rows; that happens once, as the lambda runs just for the
        // static's first initialisation.
        for (const auto& part : {ListedControlsImageToWave(), ListedControlsTrackingToVoice()})
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }();
    return t;
}

// Writes control columns into one of the two parameter tables. PlaceControls names oscillator
// controls and card-wide ones together; the placer stores those that have a row in its table and
// lets the rest pass, so one description of the panels serves both tables.
class ControlPlacer {
public:
    // Either pointer may be null, which switches off that kind of key. The placer owns neither
    // table: BuildBlock and BuildCardRows each make it on the stack beside the table it writes to
    // and are done with it when they return.
    ControlPlacer(std::array<TOscParamRow, kOscParamStride>* Block, std::vector<TCardParamRow>* Card)
        : block_(Block), card_(Card)
    {
    }
    // Replaces the Control of the row that Key stands for, or does nothing if there is no such
    // row, so a wrong key gives no message, just a control that is missing or sits on another
    // parameter. The whole struct is assigned: a second call for the same key leaves nothing of
    // the first, and columns not given here go back to their defaults.
    void Put(int16_t Panel, CtrlKey Key, CK Kind, std::string Label, int32_t Top, int32_t Left, Look Caption,
             int32_t Variant, bool Mix = false)
    {
        // Points into the table once a row is found. It is used within this call and not kept,
        // since a card row would move if the vector grew.
        TControlCols* c = nullptr;
        // The mix panel holds controls of both kinds. Mix marks those of the oscillator block and
        // sends their keys there whatever IsOscPanelSlot says of the panel; the card-wide settings
        // on that panel are put without it.
        const bool osc = IsOscPanelSlot(Panel) || Mix;
        const int32_t key = Key.Value;
        // The block has one row for each offset, in order, so a key within 0 to kOscParamStride -
        // 1 is the subscript itself.
        if (osc && block_ && key >= 0 && key < kOscParamStride) c = &(*block_)[size_t(key)].Control;
        // A card row's place in the vector isn't its index, hence the search. CardParamRowOf can't
        // be used for it: the table behind that function is still being built at this point. The
        // loop runs to the end, so of two rows with the same Index the last one gets the control,
        // which is also the one that RowOf keeps.
        if (!osc && card_)
            for (TCardParamRow& r : *card_)
                if (r.Index == key) c = &r.Control;
        // Null is an ordinary result here: it is how BuildBlock's placer passes over card-wide
        // controls and BuildCardRows' placer over those of the block.
        if (!c) return;
        *c = {.Kind = Kind,
              .Panel = Panel,
              .Label = std::move(Label),
              .Top = int16_t(Top),
              .Left = int16_t(Left),
              .Style = Caption,
              .Variant = int8_t(Variant),
              .MixColumn = Mix};
    }
    // On, Type, Cutoff, Q, BW and Pairs track pairs from offset F.
    void Filter(int16_t Panel, CtrlKey F, int32_t OnLeft, int32_t TypeLeft, int32_t KnobTop,
                std::initializer_list<int32_t> TrackTops, int32_t TrackLeft)
    {
        // Filter relies on one layout: on, type, three knobs and then the tracks, in a single
        // unbroken run from F. A filter whose parameters stand in another order can't be placed
        // with it.
        Put(Panel, F, CK::ChoiceBox, "On", 5, OnLeft, Look::Left, 0);
        Put(Panel, F + 1, CK::ChoiceBox, "Type", 5, TypeLeft, Look::Left, 0);
        // The knobs take F + 2 to F + 4 and stand 42 apart, at lefts 14, 56 and 98.
        const char* knobs[] = {"Cutoff", "Q", "BW"};
        for (int32_t k = 0; k < 3; ++k)
            Put(Panel, F + (2 + k), CK::Knob, knobs[k], KnobTop, 14 + 42 * k, Look::Plain, 1);
        // Counts track controls, not pairs: an even k is a source's choice box, an odd one the
        // amount's value box. k = 3 gives the label Trk2+, from 3 / 2 + 1 = 2, on key F + 8. The
        // number of tops decides how long the run is, so four tops cover F to F + 8 and two cover
        // F to F + 6.
        int32_t k = 0;
        for (int32_t top : TrackTops) {
            const std::string label = "Trk" + std::to_string(k / 2 + 1) + (k % 2 ? "+" : "");
            Put(Panel, F + (5 + k), k % 2 ? CK::ValueBox : CK::ChoiceBox, label, top, TrackLeft, Look::Left, 1);
            ++k;
        }
    }

private:
    // Null when the placer fills the card rows; keys of the oscillator block are then dropped.
    std::array<TOscParamRow, kOscParamStride>* block_;
    // Null when the placer fills the block. The rows must be in the vector before the first Put,
    // which looks for existing rows and adds none.
    std::vector<TCardParamRow>* card_;
};

// Mode, coarse, fine and shift frequency of the voice pitch shift's left side, then its right.
constexpr int32_t kPitchShiftParts = 4;

// The right voice FFT filter's index of a left one: bands five on, track pairs two, the rest one.
CtrlKey RightFFTKey(CtrlKey Left)
{
    // The card's FFT indices set left and right against each other in three ways. A band moves by
    // the distance between the two runs of bands, so FFTBand1L + 3 becomes FFTBand1R + 3. A track
    // source or amount steps over the left pair, so FFTCutoffTrackSrcL goes to itself + 2. What
    // remains has its right-hand twin directly after it.
    const int32_t k = Left.Value;
    if (k >= Off(C::FFTBand1L) && k < Off(C::FFTBand1R)) return Left + (Off(C::FFTBand1R) - Off(C::FFTBand1L));
    // The range is half open: it stops before FFTSmoothL, which takes the single step below. An
    // index inserted into the enum between these two would be moved by two as well.
    if (k >= Off(C::FFTCutoffTrackSrcL) && k < Off(C::FFTSmoothL)) return Left + 2;
    // A new left parameter outside both ranges needs its right one next to it in CardParam;
    // otherwise the copied control lands on the row of some other parameter.
    return Left + 1;
}

// Runs once for each table, from BuildBlock and from BuildCardRows, and makes the same calls both
// times; Put sorts out which of them concern the table at hand. Where two calls name the same key,
// the later one stands.
void PlaceControls(ControlPlacer& p)
{
    for (const PanelRows& panel : ListedControls())
        for (const CtrlRow& r : panel.Rows)
            p.Put(panel.Panel, r.Key, r.Kind, r.Label, r.Top, r.Left, r.Caption, r.Variant);
    // The voice effect panels that repeat the left channel's layout.
    for (const PanelRows& panel : ListedControls()) {
        // The copies keep caption, place and look and change the panel and the key. The pitch
        // shift's sides are two runs of kPitchShiftParts, so the left Coarse knob at
        // PitchShiftModeL + 1 has its right one at PitchShiftModeL + 5.
        const bool fft = panel.Panel == kVoiceFFTLeftPanel, shift = panel.Panel == kVoicePitchShiftLeftPanel;
        if (!fft && !shift) continue;
        for (const CtrlRow& r : panel.Rows)
            p.Put(fft ? kVoiceFFTRightPanel : kVoicePitchShiftRightPanel,
                  fft ? RightFFTKey(r.Key) : r.Key + kPitchShiftParts, r.Kind, r.Label, r.Top, r.Left, r.Caption,
                  r.Variant);
    }
    // Filter groups.
    const int16_t oscFilters[] = {kOscFlt1Panel, kOscFlt2Panel, kOscFlt3Panel, kOscFlt4Panel};
    // Matched by position with the panels above. Each entry is the filter's on switch, where the
    // run that Filter expects begins; with four track tops that run is nine offsets long.
    const OscOffset oscFilterFirsts[] = {P::Flt1On, P::Flt2On, P::Flt3On, P::Flt4On};
    for (int32_t f = 0; f < 4; ++f)
        p.Filter(oscFilters[f], oscFilterFirsts[f], 70, 152, 45, {26, 42, 58, 74}, 178);
    p.Filter(kOscSourceFilterPanel, P::SourceFltOn, 110, 192, 45, {26, 42, 58, 74}, 178);
    p.Filter(kOscStringFlt1Panel, P::WGFlt1On, 70, 152, 38, {26, 42, 58, 74}, 178);
    p.Filter(kOscStringFlt2Panel, P::WGFlt2On, 70, 152, 38, {26, 42, 58, 74}, 178);
    p.Filter(kOscPipeFlt1Panel, P::PipeFlt1On, 70, 152, 38, {23, 39, 55, 71}, 178);
    p.Filter(kOscPipeFlt2Panel, P::PipeFlt2On, 70, 152, 38, {23, 39, 55, 71}, 178);
    p.Filter(kOscPipeInFltPanel, P::PipeInFlt1On, 70, 152, 38, {23, 39, 55, 71}, 170);
    // Voice filters 3 and 4: the left side's seven parts, then the right side's.
    const std::pair<int16_t, CardParam> voiceFilters[] = {{kVoiceFlt3LPanel, C::Flt3On},
                                                          {kVoiceFlt3RPanel, C::Flt3On + 7},
                                                          {kVoiceFlt4LPanel, C::Flt4ChannelMode + 1},
                                                          {kVoiceFlt4RPanel, C::Flt4ChannelMode + 8}};
    // Two track tops make a run of seven keys, which is why a right side begins seven after its
    // left one: Flt3On and Flt3On + 7. Filter 4's left side starts just after its channel mode, at
    // + 1, so its right side is at + 8.
    for (auto [panel, first] : voiceFilters)
        p.Filter(panel, first, 70, 152, 45, {26, 42}, 178);
    // Oscillator mix: oscillator 1's column; the other columns follow from it.
    p.Put(kOscMixPanel, P::Enabled, CK::ChoiceBox, "#", 16, 64, Look::Plain, 0, true);
    // Listed from top to bottom, with row k at 30 + 14 * k: Vol stands at 30 and FXDryMix, with k
    // = 13, at 212. An entry inserted here moves the ones after it down.
    static const std::pair<OscOffset, const char*> mix[] = {{P::Volume, "Vol"},
                                                            {P::Out, "Out"},
                                                            {P::Pan, "Pan"},
                                                            {P::Phase, "Phase"},
                                                            {P::Tune, "Coarse"},
                                                            {P::Finetune, "Fine"},
                                                            {P::Detune1Fine, "DTune"},
                                                            {P::Detune1Coarse, "DTune+"},
                                                            {P::Detune2Fine, "DTune2"},
                                                            {P::Detune2Coarse, "DTune2+"},
                                                            {P::Delay, "Delay"},
                                                            {P::FXSend, "FXSend"},
                                                            {P::DrySend, "DrySend"},
                                                            {P::FXDryMix, "FXDryMix"}};
    // The last argument sets MixColumn, by which OscControl knows that it has to shift the control
    // for each further oscillator. Without it the other oscillators' values would be given the
    // same place as the first one's.
    for (int32_t k = 0; k < int32_t(std::size(mix)); ++k)
        p.Put(kOscMixPanel, mix[k].first, CK::ValueBox, mix[k].second, 30 + 14 * k, 64, Look::Left, 0, true);
    // Card-wide settings at the right of the mix panel. The three choice boxes have to come first,
    // since the loop below works out the top from the position.
    static const std::tuple<CardParam, CK, const char*> mixGlobal[] = {
        {C::FXDryMixOn, CK::ChoiceBox, "FX/Dry Send"},
        {C::Detune1Reverse, CK::ChoiceBox, "DTune1 Reverse"},
        {C::Detune2Reverse, CK::ChoiceBox, "DTune2 Reverse"},
        {C::MPEc1, CK::ValueBox, "MPEc1"},
        {C::MPEc2, CK::ValueBox, "MPEc2"},
        {C::MPEcVel, CK::ValueBox, "MPEcVel"},
        {C::MPEcKey, CK::ValueBox, "MPEcKey"},
        {C::MPEcMDW, CK::ValueBox, "MPEcMDW"}};
    // Mix is left false, so these keys are looked up in the card rows. The tops run on in even
    // steps of 13: 2, 15 and 28 for the choice boxes, then 41 up to 93 for the value boxes.
    for (int32_t k = 0; k < int32_t(std::size(mixGlobal)); ++k) {
        auto [index, kind, label] = mixGlobal[k];
        p.Put(kOscMixPanel, index, kind, label, k < 3 ? 2 + 13 * k : 41 + 13 * (k - 3), 640, Look::Left, 0);
    }
    // Cross-modulation matrices: cell (s, d), destination outside, source inside.
    const std::pair<int16_t, CardParam> matrices[] = {
        {kFMMatrixPanel, C::FMMatrix}, {kRMMatrixPanel, C::RMMatrix}, {kSynchMatrixPanel, C::SynchMatrix}};
    // A matrix is stored destination by destination with kOscCount sources each, while on the
    // panel a source is a row and a destination a column. Cell (3, 2) is therefore index base +
    // kOscCount + 2, drawn at top 38 + 15 * 2 = 68 and left 170 + 49 = 219. Both counters start at
    // 1, hence the subtractions.
    for (auto [panel, base] : matrices)
        for (int32_t s = 1; s <= kOscCount; ++s)
            for (int32_t d = 1; d <= kOscCount; ++d) {
                // Captions number just the edges: the first row shows d, the first column shows s,
                // and the cells inside stay blank. Cell (1, 1) takes the first branch and keeps
                // the Plain style of its row, as the Left style asks for s > 1.
                const std::string label = s == 1 ? std::to_string(d) : d == 1 ? std::to_string(s) : "";
                p.Put(panel, base + (kOscCount * (d - 1) + (s - 1)), CK::ValueBox, label, 38 + 15 * (s - 1),
                      170 + 49 * (d - 1), s > 1 && d == 1 ? Look::Left : Look::Plain, 0);
            }
    // Each matrix's settings stand in a column left of its cells.
    struct Setting {
        // Left isn't a field, since the settings of the three matrices share one value, which is
        // passed in the loop that places them.
        int16_t Panel;
        CardParam Index;
        CK Kind;
        const char* Label;
        int16_t Top;
    };
    // Each index is written by name and not counted from a first one, so these entries don't
    // depend on the order of CardParam. On each panel the tops go in steps of 16 from 34.
    static const Setting settings[] = {{kFMMatrixPanel, C::FMEnabled, CK::ChoiceBox, "Enabled", 34},
                                       {kFMMatrixPanel, C::FMMixMode, CK::ChoiceBox, "Mix", 50},
                                       {kFMMatrixPanel, C::FMMixClipMode, CK::ChoiceBox, "Clip?", 66},
                                       {kFMMatrixPanel, C::FMMixClip, CK::ValueBox, "Clip%", 82},
                                       {kFMMatrixPanel, C::FMFunction, CK::ChoiceBox, "FM Func", 98},
                                       {kFMMatrixPanel, C::FMAmp, CK::ValueBox, "FM Amp", 114},
                                       {kRMMatrixPanel, C::RMEnabled, CK::ChoiceBox, "Enabled", 34},
                                       {kRMMatrixPanel, C::RMMixMode, CK::ChoiceBox, "Mix", 50},
                                       {kRMMatrixPanel, C::RMMode, CK::ChoiceBox, "Func", 66},
                                       {kRMMatrixPanel, C::RMDCOffset, CK::ValueBox, "DCOffset", 82},
                                       {kRMMatrixPanel, C::RMAmp, CK::ValueBox, "RM Amp", 98},
                                       {kRMMatrixPanel, C::RMClipMode, CK::ChoiceBox, "Clip?", 114},
                                       {kRMMatrixPanel, C::RMClip, CK::ValueBox, "Clip", 130},
                                       {kRMMatrixPanel, C::RMClipTo, CK::ValueBox, "ClipTo", 146},
                                       {kSynchMatrixPanel, C::SynchEnabled, CK::ChoiceBox, "Enabled", 34},
                                       {kSynchMatrixPanel, C::SynchFunction, CK::ChoiceBox, "Func", 50},
                                       {kSynchMatrixPanel, C::SynchMixMode, CK::ChoiceBox, "Mix", 66},
                                       {kSynchMatrixPanel, C::SynchDCThreshhold, CK::ValueBox, "DC", 82},
                                       {kSynchMatrixPanel, C::SynchAmp, CK::ValueBox, "Synch Amp", 98}};
    // The fixed left of 66 keeps the settings clear of the cells, which begin at 170.
    for (const Setting& m : settings)
        p.Put(m.Panel, m.Index, m.Kind, m.Label, m.Top, 66, Look::Left, 0);
    // Harmonics modulators: two rows of eight columns.
    for (int32_t j = 0; j < 16; ++j) {
        // The remainder picks the column, j < 8 the upper or the lower row. For j = 9 that is left
        // 50 + 54 = 104 and top 117, with the caption 10.
        const int32_t left = 50 + 54 * (j % 8), top = j < 8 ? 32 : 117;
        // True for j = 0 and j = 8, the left end of each row of eight; the part names are shown
        // there and left blank in the other columns.
        const bool first = j % 8 == 0;
        // A modulator takes five offsets in a row: the numbered value at the base, then the four
        // parts named in labels. For j = 9 the base is HarmonicsMod1Base + 45.
        const OscOffset base = P::HarmonicsMod1Base + 5 * j;
        p.Put(kOscHarmonicsModsPanel, base, CK::ValueBox, std::to_string(j + 1), top, left, Look::Plain, 0);
        const char* labels[] = {"Range", "Amp", "Trk", "Trk+"};
        // k == 2 is the track's source, the one part of the four with a choice box. For j = 9 the
        // Amp, k = 1, is offset base + 2 and stands at top 117 + 14 * 2 = 145.
        for (int32_t k = 0; k < 4; ++k)
            p.Put(kOscHarmonicsModsPanel, base + (1 + k), k == 2 ? CK::ChoiceBox : CK::ValueBox, first ? labels[k] : "",
                  top + 14 * (k + 1), left, Look::Left, 0);
    }
    // PAM peaks: one column each.
    static const std::tuple<OscOffset, int32_t, const char*> peak[] = {
        {P::PAM1Frq, 32, "Frq"}, {P::PAM1Amp, 45, "Amp"},   {P::PAM1Phase, 58, "Phase"}, {P::PAM1YOffset, 71, "DC+"},
        {P::PAM1Len, 84, "Len"}, {P::PAM1Mod1, 97, "Mod1"}, {P::PAM1Mod2, 110, "Mod2"},  {P::PAM1Mod3, 123, "Mod3"}};
    // Peaks are stored by parameter: the eight values of one parameter stand side by side, so peak
    // j is at first + j, where a harmonics modulator steps by five. For j = 2 the Frq box is
    // PAM1Frq + 2 at top 32 and left 38 + 61 * 2 = 160. Part names are shown at the first peak and
    // left blank at the others.
    for (int32_t j = 0; j < 8; ++j) {
        p.Put(kOscPAMPanel, P::PAM1Wave + j, CK::ChoiceBox, std::to_string(j + 1), 16, 31 + 61 * j, Look::Plain, 1);
        for (auto [first, top, label] : peak)
            p.Put(kOscPAMPanel, first + j, CK::ValueBox, j == 0 ? label : "", top, 38 + 61 * j, Look::Left, 0);
    }
    // Vocoder bands.
    for (int32_t b = 0; b < 12; ++b) {
        // A band takes two offsets, so the knob and the frequency box below it both step by 2 * b.
        // For b = 1 the knob is VocodeBand1Amp + 2 at left 84 and the box VocodeBand1Frq + 2 at
        // left 76.
        p.Put(kOscVocodePanel, P::VocodeBand1Amp + 2 * b, CK::Knob, std::to_string(b + 1), 88, 33 + 51 * b, Look::Plain,
              1);
        p.Put(kOscVocodePanel, P::VocodeBand1Frq + 2 * b, CK::ValueBox, b == 0 ? "Frq" : "", 136, 25 + 51 * b,
              Look::Left, 0);
    }
    // Envelopes: the same places on every envelope's panel.
    struct EnvCtrl {
        // An entry carries no key: its position in the array is the offset from the envelope's
        // first parameter.
        CK Kind;
        const char* Label;
        int16_t Top, Left;
        Look Caption;
    };
    // Entries follow the order of the parameters in the block, whatever their place on the panel.
    // There are 17, and that number is also the step from one of these envelopes to the next in
    // the loop below; an entry added here has to come with a parameter and a new step.
    static const EnvCtrl mainEnv[] = {
        {CK::ChoiceBox, "On", 2, 22, Look::Left},         {CK::ValueBox, "Amp", 2, 98, Look::Left},
        {CK::ValueBox, "Spd*", 2, 182, Look::Left},       {CK::ValueBox, "Atk*", 2, 259, Look::Left},
        {CK::ValueBox, "Dcy*", 2, 336, Look::Left},       {CK::ValueBox, "Sus*", 2, 413, Look::Left},
        {CK::ValueBox, "Rls*", 2, 490, Look::Left},       {CK::ChoiceBox, "Rst?", 2, 567, Look::Left},
        {CK::ValueBox, "Frq*", 34, 630, Look::Centred},   {CK::ValueBox, "Phs+", 54, 630, Look::Centred},
        {CK::ValueBox, "PW+", 74, 630, Look::Centred},    {CK::ValueBox, "Crv+", 94, 630, Look::Centred},
        {CK::ValueBox, "SK+", 114, 630, Look::Centred},   {CK::ChoiceBox, "Spd Trk", 144, 650, Look::Left},
        {CK::ValueBox, "Spd Trk+", 159, 650, Look::Left}, {CK::ChoiceBox, "Amp Trk", 174, 650, Look::Left},
        {CK::ValueBox, "Amp Trk+", 189, 650, Look::Left}};
    // The nine parts of a shorter envelope. A position means something else here than in mainEnv:
    // entry 3 is Rst? in this array and Atk* in the other, so the two can't be used for each
    // other's envelopes.
    static const EnvCtrl modEnv[] = {
        {CK::ChoiceBox, "On", 2, 22, Look::Left},         {CK::ValueBox, "Amp", 2, 98, Look::Left},
        {CK::ValueBox, "Spd*", 2, 182, Look::Left},       {CK::ChoiceBox, "Rst?", 2, 259, Look::Left},
        {CK::ValueBox, "LFO Frq*", 2, 439, Look::Left},   {CK::ChoiceBox, "Spd Trk", 144, 656, Look::Left},
        {CK::ValueBox, "Spd Trk+", 159, 656, Look::Left}, {CK::ChoiceBox, "Amp Trk", 174, 656, Look::Left},
        {CK::ValueBox, "Amp Trk+", 189, 656, Look::Left}};
    // The panel of each envelope, by envelope number. The order is tied to the order of the
    // envelopes in the block and to the e < 3 test below: an envelope moved into or out of the
    // first three places would be given the wrong set of parts.
    static const int16_t envPanels[kOscEnvCount] = {
        kOscAmpEnvPanel,         kOscPitchEnvPanel,       kOscFlt1EnvPanel,    kOscFlt2EnvPanel,
        kOscFlt3EnvPanel,        kOscFlt4EnvPanel,        kOscPanEnvPanel,     kOscModInEnvPanel,
        kOscPAMEnvPanel,         kOscFXSendEnvPanel,      kOscDrySendEnvPanel, kOscFormantBaseEnvPanel,
        kOscFormantFrq1EnvPanel, kOscFormantFrq2EnvPanel, kOscPipeInEnvPanel,  kOscDistGainEnvPanel,
        kOscFFTEnvPanel,         kOscSrcFltEnvPanel,      kOscPluckEnvPanel};
    for (int32_t e = 0; e < kOscEnvCount; ++e) {
        // The first three envelopes have the long layout, the rest the short one.
        const bool main = e < 3;
        // Long envelopes follow each other by 17 offsets from Env1Power, short ones by 9 from
        // Env4Power: e = 2 starts at Env1Power + 34, e = 5 at Env4Power + 18. The steps must equal
        // the lengths of the two arrays, or neighbouring envelopes would overlap or leave offsets
        // without a control.
        const OscOffset first = main ? P::Env1Power + 17 * e : P::Env4Power + 9 * (e - 3);
        // A span lets one loop walk two arrays of different lengths. It just refers to the static
        // arrays, and both branches are written as spans because the arrays themselves have
        // different types.
        const std::span<const EnvCtrl> rows =
            main ? std::span<const EnvCtrl>(mainEnv) : std::span<const EnvCtrl>(modEnv);
        for (size_t k = 0; k < rows.size(); ++k)
            p.Put(envPanels[e], first + int32_t(k), rows[k].Kind, rows[k].Label, rows[k].Top, rows[k].Left,
                  rows[k].Caption, 0);
    }
    // The Misc column: tuning, then the twelve stage orders.
    p.Put(kOscMiscPanel, P::TuneDiatonic, CK::SwitchBox, "Diatonic Tune", 4, 130, Look::Left, 0);
    p.Put(kOscMiscPanel, P::ScaleTune, CK::ValueBox, "Scale Tune(Cents)", 19, 130, Look::Left, 0);
    p.Put(kOscMiscPanel, P::RootKey, CK::ValueBox, "Root Key", 34, 130, Look::Left, 0);
    // In the order of the twelve offsets from RMOrder on: the name at k captions RMOrder + k, so a
    // stage moved in that run has to move here too. The last, Func2, stands at top 57 + 13 * 11 =
    // 200.
    const char* orders[] = {"RM",   "Formant", "Pipe", "Flt1",  "Flt2",  "Flt3",
                            "Flt4", "FFT",     "Dist", "Shift", "Func1", "Func2"};
    for (int32_t k = 0; k < 12; ++k)
        p.Put(kOscMiscPanel, P::RMOrder + k, CK::ChoiceBox, std::string(orders[k]) + " Order", 57 + 13 * k, 130,
              Look::Left, 0);
}

// Makes the block's rows in three passes, each relying on the one before: blank rows, the
// declarations, then the panel controls.
std::array<TOscParamRow, kOscParamStride> BuildBlock()
{
    std::array<TOscParamRow, kOscParamStride> rows{};
    for (int32_t k = 0; k < kOscParamStride; ++k) {
        TOscParamRow& r = rows[size_t(k)];
        r.Index = k;
        // Empty texts and not null, because OscParamName and OscParamHint append them without a
        // test. With this an offset that DeclareBlockRows leaves alone still has a usable row with
        // its own index.
        r.Name = r.Hint = "";
        r.Kind = ParamKind::Number;
    }
    DeclareBlockRows(rows);
    // No card rows are given, so the card-wide controls that PlaceControls also names find no row
    // and are dropped.
    ControlPlacer p(&rows, nullptr);
    PlaceControls(p);
    return rows;
}

// Makes the card-level rows in the order in which they are declared, which need not be the order
// of their indices.
std::vector<TCardParamRow> BuildCardRows()
{
    std::vector<TCardParamRow> v;
    // Has to come before PlaceControls: Put looks for a row by its Index and creates none, so on
    // an empty vector the card-wide controls would be lost without a message.
    DeclareCardParamRows(v);
    ControlPlacer p(nullptr, &v);
    PlaceControls(p);
    return v;
}

// The card rows and the row of each index, made together so that a change finds its row
// without building anything.
struct CardRowTable {
    // Must stay ahead of RowOf: members are initialised in the order of their declaration, and
    // RowOf's initialiser reads Rows.
    std::vector<TCardParamRow> Rows = BuildCardRows();
    // The row number for each index, or -1 for an index without a row. Rows with the indices 2 and
    // 5 give -1, -1, 0, -1, -1, 1. Positions are held as int16_t, which sets the highest row
    // number at 32767.
    std::vector<int16_t> RowOf = [this] {
        // Starting at 0 leaves one entry, -1, even if there are no rows at all.
        int32_t last = 0;
        for (const TCardParamRow& r : Rows)
            last = std::max(last, r.Index);
        std::vector<int16_t> at(size_t(last + 1), -1);
        // Index serves as a subscript without a test, so a declared row must not have a negative
        // one. If two rows share an index, the later one overwrites the earlier, in keeping with
        // the row that Put gives the control to.
        for (size_t k = 0; k < Rows.size(); ++k)
            at[size_t(Rows[k].Index)] = int16_t(k);
        return at;
    }();
};

// The table is built by the first call, while other threads that arrive wait for it, and is
// constant afterwards. Nothing that runs during the build may call this function, or CardParamRows
// and CardParamRowOf, which go through it: entering a static's initialisation again from within is
// undefined.
const CardRowTable& CardRows()
{
    static const CardRowTable table;
    return table;
}

} // namespace

// Row k describes offset k of any oscillator; what differs from one oscillator to the next is
// added by the functions below. As with CardRows(), the code that builds the rows must not call
// this function.
const std::array<TOscParamRow, kOscParamStride>& OscParamRows()
{
    static const std::array<TOscParamRow, kOscParamStride> rows = BuildBlock();
    return rows;
}

// The rows stand in order of declaration, so a position in this vector isn't a parameter index;
// CardParamRowOf finds the row of an index.
const std::vector<TCardParamRow>& CardParamRows() { return CardRows().Rows; }

// Finds a row in constant time by way of RowOf, without a search or an allocation. Null means that
// Index has no row, whether it is negative, above the highest declared index or in a gap between.
// The pointer leads into the static table and is not the caller's to free.
const TCardParamRow* CardParamRowOf(int32_t Index)
{
    const CardRowTable& t = CardRows();
    // The bounds are tested before the entry is read: || stops at the first condition that holds,
    // so RowOf is never read outside its size.
    if (Index < 0 || size_t(Index) >= t.RowOf.size() || t.RowOf[size_t(Index)] < 0) return nullptr;
    return &t.Rows[size_t(t.RowOf[size_t(Index)])];
}

// Rows of the type that DeclareCardRows takes, held apart from CardRows(): ControlPlacer gives
// them no control columns and CardParamRowOf doesn't look at them. Glide Time's default is its
// minimum, ENV1 Sustain's its maximum, so a change to either range has to take the default with
// it.
const std::vector<TCardParamRow>& OverrideRows()
{
    // clang-format off
    static const std::vector<TCardParamRow> rows = {
        {{.Index = Off(C::GlideTime), .Name = "Glide Time", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = -13160, .Randomizable = 0, .Hint = "Pitch glide in milliseconds from start of note ."}},
        {{.Index = Off(C::Env1ScaleBy), .Name = "Env1ScaleBy", .Kind = ParamKind::TargetMode, .Min = 0, .Max = 9, .Default = 1, .Randomizable = 0, .Hint = "Scale Type"}},
        {{.Index = Off(C::Env1Sustain), .Name = "ENV1 Sustain", .Kind = ParamKind::Ratio, .Min = 0, .Max = 127, .Default = 127, .Randomizable = 0, .Hint = "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1."}},
    };
    // clang-format on
    return rows;
}

// Osc is the number to be shown, counted from 1, and is joined to the row's name without a space:
// oscillator 3 and a row named Pan give Osc3Pan. Offset isn't checked and must lie within 0 to
// kOscParamStride - 1.
std::string OscParamName(int32_t Osc, int32_t Offset)
{
    return "Osc" + std::to_string(Osc) + OscParamRows()[size_t(Offset)].Name;
}

// The oscillator's number goes before the hint just for rows that ask for it with HintPrefixed;
// the others read the same on each oscillator. Offset has the same unchecked range as in
// OscParamName.
std::string OscParamHint(int32_t Osc, int32_t Offset)
{
    const TOscParamRow& r = OscParamRows()[size_t(Offset)];
    return r.HintPrefixed ? "Osc" + std::to_string(Osc) + r.Hint : std::string(r.Hint);
}

// Declares one oscillator's parameters from the shared rows. Osc counts from 1, as the names do,
// while OscParamIndex counts slots from 0, hence Osc - 1. It writes to items that exist and
// doesn't enlarge the vector, so Items has to be sized beforehand.
void DeclareOscBlock(int32_t Osc, std::vector<TParamInfo>& Items)
{
    const auto& rows = OscParamRows();
    for (int32_t k = 0; k < kOscParamStride; ++k) {
        const size_t at = size_t(OscParamIndex(Osc - 1, k));
        // The first index past the end gives up the rest of the block, as the later offsets lie
        // further on still. Parameters before it remain declared.
        if (at >= Items.size()) return;
        const TOscParamRow& r = rows[size_t(k)];
        TParamInfo& d = Items[at];
        // Held in locals for the whole pass, because row.Hint is about to point into hint and has
        // to stay readable until DeclareRow returns.
        const std::string name = OscParamName(Osc, k), hint = OscParamHint(Osc, k);
        // The first oscillator starts switched on: with all eight off a new card is silent.
        const int32_t def = Osc == 1 && k == Off(OscOffset::Enabled) ? 1 : r.Default;
        // A copy of the part that DeclareRow needs, since the shared rows are constant and their
        // hint and default have to be fitted to this oscillator.
        cards::ParamRow row = r;
        row.Hint = hint.c_str();
        // The oscillator's own default, def, is used in the Plain case; the other two keep the
        // row's. A row that needs a default of its own on one oscillator therefore has to be
        // declared Plain.
        switch (r.Decl) {
        case ParamDecl::Plain:
            row.Default = def;
            cards::DeclareRow(d, row, name);
            break;
        case ParamDecl::Step:
            cards::DeclareRow(d, row, name);
            // Set after DeclareRow, so that nothing the call writes to the item can replace the
            // row's own step.
            d.Step = r.Step;
            break;
        case ParamDecl::Real:
            // Takes its figures from r and the texts from the locals; the copy in row isn't used
            // here, as this call needs the value range and unit as well.
            InitParamInfoReal(r.Kind, d, name, r.Randomizable, r.Default, r.Min, r.Max, r.ValueMin, r.ValueMax, r.Step,
                              r.Unit, hint);
            break;
        }
    }
}

// Declares rows by their own Index, so the list may be in any order and have gaps. Rows are
// applied from first to last, and if an index stands twice the item is declared again by the later
// row.
void DeclareCardRows(const std::vector<TCardParamRow>& Rows, std::vector<TParamInfo>& Items, bool ClearControls)
{
    for (const TCardParamRow& r : Rows) {
        // A row without an item is skipped and the loop goes on, unlike DeclareOscBlock, which
        // stops: here the next row may well have a lower index.
        if (r.Index < 0 || size_t(r.Index) >= Items.size()) continue;
        TParamInfo& d = Items[size_t(r.Index)];
        // Comes before DeclareRow, so that clearing can't undo anything the row declares.
        if (ClearControls) ClearParamInfoControl(d);
        cards::DeclareRow(d, r, r.Name);
    }
}

// Works out one oscillator's control from the shared row, on a copy, so the table keeps oscillator
// 1's version. Osc counts from 1. An offset outside the block gives default columns instead of a
// read past the array.
TControlCols OscControl(int32_t Osc, int32_t Offset)
{
    if (Offset < 0 || Offset >= kOscParamStride) return {};
    TControlCols c = OscParamRows()[size_t(Offset)].Control;
    // Controls outside the mix columns have the same place and caption on each oscillator; the
    // panel they stand on is picked by DeclareControls, through Panels.Of with the oscillator's
    // number.
    if (!c.MixColumn) return c;
    // The mix columns are 48 apart: a control at left 64 for oscillator 1 stands at 64 + 48 * 2 =
    // 160 for oscillator 3.
    c.Left = int16_t(c.Left + 48 * (Osc - 1));
    // The # that PlaceControls gives the Enabled box stands for the oscillator's number and is
    // replaced on each column, the first included. Other captions are shown at the first column
    // and cleared on the rest, where they would run into the column before.
    if (c.Label == "#")
        c.Label = std::to_string(Osc);
    else if (Osc != 1)
        c.Label.clear();
    return c;
}

// Writes the controls of the oscillators and then those of the card into items that already exist.
// Panels turns a panel slot and an oscillator number into the panel that SetParamControl is given.
void DeclareControls(const TPAMPanelTable& Panels, std::vector<TParamInfo>& Items)
{
    auto write = [&](size_t At, const TControlCols& c, int32_t Osc) {
        // Skips parameters without a control and indices past the end of Items. A negative index
        // is caught too, as the cast to size_t made it larger than any size.
        if (At >= Items.size() || c.Kind == CK::None) return;
        // Left goes before top in this call, the reverse of the order in CtrlRow and Put.
        SetParamControl(Items[At], int32_t(c.Kind), Panels.Of(c.Panel, Osc), c.Left, c.Top, c.Variant, c.Label,
                        int32_t(c.Style));
    };
    // n counts from 1, as OscControl and Panels.Of are given it, while OscParamIndex takes the
    // slot from 0.
    for (int32_t n = 1; n <= kOscCount; ++n)
        for (int32_t k = 0; k < kOscParamStride; ++k)
            write(size_t(OscParamIndex(n - 1, k)), OscControl(n, k), n);
    // Card rows belong to no oscillator, so Panels.Of is given 1 for them throughout. Their
    // columns are used as stored, without OscControl, since a mix column's shift applies to block
    // offsets alone.
    for (const TCardParamRow& r : CardParamRows())
        write(size_t(r.Index), r.Control, 1);
}

} // namespace pam

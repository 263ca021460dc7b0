#include "cards/pam/pam_param_table.h"

#include <algorithm>
#include <deque>
#include <iterator>
#include <mutex>
#include <span>
#include <tuple>

#include "plugins/param_kind.h"

namespace pam {

const char* KeepRowText(std::string Text)
{
    static std::mutex lock;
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
    int32_t Value;
    constexpr CtrlKey(OscOffset Offset) : Value(Off(Offset)) {}
    constexpr CtrlKey(CardParam Index) : Value(Off(Index)) {}
    constexpr CtrlKey operator+(int32_t N) const
    {
        CtrlKey k = *this;
        k.Value += N;
        return k;
    }
};
struct CtrlRow {
    CtrlKey Key;
    CK Kind;
    const char* Label;
    int16_t Top, Left;
    Look Caption;
    int8_t Variant;
};
struct PanelRows {
    int16_t Panel;
    std::vector<CtrlRow> Rows;
};

// The panels whose controls stand one by one, in panel order, in three parts.
std::vector<PanelRows> ListedControlsGlobalToHarmonics()
{
    return {
        {kGlobalMiscPanel,
         {{C::DistOrder, CK::ChoiceBox, "Voice Dist Order", 28, 582, Look::Left, 0},
          {C::DistOrder + 1, CK::ChoiceBox, "Voice FFT Order", 42, 582, Look::Left, 0},
          {C::DistOrder + 2, CK::ChoiceBox, "Voice Flt3 Order", 56, 582, Look::Left, 0},
          {C::DistOrder + 3, CK::ChoiceBox, "Voice Flt4 Order", 70, 582, Look::Left, 0},
          {C::PitchShiftOrder, CK::ChoiceBox, "Voice PShift Order", 84, 582, Look::Left, 0},
          {C::GlobalSpeed, CK::ValueBox, "Global Speed", 104, 582, Look::Left, 0},
          {C::GlobalSpeedMode, CK::ChoiceBox, "Global Speed Mode", 118, 582, Look::Left, 0},
          {C::GlobalSpeedTrkSrc, CK::ValueBox, "Global Speed TrkSrc", 132, 582, Look::Left, 0},
          {C::GlobalSpeedTrkAmt, CK::ValueBox, "Global Speed TrkAmt", 146, 582, Look::Left, 0},
          {C::PortaKeyAmt, CK::ValueBox, "PortaKey Amt", 160, 582, Look::Left, 0},
          {C::PortaVelAmt, CK::ValueBox, "PortaVel Amt", 174, 582, Look::Left, 0},
          {C::GlidePitchAmt, CK::ValueBox, "GlidePitch Amt", 188, 582, Look::Left, 0},
          {C::PitchBend2Pitch, CK::ValueBox, "PitchBend Amt", 202, 582, Look::Left, 0}}},
        {kMIDIPanel,
         {{C::SoftPedalVol, CK::ValueBox, "Soft Pedal Vol", 28, 88, Look::Left, 0},
          {C::Hold2PedalAmt, CK::ValueBox, "Hold2 Pedal Amt", 42, 88, Look::Left, 0}}},
        {kOscAModPanel,
         {{P::AmpLfo1, CK::ValueBox, "Lfo1", 4, 104, Look::Left, 0},
          {P::AmpLfo1 + 1, CK::ValueBox, "Lfo2", 22, 104, Look::Left, 0},
          {P::AmpLfo3, CK::ValueBox, "Lfo3", 40, 104, Look::Left, 0}}},
        {kOscAudioInPanel,
         {{P::AudioInIndex, CK::ChoiceBox, "Input", 4, 140, Look::Left, 0},
          {P::AudioInMode, CK::ChoiceBox, "Mode", 4, 226, Look::Left, 0},
          {P::AudioInChannel, CK::ChoiceBox, "Channel", 4, 322, Look::Left, 0},
          {P::AudioInCoarse, CK::Knob, "Coarse", 40, 30, Look::Plain, 2},
          {P::AudioInFine, CK::Knob, "Fine", 40, 94, Look::Plain, 2},
          {P::AudioInFrqTrack, CK::Knob, "FrqTrack", 40, 158, Look::Plain, 2},
          {P::AudioInShiftFrq, CK::Knob, "ShiftSpd", 40, 222, Look::Plain, 2}}},
        {kOscConvolvePanel,
         {{P::RMConvMode, CK::ChoiceBox, "Convolve Mode", 20, 100, Look::Left, 0},
          {P::RMConvInLen, CK::ValueBox, "Input Length", 20, 250, Look::Left, 0},
          {P::RMConvIRLen, CK::ValueBox, "Impulse Response Length", 38, 150, Look::Left, 0}}},
        {kOscDistortionPanel,
         {{P::DistMode, CK::ChoiceBox, "Enabled", 5, 128, Look::Left, 0},
          {P::DistType, CK::ChoiceBox, "Type", 5, 210, Look::Left, 0},
          {P::DistClipMode, CK::ChoiceBox, "Clip?", 5, 292, Look::Left, 0},
          {P::DistTrack1Src, CK::ChoiceBox, "Trk1", 26, 415, Look::Left, 1},
          {P::DistTrack1Src + 1, CK::ValueBox, "Trk1+", 42, 415, Look::Left, 1},
          {P::DistGain, CK::Knob, "Gain", 45, 28, Look::Plain, 1},
          {P::DistGainFine, CK::Knob, "Gain Fine", 45, 80, Look::Plain, 1},
          {P::DistInpVol, CK::Knob, "InpVol", 45, 132, Look::Plain, 1},
          {P::DistClip, CK::Knob, "Clip", 45, 184, Look::Plain, 1},
          {P::DistClipCenter, CK::Knob, "Center", 45, 236, Look::Plain, 1},
          {P::DistClipSmooth, CK::Knob, "Smooth", 45, 288, Look::Plain, 1},
          {P::DistDryWet, CK::Knob, "Dry/Wet", 45, 340, Look::Plain, 1},
          {P::DistTrack1Src + 2, CK::ChoiceBox, "Trk2", 58, 415, Look::Left, 1},
          {P::DistTrack1Src + 3, CK::ValueBox, "Trk2+", 74, 415, Look::Left, 1},
          {P::DistTrack1Src + 4, CK::ChoiceBox, "Trk3", 90, 415, Look::Left, 1},
          {P::DistTrack3Amt, CK::ValueBox, "Trk3+", 106, 415, Look::Left, 1}}},
        {kOscDynamicPanel,
         {{P::DynPWTrkSrc, CK::ChoiceBox, "PW Trk", 20, 450, Look::Left, 1},
          {P::DynPWTrkSrc + 1, CK::ValueBox, "PW Trk+", 36, 450, Look::Left, 1},
          {P::DynVWSPW, CK::Knob, "PW", 42, 20, Look::Plain, 1},
          {P::DynVWSCurve, CK::Knob, "Curve", 42, 70, Look::Plain, 1},
          {P::DynVWSSkew, CK::Knob, "Skew", 42, 120, Look::Plain, 1},
          {P::DynVWSPhase, CK::Knob, "Phase", 42, 170, Look::Plain, 1},
          {P::DynVWSSpeed, CK::Knob, "Speed", 42, 220, Look::Plain, 1},
          {P::DynVWSFine, CK::Knob, "Fine", 42, 270, Look::Plain, 1},
          {P::DynVWSLen, CK::Knob, "Len", 42, 320, Look::Plain, 1},
          {P::DynPWTrkSrc + 2, CK::ChoiceBox, "Curve Trk", 52, 450, Look::Left, 1},
          {P::DynPWTrkSrc + 3, CK::ValueBox, "Curve Trk+", 68, 450, Look::Left, 1},
          {P::DynPWTrkSrc + 4, CK::ChoiceBox, "Skew Trk", 84, 450, Look::Left, 1},
          {P::DynPWTrkSrc + 5, CK::ValueBox, "Skew Trk+", 100, 450, Look::Left, 1},
          {P::DynPWTrkSrc + 6, CK::ChoiceBox, "Speed Trk", 116, 450, Look::Left, 1},
          {P::DynPWTrkSrc + 7, CK::ValueBox, "Speed Trk+", 132, 450, Look::Left, 1},
          {P::DynPWTrkSrc + 8, CK::ChoiceBox, "Len Trk", 148, 450, Look::Left, 1},
          {P::DynPWTrkSrc + 9, CK::ValueBox, "Len Trk+", 164, 450, Look::Left, 1},
          {P::DynPWTrkSrc + 10, CK::ChoiceBox, "Phase Trk", 180, 450, Look::Left, 1},
          {P::DynPhaseTrkAmt, CK::ValueBox, "Phase Trk+", 196, 450, Look::Left, 1}}},
        {kOscFFTPanel,
         {{P::FFTFilterEnabled, CK::ChoiceBox, "Enabled", 4, 120, Look::Left, 0},
          {P::FFTFilterMode, CK::ChoiceBox, "Mode", 4, 220, Look::Left, 0},
          {P::FFTFilterSize, CK::ChoiceBox, "Size", 22, 40, Look::Left, 0},
          {P::FFTWindowAmt, CK::ValueBox, "Window", 22, 140, Look::Left, 0},
          {P::FFTSmooth, CK::ValueBox, "Smooth", 22, 240, Look::Left, 0},
          {P::FFTCutoff, CK::Knob, "Cutoff", 62, 20, Look::Plain, 1},
          {P::FFTFine, CK::Knob, "C-Fine", 62, 70, Look::Plain, 1},
          {P::FFTBandwidth, CK::Knob, "Bandwidth", 62, 120, Look::Plain, 1},
          {P::FFTBandwidthFine, CK::Knob, "BW-Fine", 62, 170, Look::Plain, 1},
          {P::FFTBase, CK::Knob, "Base", 62, 220, Look::Plain, 1},
          {P::FFTRange, CK::Knob, "Range", 62, 270, Look::Plain, 1},
          {P::FFTBand1, CK::Knob, "EQ1", 122, 20, Look::Plain, 1},
          {P::FFTBand1 + 1, CK::Knob, "EQ2", 122, 70, Look::Plain, 1},
          {P::FFTBand1 + 2, CK::Knob, "EQ3", 122, 120, Look::Plain, 1},
          {P::FFTBand1 + 3, CK::Knob, "EQ4", 122, 170, Look::Plain, 1},
          {P::FFTBand5, CK::Knob, "EQ5", 122, 220, Look::Plain, 1},
          {P::FFTCutoffTrackSrc, CK::ChoiceBox, "Cutoff Trk", 172, 80, Look::Left, 1},
          {P::FFTCutoffTrackAmt, CK::ValueBox, "Cutoff Trk+", 172, 226, Look::Left, 1},
          {P::FFTBandwidthTrackSrc, CK::ChoiceBox, "Bandwidth Trk", 188, 80, Look::Left, 1},
          {P::FFTBandwidthTrackAmt, CK::ValueBox, "Bandwidth Trk+", 188, 226, Look::Left, 1}}},
        {kOscFormantPanel,
         {{P::FormantsOn, CK::ChoiceBox, "Formants On", 4, 85, Look::Left, 0},
          {P::FormantCombine, CK::ChoiceBox, "Combine", 4, 187, Look::Left, 0},
          {P::FormantFunc, CK::ChoiceBox, "Func", 4, 273, Look::Left, 0},
          {P::FormantPitchOption, CK::ChoiceBox, "Pitch", 4, 365, Look::Left, 0},
          {P::Formant1Wave, CK::ChoiceBox, "Wave1", 4, 457, Look::Left, 0},
          {P::Formant2Wave, CK::ChoiceBox, "Wave2", 4, 549, Look::Left, 0},
          {P::Formant1Track1Src, CK::ChoiceBox, "Formant1 Track1", 28, 534, Look::Left, 1},
          {P::FormantRange, CK::Knob, "Range", 42, 14, Look::Plain, 1},
          {P::FormantBaseFrq, CK::Knob, "Base", 42, 59, Look::Plain, 1},
          {P::FormantPitch, CK::Knob, "Pitch%", 42, 104, Look::Plain, 1},
          {P::Formant1Tune, CK::Knob, "Frq1", 42, 149, Look::Plain, 1},
          {P::Formant1Fine, CK::Knob, "Fine1", 42, 194, Look::Plain, 1},
          {P::Formant2Tune, CK::Knob, "Frq2", 42, 239, Look::Plain, 1},
          {P::Formant2Fine, CK::Knob, "Fine2", 42, 284, Look::Plain, 1},
          {P::Formant1Phase, CK::Knob, "Phase1", 42, 329, Look::Plain, 1},
          {P::Formant2Phase, CK::Knob, "Phase2", 42, 374, Look::Plain, 1},
          {P::Formant1Track1Src + 1, CK::ValueBox, "Formant1 Track1+", 45, 534, Look::Left, 1},
          {P::Formant1Track2Src, CK::ChoiceBox, "Formant1 Track2", 62, 534, Look::Left, 1},
          {P::Formant1Track2Src + 1, CK::ValueBox, "Formant1 Track2+", 79, 534, Look::Left, 1},
          {P::Formant2Track1Src, CK::ChoiceBox, "Formant2 Track1", 103, 534, Look::Left, 1},
          {P::Formant2Track1Src + 1, CK::ValueBox, "Formant2 Track1+", 120, 534, Look::Left, 1},
          {P::Formant2Track2Src, CK::ChoiceBox, "Formant2 Track2", 137, 534, Look::Left, 1},
          {P::Formant2Track2Amt, CK::ValueBox, "Formant2 Track2+", 154, 534, Look::Left, 1}}},
        {kOscHarmonicsSettingsPanel,
         {{P::HarmonicsNormalize, CK::ChoiceBox, "Normalize", 7, 456, Look::Left, 0},
          {P::HarmonicsUseLen, CK::ValueBox, "Num Harmonics", 22, 100, Look::Left, 0},
          {P::HarmonicsWaveLen, CK::ValueBox, "Wavetable Len", 22, 228, Look::Left, 0},
          {P::HarmonicsAmpLog, CK::ChoiceBox, "Amp Log", 22, 332, Look::Left, 0},
          {P::HarmonicsTrackMode, CK::ChoiceBox, "Track Mode", 22, 456, Look::Left, 0}}},
    };
}

std::vector<PanelRows> ListedControlsImageToWave()
{
    return {
        {kOscImagePanel,
         {{P::ImgIndex, CK::ChoiceBox, "Image Index", 4, 154, Look::Left, 0},
          {P::ImgMode, CK::ChoiceBox, "Mode", 4, 246, Look::Left, 0},
          {P::ImgFunc, CK::ChoiceBox, "Func", 4, 338, Look::Left, 0},
          {P::ImgSpeedCoarse, CK::Knob, "Speed", 42, 10, Look::Plain, 1},
          {P::ImgSpeedFine, CK::Knob, "SpdFine", 42, 56, Look::Plain, 1},
          {P::ImgReadSpeedCoarse, CK::Knob, "ReadCrs", 42, 102, Look::Plain, 1},
          {P::ImgReadSpeedFine, CK::Knob, "ReadFine", 42, 148, Look::Plain, 1},
          {P::ImgPos, CK::Knob, "Pos", 42, 194, Look::Plain, 1},
          {P::ImgRed, CK::Knob, "Red", 42, 240, Look::Plain, 1},
          {P::ImgGreen, CK::Knob, "Green", 42, 286, Look::Plain, 1},
          {P::ImgBlue, CK::Knob, "Blue", 42, 332, Look::Plain, 1},
          {P::ImgWaveLen, CK::Knob, "WaveLen", 42, 378, Look::Plain, 1},
          {P::ImgSpeedTrackSrc, CK::ChoiceBox, "SpeedTrk", 110, 75, Look::Left, 1},
          {P::ImgReadTrackSrc, CK::ChoiceBox, "ReadTrk", 110, 195, Look::Left, 1},
          {P::ImgWaveLenTrackSrc, CK::ChoiceBox, "LenTrk", 110, 315, Look::Left, 1},
          {P::ImgSpeedTrackSrc + 1, CK::ValueBox, "SpeedTrk+", 126, 75, Look::Left, 1},
          {P::ImgReadTrackSrc + 1, CK::ValueBox, "ReadTrk+", 126, 195, Look::Left, 1},
          {P::ImgWaveLenTrackAmt, CK::ValueBox, "LenTrk+", 126, 315, Look::Left, 1}}},
        {kOscPModPanel,
         {{P::PitchLfo1, CK::ValueBox, "Lfo1", 4, 104, Look::Left, 0},
          {P::PitchEnv1, CK::ValueBox, "Env1", 22, 30, Look::Left, 0},
          {P::PitchLfo1 + 1, CK::ValueBox, "Lfo2", 22, 104, Look::Left, 0},
          {P::PitchEnv2, CK::ValueBox, "Env2", 40, 30, Look::Left, 0},
          {P::PitchLfo3, CK::ValueBox, "Lfo3", 40, 104, Look::Left, 0}}},
        {kOscPipePanel,
         {{P::PipeEnabled, CK::ChoiceBox, "On", 4, 70, Look::Left, 0},
          {P::PipeInputMode, CK::ChoiceBox, "InpMode", 4, 167, Look::Left, 0},
          {P::PipeInputAmt, CK::ValueBox, "InpAmt", 4, 265, Look::Left, 0},
          {P::PipeBMode, CK::ChoiceBox, "PipeB", 4, 363, Look::Left, 0},
          {P::PipeAFrqAdjust, CK::ValueBox, "AdjustA", 4, 461, Look::Left, 0},
          {P::PipeBFrqAdjust, CK::ValueBox, "AdjustB", 4, 559, Look::Left, 0},
          {P::PipeACoarse, CK::Knob, "A-Crs", 38, 16, Look::Plain, 1},
          {P::PipeAFine, CK::Knob, "A-Fine", 38, 60, Look::Plain, 1},
          {P::PipeBCoarse, CK::Knob, "B-Crs", 38, 104, Look::Plain, 1},
          {P::PipeBFine, CK::Knob, "B-Fine", 38, 148, Look::Plain, 1},
          {P::PipeBFbk, CK::Knob, "BFbk", 38, 192, Look::Plain, 1},
          {P::PipeFbkVol, CK::Knob, "Fbk*", 38, 236, Look::Plain, 1},
          {P::PipeF1, CK::Knob, "F1", 99, 16, Look::Plain, 1},
          {P::PipeF2, CK::Knob, "F2", 99, 60, Look::Plain, 1},
          {P::PipeFbkDcy, CK::Knob, "Decay", 99, 104, Look::Plain, 1},
          {P::PipeFbkDamp, CK::Knob, "Damp", 99, 148, Look::Plain, 1},
          {P::PipeClip, CK::Knob, "Clip", 159, 16, Look::Plain, 1},
          {P::PipeClipCenter, CK::Knob, "Center", 159, 60, Look::Plain, 1},
          {P::PipeClipSmooth, CK::Knob, "Smooth", 159, 104, Look::Plain, 1}}},
        {kOscPipeTrackPanel,
         {{P::PipeFbkTrkSrc, CK::ChoiceBox, "Fbk", 20, 34, Look::Left, 1},
          {P::PipeATrkSrc, CK::ChoiceBox, "A", 20, 120, Look::Left, 1},
          {P::PipeFbkTrkAmt, CK::ValueBox, "Fbk+", 36, 34, Look::Left, 1},
          {P::PipeATrkAmt, CK::ValueBox, "A+", 36, 120, Look::Left, 1},
          {P::PipeF2TrkSrc, CK::ChoiceBox, "F2", 52, 34, Look::Left, 1},
          {P::PipeBTrkSrc, CK::ChoiceBox, "B", 52, 120, Look::Left, 1},
          {P::PipeF2TrkAmt, CK::ValueBox, "F2+", 68, 34, Look::Left, 1},
          {P::PipeBTrkAmt, CK::ValueBox, "B+", 68, 120, Look::Left, 1}}},
        {kOscPitchAttackPanel,
         {{P::PattStart, CK::ValueBox, "From", 22, 30, Look::Left, 0},
          {P::PattEnd, CK::ValueBox, "To", 40, 30, Look::Left, 0},
          {P::PattTime, CK::ValueBox, "Time", 58, 30, Look::Left, 0}}},
        {kOscPitchReleasePanel,
         {{P::PrelTime, CK::ValueBox, "Time", 22, 30, Look::Left, 0},
          {P::PrelEnd, CK::ValueBox, "To", 40, 30, Look::Left, 0}}},
        {kOscPitchShiftPanel,
         {{P::PitchShiftMode, CK::ChoiceBox, "Pitch Shift Mode", 4, 156, Look::Left, 0},
          {P::PitchShiftCoarse, CK::Knob, "Coarse", 40, 30, Look::Plain, 2},
          {P::PitchShiftFine, CK::Knob, "Fine", 40, 94, Look::Plain, 2},
          {P::PitchShiftShiftFrq, CK::Knob, "ShiftSpd", 40, 158, Look::Plain, 2}}},
        {kOscRMPanel,
         {{P::RMMode, CK::ChoiceBox, "RM Mode", 4, 146, Look::Left, 0},
          {P::RMFunc, CK::ChoiceBox, "RM/AM Func", 4, 266, Look::Left, 0},
          {P::RMVocodeModSmooth, CK::Knob, "Smooth", 35, 33, Look::Plain, 1}}},
        {kOscSamplerPanel,
         {{P::Patch, CK::ChoiceBox, "Sampler Patch", 22, 100, Look::Left, 1},
          {P::Quality, CK::ChoiceBox, "Quality", 22, 208, Look::Left, 0},
          {P::UsePatchEnv, CK::ChoiceBox, "Use Patch Env", 22, 330, Look::Left, 0},
          {P::SamplerChannel, CK::ChoiceBox, "Channel", 22, 434, Look::Left, 0},
          {P::Bank, CK::ChoiceBox, "Sampler Bank", 42, 100, Look::Left, 1}}},
        {kOscStringPanel,
         {{P::WGEnabled, CK::ChoiceBox, "On", 4, 84, Look::Left, 0},
          {P::WGSustain, CK::ChoiceBox, "Sustain", 4, 184, Look::Left, 0},
          {P::UsePos, CK::ChoiceBox, "Use InEnv", 4, 289, Look::Left, 0},
          {P::WGClipMode, CK::ChoiceBox, "ClipMode", 4, 394, Look::Left, 0},
          {P::WGFrq, CK::ValueBox, "Pluck Frequency", 24, 94, Look::Left, 0},
          {P::WGPhase, CK::ValueBox, "Pluck Phase", 24, 216, Look::Left, 0},
          {P::WGFbkType, CK::ChoiceBox, "Fbk?", 24, 298, Look::Left, 0},
          {P::StringDampTrkSrc, CK::ChoiceBox, "Damp Trk", 32, 446, Look::Left, 1},
          {P::StringDampTrkAmt, CK::ValueBox, "Damp Trk+", 48, 446, Look::Left, 1},
          {P::Damp, CK::Knob, "Damp", 58, 18, Look::Plain, 1},
          {P::StringLength, CK::Knob, "Len", 58, 61, Look::Plain, 1},
          {P::Feedback, CK::Knob, "Fbk", 58, 124, Look::Plain, 1},
          {P::WGPosition, CK::Knob, "Pos", 58, 167, Look::Plain, 1},
          {P::PreAmp, CK::Knob, "Amp", 58, 210, Look::Plain, 1},
          {P::WGSpeedCrs, CK::Knob, "Spd Crs", 58, 273, Look::Plain, 1},
          {P::WGSpeedFine, CK::Knob, "Spd Fine", 58, 316, Look::Plain, 1},
          {P::StringLenTrkSrc, CK::ChoiceBox, "Len Trk", 68, 446, Look::Left, 1},
          {P::StringLenTrkAmt, CK::ValueBox, "Len Trk+", 84, 446, Look::Left, 1},
          {P::WGClip, CK::Knob, "Clip", 126, 18, Look::Plain, 1},
          {P::WGClipCenter, CK::Knob, "Center", 126, 61, Look::Plain, 1},
          {P::WGClipSmooth, CK::Knob, "Smooth", 126, 104, Look::Plain, 1}}},
        {kOscVWSPanel,
         {{P::VWSInterp, CK::ChoiceBox, "VWS Interp", 4, 230, Look::Left, 0},
          {P::VWSSpeed, CK::Knob, "Speed", 44, 25, Look::Plain, 1},
          {P::VWSSpeedFine, CK::Knob, "SpdFine", 44, 73, Look::Plain, 1},
          {P::VWSReadSpeed, CK::Knob, "ReadSpeed", 44, 129, Look::Plain, 1},
          {P::VWSReadSpeedFine, CK::Knob, "ReadFine", 44, 183, Look::Plain, 1},
          {P::VWSWaveLen, CK::Knob, "WaveLen", 44, 239, Look::Plain, 1},
          {P::VWSPitch, CK::Knob, "Tune", 44, 305, Look::Plain, 1},
          {P::VWSPitchFine, CK::Knob, "Fine", 44, 353, Look::Plain, 1},
          {P::VWSSpeedTrackSrc, CK::ChoiceBox, "SpeedTrk", 110, 70, Look::Left, 1},
          {P::VWSSpeedTrackSrc + 2, CK::ChoiceBox, "ReadTrk", 110, 190, Look::Left, 1},
          {P::VWSSpeedTrackSrc + 4, CK::ChoiceBox, "LenTrk", 110, 310, Look::Left, 1},
          {P::VWSSpeedTrackSrc + 6, CK::ChoiceBox, "PitchTrk", 110, 430, Look::Left, 1},
          {P::VWSSpeedTrackSrc + 1, CK::ValueBox, "SpeedTrk+", 126, 70, Look::Left, 1},
          {P::VWSSpeedTrackSrc + 3, CK::ValueBox, "ReadTrk+", 126, 190, Look::Left, 1},
          {P::VWSSpeedTrackSrc + 5, CK::ValueBox, "LenTrk+", 126, 310, Look::Left, 1},
          {P::VWSPitchTrackAmt, CK::ValueBox, "PitchTrk+", 126, 430, Look::Left, 1}}},
        {kOscWavePage,
         {{P::Source, CK::ChoiceBox, "Source", 4, 59, Look::Left, 0},
          {P::XWave, CK::ChoiceBox, "X-Wave?", 18, 59, Look::Left, 0},
          {P::HarmonicsMode, CK::ChoiceBox, "Harmonics", 32, 59, Look::Left, 0},
          {P::PAMDCAdjust, CK::ValueBox, "DC Adjust", 46, 59, Look::Left, 0},
          {P::Mirror, CK::ValueBox, "Mirror", 60, 59, Look::Left, 0},
          {P::SmoothFactor, CK::ValueBox, "Smooth", 74, 59, Look::Left, 0},
          {P::UseShape, CK::ChoiceBox, "Use Shape", 88, 59, Look::Left, 0},
          {P::Normalize, CK::ChoiceBox, "Normalize", 102, 59, Look::Left, 0},
          {P::ForceLen256, CK::ChoiceBox, "Len", 116, 59, Look::Left, 0},
          {P::PAMUpdMode, CK::ChoiceBox, "Update", 140, 59, Look::Left, 0},
          {P::PAMUpdateFrequency, CK::ValueBox, "Update Frq", 154, 59, Look::Left, 0},
          {P::NNMode, CK::ChoiceBox, "NNMode", 168, 59, Look::Left, 0},
          {P::VModX, CK::ValueBox, "VMod+", 182, 59, Look::Left, 0}}},
    };
}

std::vector<PanelRows> ListedControlsTrackingToVoice()
{
    return {
        {kTrackingPanel,
         {{C::AmpTrackSrc, CK::ChoiceBox, "Amp Trk", 20, 60, Look::Left, 1},
          {C::AmpTrackAmt, CK::ValueBox, "Amp Trk+", 36, 60, Look::Left, 1},
          {C::PanTrackSrc, CK::ChoiceBox, "Pan Trk", 52, 60, Look::Left, 1},
          {C::PanTrackAmt, CK::ValueBox, "Pan Trk+", 68, 60, Look::Left, 1},
          {C::PitchTrackSrc, CK::ChoiceBox, "Pitch Trk", 84, 60, Look::Left, 1},
          {C::PitchTrackAmt, CK::ValueBox, "Pitch Trk+", 100, 60, Look::Left, 1}}},
        {kVoiceDistortionPanel,
         {{C::DistMode, CK::ChoiceBox, "Enabled", 5, 238, Look::Left, 0},
          {C::DistType, CK::ChoiceBox, "Type", 5, 320, Look::Left, 0},
          {C::DistClipMode, CK::ChoiceBox, "Clip?", 5, 402, Look::Left, 0},
          {C::DistTrack1Src, CK::ChoiceBox, "Trk1", 26, 415, Look::Left, 1},
          {C::DistTrack1Amt, CK::ValueBox, "Trk1+", 42, 415, Look::Left, 1},
          {C::DistGain, CK::Knob, "Gain", 45, 28, Look::Plain, 1},
          {C::DistGainFine, CK::Knob, "Gain Fine", 45, 80, Look::Plain, 1},
          {C::DistInpVol, CK::Knob, "InpVol", 45, 132, Look::Plain, 1},
          {C::DistClip, CK::Knob, "Clip", 45, 184, Look::Plain, 1},
          {C::DistClipCenter, CK::Knob, "Center", 45, 236, Look::Plain, 1},
          {C::DistClipSmooth, CK::Knob, "Smooth", 45, 288, Look::Plain, 1},
          {C::DistDryWet, CK::Knob, "Dry/Wet", 45, 340, Look::Plain, 1}}},
        {kVoiceFFTLeftPanel,
         {{C::FFTEnabledL, CK::ChoiceBox, "Enabled", 4, 120, Look::Left, 0},
          {C::FFTModeL, CK::ChoiceBox, "Mode", 4, 220, Look::Left, 0},
          {C::FFTSizeL, CK::ChoiceBox, "Size", 22, 40, Look::Left, 0},
          {C::FFTWindowL, CK::ValueBox, "Window", 22, 140, Look::Left, 0},
          {C::FFTSmoothL, CK::ValueBox, "Smooth", 22, 240, Look::Left, 0},
          {C::FFTCutoffL, CK::Knob, "Cutoff", 62, 20, Look::Plain, 1},
          {C::FFTFineL, CK::Knob, "C-Fine", 62, 70, Look::Plain, 1},
          {C::FFTBandwidthL, CK::Knob, "Bandwidth", 62, 120, Look::Plain, 1},
          {C::FFTBandwidthFineL, CK::Knob, "BW-Fine", 62, 170, Look::Plain, 1},
          {C::FFTBaseL, CK::Knob, "Base", 62, 220, Look::Plain, 1},
          {C::FFTRangeL, CK::Knob, "Range", 62, 270, Look::Plain, 1},
          {C::FFTBand1L, CK::Knob, "EQ1", 122, 20, Look::Plain, 1},
          {C::FFTBand1L + 1, CK::Knob, "EQ2", 122, 70, Look::Plain, 1},
          {C::FFTBand1L + 2, CK::Knob, "EQ3", 122, 120, Look::Plain, 1},
          {C::FFTBand1L + 3, CK::Knob, "EQ4", 122, 170, Look::Plain, 1},
          {C::FFTBand1L + 4, CK::Knob, "EQ5", 122, 220, Look::Plain, 1},
          {C::FFTCutoffTrackSrcL, CK::ChoiceBox, "Cutoff Trk", 172, 80, Look::Left, 1},
          {C::FFTCutoffTrackAmtL, CK::ValueBox, "Cutoff Trk+", 172, 226, Look::Left, 1},
          {C::FFTBandwidthTrackSrcL, CK::ChoiceBox, "Bandwidth Trk", 188, 80, Look::Left, 1},
          {C::FFTBandwidthTrackAmtL, CK::ValueBox, "Bandwidth Trk+", 188, 226, Look::Left, 1}}},
        {kVoiceFFTPage, {{C::FFTChannels, CK::ChoiceBox, "Channel Mode", 4, 100, Look::Left, 0}}},
        {kVoiceFltPage,
         {{C::Flt3ChannelMode, CK::ChoiceBox, "Flt3 Channel Mode", 4, 100, Look::Left, 0},
          {C::Flt4ChannelMode, CK::ChoiceBox, "Flt4 Channel Mode", 4, 250, Look::Left, 0}}},
        {kVoicePitchShiftLeftPanel,
         {{C::PitchShiftModeL, CK::ChoiceBox, "Mode", 4, 156, Look::Left, 0},
          {C::PitchShiftModeL + 1, CK::Knob, "Coarse", 40, 30, Look::Plain, 1},
          {C::PitchShiftModeL + 2, CK::Knob, "Fine", 40, 94, Look::Plain, 1},
          {C::PitchShiftModeL + 3, CK::Knob, "ShiftSpd", 40, 158, Look::Plain, 1}}},
        {kVoicePitchShiftPage, {{C::PitchShiftChnMode, CK::ChoiceBox, "Channel Mode", 4, 156, Look::Left, 0}}},
    };
}

const std::vector<PanelRows>& ListedControls()
{
    static const std::vector<PanelRows> t = [] {
        std::vector<PanelRows> all = ListedControlsGlobalToHarmonics();
        for (const auto& part : {ListedControlsImageToWave(), ListedControlsTrackingToVoice()})
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }();
    return t;
}

class ControlPlacer {
public:
    ControlPlacer(std::array<TOscParamRow, kOscParamStride>* Block, std::vector<TCardParamRow>* Card)
        : block_(Block), card_(Card)
    {
    }
    void Put(int16_t Panel, CtrlKey Key, CK Kind, std::string Label, int32_t Top, int32_t Left, Look Caption,
             int32_t Variant, bool Mix = false)
    {
        TControlCols* c = nullptr;
        const bool osc = IsOscPanelSlot(Panel) || Mix;
        const int32_t key = Key.Value;
        if (osc && block_ && key >= 0 && key < kOscParamStride) c = &(*block_)[size_t(key)].Control;
        if (!osc && card_)
            for (TCardParamRow& r : *card_)
                if (r.Index == key) c = &r.Control;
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
        Put(Panel, F, CK::ChoiceBox, "On", 5, OnLeft, Look::Left, 0);
        Put(Panel, F + 1, CK::ChoiceBox, "Type", 5, TypeLeft, Look::Left, 0);
        const char* knobs[] = {"Cutoff", "Q", "BW"};
        for (int32_t k = 0; k < 3; ++k)
            Put(Panel, F + (2 + k), CK::Knob, knobs[k], KnobTop, 14 + 42 * k, Look::Plain, 1);
        int32_t k = 0;
        for (int32_t top : TrackTops) {
            const std::string label = "Trk" + std::to_string(k / 2 + 1) + (k % 2 ? "+" : "");
            Put(Panel, F + (5 + k), k % 2 ? CK::ValueBox : CK::ChoiceBox, label, top, TrackLeft, Look::Left, 1);
            ++k;
        }
    }

private:
    std::array<TOscParamRow, kOscParamStride>* block_;
    std::vector<TCardParamRow>* card_;
};

// Mode, coarse, fine and shift frequency of the voice pitch shift's left side, then its right.
constexpr int32_t kPitchShiftParts = 4;

// The right voice FFT filter's index of a left one: bands five on, track pairs two, the rest one.
CtrlKey RightFFTKey(CtrlKey Left)
{
    const int32_t k = Left.Value;
    if (k >= Off(C::FFTBand1L) && k < Off(C::FFTBand1R)) return Left + (Off(C::FFTBand1R) - Off(C::FFTBand1L));
    if (k >= Off(C::FFTCutoffTrackSrcL) && k < Off(C::FFTSmoothL)) return Left + 2;
    return Left + 1;
}

void PlaceControls(ControlPlacer& p)
{
    for (const PanelRows& panel : ListedControls())
        for (const CtrlRow& r : panel.Rows)
            p.Put(panel.Panel, r.Key, r.Kind, r.Label, r.Top, r.Left, r.Caption, r.Variant);
    // The voice effect panels that repeat the left channel's layout.
    for (const PanelRows& panel : ListedControls()) {
        const bool fft = panel.Panel == kVoiceFFTLeftPanel, shift = panel.Panel == kVoicePitchShiftLeftPanel;
        if (!fft && !shift) continue;
        for (const CtrlRow& r : panel.Rows)
            p.Put(fft ? kVoiceFFTRightPanel : kVoicePitchShiftRightPanel,
                  fft ? RightFFTKey(r.Key) : r.Key + kPitchShiftParts, r.Kind, r.Label, r.Top, r.Left, r.Caption,
                  r.Variant);
    }
    // Filter groups.
    const int16_t oscFilters[] = {kOscFlt1Panel, kOscFlt2Panel, kOscFlt3Panel, kOscFlt4Panel};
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
    for (auto [panel, first] : voiceFilters)
        p.Filter(panel, first, 70, 152, 45, {26, 42}, 178);
    // Oscillator mix: oscillator 1's column; the other columns follow from it.
    p.Put(kOscMixPanel, P::Enabled, CK::ChoiceBox, "#", 16, 64, Look::Plain, 0, true);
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
    for (int32_t k = 0; k < int32_t(std::size(mix)); ++k)
        p.Put(kOscMixPanel, mix[k].first, CK::ValueBox, mix[k].second, 30 + 14 * k, 64, Look::Left, 0, true);
    static const std::tuple<CardParam, CK, const char*> mixGlobal[] = {
        {C::FXDryMixOn, CK::ChoiceBox, "FX/Dry Send"},
        {C::Detune1Reverse, CK::ChoiceBox, "DTune1 Reverse"},
        {C::Detune2Reverse, CK::ChoiceBox, "DTune2 Reverse"},
        {C::MPEc1, CK::ValueBox, "MPEc1"},
        {C::MPEc2, CK::ValueBox, "MPEc2"},
        {C::MPEcVel, CK::ValueBox, "MPEcVel"},
        {C::MPEcKey, CK::ValueBox, "MPEcKey"},
        {C::MPEcMDW, CK::ValueBox, "MPEcMDW"}};
    for (int32_t k = 0; k < int32_t(std::size(mixGlobal)); ++k) {
        auto [index, kind, label] = mixGlobal[k];
        p.Put(kOscMixPanel, index, kind, label, k < 3 ? 2 + 13 * k : 41 + 13 * (k - 3), 640, Look::Left, 0);
    }
    // Cross-modulation matrices: cell (s, d), destination outside, source inside.
    const std::pair<int16_t, CardParam> matrices[] = {
        {kFMMatrixPanel, C::FMMatrix}, {kRMMatrixPanel, C::RMMatrix}, {kSynchMatrixPanel, C::SynchMatrix}};
    for (auto [panel, base] : matrices)
        for (int32_t s = 1; s <= kOscCount; ++s)
            for (int32_t d = 1; d <= kOscCount; ++d) {
                const std::string label = s == 1 ? std::to_string(d) : d == 1 ? std::to_string(s) : "";
                p.Put(panel, base + (kOscCount * (d - 1) + (s - 1)), CK::ValueBox, label, 38 + 15 * (s - 1),
                      170 + 49 * (d - 1), s > 1 && d == 1 ? Look::Left : Look::Plain, 0);
            }
    // Each matrix's settings stand in a column left of its cells.
    struct Setting {
        int16_t Panel;
        CardParam Index;
        CK Kind;
        const char* Label;
        int16_t Top;
    };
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
    for (const Setting& m : settings)
        p.Put(m.Panel, m.Index, m.Kind, m.Label, m.Top, 66, Look::Left, 0);
    // Harmonics modulators: two rows of eight columns.
    for (int32_t j = 0; j < 16; ++j) {
        const int32_t left = 50 + 54 * (j % 8), top = j < 8 ? 32 : 117;
        const bool first = j % 8 == 0;
        const OscOffset base = P::HarmonicsMod1Base + 5 * j;
        p.Put(kOscHarmonicsModsPanel, base, CK::ValueBox, std::to_string(j + 1), top, left, Look::Plain, 0);
        const char* labels[] = {"Range", "Amp", "Trk", "Trk+"};
        for (int32_t k = 0; k < 4; ++k)
            p.Put(kOscHarmonicsModsPanel, base + (1 + k), k == 2 ? CK::ChoiceBox : CK::ValueBox, first ? labels[k] : "",
                  top + 14 * (k + 1), left, Look::Left, 0);
    }
    // PAM peaks: one column each.
    static const std::tuple<OscOffset, int32_t, const char*> peak[] = {
        {P::PAM1Frq, 32, "Frq"}, {P::PAM1Amp, 45, "Amp"},   {P::PAM1Phase, 58, "Phase"}, {P::PAM1YOffset, 71, "DC+"},
        {P::PAM1Len, 84, "Len"}, {P::PAM1Mod1, 97, "Mod1"}, {P::PAM1Mod2, 110, "Mod2"},  {P::PAM1Mod3, 123, "Mod3"}};
    for (int32_t j = 0; j < 8; ++j) {
        p.Put(kOscPAMPanel, P::PAM1Wave + j, CK::ChoiceBox, std::to_string(j + 1), 16, 31 + 61 * j, Look::Plain, 1);
        for (auto [first, top, label] : peak)
            p.Put(kOscPAMPanel, first + j, CK::ValueBox, j == 0 ? label : "", top, 38 + 61 * j, Look::Left, 0);
    }
    // Vocoder bands.
    for (int32_t b = 0; b < 12; ++b) {
        p.Put(kOscVocodePanel, P::VocodeBand1Amp + 2 * b, CK::Knob, std::to_string(b + 1), 88, 33 + 51 * b, Look::Plain,
              1);
        p.Put(kOscVocodePanel, P::VocodeBand1Frq + 2 * b, CK::ValueBox, b == 0 ? "Frq" : "", 136, 25 + 51 * b,
              Look::Left, 0);
    }
    // Envelopes: the same places on every envelope's panel.
    struct EnvCtrl {
        CK Kind;
        const char* Label;
        int16_t Top, Left;
        Look Caption;
    };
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
    static const EnvCtrl modEnv[] = {
        {CK::ChoiceBox, "On", 2, 22, Look::Left},         {CK::ValueBox, "Amp", 2, 98, Look::Left},
        {CK::ValueBox, "Spd*", 2, 182, Look::Left},       {CK::ChoiceBox, "Rst?", 2, 259, Look::Left},
        {CK::ValueBox, "LFO Frq*", 2, 439, Look::Left},   {CK::ChoiceBox, "Spd Trk", 144, 656, Look::Left},
        {CK::ValueBox, "Spd Trk+", 159, 656, Look::Left}, {CK::ChoiceBox, "Amp Trk", 174, 656, Look::Left},
        {CK::ValueBox, "Amp Trk+", 189, 656, Look::Left}};
    static const int16_t envPanels[kOscEnvCount] = {
        kOscAmpEnvPanel,         kOscPitchEnvPanel,       kOscFlt1EnvPanel,    kOscFlt2EnvPanel,
        kOscFlt3EnvPanel,        kOscFlt4EnvPanel,        kOscPanEnvPanel,     kOscModInEnvPanel,
        kOscPAMEnvPanel,         kOscFXSendEnvPanel,      kOscDrySendEnvPanel, kOscFormantBaseEnvPanel,
        kOscFormantFrq1EnvPanel, kOscFormantFrq2EnvPanel, kOscPipeInEnvPanel,  kOscDistGainEnvPanel,
        kOscFFTEnvPanel,         kOscSrcFltEnvPanel,      kOscPluckEnvPanel};
    for (int32_t e = 0; e < kOscEnvCount; ++e) {
        const bool main = e < 3;
        const OscOffset first = main ? P::Env1Power + 17 * e : P::Env4Power + 9 * (e - 3);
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
    const char* orders[] = {"RM",   "Formant", "Pipe", "Flt1",  "Flt2",  "Flt3",
                            "Flt4", "FFT",     "Dist", "Shift", "Func1", "Func2"};
    for (int32_t k = 0; k < 12; ++k)
        p.Put(kOscMiscPanel, P::RMOrder + k, CK::ChoiceBox, std::string(orders[k]) + " Order", 57 + 13 * k, 130,
              Look::Left, 0);
}

std::array<TOscParamRow, kOscParamStride> BuildBlock()
{
    std::array<TOscParamRow, kOscParamStride> rows{};
    for (int32_t k = 0; k < kOscParamStride; ++k) {
        TOscParamRow& r = rows[size_t(k)];
        r.Index = k;
        r.Name = r.Hint = "";
        r.Kind = ParamKind::Number;
    }
    DeclareBlockRows(rows);
    ControlPlacer p(&rows, nullptr);
    PlaceControls(p);
    return rows;
}

std::vector<TCardParamRow> BuildCardRows()
{
    std::vector<TCardParamRow> v;
    DeclareCardParamRows(v);
    ControlPlacer p(nullptr, &v);
    PlaceControls(p);
    return v;
}

// The card rows and the row of each index, made together so that a change finds its row
// without building anything.
struct CardRowTable {
    std::vector<TCardParamRow> Rows = BuildCardRows();
    std::vector<int16_t> RowOf = [this] {
        int32_t last = 0;
        for (const TCardParamRow& r : Rows)
            last = std::max(last, r.Index);
        std::vector<int16_t> at(size_t(last + 1), -1);
        for (size_t k = 0; k < Rows.size(); ++k)
            at[size_t(Rows[k].Index)] = int16_t(k);
        return at;
    }();
};

const CardRowTable& CardRows()
{
    static const CardRowTable table;
    return table;
}

} // namespace

const std::array<TOscParamRow, kOscParamStride>& OscParamRows()
{
    static const std::array<TOscParamRow, kOscParamStride> rows = BuildBlock();
    return rows;
}

const std::vector<TCardParamRow>& CardParamRows() { return CardRows().Rows; }

const TCardParamRow* CardParamRowOf(int32_t Index)
{
    const CardRowTable& t = CardRows();
    if (Index < 0 || size_t(Index) >= t.RowOf.size() || t.RowOf[size_t(Index)] < 0) return nullptr;
    return &t.Rows[size_t(t.RowOf[size_t(Index)])];
}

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

std::string OscParamName(int32_t Osc, int32_t Offset)
{
    return "Osc" + std::to_string(Osc) + OscParamRows()[size_t(Offset)].Name;
}

std::string OscParamHint(int32_t Osc, int32_t Offset)
{
    const TOscParamRow& r = OscParamRows()[size_t(Offset)];
    return r.HintPrefixed ? "Osc" + std::to_string(Osc) + r.Hint : std::string(r.Hint);
}

void DeclareOscBlock(int32_t Osc, std::vector<TParamInfo>& Items)
{
    const auto& rows = OscParamRows();
    for (int32_t k = 0; k < kOscParamStride; ++k) {
        const size_t at = size_t(OscParamIndex(Osc - 1, k));
        if (at >= Items.size()) return;
        const TOscParamRow& r = rows[size_t(k)];
        TParamInfo& d = Items[at];
        const std::string name = OscParamName(Osc, k), hint = OscParamHint(Osc, k);
        // The first oscillator starts switched on: with all eight off a new card is silent.
        const int32_t def = Osc == 1 && k == Off(OscOffset::Enabled) ? 1 : r.Default;
        cards::ParamRow row = r;
        row.Hint = hint.c_str();
        switch (r.Decl) {
        case ParamDecl::Plain:
            row.Default = def;
            cards::DeclareRow(d, row, name);
            break;
        case ParamDecl::Step:
            cards::DeclareRow(d, row, name);
            d.Step = r.Step;
            break;
        case ParamDecl::Real:
            InitParamInfoReal(r.Kind, d, name, r.Randomizable, r.Default, r.Min, r.Max, r.ValueMin, r.ValueMax, r.Step,
                              r.Unit, hint);
            break;
        }
    }
}

void DeclareCardRows(const std::vector<TCardParamRow>& Rows, std::vector<TParamInfo>& Items, bool ClearControls)
{
    for (const TCardParamRow& r : Rows) {
        if (r.Index < 0 || size_t(r.Index) >= Items.size()) continue;
        TParamInfo& d = Items[size_t(r.Index)];
        if (ClearControls) ClearParamInfoControl(d);
        cards::DeclareRow(d, r, r.Name);
    }
}

TControlCols OscControl(int32_t Osc, int32_t Offset)
{
    if (Offset < 0 || Offset >= kOscParamStride) return {};
    TControlCols c = OscParamRows()[size_t(Offset)].Control;
    if (!c.MixColumn) return c;
    c.Left = int16_t(c.Left + 48 * (Osc - 1));
    if (c.Label == "#")
        c.Label = std::to_string(Osc);
    else if (Osc != 1)
        c.Label.clear();
    return c;
}

void DeclareControls(const TPAMPanelTable& Panels, std::vector<TParamInfo>& Items)
{
    auto write = [&](size_t At, const TControlCols& c, int32_t Osc) {
        if (At >= Items.size() || c.Kind == CK::None) return;
        SetParamControl(Items[At], int32_t(c.Kind), Panels.Of(c.Panel, Osc), c.Left, c.Top, c.Variant, c.Label,
                        int32_t(c.Style));
    };
    for (int32_t n = 1; n <= kOscCount; ++n)
        for (int32_t k = 0; k < kOscParamStride; ++k)
            write(size_t(OscParamIndex(n - 1, k)), OscControl(n, k), n);
    for (const TCardParamRow& r : CardParamRows())
        write(size_t(r.Index), r.Control, 1);
}

} // namespace pam

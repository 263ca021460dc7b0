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

// ---- panel controls ----

struct CtrlRow {
    int32_t Key; // offset on a per-oscillator panel, index on a card-wide one
    int16_t Kind;
    const char* Label;
    int16_t Top, Left, Style;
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
         {{163, 25, "Voice Dist Order", 28, 582, 34, 0},
          {164, 25, "Voice FFT Order", 42, 582, 34, 0},
          {165, 25, "Voice Flt3 Order", 56, 582, 34, 0},
          {166, 25, "Voice Flt4 Order", 70, 582, 34, 0},
          {167, 25, "Voice PShift Order", 84, 582, 34, 0},
          {6257, 23, "Global Speed", 104, 582, 34, 0},
          {6258, 25, "Global Speed Mode", 118, 582, 34, 0},
          {6259, 23, "Global Speed TrkSrc", 132, 582, 34, 0},
          {6260, 23, "Global Speed TrkAmt", 146, 582, 34, 0},
          {6261, 23, "PortaKey Amt", 160, 582, 34, 0},
          {6262, 23, "PortaVel Amt", 174, 582, 34, 0},
          {6263, 23, "GlidePitch Amt", 188, 582, 34, 0},
          {6264, 23, "PitchBend Amt", 202, 582, 34, 0}}},
        {kMIDIPanel, {{6255, 23, "Soft Pedal Vol", 28, 88, 34, 0}, {6256, 23, "Hold2 Pedal Amt", 42, 88, 34, 0}}},
        {kOscAModPanel,
         {{16, 23, "Lfo1", 4, 104, 34, 0}, {17, 23, "Lfo2", 22, 104, 34, 0}, {18, 23, "Lfo3", 40, 104, 34, 0}}},
        {kOscAudioInPanel,
         {{45, 25, "Input", 4, 140, 34, 0},
          {46, 25, "Mode", 4, 226, 34, 0},
          {47, 25, "Channel", 4, 322, 34, 0},
          {48, 1, "Coarse", 40, 30, 0, 2},
          {49, 1, "Fine", 40, 94, 0, 2},
          {50, 1, "FrqTrack", 40, 158, 0, 2},
          {51, 1, "ShiftSpd", 40, 222, 0, 2}}},
        {kOscConvolvePanel,
         {{54, 25, "Convolve Mode", 20, 100, 34, 0},
          {55, 23, "Input Length", 20, 250, 34, 0},
          {56, 23, "Impulse Response Length", 38, 150, 34, 0}}},
        {kOscDistortionPanel,
         {{145, 25, "Enabled", 5, 128, 34, 0},
          {146, 25, "Type", 5, 210, 34, 0},
          {153, 25, "Clip?", 5, 292, 34, 0},
          {155, 25, "Trk1", 26, 415, 34, 1},
          {156, 23, "Trk1+", 42, 415, 34, 1},
          {147, 1, "Gain", 45, 28, 0, 1},
          {148, 1, "Gain Fine", 45, 80, 0, 1},
          {149, 1, "InpVol", 45, 132, 0, 1},
          {150, 1, "Clip", 45, 184, 0, 1},
          {151, 1, "Center", 45, 236, 0, 1},
          {152, 1, "Smooth", 45, 288, 0, 1},
          {154, 1, "Dry/Wet", 45, 340, 0, 1},
          {157, 25, "Trk2", 58, 415, 34, 1},
          {158, 23, "Trk2+", 74, 415, 34, 1},
          {159, 25, "Trk3", 90, 415, 34, 1},
          {160, 23, "Trk3+", 106, 415, 34, 1}}},
        {kOscDynamicPanel,
         {{168, 25, "PW Trk", 20, 450, 34, 1},
          {169, 23, "PW Trk+", 36, 450, 34, 1},
          {161, 1, "PW", 42, 20, 0, 1},
          {162, 1, "Curve", 42, 70, 0, 1},
          {163, 1, "Skew", 42, 120, 0, 1},
          {164, 1, "Phase", 42, 170, 0, 1},
          {165, 1, "Speed", 42, 220, 0, 1},
          {166, 1, "Fine", 42, 270, 0, 1},
          {167, 1, "Len", 42, 320, 0, 1},
          {170, 25, "Curve Trk", 52, 450, 34, 1},
          {171, 23, "Curve Trk+", 68, 450, 34, 1},
          {172, 25, "Skew Trk", 84, 450, 34, 1},
          {173, 23, "Skew Trk+", 100, 450, 34, 1},
          {174, 25, "Speed Trk", 116, 450, 34, 1},
          {175, 23, "Speed Trk+", 132, 450, 34, 1},
          {176, 25, "Len Trk", 148, 450, 34, 1},
          {177, 23, "Len Trk+", 164, 450, 34, 1},
          {178, 25, "Phase Trk", 180, 450, 34, 1},
          {179, 23, "Phase Trk+", 196, 450, 34, 1}}},
        {kOscFFTPanel,
         {{125, 25, "Enabled", 4, 120, 34, 0},
          {126, 25, "Mode", 4, 220, 34, 0},
          {127, 25, "Size", 22, 40, 34, 0},
          {128, 23, "Window", 22, 140, 34, 0},
          {144, 23, "Smooth", 22, 240, 34, 0},
          {129, 1, "Cutoff", 62, 20, 0, 1},
          {130, 1, "C-Fine", 62, 70, 0, 1},
          {131, 1, "Bandwidth", 62, 120, 0, 1},
          {132, 1, "BW-Fine", 62, 170, 0, 1},
          {133, 1, "Base", 62, 220, 0, 1},
          {134, 1, "Range", 62, 270, 0, 1},
          {135, 1, "EQ1", 122, 20, 0, 1},
          {136, 1, "EQ2", 122, 70, 0, 1},
          {137, 1, "EQ3", 122, 120, 0, 1},
          {138, 1, "EQ4", 122, 170, 0, 1},
          {139, 1, "EQ5", 122, 220, 0, 1},
          {140, 25, "Cutoff Trk", 172, 80, 34, 1},
          {141, 23, "Cutoff Trk+", 172, 226, 34, 1},
          {142, 25, "Bandwidth Trk", 188, 80, 34, 1},
          {143, 23, "Bandwidth Trk+", 188, 226, 34, 1}}},
        {kOscFormantPanel,
         {{541, 25, "Formants On", 4, 85, 34, 0},
          {542, 25, "Combine", 4, 187, 34, 0},
          {547, 25, "Func", 4, 273, 34, 0},
          {543, 25, "Pitch", 4, 365, 34, 0},
          {551, 25, "Wave1", 4, 457, 34, 0},
          {555, 25, "Wave2", 4, 549, 34, 0},
          {556, 25, "Formant1 Track1", 28, 534, 34, 1},
          {545, 1, "Range", 42, 14, 0, 1},
          {544, 1, "Base", 42, 59, 0, 1},
          {546, 1, "Pitch%", 42, 104, 0, 1},
          {548, 1, "Frq1", 42, 149, 0, 1},
          {549, 1, "Fine1", 42, 194, 0, 1},
          {552, 1, "Frq2", 42, 239, 0, 1},
          {553, 1, "Fine2", 42, 284, 0, 1},
          {550, 1, "Phase1", 42, 329, 0, 1},
          {554, 1, "Phase2", 42, 374, 0, 1},
          {557, 23, "Formant1 Track1+", 45, 534, 34, 1},
          {558, 25, "Formant1 Track2", 62, 534, 34, 1},
          {559, 23, "Formant1 Track2+", 79, 534, 34, 1},
          {560, 25, "Formant2 Track1", 103, 534, 34, 1},
          {561, 23, "Formant2 Track1+", 120, 534, 34, 1},
          {562, 25, "Formant2 Track2", 137, 534, 34, 1},
          {563, 23, "Formant2 Track2+", 154, 534, 34, 1}}},
        {kOscHarmonicsSettingsPanel,
         {{242, 25, "Normalize", 7, 456, 34, 0},
          {238, 23, "Num Harmonics", 22, 100, 34, 0},
          {239, 23, "Wavetable Len", 22, 228, 34, 0},
          {240, 25, "Amp Log", 22, 332, 34, 0},
          {241, 25, "Track Mode", 22, 456, 34, 0}}},
    };
}

std::vector<PanelRows> ListedControlsImageToWave()
{
    return {
        {kOscImagePanel,
         {{427, 25, "Image Index", 4, 154, 34, 0},
          {426, 25, "Mode", 4, 246, 34, 0},
          {437, 25, "Func", 4, 338, 34, 0},
          {429, 1, "Speed", 42, 10, 0, 1},
          {430, 1, "SpdFine", 42, 56, 0, 1},
          {431, 1, "ReadCrs", 42, 102, 0, 1},
          {432, 1, "ReadFine", 42, 148, 0, 1},
          {433, 1, "Pos", 42, 194, 0, 1},
          {434, 1, "Red", 42, 240, 0, 1},
          {435, 1, "Green", 42, 286, 0, 1},
          {436, 1, "Blue", 42, 332, 0, 1},
          {428, 1, "WaveLen", 42, 378, 0, 1},
          {438, 25, "SpeedTrk", 110, 75, 34, 1},
          {440, 25, "ReadTrk", 110, 195, 34, 1},
          {442, 25, "LenTrk", 110, 315, 34, 1},
          {439, 23, "SpeedTrk+", 126, 75, 34, 1},
          {441, 23, "ReadTrk+", 126, 195, 34, 1},
          {443, 23, "LenTrk+", 126, 315, 34, 1}}},
        {kOscPModPanel,
         {{6, 23, "Lfo1", 4, 104, 34, 0},
          {9, 23, "Env1", 22, 30, 34, 0},
          {7, 23, "Lfo2", 22, 104, 34, 0},
          {10, 23, "Env2", 40, 30, 34, 0},
          {8, 23, "Lfo3", 40, 104, 34, 0}}},
        {kOscPipePanel,
         {{372, 25, "On", 4, 70, 34, 0},
          {373, 25, "InpMode", 4, 167, 34, 0},
          {374, 23, "InpAmt", 4, 265, 34, 0},
          {378, 25, "PipeB", 4, 363, 34, 0},
          {377, 23, "AdjustA", 4, 461, 34, 0},
          {381, 23, "AdjustB", 4, 559, 34, 0},
          {375, 1, "A-Crs", 38, 16, 0, 1},
          {376, 1, "A-Fine", 38, 60, 0, 1},
          {379, 1, "B-Crs", 38, 104, 0, 1},
          {380, 1, "B-Fine", 38, 148, 0, 1},
          {382, 1, "BFbk", 38, 192, 0, 1},
          {387, 1, "Fbk*", 38, 236, 0, 1},
          {383, 1, "F1", 99, 16, 0, 1},
          {384, 1, "F2", 99, 60, 0, 1},
          {385, 1, "Decay", 99, 104, 0, 1},
          {386, 1, "Damp", 99, 148, 0, 1},
          {390, 1, "Clip", 159, 16, 0, 1},
          {392, 1, "Center", 159, 60, 0, 1},
          {391, 1, "Smooth", 159, 104, 0, 1}}},
        {kOscPipeTrackPanel,
         {{388, 25, "Fbk", 20, 34, 34, 1},
          {420, 25, "A", 20, 120, 34, 1},
          {389, 23, "Fbk+", 36, 34, 34, 1},
          {421, 23, "A+", 36, 120, 34, 1},
          {424, 25, "F2", 52, 34, 34, 1},
          {422, 25, "B", 52, 120, 34, 1},
          {425, 23, "F2+", 68, 34, 34, 1},
          {423, 23, "B+", 68, 120, 34, 1}}},
        {kOscPitchAttackPanel,
         {{11, 23, "From", 22, 30, 34, 0}, {12, 23, "To", 40, 30, 34, 0}, {13, 23, "Time", 58, 30, 34, 0}}},
        {kOscPitchReleasePanel, {{15, 23, "Time", 22, 30, 34, 0}, {14, 23, "To", 40, 30, 34, 0}}},
        {kOscPitchShiftPanel,
         {{41, 25, "Pitch Shift Mode", 4, 156, 34, 0},
          {42, 1, "Coarse", 40, 30, 0, 2},
          {43, 1, "Fine", 40, 94, 0, 2},
          {44, 1, "ShiftSpd", 40, 158, 0, 2}}},
        {kOscRMPanel,
         {{52, 25, "RM Mode", 4, 146, 34, 0}, {53, 25, "RM/AM Func", 4, 266, 34, 0}, {58, 1, "Smooth", 35, 33, 0, 1}}},
        {kOscSamplerPanel,
         {{192, 25, "Sampler Patch", 22, 100, 34, 1},
          {194, 25, "Quality", 22, 208, 34, 0},
          {193, 25, "Use Patch Env", 22, 330, 34, 0},
          {195, 25, "Channel", 22, 434, 34, 0},
          {191, 25, "Sampler Bank", 42, 100, 34, 1}}},
        {kOscStringPanel,
         {{333, 25, "On", 4, 84, 34, 0},
          {345, 25, "Sustain", 4, 184, 34, 0},
          {342, 25, "Use InEnv", 4, 289, 34, 0},
          {346, 25, "ClipMode", 4, 394, 34, 0},
          {338, 23, "Pluck Frequency", 24, 94, 34, 0},
          {339, 23, "Pluck Phase", 24, 216, 34, 0},
          {344, 25, "Fbk?", 24, 298, 34, 0},
          {350, 25, "Damp Trk", 32, 446, 34, 1},
          {351, 23, "Damp Trk+", 48, 446, 34, 1},
          {335, 1, "Damp", 58, 18, 0, 1},
          {334, 1, "Len", 58, 61, 0, 1},
          {343, 1, "Fbk", 58, 124, 0, 1},
          {340, 1, "Pos", 58, 167, 0, 1},
          {341, 1, "Amp", 58, 210, 0, 1},
          {336, 1, "Spd Crs", 58, 273, 0, 1},
          {337, 1, "Spd Fine", 58, 316, 0, 1},
          {352, 25, "Len Trk", 68, 446, 34, 1},
          {353, 23, "Len Trk+", 84, 446, 34, 1},
          {347, 1, "Clip", 126, 18, 0, 1},
          {348, 1, "Center", 126, 61, 0, 1},
          {349, 1, "Smooth", 126, 104, 0, 1}}},
        {kOscVWSPanel,
         {{203, 25, "VWS Interp", 4, 230, 34, 0},
          {196, 1, "Speed", 44, 25, 0, 1},
          {197, 1, "SpdFine", 44, 73, 0, 1},
          {198, 1, "ReadSpeed", 44, 129, 0, 1},
          {199, 1, "ReadFine", 44, 183, 0, 1},
          {200, 1, "WaveLen", 44, 239, 0, 1},
          {201, 1, "Tune", 44, 305, 0, 1},
          {202, 1, "Fine", 44, 353, 0, 1},
          {204, 25, "SpeedTrk", 110, 70, 34, 1},
          {206, 25, "ReadTrk", 110, 190, 34, 1},
          {208, 25, "LenTrk", 110, 310, 34, 1},
          {210, 25, "PitchTrk", 110, 430, 34, 1},
          {205, 23, "SpeedTrk+", 126, 70, 34, 1},
          {207, 23, "ReadTrk+", 126, 190, 34, 1},
          {209, 23, "LenTrk+", 126, 310, 34, 1},
          {211, 23, "PitchTrk+", 126, 430, 34, 1}}},
        {kOscWavePage,
         {{184, 25, "Source", 4, 59, 34, 0},
          {185, 25, "X-Wave?", 18, 59, 34, 0},
          {237, 25, "Harmonics", 32, 59, 34, 0},
          {464, 23, "DC Adjust", 46, 59, 34, 0},
          {186, 23, "Mirror", 60, 59, 34, 0},
          {188, 23, "Smooth", 74, 59, 34, 0},
          {189, 25, "Use Shape", 88, 59, 34, 0},
          {190, 25, "Normalize", 102, 59, 34, 0},
          {465, 25, "Len", 116, 59, 34, 0},
          {445, 25, "Update", 140, 59, 34, 0},
          {446, 23, "Update Frq", 154, 59, 34, 0},
          {324, 25, "NNMode", 168, 59, 34, 0},
          {325, 23, "VMod+", 182, 59, 34, 0}}},
    };
}

std::vector<PanelRows> ListedControlsTrackingToVoice()
{
    return {
        {kTrackingPanel,
         {{6249, 25, "Amp Trk", 20, 60, 34, 1},
          {6250, 23, "Amp Trk+", 36, 60, 34, 1},
          {6251, 25, "Pan Trk", 52, 60, 34, 1},
          {6252, 23, "Pan Trk+", 68, 60, 34, 1},
          {6253, 25, "Pitch Trk", 84, 60, 34, 1},
          {6254, 23, "Pitch Trk+", 100, 60, 34, 1}}},
        {kVoiceDistortionPanel,
         {{151, 25, "Enabled", 5, 238, 34, 0},
          {152, 25, "Type", 5, 320, 34, 0},
          {159, 25, "Clip?", 5, 402, 34, 0},
          {161, 25, "Trk1", 26, 415, 34, 1},
          {162, 23, "Trk1+", 42, 415, 34, 1},
          {153, 1, "Gain", 45, 28, 0, 1},
          {154, 1, "Gain Fine", 45, 80, 0, 1},
          {155, 1, "InpVol", 45, 132, 0, 1},
          {156, 1, "Clip", 45, 184, 0, 1},
          {157, 1, "Center", 45, 236, 0, 1},
          {158, 1, "Smooth", 45, 288, 0, 1},
          {160, 1, "Dry/Wet", 45, 340, 0, 1}}},
        {kVoiceFFTLeftPanel,
         {{85, 25, "Enabled", 4, 120, 34, 0},
          {87, 25, "Mode", 4, 220, 34, 0},
          {89, 25, "Size", 22, 40, 34, 0},
          {91, 23, "Window", 22, 140, 34, 0},
          {123, 23, "Smooth", 22, 240, 34, 0},
          {93, 1, "Cutoff", 62, 20, 0, 1},
          {95, 1, "C-Fine", 62, 70, 0, 1},
          {97, 1, "Bandwidth", 62, 120, 0, 1},
          {99, 1, "BW-Fine", 62, 170, 0, 1},
          {101, 1, "Base", 62, 220, 0, 1},
          {103, 1, "Range", 62, 270, 0, 1},
          {105, 1, "EQ1", 122, 20, 0, 1},
          {106, 1, "EQ2", 122, 70, 0, 1},
          {107, 1, "EQ3", 122, 120, 0, 1},
          {108, 1, "EQ4", 122, 170, 0, 1},
          {109, 1, "EQ5", 122, 220, 0, 1},
          {115, 25, "Cutoff Trk", 172, 80, 34, 1},
          {116, 23, "Cutoff Trk+", 172, 226, 34, 1},
          {119, 25, "Bandwidth Trk", 188, 80, 34, 1},
          {120, 23, "Bandwidth Trk+", 188, 226, 34, 1}}},
        {kVoiceFFTPage, {{84, 25, "Channel Mode", 4, 100, 34, 0}}},
        {kVoiceFltPage, {{54, 25, "Flt3 Channel Mode", 4, 100, 34, 0}, {69, 25, "Flt4 Channel Mode", 4, 250, 34, 0}}},
        {kVoicePitchShiftLeftPanel,
         {{126, 25, "Mode", 4, 156, 34, 0},
          {127, 1, "Coarse", 40, 30, 0, 1},
          {128, 1, "Fine", 40, 94, 0, 1},
          {129, 1, "ShiftSpd", 40, 158, 0, 1}}},
        {kVoicePitchShiftPage, {{125, 25, "Channel Mode", 4, 156, 34, 0}}},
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
    void Put(int16_t Panel, int32_t Key, int16_t Kind, std::string Label, int32_t Top, int32_t Left, int32_t Style,
             int32_t Variant, bool Mix = false)
    {
        TControlCols* c = nullptr;
        const bool osc = IsOscPanelSlot(Panel) || Mix;
        if (osc && block_ && Key >= 0 && Key < kOscParamStride) c = &(*block_)[size_t(Key)].Control;
        if (!osc && card_)
            for (TCardParamRow& r : *card_)
                if (r.Index == Key) c = &r.Control;
        if (!c) return;
        *c = {Kind, Panel, std::move(Label), int16_t(Top), int16_t(Left), int16_t(Style), int8_t(Variant), Mix};
    }
    // On, Type, Cutoff, Q, BW and Pairs track pairs from offset F.
    void Filter(int16_t Panel, int32_t F, int32_t OnLeft, int32_t TypeLeft, int32_t KnobTop,
                std::initializer_list<int32_t> TrackTops, int32_t TrackLeft)
    {
        Put(Panel, F, 25, "On", 5, OnLeft, 34, 0);
        Put(Panel, F + 1, 25, "Type", 5, TypeLeft, 34, 0);
        const char* knobs[] = {"Cutoff", "Q", "BW"};
        for (int32_t k = 0; k < 3; ++k)
            Put(Panel, F + 2 + k, 1, knobs[k], KnobTop, 14 + 42 * k, 0, 1);
        int32_t k = 0;
        for (int32_t top : TrackTops) {
            const std::string label = "Trk" + std::to_string(k / 2 + 1) + (k % 2 ? "+" : "");
            Put(Panel, F + 5 + k, k % 2 ? 23 : 25, label, top, TrackLeft, 34, 1);
            ++k;
        }
    }

private:
    std::array<TOscParamRow, kOscParamStride>* block_;
    std::vector<TCardParamRow>* card_;
};

void PlaceControls(ControlPlacer& p)
{
    for (const PanelRows& panel : ListedControls())
        for (const CtrlRow& r : panel.Rows)
            p.Put(panel.Panel, r.Key, r.Kind, r.Label, r.Top, r.Left, r.Style, r.Variant);
    // The voice effect panels that repeat the left channel's layout.
    static const std::pair<int32_t, int32_t> fftRight[] = {{85, 86},   {87, 88},   {89, 90},   {91, 92},   {123, 124},
                                                           {93, 94},   {95, 96},   {97, 98},   {99, 100},  {101, 102},
                                                           {103, 104}, {105, 110}, {106, 111}, {107, 112}, {108, 113},
                                                           {109, 114}, {115, 117}, {116, 118}, {119, 121}, {120, 122}};
    for (const PanelRows& panel : ListedControls()) {
        const bool fft = panel.Panel == kVoiceFFTLeftPanel, shift = panel.Panel == kVoicePitchShiftLeftPanel;
        if (!fft && !shift) continue;
        for (const CtrlRow& r : panel.Rows) {
            int32_t to = r.Key + 4;
            if (fft)
                for (auto [a, b] : fftRight)
                    if (a == r.Key) to = b;
            p.Put(fft ? kVoiceFFTRightPanel : kVoicePitchShiftRightPanel, to, r.Kind, r.Label, r.Top, r.Left, r.Style,
                  r.Variant);
        }
    }
    // Filter groups.
    const int16_t oscFilters[] = {kOscFlt1Panel, kOscFlt2Panel, kOscFlt3Panel, kOscFlt4Panel};
    for (int32_t f = 0; f < 4; ++f)
        p.Filter(oscFilters[f], 89 + 9 * f, 70, 152, 45, {26, 42, 58, 74}, 178);
    p.Filter(kOscSourceFilterPanel, 228, 110, 192, 45, {26, 42, 58, 74}, 178);
    p.Filter(kOscStringFlt1Panel, 354, 70, 152, 38, {26, 42, 58, 74}, 178);
    p.Filter(kOscStringFlt2Panel, 363, 70, 152, 38, {26, 42, 58, 74}, 178);
    p.Filter(kOscPipeFlt1Panel, 393, 70, 152, 38, {23, 39, 55, 71}, 178);
    p.Filter(kOscPipeFlt2Panel, 402, 70, 152, 38, {23, 39, 55, 71}, 178);
    p.Filter(kOscPipeInFltPanel, 411, 70, 152, 38, {23, 39, 55, 71}, 170);
    const std::pair<int16_t, int32_t> voiceFilters[] = {
        {kVoiceFlt3LPanel, 55}, {kVoiceFlt3RPanel, 62}, {kVoiceFlt4LPanel, 70}, {kVoiceFlt4RPanel, 77}};
    for (auto [panel, first] : voiceFilters)
        p.Filter(panel, first, 70, 152, 45, {26, 42}, 178);
    // Oscillator mix: oscillator 1's column; the other columns follow from it.
    p.Put(kOscMixPanel, 2, 25, "#", 16, 64, 0, 0, true);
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
        p.Put(kOscMixPanel, Off(mix[k].first), 23, mix[k].second, 30 + 14 * k, 64, 34, 0, true);
    static const std::tuple<int32_t, int16_t, const char*> mixGlobal[] = {
        {6246, 25, "FX/Dry Send"}, {6247, 25, "DTune1 Reverse"}, {6248, 25, "DTune2 Reverse"}, {8054, 23, "MPEc1"},
        {8055, 23, "MPEc2"},       {8056, 23, "MPEcVel"},        {8057, 23, "MPEcKey"},        {8058, 23, "MPEcMDW"}};
    for (int32_t k = 0; k < int32_t(std::size(mixGlobal)); ++k) {
        auto [index, kind, label] = mixGlobal[k];
        p.Put(kOscMixPanel, index, kind, label, k < 3 ? 2 + 13 * k : 41 + 13 * (k - 3), 640, 34, 0);
    }
    // Cross-modulation matrices: cell (s, d), destination outside, source inside.
    const std::pair<int16_t, int32_t> matrices[] = {
        {kFMMatrixPanel, 6285}, {kRMMatrixPanel, 6349}, {kSynchMatrixPanel, 6413}};
    for (auto [panel, base] : matrices)
        for (int32_t s = 1; s <= kOscCount; ++s)
            for (int32_t d = 1; d <= kOscCount; ++d) {
                const std::string label = s == 1 ? std::to_string(d) : d == 1 ? std::to_string(s) : "";
                p.Put(panel, base + 8 * (d - 1) + (s - 1), 23, label, 38 + 15 * (s - 1), 170 + 49 * (d - 1),
                      s > 1 && d == 1 ? 34 : 0, 0);
            }
    // Each matrix's settings stand in a column left of its cells.
    struct Setting {
        int16_t Panel;
        int32_t Index;
        int16_t Kind;
        const char* Label;
        int16_t Top;
    };
    static const Setting settings[] = {
        {kFMMatrixPanel, 6265, 25, "Enabled", 34},     {kFMMatrixPanel, 6267, 25, "Mix", 50},
        {kFMMatrixPanel, 6268, 25, "Clip?", 66},       {kFMMatrixPanel, 6269, 23, "Clip%", 82},
        {kFMMatrixPanel, 6270, 25, "FM Func", 98},     {kFMMatrixPanel, 6266, 23, "FM Amp", 114},
        {kRMMatrixPanel, 6271, 25, "Enabled", 34},     {kRMMatrixPanel, 6275, 25, "Mix", 50},
        {kRMMatrixPanel, 6273, 25, "Func", 66},        {kRMMatrixPanel, 6274, 23, "DCOffset", 82},
        {kRMMatrixPanel, 6272, 23, "RM Amp", 98},      {kRMMatrixPanel, 6276, 25, "Clip?", 114},
        {kRMMatrixPanel, 6277, 23, "Clip", 130},       {kRMMatrixPanel, 6278, 23, "ClipTo", 146},
        {kSynchMatrixPanel, 6279, 25, "Enabled", 34},  {kSynchMatrixPanel, 6281, 25, "Func", 50},
        {kSynchMatrixPanel, 6283, 25, "Mix", 66},      {kSynchMatrixPanel, 6282, 23, "DC", 82},
        {kSynchMatrixPanel, 6280, 23, "Synch Amp", 98}};
    for (const Setting& m : settings)
        p.Put(m.Panel, m.Index, m.Kind, m.Label, m.Top, 66, 34, 0);
    // Harmonics modulators: two rows of eight columns.
    for (int32_t j = 0; j < 16; ++j) {
        const int32_t left = 50 + 54 * (j % 8), top = j < 8 ? 32 : 117;
        const bool first = j % 8 == 0;
        p.Put(kOscHarmonicsModsPanel, 243 + 5 * j, 23, std::to_string(j + 1), top, left, 0, 0);
        const char* labels[] = {"Range", "Amp", "Trk", "Trk+"};
        for (int32_t k = 0; k < 4; ++k)
            p.Put(kOscHarmonicsModsPanel, 244 + 5 * j + k, k == 2 ? 25 : 23, first ? labels[k] : "", top + 14 * (k + 1),
                  left, 34, 0);
    }
    // PAM peaks: one column each.
    static const std::tuple<int32_t, int32_t, const char*> peak[] = {
        {477, 32, "Frq"}, {485, 45, "Amp"},  {493, 58, "Phase"}, {501, 71, "DC+"},
        {533, 84, "Len"}, {509, 97, "Mod1"}, {517, 110, "Mod2"}, {525, 123, "Mod3"}};
    for (int32_t j = 0; j < 8; ++j) {
        p.Put(kOscPAMPanel, 469 + j, 25, std::to_string(j + 1), 16, 31 + 61 * j, 0, 1);
        for (auto [first, top, label] : peak)
            p.Put(kOscPAMPanel, first + j, 23, j == 0 ? label : "", top, 38 + 61 * j, 34, 0);
    }
    // Vocoder bands.
    for (int32_t b = 0; b < 12; ++b) {
        p.Put(kOscVocodePanel, 63 + 2 * b, 1, std::to_string(b + 1), 88, 33 + 51 * b, 0, 1);
        p.Put(kOscVocodePanel, 64 + 2 * b, 23, b == 0 ? "Frq" : "", 136, 25 + 51 * b, 34, 0);
    }
    // Envelopes: the same places on every envelope's panel.
    struct EnvCtrl {
        CK Kind;
        const char* Label;
        int16_t Top, Left, Style;
    };
    static const EnvCtrl mainEnv[] = {
        {CK::ChoiceBox, "On", 2, 22, 34},         {CK::ValueBox, "Amp", 2, 98, 34},
        {CK::ValueBox, "Spd*", 2, 182, 34},       {CK::ValueBox, "Atk*", 2, 259, 34},
        {CK::ValueBox, "Dcy*", 2, 336, 34},       {CK::ValueBox, "Sus*", 2, 413, 34},
        {CK::ValueBox, "Rls*", 2, 490, 34},       {CK::ChoiceBox, "Rst?", 2, 567, 34},
        {CK::ValueBox, "Frq*", 34, 630, 36},      {CK::ValueBox, "Phs+", 54, 630, 36},
        {CK::ValueBox, "PW+", 74, 630, 36},       {CK::ValueBox, "Crv+", 94, 630, 36},
        {CK::ValueBox, "SK+", 114, 630, 36},      {CK::ChoiceBox, "Spd Trk", 144, 650, 34},
        {CK::ValueBox, "Spd Trk+", 159, 650, 34}, {CK::ChoiceBox, "Amp Trk", 174, 650, 34},
        {CK::ValueBox, "Amp Trk+", 189, 650, 34}};
    static const EnvCtrl modEnv[] = {{CK::ChoiceBox, "On", 2, 22, 34},         {CK::ValueBox, "Amp", 2, 98, 34},
                                     {CK::ValueBox, "Spd*", 2, 182, 34},       {CK::ChoiceBox, "Rst?", 2, 259, 34},
                                     {CK::ValueBox, "LFO Frq*", 2, 439, 34},   {CK::ChoiceBox, "Spd Trk", 144, 656, 34},
                                     {CK::ValueBox, "Spd Trk+", 159, 656, 34}, {CK::ChoiceBox, "Amp Trk", 174, 656, 34},
                                     {CK::ValueBox, "Amp Trk+", 189, 656, 34}};
    static const int16_t envPanels[kOscEnvCount] = {
        kOscAmpEnvPanel,         kOscPitchEnvPanel,       kOscFlt1EnvPanel,    kOscFlt2EnvPanel,
        kOscFlt3EnvPanel,        kOscFlt4EnvPanel,        kOscPanEnvPanel,     kOscModInEnvPanel,
        kOscPAMEnvPanel,         kOscFXSendEnvPanel,      kOscDrySendEnvPanel, kOscFormantBaseEnvPanel,
        kOscFormantFrq1EnvPanel, kOscFormantFrq2EnvPanel, kOscPipeInEnvPanel,  kOscDistGainEnvPanel,
        kOscFFTEnvPanel,         kOscSrcFltEnvPanel,      kOscPluckEnvPanel};
    for (int32_t e = 0; e < kOscEnvCount; ++e) {
        const bool main = e < 3;
        const int32_t first = main ? 564 + 17 * e : 615 + 9 * (e - 3);
        const std::span<const EnvCtrl> rows =
            main ? std::span<const EnvCtrl>(mainEnv) : std::span<const EnvCtrl>(modEnv);
        for (size_t k = 0; k < rows.size(); ++k)
            p.Put(envPanels[e], first + int32_t(k), int16_t(rows[k].Kind), rows[k].Label, rows[k].Top, rows[k].Left,
                  rows[k].Style, 0);
    }
    // The Misc column: tuning, then the twelve stage orders.
    p.Put(kOscMiscPanel, 5, 24, "Diatonic Tune", 4, 130, 34, 0);
    p.Put(kOscMiscPanel, 19, 23, "Scale Tune(Cents)", 19, 130, 34, 0);
    p.Put(kOscMiscPanel, 20, 23, "Root Key", 34, 130, 34, 0);
    const char* orders[] = {"RM",   "Formant", "Pipe", "Flt1",  "Flt2",  "Flt3",
                            "Flt4", "FFT",     "Dist", "Shift", "Func1", "Func2"};
    for (int32_t k = 0; k < 12; ++k)
        p.Put(kOscMiscPanel, 216 + k, 25, std::string(orders[k]) + " Order", 57 + 13 * k, 130, 34, 0);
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
    static const std::vector<TCardParamRow> rows = {
        {Off(C::GlideTime), "Glide Time", ParamKind::Timecents, -13160, 12000, -13160, 0,
         "Pitch glide in milliseconds from start of note ."},
        {Off(C::Env1ScaleBy), "Env1ScaleBy", ParamKind::TargetMode, 0, 9, 1, 0, "Scale Type"},
        {Off(C::Env1Sustain), "ENV1 Sustain", ParamKind::Ratio, 0, 127, 127, 0,
         "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1."},
    };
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
        if (At >= Items.size() || c.Kind < 0) return;
        SetParamControl(Items[At], c.Kind, Panels.Of(c.Panel, Osc), c.Left, c.Top, c.Variant, c.Label, c.Style);
    };
    for (int32_t n = 1; n <= kOscCount; ++n)
        for (int32_t k = 0; k < kOscParamStride; ++k)
            write(size_t(OscParamIndex(n - 1, k)), OscControl(n, k), n);
    for (const TCardParamRow& r : CardParamRows())
        write(size_t(r.Index), r.Control, 1);
}

} // namespace pam

#include "synthengine/fx_roles.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "foundation/conversions.h"
#include "foundation/row_runs.h"
#include "synthengine/fx_rack.h"

namespace synth {
namespace {

const char* const kTypeHint = "Filter type";
const char* const kTypeHintLong = "Type of filter. LP,HP etc...";
const char* const kCutoffHint =
    "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type";
const char* const kQHint = "Filter Resonance or Q";
const char* const kBandHint = "Filter Bandwidth - for bandpass and notch filters";
const char* const kUnitHint =
    "Determines the length unit to use . Either length in milliseconds or Length * milliseconds per tick";
const char* const kWaveHint = "Selects which waveform to generate.";
const char* const kLFOFreqHint = "Frequency of the LFO";

using C = Conversion;

class Builder {
public:
    explicit Builder(std::array<RoleInfo, kRoleCount>& t) : t_(t) {}

    RoleInfo& Set(int32_t role, std::string name, int16_t kind, float min, float max, float def, C conv,
                  std::string hint = {}, uint8_t randomizable = 0)
    {
        RoleInfo& r = t_[size_t(role)];
        r.Name = std::move(name);
        r.Kind = kind;
        r.Min = min;
        r.Max = max;
        r.Default = def;
        r.Convert = conv;
        r.Hint = std::move(hint);
        r.Randomizable = randomizable;
        return r;
    }
    void On(int32_t role, std::string name, std::string hint)
    {
        Set(role, std::move(name), 11, 0, 1, 0, C::On, std::move(hint));
    }
    void Level(int32_t role, std::string name, std::string hint, float min = -1502)
    {
        Set(role, std::move(name), 75, min, 1502, 1000, C::Level, std::move(hint));
    }
    void Pan(int32_t role, std::string name, std::string hint, float def = 100)
    {
        Set(role, std::move(name), 59, 0, 200, def, C::Pan, std::move(hint));
    }
    void Amount(int32_t role, std::string name, float def, std::string hint)
    {
        Set(role, std::move(name), 60, -200, 200, def, C::Pan, std::move(hint));
    }
    void Type(int32_t role, std::string name, float def, const char* hint)
    {
        Set(role, std::move(name), 39, 0, 50, def, C::Int, hint, 1);
    }
    void Cutoff(int32_t role, std::string name)
    {
        Set(role, std::move(name), 49, 10, 16384, 4096, C::Real, kCutoffHint, 1);
    }
    void Q(int32_t role, std::string name, int16_t kind = 59)
    {
        Set(role, std::move(name), kind, 1, 1000, 1, C::Milli, kQHint, 1);
    }
    void Band(int32_t role, std::string name, int16_t kind = 59)
    {
        Set(role, std::move(name), kind, 1, 1000, 1, C::Milli, kBandHint, 1);
    }
    // Power, type, cutoff, Q, bandwidth at consecutive roles.
    void FilterBlock(int32_t first, const char* const (&names)[5], float typeDefault, std::string powerHint,
                     const char* typeHint = kTypeHint)
    {
        On(first, names[0], std::move(powerHint));
        Type(first + 1, names[1], typeDefault, typeHint);
        Cutoff(first + 2, names[2]);
        Q(first + 3, names[3]);
        Band(first + 4, names[4]);
    }
    void NoteFreq(int32_t role, std::string name, float def, const char* hint)
    {
        RoleInfo& r = Set(role, std::move(name), 28, -128, 60, def, C::Freq, hint ? hint : "");
        r.Step = 0.1f;
        r.Real = true;
    }
    void Wave(int32_t role, std::string name) { Set(role, std::move(name), 12, 0, 127, 30, C::Int, kWaveHint); }

private:
    std::array<RoleInfo, kRoleCount>& t_;
};

void BuildRack(Builder& b)
{
    b.Set(0, "FxPower", 11, 0, 1, 0, C::None, "On/Off for all effects");
    b.Set(1, "FX Pre-Shift", 60, -2550, 2550, 0, C::None,
          "Left/Right delay amount before FX. Greater than zero is to right and less than zero to left.");
    b.Set(2, "FX Post-Shift", 60, -2550, 2550, 0, C::None,
          "Left/Right delay amount after FX. Greater than zero is to right and less than zero to left.");
    const struct {
        const char* Name;
        const char* Hint;
        float Default;
    } order[] = {{"Reverb Index", "Order Reverb is processed. 0..6", 5},
                 {"Distortion Index", "Order Distortion is processed. 0..6", 0},
                 {"Phaser Index", "Order Phaser is processed. 0..6", 2},
                 {"Delay Index", "Order Delay is processed. 0..6", 4},
                 {"Chorus Index", "Order Chorus is processed. 0..6", 3},
                 {"XFilter Index", "Order XFilter is processed. 0..6", 1},
                 {"EQ Index", "Order EQ is processed. 0..6", 6}};
    for (int32_t i = 0; i < 7; ++i)
        b.Set(kFirstOrderRole + i, order[i].Name, 8, 0, 12, order[i].Default, C::None, order[i].Hint);
    b.Set(10, "FX Pre-Amp", 75, -1502, 1502, 1000, C::None, "Amplification for signal before FX.");
    b.Set(11, "FX Post-Amp", 75, -1502, 1502, 1000, C::None, "Amplification for signal after FX.");
    b.Set(290, "FX Process Type", 8, 0, 32, 0, C::None, "Series or parallel. 0=Series,1=Parallel");
    b.Set(291, "FX Reset", 59, 0, 100, 0, C::None, "Resets effects when greater than 0.5");
    const char* const inNames[] = {"Reverb In Amt", "Dist In Amt",    "Phaser In Amt", "Delay In Amt",
                                   "Chorus In Amt", "XFilter In Amt", "EQ In Amt"};
    for (int32_t i = 0; i < 7; ++i)
        b.Level(kRoleFirstInAmt + i, inNames[i], "Input amount of effect", 0);
    b.Level(310, "FX In Amt", "Input amount of all effects", 0);
    b.Set(313, "MIDIModCCMode", 89, 0, 128, 1, C::Int, "MIDI ModCC Mode. eg: Mod Wheel, Breath, ChanAft etc...");
    b.Set(314, "MIDIModCCAmt", 83, 0, 4000, 1000, C::Milli, "MIDI ModCC Amt");
}

void BuildReverb(Builder& b)
{
    b.On(kRoleReverbPower, "Reverb On", "Reverb Power Switch");
    b.Set(13, "Reverb Time", 59, 0, 1270, 1000, C::Tenth, "Time");
    b.Set(14, "Reverb Damp", 59, 0, 1270, 800, C::Tenth, "Damping of high frequencies for reverb loop.");
    b.Set(15, "Reverb Delay", 59, 0, 1270, 50, C::Tenth, "A pre-delay for the reverb input signal.");
    b.Set(16, "Reverb Feedback", 60, -1000, 1000, 500, C::Milli, "The feedback for the reverb delay.");
    b.Set(17, "Reverb Mode", 65, 0, 64, 0, C::Int, "Type of reverb.");
    b.Set(18, "Reverb Size", 59, 0, 1270, 1000, C::Tenth, "Size");
    b.Level(19, "Reverb Wet Gain", "Reverb gain amount");
    b.Pan(20, "Reverb Pan", "Pan for reverb");
    b.Pan(21, "Reverb Mix", "Dry Wet Balance");
    b.On(22, "Reverb InvL", "Invert left channel");
    b.On(23, "Reverb InvR", "Invert right channel");
    b.FilterBlock(24,
                  {"Reverb Filter1 Power", "Reverb Filter1 Type", "Reverb Filter1 Cutoff", "Reverb Filter1 Q",
                   "Reverb Filter1 Bandwidth"},
                  0, "Power switch for reverb filter1.", kTypeHintLong);
    b.FilterBlock(29,
                  {"Reverb Filter2 Power", "Reverb Filter2 Type", "Reverb Filter2 Cutoff", "Reverb Filter2 Q",
                   "Reverb Filter2 Bandwidth"},
                  0, "Power switch for second reverb filter.");
    b.Level(34, "Reverb Dry Gain", "Reverb dry gain amount");
    b.Set(311, "Reverb Depth 1", 8, 0, 128, 8, C::Int, "Depth of reverb");
    b.Set(312, "Reverb Depth 2", 8, 0, 128, 4, C::Int, "Depth of reverb");
}

void BuildDistortion(Builder& b)
{
    b.On(kRoleDistPower, "Dist Power Switch", "Distortion enabled");
    b.Level(36, "Dist Wet Gain", "Distortion gain amount");
    b.Pan(37, "Dist Pan", "Pan");
    b.Pan(38, "Dist Mix", "Dry Wet Balance");
    b.On(39, "Dist InvL", "Invert left channel");
    b.On(40, "Dist InvR", "Invert right channel");
    b.Set(41, "Dist Drv Left", 59, 0, 1000, 200, C::Milli, "Distortion input gain");
    b.Set(42, "Dist Drv Right", 59, 0, 1000, 200, C::Milli, "Distortion input gain");
    b.FilterBlock(43, {"DstLF1On", "DstLF1Typ", "DstLF1Cutoff", "DstLF1Q", "DstLF1Band"}, 0,
                  "Power switch for first left channel filter.");
    b.FilterBlock(48, {"DstLF2On", "DstLF2Typ", "DstLF2Cutoff", "DstLF2B", "DstLF2Q"}, 1,
                  "Power switch for second left channel filter.");
    b.FilterBlock(53, {"DstRF1On", "DstRF1Typ", "DstRF1Cutoff", "DstRF1Q", "DstRF1Band"}, 0,
                  "Power switch for first right channel filter.");
    b.FilterBlock(58, {"DstRF2On", "DstRF2Typ", "DstRF2C", "DstRF2Q", "DstRF2B"}, 1,
                  "Power switch for second rght channel filter.");
    b.Set(63, "DstSr", 59, 0, 1000, 100, C::Milli, "Distortion Surround");
    b.On(64, "DistIAdj", "Adjust");
    b.Set(65, "Dist Type Left", 67, 1, 64, 1, C::Int, "Type of distortion");
    b.Set(66, "Dist Type Right", 67, 1, 64, 1, C::Int, "Type of distortion");
    b.On(67, "DistPFlt", "Pre-filtering on");
    b.Set(68, "DistClpMode", 8, 0, 6, 0, C::Int, "Clipping mode.");
    b.Level(69, "DistClpT", "Clip threshold for distortion.", 0);
    b.Level(70, "DistClpL", "Clip to of distortion.");
    b.Set(71, "DistClpType", 8, 0, 15, 0, C::Int, "Clipping type.");
    b.Set(72, "DistChnMode", 8, 0, 7, 0, C::None, "Channel mode. Left uses left channel settings for right channel.");
    b.Level(73, "Dist Dry Gain", "Distortion gain amount");
    b.Set(315, "DistVolTrackAmt", 59, 0, 1000, 0, C::Milli, "Dist Vol Track");
    b.Set(316, "DistVolTrackType", 123, 0, 32, 0, C::Int, "Dist Vol Track Type");
}

void BuildPhaser(Builder& b)
{
    b.On(kRolePhaserPower, "PhsOn", "Phaser enabled");
    b.Level(75, "PhsWetGain", "Phaser wet gain amount");
    b.Pan(76, "PhsPan", "Phaser Pan");
    b.Pan(77, "PhsMix", "Phaser Dry/Wet Balance");
    b.On(78, "PhsInvL", "Phaser Invert left channel");
    b.On(79, "PhsInvR", "Phaser Invert right channel");
    b.Set(80, "PhsL", 59, 0, 1000, 900, C::Milli, "Left Phase");
    b.Set(81, "PhsR", 59, 0, 1000, 910, C::Milli, "Right Phase");
    b.Set(82, "PhsDpthL", 59, 0, 1000, 900, C::Milli, "Left Depth");
    b.Set(83, "PhsPpthR", 59, 0, 1000, 904, C::Milli, "Right Depth");
    b.Amount(84, "PhsFBL", 95, "Left feedback");
    b.Amount(85, "PhsFBR", 95, "Right feedback");
    b.Amount(86, "PhsLR", 45, "Left Right");
    b.Amount(87, "PhsRL", 45, "Right Left");
    b.Wave(88, "PhsLWave");
    b.Wave(89, "PhsRWave");
    b.Level(90, "PhsModLAmp", "");
    b.Level(91, "PhsModRAmp", "");
    b.NoteFreq(92, "PhsModLFrq", -90, kLFOFreqHint);
    b.NoteFreq(93, "PhsModRFrq", -87, kLFOFreqHint);
    b.Set(94, "PhsStrL", 8, 1, 100, 6, C::Int, "StrengthL");
    b.Set(95, "PhsStrR", 8, 1, 100, 6, C::Int, "StrengthR");
    b.Set(96, "PhsRShft", 46, -2550, 2550, 0, C::Tenth, "Shift");
    b.Set(97, "PhsChnMode", 8, 0, 7, 0, C::None,
          "Phaser channel mode. Left uses left channel settings for right channel.");
    b.Level(98, "PhsDryGain", "Phaser dry gain amount");
}

void BuildDelay(Builder& b)
{
    b.On(kRoleDelayPower, "DlyOn", "Delay Power switch.");
    b.Set(100, "DlyTimeUnit", 16, 0, 1, 1, C::On, kUnitHint);
    b.Pan(101, "DlyMix", "Dry Wet Balance");
    b.Level(102, "DlyWetGain", "Delay gain amount");
    b.Set(103, "DlyL", 8, 1, 2048, 90, C::Int, "Delay left length");
    b.Set(104, "DlyR", 8, 1, 2048, 90, C::Int, "Delay right length");
    b.On(105, "DlyInvR", "Invert right channel");
    b.On(106, "DlyInvL", "Invert left channel");
    b.Amount(107, "DlyLR", 0, "Left to right amount");
    b.Amount(108, "DlyRL", 0, "Right to left amount");
    b.Amount(109, "DlyLFBK", 90, "Left feedback");
    b.Amount(110, "DlyRFBK", 90, "Right feedback");
    b.On(111, "DlyLFlt", "Left channel filter enabled");
    b.Cutoff(112, "DlyFltLCutoff");
    b.Q(113, "DlyFltLQ");
    b.Band(114, "DlyFltLBand");
    b.On(115, "DlyRFlt", "Right channel filter enabled");
    b.Cutoff(116, "DlyFltRCutoff");
    b.Q(117, "DlyFltRQ");
    b.Band(118, "DlyFltRBand");
    b.Type(119, "DlyFltLTyp", 0, kTypeHint);
    b.Type(120, "DlyFltRTyp", 0, kTypeHint);
    b.Pan(121, "DlyPan", "Pan");
    b.Set(122, "DlyChnMode", 8, 0, 7, 0, C::None,
          "Delay channel mode. Left uses left channel settings for both channels.");
    b.Level(123, "DlyDryGain", "Delay gain amount");
}

void BuildChorus(Builder& b)
{
    b.On(kRoleChorusPower, "ChrsOn", "Chorus enabled");
    b.Level(125, "ChrsGain", "Chorus gain amount");
    b.Pan(126, "ChrsPan", "Pan");
    b.Pan(127, "ChrsMix", "Dry Wet Balance");
    b.On(128, "ChrsInvL", "Invert left channel");
    b.On(129, "ChrsInvR", "Invert right channel");
    b.Set(130, "ChrsTimeUnit", 16, 0, 1, 0, C::On, kUnitHint);
    b.Set(131, "ChrsLenL", 8, 1, 1024, 100, C::Int);
    b.Set(132, "ChrsLenR", 8, 1, 1024, 100, C::Int);
    b.Amount(133, "ChrsLFB", 0, "Feedback for left channel");
    b.Amount(134, "ChrsRFB", 0, "Feedback for right channel");
    b.Amount(135, "ChrsLR", 0, "Left to right amount");
    b.Amount(136, "ChrsRL", 0, "Right to left amount");
    b.Wave(137, "ChrsMod1LWave");
    b.Wave(138, "ChrsMod2LWave");
    b.Wave(139, "ChrsMod1RWave");
    b.Wave(140, "ChrsMod2RWave");
    b.Level(141, "ChrsMod1LAmp", "");
    b.Level(142, "ChrsMod2LAmp", "");
    b.Level(143, "ChrsMod1RAmp", "");
    b.Level(144, "ChrsMod2RAmp", "");
    // Both left frequencies bear one name in stored descriptor lists.
    b.NoteFreq(145, "ChrsMod2LFrq", -14, kLFOFreqHint);
    b.NoteFreq(146, "ChrsMod2LFrq", -14, kLFOFreqHint);
    b.NoteFreq(147, "ChrsMod1RFrq", -14, kLFOFreqHint);
    b.NoteFreq(148, "ChrsMod2RFrq", -14, kLFOFreqHint);
    for (int32_t role : {149, 150}) {
        RoleInfo& r = b.Set(role, role == 149 ? "ChrsSizeL" : "ChrsSizeR", 8, 0, 512, 6, C::Real,
                            role == 149 ? "Left size" : "Right size");
        r.Step = 0.1f;
        r.Real = true;
    }
    b.Set(151, "ChrsChnMode", 8, 0, 7, 0, C::None,
          "Channel mode for chorus. Left uses left channel settings for both channels.");
    b.Level(152, "ChrsDry", "Chorus gain amount");
}

void BuildXFilter(Builder& b)
{
    b.On(kRoleXFilterPower, "XFilter On/Off", "XFilter Power Switch");
    b.Set(154, "XFilter Count", 8, 1, 8, 2, C::Int, "Number of filters in a series. 1..4");
    b.Set(155, "XFilter Time Unit", 16, 0, 1, 1, C::On, kUnitHint);
    for (int32_t side = 0; side < 2; ++side)
        for (int32_t k = 1; k <= 4; ++k) {
            const int32_t first = (side == 0 ? 156 : 176) + 5 * (k - 1);
            const std::string p = std::string("XFlt") + (side == 0 ? "L" : "R") + std::to_string(k);
            const bool shortBand = side == 0 && k <= 2;
            b.Set(first, p + "Len", 8, 1, 8096, 90, C::Int,
                  "Length of a filter in the loop. Expressed as ticks or ms depends on unit.");
            b.Type(first + 1, p + "Type", 0, kTypeHint);
            b.Cutoff(first + 2, p + "Cutoff");
            b.Q(first + 3, p + "Q", 34);
            b.Band(first + 4, p + (shortBand ? "B" : "Band"), 34);
        }
    b.Pan(196, "XFilter Wet/Dry", "", 200);
    b.On(197, "XFilter InvR", "Invert the signal. Multiplies by -1.");
    b.On(198, "XFilter InvL", "Invert the signal. Multiplies by -1.");
    b.Set(199, "XFilter RShift", 8, -2550, 2550, 0, C::Tenth);
    b.Level(200, "XFilterWetGain", "");
    b.Pan(201, "XFilterPan", "");
    b.Set(202, "XFilterInterp", 66, 0, 16, 1, C::Int, "Interpolation");
    b.Set(203, "XFltChnMode", 8, 0, 7, 0, C::None,
          "XFilter channel mode. Left uses left channel settings for both channels.");
    b.Level(204, "XFilterDryGain", "");
}

void BuildEQ(Builder& b)
{
    b.On(kRoleEQPower, "EQ Power Switch", "Turns EQ on or off.");
    b.Level(206, "EQ Wet Gain", "Gain for the wet or affected signal.");
    b.Pan(207, "EQ Pan", "Pan");
    b.Pan(208, "EQ Mix", "Dry Wet Balance");
    b.On(209, "EQ InvL", "Invert left channel");
    b.On(210, "EQ InvR", "Invert right channel");
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t first = side == 0 ? 211 : 216;
        const std::string p = side == 0 ? "EQ Left-" : "EQ Right-";
        b.Set(first, p + "Low", 27, -1024, 1024, 0, C::EqDb, "Level for low frequencies", 1);
        b.Set(first + 1, p + "Mid", 27, -1024, 1024, 0, C::EqDb, "Level for middle frequencies", 1);
        b.Set(first + 2, p + "High", 27, -1024, 1024, 0, C::EqDb, "Level for high frequencies", 1);
        b.Set(first + 3, p + "Frequency", 49, 1, 32767, 1000, C::Real, "Center Frequency of the equalizer");
        b.Set(first + 4, p + "Power", 34, 1, 1000, 100, C::Milli, "EQ Power");
    }
    b.Set(221, "EQ Channel Mode", 8, 0, 7, 0, C::None,
          "Channel mode. Either Left or Left/Right. Left uses Left channel settings for both channels.");
    b.Level(222, "EQ Dry Gain", "Dry signal gain amount");
}

void BuildModulation(Builder& b)
{
    b.Set(kRoleFXModOn, "FXMod On/Off", 11, 0, 1, 0, C::None, "Power switch for fx-modulation.");
    for (int32_t i = 0; i < kFXLFOCount; ++i) {
        const std::string n = std::to_string(i + 1);
        b.NoteFreq(kRoleFirstLFOFreq + i, "FXMod LFO" + n + "Frq", -14, kLFOFreqHint);
        b.Level(kRoleFirstLFOAmp + i, "FXMod LFO" + n + "Amp", "");
        b.Set(kRoleFirstLFOWave + i, "FXMod LFO" + n + "Wave", 12, 0, 127, 30, C::Int, kWaveHint);
    }
    for (int32_t k = 1; k <= kMatrixSlots; ++k) {
        const int32_t r = kFirstMatrixRole + 3 * (k - 1);
        const std::string n = std::to_string(k);
        b.Set(r, "FXMod Src" + n, 70, 0, 12, 0, C::None, "Source modulator signal...");
        b.Set(r + 1, "FX Mod Dst" + n, 71, 0, 256, 0, C::None, "Destination of source modulator.");
        b.Set(r + 2, "FXMod Amt" + n, 75, -1502, 1502, 1000, C::None, "Amount of modulator.");
    }
}

void BuildOutput(Builder& b)
{
    b.Set(292, "Limiter Threshold", 59, 0, 8192, 750, C::None, "Limiter threshold").ProgramIndependent = 1;
    b.Set(293, "Limiter Amount", 59, 0, 1000, 1000, C::None, "Limiter amount").ProgramIndependent = 1;
    b.Set(294, "Limiter Attack", 72, -13160, 4000, -7657, C::None, "Limiter attack").ProgramIndependent = 1;
    b.Set(295, "Limiter Release", 72, -13160, 4000, -2332, C::None, "Limiter release").ProgramIndependent = 1;
    b.Set(296, "Limiter Enabled", 11, 0, 1, 0, C::None, "Limiter on/off").ProgramIndependent = 1;
    b.Set(297, "Output Gain", 75, -1502, 1502, 1000, C::None, "Final output gain before vol/pan");
    b.Set(298, "Out Filter On", 11, 0, 1, 0, C::None, "Output filter on/off");
    b.Set(299, "Out Filter Type", 39, 0, 256, 0, C::None, kTypeHintLong, 1);
    b.Set(300, "Out Filter Cutoff", 49, 10, 16384, 4096, C::None, kCutoffHint, 1);
    b.Set(301, "Out Filter Q", 59, 1, 1000, 1, C::None, kQHint, 1);
    b.Set(302, "Out Filter Bandwidth", 59, 1, 1000, 1, C::None, kBandHint, 1);
}

std::array<RoleInfo, kRoleCount> BuildTable()
{
    std::array<RoleInfo, kRoleCount> t{};
    Builder b(t);
    BuildRack(b);
    BuildReverb(b);
    BuildDistortion(b);
    BuildPhaser(b);
    BuildDelay(b);
    BuildChorus(b);
    BuildXFilter(b);
    BuildEQ(b);
    BuildModulation(b);
    BuildOutput(b);
    return t;
}

// The left-side roles that have a right counterpart, the ends of their ranges by name.
enum class LeftRole : int16_t {
    DistDrive = 41,
    DistFilters = 43,
    DistFiltersEnd = 52,
    DistType = 65,
    PhaserPhase = 80,
    PhaserDepth = 82,
    PhaserFeedback = 84,
    PhaserModWave = 88,
    PhaserModAmp = 90,
    PhaserModFreq = 92,
    PhaserStrength = 94,
    DelayLength = 103,
    DelayFeedback = 109,
    DelayFilterOn = 111,
    DelayFilterCutoff = 112,
    DelayFilterBand = 114,
    DelayFilterType = 119,
    ChorusLength = 131,
    ChorusFeedback = 133,
    ChorusMod1Wave = 137,
    ChorusMod2Wave = 138,
    ChorusMod1Amp = 141,
    ChorusMod2Amp = 142,
    ChorusMod1Freq = 145,
    ChorusMod2Freq = 146,
    ChorusSize = 149,
    XFilters = 156,
    XFiltersEnd = 175,
    EQLow = 211,
    EQPower = 215,
};

// Left-side role ranges and the offset of their right counterparts.
struct Link {
    LeftRole First, Last;
    int16_t Offset;
    bool Holds(int32_t Role) const { return Role >= int32_t(First) && Role <= int32_t(Last); }
};
using L = LeftRole;
constexpr Link kLinks[] = {
    {L::DistDrive, L::DistDrive, 1},
    {L::DistFilters, L::DistFiltersEnd, 10},
    {L::DistType, L::DistType, 1},
    {L::PhaserPhase, L::PhaserPhase, 1},
    {L::PhaserDepth, L::PhaserDepth, 1},
    {L::PhaserFeedback, L::PhaserFeedback, 1},
    {L::PhaserModWave, L::PhaserModWave, 1},
    {L::PhaserModAmp, L::PhaserModAmp, 1},
    {L::PhaserModFreq, L::PhaserModFreq, 1},
    {L::PhaserStrength, L::PhaserStrength, 1},
    {L::DelayLength, L::DelayLength, 1},
    {L::DelayFeedback, L::DelayFeedback, 1},
    {L::DelayFilterOn, L::DelayFilterOn, 4},
    {L::DelayFilterCutoff, L::DelayFilterBand, 4},
    {L::DelayFilterType, L::DelayFilterType, 1},
    {L::ChorusLength, L::ChorusLength, 1},
    {L::ChorusFeedback, L::ChorusFeedback, 1},
    {L::ChorusMod1Wave, L::ChorusMod2Wave, 2},
    {L::ChorusMod1Amp, L::ChorusMod2Amp, 2},
    {L::ChorusMod1Freq, L::ChorusMod2Freq, 2},
    {L::ChorusSize, L::ChorusSize, 1},
    {L::XFilters, L::XFiltersEnd, 20},
    {L::EQLow, L::EQPower, 5},
};

struct Effect {
    int16_t First, Last, Mode;
};
constexpr Effect kEffects[] = {
    {.First = kRoleDistPower, .Last = kRoleDistDry, .Mode = kRoleDistChannelMode},
    {.First = kRolePhaserPower, .Last = kRolePhaserDry, .Mode = kRolePhaserChannelMode},
    {.First = kRoleDelayPower, .Last = kRoleDelayDry, .Mode = kRoleDelayChannelMode},
    {.First = kRoleChorusPower, .Last = kRoleChorusDry, .Mode = kRoleChorusChannelMode},
    {.First = kRoleXFilterPower, .Last = kRoleXFilterDry, .Mode = kRoleXFilterChannelMode},
    {.First = kRoleEQPower, .Last = kRoleEQDry, .Mode = kRoleEQChannelMode},
};

// ---- targets: where each role's converted value goes ----

template <FXUnit U> auto& UnitOf(TRizududivGFXSynth& S)
{
    using enum FXUnit;
    if constexpr (U == Reverb)
        return *S.Reverb;
    else if constexpr (U == Distortion)
        return *S.Distortion;
    else if constexpr (U == Phaser)
        return *S.Phaser;
    else if constexpr (U == Delay)
        return *S.Delay;
    else if constexpr (U == Chorus)
        return *S.Chorus;
    else if constexpr (U == XFilter)
        return *S.XFilter;
    else if constexpr (U == EQ)
        return *S.EQ;
    else
        return S;
}

// A setter's argument from the converted value: switches are on when not 0, counts and
// modes are rounded (halves away from zero), byte modes are clamped to a byte.
template <class Arg> Arg ArgOf(float X)
{
    const int32_t i = int32_t(X >= 0 ? X + 0.5f : X - 0.5f);
    if constexpr (std::is_same_v<Arg, bool>)
        return X != 0;
    else if constexpr (std::is_same_v<Arg, uint8_t>)
        return uint8_t(std::clamp(i, 0, 255));
    else if constexpr (std::is_integral_v<Arg>)
        return Arg(i);
    else
        return X;
}

template <class M> struct SetterOf;
template <class C, class A> struct SetterOf<void (C::*)(A)> {
    using Arg = A;
};
template <auto M> void Invoke(auto& Object, float X) { (Object.*M)(ArgOf<typename SetterOf<decltype(M)>::Arg>(X)); }

// Part p of a filter block: 1 type, 2 cutoff, 3 Q, 4 bandwidth.
void SetFilterPart(TDSPMultiFilter& F, int32_t Part, float X)
{
    switch (Part) {
    case 1:
        if (F.FilterTypeValue() != X) F.SetFilterType(X);
        break;
    case 2:
        F.Filter().SetCutoff(X);
        break;
    case 3:
        F.Filter().SetResonance(X);
        break;
    case 4:
        F.Filter().SetBandwidth(X);
        break;
    default:
        break;
    }
}

// The shapes of setter a row names, each run on its unit.
// A setter of the unit.
template <auto M> struct Call {
    static void Run(auto& Unit, int32_t, float X) { Invoke<M>(Unit, X); }
};
// A setter of one of the unit's members.
template <auto Member, auto M> struct Sub {
    static void Run(auto& Unit, int32_t, float X) { Invoke<M>(Unit.*Member, X); }
};
// A setter of the element at the role's offset in one of the unit's member arrays.
template <auto Member, auto M> struct Each {
    static void Run(auto& Unit, int32_t Offset, float X) { Invoke<M>((Unit.*Member)[size_t(Offset)], X); }
};
// Consecutive parts of one of the unit's filters, from FirstPart on.
template <auto Member, int32_t FirstPart> struct Filter {
    static void Run(auto& Unit, int32_t Offset, float X) { SetFilterPart(Unit.*Member, FirstPart + Offset, X); }
};

// The X-filter's eight blocks of length, type, cutoff, Q and bandwidth: left 1..4, right 1..4.
struct XFilterBlocks {
    static void Run(TVORNXFilter& F, int32_t Offset, float X)
    {
        const int32_t side = Offset / 20, k = Offset % 20 / 5, part = Offset % 5;
        if (part == 0)
            F.SetSegmentLength(side, k, ArgOf<int32_t>(X));
        else
            SetFilterPart(F.Slots[side][k].Filter, part, X);
    }
};

template <FXUnit U, class Shape> void Apply(TRizududivGFXSynth& S, int32_t Offset, float X)
{
    Shape::Run(UnitOf<U>(S), Offset, X);
}
template <FXUnit U, class Shape> constexpr FXTarget To(int16_t First, int16_t Last)
{
    return {First, Last, U, &Apply<U, Shape>};
}
template <FXUnit U, class Shape> constexpr FXTarget To(int16_t Role) { return To<U, Shape>(Role, Role); }

using enum FXUnit;
using Fx = TDSPStereoEffect;
using Rv = TDSPReverbX;
using Ds = TVORNDistortion;
using Ph = TVORNPhaser;
using Dl = TVORNDelay;
using Ch = TVORNChorus;
using Xf = TVORNXFilter;
using Eq = TVORNEq;
using Band = TDSP3BandEQ;
using Osc = TDSPOscillator;

// Roles the layer handles itself (rack switches, order, channel modes, matrix, output stage)
// have no row. Note: the left inversion of the distortion, chorus and EQ sets the right side.
constexpr FXTarget kTargets[] = {
    To<Reverb, Call<&Fx::SetEnabled>>(12),
    To<Reverb, Call<&Rv::SetTime>>(13),
    To<Reverb, Call<&Rv::SetDamping>>(14),
    To<Reverb, Call<&Rv::SetInitialDelay>>(15),
    To<Reverb, Call<&Rv::SetInitialDelayFeedback>>(16),
    To<Reverb, Call<&Rv::SetType>>(17),
    To<Reverb, Call<&Rv::SetRoomSize>>(18),
    To<Reverb, Call<&Fx::SetWetGain>>(19),
    To<Reverb, Call<&Fx::SetPan>>(20),
    To<Reverb, Call<&Fx::SetMix>>(21),
    To<Reverb, Call<&Fx::SetInvertLeft>>(22),
    To<Reverb, Call<&Fx::SetInvertRight>>(23),
    To<Reverb, Call<&Rv::SetInputFilter1Enabled>>(24),
    To<Reverb, Filter<&Rv::InputFilter1, 1>>(25, 28),
    To<Reverb, Call<&Rv::SetInputFilter2Enabled>>(29),
    To<Reverb, Filter<&Rv::InputFilter2, 1>>(30, 33),
    To<Reverb, Call<&Fx::SetDryGain>>(34),
    To<Reverb, Call<&Rv::SetCombCount>>(311),
    To<Reverb, Call<&Rv::SetAllpassCount>>(312),

    To<Distortion, Call<&Fx::SetEnabled>>(35),
    To<Distortion, Call<&Fx::SetWetGain>>(36),
    To<Distortion, Call<&Fx::SetPan>>(37),
    To<Distortion, Call<&Fx::SetMix>>(38),
    To<Distortion, Call<&Fx::SetInvertRight>>(39),
    To<Distortion, Call<&Fx::SetInvertLeft>>(40),
    To<Distortion, Call<&Ds::SetDriveLeft>>(41),
    To<Distortion, Call<&Ds::SetDriveRight>>(42),
    To<Distortion, Call<&Ds::SetFilterLeft1On>>(43),
    To<Distortion, Filter<&Ds::FilterLeft1, 1>>(44, 47),
    To<Distortion, Call<&Ds::SetFilterLeft2On>>(48),
    To<Distortion, Filter<&Ds::FilterLeft2, 1>>(49, 52),
    To<Distortion, Call<&Ds::SetFilterRight1On>>(53),
    To<Distortion, Filter<&Ds::FilterRight1, 1>>(54, 57),
    To<Distortion, Call<&Ds::SetFilterRight2On>>(58),
    To<Distortion, Filter<&Ds::FilterRight2, 1>>(59, 62),
    To<Distortion, Call<&Ds::SetSurround>>(63),
    To<Distortion, Call<&Ds::SetNegate>>(64),
    To<Distortion, Call<&Ds::SetCurveLeft>>(65),
    To<Distortion, Call<&Ds::SetCurveRight>>(66),
    To<Distortion, Call<&Ds::SetPreFilter>>(67),
    To<Distortion, Call<&Ds::SetClipMode>>(68),
    To<Distortion, Call<&Ds::SetClipThreshold>>(69),
    To<Distortion, Call<&Ds::SetClipLevel>>(70),
    To<Distortion, Call<&Ds::SetClipType>>(71),
    To<Distortion, Call<&Fx::SetDryGain>>(73),
    To<Distortion, Call<&Ds::SetTrackAmount>>(315),
    To<Distortion, Call<&Ds::SetTrackMode>>(316),

    To<Phaser, Call<&Fx::SetEnabled>>(74),
    To<Phaser, Call<&Fx::SetWetGain>>(75),
    To<Phaser, Call<&Fx::SetPan>>(76),
    To<Phaser, Call<&Fx::SetMix>>(77),
    To<Phaser, Call<&Fx::SetInvertLeft>>(78),
    To<Phaser, Call<&Fx::SetInvertRight>>(79),
    To<Phaser, Call<&Ph::SetPhaseLeft>>(80),
    To<Phaser, Call<&Ph::SetPhaseRight>>(81),
    To<Phaser, Call<&Ph::SetDepthLeft>>(82),
    To<Phaser, Call<&Ph::SetDepthRight>>(83),
    To<Phaser, Call<&Ph::SetFeedbackLeft>>(84),
    To<Phaser, Call<&Ph::SetFeedbackRight>>(85),
    To<Phaser, Call<&Ph::SetCrossLeftToRight>>(86),
    To<Phaser, Call<&Ph::SetCrossRightToLeft>>(87),
    To<Phaser, Sub<&Ph::LfoLeft, &Osc::SetWaveform>>(88),
    To<Phaser, Sub<&Ph::LfoRight, &Osc::SetWaveform>>(89),
    To<Phaser, Sub<&Ph::LfoLeft, &Osc::SetAmplitude>>(90),
    To<Phaser, Sub<&Ph::LfoRight, &Osc::SetAmplitude>>(91),
    To<Phaser, Sub<&Ph::LfoLeft, &Osc::SetFrequency>>(92),
    To<Phaser, Sub<&Ph::LfoRight, &Osc::SetFrequency>>(93),
    To<Phaser, Call<&Ph::SetStagesLeft>>(94),
    To<Phaser, Call<&Ph::SetStagesRight>>(95),
    To<Phaser, Call<&Ph::SetStereoOffset>>(96),
    To<Phaser, Call<&Fx::SetDryGain>>(98),

    To<Delay, Call<&Fx::SetEnabled>>(99),
    To<Delay, Call<&Fx::SetTempoSync>>(100),
    To<Delay, Call<&Fx::SetMix>>(101),
    To<Delay, Call<&Fx::SetWetGain>>(102),
    To<Delay, Call<&Dl::SetLengthLeft>>(103),
    To<Delay, Call<&Dl::SetLengthRight>>(104),
    To<Delay, Call<&Fx::SetInvertRight>>(105),
    To<Delay, Call<&Fx::SetInvertLeft>>(106),
    To<Delay, Call<&Dl::SetCrossLeftToRight>>(107),
    To<Delay, Call<&Dl::SetCrossRightToLeft>>(108),
    To<Delay, Call<&Dl::SetFeedbackLeft>>(109),
    To<Delay, Call<&Dl::SetFeedbackRight>>(110),
    To<Delay, Call<&Dl::SetFilterLeftEnabled>>(111),
    To<Delay, Filter<&Dl::FilterLeft, 2>>(112, 114),
    To<Delay, Call<&Dl::SetFilterRightEnabled>>(115),
    To<Delay, Filter<&Dl::FilterRight, 2>>(116, 118),
    To<Delay, Filter<&Dl::FilterLeft, 1>>(119),
    To<Delay, Filter<&Dl::FilterRight, 1>>(120),
    To<Delay, Call<&Fx::SetPan>>(121),
    To<Delay, Call<&Fx::SetDryGain>>(123),

    To<Chorus, Call<&Fx::SetEnabled>>(124),
    To<Chorus, Call<&Fx::SetWetGain>>(125),
    To<Chorus, Call<&Fx::SetPan>>(126),
    To<Chorus, Call<&Fx::SetMix>>(127),
    To<Chorus, Call<&Fx::SetInvertRight>>(128),
    To<Chorus, Call<&Fx::SetInvertLeft>>(129),
    To<Chorus, Call<&Fx::SetTempoSync>>(130),
    To<Chorus, Call<&Ch::SetLengthLeft>>(131),
    To<Chorus, Call<&Ch::SetLengthRight>>(132),
    To<Chorus, Call<&Ch::SetFeedbackLeft>>(133),
    To<Chorus, Call<&Ch::SetFeedbackRight>>(134),
    To<Chorus, Call<&Ch::SetCrossLeftToRight>>(135),
    To<Chorus, Call<&Ch::SetCrossRightToLeft>>(136),
    To<Chorus, Each<&Ch::Lfos, &Osc::SetWaveform>>(137, 140),
    To<Chorus, Each<&Ch::Lfos, &Osc::SetAmplitude>>(141, 144),
    To<Chorus, Each<&Ch::Lfos, &Osc::SetFrequency>>(145, 148),
    To<Chorus, Call<&Ch::SetSizeLeft>>(149),
    To<Chorus, Call<&Ch::SetSizeRight>>(150),
    To<Chorus, Call<&Fx::SetDryGain>>(152),

    To<XFilter, Call<&Fx::SetEnabled>>(153),
    To<XFilter, Call<&Xf::SetFilterCount>>(154),
    To<XFilter, Call<&Fx::SetTempoSync>>(155),
    To<XFilter, XFilterBlocks>(156, 195),
    To<XFilter, Call<&Fx::SetMix>>(196),
    To<XFilter, Call<&Fx::SetInvertRight>>(197),
    To<XFilter, Call<&Fx::SetInvertLeft>>(198),
    To<XFilter, Call<&Xf::SetStereoOffset>>(199),
    To<XFilter, Call<&Fx::SetWetGain>>(200),
    To<XFilter, Call<&Fx::SetPan>>(201),
    To<XFilter, Call<&Xf::SetFadeMode>>(202),
    To<XFilter, Call<&Fx::SetDryGain>>(204),

    To<EQ, Call<&Fx::SetEnabled>>(205),
    To<EQ, Call<&Fx::SetWetGain>>(206),
    To<EQ, Call<&Fx::SetPan>>(207),
    To<EQ, Call<&Fx::SetMix>>(208),
    To<EQ, Call<&Fx::SetInvertRight>>(209),
    To<EQ, Call<&Fx::SetInvertLeft>>(210),
    To<EQ, Sub<&Eq::EqLeft, &Band::SetLowGain>>(211),
    To<EQ, Sub<&Eq::EqLeft, &Band::SetMidGain>>(212),
    To<EQ, Sub<&Eq::EqLeft, &Band::SetHighGain>>(213),
    To<EQ, Sub<&Eq::EqLeft, &Band::SetFrequency>>(214),
    To<EQ, Sub<&Eq::EqLeft, &Band::SetWidth>>(215),
    To<EQ, Sub<&Eq::EqRight, &Band::SetLowGain>>(216),
    To<EQ, Sub<&Eq::EqRight, &Band::SetMidGain>>(217),
    To<EQ, Sub<&Eq::EqRight, &Band::SetHighGain>>(218),
    To<EQ, Sub<&Eq::EqRight, &Band::SetFrequency>>(219),
    To<EQ, Sub<&Eq::EqRight, &Band::SetWidth>>(220),
    To<EQ, Call<&Fx::SetDryGain>>(222),

    To<Rack, Each<&TRizududivGFXSynth::FXLFO, &Osc::SetFrequency>>(224, 229),
    To<Rack, Each<&TRizududivGFXSynth::FXLFO, &Osc::SetAmplitude>>(230, 235),
    To<Rack, Each<&TRizududivGFXSynth::FXLFO, &Osc::SetWaveform>>(236, 241),

    // The input amounts follow the engines in the order of the order roles.
    To<Reverb, Call<&Fx::SetVolume>>(303),
    To<Distortion, Call<&Fx::SetVolume>>(304),
    To<Phaser, Call<&Fx::SetVolume>>(305),
    To<Delay, Call<&Fx::SetVolume>>(306),
    To<Chorus, Call<&Fx::SetVolume>>(307),
    To<XFilter, Call<&Fx::SetVolume>>(308),
    To<EQ, Call<&Fx::SetVolume>>(309),
};

// Row of each role, -1 for none; two rows for one role stop the build here.
constexpr auto kTargetOfRole = fnd::RowOfEachKey<kRoleCount>(kTargets);

} // namespace

const std::array<RoleInfo, kRoleCount>& RoleTable()
{
    static const std::array<RoleInfo, kRoleCount> table = BuildTable();
    return table;
}

float ConvertRoleValue(int32_t Role, float v)
{
    switch (RoleTable()[size_t(Role)].Convert) {
    case C::On:
        return RoundF(v) == 1 ? 1.0f : 0.0f;
    case C::Level:
        return LevelToLin(v * 0.001f);
    case C::Pan:
        return v * 0.005f;
    case C::Milli:
        return v * 0.001f;
    case C::Tenth:
        return v * 0.1f;
    case C::Freq:
        return NoteToHz(v) * 10.0f;
    case C::EqDb:
        return v / 68.0f;
    case C::Int:
        return float(RoundF(v));
    case C::Real:
    case C::None:
        return v;
    }
    return v;
}

int32_t RightCounterpart(int32_t Role)
{
    for (const Link& l : kLinks)
        if (l.Holds(Role)) return Role + l.Offset;
    return -1;
}

int32_t LeftCounterpart(int32_t Role)
{
    for (const Link& l : kLinks)
        if (l.Holds(Role - l.Offset)) return Role - l.Offset;
    return -1;
}

int32_t ChannelModeRoleOf(int32_t Role)
{
    for (const Effect& e : kEffects)
        if (Role >= e.First && Role <= e.Last) return e.Mode;
    return -1;
}

void EffectRoleRange(int32_t ModeRole, int32_t& First, int32_t& Last)
{
    First = 0;
    Last = -1;
    for (const Effect& e : kEffects)
        if (e.Mode == ModeRole) {
            First = e.First;
            Last = e.Last;
        }
}

const FXTarget* TargetOfRole(int32_t Role)
{
    if (Role < 0 || Role >= kRoleCount) return nullptr;
    const int16_t row = kTargetOfRole[size_t(Role)];
    return row >= 0 ? &kTargets[size_t(row)] : nullptr;
}

const std::vector<ModDestination>& ModDestinationTable()
{
    static const std::vector<ModDestination> table = {
        {"---", 0},          {"RvbGain", 19},    {"RvbDry", 34},     {"RvbMix", 21},     {"RvbPan", 20},
        {"RvbF1-C", 26},     {"RvbF1-Q", 27},    {"RvbF1-B", 28},    {"RvbF2-C", 31},    {"RvbF2-Q", 32},
        {"RvbF2-B", 33},     {"RvbFbk", 16},     {"DstGain", 36},    {"DstDry", 73},     {"DstPan", 37},
        {"DstMix", 38},      {"DstPre", 41},     {"DstPre", 42},     {"DstLF1C", 45},    {"DstLF1Q", 46},
        {"DstLF1B", 47},     {"DstLF2C", 50},    {"DstLF2Q", 51},    {"DstLF2B", 52},    {"DstRF1C", 55},
        {"DstRF1Q", 56},     {"DstRF1B", 57},    {"DstRF2C", 60},    {"DstRF2Q", 61},    {"DstRF2B", 62},
        {"DstSrnd", 63},     {"DstClipT", 69},   {"DstClipL", 70},   {"PhsGain", 75},    {"PhsDryGain", 98},
        {"PhsPan", 76},      {"PhsMix", 77},     {"PhsPhsL", 80},    {"PhsPhsR", 81},    {"PhsDpthL", 82},
        {"PhsDpthR", 83},    {"PhsFBL", 84},     {"PhsFBR", 85},     {"PhsLR", 86},      {"PhsRL", 87},
        {"PhsShft", 96},     {"PhsMLFrq", 92},   {"PhsMLAmp", 90},   {"PhsMRFrq", 93},   {"PhsMRAmp", 91},
        {"DlyGain", 102},    {"DlyDry", 123},    {"DlyPan", 121},    {"DlyMix", 101},    {"DlyLR", 107},
        {"DlyRL", 108},      {"DlyLFBK", 109},   {"DlyRFBK", 110},   {"DlyLFB", 114},    {"DlyLFQ", 113},
        {"DlyLFC", 112},     {"DlyRFB", 118},    {"DlyRFQ", 117},    {"DlyRFC", 116},    {"CrsGain", 125},
        {"CrsDryGain", 152}, {"CrsPan", 126},    {"CrsMix", 127},    {"CrsFBL", 133},    {"CrsFBR", 134},
        {"CrsLR", 135},      {"CrsRL", 136},     {"CrsLM1Frq", 145}, {"CrsLM1Amp", 141}, {"CrsLM2Frq", 146},
        {"CrsLM2Amp", 142},  {"CrsRM1Frq", 147}, {"CrsRM1Amp", 143}, {"CrsRM2Frq", 148}, {"CrsRM2Amp", 144},
        {"XFltGain", 200},   {"XFltDry", 204},   {"XFltPan", 201},   {"XFltMix", 196},   {"XFltL1B", 160},
        {"XFltL1Q", 159},    {"XFltL1C", 158},   {"XFltL2B", 165},   {"XFltL2Q", 164},   {"XFltL2C", 163},
        {"XFltL3B", 170},    {"XFltL3Q", 169},   {"XFltL3C", 168},   {"XFltL4B", 175},   {"XFltL4Q", 174},
        {"XFltL4C", 173},    {"XFltR1B", 180},   {"XFltR1Q", 179},   {"XFltR1C", 178},   {"XFltR2B", 185},
        {"XFltR2Q", 184},    {"XFltR2C", 183},   {"XFltR3B", 190},   {"XFltR3Q", 189},   {"XFltR3C", 188},
        {"XFltR4B", 195},    {"XFltR4Q", 194},   {"XFltR4C", 193},   {"EQ-Gain", 206},   {"EQ-Dry", 222},
        {"EQ-Pan", 207},     {"EQ-Mix", 208},    {"EQL-Low", 211},   {"EQL-Mid", 212},   {"EQL-High", 213},
        {"EQL-Frq", 214},    {"EQL-Pow", 215},   {"EQR-Low", 216},   {"EQR-Mid", 217},   {"EQR-High", 218},
        {"EQR-Frq", 219},    {"EQR-Pow", 220},   {"LFO1Frq", 224},   {"LFO1Amp", 230},   {"LFO2Frq", 225},
        {"LFO2Amp", 231},    {"LFO3Frq", 226},   {"LFO3Amp", 232},   {"LFO4Frq", 227},   {"LFO4Amp", 233},
        {"LFO5Frq", 228},    {"LFO5Amp", 234},   {"LFO6Frq", 229},   {"LFO6Amp", 235},
    };
    return table;
}

const std::vector<int16_t>& NRPNRoles()
{
    static const std::vector<int16_t> roles = {
        0,   12,  19,  20,  21,  35,  36,  37,  38,  73,  74,  75,  76,  77,  90,  91,  92,  93,  98,  99,  101,
        102, 111, 112, 113, 114, 121, 123, 124, 125, 126, 127, 152, 153, 196, 200, 201, 204, 205, 206, 207, 208,
        211, 212, 213, 214, 215, 222, 291, 297, 298, 299, 300, 301, 302, 303, 304, 305, 306, 307, 308, 309, 310};
    return roles;
}

bool RoleDisplay(int32_t Role, float Value, std::string& Text)
{
    const int32_t v = RoundF(Value);
    auto pick = [&](std::initializer_list<const char*> texts) {
        Text = v >= 0 && v < int32_t(texts.size()) ? texts.begin()[v] : "";
        return true;
    };
    if (Role >= kFirstOrderRole && Role <= kLastOrderRole) {
        Text = v >= 0 && v < 7 ? std::to_string(v) : "";
        return true;
    }
    switch (Role) {
    case 68:
        return pick({"No Clip", "Pre", "Post", "Pre-+", "Post-+"});
    case kRoleProcessType:
        return pick({"Series", "Parallel"});
    case 71:
        return pick({"Linear"});
    case kRoleDistChannelMode:
    case kRolePhaserChannelMode:
    case kRoleDelayChannelMode:
    case kRoleChorusChannelMode:
    case kRoleXFilterChannelMode:
    case kRoleEQChannelMode:
        return pick({"LeftRight", "Left"});
    case 311:
    case 312:
        Text = v >= 0 && v <= (Role == 311 ? 8 : 4) ? std::to_string(v) : "";
        return true;
    default:
        return false;
    }
}

} // namespace synth

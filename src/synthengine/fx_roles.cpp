/*
 * Holds the constant descriptions of the FX parameter roles and the code that carries a role's
 * value to the engine setter it drives. The Build functions fill one table of names, kinds,
 * ranges, defaults and conversions through Builder, and RoleTable creates that table on its first
 * call. A natural parameter value goes through ConvertRoleValue, then to the row found by
 * TargetOfRole, whose function picks the engine and runs a setter, filter part or array element on
 * it. Smaller tables link left roles to right ones, effects to their channel modes, and list
 * modulation destinations and NRPN roles. Nearly all of it relies on the numbering of FXRole:
 * blocks of roles are addressed by first role plus offset, so reordering the enum changes what the
 * tables here mean.
 */
#include "synthengine/fx_roles.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "foundation/conversions.h"
#include "foundation/hot_code.h"
#include "foundation/row_runs.h"
#include "plugins/param_kind.h"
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

// Writes rows into a table owned by the caller and keeps just a reference to it, so it must not
// outlive that table. Setting a role twice silently replaces the first row's fields; nothing here
// reports a duplicate or a role left out.
class Builder {
public:
    explicit Builder(std::array<RoleInfo, kRoleCount>& t) : t_(t) {}

    // Min, max and default are in the parameter's natural units, before conv is applied: a Level
    // default of 1000 is scaled to 1.0 before it reaches LevelToLin. The row is returned so that a
    // caller can fill the fields that have no argument here, such as Step, Real and
    // ProgramIndependent. The index isn't checked, so role must lie below kRoleCount.
    RoleInfo& Set(FXRole role, std::string name, ParamKind kind, float min, float max, float def, C conv,
                  std::string hint = {}, uint8_t randomizable = 0)
    {
        RoleInfo& r = t_[size_t(role)];
        r.Name = std::move(name);
        r.Kind = KindCode(kind);
        r.Min = min;
        r.Max = max;
        r.Default = def;
        r.Convert = conv;
        r.Hint = std::move(hint);
        r.Randomizable = randomizable;
        return r;
    }
    // Off by default. C::On yields 1 for a value that rounds to 1 and 0 for anything else, so the
    // setter receives a clean switch value.
    void On(FXRole role, std::string name, std::string hint)
    {
        Set(role, std::move(name), ParamKind::OffOn, 0, 1, 0, C::On, std::move(hint));
    }
    // Natural thousandths: the default 1000 enters LevelToLin as 1.0 and the top, 1502, as 1.502.
    // Callers pass a min of 0 where the negative half of the range must not be offered, as for the
    // input amounts and the clip threshold.
    void Level(FXRole role, std::string name, std::string hint, float min = -1502)
    {
        Set(role, std::move(name), ParamKind::Level, min, 1502, 1000, C::Level, std::move(hint));
    }
    // C::Pan multiplies by 0.005, so 0..200 becomes 0..1 and the default 100 lands on 0.5. Dry/wet
    // balances use the same scale as pans.
    void Pan(FXRole role, std::string name, std::string hint, float def = 100)
    {
        Set(role, std::move(name), ParamKind::Ratio, 0, 200, def, C::Pan, std::move(hint));
    }
    // Shares the 0.005 factor of Pan over a signed range, so -200..200 becomes -1..1; a default of
    // 95 gives 0.475 and 45 gives 0.225.
    void Amount(FXRole role, std::string name, float def, std::string hint)
    {
        Set(role, std::move(name), ParamKind::Bipolar, -200, 200, def, C::Pan, std::move(hint));
    }
    // The value is rounded to a whole number by C::Int, since it selects one type rather than a
    // point on a scale. The trailing 1 sets Randomizable, as it does for the cutoff, Q and
    // bandwidth rows.
    void Type(FXRole role, std::string name, float def, const char* hint)
    {
        Set(role, std::move(name), ParamKind::FilterType, 0, 50, def, C::Int, hint, 1);
    }
    // C::Real passes the value on unscaled, so the filter's SetCutoff gets the same 10..16384
    // number that the parameter holds.
    void Cutoff(FXRole role, std::string name)
    {
        Set(role, std::move(name), ParamKind::KiloHertz, 10, 16384, 4096, C::Real, kCutoffHint, 1);
    }
    // Thousandths: 1..1000 becomes 0.001..1, and the default 1 gives 0.001, the low end. The kind
    // argument changes how the parameter is classed and leaves range and conversion alone; the
    // X-filter uses it to pass RangePercent.
    void Q(FXRole role, std::string name, ParamKind kind = ParamKind::Ratio)
    {
        Set(role, std::move(name), kind, 1, 1000, 1, C::Milli, kQHint, 1);
    }
    void Band(FXRole role, std::string name, ParamKind kind = ParamKind::Ratio)
    {
        Set(role, std::move(name), kind, 1, 1000, 1, C::Milli, kBandHint, 1);
    }
    // Power, type, cutoff, Q, bandwidth at consecutive roles.
    void FilterBlock(FXRole first, const char* const (&names)[5], float typeDefault, std::string powerHint,
                     const char* typeHint = kTypeHint)
    {
        // The names are taken by position, in the role order power, type, cutoff, Q, bandwidth.
        // The block fits only where those five roles are neighbours in the enum. The delay can't
        // use it, because its filter types sit apart from the power, cutoff, Q and bandwidth
        // roles.
        On(first, names[0], std::move(powerHint));
        Type(RoleAt(first, 1), names[1], typeDefault, typeHint);
        Cutoff(RoleAt(first, 2), names[2]);
        Q(RoleAt(first, 3), names[3]);
        Band(RoleAt(first, 4), names[4]);
    }
    void NoteFreq(FXRole role, std::string name, float def, const char* hint)
    {
        // The natural value is a note number, and ConvertRoleValue turns it into a frequency. A
        // null hint is replaced by an empty text, because building a std::string from a null
        // pointer is undefined.
        RoleInfo& r = Set(role, std::move(name), ParamKind::NoteFrequency, -128, 60, def, C::Freq, hint ? hint : "");
        // Step and Real let the value move in tenths of a note instead of whole notes, which gives
        // the slow LFO rates a finer grid.
        r.Step = 0.1f;
        r.Real = true;
    }
    void Wave(FXRole role, std::string name)
    {
        Set(role, std::move(name), ParamKind::Waveform, 0, 127, 30, C::Int, kWaveHint);
    }

private:
    std::array<RoleInfo, kRoleCount>& t_;
};

// C::None marks the roles whose raw value the layer works with itself; none of them has a row in
// kTargets, so giving one a conversion changes what the layer reads. The reverse doesn't hold:
// kRoleAllInAmt and the two MIDIModCC roles are converted although they have no row either.
void BuildRack(Builder& b)
{
    b.Set(kRoleFxPower, "FxPower", ParamKind::OffOn, 0, 1, 0, C::None, "On/Off for all effects");
    // The sign picks the side. The value stays raw over ±2550, unlike the phaser and X-filter
    // shifts, which share this range but are scaled by 0.1 and reach their engines as ±255.
    b.Set(kRolePreShift, "FX Pre-Shift", ParamKind::Bipolar, -2550, 2550, 0, C::None,
          "Left/Right delay amount before FX. Greater than zero is to right and less than zero to left.");
    b.Set(kRolePostShift, "FX Post-Shift", ParamKind::Bipolar, -2550, 2550, 0, C::None,
          "Left/Right delay amount after FX. Greater than zero is to right and less than zero to left.");
    // The rows must follow the order roles from kRoleReverbIndex on, which is not the order of
    // EngineKind: phaser and delay come third and fourth here, sixth and fifth there. The defaults
    // form a permutation of 0..6, which the chain needs to be built from these parameters:
    // distortion 0, X-filter 1, phaser 2, chorus 3, delay 4, reverb 5, EQ 6.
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
    // The range runs to 12 although seven positions exist; RoleDisplay gives an empty text for 7
    // to 12.
    for (int32_t i = 0; i < 7; ++i)
        b.Set(RoleAt(kRoleReverbIndex, i), order[i].Name, ParamKind::Number, 0, 12, order[i].Default, C::None,
              order[i].Hint);
    b.Set(kRolePreAmp, "FX Pre-Amp", ParamKind::Level, -1502, 1502, 1000, C::None,
          "Amplification for signal before FX.");
    b.Set(kRolePostAmp, "FX Post-Amp", ParamKind::Level, -1502, 1502, 1000, C::None,
          "Amplification for signal after FX.");
    b.Set(kRoleProcessType, "FX Process Type", ParamKind::Number, 0, 32, 0, C::None,
          "Series or parallel. 0=Series,1=Parallel");
    b.Set(kRoleFXReset, "FX Reset", ParamKind::Ratio, 0, 100, 0, C::None, "Resets effects when greater than 0.5");
    // Same engine order as the order roles above. The names are matched to the roles by position
    // alone, so a swap here would mislabel two amounts without any error.
    const char* const inNames[] = {"Reverb In Amt", "Dist In Amt",    "Phaser In Amt", "Delay In Amt",
                                   "Chorus In Amt", "XFilter In Amt", "EQ In Amt"};
    // With a min of 0 the input amounts can't go negative, and the default 1000 passes 1.0 to
    // LevelToLin. Each converted amount ends in the SetVolume of its engine.
    for (int32_t i = 0; i < 7; ++i)
        b.Level(RoleAt(kRoleReverbInAmt, i), inNames[i], "Input amount of effect", 0);
    b.Level(kRoleAllInAmt, "FX In Amt", "Input amount of all effects", 0);
    b.Set(kRoleMIDIModCCMode, "MIDIModCCMode", ParamKind::NoneDefault, 0, 128, 1, C::Int,
          "MIDI ModCC Mode. eg: Mod Wheel, Breath, ChanAft etc...");
    b.Set(kRoleMIDIModCCAmt, "MIDIModCCAmt", ParamKind::Thousandths, 0, 4000, 1000, C::Milli, "MIDI ModCC Amt");
}

// C::Tenth turns the 0..1270 ranges into 0..127: the default time of 1000 reaches the engine as
// 100, damping 800 as 80 and pre-delay 50 as 5. The feedback is in thousandths instead, so 500
// gives 0.5 and the ends give -1 and 1.
void BuildReverb(Builder& b)
{
    b.On(kRoleReverbPower, "Reverb On", "Reverb Power Switch");
    b.Set(kRoleReverbTime, "Reverb Time", ParamKind::Ratio, 0, 1270, 1000, C::Tenth, "Time");
    b.Set(kRoleReverbDamp, "Reverb Damp", ParamKind::Ratio, 0, 1270, 800, C::Tenth,
          "Damping of high frequencies for reverb loop.");
    b.Set(kRoleReverbDelay, "Reverb Delay", ParamKind::Ratio, 0, 1270, 50, C::Tenth,
          "A pre-delay for the reverb input signal.");
    b.Set(kRoleReverbFeedback, "Reverb Feedback", ParamKind::Bipolar, -1000, 1000, 500, C::Milli,
          "The feedback for the reverb delay.");
    b.Set(kRoleReverbMode, "Reverb Mode", ParamKind::SizeClass, 0, 64, 0, C::Int, "Type of reverb.");
    b.Set(kRoleReverbSize, "Reverb Size", ParamKind::Ratio, 0, 1270, 1000, C::Tenth, "Size");
    b.Level(kRoleReverbWet, "Reverb Wet Gain", "Reverb gain amount");
    b.Pan(kRoleReverbPan, "Reverb Pan", "Pan for reverb");
    b.Pan(kRoleReverbMix, "Reverb Mix", "Dry Wet Balance");
    b.On(kRoleReverbInvertLeft, "Reverb InvL", "Invert left channel");
    b.On(kRoleReverbInvertRight, "Reverb InvR", "Invert right channel");
    b.FilterBlock(kRoleReverbFilter1Power,
                  {"Reverb Filter1 Power", "Reverb Filter1 Type", "Reverb Filter1 Cutoff", "Reverb Filter1 Q",
                   "Reverb Filter1 Bandwidth"},
                  0, "Power switch for reverb filter1.", kTypeHintLong);
    b.FilterBlock(kRoleReverbFilter2Power,
                  {"Reverb Filter2 Power", "Reverb Filter2 Type", "Reverb Filter2 Cutoff", "Reverb Filter2 Q",
                   "Reverb Filter2 Bandwidth"},
                  0, "Power switch for second reverb filter.");
    b.Level(kRoleReverbDry, "Reverb Dry Gain", "Reverb dry gain amount");
    // The two depths set the comb and allpass counts of the engine. The stored range goes to 128,
    // but RoleDisplay has a text just up to 8 for the first and 4 for the second, which are also
    // the defaults.
    b.Set(kRoleReverbDepth1, "Reverb Depth 1", ParamKind::Number, 0, 128, 8, C::Int, "Depth of reverb");
    b.Set(kRoleReverbDepth2, "Reverb Depth 2", ParamKind::Number, 0, 128, 4, C::Int, "Depth of reverb");
}

// The four filter blocks run left 1, left 2, right 1, right 2 with five roles each. That puts a
// right filter role ten after its left one, the offset kLinks uses. The first filter of a side
// starts as type 0 and the second as type 1.
void BuildDistortion(Builder& b)
{
    b.On(kRoleDistPower, "Dist Power Switch", "Distortion enabled");
    b.Level(kRoleDistWet, "Dist Wet Gain", "Distortion gain amount");
    b.Pan(kRoleDistPan, "Dist Pan", "Pan");
    b.Pan(kRoleDistMix, "Dist Mix", "Dry Wet Balance");
    b.On(kRoleDistInvertLeft, "Dist InvL", "Invert left channel");
    b.On(kRoleDistInvertRight, "Dist InvR", "Invert right channel");
    // Thousandths, so the default 200 is a drive of 0.2 and the top is 1.0.
    b.Set(kRoleDistDriveLeft, "Dist Drv Left", ParamKind::Ratio, 0, 1000, 200, C::Milli, "Distortion input gain");
    b.Set(kRoleDistDriveRight, "Dist Drv Right", ParamKind::Ratio, 0, 1000, 200, C::Milli, "Distortion input gain");
    b.FilterBlock(kRoleDistLeftFilter1Power, {"DstLF1On", "DstLF1Typ", "DstLF1Cutoff", "DstLF1Q", "DstLF1Band"}, 0,
                  "Power switch for first left channel filter.");
    b.FilterBlock(kRoleDistLeftFilter2Power, {"DstLF2On", "DstLF2Typ", "DstLF2Cutoff", "DstLF2B", "DstLF2Q"}, 1,
                  "Power switch for second left channel filter.");
    b.FilterBlock(kRoleDistRightFilter1Power, {"DstRF1On", "DstRF1Typ", "DstRF1Cutoff", "DstRF1Q", "DstRF1Band"}, 0,
                  "Power switch for first right channel filter.");
    b.FilterBlock(kRoleDistRightFilter2Power, {"DstRF2On", "DstRF2Typ", "DstRF2C", "DstRF2Q", "DstRF2B"}, 1,
                  "Power switch for second rght channel filter.");
    b.Set(kRoleDistSurround, "DstSr", ParamKind::Ratio, 0, 1000, 100, C::Milli, "Distortion Surround");
    b.On(kRoleDistNegate, "DistIAdj", "Adjust");
    // Curve numbers start at 1, not 0, so a zeroed value lies below the range.
    b.Set(kRoleDistTypeLeft, "Dist Type Left", ParamKind::DistortionType, 1, 64, 1, C::Int, "Type of distortion");
    b.Set(kRoleDistTypeRight, "Dist Type Right", ParamKind::DistortionType, 1, 64, 1, C::Int, "Type of distortion");
    b.On(kRoleDistPreFilter, "DistPFlt", "Pre-filtering on");
    b.Set(kRoleDistClipMode, "DistClpMode", ParamKind::Number, 0, 6, 0, C::Int, "Clipping mode.");
    b.Level(kRoleDistClipThreshold, "DistClpT", "Clip threshold for distortion.", 0);
    b.Level(kRoleDistClipLevel, "DistClpL", "Clip to of distortion.");
    b.Set(kRoleDistClipType, "DistClpType", ParamKind::Number, 0, 15, 0, C::Int, "Clipping type.");
    // Stored raw, as in the other effects. A value of 1 makes right-side roles take the converted
    // value of their left counterpart, so the right parameters keep their own numbers but don't
    // reach the engine as long as the link holds.
    b.Set(kRoleDistChannelMode, "DistChnMode", ParamKind::Number, 0, 7, 0, C::None,
          "Channel mode. Left uses left channel settings for right channel.");
    b.Level(kRoleDistDry, "Dist Dry Gain", "Distortion gain amount");
    b.Set(kRoleDistVolTrackAmt, "DistVolTrackAmt", ParamKind::Ratio, 0, 1000, 0, C::Milli, "Dist Vol Track");
    b.Set(kRoleDistVolTrackType, "DistVolTrackType", ParamKind::AmpMode, 0, 32, 0, C::Int, "Dist Vol Track Type");
}

void BuildPhaser(Builder& b)
{
    b.On(kRolePhaserPower, "PhsOn", "Phaser enabled");
    b.Level(kRolePhaserWet, "PhsWetGain", "Phaser wet gain amount");
    b.Pan(kRolePhaserPan, "PhsPan", "Phaser Pan");
    b.Pan(kRolePhaserMix, "PhsMix", "Phaser Dry/Wet Balance");
    b.On(kRolePhaserInvertLeft, "PhsInvL", "Phaser Invert left channel");
    b.On(kRolePhaserInvertRight, "PhsInvR", "Phaser Invert right channel");
    // The defaults of the two sides differ: phase 0.900 against 0.910, depth 0.900 against 0.904
    // and LFO note -90 against -87. Under channel mode 1 the right side takes the left values and
    // this difference disappears.
    b.Set(kRolePhaserPhaseLeft, "PhsL", ParamKind::Ratio, 0, 1000, 900, C::Milli, "Left Phase");
    b.Set(kRolePhaserPhaseRight, "PhsR", ParamKind::Ratio, 0, 1000, 910, C::Milli, "Right Phase");
    b.Set(kRolePhaserDepthLeft, "PhsDpthL", ParamKind::Ratio, 0, 1000, 900, C::Milli, "Left Depth");
    b.Set(kRolePhaserDepthRight, "PhsPpthR", ParamKind::Ratio, 0, 1000, 904, C::Milli, "Right Depth");
    b.Amount(kRolePhaserFeedbackLeft, "PhsFBL", 95, "Left feedback");
    b.Amount(kRolePhaserFeedbackRight, "PhsFBR", 95, "Right feedback");
    b.Amount(kRolePhaserLeftToRight, "PhsLR", 45, "Left Right");
    b.Amount(kRolePhaserRightToLeft, "PhsRL", 45, "Right Left");
    b.Wave(kRolePhaserModWaveLeft, "PhsLWave");
    b.Wave(kRolePhaserModWaveRight, "PhsRWave");
    b.Level(kRolePhaserModAmpLeft, "PhsModLAmp", "");
    b.Level(kRolePhaserModAmpRight, "PhsModRAmp", "");
    b.NoteFreq(kRolePhaserModFreqLeft, "PhsModLFrq", -90, kLFOFreqHint);
    b.NoteFreq(kRolePhaserModFreqRight, "PhsModRFrq", -87, kLFOFreqHint);
    b.Set(kRolePhaserStrengthLeft, "PhsStrL", ParamKind::Number, 1, 100, 6, C::Int, "StrengthL");
    b.Set(kRolePhaserStrengthRight, "PhsStrR", ParamKind::Number, 1, 100, 6, C::Int, "StrengthR");
    b.Set(kRolePhaserShift, "PhsRShft", ParamKind::Hundredths, -2550, 2550, 0, C::Tenth, "Shift");
    b.Set(kRolePhaserChannelMode, "PhsChnMode", ParamKind::Number, 0, 7, 0, C::None,
          "Phaser channel mode. Left uses left channel settings for right channel.");
    b.Level(kRolePhaserDry, "PhsDryGain", "Phaser dry gain amount");
}

void BuildDelay(Builder& b)
{
    b.On(kRoleDelayPower, "DlyOn", "Delay Power switch.");
    // Goes to SetTempoSync, so 0 means lengths in milliseconds and 1 means tick-based lengths.
    // Delay and X-filter start with 1, the chorus with 0; the same length number therefore stands
    // for different times in a fresh chorus and a fresh delay.
    b.Set(kRoleDelayTimeUnit, "DlyTimeUnit", ParamKind::MsTick, 0, 1, 1, C::On, kUnitHint);
    b.Pan(kRoleDelayMix, "DlyMix", "Dry Wet Balance");
    b.Level(kRoleDelayWet, "DlyWetGain", "Delay gain amount");
    b.Set(kRoleDelayLengthLeft, "DlyL", ParamKind::Number, 1, 2048, 90, C::Int, "Delay left length");
    b.Set(kRoleDelayLengthRight, "DlyR", ParamKind::Number, 1, 2048, 90, C::Int, "Delay right length");
    b.On(kRoleDelayInvertRight, "DlyInvR", "Invert right channel");
    b.On(kRoleDelayInvertLeft, "DlyInvL", "Invert left channel");
    b.Amount(kRoleDelayLeftToRight, "DlyLR", 0, "Left to right amount");
    b.Amount(kRoleDelayRightToLeft, "DlyRL", 0, "Right to left amount");
    b.Amount(kRoleDelayFeedbackLeft, "DlyLFBK", 90, "Left feedback");
    b.Amount(kRoleDelayFeedbackRight, "DlyRFBK", 90, "Right feedback");
    // Power, cutoff, Q and bandwidth form a group of four for the left filter, followed by the
    // same four for the right, hence the offset of 4 in kLinks.
    b.On(kRoleDelayFilterLeftOn, "DlyLFlt", "Left channel filter enabled");
    b.Cutoff(kRoleDelayFilterLeftCutoff, "DlyFltLCutoff");
    b.Q(kRoleDelayFilterLeftQ, "DlyFltLQ");
    b.Band(kRoleDelayFilterLeftBand, "DlyFltLBand");
    b.On(kRoleDelayFilterRightOn, "DlyRFlt", "Right channel filter enabled");
    b.Cutoff(kRoleDelayFilterRightCutoff, "DlyFltRCutoff");
    b.Q(kRoleDelayFilterRightQ, "DlyFltRQ");
    b.Band(kRoleDelayFilterRightBand, "DlyFltRBand");
    // The two types lie next to each other outside the groups of four. They need a link of offset
    // 1 and target rows of their own, while the cutoff rows start at filter part 2.
    b.Type(kRoleDelayFilterLeftType, "DlyFltLTyp", 0, kTypeHint);
    b.Type(kRoleDelayFilterRightType, "DlyFltRTyp", 0, kTypeHint);
    b.Pan(kRoleDelayPan, "DlyPan", "Pan");
    b.Set(kRoleDelayChannelMode, "DlyChnMode", ParamKind::Number, 0, 7, 0, C::None,
          "Delay channel mode. Left uses left channel settings for both channels.");
    b.Level(kRoleDelayDry, "DlyDryGain", "Delay gain amount");
}

void BuildChorus(Builder& b)
{
    b.On(kRoleChorusPower, "ChrsOn", "Chorus enabled");
    b.Level(kRoleChorusWet, "ChrsGain", "Chorus gain amount");
    b.Pan(kRoleChorusPan, "ChrsPan", "Pan");
    b.Pan(kRoleChorusMix, "ChrsMix", "Dry Wet Balance");
    b.On(kRoleChorusInvertLeft, "ChrsInvL", "Invert left channel");
    b.On(kRoleChorusInvertRight, "ChrsInvR", "Invert right channel");
    b.Set(kRoleChorusTimeUnit, "ChrsTimeUnit", ParamKind::MsTick, 0, 1, 0, C::On, kUnitHint);
    b.Set(kRoleChorusLengthLeft, "ChrsLenL", ParamKind::Number, 1, 1024, 100, C::Int);
    b.Set(kRoleChorusLengthRight, "ChrsLenR", ParamKind::Number, 1, 1024, 100, C::Int);
    b.Amount(kRoleChorusFeedbackLeft, "ChrsLFB", 0, "Feedback for left channel");
    b.Amount(kRoleChorusFeedbackRight, "ChrsRFB", 0, "Feedback for right channel");
    b.Amount(kRoleChorusLeftToRight, "ChrsLR", 0, "Left to right amount");
    b.Amount(kRoleChorusRightToLeft, "ChrsRL", 0, "Right to left amount");
    // Waves, amplitudes and frequencies each run Mod1 left, Mod2 left, Mod1 right, Mod2 right. A
    // role's place in its group is its index into the engine's Lfos array, 0 to 3, and the right
    // side follows two later.
    b.Wave(kRoleChorusMod1WaveLeft, "ChrsMod1LWave");
    b.Wave(kRoleChorusMod2WaveLeft, "ChrsMod2LWave");
    b.Wave(kRoleChorusMod1WaveRight, "ChrsMod1RWave");
    b.Wave(kRoleChorusMod2WaveRight, "ChrsMod2RWave");
    b.Level(kRoleChorusMod1AmpLeft, "ChrsMod1LAmp", "");
    b.Level(kRoleChorusMod2AmpLeft, "ChrsMod2LAmp", "");
    b.Level(kRoleChorusMod1AmpRight, "ChrsMod1RAmp", "");
    b.Level(kRoleChorusMod2AmpRight, "ChrsMod2RAmp", "");
    // Both left frequencies bear one name in stored descriptor lists.
    b.NoteFreq(kRoleChorusMod1FreqLeft, "ChrsMod2LFrq", -14, kLFOFreqHint);
    // Because of this, a name doesn't identify a row in the table; tell these two apart by role.
    b.NoteFreq(kRoleChorusMod2FreqLeft, "ChrsMod2LFrq", -14, kLFOFreqHint);
    b.NoteFreq(kRoleChorusMod1FreqRight, "ChrsMod1RFrq", -14, kLFOFreqHint);
    b.NoteFreq(kRoleChorusMod2FreqRight, "ChrsMod2RFrq", -14, kLFOFreqHint);
    // The size passes through unrounded as C::Real, and the 0.1 step makes fractional sizes
    // reachable. The lengths above are rounded to whole numbers instead.
    for (FXRole role : {kRoleChorusSizeLeft, kRoleChorusSizeRight}) {
        const bool left = role == kRoleChorusSizeLeft;
        RoleInfo& r = b.Set(role, left ? "ChrsSizeL" : "ChrsSizeR", ParamKind::Number, 0, 512, 6, C::Real,
                            left ? "Left size" : "Right size");
        r.Step = 0.1f;
        r.Real = true;
    }
    b.Set(kRoleChorusChannelMode, "ChrsChnMode", ParamKind::Number, 0, 7, 0, C::None,
          "Channel mode for chorus. Left uses left channel settings for both channels.");
    b.Level(kRoleChorusDry, "ChrsDry", "Chorus gain amount");
}

void BuildXFilter(Builder& b)
{
    b.On(kRoleXFilterPower, "XFilter On/Off", "XFilter Power Switch");
    b.Set(kRoleXFilterCount, "XFilter Count", ParamKind::Number, 1, 8, 2, C::Int,
          "Number of filters in a series. 1..4");
    b.Set(kRoleXFilterTimeUnit, "XFilter Time Unit", ParamKind::MsTick, 0, 1, 1, C::On, kUnitHint);
    // Fills 40 neighbouring roles: two sides of four filters with five roles each. For side 1 and
    // k = 3 the block starts at kRoleXFilterRight1Length + 10 and its names begin with XFltR3.
    // XFilterBlocks takes the same layout apart again, so the two must change together.
    for (int32_t side = 0; side < 2; ++side)
        for (int32_t k = 1; k <= 4; ++k) {
            const FXRole first = RoleAt(side == 0 ? kRoleXFilterLeft1Length : kRoleXFilterRight1Length, 5 * (k - 1));
            const std::string p = std::string("XFlt") + (side == 0 ? "L" : "R") + std::to_string(k);
            // Bandwidth names aren't uniform: left filters 1 and 2 end in B, as in XFltL2B, and
            // the other six end in Band, as in XFltL3Band.
            const bool shortBand = side == 0 && k <= 2;
            b.Set(first, p + "Len", ParamKind::Number, 1, 8096, 90, C::Int,
                  "Length of a filter in the loop. Expressed as ticks or ms depends on unit.");
            b.Type(RoleAt(first, 1), p + "Type", 0, kTypeHint);
            b.Cutoff(RoleAt(first, 2), p + "Cutoff");
            b.Q(RoleAt(first, 3), p + "Q", ParamKind::RangePercent);
            b.Band(RoleAt(first, 4), p + (shortBand ? "B" : "Band"), ParamKind::RangePercent);
        }
    // The one mix that doesn't start in the middle: 200 × 0.005 gives 1.0 where the other effects
    // start at 0.5.
    b.Pan(kRoleXFilterMix, "XFilter Wet/Dry", "", 200);
    b.On(kRoleXFilterInvertRight, "XFilter InvR", "Invert the signal. Multiplies by -1.");
    b.On(kRoleXFilterInvertLeft, "XFilter InvL", "Invert the signal. Multiplies by -1.");
    b.Set(kRoleXFilterShift, "XFilter RShift", ParamKind::Number, -2550, 2550, 0, C::Tenth);
    b.Level(kRoleXFilterWet, "XFilterWetGain", "");
    b.Pan(kRoleXFilterPan, "XFilterPan", "");
    b.Set(kRoleXFilterFade, "XFilterInterp", ParamKind::NoneDefaultLinear, 0, 16, 1, C::Int, "Interpolation");
    b.Set(kRoleXFilterChannelMode, "XFltChnMode", ParamKind::Number, 0, 7, 0, C::None,
          "XFilter channel mode. Left uses left channel settings for both channels.");
    b.Level(kRoleXFilterDry, "XFilterDryGain", "");
}

void BuildEQ(Builder& b)
{
    b.On(kRoleEQPower, "EQ Power Switch", "Turns EQ on or off.");
    b.Level(kRoleEQWet, "EQ Wet Gain", "Gain for the wet or affected signal.");
    b.Pan(kRoleEQPan, "EQ Pan", "Pan");
    b.Pan(kRoleEQMix, "EQ Mix", "Dry Wet Balance");
    b.On(kRoleEQInvertLeft, "EQ InvL", "Invert left channel");
    b.On(kRoleEQInvertRight, "EQ InvR", "Invert right channel");
    // Each side has five neighbouring roles: low, mid, high, frequency and power. The right block
    // lies five after the left, which is the offset in kLinks.
    for (int32_t side = 0; side < 2; ++side) {
        const FXRole first = side == 0 ? kRoleEQLeftLow : kRoleEQRightLow;
        const std::string p = side == 0 ? "EQ Left-" : "EQ Right-";
        // C::EqDb divides by 68, so ±1024 becomes about ±15.06, and 0 leaves the band at 0.
        b.Set(first, p + "Low", ParamKind::HalfRangePercent, -1024, 1024, 0, C::EqDb, "Level for low frequencies", 1);
        b.Set(RoleAt(first, 1), p + "Mid", ParamKind::HalfRangePercent, -1024, 1024, 0, C::EqDb,
              "Level for middle frequencies", 1);
        b.Set(RoleAt(first, 2), p + "High", ParamKind::HalfRangePercent, -1024, 1024, 0, C::EqDb,
              "Level for high frequencies", 1);
        b.Set(RoleAt(first, 3), p + "Frequency", ParamKind::KiloHertz, 1, 32767, 1000, C::Real,
              "Center Frequency of the equalizer");
        // Thousandths: the default 100 becomes 0.1 and is passed to the band's SetWidth, as a
        // width and not as a gain.
        b.Set(RoleAt(first, 4), p + "Power", ParamKind::RangePercent, 1, 1000, 100, C::Milli, "EQ Power");
    }
    b.Set(kRoleEQChannelMode, "EQ Channel Mode", ParamKind::Number, 0, 7, 0, C::None,
          "Channel mode. Either Left or Left/Right. Left uses Left channel settings for both channels.");
    b.Level(kRoleEQDry, "EQ Dry Gain", "Dry signal gain amount");
}

void BuildModulation(Builder& b)
{
    b.Set(kRoleFXModOn, "FXMod On/Off", ParamKind::OffOn, 0, 1, 0, C::None, "Power switch for fx-modulation.");
    // LFO roles are grouped by kind, with all frequencies together, then amplitudes, then waves,
    // so i counts LFOs within a group. The kTargets rows use the same groups and take the offset
    // as the index into FXLFO.
    for (int32_t i = 0; i < kFXLFOCount; ++i) {
        const std::string n = std::to_string(i + 1);
        b.NoteFreq(RoleAt(kRoleLFO1Freq, i), "FXMod LFO" + n + "Frq", -14, kLFOFreqHint);
        b.Level(RoleAt(kRoleLFO1Amp, i), "FXMod LFO" + n + "Amp", "");
        b.Set(RoleAt(kRoleLFO1Wave, i), "FXMod LFO" + n + "Wave", ParamKind::Waveform, 0, 127, 30, C::Int, kWaveHint);
    }
    // Matrix roles are interleaved, unlike the LFO roles: slot k owns source, destination and
    // amount at 3(k - 1), 3(k - 1) + 1 and 3(k - 1) + 2 from kRoleFirstMatrix. Slot 3 thus has
    // offsets 6, 7 and 8. Slots count from 1 because the number goes into the name.
    for (int32_t k = 1; k <= kMatrixSlots; ++k) {
        const FXRole r = RoleAt(kRoleFirstMatrix, 3 * (k - 1));
        const std::string n = std::to_string(k);
        b.Set(r, "FXMod Src" + n, ParamKind::FXModSource, 0, 12, 0, C::None, "Source modulator signal...");
        b.Set(RoleAt(r, 1), "FX Mod Dst" + n, ParamKind::FXModDestination, 0, 256, 0, C::None,
              "Destination of source modulator.");
        b.Set(RoleAt(r, 2), "FXMod Amt" + n, ParamKind::Level, -1502, 1502, 1000, C::None, "Amount of modulator.");
    }
}

// The five limiter rows are also marked ProgramIndependent through the reference that Set returns;
// gain and output filter are not. All values here stay raw.
void BuildOutput(Builder& b)
{
    b.Set(kRoleLimiterThreshold, "Limiter Threshold", ParamKind::Ratio, 0, 8192, 750, C::None, "Limiter threshold")
        .ProgramIndependent = 1;
    b.Set(kRoleLimiterAmount, "Limiter Amount", ParamKind::Ratio, 0, 1000, 1000, C::None, "Limiter amount")
        .ProgramIndependent = 1;
    // In timecents as usually defined, seconds are 2 to the power of value / 1200: the default
    // attack of -7657 is about 12 ms and the default release of -2332 about 260 ms. The range
    // spans roughly 0.5 ms to 10 s.
    b.Set(kRoleLimiterAttack, "Limiter Attack", ParamKind::Timecents, -13160, 4000, -7657, C::None, "Limiter attack")
        .ProgramIndependent = 1;
    b.Set(kRoleLimiterRelease, "Limiter Release", ParamKind::Timecents, -13160, 4000, -2332, C::None, "Limiter release")
        .ProgramIndependent = 1;
    b.Set(kRoleLimiterOn, "Limiter Enabled", ParamKind::OffOn, 0, 1, 0, C::None, "Limiter on/off").ProgramIndependent =
        1;
    b.Set(kRoleOutputGain, "Output Gain", ParamKind::Level, -1502, 1502, 1000, C::None,
          "Final output gain before vol/pan");
    b.Set(kRoleOutFilterOn, "Out Filter On", ParamKind::OffOn, 0, 1, 0, C::None, "Output filter on/off");
    // The output filter doesn't use FilterBlock, since its values must stay raw: its Q and
    // bandwidth arrive as 1..1000, where the effect filters get 0.001..1. Its type range is also
    // wider, 256 instead of 50.
    b.Set(kRoleOutFilterType, "Out Filter Type", ParamKind::FilterType, 0, 256, 0, C::None, kTypeHintLong, 1);
    b.Set(kRoleOutFilterCutoff, "Out Filter Cutoff", ParamKind::KiloHertz, 10, 16384, 4096, C::None, kCutoffHint, 1);
    b.Set(kRoleOutFilterQ, "Out Filter Q", ParamKind::Ratio, 1, 1000, 1, C::None, kQHint, 1);
    b.Set(kRoleOutFilterBandwidth, "Out Filter Bandwidth", ParamKind::Ratio, 1, 1000, 1, C::None, kBandHint, 1);
}

std::array<RoleInfo, kRoleCount> BuildTable()
{
    // Value-initialised, so a role that no Build function sets keeps the initial values of
    // RoleInfo instead of garbage. The order of the calls below has no effect as long as they set
    // different roles.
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

// Left-side role ranges and the offset of their right counterparts.
struct Link {
    // Both ends belong to the range.
    FXRole First, Last;
    int16_t Offset;
    // Works for both directions: pass a left role as it is, or a right role after taking Offset
    // off.
    bool Holds(int32_t Role) const { return Role >= First && Role <= Last; }
};
// Ranges must not overlap, as the first hit wins. An Offset must be at least as long as its range,
// or some right roles would count as left ones: the X-filter has 20 roles per side and an offset
// of 20. Roles that serve both channels or cross them, such as mix, pan and left-to-right amounts,
// have no entry and so never follow the channel link.
constexpr Link kLinks[] = {
    {kRoleDistDriveLeft, kRoleDistDriveLeft, 1},
    {kRoleDistLeftFilter1Power, kRoleDistLeftFilter2Band, 10},
    {kRoleDistTypeLeft, kRoleDistTypeLeft, 1},
    {kRolePhaserPhaseLeft, kRolePhaserPhaseLeft, 1},
    {kRolePhaserDepthLeft, kRolePhaserDepthLeft, 1},
    {kRolePhaserFeedbackLeft, kRolePhaserFeedbackLeft, 1},
    {kRolePhaserModWaveLeft, kRolePhaserModWaveLeft, 1},
    {kRolePhaserModAmpLeft, kRolePhaserModAmpLeft, 1},
    {kRolePhaserModFreqLeft, kRolePhaserModFreqLeft, 1},
    {kRolePhaserStrengthLeft, kRolePhaserStrengthLeft, 1},
    {kRoleDelayLengthLeft, kRoleDelayLengthLeft, 1},
    {kRoleDelayFeedbackLeft, kRoleDelayFeedbackLeft, 1},
    {kRoleDelayFilterLeftOn, kRoleDelayFilterLeftOn, 4},
    {kRoleDelayFilterLeftCutoff, kRoleDelayFilterLeftBand, 4},
    {kRoleDelayFilterLeftType, kRoleDelayFilterLeftType, 1},
    {kRoleChorusLengthLeft, kRoleChorusLengthLeft, 1},
    {kRoleChorusFeedbackLeft, kRoleChorusFeedbackLeft, 1},
    {kRoleChorusMod1WaveLeft, kRoleChorusMod2WaveLeft, 2},
    {kRoleChorusMod1AmpLeft, kRoleChorusMod2AmpLeft, 2},
    {kRoleChorusMod1FreqLeft, kRoleChorusMod2FreqLeft, 2},
    {kRoleChorusSizeLeft, kRoleChorusSizeLeft, 1},
    {kRoleXFilterLeft1Length, kRoleXFilterLeft4Band, 20},
    {kRoleEQLeftLow, kRoleEQLeftPower, 5},
};

// One block of roles, both ends included, with the role that holds the block's channel mode.
struct Effect {
    FXRole First, Last, Mode;
};
// The reverb has no channel mode role and so no entry. The lookups below then answer with -1 or an
// empty range for it.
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
    // The choice must be made with if constexpr: each instance then returns a single type, whereas
    // an ordinary if would give auto& several conflicting ones. The engine pointer is read from
    // the rack on each call, so a replaced engine is picked up, but it must not be null when a
    // target runs.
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
    // The cast cuts toward zero, so the half is added away from zero first: 2.5 gives 3, 2.4 gives
    // 2 and -2.5 gives -3.
    const int32_t i = int32_t(X >= 0 ? X + 0.5f : X - 0.5f);
    // The order of the tests matters, because bool and uint8_t are integral types too and would be
    // caught by the general case. A switch looks at the unrounded value, so 0.4 is on although it
    // would round to 0. Without the clamp a byte mode of 300 would wrap to 44 instead of stopping
    // at 255.
    if constexpr (std::is_same_v<Arg, bool>)
        return X != 0;
    else if constexpr (std::is_same_v<Arg, uint8_t>)
        return uint8_t(std::clamp(i, 0, 255));
    else if constexpr (std::is_integral_v<Arg>)
        return Arg(i);
    else
        return X;
}

// Left undefined on purpose of the type check: a table row naming a member that isn't a
// one-argument setter returning void fails to compile instead of being called wrongly.
template <class M> struct SetterOf;
template <class C, class A> struct SetterOf<void (C::*)(A)> {
    using Arg = A;
};
// Takes the argument type from the setter itself, so a table row needs just the member pointer and
// the float is converted to match. Setters of a base class, such as those of TDSPStereoEffect,
// work on the derived engines through the same call.
template <auto M> void Invoke(auto& Object, float X) { (Object.*M)(ArgOf<typename SetterOf<decltype(M)>::Arg>(X)); }

// Part p of a filter block: 1 type, 2 cutoff, 3 Q, 4 bandwidth.
void SetFilterPart(TDSPMultiFilter& F, int32_t Part, float X)
{
    // Part 0, the power switch, isn't handled here and falls to the default; filter power has
    // setter rows of its own.
    switch (Part) {
    case 1:
        // An unchanged type is not set again, while cutoff, Q and bandwidth are passed on each
        // time.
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
    // The offset is ignored, so a row of this shape must cover a single role; with a range, all
    // its roles would drive the same setter. The same goes for Sub.
    static void Run(auto& Unit, int32_t, float X) { Invoke<M>(Unit, X); }
};
// A setter of one of the unit's members.
template <auto Member, auto M> struct Sub {
    static void Run(auto& Unit, int32_t, float X) { Invoke<M>(Unit.*Member, X); }
};
// A setter of the element at the role's offset in one of the unit's member arrays.
template <auto Member, auto M> struct Each {
    // The offset is the array index and isn't checked: the row's range must not be longer than the
    // array. The four chorus wave roles use indices 0 to 3.
    static void Run(auto& Unit, int32_t Offset, float X) { Invoke<M>((Unit.*Member)[size_t(Offset)], X); }
};
// Consecutive parts of one of the unit's filters, from FirstPart on.
template <auto Member, int32_t FirstPart> struct Filter {
    // With FirstPart 1, offsets 0 to 3 mean type, cutoff, Q and bandwidth. The delay rows start at
    // part 2, so their offset 0 is the cutoff and offset 2 the bandwidth.
    static void Run(auto& Unit, int32_t Offset, float X) { SetFilterPart(Unit.*Member, FirstPart + Offset, X); }
};

// The X-filter's eight blocks of length, type, cutoff, Q and bandwidth: left 1..4, right 1..4.
struct XFilterBlocks {
    static void Run(TVORNXFilter& F, int32_t Offset, float X)
    {
        // Offset 33, for example, gives side 1, then 33 % 20 = 13 and 13 / 5 = 2 for the third
        // filter, and 33 % 5 = 3 for its Q: the Q of right filter 3.
        const int32_t side = Offset / 20, k = Offset % 20 / 5, part = Offset % 5;
        // Part 0 is a length here, not a power switch, so it goes to the engine as a rounded whole
        // number. Parts 1 to 4 match the numbering of SetFilterPart.
        if (part == 0)
            F.SetSegmentLength(side, k, ArgOf<int32_t>(X));
        else
            SetFilterPart(F.Slots[side][k].Filter, part, X);
    }
};

template <FXUnit U, class Shape> void Apply(TRizududivGFXSynth& S, int32_t Offset, float X)
{
    // Each pair of unit and shape becomes a function of its own with one common signature, which
    // lets rows for different engine types share a plain function pointer in FXTarget.
    Shape::Run(UnitOf<U>(S), Offset, X);
}
template <FXUnit U, class Shape> constexpr FXTarget To(FXRole First, FXRole Last)
{
    // Both ends are included. They are stored as 16-bit numbers, so the role count has to fit in
    // that.
    return {int16_t(First), int16_t(Last), U, &Apply<U, Shape>};
}
// With equal ends the offset can be nothing but 0, which is what Call and Sub expect.
template <FXUnit U, class Shape> constexpr FXTarget To(FXRole Role) { return To<U, Shape>(Role, Role); }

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
    To<Reverb, Call<&Fx::SetEnabled>>(kRoleReverbPower),
    To<Reverb, Call<&Rv::SetTime>>(kRoleReverbTime),
    To<Reverb, Call<&Rv::SetDamping>>(kRoleReverbDamp),
    To<Reverb, Call<&Rv::SetInitialDelay>>(kRoleReverbDelay),
    To<Reverb, Call<&Rv::SetInitialDelayFeedback>>(kRoleReverbFeedback),
    To<Reverb, Call<&Rv::SetType>>(kRoleReverbMode),
    To<Reverb, Call<&Rv::SetRoomSize>>(kRoleReverbSize),
    To<Reverb, Call<&Fx::SetWetGain>>(kRoleReverbWet),
    To<Reverb, Call<&Fx::SetPan>>(kRoleReverbPan),
    To<Reverb, Call<&Fx::SetMix>>(kRoleReverbMix),
    To<Reverb, Call<&Fx::SetInvertLeft>>(kRoleReverbInvertLeft),
    To<Reverb, Call<&Fx::SetInvertRight>>(kRoleReverbInvertRight),
    To<Reverb, Call<&Rv::SetInputFilter1Enabled>>(kRoleReverbFilter1Power),
    To<Reverb, Filter<&Rv::InputFilter1, 1>>(kRoleReverbFilter1Type, kRoleReverbFilter1Band),
    To<Reverb, Call<&Rv::SetInputFilter2Enabled>>(kRoleReverbFilter2Power),
    To<Reverb, Filter<&Rv::InputFilter2, 1>>(kRoleReverbFilter2Type, kRoleReverbFilter2Band),
    To<Reverb, Call<&Fx::SetDryGain>>(kRoleReverbDry),
    To<Reverb, Call<&Rv::SetCombCount>>(kRoleReverbDepth1),
    To<Reverb, Call<&Rv::SetAllpassCount>>(kRoleReverbDepth2),

    To<Distortion, Call<&Fx::SetEnabled>>(kRoleDistPower),
    To<Distortion, Call<&Fx::SetWetGain>>(kRoleDistWet),
    To<Distortion, Call<&Fx::SetPan>>(kRoleDistPan),
    To<Distortion, Call<&Fx::SetMix>>(kRoleDistMix),
    To<Distortion, Call<&Fx::SetInvertRight>>(kRoleDistInvertLeft),
    To<Distortion, Call<&Fx::SetInvertLeft>>(kRoleDistInvertRight),
    To<Distortion, Call<&Ds::SetDriveLeft>>(kRoleDistDriveLeft),
    To<Distortion, Call<&Ds::SetDriveRight>>(kRoleDistDriveRight),
    To<Distortion, Call<&Ds::SetFilterLeft1On>>(kRoleDistLeftFilter1Power),
    To<Distortion, Filter<&Ds::FilterLeft1, 1>>(kRoleDistLeftFilter1Type, kRoleDistLeftFilter1Band),
    To<Distortion, Call<&Ds::SetFilterLeft2On>>(kRoleDistLeftFilter2Power),
    To<Distortion, Filter<&Ds::FilterLeft2, 1>>(kRoleDistLeftFilter2Type, kRoleDistLeftFilter2Band),
    To<Distortion, Call<&Ds::SetFilterRight1On>>(kRoleDistRightFilter1Power),
    To<Distortion, Filter<&Ds::FilterRight1, 1>>(kRoleDistRightFilter1Type, kRoleDistRightFilter1Band),
    To<Distortion, Call<&Ds::SetFilterRight2On>>(kRoleDistRightFilter2Power),
    To<Distortion, Filter<&Ds::FilterRight2, 1>>(kRoleDistRightFilter2Type, kRoleDistRightFilter2Band),
    To<Distortion, Call<&Ds::SetSurround>>(kRoleDistSurround),
    To<Distortion, Call<&Ds::SetNegate>>(kRoleDistNegate),
    To<Distortion, Call<&Ds::SetCurveLeft>>(kRoleDistTypeLeft),
    To<Distortion, Call<&Ds::SetCurveRight>>(kRoleDistTypeRight),
    To<Distortion, Call<&Ds::SetPreFilter>>(kRoleDistPreFilter),
    To<Distortion, Call<&Ds::SetClipMode>>(kRoleDistClipMode),
    To<Distortion, Call<&Ds::SetClipThreshold>>(kRoleDistClipThreshold),
    To<Distortion, Call<&Ds::SetClipLevel>>(kRoleDistClipLevel),
    To<Distortion, Call<&Ds::SetClipType>>(kRoleDistClipType),
    To<Distortion, Call<&Fx::SetDryGain>>(kRoleDistDry),
    To<Distortion, Call<&Ds::SetTrackAmount>>(kRoleDistVolTrackAmt),
    To<Distortion, Call<&Ds::SetTrackMode>>(kRoleDistVolTrackType),

    To<Phaser, Call<&Fx::SetEnabled>>(kRolePhaserPower),
    To<Phaser, Call<&Fx::SetWetGain>>(kRolePhaserWet),
    To<Phaser, Call<&Fx::SetPan>>(kRolePhaserPan),
    To<Phaser, Call<&Fx::SetMix>>(kRolePhaserMix),
    To<Phaser, Call<&Fx::SetInvertLeft>>(kRolePhaserInvertLeft),
    To<Phaser, Call<&Fx::SetInvertRight>>(kRolePhaserInvertRight),
    To<Phaser, Call<&Ph::SetPhaseLeft>>(kRolePhaserPhaseLeft),
    To<Phaser, Call<&Ph::SetPhaseRight>>(kRolePhaserPhaseRight),
    To<Phaser, Call<&Ph::SetDepthLeft>>(kRolePhaserDepthLeft),
    To<Phaser, Call<&Ph::SetDepthRight>>(kRolePhaserDepthRight),
    To<Phaser, Call<&Ph::SetFeedbackLeft>>(kRolePhaserFeedbackLeft),
    To<Phaser, Call<&Ph::SetFeedbackRight>>(kRolePhaserFeedbackRight),
    To<Phaser, Call<&Ph::SetCrossLeftToRight>>(kRolePhaserLeftToRight),
    To<Phaser, Call<&Ph::SetCrossRightToLeft>>(kRolePhaserRightToLeft),
    To<Phaser, Sub<&Ph::LfoLeft, &Osc::SetWaveform>>(kRolePhaserModWaveLeft),
    To<Phaser, Sub<&Ph::LfoRight, &Osc::SetWaveform>>(kRolePhaserModWaveRight),
    To<Phaser, Sub<&Ph::LfoLeft, &Osc::SetAmplitude>>(kRolePhaserModAmpLeft),
    To<Phaser, Sub<&Ph::LfoRight, &Osc::SetAmplitude>>(kRolePhaserModAmpRight),
    To<Phaser, Sub<&Ph::LfoLeft, &Osc::SetFrequency>>(kRolePhaserModFreqLeft),
    To<Phaser, Sub<&Ph::LfoRight, &Osc::SetFrequency>>(kRolePhaserModFreqRight),
    To<Phaser, Call<&Ph::SetStagesLeft>>(kRolePhaserStrengthLeft),
    To<Phaser, Call<&Ph::SetStagesRight>>(kRolePhaserStrengthRight),
    To<Phaser, Call<&Ph::SetStereoOffset>>(kRolePhaserShift),
    To<Phaser, Call<&Fx::SetDryGain>>(kRolePhaserDry),

    To<Delay, Call<&Fx::SetEnabled>>(kRoleDelayPower),
    To<Delay, Call<&Fx::SetTempoSync>>(kRoleDelayTimeUnit),
    To<Delay, Call<&Fx::SetMix>>(kRoleDelayMix),
    To<Delay, Call<&Fx::SetWetGain>>(kRoleDelayWet),
    To<Delay, Call<&Dl::SetLengthLeft>>(kRoleDelayLengthLeft),
    To<Delay, Call<&Dl::SetLengthRight>>(kRoleDelayLengthRight),
    To<Delay, Call<&Fx::SetInvertRight>>(kRoleDelayInvertRight),
    To<Delay, Call<&Fx::SetInvertLeft>>(kRoleDelayInvertLeft),
    To<Delay, Call<&Dl::SetCrossLeftToRight>>(kRoleDelayLeftToRight),
    To<Delay, Call<&Dl::SetCrossRightToLeft>>(kRoleDelayRightToLeft),
    To<Delay, Call<&Dl::SetFeedbackLeft>>(kRoleDelayFeedbackLeft),
    To<Delay, Call<&Dl::SetFeedbackRight>>(kRoleDelayFeedbackRight),
    To<Delay, Call<&Dl::SetFilterLeftEnabled>>(kRoleDelayFilterLeftOn),
    To<Delay, Filter<&Dl::FilterLeft, 2>>(kRoleDelayFilterLeftCutoff, kRoleDelayFilterLeftBand),
    To<Delay, Call<&Dl::SetFilterRightEnabled>>(kRoleDelayFilterRightOn),
    To<Delay, Filter<&Dl::FilterRight, 2>>(kRoleDelayFilterRightCutoff, kRoleDelayFilterRightBand),
    To<Delay, Filter<&Dl::FilterLeft, 1>>(kRoleDelayFilterLeftType),
    To<Delay, Filter<&Dl::FilterRight, 1>>(kRoleDelayFilterRightType),
    To<Delay, Call<&Fx::SetPan>>(kRoleDelayPan),
    To<Delay, Call<&Fx::SetDryGain>>(kRoleDelayDry),

    To<Chorus, Call<&Fx::SetEnabled>>(kRoleChorusPower),
    To<Chorus, Call<&Fx::SetWetGain>>(kRoleChorusWet),
    To<Chorus, Call<&Fx::SetPan>>(kRoleChorusPan),
    To<Chorus, Call<&Fx::SetMix>>(kRoleChorusMix),
    To<Chorus, Call<&Fx::SetInvertRight>>(kRoleChorusInvertLeft),
    To<Chorus, Call<&Fx::SetInvertLeft>>(kRoleChorusInvertRight),
    To<Chorus, Call<&Fx::SetTempoSync>>(kRoleChorusTimeUnit),
    To<Chorus, Call<&Ch::SetLengthLeft>>(kRoleChorusLengthLeft),
    To<Chorus, Call<&Ch::SetLengthRight>>(kRoleChorusLengthRight),
    To<Chorus, Call<&Ch::SetFeedbackLeft>>(kRoleChorusFeedbackLeft),
    To<Chorus, Call<&Ch::SetFeedbackRight>>(kRoleChorusFeedbackRight),
    To<Chorus, Call<&Ch::SetCrossLeftToRight>>(kRoleChorusLeftToRight),
    To<Chorus, Call<&Ch::SetCrossRightToLeft>>(kRoleChorusRightToLeft),
    To<Chorus, Each<&Ch::Lfos, &Osc::SetWaveform>>(kRoleChorusMod1WaveLeft, kRoleChorusMod2WaveRight),
    To<Chorus, Each<&Ch::Lfos, &Osc::SetAmplitude>>(kRoleChorusMod1AmpLeft, kRoleChorusMod2AmpRight),
    To<Chorus, Each<&Ch::Lfos, &Osc::SetFrequency>>(kRoleChorusMod1FreqLeft, kRoleChorusMod2FreqRight),
    To<Chorus, Call<&Ch::SetSizeLeft>>(kRoleChorusSizeLeft),
    To<Chorus, Call<&Ch::SetSizeRight>>(kRoleChorusSizeRight),
    To<Chorus, Call<&Fx::SetDryGain>>(kRoleChorusDry),

    To<XFilter, Call<&Fx::SetEnabled>>(kRoleXFilterPower),
    To<XFilter, Call<&Xf::SetFilterCount>>(kRoleXFilterCount),
    To<XFilter, Call<&Fx::SetTempoSync>>(kRoleXFilterTimeUnit),
    To<XFilter, XFilterBlocks>(kRoleXFilterLeft1Length, kRoleXFilterRight4Band),
    To<XFilter, Call<&Fx::SetMix>>(kRoleXFilterMix),
    To<XFilter, Call<&Fx::SetInvertRight>>(kRoleXFilterInvertRight),
    To<XFilter, Call<&Fx::SetInvertLeft>>(kRoleXFilterInvertLeft),
    To<XFilter, Call<&Xf::SetStereoOffset>>(kRoleXFilterShift),
    To<XFilter, Call<&Fx::SetWetGain>>(kRoleXFilterWet),
    To<XFilter, Call<&Fx::SetPan>>(kRoleXFilterPan),
    To<XFilter, Call<&Xf::SetFadeMode>>(kRoleXFilterFade),
    To<XFilter, Call<&Fx::SetDryGain>>(kRoleXFilterDry),

    To<EQ, Call<&Fx::SetEnabled>>(kRoleEQPower),
    To<EQ, Call<&Fx::SetWetGain>>(kRoleEQWet),
    To<EQ, Call<&Fx::SetPan>>(kRoleEQPan),
    To<EQ, Call<&Fx::SetMix>>(kRoleEQMix),
    To<EQ, Call<&Fx::SetInvertRight>>(kRoleEQInvertLeft),
    To<EQ, Call<&Fx::SetInvertLeft>>(kRoleEQInvertRight),
    To<EQ, Sub<&Eq::EqLeft, &Band::SetLowGain>>(kRoleEQLeftLow),
    To<EQ, Sub<&Eq::EqLeft, &Band::SetMidGain>>(kRoleEQLeftMid),
    To<EQ, Sub<&Eq::EqLeft, &Band::SetHighGain>>(kRoleEQLeftHigh),
    To<EQ, Sub<&Eq::EqLeft, &Band::SetFrequency>>(kRoleEQLeftFreq),
    To<EQ, Sub<&Eq::EqLeft, &Band::SetWidth>>(kRoleEQLeftPower),
    To<EQ, Sub<&Eq::EqRight, &Band::SetLowGain>>(kRoleEQRightLow),
    To<EQ, Sub<&Eq::EqRight, &Band::SetMidGain>>(kRoleEQRightMid),
    To<EQ, Sub<&Eq::EqRight, &Band::SetHighGain>>(kRoleEQRightHigh),
    To<EQ, Sub<&Eq::EqRight, &Band::SetFrequency>>(kRoleEQRightFreq),
    To<EQ, Sub<&Eq::EqRight, &Band::SetWidth>>(kRoleEQRightPower),
    To<EQ, Call<&Fx::SetDryGain>>(kRoleEQDry),

    To<Rack, Each<&TRizududivGFXSynth::FXLFO, &Osc::SetFrequency>>(kRoleLFO1Freq, kRoleLFO6Freq),
    To<Rack, Each<&TRizududivGFXSynth::FXLFO, &Osc::SetAmplitude>>(kRoleLFO1Amp, kRoleLFO6Amp),
    To<Rack, Each<&TRizududivGFXSynth::FXLFO, &Osc::SetWaveform>>(kRoleLFO1Wave, kRoleLFO6Wave),

    // The input amounts follow the engines in the order of the order roles.
    To<Reverb, Call<&Fx::SetVolume>>(kRoleReverbInAmt),
    To<Distortion, Call<&Fx::SetVolume>>(kRoleDistInAmt),
    To<Phaser, Call<&Fx::SetVolume>>(kRolePhaserInAmt),
    To<Delay, Call<&Fx::SetVolume>>(kRoleDelayInAmt),
    To<Chorus, Call<&Fx::SetVolume>>(kRoleChorusInAmt),
    To<XFilter, Call<&Fx::SetVolume>>(kRoleXFilterInAmt),
    To<EQ, Call<&Fx::SetVolume>>(kRoleEQInAmt),
};

// Row of each role, -1 for none; two rows for one role stop the build here.
constexpr auto kTargetOfRole = fnd::RowOfEachKey<kRoleCount>(kTargets);

} // namespace

// The local static is built once, on the first call, and C++ makes that safe when several threads
// arrive together. That first call does all the string work; later calls just return the
// reference, which stays valid until the program ends.
const std::array<RoleInfo, kRoleCount>& RoleTable()
{
    static const std::array<RoleInfo, kRoleCount> table = BuildTable();
    return table;
}

// Turns a natural parameter value into the number the engine setter expects, by the rule stored
// with the role. It doesn't clamp to the role's range, and the role must be valid: the index isn't
// checked here, in contrast to TargetOfRole.
float ConvertRoleValue(int32_t Role, float v)
{
    switch (RoleTable()[size_t(Role)].Convert) {
    case C::On:
        // Exactly 1 after rounding counts as on; 0 and 2 both give 0.
        return RoundF(v) == 1 ? 1.0f : 0.0f;
    case C::Level:
        // The natural value counts thousandths, so 1502 enters LevelToLin as 1.502 and a negative
        // level keeps its sign on the way in.
        return LevelToLin(v * 0.001f);
    case C::Pan:
        return v * 0.005f;
    case C::Milli:
        return v * 0.001f;
    case C::Tenth:
        return v * 0.1f;
    case C::Freq:
        // The oscillators of the phaser, the chorus and the FX LFOs get ten times the hertz value
        // of the note, so code that turns a frequency back into a note has to divide by 10 first.
        return NoteToHz(v) * 10.0f;
    case C::EqDb:
        // 680 gives 10, and the full ±1024 gives about ±15.06.
        return v / 68.0f;
    case C::Int:
        // Rounded here already, so that anything working with the converted value sees a whole
        // number too, not just the setter, where ArgOf rounds again without changing it.
        return float(RoundF(v));
    // Real and None give the same result; they differ in use. The Real roles have target rows, the
    // None roles are handled by the layer.
    case C::Real:
    case C::None:
        return v;
    }
    // Reached just when Convert holds a value outside the cases above; the natural value is then
    // handed back unchanged.
    return v;
}

// Gives the right-side role that a left one drives when the channels are linked: left filter 1
// cutoff of the distortion plus 10 is right filter 1 cutoff. The answer is -1 for a role that
// isn't on the left side of a link, right-side roles included.
TLV_HOT int32_t RightCounterpart(int32_t Role)
{
    for (const Link& l : kLinks)
        if (l.Holds(Role)) return Role + l.Offset;
    return -1;
}

// The inverse of RightCounterpart: taking the offset off a right role must land inside the left
// range. The right cutoff of the delay minus 4 gives the left cutoff, for instance. Left-side and
// unlinked roles give -1, so test the result before using it as an index.
TLV_HOT int32_t LeftCounterpart(int32_t Role)
{
    for (const Link& l : kLinks)
        if (l.Holds(Role - l.Offset)) return Role - l.Offset;
    return -1;
}

// Finds the block that contains the role, so kRoleDistWet leads to kRoleDistChannelMode. The
// result is -1 for a role outside the six blocks, the reverb's among them, and must not be used as
// a role then.
int32_t ChannelModeRoleOf(int32_t Role)
{
    for (const Effect& e : kEffects)
        if (Role >= e.First && Role <= e.Last) return e.Mode;
    return -1;
}

// The reverse lookup: the roles to apply again when a channel mode changes.
void EffectRoleRange(int32_t ModeRole, int32_t& First, int32_t& Last)
{
    // An empty range for a role that isn't a channel mode: a loop from First to Last then runs
    // zero times, and the caller needs no separate check.
    First = 0;
    Last = -1;
    for (const Effect& e : kEffects)
        if (e.Mode == ModeRole) {
            First = e.First;
            Last = e.Last;
        }
}

// A null result means that no setter belongs to the role, either because the layer handles it or
// because the number is out of range. The pointer leads into a constant table, so it stays valid
// and is never freed.
const FXTarget* TargetOfRole(int32_t Role)
{
    if (Role < 0 || Role >= kRoleCount) return nullptr;
    // One array access instead of a search through the rows. A row may span several roles, so its
    // function needs the role minus the row's First as the offset.
    const int16_t row = kTargetOfRole[size_t(Role)];
    return row >= 0 ? &kTargets[size_t(row)] : nullptr;
}

// Pairs a short display name with the role it modulates. Left and right roles are listed
// separately, and a name need not be unique: DstPre stands for both drives, so identify an entry
// by its role. The first entry, "---", carries kRoleFxPower, which has no target row; the roles
// after it all have one. Types, waveforms and lengths are not offered as destinations.
const std::vector<ModDestination>& ModDestinationTable()
{
    static const std::vector<ModDestination> table = {
        {"---", kRoleFxPower},
        {"RvbGain", kRoleReverbWet},
        {"RvbDry", kRoleReverbDry},
        {"RvbMix", kRoleReverbMix},
        {"RvbPan", kRoleReverbPan},
        {"RvbF1-C", kRoleReverbFilter1Cutoff},
        {"RvbF1-Q", kRoleReverbFilter1Q},
        {"RvbF1-B", kRoleReverbFilter1Band},
        {"RvbF2-C", kRoleReverbFilter2Cutoff},
        {"RvbF2-Q", kRoleReverbFilter2Q},
        {"RvbF2-B", kRoleReverbFilter2Band},
        {"RvbFbk", kRoleReverbFeedback},
        {"DstGain", kRoleDistWet},
        {"DstDry", kRoleDistDry},
        {"DstPan", kRoleDistPan},
        {"DstMix", kRoleDistMix},
        {"DstPre", kRoleDistDriveLeft},
        {"DstPre", kRoleDistDriveRight},
        {"DstLF1C", kRoleDistLeftFilter1Cutoff},
        {"DstLF1Q", kRoleDistLeftFilter1Q},
        {"DstLF1B", kRoleDistLeftFilter1Band},
        {"DstLF2C", kRoleDistLeftFilter2Cutoff},
        {"DstLF2Q", kRoleDistLeftFilter2Q},
        {"DstLF2B", kRoleDistLeftFilter2Band},
        {"DstRF1C", kRoleDistRightFilter1Cutoff},
        {"DstRF1Q", kRoleDistRightFilter1Q},
        {"DstRF1B", kRoleDistRightFilter1Band},
        {"DstRF2C", kRoleDistRightFilter2Cutoff},
        {"DstRF2Q", kRoleDistRightFilter2Q},
        {"DstRF2B", kRoleDistRightFilter2Band},
        {"DstSrnd", kRoleDistSurround},
        {"DstClipT", kRoleDistClipThreshold},
        {"DstClipL", kRoleDistClipLevel},
        {"PhsGain", kRolePhaserWet},
        {"PhsDryGain", kRolePhaserDry},
        {"PhsPan", kRolePhaserPan},
        {"PhsMix", kRolePhaserMix},
        {"PhsPhsL", kRolePhaserPhaseLeft},
        {"PhsPhsR", kRolePhaserPhaseRight},
        {"PhsDpthL", kRolePhaserDepthLeft},
        {"PhsDpthR", kRolePhaserDepthRight},
        {"PhsFBL", kRolePhaserFeedbackLeft},
        {"PhsFBR", kRolePhaserFeedbackRight},
        {"PhsLR", kRolePhaserLeftToRight},
        {"PhsRL", kRolePhaserRightToLeft},
        {"PhsShft", kRolePhaserShift},
        {"PhsMLFrq", kRolePhaserModFreqLeft},
        {"PhsMLAmp", kRolePhaserModAmpLeft},
        {"PhsMRFrq", kRolePhaserModFreqRight},
        {"PhsMRAmp", kRolePhaserModAmpRight},
        {"DlyGain", kRoleDelayWet},
        {"DlyDry", kRoleDelayDry},
        {"DlyPan", kRoleDelayPan},
        {"DlyMix", kRoleDelayMix},
        {"DlyLR", kRoleDelayLeftToRight},
        {"DlyRL", kRoleDelayRightToLeft},
        {"DlyLFBK", kRoleDelayFeedbackLeft},
        {"DlyRFBK", kRoleDelayFeedbackRight},
        {"DlyLFB", kRoleDelayFilterLeftBand},
        {"DlyLFQ", kRoleDelayFilterLeftQ},
        {"DlyLFC", kRoleDelayFilterLeftCutoff},
        {"DlyRFB", kRoleDelayFilterRightBand},
        {"DlyRFQ", kRoleDelayFilterRightQ},
        {"DlyRFC", kRoleDelayFilterRightCutoff},
        {"CrsGain", kRoleChorusWet},
        {"CrsDryGain", kRoleChorusDry},
        {"CrsPan", kRoleChorusPan},
        {"CrsMix", kRoleChorusMix},
        {"CrsFBL", kRoleChorusFeedbackLeft},
        {"CrsFBR", kRoleChorusFeedbackRight},
        {"CrsLR", kRoleChorusLeftToRight},
        {"CrsRL", kRoleChorusRightToLeft},
        {"CrsLM1Frq", kRoleChorusMod1FreqLeft},
        {"CrsLM1Amp", kRoleChorusMod1AmpLeft},
        {"CrsLM2Frq", kRoleChorusMod2FreqLeft},
        {"CrsLM2Amp", kRoleChorusMod2AmpLeft},
        {"CrsRM1Frq", kRoleChorusMod1FreqRight},
        {"CrsRM1Amp", kRoleChorusMod1AmpRight},
        {"CrsRM2Frq", kRoleChorusMod2FreqRight},
        {"CrsRM2Amp", kRoleChorusMod2AmpRight},
        {"XFltGain", kRoleXFilterWet},
        {"XFltDry", kRoleXFilterDry},
        {"XFltPan", kRoleXFilterPan},
        {"XFltMix", kRoleXFilterMix},
        {"XFltL1B", kRoleXFilterLeft1Band},
        {"XFltL1Q", kRoleXFilterLeft1Q},
        {"XFltL1C", kRoleXFilterLeft1Cutoff},
        {"XFltL2B", kRoleXFilterLeft2Band},
        {"XFltL2Q", kRoleXFilterLeft2Q},
        {"XFltL2C", kRoleXFilterLeft2Cutoff},
        {"XFltL3B", kRoleXFilterLeft3Band},
        {"XFltL3Q", kRoleXFilterLeft3Q},
        {"XFltL3C", kRoleXFilterLeft3Cutoff},
        {"XFltL4B", kRoleXFilterLeft4Band},
        {"XFltL4Q", kRoleXFilterLeft4Q},
        {"XFltL4C", kRoleXFilterLeft4Cutoff},
        {"XFltR1B", kRoleXFilterRight1Band},
        {"XFltR1Q", kRoleXFilterRight1Q},
        {"XFltR1C", kRoleXFilterRight1Cutoff},
        {"XFltR2B", kRoleXFilterRight2Band},
        {"XFltR2Q", kRoleXFilterRight2Q},
        {"XFltR2C", kRoleXFilterRight2Cutoff},
        {"XFltR3B", kRoleXFilterRight3Band},
        {"XFltR3Q", kRoleXFilterRight3Q},
        {"XFltR3C", kRoleXFilterRight3Cutoff},
        {"XFltR4B", kRoleXFilterRight4Band},
        {"XFltR4Q", kRoleXFilterRight4Q},
        {"XFltR4C", kRoleXFilterRight4Cutoff},
        {"EQ-Gain", kRoleEQWet},
        {"EQ-Dry", kRoleEQDry},
        {"EQ-Pan", kRoleEQPan},
        {"EQ-Mix", kRoleEQMix},
        {"EQL-Low", kRoleEQLeftLow},
        {"EQL-Mid", kRoleEQLeftMid},
        {"EQL-High", kRoleEQLeftHigh},
        {"EQL-Frq", kRoleEQLeftFreq},
        {"EQL-Pow", kRoleEQLeftPower},
        {"EQR-Low", kRoleEQRightLow},
        {"EQR-Mid", kRoleEQRightMid},
        {"EQR-High", kRoleEQRightHigh},
        {"EQR-Frq", kRoleEQRightFreq},
        {"EQR-Pow", kRoleEQRightPower},
        {"LFO1Frq", kRoleLFO1Freq},
        {"LFO1Amp", kRoleLFO1Amp},
        {"LFO2Frq", kRoleLFO2Freq},
        {"LFO2Amp", kRoleLFO2Amp},
        {"LFO3Frq", kRoleLFO3Freq},
        {"LFO3Amp", kRoleLFO3Amp},
        {"LFO4Frq", kRoleLFO4Freq},
        {"LFO4Amp", kRoleLFO4Amp},
        {"LFO5Frq", kRoleLFO5Freq},
        {"LFO5Amp", kRoleLFO5Amp},
        {"LFO6Frq", kRoleLFO6Freq},
        {"LFO6Amp", kRoleLFO6Amp},
    };
    return table;
}

// The roles that take part in the NRPN mapping. It is a list of its own, separate from RoleTable,
// so a role added there gets no NRPN number until it is entered here too. Of the delay filter and
// the EQ bands just the left side is listed; the right side follows it under channel mode 1.
const std::vector<int16_t>& NRPNRoles()
{
    static const std::vector<int16_t> roles = {
        kRoleFxPower,
        kRoleReverbPower,
        kRoleReverbWet,
        kRoleReverbPan,
        kRoleReverbMix,
        kRoleDistPower,
        kRoleDistWet,
        kRoleDistPan,
        kRoleDistMix,
        kRoleDistDry,
        kRolePhaserPower,
        kRolePhaserWet,
        kRolePhaserPan,
        kRolePhaserMix,
        kRolePhaserModAmpLeft,
        kRolePhaserModAmpRight,
        kRolePhaserModFreqLeft,
        kRolePhaserModFreqRight,
        kRolePhaserDry,
        kRoleDelayPower,
        kRoleDelayMix,
        kRoleDelayWet,
        kRoleDelayFilterLeftOn,
        kRoleDelayFilterLeftCutoff,
        kRoleDelayFilterLeftQ,
        kRoleDelayFilterLeftBand,
        kRoleDelayPan,
        kRoleDelayDry,
        kRoleChorusPower,
        kRoleChorusWet,
        kRoleChorusPan,
        kRoleChorusMix,
        kRoleChorusDry,
        kRoleXFilterPower,
        kRoleXFilterMix,
        kRoleXFilterWet,
        kRoleXFilterPan,
        kRoleXFilterDry,
        kRoleEQPower,
        kRoleEQWet,
        kRoleEQPan,
        kRoleEQMix,
        kRoleEQLeftLow,
        kRoleEQLeftMid,
        kRoleEQLeftHigh,
        kRoleEQLeftFreq,
        kRoleEQLeftPower,
        kRoleEQDry,
        kRoleFXReset,
        kRoleOutputGain,
        kRoleOutFilterOn,
        kRoleOutFilterType,
        kRoleOutFilterCutoff,
        kRoleOutFilterQ,
        kRoleOutFilterBandwidth,
        kRoleReverbInAmt,
        kRoleDistInAmt,
        kRolePhaserInAmt,
        kRoleDelayInAmt,
        kRoleChorusInAmt,
        kRoleXFilterInAmt,
        kRoleEQInAmt,
        kRoleAllInAmt,
    };
    return roles;
}

// Gives the text for roles whose numbers stand for named or limited choices. False means that the
// role has no text of its own here and Text was left untouched. True means that Text is final,
// even when it is empty.
bool RoleDisplay(int32_t Role, float Value, std::string& Text)
{
    const int32_t v = RoundF(Value);
    // A number without a name gives an empty text and still returns true. Channel modes can be
    // stored as 0..7, for example, but have two names, so 2 shows nothing instead of a bare
    // number. The check against the list's size also keeps the index inside it.
    auto pick = [&](std::initializer_list<const char*> texts) {
        Text = v >= 0 && v < int32_t(texts.size()) ? texts.begin()[v] : "";
        return true;
    };
    // The order roles are neighbours, so one range test covers all seven. Position 6 is the last
    // with a text.
    if (Role >= kFirstOrderRole && Role <= kLastOrderRole) {
        Text = v >= 0 && v < 7 ? std::to_string(v) : "";
        return true;
    }
    switch (Role) {
    case kRoleDistClipMode:
        return pick({"No Clip", "Pre", "Post", "Pre-+", "Post-+"});
    case kRoleProcessType:
        return pick({"Series", "Parallel"});
    case kRoleDistClipType:
        return pick({"Linear"});
    case kRoleDistChannelMode:
    case kRolePhaserChannelMode:
    case kRoleDelayChannelMode:
    case kRoleChorusChannelMode:
    case kRoleXFilterChannelMode:
    case kRoleEQChannelMode:
        return pick({"LeftRight", "Left"});
    case kRoleReverbDepth1:
    case kRoleReverbDepth2:
        // The limits match the defaults of the two depths: 8 shows as "8" for the first, while 5
        // is already blank for the second.
        Text = v >= 0 && v <= (Role == kRoleReverbDepth1 ? 8 : 4) ? std::to_string(v) : "";
        return true;
    default:
        return false;
    }
}

} // namespace synth

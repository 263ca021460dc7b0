/*
 * Connects the ports and stored settings of delay, comb, allpass, waveguide, reverb and filter
 * modules to one engine per voice. The input index ties everything together: constructors lay out
 * the ports by it, and the value dispatch and the choice of routine rely on the same numbers. For
 * the delays and the reverb, connected live-critical inputs decide which block and sample routines
 * an engine runs, while single values arrive through NonCriticalInputChanged. Maximum length and
 * time unit live in the module and are pushed to the engines once these exist. The multi-filter
 * instead gives its unconnected inputs fixed values of its own.
 */
#include "spmodules/delay_modules.h"

#include <algorithm>
#include <cmath>

#include "dsp/comb_allpass.h"
#include "dsp/waveguide_delays.h"
#include "foundation/stream_helpers.h"
#include "spmodules/module_ports.h"

namespace {

constexpr const char* kDelayedSignal = "The delayed signal";
constexpr const char* kGuidedSignal = "The guided signal";
constexpr int32_t kSchroederType = 12;
constexpr int32_t kMultiFilterType = 13;

// Takes the name last so that it can be left out; SetPortTexts wants it between label and
// description.
void SetPort(TSPIOPort& P, const char* Label, const char* Description, int16_t Kind, float Min, float Max,
             float Default, float Step, const char* Name = "")
{
    spm::SetPortTexts(P, Label, Name, Description, Kind, Min, Max, Default, Step);
}

// A delay routine of the engine as a cached routine.
template <void (TDSPDelay::*Fn)()> void Run(TDSPControl& Self) { (static_cast<TDSPDelay&>(Self).*Fn)(); }
// The cast is unchecked, so such a routine may only be bound to an engine that really is a
// TDSPSchroederReverb. The member function is a template argument, which leaves a plain function
// with no state to store.
template <void (TDSPSchroederReverb::*Fn)()> void RunReverb(TDSPControl& Self)
{
    (static_cast<TDSPSchroederReverb&>(Self).*Fn)();
}

// The two are chosen as a pair so that block and sample processing answer to the same live inputs.
struct DelayRoutinePair {
    TDSPRoutine::Code Block;
    TDSPRoutine::Code Sample;
};

// With up to three inputs, the choice is between kPlain, kTime, kFeedback and kTimeFeedback.
// Modules with more inputs use kPlain, kPitch, kDamp or kFull.
constexpr DelayRoutinePair kPlain{&Run<&TDSPDelay::ProcessInputBuffer>, &Run<&TDSPDelay::ProcessInputSample>};
constexpr DelayRoutinePair kTime{&Run<&TDSPDelay::DelayBlock>, &Run<&TDSPDelay::DelaySample>};
constexpr DelayRoutinePair kFeedback{&Run<&TDSPDelay::FeedbackBlock>, &Run<&TDSPDelay::FeedbackSample>};
constexpr DelayRoutinePair kTimeFeedback{&Run<&TDSPDelay::DelayFeedbackBlock>, &Run<&TDSPDelay::DelayFeedbackSample>};
constexpr DelayRoutinePair kPitch{&Run<&TDSPDelay::PitchBlock>, &Run<&TDSPDelay::PitchSample>};
constexpr DelayRoutinePair kDamp{&Run<&TDSPDelay::DampBlock>, &Run<&TDSPDelay::DampSample>};
constexpr DelayRoutinePair kFull{&Run<&TDSPDelay::FullBlock>, &Run<&TDSPDelay::FullSample>};

// The waveguides' four common inputs and their output.
void WaveguidePorts(TSPDelay& M, int16_t Inputs, bool PitchNamed, const char* OutputText)
{
    // Inputs must be at least 4. Ports from index 4 on are created here but left for the calling
    // constructor to describe.
    M.SetPortCounts(Inputs, 1);
    SetPort(M.Input(0), "I", "Audio Input data used to excite the waveguide .", 8, -128.0f, 127.0f, 0.0f, 0.5f);
    SetPort(M.Input(1), "Dly", "Length of delay in samples", 8, 1.0f, 2048.0f, 128.0f, 1.0f);
    SetPort(M.Input(2), "Fbk", "Feedback amount", 8, -1.0f, 1.0f, 0.75f, 0.01f);
    SetPort(M.Input(3), PitchNamed ? "Pitch" : "P", "Pitch of the waveguide delay", 29, -128.0f, 127.0f, 48.0f, 1.0f,
            PitchNamed ? "P" : "");
    M.Output(0).Label = "O";
    M.Output(0).Description = OutputText;
}

void ModulationPort(TSPIOPort& P)
{
    SetPort(P, "Mod", "Modulates the waveguide offset position .", 8, -128.0f, 127.0f, 0.0f, 0.2f);
}

void ProbabilityPort(TSPIOPort& P, const char* Label)
{
    SetPort(P, Label, "Probability that delay position gets filtered", 8, 0.0f, 1.0f, 0.75f, 0.01f, "Probability");
}

// The integer delay family's two inputs.
void TimeOnlyPorts(TSPDelay& M, const char* SignalText, const char* TimeLabel, const char* TimeText)
{
    // Replaces the three ports made by the TSPDelay constructor. Without an input 2, InputLive(2)
    // is false, so UpdateEngineFlags can only arrive at kPlain or kTime.
    M.SetPortCounts(2, 1);
    SetPort(M.Input(0), "I", SignalText, 8, -32.0f, 32.0f, 0.0f, 0.1f);
    SetPort(M.Input(1), TimeLabel, TimeText, 40, 1.0f, 1024.0f, 512.0f, 1.0f);
    M.Output(0).Label = "O";
    M.Output(0).Description = kDelayedSignal;
}

constexpr const char* kCombText = "Outputs a delayed signal and then feeds the input into the delay";
constexpr const char* kCombFracText = "Fractional Comb Filter - Comb filter with fractional delay";
constexpr const char* kAllPassText = "Outputs the delayed signal plus the input signal fed into the delay signal";
constexpr const char* kAllPassFracText = "An allpass filter with a fractional delay . \r\nThe feedback input controls "
                                         "how much of the output \r\nis fed back into the delay line .";
constexpr const char* kWaveguideText = "A delay for waveguides with adjustable pitch . \r\nThe length is useful for "
                                       "creating differnet tones .";
constexpr const char* kModulatedText = " \r\nUse the modulation input to modulate the offset position .";

template <class Plain, class Frac> std::unique_ptr<TDSPDelay> Choose(bool Interpolate)
{
    if (Interpolate) return std::make_unique<Frac>();
    return std::make_unique<Plain>();
}

// Reads MaxDelay and TimeUnit as the delay modules and the reverb store them.
struct StoredLength {
    int32_t MaxDelay;
    uint8_t TimeUnit;
};
// Takes four bytes, then one. The length is brought into range, but the unit is returned just as
// stored.
StoredLength ReadStoredLength(TStream& Stream)
{
    const int32_t ms = ReadInt32(Stream);
    const uint8_t unit = ReadByte(Stream);
    return {spm::ClampMaxDelay(ms), unit};
}

} // namespace

// Lengths from streams and old properties pass through here. ApplyMaxDelay clamps once more, so a
// field set in another way is also in range before an engine gets it.
int32_t spm::ClampMaxDelay(int32_t Ms) { return std::clamp(Ms, kMinMaxDelay, kMaxMaxDelay); }

// ---- the delay base ----

TSPDelay::TSPDelay()
{
    // These are starting values: a derived constructor runs afterwards and replaces the texts and,
    // where it needs to, the ports.
    BasePorts(3);
    SetTexts("Delay", 1137, "Delay line");
    MultiVoice = true;
    MultiVoiceToggleAllowed = true;
}

// Count must be at least 3. Further inputs are left to the caller, as TSPCombFilter2Base does with
// its damping input.
void TSPDelay::BasePorts(int16_t Count)
{
    SetPortCounts(Count, 1);
    Input(0).Label = "I";
    SetPort(Input(1), "T", "", 40, 1.0f, 1024.0f, 512.0f, 1.0f);
    SetPort(Input(2), "F", "Feedback", 8, 0.0f, 1.0f, 0.75f, 0.01f);
    Output(0).Label = "O";
    Output(0).Description = kDelayedSignal;
}

void TSPDelay::SetTexts(const char* ModuleName, int32_t Help, const char* Text)
{
    Name = ModuleName;
    Caption = ModuleName;
    HelpContext = Help;
    Description = Text;
}

// MakeEngine only picks the type; maximum length and time unit follow in EnginesCreated.
void TSPDelay::CreateEngine(int16_t Voice) { Engines[size_t(Voice)] = MakeEngine(); }

void TSPDelay::EnginesCreated()
{
    TSPAlwaysCritical::EnginesCreated();
    // The maximum goes first, so that the delay time which ApplyTimeUnit sends again meets the
    // final limit.
    ApplyMaxDelay();
    ApplyTimeUnit();
}

void TSPDelay::ApplyMaxDelay()
{
    MaxDelay = spm::ClampMaxDelay(MaxDelay);
    // A voice may have no engine, so each one is tested before use.
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPDelay* e = DelayEngine(v)) e->SetMaxDelay(MaxDelay);
}

void TSPDelay::ApplyTimeUnit()
{
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPDelay* e = DelayEngine(v)) {
            // The unit must be set before the time is sent again, or SetDelay would still work
            // with the old one. The number itself is not converted: a setting of 512 stays 512 and
            // only its meaning changes. A negative setting is not sent.
            e->SetTimeUnit(TimeUnit);
            // The stored time now counts in the new unit.
            if (e->DelaySetting >= 0.0f) e->SetDelay(e->DelaySetting);
        }
}

void TSPDelay::PropertiesChanged()
{
    TSPAlwaysCritical::PropertiesChanged();
    // Loop and Interpolate are read only in MakeEngine. A change to them therefore reaches the
    // sound only with newly made engines, not through ApplyMaxDelay or ApplyTimeUnit.
    SetVoiceCount(VoiceCount);
}

bool TSPDelay::InputLive(int16_t Index) const
{
    // An index past the last port counts as not live, which lets UpdateEngineFlags ask for inputs
    // 4 and 5 on a module that has only four. Negative indexes are not caught.
    if (Index >= InputCount()) return false;
    const TSPIOPort& p = Inputs[size_t(Index)];
    return p.Connected && p.LiveCritical;
}

void TSPDelay::UpdateEngineFlags()
{
    TSPAlwaysCritical::UpdateEngineFlags();
    const bool time = InputLive(1);
    const bool feedback = InputLive(2);
    // Stays in force when no control input is live.
    DelayRoutinePair r = kPlain;
    // Here one routine covers time, feedback and input 3 together, so a single live one among them
    // is enough. On a comb with damping, a live time input alone already selects kDamp. A live
    // input 4 or 5 leads to kFull, with or without the others; a module with four inputs can never
    // get there.
    if (InputCount() > 3) {
        const bool third = InputLive(3);
        const bool modulation = InputLive(4) || InputLive(5);
        if ((time || feedback || third) && !modulation)
            r = Input3IsDamping() ? kDamp : kPitch;
        else if (time || feedback || third || modulation)
            r = kFull;
    } else if (time && feedback) {
        r = kTimeFeedback;
    } else if (time) {
        r = kTime;
    } else if (feedback) {
        r = kFeedback;
    }
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPDelay* e = DelayEngine(v)) {
            // The choice is stored in the engine itself, so engines made later need this method to
            // run again.
            e->BlockRoutine = {r.Block, e};
            e->SampleRoutine = {r.Sample, e};
        }
}

void TSPDelay::NonCriticalInputChanged(TSPPushRecord& Record)
{
    TSPBAse::NonCriticalInputChanged(Record);
    TDSPDelay* e = DelayEngine(Record.Voice);
    // The base class has already handled the record; for a voice without an engine nothing more is
    // done.
    if (!e) return;
    const float value = Record.Value;
    // The cases are port indexes and must agree with the constructors. Input 0, the audio, falls
    // through to the default and is not passed on here.
    switch (Record.Input) {
    case 1:
        e->SetDelay(value);
        break;
    case 2:
        e->SetFeedback(value);
        break;
    // Input 3 has two meanings, and Input3IsDamping() decides here just as it does in
    // UpdateEngineFlags. Both places must use the same test, or a pushed value and a live one
    // would drive different parameters.
    case 3:
        if (Input3IsDamping())
            e->SetDamping(value);
        else
            e->SetPitch(value);
        break;
    case 4:
        e->SetFMOffset(value);
        break;
    case 5:
        e->SetProbability(value);
        break;
    default:
        break;
    }
}

void TSPDelay::AssignOldProperties(const std::vector<TSPOldProperty>& P)
{
    // The float is limited before the cast, because converting a value outside the int32_t range
    // is undefined. A stored 5e9 becomes 1e9, which fits, and ClampMaxDelay then applies the real
    // limits.
    if (P.size() > 0) MaxDelay = spm::ClampMaxDelay(int32_t(std::clamp(P[0].Value, -1e9f, 1e9f)));
    // Any value other than zero becomes 1, so 0.5 counts as set.
    if (P.size() > 1) TimeUnit = uint8_t(P[1].Value != 0.0f ? 1 : 0);
    if (P.size() > 2) Interpolate = P[2].Value != 0.0f ? 1 : 0;
    if (P.size() > 3) Loop = P[3].Value != 0.0f ? 1 : 0;
}

void TSPDelay::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    TSPAlwaysCritical::ReadDataFromStream(Stream, Version);
    // Older streams lack these four fields, so they keep what the constructor or
    // AssignOldProperties gave them.
    if (!spm::VersionAtLeast(Version, "1.63")) return;
    // Everything is read before anything is kept: a short record changes nothing.
    const StoredLength length = ReadStoredLength(Stream);
    const uint8_t interpolate = ReadByte(Stream);
    const uint8_t loop = ReadByte(Stream);
    // Only the fields change here; existing engines notice nothing until the settings are applied
    // or the engines are made again.
    MaxDelay = length.MaxDelay;
    TimeUnit = length.TimeUnit;
    Interpolate = interpolate;
    Loop = loop;
}

void TSPDelay::WriteDataToStream(TStream& Stream)
{
    TSPAlwaysCritical::WriteDataToStream(Stream);
    // Must mirror ReadDataFromStream: a 32-bit length, then unit, interpolation and loop as one
    // byte each.
    WriteInt32(Stream, MaxDelay);
    WriteByte(Stream, TimeUnit);
    WriteByte(Stream, Interpolate);
    WriteByte(Stream, Loop);
}

TSPCombFilter2Base::TSPCombFilter2Base()
{
    // A fourth input moves this family into the branch for larger modules in UpdateEngineFlags.
    // Input 3 is damping here, so Input3IsDamping() has to be true for these modules.
    BasePorts(4);
    SetPort(Input(3), "Damp", "Comb filter damping - really a one pole lowpass filter cutoff amount", 8, 0.0f, 1.0f,
            0.75f, 0.01f);
}

// ---- the members ----

TSPIntegerDelay::TSPIntegerDelay()
{
    TimeOnlyPorts(*this, "Input Signal to be delayed", "Dly", "Delay of signal in milliseconds");
    SetTexts("Delay", 1137, "Delay line that can looped or not , and interpolated or not .");
    ModuleType = 95;
}

// Loop picks the family and Interpolate the fractional member of it: Loop 0 with Interpolate 1
// gives a TDSPFractionalDelay. The tests are against zero because ReadDataFromStream keeps the
// bytes as they come, so a 2 also counts as set.
std::unique_ptr<TDSPDelay> TSPIntegerDelay::MakeEngine() const
{
    if (Loop != 0) return Choose<TDSPLoopDelay, TDSPFractionalLoopDelay>(Interpolate != 0);
    return Choose<TDSPIntegerDelay, TDSPFractionalDelay>(Interpolate != 0);
}

TSPLoopDelay::TSPLoopDelay()
{
    SetTexts("LoopDelay", 1137, "Looped delay . Suitable for feedback .");
    ModuleType = 171;
}

TSPFractionalDelay::TSPFractionalDelay()
{
    TimeOnlyPorts(*this, "", "T", "");
    SetTexts("DelayFrac", 1143,
             "An interpolated delay - useful for delay times \r\nthat change often - ie phasing,flanging and "
             "waveguides");
    ModuleType = 96;
}

TSPFractionalLoopDelay::TSPFractionalLoopDelay()
{
    SetTexts("LoopDelayFrac", 1137,
             "An interpolated looped delay - useful for delay times that change often - ie phasing,flanging and "
             "waveguides .");
    ModuleType = 172;
}

TSPCombFilter::TSPCombFilter()
{
    SetTexts("Comb", 1138, kCombText);
    ModuleType = 10;
}

std::unique_ptr<TDSPDelay> TSPCombFilter::MakeEngine() const
{
    return Choose<TDSPCombFilter, TDSPCombFilterFrac>(Interpolate != 0);
}

TSPCombFilterFrac::TSPCombFilterFrac()
{
    SetTexts("CombFrac", 1139, kCombFracText);
    ModuleType = 72;
}

// The fractional engine is fixed for this module. Interpolate is still stored with it but has no
// say in the choice.
std::unique_ptr<TDSPDelay> TSPCombFilterFrac::MakeEngine() const { return std::make_unique<TDSPCombFilterFrac>(); }

TSPCombFilter2::TSPCombFilter2()
{
    SetTexts("Comb2", 1274, kCombText);
    ModuleType = 159;
}

std::unique_ptr<TDSPDelay> TSPCombFilter2::MakeEngine() const
{
    return Choose<TDSPCombFilter2, TDSPCombFilter2Frac>(Interpolate != 0);
}

TSPCombFilter2Frac::TSPCombFilter2Frac()
{
    SetTexts("CombFrac2", 1277, kCombFracText);
    ModuleType = 161;
}

std::unique_ptr<TDSPDelay> TSPCombFilter2Frac::MakeEngine() const { return std::make_unique<TDSPCombFilter2Frac>(); }

TSPAllPassFilter::TSPAllPassFilter()
{
    SetTexts("Allpass", 1140, kAllPassText);
    ModuleType = 11;
}

std::unique_ptr<TDSPDelay> TSPAllPassFilter::MakeEngine() const
{
    return Choose<TDSPAllPassFilter, TDSPAllPassFilterFrac>(Interpolate != 0);
}

TSPAllPassFilterFrac::TSPAllPassFilterFrac()
{
    SetTexts("AllpassFrac", 1141, kAllPassFracText);
    ModuleType = 73;
}

std::unique_ptr<TDSPDelay> TSPAllPassFilterFrac::MakeEngine() const
{
    return std::make_unique<TDSPAllPassFilterFrac>();
}

TSPAllPassFilter2::TSPAllPassFilter2()
{
    SetTexts("Allpass2", 1275, kAllPassText);
    ModuleType = 158;
}

std::unique_ptr<TDSPDelay> TSPAllPassFilter2::MakeEngine() const
{
    return Choose<TDSPAllPassFilter2, TDSPAllPassFilter2Frac>(Interpolate != 0);
}

TSPAllPassFilter2Frac::TSPAllPassFilter2Frac()
{
    SetTexts("AllpassFrac2", 1276, kAllPassFracText);
    ModuleType = 160;
}

std::unique_ptr<TDSPDelay> TSPAllPassFilter2Frac::MakeEngine() const
{
    return std::make_unique<TDSPAllPassFilter2Frac>();
}

TSPWaveGuideDelay::TSPWaveGuideDelay()
{
    // Four inputs replace the base class's three. With no input 4 or 5, the live routine for this
    // module is kPitch or kDamp, never kFull.
    WaveguidePorts(*this, 4, false, kDelayedSignal);
    SetTexts("Waveguide", 1144, kWaveguideText);
    ModuleType = 101;
}

std::unique_ptr<TDSPDelay> TSPWaveGuideDelay::MakeEngine() const { return std::make_unique<TDSPWaveguideDelay>(); }

TSPWaveGuideDelayFM1::TSPWaveGuideDelayFM1()
{
    // The fifth input is the modulation at index 4; there is no probability input, so a query for
    // index 5 yields false.
    WaveguidePorts(*this, 5, false, kGuidedSignal);
    ModulationPort(Input(4));
    SetTexts("FMWaveguide", 1145,
             "A delay for waveguides with adjustable pitch . \r\nThe length is useful for creating different tones "
             ". \r\nUse the modulation input to modulate the offset position .");
    ModuleType = 103;
}

std::unique_ptr<TDSPDelay> TSPWaveGuideDelayFM1::MakeEngine() const
{
    return std::make_unique<TDSPWaveGuideDelayFM1>();
}

TSPWaveGuideDelay2::TSPWaveGuideDelay2()
{
    WaveguidePorts(*this, 6, false, kGuidedSignal);
    // This port holds the place of the modulation input, so that the probability keeps index 5,
    // where NonCriticalInputChanged expects it.
    SetPort(Input(4), "N/A", "Do not use", 8, 0.0f, 1.0f, 0.75f, 0.01f);
    ProbabilityPort(Input(5), "R<P");
    // The joined text is a temporary that ends with this statement, so SetTexts must not hold on
    // to the pointer.
    SetTexts("Waveguide2", 1146,
             (std::string(kWaveguideText) +
              " \r\nThe probability factor determines the chances that \r\nthe delayline gets filtered.")
                 .c_str());
    ModuleType = 102;
}

std::unique_ptr<TDSPDelay> TSPWaveGuideDelay2::MakeEngine() const { return std::make_unique<TDSPWaveGuideDelay2>(); }

TSPWaveGuideDelayFM2::TSPWaveGuideDelayFM2()
{
    WaveguidePorts(*this, 6, true, kGuidedSignal);
    ModulationPort(Input(4));
    ProbabilityPort(Input(5), "R>P");
    SetTexts("FMWaveguide2", 1147, (std::string(kWaveguideText) + kModulatedText).c_str());
    ModuleType = 104;
}

std::unique_ptr<TDSPDelay> TSPWaveGuideDelayFM2::MakeEngine() const
{
    return std::make_unique<TDSPWaveGuideDelayFM2>();
}

// ---- Schroeder reverb ----

TSPSchroederReverb::TSPSchroederReverb()
{
    struct Line {
        const char* Delay;
        const char* DelayText;
        float DelayDefault;
        const char* Feedback;
        const char* FeedbackText;
        float FeedbackDefault;
    };
    // The order is a contract: four combs, then two allpasses, as in the engine list of
    // NonCriticalInputChanged. Swapping rows would put the texts and defaults on the wrong line.
    static constexpr Line kLines[] = {
        {"Delay1", "Delay of signal for comb1 in milliseconds", 12.0f, "Feedback1", "Feedback amount for Comb1", 0.25f},
        {"Delay2", "Delay of signal for comb2 in milliseconds", 111.0f, "Feedback2", "Feedback amount for Comb2",
         0.15f},
        {"Delay3", "Delay of signal for comb3 in milliseconds", 88.0f, "Feedback3", "Feedback amount for Comb3", 0.2f},
        {"Delay4", "Delay of signal for comb4 in milliseconds", 55.0f, "Feedback4", "Feedback amount for Comb4", 0.3f},
        {"Delay5", "Delay of signal for Allpass1 in milliseconds", 89.0f, "Feedback5", "Feedback amount for Allpass1",
         0.12f},
        {"Delay6", "Delay of signal for allpass2 in milliseconds", 56.0f, "Feedback6", "Feedback amount for Allpass2",
         0.26f},
    };
    SetPortCounts(13, 1);
    Input(0).Label = "In";
    Input(0).Description = "Audio Input Signal to be reverberated";
    // Line i owns two neighbouring inputs, delay on the odd one and feedback on the even one after
    // it. For i = 4, Allpass1, these are inputs 9 and 10.
    for (int16_t i = 0; i < 6; ++i) {
        const Line& l = kLines[i];
        SetPort(Input(int16_t(1 + 2 * i)), l.Delay, l.DelayText, 40, 1.0f, 1024.0f, l.DelayDefault, 1.0f);
        // The range ends just below 1, the gain at which a feedback loop stops dying away.
        SetPort(Input(int16_t(2 + 2 * i)), l.Feedback, l.FeedbackText, 8, 0.0f, 0.9999f, l.FeedbackDefault, 0.01f);
    }
    Output(0).Label = "O";
    Output(0).Description = "Schroeder Reverb Output - A reverberated signal";
    Name = "SchroederReverb";
    Caption = Name;
    HelpContext = 1142;
    Description = "Four comb filters in parallel onto two allpass filters in series";
    ModuleType = kSchroederType;
    MultiVoice = true;
    MultiVoiceToggleAllowed = true;
}

void TSPSchroederReverb::EnginesCreated()
{
    TSPAlwaysCritical::EnginesCreated();
    ApplyMaxDelay();
    ApplyTimeUnit();
}

void TSPSchroederReverb::ApplyMaxDelay()
{
    MaxDelay = spm::ClampMaxDelay(MaxDelay);
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPSchroederReverb* e = ReverbEngine(v)) e->SetMaxDelayAll(MaxDelay);
}

void TSPSchroederReverb::ApplyTimeUnit()
{
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPSchroederReverb* e = ReverbEngine(v)) {
            // As with the single delays, the unit comes before the times. All six lines are then
            // given their own setting again, except those where it is negative.
            e->SetTimeUnitAll(TimeUnit);
            // Combs and allpasses have different types, so each pointer is cast to the common base
            // to give the list one element type. The lines themselves are not tested for null.
            for (TDSPDelay* line :
                 {static_cast<TDSPDelay*>(e->Comb1.get()), static_cast<TDSPDelay*>(e->Comb2.get()),
                  static_cast<TDSPDelay*>(e->Comb3.get()), static_cast<TDSPDelay*>(e->Comb4.get()),
                  static_cast<TDSPDelay*>(e->AllPass1.get()), static_cast<TDSPDelay*>(e->AllPass2.get())})
                if (line->DelaySetting >= 0.0f) line->SetDelay(line->DelaySetting);
        }
}

void TSPSchroederReverb::UpdateEngineFlags()
{
    TSPAlwaysCritical::UpdateEngineFlags();
    // Unlike InputLive, this does not check the index; the loop below stays within the 13 inputs
    // made by the constructor.
    auto live = [this](int16_t i) { return Inputs[size_t(i)].Connected && Inputs[size_t(i)].LiveCritical; };
    bool delays = false;
    bool feedbacks = false;
    // The conditional yields one of the two flags as a target, so odd inputs collect in delays and
    // even ones in feedbacks. A live input 9 sets delays.
    for (int16_t i = 1; i < 13; ++i)
        ((i % 2) != 0 ? delays : feedbacks) |= live(i);
    TDSPRoutine::Code block = [](TDSPControl& S) { S.ProcessInputBuffer(); };
    TDSPRoutine::Code sample = [](TDSPControl& S) { S.ProcessInputSample(); };
    // A live delay takes the full update whether or not a feedback is live too; the feedback
    // update is used only when no delay is live.
    if (delays) {
        block = &RunReverb<&TDSPSchroederReverb::BlockFullUpdate>;
        sample = &RunReverb<&TDSPSchroederReverb::SampleFullUpdate>;
    } else if (feedbacks) {
        block = &RunReverb<&TDSPSchroederReverb::BlockFeedbackUpdate>;
        sample = &RunReverb<&TDSPSchroederReverb::SampleFeedbackUpdate>;
    }
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPSchroederReverb* e = ReverbEngine(v)) {
            e->BlockRoutine = {block, e};
            e->SampleRoutine = {sample, e};
        }
}

void TSPSchroederReverb::NonCriticalInputChanged(TSPPushRecord& Record)
{
    TSPBAse::NonCriticalInputChanged(Record);
    TDSPSchroederReverb* e = ReverbEngine(Record.Voice);
    // The range test has to come before the table lookup, since input 0 and anything above 12 has
    // no line.
    if (!e || Record.Input < 1 || Record.Input > 12) return;
    TDSPDelay* lines[] = {e->Comb1.get(), e->Comb2.get(),    e->Comb3.get(),
                          e->Comb4.get(), e->AllPass1.get(), e->AllPass2.get()};
    // Inputs 9 and 10 both give index 4, AllPass1; the parity then tells delay from feedback.
    TDSPDelay& line = *lines[(Record.Input - 1) / 2];
    if ((Record.Input % 2) != 0)
        line.SetDelay(Record.Value);
    else
        line.SetFeedback(Record.Value);
}

void TSPSchroederReverb::AssignOldProperties(const std::vector<TSPOldProperty>& P)
{
    if (P.size() > 0) MaxDelay = spm::ClampMaxDelay(int32_t(std::clamp(P[0].Value, -1e9f, 1e9f)));
    if (P.size() > 1) TimeUnit = uint8_t(P[1].Value != 0.0f ? 1 : 0);
}

void TSPSchroederReverb::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    TSPAlwaysCritical::ReadDataFromStream(Stream, Version);
    if (!spm::VersionAtLeast(Version, "1.63")) return;
    // Both values have been read by the time either field is changed.
    const StoredLength length = ReadStoredLength(Stream);
    MaxDelay = length.MaxDelay;
    TimeUnit = length.TimeUnit;
}

void TSPSchroederReverb::WriteDataToStream(TStream& Stream)
{
    TSPAlwaysCritical::WriteDataToStream(Stream);
    // The layout begins like that of TSPDelay, length then unit, which is what lets
    // ReadStoredLength serve both.
    WriteInt32(Stream, MaxDelay);
    WriteByte(Stream, TimeUnit);
}

// ---- multi-filter ----

TSPMultiFilter::TSPMultiFilter()
{
    SetPortCounts(5, 1);
    SetPort(Input(0), "In", "Audio to be filtered", 8, -255.0f, 255.0f, 0.0f, 1.0f, "Audio In");
    SetPort(Input(1), "Type", "Valid range is 0 thru 50", 39, 0.0f, 50.0f, 0.0f, 1.0f, "Filter Type");
    SetPort(Input(2), "FC",
            "Filter Cutoff frequency in hertz . The meaning of this changes for different filter types , and is not "
            "accurate for all filter types",
            8, 0.0f, 22000.0f, 4000.0f, 1.0f, "Cutoff");
    SetPort(Input(3), "Q",
            "Resonance amount that will be applied to the filter process , not used for some filters . Valid range "
            "is 0 thru 1",
            8, 0.0f, 1.0f, 0.0f, 0.01f, "Resonance");
    SetPort(Input(4), "B",
            "Bandwidth applied to filter process . Not used for some filters . Valid range is 0 thru 1 .", 8, 0.0f,
            1.0f, 0.5f, 0.01f, "Bandwidth");
    Output(0).Label = "Out";
    Output(0).Name = "Multi-Filter1 Output";
    Output(0).Description = "Output of multi-filter1 , audio filtered to input settings";
    Name = "MultiFilter";
    Caption = Name;
    Description = "Different types of filters selectable by changing the filter type input";
    ModuleType = kMultiFilterType;
    MultiVoice = true;
    MultiVoiceToggleAllowed = true;
}

// The common way into the engine for pushed values and for the fixed values of unconnected inputs,
// so both pass the same limits.
void TSPMultiFilter::ApplyInput(TDSPMultiFilter& E, int16_t Index, float Value)
{
    // Fetched anew on each call, so no filter is held across a change of type.
    TDSPFilter& f = E.Filter();
    switch (Index) {
    case 0:
        // The single value and the whole input block are both set, so sample and block processing
        // see the same level.
        f.SetInput(Value);
        f.FillInputBlock(Value);
        break;
    case 1:
        E.SetFilterType(Value);
        break;
    case 2:
        // NaN is tested separately because std::clamp lets it through: its comparisons are all
        // false. A cutoff of 0 becomes 0.001 and one of 30000 becomes 22050.
        f.SetCutoffAndFill(std::isnan(Value) ? 0.001f : std::clamp(Value, 0.001f, 22050.0f));
        break;
    case 3:
        // Both ends of the 0 to 1 port range are pulled in slightly: 1 becomes 0.999 and 0 becomes
        // 0.001.
        f.SetResonance(std::isnan(Value) ? 0.001f : std::clamp(Value, 0.001f, 0.999f));
        break;
    case 4:
        f.SetBandwidth(std::isnan(Value) ? 0.001f : std::clamp(Value, 0.001f, 0.999f));
        break;
    default:
        break;
    }
}

void TSPMultiFilter::ApplyUnconnected(TDSPMultiFilter& E, int16_t Index)
{
    // Not the port defaults: stored designs sound with these.
    static constexpr float kUnconnected[] = {0.0f, 6.0f, 1024.0f, 0.00001f, 0.5f};
    // The limits of ApplyInput still apply, so the 0.00001 for resonance reaches the filter as
    // 0.001. An index outside the table is ignored.
    if (Index >= 0 && Index < 5) ApplyInput(E, Index, kUnconnected[Index]);
}

void TSPMultiFilter::ConfigureEngine(int16_t Voice)
{
    TDSPMultiFilter* e = FilterEngine(Voice);
    if (!e) return;
    // Connected inputs are left alone. Going up by index sets the type at 1 before cutoff,
    // resonance and bandwidth, so these go to the filter in use after the type was set.
    for (int16_t i = 0; i < InputCount(); ++i)
        if (Input(i).Connections.empty()) ApplyUnconnected(*e, i);
}

void TSPMultiFilter::NonCriticalInputChanged(TSPPushRecord& Record)
{
    TSPBAse::NonCriticalInputChanged(Record);
    if (TDSPMultiFilter* e = FilterEngine(Record.Voice)) ApplyInput(*e, Record.Input, Record.Value);
}

void TSPMultiFilter::ResetInputValue(int16_t Index)
{
    // The base class resets first, so that the values for unconnected inputs are the last to reach
    // the engines of all voices.
    TSPMultiFilterBase::ResetInputValue(Index);
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPMultiFilter* e = FilterEngine(v)) ApplyUnconnected(*e, Index);
}

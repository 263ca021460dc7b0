/*
 * Delays a signal by one sample and, when given a loop list, drives that whole feedback loop
 * sample by sample. The engine has a sample routine, which runs as one entry of a loop, and a
 * block routine, which is either a plain delay or a loop runner chosen by SetLoop. OutputValue
 * holds the sample carried between plain blocks, while ReadPointer tells the sample routine where
 * its next output lies. The module around it keeps the start value, the reset on new notes and the
 * denormal setting, and passes them to the engines of its voices.
 */
#include "spmodules/one_sample_delay.h"

#include <charconv>
#include <cstring>

#include "dsp/design_voices.h"
#include "foundation/signal_blocks.h"
#include "foundation/stream_helpers.h"
#include "foundation/text_conversions.h"

namespace {

constexpr int32_t kHelpContext = 1148;

// The shortest text that reads back as the same float.
std::string FloatText(float Value)
{
    // The shortest form of a float fits well within 32 characters. to_chars writes no terminating
    // zero, so the string is built from the returned end.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, Value);
    return std::string(buf, r.ptr);
}

} // namespace

// ---- engine ----

TDSPOneSampleDelay::TDSPOneSampleDelay()
{
    ReadPointer = &OutputValue;
    SampleRoutine = {&PlainStep, this};
    BlockRoutine = {&PlainBlockDelay, this};
}

void TDSPOneSampleDelay::SetInfo(TDSPRateInfo& Record)
{
    TDSPControl::SetInfo(Record);
    // The pointer may still aim into an input block filled under the old settings, so it returns
    // to the engine's own value.
    ReadPointer = &OutputValue;
    LastBlockLength = -1;
}

void TDSPOneSampleDelay::ResetLoop(float Value)
{
    OutputValue = Value;
    ReadPointer = &OutputValue;
    LastBlockLength = -1;
    // There may be no output block yet. The block is cleared to zero, not to Value; Value appears
    // with the first sample step.
    if (OutputBlock) FillBlock(OutputBlock, 0.0f);
}

// Only the sample routine changes; the plain block delay adds no offsets. Lists already taken by
// SetLoop hold their own copies of routines and are not altered here.
void TDSPOneSampleDelay::UseUndenormalize(bool On) { SampleRoutine = {On ? &UndenormalizedStep : &PlainStep, this}; }

void TDSPOneSampleDelay::PlainStep(TDSPControl& Self)
{
    auto& d = static_cast<TDSPOneSampleDelay&>(Self);
    const int32_t s = CurrentSampleIndex;
    // Only the address of the current input sample is kept, as the rest of the loop has yet to
    // compute it. At s = 0 the output is the start value and the pointer moves to input[0]; the
    // loop then fills input[0], and s = 1 puts it out. Across blocks the pointer aims at the last
    // sample, which is read before the loop overwrites it, so this entry must run first.
    d.OutputBlock[s] = *d.ReadPointer;
    d.ReadPointer = &d.Inputs[0][s];
}

void TDSPOneSampleDelay::UndenormalizedStep(TDSPControl& Self)
{
    auto& d = static_cast<TDSPOneSampleDelay&>(Self);
    const int32_t s = CurrentSampleIndex;
    // The tiny offset keeps a decaying feedback signal from sinking into denormal numbers, which
    // many processors handle slowly.
    d.OutputBlock[s] = *d.ReadPointer + DenormalTable[s];
    d.ReadPointer = &d.Inputs[0][s];
}

void TDSPOneSampleDelay::PlainBlockDelay(TDSPControl& Self)
{
    const float* in = Self.Inputs[0];
    float* out = Self.OutputBlock;
    float held = Self.OutputValue;
    const int32_t n = Self.RenderBlockLength();
    // With 0 held and input 1, 2, 3 the output is 0, 1, 2 and 3 is kept for the next block. Output
    // is written before the input is read, so the two blocks must not be the same memory.
    for (int32_t i = 0; i < n; ++i) {
        out[i] = held;
        held = in[i];
    }
    Self.OutputValue = held;
}

void TDSPOneSampleDelay::RunLoop(TDSPControl& Self)
{
    auto& d = static_cast<TDSPOneSampleDelay&>(Self);
    const int32_t n = d.RenderBlockLength();
    const TRTProcEntry* first = d.LoopList.data();
    const TRTProcEntry* last = first + d.LoopList.size();
    // Samples form the outer loop, so every routine has finished sample s before any starts s + 1;
    // running whole blocks per routine would break the feedback. The routines find their position
    // through the shared CurrentSampleIndex, an int16_t, which limits the block length.
    for (int32_t s = 0; s < n; ++s) {
        CurrentSampleIndex = int16_t(s);
        for (const TRTProcEntry* e = first; e != last; ++e)
            e->Routine();
    }
    d.LastBlockLength = n;
}

// Short loops call their cached routines directly: no list walk per sample.
template <int N> void TDSPOneSampleDelay::RunCachedLoop(TDSPControl& Self)
{
    auto& d = static_cast<TDSPOneSampleDelay&>(Self);
    const int32_t n = d.RenderBlockLength();
    TDSPRoutine r[N];
    for (int k = 0; k < N; ++k)
        r[k] = d.Cached[size_t(k)];
    for (int32_t s = 0; s < n; ++s) {
        CurrentSampleIndex = int16_t(s);
        for (int k = 0; k < N; ++k)
            r[k].Run(*r[k].Self);
    }
    d.LastBlockLength = n;
}

void TDSPOneSampleDelay::SetLoop(const TRTProcsList& List)
{
    LoopList = List;
    LoopLength = int16_t(List.size());
    // Cleared first so that a shorter loop keeps no routines of a longer one. Beyond five entries
    // the surplus is not cached, and the default case below walks LoopList instead.
    Cached = {};
    for (size_t k = 0; k < Cached.size() && k < List.size(); ++k)
        Cached[k] = List[k].Routine;
    ReadPointer = &OutputValue;
    switch (LoopLength) {
    case 1:
        BlockRoutine = {&RunCachedLoop<1>, this};
        break;
    case 2:
        BlockRoutine = {&RunCachedLoop<2>, this};
        break;
    case 3:
        BlockRoutine = {&RunCachedLoop<3>, this};
        break;
    case 4:
        BlockRoutine = {&RunCachedLoop<4>, this};
        break;
    case 5:
        BlockRoutine = {&RunCachedLoop<5>, this};
        break;
    default:
        BlockRoutine = {&RunLoop, this};
        break;
    }
}

void TDSPOneSampleDelay::UsePlainLoopRunner() { BlockRoutine = {&RunLoop, this}; }

void TDSPOneSampleDelay::UsePlainDelay()
{
    LoopList.clear();
    LoopLength = 0;
    BlockRoutine = {&PlainBlockDelay, this};
}

// ---- module ----

TSPOneSampleDelay::TSPOneSampleDelay()
{
    SetPortCounts(1, 1);
    TSPIOPort& in = Input(0);
    in.Name = "In";
    in.Label = "I";
    in.Minimum = -255.0f;
    in.Maximum = 255.0f;
    in.Default = 0.0f;
    in.ValueKind = 8;
    in.Step = 0.1f;
    TSPIOPort& out = Output(0);
    out.Name = "Out";
    out.Label = "O";
    out.Description = "input(t-1)";
    out.Display1 = 1;
    Name = "One Sample Delay";
    Caption = "Z^-1";
    Description = "Delays a signal by one sample . Place in feedback loops between the feedback input and "
                  "corresponding output for one sample feedback .";
    HelpContext = kHelpContext;
    ModuleType = kOneSampleDelayType;
}

void TSPOneSampleDelay::CreateEngine(int16_t Voice) { Engines[size_t(Voice)] = std::make_unique<TDSPOneSampleDelay>(); }

TDSPOneSampleDelay* TSPOneSampleDelay::DelayEngine(int16_t Voice) const
{
    return static_cast<TDSPOneSampleDelay*>(Engine(Voice));
}

void TSPOneSampleDelay::ResetEngine(TDSPOneSampleDelay& E) const { E.ResetLoop(InitialValue); }

void TSPOneSampleDelay::EnginesCreated()
{
    TSignalProcessor::EnginesCreated();
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPOneSampleDelay* e = DelayEngine(v)) ResetEngine(*e);
}

void TSPOneSampleDelay::UpdateEngineFlags()
{
    TSignalProcessor::UpdateEngineFlags();
    // Every mode but "None" adds the shared tiny offsets; the modes differ only in files.
    const bool undenormalize = UndenormalizeMode != int16_t(TUndenormalizeMode::None);
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPOneSampleDelay* e = DelayEngine(v)) e->UseUndenormalize(undenormalize);
}

void TSPOneSampleDelay::NonCriticalUpdate()
{
    if (!ResetForNoteOn || !VoiceManager) return;
    for (int16_t v = 0; v < VoiceCount; ++v) {
        const TSPVoice* voice = VoiceManager->Voices[size_t(v)].get();
        TDSPOneSampleDelay* e = DelayEngine(v);
        // A held voice of age 0 counts as newly started, and only its engine is reset; the other
        // voices keep their feedback.
        if (voice && e && voice->Status == kVoiceHeld && voice->Age == 0) ResetEngine(*e);
    }
}

void TSPOneSampleDelay::SetInfo(TDSPRateInfo& Record)
{
    TSignalProcessor::SetInfo(Record);
    NonCriticalUpdate();
}

void TSPOneSampleDelay::SetInitialValueText(const std::string& Text)
{
    // The text is kept as given and the number derived from it, since files store the text.
    InitialValueText = Text;
    InitialValue = SafeStrToFloat(Text);
}

void TSPOneSampleDelay::AssignOldProperties(const std::vector<TSPOldProperty>& Properties)
{
    if (Properties.size() > 0) {
        InitialValue = Properties[0].Value;
        // The text is rebuilt from the number so that both agree: 0.1f becomes "0.1".
        InitialValueText = FloatText(InitialValue);
    }
    if (Properties.size() > 1) ResetForNoteOn = Properties[1].Value != 0.0f;
    if (Properties.size() > 2) UndenormalizeMode = int16_t(Properties[2].Value);
}

void TSPOneSampleDelay::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    TSignalProcessor::ReadDataFromStream(Stream, Version);
    if (!spm::VersionAtLeast(Version, "1.63")) return;
    // Everything is read before anything is kept: a short record changes nothing.
    float value = 0.0f;
    std::string text;
    // From 1.72 on the record holds the text; from 1.63 until then it holds a float, from which
    // the text is made.
    if (spm::VersionAtLeast(Version, "1.72")) {
        text = ReadShortStr(Stream);
        value = SafeStrToFloat(text);
    } else {
        value = ReadFloat(Stream);
        text = FloatText(value);
    }
    const bool reset = ReadByte(Stream) != 0;
    const int16_t mode = ReadInt16(Stream);
    InitialValue = value;
    InitialValueText = text;
    ResetForNoteOn = reset;
    UndenormalizeMode = mode;
}

void TSPOneSampleDelay::WriteDataToStream(TStream& Stream)
{
    TSignalProcessor::WriteDataToStream(Stream);
    // The number itself is not written, as reading derives it from the text. The order must match
    // ReadDataFromStream: text, reset flag, mode.
    WriteShortStr(Stream, InitialValueText);
    WriteByte(Stream, ResetForNoteOn ? 1 : 0);
    WriteInt16(Stream, UndenormalizeMode);
}

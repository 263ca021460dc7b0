/*
 * Converts audio between interleaved stereo blocks and separate left and right channels at both
 * ends of a design. The output side interleaves two input pointers, which start on silence, into a
 * stereo block and reports whether it holds sound. The input side sums the stereo blocks of its
 * sources at their levels into one block, then splits that in two or hands it out by sample or by
 * block. A mixing pass starts with ClearBlock or TakeSource, adds further sources with MixSource,
 * and only then runs the routine that deinterleaves. Both sides take their block length from Info
 * in BuffersChanged, so a new length counts only after that call.
 */
#include "spmodules/channel_modules.h"

#include <algorithm>
#include <cstring>

#include "dsp/float4.h"
#include "dsp/owned_block.h"
#include "foundation/hot_code.h"
#include "foundation/signal_blocks.h"

namespace {

constexpr int32_t kOutputHelpContext = 1199;
constexpr int32_t kInputHelpContext = 1198;

struct PortText {
    const char* Name;
    const char* Label;
    const char* Description;
};

void Describe(TSPIOPort& Port, const PortText& Text)
{
    Port.Name = Text.Name;
    Port.Label = Text.Label;
    Port.Description = Text.Description;
}

constexpr PortText kOutputInputs[] = {
    {"Left In", "L", "Left Channel Input which will become the left channel output of the plugin output channel"},
    {"Right In", "R", "Right Channel Input which will become the right channel output of the plugin output channel"},
};
constexpr PortText kOutputOutput = {"Audio Out", "O", "Plugin Stereo Output"};
constexpr PortText kInputInput = {"Audio In", "In", "Plugin Stereo Input"};
constexpr PortText kInputOutputs[] = {
    {"Audio Out Left", "L", "Left Channel Out - The left channel of the plugin input channel"},
    {"Audio Out Right", "R", "Right Channel Out - The right channel of the plugin input channel"},
};

// Out must hold 2 * Frames floats and must not overlap the inputs: two frames come out as L0 R0 L1
// R1.
void InterleavePair(float* Out, const float* Left, const float* Right, int32_t Frames)
{
    for (int32_t i = 0; i < Frames; ++i) {
        Out[2 * i] = Left[i];
        Out[2 * i + 1] = Right[i];
    }
}

// The casts here and below are unchecked. They hold because each class builds its routine node
// from its own object and the matching function.
void RunInterleave(TSPBAse& Self) { static_cast<TOutPutChannelSum&>(Self).Interleave(); }
void RunDeinterleave(TSPBAse& Self) { static_cast<TInputChannelSum&>(Self).Deinterleave(); }
int32_t InputSampleOf(TSPBAse& Self, TSPSampleRequest& Request) { return Self.GetOutputSample(Request); }

} // namespace

// ---- output channel ----

TOutPutChannelSum::TOutPutChannelSum() : FLeft(SilenceBuffer), FRight(SilenceBuffer), FRoutine(*this, &RunInterleave)
{
    OwnsEngines = false;
    // Comes before the Describe calls, which take references to ports 0 and 1.
    SetPortCounts(2, 1);
    Describe(Input(0), kOutputInputs[0]);
    Describe(Input(1), kOutputInputs[1]);
    Describe(Output(0), kOutputOutput);
    Output(0).Visible = false;
    Name = "Stereo Output Channel";
    Caption = "Out";
    Description = "Plugin Stereo Output Channel";
    HelpContext = kOutputHelpContext;
    ModuleType = kOutputChannelType;
    // Called from a constructor, this runs this class's own version, so the blocks exist before
    // anyone asks for the stereo block.
    BuffersChanged();
}

void TOutPutChannelSum::BuffersChanged()
{
    // Render loops stop at FLength, so a rate record changed in place cannot make them run
    // past these blocks before they are reallocated.
    FLength = Info->BlockLength;
    // Room for a millisecond too: cards render one millisecond into the stereo block.
    const int32_t frames = dsp::OwnBlockSamples(*Info);
    FStereo.Allocate(2 * frames + kBlockSpareSamples);
    // The work blocks hold one channel of one block each and serve only PullBlock.
    FWorkLeft.Allocate(FLength);
    FWorkRight.Allocate(FLength);
}

void TOutPutChannelSum::SetInputPointer(const float* Pointer, int16_t Input, int16_t Voice)
{
    // Only voice 0 feeds the channel. A null pointer is ignored and the former one stays, so the
    // interleave loop always has something to read.
    if (Voice != 0 || !Pointer) return;
    if (Input == 0) FLeft = Pointer;
    if (Input == 1) FRight = Pointer;
}

bool TOutPutChannelSum::GetProcessMethod(TDSPRoutine& Method, int16_t Voice)
{
    // Voice is not looked at: every voice gets the same routine, which interleaves the whole
    // channel.
    Method = FRoutine.Routine();
    return true;
}

TLV_HOT void TOutPutChannelSum::Interleave()
{
    // With Planar set the stereo block keeps its former content, which is why AnyNonZero then
    // tests the two inputs instead.
    if (!Planar) InterleavePair(FStereo.Data(), FLeft, FRight, FLength);
}

TLV_HOT bool TOutPutChannelSum::AnyNonZero() const
{
    // -0.0 == 0.0, so negative zero counts as silence too.
    const auto any = [](const float* p, int32_t n) { return std::any_of(p, p + n, [](float v) { return v != 0.0f; }); };
    // Only the 2 * FLength samples of the current block count; the spare ones behind them are
    // ignored.
    return Planar ? any(FLeft, FLength) || any(FRight, FLength) : any(FStereo.Data(), 2 * FLength);
}

TLV_HOT bool TOutPutChannelSum::RunProcessList()
{
    // The base run comes first, so the test below sees this block's samples and not the previous
    // ones.
    TSPBAse::RunProcessList();
    return AnyNonZero();
}

void TOutPutChannelSum::CopyStereoOutput(float* Destination) const
{
    // Copies the spare samples too, so Destination needs room for StereoLength() floats, not just
    // 2 * FLength.
    std::memcpy(Destination, FStereo.Data(), size_t(FStereo.Samples()) * sizeof(float));
}

void TOutPutChannelSum::ScaleOutput()
{
    // The factor 2 makes the centre neutral: Volume 1 and Pan 0.5 give 1.0 on both sides, while
    // Pan 0.25 gives 1.5 left and 0.5 right. The block is scaled in place, so a second call on the
    // same block scales it again.
    const float left = 2.0f * Volume * (1.0f - Pan);
    const float right = 2.0f * Volume * Pan;
    float* p = FStereo.Data();
    for (int32_t i = 0; i < FLength; ++i) {
        p[2 * i] *= left;
        p[2 * i + 1] *= right;
    }
}

// Fetches the block through the input ports' block getters instead of the FLeft and FRight
// pointers.
bool TOutPutChannelSum::PullBlock()
{
    float* work[2] = {FWorkLeft.Data(), FWorkRight.Data()};
    for (int k = 0; k < 2; ++k) {
        // Zeroed first, so an input that is skipped below comes out as silence. Both work blocks
        // have the same length, so the left one's count serves for both.
        std::memset(work[k], 0, size_t(FWorkLeft.Samples()) * sizeof(float));
        const TSPIOPort& in = Inputs[size_t(k)];
        // Only an input with exactly one connection is pulled; none or several leave its channel
        // silent.
        if (in.Connections.size() != 1) continue;
        // The port number has to belong to the module that answers, so a resolved module goes with
        // its resolved port.
        TSPBlockRequest r{work[k],
                          in.Connections.front().ResolvedModule ? in.Connections.front().ResolvedPort
                                                                : in.Connections.front().Port,
                          0};
        in.BlockGetter(r);
    }
    InterleavePair(FStereo.Data(), work[0], work[1], FLength);
    return AnyNonZero();
}

bool TOutPutChannelSum::GetCriticalSource(TSPBAse*& Module, int16_t Input, int16_t Voice)
{
    // Module is left untouched when the channel is inactive or has no such input.
    if (!Active || Input < 0 || Input >= InputCount()) return false;
    Module = this;
    return true;
}

void TOutPutChannelSum::SetValueGetter()
{
    // The unary plus turns each lambda into a plain function pointer, giving both branches of the
    // choice one common type.
    FStoredMethod1 = {LoopHit ? +[](TSPBAse& Self, TSPSampleRequest& R) -> int32_t {
        Self.GetOutputValue(R);
        return 0;
    }
                              : +[](TSPBAse& Self, TSPSampleRequest& R) -> int32_t {
                                    Self.NullValueGetter(R);
                                    return 0;
                                },
                      this};
}

int32_t TOutPutChannelSum::Notify(spm::DesignLevel* DesignLevel, int32_t Code, int32_t A1, int32_t A2, int32_t A3)
{
    const int32_t r = TIOChannelSum::Notify(DesignLevel, Code, A1, A2, A3);
    // Drops both input pointers after the base class has handled the code, so later blocks read
    // silence instead of the former sources' memory.
    if (Code == 27) FLeft = FRight = SilenceBuffer;
    return r;
}

// ---- input channel ----

TInputChannelSum::TInputChannelSum() : FRoutine(*this, &RunDeinterleave)
{
    OwnsEngines = false;
    SetPortCounts(1, 2);
    Describe(Input(0), kInputInput);
    Input(0).Visible = false;
    Describe(Output(0), kInputOutputs[0]);
    Describe(Output(1), kInputOutputs[1]);
    Name = "Stereo Input Channel";
    Caption = "In";
    Description = "Plugin Stereo Input channel";
    HelpContext = kInputHelpContext;
    ModuleType = kInputChannelType;
    VoiceCount = 1;
    // Room for a rack's usual wiring, so adding a wire seldom moves the entries a block reads.
    FSources.reserve(16);
    BuffersChanged();
}

void TInputChannelSum::BuffersChanged()
{
    FLength = Info->BlockLength;
    FInput.Allocate(2 * dsp::OwnBlockSamples(*Info) + kBlockSpareSamples);
    // Counts the new block as written throughout, so the next clear or take zeroes whatever lies
    // past the source.
    FWritten = FInput.Samples();
    AllocOwnBlocks();
}

bool TInputChannelSum::AddSource(TOutPutChannelSum* Source, float Level)
{
    // Level is copied here and stays fixed for this entry. RemoveSource cannot take the entry out,
    // as its Field is null.
    FSources.push_back({Source, Level, nullptr, nullptr});
    return true;
}

bool TInputChannelSum::AddSource(const spm::OutputChannelField* Field, const float* Gain)
{
    FSources.push_back({nullptr, 0.0f, Field, Gain});
    return true;
}

bool TInputChannelSum::RemoveSource(const spm::OutputChannelField* Field)
{
    auto it = std::find_if(FSources.begin(), FSources.end(), [&](const Source& s) { return s.Field == Field; });
    // The null test matters: entries with a fixed channel have a null Field and would match a null
    // argument.
    if (!Field || it == FSources.end()) return false;
    FSources.erase(it);
    return true;
}

TLV_HOT void TInputChannelSum::ClearBlock()
{
    if (FWritten <= 0) return;
    std::memset(FInput.Data(), 0, size_t(std::min(FWritten, FInput.Samples())) * sizeof(float));
    FWritten = 0;
}

TLV_HOT bool TInputChannelSum::SourceBlock(int32_t Index, const float*& Block, int32_t& Length, float& Level) const
{
    if (Index < 0 || Index >= SourceCount()) return false;
    const Source& s = FSources[size_t(Index)];
    // The field is followed anew at each call, so a swapped channel is picked up and an emptied
    // field makes the source fail below.
    const TOutPutChannelSum* channel = s.Field ? s.Field->get() : s.Channel;
    if (!channel) return false;
    Block = channel->StereoBlock();
    // A source's block can be shorter than ours when the two follow different records.
    Length = std::min(2 * FLength, channel->StereoLength());
    Level = s.Gain ? *s.Gain : s.Level;
    return true;
}

// Relies on every sample from FWritten onwards being zero: a mix adds to what is there, and a
// clear touches nothing past that mark.
template <bool Add> void TInputChannelSum::PutSource(int32_t Index)
{
    const float* src = nullptr;
    int32_t n = 0;
    float level = 0;
    if (!SourceBlock(Index, src, n, level)) {
        // A take must still replace the previous block, so a missing source leaves silence; a mix
        // has nothing to add.
        if constexpr (!Add) ClearBlock();
        return;
    }
    float* in = FInput.Data();
    if constexpr (Add) {
        // Never shrinks: mixing 256 samples after 512 keeps the mark at 512, or the next clear
        // would leave the upper half behind.
        FWritten = std::max(FWritten, n);
    } else {
        // What an earlier block wrote past this source's end is zeroed, as the clear would.
        if (const int32_t end = std::min(FWritten, FInput.Samples()); end > n)
            std::memset(in + n, 0, size_t(end - n) * sizeof(float));
        FWritten = n;
    }
    // Four lanes at a time, each sample still one product then one sum, as the scalar tail.
    // Taken, the product is summed onto a zero as the clear and a mix would: a product of -0
    // becomes +0 there too.
    const dsp::Float4 gain = {level, level, level, level};
    const dsp::Float4 zero{};
    int32_t i = 0;
    // With n = 10 this covers samples 0 to 7 and the scalar loop below does 8 and 9.
    for (; i + 4 <= n; i += 4)
        dsp::Store4(in + i, (Add ? dsp::Load4(in + i) : zero) + dsp::Load4(src + i) * gain);
    for (; i < n; ++i)
        in[i] = (Add ? in[i] : 0.0f) + src[i] * level;
}

void TInputChannelSum::MixSource(int32_t Index) { PutSource<true>(Index); }

void TInputChannelSum::TakeSource(int32_t Index) { PutSource<false>(Index); }

void TInputChannelSum::Deinterleave()
{
    float* l = FOwnBlock0.Data();
    float* r = FOwnBlock1.Data();
    const float* in = FInput.Data();
    // Bounded by both lengths, so neither the input block nor the own blocks are overrun.
    const int32_t n = std::min(FLength, OwnBlockLength());
    for (int32_t i = 0; i < n; ++i) {
        l[i] = in[2 * i];
        r[i] = in[2 * i + 1];
    }
}

bool TInputChannelSum::GetProcessMethod(TDSPRoutine& Method, int16_t Voice)
{
    if (Voice != 0) return false;
    Method = FRoutine.Routine();
    return true;
}

bool TInputChannelSum::GetOutputPointer(const float*& Pointer, int16_t Output, int16_t Voice)
{
    // Voice is ignored, so all voices share the two own blocks. Their content is current only once
    // Deinterleave has run for the block.
    const float* p = Output == 0 ? FOwnBlock0.Data() : Output == 1 ? FOwnBlock1.Data() : nullptr;
    if (!p) return false;
    Pointer = p;
    return true;
}

// Reads straight from the interleaved input block, so it does not depend on Deinterleave. Output
// and voice each pick their own read position.
int32_t TInputChannelSum::GetOutputSample(TSPSampleRequest& Request)
{
    // A request out of range returns 0 and leaves Value as it was.
    if (Request.Output < 0 || Request.Output > 1 || Request.Voice < 0 || Request.Voice >= kReadVoices) return 0;
    ReadState& st = FRead[Request.Output][Request.Voice];
    Request.Value = FInput.Data()[st.Position + Request.Output];
    // The position moves on after Readers calls. With Readers at 2, the first call returns 1 and
    // the second returns 0, both with the same sample; with 0 or 1 every call moves on.
    if (++st.Counter >= st.Readers) {
        st.Counter = 0;
        // One frame is two floats, so Position stays even and adding Output picks the channel.
        st.Position += 2;
        // Wraps after one millisecond of stereo samples, or earlier if the next frame would not
        // fit in the block.
        if (st.Position >= Info->StereoMsSamples || st.Position + 1 >= FInput.Samples()) st.Position = 0;
    }
    return st.Counter;
}

void TInputChannelSum::GetOutputBlock(TSPBlockRequest& Request)
{
    // The caller's block must hold FLength floats, as no length is checked here.
    if (!Request.Block || Request.Output < 0 || Request.Output > 1) return;
    const float* in = FInput.Data();
    for (int32_t i = 0; i < FLength; ++i)
        Request.Block[i] = in[2 * i + Request.Output];
}

void TInputChannelSum::GetStoredMethod1(TSPSampleGetter& Method) { Method = {&InputSampleOf, this}; }

bool TInputChannelSum::MarkCriticalInputs(int16_t Output)
{
    Active = !Disabled;
    return !Disabled;
}

bool TInputChannelSum::MarkLive(int16_t Output, bool Region)
{
    Active = Live = !Disabled;
    return !Disabled;
}

void TInputChannelSum::SetVoiceCount(int16_t Count)
{
    // The base call comes first because the loop below goes by VoiceCount. Restarting the read
    // states sends each voice back to the start of the block, and the kReadVoices bound keeps
    // larger counts inside the table.
    TIOChannelSum::SetVoiceCount(Count);
    for (auto& out : FRead)
        for (int16_t v = 0; v < VoiceCount && v < kReadVoices; ++v)
            out[v] = {};
}

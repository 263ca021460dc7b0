#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "dsp/dsp_control.h"

namespace dsp {

// Recursive lines set values this small to 0 so their loops never crawl through denormals.
inline constexpr float kTinyValue = 1e-7f;

inline float FlushTiny(float Value) { return std::fabs(Value) < kTinyValue ? 0.0f : Value; }

// Brings a loop position into [0, Length); one subtraction is the usual case. Positions that are
// not finite (a NaN pitch or offset from a design input) restart the loop.
inline float WrapInto(float Position, float Length)
{
    if (Position >= 0.0f && Position < Length) return Position;
    if (Position >= Length && Position - Length < Length) return Position - Length;
    // A read point just behind the ring start (taps behind the write position): one addition,
    // the same value the remainder below gives.
    if (Position < 0.0f && Position >= -Length) {
        const float wrapped = Position + Length;
        return wrapped < Length ? wrapped : 0.0f;
    }
    if (!std::isfinite(Position)) return 0.0f;
    Position = std::fmod(Position, Length);
    if (Position < 0.0f) Position += Length;
    return Position < Length ? Position : 0.0f;
}

// Linear interpolation inside a loop of Length samples at a position inside it; Entry(I) gives
// the loop's sample I.
template <class EntryAt> float ReadLoopWith(const EntryAt& Entry, float Position, int32_t Length)
{
    const auto k = static_cast<int32_t>(Position);
    const float f = Position - float(k);
    const int32_t next = k + 1 >= Length ? 0 : k + 1;
    return (1.0f - f) * Entry(k) + f * Entry(next);
}

inline float ReadLoop(const float* Samples, float Position, int32_t Length)
{
    return ReadLoopWith([Samples](int32_t I) { return Samples[I]; }, Position, Length);
}

// Which node inputs a block or one-sample routine reads besides the signal.
enum DelayInputs : uint32_t {
    kReadDelay = 1,
    kReadFeedback = 2,
    kReadPitch = 4,
    kReadDamping = 8,
    kReadModulation = 16, // FM offset and probability
};

} // namespace dsp

// Mono delay line on a circular buffer sized from a maximum delay in milliseconds; the base of
// the delay, comb, all-pass and waveguide lines.
class TDSPDelay : public TDSPControl {
public:
    // Design-module ports.
    enum : int32_t { kSignalInput, kDelayInput, kFeedbackInput, kPitchInput, kFMOffsetInput, kProbabilityInput };
    static constexpr int32_t kDampingInput = kPitchInput;
    static constexpr int32_t kDefaultMaxDelay = 2048;

    TDSPDelay();

    void SetInfo(TDSPRateInfo& Record) override;
    void Recalculate() override;
    void Process() override
    {
        OutputValue = StepOf(*this, InputValue);
        NoteRingWrites(1);
    }
    void ProcessBlock() override { RunOwnBlock(*this); }
    void ProcessInputBuffer() override { RunBlock<TDSPDelay, 0>(*this); }
    void ProcessInputSample() override { RunSample<TDSPDelay, 0>(*this); }

    // Kept for its callers: the one-sample step of the write position, for delays run sample by sample.
    virtual void AdvanceWritePosition();
    virtual void SetDelay(float Units);
    void SetDelayBits(uint32_t Bits);
    void SetDelayFrom(const float* Units) { SetDelay(*Units); }
    virtual void SetFeedback(float Value) { Feedback = ClampFeedback(Value); }
    void SetFeedbackBits(uint32_t Bits);
    void SetFeedbackFrom(const float* Value) { SetFeedback(*Value); }
    virtual void DelayBlock() { RunBlock<TDSPDelay, dsp::kReadDelay>(*this); }
    virtual void DelaySample() { RunSample<TDSPDelay, dsp::kReadDelay>(*this); }
    virtual void DelayFeedbackBlock() { RunBlock<TDSPDelay, dsp::kReadDelay | dsp::kReadFeedback>(*this); }
    virtual void DelayFeedbackSample() { RunSample<TDSPDelay, dsp::kReadDelay | dsp::kReadFeedback>(*this); }
    virtual void FeedbackBlock() { RunBlock<TDSPDelay, dsp::kReadFeedback>(*this); }
    virtual void FeedbackSample() { RunSample<TDSPDelay, dsp::kReadFeedback>(*this); }
    virtual void PitchBlock() { RunBlock<TDSPDelay, kPitchRoutine>(*this); }
    virtual void PitchSample() { RunSample<TDSPDelay, kPitchRoutine>(*this); }
    virtual void DampBlock() { RunBlock<TDSPDelay, kDampRoutine>(*this); }
    virtual void DampSample() { RunSample<TDSPDelay, kDampRoutine>(*this); }
    virtual void FullBlock() { RunBlock<TDSPDelay, kFullRoutine>(*this); }
    virtual void FullSample() { RunSample<TDSPDelay, kFullRoutine>(*this); }
    virtual void SetPitch(float NewNote);
    void SetPitchBits(uint32_t Bits);
    void SetPitchFrom(const float* NewNote) { SetPitch(*NewNote); }

    void SetDamping(float Value);
    void SetTimeUnit(int32_t Unit);
    void SetFMOffset(float Value) { FMOffset = std::isfinite(Value) ? Value : 0.0f; }
    void SetProbability(float Value);
    // Sizes the buffer: owner's thread, outside a running block.
    void SetMaxDelay(int32_t Ms);
    void ClearBuffer();
    int32_t BufferLength() const { return FBufferLength; }
    // A new voice's line: silent and at its start, its settings kept. Only the entries written
    // since the last clear are cleared, so a mute costs what the notes wrote, not the line's
    // length; of a long line only the start is cleared at once: its other old entries read as 0
    // until written, and are cleared as the line writes its way up to them and, from the top,
    // over the blocks that follow.
    void ResetState() override;
    // Where From's voice is: the samples it holds and its positions, fitted to this line's
    // loop; the settings are the caller's. A line of another length starts again.
    void CopyVoiceState(const TDSPDelay& From);
    // Entries [0, WrittenEnd()) may hold a sample; the rest are 0.
    int32_t WrittenEnd() const { return FWrittenEnd > FStaleEnd ? FWrittenEnd : FStaleEnd; }
    // Entries from the first not written since the last reset up to this still hold samples from
    // before it, and read as 0 (0: none). Test seam: the tests watch the old entries cleared.
    int32_t StaleEnd() const { return FStaleEnd; }
    // Old entries are left: a step must mind them (Step<true>). Only a reset or a copy leaves
    // them, so a block needs to ask once.
    bool HasStaleEntries() const { return FStaleEnd > 0; }

    // One tick of the plain line. Lazy: minds the old entries; without, the line must have none.
    template <bool Lazy = true> float Step(float X)
    {
        const int32_t w = WritePosition;
        EntryToWrite<Lazy>(w) = X;
        int32_t read = w - LoopLength;
        if (read < 0) read += FBufferLength;
        WritePosition = w + 1 >= FBufferLength ? 0 : w + 1;
        return Entry<Lazy>(read);
    }
    // Per-sample controls of the own-block render; only the waveguides have any.
    void OwnBlockControls(int32_t Index) {}

    float DampFactor = 0.0f;
    float DampComplement = 0.0f;
    float Damping = 0.0f;
    int32_t TimeUnit = 0;
    float Note = kNoNote;
    float Probability = 1.0f;
    float FMOffset = 0.0f;
    float ReadStep = 0.001f;
    float ReadPosition = 0.0f;
    float UnitFactor = 1.0f;
    float SamplesPerUnit = 44.0f;
    int32_t MaxDelay = kDefaultMaxDelay;
    float LoopPosition = 0.0f;
    int32_t WritePosition = 0;
    std::vector<float> Buffer;
    float DelaySetting = -1.0f;
    float DelaySamples = 100.0f;
    int32_t LoopLength = 0;
    float Feedback = 0.0f;
    float FilterState = 0.0f;

protected:
    static constexpr float kNoNote = -1000.0f;
    static constexpr uint32_t kPitchRoutine = dsp::kReadDelay | dsp::kReadFeedback | dsp::kReadPitch;
    static constexpr uint32_t kDampRoutine = dsp::kReadDelay | dsp::kReadFeedback | dsp::kReadDamping;
    static constexpr uint32_t kFullRoutine =
        dsp::kReadDelay | dsp::kReadFeedback | dsp::kReadPitch | dsp::kReadModulation;

    static float ClampFeedback(float Value);
    // Entry I as a cleared line holds it: entries from the first one not written since the last
    // reset on are 0, the old ones among them too. Every write goes through EntryToWrite, so
    // those entries were never written since.
    template <bool Lazy> float Entry(int32_t I) const
    {
        if constexpr (Lazy)
            if (I >= FCleanEnd) return 0.0f;
        return Buffer[size_t(I)];
    }
    // Linear interpolation of the loop at Position, as a cleared line holds it.
    template <bool Lazy> float LoopAt(float Position, int32_t Length) const
    {
        return dsp::ReadLoopWith([this](int32_t I) { return Entry<Lazy>(I); }, Position, Length);
    }
    // Entry I, to be read and written: the old entries up to it are cleared first.
    template <bool Lazy> float& EntryToWrite(int32_t I)
    {
        if constexpr (Lazy)
            if (I >= FCleanEnd) [[unlikely]]
                CleanThrough(I);
        return Buffer[size_t(I)];
    }
    // One step of Self's own Step, minding old entries only while there are any.
    template <class Node> static float StepOf(Node& Self, float X)
    {
        return Self.HasStaleEntries() ? Self.template Step<true>(X) : Self.template Step<false>(X);
    }
    // N steps of Self's own Step, Controls(I) taken before each; flattened, so each step
    // inlines into the loop as it did before there were two kinds of step.
    template <bool Lazy, class Node, class Controls>
    [[gnu::flatten]] static void StepsOf(Node& Self, const float* X, float* Out, int32_t N, const Controls& Take)
    {
        for (int32_t i = 0; i < N; ++i) {
            Take(i);
            Out[i] = Self.template Step<Lazy>(X[i]);
        }
    }
    template <class Node, class Controls>
    static void StepsOf(Node& Self, const float* X, float* Out, int32_t N, const Controls& Take)
    {
        if (Self.HasStaleEntries())
            StepsOf<true>(Self, X, Out, N, Take);
        else
            StepsOf<false>(Self, X, Out, N, Take);
    }
    // After Count steps. Each step of a line that writes round its whole buffer moves the
    // write position on by one, or back to the start; jumps between steps only go back. So
    // every entry written lies below the position of the last call plus Count.
    void NoteRingWrites(int32_t Count)
    {
        if (Count <= 0) return;
        if (!FLoopWrites) {
            const int64_t reach = int64_t(FWriteMark) + Count + 1;
            if (reach >= FBufferLength)
                FWrittenEnd = FBufferLength;
            else if (reach > FWrittenEnd)
                FWrittenEnd = int32_t(reach);
            FWriteMark = WritePosition;
        }
        if (FStaleEnd > 0) ClearStaleTop(Count);
    }
    // Clears the top of the old entries, a bounded number for each of Count steps.
    void ClearStaleTop(int32_t Count);
    // A line whose Step writes only inside its loop (the loops, combs, all-passes and
    // waveguides) says so here; its written extent follows the longest loop since the last clear.
    static constexpr bool kWritesInsideLoop = false;
    void SetWritesInsideLoop(bool Inside);
    void NoteLoopWrites();
    // The fractional loops hold floor(delay) + 1 samples and pass through them in exactly the delay.
    void FitFractionalLoop();

    // Control inputs are compared with the stored values, so settings are re-derived only on change.
    template <class Node, uint32_t Reads> static void ReadControls(Node& Self, int32_t Index)
    {
        const float* const* in = Self.Inputs;
        if constexpr ((Reads & dsp::kReadDelay) != 0) {
            const float d = in[kDelayInput][Index];
            if (d != Self.DelaySetting) Self.SetDelay(d);
        }
        if constexpr ((Reads & dsp::kReadFeedback) != 0) {
            const float g = in[kFeedbackInput][Index];
            if (g != Self.Feedback) Self.Feedback = ClampFeedback(g);
        }
        if constexpr ((Reads & dsp::kReadPitch) != 0) {
            const float p = in[kPitchInput][Index];
            if (p != Self.Note) Self.SetPitch(p);
        }
        if constexpr ((Reads & dsp::kReadDamping) != 0) {
            const float p = in[kDampingInput][Index];
            if (p != Self.Damping) Self.SetDamping(p);
        }
        if constexpr ((Reads & dsp::kReadModulation) != 0) {
            Self.SetFMOffset(in[kFMOffsetInput][Index]);
            Self.SetProbability(in[kProbabilityInput][Index]);
        }
    }
    template <class Node, uint32_t Reads> static void RunBlock(Node& Self)
    {
        float* out = Self.OutputBlock;
        if (!out) return;
        const float* x = Self.Inputs[kSignalInput];
        const int32_t n = Self.RenderBlockLength();
        StepsOf(Self, x, out, n, [&Self](int32_t I) { ReadControls<Node, Reads>(Self, I); });
        if (n > 0) {
            Self.InputValue = x[n - 1];
            Self.OutputValue = out[n - 1];
        }
        Self.NoteRingWrites(n);
    }
    template <class Node, uint32_t Reads> static void RunSample(Node& Self)
    {
        if (!Self.OutputBlock) return;
        const int32_t i = CurrentSampleIndex;
        ReadControls<Node, Reads>(Self, i);
        Self.InputValue = Self.Inputs[kSignalInput][i];
        Self.OutputValue = StepOf(Self, Self.InputValue);
        Self.OutputBlock[i] = Self.OutputValue;
        Self.NoteRingWrites(1);
    }
    template <class Node> static void RunOwnBlock(Node& Self)
    {
        if (!Self.OutputBlock) return;
        const float* x = Self.InputBlock;
        float* out = Self.OutputBlock;
        const int32_t n = Self.RenderBlockLength();
        StepsOf(Self, x, out, n, [&Self](int32_t I) { Self.OwnBlockControls(I); });
        if (n > 0) {
            Self.InputValue = x[n - 1];
            Self.OutputValue = out[n - 1];
        }
        Self.NoteRingWrites(n);
    }

private:
    static constexpr int32_t kAllClean = std::numeric_limits<int32_t>::max();
    // Clears the old entries up to entry I and takes I into the written start.
    [[gnu::cold]] void CleanThrough(int32_t I);
    // No old entries are left.
    void EndStale()
    {
        FStaleEnd = 0;
        FCleanEnd = kAllClean;
    }

    int32_t FBufferLength = 0;
    bool FLoopWrites = false;
    int32_t FWrittenEnd = 0;
    // The write position when the extent was last brought up to date.
    int32_t FWriteMark = 0;
    // Entries [0, FCleanEnd) were cleared or written since the last reset; the old entries lie
    // in [FCleanEnd, FStaleEnd). kAllClean while there are none.
    int32_t FCleanEnd = kAllClean;
    int32_t FStaleEnd = 0;
};

namespace dsp {

// Gives a line class block and one-sample routines that run its own Step inline, so a block
// costs no virtual call per sample.
template <class Derived, class Base> class DelayRoutines : public Base {
public:
    DelayRoutines() { this->SetWritesInsideLoop(Derived::kWritesInsideLoop); }
    void Process() override
    {
        this->OutputValue = Base::StepOf(Self(), this->InputValue);
        this->NoteRingWrites(1);
    }
    void ProcessBlock() override { Base::RunOwnBlock(Self()); }
    void ProcessInputBuffer() override { Base::template RunBlock<Derived, 0>(Self()); }
    void ProcessInputSample() override { Base::template RunSample<Derived, 0>(Self()); }
    void DelayBlock() override { Base::template RunBlock<Derived, kReadDelay>(Self()); }
    void DelaySample() override { Base::template RunSample<Derived, kReadDelay>(Self()); }
    void DelayFeedbackBlock() override { Base::template RunBlock<Derived, kReadDelay | kReadFeedback>(Self()); }
    void DelayFeedbackSample() override { Base::template RunSample<Derived, kReadDelay | kReadFeedback>(Self()); }
    void FeedbackBlock() override { Base::template RunBlock<Derived, kReadFeedback>(Self()); }
    void FeedbackSample() override { Base::template RunSample<Derived, kReadFeedback>(Self()); }
    void PitchBlock() override { Base::template RunBlock<Derived, Base::kPitchRoutine>(Self()); }
    void PitchSample() override { Base::template RunSample<Derived, Base::kPitchRoutine>(Self()); }
    void DampBlock() override { Base::template RunBlock<Derived, Base::kDampRoutine>(Self()); }
    void DampSample() override { Base::template RunSample<Derived, Base::kDampRoutine>(Self()); }
    void FullBlock() override { Base::template RunBlock<Derived, Base::kFullRoutine>(Self()); }
    void FullSample() override { Base::template RunSample<Derived, Base::kFullRoutine>(Self()); }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
};

} // namespace dsp

class TDSPIntegerDelay : public dsp::DelayRoutines<TDSPIntegerDelay, TDSPDelay> {};

// A line whose loop is exactly its delay: the write position wraps at the loop length.
class TDSPDelaySetLength : public dsp::DelayRoutines<TDSPDelaySetLength, TDSPDelay> {
public:
    void SetDelay(float Units) override;

protected:
    // One tick at the write position: Body reads and rewrites the sample there and returns the
    // output; the position then moves on through the loop.
    template <bool Lazy, class Body> float AtWrite(Body&& Tick)
    {
        const int32_t w = WritePosition;
        const float y = Tick(EntryToWrite<Lazy>(w));
        WritePosition = w + 1 >= LoopLength ? 0 : w + 1;
        return y;
    }
};

class TDSPLoopDelay : public dsp::DelayRoutines<TDSPLoopDelay, TDSPDelaySetLength> {
public:
    static constexpr bool kWritesInsideLoop = true;
    template <bool Lazy = true> float Step(float X)
    {
        return AtWrite<Lazy>([X](float& s) { return std::exchange(s, X); });
    }
};

// Linearly interpolated delay. Process and DelayBlock write before they advance and read after,
// so they delay by one sample less than the delay; DelaySample advances first.
class TDSPFractionalDelay : public dsp::DelayRoutines<TDSPFractionalDelay, TDSPDelay> {
public:
    void SetDelay(float Units) override;
    void DelaySample() override;

    template <bool Lazy = true> float Step(float X)
    {
        const int32_t w = WritePosition;
        EntryToWrite<Lazy>(w) = X;
        WritePosition = w + 1 >= BufferLength() ? 0 : w + 1;
        return ReadBehindWrite<Lazy>();
    }

protected:
    // The read point write - delay splits into the sample before it and the weight of that
    // sample, fixed until the delay changes.
    template <bool Lazy> float ReadBehindWrite() const
    {
        const int32_t length = BufferLength();
        int32_t k = WritePosition - FWholeDelay - 1;
        if (k < 0) k += length;
        const int32_t next = k + 1 >= length ? 0 : k + 1;
        return FDelayFraction * Entry<Lazy>(k) + (1.0f - FDelayFraction) * Entry<Lazy>(next);
    }

private:
    int32_t FWholeDelay = 0;
    float FDelayFraction = 0.0f;
};

class TDSPFractionalDelayX : public TDSPFractionalDelay {};

// A loop of floor(delay) + 1 samples passed through at a fractional step.
class TDSPFractionalLoopDelay : public dsp::DelayRoutines<TDSPFractionalLoopDelay, TDSPFractionalDelay> {
public:
    static constexpr bool kWritesInsideLoop = true;
    TDSPFractionalLoopDelay() { SetDelay(DelaySetting); }
    void SetDelay(float Units) override;

    template <bool Lazy = true> float Step(float X)
    {
        const auto k = static_cast<int32_t>(LoopPosition);
        const float y = LoopAt<Lazy>(LoopPosition, LoopLength);
        EntryToWrite<Lazy>(k) = X;
        LoopPosition = dsp::WrapInto(LoopPosition + ReadStep, float(LoopLength));
        return y;
    }
};

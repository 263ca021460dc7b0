#include "dsp/delay_lines.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "foundation/conversions.h"
#include "foundation/signal_blocks.h"

namespace {

constexpr float kMaxFeedback = 0.999f;
constexpr float kSecondsFactor = 1000.0f;
// Entries behind the buffer, for reads one past the end.
constexpr int32_t kSpareEntries = 22;
// A line shorter than this could not hold the "buffer length - 2" ceiling of SetDelay.
constexpr int32_t kMinBufferLength = 4;
// Keeps the buffer length inside 32 bits at any rate.
constexpr int64_t kMaxBufferLength = int64_t(1) << 28;
constexpr float kInitialDelayUnits = 100.0f;
// A reset clears up to this many written entries at once (a quarter megabyte, some
// microseconds); a line written further reads the rest as 0 and clears it over the next blocks.
constexpr int32_t kLongestResetClear = 1 << 16;
// Old entries cleared for each step a ring runs: a 96-sample block clears 12 kB.
constexpr int32_t kStaleClearPerStep = 32;

} // namespace

TDSPDelay::TDSPDelay()
{
    Inputs[kDelayInput] = Buffer100;
    Inputs[kPitchInput] = HalfBuffer;
    Inputs[kProbabilityInput] = UnityBuffer;
    Recalculate();
    SetMaxDelay(kDefaultMaxDelay);
}

void TDSPDelay::SetInfo(TDSPRateInfo& Record)
{
    TDSPControl::SetInfo(Record);
    Recalculate();
}

void TDSPDelay::Recalculate() { SamplesPerUnit = float(Info->SamplesPerMs) * UnitFactor; }

void TDSPDelay::AdvanceWritePosition()
{
    // The buffer's end also wraps: a delay set above the buffer must not write past it.
    if (float(++WritePosition) > DelaySamples || WritePosition >= FBufferLength) WritePosition = 0;
    NoteRingWrites(1);
}

void TDSPDelay::SetDelay(float Units)
{
    // Design inputs may carry anything: NaN means no delay, huge values end at the ceiling.
    if (std::isnan(Units)) Units = 0.0f;
    DelaySetting = Units;
    const float units = Units < dsp::kTinyValue ? dsp::kTinyValue : Units;
    const double samples = double(SamplesPerUnit) * units;
    const auto ceiling = double(FBufferLength - 1);
    DelaySamples = samples >= ceiling ? float(ceiling - 1.0) : float(samples);
    LoopLength = static_cast<int32_t>(std::floor(DelaySamples));
    if (ReadPosition >= DelaySamples) ReadPosition -= DelaySamples;
    NoteLoopWrites();
}

void TDSPDelay::SetDelayBits(uint32_t Bits) { SetDelay(std::bit_cast<float>(Bits)); }

void TDSPDelay::SetFeedbackBits(uint32_t Bits) { SetFeedback(std::bit_cast<float>(Bits)); }

void TDSPDelay::SetPitchBits(uint32_t Bits) { SetPitch(std::bit_cast<float>(Bits)); }

float TDSPDelay::ClampFeedback(float Value)
{
    if (std::isnan(Value)) return 0.0f;
    return std::clamp(Value, -kMaxFeedback, kMaxFeedback);
}

void TDSPDelay::SetPitch(float NewNote)
{
    Note = NewNote;
    const float step = PitchRatio(Info->SampleRate, NewNote, DelaySamples);
    // A pitch that cannot be reached keeps the loop at its own length.
    ReadStep = std::isfinite(step) && step > 0.0f ? step : float(LoopLength) / DelaySamples;
}

void TDSPDelay::SetDamping(float Value)
{
    Value = std::isnan(Value) ? 0.0f : std::clamp(Value, 0.0f, 1.0f);
    Damping = Value;
    DampFactor = Value;
    DampComplement = 1.0f - Value;
}

void TDSPDelay::SetTimeUnit(int32_t Unit)
{
    TimeUnit = Unit;
    UnitFactor = Unit == 1 ? kSecondsFactor : 1.0f;
    Recalculate();
}

void TDSPDelay::SetProbability(float Value) { Probability = std::isnan(Value) ? 0.0f : std::clamp(Value, 0.0f, 1.0f); }

void TDSPDelay::SetMaxDelay(int32_t Ms)
{
    MaxDelay = std::max(Ms, 1);
    const int64_t length =
        std::clamp(int64_t(MaxDelay) * Info->SamplesPerMs, int64_t(kMinBufferLength), kMaxBufferLength);
    FBufferLength = static_cast<int32_t>(length);
    const auto entries = static_cast<size_t>(FBufferLength + kSpareEntries);
    if (Buffer.size() != entries) {
        Buffer.assign(entries, 0.0f);
        FWrittenEnd = 0;
        EndStale();
        FWriteMark = WritePosition;
    } else {
        ClearBuffer();
    }
    // The delay stays what it was in time units; the first call gives the initial delay.
    SetDelay(DelaySetting < 0.0f ? kInitialDelayUnits : DelaySetting);
    if (WritePosition >= FBufferLength - 1) WritePosition = 0;
    if (ReadPosition >= float(FBufferLength)) ReadPosition = 0.0f;
}

void TDSPDelay::ClearBuffer()
{
    std::fill(Buffer.begin(), Buffer.end(), 0.0f);
    FWrittenEnd = 0;
    EndStale();
    FWriteMark = WritePosition;
    NoteLoopWrites();
}

void TDSPDelay::SetWritesInsideLoop(bool Inside)
{
    FLoopWrites = Inside;
    NoteLoopWrites();
}

void TDSPDelay::NoteLoopWrites()
{
    // The fractional loops hold one sample more than the floor of the delay.
    if (FLoopWrites) FWrittenEnd = std::max(FWrittenEnd, std::min(LoopLength + 1, FBufferLength));
}

void TDSPDelay::ResetState()
{
    const auto end = std::min(ptrdiff_t(WrittenEnd()), ptrdiff_t(Buffer.size()));
    const bool later = end > kLongestResetClear;
    std::fill(Buffer.begin(), Buffer.begin() + (later ? kLongestResetClear : end), 0.0f);
    if (later) {
        FCleanEnd = kLongestResetClear;
        FStaleEnd = int32_t(end);
    } else {
        EndStale();
    }
    FWrittenEnd = 0;
    WritePosition = FWriteMark = 0;
    LoopPosition = ReadPosition = FilterState = 0.0f;
    InputValue = OutputValue = 0.0f;
    NoteLoopWrites();
}

void TDSPDelay::CopyVoiceState(const TDSPDelay& From)
{
    if (From.FBufferLength != FBufferLength || From.Buffer.size() != Buffer.size()) {
        ResetState();
        return;
    }
    const auto size = ptrdiff_t(Buffer.size());
    const ptrdiff_t from = std::min(ptrdiff_t(From.WrittenEnd()), size);
    const ptrdiff_t own = std::min(ptrdiff_t(WrittenEnd()), size);
    std::copy(From.Buffer.begin(), From.Buffer.begin() + from, Buffer.begin());
    if (own > from) std::fill(Buffer.begin() + from, Buffer.begin() + own, 0.0f);
    // From's old entries were copied too: they read as 0 here as there.
    FWrittenEnd = From.FWrittenEnd;
    FCleanEnd = From.FCleanEnd;
    FStaleEnd = From.FStaleEnd;
    FWriteMark = From.FWriteMark;
    WritePosition = From.WritePosition;
    LoopPosition = From.LoopPosition;
    ReadPosition = From.ReadPosition;
    FilterState = From.FilterState;
    InputValue = From.InputValue;
    OutputValue = From.OutputValue;
    // An edit may have changed the delay: the positions stay inside this line's loop.
    const int32_t ring = FLoopWrites ? std::max(LoopLength, 1) : FBufferLength;
    if (WritePosition >= ring) WritePosition = 0;
    if (FLoopWrites) {
        LoopPosition = dsp::WrapInto(LoopPosition, float(ring));
        ReadPosition = dsp::WrapInto(ReadPosition, float(ring));
    }
    NoteLoopWrites();
}

void TDSPDelay::ClearStaleTop(int32_t Count)
{
    // Never below the written start: those entries hold the new note.
    const int32_t from = std::max(FCleanEnd, FStaleEnd - std::min(Count, FBufferLength) * kStaleClearPerStep);
    if (from < FStaleEnd) std::fill(Buffer.begin() + from, Buffer.begin() + FStaleEnd, 0.0f);
    if (from > FCleanEnd)
        FStaleEnd = from;
    else
        EndStale();
}

void TDSPDelay::CleanThrough(int32_t I)
{
    // A write lands at most a step past the written start, so this clears a few entries; the
    // entries from the old end on are 0 already.
    const int32_t end = std::min(I + 1, FStaleEnd);
    if (FCleanEnd < end) std::fill(Buffer.begin() + FCleanEnd, Buffer.begin() + end, 0.0f);
    if (I + 1 >= FStaleEnd)
        EndStale();
    else
        FCleanEnd = I + 1;
}

void TDSPDelay::FitFractionalLoop()
{
    LoopLength += 1;
    ReadStep = float(LoopLength) / DelaySamples;
    LoopPosition = dsp::WrapInto(LoopPosition, float(LoopLength));
}

void TDSPDelaySetLength::SetDelay(float Units)
{
    TDSPDelay::SetDelay(Units);
    if (WritePosition >= LoopLength) WritePosition = 0;
}

void TDSPFractionalDelay::SetDelay(float Units)
{
    TDSPDelay::SetDelay(Units);
    const double whole = std::floor(double(DelaySamples));
    FWholeDelay = static_cast<int32_t>(whole);
    FDelayFraction = float(double(DelaySamples) - whole);
}

void TDSPFractionalDelay::DelaySample()
{
    if (!OutputBlock) return;
    const int32_t i = CurrentSampleIndex;
    const float d = Inputs[kDelayInput][i];
    if (d != DelaySetting) SetDelay(d);
    InputValue = Inputs[kSignalInput][i];
    WritePosition = WritePosition + 1 >= BufferLength() ? 0 : WritePosition + 1;
    EntryToWrite<true>(WritePosition) = InputValue;
    OutputValue = ReadBehindWrite<true>();
    OutputBlock[i] = OutputValue;
    NoteRingWrites(1);
}

void TDSPFractionalLoopDelay::SetDelay(float Units)
{
    TDSPFractionalDelay::SetDelay(Units);
    FitFractionalLoop();
}

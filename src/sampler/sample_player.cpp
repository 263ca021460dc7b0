/*
 * Turns one bank sample into blocks of interleaved stereo floats, read at a moving fractional
 * frame position. LoadSource finds the sample and bounds its frames and loop; ApplyPendingSource
 * puts a change of source off until a note starts, so StartNote runs it first. RenderBlock reads
 * at Position, steps by pitch, applies the loop mode, and keeps Position and Direction for the
 * next block.
 */
#include "sampler/sample_player.h"

#include <algorithm>
#include <cmath>

#include "sampler/sampler.h"
#include "sampler/zone_reader.h"

namespace {

// Frames the widest read routine looks past its position.
constexpr int32_t kReadTaps = 3;
// Frames a step stays below the sample's length.
constexpr int32_t kStepMargin = 8;
// Used when the capped step is zero or below, as for 8 frames, where 8 - 8 is 0; the position
// still moves.
constexpr double kMinStep = 0.001;

enum class LoopMode : uint8_t { None = 0, Forward = 1, Backward = 2, PingPong = 3 };

} // namespace

void TDSPSamplerSample::LoadSource(int32_t bank, int32_t program)
{
    // Cleared before the lookups, so that each early return leaves no source and RenderBlock gives
    // silence.
    HasSource = 0;
    Sample = nullptr;
    if (!PlayingBanks) return;
    TSamplerBank* b = PlayingBanks->Banks.BankByNumber(bank);
    TSBSample* s = b ? b->Samples.Get(program) : nullptr;
    if (!s) return;
    const int32_t channels = s->Channels();
    // The stored length is bounded by the data held, which keeps every read tap inside it.
    const int64_t held = int64_t(s->PlayValueCount()) / channels - kReadTaps;
    // Length counts the values of all channels: 2000 in stereo are 1000 frames, but with 1606
    // values held, 1606 / 2 - 3 = 800 wins.
    const int64_t frames = std::min<int64_t>(int64_t(s->Header.Length) / channels, held);
    if (frames < 1) return;
    Sample = s;
    FrameCount = int32_t(frames);
    LoopStart = int32_t(std::min<uint32_t>(s->Header.LoopStart, uint32_t(FrameCount - 1)));
    LoopEnd = int32_t(std::min<uint32_t>(s->Header.LoopEnd, uint32_t(FrameCount - 1)));
    HasSource = 1;
}

void TDSPSamplerSample::ApplyPendingSource()
{
    TakeCurrentBanks();
    if (!SourcePending) return;
    SourcePending = 0;
    LoadSource(int32_t(SourceBank), int32_t(SourceProgram));
}

void TDSPSamplerSample::StartNote()
{
    ApplyPendingSource();
    TDSPSamplerControl::StartNote();
    // A note that starts while Started is set goes on from the current position instead of frame
    // 0.
    if (!Started) {
        Started = 1;
        Position = 0.0;
        Direction = 1;
    }
}

void TDSPSamplerSample::RenderBlock()
{
    std::fill(WorkBuffer.begin(), WorkBuffer.end(), 0.0f);
    // The count is taken and cleared ahead of the returns below, so that changes of a silent block
    // do not reach the next one.
    const int32_t changes = PitchChangeCount;
    if (changes != 0) PitchChangeCount = 0;
    if (!HasSource || !Sample || NotePhase == TNotePhase::Finished) return;
    const TSBSample& s = *Sample;
    LoopStart = int32_t(std::min<uint32_t>(s.Header.LoopStart, uint32_t(FrameCount - 1)));
    LoopEnd = int32_t(std::min<uint32_t>(s.Header.LoopEnd, uint32_t(FrameCount - 1)));
    if (LoopEnd < LoopStart) LoopEnd = LoopStart;
    const int32_t channels = s.Channels();
    ReadRoutine = ChooseSampleReader(Interpolation, channels, ReadRoutine);
    if (channels > 2) return;
    const double rate = double(s.Wave.Header.SampleRate ? s.Wave.Header.SampleRate : Info->SampleRate);
    const auto stepAt = [&](float P) {
        // Frames to move per output frame: a 44100 Hz sample at 48000 Hz, one octave above its
        // root key, gives 0.91875 * 2 = 1.8375. FineTune is in hundredths of a semitone.
        double step = rate / double(Info->SampleRate) *
                      std::exp2((double(P) + double(s.Header.FineTune) / 100.0 - double(s.Header.RootKey)) / 12.0);
        if (step >= double(FrameCount - kStepMargin)) step = double(FrameCount - kStepMargin);
        if (step <= 0.0) step = kMinStep;
        return step;
    };
    double step = stepAt(Pitch);
    int32_t change = 0;

    const int16_t* data = s.PlayValues();
    const float scale = s.Header.Scale;
    const int32_t frames = std::min(RenderBlockLength(), WorkFrames());
    const auto mode = LoopMode(s.Header.LoopMode);
    const int32_t loopStart = LoopStart, loopEnd = LoopEnd, frameCount = FrameCount;
    double pos = Position;
    int dir = Direction < 0 ? -1 : 1;
    float* out = WorkBuffer.data();
    for (int32_t n = 0; n < frames; ++n) {
        // Needs the changes in rising Frame order; of several due by frame n the last one counts.
        for (; change < changes && PitchChanges[size_t(change)].Frame <= n; ++change)
            step = stepAt(PitchChanges[size_t(change)].Pitch);
        float l, r;
        ReadRoutine(l, r, data, float(pos));
        out[2 * n] = l * scale;
        out[2 * n + 1] = r * scale;
        switch (mode) {
        case LoopMode::Forward:
            pos += step;
            // With a loop of 100..200, 200.5 becomes 100.5; a step longer than the loop can leave
            // it still past the end, which WrapIntoLoop handles.
            if (pos >= loopEnd) {
                pos -= loopEnd - loopStart;
                if (pos >= loopEnd) pos = smp::WrapIntoLoop(pos, loopStart, loopEnd);
            }
            break;
        case LoopMode::Backward:
            // Runs forward up to the loop's end once, then only backward, jumping from start to
            // end: in 100..200, 99.5 becomes 199.5.
            pos += dir * step;
            if (dir > 0 && pos >= loopEnd) {
                dir = -1;
                pos = std::min(pos, double(frameCount - 1));
            }
            if (dir < 0 && pos <= loopStart) {
                pos += loopEnd - loopStart;
                if (pos <= loopStart || pos > loopEnd) pos = smp::WrapIntoLoop(pos, loopStart, loopEnd);
            }
            break;
        case LoopMode::PingPong:
            pos += dir * step;
            if (dir > 0 && pos >= loopEnd) {
                pos -= step;
                dir = -1;
            } else if (dir < 0 && pos <= loopStart) {
                pos += step;
                dir = 1;
            }
            pos = std::clamp(pos, 0.0, double(frameCount - 1));
            break;
        default: // no loop; unknown modes play as none
            pos += step;
            if (pos >= frameCount) {
                NotePhase = TNotePhase::Finished;
                n = frames; // the rest of the block stays zero
            }
            break;
        }
    }
    Position = pos;
    Direction = int8_t(dir);
}

#include "audiofiles/play_buffer.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cmath>

#include "audiofiles/disk_streamer.h"
#include "audiofiles/sample_operations.h"
#include "audiofiles/wave_document.h"

std::atomic<int32_t> AudioClipInterpolation{0};

namespace {

constexpr int32_t kWindowSlack = files::PlayWindow::kWindowSlack;
constexpr int32_t kClipHistory = 8;
// An offline read waits for a busy work file up to 100 ms, then plays silence as a live one would.
constexpr int32_t kOfflineReadTries = 2000;
constexpr auto kOfflineReadWait = std::chrono::microseconds(50);
// The largest frame the scratch must hold: 8 channels of 64-bit samples.
constexpr int32_t kMaxFrameBytes = 64;

} // namespace

namespace files {

bool ReadStereoNoWait(TWaveFile& document, float* out, std::vector<uint8_t>& scratch, int64_t position, int32_t frames)
{
    std::fill(out, out + size_t(frames) * 2, 0.0f);
    if (position < 0 || frames <= 0) return true;
    // The format and length are read with the work file held: an edit may be changing them.
    return document.WithWorkFileNoWait([&] {
        if (!document.StreamOpen()) return true;
        const TAudioFileInfo& info = document.Info();
        const TWaveFormatEx& f = info.WaveFormat;
        const int32_t align = std::max<int32_t>(f.nBlockAlign, 1);
        const int64_t available = int64_t(info.FrameCount) - position;
        const int32_t n = int32_t(std::min<int64_t>({int64_t(frames), available, int64_t(scratch.size()) / align}));
        if (n <= 0 || f.nChannels < 1) return true;
        CountPlayRead();
        if (!document.ReadWorkNoWait(info.FramesToBytes(position), scratch.data(), int64_t(n) * align)) return false;
        const int32_t channels = f.nChannels;
        // Converted in place into out when it fits, else frame by frame from the scratch.
        if (channels <= 2) {
            SamplesToFloats(scratch.data(), out, n * channels, f, true);
            if (channels == 1)
                for (int32_t i = n - 1; i >= 0; --i)
                    out[2 * i] = out[2 * i + 1] = out[i];
            return true;
        }
        float frame[2];
        for (int32_t i = 0; i < n; ++i) {
            SamplesToFloats(scratch.data() + int64_t(i) * align, frame, 2, f, true);
            out[2 * i] = frame[0];
            out[2 * i + 1] = frame[1];
        }
        return true;
    });
}

PlayWindow::PlayWindow() = default;
PlayWindow::~PlayWindow() = default;

void PlayWindow::Allocate(int32_t length)
{
    Length = length;
    Frames.assign(size_t(length + kWindowSlack) * 2, 0.0f);
    Scratch.assign(size_t(length + kWindowSlack) * kMaxFrameBytes, 0);
    Data = Frames.data();
    Start = End = 0;
}

uint32_t PlayWindow::StartFor(double p, int32_t history) const
{
    // History also near the end: a window starting at the position itself would cut the
    // interpolators' earlier points.
    const double start = p < double(history) ? 0.0 : std::nearbyint(p) - history;
    return uint32_t(std::clamp(start, 0.0, double(UINT32_MAX - uint32_t(Length))));
}

bool PlayWindow::Fill(TWaveFile& document, double p, int32_t history)
{
    Start = StartFor(p, history);
    End = Start + uint32_t(Length);
    return Load(document);
}

bool PlayWindow::Load(TWaveFile& document)
{
    if (Source && !InOfflineRender()) {
        Data = Source->Frames(Start, Span());
        return Data != nullptr;
    }
    Data = Frames.data();
    // An offline render may wait: the disk thread holds the work file only for one read, and a
    // skipped read would be silence in the rendered file.
    for (int32_t tries = InOfflineRender() ? kOfflineReadTries : 1; tries > 0; --tries) {
        if (ReadStereoNoWait(document, Frames.data(), Scratch, Start, Length + kWindowSlack)) break;
        if (tries > 1) std::this_thread::sleep_for(kOfflineReadWait);
    }
    return true;
}

} // namespace files

TWaveFilePlayBuf::TWaveFilePlayBuf(TWaveFile& document, int32_t windowFrames) : FDocument(document)
{
    FWindow.Allocate(windowFrames);
}

TWaveFilePlayBuf::~TWaveFilePlayBuf() = default;

void TWaveFilePlayBuf::EnableStreaming()
{
    if (FRing) return;
    const int32_t span = FWindow.Span();
    FRing = std::make_unique<files::StreamRing>(
        FDocument, files::StreamCapacityFor(int32_t(FDocument.Info().WaveFormat.nSamplesPerSec), span), span);
    FWindow.Source = FRing.get();
    // Clips mostly start at the wave's beginning: have it at hand before the first block.
    FRing->Request(0);
}

bool TWaveFilePlayBuf::WaitForStream(int32_t timeoutMs) { return !FRing || FRing->WaitFull(timeoutMs); }

void TWaveFilePlayBuf::SetCue(double position)
{
    if (FRing) FRing->SetCue(FWindow.StartFor(std::clamp(position, 0.0, double(UINT32_MAX / 2)), kClipHistory));
}

void TWaveFilePlayBuf::Prime(double position)
{
    if (!FRing) return;
    FWindow.Start = FWindow.End = 0;
    FRing->LeaveCue();
    FRing->Request(FWindow.StartFor(std::clamp(position, 0.0, double(UINT32_MAX / 2)), kClipHistory));
}

uint64_t TWaveFilePlayBuf::Underruns() const { return FRing ? FRing->Underruns() : 0; }

void TWaveFilePlayBuf::SetTargetRate(int32_t rate)
{
    const auto documentRate = int32_t(FDocument.Info().WaveFormat.nSamplesPerSec);
    if (rate <= 0 || documentRate <= 0) return;
    // The frames played so far keep the old step.
    FOrigin = FPosition;
    FRendered = 0;
    FDocumentRate = documentRate;
    FTargetRate = rate;
    FStep = double(documentRate) / double(rate);
}

void TWaveFilePlayBuf::SetPosition(double position)
{
    // Far positions would leave the window unable to hold them.
    FPendingPosition.store(std::clamp(position, 0.0, double(UINT32_MAX / 2)));
    FPositionPending.store(true);
}

void TWaveFilePlayBuf::TakePendingPosition()
{
    if (!FPositionPending.exchange(false)) return;
    FPosition = FEntry = FOrigin = FPendingPosition.load();
    FRendered = 0;
}

void TWaveFilePlayBuf::Advance(int32_t frames)
{
    FRendered += frames;
    // One product and one division from whole numbers: exact to the last bit at any length.
    FPosition = FTargetRate > 0 ? FOrigin + double(FRendered * FDocumentRate) / double(FTargetRate)
                                : FOrigin + double(FRendered);
}

bool TWaveFilePlayBuf::AtEnd() const
{
    const double p = FPositionPending.load() ? FPendingPosition.load() : FPosition;
    return p >= double(FDocument.FrameCount());
}

void TWaveFilePlayBuf::Release()
{
    FWindow.Start = FWindow.End = 0;
    if (!FRing) return;
    FRing->LeaveCue();
    // A clip mostly starts again where it started last (the next pass of a loop): have it read,
    // unless the cue holds where it starts.
    if (FEntry >= 0 && !FRing->Cued()) FRing->Request(FWindow.StartFor(FEntry, kClipHistory));
}

void TWaveFilePlayBuf::RenderAdd(float* left, float* right, int32_t frames) { Render(left, right, frames, true); }

void TWaveFilePlayBuf::RenderReplace(float* left, float* right, int32_t frames) { Render(left, right, frames, false); }

void TWaveFilePlayBuf::Render(float* left, float* right, int32_t frames, bool add)
{
    TakePendingPosition();
    const float leftLevel = FVolume * FLeftGain, rightLevel = FVolume * FRightGain;
    const double s = FPosition;
    const int32_t quality = AudioClipInterpolation.load(std::memory_order_relaxed);
    // A window still waiting for the ring takes its frames first, so that the block goes the way
    // the direct path's would.
    if (!FWindow.Data && FWindow.Holds(s)) FWindow.Load(FDocument);
    const float* w = FWindow.Data;
    const bool fast = quality == 0 && w && double(FWindow.End) > s + (frames + 8) * FStep && double(FWindow.Start) <= s;
    if (fast) {
        // The whole block lies inside the window: no test per frame.
        double d = s - FWindow.Start;
        for (int32_t k = 0; k < frames; ++k, d += FStep) {
            const int64_t i = int64_t(d);
            const float t = float(d - double(i));
            const float l = files::InterpolateLinear(w, i, t) * leftLevel;
            const float r = files::InterpolateLinear(w + 1, i, t) * rightLevel;
            left[k] = add ? left[k] + l : l;
            right[k] = add ? right[k] + r : r;
        }
    } else {
        switch (quality) {
        case 1:
            FWindow.Render<files::InterpolateHermite>(FDocument, s, FStep, kClipHistory, leftLevel, rightLevel, left,
                                                      right, 1, frames, add);
            break;
        case 2:
            FWindow.Render<files::InterpolateSpline6>(FDocument, s, FStep, kClipHistory, leftLevel, rightLevel, left,
                                                      right, 1, frames, add);
            break;
        default:
            FWindow.Render<files::InterpolateLinear>(FDocument, s, FStep, kClipHistory, leftLevel, rightLevel, left,
                                                     right, 1, frames, add);
            break;
        }
    }
    Advance(frames);
}

void TWaveFilePlayBuf::RenderInterleaved(float* buffer, int32_t count)
{
    TakePendingPosition();
    // At equal rates from a whole frame every point falls on a frame: the spline would give the
    // frame itself, so the frames are copied.
    if (FStep == 1.0 && FPosition == std::floor(FPosition)) {
        const int32_t frames = count / 2;
        int64_t q = int64_t(FPosition);
        for (int32_t k = 0; k < frames;) {
            if (!FWindow.Ready(FDocument, double(q), kClipHistory)) {
                std::fill(buffer + 2 * size_t(k), buffer + 2 * size_t(frames), 0.0f);
                q += frames - k;
                break;
            }
            const int32_t n = int32_t(std::min<int64_t>(frames - k, int64_t(FWindow.End) - q));
            const float* from = FWindow.Data + 2 * (q - int64_t(FWindow.Start));
            float* to = buffer + 2 * size_t(k);
            if (FVolume == 1.0f)
                std::copy_n(from, 2 * n, to);
            else
                for (int32_t i = 0; i < 2 * n; ++i)
                    to[i] = from[i] * FVolume;
            k += n;
            q += n;
        }
        Advance(frames);
        return;
    }
    FWindow.Render<files::InterpolateSpline6>(FDocument, FPosition, FStep, kClipHistory, FVolume, FVolume, buffer,
                                              buffer + 1, 2, count / 2, false);
    Advance(count / 2);
}

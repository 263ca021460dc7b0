/*
 * Runs play-back for a document and keeps its play position and selection. StartPlayback resets
 * the position and builds the play window before it raises FPlaying; the render calls then take
 * frames from that window and move FPlayPos. When RenderPlayback reaches the end it posts a
 * request, which HandlePostBack turns into EndOfPlay. GlobalSection guards the window pointer: the
 * control calls wait for it, while the render calls just try it and give silence, or add nothing,
 * when it is taken. Position, step, direction and the flags are atomics shared by both sides.
 */
#include <algorithm>
#include <cmath>
#include <mutex>

#include "audiofiles/disk_streamer.h"
#include "audiofiles/play_buffer.h"
#include "audiofiles/wave_document.h"
#include "foundation/global_section.h"
#include "foundation/settings.h"
#include "platform/user_interface.h"

std::atomic<float> MasterSpeed{1.0f};

namespace {

constexpr int32_t kEditorWindowFrames = 4096;
constexpr int32_t kEditorHistory = 64;

} // namespace

// The window and its stream are built before the lock is taken, because a render call that finds
// the lock held drops its block.
void TWaveFile::AllocatePlayWindow(int32_t frames)
{
    auto window = std::make_unique<files::PlayWindow>();
    window->Allocate(frames);
    // The engine callback renders the play-back: past the first window, read here, its frames
    // come from the disk thread.
    const int32_t span = window->Span();
    auto stream = std::make_unique<files::TwoWayStream>(
        *this, files::StreamCapacityFor(int32_t(FInfo->WaveFormat.nSamplesPerSec), span), span);
    std::lock_guard guard(GlobalSection);
    // An earlier window is destroyed by this assignment, while the lock is held, so no render call
    // is still using it.
    FPlayWindow = std::move(window);
    FPlayWindow->Fill(*this, FPlayPos.load(), kEditorHistory);
    // Comes after Fill because it reads the window's Start.
    stream->Request(FPlayWindow->Start);
    // The plain pointer is taken before the move, which leaves stream null. OwnedSource keeps the
    // object alive for as long as the window lives.
    FPlayWindow->Source = stream.get();
    FPlayWindow->OwnedSource = std::move(stream);
}

// Answers true at once when there is no window or its source is not a TwoWayStream, as there is
// nothing to wait for.
bool TWaveFile::WaitForPlayStream(int32_t timeoutMs)
{
    auto* stream = FPlayWindow ? dynamic_cast<files::TwoWayStream*>(FPlayWindow->OwnedSource.get()) : nullptr;
    return !stream || stream->WaitFull(timeoutMs);
}

void TWaveFile::FreePlayWindow()
{
    // Declared outside the locked block, so the window and its stream are destroyed after the lock
    // is released; render calls already find FPlayWindow null by then.
    std::unique_ptr<files::PlayWindow> old;
    {
        std::lock_guard guard(GlobalSection);
        old = std::move(FPlayWindow);
    }
}

void TWaveFile::SetPlaying(bool value)
{
    if (value == FPlaying.load()) return;
    if (FRecording.load()) {
        if (value) ShowInfoMessage("Cannot start playback during recording .");
        return;
    }
    if (value)
        StartPlayback();
    else
        StopPlayback();
}

void TWaveFile::StartPlayback()
{
    if (FPlayActive) StopPlayback();
    if (FEffectHost) FEffectHost->SyncRate();
    // Cleared for the new run; left set, it would keep RenderPlayback from posting the end of this
    // one.
    FStopPosted = false;
    {
        // Under the render lock, so that a block still under way cannot overwrite the reset.
        std::lock_guard guard(GlobalSection);
        const double length = double(FrameCount());
        // The last frame counts as the end: with 1000 frames a position of 999 starts again at 0,
        // while 998.5 stays. In kLoopOnce the selection start then replaces either result.
        if (FPlayPos.load() >= length - 1) FPlayPos = 0.0;
        FDirection = 1.0;
        if (FLoopMode.load() == kLoopOnce) FPlayPos = double(FSelStart.load());
    }
    AllocatePlayWindow(kEditorWindowFrames);
    FPlayActive = true;
    // Last: a block that sees the flag sees the reset position, direction and window.
    FPlaying = true;
    NotifyManager();
}

// Does nothing while FEffectLock is above zero. The callback and the host go together under the
// lock RenderPlayback holds while it calls OnLiveEffect, so the host cannot vanish during a call;
// it is destroyed after the lock is released.
void TWaveFile::FreeEffectHost()
{
    if (FEffectLock > 0) return;
    std::unique_ptr<IDocumentEffectHost> host;
    {
        std::lock_guard guard(GlobalSection);
        OnLiveEffect = nullptr;
        host = std::move(FEffectHost);
    }
}

void TWaveFile::StopPlayback()
{
    // Lowered before the window goes, even when FPlayActive is already false: a block past its
    // first check asks again under the lock and turns silent.
    FPlaying = false;
    if (!FPlayActive) return;
    FPlayActive = false;
    FreePlayWindow();
    if (FPlayPos.load() >= double(FrameCount()) - 1) FPlayPos = 0.0;
    NotifyManager();
}

void TWaveFile::SetPlayPosition(double position)
{
    const double p = std::clamp(position, 0.0, double(FrameCount()));
    // Stands before the equality test, so a window exists after this call even when the position
    // did not change.
    if (!FPlayWindow) AllocatePlayWindow(kEditorWindowFrames);
    if (p == FPlayPos.load()) return;
    {
        std::lock_guard guard(GlobalSection);
        FPlayPos = p;
    }
    Repaint();
}

void TWaveFile::SetSelStart(uint32_t frame)
{
    if (frame == FSelStart) return;
    FSelStart = frame;
    SelectionChanged();
}

void TWaveFile::SetSelEnd(uint32_t frame)
{
    if (frame == FSelEnd) return;
    FSelEnd = frame;
    SelectionChanged();
}

void TWaveFile::SetSelection(int64_t start, int64_t end)
{
    if (start >= 0 && end >= 0 && uint32_t(start) == FSelStart && uint32_t(end) == FSelEnd) return;
    uint32_t s = uint32_t(start), e = uint32_t(end);
    if (e < s) std::swap(s, e);
    FSelStart = s;
    FSelEnd = e;
    SelectionChanged();
}

void TWaveFile::SelectAll()
{
    FSelStart = 0;
    FSelEnd = uint32_t(FrameCount());
    SelectionChanged();
}

// Puts the ends in order before the views hear of the change, so the single setters may cross
// them: a start of 500 set against an end of 300 becomes 300 to 500.
void TWaveFile::SelectionChanged()
{
    const uint32_t s = FSelStart, e = FSelEnd;
    if (e < s) {
        FSelStart = e;
        FSelEnd = s;
    }
    NotifyViews(kWaveMsgSelectionChanged);
}

// Gives the selection start when the setting is not 0, otherwise the play position as a whole
// frame; in the default rounding mode halves go to even, so 2.5 gives 2.
int64_t TWaveFile::GetEditPosition() const
{
    if (IniReadInt("Ferrolyn", "EDITPOS", 0) != 0) return FSelStart;
    return int64_t(std::nearbyint(FPlayPos.load()));
}

// Moves the position by one output frame and answers true when play should end, which can happen
// in kLoopNormal and kLoopOnce alone. The position is floored at 0, so rewinding stops there
// without ending play.
bool TWaveFile::AdvancePlay(double step)
{
    const double length = double(FrameCount());
    const double selStart = FSelStart.load(std::memory_order_relaxed);
    const double selEnd = FSelEnd.load(std::memory_order_relaxed);
    double p = std::max(FPlayPos.load(std::memory_order_relaxed) + step, 0.0);
    bool end = false;
    constexpr auto relaxed = std::memory_order_relaxed;
    switch (FLoopMode.load(relaxed)) {
    case kLoopNormal:
        FDirection.store(1.0, relaxed);
        end = p >= length;
        break;
    case kLoopOnce:
        FDirection.store(1.0, relaxed);
        end = p >= selEnd;
        break;
    case kLoopLooped:
        FDirection.store(1.0, relaxed);
        // The overshoot is dropped: with a selection of 100 to 200 and a step of 1.5, 199 goes to
        // 200.5 and then to exactly 100.
        if (p >= selEnd) p = selStart;
        break;
    case kLoopPingPong:
        // Turns the direction but leaves the position. RenderPlayback works out its step once per
        // block, so the turn takes effect with the next block.
        if (p >= selEnd)
            FDirection.store(-1.0, relaxed);
        else if (p <= selStart)
            FDirection.store(1.0, relaxed);
        break;
    case kLoopReverse:
        // Play runs forward until it meets the selection end, then backward. With a selection of
        // 100 to 200 and a step of -1, 101 goes to 100, which becomes 200.
        if (p >= selEnd)
            FDirection.store(-1.0, relaxed);
        else if (p <= selStart)
            p = selEnd;
        break;
    default:
        break;
    }
    FPlayPos.store(p, std::memory_order_relaxed);
    return end;
}

// The block is interleaved stereo and values counts both channels, so 512 values are 256 frames.
// When not playing or paused the block is left untouched; when the lock or the window is missing
// it is silenced and the position stays.
void TWaveFile::RenderPlayback(float* block, int32_t values, int32_t engineRate)
{
    if (!FPlaying.load() || FPaused.load() || engineRate <= 0) return;
    const int32_t frames = values / 2;
    // File frames per output frame: a 44100 Hz file on a 48000 Hz engine at speed 1 steps by
    // 0.91875. Rewind turns that into -7.35 and wins over fast forward; both take the place of
    // FDirection.
    double step = double(FInfo->WaveFormat.nSamplesPerSec) / double(engineRate) * FSpeed.load() * MasterSpeed.load();
    step *= FRewind.load() ? -8.0 : FFastForward.load() ? 8.0 : FDirection.load(std::memory_order_relaxed);
    FStep = step;
    bool ended = false;
    {
        // Render paths never wait for the process lock.
        const std::unique_lock lock(GlobalSection, std::try_to_lock);
        // Asked again under the lock: a stop (and a new position) may have come since the first look.
        if (!lock || !FPlayWindow || !FPlaying.load()) {
            std::fill(block, block + size_t(frames) * 2, 0.0f);
            return;
        }
        files::PlayWindow& window = *FPlayWindow;
        if (window.Source) window.Source->SetBackward(step < 0);
        const float volume = FVolume.load();
        for (int32_t k = 0; k < frames; ++k) {
            const double p = FPlayPos.load(std::memory_order_relaxed);
            if (!window.Ready(*this, p, kEditorHistory)) {
                // Not read yet: silence while the position moves on.
                block[2 * k] = block[2 * k + 1] = 0.0f;
                ended = AdvancePlay(step) || ended;
                continue;
            }
            const float* w = window.Data;
            // Splits the position into a whole frame and a fraction within the window: p = 1000.25
            // with Start = 900 gives i = 100 and t = 0.25.
            const double d = p - window.Start;
            const int64_t i = int64_t(std::floor(d));
            const float t = float(d - double(i));
            block[2 * k] = files::InterpolateSpline6(w, i, t) * volume;
            block[2 * k + 1] = files::InterpolateSpline6(w + 1, i, t) * volume;
            // AdvancePlay stands first so that the short circuit cannot skip the move once ended
            // is true.
            ended = AdvancePlay(step) || ended;
        }
        if (OnLiveEffect) OnLiveEffect(block, frames * 2);
    }
    // A request the full queue dropped is posted again at the next block.
    if (ended && !FStopPosted.exchange(true) && !PostBack(kWaveRequestEndOfPlay, nullptr, 0, 0, Handler()))
        FStopPosted = false;
}

// Reached through HandlePostBack, away from the render call. SetPlaying does nothing when play has
// already stopped, so the position is checked here as well.
void TWaveFile::EndOfPlay()
{
    SetPlaying(false);
    SetRecording(false);
    {
        std::lock_guard guard(GlobalSection);
        if (FPlayPos.load() >= double(FrameCount()) - 1) FPlayPos = 0.0;
    }
    NotifyManager();
}

void TWaveFile::RenderClipAdd(float* left, float* right, int32_t frames) { RenderClip(left, right, frames, true); }

void TWaveFile::RenderClipReplace(float* left, float* right, int32_t frames) { RenderClip(left, right, frames, false); }

// Without the lock or the window, replacing writes silence and adding leaves the mix as it is. The
// position moves by frames times FStep, with no loop or end test: 256 frames at a step of 0.5 move
// it by 128.
void TWaveFile::RenderClip(float* left, float* right, int32_t frames, bool add)
{
    const std::unique_lock lock(GlobalSection, std::try_to_lock);
    if (!lock || !FPlayWindow) {
        if (!add) {
            std::fill(left, left + frames, 0.0f);
            std::fill(right, right + frames, 0.0f);
        }
        return;
    }
    const float volume = FVolume.load();
    const double s = FPlayPos.load();
    const double step = FStep.load();
    if (FPlayWindow->Source) FPlayWindow->Source->SetBackward(step < 0);
    FPlayWindow->Render<files::InterpolateLinear>(*this, s, step, kEditorHistory, volume, volume, left, right, 1,
                                                  frames, add);
    // The frames the block played, whatever the rates: a millisecond of the file's rate would
    // run off pitch at any other.
    FPlayPos = s + double(frames) * step;
}

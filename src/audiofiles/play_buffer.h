#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

class TWaveFile;

// Interpolation of every play-back buffer: 0 linear, 1 four-point Hermite, 2 six-point spline.
// Read at every block.
extern std::atomic<int32_t> AudioClipInterpolation;

namespace files {

class FrameSource;
class StreamRing;

// x points at one channel of interleaved stereo frames; i is the frame, t the fraction. Points
// below frame 0 repeat frame 0, so that every interpolator passes through the samples there too.
inline float InterpolateLinear(const float* x, int64_t i, float t)
{
    const float a = x[2 * i], b = x[2 * i + 2];
    return a + (b - a) * t;
}

inline float InterpolateHermite(const float* x, int64_t i, float t)
{
    const float x0 = x[2 * i], x1 = x[2 * i + 2], x2 = x[2 * i + 4];
    const float xm1 = i < 1 ? x0 : x[2 * i - 2];
    const float c = (x1 - xm1) * 0.5f;
    const float v = x0 - x1;
    const float w = c + v;
    const float a = w + v + (x2 - x0) * 0.5f;
    const float b = w + a;
    return ((a * t - b) * t + c) * t + x0;
}

inline float InterpolateSpline6(const float* x, int64_t i, float t)
{
    const float p2 = x[2 * i], p3 = x[2 * i + 2], p4 = x[2 * i + 4], p5 = x[2 * i + 6];
    const float p1 = i < 1 ? p2 : x[2 * i - 2];
    const float p0 = i < 2 ? p1 : x[2 * i - 4];
    return p2 + 0.04166666666f * t *
                    (16 * (p3 - p1) + 2 * (p0 - p4) +
                     t * (16 * (p3 + p1) - p0 - 30 * p2 - p4 +
                          t * (66 * p3 - 70 * p2 - 33 * p4 + 39 * p1 + 7 * p5 - 9 * p0 +
                               t * (126 * p2 - 124 * p3 + 61 * p4 - 64 * p1 - 12 * p5 + 13 * p0 +
                                    t * (50 * (p3 - p2) + 25 * (p1 - p4) + 5 * (p5 - p0))))));
}

// Reads frames from position as stereo floats (mono doubled) without waiting: silence past the
// end, for a closed document, or while another thread holds the work file; false only then.
bool ReadStereoNoWait(TWaveFile& document, float* out, std::vector<uint8_t>& scratch, int64_t position, int32_t frames);

// A window of a document's audio as stereo floats: filled at a position, holding N + 32 frames
// so that interpolators may look past its end. With a ring it takes the frames from there and
// never reads the disk, unless the thread renders offline.
struct PlayWindow {
    std::vector<float> Frames;
    std::vector<uint8_t> Scratch;
    // Frames, or the ring's frames; null while the ring does not hold the window yet. The
    // window keeps its place meanwhile, so that positions inside it resolve as they would have.
    const float* Data = nullptr;
    FrameSource* Source = nullptr;
    // A source the window owns, for owners that keep only the window.
    std::unique_ptr<FrameSource> OwnedSource;
    int32_t Length = 0;
    uint32_t Start = 0, End = 0;

    PlayWindow();
    ~PlayWindow();
    PlayWindow(const PlayWindow&) = delete;
    PlayWindow& operator=(const PlayWindow&) = delete;
    void Allocate(int32_t length);
    // history frames are kept before the position so that backward steps need no refill. False
    // when the ring does not hold them yet.
    bool Fill(TWaveFile& document, double position, int32_t history);
    // Takes the window's frames where it stands.
    bool Load(TWaveFile& document);
    // The window holds position and its frames are there.
    bool Ready(TWaveFile& document, double position, int32_t history)
    {
        if (!Holds(position)) return Fill(document, position, history);
        return Data || Load(document);
    }
    uint32_t StartFor(double position, int32_t history) const;
    bool Holds(double position) const { return position >= double(Start) && position < double(End); }
    int32_t Span() const { return Length + kWindowSlack; }

    // Frames read past the window's end, so that interpolators never test the far side.
    static constexpr int32_t kWindowSlack = 32;

    // frames points from position, step apart, scaled by the levels into left and right (stride
    // floats apart; added or overwritten), filling the window wherever a point leaves it. A
    // window the ring cannot fill leaves the rest of the block silent. Returns the position
    // after the last point.
    template <float (*Interpolate)(const float*, int64_t, float)>
    double Render(TWaveFile& document, double position, double step, int32_t history, float leftLevel, float rightLevel,
                  float* left, float* right, int32_t stride, int32_t frames, bool add)
    {
        double q = position;
        for (int32_t k = 0; k < frames; ++k, q += step) {
            if (!Ready(document, q, history)) {
                for (; k < frames; ++k, q += step)
                    if (!add) left[size_t(k) * stride] = right[size_t(k) * stride] = 0.0f;
                break;
            }
            const float* w = Data;
            const double d = q - Start;
            const int64_t i = int64_t(std::floor(d));
            const float t = float(d - double(i));
            const float l = Interpolate(w, i, t) * leftLevel;
            const float r = Interpolate(w + 1, i, t) * rightLevel;
            float& a = left[size_t(k) * stride];
            float& b = right[size_t(k) * stride];
            a = add ? a + l : l;
            b = add ? b + r : r;
        }
        return q;
    }
};

} // namespace files

// Plays one document at a position of its own: song clips and the export each own one.
class TWaveFilePlayBuf {
public:
    static constexpr int32_t kClipWindowFrames = 1024;
    // windowFrames: how many frames one read of the document brings in; an offline render reads
    // in larger windows, fewer calls for the same frames.
    explicit TWaveFilePlayBuf(TWaveFile& document, int32_t windowFrames = kClipWindowFrames);
    ~TWaveFilePlayBuf();
    TWaveFilePlayBuf(const TWaveFilePlayBuf&) = delete;
    TWaveFilePlayBuf& operator=(const TWaveFilePlayBuf&) = delete;

    void SetTargetRate(int32_t rate);
    // Any thread: the render takes it over at its next block.
    void SetPosition(double position);
    double Position() const { return FPosition; }
    double Step() const { return FStep; }
    // One block into two buffers; the position then advances by frames x document rate /
    // target rate, counted from the last position set so that no rounding adds up.
    void RenderAdd(float* left, float* right, int32_t frames);
    void RenderReplace(float* left, float* right, int32_t frames);
    // count / 2 interleaved frames with the six-point spline, FVolume only.
    void RenderInterleaved(float* buffer, int32_t count);
    bool AtEnd() const;
    // Forgets the window; the next block fills it again. Where the renders run: the audio
    // thread, or another holding the lock the audio block holds.
    void Release();

    // GUI thread, before the buffer renders on the audio thread: from now on its frames come
    // from a ring the disk thread reads ahead, starting at the document's beginning.
    void EnableStreaming();
    // While nothing renders the buffer (tests, GUI): waits until the disk thread served the last
    // request and filled the ring; false after timeoutMs.
    bool WaitForStream(int32_t timeoutMs = 5000);
    // GUI thread: the position play returns to at a loop's wrap or the clip's start; its frames are
    // kept at hand so that a jump there plays at once.
    void SetCue(double position);
    // While nothing renders the buffer: the ring reads ahead from position, where play will start.
    void Prime(double position);
    // Blocks or windows that played silence because the ring did not hold their frames yet.
    uint64_t Underruns() const;

    float FVolume = 1.0f;
    float FLeftGain = 1.0f;
    float FRightGain = 1.0f;

private:
    void Render(float* left, float* right, int32_t frames, bool add);
    void TakePendingPosition();
    void Advance(int32_t frames);

    TWaveFile& FDocument;
    files::PlayWindow FWindow;
    std::unique_ptr<files::StreamRing> FRing;
    double FPosition = 0.0;
    double FStep = 1.0;
    int32_t FDocumentRate = 0, FTargetRate = 0; // 0: the step is 1
    // FPosition = FOrigin + FRendered x FStep, worked out anew after every block.
    double FOrigin = 0.0;
    int64_t FRendered = 0;
    double FEntry = -1.0; // the last position set, once the render took it
    std::atomic<double> FPendingPosition{0.0};
    std::atomic<bool> FPositionPending{false};
};

#pragma once

// Complex FFT of power-of-two sizes, and a streaming overlap-add processor whose
// descendants reshape each frame's spectrum.

#include <cstdint>
#include <vector>

inline constexpr float kFFTForwardAngle = 6.2831855f;
inline constexpr float kFFTInverseAngle = -6.2831855f;

bool IsFFTSize(int32_t N);
int32_t LowestSetBit(uint16_t N);
int32_t BitReverse(int32_t Value, int32_t Bits);
// The forward transform (Angle +2 pi) sums x[n] e^(+2 pi i nk/N). A size that is not a power
// of two from 2 to 32768 returns false and writes nothing. ImagIn may be null (all zero).
bool Fourier(int32_t N, const float* RealIn, const float* ImagIn, float* RealOut, float* ImagOut, float Angle);
// For a caller that knows the size is valid and its log2 is Bits.
void FourierBits(int32_t N, int32_t Bits, const float* RealIn, const float* ImagIn, float* RealOut, float* ImagOut,
                 float Angle);
// The same transform with its twiddles rotated by a recurrence, rounded as that rotation rounds:
// for a caller whose result depends on which bins come out exactly zero.
void FourierBitsByRecurrence(int32_t N, int32_t Bits, const float* RealIn, const float* ImagIn, float* RealOut,
                             float* ImagOut, float Angle);
// Builds the transform's shared tables now instead of at its first use: a card that transforms on
// the audio thread calls it when it is made.
void PrepareFFTTables();
bool FFT(int32_t N, const float* RealIn, const float* ImagIn, float* RealOut, float* ImagOut);
// Divides both outputs by N.
bool InverseFFT(int32_t N, const float* RealIn, const float* ImagIn, float* RealOut, float* ImagOut);

inline constexpr int kFFTBandCount = 11;

struct TFFTSettings {
    float Angle = kFFTInverseAngle;
    float Cutoff = 1.0f;
    float CutoffOffset = 0.0f;
    float Bandwidth = 0.0f;
    float BandwidthOffset = 0.0f;
    bool Enabled = false;
    int32_t Size = 1024;
    float OverlapFraction = 0.0f;
    int32_t FilterType = 0;
    float LowLimit = 0.0f;
    float HighLimit = 1.0f;
    float BandGains[kFFTBandCount] = {};
    float BandGainMods[kFFTBandCount] = {};
    float CutoffMod = 0.0f;
    float SlopeMod = 0.0f;
    float BandwidthMod = 0.0f;
    float LowLimitMod = 0.0f;
    float HighLimitMod = 0.0f;
    int16_t BandCount = 5;
    float Slope = 0.0f;
};

class TVORNFFT {
public:
    static constexpr int32_t RingSize = 6000;
    // Largest frame that leaves room in the rings for one call's samples.
    static constexpr int32_t kMaxSize = 4096;
    static constexpr int32_t kMaxCount = 1000;

    TVORNFFT();
    virtual ~TVORNFFT() = default;
    TVORNFFT(const TVORNFFT&) = delete;
    TVORNFFT& operator=(const TVORNFFT&) = delete;

    static void InitFFTSettings(TFFTSettings& Settings);
    virtual void ProcessSpectrum() {}
    // Set-up: with Realloc the frames and rings are (re)allocated here, never in Process.
    void SetChanged(bool Realloc);
    // Set-up anew (with a clear) at the next Process, the frames kept as they are: for a block
    // start, where SetChanged(true) could allocate or free them.
    void Restart() { SetupPending = ReallocPending = true; }
    bool HasFrames() const { return Allocated(); }
    // Frames and rings at the largest size, made where allocating is fine.
    struct TFrames {
        std::vector<float> InputRing, OutputRing, RealIn, RealOut, ImagIn, ImagOut, Window;
        std::vector<int32_t> BitReversal;
    };
    static TFrames MakeFrames();
    // Exchanges the filter's frames with F, without allocating, and restarts.
    void SwapFrames(TFrames& F);
    // Count samples of Buffer in place; the output lags the input by the frame size.
    void Process(float* Buffer, int32_t Count);
    void Clear();

    TFFTSettings FFTSettings;
    TFFTSettings* Settings = &FFTSettings;

    int32_t InputWritePos = 0;
    int32_t OutputReadPos = 0;
    int32_t FrameReadPos = 0;
    int32_t OutputWritePos = 0;
    int32_t Pending = 0;
    int32_t Bits = 0;
    int32_t Size = 0;
    int32_t Hop = 0;
    int32_t Overlap = 0;
    float Scale = 0.0f;
    std::vector<float> InputRing, OutputRing;
    std::vector<float> RealIn, RealOut, ImagIn, ImagOut, Window;
    std::vector<int32_t> BitReversal;
    bool SetupPending = false;
    bool ReallocPending = false;

private:
    void Setup();
    void ResetPositions();
    void ProcessChunk(float* Buffer, int32_t Count);
    void Transform(const float* Re, const float* Im, float* OutRe, float* OutIm, float Angle);
    bool Allocated() const { return !InputRing.empty(); }
};

// Spectral low-pass, high-pass, band-pass, band-reject and multi-band filter.
class TVORNFFTFilter : public TVORNFFT {
public:
    void ProcessSpectrum() override;

private:
    void ScaleBins(int32_t From, int32_t To, float Gain);
    void Tilt(int32_t From, int32_t To, float S);
    void Rise(int32_t From, int32_t To, float S);
};

#pragma once

// What the oscilloscope window shows of one card output, without Qt: the audio thread copies
// each block into a ring made beforehand; the window's timer collects it, keeps the frame
// clock and turns the audio into scope columns, an FFT spectrum or equaliser bands.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace rack {

enum ScopeKind : int32_t { kAmplitudeScope = 0, kSpectrum = 1, kEqualiser = 2 };

struct ScopeSettings {
    int32_t Scale = 100; // the "Amp" track bar, 1..1000
    int32_t FFTSize = 512;
    int32_t FPS = 5;
    int32_t Type = kAmplitudeScope;
    int32_t FrqScale = 50; // percent of the bins shown
    int32_t EQBands = 16;
    bool DoFading = false;
    int32_t Left = -1, Top = -1, Width = -1, Height = -1; // -1: from the screen
};

// The window's settings in "Config/envScopeSettings.env", section "SCOPE"; the place and
// size default to the screen's middle quarter.
ScopeSettings LoadScopeSettings(int32_t ScreenWidth, int32_t ScreenHeight);
void SaveScopeSettings(const ScopeSettings& Settings);

class ScopeAnalysis {
public:
    static constexpr size_t kCaptureFloats = 200000;
    static constexpr int32_t kMaxFFTSize = 8192;

    ScopeAnalysis();

    ScopeSettings Settings;
    bool Running = true;
    // "Save As..." only for a frozen display.
    bool SaveAsEnabled() const { return !Running; }

    // ---- frame clock ----
    // Frames per second as the clock takes them: below 1 reads as 5, above 10 as 10.
    static int32_t EffectiveFPS(int32_t FPS);
    static int32_t FrameIntervalMs(int32_t FPS) { return 2000 / EffectiveFPS(FPS); }
    // Menu choices that change the clock restart it at the next collect.
    void SettingsChanged() { settingsChanged_ = true; }
    // True when a frame is due at this time.
    bool Tick(uint32_t NowMs);

    // ---- audio thread ----
    // One block of interleaved stereo floats; allocates nothing, drops what does not fit.
    void Capture(const float* Block, int32_t Floats);

    // ---- window timer ----
    // Takes what was captured; with a frame due, prepares it. True when the display changed.
    bool Collect(int32_t BlockFloats);

    // ---- what is drawn ----
    static int32_t ShownBins(int32_t FFTSize, int32_t Percent);
    static int32_t BinsPerBand(int32_t ShownBins, int32_t Bands);
    // The transformed real parts of one channel (0 left, 1 right), N values.
    const std::vector<float>& SpectrumRe(int32_t Channel) const { return re_[size_t(Channel & 1)]; }
    // |Re X| between the bins under pixel X of a display Width wide.
    float SpectrumAt(int32_t Channel, int32_t X, int32_t Width) const;
    // Band values (already scaled by the Amp) and their labels.
    std::vector<float> Bands(int32_t Channel, std::vector<std::string>* Labels, int32_t SampleRate) const;
    struct Column {
        float Max = 0, Min = 0;
    };
    // One column per pixel of one channel's frames, from the last scope frame.
    std::vector<Column> ScopeColumns(int32_t Channel, int32_t Width) const;
    // Test seam: tests read how many samples the last frame draws.
    int32_t FloatsToDraw() const { return floatsToDraw_; }
    static std::string FrequencyLabel(double Hz);

    // Where the window opens: a place beyond the screen moves it to (0, 0).
    static void Place(int32_t& Left, int32_t& Top, int32_t ScreenWidth, int32_t ScreenHeight);

private:
    void Transform();

    std::vector<float> ring_;
    std::atomic<size_t> writeAt_{0}, readAt_{0};
    std::vector<float> held_;
    size_t heldCount_ = 0;
    std::vector<float> drawn_;
    int32_t floatsToDraw_ = 0;
    std::vector<float> inRe_[2], re_[2], im_[2];
    uint32_t lastFrame_ = 0;
    bool haveFrameTime_ = false;
    bool frameDue_ = false;
    bool settingsChanged_ = false;
    bool haveBlock_ = false;
};

} // namespace rack

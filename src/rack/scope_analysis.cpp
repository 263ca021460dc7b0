/*
 * Turns interleaved stereo floats into what an oscilloscope window draws. Capture puts blocks into
 * ring_; Collect empties it into held_ and, once Tick has marked a frame due and enough audio is
 * held, fills drawn_ for the scope or runs the FFT into re_. ScopeColumns, SpectrumAt and Bands
 * read those results, so they show the last prepared frame. Capture alone stores writeAt_ and
 * Collect alone stores readAt_, which lets the two run without a lock.
 */
#include "rack/scope_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dsp/fft.h"
#include "foundation/conversions.h"
#include "foundation/folders.h"
#include "platform/ini_file.h"
#include "platform/user_interface.h"

namespace rack {

namespace {
constexpr int32_t kDefaultFPS = 5;
constexpr int32_t kMaxFPS = 10;
constexpr float kBandScale = 0.4f;
constexpr int32_t kMaxFFTSizeSetting = 8192;
constexpr const char* kSection = "SCOPE";
std::string ScopeSettingsPath() { return fnd::ConfigPath("Config/envScopeSettings.env"); }
} // namespace

// The defaults stand before the file is read and serve as each read's fallback, so an empty path
// still gives a usable window: on a 1920 by 1080 screen, place 480, 270 and size 960 by 540.
ScopeSettings LoadScopeSettings(int32_t ScreenWidth, int32_t ScreenHeight)
{
    ScopeSettings s;
    s.Left = ScreenWidth / 4;
    s.Top = ScreenHeight / 4;
    s.Width = ScreenWidth / 2;
    s.Height = ScreenHeight / 2;
    const std::string path = ScopeSettingsPath();
    if (path.empty()) return s;
    const plat::IniFile ini(path);
    s.Scale = std::clamp(ini.ReadInteger(kSection, "SCALE", s.Scale), 1, 1000);
    s.FFTSize = ini.ReadInteger(kSection, "FFTSIZE", s.FFTSize);
    // A size out of range goes back to 512, not to the nearest limit: 64 and 16384 both become
    // 512.
    if (!IsFFTSize(s.FFTSize) || s.FFTSize < 128 || s.FFTSize > kMaxFFTSizeSetting) s.FFTSize = 512;
    s.FPS = ini.ReadInteger(kSection, "FPS", s.FPS);
    s.Type = std::clamp(ini.ReadInteger(kSection, "TYPE", s.Type), 0, 2);
    s.FrqScale = std::clamp(ini.ReadInteger(kSection, "FRQSCALE", s.FrqScale), 10, 100);
    s.EQBands = std::clamp(ini.ReadInteger(kSection, "EQBANDS", s.EQBands), 4, 64);
    s.DoFading = ini.ReadBool(kSection, "DOFADING", s.DoFading);
    s.Left = ini.ReadInteger(kSection, "LEFT", s.Left);
    s.Top = ini.ReadInteger(kSection, "TOP", s.Top);
    s.Width = ini.ReadInteger(kSection, "WIDTH", s.Width);
    s.Height = ini.ReadInteger(kSection, "HEIGHT", s.Height);
    ScopeAnalysis::Place(s.Left, s.Top, ScreenWidth, ScreenHeight);
    return s;
}

void SaveScopeSettings(const ScopeSettings& Settings)
{
    const std::string path = ScopeSettingsPath();
    if (path.empty()) return;
    plat::IniFile ini(path);
    plat::IniFile::Batch batch(ini);
    ini.WriteInteger(kSection, "SCALE", Settings.Scale);
    ini.WriteInteger(kSection, "FFTSIZE", Settings.FFTSize);
    ini.WriteInteger(kSection, "FPS", Settings.FPS);
    ini.WriteInteger(kSection, "TYPE", Settings.Type);
    ini.WriteInteger(kSection, "FRQSCALE", Settings.FrqScale);
    ini.WriteInteger(kSection, "EQBANDS", Settings.EQBands);
    ini.WriteBool(kSection, "DOFADING", Settings.DoFading);
    ini.WriteInteger(kSection, "LEFT", Settings.Left);
    ini.WriteInteger(kSection, "TOP", Settings.Top);
    ini.WriteInteger(kSection, "WIDTH", Settings.Width);
    ini.WriteInteger(kSection, "HEIGHT", Settings.Height);
    if (!batch.End()) ShowErrorMessage("The oscilloscope settings could not be saved to \"" + path + "\".");
}

// The buffers get their full size here, so Capture has nothing to allocate. held_ and drawn_ are
// equally long, so a scope frame always fits.
ScopeAnalysis::ScopeAnalysis() : ring_(kCaptureFloats), held_(kCaptureFloats), drawn_(kCaptureFloats)
{
    for (int c = 0; c < 2; ++c) {
        inRe_[c].assign(kMaxFFTSize, 0.0f);
        re_[c].assign(kMaxFFTSize, 0.0f);
        im_[c].assign(kMaxFFTSize, 0.0f);
    }
}

// The result lies in 1 to 10, so FrameIntervalMs never divides by zero: 30 counts as 10 and gives
// 200 ms.
int32_t ScopeAnalysis::EffectiveFPS(int32_t FPS)
{
    if (FPS < 1) return kDefaultFPS;
    return std::min(FPS, kMaxFPS);
}

// The first call after a restart just notes the time. A due frame stays due until Collect uses it
// or resets the clock, and the unsigned difference stays right when the millisecond counter wraps.
bool ScopeAnalysis::Tick(uint32_t NowMs)
{
    if (!haveFrameTime_) {
        lastFrame_ = NowMs;
        haveFrameTime_ = true;
    } else if (uint32_t(NowMs - lastFrame_) > uint32_t(FrameIntervalMs(Settings.FPS))) {
        lastFrame_ = NowMs;
        frameDue_ = true;
    }
    return frameDue_;
}

// The indices keep growing and are reduced by the ring size for access, so w - r is the number of
// unread floats. With 199900 unread, a block of 200 is dropped whole rather than cut.
void ScopeAnalysis::Capture(const float* Block, int32_t Floats)
{
    if (!Block || Floats <= 0) return;
    const size_t size = ring_.size();
    const size_t w = writeAt_.load(std::memory_order_relaxed);
    const size_t r = readAt_.load(std::memory_order_acquire);
    // A block that does not fit whole waits for no one: it is dropped.
    if (w - r + size_t(Floats) > size) return;
    for (int32_t i = 0; i < Floats; ++i)
        ring_[(w + size_t(i)) % size] = Block[i];
    writeAt_.store(w + size_t(Floats), std::memory_order_release);
}

bool ScopeAnalysis::Collect(int32_t BlockFloats)
{
    if (settingsChanged_) {
        settingsChanged_ = false;
        frameDue_ = false;
        heldCount_ = 0;
        floatsToDraw_ = 0;
        haveFrameTime_ = false;
    }
    const size_t size = ring_.size();
    size_t r = readAt_.load(std::memory_order_relaxed);
    const size_t w = writeAt_.load(std::memory_order_acquire);
    // The ring is emptied even when held_ is full or the display is frozen; the surplus is lost
    // here so that Capture finds room.
    for (; r < w; ++r)
        if (heldCount_ < held_.size()) held_[heldCount_++] = ring_[r % size];
    readAt_.store(r, std::memory_order_release);
    if (!Running) return false;

    if (Settings.Type == kSpectrum || Settings.Type == kEqualiser) {
        const int32_t n = std::clamp(Settings.FFTSize, 2, kMaxFFTSize);
        if (heldCount_ <= size_t(2 * n)) return false;
        for (int32_t i = 0; i < n; ++i) {
            inRe_[0][size_t(i)] = held_[size_t(2 * i)];
            inRe_[1][size_t(i)] = held_[size_t(2 * i + 1)];
        }
        // Emptied whether or not a frame is due, so old audio does not pile up; floats beyond the
        // first 2 * n are not used.
        heldCount_ = 0;
        if (!frameDue_) return false;
        frameDue_ = false;
        Transform();
        return true;
    }
    // A due frame that lacks audio stays due for a later call. With 88 block floats at 5 FPS, 88 *
    // 400 = 35200 floats must be held.
    if (!frameDue_ || heldCount_ < size_t(BlockFloats) * size_t(FrameIntervalMs(Settings.FPS))) return false;
    std::copy_n(held_.begin(), heldCount_, drawn_.begin());
    floatsToDraw_ = int32_t(heldCount_);
    heldCount_ = 0;
    frameDue_ = false;
    return true;
}

void ScopeAnalysis::Transform()
{
    const int32_t n = std::clamp(Settings.FFTSize, 2, kMaxFFTSize);
    // The samples stand in both parts of the complex input.
    for (int c = 0; c < 2; ++c)
        Fourier(n, inRe_[c].data(), inRe_[c].data(), re_[c].data(), im_[c].data(), kFFTForwardAngle);
}

int32_t ScopeAnalysis::ShownBins(int32_t FFTSize, int32_t Percent)
{
    return RoundF(float(FFTSize / 2) * float(Percent) / 100.0f);
}

// 128 bins in 16 bands give 8 each. Without bands, or with at least as many bands as bins, the
// answer is 1, so Bands can divide by it.
int32_t ScopeAnalysis::BinsPerBand(int32_t Shown, int32_t Bands)
{
    return Bands > 0 && Bands < Shown ? Shown / Bands : 1;
}

// Maps the pixel to a fractional bin and blends its two neighbours linearly. With 512 points at 50
// percent and a width of 256, pixel 101 falls on 50.5: half of bin 50, half of bin 51.
float ScopeAnalysis::SpectrumAt(int32_t Channel, int32_t X, int32_t Width) const
{
    const int32_t n = std::clamp(Settings.FFTSize, 2, kMaxFFTSize);
    if (Width <= 0) return 0;
    const std::vector<float>& re = SpectrumRe(Channel);
    const double b = double(X) * (double(n / 2) * Settings.FrqScale / 100.0) / double(Width);
    const auto k = std::clamp(int32_t(std::floor(b)), 0, n - 1);
    const float t = float(b - k);
    const float next = k + 1 < n ? std::fabs(re[size_t(k + 1)]) : 0.0f;
    return (1.0f - t) * std::fabs(re[size_t(k)]) + t * next;
}

std::vector<float> ScopeAnalysis::Bands(int32_t Channel, std::vector<std::string>* Labels, int32_t SampleRate) const
{
    const int32_t n = std::clamp(Settings.FFTSize, 2, kMaxFFTSize);
    const int32_t bands = std::max(Settings.EQBands, 1);
    const int32_t shown = std::min(ShownBins(n, Settings.FrqScale), n);
    const int32_t per = BinsPerBand(shown, bands);
    std::vector<float> values(size_t(bands), 0.0f);
    if (Labels) Labels->assign(size_t(bands), std::string());
    const std::vector<float>& re = SpectrumRe(Channel);
    const float amp = float(Settings.Scale) * kBandScale;
    double sum = 0;
    int32_t band = 0;
    for (int32_t k = 0; k < shown && band < bands; ++k) {
        sum += re[size_t(k)];
        if (k == 0 || k % per != 0) continue;
        values[size_t(band)] = float(std::fabs(sum / per)) * amp;
        // The label is the frequency of the bin that closes the band: at 44100 Hz, 512 points and
        // 8 bins a band, the first is 689 Hz, shown as 0.7khz.
        if (Labels) (*Labels)[size_t(band)] = FrequencyLabel(double(SampleRate) / n * k);
        ++band;
        sum = 0;
    }
    return values;
}

std::vector<ScopeAnalysis::Column> ScopeAnalysis::ScopeColumns(int32_t Channel, int32_t Width) const
{
    std::vector<Column> columns(size_t(std::max(Width, 0)));
    if (Width <= 0) return columns;
    const int32_t frames = floatsToDraw_ / 2;
    // Frames per pixel, rounded down but at least 1: 40960 floats over 512 pixels give 40. With
    // fewer frames than pixels, the columns past the last frame stay at 0.
    const int32_t per = std::max(1, int32_t(float(floatsToDraw_) * (1.0f / float(Width)) * 0.5f));
    for (int32_t x = 0; x < Width; ++x) {
        Column& c = columns[size_t(x)];
        for (int32_t f = x * per; f < (x + 1) * per && f < frames; ++f) {
            const float v = drawn_[size_t(2 * f + (Channel & 1))];
            c.Max = std::max(c.Max, v);
            c.Min = std::min(c.Min, v);
        }
    }
    return columns;
}

std::string ScopeAnalysis::FrequencyLabel(double Hz)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1fkhz", Hz / 1000.0);
    return text;
}

void ScopeAnalysis::Place(int32_t& Left, int32_t& Top, int32_t ScreenWidth, int32_t ScreenHeight)
{
    if (Left > ScreenWidth || Top > ScreenHeight) Left = Top = 0;
}

} // namespace rack

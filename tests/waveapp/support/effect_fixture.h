#pragma once

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "../../audiofiles/support/document_fixture.h"
#include "platform/fpu_state.h"
#include "plugins/dsp_plugin_x.h"
#include "waveapp/document_effects.h"

namespace tlv_test {

// An effect whose output is left x GainL + Offset and right x GainR + Offset; it counts its blocks.
class GainCard : public TDSPPLuginX {
public:
    GainCard(float left, float right, float offset = 0.0f, bool editor = true) : l_(left), r_(right), c_(offset)
    {
        Kind = cards::kKindEffect;
        EffectName = "GainCard";
        HasEditorFlag = editor;
    }
    void Process() override
    {
        Words &= plat::ReadMxcsr();
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        for (int32_t k = 0; k < Frames(); ++k) {
            out[2 * k] = in[2 * k] * l_ + c_;
            out[2 * k + 1] = in[2 * k + 1] * r_ + c_;
        }
        OutputSounding = true;
        ++Blocks;
    }
    // Its gains alone: the framework's volume and pan stay out of the sums.
    void ApplyOutputGain() override {}
    void IdleTick() override { ++Idles; }
    bool ReadProgramFile(TStream& Stream) override
    {
        ++PresetReads;
        return TDSPPLuginX::ReadProgramFile(Stream);
    }
    int32_t Blocks = 0, Idles = 0, PresetReads = 0;
    uint32_t Words = ~0u; // the bits set under every processed block

private:
    float l_, r_, c_;
};

inline TDSPPLuginX** MakeGainCard(float left, float right, float offset = 0.0f, bool editor = true)
{
    return (new GainCard(left, right, offset, editor))->GetHandle();
}

// Interleaved float frames written as a float WAV file.
inline void WriteFloatWave(const std::string& path, const std::vector<float>& frames, int channels, int rate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_TRUE(f);
    sf_writef_float(f, frames.data(), sf_count_t(frames.size() / size_t(channels)));
    sf_close(f);
}

// A seeded stereo or mono signal of a few sines, below full scale.
inline std::vector<float> Signal(size_t frames, int channels, int rate)
{
    std::vector<float> v(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v[i * size_t(channels) + size_t(c)] =
                float(0.4 * std::sin(2 * M_PI * (440.0 + 110.0 * c) * double(i) / rate) +
                      0.2 * std::sin(2 * M_PI * 2750.0 * double(i) / rate + c));
    return v;
}

// Documents edited as 32-bit float copies, at an engine of 44100 Hz.
struct EffectFixture : DocumentFixture {
    EffectFixture()
    {
        EditMode(false, 32);
        // Named as the data folder names them: no final "/".
        PresetsFolder = dir.File("data/Presets");
        SynthConfigFolder = dir.File("data/SynthConfig");
        std::filesystem::create_directories(SynthConfigFolder);
        wave::SetEngineRateSource([] { return 44100; });
    }
    ~EffectFixture() override
    {
        wave::SetEngineRateSource({});
        PresetsFolder = savedPresets;
        SynthConfigFolder = savedSynthConfig;
    }
    std::string savedPresets = PresetsFolder, savedSynthConfig = SynthConfigFolder;

    // Opens a float document of the signal.
    void Open(TWaveFile& d, size_t frames, int channels, int rate = 44100, const std::string& name = "doc.wav")
    {
        const std::string path = dir.File(name);
        WriteFloatWave(path, Signal(frames, channels, rate), channels, rate);
        ASSERT_TRUE(d.OpenFile(path));
    }

    // Every frame of the document as stereo floats.
    static std::vector<float> Frames(TWaveFile& d)
    {
        const int64_t n = d.FrameCount();
        std::vector<float> v(size_t(n) * 2);
        std::vector<uint8_t> bytes(size_t(n) * 16 + 16);
        EXPECT_TRUE(d.ReadStereoFloats(v.data(), bytes.data(), 0, int32_t(n)));
        return v;
    }
};

} // namespace tlv_test

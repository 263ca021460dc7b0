#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "require_tools.h"
#include "support/document_fixture.h"
#include "support/wav_builder.h"
#include "test_files.h"

namespace tlv_test {

// A plain RIFF/WAVE file of raw sample bytes.
inline void WriteWave(const std::string& path, uint16_t tag, uint16_t bits, uint16_t channels, uint32_t rate,
                      const std::vector<uint8_t>& data)
{
    WriteFileBytes(path,
                   WavBuilder().Chunk("fmt ", WavBuilder::Fmt(tag, channels, rate, bits)).Chunk("data", data).Build());
}

// Seeded noise with the extremes of the range in it.
inline std::vector<int16_t> Noise16(size_t samples, uint32_t seed, int32_t amplitude = 20000)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int32_t> d(-amplitude, amplitude);
    std::vector<int16_t> v(samples);
    for (int16_t& s : v)
        s = int16_t(d(gen));
    if (samples > 10) {
        v[samples / 3] = -32768;
        v[samples / 2] = 32767;
    }
    return v;
}

// Documents of 16-bit work copies; EditMode and the clipboard in the private world.
struct EditFixture : DocumentFixture {
    EditFixture()
    {
        EditMode(false, 16);
        ClipboardAudioFile = dir.File("clipbfile.wav");
    }
    ~EditFixture() override { ClipboardAudioFile = savedClipboard; }
    std::string savedClipboard = ClipboardAudioFile;

    std::string Wave16(const std::string& name, const std::vector<int16_t>& samples, uint16_t channels,
                       uint32_t rate = 8000)
    {
        const std::string path = dir.File(name);
        WriteWave(path, WAVE_FORMAT_PCM, 16, channels, rate, WavBuilder::Pcm16(samples));
        return path;
    }

    // Runs python code with the arguments; its standard output, or a test failure.
    static std::string Python(const std::string& code, const std::vector<std::string>& args)
    {
        std::vector<std::string> argv = {kSystemPython, "-c", code};
        argv.insert(argv.end(), args.begin(), args.end());
        std::string out;
        EXPECT_EQ(RunProgram(argv, &out), 0) << out;
        return out;
    }
};

inline std::vector<int16_t> FileShorts(const std::string& path)
{
    const std::vector<uint8_t> b = ReadFileBytes(path);
    std::vector<int16_t> v(b.size() / 2);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = int16_t(uint16_t(b[2 * i] | b[2 * i + 1] << 8));
    return v;
}

// The largest difference between two sample lists; INT32_MAX when their lengths differ.
inline int32_t MaxDiff(const std::vector<int16_t>& a, const std::vector<int16_t>& b)
{
    if (a.size() != b.size()) return INT32_MAX;
    int32_t m = 0;
    for (size_t i = 0; i < a.size(); ++i)
        m = std::max(m, std::abs(int32_t(a[i]) - int32_t(b[i])));
    return m;
}

} // namespace tlv_test

/*
 * Runs outside programs and turns raw bytes, from their output or from a file, into sample
 * vectors; MakeToneFile goes through MustRun, so a failing sox shows up as a test failure.
 */
#include "audio_fixtures.h"

#include <cstring>
#include <gtest/gtest.h>

namespace tlv_test {

std::string MustRun(const std::vector<std::string>& argv)
{
    std::string out;
    const int rc = RunProgram(argv, &out);
    // A failure is recorded but doesn't stop the caller, which still gets whatever was printed.
    EXPECT_EQ(rc, 0) << argv[0];
    return out;
}

std::vector<float> AsFloats(const std::string& bytes)
{
    // Bytes after the last whole value are dropped: ten bytes give two floats.
    std::vector<float> v(bytes.size() / 4);
    std::memcpy(v.data(), bytes.data(), v.size() * 4);
    return v;
}

std::vector<float> FileFloats(const std::string& path)
{
    const auto b = ReadFileBytes(path);
    return AsFloats(std::string(b.begin(), b.end()));
}

std::vector<int16_t> AsShorts(const std::string& bytes)
{
    std::vector<int16_t> v(bytes.size() / 2);
    std::memcpy(v.data(), bytes.data(), v.size() * 2);
    return v;
}

void MakeToneFile(const std::string& path, const std::vector<std::string>& format, double seconds)
{
    std::vector<std::string> argv = {"sox", "-n"};
    argv.insert(argv.end(), format.begin(), format.end());
    argv.insert(argv.end(), {path, "synth", std::to_string(seconds), "sine", "440", "sine", "100-3000", "vol", "0.7"});
    MustRun(argv);
}

} // namespace tlv_test

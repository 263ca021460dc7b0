#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

namespace tlv_test {

// A short mono 16-bit tone at 8 kHz, for documents to open.
inline void WriteToneFile(const std::string& path)
{
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_TRUE(f);
    std::vector<short> tone(800, 3000);
    sf_write_short(f, tone.data(), sf_count_t(tone.size()));
    sf_close(f);
}

} // namespace tlv_test

/*
 * Gathers chunks in one byte buffer and puts the RIFF header in front only in Build, when the
 * total size is known. The adding methods return the builder so calls can be chained, and chunks
 * appear in the order they were added. Numbers go through Put, lowest byte first.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tlv_test {

// Builds RIFF/WAVE files chunk by chunk, including malformed ones.
class WavBuilder {
public:
    WavBuilder& Chunk(const std::string& id, const std::vector<uint8_t>& data, bool pad = true)
    {
        Bytes(id);
        U32(uint32_t(data.size()));
        body_.insert(body_.end(), data.begin(), data.end());
        // The pad byte keeps the next chunk on an even offset and isn't counted in the size: three
        // data bytes store size 3 but take four.
        if (pad && (data.size() & 1)) body_.push_back(0);
        return *this;
    }
    // A chunk header whose size field says something else than what follows.
    WavBuilder& RawChunk(const std::string& id, uint32_t declared, const std::vector<uint8_t>& data)
    {
        Bytes(id);
        U32(declared);
        body_.insert(body_.end(), data.begin(), data.end());
        return *this;
    }
    WavBuilder& Raw(const std::vector<uint8_t>& bytes)
    {
        body_.insert(body_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    std::vector<uint8_t> Build() const
    {
        std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
        out.insert(out.end(), body_.begin(), body_.end());
        // The RIFF size leaves out its own eight-byte header: with only a 16-byte fmt chunk, 12 +
        // 24 - 8 = 28.
        const uint32_t riff = uint32_t(out.size() - 8);
        for (int i = 0; i < 4; ++i)
            out[4 + i] = uint8_t(riff >> (8 * i));
        return out;
    }

    static std::vector<uint8_t> Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
    {
        std::vector<uint8_t> f;
        // Bytes per frame, for example 2 * 24 / 8 = 6.
        const uint16_t align = uint16_t(channels * bits / 8);
        Put(f, tag, 2);
        Put(f, channels, 2);
        Put(f, rate, 4);
        Put(f, rate * align, 4);
        Put(f, align, 2);
        Put(f, bits, 2);
        return f;
    }
    static std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples)
    {
        std::vector<uint8_t> d;
        for (int16_t s : samples)
            Put(d, uint16_t(s), 2);
        return d;
    }
    // Appends the low n bytes of x; higher bytes are dropped.
    static void Put(std::vector<uint8_t>& v, uint32_t x, int n)
    {
        for (int i = 0; i < n; ++i)
            v.push_back(uint8_t(x >> (8 * i)));
    }

private:
    void Bytes(const std::string& s) { body_.insert(body_.end(), s.begin(), s.end()); }
    void U32(uint32_t v) { Put(body_, v, 4); }
    std::vector<uint8_t> body_;
};

} // namespace tlv_test

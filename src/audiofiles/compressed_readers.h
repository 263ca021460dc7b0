#pragma once

#include <sndfile.h>

#include "audiofiles/audio_stream.h"
#include "audiofiles/codec_libraries.h"
#include "audiofiles/mp3_frame_header.h"

namespace audiostream {

// Compressed RIFF/WAVE formats (ADPCM, GSM, u-law, A-law...), decoded to 16-bit PCM.
class TACMWaveFile : public TWaveFile {
public:
    bool ReadHeader() override;
    bool DecodeToFloatFile(const std::string& fileName) override;
    bool DecodeToPCMFile(const std::string& fileName) override;

    bool DecodeFloat = false;
    TWaveFormatEx DecodedFormat;

private:
    bool Decode(const std::string& fileName);
};

// Every other format libsndfile reads (AIFF, AU, VOC, XI...).
class TLibSndFile : public TAudioStream {
public:
    ~TLibSndFile() override;
    bool DecodeToFloatFile(const std::string& fileName) override;
    bool DecodeToPCMFile(const std::string& fileName) override;
    // The 16-bit decoder, through the library's short reader with clipping.
    bool DecodeToShortFile(const std::string& fileName);
    bool ReadHeader() override;
    bool Close() override;

    SNDFILE* SndHandle = nullptr;
    SF_INFO SndInfo{};

private:
    bool DecodeItems(const std::string& fileName, bool asShort);
};

class TMP3File : public TAudioStream {
public:
    ~TMP3File() override;
    void SetTimePos(int64_t ms) override;
    bool ReadHeader() override;
    bool Close() override;
    int32_t ReadSamples(void* buffer, int32_t count) override;

    int32_t FrameBytes = 0;
    TMp3Info Mp3Info;
    int64_t FirstFrame = 0;
    int64_t AudioEnd = 0;
    void* DecoderHandle = nullptr;

private:
    bool atEnd_ = false;
    bool restart();
    // Work buffers of ReadSamples, kept between calls.
    std::vector<uint8_t> feed_;
    std::vector<int16_t> decoded_;
};

// A file read in full that holds kOggParallelFrames or more is decoded in spans of
// kOggSpanFrames by several decoders at once, to the same values.
inline constexpr int64_t kOggSpanFrames = int64_t(1) << 17;
inline constexpr int64_t kOggParallelFrames = 4 * kOggSpanFrames;

class TOGGFile : public TAudioStream {
public:
    ~TOGGFile() override;
    bool DecodeToFloatFile(const std::string& fileName) override;
    bool DecodeToPCMFile(const std::string& fileName) override;
    int64_t GetSamplePos() override;
    int64_t GetTimePos() override;
    void SetTimePos(int64_t ms) override;
    int32_t GetProgress() override;
    bool ReadHeader() override;
    bool Close() override;
    int32_t ReadSamples(void* buffer, int32_t count) override;

    TVorbisComments Comments;
    TVorbisDecoder VorbisInfo;

private:
    bool atEnd_ = false;
    bool DecodeWhole(const std::string& fileName, bool toFloat);
};

} // namespace audiostream

#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/wave_format.h"

class TAudioFileInfo;

// BladeEnc configuration (15 bytes on disk).
struct TBladeConfig {
    int32_t Kind = 0; // 0: MP3
    int32_t SampleRate = 44100;
    uint8_t Mode = 0; // 0 stereo, 2 dual channel, 3 mono
    uint16_t BitRate = 128;
    uint8_t Private = 0, Crc = 0, Copyright = 0, Original = 0;
};

// LAME configuration (331 bytes on disk); the six flags are 32-bit booleans, -1 for true.
struct TLameConfig {
    int32_t Kind = 256;
    int32_t Version = 1;
    int32_t StructSize = 327;
    int32_t InputRate = 44100;
    int32_t ResampleRate = 0; // 0: the encoder's default
    int32_t Mode = 0;         // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    int32_t BitRate = 128;
    int32_t MaxBitRate = 320;
    int32_t Preset = 0; // 0 normal, 1 low, 2 high, 3 voice
    int32_t MpegVersion = 1;
    int32_t PsyModel = 0;
    int32_t Emphasis = 0;
    int32_t Private = 0, Crc = 0, Copyright = 0, Original = 0, WriteVbrHeader = 0, EnableVbr = 0;
    int32_t VbrQuality = 2;
    std::array<uint8_t, 255> Reserved{};
};

// Vorbis encoder options (260 bytes on disk; the bytes not named here are 0).
struct TVorbisOptions {
    int32_t Header0 = 0, Header4 = 0;
    int32_t Size = 260;
    int32_t Channels = 2;
    int32_t SampleRate = 44100;
    float Quality = 0.4f;
};

// libsndfile file information (32 bytes on disk).
struct TSndFileInfo {
    int64_t Frames = 0;
    int32_t SampleRate = 44100;
    int32_t Channels = 2;
    int32_t Format = 0x10002; // major in bits 16..27 | subtype in the low 16 bits
    int32_t Sections = 0;
    int32_t Seekable = 0;
};

inline constexpr std::size_t kAcmFormatBytes = 129;
inline constexpr std::size_t kBladeConfigBytes = 15;
inline constexpr std::size_t kLameConfigBytes = 331;
inline constexpr std::size_t kVorbisOptionsBytes = 260;
inline constexpr std::size_t kSndFileInfoBytes = 32;
inline constexpr std::size_t kFormatsFileBytes = 786;
inline constexpr const char* kFormatsFileName = "saveaudiofileformat.fmt";

enum : uint8_t { STYLE_PCM = 0, STYLE_ACM = 1, STYLE_BLADE = 2, STYLE_LAME = 3, STYLE_OGG = 4, STYLE_OTHER = 5 };

// The format an export writes: the encoder path (style) and every path's settings.
class TAudioFormat {
public:
    TAudioFormat();

    void SetStyle(uint8_t style);
    void FillPresetList(std::vector<std::string>& list) const;
    void ApplyPreset(int32_t index);
    void EffectiveFormat(TWaveFormatEx& format) const;
    void Describe(std::vector<std::string>& list) const;
    void ShortDescription(std::string& text) const;
    void StyleInfoText(std::string& text) const;
    static std::string StyleName(uint8_t style);
    void FileExtension(std::string& text) const;
    bool EditOptions();
    bool ChooseFormat();
    bool AssignFromFileInfo(const TAudioFileInfo& info);
    // False when the file exists but could not be read, or could not be written.
    bool LoadFromFile(const std::string& path);
    bool SaveToFile(const std::string& path) const;

    // The 786 bytes of the formats file, and the same filled from a (possibly short) buffer.
    std::vector<uint8_t> ToBytes() const;
    void FromBytes(const uint8_t* bytes, std::size_t n);

    std::array<uint8_t, kAcmFormatBytes> ACMFormat{};
    uint8_t Style = STYLE_PCM;
    TBladeConfig BladeConfig;
    TWaveFormatEx PCMFormat;
    TLameConfig LameConfig;
    TVorbisOptions VorbisOptions;
    TSndFileInfo SndFileInfo;
};

namespace files {

inline constexpr int32_t kPresetCount = 31;
inline constexpr int32_t kOtherPreset = 30;

// The number with this many decimals and "." as the separator, as the dialogs show values.
std::string FormatFixed(double value, int decimals);
// The nearest MPEG rate of 8000 .. 48000 (ties go up).
int32_t SnapMpegRate(int32_t rate);
// PCM stereo 44100 Hz 16 bits.
TWaveFormatEx DefaultPcmFormat();
// Block align and bytes per second from channels, bits and rate.
void RecomputeBlockAlign(TWaveFormatEx& format);

// Whether a path's library is here; the message shown when it is not.
bool StyleAvailable(uint8_t style);

// The compressed WAV codecs that stand for the ACM path, written through libsndfile.
struct AcmCodec {
    uint16_t tag;
    const char* name;
    int32_t sndSubtype;
};
const std::vector<AcmCodec>& AcmCodecs();
const AcmCodec* FindAcmCodec(uint16_t tag);
// The format the codec writes for the channels and rate (block align, bits, bytes per second).
TWaveFormatEx AcmSuggestFormat(uint16_t tag, uint16_t channels, uint32_t rate);
std::string AcmFormatDetails(const TWaveFormatEx& format);
TWaveFormatEx AcmWaveFormat(const std::array<uint8_t, kAcmFormatBytes>& buffer);

// libsndfile's format lists; empty when the library counts as missing.
struct SndFormat {
    int32_t code;
    std::string name;
    std::string extension;
};
std::vector<SndFormat> SndMajorFormats();
std::vector<SndFormat> SndSubtypes(); // every subtype the library names
// The subtypes of the major format that the library accepts for these channels and rate.
std::vector<SndFormat> SndAcceptedSubtypes(int32_t major, int32_t rate, int32_t channels);
bool SndFormatAccepted(int32_t format, int32_t rate, int32_t channels);
// "NAME (ext)" of the major format, or "Unknown".
std::string SndFormatName(int32_t format);
// ".ext" of the major format, or "Unknown".
std::string SndFileExtension(int32_t format);
std::string SndVersionText();

// Version record of an encoder library, as its option dialog shows it.
struct EncoderVersion {
    int32_t DllMajor = 0, DllMinor = 0, Major = 0, Minor = 0;
    int32_t Day = 0, Month = 0, Year = 0;
    std::string HomePage;
};
EncoderVersion LameVersion();
EncoderVersion VorbisVersion();
std::string VorbisVersionText();

// Value lists shared by the format dialogs.
extern const std::vector<int32_t> kMp3BitRates;
extern const std::vector<int32_t> kBladeRates;
extern const std::vector<int32_t> kLameResampleRates; // 0: "default"

} // namespace files

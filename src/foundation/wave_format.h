#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TStream;

// The 18-byte format record of RIFF wave files, read and written field by field.
struct TWaveFormatEx {
    uint16_t wFormatTag = 0;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0;
};

inline constexpr uint16_t WAVE_FORMAT_PCM = 1;
inline constexpr uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
inline constexpr size_t kWaveFormatExBytes = 18;
inline constexpr size_t kWaveHeaderBytes = 44;

using TWaveHeader = std::array<uint8_t, kWaveHeaderBytes>;

// The 36-byte header of a RIFF smpl chunk.
struct TSampleInfo {
    int32_t Manufacturer = 0;
    int32_t Product = 0;
    int32_t SamplePeriod = 0;
    int32_t MIDIUnityNote = 0;
    int32_t MIDIPitchFraction = 0;
    int32_t SMPTEFormat = 0;
    int32_t SMPTEOffset = 0;
    int32_t SampleLoops = 0;
    int32_t SamplerData = 0;
};
inline constexpr size_t kSampleInfoBytes = 36;

// One 24-byte loop record of a smpl chunk.
struct TSampleLoop {
    uint32_t Identifier = 0;
    uint32_t Type = 0;
    uint32_t Start = 0;
    uint32_t End = 0;
    uint32_t Fraction = 0;
    uint32_t PlayCount = 0;
};
inline constexpr size_t kSampleLoopBytes = 24;

// Little-endian field codecs; Decode reads at most n bytes and zero-fills the rest.
void EncodeWaveFormat(const TWaveFormatEx& fmt, uint8_t out[kWaveFormatExBytes]);
TWaveFormatEx DecodeWaveFormat(const uint8_t* bytes, size_t n);
void EncodeSampleInfo(const TSampleInfo& info, uint8_t out[kSampleInfoBytes]);
TSampleInfo DecodeSampleInfo(const uint8_t in[kSampleInfoBytes]);
void EncodeSampleLoop(const TSampleLoop& loop, uint8_t out[kSampleLoopBytes]);
TSampleLoop DecodeSampleLoop(const uint8_t in[kSampleLoopBytes]);
// Reads the loops that follow a sample-info record: as many as it declares, but never more
// than roomBytes can hold. Stores the count read back into info.
void ReadSampleLoops(TStream& s, int64_t roomBytes, TSampleInfo& info, std::vector<TSampleLoop>& loops);

int32_t MakeWaveFormatEx(uint16_t tag, uint16_t channels, uint32_t rate, TWaveFormatEx& fmt, uint16_t bits);
int32_t MakePCMWaveFormat(uint16_t channels, uint32_t rate, uint16_t bits, TWaveFormatEx& fmt);
int32_t MakeFloatWaveFormat(uint16_t channels, uint32_t rate, TWaveFormatEx& fmt);
void CopyWaveFormat(const TWaveFormatEx& src, TWaveFormatEx& dst);
bool SameWaveFormat(const TWaveFormatEx& a, const TWaveFormatEx& b);
void MakeWaveHeader(const TWaveFormatEx& fmt, TWaveHeader& header);
// The header with its two size fields; RIFF size is data size + 36.
TWaveHeader WaveHeaderFor(const TWaveFormatEx& fmt, uint32_t dataSize);
// Seeks to 0 and writes the canonical header; false when the write was short.
bool WriteWaveHeader(TStream& stream, const TWaveFormatEx& fmt, uint32_t dataSize);
int32_t BytesPerSample(uint8_t bits);
void FormatWaveFormatText(const TWaveFormatEx& fmt, std::string& text);
std::string WaveFormatText(const TWaveFormatEx& fmt);
void FillSampleRateList(std::vector<std::string>& list);

inline constexpr std::string_view AudioFileFilter =
    "Audio Files(wav,ogg,mp3,au,snd,voc,iff,aiff,aifc,w64,mat4,mat5,pvf,xi,htk,dec,sgi,paf,svx,sf,pvf)|*.wav;*.ogg;"
    "*.mp3;*.au;*.snd;*.voc;*.iff;*.aiff;*.aifc;*.w64;*.mat4;*.mat5;*.pvf;*.xi;*.htk;*.dec;*.sgi;*.paf;*.svx;*.sf;*."
    "pvf|"
    "Microsoft WAV (*.wav)|*.wav|"
    "Ogg Vorbis (*.ogg)|*.ogg|"
    "MP3 (*.mp3)|*.mp3|"
    "NeXT (*.au,*.snd)|*.au;*.snd|"
    "Apple AIFF (*.aiff)|*.aiff;*.aifc;*.sgi|"
    "Sun (*.dec)|*.dec|"
    "Paris Audio File(*.paf)|*.paf|"
    "Commodore Amiga(*.iff,*.svx)|*.iff;*.svx|"
    "IRCAM (*.sf)|*.sf|"
    "Creative (*.voc)|*.voc|"
    "Sound Forge(*.w64)|*.w64|"
    "GNU Octave 2.0(*.mat4)|*.mat4|"
    "GNU Octave 2.1(*.mat5)|*.mat5|"
    "Portable Voice Format(*.pvf)|*.pvf|"
    "Fasttracker2 (*.xi)|*.xi|"
    "HMM Tool Kit (*.htk)|*.htk|"
    "All Files (*.*)|*.*|";

void InitSampleInfoRecord(TSampleInfo& info);
void FillInt32(int32_t* buffer, int32_t count, int32_t value);
int32_t BuffersToMs(int32_t count, int32_t size, int32_t rate, int32_t channels);
int32_t ScaledLength(int32_t min, float scale, float length);

int32_t FloatTo24Bit(float x);
int32_t FloatTo32Bit(float x);
int32_t DoubleTo32Bit(double x);
int32_t FloatToAsio18(float x);
int32_t FloatToAsio20(float x);
float Read24BitSample(const uint8_t* bytes);
void Write24BitSample(uint8_t* bytes, int32_t value);

// Converts srcBytes of srcFmt samples into dstFmt's depth; answers the bytes written (0 when a
// depth is not handled). src and dst must not overlap.
int32_t ConvertSampleBits(const void* src, void* dst, const TWaveFormatEx& srcFmt, int32_t srcBytes,
                          const TWaveFormatEx& dstFmt);
// buffer must hold 2 x bytes; work is scratch of the same size.
bool MonoToStereo(uint8_t* buffer, uint8_t* work, uint16_t bits, int32_t bytes, uint16_t tag);
// In place: stereoBytes of interleaved pairs become half as many mono bytes.
int32_t DownmixToMono(uint8_t* buffer, uint16_t bits, uint16_t tag, int32_t stereoBytes);

double Interpolate6Point(double x, double ym2, double ym1, double y0, double y1, double y2, double y3);

struct TResampleState {
    double Prev[2][2] = {}; // per channel: the two input frames before the block
    double Position = 0.0;  // read position in input frames, relative to the block start
};

// Resamples the first blockBytes of buffer (followed by at least three frames of look-ahead) from
// srcRate to dstFmt's rate; buffer is resized when the output is longer than it.
void ResampleBlock(std::vector<uint8_t>& buffer, std::vector<uint8_t>& work, uint32_t srcRate, int32_t& outBytes,
                   TResampleState& state, int32_t blockBytes, const TWaveFormatEx& dstFmt);

bool ConvertWaveFile(const std::string& srcFile, const std::string& dstFile, int64_t dataStart, int64_t dataEnd,
                     const TWaveFormatEx& srcFmt, const TWaveFormatEx& dstFmt, bool keepHeader, bool noHeader);

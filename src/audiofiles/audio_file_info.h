#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audiofiles/audio_stream.h"
#include "audiofiles/wave_file_stream.h"
#include "foundation/wave_format.h"

// The one entry point that opens an audio file of any supported format: picks a reader,
// keeps the stored and the working format, decodes into a work file and edits RIFF/WAVE
// files in place.
class TAudioFileInfo {
public:
    TAudioFileInfo() = default;
    virtual ~TAudioFileInfo();

    void OpenFile(const std::string& path);
    void AnalyseFile();
    void Close();
    void FreeReader();
    void ClearLoops();
    void SetLoop(uint32_t start, uint32_t end);
    bool DecodeToFile(const std::string& workFile, int32_t bits);
    const TWaveFormatEx& GetWaveFormat() const { return WaveFormat; }
    const TWaveFormatEx& GetFileFormat() const { return FileFormat; }
    uint32_t SampleCount() const;
    void MakeFileHeader(TWaveHeader& header) const;
    void MakeHeader(TWaveHeader& header) const;
    void SetDataBytes(uint32_t n);
    int64_t FrameToByte(int64_t frame) const;
    int64_t SampleToByte(int64_t sample) const;
    int64_t ToFilePos(int64_t offset) const;
    int64_t FramesToBytes(int64_t count) const;
    bool IsPCMWave() const;
    void ReadSampleLoops(TStream& stream);
    bool WriteSampleLoops(TStream& stream);
    // In-place edits of the RIFF/WAVE file FileName; false when the file could not be changed.
    // Moved, when given, sees the bytes the edit moves in place (none when it copies the file).
    bool DeleteBytes(int64_t from, int64_t to, const TMovedBytes* moved = nullptr);
    bool InsertBytes(int64_t from, int64_t to, const TMovedBytes* moved = nullptr);
    bool AdjustDataSize(int64_t change);
    bool FinishDirectFile();

    bool Valid = false;
    TWaveFormatEx WaveFormat;
    TWaveFormatEx FileFormat;
    std::string FileName;
    int64_t DataOffset = 0;
    int64_t DataEnd = 0;
    uint32_t DataBytes = 0;
    bool DirectEdit = false;
    int32_t SamplesPerMs = 0;
    bool CanEditDirect = false;
    std::unique_ptr<audiostream::TAudioStream> Reader;
    TSampleInfo SampleInfo;
    audiostream::TSampleLoops Loops;
    bool HasLoops = false;
    uint32_t FrameCount = 0;

private:
    // True when the chunks before the data lie where every RIFF reader finds them (each
    // padded) and the one fmt chunk is among them: then only the tail needs rewriting.
    bool PlainLayout() const;
    // Sets the data size to dataSize and rewrites what follows the data, in place for a
    // plain layout, otherwise through a work copy with the format chunk before the data.
    bool RewriteAround(int64_t dataSize);
    // Cuts the file after its data, re-appends smpl and the chunks that lay after the data,
    // and fixes the RIFF size.
    bool RewriteTail(TStream& f, int64_t dataSize);
    // Through a spare copy that replaces the file only once the reader finds in it the same
    // format, data size and loops.
    bool RewriteThroughCopy(int64_t dataSize);
    bool SpareReadsAsExpected(const std::string& spare, int64_t dataSize) const;
    bool WriteChunksAfterData(TStream& f);
};

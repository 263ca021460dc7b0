#pragma once

#include <cstdint>
#include <string>

#include "foundation/streams.h"

struct TMp3FrameHeader {
    int64_t Position = 0;
    uint8_t Version = 0; // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5
    uint8_t Layer = 0;
    int32_t SampleRate = 0;
    int32_t BitRate = 0;     // kbit/s
    uint8_t ChannelMode = 0; // 3 mono
    bool Copyright = false;
    bool Original = false;
    bool ProtectionBit = false;
    bool Padding = false;
    uint16_t FrameLength = 0;
};

struct TMp3Info {
    std::string FileName;
    int64_t FileSize = 0;
    int32_t FileDate = 0;
    bool ReadOnly = false;
    int32_t Duration = 0;
    TMp3FrameHeader Header;
    bool HasTag = false;
    std::string Title, Artist, Album, Year, Comment;
    uint8_t GenreIndex = 80;
    int64_t Id3v2Size = 0; // bytes of a leading ID3v2 tag, skipped before the frame search
};

bool ParseFrameHeader(uint32_t h, TMp3FrameHeader& header);
bool HeaderValid(const TMp3FrameHeader& header);
int32_t Mp3FrameLength(uint8_t version, uint8_t layer, int32_t sampleRate, int32_t kbps, bool padding);
bool FindFrame(TStream& stream, int64_t limit, TMp3FrameHeader& header);
void ReadMp3Info(const std::string& path, bool& found, TMp3Info& info);
std::string Id3GenreName(int32_t index);
// Size of an ID3v2 tag at the stream's start (header, body and footer), 0 when there is none.
int64_t Id3v2TagSize(TStream& stream);
void PumpMessages();

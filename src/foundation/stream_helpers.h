#pragma once

// The field encodings shared by the program's binary files: little-endian primitives, the
// three string encodings, the 80-bit extended field, the picture, font and brush blocks and
// the project-settings chunk. Readers throw EReadError (streams.h) when a field or a count
// read from the stream does not fit in what is left, so a corrupt file stops cleanly.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/streams.h"
#include "platform/canvas.h"

// ---- little-endian fields inside a byte buffer ----

inline uint16_t LoadLE16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t LoadLE32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void StoreLE16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void StoreLE32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// ---- primitives ----

void WriteByte(TStream& s, uint8_t v);
void WriteInt16(TStream& s, int16_t v);
void WriteUInt16(TStream& s, uint16_t v);
void WriteInt32(TStream& s, int32_t v);
void WriteUInt32(TStream& s, uint32_t v);
void WriteFloat(TStream& s, float v);

uint8_t ReadByte(TStream& s);
uint8_t ReadByte(TStream& s, uint8_t& v);
int16_t ReadInt16(TStream& s);
int16_t ReadInt16(TStream& s, int16_t& v);
uint16_t ReadUInt16(TStream& s);
int32_t ReadInt32(TStream& s);
int32_t ReadInt32(TStream& s, int32_t& v);
uint32_t ReadUInt32(TStream& s);
float ReadFloat(TStream& s);
// A 32-bit count of records at least minBytesEach long; throws EReadError(what) when it is
// negative or more than what is left could hold, so no reader allocates what a file merely claims.
int32_t ReadCount(TStream& s, int64_t minBytesEach, const char* what);
// A counted list of floats, replacing values; the count is checked as ReadCount does.
void ReadFloatList(TStream& s, std::vector<float>& values, const char* what);

// Tags: the characters as they stand, no length.
void WriteTag(TStream& s, std::string_view tag);
// Reads tag.size() bytes and compares; on a mismatch (or a short stream) the position goes
// back to where it was and the result is false.
bool ReadTagIf(TStream& s, std::string_view tag);

// 10-byte x87 extended field holding a float widened on write and narrowed on read.
void WriteExtended(TStream& s, float v);
float ReadExtended(TStream& s);
float ReadExtended(TStream& s, float& v);

// ---- strings (8-bit bytes as they stand) ----

// Length byte and up to 255 characters (longer texts are cut).
void WriteShortStr(TStream& s, const std::string& text);
std::string ReadShortStr(TStream& s);
void ReadShortStr(TStream& s, std::string& text);
// int16 count L + 1, length byte L, L characters; the text is trimmed of blanks first.
void WriteTrimmedStr16(TStream& s, const std::string& text);
// A count above 256 or below 0 is a corrupt file (EReadError).
std::string ReadStr16(TStream& s);
void ReadStr16(TStream& s, std::string& text);
// A length byte and its characters in a fixed field of field bytes, the rest padding; a
// length byte beyond the field keeps only what the field holds.
std::string ReadShortStrField(TStream& s, int64_t field);
// int32 length and the characters.
void WriteLongStr(TStream& s, const std::string& text);
std::string ReadLongStr(TStream& s);
void ReadLongStr(TStream& s, std::string& text);
// int32 count and the bytes; a count of 0 leaves the array as it was.
void WriteCharArray(TStream& s, const std::vector<uint8_t>& bytes);
void ReadCharArray(TStream& s, std::vector<uint8_t>& bytes);

// ---- picture, font and brush blocks ----

// A picture kept as the bytes of its file, so it re-saves unchanged; the GUI decodes it
// (plat::UserInterface::DecodePicture) by the extension of its file name.
struct TPictureFile {
    std::vector<uint8_t> Bytes;
    bool Empty() const { return Bytes.empty(); }
};

void WritePictureBlock(TStream& s, const TPictureFile& picture, const std::string& fileName);
// False, with the position and the picture unchanged, when the block's tag is not there.
// An empty file name leaves the picture unchanged.
bool ReadPictureBlock(TStream& s, TPictureFile& picture, std::string& fileName);

void WriteFontBlock(TStream& s, const FontSpec& font);
// Reads the tagged form or, without the tag, the older one.
void ReadFontBlock(TStream& s, FontSpec& font);
void ReadBrush(TStream& s, TBrush& brush);

// ---- project settings ----

inline constexpr int32_t kProjectSettingsSize = 55;
inline constexpr int16_t kProjectSettingsVersion = 2;

// Offsets of the record's fields; widths are one byte unless noted.
inline constexpr int kPsMidiInMode = 0; // 0 tracks, 1 plug-ins, 2 active plug-in, 3 automatic
inline constexpr int kPsSendSync = 1;
inline constexpr int kPsStartInsteadOfContinue = 2;
inline constexpr int kPsSongPositionWithDelay = 3;
inline constexpr int kPsLocalDelay = 4; // 16-bit, milliseconds
inline constexpr int kPsSyncPort = 6;   // 16-bit
inline constexpr int kPsChaseEverything = 8;
inline constexpr int kPsChaseMidi = 9; // then volume, pan and program if nothing found
inline constexpr int kPsMidiVolume = 10;
inline constexpr int kPsMidiPan = 11;
inline constexpr int kPsMidiProgram = 12;
inline constexpr int kPsChaseSynth = 13; // likewise
inline constexpr int kPsSynthVolume = 14;
inline constexpr int kPsSynthPan = 15;
inline constexpr int kPsSynthProgram = 16;
inline constexpr int kPsResetControllers = 17;
inline constexpr int kPsBroadcastMmc = 18;
inline constexpr int kPsReserved19 = 19;
inline constexpr int kPsMmcUnit = 20;     // 16-bit
inline constexpr int kPsReserved22 = 22;  // 16-bit, cleared when read
inline constexpr int kPsReserved24 = 24;  // 16-bit, cleared when read
inline constexpr int kPsReserved26 = 26;  // 32-bit
inline constexpr int kPsClockSource = 30; // 0 system clock, 1 MIDI sync
inline constexpr int kPsSmpteFormat = 31;
inline constexpr int kPsSmpteOffset = 32;        // 32-bit
inline constexpr int kPsSongPositionOffset = 36; // 16-bit, ticks
inline constexpr int kPsEchoPort = 38;           // 16-bit
inline constexpr int kPsMidiThru = 40;           // 0 none, 1 manual, 2 tracks
inline constexpr int kPsEchoChannel = 41;
inline constexpr int kPsEchoTranspose = 42; // signed
inline constexpr int kPsEchoVelocity = 43;  // signed
inline constexpr int kPsShowInfoOnLoad = 44;
inline constexpr int kPsReserved45 = 45; // cleared when read
inline constexpr int kPsReserved46 = 46; // cleared when read
inline constexpr int kPsSaveRate = 47;
inline constexpr int kPsCustomRate = 48; // 32-bit
inline constexpr int kPsReserved52 = 52; // 16-bit
inline constexpr int kPsReserved54 = 54; // cleared when read

// The sequencer's 55-byte record, kept raw: fields are read and written at their offsets.
// The play clock reads it in every block while the menus and dialogs set it, so each byte
// is one relaxed atomic access (a wider field is read byte by byte, little-endian).
struct TProjectSettings {
    uint8_t Bytes[kProjectSettingsSize] = {};

    TProjectSettings() = default;
    TProjectSettings(const TProjectSettings& Other) { *this = Other; }
    TProjectSettings& operator=(const TProjectSettings& Other)
    {
        for (int i = 0; i < kProjectSettingsSize; ++i)
            SetByte(i, Other.Byte(i));
        return *this;
    }
    uint8_t Byte(int offset) const { return Cell(offset).load(std::memory_order_relaxed); }
    int16_t Int16(int offset) const { return int16_t(Wide(offset, 2)); }
    int32_t Int32(int offset) const { return int32_t(Wide(offset, 4)); }
    void SetByte(int offset, uint8_t v) { Cell(offset).store(v, std::memory_order_relaxed); }
    void SetInt16(int offset, int16_t v) { SetWide(offset, 2, uint16_t(v)); }
    void SetInt32(int offset, int32_t v) { SetWide(offset, 4, uint32_t(v)); }
    friend bool operator==(const TProjectSettings& a, const TProjectSettings& b)
    {
        for (int i = 0; i < kProjectSettingsSize; ++i)
            if (a.Byte(i) != b.Byte(i)) return false;
        return true;
    }

private:
    std::atomic_ref<uint8_t> Cell(int offset) const
    {
        return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(Bytes[offset]));
    }
    uint32_t Wide(int offset, int width) const
    {
        uint32_t v = 0;
        for (int i = width - 1; i >= 0; --i)
            v = v << 8 | Byte(offset + i);
        return v;
    }
    void SetWide(int offset, int width, uint32_t v)
    {
        for (int i = 0; i < width; ++i, v >>= 8)
            SetByte(offset + i, uint8_t(v));
    }
};
using ProjectSettings = TProjectSettings;

void InitProjectSettings(TProjectSettings& settings);
// The "PSET" chunk.
void WriteProjectSettings(TStream& s, const TProjectSettings& settings);
// The "PSET" chunk, or the legacy untagged layout when the tag is not there.
void ReadProjectSettings(TStream& s, TProjectSettings& settings);

// ---- program resources ----

// A new stream at position 0 holding the embedded data resource; null when it does not
// exist or is empty.
std::unique_ptr<TMemoryStream> LoadRCDataStream(std::string_view name);

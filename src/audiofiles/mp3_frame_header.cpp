/*
 * Finds the first MPEG audio frame of a file and reads its format, its length in time and its
 * ID3v1 tag. ReadMp3Info skips a leading ID3v2 tag, lets FindFrame search a limited stretch for a
 * header that ParseFrameHeader accepts, and then opens the file again for size, date and tag. A
 * header counts only if a second one parses right where its frame length says the next frame
 * starts. The stream's position is the search state, so FindFrame begins wherever the caller left
 * it.
 */
#include "audiofiles/mp3_frame_header.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/file_utils.h"
#include "platform/dispatcher.h"
#include "platform/user_interface.h"

namespace {

constexpr int64_t kTailGuard = 96; // no frame starts in the last 96 bytes
constexpr size_t kTagBytes = 128;

// Rows follow Version - 1, columns the two rate bits; the fourth value of those bits has no rate
// and is handled in ParseFrameHeader.
constexpr int32_t kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
// The zeros at index 0 and 15 make HeaderValid turn down frames without a listed bit rate.
constexpr int32_t kBitRates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}, // MPEG-1 I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},    // MPEG-1 II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},     // MPEG-1 III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},    // MPEG-2 I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},         // MPEG-2 II, III
};

constexpr const char* kGenres[80] = {"Blues",
                                     "Classic Rock",
                                     "Country",
                                     "Dance",
                                     "Disco",
                                     "Funk",
                                     "Grunge",
                                     "Hip-Hop",
                                     "Jazz",
                                     "Metal",
                                     "New Age",
                                     "Oldies",
                                     "Other",
                                     "Pop",
                                     "R&B",
                                     "Rap",
                                     "Reggae",
                                     "Rock",
                                     "Techno",
                                     "Industrial",
                                     "Alternative",
                                     "Ska",
                                     "Death Metal",
                                     "Pranks",
                                     "Soundtrack",
                                     "Euro-Techno",
                                     "Ambient",
                                     "Trip-Hop",
                                     "Vocal",
                                     "Jazz+Funk",
                                     "Fusion",
                                     "Trance",
                                     "Classical",
                                     "Instrumental",
                                     "Acid",
                                     "House",
                                     "Game",
                                     "Sound Clip",
                                     "Gospel",
                                     "Noise",
                                     "Altern Rock",
                                     "Bass",
                                     "Soul",
                                     "Punk",
                                     "Space",
                                     "Meditative",
                                     "Instrumental Pop",
                                     "Instrumental Rock",
                                     "Ethnic",
                                     "Gothic",
                                     "Darkwave",
                                     "Techno-Industrial",
                                     "Electronic",
                                     "Pop-Folk",
                                     "Eurodance",
                                     "Dream",
                                     "Southern Rock",
                                     "Comedy",
                                     "Cult",
                                     "Gangsta",
                                     "Top 40",
                                     "Christian Rap",
                                     "Pop/Funk",
                                     "Jungle",
                                     "Native American",
                                     "Cabaret",
                                     "New Wave",
                                     "Psychadelic",
                                     "Rave",
                                     "Showtunes",
                                     "Trailer",
                                     "Lo-Fi",
                                     "Tribal",
                                     "Acid Punk",
                                     "Acid Jazz",
                                     "Polka",
                                     "Retro",
                                     "Musical",
                                     "Rock & Roll",
                                     "Hard Rock"};

bool ReadByte(TStream& s, uint8_t& b) { return s.Read(&b, 1) == 1; }

// Fields have a fixed width and may lack a closing zero, so the text is cut at the first zero
// byte, if there is one, and then stripped of spaces at both ends. A field of spaces gives an
// empty string.
std::string TagText(const uint8_t* p, size_t n)
{
    std::string t(reinterpret_cast<const char*>(p), n);
    t = t.substr(0, t.find('\0'));
    const auto b = t.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return t.substr(b, t.find_last_not_of(' ') - b + 1);
}

} // namespace

bool HeaderValid(const TMp3FrameHeader& h)
{
    return h.Version >= 1 && h.Layer >= 1 && h.BitRate >= 1 && h.SampleRate >= 1;
}

int32_t Mp3FrameLength(uint8_t version, uint8_t layer, int32_t rate, int32_t kbps, bool padding)
{
    if (rate < 1) return 0;
    const int32_t pad = padding ? 1 : 0;
    if (layer == 1) return (12000 * kbps / rate + pad) * 4;
    if (layer == 3 && version != 1) return 72000 * kbps / rate + pad;
    return 144000 * kbps / rate + pad;
}

// Takes the four header bytes with the first one highest. 0xFFFB9064 gives MPEG-1, layer III, 128
// kbit/s, 44100 Hz, no padding and a length of 417. On false the result may be partly filled, so
// its fields mean something only after true.
bool ParseFrameHeader(uint32_t h, TMp3FrameHeader& r)
{
    r = TMp3FrameHeader{};
    // The eleven top bits must all be set; they mark the start of a frame.
    if ((h & 0xFFE00000u) != 0xFFE00000u) return false;
    static constexpr uint8_t kVersion[4] = {3, 0, 2, 1};
    r.Version = kVersion[(h >> 19) & 3];
    if (r.Version == 0) return false;
    static constexpr uint8_t kLayer[4] = {0, 3, 2, 1};
    r.Layer = kLayer[(h >> 17) & 3];
    const uint32_t rateIndex = (h >> 10) & 3;
    r.SampleRate = rateIndex == 3 ? 0 : kRates[r.Version - 1][rateIndex];
    r.ProtectionBit = (h >> 16) & 1;
    r.Copyright = (h >> 3) & 1;
    r.Original = (h >> 2) & 1;
    r.ChannelMode = uint8_t((h >> 6) & 3);
    r.Padding = (h >> 9) & 1;
    if (r.Layer != 0) {
        const int table = r.Version == 1 ? r.Layer - 1 : (r.Layer == 1 ? 3 : 4);
        r.BitRate = kBitRates[table][(h >> 12) & 15];
    }
    // A rate of 0 gives length 0 here rather than a division by zero, and HeaderValid then rejects
    // the header.
    r.FrameLength = uint16_t(Mp3FrameLength(r.Version, r.Layer, r.SampleRate, r.BitRate, r.Padding));
    return HeaderValid(r);
}

bool FindFrame(TStream& s, int64_t limit, TMp3FrameHeader& header)
{
    header = TMp3FrameHeader{};
    const int64_t size = s.Size();
    const int64_t start = s.Position();
    const int64_t end = std::min(size - kTailGuard, start + limit);
    for (;;) {
        uint8_t b = 0;
        bool got = false;
        // Skips to the next 0xFF byte, stopping short of the guarded tail.
        while (s.Position() < size - kTailGuard - 1 && (got = ReadByte(s, b)) && b != 0xFF) {
        }
        if (!got || b != 0xFF) return false;
        uint32_t h = 0xFF;
        for (int i = 0; i < 3; ++i) {
            if (!ReadByte(s, b)) return false;
            h = (h << 8) | b;
        }
        bool valid = false;
        // The window h slides on by one byte at a time, so a header is found at any offset. Only
        // this inner search is held to the limit; the skip above runs on to the guarded tail.
        while (s.Position() < end) {
            if ((h >> 24) == 0xFF && ParseFrameHeader(h, header)) {
                valid = true;
                break;
            }
            if (!ReadByte(s, b)) return false;
            h = (h << 8) | b;
            // Keeps the windows alive during a long search, at stream positions that divide by
            // 300.
            if (s.Position() % 300 == 0) PumpMessages();
        }
        if (!valid) return false;
        header.Position = s.Position() - 4;
        const int64_t left = size - header.Position - header.FrameLength + (header.ProtectionBit ? 2 : 0);
        if (left > 0) {
            // The byte pattern of a header also turns up by chance inside other data; a second
            // header at the computed distance makes such a hit unlikely.
            s.Seek(header.Position + header.FrameLength, soBeginning);
            uint8_t n[4];
            TMp3FrameHeader second;
            if (s.Read(n, 4) == 4 &&
                ParseFrameHeader(uint32_t(n[0]) << 24 | uint32_t(n[1]) << 16 | uint32_t(n[2]) << 8 | n[3], second))
                return true;
        }
        // The candidate failed, so the search goes on one byte after its start; a real header may
        // overlap it.
        s.Seek(header.Position + 1, soBeginning);
        if (!(s.Position() < end)) {
            header = TMp3FrameHeader{};
            return false;
        }
    }
}

int64_t Id3v2TagSize(TStream& s)
{
    uint8_t h[10];
    s.Seek(0, soBeginning);
    if (s.Read(h, 10) != 10 || std::memcmp(h, "ID3", 3) != 0) return 0;
    // The size bytes carry seven bits each; a set top bit means this is not a valid tag size.
    for (int i = 6; i < 10; ++i)
        if (h[i] & 0x80) return 0;
    // Bytes 0, 0, 2, 1 give 2 * 128 + 1 = 257, so the whole tag takes 267 bytes, or 277 with a
    // footer.
    const int64_t body = int64_t(h[6]) << 21 | int64_t(h[7]) << 14 | int64_t(h[8]) << 7 | h[9];
    const bool footer = h[5] & 0x10;
    return 10 + body + (footer ? 10 : 0);
}

// When found is true the header is good, but the other fields may still hold their defaults: a
// failed stat, a short file or a read error ends the work early without clearing found.
void ReadMp3Info(const std::string& path, bool& found, TMp3Info& info)
{
    info = TMp3Info{};
    found = false;
    try {
        TFileStream f(path, fmOpenRead);
        // A leading ID3v2 tag is skipped by its declared size, so large cover art does not hide the audio.
        info.Id3v2Size = std::min(Id3v2TagSize(f), f.Size());
        f.Seek(info.Id3v2Size, soBeginning);
        found = FindFrame(f, 4096, info.Header);
    } catch (const EStreamError&) {
        found = false;
        return;
    }
    if (!found) return;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return;
    info.ReadOnly = ::access(path.c_str(), W_OK) != 0;
    info.FileName = fnd::ExtractFileName(path);
    try {
        TFileStream f(path, fmOpenRead);
        info.FileSize = f.Size();
        if (info.FileSize < 192) return;
        info.FileDate = int32_t(st.st_mtime);
        uint8_t tag[kTagBytes];
        // An ID3v1 tag is the last 128 bytes of the file: "TAG", then title, artist, album, year,
        // comment and one genre byte.
        f.Seek(info.FileSize - int64_t(kTagBytes), soBeginning);
        if (f.Read(tag, kTagBytes) != int64_t(kTagBytes)) return;
        if (std::memcmp(tag, "TAG", 3) == 0) {
            info.HasTag = true;
            info.Title = TagText(tag + 3, 30);
            info.Artist = TagText(tag + 33, 30);
            info.Album = TagText(tag + 63, 30);
            // The year is kept as its four raw bytes, without the trimming of TagText.
            info.Year.assign(reinterpret_cast<const char*>(tag + 93), 4);
            info.Comment = TagText(tag + 97, 30);
            info.GenreIndex = tag[127];
        }
    } catch (const EStreamError&) {
        return;
    }
    if (info.Header.BitRate != 0) {
        const int64_t audio = info.FileSize - info.Header.Position - (info.HasTag ? int64_t(kTagBytes) : 0);
        // Bits divided by kbit/s give milliseconds: 4000000 bytes at 128 come to 250000, or 250
        // seconds. The first frame's rate stands for the whole file, so the result is an estimate
        // when the rate varies.
        info.Duration = int32_t(audio * 8 / info.Header.BitRate);
    }
}

std::string Id3GenreName(int32_t index)
{
    // Index 80, one past the table, is the default of GenreIndex and means that no genre was read.
    if (index >= 0 && index < 80) return kGenres[index];
    if (index == 80) return "Unknown";
    return "Invalid Genre Number";
}

void PumpMessages()
{
    // Other threads may call this too; for them it does nothing.
    if (plat::IsGuiThread()) plat::Dispatcher::Instance().Pump();
}

/*
 * Reads and writes numbers, strings, pictures, fonts and project settings in one little-endian
 * stream format. Multi-byte values pass through WriteLE and ReadLE, so the layout does not depend
 * on the host's byte order. Readers check a stored length against the bytes left before they size
 * memory by it. Tagged records start with ReadTagIf, which rewinds when the tag is absent, so
 * fonts and project settings can fall back to an untagged layout from the same position. Reader
 * and writer of a record must keep the same field order and widths, as nothing in the stream marks
 * single fields.
 */
#include "foundation/stream_helpers.h"

#include <cmath>
#include <cstring>

#include "foundation/file_utils.h"
#include "platform/resources.h"

namespace {

// Lowest byte first: the uint16_t 0x1234 is written as 34 12. Signed callers convert to the
// unsigned type of the same width, which keeps the bit pattern.
template <typename T> void WriteLE(TStream& s, T v)
{
    uint8_t b[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i)
        b[i] = uint8_t(uint64_t(v) >> (8 * i));
    s.WriteBuffer(b, sizeof b);
}

template <typename T> T ReadLE(TStream& s)
{
    uint8_t b[sizeof(T)];
    s.ReadBuffer(b, sizeof b);
    uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v |= uint64_t(b[i]) << (8 * i);
    return T(v);
}

// The tags are part of the stored format: with a changed tag, blocks already saved would no longer
// be recognised. ReadTagIf compares at most 16 bytes, so a longer tag would never match.
constexpr std::string_view kPictureTag = "ZRPPICTX";
constexpr std::string_view kFontTag = "XfNt";
constexpr std::string_view kProjectSettingsTag = "PSET";
constexpr int kMaxShortStr = 255;
// Offsets of the project-settings record that are cleared on every load.
constexpr int kRunTimeInt16Fields[] = {kPsReserved22, kPsReserved24};
constexpr int kRunTimeByteFields[] = {kPsReserved45, kPsReserved46, kPsReserved54};
constexpr uint8_t kMidiInAutomatic = 3;
// Skipped trailer lists of the legacy layout: reading stops at a count above this.
constexpr int16_t kMaxLegacyListCount = 1025;

constexpr uint16_t kExtendedBias = 16383;

void WriteChars(TStream& s, const std::string& text, size_t n) { s.WriteBuffer(text.data(), int64_t(n)); }

std::string ReadChars(TStream& s, int64_t n)
{
    // Comes before the allocation, so a damaged length is checked before memory of that size is
    // asked for.
    s.RequireRemaining(n);
    std::string text(size_t(n), '\0');
    s.ReadBuffer(text.data(), n);
    return text;
}

void Skip(TStream& s, int64_t n)
{
    // The result of Seek is not looked at, so this check is what notices a stream that is too
    // short.
    s.RequireRemaining(n);
    s.Seek(n, soCurrent);
}

} // namespace

// ---- primitives ----

void WriteByte(TStream& s, uint8_t v) { s.WriteBuffer(&v, 1); }
void WriteInt16(TStream& s, int16_t v) { WriteLE<uint16_t>(s, uint16_t(v)); }
void WriteUInt16(TStream& s, uint16_t v) { WriteLE<uint16_t>(s, v); }
void WriteInt32(TStream& s, int32_t v) { WriteLE<uint32_t>(s, uint32_t(v)); }
void WriteUInt32(TStream& s, uint32_t v) { WriteLE<uint32_t>(s, v); }
void WriteFloat(TStream& s, float v)
{
    // Copies the bit pattern rather than converting the number, so negative zero, infinities and
    // NaNs are stored as they are.
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    WriteLE<uint32_t>(s, bits);
}

uint8_t ReadByte(TStream& s) { return ReadLE<uint8_t>(s); }
// Overloads with a reference both store and return the value. If the read throws, the variable
// keeps what it had.
uint8_t ReadByte(TStream& s, uint8_t& v) { return v = ReadByte(s); }
int16_t ReadInt16(TStream& s) { return int16_t(ReadLE<uint16_t>(s)); }
int16_t ReadInt16(TStream& s, int16_t& v) { return v = ReadInt16(s); }
uint16_t ReadUInt16(TStream& s) { return ReadLE<uint16_t>(s); }
int32_t ReadInt32(TStream& s) { return int32_t(ReadLE<uint32_t>(s)); }
int32_t ReadInt32(TStream& s, int32_t& v) { return v = ReadInt32(s); }
uint32_t ReadUInt32(TStream& s) { return ReadLE<uint32_t>(s); }
float ReadFloat(TStream& s)
{
    const uint32_t bits = ReadLE<uint32_t>(s);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// Reads an element count and throws EReadError with the given text when it is negative or cannot
// fit in the rest of the stream. Dividing avoids the overflow a multiplication could have: with 40
// bytes left and 4 per element, 10 passes and 11 throws. minBytesEach must not be zero.
int32_t ReadCount(TStream& s, int64_t minBytesEach, const char* what)
{
    const int32_t count = ReadInt32(s);
    if (count < 0 || count > s.Remaining() / minBytesEach) throw EReadError(what);
    return count;
}

void ReadFloatList(TStream& s, std::vector<float>& values, const char* what)
{
    // The count is checked before the resize, so a refused count leaves the list as it was; a
    // count of zero empties it.
    values.resize(size_t(ReadCount(s, 4, what)));
    for (float& v : values)
        v = ReadFloat(s);
}

void WriteTag(TStream& s, std::string_view tag) { s.WriteBuffer(tag.data(), int64_t(tag.size())); }

// On true the stream stands just after the tag. On false, also after a short read, it is back
// where it was, so the caller can try another layout.
bool ReadTagIf(TStream& s, std::string_view tag)
{
    const int64_t pos = s.Position();
    char buf[16];
    if (tag.size() <= sizeof buf && s.Read(buf, int64_t(tag.size())) == int64_t(tag.size()) &&
        std::memcmp(buf, tag.data(), tag.size()) == 0)
        return true;
    s.SetPosition(pos);
    return false;
}

// x87 extended: sign and 15-bit exponent (bias 16383) in the top two bytes, then a 64-bit
// mantissa with its integer bit explicit.
void WriteExtended(TStream& s, float v)
{
    // signbit rather than a comparison with zero, so that negative zero keeps its sign.
    uint16_t signExp = std::signbit(v) ? 0x8000 : 0;
    uint64_t mantissa = 0;
    const double a = std::fabs(double(v));
    if (std::isnan(v)) {
        signExp |= 0x7FFF;
        mantissa = 0xC000000000000000ull;
    } else if (std::isinf(v)) {
        signExp |= 0x7FFF;
        mantissa = 0x8000000000000000ull;
    } else if (a != 0) {
        int exp = 0;
        // A denormal float is an ordinary number once widened to double, so every nonzero finite
        // value takes this one path. For 1.0, frac is 0.5 and exp is 1, giving the mantissa
        // 0x8000000000000000 and the stored exponent 16383.
        const double frac = std::frexp(a, &exp); // a = frac * 2^exp, frac in [0.5, 1)
        mantissa = uint64_t(std::ldexp(frac, 64));
        signExp |= uint16_t(exp - 1 + kExtendedBias);
    }
    WriteLE<uint64_t>(s, mantissa);
    WriteLE<uint16_t>(s, signExp);
}

float ReadExtended(TStream& s)
{
    const uint64_t mantissa = ReadLE<uint64_t>(s);
    const uint16_t signExp = ReadLE<uint16_t>(s);
    const bool negative = (signExp & 0x8000) != 0;
    const int exp = signExp & 0x7FFF;
    // Shifting out the explicit integer bit leaves zero for infinity and something else for a NaN.
    // Otherwise the mantissa counts as a whole number, hence the extra 63: 2^63 with exponent
    // 16383 gives 2^63 * 2^-63 = 1. A stored exponent of 0 scales like 1, as the format defines
    // for its smallest numbers.
    double a;
    if (exp == 0x7FFF)
        a = (mantissa << 1) == 0 ? INFINITY : NAN;
    else
        a = std::ldexp(double(mantissa), (exp == 0 ? 1 : exp) - kExtendedBias - 63);
    return float(negative ? -a : a);
}

float ReadExtended(TStream& s, float& v) { return v = ReadExtended(s); }

// ---- strings ----

void WriteShortStr(TStream& s, const std::string& text)
{
    // The length has to fit in one byte, so a 300-byte text is stored as its first 255 bytes.
    const size_t n = std::min<size_t>(text.size(), kMaxShortStr);
    WriteByte(s, uint8_t(n));
    WriteChars(s, text, n);
}

std::string ReadShortStr(TStream& s)
{
    const uint8_t n = ReadByte(s);
    return n ? ReadChars(s, n) : std::string();
}

void ReadShortStr(TStream& s, std::string& text) { text = ReadShortStr(s); }

void WriteTrimmedStr16(TStream& s, const std::string& text)
{
    const std::string t = fnd::TrimBlanks(text);
    const size_t n = std::min<size_t>(t.size(), kMaxShortStr);
    // The 16-bit count includes the length byte that follows it: "abc" is stored as 04 00 03 and
    // three characters, an empty text as 01 00 00.
    WriteInt16(s, int16_t(n + 1));
    WriteByte(s, uint8_t(n));
    WriteChars(s, t, n);
}

std::string ReadStr16(TStream& s)
{
    const int16_t count = ReadInt16(s);
    // The largest valid count is 256: 255 characters and their length byte.
    if (count < 0 || count > kMaxShortStr + 1) throw EReadError("Corrupt text field");
    if (count == 0) return {};
    const uint8_t length = ReadByte(s);
    // Takes all the stored characters whatever the length byte says, so the stream ends up at the
    // next field.
    std::string chars = ReadChars(s, count - 1);
    // A length byte beyond the stored characters would read garbage: keep what is stored.
    chars.resize(std::min<size_t>(length, chars.size()));
    return chars;
}

void ReadStr16(TStream& s, std::string& text) { text = ReadStr16(s); }

// Reads a string held in a fixed-width field and consumes the whole field, unused bytes included.
// The first byte is the length, held to the bytes after it: a 16-byte field with length byte 20
// yields 15 characters.
std::string ReadShortStrField(TStream& s, int64_t field)
{
    if (field <= 0) return {};
    const std::string bytes = ReadChars(s, field);
    return bytes.substr(1, std::min<size_t>(uint8_t(bytes[0]), bytes.size() - 1));
}

void WriteLongStr(TStream& s, const std::string& text)
{
    WriteInt32(s, int32_t(text.size()));
    WriteChars(s, text, text.size());
}

std::string ReadLongStr(TStream& s)
{
    const int32_t n = ReadInt32(s);
    return ReadChars(s, n);
}

void ReadLongStr(TStream& s, std::string& text) { text = ReadLongStr(s); }

void WriteCharArray(TStream& s, const std::vector<uint8_t>& bytes)
{
    WriteInt32(s, int32_t(bytes.size()));
    s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

void ReadCharArray(TStream& s, std::vector<uint8_t>& bytes)
{
    const int32_t n = ReadInt32(s);
    // A stored count of zero leaves the caller's bytes unchanged.
    if (n == 0) return;
    s.RequireRemaining(n);
    std::vector<uint8_t> read(static_cast<size_t>(n));
    s.ReadBuffer(read.data(), n);
    // Replaced only after the whole read succeeded, so an exception leaves the old contents in
    // place.
    bytes = std::move(read);
}

// ---- picture, font and brush ----

void WritePictureBlock(TStream& s, const TPictureFile& picture, const std::string& fileName)
{
    WriteTag(s, kPictureTag);
    WriteTrimmedStr16(s, fileName);
    // Without a name the block ends here, with no size and no bytes. ReadPictureBlock stops at the
    // same point, so the two conditions must stay alike.
    if (fnd::TrimBlanks(fileName).empty()) return;
    WriteInt32(s, int32_t(picture.Bytes.size()));
    s.WriteBuffer(picture.Bytes.data(), int64_t(picture.Bytes.size()));
}

// False means only that the tag was absent, with the stream back at its start. A block without a
// name returns true and leaves picture and fileName as they were.
bool ReadPictureBlock(TStream& s, TPictureFile& picture, std::string& fileName)
{
    if (!ReadTagIf(s, kPictureTag)) return false;
    const std::string name = fnd::TrimBlanks(ReadStr16(s));
    if (name.empty()) return true;
    fileName = name;
    const int32_t size = ReadInt32(s);
    s.RequireRemaining(size);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    s.ReadBuffer(bytes.data(), size);
    picture.Bytes = std::move(bytes);
    return true;
}

// Bold and underline together (1 + 4 = 5) are stored as 10, and ReadFontBlock shifts them back to
// 5.
void WriteFontBlock(TStream& s, const FontSpec& font)
{
    WriteTag(s, kFontTag);
    WriteTrimmedStr16(s, font.Name);
    WriteInt16(s, int16_t(font.Size));
    WriteInt32(s, int32_t(font.Color));
    // The tagged form stores the style bits one place higher.
    WriteByte(s, uint8_t((font.Style & 0x0F) << 1));
    WriteInt16(s, font.Charset);
}

void ReadFontBlock(TStream& s, FontSpec& font)
{
    const bool tagged = ReadTagIf(s, kFontTag);
    font.Name = ReadStr16(s);
    font.Size = ReadInt16(s);
    font.Color = TColor(ReadInt32(s));
    const uint8_t style = ReadByte(s);
    // The untagged layout holds the style bits unshifted and ends here; it has no character set,
    // so the caller's Charset stays.
    if (!tagged) {
        font.Style = style & 0x0F;
        return;
    }
    font.Style = (style >> 1) & 0x0F;
    font.Charset = uint8_t(ReadInt16(s));
}

// Kept for its callers beside ReadFont: no stored record holds a brush yet.
void ReadBrush(TStream& s, TBrush& brush)
{
    brush.Color = TColor(ReadInt32(s));
    const uint8_t style = ReadByte(s);
    // A style byte beyond the last known one becomes bsSolid instead of an enum value without a
    // name.
    brush.Style = style <= bsDiagCross ? TBrushStyle(style) : bsSolid;
}

// ---- project settings ----

void InitProjectSettings(TProjectSettings& p)
{
    p = TProjectSettings{};
    p.SetByte(kPsMidiInMode, kMidiInAutomatic);
    p.SetInt16(kPsLocalDelay, 1);
    p.SetInt16(kPsSyncPort, 1);
    // Sets every byte offset from the first constant to the last, so anything placed between the
    // two in the record is also switched on.
    for (int off = kPsChaseMidi; off <= kPsResetControllers; ++off) // chase flags
        p.SetByte(off, 1);
    p.SetInt32(kPsReserved26, 500);
    p.SetByte(kPsSmpteFormat, 2); // 30 drop frame
    p.SetInt16(kPsEchoPort, 1);
    p.SetByte(kPsMidiThru, 2); // tracks
    p.SetByte(kPsEchoChannel, 1);
    p.SetInt16(kPsReserved52, 8);
}

void WriteProjectSettings(TStream& s, const TProjectSettings& p)
{
    WriteTag(s, kProjectSettingsTag);
    WriteInt16(s, kProjectSettingsVersion);
    WriteInt32(s, kProjectSettingsSize);
    uint8_t bytes[kProjectSettingsSize];
    for (int i = 0; i < kProjectSettingsSize; ++i)
        bytes[i] = p.Byte(i);
    s.WriteBuffer(bytes, kProjectSettingsSize);
}

namespace {

// Both load paths end up here, so whatever a file holds in these fields is dropped.
// WriteProjectSettings does not clear them and stores their current values.
void ClearRunTimeFields(TProjectSettings& p)
{
    for (int off : kRunTimeInt16Fields)
        p.SetInt16(off, 0);
    for (int off : kRunTimeByteFields)
        p.SetByte(off, 0);
}

// Fields of the legacy layout in file order: offset and width (0: one skipped byte).
struct LegacyField {
    int offset;
    int width;
};
// Each row consumes bytes from the stream, so moving, dropping or resizing one shifts every field
// after it. The row with offset -1 only skips a byte; its offset is never used.
constexpr LegacyField kLegacyFields[] = {
    {kPsMidiInMode, 1},
    {kPsSendSync, 1},
    {kPsStartInsteadOfContinue, 1},
    {kPsSongPositionWithDelay, 1},
    {kPsLocalDelay, 2},
    {kPsSyncPort, 2},
    {kPsChaseMidi, 1},
    {kPsResetControllers, 1},
    {kPsBroadcastMmc, 1},
    {kPsMmcUnit, 2},
    {kPsReserved22, 2},
    {kPsReserved24, 2},
    {kPsReserved26, 4},
    {kPsReserved19, 1},
    {-1, 0},
    {kPsClockSource, 1},
    {kPsSmpteFormat, 1},
    {kPsSmpteOffset, 4},
    {kPsSongPositionOffset, 2},
    {kPsMidiThru, 1},
    {kPsEchoPort, 2},
    {kPsEchoChannel, 1},
    {kPsEchoTranspose, 1},
    {kPsEchoVelocity, 1},
    {kPsReserved54, 1},
    {kPsShowInfoOnLoad, 1},
    {kPsReserved45, 1},
    {kPsReserved46, 1},
    {kPsReserved52, 2},
    {kPsChaseSynth, 1},
    {kPsCustomRate, 4},
    {kPsSaveRate, 1},
};
constexpr int kLegacySkippedPairs = 16;
constexpr int kLegacySkippedTail = 38;

// Expects the record to hold its defaults and the stream to stand at the start of the record,
// where the failed tag test left it.
void ReadLegacyProjectSettings(TStream& s, TProjectSettings& p)
{
    // Skips 16 pairs of one and two bytes, 48 bytes in all.
    for (int i = 0; i < kLegacySkippedPairs; ++i) {
        ReadByte(s);
        ReadInt16(s);
    }
    for (const LegacyField& f : kLegacyFields) {
        if (f.width == 0)
            ReadByte(s);
        else if (f.width == 1)
            p.SetByte(f.offset, ReadByte(s));
        else if (f.width == 2)
            p.SetInt16(f.offset, ReadInt16(s));
        else
            p.SetInt32(f.offset, ReadInt32(s));
    }
    if (p.Byte(kPsMidiInMode) > kMidiInAutomatic) p.SetByte(kPsMidiInMode, kMidiInAutomatic);
    Skip(s, kLegacySkippedTail);
    const int16_t lists = ReadInt16(s);
    // A negative or zero count runs no loop, and one above the limit ends the reading with the
    // stream just after it. Each list is its own count and that many 16-bit values, so a count of
    // 10 skips 20 bytes.
    if (lists <= kMaxLegacyListCount) {
        for (int i = 0; i < lists; ++i) {
            const int16_t values = ReadInt16(s);
            if (values > kMaxLegacyListCount) break;
            if (values > 0) Skip(s, int64_t(values) * 2);
        }
    }
    // The file's value has overwritten the default by now, so a stored zero is turned back into
    // the default of 8.
    if (p.Int16(kPsReserved52) == 0) p.SetInt16(kPsReserved52, 8);
    if (p.Byte(kPsSaveRate) == 0) p.SetInt32(kPsCustomRate, 0);
    ClearRunTimeFields(p);
    p.SetByte(kPsShowInfoOnLoad, 0);
}

} // namespace

void ReadProjectSettings(TStream& s, TProjectSettings& p)
{
    // Defaults come first because a short record replaces only the bytes it has: with 10 stored
    // bytes, offsets 0 to 9 come from the file and the later ones keep their defaults.
    InitProjectSettings(p);
    if (!ReadTagIf(s, kProjectSettingsTag)) {
        ReadLegacyProjectSettings(s, p);
        return;
    }
    const int16_t version = ReadInt16(s);
    const int32_t size = ReadInt32(s);
    s.RequireRemaining(size);
    // Only the record's own bytes are stored; a longer chunk's rest is skipped.
    const int32_t stored = std::min(size, kProjectSettingsSize);
    // Read aside: the record may be the playing song's.
    uint8_t read[kProjectSettingsSize] = {};
    s.ReadBuffer(read, stored);
    for (int32_t i = 0; i < stored; ++i)
        p.SetByte(i, read[i]);
    // Leaves the stream after the record even when it is longer than this layout; for a shorter or
    // equal one the distance is zero.
    Skip(s, size - stored);
    ClearRunTimeFields(p);
    // In records older than version 2 these two fields are overruled, whatever was stored.
    if (version < 2) {
        p.SetByte(kPsMidiInMode, kMidiInAutomatic);
        p.SetByte(kPsShowInfoOnLoad, 0);
    }
}

// ---- resources ----

std::unique_ptr<TMemoryStream> LoadRCDataStream(std::string_view name)
{
    const std::span<const uint8_t> data = plat::FindEmbeddedResource(name);
    // An empty resource is treated like a missing one, so callers have only null to test for.
    if (data.empty()) return nullptr;
    // The bytes are copied into the stream, which the caller then owns; moving its position does
    // not affect other loads of the same resource.
    return std::make_unique<TMemoryStream>(std::vector<uint8_t>(data.begin(), data.end()));
}

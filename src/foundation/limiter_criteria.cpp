/*
 * Fills, queries and serializes the limiter record, and keeps the separate two-byte layout value.
 * A single field walk, VisitFields, defines the stored form: run with ImageWriter it turns a
 * record into a 2916-byte image, run with ImageReader it turns an image back into a record. The
 * defaults code first writes a full set of ranges and flags, then switches groups off for
 * particular tools. Names are held as a length byte followed by characters, and both the record
 * and the chords reach them through the same two helpers.
 */
#include "foundation/limiter_criteria.h"

#include <algorithm>
#include <string_view>
#include <type_traits>

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "platform/atomic_file.h"

namespace {

constexpr uint16_t kDefaultLayout = 250;

// The length byte may come straight from a file, so it is capped at the room behind it: a 66-byte
// field whose first byte is 200 yields 65 characters, not a read past the array.
std::string FieldText(const uint8_t* field, std::size_t size)
{
    const std::size_t len = std::min<std::size_t>(field[0], size - 1);
    return std::string(reinterpret_cast<const char*>(field + 1), len);
}

// Longer text is cut to size - 1. Bytes behind the new text keep their old contents, so two fields
// with equal names can still differ byte for byte. The length must fit one byte, which limits size
// to 256.
void SetFieldText(uint8_t* field, std::size_t size, const std::string& text)
{
    const std::size_t len = std::min(text.size(), size - 1);
    field[0] = uint8_t(len);
    std::copy_n(text.begin(), len, field + 1);
}

// One walk over the fields in stored order serves both directions, so the reader and the
// writer cannot drift apart.
class ImageWriter {
public:
    // Everything here is constexpr because StoredSize runs the writer at compile time, where an
    // index past the image is an error rather than a stray write.
    constexpr explicit ImageWriter(fnd::LimiterImage& out) : out_(out) {}
    // The value goes through its unsigned twin so that negative numbers are split by bit pattern,
    // low byte first: a BendLow of -8192 is 0xE000 and is stored as 00 E0.
    template <typename T> constexpr void operator()(const T& v) requires std::is_integral_v<T>
    {
        using U = std::make_unsigned_t<T>;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            out_[pos_++] = uint8_t(U(v) >> (8 * i));
    }
    template <std::size_t N> constexpr void operator()(const std::array<uint8_t, N>& a)
    {
        std::copy(a.begin(), a.end(), out_.begin() + std::ptrdiff_t(pos_));
        pos_ += N;
    }
    constexpr std::size_t Position() const { return pos_; }

private:
    fnd::LimiterImage& out_;
    std::size_t pos_ = 0;
};

// Mirror of ImageWriter, but without a bounds check of its own: the span must hold at least kSize
// bytes before the walk starts.
class ImageReader {
public:
    explicit ImageReader(std::span<const uint8_t> in) : in_(in) {}
    // Bytes are gathered in the unsigned type and converted at the end, which brings the sign
    // back: the single byte 0xE8 read into an int8_t becomes -24.
    template <typename T> void operator()(T& v) requires std::is_integral_v<T>
    {
        using U = std::make_unsigned_t<T>;
        U u = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            u = U(u | U(U(in_[pos_++]) << (8 * i)));
        v = T(u);
    }
    template <std::size_t N> void operator()(std::array<uint8_t, N>& a)
    {
        std::copy_n(in_.begin() + std::ptrdiff_t(pos_), N, a.begin());
        pos_ += N;
    }

private:
    std::span<const uint8_t> in_;
    std::size_t pos_ = 0;
};

// The order of these calls is the file format, so moving, adding or resizing a field changes how
// existing images are read. C is deduced as const when writing and as mutable when reading. The
// spare arrays are visited too, which keeps their bytes through a read and write; their names give
// their offsets, e.g. 1 tool byte + 65 name bytes + 8 single-byte fields puts Spare74 at 74.
template <typename C, typename IO> constexpr void VisitFields(C& c, IO& io)
{
    io(c.Tool);
    io(c.PresetNameField);
    io(c.IncludeNotes);
    io(c.NoteKeyFilter), io(c.NoteKeyLow), io(c.NoteKeyHigh);
    io(c.VelocityFilter), io(c.VelocityLow), io(c.VelocityHigh);
    io(c.DurationFilter), io(c.Spare74), io(c.DurationLow), io(c.DurationHigh);
    io(c.IncludeKeyAftertouch);
    io(c.AftertouchKeyFilter), io(c.AftertouchKeyLow), io(c.AftertouchKeyHigh);
    io(c.PressureFilter), io(c.PressureLow), io(c.PressureHigh);
    io(c.IncludeControllers);
    io(c.ControllerNumberFilter), io(c.ControllerNumberLow), io(c.ControllerNumberHigh);
    io(c.ControllerValueFilter), io(c.ControllerValueLow), io(c.ControllerValueHigh);
    io(c.IncludePrograms);
    io(c.BankFilter), io(c.BankLow), io(c.BankHigh);
    io(c.PatchFilter), io(c.PatchLow), io(c.PatchHigh);
    io(c.IncludeChannelAftertouch);
    io(c.ChannelAmountFilter), io(c.ChannelAmountLow), io(c.ChannelAmountHigh);
    io(c.IncludeRPN);
    io(c.RPNNumberFilter), io(c.Spare113), io(c.RPNNumberLow), io(c.RPNNumberHigh);
    io(c.RPNValueFilter), io(c.Spare119), io(c.RPNValueLow), io(c.RPNValueHigh);
    io(c.IncludeNRPN);
    io(c.NRPNNumberFilter), io(c.NRPNNumberLow), io(c.NRPNNumberHigh);
    io(c.NRPNValueFilter), io(c.Spare131), io(c.NRPNValueLow), io(c.NRPNValueHigh);
    io(c.IncludePitchBend);
    io(c.BendFilter), io(c.BendLow), io(c.BendHigh);
    io(c.IncludeText), io(c.IncludeLyrics), io(c.IncludeSysEx), io(c.IncludeMCI);
    io(c.IncludeTempo), io(c.IncludeMeterKey), io(c.IncludeMarkers), io(c.Spare149);
    io(c.RangeALow), io(c.RangeAHigh), io(c.RangeBLow), io(c.RangeBHigh);
    io(c.TickLow), io(c.TickHigh);
    io(c.RandomizeToKey), io(c.UseNoteTable), io(c.NoteTable);
    io(c.UseChords), io(c.Spare313), io(c.ChordCount);
    // All 32 slots are stored whatever ChordCount says. Each takes 66 + 2 + 12 = 80 bytes, so the
    // chords run from offset 320 to 2880.
    for (auto& chord : c.Chords) {
        io(chord.NameField);
        io(chord.Value);
        io(chord.PitchClasses);
    }
    io(c.Spare2880);
}

// The writer itself measures the walk: one running past the image fails to compile too.
constexpr std::size_t StoredSize()
{
    const LimiterCriteria c{};
    fnd::LimiterImage image{};
    ImageWriter w(image);
    VisitFields(c, w);
    return w.Position();
}
// 320 bytes before the chords, 2560 of chords and 36 spare make 2916. Only the total is checked:
// two swapped fields of equal size would still pass.
static_assert(StoredSize() == LimiterCriteria::kSize, "the field walk must cover the whole stored record");

constexpr int32_t kDefaultChordCount = 4;
constexpr uint16_t kChordValue = 25;

} // namespace

std::string TLimiterChord::Name() const { return FieldText(NameField.data(), kNameField); }

void TLimiterChord::SetName(const std::string& name) { SetFieldText(NameField.data(), kNameField, name); }

std::string LimiterCriteria::PresetName() const { return FieldText(PresetNameField.data(), kPresetNameField); }

void LimiterCriteria::SetPresetName(const std::string& name)
{
    SetFieldText(PresetNameField.data(), kPresetNameField, name);
}

void FillNoteTable(uint8_t value, TLimiterNoteTable& table) { table.fill(value); }

// Every slot is first reset to the same name, value and empty pitch classes, then the first four
// get real chords. The count is set to 4, while the other 28 slots stay filled with the
// placeholder.
void InitDefaultChords(int32_t& count, TLimiterChords& chords)
{
    // Semitones above C, used directly as indexes into PitchClasses: G Major sets entries 2, 7 and
    // 11.
    enum { C = 0, E = 4, F = 5, G = 7, A = 9, B = 11, D = 2 };
    for (auto& chord : chords) {
        chord.SetName("Chord1");
        chord.Value = kChordValue;
        chord.PitchClasses.fill(0);
    }
    struct Named {
        const char* name;
        int notes[3];
    };
    constexpr Named kFirst[] = {
        {"C Major", {C, E, G}}, {"C Major", {C, E, G}}, {"F Major", {C, F, A}}, {"G Major", {D, G, B}}};
    for (std::size_t i = 0; i < std::size(kFirst); ++i) {
        chords[i].SetName(kFirst[i].name);
        for (int n : kFirst[i].notes)
            chords[i].PitchClasses[std::size_t(n)] = 1;
    }
    count = kDefaultChordCount;
}

// The pointers lead into the record passed in, so they are good only while that record lives. Low
// and high limits are not part of the list.
std::vector<uint8_t*> NonNoteEventFlags(LimiterCriteria& c)
{
    return {&c.IncludeKeyAftertouch,
            &c.AftertouchKeyFilter,
            &c.PressureFilter,
            &c.IncludeControllers,
            &c.ControllerNumberFilter,
            &c.ControllerValueFilter,
            &c.IncludePrograms,
            &c.BankFilter,
            &c.PatchFilter,
            &c.IncludeChannelAftertouch,
            &c.ChannelAmountFilter,
            &c.IncludeRPN,
            &c.RPNNumberFilter,
            &c.RPNValueFilter,
            &c.IncludeNRPN,
            &c.NRPNNumberFilter,
            &c.NRPNValueFilter,
            &c.IncludePitchBend,
            &c.BendFilter,
            &c.IncludeText,
            &c.IncludeLyrics,
            &c.IncludeSysEx,
            &c.IncludeMCI};
}

// Clears flags only: the ranges keep their numbers, and the note flags stay as they were rather
// than being switched on.
void ExcludeAllButNotes(LimiterCriteria& c)
{
    for (uint8_t* flag : NonNoteEventFlags(c))
        *flag = 0;
}

// Any nonzero byte counts as set. Tempo, meter/key and markers are not looked at, so a record with
// only those included gives false; the range filters play no part either.
bool AnyEventKindIncluded(const LimiterCriteria& c)
{
    for (uint8_t flag : {c.IncludeNotes, c.IncludeKeyAftertouch, c.IncludeControllers, c.IncludePrograms,
                         c.IncludeChannelAftertouch, c.IncludeRPN, c.IncludeNRPN, c.IncludePitchBend, c.IncludeText,
                         c.IncludeLyrics, c.IncludeSysEx, c.IncludeMCI})
        if (flag != 0) return true;
    return false;
}

// The tool number only selects the case below and is not written to the record. The defaults must
// come first, since the cases merely clear flags and rely on the rest being set.
void InitLimiterCriteria(int32_t tool, LimiterCriteria& c)
{
    // From -24 to 127 there are 152 keys, as many as NoteTable has entries.
    constexpr int8_t kLowestKey = -24;
    constexpr uint16_t k14Bit = 16383;
    constexpr int32_t kLongestDuration = 16383;
    constexpr uint16_t kLastTickOfBar = 1919;

    c.IncludeNotes = 1;
    c.NoteKeyFilter = 1, c.NoteKeyLow = kLowestKey, c.NoteKeyHigh = 127;
    c.VelocityFilter = 1, c.VelocityLow = 0, c.VelocityHigh = 127;
    c.DurationFilter = 1, c.DurationLow = 1, c.DurationHigh = kLongestDuration;
    c.IncludeKeyAftertouch = 1;
    c.AftertouchKeyFilter = 1, c.AftertouchKeyLow = kLowestKey, c.AftertouchKeyHigh = 127;
    c.PressureFilter = 1, c.PressureLow = 0, c.PressureHigh = 127;
    c.IncludeControllers = 1;
    c.ControllerNumberFilter = 1, c.ControllerNumberLow = 0, c.ControllerNumberHigh = 127;
    c.ControllerValueFilter = 1, c.ControllerValueLow = 0, c.ControllerValueHigh = 127;
    c.IncludePrograms = 1;
    c.BankFilter = 1, c.BankLow = 0, c.BankHigh = k14Bit;
    c.PatchFilter = 1, c.PatchLow = 0, c.PatchHigh = 127;
    c.IncludeChannelAftertouch = 1;
    c.ChannelAmountFilter = 1, c.ChannelAmountLow = 0, c.ChannelAmountHigh = 127;
    c.IncludeRPN = 1;
    c.RPNNumberFilter = 1, c.RPNNumberLow = 0, c.RPNNumberHigh = k14Bit;
    c.RPNValueFilter = 1, c.RPNValueLow = 0, c.RPNValueHigh = k14Bit;
    c.IncludeNRPN = 1;
    c.NRPNNumberFilter = 1, c.NRPNNumberLow = 0, c.NRPNNumberHigh = k14Bit;
    c.NRPNValueFilter = 1, c.NRPNValueLow = 0, c.NRPNValueHigh = k14Bit;
    c.IncludePitchBend = 1;
    c.BendFilter = 1, c.BendLow = -8192, c.BendHigh = 8191;
    c.IncludeText = c.IncludeLyrics = c.IncludeSysEx = c.IncludeMCI = 1;
    c.IncludeTempo = c.IncludeMeterKey = c.IncludeMarkers = 0;
    c.RangeALow = 1, c.RangeAHigh = 16, c.RangeBLow = 1, c.RangeBHigh = 99;
    c.TickLow = 0, c.TickHigh = kLastTickOfBar;
    c.UseNoteTable = 0;
    FillNoteTable(0, c.NoteTable);
    c.UseChords = 0;
    InitDefaultChords(c.ChordCount, c.Chords);

    switch (tool) {
    case 14: // thin data: everything but notes and the text kinds
        c.IncludeNotes = c.NoteKeyFilter = c.VelocityFilter = c.DurationFilter = 0;
        c.IncludeText = c.IncludeLyrics = c.IncludeSysEx = c.IncludeMCI = 0;
        break;
    case 20: // force to key
        // Unlike the group below, this also drops the velocity and duration filters, leaving the
        // key range as the one active note filter.
        ExcludeAllButNotes(c);
        c.VelocityFilter = c.DurationFilter = 0;
        break;
    case 4:
    case 8:
    case 9:
    case 10:
    case 15:
    case 17:
    case 18:
    case 19:
        // The key, velocity and duration filters all stay on with their full default ranges.
        ExcludeAllButNotes(c);
        break;
    default:
        break;
    }
}

// ---- layout value ----

void DefaultLayoutValue(uint16_t& value) { value = kDefaultLayout; }

// Bytes after the second are ignored.
bool LoadLayoutValue(uint16_t& value)
{
    const std::string name = fnd::LayoutFileName();
    std::string bytes;
    if (!fnd::ReadWholeFile(name, bytes) || bytes.size() < sizeof(uint16_t)) return false;
    // Low byte first: FA 00 gives 250. The casts to uint8_t matter where char is signed, as 0xFA
    // would otherwise widen to a negative number and spoil the high byte.
    value = uint16_t(uint8_t(bytes[0]) | uint8_t(bytes[1]) << 8);
    return true;
}

bool SaveLayoutValue(uint16_t value)
{
    const std::string name = fnd::LayoutFileName();
    const char bytes[2] = {char(value & 0xFF), char(value >> 8)};
    fnd::ForceFolders(fnd::ExtractFilePath(name));
    // The length is passed explicitly because the array has no terminator and may contain zero
    // bytes, as the high byte of 250 does.
    return plat::WriteFileAtomically(name, std::string_view(bytes, 2));
}

namespace fnd {

std::string LayoutFileName() { return fnd::ConfigPath("Config/envLayout.env"); }

LimiterImage WriteLimiterCriteria(const LimiterCriteria& criteria)
{
    LimiterImage image{};
    ImageWriter w(image);
    VisitFields(criteria, w);
    return image;
}

bool ReadLimiterCriteria(std::span<const uint8_t> image, LimiterCriteria& criteria)
{
    // This test is what keeps the unchecked reader inside the span. A longer image is accepted and
    // only its first 2916 bytes are used.
    if (image.size() < LimiterCriteria::kSize) return false;
    LimiterCriteria read;
    ImageReader r(image);
    VisitFields(read, r);
    criteria = read;
    return true;
}

} // namespace fnd

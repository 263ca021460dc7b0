/*
 * Holds tables of floats that are looked up by index or by a 0 to 1 position, together with their
 * key and velocity limits, editing operations and storage. Stored values are normalized; Signed
 * and Range are applied on reading, so changing either alters the result without rewriting the
 * table. The unsigned, signed and harmonics variants differ mainly in DefaultValue, which fills a
 * reset table and marks the tail that need not be stored. Files, dialogs and the clipboard go
 * through WriteToStream and ReadFromStream, the clipboard being a file whose path InitValueMapUnit
 * must set first.
 */
#include "dsp/value_maps.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "dsp/preset_files.h"
#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/stream_helpers.h"
#include "foundation/system_utils.h"
#include "foundation/text_conversions.h"
#include "platform/path_lookup.h"

namespace dsp {
// Set it through SetValueMapFolder, which adds the trailing slash that MapDialog relies on when it
// appends the ini name.
std::string ValueMapFolder;
// Empty before InitValueMapUnit and after FinalizeValueMapUnit; copy and paste then do nothing.
std::string ValueMapClipboardFile;
} // namespace dsp

namespace {

constexpr const char* kTag = "MaPD";
constexpr const char* kHarmonicsTag = "Hm";
constexpr uint16_t kVersion = 2;
constexpr float kTwoPi = 6.28318530717958647692f; // single precision, as the shapes are
// Halfway is zero for a signed map: 2 * 0.5 - 1 = 0.
constexpr float kSignedDefault = 0.5f;
constexpr float kFundamental = 1.0f;

// The negated test also sends NaN to 0, which a plain v <= 0 test would let through.
inline float Clamp01(float v)
{
    if (!(v > 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// Shape value for index i of n, where n must be above 0. Dividing by n rather than n - 1 means x
// stops short of 1: with n = 128 it runs from 0 to 127/128, while y runs from 1 down to 1/128.
float ComposedValue(int32_t kind, int32_t i, int32_t n)
{
    const float x = float(i) / float(n), y = float(n - i) / float(n);
    const float fi = float(i), fn = float(n);
    auto random = [] { return float(fnd::Random()); };
    switch (kind) {
    // The first four kinds are sines lifted into 0 to 1, covering one cycle, a half, a quarter and
    // two cycles of the table.
    case 0:
        return (std::sin(kTwoPi * x) + 1) * 0.5f;
    case 1:
        return (std::sin(kTwoPi * fi / (2 * fn)) + 1) * 0.5f;
    case 2:
        return (std::sin(kTwoPi * fi / (4 * fn)) + 1) * 0.5f;
    case 3:
        return (std::sin(kTwoPi * fi / (0.5f * fn)) + 1) * 0.5f;
    case 4:
        return x;
    case 5:
        return y;
    case 6:
        return x * x;
    case 7:
        return y * y;
    case 8:
        return x * x * x * x;
    case 9:
        return y * y * y * y;
    case 10:
        return x * (2 - x);
    case 11:
        return y * (2 - y);
    case 12:
        return x * (3 - 2 * x);
    case 13:
        return y * (3 - 2 * y);
    case 14:
        return random();
    // Noise around 0.5 that narrows along the table: the factor y is 1 at the start and 0.5
    // halfway, so the spread there is half as wide. The next kind squares y and narrows to a
    // quarter by then.
    case 15:
        return (random() - 0.5f) * y + 0.5f;
    case 16:
        return (random() - 0.5f) * y * y + 0.5f;
    case 17:
        return i % 2 == 1 ? 1.0f : 0.0f;
    case 18:
        return i % 2 == 0 ? 1.0f : 0.0f;
    default:
        return 0.0f;
    }
}

// Compose ignores kinds above this, so it has to rise with each case added to ComposedValue.
constexpr int32_t kLastComposeKind = 18;

// With no folder set the ini path stays empty too, instead of becoming a bare file name.
dsp::RememberedFileDialog MapDialog(const TValueMap& map, bool save)
{
    const std::string& folder = dsp::ValueMapFolder;
    return {folder.empty() ? std::string() : folder + "maps.ini",
            "MAPS",
            folder,
            save ? "Save Map" : "Open Map",
            map.FileFilter,
            map.DefaultExtension};
}

} // namespace

// ---- construction ----

TValueMap::TValueMap() : Values(size_t(kDefaultCount), 0.0f) {}

// DefaultValue has to be set before the Reset, which fills the table with it.
TUnsignedValueMap::TUnsignedValueMap()
{
    DefaultValue = 0.0f;
    Signed = false;
    TValueMap::Reset();
}

TSignedValueMap::TSignedValueMap()
{
    DefaultValue = kSignedDefault;
    Signed = true;
    TValueMap::Reset();
}

THarmonicsValueMap::THarmonicsValueMap() { THarmonicsValueMap::Reset(); }

// Clears the values, limits and reading mode. Range, Signed, MarkStep and Caption are left alone.
void TValueMap::Reset()
{
    Interpolated = false;
    KeyMin = 0;
    KeyMax = 127;
    VelocityMin = 0;
    VelocityMax = 127;
    std::fill(Values.begin(), Values.end(), DefaultValue);
}

void THarmonicsValueMap::Reset()
{
    TSignedValueMap::Reset();
    HarmonicFunction = 0;
    HarmonicScaleHigh = 0;
    HarmonicMode = 0;
    // The first value is the exception to the default fill, and IsDefault expects it. The check
    // covers a table whose count was set to 0.
    if (!Values.empty()) Values[0] = kFundamental;
}

void TValueMap::RestoreDefaults()
{
    Reset();
    Range = 1;
}

void TUnsignedValueMap::RestoreDefaults()
{
    TValueMap::RestoreDefaults();
    DefaultValue = 0.0f;
    Signed = false;
    // The base call has already reset the table, but with the DefaultValue held before. This
    // second Reset fills it with the one just set.
    Reset();
}

void TSignedValueMap::RestoreDefaults()
{
    TValueMap::RestoreDefaults();
    DefaultValue = kSignedDefault;
    Signed = true;
    Reset();
}

// A negative count becomes 0. Setting the present count keeps the table, while a new count
// discards the values, limits and reading mode.
void TValueMap::SetCount(int32_t n)
{
    n = std::max(n, 0);
    if (n == Count) return;
    Count = n;
    SizeInBytes = n * 4;
    Values.assign(size_t(n), DefaultValue);
    Reset();
}

// ---- tests and lookups ----

bool TValueMap::BaseIsDefault() const
{
    return std::all_of(Values.begin(), Values.end(), [this](float v) { return v == DefaultValue; }) && Range == 1 &&
           MarkStep == 0 && !Interpolated && KeyMin == 0 && KeyMax == 127 && VelocityMin == 0 && VelocityMax == 127;
}

bool TValueMap::IsDefault() const { return BaseIsDefault(); }
bool TUnsignedValueMap::IsDefault() const { return BaseIsDefault() && !Signed; }
bool TSignedValueMap::IsDefault() const { return BaseIsDefault() && Signed; }

bool THarmonicsValueMap::IsDefault() const
{
    if (Values.empty() || Values[0] != kFundamental || !Signed) return false;
    // Skips the first value, which was compared with kFundamental above. The empty test there also
    // keeps begin() + 1 valid.
    if (!std::all_of(Values.begin() + 1, Values.end(), [this](float v) { return v == DefaultValue; })) return false;
    return HarmonicFunction == 0 && HarmonicScaleHigh == 0 && HarmonicMode == 0;
}

float TValueMap::ValueAt(int32_t i) const
{
    const float v = Values[size_t(i)];
    return Signed ? (2 * v - 1) * float(Range) : v * float(Range);
}

float TValueMap::ValueAtPosition(float x) const
{
    if (Count < 1) return 0.0f;
    // Positions span 127 steps whatever the count is, so 1.0 means step 127; for shorter tables
    // the index is capped at the last position.
    x = Clamp01(x) * 127;
    if (Interpolated) return InterpolatedValueAt(x);
    return ValueAt(std::min(RoundF(x), LastPositionIndex()));
}

float TValueMap::InterpolatedValueAt(float p) const
{
    const int32_t last = LastPositionIndex();
    if (last < 0) return 0.0f;
    // Taking off a half before rounding gives the entry at or below p: 10.25 becomes 9.75, so
    // entry 10 is used with a quarter of the way to entry 11. Past the end both indexes are the
    // last entry and its value holds.
    const int32_t i = std::clamp(RoundF(p - 0.5f), 0, last);
    const int32_t j = std::min(i + 1, last);
    const float v = Values[size_t(i)] + (Values[size_t(j)] - Values[size_t(i)]) * (p - float(i));
    return Signed ? (2 * v - 1) * float(Range) : v * float(Range);
}

void AssignMap(TValueMap& To, const TValueMap& Source)
{
    To.Assign(&Source);
    // Assign leaves the reading mode out; a copy must read the map as the source does.
    To.Interpolated = Source.Interpolated;
}

// A step of 0 marks every index and has to be tested first, as i % 0 is undefined. A step of 1
// means the odd indexes; a step of 12 marks 0, 12, 24 and so on.
bool TValueMap::IsMarkedIndex(int32_t i) const
{
    if (MarkStep == 0) return true;
    if (MarkStep == 1) return i % 2 != 0;
    return i % MarkStep == 0;
}

// Both ends count as inside. If a minimum is above its maximum, nothing matches.
bool TValueMap::InKeyVelRange(int16_t key, int16_t velocity) const
{
    return KeyMin <= key && key <= KeyMax && VelocityMin <= velocity && velocity <= VelocityMax;
}

// ---- editing ----

void TValueMap::Assign(const TValueMap* source)
{
    if (!source || source == this) return;
    Signed = source->Signed;
    Range = source->Range;
    MarkStep = source->MarkStep;
    HarmonicFunction = source->HarmonicFunction;
    HarmonicScaleHigh = source->HarmonicScaleHigh;
    HarmonicMode = source->HarmonicMode;
    SetKeyMin(source->KeyMin);
    SetKeyMax(source->KeyMax);
    SetVelocityMin(source->VelocityMin);
    SetVelocityMax(source->VelocityMax);
    for (size_t i = 0; i < Values.size(); ++i)
        Values[i] = i < source->Values.size() ? source->Values[i] : DefaultValue;
}

void TValueMap::SetCaption(const std::string& text)
{
    if (text == Caption) return;
    Caption = fnd::TrimBlanks(text).substr(0, kMaxCaption);
}

// An unknown kind leaves the shape as it is and just clamps it. The clamp matters for kinds 12 and
// 13, which rise above 1: x = 0.75 gives 0.75 * 1.5 = 1.125.
void TValueMap::Compose(int32_t kind)
{
    if (kind >= 14 && kind <= 16) fnd::Randomize();
    if (kind >= 0 && kind <= kLastComposeKind)
        for (int32_t i = 0; i < Count; ++i)
            Values[size_t(i)] = ComposedValue(kind, i, Count);
    for (float& v : Values)
        v = Clamp01(v);
}

void TValueMap::SmoothOrRoughen(int32_t mode, int32_t times)
{
    constexpr float kKeep = 0.9f, kBlend = 0.1f, kRoughness = 0.05f;
    const size_t n = Values.size();
    for (int32_t t = 0; t < times && n > 0; ++t)
        for (size_t i = 0; i < n; ++i) {
            if (mode == 0)
                Values[i] = kKeep * Values[i] + kBlend * Values[i + 1 < n ? i + 1 : 0];
            else if (mode == 1)
                Values[i] += (2 * float(fnd::Random()) - 1) * kRoughness;
        }
    for (float& v : Values)
        v = Clamp01(v);
}

// ---- streams ----

int64_t TValueMap::WriteToStream(TStream& s) const
{
    const int64_t start = s.Position();
    WriteTag(s, kTag);
    WriteUInt16(s, kVersion);
    WriteByte(s, Signed ? 1 : 0);
    WriteByte(s, Interpolated ? 1 : 0);
    WriteInt32(s, Range);
    WriteByte(s, uint8_t(MarkStep));
    for (uint8_t b : {KeyMin, KeyMax, VelocityMin, VelocityMax})
        WriteByte(s, b);
    WriteShortStr(s, Caption);
    // Trailing defaults are left out: if just the first three values differ, n is 3. The default
    // itself is not stored, so the reader fills the tail with its own.
    int32_t n = int32_t(Values.size());
    while (n > 0 && Values[size_t(n - 1)] == DefaultValue)
        --n;
    WriteInt32(s, n);
    for (int32_t i = 0; i < n; ++i)
        WriteFloat(s, Values[size_t(i)]);
    return s.Position() - start;
}

// Resets the map first, so a stream without the tag leaves it at defaults and returns 0. The
// fields are read into locals and applied together at the end: when a read throws, the map stays
// reset rather than half loaded, and the stream goes back to the start of the block.
int64_t TValueMap::ReadFromStream(TStream& s)
{
    Reset();
    const int64_t start = s.Position();
    if (!ReadTagIf(s, kTag)) return 0;
    try {
        const uint16_t version = ReadUInt16(s);
        const bool isSigned = ReadByte(s) != 0;
        // Version 1 blocks have no such byte; reading one would shift the fields after it.
        const bool interpolated = version >= 2 ? ReadByte(s) != 0 : false;
        const int32_t range = ReadInt32(s);
        // Written as one byte and read back as signed, so 255 returns as -1.
        const int32_t markStep = int8_t(ReadByte(s));
        uint8_t split[4];
        for (uint8_t& b : split)
            b = ReadByte(s);
        const std::string caption = ReadShortStr(s);
        const int32_t n = ReadCount(s, 4, "value map block: the value count exceeds the data");
        std::vector<float> values(Values.size(), DefaultValue);
        // Values beyond this map's size are still read, though dropped, so that the stream ends up
        // after the block.
        for (int32_t k = 0; k < n; ++k) {
            const float v = ReadFloat(s);
            // A damaged value is clamped to the widest range a map draws.
            if (size_t(k) < values.size())
                values[size_t(k)] = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : DefaultValue;
        }
        // The sign and range bytes are consumed in either case, but applied just where the map
        // lets them be changed.
        if (SignedAdjustable) Signed = isSigned;
        Interpolated = interpolated;
        if (RangeAdjustable) Range = range;
        MarkStep = markStep;
        KeyMin = split[0];
        KeyMax = split[1];
        VelocityMin = split[2];
        VelocityMax = split[3];
        Caption = caption;
        Values = std::move(values);
    } catch (...) {
        s.SetPosition(start);
        throw;
    }
    return s.Position() - start;
}

int64_t THarmonicsValueMap::WriteToStream(TStream& s) const
{
    int64_t n = TValueMap::WriteToStream(s);
    if (n > 0) {
        WriteTag(s, kHarmonicsTag);
        WriteByte(s, uint8_t(HarmonicMode));
        WriteByte(s, uint8_t(HarmonicFunction));
        WriteByte(s, uint8_t(HarmonicScaleHigh));
        // Two tag bytes and the three field bytes. ReadFromStream expects the fields in this same
        // order.
        n += 5;
    }
    return n;
}

int64_t THarmonicsValueMap::ReadFromStream(TStream& s)
{
    const int64_t n = TValueMap::ReadFromStream(s);
    if (n <= 0) return n;
    const int64_t at = s.Position();
    // A plain map block without this part is accepted, and the result then counts the base block
    // alone.
    if (!ReadTagIf(s, kHarmonicsTag)) return n;
    try {
        // Declarators are evaluated left to right, so these reads follow the stream order, which
        // function arguments would not guarantee.
        const uint8_t mode = ReadByte(s), function = ReadByte(s), scaleHigh = ReadByte(s);
        HarmonicMode = mode;
        HarmonicFunction = function;
        HarmonicScaleHigh = scaleHigh;
    } catch (...) {
        // Goes back to the end of the base block, whose values stay loaded in the map.
        s.SetPosition(at);
        throw;
    }
    return n + (s.Position() - at);
}

// ---- files ----

bool TValueMap::SaveToFile(const std::string& fileName) const
{
    // The block is built in memory first, so an error while writing it comes before the file is
    // touched.
    TMemoryStream m;
    WriteToStream(m);
    return m.SaveToFile(fileName);
}

// A missing file leaves the map unchanged, without even a reset. Errors from a damaged block pass
// on to the caller.
void TValueMap::LoadFromFile(const std::string& fileName)
{
    if (!plat::FileExists(fileName)) return;
    TFileStream f(fileName, fmOpenRead);
    ReadFromStream(f);
}

bool TValueMap::OpenWithDialog()
{
    return dsp::OpenWithRememberedDialog(MapDialog(*this, false),
                                         [this](const std::string& name) { LoadFromFile(name); });
}

bool TValueMap::SaveWithDialog()
{
    return dsp::SaveWithRememberedDialog(MapDialog(*this, true),
                                         [this](const std::string& name) { return SaveToFile(name); });
}

bool TValueMap::CopyToClipboard() const
{
    return !dsp::ValueMapClipboardFile.empty() && SaveToFile(dsp::ValueMapClipboardFile);
}

void TValueMap::PasteFromClipboard()
{
    if (!dsp::ValueMapClipboardFile.empty()) LoadFromFile(dsp::ValueMapClipboardFile);
}

bool ValueMapClipboardHasData()
{
    return !dsp::ValueMapClipboardFile.empty() && plat::FileExists(dsp::ValueMapClipboardFile);
}

namespace dsp {

void InitValueMapUnit() { ValueMapClipboardFile = ClipboardFilePath("DSPValueMapClipboard.map"); }

void FinalizeValueMapUnit()
{
    ValueMapClipboardFile.clear();
    ValueMapFolder.clear();
}

// An empty folder stays empty instead of gaining a slash, because MapDialog takes empty to mean
// that no folder is set.
void SetValueMapFolder(const std::string& folder)
{
    ValueMapFolder = folder.empty() ? folder : fnd::IncludeSlash(folder);
}

} // namespace dsp

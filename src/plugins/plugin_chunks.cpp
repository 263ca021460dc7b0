// The card's stored state: its own chunks, VST program and bank files, old .pch banks, and
// the file commands around them. Every reader parses and checks all it needs first and
// changes the card only afterwards, so a damaged file leaves the card as it was.

#include <cstring>
#include <filesystem>

#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/settings.h"
#include "foundation/stream_helpers.h"
#include "platform/user_interface.h"
#include "plugins/dsp_base_plugin.h"
#include "plugins/pch_file.h"

using fnd::EqualNoCase;
using fnd::ExtractFilePath;
using fnd::LowerCase;
using fnd::ReadWholeFile;
using fnd::TrimBlanks;

namespace {
// Stored songs and files begin their blocks with these tags, and the readers compare against them,
// so changing one would make existing data unreadable. The legacy settings tag is read but not
// written.
constexpr char kSettingsTag[] = "FxPlUgIn";
constexpr char kLegacySettingsTag[] = "FXPATCHBANKS";
constexpr char kCardTag[] = "DcHnK";
constexpr char kProgramTag[] = "PgCn";
constexpr char kBackupTag[] = "BpRm";
constexpr char kPchExt[] = ".pch";
constexpr char kFxbExt[] = ".fxb";
constexpr char kBrowseSection[] = "BROWSEPRESETS";

// The VST file layouts.
constexpr int32_t kChunkMagic = FourCC('C', 'c', 'n', 'K');
// These magics sit in the third header field, at byte 8, and tell bank from program and chunk form
// from regular form.
constexpr int32_t kBankChunkMagic = FourCC('F', 'B', 'C', 'h');
constexpr int32_t kBankRegularMagic = FourCC('F', 'x', 'B', 'k');
constexpr int32_t kProgramChunkMagic = FourCC('F', 'P', 'C', 'h');
constexpr int32_t kProgramRegularMagic = FourCC('F', 'x', 'C', 'k');
constexpr int32_t kFormatVersion = 1;
constexpr int64_t kBankHeaderReserved = 128;
// The shared 28 bytes, 128 reserved bytes and a 4-byte chunk size make 160. The regular bank
// header has no size field and ends at 156.
constexpr int64_t kBankChunkHeader = 160;
constexpr int64_t kStandardBankHeader = 156;
// Earlier versions wrote 56 more reserved bytes; they are still read.
constexpr int64_t kOldBankHeader = 212;
// The shared 28 bytes plus the 28-byte name; the chunk form adds a 4-byte size, which makes 60.
constexpr int64_t kProgramHeader = 56;
constexpr int64_t kProgramChunkHeader = 60;
constexpr int64_t kProgramNameField = 28;
// Two bytes shorter than the field, so a written name is always followed by a NUL.
constexpr size_t kProgramNameLength = 26;
// Byte 9 tells the regular forms ("FxBk", "FxCk") from the chunk forms.
constexpr int64_t kFormByte = 9;
// The chunk version from which each option is stored. A version 17 chunk holds the reset mode and
// the theme but neither of the other two.
constexpr int16_t kResetModeSince = 15, kThemeSince = 17, kTempoSyncSince = 18, kModResolutionSince = 23;
// Smallest program chunk: tag, version, empty name, zero count.
constexpr int64_t kMinProgramChunk = 14;

void WriteBE32(TStream& s, int32_t v)
{
    // Shifting the unsigned value gives the same bytes on any host: 1 is written as 00 00 00 01.
    const uint32_t u = uint32_t(v);
    const uint8_t b[4] = {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)};
    s.WriteBuffer(b, 4);
}
void WriteBEFloat(TStream& s, float v)
{
    uint32_t u;
    // Copies the bit pattern; reading the float through an integer pointer would break the
    // aliasing rules.
    std::memcpy(&u, &v, 4);
    WriteBE32(s, int32_t(u));
}
int32_t BE32(const uint8_t* b)
{
    return int32_t(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
}
int32_t ReadBE32(TStream& s)
{
    uint8_t b[4];
    s.ReadBuffer(b, 4);
    return BE32(b);
}
float ReadBEFloat(TStream& s)
{
    const uint32_t u = uint32_t(ReadBE32(s));
    float v;
    std::memcpy(&v, &u, 4);
    return v;
}
void WriteZeros(TStream& s, int64_t n)
{
    static const uint8_t zeros[256] = {};
    while (n > 0) {
        // Goes in blocks of at most 256 bytes; a zero or negative n writes nothing.
        const int64_t k = std::min<int64_t>(n, sizeof zeros);
        s.WriteBuffer(zeros, k);
        n -= k;
    }
}
void WriteProgramName(TStream& s, const std::string& name)
{
    uint8_t field[kProgramNameField] = {};
    // A longer name is cut at 26 bytes and a shorter one is padded by the zeroed field.
    std::memcpy(field, name.data(), std::min(name.size(), kProgramNameLength));
    s.WriteBuffer(field, kProgramNameField);
}
std::string NameOfField(const uint8_t* field)
{
    // The string is built with the field's length first, because a name from another writer may
    // fill all 28 bytes without a NUL.
    return CutAtNul(std::string(reinterpret_cast<const char*>(field), kProgramNameField));
}

// Looks at a byte without consuming it.
int PeekByte(TStream& s, int64_t offset)
{
    // Offset 9 needs at least 10 bytes left. The result -1 equals no byte value, so a short stream
    // never compares equal to a wanted character.
    if (s.Remaining() <= offset) return -1;
    const int64_t pos = s.Position();
    s.Seek(offset, soCurrent);
    const int b = ReadByte(s);
    s.SetPosition(pos);
    return b;
}

// The tag here, or after one skipped 4-byte value; the position stays put when neither.
bool ReadTagMaybeSkipped(TStream& s, std::string_view tag)
{
    if (ReadTagIf(s, tag)) return true;
    const int64_t pos = s.Position();
    // The second attempt needs the 4 skipped bytes and the whole tag.
    if (s.Remaining() < int64_t(tag.size()) + 4) return false;
    s.Seek(4, soCurrent);
    if (ReadTagIf(s, tag)) return true;
    s.SetPosition(pos);
    return false;
}

// Holds one program between parsing and applying, which lets ReadBank parse all programs of a bank
// before it touches the card. The values are as stored, not clamped.
struct RegularProgram {
    std::string Name;
    std::vector<float> Values;
};

// numParams is stored in either byte order by different writers: the one matching the
// header's byte size wins, else the one the data can hold.
int32_t DecodeNumParams(const uint8_t* raw, int32_t byteSize, int64_t remaining)
{
    // For 10 parameters the byte size is 48 + 40 = 88. The bytes 00 00 00 0A read as 10 big-endian
    // and 167772160 little-endian, and only 10 agrees with 88. The 48 is the 56-byte header
    // without its first two fields, which the size does not count.
    const int32_t be = BE32(raw), le = int32_t(LoadLE32(raw));
    for (int32_t n : {be, le})
        if (n >= 0 && int64_t(byteSize) == 48 + 4 * int64_t(n) && n <= remaining / 4) return n;
    // The byte size agreed with neither reading, so the first that fits the remaining data is
    // taken, big-endian before little-endian.
    for (int32_t n : {be, le})
        if (n >= 0 && n <= remaining / 4) return n;
    throw EReadError("program header: parameter count beyond the data");
}

// A regular program header and its values; false (position restored) when the magics differ.
bool ReadRegularProgram(TStream& s, RegularProgram& out, bool cutAtEnd)
{
    const int64_t start = s.Position();
    uint8_t h[kProgramHeader];
    s.ReadBuffer(h, kProgramHeader);
    if (BE32(h) != kChunkMagic || BE32(h + 8) != kProgramRegularMagic) {
        s.SetPosition(start);
        return false;
    }
    int32_t n;
    // With cutAtEnd a truncated preset is still accepted: a count of 20 with 40 bytes left gives
    // 10 values. Without it, a count that the data cannot hold raises an error.
    if (cutAtEnd) {
        const int32_t be = BE32(h + 24), le = int32_t(LoadLE32(h + 24));
        const bool beFits = int64_t(BE32(h + 4)) == 48 + 4 * int64_t(be) && be >= 0;
        // Big-endian is taken when it agrees with the byte size, little-endian otherwise. The
        // clamp keeps the count from being negative and bounds the allocation below by the data.
        n = std::clamp<int64_t>(beFits ? be : le, 0, s.Remaining() / 4);
    } else {
        n = DecodeNumParams(h + 24, BE32(h + 4), s.Remaining());
    }
    out.Name = NameOfField(h + 28);
    out.Values.resize(size_t(n));
    for (auto& v : out.Values)
        v = ReadBEFloat(s);
    return true;
}

// The first 28 bytes every VST program and bank file shares.
void WriteVstHead(TStream& s, const TDSPBasePlugin& card, int32_t byteSize, int32_t fxMagic, int32_t count)
{
    // The order is fixed by the file format. byteSize leaves out the magic and itself, so callers
    // pass the total length minus 8.
    WriteBE32(s, kChunkMagic);
    WriteBE32(s, byteSize);
    WriteBE32(s, fxMagic);
    WriteBE32(s, kFormatVersion);
    WriteBE32(s, card.UniqueID);
    WriteBE32(s, card.Version);
    WriteBE32(s, count);
}

void WriteProgramHeader(TStream& s, const TDSPBasePlugin& card, const std::string& name, int32_t n)
{
    // 48 is the 56-byte program header minus those 8 bytes; each value adds 4.
    WriteVstHead(s, card, 48 + 4 * n, kProgramRegularMagic, n);
    WriteProgramName(s, name);
}

// The result keeps its dot and is in lower case, so "Old.PCH" compares equal to ".pch".
std::string LowerExt(const std::string& path) { return LowerCase(std::filesystem::path(path).extension().string()); }
bool FileExists(const std::string& path)
{
    // With an error code the query returns false for an unreadable path instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}
std::string WithExt(const std::string& path, const std::string& ext)
{
    return std::filesystem::path(path).replace_extension(ext).string();
}

} // namespace

// The stored normalised value of an old bank's value v by the descriptor's conversion kind.
float cards::ConvertLegacyValue(const TParamInfo& info, int32_t v)
{
    // Max must differ from Min for the kinds that divide by this. The result is not clamped here;
    // ImportPchFile does that and also replaces NaN.
    const float range = info.Max - info.Min;
    switch (info.LegacyConversion) {
    case 1:
        // This kind is scaled over a fixed span of 25160, not over the descriptor's own range.
        return (MsToTimecents(float(v)) - kMinTimecents) / 25160.0f;
    case 2:
        return (float(v) - info.Min) / range;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7: {
        // Indexed by kind minus 3, so kind 5 uses 0.001. For kind 3 a value of 100 gives g = 1 and
        // d = 0, hence x = 1000; with Min 0 and Max 1000 the result is 1. A level of -60 gives x =
        // 0.
        static constexpr float kGainOf[] = {0.01f, 1 / 64.0f, 0.001f, 1 / 127.0f, 2.0f};
        const float g = float(v) * kGainOf[info.LegacyConversion - 3];
        const float d = LinToDb(std::fabs(g));
        const float x = ((d + 60) / 60) * float(SignF(g)) * 1000;
        return (x - info.Min) / range;
    }
    default:
        // The plain kind uses the integer range: 25 with IntMin 0 and IntMax 100 gives 0.25.
        return float(v - info.IntMin) / float(info.IntMax - info.IntMin);
    }
}

// The result of parsing one program chunk, held apart from the card until ApplyProgram. Valid
// stays false when the tag was missing; Version is handed to UpgradeProgram.
struct TDSPBasePlugin::ParsedProgram {
    bool Valid = false;
    int16_t Version = 0;
    std::string Name;
    std::vector<float> Values;
};

TDSPBasePlugin::ParsedProgram TDSPBasePlugin::ParseProgramChunk(TStream& s, bool Report)
{
    ParsedProgram p;
    // A missing tag is told by an unset Valid, while damage behind the tag raises an EStreamError,
    // so callers have to handle both.
    if (!ReadTagMaybeSkipped(s, kProgramTag)) {
        if (Report) ShowInfoMessage("Invalid program for " + EffectName + ", will not load.");
        return p;
    }
    p.Version = ReadInt16(s);
    p.Name = ReadLongStr(s);
    ReadFloatList(s, p.Values, "program chunk: value count beyond the data");
    p.Valid = true;
    return p;
}

void TDSPBasePlugin::ApplyProgram(int32_t Program, const ParsedProgram& p)
{
    if (!ValidProgram(Program)) return;
    // Both calls come before the stored name and values are written, so what they do to the
    // program cannot overwrite the loaded data.
    ClearProgramExtras(Program);
    ProgramLoaded(Program, true);
    auto& prog = Programs[size_t(Program)];
    prog.Name = p.Name;
    // The smallest of three limits: 40 stored values for a card with 32 parameters give at most
    // 32. The inner max keeps a negative ParameterCount from turning into a huge size_t. With
    // fewer stored values, this loop leaves the remaining ones alone.
    const size_t n = std::min({p.Values.size(), size_t(std::max(ParameterCount, 0)), prog.Values.size()});
    for (size_t i = 0; i < n; ++i) {
        // A foreign or damaged chunk may hold anything; every reader expects 0..1.
        const float v = p.Values[i] >= 0 ? std::min(p.Values[i], 1.0f) : 0.0f;
        // A NaN fails the comparison with 0 and has become 0 here, while 1.7 has become 1.
        cards::StoreValue(prog.Values[i], v);
        // A value shared by every program also lives in ParamStates, so both places are written.
        // The descriptor may be read only below AttachedInfoCount.
        if (int32_t(i) < AttachedInfoCount && ParamInfo(int32_t(i)).ProgramIndependent)
            cards::StoreValue(ParamStates[i].Value, v);
    }
    // Comes last, so the upgrade sees the values just stored together with the version they were
    // written by.
    UpgradeProgram(Program, p.Version);
}

// The comparison is exact, so the smallest difference counts as a change. Parameters without an
// attached descriptor are not looked at. WriteProgramChunk uses the answer to decide whether an
// unnamed program's values are stored.
bool TDSPBasePlugin::ProgramAtDefaults(int32_t Program) const
{
    // A value shared by every program is the current one's too (a preset file holds it); other
    // programs leave it to the named ones, or every empty slot would be stored for it.
    for (int32_t i = 0; i < ParameterCount && i < AttachedInfoCount; ++i)
        if ((Program == CurrentProgram || !ParamInfo(i).ProgramIndependent) &&
            GetProgramParameterNormalized(Program, i) != ParamInfo(i).DefaultValue)
            return false;
    return true;
}

int64_t TDSPBasePlugin::WriteProgramChunk(int32_t Program, TStream& s)
{
    const int64_t start = s.Position();
    // Trimmed first, so a name of nothing but blanks counts as unnamed below.
    const std::string name = TrimBlanks(GetProgramName(Program));
    WriteTag(s, kProgramTag);
    WriteInt16(s, cards::kChunkVersion);
    WriteLongStr(s, name);
    // An unnamed program is an empty slot and is stored without values, unless the musician
    // turned a knob in it: those values would be lost with the song.
    const int32_t n = name.empty() && ProgramAtDefaults(Program) ? 0 : ParameterCount;
    // The count is written even when it is 0, because ParseProgramChunk expects it: tag, version,
    // name, count and values must keep this order.
    WriteInt32(s, n);
    for (int32_t i = 0; i < n; ++i)
        WriteFloat(s, GetProgramParameterNormalized(Program, i));
    return s.Position() - start;
}

int64_t TDSPBasePlugin::ReadProgramChunk(int32_t Program, TStream& s)
{
    const int64_t start = s.Position();
    try {
        const ParsedProgram p = ParseProgramChunk(s, true);
        if (!p.Valid) return 0;
        // Parsing is complete at this point; the bracket spans just the change and ends with the
        // scope, on an exception too.
        cards::LoadBracket load(*this);
        ApplyProgram(Program, p);
    } catch (const EStreamError&) {
        s.SetPosition(start);
        return 0;
    }
    // The number of bytes consumed, including a skipped 4-byte gap before the tag. A return of 0
    // means nothing was loaded.
    return s.Position() - start;
}

int64_t TDSPBasePlugin::WriteChunk(TStream& s, bool SingleProgram)
{
    // A single program is stored as a bare program chunk, without the card tag, options or
    // controller map, and ReadChunk has to be called with the same flag.
    if (SingleProgram) return WriteProgramChunk(CurrentProgram, s);
    const int64_t start = s.Position();
    WriteTag(s, kCardTag);
    WriteInt16(s, cards::kChunkVersion);
    // The four options, the map and the program count have to be written in the order in which
    // ReadChunk takes them.
    WriteInt16(s, int16_t(ResetCCMode));
    WriteInt16(s, ThemeChoice);
    WriteInt16(s, TempoSyncMode);
    WriteInt16(s, ModResolution);
    CtrlMap->Write(s);
    WriteInt32(s, ProgramCount);
    for (int32_t i = 0; i < ProgramCount; ++i)
        WriteProgramChunk(i, s);
    return s.Position() - start;
}

int64_t TDSPBasePlugin::ReadChunk(TStream& Stream, int64_t Size, bool SingleProgram)
{
    const int64_t start = Stream.Position();
    // The bounded stream keeps a damaged count or length from reading past this chunk into what
    // follows. A Size of 0 or less means all that is left; 500 with 300 bytes remaining becomes
    // 300.
    TBoundedStream s(Stream, Size > 0 ? std::min(Size, Stream.Remaining()) : Stream.Remaining());
    if (SingleProgram) {
        const int64_t n = ReadProgramChunk(CurrentProgram, s);
        // Positions in the bounded stream count from its own beginning, so start is added. After a
        // failure the outer stream is back where it was.
        Stream.SetPosition(start + (n > 0 ? s.Position() : 0));
        return n;
    }
    try {
        if (!ReadTagMaybeSkipped(s, kCardTag)) {
            Stream.SetPosition(start);
            return 0;
        }
        const int16_t version = ReadInt16(s);
        // Starts with the card's present settings, so an option that the chunk's version does not
        // hold keeps its value.
        int16_t options[4] = {int16_t(ResetCCMode), ThemeChoice, TempoSyncMode, ModResolution};
        const int16_t since[4] = {kResetModeSince, kThemeSince, kTempoSyncSince, kModResolutionSince};
        for (int i = 0; i < 4; ++i)
            if (version >= since[i]) options[i] = ReadInt16(s);
        // The map is read into a temporary; the card's own map stays untouched if a later part
        // turns out damaged.
        TParamCtrlMap map(nullptr);
        const bool hasMap = map.Read(s) > 0;
        // A program needs at least 14 bytes, which lets the count be checked against the remaining
        // data.
        const int32_t count = ReadCount(s, kMinProgramChunk, "card chunk: program count beyond the data");
        std::vector<ParsedProgram> programs;
        std::vector<std::function<void()>> extras;
        for (int32_t i = 0; i < count; ++i) {
            programs.push_back(ParseProgramChunk(s, true));
            // A program without its tag ends the list but keeps those parsed so far. An
            // EStreamError, by contrast, abandons the whole chunk.
            if (!programs.back().Valid) {
                programs.pop_back();
                break;
            }
            // The extras lie directly behind their program and are parsed there, but the returned
            // function is kept for later, since it would change the card.
            if (auto apply = ParseProgramExtras(i, s)) extras.push_back(std::move(apply));
        }

        cards::LoadBracket load(*this);
        AllProgramsLoaded();
        ResetCCMode = options[0];
        // Must precede the next assignment, which overwrites the old theme.
        PreviousThemeChoice = ThemeChoice;
        ThemeChoice = uint8_t(options[1]);
        TempoSyncMode = uint8_t(options[2]);
        ModResolution = uint8_t(options[3]);
        if (hasMap) {
            CtrlMap->BeginUpdate();
            CtrlMap->TakeFrom(map);
            CtrlMap->EndUpdate();
        }
        // Programs beyond the card's own count are parsed but dropped.
        for (size_t i = 0; i < programs.size() && int32_t(i) < ProgramCount; ++i)
            ApplyProgram(int32_t(i), programs[i]);
        // Runs after all programs are applied, because ApplyProgram calls ClearProgramExtras for
        // its program.
        for (auto& apply : extras)
            apply();
    } catch (const EStreamError&) {
        Stream.SetPosition(start);
        return 0;
    }
    Stream.SetPosition(start + s.Position());
    return s.Position();
}

void TDSPBasePlugin::WriteBank(TStream& s)
{
    NameDefaultProgram();
    if (ProgramsAreChunks) {
        // The chunk is built in memory first, as its size has to stand in the header before it.
        // For 1000 bytes the byte size is 160 - 8 + 1000 = 1152.
        TMemoryStream chunk;
        WriteChunk(chunk, false);
        const int32_t n = int32_t(chunk.Size());
        WriteVstHead(s, *this, int32_t(kBankChunkHeader - 8 + n), kBankChunkMagic, ProgramCount);
        WriteZeros(s, kBankHeaderReserved);
        WriteBE32(s, n);
        s.WriteBuffer(chunk.Memory(), n);
        return;
    }
    // The standard 156-byte header, which every other host reads.
    const int32_t n = std::max(ParameterCount - FirstExportedParameter, 0);
    // For 16 programs of 32 values this is 148 + 16 * (56 + 128) = 3092.
    WriteVstHead(s, *this, int32_t(kStandardBankHeader - 8 + int64_t(ProgramCount) * (kProgramHeader + 4 * n)),
                 kBankRegularMagic, ProgramCount);
    WriteZeros(s, kBankHeaderReserved);
    cards::LoadBracket load(*this);
    for (int32_t i = 0; i < ProgramCount; ++i) {
        WriteProgramHeader(s, *this, GetProgramName(i), n);
        for (int32_t j = 0; j < n; ++j)
            WriteBEFloat(s, GetProgramParameterNormalized(i, FirstExportedParameter + j));
    }
}

bool TDSPBasePlugin::ReadBank(TStream& s, int32_t StoredVersion)
{
    const int64_t start = s.Position();
    try {
        // A stream too short to hold that byte yields -1 and takes the chunk branch as well.
        if (PeekByte(s, kFormByte) != 'x') {
            uint8_t h[kBankChunkHeader];
            s.ReadBuffer(h, kBankChunkHeader);
            // Taken as unsigned, a size with its top bit set becomes a large number instead of a
            // negative one, and the minimum then cuts it to the data present.
            int64_t size = std::min<int64_t>(uint32_t(BE32(h + 156)), s.Remaining());
            // Banks stored before version 3 have four bytes ahead of the chunk that its size
            // includes: 100 becomes 96. LoadBankFile passes 2 to ask for this.
            if (StoredVersion < 3 && size >= 4) {
                s.Seek(4, soCurrent);
                size -= 4;
            }
            // ReadChunk itself steps over a 4-byte gap that older writers left before the tag.
            TMemoryStream chunk;
            // Copying moves the stream past the whole chunk, however much of it ReadChunk
            // consumes.
            chunk.CopyFrom(s, size);
            chunk.SetPosition(0);
            // Raised as an error so that the handler below restores the position for this case
            // too.
            if (size <= 0 || ReadChunk(chunk, size, false) == 0) throw EReadError("bank: no readable card chunk");
        } else {
            uint8_t h[kStandardBankHeader];
            s.ReadBuffer(h, kStandardBankHeader);
            // Our older header had 56 reserved bytes more: the standard one is followed at
            // once by the first program's magic.
            if (s.Remaining() >= 4 && PeekByte(s, 0) != 'C') s.Seek(kOldBankHeader - kStandardBankHeader, soCurrent);
            const int32_t count = BE32(h + 24);
            // Each program takes at least its 56-byte header, so 5600 remaining bytes allow at
            // most 100 programs. The check comes before the vector is allocated.
            if (count < 0 || count > s.Remaining() / kProgramHeader)
                throw EReadError("bank: program count beyond the data");
            std::vector<RegularProgram> programs(static_cast<size_t>(count));
            for (auto& p : programs)
                if (!ReadRegularProgram(s, p, false)) throw EReadError("bank: a program header is damaged");
            // The hook is given this card's own identity, version and program count, not the
            // numbers found in the file, and runs before the first program changes.
            const int32_t info[4] = {1, UniqueID, Version, ProgramCount};
            BeforeBankRead(info);
            cards::LoadBracket load(*this);
            // SetParameterNormalized takes no program index, so each program is made current while
            // it is filled, and the earlier one is put back after the loop.
            const int32_t current = CurrentProgram;
            for (int32_t i = 0; i < count && i < ProgramCount; ++i) {
                SetProgram(i);
                SetProgramName(i, programs[size_t(i)].Name);
                for (size_t j = 0; j < programs[size_t(i)].Values.size(); ++j)
                    SetParameterNormalized(FirstExportedParameter + int32_t(j), programs[size_t(i)].Values[j]);
            }
            SetProgram(current);
        }
    } catch (const EStreamError&) {
        s.SetPosition(start);
        return false;
    }
    // Reached by both forms, and only when the bank was taken over.
    ParametersDirty = true;
    PostProgramsChanged();
    return true;
}

bool TDSPBasePlugin::ReadProgramFile(TStream& s)
{
    const int64_t start = s.Position();
    try {
        if (PeekByte(s, kFormByte) != 'x') {
            uint8_t h[kProgramChunkHeader];
            s.ReadBuffer(h, kProgramChunkHeader);
            if (BE32(h) != kChunkMagic || BE32(h + 8) != kProgramChunkMagic) {
                s.SetPosition(start);
                return false;
            }
            const std::string name = NameOfField(h + 28);
            const int64_t size = std::min<int64_t>(uint32_t(BE32(h + 56)), s.Remaining());
            // Bounded to the declared size, so neither the program nor its extras can read into
            // data behind the chunk.
            TBoundedStream chunk(s, size);
            const ParsedProgram p = ParseProgramChunk(chunk, true);
            if (!p.Valid) {
                s.SetPosition(start);
                return false;
            }
            // The card's block behind the values, parsed whole before anything changes.
            std::function<void()> extras = ParseProgramExtras(CurrentProgram, chunk);
            // Moves behind the declared chunk even if parsing stopped earlier, so the caller
            // continues at the right place.
            s.SetPosition(start + kProgramChunkHeader + size);
            cards::LoadBracket load(*this);
            SetProgramName(CurrentProgram, name);
            ApplyProgram(CurrentProgram, p);
            // ApplyProgram has put in the name stored inside the chunk; this second call lets the
            // name from the file header win.
            SetProgramName(CurrentProgram, name);
            if (extras) extras();
        } else {
            RegularProgram p;
            // Passing true accepts a preset whose values are cut short; the parameters without a
            // stored value are not set.
            if (!ReadRegularProgram(s, p, true)) return false;
            const int32_t info[4] = {1, UniqueID, Version, ProgramCount};
            BeforeProgramRead(info);
            cards::LoadBracket load(*this);
            SetProgramName(CurrentProgram, p.Name);
            for (size_t j = 0; j < p.Values.size(); ++j)
                SetParameterNormalized(FirstExportedParameter + int32_t(j), p.Values[j]);
        }
    } catch (const EStreamError&) {
        s.SetPosition(start);
        return false;
    }
    ParametersDirty = true;
    PostProgramsChanged();
    return true;
}

void TDSPBasePlugin::WriteProgramFile(TStream& s)
{
    const std::string name = GetProgramName(CurrentProgram);
    if (ProgramsAreChunks) {
        // Built in memory first for its size, as in WriteBank. A chunk of 100 bytes gives a byte
        // size of 60 - 8 + 100 = 152.
        TMemoryStream chunk;
        WriteChunk(chunk, true);
        const int32_t n = int32_t(chunk.Size());
        WriteVstHead(s, *this, int32_t(kProgramChunkHeader - 8 + n), kProgramChunkMagic, ProgramCount);
        WriteProgramName(s, name);
        WriteBE32(s, n);
        s.WriteBuffer(chunk.Memory(), n);
        return;
    }
    cards::LoadBracket load(*this);
    const int32_t n = std::max(ParameterCount - FirstExportedParameter, 0);
    WriteProgramHeader(s, *this, name, n);
    for (int32_t j = 0; j < n; ++j)
        WriteBEFloat(s, GetParameterNormalized(FirstExportedParameter + j));
}

int64_t TDSPBasePlugin::WriteSettings(TStream& s)
{
    const int64_t start = s.Position();
    WriteTag(s, kSettingsTag);
    WriteInt16(s, cards::kChunkVersion);
    // The current program is stored ahead of the bank, because ReadSettings has to select it
    // before it reads the bank.
    WriteInt16(s, CurrentProgram);
    WriteLongStr(s, BankName);
    WriteBank(s);
    return s.Position() - start;
}

bool TDSPBasePlugin::ReadSettings(TStream& s)
{
    const int64_t start = s.Position();
    try {
        if (!ReadTagIf(s, kSettingsTag)) {
            // A legacy bank list is walked over and its contents dropped: the result is true, the
            // stream stands behind the list and the card is unchanged.
            if (!ReadTagIf(s, kLegacySettingsTag)) return false;
            ReadInt32(s);
            // An entry takes at least 8 bytes: the 4-byte value and the length of its string.
            const int32_t n = ReadCount(s, 8, "legacy bank list: count beyond the data");
            for (int32_t i = 0; i < n; ++i) {
                ReadInt32(s);
                ReadLongStr(s);
            }
            return true;
        }
        const int16_t version = ReadInt16(s);
        const int16_t program = ReadInt16(s);
        std::string bankName = ReadLongStr(s);
        // Kept so that a bank that cannot be read leaves the former program selected.
        const int16_t oldProgram = CurrentProgram;
        // The stored program is current before the bank is read, which restores it after a regular bank.
        if (program >= 0 && program < ProgramCount && ValidProgram(program)) CurrentProgram = program;
        if (!ReadBank(s, version)) {
            CurrentProgram = oldProgram;
            // ReadBank goes back to the bank's beginning; this goes further, to the settings tag.
            s.SetPosition(start);
            return false;
        }
        BankName = std::move(bankName);
        ParametersDirty = true;
    } catch (const EStreamError&) {
        s.SetPosition(start);
        return false;
    }
    return true;
}

int64_t TDSPBasePlugin::WriteParameterBackup(TStream& s, int32_t N)
{
    const int64_t start = s.Position();
    WriteTag(s, kBackupTag);
    WriteInt16(s, cards::kChunkVersion);
    // The backup counts from parameter 0, unlike the regular VST forms, which begin at
    // FirstExportedParameter.
    WriteInt32(s, N);
    for (int32_t i = 0; i < N; ++i)
        WriteFloat(s, GetParameterNormalized(i));
    return s.Position() - start;
}

bool TDSPBasePlugin::ReadParameterBackup(TStream& s)
{
    const int64_t start = s.Position();
    if (!ReadTagIf(s, kBackupTag)) return false;
    std::vector<float> values;
    try {
        // The version is read to get past it and is not used.
        ReadInt16(s);
        ReadFloatList(s, values, "parameter backup: count beyond the data");
    } catch (const EStreamError&) {
        s.SetPosition(start);
        return false;
    }
    cards::LoadBracket load(*this);
    // All values have been read by now. Those beyond the card's parameters are ignored, and
    // parameters beyond the stored ones keep their values.
    for (size_t i = 0; i < values.size() && int32_t(i) < ParameterCount; ++i)
        SetParameterNormalized(int32_t(i), values[i]);
    return true;
}

// ---- files ----

bool TDSPBasePlugin::LoadBankFile(const std::string& Path, bool OldVersion)
{
    const std::string ext = LowerExt(Path);
    // An existing .pch file is not a VST bank and goes to the import further down instead.
    if (FileExists(Path) && ext != kPchExt) {
        try {
            TMemoryStream s;
            s.LoadFromFile(Path);
            if (!ReadBank(s, OldVersion ? 2 : cards::kChunkVersion)) throw EReadError("the bank is damaged");
        } catch (const EStreamError& e) {
            ShowErrorMessage("Could not read the bank " + Path + ": " + e.what());
            return false;
        }
        BankName = FileNameNoExt(Path);
        return true;
    }
    // When "x.fxb" is asked for but does not exist, "x.pch" beside it is tried and converted.
    const std::string oldPath = ext == kPchExt ? Path : WithExt(Path, kPchExt);
    if (FileExists(oldPath)) {
        if (!ImportPchFile(oldPath)) return false;
        // The old file goes only once its replacement is safely on disk.
        if (!SaveBankFile(WithExt(oldPath, kFxbExt))) return false;
        std::error_code ec;
        // A failed removal is ignored, since the bank is already loaded and its replacement
        // written.
        std::filesystem::remove(oldPath, ec);
        return true;
    }
    // With neither file present, a .fxb path is created from the card's present programs; another
    // extension fails.
    if (ext == kFxbExt) return SaveBankFile(Path);
    return false;
}

bool TDSPBasePlugin::CommitBankBytes(const std::string& Path, const std::vector<uint8_t>& Bytes)
{
    TMemoryStream out(Bytes);
    // The file is read back and compared byte for byte before success is reported. LoadBankFile
    // relies on this when it deletes the old bank.
    if (out.SaveToFile(Path)) {
        std::string back;
        // The sizes are compared first, so memcmp cannot run past the shorter buffer.
        if (ReadWholeFile(Path, back) && back.size() == Bytes.size() &&
            std::memcmp(back.data(), Bytes.data(), Bytes.size()) == 0)
            return true;
    }
    ShowErrorMessage("Could not write the file " + Path + ".");
    return false;
}

bool TDSPBasePlugin::SaveBankFile(const std::string& Path)
{
    TMemoryStream s;
    WriteBank(s);
    return CommitBankBytes(Path, s.Bytes());
}

bool TDSPBasePlugin::LoadProgramFile(const std::string& Path)
{
    try {
        TMemoryStream s;
        s.LoadFromFile(Path);
        // A false result and an EStreamError both end in the same message below.
        if (ReadProgramFile(s)) return true;
    } catch (const EStreamError&) {
    }
    ShowErrorMessage("Could not read the preset " + Path + ".");
    return false;
}

bool TDSPBasePlugin::SaveProgramFile(const std::string& Path)
{
    TMemoryStream s;
    WriteProgramFile(s);
    return CommitBankBytes(Path, s.Bytes());
}

bool TDSPBasePlugin::ImportPchFile(const std::string& Path)
{
    TRizudUdivFile file;
    file.FileName = Path;
    // The old format began with four framework parameters.
    file.SkipValues = 4;
    try {
        if (!file.Load()) {
            ShowErrorMessage("The file " + Path + " is no old bank.");
            return false;
        }
    } catch (const EStreamError& e) {
        ShowErrorMessage("Could not read the old bank " + Path + ": " + e.what());
        return false;
    }
    for (size_t p = 0; p < file.Presets.size() && p < size_t(cards::kProgramCount); ++p) {
        const std::string name = TrimBlanks(file.Presets[p].Name);
        // A preset with a blank name or the name "!e" is skipped, and the card's program in that
        // place stays as it is.
        if (name.empty() || name == "!e" || !ValidProgram(int32_t(p))) continue;
        cards::LoadBracket load(*this);
        auto& prog = Programs[p];
        prog.Name = name;
        const auto& values = file.Presets[p].Values;
        for (size_t k = 0; k < values.size(); ++k) {
            // The first kept value belongs to parameter 10, the first that a card declares itself,
            // so k = 5 goes to parameter 15.
            const int32_t i = int32_t(k) + cards::kFirstOwnParameter;
            if (size_t(i) >= prog.Values.size() || i >= LegacyParameterCount || !ValidParameter(i)) continue;
            // Old banks may hold anything: kept inside the range every reader of values expects.
            const float v = cards::ConvertLegacyValue(ParamInfo(i), values[k]);
            // NaN is tested separately because std::clamp would pass it through.
            cards::StoreValue(prog.Values[size_t(i)], std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f));
            ParameterChanged(i);
        }
    }
    ParametersDirty = true;
    PostProgramsChanged();
    return true;
}

// ---- dialogs ----

namespace {
plat::FileDialogOptions PresetDialog(const TDSPBasePlugin& card, const std::string& title, const std::string& ext,
                                     const std::string& filter)
{
    plat::FileDialogOptions o;
    o.title = title;
    o.defaultExt = ext;
    o.filter = filter;
    // Starts in the folder last used under this preset key, with the card's preset folder as the
    // default.
    o.initialDir = IniReadStr(kBrowseSection, card.GetPresetKey(), card.GetPresetFolder());
    return o;
}
void RememberFolder(const TDSPBasePlugin& card, const std::string& file)
{
    // Uses the same section and key that PresetDialog reads, so the next dialog opens here.
    IniWriteStr(kBrowseSection, card.GetPresetKey(), ExtractFilePath(file));
}
// Description and pattern are separated by '|'; OpenBankDialog appends a second pair for old
// banks.
constexpr char kBankFilter[] = "VST Program Files(*.fxb)|*.fxb";
constexpr char kPresetFilter[] = "VST Preset Files(*.fxp)|*.fxp";
} // namespace

bool TDSPBasePlugin::OpenBankDialog()
{
    auto o = PresetDialog(*this, "Open Bank", "fxb", std::string(kBankFilter) + "|Old Tolvane Bank(*.pch)|*.pch");
    o.mustExist = true;
    std::string file;
    if (!plat::CurrentUserInterface().ChooseOpenFile(o, file)) return false;
    RememberFolder(*this, file);
    // Taken after the dialog has closed, so the lock is held for the loading and not while the
    // user is choosing.
    cards::PluginLock lock(*this);
    return LoadBankFile(file, false);
}

bool TDSPBasePlugin::SaveBankDialog()
{
    auto o = PresetDialog(*this, "Save Bank", "fxb", kBankFilter);
    o.overwritePrompt = true;
    std::string file = BankName;
    if (!plat::CurrentUserInterface().ChooseSaveFile(o, file)) return false;
    RememberFolder(*this, file);
    const std::string factory = GetFactoryBankPath();
    // The comparison ignores case, so a differently typed factory path still brings up the
    // question. Declining writes nothing, though the folder is already remembered.
    if (!factory.empty() && EqualNoCase(file, factory) &&
        !ConfirmYesNo("That is the plugin's factory bank. It will be replaced if or when you upgrade the software. "
                      "Are you sure you want to overwrite it?"))
        return false;
    return SaveBankFile(file);
}

bool TDSPBasePlugin::OpenPresetDialog()
{
    auto o = PresetDialog(*this, "Open Preset", "fxp", kPresetFilter);
    o.mustExist = true;
    std::string file;
    if (!plat::CurrentUserInterface().ChooseOpenFile(o, file)) return false;
    RememberFolder(*this, file);
    cards::PluginLock lock(*this);
    return LoadProgramFile(file);
}

bool TDSPBasePlugin::SavePresetDialog()
{
    auto o = PresetDialog(*this, "Save Preset", "fxp", kPresetFilter);
    o.overwritePrompt = true;
    std::string file = GetProgramName(CurrentProgram);
    if (!plat::CurrentUserInterface().ChooseSaveFile(o, file)) return false;
    RememberFolder(*this, file);
    // Renamed before writing, so the file carries the new name. The program keeps that name even
    // if saving fails, which is why the change is posted either way.
    SetProgramName(CurrentProgram, FileNameNoExt(file));
    const bool saved = SaveProgramFile(file);
    PostProgramsChanged();
    return saved;
}

bool TDSPBasePlugin::RenameProgram(int32_t Index)
{
    // -1 stands for the current program.
    if (Index == -1) Index = CurrentProgram;
    if (!ValidProgram(Index)) return false;
    const std::string old = GetProgramName(Index);
    std::string name = old;
    if (!AskText("Rename", "Preset name", name)) return false;
    if (TrimBlanks(name).empty() &&
        !ConfirmYesNo("A blank preset name will cause the preset data to be lost after saving. Continue?"))
        return false;
    SetProgramName(Index, name);
    PostProgramsChanged();
    // Tells whether the name changed; confirming the dialog with the old name gives false.
    return name != old;
}

bool TDSPBasePlugin::ClearPresets()
{
    if (!ConfirmYesNo("Clear Preset/s?")) return false;
    // Just the names are cleared; the values of the programs are left as they are.
    for (auto& p : Programs)
        p.Name.clear();
    if (!Programs.empty()) Programs[0].Name = "Default";
    PostProgramsChanged();
    return true;
}

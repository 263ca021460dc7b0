/*
 * Sets the default composer settings and turns settings into preset bytes and back. Walk visits
 * the fields in file order for both directions: Bytes runs it with a Writer after the version
 * word, Parse with a Reader once the length has been checked. The public functions pick the
 * version or size table for each layout, and the file functions put ReadHead or WriteBytes around
 * them. A field added to the layout needs a new version, a branch in Walk and a size table entry,
 * or older files would be read wrongly.
 */
#include "synthengine/compose_presets.h"
#include "synthengine/compose_hooks.h"

#include <cstring>
#include <fstream>
#include <string_view>
#include <type_traits>

#include "platform/atomic_file.h"

namespace synth {

namespace {

template <int N> void CommonDefaults(ComposeSettings<N>& S)
{
    // Clears everything first, so a field set neither here nor by the calling function starts at
    // 0, such as chord and repeatChance. This works because the struct holds nothing but plain
    // integers.
    std::memset(&S, 0, sizeof S);
    for (int c = 0; c < N; ++c) {
        S.chance[c] = 100;
        S.vary[c] = 15;
    }
    S.minRiffLen = S.maxRiffLen = 4;
    S.minRiffs = S.maxRiffs = 1;
    S.stepChance = 100;
    S.varyChanceAll = 100;
    S.tieChance = 10;
    S.offChance = 10;
}

// The field order of both layouts; Rozu files add joinChance after riffApply and have no
// normTies. Version 0 ends after riffApply (joinChance), version 1 after repeatChance.
template <int N, class Io> void Walk(ComposeSettings<N>& S, int32_t Version, Io& io)
{
    constexpr bool rozu = N == kRozuComponents;
    io(S.stepChance);
    for (auto& v : S.min)
        io(v);
    for (auto& v : S.max)
        io(v);
    for (auto& v : S.chance)
        io(v);
    io(S.chordChance);
    io(S.alterStrength);
    io(S.chord);
    io(S.tieChance);
    io(S.offChance);
    io(S.riffType);
    io(S.minRiffs);
    io(S.maxRiffs);
    io(S.minRiffLen);
    io(S.maxRiffLen);
    io(S.misses);
    io(S.riffOrder);
    io(S.varyChanceAll);
    for (auto& v : S.vary)
        io(v);
    for (auto& v : S.varyChance)
        io(v);
    io(S.riffApply);
    if (rozu) io(S.joinChance);
    if (Version >= 1) {
        io(S.repeatAll);
        for (auto& v : S.repeatChance)
            io(v);
    } else {
        // An older image has no repeat fields. Zeroing them keeps the values the caller had before
        // from showing through as if they came from the file.
        S.repeatAll = 0;
        for (auto& v : S.repeatChance)
            v = 0;
    }
    // For Seq64 the sizes step 65, 76, 77: version 1 adds repeatAll and five two-byte chances (11
    // bytes), version 2 this single byte.
    if (!rozu) {
        if (Version >= 2)
            io(S.normTies);
        else
            S.normTies = 0;
    }
}

struct Writer {
    std::vector<uint8_t>& Out;
    template <class T> void operator()(T& v)
    {
        // Shifting the unsigned form puts the low byte first on any host: an int16_t of -24 is
        // 0xFFE8 and goes out as E8, FF.
        const auto u = static_cast<std::make_unsigned_t<T>>(v);
        for (size_t k = 0; k < sizeof(T); ++k)
            Out.push_back(uint8_t(u >> (8 * k)));
    }
};
// Does no bounds check of its own, so the image must already have been compared with the size of
// its version. At starts behind the version word unless the caller sets it.
struct Reader {
    std::span<const uint8_t> In;
    size_t At = 4;
    template <class T> void operator()(T& v)
    {
        std::make_unsigned_t<T> u = 0;
        for (size_t k = 0; k < sizeof(T); ++k)
            u = decltype(u)(u | (decltype(u)(In[At + k]) << (8 * k)));
        v = static_cast<T>(u);
        At += sizeof(T);
    }
};

template <int N> std::vector<uint8_t> Bytes(const ComposeSettings<N>& S, int32_t Version)
{
    std::vector<uint8_t> out;
    // Walk needs a mutable reference, since it also serves reading and zeroes fields an old
    // version lacks, so the const settings are copied.
    ComposeSettings<N> copy = S;
    Writer w{out};
    int32_t v = Version;
    w(v);
    Walk(copy, Version, w);
    return out;
}

template <int N, size_t M> bool Parse(ComposeSettings<N>& S, std::span<const uint8_t> In, const int32_t (&Sizes)[M])
{
    if (In.size() < 4) return false;
    int32_t version = 0;
    Reader r{In, 0};
    r(version);
    // The version is tested before it serves as an index. Longer images pass and their tail is
    // ignored.
    if (version < 0 || version >= int32_t(M) || In.size() < size_t(Sizes[version])) return false;
    // Starts from the caller's values, so the one field Walk skips for this layout survives:
    // joinChance for Seq64, normTies for Rozu.
    ComposeSettings<N> read = S;
    Reader body{In};
    Walk(read, version, body);
    S = read;
    return true;
}

// Reads no more than the longest layout: what follows it is never looked at.
bool ReadHead(const std::string& Path, size_t Limit, std::vector<uint8_t>& Out)
{
    std::ifstream f(Path, std::ios::binary);
    if (!f) return false;
    Out.resize(Limit);
    f.read(reinterpret_cast<char*>(Out.data()), std::streamsize(Limit));
    Out.resize(size_t(f.gcount()));
    // A file shorter than Limit sets eofbit and failbit but not badbit, so it still counts as
    // read; Parse then decides whether its length is enough.
    return !f.bad();
}

bool WriteBytes(const std::vector<uint8_t>& B, const std::string& Path)
{
    return plat::WriteFileAtomically(Path, std::string_view(reinterpret_cast<const char*>(B.data()), B.size()));
}

} // namespace

void Seq64ComposeDefaults(Seq64ComposeSettings& S)
{
    CommonDefaults(S);
    static constexpr int16_t kMin[] = {0, 400, 30, 30, 450}, kMax[] = {12, 600, 70, 70, 690};
    for (int c = 0; c < kSeq64Components; ++c) {
        S.min[c] = kMin[c];
        S.max[c] = kMax[c];
        S.varyChance[c] = 25;
    }
    // Has to come after CommonDefaults, which gives each component 15.
    S.vary[4] = 8;
}

void RozuComposeDefaults(RozuComposeSettings& S)
{
    CommonDefaults(S);
    static constexpr int16_t kMin[] = {-24, 0, -10, 0, -10, -10, -10}, kMax[] = {24, 12, 10, 100, 10, 10, 10};
    // varyChance is not set here and stays 0 from CommonDefaults, where the Seq64 defaults use 25.
    for (int c = 0; c < kRozuComponents; ++c) {
        S.min[c] = kMin[c];
        S.max[c] = kMax[c];
    }
    S.joinChance = 10;
}

std::vector<uint8_t> Seq64PresetBytes(const Seq64ComposeSettings& S) { return Bytes(S, kSeq64PresetVersion); }
std::vector<uint8_t> RozuPresetBytes(const RozuComposeSettings& S) { return Bytes(S, kRozuPresetVersion); }
bool Seq64PresetParse(Seq64ComposeSettings& S, std::span<const uint8_t> B) { return Parse(S, B, kSeq64PresetSize); }
bool RozuPresetParse(RozuComposeSettings& S, std::span<const uint8_t> B) { return Parse(S, B, kRozuPresetSize); }

bool Seq64PresetWrite(const Seq64ComposeSettings& S, const std::string& Path)
{
    return WriteBytes(Seq64PresetBytes(S), Path);
}
bool RozuPresetWrite(const RozuComposeSettings& S, const std::string& Path)
{
    return WriteBytes(RozuPresetBytes(S), Path);
}
bool Seq64PresetRead(Seq64ComposeSettings& S, const std::string& Path)
{
    std::vector<uint8_t> b;
    // The newest layout is the longest, so a limit of 77 bytes is enough for each known version.
    return ReadHead(Path, size_t(kSeq64PresetSize[kSeq64PresetVersion]), b) && Seq64PresetParse(S, b);
}
bool RozuPresetRead(RozuComposeSettings& S, const std::string& Path)
{
    std::vector<uint8_t> b;
    return ReadHead(Path, size_t(kRozuPresetSize[kRozuPresetVersion]), b) && RozuPresetParse(S, b);
}

ComposeHooks& ComposeDialogHooks()
{
    // Built on the first call; later calls return the same object, so hooks set through one
    // reference are seen through the others.
    static ComposeHooks hooks;
    return hooks;
}

} // namespace synth

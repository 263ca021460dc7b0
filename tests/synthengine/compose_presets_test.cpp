// The compose settings records, their defaults and their preset files: the layouts checked
// against Python's struct, old versions, refused versions and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz_files.h"
#include "require_tools.h"
#include "synthengine/compose_presets.h"
#include "test_files.h"

namespace {
using namespace synth;

// Every field a different value, so a swapped or shifted field shows.
template <int N> ComposeSettings<N> Distinct()
{
    // Value-initialising first keeps a field that is not assigned below at zero, so two calls give
    // equal records that can be compared as a whole.
    ComposeSettings<N> s{};
    // Two-byte fields get values such as -300 and 700, which do not fit in one byte. A wrong byte
    // order, width or sign therefore changes the number that comes back.
    for (int c = 0; c < N; ++c) {
        s.chance[c] = uint8_t(90 + c);
        s.min[c] = int16_t(-300 - c);
        s.max[c] = int16_t(700 + c);
        s.vary[c] = int16_t(20 + c);
        s.varyChance[c] = int16_t(40 + c);
        s.repeatChance[c] = int16_t(60 + c);
    }
    // joinChance is stored only in the 7-component layout and normTies only in the 5-component
    // one. The other record type keeps zero there, since its file could not carry a value back and
    // the round-trip comparison would fail.
    s.minRiffLen = 2, s.maxRiffLen = 9, s.minRiffs = 3, s.maxRiffs = 7, s.riffType = 2, s.riffOrder = 1;
    s.riffApply = 1, s.misses = 3, s.stepChance = 81, s.varyChanceAll = 82, s.chordChance = 83;
    s.repeatAll = 84, s.alterStrength = 85, s.tieChance = 86, s.joinChance = N == kRozuComponents ? 87 : 0;
    s.offChance = 88, s.normTies = N == kSeq64Components ? 89 : 0, s.chord = -2;
    return s;
}

// Taking the array by reference lets N be deduced, so the list always has one number per
// component. The minimums of a 5-component record give "-300,-301,-302,-303,-304", with no
// trailing comma, which the packer's int() could not parse.
template <int N> std::string List(const int16_t (&v)[N])
{
    std::string s;
    for (int i = 0; i < N; ++i)
        s += (i ? "," : "") + std::to_string(v[i]);
    return s;
}
// The same for byte arrays. std::to_string promotes the element to int, so 90 is written as "90"
// and not as a character.
template <int N> std::string List(const uint8_t (&v)[N])
{
    std::string s;
    for (int i = 0; i < N; ++i)
        s += (i ? "," : "") + std::to_string(v[i]);
    return s;
}

// The layouts as the file format describes them, packed by Python.
constexpr const char* kPacker = R"(
import struct, sys
a = dict(x.split('=') for x in sys.argv[3:])
n = int(a['n']); rozu = n == 7
L = lambda k: [int(v) for v in a[k].split(',')]
I = lambda k: int(a[k])
fmt = '<iB%dh%dh%dBBBhBBBBBBBBBB%dh%dhB' % (n, n, n, n, n)
vals = [int(sys.argv[2]), I('stepChance')] + L('min') + L('max') + L('chance') + [I('chordChance'), I('alterStrength'),
        I('chord'), I('tieChance'), I('offChance'), I('riffType'), I('minRiffs'), I('maxRiffs'), I('minRiffLen'),
        I('maxRiffLen'), I('misses'), I('riffOrder'), I('varyChanceAll')] + L('vary') + L('varyChance') + [I('riffApply')]
if rozu:
    fmt += 'B'; vals.append(I('joinChance'))
fmt += 'B%dh' % n; vals += [I('repeatAll')] + L('repeatChance')
if not rozu:
    fmt += 'B'; vals.append(I('normTies'))
open(sys.argv[1], 'wb').write(struct.pack(fmt, *vals))
)";

// The order matters only up to the version: after -c and the script, Python sees the output path
// as argv[1] and the version as argv[2]. The remaining name=value pairs go into a dict. Both
// record sizes pass joinChance and normTies, and the script picks the one that its n calls for.
template <int N> std::vector<std::string> PackerArgs(const ComposeSettings<N>& s, const std::string& out, int version)
{
    return {tlv_test::kSystemPython,
            "-c",
            kPacker,
            out,
            std::to_string(version),
            "n=" + std::to_string(N),
            "min=" + List(s.min),
            "max=" + List(s.max),
            "chance=" + List(s.chance),
            "vary=" + List(s.vary),
            "varyChance=" + List(s.varyChance),
            "repeatChance=" + List(s.repeatChance),
            "stepChance=" + std::to_string(s.stepChance),
            "chordChance=" + std::to_string(s.chordChance),
            "alterStrength=" + std::to_string(s.alterStrength),
            "chord=" + std::to_string(s.chord),
            "tieChance=" + std::to_string(s.tieChance),
            "offChance=" + std::to_string(s.offChance),
            "riffType=" + std::to_string(s.riffType),
            "minRiffs=" + std::to_string(s.minRiffs),
            "maxRiffs=" + std::to_string(s.maxRiffs),
            "minRiffLen=" + std::to_string(s.minRiffLen),
            "maxRiffLen=" + std::to_string(s.maxRiffLen),
            "misses=" + std::to_string(s.misses),
            "riffOrder=" + std::to_string(s.riffOrder),
            "varyChanceAll=" + std::to_string(s.varyChanceAll),
            "riffApply=" + std::to_string(s.riffApply),
            "joinChance=" + std::to_string(s.joinChance),
            "repeatAll=" + std::to_string(s.repeatAll),
            "normTies=" + std::to_string(s.normTies)};
}

// Writes both kinds of preset, has Python pack the same values on its own, and compares the files
// byte for byte. This catches a layout error that a mere write and read back would hide, because
// writer and reader could share it.
TEST(ComposePresets, FilesMatchThePackedLayout)
{
    // Without the system Python there is nothing to compare against, so the test returns early and
    // counts as passed.
    if (!tlv_test::CanCheckWith({tlv_test::kSystemPython})) return;
    tlv_test::TempDir dir;
    const auto seq = Distinct<kSeq64Components>();
    const auto rozu = Distinct<kRozuComponents>();
    ASSERT_TRUE(Seq64PresetWrite(seq, dir.File("a.seq64")));
    ASSERT_TRUE(RozuPresetWrite(rozu, dir.File("a.rozu")));
    // The versions given here, 2 for Seq64 and 1 for Rozu, have to be the ones the writers emit,
    // since the version word is part of the comparison.
    ASSERT_EQ(tlv_test::RunProgram(PackerArgs(seq, dir.File("py.seq64"), 2)), 0);
    ASSERT_EQ(tlv_test::RunProgram(PackerArgs(rozu, dir.File("py.rozu"), 1)), 0);
    const auto mine = tlv_test::ReadFileBytes(dir.File("a.seq64"));
    // With 5 components: 4 version, 1 stepChance, 25 for min, max and chance, 14 for chordChance
    // to varyChanceAll, 20 for vary and varyChance, 1 riffApply, 11 for the repeat fields and 1
    // normTies make 77.
    EXPECT_EQ(mine.size(), 77u);
    EXPECT_EQ(mine, tlv_test::ReadFileBytes(dir.File("py.seq64")));
    const auto mineRozu = tlv_test::ReadFileBytes(dir.File("a.rozu"));
    // With 7 components the same sum is 4 + 1 + 35 + 14 + 28 + 1, then 1 for joinChance and 15 for
    // the repeat fields, which makes 99.
    EXPECT_EQ(mineRozu.size(), 99u);
    EXPECT_EQ(mineRozu, tlv_test::ReadFileBytes(dir.File("py.rozu")));

    // Read back into a default record and written again: the same bytes.
    Seq64ComposeSettings back;
    // The defaults differ from the Distinct values, so a stored field that the reader skips shows
    // up in the comparison. The default joinChance of 0 also matches what Distinct gives a Seq64
    // record.
    Seq64ComposeDefaults(back);
    ASSERT_TRUE(Seq64PresetRead(back, dir.File("a.seq64")));
    EXPECT_EQ(back, seq);
    RozuComposeSettings backRozu;
    RozuComposeDefaults(backRozu);
    ASSERT_TRUE(RozuPresetRead(backRozu, dir.File("a.rozu")));
    EXPECT_EQ(backRozu, rozu);
    EXPECT_EQ(Seq64PresetBytes(back), mine);
    EXPECT_EQ(RozuPresetBytes(backRozu), mineRozu);
}

TEST(ComposePresets, DefaultsArePinned)
{
    Seq64ComposeSettings s;
    // Filling the record with a pattern first exposes a field that the defaults forget to set: a
    // missed chance would read 165 and a missed min -23131, where zeroed memory could pass for a
    // real default of 0.
    std::memset(&s, 0xa5, sizeof s);
    Seq64ComposeDefaults(s);
    const struct {
        int c, chance, min, max, vary, varyChance;
    } seqRows[] = {{0, 100, 0, 12, 15, 25},
                   {1, 100, 400, 600, 15, 25},
                   {2, 100, 30, 70, 15, 25},
                   {3, 100, 30, 70, 15, 25},
                   {4, 100, 450, 690, 8, 25}};
    // The component number is streamed into each message, because the line of a failed check does
    // not tell which row it came from.
    for (const auto& r : seqRows) {
        EXPECT_EQ(s.chance[r.c], r.chance) << r.c;
        EXPECT_EQ(s.min[r.c], r.min) << r.c;
        EXPECT_EQ(s.max[r.c], r.max) << r.c;
        EXPECT_EQ(s.vary[r.c], r.vary) << r.c;
        EXPECT_EQ(s.varyChance[r.c], r.varyChance) << r.c;
        EXPECT_EQ(s.repeatChance[r.c], 0) << r.c;
    }
    RozuComposeSettings z;
    std::memset(&z, 0xa5, sizeof z);
    RozuComposeDefaults(z);
    const struct {
        int c, min, max;
    } rozuRows[] = {{0, -24, 24}, {1, 0, 12}, {2, -10, 10}, {3, 0, 100}, {4, -10, 10}, {5, -10, 10}, {6, -10, 10}};
    for (const auto& r : rozuRows) {
        EXPECT_EQ(z.chance[r.c], 100) << r.c;
        EXPECT_EQ(z.min[r.c], r.min) << r.c;
        EXPECT_EQ(z.max[r.c], r.max) << r.c;
        EXPECT_EQ(z.vary[r.c], 15) << r.c;
        EXPECT_EQ(z.varyChance[r.c], 0) << r.c;
        EXPECT_EQ(z.repeatChance[r.c], 0) << r.c;
    }
    // The scalar fields, Seq64 then Rozu.
    const struct {
        // Both records' values are widened to int here, so one loop can check fields of different
        // types and a failure prints a number and the field's name. joinChance is the one row
        // where the two defaults differ, 0 against 10.
        const char* Name;
        int Seq, Rozu, SeqWant, RozuWant;
    } rows[] = {
        {"minRiffLen", s.minRiffLen, z.minRiffLen, 4, 4},
        {"maxRiffLen", s.maxRiffLen, z.maxRiffLen, 4, 4},
        {"minRiffs", s.minRiffs, z.minRiffs, 1, 1},
        {"maxRiffs", s.maxRiffs, z.maxRiffs, 1, 1},
        {"riffType", s.riffType, z.riffType, 0, 0},
        {"riffOrder", s.riffOrder, z.riffOrder, 0, 0},
        {"riffApply", s.riffApply, z.riffApply, 0, 0},
        {"misses", s.misses, z.misses, 0, 0},
        {"stepChance", s.stepChance, z.stepChance, 100, 100},
        {"varyChanceAll", s.varyChanceAll, z.varyChanceAll, 100, 100},
        {"chordChance", s.chordChance, z.chordChance, 0, 0},
        {"repeatAll", s.repeatAll, z.repeatAll, 0, 0},
        {"alterStrength", s.alterStrength, z.alterStrength, 0, 0},
        {"tieChance", s.tieChance, z.tieChance, 10, 10},
        {"offChance", s.offChance, z.offChance, 10, 10},
        {"joinChance", s.joinChance, z.joinChance, 0, 10},
        {"normTies", s.normTies, z.normTies, 0, 0},
        {"chord", s.chord, z.chord, 0, 0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.Seq, r.SeqWant) << r.Name;
        EXPECT_EQ(r.Rozu, r.RozuWant) << r.Name;
    }
}

// Builds old files from current ones by lowering the version and cutting the tail. That works
// because each version only appended fields: 65 bytes end after riffApply, 11 more hold repeatAll
// and the five repeatChance values, and one more holds normTies.
TEST(ComposePresets, OldVersionsLoadWithTheMissingFieldsZero)
{
    const auto seq = Distinct<kSeq64Components>();
    const auto rozu = Distinct<kRozuComponents>();
    const struct {
        int Version;
        size_t Size;
        bool Repeat, Norm;
    } seqRows[] = {{0, 65, false, false}, {1, 76, true, false}, {2, 77, true, true}};
    for (const auto& r : seqRows) {
        auto bytes = Seq64PresetBytes(seq);
        // The version is a little-endian word and these numbers are small, so changing its first
        // byte is enough.
        bytes[0] = uint8_t(r.Version);
        bytes.resize(r.Size);
        // The target starts with nonzero values in the fields that old files lack. A zero
        // afterwards proves that the parser cleared them and did not just leave them alone.
        Seq64ComposeSettings got = Distinct<kSeq64Components>();
        ASSERT_TRUE(Seq64PresetParse(got, bytes)) << r.Version;
        EXPECT_EQ(got.repeatAll, r.Repeat ? seq.repeatAll : 0) << r.Version;
        // Index 4 is the last component, so this also shows that the array was read to its end.
        EXPECT_EQ(got.repeatChance[4], r.Repeat ? seq.repeatChance[4] : 0) << r.Version;
        EXPECT_EQ(got.normTies, r.Norm ? seq.normTies : 0) << r.Version;
        // riffApply is the last field of a version-0 file, so its value shows that the shared part
        // was read at the right offsets.
        EXPECT_EQ(got.riffApply, seq.riffApply) << r.Version;
    }
    auto old = RozuPresetBytes(rozu);
    old[0] = 0;
    // Unlike normTies, joinChance already belongs to version 0: 83 shared bytes plus this one make
    // 84, and the repeat fields after it are cut away.
    old.resize(84);
    old.push_back(0x55); // a version-0 file ignores what follows joinChance
    RozuComposeSettings got = rozu;
    ASSERT_TRUE(RozuPresetParse(got, old));
    EXPECT_EQ(got.repeatAll, 0);
    EXPECT_EQ(got.repeatChance[6], 0);
    EXPECT_EQ(got.joinChance, rozu.joinChance);
}

// A refused preset must leave the caller's record exactly as it was. Each case starts from a copy
// of the defaults and compares the whole record afterwards, while the file holds other values, so
// a partial load would show.
TEST(ComposePresets, UnknownVersionsAndShortFilesLeaveTheRecordAlone)
{
    tlv_test::TempDir dir;
    Seq64ComposeSettings seq;
    Seq64ComposeDefaults(seq);
    RozuComposeSettings rozu;
    RozuComposeDefaults(rozu);
    const auto seqBytes = Seq64PresetBytes(Distinct<kSeq64Components>());
    const auto rozuBytes = RozuPresetBytes(Distinct<kRozuComponents>());
    for (int32_t version : {3, -1}) {
        auto b = seqBytes;
        // For 3 only the low byte changes. For -1 the first and last bytes become 0xff, which
        // gives a negative word, so a check against the highest version alone would let it
        // through.
        b[0] = uint8_t(version), b[3] = version < 0 ? 0xff : 0;
        tlv_test::WriteFileBytes(dir.File("v.seq64"), b);
        Seq64ComposeSettings s = seq;
        EXPECT_FALSE(Seq64PresetRead(s, dir.File("v.seq64"))) << version;
        EXPECT_EQ(s, seq);
    }
    auto b = rozuBytes;
    // One above the version that the writer emits, with the length unchanged, so only the version
    // can be the reason for the refusal.
    b[0] = 2;
    RozuComposeSettings z = rozu;
    EXPECT_FALSE(RozuPresetParse(z, b));
    EXPECT_EQ(z, rozu);
    // Every cut point, and every flipped byte of the version word, changes nothing or all.
    for (size_t cut = 0; cut < seqBytes.size(); ++cut) {
        Seq64ComposeSettings s = seq;
        // The cuts include the empty file and the lengths 65 and 76, which would be complete for
        // versions 0 and 1. They fail too, because the version word still says 2 and the length
        // has to match that.
        EXPECT_FALSE(Seq64PresetParse(s, std::span(seqBytes).first(cut))) << cut;
        EXPECT_EQ(s, seq) << cut;
    }
    for (size_t cut = 0; cut < rozuBytes.size(); ++cut) {
        RozuComposeSettings s = rozu;
        // A cut version-1 file is as long as a version-0 one only at 84 bytes, still version 1.
        EXPECT_FALSE(RozuPresetParse(s, std::span(rozuBytes).first(cut))) << cut;
        EXPECT_EQ(s, rozu) << cut;
    }
    // A file that cannot be opened follows the same rule as a damaged one: false, and no change to
    // the record.
    Seq64ComposeSettings s = seq;
    EXPECT_FALSE(Seq64PresetRead(s, dir.File("missing.seq64")));
    EXPECT_EQ(s, seq);
}

// Damage inside a field's value can still give a readable preset, so success is allowed. What must
// not happen is a refusal that has already changed part of the record.
TEST(ComposePresets, DamagedFilesAreRefusedWholeOrReadWhole)
{
    tlv_test::TempDir dir;
    const std::string copy = dir.File("damaged");
    Seq64ComposeSettings seq;
    Seq64ComposeDefaults(seq);
    tlv_test::FuzzInChild(Seq64PresetBytes(Distinct<kSeq64Components>()), 11, tlv_test::FuzzRounds(300),
                          [&](const auto& bytes) {
                              // Going through a real file exercises the reading as well as the
                              // parsing. The same path is overwritten in every round.
                              tlv_test::WriteFileBytes(copy, bytes);
                              Seq64ComposeSettings s = seq;
                              const bool ok = Seq64PresetRead(s, copy);
                              return ok || s == seq;
                          });
    RozuComposeSettings rozu;
    RozuComposeDefaults(rozu);
    tlv_test::FuzzInChild(RozuPresetBytes(Distinct<kRozuComponents>()), 12, tlv_test::FuzzRounds(300),
                          [&](const auto& bytes) {
                              tlv_test::WriteFileBytes(copy, bytes);
                              // A fresh copy each round keeps a preset accepted earlier from being
                              // mistaken for a change made by a later refusal.
                              RozuComposeSettings s = rozu;
                              const bool ok = RozuPresetRead(s, copy);
                              return ok || s == rozu;
                          });
}

} // namespace

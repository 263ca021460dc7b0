/*
 * Covers what a program holds beside its parameters: modulation and voice envelopes, value maps
 * and texts. WriteProgramBlock and ReadProgramBlock move a ProgramData to and from a tagged block,
 * and a card puts such blocks into its chunks for programs that have a name. ModEnv, Map and
 * VoiceEnv make an entry when passed true and otherwise return null for one that is not there, so
 * the tests use null to mean absent.
 */
#include <gtest/gtest.h>

#include "scripted_user_interface.h"

#include <cstring>
#include <sstream>
#include <vector>

#include "cards/zrp/zrp_program_data.h"
#include "dsp/mp_envelope_data.h"
#include "dsp/value_maps.h"
#include "foundation/streams.h"
#include "fuzz_files.h"
#include "require_tools.h"
#include "test_files.h"

namespace {

using namespace zrp;

// Takes the whole stream whatever its position. The braces hold two pointers, which cannot convert
// to bytes, so they select the vector's range constructor.
std::vector<uint8_t> Bytes(TMemoryStream& S) { return {S.Memory(), S.Memory() + S.Size()}; }

std::vector<uint8_t> Block(ProgramData& D, bool Extended = true, bool Voice = true)
{
    TMemoryStream s;
    WriteProgramBlock(s, D, Extended, Voice);
    return Bytes(s);
}

// Shapes, maps, texts and voice envelopes, each away from its default, plus default ones.
void Fill(ProgramData& D)
{
    D.ModEnv(2, true)->SetLFOSpeed(0.5f);
    D.ModEnv(29, true)->SetCaption("wobble");
    D.ModEnv(7, true); // default: not written
    D.Map(5, true)->Values[3] = 0.7f;
    D.Map(0, true);                        // default
    D.Map(1, true)->SetInterpolated(true); // the reading mode alone
    D.Texts[0] = "lead";
    // Longer than 255, so a length kept in a single byte would not survive the round trip.
    D.Texts[4] = std::string(300, 'x');
    D.VoiceEnv(14, true)->SetLFOPhase(0.25f);
}

TEST(ZrpProgramData, BlockRoundTripIsByteExact)
{
    ProgramData a;
    Fill(a);
    const std::vector<uint8_t> first = Block(a);
    ProgramData b;
    TMemoryStream in(first);
    EXPECT_EQ(ReadProgramBlock(in, b), int64_t(first.size()));
    // Writing again compares the complete block, including what the single checks below do not
    // name.
    EXPECT_EQ(Block(b), first);
    EXPECT_FLOAT_EQ(b.ModEnv(2)->LFOSpeed, 0.5f);
    EXPECT_FLOAT_EQ(b.Map(5)->Values[3], 0.7f);
    ASSERT_NE(b.Map(1), nullptr);
    EXPECT_TRUE(b.Map(1)->Interpolated);
    EXPECT_EQ(b.Texts[4], std::string(300, 'x'));
    EXPECT_EQ(b.ModEnv(7), nullptr); // defaults were not written
    EXPECT_EQ(b.Map(0), nullptr);
    EXPECT_NE(b.VoiceEnv(14), nullptr);
}

TEST(ZrpProgramData, DefaultsAndAbsentGroupsWriteNothing)
{
    ProgramData d;
    d.ModEnv(3, true);
    d.Map(1, true);
    // tag, version, flag, three zero counts, voice flag, zero count
    const std::vector<uint8_t> empty = Block(d);
    // 24 bytes: envelope 3 and map 1 exist, but both still have their default values, so their
    // lists are written with a count of zero.
    EXPECT_EQ(empty.size(), 4u + 2 + 1 + 12 + 1 + 4);
    EXPECT_EQ(Block(d, false, false).size(), 4u + 2 + 1 + 1);

    // Data from a card without voice envelopes leaves the reader's voice envelopes alone.
    ProgramData source, target;
    Fill(source);
    target.VoiceEnv(1, true)->SetCaption("kept");
    // The source has voice envelope 14, but the block is written without that group, so it must
    // not turn up in the target.
    const std::vector<uint8_t> block = Block(source, true, false);
    TMemoryStream in(block);
    ReadProgramBlock(in, target);
    EXPECT_EQ(target.VoiceEnv(1)->Caption, "kept");
    EXPECT_EQ(target.VoiceEnv(14), nullptr);
    EXPECT_EQ(target.Texts[0], "lead");
}

TEST(ZrpProgramData, CopyIsDeepAndFreesWhatTheSourceLacks)
{
    ProgramData from, to;
    Fill(from);
    to.ModEnv(11, true)->SetCaption("extra");
    to.Map(19, true);
    to.Texts[5] = "old";
    // Makes the target match the source: entries the source lacks are removed, and those it has
    // are copied into objects of the target's own.
    to.CopyFrom(from, true, true);
    EXPECT_EQ(to.ModEnv(11), nullptr);
    EXPECT_EQ(to.Map(19), nullptr);
    EXPECT_EQ(to.Texts[5], "");
    EXPECT_EQ(to.Texts[0], "lead");
    ASSERT_NE(to.ModEnv(2), nullptr);
    EXPECT_NE(to.ModEnv(2), from.ModEnv(2));
    // Edits the source after the copy; if both shared an object, the change would show in the
    // target.
    from.ModEnv(2)->SetLFOSpeed(0.9f);
    from.Map(5)->Values[3] = 0.1f;
    EXPECT_FLOAT_EQ(to.ModEnv(2)->LFOSpeed, 0.5f);
    EXPECT_FLOAT_EQ(to.Map(5)->Values[3], 0.7f);

    // Without the groups nothing moves.
    ProgramData plain;
    plain.CopyFrom(from, false, false);
    EXPECT_EQ(plain.ModEnv(2), nullptr);
    EXPECT_EQ(plain.VoiceEnv(14), nullptr);
    plain.Clear(true, true);
    to.Clear(true, false);
    EXPECT_EQ(to.ModEnv(2), nullptr);
    EXPECT_EQ(to.Texts[0], "");
    EXPECT_NE(to.VoiceEnv(14), nullptr);
}

TEST(ZrpProgramData, WithoutTheTagNothingIsRead)
{
    ProgramData d;
    TMemoryStream in(std::vector<uint8_t>{'G', 'F', 'X', 'i', 1, 0});
    EXPECT_EQ(ReadProgramBlock(in, d), 0);
    // The position has not moved, so a caller can go on to read the same bytes as something else.
    EXPECT_EQ(in.Position(), 0);
}

// Entries with indexes outside their lists, framed by python around shapes and a map this
// program wrote: they are read past, their neighbours land, and the stream stays aligned.
TEST(ZrpProgramData, OutOfRangeEntriesAreSkipped)
{
    TLV_NEED_TOOLS(tlv_test::kSystemPython);
    tlv_test::TempDir dir;
    {
        TMPEnvelopeData e;
        e.SetCaption("env");
        TMemoryStream s;
        e.SaveToStream(s);
        tlv_test::WriteFileText(dir.File("env.bin"), std::string(s.Memory(), s.Memory() + s.Size()));
        TSignedValueMap m;
        m.Values[0] = 0.5f;
        TMemoryStream t;
        m.WriteToStream(t);
        tlv_test::WriteFileText(dir.File("map.bin"), std::string(t.Memory(), t.Memory() + t.Size()));
    }
    // The script frames the block by hand, little-endian and without padding: tag, 16-bit version,
    // flag, then the lists, each with a 32-bit count. Envelopes and maps follow their index
    // without a length, so a reader has to parse even an entry it drops to find the next one. Of
    // envelopes -1, 30 and 4 only 4 is in range, of maps 20, 6 and -5 only 6, of texts 6, 2 and -1
    // only 2, and of voice envelopes 15 and 0 only 0.
    const char* script = R"(
import struct, sys
d = sys.argv[1]
env = open(d + '/env.bin', 'rb').read()
mp = open(d + '/map.bin', 'rb').read()
i32 = lambda v: struct.pack('<i', v)
b = b'GZrP' + struct.pack('<h', 1) + b'\x01'
b += i32(3) + i32(-1) + env + i32(30) + env + i32(4) + env
b += i32(3) + i32(20) + mp + i32(6) + mp + i32(-5) + mp
txt = lambda slot, s: struct.pack('<h', slot) + i32(len(s)) + s
b += i32(3) + txt(6, b'lost') + txt(2, b'kept') + txt(-1, b'lost')
b += b'\x01' + i32(2) + i32(15) + env + i32(0) + env
b += b'TAIL'
open(d + '/block.bin', 'wb').write(b)
)";
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", script, dir.Path()}), 0);
    const std::string raw = tlv_test::ReadFileText(dir.File("block.bin"));
    TMemoryStream in(std::vector<uint8_t>(raw.begin(), raw.end()));
    ProgramData d;
    ASSERT_GT(ReadProgramBlock(in, d), 0);
    std::string tail(4, ' ');
    // These four bytes come right behind the block, so they read as TAIL only if reading stopped
    // exactly at its end.
    in.ReadBuffer(tail.data(), 4);
    EXPECT_EQ(tail, "TAIL");
    for (int32_t i = 0; i < kModEnvCount; ++i)
        EXPECT_EQ(d.ModEnv(i) != nullptr, i == 4) << i;
    EXPECT_EQ(d.ModEnv(4)->Caption, "env");
    for (int32_t i = 0; i < kValueMapCount; ++i)
        EXPECT_EQ(d.Map(i) != nullptr, i == 6) << i;
    EXPECT_FLOAT_EQ(d.Map(6)->Values[0], 0.5f);
    EXPECT_EQ(d.Texts, (std::array<std::string, kTextSlots>{"", "", "kept", "", "", ""}));
    for (int32_t i = 0; i < kVoiceEnvCount; ++i)
        EXPECT_EQ(d.VoiceEnv(i) != nullptr, i == 0) << i;
}

TEST(ZrpProgramData, DamagedBlocksLeaveTheDataAsItWas)
{
    ProgramData source;
    Fill(source);
    const std::vector<uint8_t> good = Block(source);
    // Every truncation: an error, nothing changed, the position back at the block.
    for (size_t n = 5; n < good.size(); ++n) {
        ProgramData d;
        d.Texts[1] = "before";
        TMemoryStream in(std::vector<uint8_t>(good.begin(), good.begin() + int64_t(n)));
        EXPECT_THROW(ReadProgramBlock(in, d), EStreamError) << n;
        EXPECT_EQ(in.Position(), 0) << n;
        // In the longest cuts envelope 2 and the first text are complete in the input. They stay
        // absent only if the reader takes its results over after the whole block has been read.
        EXPECT_EQ(d.ModEnv(2), nullptr) << n;
        EXPECT_EQ(d.Texts[0], "") << n;
        EXPECT_EQ(d.Texts[1], "before") << n;
    }
    // The callback tells whether the outcome is acceptable. Changed bytes may still read as a
    // block, but after an EStreamError envelope 2 and text 0, which Fill sets, must both be
    // absent.
    tlv_test::FuzzInChild(good, 661, tlv_test::FuzzRounds(300), [](const std::vector<uint8_t>& bytes) {
        ProgramData d;
        TMemoryStream in(bytes);
        try {
            ReadProgramBlock(in, d);
        } catch (const EStreamError&) {
            return d.ModEnv(2) == nullptr && d.Texts[0].empty();
        }
        return true;
    });
}

} // namespace

#include <algorithm>

#include "cards/zrp/zrp_test_card.h"

namespace {

// The test placement with the extended modulation group behind it.
class ExtendedCard : public TRizudUdivZRPSynth<TDSPPLuginX> {
public:
    // Place runs twice: first on a throwaway map, to learn the count that SetParameterCount needs,
    // and then on the card's own Roles. BuildZRPParamMap comes after both steps.
    ExtendedCard()
    {
        EffectName = "ZRP Extended Test";
        Kind = cards::kKindInstrument;
        SetUniqueId('z', 'E', 'x', '1');
        OldMaxVoices = 32;
        RoleMap probe;
        SetParameterCount(Place(probe));
        Place(Roles);
        BuildZRPParamMap();
    }
    static int32_t Place(RoleMap& M)
    {
        int32_t p = PlaceTestCardRoles(M, 1);
        // One run covers the envelopes and the maps, so the value map roles have to follow the
        // envelope roles directly.
        p = M.PlaceRun(kRoleModEnvs, kModEnvCount * kEnvRoles + 2 * kValueMapCount, p);
        M.SetGroup(Group::ExtendedMod, true);
        M.Build(p);
        return p;
    }
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override { return std::make_unique<TZRPVoice<>>(); }
};

// Searches the raw bytes for the tag without parsing the chunk, so it tells that a block is there
// but not whose it is.
bool HasBlock(TMemoryStream& S)
{
    const std::string tag = kProgramBlockTag;
    return std::search(S.Memory(), S.Memory() + S.Size(), tag.begin(), tag.end()) != S.Memory() + S.Size();
}

TEST(ZrpProgramData, ProgramChunksCarryTheBlockOfNamedPrograms)
{
    ExtendedCard a;
    a.Initialize();
    a.ProgramExtras(0)->ModEnv(4, true)->SetCaption("swell");
    a.ProgramExtras(0)->Texts[2] = "notes";

    TMemoryStream unnamed;
    // True writes a single program, here the current one; false, used further down, writes the
    // whole card.
    a.WriteChunk(unnamed, true);
    EXPECT_FALSE(HasBlock(unnamed)); // no name, no block

    a.SetProgramName(0, "  Pad  ");
    TMemoryStream named;
    a.WriteChunk(named, true);
    EXPECT_TRUE(HasBlock(named));

    ExtendedCard b;
    b.Initialize();
    b.ProgramExtras(0)->Texts[5] = "replaced";
    unnamed.SetPosition(0);
    ASSERT_GT(b.ReadChunk(unnamed, unnamed.Size(), true), 0);
    EXPECT_EQ(b.ProgramExtras(0)->ModEnv(4), nullptr);
    named.SetPosition(0);
    EXPECT_EQ(b.ReadChunk(named, named.Size(), true), named.Size());
    ASSERT_NE(b.ProgramExtras(0)->ModEnv(4), nullptr);
    EXPECT_EQ(b.ProgramExtras(0)->ModEnv(4)->Caption, "swell");
    EXPECT_EQ(b.ProgramExtras(0)->Texts[2], "notes");
    EXPECT_EQ(b.ProgramExtras(0)->Texts[5], ""); // the program read in replaces all of it

    // The whole card's chunk (what songs and racks store) keeps every named program's block,
    // and its reader still finds every program behind them.
    a.SetProgramName(1, "Second");
    a.ProgramExtras(1)->ModEnv(7, true)->SetCaption("rise");
    TMemoryStream bank;
    a.WriteChunk(bank, false);
    EXPECT_TRUE(HasBlock(bank));
    bank.SetPosition(0);
    ExtendedCard c;
    c.Initialize();
    EXPECT_EQ(c.ReadChunk(bank, bank.Size(), false), bank.Size());
    EXPECT_EQ(c.GetProgramName(1), "Second");
    ASSERT_NE(c.ProgramExtras(0)->ModEnv(4), nullptr);
    EXPECT_EQ(c.ProgramExtras(0)->ModEnv(4)->Caption, "swell");
    EXPECT_EQ(c.ProgramExtras(0)->Texts[2], "notes");
    ASSERT_NE(c.ProgramExtras(1)->ModEnv(7), nullptr);
    EXPECT_EQ(c.ProgramExtras(1)->ModEnv(7)->Caption, "rise");

    // Cut inside program 1's block (past its tag): nothing of the chunk is taken, not even
    // program 0's block.
    std::vector<uint8_t> bytes(size_t(bank.Size()));
    std::memcpy(bytes.data(), bank.Memory(), bytes.size());
    const std::string tag = "GZrP";
    auto first = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
    auto second = std::search(first + 1, bytes.end(), tag.begin(), tag.end());
    ASSERT_NE(second, bytes.end());
    // With k = 4 just the tag of program 1 is kept, with k = 39 another 35 bytes. Program 0's
    // block is complete in every cut, so the checks show that it is held back until the rest has
    // been read.
    for (ptrdiff_t k = ptrdiff_t(tag.size()); k < 40; ++k) {
        TMemoryStream cutStream(std::vector<uint8_t>(bytes.begin(), second + k));
        ExtendedCard d;
        d.Initialize();
        d.ProgramExtras(0)->Texts[2] = "before";
        // A cut block makes ReadChunk return 0; unlike ReadProgramBlock it does not pass the
        // stream error on to the caller.
        EXPECT_EQ(d.ReadChunk(cutStream, cutStream.Size(), false), 0) << k;
        EXPECT_EQ(d.ProgramExtras(0)->Texts[2], "before") << k;
        EXPECT_EQ(d.ProgramExtras(0)->ModEnv(4), nullptr) << k;
    }
}

TEST(ZrpProgramData, CardCopiesAProgramWithItsData)
{
    ExtendedCard card;
    card.Initialize();
    card.ProgramExtras(3)->Map(1, true)->Values[0] = 0.25f;
    card.ProgramExtras(5)->ModEnv(9, true);
    // The current program is the source of the copy, and the target becomes current afterwards.
    card.SetProgram(3);
    ASSERT_TRUE(card.CopyProgramWithData(5));
    EXPECT_EQ(card.CurrentProgram, 5);
    ASSERT_NE(card.ProgramExtras(5)->Map(1), nullptr);
    EXPECT_NE(card.ProgramExtras(5)->Map(1), card.ProgramExtras(3)->Map(1));
    EXPECT_FLOAT_EQ(card.ProgramExtras(5)->Map(1)->Values[0], 0.25f);
    EXPECT_EQ(card.ProgramExtras(5)->ModEnv(9), nullptr);
    card.ClearProgramExtras(5);
    EXPECT_EQ(card.ProgramExtras(5)->Map(1), nullptr);
    EXPECT_EQ(card.ProgramExtras(200), nullptr);

    // The card window's "Copy Preset To Index" asks where and takes the data along as well.
    card.SetProgram(3);
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectAskText("Where", true, "7");
    // An index of -1 makes the card ask for the target, so the scripted interface has to be set up
    // before this call to answer 7.
    ASSERT_TRUE(card.CopyProgram(-1));
    EXPECT_EQ(card.CurrentProgram, 7);
    ASSERT_NE(card.ProgramExtras(7)->Map(1), nullptr);
    EXPECT_FLOAT_EQ(card.ProgramExtras(7)->Map(1)->Values[0], 0.25f);
}

} // namespace

// The Universal card's drawn data and its stored blocks: the oscillator block, the program
// block after a program's chunk and the state block after the card state; damaged blocks are
// refused whole; older programs are brought up to date.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cards/pam/pam_state.h"
#include "dsp/mp_envelope_data.h"
#include "dsp/picture_source.h"
#include "dsp/value_maps.h"
#include "foundation/application.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "fuzz_files.h"
#include "sampler/sampler.h"
#include "sampler/sampler_banks.h"
#include "scripted_user_interface.h"
#include "param_pins.h"
#include "test_files.h"
#include "support/universal_card.h"

using namespace pam;

namespace {

using pam_test::GlobalSamplerScope;

using pam_test::MakeCard;

std::vector<uint8_t> Bytes(TMemoryStream& m) { return m.Bytes(); }

// Damaged slots ask the user; the fuzzed reads are not scripted.
struct QuietUserInterface {
    // Members are initialised in this order, so the interface exists before its address is
    // installed. The destructor body runs before the members are destroyed, so the previous
    // interface is back before this one goes.
    plat::HeadlessUserInterface quiet;
    plat::UserInterface* previous = plat::InstallUserInterface(&quiet);
    ~QuietUserInterface() { plat::InstallUserInterface(previous); }
};

// Draws something into the slots so that they are not in their default state.
void Draw(TPAMState& s, int32_t Program, int32_t Osc)
{
    // The ASSERT macros need a function that returns void, and a failure leaves only Draw, not the
    // test that called it.
    for (int32_t slot : {0, 7, 18, 20, 22}) {
        TMPEnvelopeData* e = s.GetEnvelope(Program, Osc, slot, true);
        ASSERT_NE(e, nullptr);
        // The point differs by slot, from 0.25 and 300 in slot 0 to 0.47 and 322 in slot 22, so
        // objects read into the wrong slot would change the bytes. An object still in its default
        // state would not be written at all.
        e->AddPoint(0.25f + 0.01f * float(slot), 300.0f + float(slot));
        ASSERT_FALSE(e->IsDefault()) << slot;
    }
    for (int32_t slot : {0, 3}) {
        TValueMap* m = s.GetValueMap(Program, Osc, slot, true);
        ASSERT_NE(m, nullptr);
        m->Values[size_t(10 + slot)] = 0.375f;
        ASSERT_FALSE(m->IsDefault()) << slot;
    }
}

struct PamStateTest : testing::Test {
    // The order matters: the card is made after the global scope, and the state is built on the
    // finished card. Destruction runs the other way round.
    GlobalSamplerScope global;
    std::unique_ptr<TPAMSynth> card = MakeCard();
    TPAMState state{*card};

    // The written bytes also serve as a fingerprint: tests compare them before and after a call to
    // see whether the oscillator changed.
    std::vector<uint8_t> OscBytes(TPAMState& s, int32_t Program, int32_t Osc)
    {
        TMemoryStream m;
        s.WriteOscData(Program, Osc, m);
        return Bytes(m);
    }
    std::vector<uint8_t> ProgramBytes(TPAMState& s, int32_t Program)
    {
        TMemoryStream m;
        s.WriteProgramBlock(Program, m);
        return Bytes(m);
    }
    std::vector<uint8_t> StateBytes(TPAMState& s)
    {
        TMemoryStream m;
        s.WriteStateBlock(m);
        return Bytes(m);
    }
};

TEST_F(PamStateTest, OscillatorBlockRoundTripsByteExactAndReplacesTheOscillatorsObjects)
{
    Draw(state, 0, 2);
    const std::vector<uint8_t> written = OscBytes(state, 0, 2);
    // Another program and oscillator, holding an object the block does not have.
    state.GetEnvelope(5, 6, 4, true)->AddPoint(0.5f, 100.0f);
    TMemoryStream in(written);
    // A successful read returns the number of bytes it used, here the whole block.
    EXPECT_EQ(state.ReadOscData(5, 6, in), int64_t(written.size()));
    EXPECT_EQ(state.Envelope(5, 6, 4), nullptr);
    // The slot decides the class that is created: 20 holds a wave, while value maps 0 and 3 hold
    // harmonics and unsigned values. A plain base object would pass a null check but fail these
    // casts.
    EXPECT_NE(dynamic_cast<TMPOscWaveData*>(state.Envelope(5, 6, 20)), nullptr);
    EXPECT_NE(dynamic_cast<THarmonicsValueMap*>(state.ValueMap(5, 6, 0)), nullptr);
    EXPECT_NE(dynamic_cast<TUnsignedValueMap*>(state.ValueMap(5, 6, 3)), nullptr);
    EXPECT_EQ(OscBytes(state, 5, 6), written);
    // The card's links, from which new voices take their objects, follow.
    EXPECT_EQ(card->ProgramEnvelopes[size_t((5 * kOscCount + 6) * kOscEnvCount + 20)], state.Envelope(5, 6, 20));
    // The links lie in one flat list, by program, then oscillator, then slot. With eight
    // oscillators, program 5 and oscillator 6 make row 5 * 8 + 6 = 46. The link of the removed
    // slot must be cleared, or a new voice would take a deleted object.
    EXPECT_EQ(card->ProgramEnvelopes[size_t((5 * kOscCount + 6) * kOscEnvCount + 4)], nullptr);
}

TEST_F(PamStateTest, AllDefaultOscillatorWritesCountsZeroAndLoadingItEmptiesEverySlot)
{
    // These objects exist but hold nothing drawn, so the writer has to count them as absent.
    state.GetEnvelope(0, 1, 3, true);
    state.GetValueMap(0, 1, 2, true);
    const std::vector<uint8_t> written = OscBytes(state, 0, 1);
    // Fourteen bytes: a four-byte tag, a two-byte version, and two four-byte counts of zero, for
    // envelopes and value maps.
    const std::vector<uint8_t> expected = {'o', 's', 'C', 'd', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(written, expected);

    // The target starts with drawn objects, so the empty slots found below are the work of the
    // read.
    Draw(state, 0, 4);
    TMemoryStream in(written);
    EXPECT_EQ(state.ReadOscData(0, 4, in), 14);
    for (int32_t e = 0; e < kOscEnvCount; ++e)
        EXPECT_EQ(state.Envelope(0, 4, e), nullptr) << e;
    for (int32_t m = 0; m < kValueMapSlots; ++m)
        EXPECT_EQ(state.ValueMap(0, 4, m), nullptr) << m;
    // The current program's voices see the empty slots.
    for (int32_t v = 0; v < 2; ++v)
        EXPECT_EQ(card->PAMVoice(v)->Oscs[4].EnvStates[0].Envelope, nullptr);
}

TEST_F(PamStateTest, CurrentProgramsObjectsReachEveryVoiceAndClearingTheProgramDetachesThem)
{
    TMPEnvelopeData* e = state.GetEnvelope(0, 3, 8, true);
    TValueMap* m = state.GetValueMap(0, 3, 1, true);
    for (int32_t v = 0; v < 2; ++v) {
        EXPECT_EQ(card->PAMVoice(v)->Oscs[3].EnvStates[8].Envelope, e);
        EXPECT_EQ(card->PAMVoice(v)->Oscs[3].ValueMaps[1], m);
    }
    // The envelope points at the card's settings for this oscillator and slot rather than holding
    // its own copy, so the address is compared.
    EXPECT_EQ(e->Settings, &card->OscEnvSettings[3][8]);
    card->ProgramTexts[0] = "text";
    state.ClearProgramData(0);
    EXPECT_EQ(state.Envelope(0, 3, 8), nullptr);
    EXPECT_TRUE(card->ProgramTexts[0].empty());
    // The voices hold plain pointers to the program's objects, so clearing must reset them in each
    // voice, or they would point at freed memory.
    for (int32_t v = 0; v < 2; ++v) {
        EXPECT_EQ(card->PAMVoice(v)->Oscs[3].EnvStates[8].Envelope, nullptr);
        EXPECT_EQ(card->PAMVoice(v)->Oscs[3].ValueMaps[1], nullptr);
    }
}

TEST_F(PamStateTest, CopyingAProgramCopiesTextAndObjectsDeepAndFreesWhatTheSourceLacks)
{
    Draw(state, 0, 0);
    card->ProgramTexts[0] = "lead";
    // The target holds an envelope in a slot the source leaves empty; a copy that only added
    // objects would leave it there.
    state.GetEnvelope(9, 0, 5, true);
    state.CopyProgramData(0, 9);
    EXPECT_EQ(card->ProgramTexts[9], "lead");
    EXPECT_EQ(state.Envelope(9, 0, 5), nullptr);
    // This has to stop the test on null: a missing copy also differs from the source's address and
    // would pass the next check.
    ASSERT_NE(state.Envelope(9, 0, 20), nullptr);
    EXPECT_NE(state.Envelope(9, 0, 20), state.Envelope(0, 0, 20));
    // Different addresses with equal bytes are what make the copy deep and complete.
    EXPECT_EQ(OscBytes(state, 9, 0), OscBytes(state, 0, 0));
}

TEST_F(PamStateTest, ACopiedInterpolatedMapPlaysInterpolatedInTheVoices)
{
    // The source sits outside the current program, so the voices can get the map only through the
    // copy below.
    TValueMap& source = *state.GetValueMap(5, 3, 1, true);
    source.Values[10] = 0.0f;
    source.Values[11] = 1.0f;
    source.SetInterpolated(true);
    // Positions from 0 to 1 cover entries 0 to 127, so this one, about 0.0807, lies a quarter of
    // the way from entry 10 to entry 11.
    const float between = 10.25f / 127.0f;
    const float want = source.ValueAtPosition(between);
    ASSERT_NE(want, source.ValueAt(10)); // read between the two, not at the nearer one
    ASSERT_NE(want, source.ValueAt(11));
    state.CopyProgramData(5, card->CurrentProgram);
    for (int32_t v = 0; v < 2; ++v) {
        const TValueMap* played = card->PAMVoice(v)->Oscs[3].ValueMaps[1];
        ASSERT_NE(played, nullptr);
        // The voices must play the copy, not the source map, and the interpolation setting has to
        // travel with the values.
        EXPECT_NE(played, &source);
        EXPECT_FLOAT_EQ(played->ValueAtPosition(between), want);
    }
}

TEST_F(PamStateTest, EnvelopeSlotAboveTwentyTwoIsRefusedWithTheCardsMessage)
{
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Err: Env index to high", mrOk);
    // Slots run from 0 to 22, so 23 is the first one refused. Asking for creation makes no
    // difference: the caller gets null and must check for it.
    EXPECT_EQ(state.GetEnvelope(0, 0, 23, true), nullptr);
}

TEST_F(PamStateTest, ProgramBlockRoundTripsWithEightOscillatorBlocksAndBlankNamesWriteNone)
{
    card->SetProgramName(3, "Bells");
    card->ProgramTexts[3] = "Soft bells\r\nplay low";
    // The first and the last oscillator are drawn, with six empty ones between them that still
    // take their place in the block.
    Draw(state, 3, 0);
    Draw(state, 3, 7);
    const std::vector<uint8_t> written = ProgramBytes(state, 3);
    // This guards the next line, which takes the first four bytes without looking at the size.
    ASSERT_GT(written.size(), 4u);
    EXPECT_EQ(std::string(written.begin(), written.begin() + 4), "PamX");

    // The target needs a name of its own, since a program with a blank name writes no block. The
    // name is not part of the block: programs 3 and 4 are named differently, yet their bytes match
    // below.
    card->SetProgramName(4, "Copy");
    TMemoryStream in(written);
    EXPECT_EQ(state.ReadProgramBlock(4, in), int64_t(written.size()));
    EXPECT_EQ(card->ProgramTexts[4], "Soft bells\r\nplay low");
    EXPECT_EQ(ProgramBytes(state, 4), written);

    // Spaces alone count as blank, and the text set on the next line does not change that.
    card->SetProgramName(5, "   ");
    card->ProgramTexts[5] = "kept out";
    EXPECT_TRUE(ProgramBytes(state, 5).empty());
}

TEST_F(PamStateTest, StateBlockRoundTripsWithPicturesAndTheBankName)
{
    TVORNImage& image = *card->Images[1];
    image.Picture.Bytes = {1, 2, 3, 4, 5};
    image.FileName = "stripes.png";
    image.HasPicture = true;
    image.Embedded = true;
    // The spaces around the name are there to be trimmed; the other card must end up with the bare
    // path.
    card->LoadedBankFile = "  Banks/Organ.lb2 ";
    const std::vector<uint8_t> written = StateBytes(state);

    // A second card starts without the picture and the bank name, so what is found in it came from
    // the block.
    auto other = MakeCard();
    TPAMState otherState(*other);
    TMemoryStream in(written);
    EXPECT_EQ(otherState.ReadStateBlock(in), int64_t(written.size()));
    EXPECT_EQ(other->LoadedBankFile, "Banks/Organ.lb2");
    EXPECT_EQ(other->Images[1]->Picture.Bytes, image.Picture.Bytes);
    // Equal bytes show that the name is trimmed on writing too, because the second card holds only
    // the trimmed form.
    EXPECT_EQ(StateBytes(otherState), written);
    // The change hooks stay the card's.
    EXPECT_TRUE(other->Images[1]->OnBeforeChange);
}

TEST_F(PamStateTest, HandBuiltBlocksReadAndWriteBackByteForByte)
{
    struct Case {
        const char* file;
        std::function<int64_t(TPAMState&, TStream&)> read;
        std::function<std::vector<uint8_t>(PamStateTest&)> write;
    };
    // Without a name the program would write nothing, and the comparison with the fixture would
    // fail.
    card->SetProgramName(2, "Strings");
    const Case cases[] = {
        {"six_empty_images.xchk", [](TPAMState& s, TStream& in) { return s.ReadStateBlock(in); },
         [](PamStateTest& t) { return t.StateBytes(t.state); }},
        {"text_only.pamx", [](TPAMState& s, TStream& in) { return s.ReadProgramBlock(2, in); },
         [](PamStateTest& t) { return t.ProgramBytes(t.state, 2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The fixtures do not come from the writer under test. A change made to reader and writer
        // alike would pass a round trip but fail here.
        const std::vector<uint8_t> fixture = tlv_test::ReadFileBytes(tlv_test::TestDataPath("pam_state/") + c.file);
        ASSERT_FALSE(fixture.empty());
        TMemoryStream in(fixture);
        EXPECT_EQ(c.read(state, in), int64_t(fixture.size()));
        EXPECT_EQ(c.write(*this), fixture);
    }
    // The two cases ran on the same card, so the contents of both blocks can be checked together.
    EXPECT_EQ(card->LoadedBankFile, "Banks/Strings.lb2");
    EXPECT_EQ(card->ProgramTexts[2], "Warm string");
}

TEST_F(PamStateTest, StreamsWithoutTheTagsLoadUnchanged)
{
    Draw(state, 0, 0);
    card->SetProgramName(0, "Mine");
    card->ProgramTexts[0] = "mine";
    card->LoadedBankFile = "mine.lb2";
    const auto program = ProgramBytes(state, 0);
    const auto cardState = StateBytes(state);
    const std::vector<uint8_t> older = {'P', 'g', 'C', 'n', 1, 2, 3, 4, 5, 6};
    TMemoryStream in(older);
    // One stream serves all three readers, which works because a reader that misses its tag
    // returns 0 and puts the position back. The caller can then go on reading from the same place.
    EXPECT_EQ(state.ReadOscData(0, 0, in), 0);
    EXPECT_EQ(state.ReadProgramBlock(0, in), 0);
    EXPECT_EQ(state.ReadStateBlock(in), 0);
    EXPECT_EQ(in.Position(), 0);
    TMemoryStream empty;
    EXPECT_EQ(state.ReadStateBlock(empty), 0);
    EXPECT_EQ(ProgramBytes(state, 0), program);
    EXPECT_EQ(StateBytes(state), cardState);
}

// Fields of a written block set to values that the card never writes.
TEST_F(PamStateTest, BlocksWithCountsOrSlotsBeyondTheirListsAreRefusedWhole)
{
    tlv_test::ScriptedUserInterface ui;
    card->SetProgramName(0, "Mine");
    // The length of this text counts in the offset of the oscillator count below: its last 4
    // stands for the four letters.
    card->ProgramTexts[0] = "mine";
    Draw(state, 0, 0);
    const auto program = ProgramBytes(state, 0);
    const auto cardState = StateBytes(state);
    const auto osc = OscBytes(state, 0, 0);
    // Offsets: the oscillator count of "PamX" follows tag, version, length and text.
    const size_t oscCountAt = 4 + 2 + 4 + 4;
    // Four bytes of tag, two of version and four of count put the first slot number at byte 10.
    const size_t firstEnvSlotAt = 4 + 2 + 4;
    int32_t mapCountAt = -1;
    {
        // The map count follows the last envelope entry: find it by reading the block's layout.
        TMemoryStream m(osc);
        // Byte 6 comes after the tag and the version. Each entry is a slot number followed by
        // envelope data of its own length, so the entries must be read one by one to find where
        // they end.
        m.SetPosition(6);
        const int32_t n = ReadInt32(m);
        for (int32_t k = 0; k < n; ++k) {
            ReadInt32(m);
            TMPEnvelopeData e;
            e.LoadFromStream(m);
        }
        mapCountAt = int32_t(m.Position());
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> base;
        size_t at;
        std::vector<uint8_t> value;
        bool envMessage;
        int kind; // 0 oscillator block, 1 program block, 2 state block
    };
    // Values are stored with the low byte first: ff ff ff 7f is 2147483647, four times ff is -1,
    // and 00 00 00 40 is 1073741824. A huge count must be refused before it is used as a size.
    // Only slot 23 brings up the message; slot -1 is refused without one.
    const Case cases[] = {
        {"oscillator count 7", program, oscCountAt, {7, 0}, false, 1},
        {"oscillator count 9", program, oscCountAt, {9, 0}, false, 1},
        {"picture count 7", cardState, 6, {7, 0, 0, 0}, false, 2},
        {"picture count huge", cardState, 6, {0xff, 0xff, 0xff, 0x7f}, false, 2},
        {"picture count negative", cardState, 6, {0xff, 0xff, 0xff, 0xff}, false, 2},
        {"envelope slot 23", osc, firstEnvSlotAt, {23, 0, 0, 0}, true, 0},
        {"envelope slot -1", osc, firstEnvSlotAt, {0xff, 0xff, 0xff, 0xff}, false, 0},
        {"envelope count huge", osc, 6, {0xff, 0xff, 0xff, 0x7f}, false, 0},
        {"map slot 4", osc, size_t(mapCountAt) + 4, {4, 0, 0, 0}, false, 0},
        {"map count huge", osc, size_t(mapCountAt), {0, 0, 0, 0x40}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = c.base;
        // The bytes are overwritten in place, so the length stays right and only the chosen field
        // is wrong.
        std::memcpy(bytes.data() + c.at, c.value.data(), c.value.size());
        if (c.envMessage) ui.ExpectMessage("Err: Env index to high", mrOk);
        TMemoryStream in(bytes);
        if (c.kind == 0) {
            EXPECT_THROW(state.ReadOscData(0, 0, in), EReadError);
        }
        if (c.kind == 1) {
            EXPECT_THROW(state.ReadProgramBlock(0, in), EReadError);
        }
        if (c.kind == 2) {
            EXPECT_THROW(state.ReadStateBlock(in), EReadError);
        }
        // A refused block leaves the stream where it was and the card as it was, even where the
        // bad field comes after parts that read well.
        EXPECT_EQ(in.Position(), 0);
        EXPECT_EQ(ProgramBytes(state, 0), program);
        EXPECT_EQ(StateBytes(state), cardState);
    }
    // The message for slot 23 must really have been shown; if it had stayed away, this would fail.
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(PamStateTest, EveryTruncationOfTheBlocksIsRefusedAndChangesNothing)
{
    card->SetProgramName(0, "Mine");
    card->ProgramTexts[0] = "mine";
    Draw(state, 0, 3);
    card->LoadedBankFile = "mine.lb2";
    const auto program = ProgramBytes(state, 0);
    const auto cardState = StateBytes(state);
    // The loop covers each length from zero to one byte short of the whole block.
    for (size_t cut = 0; cut < program.size(); ++cut) {
        TMemoryStream in(std::vector<uint8_t>(program.begin(), program.begin() + int64_t(cut)));
        try {
            // Two outcomes are allowed: 0, as for a stream without the tag, or a read error. Any
            // other count would mean that an incomplete block was accepted.
            EXPECT_EQ(state.ReadProgramBlock(0, in), 0) << cut;
        } catch (const EReadError&) {
        }
        // A fatal check, because after the first change the later cuts would be compared with a
        // program that no longer matches.
        ASSERT_EQ(ProgramBytes(state, 0), program) << cut;
    }
    for (size_t cut = 0; cut < cardState.size(); ++cut) {
        TMemoryStream in(std::vector<uint8_t>(cardState.begin(), cardState.begin() + int64_t(cut)));
        try {
            EXPECT_EQ(state.ReadStateBlock(in), 0) << cut;
        } catch (const EReadError&) {
        }
        ASSERT_EQ(StateBytes(state), cardState) << cut;
    }
}

TEST_F(PamStateTest, DamagedBlocksAreReadWholeOrRefusedWithTheCardUnchanged)
{
    // The name is needed here as well: without it both snapshots would be empty and would match
    // whatever the read had done.
    card->SetProgramName(0, "Mine");
    card->ProgramTexts[0] = "mine";
    Draw(state, 0, 1);
    Draw(state, 0, 6);
    card->LoadedBankFile = "mine.lb2";
    const auto program = ProgramBytes(state, 0);
    const auto cardState = StateBytes(state);
    QuietUserInterface quiet;
    tlv_test::FuzzInChild(program, 1207, tlv_test::FuzzRounds(150), [&](const std::vector<uint8_t>& bytes) {
        TMemoryStream in(bytes);
        // The snapshot is taken anew in each round, because damaged bytes that still form a
        // readable block may change the program for good.
        const auto before = ProgramBytes(state, 0);
        try {
            state.ReadProgramBlock(0, in);
            return true;
        } catch (const EReadError&) {
            // A refusal counts as passed only if the program is unchanged and the stream is back
            // at its start. Any other kind of exception is not caught here.
            return ProgramBytes(state, 0) == before && in.Position() == 0;
        }
    });
    tlv_test::FuzzInChild(cardState, 1208, tlv_test::FuzzRounds(150), [&](const std::vector<uint8_t>& bytes) {
        TMemoryStream in(bytes);
        const auto before = StateBytes(state);
        try {
            state.ReadStateBlock(in);
            return true;
        } catch (const EReadError&) {
            return StateBytes(state) == before && in.Position() == 0;
        }
    });
}

TEST_F(PamStateTest, UpgradeFromVersion18MovesTheSequencerAndResetsWhatIsNew)
{
    const int32_t p = 1;
    auto& values = card->Programs[size_t(p)].Values;
    ASSERT_EQ(values.size(), size_t(kParamCount));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = float(i % 97) / 97.0f;
    // The upgrade works in place, so the old values are needed as a copy. They repeat every 97
    // entries, and a move by 40 shows: entry 8140 must change from 89/97 to 49/97, the value of
    // entry 8100.
    const std::vector<float> before = values;
    {
        // Version 27 needs no step, so the values must come through untouched. The inherited
        // upgrade is handed in as a call, which leaves its place among the steps to the function.
        UpgradeUniversalProgram(*card, p, 27, [&] { card->Inherited::UpgradeProgram(p, 27); });
        EXPECT_EQ(values, before);
    }
    UpgradeUniversalProgram(*card, p, 18, [&] { card->Inherited::UpgradeProgram(p, 18); });
    const auto def = [&](int32_t i) { return card->ParamInfo(i).DefaultValue; };
    struct Case {
        int32_t index;
        float expected;
    };
    // The cases sit at the edges: old entries 8047 to 9640 move up by 40, the gap from 8047 to
    // 8086 and the entries from 9681 to 10049 get defaults, and those up to 8046 stay.
    std::vector<Case> cases = {
        {8100 + 40, before[8100]}, {9640, before[9600]}, {9680, before[9640]}, {8086 + 1, before[8047]},
        {8047, def(8047)},         {8086, def(8086)},    {9681, def(9681)},    {10049, def(10049)},
        {8046, before[8046]},      {173, before[173]},
    };
    // Within each oscillator, parameters 324 and 325 are reset while 194 keeps its value.
    for (int32_t o = 0; o < kOscCount; ++o) {
        cases.push_back({OscParam(o, 324), def(OscParam(o, 324))});
        cases.push_back({OscParam(o, 325), def(OscParam(o, 325))});
        cases.push_back({OscParam(o, 194), before[size_t(OscParam(o, 194))]});
    }
    for (const Case& c : cases)
        EXPECT_EQ(values[size_t(c.index)], c.expected) << c.index;
}

// A picture file that moved since the state was saved is asked for once the read is done;
// declined, that oscillator's picture stays empty.
TEST_F(PamStateTest, APictureWhoseFileMovedIsAskedForAfterTheRead)
{
    tlv_test::TempDir dir;
    TVORNImage& image = *card->Images[1];
    image.Picture.Bytes = {1, 2, 3, 4, 5};
    image.FileName = dir.File("stripes.png");
    image.HasPicture = true;
    // The picture is not embedded, so the state depends on the file under its name.
    image.Embedded = false;
    const std::vector<uint8_t> written = StateBytes(state);
    // Removing a file that is not there is no error, so the file is surely missing from here on.
    std::filesystem::remove(dir.File("stripes.png"));

    auto other = MakeCard();
    TPAMState otherState(*other);
    TMemoryStream in(written);
    // The read succeeds in full despite the missing picture. The scripted answers are set up only
    // afterwards, so the question belongs to the posted request.
    ASSERT_EQ(otherState.ReadStateBlock(in), int64_t(written.size()));
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("Image (stripes.png) not found while loading plugin!", mrNo);
    otherState.HandlePostBack(PostBackRequest{nullptr, nullptr, kBankReopenRequest});
    EXPECT_TRUE(ui.AllAnswered());
    EXPECT_FALSE(other->Images[1]->HasPicture);
    // Declining also clears the remembered name, so nothing is left to ask about.
    EXPECT_TRUE(other->Images[1]->MissingFileName.empty());
}

TEST_F(PamStateTest, ABankThatCannotBeOpenedFallsBackToTheDefaultBank)
{
    tlv_test::TempDir dir;
    const std::string bad = dir.File("broken.lb2");
    // The file exists and can be read but does not hold a bank, so it is the opening that fails,
    // not the search for the file.
    tlv_test::WriteFileBytes(bad, {'n', 'o', 't', ' ', 'a', ' ', 'b', 'a', 'n', 'k'});
    tlv_test::ScriptedUserInterface ui;
    ui.ExpectMessage("There was some problem opening the sampler bank: " + bad, mrOk);
    // An old name is set first, so that the empty name below shows a reset and not merely an
    // untouched field.
    card->LoadedBankFile = "old.lb2";
    state.OpenSamplerBank(bad);
    EXPECT_EQ(card->LoadedBank, 0);
    EXPECT_TRUE(card->LoadedBankFile.empty());
    EXPECT_TRUE(ui.AllAnswered());
}

TEST_F(PamStateTest, ReopeningTheCardsBankLeavesItsUseCountAndSetsEveryOscillator)
{
    tlv_test::TempDir dir;
    TSamplerBank bank;
    bank.Presets.AddPreset()->Name = "Organ";
    const std::string file = dir.File("organ.lb2");
    ASSERT_TRUE(bank.SaveToFile(file));
    TSamplerBanks& banks = card->Sampler->Banks;
    // Another user of the bank keeps it open while the card re-opens it.
    const int32_t held = banks.AcquireBank(file);
    // Bank 0 is the default bank, so a loaded one has a number above zero.
    ASSERT_GT(held, 0);
    state.OpenSamplerBank(file);
    ASSERT_EQ(card->LoadedBank, held);
    // One use belongs to the test and one to the card; the same file gives the same bank number to
    // both.
    EXPECT_EQ(banks.BankByNumber(held)->UseCount, 2);
    state.OpenSamplerBank(file);
    EXPECT_EQ(card->LoadedBank, held);
    EXPECT_EQ(card->LoadedBankFile, file);
    // Opening the same file again must release as often as it acquires: the count stays at 2
    // instead of growing to 3.
    EXPECT_EQ(banks.BankByNumber(held)->UseCount, 2);
    for (const TPAMOscSettings& s : card->OscSettings)
        EXPECT_EQ(int32_t(s.BankNumber), held);
    // After a state read the re-open runs on the GUI thread.
    card->LoadedBankFile = file;
    // This mimics the card just after a state read: the file name is known but no bank is loaded.
    // The release on the next line gives up the card's own use, which its zeroed number no longer
    // covers, so the re-open brings the count from 1 back to 2.
    card->LoadedBank = 0;
    banks.ReleaseBank(held);
    state.HandlePostBack(PostBackRequest{nullptr, nullptr, kBankReopenRequest});
    EXPECT_EQ(card->LoadedBank, held);
    EXPECT_EQ(banks.BankByNumber(held)->UseCount, 2);
    banks.ReleaseBank(held);
}

TEST_F(PamStateTest, BankMenuNamesTheCurrentBankAndAStateOnTheDefaultBankReleasesTheOldOne)
{
    tlv_test::TempDir dir;
    TSamplerBank bank;
    bank.Presets.AddPreset()->Name = "Organ";
    const std::string file = dir.File("organ.lb2");
    ASSERT_TRUE(bank.SaveToFile(file));
    // The menu is built anew on each call, so the captions follow the bank loaded at that moment.
    const auto captions = [&] {
        TMenuItemModel menu;
        state.FillBankMenu(menu);
        std::vector<std::string> c;
        for (const auto& i : menu.Items)
            c.push_back(i->Caption);
        return c;
    };
    const std::vector<std::string> onDefault = {"Load Soundfont...", "Clear Loaded SoundFont",
                                                "Current Bank: Default Bank", "Load Soundfont - WARNING"};
    EXPECT_EQ(captions(), onDefault);
    state.OpenSamplerBank(file);
    const int32_t number = card->LoadedBank;
    ASSERT_GT(number, 0);
    // The menu shows the file name without its directory.
    EXPECT_EQ(captions()[2], "Current Bank: organ.lb2");

    // A state block with no pictures and no bank name: tag, version and eight bytes of zero.
    const std::vector<uint8_t> none = {'x', 'c', 'H', 'k', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    TMemoryStream in(none);
    EXPECT_EQ(state.ReadStateBlock(in), int64_t(none.size()));
    // The read only notes that the bank is gone; the posted request then lets go of the old one.
    state.HandlePostBack(PostBackRequest{nullptr, nullptr, kBankReopenRequest});
    EXPECT_EQ(card->LoadedBank, 0);
    // The card was the only user, so its release removes the bank and the number no longer finds
    // anything.
    EXPECT_EQ(card->Sampler->Banks.BankByNumber(number), nullptr);
    EXPECT_EQ(int32_t(card->OscSettings[5].BankNumber), 0);
}

TEST(PamWaveTables, WaveSlotsRenderTheirObjectOrTheSlotsBasicWave)
{
    TMPOscWaveData drawn;
    drawn.AddPoint(0.5f, 128.0f);
    std::vector<float> drawnTable(kWaveTableSize), sine(kWaveTableSize), square(kWaveTableSize);
    drawn.RenderToArray(kWaveTableSize, drawnTable.data());
    FillBasicWave(1, kWaveTableSize, sine.data());
    FillBasicWave(2, kWaveTableSize, square.data());
    // Slot 19 without an object is flat at 1, unlike the wave slots, which fall back to a basic
    // wave.
    const std::vector<float> ones(kWaveTableSize, 1.0f);
    struct Case {
        int32_t slot;
        bool withObject;
        int32_t formantKind;
        // A reference, so the tables above must outlive the cases, which they do within this test.
        const std::vector<float>& expected;
    };
    // In slot 22 with formant kind 2 the square wins even over a drawn object, while slot 20 with
    // kind 3 still plays what was drawn.
    const Case cases[] = {
        {19, false, 0, ones},      {19, true, 0, drawnTable}, {20, false, 0, sine},  {20, true, 3, drawnTable},
        {21, true, 0, drawnTable}, {21, false, 0, sine},      {22, true, 2, square}, {22, false, 2, square},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slot) + (c.withObject ? " drawn " : " empty ") + std::to_string(c.formantKind));
        // The fill value makes any entry that the renderer leaves unwritten stand out.
        std::vector<float> table(kWaveTableSize, -9.0f);
        RenderOscWaveTable(c.slot, c.withObject ? &drawn : nullptr, c.formantKind, table.data());
        EXPECT_EQ(table, c.expected);
    }
    // If the drawn wave equalled the sine, the cases could not tell an object from its fallback.
    EXPECT_NE(drawnTable, sine);
}

} // namespace

TEST_F(PamStateTest, EveryUpgradeStepMakesOfAProgramWhatItAlwaysHas)
{
    const int32_t p = 1;
    // Each pair holds a starting version and the pin expected for the upgraded values. A pin
    // covers the values as a whole, so it shows that something changed but not which entry; the
    // version 18 test above names single entries.
    tlv_test::ExpectUpgradePins({{4, 10661365386844931543u},
                                 {11, 2242467004478810517u},
                                 {18, 15024391787010495048u},
                                 {20, 14201220017798052370u},
                                 {21, 12387722357469946501u},
                                 {26, 12718548851966970081u}},
                                [&](int32_t Version) {
                                    return tlv_test::UpgradePin(card->Programs[size_t(p)].Values, [&] {
                                        // The upgrade is passed as a call, so the helper has the
                                        // values in hand both before and after it runs.
                                        UpgradeUniversalProgram(*card, p, Version,
                                                                [&] { card->Inherited::UpgradeProgram(p, Version); });
                                    });
                                });
}

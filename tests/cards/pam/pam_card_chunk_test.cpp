// The Universal card's drawn data travels with the card's own chunks: one program's chunk and
// the whole card chunk (songs, racks) carry each program's block; a damaged block in the card
// chunk leaves the card as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cards/pam/pam_state.h"
#include "dsp/mp_envelope_data.h"
#include "dsp/picture_source.h"
#include "dsp/value_maps.h"
#include "foundation/streams.h"
#include "sampler/sampler.h"
#include "scripted_user_interface.h"
#include "support/universal_card.h"

using namespace pam;

namespace {

using pam_test::GlobalSamplerScope;

using pam_test::MakeCard;

// Drawn data is written from one card, read into a second one, and compared as serialized bytes.
// The fixture gives programs 1 and 2 of its card a name, a text and one drawing; one helper
// serializes a single program's block, the other the whole card. A good chunk has to come back
// byte for byte, while a cut one has to return 0 and leave the reading card alone. The last case
// resets the current program and checks that its neighbour keeps its drawing.
void Draw(TPAMState& S, int32_t Program, int32_t Osc, float Y)
{
    TMPEnvelopeData* e = S.GetEnvelope(Program, Osc, 3, true);
    e->AddPoint(0.5f, Y);
    S.GetValueMap(Program, Osc, 1, true)->Values[7] = Y / 1000.0f;
}

std::vector<uint8_t> ProgramBlock(TPAMSynth& C, int32_t Program)
{
    TMemoryStream m;
    C.PamState->WriteProgramBlock(Program, m);
    return m.Bytes();
}

std::vector<uint8_t> CardChunk(TPAMSynth& C)
{
    TMemoryStream m;
    C.WriteChunk(m, false);
    return m.Bytes();
}

struct PamCardChunk : testing::Test {
    GlobalSamplerScope global;
    std::unique_ptr<TPAMSynth> card = MakeCard();
    void SetUp() override
    {
        card->SetProgramName(1, "Pluck");
        card->SetProgramName(2, "Pad");
        card->ProgramTexts[1] = "first";
        card->ProgramTexts[2] = "second";
        // The drawings sit on different oscillators, 0 and 5, at different heights, so data that
        // lands in the wrong program shows up.
        Draw(*card->PamState, 1, 0, 300.0f);
        Draw(*card->PamState, 2, 5, 700.0f);
    }
};

TEST_F(PamCardChunk, WholeCardChunkCarriesEveryProgramsDrawnData)
{
    const std::vector<uint8_t> chunk = CardChunk(*card);
    auto fresh = MakeCard();
    TMemoryStream in(chunk);
    // A read returns a value above 0 when it took the chunk; the cut chunks further down must
    // return exactly 0.
    ASSERT_GT(fresh->ReadChunk(in, int64_t(chunk.size()), false), 0);
    for (int32_t p : {1, 2}) {
        EXPECT_EQ(fresh->ProgramTexts[size_t(p)], card->ProgramTexts[size_t(p)]);
        EXPECT_EQ(ProgramBlock(*fresh, p), ProgramBlock(*card, p)) << p;
    }
    EXPECT_NE(fresh->PamState->Envelope(2, 5, 3), nullptr);
    EXPECT_EQ(fresh->PamState->Envelope(1, 5, 3), nullptr);
    // And the card written back is the card read.
    EXPECT_EQ(CardChunk(*fresh), chunk);
}

TEST_F(PamCardChunk, OneProgramsChunkCarriesItsBlock)
{
    // The true flag concerns the current program, so both cards select program 2 before they write
    // or read.
    card->SetProgram(2);
    TMemoryStream out;
    card->WriteChunk(out, true);
    auto fresh = MakeCard();
    fresh->SetProgram(2);
    TMemoryStream in(out.Bytes());
    ASSERT_GT(fresh->ReadChunk(in, int64_t(out.Bytes().size()), true), 0);
    EXPECT_EQ(ProgramBlock(*fresh, 2), ProgramBlock(*card, 2));
    EXPECT_EQ(fresh->ProgramTexts[2], "second");
}

TEST_F(PamCardChunk, ChunkCutInsideAProgramBlockChangesNothing)
{
    const std::vector<uint8_t> chunk = CardChunk(*card);
    // The second program's block, cut a little way in.
    const std::string tag = "PamX";
    auto first = std::search(chunk.begin(), chunk.end(), tag.begin(), tag.end());
    ASSERT_NE(first, chunk.end());
    // Starting one byte after the first hit keeps the search from finding the same tag again.
    auto second = std::search(first + 1, chunk.end(), tag.begin(), tag.end());
    ASSERT_NE(second, chunk.end());
    auto fresh = MakeCard();
    fresh->SetProgramName(2, "Mine");
    fresh->ProgramTexts[2] = "kept";
    Draw(*fresh->PamState, 2, 1, 500.0f);
    const std::vector<uint8_t> before = ProgramBlock(*fresh, 2);
    // 6 bytes keep the four tag bytes and two more; 40 bytes end the chunk 36 bytes past the tag.
    for (size_t into : {size_t(6), size_t(40)}) {
        std::vector<uint8_t> cut(chunk.begin(), second + std::ptrdiff_t(into));
        TMemoryStream in(cut);
        EXPECT_EQ(fresh->ReadChunk(in, int64_t(cut.size()), false), 0) << into;
        EXPECT_EQ(fresh->GetProgramName(2), "Mine");
        EXPECT_EQ(ProgramBlock(*fresh, 2), before) << into;
        // Program 1's block lies whole before the cut, yet it must not reach the card either: a
        // read that applied blocks one by one as it met them would fail here.
        EXPECT_EQ(fresh->PamState->Envelope(1, 0, 3), nullptr);
    }
}

TEST_F(PamCardChunk, SetDefaultsRemovesPicturesAndTheCurrentProgramsData)
{
    card->SetProgram(1);
    card->Images[2]->HasPicture = true;
    card->Images[2]->FileName = "face.png";
    tlv_test::ScriptedUserInterface ui;
    // The command asks before it acts, so the answer has to be scripted before the call.
    ui.ExpectMessage("Set defaults?", mrYes);
    card->SetDefaultsCommand();
    for (const auto& image : card->Images) {
        EXPECT_FALSE(image->HasPicture);
        EXPECT_TRUE(image->FileName.empty());
    }
    EXPECT_EQ(card->PamState->Envelope(1, 0, 3), nullptr);
    EXPECT_TRUE(card->ProgramTexts[1].empty());
    // Another program keeps its data.
    EXPECT_NE(card->PamState->Envelope(2, 5, 3), nullptr);
}

} // namespace

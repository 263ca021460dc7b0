/*
 * Checks what happens to a card's output port 0 at the end of a block, and the tuner that can play
 * into it. The limiter, filter and gain tests bypass the card's own rendering: a helper writes a
 * sine into the port's buffer, marks the output as sounding and runs the stage in place. The
 * caller owns the frame counter, so consecutive blocks join without a phase jump. The tuner tests
 * instead run whole blocks, or pass its note and shape through the chunk stream and the options
 * menu.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "foundation/application.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "signal_peak.h"
#include "support/fx_test_instrument.h"

using synth_test::FXTestInstrument;

namespace {

std::unique_ptr<FXTestInstrument> MakeCard() { return synth_test::MakeFXTestInstrument(); }

// One block of a full-scale 1 kHz sine on both channels into output port 0.
void FillSine(FXTestInstrument& Card, int64_t& Frame)
{
    float* out = Card.OutputBlock(0);
    for (int32_t i = 0; i < Card.Frames(); ++i, ++Frame) {
        const float v = float(std::sin(2 * std::numbers::pi * 1000.0 * double(Frame) / 44100.0));
        // Samples are interleaved, left at 2 * i and right at 2 * i + 1, so a whole block spans 2
        // * Frames() floats.
        out[2 * i] = out[2 * i + 1] = v;
    }
}

// The output of one stage run over a sine block, with the input kept beside it.
std::vector<float> StageBlock(FXTestInstrument& Card, int64_t& Frame, std::vector<float>* Input = nullptr)
{
    FillSine(Card, Frame);
    const float* out = Card.OutputBlock(0);
    // The stage overwrites this buffer, so the input has to be copied before it runs.
    if (Input) Input->assign(out, out + 2 * Card.Frames());
    // With the flag false the stage leaves the buffer as it is, and there would be nothing to
    // measure.
    Card.OutputSounding = true;
    Card.ProcessOutputStage();
    // Two pointers select the vector's range constructor: the result is a copy that the next block
    // cannot overwrite.
    return {out, out + 2 * Card.Frames()};
}

using tlv_test::Peak;

} // namespace

TEST(OutputStage, LimiterSettlesAtTheThreshold)
{
    // Amount blends between the full sine and the threshold. Threshold 750 is a level of 0.75, so
    // Amount 500 settles at 1 - 0.5 x (1 - 0.75) = 0.875.
    const struct {
        float Amount;
        float Peak;
    } cases[] = {{1000, 0.75f}, {0, 1.0f}, {500, 0.875f}};
    for (const auto& c : cases) {
        auto card = MakeCard();
        card->Set(synth::kRoleLimiterOn, 1);
        card->Set(synth::kRoleLimiterThreshold, 750);
        card->Set(synth::kRoleLimiterAmount, c.Amount);
        int64_t frame = 0;
        // These blocks only let the limiter settle; peaks from its onset would otherwise count in
        // the measurement below.
        for (int32_t b = 0; b < 2000; ++b)
            StageBlock(*card, frame);
        float peak = 0;
        // A block is 44 frames, just short of the 44.1 frames of one sine period, so the peak is
        // taken over 20 blocks.
        for (int32_t b = 0; b < 20; ++b)
            peak = std::max(peak, Peak(StageBlock(*card, frame)));
        EXPECT_NEAR(peak, c.Peak, 0.01f) << c.Amount;
    }
}

TEST(OutputStage, SilentBlockLeavesTheFilterAlone)
{
    auto a = MakeCard(), b = MakeCard();
    for (auto* card : {a.get(), b.get()}) {
        card->Set(synth::kRoleOutFilterOn, 1);
        card->Set(synth::kRoleOutFilterCutoff, 500);
    }
    int64_t fa = 0, fb = 0;
    FillSine(*a, fa);
    a->OutputSounding = false;
    a->ProcessOutputStage();
    std::vector<float> untouched(a->OutputBlock(0), a->OutputBlock(0) + 2 * a->Frames());
    // Rewinding the counter produces the same sine again, which shows that the skipped stage left
    // the first one unmodified.
    fa = 0;
    std::vector<float> input;
    FillSine(*a, fa);
    EXPECT_EQ(untouched, std::vector<float>(a->OutputBlock(0), a->OutputBlock(0) + 2 * a->Frames()));
    fa = 0;
    // Card a has already had a silent block and b is fresh. Equal output from the same first sine
    // block means the silent block left nothing in a's filter state.
    EXPECT_EQ(StageBlock(*a, fa), StageBlock(*b, fb, &input));
    EXPECT_NE(StageBlock(*b, fb), input); // the filter does act
}

TEST(OutputStage, GainInsideTheDeadBandIsSkippedUnlessLimiting)
{
    // 1001 is a gain of 1.007: below 1.01.
    const struct {
        float Gain;
        bool Limiter;
        bool Unchanged;
    } cases[] = {
        {1000, false, true}, {1001, false, true}, {1005, false, false}, {1001, true, false}, {900, false, false}};
    for (const auto& c : cases) {
        auto card = MakeCard();
        // Threshold and gain are separate from the limiter switch: the two rows with gain 1001
        // differ only in the limiter, which is enough to make the stage apply the small gain.
        card->Set(synth::kRoleOutputGain, c.Gain);
        card->Set(synth::kRoleLimiterThreshold, 8192); // never reached: the limiter only scales
        card->Set(synth::kRoleLimiterOn, c.Limiter ? 1 : 0);
        int64_t frame = 0;
        std::vector<float> input;
        const std::vector<float> out = StageBlock(*card, frame, &input);
        EXPECT_EQ(out == input, c.Unchanged) << c.Gain << " " << c.Limiter;
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], c.Unchanged ? input[i] : input[i] * card->OutGain) << c.Gain << " " << i;
    }
}

TEST(OutputStage, TunerKeepsTheCardSounding)
{
    auto card = MakeCard();
    card->Set(synth::kRoleFxPower, 1);
    card->TunerOn = true;
    // No note is played, so the tuner alone has to keep ProcessBlock returning true and the idle
    // count below the timeout.
    for (int32_t b = 0; b < 1000; ++b)
        ASSERT_TRUE(card->ProcessBlock()) << b;
    EXPECT_LT(card->IdleBlocks, card->Timeout);
}

TEST(OutputStage, StoredTunerPlaysItsNoteAndShape)
{
    auto source = MakeCard();
    source->TunerNote = 69;
    source->TunerShape = 2;
    TMemoryStream s;
    source->WriteChunk(s, false);
    s.SetPosition(0);
    auto card = MakeCard();
    ASSERT_GT(card->ReadChunk(s, s.Size(), false), 0);
    // The reader has to consume the tuner block as well, which comes last in the chunk.
    EXPECT_EQ(s.Position(), s.Size());
    // The tuner block holds only the note and the shape, so the switch is set by hand after
    // loading.
    card->TunerOn = true;
    std::vector<float> left;
    for (int32_t b = 0; b < 1000; ++b) {
        card->ProcessBlock();
        for (int32_t i = 0; i < card->Frames(); ++i)
            left.push_back(card->OutputBlock(0)[2 * i]);
    }
    int32_t rising = 0;
    for (size_t i = 1; i < left.size(); ++i) {
        // Shape 2 is the square, so each sample is exactly +1 or -1 and each negative to positive
        // step counted below is one period.
        ASSERT_EQ(std::fabs(left[i]), 1.0f) << i;
        rising += left[i - 1] < 0 && left[i] > 0;
    }
    EXPECT_NEAR(rising, 440 * 44000 / 44100, 1); // 44 000 frames of 44.1 kHz
}

TEST(OutputStage, TunerBlockRoundTripsByteExact)
{
    auto a = MakeCard();
    a->TunerNote = 50;
    a->TunerShape = 3;
    TMemoryStream first;
    const int64_t n = a->WriteChunk(first, false);
    EXPECT_EQ(n, first.Size());
    const std::vector<uint8_t>& bytes = first.Bytes();
    ASSERT_GE(bytes.size(), 14u);
    const std::vector<uint8_t> tail(bytes.end() - 14, bytes.end());
    // The block is 14 bytes: a four-byte tag, a two-byte 1, then note and shape as four-byte
    // little-endian integers.
    EXPECT_EQ(tail, (std::vector<uint8_t>{'G', 'F', 'X', 'i', 1, 0, 50, 0, 0, 0, 3, 0, 0, 0}));
    first.SetPosition(0);
    auto b = MakeCard();
    b->ReadChunk(first, first.Size(), false);
    TMemoryStream second;
    b->WriteChunk(second, false);
    EXPECT_EQ(second.Bytes(), bytes);
    // A single program carries no tuner block.
    TMemoryStream program, plain;
    a->WriteChunk(program, true);
    // The qualified call bypasses the override and writes the base class's chunk, the reference
    // for a program without a tuner block.
    a->TDSPPLuginX::WriteChunk(plain, true);
    EXPECT_EQ(program.Bytes(), plain.Bytes());
}

TEST(OutputStage, OlderStateLeavesTheNextChunkAlone)
{
    auto a = MakeCard();
    TMemoryStream s;
    a->TDSPPLuginX::WriteChunk(s, false);
    const int64_t end = s.Position();
    WriteTag(s, "NEXT");
    WriteInt32(s, 7);
    s.SetPosition(0);
    auto b = MakeCard();
    b->TunerNote = 72;
    // The size passed in covers the NEXT chunk too, so the length cannot tell the reader to stop.
    // It has to test for the tuner tag and put the position back when another tag is there.
    EXPECT_GT(b->ReadChunk(s, s.Size(), false), 0);
    EXPECT_EQ(s.Position(), end);
    EXPECT_TRUE(ReadTagIf(s, "NEXT"));
    EXPECT_EQ(b->TunerNote.load(), 72);
    EXPECT_EQ(b->TunerShape.load(), 0);
}

TEST(OutputStage, DamagedTunerBlocksAreSafe)
{
    auto a = MakeCard();
    a->TunerNote = 60;
    TMemoryStream s;
    a->WriteChunk(s, false);
    const std::vector<uint8_t> good = s.Bytes();
    // Cut inside the block: the block is left unread, nothing else changes.
    for (size_t cut = 1; cut < 14; ++cut) {
        TMemoryStream t(std::vector<uint8_t>(good.begin(), good.end() - long(cut)));
        auto b = MakeCard();
        b->ReadChunk(t, t.Size(), false);
        EXPECT_EQ(b->TunerNote.load(), 72) << cut;
    }
    // A note beyond MIDI is held within it.
    std::vector<uint8_t> wild = good;
    // The note is the first of the last two integers, at size - 8 to size - 5. These bytes make it
    // 0x7fffffff, the largest int32_t.
    wild[wild.size() - 8] = 0xff;
    wild[wild.size() - 7] = 0xff;
    wild[wild.size() - 6] = 0xff;
    wild[wild.size() - 5] = 0x7f;
    TMemoryStream t(wild);
    auto b = MakeCard();
    b->ReadChunk(t, t.Size(), false);
    EXPECT_EQ(b->TunerNote.load(), 127);
}

TEST(OutputStage, TunerMenu)
{
    auto card = MakeCard();
    TMenuItemModel menu;
    card->FillOptionsMenu(menu);
    const TMenuItemModel* tuner = nullptr;
    for (const auto& item : menu.Items)
        if (item->Caption == "Tuner") tuner = item.get();
    ASSERT_NE(tuner, nullptr);
    ASSERT_EQ(tuner->Items.size(), 4u);
    EXPECT_EQ(tuner->Items[0]->Caption, "Enabled");
    const TMenuItemModel& pitch = *tuner->Items[1];
    ASSERT_EQ(pitch.Items.size(), 128u);
    EXPECT_TRUE(pitch.Items[72]->Checked);
    // Item 12 carries a break while 0 and 13 do not, so the first 12 notes stay together.
    EXPECT_TRUE(pitch.Items[12]->Break);
    EXPECT_FALSE(pitch.Items[0]->Break);
    EXPECT_FALSE(pitch.Items[13]->Break);
    pitch.Items[69]->OnClick(*pitch.Items[69]);
    EXPECT_EQ(card->TunerNote.load(), 69);
    const TMenuItemModel& shape = *tuner->Items[2];
    ASSERT_EQ(shape.Items.size(), 4u);
    EXPECT_EQ(shape.Items[2]->Caption, "Square");
    shape.Items[2]->OnClick(*shape.Items[2]);
    EXPECT_EQ(card->TunerShape.load(), 2);
    tuner->Items[0]->OnClick(*tuner->Items[0]);
    EXPECT_TRUE(card->TunerOn.load());
}

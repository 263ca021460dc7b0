/*
 * Runs two reverbs built from delay lines and compares their output sample by sample, either with
 * known values or with a second reverb fed the same input. A Ports object owns the input blocks,
 * and nodes connected to it read them through raw pointers, so a test can change a block between
 * updates without connecting again. The later tests cover the state in the lines: what a reset
 * must silence, what a copied voice must carry on, and how much a reset may clear at once. Where
 * two reverbs are compared the match is exact, so any change in the order of the arithmetic can
 * show up.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/schroeder_reverb.h"
#include "render_scope.h"

namespace {

constexpr int32_t kBlock = 44;

template <class Node> std::unique_ptr<Node> MakeNode(int32_t Rate)
{
    auto node = std::make_unique<Node>();
    node->SetBuffered(true);
    node->CreatePrivateInfo();
    node->SetSampleRate(Rate, -1);
    return node;
}

// Input blocks of the reverb module: signal, then (delay, feedback) for the six lines.
struct Ports {
    // One block for the signal and two for each of six lines, 1 + 2 * 6 = 13. Nodes hold pointers
    // into these vectors after Connect, so they must not be resized, and the object must outlive
    // every update of a connected node.
    std::vector<std::vector<float>> blocks;
    explicit Ports(size_t Frames = kBlock) : blocks(13, std::vector<float>(Frames + kBlockSpareSamples, 0.0f)) {}
    // Fills the spare samples past the block as well, and writes in place, which keeps connected
    // pointers valid.
    void Set(int32_t Port, float Value) { std::fill(blocks[size_t(Port)].begin(), blocks[size_t(Port)].end(), Value); }
    void Connect(TDSPControl& Node) const
    {
        for (size_t p = 0; p < blocks.size(); ++p)
            Node.Inputs[p] = blocks[p].data();
    }
};

std::array<TDSPDelay*, 6> LinesOf(const TDSPSchroederReverb& Rev)
{
    return {Rev.Comb1.get(), Rev.Comb2.get(), Rev.Comb3.get(), Rev.Comb4.get(), Rev.AllPass1.get(), Rev.AllPass2.get()};
}

} // namespace

TEST(SchroederReverb, ShortDryLinesPassOneImpulseOfTheLevel)
{
    auto rev = MakeNode<TDSPSchroederReverb>(44100);
    Ports ports;
    for (int32_t line = 0; line < 6; ++line) {
        ports.Set(1 + 2 * line, 1.0f); // 1 ms = 44 samples
        ports.Set(2 + 2 * line, 0.0f);
    }
    ports.Connect(*rev);
    std::vector<float> out;
    for (int k = 0; k < 5; ++k) {
        ports.Set(0, 0.0f);
        // Written after the fill, which would otherwise wipe the impulse out.
        if (k == 0) ports.blocks[0][0] = 1.0f;
        rev->BlockFullUpdate();
        out.insert(out.end(), rev->OutputBlock, rev->OutputBlock + kBlock);
    }
    // The combs run side by side and count as one delay of 44 samples, and the two all-passes in
    // series add 44 each, so the impulse comes out at 3 * 44 = 132. With all feedbacks at 0
    // nothing may follow it in the 220 samples collected.
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_FLOAT_EQ(out[i], i == 132 ? 0.6f : 0.0f) << i;
}

TEST(SchroederReverb, BlockAndSampleRoutinesAgree)
{
    auto byBlock = MakeNode<TDSPSchroederReverb>(44100);
    auto bySample = MakeNode<TDSPSchroederReverb>(44100);
    Ports ports;
    ports.Connect(*byBlock);
    ports.Connect(*bySample);
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> a, b;
    for (int k = 0; k < 100; ++k) {
        for (int i = 0; i < kBlock; ++i)
            ports.blocks[0][size_t(i)] = u(rng);
        for (int32_t line = 0; line < 6; ++line) {
            // The delays step up by 1 ms every 20 blocks. The steps fall on even blocks, which run
            // the full update, while the odd ones run the feedback update.
            ports.Set(1 + 2 * line, 3.0f + float(line) + float(k / 20));
            ports.Set(2 + 2 * line, 0.7f - 0.05f * float(line));
        }
        {
            tlv_test::RenderScope scope;
            (k % 2 ? byBlock->BlockFeedbackUpdate() : byBlock->BlockFullUpdate());
            for (int i = 0; i < kBlock; ++i) {
                // The sample routines find their place in the input and output blocks through this
                // global, so it has to advance before each call. It is put back to 0 after the
                // loop so that later tests do not start in the middle of a block.
                CurrentSampleIndex = int16_t(i);
                (k % 2 ? bySample->SampleFeedbackUpdate() : bySample->SampleFullUpdate());
            }
            EXPECT_EQ(scope.Allocations(), 0u);
        }
        a.insert(a.end(), byBlock->OutputBlock, byBlock->OutputBlock + kBlock);
        b.insert(b.end(), bySample->OutputBlock, bySample->OutputBlock + kBlock);
    }
    CurrentSampleIndex = 0;
    EXPECT_EQ(a, b);
    EXPECT_EQ(byBlock->Comb4->DelaySamples, 10.0f * 44.0f); // 3 + line 3 + the last step of 4 ms
}

TEST(SchroederReverb, SettersClamp)
{
    TDSPSchroederReverb rev;
    // NaN has to come out as the lower bound: a clamp written with its comparisons the other way
    // round could let it through into the level.
    for (auto [in, out] : {std::pair{2.0f, 0.9999f}, {0.0f, 0.0001f}, {0.5f, 0.5f}, {NAN, 0.0001f}}) {
        rev.SetLevel(in);
        EXPECT_EQ(rev.Level, out);
    }
    // With unit 1 a delay is given in seconds: 2 s * 1000 * 44 samples per ms = 88000. The maximum
    // of 3000 ms leaves room for it.
    rev.SetTimeUnitAll(1);
    rev.SetMaxDelayAll(3000);
    rev.AllPass2->SetDelay(2.0f);
    EXPECT_EQ(rev.AllPass2->DelaySamples, 88000.0f);

    TDSPQVReverb1 qv;
    for (auto [in, out] : {std::pair{5.0f, 10.0f}, {30000.0f, 22000.0f}, {1000.0f, 1000.0f}}) {
        qv.SetCutoff(in);
        EXPECT_EQ(qv.Cutoff, out);
    }
    // The clamped diffusion is handed on to Comb2 and AllPass1, while Comb1 keeps its own feedback
    // of 0.5.
    qv.SetDiffusion(1.5f);
    EXPECT_EQ(qv.Diffusion, 0.999f);
    EXPECT_EQ(qv.Comb2->Feedback, 0.999f);
    EXPECT_EQ(qv.AllPass1->Feedback, 0.999f);
    EXPECT_EQ(qv.Comb1->Feedback, 0.5f);
    qv.SetLoopFeedback(-2.0f);
    EXPECT_EQ(qv.LoopFeedback, -0.999f);
}

TEST(SchroederReverb, UtilityReverbKeepsItsDelaysInMillisecondsAtAnyRate)
{
    for (int32_t rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        auto qv = MakeNode<TDSPQVReverb1>(rate);
        // Integer division on purpose of the match: 44100 counts as 44 samples per ms, not 44.1,
        // so a 10 ms delay is 440 samples.
        const float perMs = float(rate / 1000);
        const std::array<TDSPDelay*, 8> lines = {qv->Comb1.get(),    qv->Comb2.get(),    qv->Comb3.get(),
                                                 qv->Comb4.get(),    qv->AllPass1.get(), qv->AllPass2.get(),
                                                 qv->AllPass3.get(), qv->AllPass4.get()};
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i]->DelaySamples, TDSPQVReverb1::kLines[i].DelayMs * perMs);
            EXPECT_EQ(lines[i]->BufferLength(), TDSPQVReverb1::kLines[i].MaxDelayMs * int32_t(perMs));
        }
        // The tail is bounded and dies away.
        std::vector<float> y;
        for (int i = 0; i < rate * 4; ++i) {
            float v = i == 0 ? 1.0f : 0.0f;
            qv->ProcessValue(v);
            ASSERT_TRUE(std::isfinite(v));
            ASSERT_LT(std::fabs(v), 2.0f);
            y.push_back(v);
        }
        // Compares the energy of the first half second with that of the fourth second, which must
        // be at least 30 dB lower. The early sum must be above 0, or a silent reverb would fail on
        // a comparison that says nothing about decay.
        float early = 0.0f, late = 0.0f;
        for (int i = 0; i < rate / 2; ++i)
            early += y[size_t(i)] * y[size_t(i)];
        for (int i = rate * 3; i < rate * 4; ++i)
            late += y[size_t(i)] * y[size_t(i)];
        EXPECT_GT(early, 0.0f);
        EXPECT_LT(late, early * 1e-3f);
    }
}

// A muted voice's reverb starts again as a new one: the tail of what it played is gone, and the
// same input then gives a fresh reverb's output. A copy of the voice takes the tail on as it is.
TEST(SchroederReverb, AResetReverbSoundsAsAFreshOneAndACopyCarriesTheTail)
{
    for (const int32_t rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        auto played = MakeNode<TDSPSchroederReverb>(rate);
        auto fresh = MakeNode<TDSPSchroederReverb>(rate);
        auto copy = MakeNode<TDSPSchroederReverb>(rate);
        // A millisecond a block at the node's rate.
        const auto frames = size_t(played->Info->BlockLength);
        Ports ports(frames);
        const float feedbacks[] = {0.8f, 0.7f, 0.75f, 0.6f, 0.5f, 0.4f};
        for (int32_t line = 0; line < 6; ++line) {
            ports.Set(1 + 2 * line, 3.0f + float(line));
            ports.Set(2 + 2 * line, feedbacks[line]);
        }
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        // Connects on every call because several reverbs take turns on the same ports. Only noise
        // blocks draw from the generator; silent ones leave it where it is.
        const auto run = [&](TDSPSchroederReverb& Node, bool Noise) {
            ports.Connect(Node);
            for (size_t i = 0; i < frames; ++i)
                ports.blocks[0][i] = Noise ? u(rng) : 0.0f;
            Node.BlockFullUpdate();
            return std::vector<float>(Node.OutputBlock, Node.OutputBlock + frames);
        };
        for (int k = 0; k < 20; ++k)
            run(*played, true);
        copy->CopyVoiceState(*played);
        for (int k = 0; k < 20; ++k) {
            // The copy rings on with the tail; both are fed silence.
            const std::vector<float> a = run(*played, false), b = run(*copy, false);
            ASSERT_EQ(a, b) << "block " << k;
        }
        {
            tlv_test::RenderScope scope;
            played->ResetState();
            EXPECT_EQ(scope.Allocations(), 0u);
        }
        for (int k = 0; k < 20; ++k) {
            // Seeding twice with the same number gives both reverbs the same noise, and the next
            // draw then gives a different seed for the next block.
            const auto state = rng();
            rng.seed(state);
            const std::vector<float> a = run(*played, true);
            rng.seed(state);
            const std::vector<float> b = run(*fresh, true);
            ASSERT_EQ(a, b) << "block " << k;
        }
    }
}

// A mute after a long note on a reverb of long lines, run step by step: the reset clears a
// bounded start of each line in its block, and the reverb then sounds exactly as one cleared
// whole, through a shorter stretch and back into the old entries, as does a copy taken just after
// the mute.
TEST(SchroederReverb, ALongReverbResetByAMuteClearsLittleInItsBlockAndSoundsAsACleared)
{
    constexpr int32_t kLineMs = 4000;
    // The most entries a reset may clear in one line within its block, 65536. At 44 samples per ms
    // a 4000 ms line holds 176000, so a reset that cleared whole lines would be caught.
    constexpr size_t kAtOnce = size_t(1) << 16;
    for (const int32_t rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        auto muted = MakeNode<TDSPSchroederReverb>(rate);
        auto cleared = MakeNode<TDSPSchroederReverb>(rate);
        auto taken = MakeNode<TDSPSchroederReverb>(rate);
        for (TDSPSchroederReverb* rev : {muted.get(), cleared.get(), taken.get()})
            rev->SetMaxDelayAll(kLineMs);
        const auto frames = size_t(muted->Info->BlockLength);
        Ports ports(frames);
        const float longest[] = {3900.0f, 3700.0f, 3500.0f, 3300.0f, 3000.0f, 2500.0f};
        const auto setDelays = [&](float Scale) {
            for (int32_t line = 0; line < 6; ++line) {
                ports.Set(1 + 2 * line, longest[line] * Scale);
                ports.Set(2 + 2 * line, 0.5f);
            }
        };
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        // The first reverb in the list sets the reference and the others must equal it exactly. A
        // failed ASSERT leaves only this lambda, so the test itself goes on.
        const auto play = [&](int Blocks) {
            for (int k = 0; k < Blocks; ++k) {
                for (size_t i = 0; i < frames; ++i)
                    ports.blocks[0][i] = u(rng);
                std::vector<float> heard;
                for (TDSPSchroederReverb* rev : {muted.get(), cleared.get(), taken.get()}) {
                    ports.Connect(*rev);
                    rev->BlockFullUpdate();
                    if (heard.empty())
                        heard.assign(rev->OutputBlock, rev->OutputBlock + frames);
                    else
                        ASSERT_TRUE(std::equal(heard.begin(), heard.end(), rev->OutputBlock)) << "block " << k;
                }
            }
        };
        const auto held = [](const TDSPSchroederReverb& Rev) {
            size_t count = 0;
            for (const TDSPDelay* line : LinesOf(Rev))
                count += size_t(std::count_if(line->Buffer.begin(), line->Buffer.end(), [](float x) { return x != 0.0f; }));
            return count;
        };
        // The note writes every line whole.
        setDelays(1.0f);
        // Enough blocks to go once round the longest line, with a margin: at 44100 that is 176400
        // / 44 + 10 = 4019.
        const int whole = kLineMs * rate / 1000 / int(frames) + 10;
        play(whole);
        const size_t written = held(*muted);
        {
            tlv_test::RenderScope scope;
            muted->ResetState();
            EXPECT_EQ(scope.Allocations(), 0u);
        }
        // Only non-zero entries are counted, and the reset may remove at most 65536 from each of
        // the six lines. The subtraction is unsigned but does not wrap: the four comb delays alone
        // come to 14400 ms, or 633600 entries at 44 per ms, against 393216.
        EXPECT_GE(held(*muted), written - 6 * kAtOnce);
        taken->CopyVoiceState(*muted);
        // The peer's lines are cleared whole, without the old entries' bookkeeping.
        cleared->ResetState();
        for (TDSPDelay* line : LinesOf(*cleared))
            line->ClearBuffer();
        // The delays shrink to between 25 and 39 ms for 100 blocks and then go back to full
        // length, so the loops run again over entries written before the reset. Those must sound
        // as silence.
        setDelays(0.01f);
        play(100);
        setDelays(1.0f);
        play(whole);
        // Each loop came round: it holds what the cleared one holds.
        const std::array<TDSPDelay*, 6> heard = LinesOf(*muted), peer = LinesOf(*cleared);
        for (size_t i = 0; i < heard.size(); ++i) {
            // Only the part inside the loop is compared, since entries past it may still differ
            // between the two.
            const auto loop = heard[i]->Buffer.begin() + heard[i]->LoopLength;
            EXPECT_TRUE(std::equal(heard[i]->Buffer.begin(), loop, peer[i]->Buffer.begin())) << "line " << i;
        }
    }
}

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cards/mono/plucked_string.h"
#include "foundation/conversions.h"
#include "render_scope.h"
#include "support/mono_checks.h"

namespace {

using mono_test::kRate;
using mono_test::Rate;
using mono_test::RenderBlocks;

// A string on the test's rate record, plucked with one cosine period filling the loop, so
// both heads read the same tone.
std::unique_ptr<TDSPPluckedString> CosineString(TDSPRateInfo& Info, int32_t Length, float Chance)
{
    auto s = std::make_unique<TDSPPluckedString>();
    s->SetInfo(Info);
    s->SetSeed(7);
    s->RequestedLength = Length;
    s->DampingChance = Chance;
    s->OutputGain = 0.5f;
    s->Pluck();
    for (int32_t i = 0; i < s->LoopLength; ++i)
        s->Loop[i] = float(std::cos(6.283185307179586 * i / s->LoopLength));
    return s;
}

// A string on the test's rate record, plucked from its own seeded source with the exciter's
// noise.
std::unique_ptr<TDSPPluckedString> NoiseString(TDSPRateInfo& Info, int32_t Length, float Chance, uint64_t Seed)
{
    auto s = std::make_unique<TDSPPluckedString>();
    s->SetInfo(Info);
    s->SetSeed(Seed);
    s->RequestedLength = Length;
    s->DampingChance = Chance;
    s->OutputGain = 0.8f;
    s->Exciter.SetWaveform(28.0f);
    s->Pluck();
    return s;
}

// After a pair's render beside its reference: the whole loops, the slot after the length too,
// and where each string stands are alike, and both draw on as the reference left them.
void ExpectPairsStandAlike(TDSPPluckedString& A, TDSPPluckedString& B, TDSPPluckedString& RefA, TDSPPluckedString& RefB,
                           float Mix, const std::string& At)
{
    EXPECT_EQ(std::memcmp(A.Loop, RefA.Loop, sizeof(A.Loop)), 0) << At;
    EXPECT_EQ(std::memcmp(B.Loop, RefB.Loop, sizeof(B.Loop)), 0) << At;
    for (const auto& [s, ref] : {std::pair{&A, &RefA}, std::pair{&B, &RefB}}) {
        EXPECT_EQ(s->ForwardPosition, ref->ForwardPosition) << At;
        EXPECT_EQ(s->BackwardPosition, ref->BackwardPosition) << At;
        EXPECT_EQ(s->WriteIndex, ref->WriteIndex) << At;
        EXPECT_EQ(s->LastAverage, ref->LastAverage) << At;
    }
    TDSPPluckedString::ProcessPair(A, B, Mix);
    TDSPPluckedString::ProcessPair(RefA, RefB, Mix);
    const size_t bytes = sizeof(float) * size_t(A.RenderBlockLength());
    EXPECT_EQ(std::memcmp(A.OutputBlock, RefA.OutputBlock, bytes), 0) << At;
    EXPECT_EQ(std::memcmp(B.OutputBlock, RefB.OutputBlock, bytes), 0) << At;
}

TEST(PluckedString, LengthIsLimited)
{
    const struct {
        int32_t Requested, Length;
    } cases[] = {{2, 4}, {4, 4}, {6000, 6000}, {7000, 6000}, {-5, 4}};
    for (const auto& c : cases) {
        TDSPPluckedString s;
        s.RequestedLength = c.Requested;
        s.SetPitch(60.0f, 0.0f);
        EXPECT_EQ(s.LoopLength, c.Length) << c.Requested;
    }
}

TEST(PluckedString, ForwardHeadPlaysTheNote)
{
    MONO_NEED_SCIPY();
    Rate rate;
    for (float note : {45.0f, 69.0f, 81.0f}) {
        auto s = CosineString(rate.Info, 1000, 0.0f);
        s->SetPitch(note, 0.0f);
        std::string report;
        EXPECT_TRUE(mono_test::SpectrumCheck(RenderBlocks(*s, 200),
                                             {"pitch", std::to_string(kRate), std::to_string(NoteToHz(note))}, report))
            << note << ": " << report;
    }
}

TEST(PluckedString, HeadSpeeds)
{
    Rate rate;
    TDSPPluckedString s, top;
    s.SetInfo(rate.Info);
    top.SetInfo(rate.Info);
    s.RequestedLength = top.RequestedLength = 500;
    s.SetPitch(64.0f, 0.0f);
    EXPECT_GT(s.ForwardIncrement, 0.0);
    EXPECT_EQ(s.BackwardIncrement, -s.ForwardIncrement);
    // The backward head stops at note 120.
    s.SetPitch(110.0f, 30.0f);
    top.SetPitch(120.0f, 0.0f);
    EXPECT_EQ(s.BackwardIncrement, -top.ForwardIncrement);
    EXPECT_LT(s.ForwardIncrement, top.ForwardIncrement);
}

int ChangedSamples(const TDSPPluckedString& S, const float* Before)
{
    int changed = 0;
    for (int32_t i = 0; i < S.LoopLength; ++i)
        changed += S.Loop[i] != Before[i];
    return changed;
}

TEST(PluckedString, DampingChance)
{
    Rate rate;
    auto never = CosineString(rate.Info, 1000, 0.0f);
    auto always = CosineString(rate.Info, 1000, 1.0f);
    never->SetPitch(60.0f, 0.0f);
    always->SetPitch(60.0f, 0.0f);
    const std::vector<float> start(never->Loop, never->Loop + 1000);
    // One sweep: chance 1 averages every sample, chance 0 hardly any.
    RenderBlocks(*always, 1000 / mono_test::kBlock + 1);
    RenderBlocks(*never, 1000 / mono_test::kBlock + 1);
    EXPECT_EQ(ChangedSamples(*always, start.data()), 1000);
    EXPECT_LE(ChangedSamples(*never, start.data()), 2);
    // Chance 0 still dulls the string, slowly.
    RenderBlocks(*never, 10000);
    EXPECT_GT(ChangedSamples(*never, start.data()), 5);
}

TEST(PluckedString, ShorterRefillNeverReadsBeyondTheLength)
{
    Rate rate;
    auto s = CosineString(rate.Info, 6000, 0.5f);
    s->RequestedLength = 100;
    s->Pluck();
    EXPECT_EQ(s->LoopLength, 100);
    for (int32_t i = 100; i <= 6000; ++i)
        s->Loop[i] = 1e9f;
    for (float note : {20.0f, 90.0f, 127.0f}) {
        s->SetPitch(note, 11.0f);
        for (float v : RenderBlocks(*s, 300))
            ASSERT_LT(std::fabs(v), 10.0f) << note;
    }
}

TEST(PluckedString, CopyFromKeepsOwnLengthAndSpeed)
{
    Rate rate;
    auto longer = CosineString(rate.Info, 3000, 0.5f);
    auto shorter = CosineString(rate.Info, 200, 0.5f);
    longer->SetPitch(40.0f, 0.5f);
    shorter->SetPitch(70.0f, 0.0f);
    RenderBlocks(*longer, 50);
    const double speed = shorter->ForwardIncrement;
    shorter->CopyFrom(longer.get());
    EXPECT_EQ(shorter->LoopLength, 200);
    EXPECT_EQ(shorter->ForwardIncrement, speed);
    EXPECT_EQ(shorter->Loop[2500], longer->Loop[2500]);
    for (float v : RenderBlocks(*shorter, 20))
        ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 10.0f);
    shorter->CopyFrom(shorter.get());
    shorter->CopyFrom(nullptr);
}

TEST(PluckedString, SeededRendersRepeatAndAllocateNothing)
{
    Rate rate;
    auto a = CosineString(rate.Info, 700, 0.3f);
    auto b = CosineString(rate.Info, 700, 0.3f);
    a->SetPitch(57.0f, 0.2f);
    b->SetPitch(57.0f, 0.2f);
    tlv_test::RenderScope scope;
    for (int n = 0; n < 50; ++n) {
        a->ProcessInPlace(a->OutputBlock);
        b->ProcessInPlace(b->OutputBlock);
        ASSERT_EQ(std::memcmp(a->OutputBlock, b->OutputBlock, sizeof(float) * mono_test::kBlock), 0);
    }
    a->Pluck();
    EXPECT_EQ(scope.Allocations(), 0u);
}

} // namespace

// Two strings rendered side by side with the mix give, bit for bit, what each renders alone
// with the crossfade after it: strings that draw in step (one seed) and ones that do not, at
// lengths, chances, pitches and mix positions that differ, across a pluck and a retune.
TEST(PluckedString, PairRendersAsTwoStringsAndTheirCrossfade)
{
    const struct {
        int32_t LengthA, LengthB;
        float ChanceA, ChanceB, PitchA, PitchB, Detune, Mix;
        uint64_t SeedB;
    } cases[] = {
        {256, 256, 0.99f, 0.99f, 57.0f, 57.0f, 0.0f, 0.5f, 7},  {400, 90, 0.5f, 1.0f, 45.0f, 81.0f, 0.3f, 0.0f, 7},
        {6000, 4, 0.0f, 0.7f, 120.0f, 0.0f, 12.0f, 1.0f, 7},    {300, 301, 0.9f, 0.2f, 60.0f, 60.5f, -0.2f, 0.3f, 11},
        {1500, 8, 1.0f, 0.0f, 30.0f, 100.0f, 5.0f, 0.75f, 123},
    };
    Rate rate;
    for (const auto& c : cases) {
        auto make = [&](int32_t Length, float Chance, uint64_t Seed) {
            return NoiseString(rate.Info, Length, Chance, Seed);
        };
        auto a = make(c.LengthA, c.ChanceA, 7), b = make(c.LengthB, c.ChanceB, c.SeedB);
        auto refA = make(c.LengthA, c.ChanceA, 7), refB = make(c.LengthB, c.ChanceB, c.SeedB);
        const int32_t n = a->Info->BlockLength;
        for (int32_t block = 0; block < 300; ++block) {
            const float shift = block < 150 ? 0.0f : 2.0f;
            if (block == 200) {
                for (TDSPPluckedString* s : {a.get(), b.get(), refA.get(), refB.get()})
                    s->Pluck();
            }
            for (TDSPPluckedString* s : {a.get(), refA.get()})
                s->SetPitch(c.PitchA + shift, c.Detune);
            for (TDSPPluckedString* s : {b.get(), refB.get()})
                s->SetPitch(c.PitchB, c.Detune - shift);
            TDSPPluckedString::ProcessPair(*a, *b, c.Mix);
            refA->ProcessInPlace(refA->OutputBlock);
            refB->ProcessInPlace(refB->OutputBlock);
            for (int32_t i = 0; i < n; ++i)
                refA->OutputBlock[i] += c.Mix * (refB->OutputBlock[i] - refA->OutputBlock[i]);
            ASSERT_EQ(std::memcmp(a->OutputBlock, refA->OutputBlock, sizeof(float) * size_t(n)), 0)
                << c.LengthA << "/" << c.LengthB << " block " << block;
            ASSERT_EQ(std::memcmp(b->OutputBlock, refB->OutputBlock, sizeof(float) * size_t(n)), 0)
                << c.LengthA << "/" << c.LengthB << " block " << block;
        }
        EXPECT_EQ(std::memcmp(a->Loop, refA->Loop, sizeof(a->Loop)), 0);
        EXPECT_EQ(a->WriteIndex, refA->WriteIndex);
        EXPECT_EQ(b->LastAverage, refB->LastAverage);
    }
}

// A pair rendered with its heads in lanes and averaging chosen by mask each give, bit for bit,
// what the one-step routine with the branch gives: alone and in pairs that draw in step or
// not, at lengths near the minimum, heads that sit on the write position (a speed of one slot
// per sample), chances across 0..1, detune, a retune and a pluck mid-note.
TEST(PluckedString, LanesAndMaskedAveragingRenderAsTheStep)
{
    Rate rate;
    // The note whose forward head moves one slot per sample on a loop of Length.
    auto onTheWriter = [&](int32_t Length) { return FastHzToNote(float(kRate) / float(Length)); };
    const struct {
        int32_t LengthA, LengthB;
        float ChanceA, ChanceB, PitchA, PitchB, Detune;
        uint64_t SeedB;
    } cases[] = {
        {4, 5, 0.5f, 0.3f, 60.0f, 72.0f, 0.0f, 7},
        {256, 256, 0.99f, 0.5f, onTheWriter(256), onTheWriter(256), 0.0f, 7},
        {300, 90, 0.0f, 1.0f, 45.0f, 81.0f, 0.4f, 11},
        {6000, 8, 0.2f, 0.95f, 120.0f, 20.0f, 12.0f, 7},
        {1000, 1000, 0.6f, 0.05f, onTheWriter(1000), 50.0f, -3.0f, 123},
    };
    const struct {
        bool Masked, Lanes;
    } ways[] = {{true, true}, {false, true}, {true, false}};
    for (const auto& c : cases)
        for (const auto& way : ways) {
            auto make = [&](int32_t Length, float Chance, uint64_t Seed, bool New) {
                auto s = NoiseString(rate.Info, Length, Chance, Seed);
                s->MaskedSteps = New && way.Masked;
                s->InLanes = New && way.Lanes;
                return s;
            };
            // Pair, pair reference, single, single reference.
            auto a = make(c.LengthA, c.ChanceA, 7, true), b = make(c.LengthB, c.ChanceB, c.SeedB, true);
            auto refA = make(c.LengthA, c.ChanceA, 7, false), refB = make(c.LengthB, c.ChanceB, c.SeedB, false);
            auto one = make(c.LengthB, c.ChanceB, c.SeedB, true), refOne = make(c.LengthB, c.ChanceB, c.SeedB, false);
            const size_t bytes = sizeof(float) * size_t(a->Info->BlockLength);
            const std::string at = std::to_string(c.LengthA) + "/" + std::to_string(c.LengthB) +
                                   (way.Masked ? " masked" : "") + (way.Lanes ? " lanes" : "");
            for (int32_t block = 0; block < 400; ++block) {
                const float shift = block < 150 ? 0.0f : 1.5f;
                if (block == 250)
                    for (TDSPPluckedString* s : {a.get(), b.get(), refA.get(), refB.get(), one.get(), refOne.get()})
                        s->Pluck();
                for (TDSPPluckedString* s : {a.get(), refA.get()})
                    s->SetPitch(c.PitchA + shift, c.Detune);
                for (TDSPPluckedString* s : {b.get(), refB.get(), one.get(), refOne.get()})
                    s->SetPitch(c.PitchB, c.Detune - shift);
                TDSPPluckedString::ProcessPair(*a, *b, 0.3f);
                TDSPPluckedString::ProcessPair(*refA, *refB, 0.3f);
                one->ProcessInPlace(one->OutputBlock);
                refOne->ProcessInPlace(refOne->OutputBlock);
                ASSERT_EQ(std::memcmp(a->OutputBlock, refA->OutputBlock, bytes), 0) << at << " block " << block;
                ASSERT_EQ(std::memcmp(b->OutputBlock, refB->OutputBlock, bytes), 0) << at << " block " << block;
                ASSERT_EQ(std::memcmp(one->OutputBlock, refOne->OutputBlock, bytes), 0) << at << " block " << block;
            }
            // The whole loop, the slot after the length too.
            EXPECT_EQ(std::memcmp(a->Loop, refA->Loop, sizeof(a->Loop)), 0) << at;
            EXPECT_EQ(std::memcmp(b->Loop, refB->Loop, sizeof(b->Loop)), 0) << at;
            EXPECT_EQ(std::memcmp(one->Loop, refOne->Loop, sizeof(one->Loop)), 0) << at;
            EXPECT_EQ(b->ForwardPosition, refB->ForwardPosition) << at;
            EXPECT_EQ(a->BackwardPosition, refA->BackwardPosition) << at;
            EXPECT_EQ(b->LastAverage, refB->LastAverage) << at;
            EXPECT_EQ(one->LastAverage, refOne->LastAverage) << at;
        }
}

// A pair rendered in runs gives, bit for bit, what the one-step routine gives: blocks of odd
// lengths, loops down to the minimum, heads that meet the write position inside a block (at
// one slot per sample, just under, and at the card's note), heads that wrap on every sample,
// chances of 0, 0.5, 0.99 and 1 (one for both strings or not), strings in and out of step, and
// a retune, a new chance and a pluck mid-note.
TEST(PluckedString, PairInRunsRendersAsTheStep)
{
    auto onTheWriter = [](int32_t Length) { return FastHzToNote(float(kRate) / float(Length)); };
    const struct {
        int32_t Block, LengthA, LengthB;
        float ChanceA, ChanceB, PitchA, PitchB, Detune, Mix, NewChance;
        uint64_t SeedB;
    } cases[] = {
        {37, 4, 4, 0.99f, 0.99f, 60.0f, 60.0f, 0.0f, 0.5f, 1.0f, 7},
        {44, 256, 256, 0.99f, 0.99f, 36.0f, 36.0f, 0.0f, 0.5f, 0.5f, 7},
        {45, 256, 255, 0.99f, 0.99f, onTheWriter(256), onTheWriter(255) - 0.05f, 0.0f, 0.3f, 0.99f, 7},
        {1, 300, 90, 0.0f, 1.0f, 45.0f, 81.0f, 0.4f, 0.7f, 0.0f, 11},
        {101, 6000, 5, 0.5f, 0.5f, 120.0f, 150.0f, 12.0f, 0.25f, 0.99f, 7},
        {3, 1000, 997, 1.0f, 1.0f, onTheWriter(1000), onTheWriter(997), -3.0f, 1.0f, 0.5f, 123},
        {63, 64, 65, 0.5f, 0.99f, 100.0f, 30.0f, 0.1f, 0.0f, 0.0f, 7},
    };
    constexpr int32_t kFrames = 9000;
    for (const auto& c : cases) {
        TDSPRateInfo info = MakeRateInfo(kRate, c.Block);
        auto make = [&](int32_t Length, float Chance, uint64_t Seed, bool InRuns) {
            auto s = NoiseString(info, Length, Chance, Seed);
            s->InLanes = InRuns;
            return s;
        };
        auto a = make(c.LengthA, c.ChanceA, 7, true), b = make(c.LengthB, c.ChanceB, c.SeedB, true);
        auto refA = make(c.LengthA, c.ChanceA, 7, false), refB = make(c.LengthB, c.ChanceB, c.SeedB, false);
        const std::vector<TDSPPluckedString*> all = {a.get(), b.get(), refA.get(), refB.get()};
        const size_t bytes = sizeof(float) * size_t(c.Block);
        const std::string at =
            std::to_string(c.Block) + ": " + std::to_string(c.LengthA) + "/" + std::to_string(c.LengthB);
        const int32_t blocks = kFrames / c.Block;
        for (int32_t block = 0; block < blocks; ++block) {
            const float shift = block < blocks / 4 ? 0.0f : 1.5f;
            if (block == blocks / 2)
                for (TDSPPluckedString* s : all)
                    s->DampingChance = c.NewChance;
            if (block == 3 * blocks / 4)
                for (TDSPPluckedString* s : all)
                    s->Pluck();
            for (TDSPPluckedString* s : {a.get(), refA.get()})
                s->SetPitch(c.PitchA + shift, c.Detune);
            for (TDSPPluckedString* s : {b.get(), refB.get()})
                s->SetPitch(c.PitchB - shift, c.Detune + shift);
            TDSPPluckedString::ProcessPair(*a, *b, c.Mix);
            TDSPPluckedString::ProcessPair(*refA, *refB, c.Mix);
            ASSERT_EQ(std::memcmp(a->OutputBlock, refA->OutputBlock, bytes), 0) << at << " block " << block;
            ASSERT_EQ(std::memcmp(b->OutputBlock, refB->OutputBlock, bytes), 0) << at << " block " << block;
        }
        ExpectPairsStandAlike(*a, *b, *refA, *refB, c.Mix, at);
    }
}

// Two strings in one state with one loop render once for both and give, bit for bit, what the
// one-step routine gives the pair: through a detune that parts them and its undoing, a pluck
// that makes them one again, loops that differ by their exciter under equal positions and
// draws, a copy of one into the other, a longer loop, and blocks longer than the loop.
TEST(PluckedString, TwinsRenderAsThePair)
{
    auto onTheWriter = [](int32_t Length) { return FastHzToNote(float(kRate) / float(Length)); };
    const struct {
        int32_t Block, Length;
        float Chance, Pitch, Mix;
    } cases[] = {
        {44, 256, 0.99f, 36.0f, 0.5f},
        {37, 8, 0.5f, 60.0f, 0.3f},
        {45, 255, 1.0f, onTheWriter(255), -0.25f},
        {1, 300, 0.0f, 45.0f, 1.0f},
    };
    for (const auto& c : cases) {
        TDSPRateInfo info = MakeRateInfo(kRate, c.Block);
        auto make = [&](bool InLanes) {
            auto s = NoiseString(info, c.Length, c.Chance, 7);
            s->InLanes = InLanes;
            return s;
        };
        auto a = make(true), b = make(true), refA = make(false), refB = make(false);
        const std::vector<TDSPPluckedString*> all = {a.get(), b.get(), refA.get(), refB.get()};
        const size_t bytes = sizeof(float) * size_t(c.Block);
        const std::string at = std::to_string(c.Block) + ": " + std::to_string(c.Length);
        const int32_t blocks = 6000 / c.Block;
        auto when = [&](int32_t Block, int32_t Eighth) { return Block == Eighth * blocks / 8; };
        for (int32_t block = 0; block < blocks; ++block) {
            // Detuned B parts the two; back in tune, they stay apart until a pluck.
            const float detuneB = block >= blocks / 8 && block < 2 * blocks / 8 ? 0.3f : 0.0f;
            if (when(block, 3))
                for (TDSPPluckedString* s : all)
                    s->Pluck();
            if (when(block, 4)) {
                for (TDSPPluckedString* s : {b.get(), refB.get()})
                    s->Exciter.SetWaveform(3.0f);
                for (TDSPPluckedString* s : all)
                    s->Pluck();
            }
            if (when(block, 5)) {
                a->CopyFrom(b.get());
                refA->CopyFrom(refB.get());
            }
            if (when(block, 6))
                for (TDSPPluckedString* s : all)
                    s->RequestedLength = c.Length + 40;
            for (TDSPPluckedString* s : {a.get(), refA.get()})
                s->SetPitch(c.Pitch, 0.0f);
            for (TDSPPluckedString* s : {b.get(), refB.get()})
                s->SetPitch(c.Pitch, detuneB);
            TDSPPluckedString::ProcessPair(*a, *b, c.Mix);
            TDSPPluckedString::ProcessPair(*refA, *refB, c.Mix);
            ASSERT_EQ(std::memcmp(a->OutputBlock, refA->OutputBlock, bytes), 0) << at << " block " << block;
            ASSERT_EQ(std::memcmp(b->OutputBlock, refB->OutputBlock, bytes), 0) << at << " block " << block;
        }
        ExpectPairsStandAlike(*a, *b, *refA, *refB, c.Mix, at);
    }
}

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/envelopes.h"
#include "foundation/conversions.h"
#include "render_scope.h"
#include "support/node_builder.h"

namespace {

// Hard retrigger leaves out the fade-in from the previous level, so the stages show bare.
template <class T> std::unique_ptr<T> Env(float A, float D, float S, float R, int32_t Rate = 44100, bool Hard = true)
{
    auto e = dsp_test::MakeBuffered<T>(Rate, 64);
    e->HardRetrigger = Hard;
    e->SetAttack(A);
    e->SetDecay(D);
    e->SetSustain(S);
    e->SetRelease(R);
    return e;
}

std::vector<float> Levels(TDSPEnvelope& E, int N)
{
    std::vector<float> v;
    for (int i = 0; i < N; ++i) {
        E.Process();
        v.push_back(E.Level);
    }
    return v;
}

TEST(Envelopes, ReachesSustainAfterTheStageSamples)
{
    for (int32_t rate : {44100, 48000}) {
        const float S = float(rate / 1000);
        auto e = Env<TDSPADSR>(10.3f, 21.7f, 0.4f, 50, rate);
        e->SetGate(1.0f);
        // The attack runs two samples beyond its rounded length before the decay starts at 1.
        const int a = RoundF(10.3f * S) + 2, d = RoundF(21.7f * S);
        const std::vector<float> v = Levels(*e, a + d + 10);
        // Independent check of the whole curve from the stage lengths alone.
        for (int i = 0; i < a; ++i)
            ASSERT_NEAR(v[size_t(i)], float(i) / float(a), 1e-5f) << rate << " " << i;
        for (int i = a; i < a + d; ++i)
            ASSERT_NEAR(v[size_t(i)], 1.0f - float(i - a) / float(d) * 0.6f, 1e-5f) << rate << " " << i;
        EXPECT_GT(v[size_t(a + d - 1)], 0.4f) << rate;
        for (int i = a + d; i < a + d + 10; ++i)
            EXPECT_EQ(v[size_t(i)], 0.4f) << rate << " " << i;
    }
}

TEST(Envelopes, ARateChangeRecalculates)
{
    auto e = Env<TDSPADSR>(10, 10, 0.5f, 10);
    e->Process();
    EXPECT_EQ(e->AttackLength, 440 + 2);
    e->SetSampleRate(48000, 64);
    e->Process();
    EXPECT_EQ(e->AttackLength, 480 + 2);
}

TEST(Envelopes, EmptyStages)
{
    auto attack0 = Env<TDSPADSR>(0, 10, 0.5f, 10);
    attack0->SetGate(1);
    EXPECT_EQ(Levels(*attack0, 1)[0], 1.0f);

    auto decay0 = Env<TDSPADSR>(0, 0, 0.3f, 10);
    decay0->SetGate(1);
    EXPECT_EQ(Levels(*decay0, 1)[0], 0.3f);

    auto release0 = Env<TDSPADSR>(0, 0, 0.3f, 0);
    release0->SetGate(1);
    Levels(*release0, 5);
    release0->SetGate(0);
    release0->Process();
    EXPECT_EQ(release0->Level, 0.0f);
    EXPECT_TRUE(release0->Finished);
}

TEST(Envelopes, GateChanges)
{
    auto e = Env<TDSPADSR>(1, 1, 0.5f, 10, 44100, false);
    e->SetGate(0.5f);
    Levels(*e, 300);
    e->SetGate(0.9f); // ignored while held
    EXPECT_EQ(e->Velocity, 0.5f);
    e->Process();
    EXPECT_EQ(e->OutputValue, 0.25f);

    e->SetGate(0.0f); // release from the held level
    const std::vector<float> rel = Levels(*e, 221);
    EXPECT_FLOAT_EQ(rel[0], 0.5f);
    EXPECT_NEAR(rel[220], 0.25f, 1e-5f);

    // A new gate crossfades from where the release was, over 6 ms on a new envelope.
    const float from = e->Level;
    e->SetGate(0.7f);
    EXPECT_NEAR(e->OutputValue, from * 0.7f, 1e-6f);
    const std::vector<float> on = Levels(*e, 400);
    EXPECT_FLOAT_EQ(on[0], from);
    const int fade = 6 * 44;
    EXPECT_FALSE(e->Crossfading);
    for (int i = 1; i < fade; ++i) {
        const float target = i < 46 ? float(i) / 46.0f : std::max(1.0f - float(i - 46) / 44.0f * 0.5f, 0.5f);
        ASSERT_NEAR(on[size_t(i)], from + (target - from) * float(i) / float(fade), 1e-5f) << i;
    }
    EXPECT_EQ(on[399], 0.5f);
}

TEST(Envelopes, CrossfadeLengthsByNoteStart)
{
    struct Case {
        const char* Name;
        std::function<void(TDSPADSR&)> Prepare;
        int Samples;
    };
    const Case cases[] = {
        {"new envelope", [](TDSPADSR&) {}, 6 * 44},
        {"after Restart",
         [](TDSPADSR& e) {
             e.Restart(1);
             e.Reset();
         },
         8 * 44},
        {"hard retrigger", [](TDSPADSR& e) { e.HardRetrigger = true; }, 0},
    };
    for (const Case& c : cases) {
        auto e = Env<TDSPADSR>(0, 0, 0.5f, 100, 44100, false);
        c.Prepare(*e);
        e->Level = 0.8f; // left over from an earlier note
        e->SetGate(1);
        std::vector<float> v = Levels(*e, c.Samples + 1);
        EXPECT_FLOAT_EQ(v[0], c.Samples > 0 ? 0.8f : 0.5f) << c.Name;
        if (c.Samples > 0) {
            EXPECT_GT(v[size_t(c.Samples - 1)], 0.5f) << c.Name;
        }
        EXPECT_EQ(v[size_t(c.Samples)], 0.5f) << c.Name;
    }
}

TEST(Envelopes, MembersAfterTheGate)
{
    auto ad = Env<TDSPADEnvelope>(0, 1000, 0, 5000);
    ad->SetGate(1);
    Levels(*ad, 100);
    ad->SetGate(0);
    const std::vector<float> v = Levels(*ad, 8 * 44 + 1);
    EXPECT_GT(v[8 * 44 - 1], 0.0f);
    EXPECT_EQ(v[8 * 44], 0.0f);
    EXPECT_TRUE(ad->Finished);

    // The attack-only and decay-only members keep their level after the gate.
    std::unique_ptr<TDSPEnvelope> keep[] = {Env<TDSPAEnvelope>(1, 0, 0, 0), Env<TDSPDEnvelope>(0, 10, 0, 0)};
    for (auto& k : keep) {
        k->SetGate(1);
        Levels(*k, 20);
        const float held = k->Level;
        EXPECT_GT(held, 0.0f);
        k->SetGate(0);
        EXPECT_EQ(Levels(*k, 50)[49], held);
    }

    auto dsr = Env<TDSPDSREnvelope>(0, 1, 0.25f, 1);
    dsr->SetGate(1);
    const std::vector<float> s = Levels(*dsr, 100);
    EXPECT_EQ(s[0], 1.0f);
    EXPECT_EQ(s[99], 0.25f);

    auto adr = Env<TDSPADREnvelope>(1, 1, 0.25f, 1);
    adr->SetGate(1);
    EXPECT_EQ(Levels(*adr, 200)[199], 0.0f);
}

TEST(Envelopes, BreakLevelAndSecondDecay)
{
    auto e = dsp_test::MakeBuffered<TDSPDBDREnvelope>(44100, 64);
    e->HardRetrigger = true;
    e->SetDecay(1);
    e->SetBreakLevel(0.6f);
    e->SetDecay2(1);
    e->SetRelease(1);
    e->SetGate(1);
    const std::vector<float> v = Levels(*e, 100);
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_NEAR(v[10], 1.0f - 10.0f / 44.0f, 1e-5f);
    EXPECT_EQ(v[20], 0.6f); // floored at the break level
    EXPECT_EQ(v[40], 0.6f);
    EXPECT_NEAR(v[44 + 22], 0.6f * 0.5f, 1e-5f);
    EXPECT_EQ(v[99], 0.0f);
}

TEST(Envelopes, ClampsAndUnconnectedInputs)
{
    TDSPADSR e;
    e.SetSpeed(0.001f);
    EXPECT_EQ(e.Speed, 0.01f);
    e.SetSpeed(9);
    EXPECT_EQ(e.Speed, 5.0f);
    e.SetSustain(2);
    EXPECT_EQ(e.SustainLevel, 1.0f);

    auto in = dsp_test::MakeBuffered<TDSPADSR>(44100, 64);
    std::vector<float> gate(64, 1.0f);
    in->Inputs[0] = gate.data();
    in->ProcessInputsBlock();
    EXPECT_EQ(in->AttackTime, 512.0f);
    EXPECT_EQ(in->SustainLevel, 1.0f);
    EXPECT_EQ(in->AttackLength, RoundF(512.0f * 44.0f) + 2);
}

TEST(Envelopes, LogarithmicOutput)
{
    EXPECT_EQ(TDSPEnvelope::LogLevel(1.0f, 0.8f), 0.8f);
    EXPECT_EQ(TDSPEnvelope::LogLevel(0.0f, 0.8f), 0.0f);
    EXPECT_NEAR(TDSPEnvelope::LogLevel(0.5f, 1.0f), -std::log10(0.55f), 1e-6f);
    auto e = Env<TDSPADSR>(0, 0, 1, 0);
    e->SetGate(0.6f);
    e->ProcessLog();
    EXPECT_EQ(e->OutputValue, 0.6f);
}

TEST(Envelopes, TakeOverCrossfadeLength)
{
    struct Case {
        float TimeFactor;
        int Ms;
    };
    for (const Case& c : {Case{0.005f, RoundF(0.005f * 700)}, Case{0.0f, 0}, Case{1.0f, 20}, Case{0.1f, 6}}) {
        auto prev = Env<TDSPADSR>(0, 0, 0.7f, 100);
        prev->SetGate(1);
        prev->Process();
        auto e = Env<TDSPADSR>(20, 10, 0.5f, 100, 44100, false);
        TVoiceNoteStart rec;
        rec.TimeFactor = c.TimeFactor;
        rec.LevelFactor = 0.5f;
        e->TakeOver(prev.get(), rec, 1.0f);
        EXPECT_EQ(e->CrossfadeMs, c.Ms) << c.TimeFactor;
        EXPECT_EQ(e->Crossfading, c.Ms > 0) << c.TimeFactor;
        EXPECT_FLOAT_EQ(e->AttackOffset, 0.35f);
        e->Process();
        EXPECT_FLOAT_EQ(e->Level, c.Ms > 0 ? 0.7f : 0.35f) << c.TimeFactor;
    }
}

// The block fill runs a stage at a time; it must give the per-sample step's values exactly,
// through crossfades, an attack from an offset, the release and its end.
TEST(Envelopes, BlockRunsEqualThePerSampleStep)
{
    struct Case {
        const char* Name;
        float A, D, S, R;
        bool Hard, TakeOver;
    } cases[] = {
        {"plain", 3.1f, 4.7f, 0.4f, 2.3f, true, false},        {"crossfaded", 3.1f, 4.7f, 0.4f, 2.3f, false, false},
        {"offset", 5.0f, 2.0f, 0.6f, 1.0f, false, true},       {"empty stages", 0, 0, 0.3f, 0, true, false},
        {"full sustain", 2.0f, 3.0f, 1.0f, 4.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto block = Env<TDSPADSR>(c.A, c.D, c.S, c.R, 44100, c.Hard);
        auto sample = Env<TDSPADSR>(c.A, c.D, c.S, c.R, 44100, c.Hard);
        auto prev = Env<TDSPADSR>(0, 0, 0.7f, 100);
        prev->SetGate(1);
        prev->Process();
        TVoiceNoteStart rec;
        rec.TimeFactor = 0.2f;
        rec.LevelFactor = 0.5f;
        // Gate steps per block: on, held, off through the release, on again over the tail.
        const float gates[] = {0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.8f, 0.0f, 0.0f,
                               0.0f, 0.0f, 0.0f, 0.9f, 0.9f, 0.0f, 0.0f};
        for (size_t b = 0; b < std::size(gates); ++b) {
            SCOPED_TRACE(b);
            if (c.TakeOver && b == 0) {
                block->TakeOver(prev.get(), rec, gates[b]);
                sample->TakeOver(prev.get(), rec, gates[b]);
            }
            block->SetGate(gates[b]);
            sample->SetGate(gates[b]);
            block->ProcessBlock();
            for (int i = 0; i < 64; ++i) {
                sample->Process();
                ASSERT_EQ(block->OutputBlock[i], sample->OutputValue) << i;
            }
            ASSERT_EQ(block->Level, sample->Level);
            ASSERT_EQ(block->HeldLevel, sample->HeldLevel);
            ASSERT_EQ(block->Position, sample->Position);
            ASSERT_EQ(block->Finished, sample->Finished);
            ASSERT_EQ(block->OutputValue, sample->OutputValue);
        }
    }
}

TEST(Envelopes, ContinueLegatoCopiesTheHeldNote)
{
    auto prev = Env<TDSPADSR>(1, 1, 0.5f, 10);
    prev->SetGate(1);
    Levels(*prev, 60);
    auto e = Env<TDSPADSR>(1, 1, 0.5f, 10);
    e->ContinueLegato(prev.get(), TVoiceNoteStart{}, 1.0f);
    EXPECT_EQ(e->Position, prev->Position);
    EXPECT_EQ(e->HeldLevel, prev->HeldLevel);
    EXPECT_EQ(e->CrossfadeLength, 8 * 44);
    prev->SetGate(0);
    auto after = Env<TDSPADSR>(1, 1, 0.5f, 10);
    after->ContinueLegato(prev.get(), TVoiceNoteStart{}, 1.0f); // a released voice is taken over
    EXPECT_TRUE(after->FromAttackOffset);
}

std::vector<float> Loop(int16_t Mode, float Decay)
{
    TDSPADHADSR e;
    e.CreatePrivateInfo();
    e.SetSampleRate(44100, 44);
    e.SetAttack(2);
    e.SetHold(1);
    e.SetDecay(3);
    e.SetSustain(0.2f);
    e.SetDecay(Decay);
    e.SetLoopMode(Mode);
    e.Restart(1.0f);
    std::vector<float> v;
    for (int i = 0; i < 30; ++i) {
        e.Process();
        v.push_back(e.Level);
    }
    return v;
}

// Rises of the level after the first attack: one per loop back.
int LoopRises(const std::vector<float>& V)
{
    int rises = 0;
    for (size_t i = 4; i < V.size(); ++i)
        rises += V[i] > V[i - 1];
    return rises;
}

TEST(Envelopes, LoopModesOfTheMillisecondEnvelope)
{
    // Attack 2 ms lasts 89 samples, so the millisecond steps see 0, 44/89, 88/89; hold 1 ms
    // from sample 89; decay 3 ms from 133 to 265; then sustain.
    const std::vector<float> none = Loop(0, 3);
    EXPECT_NEAR(none[1], 44.0f / 89.0f, 1e-6f);
    EXPECT_EQ(none[3], 1.0f);
    EXPECT_NEAR(none[4], 1.0f - 43.0f / 132.0f * 0.8f, 1e-6f);
    EXPECT_EQ(none[7], 0.2f);
    EXPECT_EQ(LoopRises(none), 0);

    // Mode 6 jumps back to the attack end once per note.
    const std::vector<float> once = Loop(6, 3);
    EXPECT_EQ(once[7], 1.0f);
    EXPECT_EQ(LoopRises(once), 1);
    EXPECT_EQ(once[29], 0.2f);

    EXPECT_GT(LoopRises(Loop(4, 3)), 4); // endless
    EXPECT_EQ(LoopRises(Loop(6, 0)), 0); // no decay, no loop
}

TEST(Envelopes, OscillatorDelay)
{
    TDSPADHADSR e;
    e.SetDelay(10);
    e.SetOscDelayAmount(0.5f);
    e.SetOscDelayMode(1);
    e.SetAttack(5);
    e.Restart(1);
    EXPECT_FALSE(e.DelayDone());
    for (int i = 0; i < 5; ++i)
        e.Process();
    EXPECT_TRUE(e.DelayDone());
    EXPECT_EQ(e.Level, 0.0f); // still inside the envelope's own delay
}

TEST(Envelopes, RenderRoutinesDoNotAllocate)
{
    auto e = Env<TDSPADSR>(3, 5, 0.5f, 4);
    std::vector<float> gate(64, 1.0f), block(64);
    e->Inputs[0] = gate.data();
    auto d = dsp_test::MakeBuffered<TDSPDBDREnvelope>(44100, 64);
    auto h = dsp_test::MakeBuffered<TDSPADHADSR>(44100, 64);
    h->SetGate(1);
    tlv_test::RenderScope scope;
    for (int i = 0; i < 20; ++i) {
        e->SetAttack(float(i)); // a recalculation inside the render allocates nothing either
        e->ProcessInputsBlock();
        e->ProcessBlockLog();
        e->ProcessInPlace(block.data());
        e->RenderLevels(block.data());
        CurrentSampleIndex = int16_t(i);
        e->ProcessInputsSampleLog();
        d->ProcessInputsBlock();
        h->ProcessBlock();
    }
    gate.assign(64, 0.0f);
    e->ProcessInputsBlock();
    CurrentSampleIndex = 0;
    EXPECT_EQ(scope.Allocations(), 0u);
}

TEST(Envelopes, BlockRenderInPlace)
{
    auto e = Env<TDSPADSR>(1, 1, 0.5f, 1);
    e->SetGate(0.8f);
    std::vector<float> block(44);
    for (int i = 0; i < 4; ++i)
        e->ProcessInPlace(block.data());
    for (float v : block)
        EXPECT_FLOAT_EQ(v, 0.4f);
    e->SetGate(0);
    e->ProcessInPlace(block.data());
    EXPECT_NEAR(block[0], 0.4f * (1.0f - 1.0f / 44.0f), 1e-5f);
    EXPECT_NEAR(block[43], 0.0f, 1e-6f);
    e->ProcessInPlace(block.data());
    EXPECT_TRUE(e->Finished);
    for (float v : block)
        EXPECT_EQ(v, 0.0f);
}

} // namespace

// A reset asked for some samples into the next block holds the level up to there and then
// releases exactly as a reset at a block's start does, that many samples later: through a
// render into a millisecond and through the envelope's own block.
TEST(Envelopes, AResetInsideABlockReleasesFromItsSample)
{
    for (const bool own : {false, true})
        for (const int32_t rate : {44100, 48000, 96000}) {
            const auto render = [&](int32_t At, int32_t Blocks, int32_t& Length) {
                auto e = Env<TDSPADSR>(1, 1, 0.5f, 3, rate);
                Length = own ? e->RenderBlockLength() : rate / 1000;
                e->SetGate(1.0f);
                std::vector<float> block(static_cast<size_t>(Length)), out;
                const auto next = [&] {
                    if (!own) return e->RenderLevels(block.data());
                    e->ProcessBlock();
                    std::copy_n(e->OutputBlock, Length, block.begin());
                };
                for (int32_t b = 0; b < 5; ++b)
                    next();
                e->ResetAt(At);
                for (int32_t b = 0; b < Blocks; ++b) {
                    next();
                    out.insert(out.end(), block.begin(), block.end());
                }
                EXPECT_TRUE(e->Finished);
                return out;
            };
            // The own block is shorter than a millisecond at 96 kHz.
            const int32_t blocks = own ? 7 : 5;
            int32_t n = 0;
            const std::vector<float> start = render(0, blocks, n);
            // The own block's release starts from the held level itself.
            ASSERT_LT(start[own ? 1 : 0], 0.5f);
            for (const int32_t at : {1, n / 2, n - 1}) {
                SCOPED_TRACE(testing::Message() << (own ? "own block, " : "") << rate << " Hz, " << at);
                const std::vector<float> inside = render(at, blocks, n);
                for (int32_t i = 0; i < at; ++i)
                    ASSERT_EQ(inside[size_t(i)], 0.5f);
                EXPECT_TRUE(std::equal(start.begin(), start.end() - at, inside.begin() + at));
            }
        }
}

// Whatever reaches the envelope before its render (a new note, a hard stop) finds the reset
// done: a waiting one never outlives the block or holds a note on.
TEST(Envelopes, AWaitingResetIsDoneBeforeAnythingElseTouchesTheEnvelope)
{
    const std::vector<std::function<void(TDSPADSR&)>> touches = {
        [](TDSPADSR& e) { e.SetGate(0.9f); },
        [](TDSPADSR& e) { e.Restart(0.9f); },
        [](TDSPADSR& e) { e.Process(); },
    };
    for (size_t t = 0; t < touches.size(); ++t) {
        SCOPED_TRACE(t);
        auto e = Env<TDSPADSR>(1, 1, 0.5f, 3);
        e->SetGate(1.0f);
        Levels(*e, 200);
        e->ResetAt(20);
        touches[t](*e);
        EXPECT_EQ(e->ResetFrame, 0);
    }
}

// The block a reset splits still tells what it would have ended at held, in the attack, the
// decay and at the sustain level, whatever the frame: the value an unsplit twin ends at.
TEST(Envelopes, ASplitBlockKeepsTheValueItWouldHaveEndedAtHeld)
{
    struct Stage {
        const char* Name;
        int32_t BlocksBefore;
    };
    for (const Stage& stage : {Stage{"attack", 1}, Stage{"decay", 6}, Stage{"sustain", 30}})
        for (const int32_t rate : {44100, 48000, 96000}) {
            const int32_t n = rate / 1000;
            for (const int32_t at : {1, n / 2, n - 1}) {
                SCOPED_TRACE(testing::Message() << stage.Name << ", " << rate << " Hz, " << at);
                auto split = Env<TDSPADSR>(3, 8, 0.4f, 5, rate);
                auto twin = Env<TDSPADSR>(3, 8, 0.4f, 5, rate);
                std::vector<float> block(static_cast<size_t>(n));
                for (TDSPADSR* e : {split.get(), twin.get()}) {
                    e->SetGate(1.0f);
                    for (int32_t b = 0; b < stage.BlocksBefore; ++b)
                        e->RenderLevels(block.data());
                }
                split->ResetAt(at);
                split->RenderLevels(block.data());
                twin->RenderLevels(block.data());
                EXPECT_EQ(split->HeldOutputValue, twin->OutputValue);
                EXPECT_NE(split->OutputValue, twin->OutputValue);
                EXPECT_EQ(twin->HeldOutputValue, twin->OutputValue);
            }
        }
}

// A block filled in two spans, cut anywhere in the attack, the decay, the sustain or the
// release (up to its end), holds the levels one fill of the block gives and ends where it ends.
TEST(Envelopes, ABlockFilledInTwoSpansHoldsTheLevelsOfOneFill)
{
    struct Stage {
        const char* Name;
        int32_t HeldBlocks;
        bool Released, ToItsEnd; // released, and rendered up to the block its release ends in
    };
    constexpr int32_t n = 64;
    for (const Stage& stage :
         {Stage{"attack", 1, false, false}, Stage{"decay", 4, false, false}, Stage{"sustain", 30, false, false},
          Stage{"release", 30, true, false}, Stage{"release's end", 30, true, true}})
        for (const int32_t rate : {44100, 48000, 96000})
            for (const int32_t at : {1, n / 2, n - 1}) {
                SCOPED_TRACE(testing::Message() << stage.Name << ", " << rate << " Hz, " << at);
                auto whole = Env<TDSPADSR>(3, 8, 0.4f, 5, rate);
                auto split = Env<TDSPADSR>(3, 8, 0.4f, 5, rate);
                for (TDSPADSR* e : {whole.get(), split.get()}) {
                    e->SetGate(1.0f);
                    for (int32_t b = 0; b < stage.HeldBlocks; ++b)
                        e->ProcessBlock();
                    if (!stage.Released) continue;
                    e->Reset();
                    // 5 ms of release: the blocks that end before it does.
                    for (int32_t b = 0; stage.ToItsEnd && b < 5 * rate / 1000 / n; ++b)
                        e->ProcessBlock();
                }
                ASSERT_EQ(whole->RenderBlockLength(), n);
                whole->ProcessBlock();
                split->ProcessSpan(0, at);
                split->ProcessSpan(at, n);
                EXPECT_TRUE(std::equal(whole->OutputBlock, whole->OutputBlock + n, split->OutputBlock));
                EXPECT_EQ(split->OutputValue, whole->OutputValue);
                EXPECT_EQ(split->Finished, whole->Finished);
                EXPECT_EQ(split->Position, whole->Position);
                if (stage.ToItsEnd) EXPECT_TRUE(whole->Finished);
            }
}

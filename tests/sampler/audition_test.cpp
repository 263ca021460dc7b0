// The sampler window's audition sends its notes into the rack's sampler card on the window
// thread: the send takes no lock, so a block never waits on it and it never waits on a block.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "dsp/rate_info.h"
#include "foundation/global_section.h"
#include "lock_probe.h"
#include "lock_scope.h"
#include "render_scope.h"
#include "sampler/audition.h"
#include "sampler/mirage_base.h"
#include "sampler/sampler.h"
#include "sine_bank.h"

namespace {

using namespace std::chrono_literals;
constexpr int16_t kCC = 176, kPitchBend = 224;

// The audition card at a rate, sounding sample 0 of the sine bank as the window selects it.
struct AuditionCard : TMirageBase {
    AuditionCard(TSampler& s, int32_t Rate)
    {
        Sampler = &s;
        info = MakeRateInfo(Rate, Rate / 1000);
        FollowSharedInfo();
        SetInfo(info);
        Initialize();
        PrepareFirstBlock();
        RequestPolyphony(GetVoiceCount(), ExtraVoices);
        ProcessBlock();
        smp::SelectAuditionSource(this, tlv_test::kSineBankNumber, smp::AuditionSource::Sample, 0);
    }
    // The peak of the next block's left channel.
    float NextBlockPeak()
    {
        {
            tlv_test::RenderScope scope;
            ProcessBlock();
        }
        const float* o = OutputBlock(0);
        float peak = 0;
        for (int32_t i = 0; i < Frames(); ++i)
            peak = std::max(peak, std::fabs(o[2 * i]));
        return peak;
    }
    TDSPRateInfo info;
};

class AuditionAtRate : public testing::TestWithParam<int32_t> {};

// A block or a window edit holds the process lock on another thread: the window's audition
// note returns at once, having taken no lock, and the next block sounds it.
TEST_P(AuditionAtRate, ANoteSentWhileAnotherThreadHoldsTheLockReturnsAtOnceAndTheNextBlockSoundsIt)
{
    TSampler sampler;
    tlv_test::AddSineBank(sampler);
    AuditionCard card(sampler, GetParam());
    EXPECT_EQ(card.NextBlockPeak(), 0.0f);

    std::atomic<bool> held{false}, release{false}, sent{false};
    std::thread holder([&] {
        const std::lock_guard lock(GlobalSection);
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!held)
        std::this_thread::yield();
    std::size_t locks = SIZE_MAX;
    std::thread window([&] {
        const tlv_test::LockScope scope;
        smp::SendAuditionNote(&card, 60, 100, 1);
        locks = scope.Others();
        sent = true;
    });
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (!sent && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    const bool returned = sent;
    release = true;
    holder.join();
    window.join();
    EXPECT_TRUE(returned) << "the note waited for the lock";
    EXPECT_EQ(locks, 0u);
    EXPECT_GT(card.NextBlockPeak(), 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Rates, AuditionAtRate, testing::Values(44100, 48000, 96000));

// The audition card, counting the voices it builds while another thread could not take the lock.
struct ProbedAudition : AuditionCard {
    explicit ProbedAudition(TSampler& s) : AuditionCard(s, 48000) {}
    std::unique_ptr<TVORNVoice> CreateVoice(int16_t Index) override
    {
        ++built;
        if (!tlv_test::GlobalSectionFreeElsewhere()) ++builtUnderLock;
        return TMirageBase::CreateVoice(Index);
    }
    int32_t built = 0, builtUnderLock = 0;
};

// The sampler window chooses what the card plays while the song plays: the new voices are built
// with the lock the rack's blocks take left, so that a choice never fades the rack's output out.
TEST(Audition, EachChoiceBuildsTheNewVoicesWithTheLockLeftAndTheNextBlockPlaysIt)
{
    TSampler sampler;
    tlv_test::AddSineBank(sampler);
    ProbedAudition card(sampler);
    for (const smp::AuditionSource source : {smp::AuditionSource::Instrument, smp::AuditionSource::Sample}) {
        SCOPED_TRACE(int(source));
        card.built = card.builtUnderLock = 0;
        smp::SelectAuditionSource(&card, tlv_test::kSineBankNumber, source, 0);
        EXPECT_GT(card.built, 0) << "the choice built no voices";
        EXPECT_EQ(card.builtUnderLock, 0) << "voices built while the lock the blocks take was held";
        EXPECT_EQ(card.SourceMode, source == smp::AuditionSource::Sample ? 1 : 2);
    }
    smp::SendAuditionNote(&card, 60, 100, 1);
    EXPECT_GT(card.NextBlockPeak(), 0.01f);
}

// The sampler renders for the master even while inactive, and an inactive card takes what it
// is sent at once: the window's notes and controllers, sent with no lock while blocks render on
// the audio thread, reach it under its own lock (the race checker sees no race), and the blocks
// allocate nothing.
TEST(Audition, EventsSentToAnInactiveCardWhileBlocksRenderRaceWithNoBlock)
{
    TSampler sampler;
    tlv_test::AddSineBank(sampler);
    AuditionCard card(sampler, 44100);
    card.Active = false;
    const std::size_t allocations = tlv_test::AllocationsInRenderScopes();
    std::atomic<bool> done{false};
    std::atomic<int32_t> blocks{0};
    std::thread audio([&] {
        while (!done) {
            {
                const std::lock_guard lock(GlobalSection);
                tlv_test::BeginRenderScope();
                card.RenderDirect();
                tlv_test::EndRenderScope();
            }
            blocks.fetch_add(1, std::memory_order_relaxed);
            std::this_thread::yield();
        }
    });
    while (blocks.load(std::memory_order_relaxed) == 0)
        std::this_thread::yield();
    for (int32_t i = 0; i < 300; ++i) {
        smp::SendAuditionNote(&card, 60 + i % 12, 100, 1);
        smp::SendAuditionEvent(&card, kCC, 7, i % 128);
        smp::SendAuditionEvent(&card, kCC, 1, (3 * i) % 128);
        smp::SendAuditionEvent(&card, kPitchBend, 0, (i % 64) * 128 - 4096);
        smp::SendAuditionNote(&card, 60 + i % 12, 0, 0);
    }
    done = true;
    audio.join();
    EXPECT_GT(blocks.load(), 0);
    EXPECT_EQ(tlv_test::AllocationsInRenderScopes(), allocations);
}

} // namespace

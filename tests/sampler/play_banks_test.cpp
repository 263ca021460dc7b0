#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include "foundation/global_section.h"
#include "lock_scope.h"
#include "render_scope.h"
#include "sampler/instrument_player.h"
#include "sampler/sampler.h"

namespace {

constexpr int16_t kLevel = 8000;
constexpr int32_t kBank = 3;

// A bank with one instrument: one looped zone over every key whose sample holds one level.
struct PlayRig {
    TSampler sampler;
    TDSPSamplerInstr player;
    TSamplerBank* bank = nullptr;

    explicit PlayRig(int32_t rate)
    {
        bank = sampler.Banks.NewBank(kBank, 0);
        TSBInstrument* instrument = bank->Instruments.AddInstrument();
        AddZone(*instrument, kLevel, rate);
        bank->Refresh();
        sampler.PublishBanks();
        player.Sampler = &sampler;
        player.SetSampleRate(float(rate), -1);
        player.PresetMode = 0;
        player.SetSource(kBank, 0, 0, -1);
        player.Reserve(TDSPSamplerInstr::PrepareBanks(sampler));
    }
    TSBSample* AddZone(TSBInstrument& instrument, int16_t level, int32_t rate)
    {
        constexpr uint32_t kFrames = 4000;
        TSBSample* s = bank->Samples.AddSample();
        s->AllocData(kFrames);
        std::fill_n(s->Values(), kFrames, level);
        s->Header.Length = kFrames;
        s->Header.Scale = 1.0f / 32768.0f;
        s->Header.RootKey = 60;
        s->Header.LoopMode = 1;
        s->Header.LoopEnd = kFrames - 10;
        s->Wave.Header.Channels = 1;
        s->Wave.Header.SampleRate = uint32_t(rate);
        TSBInstrumentZone* z = instrument.AddZoneForSample(s);
        FillInstrumentZoneDefaults(z->Params);
        z->Params.Env1dBLog = 0;
        return s;
    }
    void Start()
    {
        player.SetKey(60);
        player.SetVelocity(127);
        player.SetPitch(60.0f);
        player.StartNote();
    }
    // The left channel's level at the end of the next block.
    float Block()
    {
        player.RenderBlock();
        return player.WorkBuffer[size_t(2 * (player.WorkFrames() - 1))];
    }
};

// Every edit of the window while a note sounds and the audio thread renders: the note plays on as
// it started, the edit takes no lock, the next note plays the edit, and the copy the first note
// held is freed once it let go.
TEST(PlayBanks, AnEditWhileANoteSoundsChangesOnlyTheNextNote)
{
    struct Case {
        const char* what;
        std::function<void(PlayRig&, int32_t rate)> edit;
        int32_t nextZones;
        float nextLevel; // relative to the first note's
    };
    const Case cases[] = {
        {"add a zone", [](PlayRig& r, int32_t rate) { r.AddZone(*r.bank->Instruments.Get(0), kLevel / 2, rate); }, 2,
         1.5f},
        {"remove the zone", [](PlayRig& r, int32_t) { r.bank->Instruments.Get(0)->DeleteZone(0); }, 0, 0.0f},
        {"replace the sample",
         [](PlayRig& r, int32_t) {
             TSBSample& s = *r.bank->Samples.Get(0);
             std::fill_n(s.Values(), s.Header.Length, int16_t(kLevel / 4));
         },
         1, 0.25f},
        {"key range above the note",
         [](PlayRig& r, int32_t) { r.bank->Instruments.Get(0)->Get(0)->Params.KeyLow = 70; }, 0, 0.0f},
        {"delete the bank", [](PlayRig& r, int32_t) { r.sampler.Banks.CloseBank(r.bank); }, 0, 0.0f},
    };
    for (const int32_t rate : {44100, 48000, 96000})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(rate));
            PlayRig rig(rate);
            std::atomic<int32_t> blocks{0};
            std::atomic<bool> stop{false};
            std::atomic<float> before{0.0f}, after{0.0f};
            std::atomic<bool> edited{false};
            std::size_t allocations = 0;
            std::thread audio([&] {
                tlv_test::BeginRenderScope();
                const std::size_t start = tlv_test::AllocationsInRenderScopes();
                rig.Start();
                while (!stop) {
                    const bool done = edited.load();
                    const float level = rig.Block();
                    (done ? after : before).store(level);
                    ++blocks;
                }
                allocations = tlv_test::AllocationsInRenderScopes() - start;
                tlv_test::EndRenderScope();
            });
            const auto await = [&](int32_t more) {
                const int32_t until = blocks + more;
                while (blocks < until)
                    std::this_thread::yield();
            };
            await(50);
            {
                const tlv_test::LockScope locks({&GlobalSection});
                c.edit(rig, rate);
                if (rig.sampler.Banks.IndexOf(rig.bank) >= 0) rig.bank->Refresh();
                rig.sampler.PublishBanks();
                EXPECT_EQ(locks.Count(&GlobalSection), 0u);
            }
            edited = true;
            await(50);
            stop = true;
            audio.join();
            EXPECT_EQ(allocations, 0u);
            const float first = before.load();
            EXPECT_GT(first, 0.1f);
            EXPECT_FLOAT_EQ(after.load(), first) << "the sounding note plays on as it started";
            EXPECT_EQ(rig.sampler.Playback.LiveCopies(), 2) << "the sounding note's copy stays";

            rig.player.EndNote();
            rig.Start();
            EXPECT_EQ(int32_t(rig.player.Active.size()), c.nextZones);
            float next = 0.0f;
            for (int b = 0; b < 20; ++b)
                next = rig.Block();
            EXPECT_NEAR(next, c.nextLevel * first, 1e-3f * first);
            rig.sampler.Playback.FreeUnused();
            EXPECT_EQ(rig.sampler.Playback.LiveCopies(), 1) << "the older copy is freed once no note holds it";
        }
}

// A copy that changed no sample shares every sample's values with the one before, and a
// changed sample gets its own.
TEST(PlayBanks, CopiesShareTheValuesOfSamplesThatDidNotChange)
{
    PlayRig rig(44100);
    TSBSample* second = rig.AddZone(*rig.bank->Instruments.Get(0), kLevel / 2, 44100);
    rig.sampler.PublishBanks();
    const auto values = [&](int32_t index) {
        const smp::PlayBanks* copy = rig.sampler.Playback.Acquire();
        const std::vector<int16_t>* shared = copy->Banks.Get(0)->Samples.Get(index)->Shared.get();
        rig.sampler.Playback.Release(copy);
        return shared;
    };
    const auto* first = values(0);
    const auto* other = values(1);
    rig.bank->Instruments.Get(0)->Get(0)->Params.KeyHigh = 90;
    rig.sampler.PublishBanks(false);
    EXPECT_EQ(values(0), first);
    second->Values()[5] = 1;
    rig.sampler.PublishBanks();
    EXPECT_EQ(values(0), first);
    EXPECT_NE(values(1), other);
    EXPECT_EQ((*values(1))[5], 1);
}

} // namespace

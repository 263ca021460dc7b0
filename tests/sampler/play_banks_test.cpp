#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <set>
#include <thread>

#include "foundation/global_section.h"
#include "lock_scope.h"
#include "message_log.h"
#include "render_scope.h"
#include "sampler/instrument_player.h"
#include "sampler/sampler.h"
#include "soundfont_fixtures.h"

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
    // Starts a note on an audio thread that renders block after block, and makes the edit here
    // while it sounds: the level just before the edit and 50 blocks after it, the render's
    // allocations and the edit's takes of the process lock.
    struct Heard {
        float before = 0.0f, after = 0.0f;
        std::size_t allocations = 0, locks = 0;
    };
    Heard EditWhilePlaying(const std::function<void()>& edit)
    {
        Heard heard;
        std::atomic<int32_t> blocks{0};
        std::atomic<bool> stop{false}, edited{false};
        std::atomic<float> level{0.0f};
        std::thread audio([&] {
            tlv_test::BeginRenderScope();
            const std::size_t start = tlv_test::AllocationsInRenderScopes();
            Start();
            while (!stop) {
                level.store(Block());
                ++blocks;
            }
            heard.allocations = tlv_test::AllocationsInRenderScopes() - start;
            tlv_test::EndRenderScope();
        });
        const auto await = [&](int32_t more) {
            const int32_t until = blocks + more;
            while (blocks < until)
                std::this_thread::yield();
        };
        await(50);
        heard.before = level.load();
        {
            const tlv_test::LockScope locks({&GlobalSection});
            edit();
            heard.locks = locks.Count(&GlobalSection);
        }
        await(50);
        heard.after = level.load();
        stop = true;
        audio.join();
        return heard;
    }
};

// Every edit of the window while a note sounds and the audio thread renders: the note plays on as
// it started (an edit of its zone's settings alone reaches it), the edit takes no lock, the next
// note plays the edit, and the copy the first note held is freed once it let go.
TEST(PlayBanks, AnEditWhileANoteSoundsChangesOnlyTheNextNote)
{
    struct Case {
        const char* what;
        std::function<void(PlayRig&, int32_t rate)> edit;
        int32_t nextZones;
        float nextLevel; // relative to the first note's
        // The same zones over the same samples: the sounding note moves to the new copy.
        bool follows = false;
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
         [](PlayRig& r, int32_t) { r.bank->Instruments.Get(0)->Get(0)->Params.KeyLow = 70; }, 0, 0.0f, true},
        {"delete the bank", [](PlayRig& r, int32_t) { r.sampler.Banks.CloseBank(r.bank); }, 0, 0.0f},
    };
    for (const int32_t rate : {44100, 48000, 96000})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(rate));
            PlayRig rig(rate);
            const PlayRig::Heard heard = rig.EditWhilePlaying([&] {
                c.edit(rig, rate);
                if (rig.sampler.Banks.IndexOf(rig.bank) >= 0) rig.bank->Refresh();
                rig.sampler.PublishBanks();
            });
            EXPECT_EQ(heard.locks, 0u);
            EXPECT_EQ(heard.allocations, 0u);
            const float first = heard.before;
            EXPECT_GT(first, 0.1f);
            EXPECT_FLOAT_EQ(heard.after, first) << "the sounding note plays on as it started";
            // A free pass, as the window runs when a copy is let go, keeps what the note holds.
            rig.sampler.Playback.FreeUnused();
            EXPECT_EQ(rig.sampler.Playback.LiveCopies(), c.follows ? 1 : 2) << "the sounding note's copy stays";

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

// A zone's parameter edited while its note sounds reaches the note from its next millisecond, as
// the player reads the zone's block every millisecond; through a preset as well as an instrument.
TEST(PlayBanks, AZoneParameterEditedWhileANoteSoundsReachesThatNote)
{
    for (const int32_t rate : {44100, 48000, 96000})
        for (const bool preset : {false, true}) {
            SCOPED_TRACE(std::string(preset ? "preset" : "instrument") + " at " + std::to_string(rate));
            PlayRig rig(rate);
            if (preset) {
                ASSERT_NE(rig.bank->Presets.InsertFrom(rig.bank->Instruments.Get(0), 0), nullptr);
                rig.bank->Refresh();
                rig.sampler.PublishBanks();
                rig.player.PresetMode = 1;
                rig.player.PresetByIndex = 1;
                rig.player.SetSource(kBank, 0, 0, -1);
            }
            const PlayRig::Heard heard = rig.EditWhilePlaying([&] {
                rig.bank->Instruments.Get(0)->Get(0)->Params.Volume *= 0.5f;
                rig.sampler.PublishBanks();
            });
            EXPECT_EQ(heard.locks, 0u);
            EXPECT_EQ(heard.allocations, 0u);
            ASSERT_GT(heard.before, 0.01f);
            EXPECT_NEAR(heard.after, 0.5f * heard.before, 1e-3f * heard.before);
            rig.sampler.Playback.FreeUnused();
            EXPECT_EQ(rig.sampler.Playback.LiveCopies(), 1) << "the copy the note started on is let go";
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
    rig.sampler.PublishBanks();
    EXPECT_EQ(values(0), first);
    second->Values()[5] = 1;
    rig.sampler.PublishBanks();
    EXPECT_EQ(values(0), first);
    EXPECT_NE(values(1), other);
    EXPECT_EQ((*values(1))[5], 1);
}

// Bytes of the distinct value buffers that the samples of these bank lists play.
size_t SampleBytes(std::initializer_list<const TSamplerBanks*> lists)
{
    std::set<const int16_t*> seen;
    size_t bytes = 0;
    for (const TSamplerBanks* banks : lists)
        for (int32_t b = 0; b < banks->Count(); ++b)
            if (const TSamplerBank* bank = banks->Get(b))
                for (int32_t i = 0; i < bank->Samples.Count(); ++i) {
                    const TSBSample* s = bank->Samples.Get(i);
                    if (s && s->PlayValueCount() > 0 && seen.insert(s->PlayValues()).second)
                        bytes += s->PlayValueCount() * sizeof(int16_t);
                }
    return bytes;
}

// A General MIDI SoundFont and the play copies made of it hold its sample values once; an edit
// of one sample's values costs that sample alone, and the buffer the older copy held goes with it.
TEST(PlayBanks, ASoundFontAndItsPlayCopiesHoldItsSampleValuesOnce)
{
    TLV_NEED(std::filesystem::exists(tlv_test::kTimGM6mb), "timgm6mb-soundfont");
    InitZoneDefaults();
    tlv_test::MessageLog messages;
    TSampler sampler;
    TSamplerBank* bank = sampler.Banks.NewBank(kBank, 0);
    TFileStream f(tlv_test::kTimGM6mb, fmOpenRead);
    ASSERT_GT(bank->LoadFromStream(f, tlv_test::kTimGM6mb), 0u);
    bank->Refresh();
    sampler.PublishBanks();
    const size_t model = SampleBytes({&sampler.Banks});
    ASSERT_GT(model, size_t(4'000'000)) << "the font's samples are loaded";

    const smp::PlayBanks* first = sampler.Playback.Acquire();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(SampleBytes({&sampler.Banks, &first->Banks}), model);
    // A zone edit publishes again and still copies no values.
    bank->Instruments.Get(0)->Get(0)->Params.KeyHigh = 100;
    sampler.PublishBanks();
    EXPECT_EQ(SampleBytes({&sampler.Banks, &first->Banks}), model);

    TSBSample* edited = bank->Samples.Get(0);
    ASSERT_GT(edited->Header.Length, 1u);
    const size_t one = edited->PlayValueCount() * sizeof(int16_t);
    const int16_t was = std::as_const(*edited).Values()[1];
    edited->Values()[1] = int16_t(was ^ 0x55);
    sampler.PublishBanks();
    const smp::PlayBanks* second = sampler.Playback.Acquire();
    EXPECT_EQ(SampleBytes({&sampler.Banks, &first->Banks, &second->Banks}), model + one);
    EXPECT_EQ(first->Banks.Get(0)->Samples.Get(0)->PlayValues()[1], was) << "the older copy plays as it was";
    EXPECT_EQ(second->Banks.Get(0)->Samples.Get(0)->PlayValues()[1], int16_t(was ^ 0x55));
    sampler.Playback.Release(first);
    sampler.Playback.Release(second);
    sampler.Playback.FreeUnused();
    EXPECT_EQ(sampler.Playback.LiveCopies(), 1);
    const smp::PlayBanks* now = sampler.Playback.Acquire();
    EXPECT_EQ(SampleBytes({&sampler.Banks, &now->Banks}), model);
    sampler.Playback.Release(now);
}

} // namespace

#pragma once

// A live rack with a card holding a note, and what the audio thread meets while the window
// thread works: blocks on a thread of their own, at about an engine's pace, each watched for
// allocations and long lock waits, and the blocks the playing card was silent in or the rack faded.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/settings.h"
#include "soundengine/live_midi_clock.h"
#include "lock_scope.h"
#include "render_scope.h"
#include "sanitized_build.h"
#include "support/live_engine.h"
#include "support/live_play.h"
#include "support/rack_fixture.h"
#include "support/sounding_instrument.h"
#include "test_files.h"

namespace rack_test {

struct Heard {
    size_t Blocks = 0, Silent = 0, Allocations = 0, Waits = 0;
    int64_t Missed = 0;
};

// Change runs on this thread once five blocks played, and five more play after it.
inline Heard HearWhile(TSynth& Rack, LiveEngine& Engine, const TDSPPLuginX& Playing,
                       const std::function<void()>& Change)
{
    std::atomic<bool> stop{false};
    std::atomic<size_t> blocks{0}, silent{0}, allocations{0}, waits{0};
    const int64_t missed = Rack.MissedLiveBlocks.load();
    std::thread audio([&] {
        std::vector<float> out = Engine.NewBlock();
        tlv_test::WatchLockWaits(true);
        while (!stop.load()) {
            const size_t a = tlv_test::AllocationsInRenderScopes(), w = tlv_test::LongLockWaits();
            tlv_test::BeginRenderScope();
            Engine.Render(out);
            tlv_test::EndRenderScope();
            allocations += tlv_test::AllocationsInRenderScopes() - a;
            waits += tlv_test::LongLockWaits() - w;
            if (!Playing.ProducedSignal) ++silent;
            ++blocks;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        tlv_test::WatchLockWaits(false);
    });
    const auto waitBlocks = [&](size_t Count) {
        const size_t until = blocks.load() + Count;
        while (blocks.load() < until)
            std::this_thread::yield();
    };
    waitBlocks(5);
    Change();
    waitBlocks(5);
    stop = true;
    audio.join();
    return {blocks.load(), silent.load(), allocations.load(), waits.load(), Rack.MissedLiveBlocks.load() - missed};
}

// What a change made while blocks play may cost them: no block faded or silent (a sanitized
// build's lock steps may outlast a block's try), waited long or allocated.
inline void ExpectUnheard(const Heard& H)
{
    if (!tlv_test::kSanitized) {
        EXPECT_EQ(H.Missed, 0) << "blocks faded";
        EXPECT_EQ(H.Silent, 0u) << "of " << H.Blocks << " blocks";
    }
    EXPECT_EQ(H.Waits, 0u);
    EXPECT_EQ(H.Allocations, 0u);
}

// A live keyboard on a card through the rack's live MIDI queue, from construction until Stop: a
// short note every few hundred microseconds, the keys 40 to 50 in turn.
class LiveKeys {
public:
    LiveKeys(TSynth& Rack, int32_t Port)
        : keys_([this, &Rack, Port] {
              for (int16_t key = 40; playing_.load(); key = int16_t(key == 50 ? 40 : key + 1)) {
                  TCardMidiEvent on = FullNoteOn(key), off = FullNoteOn(key);
                  off.Kind = 128;
                  off.Value = 0;
                  if (Rack.QueueLiveMidi(Port, on, engine::kNoFrame)) ++sent_;
                  std::this_thread::sleep_for(std::chrono::microseconds(300));
                  Rack.QueueLiveMidi(Port, off, engine::kNoFrame);
              }
          })
    {
    }
    ~LiveKeys() { Stop(); }
    LiveKeys(const LiveKeys&) = delete;
    LiveKeys& operator=(const LiveKeys&) = delete;
    // The notes queued until it stops.
    int Stop()
    {
        playing_ = false;
        if (keys_.joinable()) keys_.join();
        return sent_.load();
    }

private:
    std::atomic<bool> playing_{true};
    std::atomic<int> sent_{0};
    std::thread keys_;
};

// One rate a case: the rack at that rate, a test instrument holding a note into the master, the
// engine's source registered.
class LivePlayingRack : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override
    {
        OpenGlobalConfig(dir.File("settings.ini"));
        InitSignalBlocks();
        f.Rack->ApplySampleRate(GetParam(), GetParam());
        BeforeRack();
        f.Rack->NewRack();
        playing = static_cast<cards_test::TestInstrument*>(f.Add(&MakeInstrument)->Card());
        f.Wire(*playing, *f.Rack->Master);
        HoldNote(*playing);
        engine = std::make_unique<LiveEngine>(*f.Rack);
    }
    void TearDown() override
    {
        engine.reset();
        SetGlobalSampleRate(kDefaultSampleRate, -1);
    }
    // A case's settings that the new rack reads.
    virtual void BeforeRack() {}

    Heard HearWhile(const std::function<void()>& Change)
    {
        return rack_test::HearWhile(*f.Rack, *engine, *playing, Change);
    }

    struct Played {
        bool Sounded = false;
        size_t Allocations = 0;
        // The note's share of the rack's output over its first 200 blocks, the playing card's
        // held note taken out.
        double Energy = 0;
    };
    // A note on Card, rendered on this thread as the audio thread would: whether the card
    // sounds, what its blocks allocated and how loud it is.
    Played Sounds(TDSPPLuginX& Card, int16_t Key = 60)
    {
        Played p;
        std::vector<float> out = engine->NewBlock();
        const auto block = [&] {
            const size_t before = tlv_test::AllocationsInRenderScopes();
            tlv_test::BeginRenderScope();
            engine->Render(out);
            tlv_test::EndRenderScope();
            p.Allocations += tlv_test::AllocationsInRenderScopes() - before;
            PumpWindow();
            double e = 0;
            for (const float v : out)
                e += double(v) * v;
            return e;
        };
        constexpr int kBlocks = 200;
        // Its first blocks bring in what the window thread built for it.
        for (int i = 0; i < 20; ++i)
            block();
        double held = 0;
        for (int i = 0; i < kBlocks; ++i)
            held += block();
        p.Allocations = 0;
        Card.ReceiveConnectedMidi(FullNoteOn(Key));
        for (int i = 0; i < kBlocks; ++i) {
            p.Energy += block();
            p.Sounded = p.Sounded || Card.ProducedSignal;
        }
        p.Energy -= held;
        TCardMidiEvent off = FullNoteOn(Key);
        off.Kind = 128;
        off.Value = 0;
        Card.ReceiveConnectedMidi(off);
        for (int i = 0; i < 1000; ++i)
            block();
        return p;
    }

    tlv_test::TempDir dir;
    RackFixture f;
    cards_test::TestInstrument* playing = nullptr;
    std::unique_ptr<LiveEngine> engine;
};

} // namespace rack_test

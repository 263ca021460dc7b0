// The queue that carries MIDI into a card from other threads: senders never take the card's
// lock, and the card's next block takes every event in order at its frame.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "dsp/rate_info.h"
#include "foundation/global_section.h"
#include "lock_scope.h"
#include "plugins/dsp_plugin_x.h"
#include "render_scope.h"
#include "support/test_rack_cards.h"

namespace {
using namespace cards_test;
using namespace std::chrono_literals;

uint32_t fakeNow = 0;
uint32_t FakeClock() { return fakeNow; }

struct Taken {
    int16_t Kind, Key, Value, Channel;
    int32_t Frame;
};

// Records each note as the card takes it, with the frame it takes it at: the event's offset, or
// where its render stands when it renders to each event's frame.
class TakingCard : public TestInstrument {
public:
    explicit TakingCard(bool Splits)
    {
        SplitsAtEvents = Splits;
        Took.reserve(cards::kMidiQueueCapacity + 16); // recorded on the audio thread
    }
    void NoteOn(const TCardMidiEvent& e) override { Took.push_back({144, e.Number, e.Value, e.Channel, Frame()}); }
    void NoteOff(const TCardMidiEvent& e) override { Took.push_back({128, e.Number, e.Value, e.Channel, Frame()}); }
    void Process() override
    {
        RenderAtEvents([this](int32_t, int32_t To) { at_ = To; });
        at_ = 0;
        std::fill_n(OutputBlock(0), 2 * Frames(), 0.0f);
    }
    std::vector<Taken> Took;

private:
    int32_t Frame() const { return SplitsAtEvents ? at_ : MidiEventOffset; }
    int32_t at_ = 0;
};

// Info lives as long as the card.
void Prepare(TDSPPLuginX& Card, TDSPRateInfo& Info, int32_t Rate)
{
    Info = MakeRateInfo(Rate, Rate / 1000);
    Card.FollowSharedInfo();
    Card.SetInfo(Info);
    Card.Initialize();
    Card.PrepareFirstBlock();
}

// Made at start-up, before the render scopes the tests open: one made at its first use would
// be an allocation inside the first test's scope.
std::vector<float> gBlockBuffer(2 * 96);

// One block.
void Block(TDSPPLuginX& Card)
{
    Card.ProcessBuffer(gBlockBuffer.data());
}

class CardMidiQueueAtRate : public testing::TestWithParam<int32_t> {};

// A window's long edit holds the card's lock while live notes arrive: each send returns at once
// and takes no lock; the next block takes every note in order at the frame it was sent for.
TEST_P(CardMidiQueueAtRate, ASenderReturnsWhileTheLockIsHeldAndTheBlockTakesEachNoteAtItsFrame)
{
    for (const bool splits : {false, true}) {
        TDSPRateInfo info;
        TakingCard card(splits);
        Prepare(card, info, GetParam());
        const int32_t n = card.Frames();
        struct Sent {
            TCardMidiEvent Event;
            int32_t Offset;
        };
        const std::vector<Sent> sent = {{{144, 60, 100, 0}, 0},    {{144, 64, 90, 1}, 0},     {{128, 60, 0, 0}, n / 3},
                                        {{144, 67, 80, 2}, n / 2}, {{144, 72, 70, 3}, n / 2}, {{128, 64, 0, 1}, n - 1}};
        std::atomic<bool> held{false}, done{false};
        bool heldThrough = false;
        std::thread window([&] {
            cards::PluginLock lock(card);
            held = true;
            const auto until = std::chrono::steady_clock::now() + 5s;
            while (!done && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(1ms);
            heldThrough = done;
        });
        while (!held)
            std::this_thread::yield();
        {
            tlv_test::LockScope locks;
            for (const Sent& s : sent)
                card.ReceiveConnectedMidiAt(s.Event, s.Offset);
            EXPECT_EQ(locks.Others(), 0u) << "a send took a lock";
        }
        done = true;
        window.join();
        EXPECT_TRUE(heldThrough) << "a send waited for the window's lock";

        {
            tlv_test::RenderScope scope;
            Block(card);
            EXPECT_EQ(scope.Allocations(), 0u);
        }
        ASSERT_EQ(card.Took.size(), sent.size()) << "splits " << splits;
        for (size_t i = 0; i < sent.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "splits " << splits << ", event " << i);
            EXPECT_EQ(card.Took[i].Kind, sent[i].Event.Kind);
            EXPECT_EQ(card.Took[i].Key, sent[i].Event.Number);
            EXPECT_EQ(card.Took[i].Frame, sent[i].Offset);
        }
        EXPECT_EQ(card.QueuedMidiCount(), 0u);
    }
}

// What does not fit a full queue is dropped and counted; the block plays what fit, in order.
TEST_P(CardMidiQueueAtRate, AFullQueueDropsAndCountsTheRestAndTheBlockPlaysWhatFit)
{
    TDSPRateInfo info;
    TakingCard card(true);
    Prepare(card, info, GetParam());
    const int32_t n = card.Frames();
    constexpr int32_t kOver = 5, kCapacity = int32_t(cards::kMidiQueueCapacity);
    for (int32_t i = 0; i < kCapacity + kOver; ++i)
        card.ReceiveConnectedMidiAt({144, 60, int16_t(i + 1), 0}, i * n / (kCapacity + kOver));
    EXPECT_EQ(card.DroppedMidiCount(), uint64_t(kOver));
    EXPECT_EQ(card.QueuedMidiCount(), cards::kMidiQueueCapacity);
    tlv_test::RenderScope scope;
    Block(card);
    EXPECT_EQ(scope.Allocations(), 0u);
    ASSERT_EQ(card.Took.size(), cards::kMidiQueueCapacity);
    for (int32_t i = 0; i < kCapacity; ++i)
        if (card.Took[size_t(i)].Value != i + 1 || card.Took[size_t(i)].Frame != i * n / (kCapacity + kOver)) {
            ADD_FAILURE() << "note " << i << " came as " << card.Took[size_t(i)].Value << " at frame "
                          << card.Took[size_t(i)].Frame;
            break;
        }
    // The queue takes events again once the block has emptied it.
    card.ReceiveConnectedMidiAt({144, 61, 1, 0}, n / 2);
    Block(card);
    ASSERT_EQ(card.Took.size(), cards::kMidiQueueCapacity + 1);
    EXPECT_EQ(card.Took.back().Frame, n / 2);
    EXPECT_EQ(card.DroppedMidiCount(), uint64_t(kOver));
}

INSTANTIATE_TEST_SUITE_P(Rates, CardMidiQueueAtRate, testing::Values(44100, 48000, 96000));

// The live routing (with frames), another card's block (through its MIDI output, on the thread
// that runs the blocks) and the window send at once while the blocks run: under the queue's size
// every event arrives once, each sender's in its order.
TEST(CardMidiQueue, ThreeSendersAtOnceLoseNothingAndKeepEachOnesOrder)
{
    TDSPRateInfo info;
    TakingCard card(true);
    Prepare(card, info, 48000);
    card.PortNumber = 2;
    TestInstrument source;
    source.Initialize();
    source.PortNumber = 1;
    source.MidiOutputs[0].PortEnabled = true;
    source.AddOutputConnection(0, 0, card.GetHandle(), 1.0f, true);
    card.AddInputConnection(0, 0, source.GetHandle(), 1.0f, true);
    const int32_t n = card.Frames();
    constexpr int16_t kEach = 1200; // three times this fits the queue however late the blocks come
    static_assert(3 * kEach < int32_t(cards::kMidiQueueCapacity));
    enum : int16_t { kLive, kFeed, kWindow };

    std::atomic<int32_t> sending{2};
    std::thread live([&] {
        for (int16_t i = 1; i <= kEach; ++i)
            card.ReceiveConnectedMidiAt({144, 60, i, kLive}, i % n);
        --sending;
    });
    std::thread window([&] {
        for (int16_t i = 1; i <= kEach; ++i)
            card.ReceiveConnectedMidi({144, 62, i, kWindow});
        --sending;
    });
    std::thread audio([&] {
        std::vector<float> buffer(size_t(2 * n));
        int16_t fed = 0;
        for (int32_t blocks = 0; blocks < 100000; ++blocks) {
            for (int32_t k = 0; k < 3 && fed < kEach; ++k)
                source.SendMidiToOutput({144, 64, ++fed, kFeed}, 0);
            card.ProcessBuffer(buffer.data());
            if (fed == kEach && sending == 0 && card.QueuedMidiCount() == 0) break;
        }
    });
    live.join();
    window.join();
    audio.join();

    EXPECT_EQ(card.DroppedMidiCount(), 0u);
    ASSERT_EQ(card.Took.size(), size_t(3 * kEach));
    int16_t next[3] = {1, 1, 1};
    for (const Taken& t : card.Took) {
        ASSERT_TRUE(t.Channel >= 0 && t.Channel < 3);
        ASSERT_EQ(t.Value, next[t.Channel]) << "sender " << t.Channel;
        ++next[t.Channel];
    }
}

// A queue the card has taken no block from for longer than the discard time is dropped by the
// next send, both what waits and what the card's last block start kept for a render that did not
// run; what comes after the discard plays.
TEST(CardMidiQueue, AStaleQueueIsDroppedAndWhatFollowsPlays)
{
    TDSPRateInfo info;
    TakingCard card(true);
    Prepare(card, info, 44100);
    const int32_t n = card.Frames();
    fakeNow = 5000;
    card.Clock = &FakeClock;
    card.MidiQueueTime = fakeNow;
    card.ReceiveConnectedMidiAt({144, 60, 1, 0}, 0);
    card.ReceiveConnectedMidiAt({144, 62, 1, 0}, n / 2);
    card.FlushMidiQueue(); // a block's start whose render did not run
    ASSERT_EQ(card.Took.size(), 1u);
    card.ReceiveConnectedMidiAt({144, 64, 1, 0}, n / 3);

    fakeNow += cards::kMidiQueueDiscardMs + 1;
    card.ReceiveConnectedMidiAt({144, 67, 1, 0}, n / 4);
    card.FlushMidiQueue();
    EXPECT_EQ(card.QueuedMidiCount(), 1u) << "only the note sent after the discard";
    card.ReceiveConnectedMidiAt({144, 69, 1, 0}, n / 2);
    Block(card);
    ASSERT_EQ(card.Took.size(), 3u);
    EXPECT_EQ(card.Took[1].Key, 67);
    EXPECT_EQ(card.Took[1].Frame, 0) << "left from the last block: at this one's start";
    EXPECT_EQ(card.Took[2].Key, 69);
    EXPECT_EQ(card.Took[2].Frame, n / 2);
    EXPECT_EQ(card.DroppedMidiCount(), 0u);
}

} // namespace

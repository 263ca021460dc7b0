// Notes the windows send into the rack's cards (the active card, the channel map's cards, the
// PC keyboard) take no process-wide lock: a send returns at once while a window edit holds it,
// and cards that leave the rack or stop being active meanwhile are never reached once freed.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "foundation/event_record.h"
#include "foundation/global_section.h"
#include "lock_scope.h"
#include "rack/rack_midi.h"
#include "render_scope.h"
#include "support/hung_rack_lock.h"
#include "support/live_engine.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

constexpr auto kHangLimit = std::chrono::seconds(10);
constexpr int16_t kChannelCC = 176;

// What one card heard from the senders, kept after the card is freed.
struct Heard {
    std::array<int32_t, 128> Held{};
    // Note-offs that came without their note-on.
    int32_t Stray = 0;
    int32_t Notes = 0;
    int32_t HeldCount() const
    {
        int32_t n = 0;
        for (const int32_t h : Held)
            n += h;
        return n;
    }
};
std::mutex gGoneMutex;
std::vector<Heard> gGone;

// An instrument on MIDI channel 1 that notes, on the sender's thread, every note it is sent.
class NoteCounter : public cards_test::TestInstrument {
public:
    NoteCounter()
    {
        for (auto& p : Properties)
            if (p.Name == rack::kMidiChannelProperty) p.Value = 1;
        NoteOffs.reserve(1);
    }
    ~NoteCounter() override
    {
        const std::lock_guard lock(gGoneMutex);
        gGone.push_back(heard);
    }
    // The list of note-offs is the instrument's test aid; kept empty, it never grows in a block.
    void NoteOff(const TCardMidiEvent& Event) override
    {
        TestInstrument::NoteOff(Event);
        NoteOffs.clear();
    }
    void ReceiveConnectedMidi(const TCardMidiEvent& Event) override
    {
        const bool on = Event.Kind == fnd::kKindNoteOn && Event.Value > 0;
        const bool off = Event.Kind == fnd::kKindNoteOff || (Event.Kind == fnd::kKindNoteOn && Event.Value == 0);
        if (on || off) {
            int32_t& held = heard.Held[size_t(Event.Number & 127)];
            ++heard.Notes;
            if (on)
                ++held;
            else if (held > 0)
                --held;
            else
                ++heard.Stray;
        }
        TestInstrument::ReceiveConnectedMidi(Event);
    }
    Heard heard;
};
TDSPPLuginX** MakeCounter() { return (new NoteCounter)->GetHandle(); }

TEventRecord Record(int16_t Kind, int32_t Key, int32_t Value, int16_t Channel = 0)
{
    TEventRecord r;
    r.Kind = uint8_t(Kind);
    r.Data1 = Key;
    r.Data2 = Value;
    r.Channel = Channel;
    return r;
}

// Each way a window sends a note into the rack's cards.
struct Sender {
    const char* Name;
    void (*NoteOn)(TSynth& Rack, int32_t Key);
    void (*NoteOff)(TSynth& Rack, int32_t Key);
};
const Sender kSenders[] = {
    {"active card",
     [](TSynth& R, int32_t K) {
         R.SendMidiToActiveCard({144, int16_t(K), 100, 0});
     },
     [](TSynth& R, int32_t K) {
         R.SendMidiToActiveCard({128, int16_t(K), 0, 0});
     }},
    {"MIDI input", [](TSynth& R, int32_t K) { R.ReceiveMidiInput(Record(144, K, 100)); },
     [](TSynth& R, int32_t K) { R.ReceiveMidiInput(Record(144, K, 0)); }},
    {"PC keyboard", [](TSynth& R, int32_t K) { R.KeyboardNoteOn(K, 100); },
     [](TSynth& R, int32_t K) { R.KeyboardNoteOff(K); }},
    {"channel map", [](TSynth& R, int32_t K) { R.SendMidiToChannel(Record(144, K, 100)); },
     [](TSynth& R, int32_t K) { R.SendMidiToChannel(Record(128, K, 0)); }},
};

// The process-wide lock held on a thread of its own until released, as a window edit holds it.
using WindowEdit = rack_test::HungRackLock;

bool HoldsKey(const cards_test::TestInstrument& Card, int16_t Key)
{
    for (const auto& n : Card.Notes)
        if (n.Key == Key) return true;
    return false;
}

} // namespace

TEST(LiveSenders, ASendReturnsAtOnceWhileAWindowEditHoldsTheLockAndPlaysAtTheNextBlock)
{
    for (const int32_t rate : {44100, 48000, 96000})
        for (const Sender& sender : kSenders) {
            SCOPED_TRACE(testing::Message() << sender.Name << " at " << rate);
            RackFixture f;
            f.Rack->ApplySampleRate(rate, rate);
            auto& card = static_cast<NoteCounter&>(*f.Add(MakeCounter, false)->Card());
            f.Wire(card, *f.Rack->Master);
            f.Rack->SelectActiveCard(card.PortNumber);
            const int32_t floats = f.Rack->Info->StereoMsSamples;
            f.Render(4, floats);
            size_t takes = 0;
            {
                WindowEdit edit;
                auto send = std::async(std::launch::async, [&] {
                    const tlv_test::LockScope locks({&GlobalSection});
                    sender.NoteOn(*f.Rack, 64);
                    takes = locks.Count(&GlobalSection);
                });
                const bool returned = send.wait_for(kHangLimit) == std::future_status::ready;
                edit.Release();
                send.get();
                ASSERT_TRUE(returned) << "the send waited for the window";
            }
            EXPECT_EQ(takes, 0u) << "the send took the process-wide lock";
            EXPECT_FALSE(HoldsKey(card, 64));
            f.Render(1, floats);
            EXPECT_TRUE(HoldsKey(card, 64)) << "the note plays at the next block";
            sender.NoteOff(*f.Rack, 64);
            f.Render(1, floats);
            EXPECT_FALSE(HoldsKey(card, 64));
        }
}

TEST(LiveSenders, ANoteOffReachesTheCardItsNoteOnReachedAfterTheActiveCardChanged)
{
    RackFixture f;
    auto& first = static_cast<NoteCounter&>(*f.Add(MakeCounter, false)->Card());
    auto& second = static_cast<NoteCounter&>(*f.Add(MakeCounter, false)->Card());
    for (const Sender& sender : kSenders) {
        if (std::string_view(sender.Name) == "channel map") continue;
        SCOPED_TRACE(sender.Name);
        f.Rack->SelectActiveCard(first.PortNumber);
        sender.NoteOn(*f.Rack, 60);
        f.Rack->SelectActiveCard(second.PortNumber);
        sender.NoteOff(*f.Rack, 60);
        EXPECT_EQ(first.heard.HeldCount(), 0) << "the first card's note hangs";
        EXPECT_EQ(second.heard.Stray, 0);
        // A note the second card took ends there.
        sender.NoteOn(*f.Rack, 62);
        sender.NoteOff(*f.Rack, 62);
        EXPECT_EQ(second.heard.Notes % 2, 0);
        EXPECT_EQ(second.heard.HeldCount(), 0);
    }
    // A card gone with a held note: its note-off reaches no other card, even one under its id.
    const int32_t id = second.PortNumber;
    f.Rack->SelectActiveCard(id);
    f.Rack->SendMidiToActiveCard({144, 67, 100, 0});
    ASSERT_TRUE(f.Rack->RemoveCard(id));
    ASSERT_TRUE(f.Rack->CreateCardWith(MakeCounter, "TEST.DLL", 0, false, id, 0));
    auto& comer = static_cast<NoteCounter&>(*f.Rack->LastAdded->Card());
    f.Rack->SelectActiveCard(id);
    f.Rack->SendMidiToActiveCard({128, 67, 0, 0});
    EXPECT_EQ(comer.heard.Notes, 0);
    EXPECT_EQ(first.heard.Notes % 2, 0);
    // A note played while no card was active (its rack window gone, or in the moment a removed
    // active card leaves): its note-off reaches none of the cards chosen meanwhile.
    for (const Sender& sender : kSenders) {
        if (std::string_view(sender.Name) == "channel map") continue;
        SCOPED_TRACE(sender.Name);
        f.Rack->ClearActiveCard();
        sender.NoteOn(*f.Rack, 70);
        f.Rack->SelectActiveCard(comer.PortNumber);
        sender.NoteOff(*f.Rack, 70);
        EXPECT_EQ(comer.heard.Stray, 0) << "a note-off reached a card its note-on did not";
        // The key's next note plays and ends on the card as ever.
        sender.NoteOn(*f.Rack, 70);
        sender.NoteOff(*f.Rack, 70);
        EXPECT_EQ(comer.heard.HeldCount(), 0);
        EXPECT_EQ(comer.heard.Notes % 2, 0);
    }
}

// The window thread (this one) adds and removes cards, switches the active card and mutes the
// cards while a sender plays notes as fast as it can and a block renders on a third thread.
TEST(LiveSenders, CardsComeAndGoAndTheActiveCardChangesWhileNotesAreSentAndBlocksRender)
{
    {
        const std::lock_guard lock(gGoneMutex);
        gGone.clear();
    }
    RackFixture f;
    const int32_t floats = f.Rack->Info->StereoMsSamples;
    std::vector<int32_t> ids;
    const auto add = [&] {
        TRizudUdivRecord* r = f.Add(MakeCounter, false);
        ASSERT_NE(r, nullptr);
        f.Wire(*r->Card(), *f.Rack->Master);
        ids.push_back(r->Card()->PortNumber);
    };
    for (int i = 0; i < 3; ++i)
        add();
    f.Rack->SelectActiveCard(ids[0]);
    f.Rack->RebuildChannelMap();

    std::atomic<bool> stop{false};
    std::atomic<int64_t> pairs{0}, blocks{0};
    std::thread sender([&] {
        for (int32_t key = 0; !stop.load(); key = (key + 1) % 128) {
            const Sender& s = kSenders[size_t(key) % 3];
            s.NoteOn(*f.Rack, key);
            // The channel map's cards hear controllers only: its route keeps no held notes.
            f.Rack->SendMidiToChannel(Record(kChannelCC, 1, key));
            s.NoteOff(*f.Rack, key);
            ++pairs;
        }
    });
    std::thread audio([&] {
        std::vector<float> block(static_cast<size_t>(floats));
        while (!stop.load()) {
            f.Rack->RenderBlock(block.data(), floats);
            ++blocks;
        }
    });
    std::minstd_rand rng(168);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int32_t rounds = 0;
    while (std::chrono::steady_clock::now() < until || rounds < 50) {
        ++rounds;
        const auto pick = [&] { return ids[rng() % ids.size()]; };
        f.Rack->SelectActiveCard(pick());
        std::this_thread::yield();
        if (ids.size() > 1 && rng() % 2) {
            const size_t at = rng() % ids.size();
            ASSERT_TRUE(f.Rack->RemoveCard(ids[at]));
            ids.erase(ids.begin() + ptrdiff_t(at));
        } else if (ids.size() < 5) {
            add();
        }
        f.Rack->SelectActiveCard(pick());
        // A muted card takes its notes under the lock on the sender's thread, while this one
        // may hold it to change the rack.
        if (rounds % 8 == 0) f.Rack->SetAllMuted(rng() % 2 != 0);
    }
    stop = true;
    sender.join();
    audio.join();
    EXPECT_GT(pairs.load(), 100);
    EXPECT_GT(blocks.load(), 10);

    std::vector<Heard> alive;
    for (const int32_t id : ids)
        alive.push_back(static_cast<NoteCounter*>(f.Rack->GetCardById(id))->heard);
    f.Rack->RemoveAllCards();
    const std::lock_guard lock(gGoneMutex);
    int64_t notes = 0;
    for (const Heard& h : gGone) {
        notes += h.Notes;
        EXPECT_EQ(h.Stray, 0) << "a note-off reached a card its note-on did not";
    }
    // A card that left while a note was held took it along; one that stayed ended each.
    for (const Heard& h : alive)
        EXPECT_EQ(h.HeldCount(), 0);
    EXPECT_GT(notes, 200);
}

// The engine's block while senders play into a rack whose active card changes: it allocates
// nothing and waits on no lock.
TEST(LiveSenders, TheLiveBlockNeitherAllocatesNorWaitsWhileNotesAreSent)
{
    for (const int32_t rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        RackFixture f;
        f.Rack->ApplySampleRate(rate, rate);
        std::vector<int32_t> ids;
        for (int i = 0; i < 3; ++i) {
            TDSPPLuginX& card = *f.Add(MakeCounter, false)->Card();
            f.Wire(card, *f.Rack->Master);
            ids.push_back(card.PortNumber);
        }
        f.Rack->SelectActiveCard(ids[0]);
        LiveEngine engine(*f.Rack);
        AudioThread audio;
        std::vector<float> block = engine.NewBlock();
        for (int b = 0; b < 20; ++b)
            audio.Run([&] { engine.Render(block); });

        std::atomic<bool> stop{false};
        std::thread sender([&] {
            for (int32_t key = 0; !stop.load(); key = (key + 1) % 128) {
                const Sender& s = kSenders[size_t(key) % std::size(kSenders)];
                s.NoteOn(*f.Rack, key);
                s.NoteOff(*f.Rack, key);
            }
        });
        size_t allocations = 0, others = 0, waits = 0;
        for (int b = 0; b < 300; ++b) {
            f.Rack->SelectActiveCard(ids[size_t(b) % ids.size()]);
            audio.Run([&] {
                const size_t a = tlv_test::AllocationsInRenderScopes(), w = tlv_test::LongLockWaits();
                const tlv_test::LockScope locks({&GlobalSection});
                tlv_test::WatchLockWaits(true);
                tlv_test::BeginRenderScope();
                engine.Render(block);
                tlv_test::EndRenderScope();
                tlv_test::WatchLockWaits(false);
                allocations += tlv_test::AllocationsInRenderScopes() - a;
                waits += tlv_test::LongLockWaits() - w;
                others += locks.Others();
            });
        }
        stop = true;
        sender.join();
        EXPECT_EQ(allocations, 0u);
        EXPECT_EQ(others, 0u);
        EXPECT_EQ(waits, 0u);
        EXPECT_EQ(f.Rack->MissedLiveBlocks.load(), 0) << "no block found the lock held by a sender";
    }
}

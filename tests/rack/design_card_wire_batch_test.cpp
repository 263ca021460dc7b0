// A design card with many wired ports hands them to its stand-in copy and back around a
// designer edit while blocks play: the rack's routing is rebuilt once per hand-over, not once
// per wire end, so the window thread holds the rack's lock no longer for more wires, and every
// wire comes back at its port with its level.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "../structure/support/design_card_fixture.h"
#include "dsp/rate_info.h"
#include "foundation/global_section.h"
#include "post_back_test.h"
#include "render_scope.h"
#include "sanitized_build.h"
#include "spmodules/channel_modules.h"
#include "spmodules/math_modules.h"
#include "structure/design_card_factory.h"
#include "structure/sp_list.h"
#include "support/live_engine.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

constexpr int32_t kRates[] = {44100, 48000, 96000};
constexpr int16_t kWiredInputs = 16;
using tlv_test::kSanitized;

// One wire end as the card holds it: which port, from which card's port, at what level.
using WireEnd = std::tuple<int16_t, TDSPPLuginX*, int16_t, float>;

std::vector<WireEnd> WiresOf(TDSPPLuginX& Card, bool Input)
{
    std::vector<WireEnd> wires;
    const auto& ports = Input ? Card.AudioInputs : Card.AudioOutputs;
    for (size_t p = 0; p < ports.size(); ++p)
        for (const auto& c : ports[p].Connections)
            wires.emplace_back(int16_t(p), c->Card ? *c->Card : nullptr, c->Port, c->Gain);
    return wires;
}
std::vector<WireEnd> InputWires(TDSPPLuginX& Card) { return WiresOf(Card, true); }
std::vector<WireEnd> OutputWires(TDSPPLuginX& Card) { return WiresOf(Card, false); }

class DesignCardWireBatchLive : public tlv_test::PostBackTest, public ::testing::WithParamInterface<int32_t> {};

TRizudUdivDesignHost& AddSynth(RackFixture& Rig)
{
    auto* card = static_cast<TRizudUdivDesignHost*>(Rig.Add(&RizudUdivDesignMain)->Card());
    sct_test::BuildSynth(*card);
    return *card;
}

// A design card with kWiredInputs Plugin Inputs, input p fed by Sources[p % n] at its own level;
// Padding more modules make the design large.
TRizudUdivDesignHost& AddWiredCard(RackFixture& Rig, const std::vector<TDSPPLuginX*>& Sources, int Padding)
{
    TRizudUdivDesignHost& card = AddSynth(Rig);
    TSPMaster& m = card.Master();
    m.BeginUpdate();
    for (int16_t p = 0; p < kWiredInputs; ++p)
        sct_test::Add(m.Root(), kInputChannelType);
    for (int i = 0; i < Padding; ++i)
        sct_test::Add(m.Root(), kConstantType);
    m.EndUpdate();
    m.RecompileAndNotify();
    for (int16_t p = 0; p < kWiredInputs; ++p) {
        TDSPPLuginX& from = *Sources[size_t(p) % Sources.size()];
        const float level = 0.1f + 0.05f * float(p);
        from.AddOutputConnection(0, p, card.GetHandle(), level, false);
        card.AddInputConnection(p, 0, from.GetHandle(), level, false);
    }
    Rig.Rack->MarkRoutingChanged();
    return card;
}

} // namespace

TEST_P(DesignCardWireBatchLive, AnEditOfACardWithManyWiresRebuildsTheRoutingOncePerHandOver)
{
    InitSignalBlocks();
    RackFixture rig;
    rig.Rack->ApplySampleRate(GetParam(), GetParam());
    // A song's rack already playing cards before the one under test.
    TRizudUdivDesignHost* first = &AddSynth(rig);
    TRizudUdivDesignHost* second = &AddSynth(rig);
    // A large design: its copy takes long.
    TRizudUdivDesignHost* card = &AddWiredCard(rig, {first, second}, 600);
    TSPMaster& m = card->Master();
    ASSERT_EQ(card->AudioInputs.size(), size_t(kWiredInputs));
    const std::vector<WireEnd> inputs = InputWires(*card), outputs = OutputWires(*card);
    const std::vector<WireEnd> firstOut = OutputWires(*first), secondOut = OutputWires(*second);
    ASSERT_EQ(inputs.size(), size_t(kWiredInputs));

    LiveEngine engine(*rig.Rack);
    ASSERT_TRUE(engine.Attached());
    std::atomic<bool> stop{false}, started{false};
    std::atomic<size_t> allocations{0};
    const int64_t missed = rig.Rack->MissedLiveBlocks.load();
    std::thread audio([&] {
        std::vector<float> block = engine.NewBlock();
        while (!stop.load()) {
            const size_t a = tlv_test::AllocationsInRenderScopes();
            tlv_test::BeginRenderScope();
            engine.Render(block);
            tlv_test::EndRenderScope();
            allocations += tlv_test::AllocationsInRenderScopes() - a;
            started = true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    std::thread midi([&] {
        TCardMidiEvent cc;
        cc.Kind = 0xB0;
        cc.Number = 1;
        while (!stop.load()) {
            card->ReceiveConnectedMidi(cc);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    while (!started.load())
        std::this_thread::yield();

    // The compile is slow, so the stand-in plays through it: two hand-overs.
    m.OnCompile = [] { std::this_thread::sleep_for(std::chrono::milliseconds(30)); };
    const int64_t rebuilds = rig.Rack->RoutingRebuilds;
    const int32_t compiles = m.CompileCounter;
    m.BeginEdit();
    sct_test::Add(m.Root(), kConstantType);
    m.EndEdit();
    m.OnCompile = nullptr;
    const int64_t rebuilt = rig.Rack->RoutingRebuilds - rebuilds;
    stop = true;
    midi.join();
    audio.join();

    EXPECT_EQ(m.CompileCounter, compiles + 1) << "the edit did not compile the design once";
    // In to the stand-in and back: one rebuild each, however many wires.
    EXPECT_GE(rebuilt, 1) << "no hand-over to the stand-in";
    EXPECT_LE(rebuilt, 2) << "the routing was rebuilt at every wire end of the hand-over";
    // A sanitizer slows the window thread's hold past a block's try of the lock.
    if (!kSanitized) EXPECT_EQ(rig.Rack->MissedLiveBlocks.load() - missed, 0) << "a block missed the rack's lock";
    EXPECT_EQ(allocations.load(), 0u);
    EXPECT_EQ(InputWires(*card), inputs) << "a wire did not come back at its port and level";
    EXPECT_EQ(OutputWires(*card), outputs);
    EXPECT_EQ(OutputWires(*first), firstOut);
    EXPECT_EQ(OutputWires(*second), secondOut);
    EXPECT_EQ(rig.Rack->WireBatchDepth, 0);
}

// Ports changed one by one (a Plugin Input added by the designer while wired): one rebuild per
// change, and the wires stay.
TEST_P(DesignCardWireBatchLive, APortAddedToAWiredCardRebuildsTheRoutingOnce)
{
    InitSignalBlocks();
    RackFixture rig;
    rig.Rack->ApplySampleRate(GetParam(), GetParam());
    TRizudUdivDesignHost* other = &AddSynth(rig);
    TRizudUdivDesignHost* card = &AddWiredCard(rig, {other}, 0);
    TSPMaster& m = card->Master();
    const std::vector<WireEnd> inputs = InputWires(*card);
    const int64_t rebuilds = rig.Rack->RoutingRebuilds;
    {
        std::lock_guard lock(GlobalSection);
        m.BeginUpdate();
        sct_test::Add(m.Root(), kInputChannelType);
        m.EndUpdate();
    }
    EXPECT_EQ(rig.Rack->RoutingRebuilds - rebuilds, 1);
    ASSERT_EQ(card->AudioInputs.size(), size_t(kWiredInputs + 1));
    EXPECT_EQ(InputWires(*card), inputs);
}

INSTANTIATE_TEST_SUITE_P(Rates, DesignCardWireBatchLive, ::testing::ValuesIn(kRates));

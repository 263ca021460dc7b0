// Live notes through the rack's queue to a real instrument: each sounds from the first block that
// starts at or after the frame it was sent at plus the latency, exactly as the same note handed
// to the card at that block does, its note-off ends it, and the blocks allocate nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "render_scope.h"
#include "soundengine/live_midi_clock.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

constexpr char kCard[] = "SPRX451_VER1XYZ.DLL";
constexpr int32_t kBlocks = 600;
constexpr int64_t kFirst = 100000; // server frame of the first block

struct Note {
    int64_t On, Off; // server frames sent at
};

struct Played {
    std::vector<float> Out;
    std::size_t Allocations = 0;
};

// Live: the notes wait in the rack's queue for their blocks; else they go to the card at the
// start of the blocks the clock would have chosen.
Played Play(int32_t Rate, int32_t Latency, const Note& N, bool Live)
{
    RackFixture rig;
    rig.Rack->SetOfflineSampleRate(Rate);
    EXPECT_TRUE(rig.Rack->CreateCard(kCard, 0, true, rig.Rack->NextFreeCardId(), 0));
    TDSPPLuginX* card = rig.Rack->LastAdded->Card();
    rig.Wire(*card, *rig.Rack->Master);
    const int32_t block = Rate / 1000;
    const int32_t floats = 2 * block;
    const TCardMidiEvent on{144, 60, 100, 0}, off{128, 60, 0, 0};
    const auto blockOf = [&](int64_t Sent) { return (Sent + Latency - kFirst + block - 1) / block; };
    engine::SetLiveMidiLatency(Latency);
    Played p;
    p.Out.assign(std::size_t(kBlocks * floats), 0.0f);
    engine::BeginRenderRequest(engine::kNoFrame);
    engine::BeginRenderBlock(0, block);
    std::vector<float> setUp(std::size_t(floats), 0.0f);
    rig.Rack->RenderBlock(setUp.data(), floats); // the first block may set up
    if (Live) {
        EXPECT_TRUE(rig.Rack->QueueLiveMidi(card->PortNumber, on, N.On));
        EXPECT_TRUE(rig.Rack->QueueLiveMidi(card->PortNumber, off, N.Off));
    }
    tlv_test::RenderScope scope;
    for (int32_t b = 0; b < kBlocks; ++b) {
        if (!Live && b == blockOf(N.On)) card->ReceiveConnectedMidi(on);
        if (!Live && b == blockOf(N.Off)) card->ReceiveConnectedMidi(off);
        engine::BeginRenderRequest(kFirst + int64_t(b) * block);
        engine::BeginRenderBlock(0, block);
        rig.Rack->RenderBlock(p.Out.data() + std::size_t(b * floats), floats);
    }
    p.Allocations = scope.Allocations();
    engine::BeginRenderRequest(engine::kNoFrame);
    engine::SetLiveMidiLatency(0);
    return p;
}

int64_t FirstSounding(const std::vector<float>& Out)
{
    const auto it = std::find_if(Out.begin(), Out.end(), [](float v) { return std::fabs(v) > 1e-6f; });
    return it == Out.end() ? -1 : int64_t(it - Out.begin()) / 2;
}

float Peak(const std::vector<float>& Out, std::size_t From, std::size_t To)
{
    float m = 0;
    for (std::size_t i = From; i < To && i < Out.size(); ++i)
        m = std::max(m, std::fabs(Out[i]));
    return m;
}

TEST(LiveMidiCards, ANoteSoundsFromItsBlockAsTheCardPlaysItThereAndItsNoteOffEndsIt)
{
    for (const int32_t rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        const int32_t block = rate / 1000;
        const int32_t latency = 145;
        const Note n{kFirst + 30 * block + 17, kFirst + 130 * block + 5};
        const Played live = Play(rate, latency, n, true);
        const Played direct = Play(rate, latency, n, false);
        EXPECT_EQ(live.Allocations, 0u);
        ASSERT_EQ(live.Out, direct.Out);
        // The first block starting at or after the frame sent at plus the latency.
        const int64_t due = n.On + latency - kFirst;
        const int64_t from = (due + block - 1) / block * block;
        const int64_t heard = FirstSounding(live.Out);
        ASSERT_GE(heard, from);
        EXPECT_LT(heard, from + block);
        EXPECT_GT(Peak(live.Out, std::size_t(2 * from), std::size_t(2 * (from + 50 * block))), 0.01f);
        // Long after the note-off the voice has gone.
        EXPECT_LT(Peak(live.Out, live.Out.size() - std::size_t(20 * 2 * block), live.Out.size()), 1e-4f);
    }
}

} // namespace

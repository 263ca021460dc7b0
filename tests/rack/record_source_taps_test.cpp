// A card output as a record source: the engine's provider hooks start and stop a tap that hands
// each rendered block of the output to a recorder's receiver.
#include <gtest/gtest.h>

#include <vector>

#include "rack/record_source_taps.h"
#include "render_scope.h"
#include "restore_hooks.h"
#include "soundengine/engine_hooks.h"
#include "soundengine/recorders.h"
#include "soundengine/sound_engine_types.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

constexpr int32_t kFloats44 = 88; // one engine block at 44100

struct Received {
    int Blocks = 0;
    int32_t Port = -1;
    std::vector<float> Last = std::vector<float>(kFloats44);
    // The receiver is a plain function with a data pointer, so the object comes in through that
    // pointer. The copy is capped at 88 floats, the size of Last.
    static void Take(void* data, TSPAudioInputBlock* block)
    {
        auto* r = static_cast<Received*>(data);
        ++r->Blocks;
        r->Port = block->PortIndex;
        EXPECT_EQ(block->Format->wFormatTag, WAVE_FORMAT_IEEE_FLOAT);
        std::copy_n(static_cast<const float*>(block->Buffer), std::min(block->SampleCount, kFloats44), r->Last.begin());
    }
};

TEST(RecordSourceTaps, ACardOutputReachesEachReceiverUntilItStops)
{
    // The taps install themselves in global hooks; this puts the earlier ones back when the test
    // ends.
    tlv_test::RestoreHooks restore(engine::Hooks());
    RackFixture f;
    TDSPPLuginX* synth = f.Add(MakeInstrument, false)->Card();
    f.Wire(*synth, *f.Rack->Master);
    TCardMidiEvent on;
    // A MIDI note-on (144) for A above middle C at full velocity, so the blocks compared later
    // carry sound.
    on.Kind = 144, on.Number = 69, on.Value = 127;
    static_cast<cards_test::TestInstrument*>(synth)->NoteOn(on);
    rack::InstallRecordSourceTaps(*f.Rack);
    const auto& start = engine::Hooks().ProviderStartHandler;
    ASSERT_TRUE(start);

    Received a, b;
    EXPECT_GT(start(0, {&Received::Take, &a}), 0);
    EXPECT_GT(start(0, {&Received::Take, &b}), 0);
    std::vector<float> out(kFloats44);
    const auto render = [&](int blocks) {
        // Counts allocations while rendering; handing blocks to the receivers must add none.
        tlv_test::RenderScope scope;
        for (int i = 0; i < blocks; ++i)
            f.Rack->RenderBlock(out.data(), kFloats44);
        EXPECT_EQ(scope.Allocations(), 0u);
    };
    // After ten blocks, out and Last both hold the tenth, so they can be compared directly.
    render(10);
    EXPECT_EQ(a.Blocks, 10);
    EXPECT_EQ(b.Blocks, 10);
    EXPECT_EQ(a.Port, 0);
    EXPECT_EQ(a.Last, out) << "the master's output as rendered";

    // Both receivers share one function, so the data pointer is what picks out a. Only b goes on,
    // from 10 to 15 blocks.
    engine::Hooks().ProviderStopHandler(0, {&Received::Take, &a});
    render(5);
    EXPECT_EQ(a.Blocks, 10) << "a stopped receiver hears nothing more";
    EXPECT_EQ(b.Blocks, 15) << "the other one on the same output goes on";

    // Removing the taps ends b's too, though it was never stopped itself, and clears the start
    // hook.
    rack::RemoveRecordSourceTaps();
    render(5);
    EXPECT_EQ(b.Blocks, 15);
    EXPECT_FALSE(engine::Hooks().ProviderStartHandler);
}

} // namespace

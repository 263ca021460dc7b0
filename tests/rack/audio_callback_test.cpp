// The rack's audio callback as the engine sees it: registered once, called with the engine's
// block, removed again, and removed by the rack's end.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "soundengine/sound_engine_types.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

// An engine that keeps the one audio source it was given.
struct FakeEngine {
    TSPCallbackProc Proc = nullptr;
    void* UserData = nullptr;
    int Adds = 0, Removes = 0;
};
FakeEngine gEngine;

int32_t EngineRequest(TSoundEngineMessage* M)
{
    if (M->Code == SE_ADDAUDIOSOURCE) {
        ++gEngine.Adds;
        gEngine.Proc = reinterpret_cast<TSPCallbackProc>(M->Value1);
        gEngine.UserData = M->UserData;
        return 7;
    }
    if (M->Code == SE_REMOVEAUDIOSOURCE && M->Value1 == 7) {
        ++gEngine.Removes;
        gEngine.Proc = nullptr;
    }
    return 0;
}

} // namespace

TEST(RackAudioCallback, RegisteredOnceRendersTheEnginesBlockAndGoesWithTheRack)
{
    gEngine = {};
    TSoundEngineClient client{1, nullptr, nullptr, &EngineRequest, nullptr};
    {
        RackFixture f;
        auto* synth = static_cast<cards_test::TestInstrument*>(f.Add(MakeInstrument, false)->Card());
        f.Wire(*synth, *f.Rack->Master);
        TCardMidiEvent on;
        on.Kind = 144;
        on.Number = 69;
        on.Value = 127;
        synth->NoteOn(on);
        f.Rack->EngineClient = &client;
        for (int i = 0; i < 2; ++i)
            f.Rack->RegisterAudioCallback();
        EXPECT_EQ(gEngine.Adds, 1);
        ASSERT_NE(gEngine.Proc, nullptr);

        std::vector<float> block(88, 0.0f);
        float peak = 0;
        for (int b = 0; b < 20; ++b) {
            TSPAudioBlockRequest request{block.data(), int32_t(block.size()), 1, nullptr};
            TSPCallbackArg arg{gEngine.UserData, &request};
            gEngine.Proc(&arg);
            for (float v : block)
                peak = std::max(peak, std::abs(v));
        }
        EXPECT_GT(peak, 0.1f);

        f.Rack->UnregisterAudioCallback();
        EXPECT_EQ(gEngine.Removes, 1);
        f.Rack->RegisterAudioCallback();
        EXPECT_EQ(gEngine.Adds, 2);
    }
    EXPECT_EQ(gEngine.Removes, 2);
    EXPECT_EQ(gEngine.Proc, nullptr);
}

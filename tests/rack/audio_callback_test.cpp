// The rack's audio callback as the engine sees it: registered once, called with the engine's
// block, removed again, and removed by the rack's end.
#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "foundation/global_section.h"
#include "foundation/streams.h"
#include "rack/rack_file.h"
#include "soundengine/sound_engine_types.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

// An engine that keeps the one audio source it was given.
struct FakeEngine {
    // A null Proc means that no source is registered: the request handler below sets it on an add
    // and clears it on a matching remove.
    TSPCallbackProc Proc = nullptr;
    void* UserData = nullptr;
    int Adds = 0, Removes = 0;
};
FakeEngine gEngine;

// The client takes a plain function pointer, so this handler cannot capture anything and keeps its
// state in gEngine.
int32_t EngineRequest(TSoundEngineMessage* M)
{
    if (M->Code == SE_ADDAUDIOSOURCE) {
        ++gEngine.Adds;
        gEngine.Proc = reinterpret_cast<TSPCallbackProc>(M->Value1);
        gEngine.UserData = M->UserData;
        // The 7 is the handle the rack has to hand back: a removal with another value in Value1
        // falls through and is not counted.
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
    // The engine is global and outlives a test, so its counts and pointers are cleared before use.
    gEngine = {};
    TSoundEngineClient client{1, nullptr, nullptr, &EngineRequest, nullptr};
    {
        // The fixture sits in an inner block so that the rack is destroyed before the last two
        // checks, while the client it points to still exists.
        RackFixture f;
        auto* synth = static_cast<cards_test::TestInstrument*>(f.Add(MakeInstrument, false)->Card());
        f.Wire(*synth, *f.Rack->Master);
        synth->NoteOn(FullNoteOn(69));
        f.Rack->EngineClient = &client;
        // The second call must find the source already registered, hence one add for two calls.
        for (int i = 0; i < 2; ++i)
            f.Rack->RegisterAudioCallback();
        EXPECT_EQ(gEngine.Adds, 1);
        ASSERT_NE(gEngine.Proc, nullptr);

        // 88 floats are 44 stereo frames. The callback writes into this buffer through the
        // request, so it must stay alive during the call.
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
        // Registering again leaves a source in place at the closing brace, so the rack's end has
        // one to remove and Removes goes from 1 to 2.
        f.Rack->RegisterAudioCallback();
        EXPECT_EQ(gEngine.Adds, 2);
    }
    EXPECT_EQ(gEngine.Removes, 2);
    EXPECT_EQ(gEngine.Proc, nullptr);
}

namespace {

// The engine changes its client lists only between blocks, and a block may be waiting for the
// rack lock: a list change asked while the rack lock is held can wait forever.
struct LockWatchingEngine {
    // Paused is a depth, raised by a disable and lowered by an enable; zero at the end means that
    // they balance.
    int Calls = 0, UnderLock = 0, Paused = 0;
};
LockWatchingEngine gWatch;

// The lock is tried from another thread because the calling one may hold it: a recursive lock
// would then still say yes, and trying a plain mutex twice is undefined. Waiting on get() keeps
// the answer tied to the moment of the request.
bool RackLockFree()
{
    return std::async(std::launch::async, [] {
        if (!GlobalSection.try_lock()) return false;
        GlobalSection.unlock();
        return true;
    }).get();
}

int32_t WatchingRequest(TSoundEngineMessage* M)
{
    switch (M->Code) {
    case SE_DISABLECLIENT: ++gWatch.Paused; break;
    case SE_ENABLECLIENT: --gWatch.Paused; break;
    case SE_ADDAUDIOSOURCE:
    case SE_REMOVEAUDIOSOURCE:
    case SE_ADDMIDIDESTINATION:
    case SE_REMOVEMIDIDESTINATION:
    case SE_ADDTIMERCALLBACK:
    case SE_REMOVETIMERCALLBACK: break;
    default: return 0;
    }
    // The break of the pause codes leads here too, so Calls counts pauses as well as list changes,
    // and each is checked against the lock.
    ++gWatch.Calls;
    if (!RackLockFree()) ++gWatch.UnderLock;
    return 1;
}

} // namespace

TEST(RackAudioCallback, ChangesTheEnginesListsOnlyOutsideTheRackLock)
{
    TSoundEngineClient client{1, nullptr, nullptr, &WatchingRequest, nullptr};
    // Removing cards and loading a rack pause nothing: blocks play on beside them, as they never
    // wait for the lock.
    struct Case {
        std::string Name;
        std::function<void(RackFixture&)> Run;
        bool CallsEngine;
    };
    const std::vector<Case> cases = {
        {"new rack", [](RackFixture& f) { f.Rack->NewRack(); }, false},
        {"remove all cards", [](RackFixture& f) { f.Rack->RemoveAllCards(); }, false},
        {"remove a card", [](RackFixture& f) { f.Rack->RemoveCard(f.Add(MakeInstrument, false)->Card()->PortNumber); },
         false},
        {"rack settings", [](RackFixture& f) { f.Rack->ApplyRackSettings(f.Rack->RackSettings); }, false},
        {"load a rack section",
         [](RackFixture& f) {
             f.Rack->StoredCardFactory = [](const std::string&) -> rack::CardFactory { return MakeEffect; };
             TMemoryStream s;
             f.Rack->WriteRackSection(s);
             // Writing leaves the position at the end, so the stream is rewound before it is read.
             s.SetPosition(0);
             f.Rack->ReadRackSection(s);
         },
         false},
        {"the rack's end",
         [](RackFixture& f) {
             f.Rack->RegisterAudioCallback();
             f.Rack.reset();
         },
         true},
    };
    for (const auto& [name, run, callsEngine] : cases) {
        RackFixture f;
        f.Add(MakeEffect, false);
        // The counts are cleared and the client attached only after the first card is in, so that
        // setup is not measured.
        gWatch = {};
        f.Rack->EngineClient = &client;
        run(f);
        // The last case has already destroyed the rack, which leaves this pointer null.
        if (f.Rack) f.Rack->EngineClient = nullptr;
        if (callsEngine)
            EXPECT_GT(gWatch.Calls, 0) << name;
        else
            EXPECT_EQ(gWatch.Calls, 0) << name << ": the engine is not paused";
        EXPECT_EQ(gWatch.UnderLock, 0) << name;
        EXPECT_EQ(gWatch.Paused, 0) << name << ": every pause ends";
    }
}

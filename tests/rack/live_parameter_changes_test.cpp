// Every built-in card on a live rack takes each of its parameters across its range as a knob step
// brings it (queued by the window thread, applied at the card's next block): at 44.1, 48 and
// 96 kHz that block allocates nothing and takes no lock but the rack's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/global_section.h"
#include "lock_scope.h"
#include "platform/dispatcher.h"
#include "rack/card_registry.h"
#include "render_scope.h"
#include "support/live_engine.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

// None left: every card builds what a value switches on off the audio thread.
const std::set<std::string_view> kStillAllocating = {};

// Parameters with at most this many steps are lists or small counts: every entry is set.
constexpr int32_t kEveryEntryUpTo = 32;

// The normalized values a parameter is set to: each entry of a short list, else both ends and
// the middle.
std::vector<float> Sweep(const TParamInfo& Info)
{
    const int32_t steps = Info.IntMax - Info.IntMin;
    if (steps <= 0) return {0.0f, 1.0f};
    if (steps > kEveryEntryUpTo) return {0.0f, 1.0f, 0.5f};
    std::vector<float> values;
    for (int32_t k = 0; k <= steps; ++k)
        values.push_back(float(k) / float(steps));
    return values;
}

struct BlockConduct {
    size_t Allocations = 0, OtherLocks = 0, LongWaits = 0;
};

// What the audio thread asked of the window thread is done, as the window's loop does it.
void PumpWindow()
{
    while (plat::Dispatcher::Instance().Pump() > 0) {
    }
}

// One engine block on the audio thread, watched.
BlockConduct WatchedBlock(AudioThread& Audio, LiveEngine& Engine, std::vector<float>& Block)
{
    BlockConduct seen;
    Audio.Run([&] {
        const size_t waitsBefore = tlv_test::LongLockWaits();
        const size_t allocationsBefore = tlv_test::AllocationsInRenderScopes();
        const tlv_test::LockScope locks({&GlobalSection});
        tlv_test::WatchLockWaits(true);
        tlv_test::BeginRenderScope();
        Engine.Render(Block);
        tlv_test::EndRenderScope();
        tlv_test::WatchLockWaits(false);
        seen = {tlv_test::AllocationsInRenderScopes() - allocationsBefore, locks.Others(),
                tlv_test::LongLockWaits() - waitsBefore};
    });
    return seen;
}

struct Fault {
    std::string Card, Parameter;
    float Value;
    BlockConduct Seen;
};

// Creates the card on a live rack at Rate, playing (an instrument holds a note, an effect hears
// one), and sets every parameter across its range; the blocks that apply a change that breaks
// the rule are returned.
std::vector<Fault> SweepCard(AudioThread& Audio, const rack::RegistryRow& Row, int32_t Rate, bool& Created)
{
    std::vector<Fault> faults;
    RackFixture rig;
    rig.Rack->SetOfflineSampleRate(Rate);
    Created = rig.Rack->CreateCard(std::string(Row.LibraryName), 0, true, rig.Rack->NextFreeCardId(), 0) &&
              rig.Rack->LastAdded;
    if (!Created) return faults;
    TDSPPLuginX& card = *rig.Rack->LastAdded->Card();
    rig.Wire(card, *rig.Rack->Master);
    if (card.Kind == cards::kKindEffect) {
        auto* source = static_cast<cards_test::TestInstrument*>(rig.Add(MakeInstrument, false)->Card());
        rig.Wire(*source, card);
        source->NoteOn(FullNoteOn(60));
    } else {
        card.ReceiveMidi({144, 60, 100, 0});
    }
    LiveEngine engine(*rig.Rack);
    std::vector<float> block = engine.NewBlock();
    // The first blocks may set up what a card builds once; what they leave for the window
    // thread to build is built meanwhile.
    for (int b = 0; b < 20; ++b) {
        Audio.Run([&] { engine.Render(block); });
        PumpWindow();
    }
    const auto apply = [&](int32_t Index, float Normalized, const std::string& Name) {
        card.SetParameterNormalized(Index, Normalized);
        const BlockConduct seen = WatchedBlock(Audio, engine, block);
        PumpWindow();
        if (seen.Allocations || seen.OtherLocks || seen.LongWaits)
            faults.push_back({std::string(Row.LibraryName) + " (" + card.EffectName + ")", Name, Normalized, seen});
    };
    for (int32_t i = 0; i < card.ParameterCount; ++i) {
        if (!card.ValidParameter(i)) continue;
        const TParamInfo& info = card.ParamInfo(i);
        const std::string name = std::to_string(i) + " " + info.Name;
        const float was = card.GetParameterNormalized(i);
        for (const float v : Sweep(info))
            apply(i, v, name);
        apply(i, was, name);
    }
    return faults;
}

} // namespace

// The waveform and curve tables are shared and built once: only a card made first in a process
// shows whether it built what its blocks may switch to. Each runs in a fresh process.
TEST(LiveParameterChanges, ACardMadeFirstFindsTheWaveformsAndCurvesItsBlocksSwitchToBuilt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const std::string_view name : {"SPKESTREL2CVV1LIB.DLL", "ZRPSAMPLERCARDLIB.DLL"}) {
        const auto row = std::find_if(rack::kRegistry.begin(), rack::kRegistry.end(),
                                      [name](const rack::RegistryRow& r) { return r.LibraryName == name; });
        ASSERT_NE(row, rack::kRegistry.end()) << name;
        EXPECT_EXIT(
            {
                AudioThread audio;
                bool created = false;
                const std::vector<Fault> faults = SweepCard(audio, *row, 44100, created);
                for (const Fault& f : faults)
                    std::fprintf(stderr, "%s: %s set to %g: %zu allocations, %zu other locks\n", f.Card.c_str(),
                                 f.Parameter.c_str(), double(f.Value), f.Seen.Allocations, f.Seen.OtherLocks);
                std::_Exit(created && faults.empty() ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << name;
    }
}

// One rate a test, so that the three run side by side.
class LiveParameterChangesAtRate : public testing::TestWithParam<int32_t> {};

TEST_P(LiveParameterChangesAtRate, EveryCardAppliesEveryValueInItsBlockWithoutAllocatingOrLocking)
{
    AudioThread audio;
    const int32_t rate = GetParam();
    int swept = 0;
    for (const rack::RegistryRow& row : rack::kRegistry) {
        bool created = false;
        const std::vector<Fault> faults = SweepCard(audio, row, rate, created);
        if (!created) {
            ADD_FAILURE() << row.LibraryName << " is not created";
            continue;
        }
        ++swept;
        if (kStillAllocating.contains(row.LibraryName)) continue;
        // The first few tell where; the count tells how much.
        for (size_t f = 0; f < std::min<size_t>(faults.size(), 3); ++f)
            ADD_FAILURE() << faults[f].Card << " at " << rate << " Hz, parameter " << faults[f].Parameter << " set to "
                          << faults[f].Value << ": " << faults[f].Seen.Allocations << " allocations, "
                          << faults[f].Seen.OtherLocks << " other locks, " << faults[f].Seen.LongWaits
                          << " long waits in the block";
        if (faults.size() > 3) ADD_FAILURE() << row.LibraryName << ": " << faults.size() << " such blocks in all";
    }
    EXPECT_EQ(swept, int(rack::kRegistry.size())) << rate;
}

INSTANTIATE_TEST_SUITE_P(Rates, LiveParameterChangesAtRate, testing::Values(44100, 48000, 96000));

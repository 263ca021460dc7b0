// The rack's commands while a card sounds and the engine renders on a thread of its own: the
// engine is never held off, the sounding card plays every block, and a block neither waits on
// the window thread nor allocates. Each command leaves the rack as it always did.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../themes/support/recording_canvas.h"
#include "dsp/rate_info.h"
#include "lock_scope.h"
#include "rack/card_menu.h"
#include "rack/rack_connections.h"
#include "rack/rack_file.h"
#include "rack/rack_window_commands.h"
#include "render_scope.h"
#include "sanitized_build.h"
#include "scripted_user_interface.h"
#include "soundengine/sound_engine_types.h"
#include "support/connection_panels.h"
#include "support/live_engine.h"
#include "support/rack_fixture.h"
#include "support/scripted_rack_view.h"
#include "support/sounding_instrument.h"

using namespace rack_test;

namespace {

using tlv_test::kSanitized;

// A held note wired to the master, and an effect fed by it and feeding the master too.
struct PlayingRack {
    // The cards already exist here, made by the member initializers. The rate is set before the
    // engine is built, and the panels are placed because two commands look for a wire by its point
    // on the screen.
    explicit PlayingRack(int32_t Rate)
    {
        rig.Rack->ApplySampleRate(Rate, Rate);
        panels.Place(*voice, 0, 0);
        panels.Place(*effect, 200, 0);
        panels.Place(*rig.Rack->MasterRecord, 200, 300);
        rig.Wire(Voice(), *rig.Rack->Master);
        rig.Wire(Voice(), Effect());
        rig.Wire(Effect(), *rig.Rack->Master);
        HoldNote(static_cast<cards_test::TestInstrument&>(Voice()));
        engine = std::make_unique<LiveEngine>(*rig.Rack);
    }
    // The thread must be joined before the engine it renders with is destroyed, and the engine
    // goes before the rack. The sample rate is global, so it is put back for the tests that
    // follow.
    ~PlayingRack()
    {
        Stop();
        engine.reset();
        SetGlobalSampleRate(kDefaultSampleRate, -1);
    }
    TDSPPLuginX& Voice() { return *voice->Card(); }
    TDSPPLuginX& Effect() { return *effect->Card(); }

    // Blocks on a thread of their own, watched, until Stop.
    void Play()
    {
        missedBefore = rig.Rack->MissedLiveBlocks.load();
        audio = std::thread([this] {
            // Allocated before the loop, outside the render scope, so it does not count against a
            // block.
            std::vector<float> block = engine->NewBlock();
            tlv_test::WatchLockWaits(true);
            while (!stop.load()) {
                // Both counters are read before and after the block, and only the difference is
                // added up.
                const size_t a = tlv_test::AllocationsInRenderScopes(), w = tlv_test::LongLockWaits();
                tlv_test::BeginRenderScope();
                // The real engine skips a held-off client's blocks.
                const bool rendered = !LiveEngine::Held();
                if (rendered) engine->Render(block);
                tlv_test::EndRenderScope();
                allocations += tlv_test::AllocationsInRenderScopes() - a;
                waits += tlv_test::LongLockWaits() - w;
                // A held-off pass counts as held, not as a block, and its buffer is not examined
                // for silence.
                if (!rendered) {
                    ++held;
                    std::this_thread::yield();
                    continue;
                }
                float peak = 0;
                for (float v : block)
                    peak = std::max(peak, std::abs(v));
                // The held note should keep every block above this peak. Once voiceMayGo is set,
                // silence is expected and no longer counted.
                if (peak < 1e-3f && !voiceMayGo.load()) ++quiet;
                ++blocks;
            }
            tlv_test::WatchLockWaits(false);
        });
        // Returns only after 20 blocks, so that a command meets an engine that is already running.
        WaitBlocks(20);
    }
    // Also ends as soon as one block was held off, because an engine that stays held would
    // otherwise keep the test waiting for good.
    void WaitBlocks(int Count)
    {
        const int64_t until = blocks.load() + Count;
        while (blocks.load() < until && held.load() == 0)
            std::this_thread::yield();
    }
    void Stop()
    {
        stop = true;
        // The test stops the thread and the destructor does so again; joinable makes the second
        // call do nothing.
        if (audio.joinable()) audio.join();
    }
    int64_t Missed() const { return rig.Rack->MissedLiveBlocks.load() - missedBefore; }

    // The order of these members matters: voice and effect are made by calls on rig, so rig must
    // be declared before them.
    RackFixture rig;
    ConnectionPanels panels;
    TRizudUdivRecord* voice = rig.Add(MakeInstrument);
    TRizudUdivRecord* effect = rig.Add(MakeEffect);
    std::unique_ptr<LiveEngine> engine;
    std::thread audio;
    std::atomic<bool> stop{false}, voiceMayGo{false};
    std::atomic<int64_t> blocks{0}, held{0}, quiet{0}, allocations{0}, waits{0};
    // Needs no atomic: it is written before the thread starts, and the thread does not touch it.
    int64_t missedBefore = 0;
};

// Lists the ids of the cards that feed the first audio input. They are sorted, so a check does not
// depend on the order in which wires were made.
std::vector<int32_t> Sources(const TDSPPLuginX& Card)
{
    std::vector<int32_t> ids;
    for (const auto& c : Card.AudioInputs[0].Connections)
        ids.push_back((*c->Card)->PortNumber);
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Run is called while the audio thread renders, Check after it has been joined. Check gets the ids
// as they were before Run, since the cards may be gone by then.
struct Command {
    const char* Name;
    // The command removes the sounding card itself.
    bool RemovesVoice;
    std::function<void(PlayingRack&)> Run;
    std::function<void(PlayingRack&, int32_t Voice, int32_t Effect)> Check;
};

// Built on the first call and used both to generate the cases and to run them, so an index means
// the same command in both places.
const std::vector<Command>& Commands()
{
    static const std::vector<Command> commands{
        {"delete a wire", false,
         [](PlayingRack& P) {
             tlv_test::RecordingCanvas canvas;
             P.rig.Rack->DrawWires(canvas);
             // The point hits the wire from voice to effect: the effect loses its only source
             // while the master keeps both of its own.
             EXPECT_TRUE(P.rig.Rack->DeleteWireAt(130, 10));
         },
         [](PlayingRack& P, int32_t V, int32_t E) {
             EXPECT_TRUE(Sources(P.Effect()).empty());
             EXPECT_EQ(Sources(*P.rig.Rack->Master), (std::vector<int32_t>{V, E}));
         }},
        {"delete where no wire is", false,
         [](PlayingRack& P) {
             tlv_test::RecordingCanvas canvas;
             P.rig.Rack->DrawWires(canvas);
             EXPECT_FALSE(P.rig.Rack->DeleteWireAt(100, 200));
         },
         [](PlayingRack& P, int32_t V, int32_t E) {
             EXPECT_EQ(Sources(P.Effect()), (std::vector<int32_t>{V}));
             EXPECT_EQ(Sources(*P.rig.Rack->Master), (std::vector<int32_t>{V, E}));
         }},
        {"rack settings", false,
         [](PlayingRack& P) {
             rack::RackSettingsRecord s = rack::kDefaultRackSettings;
             s[0] = 7;
             P.rig.Rack->ApplyRackSettings(s);
         },
         [](PlayingRack& P, int32_t, int32_t) {
             rack::RackSettingsRecord s = rack::kDefaultRackSettings;
             s[0] = 7;
             EXPECT_EQ(P.rig.Rack->RackSettings, s);
         }},
        {"replace the effect", false,
         [](PlayingRack& P) {
             ScriptedRackView view(*P.rig.Rack);
             // Plays the part of the user's choice in the card menu by putting a new effect in the
             // rack.
             view.Select = [](TSynth& Rack) {
                 return Rack.CreateCardWith(MakeEffect, "TEST.DLL", -1000, true, Rack.NextFreeCardId(), -1000);
             };
             TSynth::PluginMenus menus;
             P.rig.Rack->ExchangeCard(P.Effect().PortNumber, rack::kReplaceCard, menus);
         },
         [](PlayingRack& P, int32_t V, int32_t E) {
             TSynth& rack = *P.rig.Rack;
             // The replacement gets an id of its own, so the old one must lead nowhere, while the
             // wires from the voice and to the master move over to the new card.
             EXPECT_EQ(rack.GetCardRecordById(E), nullptr);
             ASSERT_EQ(rack.Cards.Count(), 3); // master, voice, the new effect
             TDSPPLuginX* fresh = rack.LastAdded ? rack.LastAdded->Card() : nullptr;
             ASSERT_NE(fresh, nullptr);
             EXPECT_EQ(Sources(*fresh), (std::vector<int32_t>{V}));
             EXPECT_EQ(Sources(*rack.Master), (std::vector<int32_t>{V, fresh->PortNumber}));
         }},
        {"clear plugins", true,
         [](PlayingRack& P) {
             rack::RackWindowCommands commands{*P.rig.Rack};
             commands.EditAllowed = [] { return true; };
             tlv_test::ScriptedUserInterface ui;
             ui.ExpectMessage("Clear synth ?", mrYes, mtConfirmation);
             EXPECT_TRUE(commands.ClearPlugins());
         },
         [](PlayingRack& P, int32_t, int32_t) {
             ASSERT_EQ(P.rig.Rack->Cards.Count(), 1);
             EXPECT_EQ(P.rig.Rack->Cards.RecordAt(0), P.rig.Rack->MasterRecord);
         }},
    };
    return commands;
}

struct LiveCase {
    // An index into Commands().
    size_t Command;
    int32_t Rate;
};

class RackCommandsLive : public testing::TestWithParam<LiveCase> {};

} // namespace

TEST_P(RackCommandsLive, TheCommandLetsTheRackPlayOnAndChangesWhatItAlwaysChanged)
{
    const Command& c = Commands()[GetParam().Command];
    SCOPED_TRACE(c.Name);
    PlayingRack p(GetParam().Rate);
    // Taken now, because the command may remove the cards.
    const int32_t v = p.Voice().PortNumber, e = p.Effect().PortNumber;
    p.Play();
    // WaitBlocks can return early when the engine is held, so it does not prove that anything was
    // played.
    ASSERT_GT(p.blocks.load(), 0);
    ASSERT_EQ(p.quiet.load(), 0) << "the held note does not sound";
    // Set before the command runs, since the voice can vanish in the middle of it.
    p.voiceMayGo = c.RemovesVoice;
    c.Run(p);
    // Twenty more blocks show trouble that only appears after the command has returned.
    p.WaitBlocks(20);
    // Joining first lets the checks below read the rack without the audio thread in it.
    p.Stop();
    EXPECT_EQ(LiveEngine::Holds(), 0) << "the engine was held off for the command";
    EXPECT_EQ(p.held.load(), 0);
    if (kSanitized) {
        // A sanitizer slows the command's step under the lock past the block's try for it.
        EXPECT_LE(p.quiet.load(), p.Missed()) << "the sounding card missed a block";
    } else {
        EXPECT_EQ(p.quiet.load(), 0) << "the sounding card missed a block";
        EXPECT_EQ(p.Missed(), 0) << "a block waited on the command and faded the rack";
        EXPECT_EQ(p.waits.load(), 0);
    }
    EXPECT_EQ(p.allocations.load(), 0);
    c.Check(p, v, e);
}

// Five commands at three rates give 15 cases.
INSTANTIATE_TEST_SUITE_P(Rates, RackCommandsLive, testing::ValuesIn([] {
                             std::vector<LiveCase> cases;
                             for (size_t i = 0; i < Commands().size(); ++i)
                                 for (int32_t rate : {44100, 48000, 96000})
                                     cases.push_back({i, rate});
                             return cases;
                         }()),
                         [](const testing::TestParamInfo<LiveCase>& I) {
                             // Test names may hold only letters, digits and underscores, so
                             // "delete a wire" at 44100 becomes "delete_a_wire_44100".
                             std::string name = Commands()[I.param.Command].Name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name + "_" + std::to_string(I.param.Rate);
                         });

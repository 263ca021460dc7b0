// Live notes through the rack's queue to real instruments: each sounds from its own frame inside
// the block its frame falls in, exactly as the same note handed to the card there with its
// offset does, as the note at the block's start does moved by the offset, its note-off ends it,
// and the blocks allocate nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "../sampler/sine_bank.h"
#include "cards/pam/pam_state.h"
#include "foundation/conversions.h"
#include "cards/pam/pam_synth.h"
#include "cards/zrp/zrp_roles.h"
#include "foundation/global_section.h"
#include "rack/card_registry.h"
#include "sampler/kestrel2_card.h"
#include "sampler/melodrum.h"
#include "sampler/mirage_base.h"
#include "sampler/sampler.h"
#include "sampler/sampler_card_base.h"
#include "sampler/sampler_family.h"
#include "sampler/sampler_osc_cards.h"
#include "lock_scope.h"
#include "render_scope.h"
#include "require_tools.h"
#include "soundengine/live_midi_clock.h"
#include "test_files.h"
#include "../plugins/support/vst_fixtures.h"
#include "support/one_voice_design.h"
#include "support/rack_fixture.h"
#include "support/sine_bank_cards.h"

using namespace rack_test;

namespace {

constexpr char kCard[] = "SPRX451_VER1XYZ.DLL";
constexpr int32_t kBlocks = 600;
constexpr int64_t kFirst = 100000; // server frame of the first block
constexpr float kHeard = 1e-6f;

struct Note {
    int64_t On, Off; // server frames sent at
    int16_t Key = 60;
};

struct Played {
    std::vector<float> Out;
    std::size_t Allocations = 0;
    std::size_t OtherLocks = 0; // locks the blocks took beside the process-wide section
    bool OwnVoices = false; // the card started each voice at its frame itself
};

struct Sent {
    int64_t Frame;
    TCardMidiEvent Event;
};

// These clip their wave or step their level through a curve table at their defaults, which
// hides a change for a while after it, or (MultiString) excite with noise that every note draws
// from one generator, so a second note changes the first one's: they play with those settings
// off, so the sound shows the frame where it leaves.
const std::map<std::string, std::vector<std::string>> kHidingSettings = {
    {"SPMULTISTRING1LIB.DLL", {"Excite1 Waveform", "Excite2 Waveform", "Excite3 Waveform"}},
    {"SPQVFMSYNTH1LIBXVX.DLL", {"Env1DB"}},
    {"ZRPLITESYNTH1LIB.DLL", {"Env1DB"}},
    {"ZRPMONOFMSYNTH1LIB.DLL", {"Env1DB"}},
    {"ZRPMONOKICK1LIB.DLL", {"Distortion"}},
    {"ZRPMONOSYNTH1LIB.DLL", {"Distortion", "Env1DB"}},
};

void TurnOffHidingSettings(TDSPPLuginX& Card, const std::string& LibraryName)
{
    const auto it = kHidingSettings.find(LibraryName);
    if (it == kHidingSettings.end()) return;
    for (int32_t i = 0; i < Card.ParameterCount; ++i)
        if (std::ranges::find(it->second, Card.ParamInfo(i).Name) != it->second.end()) Card.SetParameter(i, 0.0f);
}

// The test instrument (a sine per held note over each whole block) through the instrument block
// of the card base, which moves the output of a card that does not start its voices itself.
class WholeBlockInstrument : public cards_test::TestInstrument {
public:
    bool ProcessBlock() override { return ProcessInstrumentBlock(); }
};
TDSPPLuginX** MakeWholeBlockInstrument() { return (new WholeBlockInstrument)->GetHandle(); }
constexpr char kWholeBlockCard[] = "TEST.DLL";

// Live: the notes (and other events) wait in the rack's queue for their blocks; else they go
// to the card at the start of the blocks their frames fall in, with their offsets.
// AtBlockStart (not live): each event is taken by the card before its block renders, as the
// card base took every event before events kept their frames.
// Load gives the card its sound before the blocks start.
using LoadSound = std::function<void(RackFixture&, TDSPPLuginX&)>;
Played Play(const char* Card, int32_t Rate, int32_t Latency, const std::vector<Note>& Notes, bool Live,
            int32_t Blocks = kBlocks, const std::vector<Sent>& Others = {}, bool AtBlockStart = false,
            const LoadSound& Load = {})
{
    RackFixture rig;
    rig.Rack->SetOfflineSampleRate(Rate);
    if (std::string_view(Card) == kWholeBlockCard)
        EXPECT_NE(rig.Add(MakeWholeBlockInstrument), nullptr);
    else
        EXPECT_TRUE(rig.Rack->CreateCard(Card, 0, true, rig.Rack->NextFreeCardId(), 0));
    TDSPPLuginX* card = rig.Rack->LastAdded->Card();
    TurnOffHidingSettings(*card, Card);
    if (Load) Load(rig, *card);
    rig.Wire(*card, *rig.Rack->Master);
    const int32_t block = Rate / 1000;
    const int32_t floats = 2 * block;
    std::vector<Sent> events = Others;
    for (const Note& n : Notes) {
        events.push_back({n.On, {144, n.Key, 100, 0}});
        if (n.Off >= 0) events.push_back({n.Off, {128, n.Key, 0, 0}});
    }
    // The queue hands its events on in the order they were sent.
    std::stable_sort(events.begin(), events.end(), [](const Sent& A, const Sent& B) { return A.Frame < B.Frame; });
    const auto blockOf = [&](int64_t Sent) { return (Sent + Latency - kFirst) / block; };
    const auto offsetOf = [&](int64_t Sent) { return int32_t((Sent + Latency - kFirst) % block); };
    engine::SetLiveMidiLatency(Latency);
    Played p;
    p.Out.assign(std::size_t(Blocks * floats), 0.0f);
    engine::BeginRenderRequest(engine::kNoFrame);
    engine::BeginRenderBlock(0, block);
    std::vector<float> setUp(std::size_t(floats), 0.0f);
    rig.Rack->RenderBlock(setUp.data(), floats); // the first block may set up
    if (Live)
        for (const Sent& e : events)
            EXPECT_TRUE(rig.Rack->QueueLiveMidi(card->PortNumber, e.Event, e.Frame));
    tlv_test::RenderScope scope;
    const tlv_test::LockScope locks({&GlobalSection});
    for (int32_t b = 0; b < Blocks; ++b) {
        if (!Live)
            for (const Sent& e : events) {
                if (b != blockOf(e.Frame)) continue;
                if (AtBlockStart)
                    card->ReceiveMidi(e.Event);
                else
                    card->ReceiveConnectedMidiAt(e.Event, offsetOf(e.Frame));
            }
        engine::BeginRenderRequest(kFirst + int64_t(b) * block);
        engine::BeginRenderBlock(0, block);
        rig.Rack->RenderBlock(p.Out.data() + std::size_t(b * floats), floats);
    }
    p.Allocations = scope.Allocations();
    p.OtherLocks = locks.Others();
    p.OwnVoices = card->VoicesAtTheirFrame;
    engine::BeginRenderRequest(engine::kNoFrame);
    engine::SetLiveMidiLatency(0);
    return p;
}

Played Play(const char* Card, int32_t Rate, int32_t Latency, const Note& N, bool Live, int32_t Blocks = kBlocks)
{
    return Play(Card, Rate, Latency, std::vector<Note>{N}, Live, Blocks);
}

int64_t FirstSounding(const std::vector<float>& Out)
{
    const auto it = std::find_if(Out.begin(), Out.end(), [](float v) { return std::fabs(v) > kHeard; });
    return it == Out.end() ? -1 : int64_t(it - Out.begin()) / 2;
}

float Peak(const std::vector<float>& Out, std::size_t From, std::size_t To)
{
    float m = 0;
    for (std::size_t i = From; i < To && i < Out.size(); ++i)
        m = std::max(m, std::fabs(Out[i]));
    return m;
}

TEST(LiveMidiCards, ANoteSoundsFromItsOwnFrameAsTheCardPlaysItThereAndItsNoteOffEndsIt)
{
    constexpr int32_t latency = 145;
    for (const int32_t rate : {44100, 48000, 96000}) {
        const int32_t block = rate / 1000;
        // The note as it sounds from a block's start.
        const auto noteAt = [&](int32_t Offset) {
            const int64_t due = kFirst + 30 * block + Offset;
            return Note{due - latency, due + 100 * block - latency};
        };
        const Played start = Play(kCard, rate, latency, noteAt(0), true);
        const int64_t lag = FirstSounding(start.Out) - 30 * block;
        for (const int32_t offset : {0, block / 2, block - 1}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, " << offset << " frames into the block");
            const Note n = noteAt(offset);
            const Played live = Play(kCard, rate, latency, n, true);
            const Played direct = Play(kCard, rate, latency, n, false);
            EXPECT_EQ(live.Allocations, 0u);
            ASSERT_EQ(live.Out, direct.Out);
            const int64_t due = n.On + latency - kFirst;
            EXPECT_EQ(FirstSounding(live.Out), due + lag);
            // The same sound, note-off included, the offset later.
            const std::size_t moved = std::size_t(2 * offset);
            ASSERT_TRUE(std::equal(start.Out.begin(), start.Out.end() - std::ptrdiff_t(moved),
                                   live.Out.begin() + std::ptrdiff_t(moved)));
            EXPECT_GT(Peak(live.Out, std::size_t(2 * due), std::size_t(2 * (due + 50 * block))), 0.01f);
            // Long after the note-off the voice has gone.
            EXPECT_LT(Peak(live.Out, live.Out.size() - std::size_t(20 * 2 * block), live.Out.size()), 1e-4f);
        }
        EXPECT_LT(lag, 4) << "the card's own lag at a block's start";
    }
}

// Each instrument of the rack's table at 44.1, 48 and 96 kHz: Each(name, rate, 1 ms block).
template <class F> void ForEachInstrumentAt(int32_t Rate, F&& Each)
{
    for (const cards::CardRow& row : rack::kRegistry)
        if (row.Kind == cards::kKindInstrument && !row.DisplayName.empty())
            Each(std::string(row.LibraryName), Rate, Rate / 1000);
}

template <class F> void ForEachInstrumentAtEveryRate(F&& Each)
{
    for (const int32_t rate : {44100, 48000, 96000})
        ForEachInstrumentAt(rate, Each);
}

// These mix their voices together: they move their whole output to the frame of the note that
// starts on them while they are quiet, and a note that comes while they sound goes on that grid.
// The cards that render to each event's frame and take it there have left the list.
const std::set<std::string> kWholeOutputCards = {};

// Every instrument, at every rate, a note early, in the middle and at the last frame of its
// block: the sound of the note (its note-off at the same place in its block) as from the block's
// start, the offset later; a voice-pool synth moves the voice, the others their whole output.
TEST(LiveMidiCards, EveryInstrumentSoundsItsNoteFromItsFrameAtEveryRate)
{
    constexpr int32_t latency = 100, blocks = 40;
    int32_t checked = 0;
    std::set<std::string> wholeOutput;
    ForEachInstrumentAtEveryRate([&](const std::string& name, int32_t rate, int32_t block) {
        const auto noteAt = [&](int32_t Offset) {
            const int64_t due = kFirst + 10 * block + Offset;
            return Note{due - latency, due + 20 * block - latency};
        };
        const Played start = Play(name.c_str(), rate, latency, noteAt(0), true, blocks);
        const int64_t lag = FirstSounding(start.Out) - 10 * block;
        if (lag < 0) return; // silent on a bare note, or sounding before it
        ++checked;
        if (!start.OwnVoices) wholeOutput.insert(name);
        for (const int32_t offset : {1, block / 2, block - 1}) {
            SCOPED_TRACE(testing::Message() << name << ", " << rate << " Hz, " << offset << " frames in");
            const Played live = Play(name.c_str(), rate, latency, noteAt(offset), true, blocks);
            EXPECT_EQ(FirstSounding(live.Out), 10 * block + offset + lag);
            const std::size_t moved = std::size_t(2 * offset);
            EXPECT_TRUE(std::equal(start.Out.begin(), start.Out.end() - std::ptrdiff_t(moved),
                                   live.Out.begin() + std::ptrdiff_t(moved)));
        }
    });
    EXPECT_GE(checked, 3 * 40) << "instruments that sound on a bare note";
    EXPECT_EQ(wholeOutput, kWholeOutputCards);
}

// The first frame where one render leaves the other, -1 where they agree.
int64_t FirstDifference(const std::vector<float>& A, const std::vector<float>& B)
{
    const auto d = std::mismatch(A.begin(), A.end(), B.begin(), B.end());
    return d.first == A.end() ? -1 : int64_t(d.first - A.begin()) / 2;
}

// Render(offset) for an event 1, half a block and a block less one frame in, each with no
// allocation: true where each leaves Plain exactly at Due plus its offset; false, for a card on
// the millisecond grid, where one leaves it earlier.
template <class R> bool LeavesAtEachFrame(const std::vector<float>& Plain, int64_t Due, int32_t Block, R&& Render)
{
    for (const int32_t offset : {1, Block / 2, Block - 1}) {
        SCOPED_TRACE(testing::Message() << offset << " frames in");
        const Played live = Render(offset);
        EXPECT_EQ(live.Allocations, 0u);
        const int64_t left = FirstDifference(Plain, live.Out);
        if (left >= 0 && left < Due + offset) return false;
        EXPECT_EQ(left, Due + offset);
    }
    return true;
}

// These leave the held note's sound elsewhere than the offset after where the block-start
// note-off does. MultiString damps its strings from the note-off's frame, but a change is heard
// only where a string reads a damped sample back, which the strings' phase at that frame sets:
// its own tests check that frame.
const std::set<std::string> kGridReleaseCards = {
    "SPMULTISTRING1LIB.DLL",
};

// Every instrument, at every rate, a held note let go early, in the middle and at the last
// frame of a block: the sound leaves the held note's exactly where the block-start note-off
// makes it leave, the offset later; the cards that let it go on the grid are listed.
TEST(LiveMidiCards, EveryInstrumentLetsANoteGoAtItsFrameAtEveryRate)
{
    constexpr int32_t latency = 100, blocks = 60;
    int32_t checked = 0;
    std::set<std::string> grid;
    ForEachInstrumentAtEveryRate([&](const std::string& name, int32_t rate, int32_t block) {
        const int64_t on = kFirst + 10 * block - latency;
        const auto offAt = [&](int32_t Offset) { return Note{on, kFirst + 20 * block + Offset - latency}; };
        const Played held = Play(name.c_str(), rate, latency, Note{on, -1}, true, blocks);
        const Played start = Play(name.c_str(), rate, latency, offAt(0), true, blocks);
        const int64_t lag = FirstDifference(held.Out, start.Out) - 20 * block;
        if (lag < 0 || lag >= block) return; // no note-off heard, or one that waits
        ++checked;
        SCOPED_TRACE(testing::Message() << name << ", " << rate << " Hz");
        if (!LeavesAtEachFrame(held.Out, 20 * block + lag, block, [&](int32_t Offset) {
                return Play(name.c_str(), rate, latency, offAt(Offset), true, blocks);
            }))
            grid.insert(name);
    });
    EXPECT_GE(checked, 3 * 30) << "instruments whose note-off is heard";
    EXPECT_EQ(grid, kGridReleaseCards);
}

// MonoNoise's tick fills its envelope for the millisecond ahead of the sound: a note-off, also
// at a block's start, lets go from its own frame, not from the next tick.
TEST(LiveMidiCards, MonoNoiseLetsANoteGoFromItsFrameAlsoAtABlocksStart)
{
    constexpr char card[] = "ZRPMONONOISE1LIB.DLL";
    constexpr int32_t latency = 100, blocks = 60;
    for (const int32_t rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        const int32_t block = rate / 1000;
        const int64_t on = kFirst + 10 * block - latency;
        const auto offAt = [&](int32_t Offset) { return Note{on, kFirst + 20 * block + Offset - latency}; };
        const Played held = Play(card, rate, latency, Note{on, -1}, true, blocks);
        const int64_t lag =
            FirstDifference(held.Out, Play(card, rate, latency, offAt(0), true, blocks).Out) - 20 * block;
        EXPECT_GE(lag, 0);
        EXPECT_LT(lag, 4) << "the release waits for the next tick";
        EXPECT_TRUE(LeavesAtEachFrame(held.Out, 20 * block + lag, block, [&](int32_t Offset) {
            const Played live = Play(card, rate, latency, offAt(Offset), true, blocks);
            EXPECT_EQ(live.OtherLocks, 0u);
            return live;
        }));
    }
}

// These take a controller on the millisecond grid of the card: one inside a block acts at its
// start (or, where the card hears it a block late, at the next block's).
const std::set<std::string> kGridControllerCards = {};

// Their pitch only sets how soon their sample-and-hold noise takes its next value, so a bend is
// heard at that step after its frame: a test of their own checks it acts at its frame.
const std::set<std::string> kSampleAndHoldCards = {
    "ZRPMONONOISE1LIB.DLL",
    "ZRPMONONOISE2LIB.DLL",
};

struct Controller {
    const char* Name;
    TCardMidiEvent Event;
};
const Controller kControllers[] = {
    {"pitch bend", {cards::kKindPitchBend, 0, 8191, 0}},
    {"modulation wheel", {cards::kKindCC, 1, 127, 0}},
    {"sustain on", {cards::kKindCC, 64, 127, 0}},
};

// The instruments' controllers, the volume and the pan.
std::vector<Controller> WithVolumeAndPan()
{
    std::vector<Controller> all(std::begin(kControllers), std::end(kControllers));
    all.push_back({"volume down", {cards::kKindCC, 7, 20, 0}});
    all.push_back({"pan left", {cards::kKindCC, 10, 0, 0}});
    return all;
}

// A held note on Card and each of Controllers at a block's start, then 1, half a block and a
// block less one frame in: the count of those heard. A card that takes one on its grid joins
// Grid ("card: controller" with ByController).
template <class List>
int32_t TakesEachControllerAtItsFrame(const char* Card, int32_t Rate, int32_t Block, int32_t Latency, int32_t Blocks,
                                      const List& Controllers, std::set<std::string>& Grid, const LoadSound& Load = {},
                                      bool ByController = false)
{
    int32_t heard = 0;
    const std::vector<Note> held{{kFirst + 10 * Block - Latency, -1}};
    const Played plain = Play(Card, Rate, Latency, held, true, Blocks, {}, false, Load);
    for (const Controller& c : Controllers) {
        const auto at = [&](int32_t Offset) {
            return std::vector<Sent>{{kFirst + 20 * Block + Offset - Latency, c.Event}};
        };
        const Played start = Play(Card, Rate, Latency, held, true, Blocks, at(0), false, Load);
        const int64_t lag = FirstDifference(plain.Out, start.Out) - 20 * Block;
        // Nothing heard, or heard only later than the card's next block.
        if (lag < 0 || lag > Block) continue;
        ++heard;
        SCOPED_TRACE(testing::Message() << Card << ", " << c.Name << ", " << Rate << " Hz");
        EXPECT_EQ(start.Out, Play(Card, Rate, Latency, held, false, Blocks, at(0), true, Load).Out);
        if (!LeavesAtEachFrame(plain.Out, 20 * Block + lag, Block, [&](int32_t Offset) {
                return Play(Card, Rate, Latency, held, true, Blocks, at(Offset), false, Load);
            }))
            Grid.insert(ByController ? std::string(Card) + ": " + c.Name : std::string(Card));
    }
    return heard;
}

// Every instrument, at each rate (a test a rate, so the three run side by side), a held note
// and a controller (the pitch bent up, the modulation wheel up, the sustain pedal down, the
// volume down, the pan left) early, in the middle and at the last frame of a block: the sound
// leaves the held note's exactly where the block-start controller makes it leave, the offset
// later, and the block-start one sounds as the card took it before. A controller that changes
// nothing heard on a card at its defaults skips that card.
class LiveMidiCardsAtRate : public testing::TestWithParam<int32_t> {};

TEST_P(LiveMidiCardsAtRate, EveryInstrumentTakesAControllerAtItsFrame)
{
    constexpr int32_t latency = 100, blocks = 40;
    const std::vector<Controller> all = WithVolumeAndPan();
    int32_t checked = 0;
    std::set<std::string> grid;
    ForEachInstrumentAt(GetParam(), [&](const std::string& name, int32_t rate, int32_t block) {
        std::vector<Controller> controllers;
        for (const Controller& c : all)
            if (!kSampleAndHoldCards.contains(name) || c.Event.Kind != cards::kKindPitchBend) controllers.push_back(c);
        checked += TakesEachControllerAtItsFrame(name.c_str(), rate, block, latency, blocks, controllers, grid);
    });
    EXPECT_GE(checked, 40 + 2 * 60) << "controllers heard on a card, the volume and the pan on 60 at least";
    EXPECT_EQ(grid, kGridControllerCards);
}

INSTANTIATE_TEST_SUITE_P(Rates, LiveMidiCardsAtRate, testing::Values(44100, 48000, 96000));

// Each(card, rate, 1 ms block) for the sample-and-hold cards at 44.1, 48 and 96 kHz.
template <class F> void ForEachSampleAndHoldCardAtEveryRate(F&& Each)
{
    for (const std::string& card : kSampleAndHoldCards)
        for (const int32_t rate : {44100, 48000, 96000})
            Each(card, rate, rate / 1000);
}

// A bend inside a block on a sample-and-hold card: nothing changes before its frame, the noise
// takes it within its next steps (well inside the millisecond), a bend a frame later sounds
// otherwise (it is not held for the card's next millisecond), and the note and bend both moved
// inside their blocks sound the same, moved.
TEST(LiveMidiCards, ASampleAndHoldCardBendsItsNoiseAtTheBendsFrame)
{
    constexpr int32_t latency = 100, blocks = 40;
    ForEachSampleAndHoldCardAtEveryRate([&](const std::string& card, int32_t rate, int32_t block) {
        const auto at = [&](int32_t Block, int32_t Offset) { return kFirst + Block * block + Offset - latency; };
        const auto bent = [&](int32_t Moved, int32_t Offset) {
            return Play(card.c_str(), rate, latency, std::vector<Note>{{at(10, Moved), -1}}, true, blocks,
                        {{at(20, Offset + Moved), {cards::kKindPitchBend, 0, 8191, 0}}});
        };
        const Played plain = Play(card.c_str(), rate, latency, Note{at(10, 0), -1}, true, blocks);
        for (const int32_t offset : {1, block / 2}) {
            SCOPED_TRACE(testing::Message() << card << ", " << rate << " Hz, " << offset << " frames in");
            const Played one = bent(0, offset), next = bent(0, offset + 1), moved = bent(3, offset);
            EXPECT_EQ(one.Allocations, 0u);
            EXPECT_EQ(one.OtherLocks, 0u);
            EXPECT_GE(FirstDifference(plain.Out, one.Out), 20 * block + offset);
            EXPECT_LT(FirstDifference(plain.Out, one.Out), 20 * block + offset + block / 4);
            EXPECT_GE(FirstDifference(one.Out, next.Out), 20 * block + offset + 1);
            EXPECT_NE(one.Out, next.Out);
            EXPECT_TRUE(std::equal(one.Out.begin(), one.Out.end() - 6, moved.Out.begin() + 6));
        }
    });
}

// A note on the sounding voice of a noise card and its note-off at the same frame inside a block:
// the voice lets the new note go as it does for the pair at a block's start, rather than the
// envelope of the note before it, brought back to the frame, ringing on in its release.
TEST(LiveMidiCards, ANoiseCardLetsANoteGoAtTheFrameItStarted)
{
    constexpr int32_t latency = 100, blocks = 60;
    ForEachSampleAndHoldCardAtEveryRate([&](const std::string& card, int32_t rate, int32_t block) {
        const auto at = [&](int32_t Block, int32_t Offset) { return kFirst + Block * block + Offset - latency; };
        // The tail, 20 ms after the pair at Offset.
        const auto tail = [&](int32_t Offset) {
            const int64_t pair = Offset < 0 ? -1 : at(20, Offset);
            std::vector<Note> notes{{at(10, 0), -1}};
            if (pair >= 0) notes.push_back({pair, pair, 64});
            const Played p = Play(card.c_str(), rate, latency, notes, true, blocks);
            EXPECT_EQ(p.Allocations, 0u);
            return Peak(p.Out, std::size_t(2 * 40 * block), p.Out.size());
        };
        SCOPED_TRACE(testing::Message() << card << ", " << rate << " Hz");
        const float start = tail(0);
        ASSERT_LT(start, 0.5f * tail(-1)) << "the pair at a block's start lets the held note ring on";
        for (const int32_t offset : {1, block / 2, block - 1}) {
            SCOPED_TRACE(testing::Message() << offset << " frames in");
            EXPECT_LE(tail(offset), 1.5f * start + 1e-4f);
        }
    });
}

// The controllers these take on the millisecond grid ("card: controller"): none now. Melodrum's
// channel volume and pan change its players' levels from their frame, the other players' go
// through the card's output ramp, which starts at the controller's frame.
const std::set<std::string> kGridSamplerControllerCards = {};

// Every sampler player on the sine bank, at every rate, a held note and a controller (those of
// the instruments' table, the volume and the pan) early, in the middle and at the last frame of
// a block, as on the other instruments.
TEST(LiveMidiCards, EverySamplerPlayerTakesAControllerAtItsFrameAtEveryRate)
{
    SineSampler sampler;
    constexpr int32_t latency = 100, blocks = 40;
    const std::vector<Controller> controllers = WithVolumeAndPan();
    int32_t checked = 0;
    std::set<std::string> grid;
    for (const int32_t rate : {44100, 48000, 96000})
        for (const cards::CardRow& row : smp::kSamplerCards) {
            const std::string name(row.LibraryName);
            const int32_t block = rate / 1000;
            const Played plain =
                Play(name.c_str(), rate, latency, std::vector<Note>{{kFirst + 10 * block - latency, -1}}, true, blocks,
                     {}, false, OnTheSineBank);
            ASSERT_GT(Peak(plain.Out, 0, plain.Out.size()), 0.01f) << name << " sounds the bank";
            checked += TakesEachControllerAtItsFrame(name.c_str(), rate, block, latency, blocks, controllers, grid,
                                                     OnTheSineBank, true);
        }
    EXPECT_GE(checked, 3 * 6 * 1) << "the pitch bend at least is heard on each";
    EXPECT_EQ(grid, kGridSamplerControllerCards);
}

// Two pitch bends (or the two controllers Both) inside one block on Card at Rate, as the card
// sounds with Load: each acts at its own frame, with no allocation, also on a voice that starts
// inside the same block, whose frames count from its start.
void TwoBendsActEachAtTheirFrames(const char* Card, int32_t Rate, const LoadSound& Load = {},
                                  const std::array<TCardMidiEvent, 2>& Both = {{{cards::kKindPitchBend, 0, 8191, 0},
                                                                               {cards::kKindPitchBend, 0, -4096, 0}}})
{
    constexpr int32_t latency = 100, blocks = 40;
    const int32_t block = Rate / 1000, first = 3, second = block / 2;
    const auto at = [&](int32_t Offset) { return kFirst + 20 * block + Offset - latency; };
    const auto bend = [&](int32_t Offset, int16_t Value) {
        return Sent{at(Offset), Value == 8191 ? Both[0] : Both[1]};
    };
    for (const int32_t noteAt : {-10 * block, 1}) {
        SCOPED_TRACE(testing::Message() << "note " << noteAt << " frames into the block");
        const std::vector<Note> held{{at(noteAt), -1}};
        const auto play = [&](const std::vector<Sent>& Others) {
            return Play(Card, Rate, latency, held, true, blocks, Others, false, Load);
        };
        const Played plain = play({});
        const Played one = play({bend(first, 8191)});
        const Played two = play({bend(first, 8191), bend(second, -4096)});
        EXPECT_EQ(two.Allocations, 0u);
        const int64_t lag = FirstDifference(plain.Out, one.Out) - (20 * block + first);
        ASSERT_GE(lag, 0);
        ASSERT_LT(lag, second - first);
        EXPECT_EQ(FirstDifference(plain.Out, two.Out), 20 * block + first + lag);
        EXPECT_EQ(FirstDifference(one.Out, two.Out), 20 * block + second + lag);
    }
}

TEST(LiveMidiCards, TwoBendsInOneBlockActEachAtItsFrameOnEverySamplerPlayer)
{
    SineSampler sampler;
    for (const cards::CardRow& row : smp::kSamplerCards)
        for (const int32_t rate : {44100, 48000, 96000}) {
            SCOPED_TRACE(testing::Message() << row.LibraryName << ", " << rate << " Hz");
            TwoBendsActEachAtTheirFrames(row.LibraryName.data(), rate, OnTheSineBank);
        }
}

// The first frame where one render leaves the other by more than rounding (a millionth of the
// larger), -1 where they agree.
int64_t FirstHeardDifference(const std::vector<float>& A, const std::vector<float>& B)
{
    for (std::size_t i = 0; i < A.size() && i < B.size(); ++i)
        if (std::fabs(A[i] - B[i]) > 1e-6f * std::max(std::fabs(A[i]), std::fabs(B[i]))) return int64_t(i) / 2;
    return -1;
}

// Every sampler player on the sine bank, at every rate, a held note let go early, in the middle
// and at the last frame of a block, by its note-off or by the release of the pedal that held it
// past its note-off: the sound leaves the held note's where the same at the block's start makes
// it leave, the offset later, with no allocation. A release that starts on its block's first
// frame at the level the note had changes that frame by a rounding only, so those are looked
// past. A pedal pressed inside the block holds a note-off after it.
TEST(LiveMidiCards, EverySamplerPlayerLetsANoteGoAtItsFrameByNoteOffOrPedal)
{
    SineSampler sampler;
    constexpr int32_t latency = 100, blocks = 40;
    for (const int32_t rate : {44100, 48000, 96000})
        for (const cards::CardRow& row : smp::kSamplerCards) {
            const char* card = row.LibraryName.data();
            const int32_t block = rate / 1000;
            const auto at = [&](int32_t Block, int32_t Offset) { return kFirst + Block * block + Offset - latency; };
            const auto pedal = [&](int16_t Value, int64_t Frame) {
                return Sent{Frame, {cards::kKindCC, 64, Value, 0}};
            };
            const auto play = [&](int64_t Off, const std::vector<Sent>& Others) {
                return Play(card, rate, latency, std::vector<Note>{{at(10, 0), Off}}, true, blocks, Others, false,
                            OnTheSineBank);
            };
            const Played held = play(-1, {});
            // By its note-off, and by the pedal's release after a note-off it held.
            const std::array<std::function<Played(int32_t)>, 2> letGo = {
                [&](int32_t Offset) { return play(at(20, Offset), {}); },
                [&](int32_t Offset) { return play(at(15, 0), {pedal(127, at(5, 0)), pedal(0, at(20, Offset))}); },
            };
            for (const auto& render : letGo) {
                SCOPED_TRACE(testing::Message() << card << ", " << rate << " Hz, " << (&render - letGo.data()));
                const int64_t lag = FirstHeardDifference(held.Out, render(0).Out) - 20 * block;
                ASSERT_GE(lag, 0) << "the note was let go";
                ASSERT_LT(lag, block);
                for (const int32_t offset : {1, block / 2, block - 1}) {
                    const Played live = render(offset);
                    EXPECT_EQ(live.Allocations, 0u);
                    EXPECT_EQ(FirstHeardDifference(held.Out, live.Out), 20 * block + offset + lag) << offset;
                }
            }
            SCOPED_TRACE(testing::Message() << card << ", " << rate << " Hz");
            EXPECT_EQ(play(at(20, block / 2), {pedal(127, at(20, block / 2 - 1))}).Out, held.Out);
        }
}

// A live note on Card, as Load sounds it, from block 10 and, unless Off is -1, its note-off Off
// frames into block 20.
Played NoteLetGoInBlock20(const char* Card, int32_t Rate, int32_t Blocks, const LoadSound& Load, int32_t Off)
{
    constexpr int32_t latency = 100;
    const int32_t block = Rate / 1000;
    const auto at = [&](int32_t Block, int32_t Offset) { return kFirst + Block * block + Offset - latency; };
    return Play(Card, Rate, latency, std::vector<Note>{{at(10, 0), Off < 0 ? -1 : at(20, Off)}}, true, Blocks, {},
                false, Load);
}

// Mirage and Sampler1 playing sample 0 of the sine bank (as the sampler window's audition has
// them), at every rate: a note-off early, in the middle and at the last frame of a block cuts the
// sample at its frame, with no allocation; one at the block's start lets that block sound.
TEST(LiveMidiCards, MirageAndSampler1PlayingASingleSampleEndTheNoteAtItsNoteOffsFrame)
{
    SineSampler sampler;
    constexpr int32_t blocks = 30;
    const LoadSound oneSample = [](RackFixture& Rig, TDSPPLuginX& Card) {
        OnTheSineBank(Rig, Card);
        dynamic_cast<TMirageBase&>(Card).SetSourceMode(1, tlv_test::kSineBankNumber, 0, 0);
        dynamic_cast<TRizudUdivSynthBase<TRizududivGFXSynth>&>(Card).PreparePool();
    };
    for (const int32_t rate : {44100, 48000, 96000})
        for (const char* card : {"SPMIRAGECVV1LIB.DLL", "ZRPSAMPLERCARDLIB.DLL"}) {
            const int32_t block = rate / 1000;
            const auto play = [&](int32_t Off) { return NoteLetGoInBlock20(card, rate, blocks, oneSample, Off); };
            const Played held = play(-1);
            ASSERT_GT(Peak(held.Out, 0, held.Out.size()), 0.01f) << card << " sounds the sample";
            for (const int32_t offset : {0, 1, block / 2, block - 1}) {
                SCOPED_TRACE(testing::Message() << card << ", " << rate << " Hz, " << offset << " frames in");
                const Played off = play(offset);
                const std::size_t due = 2 * std::size_t(20 * block + (offset == 0 ? block : offset));
                EXPECT_EQ(off.Allocations, 0u);
                EXPECT_TRUE(std::equal(off.Out.begin(), off.Out.begin() + std::ptrdiff_t(due), held.Out.begin()));
                EXPECT_GT(Peak(held.Out, due - 8, due), 0.0f);
                EXPECT_EQ(Peak(off.Out, due, off.Out.size()), 0.0f);
            }
        }
}

// The level of Out over [From, To) against Held's there.
float LevelAgainst(const std::vector<float>& Out, const std::vector<float>& Held, int64_t From, int64_t To)
{
    return Peak(Out, std::size_t(2 * From), std::size_t(2 * To)) / Peak(Held, std::size_t(2 * From), std::size_t(2 * To));
}

// The sine bank's zone lets go over a millisecond. On every player of its zones, at every rate, a
// note-off early in a block and in its middle: the zone's release falls through what is left of
// the block, as the voice's envelopes let go there too, down to a fraction of the held level by
// the block's last quarter.
TEST(LiveMidiCards, EveryZonePlayerLetsItsZonesGoAtTheNoteOffsFrame)
{
    SineSampler sampler;
    constexpr int32_t blocks = 30;
    for (const int32_t rate : {44100, 48000, 96000})
        for (const char* card : {"SPKESTREL2CVV1LIB.DLL", "ZRPSAMPLERCARD2LIB.DLL", "SPMIRAGECVV1LIB.DLL",
                                 "ZRPSAMPLERCARDLIB.DLL", "VORNSPMELODRUM_X5002.DLL"}) {
            const int32_t block = rate / 1000;
            const auto play = [&](int32_t Off) { return NoteLetGoInBlock20(card, rate, blocks, OnTheSineBank, Off); };
            const Played held = play(-1);
            for (const int32_t offset : {1, block / 2}) {
                SCOPED_TRACE(testing::Message() << card << ", " << rate << " Hz, " << offset << " frames in");
                const Played off = play(offset);
                EXPECT_EQ(off.Allocations, 0u);
                const float level = LevelAgainst(off.Out, held.Out, 21 * block - block / 4, 21 * block);
                // A straight fall from the frame to the block's end, and the filter's lag.
                EXPECT_LT(level, 1.1f * float(block / 4 + 1) / float(block - offset));
            }
        }
}

// The sine bank's zone held on over a second's release, with a release pitch an octave up over
// Length milliseconds (none: without one).
struct ReleasePitchSineSampler : SineSampler {
    explicit ReleasePitchSineSampler(int32_t Length)
    {
        TSamplerBank* bank = GlobalSampler()->Banks.BankByNumber(tlv_test::kSineBankNumber);
        TSBZoneParams& p = bank->Instruments.Get(0)->Get(0)->Params;
        p.Env1Release = 1000;
        p.PitchReleaseOn = Length >= 0 ? 1 : 0;
        p.PitchReleaseLength = float(std::max(Length, 0));
        p.PitchReleaseEnd = 12.0f;
        bank->Refresh();
        GlobalSampler()->PublishBanks();
    }
};

// The zones' release pitch on every player of zones, at every rate, a note-off early, in the
// middle and at the last frame of a block, with no allocation: a jump at once moves the pitch
// from the note-off's frame, the offset after where one at the block's start does; a ramp, whose
// first millisecond stands where the note was, climbs from the next block as from that one.
TEST(LiveMidiCards, EveryZonePlayerTakesTheReleasePitchFromTheNoteOffsFrame)
{
    constexpr int32_t blocks = 30, kNone = -1, kAtOnce = 0, kRamp = 5;
    const char* cards[] = {"SPMIRAGECVV1LIB.DLL", "ZRPSAMPLERCARDLIB.DLL", "VORNSPMELODRUM_X5002.DLL",
                           "SPKESTREL2CVV1LIB.DLL", "ZRPSAMPLERCARD2LIB.DLL"};
    const auto offsets = [](int32_t Block) { return std::array<int32_t, 4>{0, 1, Block / 2, Block - 1}; };
    // By card, rate and offset.
    const auto renders = [&](int32_t Length) {
        ReleasePitchSineSampler sampler(Length);
        std::map<std::tuple<std::string, int32_t, int32_t>, Played> out;
        for (const int32_t rate : {44100, 48000, 96000})
            for (const char* card : cards)
                for (const int32_t offset : offsets(rate / 1000))
                    out[{card, rate, offset}] = NoteLetGoInBlock20(card, rate, blocks, OnTheSineBank, offset);
        return out;
    };
    const auto plain = renders(kNone);
    for (const int32_t length : {kAtOnce, kRamp}) {
        const auto pitched = renders(length);
        for (const auto& [key, played] : pitched) {
            const auto& [card, rate, offset] = key;
            const int32_t block = rate / 1000;
            SCOPED_TRACE(testing::Message() << card << ", " << rate << " Hz, " << offset << " frames in, "
                                            << length << " ms");
            EXPECT_EQ(played.Allocations, 0u);
            const int64_t atStart = FirstDifference(plain.at({card, rate, 0}).Out, pitched.at({card, rate, 0}).Out);
            const int64_t due = length == kAtOnce ? atStart + offset : atStart;
            ASSERT_GE(atStart - (length == kAtOnce ? 20 : 21) * block, 0);
            ASSERT_LT(atStart - (length == kAtOnce ? 20 : 21) * block, block);
            EXPECT_EQ(FirstDifference(plain.at(key).Out, played.Out), due);
        }
    }
}

// The sine bank with its zone's LFO 1 on at 5 Hz, routed nowhere of its own: what the
// modulation wheel sets of its depth is all it does.
struct WheeledSineSampler : SineSampler {
    WheeledSineSampler()
    {
        TSamplerBank* bank = GlobalSampler()->Banks.BankByNumber(tlv_test::kSineBankNumber);
        TSBZoneParams& p = bank->Instruments.Get(0)->Get(0)->Params;
        p.LFO1On = 1;
        p.LFO1Amp = 1.0f;
        p.LFO1Hold = 0.0f;
        p.LFO1Freq = 69.0f + 12.0f * std::log2(5.0f / 440.0f);
        p.Env1LFO1 = p.Env2LFO1 = 0.0f;
        p.VolToLFO1 = p.PanToLFO1 = p.PitchToLFO1 = 0.0f;
        bank->Refresh();
        GlobalSampler()->PublishBanks();
    }
};

// The LFO depth the modulation wheel sets on Mirage, Sampler1 and Melodrum, with an LFO that only
// the wheel reaches, at every rate: the wheel early, in the middle and at the last frame of a
// block is heard exactly from its frame, as at the block's start the offset later.
TEST(LiveMidiCards, TheWheelSetsTheLfoDepthAtItsFrameOnTheSamplerPlayers)
{
    WheeledSineSampler sampler;
    constexpr int32_t latency = 100, blocks = 40;
    const std::vector<Controller> wheel{{"modulation wheel", {cards::kKindCC, 1, 127, 0}}};
    // Melodrum's wheel reaches as deep as its global depth, 0 until it is set.
    const LoadSound wheeled = [](RackFixture& Rig, TDSPPLuginX& Card) {
        OnTheSineBank(Rig, Card);
        if (auto* melodrum = dynamic_cast<TMIDIMultiChannelSynth*>(&Card))
            melodrum->SetParameter(TMIDIMultiChannelSynth::kGlobalModDepth, 1000.0f);
    };
    // Melodrum's wheel on the volume and the pan, not the pitch.
    const LoadSound level = [&](RackFixture& Rig, TDSPPLuginX& Card) {
        wheeled(Rig, Card);
        Card.SetParameter(smp::ChannelParam(0, smp::ChannelOffset::ModModPitch), 0.0f);
        Card.SetParameter(smp::ChannelParam(0, smp::ChannelOffset::ModModVol), 1000.0f);
        Card.SetParameter(smp::ChannelParam(0, smp::ChannelOffset::ModModPan), 1000.0f);
    };
    std::set<std::string> grid;
    for (const int32_t rate : {44100, 48000, 96000}) {
        for (const char* card : {"SPMIRAGECVV1LIB.DLL", "ZRPSAMPLERCARDLIB.DLL", "VORNSPMELODRUM_X5002.DLL"}) {
            SCOPED_TRACE(testing::Message() << card << ", " << rate << " Hz");
            EXPECT_EQ(TakesEachControllerAtItsFrame(card, rate, rate / 1000, latency, blocks, wheel, grid, wheeled, true),
                      1)
                << "the wheel is heard";
        }
        SCOPED_TRACE(testing::Message() << "Melodrum's level, " << rate << " Hz");
        EXPECT_EQ(TakesEachControllerAtItsFrame("VORNSPMELODRUM_X5002.DLL", rate, rate / 1000, latency, blocks, wheel,
                                                grid, level, true),
                  1);
    }
    EXPECT_EQ(grid, std::set<std::string>{});
}

// The wheeled sine bank through filter 1 of a type at 1 kHz, which LFO 1 reaches only through
// the wheel's depth on the cutoff.
struct FilteredWheeledSineSampler : WheeledSineSampler {
    explicit FilteredWheeledSineSampler(uint8_t Type)
    {
        TSamplerBank* bank = GlobalSampler()->Banks.BankByNumber(tlv_test::kSineBankNumber);
        TSBZoneParams& p = bank->Instruments.Get(0)->Get(0)->Params;
        p.Filter1On = 1;
        p.Filter1Type = Type;
        p.Filter1Cutoff = 1000.0f;
        bank->Refresh();
        GlobalSampler()->PublishBanks();
    }
};

// The wheel's depth of LFO 1 on filter 1's cutoff on Mirage, Sampler1 and Melodrum, the wheel
// reaching nothing else, at every rate, through the low-pass run on its record and through
// another type: the wheel early, in the middle and at the last frame of a block is heard
// exactly from its frame, as at the block's start the offset later.
TEST(LiveMidiCards, TheWheelSetsTheLfoDepthOnTheCutoffAtItsFrameOnTheSamplerPlayers)
{
    constexpr int32_t latency = 100, blocks = 40;
    constexpr float kMostCutoff = 1667.0f;
    const std::vector<Controller> wheel{{"modulation wheel", {cards::kKindCC, 1, 127, 0}}};
    const LoadSound onTheCutoff = [](RackFixture& Rig, TDSPPLuginX& Card) {
        OnTheSineBank(Rig, Card);
        if (auto* melodrum = dynamic_cast<TMIDIMultiChannelSynth*>(&Card)) {
            melodrum->SetParameter(TMIDIMultiChannelSynth::kGlobalModDepth, 1000.0f);
            Card.SetParameter(smp::ChannelParam(0, smp::ChannelOffset::ModModPitch), 0.0f);
            Card.SetParameter(smp::ChannelParam(0, smp::ChannelOffset::ModModCutoff), kMostCutoff);
        } else {
            Card.SetParameter(TMirageBase::kModModPitch, 0.0f);
            Card.SetParameter(TMirageBase::kModModCutoff, kMostCutoff);
        }
    };
    constexpr uint8_t kLowPass = 0, kAnotherType = 13;
    std::set<std::string> grid;
    for (const uint8_t type : {kLowPass, kAnotherType}) {
        FilteredWheeledSineSampler sampler(type);
        for (const int32_t rate : {44100, 48000, 96000})
            for (const char* card : {"SPMIRAGECVV1LIB.DLL", "ZRPSAMPLERCARDLIB.DLL", "VORNSPMELODRUM_X5002.DLL"}) {
                SCOPED_TRACE(testing::Message() << card << ", " << rate << " Hz, filter type " << int(type));
                EXPECT_EQ(TakesEachControllerAtItsFrame(card, rate, rate / 1000, latency, blocks, wheel, grid,
                                                        onTheCutoff, true),
                          1)
                    << "the wheel is heard";
            }
    }
    EXPECT_EQ(grid, std::set<std::string>{});
}

// Melodrum bends each channel's voices alone: bends inside a block on another channel leave a
// note on the first as it was.
TEST(LiveMidiCards, MelodrumBendsOnlyTheVoicesOfTheBentChannel)
{
    SineSampler sampler;
    constexpr int32_t latency = 100, blocks = 40;
    for (const int32_t rate : {44100, 48000, 96000}) {
        const int32_t block = rate / 1000;
        const auto at = [&](int32_t Offset) { return kFirst + 20 * block + Offset - latency; };
        const std::vector<Note> held{{at(-10 * block), -1}};
        const auto play = [&](const std::vector<Sent>& Others) {
            return Play("VORNSPMELODRUM_X5002.DLL", rate, latency, held, true, blocks, Others, false, OnTheSineBank);
        };
        const std::vector<Sent> other{{at(3), {cards::kKindPitchBend, 0, 8191, 1}},
                                      {at(block / 2), {cards::kKindPitchBend, 0, -4096, 1}}};
        EXPECT_EQ(play(other).Out, play({}).Out) << rate << " Hz";
    }
}

// Melodrum's channel volume and pan, twice inside a block: each acts at its own frame on the
// channel's voices, and on another channel leaves them as they were.
TEST(LiveMidiCards, MelodrumTakesEachChannelVolumeAndPanOfABlockAtItsFrame)
{
    SineSampler sampler;
    constexpr char card[] = "VORNSPMELODRUM_X5002.DLL";
    constexpr int32_t latency = 100, blocks = 40;
    const auto cc = [](int16_t Number, int16_t Value, int16_t Channel) {
        return TCardMidiEvent{cards::kKindCC, Number, Value, Channel};
    };
    for (const int16_t controller : {7, 10})
        for (const int32_t rate : {44100, 48000, 96000}) {
            SCOPED_TRACE(testing::Message() << "controller " << controller << ", " << rate << " Hz");
            TwoBendsActEachAtTheirFrames(card, rate, OnTheSineBank, {cc(controller, 20, 0), cc(controller, 110, 0)});
            const int32_t block = rate / 1000;
            const auto at = [&](int32_t Offset) { return kFirst + 20 * block + Offset - latency; };
            const std::vector<Note> held{{at(-10 * block), -1}};
            const auto play = [&](const std::vector<Sent>& Others) {
                return Play(card, rate, latency, held, true, blocks, Others, false, OnTheSineBank);
            };
            EXPECT_EQ(play({{at(3), cc(controller, 20, 1)}, {at(block / 2), cc(controller, 110, 1)}}).Out,
                      play({}).Out);
        }
}

// A design card that plays a sine at the note's pitch (a one-voice synth as a user wires it),
// with a held note and each controller inside a block as on the instruments: what it hears of
// them (its volume and pan) acts at its frame, though the design renders its blocks whole.
TEST(LiveMidiCards, ADesignCardTakesAControllerAtItsFrameAtEveryRate)
{
    constexpr int32_t latency = 100, blocks = 40;
    const LoadSound design = [](RackFixture&, TDSPPLuginX& Card) { LoadOneVoiceDesign(Card); };
    const std::string name(rack::kDesignLibraryName);
    int32_t checked = 0;
    std::set<std::string> grid;
    for (const int32_t rate : {44100, 48000, 96000}) {
        const int32_t block = rate / 1000;
        const Played plain = Play(name.c_str(), rate, latency, std::vector<Note>{{kFirst + 10 * block - latency, -1}},
                                  true, blocks, {}, false, design);
        ASSERT_GT(Peak(plain.Out, 0, plain.Out.size()), 0.01f) << "the design sounds the note";
        checked +=
            TakesEachControllerAtItsFrame(name.c_str(), rate, block, latency, blocks, WithVolumeAndPan(), grid, design);
    }
    EXPECT_GE(checked, 2 * 3) << "the volume and the pan at least are heard";
    EXPECT_EQ(grid, std::set<std::string>{});
}

// Two pitch bends inside one block, on cards of each kind of generator that bends in parts
// (FM operators, FM with wave modulators, wave oscillators, plucked strings): each acts at its
// own frame, also on a voice that starts inside the same block, whose frames count from its start.
TEST(LiveMidiCards, TwoBendsInOneBlockActEachAtItsFrame)
{
    for (const char* card :
         {"SPEFM3_VER1XYZ.DLL", "SPEFM2_VER1XYZ.DLL", "SPVELMORA_VER1XYZ.DLL", "SPTIMBREL2_VER1XYZ.DLL"})
        for (const int32_t rate : {44100, 48000, 96000}) {
            SCOPED_TRACE(testing::Message() << card << ", " << rate << " Hz");
            TwoBendsActEachAtTheirFrames(card, rate);
        }
}

// Two controllers inside one block each act at their own frame, and a voice that starts inside
// the block after a controller hears it from its start, as when it came at the block's start.
TEST(LiveMidiCards, TheEngineCardsTakeEachControllerOfABlockAtItsFrame)
{
    constexpr int32_t latency = 100, blocks = 40;
    const TCardMidiEvent bend{cards::kKindPitchBend, 0, 8191, 0}, wheel{cards::kKindCC, 1, 127, 0};
    for (const char* card : {"SPSOLANO1FXVXDAZW.DLL", "SPCOBALTFM6LIBXVXABC.DLL", "SPSABLETLIBXVXABC.DLL"})
        for (const int32_t rate : {44100, 48000, 96000}) {
            SCOPED_TRACE(testing::Message() << card << ", " << rate << " Hz");
            const int32_t block = rate / 1000;
            const auto at = [&](int32_t Block, int32_t Offset) { return kFirst + Block * block + Offset - latency; };
            const std::vector<Note> held{{at(10, 0), -1}};
            const Played one = Play(card, rate, latency, held, true, blocks, {{at(20, 3), bend}});
            const Played two =
                Play(card, rate, latency, held, true, blocks, {{at(20, 3), bend}, {at(20, block / 2), wheel}});
            EXPECT_EQ(two.Allocations, 0u);
            const int64_t left = FirstDifference(one.Out, two.Out) - 20 * block;
            EXPECT_GE(left, block / 2) << "the wheel acted before its frame";
            EXPECT_LE(left, block / 2 + 1) << "the wheel acted after its frame";
            const std::vector<Note> late{{at(10, 7), -1}};
            EXPECT_EQ(Play(card, rate, latency, late, true, blocks, {{at(10, 5), bend}}).Out,
                      Play(card, rate, latency, late, true, blocks, {{at(10, 0), bend}}).Out);
        }
}

// The Universal card with the modulation wheel routed through its second modulation matrix or
// one of its tracking sources.
struct UniversalRoute {
    const char* Name;
    std::function<void(pam::TPAMSynth&)> Set;
};

void SetNamed(TDSPPLuginX& Card, std::string_view Name, float Value)
{
    for (int32_t i = 0; i < Card.ParameterCount; ++i)
        if (Card.ParamInfo(i).Name == Name) {
            Card.SetParameter(i, Value);
            return;
        }
    ADD_FAILURE() << "no parameter " << Name;
}

// Row 1 of matrix 2: the wheel (source 24) onto Param at the full amount.
void WheelOnto(pam::TPAMSynth& Card, int32_t Param)
{
    const std::vector<zrp::ModDest>& dests = Card.Roles.Dests(2);
    const auto d = std::ranges::find_if(dests, [&](const zrp::ModDest& D) { return D.Param == Param; });
    ASSERT_NE(d, dests.end()) << "parameter " << Param << " is a destination";
    SetNamed(Card, "VMod2 Src1", 24);
    SetNamed(Card, "VMod2 Dst1", float(d - dests.begin()));
    SetNamed(Card, "VMod2 Amt1", 1000);
}

const UniversalRoute kUniversalRoutes[] = {
    {"matrix 2: the wheel onto oscillator 1's pan", [](pam::TPAMSynth& C) { WheelOnto(C, pam::OscParam(0, 1)); }},
    {"matrix 2: the wheel onto filter 1's cutoff",
     [](pam::TPAMSynth& C) {
         SetNamed(C, "Flt1On", 1);
         SetNamed(C, "Flt1CutoffL", 600);
         WheelOnto(C, C.Roles.ParamOf(zrp::kRoleFilter1 + zrp::kFltCutoffL));
     }},
    {"the wheel tracking the amplitude",
     [](pam::TPAMSynth& C) {
         SetNamed(C, "Amp Track Src", 24);
         SetNamed(C, "Amp Track Amt", 1000);
     }},
    {"the wheel tracking the amplitude, with the dry sends",
     [](pam::TPAMSynth& C) {
         SetNamed(C, "FX/Dry Send Mix On", 1);
         SetNamed(C, "Amp Track Src", 24);
         SetNamed(C, "Amp Track Amt", 1000);
     }},
    {"the wheel tracking the pitch",
     [](pam::TPAMSynth& C) {
         SetNamed(C, "Pitch Track Src", 24);
         SetNamed(C, "Pitch Track Amt", 1000);
     }},
};

// The Universal card at each rate (a test a rate), the wheel routed each way above: what the
// route makes of the wheel is heard; the wheel early, in the middle and at the last frame of a
// block leaves the held note's sound exactly where the block-start wheel makes it leave, the
// offset later, with no allocation; a second wheel in the same block acts at its own frame.
class UniversalControllersAtRate : public testing::TestWithParam<int32_t> {};

TEST_P(UniversalControllersAtRate, TheWheelActsAtItsFrameThroughTheMatrixAndTheTrackingSources)
{
    constexpr char card[] = "SPUNIVERSALLIBXCV.DLL";
    constexpr int32_t latency = 100, blocks = 40;
    const int32_t rate = GetParam(), block = rate / 1000;
    const TCardMidiEvent half{cards::kKindCC, 1, 64, 0}, full{cards::kKindCC, 1, 127, 0};
    const auto at = [&](int32_t Offset) { return kFirst + 20 * block + Offset - latency; };
    const std::vector<Note> held{{at(-10 * block), -1}};
    const std::vector<Sent> wheel{{at(3), half}};
    const Played unrouted = Play(card, rate, latency, held, true, blocks, wheel);
    for (const UniversalRoute& route : kUniversalRoutes) {
        SCOPED_TRACE(route.Name);
        const LoadSound load = [&](RackFixture&, TDSPPLuginX& C) { route.Set(static_cast<pam::TPAMSynth&>(C)); };
        const auto play = [&](const std::vector<Sent>& Others) {
            return Play(card, rate, latency, held, true, blocks, Others, false, load);
        };
        const Played one = play(wheel);
        EXPECT_NE(one.Out, unrouted.Out) << "the route is heard";
        std::set<std::string> grid;
        const std::vector<Controller> up{{"modulation wheel", full}};
        EXPECT_EQ(TakesEachControllerAtItsFrame(card, rate, block, latency, blocks, up, grid, load), 1);
        EXPECT_TRUE(grid.empty()) << "the wheel acted before its frame";
        const Played plain = play({});
        const Played two = play({{at(3), half}, {at(block / 2), full}});
        EXPECT_EQ(two.Allocations, 0u);
        const int64_t lag = FirstDifference(plain.Out, one.Out) - (20 * block + 3);
        EXPECT_GE(lag, 0) << "the wheel acted before its frame";
        EXPECT_LT(lag, block / 2 - 3);
        EXPECT_EQ(FirstDifference(one.Out, two.Out), 20 * block + block / 2 + lag);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, UniversalControllersAtRate, testing::Values(44100, 48000, 96000));

// The sustain pedal let go inside a block lets the note it held go at the pedal's frame, also
// on MonoNoise, whose tick fills its envelope ahead of the sound.
TEST(LiveMidiCards, ThePedalLetsItsHeldNoteGoAtItsFrame)
{
    constexpr int32_t latency = 100, blocks = 40;
    for (const char* card : {"ZRPSYNTHDIST1LIB.DLL", "ZRPMONONOISE1LIB.DLL"})
        for (const int32_t rate : {44100, 48000, 96000}) {
            SCOPED_TRACE(card);
            const int32_t block = rate / 1000;
            const auto at = [&](int32_t Block, int32_t Offset) { return kFirst + Block * block + Offset - latency; };
            const auto pedal = [&](int32_t Value, int64_t Frame) {
                return Sent{Frame, {cards::kKindCC, 64, int16_t(Value), 0}};
            };
            const std::vector<Note> n{{at(10, 0), at(15, 0)}};
            const Played held = Play(card, rate, latency, n, true, blocks, {pedal(127, at(5, 0))});
            int64_t lag = -1;
            for (const int32_t offset : {0, 1, block / 2, block - 1}) {
                SCOPED_TRACE(testing::Message() << rate << " Hz, " << offset << " frames in");
                const Played up =
                    Play(card, rate, latency, n, true, blocks, {pedal(127, at(5, 0)), pedal(0, at(20, offset))});
                const int64_t left = FirstDifference(held.Out, up.Out);
                EXPECT_EQ(up.Allocations, 0u);
                EXPECT_EQ(up.OtherLocks, 0u);
                if (offset == 0) lag = left - 20 * block;
                ASSERT_GE(lag, 0) << "the pedal held the note past its note-off";
                ASSERT_LT(lag, block);
                EXPECT_EQ(left, 20 * block + offset + lag);
            }
        }
}

// A note-off inside a block and the same key again later in the block: the release waiting
// for its frame belongs to the old note only, and the new one sounds on as when both come at the
// block's start.
TEST(LiveMidiCards, ANoteAfterANoteOffInTheSameBlockSoundsOn)
{
    constexpr int32_t latency = 100, blocks = 400;
    for (const char* card :
         {"SPEFM1_VER1XYZ.DLL", "SPRX451_VER1XYZ.DLL", "SPTIMBREL_VER1XYZ.DLL", "SPVELMORA_VER1XYZ.DLL",
          "SPCOBALTFM6LIBXVXABC.DLL", "SPSABLETLIBXVXABC.DLL", "SPSOLANO1FXVXDAZW.DLL", "SPHSYNTH2LIB.DLL"})
        for (const int32_t rate : {44100, 48000, 96000}) {
            SCOPED_TRACE(testing::Message() << card << ", " << rate << " Hz");
            const int32_t block = rate / 1000;
            const auto at = [&](int32_t Block, int32_t Offset) { return kFirst + Block * block + Offset - latency; };
            const Played start = Play(card, rate, latency, {{at(10, 0), at(20, 0)}, {at(20, 0), -1}}, true, blocks);
            const Played inside =
                Play(card, rate, latency, {{at(10, 0), at(20, block / 2)}, {at(20, block - 1), -1}}, true, blocks);
            const std::size_t to = inside.Out.size(), from = to - std::size_t(2 * 20 * block);
            const float held = Peak(start.Out, from, to);
            ASSERT_GT(held, 0.01f);
            EXPECT_GT(Peak(inside.Out, from, to), 0.7f * held);
            EXPECT_LT(Peak(inside.Out, from, to), 1.4f * held);
        }
}

// The FM operator envelopes and the modulation envelope of the family's FM, oscillator and
// string cards step by milliseconds; a note-off or the pedal's release inside a block lets them
// go at its frame. The same note with a short and with a long release of one envelope: the two
// part where that release is first heard, at every rate exactly the offset after where they part
// at the block's start, with no allocation, and so with a pitch bend in that block too.
TEST(LiveMidiCards, TheMonoCardsEnvelopesLetGoAtTheFrameOfTheNoteOff)
{
    constexpr int32_t latency = 100, blocks = 40;
    struct Envelope {
        const char* Card;
        const char* Release;
        const char* Route; // what makes the envelope heard, or null
        // RX451's volume envelope takes the modulation envelope's release times this: it makes
        // the two volume releases equal.
        const char* VolumeScale = nullptr;
        // The route's value: a cutoff wide open is heard lowered by the envelope.
        float RouteValue = 1000;
        // A setting that makes the route heard: Timbrel2's strings sound alike by default.
        const char* Also = nullptr;
        float AlsoValue = 0;
    };
    const Envelope envelopes[] = {
        {"SPEFM1_VER1XYZ.DLL", "Mod1EnvRelease", nullptr},
        {"SPEFM2_VER1XYZ.DLL", "Mod2EnvRelease", nullptr},
        {"SPEFM3_VER1XYZ.DLL", "Mod3EnvRelease", "Mod3Amp"},
        {"SPEFM1_VER1XYZ.DLL", "ModEnvRelease", "ModEnvToModFM"},
        {"SPEFM3_VER1XYZ.DLL", "ModEnvRelease", "ModEnvToModFM"},
        {"SPEFM2_VER1XYZ.DLL", "ModEnvRelease", "ModEnvToPitch"},
        {"SPRX451_VER1XYZ.DLL", "ModEnvRelease", "ModEnvToPitch", "VolEnvRlsScale"},
        {"SPLAUREL1LIB_XVXCC.DLL", "ModEnvRelease", "ModEnvToPitch"},
        {"SPVELMORA_VER1XYZ.DLL", "ModEnvRelease", "ModEnvToPitch"},
        {"SPVELMORA20_VER1XYZ.DLL", "ModEnvRelease", "ModEnvToPitch"},
        {"SPTIMBREL_VER1XYZ.DLL", "ModEnvRelease", "ModEnvToPitch"},
        {"SPTIMBREL2_VER1XYZ.DLL", "ModEnvRelease", "ModEnvToPitch"},
        {"SPTIMBREL2_VER1XYZ.DLL", "ModEnvRelease", "ModEnvToDetune"},
        {"SPEFM1_VER1XYZ.DLL", "ModEnvRelease", "ModEnvToCutoff", nullptr, -1000},
        {"SPEFM3_VER1XYZ.DLL", "ModEnvRelease", "ModEnvToCutoff", nullptr, -1000},
        {"SPRX451_VER1XYZ.DLL", "ModEnvRelease", "ModEnvToCutoff", "VolEnvRlsScale", -1000},
        {"SPLAUREL1LIB_XVXCC.DLL", "ModEnvRelease", "ModEnvToCutoff", nullptr, -1000},
        {"SPVELMORA20_VER1XYZ.DLL", "ModEnvRelease", "ModEnvToCutoff", nullptr, -1000},
        {"SPTIMBREL_VER1XYZ.DLL", "ModEnvRelease", "ModEnvToCutoff", nullptr, -1000},
        {"SPLAUREL1LIB_XVXCC.DLL", "ModEnvRelease", "ModEnvToOscMix"},
        {"SPTIMBREL2_VER1XYZ.DLL", "ModEnvRelease", "ModEnvToOscMix", nullptr, 1000, "Osc2Coarse", 12},
    };
    const auto pedal = [](int32_t Value, int64_t Frame) {
        return Sent{Frame, {cards::kKindCC, 64, int16_t(Value), 0}};
    };
    for (const Envelope& env : envelopes)
        for (const bool byPedal : {false, true})
            for (const int32_t rate : {44100, 48000, 96000}) {
                SCOPED_TRACE(testing::Message()
                             << env.Card << ", " << env.Release << (byPedal ? ", pedal" : "") << ", " << rate << " Hz");
                const int32_t block = rate / 1000;
                const auto at = [&](int32_t Block, int32_t Offset) {
                    return kFirst + Block * block + Offset - latency;
                };
                // Bend: the frame in the note-off's block of a pitch bend, or -1.
                const auto play = [&](int32_t Offset, bool Quick, int32_t Bend = -1) {
                    const LoadSound load = [&](RackFixture&, TDSPPLuginX& Card) {
                        SetNamed(Card, env.Release, float(MsToTimecentsInt(Quick ? 1.0f : 8.0f)));
                        if (env.Route) SetNamed(Card, env.Route, env.RouteValue);
                        if (env.Also) SetNamed(Card, env.Also, env.AlsoValue);
                        if (env.VolumeScale) SetNamed(Card, env.VolumeScale, Quick ? 4000 : 500);
                    };
                    const int64_t off = at(20, Offset);
                    const std::vector<Note> n{{at(10, 0), byPedal ? at(15, 0) : off}};
                    std::vector<Sent> others;
                    if (byPedal) others = {pedal(127, at(5, 0)), pedal(0, off)};
                    if (Bend >= 0) others.push_back({at(20, Bend), {cards::kKindPitchBend, 0, 4096, 0}});
                    return Play(env.Card, rate, latency, n, true, blocks, others, false, load);
                };
                const int64_t lag = FirstDifference(play(0, true).Out, play(0, false).Out) - 20 * block;
                ASSERT_GE(lag, 0) << "the release is heard";
                ASSERT_LT(lag, block);
                for (const int32_t offset : {1, block / 2, block - 1}) {
                    SCOPED_TRACE(testing::Message() << offset << " frames in");
                    const Played quick = play(offset, true);
                    EXPECT_EQ(quick.Allocations, 0u);
                    EXPECT_EQ(FirstDifference(quick.Out, play(offset, false).Out), 20 * block + offset + lag);
                }
                // A bend at the note-off's frame, and one before it, splits the block there too.
                const int32_t half = block / 2;
                for (const int32_t bend : {half, half / 2}) {
                    SCOPED_TRACE(testing::Message() << "a bend " << bend << " frames in");
                    EXPECT_EQ(FirstDifference(play(half, true, bend).Out, play(half, false, bend).Out),
                              20 * block + half + lag);
                }
            }
}

// On the FM cards the volume envelope adds to the FM depth the level it reached a block before.
// Twins hold nearly the same depth, one through that share at full sustain, the other through
// the modulator's level: they part far more than in the sustain where the share follows the
// released envelope, a block after a note-off at the block's start and so a block after one
// inside it, at its frame.
TEST(LiveMidiCards, TheFMDepthFollowsTheVolumeEnvelopeFromTheNoteOffsFrame)
{
    constexpr int32_t latency = 100, blocks = 40;
    const std::pair<const char*, int32_t> cards[] = {
        {"SPEFM1_VER1XYZ.DLL", 1}, {"SPEFM2_VER1XYZ.DLL", 2}, {"SPEFM3_VER1XYZ.DLL", 3}};
    for (const auto& [card, modulators] : cards)
        for (const int32_t rate : {44100, 48000, 96000}) {
            SCOPED_TRACE(testing::Message() << card << ", " << rate << " Hz");
            const int32_t block = rate / 1000;
            const auto at = [&](int32_t Block, int32_t Offset) { return kFirst + Block * block + Offset - latency; };
            const auto play = [&](int32_t Offset, bool ByShare) {
                const LoadSound load = [&](RackFixture&, TDSPPLuginX& Card) {
                    SetNamed(Card, "VolEnvSustain", 127);
                    SetNamed(Card, "VolEnvRelease", float(MsToTimecentsInt(8.0f)));
                    for (int32_t m = 1; m <= modulators; ++m)
                        SetNamed(Card, "Mod" + std::to_string(m) + "Amp", ByShare ? 0 : 1000);
                    SetNamed(Card, "VolEnvToModFM", ByShare ? 1000 : 0);
                };
                return Play(card, rate, latency, {{at(10, 0), at(20, Offset)}}, true, blocks, {}, false, load);
            };
            // The first frame from the note-off's block on where the twins part ten times as
            // far as they do anywhere in the sustain.
            const auto parting = [&](int32_t Offset) {
                const Played a = play(Offset, true), b = play(Offset, false);
                EXPECT_EQ(a.Allocations, 0u);
                const auto gap = [&](int32_t Frame) {
                    const std::size_t i = std::size_t(2 * Frame);
                    return std::fabs(a.Out[i] - b.Out[i]);
                };
                float sustained = 0.0f;
                for (int32_t i = 15 * block; i < 20 * block; ++i)
                    sustained = std::max(sustained, gap(i));
                for (int32_t i = 20 * block; i < 30 * block; ++i)
                    if (gap(i) > 10.0f * sustained + 1e-4f) return i;
                return -1;
            };
            const int32_t due = 21 * block;
            const int32_t lag = parting(0) - due;
            ASSERT_GE(lag, 0) << "the share is heard a block late";
            ASSERT_LT(lag, block / 4);
            for (const int32_t offset : {block / 2, block - 1}) {
                SCOPED_TRACE(testing::Message() << offset << " frames in");
                const int32_t at = parting(offset);
                EXPECT_GE(at, due + offset);
                EXPECT_LT(at, due + offset + block / 4);
            }
        }
}

// What steps once a millisecond on the engine cards, each made to change at once when the note
// is let go, against a twin that differs only there: a release pitch of the least time, an
// oscillator envelope bending the pitch that drops at once (the twin's follows envelope 1's
// release), and the oscillators' gain following envelope 1 (which the amplitude stage does not)
// as it drops in its least release.
struct SteppedRelease {
    const char* Name;
    std::vector<std::pair<const char*, float>> Both, Released;
};
const SteppedRelease kSteppedReleases[] = {
    {"release pitch", {{"OSC1.PREL TIME", -13160}}, {{"OSC1.PREL END", 12}}},
    {"oscillator envelope",
     {{"OE1.ToPitch", 120}, {"OE1.Spd", 0}, {"OE1.Rls", -13160}, {".GRls", 1000}},
     {{".GRls", 0}}},
    {"gain following envelope 1", {{"Amp->Env1", 0}}, {{"ENV1 Release", -13160}}},
};

const char* const kSteppedReleaseCards[] = {
    "SPSOLANO1FXVXDAZW.DLL", "ZRPSYNTH1LIB.DLL",       "SPSOLANO2FXVXDAZW.DLL",
    "SPSOLANO3FXVXDAZW.DLL", "SPSOLANO6FXVXDAZW.DLL",  "SPCOBALTFM6LIBXVXABC.DLL",
    "SPSABLETLIBXVXABC.DLL", "SPGRENDELLIBXVXABC.DLL", "UCFMSYNTH1LIB.DLL",
};

// Those cards at each rate (a test a rate), with a held note let go early, in the middle and at
// the last frame of a block: each stepped part is heard letting go from the note-off's frame, as
// the note-off at the block's start makes it heard from there, with no allocation, also with a
// pitch bend in the block before or after the note-off, and so when the sustain pedal's release
// lets the note go.
class SteppedReleaseAtRate : public testing::TestWithParam<int32_t> {};

TEST_P(SteppedReleaseAtRate, WhatStepsByMillisecondsLetsGoAtTheNoteOffsFrame)
{
    constexpr int32_t latency = 100, blocks = 40;
    const int32_t rate = GetParam(), block = rate / 1000;
    const int64_t on = kFirst + 10 * block - latency;
    const auto pedal = [&](int32_t Value, int32_t Block, int32_t Offset) {
        return Sent{kFirst + Block * block + Offset - latency, {cards::kKindCC, 64, int16_t(Value), 0}};
    };
    for (const char* card : kSteppedReleaseCards)
        for (const SteppedRelease& part : kSteppedReleases)
            for (const bool byPedal : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << card << ", " << part.Name << (byPedal ? ", pedal" : "") << ", " << rate << " Hz");
                const auto sound = [&](bool Released) -> LoadSound {
                    return [&, Released](RackFixture&, TDSPPLuginX& C) {
                        for (const auto& [name, value] : part.Both)
                            SetNamed(C, name, value);
                        if (Released)
                            for (const auto& [name, value] : part.Released)
                                SetNamed(C, name, value);
                    };
                };
                // Let go at Offset in block 20 by its note-off, or by the pedal that held it past one.
                const auto play = [&](int32_t Offset, bool Released, std::vector<Sent> Others = {}) {
                    const int64_t off = kFirst + 20 * block + Offset - latency;
                    if (byPedal) {
                        Others.push_back(pedal(127, 5, 0));
                        Others.push_back(pedal(0, 20, Offset));
                    }
                    return Play(card, rate, latency, std::vector<Note>{{on, byPedal ? off - 5 * block : off}}, true,
                                blocks, Others, false, sound(Released));
                };
                const int64_t lag = FirstDifference(play(0, false).Out, play(0, true).Out) - 20 * block;
                ASSERT_GE(lag, 0) << "heard before the note-off";
                ASSERT_LT(lag, block) << "not heard in the note-off's block";
                for (const int32_t offset : {1, block / 2, block - 1}) {
                    const Played released = play(offset, true);
                    EXPECT_EQ(released.Allocations, 0u);
                    // A ramp that takes a near target at once may move the twin at the frame itself.
                    const int64_t left = FirstDifference(play(offset, false).Out, released.Out) - (20 * block + offset);
                    EXPECT_GE(left, 0) << offset;
                    EXPECT_LE(left, lag) << offset;
                }
                // A bend before or after the note-off in its block acts at its own frame as well.
                const int32_t off = block / 2;
                const Played released = play(off, true);
                for (const int32_t bendAt : {3, off + 3}) {
                    SCOPED_TRACE(testing::Message() << "a bend " << bendAt << " frames in");
                    const std::vector<Sent> bend{
                        {kFirst + 20 * block + bendAt - latency, {cards::kKindPitchBend, 0, 8191, 0}}};
                    const Played bent = play(off, true, bend);
                    const int64_t left = FirstDifference(play(off, false, bend).Out, bent.Out) - (20 * block + off);
                    EXPECT_GE(left, 0);
                    EXPECT_LE(left, lag);
                    const int64_t bendLeft = FirstDifference(released.Out, bent.Out) - (20 * block + bendAt);
                    EXPECT_GE(bendLeft, 0);
                    EXPECT_LE(bendLeft, 1);
                }
            }
}

INSTANTIATE_TEST_SUITE_P(Rates, SteppedReleaseAtRate, testing::Values(44100, 48000, 96000));

// A card that renders its blocks whole moves its whole output to the frame of the note that
// woke it: a second note while it sounds goes on that grid rather than cut the sound, and once
// the card is quiet again a note at a block's start (as the song plays it) sounds there.
TEST(LiveMidiCards, AQuietCardTakesItsNoteFrameAndKeepsItWhileItSounds)
{
    const char* card = kWholeBlockCard;
    constexpr int32_t latency = 100, first = 5, later = 1500, blocks = later + 40; // within a second at 96 kHz
    for (const int32_t rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        const int32_t block = rate / 1000;
        const auto at = [&](int32_t Block, int32_t Offset) { return kFirst + Block * block + Offset - latency; };
        // The first note at a block's start, and as it comes `first` frames in with a second one
        // late in a later block while the first still sounds.
        const Played grid = Play(card, rate, latency, {{at(10, 0), at(30, 0)}, {at(14, 0), at(30, 0), 64}}, true, 60);
        const Played live = Play(card, rate, latency,
                                 {{at(10, first), at(30, first)}, {at(14, block - 3), at(30, first), 64}}, true, 60);
        ASSERT_GT(FirstSounding(grid.Out), 0);
        EXPECT_TRUE(std::equal(grid.Out.begin(), grid.Out.end() - 2 * first, live.Out.begin() + 2 * first));
        // Once the card's release has ended, a note at a block's start sounds from there.
        const Played alone = Play(card, rate, latency, Note{at(later, 0), at(later + 20, 0)}, true, blocks);
        const Played after = Play(card, rate, latency,
                                  {{at(10, first), at(30, first)}, {at(later, 0), at(later + 20, 0)}}, true, blocks);
        const auto from = std::ptrdiff_t(2 * (later - 10) * block);
        ASSERT_LT(Peak(after.Out, std::size_t(from), std::size_t(from + 2 * 10 * block)), kHeard) << "not quiet";
        const std::vector<float> tail(after.Out.begin() + from, after.Out.end()),
            fresh(alone.Out.begin() + from, alone.Out.end());
        EXPECT_EQ(FirstSounding(tail), FirstSounding(fresh));
        EXPECT_GE(FirstSounding(fresh), 10 * block);
    }
}

// Cards that mix their voices together and start a second note at its own frame: those that
// render to the frame of each event inside their block and take it there, and BSynth, HSynth2,
// VStringSynth and MultiString, which move each voice (or group of notes) to its note's frame.
const std::set<std::string> kOwnFrameCards = {
    "SPFMSYNTH6LIB.DLL",        "SPHIHAT1LIB.DLL",        "SPHSYNTH2LIB.DLL",       "SPMULTISTRING1LIB.DLL",
    "SPPULSEDRUMSYNTH1LIB.DLL", "SPQVFMSYNTH1LIBXVX.DLL", "SPQVFMSYNTH2LIBXVX.DLL", "SPSTRING1LIB.DLL",
    "SPSUPERFM1LIB.DLL",        "SPSYNTH3LIB.DLL",        "ZRPLITESYNTH1LIB.DLL",   "ZRPMONOKICK1LIB.DLL",
    "ZRPMONONOISE1LIB.DLL",     "ZRPMONONOISE2LIB.DLL",   "ZRPSYNTH2LIB.DLL",       "ZRPSYNTH3LIB.DLL",
    "ZRPSYNTH6LIB.DLL",
};

// On those, at every rate, a second note early, in the middle and at the last frame of a block
// while the first still sounds: the sound leaves the first note's alone exactly where the second
// one at the block's start makes it leave, the offset later.
TEST(LiveMidiCards, ASecondNoteStartsAtItsFrameWhileTheFirstSounds)
{
    constexpr int32_t latency = 100, blocks = 30;
    for (const std::string& name : kOwnFrameCards)
        for (const int32_t rate : {44100, 48000, 96000}) {
            const int32_t block = rate / 1000;
            const Note first{kFirst + 10 * block - latency, -1};
            const auto secondAt = [&](int32_t Offset) { return Note{kFirst + 14 * block + Offset - latency, -1, 67}; };
            const Played alone = Play(name.c_str(), rate, latency, first, true, blocks);
            const Played start = Play(name.c_str(), rate, latency, {first, secondAt(0)}, true, blocks);
            const int64_t lag = FirstDifference(alone.Out, start.Out) - 14 * block;
            SCOPED_TRACE(testing::Message() << name << ", " << rate << " Hz");
            ASSERT_GE(lag, 0) << "the second note is heard";
            // MultiString's strings first sound once their line has gone round: a period of the note.
            const int32_t most = name == "SPMULTISTRING1LIB.DLL" ? 3 * block : block;
            ASSERT_LE(lag, most) << "the card's own lag at a block's start";
            EXPECT_TRUE(LeavesAtEachFrame(alone.Out, 14 * block + lag, block, [&](int32_t Offset) {
                return Play(name.c_str(), rate, latency, {first, secondAt(Offset)}, true, blocks);
            }));
        }
}

// A VST instrument hears the frame as the deltaFrames of its event: on Debian's TB-303 a note
// given later in the block sounds later, at every rate (the synth's own envelope steps keep its
// first sample from following the frame one for one).
TEST(LiveMidiCards, ADebianSynthInAVstCardSoundsALaterNoteOfTheBlockLater)
{
    const char* synth = cards_test::kNekobi;
    TLV_NEED(cards_test::Have(synth), synth);
    tlv_test::TempDir folder;
    cards_test::ProbeInFolder probe{folder.File("info")};
    constexpr int32_t latency = 100, blocks = 40;
    for (const int32_t rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        const int32_t block = rate / 1000;
        std::vector<int64_t> first;
        for (const int32_t offset : {0, 1, block / 2, block - 1}) {
            const int64_t due = kFirst + 10 * block + offset;
            const Note n{due - latency, due + 20 * block - latency};
            first.push_back(FirstSounding(Play(synth, rate, latency, n, true, blocks).Out));
        }
        ASSERT_GE(first[0], 10 * block);
        EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
        EXPECT_GE(first[3] - first[0], block / 2);
    }
}

} // namespace

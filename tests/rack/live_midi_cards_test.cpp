// Live notes through the rack's queue to real instruments: each sounds from its own frame inside
// the block its frame falls in, exactly as the same note handed to the card there with its
// offset does, as the note at the block's start does moved by the offset, its note-off ends it,
// and the blocks allocate nothing. Instruments that cannot start a voice inside a block are
// listed: they keep the block's start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "rack/card_registry.h"
#include "render_scope.h"
#include "soundengine/live_midi_clock.h"
#include "support/rack_fixture.h"

using namespace rack_test;

namespace {

constexpr char kCard[] = "SPRX451_VER1XYZ.DLL";
constexpr int32_t kBlocks = 600;
constexpr int64_t kFirst = 100000; // server frame of the first block
constexpr float kHeard = 1e-6f;

struct Note {
    int64_t On, Off; // server frames sent at
};

struct Played {
    std::vector<float> Out;
    std::size_t Allocations = 0;
};

// Live: the notes wait in the rack's queue for their blocks; else they go to the card at the
// start of the blocks their frames fall in, with their offsets.
Played Play(const char* Card, int32_t Rate, int32_t Latency, const Note& N, bool Live, int32_t Blocks = kBlocks)
{
    RackFixture rig;
    rig.Rack->SetOfflineSampleRate(Rate);
    EXPECT_TRUE(rig.Rack->CreateCard(Card, 0, true, rig.Rack->NextFreeCardId(), 0));
    TDSPPLuginX* card = rig.Rack->LastAdded->Card();
    rig.Wire(*card, *rig.Rack->Master);
    const int32_t block = Rate / 1000;
    const int32_t floats = 2 * block;
    const TCardMidiEvent on{144, 60, 100, 0}, off{128, 60, 0, 0};
    const auto blockOf = [&](int64_t Sent) { return (Sent + Latency - kFirst) / block; };
    const auto offsetOf = [&](int64_t Sent) { return int32_t((Sent + Latency - kFirst) % block); };
    engine::SetLiveMidiLatency(Latency);
    Played p;
    p.Out.assign(std::size_t(Blocks * floats), 0.0f);
    engine::BeginRenderRequest(engine::kNoFrame);
    engine::BeginRenderBlock(0, block);
    std::vector<float> setUp(std::size_t(floats), 0.0f);
    rig.Rack->RenderBlock(setUp.data(), floats); // the first block may set up
    if (Live) {
        EXPECT_TRUE(rig.Rack->QueueLiveMidi(card->PortNumber, on, N.On));
        EXPECT_TRUE(rig.Rack->QueueLiveMidi(card->PortNumber, off, N.Off));
    }
    tlv_test::RenderScope scope;
    for (int32_t b = 0; b < Blocks; ++b) {
        if (!Live && b == blockOf(N.On)) card->ReceiveConnectedMidiAt(on, offsetOf(N.On));
        if (!Live && b == blockOf(N.Off)) card->ReceiveConnectedMidiAt(off, offsetOf(N.Off));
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

// These start a note's voice at the start of its block: their renders mix no voice on its own.
const std::set<std::string> kBlockStartCards = {
    "SPBANDEDWG1LIB.DLL",       "SPBEETHREE1LIB.DLL",     "SPBLOWBOTL1LIB.DLL",      "SPBOWED1LIB.DLL",
    "SPCOBALTFM6LIBXVXABC.DLL", "SPFMSYNTH6LIB.DLL",      "SPFMVOICES1LIB.DLL",      "SPGRENDELLIBXVXABC.DLL",
    "SPHEVYMETL1LIB.DLL",       "SPHIHAT1LIB.DLL",        "SPHSYNTH2LIB.DLL",        "SPMESH2D1LIB.DLL",
    "SPMODALBAR1LIB.DLL",       "SPPERCFLUT1LIB.DLL",     "SPPLUCKEDSTRING1LIB.DLL", "SPPLUCKEDSTRING2LIB.DLL",
    "SPPULSEDRUMSYNTH1LIB.DLL", "SPQVFMSYNTH1LIBXVX.DLL", "SPRHODES1LIB.DLL",        "SPSOLANO1FXVXDAZW.DLL",
    "SPSOLANO2FXVXDAZW.DLL",    "SPSOLANO3FXVXDAZW.DLL",  "SPSOLANO6FXVXDAZW.DLL",   "SPSTKSHAKERS1LIB.DLL",
    "SPSTRING1LIB.DLL",         "SPSUPERFM1LIB.DLL",      "SPSYNTH3LIB.DLL",         "SPTUBEBELL1LIB.DLL",
    "SPWURLITZER1LIB.DLL",      "UCFMSYNTH1LIB.DLL",      "ZRPLITESYNTH1LIB.DLL",    "ZRPMONOFMSYNTH1LIB.DLL",
    "ZRPMONOKICK1LIB.DLL",      "ZRPMONONOISE1LIB.DLL",   "ZRPMONONOISE2LIB.DLL",    "ZRPMONOSYNTH1LIB.DLL",
    "ZRPSYNTH1LIB.DLL",         "ZRPSYNTH2LIB.DLL",       "ZRPSYNTH3LIB.DLL",        "ZRPSYNTH6LIB.DLL",
    "ZRPSYNTHDIST1LIB.DLL",
};

TEST(LiveMidiCards, EveryInstrumentButTheListedStartsItsNoteAtItsFrame)
{
    constexpr int32_t rate = 48000, block = rate / 1000, latency = 100, offset = 29, blocks = 40;
    const int64_t due = 10 * block + offset;
    const Note n{kFirst + due - latency, kFirst + 30 * block - latency};
    std::set<std::string> blockStart;
    int32_t atFrame = 0;
    for (const cards::CardRow& row : rack::kRegistry) {
        if (row.Kind != cards::kKindInstrument || row.DisplayName.empty()) continue;
        const std::string name(row.LibraryName);
        SCOPED_TRACE(name);
        const Played p = Play(name.c_str(), rate, latency, n, true, blocks);
        const int64_t first = FirstSounding(p.Out);
        if (first < 0 || first < 10 * block) continue; // silent on a bare note, or sounding before it
        if (first < due)
            blockStart.insert(name);
        else
            ++atFrame;
    }
    EXPECT_GE(atFrame, 5) << "the voice-pool synths that mix each voice on its own";
    EXPECT_EQ(blockStart, kBlockStartCards);
}

} // namespace

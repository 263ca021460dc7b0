// A card's volume or pan set while its output is silent (a knob turned between notes, from the
// window while blocks run or not, a controller 7 in a silent block or before the note in the
// note's own block) holds from the next note's first frame: the note sounds sample for sample as
// on a card whose gain was in place from the start, wherever in its block it falls, at 44.1, 48
// and 96 kHz. A change while the card sounds, a note held or an effect's tail still ringing,
// ramps in, with no step larger than the ramp's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "lock_scope.h"
#include "plugins/dsp_base_plugin.h"
#include "render_scope.h"
#include "sampler/sampler_family.h"
#include "soundengine/live_midi_clock.h"
#include "support/rack_fixture.h"
#include "support/sine_bank_cards.h"

using namespace rack_test;

namespace {

constexpr TCardMidiEvent kNote{144, 60, 100, 0};
constexpr TCardMidiEvent kNoteOff{128, 60, 0, 0};
constexpr char kSynth[] = "SPRX451_VER1XYZ.DLL";

struct CardCase {
    const char* Card;
    bool Effect; // fed by kSynth, which takes the notes
    bool Cc7;    // its gain follows controller 7
};

// The card under test, wired to the master; an effect gets kSynth before it.
struct Rig {
    SineSampler Sampler;
    RackFixture Fixture;
    TDSPPLuginX* Card = nullptr;
    TDSPPLuginX* Player = nullptr; // where the notes go
    int32_t Block = 0;
    std::vector<float> Stereo;

    TDSPPLuginX* Make(const char* Name)
    {
        EXPECT_TRUE(Fixture.Rack->CreateCard(Name, 0, true, Fixture.Rack->NextFreeCardId(), 0));
        TDSPPLuginX* c = Fixture.Rack->LastAdded->Card();
        if (std::any_of(smp::kSamplerCards.begin(), smp::kSamplerCards.end(),
                        [&](const cards::CardRow& Row) { return Row.LibraryName == Name; }))
            OnTheSineBank(Fixture, *c);
        return c;
    }

    Rig(const CardCase& C, int32_t Rate) : Block(Rate / 1000), Stereo(std::size_t(2 * Block))
    {
        Fixture.Rack->SetOfflineSampleRate(Rate);
        Card = Make(C.Card);
        Player = Card;
        if (C.Effect) {
            Player = Make(kSynth);
            Fixture.Wire(*Player, *Card);
        }
        Fixture.Wire(*Card, *Fixture.Rack->Master);
        engine::BeginRenderRequest(engine::kNoFrame);
        engine::BeginRenderBlock(0, Block);
    }

    // One block, appended to Out.
    void Render(std::vector<float>& Out)
    {
        Fixture.Rack->RenderBlock(Stereo.data(), 2 * Block);
        Out.insert(Out.end(), Stereo.begin(), Stereo.end());
    }
};

enum class How {
    Knob,        // the volume set between blocks, as offline
    LiveKnob,    // the same from the window while blocks run: the card takes it at its next block
    LivePan,     // the pan, likewise
    Cc7Silent,   // a controller 7 a third into the silent block before the note's
    Cc7AtNote,   // a controller 7 at the note's own frame, before it
    Cc7AtStart,  // a controller 7 at the start of the note's block
};

struct LiveBlocks {
    LiveBlocks() { cards::LiveRenders.fetch_add(1); }
    ~LiveBlocks() { cards::LiveRenders.fetch_sub(1); }
};

void Change(Rig& R, How H, int32_t Frame)
{
    const TCardMidiEvent cc{176, 7, 37, 0};
    switch (H) {
    case How::Knob:
        R.Card->SetParameterNormalized(cards::kVolumeParameter, 0.31f);
        break;
    case How::LiveKnob: {
        LiveBlocks live;
        R.Card->SetParameterNormalized(cards::kVolumeParameter, 0.31f);
        break;
    }
    case How::LivePan: {
        LiveBlocks live;
        R.Card->SetParameterNormalized(cards::kPanParameter, 0.8f);
        break;
    }
    default:
        R.Card->ReceiveConnectedMidiAt(cc, Frame);
        break;
    }
}

struct Played {
    std::vector<float> Out; // from the note's block on
    std::size_t Allocations = 0, Waits = 0;
};

// Two silent blocks, the note at frame On of the third, and five more blocks. The reference
// makes the change at once, in the first block, and has its gains put in place before the note's
// block; the other makes it as H makes it, late.
Played Play(const CardCase& C, int32_t Rate, How H, int32_t On, bool Reference)
{
    Rig r(C, Rate);
    Played p;
    std::vector<float> before;
    before.reserve(std::size_t(6 * r.Block));
    p.Out.reserve(std::size_t(12 * r.Block));
    r.Render(before); // a first block, as a song's cards have had
    const bool cc = H == How::Cc7Silent || H == How::Cc7AtNote || H == How::Cc7AtStart;
    if (Reference) Change(r, cc ? How::Cc7AtStart : H == How::LivePan ? How::LivePan : How::Knob, 0);
    tlv_test::WatchLockWaits(true);
    const std::size_t waits = tlv_test::LongLockWaits();
    tlv_test::RenderScope scope;
    r.Render(before);
    if (!Reference && H == How::Cc7Silent) Change(r, H, r.Block / 3);
    r.Render(before);
    if (Reference) {
        r.Card->PrepareFirstBlock();
    } else if (H == How::Cc7AtNote) {
        Change(r, H, On);
    } else if (H != How::Cc7Silent) {
        Change(r, H, 0);
    }
    r.Player->ReceiveConnectedMidiAt(kNote, On);
    for (int32_t k = 0; k < 6; ++k)
        r.Render(p.Out);
    p.Allocations = scope.Allocations();
    p.Waits = tlv_test::LongLockWaits() - waits;
    tlv_test::WatchLockWaits(false);
    EXPECT_TRUE(std::all_of(before.begin(), before.end(), [](float v) { return v == 0.0f; }))
        << "the card sounded before its note";
    return p;
}

class CardGainWhileSilent : public testing::TestWithParam<std::tuple<CardCase, int32_t>> {};

TEST_P(CardGainWhileSilent, AGainSetWhileSilentHoldsFromTheNextNotesFirstFrame)
{
    const CardCase c = std::get<0>(GetParam());
    const int32_t rate = std::get<1>(GetParam());
    const int32_t block = rate / 1000;
    const How hows[] = {How::Knob, How::LiveKnob, How::LivePan, How::Cc7Silent, How::Cc7AtNote, How::Cc7AtStart};
    for (const How h : hows) {
        if (!c.Cc7 && h >= How::Cc7Silent) continue;
        for (const int32_t on : {0, 1, block / 2, block - 1}) {
            SCOPED_TRACE(testing::Message() << c.Card << ", " << rate << " Hz, change " << int(h) << ", note at " << on);
            const Played want = Play(c, rate, h, on, true);
            const Played got = Play(c, rate, h, on, false);
            ASSERT_TRUE(std::any_of(want.Out.begin(), want.Out.end(), [](float v) { return std::fabs(v) > 1e-3f; }))
                << "the note is not heard";
            EXPECT_EQ(got.Allocations, 0u);
            EXPECT_EQ(got.Waits, 0u);
            ASSERT_EQ(got.Out.size(), want.Out.size());
            for (std::size_t i = 0; i < got.Out.size(); ++i)
                ASSERT_EQ(got.Out[i], want.Out[i]) << "frame " << i / 2 << (i % 2 ? " right" : " left");
        }
    }
}

// The volume and pan in place before the note scale its left and right against the same note
// at unity (volume full, pan centred), frame by frame.
class CardGainInPlace : public CardGainWhileSilent {};

TEST_P(CardGainInPlace, TheVolumeAndPanScaleTheNotesChannels)
{
    const CardCase c = std::get<0>(GetParam());
    const int32_t rate = std::get<1>(GetParam());
    constexpr float volume = 0.31f, pan = 0.8f;
    const auto run = [&](float Volume, float Pan) {
        Rig r(c, rate);
        r.Card->SetParameterNormalized(cards::kVolumeParameter, Volume);
        r.Card->SetParameterNormalized(cards::kPanParameter, Pan);
        r.Card->PrepareFirstBlock();
        std::vector<float> out;
        r.Player->ReceiveConnectedMidiAt(kNote, r.Block / 2);
        for (int32_t k = 0; k < 6; ++k)
            r.Render(out);
        return out;
    };
    const std::vector<float> unity = run(1.0f, 0.5f), set = run(volume, pan);
    ASSERT_EQ(set.size(), unity.size());
    const float gains[2] = {(1 - pan) * 2 * volume, pan * 2 * volume};
    int32_t heard = 0;
    for (std::size_t i = 0; i < unity.size(); ++i) {
        if (std::fabs(unity[i]) < 1e-3f) continue;
        ASSERT_NEAR(set[i] / unity[i], gains[i % 2], 1e-4f) << "frame " << i / 2 << (i % 2 ? " right" : " left");
        ++heard;
    }
    EXPECT_GT(heard, rate / 1000) << "too little heard";
}

// A change while the card sounds: with the note held (a synth) or with its input gone and its
// tail still ringing (the reverb), the gain goes from old to new over three blocks, each frame's
// step no larger than the ramp's. Ratio to the same run without the change, frame by frame.
class CardGainWhileSounding : public CardGainWhileSilent {};

TEST_P(CardGainWhileSounding, AChangeWhileTheCardSoundsRampsIn)
{
    const CardCase c = std::get<0>(GetParam());
    const int32_t rate = std::get<1>(GetParam());
    const int32_t block = rate / 1000, at = c.Cc7 ? block / 3 : 0;
    constexpr int32_t changeBlock = 6, blocks = changeBlock + 6;
    constexpr float volume = 0.2f, cc = 30.0f / 127.0f; // the controller's value against its whole 127
    float was = 0;
    // The note held; an effect's synth muted as the change is made, so that the block it ramps
    // in has only the effect's tail.
    const auto run = [&](bool Changed) {
        Rig r(c, rate);
        std::vector<float> out;
        r.Player->ReceiveConnectedMidiAt(kNote, 0);
        for (int32_t k = 0; k < changeBlock; ++k)
            r.Render(out);
        if (c.Effect) r.Player->SetParameterNormalized(cards::kMuteParameter, 1.0f);
        was = r.Card->GetParameterNormalized(cards::kVolumeParameter);
        if (Changed && c.Cc7) r.Card->ReceiveConnectedMidiAt({176, 7, 30, 0}, at);
        if (Changed && !c.Cc7) r.Card->SetParameterNormalized(cards::kVolumeParameter, volume);
        for (int32_t k = changeBlock; k < blocks; ++k)
            r.Render(out);
        if (c.Effect) EXPECT_FALSE(r.Player->ProducedSignal) << "the synth is not muted";
        return out;
    };
    const std::vector<float> plain = run(false), changed = run(true);
    const float target = c.Cc7 ? cc : volume / was;
    const int32_t from = block * changeBlock + at;
    const int32_t ramp = 3 * block - at;
    for (int32_t i = 0; i < from; ++i)
        ASSERT_EQ(changed[std::size_t(2 * i)], plain[std::size_t(2 * i)]) << i;
    // Frame by frame against the same run without the change, where that one is well above zero:
    // the ramp's straight line from the old gain to the new, then the new.
    int32_t read = 0;
    for (int32_t i = from; i < block * blocks; ++i) {
        const float p = plain[std::size_t(2 * i)];
        if (std::fabs(p) < 1e-3f) continue;
        const float want = 1.0f + (target - 1.0f) * float(std::min(i - from + 1, ramp)) / float(ramp);
        ASSERT_NEAR(changed[std::size_t(2 * i)] / p, want, 1e-3f) << "frame " << i - from << " from the change";
        ++read;
    }
    EXPECT_GT(read, block / 2) << "too little heard to follow the ramp";
}

std::string CaseName(const testing::TestParamInfo<std::tuple<CardCase, int32_t>>& I)
{
    const std::string card = std::get<0>(I.param).Card;
    const CardCase& c = std::get<0>(I.param);
    return card.substr(0, card.find('.')) + (c.Effect || c.Cc7 ? "" : "_Knob") + "_" + std::to_string(std::get<1>(I.param));
}

INSTANTIATE_TEST_SUITE_P(
    Cards, CardGainWhileSilent,
    testing::Combine(testing::Values(CardCase{kSynth, false, true}, CardCase{"ZRPSYNTH1LIB.DLL", false, true},
                                     CardCase{"ZRPSAMPLERCARDLIB.DLL", false, true},
                                     CardCase{"SPREVERB1LIB.DLL", true, false}),
                     testing::Values(44100, 48000, 96000)),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Cards, CardGainInPlace,
    testing::Combine(testing::Values(CardCase{kSynth, false, true}, CardCase{"ZRPSYNTH1LIB.DLL", false, true},
                                     CardCase{"ZRPSAMPLERCARDLIB.DLL", false, true}),
                     testing::Values(44100, 48000, 96000)),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Cards, CardGainWhileSounding,
    testing::Combine(testing::Values(CardCase{kSynth, false, true}, CardCase{"ZRPSYNTH1LIB.DLL", false, true},
                                     CardCase{"ZRPSAMPLERCARDLIB.DLL", false, true},
                                     CardCase{"ZRPSAMPLERCARDLIB.DLL", false, false},
                                     CardCase{"SPREVERB1LIB.DLL", true, false}),
                     testing::Values(44100, 48000, 96000)),
    CaseName);

} // namespace

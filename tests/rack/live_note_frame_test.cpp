// A live note through the rack's queue and the JACK driver's cycles as they run (2 ms quanta
// rendered ahead into the rings, one period handed out a cycle): sent anywhere in a period, it
// starts exactly one period later, at its own frame, on a built-in synth, on a ZRP synth, on
// the sampler players playing a bank's zone and on the sampler window's audition, at 44.1, 48
// and 96 kHz. The attacks start from silence: the note handed to a fresh card at a block's
// start is first heard a frame or a few after the note's frame, and the live note is heard as
// far after its own. Heard: above the level under which a card counts its block as silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "plugins/dsp_base_plugin.h"
#include "rack/live_midi_queue.h"
#include "render_scope.h"
#include "sampler/audition.h"
#include "sampler/mirage_base.h"
#include "sampler/sampler_family.h"
#include "soundengine/jack_audio_driver.h"
#include "soundengine/live_midi_clock.h"
#include "support/rack_fixture.h"
#include "support/sine_bank_cards.h"
#include "synthengine/fx_rack.h"

using namespace rack_test;

namespace {

constexpr int64_t kFirst = 200000; // server frame of the first cycle
constexpr int32_t kCycles = 12;
const TCardMidiEvent kNote{144, 60, 100, 0};
// The rack's hidden sampler card, playing sample 0 of the sine bank as the sampler window's
// audition chooses it.
constexpr char kAudition[] = "AUDITION";

bool IsSamplerPlayer(const char* Name)
{
    return std::any_of(smp::kSamplerCards.begin(), smp::kSamplerCards.end(),
                       [&](const cards::CardRow& Row) { return Row.LibraryName == Name; });
}

struct Rig {
    SineSampler Sampler; // before the rack, whose audition card takes it
    RackFixture Fixture;
    TDSPPLuginX* Card = nullptr;
    int32_t Port = 0; // where the live queue sends the note

    Rig(const char* Name, int32_t Rate)
    {
        Fixture.Rack->SetOfflineSampleRate(Rate);
        if (std::string_view(Name) == kAudition) {
            auto* audition = dynamic_cast<TMirageBase*>(Fixture.Rack->SamplerRecord->Card());
            EXPECT_NE(audition, nullptr);
            smp::SelectAuditionSource(audition, tlv_test::kSineBankNumber, smp::AuditionSource::Sample, 0);
            Card = audition;
            Port = rack::kAuditionCardId;
            return;
        }
        EXPECT_TRUE(Fixture.Rack->CreateCard(Name, 0, true, Fixture.Rack->NextFreeCardId(), 0));
        Card = Fixture.Rack->LastAdded->Card();
        if (IsSamplerPlayer(Name)) OnTheSineBank(Fixture, *Card);
        // Its settings in before its first block, as a song's cards are: a volume set on a card
        // that then stays quiet would ramp over the first blocks of its next note.
        Card->PrepareFirstBlock();
        Fixture.Wire(*Card, *Fixture.Rack->Master);
        Port = Card->PortNumber;
    }
};

// The left channel from the block's start on, Frames long, of the note handed to a fresh card at
// frame On of a block, and its note-off at frame Off of that block (none: -1).
std::vector<float> FromFrame(const char* Name, int32_t Rate, int32_t Frames, int32_t On = 0, int32_t Off = -1)
{
    Rig rig(Name, Rate);
    const int32_t block = Rate / 1000;
    engine::BeginRenderRequest(engine::kNoFrame);
    engine::BeginRenderBlock(0, block);
    std::vector<float> stereo(std::size_t(2 * block));
    rig.Fixture.Rack->RenderBlock(stereo.data(), 2 * block);
    rig.Card->ReceiveConnectedMidiAt(kNote, On);
    if (Off >= 0) rig.Card->ReceiveConnectedMidiAt({128, kNote.Number, 0, 0}, Off);
    std::vector<float> left;
    while (int32_t(left.size()) < Frames) {
        rig.Fixture.Rack->RenderBlock(stereo.data(), 2 * block);
        for (int32_t i = 0; i < block; ++i)
            left.push_back(stereo[std::size_t(2 * i)]);
    }
    left.resize(std::size_t(Frames));
    return left;
}

struct Heard {
    std::vector<float> Left; // from server frame kFirst on
    int64_t Sent = 0;
    int32_t Latency = 0;
    std::size_t Allocations = 0;
};

// The note is queued in cycle NoteCycle at Offset, before that cycle renders, as the MIDI side of
// the one client takes it.
// A ProjectRate other than Rate is a song whose rack runs at its own rate and resamples; a
// MadeAt rate is the one the rack made the card at before it came to Rate.
Heard PlayLive(const char* Name, int32_t Rate, int32_t Period, int32_t Offset, int32_t NoteCycle,
               int32_t ProjectRate = 0, int32_t MadeAt = 0)
{
    Rig rig(Name, MadeAt > 0 ? MadeAt : ProjectRate > 0 ? ProjectRate : Rate);
    TSynth& rack = *rig.Fixture.Rack;
    if (ProjectRate > 0)
        rack.ApplySampleRate(ProjectRate, Rate);
    else if (MadeAt > 0)
        rack.SetOfflineSampleRate(Rate);
    const int32_t perMs = Rate / 1000;
    Heard h;
    h.Latency = engine::LiveMidiLatencyFrames(Period, perMs);
    engine::SetLiveMidiLatency(h.Latency);
    engine::QuantumRings rings;
    rings.Alloc(Period, perMs);
    std::vector<float> stereo(std::size_t(2 * perMs));
    engine::BeginRenderRequest(engine::kNoFrame);
    engine::BeginRenderBlock(0, perMs);
    rack.RenderBlock(stereo.data(), 2 * perMs); // the first block may set up
    h.Left.assign(std::size_t(kCycles * Period), 0.0f);
    std::vector<float> right(static_cast<std::size_t>(Period));
    {
        tlv_test::RenderScope scope;
        for (int32_t k = 0; k < kCycles; ++k) {
            const int64_t cycle = kFirst + int64_t(k) * Period;
            if (k == NoteCycle) {
                h.Sent = cycle + Offset;
                EXPECT_TRUE(rack.QueueLiveMidi(rig.Port, kNote, h.Sent));
            }
            int64_t heard = cycle + rings.Lead();
            rings.Fill(Period, perMs, [&](float* Quantum) {
                engine::BeginRenderRequest(heard);
                for (int32_t j = 0; j < 2; ++j) {
                    engine::BeginRenderBlock(j, perMs);
                    rack.RenderBlock(Quantum + std::size_t(2 * j * perMs), 2 * perMs);
                }
                heard += 2 * perMs;
            });
            rings.CopyOut(Period, h.Left.data() + std::size_t(k * Period), right.data());
        }
        h.Allocations = scope.Allocations();
    }
    engine::BeginRenderRequest(engine::kNoFrame);
    engine::SetLiveMidiLatency(0);
    return h;
}

int64_t FirstHeard(const std::vector<float>& Left)
{
    const auto it = std::find_if(Left.begin(), Left.end(), [](float v) { return std::fabs(v) > synth::kSoundLevel; });
    return it == Left.end() ? -1 : int64_t(it - Left.begin());
}

struct RateCase {
    int32_t Rate;
    int32_t Period;
};

class LiveNoteFrame : public testing::TestWithParam<const char*> {};

TEST_P(LiveNoteFrame, ANoteStartsOnePeriodAfterItsSentFrameAtItsOwnFrame)
{
    const char* name = GetParam();
    // Periods of 2 ms or more, and 64 frames at 48 kHz, where a 2 ms quantum ends on a period's end.
    const RateCase cases[] = {{44100, 128}, {44100, 256}, {48000, 64}, {48000, 128},
                              {48000, 256}, {96000, 192}, {96000, 256}};
    for (const RateCase& c : cases) {
        constexpr int32_t kept = 64;
        const std::vector<float> own = FromFrame(name, c.Rate, kept);
        const int64_t onset = FirstHeard(own);
        ASSERT_GE(onset, 0) << name << " is silent at " << c.Rate << " Hz";
        const int32_t block = c.Rate / 1000;
        // The sent frames that fall at a period's ends and middle, and those due at the last two
        // frames of an engine block (its blocks start at kFirst), in cycles the rings' lead
        // differs in.
        struct Send {
            int32_t Cycle, Offset;
        };
        std::vector<Send> sends;
        for (const int32_t offset : {0, 1, c.Period / 2, c.Period - 1})
            sends.push_back({4 + offset % 3, offset});
        for (const int32_t cycle : {4, 5, 6})
            for (const int32_t inBlock : {block - 2, block - 1}) {
                const int32_t due = (cycle + 1) * c.Period;
                sends.push_back({cycle, ((inBlock - due) % block + block) % block});
            }
        for (const Send& send : sends) {
            const int32_t offset = send.Offset;
            SCOPED_TRACE(testing::Message() << name << ", " << c.Rate << " Hz, period " << c.Period << ", sent "
                                            << offset << " frames into cycle " << send.Cycle);
            const Heard h = PlayLive(name, c.Rate, c.Period, offset, send.Cycle);
            EXPECT_EQ(h.Latency, c.Period);
            EXPECT_EQ(h.Allocations, 0u);
            const int64_t start = h.Sent + c.Period - kFirst;
            EXPECT_EQ(FirstHeard(h.Left), start + onset);
            ASSERT_LE(start + kept, int64_t(h.Left.size()));
            // The note's own sound from that frame, as it starts at a block's start.
            for (int32_t i = 0; i < kept; ++i)
                ASSERT_NEAR(h.Left[std::size_t(start + i)], own[std::size_t(i)], 1e-6f) << i;
        }
    }
}

// A note and its note-off inside one block: the note sounds from its frame, and lets go as far
// after it, as the pair does from a block's start.
TEST_P(LiveNoteFrame, ANoteAndItsNoteOffInOneBlockSoundFromTheNotesFrameAsFromABlocksStart)
{
    const char* name = GetParam();
    for (const int32_t rate : {44100, 48000, 96000}) {
        const int32_t block = rate / 1000, held = block / 4;
        const int32_t frames = 30 * block;
        const std::vector<float> own = FromFrame(name, rate, frames, 0, held);
        ASSERT_GE(FirstHeard(own), 0) << name << " is silent at " << rate << " Hz";
        for (const int32_t on : {1, block / 2, block - held - 1}) {
            SCOPED_TRACE(testing::Message() << name << ", " << rate << " Hz, the note at frame " << on);
            const std::vector<float> late = FromFrame(name, rate, frames, on, on + held);
            for (int32_t i = 0; i < on; ++i)
                ASSERT_EQ(late[std::size_t(i)], 0.0f) << i;
            for (int32_t i = 0; i + on < frames; ++i)
                ASSERT_NEAR(late[std::size_t(on + i)], own[std::size_t(i)], 1e-6f) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cards, LiveNoteFrame,
                         testing::Values("SPRX451_VER1XYZ.DLL", "ZRPSYNTH1LIB.DLL", "ZRPSAMPLERCARDLIB.DLL",
                                         "SPMIRAGECVV1LIB.DLL", "VORNSPMELODRUM_X5002.DLL", "ZRPSAMPLERCARD2LIB.DLL",
                                         "SPKESTREL2CVV1LIB.DLL", kAudition),
                         [](const testing::TestParamInfo<const char*>& I) {
                             return std::string(I.param).substr(0, std::string(I.param).find('.'));
                         });

// A voice whose note started late in a block ends inside a later block; a card with one voice
// hands that voice at once to a new note of the same key at the next block's start, or a frame
// into it, while what the first note's voice still had in its start delay is due there. Both
// notes are heard whole: the card plays what the two notes play on cards of their own, summed.
// A note-off's release ends in silence before its voice is free; a single sample played to its
// end, as the sampler window's audition plays one, ends at full level inside the block.
using Pool = TRizudUdivSynthBase<TRizududivGFXSynth>;

struct TailRun {
    std::vector<float> Left;
    int32_t Freed = -1; // the block in which the first note's voice ended
};

struct Ending {
    const char* Card;
    bool OneShot; // the sine bank's sample made a one-shot, the note held; else released
};

// Blocks 1 on: if A, key 61 at frame OnA of block 1 and, unless E.OneShot, its note-off at that
// frame 20 blocks later; if B >= 0, the same key again at frame B of block BBlock. At key 61 the
// one-shot ends inside the stretch of its last block that its start delay holds, at each rate.
TailRun PlayOnOneVoice(const Ending& E, int32_t Rate, bool A, int32_t OnA, int32_t B, int32_t BBlock, int32_t Blocks)
{
    constexpr int32_t held = 20;
    constexpr TCardMidiEvent on{144, 61, 100, 0}, off{128, 61, 0, 0};
    Rig rig(E.Card, Rate);
    TailRun run;
    auto* pool = dynamic_cast<Pool*>(rig.Card);
    TSamplerBank* bank = GlobalSampler()->Banks.BankByNumber(tlv_test::kSineBankNumber);
    EXPECT_TRUE(pool && bank);
    if (!pool || !bank) return run;
    if (E.OneShot) {
        bank->Samples.Get(0)->Header.LoopMode = 0;
        bank->Samples.ApplySampleLoopModes();
        bank->Refresh();
        GlobalSampler()->PublishBanks();
    }
    const auto* zrpCard = dynamic_cast<TSCSamplerBase*>(rig.Card);
    if (const int32_t voices = zrpCard ? zrpCard->Roles.ParamOf(zrp::kRoleVoices) : -1; voices >= 0)
        rig.Card->SetParameter(voices, 1.0f);
    else
        pool->RequestPolyphony(1, false);
    pool->PreparePool();
    const int32_t block = Rate / 1000;
    std::vector<float> stereo(std::size_t(2 * block));
    engine::BeginRenderRequest(engine::kNoFrame);
    engine::BeginRenderBlock(0, block);
    rig.Fixture.Rack->RenderBlock(stereo.data(), 2 * block); // the pool goes in
    EXPECT_EQ(pool->Polyphony, 1);
    run.Left.reserve(std::size_t(Blocks * block));
    tlv_test::RenderScope scope;
    for (int32_t k = 1; k <= Blocks; ++k) {
        if (A && k == 1) rig.Card->ReceiveConnectedMidiAt(on, OnA);
        if (A && !E.OneShot && k == 1 + held) rig.Card->ReceiveConnectedMidiAt(off, OnA);
        if (B >= 0 && k == BBlock) rig.Card->ReceiveConnectedMidiAt(on, B);
        rig.Fixture.Rack->RenderBlock(stereo.data(), 2 * block);
        for (int32_t i = 0; i < block; ++i)
            run.Left.push_back(stereo[std::size_t(2 * i)]);
        if (A && run.Freed < 0 && k > 1 && pool->SoundingCount == 0) run.Freed = k;
    }
    EXPECT_EQ(scope.Allocations(), 0u);
    return run;
}

class LiveNoteFrameVoiceReuse : public testing::TestWithParam<std::tuple<Ending, int32_t>> {};

TEST_P(LiveNoteFrameVoiceReuse, AVoiceEndingInsideABlockAndTakenAtOnceByANewNoteKeepsItsTail)
{
    const Ending e = std::get<0>(GetParam());
    const int32_t rate = std::get<1>(GetParam());
    const int32_t block = rate / 1000, onA = block - 3;
    constexpr int32_t after = 40;
    const TailRun a = PlayOnOneVoice(e, rate, true, onA, -1, 0, 4000);
    ASSERT_GT(a.Freed, 0) << e.Card << "'s note did not end";
    const int32_t next = a.Freed + 1;
    const auto from = std::size_t(a.Freed * block); // block next's first frame
    if (e.OneShot) {
        const float* tail = a.Left.data() + from;
        const auto louder = [](float x, float y) { return std::fabs(x) < std::fabs(y); };
        ASSERT_GT(std::fabs(*std::max_element(tail, tail + onA, louder)), 1e-3f)
            << "the one-shot ends with nothing on its way";
    }
    for (const int32_t onB : {0, 1}) {
        SCOPED_TRACE(testing::Message() << e.Card << ", " << rate << " Hz, the new note at frame " << onB);
        const TailRun alone = PlayOnOneVoice(e, rate, false, onA, onB, next, next + after);
        const TailRun both = PlayOnOneVoice(e, rate, true, onA, onB, next, next + after);
        ASSERT_EQ(both.Freed, a.Freed);
        for (std::size_t i = 0; i < both.Left.size(); ++i)
            ASSERT_NEAR(both.Left[i], a.Left[i] + alone.Left[i], 1e-6f)
                << int64_t(i) - int64_t(from) << " frames from the next block's start";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Players, LiveNoteFrameVoiceReuse,
    testing::Combine(testing::Values(Ending{"ZRPSAMPLERCARDLIB.DLL", false}, Ending{"SPMIRAGECVV1LIB.DLL", false},
                                     Ending{"VORNSPMELODRUM_X5002.DLL", false}, Ending{"ZRPSAMPLERCARD2LIB.DLL", false},
                                     Ending{"SPKESTREL2CVV1LIB.DLL", false}, Ending{kAudition, true}),
                     testing::Values(44100, 48000, 96000)),
    [](const testing::TestParamInfo<std::tuple<Ending, int32_t>>& I) {
        const std::string card = std::get<0>(I.param).Card;
        return card.substr(0, card.find('.')) + (std::get<0>(I.param).OneShot ? "_OneShot_" : "_") +
               std::to_string(std::get<1>(I.param));
    });

// A held note's voice stolen by a new note on a card with one voice, the new note earlier in its
// block than the held one started in its own: what the held note's start delay still had on its
// way at the new note's block is heard whole, with the new note over it.
struct Steal {
    const char* Card;
    // The held note ends there and the new note sounds as on a card of its own: the whole run is
    // checked. Melodrum plays the new note on a voice of its own and fades the held one out.
    bool WholeRun;
    // The ZRP players' new note goes on from the taken voice's level rather than from silence:
    // over the held note's carried stretch, within this share of its peak.
    float Slack;
};

class LiveNoteFrameVoiceSteal : public testing::TestWithParam<std::tuple<Steal, int32_t>> {};

TEST_P(LiveNoteFrameVoiceSteal, AStolenVoiceKeepsWhatItsStartDelayHeld)
{
    const Steal c = std::get<0>(GetParam());
    const Ending e{c.Card, false};
    const int32_t rate = std::get<1>(GetParam());
    const int32_t block = rate / 1000, onA = block - 3;
    constexpr int32_t steal = 6, after = 12;
    const TailRun a = PlayOnOneVoice(e, rate, true, onA, -1, 0, steal + after);
    const auto from = std::size_t((steal - 1) * block); // the stealing note's block's first frame
    const auto carried = from + std::size_t(onA);        // the end of what the delay held there
    float peak = 0;
    for (std::size_t i = from; i < carried; ++i)
        peak = std::max(peak, std::fabs(a.Left[i]));
    ASSERT_GT(peak, 1e-2f) << "the held note is not heard there";
    for (const int32_t onB : {0, 1, onA / 2}) {
        SCOPED_TRACE(testing::Message() << c.Card << ", " << rate << " Hz, the new note at frame " << onB);
        const TailRun alone = PlayOnOneVoice(e, rate, false, onA, onB, steal, steal + after);
        const TailRun both = PlayOnOneVoice(e, rate, true, onA, onB, steal, steal + after);
        ASSERT_EQ(both.Left.size(), a.Left.size());
        const std::size_t until = c.WholeRun ? both.Left.size() : carried;
        for (std::size_t i = 0; i < until; ++i) {
            const float held = i < carried ? a.Left[i] : 0.0f;
            const float slack = i < from ? 0.0f : c.Slack * peak;
            ASSERT_NEAR(both.Left[i], held + alone.Left[i], 1e-6f + slack)
                << int64_t(i) - int64_t(from) << " frames from the new note's block's start";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Players, LiveNoteFrameVoiceSteal,
    testing::Combine(testing::Values(Steal{"ZRPSAMPLERCARDLIB.DLL", true, 0}, Steal{"SPMIRAGECVV1LIB.DLL", true, 0},
                                     Steal{"VORNSPMELODRUM_X5002.DLL", false, 0},
                                     Steal{"ZRPSAMPLERCARD2LIB.DLL", false, 0.02f},
                                     Steal{"SPKESTREL2CVV1LIB.DLL", false, 0.02f}, Steal{kAudition, true, 0}),
                     testing::Values(44100, 48000, 96000)),
    [](const testing::TestParamInfo<std::tuple<Steal, int32_t>>& I) {
        const std::string card = std::get<0>(I.param).Card;
        return card.substr(0, card.find('.')) + "_" + std::to_string(std::get<1>(I.param));
    });

// A song whose rate differs from the engine's: the rack renders milliseconds at the song's rate
// and the resampler plays each one in the engine block after the one it was rendered in. A live
// note goes into the rack block of the engine block it is due in, at its offset mapped to the
// song's rate, and is heard one engine block (the resampler's fixed delay) after that frame.
struct ResampledCase {
    int32_t Project, Engine, Period;
};

class LiveNoteFrameResampled : public testing::TestWithParam<std::tuple<const char*, ResampledCase>> {};

TEST_P(LiveNoteFrameResampled, ANoteStartsOnePeriodAndTheResamplersBlockAfterItsSentFrame)
{
    const char* name = std::get<0>(GetParam());
    const ResampledCase c = std::get<1>(GetParam());
    const int32_t engineBlock = c.Engine / 1000;
    const int32_t rackBlock = c.Project / 1000;
    const double step = double(c.Project) / double(c.Engine);
    const int64_t onset = FirstHeard(FromFrame(name, c.Project, 64));
    ASSERT_GE(onset, 0) << name << " is silent at " << c.Project << " Hz";
    // Where rack frame P of the block heard from engine frame Heard is heard.
    const auto heardAt = [&](int64_t Heard, int64_t P) {
        return double(Heard + (P / rackBlock) * engineBlock) + double(P % rackBlock) / step;
    };
    // Every offset of an engine block, in cycles the rings' lead differs in.
    for (int32_t inBlock = 0; inBlock < engineBlock; ++inBlock) {
        const int32_t cycle = 4 + inBlock % 3;
        const int32_t due = (cycle + 1) * c.Period;
        const int32_t offset = ((inBlock - due) % engineBlock + engineBlock) % engineBlock;
        SCOPED_TRACE(testing::Message() << name << ", song " << c.Project << " Hz on " << c.Engine
                                        << " Hz, period " << c.Period << ", due " << inBlock << " frames into a block");
        const Heard h = PlayLive(name, c.Engine, c.Period, offset, cycle, c.Project);
        EXPECT_EQ(h.Allocations, 0u);
        const int64_t dueFrame = h.Sent + c.Period - kFirst;
        ASSERT_EQ(dueFrame % engineBlock, inBlock);
        const int64_t rackFrame = int64_t(inBlock) * rackBlock / engineBlock + onset;
        const double want = heardAt(dueFrame - inBlock + engineBlock, rackFrame);
        const int64_t heard = FirstHeard(h.Left);
        // The resampler's cubic reads two of the song's frames ahead: the note's first frame is
        // heard as early as that reach before the frame it plays at, and at most a frame after.
        EXPECT_GE(double(heard), want - 2.0 / step) << "due at " << dueFrame;
        EXPECT_LE(double(heard), want + 1.0) << "due at " << dueFrame;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cards, LiveNoteFrameResampled,
    testing::Combine(testing::Values("SPRX451_VER1XYZ.DLL", "ZRPSYNTH1LIB.DLL"),
                     testing::Values(ResampledCase{44100, 48000, 128}, ResampledCase{48000, 44100, 128},
                                     ResampledCase{96000, 48000, 128}, ResampledCase{44100, 48000, 64})),
    [](const testing::TestParamInfo<std::tuple<const char*, ResampledCase>>& I) {
        const std::string card = std::get<0>(I.param);
        const ResampledCase c = std::get<1>(I.param);
        return card.substr(0, card.find('.')) + "_" + std::to_string(c.Project) + "_on_" + std::to_string(c.Engine) +
               "_p" + std::to_string(c.Period);
    });

// The first note a fresh card plays after its set-up as the studio's rack makes it: the card made
// at the rack's first rate and moved to the engine's while live blocks run. Its attack from
// silence is the same as any later note's, so that what a live benchmark sees of a first note
// is the engine's, not the card's.
class LiveNoteFrameFirstNote : public testing::TestWithParam<int32_t> {};

TEST_P(LiveNoteFrameFirstNote, AFreshZrpCardsFirstNoteAfterItsSetUpStartsAtItsFrameAtFullLevel)
{
    const char* name = "ZRPSYNTH1LIB.DLL";
    const int32_t rate = GetParam();
    constexpr int32_t period = 128, kept = 64;
    const std::vector<float> own = FromFrame(name, rate, kept);
    const int64_t onset = FirstHeard(own);
    ASSERT_GE(onset, 0);
    struct LiveBlocks { // as while the engine renders the rack
        LiveBlocks() { cards::LiveRenders.fetch_add(1); }
        ~LiveBlocks() { cards::LiveRenders.fetch_sub(1); }
    } live;
    for (const int32_t offset : {0, 37}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz, sent " << offset << " frames into its cycle");
        const Heard h = PlayLive(name, rate, period, offset, 4, 0, rate == 44100 ? 48000 : 44100);
        const int64_t start = h.Sent + period - kFirst;
        EXPECT_EQ(FirstHeard(h.Left), start + onset);
        // Level for level from its first frame on, where the attack is still far below hearing.
        for (int32_t i = 0; i < kept; ++i)
            ASSERT_NEAR(h.Left[std::size_t(start + i)], own[std::size_t(i)], 1e-4f * std::fabs(own[std::size_t(i)]) + 1e-12f)
                << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, LiveNoteFrameFirstNote, testing::Values(44100, 48000, 96000));


} // namespace

// A card with one voice whose pool keeps extra voices for stolen notes: a second key while the
// first is held takes another voice, and the first, stolen, no longer answers its note-off. Once
// both keys are let go the card falls silent and frees its voices: no stolen note rings on.
class StolenVoiceEnds : public testing::TestWithParam<std::tuple<const char*, int32_t>> {};

TEST_P(StolenVoiceEnds, NoNoteRingsOnAfterBothKeysAreLetGo)
{
    const char* name = std::get<0>(GetParam());
    const int32_t rate = std::get<1>(GetParam());
    Rig rig(name, rate);
    auto* pool = dynamic_cast<Pool*>(rig.Card);
    ASSERT_NE(pool, nullptr);
    // One voice, with the extra voices the card keeps for stolen notes.
    ASSERT_TRUE(pool->ExtraVoices);
    pool->RequestPolyphony(1, true);
    pool->PreparePool();
    const int32_t block = rate / 1000;
    std::vector<float> stereo(std::size_t(2 * block));
    engine::BeginRenderRequest(engine::kNoFrame);
    engine::BeginRenderBlock(0, block);
    const auto render = [&] {
        rig.Fixture.Rack->RenderBlock(stereo.data(), 2 * block);
        float peak = 0;
        for (const float x : stereo)
            peak = std::max(peak, std::fabs(x));
        return peak;
    };
    render(); // the pool goes in
    ASSERT_EQ(pool->Polyphony, 1);
    rig.Card->ReceiveConnectedMidiAt({144, 61, 100, 0}, 0);
    float first = 0;
    for (int32_t k = 0; k < 50; ++k)
        first = std::max(first, render());
    ASSERT_GT(first, 1e-2f) << "the first key is not heard";
    rig.Card->ReceiveConnectedMidiAt({144, 64, 100, 0}, 0);
    for (int32_t k = 0; k < 2000; ++k)
        render();
    rig.Card->ReceiveConnectedMidiAt({128, 61, 0, 0}, 0);
    rig.Card->ReceiveConnectedMidiAt({128, 64, 0, 0}, 0);
    float last = 0;
    for (int32_t k = 0; k < 3000; ++k)
        last = render();
    EXPECT_LT(last, 1e-6f) << name << " at " << rate << " Hz still sounds 3 s after both note-offs";
    EXPECT_EQ(pool->SoundingCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Players, StolenVoiceEnds,
                         testing::Combine(testing::Values("ZRPSAMPLERCARDLIB.DLL", "SPMIRAGECVV1LIB.DLL"),
                                          testing::Values(44100, 48000, 96000)),
                         [](const testing::TestParamInfo<std::tuple<const char*, int32_t>>& I) {
                             const std::string card = std::get<0>(I.param);
                             return card.substr(0, card.find('.')) + "_" + std::to_string(std::get<1>(I.param));
                         });

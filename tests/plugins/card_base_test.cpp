// The card base: initialisation, framework parameters and gains, activity, voices, song
// time, the host protocol and the settings chunk.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "foundation/streams.h"
#include "lock_scope.h"
#include "meter_reference.h"
#include "platform/cycle_counter.h"
#include "plugins/dsp_plugin_x.h"
#include "render_scope.h"
#include "support/test_rack_cards.h"

namespace {
using namespace cards_test;

class OrderCard : public TDSPPLuginX {
public:
    OrderCard() { SetUniqueId('o', 'r', 'd', 'r'); }
    void PrepareEditor() override { Calls.push_back("PrepareEditor"); }
    void CreatePanels() override { Calls.push_back("CreatePanels"); }
    void LayoutPanels() override { Calls.push_back("LayoutPanels"); }
    void DeclareParameters() override
    {
        Calls.push_back("DeclareParameters");
        TDSPPLuginX::DeclareParameters();
    }
    void ResetValuesToDefaults() override
    {
        if (!Calls.empty() && Calls.back() != "ResetValuesToDefaults") Calls.push_back("ResetValuesToDefaults");
        TDSPPLuginX::ResetValuesToDefaults();
    }
    void InitPrograms(bool ClearNames) override
    {
        Calls.push_back("InitPrograms");
        TDSPPLuginX::InitPrograms(ClearNames);
    }
    void ResetControllerMap() override
    {
        Calls.push_back("ResetControllerMap");
        TDSPPLuginX::ResetControllerMap();
    }
    void ControllerMapChanged() override
    {
        Calls.push_back("ControllerMapChanged");
        TDSPPLuginX::ControllerMapChanged();
    }
    void CreateTitleButtons() override { Calls.push_back("CreateTitleButtons"); }
    void UpdatePanels() override { Calls.push_back("UpdatePanels"); }
    void MeterChanged() override { ++Meters; }
    void TempoChanged() override { ++Tempos; }
    std::vector<std::string> Calls;
    int Meters = 0, Tempos = 0;
};

TEST(CardBase, InitializeRunsItsStepsInOrder)
{
    OrderCard card;
    card.Initialize();
    // DeclareParameters resets values itself; Initialize resets them once more.
    const std::vector<std::string> expected = {
        "PrepareEditor", "CreatePanels",       "LayoutPanels",         "DeclareParameters",  "ResetValuesToDefaults",
        "InitPrograms",  "ResetControllerMap", "ControllerMapChanged", "CreateTitleButtons", "UpdatePanels"};
    EXPECT_EQ(card.Calls, expected);
    EXPECT_TRUE(card.Initialized);
}

TEST(CardBase, NewCardHasTheFrameworkParameters)
{
    TestEffect effect;
    effect.Initialize();
    OrderCard other;
    other.Initialize();
    for (TDSPPLuginX* card : {static_cast<TDSPPLuginX*>(&effect), static_cast<TDSPPLuginX*>(&other)}) {
        EXPECT_GE(card->ParameterCount, 10);
        EXPECT_EQ(card->GetParameterInt(0), 90);
        EXPECT_FLOAT_EQ(card->GetParameterNormalized(1), 0.5f);
        EXPECT_EQ(card->GetParameterInt(2) + card->GetParameterInt(3) + card->GetParameterInt(4), 0);
        EXPECT_EQ(card->ParamInfo(0).Name, "Volume");
        EXPECT_EQ(card->ParamInfo(7).Name, "Rsvd");
        EXPECT_FLOAT_EQ(card->GainL, 1.0f);
        EXPECT_FLOAT_EQ(card->GainR, 1.0f);
    }
    EXPECT_EQ(effect.ParamInfo(4).ControlKind, 23);
    EXPECT_EQ(effect.ParamInfo(4).ControlLeft, 208);
    EXPECT_EQ(other.ParamInfo(4).ControlKind, -1);
    EXPECT_EQ(other.ParamInfo(3).ControlLabel, "SOLO");
}

// A card made or loaded has sounded nothing yet: its first block plays at the gains its
// parameters give, not at a ramp from unity that lifts its first note; later changes ramp.
TEST(CardBase, AMadeOrLoadedCardPlaysItsFirstBlockAtItsGains)
{
    struct Case {
        float Volume, Pan, L, R;
    } cases[] = {{1.0f, 0.5f, 1.0f, 1.0f}, {0.5f, 0.0f, 1.0f, 0.0f}, {0.25f, 1.0f, 0.0f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Pan);
        OrderCard card;
        card.Initialize();
        card.SetParameterNormalized(0, c.Volume);
        card.SetParameterNormalized(1, c.Pan);
        card.PrepareFirstBlock();
        EXPECT_EQ(card.RampBlocks, 0);
        EXPECT_FLOAT_EQ(card.GainL, c.L);
        EXPECT_FLOAT_EQ(card.GainR, c.R);
        card.SetParameterNormalized(0, c.Volume * 0.5f);
        EXPECT_EQ(card.RampBlocks, 3);
    }
}

TEST(CardBase, GainsRampOverThreeBlocks)
{
    struct Case {
        float Pan, L, R;
    } cases[] = {{0.5f, 1.0f, 1.0f}, {0.0f, 2.0f, 0.0f}, {1.0f, 0.0f, 2.0f}};
    for (const Case& c : cases) {
        OrderCard card;
        card.Initialize();
        card.SetParameterNormalized(0, 1.0f);
        card.SetParameterNormalized(1, c.Pan);
        for (int b = 0; b < 3; ++b) {
            EXPECT_GT(card.RampBlocks, 0);
            card.ApplyOutputGain();
        }
        EXPECT_EQ(card.RampBlocks, 0);
        EXPECT_FLOAT_EQ(card.GainL, c.L) << c.Pan;
        EXPECT_FLOAT_EQ(card.GainR, c.R) << c.Pan;
    }
    // A change in mid-ramp ramps again from where the gains stand.
    OrderCard card;
    card.Initialize();
    card.SetParameterNormalized(0, 1.0f);
    card.SetParameterNormalized(1, 0.5f);
    card.ApplyOutputGain();
    const float reached = card.GainL;
    card.SetParameterNormalized(0, 0.5f);
    EXPECT_EQ(card.RampBlocks, 3);
    EXPECT_NEAR(card.GainStepL * float(card.Frames() * 3), 0.5f - reached, 1e-5f);
    card.ApplyOutputGain();
    card.ApplyOutputGain();
    EXPECT_EQ(card.RampBlocks, 1);
    card.ApplyOutputGain();
    EXPECT_FLOAT_EQ(card.GainL, 0.5f);
}

TEST(CardBase, ActiveFollowsMuteSoloAndFileProcessing)
{
    struct Case {
        int Mute, Solo, OtherSolo;
        bool File, Active;
    } cases[] = {{0, 0, 0, false, true}, {1, 0, 0, false, false}, {0, 0, 1, false, false},
                 {0, 1, 1, false, true}, {1, 1, 0, false, false}, {1, 0, 1, true, true}};
    for (const Case& c : cases) {
        OrderCard card;
        card.Initialize();
        card.OtherSolo = uint8_t(c.OtherSolo);
        card.FileProcessing = c.File;
        card.SetParameter(cards::kMuteParameter, float(c.Mute));
        card.SetParameter(cards::kSoloParameter, float(c.Solo));
        EXPECT_EQ(card.UpdateActive(), c.Active) << c.Mute << c.Solo << c.OtherSolo << c.File;
        if (c.File) {
            EXPECT_EQ(card.GetParameterInt(cards::kMuteParameter), 0);
        }
    }
}

TEST(CardBase, VoiceCountHonoursTheOverride)
{
    struct Case {
        int Override, Voices, Expected;
    } cases[] = {{-1, 8, 8}, {32, 8, 16}, {4, 8, 4}, {32, 1, 1}};
    for (const Case& c : cases) {
        TestInstrument card;
        card.Initialize();
        card.SetParameter(kVoicesParameter, float(c.Voices));
        cards::VoiceOverride = c.Override;
        EXPECT_EQ(card.GetVoiceCount(), c.Expected) << c.Override << " " << c.Voices;
    }
    OrderCard plain;
    plain.Initialize();
    cards::VoiceOverride = 5;
    EXPECT_EQ(plain.GetVoiceCount(), 5);
    cards::VoiceOverride = -1;
    EXPECT_EQ(plain.GetVoiceCount(), 1);
}

using cards_test::FakeSong;

TEST(CardBase, TimeInfoWithoutAndWithASong)
{
    OrderCard card;
    card.Initialize();
    card.WantsTimeInfo = true;
    cards::GlobalTempoSync = 2;
    card.Resume();
    card.Suspend();
    EXPECT_EQ(card.BeatsPerMeasure, 4);
    EXPECT_EQ(card.BeatValue, 4);
    EXPECT_EQ(card.Meters, 2);
    EXPECT_EQ(card.Tempos, 1);
    EXPECT_FLOAT_EQ(card.MsPerTick, 5.0f);
    EXPECT_EQ(card.TimeInfo.Running, 0);
    card.Resume();
    card.Suspend();
    EXPECT_EQ(card.Meters, 2);
    EXPECT_EQ(card.Tempos, 1);

    FakeSong song;
    card.Sequencer = &song;
    card.Resume();
    card.Suspend();
    EXPECT_EQ(card.BeatsPerMeasure, 3);
    EXPECT_EQ(card.BeatValue, 8);
    EXPECT_EQ(card.SongKey, 2);
    EXPECT_FLOAT_EQ(card.MsPerTick, 60000.0f / 120 / 120);
    EXPECT_EQ(card.TimeInfo.Running, 1);
    EXPECT_DOUBLE_EQ(card.TimeInfo.Position, 7.5);
    card.MarkModified();
    EXPECT_EQ(song.Modified, 1);
}

TEST(CardBase, PerformAndTheSettingsChunk)
{
    RecordingHost host;
    OrderCard card;
    card.Initialize();
    card.Host = &host;
    EXPECT_EQ(card.Perform(8021, nullptr, 0, 0, 0), 1);
    EXPECT_EQ(card.Perform(8028, nullptr, 0, 0, 0), 1);
    EXPECT_TRUE(host.Calls.empty());
    card.Perform(8047, nullptr, 12, 0, 0);
    ASSERT_EQ(host.Count(cards::kHostParameter), 1);
    EXPECT_FLOAT_EQ(host.Calls.back().V1, 12);

    card.StayOnTopMode = 2;
    card.SetProgram(5);
    TMemoryStream stream;
    card.Perform(8028, &stream, 0, 0, 0);
    const std::vector<uint8_t> bytes(static_cast<const uint8_t*>(stream.Memory()),
                                     static_cast<const uint8_t*>(stream.Memory()) + stream.Size());
    OrderCard copy;
    copy.Initialize();
    TMemoryStream in(bytes);
    copy.Perform(8029, &in, 0, 0, 0);
    EXPECT_EQ(copy.StayOnTopMode, 2);
    EXPECT_EQ(copy.CurrentProgram, 5);
    EXPECT_EQ(in.Position(), in.Size());

    // A state written before the extra chunk: the stream stays at the end of the base settings.
    TMemoryStream old;
    card.TDSPBasePlugin::WriteSettings(old);
    const int64_t baseEnd = old.Position();
    {
        const char tail[4] = {'n', 'e', 'x', 't'};
        old.Write(tail, 4);
    }
    old.SetPosition(0);
    OrderCard older;
    older.Initialize();
    EXPECT_TRUE(older.ReadSettings(old));
    EXPECT_EQ(older.StayOnTopMode, 0);
    EXPECT_EQ(old.Position(), baseEnd);
}

class OverloadCard : public OrderCard {
public:
    void AllSoundOff(int32_t) override { ++SoundOffs; }
    int SoundOffs = 0;
};

class SteadyCard : public OrderCard {
public:
    void Process() override
    {
        float* out = OutputBlock(0);
        for (int32_t i = 0; i < Frames(); ++i) {
            out[2 * i] = 0.5f;
            out[2 * i + 1] = -0.25f;
        }
        OutputSounding = true;
    }
};

// Blocks of SteadyCard at a rate, each event handed to the card before the block it falls in
// with its offset there: the output of every block, and the allocations of the blocks.
struct TimedEvent {
    int32_t Block, Offset;
    TCardMidiEvent Event;
};
std::vector<float> RenderWithEvents(TDSPRateInfo Rate, const std::vector<TimedEvent>& Events, int32_t Blocks,
                                    std::size_t* Allocations = nullptr)
{
    SteadyCard card;
    card.FollowSharedInfo();
    card.SetInfo(Rate);
    card.Initialize();
    // Controller 20 moves the Volume parameter, as a user maps it.
    card.CtrlMap->AddMapping(cards::kKindCC, cards::kTargetParameter, 20, cards::kVolumeParameter);
    card.ControllerMapChanged();
    card.PrepareFirstBlock();
    const std::size_t n = std::size_t(2 * card.Frames());
    std::vector<float> out(n * std::size_t(Blocks)), buffer(n);
    tlv_test::RenderScope scope;
    for (int32_t b = 0; b < Blocks; ++b) {
        for (const TimedEvent& e : Events)
            if (e.Block == b) card.ReceiveConnectedMidiAt(e.Event, e.Offset);
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        EXPECT_TRUE(card.ProcessBuffer(buffer.data()));
        std::copy(buffer.begin(), buffer.end(), out.begin() + std::ptrdiff_t(n * std::size_t(b)));
    }
    if (Allocations) *Allocations = scope.Allocations();
    return out;
}

int64_t FirstFrameApart(const std::vector<float>& A, const std::vector<float>& B)
{
    const auto d = std::mismatch(A.begin(), A.end(), B.begin(), B.end());
    return d.first == A.end() ? -1 : int64_t(d.first - A.begin()) / 2;
}

// A volume or pan change inside a block (its controller, or one mapped to the Volume
// parameter): the frames before it keep the gain they had, the gain ramps from its frame with no
// step, and it stands at the change's gain where a ramp from the block's start stands; a second
// change in the block ramps from its own frame.
TEST(CardBase, AVolumeOrPanInsideABlockRampsFromItsFrame)
{
    constexpr int32_t kAt = 2, kBlocks = 8;
    const TCardMidiEvent volume{176, 7, 20, 0}, pan{176, 10, 0, 0}, mapped{176, 20, 30, 0}, up{176, 7, 127, 0};
    for (TDSPRateInfo rate : {MakeRateInfo(44100, 44), MakeRateInfo(48000, 48), MakeRateInfo(96000, 96)}) {
        const int32_t n = rate.SamplesPerMs;
        const std::vector<float> plain = RenderWithEvents(rate, {}, kBlocks);
        for (const TCardMidiEvent& e : {volume, pan, mapped}) {
            const std::vector<float> start = RenderWithEvents(rate, {{kAt, 0, e}}, kBlocks);
            for (const int32_t offset : {1, n / 2, n - 1}) {
                SCOPED_TRACE(testing::Message() << rate.SampleRate << " Hz, controller " << e.Number << " at "
                                                << offset);
                std::size_t allocations = 1;
                const std::vector<float> live = RenderWithEvents(rate, {{kAt, offset, e}}, kBlocks, &allocations);
                EXPECT_EQ(allocations, 0u);
                EXPECT_EQ(FirstFrameApart(plain, live), kAt * n + offset);
                // Reached three blocks after the block of the change, as from its start.
                const std::size_t reached = std::size_t(2 * (kAt + 3) * n);
                EXPECT_TRUE(std::equal(live.begin() + std::ptrdiff_t(reached), live.end(),
                                       start.begin() + std::ptrdiff_t(reached)));
                for (std::size_t c = 0; c < 2; ++c) {
                    const float from = plain[c], to = start[reached + c];
                    const float most = std::fabs(to - from) / float(3 * n - offset) * 1.001f + 1e-7f;
                    for (std::size_t i = std::size_t(2 * (kAt * n + offset)) + c; i < reached; i += 2)
                        ASSERT_LE(std::fabs(live[i] - live[i - 2]), most) << "frame " << i / 2;
                }
            }
        }
        // The volume down early in the block and up again in its middle.
        SCOPED_TRACE(rate.SampleRate);
        const std::vector<float> first = RenderWithEvents(rate, {{kAt, 3, volume}}, kBlocks);
        std::size_t allocations = 1;
        const std::vector<float> both =
            RenderWithEvents(rate, {{kAt, 3, volume}, {kAt, n / 2, up}}, kBlocks, &allocations);
        EXPECT_EQ(allocations, 0u);
        EXPECT_EQ(FirstFrameApart(plain, both), kAt * n + 3);
        EXPECT_EQ(FirstFrameApart(first, both), kAt * n + n / 2);
        const std::vector<float> upAtStart = RenderWithEvents(rate, {{kAt, 0, up}}, kBlocks);
        EXPECT_FLOAT_EQ(both.back(), upAtStart.back());
    }
}

TEST(CardBase, TheBlockMetersItsOutputWithoutLockingOrAllocating)
{
    SteadyCard card;
    card.Initialize();
    std::vector<float> buffer(size_t(2 * card.Frames()), 0.0f);
    ASSERT_TRUE(card.ProcessBuffer(buffer.data()));
    const float firstL = card.LevelL.load(), firstR = card.LevelR.load();
    EXPECT_GT(firstL, firstR);
    {
        tlv_test::RenderScope render;
        tlv_test::LockScope locks;
        ASSERT_TRUE(card.ProcessBuffer(buffer.data()));
        EXPECT_EQ(locks.Others(), 0u);
    }
    // Each block moves the meter halfway to the mean of its output.
    float sl = 0, sr = 0;
    for (int32_t i = 0; i < card.Frames(); ++i) {
        sl += std::fabs(buffer[size_t(2 * i)]);
        sr += std::fabs(buffer[size_t(2 * i + 1)]);
    }
    EXPECT_NEAR(card.LevelL.load(), (firstL + sl / float(card.Frames())) * 0.5f, 1e-6f);
    EXPECT_NEAR(card.LevelR.load(), (firstR + sr / float(card.Frames())) * 0.5f, 1e-6f);
}

// Uneven samples, so that the gain's roundings show in the meter's sums.
class UnevenCard : public OrderCard {
public:
    void Process() override
    {
        float* out = OutputBlock(0);
        for (int32_t i = 0; i < Frames(); ++i) {
            out[2 * i] = 0.1f + 0.0137f * float(i);
            out[2 * i + 1] = -0.0711f * float(i % 7);
        }
        OutputSounding = true;
    }
};

// At blocks whose frames the passes take in steps of eight, then four, then one: 44 = 5 x 8 + 4,
// 22 = 2 x 8 + 4 + 2, 51 = 6 x 8 + 3.
TEST(CardBase, TheMeterReadsTheBlockAsItLeavesTheCardAtAndAwayFromUnityGain)
{
    for (TDSPRateInfo rate : {MakeRateInfo(44100, 44), MakeRateInfo(22050, 22), MakeRateInfo(48000, 51)}) {
        UnevenCard card;
        card.FollowSharedInfo();
        card.SetInfo(rate);
        card.Initialize();
        std::vector<float> buffer(size_t(2 * card.Frames()), 0.0f);
        const auto expectStep = [&](float level, float before, int channel, int block) {
            const double want = tlv_test::MeterStep(before, buffer.data(), card.Frames(), channel);
            EXPECT_NEAR(level, want, tlv_test::MeterTolerance(want))
                << block << " " << channel << " " << rate.SampleRate;
        };
        // A ramp up to unity, unity, a ramp of three blocks down to a lower volume, that volume,
        // then the meter off.
        card.SetParameterNormalized(0, 1.0f);
        for (int block = 0; block < 10; ++block) {
            if (block == 4) card.SetParameterNormalized(0, 0.37f);
            if (block == 9) cards::MetersEnabled = false;
            const float l = card.LevelL.load(), r = card.LevelR.load();
            ASSERT_TRUE(card.ProcessBuffer(buffer.data()));
            if (block == 3) {
                ASSERT_EQ(card.GainL, 1.0f);
                EXPECT_EQ(buffer[2], 0.1f + 0.0137f) << "unity leaves the samples as they are";
            }
            if (block == 9) {
                EXPECT_EQ(card.LevelL.load(), l);
                continue;
            }
            expectStep(card.LevelL.load(), l, 0, block);
            expectStep(card.LevelR.load(), r, 1, block);
        }
        cards::MetersEnabled = true;
        EXPECT_LT(buffer[2], 0.1f + 0.0137f);
        // The lower volume reached every frame, the last ones too.
        const int32_t last = card.Frames() - 1;
        EXPECT_EQ(buffer[size_t(2 * last)], (0.1f + 0.0137f * float(last)) * card.GainL) << rate.SampleRate;
    }
}

// A card whose output comes as two channels apart gets it interleaved at its gain, or as it is,
// every frame, at the block lengths of the meter's test above.
TEST(CardBase, ChannelsApartAreInterleavedAtTheGainToTheLastFrame)
{
    for (TDSPRateInfo rate : {MakeRateInfo(44100, 44), MakeRateInfo(22050, 22), MakeRateInfo(48000, 51)}) {
        OrderCard card;
        card.FollowSharedInfo();
        card.SetInfo(rate);
        card.Initialize();
        const int32_t n = card.Frames();
        std::vector<float> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            left[size_t(i)] = 0.1f + 0.0137f * float(i);
            right[size_t(i)] = -0.0711f * float(i % 7);
        }
        card.SetParameterNormalized(0, 0.37f);
        while (card.RampBlocks > 0)
            card.ApplyOutputGain();
        for (const bool gained : {true, false}) {
            const float* out = card.OutputBlock(0);
            if (gained)
                card.ApplyGain(0, left.data(), right.data());
            else
                card.InterleaveOutput(0, left.data(), right.data(), n);
            const float l = gained ? card.GainL : 1.0f, r = gained ? card.GainR : 1.0f;
            for (int32_t i = 0; i < n; ++i) {
                ASSERT_EQ(out[2 * i], left[size_t(i)] * l) << i << " of " << n << (gained ? ", gained" : "");
                ASSERT_EQ(out[2 * i + 1], right[size_t(i)] * r) << i << " of " << n << (gained ? ", gained" : "");
            }
        }
    }
}

// Waits in its block; with Inner set it runs that card inside its own block, after the wait.
class WaitingCard : public SteadyCard {
public:
    std::chrono::milliseconds Wait{0};
    WaitingCard* Inner = nullptr;
    void Process() override
    {
        std::this_thread::sleep_for(Wait);
        if (Inner) {
            std::vector<float> b(size_t(2 * Frames()), 0.0f);
            Inner->ProcessBuffer(b.data());
        }
        SteadyCard::Process();
    }
};

TEST(CardBase, ChainedLoadTimingChargesEachCardItsOwnBlock)
{
    const auto ticks = [](std::chrono::milliseconds ms) {
        return std::chrono::duration_cast<std::chrono::steady_clock::duration>(ms).count();
    };
    constexpr std::chrono::milliseconds kWait{20};
    WaitingCard slow, fast, inner;
    for (WaitingCard* c : {&slow, &fast, &inner})
        c->Initialize();
    slow.Wait = kWait;
    std::vector<float> buffer(size_t(2 * slow.Frames()), 0.0f);
    {
        cards::LoadTimingChain chain;
        slow.ProcessBuffer(buffer.data());
        fast.ProcessBuffer(buffer.data());
    }
    EXPECT_GE(slow.BlockNs(), ticks(kWait));
    EXPECT_LT(fast.BlockNs(), ticks(kWait));
    // Out of a chain a card times its own block again, however long ago the last one ended.
    std::this_thread::sleep_for(kWait);
    fast.ProcessBuffer(buffer.data());
    EXPECT_LT(fast.BlockNs(), ticks(kWait));
    // A card inside another's block is not charged with the outer card's work.
    slow.Inner = &inner;
    {
        cards::LoadTimingChain chain;
        slow.ProcessBuffer(buffer.data());
        fast.ProcessBuffer(buffer.data());
    }
    EXPECT_GE(slow.BlockNs(), ticks(kWait));
    EXPECT_LT(inner.BlockNs(), ticks(kWait));
    EXPECT_LT(fast.BlockNs(), ticks(kWait));
}

// The counter's rate comes from a span of at least 20 ms against the steady clock, follows a
// changed rate through an origin that moves each second, and is dropped when the counter or
// the clock goes back or the rate is no counter's.
TEST(CardBase, TheLoadCounterRateIsTakenFromASpanOfTheSteadyClock)
{
    constexpr int64_t ms = 1'000'000;
    struct Step {
        int64_t Ns, Ticks;
        double Rate; // ns per tick after the step
    };
    const struct {
        const char* Name;
        std::vector<Step> Steps;
    } cases[] = {
        {"a first reading knows no rate", {{5 * ms, 1000, 0}}},
        {"a span under 20 ms tells nothing", {{0, 0, 0}, {19 * ms, 19'000'000 * 3, 0}}},
        {"20 ms at 3 ticks per ns", {{0, 0, 0}, {20 * ms, 60'000'000, 1.0 / 3}}},
        {"the rate follows a changed counter once the origin has moved",
         {{0, 0, 0}, {1000 * ms, 1'000'000'000, 1}, {1100 * ms, 1'200'000'000, 0.5}}},
        {"a counter that went back is not trusted", {{0, 0, 0}, {30 * ms, 30'000'000, 1}, {40 * ms, 10, 0}}},
        {"nor a clock that went back", {{50 * ms, 0, 0}, {80 * ms, 30'000'000, 1}, {10 * ms, 40'000'000, 0}}},
        {"nor a rate no counter has", {{0, 0, 0}, {30 * ms, 30, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        cards::CounterRate rate;
        for (const Step& s : c.Steps) {
            cards::UpdateCounterRate(rate, s.Ns, s.Ticks);
            EXPECT_DOUBLE_EQ(rate.NsPerTick, s.Rate) << s.Ns;
        }
    }
}

// A chain reads the steady clock while the counter's rate is unknown, then once per 50 ms of
// the counter, and again at once when the counter went back.
TEST(CardBase, AChainReadsTheSteadyClockUntilTheRateIsKnownThenEvery50Ms)
{
    cards::CounterRate rate;
    EXPECT_TRUE(cards::ChainReadsSteadyClock(rate, 1000));
    rate.NsPerTick = 0.5; // two ticks a nanosecond
    cards::NoteSteadyClockRead(rate, 1000);
    const struct {
        int64_t Ticks;
        bool Reads;
    } cases[] = {{1000, true}, {1001, false}, {1000 + 99'999'999, false}, {1000 + 100'000'000, true}, {999, true},
                 {-5, true}};
    for (const auto& c : cases)
        EXPECT_EQ(cards::ChainReadsSteadyClock(rate, c.Ticks), c.Reads) << c.Ticks;
    rate.NsPerTick = 0;
    EXPECT_TRUE(cards::ChainReadsSteadyClock(rate, 1001));
}

// The cards' milliseconds of a chain never run ahead of the steady clock, go back from one
// chain to the next on a thread, or lag it by more than the coarse clock does at the chain's
// start. (How far the coarse clock lags is the kernel's: a loaded virtual machine's timer tick
// comes late, and it was seen 12 ms behind at a 4 ms resolution.)
TEST(CardBase, AChainsMillisecondsFollowTheSteadyClockFromBehind)
{
    uint32_t last = 0;
    for (int i = 0; i < 400; ++i) {
        const uint32_t before = plat::CoarseSteadyMilliseconds();
        uint32_t ms = 0;
        {
            cards::LoadTimingChain chain;
            ms = cards::ChainOrSteadyMilliseconds();
        }
        const uint32_t after = cards::SteadyMilliseconds();
        ASSERT_LE(int32_t(ms - after), 0) << i;
        ASSERT_GE(int32_t(ms - before), 0) << i;
        if (i > 0) {
            ASSERT_GE(int32_t(ms - last), 0) << i;
        }
        last = ms;
        if (i % 40 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
}

// Once the counter's rate is known, a chained card's block is charged in steady-clock
// nanoseconds as before.
TEST(CardBase, ChainedCardsTimedOnTheCounterAreChargedInNanoseconds)
{
    WaitingCard slow, fast;
    for (WaitingCard* c : {&slow, &fast})
        c->Initialize();
    std::vector<float> buffer(size_t(2 * slow.Frames()), 0.0f);
    // Chains 25 ms apart make the rate known (where the processor has an invariant counter).
    for (int i = 0; i < 2; ++i) {
        {
            cards::LoadTimingChain chain;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    slow.Wait = std::chrono::milliseconds(10);
    const auto before = std::chrono::steady_clock::now();
    {
        cards::LoadTimingChain chain;
        slow.ProcessBuffer(buffer.data());
        fast.ProcessBuffer(buffer.data());
    }
    const int64_t spent = (std::chrono::steady_clock::now() - before).count();
    EXPECT_EQ(slow.BlockOnCounter, plat::CycleCounterInvariant());
    // Bounds wide enough for a rate taken on a busy machine, narrow enough for a wrong unit.
    EXPECT_GE(slow.BlockNs(), int64_t(6'600'000));
    EXPECT_LE(slow.BlockNs() + fast.BlockNs(), spent + spent / 2);
    EXPECT_LT(fast.BlockNs(), int64_t(10'000'000));
}

// A chain times its cards once the last timed one on its thread is kTimedChainEveryMs of the
// coarse clock behind or kTimedChainEvery chains back, and always while none has been timed.
TEST(CardBase, AChainTimesItsCardsEveryFewMillisecondsOrChains)
{
    constexpr uint32_t ms = cards::kTimedChainEveryMs, chains = cards::kTimedChainEvery;
    const struct {
        bool AnyTimed;
        uint32_t Since, LastMs, Ms;
        bool Times;
    } cases[] = {{false, 0, 7, 7, true},
                 {true, 0, 7, 7, false},
                 {true, chains - 2, 7, 7 + ms - 1, false},
                 {true, 0, 7, 7 + ms, true},
                 {true, chains - 1, 7, 7, true},
                 {true, 0, 0xFFFFFFFE, ms - 2, true},
                 {true, 0, 0xFFFFFFFE, ms - 3, false}};
    for (const auto& c : cases)
        EXPECT_EQ(cards::ChainTimesCards(c.AnyTimed, c.Since, c.LastMs, c.Ms), c.Times)
            << c.Since << " " << c.LastMs << " " << c.Ms;
}

// The stamps, clocks and kind of a chain A against B's (not its depth, open flag or schedule).
void ExpectSameChainTimes(const cards::LoadChainState& A, const cards::LoadChainState& B, uint32_t Round)
{
    EXPECT_EQ(A.Stamp, B.Stamp) << Round;
    EXPECT_EQ(A.OpenNs, B.OpenNs) << Round;
    EXPECT_EQ(A.OpenMs, B.OpenMs) << Round;
    EXPECT_EQ(A.Timed, B.Timed) << Round;
    EXPECT_EQ(A.OnCounter, B.OnCounter) << Round;
}

// A chain opened inside another hands the outer one back as it was, and moves the thread's
// schedule of timed chains on as any chain does.
TEST(CardBase, ANestedChainHandsBackTheOuterOneAndMovesTheScheduleOn)
{
    // Two chains 25 ms apart make the counter's rate known.
    (void)cards::LoadTimingChain{};
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    (void)cards::LoadTimingChain{};
    const bool sampled = plat::CycleCounterInvariant() && cards::ThreadCounterRate.NsPerTick > 0;
    int untimedOuters = 0;
    for (uint32_t i = 0; i < 2 * cards::kTimedChainEvery; ++i) {
        {
            cards::LoadTimingChain outer;
            const cards::LoadChainState before = cards::ThreadChain;
            {
                cards::LoadTimingChain inner;
                EXPECT_TRUE(cards::ThreadChain.Open);
            }
            const cards::LoadChainState& after = cards::ThreadChain;
            ExpectSameChainTimes(after, before, i);
            EXPECT_EQ(after.Depth, 0) << i;
            EXPECT_TRUE(after.Open) << i;
            // The inner chain counted: one more since the last timed chain, or itself timed.
            EXPECT_TRUE(after.Schedule.SinceTimed == before.Schedule.SinceTimed + 1 || after.Schedule.SinceTimed == 0)
                << i;
            if (!before.Timed) ++untimedOuters;
        }
        EXPECT_FALSE(cards::ThreadChain.Open) << i;
    }
    if (sampled) {
        EXPECT_GT(untimedOuters, 0);
    }
}

// A chain opened with none open leaves the thread as a closed chain leaves it, whatever its
// cards did in it (a card ended outside it would read a stale depth or stamp), timed or not.
TEST(CardBase, AChainWithNoneOpenClosesToTheClosedState)
{
    WaitingCard card;
    card.Initialize();
    std::vector<float> buffer(size_t(2 * card.Frames()), 0.0f);
    const cards::LoadChainState closed;
    for (uint32_t i = 0; i < 2 * cards::kTimedChainEvery; ++i) {
        {
            cards::LoadTimingChain chain;
            card.ProcessBuffer(buffer.data());
            // A card begun and not ended leaves the chain deeper than it opened.
            card.StartLoadTiming();
        }
        const cards::LoadChainState& c = cards::ThreadChain;
        ExpectSameChainTimes(c, closed, i);
        EXPECT_EQ(c.Depth, closed.Depth) << i;
        EXPECT_EQ(c.Open, closed.Open) << i;
        card.StopLoadTiming();
    }
}

// Between timed chains a card keeps its last timed block as its block time, without reading a
// clock; a card's first block is timed in any chain, and a chain some milliseconds on times the
// cards again. Without a counter whose rate is known every chain times its cards.
TEST(CardBase, ChainsBetweenTimedOnesKeepTheCardsLastTimes)
{
    WaitingCard timed, fresh;
    for (WaitingCard* c : {&timed, &fresh})
        c->Initialize();
    std::vector<float> buffer(size_t(2 * timed.Frames()), 0.0f);
    // Two chains 25 ms apart make the counter's rate known.
    (void)cards::LoadTimingChain{};
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    (void)cards::LoadTimingChain{};
    const bool sampled = plat::CycleCounterInvariant() && cards::ThreadCounterRate.NsPerTick > 0;
    const std::chrono::milliseconds wait{2};
    const int64_t waitNs = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    bool seen = false;
    // Tries until the two chains open on one coarse millisecond (its tick may fall between).
    for (int attempt = 0; attempt < 50 && !seen; ++attempt) {
        uint32_t first = 0, second = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * cards::kTimedChainEveryMs));
        timed.Wait = std::chrono::milliseconds(0);
        {
            cards::LoadTimingChain chain;
            first = cards::ChainOrSteadyMilliseconds();
            timed.ProcessBuffer(buffer.data());
        }
        const int64_t kept = timed.BlockTicks;
        timed.Wait = wait;
        {
            cards::LoadTimingChain chain;
            second = cards::ChainOrSteadyMilliseconds();
            timed.ProcessBuffer(buffer.data());
            if (attempt == 0) fresh.Wait = wait;
            fresh.ProcessBuffer(buffer.data());
            EXPECT_EQ(cards::ThreadChain.Depth, 0);
        }
        if (attempt == 0) {
            EXPECT_GE(fresh.BlockNs(), waitNs) << "a card's first block is timed";
        }
        if (first != second) continue;
        seen = true;
        if (sampled) {
            EXPECT_EQ(timed.BlockTicks, kept) << "the block between keeps the last time";
            EXPECT_LT(timed.BlockNs(), waitNs);
        } else {
            EXPECT_GE(timed.BlockNs(), waitNs);
        }
    }
    EXPECT_TRUE(seen);
    // A chain past the interval times the card again.
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * cards::kTimedChainEveryMs));
    {
        cards::LoadTimingChain chain;
        timed.ProcessBuffer(buffer.data());
    }
    EXPECT_GE(timed.BlockNs(), waitNs);
}

// A render faster than real time (a freeze, a bounce) runs many chains a millisecond: a slow
// block is charged to the blocks of the chains that take its time, never more than a few, and
// the fast blocks after it clear the overloads it counted.
TEST(CardBase, AFastRenderChargesASlowBlockToAFewBlocksOnly)
{
    struct RestoreLimit {
        ~RestoreLimit() { cards::BlockLoadLimit = INT64_MAX; }
    } restore;
    WaitingCard card;
    card.Initialize();
    std::vector<float> buffer(size_t(2 * card.Frames()), 0.0f);
    const auto chained = [&] {
        {
            cards::LoadTimingChain chain;
            card.ProcessBuffer(buffer.data());
        }
        card.CheckLoad();
    };
    chained();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    cards::BlockLoadLimit = 500'000;
    int32_t most = 0;
    // Several times, as the coarse clock's tick may fall right after the slow block.
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * cards::kTimedChainEveryMs));
        card.Wait = std::chrono::milliseconds(1);
        chained();
        ASSERT_GE(card.OverloadCount, 1);
        card.Wait = std::chrono::milliseconds(0);
        for (uint32_t i = 0; i < 3 * cards::kTimedChainEvery; ++i) {
            chained();
            most = std::max(most, card.OverloadCount);
        }
        for (int i = 0; i < 100 && card.OverloadCount > 0; ++i)
            chained();
        ASSERT_EQ(card.OverloadCount, 0);
    }
    EXPECT_LE(most, int32_t(cards::kTimedChainEvery));
}

TEST(CardBase, LevelMeterAndLoadGuard)
{
    OverloadCard card;
    card.Initialize();
    std::fill_n(card.OutputBlock(0), 2 * card.Frames(), 0.5f);
    card.ProducedSignal = true;
    float l = 0, r = 0;
    card.GetOutputLevels(l, r);
    EXPECT_FLOAT_EQ(l, 0.25f); // the mean of |0.5| over the block, averaged with 0
    EXPECT_FLOAT_EQ(r, 0.25f);
    card.ProducedSignal = false;
    card.GetOutputLevels(l, r);
    EXPECT_FLOAT_EQ(l, 0.125f);

    cards::BlockLoadLimit = -1;
    for (int i = 0; i < card.OverloadLimit; ++i)
        card.CheckLoad();
    EXPECT_EQ(card.SoundOffs, 0);
    card.CheckLoad();
    EXPECT_EQ(card.SoundOffs, 1);
    EXPECT_EQ(card.OverloadCount, 0);
    cards::BlockLoadLimit = INT64_MAX;
    card.OverloadCount = 3;
    card.CheckLoad();
    EXPECT_EQ(card.OverloadCount, 2);
}

// A block timed on the counter is over the limit exactly when its nanoseconds are: the limit
// in ticks, taken again when the limit or the rate changes, draws the same line.
TEST(CardBase, TheLoadLimitInTicksDrawsTheLineOfTheLimitInNanoseconds)
{
    const double rates[] = {1.0 / 3, 0.4, 0.41, 1.0, 2.5, 0.0123, 99.7};
    const int64_t limits[] = {0, 1, 999, 1'000'000, 22'675'737, 1'000'000'000'000};
    OverloadCard card;
    card.Initialize();
    for (int64_t limit : limits)
        for (double rate : rates) {
            SCOPED_TRACE(testing::Message() << limit << " ns at " << rate << " ns a tick");
            const int64_t within = cards::TicksWithinNs(limit, rate);
            EXPECT_LE(cards::CounterToNs(within, rate), limit);
            EXPECT_GT(cards::CounterToNs(within + 1, rate), limit);
            cards::BlockLoadLimit = limit;
            for (int64_t ticks : {within - 1, within, within + 1}) {
                card.OverloadCount = 0;
                card.SetBlockTicks(ticks, rate);
                card.CheckLoad();
                EXPECT_EQ(card.OverloadCount, card.BlockNs() > limit ? 1 : 0) << ticks;
            }
            EXPECT_EQ(card.OverloadCount, 1);
        }
    // Nothing is over no limit; everything is over one below 0; on the steady clock the block's
    // nanoseconds meet the limit as they are.
    EXPECT_EQ(cards::TicksWithinNs(INT64_MAX, 0.4), INT64_MAX);
    EXPECT_EQ(cards::TicksWithinNs(1000, 0), INT64_MAX);
    EXPECT_EQ(cards::TicksWithinNs(-1, 0.4), INT64_MIN);
    const struct {
        int64_t Limit;
        bool Counter;
        int64_t Ticks;
        int32_t Count;
    } cases[] = {{-1, true, 0, 1},     {-1, false, 0, 1},    {INT64_MAX, true, INT64_MAX / 2, 0},
                 {500, false, 500, 0}, {500, false, 501, 1}, {0, true, -5, 0}};
    for (const auto& c : cases) {
        card.OverloadCount = 0;
        cards::BlockLoadLimit = c.Limit;
        if (c.Counter)
            card.SetBlockTicks(c.Ticks, 0.4);
        else
            card.SetBlockNs(c.Ticks);
        card.CheckLoad();
        EXPECT_EQ(card.OverloadCount, c.Count) << c.Limit << " " << c.Ticks;
    }
    cards::BlockLoadLimit = INT64_MAX;
    EXPECT_EQ(card.SoundOffs, 0);
}

// The rack skips a card's check when it would change nothing: within the limit as last
// converted, nothing counted. Wherever it says so, the check indeed changes nothing; it says so
// for the usual block, and never where the limit or the rate moved since the last conversion.
TEST(CardBase, AnIdleLoadCheckIsOneThatWouldChangeNothing)
{
    OverloadCard card;
    card.Initialize();
    const struct {
        bool Counter;
        int64_t Ticks;
        int32_t Count;
        bool Converted; // the limit in ticks taken at this limit and rate by an earlier check
        bool Idle;
    } cases[] = {
        {true, 100, 0, true, true},   {true, 2499, 0, true, true},  {true, 2600, 0, true, false},
        {true, 100, 2, true, false},  {true, 100, 0, false, false}, {false, 999, 0, true, true},
        {false, 1001, 0, true, false}, {false, 999, 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Counter << " " << c.Ticks << " " << c.Count << " " << c.Converted);
        cards::BlockLoadLimit = c.Converted ? 1000 : 2000;
        card.SetBlockTicks(1, 0.4);
        card.CheckLoad();
        cards::BlockLoadLimit = 1000;
        if (c.Counter)
            card.SetBlockTicks(c.Ticks, 0.4);
        else
            card.SetBlockNs(c.Ticks);
        card.OverloadCount = c.Count;
        EXPECT_EQ(card.LoadCheckIdle(), c.Idle);
        card.CheckLoad();
        if (c.Idle) EXPECT_EQ(card.OverloadCount, c.Count);
    }
    cards::BlockLoadLimit = INT64_MAX;
    EXPECT_EQ(card.SoundOffs, 0);
}

TEST(CardBase, TruncatedSettingsTailLeavesTheCardAsItWas)
{
    OrderCard card;
    card.Initialize();
    card.StayOnTopMode = 3;
    TMemoryStream full;
    card.WriteSettings(full);
    const std::vector<uint8_t> bytes(full.Memory(), full.Memory() + full.Size());
    for (size_t cut = 1; cut <= 3; ++cut) {
        TMemoryStream in(std::vector<uint8_t>(bytes.begin(), bytes.end() - std::ptrdiff_t(cut)));
        OrderCard copy;
        copy.Initialize();
        EXPECT_TRUE(copy.ReadSettings(in));
        EXPECT_EQ(copy.StayOnTopMode, 0) << cut;
    }
}

TEST(CardBase, ThemeChoiceResolvesToAnIndex)
{
    struct Case {
        int Choice, Global, Index;
    } cases[] = {{0, 103, 2}, {0, 100, 1}, {0, 105, 4}, {4, 100, 2}, {6, 100, 4}, {1, 104, 1}};
    for (const Case& c : cases) {
        OrderCard card;
        card.Initialize();
        cards::GlobalTheme = c.Global;
        card.SetTheme(c.Choice);
        EXPECT_EQ(card.ThemeIndex, c.Index) << c.Choice << " " << c.Global;
    }
    cards::GlobalTheme = 100;
}

TEST(CardBase, ProcessBufferRunsTheCardOverAFileBlock)
{
    TestEffect card;
    card.Initialize();
    card.FileProcessing = true;
    std::vector<float> buffer(size_t(2 * card.Frames()), 0.5f);
    card.SetParameter(cards::kBypassParameter, 1);
    EXPECT_TRUE(card.ProcessBuffer(buffer.data()));
    EXPECT_FLOAT_EQ(buffer[3], 0.5f); // bypassed: passed on untouched
    card.SetParameter(cards::kBypassParameter, 0);
    card.SetParameter(kEffectGain, 0.0f);
    EXPECT_TRUE(card.ProcessBuffer(buffer.data()));
    EXPECT_FLOAT_EQ(buffer[3], 0.0f);
    card.SetParameter(cards::kMuteParameter, 1); // files are processed whatever mute says
    EXPECT_TRUE(card.Active);
}

TEST(CardBase, HostHearsChangesButNothingWhileDestroying)
{
    RecordingHost host;
    {
        TestEffect b, a; // a goes first, taking its one-sided record along
        a.Initialize();
        b.Initialize();
        b.PortNumber = 1;
        a.Host = &host;
        a.AddOutputConnection(0, 0, b.GetHandle(), 1.0f, false);
        EXPECT_EQ(host.Count(cards::kHostConnections), 1);
        EXPECT_EQ(host.Count(cards::kHostChanged), 1);
        a.Perform(8047, nullptr, 3, 0, 0);
        EXPECT_EQ(host.Count(cards::kHostParameter), 1);
        host.Calls.clear();
        a.Destroying = true; // what the destructor sets first
        a.ConnectionsChanged();
        a.NotifyHostChanged();
        EXPECT_TRUE(host.Calls.empty());
    }
}

} // namespace

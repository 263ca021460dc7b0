#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "soundengine/jack_audio_driver.h"
#include "soundengine/jack_midi_backend.h"
#include "soundengine/live_midi_clock.h"

namespace {

struct ConversionCase {
    const char* What;
    std::vector<uint8_t> Bytes;
    uint32_t Offset;
    uint32_t CycleStart;
    bool Taken;
    uint32_t Message;
    int64_t Frame;
};

TEST(JackMidiEvent, KeepsEachEventsFrameAndRefusesWhatIsNoShortMessage)
{
    const ConversionCase cases[] = {
        {"note-on at its offset", {0x91, 60, 100}, 77, 48000, true, 0x643C91u, 48077},
        {"controller at the cycle's first frame", {0xB0, 7, 90}, 0, 1024, true, 0x5A07B0u, 1024},
        {"program change, two bytes", {0xC2, 5}, 255, 0, true, 0x05C2u, 255},
        {"the frame counter wraps", {0x80, 60, 0}, 20, 0xFFFFFFF0u, true, 0x3C80u, 4},
        {"system exclusive", {0xF0, 0x7D, 0x01, 0xF7}, 3, 0, false, 0, 0},
        {"a lone data byte", {0x3C}, 3, 0, false, 0, 0},
        {"a note-on cut short", {0x90, 60}, 3, 0, false, 0, 0},
        {"nothing", {}, 3, 0, false, 0, 0},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.What);
        engine::JackMidiInput input;
        ASSERT_EQ(engine::ConvertJackMidiEvent(c.Bytes.empty() ? nullptr : c.Bytes.data(), c.Bytes.size(), c.Offset,
                                               c.CycleStart, input),
                  c.Taken);
        if (!c.Taken) continue;
        EXPECT_EQ(input.Message, c.Message);
        EXPECT_EQ(input.Frame, c.Frame);
    }
}

class LiveClock : public ::testing::Test {
protected:
    void TearDown() override
    {
        engine::BeginRenderRequest(engine::kNoFrame);
        engine::BeginRenderBlock(0, 48);
        engine::SetLiveMidiLatency(0);
    }
};

TEST_F(LiveClock, AnEventIsDueInTheFirstBlockThatStartsAtItsFrame)
{
    // Sent at 1000, heard 352 frames later: the block starting at 1352 or after plays it.
    engine::SetLiveMidiLatency(352);
    engine::BeginRenderRequest(1248);
    engine::BeginRenderBlock(0, 48);
    EXPECT_EQ(engine::RenderBlockFrame(), 1248);
    EXPECT_FALSE(engine::LiveMidiDue(1000));
    engine::BeginRenderBlock(1, 48);
    EXPECT_EQ(engine::RenderBlockFrame(), 1296);
    EXPECT_FALSE(engine::LiveMidiDue(1000));
    engine::BeginRenderRequest(1344);
    engine::BeginRenderBlock(0, 48);
    EXPECT_FALSE(engine::LiveMidiDue(1000));
    engine::BeginRenderBlock(1, 48);
    EXPECT_TRUE(engine::LiveMidiDue(1000));
    // Late events and untimed ones play at once.
    EXPECT_TRUE(engine::LiveMidiDue(10));
    EXPECT_TRUE(engine::LiveMidiDue(engine::kNoFrame));
    // A frame of another clock (far ahead) is not held back for ever.
    EXPECT_TRUE(engine::LiveMidiDue(1000 + 10 * 48000));
}

TEST_F(LiveClock, AcrossTheWrapOfTheServersCounterAndWithoutAClock)
{
    engine::SetLiveMidiLatency(100);
    engine::BeginRenderRequest(0xFFFFFFC0u);
    engine::BeginRenderBlock(1, 48);
    EXPECT_EQ(engine::RenderBlockFrame(), 0xFFFFFFF0u);
    EXPECT_FALSE(engine::LiveMidiDue(0xFFFFFFA0u)); // due at 4, after the wrap
    engine::BeginRenderRequest(0);
    engine::BeginRenderBlock(0, 48);
    EXPECT_FALSE(engine::LiveMidiDue(0xFFFFFFA0u));
    engine::BeginRenderBlock(1, 48);
    EXPECT_TRUE(engine::LiveMidiDue(0xFFFFFFA0u));
    // An output off the server's clock (null device, ALSA) plays timed events at once.
    engine::BeginRenderRequest(engine::kNoFrame);
    engine::BeginRenderBlock(0, 48);
    EXPECT_EQ(engine::RenderBlockFrame(), engine::kNoFrame);
    EXPECT_TRUE(engine::LiveMidiDue(123456));
}

// The JACK driver's cycles as they run: the rings render 2 ms quanta ahead of the periods, and
// an event sent anywhere in a period is first seen by the render of the next one (the MIDI
// client may run after the audio client). Answers the earliest and latest frames from sent to
// played, the queue taken as the rack takes it.
struct Spread {
    int64_t Least = INT64_MAX;
    int64_t Most = INT64_MIN;
};

Spread PlayEveryOffset(int32_t Period, int32_t FramesPerMs, int32_t Latency)
{
    engine::SetLiveMidiLatency(Latency);
    engine::QuantumRings rings;
    rings.Alloc(Period, FramesPerMs);
    std::vector<float> left(std::size_t(Period), 0.0f), right(std::size_t(Period), 0.0f);
    std::deque<int64_t> queued; // sent frames, oldest first
    Spread s;
    // Long enough for the rings' lead to go through all it takes.
    const int32_t cycles = 4 * FramesPerMs + 4;
    for (int32_t k = 0; k < cycles; ++k) {
        const int64_t cycle = int64_t(k) * Period;
        int64_t heard = cycle + rings.Lead();
        rings.Fill(Period, FramesPerMs, [&](float*) {
            engine::BeginRenderRequest(heard);
            for (int32_t j = 0; j < 2; ++j) {
                engine::BeginRenderBlock(j, FramesPerMs);
                while (!queued.empty() && engine::LiveMidiDue(queued.front())) {
                    const int64_t took = engine::RenderBlockFrame() - queued.front();
                    s.Least = std::min(s.Least, took);
                    s.Most = std::max(s.Most, took);
                    queued.pop_front();
                }
            }
            heard += 2 * FramesPerMs;
        });
        rings.CopyOut(Period, left.data(), right.data());
        for (int32_t t = 0; k + 2 < cycles && t < Period; ++t)
            queued.push_back(cycle + t);
    }
    engine::BeginRenderRequest(engine::kNoFrame);
    return s;
}

TEST_F(LiveClock, EveryOffsetSoundsWithinABlockOfTheLeastLatencyTheRingsAllow)
{
    for (const int32_t perMs : {44, 48, 96})
        for (const int32_t period : {16, 32, 64, 96, 100, 128, 256, 512, 1024}) {
            SCOPED_TRACE(testing::Message() << perMs << " frames a ms, period " << period);
            const int32_t latency = engine::LiveMidiLatencyFrames(period, perMs);
            const Spread s = PlayEveryOffset(period, perMs, latency);
            EXPECT_EQ(s.Least, latency);
            EXPECT_EQ(s.Most, latency + perMs - 1);
            // A frame less, and some event finds its block already rendered.
            const Spread shorter = PlayEveryOffset(period, perMs, latency - 1);
            EXPECT_GT(shorter.Most, latency - 1 + perMs - 1);
        }
}

} // namespace

#include <gtest/gtest.h>

#include <algorithm>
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

TEST_F(LiveClock, AnEventPlaysInTheBlockItsFrameFallsInAtItsOffset)
{
    // Sent at 1000, heard 352 frames later: the block of 1344..1391 plays it, 8 frames in.
    engine::SetLiveMidiLatency(352);
    engine::BeginRenderRequest(1248);
    engine::BeginRenderBlock(0, 48);
    EXPECT_EQ(engine::RenderBlockFrame(), 1248);
    EXPECT_EQ(engine::RenderBlockFrames(), 48);
    EXPECT_EQ(engine::LiveMidiOffset(1000), -1);
    engine::BeginRenderBlock(1, 48);
    EXPECT_EQ(engine::RenderBlockFrame(), 1296);
    EXPECT_EQ(engine::LiveMidiOffset(1000), -1);
    engine::BeginRenderRequest(1344);
    engine::BeginRenderBlock(0, 48);
    EXPECT_EQ(engine::LiveMidiOffset(1000), 8);
    // Its block's last frame, the next block's first.
    EXPECT_EQ(engine::LiveMidiOffset(1000 + 39), 47);
    EXPECT_EQ(engine::LiveMidiOffset(1000 + 40), -1);
    EXPECT_EQ(engine::LiveMidiOffset(1000 - 8), 0);
    // Late events and untimed ones play at once.
    EXPECT_EQ(engine::LiveMidiOffset(10), 0);
    EXPECT_EQ(engine::LiveMidiOffset(engine::kNoFrame), 0);
    // A frame of another clock (far ahead) is not held back for ever.
    EXPECT_EQ(engine::LiveMidiOffset(1000 + 10 * 48000), 0);
}

TEST_F(LiveClock, AcrossTheWrapOfTheServersCounterAndWithoutAClock)
{
    engine::SetLiveMidiLatency(100);
    engine::BeginRenderRequest(0xFFFFFF90u);
    engine::BeginRenderBlock(1, 48);
    EXPECT_EQ(engine::RenderBlockFrame(), 0xFFFFFFC0u);
    EXPECT_EQ(engine::LiveMidiOffset(0xFFFFFFA0u), -1); // due at 4, after the wrap
    engine::BeginRenderBlock(2, 48);
    EXPECT_EQ(engine::RenderBlockFrame(), 0xFFFFFFF0u);
    EXPECT_EQ(engine::LiveMidiOffset(0xFFFFFFA0u), 20);
    // An output off the server's clock (null device, ALSA) plays timed events at once.
    engine::BeginRenderRequest(engine::kNoFrame);
    engine::BeginRenderBlock(0, 48);
    EXPECT_EQ(engine::RenderBlockFrame(), engine::kNoFrame);
    EXPECT_EQ(engine::LiveMidiOffset(123456), 0);
}

// The JACK driver's cycles as they run: the rings render 2 ms quanta ahead of the periods, and
// an event sent anywhere in a period is taken before that cycle's render (the MIDI side of the
// one client runs first). Answers the earliest and latest frames from sent to played, the queue
// taken as the rack takes it.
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
        for (int32_t t = 0; k + 2 < cycles && t < Period; ++t)
            queued.push_back(cycle + t);
        int64_t heard = cycle + rings.Lead();
        rings.Fill(Period, FramesPerMs, [&](float*) {
            engine::BeginRenderRequest(heard);
            for (int32_t j = 0; j < 2; ++j) {
                engine::BeginRenderBlock(j, FramesPerMs);
                for (int32_t at; !queued.empty() && (at = engine::LiveMidiOffset(queued.front())) >= 0;) {
                    const int64_t took = engine::RenderBlockFrame() + at - queued.front();
                    s.Least = std::min(s.Least, took);
                    s.Most = std::max(s.Most, took);
                    queued.pop_front();
                }
            }
            heard += 2 * FramesPerMs;
        });
        rings.CopyOut(Period, left.data(), right.data());
    }
    engine::BeginRenderRequest(engine::kNoFrame);
    return s;
}

TEST_F(LiveClock, EveryOffsetSoundsExactlyOnePeriodLaterOrAsSoonAsTheRingsAllow)
{
    for (const int32_t perMs : {44, 48, 96})
        for (const int32_t period : {16, 32, 64, 96, 100, 128, 256, 512, 1024}) {
            SCOPED_TRACE(testing::Message() << perMs << " frames a ms, period " << period);
            const int32_t latency = engine::LiveMidiLatencyFrames(period, perMs);
            const Spread s = PlayEveryOffset(period, perMs, latency);
            EXPECT_EQ(s.Least, latency);
            EXPECT_EQ(s.Most, latency);
            // Never more than a period, but where the rings hold more than a period ahead.
            EXPECT_LE(latency, std::max(period, 2 * perMs));
            if (latency == period) continue;
            // A frame less, and some event finds its frame rendered already.
            const Spread shorter = PlayEveryOffset(period, perMs, latency - 1);
            EXPECT_GT(shorter.Most, latency - 1);
        }
}

} // namespace

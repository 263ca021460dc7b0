// The sampler window's wave view on an offscreen canvas: the whole sample fits the width, and
// the loop markers stand at the loop points' frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "line_canvas.h"
#include "sampler/bank_model.h"
#include "sampler/wave_view.h"

namespace {

constexpr smp::WaveViewColors kColours{0x000000, 0x00FF00, 0x0000FF};

// The lines drawn in one colour.
struct LineCanvas : tlv_test::LineCanvas {
    std::vector<Line> WithColour(TColor c) const
    {
        std::vector<Line> out;
        for (const Line& l : Lines)
            if (l.colour == c) out.push_back(l);
        return out;
    }
};

TSBSample MakeSample(uint16_t channels, uint32_t values, uint32_t loopStart, uint32_t loopEnd)
{
    TSBSample s;
    s.Wave.Header.Channels = channels;
    s.Header.Length = values;
    s.Header.LoopStart = loopStart;
    s.Header.LoopEnd = loopEnd;
    s.AllocData(values);
    for (uint32_t i = 0; i < values; ++i)
        s.Values()[i] = int16_t(i % 2 ? 32767 : -32767);
    return s;
}

// The vertical lines over the whole height: the loop markers.
std::vector<int32_t> MarkerColumns(const LineCanvas& c, int32_t height)
{
    std::vector<int32_t> columns;
    for (const auto& l : c.WithColour(kColours.Marker))
        if (l.from.X == l.to.X && l.from.Y == 0 && l.to.Y == height) columns.push_back(l.from.X);
    return columns;
}

TEST(WaveView, TheWholeSampleFitsTheWidth)
{
    struct Case {
        uint32_t values;
        int32_t width;
        size_t segments;
        int32_t segmentWidth;
    };
    const Case cases[] = {
        {1000, 500, 501, 1}, // every second value, a pixel each
        {100, 500, 101, 5},  // fewer values than pixels: wider segments
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        const TSBSample s = MakeSample(1, c.values, 0, c.values);
        LineCanvas canvas;
        EXPECT_EQ(smp::PaintWave(canvas, true, &s, c.width, 100, kColours), c.width);
        const auto wave = canvas.WithColour(kColours.Wave);
        ASSERT_EQ(wave.size(), c.segments);
        for (const auto& l : wave)
            EXPECT_EQ(l.to.X - l.from.X, c.segmentWidth);
        EXPECT_EQ(wave[1].from.X, c.segmentWidth);
        // Full-scale values swing 40 pixels about the centre line.
        EXPECT_EQ(wave[0].from.Y, 50 - 40);
        EXPECT_EQ(wave[0].to.Y, 50 + (c.values == 1000 ? -40 : 40));
    }
}

TEST(WaveView, LoopMarkersStandAtTheLoopFrames)
{
    const TSBSample mono = MakeSample(1, 1000, 0, 600);
    LineCanvas a;
    smp::PaintWave(a, true, &mono, 500, 100, kColours);
    EXPECT_EQ(MarkerColumns(a, 100), (std::vector<int32_t>{0, 300}));

    // Frames 100 and 400 of a stereo sample of 1000 frames in 500 pixels.
    const TSBSample stereo = MakeSample(2, 2000, 100, 400);
    LineCanvas b;
    smp::PaintWave(b, true, &stereo, 500, 100, kColours);
    EXPECT_EQ(MarkerColumns(b, 100), (std::vector<int32_t>{50, 200}));
    // Two channels around a quarter and three quarters of the height, 12 pixels each way.
    const auto wave = b.WithColour(kColours.Wave);
    ASSERT_GE(wave.size(), 2u);
    EXPECT_EQ(wave[0].from.Y, 25 - 12);
    EXPECT_EQ(wave[1].from.Y, 75 + 12);
}

TEST(WaveView, WithoutBankSampleOrValuesNothingIsRead)
{
    LineCanvas none;
    EXPECT_EQ(smp::PaintWave(none, false, nullptr, 300, 80, kColours), 300);
    EXPECT_EQ(none.Fills.size(), 1u);
    LineCanvas noSample;
    smp::PaintWave(noSample, true, nullptr, 300, 80, kColours);
    EXPECT_TRUE(noSample.Fills.empty() && noSample.Lines.empty());

    // A header claiming values that are not there draws no wave, only the frame and markers.
    TSBSample empty = MakeSample(1, 0, 0, 0);
    LineCanvas c;
    smp::PaintWave(c, true, &empty, 300, 80, kColours);
    EXPECT_TRUE(c.WithColour(kColours.Wave).empty());
    EXPECT_EQ(MarkerColumns(c, 80), (std::vector<int32_t>{0, 0}));

    empty.Header.Length = 1u << 30; // claimed, never read past the data
    LineCanvas claimed;
    smp::PaintWave(claimed, true, &empty, 300, 80, kColours);
    for (const auto& l : claimed.WithColour(kColours.Wave))
        EXPECT_EQ(l.from.Y, 40);
}

} // namespace

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/canvas.h"
#include "support/edit_fixtures.h"

using namespace tlv_test;

namespace {

// Keeps the lines drawn; draws nothing.
class RecordingCanvas : public TCanvas {
public:
    struct Line {
        TPoint from, to;
        friend bool operator==(const Line&, const Line&) = default;
    };
    std::vector<Line> lines;

    void Rectangle(const KRect&) override {}
    void FillRect(const KRect&) override {}
    void FrameRect(const KRect&) override {}
    void Ellipse(const KRect&) override {}
    void RoundRect(const KRect&, int32_t, int32_t) override {}
    void Polygon(std::span<const TPoint>) override {}
    void Polyline(std::span<const TPoint> points) override
    {
        for (size_t i = 1; i < points.size(); ++i)
            lines.push_back({points[i - 1], points[i]});
    }
    void TextOut(int32_t, int32_t, const std::string&) override {}
    void TextRect(const KRect&, int32_t, int32_t, const std::string&) override {}
    int32_t DrawText(const std::string&, KRect&, uint32_t) override { return 0; }
    int32_t TextWidth(const std::string&) override { return 0; }
    int32_t TextHeight(const std::string&) override { return 0; }
    void Draw(int32_t, int32_t, const TBitmap&) override {}
    void StretchDraw(const KRect&, const TBitmap&) override {}
    TColor GetPixel(int32_t, int32_t) override { return 0; }
    void SetPixel(int32_t, int32_t, TColor) override {}
    void SetClipRect(const KRect&) override {}
    void NoClip() override {}
    KRect ClipRect() const override { return {}; }

protected:
    void DrawLine(TPoint from, TPoint to) override { lines.push_back({from, to}); }
};

using Line = RecordingCanvas::Line;

// Two strokes per column from the centre line: to the minimum, then to the maximum.
std::vector<Line> Strokes(const std::vector<std::pair<int32_t, int32_t>>& columns, int32_t centre)
{
    std::vector<Line> lines;
    int32_t x = 0;
    for (auto [lo, hi] : columns) {
        lines.push_back({{x, centre}, {x, lo}});
        lines.push_back({{x, centre}, {x, hi}});
        ++x;
    }
    return lines;
}

// Eight blocks of 32768 frames, block i swinging between -(i + 1) / 10 and +(i + 1) / 10.
std::vector<int16_t> Blocks(uint16_t channels)
{
    std::vector<int16_t> v;
    for (int b = 0; b < 8; ++b)
        for (int i = 0; i < 32768; ++i)
            for (uint16_t c = 0; c < channels; ++c)
                v.push_back(int16_t((i % 2 ? -1 : 1) * (b + 1) * 3277 / (c + 1)));
    return v;
}

using WaveDrawing = EditFixture;

TEST_F(WaveDrawing, CoarseZoomDrawsTheCacheWithoutReadingAudio)
{
    TWaveFile doc;
    ASSERT_TRUE(doc.OpenFile(Wave16("b.wav", Blocks(1), 1)));
    // Nothing left to read: only the cache can give these strokes.
    std::filesystem::resize_file(doc.WorkFileName(), 0);
    RecordingCanvas canvas;
    const KRect rect{0, 0, 4, 101};
    doc.DrawWave(canvas, rect, doc.FrameCount(), 0, 100.0f, 0, rect);
    // 65536 frames a column; column k > 0 averages the entries of the span before it; the
    // last column is limited to the band.
    EXPECT_EQ(canvas.lines, Strokes({{40, 60}, {30, 70}, {10, 90}, {0, 101}}, 50));
}

TEST_F(WaveDrawing, WithoutACacheTheColumnsReadTheirOwnFrames)
{
    TWaveFile doc;
    doc.SetPeakCacheEnabled(false);
    ASSERT_TRUE(doc.OpenFile(Wave16("b.wav", Blocks(1), 1)));
    RecordingCanvas canvas;
    const KRect rect{0, 0, 8, 101};
    // Only columns 2 to 4 are inside the clip.
    doc.DrawWave(canvas, rect, doc.FrameCount(), 0, 100.0f, 0, KRect{2, 0, 5, 101});
    std::vector<Line> expect = Strokes({{0, 0}, {0, 0}, {20, 80}, {10, 90}, {0, 100}}, 50);
    expect.erase(expect.begin(), expect.begin() + 4);
    EXPECT_EQ(canvas.lines, expect);
}

TEST_F(WaveDrawing, StereoBandsAndAnOffsetThatPushesChannelTwoOut)
{
    TWaveFile doc;
    ASSERT_TRUE(doc.OpenFile(Wave16("s.wav", Blocks(2), 2)));
    const KRect rect{0, 0, 1, 100};
    RecordingCanvas both, first;
    // One column over the first block: channel 2 has half the swing of channel 1.
    doc.DrawWave(both, rect, 32768 * 2, 0, 100.0f, 0, rect);
    std::vector<Line> expect = Strokes({{15, 35}}, 25);
    for (const Line& l : Strokes({{70, 80}}, 75))
        expect.push_back(l);
    EXPECT_EQ(both.lines, expect);
    // Split at 60 + 50 lies below the rectangle: channel 1 alone, limited to its band.
    doc.DrawWave(first, rect, 32768 * 2, 0, 100.0f, 60, rect);
    EXPECT_EQ(first.lines, Strokes({{75, 95}}, 85));
}

TEST_F(WaveDrawing, CloseZoomIsALineThroughInterpolatedSamples)
{
    TWaveFile doc;
    ASSERT_TRUE(doc.OpenFile(Wave16("f.wav", {0, 32767, -32767, 16384}, 1)));
    RecordingCanvas canvas;
    const KRect rect{0, 0, 8, 101};
    doc.DrawWave(canvas, rect, 4, 0, 40.0f, 0, rect);
    // Half a frame a pixel; the last frame stays flat.
    const int32_t y[] = {50, 70, 90, 50, 10, 40, 70, 70};
    std::vector<Line> expect;
    TPoint at{0, 50};
    for (int32_t x = 0; x < 8; ++x) {
        expect.push_back({at, {x, y[x]}});
        at = {x, y[x]};
    }
    EXPECT_EQ(canvas.lines, expect);
}

TEST_F(WaveDrawing, NothingIsDrawnWhileAnUpdateIsOpen)
{
    TWaveFile doc;
    ASSERT_TRUE(doc.OpenFile(Wave16("f.wav", {0, 32767, -32767, 16384}, 1)));
    RecordingCanvas canvas;
    const KRect rect{0, 0, 8, 101};
    {
        files::UpdateBracket bracket(doc, true);
        doc.DrawWave(canvas, rect, 4, 0, 40.0f, 0, rect);
    }
    EXPECT_TRUE(canvas.lines.empty());
}

} // namespace

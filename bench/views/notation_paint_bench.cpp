// Painting a piano-roll clip of 10 000 notes. Aim: well under 16 ms a frame, so that
// scrolling stays smooth. Benchmarks link no Qt, so the canvas is a plain raster one that
// writes every filled pixel.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "song/event_list.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_master.h"
#include "views/view_port.h"

namespace {

class RasterCanvas final : public TCanvas {
public:
    RasterCanvas(int32_t w, int32_t h) : w_(w), h_(h), px_(size_t(w) * size_t(h)) {}
    void Rectangle(const KRect& r) override
    {
        Fill(r, Brush.Color);
        FrameRect(r);
    }
    void FillRect(const KRect& r) override { Fill(r, Brush.Color); }
    void FrameRect(const KRect& r) override
    {
        Fill({r.Left, r.Top, r.Right, r.Top + 1}, Pen.Color);
        Fill({r.Left, r.Bottom - 1, r.Right, r.Bottom}, Pen.Color);
        Fill({r.Left, r.Top, r.Left + 1, r.Bottom}, Pen.Color);
        Fill({r.Right - 1, r.Top, r.Right, r.Bottom}, Pen.Color);
    }
    void Ellipse(const KRect& r) override { Fill(r, Brush.Color); }
    void RoundRect(const KRect& r, int32_t, int32_t) override { Fill(r, Brush.Color); }
    void Polygon(std::span<const TPoint>) override {}
    void Polyline(std::span<const TPoint>) override {}
    void TextOut(int32_t, int32_t, const std::string&) override {}
    void TextRect(const KRect&, int32_t, int32_t, const std::string&) override {}
    int32_t DrawText(const std::string&, KRect&, uint32_t) override { return 0; }
    int32_t TextWidth(const std::string& t) override { return int32_t(t.size()) * 6; }
    int32_t TextHeight(const std::string&) override { return 12; }
    void Draw(int32_t, int32_t, const TBitmap&) override {}
    void StretchDraw(const KRect&, const TBitmap&) override {}
    TColor GetPixel(int32_t x, int32_t y) override
    {
        return Inside(x, y) ? px_[size_t(y) * size_t(w_) + size_t(x)] : clNone;
    }
    void SetPixel(int32_t x, int32_t y, TColor c) override
    {
        if (Inside(x, y)) px_[size_t(y) * size_t(w_) + size_t(x)] = c;
    }
    void SetClipRect(const KRect& r) override { clip_ = r; }
    void NoClip() override { clip_ = {}; }
    KRect ClipRect() const override { return clip_; }

protected:
    void DrawLine(TPoint a, TPoint b) override
    {
        if (a.Y == b.Y) Fill({std::min(a.X, b.X), a.Y, std::max(a.X, b.X), a.Y + 1}, Pen.Color);
        if (a.X == b.X) Fill({a.X, std::min(a.Y, b.Y), a.X + 1, std::max(a.Y, b.Y)}, Pen.Color);
    }

private:
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
    void Fill(KRect r, TColor c)
    {
        r.Left = std::max(r.Left, 0);
        r.Top = std::max(r.Top, 0);
        r.Right = std::min(r.Right, w_);
        r.Bottom = std::min(r.Bottom, h_);
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            std::fill(px_.begin() + y * w_ + r.Left, px_.begin() + y * w_ + std::max(r.Left, r.Right), c);
    }
    int32_t w_, h_;
    std::vector<TColor> px_;
    KRect clip_;
};

// Paints a clip of Count notes, 30 ticks apart, with the view's first tick at ScrollTick.
void PaintClip(benchmark::State& state, int32_t Count, int32_t ScrollTick)
{
    TSequencer seq;
    TTrackMaster master(seq);
    seq.MeterKeys()->EnsureFirstBar();
    auto* track = new TSequencerTrack(&seq.Tracks(), &seq);
    track->SetParent(&seq.Root());
    TPattern* p = master.Patterns().AddPattern(-1);
    p->BeginUpdate();
    for (int32_t i = 0; i < Count; ++i) {
        TEventRecord* e = NewEventRecord();
        e->Kind = song::kKindNoteOn;
        e->Time = i * 30;
        e->Data1 = 36 + i % 48;
        e->Data2 = 100;
        e->Duration = 60 + i % 200;
        p->Add(e);
    }
    p->EndUpdate();
    p->RebuildNoteOffs();
    TTrackClip* clip = track->AddClip();
    clip->SetPattern(p);
    if (clip->Id == 0) clip->SetId(NewClipId(seq.Root()));
    {
        TNotationView view;
        view.SetSequencer(&seq);
        view.SetClipNumber(clip->Id);
        view.Lane()->SetBounds(1600, 900);
        view.SetHorzZoom(0.2);
        view.VertScrollTo(40);
        view.HorzScrollTo(ScrollTick);
        RasterCanvas canvas(1600, 900);
        for (auto _ : state) {
            view.Lane()->Paint(canvas);
            benchmark::ClobberMemory();
        }
    }
    seq.ClearSongData();
}

void BM_PaintTenThousandNotes(benchmark::State& state) { PaintClip(state, 10000, 100000); }
BENCHMARK(BM_PaintTenThousandNotes)->Unit(benchmark::kMillisecond);

// The view near the end of a long clip: the paint must not cost the events before it.
void BM_PaintFarRightInALongClip(benchmark::State& state) { PaintClip(state, 200000, 200000 * 30 - 20000); }
BENCHMARK(BM_PaintFarRightInALongClip)->Unit(benchmark::kMillisecond);

} // namespace

// Painting a piano-roll clip of 10 000 notes. Aim: well under 16 ms a frame, so that
// scrolling stays smooth. Benchmarks link no Qt, so the canvas is a plain raster one that
// writes every filled pixel.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "../themes/software_canvas.h"
#include "song/event_list.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_master.h"
#include "views/view_port.h"

namespace {

// The shared bench canvas, writing the lines of the note bevels too.
class RasterCanvas final : public bench_themes::SoftwareCanvas {
public:
    using SoftwareCanvas::SoftwareCanvas;
    void FrameRect(const KRect& r) override
    {
        DrawLine({r.Left, r.Top}, {r.Right, r.Top});
        DrawLine({r.Left, r.Bottom - 1}, {r.Right, r.Bottom - 1});
        DrawLine({r.Left, r.Top}, {r.Left, r.Bottom});
        DrawLine({r.Right - 1, r.Top}, {r.Right - 1, r.Bottom});
    }

protected:
    void DrawLine(TPoint a, TPoint b) override
    {
        const TBrush brush = Brush;
        Brush = TBrush{Pen.Color};
        if (a.Y == b.Y) FillRect({std::min(a.X, b.X), a.Y, std::max(a.X, b.X), a.Y + 1});
        if (a.X == b.X) FillRect({a.X, std::min(a.Y, b.Y), a.X + 1, std::max(a.Y, b.Y)});
        Brush = brush;
    }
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
        e->Kind = fnd::kKindNoteOn;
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
        TBitmap target(1600, 900);
        RasterCanvas canvas(target);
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

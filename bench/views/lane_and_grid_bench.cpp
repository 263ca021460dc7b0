// Painting the controller lane and refreshing the event grid for a clip of 200 000
// controller events at full zoom-out. Aim: under 16 ms a paint or refresh.

#include <benchmark/benchmark.h>

#include <algorithm>

#include "../themes/software_canvas.h"
#include "song/event_list.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/tempo_list.h"
#include "song/track_master.h"
#include "views/controller_window.h"
#include "views/event_grid.h"

namespace {

// Times two views over one long synthetic clip. BigClip builds the song before the timed loops
// start, and each benchmark hands its view the sequencer and the clip's Id. The lane then paints
// through RasterCanvas, which turns vertical lines into filled pixels, while the grid rebuilds
// itself and gives the texts of its last rows.
constexpr int32_t kEvents = 200000;
constexpr int32_t kSpacing = 5;
constexpr int32_t kWidth = 1600;

class RasterCanvas final : public bench_themes::SoftwareCanvas {
public:
    using SoftwareCanvas::SoftwareCanvas;

protected:
    void DrawLine(TPoint a, TPoint b) override
    {
        // FillRect works with the brush, so the pen's colour is lent to it and the caller's brush
        // put back. Only vertical lines leave pixels; their lower end is left out.
        const TBrush brush = Brush;
        Brush = TBrush{Pen.Color};
        if (a.X == b.X) FillRect({a.X, std::min(a.Y, b.Y), a.X + 1, std::max(a.Y, b.Y)});
        Brush = brush;
    }
};

struct BigClip {
    TSequencer seq;
    // Holds a reference to seq, so it must stay declared after it.
    TTrackMaster master{seq};
    TTrackClip* clip = nullptr;
    BigClip()
    {
        seq.MeterKeys()->EnsureFirstBar();
        seq.TempoList().Normalize();
        seq.RebuildTempoMap();
        auto* track = new TSequencerTrack(&seq.Tracks(), &seq);
        track->SetParent(&seq.Root());
        TPattern* p = master.Patterns().AddPattern(-1);
        p->BeginUpdate();
        for (int32_t i = 0; i < kEvents; ++i) {
            TEventRecord* e = NewEventRecord();
            e->Kind = fnd::kKindControl;
            e->Time = i * kSpacing;
            // The lane must be set to this same controller number, or it has none of these events
            // to show.
            e->Data1 = 7;
            e->Data2 = i % 128;
            p->Add(e);
        }
        p->EndUpdate();
        clip = track->AddClip();
        clip->SetPattern(p);
        // Both views are given the clip by Id, so it must not stay 0.
        if (clip->Id == 0) clip->SetId(NewClipId(seq.Root()));
    }
    ~BigClip() { seq.ClearSongData(); }
};

void BM_PaintControllerLaneFullyZoomedOut(benchmark::State& state)
{
    BigClip song;
    {
        TControllerWindow lane;
        lane.SetSequencer(&song.seq);
        lane.SetClipId(song.clip->Id);
        lane.SetBounds(kWidth, 128);
        lane.SetControllerNumber(7);
        // 1600 / 1 000 000 ticks is 0.0016 pixels a tick, 125 events to a pixel column. Without
        // the cast the integer division would give 0.
        lane.SetHorzZoom(double(kWidth) / (kEvents * kSpacing));
        lane.SetVertPos(0);
        TBitmap target(kWidth, 128);
        RasterCanvas canvas(target);
        for (auto _ : state) {
            lane.Paint(canvas);
            benchmark::ClobberMemory();
        }
    }
}
BENCHMARK(BM_PaintControllerLaneFullyZoomedOut)->Unit(benchmark::kMillisecond);

// A refresh and the texts of one screen of rows, as the grid shows them.
void BM_RefreshEventGridOfALongClip(benchmark::State& state)
{
    BigClip song;
    {
        TSeqEventGrid grid;
        grid.SetSequencer(&song.seq);
        grid.SetClipId(song.clip->Id);
        constexpr int32_t kVisibleRows = 60;
        for (auto _ : state) {
            grid.Refresh();
            // Asks for rows 199 941 to 200 000, the far end of the clip.
            for (int32_t row = 1; row <= kVisibleRows; ++row)
                benchmark::DoNotOptimize(grid.RowTexts(kEvents - kVisibleRows + row));
        }
    }
}
BENCHMARK(BM_RefreshEventGridOfALongClip)->Unit(benchmark::kMillisecond);

} // namespace

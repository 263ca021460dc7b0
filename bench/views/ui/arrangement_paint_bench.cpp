/*
 * Times the arrangement painter on one large song at two zooms, drawing through Qt into a full HD
 * bitmap. BigSong is built once, on the first call of PaintAtZoom, and shared by both benchmarks.
 * Each run therefore sets its own zoom and bounds and updates the layout before the painter, which
 * reads that layout, is timed.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include <QtGui/QGuiApplication>

#include "foundation/event_record.h"
#include "platform/qt/qt_canvas.h"
#include "song/rack_interface.h"
#include "song/seq_theme.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_clip.h"
#include "song/track_master.h"
#include "views/arrangement_layout.h"
#include "views/arrangement_paint.h"

namespace {

QGuiApplication& App()
{
    // QGuiApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "arrangement_paint_bench";
    static char* argv[] = {name, nullptr};
    // Must come before the application is built; the final 0 keeps a platform already set in the
    // environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(argc, argv);
    return app;
}

class NoRack : public song::CardRack {
public:
    int32_t EntryCount() const override { return 0; }
    song::PluginHandle* Entry(int32_t) override { return nullptr; }
};

// 64 tracks of 156 or 157 clips, 100 events a clip (notes, controllers and bends): about
// 10,000 clips and 1,000,000 events.
struct BigSong {
    // The order of these members matters: each is built from references to earlier ones.
    NoRack rack;
    TSequencer seq{&rack};
    TTrackMaster master{seq};
    song::TSeqTheme theme;
    song::ArrangementLayout layout{master};
    song::ArrangementPainter painter{layout, theme};

    BigSong()
    {
        const int32_t q = seq.TicksPerQuarter();
        int32_t clips = 0;
        for (int32_t i = 0; i < 64; ++i) {
            auto* t = new TSequencerTrack(&seq.Tracks(), &seq);
            t->SetParent(&seq.Root());
            // 16 tracks of 157 and 48 of 156 make 2512 + 7488 = 10 000 clips.
            for (int32_t c = 0; c < (i < 16 ? 157 : 156) && clips < 10000; ++c, ++clips) {
                TPattern* p = master.Patterns().AddPattern(-1);
                for (int32_t n = 0; n < 100; ++n) {
                    TEventRecord* e = NewEventRecord();
                    // The bend test must come first, since n = 9 also passes n % 5 == 4. Of 100
                    // events, 10 are bends, 10 controllers and 80 notes.
                    e->Kind = n % 10 == 9 ? fnd::kKindPitchBend : n % 5 == 4 ? fnd::kKindControl : fnd::kKindNoteOn;
                    // 25 events a quarter: the last, n = 99, starts at 3.96 quarters, inside the
                    // clip's four.
                    e->Time = n * q / 25;
                    e->Data1 = 36 + n % 48;
                    e->Data2 = n * 37 % 128;
                    e->Duration = q / 8;
                    p->Add(e);
                }
                TTrackClip* clip = t->AddClip();
                clip->BeginUpdate();
                clip->SetPattern(p);
                clip->SetPosition(c * 4 * q);
                clip->SetDuration(4 * q);
                clip->EndUpdate();
            }
        }
        int32_t counter = 1;
        master.NumberTracks(counter);
        master.View.VertZoom = 10;
        layout.ReadView();
    }
};

void PaintAtZoom(benchmark::State& state, int32_t zoom)
{
    // Called before the song is built, so that the application is also destroyed after it.
    App();
    static auto song = std::make_unique<BigSong>();
    TBitmap image(1920, 1080);
    plat::qt::QtCanvas canvas(image);
    song->layout.SetHorzZoom(zoom);
    song->layout.SetBounds({0, 0, 1920, 1080});
    song->layout.UpdateLayout();
    for (auto _ : state) {
        song->painter.Paint(canvas);
        benchmark::ClobberMemory();
    }
}

void BM_PaintFullyZoomedOut(benchmark::State& state) { PaintAtZoom(state, song::kMaxHorzZoom); }
void BM_PaintAtDefaultZoom(benchmark::State& state) { PaintAtZoom(state, 256); }

} // namespace

BENCHMARK(BM_PaintFullyZoomedOut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintAtDefaultZoom)->Unit(benchmark::kMillisecond);

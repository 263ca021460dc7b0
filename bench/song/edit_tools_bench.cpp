/*
 * Times edits of a million-note song beside the costs they are made of. The benchmarks share one
 * BigSong, built at the first call of Song() and changed in place, so the edits of one are what
 * the next one sees. Transpose and Quantize go through RunEventTool, while PassOnly calls
 * ApplyEventEdit without it. SongImage and PlainCopy leave the song as it is and give the price of
 * a save and of a bare copy.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "song/edit_tools.h"
#include "song/rack_interface.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_master.h"

namespace {

constexpr int32_t kTracks = 4, kClipsPerTrack = 250, kNotesPerClip = 1000; // 1,000,000 notes
constexpr int32_t kClipLength = kNotesPerClip * 16;

// A rack without entries, enough to build the sequencer with no plugin behind it.
class NoRack : public song::CardRack {
public:
    int32_t EntryCount() const override { return 0; }
    song::PluginHandle* Entry(int32_t) override { return nullptr; }
};

// A million selected notes, 16 ticks apart and off the grid, the loop over all of them.
struct BigSong {
    // The declaration order matters: the sequencer takes the rack, the master the sequencer, and
    // the tools both of these, so each must be built before its users and destroyed after them.
    NoRack rack;
    TSequencer seq{&rack};
    TTrackMaster master{seq};
    song::EditTools tools{seq, master};

    BigSong()
    {
        for (int32_t i = 0; i < kTracks; ++i) {
            auto* t = new TSequencerTrack(&seq.Tracks(), &seq);
            t->SetParent(&seq.Root());
            t->ResolveOutput();
            for (int32_t c = 0; c < kClipsPerTrack; ++c) {
                TPattern* p = master.Patterns().AddPattern(-1);
                p->BeginUpdate();
                for (int32_t n = 0; n < kNotesPerClip; ++n) {
                    TEventRecord* e = NewEventRecord();
                    e->Kind = fnd::kKindNoteOn;
                    // Times run 3, 19, 35 and so on, never a multiple of 16; the last note of a
                    // clip starts at 15987 and ends at 15999, inside the clip's 16000 ticks.
                    e->Time = n * 16 + 3;
                    e->Data1 = 40 + n % 24;
                    e->Data2 = 100;
                    e->Duration = 12;
                    p->Add(e);
                }
                p->NotesChanged();
                p->EndUpdate();
                TTrackClip* clip = t->AddClip();
                clip->SetPattern(p);
                // Clips lie end to end: the last of a track starts at 249 * 16000 = 3984000 and
                // ends at 4000000, the loop end set below.
                clip->SetPosition(c * kClipLength);
                clip->SetSelected(true);
            }
        }
        seq.LoopStart = 0;
        seq.LoopEnd = kClipsPerTrack * kClipLength;
        InitLimiterCriteria(0, tools.Criteria);
        seq.QuantizeSettings.QuantizeLengths = false;
    }
    ~BigSong() { seq.ClearSongData(); }
};

BigSong& Song()
{
    static BigSong song;
    return song;
}

// The floor: every event record of every pattern copied once.
void PlainCopy(benchmark::State& state)
{
    BigSong& s = Song();
    std::vector<TEventRecord> copy;
    for (auto _ : state) {
        // Keeps the capacity, so from the second iteration on the copying is timed without the
        // vector's growth.
        copy.clear();
        TPatternList& patterns = s.master.Patterns();
        for (int32_t i = 0; i < patterns.Count(); ++i) {
            const TPattern& p = *patterns.GetPattern(i);
            for (int32_t k = 0; k < p.Count(); ++k)
                copy.push_back(*p.Event(k));
        }
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(PlainCopy)->Unit(benchmark::kMillisecond);

// One tool run with its undo record; transpose alternates up and down so the song stays put.
void Transpose(benchmark::State& state)
{
    BigSong& s = Song();
    int32_t sign = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.tools.RunEventTool("Transpose", 19, false, s.tools.Criteria, sign, 4));
        sign = -sign;
    }
}
BENCHMARK(Transpose)->Unit(benchmark::kMillisecond);

void Quantize(benchmark::State& state)
{
    BigSong& s = Song();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.tools.RunEventTool("Quantize", 24, false, s.tools.Criteria, 0, 8));
}
BENCHMARK(Quantize)->Unit(benchmark::kMillisecond);

} // namespace

namespace {
// The whole song's image, as each undo record writes it twice.
void SongImage(benchmark::State& state)
{
    BigSong& s = Song();
    for (auto _ : state) {
        TMemoryStream m;
        s.master.SaveToStream(m);
        benchmark::DoNotOptimize(m.Size());
    }
}
BENCHMARK(SongImage)->Unit(benchmark::kMillisecond);

void PassOnly(benchmark::State& state)
{
    BigSong& s = Song();
    int32_t sign = 1;
    for (auto _ : state) {
        // Passes the same sign and amount as Transpose, so the gap between the two times shows
        // what RunEventTool adds around the pass, its undo record included.
        benchmark::DoNotOptimize(s.tools.ApplyEventEdit(0, s.seq.LoopEnd, false, s.tools.Criteria, sign, 4));
        sign = -sign;
        TSequencerTracks& tracks = s.seq.Tracks();
        for (int32_t i = 0; i < tracks.Count(); ++i)
            tracks.GetTrack(i)->Clips.ClearClipMarks();
    }
}
BENCHMARK(PassOnly)->Unit(benchmark::kMillisecond);
} // namespace

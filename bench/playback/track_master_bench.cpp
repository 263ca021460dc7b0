// The track master's dispatch of a song to a rack card through the port a session's play clock
// lends the sequencer, one 1 ms block at a time; no peer. The events are checked to arrive first.
#include <benchmark/benchmark.h>

#include <string>

#include "playback/midi_output.h"

#include "song/rack_interface.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_master.h"

namespace {

class CountingCard : public song::SongCard {
public:
    int32_t RackNumber() const override { return 1; }
    std::string DisplayName() const override { return "Synth"; }
    std::string LibraryName() const override { return "Bench"; }
    void ReceiveConnectedMidi(const TCardMidiEvent&) override { ++events; }
    void ReceiveConnectedMidiData(const TCardMidiEvent&, const uint8_t*, size_t) override { ++events; }
    void CardAllNotesOff(int32_t) override {}
    void LockCard() override {}
    void UnlockCard() override {}
    int64_t events = 0;
};

class OneCardRack : public song::CardRack {
public:
    int32_t EntryCount() const override { return 1; }
    song::PluginHandle* Entry(int32_t) override { return &handle; }
    CountingCard card;
    song::PluginHandle handle = &card;
};

// A song of synth tracks, each with clips of a note every 15 ticks (dense) or one clip far
// ahead (nothing due), played one 1 ms block at a time at 480 ticks a second.
void PlaySong(benchmark::State& state, bool dense)
{
    OneCardRack rack;
    TSequencer seq(&rack);
    TTrackMaster master(seq);
    const int32_t tracks = int32_t(state.range(0));
    for (int32_t i = 0; i < tracks; ++i) {
        auto* t = new TSequencerTrack(&seq.Tracks(), &seq);
        t->SetParent(&seq.Root());
        t->TrackType = ttSynth;
        t->Port = 1;
        t->MIDIChannel = int16_t(i % 16);
        t->ResolveOutput();
        for (int32_t c = 0; c < (dense ? 64 : 1); ++c) {
            TPattern* p = master.Patterns().AddPattern(-1);
            for (int32_t n = 0; n < 32; ++n) {
                TEventRecord* e = NewEventRecord();
                e->Kind = fnd::kKindNoteOn;
                e->Time = n * 15;
                e->Data1 = 40 + n % 24;
                e->Data2 = 100;
                e->Duration = 12;
                p->Add(e);
            }
            p->RebuildNoteOffs();
            TTrackClip* clip = t->AddClip();
            clip->SetPattern(p);
            clip->SetPosition(dense ? c * 480 : 100000000);
        }
    }
    song::TrackOutput output;
    seq.SetPlayback(&output);
    // The first clip of each track (ticks below 480), before timing: every note-on and note-off of a
    // dense song arrives, none of a song with nothing due.
    master.ResetAtPosition();
    for (int32_t ms = 1; ms < 960; ++ms) {
        seq.PlayTick = seq.MidiOutTick = ms / 2;
        master.PlayBlock();
    }
    if (rack.card.events != (dense ? int64_t(tracks) * 32 * 2 : 0))
        return state.SkipWithError(("the song's events do not reach the card: " + std::to_string(rack.card.events)).c_str());
    seq.PlayTick = seq.MidiOutTick = 0;
    master.ResetAtPosition();
    int32_t ms = 0;
    for (auto _ : state) {
        seq.PlayTick = seq.MidiOutTick = ++ms / 2;
        master.PlayBlock();
        if (seq.PlayTick >= 30000) {
            seq.PlayTick = seq.MidiOutTick = ms = 0;
            state.PauseTiming();
            master.ResetAtPosition();
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(rack.card.events);
    state.counters["events"] = double(rack.card.events);
}

void BM_PlayBlockDense(benchmark::State& state) { PlaySong(state, true); }
void BM_PlayBlockNothingDue(benchmark::State& state) { PlaySong(state, false); }

BENCHMARK(BM_PlayBlockDense)->Arg(16)->Arg(64)->Arg(128);
BENCHMARK(BM_PlayBlockNothingDue)->Arg(16)->Arg(128);

} // namespace

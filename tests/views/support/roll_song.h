#pragma once

// A song with one synth track and one clip shown in a piano-roll view port, with helpers that
// drive the note window with mouse records at ticks and keys.

#include <initializer_list>
#include <vector>

#include "../../song/support/fake_rack.h"
#include "../../song/support/song_fixtures.h"
#include "foundation/streams.h"
#include "song/event_list.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_master.h"
#include "song/track_tree.h"
#include "views/view_port.h"

namespace views_test {

// A sequencer whose song end a test can set.
class EndSequencer : public TSequencer {
public:
    using TSequencer::TSequencer;
    int32_t MaxTick() const override { return End; }
    int32_t End = song::kMaxTick;
};

struct Note {
    int32_t time, key, length;
    friend bool operator==(const Note&, const Note&) = default;
};

inline TEventRecord* MakeNote(int32_t time, int32_t key, int32_t length, int32_t velocity = 100)
{
    return song_test::Ev(fnd::kKindNoteOn, time, key, velocity, length);
}

// The song: one synth track on a capture card with one clip at tick 0.
struct ClipSong {
    song_test::FakeRack rack;
    EndSequencer seq{&rack};
    TTrackMaster master{seq};
    song_test::CaptureCard* card = rack.Add(1);
    TSequencerTrack* track = nullptr;
    TTrackClip* clip = nullptr;

    explicit ClipSong(std::initializer_list<Note> notes = {}, bool audio = false)
    {
        seq.MeterKeys()->EnsureFirstBar();
        seq.SnapTicks = 120;
        master.DrawNoteLength = 120;
        master.DrawNoteVelocity = 90;
        track = new TSequencerTrack(&seq.Tracks(), &seq);
        track->SetParent(&seq.Root());
        track->TrackType = ttSynth;
        track->Port = 1;
        track->ResolveOutput();
        TPattern* p = audio ? master.Patterns().AddAudioPattern() : master.Patterns().AddPattern(-1);
        for (const Note& n : notes)
            p->Add(MakeNote(n.time, n.key, n.length));
        p->RebuildNoteOffs();
        clip = track->AddClip();
        clip->BeginUpdate();
        clip->SetPattern(p);
        clip->SetPosition(0);
        clip->EndUpdate();
        if (clip->Id == 0) clip->SetId(NewClipId(seq.Root()));
        seq.LoopStart = 0;
        seq.LoopEnd = 1;
    }
    ~ClipSong() { seq.ClearSongData(); }

    TPattern& list() { return *clip->Pattern(); }
    std::vector<Note> Notes()
    {
        std::vector<Note> out;
        for (int32_t i = 0; i < list().Count(); ++i)
            if (list().Event(i)->Kind == fnd::kKindNoteOn)
                out.push_back({list().Event(i)->Time, list().Event(i)->Data1, list().Event(i)->Duration});
        return out;
    }
};

// The song shown in a piano-roll view port of 1000 x 1000 pixels, key 127 at the top.
struct RollSong : ClipSong {
    TNotationView view;
    TNotationWindow& roll = *view.NoteWindow();

    explicit RollSong(std::initializer_list<Note> notes = {}, bool audio = false) : ClipSong(notes, audio)
    {
        view.SetSequencer(&seq);
        view.SetClipNumber(clip->Id);
        roll.SetBounds(1000, 1000);
        view.VertScrollTo(0);
    }

    // Client point of a tick and key (middle of the row).
    int32_t X(int32_t tick) const { return int32_t((tick - roll.FirstTick) * roll.PixelsPerTick); }
    int32_t Y(int32_t key) const { return int32_t((roll.TopKey - key) * roll.KeyHeight + roll.KeyHeight / 2); }
    void Down(int32_t tick, int32_t key, uint8_t shift = 0, uint8_t button = views::kLeft)
    {
        roll.MouseMove({X(tick), Y(key), button, shift});
        roll.MouseDown({X(tick), Y(key), button, shift});
    }
    void Move(int32_t tick, int32_t key, uint8_t shift = 0) { roll.MouseMove({X(tick), Y(key), views::kLeft, shift}); }
    void Up(int32_t tick, int32_t key, uint8_t button = views::kLeft) { roll.MouseUp({X(tick), Y(key), button, 0}); }
    std::vector<uint8_t> EvtS()
    {
        TMemoryStream m;
        list().WriteEvents(m);
        const uint8_t* b = m.Memory();
        return {b, b + m.Size()};
    }
    std::string LastCaption()
    {
        TUndoManager& u = master.UndoManager();
        return u.Current >= 0 ? u.Items(u.Current)->Caption : "";
    }
};

} // namespace views_test

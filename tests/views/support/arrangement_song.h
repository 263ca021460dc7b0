/*
 * Builds a fixed song together with the layout and painter that show it, so that tests can rely on
 * known positions, heights and colours. The constructor fills the song first, then the view
 * settings, and lets the layout read them last. Clip adds further clips, and FlatTheme swaps the
 * colours for ones that a pixel check can tell apart.
 */
#pragma once

// A small hand-built song for the arrangement view: three tracks and a folder, MIDI clips with
// notes, a controller and a bend, two markers and a loop.

#include "../../song/support/song_fixtures.h"
#include "../../song/support/song_setup.h"
#include "foundation/event_record.h"
#include "song/markers.h"
#include "song/seq_theme.h"
#include "song/track_clip.h"
#include "song/track_master.h"
#include "views/arrangement_layout.h"
#include "views/arrangement_paint.h"

namespace song_test {

struct ArrangementSong {
    // Members are built in this order: the master needs the sequencer, the layout needs the
    // master, and the painter needs the layout and theme. Moving one up would hand it an object
    // not yet constructed.
    SongSetup song;
    TTrackMaster master{song.seq};
    song::TSeqTheme theme;
    song::ArrangementLayout layout{master};
    song::ArrangementPainter painter{layout, theme};
    TSequencerTrack* tracks[3] = {};
    TTrackFolder* folder = nullptr;
    TTrackClip* noteClip = nullptr;
    TTrackClip* controlClip = nullptr;
    int32_t tpqn = song.seq.TicksPerQuarter();

    ArrangementSong()
    {
        for (auto*& t : tracks)
            t = song.AddTrack();
        folder = new TTrackFolder(&song.seq.Tracks(), &song.seq);
        folder->SetParent(&song.seq.Root());
        folder->Name = "Strings";
        tracks[0]->Name = "Lead";
        tracks[0]->Volume = 127;
        int32_t counter = 1;
        master.NumberTracks(counter);
        // The clip covers beats 4 to 12 of the song. Its notes sit at keys 127 and -24, the top
        // and bottom rows of the note window.
        noteClip = Clip(tracks[0], 4 * tpqn, 8 * tpqn,
                        {Ev(fnd::kKindNoteOn, 0, 127, 100, tpqn), Ev(fnd::kKindNoteOn, 2 * tpqn, -24, 100, tpqn)});
        controlClip = Clip(tracks[1], 8 * tpqn, 4 * tpqn,
                           {Ev(fnd::kKindControl, tpqn, 7, 127), Ev(fnd::kKindPitchBend, 2 * tpqn, 0, 0)});
        AddMarker(16 * tpqn, "Verse", song.seq.Markers());
        // Added after the later marker on purpose of order: the two do not arrive sorted by time.
        AddMarker(tpqn / 2, "Intro", song.seq.Markers());
        master.SetLoopRange(0, 16 * tpqn);
        master.View.VertZoom = 100;
        for (auto* t : tracks)
            t->Height = 60;
        // Comes last, because the zoom and track heights set above have to be in place when the
        // layout reads the view.
        layout.ReadView();
    }

    TTrackClip* Clip(TSequencerTrack* track, int32_t position, int32_t duration,
                     std::initializer_list<TEventRecord*> events)
    {
        TPattern* p = master.Patterns().AddPattern(-1);
        for (TEventRecord* e : events)
            p->Add(e);
        p->RebuildNoteOffs();
        TTrackClip* c = track->AddClip();
        c->BeginUpdate();
        c->SetPattern(p);
        c->SetPosition(position);
        c->SetDuration(duration);
        c->EndUpdate();
        return c;
    }

    // A flat theme with one colour per area, so that areas are told apart by colour.
    void FlatTheme()
    {
        song::ThemeFields f = theme.Fields();
        // Gradients are off so that an area has one colour to compare with.
        f.GradientsOn = 0;
        f.TrackBackground = RGB(200, 200, 200);
        f.AlternateBy = -40;
        f.ClipBackground = RGB(0, 0, 200);
        f.ClipEvents = RGB(255, 255, 0);
        f.VolumeBackground = RGB(10, 10, 10);
        f.VolumeForeground = RGB(250, 0, 250);
        f.TimelineBackground = RGB(100, 150, 100);
        f.ClipTopLeft = f.ClipBottomRight = RGB(1, 1, 1);
        theme.Assign(f);
    }
};

} // namespace song_test

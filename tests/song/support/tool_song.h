#pragma once

// A song for the edit tools: two tracks at TPQN 120, 4/4 then 3/4 from bar 3 (tick 960), key
// C; track A's clip at 0, track B's at 480, both selected; the loop 0..1920. With helpers to
// add events and read what the tools left.

#include <algorithm>
#include <tuple>
#include <vector>

#include "foundation/event_record.h"
#include "foundation/limiter_criteria.h"
#include "foundation/stream_helpers.h"
#include "song/edit_tools.h"
#include "song/meter_keys.h"
#include "song/sequencer_track.h"
#include "song/track_clip.h"
#include "song/track_master.h"
#include "meter_segments.h"
#include "song_fixtures.h"
#include "song_setup.h"

namespace song_test {

using Kind = fnd::EventKind;

// What a tool leaves of an event: kind, absolute time, data 1, data 2, duration, channel.
using Seen = std::tuple<int, int32_t, int32_t, int32_t, int32_t, int>;

struct ToolSong {
    SongSetup song;
    TTrackMaster master{song.seq};
    song::EditTools tools{song.seq, master};
    TSequencerTrack* a;
    TSequencerTrack* b;
    TTrackClip* clipA;
    TTrackClip* clipB;

    ToolSong()
    {
        song.seq.SetTicksPerQuarter(120);
        TMeterKeys& keys = *song.seq.MeterKeys();
        SetMeterSegments(keys, {{1, 4}, {3, 3}});
        a = song.AddTrack(ttMidi, 1, 0);
        b = song.AddTrack(ttMidi, 1, 1);
        clipA = Clip(a, 0);
        clipB = Clip(b, 480);
        master.SetLoopRange(0, 1920);
        song.seq.LoopStart = 0;
        song.seq.LoopEnd = 1920;
        tools.SetSeed(7);
        InitLimiterCriteria(0, tools.Criteria);
    }
    ~ToolSong() { song.seq.ClearSongData(); }

    TTrackClip* Clip(TSequencerTrack* track, int32_t position)
    {
        TPattern* p = master.Patterns().AddPattern(-1);
        TTrackClip* c = track->AddClip();
        c->BeginUpdate();
        c->SetPattern(p);
        c->SetPosition(position);
        c->SetDuration(4000);
        c->EndUpdate();
        c->SetSelected(true);
        return c;
    }
    void Add(TTrackClip* clip, std::initializer_list<TEventRecord*> events)
    {
        TPattern* p = clip->Pattern();
        p->BeginUpdate();
        for (TEventRecord* e : events)
            p->Add(e);
        p->NotesChanged();
        p->EndUpdate();
    }
    // The events of every clip, note-offs left out, in a fixed order.
    std::vector<Seen> Events()
    {
        std::vector<Seen> out;
        for (int32_t i = 0; i < song.seq.Tracks().Count(); ++i) {
            TSequencerTrack* t = song.seq.Tracks().GetTrack(i);
            for (int32_t j = 0; j < t->Clips.Count(); ++j) {
                TTrackClip* c = t->Clips.GetClip(j);
                for (int32_t k = 0; c->Pattern() && k < c->Pattern()->Count(); ++k) {
                    const TEventRecord* e = c->Pattern()->Event(k);
                    if (e->Kind == Kind::kKindNoteOff) continue;
                    out.emplace_back(e->Kind, c->Position() + e->Time, e->Data1, e->Data2, e->Duration, e->Channel);
                }
            }
        }
        std::sort(out.begin(), out.end(), [](const Seen& x, const Seen& y) {
            return std::tie(std::get<1>(x), x) < std::tie(std::get<1>(y), y);
        });
        return out;
    }
    std::vector<uint8_t> Patterns()
    {
        TMemoryStream m;
        master.Patterns().SaveToStream(m);
        return m.Bytes();
    }
    bool Run(int32_t operation, int32_t value, bool inKey = false)
    {
        return tools.RunEventTool("Tool", 18, inKey, tools.Criteria, value, operation);
    }
};

inline TEventRecord* Note(int32_t time, int32_t pitch, int32_t velocity = 100, int32_t duration = 10,
                          int16_t channel = 0)
{
    return Ev(Kind::kKindNoteOn, time, pitch, velocity, duration, channel);
}

inline Seen N(int32_t t, int32_t pitch, int32_t velocity = 100, int32_t duration = 10, int channel = 0)
{
    return {Kind::kKindNoteOn, t, pitch, velocity, duration, channel};
}

// The first event of the kind in the clip's pattern; null when none.
inline TEventRecord* FirstOfKind(TTrackClip& clip, uint8_t kind)
{
    TPattern* p = clip.Pattern();
    for (int32_t k = 0; p && k < p->Count(); ++k)
        if (p->Event(k)->Kind == kind) return p->Event(k);
    return nullptr;
}

} // namespace song_test

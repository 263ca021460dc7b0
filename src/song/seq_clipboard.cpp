/*
 * Copies, cuts and pastes a tick range of the song through one binary stream, which the clipboard
 * file stores as it is. The copy side writes a header, the patterns, the clip placements and then
 * optional tempo, meter key and marker chunks; the reader takes them in exactly that order, so a
 * format change must touch both. Clips refer to patterns by id, which lets several share one
 * record. A paste parses the whole stream into memory first, then adds patterns, clips and extras
 * once per repetition. Both directions open their undo step lazily, just before the first change
 * to the song.
 */
#include "song/seq_clipboard.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/event_record.h"
#include "foundation/folders.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "foundation/undo_manager.h"
#include "platform/atomic_file.h"
#include "platform/user_interface.h"
#include "song/audio_pattern.h"
#include "song/chunk_fields.h"
#include "song/clip_merge.h"
#include "song/clip_operations.h"
#include "song/event_record.h"
#include "song/markers.h"
#include "song/meter_keys.h"
#include "song/pattern.h"
#include "song/seq_waves.h"
#include "song/sequencer.h"
#include "song/sequencer_link.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/snap_codes.h"
#include "song/song_hooks.h"
#include "song/tempo_list.h"
#include "song/track_clip.h"
#include "song/track_master.h"

namespace song {

namespace {

// The smallest compact event record and clip record: bounds for the counts a stream claims.
constexpr int64_t kMinEventBytes = 8;
// Five 32-bit fields: track, pattern id, position, start offset and duration.
constexpr int64_t kClipRecordBytes = 20;
// Id (4), kind byte (1) and event count (4); the pattern's own data comes on top, so this is a
// lower bound.
constexpr int64_t kMinPatternBytes = 9;

// A missing filter, or a filter without a predicate, lets the event through.
bool Passes(const ClipboardFilter* filter, const TEventRecord& e)
{
    return !filter || !filter->Passes || filter->Passes(e);
}

// The undo record opened before the first change and completed at the end. A paste's images
// hold the audio pool's list before the tree, as it may add to the pool.
class LazyUndo {
public:
    LazyUndo(TTrackMaster& master, std::string caption, short kind)
        : master_(master), caption_(std::move(caption)), kind_(kind)
    {
    }
    // Takes the redo image after the changes. The callers declare this object before their
    // ListUpdate guards, so the guards are destroyed first and the image is written once their
    // updates have ended.
    ~LazyUndo()
    {
        if (step_ && kind_ == kUndoPaste) WritePoolImage(*step_->RedoStream);
        master_.EndUndo(std::move(step_));
    }
    LazyUndo(const LazyUndo&) = delete;
    LazyUndo& operator=(const LazyUndo&) = delete;
    void Open()
    {
        // Later calls do nothing, so the undo image stays the state before the first change.
        if (step_) return;
        step_ = master_.BeginUndo(caption_, kind_);
        if (kind_ == kUndoPaste) WritePoolImage(*step_->UndoStream);
    }

private:
    // Used for both the undo and the redo image, which keeps their layouts alike. Without an audio
    // pool no id list is written and the tree comes first.
    void WritePoolImage(TStream& s)
    {
        if (const TSeqWaves* pool = master_.Sequencer().AudioPool()) pool->WriteIdList(s);
        master_.SaveToStream(s);
    }

    TTrackMaster& master_;
    std::string caption_;
    short kind_;
    std::unique_ptr<TundoRedo> step_;
};

// a - b kept inside the tick range: ranges at its ends would overflow.
int32_t TickDifference(int64_t a, int64_t b) { return TickSum(a, -b); }

// A clip of the same pattern and position that shows the pattern from the tick on; the clip
// itself ends at cutStart.
void SplitAround(TSequencerTrack& track, TTrackClip& clip, int32_t cutStart, int32_t cutEnd)
{
    // Read before the clip is shortened below, as the tail must keep the old end.
    const int32_t end = clip.End;
    auto* tail = new TTrackClip(&track);
    {
        ListUpdate u(*tail);
        tail->SetPatternId(clip.PatternId);
        tail->SetPosition(clip.Position());
        // The tail keeps the clip's position and hides more of the pattern, so its events stay at
        // their song times. With a clip at 0 to 1920 and a cut from 480 to 960, the tail gets
        // offset 960 and duration 960, and the clip is left with duration 480.
        tail->SetStartOffset(TickDifference(cutEnd, clip.Position()));
        // A clip without a positive duration has no fixed length to divide, so its tail gets -1.
        tail->SetDuration(clip.Duration() > 0 ? TickDifference(end, cutEnd) : -1);
    }
    track.Clips.AddUnique(tail);
    clip.SetDuration(TickDifference(cutStart, clip.Start));
}

// Cuts the range out of a clip the way a cut or an overwrite does. True when the clip went.
bool CutClip(TSequencerTrack& track, int32_t i, int32_t start, int32_t end)
{
    TTrackClip& clip = *track.Clips.GetClip(i);
    // A clip wholly inside the range leaves a null slot instead of closing the gap, so a caller
    // looping by index skips nothing. The caller must pack the list afterwards.
    if (clip.Start >= start && clip.ContentEnd <= end) {
        track.Clips.SetClip(i, nullptr);
        delete &clip;
        return true;
    }
    // Taken only after the case that deletes the clip, as a guard must not outlive the object it
    // refers to.
    ListUpdate u(clip);
    if (clip.Start < start && clip.ContentEnd < end) {
        clip.SetDuration(TickDifference(start, clip.Start));
    } else if (clip.Start < start) {
        SplitAround(track, clip, start, end);
    } else {
        // End and duration are read before the new start offset can change them.
        const int32_t clipEnd = clip.End;
        const bool hadDuration = clip.Duration() > 0;
        // The head is hidden by the offset and the position stays, so the remaining events do not
        // move. A clip at position 0 showing 480 to 1920, cut from 0 to 960, ends with offset 960
        // and duration 960.
        clip.SetStartOffset(TickDifference(end, clip.Position()));
        if (hadDuration) clip.SetDuration(TickDifference(clipEnd, end));
    }
    return false;
}

// Writes one pattern with the events that pass the filter and, on a cut, removes those of them
// that lie in the range. Song times are taken through the given clip's position.
void WritePatternRecord(TStream& s, TTrackMaster& master, const TTrackClip& clip, const CopyOptions& o, LazyUndo& undo)
{
    TPattern& p = *clip.Pattern();
    WriteInt32(s, p.Id);
    const bool audio = p.IsAudioPattern();
    WriteByte(s, audio ? 1 : 0);
    if (audio) {
        const int32_t poolId = p.AudioFileId();
        WriteInt32(s, poolId);
        const TSeqWaves* pool = master.Sequencer().AudioPool();
        const TSeqWave* wave = pool && poolId >= 0 ? pool->FindById(poolId) : nullptr;
        // The file name goes along with the id, as the reader looks the file up by name first and
        // falls back on the id. An unknown file is written as an empty name.
        WriteLongStr(s, wave ? wave->FileName() : std::string());
    }
    const uint8_t streams = p.StreamEvents;
    // Switched off while the pattern saves itself, because the filtered events follow as their own
    // counted list. The reader loads with the same setting.
    p.StreamEvents = 0;
    p.SaveToStream(s);
    p.StreamEvents = streams;
    const int64_t countAt = s.Position();
    WriteInt32(s, 0);
    int32_t written = 0;
    std::vector<TEventRecord*> gone;
    for (int32_t i = 0; i < p.Count(); ++i) {
        TEventRecord* e = p.Event(i);
        if (!e || !Passes(o.Filter, *e)) continue;
        WriteEventRecord(s, *e);
        ++written;
        const int64_t t = int64_t(e->Time) + clip.Position();
        // Both ends count: with the clip at 960, an event at pattern time 480 has song time 1440
        // and goes even if the range starts or ends there. Deletion waits until the record is
        // written, so the undo image still holds the events.
        if (o.DeleteEvents && t >= o.Start && t <= o.End) gone.push_back(e);
    }
    PatchCount(s, countAt, written);
    // A plain copy, or a cut that meets no event, leaves here without opening an undo step.
    if (gone.empty()) return;
    undo.Open();
    ListUpdate u(p);
    for (int32_t i = 0; i < p.Count(); ++i)
        if (std::find(gone.begin(), gone.end(), p.Event(i)) != gone.end()) {
            TEventRecord* e = p.Event(i);
            // Slots are emptied first and packed after the loop, which keeps the indices steady
            // while it runs.
            p.Put(i, nullptr);
            DisposeEventRecord(e);
        }
    p.Pack();
    p.NotesChanged();
}

// Moves the events of the pattern at song time from on earlier by amount (not below 0).
void PullEvents(TTrackClip& clip, int32_t from, int32_t amount)
{
    TPattern& p = *clip.Pattern();
    ListUpdate u(p);
    for (int32_t i = 0; i < p.Count(); ++i) {
        TEventRecord* e = p.Event(i);
        // The sum is made in 64 bits so that a late clip cannot overflow it. With an amount of
        // 480, time 1000 becomes 520 and time 300 becomes 0.
        if (e && int64_t(e->Time) + clip.Position() >= from) e->Time = std::max(0, e->Time - amount);
    }
    p.Changed();
    p.NotesChanged();
}

// Closes the gap on the selected tracks. Clips behind it move, a clip reaching across it has its
// events pulled earlier, and one starting inside it needs both. The flags are indexed by track, so
// the vector must have an entry for each track.
void DeleteSpace(TSequencerTracks& tracks, const std::vector<bool>& selected, int32_t start, int32_t end)
{
    const int32_t length = TickDifference(end, start);
    for (int32_t t = 0; t < tracks.Count(); ++t) {
        if (!selected[size_t(t)]) continue;
        TSequencerTrack& track = *tracks.GetTrack(t);
        ListUpdate tu(track);
        for (int32_t i = 0; i < track.Clips.Count(); ++i) {
            TTrackClip* clip = track.Clips.GetClip(i);
            // Clips that end before the gap keep their place.
            if (!clip || !clip->Pattern() || clip->ContentEnd < start) continue;
            ListUpdate u(*clip);
            if (clip->Start >= end) {
                // The start moves by the whole gap; the pattern's time 0 may fall before the song's,
                // as a clip that shows a pattern from an offset allows.
                clip->SetPosition(clip->Position() - length);
            } else if (clip->Start < start && clip->ContentEnd > end) {
                PullEvents(*clip, start, length);
            } else if (clip->Start >= start) {
                // The events close the part of the gap inside the clip, the clip's move closes the
                // rest. For a gap from 960 to 1920 and a clip starting at 1200, events come 720
                // earlier and the clip 240, so an event at 2000 ends at 1040, the full 960
                // earlier.
                const int32_t s = clip->Start;
                PullEvents(*clip, s, end - s);
                clip->SetPosition(clip->Position() - (s - start));
            }
        }
    }
}

// ---- reading ----

struct PatternRecord {
    // The id that the clip records refer to. It stays as read even when the paste gives the
    // pattern itself a new one.
    int32_t Id = -1;
    std::unique_ptr<TPattern> Pattern;
};

// Track counts from the first copied track, which is 0. The tick fields are in the clipboard's
// resolution until the paste converts them.
struct ClipRecord {
    int32_t Track, PatternId, Position, StartOffset, Duration;
};

// The parsed stream, which owns its patterns until the paste hands them to the song. Pattern
// events are already in the song's resolution, everything else is still in Tpqn. A null Tempo,
// MeterKeys or Markers means the stream had no such chunk.
struct Clipboard {
    int32_t Start = 0, End = 0, Tpqn = 0;
    std::vector<PatternRecord> Patterns;
    std::vector<ClipRecord> Clips;
    std::unique_ptr<TEventList> Tempo;
    std::unique_ptr<TMeterKeys> MeterKeys;
    std::unique_ptr<TMarkers> Markers;
    int64_t PassBytes = 0;
};

void RequireCount(TStream& s, int32_t count, int64_t each)
{
    // Multiplied in 64 bits, as a claimed count of a billion clips would overflow 32. A count that
    // fails here never starts its read loop.
    if (count < 0 || int64_t(count) * each > s.Remaining()) throw EReadError("clipboard count beyond its data");
}

// Parses without changing the song's lists, and throws on bad data. What was built so far is then
// freed with the local clipboard.
Clipboard ReadClipboard(TStream& s, TSequencer& seq, const ClipboardFilter* filter)
{
    Clipboard c;
    const int64_t begin = s.Position();
    c.Start = ReadInt32(s);
    c.End = ReadInt32(s);
    c.Tpqn = ReadInt32(s);
    // Tpqn is a divisor later on, so zero must not get through.
    if (c.Tpqn < 1 || c.Tpqn > 0xFFFF || c.End < c.Start) throw EReadError("clipboard header");
    // A range outside the song is damage: the offsets taken from it would overflow.
    if (c.Start < 0 || c.End > song::kMaxTick) throw EReadError("clipboard range outside the song");
    ReadInt32(s); // first track: the paste dialog's business
    const int32_t patterns = ReadInt32(s);
    RequireCount(s, patterns, kMinPatternBytes);
    const bool scale = c.Tpqn != seq.TicksPerQuarter();
    for (int32_t i = 0; i < patterns; ++i) {
        PatternRecord r;
        r.Id = ReadInt32(s);
        const uint8_t audio = ReadByte(s);
        if (audio > 1) throw EReadError("clipboard pattern kind");
        int32_t poolId = -1;
        if (audio) {
            poolId = ReadInt32(s);
            const std::string name = ReadLongStr(s);
            // The pool may know the file by another id, in another project.
            if (const TSeqWaves* pool = seq.AudioPool(); pool && !name.empty())
                if (const int32_t id = pool->FindIdByFileName(name); id >= 0) poolId = id;
            const auto& factory = Hooks().CreateAudioPattern;
            if (factory) r.Pattern.reset(factory(&seq, poolId));
            if (!r.Pattern) throw EReadError("an audio clip without the audio pool");
        } else {
            r.Pattern = std::make_unique<TPattern>(&seq);
        }
        TPattern& p = *r.Pattern;
        p.StreamEvents = 0;
        p.LoadFromStream(s);
        p.StreamEvents = 1;
        // Set after the load, so the record's id holds whatever the pattern's own data contained.
        p.Id = r.Id;
        const int32_t events = ReadInt32(s);
        RequireCount(s, events, kMinEventBytes);
        ListUpdate u(p);
        for (int32_t e = 0; e < events; ++e) {
            // The record belongs to this loop until Add takes it, so a failed read and a rejected
            // event both have to dispose of it.
            TEventRecord* record = NewEventRecord();
            try {
                ReadEventRecord(s, *record);
            } catch (...) {
                DisposeEventRecord(record);
                throw;
            }
            if (!Passes(filter, *record)) {
                DisposeEventRecord(record);
                continue;
            }
            // Events are converted here and must not be scaled again on paste. From 480 to 960
            // ticks per quarter, time 240 becomes 480.
            if (scale) record->Time = ScaleTicks(record->Time, c.Tpqn, seq.TicksPerQuarter());
            p.Add(record);
        }
        p.NotesChanged();
        // The move passes on just the pointer. The pattern keeps its address, so the guard on it
        // stays valid until the end of the loop body.
        c.Patterns.push_back(std::move(r));
    }
    const int32_t clips = ReadInt32(s);
    RequireCount(s, clips, kClipRecordBytes);
    for (int32_t i = 0; i < clips; ++i) {
        ClipRecord r{};
        r.Track = ReadInt32(s);
        r.PatternId = ReadInt32(s);
        r.Position = ReadInt32(s);
        r.StartOffset = ReadInt32(s);
        r.Duration = ReadInt32(s);
        // The position alone may be negative if the visible start is not: position -480 with
        // offset 960 starts at 480 and is accepted.
        if (r.StartOffset < 0 || int64_t(r.Position) + r.StartOffset < 0) throw EReadError("clipboard clip placement");
        c.Clips.push_back(r);
    }
    // The chunks may be absent, but those present must come in this order, the one in which
    // CopyRange writes them.
    if (ReadTagIf(s, "Tmpo")) {
        c.Tempo = std::make_unique<TEventList>();
        c.Tempo->ReadEvents(s);
    }
    if (ReadTagIf(s, "MtKy")) {
        c.MeterKeys = std::make_unique<TMeterKeys>();
        c.MeterKeys->LoadFromStream(s);
    }
    if (ReadTagIf(s, "MrKr")) {
        c.Markers = std::make_unique<TMarkers>();
        c.Markers->LoadFromStream(s);
    }
    c.PassBytes = s.Position() - begin;
    return c;
}

// Converts from the clipboard's resolution to the song's: with 96 ticks per quarter there and 480
// here, 100 becomes 500.
int32_t Scaled(const Clipboard& c, TSequencer& seq, int32_t ticks)
{
    if (c.Tpqn == seq.TicksPerQuarter()) return ticks;
    // A tick near the end of the range at a finer resolution lies beyond it: it stays at the end
    // instead of wrapping round to a negative one.
    const double scaled = double(ticks) * seq.TicksPerQuarter() / c.Tpqn;
    if (scaled >= double(kMaxTick)) return kMaxTick;
    if (scaled <= -double(kMaxTick)) return -kMaxTick;
    return ScaleTicks(ticks, c.Tpqn, seq.TicksPerQuarter());
}

// Gives the start of the repetition that follows the one at position. Start is the copied range's
// own start, used to keep its distance from the bar line.
int32_t NextPosition(TTrackMaster& master, const PasteOptions& o, int32_t position, int32_t length, int32_t start)
{
    TMeterKeys& keys = *master.Sequencer().MeterKeys();
    // Negative when the range began just before a bar. With bars every 1920 ticks, a start of 2020
    // gives 100.
    const int32_t offset = TickDifference(start, NearestBar(keys, start));
    switch (o.Repeat) {
    case RepeatType::SnapToNearest: {
        const int64_t next = int64_t(position) + length;
        // Spacing is the divisor below, so without a usable one the copies simply follow each
        // other.
        if (o.Spacing < 1) return TickSum(next, 0);
        // Adding half the spacing rounds to the nearest multiple: an end at 1000 with spacing 480
        // gives 1240 / 480 = 2, so 960.
        return TickSum((next + o.Spacing / 2) / o.Spacing * o.Spacing, 0);
    }
    case RepeatType::FixedSpacing:
        // The length plays no part, so copies overlap when the spacing is shorter than the range.
        return TickSum(position, o.Spacing);
    case RepeatType::NearestBar:
        return NearestBar(keys, TickSum(position, length));
    case RepeatType::NearestBarWithOffset:
    case RepeatType::AlignToBar:
        // With offset 100 and bars every 1920 ticks, a copy ending at 3940 finds bar 3840 and the
        // next one starts at 3940.
        return TickSum(NearestBar(keys, TickSum(position, length)), offset);
    case RepeatType::NextBar:
        return TickSum(NextBar(keys, TickSum(position, length)), offset);
    }
    return TickSum(position, length);
}

// A selected clip outside the range is neither copied nor cut: a range command leaves the
// rest of the selection as it is.
bool Taken(const TTrackClip* clip, const CopyOptions& o)
{
    return clip && clip->Selected && clip->Pattern() && TTrackClips::Overlaps(*clip, o.Start, o.End);
}

} // namespace

// Writes the range to the stream and, as the options ask, removes it from the song. Returns the
// bytes written. The stream must allow seeking back, since counts are patched in once they are
// known.
int64_t CopyRange(TTrackMaster& master, TStream& s, const CopyOptions& o)
{
    const int64_t begin = s.Position();
    TSequencer& seq = master.Sequencer();
    TSequencerTracks& tracks = seq.Tracks();
    LazyUndo undo(master, o.Caption.empty() ? "Cut" : o.Caption, kUndoCut);
    // Noted before anything is cut, because the cut can delete the very clips that mark a track as
    // selected.
    std::vector<bool> selectedTracks;
    for (int32_t t = 0; t < tracks.Count(); ++t)
        selectedTracks.push_back(tracks.GetTrack(t)->HasSelectedClip != 0);

    WriteInt32(s, o.Start);
    WriteInt32(s, o.End);
    WriteInt32(s, seq.TicksPerQuarter());
    const int64_t firstTrackAt = s.Position();
    // A placeholder that stands if no clip is taken; otherwise the first track's 1-based number
    // replaces it.
    WriteInt32(s, 1);
    const int64_t patternCountAt = s.Position();
    WriteInt32(s, 0);
    ListUpdate rootUpdate(seq.Root());
    ListUpdate patternsUpdate(master.Patterns());

    std::vector<int32_t> written;
    for (int32_t t = 0; t < tracks.Count(); ++t) {
        TSequencerTrack& track = *tracks.GetTrack(t);
        for (int32_t i = 0; i < track.Clips.Count(); ++i) {
            const TTrackClip* clip = track.Clips.GetClip(i);
            if (!Taken(clip, o)) continue;
            // A pattern shown by several clips is written once, through the first of them found.
            if (std::find(written.begin(), written.end(), clip->PatternId) != written.end()) continue;
            written.push_back(clip->PatternId);
            WritePatternRecord(s, master, *clip, o, undo);
        }
    }
    PatchCount(s, patternCountAt, int32_t(written.size()));

    const int64_t clipCountAt = s.Position();
    WriteInt32(s, 0);
    int32_t clips = 0, firstTrack = -1;
    for (int32_t t = 0; t < tracks.Count(); ++t) {
        TSequencerTrack& track = *tracks.GetTrack(t);
        ListUpdate tu(track);
        ListUpdate cu(track.Clips);
        for (int32_t i = 0; i < track.Clips.Count(); ++i) {
            TTrackClip* clip = track.Clips.GetClip(i);
            if (!Taken(clip, o)) continue;
            if (firstTrack < 0) firstTrack = t + 1;
            // Relative to the first track: clips on tracks 3 and 5 are stored as 0 and 2, with 3
            // in the header.
            WriteInt32(s, t + 1 - firstTrack);
            WriteInt32(s, clip->PatternId);
            WriteInt32(s, clip->Position());
            // The stored clip is trimmed to the range while its position stays as it was, so
            // pattern times need no change. A clip at position 0 running to 2880, copied from 960
            // to 1920, is stored with offset 960 and duration 960.
            if (clip->Start >= o.Start && clip->ContentEnd <= o.End) {
                WriteInt32(s, clip->StartOffset());
                WriteInt32(s, clip->Duration());
            } else if (clip->Start < o.Start && clip->ContentEnd < o.End) {
                WriteInt32(s, TickDifference(o.Start, clip->Position()));
                WriteInt32(s, TickDifference(clip->End, o.Start));
            } else if (clip->Start < o.Start) {
                WriteInt32(s, TickDifference(o.Start, clip->Position()));
                WriteInt32(s, TickDifference(o.End, o.Start));
            } else {
                WriteInt32(s, clip->StartOffset());
                WriteInt32(s, TickDifference(o.End, clip->Start));
            }
            ++clips;
            // The record is complete by now; CutClip may delete the clip, so nothing may read it
            // afterwards.
            if (o.DeleteClipSections) {
                undo.Open();
                CutClip(track, i, o.Start, o.End);
            }
        }
        // Removes the empty slots that CutClip left, once the index loop is done.
        track.Clips.Pack();
    }
    PatchCount(s, clipCountAt, clips);
    if (firstTrack > 0) PatchCount(s, firstTrackAt, firstTrack);

    // Runs after the sections are cut, so a clip split by the cut shows up here as separate pieces
    // and its tail moves as a clip behind the gap.
    if (o.DeleteSpace && o.End > o.Start) {
        undo.Open();
        DeleteSpace(tracks, selectedTracks, o.Start, o.End);
    }

    const bool filtered = o.Filter != nullptr;
    if (o.CopyExtras || (filtered && o.Filter->Tempo)) {
        WriteTag(s, "Tmpo");
        seq.TempoList().WriteEventsChunk(s, -1, o.Start, o.End);
        if (o.DeleteEvents) {
            undo.Open();
            // Deleting comes before shifting: the other way round, later events moved into the
            // range would be deleted too. The chunk above was written while the events still
            // existed.
            seq.TempoList().DeleteEventsInRange(o.Start, o.End);
            if (o.DeleteSpace) seq.TempoList().ShiftEventsAfter(o.Start, -TickDifference(o.End, o.Start));
            seq.RebuildTempoMap();
        }
    }
    if (o.CopyExtras || (filtered && o.Filter->MeterKeys)) {
        WriteTag(s, "MtKy");
        seq.MeterKeys()->SaveToStream(s, o.Start, o.End);
    }
    if (o.CopyExtras || (filtered && o.Filter->Markers)) {
        WriteTag(s, "MrKr");
        seq.Markers().SaveToStream(s, o.Start, o.End);
        if (o.DeleteEvents) {
            undo.Open();
            DeleteMarkersInRange(seq.Markers(), o.Start, o.End);
            if (o.DeleteSpace) ShiftMarkersAfter(seq.Markers(), o.Start, -TickDifference(o.End, o.Start));
        }
    }
    return s.Position() - begin;
}

// Pastes the clipboard at the given position as often as asked. Returns the bytes read, or -1 with
// the song unchanged when the stream is damaged or there is no track to hold its clips.
int64_t PasteRange(TTrackMaster& master, TStream& s, const PasteOptions& options)
{
    TSequencer& seq = master.Sequencer();
    PasteOptions o = options;
    if (o.TargetClip) {
        // Pasting into a clip overrides the caller's choices: everything goes to that clip's
        // track, under fresh pattern ids so that no pattern of the song is shared.
        o.OneTrack = true;
        o.Unlink = true;
        const int32_t index = seq.Tracks().IndexOf(o.TargetClip->Track());
        o.TargetTrack = index + 1;
    }
    // The whole stream is read before the song changes: a damaged one pastes nothing.
    Clipboard c;
    try {
        c = ReadClipboard(s, seq, o.Filter);
    } catch (const std::exception&) {
        return -1;
    }
    TSequencerTracks& tracks = seq.Tracks();
    // The clamp of track numbers further down needs at least one track as its upper bound.
    if (tracks.Count() == 0 && !c.Clips.empty()) return -1;
    for (int32_t t = 0; t < tracks.Count(); ++t)
        tracks.GetTrack(t)->Clips.SetMergeMarks(false);

    const int32_t start = Scaled(c, seq, c.Start);
    const int32_t end = Scaled(c, seq, c.End);
    const int32_t length = TickDifference(end, start);
    TMeterKeys& keys = *seq.MeterKeys();
    int32_t first = o.Position;
    // Keeps the copied start's distance from its bar. With bars every 1920 ticks, a range copied
    // from 2020 and pasted at 4000 starts at 3840 + 100 = 3940.
    if (o.Repeat == RepeatType::AlignToBar || o.Repeat == RepeatType::NextBar)
        first = TickSum(NearestBar(keys, o.Position), TickDifference(start, NearestBar(keys, start)));
    // A dry run over the repetitions finds where the last copy ends, so an overwrite can clear the
    // whole span at once. From 0, three copies of length 960 placed end to end give 2880.
    int32_t overwriteEnd = first;
    for (int32_t r = 0, p = first; r < o.Repetitions; ++r) {
        overwriteEnd = TickSum(p, length);
        p = NextPosition(master, o, p, length, start);
    }

    LazyUndo undo(master, "Paste", kUndoPaste);
    ListUpdate rootUpdate(seq.Root());
    TPatternList& patterns = master.Patterns();
    // Maps a clipboard id to the id used in the song, for patterns that were given a new one; an
    // id not found here is used as it is.
    std::map<int32_t, int32_t> newIds;
    {
        ListUpdate pu(patterns);
        for (PatternRecord& r : c.Patterns) {
            undo.Open();
            TPattern* existing = patterns.FindPatternById(r.Id);
            if (!o.Unlink && existing) {
                // An equal pattern already in the song is shared. The clipboard's copy is not
                // released, so it is freed with the clipboard.
                if (existing->SameAs(r.Pattern.get())) continue;
                // The id is taken by a different pattern, so the pasted one gets its own and its
                // clips are redirected through the map.
                r.Pattern->Id = patterns.NewPatternId();
                newIds[r.Id] = r.Pattern->Id;
            } else if (o.Unlink) {
                r.Pattern->Id = patterns.NewPatternId();
                newIds[r.Id] = r.Pattern->Id;
            }
            patterns.AddUnique(r.Pattern.release());
        }
    }

    // Each track is cleared once for the whole span; clearing again in a later repetition would
    // remove clips that an earlier one pasted.
    std::vector<bool> cut(size_t(tracks.Count()), false);
    std::vector<int32_t> trimmed;
    const TPattern* targetPattern = o.TargetClip ? o.TargetClip->Pattern() : nullptr;
    int32_t position = first;
    for (int32_t r = 0; r < o.Repetitions; ++r) {
        undo.Open();
        // The distance from the copied place to this repetition, negative when pasting earlier.
        // With start 960 and position 4800 it is 3840, so a clip at 1000 lands at 4840.
        const int64_t shift = int64_t(position) - start;
        for (const ClipRecord& rec : c.Clips) {
            int64_t number = int64_t(o.TargetTrack) + (o.OneTrack ? 0 : rec.Track);
            // Clips that would fall past the last track are put on the last one.
            number = std::clamp<int64_t>(number, 1, tracks.Count());
            TSequencerTrack& track = *tracks.GetTrack(int32_t(number - 1));
            ListUpdate tu(track);
            if (o.Overwrite && !cut[size_t(number - 1)]) {
                cut[size_t(number - 1)] = true;
                ListUpdate cu(track.Clips);
                for (int32_t i = 0; i < track.Clips.Count(); ++i) {
                    TTrackClip* clip = track.Clips.GetClip(i);
                    // The target clip, and other clips showing its pattern, are left whole; the
                    // target's events in the span are deleted at the end instead.
                    if (!clip || clip == o.TargetClip || (targetPattern && clip->Pattern() == targetPattern)) continue;
                    if (!TTrackClips::Overlaps(*clip, first, overwriteEnd)) continue;
                    CutClip(track, i, first, overwriteEnd);
                }
                track.Clips.Pack();
            }
            auto* clip = new TTrackClip(&track);
            {
                ListUpdate u(*clip);
                const auto id = newIds.find(rec.PatternId);
                clip->SetPatternId(id != newIds.end() ? id->second : rec.PatternId);
                clip->SetStartOffset(Scaled(c, seq, rec.StartOffset));
                // Zero and negative durations are not lengths, so they pass through unscaled.
                clip->SetDuration(rec.Duration > 0 ? Scaled(c, seq, rec.Duration) : rec.Duration);
                clip->SetPosition(TickSum(Scaled(c, seq, rec.Position), shift));
                // Older marks were cleared at the start, so a leftover one cannot pass for a
                // pasted clip in the merge at the end.
                clip->MergeMark = true;
            }
            track.Clips.Add(clip);
            if (o.RemoveOffsets && clip->Pattern() && (clip->Duration() >= 0 || clip->StartOffset() > 0)) {
                // A pattern is trimmed once, however many clips or repetitions show it, while the
                // placement is reset for each pasted clip.
                if (std::find(trimmed.begin(), trimmed.end(), clip->PatternId) == trimmed.end()) {
                    trimmed.push_back(clip->PatternId);
                    CutPatternToClip(*clip);
                }
                ResetClipPlacement(*clip);
            }
        }
        // Tempo, meter keys and markers are cleared over the full span in the first repetition,
        // before anything of theirs is pasted.
        const bool once = r == 0;
        if (c.Tempo && (!o.Filter || o.Filter->Tempo)) {
            TTempoList& tempo = seq.TempoList();
            if (o.Overwrite && once) tempo.DeleteEventsInRange(first, overwriteEnd);
            {
                ListUpdate u(tempo);
                for (int32_t i = 0; i < c.Tempo->Count(); ++i) {
                    // Cloned because the clipboard's list is needed again for the next repetition.
                    TEventRecord* e = CloneEventRecord(*c.Tempo->Event(i));
                    e->Time = TickSum(Scaled(c, seq, e->Time), shift);
                    tempo.Add(e);
                }
            }
            // Sorted before the tempo map is rebuilt, as the new events were added without regard
            // to order.
            tempo.Sort();
            seq.RebuildTempoMap();
        }
        if (c.MeterKeys && (!o.Filter || o.Filter->MeterKeys)) {
            if (o.Overwrite && once) keys.DeleteMeterKeysInTickRange(first, overwriteEnd, nullptr, &seq);
            // Meter keys are placed by bar, not by tick, so the shift is counted in bars: from bar
            // 3 to bar 7 it is 4, and a key at bar 4 goes to bar 8. Bars start at 1, hence the
            // lower bound below.
            const int32_t bars = TickDifference(keys.FindBar(position).Bar, keys.FindBar(start).Bar);
            for (int32_t i = 0; i < c.MeterKeys->Count(); ++i) {
                auto* e = new TMeterKeyEntry(*c.MeterKeys->GetMeterKey(i));
                e->Bar = std::max<int32_t>(1, TickSum(e->Bar, bars));
                keys.AddMeterKey(e);
            }
            keys.Sort();
            keys.RemoveDuplicateBars();
            keys.Changed();
        }
        if (c.Markers && (!o.Filter || o.Filter->Markers)) {
            if (o.Overwrite && once) DeleteMarkersInRange(seq.Markers(), first, overwriteEnd);
            for (int32_t i = 0; i < c.Markers->Count(); ++i) {
                const TMarkerRecord* m = c.Markers->Marker(i);
                AddMarker(TickSum(Scaled(c, seq, m->Time), shift), m->Name, seq.Markers());
            }
            SortMarkers(seq.Markers());
        }
        position = NextPosition(master, o, position, length, start);
    }

    if (o.TargetClip) {
        TTrackClip& target = *o.TargetClip;
        // The target's old events in the span go before the merge, so they do not mix with the
        // pasted ones. The span is turned into pattern time by taking off the target's position.
        if (o.Overwrite && target.Pattern())
            target.Pattern()->DeleteEventsInRange(TickDifference(first, target.Position()),
                                                  TickDifference(overwriteEnd, target.Position()));
        MergeClips(master, false, true, false, &target);
    }
    for (int32_t t = 0; t < tracks.Count(); ++t)
        tracks.GetTrack(t)->Clips.SetMergeMarks(false);
    return c.PassBytes;
}

bool CopyToClipboard(TTrackMaster& master, const CopyOptions& options)
{
    if (master.ClipboardFile.empty()) return false;
    // The stream is built in memory first, so the clipboard file is replaced in one write and
    // never holds a count still waiting to be patched.
    TMemoryStream m;
    CopyRange(master, m, options);
    const auto& bytes = m.Bytes();
    std::error_code ignored;
    // A failure here is ignored, since the write that follows reports whether the file could be
    // stored.
    std::filesystem::create_directories(std::filesystem::path(master.ClipboardFile).parent_path(), ignored);
    return plat::WriteFileAtomically(master.ClipboardFile,
                                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool PasteFromClipboard(TTrackMaster& master, const PasteOptions& options)
{
    std::unique_ptr<TFileStream> file;
    try {
        // Thrown inside the try, so a missing path ends in the same message as a file that cannot
        // be opened.
        if (master.ClipboardFile.empty()) throw EFOpenError("no data folder");
        file = std::make_unique<TFileStream>(master.ClipboardFile, fmOpenRead);
    } catch (const std::exception&) {
        ShowInfoMessage("The clipboard is empty.");
        return false;
    }
    // A song without tracks also arrives here when the clipboard holds clips, as PasteRange
    // refuses it with the same -1.
    if (PasteRange(master, *file, options) < 0) {
        ShowErrorMessage("The clipboard is damaged; nothing was pasted.");
        return false;
    }
    return true;
}

} // namespace song

/*
 * Places patterns on tracks as clips, derives each clip's tick extents and audio sample range from
 * them, and reads and writes clips as song chunks and as clip files. A placement setter stores its
 * value and calls Invalidate, which refreshes at once, or in the outermost EndUpdate when an
 * update is open. A refresh rebuilds the play buffer, recalculates the extents and marks the
 * track. A clip is listed by its pattern and its track, so those links have to change through the
 * setters, and the destructor takes it out of both. Clip lists hold plain pointers and free the
 * clips only when OwnsClips is set.
 */
#include "song/track_clip.h"

#include <algorithm>
#include <mutex>

#include "foundation/file_utils.h"
#include "foundation/global_section.h"
#include "foundation/settings.h"
#include "foundation/stream_helpers.h"
#include "foundation/folders.h"
#include "platform/atomic_file.h"
#include "platform/user_interface.h"
#include "song/audio_pattern.h"
#include "song/clip_master.h"
#include "song/event_record.h"
#include "song/seq_waves.h"
#include "song/sequencer_link.h"
#include "song/sequencer_track.h"
#include "song/song_hooks.h"
#include "song/song_list_lock.h"
#include "song/wave_play_buffer.h"

using song::TrackMark;

namespace {

constexpr uint16_t kCliPVersion = 2;
constexpr uint16_t kTClPVersion = 1;
constexpr uint16_t kClipFileVersion = 1;
constexpr uint8_t kNoteOffKind = 0x80;
// The ContentEnd field, which chunks of version 1 do not have.
constexpr int64_t kContentEndBytes = 4;
// A CliP chunk is at least its tag and the fixed block.
constexpr int64_t kMinCliPBytes = 4 + song::kClipBlockSize;

// Adding to and removing from a pattern's clip list both go through this conversion, so the
// address searched for is the one that was stored.
song::LinkedClip* Linked(TTrackClip* clip) { return clip; }

std::string ClipBrowseFolder() { return IniReadStr("CLIPDLG", "BROWSEDIR", fnd::DataPath("Clips")); }

} // namespace

std::unique_ptr<song::WavePlayBuffer> song::NewPlayBuffer(TWaveFile& document)
{
    const auto& f = Hooks().CreatePlayBuffer;
    // Without an installed hook there is no buffer, and callers have to cope with null.
    return f ? f(document) : nullptr;
}

// ---- clip ----

TTrackClip::TTrackClip(TSequencerTrack* track) : FTrack(track)
{
    // The clip remembers the track but does not enter track->Clips; whoever makes it adds it, as
    // the list's ReadChunk does. SetTrack with this same track would return early and not add it
    // either.
    if (!track) return;
    if (song::SequencerLink* link = track->Sequencer()) FMaster = link->Master();
    Id = NewClipId(*song::RootOf(track));
}

TTrackClip::~TTrackClip()
{
    // Set before anything is unhooked: Refresh, Locate and PrepareAudio then return at once if one
    // of the calls below leads back here.
    FDestroying = true;
    FreeAudioBuffer();
    if (FMaster) {
        if (TTrackClips* selected = FMaster->SelectedClips()) selected->RemoveItem(this);
        FMaster->ForgetClip(*this);
    }
    if (FPattern) FPattern->Clips.RemoveItem(Linked(this));
    FPattern = nullptr;
    if (FTrack) {
        FTrack->Clips.RemoveItem(this);
        FTrack->PlayingClips.RemoveItem(this);
    }
    CloseEventWindow();
    Id = -1;
    PatternId = -1;
}

song::SequencerLink* TTrackClip::Link() const
{
    // The track's sequencer goes first; a clip off a track still reaches the song through its
    // pattern.
    if (FTrack && FTrack->Sequencer()) return FTrack->Sequencer();
    return FPattern ? FPattern->Sequencer() : nullptr;
}

TAudioPattern* TTrackClip::AudioPattern() const { return dynamic_cast<TAudioPattern*>(FPattern); }

template <typename T> void TTrackClip::SetPlacement(T& field, T value)
{
    // An unchanged value returns early, which spares the rebuilding of the play buffer that a
    // refresh brings.
    if (field == value) return;
    field = value;
    Invalidate();
}

void TTrackClip::SetPosition(int32_t value) { SetPlacement(FPosition, value); }
void TTrackClip::SetStartOffset(int32_t value) { SetPlacement(FStartOffset, value); }
void TTrackClip::SetDuration(int32_t value) { SetPlacement(FDuration, value); }

void TTrackClip::EndUpdate()
{
    // An EndUpdate without its BeginUpdate is ignored, so the counter cannot go negative and block
    // later refreshes.
    if (UpdateCount <= 0) return;
    if (--UpdateCount == 0) Refresh();
}

void TTrackClip::SetPattern(TPattern* pattern)
{
    if (pattern == FPattern) return;
    // The old pattern's list has to let go of the clip before FPattern is overwritten, as nothing
    // leads back to it afterwards.
    if (FPattern) FPattern->Clips.RemoveItem(Linked(this));
    FPattern = pattern;
    PatternId = pattern ? pattern->Id : -1;
    if (pattern) pattern->Clips.AddUnique(Linked(this));
    Invalidate();
}

void TTrackClip::SetPatternId(int32_t id)
{
    // A clip still without its pattern looks again even for the id it holds: a new clip
    // holds 0, which is a valid pattern id.
    if (id == PatternId && (FPattern || id < 0)) return;
    // The id is kept even when no pattern is found for it, so a later call with the same id can
    // still make the link.
    PatternId = id;
    if (FPattern && FPattern->Id != id) {
        FPattern->Clips.RemoveItem(Linked(this));
        FPattern = nullptr;
    }
    if (!FPattern && FMaster) {
        FPattern = FMaster->Patterns().FindPatternById(id);
        if (FPattern) FPattern->Clips.AddUnique(Linked(this));
    }
    Invalidate();
}

void TTrackClip::SetTrack(TSequencerTrack* track)
{
    if (track == FTrack) return;
    if (FTrack) FTrack->Clips.RemoveItem(this);
    FTrack = track;
    // Leaving a track keeps FMaster, so a clip between tracks can still look up patterns.
    if (!track) return;
    if (song::SequencerLink* link = track->Sequencer()) FMaster = link->Master();
    track->Clips.Add(this);
}

void TTrackClip::SetSelected(bool value)
{
    if (Selected == value) return;
    Selected = value;
    // Selection does not affect the extents, so the track is marked and nothing is recalculated.
    if (FTrack) FTrack->SetMark(TrackMark::ClipList);
}

void TTrackClip::Invalidate()
{
    NeedsRecalc = true;
    if (UpdateCount == 0) Refresh();
}

void TTrackClip::Refresh()
{
    if (FDestroying || !NeedsRecalc) return;
    // Resolves the wave before Recalculate asks the audio pattern how many ticks it covers.
    PrepareAudio();
    NeedsRecalc = false;
    Recalculate();
    if (FTrack) FTrack->SetMark(TrackMark::ClipExtents);
}

void TTrackClip::ContentChanged()
{
    Invalidate();
    if (FTrack) FTrack->SetMark(TrackMark::Name);
}

void TTrackClip::Extents(int32_t content)
{
    Start = song::TickSum(FPosition, FStartOffset);
    // With position 1000, offset 200 and duration 300 the clip runs from 1200 to 1500, and content
    // of 250 ticks ends at 1450. Without a duration the pattern's length counts from the position:
    // 961 ticks end the clip at 1961, and content of 900 ends at 1900.
    if (FDuration >= 1) {
        End = song::TickSum(Start, FDuration);
        ContentEnd = song::TickSum(Start, content);
    } else {
        End = song::TickSum(FPosition, PatternLength);
        // A clip is at least one tick long, also when the offset skips the whole pattern.
        if (End <= Start) End = song::TickSum(Start, 1);
        ContentEnd = song::TickSum(FPosition, content);
    }
    // Content longer than the clip is cut at its end: 400 ticks in the 300-tick example give 1500,
    // not 1600.
    ContentEnd = std::min(ContentEnd, End);
}

void TTrackClip::Recalculate()
{
    // A clip without an audio pattern keeps these zeros.
    FirstSample = SampleEnd = AudioStart = AudioEnd = 0;
    TAudioPattern* audio = AudioPattern();
    // An empty pattern's content is its whole length, also after the audio lengthened it.
    bool contentIsLength = false;
    int32_t content;
    if (!FPattern) {
        PatternLength = 1;
        content = 1;
    } else if (FPattern->Count() == 0) {
        // An empty audio pattern begins with one tick, because the ticks its audio covers lengthen
        // it below; another empty pattern gets a default length in quarters.
        PatternLength = audio ? 1 : song::kEmptyPatternQuarters * song::TicksPerQuarterOf(Link());
        content = PatternLength;
        contentIsLength = true;
    } else {
        // One tick is added because End is exclusive: the last tick of the pattern still belongs
        // to the clip.
        PatternLength = song::TickSum(FPattern->EndTime(), 1);
        content = FPattern->LastEventTime();
    }
    Extents(content);
    if (Start < 0) {
        // Moves the clip right until it starts at 0. Position -100 with offset 30 starts at -70,
        // so the position becomes -30 and the offset is kept.
        FPosition = song::TickSum(FPosition, -int64_t(Start));
        Extents(content);
    }
    if (!audio) return;
    const int32_t covered = std::max(1, audio->TicksCovered(FPosition));
    AudioEnd = song::TickSum(FPosition, covered);
    // Audio that outlasts the events sets the length, and the extents are worked out again with
    // it. Audio shorter than the events leaves the length alone.
    if (covered > PatternLength) {
        PatternLength = covered;
        if (contentIsLength) content = covered;
        Extents(content);
    }
    if (AudioEnd <= Start) {
        // The offset skips all the audio. Both ticks become -1 to tell this from audio at tick 0,
        // and the sample range stays 0.
        AudioStart = AudioEnd = -1;
        return;
    }
    AudioEnd = std::min(AudioEnd, End);
    AudioStart = Start;
    // Skips the samples that the start offset hides, then adds the region's start: 22050 hidden
    // samples and a region from 1000 give 23050.
    FirstSample = audio->SamplesBetween(FPosition, Start);
    if (audio->UseRegion) FirstSample += audio->RegionStart;
    // At least one sample remains when the span is too short to hold one.
    SampleEnd = std::max(FirstSample + audio->SamplesBetween(AudioStart, AudioEnd), FirstSample + 1);
}

void TTrackClip::Locate(int32_t tick)
{
    if (FDestroying) return;
    const song::SongListLock lock;
    if (!FPattern) {
        EventIndex = 0;
        return;
    }
    NoteCounters.fill(0);
    // Searches in the pattern's own ticks, from one tick earlier so that an event exactly on the
    // tick is not passed over. For a clip at 1000, tick 1480 searches after 479 and so still meets
    // an event at 480.
    EventIndex = FindEventIndexAfter(FPattern, tick - FPosition - 1, Link(), false);
    if (FPlayBuffer) {
        // A clip without a master has no rack to ask and passes the constant for that case.
        FPlayBuffer->Reset(FMaster ? FMaster->RackSampleRate() : song::kNoRackSampleRate);
        AudioLocate = true;
    }
}

void TTrackClip::PrepareAudio()
{
    if (FDestroying) return;
    // The buffer is exchanged under the song lock, since the audio thread may be playing from it.
    const song::SongListLock lock;
    // Freed before the pattern is looked at, so a clip whose pattern is no longer audio does not
    // keep its old buffer.
    FreeAudioBuffer();
    TAudioPattern* audio = AudioPattern();
    if (!audio) return;
    audio->ResolveWave();
    if (audio->Wave && audio->Wave->File) FPlayBuffer = song::NewPlayBuffer(*audio->Wave->File);
}

void TTrackClip::FreeAudioBuffer() { FPlayBuffer.reset(); }

void TTrackClip::Assign(const TTrackClip& source)
{
    // Id is not taken from the source: the copy keeps its own, so two clips do not end up sharing
    // one.
    SetPatternId(source.PatternId);
    FPosition = source.FPosition;
    FStartOffset = source.FStartOffset;
    FDuration = source.FDuration;
    Start = source.Start;
    End = source.End;
    ContentEnd = source.ContentEnd;
    Selected = source.Selected;
    // The detour through null makes the second call enter the track's list even if the clip
    // already names that track, where SetTrack would otherwise return early.
    SetTrack(nullptr);
    SetTrack(source.FTrack);
    Invalidate();
}

bool TTrackClip::IsLinked() const { return FPattern && FPattern->Clips.Count() > 1; }

// Gives the clip a pattern of its own: a new one joins the pattern list, takes over name and
// events, for audio also wave and region, and replaces the shared one through SetPattern. The old
// pattern and its other clips are not changed. Without a master nothing happens, and the result is
// still true.
bool TTrackClip::Unlink(bool adjustTimes)
{
    if (!FMaster) return true;
    TPatternList& patterns = FMaster->Patterns();
    TPattern* old = FPattern;
    TPattern* made = nullptr;
    if (auto* audio = dynamic_cast<TAudioPattern*>(old)) {
        made = audio->Wave ? patterns.AddPattern(audio->WaveId) : patterns.AddAudioPattern();
        if (auto* copy = dynamic_cast<TAudioPattern*>(made)) {
            song::ListUpdate u(*copy);
            copy->SetUseRegion(audio->UseRegion != 0);
            copy->SetRegion(audio->RegionStart, audio->RegionEnd);
        }
    }
    // Reached for patterns that are not audio, for a clip without a pattern, and when no audio
    // pattern could be made.
    if (!made) made = patterns.AddPattern(-1);
    if (old) {
        song::ListUpdate u(*made);
        made->SetName(old->Name);
        for (int32_t i = 0; i < old->Count(); ++i) {
            const TEventRecord* e = old->Event(i);
            // Note-offs follow from the note-ons of the copy.
            if (!e || e->Kind == kNoteOffKind) continue;
            const int32_t t = e->Time + FPosition;
            // Keeps the events inside the clip's extents, End included, and counts them from its
            // start. With position 1000 and extents 1200 to 1500, an event at 150 (tick 1150) is
            // dropped, and one at 300 (tick 1300) moves to 100.
            if (adjustTimes && (t < Start || t > End)) continue;
            TEventRecord* copy = CloneEventRecord(*e);
            if (adjustTimes) copy->Time = t - Start;
            made->Add(copy);
        }
        // Called after the last Add, because the note-offs left out above depend on the complete
        // set of note-ons.
        made->NotesChanged();
    }
    SetPattern(made);
    if (adjustTimes) {
        BeginUpdate();
        // Read before the setters, because Start is derived from the values they change. The clip
        // then begins at the same tick with no offset, and its length comes from the new pattern;
        // in the example above the position becomes 1200.
        const int32_t s = Start;
        SetStartOffset(0);
        SetDuration(-1);
        SetPosition(s);
        EndUpdate();
    }
    return true;
}

bool TTrackClip::UnlinkAsk()
{
    // The question comes up only for a clip with both an offset and a set duration; others keep
    // their event times unasked.
    if (FStartOffset != 0 && FDuration > 0) return Unlink(ConfirmYesNo("Unlink with adjusted times?"));
    return Unlink(false);
}

bool TTrackClip::UnlinkWith(bool adjustTimes) { return Unlink(adjustTimes && FStartOffset != 0 && FDuration > 0); }

void TTrackClip::SnapStart(int32_t snap)
{
    if (!FMaster) return;
    BeginUpdate();
    if (FStartOffset <= 0) {
        SetPosition(FMaster->SnapTick(FPosition, snap));
    } else {
        // An offset clip is snapped by its audible start. With position 1000 and offset 200, a
        // start snapped to 1440 gives offset 440, while one snapped to 960 lies before the
        // position, so the clip moves there and the offset becomes 0.
        const int32_t b = FMaster->SnapTick(Start, snap);
        if (b < FPosition) {
            SetPosition(b);
            SetStartOffset(0);
        } else {
            SetStartOffset(b - FPosition);
        }
    }
    EndUpdate();
}

bool TTrackClip::EditProperties() { return FMaster && FMaster->EditClipProperties(*this); }

bool TTrackClip::ShowEventList()
{
    if (!FTrack) return false;
    // The flag takes the master's answer, so an open window is not asked for twice and a refused
    // one can be tried again.
    if (!EventWindowOpen && FMaster) EventWindowOpen = FMaster->ShowClipEventList(*this);
    return true;
}

void TTrackClip::CloseEventWindow()
{
    if (!EventWindowOpen) return;
    // Cleared before the call, so a close that comes back here returns at once.
    EventWindowOpen = false;
    if (FMaster) FMaster->CloseClipEventWindow(*this);
}

// ---- chunks ----

int64_t TTrackClip::WriteChunk(TStream& s) const
{
    const int64_t start = s.Position();
    WriteTag(s, "CliP");
    WriteUInt16(s, kCliPVersion);
    WriteInt32(s, Id);
    WriteInt32(s, PatternId);
    WriteInt32(s, FPosition);
    WriteInt32(s, FStartOffset);
    WriteInt32(s, FDuration);
    WriteInt32(s, Start);
    WriteInt32(s, End);
    WriteByte(s, Selected ? 1 : 0);
    // Has to stay last: the reader takes it from version 2 on, and the fields before it keep their
    // places for both versions.
    WriteInt32(s, ContentEnd);
    return s.Position() - start;
}

int64_t TTrackClip::ReadChunk(TStream& s)
{
    const int64_t start = s.Position();
    if (!ReadTagIf(s, "CliP")) return 0;
    if (s.Remaining() < song::kClipBlockSize) {
        s.SetPosition(start);
        throw EReadError("clip block cut short");
    }
    const uint16_t version = ReadUInt16(s);
    // Read into locals first, so a chunk cut short throws with the clip unchanged and the stream
    // back at its tag.
    const int32_t id = ReadInt32(s);
    const int32_t patternId = ReadInt32(s);
    const int32_t position = ReadInt32(s);
    const int32_t offset = ReadInt32(s);
    const int32_t duration = ReadInt32(s);
    const int32_t clipStart = ReadInt32(s);
    const int32_t clipEnd = ReadInt32(s);
    const uint8_t selected = ReadByte(s);
    // A version 1 chunk leaves the clip's own value, which the recalculation below replaces.
    int32_t contentEnd = ContentEnd;
    if (version > 1) {
        if (s.Remaining() < kContentEndBytes) {
            s.SetPosition(start);
            throw EReadError("clip block cut short");
        }
        contentEnd = ReadInt32(s);
    }
    BeginUpdate();
    Id = id;
    SetPatternId(patternId);
    FPosition = position;
    FStartOffset = offset;
    FDuration = duration;
    Start = clipStart;
    End = clipEnd;
    Selected = selected != 0;
    ContentEnd = contentEnd;
    ViewCache.fill(-1);
    // Needed because the fields were written directly and SetPatternId may have returned early.
    // The refresh then derives Start, End and ContentEnd anew; inside an outer update the stored
    // ones stand until that ends.
    NeedsRecalc = true;
    EndUpdate();
    return s.Position() - start;
}

int64_t TTrackClip::WriteClipFile(TStream& s) const
{
    const int64_t start = s.Position();
    // Differs from the song chunk's "CliP" in the case of one letter; neither reader accepts the
    // other's tag.
    WriteTag(s, "CLiP");
    WriteUInt16(s, kClipFileVersion);
    // Event times in the file count in this resolution, and ReadClipFile scales them when its song
    // has another.
    WriteInt32(s, song::TicksPerQuarterOf(Link()));
    TAudioPattern* audio = AudioPattern();
    WriteByte(s, audio ? 1 : 0);
    if (audio) {
        // The id means something only in this song's pool, so the file name goes with it and is
        // what the reader looks up first.
        WriteInt32(s, audio->Wave ? int32_t(audio->Wave->Id) : -1);
        WriteLongStr(s, audio->Wave ? audio->Wave->FileName() : std::string());
    }
    if (FPattern) {
        FPattern->SaveToStream(s);
    } else {
        // A clip without a pattern writes an empty one, so the reader finds a pattern body in
        // either case.
        TPattern empty(Link());
        empty.SaveToStream(s);
    }
    return s.Position() - start;
}

namespace {

// The pool id an audio clip file's wave has in this song.
int32_t ResolveClipWave(TSeqWaves* pool, int32_t storedId, const std::string& name)
{
    if (!pool) return -1;
    const int32_t found = pool->FindIdByFileName(name);
    // Ids below 1 count as not found, and the file is then added to the pool.
    if (found < 1) return pool->AddFileByName(name);
    TSeqWave* entry = pool->FindById(storedId);
    // The stored id is trusted only if it names the same file here, compared without regard to
    // case and outer blanks.
    if (entry && fnd::LowerCase(fnd::TrimBlanks(entry->FileName())) != fnd::LowerCase(fnd::TrimBlanks(name)))
        return pool->AddFileByName(name);
    // The stored id names nothing here: the entry found by name is the file.
    return entry ? storedId : found;
}

} // namespace

int64_t TTrackClip::ReadClipFile(TStream& s, int32_t insertTick)
{
    const int64_t start = s.Position();
    if (!ReadTagIf(s, "CLiP")) return 0;
    ReadUInt16(s);
    const int32_t storedTpq = ReadInt32(s);
    const uint8_t isAudio = ReadByte(s);
    // The resolution is what ScaleTimes converts from, so 0 or less is refused before a pattern
    // has been made.
    if (storedTpq <= 0) throw EReadError("clip file has no valid resolution");
    int32_t waveId = -1;
    std::string waveName;
    if (isAudio) {
        waveId = ReadInt32(s);
        waveName = ReadLongStr(s);
    }
    // Errors up to here leave clip and song unchanged; from the next steps on a new pattern is in
    // the song's list.
    if (!FMaster) throw EReadError("clip has no song to read into");
    TPatternList& patterns = FMaster->Patterns();
    int32_t resolved = -1;
    TPattern* pattern = nullptr;
    if (isAudio) {
        song::SequencerLink* link = Link();
        resolved = ResolveClipWave(link ? link->AudioPool() : nullptr, waveId, waveName);
        pattern = patterns.AddAudioPattern();
    }
    if (!pattern) pattern = patterns.AddPattern(-1);
    SetPattern(pattern);
    BeginUpdate();
    const int64_t bodyStart = s.Position();
    // These two settings apply to this one load and are put back on both ways out, so that later
    // loads of the pattern behave as usual.
    pattern->TakeStoredId = 0;
    pattern->PendingAudioFileId = resolved;
    try {
        pattern->LoadFromStream(s);
    } catch (...) {
        pattern->TakeStoredId = 1;
        pattern->PendingAudioFileId = -1;
        // Has to balance BeginUpdate before the exception goes on; otherwise the counter would
        // stay up and the clip would no longer refresh by itself.
        EndUpdate();
        throw;
    }
    pattern->TakeStoredId = 1;
    pattern->PendingAudioFileId = -1;
    const int32_t songTpq = song::TicksPerQuarterOf(Link());
    // A file made at 96 ticks per quarter and read into a song at 480 has its times multiplied by
    // 5.
    if (storedTpq != songTpq) pattern->ScaleTimes(storedTpq, songTpq);
    // Places the audible start on the insert tick: tick 1000 with offset 200 gives position 800.
    // An offset larger than the tick stops at position 0.
    if (s.Position() > bodyStart) FPosition = FStartOffset < 1 ? insertTick : std::max(0, insertTick - FStartOffset);
    NeedsRecalc = true;
    EndUpdate();
    return s.Position() - start;
}

int64_t TTrackClip::LoadFromFile(const std::string& fileName, int32_t insertTick)
{
    TFileStream f(fileName, fmOpenRead);
    return ReadClipFile(f, insertTick);
}

int64_t TTrackClip::SaveToFile(const std::string& fileName) const
{
    // The whole file is built in memory first, so an error while writing the clip leaves an
    // existing file alone. A result of 0 means nothing was saved, which SaveDialog reports.
    TMemoryStream m;
    const int64_t n = WriteClipFile(m);
    const auto& bytes = m.Bytes();
    const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return plat::WriteFileAtomically(fileName, content) ? n : 0;
}

std::string TTrackClip::AskLoadFileName() const
{
    plat::FileDialogOptions o;
    o.filter = song::kClipFileFilter;
    o.initialDir = ClipBrowseFolder();
    o.mustExist = true;
    std::string name;
    if (!plat::CurrentUserInterface().ChooseOpenFile(o, name)) return {};
    IniWriteStr("CLIPDLG", "BROWSEDIR", fnd::ExtractFilePath(name));
    return name;
}

bool TTrackClip::SaveDialog() const
{
    plat::FileDialogOptions o;
    o.filter = song::kClipFileFilter;
    o.initialDir = ClipBrowseFolder();
    o.defaultExt = "xclip";
    o.overwritePrompt = true;
    std::string name;
    if (!plat::CurrentUserInterface().ChooseSaveFile(o, name)) return false;
    // Added only when the name has no dot at all: "verse" becomes "verse.xclip", while "verse.old"
    // stays.
    if (fnd::ExtractFileName(name).find('.') == std::string::npos) name += ".xclip";
    if (SaveToFile(name) == 0) {
        ShowErrorMessage("Could not write the clip file " + name);
        return false;
    }
    IniWriteStr("CLIPDLG", "BROWSEDIR", fnd::ExtractFilePath(name));
    return true;
}

// ---- clip lists ----

TTrackClips::~TTrackClips()
{
    if (OwnsClips) FreeAll();
}

TTrackClip* TTrackClips::FindById(int32_t id) const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (GetClip(i) && GetClip(i)->Id == id) return GetClip(i);
    return nullptr;
}

void TTrackClips::CollectAt(int32_t tick, TTrackClips& list) const
{
    // Keeps the list's room: the play-back relocates on the audio thread at every loop wrap.
    list.SetCount(0);
    // End is exclusive: a clip from 0 to 480 is found at tick 479 but not at 480, where a
    // following clip takes over.
    for (int32_t i = 0; i < Count(); ++i)
        if (TTrackClip* c = GetClip(i); c && c->Start <= tick && tick < c->End) list.Add(c);
}

int32_t TTrackClips::CountStartedAt(int32_t tick) const
{
    int32_t n = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        const TTrackClip* c = GetClip(i);
        if (!c) continue;
        // Relies on the order by Start that Sort makes; in an unsorted list, clips after the first
        // later one would not be counted.
        if (c->Start > tick) break;
        ++n;
    }
    return n;
}

void TTrackClips::CollectSelected(TTrackClips& list) const
{
    // Appends to the list given, unlike CollectAt, which empties it first.
    for (int32_t i = 0; i < Count(); ++i)
        if (TTrackClip* c = GetClip(i); c && c->Selected) list.Add(c);
}

bool TTrackClips::AnySelected() const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (GetClip(i) && GetClip(i)->Selected) return true;
    return false;
}

void TTrackClips::SetAllSelected(bool value)
{
    for (int32_t i = 0; i < Count(); ++i)
        if (GetClip(i)) GetClip(i)->SetSelected(value);
}

void TTrackClips::SetMergeMarks(bool value)
{
    for (int32_t i = 0; i < Count(); ++i)
        if (GetClip(i)) GetClip(i)->MergeMark = value;
}

bool TTrackClips::Overlaps(const TTrackClip& c, int32_t from, int32_t to)
{
    const auto in = [&](int32_t t) { return t >= from && t < to; };
    // Measures by ContentEnd, not End, so empty space after the last event does not count. For the
    // range 100 to 200, content from 50 to 150 or from 50 to 250 overlaps, and so does content
    // ending exactly at 100.
    return in(c.Start) || in(c.ContentEnd) || (c.Start <= from && c.ContentEnd >= to);
}

void TTrackClips::SelectClipsInRange(int32_t from, int32_t to, int32_t mode, bool value)
{
    for (int32_t i = 0; i < Count(); ++i) {
        TTrackClip* c = GetClip(i);
        if (!c) continue;
        const bool startsIn = c->Start >= from && c->Start < to;
        bool hit;
        // Mode 1 takes clips that start in the range, mode 2 also those that span all of it, and
        // other values also those whose content just ends inside.
        switch (mode) {
        case 1:
            hit = startsIn;
            break;
        case 2:
            hit = startsIn || (c->Start <= from && c->ContentEnd >= to);
            break;
        default:
            hit = Overlaps(*c, from, to);
        }
        if (hit) c->SetSelected(value);
    }
}

void TTrackClips::ClearClipMarks()
{
    for (int32_t i = 0; i < Count(); ++i)
        if (GetClip(i) && GetClip(i)->Pattern()) GetClip(i)->Pattern()->ClearProcessedMarks();
}

void TTrackClips::RenewIds()
{
    // Clips off a track are left out, since new ids are drawn through the track's root.
    for (int32_t i = 0; i < Count(); ++i)
        if (TTrackClip* c = GetClip(i); c && c->Track()) c->Id = NewClipId(*song::RootOf(c->Track()));
}

void TTrackClips::RenewDuplicateIds(const std::function<bool(int32_t)>& isFreeInSong)
{
    // Asked clip by clip, after earlier clips have received their new ids, so the answer can take
    // those into account.
    for (int32_t i = 0; i < Count(); ++i)
        if (TTrackClip* c = GetClip(i); c && c->Track() && !isFreeInSong(c->Id))
            c->Id = NewClipId(*song::RootOf(c->Track()));
}

// Looks at the last slot alone, so it depends on the list's order; an empty list gives 0.
int32_t TTrackClips::LastEnd() const { return Count() > 0 && GetClip(Count() - 1) ? GetClip(Count() - 1)->End : 0; }

void TTrackClips::FreeAll()
{
    BeginUpdate();
    // The count is read afresh each turn, because a clip's destructor removes it from its track's
    // list, which may be this one.
    while (Count() > 0) {
        const int32_t last = Count() - 1;
        TTrackClip* c = GetClip(last);
        delete c;
        // A clip held by another list than its track's stays in this one: its slot goes here.
        if (Count() > last) Delete(last);
    }
    EndUpdate();
    Clear();
}

void TTrackClips::Sort()
{
    // The audio thread walks clips while playing and must not meet a half-sorted list.
    const song::SongListLock lock;
    if (Count() < 2) return;
    std::stable_sort(Items(), Items() + Count(), [](void* a, void* b) {
        const auto* x = static_cast<TTrackClip*>(a);
        const auto* y = static_cast<TTrackClip*>(b);
        // Empty slots sort to the end, and two of them compare as equal, which the sort needs for
        // a consistent order.
        if (!x || !y) return x != nullptr && y == nullptr;
        return x->Start != y->Start ? x->Start < y->Start : x->End < y->End;
    });
}

void TTrackClips::DetachWave(int32_t waveId)
{
    for (int32_t i = 0; i < Count(); ++i) {
        TTrackClip* c = GetClip(i);
        TAudioPattern* p = c ? c->AudioPattern() : nullptr;
        // Clips can share a pattern; once the first has cleared its wave, the others no longer
        // match.
        if (p && p->WaveId == waveId) p->SetWaveId(-1);
    }
    Pack();
}

int64_t TTrackClips::WriteChunk(TStream& s) const
{
    const int64_t start = s.Position();
    WriteTag(s, "TClP");
    WriteUInt16(s, kTClPVersion);
    WriteInt32(s, Count());
    for (int32_t i = 0; i < Count(); ++i)
        GetClip(i)->WriteChunk(s);
    return s.Position() - start;
}

int64_t TTrackClips::ReadChunk(TStream& s, TSequencerTrack* track)
{
    // The list is emptied before the tag is tested, so a stream without the chunk leaves it empty
    // and returns 0.
    if (OwnsClips)
        FreeAll();
    else
        Clear();
    const int64_t start = s.Position();
    if (!ReadTagIf(s, "TClP")) return 0;
    ReadUInt16(s);
    const int32_t count = ReadCount(s, kMinCliPBytes, "clip count beyond the chunk");
    song::ListUpdate u(*this);
    for (int32_t i = 0; i < count; ++i) {
        // The clip is owned here until Add, so a failed read frees it, while the clips before it
        // stay in the list. The id drawn by the constructor gives way to the stored one.
        auto clip = std::make_unique<TTrackClip>(track);
        if (clip->ReadChunk(s) == 0) throw EReadError("clip chunk missing");
        Add(clip.release());
    }
    return s.Position() - start;
}

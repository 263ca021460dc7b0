// The TMst chunk, the edit bracket and the undo images of song edits.

#include <algorithm>
#include <array>
#include <filesystem>
#include <mutex>
#include <vector>

#include "foundation/global_section.h"
#include "foundation/stream_helpers.h"
#include "platform/user_interface.h"
#include "song/playback_port.h"
#include "song/rack_interface.h"
#include "song/song_list_lock.h"
#include "song/seq_waves.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_master.h"

namespace {

// The program-wide audio record source chosen in the record options.
int32_t gRecordSourceIndex = 1;

constexpr const char* kFormatError = "A formatting error occurred while reading the undo information .";

} // namespace

// Writes the settings and, outside UndoMode, the song's lists and track tree after them. The
// fields carry no names or lengths, so their order and widths are the format: a change here needs
// the matching change in LoadFromStream, with a version test there to keep older songs readable.
// Returns the number of bytes written.
int64_t TTrackMaster::SaveToStream(TStream& s)
{
    const int64_t start = s.Position();
    WriteTag(s, "TMst");
    WriteUInt16(s, song::kTMstVersion);
    WriteInt32(s, View.SelectionSnap);
    WriteInt32(s, View.ClipEdgeSnap);
    WriteByte(s, View.SelectionMode);
    WriteByte(s, View.ShowTrackControls);
    WriteInt32(s, View.HorzZoom);
    WriteInt32(s, View.VertZoom);
    WriteInt32(s, View.ScrollTick);
    WriteInt32(s, View.ScrollY);
    WriteInt32(s, FSequencer.LoopStart);
    WriteInt32(s, FSequencer.LoopEnd);
    WriteInt32(s, DrawNoteLength);
    WriteInt32(s, DrawNoteVelocity);
    WriteByte(s, View.ClipEdgeAdjust);
    WriteInt16(s, FSequencer.TicksPerQuarterValue());
    WriteInt32(s, TakeCounter);
    WriteByte(s, View.AutoSelectClips);
    std::string folder = AudioFolder;
    while (!folder.empty() && folder.back() == ' ')
        folder.pop_back();
    while (!folder.empty() && folder.front() == ' ')
        folder.erase(folder.begin());
    WriteLongStr(s, folder);
    WriteInt32(s, gRecordSourceIndex);
    WriteByte(s, uint8_t(FSequencer.SongBankSelect));
    // An undo image of the settings ends here; the branches of WriteImage then append just the
    // part their kind changes.
    if (!UndoMode) {
        FSequencer.TempoList().SaveToStream(s);
        FSequencer.MeterKeys()->SaveToStream(s);
        FSequencer.Markers().SaveToStream(s);
        FPatterns.SaveToStream(s);
        FSequencer.Root().SaveToStream(s);
    }
    return s.Position() - start;
}

// Reads what SaveToStream wrote under the same UndoMode. With UndoMode set, the settings are laid
// over the song as it stands; otherwise the object is cleared first and the lists and tree are
// read too. Returns the number of bytes read.
int64_t TTrackMaster::LoadFromStream(TStream& s)
{
    const int64_t start = s.Position();
    if (!UndoMode) ClearTrackObject();
    if (ReadTagIf(s, "TMst")) {
        TTrackFolder& root = FSequencer.Root();
        root.BeginUpdate();
        try {
            const uint16_t version = ReadUInt16(s);
            // Each version test must consume exactly what that version wrote, or the fields after
            // it shift. A version 1 stream has an extra number here, and its snap is read but
            // replaced by -1. A version 4 stream has the audio folder and the extra byte before
            // the velocity, but no record source.
            if (version < 2) ReadInt32(s);
            View.SelectionSnap = ReadInt32(s);
            if (version < 2) View.SelectionSnap = -1;
            if (version > 6) View.ClipEdgeSnap = ReadInt32(s);
            View.SelectionMode = ReadByte(s);
            View.ShowTrackControls = ReadByte(s);
            View.HorzZoom = ReadInt32(s);
            View.VertZoom = ReadInt32(s);
            View.ScrollTick = ReadInt32(s);
            View.ScrollY = ReadInt32(s);
            // Both ends are read into locals because reads placed in the call's arguments could
            // run in either order.
            const int32_t loopStart = ReadInt32(s);
            const int32_t loopEnd = ReadInt32(s);
            SetLoopRange(loopStart, loopEnd);
            DrawNoteLength = ReadInt32(s);
            if (version < 5) ReadByte(s);
            DrawNoteVelocity = ReadInt32(s);
            View.ClipEdgeAdjust = ReadByte(s);
            FSequencer.SetTicksPerQuarter(ReadInt16(s));
            TakeCounter = ReadInt32(s);
            View.AutoSelectClips = ReadByte(s);
            AudioFolder.clear();
            if (version > 3) {
                std::string folder = ReadLongStr(s);
                std::error_code ec;
                // A folder that isn't on this machine is dropped, leaving AudioFolder empty. The
                // error_code keeps an unreachable path from throwing and ending the load.
                if (!folder.empty() && std::filesystem::is_directory(folder, ec)) AudioFolder = folder;
            }
            // The value is program-wide though stored with the song, so loading a song or applying
            // a settings image changes it for the whole program.
            if (version > 5) gRecordSourceIndex = ReadInt32(s);
            if (version > 2) FSequencer.SongBankSelect = ReadByte(s);
            if (!UndoMode) {
                FSequencer.TempoList().LoadFromStream(s);
                FSequencer.MeterKeys()->LoadFromStream(s);
                FSequencer.Markers().LoadFromStream(s);
                FPatterns.LoadFromStream(s);
            }
        } catch (...) {
            // The update bracket must be closed on this path as well, or the root's update count
            // would stay raised after a damaged stream.
            LinkToClipId = -1;
            root.EndUpdate();
            throw;
        }
        LinkToClipId = -1;
        root.InvalidateAll();
        root.EndUpdate();
    }
    if (!UndoMode) {
        // ClearSongLists is off while the root folder loads, because the tempo, meter, marker and
        // pattern lists have just been filled from the same stream. The earlier value comes back
        // on both ways out.
        const bool keep = ClearSongLists;
        ClearSongLists = false;
        try {
            FSequencer.Root().LoadFromStream(s);
        } catch (...) {
            ClearSongLists = keep;
            throw;
        }
        ClearSongLists = keep;
        int32_t counter = 1;
        NumberTracks(counter);
    }
    return s.Position() - start;
}

int64_t TTrackMaster::SaveUndoImage(TStream& s)
{
    UndoMode = true;
    const int64_t n = SaveToStream(s);
    UndoMode = false;
    return n;
}

int64_t TTrackMaster::LoadUndoImage(TStream& s)
{
    // UndoMode must be reset when the read throws: ApplyUndoImage then reloads the saved song
    // through LoadFromStream, which would otherwise take only the settings and leave out the lists
    // and tree.
    UndoMode = true;
    try {
        const int64_t n = LoadFromStream(s);
        UndoMode = false;
        return n;
    } catch (...) {
        UndoMode = false;
        throw;
    }
}

// ---- the edit bracket ----

bool TTrackMaster::BeginEdit()
{
    bool ok = true;
    // Only the outermost bracket checks for playback. Recording refuses the edit before the
    // nesting count is raised, so a caller that gets false must not call EndEdit.
    if (EditNesting == 0 && FSequencer.Playing) {
        if (FSequencer.Recording) {
            ShowErrorMessage("Editing functions not available during recording !");
            ok = false;
        } else {
            // Once the block reading the song is over, no block plays it until the edit ends.
            FSequencer.Locating = 1;
            FSequencer.WaitOutSongReaders();
            if (song::PlaybackPort* out = FSequencer.Playback())
                for (int32_t i = 0; i < FSequencer.Tracks().Count(); ++i)
                    out->SendTrackController(*FSequencer.Tracks().GetTrack(i), 0, 120);
        }
    }
    if (!ok) return false;
    // Brackets nest, and only the first one raises the flags and opens the root's update; the
    // matching last EndEdit undoes them.
    if (++EditNesting == 1) {
        // A card reading the song's time on the audio thread reads it as a song reader.
        FSequencer.Editing = true;
        FSequencer.WaitOutSongReaders();
        ++song::tOpenSongEdits;
        FSequencer.Root().BeginUpdate();
        if (OnBeginEdit) OnBeginEdit();
    }
    return true;
}

// Returns true only when the outermost bracket closes. With a nesting of 2 the first call leaves 1
// and returns false, the second reaches 0 and does the closing work.
bool TTrackMaster::EndEdit()
{
    if (EditNesting > 0) --EditNesting;
    if (EditNesting > 0) return false;
    ResetAllTracks(FSequencer);
    FSequencer.Modified = true;
    if (FSequencer.Root().UpdateCount() > 0) FSequencer.Root().EndUpdate();
    // The play cursors are set after the root's update has ended but before Locating is cleared,
    // so playback resumes with cursors that fit the edited song.
    if (FSequencer.Playing) SetTrackPlayCursors(FSequencer.PlayTick);
    FSequencer.Locating = 0;
    FSequencer.Editing = false;
    if (song::tOpenSongEdits > 0) --song::tOpenSongEdits;
    NotifySongChanged(FSequencer);
    return true;
}

void TTrackMaster::SetTrackPlayCursors(int32_t tick)
{
    (void)tick;
    ResetAtPosition();
}

// ---- undo images ----

void TTrackMaster::WriteClipImage(TStream& s, TTrackClip& clip)
{
    // The order is settings, pattern id, clip id, pattern, clip. A clip without a pattern gets an
    // empty one written, so ReadClipImage finds a pattern at this place in every image.
    SaveUndoImage(s);
    WriteInt32(s, clip.PatternId);
    WriteInt32(s, clip.Id);
    if (clip.Pattern())
        clip.Pattern()->SaveToStream(s);
    else
        TPattern().SaveToStream(s);
    clip.WriteChunk(s);
}

void TTrackMaster::ReadClipImage(TStream& s)
{
    LoadUndoImage(s);
    const int32_t patternId = ReadInt32(s);
    const int32_t clipId = ReadInt32(s);
    TPattern* pattern = FPatterns.FindPatternById(patternId);
    TTrackClip* clip = FSequencer.Root().GetClipById(clipId);
    // When the pattern is no longer in the song its data is read into this scratch object, because
    // the stream must still move past it to reach the clip's chunk.
    TPattern scratch;
    (pattern ? *pattern : scratch).LoadFromStream(s);
    if (clip) clip->ReadChunk(s);
}

void TTrackMaster::WriteImage(TStream& s, int16_t kind, TTrackClip* clip)
{
    if (song::IsOneClipKind(kind)) {
        if (clip) WriteClipImage(s, *clip);
    } else if (kind == song::kUndoTempo) {
        SaveUndoImage(s);
        FSequencer.TempoList().SaveToStream(s);
    } else if (kind == song::kUndoAllClips) {
        SaveUndoImage(s);
        // The count is known only after the walk, so a zero holds its place and is overwritten at
        // the end. Two tracks with 3 and 1 clips give four records and a count of 4. The position
        // must then return to the end, or later writes would land on the first record.
        const int64_t countAt = s.Position();
        WriteInt32(s, 0);
        int32_t count = 0;
        TSequencerTracks& tracks = FSequencer.Tracks();
        for (int32_t i = 0; i < tracks.Count(); ++i)
            for (int32_t j = 0; j < tracks.GetTrack(i)->Clips.Count(); ++j) {
                TTrackClip* c = tracks.GetTrack(i)->Clips.GetClip(j);
                WriteInt32(s, c->Id);
                // Tracks are stored by number from 1; ReadImage takes 1 off again to get the
                // index.
                WriteInt32(s, i + 1);
                c->WriteChunk(s);
                ++count;
            }
        const int64_t end = s.Position();
        s.SetPosition(countAt);
        WriteInt32(s, count);
        s.SetPosition(end);
    } else if (kind == song::kUndoSysXBanks) {
        FSequencer.SysXBanks().SaveToStream(s);
    } else if (kind == song::kUndoPaste || kind == song::kUndoLoadClip || kind == song::kUndoAddWaves ||
               kind == song::kUndoClearWaves) {
        // The audio pool's caller writes these images.
    } else {
        SaveToStream(s);
    }
}

void TTrackMaster::ReadImage(TStream& s, int16_t kind, bool undo)
{
    (void)undo;
    if (song::IsOneClipKind(kind)) {
        ReadClipImage(s);
    } else if (kind == song::kUndoTempo) {
        LoadUndoImage(s);
        FSequencer.TempoList().LoadFromStream(s);
        // The loaded list replaces the tempo events only, so the tempo map has to be worked out
        // from them again.
        FSequencer.TempoList().UpdateTempoMap(&FSequencer);
    } else if (kind == song::kUndoAllClips) {
        LoadUndoImage(s);
        const int32_t count = ReadInt32(s);
        // A record takes more than one byte, so a count above the bytes left must be damaged; this
        // stops it before the loop starts.
        if (count < 0 || count > s.Size() - s.Position()) throw EReadError("bad clip count");
        TSequencerTracks& tracks = FSequencer.Tracks();
        for (int32_t i = 0; i < count; ++i) {
            const int32_t id = ReadInt32(s);
            const int32_t number = ReadInt32(s);
            TTrackClip* c = FSequencer.Root().GetClipById(id);
            // The image holds no means to create a clip: each id must still be in the song, and it
            // is moved back to its recorded track before its data is read.
            if (!c || number < 1 || number > tracks.Count()) throw EReadError("bad clip record");
            TSequencerTrack* target = tracks.GetTrack(number - 1);
            if (c->Track() != target) c->SetTrack(target);
            c->ReadChunk(s);
        }
    } else if (kind == song::kUndoSysXBanks) {
        FSequencer.SysXBanks().LoadFromStream(s);
    } else if (kind == song::kUndoPaste || kind == song::kUndoLoadClip || kind == song::kUndoAddWaves ||
               kind == song::kUndoClearWaves) {
        ReadPoolImage(s, kind, undo);
    } else {
        ReadTree(s);
    }
}

void TTrackMaster::ReadTree(TStream& s)
{
    // LoadFromStream brackets only the settings chunk and its lists; this outer bracket also
    // covers the root folder read after them.
    FSequencer.Root().BeginUpdate();
    try {
        LoadFromStream(s);
    } catch (...) {
        FSequencer.Root().EndUpdate();
        throw;
    }
    FSequencer.Root().EndUpdate();
}

// The pool goes first, so the tree read after it finds the waves its audio patterns name.
void TTrackMaster::ReadPoolImage(TStream& s, int16_t kind, bool undo)
{
    TSeqWaves* pool = FSequencer.AudioPool();
    if (!pool) throw EReadError("the song has no audio pool");
    if (kind == song::kUndoAddWaves) {
        // The image of added waves is an id list alone, with no tree behind it, hence the early
        // return.
        pool->ApplyIdList(undo, s);
        return;
    }
    if (kind == song::kUndoClearWaves) {
        // Clearing is the reverse of adding, so the direction is turned round: redoing a clear
        // passes the same flag as undoing an add.
        pool->ApplyIdList(!undo, s);
    } else {
        TSeqWaveInfoArray info;
        TSeqWaves::ReadIdList(s, info);
        if (undo)
            pool->RestoreListed(info);
        else
            pool->RemoveUnlisted(info);
    }
    ReadTree(s);
}

// Takes the image of the song before the change, so it must be called before anything is altered,
// with TargetClip already set for the one-clip kinds. Both streams start with the kind, which
// ApplyUndoImage reads first to choose the reader. The caller owns the step until EndUndo.
std::unique_ptr<TundoRedo> TTrackMaster::BeginUndo(const std::string& caption, int16_t kind, bool memory)
{
    auto procedure = [this](TundoRedo& step, bool undo) { ApplyUndoImage(step, undo); };
    auto step = memory ? FUndo.BeginMemStep(caption, kind, procedure, nullptr, this)
                       : FUndo.BeginStep(caption, kind, procedure, nullptr, this);
    if (!step->UndoStream) step->UndoStream = std::make_unique<TUndoStream>();
    if (!step->RedoStream) step->RedoStream = std::make_unique<TUndoStream>();
    WriteInt16(*step->UndoStream, kind);
    WriteImage(*step->UndoStream, kind, TargetClip);
    WriteInt16(*step->RedoStream, kind);
    return step;
}

// Completes the step with the image after the change and hands it to the history. For a one-clip
// kind TargetClip must still be the clip BeginUndo saw, or undo and redo would act on different
// clips. A null step does nothing.
void TTrackMaster::EndUndo(std::unique_ptr<TundoRedo> step)
{
    if (!step) return;
    WriteImage(*step->RedoStream, step->Kind, TargetClip);
    FUndo.AddStep(std::move(step));
    FSequencer.Modified = true;
    NotifySongChanged(FSequencer);
    RequestRepaint();
}

// Like BeginUndo, but for the clip given instead of TargetClip, and kept in memory. The image is
// always a clip image, so the kind must be one that IsOneClipKind accepts; otherwise ReadImage
// would read it back as something else.
std::unique_ptr<TundoRedo> TTrackMaster::BeginClipUndo(const std::string& caption, int16_t kind, TTrackClip* clip)
{
    if (!clip) return nullptr;
    auto step = FUndo.BeginMemStep(
        caption, kind, [this](TundoRedo& s, bool undo) { ApplyUndoImage(s, undo); }, nullptr, this);
    if (!step->UndoStream) step->UndoStream = std::make_unique<TUndoStream>();
    if (!step->RedoStream) step->RedoStream = std::make_unique<TUndoStream>();
    WriteInt16(*step->UndoStream, kind);
    WriteClipImage(*step->UndoStream, *clip);
    WriteInt16(*step->RedoStream, kind);
    return step;
}

void TTrackMaster::EndClipUndo(std::unique_ptr<TundoRedo> step, TTrackClip* clip)
{
    if (!step || !clip) return;
    WriteClipImage(*step->RedoStream, *clip);
    FUndo.AddStep(std::move(step));
    NotifySongChanged(FSequencer);
}

void TTrackMaster::ApplyUndoImage(TundoRedo& step, bool undo)
{
    TUndoStream* s = undo ? step.UndoStream.get() : step.RedoStream.get();
    if (!s) return;
    // The song as it was, so a damaged image changes nothing.
    TMemoryStream saved;
    SaveToStream(saved);
    TMemoryStream savedBanks;
    // The banks are saved apart from the song because an image of kind kUndoSysXBanks replaces
    // them directly.
    FSequencer.SysXBanks().SaveToStream(savedBanks);
    try {
        s->SetPosition(0);
        const int16_t kind = ReadInt16(*s);
        ReadImage(*s, kind, undo);
    } catch (const std::exception&) {
        // The failed read may have changed part of the song already, so the whole song and the
        // banks are loaded back from the copies taken above.
        saved.SetPosition(0);
        LoadFromStream(saved);
        savedBanks.SetPosition(0);
        FSequencer.SysXBanks().LoadFromStream(savedBanks);
        ShowErrorMessage(kFormatError);
    }
    ProcessChanges();
}

bool TTrackMaster::UndoStep() { return StepHistory(true); }
bool TTrackMaster::RedoStep() { return StepHistory(false); }

bool TTrackMaster::StepHistory(bool undo)
{
    // Checked before BeginEdit, so asking with an empty history doesn't interrupt playback.
    if (!(undo ? FUndo.CanUndo() : FUndo.CanRedo())) {
        ShowInfoMessage(undo ? "Nothing to undo" : "Nothing to redo");
        return false;
    }
    if (!BeginEdit()) return false;
    if (undo)
        FUndo.Undo();
    else
        FUndo.Redo();
    EndEdit();
    return true;
}

bool TTrackMaster::ChangeTicksPerQuarter()
{
    if (!::CheckStoppedEditAllowed(FSequencer)) return false;
    const int32_t old = FSequencer.TicksPerQuarter();
    int32_t chosen = old;
    if (!OnChooseTpqn || !OnChooseTpqn(old, chosen)) return false;
    if (chosen == old) {
        ShowInfoMessage("You chose the same TPQN");
        return false;
    }
    // The upper bound is that of the 16-bit field in which SaveToStream stores the resolution.
    if (chosen <= 0 || chosen > INT16_MAX) return false;
    if (!BeginEdit()) return false;
    auto step = BeginUndo("Change TPQN", song::kUndoChangeTpqn);
    ChangeResolution(old, chosen);
    // The redo image is taken by EndUndo, after the edit has closed, and so shows the song in its
    // new resolution.
    EndEdit();
    EndUndo(std::move(step));
    return true;
}

bool TTrackMaster::InsertSysXEvent(int32_t tick, TTrackClip& clip)
{
    // A missing chooser or a negative answer ends like an unknown bank: the message is shown and
    // nothing is inserted.
    const int32_t bank = OnChooseSysXBank ? OnChooseSysXBank() : -1;
    TSysXBank* b = bank >= 0 ? FSequencer.SysXBanks().FindById(bank) : nullptr;
    if (!b) {
        ShowErrorMessage("That SYSX bank does not exist .");
        return false;
    }
    if (b->Bytes.empty() && !ConfirmYesNo("There is no SysX data defined for that bank . Proceed ?")) return false;
    if (OnChooseSysXTime && !OnChooseSysXTime(tick)) return false;
    if (!clip.Pattern() || !BeginEdit()) return false;
    // Set before BeginUndo, which passes TargetClip to the image writer.
    TargetClip = &clip;
    auto step = BeginUndo("Insert SysX Event", song::kUndoInsertSysX);
    auto* e = new TEventRecord();
    e->Kind = fnd::kKindSysEx;
    // Event times count from the clip's start: tick 1920 in a clip at 1536 is stored as 384. Data1
    // holds the bank's id, not its bytes.
    e->Time = tick - clip.Position();
    e->Data1 = bank;
    clip.Pattern()->Add(e);
    clip.Pattern()->Sort();
    clip.Pattern()->Changed();
    EndEdit();
    EndUndo(std::move(step));
    return true;
}

// Walks the events of the synth tracks whose port has a card in the rack and passes their numbers
// to that card. The counters are reset for each track, so a number is handed over again for the
// next one.
void TTrackMaster::RemapControllers()
{
    constexpr int32_t kCounters = 20000;
    std::vector<int32_t> seen(kCounters);
    TSequencerTracks& tracks = FSequencer.Tracks();
    for (int32_t i = 0; i < tracks.Count(); ++i) {
        TSequencerTrack& t = *tracks.GetTrack(i);
        song::SongCard* card =
            t.TrackType == ttSynth && FSequencer.Rack() ? FSequencer.Rack()->GetCardByNumber(t.Port) : nullptr;
        if (!card) continue;
        std::fill(seen.begin(), seen.end(), 0);
        for (int32_t j = 0; j < t.Events.Count(); ++j) {
            const TEventRecord& e = *t.Events.Event(j);
            const int32_t n = e.Data1;
            // A number outside the table can't be remembered and is passed on at each event. Two
            // events with 7 make one call, two with 25000 make two.
            if (n < 0 || n >= kCounters)
                card->RemapController(e.Kind, n);
            else if (seen[size_t(n)]++ == 0)
                card->RemapController(e.Kind, n);
        }
    }
}

/*
 * Builds, clears and tears down a song, and answers timing questions about it: current tempo, bar
 * and beat, grid snapping and ticks to samples. The meter and tempo lists share one change
 * handler, which rebuilds the tempo map unless the song is being destroyed. The audio thread reads
 * these lists, so clearing them or rebuilding the map happens under a lock. Windows come from a
 * factory callback and are held as plain pointers until they report that they closed. The settings
 * files share one layout, eight magic bytes and then the payload, and a bad file never leaves
 * half-read values behind.
 */
#include "song/sequencer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "foundation/application.h"
#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/global_section.h"
#include "foundation/settings.h"
#include "platform/atomic_file.h"
#include "platform/dispatcher.h"
#include "platform/log.h"
#include "platform/path_lookup.h"
#include "song/chunk_fields.h"
#include "song/audio_pattern.h"
#include "song/playback_port.h"
#include "song/rack_interface.h"
#include "song/seq_waves.h"
#include "song/song_hooks.h"
#include "song/song_list_lock.h"
#include "song/track_master.h"
#include "song/sequencer_track.h"

namespace {

constexpr int32_t kControllerAllSoundOff = 120;
constexpr int32_t kControllerAllNotesOff = 123;

constexpr char kProjSettingsMagic[] = "DEFPSETT";
constexpr char kAuthorMagic[] = "DEFAUTHR";
constexpr char kEditParamsMagic[] = "ZQRVEPRM";
constexpr char kEditParamsVersion[] = "3.01";
// Files written before this version lack the two values at the end.
constexpr char kEditParamsFullVersion[] = "1.43";
// Versions are stored as exactly four characters and magics as eight, both without a terminating
// zero, so these sizes must match the literals above.
constexpr size_t kVersionSize = 4;
constexpr size_t kMagicSize = 8;
constexpr int32_t kMinLoop = 1;
constexpr int32_t kMaxLoop = 64;
constexpr float kMsPerMinute = 60000.0f;
constexpr float kDefaultBpm = 120.0f;

// A missing, an unreadable and an empty file all come back as an empty string, so the caller
// cannot tell them apart.
std::string ReadFileBytes(const std::string& fileName)
{
    std::string bytes;
    if (!plat::FileExists(fileName) || !fnd::ReadWholeFile(fileName, bytes)) return {};
    return bytes;
}

// Creates the folder first, because the config folder may not exist yet. The result tells only
// whether the file itself was written.
bool WriteMemory(const std::string& fileName, TMemoryStream& memory)
{
    const std::vector<uint8_t> bytes = memory.Bytes();
    fnd::ForceFolders(fnd::ExtractFilePath(fileName));
    return plat::WriteFileAtomically(fileName,
                                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A settings file is ours when it starts with the magic; anything else is removed.
bool OpenSettingsFile(const std::string& fileName, const char* magic, TMemoryStream& memory)
{
    const std::string bytes = ReadFileBytes(fileName);
    if (bytes.empty()) {
        fnd::RemoveFileIfExists(fileName);
        return false;
    }
    if (bytes.size() < kMagicSize || bytes.compare(0, kMagicSize, magic) != 0) {
        std::remove(fileName.c_str());
        return false;
    }
    // Only the payload goes into the stream, so Size() does not count the magic; LoadEditParams
    // relies on that for its length check. The rewind is needed because writing left the position
    // at the end.
    memory.WriteBuffer(bytes.data() + kMagicSize, int64_t(bytes.size() - kMagicSize));
    memory.SetPosition(0);
    return true;
}

// A count, a length byte and the characters; a count beyond the length byte's 255 is cut,
// never trusted past what the file holds.
std::string ReadAuthorString(TStream& s)
{
    // The count is signed, so a negative one is treated like zero and gives an empty text. A count
    // of 300 with 40 bytes left throws, and LoadDefaultAuthor then drops the whole file.
    const int16_t count = ReadInt16(s);
    if (count <= 0) return {};
    if (count > s.Size() - s.Position()) throw EReadError("author text cut short");
    return ReadShortStrField(s, count).substr(0, song::kMaxShortName);
}

} // namespace

// Keeps the value within 1 to 64 quarters: 0 becomes 1, 100 becomes 64.
int32_t song::ClampMinLoopQuarters(int32_t value) { return std::clamp(value, kMinLoop, kMaxLoop); }

song::SongRoot::SongRoot(TSequencerTracks* tracks, TSequencer* sequencer)
    : TTrackFolder(tracks, sequencer), sequencer_(sequencer)
{
}

// An installed handler replaces the folder's own processing; it does not run in addition to it.
void song::SongRoot::ProcessChanges()
{
    if (OnProcessChanges)
        OnProcessChanges();
    else
        TTrackFolder::ProcessChanges();
}

void song::SongRoot::SoloChanged()
{
    // SoloActive holds the result of a search through the whole tree, so it is only as fresh as
    // the last call here. ClearSongData resets it by hand.
    if (sequencer_) sequencer_->SoloActive = AnySoloInTree();
}

// FRoot is built from the raw pointer held by FTracks, so FTracks has to be declared before FRoot
// in the class; members are initialised in declaration order, not in the order written here. The
// rack is linked last, when lists, settings and handlers are in place.
TSequencer::TSequencer(TCustomSynthMaster* rack)
    : FRack(rack), FMetronome(this), FMeterKeys(this), FTempoList(this),
      FTracks(std::make_unique<TSequencerTracks>(this)), FRoot(std::make_unique<song::SongRoot>(FTracks.get(), this)),
      FMarkers(this), FSysXBanks(this), FControls(this), FSeqWaves(std::make_unique<TSeqWaves>(this))
{
    song::InstallAudioPatterns();
    FGlobalBankSelect = IniReadInt("MIDI", "GBANKSELECTMETHOD", 0);
    DefaultEditParams(EditParams);
    InitProjectSettings(ProjectSettings);
    song::Hooks().CreateTrack = song::MakeSequencerTrack;
    FTracks->OnTracksChange = [this](TSequencer*) { DoTracksChange(*this); };
    FMeterKeys.OnChange = [this](TSequencerList*) {
        if (!FDestroying) RebuildTempoMap();
    };
    FTempoList.OnChange = FMeterKeys.OnChange;
    FTempoList.Normalize();
    SetGlobalTranspose(0);
    ApplySettings();
    if (FRack) FRack->SetLinkedSong(this, true);
}

// Null is allowed and leaves the song without a rack. FRack already holds the new value when the
// old rack is unlinked and the track outputs are resolved again, so that step works against the
// new rack. LoadNesting is raised only around it and must be lowered again on the way out.
void TSequencer::SetRack(TCustomSynthMaster* rack)
{
    if (rack == FRack) return;
    TCustomSynthMaster* old = FRack;
    FRack = rack;
    if (old) {
        old->SetLinkedSong(this, false);
        ++LoadNesting;
        FTracks->ResolveOutputs();
        --LoadNesting;
    }
    if (rack) rack->SetLinkedSong(this, true);
}

TSequencer::~TSequencer()
{
    // Set before anything is emptied: the list handler and RebuildTempoMap both test it, so
    // clearing the lists below does not rebuild a map for a dying song.
    FDestroying = true;
    Playing = false;
    Recording = false;
    Stopped = true;
    Log("SEQ DESTROY 1");
    // Has to come before ClearSongData, which empties the pool and would leave nothing to look
    // through.
    FSeqWaves->PurgeGarbage(true, true);
    ClearSongData();
    if (FRack) FRack->SetLinkedSong(this, false);
    FRack = nullptr;
    Log("SEQ DESTROY 2");
    if (KeepEditParams) SaveEditParams(EditParams, EditParamsFile());
    FMeterKeys.OnChange = nullptr;
    FTempoList.OnChange = nullptr;
    FTracks->OnTracksChange = nullptr;
    // The root was given a pointer to the track list, so it goes first while that list still
    // exists. The handlers were dropped above because they capture this song.
    FRoot.reset();
    FTracks.reset();
    FSeqWaves.reset();
    Log("SEQ DESTROY 5");
    // Views still attached get nothing more from this song.
    for (int32_t i = 0; i < FControls.Count(); ++i)
        plat::Dispatcher::Instance().CancelOwner(FControls.GetView(i));
    FControls.Clear();
    Log("SEQ DESTROY 6");
}

void TSequencer::Log(const char* line)
{
    if (TheApplication && TheApplication->Settings.DebugLog) plat::LogLine(line);
}

// Takes the last tempo event at or before the play position, which relies on the list being in
// time order. With events at ticks 0 and 1920 and play at 1000, the first one counts; of two
// events on the same tick, the later in the list wins. Before the first event the default tempo
// applies.
int32_t TSequencer::CurrentTempo() const
{
    const TEventRecord* r = nullptr;
    for (int32_t i = 0; i < FTempoList.Count(); ++i) {
        if (FTempoList.Event(i)->Time > PlayTick) break;
        r = FTempoList.Event(i);
    }
    return r ? r->Data1 : song::kDefaultTempo;
}

float TSequencer::CurrentTempoBpm() const
{
    // Source 0 uses the song's own tempo, stored in hundredths, so 12050 gives 120.5. Source 1
    // uses the externally measured tempo, and other values fall back to 120.
    switch (ProjectSettings.Byte(kPsClockSource)) {
    case 0:
        return float(CurrentTempo()) * 0.01f;
    case 1:
        return ExternalBpm;
    default:
        return kDefaultBpm;
    }
}

void TSequencer::NotifyStateChanged()
{
    PostToViews(song::kViewStateChanged);
    if (OnStateChanged) OnStateChanged(this);
}

void TSequencer::LoadSettings()
{
    SafeLoop = IniReadBool("SEQX", "SAFELOOP", true);
    MinLoopQuarters = song::ClampMinLoopQuarters(IniReadInt("SEQX", "MINLOOPQN", 4));
    FMetronome.LoadFromFile(MetronomeFile());
    // KeepEditParams is set by ApplySettings, not here, so a changed option takes effect only if
    // ApplySettings ran before this call.
    if (KeepEditParams) LoadEditParams(EditParams, EditParamsFile());
    FMetronome.UpdateSynth(true);
}

void TSequencer::ApplySettings()
{
    MinLoopQuarters = song::ClampMinLoopQuarters(IniReadInt("SEQX", "MINLOOPQN", 4));
    KeepEditParams = TheApplication && TheApplication->Settings.RememberEditParams;
    PostToViews(song::kViewUpdate);
}

void TSequencer::SaveMetronome() { FMetronome.SaveToFile(MetronomeFile()); }

void TSequencer::ClearSongData()
{
    Log("CLEARSONGDATA 1");
    // The play clock reads these lists on the audio thread under the global section: a song
    // opened while the engine runs must not empty them under its feet.
    {
        std::lock_guard lists(GlobalSection);
        FTempoList.Clear();
        FMarkers.Clear();
        FMeterKeys.Clear();
    }
    Log("CLEARSONGDATA 2");
    {
        // The inner block ends the list update before the track list itself is cleared.
        song::ListUpdate u(FRoot->Children);
        FRoot->FreeChildren();
    }
    Log("CLEARSONGDATA 3");
    FTracks->Clear();
    FSeqWaves->Clear();
    FSysXBanks.Clear();
    AudioFiles.Clear();
    for (std::string& text : SongInfo.Strings)
        text.clear();
    SongInfo.Notes.clear();
    SoloActive = false;
    // Both positions go back together, as RebuildTempoMap also keeps them equal.
    PlayTick = 0;
    MidiOutTick = 0;
    Log("CLEARSONGDATA 4");
    if (FBeatCalculator) FBeatCalculator->CloseWindow();
    FBeatCalculator = nullptr;
    PostToViews(song::kViewSongCleared);
    Log("CLEARSONGDATA 5");
}

void TSequencer::SetTempoPercent(int16_t percent)
{
    // An unchanged percentage returns early. Otherwise the integer is kept for display and
    // comparison, while the factor is stored atomically for readers on other threads: 50 percent
    // gives 0.5.
    if (percent == TempoPercent) return;
    TempoPercent = percent;
    FTempoFactor.store(float(percent) * 0.01f, std::memory_order_relaxed);
}

void TSequencer::SetVelocityPercent(int16_t percent)
{
    if (percent == VelocityPercent) return;
    VelocityPercent = percent;
    VelocityFactor.store(float(percent) / 100.0f, std::memory_order_relaxed);
}

void TSequencer::SetGlobalTranspose(int32_t semitones)
{
    // The value is narrowed to eight bits, so it must lie within -128 to 127. The handler is
    // called even when the value stays the same.
    GlobalTranspose.store(int8_t(semitones), std::memory_order_relaxed);
    if (OnTransposeChanged) OnTransposeChanged(this);
}

void TSequencer::SetLoopEnabled(bool value)
{
    if (value == LoopEnabled) return;
    LoopEnabled = value;
    // Audio clips read ahead where play will jump back to, which the loop decides.
    if (auto* master = dynamic_cast<TTrackMaster*>(FMaster)) master->CueClips();
}

void TSequencer::RebuildTempoMap()
{
    if (FDestroying) return;
    // The clock reads the map in every block.
    const song::SongListLock lock;
    FTempoList.UpdateTempoMap(this);
    // Both positions take the new map at the play position.
    MidiOutTick = PlayTick;
    // Comes after the map update and still under the lock, so the audio patterns are refreshed
    // against the new map.
    FTracks->RefreshAudioPatterns();
}

void TSequencer::ClearGroove()
{
    // Play-back reads the groove in every block, and the master card writes it there.
    std::lock_guard lock(GlobalSection);
    if (auto* master = dynamic_cast<TTrackMaster*>(FMaster)) master->Groove() = {};
}

// Counts the events in the master track's patterns only, not those of other tracks. Empty slots
// are skipped, and without a master the total is 0.
int32_t TSequencer::TotalEventCount()
{
    if (!FMaster) return 0;
    int32_t total = 0;
    TPatternList& patterns = FMaster->Patterns();
    for (int32_t i = 0; i < patterns.Count(); ++i)
        if (TPattern* p = patterns.GetPattern(i)) total += p->Count();
    return total;
}

// Only MIDI tracks get the controller directly. Synths are reached through the rack, and only for
// 120 and 123; another controller, such as 7, never gets to them from here.
void TSequencer::SendControllerToTracks(int32_t controller)
{
    TSequencerTracks& tracks = Tracks();
    for (int32_t i = 0; i < tracks.Count(); ++i)
        if (tracks.GetTrack(i)->TrackType == ttMidi) SendControllerToTrack(*tracks.GetTrack(i), controller);
    if ((controller == kControllerAllSoundOff || controller == kControllerAllNotesOff) && FRack) FRack->AllNotesOff();
}

void TSequencer::SendControllerToTrack(TSequencerTrack& track, int32_t controller)
{
    if (track.TrackType == ttMidi) {
        if (FPlayback) FPlayback->SendTrackController(track, 0, controller);
    } else if (track.TrackType == ttSynth && track.Plugin &&
               (controller == kControllerAllSoundOff || controller == kControllerAllNotesOff)) {
        // A synth track called directly gets its notes released on its own channel only, unlike
        // the rack-wide release in SendControllerToTracks.
        track.Plugin->SendAllNotesOff(track.MIDIChannel);
    }
}

void TSequencer::SampleRefresh()
{
    if (SamplerRefreshOption && song::Hooks().SamplerRefresh) song::Hooks().SamplerRefresh();
}

void TSequencer::RackRefresh()
{
    if (!RackRefreshOption || !FRack) return;
    const fnd::ApplicationHooks& app = fnd::Hooks();
    if (app.SuspendAudio) app.SuspendAudio();
    FRack->RefreshRack();
    if (app.ResumeAudio) app.ResumeAudio();
}

void TSequencer::LockSequencer() { LockGlobalSection(); }
void TSequencer::UnlockSequencer() { UnlockGlobalSection(); }

// Returns false and leaves the output untouched when the meter gives no beat length or the tick
// lies before the bar start.
bool TSequencer::TicksToBarBeat(int32_t tick, TBarBeat& out)
{
    TBarInfo info;
    FMeterKeys.FindBar(tick, info);
    const int32_t perBeat = info.TicksPerBeat;
    if (perBeat <= 0) return false;
    const int32_t into = tick - info.BarStart;
    // Runs one step past the last beat on purpose. With 4 beats of 480 ticks, 1000 ticks into the
    // bar gives beat 3 with 40 left over; 1920 to 2399 matches the extra step and becomes beat 1
    // of the next bar, with offset 0.
    for (int32_t i = 0; i <= info.Numerator; ++i) {
        if (i * perBeat > into || into >= (i + 1) * perBeat) continue;
        if (i + 1 > info.Numerator)
            out = {info.Bar + 1, 1, 0, tick};
        else
            out = {info.Bar, uint8_t(i + 1), uint16_t(into - i * perBeat), tick};
        return true;
    }
    return false;
}

int32_t TSequencer::SnapToGrid(int32_t tick) const
{
    // A snap of zero or less means a step of one tick, which also avoids dividing by zero. With a
    // step of 120, tick 170 snaps to 120 and tick 190 to 240.
    const int32_t step = SnapTicks > 0 ? SnapTicks : 1;
    // RoundToMultiple's rounding, in 64 bits: near the last tick the multiple can pass 2^31.
    int64_t r = int64_t(step) * RoundF(float(double(tick) / double(step)));
    // Steps back by whole grid steps, so the result stays on the grid and below kMaxTick.
    while (r >= song::kMaxTick)
        r -= step;
    return int32_t(r);
}

int32_t TSequencer::TicksToSamples(int32_t fromTick, int32_t toTick, int32_t sampleRate)
{
    const int32_t ms =
        FTempoList.TicksToMilliseconds(toTick, this, false) - FTempoList.TicksToMilliseconds(fromTick, this, false);
    // Rounds half away from zero in both directions: at 44100, 5 ms is 220.5 samples and gives
    // 221, and -5 ms gives -221. The product needs 64 bits, since at that rate it passes 2^31
    // after about 49 seconds.
    return int32_t((int64_t(ms) * sampleRate + (ms >= 0 ? 500 : -500)) / 1000);
}

bool TSequencer::MetronomeActive() const
{
    // While paused, the play and record switches do not count; the last line decides, as it does
    // when stopped.
    if (Playing && !Paused) return Recording ? FMetronome.OnForRecording : FMetronome.OnForPlayback;
    return CountingIn || FMetronome.OnWhenNotPlaying;
}

// ---- windows ----

namespace {
// A new window of the factory, attached when it is a view.
song::SongWindow* MakeWindow(TSequencer& s, song::SongWindowKind kind)
{
    // Without a factory, or when it makes nothing, the result is null. The cast passes null
    // through, so nothing is attached, and callers must test the pointer.
    song::SongWindow* w = s.OnCreateWindow ? s.OnCreateWindow(kind, s) : nullptr;
    if (auto* view = dynamic_cast<song::SequencerView*>(w)) s.AttachView(view);
    return w;
}
} // namespace

void TSequencer::ShowSequencerWindow(void* mdiParent)
{
    // The same parent again does nothing; BringSequencerWindowToFront is the call that shows an
    // existing window.
    if (mdiParent == FMdiParent) return;
    FMdiParent = mdiParent;
    FSequencerWindow = MakeWindow(*this, song::SongWindowKind::Sequencer);
    if (FSequencerWindow) FSequencerWindow->RefreshWindow();
}

void TSequencer::BringSequencerWindowToFront()
{
    if (FSequencerWindow) FSequencerWindow->ShowWindow();
}

void TSequencer::ShowGlobalsWindow()
{
    if (!FGlobalsWindow) {
        FGlobalsWindow = MakeWindow(*this, song::SongWindowKind::Globals);
        if (!FGlobalsWindow) return;
        FGlobalsWindow->RefreshWindow();
    }
    FGlobalsWindow->ShowWindow();
}

void TSequencer::ShowBeatCalculator()
{
    // Made through the factory directly rather than MakeWindow, so it is not attached as a view.
    // ClearSongData closes it along with the song.
    if (!FBeatCalculator)
        FBeatCalculator = OnCreateWindow ? OnCreateWindow(song::SongWindowKind::BeatCalculator, *this) : nullptr;
    if (FBeatCalculator) FBeatCalculator->ShowWindow();
}

bool TSequencer::EditProjectInfo()
{
    if (!OnProjectInfoDialog || !OnProjectInfoDialog(*this)) return false;
    Modified = true;
    return true;
}

bool TSequencer::EditProjectSettings()
{
    // The checks run left to right, so the dialog does not open when editing is not allowed. It is
    // handed the live settings, not a copy.
    return CheckEditAllowed(*this) && OnProjectSettingsDialog && OnProjectSettingsDialog(*this, ProjectSettings);
}

void TSequencer::WindowClosed(song::SongWindow* window)
{
    if (!window) return;
    // Only forgets the pointers, without deleting the window. The tracks are told about every
    // closed window, since it may be one of their editors.
    for (song::SongWindow** slot : {&FSequencerWindow, &FGlobalsWindow, &FBeatCalculator})
        if (*slot == window) *slot = nullptr;
    if (auto* view = dynamic_cast<song::SequencerView*>(window)) DetachView(view);
    FTracks->EditorClosed(window);
}

song::SongWindow* TSequencer::Window(song::SongWindowKind kind) const
{
    switch (kind) {
    case song::SongWindowKind::Sequencer:
        return FSequencerWindow;
    case song::SongWindowKind::Globals:
        return FGlobalsWindow;
    case song::SongWindowKind::BeatCalculator:
        return FBeatCalculator;
    default:
        return nullptr;
    }
}

// ---- settings files ----

std::string TSequencer::ProjectSettingsFile() { return fnd::ConfigPath("Config/envProjSettings.env"); }
std::string TSequencer::AuthorFile() { return fnd::ConfigPath("Config/envAuthor.env"); }
std::string TSequencer::MetronomeFile() { return fnd::ConfigPath("Config/envXMetronome.env"); }

void TSequencer::LoadDefaultProjectSettings(TProjectSettings& settings, const std::string& fileName)
{
    InitProjectSettings(settings);
    TMemoryStream memory;
    if (!OpenSettingsFile(fileName, kProjSettingsMagic, memory)) return;
    // Reads into a copy, because the reader can throw halfway; the caller then still has the
    // complete defaults set above.
    TProjectSettings read = settings;
    try {
        ReadProjectSettings(memory, read);
    } catch (const EReadError&) {
        return;
    }
    settings = read;
}

bool TSequencer::SaveDefaultProjectSettings(const TProjectSettings& settings, const std::string& fileName)
{
    TMemoryStream memory;
    memory.WriteBuffer(kProjSettingsMagic, kMagicSize);
    WriteProjectSettings(memory, settings);
    return WriteMemory(fileName, memory);
}

void TSequencer::LoadDefaultAuthor(const std::string& fileName)
{
    TMemoryStream memory;
    if (!OpenSettingsFile(fileName, kAuthorMagic, memory)) return;
    // All strings are read before any is copied to the song, so a file cut short leaves the song's
    // author texts as they were instead of resetting them.
    std::array<std::string, song::kAuthorStrings> read;
    try {
        for (std::string& text : read)
            text = ReadAuthorString(memory);
    } catch (const EReadError&) {
        return;
    }
    for (size_t i = 0; i < read.size(); ++i)
        SongInfo.Strings[i] = read[i];
}

bool TSequencer::SaveDefaultAuthor(const std::string& fileName) const
{
    TMemoryStream memory;
    memory.WriteBuffer(kAuthorMagic, kMagicSize);
    // The strings must be written in the same index order in which LoadDefaultAuthor reads them.
    for (int32_t i = 0; i < song::kAuthorStrings; ++i)
        WriteTrimmedStr16(memory, SongInfo.Strings[size_t(i)].substr(0, song::kMaxShortName));
    return WriteMemory(fileName, memory);
}

// ---- song edit parameters ----

int32_t song::EditParamInt(const EditParams& params, size_t offset)
{
    // Copies bytes instead of casting the pointer, since the offset into the byte array need not
    // be aligned for an integer. Offset plus four must stay within the array; nothing checks it
    // here.
    int32_t v = 0;
    std::memcpy(&v, params.data() + offset, sizeof v);
    return v;
}

void song::SetEditParamInt(EditParams& params, size_t offset, int32_t value)
{
    std::memcpy(params.data() + offset, &value, sizeof value);
}

std::string TSequencer::EditParamsFile() { return fnd::ConfigPath("Config/envSongEditparams.env"); }

void TSequencer::DefaultEditParams(song::EditParams& params)
{
    params.fill(0);
    // Each pair is a byte offset and the integer stored there, so {4, 100} fills bytes 4 to 7. The
    // two single bytes set afterwards, 25 and 49, lie outside all of these integers.
    for (auto [offset, value] :
         {std::pair<size_t, int32_t>{4, 100}, {12, 15}, {20, 100}, {44, 1}, {56, 8}, {60, 100}, {64, 30}})
        song::SetEditParamInt(params, offset, value);
    params[25] = 1;
    params[49] = 1;
}

void TSequencer::LoadEditParams(song::EditParams& params, const std::string& fileName)
{
    DefaultEditParams(params);
    TMemoryStream memory;
    if (!OpenSettingsFile(fileName, kEditParamsMagic, memory)) return;
    // A file cut short keeps the defaults rather than half a record.
    if (memory.Size() < int64_t(kVersionSize + song::kEditParamsSize)) return;
    char version[kVersionSize];
    memory.ReadBuffer(version, kVersionSize);
    params.fill(0);
    memory.ReadBuffer(params.data(), song::kEditParamsSize);
    // Compares as text, which matches numeric order only while versions keep the form digit,
    // point, two digits: "1.42" is older than "1.43", "3.01" is not. Older files get 100 at offset
    // 64, although a fresh set of defaults has 30 there.
    if (std::string_view(version, kVersionSize) < std::string_view(kEditParamsFullVersion)) {
        song::SetEditParamInt(params, 60, 100);
        song::SetEditParamInt(params, 64, 100);
    }
}

bool TSequencer::SaveEditParams(const song::EditParams& params, const std::string& fileName)
{
    TMemoryStream memory;
    // Magic, version, then the raw parameter block: LoadEditParams expects exactly this order.
    memory.WriteBuffer(kEditParamsMagic, kMagicSize);
    memory.WriteBuffer(kEditParamsVersion, kVersionSize);
    memory.WriteBuffer(params.data(), song::kEditParamsSize);
    return WriteMemory(fileName, memory);
}

/*
 * Converts between MIDI files and the song. Import parses the file completely, then clears the
 * song and refills it in a fixed order: meters and keys, tempos and markers, tracks, events, note
 * durations, clip positions. Export gathers a conductor track and one stream per source in
 * temporary event lists, sorts them and writes them out as messages. The song takes over the
 * file's ticks per quarter, so event times need no rescaling in either direction. The dialog
 * functions wrap these two paths and ask the hooks for the user's choices.
 */
#include "song/midi_song_file.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/settings.h"
#include "foundation/midi_message_handler.h"
#include "song/event_list.h"
#include "song/load_swap.h"
#include "song/song_list_lock.h"
#include "song/clip_master.h"
#include "song/markers.h"
#include "song/meter_keys.h"
#include "song/midi_messages.h"
#include "song/midi_file_stream.h"
#include "platform/user_interface.h"
#include "song/pattern.h"
#include "song/rack_interface.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/song_autosave.h"
#include "song/tempo_list.h"
#include "song/track_tree.h"
#include "song/track_clip.h"

namespace song {

namespace {

constexpr uint8_t kMetaText = 0x01;
constexpr uint8_t kMetaMarker = 0x06;
constexpr uint8_t kMetaPort = 0x21;
constexpr uint8_t kMetaTempo = 0x51;
constexpr uint8_t kMetaSmpte = 0x54;
constexpr uint8_t kMetaTimeSignature = 0x58;
constexpr uint8_t kMetaKeySignature = 0x59;
constexpr uint8_t kMetaSequencer = 0x7F;
// Given to each imported event at first; a note-on that finds no note-off keeps these 20 ticks.
constexpr int32_t kImportedDuration = 20;
constexpr int16_t kMetaChannel = 15;
// Channels are counted from 0 here, so this is the percussion channel that users know as 10.
constexpr int32_t kDrumChannel = 9;
// 60,000,000 microseconds per minute times 100. Divided by the microseconds per quarter it gives
// the stored tempo directly: 500000 gives 12000, which is 120 BPM.
constexpr double kMicrosPerMinuteTimes100 = 6'000'000'000.0; // tempo stored as BPM x 100

// Takes 64 bits so that a sum such as pitch plus transpose is still exact when it is limited to
// the data byte range.
int32_t Clamp7(int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, 127)); }

// One signature found in the file. Only the part chosen by the meter flag comes from the file; the
// other part holds neutral values that FillMeterKeys ignores.
struct MeterKeyAt {
    int32_t tick;
    bool meter; // a time signature, else a key signature
    int8_t numerator = 4, denominator = 4, key = 0;
};

// The meters and keys of the file in tick order; a time signature wins over a key at its tick.
std::vector<MeterKeyAt> ReadMeterKeys(const TMidiData& data)
{
    std::vector<MeterKeyAt> found;
    for (int t = 0; t < data.TrackCount(); ++t) {
        const TMidiTrackStream& track = *data.GetTrack(t);
        for (int i = 0; i < track.Count(); ++i) {
            const TMidiEvent& e = *track.EventAt(i);
            const auto d = track.EventData(e);
            if (e.Status != 0xFF || d.empty()) continue;
            // d[0] is the meta type, so the body starts at d[1]. The file stores the denominator
            // as a power of two: 3 means 1 << 3 = 8. Exponents of 7 and up are held at 64, since
            // 128 would not fit into int8_t.
            if (d[0] == kMetaTimeSignature && d.size() >= 3)
                found.push_back({e.Time, true, int8_t(d[1]), int8_t(d[2] < 7 ? 1 << d[2] : 64), 0});
            else if (d[0] == kMetaKeySignature && d.size() >= 2)
                found.push_back({e.Time, false, 4, 4, int8_t(d[1])});
        }
    }
    // Entries are collected track by track, so they need sorting across tracks. The sort is
    // stable: of two equal entries at one tick, the one read later stays later and decides.
    std::stable_sort(found.begin(), found.end(), [](const MeterKeyAt& a, const MeterKeyAt& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.meter > b.meter;
    });
    // A file with no signature at tick 0, or just a key there, gets 4/4 in front. The result is
    // therefore never empty and starts with a meter, which the bar count in FillMeterKeys builds
    // on.
    if (found.empty() || found.front().tick > 0 || !found.front().meter)
        found.insert(found.begin(), MeterKeyAt{0, true, 4, 4, 0});
    return found;
}

// Meter and key in force at each entry's tick, at the first bar that begins there or later.
void FillMeterKeys(TSequencer& seq, const std::vector<MeterKeyAt>& entries)
{
    TMeterKeys& list = *seq.MeterKeys();
    list.Clear();
    const int64_t tpqn = seq.TicksPerQuarter();
    int8_t numerator = 4, denominator = 4, key = 0;
    // barStart is the tick at which bar number bar begins, and barLength is the length of the bars
    // from there on. All three move together from entry to entry.
    int64_t barStart = 0, bar = 1, barLength = tpqn * 4;
    int32_t lastTick = -1;
    for (const MeterKeyAt& m : entries) {
        if (m.meter) {
            numerator = std::max<int8_t>(1, m.numerator), denominator = std::max<int8_t>(1, m.denominator);
        } else {
            key = m.key;
            // The key at the tick of a time signature joins it.
        }
        // The sort puts a key behind the time signature of its tick, so it is looked up ahead
        // here. The new entry then carries the right key at once; with several keys at one tick
        // the last one counts.
        for (size_t k = 0; k < entries.size(); ++k)
            if (!entries[k].meter && entries[k].tick == m.tick) key = entries[k].key;
        // Entries at one tick share one list entry, which is updated in place. lastTick starts at
        // -1, so the entry at tick 0 goes on to create the first one and GetMeterKey has something
        // to return.
        if (m.tick == lastTick) {
            TMeterKeyEntry* last = list.GetMeterKey(list.Count() - 1);
            last->Numerator = numerator, last->Denominator = denominator, last->Key = key;
            continue;
        }
        lastTick = m.tick;
        // Rounds up to whole bars. With 480 ticks per quarter in 4/4 a bar has 1920 ticks: a
        // change at tick 3840 gives (3840 + 1919) / 1920 = 2 and lands on bar 3. One at tick 2000
        // also gives 2, so it waits for bar 3 at tick 3840.
        const int64_t bars = barLength > 0 ? (m.tick - barStart + barLength - 1) / barLength : 0;
        // An entry may lie before barStart when the previous one was moved forward. After the
        // change at tick 2000 above, one at 2100 adds no bars and gets bar 3 too;
        // RemoveDuplicateBars deals with such pairs below.
        bar += std::max<int64_t>(bars, 0);
        barStart += std::max<int64_t>(bars, 0) * barLength;
        // The new length applies from this bar on, so it is set after the bars up to here were
        // counted with the old one. The minimum of 1 keeps the division above valid.
        barLength = std::max<int64_t>(1, TicksPerBarOf(int32_t(tpqn), numerator, denominator));
        auto* entry = new TMeterKeyEntry;
        entry->Bar = int32_t(std::min<int64_t>(bar, INT32_MAX));
        entry->Numerator = numerator;
        entry->Denominator = denominator;
        entry->Key = key;
        list.AddMeterKey(entry);
    }
    list.EnsureFirstBar();
    list.Sort();
    list.RemoveDuplicateBars();
    list.DoChange();
}

// Makes a track with one clip at tick 0 that plays a new pattern of its own. Import relies on this
// one-to-one link: it fills the pattern through PatternOf and later shifts the pattern and the
// clip against each other.
TSequencerTrack* NewMidiTrack(TSequencer& seq, int channel, int patch, const std::string& name, int number)
{
    auto* t = new TSequencerTrack(&seq.Tracks(), &seq);
    t->SetParent(&seq.Root());
    t->TrackType = ttMidi;
    t->MIDIChannel = int16_t(channel);
    t->Patch = int16_t(patch);
    t->Bank = 0;
    t->Port = 1;
    t->DrumTrack = 0;
    t->Name = name;
    t->SetTrackNumber(number);
    TPattern* p = seq.Master()->Patterns().AddPattern(-1);
    TTrackClip* c = t->AddClip();
    c->BeginUpdate();
    c->SetPattern(p);
    c->SetPosition(0);
    c->SetDuration(-1);
    c->EndUpdate();
    return t;
}

// Looks at the first clip only, and gives null for a track without clips, so callers check the
// result.
TPattern* PatternOf(TSequencerTrack& t) { return t.Clips.Count() ? t.Clips.GetClip(0)->Pattern() : nullptr; }

bool HoldsChannelMessages(const TMidiTrackStream& track)
{
    for (int i = 0; i < track.Count(); ++i)
        if (track.EventAt(i)->IsChannelMessage()) return true;
    return false;
}

} // namespace

// One set of hooks for the whole program, created at the first call. It is handed out by
// reference, so functions assigned to it are the ones that import and export find later.
MidiFileHooks& MidiHooks()
{
    static MidiFileHooks hooks;
    return hooks;
}

// Goes through each pattern once from front to back, so the events must already be in time order;
// the import sorts them first. A note-on with no later note-off of its key is left as it is.
void SetNoteDurationsFromNoteOffs(TSequencer& seq)
{
    for (int32_t t = 0; t < seq.Tracks().Count(); ++t) {
        TSequencerTrack* track = seq.Tracks().GetTrack(t);
        for (int32_t c = 0; track && c < track->Clips.Count(); ++c) {
            TPattern* p = track->Clips.GetClip(c)->Pattern();
            if (!p) continue;
            // The open note-ons of each key, oldest first: the first later note-off ends the oldest.
            std::map<int32_t, std::vector<TEventRecord*>> open;
            for (int32_t i = 0; i < p->Count(); ++i) {
                TEventRecord* e = p->Event(i);
                if (e->Kind == fnd::kKindNoteOn) open[e->Data1].push_back(e);
                if (e->Kind != fnd::kKindNoteOff) continue;
                auto& waiting = open[e->Data1];
                // The note ends one tick before its note-off: on at 0 and off at 96 gives 95. The
                // minimum of 1 covers a note-off at the same tick or the next one.
                for (TEventRecord* on : waiting)
                    on->Duration = std::max(1, e->Time - on->Time - 1);
                waiting.clear();
            }
        }
    }
}

bool ImportMidiFile(TSequencer& seq, const std::string& fileName, std::string& error)
{
    song::LoadSwap swap(seq.EngineClient);
    return ImportMidiFile(seq, fileName, error, swap);
}

bool ImportMidiFile(TSequencer& seq, const std::string& fileName, std::string& error, LoadSwap& swap)
{
    const song::SongRebuild rebuilding(seq);
    // Read and parsed whole while the old song plays on.
    TMidiData data;
    data.FileName = fileName;
    // Reading comes before any change to the song, so a failure here leaves with just the error
    // text set.
    try {
        data.Load();
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    // Patterns are created through the master further down without another check, so an import
    // without one stops here.
    if (!data.Active() || !seq.Master()) {
        error = "Error opening midi file!";
        return false;
    }

    // The play clock reads the song's lists in every block: none runs while they are refilled.
    swap.Begin();
    seq.ClearSongData();
    seq.Master()->Patterns().Clear();
    // Must come before FillMeterKeys, which computes bar lengths from this value. The limits keep
    // it above zero and within int16_t.
    seq.SetTicksPerQuarter(int16_t(std::clamp(data.PPQN(), 1, 0x7FFF)));
    plat::ProgressStep step(0, "Importing MIDI File", "Reading Meter Keys");
    auto& ui = plat::CurrentUserInterface();
    ui.Progress(0, "Reading Meter Keys");
    ui.Progress(5, "Reading Key Signatures");
    FillMeterKeys(seq, ReadMeterKeys(data));

    ui.Progress(15, "Reading Tempos");
    TTempoList& tempos = seq.TempoList();
    {
        song::ListUpdate update(tempos);
        for (int t = 0; t < data.TrackCount(); ++t) {
            const TMidiTrackStream& track = *data.GetTrack(t);
            for (int i = 0; i < track.Count(); ++i) {
                const TMidiEvent& e = *track.EventAt(i);
                const auto d = track.EventData(e);
                if (e.Status != 0xFF || d.empty()) continue;
                // Markers belong to the song, from whichever track: a format-1 file keeps
                // them in its conductor track.
                if (d[0] == kMetaMarker) {
                    AddMarker(e.Time, fnd::TrimBlanks(std::string(d.begin() + 1, d.end())), seq.Markers());
                    continue;
                }
                // A tempo needs four bytes: the type and a 24-bit count of microseconds per
                // quarter, high byte first. The bytes 07 A1 20 give 500000.
                if (d.size() < 4 || d[0] != kMetaTempo) continue;
                const uint32_t micros = uint32_t(d[1]) << 16 | uint32_t(d[2]) << 8 | d[3];
                TEventRecord* r = NewEventRecord();
                r->Kind = fnd::kKindTempo;
                r->Time = e.Time;
                // Hundredths kept: whole beats per minute would turn 110.5 into 110.
                r->Data1 = micros ? int32_t(std::lround(kMicrosPerMinuteTimes100 / micros)) : 12000;
                tempos.Add(r);
            }
        }
    }

    ui.Progress(30, "Reading Tracks");
    // The tracks come in inside one update of the song: each new track or clip would
    // otherwise reset every track's position, which grows with the square of the tracks.
    std::optional<song::ListUpdate<song::SongRoot>> songUpdate;
    // Held in an optional so that it can be ended at a chosen point: after the clips have been
    // moved, but before the tempo map is rebuilt.
    songUpdate.emplace(seq.Root());
    // Ids drawn against sets: a search of the song per id grows with the square of the tracks.
    std::optional<song::PatternIdBatch> patternIds;
    std::optional<song::ClipIdBatch> clipIds;
    patternIds.emplace(seq.Master()->Patterns());
    clipIds.emplace(seq.Root());
    const int format = data.Format();
    // A first track that plays (as many writers make it) is a track of the song; only a
    // conductor track of tempo, meter and key alone is not.
    const int first = format == 0 || (data.TrackCount() > 0 && HoldsChannelMessages(*data.GetTrack(0))) ? 0 : 1;
    // tracks is indexed by the file's track number and byChannel by MIDI channel. The format
    // decides which one is filled; a slot left null makes keep drop the events meant for it.
    std::vector<TSequencerTrack*> tracks(size_t(data.TrackCount()), nullptr);
    std::vector<TSequencerTrack*> byChannel(16, nullptr);
    if (format == 0) {
        // Format 0 mixes all channels in one stream, so each channel in use gets a song track.
        // Numbers follow first appearance: if channel 10 comes before channel 1, "Channel 10"
        // becomes track 1 and "Channel 1" track 2.
        for (int t = 0; t < data.TrackCount(); ++t) {
            const TMidiTrackStream& track = *data.GetTrack(t);
            for (int i = 0; i < track.Count(); ++i) {
                const TMidiEvent& e = *track.EventAt(i);
                if (e.Status == 0xFF) continue;
                const int ch = e.Status & 0x0F;
                if (!byChannel[size_t(ch)])
                    byChannel[size_t(ch)] =
                        NewMidiTrack(seq, ch, 0, "Channel " + std::to_string(ch + 1), seq.Tracks().Count() + 1);
            }
        }
    } else if (format == 1 || format == 2) {
        for (int t = first; t < data.TrackCount(); ++t) {
            const TMidiTrackStream& track = *data.GetTrack(t);
            std::string name = fnd::TrimBlanks(track.GetTrackName());
            if (name.empty()) name = "Track " + std::to_string(t);
            tracks[size_t(t)] = NewMidiTrack(seq, track.Channel(), track.Program(), name, t);
            tracks[size_t(t)]->DrumTrack = track.Channel() == kDrumChannel;
        }
    }

    // The last track and clip of this import exist by now, so no more ids are drawn.
    clipIds.reset();
    patternIds.reset();

    ui.Progress(50, "Reading Events");
    // Each pattern takes its events in one update: a change notice per event would walk the
    // whole pattern every time.
    for (int32_t t = 0; t < seq.Tracks().Count(); ++t)
        if (TPattern* p = PatternOf(*seq.Tracks().GetTrack(t))) p->BeginUpdate();
    TMidiMessageHandler decoder;
    // A format outside 0 to 2 gets no tracks above and no events here; its meters, tempos and
    // markers are still taken.
    for (int t = first; format >= 0 && format <= 2 && t < data.TrackCount(); ++t) {
        const TMidiTrackStream& track = *data.GetTrack(t);
        // Controller state left over from one file track, such as a selected parameter number,
        // must not affect the next.
        decoder.ResetAllChannels();
        // Takes over the record: it goes into the target pattern or is disposed of, so the caller
        // must not touch it afterwards.
        const auto keep = [&](TEventRecord* r) {
            TSequencerTrack* target =
                format == 0 ? (r->Channel < 16 ? byChannel[size_t(r->Channel)] : nullptr) : tracks[size_t(t)];
            TPattern* p = target ? PatternOf(*target) : nullptr;
            TEventRecord* last = p && p->Count() ? p->Event(p->Count() - 1) : nullptr;
            // Data entry MSB then LSB is one parameter change: the second gives the value.
            const bool sameParameter = last && (r->Kind == fnd::kKindRPN || r->Kind == fnd::kKindNRPN) &&
                                       last->Kind == r->Kind && last->Time == r->Time && last->Channel == r->Channel &&
                                       last->Data1 == r->Data1;
            // If the first record carries 256 and the second 300, the pattern keeps a single
            // record with 300. Only the last event is compared, so another event in between leads
            // to two records.
            if (sameParameter) last->Data2 = r->Data2;
            if (p && !sameParameter)
                p->Add(r);
            else
                DisposeEventRecord(r);
        };
        // The file position of the message being decoded. The callback stamps its records with it
        // and ignores the time argument it is passed.
        int32_t tick = 0;
        // Set again for each track, because the callback refers to the tick and keep of this loop
        // pass.
        decoder.OnEvent = [&](const TMidiDecodedEvent& d, int32_t) {
            // Controllers 0 and 32 are bank select; they do not become events, and the new track
            // stays at bank 0.
            if (d.Kind == fnd::kKindControl && (d.Data1 == 0 || d.Data1 == 32)) return;
            TEventRecord* r = NewEventRecord();
            r->Kind = d.Kind;
            r->Channel = d.Channel;
            r->Data1 = d.Data1;
            r->Data2 = d.Data2;
            r->Time = tick;
            r->Duration = kImportedDuration;
            keep(r);
        };
        for (int i = 0; i < track.Count(); ++i) {
            const TMidiEvent& e = *track.EventAt(i);
            tick = e.Time;
            if (e.IsChannelMessage()) {
                // The status goes in the lowest byte and the data bytes above it: note-on 0x90
                // with key 60 and velocity 100 becomes 0x00643C90.
                decoder.HandleMessage(uint32_t(e.Status) | uint32_t(e.Data[0]) << 8 | uint32_t(e.Data[1]) << 16);
                continue;
            }
            const auto d = track.EventData(e);
            if (e.Status != 0xFF || d.empty()) continue;
            if (d[0] == kMetaMarker) continue; // taken with the tempos
            // 0xFF marks a meta event that is not stored as an event, among them the tempos and
            // signatures already read above.
            const uint8_t kind = d[0] == kMetaText        ? fnd::kKindText
                                 : d[0] == kMetaSmpte     ? fnd::kKindSmpteOffset
                                 : d[0] == kMetaSequencer ? 0
                                                          : 0xFF;
            if (kind == 0xFF) continue;
            TEventRecord* r = NewEventRecord();
            r->Kind = kind;
            r->Time = e.Time;
            r->Channel = kMetaChannel;
            r->Duration = kImportedDuration;
            keep(r);
        }
    }

    for (int32_t t = 0; t < seq.Tracks().Count(); ++t)
        if (TPattern* p = PatternOf(*seq.Tracks().GetTrack(t))) {
            // Ends the update begun before the events were read. Sorting has to follow here, since
            // the note-off search below depends on time order.
            p->EndUpdate();
            p->Sort();
        }
    SetNoteDurationsFromNoteOffs(seq);
    for (int32_t t = 0; t < seq.Tracks().Count(); ++t) {
        TSequencerTrack* track = seq.Tracks().GetTrack(t);
        TPattern* p = PatternOf(*track);
        if (!p) continue;
        p->Sort();
        // The clip starts at the first event, which moves to the pattern's start.
        if (p->Count() > 0 && p->FirstEventTime() > 0) {
            const int32_t start = p->FirstEventTime();
            // With a first event at tick 960, every event moves back by 960 and the clip moves to
            // 960, so each one sounds at the same song time. This is correct because no other clip
            // plays the pattern.
            for (int32_t i = 0; i < p->Count(); ++i)
                p->Event(i)->Time -= start;
            TTrackClip* clip = track->Clips.GetClip(0);
            clip->BeginUpdate();
            clip->SetPosition(start);
            clip->EndUpdate();
        }
        p->Changed();
    }
    songUpdate.reset();
    ui.Progress(80, "Converting Data");
    // Markers and tempos were collected track by track, so they may be out of time order until
    // sorted. The tempo map comes last because it is built from the finished list.
    SortMarkers(seq.Markers());
    tempos.Sort();
    tempos.Normalize();
    seq.RebuildTempoMap();

    // "/music/demo.mid" becomes "demo". Without a slash, npos + 1 wraps to 0 and the whole name is
    // kept; without a dot, the second cut keeps everything too.
    std::string base = fileName.substr(fileName.find_last_of('/') + 1);
    base = base.substr(0, base.find_last_of('.'));
    // The file's name is offered when the song is first saved: it has no project file yet.
    seq.FileName = base + ".cmc";
    seq.Untitled = true;
    seq.Modified = true;
    seq.ResetTransport();
    ui.Progress(100, "Done Importing File");
    return true;
}

namespace {

constexpr const char* kImportFilter = "Midi Files|*.mid|RMI files|*.RMI|Riff Files|*.RIFF";
constexpr const char* kExportFilter = "Midi Files|*.mid";

// The MIDI folder setting: the start of the file dialogs, and the chosen file's folder after.
std::string MidiDialogFolder() { return IniReadStr("PATHS", "MIDI", MidiFolder); }
// Keeps the trailing slash: "/music/demo.mid" stores "/music/".
void StoreMidiDialogFolder(const std::string& fileName)
{
    IniWriteStr("PATHS", "MIDI", fileName.substr(0, fileName.find_last_of('/') + 1));
}

// The importing flag: raised, the song's loaded event tells the windows the song came from a
// MIDI file, not from a project file of that name.
struct ImportingFlag {
    TSequencer& seq;
    // The value found on entry, restored at the end. ImportMidiDialog and ImportMidiSong both
    // raise the flag, and thanks to this the inner one leaves it raised for the outer.
    const bool was;
    explicit ImportingFlag(TSequencer& s) : seq(s), was(s.TemplateLoading) { seq.TemplateLoading = true; }
    ~ImportingFlag() { seq.TemplateLoading = was; }
};

} // namespace

bool ImportMidiSong(TSequencer& seq, const std::string& fileName)
{
    // Declared before the swap, so it is destroyed after it: the flag is still raised while the
    // swap ends.
    const ImportingFlag flag(seq);
    std::string error;
    // Held from the song's first change until the tracks play the cards made for them.
    LoadSwap swap(seq.EngineClient);
    if (!ImportMidiFile(seq, fileName, error, swap)) {
        ShowErrorMessage(error);
        return false;
    }
    // The result is ignored on purpose of the flow: when the user cancels the conversion, the
    // imported tracks stay and the import still counts as done.
    ConvertTracksToCards(seq);
    // The windows take the new song in, its tracks' outputs resolved to the cards.
    seq.AfterLoad();
    // Set again so that both flags hold whatever the conversion and AfterLoad did to them.
    seq.Untitled = true;
    seq.Modified = true;
    return true;
}

bool ImportMidiDialog(TSequencer& seq)
{
    // Both conditions are checked before any question is put to the user; the rack is asked only
    // when editing is allowed.
    if (!CheckStoppedEditAllowed(seq) || !seq.RackAnswersCommand()) return false;
    const ImportingFlag flag(seq);
    // Asked before the file dialog. Cancelling either one leaves the current song in place, and
    // the flag drops back on return.
    if (!seq.QuerySave()) return false;
    plat::FileDialogOptions o;
    o.title = "Import Midi File";
    o.filter = kImportFilter;
    o.defaultExt = "mid";
    o.initialDir = MidiDialogFolder();
    o.mustExist = true;
    std::string fileName;
    if (!plat::CurrentUserInterface().ChooseOpenFile(o, fileName)) return false;
    // Stored as soon as a file is chosen, so the folder is remembered even if the import then
    // fails.
    StoreMidiDialogFolder(fileName);
    return ImportMidiSong(seq, fileName);
}

bool ExportMidiDialog(TSequencer& seq)
{
    plat::FileDialogOptions o;
    o.title = "Export Midi File";
    o.filter = kExportFilter;
    o.defaultExt = "mid";
    o.initialDir = MidiDialogFolder();
    o.overwritePrompt = true;
    std::string fileName;
    if (!plat::CurrentUserInterface().ChooseSaveFile(o, fileName)) return false;
    StoreMidiDialogFolder(fileName);
    std::string error;
    const bool done = ExportMidiFile(seq, fileName, error);
    // A cancelled options dialog returns false with an empty error, so it ends without a message.
    if (!error.empty()) ShowErrorMessage(error);
    return done;
}

bool ConvertTracksToCards(TSequencer& seq)
{
    MidiConvertOptions options;
    auto& hooks = MidiHooks();
    // No dialog hook counts as a cancel. Choosing an external device is a confirmed answer that
    // needs no conversion, so that returns true with the tracks unchanged.
    if (!hooks.ConvertOptions || !hooks.ConvertOptions(options)) return false;
    if (options.Mode == MidiConvertMode::ExternalDevice) return true;
    if (hooks.ConvertTracks) {
        const song::SongRebuild rebuilding(seq);
        hooks.ConvertTracks(seq, options);
    }
    return true;
}

namespace {

// The caller has already added the channel to the status. Masking keeps the high bit out of the
// data bytes, where it would read as a new status.
void InsertShort(TMidiTrackStream& out, int32_t tick, int status, int d1, int d2)
{
    out.InsertEvent(tick, uint8_t(status), {uint8_t(d1 & 0x7F), uint8_t(d2 & 0x7F), 0, 0});
}

// One list of song events into a MIDI track, the channel messages on the track's channel.
void WriteEvents(TCustomEventList& list, TMidiTrackStream& out, int channel)
{
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TEventRecord& e = *list.Event(i);
        const int32_t t = std::max(0, e.Time);
        switch (e.Kind) {
        case fnd::kKindTempo: {
            // 12000 means 120 BPM and gives 500000 microseconds. A stored tempo of zero or less is
            // written as 60 BPM, which avoids dividing by zero, and the upper limit is what three
            // bytes can hold.
            const double bpm = e.Data1 > 0 ? e.Data1 / 100.0 : 60.0;
            const uint32_t micros = uint32_t(std::clamp(std::lround(60'000'000.0 / bpm), 1L, 0xFFFFFFL));
            const uint8_t bytes[] = {uint8_t(micros >> 16), uint8_t(micros >> 8), uint8_t(micros)};
            out.InsertMeta(t, kMetaTempo, bytes);
            break;
        }
        case fnd::kKindTimeSignature: {
            // Finds the exponent the file format wants: for 8 the loop passes 2, 4 and 8 and stops
            // with p = 3. A denominator that is no power of two rounds down, so 6 is written as 4.
            int p = 0;
            while ((2 << p) <= e.Data2)
                ++p;
            const uint8_t bytes[] = {uint8_t(e.Data1), uint8_t(p), 24, 8};
            out.InsertMeta(t, kMetaTimeSignature, bytes);
            break;
        }
        case fnd::kKindKeySignature: {
            // Flats are negative and go out as two's complement: -3 becomes 0xFD. The second byte,
            // the mode, is always written as 0 for major.
            const uint8_t bytes[] = {uint8_t(int8_t(e.Data1)), 0};
            out.InsertMeta(t, kMetaKeySignature, bytes);
            break;
        }
        case fnd::kKindNoteOff:
            InsertShort(out, t, 0x80 + channel, e.Data1, 0);
            break;
        case fnd::kKindNoteOn:
            InsertShort(out, t, 0x90 + channel, e.Data1, e.Data2);
            break;
        case fnd::kKindControl:
            InsertShort(out, t, 0xB0 + channel, e.Data1, e.Data2);
            break;
        case fnd::kKindProgram:
            // The program number is in Data2, while notes and controllers have their first data
            // byte in Data1.
            InsertShort(out, t, 0xC0 + channel, e.Data2, 0);
            break;
        case fnd::kKindPitchBend: {
            uint8_t lsb = 0, msb = 0;
            PitchBendToBytes(e.Data2, lsb, msb);
            InsertShort(out, t, 0xE0 + channel, lsb, msb);
            break;
        }
        case fnd::kKindRPN:
        case fnd::kKindNRPN: {
            const auto messages = e.Kind == fnd::kKindRPN ? RpnMessages(uint8_t(channel), e.Data1, e.Data2)
                                                          : NrpnMessages(uint8_t(channel), e.Data1, e.Data2);
            // Unpacks the words again, status in the low byte, and inserts them in array order so
            // that the number comes before its value.
            for (const uint32_t m : messages)
                InsertShort(out, t, int(m & 0xFF), int(m >> 8 & 0xFF), int(m >> 16 & 0xFF));
            break;
        }
        // Kinds without a case, such as text and SMPTE offset, are not exported.
        default:
            break;
        }
    }
}

// The list gets a clone, so the caller may pass a local record or one that belongs to the song.
void AddCopy(TEventList& list, const TEventRecord& e, int32_t time)
{
    TEventRecord* r = CloneEventRecord(e);
    r->Time = time;
    list.Add(r);
}

} // namespace

void BuildMidiExport(TSequencer& seq, MidiExportMode mode, TMidiData& out)
{
    out.NewFile();
    out.SetPPQN(seq.TicksPerQuarter());

    out.AddTrack(0);
    TMidiTrackStream& conductor = *out.GetTrack(0);
    {
        TEventList list;
        TMeterKeys& meters = *seq.MeterKeys();
        {
            // The clock reads the bars in every block.
            const song::SongListLock lock;
            meters.DoChange();
        }
        for (int32_t i = 0; i < meters.Count(); ++i) {
            const TMeterKeyEntry& m = *meters.GetMeterKey(i);
            TEventRecord sig;
            sig.Kind = fnd::kKindTimeSignature;
            sig.Data1 = m.Numerator;
            sig.Data2 = m.Denominator;
            AddCopy(list, sig, m.StartTick);
            TEventRecord key;
            key.Kind = fnd::kKindKeySignature;
            key.Data1 = m.Key;
            AddCopy(list, key, m.StartTick);
        }
        for (int32_t i = 0; i < seq.TempoList().Count(); ++i) {
            const TEventRecord& e = *seq.TempoList().Event(i);
            if (e.Kind == fnd::kKindTempo) AddCopy(list, e, e.Time);
        }
        // Signatures and tempos were added one kind after the other; sorting merges them into a
        // single time order before writing.
        list.Sort();
        WriteEvents(list, conductor, 0);
        for (int32_t i = 0; i < seq.Markers().Count(); ++i) {
            const TMarkerRecord& m = *seq.Markers().Marker(i);
            const std::string name = fnd::TrimBlanks(m.Name);
            if (name.empty()) continue;
            conductor.InsertMeta(std::max(0, m.Time), kMetaMarker,
                                 {reinterpret_cast<const uint8_t*>(name.data()), name.size()});
        }
        const uint8_t port0[] = {0};
        conductor.InsertMeta(0, kMetaPort, port0);
    }

    // One track of the file to be written: the song tracks merged into it, its channel and its
    // name.
    struct Source {
        std::vector<TSequencerTrack*> tracks;
        int channel = 0;
        std::string name;
    };
    std::vector<Source> sources;
    TSequencerTracks& all = seq.Tracks();
    if (mode == MidiExportMode::AsTheyAre) {
        for (int32_t i = 0; i < all.Count(); ++i) {
            TSequencerTrack* t = all.GetTrack(i);
            const std::string name = fnd::TrimBlanks(t->Name);
            sources.push_back({{t}, t->MIDIChannel, name.empty() ? "Track " + std::to_string(i + 1) : name});
        }
    } else {
        // Gives sixteen sources in every case; a channel without tracks still yields a named track
        // with no notes. The first track with a non-blank name names the source, and a track whose
        // channel is outside 0 to 15 matches none.
        for (int c = 0; c < 16; ++c) {
            Source s{{}, c, {}};
            for (int32_t i = 0; i < all.Count(); ++i) {
                TSequencerTrack* t = all.GetTrack(i);
                if (t->MIDIChannel != c) continue;
                s.tracks.push_back(t);
                if (s.name.empty()) s.name = fnd::TrimBlanks(t->Name);
            }
            sources.push_back(std::move(s));
        }
    }

    // Read once, so a change made during the export cannot shift some tracks and not others.
    const int32_t globalTranspose = seq.GlobalTranspose.load();
    for (const Source& s : sources) {
        out.AddTrack(0);
        TMidiTrackStream& track = *out.GetTrack(out.TrackCount() - 1);
        // The channel is added to the status byte, so a value out of range would change the
        // message type: 0x90 + 16 is 0xA0.
        const int channel = std::clamp(s.channel, 0, 15);
        TEventList list;
        // One change notice for the whole list: each one walks every event.
        list.BeginUpdate();
        for (TSequencerTrack* t : s.tracks) {
            // With TransPose 2 and a global transpose of 5, a normal track shifts by 7. A drum
            // track shifts by just its own 2 when ExcludeDrums is set.
            const int32_t transpose = t->TransPose + (t->DrumTrack && seq.ExcludeDrums ? 0 : globalTranspose);
            for (int32_t c = 0; c < t->Clips.Count(); ++c) {
                const TTrackClip& clip = *t->Clips.GetClip(c);
                const TPattern* p = clip.Pattern();
                if (!p || p->IsAudioPattern()) continue;
                for (int32_t i = 0; i < p->Count(); ++i) {
                    // Time, pitch and velocity are changed below, so this works on a clone and the
                    // song's pattern stays as it is.
                    TEventRecord* r = CloneEventRecord(*p->Event(i));
                    // Pattern time becomes song time: an event at 10 in a clip at 960 with TimeAdd
                    // -20 lands on 950. Anything that would fall before the song starts goes to 0.
                    r->Time = std::max(0, TickSum(TickSum(r->Time, clip.Position()), t->TimeAdd));
                    // Note-ons and note-offs shift by the same amount, otherwise a note-off would
                    // no longer match its key.
                    if (r->Kind == fnd::kKindNoteOn || r->Kind == fnd::kKindNoteOff)
                        r->Data1 = Clamp7(int64_t(r->Data1) + transpose);
                    // Scales first, then adds: velocity 100 at 80 percent with AmpFactor 1 and
                    // VelAdd 10 gives 90.
                    if (r->Kind == fnd::kKindNoteOn)
                        r->Data2 = Clamp7(std::llround(
                            r->Data2 * double(seq.VelocityPercent) / 100.0 * double(t->AmpFactor) + t->VelAdd));
                    list.Add(r);
                }
            }
        }
        list.EndUpdate();
        list.Sort();
        list.RebuildNoteOffs();
        WriteEvents(list, track, channel);
        // A merged source can have only one program and port, so its first track supplies them; an
        // empty channel falls back to 0 for both.
        const TSequencerTrack* head = s.tracks.empty() ? nullptr : s.tracks.front();
        track.SetTrackName(s.name.empty() ? "Channel " + std::to_string(channel + 1) : s.name);
        track.SetChannel(channel);
        track.SetProgram(head ? std::max<int>(0, head->Patch) : 0);
        // Ports count from 1 in the song and from 0 in the file.
        const uint8_t port[] = {uint8_t(head ? std::max(0, head->Port - 1) : 0)};
        track.InsertMeta(0, kMetaPort, port);
    }
}

bool ExportMidiFile(TSequencer& seq, const std::string& fileName, std::string& error)
{
    MidiExportOptions options;
    auto& hooks = MidiHooks();
    // Without a hook the export goes ahead with the default mode, one file track per song track. A
    // cancel returns before error is touched, which is how the caller tells it from a failure.
    if (hooks.ExportOptions && !hooks.ExportOptions(options)) return false;
    try {
        TMidiData data;
        // The whole file is built in memory first, so an exception while building comes before
        // anything is saved.
        BuildMidiExport(seq, options.Mode, data);
        data.FileName = fileName;
        data.Save();
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

} // namespace song

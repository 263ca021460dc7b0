/*
 * Turns old track, tempo, meter/key, marker, SysEx and audio-file sections into objects of the
 * open sequencer. Each reader expects the stream to stand at the start of its section and takes
 * the fields strictly in stored order, so one field read at a wrong width shifts everything after
 * it. Tracks and the tempo list share one event reader, which checks ranges before an event
 * reaches the song. Damaged input ends in an exception, and nothing here takes back what was
 * already added to the song.
 */
#include "song/project_legacy.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/file_utils.h"
#include "foundation/settings.h"
#include "foundation/stream_helpers.h"
#include "song/seq_waves.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_clip.h"
#include "song/track_master.h"

namespace song::legacy {

namespace {

// The versions whose sections differ.
constexpr std::string_view kV111 = "1.11";
// Versions are compared as text, which orders them correctly while they all have the form digit,
// dot, two digits: "1.11" sorts before "1.56".
constexpr std::string_view kV156 = "1.56";

// A width byte and a value of that width; other widths leave the target alone.
template <typename T> void ReadPacked(TStream& s, T& target, int32_t& raw)
{
    // Narrow values keep their sign: width 1 followed by the byte 0xFF gives -1, not 255. Width 0
    // stands for the value 0 and has no value bytes.
    switch (ReadByte(s)) {
    case 0:
        raw = 0;
        break;
    case 1:
        raw = int8_t(ReadByte(s));
        break;
    case 2:
        raw = ReadInt16(s);
        break;
    case 4:
        raw = ReadInt32(s);
        break;
    default:
        // No value bytes are consumed here, so the next read starts right behind the width byte.
        return;
    }
    target = T(raw);
}

std::unique_ptr<TEventRecord> ReadLegacyEvent(TStream& s)
{
    auto e = std::make_unique<TEventRecord>();
    InitEventRecord(*e);
    // Kind and channel go through int32 locals so that the range checks see the whole stored
    // value. Cast straight to a byte, a kind of 256 would become 0 and pass.
    int32_t kind = e->Kind, channel = e->Channel, length = 0, raw = 0;
    ReadPacked(s, kind, raw);
    if (kind < 0 || kind > 255) throw EReadError("legacy event kind out of range");
    e->Kind = uint8_t(kind);
    ReadPacked(s, e->Time, raw);
    // Old songs start at tick 0; a time before it is damage, and shifting to it would overflow.
    if (e->Time < 0) throw EReadError("legacy event time out of range");
    ReadPacked(s, e->Data1, raw);
    ReadPacked(s, e->Data2, raw);
    ReadPacked(s, e->Duration, raw);
    ReadPacked(s, channel, raw);
    if (channel < INT16_MIN || channel > INT16_MAX) throw EReadError("legacy event channel out of range");
    e->Channel = int16_t(channel);
    ReadPacked(s, e->AudioFileId, raw);
    ReadPacked(s, length, raw);
    if (length < 0) throw EReadError("legacy event data length out of range");
    // The check must come before the resize, so that a damaged length cannot ask for a huge
    // buffer.
    s.RequireRemaining(length);
    e->Data.resize(size_t(length));
    if (length > 0) s.ReadBuffer(e->Data.data(), length);
    return e;
}

// Eight width bytes at least.
constexpr int64_t kMinLegacyEvent = 8;

std::vector<std::unique_ptr<TEventRecord>> ReadLegacyEvents(TStream& s)
{
    // The minimum of eight matches the eight ReadPacked calls of one event: with every width 0,
    // the event is just eight zero bytes.
    const int32_t count = ReadCount(s, kMinLegacyEvent, "legacy events");
    // The vector owns the events until a caller releases them, so a throw halfway through the list
    // frees those already read.
    std::vector<std::unique_ptr<TEventRecord>> events;
    events.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        events.push_back(ReadLegacyEvent(s));
    return events;
}

void Skip(TStream& s, int64_t count)
{
    s.RequireRemaining(count);
    s.Seek(count, soCurrent);
}

// Staging copy of one track record. It lets ReadLegacyTracks look at the number and drop the
// record before any pattern or track is created for it.
struct LegacyTrack {
    int16_t number = 0;
    std::string name;
    uint8_t type = ttMidi;
    int16_t port = 0, bank = 0, patch = 0, channel = 0, volume = 0, pan = 0, transpose = 0, velocity = 0;
    int32_t timeOffset = 0, inPort = 0;
    uint8_t mute = 0, solo = 0, drum = 0, arm = 0;
    int16_t inChannel = 0;
    std::vector<std::unique_ptr<TEventRecord>> events;
};

LegacyTrack ReadLegacyTrack(TStream& s)
{
    LegacyTrack t;
    t.number = ReadInt16(s);
    t.name = fnd::TrimBlanks(ReadStr16(s));
    t.type = ReadByte(s);
    t.port = ReadInt16(s);
    t.bank = ReadInt16(s);
    t.patch = ReadInt16(s);
    // Stored channels count from 1 and the song's from 0: 10 becomes 9, while 0 and 1 both become
    // 0.
    t.channel = int16_t(std::max(0, ReadInt16(s) - 1));
    t.volume = ReadInt16(s);
    t.pan = ReadInt16(s);
    t.transpose = ReadInt16(s);
    t.timeOffset = ReadInt32(s);
    t.velocity = ReadInt16(s);
    t.mute = ReadByte(s);
    t.solo = ReadByte(s);
    t.drum = ReadByte(s);
    Skip(s, 1);
    t.inPort = ReadInt32(s);
    t.arm = ReadByte(s);
    t.inChannel = ReadInt16(s);
    Skip(s, 11);
    t.events = ReadLegacyEvents(s);
    // The record ends in a counted run of bytes that is not used. Passing over it leaves the
    // stream at the next track.
    Skip(s, ReadCount(s, 1, "legacy track extra bytes"));
    return t;
}

// The fixed part of a track record with an empty name and no events.
constexpr int64_t kMinLegacyTrack = 2 + 2 + 1 + 2 * 6 + 4 + 2 + 4 + 4 + 1 + 2 + 11 + 4 + 4;

} // namespace

// Each record that is kept becomes a pattern with its events, a track in the new folder and a
// single clip that places the pattern in the song.
void ReadLegacyTracks(TSequencer& seq, TTrackMaster& master, TStream& s, const std::string& version,
                      bool transposeNotes)
{
    const int32_t count = ReadCount(s, kMinLegacyTrack, "legacy tracks");
    auto* folder = new TTrackFolder(&seq.Tracks(), &seq);
    folder->SetParent(&seq.Root());
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        // The record is read whole before its number is tested, because a dropped track must still
        // move the stream on to the next one.
        LegacyTrack r = ReadLegacyTrack(s);
        // Tracks below number 1 were empty slots of the old track list.
        if (r.number < 1) continue;
        const bool synth = r.type == ttSynth;
        TPattern* pattern = master.Patterns().AddPattern(-1);
        auto* track = new TSequencerTrack(&seq.Tracks(), &seq);
        track->Name = r.name;
        // A type byte above ttMixer falls back to a MIDI track, so no value outside the
        // enumeration's known range is stored.
        track->TrackType = r.type <= uint8_t(ttMixer) ? TTrackType(r.type) : ttMidi;
        track->Port = r.port;
        track->Bank = r.bank;
        track->Patch = r.patch;
        // A synth track saved by 1.55 gets -1 for both patch and bank; from 1.56 on the stored
        // values stay.
        if (version < kV156 && synth) track->Patch = track->Bank = -1;
        track->MIDIChannel = r.channel;
        track->Volume = r.volume;
        track->Pan = r.pan;
        track->TransPose = r.transpose;
        track->TimeAdd = r.timeOffset;
        track->VelAdd = r.velocity;
        track->Mute = r.mute;
        track->Solo = r.solo;
        track->DrumTrack = r.drum;
        // The input fields are in the record whatever the version, so they have been read already;
        // up to and including 1.11 their values are replaced by 0.
        const bool oldInput = version <= kV111;
        track->InPort = oldInput ? 0 : r.inPort;
        track->RecordArm = oldInput ? 0 : r.arm;
        track->InChannel = oldInput ? 0 : r.inChannel;
        track->InPortType = 0;
        {
            // One sort and one time scan for the whole track, not one per event.
            song::ListUpdate update(*pattern);
            for (auto& e : r.events) {
                // A key near the top of int32 is damage; raising it would overflow.
                if (transposeNotes && synth && (e->Kind == fnd::kKindNoteOn || e->Kind == fnd::kKindNoteOff) &&
                    e->Data1 <= INT32_MAX - 12)
                    e->Data1 += 12;
                // Ownership passes to the pattern here.
                pattern->Add(e.release());
            }
        }
        // The shift below takes Event(0) as the earliest event, which holds only after sorting.
        pattern->Sort();
        const int32_t first = pattern->Count() > 0 ? pattern->Event(0)->Time : 0;
        // Times become relative to the first event and the clip carries the offset. Events at 960
        // and 1200 move to 0 and 240 with the clip at 960, so they keep their place in the song.
        // An empty pattern gives a clip at 0.
        for (int32_t k = 0; k < pattern->Count(); ++k)
            pattern->Event(k)->Time -= first;
        // Runs after the shift so that it works on the final times.
        pattern->RebuildNoteOffs();
        // Numbers leave no gaps: when the second of three records is dropped, the others get 1 and
        // 2.
        track->TrackNumber = int16_t(++kept);
        track->SetParent(folder);
        TTrackClip* clip = track->AddClip();
        clip->BeginUpdate();
        clip->SetPattern(pattern);
        clip->SetPosition(first);
        clip->SetDuration(-1);
        clip->EndUpdate();
        clip->Refresh();
    }
    int32_t counter = 1;
    master.NumberTracks(counter);
    // The old records hold no clip ids, so every clip gets a fresh one, once the last clip exists.
    song::AssignClipIds(seq, true);
}

void ReadLegacyLists(TSequencer& seq, TStream& s)
{
    {
        song::ListUpdate update(seq.TempoList());
        for (auto& e : ReadLegacyEvents(s))
            seq.TempoList().Add(e.release());
    }
    seq.TempoList().Sort();
    // Rebuilt once, when the tempo list is complete and sorted.
    seq.RebuildTempoMap();

    constexpr int64_t kMeterRecord = 20;
    const int32_t meters = ReadCount(s, kMeterRecord, "legacy meter/key entries");
    TMeterKeys& map = *seq.MeterKeys();
    map.BeginUpdate();
    try {
        for (int32_t i = 0; i < meters; ++i) {
            auto m = std::make_unique<TMeterKeyEntry>();
            m->Bar = ReadInt32(s);
            m->Numerator = int8_t(ReadByte(s));
            m->Denominator = int8_t(ReadByte(s));
            m->Key = int8_t(ReadByte(s));
            // The bar takes 4 bytes and the three small fields one each, so 7 of the 20 are used
            // and 13 passed over.
            Skip(s, kMeterRecord - 7);
            map.AddMeterKey(m.release());
        }
    } catch (...) {
        // A truncated entry throws inside the loop; without this call the map would stay in its
        // update state.
        map.EndUpdate();
        throw;
    }
    map.EndUpdate();

    const int32_t markers = ReadCount(s, 2 + 4 + 12, "legacy markers");
    for (int32_t i = 0; i < markers; ++i) {
        // Name and time are read in separate statements because C++ leaves the evaluation order of
        // call arguments open, and the stream holds the name first.
        const std::string name = ReadStr16(s);
        const int32_t time = ReadInt32(s);
        Skip(s, 12);
        AddMarker(time, name, seq.Markers());
    }

    const int32_t banks = ReadCount(s, 2 + 2 + 1 + 1 + 4 + 12, "legacy SysEx banks");
    for (int32_t i = 0; i < banks; ++i) {
        // The bank stays owned here until all its fields are read, so a throw in between frees it.
        auto b = std::make_unique<TSysXBank>();
        b->Name = ReadStr16(s);
        b->Id = ReadInt16(s);
        b->Flag = ReadByte(s);
        b->Port = ReadByte(s);
        ReadCharArray(s, b->Bytes);
        Skip(s, 12);
        seq.SysXBanks().Add(b.release());
    }
}

void ReadLegacyAudioBlock(TSequencer& seq, TStream& s)
{
    const int64_t start = s.Position();
    const int32_t length = ReadInt32(s);
    // A zero length means there is no list, and the stream stays just behind the length field.
    if (length == 0) return;
    if (length < 0 || length > s.Size() - start) throw EReadError("legacy audio block beyond the file");
    seq.AudioFiles.Read(s);
    // The list may end before its block does; this jump passes over the unread rest so that the
    // next section starts in the right place.
    if (s.Position() < start + length) s.SetPosition(start + length);
}

} // namespace song::legacy

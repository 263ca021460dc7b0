/*
 * Sounds a click on each beat through the rack or as a MIDI note, and stores its settings as a
 * tagged chunk. Reset sets the starting tick, then repeated calls of Tick with rising ticks start
 * and end the clicks. NextClick, ClickEnd and BeatCounter carry the state between those calls. The
 * owner supplies resolution, activity and outputs; without one nothing sounds.
 */
#include "song/metronome.h"

#include <algorithm>

#include "foundation/conversions.h"
#include "foundation/file_utils.h"
#include "foundation/stream_helpers.h"
#include "platform/atomic_file.h"
#include "platform/path_lookup.h"
#include "song/playback_port.h"
#include "song/rack_interface.h"
#include "song/sequencer_link.h"

namespace {
constexpr float kAccentGain = 1.25f;
// A click never lasts into the next beat.
constexpr int32_t kClickGap = 10;
constexpr uint8_t kMaxVelocity = 127;
} // namespace

void TMetronome::SetDefaults()
{
    // The assignment replaces every field, counters included, so the owner is handed to the new
    // object to survive it.
    song::MetronomeOwner* owner = FOwner;
    *this = TMetronome(owner);
}

void TMetronome::Reset(int32_t tick)
{
    NextClick = tick;
    ClickEnd = tick;
    BeatCounter = 0;
}

// With 480 ticks per quarter and Duration 10, after Reset(0) a call at 1 starts a click and sets
// NextClick to 480, and a call at 11 ends it. One call starts at most one click.
void TMetronome::Tick(int32_t t)
{
    const int32_t q = FOwner ? FOwner->TicksPerQuarter() : song::kDefaultTicksPerQuarter;
    const bool active = FOwner && FOwner->MetronomeActive();
    TCustomSynthMaster* rack = FOwner ? FOwner->Rack() : nullptr;
    song::PlaybackPort* out = FOwner ? FOwner->Playback() : nullptr;
    // Channels are stored from 1, while the MIDI status byte counts from 0: 10 becomes 9.
    const uint8_t channel = uint8_t((Channel - 1) & 0x0F);
    if (t > NextClick) {
        // A Duration of 479 or more at 480 ticks per quarter is cut to 470.
        ClickEnd = NextClick + (Duration < q - 1 ? Duration : q - kClickGap);
        NextClick += q;
        // The beat times above advance even while inactive, so a click switched on later is still
        // in time. The accent count moves only with active clicks.
        if (active) {
            const float gain = Accent && BeatCounter == 0 ? kAccentGain : 1.0f;
            if (++BeatCounter >= AccentEvery) BeatCounter = 0;
            if (UseMidiNote) {
                // An accent turns 100 into 125, but 120 would become 150, beyond the MIDI limit.
                const float v = std::clamp(float(Velocity) * gain, 0.0f, float(kMaxVelocity));
                if (Note >= 0 && out)
                    out->SendShortMessage(Port, uint8_t(fnd::kKindNoteOn + channel), uint8_t(Note), uint8_t(RoundF(v)));
            } else if (rack) {
                rack->MetronomeClick(gain);
            }
        }
    }
    if (t > ClickEnd) {
        if (active) {
            if (UseMidiNote) {
                if (Note >= 0 && out)
                    out->SendShortMessage(Port, uint8_t(fnd::kKindNoteOff + channel), uint8_t(Note), 0);
            } else if (rack) {
                rack->MetronomeClickOff();
            }
        }
        // Moved to the next click so that the note off is not repeated for the rest of the beat.
        ClickEnd = NextClick;
    }
}

// The order of the fields is the format; ReadChunk has to read them in the same order.
void TMetronome::WriteChunk(TStream& s) const
{
    WriteTag(s, "MtnM");
    WriteUInt16(s, kVersion);
    WriteLongStr(s, WaveFile);
    for (uint8_t flag : {UseMidiNote, OnForRecording, OnForPlayback, Accent, OnWhenNotPlaying, CountInForPlayback,
                         CountInForRecording})
        WriteByte(s, flag);
    WriteInt16(s, CountInRecordBeats);
    WriteInt16(s, CountInPlayBeats);
    WriteInt16(s, AccentEvery);
    WriteByte(s, uint8_t(Note));
    for (uint8_t b : {Channel, Port, Velocity})
        WriteByte(s, b);
    WriteInt16(s, Duration);
    WriteInt16(s, WaveSpeed);
    WriteInt16(s, WaveVolume);
}

int64_t TMetronome::ReadChunk(TStream& s)
{
    const int64_t start = s.Position();
    if (!ReadTagIf(s, "MtnM")) return 0;
    // Read into a copy: a damaged chunk leaves the metronome as it was.
    TMetronome m(*this);
    try {
        const uint16_t version = ReadUInt16(s);
        m.WaveFile = ReadLongStr(s);
        for (uint8_t* flag : {&m.UseMidiNote, &m.OnForRecording, &m.OnForPlayback, &m.Accent, &m.OnWhenNotPlaying,
                              &m.CountInForPlayback, &m.CountInForRecording})
            *flag = ReadByte(s);
        // The byte is present in older chunks too, so it is read and then overridden.
        if (version < 3) m.CountInForRecording = 0;
        m.CountInRecordBeats = ReadInt16(s);
        m.CountInPlayBeats = ReadInt16(s);
        m.AccentEvery = ReadInt16(s);
        m.Note = int8_t(ReadByte(s));
        for (uint8_t* b : {&m.Channel, &m.Port, &m.Velocity})
            *b = ReadByte(s);
        m.Duration = ReadInt16(s);
        // Older chunks end before these two, which then keep their current values.
        if (version >= 2) {
            m.WaveSpeed = ReadInt16(s);
            m.WaveVolume = ReadInt16(s);
        }
    } catch (const EReadError&) {
        // The caller gets the stream back at the start of the chunk along with the error.
        s.SetPosition(start);
        throw;
    }
    // A click file that is no longer there is dropped, and the rest of the settings still apply.
    if (!m.WaveFile.empty() && !plat::FileExists(m.WaveFile)) m.WaveFile.clear();
    *this = m;
    return s.Position() - start;
}

bool TMetronome::LoadFromFile(const std::string& fileName)
{
    std::string bytes;
    if (!plat::FileExists(fileName) || !fnd::ReadWholeFile(fileName, bytes)) return false;
    TMemoryStream memory;
    memory.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    // Writing left the position at the end, where ReadChunk would find nothing.
    memory.SetPosition(0);
    try {
        ReadChunk(memory);
    } catch (const EReadError&) {
        return false;
    }
    return true;
}

bool TMetronome::SaveToFile(const std::string& fileName) const
{
    TMemoryStream memory;
    WriteChunk(memory);
    // Kept in a local because the string_view below only points at these bytes.
    const std::vector<uint8_t> bytes = memory.Bytes();
    fnd::ForceFolders(fnd::ExtractFilePath(fileName));
    return plat::WriteFileAtomically(fileName,
                                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void TMetronome::UpdateSynth(bool reload)
{
    TCustomSynthMaster* rack = FOwner ? FOwner->Rack() : nullptr;
    if (!rack) return;
    // The speed and volume follow the reload, so they reach the rack after the new sound.
    if (reload) rack->ReloadClick(WaveFile);
    rack->UpdateClick(WaveSpeed, WaveVolume);
}

#pragma once

// A song with a stand-in track master: its pattern list, selection, frozen tracks, a fixed
// snap grid and a record of undo steps; plus small WAV files for the audio pool.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/stream_helpers.h"
#include "song/audio_pattern.h"
#include "song/clip_master.h"
#include "song/offline_tracks.h"
#include "song/pattern.h"
#include "song/seq_waves.h"
#include "song/track_clip.h"
#include "song_setup.h"
#include "test_files.h"

namespace song_test {

class FakeClipMaster : public song::ClipMaster {
public:
    explicit FakeClipMaster(TSequencer* seq) : patterns(seq), frozen(this) {}

    TPatternList& Patterns() override { return patterns; }
    TTrackClips* SelectedClips() override { return &selected; }
    TOfflineTracks* OfflineTracks() override { return &frozen; }
    // Nearest multiple of a grid of 2 ticks or more; anything else leaves the tick.
    int32_t SnapTick(int32_t tick, int32_t snap) override { return snap >= 2 ? (tick + snap / 2) / snap * snap : tick; }
    int32_t RackSampleRate() const override { return rackRate; }
    void MarkEdited() override { ++edits; }
    // The image: every audio pattern's id and pool id.
    void WriteUndoImage(TStream& s) override
    {
        for (int32_t i = 0; i < patterns.Count(); ++i)
            if (auto* p = dynamic_cast<TAudioPattern*>(patterns.GetPattern(i))) {
                WriteInt32(s, p->Id);
                WriteInt32(s, p->WaveId);
            }
    }
    void AddUndoStep(const std::string& caption, int16_t kind, std::unique_ptr<TMemoryStream> before,
                     std::unique_ptr<TMemoryStream> after) override
    {
        steps.push_back({caption, kind, std::move(before), std::move(after)});
    }

    struct Step {
        std::string caption;
        int16_t kind;
        std::unique_ptr<TMemoryStream> before, after;
    };
    TPatternList patterns;
    TTrackClips selected;
    TOfflineTracks frozen;
    std::vector<Step> steps;
    int32_t edits = 0;
    int32_t rackRate = 44100;
};

// The master outlives the song, as its clips talk to it while they go.
struct ClipSong {
    FakeClipMaster master{&song.seq};
    SongSetup song;
    TSequencerTrack* track;

    ClipSong()
    {
        song.seq.SetMaster(&master);
        track = song.AddTrack();
    }
    ~ClipSong() { song.seq.ClearSongData(); }

    TSequencer& seq() { return song.seq; }
    TSeqWaves& pool() { return *song.seq.AudioPool(); }
    // A clip on a new pattern of the song.
    TTrackClip* ClipOn(TPattern* p, int32_t position, int32_t offset = 0, int32_t duration = -1)
    {
        TTrackClip* c = track->AddClip();
        c->BeginUpdate();
        c->SetPattern(p);
        c->SetPosition(position);
        c->SetStartOffset(offset);
        c->SetDuration(duration);
        c->EndUpdate();
        return c;
    }
};

// A clip file's bytes with the pattern id zeroed: a clip read from a file gets a pattern of
// its own, so that id is all that differs when it is written again.
inline std::vector<uint8_t> WithoutPatternId(std::vector<uint8_t> bytes)
{
    static const std::string tag = "PttN";
    const auto at = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
    const size_t idAt = size_t(at - bytes.begin()) + 6; // tag and version
    if (at != bytes.end() && idAt + 4 <= bytes.size()) std::fill_n(bytes.begin() + int64_t(idAt), 4, 0);
    return bytes;
}

// A 16-bit mono PCM WAV of silence.
// A 16-bit mono WAV file of the samples.
inline void WriteMonoWav(const std::string& path, uint32_t rate, const std::vector<int16_t>& samples)
{
    TMemoryStream m;
    const uint32_t data = uint32_t(samples.size()) * 2;
    WriteTag(m, "RIFF");
    WriteUInt32(m, 36 + data);
    WriteTag(m, "WAVE");
    WriteTag(m, "fmt ");
    WriteUInt32(m, 16);
    WriteUInt16(m, 1);
    WriteUInt16(m, 1);
    WriteUInt32(m, rate);
    WriteUInt32(m, rate * 2);
    WriteUInt16(m, 2);
    WriteUInt16(m, 16);
    WriteTag(m, "data");
    WriteUInt32(m, data);
    for (int16_t v : samples)
        WriteInt16(m, v);
    tlv_test::WriteFileBytes(path, m.Bytes());
}

inline void WriteSilentWav(const std::string& path, uint32_t rate, uint32_t frames)
{
    WriteMonoWav(path, rate, std::vector<int16_t>(frames, 0));
}

} // namespace song_test

#pragma once

// A song built in code on a rack of test cards that the rack finds by stored name, played by
// the play clock and rendered offline block by block; and the WAV and outside check of it.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "../../song/support/song_fixtures.h"
#include "audiofiles/audio_format.h"
#include "foundation/streams.h"
#include "foundation/wave_format.h"
#include "playback/audio_export.h"
#include "playback/play_clock.h"
#include "rack_file_cards.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_master.h"
#include "test_files.h"

namespace rack_test {

inline constexpr int32_t kFloats44 = 88; // one engine block at 44100
inline constexpr int32_t kRenderMs = 5000;

struct Note {
    int32_t Tick, Length, Velocity;
};

// An empty song, its track master and clock on a rack of named test cards.
struct SongRig : NamedRack {
    TSequencerTrack* Track(TDSPPLuginX& card)
    {
        auto* t = new TSequencerTrack(&Sequencer.Tracks(), &Sequencer);
        t->SetParent(&Sequencer.Root());
        t->TrackType = ttSynth;
        t->Port = int16_t(card.PortNumber);
        t->ResolveOutput();
        return t;
    }
    // 4/4, 120 BPM, and the second tempo (in hundredths of a BPM) from the tick.
    void TempoChange(int32_t tick, int32_t tempo)
    {
        Sequencer.MeterKeys()->EnsureFirstBar();
        TTempoList& tempos = Sequencer.TempoList();
        tempos.Normalize();
        tempos.Event(0)->Data1 = 12000;
        tempos.Add(song_test::Ev(fnd::kKindTempo, tick, tempo));
        Sequencer.RebuildTempoMap();
    }
    void Clip(TSequencerTrack& track, int32_t position, int32_t duration, std::initializer_list<Note> notes)
    {
        TPattern* p = Master.Patterns().AddPattern(-1);
        for (const Note& n : notes)
            p->Add(song_test::Ev(fnd::kKindNoteOn, n.Tick, 69, n.Velocity, n.Length));
        p->RebuildNoteOffs();
        TTrackClip* c = track.AddClip();
        c->BeginUpdate();
        c->SetPattern(p);
        c->SetPosition(position);
        c->SetDuration(duration);
        c->EndUpdate();
    }

    // The export's way: the rack's block routine advances the song offline; the driver wraps
    // the loop itself, as the offline advance leaves it alone.
    static void OfflineBlock(void* data, int32_t blocks)
    {
        auto& clock = *static_cast<song::PlayClock*>(data);
        clock.AdvanceOffline(float(blocks));
        const TSequencer& s = clock.Sequencer();
        if (s.LoopEnabled && clock.PlayPosition.Tick >= s.LoopEnd) clock.Locate(s.LoopStart);
    }
    std::vector<float> RenderSong()
    {
        // Through the song's view of the rack: the rack's own routine must take it.
        static_cast<TCustomSynthMaster&>(*Rack).SetBlockCallback(&OfflineBlock, &Clock);
        Sequencer.Playing = true;
        Clock.Locate(0);
        std::vector<float> out = Render(kRenderMs, kFloats44);
        Sequencer.Playing = false;
        static_cast<TCustomSynthMaster&>(*Rack).ClearBlockCallback();
        return out;
    }

    TSequencer Sequencer{Rack.get()};
    TTrackMaster Master{Sequencer};
    song::PlayClock Clock{Sequencer};
};

// The song: 120 BPM, 60 BPM from tick 480, a loop 480..720; card A plays two clips, card B one.
struct SongOnRack : SongRig {
    SongOnRack()
    {
        A = AddNamed(kInstrumentName);
        B = AddNamed(kInstrumentName);
        Wire(*A, *Rack->Master);
        Wire(*B, *Rack->Master);
        TempoChange(480, 6000);
        TSequencerTrack* a = Track(*A);
        Clip(*a, 0, 480, {{120, 120, 100}, {360, 60, 100}});
        Clip(*a, 600, 120, {{0, 60, 100}});
        Clip(*Track(*B), 480, 240, {{0, 120, 50}});
        Sequencer.LoopStart = 480;
        Sequencer.LoopEnd = 720;
        Sequencer.LoopEnabled = true;
    }

    TDSPPLuginX* A = nullptr;
    TDSPPLuginX* B = nullptr;
};

// The description song_render_check.py rebuilds its own timeline from.
inline constexpr const char* kSongDescription =
    "tpq=120 tempo=0:120,480:60 loop=480:720 A=120:120:100,360:60:100,600:60:100 B=480:120:50";

inline void WriteWav16(const std::string& path, const std::vector<float>& stereo)
{
    TWaveFormatEx fmt{};
    MakePCMWaveFormat(2, 44100, 16, fmt);
    TFileStream out(path, fmCreate);
    const auto bytes = uint32_t(stereo.size() * 2);
    if (!WriteWaveHeader(out, fmt, bytes)) throw EWriteError("wave header");
    std::vector<int16_t> pcm(stereo.size());
    std::ranges::transform(stereo, pcm.begin(),
                           [](float v) { return int16_t(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); });
    out.WriteBuffer(pcm.data(), bytes);
}

// Exit code of the outside check of a WAV against a song description.
// The data of a 32-bit float wave, whatever chunks come first.
inline std::vector<float> FloatWave(const std::string& path)
{
    const std::vector<uint8_t> b = tlv_test::ReadFileBytes(path);
    const auto u32 = [&](size_t at) { return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24); };
    for (size_t at = 12; at + 8 <= b.size();) {
        const size_t size = u32(at + 4);
        if (std::memcmp(&b[at], "data", 4) == 0) {
            std::vector<float> out(std::min(size, b.size() - at - 8) / 4);
            std::memcpy(out.data(), &b[at + 8], out.size() * 4);
            return out;
        }
        at += 8 + size + (size & 1);
    }
    ADD_FAILURE() << "no data chunk in " << path;
    return {};
}

// The song's range exported as 32-bit float stereo at the rate, without a tail: its frames.
inline std::vector<float> ExportFloats(song::PlayClock& clock, const std::string& file, int32_t rate, int32_t startTick,
                                       int32_t endTick)
{
    ExportAudioOptions o;
    o.FileName = file;
    o.StartTick = startTick;
    o.EndTick = endTick;
    o.TailMs = 0;
    o.Format.SetStyle(STYLE_PCM);
    MakeWaveFormatEx(WAVE_FORMAT_IEEE_FLOAT, 2, uint32_t(rate), o.Format.PCMFormat, 32);
    EXPECT_TRUE(ExportAudioWithOptions(clock, o));
    return FloatWave(o.FileName);
}

inline int CheckRender(const std::string& wav, const std::string& song, std::string& out)
{
    return tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/rack/song_render_check.py"), wav,
                                 song, std::to_string(kRenderMs)},
                                &out);
}

} // namespace rack_test

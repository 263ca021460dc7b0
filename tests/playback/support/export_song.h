#pragma once

// A song of two instrument tracks on sine-tone cards, with a tempo change and a loop, ready
// to render offline; plus a reader of the wave files the checks decode to.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../../song/support/song_fixtures.h"
#include "foundation/event_record.h"
#include "playback/play_clock.h"
#include "signal_peak.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/track_master.h"
#include "test_files.h"
#include "tone_rack.h"

namespace song_test {

struct ToneSong {
    ToneRack rack;
    TSequencer seq{&rack};
    TTrackMaster master{seq};
    song::PlayClock clock{seq};

    ToneSong()
    {
        rack.Add(1);
        rack.Add(2);
        seq.LoopStart = 0;
        seq.LoopEnd = 480;
        seq.LoopEnabled = true;
    }
    ~ToneSong() { seq.ClearSongData(); }

    TSequencerTrack* AddTrack(int16_t port)
    {
        auto* t = new TSequencerTrack(&seq.Tracks(), &seq);
        t->SetParent(&seq.Root());
        t->TrackType = ttSynth;
        t->Port = port;
        t->ResolveOutput();
        return t;
    }
    // A clip of one note (key, velocity) at the tick, lasting the ticks; repeated voices sound
    // the same key louder.
    void Note(TSequencerTrack* t, int32_t tick, int32_t key, int32_t ticks, int32_t voices = 1)
    {
        TPattern* p = master.Patterns().AddPattern(-1);
        for (int32_t v = 0; v < voices; ++v)
            p->Add(Ev(fnd::kKindNoteOn, 0, key, 127, ticks));
        p->RebuildNoteOffs();
        TTrackClip* c = t->AddClip();
        c->BeginUpdate();
        c->SetPattern(p);
        c->SetPosition(tick);
        c->SetDuration(ticks);
        c->EndUpdate();
        t->ProcessChanges();
    }
    // Two bars of silence, then 440 Hz on track 1 from tick 960 and 880 Hz on track 2 from
    // tick 1200, where the tempo drops from 100 to 60 beats a minute; the song ends at 1440.
    void MakeTwoTracks()
    {
        Note(AddTrack(1), 960, 69, 360);
        Note(AddTrack(2), 1200, 81, 240);
        seq.TempoList().Add(Ev(fnd::kKindTempo, 1200, 6000));
        seq.RebuildTempoMap();
    }
};

// Interleaved float samples of a PCM (8/16/24/32-bit) or float wave, plain or extensible.
struct WaveData {
    int32_t rate = 0, channels = 0;
    std::vector<float> samples;
    int64_t Frames() const { return channels ? int64_t(samples.size()) / channels : 0; }
};

inline bool ReadWave(const std::string& path, WaveData& out)
{
    const std::vector<uint8_t> b = tlv_test::ReadFileBytes(path);
    auto u16 = [&](size_t at) { return uint32_t(b[at] | b[at + 1] << 8); };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0) return false;
    uint32_t tag = 0, bits = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = u32(at + 4);
        const size_t body = at + 8;
        if (std::memcmp(&b[at], "fmt ", 4) == 0 && body + 16 <= b.size()) {
            tag = u16(body);
            out.channels = int32_t(u16(body + 2));
            out.rate = int32_t(u32(body + 4));
            bits = u16(body + 14);
            if (tag == 0xFFFE && body + 26 <= b.size()) tag = u16(body + 24);
        } else if (std::memcmp(&b[at], "data", 4) == 0) {
            const size_t end = std::min(b.size(), body + size);
            const size_t bytes = bits / 8;
            if (!bytes) return false;
            for (size_t p = body; p + bytes <= end; p += bytes) {
                if (tag == 3 && bits == 32) {
                    float f;
                    std::memcpy(&f, &b[p], 4);
                    out.samples.push_back(f);
                } else if (bits == 16) {
                    out.samples.push_back(float(int16_t(u16(p))) / 32768.0f);
                } else if (bits == 24) {
                    out.samples.push_back(float(int32_t(u32(p - 1) & 0xFFFFFF00u)) / 2147483648.0f);
                } else if (bits == 32) {
                    out.samples.push_back(float(int32_t(u32(p))) / 2147483648.0f);
                } else {
                    out.samples.push_back((float(b[p]) - 128.0f) / 128.0f);
                }
            }
            return out.channels > 0;
        }
        at = body + size + (size & 1);
    }
    return false;
}

using tlv_test::Peak;

inline double Rms(const std::vector<float>& v)
{
    double s = 0;
    for (float x : v)
        s += double(x) * x;
    return v.empty() ? 0 : std::sqrt(s / double(v.size()));
}

// The greatest normalised correlation of b against a over shifts of b by 0..maxLag frames
// (first channel).
inline double BestCorrelation(const WaveData& a, const WaveData& b, int32_t maxLag)
{
    double best = -1;
    const int64_t n = std::min(a.Frames(), b.Frames() - maxLag);
    for (int32_t lag = 0; lag <= maxLag; ++lag) {
        double ab = 0, aa = 0, bb = 0;
        for (int64_t i = 0; i < n; ++i) {
            const double x = a.samples[size_t(i * a.channels)];
            const double y = b.samples[size_t((i + lag) * b.channels)];
            ab += x * y;
            aa += x * x;
            bb += y * y;
        }
        if (aa > 0 && bb > 0) best = std::max(best, ab / std::sqrt(aa * bb));
    }
    return best;
}

} // namespace song_test

// Every way the program renders an audio clip, at 44.1, 48 and 96 kHz, from files at 44.1 and
// 48 kHz: the live clock, the song export, a range export, freezing, a frozen track's play-back
// and the wave editor's play-back. Each is measured against sox's conversion of the file to the
// song's rate (what is left after the level is matched) and against numpy's pitch of the tone;
// play-back at the clip quality the export renders with agrees with the export sample for sample.
#include <gtest/gtest.h>

#include <cstring>

#include "../song/support/audio_folders_scope.h"
#include "audiofiles/audio_format.h"
#include "audiofiles/disk_streamer.h"
#include "audiofiles/play_buffer.h"
#include "../plugins/support/vst_fixtures.h"
#include "audiofiles/wave_document.h"
#include "foundation/wave_format.h"
#include "playback/audio_export.h"
#include "playback/clip_play_buffer.h"
#include "playback/frozen_clip_player.h"
#include "playback/track_freezing.h"
#include "playback/transport.h"
#include "plugins/vst_plugin.h"
#include "require_tools.h"
#include "song/seq_waves.h"
#include "song/song_hooks.h"
#include "support/offline_song.h"
#include "test_files.h"

using namespace rack_test;

namespace {

constexpr double kToneHz = 1000.0;
constexpr double kClipSeconds = 2.5;
// At the default 100 beats a minute and 120 ticks a quarter a tick is 5 ms.
constexpr int32_t kClipTicks = 500;
constexpr int32_t kRangeStartTick = 200; // 1 s into the clip
constexpr double kRangeStartSeconds = 1.0;
// The frames compared: past sox's filter edges at the file's start, before its end.
constexpr double kFromSeconds = 0.05, kSpanSeconds = 1.3;

std::vector<float> RawFloats(const std::string& path)
{
    const std::vector<uint8_t> b = tlv_test::ReadFileBytes(path);
    std::vector<float> out(b.size() / 4);
    if (!out.empty()) std::memcpy(out.data(), b.data(), out.size() * 4);
    return out;
}

void WriteRawFloats(const std::string& path, const float* data, size_t count)
{
    std::vector<uint8_t> b(count * 4);
    if (count) std::memcpy(b.data(), data, b.size());
    tlv_test::WriteFileBytes(path, b);
}

// A wave file as sox converts it to the rate: interleaved stereo floats.
std::vector<float> SoxFrames(tlv_test::TempDir& dir, const std::string& wav, int32_t rate)
{
    const std::string raw = dir.File("sox_out.f32");
    EXPECT_EQ(
        tlv_test::RunProgram({"sox", "-V1", wav, "-t", "f32", "-c", "2", raw, "rate", "-v", std::to_string(rate)}), 0);
    return RawFloats(raw);
}

// Clip play-back through an AudioChannel card into the master, on the real rack at a rate.
struct ClipSong : SongRig {
    // plugin: a VST 2 effect between the card and the master, when given.
    ClipSong(int32_t rate, const std::string& wav, const char* plugin = nullptr) : Rate(rate)
    {
        Rack->SetOfflineSampleRate(rate);
        Sequencer.MeterKeys()->EnsureFirstBar();
        Sequencer.TempoList().Normalize();
        Sequencer.RebuildTempoMap();
        EXPECT_TRUE(Rack->CreateCard("SPAUDIOCHANNEL1CVVLIB.DLL", 0, false, Rack->NextFreeCardId(), 0));
        TDSPPLuginX* card = Rack->LastAdded->Card();
        if (plugin) {
            // The probe's answers in a folder of the test's own, as the plug-in tests keep them.
            cards::SetVstInfoFolder(Dir.File("info"));
            cards::SetVstProbeProgram(TLV_VST_PROBE);
            EXPECT_TRUE(Rack->CreateCard(plugin, 0, true, Rack->NextFreeCardId(), 0));
            TDSPPLuginX* effect = Rack->LastAdded->Card();
            Wire(*card, *effect);
            Wire(*effect, *Rack->Master);
        } else {
            Wire(*card, *Rack->Master);
        }
        Audio = Track(*card);
        Audio->MIDIChannel = 0;
        Clip = Audio->AddClip();
        Clip->BeginUpdate();
        Clip->SetPattern(Master.Patterns().AddPattern(Sequencer.AudioPool()->AddFileByName(wav)));
        Clip->SetPosition(0);
        Clip->EndUpdate();
    }
    int32_t Floats() const { return 2 * (Rate / 1000); }
    // Play from the start: the transport's start, then the live clock drives the song from the
    // rack's block; the clips read in place.
    std::vector<float> Live(double seconds)
    {
        const files::OfflineRenderScope inPlace;
        static_cast<TCustomSynthMaster&>(*Rack).SetBlockCallback(&song::PlayClock::RackClockCallback, &Clock);
        Transport.Locate(false, 0);
        EXPECT_TRUE(Transport.Play());
        std::vector<float> out = Render(int32_t(seconds * 1000), Floats());
        Transport.Stop();
        static_cast<TCustomSynthMaster&>(*Rack).ClearBlockCallback();
        return out;
    }
    // Play-back with the clips at the studio's highest quality, the spline the export renders with.
    std::vector<float> LiveAtSpline(double seconds)
    {
        const int32_t saved = AudioClipInterpolation.exchange(2);
        std::vector<float> out = Live(seconds);
        AudioClipInterpolation = saved;
        return out;
    }
    std::vector<float> Export(int32_t startTick, int32_t endTick, const std::string& name)
    {
        return ExportFloats(Clock, Dir.File(name), Rate, startTick, endTick);
    }
    ~ClipSong()
    {
        cards::SetVstInfoFolder("");
        cards::SetVstProbeProgram("");
    }
    std::string Freeze()
    {
        TSoloFilesData request;
        MakeFloatWaveFormat(2, uint32_t(Rate), request.Format);
        RenderFrozenTracks(Clock, request);
        if (request.Clips.size() != 1) return {};
        TOfflineTrack* frozen = Master.OfflineTracks()->AddTrack();
        frozen->AddClip(request.Clips[0]);
        Audio->SetOfflineTrack(frozen);
        return request.Clips[0].FileName;
    }

    song::Transport Transport{Sequencer, Clock, Master};
    tlv_test::TempDir Dir;
    song_test::AudioFoldersScope Folders{Dir.File("audio")};
    int32_t Rate;
    TSequencerTrack* Audio = nullptr;
    TTrackClip* Clip = nullptr;
};

// The wave editor plays the file at the engine's rate, block by block.
std::vector<float> EditorPlayBack(const std::string& wav, int32_t rate, double seconds)
{
    const files::OfflineRenderScope inPlace;
    TWaveFile doc;
    EXPECT_TRUE(doc.OpenFile(wav));
    doc.SetPlaying(true);
    const int32_t floats = 2 * (rate / 1000);
    std::vector<float> out(size_t(seconds * 1000) * size_t(floats));
    for (size_t at = 0; at < out.size(); at += size_t(floats))
        doc.RenderPlayback(out.data() + at, floats, rate);
    doc.SetPlaying(false);
    return out;
}

struct Measure {
    double residualDb = 0, gain = 0, hz = 0;
};

// The path's frames against sox's from its offset on: the level of what differs once the
// path's level is matched to sox's, in dB below the tone, and numpy's pitch of the path.
Measure Compare(tlv_test::TempDir& dir, const std::vector<float>& got, const std::vector<float>& want, int32_t rate,
                double wantOffsetSeconds)
{
    Measure m;
    const size_t from = size_t(kFromSeconds * rate), span = size_t(kSpanSeconds * rate);
    const size_t wantFrom = from + size_t(std::lround(wantOffsetSeconds * rate));
    if (got.size() < 2 * (from + span) || want.size() < 2 * (wantFrom + span)) {
        ADD_FAILURE() << "too short: " << got.size() / 2 << " and " << want.size() / 2 << " frames";
        return m;
    }
    double gw = 0, ww = 0;
    for (size_t i = 0; i < 2 * span; ++i) {
        gw += double(got[2 * from + i]) * want[2 * wantFrom + i];
        ww += double(want[2 * wantFrom + i]) * want[2 * wantFrom + i];
    }
    m.gain = gw / ww;
    double rest = 0;
    for (size_t i = 0; i < 2 * span; ++i) {
        const double d = got[2 * from + i] - m.gain * want[2 * wantFrom + i];
        rest += d * d;
    }
    m.residualDb = 10 * std::log10(std::max(rest, 1e-30) / (m.gain * m.gain * ww));
    const std::string raw = dir.File("path.f32");
    WriteRawFloats(raw, got.data() + 2 * from, 2 * span);
    std::string out;
    EXPECT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/rack/tone_pitch.py"), raw,
                                    std::to_string(rate)},
                                   &out),
              0);
    m.hz = std::atof(out.c_str());
    return m;
}

// Clips get the studio's play buffers while a test runs; the start-up installs them (the journey
// hook table checks CreatePlayBuffer), and the project list sets the frozen player the test sets.
struct PlayBuffers {
    PlayBuffers() { song::InstallClipPlayBuffers(); }
    ~PlayBuffers() { song::Hooks().CreatePlayBuffer = nullptr; }
};

// The Debian VST 2 effect the chains with a plug-in run through.
constexpr const char* kPlugin = "/usr/lib/vst/MVerb-vst.so";

// The clip's tone at 44.1 kHz as sox writes it, 10 dB down.
std::string ToneFile(tlv_test::TempDir& files)
{
    const std::string wav = files.File("tone.wav");
    EXPECT_EQ(
        tlv_test::RunProgram({"sox", "-V1", "-n", "-r", "44100", "-c", "2", "-b", "32", "-e", "floating-point", wav,
                              "synth", std::to_string(kClipSeconds), "sine", std::to_string(kToneHz), "gain", "-10"}),
        0);
    return wav;
}

} // namespace

TEST(RenderRates, EveryPathPlaysTheClipAtItsPitchAsSoxConvertsItAtEveryRate)
{
    TLV_NEED_TOOLS("sox");
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import numpy"}) == 0, "python3-numpy");
    PlayBuffers buffers;
    tlv_test::TempDir files;
    for (const int32_t fileRate : {44100, 48000}) {
        const std::string wav = files.File("tone" + std::to_string(fileRate) + ".wav");
        ASSERT_EQ(tlv_test::RunProgram({"sox", "-V1", "-n", "-r", std::to_string(fileRate), "-c", "2", "-b", "32", "-e",
                                        "floating-point", wav, "synth", std::to_string(kClipSeconds), "sine",
                                        std::to_string(kToneHz), "gain", "-10"}),
                  0);
        for (const int32_t rate : {44100, 48000, 96000}) {
            SCOPED_TRACE("a " + std::to_string(fileRate) + " Hz file at " + std::to_string(rate) + " Hz");
            const std::vector<float> want = SoxFrames(files, wav, rate);
            ClipSong song(rate, wav);
            ASSERT_TRUE(song.Clip->PlayBuffer());
            // The rack as a song's load leaves it.
            song.Rack->RestartCards();
            const std::vector<float> live = song.Live(2.0);
            const std::vector<float> exported = song.Export(0, kClipTicks, "song.wav");
            const std::vector<float> range = song.Export(kRangeStartTick, kClipTicks, "range.wav");
            EXPECT_EQ(AudioClipInterpolation.load(), 0);
            // Played again from the song as loaded, as the export renders it.
            song.Rack->RestartCards();
            const std::vector<float> spline = song.LiveAtSpline(2.0);
            const std::string frozenFile = song.Freeze();
            ASSERT_FALSE(frozenFile.empty());
            const std::vector<float> frozen = FloatWave(frozenFile);
            song::FrozenClipPlayer player;
            player.Prepare(*song.Master.OfflineTracks());
            song::SetFrozenPlayer(&player);
            const std::vector<float> frozenLive = song.Live(2.0);
            song::SetFrozenPlayer(nullptr);

            // The export renders the clips with the spline and leaves play-back's quality as it
            // was; play-back at that quality is what the export wrote, frame for frame.
            ASSERT_GT(exported.size(), spline.size());
            for (size_t i = 0; i < spline.size(); ++i)
                ASSERT_EQ(spline[i], exported[i]) << "frame " << i / 2;

            struct Path {
                const char* name;
                const std::vector<float>& frames;
                double offset;
            };
            const std::vector<float> editor = EditorPlayBack(wav, rate, 2.0);
            const Path paths[] = {
                {"live clock", live, 0}, {"song export", exported, 0},    {"range export", range, kRangeStartSeconds},
                {"freezing", frozen, 0}, {"frozen track", frozenLive, 0}, {"wave editor play-back", editor, 0}};
            for (const Path& p : paths) {
                SCOPED_TRACE(p.name);
                const Measure m = Compare(files, p.frames, want, rate, p.offset);
                // Linear interpolation leaves about -50 dB of a 1 kHz tone; a block-rate buzz
                // stands at -9 to -23 dB.
                EXPECT_LT(m.residualDb, -40.0);
                EXPECT_GT(m.gain, 0.1);
                // Half a cent; a millisecond of the file's frames per block is 3.9 cents off.
                EXPECT_NEAR(m.hz, kToneHz, kToneHz * (std::pow(2.0, 0.5 / 1200) - 1));
            }
        }
    }
}

// A Debian VST 2 effect after the clip's card, beside a built-in instrument whose clip turns
// its volume down and bends it late in the song: play-back and the export agree frame for frame
// at every rate, whichever comes first. Played after an export, play-back starts from the cards
// as the export starts them, not as the export left them.
TEST(RenderRates, WithAPluginInTheChainPlayBackIsTheExportAtEveryRate)
{
    TLV_NEED_TOOLS("sox");
    TLV_NEED(cards_test::Have(kPlugin), std::string(kPlugin) + " (dpf-plugins-vst)");
    PlayBuffers buffers;
    tlv_test::TempDir files;
    const std::string wav = ToneFile(files);
    for (const int32_t rate : {44100, 48000, 96000})
        for (const bool exportFirst : {false, true}) {
            SCOPED_TRACE(std::to_string(rate) + (exportFirst ? ", the export first" : ", play-back first"));
            ClipSong song(rate, wav, kPlugin);
            ASSERT_TRUE(song.Rack->CreateCard("SPSOLANO1FXVXDAZW.DLL", 0, true, song.Rack->NextFreeCardId(), 0));
            TDSPPLuginX& synth = *song.Rack->LastAdded->Card();
            song.Wire(synth, *song.Rack->Master);
            TPattern* p = song.Master.Patterns().AddPattern(-1);
            p->Add(song_test::Ev(fnd::kKindNoteOn, 20, 57, 100, 150));
            p->Add(song_test::Ev(fnd::kKindNoteOn, 260, 64, 100, 150));
            p->Add(song_test::Ev(fnd::kKindControl, 240, 7, 30));
            p->Add(song_test::Ev(fnd::kKindPitchBend, 250, 0, 90));
            p->RebuildNoteOffs();
            TTrackClip* c = song.Track(synth)->AddClip();
            c->BeginUpdate();
            c->SetPattern(p);
            c->SetPosition(0);
            c->SetDuration(kClipTicks);
            c->EndUpdate();
            song.Rack->RestartCards();

            std::vector<float> live, exported;
            if (!exportFirst) live = song.LiveAtSpline(2.0);
            exported = song.Export(0, kClipTicks, "song.wav");
            if (exportFirst) {
                live = song.LiveAtSpline(2.0);
                // An export after that play-back is the same again.
                EXPECT_EQ(song.Export(0, kClipTicks, "again.wav"), exported);
            }
            ASSERT_GT(exported.size(), live.size());
            float early = 0, late = 0;
            for (size_t i = 0; i < live.size(); ++i) {
                ASSERT_EQ(live[i], exported[i]) << "frame " << i / 2;
                float& peak = i / 2 < size_t(rate) ? early : late;
                peak = std::max(peak, std::fabs(live[i]));
            }
            EXPECT_GT(early, 0.01f);
            EXPECT_GT(late, 0.01f);
        }
}

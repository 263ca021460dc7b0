/*
 * Records audio through the transport into take files and checks their contents, names, clips and
 * pool entries. RecordingSong wires a song to a fake engine: StartRecording makes the transport
 * register its input callback, a test feeds blocks to FakeEngine::proc as the engine would, and
 * Stop ends the input and saves the takes. Card outputs come in through the provider hooks
 * instead. Python code run as a separate process reads most of the files back. Work left to the
 * GUI thread, such as preparing the take for the next loop pass, waits in the dispatcher until the
 * test pumps it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "../song/support/audio_folders_scope.h"
#include "../song/support/project_song.h"
#include "../song/support/song_setup.h"
#include "foundation/settings.h"
#include "foundation/wave_format.h"
#include "platform/dispatcher.h"
#include "platform/ini_file.h"
#include "platform/path_lookup.h"
#include "playback/audio_recording.h"
#include "playback/play_clock.h"
#include "playback/transport.h"
#include "render_scope.h"
#include "require_tools.h"
#include "restore_hooks.h"
#include "song/pattern.h"
#include "song/seq_waves.h"
#include "song/track_master.h"
#include "soundengine/engine_hooks.h"
#include "soundengine/sound_engine_types.h"

namespace {

// Dropped takes the size of a block and returns how many of its leading frames to throw away,
// keeping the remainder for the next call. 5 ms at 48000 Hz are 240 frames: blocks of 100 lose
// 100, 100 and 40, and from then on 0.
TEST(AudioRecording, TheLatencySkipEndsOnTheExactFrame)
{
    struct Case {
        double latencyMs;
        uint32_t rate;
        int32_t blockFrames;
        std::vector<int32_t> dropped;
    };
    const Case cases[] = {
        {5, 48000, 48, {48, 48, 48, 48, 48, 0}}, // whole blocks
        {5, 48000, 100, {100, 100, 40, 0}},      // the latency ends inside a block
        {0, 48000, 100, {0, 0}},
        {5, 0, 100, {0}},              // no rate: nothing to count
        {2.5, 44100, 64, {64, 46, 0}}, // 110.25 frames round to 110
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.latencyMs) + " ms at " + std::to_string(c.rate));
        song::LatencySkip skip;
        skip.Reset(c.latencyMs);
        for (int32_t want : c.dropped)
            EXPECT_EQ(skip.Dropped(c.blockFrames, c.rate), want);
    }
}

TEST(AudioRecording, ATrackKeepsItsRecordSourceEntry)
{
    const TXRecordSource in{3, "AUDIO IN: capture_1 Left", 1, 2};
    const song::RecordSource stored = song::EncodeRecordSource(in);
    EXPECT_EQ(stored.Kind, 2);
    EXPECT_EQ(stored.Settings.size(), song::kRecordSourceBytes);
    const TXRecordSource out = song::DecodeRecordSource(stored);
    EXPECT_EQ(out.Index, 3);
    EXPECT_EQ(out.Name, in.Name);
    EXPECT_EQ(out.Channel, 1);
    EXPECT_EQ(out.Kind, 2);
    // A record of a single byte is too short to hold the entry. It decodes to index 0 and not to
    // 7, while Kind still arrives because it is stored outside the bytes.
    const TXRecordSource shortRecord = song::DecodeRecordSource({1, {7}});
    EXPECT_EQ(shortRecord.Index, 0);
    EXPECT_EQ(shortRecord.Kind, 1);
}

// The engine as the recorder sees it: latencies of 3 and 2 ms and one audio destination.
struct FakeEngine {
    // Static because Request is handed over as a plain function pointer, with no object to reach.
    // The tests therefore share these two, and RecordingSong resets proc for each new song.
    static inline TSPCallbackProc proc = nullptr;
    static inline void* data = nullptr;
    static int32_t Request(TSoundEngineMessage* m)
    {
        switch (m->Code) {
        case SE_GETINPUTLATENCY:
            return 3;
        case SE_GETOUTPUTLATENCY:
            return 2;
        // Plays the engine's part in registering an input: the callback and its data are kept so
        // that a test can call them with blocks. The caller gets 11 as its handle.
        case SE_ADDAUDIODESTINATION:
            proc = reinterpret_cast<TSPCallbackProc>(m->Value1);
            data = m->UserData;
            return 11;
        case SE_REMOVEAUDIODESTINATION:
            proc = nullptr;
            return 0;
        default:
            return 0;
        }
    }
};

class StripCard : public song_test::CaptureCard {
public:
    using CaptureCard::CaptureCard;
    bool IsAudioChannelCard() const override { return true; }
};

// The settings file of the process points into the test's folder for the lifetime.
struct ConfigScope {
    explicit ConfigScope(const std::string& file) : saved(std::move(GlobalConfigFile))
    {
        GlobalConfigFile = std::make_unique<plat::IniFile>(file);
    }
    ~ConfigScope() { GlobalConfigFile = std::move(saved); }
    std::unique_ptr<plat::IniFile> saved;
};

struct RecordingSong {
    RecordingSong()
    {
        // Drops calls that an earlier test left queued, since they could refer to objects that are
        // gone.
        plat::Dispatcher::Instance().Clear();
        FakeEngine::proc = nullptr;
        seq.MeterKeys()->EnsureFirstBar();
        seq.TempoList().Normalize();
        seq.RebuildTempoMap();
        seq.EngineClient = &client;
        std::filesystem::create_directories(records);
        // Reads records at the moment of asking, so a test can point it elsewhere after
        // construction. It captures this, so the fixture has to stay where it was built.
        master.OnRecordOptions = [this](std::string& folder, bool) {
            folder = records;
            return true;
        };
        // Option 1 names takes after their track, and with normalising off the files hold the
        // input values unchanged; a test that wants otherwise overwrites the settings before
        // recording.
        IniWriteInt("SEQRECORD", "PREFIXOPTION", 1);
        IniWriteBool("SEQRECORD", "NORMALIZE", false);
    }
    TSequencerTrack* AddStripTrack(const std::string& name, const TXRecordSource& source)
    {
        // Card numbers count from 1 and are taken before the card is added; the same number ties
        // the track to the card.
        const auto number = int32_t(song.rack.cards.size() + 1);
        song.rack.cards.push_back(std::make_unique<StripCard>(number, "Strip"));
        song.rack.handles.push_back(std::make_unique<song::PluginHandle>(song.rack.cards.back().get()));
        TSequencerTrack* t = song.AddTrack(ttSynth, int16_t(number));
        t->Name = name;
        t->RecordArm = 1;
        t->RecordSourceSettings = song::EncodeRecordSource(source);
        return t;
    }

    // The order is part of the set-up: config, folders and records need dir, and master, clock and
    // transport need seq, which refers into song. Destruction runs the other way, so the transport
    // goes while the song still exists.
    song_test::DataFolderScope data;
    tlv_test::TempDir dir;
    ConfigScope config{dir.File("settings.ini")};
    song_test::AudioFoldersScope folders{dir.Path() + "/audio"};
    std::string records = dir.Path() + "/takes";
    song_test::SongSetup song;
    TSequencer& seq = song.seq;
    TTrackMaster master{seq};
    song::PlayClock clock{seq};
    song::Transport transport{seq, clock, master};
    TSoundEngineClient client{1, nullptr, nullptr, &FakeEngine::Request, nullptr};
};

// Input frames of a port: a constant 1234 before the tone, whose first frame is (8000, -8000).
struct ToneInput {
    static constexpr uint32_t kRate = 48000;
    static constexpr int32_t kToneHz = 1000;
    int32_t toneStart;
    int16_t Left(int32_t frame) const
    {
        // Makes an error of one frame visible in a take's first value: one frame too few skipped
        // gives 1234, one too many gives 7932, as the cosine starts at its maximum of 8000 and
        // falls from there.
        if (frame < toneStart) return 1234;
        return int16_t(std::lround(8000 * std::cos(2 * std::numbers::pi * kToneHz * (frame - toneStart) / kRate)));
    }
};

std::string CheckTake(const std::string& file)
{
    std::string out;
    EXPECT_EQ(
        tlv_test::RunProgram({tlv_test::kSystemPython, tlv_test::SourcePath("tests/playback/take_check.py"), file}, &out),
        0);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

TEST(AudioRecording, EngineInputBecomesATakeFromTheFrameTheLatencyEnds)
{
    TLV_NEED_TOOLS("sndfile-info");
    TLV_NEED(plat::FileExists(tlv_test::kSystemPython), "python3 with scipy");
    RecordingSong s;
    TSequencerTrack* lead = s.AddStripTrack("Lead", {0, "AUDIO IN: capture", 0, 1});
    s.master.TakeCounter = 4;
    // 3 ms in and 2 ms out make the 5 ms, or 240 frames. With blocks of 100 the tone begins 40
    // frames into the third block, so the cut has to fall inside a block.
    const ToneInput tone{240}; // 5 ms of latency at 48 kHz
    constexpr int32_t kBlockFrames = 100, kBlocks = 48;

    // The second round records at the same place, and the existing Lead1.wav is not written over:
    // the number moves on.
    for (const char* expected : {"Lead1.wav", "Lead2.wav"}) {
        SCOPED_TRACE(expected);
        s.transport.Locate(false, 960);
        ASSERT_TRUE(s.transport.StartRecording());
        EXPECT_EQ(s.transport.RecordLatency, 5);
        ASSERT_NE(FakeEngine::proc, nullptr) << "the input is recorded through the engine";
        TWaveFormatEx format;
        MakePCMWaveFormat(2, ToneInput::kRate, 16, format);
        std::vector<int16_t> samples(2 * kBlockFrames);
        {
            tlv_test::RenderScope render;
            for (int32_t b = 0; b < kBlocks; ++b) {
                for (int32_t f = 0; f < kBlockFrames; ++f) {
                    samples[size_t(2 * f)] = tone.Left(b * kBlockFrames + f);
                    samples[size_t(2 * f + 1)] = int16_t(-samples[size_t(2 * f)]);
                }
                for (int32_t port : {0, 1}) { // port 1 is no track's input
                    TSPAudioInputBlock block{samples.data(), 2 * kBlockFrames, 4 * kBlockFrames, &format, port};
                    TSPCallbackArg arg{FakeEngine::data, &block};
                    FakeEngine::proc(&arg);
                }
                // Moves the song on as a running clock would; the clip must still start at 960,
                // the tick of the first block.
                s.seq.PlayTick = s.seq.PlayTick + 10;
            }
            EXPECT_EQ(render.Allocations(), 0u);
        }
        EXPECT_TRUE(s.transport.Stop());
        EXPECT_EQ(FakeEngine::proc, nullptr) << "the input stops with the recording";

        const std::string file = s.records + "/" + expected;
        ASSERT_TRUE(plat::FileExists(file));
        std::string info;
        EXPECT_EQ(tlv_test::RunProgram({"sndfile-info", file}, &info), 0);
        EXPECT_NE(info.find("Sample Rate : 48000"), std::string::npos) << info;
        // 48 blocks of 100 frames less the 240 skipped leave 4560, and the first frame is the
        // tone's own first.
        EXPECT_EQ(CheckTake(file),
                  "rate=48000 channels=2 type=int16 frames=" + std::to_string(kBlocks * kBlockFrames - tone.toneStart) +
                      " first=8000,-8000 peak=1000.0");
    }
    // Each take is an audio clip at the tick of its first block, in the pool as a recording.
    // Every start prepares three MIDI takes for the armed track first, which take 4..6 and 8..10.
    ASSERT_EQ(lead->Clips.Count(), 2);
    for (int32_t i = 0; i < 2; ++i) {
        const TTrackClip* clip = lead->Clips.GetClip(i);
        EXPECT_EQ(clip->Position(), 960);
        EXPECT_EQ(clip->Pattern()->Name, "Take " + std::to_string(7 + 4 * i));
    }
    TSeqWaves& pool = *s.seq.AudioPool();
    ASSERT_EQ(pool.Count(), 2);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(pool.GetEntry(i)->Recorded, 1);
}

TEST(AudioRecording, TakesAreNamedByTheRecordOptionsInTheRecordFolder)
{
    TLV_NEED(plat::FileExists(tlv_test::kSystemPython), "python3 with scipy");
    struct Case {
        int32_t prefixOption;
        const char* trackName;
        const char* genericPrefix;
        bool recordFolder;
        const char* expected; // below the record folder, or the audio folder without one
        bool normalize;
    };
    // Option 0 takes the song's file name without its extension, 1 the track's name, 2 the general
    // prefix. Blanks around a name are cut off; an empty track name falls back to the general
    // prefix, and a blank general prefix to "Take".
    const Case cases[] = {
        {0, "Lead", "Take", true, "My Song1.wav", false}, {1, "  Lead  ", "Take", true, "Lead1.wav", true},
        {1, "", " Gtr ", true, "Gtr1.wav", false},        {2, "Lead", "  ", true, "Take1.wav", false},
        {1, "Lead", "Take", false, "Lead1.wav", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        RecordingSong s;
        s.seq.FileName = "/songs/My Song.cmc";
        IniWriteBool("SEQRECORD", "NORMALIZE", c.normalize);
        IniWriteInt("SEQRECORD", "PREFIXOPTION", c.prefixOption);
        IniWriteStr("SEQRECORD", "FILENAMEPREFIX", c.genericPrefix);
        // Names a folder that is not created, so the take has to go to the audio folder instead.
        if (!c.recordFolder) s.records = s.dir.File("gone");
        s.AddStripTrack(c.trackName, {0, "AUDIO IN: capture", 0, 1});
        ASSERT_TRUE(s.transport.StartRecording());
        TWaveFormatEx format;
        MakePCMWaveFormat(1, 48000, 16, format);
        std::vector<int16_t> samples(480, 100); // 10 ms: past the latency
        TSPAudioInputBlock block{samples.data(), 480, 960, &format, 0};
        TSPCallbackArg arg{FakeEngine::data, &block};
        FakeEngine::proc(&arg);
        EXPECT_TRUE(s.transport.Stop());
        const std::string folder = c.recordFolder ? s.records : s.dir.File("audio");
        EXPECT_EQ(s.transport.Audio().SavedFiles, std::vector<std::string>{folder + "/" + c.expected});
        // A constant 100, or raised to full scale.
        const std::string check = CheckTake(folder + "/" + c.expected);
        // 100 becomes 32767 when normalised. The blank after the number belongs to the search:
        // without it, first=100 would also match first=1000.
        EXPECT_NE(check.find(c.normalize ? "first=32767 " : "first=100 "), std::string::npos) << check;
    }
}

TEST(AudioRecording, ATakeThatCannotBeSavedWhereAskedIsKeptUnderItsWorkName)
{
    tlv_test::TempDir dir;
    // Filled in the inner scope and used after it, when the take has been destroyed; the file must
    // still be there then.
    std::string kept;
    {
        song::AudioTake take(song::AudioRecordSettings{}, 0, dir.Path());
        EXPECT_FALSE(take.Save(dir.File("x.wav"))) << "nothing recorded yet";
        EXPECT_EQ(take.Error(), "Nothing was recorded.");
    }
    {
        song::AudioTake take(song::AudioRecordSettings{}, 0, dir.Path());
        TWaveFormatEx format;
        MakePCMWaveFormat(1, 48000, 16, format);
        std::vector<int16_t> samples(48, 7);
        take.Write({samples.data(), 48, 96, &format, 0}, 0, 120);
        EXPECT_EQ(take.RecordStartTick(), 120);
        // The folder does not exist, so the save fails and the recording stays under the name it
        // was written to.
        const std::string target = dir.File("no such folder/x.wav");
        EXPECT_FALSE(take.Save(target));
        const std::string& error = take.Error();
        ASSERT_NE(error.find("it is kept as "), std::string::npos) << error;
        kept = error.substr(error.find("it is kept as ") + 14);
        kept.pop_back(); // the full stop
    }
    EXPECT_TRUE(plat::FileExists(kept)) << "the take outlives its writer: " << kept;
    // A 44-byte WAV header and 48 mono frames of 2 bytes make 140.
    EXPECT_EQ(std::filesystem::file_size(kept), 44u + 96u);
}

TEST(AudioRecording, ACardOutputIsRecordedWithTheLatencySkipOnlyWhenAsked)
{
    TLV_NEED(plat::FileExists(tlv_test::kSystemPython), "python3 with scipy");
    for (const bool adjust : {false, true}) {
        SCOPED_TRACE(adjust);
        RecordingSong s;
        // The rack as the provider of card outputs: the sources started, and stopped again.
        tlv_test::RestoreHooks restore(engine::Hooks());
        std::map<int32_t, TRecordReceiver> started;
        std::vector<int32_t> stopped;
        engine::Hooks().ProviderStartHandler = [&](int32_t source, const TRecordReceiver& receiver) {
            started[source] = receiver;
            return 20 + source;
        };
        engine::Hooks().ProviderStopHandler = [&](int32_t source, const TRecordReceiver& receiver) {
            EXPECT_EQ(receiver.Data, started[source].Data);
            stopped.push_back(source);
        };
        IniWriteBool("SEQRECORD", "ADJUSTPLUGINLATENCY", adjust);
        TSequencerTrack* pad = s.AddStripTrack("Pad", {3, "Sampler - Out1", 0, 2});
        TSequencerTrack* other = s.AddStripTrack("Other", {4, "Sampler - Out2", 0, 2});
        ASSERT_TRUE(s.transport.StartRecording());
        EXPECT_EQ(FakeEngine::proc, nullptr) << "no engine input is needed";
        // Checked before started[3] is used, as operator[] would insert an empty receiver for a
        // missing key. With the key present the lookup also allocates nothing inside the render
        // scope.
        ASSERT_EQ(started.size(), 2u);
        TWaveFormatEx format;
        MakeWaveFormatEx(WAVE_FORMAT_IEEE_FLOAT, 2, ToneInput::kRate, format, 32);
        constexpr int32_t kFrames = 48;
        std::vector<float> block(2 * kFrames);
        int32_t frame = 0;
        {
            tlv_test::RenderScope render;
            for (int32_t b = 0; b < 20; ++b) {
                // Each sample tells its own frame number: dividing by 8192, a power of two, is
                // exact here, so a take that begins at frame 240 starts with 240 / 8192 =
                // 0.029296875.
                for (int32_t f = 0; f < kFrames; ++f, ++frame)
                    block[size_t(2 * f)] = block[size_t(2 * f + 1)] = float(frame) / 8192.0f;
                TSPAudioInputBlock tap{block.data(), 2 * kFrames, 8 * kFrames, &format, 3};
                started[3].Proc(started[3].Data, &tap);
                // The block carries source 3 and this track records 4, so it must be ignored; that
                // leaves Other without a clip.
                s.transport.RecordPluginAudioBlock(*other, tap); // not the output it records
            }
            EXPECT_EQ(render.Allocations(), 0u);
        }
        EXPECT_TRUE(s.transport.Stop());
        EXPECT_EQ(stopped, (std::vector<int32_t>{3, 4}));
        // Without the setting the 960 frames are kept in full; with it the first 240 go, leaving
        // 720.
        const int32_t skipped = adjust ? 240 : 0;
        EXPECT_EQ(CheckTake(s.records + "/Pad1.wav"),
                  "rate=48000 channels=2 type=float32 frames=" + std::to_string(frame - skipped) +
                      (adjust ? " first=0.029296875,0.029296875 peak=0.0" : " first=0.0,0.0 peak=0.0"));
        EXPECT_EQ(other->Clips.Count(), 0) << "nothing recorded, no take";
        EXPECT_EQ(pad->Clips.Count(), 1);
    }
}

// A loop recorded three times over: every pass is a take of its own, each starting where the
// one before stopped, so the seams lose no frame. The input counts its frames (in floats, exact
// up to 2^24), so a take's audio tells which frames it holds.
TEST(AudioRecording, EveryPassOfALoopBecomesATakeWithNoFrameLostAtTheSeams)
{
    TLV_NEED(plat::FileExists(tlv_test::kSystemPython), "python3 with scipy");
    struct Case {
        bool pump; // the GUI thread makes the next pass's take in time
        size_t takes;
    };
    // With the queued calls dropped, the second pass still has a take, made without their help,
    // but the third has none and goes on in Lead2.wav. Two files then hold the same audio as
    // three.
    for (const Case c : {Case{true, 3}, Case{false, 2}}) {
        SCOPED_TRACE(c.pump);
        RecordingSong s;
        TSequencerTrack* lead = s.AddStripTrack("Lead", {0, "AUDIO IN: capture", 0, 1});
        s.seq.LoopStart = 960;
        s.seq.LoopEnd = 1440;
        s.seq.LoopEnabled = true;
        s.transport.Locate(false, 960);
        ASSERT_TRUE(s.transport.StartRecording());
        ASSERT_NE(FakeEngine::proc, nullptr);
        TWaveFormatEx format;
        MakeWaveFormatEx(WAVE_FORMAT_IEEE_FLOAT, 2, ToneInput::kRate, format, 32);
        constexpr int32_t kFrames = 48; // 1 ms, one block of the clock
        std::vector<float> samples(2 * kFrames);
        // The fake rack's lists of metronome clicks and all-notes-off calls are the test's, not render code.
        s.song.rack.clicks.reserve(64);
        static_cast<StripCard*>(s.song.rack.cards.back().get())->notesOff.reserve(64);
        int32_t frame = 0, wraps = 0, last = s.seq.PlayTick;
        // Where each pass's audio starts: after the 5 ms of latency of the recording's start, then
        // at the first frame after each wrap of the loop.
        std::vector<int32_t> seams{240};
        const size_t before = tlv_test::AllocationsInRenderScopes();
        // Runs two full passes and half of the third: 1200 is the middle of the loop from 960 to
        // 1440.
        while (wraps < 2 || s.seq.PlayTick < 1200) {
            for (int32_t f = 0; f < kFrames; ++f, ++frame)
                samples[size_t(2 * f)] = samples[size_t(2 * f + 1)] = float(frame);
            TSPAudioInputBlock block{samples.data(), 2 * kFrames, 8 * kFrames, &format, 0};
            TSPCallbackArg arg{FakeEngine::data, &block};
            tlv_test::BeginRenderScope();
            // The input comes first, then the clock, so a block belongs to the tick the song stood
            // at when it arrived. The scope spans just these two calls; the bookkeeping after it
            // may allocate.
            FakeEngine::proc(&arg);
            s.clock.ProcessBlock(1.0f);
            tlv_test::EndRenderScope();
            // The tick falling back is the wrap. By now frame has moved past this block, so the
            // seam is the first frame of the next one, the first to arrive in the new pass.
            if (s.seq.PlayTick < last) ++wraps, seams.push_back(frame);
            last = s.seq.PlayTick;
            // A GUI thread too late for the next pass: its call has not run yet.
            if (!c.pump) plat::Dispatcher::Instance().CancelOwner(&s.transport.Audio());
            plat::Dispatcher::Instance().Pump();
            ASSERT_LT(frame, 48000 * 10) << "the loop never wrapped twice";
        }
        EXPECT_EQ(tlv_test::AllocationsInRenderScopes(), before);
        EXPECT_TRUE(s.transport.Stop());

        const std::vector<std::string>& files = s.transport.Audio().SavedFiles;
        ASSERT_EQ(files.size(), c.takes);
        // Frames, first and last value of each take, and whether every frame follows the one before.
        const std::string script = R"(
import sys
import numpy as np
from scipy.io import wavfile
for name in sys.argv[1:]:
    rate, data = wavfile.read(name)
    left = data[:, 0].astype(np.float64)
    steps = np.all(np.diff(left) == 1.0) and np.all(data[:, 1] == data[:, 0])
    print(len(left), int(left[0]), int(left[-1]), bool(steps))
)";
        std::vector<std::string> args{tlv_test::kSystemPython, "-c", script};
        args.insert(args.end(), files.begin(), files.end());
        std::string out;
        ASSERT_EQ(tlv_test::RunProgram(args, &out), 0) << out;
        std::istringstream lines(out);
        int32_t next = seams[0];
        for (size_t i = 0; i < c.takes; ++i) {
            SCOPED_TRACE(files[i]);
            EXPECT_EQ(files[i], s.records + "/Lead" + std::to_string(i + 1) + ".wav");
            int32_t frames = 0, first = 0, final = 0;
            std::string steps;
            lines >> frames >> first >> final >> steps;
            EXPECT_EQ(first, next);
            // A late GUI thread: the third pass goes on in the second's take.
            EXPECT_EQ(first, seams[i]);
            EXPECT_EQ(final, first + frames - 1);
            EXPECT_EQ(steps, "True");
            next = final + 1;
        }
        // By now next is one past the last take's final frame, so equality means the last block
        // fed is in the file as well.
        EXPECT_EQ(next, frame) << "every frame after the latency is in a take";
        // Each pass's clip starts where its pass did, at the loop start.
        ASSERT_EQ(lead->Clips.Count(), int32_t(c.takes));
        for (int32_t i = 0; i < lead->Clips.Count(); ++i)
            EXPECT_EQ(lead->Clips.GetClip(i)->Position(), 960);
    }
}

TEST(AudioRecording, AnEndedPassIsOnlyAskedWithItsFlag)
{
    RecordingSong s;
    s.AddStripTrack("Lead", {0, "AUDIO IN: capture", 0, 1});
    ASSERT_TRUE(s.transport.StartRecording());
    TWaveFormatEx format;
    MakePCMWaveFormat(1, 48000, 16, format);
    std::vector<int16_t> samples(480, 100);
    TSPAudioInputBlock block{samples.data(), 480, 960, &format, 0};
    TSPCallbackArg arg{FakeEngine::data, &block};
    // A call with false must change nothing: the first block goes to Lead1, the true starts Lead2,
    // and the last block stays there. Were the flag ignored, the blocks would not end up in these
    // two files.
    for (const bool flag : {false, true, false}) {
        s.transport.Audio().EndRecordPass(flag);
        FakeEngine::proc(&arg);
        plat::Dispatcher::Instance().Pump();
    }
    EXPECT_TRUE(s.transport.Stop());
    EXPECT_EQ(s.transport.Audio().SavedFiles,
              (std::vector<std::string>{s.records + "/Lead1.wav", s.records + "/Lead2.wav"}));
}

} // namespace

/*
 * Exports a small two-tone song to real files and reads them back to check content, format, length
 * and side effects. The Export fixture supplies a temporary folder, the song and options for a
 * stereo float export; a case changes the options, calls Run with a file name and then Read with
 * the same name. Command-line decoders judge the file formats, and a scripted user interface
 * answers where a message is due. Much of the arithmetic rests on blocks of 44 frames, or 88
 * interleaved stereo samples, each 1 ms of the song. Hooks set here refer to locals, so they are
 * cleared after the runs.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>

#include "../song/support/audio_folders_scope.h"
#include "audiofiles/audio_format.h"
#include "foundation/audio_folder.h"
#include "playback/audio_export.h"
#include "playback/offline_render.h"
#include "playback/transport.h"
#include "require_tools.h"
#include "scripted_user_interface.h"
#include "song/seq_waves.h"
#include "support/export_song.h"

using namespace song_test;

namespace {

// The file type sits above the low 16 bits and the sample encoding within them, so one of each is
// joined with |: 0x020000 | 0x0002 gives 0x020002, 16-bit AIFF.
constexpr int32_t kSndWav = 0x010000, kSndAiff = 0x020000, kSndFlac = 0x170000;
constexpr int32_t kSndPcm16 = 0x0002;
constexpr uint16_t kImaAdpcm = 0x11;

TAudioFormat PcmFormat(uint16_t bits, uint16_t tag = WAVE_FORMAT_PCM)
{
    TAudioFormat f;
    f.SetStyle(STYLE_PCM);
    MakeWaveFormatEx(tag, 2, 44100, f.PCMFormat, bits);
    return f;
}

TAudioFormat SndFormat(int32_t format)
{
    TAudioFormat f;
    f.SetStyle(STYLE_OTHER);
    f.SndFileInfo.Format = format;
    f.SndFileInfo.SampleRate = 44100;
    f.SndFileInfo.Channels = 2;
    return f;
}

TAudioFormat AcmFormat(uint16_t tag)
{
    TAudioFormat f;
    f.SetStyle(STYLE_ACM);
    const TWaveFormatEx w = files::AcmSuggestFormat(tag, 2, 44100);
    f.ACMFormat.fill(0);
    EncodeWaveFormat(w, f.ACMFormat.data());
    return f;
}

TAudioFormat StyleFormat(uint8_t style)
{
    TAudioFormat f;
    f.SetStyle(style);
    return f;
}

// The song exported as a loop of its sounding range, without a tail.
struct Export {
    // Order matters: the audio folders are placed inside this directory, so it has to be built
    // before them and outlive them.
    tlv_test::TempDir dir;
    AudioFoldersScope folders{dir.File("audio")};
    ToneSong song;
    ExportAudioOptions options;

    Export()
    {
        song.MakeTwoTracks();
        options.StartTick = 0;
        options.EndTick = 1440;
        options.TailMs = 0;
        // Float samples are not rounded to 16-bit steps, so a file read back can serve as the
        // reference for the other formats.
        options.Format = PcmFormat(32, WAVE_FORMAT_IEEE_FLOAT);
    }
    bool Run(const std::string& name)
    {
        options.FileName = dir.File(name);
        return ExportAudioWithOptions(song.clock, options);
    }
    // A failed read is recorded with the file name and the test goes on: EXPECT works in a
    // function that returns a value, ASSERT does not.
    WaveData Read(const std::string& name)
    {
        WaveData w;
        EXPECT_TRUE(ReadWave(dir.File(name), w)) << name;
        return w;
    }
};

std::string SndInfo(const std::string& file)
{
    std::string out;
    tlv_test::RunProgram({"sndfile-info", file}, &out);
    return out;
}

} // namespace

TEST(AudioExport, TheRenderFlushesDenormalsAndTheCallersWordReturns)
{
    Export e;
    const uint32_t caller = plat::kMxcsrAllMasked;
    const plat::FpuStateGuard callerWord(caller);
    ASSERT_TRUE(e.Run("flushed.wav"));
    const uint32_t flush = plat::kMxcsrFlushToZero | plat::kMxcsrDenormalsAreZero;
    EXPECT_GT(e.song.rack.blocks, 0);
    EXPECT_EQ(e.song.rack.renderWords & flush, flush);
    EXPECT_EQ(e.song.rack.cards[0]->eventWords & flush, flush);
    // The low six bits of MXCSR are sticky exception flags that the arithmetic in between may
    // raise; they are masked out because they are not settings.
    EXPECT_EQ(plat::ReadMxcsr() & ~0x3Fu, caller);
}

TEST(AudioExport, ProgressCountsTheTargetFilesBytesPastTwoGigabytes)
{
    const auto pcm = [](uint16_t bits, uint32_t rate, uint16_t tag = WAVE_FORMAT_PCM) {
        TAudioFormat f = PcmFormat(bits, tag);
        MakeWaveFormatEx(tag, 2, rate, f.PCMFormat, bits);
        return f;
    };
    struct Case {
        const char* name;
        TAudioFormat format;
        int64_t frames, bytes;
    };
    // The first factor is widened so the product is computed in 64 bits: 96000 x 36000 is
    // 3,456,000,000 frames, already beyond a signed 32-bit integer, and at 8 bytes a frame
    // 27,648,000,000 bytes.
    constexpr int64_t kTenHoursAt96k = int64_t(96000) * 3600 * 10;
    const Case cases[] = {
        {"16 bit at 44.1 kHz, a second", pcm(16, 44100), 44100, 44100 * 4},
        {"24 bit at 48 kHz, a second", pcm(24, 48000), 48000, 48000 * 6},
        {"float at 96 kHz, half a second", pcm(32, 96000, WAVE_FORMAT_IEEE_FLOAT), 48000, 48000 * 8},
        {"float at 96 kHz, ten hours", pcm(32, 96000, WAVE_FORMAT_IEEE_FLOAT), kTenHoursAt96k, kTenHoursAt96k * 8},
        {"MP3 at its 128 kbit/s, a second", StyleFormat(STYLE_LAME), 44100, 128000 / 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(song::ExportTargetBytes(c.format, c.frames), c.bytes) << c.name;
}

// Each format goes through the same steps: export, identify, decode to WAV, compare with the float
// export made first. A file that suits the exporter but that other programs cannot read is caught
// this way.
TEST(AudioExport, EveryFormatIsReadBackByAnIndependentDecoder)
{
    TLV_NEED_TOOLS("sndfile-info", "sox", "mpg123", "ogginfo", "oggdec");
    Export e;
    ASSERT_TRUE(e.Run("reference.wav"));
    const WaveData ref = e.Read("reference.wav");
    ASSERT_EQ(ref.channels, 2);
    ASSERT_GT(ref.Frames(), 44100);
    // The song's two tones, 440 and 880 Hz, at a quarter of full scale each, overlap.
    EXPECT_GT(Peak(ref.samples), 0.4f);
    // Two quarter-scale tones sum to at most 0.5. A peak above 0.4 shows that both are present,
    // since one alone reaches 0.25.
    EXPECT_LE(Peak(ref.samples), 0.5f);

    // Exact formats must match in frame count and sample by sample; Lossy ones, which may pad or
    // delay, are compared by correlation and level.
    enum class Check { Exact, Lossy };
    struct Case {
        const char* name;
        TAudioFormat format;
        const char* sndInfo; // what sndfile-info names the format; null for other decoders
        Check check;
    };
    const Case cases[] = {
        {"pcm16.wav", PcmFormat(16), "WAVE_FORMAT_PCM", Check::Exact},
        {"float.wav", PcmFormat(32, WAVE_FORMAT_IEEE_FLOAT), "WAVE_FORMAT_IEEE_FLOAT", Check::Exact},
        {"song.aiff", SndFormat(kSndAiff | kSndPcm16), "AIFF", Check::Exact},
        {"song.flac", SndFormat(kSndFlac | kSndPcm16), "FLAC", Check::Exact},
        {"ima.wav", AcmFormat(kImaAdpcm), "WAVE_FORMAT_IMA_ADPCM", Check::Lossy},
        {"song.mp3", StyleFormat(STYLE_LAME), nullptr, Check::Lossy},
        {"song.ogg", StyleFormat(STYLE_OGG), nullptr, Check::Lossy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e.options.Format = c.format;
        ASSERT_TRUE(e.Run(c.name));
        const std::string file = e.dir.File(c.name);
        const std::string decoded = e.dir.File(std::string(c.name) + ".decoded.wav");
        if (c.sndInfo) {
            // The searches depend on the program's column padding, so a change of its layout
            // breaks them even if the exported file is right.
            const std::string info = SndInfo(file);
            EXPECT_NE(info.find(c.sndInfo), std::string::npos) << info;
            EXPECT_NE(info.find("Sample Rate : 44100"), std::string::npos) << info;
            EXPECT_NE(info.find("Channels    : 2"), std::string::npos) << info;
            if (c.check == Check::Exact) {
                EXPECT_NE(info.find("Frames      : " + std::to_string(ref.Frames())), std::string::npos) << info;
            }
            ASSERT_EQ(tlv_test::RunProgram({"sox", "-V1", file, "-e", "floating-point", "-b", "32", decoded}), 0);
        } else if (c.format.Style == STYLE_LAME) {
            ASSERT_EQ(tlv_test::RunProgram({"mpg123", "-q", "-w", decoded, file}), 0);
        } else {
            std::string info;
            ASSERT_EQ(tlv_test::RunProgram({"ogginfo", file}, &info), 0) << info;
            ASSERT_EQ(tlv_test::RunProgram({"oggdec", "-Q", "-o", decoded, file}), 0);
        }
        WaveData got;
        ASSERT_TRUE(ReadWave(decoded, got));
        EXPECT_EQ(got.rate, 44100);
        EXPECT_EQ(got.channels, 2);
        if (c.check == Check::Exact) {
            ASSERT_EQ(got.samples.size(), ref.samples.size());
            float worst = 0;
            for (size_t i = 0; i < ref.samples.size(); ++i)
                worst = std::max(worst, std::fabs(got.samples[i] - ref.samples[i]));
            // Allows one 16-bit step, about 0.0000305, for the rounding to 16 bits, plus a little
            // for float arithmetic. The float file is held to the same limit.
            EXPECT_LE(worst, 1.0f / 32768.0f + 1e-7f);
        } else {
            // Encoders add a delay of up to a few frames of their own.
            EXPECT_GT(BestCorrelation(ref, got, 3000), 0.97);
            EXPECT_NEAR(Rms(got.samples) / Rms(ref.samples), 1.0, 0.1);
        }
    }
}

// Each case gets a new song and a new scripted interface, so options changed by one case do not
// reach the next. A case that expects no message fails if one appears.
TEST(AudioExport, RangeTailLevelAndRefusalCases)
{
    struct Case {
        const char* name;
        std::function<void(Export&, tlv_test::ScriptedUserInterface&)> check;
    };
    const Case cases[] = {
        {"a whole-song export drops two bars of leading silence, a loop export keeps them",
         [](Export& e, auto&) {
             // 4/4 at 120 ticks a quarter and 100 beats a minute: the first tone starts at 4.8 s.
             e.options.EndTick = 2000;
             ASSERT_TRUE(e.Run("loop.wav"));
             e.options.WholeSong = true;
             ASSERT_TRUE(e.Run("whole.wav"));
             const WaveData loop = e.Read("loop.wav"), whole = e.Read("whole.wav");
             // Returns a frame index, not a sample index: in interleaved stereo, sample 89 belongs
             // to frame 44. A file without sound gives -1.
             auto firstSound = [](const WaveData& w) {
                 for (size_t i = 0; i < w.samples.size(); ++i)
                     if (std::fabs(w.samples[i]) > 0.0001f) return int64_t(i / 2);
                 return int64_t(-1);
             };
             EXPECT_LT(firstSound(whole), 44);
             // The song moves by the frames rendered: 4.8 s is 4.8 x 44100 frames, give or take
             // the block of 44 frames the notes start in.
             EXPECT_NEAR(double(firstSound(loop)), 4800 * 44.1, 44.0 + 1);
             // The whole song ends with its last sounding block; the loop keeps its silent end.
             const std::vector<float> last(whole.samples.end() - 88, whole.samples.end());
             EXPECT_GT(Peak(last), 0.00025f);
             // The loop runs the full 10 s, 2000 ticks of 5 ms. Dropping 4.8 s at the front alone
             // makes the whole-song file shorter by more than the 4 s asked for.
             EXPECT_LT(whole.Frames(), loop.Frames() - 44100 * 4);
         }},
        {"a wave written as the song renders holds what the work file's encoder writes, trimmed and mono alike",
         [](Export& e, auto&) {
             e.options.EndTick = 2000;
             e.options.WholeSong = true;
             for (const uint16_t channels : {uint16_t(2), uint16_t(1)}) {
                 SCOPED_TRACE(channels);
                 e.options.Format = PcmFormat(16);
                 MakeWaveFormatEx(WAVE_FORMAT_PCM, channels, 44100, e.options.Format.PCMFormat, 16);
                 ASSERT_TRUE(e.Run("direct.wav"));
                 // The same 16-bit WAV asked for through libsndfile goes by way of the work file,
                 // while the plain PCM format above is written during the render.
                 e.options.Format = SndFormat(kSndWav | kSndPcm16);
                 e.options.Format.SndFileInfo.Channels = channels;
                 ASSERT_TRUE(e.Run("work.wav"));
                 const WaveData direct = e.Read("direct.wav"), work = e.Read("work.wav");
                 EXPECT_EQ(direct.channels, channels);
                 ASSERT_EQ(direct.samples.size(), work.samples.size());
                 ASSERT_GT(direct.Frames(), 44100);
                 float worst = 0;
                 for (size_t i = 0; i < work.samples.size(); ++i)
                     worst = std::max(worst, std::fabs(direct.samples[i] - work.samples[i]));
                 // The two round halves differently; nothing else may differ.
                 EXPECT_LE(worst, 1.0f / 32768.0f);
             }
         }},
        {"a tail of 0 ms adds one silent block",
         [](Export& e, auto&) {
             ASSERT_TRUE(e.Run("tail0.wav"));
             e.options.TailMs = 1;
             ASSERT_TRUE(e.Run("tail1.wav"));
             const WaveData t0 = e.Read("tail0.wav"), t1 = e.Read("tail1.wav");
             // One more millisecond of tail is one more block of 44 frames. With 0 ms the last 88
             // samples, the added block in stereo, are exactly zero.
             EXPECT_EQ(t1.Frames() - t0.Frames(), 44);
             for (size_t i = t0.samples.size() - 88; i < t0.samples.size(); ++i)
                 ASSERT_EQ(t0.samples[i], 0.0f) << i;
         }},
        {"normalising scales the loudest sample to full scale",
         [](Export& e, auto&) {
             ASSERT_TRUE(e.Run("plain.wav"));
             e.options.Normalize = true;
             ASSERT_TRUE(e.Run("normal.wav"));
             const WaveData plain = e.Read("plain.wav"), normal = e.Read("normal.wav");
             ASSERT_EQ(plain.samples.size(), normal.samples.size());
             const float gain = 1.0f / Peak(plain.samples);
             // The odd step of 97 visits left and right samples in turn; the peak check after the
             // loop covers the loudest sample.
             for (size_t i = 0; i < plain.samples.size(); i += 97)
                 ASSERT_NEAR(normal.samples[i], plain.samples[i] * gain, 1e-6f) << i;
             EXPECT_NEAR(Peak(normal.samples), 1.0f, 1e-6f);
         }},
        {"16-bit output clips beyond full scale to 32767 and -32768",
         [](Export& e, auto&) {
             e.song.Note(e.song.AddTrack(1), 0, 57, 240, 6);
             e.options.Format = PcmFormat(16);
             ASSERT_TRUE(e.Run("loud.wav"));
             const WaveData w = e.Read("loud.wav");
             // The 16-bit range is not symmetric, so the limits read back as 32767/32768 and -1.
             // Both are exact in a float, which is why they can be compared for equality.
             EXPECT_EQ(*std::max_element(w.samples.begin(), w.samples.end()), 32767.0f / 32768.0f);
             EXPECT_EQ(*std::min_element(w.samples.begin(), w.samples.end()), -1.0f);
         }},
        {"exporting to a file the pool holds tells how to see the change",
         [](Export& e, auto& ui) {
             ASSERT_TRUE(e.Run("pooled.wav"));
             // The first run makes the file that joins the pool. The message is a notice and no
             // refusal: the second run writes the same file and still returns true.
             ASSERT_GT(e.song.seq.AudioPool()->AddFileByName(e.dir.File("pooled.wav")), 0);
             e.options.AutoImport = true;
             ui.ExpectMessage("The audio you exported is already in the audio files. You might need to re-open the "
                              "file for the changes to take effect. Use Undo/Revert.",
                              mrOk);
             ASSERT_TRUE(e.Run("pooled.wav"));
         }},
        {"no export while the song plays",
         [](Export& e, auto& ui) {
             e.song.seq.Playing = true;
             ui.ExpectMessage("Cannot export audio during playback. Stop first.", mrOk);
             EXPECT_FALSE(e.Run("playing.wav"));
             EXPECT_FALSE(std::filesystem::exists(e.dir.File("playing.wav")));
             e.song.seq.Playing = false;
         }},
        {"a format libsndfile refuses is reported and writes nothing",
         [](Export& e, auto& ui) {
             e.options.Format = SndFormat(kSndAiff | 0x0060);
             ui.ExpectMessage("Error opening stream for writing with that format", mrOk);
             EXPECT_FALSE(e.Run("refused.aiff"));
             EXPECT_FALSE(std::filesystem::exists(e.dir.File("refused.aiff")));
         }},
        {"Stop ends the export without a file and leaves an earlier export as it was",
         [](Export& e, auto&) {
             ASSERT_TRUE(e.Run("earlier.wav"));
             const std::vector<uint8_t> earlier = tlv_test::ReadFileBytes(e.dir.File("earlier.wav"));
             e.options.EndTick = 100000;
             int32_t polls = 0;
             std::vector<song::ExportProgress> reports;
             // The counter runs on across both exports: polls 1 and 3 go on, 2 and 4 stop, so each
             // export is stopped at its second poll.
             song::ExportAudioHooks().StopRequested = [&polls] { return ++polls % 2 == 0; };
             song::ExportAudioHooks().UpdateProgress = [&](const song::ExportProgress& p) { reports.push_back(p); };
             EXPECT_FALSE(e.Run("stopped.wav"));
             EXPECT_FALSE(e.Run("earlier.wav"));
             song::ExportAudioHooks().StopRequested = nullptr;
             song::ExportAudioHooks().UpdateProgress = nullptr;
             EXPECT_FALSE(std::filesystem::exists(e.dir.File("stopped.wav")));
             EXPECT_EQ(tlv_test::ReadFileBytes(e.dir.File("earlier.wav")), earlier);
             // Every thousand blocks: the song's time, the bytes of the work file, the share done.
             ASSERT_GE(reports.size(), 2u);
             // The first two reports come from the first export; had it given just one, the second
             // entry would start again at 1000.
             EXPECT_EQ(reports[0].TimeDone, 1000);
             EXPECT_EQ(reports[1].TimeDone, 2000);
             // 2000 blocks of 88 stereo samples at 4 bytes a float make 704,000 bytes.
             EXPECT_EQ(reports[1].BytesDone, 2000 * 88 * 4);
             EXPECT_GT(reports[1].Fraction, reports[0].Fraction);
             // The range of 100000 ticks is 500 s, or 500,000 blocks, so 2000 blocks are 0.4
             // percent of it.
             EXPECT_LT(reports[1].Fraction, 0.1f);
         }},
        {"cards whose plug-in is missing are named before the render, which starts every card as loaded "
         "and leaves them so, at the rate it puts back",
         [](Export& e, tlv_test::ScriptedUserInterface& ui) {
             e.song.rack.missing = {"Strings", "Pad"};
             ui.ExpectMessage("missing; they will be silent in the export:\nStrings\nPad", mrOk);
             const int32_t rate = e.song.rack.rate;
             ASSERT_TRUE(e.Run("missing.wav"));
             const std::vector<std::string>& log = e.song.rack.log;
             // One restart comes before the render and one after. The second has to follow the
             // return to the old rate, so that the cards start again at the rate they will play
             // at.
             EXPECT_EQ(std::count(log.begin(), log.end(), "restart"), 2);
             ASSERT_GE(log.size(), 3u);
             EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
                       (std::vector<std::string>{"rate " + std::to_string(rate), "restart", "guard on"}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The trace is declared before ui, so the case name is still attached when ui's destructor
        // reports an unmet expectation. Export comes after ui and is therefore destroyed while the
        // interface is still in place.
        tlv_test::ScriptedUserInterface ui;
        Export e;
        c.check(e, ui);
        // The render put the song back as it found it and left no work file behind.
        EXPECT_TRUE(std::filesystem::is_empty(AudioTempFolder));
        EXPECT_TRUE(e.song.seq.LoopEnabled);
        EXPECT_EQ(e.song.seq.GlobalTranspose.load(), 0);
        EXPECT_TRUE(e.song.rack.conversion);
    }
}

namespace {

// Records the instrument and zones a sample-selection export builds.
struct RecordingBank : song::ExportSamplerBank {
    void AddInstrument(const std::string& name) override { instruments.push_back(name); }
    bool AddSampleZone(const std::string& fileName, int32_t low, int32_t high, int32_t root) override
    {
        zones.push_back({fileName, low, high, root});
        // Looks at the moment of the call: the file has to exist by the time its zone is handed
        // over, which a look after the export could not tell.
        loaded.push_back(std::filesystem::exists(fileName));
        return true;
    }
    void MarkModified() override { ++modified; }
    struct Zone {
        std::string file;
        int32_t low, high, root;
        friend bool operator==(const Zone&, const Zone&) = default;
    };
    std::vector<std::string> instruments;
    std::vector<Zone> zones;
    std::vector<bool> loaded;
    int32_t modified = 0;
};

} // namespace

// The sound sources hear of the export before its first block and after its last; a refused
// export tells them nothing. The start-up fills the hook (the journey hook table checks it).
TEST(AudioExport, TheRenderIsToldToTheSoundSourcesAroundItsBlocks)
{
    Export e;
    std::vector<std::pair<bool, int32_t>> told;
    // Notes how many blocks the rack had rendered at each call, which places the call in time: 0
    // means before the first block, the final count means after the last.
    song::RenderHooks().RenderRunning = [&](bool running) { told.push_back({running, e.song.rack.blocks}); };
    ASSERT_TRUE(e.Run("told.wav"));
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], std::make_pair(true, 0));
    EXPECT_FALSE(told[1].first);
    EXPECT_EQ(told[1].second, e.song.rack.blocks);
    EXPECT_GT(e.song.rack.blocks, 0);
    told.clear();
    e.options.Format = PcmFormat(16);
    MakeWaveFormatEx(WAVE_FORMAT_PCM, 2, 100, e.options.Format.PCMFormat, 16);
    {
        tlv_test::ScriptedUserInterface ui;
        ui.ExpectMessage("The chosen format's rate or channels cannot be written.", mrOk);
        EXPECT_FALSE(e.Run("refused.wav"));
    }
    EXPECT_TRUE(told.empty());
    song::RenderHooks().RenderRunning = nullptr;
}

// A range that starts after a program change and a pedal press plays with them, as Play from
// the range's start does: the render sends the start's chase before its first block.
TEST(AudioExport, ARangeStartsWithTheStateThatPlayChasesThere)
{
    Export e;
    TSequencerTrack* t = e.song.seq.Tracks().GetTrack(0);
    TTrackClip* clip = t->Clips.GetClip(0);
    ASSERT_NE(clip, nullptr);
    for (auto [kind, time, d1, d2] :
         {std::array<int, 4>{fnd::kKindProgram, 0, 0, 9}, {fnd::kKindControl, 60, 64, 127}}) {
        TEventRecord* ev = NewEventRecord();
        ev->Kind = uint8_t(kind), ev->Time = time, ev->Data1 = d1, ev->Data2 = d2;
        clip->Pattern()->Add(ev);
    }
    clip->Pattern()->Sort();
    t->ProcessChanges();
    e.song.seq.ProjectSettings.SetByte(kPsChaseEverything, 1);
    ToneCard& card = *e.song.rack.cards[0];
    card.keepEvents = true;
    // What the card takes before the range's first note event.
    const auto beforeNote = [&card] {
        std::vector<std::array<int, 3>> got;
        for (const TCardMidiEvent& m : card.received) {
            if (m.Kind == fnd::kKindNoteOn || m.Kind == fnd::kKindNoteOff) break;
            got.push_back({m.Kind, m.Number, m.Value});
        }
        // Emptied so that the next call sees just the events of the run after this one.
        card.received.clear();
        return got;
    };
    e.options.StartTick = 1100; // the clip's note sounds from 960 to 1320
    e.options.PrePlay = false;
    ASSERT_TRUE(e.Run("range.wav"));
    const std::vector<std::array<int, 3>> exported = beforeNote();

    // Playback of the same song from the same tick is the reference. Nothing is rendered between
    // Play and Stop, so what the card receives here comes from starting and stopping alone.
    song::Transport transport(e.song.seq, e.song.clock, e.song.master);
    transport.Locate(false, 1100);
    ASSERT_TRUE(transport.Play());
    transport.Stop();
    const std::vector<std::array<int, 3>> played = beforeNote();
    EXPECT_EQ(exported, played);
    const auto has = [&](std::array<int, 3> m) {
        return std::find(exported.begin(), exported.end(), m) != exported.end();
    };
    // Two empty lists would be equal too, so the program change and the pedal are also looked for
    // one by one, the program change by its kind alone.
    EXPECT_TRUE(std::any_of(exported.begin(), exported.end(), [](auto& m) { return m[0] == fnd::kKindProgram; }));
    EXPECT_TRUE(has({fnd::kKindControl, 64, 127})) << "the pedal pressed before the range";
}

TEST(AudioExport, SampleSelectionWritesAFilePerKeyAndBuildsTheZones)
{
    Export e;
    RecordingBank bank;
    int32_t askedBank = -1;
    song::ExportAudioHooks().SamplerBank = [&](TSequencer&, int32_t midiBank) {
        askedBank = midiBank;
        return &bank;
    };
    e.options.Format = PcmFormat(16);
    e.options.SampleSelection = true;
    e.options.SamplerBank = 3;
    e.options.KeyMin = 48;
    e.options.KeyMax = 60;
    // Keys 48, 54 and 60 are rendered: from KeyMin in steps of 6, with KeyMax included.
    e.options.Spacing = 6;
    e.options.StartTick = 960;
    e.options.EndTick = 1100;
    // The files are read again after the import, so they have to stay.
    e.options.DeleteAfterImport = false;
    ASSERT_TRUE(e.Run("sample.wav"));
    song::ExportAudioHooks().SamplerBank = nullptr;

    // The bank number counts from 1 in the options and from 0 in the hook.
    EXPECT_EQ(askedBank, 2);
    EXPECT_EQ(bank.instruments, std::vector<std::string>{song::kExportInstrumentName});
    // A root covers the keys from two below it to three above: 54 gets 52 to 57. The outer zones
    // are stretched to 0 and 127, leaving no key without a sound. In the file names the octave is
    // key / 12, so 48 is C 4.
    const std::vector<RecordingBank::Zone> want = {
        {e.dir.File("sample_C 4.wav"), 0, 51, 48},
        {e.dir.File("sample_F#4.wav"), 52, 57, 54},
        {e.dir.File("sample_C 5.wav"), 58, 127, 60},
    };
    EXPECT_EQ(bank.zones, want);
    EXPECT_EQ(bank.loaded, std::vector<bool>(3, true));
    // Each key plays transposed by its distance from the first: 440 Hz, a tritone, an octave.
    const double tones[] = {440.0, 440.0 * std::pow(2.0, 6 / 12.0), 880.0};
    for (size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE(want[k].file);
        WaveData w;
        ASSERT_TRUE(ReadWave(want[k].file, w));
        // A sine changes sign twice a period, so half the crossings per second is its frequency:
        // 0.7 s of 440 Hz gives about 616 crossings. Just the left channel is counted.
        int32_t crossings = 0;
        for (int64_t i = 1; i < w.Frames(); ++i)
            crossings += (w.samples[size_t(2 * (i - 1))] < 0) != (w.samples[size_t(2 * i)] < 0);
        // The limit of 25 percent still tells neighbouring keys apart: around 440 Hz it accepts
        // 330 to 550, and the next key sounds at 622.
        const double seconds = double(w.Frames()) / 44100.0;
        // The tone sounds over the whole range (tail and silent end included, a few percent).
        EXPECT_NEAR(crossings / 2.0 / seconds, tones[k], tones[k] * 0.25);
        // The unity note the sampler reads.
        const std::vector<uint8_t> bytes = tlv_test::ReadFileBytes(want[k].file);
        const std::string text(bytes.begin(), bytes.end());
        // Takes the last match, so the same four bytes occurring earlier in the audio data do not
        // mislead the search.
        const size_t at = text.rfind("SMPL");
        ASSERT_NE(at, std::string::npos);
        // The 8 bytes are the chunk's id and length; 12 more skip the manufacturer, product and
        // sample period fields to the low byte of the MIDI unity note.
        EXPECT_EQ(bytes[at + 8 + 12], uint8_t(want[k].root));
    }
    EXPECT_TRUE(e.song.seq.LoopEnabled);
    EXPECT_EQ(e.song.seq.GlobalTranspose.load(), 0);
}

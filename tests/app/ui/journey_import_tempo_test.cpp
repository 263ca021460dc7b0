// A studio at 48 kHz that played a song of 96 ticks a quarter; then File > Import MIDI of a file
// at 480 ticks a quarter and 120 beats a minute: play starts at the new song's start and runs
// at its tempo, and the export's notes land on that tempo, as Debian's Python hears them. Once
// on the null device, once on a JACK server whose output another client records.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

#include <jack/jack.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>

#include "app/ui/main_window.h"
#include "foundation/folders.h"
#include "foundation/global_section.h"
#include "jack_server.h"
#include "modal_answerer.h"
#include "platform/ini_file.h"
#include "playback/play_clock.h"
#include "rack/synth.h"
#include "require_tools.h"
#include "sampler/sampler.h"
#include "song/sequencer.h"
#include "soundengine/engine_settings.h"
#include "soundengine/jack_audio_driver.h"
#include "soundengine/jack_client.h"
#include "soundengine/sound_engine_types.h"
#include "test_files.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/sound_check.h"

namespace {

// A conductor track and a piano part written by mido at the ticks a quarter and tempo given,
// one note a quarter.
std::string WriteSong(const journey::Home& home, const std::string& name, int ticksPerQuarter, int bpm,
                      const std::vector<int>& keys)
{
    const std::string file = home.File(name);
    std::string script = "import sys, mido\n"
                         "q = " +
                         std::to_string(ticksPerQuarter) +
                         "\n"
                         "f = mido.MidiFile(ticks_per_beat=q)\n"
                         "c = mido.MidiTrack(); f.tracks.append(c)\n"
                         "c.append(mido.MetaMessage('set_tempo', tempo=mido.bpm2tempo(" +
                         std::to_string(bpm) +
                         ")))\n"
                         "t = mido.MidiTrack(); f.tracks.append(t)\n"
                         "t.append(mido.Message('program_change', program=0, time=0))\n"
                         "beat = q\n";
    // Each note half a quarter long, so that the next one's onset stands out.
    for (size_t i = 0; i < keys.size(); ++i)
        script += "t.append(mido.Message('note_on', note=" + std::to_string(keys[i]) +
                  ", velocity=100, time=" + (i == 0 ? "0" : "beat // 2") +
                  "))\n"
                  "t.append(mido.Message('note_off', note=" +
                  std::to_string(keys[i]) + ", velocity=0, time=beat // 2))\n";
    script += "f.save(sys.argv[1])\n";
    EXPECT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", script, file}), 0);
    return file;
}

// File > Import MIDI..., a sampler card for the part.
void Import(TAForm_Main* main, journey::Answers& ui, const std::string& midi)
{
    ui.ExpectOpenFile(true, midi);
    tlv_test::ModalAnswerer convert;
    convert.Then([](QWidget* dialog) {
        journey::Child<QRadioButton>(dialog, "rbMode1")->click();
        tlv_test::ClickChild(dialog, "btnOk");
    });
    ASSERT_TRUE(journey::ChooseMenu(main, "File/Import MIDI..."));
    journey::PumpUntil([&] { return convert.Answered() == 1 && !QApplication::activeModalWidget(); });
    EXPECT_EQ(convert.Answered(), 1);
}

struct Journey {
    std::string before, song, wav;
    std::vector<int> keys;
    // On the null device the studio is switched to 48 kHz; on JACK the server's rate holds.
    bool chooseRate = true;
    // The output volume moved from its default to 0 dB before play, so that what is heard is
    // what the export writes.
    bool fullVolume = false;
    // The imported song plays until this tick, then 300 ms more.
    int32_t playUntilTick = 0;
    // Told true as play of the imported song starts and false once it stopped.
    std::function<void(bool)> playing = [](bool) {};
};

Journey Songs(const journey::Home& home)
{
    Journey j;
    j.before = WriteSong(home, "before.mid", 96, 100, {60, 62, 64, 65, 67, 69, 71, 72});
    j.keys = {60, 67, 72};
    j.song = WriteSong(home, "song.mid", 480, 120, j.keys);
    j.wav = home.File("song.wav");
    return j;
}

// The studio's run: the 96-tick song played into its fourth beat, File > Import MIDI of the
// 480-tick file, its play from its start at its tempo, then File > Export Audio....
void PlayImported(const Journey& j)
{
    journey::Answers ui;
    const int rc = journey::RunStudio(ui, [&] {
        TAForm_Main* main = journey::StudioMain();
        ASSERT_TRUE(main);
        TSequencer& seq = *main->Project().Sequencer();
        song::PlayClock& clock = *main->Project().Clock();
        {
            JOURNEY_STEP("AudioX > Output Quality > Highest - 48000hz, Transport > Reset");
            if (j.chooseRate) {
                ASSERT_TRUE(journey::ChooseMenu(main, "AudioX/Output Quality/Highest - 48000hz"));
            }
            ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Reset"));
            journey::Pump();
            ASSERT_EQ(main->Project().Synth()->Info->SampleRate, 48000);
        }
        {
            JOURNEY_STEP("the song of 96 ticks a quarter, played into its fourth beat");
            Import(main, ui, j.before);
            ASSERT_EQ(seq.TicksPerQuarter(), 96);
            ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Play"));
            ASSERT_TRUE(journey::PumpUntil([&] { return seq.PlayTick > 3 * 96; }, 10000));
            ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Stop (Space)"));
            journey::Pump();
        }
        {
            JOURNEY_STEP("File > Import MIDI... of the 480-tick file");
            // The first imported song was never saved: the import asks first.
            ui.ExpectMessage("Save changes to project", mrNo);
            Import(main, ui, j.song);
            ASSERT_EQ(seq.TicksPerQuarter(), 480);
        }
        {
            JOURNEY_STEP("play the imported song");
            if (j.fullVolume) {
                auto* volume = journey::Child<QSlider>(main, "tbMasterVolume");
                ASSERT_TRUE(volume);
                volume->setValue(volume->minimum());
                EXPECT_EQ(journey::Child<QLabel>(main, "lblMasterVolume")->text(), QStringLiteral("0.0 dB"));
            }
            journey::Pump(300);
            j.playing(true);
            ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Play"));
            ASSERT_TRUE(journey::PumpUntil([&] { return seq.PlayTick > j.playUntilTick; }, 10000));
            journey::Pump(300);
            ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Stop (Space)"));
            journey::Pump();
            j.playing(false);
            // The blocks go on after the stop (live MIDI plays): the clock is read as a block
            // leaves it, under the rack's lock.
            const std::lock_guard blocks(GlobalSection);
            // 120 beats a minute at 480 ticks a quarter: 0.96 ticks a millisecond, from tick 0.
            EXPECT_FLOAT_EQ(clock.PlayPosition.MsPerTick, 60000.0f / 120 / 480);
            EXPECT_GT(seq.PlayTick, 0);
            EXPECT_LT(seq.PlayTick, j.playUntilTick + 4 * 480) << "play went on where the previous song stood";
            // The milliseconds played and the tempo map agree on where play stands.
            const int32_t mapped = seq.TempoList().TicksToMilliseconds(seq.PlayTick, &seq, false);
            EXPECT_NEAR(mapped, clock.PlayPosition.Milliseconds, 5);
        }
        {
            JOURNEY_STEP("File > Export Audio...");
            ASSERT_TRUE(journey::ExportAudio(main, j.wav));
        }
        ui.ExpectMessage("Save changes to project", mrNo);
    });
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(ui.AllAnswered());
    ASSERT_TRUE(std::filesystem::exists(j.wav));
    // One note a beat at 120 beats a minute, as play counted.
    std::vector<journey::ExpectedNote> notes;
    for (size_t i = 0; i < j.keys.size(); ++i)
        notes.push_back({0.5 * double(i), j.keys[i]});
    EXPECT_EQ(journey::CheckNotes(j.wav, notes), "");
}

void NeedTools()
{
    TLV_NEED(!FindGMSoundFont().empty(), "a General MIDI SoundFont (timgm6mb-soundfont)");
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import mido, numpy, scipy, soundfile"}) == 0,
             "python3-mido, numpy, scipy and soundfile");
}

// Another program on the server: two inputs that keep what reaches them while armed, in room
// set aside before the server runs it.
class Recorder {
public:
    explicit Recorder(size_t frames) : left_(frames), right_(frames)
    {
        client_ = engine::OpenJackClient("recorder");
        if (!client_) return;
        in_[0] = jack_port_register(client_.get(), "l", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        in_[1] = jack_port_register(client_.get(), "r", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client_.get(), &Recorder::Process, this);
        if (!in_[0] || !in_[1] || jack_activate(client_.get()) != 0) client_.reset();
    }
    bool Ok() const { return client_ != nullptr; }
    bool Listen(const std::string& from, int channel)
    {
        return jack_connect(client_.get(), from.c_str(), jack_port_name(in_[channel])) == 0;
    }
    void Arm(bool on) { armed_ = on; }
    // Interleaved stereo of what was recorded.
    std::vector<float> Take() const
    {
        // One count: a cycle still running may add frames while this copies.
        const size_t count = count_.load();
        std::vector<float> out(2 * count);
        for (size_t i = 0; i < count; ++i) {
            out[2 * i] = left_[i];
            out[2 * i + 1] = right_[i];
        }
        return out;
    }
    jack_nframes_t Rate() const { return jack_get_sample_rate(client_.get()); }

private:
    static int Process(jack_nframes_t frames, void* arg)
    {
        // The studio's callback filled these ports earlier in the cycle.
        [[maybe_unused]] const engine::JackCycleScope cycle;
        auto& r = *static_cast<Recorder*>(arg);
        if (!r.armed_) return 0;
        const auto* l = static_cast<const float*>(jack_port_get_buffer(r.in_[0], frames));
        const auto* rr = static_cast<const float*>(jack_port_get_buffer(r.in_[1], frames));
        const size_t at = r.count_.load(), n = std::min<size_t>(frames, r.left_.size() - at);
        std::memcpy(r.left_.data() + at, l, n * sizeof(float));
        std::memcpy(r.right_.data() + at, rr, n * sizeof(float));
        r.count_ = at + n;
        return 0;
    }

    std::vector<float> left_, right_;
    std::atomic<size_t> count_{0};
    std::atomic<bool> armed_{false};
    std::array<jack_port_t*, 2> in_{};
    engine::JackClient client_;
};

// Where each note starts in the recording and the export, from its first sound, and the level
// of the three notes in each: what differs, in words, or nothing.
constexpr const char* kCompareScript = R"(
import sys
import numpy as np
import soundfile as sf
live = np.fromfile(sys.argv[1], dtype='<f4').reshape(-1, 2).mean(axis=1)
live_rate = int(sys.argv[2])
export, export_rate = sf.read(sys.argv[3], always_2d=True)
export = export.mean(axis=1)
def onsets(x, rate):
    w = int(0.002 * rate)
    env = np.sqrt(np.convolve(x * x, np.ones(w) / w, mode='same'))
    peak = env.max()
    found, i, lag = [], 0, int(0.02 * rate)
    while i < len(env):
        if env[i] > 0.1 * peak and env[i] > 3 * env[max(i - lag, 0)] + 1e-6:
            found.append(i / rate)
            i += int(0.3 * rate)
        else:
            i += 1
    return found
a, b = onsets(live, live_rate), onsets(export, export_rate)
if len(a) < 3 or len(b) < 3:
    print('notes found: %d played, %d exported' % (len(a), len(b))); sys.exit()
for n in (1, 2):
    da, db = a[n] - a[0], b[n] - b[0]
    if abs(da - 0.5 * n) > 0.006 or abs(db - 0.5 * n) > 0.006:
        print('note %d starts %.4f s after the first when played, %.4f s in the export' % (n, da, db))
# The level in 20 ms frames from the first note on, each frame against the export's at the same
# time where the export sounds: a period the busy machine dropped from the recording is a hole
# in a few frames, a level that differs moves them all.
def frames(x, rate, at):
    n = int(0.02 * rate)
    part = x[int(at * rate):int((at + 1.5) * rate)]
    k = len(part) // n
    return 10 * np.log10(np.mean(part[:k * n].reshape(k, n) ** 2, axis=1) + 1e-24)
fa, fb = frames(live, live_rate, a[0]), frames(export, export_rate, b[0])
k = min(len(fa), len(fb))
loud = fb[:k] > fb[:k].max() - 30
d = np.median(fa[:k][loud] - fb[:k][loud])
if abs(d) > 1.0:
    print('played %.2f dB from the export' % d)
)";

} // namespace

TEST(JourneyImportTempo, A480TickFileImportedAfterA96TickSongPlaysFromItsStartAtItsTempoAsItExports)
{
    NeedTools();
    journey::Home home;
    home.AsAfterFirstStart();
    PlayImported(Songs(home));
}

// The same on a JACK server at 48 kHz: what another client records of the studio's output
// has the export's tempo and level.
TEST(JourneyImportTempo, OnAJackServerTheImportedSongPlaysAtTheTempoAndLevelOfItsExport)
{
    NeedTools();
    TLV_NEED_TOOLS("jackd");
    // The server first: the earlier start that the home stands for met it.
    tlv_test::JackServer server;
    ASSERT_TRUE(server.Ready());
    journey::Home home;
    home.AsAfterFirstStart();
    {
        // The engine's settings as a start on this server leaves them.
        const std::string saved = ConfigFolder;
        ConfigFolder = home.DataFolder() + "system/";
        plat::IniFile ini(engine::SoundEngineSettingsFile());
        ini.WriteInteger("AUDIO", "DRIVERINDEX", kDriverJack);
        ini.WriteInteger("ASIO", "DEVICECOUNT", 1);
        ini.WriteString("ASIO", "DEV000_NAME", server.Name());
        ConfigFolder = saved;
    }
    std::optional<Recorder> recorder;
    recorder.emplace(size_t(tlv_test::JackServer::kRate) * 20);
    ASSERT_TRUE(recorder->Ok());
    ASSERT_EQ(recorder->Rate(), 48000u);
    Journey j = Songs(home);
    j.chooseRate = false;
    j.fullVolume = true;
    j.playUntilTick = 3 * 480;
    bool listening = false;
    j.playing = [&](bool on) {
        if (on) {
            listening = recorder->Listen(std::string(engine::kJackClientName) + ":out_1", 0) &&
                        recorder->Listen(std::string(engine::kJackClientName) + ":out_2", 1);
        }
        recorder->Arm(on);
    };
    PlayImported(j);
    const std::vector<float> played = recorder->Take();
    recorder.reset();
    server.Stop();
    EXPECT_TRUE(listening) << "the studio's outputs are on the server";
    ASSERT_GT(played.size(), size_t(2 * 48000));
    const std::string raw = home.File("played.f32");
    std::vector<uint8_t> bytes(played.size() * sizeof(float));
    std::memcpy(bytes.data(), played.data(), bytes.size());
    tlv_test::WriteFileBytes(raw, bytes);
    std::string out;
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", kCompareScript, raw, "48000", j.wav}, &out), 0)
        << out;
    EXPECT_EQ(out, "");
}

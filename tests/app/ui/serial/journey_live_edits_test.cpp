// A musician works on a dense song while it plays, at 44.1, 48 and 96 kHz: saves it twice, opens
// card editors (one a second time after closing it), turns their knobs, draws notes, deletes a
// card and asks to import another MIDI file, which waits until the song is stopped; a keyboard
// plays live all the while, through the audio's own cycle (as a JACK MIDI input's notes come) and
// through the MIDI input thread (as another input's do).
// What the engine hands the sound card is recorded and checked by Debian's Python:
// no hole of silence and no step the song did not ask for. The audio thread is watched all the
// while: it allocates nothing, calls into no window and waits for no lock over 100
// microseconds (a wait is listed with its step).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSlider>

#include "app/midi_routing.h"
#include "app/project.h"
#include "app/startup.h"
#include "app/ui/main_window.h"
#include "foundation/lock_wait_watch.h"
#include "foundation/stream_helpers.h"
#include "foundation/streams.h"
#include "lock_scope.h"
#include "modal_answerer.h"
#include "plugins/dsp_plugin_x.h"
#include "plugins/ui/dsp_editor_window.h"
#include "rack/card_panel.h"
#include "rack/synth.h"
#include "rack/ui/synth_form.h"
#include "render_scope.h"
#include "require_tools.h"
#include "sampler/sampler.h"
#include "sampler/ui/sampler_form.h"
#include "sanitized_build.h"
#include "song/sequencer.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/track_clip.h"
#include "soundengine/callback_lists.h"
#include "soundengine/live_midi_clock.h"
#include "soundengine/midi_devices.h"
#include "soundengine/sound_engine.h"
#include "test_files.h"
#include "themes/gui_control.h"
#include "ui/journey/journey_rig.h"
#include "ui/journey/rack_steps.h"
#include "ui/journey/song_steps.h"
#include "views/ui/track_editor_window.h"

namespace {

namespace fs = std::filesystem;

const std::string kSong = tlv_test::SourcePath("tests/app/ui/live_song.py");

// The race checker slows every thread many times over: what a lock is held for then says nothing
// of the studio's real time.
#if defined(__SANITIZE_THREAD__)
constexpr bool kRealTime = false;
#else
constexpr bool kRealTime = true;
#endif

// ---- the audio thread's conduct ----

thread_local bool tInBlock = false;
std::atomic<std::size_t> gWindowCalls{0};

// What the engine hands the device, kept as 16-bit stereo in room made beforehand.
struct Heard {
    static constexpr std::size_t kFrames = std::size_t(90) * 96000;
    std::vector<int16_t> Samples = std::vector<int16_t>(2 * kFrames);
    std::atomic<int64_t> Frames{0};
};
Heard* gHeard = nullptr;

// The message the keyboard hands the audio's own cycle next (0: none), and those it took.
std::atomic<uint32_t> gCycleKey{0};
std::atomic<std::size_t> gCycleKeysTaken{0};

void BlockBegins()
{
    tInBlock = true;
    tlv_test::BeginRenderScope();
    tlv_test::WatchLockWaits(true);
    // As the JACK MIDI side of the client does before the block's render, on this thread.
    if (const uint32_t key = gCycleKey.exchange(0))
        if (engine::TakeMidiInCycle(key, 0, engine::kNoFrame)) gCycleKeysTaken.fetch_add(1);
}

void BlockEnds(const float* Samples, int32_t Frames, int32_t Channels)
{
    if (tInBlock) {
        tlv_test::WatchLockWaits(false);
        tlv_test::EndRenderScope();
        tInBlock = false;
    }
    if (!gHeard || !Samples || Channels < 2) return;
    const int64_t at = gHeard->Frames.load(std::memory_order_relaxed);
    const int64_t n = std::min<int64_t>(Frames, int64_t(Heard::kFrames) - at);
    for (int64_t f = 0; f < n; ++f)
        for (int64_t c = 0; c < 2; ++c)
            gHeard->Samples[size_t(2 * (at + f) + c)] =
                int16_t(std::lrint(std::clamp(Samples[f * Channels + c], -1.0f, 32767.0f / 32768.0f) * 32768.0f));
    gHeard->Frames.store(at + std::max<int64_t>(n, 0), std::memory_order_release);
}

// The heard samples as a WAV file of that rate.
void WriteHeard(const Heard& heard, int32_t rate, const std::string& file)
{
    const int64_t frames = heard.Frames.load(std::memory_order_acquire);
    TMemoryStream s;
    const auto u32 = [&](uint32_t v) { WriteInt32(s, int32_t(v)); };
    const auto u16 = [&](uint16_t v) { WriteInt16(s, int16_t(v)); };
    s.WriteBuffer("RIFF", 4);
    u32(uint32_t(36 + frames * 4));
    s.WriteBuffer("WAVEfmt ", 8);
    u32(16), u16(1), u16(2), u32(uint32_t(rate)), u32(uint32_t(rate * 4)), u16(4), u16(16);
    s.WriteBuffer("data", 4);
    u32(uint32_t(frames * 4));
    for (int64_t i = 0; i < 2 * frames; ++i)
        u16(uint16_t(heard.Samples[size_t(i)]));
    tlv_test::WriteFileBytes(file, s.Bytes());
}

// An event delivered to a Qt object on the audio thread is a call into the windows.
bool EventOnAudioThread(void**)
{
    if (tInBlock) gWindowCalls.fetch_add(1, std::memory_order_relaxed);
    return false;
}

// The journey's steps.
constexpr const char* kSetUp = "the dense song imported, a sampler card per part, and a Universal card";
constexpr const char* kPlay = "Transport > Play";
constexpr const char* kSave = "File > Save As ..., then File > Save";
constexpr const char* kEditors = "two card editors opened and their knobs turned, one again after it was closed";
constexpr const char* kBankEdit = "the sampler window opened and a zone's volume turned while the song plays";
constexpr const char* kNotes = "notes drawn into the piano part while it plays";
constexpr const char* kDelete = "the Universal card deleted from its menu while the song plays";
constexpr const char* kRefusedImport = "File > Import MIDI... while the song plays: refused, and the song plays on";
constexpr const char* kImport = "the other MIDI file imported once stopped";

// The journey's step now, and the long waits of the audio thread on the studio's sections with
// the step they came in.
std::atomic<const char*> gStep{""};
struct LongWait {
    const char* Step;
    int64_t Nanoseconds;
};
std::array<LongWait, 16> gLongWaits{};
std::atomic<std::size_t> gLongWaitCount{0};

void SectionWait(const void*, int64_t Nanoseconds)
{
    tlv_test::NoteLockWait(Nanoseconds);
    if (!tInBlock || Nanoseconds <= tlv_test::kLongLockWaitNs) return;
    if (const std::size_t i = gLongWaitCount.fetch_add(1); i < gLongWaits.size())
        gLongWaits[i] = {gStep.load(), Nanoseconds};
}

// The long waits in those steps.
std::string LongWaitsIn(const std::vector<const char*>& Steps)
{
    std::string text;
    for (std::size_t i = 0; i < std::min(gLongWaitCount.load(), gLongWaits.size()); ++i)
        if (std::find(Steps.begin(), Steps.end(), gLongWaits[i].Step) != Steps.end())
            text += "\n  " + std::to_string(gLongWaits[i].Nanoseconds / 1000) + " us in \"" + gLongWaits[i].Step + "\"";
    return text;
}

const engine::RenderWatch kWatch{&BlockBegins, &BlockEnds};

// Watches and records every output block from the start of the program.
class AudioThreadWatch {
public:
    AudioThreadWatch()
        : allocations_(tlv_test::AllocationsInRenderScopes()), waits_(tlv_test::LongLockWaits()),
          calls_(gWindowCalls.load())
    {
        gHeard = &heard_;
        gLongWaitCount = 0;
        fnd::LockWaitObserver = &SectionWait;
        QInternal::registerCallback(QInternal::EventNotifyCallback, &EventOnAudioThread);
        engine::SetRenderWatch(&kWatch);
    }
    ~AudioThreadWatch()
    {
        engine::SetRenderWatch(nullptr);
        QInternal::unregisterCallback(QInternal::EventNotifyCallback, &EventOnAudioThread);
        fnd::LockWaitObserver = nullptr;
        gHeard = nullptr;
    }
    AudioThreadWatch(const AudioThreadWatch&) = delete;
    AudioThreadWatch& operator=(const AudioThreadWatch&) = delete;

    int64_t Frame() const { return heard_.Frames.load(std::memory_order_relaxed); }
    const Heard& Sound() const { return heard_; }
    std::size_t Allocations() const { return tlv_test::AllocationsInRenderScopes() - allocations_; }
    std::size_t LongWaits() const { return tlv_test::LongLockWaits() - waits_; }
    std::size_t WindowCalls() const { return gWindowCalls.load() - calls_; }

private:
    Heard heard_;
    std::size_t allocations_, waits_, calls_;
};

// A keyboard played all through the journey: every 40 ms a note-on or, in turn, its note-off,
// of one key through the audio's own cycle and of another through the MIDI input thread. A
// message the cycle did not take within half a second is dropped.
class LiveKeys {
public:
    // Keys the song does not play, so that the keyboard's note-offs end none of its notes.
    static constexpr uint32_t kCycleKey = 91, kInputKey = 95;

    LiveKeys() : thread_([this] { Play(); }) {}
    ~LiveKeys() { Stop(); }
    LiveKeys(const LiveKeys&) = delete;
    LiveKeys& operator=(const LiveKeys&) = delete;

    void Stop()
    {
        quit_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Holds the keys up from the next note-off on, or plays on; a hold returns once they are up.
    void Hold(bool On)
    {
        using namespace std::chrono_literals;
        hold_ = On;
        while (On && !up_ && thread_.joinable())
            std::this_thread::sleep_for(1ms);
    }
    std::size_t Sent() const { return sent_; }
    std::size_t Dropped() const { return dropped_; }

private:
    void Send(uint32_t Message)
    {
        using namespace std::chrono_literals;
        gCycleKey.store(Message);
        ++sent_;
        const auto deadline = std::chrono::steady_clock::now() + 500ms;
        while (gCycleKey.load() != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        if (gCycleKey.exchange(0) != 0) ++dropped_;
    }
    void Play()
    {
        using namespace std::chrono_literals;
        for (bool on = true; !quit_ || !on; on = !on) {
            for (up_ = on; on && hold_ && !quit_;)
                std::this_thread::sleep_for(1ms);
            if (on && quit_) break;
            up_ = false;
            const uint32_t status = on ? 0x90u | 100u << 16 : 0x80u;
            Send(status | kCycleKey << 8);
            TSPMidiInMessage record{0, 0, status | kInputKey << 8, 0, 0};
            ApplicationEngineClient.Engine->FMidiDestinations.Run(&record);
            std::this_thread::sleep_for(40ms);
        }
        up_ = true;
    }

    std::atomic<bool> quit_{false}, hold_{false}, up_{true};
    std::atomic<std::size_t> sent_{0}, dropped_{0};
    std::thread thread_;
};

// ---- steps ----

// File > Import MIDI..., a sampler card per track playing the installed SoundFont.
void ImportWithSamplerCards(TAForm_Main* main)
{
    tlv_test::ModalAnswerer convert;
    convert.Then([](QWidget* dialog) {
        if (auto* mode = journey::Child<QRadioButton>(dialog, "rbMode1")) mode->setChecked(true);
        tlv_test::ClickChild(dialog, "btnOk");
    });
    ASSERT_TRUE(journey::ChooseMenu(main, "File/Import MIDI..."));
    journey::PumpUntil([&] { return convert.Answered() == 1; });
    journey::Pump();
    EXPECT_EQ(convert.Answered(), 1) << "the conversion was not offered";
}

TDSPEditorWindow* OpenEditor(TAForm_Main* main, TRizudUdivRecord& record)
{
    return journey::OpenCardEditor(main, record);
}

// The first control on the card's panel that shows a parameter and takes the mouse.
TSPThemeGUIControl* FirstParameterControl(TSPThemeGUIControl* control)
{
    if (!control || !control->Visible || !control->Enabled) return nullptr;
    if (auto* panel = control->AsPanel()) {
        for (int32_t i = 0; i < panel->Children.Count(); ++i)
            if (TSPThemeGUIControl* found = FirstParameterControl(panel->Children[i])) return found;
        return nullptr;
    }
    return control->ParamIndex >= 0 && control->Layer == 2 && control->Width >= 12 && control->Height >= 12 &&
                   control->IsShowing()
               ? control
               : nullptr;
}

// A drag up over the card's first parameter control, as a knob is turned.
void TurnKnob(TDSPEditorWindow& window)
{
    TDSPPLuginX& card = *window.Panel()->Card();
    JOURNEY_STEP("a knob of " + card.EffectName + " turned");
    TSPThemeGUIControl* knob = FirstParameterControl(card.Body.get());
    ASSERT_TRUE(knob) << "the card's panel shows no parameter";
    const float before = card.GetParameterNormalized(knob->ParamIndex);
    const QPoint centre(knob->AbsLeft + knob->Width / 2, knob->AbsTop + knob->Height / 2);
    for (int step = 1; step <= 4; ++step)
        journey::Drag(window.Panel(), centre + QPoint(0, (step - 1) * -10), centre + QPoint(0, step * -10));
    journey::Pump(100);
    EXPECT_NE(card.GetParameterNormalized(knob->ParamIndex), before) << "the drag did not move the parameter";
}

// The first clip of the song's track of that name.
TTrackClip* FirstClipOf(TSequencer& seq, const std::string& name, TSequencerTrack*& track)
{
    for (int32_t i = 0; i < seq.Tracks().Count(); ++i)
        if (TSequencerTrack* t = seq.Tracks().GetTrack(i); t->Name == name && t->Clips.Count() > 0) {
            track = t;
            return t->Clips.GetClip(0);
        }
    ADD_FAILURE() << "no clip on a track " << name;
    return nullptr;
}

// Frames of the recording where the song asks for a cut.
struct Range {
    int64_t From, To;
};

class JourneyLiveEdits : public ::testing::TestWithParam<int32_t> {};

TEST_P(JourneyLiveEdits, SavesEditorsKnobsNotesACardDeletionAndAnImportAskedWhilePlayingLeaveNoHoleInTheSound)
{
    const int32_t songRate = GetParam();
    TLV_NEED(!FindGMSoundFont().empty(), "a General MIDI SoundFont (timgm6mb-soundfont)");
    TLV_NEED(tlv_test::RunProgram({tlv_test::kSystemPython, "-c", "import mido, numpy"}) == 0,
             "python3-mido and python3-numpy");
    journey::Home home;
    home.AsAfterFirstStart();
    const std::string dense = home.File("dense.mid"), other = home.File("other.mid");
    const std::string recording = home.File("heard.wav"), songFile = home.File("studio/Projects/Live.cmc");
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, kSong, "write", dense}), 0);
    ASSERT_EQ(tlv_test::RunProgram({tlv_test::kSystemPython, kSong, "write", other}), 0);
    std::vector<Range> allowed;
    int64_t playFrom = 0, playTo = 0;
    std::size_t allocations = 0, waits = 0, calls = 0, keysSent = 0, keysDropped = 0;
    // The blocks the rack faded out by each step, its lock held by another thread.
    std::vector<std::pair<const char*, int64_t>> missedBy;
    std::vector<std::string> deadKeys;
    std::string steps;
    TSynth* studioRack = nullptr;
    int32_t rate = 0;

    journey::Answers ui;
    ui.ExpectOpenFile(true, dense);
    ui.ExpectSaveFile(true, songFile);
    {
        AudioThreadWatch watch;
        // Each step and the second of the recording it began at, to name where a fault came.
        const auto stepAt = [&](const char* step) {
            gStep = step;
            if (studioRack) missedBy.emplace_back(step, studioRack->MissedLiveBlocks.load());
            const int32_t heardRate = studioRack && studioRack->EngineRate > 0 ? studioRack->EngineRate : 1;
            steps += "\n  " + std::to_string(double(watch.Frame()) / heardRate) + " s: " + step;
        };
        const auto cutWhile = [&](const std::function<void()>& step) {
            const int64_t from = watch.Frame();
            step();
            // Until the notes the edit silenced have struck again.
            allowed.push_back({from, watch.Frame() + rate / 5});
        };
        const int rc = journey::RunStudio(ui, [&] {
            TAForm_Main* main = journey::StudioMain();
            ASSERT_TRUE(main);
            TSequencer& seq = *main->Project().Sequencer();
            TSynth& rack = *main->Project().Synth();
            studioRack = &rack;
            {
                JOURNEY_STEP(kSetUp);
                stepAt(kSetUp);
                ImportWithSamplerCards(main);
                ASSERT_GE(seq.Tracks().Count(), 4);
            }
            TRizudUdivRecord* universal = journey::AddCard(main, QStringLiteral("Universal"));
            ASSERT_TRUE(universal);
            TRizudUdivRecord* sampler = nullptr;
            for (int32_t i = 0; i < rack.Cards.Count() && !sampler; ++i)
                if (TRizudUdivRecord* r = rack.Cards.RecordAt(i); r->Card() && r->Card()->EffectName == "Sampler1")
                    sampler = r;
            ASSERT_TRUE(sampler);
            {
                JOURNEY_STEP("Project > Custom Samplerate > Custom Samplerate... " + std::to_string(songRate));
                tlv_test::ModalAnswerer dialog;
                dialog.Then([&](QWidget* window) {
                    if (auto* edit = journey::Child<QLineEdit>(window, "edtSamplerate"))
                        edit->setText(QString::number(songRate));
                    tlv_test::ClickChild(window, "btnOk");
                });
                ASSERT_TRUE(journey::ChooseMenu(main, "Project/Custom Samplerate/Custom Samplerate..."));
                journey::PumpUntil([&] { return dialog.Answered() == 1; });
                journey::Pump(200);
                ASSERT_EQ(rack.Info->SampleRate, songRate);
            }
            // Where the keyboard's notes go after each step; none would be a keyboard gone dead.
            const auto keysReachACard = [&](const char* step) {
                if (main->Router().Live()->Current().Targets.empty()) deadKeys.push_back(step);
            };
            std::optional<LiveKeys> keys;

            {
                JOURNEY_STEP(kPlay);
                stepAt(kPlay);
                ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Play"));
                ASSERT_TRUE(journey::PumpUntil([&] { return seq.PlayTick > 0; }, 5000)) << "the song did not play";
                playFrom = watch.Frame();
                // What the sound card is handed runs at the engine's rate.
                rate = rack.EngineRate;
                gCycleKeysTaken = 0;
                keys.emplace();
                journey::Pump(1500);
                keysReachACard(kPlay);
            }
            {
                JOURNEY_STEP(kSave);
                stepAt(kSave);
                ASSERT_TRUE(journey::ChooseMenu(main, "File/Save As ..."));
                journey::Pump(300);
                EXPECT_TRUE(fs::exists(songFile)) << "Save As wrote no file";
                seq.Modified = true;
                ASSERT_TRUE(journey::ChooseMenu(main, "File/Save"));
                journey::Pump(300);
                EXPECT_FALSE(seq.Modified) << "Save did not save";
                EXPECT_TRUE(seq.Playing) << "the save stopped the song";
                keysReachACard(kSave);
            }
            {
                JOURNEY_STEP(kEditors);
                stepAt(kEditors);
                for (TRizudUdivRecord* card : {universal, sampler, universal}) {
                    TDSPEditorWindow* editor = OpenEditor(main, *card);
                    ASSERT_TRUE(editor);
                    TurnKnob(*editor);
                    keysReachACard(kEditors);
                    editor->close();
                    journey::Pump(200);
                }
            }
            {
                JOURNEY_STEP(kBankEdit);
                stepAt(kBankEdit);
                // With the sampler window in front the keyboard plays its audition, on the window
                // thread, and the master plays a sounding audition in place of the song: the keys
                // rest while it is in front.
                keys->Hold(true);
                TSampler& banks = *main->Project().Sampler();
                const uint64_t before = banks.Playback.Generation();
                // The window's opening tells the cards the banks changed, which stops their notes.
                cutWhile([&] {
                    banks.ShowEditor();
                    TAForm_Sampler* form = smpui::SamplerWindowOf(banks);
                    ASSERT_TRUE(form);
                    journey::Pump(200);
                    auto* zones = form->findChild<QListWidget*>("lbISamples");
                    auto* volume = form->findChild<QSlider*>("tbiVol");
                    ASSERT_TRUE(zones && volume && zones->count() > 0);
                    zones->setCurrentRow(0);
                    for (int i = 0; i < 5; ++i) {
                        volume->setValue(volume->value() - 20);
                        journey::Pump(50);
                    }
                    form->close();
                    journey::Pump(200);
                });
                EXPECT_GT(banks.Playback.Generation(), before) << "the zone edit made no play copy";
                // Back to the rack, whose card the keyboard plays.
                TAForm_Synth* rackWindow = main->RackWindow();
                rackWindow->show();
                auto* frame = qobject_cast<QMdiSubWindow*>(rackWindow->parentWidget());
                ASSERT_TRUE(frame && frame->mdiArea());
                frame->mdiArea()->setActiveSubWindow(frame);
                journey::Pump(200);
                keys->Hold(false);
                journey::Pump(800);
                keysReachACard(kBankEdit);
            }
            {
                JOURNEY_STEP(kNotes);
                stepAt(kNotes);
                TSequencerTrack* track = nullptr;
                TTrackClip* clip = FirstClipOf(seq, "Piano", track);
                ASSERT_TRUE(clip);
                // An edit while playing sends all-sound-off to the tracks, as the song's edits ask.
                cutWhile([&] {
                    TAForm_TrackEditor* editor = journey::EditClip(*track, *clip);
                    ASSERT_TRUE(editor);
                    const size_t before = journey::SongNotes(seq).size();
                    const int32_t q = seq.TicksPerQuarter();
                    journey::DrawNotes(*editor, {{clip->Start + q / 8, 84}, {clip->Start + q + q / 8, 86}});
                    EXPECT_GT(journey::SongNotes(seq).size(), before) << "the clicks drew no notes";
                    editor->close();
                    journey::Pump(200);
                });
                journey::Pump(1000);
                keysReachACard(kNotes);
            }
            {
                JOURNEY_STEP(kDelete);
                stepAt(kDelete);
                const int32_t cards = rack.Cards.Count();
                ui.ExpectMessage("Delete plugin?", mrYes);
                const auto remove = [&] {
                    ASSERT_TRUE(journey::ChooseCardMenu(main, *universal, "Delete"));
                    journey::Pump(500);
                };
                if (kRealTime)
                    remove();
                else
                    cutWhile(remove);
                EXPECT_EQ(rack.Cards.Count(), cards - 1) << "Delete left the card";
                EXPECT_TRUE(seq.Playing);
            }
            {
                JOURNEY_STEP(kRefusedImport);
                stepAt(kRefusedImport);
                ui.ExpectMessage("That command is not available during playback", mrOk);
                ASSERT_TRUE(journey::ChooseMenu(main, "File/Import MIDI..."));
                journey::Pump(500);
                EXPECT_TRUE(seq.Playing);
                playTo = watch.Frame();
            }
            keys->Stop();
            keysSent = keys->Sent();
            keysDropped = keys->Dropped();
            journey::Pump(200);
            allocations = watch.Allocations();
            waits = watch.LongWaits();
            calls = watch.WindowCalls();
            missedBy.emplace_back("", rack.MissedLiveBlocks.load());
            ASSERT_TRUE(journey::ChooseMenu(main, "Transport/Stop (Space)"));
            {
                JOURNEY_STEP(kImport);
                stepAt(kImport);
                ui.ExpectMessage("Save changes to project", mrNo);
                ui.ExpectOpenFile(true, other);
                ImportWithSamplerCards(main);
                EXPECT_GE(seq.Tracks().Count(), 4);
            }
            ui.ExpectMessage("Save changes to project", mrNo);
        });
        EXPECT_EQ(rc, 0);
        ASSERT_GT(rate, 0);
        WriteHeard(watch.Sound(), rate, recording);
    }
    EXPECT_TRUE(ui.AllAnswered());

    JOURNEY_STEP("what the sound card got, from a little after Play to the refused import");

    ASSERT_GT(playTo, playFrom);
    std::vector<std::string> argv = {tlv_test::kSystemPython, kSong, "check", recording,
                                     std::to_string(playFrom + rate / 10), std::to_string(playTo)};
    for (const Range& r : allowed)
        argv.push_back("cut:" + std::to_string(r.From) + ":" + std::to_string(r.To));
    std::string out;
    EXPECT_EQ(tlv_test::RunProgram(argv, &out), 0) << out;
    EXPECT_EQ(out, "ok\n") << "the steps:" << steps;

    JOURNEY_STEP("the audio thread's conduct");

    EXPECT_EQ(calls, 0u) << "calls into the windows on the audio thread";
    EXPECT_EQ(waits, 0u) << "waits for a lock over 100 microseconds on the audio thread:"
                         << LongWaitsIn({kSetUp, kPlay, kSave, kEditors, kBankEdit, kNotes, kDelete, kRefusedImport});
    EXPECT_EQ(allocations, 0u) << "allocations on the audio thread";
    // No step holds the rack's lock past a block's try for it: a save, the editors and their
    // knobs, a bank edit, drawn notes, a card deletion and a refused command alike.
    // The address checker slows the short lock steps of Play, a save, a bank edit, drawn notes
    // and a deletion past a block's try now and then: there one such block is let pass.
    for (std::size_t i = 0; kRealTime && i + 1 < missedBy.size(); ++i) {
        const std::string step = missedBy[i].first;
        if (step == kSetUp) continue;
        const int64_t faded = missedBy[i + 1].second - missedBy[i].second;
        const bool lockStepped =
            step == kPlay || step == kSave || step == kBankEdit || step == kNotes || step == kDelete;
        EXPECT_LE(faded, tlv_test::kSanitized && lockStepped ? 1 : 0)
            << "blocks the rack faded out in \"" << step << "\", its lock held by the window thread";
    }

    JOURNEY_STEP("the live keyboard");
    EXPECT_GT(keysSent, 100u);
    EXPECT_EQ(keysDropped, 0u) << "live notes the audio's cycle never took";
    EXPECT_EQ(gCycleKeysTaken.load(), keysSent) << "the start-up installs no route for MIDI in the audio's cycle";
    EXPECT_TRUE(deadKeys.empty()) << "the keyboard reached no card after \"" << deadKeys.front() << "\"";
}

INSTANTIATE_TEST_SUITE_P(Rates, JourneyLiveEdits, ::testing::Values(44100, 48000, 96000),
                         [](const ::testing::TestParamInfo<int32_t>& info) { return std::to_string(info.param); });

} // namespace

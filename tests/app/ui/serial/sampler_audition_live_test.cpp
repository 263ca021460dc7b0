// Live MIDI to the sampler window's audition while the rack plays on a thread of its own: the
// notes go from the MIDI input thread through the rack's live queue to the hidden sampler card
// and sound from their frame, while the window goes on choosing what the audition
// plays. The audio thread misses no block, waits on no lock, allocates nothing and delivers no
// window event.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTabWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "../../../sampler/peak_frequency.h"
#include "../../../sampler/sine_bank.h"
#include "app/midi_routing.h"
#include "app/ui/main_window.h"
#include "lock_scope.h"
#include "rack/synth.h"
#include "render_scope.h"
#include "sampler/sampler.h"
#include "sampler/ui/sampler_form.h"
#include "sanitized_build.h"
#include "soundengine/live_midi_clock.h"
#include "ui/main_window_fixture.h"

namespace {

using namespace std::chrono_literals;
using tlv_test::kSanitized;

constexpr int64_t kFirst = 1'000'000;
constexpr int kBlocks = 1200;
constexpr float kHeard = 1e-4f;

thread_local bool tInBlock = false;
std::atomic<std::size_t> gWindowEvents{0};

// An event delivered to a Qt object on the audio thread is a call into the windows.
bool EventOnAudioThread(void**)
{
    if (tInBlock) gWindowEvents.fetch_add(1, std::memory_order_relaxed);
    return false;
}

// The rack's blocks on a thread of their own, one a millisecond, each on the server's frame
// clock; the left channel kept in room made beforehand.
class AudioThread {
public:
    explicit AudioThread(TSynth& Rack) : rack_(Rack), frames_(Rack.Info->StereoMsSamples / 2)
    {
        left_.assign(std::size_t(kBlocks * frames_), 0.0f);
        missedBefore_ = Rack.MissedLiveBlocks.load();
        QInternal::registerCallback(QInternal::EventNotifyCallback, &EventOnAudioThread);
        thread_ = std::thread([this] { Play(); });
    }
    ~AudioThread()
    {
        Join();
        QInternal::unregisterCallback(QInternal::EventNotifyCallback, &EventOnAudioThread);
    }
    void Join()
    {
        if (thread_.joinable()) thread_.join();
    }
    int32_t Frames() const { return frames_; }
    int32_t Block() const { return block_.load(); }
    const std::vector<float>& Left() const { return left_; }
    std::size_t Allocations = 0, Waits = 0, WindowEvents = 0;
    int64_t Missed = 0;

private:
    void Play()
    {
        std::vector<float> block(std::size_t(2 * frames_));
        const std::size_t events = gWindowEvents.load();
        auto next = std::chrono::steady_clock::now();
        for (int b = 0; b < kBlocks; ++b) {
            engine::BeginRenderRequest(kFirst + int64_t(b) * frames_);
            engine::BeginRenderBlock(0, frames_);
            const std::size_t a = tlv_test::AllocationsInRenderScopes(), w = tlv_test::LongLockWaits();
            tInBlock = true;
            tlv_test::BeginRenderScope();
            tlv_test::WatchLockWaits(true);
            rack_.RenderLiveBlock(block.data(), int32_t(block.size()));
            tlv_test::WatchLockWaits(false);
            tlv_test::EndRenderScope();
            tInBlock = false;
            Allocations += tlv_test::AllocationsInRenderScopes() - a;
            Waits += tlv_test::LongLockWaits() - w;
            for (int32_t i = 0; i < frames_; ++i)
                left_[std::size_t(b * frames_ + i)] = block[std::size_t(2 * i)];
            block_.store(b + 1);
            next += 1ms;
            std::this_thread::sleep_until(next);
        }
        engine::BeginRenderRequest(engine::kNoFrame);
        Missed = rack_.MissedLiveBlocks.load() - missedBefore_;
        WindowEvents = gWindowEvents.load() - events;
    }

    TSynth& rack_;
    const int32_t frames_;
    std::vector<float> left_;
    std::atomic<int32_t> block_{0};
    int64_t missedBefore_ = 0;
    std::thread thread_;
};

// What the MIDI input thread does with a message sent at a server frame.
void SendLive(app::LiveMidiRoute& Route, uint32_t Message, int64_t Frame)
{
    std::thread input([&] { Route.Receive(Message, 0, Frame); });
    input.join();
}

int64_t FirstSounding(const std::vector<float>& Left, int64_t From)
{
    for (int64_t i = From; i < int64_t(Left.size()); ++i)
        if (std::fabs(Left[std::size_t(i)]) > kHeard) return i;
    return -1;
}

struct AuditionLive : MainWindow, testing::WithParamInterface<int32_t> {
    AuditionLive()
    {
        seq().ProjectSettings.SetByte(kPsMidiInMode, app::kMidiByWindow);
        rack().ApplySampleRate(GetParam(), GetParam());
        tlv_test::AddSineBank(*project().Sampler());
        main->Router().EnableLive();
    }
    ~AuditionLive() override { SetGlobalSampleRate(kDefaultSampleRate, -1); }
    TSynth& rack() { return *project().Synth(); }
};

} // namespace

TEST_P(AuditionLive, NotesFromTheMidiInputSoundFromTheirFrameWhileTheWindowWorksAndNoBlockIsMissed)
{
    project().Sampler()->ShowEditor();
    TAForm_Sampler* window = smpui::SamplerWindowOf(*project().Sampler());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(main->ActiveTarget(), window);
    main->Router().PublishLive();
    app::LiveMidiRoute& route = *main->Router().Live();
    ASSERT_EQ(route.Current().Targets, std::vector<app::LiveMidiTarget>{{.Card = rack::kAuditionCardId}})
        << "the open window's keys go to the audition card";
    auto* pages = window->findChild<QTabWidget*>("PC_Banks");
    ASSERT_NE(pages, nullptr);

    engine::SetLiveMidiLatency(0);
    AudioThread audio(rack());
    const int32_t frames = audio.Frames();
    // Each note a hundred blocks ahead, at a frame inside its block; the window meanwhile turns
    // its pages, each turn a new choice of what the audition plays, made aside.
    struct Note {
        int32_t Block, Offset;
    };
    const Note notes[] = {{200, 0}, {500, frames / 2}, {800, frames - 1}};
    std::vector<int64_t> due;
    for (const Note& n : notes) {
        while (audio.Block() < n.Block - 100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The sample page plays sample 0; the instrument page its instrument: both the sine.
        pages->setCurrentIndex(pages->currentIndex() == 1 ? 2 : 1);
        const int64_t at = int64_t(n.Block) * frames + n.Offset;
        due.push_back(at);
        SendLive(route, 0x90 | 60 << 8 | 100 << 16, kFirst + at);
        SendLive(route, 0x80 | 60 << 8, kFirst + at + 150 * int64_t(frames));
    }
    audio.Join();
    engine::SetLiveMidiLatency(0);

    EXPECT_EQ(audio.Allocations, 0u);
    EXPECT_EQ(audio.Waits, 0u);
    EXPECT_EQ(audio.WindowEvents, 0u);
    if (!kSanitized) EXPECT_EQ(audio.Missed, 0);
    const std::vector<float>& left = audio.Left();
    for (std::size_t i = 0; i < due.size(); ++i) {
        SCOPED_TRACE(i);
        const int64_t before = i == 0 ? 0 : due[i] - 20 * int64_t(frames);
        const int64_t first = FirstSounding(left, before);
        // The audition card, as the rack's sampler cards, starts a note at its frame: heard from
        // there as the source's attack lets it (the sample's sine at once, the instrument's zone
        // over a few frames).
        EXPECT_GE(first, due[i]) << "sounded before its frame";
        EXPECT_LT(first, due[i] + frames / 2) << "the note sounds from its frame";
        const std::vector<float> held(left.begin() + due[i] + 20 * frames, left.begin() + due[i] + 120 * frames);
        EXPECT_NEAR(tlv_test::PeakFrequency(held, GetParam()), tlv_test::kSineBankHz, tlv_test::kSineBankHz * 0.03);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, AuditionLive, testing::Values(44100, 48000, 96000));

// The Metronome dialog's settings reach the metronome of a playing song.
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "foundation/global_section.h"
#include "seqtools/metronome_settings.h"

namespace {

// A song whose click is on; no rack or MIDI output to hear it.
class ClickingSong : public song::MetronomeOwner {
public:
    int32_t TicksPerQuarter() const override { return 96; }
    bool MetronomeActive() const override { return true; }
    TCustomSynthMaster* Rack() const override { return nullptr; }
    song::PlaybackPort* Playback() const override { return nullptr; }
};

// The dialog's Ok and Defaults while the clock ticks the metronome in its blocks, which hold
// the rack lock as the rack's block does (the thread checker reported the plain copy).
TEST(MetronomeSettings, OkAndDefaultsWhileTheSongPlaysReachTheTickingMetronome)
{
    ClickingSong song;
    TMetronome metronome(&song);
    std::atomic<bool> stop{false}, ticking{false};
    std::thread audio([&] {
        for (int32_t tick = 0; !stop.load(); ++tick) {
            if (GlobalSection.TryEnter()) {
                metronome.Tick(tick);
                GlobalSection.Leave();
            }
            ticking = true;
        }
    });
    while (!ticking.load())
        std::this_thread::yield();
    for (int32_t i = 0; i < 100; ++i) {
        tools::MetronomeDialogModel dialog(metronome);
        if (i % 10 == 0) dialog.PutDefaults();
        dialog.Shown.Duration = int16_t(20 + i);
        dialog.Shown.Channel = uint8_t(1 + i % 16);
        dialog.Ok();
    }
    stop = true;
    audio.join();
    EXPECT_EQ(metronome.Duration, 119);
    EXPECT_EQ(metronome.Channel, 100 % 16);
}

} // namespace

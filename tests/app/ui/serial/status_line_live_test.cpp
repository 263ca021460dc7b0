// The main window's position display refreshed while the rack plays on a thread of its own: the
// window takes the rack's lock once a refresh, to read the position, and sets its widgets with
// the lock free; the audio thread misses no block, waits on no lock and allocates nothing.
#include <gtest/gtest.h>

#include <QtWidgets/QDoubleSpinBox>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "foundation/global_section.h"
#include "lock_scope.h"
#include "rack/synth.h"
#include "render_scope.h"
#include "sanitized_build.h"
#include "song/sequencer.h"
#include "ui/main_window_fixture.h"

namespace {

using namespace std::chrono_literals;

// The rack's blocks, one about every millisecond, until it is destroyed.
class LiveBlocks {
public:
    explicit LiveBlocks(TSynth& Rack) : rack_(Rack), missedBefore_(Rack.MissedLiveBlocks.load())
    {
        thread_ = std::thread([this] {
            std::vector<float> block(std::size_t(rack_.Info->StereoMsSamples));
            tlv_test::WatchLockWaits(true);
            while (!stop_.load()) {
                const std::size_t a = tlv_test::AllocationsInRenderScopes(), w = tlv_test::LongLockWaits();
                tlv_test::BeginRenderScope();
                rack_.RenderLiveBlock(block.data(), int32_t(block.size()));
                tlv_test::EndRenderScope();
                allocations_ += tlv_test::AllocationsInRenderScopes() - a;
                waits_ += tlv_test::LongLockWaits() - w;
                ++blocks_;
                std::this_thread::sleep_for(1ms);
            }
            tlv_test::WatchLockWaits(false);
        });
    }
    ~LiveBlocks() { Stop(); }
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    void WaitBlocks(std::size_t Count) const
    {
        const std::size_t until = blocks_.load() + Count;
        while (blocks_.load() < until)
            std::this_thread::yield();
    }
    std::size_t Allocations() const { return allocations_.load(); }
    std::size_t Waits() const { return waits_.load(); }
    int64_t Missed() const { return rack_.MissedLiveBlocks.load() - missedBefore_; }

private:
    TSynth& rack_;
    const int64_t missedBefore_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> blocks_{0}, allocations_{0}, waits_{0};
    std::thread thread_;
};

// Whether the calling thread leaves the rack's lock free: another thread takes it within a few
// tries, which the audio thread's short takes cannot all fill.
bool LockFree()
{
    bool free = false;
    std::thread other([&] {
        for (int i = 0; i < 50 && !free; ++i) {
            free = GlobalSection.TryEnter();
            if (free)
                GlobalSection.Leave();
            else
                std::this_thread::sleep_for(100us);
        }
    });
    other.join();
    return free;
}

struct StatusLineLive : MainWindow, testing::WithParamInterface<int32_t> {
    StatusLineLive() { project().Synth()->ApplySampleRate(GetParam(), GetParam()); }
    ~StatusLineLive() override { SetGlobalSampleRate(kDefaultSampleRate, -1); }
};

TEST_P(StatusLineLive, ThePositionDisplaySetsItsWidgetsWithTheLockFree)
{
    auto* tempo = main->findChild<QDoubleSpinBox*>("aeTempo");
    ASSERT_NE(tempo, nullptr);
    int shown = 0, shownLocked = 0;
    QObject::connect(tempo, &QDoubleSpinBox::valueChanged, tempo, [&] {
        ++shown;
        if (!LockFree()) ++shownLocked;
    });
    const float songTempo = seq().CurrentTempoBpm();
    ASSERT_GT(songTempo, 20.0f);

    LiveBlocks blocks(*project().Synth());
    blocks.WaitBlocks(5);
    constexpr int kRefreshes = 20;
    for (int i = 0; i < kRefreshes; ++i) {
        // A refresh that finds a block holding the lock shows nothing: the next one does.
        for (int tries = 0; tries < 10 && shown == i; ++tries) {
            {
                // The display shows another tempo, so that the refresh sets it anew.
                const QSignalBlocker quiet(tempo);
                tempo->setValue(10);
            }
            const tlv_test::LockScope scope({&GlobalSection});
            main->RefreshPosition();
            EXPECT_EQ(scope.Count(&GlobalSection), 1u) << "the position is read in one take";
            std::this_thread::sleep_for(200us);
        }
    }
    blocks.WaitBlocks(5);
    blocks.Stop();

    EXPECT_EQ(shown, kRefreshes);
    EXPECT_EQ(shownLocked, 0) << "the tempo was set with the rack's lock held";
    EXPECT_FLOAT_EQ(float(tempo->value()), songTempo);
    EXPECT_EQ(blocks.Allocations(), 0u);
    EXPECT_EQ(blocks.Waits(), 0u);
    if (!tlv_test::kSanitized) {
        EXPECT_EQ(blocks.Missed(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, StatusLineLive, testing::Values(44100, 48000, 96000));

} // namespace

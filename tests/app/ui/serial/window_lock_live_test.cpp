// Window steps while the rack plays on a thread of its own: the position display reads the
// position in one take of the rack's lock and sets its widgets with the lock free, a clip
// editor opens (again after it was closed) without the lock, and song edits post their
// messages to the views with the lock free; the audio thread misses no block, waits on no lock
// and allocates nothing.
#include <gtest/gtest.h>

#include <QtCore/QEvent>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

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
#include "song/sequencer_list.h"
#include "song/sequencer_track.h"
#include "song/sequencer_tracks.h"
#include "song/track_clip.h"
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

// What the blocks met while the window worked.
void ExpectUnheard(const LiveBlocks& Blocks)
{
    EXPECT_EQ(Blocks.Allocations(), 0u);
    EXPECT_EQ(Blocks.Waits(), 0u);
    if (!tlv_test::kSanitized) {
        EXPECT_EQ(Blocks.Missed(), 0);
    }
}

// Counts the window title changes of the application's widgets, and those made while the
// window thread held the rack's lock.
struct TitleWatch : QObject {
    TitleWatch() { qApp->installEventFilter(this); }
    ~TitleWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::WindowTitleChange) {
            ++Changes;
            if (!LockFree()) ++Locked;
        }
        return false;
    }
    int Changes = 0, Locked = 0;
};

struct WindowLockLive : MainWindow, testing::WithParamInterface<int32_t> {
    WindowLockLive() { project().Synth()->ApplySampleRate(GetParam(), GetParam()); }
    ~WindowLockLive() override { SetGlobalSampleRate(kDefaultSampleRate, -1); }
};

TEST_P(WindowLockLive, ThePositionDisplaySetsItsWidgetsWithTheLockFree)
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
    ExpectUnheard(blocks);
}

TEST_P(WindowLockLive, AClipEditorOpensWithTheLockFreeAlsoTheSecondTime)
{
    main->Action("Put_RX451")->trigger();
    main->Action("PutBlankMIDIClip1")->trigger();
    TTrackClip* clip = seq().Tracks().GetTrack(0)->Clips.GetClip(0);
    ASSERT_NE(clip, nullptr);
    const int32_t clipId = clip->Id;

    LiveBlocks blocks(*project().Synth());
    blocks.WaitBlocks(5);
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        const int windows = int(main->MdiArea()->subWindowList().size());
        TitleWatch titles;
        seq().Tracks().OpenClipEditor(clipId);
        QMdiSubWindow* editor = main->MdiArea()->activeSubWindow();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(int(main->MdiArea()->subWindowList().size()), windows + 1) << "a new editor each time";
        EXPECT_TRUE(editor->widget()->windowTitle().startsWith("Clip Editor: "))
            << editor->widget()->windowTitle().toStdString();
        EXPECT_GT(titles.Changes, 0);
        EXPECT_EQ(titles.Locked, 0) << "the editor was set up with the rack's lock held";
        blocks.WaitBlocks(5);
        editor->close();
        QCoreApplication::processEvents();
        blocks.WaitBlocks(5);
    }
    blocks.Stop();
    ExpectUnheard(blocks);
}

// Counts the window thread's posts to the views, and those made while it held the rack's lock.
struct PostWatch {
    PostWatch()
    {
        watcher = this;
        TSequencerControls::OnPosted = [](uint32_t) {
            if (std::this_thread::get_id() != watcher->window) return; // the blocks' own posts
            ++watcher->posts;
            if (!LockFree()) ++watcher->locked;
        };
    }
    ~PostWatch()
    {
        TSequencerControls::OnPosted = nullptr;
        watcher = nullptr;
    }
    static inline PostWatch* watcher = nullptr;
    const std::thread::id window = std::this_thread::get_id();
    int posts = 0, locked = 0;
};

TEST_P(WindowLockLive, SongEditsPostToTheViewsWithTheLockFree)
{
    EXPECT_EQ(TSequencerControls::OnPosted, nullptr) << "a test seam only";
    main->Action("Put_RX451")->trigger();
    main->Action("PutBlankMIDIClip1")->trigger();
    TSequencerTrack* track = seq().Tracks().GetTrack(0);
    ASSERT_NE(track, nullptr);
    TTrackClip* clip = track->Clips.GetClip(0);
    ASSERT_NE(clip, nullptr);
    const int32_t clipId = clip->Id;

    LiveBlocks blocks(*project().Synth());
    blocks.WaitBlocks(5);
    {
        PostWatch watch;
        for (int opening = 0; opening < 2; ++opening) {
            SCOPED_TRACE(opening);
            clip->SetSelected(false);
            const int before = watch.posts;
            // Selects the clip, which posts the song's change.
            seq().Tracks().OpenClipEditor(clipId);
            EXPECT_GT(watch.posts, before);
            EXPECT_TRUE(clip->Selected);
            blocks.WaitBlocks(3);
            main->MdiArea()->activeSubWindow()->close();
            QCoreApplication::processEvents();
        }
        track->SetMute(true);
        track->SetName("Live");
        track->SetMute(false);
        blocks.WaitBlocks(3);
        EXPECT_GT(watch.posts, 4);
        EXPECT_EQ(watch.locked, 0) << "of " << watch.posts << " posts to the views";
    }
    QCoreApplication::processEvents();
    blocks.WaitBlocks(5);
    blocks.Stop();
    EXPECT_EQ(track->Name, "Live");
    EXPECT_FALSE(track->Mute);
    ExpectUnheard(blocks);
}

INSTANTIATE_TEST_SUITE_P(Rates, WindowLockLive, testing::Values(44100, 48000, 96000));

} // namespace

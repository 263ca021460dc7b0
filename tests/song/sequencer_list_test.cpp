/*
 * Runs sequencer lists and their copies through small scripts and checks who gets what. The
 * TSequencerControls tests attach test views, post messages, then pump the shared dispatcher,
 * because delivery happens in Pump and not in PostToViews. The dispatcher is one instance for the
 * whole process, so these tests clear it before they post. The harder cases post from inside a
 * render scope, under a held song list lock, and from a second thread while views come and go. The
 * last two tests cover change notices and the copying of records by kind.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/dispatcher.h"
#include "lock_scope.h"
#include "render_scope.h"
#include "song/markers.h"
#include "song/meter_keys.h"
#include "song/song_list_lock.h"
#include "song/sequencer_list.h"
#include "song/sysx_banks.h"
#include "support/song_fixtures.h"
#include "support/test_view.h"

using song_test::TestView;

TEST(SequencerControls, ViewMessagesArePostedToReadyViews)
{
    plat::Dispatcher::Instance().Clear();
    TestView ready, loading, going;
    // Either flag alone makes a view not ready, so of the three attached views one should receive
    // the message.
    loading.loading = true;
    going.destroying = true;
    TSequencerControls views;
    for (TestView* v : {&ready, &loading, &going})
        views.Add(v);
    views.PostToViews(1568, 0, 7);
    EXPECT_TRUE(ready.got.empty()); // posted, never sent
    plat::Dispatcher::Instance().Pump();
    ASSERT_EQ(ready.got.size(), 1u);
    EXPECT_EQ(ready.got[0].message, 1568u);
    EXPECT_EQ(ready.got[0].lparam, 7);
    EXPECT_TRUE(loading.got.empty());
    EXPECT_TRUE(going.got.empty());
}

TEST(SequencerControls, PostingFromTheAudioThreadNeitherAllocatesNorLocksAndAGoneViewGetsNothing)
{
    plat::Dispatcher::Instance().Clear();
    TestView stays;
    auto goes = std::make_unique<TestView>();
    TSequencerControls views;
    views.Add(&stays);
    views.Add(goes.get());
    std::size_t locks = 0;
    {
        tlv_test::RenderScope noAllocation;
        tlv_test::LockScope watch;
        views.PostToViews(1568, 1, 2);
        views.PostToViews(1569, 3, 4);
        // The count is read while the watch is still alive and checked after both scopes end, so
        // the test macro itself runs outside them.
        locks = watch.Others();
    }
    EXPECT_EQ(locks, 0u);
    // Two messages are queued and the view was not removed from the list first, so the pump below
    // has to leave out a destroyed receiver.
    goes.reset();
    plat::Dispatcher::Instance().Pump();
    ASSERT_EQ(stays.got.size(), 2u);
    EXPECT_EQ(stays.got[1].message, 1569u);
    EXPECT_EQ(stays.got[1].wparam, 3);
    EXPECT_EQ(stays.got[1].lparam, 4);
}

// The inner hold takes posts 0 to 74 and the outer one 75 to 149, and post 150 follows with a
// different message number. The wparam values run on across the nested locks, so a lost, doubled
// or reordered post shows up as a wrong index.
TEST(SequencerControls, PostsMadeUnderTheLockGoOutInOrderOnceItIsFree)
{
    plat::Dispatcher::Instance().Clear();
    TestView view, late;
    TSequencerControls views;
    views.Add(&view);
    // This second list shares the same view. Its 1569 post is dropped when the list dies under the
    // lock, which is why the view ends with 151 messages and not 152.
    auto gone = std::make_unique<TSequencerControls>();
    gone->Add(&view);
    constexpr intptr_t kPosts = 150; // more than a hold keeps back at once
    std::size_t pendingInside = 0, locks = 0;
    {
        const song::SongListLock outer;
        {
            // Held back without allocating.
            tlv_test::RenderScope noAllocation;
            const song::SongListLock inner;
            for (intptr_t n = 0; n < kPosts / 2; ++n)
                views.PostToViews(1568, n, 0);
            gone->PostToViews(1569, 0, 0);
        }
        gone.reset(); // its messages go with it, as its views' would
        for (intptr_t n = kPosts / 2; n < kPosts; ++n)
            views.PostToViews(1568, n, 0);
        pendingInside = plat::Dispatcher::Instance().PendingCount();
        // A view attached now gets only what is posted from here on.
        views.Add(&late);
        tlv_test::LockScope watch;
        views.PostToViews(1570, kPosts, 0);
        locks = watch.Others();
    }
    EXPECT_EQ(locks, 0u);
    // The bound is loose on purpose of the count: it asks that at least one of the 150 posts is
    // still held back while the outer lock is alive.
    EXPECT_LT(pendingInside, std::size_t(kPosts)) << "posted with the lock held";
    plat::Dispatcher::Instance().Pump();
    ASSERT_EQ(view.got.size(), std::size_t(kPosts + 1));
    for (intptr_t n = 0; n <= kPosts; ++n)
        EXPECT_EQ(view.got[std::size_t(n)].wparam, n);
    EXPECT_EQ(view.got.back().message, 1570u);
    ASSERT_EQ(late.got.size(), 1u);
    EXPECT_EQ(late.got[0].message, 1570u);
    views.RemoveItem(&view);
    views.RemoveItem(&late);
}

TEST(SequencerControls, ViewsComeAndGoWhileTheAudioThreadPosts)
{
    // The clock posts from the audio thread while windows open and close: a view gets nothing
    // once detached, a freed one is never touched, one that stays sees every post in order.
    plat::Dispatcher::Instance().Clear();
    TestView stays;
    TSequencerControls views;
    views.AddUnique(&stays);
    // The allocation counter is compared with this starting value at the end, so earlier tests
    // that raised it do not matter.
    const std::size_t allocationsBefore = tlv_test::AllocationsInRenderScopes();
    std::atomic<bool> stop{false};
    std::atomic<intptr_t> posted{0};
    std::thread audio([&] {
        for (intptr_t n = 1; !stop.load(); ++n) {
            tlv_test::BeginRenderScope();
            views.PostToViews(1570, n, 0);
            tlv_test::EndRenderScope();
            // Set after the post returns, so a change in this number means that a whole post has
            // finished.
            posted = n;
            std::this_thread::yield();
        }
    });
    // Each round's view is there for at least one post.
    const auto awaitPost = [&] {
        // One wait can end on a post that began before the view was attached. The loop below waits
        // twice: if post 5 was already under way, post 6 starts after the attach and is complete
        // by the second return.
        const intptr_t mark = posted.load();
        while (posted.load() == mark)
            std::this_thread::yield();
    };
    struct Detached {
        std::unique_ptr<TestView> view;
        std::size_t got;
    };
    std::vector<Detached> kept;
    for (int round = 0; round < 600; ++round) {
        auto view = std::make_unique<TestView>();
        views.AddUnique(view.get());
        awaitPost();
        // Pumping in rounds 0, 3, 6 and so on lets some views receive messages before they leave,
        // while the others are detached with messages still pending.
        if (round % 3 == 0) plat::Dispatcher::Instance().Pump();
        awaitPost();
        views.RemoveItem(view.get());
        // Odd rounds keep the detached view and its message count for the check at the end. Even
        // rounds free it, so the next pump runs with its messages possibly still queued.
        if (round % 2) {
            const std::size_t got = view->got.size();
            kept.push_back({std::move(view), got});
        } else {
            view.reset();
        }
        plat::Dispatcher::Instance().Pump();
    }
    stop = true;
    audio.join();
    plat::Dispatcher::Instance().Pump();
    EXPECT_EQ(tlv_test::AllocationsInRenderScopes(), allocationsBefore);
    for (const Detached& d : kept)
        EXPECT_EQ(d.view->got.size(), d.got) << "a message reached a detached view";
    ASSERT_FALSE(stays.got.empty());
    // Strictly rising numbers rule out both a swapped order and a message delivered twice.
    for (std::size_t i = 1; i < stays.got.size(); ++i)
        ASSERT_LT(stays.got[i - 1].wparam, stays.got[i].wparam) << i;
    views.RemoveItem(&stays);
}

TEST(SequencerList, RemoveAllForgetsItemsInOneNotice)
{
    int a = 0, b = 0;
    TSequencerList list;
    list.Add(&a);
    list.Add(&b);
    int notices = 0;
    // Hooked up after the two adds, so the count of 2 is one notice for Exchange and one for
    // RemoveAll, although RemoveAll drops two items.
    list.OnChange = [&](TSequencerList*) { ++notices; };
    list.Exchange(0, 1);
    EXPECT_EQ(list.Get(0), &b);
    list.RemoveAll();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(notices, 2);
}

TEST(RecordLists, CopyRecordListByKind)
{
    TEventList events;
    events.Add(song_test::Ev(176, 3, 1, 2));
    TList eventCopy;
    CopyRecordList(events, eventCopy, rlEvents);
    ASSERT_EQ(eventCopy.Count(), 1);
    // The copy must own a separate record: the pointers differ while the time of 3 matches.
    EXPECT_NE(eventCopy.Get(0), events.Get(0));
    EXPECT_EQ(GetEventRecord(eventCopy, 0)->Time, 3);
    ClearEventRecordList(eventCopy, true);

    TMarkers markers;
    AddMarker(5, "m", markers);
    TMarkers markerCopy;
    CopyRecordList(markers, markerCopy, rlMarkers);
    ASSERT_EQ(markerCopy.Count(), 1);
    EXPECT_EQ(markerCopy.Marker(0)->Name, "m");

    TSysXBanks banks;
    banks.Add(new TSysXBank{"b", 2, 0, 1, {0xF0, 0xF7}});
    TSysXBanks bankCopy;
    CopyRecordList(banks, bankCopy, rlSysXBanks);
    ASSERT_EQ(bankCopy.Count(), 1);
    EXPECT_EQ(bankCopy.GetBank(0)->Bytes, banks.GetBank(0)->Bytes);

    TList nothing;
    // Kind 9 copies nothing, even though the source holds one marker.
    CopyRecordList(markers, nothing, 9);
    EXPECT_EQ(nothing.Count(), 0);
}

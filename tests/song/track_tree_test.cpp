/*
 * Checks the tree of folders and tracks: how mute, solo and enabled states travel up and down,
 * where dropped children land, how clip ids are drawn, and how tracks are numbered and folders
 * stored. The tests mostly start from the same small Tree, change one node and look at its parent,
 * children or siblings. A folder's state is combined from its children, while setting it on the
 * folder passes it to everything below. The id tests reseed the generator so that the same draws
 * come again and skipped ones can be seen.
 */
#include <gtest/gtest.h>

#include "song/song_ids.h"
#include "song/track_tree.h"
#include "support/song_fixtures.h"
#include "test_files.h"

using song_test::TestMaster;
using song_test::TestTrack;

namespace {

// master: folder(t1, t2), t3
struct Tree {
    // The master is a member and so exists before this body runs. The other nodes are created
    // without a parent and attached in the order the index and numbering checks rely on.
    Tree()
    {
        folder = new TTrackFolder(nullptr);
        folder->SetParent(&master);
        t1 = new TestTrack(nullptr);
        t2 = new TestTrack(nullptr);
        t3 = new TestTrack(nullptr);
        t1->SetParent(folder);
        t2->SetParent(folder);
        t3->SetParent(&master);
    }
    TestMaster master{nullptr};
    TTrackFolder* folder;
    TestTrack* t1;
    TestTrack* t2;
    TestTrack* t3;
};

} // namespace

TEST(TrackTree, FolderStatesCombineTheChildren)
{
    Tree t;
    t.t1->SetMute(true);
    // A folder counts as muted only when all its children are, but as enabled while at least one
    // is. The master stays unmuted because t3 is.
    EXPECT_EQ(t.folder->Mute, 0);
    t.t2->SetMute(true);
    EXPECT_EQ(t.folder->Mute, 1);
    EXPECT_EQ(t.master.Mute, 0);
    t.t1->SetEnabled(false);
    EXPECT_EQ(t.folder->Enabled, 1);
    t.t2->SetEnabled(false);
    EXPECT_EQ(t.folder->Enabled, 0);
    t.t1->SetRecordArm(true);
    t.t2->SetRecordArm(true);
    EXPECT_EQ(t.folder->RecordArm, 1);

    TTrackFolder empty(nullptr);
    empty.InvalidateAll();
    // With no children to combine, the folder takes the ordinary state, unmuted and enabled; "all
    // children muted" would otherwise hold for an empty list.
    EXPECT_EQ(empty.Mute, 0);
    EXPECT_EQ(empty.Enabled, 1);
}

TEST(TrackTree, MutingAFolderMutesEveryTrackBelow)
{
    Tree t;
    // The nested folder shows that the state goes down through every level, not just to direct
    // children.
    auto* sub = new TTrackFolder(nullptr);
    sub->SetParent(t.folder);
    auto* t4 = new TestTrack(nullptr);
    t4->SetParent(sub);
    t.folder->SetMute(true);
    EXPECT_EQ(t.t1->Mute, 1);
    EXPECT_EQ(t.t2->Mute, 1);
    EXPECT_EQ(t4->Mute, 1);
    EXPECT_EQ(t.t3->Mute, 0);
    EXPECT_FALSE(t4->IsAudible());
    t.folder->SetMute(false);
    EXPECT_EQ(t4->Mute, 0);
}

TEST(TrackTree, SoloCommandsKeepAnySolo)
{
    Tree t;
    EXPECT_FALSE(t.master.AnySolo);
    SoloExclusive(t.t1);
    EXPECT_TRUE(t.master.AnySolo);
    EXPECT_EQ(t.t1->Solo, 1);
    // ClearAllSolo is given a track but works on the whole tree, as the master's AnySolo shows.
    ClearAllSolo(t.t1);
    EXPECT_FALSE(t.master.AnySolo);
    // With every track soloed the master's combined solo is set, so an exclusive solo clears the others.
    t.master.SetSolo(true);
    EXPECT_EQ(t.t3->Solo, 1);
    SoloExclusive(t.t2);
    EXPECT_EQ(t.t2->Solo, 1);
    EXPECT_EQ(t.t1->Solo, 0);
    EXPECT_EQ(t.t3->Solo, 0);
    EXPECT_TRUE(t.master.AnySolo);
}

TEST(TrackTree, NoFolderIntoItsOwnSubtree)
{
    Tree t;
    auto* sub = new TTrackFolder(nullptr);
    sub->SetParent(t.folder);
    // The folder is refused because sub lies inside it; accepting it would make a loop cut off
    // from the master. Nothing is thrown, and both parents stay as they were.
    sub->AddTrackObject(t.folder);
    EXPECT_EQ(t.folder->Parent(), &t.master);
    EXPECT_EQ(sub->Parent(), t.folder);
    t.folder->AddTrackObject(t.t3);
    EXPECT_EQ(t.t3->Parent(), t.folder);
    // A track dropped on a folder becomes its first child, ahead of t1 and t2.
    EXPECT_EQ(t.folder->Child(0), t.t3);
    EXPECT_EQ(t.master.Children.Count(), 1);
    // A folder dropped on a folder lands before it in that folder's parent.
    auto* other = new TTrackFolder(nullptr);
    other->SetParent(&t.master);
    t.folder->AddTrackObject(other);
    EXPECT_EQ(t.master.Child(0), other);
    EXPECT_EQ(t.master.Child(1), t.folder);
}

TEST(TrackTree, InsertChildLimitsTheIndex)
{
    const struct {
        int32_t index, at;
    } cases[] = {{99, 2}, {-100, 2}, {-3, 0}, {1, 1}};
    // With two children in place there are three spots for x. 99 is cut to the last, 2, and -3
    // reaches the first, 0. -100 is too far below to count back from the end and goes last as
    // well.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        TTrackFolder f(nullptr);
        (new TestTrack(nullptr))->SetParent(&f);
        (new TestTrack(nullptr))->SetParent(&f);
        auto* x = new TestTrack(nullptr);
        f.InsertChild(x, c.index);
        EXPECT_EQ(f.Children.IndexOf(x), c.at);
        EXPECT_EQ(f.Children.Count(), 3);
        EXPECT_EQ(x->Parent(), &f);
    }
}

TEST(TrackTree, NewClipIdIsNeverZeroNorTaken)
{
    Tree t;
    song::SeedIds(3);
    const int32_t first = NewClipId(t.master);
    t.t2->clipIds.push_back(first);
    // The same seed offers the same number first, but t2 now holds it, so it is passed over.
    song::SeedIds(3);
    const int32_t second = NewClipId(t.master);
    EXPECT_NE(second, first);
    for (int i = 0; i < 1000; ++i) {
        const int32_t id = NewClipId(t.master);
        ASSERT_GE(id, 1);
        ASSERT_LE(id, 20000000);
    }
}

// Inside a batch the same draws are passed over: ids the tree held at its start and ids it
// handed out since; outside it the tree is searched again.
TEST(TrackTree, ABatchOfClipIdsSkipsTakenAndDrawnOnes)
{
    Tree t;
    song::SeedIds(3);
    const int32_t first = NewClipId(t.master);
    // first has not been stored in the tree yet; second is simply the next draw from the seed.
    const int32_t second = NewClipId(t.master);
    t.t2->clipIds.push_back(first);
    {
        song::ClipIdBatch batch(t.master);
        song::SeedIds(3);
        const int32_t a = NewClipId(t.master);
        song::SeedIds(3);
        // Both first and second are passed over now: one is held by t2, the other was handed out
        // as a. b is therefore a later draw.
        const int32_t b = NewClipId(t.master);
        EXPECT_NE(a, first) << "held by the tree";
        EXPECT_EQ(a, second);
        EXPECT_NE(b, a) << "drawn in the batch";
        EXPECT_NE(b, first);
        Tree other;
        song::SeedIds(3);
        EXPECT_EQ(NewClipId(other.master), first) << "another tree is not the batch's";
    }
    song::SeedIds(3);
    // The batch has ended and no clip took the ids it drew, so second is free again; only first is
    // still held.
    EXPECT_EQ(NewClipId(t.master), second);
}

TEST(TrackTree, DeletingAChildLeavesItsFolder)
{
    Tree t;
    delete t.t1;
    EXPECT_EQ(t.folder->Children.Count(), 1);
    t.t2->SetMute(true);
    // The folder now follows t2 alone. If the deleted track still counted, its unmuted state would
    // keep this at 0.
    EXPECT_EQ(t.folder->Mute, 1);
}

TEST(TrackTree, NumberingCountsTracksOnly)
{
    Tree t;
    int32_t counter = 1;
    // The counter is passed by reference and goes up only at tracks, so the folder in front of t1
    // uses no number. The folder's tracks come before t3, which follows it.
    t.master.NumberTracks(counter);
    EXPECT_EQ(t.t1->number, 1);
    EXPECT_EQ(t.t2->number, 2);
    EXPECT_EQ(t.t3->number, 3);
}

TEST(TrackTree, FolderFileRoundTrip)
{
    tlv_test::TempDir dir;
    const std::string file = dir.Path() + "/folder.trk";
    TTrackFolder folder(nullptr);
    folder.SetName("Strings");
    (new TTrackFolder(nullptr))->SetParent(&folder);
    folder.SaveToFile(file);
    TTrackFolder back(nullptr);
    EXPECT_GT(back.LoadFromFile(file), 0);
    EXPECT_EQ(back.Name, "Strings");
    EXPECT_EQ(back.Children.Count(), 1);
    EXPECT_THROW(back.LoadFromFile(dir.Path() + "/missing.trk"), EFOpenError);
}

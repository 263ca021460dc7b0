/*
 * Tests the list that keeps events in time order, with the note-offs, end times and longest note
 * that it derives from them. Records go in through Add or AddRecordedEvent; BeginUpdate and
 * EndUpdate bracket a group of changes, and NotesChanged has the note-offs rebuilt from the note
 * lengths. The tests then read the list back directly, through its queries and notices, or through
 * the chunks it writes and loads.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/stream_helpers.h"
#include "song/event_list.h"
#include "support/song_fixtures.h"

using song_test::ByteWriter;
using song_test::Ev;

namespace {

std::vector<uint8_t> Kinds(const TCustomEventList& list)
{
    std::vector<uint8_t> k;
    for (int32_t i = 0; i < list.Count(); ++i)
        k.push_back(list.Event(i)->Kind);
    return k;
}

} // namespace

// Program, controller and bend changes come ahead of the note that starts on the same tick, and
// note-offs ahead of note-ons, so a repeated key is released before it is struck again.
TEST(EventOrder, KindGroupsAtOneTick)
{
    TEventList list;
    list.BeginUpdate();
    list.Add(Ev(144, 0, 60, 100, 10));
    list.Add(Ev(176, 0, 7, 100));
    list.Add(Ev(192, 0, 0, 5));
    list.Add(Ev(128, 0, 61));
    list.Add(Ev(224, 0, 0, 5));
    list.Add(Ev(81, 0, 12000));
    list.EndUpdate();
    // NotesChanged was not called, so the lone note-off stays and the note-on gets none of its
    // own: six records in, six out.
    EXPECT_EQ(Kinds(list), (std::vector<uint8_t>{192, 176, 224, 81, 128, 144}));
}

TEST(EventOrder, TempoBeforeNoteOffFromEitherSide)
{
    // Both records keep the same default time, so the kind alone decides.
    TEventRecord tempo, off;
    tempo.Kind = 81;
    off.Kind = 128;
    EXPECT_TRUE(song::EventBefore(tempo, off));
    EXPECT_FALSE(song::EventBefore(off, tempo));
    TEventRecord text;
    text.Kind = 1;
    // False both ways round means that neither has to come first, which a sort treats as equal.
    EXPECT_FALSE(song::EventBefore(text, tempo));
    EXPECT_FALSE(song::EventBefore(tempo, text));
}

TEST(EventList, OneNoticePerOutermostUpdate)
{
    TEventList list;
    int notices = 0;
    list.OnChange = [&](TSequencerList*) { ++notices; };
    list.BeginUpdate();
    list.BeginUpdate();
    list.Add(Ev(176, 5));
    // Asking for the note-offs inside an update is put off as well: the notice waits for the
    // outermost EndUpdate.
    list.NotesChanged();
    list.Add(Ev(144, 0, 60, 100, 120));
    list.EndUpdate();
    EXPECT_EQ(notices, 0);
    list.EndUpdate();
    EXPECT_EQ(notices, 1);
    list.EndUpdate(); // unbalanced: nothing more
    EXPECT_EQ(notices, 1);
    // Outside an update each change gives its own notice. This also shows that the surplus
    // EndUpdate did not upset the nesting count.
    list.Add(Ev(176, 9));
    EXPECT_EQ(notices, 2);
}

TEST(EventList, NoteOffsFollowTheirNoteOns)
{
    TEventList list;
    list.BeginUpdate();
    TEventRecord* on = Ev(144, 0, 60, 100, 120, 3);
    list.Add(on);
    list.NotesChanged();
    list.EndUpdate();
    ASSERT_EQ(list.Count(), 2);
    // The same pointer comes back: the list holds the record it was given, not a copy.
    EXPECT_EQ(list.Event(0), on);
    const TEventRecord* off = list.Event(1);
    EXPECT_EQ(off->Kind, 128);
    EXPECT_EQ(off->Time, 120);
    EXPECT_EQ(off->Data1, 60);
    EXPECT_EQ(off->Data2, 0);
    EXPECT_EQ(off->Channel, 3);
    // The end counts how long the note sounds, 0 + 120; the last event time counts starts only,
    // hence 0.
    EXPECT_EQ(list.EndTime(), 120);
    EXPECT_EQ(list.LastEventTime(), 0);

    // A hand-edited note-off goes; the length decides.
    list.Event(1)->Time = 7;
    on->Duration = 240;
    // Old note-offs are thrown away and new ones made from the start plus the duration, here 0 +
    // 240, so the time 7 set by hand is lost.
    list.NotesChanged();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Event(0), on);
    EXPECT_EQ(list.Event(1)->Time, 240);
    EXPECT_EQ(list.EndTime(), 240);
}

TEST(EventList, SameEventsIgnoresNoteOffsAndMarks)
{
    TEventList a, b;
    a.Add(Ev(144, 0, 60, 100, 120));
    a.Add(Ev(176, 10, 7, 1));
    b.Add(Ev(176, 10, 7, 1));
    b.Add(Ev(144, 0, 60, 100, 120));
    b.Add(Ev(128, 50, 60)); // a stray note-off
    b.Event(0)->Selected = 1;
    // The lists differ in the order of adding, the stray note-off and one mark. The comparison
    // changes its operands: afterwards each holds the note, the controller and one rebuilt
    // note-off.
    EXPECT_TRUE(a.SameEvents(b));
    EXPECT_EQ(a.Count(), 3); // note-offs rebuilt on both
    EXPECT_EQ(b.Count(), 3);
    // A different note length does count as a difference.
    b.Event(0)->Duration = 60;
    b.NotesChanged();
    EXPECT_FALSE(a.SameEvents(b));
}

TEST(EventList, AddRecordedEvent)
{
    TEventList list;
    AddRecordedEvent(list, Ev(128, 50, 60)); // no note-on yet: dropped
    EXPECT_EQ(list.Count(), 0);
    // While recording, the length is not known until the key is released, so the 999 passed in
    // gives way to a provisional 30.
    AddRecordedEvent(list, Ev(144, 100, 60, 90, 999));
    EXPECT_EQ(list.Event(0)->Duration, 30);
    AddRecordedEvent(list, Ev(176, 110, 7, 1, 5));
    // The note-off closes the note begun at 100, giving 160 - 100 = 60, and stays in the list. The
    // controller's duration of 5 was cleared when it was added.
    AddRecordedEvent(list, Ev(128, 160, 60));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Event(0)->Duration, 60);
    EXPECT_EQ(list.Event(1)->Duration, 0);
    EXPECT_EQ(list.Event(2)->Kind, 128);
}

// Views find the notes held into them from the longest note: it must follow every change,
// recorded note ends and deletions included, and count note-ons only.
TEST(EventList, LongestNoteFollowsTheEdits)
{
    TEventList list;
    EXPECT_EQ(list.LongestNote(), 0);
    list.BeginUpdate();
    list.Add(Ev(144, 0, 60, 90, 100));
    list.Add(Ev(176, 10, 7, 1, 5000)); // a controller's duration is no note length
    list.Add(Ev(144, 500, 62, 90, 300));
    list.EndUpdate();
    EXPECT_EQ(list.LongestNote(), 300);
    AddRecordedEvent(list, Ev(144, 1000, 64, 90));
    // Ends the note begun at 1000, which makes it 2000 ticks long.
    AddRecordedEvent(list, Ev(128, 3000, 64));
    EXPECT_EQ(list.LongestNote(), 2000);
    // Removing the longest note must bring the value back down to 300; keeping a running maximum
    // would not be enough.
    list.DeleteEventsInRange(1000, 1000);
    EXPECT_EQ(list.LongestNote(), 300);
    // Going from 96 to 192 doubles times and lengths alike: 300 becomes 600.
    list.ScaleTimes(96, 192);
    EXPECT_EQ(list.LongestNote(), 600);
    list.Clear();
    EXPECT_EQ(list.LongestNote(), 0);
}

TEST(EventList, EditOperations)
{
    TEventList list;
    list.BeginUpdate();
    for (int32_t t : {0, 100, 200, 300})
        list.Add(Ev(176, t, 7, t / 100));
    list.Add(Ev(176, 200, 10, 1));
    list.EndUpdate();
    // Both ends of the range are included: controller 7 goes at 100 and at 200. Left are 0, 200
    // and 300, which the shift below turns into 0, 250 and 350.
    list.DeleteLaneEvents(100, 200, 7, 176);
    EXPECT_EQ(list.Count(), 3); // controller 10 at 200 stays
    list.ShiftEventsAfter(100, 50);
    EXPECT_EQ(list.Event(1)->Time, 250);
    list.DeleteEventsInRange(250, 250);
    EXPECT_EQ(list.Count(), 2);
    list.ShiftEventsInRange(0, 0, -10, nullptr, nullptr); // would go negative: stays
    EXPECT_EQ(list.Event(0)->Time, 0);
    // A tick before the first event still gives index 0, so the result alone does not prove that
    // an event lies at or before the tick.
    EXPECT_EQ(list.IndexAtOrBefore(-7), 0);
    EXPECT_EQ(list.IndexAtOrBefore(349), 0);
    EXPECT_EQ(list.IndexAtOrBefore(350), 1);
    list.DeleteKind(176);
    EXPECT_EQ(list.Count(), 0);
}

TEST(EventChunks, EvtLAtTheWrongPositionConsumesNothing)
{
    TEventList source;
    source.Add(Ev(176, 1));
    TMemoryStream s;
    // Four foreign bytes ahead of the chunk, so that a load from position 0 meets the wrong tag.
    WriteInt32(s, 1234);
    source.SaveToStream(s);
    s.SetPosition(0);
    TEventList list;
    list.Add(Ev(176, 9));
    // The stream goes back to where it was, but the list is emptied all the same: the event added
    // above is gone.
    EXPECT_EQ(list.LoadFromStream(s), 0);
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(list.Count(), 0);
    s.SetPosition(4);
    EXPECT_EQ(list.LoadFromStream(s), s.Size() - 4);
    EXPECT_EQ(list.Count(), 1);
}

TEST(EventChunks, OldVersionsStoredOneBasedChannels)
{
    const struct {
        int32_t stored, read;
    } cases[] = {{0, 0}, {1, 0}, {5, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // A version 1 chunk made by hand: tag, 16-bit version, 32-bit count, then one event whose
        // fourth byte is the channel. A stored 5 is read as 4, while 0 stays 0 rather than
        // becoming -1.
        TMemoryStream s(ByteWriter().Tag("EvtS").I16(1).I32(1).U8(176).U8(7).U8(1).U8(uint8_t(c.stored)).I32(0).b);
        TEventList list;
        list.ReadEvents(s);
        ASSERT_EQ(list.Count(), 1);
        EXPECT_EQ(list.Event(0)->Channel, c.read);
    }
}

TEST(EventChunks, FilterWritesOnlyMatchingEvents)
{
    TEventList list;
    list.Add(Ev(176, 480, 7, 1));
    list.Add(Ev(192, 10, 0, 1));
    // Kind -1 matches every kind, and the upper time limit is included. A start of -1 switches the
    // time filter off: the last case counts the event at 10 although its upper limit is 5.
    const struct {
        int32_t kind, from, to, count;
    } cases[] = {{176, 0, 479, 0}, {176, 0, 480, 1}, {-1, -1, -1, 2}, {-1, 0, 100, 1}, {192, -1, 5, 1}};
    for (const auto& c : cases) {
        TMemoryStream s;
        list.WriteEventsChunk(s, c.kind, c.from, c.to);
        // The count follows the four-byte tag and the two-byte version.
        s.SetPosition(6);
        EXPECT_EQ(ReadInt32(s), c.count) << c.kind << " " << c.from << ".." << c.to;
    }
}

TEST(EventChunks, CutStreamKeepsWhatWasRead)
{
    TEventList source;
    for (int32_t t : {1, 2, 3})
        source.Add(Ev(176, t));
    TMemoryStream full;
    source.SaveToStream(full);
    std::vector<uint8_t> cut = full.Bytes();
    // Leaves the third event incomplete. The two whole ones are kept, and the load reports the
    // entire stream as consumed.
    cut.resize(cut.size() - 3);
    TMemoryStream s(cut);
    TEventList list;
    EXPECT_EQ(list.LoadFromStream(s), int64_t(cut.size()));
    EXPECT_EQ(list.Count(), 2);
}

TEST(EventList, QueriesOnEmptyOneEventAndOpenNoteLists)
{
    struct Case {
        const char* name;
        std::vector<TEventRecord*> events;
        bool empty;
        int32_t first, end, last;
        int32_t openKey, openTick, openTime; // -1: no open note-on found
    };
    const Case cases[] = {
        {"empty", {}, true, 0, 0, 0, 60, 1000, -1},
        {"one controller", {Ev(176, 40, 7, 100)}, false, 40, 40, 40, 60, 1000, -1},
        {"one note", {Ev(144, 10, 60, 100, 50)}, false, 10, 60, 10, 60, 10, 10},
        {"note before the tick only", {Ev(144, 10, 60, 100, 50)}, false, 10, 60, 10, 60, 9, -1},
        {"other key", {Ev(144, 10, 61, 100, 50)}, false, 10, 60, 10, 60, 100, -1},
        // The last note-on of the key at or before the tick wins; later ones are passed over.
        {"two notes of a key",
         {Ev(144, 0, 60, 100, 500), Ev(144, 100, 60, 100, 20), Ev(144, 300, 60, 100, 5)},
         false,
         0,
         500,
         300,
         60,
         200,
         100},
        // A note-off is no event for the last time; the end is the held note's end.
        {"open note", {Ev(144, 20, 64, 90, 0), Ev(128, 80, 64)}, false, 20, 80, 20, 64, 80, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEventList list;
        EXPECT_TRUE(IsListEmpty(&list));
        list.BeginUpdate();
        for (TEventRecord* e : c.events)
            list.Add(e);
        list.EndUpdate();
        EXPECT_EQ(IsListEmpty(&list), c.empty);
        EXPECT_EQ(list.FirstEventTime(), c.first);
        EXPECT_EQ(list.ComputeEndTime(), c.end);
        EXPECT_EQ(list.ComputeLastEventTime(), c.last);
        EXPECT_EQ(list.EndTime(), c.end);
        EXPECT_EQ(list.LastEventTime(), c.last);
        // The search goes by start time and key, not by length: for key 60 at tick 200 it returns
        // the note begun at 100, although that one ended at 120.
        TEventRecord* open = FindOpenNoteOn(list, c.openKey, c.openTick);
        EXPECT_EQ(open ? open->Time : -1, c.openTime);
        if (open) {
            EXPECT_EQ(open->Kind, 144);
        }
    }
    EXPECT_TRUE(IsListEmpty(nullptr));
}

TEST(EventList, SlotReplacementNotifiesAndFreeRecordListFreesAll)
{
    TEventList list;
    list.Add(Ev(176, 10, 7, 1));
    list.Add(Ev(176, 20, 7, 2));
    int notices = 0;
    list.OnChange = [&](TSequencerList*) { ++notices; };
    // Fetched before the slot is overwritten, because SetEventRecord leaves the replaced record to
    // the caller, who disposes of it below.
    TEventRecord* old = GetEventRecord(list, 1);
    SetEventRecord(list, 1, Ev(176, 900, 7, 3));
    EXPECT_EQ(GetEventRecord(list, 1)->Data2, 3);
    EXPECT_GT(notices, 0);
    EXPECT_EQ(list.EndTime(), 900);
    DisposeEventRecord(old);

    TList* records = new TList;
    records->Add(Ev(144, 0, 60));
    records->Add(Ev(128, 5, 60));
    // The call also sets the caller's pointer to null, which is why it can be repeated.
    FreeRecordList(records, true);
    EXPECT_EQ(records, nullptr);
    FreeRecordList(records, true); // a missing list is no fault
}

/*
 * Tests the growth, editing, notification and freeing rules of the pointer lists TFastList,
 * hui::TFastList, TQVList and TList. Two recording subclasses override Notify and log what the
 * base class reports, so the tests can compare the order of events as well as the contents. Most
 * items are addresses of static ints that the tests compare but never read through; only the
 * freeing test puts heap blocks in a list.
 */
#include "foundation/lists.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Not heap memory, so a list holding these addresses must never be passed to FreeListItems.
int a, b, c, d;

// Records notifications to show which operations notify.
class RecordingFastList : public TFastList {
public:
    void Notify(void* item, int32_t action) override { notified.push_back(item); }
    std::vector<void*> notified;
};

class RecordingList : public TQVList {
public:
    // Clears while the override is still in force. Once this body ends, events is destroyed and a
    // virtual call from the base destructor no longer reaches this class.
    ~RecordingList() override { Clear(); }
    void Notify(void* item, TListNotification action) override { events.emplace_back(item, action); }
    std::vector<std::pair<void*, TListNotification>> events;
};

template <typename L> std::vector<int32_t> Capacities(int steps)
{
    L list;
    std::vector<int32_t> caps;
    for (int i = 0; i < 147; ++i) {
        const int32_t before = list.Capacity();
        // The list types name their add method differently. The test is made at compile time, so
        // the branch for the missing method is never instantiated.
        if constexpr (requires { list.Append(nullptr); })
            list.Append(&a);
        else
            list.Add(&a);
        if (list.Capacity() != before) caps.push_back(list.Capacity());
    }
    return caps;
}

TEST(Lists, EveryListGrowsByTheSameRule)
{
    // Capacity grows by 4 up to 12, then by 16 up to 76, then by a quarter, rounded down: 76 + 19
    // = 95, 95 + 23 = 118, 118 + 29 = 147. The 147th item fills the last block exactly.
    const std::vector<int32_t> expected{4, 8, 12, 28, 44, 60, 76, 95, 118, 147};
    EXPECT_EQ(Capacities<TFastList>(147), expected);
    EXPECT_EQ(Capacities<hui::TFastList>(147), expected);
    EXPECT_EQ(Capacities<TQVList>(147), expected);
}

TEST(Lists, FastListAddNotifiesOnlyNonNilItems)
{
    RecordingFastList list;
    EXPECT_EQ(list.Add(nullptr), 0);
    EXPECT_EQ(list.Add(&a), 1);
    EXPECT_EQ(list.notified, std::vector<void*>{&a});
    list.Insert(0, &b);
    list.Delete(1);
    // Neither Insert nor Delete notifies. The insert pushed the null item to index 1, so deleting
    // that index leaves b before a.
    EXPECT_EQ(list.notified.size(), 1u);
    EXPECT_EQ(list.Get(0), &b);
    EXPECT_EQ(list.Get(1), &a);
}

TEST(Lists, FastListEditing)
{
    TFastList list;
    list.Add(&a);
    list.Add(nullptr);
    list.Add(&b);
    list.Add(nullptr);
    EXPECT_EQ(list.Remove(&c), -1);
    EXPECT_EQ(list.Count(), 4);
    // Pack drops the null items and keeps the order of the others, without giving back capacity.
    list.Pack();
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Capacity(), 4);
    EXPECT_EQ(list.Get(1), &b);
    EXPECT_EQ(list.Remove(&a), 0);
    EXPECT_EQ(list.Get(0), &b);

    list.SetCount(6); // capacity 4 -> 6, new slots nil
    EXPECT_EQ(list.Capacity(), 6);
    // Slots 1 to 3 lay within the old capacity and may still hold pointers from the edits above,
    // so growing the count has to clear them too.
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(list.Get(i), nullptr);
    list.SetCount(1);
    EXPECT_EQ(list.Get(0), &b);

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(list.Items(), nullptr);
}

class HookedList : public hui::TFastList {
public:
    void Initialize() override { initialized = true; }
    bool initialized = false;
};

TEST(Lists, RegistryListRunsItsHookAndFinds)
{
    // The flag's own initializer would reset it if the hook ran before HookedList was constructed,
    // so Create has to call Initialize on the finished object.
    auto list = hui::TFastList::Create<HookedList>();
    EXPECT_TRUE(list->initialized);
    list->Append(&a);
    list->Append(&b);
    EXPECT_EQ(list->Find(&b), 1);
    EXPECT_EQ(list->Find(&c), -1);
    list->Delete(0);
    EXPECT_EQ(list->Find(&b), 0);
}

TEST(Lists, AddUniqueReturnsTheExistingIndex)
{
    RecordingList list;
    for (int* p : {&a, &b, &c, &d})
        list.AddUnique(p);
    // Drops the four additions, so that whatever is logged next comes from the calls below.
    list.events.clear();
    EXPECT_EQ(list.AddUnique(&d), 3);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_TRUE(list.events.empty());
    int e;
    EXPECT_EQ(list.AddUnique(&e), 4);
    ASSERT_EQ(list.events.size(), 1u);
    EXPECT_EQ(list.events[0], std::make_pair(static_cast<void*>(&e), lnAdded));
    // The fifth item had raised the capacity from 4 to 8.
    list.TrimCapacity();
    EXPECT_EQ(list.Capacity(), 5);
}

TEST(Lists, LibraryListNotifiesDeletionsAndExtractions)
{
    RecordingList list;
    list.Add(&a);
    list.Add(&b);
    list.Add(&c);
    list.events.clear();
    EXPECT_EQ(list.Extract(&b), &b);
    list.Delete(0);
    list.Put(0, &d);
    // Extract reports lnExtracted, not lnDeleted. Put reports the replaced item as deleted before
    // the new one as added.
    const std::vector<std::pair<void*, TListNotification>> expected{
        {&b, lnExtracted}, {&a, lnDeleted}, {&c, lnDeleted}, {&d, lnAdded}};
    EXPECT_EQ(list.events, expected);
    list.Add(&a);
    list.Move(0, 1);
    EXPECT_EQ(list.Get(0), &a);
    list.Exchange(0, 1);
    EXPECT_EQ(list.First(), &d);
    EXPECT_EQ(list.Last(), &a);
}

TEST(Lists, FreeListItemsFreesAndEmpties)
{
    TList list;
    FreeListItems(list);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    for (int i = 0; i < 5; ++i)
        list.Add(std::malloc(16)); // a leak checker would catch a missed free
    // The blocks come from malloc, so the function has to release them with the matching free.
    FreeListItems(list);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 0);
    list.Add(&a);
    list.Add(&b);
    list.SetCapacity(10);
    TrimListCapacity(list);
    EXPECT_EQ(list.Capacity(), 2);
}

TEST(Lists, FreeItemsBackToFrontEmptiesEachSlotBeforeItsItemGoes)
{
    RecordingList list;
    list.Add(&a);
    list.Add(&b);
    list.Add(&c);
    list.events.clear();
    std::vector<int*> freed;
    fnd::FreeItemsBackToFront<int>(list, [&](int* item) {
        // The callback runs after the slot is cleared, so code reached while an item is freed can
        // no longer find it in the list.
        EXPECT_EQ(list.IndexOf(item), -1) << "still listed when freed";
        freed.push_back(item);
    });
    EXPECT_EQ(freed, (std::vector<int*>{&c, &b, &a}));
    const std::vector<std::pair<void*, TListNotification>> expected{{&c, lnDeleted}, {&b, lnDeleted}, {&a, lnDeleted}};
    EXPECT_EQ(list.events, expected);
    EXPECT_EQ(list.Count(), 3) << "the slots stay for the caller's clear";
}

} // namespace

#pragma once

// Pointer lists that many containers build on. None of them owns what its items point to:
// owning descendants free items in their Clear (TFastList) or Notify (TList family). C++
// does not dispatch virtual calls from a base destructor, so such a descendant also calls
// Clear in its own destructor.

#include <cstdint>
#include <memory>
#include <vector>

namespace fnd {

// Item storage and the growth rule shared by every list: from empty, capacities run
// 4, 8, 12, 28, 44, 60, 76, 95, 118, 147...
class PointerArray {
public:
    static int32_t GrowStep(int32_t capacity) { return capacity > 64 ? capacity / 4 : capacity > 8 ? 16 : 4; }

    void** Items() { return capacity_ ? slots_.data() : nullptr; }
    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    // No range test, as callers index hot loops.
    void* Get(int32_t index) const { return slots_[size_t(index)]; }
    void Put(int32_t index, void* item) { slots_[size_t(index)] = item; }
    int32_t IndexOf(const void* item) const;

    void SetCapacity(int32_t newCapacity);
    // Moves the tail down by one; no notification.
    void DeleteAt(int32_t index);
    void InsertAt(int32_t index, void* item);
    void Append(void* item);
    // Drops every nil item, last to first.
    void PackNils();
    // Larger: nil slots (capacity grows to fit). Smaller: items are dropped from the end.
    void SetCountRaw(int32_t newCount);

private:
    void GrowIfFull();

    std::vector<void*> slots_; // size() == capacity_
    int32_t count_ = 0;
    int32_t capacity_ = 0;
};

} // namespace fnd

// The plain list: a growable pointer array with virtual grow, notify and clear.
class TFastList {
public:
    TFastList() = default;
    virtual ~TFastList() { TFastList::Clear(); }
    TFastList(const TFastList&) = delete;
    TFastList& operator=(const TFastList&) = delete;

    // Notifies (action 0) when the item is not nil.
    int32_t Add(void* item);
    void Insert(int32_t index, void* item);
    void Delete(int32_t index) { a_.DeleteAt(index); }
    int32_t Remove(void* item);
    int32_t IndexOf(const void* item) const { return a_.IndexOf(item); }
    void* Get(int32_t index) const { return a_.Get(index); }
    void Put(int32_t index, void* item) { a_.Put(index, item); }
    void Pack() { a_.PackNils(); }
    void SetCapacity(int32_t newCapacity) { a_.SetCapacity(newCapacity); }
    void SetCount(int32_t newCount) { a_.SetCountRaw(newCount); }

    void** Items() { return a_.Items(); }
    int32_t Count() const { return a_.Count(); }
    int32_t Capacity() const { return a_.Capacity(); }

    virtual void Clear();
    virtual void Grow() { SetCapacity(Capacity() + fnd::PointerArray::GrowStep(Capacity())); }
    virtual void Notify(void* item, int32_t action) {}

private:
    fnd::PointerArray a_;
};

// Root of the control registry's objects: a hook run after construction.
class THUIObject {
public:
    virtual ~THUIObject() = default;
    virtual void Initialize() {}
};

namespace hui {

// The registry list: the same storage and growth, no virtual call on append.
class TFastList : public THUIObject {
public:
    // Runs the Initialize hook once the object is complete.
    template <typename T, typename... Args> static std::unique_ptr<T> Create(Args&&... args)
    {
        auto list = std::make_unique<T>(std::forward<Args>(args)...);
        list->Initialize();
        return list;
    }
    TFastList() = default;
    ~TFastList() override { TFastList::ClearList(); }
    TFastList(const TFastList&) = delete;
    TFastList& operator=(const TFastList&) = delete;

    void Append(void* item) { a_.Append(item); }
    int32_t Find(const void* item) const { return a_.IndexOf(item); }
    void Delete(int32_t index) { a_.DeleteAt(index); }
    void* Get(int32_t index) const { return a_.Get(index); }
    void Put(int32_t index, void* item) { a_.Put(index, item); }
    void SetCapacity(int32_t newCapacity) { a_.SetCapacity(newCapacity); }
    void SetCount(int32_t newCount) { a_.SetCountRaw(newCount); }
    void** Items() { return a_.Items(); }
    int32_t Count() const { return a_.Count(); }
    int32_t Capacity() const { return a_.Capacity(); }

    virtual void ClearList()
    {
        a_.SetCountRaw(0);
        a_.SetCapacity(0);
    }

private:
    fnd::PointerArray a_;
};

} // namespace hui

// The class library's pointer list: notifies descendants of added, extracted and deleted
// items.
enum TListNotification : uint8_t { lnAdded, lnExtracted, lnDeleted };

class TList {
public:
    TList() = default;
    virtual ~TList() { TList::Clear(); }
    TList(const TList&) = delete;
    TList& operator=(const TList&) = delete;

    int32_t Add(void* item);
    void Insert(int32_t index, void* item);
    void Delete(int32_t index);
    int32_t Remove(void* item);
    // Removes the item without it being deleted (lnExtracted); nil when absent.
    void* Extract(void* item);
    int32_t IndexOf(const void* item) const { return a_.IndexOf(item); }
    void* Get(int32_t index) const { return a_.Get(index); }
    void* operator[](int32_t index) const { return a_.Get(index); }
    // The old item is deleted, the new one added.
    void Put(int32_t index, void* item);
    void* First() const { return a_.Get(0); }
    void* Last() const { return a_.Get(a_.Count() - 1); }
    void Exchange(int32_t a, int32_t b);
    void Move(int32_t from, int32_t to);
    void Pack() { a_.PackNils(); }
    void SetCount(int32_t newCount);
    void SetCapacity(int32_t newCapacity) { a_.SetCapacity(newCapacity); }

    void** Items() { return a_.Items(); }
    int32_t Count() const { return a_.Count(); }
    int32_t Capacity() const { return a_.Capacity(); }

    virtual void Clear();
    virtual void Grow() { SetCapacity(Capacity() + fnd::PointerArray::GrowStep(Capacity())); }
    virtual void Notify(void* item, TListNotification action) {}

private:
    fnd::PointerArray a_;
};

namespace fnd {
// Frees the items back to front, each slot emptied before its item goes, so that no
// notification sees a freed item; the caller clears the list afterwards.
template <class Item, class Free> void FreeItemsBackToFront(TList& list, Free free)
{
    for (int32_t i = list.Count() - 1; i >= 0; --i) {
        auto* item = static_cast<Item*>(list.Get(i));
        list.Put(i, nullptr);
        free(item);
    }
}
} // namespace fnd

class TCustomQVList : public TList {
public:
    virtual void TrimCapacity() { SetCapacity(Count()); }
    // The index of the item's first occurrence, or where it was added.
    virtual int32_t AddUnique(void* item);
};

class TQVList : public TCustomQVList {};

// Kept for its callers: part of the list operations.
void TrimListCapacity(TList& list);
// Frees the list object; nil is accepted.
template <typename L> void FreeList(std::unique_ptr<L>& list) { list.reset(); }
// The items must be blocks from malloc: each is freed and the list is left empty.
// Kept for its callers: part of the list operations.
void FreeListItems(TList& list);

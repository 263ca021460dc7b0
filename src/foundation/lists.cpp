/*
 * Keeps raw pointers in one shared storage class and layers two list classes on it that differ in
 * when they call Notify. The storage only moves pointers and counts. TFastList reports non-nil
 * items given to Add, while TList also reports inserts, replacements, extractions and deletions.
 * Both call their virtual Grow before the storage would grow by itself, so a descendant can choose
 * the step.
 */
#include "foundation/lists.h"

#include <cstdlib>
#include <cstring>

namespace fnd {

int32_t PointerArray::IndexOf(const void* item) const
{
    for (int32_t i = 0; i < count_; ++i)
        if (slots_[size_t(i)] == item) return i;
    return -1;
}

void PointerArray::SetCapacity(int32_t newCapacity)
{
    if (newCapacity == capacity_) return;
    slots_.resize(size_t(newCapacity), nullptr);
    if (newCapacity == 0) slots_.shrink_to_fit();
    capacity_ = newCapacity;
    // A capacity below the count drops the items past it, without a notification.
    if (count_ > capacity_) count_ = capacity_;
}

void PointerArray::DeleteAt(int32_t index)
{
    // With the count lowered first, count_ - index is the number of items behind the removed one:
    // deleting index 1 of 5 moves 3 pointers.
    --count_;
    if (index < count_)
        std::memmove(&slots_[size_t(index)], &slots_[size_t(index) + 1], size_t(count_ - index) * sizeof(void*));
}

void PointerArray::GrowIfFull()
{
    if (count_ == capacity_) SetCapacity(capacity_ + GrowStep(capacity_));
}

void PointerArray::InsertAt(int32_t index, void* item)
{
    GrowIfFull();
    if (index < count_)
        std::memmove(&slots_[size_t(index) + 1], &slots_[size_t(index)], size_t(count_ - index) * sizeof(void*));
    slots_[size_t(index)] = item;
    ++count_;
}

void PointerArray::Append(void* item)
{
    GrowIfFull();
    slots_[size_t(count_++)] = item;
}

void PointerArray::PackNils()
{
    // Going backwards, a deletion only shifts slots already tested, so no nil is skipped.
    for (int32_t i = count_ - 1; i >= 0; --i)
        if (!slots_[size_t(i)]) DeleteAt(i);
}

void PointerArray::SetCountRaw(int32_t newCount)
{
    if (newCount > capacity_) SetCapacity(newCount);
    // DeleteAt leaves old pointers beyond the count, so slots that come back into use must be
    // cleared here.
    for (int32_t i = count_; i < newCount; ++i)
        slots_[size_t(i)] = nullptr;
    count_ = newCount;
}

} // namespace fnd

// ---- TFastList ----

int32_t TFastList::Add(void* item)
{
    if (Count() == Capacity()) Grow();
    const int32_t index = Count();
    a_.Append(item);
    if (item) Notify(item, 0);
    return index;
}

void TFastList::Insert(int32_t index, void* item)
{
    if (Count() == Capacity()) Grow();
    a_.InsertAt(index, item);
}

int32_t TFastList::Remove(void* item)
{
    const int32_t index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
}

void TFastList::Clear()
{
    SetCount(0);
    SetCapacity(0);
}

// ---- TList ----

int32_t TList::Add(void* item)
{
    if (Count() == Capacity()) Grow();
    const int32_t index = Count();
    a_.Append(item);
    if (item) Notify(item, lnAdded);
    return index;
}

void TList::Insert(int32_t index, void* item)
{
    if (Count() == Capacity()) Grow();
    a_.InsertAt(index, item);
    if (item) Notify(item, lnAdded);
}

void TList::Delete(int32_t index)
{
    void* item = a_.Get(index);
    // A handler finds the list already without the item.
    a_.DeleteAt(index);
    if (item) Notify(item, lnDeleted);
}

int32_t TList::Remove(void* item)
{
    const int32_t index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
}

void* TList::Extract(void* item)
{
    const int32_t index = IndexOf(item);
    if (index < 0) return nullptr;
    a_.DeleteAt(index);
    Notify(item, lnExtracted);
    return item;
}

void TList::Put(int32_t index, void* item)
{
    void* old = a_.Get(index);
    a_.Put(index, item);
    if (old) Notify(old, lnDeleted);
    if (item) Notify(item, lnAdded);
}

void TList::Exchange(int32_t a, int32_t b)
{
    void* t = a_.Get(a);
    a_.Put(a, a_.Get(b));
    a_.Put(b, t);
}

void TList::Move(int32_t from, int32_t to)
{
    if (from == to) return;
    void* item = a_.Get(from);
    a_.DeleteAt(from);
    // The target is a position in the list after the removal: moving 0 to 2 in A, B, C gives B, C,
    // A. The removal has freed a slot, so this never grows the storage.
    a_.InsertAt(to, item);
}

void TList::SetCount(int32_t newCount)
{
    if (newCount < Count()) {
        // Deleting from the end shifts no other item and sends lnDeleted for each non-nil one,
        // which the storage's own shrink would not do.
        for (int32_t i = Count() - 1; i >= newCount; --i)
            Delete(i);
        return;
    }
    a_.SetCountRaw(newCount);
}

void TList::Clear()
{
    SetCount(0);
    SetCapacity(0);
}

int32_t TCustomQVList::AddUnique(void* item)
{
    const int32_t index = IndexOf(item);
    return index >= 0 ? index : Add(item);
}

void TrimListCapacity(TList& list) { list.SetCapacity(list.Count()); }

void FreeListItems(TList& list)
{
    for (int32_t n = list.Count(); n > 0; --n) {
        std::free(list.Get(0));
        list.Delete(0);
    }
    list.SetCapacity(0);
    list.Pack();
}

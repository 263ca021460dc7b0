/*
 * Holds the registered kit controls in address-hashed buckets behind one recursive lock, and lets
 * a look change reach them through ForEach. A bucket is created on its first add, and an entry
 * keeps its index for as long as it stays, so a callback may add or remove controls while the walk
 * goes on.
 */
#include "widgets/ui/control_registry.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include "widgets/ui/kit_control.h"

TQGlobalControls& TQGlobalControls::Instance()
{
    static TQGlobalControls registry;
    return registry;
}

int32_t TQGlobalControls::BucketOf(const KitControl* control)
{
    return int32_t(reinterpret_cast<uintptr_t>(control) % uintptr_t(kBucketCount));
}

void TQGlobalControls::AddControl(KitControl* control)
{
    std::lock_guard lock(lock_);
    auto& bucket = buckets_[BucketOf(control)];
    if (!bucket) bucket = hui::TFastList::Create<TQGList>();
    // Holes is only a hint: it stays set after a hole is filled, since more may remain, and the
    // first search that finds none appends and clears it.
    if (bucket->Holes) {
        const int32_t hole = bucket->Find(nullptr);
        if (hole >= 0) {
            bucket->Put(hole, control);
            return;
        }
    }
    bucket->Append(control);
    bucket->Holes = false;
}

void TQGlobalControls::RemoveControl(KitControl* control)
{
    std::lock_guard lock(lock_);
    auto& bucket = buckets_[BucketOf(control)];
    if (!bucket || !control) return;
    const int32_t index = bucket->Find(control);
    if (index < 0) return;
    bucket->Put(index, nullptr);
    bucket->Holes = true;
}

void TQGlobalControls::Clear()
{
    std::lock_guard lock(lock_);
    for (auto& bucket : buckets_)
        bucket.reset();
}

const TQGList* TQGlobalControls::Bucket(int32_t index) const
{
    std::lock_guard lock(lock_);
    return index >= 0 && index < kSlots ? buckets_[index].get() : nullptr;
}

void RefreshQuickControls()
{
    TQGlobalControls::Instance().ForEach([](KitControl& c) { c.RefreshLook(); });
    for (QWidget* w : QApplication::allWidgets())
        w->update();
}

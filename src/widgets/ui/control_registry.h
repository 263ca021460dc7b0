#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "foundation/lists.h"

class KitControl;

// One bucket of the registry. It never shrinks: a removed control leaves a nil entry that
// the next add of that bucket reuses.
class TQGList : public hui::TFastList {
public:
    KitControl* Control(int32_t index) const { return static_cast<KitControl*>(Get(index)); }
    bool Holes = false;
};

// Every live kit control and kit form that follows the kit look, hashed by address.
class TQGlobalControls {
public:
    static constexpr int32_t kSlots = 304;
    static constexpr int32_t kBucketCount = 303;

    static TQGlobalControls& Instance();

    void AddControl(KitControl* control);
    // Removing a control that is not registered does nothing.
    void RemoveControl(KitControl* control);
    void Clear();

    static int32_t BucketOf(const KitControl* control);
    // Test seam: the bucket list, or nullptr while the slot is empty.
    const TQGList* Bucket(int32_t index) const;

    // Calls fn for each registered control under the registry's lock; fn may add or remove.
    template <typename Fn> void ForEach(Fn&& fn)
    {
        std::lock_guard lock(lock_);
        for (int32_t b = 0; b < kBucketCount; ++b)
            for (int32_t i = 0; buckets_[b] && i < buckets_[b]->Count(); ++i)
                if (KitControl* c = buckets_[b]->Control(i)) fn(*c);
    }

private:
    std::array<std::unique_ptr<TQGList>, kSlots> buckets_;
    mutable std::recursive_mutex lock_;
};

// Re-dresses every registered control that follows the kit look, then repaints every
// window so that controls outside the kit pick up the new look too.
void RefreshQuickControls();

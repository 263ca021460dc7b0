#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class KitControl;

// One bucket of the registry. It never shrinks: a removed control leaves a nil entry that
// the next add of that bucket reuses.
struct TQGList {
    std::vector<KitControl*> Items;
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
    // The bucket list, or nullptr while the slot is empty.
    const TQGList* Bucket(int32_t index) const;

    // Calls fn for each registered control under the registry's lock; fn may add or remove.
    template <typename Fn> void ForEach(Fn&& fn)
    {
        std::lock_guard lock(lock_);
        for (int32_t b = 0; b < kBucketCount; ++b)
            for (size_t i = 0; buckets_[b] && i < buckets_[b]->Items.size(); ++i)
                if (KitControl* c = buckets_[b]->Items[i]) fn(*c);
    }

private:
    std::array<std::unique_ptr<TQGList>, kSlots> buckets_;
    mutable std::recursive_mutex lock_;
};

// Re-dresses every registered control that follows the kit look, then repaints every
// window so that controls outside the kit pick up the new look too.
void RefreshQuickControls();

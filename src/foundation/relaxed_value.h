#pragma once

// A plain value the window thread sets while the audio thread reads it (or the other way):
// each read and write is one relaxed atomic access, so neither sees a torn value, and code
// keeps using it as the plain field it was.

#include <atomic>

template <class T>
class TRelaxedValue {
public:
    static_assert(std::atomic<T>::is_always_lock_free);
    constexpr TRelaxedValue(T Value = T()) : value_(Value) {}
    TRelaxedValue(const TRelaxedValue& Other) : value_(Other.Get()) {}
    TRelaxedValue& operator=(const TRelaxedValue& Other)
    {
        Set(Other.Get());
        return *this;
    }
    TRelaxedValue& operator=(T Value)
    {
        Set(Value);
        return *this;
    }
    operator T() const { return Get(); }
    T Get() const { return value_.load(std::memory_order_relaxed); }
    void Set(T Value) { value_.store(Value, std::memory_order_relaxed); }

private:
    std::atomic<T> value_;
};

#pragma once

// Watches how long the rack takes to render: renders that keep taking more than a share of
// the time they cover arm the guard, and an armed window with too many of them fires its
// overload event, on which the rack resets its cards.

#include <atomic>
#include <cstdint>
#include <functional>

#include "foundation/relaxed_value.h"

namespace rack {
// A monotonic tick counter; tests give exact counts.
using TickSource = int64_t (*)();
// Nanoseconds of the steady clock.
int64_t SteadyTicks();
inline constexpr double kSteadyTicksPerMs = 1e6;
} // namespace rack

class TCPUGuard {
public:
    explicit TCPUGuard(rack::TickSource Source = &rack::SteadyTicks, double TicksPerMs = rack::kSteadyTicksPerMs);

    void Start() { StartCount = Ticks(); }
    void Stop();
    // Audio thread, or before the guard measures.
    void Reset();
    // Any thread: the next Stop resets first, so the counts keep a single writer.
    void RequestReset() { ResetPending.store(true, std::memory_order_relaxed); }
    void Arm();

    void SetWindowLength(int32_t N) { WindowLength = N <= 0 ? 1 : N; }
    void SetRatioThreshold(float Value) { RatioThreshold = Value < 0.01f ? 0.01f : Value; }
    void SetPercent(int32_t Value);
    void SetSuspended(bool Value) { Suspended = Value; }
    void SetEnabled(bool Value) { Enabled = Value; }
    void SetArmingCount(int32_t N) { ArmingCount = N <= 0 ? 1 : N; }
    void SetRenderSpan(int32_t Ms) { RenderSpan = Ms <= 0 ? 1 : Ms; }

    // Runs on the audio thread inside the rack lock.
    std::function<void(TCPUGuard&)> OnOverload;

    int64_t StartCount = 0;
    float Ratio = 0;
    // The options set these on the window thread while the block reads them.
    TRelaxedValue<int32_t> WindowLength = 100;
    TRelaxedValue<float> RatioThreshold = 0.5f;
    // The status line reads the load and whether the guard is armed while the block sets them.
    TRelaxedValue<bool> Armed = false;
    TRelaxedValue<int32_t> Percent = 80;
    uint32_t OverloadedCount = 1;
    uint32_t NormalCount = 15;
    TRelaxedValue<float> Load = 0;
    TRelaxedValue<bool> Suspended = false;
    TRelaxedValue<bool> Enabled = true;
    TRelaxedValue<int32_t> ArmingCount = 4;
    TRelaxedValue<int32_t> RenderSpan = 1;
    int32_t MeasuredCount = 0;
    TRelaxedValue<double> ThresholdTicksPerMs = 1.0;
    std::atomic<bool> ResetPending{false};

private:
    int64_t Ticks() const { return Source_(); }
    rack::TickSource Source_;
    double TicksPerMs_;
};

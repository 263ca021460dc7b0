/*
 * Times a render between Start and Stop and judges it in two stages: overloads in a row arm the
 * guard, then a window of renders is counted and its ratio decides whether OnOverload fires.
 * Either way the window ends in Reset, which disarms the guard.
 */
#include "rack/cpu_guard.h"

#include <chrono>

#include "foundation/hot_code.h"

TLV_HOT int64_t rack::SteadyTicks()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TCPUGuard::TCPUGuard(rack::TickSource Source, double TicksPerMs) : Source_(Source), TicksPerMs_(TicksPerMs)
{
    SetPercent(Percent);
}

void TCPUGuard::SetPercent(int32_t Value)
{
    Percent = Value;
    const double threshold = double(Value) / 100.0 * TicksPerMs_;
    ThresholdTicksPerMs = threshold == 0 ? 1.0 : threshold;
}

void TCPUGuard::Reset()
{
    OverloadedCount = 1;
    NormalCount = 15;
    Armed = false;
    MeasuredCount = 0;
}

void TCPUGuard::Arm()
{
    OverloadedCount = 1;
    NormalCount = 1;
    Armed = true;
    MeasuredCount = 0;
}

TLV_HOT void TCPUGuard::Stop()
{
    const int64_t elapsed = Ticks() - StartCount;
    if (ResetPending.load(std::memory_order_relaxed) && ResetPending.exchange(false, std::memory_order_relaxed)) Reset();
    Load = float(double(elapsed) / TicksPerMs_ * 100.0);
    const bool overloaded = double(elapsed) > double(RenderSpan) * ThresholdTicksPerMs;
    if (!Armed) {
        if (overloaded) {
            // The count starts at 1 and a normal render puts it back there, so with ArmingCount 4
            // the fourth overload in a row makes 5 and arms.
            if (++OverloadedCount > uint32_t(ArmingCount)) Arm();
        } else {
            ++NormalCount;
            OverloadedCount = 1;
        }
        return;
    }
    if (overloaded)
        ++OverloadedCount;
    else
        ++NormalCount;
    if (++MeasuredCount <= WindowLength) return;
    // This is overloaded over normal renders, not over all of them: 0.5 means one to two. Arm
    // starts NormalCount at 1, so the divisor is not zero.
    Ratio = float(OverloadedCount) / float(NormalCount);
    if (Ratio >= RatioThreshold && Enabled && !Suspended && OnOverload) OnOverload(*this);
    Reset();
}

/*
 * Calls an owner's function at a steady interval from a thread of its own. Activation checks the
 * settings, resets the counts and starts the thread; stopping sets a flag under the lock, wakes
 * the thread and joins it. Stopping from inside the owner's function would make the thread join
 * itself, so it must come from another thread.
 */
#include "soundengine/mm_timer.h"

#include <chrono>

#include "platform/user_interface.h"

uint32_t timeGetTime()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TMMTimer::TMMTimer() = default;

TMMTimer::~TMMTimer() { Stop(); }

void TMMTimer::SetActive(bool On)
{
    if (On == FActive) return;
    if (!On) {
        Stop();
        FActive = false;
    } else {
        FActive = BeginTimer();
    }
}

void TMMTimer::SetDelay(uint32_t Ms)
{
    const uint8_t v = uint8_t(Ms);
    if (v == FPeriod) return;
    // Run reads the period once at its start, so an active timer is restarted, which also resets
    // its total. A delay of 256 is stored as 0, which BeginTimer refuses.
    FPeriod = v;
    if (FActive) {
        SetActive(false);
        SetActive(true);
    }
}

void TMMTimer::SetResolution(uint32_t Ms)
{
    const uint8_t v = uint8_t(Ms);
    if (v == FResolution) return;
    FResolution = v;
    if (FActive) {
        SetActive(false);
        SetActive(true);
    }
}

bool TMMTimer::BeginTimer()
{
    FLastTime = 0;
    FTotal = 0;
    FTicked = false;
    // The system timer refuses a resolution of 0 and a period of 0.
    if (FResolution == 0) {
        ShowErrorMessage("The midi timer on this system does not support the resolution you have selected ...");
        return false;
    }
    if (FPeriod == 0) {
        ShowErrorMessage("The midi timer cannot be created ! Try adjusting the midi timer settings in audio/midi "
                         "setup ...");
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(FWakeLock);
        FStopRequested = false;
    }
    FThread = std::thread([this] { Run(); });
    return true;
}

void TMMTimer::Stop()
{
    if (!FThread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(FWakeLock);
        FStopRequested = true;
    }
    FWake.notify_all();
    FThread.join();
}

void TMMTimer::Run()
{
    using clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(FPeriod);
    auto deadline = clock::now() + period;
    std::unique_lock<std::mutex> lock(FWakeLock);
    for (;;) {
        if (FWake.wait_until(lock, deadline, [this] { return FStopRequested; })) return;
        // Released during the tick so that Stop can set its flag meanwhile; its join then waits
        // for the tick to end.
        lock.unlock();
        Tick();
        lock.lock();
        deadline += period;
        // After a stall, start counting from now rather than firing a burst of late ticks.
        const auto now = clock::now();
        // With a period of 5 and a deadline of 100, a tick ending at 102 leads to 105, but one
        // ending at 112 leads to 117.
        if (deadline < now) deadline = now + period;
    }
}

void TMMTimer::Tick()
{
    FThisTime = timeGetTime();
    // The first tick reports 0. Unsigned subtraction survives the wrap: from 4294967290 to 10
    // gives 16.
    FElapsed = FTicked ? FThisTime - FLastTime : 0;
    FTicked = true;
    FLastTime = FThisTime;
    FTotal += FElapsed;
    TMMTimerTick tick{FElapsed, FTotal};
    if (OwnerProc) OwnerProc(OwnerData, &tick);
}

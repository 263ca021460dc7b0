#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "soundengine/sound_engine_types.h"

// A periodic timer on its own thread, ticking on absolute monotonic deadlines. Each tick
// reports the milliseconds since the previous tick and since the start.
class TMMTimer {
public:
    using TOwnerProc = void (*)(void* Data, TMMTimerTick* Tick);

    TMMTimer();
    virtual ~TMMTimer();
    TMMTimer(const TMMTimer&) = delete;
    TMMTimer& operator=(const TMMTimer&) = delete;

    // GUI thread. Only the low 8 bits of a setting count.
    void SetActive(bool On);
    void SetDelay(uint32_t Ms);
    void SetResolution(uint32_t Ms);
    bool Active() const { return FActive; }
    uint8_t Period() const { return FPeriod; }
    uint8_t Resolution() const { return FResolution; }

    // Set by the owner before the timer is activated.
    TOwnerProc OwnerProc = nullptr;
    void* OwnerData = nullptr;

private:
    bool BeginTimer();
    void Stop();
    void Run();
    void Tick();

    uint32_t FElapsed = 0;
    uint32_t FLastTime = 0;
    uint32_t FThisTime = 0;
    uint32_t FTotal = 0;
    bool FTicked = false;
    uint8_t FResolution = 3;
    uint8_t FPeriod = 5;
    bool FActive = false;

    std::thread FThread;
    std::mutex FWakeLock;
    std::condition_variable FWake;
    bool FStopRequested = false;
};

// Milliseconds of the monotonic clock, wrapping like a 32-bit tick count.
uint32_t timeGetTime();

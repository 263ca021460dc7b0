#pragma once

// The sound engine's side of a live rack: it takes the audio source the rack registers and
// calls it as the engine's render thread does, one rack block at a time.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "rack/synth.h"
#include "soundengine/sound_engine_types.h"

namespace rack_test {

class LiveEngine {
public:
    explicit LiveEngine(TSynth& Rack) : rack_(Rack)
    {
        Current() = {};
        held_ = 0;
        holds_ = 0;
        rack_.EngineClient = &client_;
        rack_.RegisterAudioCallback();
    }
    ~LiveEngine()
    {
        rack_.UnregisterAudioCallback();
        rack_.EngineClient = nullptr;
    }
    LiveEngine(const LiveEngine&) = delete;
    LiveEngine& operator=(const LiveEngine&) = delete;

    bool Attached() const { return Current().Proc != nullptr; }
    // The client is held off now (the real engine then skips its blocks), and how often it was.
    static bool Held() { return held_.load() > 0; }
    static int Holds() { return holds_.load(); }
    // One engine block into Block, which holds one rack block of floats.
    void Render(std::vector<float>& Block)
    {
        TSPAudioBlockRequest request{Block.data(), int32_t(Block.size()), 1, nullptr};
        TSPCallbackArg arg{Current().UserData, &request};
        Current().Proc(&arg);
    }
    std::vector<float> NewBlock() const { return std::vector<float>(size_t(rack_.Info->StereoMsSamples), 0.0f); }
    // The peak of Count blocks rendered on this thread into Block.
    float Peak(std::vector<float>& Block, int Count)
    {
        float peak = 0;
        for (int b = 0; b < Count; ++b) {
            Render(Block);
            for (float v : Block)
                peak = std::max(peak, std::abs(v));
        }
        return peak;
    }

private:
    struct Source {
        TSPCallbackProc Proc = nullptr;
        void* UserData = nullptr;
    };
    // One engine per test process at a time, as the program has.
    static Source& Current()
    {
        static Source source;
        return source;
    }
    static int32_t Request(TSoundEngineMessage* M)
    {
        if (M->Code == SE_ADDAUDIOSOURCE) {
            Current() = {reinterpret_cast<TSPCallbackProc>(M->Value1), M->UserData};
            return 3;
        }
        if (M->Code == SE_REMOVEAUDIOSOURCE) Current() = {};
        if (M->Code == SE_DISABLECLIENT) {
            ++held_;
            ++holds_;
        }
        if (M->Code == SE_ENABLECLIENT) --held_;
        return 0;
    }
    static inline std::atomic<int> held_{0}, holds_{0};
    TSynth& rack_;
    TSoundEngineClient client_{1, nullptr, nullptr, &LiveEngine::Request, nullptr};
};

// A thread of its own that runs the caller's jobs one at a time, as the engine's render thread
// runs blocks: what a card does only on the window thread is not done there.
class AudioThread {
public:
    AudioThread() : thread_([this] { Loop(); }) {}
    ~AudioThread()
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    void Run(const std::function<void()>& Job)
    {
        std::unique_lock lock(mutex_);
        job_ = &Job;
        wake_.notify_all();
        wake_.wait(lock, [this] { return job_ == nullptr; });
    }

private:
    void Loop()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stop_ || job_ != nullptr; });
            if (stop_) return;
            const std::function<void()>* job = job_;
            lock.unlock();
            (*job)();
            lock.lock();
            job_ = nullptr;
            wake_.notify_all();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    const std::function<void()>* job_ = nullptr;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace rack_test

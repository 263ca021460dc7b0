#pragma once

// Timing of a few sides that do the same block (a card and its peer), for a share of a
// percent or two on a shared machine: the thread stays on one core, the sides alternate in short
// bursts in a turning order, each burst timed once its side's data is back in the caches, each
// round keeps every side's fastest burst (a burst an interrupt or another thread cut into is
// slower, never faster), and the rounds' shares give a median with its spread. Instructions per block, counted apart, say the same without the noise.

#include <linux/perf_event.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench_timing {

// Keeps the calling thread on the core it runs on, so that every side meets the same core, its
// caches and its neighbours; the old mask back at the end.
class OneCore {
public:
    OneCore()
    {
        pinned_ = sched_getaffinity(0, sizeof(old_), &old_) == 0;
        const int cpu = sched_getcpu();
        if (!pinned_ || cpu < 0) {
            pinned_ = false;
            return;
        }
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        pinned_ = sched_setaffinity(0, sizeof(one), &one) == 0;
    }
    ~OneCore()
    {
        if (pinned_) sched_setaffinity(0, sizeof(old_), &old_);
    }
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;

private:
    cpu_set_t old_{};
    bool pinned_ = false;
};

// User-space instructions retired by this thread; -1 where the kernel lends no counter.
class Instructions {
public:
    Instructions()
    {
        perf_event_attr a{};
        a.type = PERF_TYPE_HARDWARE;
        a.size = sizeof(a);
        a.config = PERF_COUNT_HW_INSTRUCTIONS;
        a.exclude_kernel = 1;
        a.exclude_hv = 1;
        fd_ = int(syscall(SYS_perf_event_open, &a, 0, -1, -1, 0));
    }
    ~Instructions()
    {
        if (fd_ >= 0) close(fd_);
    }
    Instructions(const Instructions&) = delete;
    Instructions& operator=(const Instructions&) = delete;
    int64_t Read() const
    {
        uint64_t v = 0;
        return fd_ >= 0 && read(fd_, &v, sizeof(v)) == sizeof(v) ? int64_t(v) : -1;
    }

private:
    int fd_ = -1;
};

using Block = std::function<void()>;
// Blocks each burst runs before it is timed.
inline constexpr int kWarmBlocks = 2;

// Instructions per block of each side over Blocks blocks; -1 each without a counter.
inline std::vector<double> InstructionsPerBlock(const std::vector<Block>& Sides, int Blocks)
{
    Instructions counter;
    std::vector<double> per;
    for (const Block& side : Sides) {
        const int64_t a = counter.Read();
        for (int k = 0; k < Blocks; ++k)
            side();
        const int64_t b = counter.Read();
        per.push_back(a < 0 || b < 0 ? -1.0 : double(b - a) / Blocks);
    }
    return per;
}

// Runs Side until Ready says so or Limit has passed: for a state the sides reach only after some
// time of running, such as a timing chain's counter rate.
inline void RunUntil(const Block& Side, const std::function<bool()>& Ready, std::chrono::milliseconds Limit)
{
    const auto until = std::chrono::steady_clock::now() + Limit;
    while (!Ready() && std::chrono::steady_clock::now() < until)
        Side();
}

// Each round's fastest burst of every side, in seconds per block.
inline std::vector<std::vector<double>> FastestBursts(const std::vector<Block>& Sides, int Rounds,
                                                      int BurstsPerRound, int BlocksPerBurst)
{
    using Clock = std::chrono::steady_clock;
    const size_t n = Sides.size();
    std::vector<std::vector<double>> rounds;
    rounds.reserve(size_t(Rounds));
    size_t turn = 0;
    for (int r = 0; r < Rounds; ++r) {
        std::vector<double> best(n, 1e30);
        for (int b = 0; b < BurstsPerRound; ++b, turn = (turn + 1) % n)
            for (size_t k = 0; k < n; ++k) {
                const size_t s = (turn + k) % n;
                // Untimed: the blocks that bring the side's data back after the others ran; a
                // session runs the rack alone, its data in the caches.
                for (int i = 0; i < kWarmBlocks; ++i)
                    Sides[s]();
                const auto t0 = Clock::now();
                for (int i = 0; i < BlocksPerBurst; ++i)
                    Sides[s]();
                const double t = std::chrono::duration<double>(Clock::now() - t0).count();
                best[s] = std::min(best[s], t / BlocksPerBurst);
            }
        rounds.push_back(std::move(best));
    }
    return rounds;
}

// The rates whose millisecond blocks run from 32 to 128 frames, the studio's three among them.
inline void BlockRates(benchmark::internal::Benchmark* B)
{
    for (const int64_t rate : {32000, 44100, 48000, 64000, 96000, 128000})
        B->Arg(rate);
}

// Min, median and max of Values (which it sorts); zeros when empty.
inline std::array<double, 3> Spread(std::vector<double>& Values)
{
    if (Values.empty()) return {0, 0, 0};
    std::sort(Values.begin(), Values.end());
    return {Values.front(), Values[Values.size() / 2], Values.back()};
}

// Bursts of a round and blocks of a burst; each round's fastest burst per side.
inline constexpr int kBurstsPerRound = 12, kBlocksPerBurst = 16;

// One round an iteration, then the counters: each side's median of its fastest bursts in
// nanoseconds a block (under Names), and "over_master_percent" the median over the rounds of
// Share (of the round's times a block, side by side) in percent, with its min and max and the
// same share of the sides' instructions a block ("over_master_instr_percent", -1 without a
// counter).
inline void TimeShare(benchmark::State& State, const std::vector<Block>& Sides, const std::vector<const char*>& Names,
                      double (*Share)(const std::vector<double>&))
{
    // Warm: ramps settle and the caches fill.
    FastestBursts(Sides, 4, 8, kBlocksPerBurst);
    std::vector<std::vector<double>> rounds;
    for (auto _ : State)
        rounds.push_back(FastestBursts(Sides, 1, kBurstsPerRound, kBlocksPerBurst)[0]);
    std::vector<double> shares;
    for (const auto& t : rounds)
        shares.push_back(Share(t));
    for (size_t s = 0; s < Names.size(); ++s) {
        std::vector<double> v;
        for (const auto& r : rounds)
            v.push_back(r[s]);
        State.counters[Names[s]] = 1e9 * Spread(v)[1];
    }
    const std::array<double, 3> spread = Spread(shares);
    State.counters["over_master_min_percent"] = 100.0 * spread[0];
    State.counters["over_master_percent"] = 100.0 * spread[1];
    State.counters["over_master_max_percent"] = 100.0 * spread[2];
    const std::vector<double> instr = InstructionsPerBlock(Sides, 20000);
    const bool counted = std::all_of(instr.begin(), instr.end(), [](double v) { return v > 0; });
    State.counters["over_master_instr_percent"] = counted ? 100.0 * Share(instr) : -1.0;
}

} // namespace bench_timing

/*
 * Routes each log line by the thread that writes it and by whether a sink is installed. The GUI
 * thread takes the mutex, empties the queue and then delivers its own line, so lines queued
 * earlier come out first. Other threads take no mutex: they read one atomic flag, then push to the
 * queue or write to stderr. The mutex guards the sink and the consumer side of the queue; it is
 * held while the sink runs, so a sink must not log from the GUI thread or call the drain
 * functions.
 */
#include "platform/log.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <sys/uio.h>
#include <unistd.h>

#include "platform/user_interface.h"

namespace plat {

namespace {

// A bounded multi-producer queue of fixed-size lines; producers take no lock. A cell's turn is
// stored as (turn - index), so that the zero-initialised queue is ready before any code runs.
class LineQueue {
public:
    bool Push(std::string_view line)
    {
        // A cell whose turn equals pos is free for that position, pos + 1 means filled, and pos +
        // kLogQueueLines means free for the next lap. Cell 3 goes from 3 to 4 on a push and to 259
        // on a pop, which is the position that lands on it next.
        std::size_t pos = tail_.load(std::memory_order_relaxed);
        Cell* cell;
        for (;;) {
            cell = &cells_[pos % kLogQueueLines];
            const std::size_t turn = Turn(*cell);
            if (turn == pos) {
                // A failed exchange loads the current tail into pos, so the loop simply tries
                // again there.
                if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) break;
            } else if (turn < pos) {
                return false; // full
            } else {
                pos = tail_.load(std::memory_order_relaxed);
            }
        }
        cell->length = std::min(line.size(), kQueuedLogLineLimit);
        std::memcpy(cell->text, line.data(), cell->length);
        // The release store comes after the copy, so a consumer that sees the new turn also sees
        // the whole text.
        SetTurn(*cell, pos + 1);
        return true;
    }

    // One consumer: the GUI thread.
    bool Pop(std::string& line)
    {
        const std::size_t pos = head_.load(std::memory_order_relaxed);
        Cell& cell = cells_[pos % kLogQueueLines];
        // Also stops at a cell that is claimed but still being filled, even when later ones are
        // ready; this keeps the lines in order.
        if (Turn(cell) != pos + 1) return false;
        line.assign(cell.text, cell.length);
        head_.store(pos + 1, std::memory_order_relaxed);
        SetTurn(cell, pos + kLogQueueLines);
        return true;
    }

private:
    struct Cell {
        std::atomic<std::size_t> turn; // minus the cell's index
        std::size_t length;
        char text[kQueuedLogLineLimit];
    };
    std::size_t Index(const Cell& cell) const { return std::size_t(&cell - cells_.data()); }
    std::size_t Turn(const Cell& cell) const { return cell.turn.load(std::memory_order_acquire) + Index(cell); }
    void SetTurn(Cell& cell, std::size_t turn) { cell.turn.store(turn - Index(cell), std::memory_order_release); }

    std::array<Cell, kLogQueueLines> cells_{};
    std::atomic<std::size_t> tail_{0};
    std::atomic<std::size_t> head_{0};
};

std::mutex gLogMutex;
std::function<void(const std::string&)> gSink;
std::atomic<bool> gHaveSink{false};
constinit LineQueue gQueue;
std::atomic<std::size_t> gDropped{0};

void WriteStderr(std::string_view line)
{
    // One write call, no stdio lock: safe on any thread.
    iovec parts[2] = {{const_cast<char*>(line.data()), line.size()}, {const_cast<char*>("\n"), 1}};
    (void)!writev(STDERR_FILENO, parts, 2);
}

void Deliver(const std::string& line)
{
    if (gSink)
        gSink(line);
    else
        WriteStderr(line);
}

std::size_t DrainLocked()
{
    std::size_t count = 0;
    std::string line;
    while (gQueue.Pop(line)) {
        Deliver(line);
        ++count;
    }
    // Reading and clearing in one step reports each loss once; this extra line is not in the
    // returned count.
    if (const std::size_t dropped = gDropped.exchange(0, std::memory_order_relaxed))
        Deliver(std::to_string(dropped) + " log lines dropped: the queue was full");
    return count;
}

} // namespace

void LogLine(std::string_view line)
{
    if (!IsGuiThread()) {
        if (!gHaveSink.load(std::memory_order_acquire))
            WriteStderr(line);
        else if (!gQueue.Push(line))
            gDropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    std::lock_guard lock(gLogMutex);
    DrainLocked();
    Deliver(std::string(line));
}

void SetLogSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard lock(gLogMutex);
    // Waiting lines still go to the old sink, before it is replaced.
    DrainLocked();
    gSink = std::move(sink);
    gHaveSink.store(bool(gSink), std::memory_order_release);
}

std::size_t DrainLog()
{
    std::lock_guard lock(gLogMutex);
    return DrainLocked();
}

} // namespace plat

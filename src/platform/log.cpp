#include "platform/log.h"

#include <cstdio>
#include <mutex>

namespace plat {

namespace {
std::mutex gLogMutex;
std::function<void(const std::string&)> gSink;
} // namespace

void LogLine(const std::string& line)
{
    std::lock_guard lock(gLogMutex);
    if (gSink) {
        gSink(line);
        return;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

void SetLogSink(std::function<void(const std::string&)> sink)
{
    std::lock_guard lock(gLogMutex);
    gSink = std::move(sink);
}

} // namespace plat

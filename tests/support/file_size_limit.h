#pragma once
// Lets this process grow a file to a limit of bytes at most, as a full disk would: a longer
// write stops short with an error instead of the signal the limit would send.
#include <csignal>

#include <sys/resource.h>

namespace tlv_test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) : signal_(std::signal(SIGXFSZ, SIG_IGN))
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit r = saved_;
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, signal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*signal_)(int);
};

} // namespace tlv_test

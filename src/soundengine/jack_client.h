#pragma once

#include <memory>
#include <string>
#include <vector>

#include <jack/jack.h>

namespace engine {

struct JackClientCloser {
    void operator()(jack_client_t* Client) const { jack_client_close(Client); }
};
using JackClient = std::unique_ptr<jack_client_t, JackClientCloser>;

// Opens a client of the running server (JACK_DEFAULT_SERVER, else the default one) without
// starting a server; nullptr when none is reachable. Status gets JACK's status bits.
// libjack's own messages go to the program log instead of stderr.
JackClient OpenJackClient(const std::string& Name, jack_status_t* Status = nullptr);

// The full names of the physical audio ports of one direction, in the server's order.
std::vector<std::string> PhysicalJackPorts(jack_client_t* Client, bool Capture);
// A port's name without its client's.
std::string ShortJackPortName(const std::string& Full);

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* Addr);
extern "C" void __tsan_release(void* Addr);
// One token for every process callback of the program.
inline char JackCycleToken;
#endif

// Opened for the length of each JACK process callback. JACK runs the callbacks of a graph one
// after another, ordered by futexes in its library that ThreadSanitizer cannot see; this tells
// it, so that port buffers one client's callback hands to the next are not reported as raced.
// Nothing in other builds.
struct JackCycleScope {
#if defined(__SANITIZE_THREAD__)
    JackCycleScope() { __tsan_acquire(&JackCycleToken); }
    ~JackCycleScope() { __tsan_release(&JackCycleToken); }
#else
    JackCycleScope() = default;
#endif
    JackCycleScope(const JackCycleScope&) = delete;
    JackCycleScope& operator=(const JackCycleScope&) = delete;
};

} // namespace engine

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace plat {

// One message per connection over a Unix-domain stream socket: the client sends a 32-bit
// little-endian length and the bytes, the server answers with one 32-bit word. Only a peer
// running as the same user is served, on both sides (SO_PEERCRED).

// The socket of a name in the user's runtime folder; empty when there is no usable folder
// or the path would not fit a socket address.
std::string LocalSocketPath(const std::string& name);

// Longest message either side accepts.
inline constexpr uint32_t kLocalMessageLimit = 64 * 1024;

class LocalSocketServer {
public:
    // Runs on the server's own thread, one message at a time; its result goes back to the client.
    using Handler = std::function<uint32_t(const std::string& message)>;

    LocalSocketServer() = default;
    ~LocalSocketServer();
    LocalSocketServer(const LocalSocketServer&) = delete;
    LocalSocketServer& operator=(const LocalSocketServer&) = delete;

    // Binds the socket file and starts serving. A file left by a process that ended is
    // replaced; false while another server answers on it, or when the socket cannot be made.
    bool Listen(const std::string& socketPath, Handler handler);
    // Stops serving and removes the socket file.
    void Close();
    bool Listening() const { return fd_ >= 0; }
    // For tests: serve a peer of this user id instead of our own.
    void SetAllowedUid(uint32_t uid) { allowedUid_ = uid; }

private:
    void Serve();
    void ServeOne(int client);

    int fd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    uint32_t allowedUid_ = UINT32_MAX; // our own
    std::string path_;
    uint64_t inode_ = 0;
    Handler handler_;
    std::thread thread_;
};

// Sends one message and waits for the answer. False when nobody listens, the peer is not
// this user, or no answer came within the time.
bool SendLocalMessage(const std::string& socketPath, const std::string& message, uint32_t& answer,
                      int timeoutMs = 5000);

// Whether a server accepts connections on a socket file, told by connecting and closing at once.
// None only when that is sure: no such file, or nobody listening on it (a file left by a process
// that ended). Unknown when the path does not fit or the connection failed otherwise.
enum class SocketListener { Listening, None, Unknown };
SocketListener ProbeLocalSocket(const std::string& socketPath);

} // namespace plat

#include "platform/local_socket.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/xdg_folders.h"

namespace plat {

namespace {

// How long a connected peer may take to send its message.
constexpr int kPeerTimeoutMs = 2000;

bool MakeAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

bool WaitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    int r;
    do
        r = poll(&p, 1, timeoutMs);
    while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & events);
}

bool ReadAll(int fd, void* buffer, size_t size, int timeoutMs)
{
    auto* out = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        if (!WaitFor(fd, POLLIN, timeoutMs)) return false;
        const ssize_t n = recv(fd, out, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        size -= size_t(n);
    }
    return true;
}

bool WriteAll(int fd, const void* buffer, size_t size, int timeoutMs)
{
    const auto* in = static_cast<const uint8_t*>(buffer);
    while (size > 0) {
        if (!WaitFor(fd, POLLOUT, timeoutMs)) return false;
        const ssize_t n = send(fd, in, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        in += n;
        size -= size_t(n);
    }
    return true;
}

void PutWord(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

uint32_t GetWord(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool PeerIs(int fd, uint32_t uid)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred && cred.uid == uid;
}

// A connected socket, or -1 with errno telling why not (EINVAL: the path does not fit).
int ConnectTo(const std::string& path)
{
    sockaddr_un address;
    if (!MakeAddress(path, address)) {
        errno = EINVAL;
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int r;
    do
        r = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    while (r != 0 && errno == EINTR);
    if (r != 0) {
        const int why = errno;
        close(fd);
        errno = why;
        return -1;
    }
    return fd;
}

} // namespace

std::string LocalSocketPath(const std::string& name)
{
    const std::string dir = XdgRuntimeDir();
    if (dir.empty() || name.empty()) return {};
    std::string file;
    for (unsigned char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (c >= 'A' && c <= 'Z')
            file += char(c - 'A' + 'a'); // service names match in any case
        else if (plain)
            file += char(c);
        else
            return {};
    }
    const std::string path = dir + "/" + kProgramFolderName + "-" + file + ".sock";
    sockaddr_un address;
    return MakeAddress(path, address) ? path : std::string();
}

LocalSocketServer::~LocalSocketServer() { Close(); }

bool LocalSocketServer::Listen(const std::string& socketPath, Handler handler)
{
    Close();
    sockaddr_un address;
    if (!MakeAddress(socketPath, address)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const mode_t oldMask = umask(0077); // the file is ours alone from the start
    int r = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (r != 0 && errno == EADDRINUSE) {
        struct stat st {};
        const int live = ConnectTo(socketPath);
        if (live >= 0) {
            close(live); // another server answers there
        } else if (lstat(socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
            unlink(socketPath.c_str()); // left by a process that ended
            r = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
    }
    umask(oldMask);
    int pipeFds[2] = {-1, -1};
    if (r != 0 || listen(fd, 16) != 0 || pipe2(pipeFds, O_CLOEXEC) != 0) {
        if (r == 0) unlink(socketPath.c_str());
        close(fd);
        return false;
    }
    if (allowedUid_ == UINT32_MAX) allowedUid_ = geteuid();
    struct stat bound {};
    inode_ = lstat(socketPath.c_str(), &bound) == 0 ? uint64_t(bound.st_ino) : 0;
    fd_ = fd;
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    path_ = socketPath;
    handler_ = std::move(handler);
    thread_ = std::thread([this] { Serve(); });
    return true;
}

void LocalSocketServer::Close()
{
    if (fd_ < 0) return;
    const char stop = 1;
    (void)!write(wakeWrite_, &stop, 1);
    if (thread_.joinable()) thread_.join();
    // Remove the file only while it is still the one we bound.
    struct stat st {};
    if (lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && uint64_t(st.st_ino) == inode_) unlink(path_.c_str());
    close(fd_);
    close(wakeRead_);
    close(wakeWrite_);
    fd_ = wakeRead_ = wakeWrite_ = -1;
    handler_ = nullptr;
}

void LocalSocketServer::Serve()
{
    for (;;) {
        pollfd p[2] = {{fd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        const int r = poll(p, 2, -1);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 || (p[1].revents & POLLIN)) return;
        if (!(p[0].revents & POLLIN)) continue;
        const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        ServeOne(client);
        close(client);
    }
}

void LocalSocketServer::ServeOne(int client)
{
    if (!PeerIs(client, allowedUid_)) return;
    uint8_t head[4];
    if (!ReadAll(client, head, 4, kPeerTimeoutMs)) return;
    const uint32_t size = GetWord(head);
    if (size > kLocalMessageLimit) return;
    std::string message(size, '\0');
    if (size > 0 && !ReadAll(client, message.data(), size, kPeerTimeoutMs)) return;
    uint8_t answer[4];
    PutWord(answer, handler_ ? handler_(message) : 0);
    WriteAll(client, answer, 4, kPeerTimeoutMs);
}

bool SendLocalMessage(const std::string& socketPath, const std::string& message, uint32_t& answer, int timeoutMs)
{
    answer = 0;
    if (message.size() > kLocalMessageLimit) return false;
    const int fd = ConnectTo(socketPath);
    if (fd < 0) return false;
    std::string packet(4, '\0');
    PutWord(reinterpret_cast<uint8_t*>(packet.data()), uint32_t(message.size()));
    packet += message;
    uint8_t reply[4];
    // A server of another user could read what we send: check it before sending anything.
    const bool ok = PeerIs(fd, geteuid()) && WriteAll(fd, packet.data(), packet.size(), timeoutMs) &&
                    ReadAll(fd, reply, 4, timeoutMs);
    close(fd);
    if (ok) answer = GetWord(reply);
    return ok;
}

SocketListener ProbeLocalSocket(const std::string& socketPath)
{
    const int fd = ConnectTo(socketPath);
    if (fd >= 0) {
        close(fd);
        return SocketListener::Listening;
    }
    return errno == ENOENT || errno == ECONNREFUSED ? SocketListener::None : SocketListener::Unknown;
}

} // namespace plat

#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/local_socket.h"

// File hand-over to a running program: the shell, or a second start of the program, sends
// execute commands such as [open("file")] to the service of the running one. Here a
// service is a Unix-domain socket in the user's runtime folder; only the same user gets in.

inline constexpr const char* kStudioDdeService = "KVP_DDE_SERVICE";
inline constexpr const char* kWaveEditorDdeService = "FERROLYN_DDE_SERVICE";
inline constexpr const char* kDdeTopic = "System";
// The acknowledgement of an execute request that was processed.
inline constexpr uint32_t DDE_FACK = 0x8000;

class TDDEFileServer {
public:
    using TCommandHandler = std::function<void(TDDEFileServer& server, const std::string& command)>;

    // Starts serving the service; without a usable socket the server exists but receives nothing.
    explicit TDDEFileServer(const std::string& serviceName);
    ~TDDEFileServer();
    TDDEFileServer(const TDDEFileServer&) = delete;
    TDDEFileServer& operator=(const TDDEFileServer&) = delete;

    // GUI thread. Every received command; queued while no handler is set.
    void HandleCommand(const std::string& command);
    void DispatchCommand(const std::string& command);
    // Hands the queued commands to the handler in arrival order; keeps them without one.
    void FlushPending();

    TCommandHandler OnCommand;
    std::vector<std::string> Pending;
    bool Registered() const { return socket_.Listening(); }

private:
    plat::LocalSocketServer socket_;
};

// The service name the process serves under, and its server (nullptr when none).
extern std::string DdeServiceName;
extern TDDEFileServer* DdeFileServer;

void StartDdeFileServer(const std::string& serviceName);
void FreeDdeFileServer();

// One request as it arrives: the service and topic must match (in any case); the data is cut
// at its first zero byte and handed to the server on the GUI thread. Returns DDE_FACK when
// the command was taken, 0 otherwise. Any thread.
uint32_t DdeCallback(const std::string& service, const std::string& topic, const std::string& data);

// The client side. Sends one execute command to a running program's service; true when it
// was taken.
bool SendDdeCommand(const std::string& serviceName, const std::string& command);
// The command that opens a file; empty for a path the command text cannot carry unchanged.
std::string DdeOpenCommand(const std::string& path);
// Offers files to a running program, one open command each. True only when every file was
// taken; false when none runs, or a path cannot be sent (the caller then starts normally).
bool OfferFilesToRunningInstance(const std::string& serviceName, const std::vector<std::string>& files);

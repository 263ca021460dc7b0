#include "foundation/dde_server.h"

#include <filesystem>

#include "foundation/file_utils.h"
#include "platform/dispatcher.h"

std::string DdeServiceName;
TDDEFileServer* DdeFileServer = nullptr;

namespace {

std::unique_ptr<TDDEFileServer> gServer;

// Request layout on the socket: service, zero byte, topic, zero byte, command data.
std::string PackRequest(const std::string& service, const std::string& topic, const std::string& data)
{
    return service + '\0' + topic + '\0' + data;
}

uint32_t UnpackRequest(const std::string& message)
{
    const size_t a = message.find('\0');
    if (a == std::string::npos) return 0;
    const size_t b = message.find('\0', a + 1);
    if (b == std::string::npos) return 0;
    return DdeCallback(message.substr(0, a), message.substr(a + 1, b - a - 1), message.substr(b + 1));
}

} // namespace

TDDEFileServer::TDDEFileServer(const std::string& serviceName)
{
    // Requests may arrive as soon as the socket listens.
    DdeFileServer = this;
    socket_.Listen(plat::LocalSocketPath(serviceName), UnpackRequest);
}

TDDEFileServer::~TDDEFileServer()
{
    socket_.Close();
    plat::Dispatcher::Instance().CancelOwner(this);
    if (DdeFileServer == this) DdeFileServer = nullptr;
}

void TDDEFileServer::HandleCommand(const std::string& command)
{
    if (OnCommand)
        OnCommand(*this, command);
    else
        Pending.push_back(command);
}

void TDDEFileServer::DispatchCommand(const std::string& command)
{
    if (OnCommand) OnCommand(*this, command);
}

void TDDEFileServer::FlushPending()
{
    if (!OnCommand) return;
    // The handler may receive new commands meanwhile; take the list first.
    std::vector<std::string> queued;
    queued.swap(Pending);
    for (const std::string& command : queued)
        DispatchCommand(command);
}

void StartDdeFileServer(const std::string& serviceName)
{
    FreeDdeFileServer();
    DdeServiceName = serviceName;
    gServer = std::make_unique<TDDEFileServer>(serviceName);
}

void FreeDdeFileServer()
{
    gServer.reset();
    DdeServiceName.clear();
}

uint32_t DdeCallback(const std::string& service, const std::string& topic, const std::string& data)
{
    if (!fnd::EqualNoCase(topic, kDdeTopic) || DdeServiceName.empty() || !fnd::EqualNoCase(service, DdeServiceName))
        return 0;
    TDDEFileServer* server = DdeFileServer;
    if (!server) return 0;
    const std::string command = data.substr(0, data.find('\0'));
    // The server lives until module finalisation, which cancels what is still queued.
    plat::Dispatcher::Instance().Post(server, [server, command] { server->HandleCommand(command); });
    return DDE_FACK;
}

bool SendDdeCommand(const std::string& serviceName, const std::string& command)
{
    uint32_t answer = 0;
    return plat::SendLocalMessage(plat::LocalSocketPath(serviceName), PackRequest(serviceName, kDdeTopic, command),
                                  answer) &&
           (answer & DDE_FACK) != 0;
}

std::string DdeOpenCommand(const std::string& path)
{
    // A quote, bracket or control character would let a file name end the command and
    // start another one.
    for (unsigned char c : path)
        if (c < 0x20 || c == '"' || c == ']' || c == 0x7F) return {};
    return "[open(\"" + path + "\")]";
}

bool OfferFilesToRunningInstance(const std::string& serviceName, const std::vector<std::string>& files)
{
    std::vector<std::string> commands;
    for (const std::string& file : files) {
        // The running program has another working folder.
        std::error_code error;
        const std::string path = std::filesystem::absolute(file, error).string();
        const std::string command = error || file.empty() ? std::string() : DdeOpenCommand(path);
        if (command.empty()) return false;
        commands.push_back(command);
    }
    for (const std::string& command : commands)
        if (!SendDdeCommand(serviceName, command)) return false;
    return true;
}

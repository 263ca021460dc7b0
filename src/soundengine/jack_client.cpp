#include "soundengine/jack_client.h"

#include <cstdio>
#include <mutex>

#include "platform/log.h"

namespace engine {

JackClient OpenJackClient(const std::string& Name, jack_status_t* Status)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] {
        // Called on JACK's own threads too: the line is built without allocating.
        jack_set_error_function([](const char* text) {
            char line[256];
            std::snprintf(line, sizeof line, "JACK: %s", text);
            plat::LogLine(line);
        });
        jack_set_info_function([](const char*) {});
    });
    jack_status_t status{};
    JackClient client(jack_client_open(Name.c_str(), JackNoStartServer, &status));
    if (Status) *Status = status;
    return client;
}

} // namespace engine

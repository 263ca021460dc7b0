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

std::vector<std::string> PhysicalJackPorts(jack_client_t* Client, bool Capture)
{
    std::vector<std::string> list;
    const char** names = jack_get_ports(Client, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                        JackPortIsPhysical | (Capture ? JackPortIsOutput : JackPortIsInput));
    for (const char** n = names; n && *n; ++n)
        list.emplace_back(*n);
    jack_free(names);
    return list;
}

std::string ShortJackPortName(const std::string& Full)
{
    const auto colon = Full.find(':');
    return colon == std::string::npos ? Full : Full.substr(colon + 1);
}

} // namespace engine

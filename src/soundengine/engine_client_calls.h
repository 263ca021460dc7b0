#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "soundengine/sound_engine_types.h"

// Typed calls of the engine requests, through the client's request entry.
int32_t SEShowSetup(TSoundEngineClient* Client);
int32_t SEGetOutputLatency(TSoundEngineClient* Client);
int32_t SEAddTimerCallback(TSoundEngineClient* Client, TSPCallbackProc Proc, void* UserData);
int32_t SERemoveTimerCallback(TSoundEngineClient* Client, int32_t Id);
int32_t SEGetInputLatency(TSoundEngineClient* Client);
int32_t SEAddAudioSource(TSoundEngineClient* Client, TSPCallbackProc Proc, void* UserData);
int32_t SERemoveAudioSource(TSoundEngineClient* Client, int32_t Id);
// On return no callback of the client runs or will start until SEEnableClient.
bool SEDisableClient(TSoundEngineClient* Client);
bool SEEnableClient(TSoundEngineClient* Client);
bool SEBeginUpdate(TSoundEngineClient* Client);
bool SEEndUpdate(TSoundEngineClient* Client);
int32_t SEAddAudioDestination(TSoundEngineClient* Client, TSPCallbackProc Proc, void* UserData);
int32_t SERemoveAudioDestination(TSoundEngineClient* Client, int32_t Id);
int32_t SEAddMidiDestination(TSoundEngineClient* Client, TSPCallbackProc Proc, void* UserData);
int32_t SERemoveMidiDestination(TSoundEngineClient* Client, int32_t Id);
bool SESetOutputLatency(TSoundEngineClient* Client, int32_t Ms);
bool SESetOutputSampleRate(TSoundEngineClient* Client, int32_t Rate);
int32_t SEGetDriverIndex(TSoundEngineClient* Client);
bool SESetDriverIndex(TSoundEngineClient* Client, int32_t Index);
bool SESetInputLatency(TSoundEngineClient* Client, int32_t Ms);
bool SESetInputSampleRate(TSoundEngineClient* Client, int32_t Rate);
int32_t SEGetMissingDevices(TSoundEngineClient* Client);

// Port names for the port pickers (short strings).
std::string MidiOutPortName(TSoundEngineClient* Client, int32_t N);
void ListMidiOutPorts(TSoundEngineClient* Client, std::vector<std::string>& Strings);
std::string MidiInPortName(TSoundEngineClient* Client, int32_t N);
void ListMidiInPorts(TSoundEngineClient* Client, std::vector<std::string>& Strings);
std::string AudioInPortName(TSoundEngineClient* Client, int32_t N);

namespace engine {
// Holds a client's callbacks off for a scope (SEDisableClient … SEEnableClient); nests, and
// does nothing without a client.
class ClientSuspension {
public:
    explicit ClientSuspension(TSoundEngineClient* Client) : client_(Client)
    {
        if (client_) SEDisableClient(client_);
    }
    ~ClientSuspension()
    {
        if (client_) SEEnableClient(client_);
    }
    ClientSuspension(const ClientSuspension&) = delete;
    ClientSuspension& operator=(const ClientSuspension&) = delete;

private:
    TSoundEngineClient* client_;
};
} // namespace engine

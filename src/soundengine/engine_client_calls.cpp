/*
 * Turns plain function calls into messages for the sound engine and builds the numbered port names
 * shown to the user. The SE functions pack a code, one value and a user pointer into a message,
 * pass it to the client's own Request function and hand back its answer, either as it is or as a
 * test for 0. The name functions send nothing: they read the port tables the client points to.
 * Both paths accept a null client, and no state is kept here between calls.
 */
#include "soundengine/engine_client_calls.h"

namespace {

int32_t Send(TSoundEngineClient* Client, int32_t Code, intptr_t Value1 = 0, void* UserData = nullptr)
{
    // The message lives on this stack frame, so its address is valid only until Request returns.
    TSoundEngineMessage m{Client, Code, Value1, 0, 0, UserData};
    // Without a client or a Request function the answer is 0, the same value the bool wrappers
    // below read as success.
    return Client && Client->Request ? Client->Request(&m) : 0;
}

intptr_t ProcValue(TSPCallbackProc Proc) { return reinterpret_cast<intptr_t>(Proc); }

std::string PortName(const TSPPortTable* Table, int32_t I)
{
    const TSPPortInfo& p = Table->Ports[I];
    return std::string(reinterpret_cast<const char*>(p.Name + 1), p.Name[0]);
}

// Which picks the table by member pointer, so one null check serves all port kinds.
const TSPPortTable* Table(TSoundEngineClient* Client, TSPPortTable* TSoundEnginePorts::*Which)
{
    return Client && Client->Ports ? Client->Ports->*Which : nullptr;
}

int32_t Count(const TSPPortTable* t) { return t ? t->Count : 0; }

// Input numbers count from 1; 0 means every port.
std::string InputPortName(const TSPPortTable* t, int32_t N, const char* none, const char* kind)
{
    // An empty table is handled first: it keeps the modulo below from dividing by zero, and 0 then
    // gives the no-port text rather than "All".
    const int32_t c = Count(t);
    if (c == 0) return std::to_string(N) + none;
    if (N == 0) return "0: All";
    // Numbers past the last port wrap round: with 3 ports, 5 gives (5 - 1) % 3 = 1, the second
    // port, still labelled 5. The unsigned casts keep the index in range for a negative N too.
    return std::to_string(N) + kind + PortName(t, int32_t(uint32_t(N - 1) % uint32_t(c)));
}

} // namespace

int32_t SEShowSetup(TSoundEngineClient* Client) { return Send(Client, SE_SHOWSETUP); }
int32_t SEGetOutputLatency(TSoundEngineClient* Client) { return Send(Client, SE_GETOUTPUTLATENCY); }
int32_t SEAddTimerCallback(TSoundEngineClient* Client, TSPCallbackProc Proc, void* UserData)
{
    return Send(Client, SE_ADDTIMERCALLBACK, ProcValue(Proc), UserData);
}
int32_t SERemoveTimerCallback(TSoundEngineClient* Client, int32_t Id)
{
    // The id travels in the same field that carries the procedure's address when adding.
    return Send(Client, SE_REMOVETIMERCALLBACK, Id);
}
int32_t SEGetInputLatency(TSoundEngineClient* Client) { return Send(Client, SE_GETINPUTLATENCY); }
int32_t SEAddAudioSource(TSoundEngineClient* Client, TSPCallbackProc Proc, void* UserData)
{
    return Send(Client, SE_ADDAUDIOSOURCE, ProcValue(Proc), UserData);
}
int32_t SERemoveAudioSource(TSoundEngineClient* Client, int32_t Id) { return Send(Client, SE_REMOVEAUDIOSOURCE, Id); }
bool SEDisableClient(TSoundEngineClient* Client) { return Send(Client, SE_DISABLECLIENT) == 0; }
bool SEEnableClient(TSoundEngineClient* Client) { return Send(Client, SE_ENABLECLIENT) == 0; }
bool SEBeginUpdate(TSoundEngineClient* Client) { return Send(Client, SE_BEGINUPDATE) == 0; }
bool SEEndUpdate(TSoundEngineClient* Client) { return Send(Client, SE_ENDUPDATE) == 0; }
int32_t SEAddAudioDestination(TSoundEngineClient* Client, TSPCallbackProc Proc, void* UserData)
{
    return Send(Client, SE_ADDAUDIODESTINATION, ProcValue(Proc), UserData);
}
int32_t SERemoveAudioDestination(TSoundEngineClient* Client, int32_t Id)
{
    return Send(Client, SE_REMOVEAUDIODESTINATION, Id);
}
int32_t SEAddMidiDestination(TSoundEngineClient* Client, TSPCallbackProc Proc, void* UserData)
{
    return Send(Client, SE_ADDMIDIDESTINATION, ProcValue(Proc), UserData);
}
int32_t SERemoveMidiDestination(TSoundEngineClient* Client, int32_t Id)
{
    return Send(Client, SE_REMOVEMIDIDESTINATION, Id);
}
bool SESetOutputLatency(TSoundEngineClient* Client, int32_t Ms) { return Send(Client, SE_SETOUTPUTLATENCY, Ms) == 0; }
bool SESetOutputSampleRate(TSoundEngineClient* Client, int32_t Rate)
{
    return Send(Client, SE_SETOUTPUTSAMPLERATE, Rate) == 0;
}
int32_t SEGetDriverIndex(TSoundEngineClient* Client) { return Send(Client, SE_GETDRIVERINDEX); }
int32_t SEGetMissingDevices(TSoundEngineClient* Client) { return Send(Client, SE_GETMISSINGDEVICES); }
bool SESetDriverIndex(TSoundEngineClient* Client, int32_t Index) { return Send(Client, SE_SETDRIVERINDEX, Index) == 0; }
bool SESetInputLatency(TSoundEngineClient* Client, int32_t Ms) { return Send(Client, SE_SETINPUTLATENCY, Ms) == 0; }
bool SESetInputSampleRate(TSoundEngineClient* Client, int32_t Rate)
{
    return Send(Client, SE_SETINPUTSAMPLERATE, Rate) == 0;
}

std::string MidiOutPortName(TSoundEngineClient* Client, int32_t N)
{
    const TSPPortTable* t = Table(Client, &TSoundEnginePorts::MidiOut);
    const int32_t c = Count(t);
    if (c == 0) return std::to_string(N) + ": (MIDI) " + " No MIDI Port";
    // Here N is reduced without subtracting 1, unlike the inputs: with 3 ports, 1 gives Ports[1]
    // and 3 gives Ports[0].
    return std::to_string(N) + ": (MIDI) " + PortName(t, int32_t(uint32_t(N) % uint32_t(c)));
}

void ListMidiOutPorts(TSoundEngineClient* Client, std::vector<std::string>& Strings)
{
    // Appends 16 names whatever the port count, and leaves entries already in Strings in place.
    for (int32_t n = 1; n <= 16; ++n)
        Strings.push_back(MidiOutPortName(Client, n));
}

std::string MidiInPortName(TSoundEngineClient* Client, int32_t N)
{
    return InputPortName(Table(Client, &TSoundEnginePorts::MidiIn), N, ": No Ports", ": ");
}

void ListMidiInPorts(TSoundEngineClient* Client, std::vector<std::string>& Strings)
{
    // Starts at 0 for the "All" entry, so 17 names are added and, in a list that was empty,
    // position equals port number.
    for (int32_t n = 0; n <= 16; ++n)
        Strings.push_back(MidiInPortName(Client, n));
}

std::string AudioInPortName(TSoundEngineClient* Client, int32_t N)
{
    return InputPortName(Table(Client, &TSoundEnginePorts::AudioIn), N, ":  No Audio Port", ": (Audio) ");
}

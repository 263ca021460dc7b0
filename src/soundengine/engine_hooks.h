#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TSPSoundDriver;
class TSPSoundEngine;
class TSPAlsaDriver;
class TSPASIODriver;
class TSPMidiDriver;
struct TRecordReceiver;

namespace engine {

class MidiBackend;
using MidiBackendList = std::vector<std::unique_ptr<MidiBackend>>;

// What the sound engine asks of the layers above it (set-up windows, the rack) and of the
// program that runs it. Filled at start-up; each may stay empty. GUI thread.
struct EngineHooks {
    // Makes the engine's MIDI driver; empty runs the engine without MIDI.
    std::function<std::unique_ptr<TSPSoundDriver>(TSPSoundEngine* Engine)> CreateMidiDriver;
    // What a new MIDI driver runs on; empty takes the system's backends. Test seam: tests give fakes.
    std::function<MidiBackendList()> MidiBackends;
    // The modal set-up windows; true on OK. An empty one counts as cancelled.
    std::function<bool(TSPSoundEngine& Engine)> ShowEngineSetup;
    std::function<bool(TSPAlsaDriver& Driver)> ShowAlsaSetup;
    std::function<bool(TSPASIODriver& Driver)> ShowJackSetup;
    std::function<bool(TSPMidiDriver& Driver)> ShowMidiSetup;
    // The rack starts and stops a record source it provides. The start answers the callback id,
    // above 0 when the source runs.
    std::function<int32_t(int32_t Source, const TRecordReceiver& Receiver)> ProviderStartHandler;
    std::function<void(int32_t Source, const TRecordReceiver& Receiver)> ProviderStopHandler;
};
EngineHooks& Hooks();

} // namespace engine

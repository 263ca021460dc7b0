/*
 * Lets recorders take a rack's outputs as their input. Installing a rack sets Start and Stop as
 * the engine's provider handlers; Start adds an output tap, Tap passes each block to the receiver,
 * and Stop ends it. One shared Provider serves a single rack at a time and owns the running
 * forwards.
 */
#include "rack/record_source_taps.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "rack/synth.h"
#include "soundengine/engine_hooks.h"
#include "soundengine/recorders.h"
#include "soundengine/sound_engine_types.h"

namespace rack {

namespace {

struct Forward {
    TRecordReceiver Receiver;
    int32_t Source;
};

struct Provider {
    TSynth* Rack = nullptr;
    // Held by pointer so that a Forward keeps its address when the vector grows: the rack's tap
    // carries that address as its user data.
    std::vector<std::unique_ptr<Forward>> Running;
};

Provider& TheProvider()
{
    static Provider provider;
    return provider;
}

// The rack's render thread: the output block as a block of recorded input.
void Tap(void* userData, const TapBlock& block)
{
    const auto* f = static_cast<const Forward*>(userData);
    TSPAudioInputBlock in{const_cast<float*>(block.Data), block.Floats, block.Bytes,
                          const_cast<TWaveFormatEx*>(block.Format), block.OutputIndex};
    f->Receiver.Proc(f->Receiver.Data, &in);
}

// Taken off the rack by its receiver: several recorders may tap one output.
void EraseTap(TSynth& rack, const Forward* f)
{
    std::lock_guard lock(GlobalSection);
    std::erase_if(rack.Taps, [f](const OutputTap& t) { return t.Callback == &Tap && t.UserData == f; });
}

int32_t Start(int32_t source, const TRecordReceiver& receiver)
{
    Provider& p = TheProvider();
    if (!p.Rack || !receiver.Proc || source < 0) return 0;
    p.Running.push_back(std::make_unique<Forward>(Forward{receiver, source}));
    p.Rack->AddOutputTap(source, &Tap, p.Running.back().get());
    // Output 0 returns 1, which leaves 0 to mean refused.
    return source + 1;
}

void Stop(int32_t source, const TRecordReceiver& receiver)
{
    Provider& p = TheProvider();
    const auto it = std::ranges::find_if(p.Running, [&](const std::unique_ptr<Forward>& f) {
        return f->Source == source && f->Receiver.Proc == receiver.Proc && f->Receiver.Data == receiver.Data;
    });
    if (it == p.Running.end()) return;
    // The tap leaves the rack before its Forward is freed; otherwise the render thread could call
    // Tap with a dangling pointer.
    if (p.Rack) EraseTap(*p.Rack, it->get());
    p.Running.erase(it);
}

} // namespace

void InstallRecordSourceTaps(TSynth& rack)
{
    RemoveRecordSourceTaps();
    TheProvider().Rack = &rack;
    engine::Hooks().ProviderStartHandler = Start;
    engine::Hooks().ProviderStopHandler = Stop;
}

void RemoveRecordSourceTaps(const TSynth* rack)
{
    Provider& p = TheProvider();
    // A rack other than the installed one changes nothing; null removes whichever is installed.
    if (rack && p.Rack != rack) return;
    if (p.Rack)
        for (const auto& f : p.Running)
            EraseTap(*p.Rack, f.get());
    p.Running.clear();
    p.Rack = nullptr;
    engine::Hooks().ProviderStartHandler = nullptr;
    engine::Hooks().ProviderStopHandler = nullptr;
}

} // namespace rack

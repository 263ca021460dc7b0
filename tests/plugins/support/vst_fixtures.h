#pragma once

// Paths of the plug-in libraries the host's tests build and of Debian's real plug-ins, and
// the hooks through which a test looks inside a built one.

#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "plugins/vst_info_cache.h"

namespace cards_test {

inline std::string Fixture(const std::string& name)
{
#ifdef TLV_VST_FIXTURES
    return std::string(TLV_VST_FIXTURES) + "/" + name + ".so";
#else
    return name;
#endif
}

// Debian's plug-ins (scripts/setup installs them).
inline const char* kFreeverb = "/usr/lib/vst/MaFreeverb-vst.so";
inline const char* kKars = "/usr/lib/vst/Kars-vst.so";
inline const char* kNekobi = "/usr/lib/vst/Nekobi-vst.so";
inline const char* kLspDelay = "/usr/lib/vst/lsp-plugins/art-delay-mono.so";
inline const char* kDragonflyHall = "/usr/lib/lxvst/DragonflyHallReverb-vst.so";
inline const char* kZynEcho = "/usr/lib/vst/ZynEcho.so";
// True when the plug-in is installed. It is then kept mapped to the end of the process, so that
// the leak checker can name the library of what it leaves behind (see vst_plugin_test.cpp).
inline bool Have(const char* path)
{
    if (!std::filesystem::exists(path)) return false;
    dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    return true;
}

#ifdef TLV_VST_PROBE
// The built probe, with an information folder of the caller's own, while this lives.
struct ProbeInFolder {
    explicit ProbeInFolder(const std::string& folder)
    {
        cards::SetVstInfoFolder(folder);
        cards::SetVstProbeProgram(TLV_VST_PROBE);
    }
    ~ProbeInFolder()
    {
        cards::SetVstProbeProgram("");
        cards::SetVstInfoFolder("");
    }
    ProbeInFolder(const ProbeInFolder&) = delete;
    ProbeInFolder& operator=(const ProbeInFolder&) = delete;
};
#endif

// The hooks of a built plug-in that the host has loaded (dlopen gives the same library).
class FixtureHooks {
public:
    explicit FixtureHooks(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    ~FixtureHooks()
    {
        if (handle_) dlclose(handle_);
    }
    FixtureHooks(const FixtureHooks&) = delete;
    FixtureHooks& operator=(const FixtureHooks&) = delete;
    template <class F> F Get(const char* name) const { return reinterpret_cast<F>(dlsym(handle_, name)); }

    struct Midi {
        int Status, Data1, Data2;
        friend bool operator==(const Midi&, const Midi&) = default;
    };
    std::vector<Midi> ReceivedMidi() const
    {
        int n = 0;
        const unsigned char* bytes = Get<const unsigned char* (*)(int*)>("fixture_midi")(&n);
        std::vector<Midi> out;
        for (int i = 0; i < n; ++i)
            out.push_back({bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]});
        return out;
    }
    // The deltaFrames of each event ReceivedMidi lists.
    std::vector<int> ReceivedFrames() const
    {
        int n = 0;
        const int* frames = Get<const int* (*)(int*)>("fixture_midi_frames")(&n);
        return std::vector<int>(frames, frames + n);
    }
    void Reset() const { Get<void (*)()>("fixture_reset")(); }
    std::pair<int, int> Calls() const
    {
        int r = 0, a = 0;
        Get<void (*)(int*, int*)>("fixture_calls")(&r, &a);
        return {r, a};
    }
    intptr_t CallHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0) const
    {
        return Get<intptr_t (*)(int32_t, int32_t, intptr_t, void*, float)>("fixture_call_host")(opcode, index, value,
                                                                                                ptr, opt);
    }
    void SetFlags(int32_t flags) const { Get<void (*)(int32_t)>("fixture_set_flags")(flags); }
    // effClose, effMainsChanged, effStartProcess and effStopProcess as received, opcode * 10 + value.
    std::vector<int> Lifecycle() const
    {
        int n = 0;
        const int* codes = Get<const int* (*)(int*)>("fixture_lifecycle")(&n);
        return std::vector<int>(codes, codes + n);
    }
    // From now on every process call reports a change of plug-in parameter Index, with the
    // values 1, 2, 3 ... in turn; -1 stops it.
    void AutomateInProcess(int32_t index) const { Get<void (*)(int32_t)>("fixture_automate_in_process")(index); }
    // The frames of each process call since the last Reset, and the block size announced.
    std::vector<int> BlockSizes(intptr_t* announced = nullptr) const
    {
        int n = 0;
        intptr_t size = 0;
        const int* sizes = Get<const int* (*)(int*, intptr_t*)>("fixture_block_sizes")(&n, &size);
        if (announced) *announced = size;
        return std::vector<int>(sizes, sizes + n);
    }

private:
    void* handle_;
};

} // namespace cards_test

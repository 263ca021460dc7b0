// The library's entry points. Everything a host load could trigger waits for the first
// entry call: no static initialiser does work, and nothing thrown leaves the library.
// Only the plug-in library compiles this file's content: in the core's static library,
// which programs and tests link, a symbol named "main" must not exist.
#ifdef TLV_PLUGIN_CORE_ENTRY

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/fpu_state.h"
#include "plugins/vst_abi.h"
#include "vstcore/modulith_vst_core.h"

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(VstHostCallback Master);
// Older hosts look for "main", which C++ cannot name directly.
extern "C" __attribute__((visibility("default"))) AEffect* ModulithMain(VstHostCallback Master) asm("main");

namespace {

// This library's own file, which carries the design.
std::string OwnLibraryPath()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&VSTPluginMain), &info) || !info.dli_fname) return {};
    char resolved[PATH_MAX];
    return realpath(info.dli_fname, resolved) ? std::string(resolved) : std::string(info.dli_fname);
}

// The pixel library under cairo builds its list of implementations when it is loaded and
// never frees it. Unloaded together with this library, that list would be lost at every load
// of a host's scan; kept in the process it is made once.
void KeepPixelLibraryLoaded() { dlopen("libpixman-1.so.0", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE); }

AEffect* Enter(VstHostCallback Master)
{
    plat::FpuStateGuard fpu(plat::kMxcsrAllMasked);
    try {
        KeepPixelLibraryLoaded();
        if (!Master || Master(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
        vst::SetUpProcessOnce();
        auto core = std::make_unique<TModulithVSTCore>();
        core->OwnPath = OwnLibraryPath();
        core->LoadDesign(Master);
        // From here the host owns it; effClose frees it.
        return core.release()->Effect();
    } catch (...) {
        return nullptr;
    }
}

// An unload runs the destructor below before the library's statics go; a host that ends with
// the plug-in still loaded runs them the other way round, and the tables then go with the
// process, since a teardown would free what the statics already freed.
bool gStaticsGone = false;
struct StaticsMark {
    ~StaticsMark() { gStaticsGone = true; }
} gStaticsMark;

// Hosts load and unload a plug-in many times while they scan: the tables go with the library.
__attribute__((destructor)) void ReleaseProcessTables()
{
    if (!gStaticsGone) vst::TearDownProcess();
}

} // namespace

AEffect* VSTPluginMain(VstHostCallback Master) { return Enter(Master); }
AEffect* ModulithMain(VstHostCallback Master) { return Enter(Master); }

#endif

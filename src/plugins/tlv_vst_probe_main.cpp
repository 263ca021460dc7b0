// Loads one plug-in library and prints what the scan needs; run as a child process so that a
// library which crashes or hangs while loading cannot take its caller down. With "--render"
// it renders the block check's signal once and writes the samples.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "plugins/vst_block_check.h"
#include "plugins/vst_info_cache.h"
#include "plugins/vst_plugin.h"

// In the sanitizer build a plug-in's fault still ends the probe by its signal, so that the
// program can tell a crash from a probe that failed; the faults are the plug-in's, not ours.
// Kept for its callers: the sanitizer runtime reads it at start.
extern "C" const char* __asan_default_options() { return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0"; }

namespace {
constexpr unsigned kRenderSeconds = 8;

// The answer is out: the process ends without the exit handlers, where a plug-in's leftovers
// (or a leak checker's verdict on them) would change how it ends.
[[noreturn]] void Finish(const std::string& Bytes)
{
    std::fwrite(Bytes.data(), 1, Bytes.size(), stdout);
    std::fflush(stdout);
    _exit(0);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--render") == 0) {
        // A render that hangs ends on its own; the probe has already counted it failed.
        alarm(kRenderSeconds);
        const std::vector<float> out = cards::RenderBlockCheck(argv[3], std::strcmp(argv[2], "fixed") == 0);
        if (out.empty()) return 1;
        Finish(std::string(reinterpret_cast<const char*>(out.data()), out.size() * sizeof(float)));
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: tlv_vst_probe LIBRARY\n");
        return 2;
    }
    TVSTDllInfo info;
    {
        TVSTPlugin host;
        host.LoadPlugin(argv[1]);
        info.IsVST = host.Loaded;
        info.IsSynth = host.IsSynth;
        info.Name = host.Name;
    }
    if (info.IsVST) {
        const cards::BlockCheckVerdict verdict = cards::CheckBlocks("/proc/self/exe", argv[1]);
        info.FixedBlocks = verdict.FixedBlocks;
        info.Fault = verdict.Fault;
    }
    Finish(cards::FormatProbeAnswer(info));
}

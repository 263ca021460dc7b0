// Loads one plug-in library and prints what the scan needs; run as a child process so that a
// library which crashes or hangs while loading cannot take its caller down.
#include <cstdio>
#include <string>

#include "plugins/vst_files.h"
#include "plugins/vst_info_cache.h"
#include "plugins/vst_plugin.h"

int main(int argc, char** argv)
{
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
    const std::string answer = cards::FormatProbeAnswer(info);
    std::fwrite(answer.data(), 1, answer.size(), stdout);
    std::fflush(stdout);
    return 0;
}

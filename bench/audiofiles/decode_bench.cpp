// Decoding 10-minute files into float work files. Compare with the command-line decoders on
// the same files, which the program prints: sox in.wav -t f32 out, mpg123 -s, oggdec -R -b 16.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "audiofiles/audio_file_info.h"

namespace {

int Run(const std::vector<std::string>& argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> a;
        for (const auto& s : argv)
            a.push_back(const_cast<char*>(s.c_str()));
        a.push_back(nullptr);
        execvp(a[0], a.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string& Folder()
{
    static const std::string dir = [] {
        const std::string d = (std::filesystem::temp_directory_path() / "tlv-bench-audiofiles").string();
        std::filesystem::create_directories(d);
        const std::string wav = d + "/long.wav";
        if (!std::filesystem::exists(wav)) {
            Run({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "600", "pinknoise", "vol", "0.5"});
            Run({"lame", "--quiet", "-b", "192", wav, d + "/long.mp3"});
            Run({"oggenc", "-Q", wav, "-o", d + "/long.ogg"});
        }
        std::fprintf(stderr,
                     "fixtures in %s; compare with: sox long.wav -t f32 /dev/null, mpg123 -s long.mp3 "
                     ">/dev/null, oggdec -R -b 16 -o /dev/null long.ogg\n",
                     d.c_str());
        return d;
    }();
    return dir;
}

void DecodeToFloat(benchmark::State& state, const char* name)
{
    const std::string in = Folder() + "/" + name, work = Folder() + "/work.raw";
    for (auto _ : state) {
        TAudioFileInfo info;
        info.OpenFile(in);
        if (!info.Valid || !info.DecodeToFile(work, 32)) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(info.DataBytes);
    }
    std::filesystem::remove(work);
}

void BM_DecodeWav(benchmark::State& s) { DecodeToFloat(s, "long.wav"); }
void BM_DecodeMp3(benchmark::State& s) { DecodeToFloat(s, "long.mp3"); }
void BM_DecodeOgg(benchmark::State& s) { DecodeToFloat(s, "long.ogg"); }
BENCHMARK(BM_DecodeWav)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DecodeMp3)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DecodeOgg)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

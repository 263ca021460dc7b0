// Decoding 10-minute files into work files, side by side with the command-line decoders on
// the same files (sox in.wav -t f32, mpg123 -s, oggdec -R -b 16), each writing its output
// into a file beside ours. The MP3 decoder aims at no more than 1.2 times mpg123's time; the Ogg
// decoder at 1.5 times oggdec's speed or more.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "audiofiles/audio_file_info.h"

namespace {

// Runs a program; its standard output goes into the file output when one is named.
int Run(const std::vector<std::string>& argv, const std::string& output = "")
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (!output.empty()) {
            if (std::FILE* f = std::fopen(output.c_str(), "w")) dup2(fileno(f), STDOUT_FILENO);
        }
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

void Decode(benchmark::State& state, const char* name, int32_t bits)
{
    const std::string in = Folder() + "/" + name, work = Folder() + "/work.raw";
    for (auto _ : state) {
        TAudioFileInfo info;
        info.OpenFile(in);
        if (!info.Valid || !info.DecodeToFile(work, bits)) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(info.DataBytes);
    }
    std::filesystem::remove(work);
}

// The reference decoders, timed the same way.
void Reference(benchmark::State& state, const std::vector<std::string>& argv)
{
    const std::string work = Folder() + "/reference.raw";
    for (auto _ : state)
        if (Run(argv, work) != 0) {
            state.SkipWithError("reference decoder failed");
            break;
        }
    std::filesystem::remove(work);
}

void BM_DecodeWav(benchmark::State& s) { Decode(s, "long.wav", 32); }
void BM_SoxWav(benchmark::State& s) { Reference(s, {"sox", Folder() + "/long.wav", "-t", "f32", "-"}); }
void BM_DecodeMp3(benchmark::State& s) { Decode(s, "long.mp3", 32); }
void BM_DecodeMp3To16Bits(benchmark::State& s) { Decode(s, "long.mp3", 16); }
void BM_Mpg123Mp3(benchmark::State& s) { Reference(s, {"mpg123", "-q", "-s", Folder() + "/long.mp3"}); }
void BM_DecodeOgg(benchmark::State& s) { Decode(s, "long.ogg", 32); }
void BM_OggdecOgg(benchmark::State& s)
{
    Reference(s, {"oggdec", "-Q", "-R", "-b", "16", "-o", "-", Folder() + "/long.ogg"});
}
// Ours and oggdec's in turn on each round; the counter is how many times faster ours is.
void BM_OggAgainstOggdec(benchmark::State& state)
{
    const std::string in = Folder() + "/long.ogg", work = Folder() + "/work.raw", reference = Folder() + "/reference.raw";
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, theirs{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        TAudioFileInfo info;
        info.OpenFile(in);
        if (!info.Valid || !info.DecodeToFile(work, 32)) {
            state.SkipWithError("decode failed");
            break;
        }
        const auto t1 = Clock::now();
        if (Run({"oggdec", "-Q", "-R", "-b", "16", "-o", "-", in}, reference) != 0) {
            state.SkipWithError("reference decoder failed");
            break;
        }
        ours += t1 - t0;
        theirs += Clock::now() - t1;
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    if (ours.count() > 0) state.counters["times_oggdec_speed"] = double(theirs.count()) / double(ours.count());
    std::filesystem::remove(work);
    std::filesystem::remove(reference);
}

BENCHMARK(BM_DecodeWav)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SoxWav)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DecodeMp3)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodeMp3To16Bits)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Mpg123Mp3)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// Wall time: the decode runs on several threads.
BENCHMARK(BM_DecodeOgg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OggdecOgg)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_OggAgainstOggdec)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace

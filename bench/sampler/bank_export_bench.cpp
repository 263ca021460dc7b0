// Writing the imported General MIDI SoundFont back as SoundFont 2, and importing a generated
// 50 MB DLS collection, each beside a plain copy of the same bytes through a stream.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/streams.h"
#include "sampler/sampler_bank.h"
#include "sampler/soundfont_export.h"
#include "test_files.h"

namespace {

// The export benchmark needs this file installed on the machine. Without it, it reports an error
// and times nothing.
constexpr const char* kTimGM6mb = "/usr/share/sounds/sf2/TimGM6mb.sf2";

void TimGM6mbExport(benchmark::State& state)
{
    if (!std::filesystem::exists(kTimGM6mb)) {
        state.SkipWithError("timgm6mb-soundfont is not installed");
        return;
    }
    // Runs before the bank is constructed, the order every benchmark here that builds a bank
    // follows.
    InitZoneDefaults();
    TSamplerBank bank;
    {
        TFileStream f(kTimGM6mb, fmOpenRead);
        bank.LoadFromStream(f, kTimGM6mb);
    }
    // Every round exports the same unchanged bank, so the size left by the last round stands for
    // all of them in the throughput.
    int64_t bytes = 0;
    for (auto _ : state) {
        // A new stream each round makes the growth of its memory part of the measured time.
        TMemoryStream out;
        SoundFontExport(bank, out, "TimGM6mb.sf2");
        bytes = out.Size();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
BENCHMARK(TimGM6mbExport)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> Collection()
{
    // The directory lives only as long as this call, so the collection is returned as bytes in
    // memory. An empty result is caught by the caller.
    tlv_test::TempDir dir;
    const std::string out = dir.File("big.dls");
    tlv_test::RunProgram(
        {tlv_test::kSystemPython, tlv_test::SourcePath("tests/sampler/make_dls.py"), out, "big", "50"});
    return tlv_test::ReadFileBytes(out);
}

void DLSImport50MB(benchmark::State& state)
{
    InitZoneDefaults();
    const TMemoryStream file(Collection());
    if (file.Bytes().empty()) {
        state.SkipWithError("make_dls.py wrote nothing");
        return;
    }
    for (auto _ : state) {
        // Bank and stream are made and destroyed inside the loop, so both costs count in the time.
        TSamplerBank bank;
        TMemoryStream s(file.Bytes());
        benchmark::DoNotOptimize(bank.LoadFromStream(s, "big.dls"));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.Bytes().size()));
}
BENCHMARK(DLSImport50MB)->Unit(benchmark::kMillisecond);

// The same bytes copied through a stream: what the two above are measured against.
void PlainCopy50MB(benchmark::State& state)
{
    // 50u << 20 is 52,428,800 bytes.
    const std::vector<uint8_t> bytes(50u << 20, 7);
    for (auto _ : state) {
        TMemoryStream in(bytes), out;
        // The bytes move twice, into this buffer and on to the second stream, but are counted once
        // in the throughput.
        std::vector<uint8_t> into(bytes.size());
        in.ReadBuffer(into.data(), int64_t(into.size()));
        out.WriteBuffer(into.data(), int64_t(into.size()));
        benchmark::DoNotOptimize(out.Size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(PlainCopy50MB)->Unit(benchmark::kMillisecond);

} // namespace

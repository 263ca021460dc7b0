// Loading large banks: the own format against a plain read of a file of the same size, and
// the chunked compressed form of the earlier format.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include "foundation/stream_helpers.h"
#include "sampler/sampler_bank.h"
#include "test_files.h"

namespace {

// 26,214,400 values of two bytes are 52,428,800 bytes.
constexpr uint32_t kValues = 25 * 1024 * 1024; // 50 MB of 16-bit values

// The first call builds and saves the bank and later calls return the same path, so both
// benchmarks that use it read one identical file. The directory is declared before the path
// because the path's initializer writes into it, and being static it lasts until the program ends.
const std::string& OwnBankFile()
{
    static tlv_test::TempDir dir;
    static const std::string path = [] {
        InitZoneDefaults();
        TSamplerBank bank;
        for (int i = 0; i < 10; ++i) {
            TSBSample* s = bank.Samples.AddSample();
            s->Header.Id = i + 1;
            // Divides without remainder: ten samples of 2,621,440 values each.
            s->Header.Length = kValues / 10;
            s->AllocData(s->Header.Length);
            // The cast wraps the ramp into 16 bits: k = 1057 gives 32767 and k = 1058 gives
            // -32738.
            for (uint32_t k = 0; k < s->Header.Length; ++k)
                s->Values()[k] = int16_t(k * 31);
            bank.Instruments.AddInstrument()->AddZoneForSample(s);
        }
        // Presets are derived from the instruments, so this follows the loop that adds them all.
        bank.BuildPresetsFromInstruments();
        const std::string p = dir.File("big.lb2");
        bank.SaveToFile(p);
        return p;
    }();
    return path;
}

// A body of the earlier format with one sample of reals, in compressed blocks.
std::vector<uint8_t> ChunkedLegacyBank()
{
    const uint32_t values = kValues / 2; // 4 bytes each: 50 MB of body
    // Zero filled, so each field not written below reads as 0. The sample data begins at byte 516,
    // a multiple of four, as the float pointer below needs.
    std::vector<uint8_t> body(352 + 4 + 116 + 44 + size_t(values) * 4 + 4, 0);
    std::memcpy(body.data(), "BANKKNAB1.50", 12);
    StoreLE16(body.data() + 208, 1);
    uint8_t* rec = body.data() + 352 + 4;
    StoreLE32(rec + 12, values);
    // The name is stored as a length byte followed by its three characters.
    rec[17] = 3;
    std::memcpy(rec + 18, "big", 3);
    float* data = reinterpret_cast<float*>(rec + 116 + 44);
    for (uint32_t k = 0; k < values; ++k)
        data[k] = float(k % 1000) / 2000.0f;
    std::vector<uint8_t> blocks;
    constexpr size_t kPiece = 65536;
    // The body of 52,429,320 bytes gives 800 full pieces and a last one of 520 bytes.
    for (size_t at = 0; at < body.size(); at += kPiece) {
        const size_t n = std::min(kPiece, body.size() - at);
        // Starts as the worst-case size; compress then sets it to the real one, and only that many
        // bytes are kept.
        uLongf packedSize = compressBound(uLong(n));
        std::vector<uint8_t> packed(packedSize);
        compress(packed.data(), &packedSize, body.data() + at, uLong(n));
        // An offset rather than a pointer, since the resize may move the buffer. Each block is its
        // packed length in four bytes, then the packed data.
        const size_t head = blocks.size();
        blocks.resize(head + 4 + packedSize);
        StoreLE32(blocks.data() + head, uint32_t(packedSize));
        std::memcpy(blocks.data() + head + 4, packed.data(), packedSize);
    }
    std::vector<uint8_t> file{'Z', 'Q', 'R', 'V', 'S', 'B', 'N', 'K', '1', '.', '5', '0', 0, 0, 0, 0};
    // Fills the last four header bytes with the size of all blocks, their length fields included.
    StoreLE32(file.data() + 12, uint32_t(blocks.size()));
    file.insert(file.end(), blocks.begin(), blocks.end());
    return file;
}

void LoadOwnBank(benchmark::State& state)
{
    // Fetched before the loop, so building the file is never timed.
    const std::string& path = OwnBankFile();
    for (auto _ : state) {
        TSamplerBank bank;
        if (!bank.Reload(path)) state.SkipWithError("the bank did not load");
    }
}
BENCHMARK(LoadOwnBank)->Unit(benchmark::kMillisecond);

void ReadPlainFileOfTheSameSize(benchmark::State& state)
{
    const std::string& path = OwnBankFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(tlv_test::ReadFileBytes(path));
}
BENCHMARK(ReadPlainFileOfTheSameSize)->Unit(benchmark::kMillisecond);

void LoadChunkedLegacyBank(benchmark::State& state)
{
    const std::vector<uint8_t> file = ChunkedLegacyBank();
    for (auto _ : state) {
        TSamplerBank bank;
        TMemoryStream s(file);
        if (bank.LoadFromStream(s, "big.wbf") == 0) state.SkipWithError("the bank did not load");
    }
}
BENCHMARK(LoadChunkedLegacyBank)->Unit(benchmark::kMillisecond);

} // namespace

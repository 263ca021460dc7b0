// Peak memory of the plug-in core reading a payload that inflates far beyond what its size
// can hold ("peak_mb"): a design header and 1 GB of zeros in a container of about 1.4 MB,
// refused at a multiple of the container rather than at the absolute cap.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "foundation/chunked_compression.h"
#include "foundation/streams.h"
#include "peak_memory.h"
#include "platform/atomic_file.h"
#include "structure/design_export.h"
#include "structure/structure_files.h"
#include "test_files.h"

namespace {

void BM_DesignPayloadBombIsRefusedInProportion(benchmark::State& State)
{
    tlv_test::TempDir dir;
    TMemoryStream payload;
    sct::WriteDesignFileHeader(payload);
    payload.SetSize(int64_t(1) << 30);
    TMemoryStream container;
    CompressInChunks(&payload, &container);
    payload.Clear();
    std::vector<uint8_t> tail = container.TakeBytes();
    sct::Scramble(tail.data(), tail.size());
    std::string file(64, 'x');
    file.append(tail.begin(), tail.end());
    for (int i = 0; i < 4; ++i)
        file.push_back(char(tail.size() >> (8 * i)));
    const std::string path = dir.File("bomb.so");
    plat::WriteFileAtomically(path, file);
    double peak = 0;
    for (auto _ : State) {
        TMemoryStream out;
        std::string error;
        tlv_test::ResetPeakResident();
        const double before = tlv_test::PeakResidentMb();
        if (sct::ExtractDesignPayload(path, out, error)) State.SkipWithError("the bomb was read");
        peak = tlv_test::PeakResidentMb() - before;
    }
    State.counters["peak_mb"] = peak;
    State.counters["file_mb"] = double(file.size()) / 1e6;
}
BENCHMARK(BM_DesignPayloadBombIsRefusedInProportion)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// Peak memory of reading compressed legacy banks ("peak_mb", the resident size at its worst
// during one read): a body of zeros beyond what the format holds, refused, and a real body
// whose skip block holds a gigabyte of zeros. Both should stay within a few MB of the bank
// they leave, however far the body inflates.
#include <benchmark/benchmark.h>

#include "legacy_bank_bytes.h"
#include "peak_memory.h"
#include "sampler/legacy_bank_format.h"
#include "sampler/sampler_bank.h"

namespace {

void ReadPeak(benchmark::State& State, const std::vector<uint8_t>& File, bool Reads)
{
    double peak = 0;
    for (auto _ : State) {
        TSamplerBank bank;
        TMemoryStream s(File);
        tlv_test::ResetPeakResident();
        const double before = tlv_test::PeakResidentMb();
        if (ReadLegacyBank(bank, s) != Reads) State.SkipWithError("the bank was not read as expected");
        peak = tlv_test::PeakResidentMb() - before;
    }
    State.counters["peak_mb"] = peak;
    State.counters["file_mb"] = double(File.size()) / 1e6;
}

void BM_LegacyBombBeyondTheFormatIsRefused(benchmark::State& State)
{
    ReadPeak(State, tlv_test::ChunkedLegacyBank(tlv_test::EmptyLegacyBankHead(0), 32769, {0, 0, 0, 0}), false);
}
BENCHMARK(BM_LegacyBombBeyondTheFormatIsRefused)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LegacyGigabyteSkipBlockReads(benchmark::State& State)
{
    ReadPeak(State, tlv_test::ChunkedLegacyBank(tlv_test::EmptyLegacyBankHead(16384), 16384, {0, 0, 0, 0}), true);
}
BENCHMARK(BM_LegacyGigabyteSkipBlockReads)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

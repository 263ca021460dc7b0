/*
 * Turns exported sample files into zones of one instrument in a sampler bank. ExportBankOf finds
 * or makes the bank, and each added instrument or zone is followed by Refresh and PublishBanks,
 * because players read a published copy and not the bank being edited.
 */
#include "sampler/export_bank.h"

#include <algorithm>

#include "foundation/file_utils.h"
#include "sampler/bank_model.h"
#include "sampler/sample_io.h"
#include "sampler/sampler.h"
#include "sampler/sampler_bank.h"

namespace smp {

namespace {
constexpr int32_t kOwnFormat = 0;

uint8_t KeyByte(int32_t Key) { return uint8_t(std::clamp(Key, 0, 127)); }
} // namespace

void ExportBank::AddInstrument(const std::string& Name)
{
    instrument_ = bank_.Instruments.AddInstrument();
    instrument_->SetName(Name);
    bank_.Refresh();
    sampler_.PublishBanks();
}

bool ExportBank::AddSampleZone(const std::string& FileName, int32_t LowKey, int32_t HighKey, int32_t RootKey)
{
    if (!instrument_) AddInstrument(song::kExportInstrumentName);
    TSBSample* sample = bank_.Samples.AddSample();
    // The sample must be in the bank before the import fills it, so a failed import has to delete
    // it again.
    if (ImportWave(*sample, bank_.Samples, FileName, true, false, 0) < 0) {
        bank_.Samples.DeleteSample(sample);
        return false;
    }
    sample->SetName(fnd::ExtractFileName(FileName));
    // The root goes to both sample and zone: the player reads the zone's only when its OwnRootKey
    // is 1.
    sample->Header.RootKey = KeyByte(RootKey);
    TSBInstrumentZone* zone = instrument_->AddZoneForSample(sample);
    zone->Params.KeyLow = KeyByte(LowKey);
    // A reversed range shrinks to its low key: 60 to 55 becomes 60 to 60.
    zone->Params.KeyHigh = KeyByte(std::max(LowKey, HighKey));
    zone->Params.RootKey = KeyByte(RootKey);
    bank_.Refresh();
    sampler_.PublishBanks();
    return true;
}

void ExportBank::MarkModified() { bank_.SetModified(true); }

ExportBank* ExportBankOf(TSampler& Sampler, int32_t MidiBank)
{
    static std::unique_ptr<ExportBank> current;
    // Ends the previous answer even when this call then returns null.
    current.reset();
    TSamplerBank* bank = Sampler.Banks.BankByNumber(MidiBank);
    if (!bank) {
        bank = Sampler.Banks.NewBank(MidiBank, kOwnFormat);
        if (!bank) return nullptr;
        Sampler.BanksChanged();
    }
    current = std::make_unique<ExportBank>(Sampler, *bank);
    return current.get();
}

} // namespace smp

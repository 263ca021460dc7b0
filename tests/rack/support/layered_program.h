#pragma once

// The sampler window's kind of edit that needs players with more room: every zone of the
// instruments that a bank's first program plays gets Times copies over it, so a note of it
// sounds louder; the edit is published and told to the rack as the window leaves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sampler/sampler.h"
#include "sampler/sampler_banks.h"

namespace rack_test {

inline void LayerFirstProgram(TSampler& Sampler, int32_t BankNumber = 0, int Times = 5)
{
    TSamplerBank* bank = Sampler.Banks.BankByNumber(BankNumber);
    ASSERT_NE(bank, nullptr);
    TSBPreset* preset = nullptr;
    for (int32_t i = 0; i < bank->Presets.Count() && !preset; ++i)
        if (TSBPreset* p = bank->Presets.Get(i); p && p->MidiBank == 0 && p->Program == 0) preset = p;
    ASSERT_NE(preset, nullptr);
    std::vector<TSBInstrument*> done;
    for (int32_t z = 0; z < preset->Count(); ++z) {
        TSBInstrument* instrument = preset->Get(z) ? preset->Get(z)->Instrument() : nullptr;
        if (!instrument || std::find(done.begin(), done.end(), instrument) != done.end()) continue;
        done.push_back(instrument);
        const int32_t zones = instrument->Count();
        for (int32_t j = 0; j < zones; ++j) {
            const TSBInstrumentZone* zone = instrument->Get(j);
            if (!zone || !zone->Sample()) continue;
            for (int k = 0; k < Times; ++k)
                instrument->AddZoneForSample(zone->Sample())->Params = zone->Params;
        }
    }
    bank->Refresh();
    Sampler.BanksChanged();
}

} // namespace rack_test

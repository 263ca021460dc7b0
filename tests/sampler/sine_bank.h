#pragma once

// A generated bank for the sampler cards' tests and benchmarks: a looping sine of 441 Hz at
// its root key 60 (a period of 100 frames at 44.1 kHz), as sample 0, as an instrument over
// every key, and as preset 0 of MIDI bank 0, so the global bank map has it at the bank's number.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "render_scope.h"
#include "sampler/sampler.h"
#include "sampler/zone_params.h"

namespace tlv_test {

inline constexpr int32_t kSineBankNumber = 3;
inline constexpr double kSineBankHz = 441.0;

inline void AddSineBank(TSampler& sampler, bool loop = true)
{
    constexpr int kFrames = 4410, kPeriod = 100;
    TSamplerBank* bank = sampler.Banks.NewBank(kSineBankNumber, 0);
    TSBSample* s = bank->Samples.AddSample();
    s->AllocData(kFrames);
    for (int k = 0; k < kFrames; ++k)
        s->Values()[k] = int16_t(8000.0 * std::sin(k * 2 * 3.14159265358979 / kPeriod));
    s->Header.Length = uint32_t(kFrames);
    s->Header.Scale = 1.0f / 32768.0f;
    s->Header.RootKey = 60;
    s->Header.LoopMode = loop ? 1 : 0;
    s->Header.LoopEnd = kFrames - 10;
    s->Wave.Header.SampleRate = 44100;
    TSBInstrument* instrument = bank->Instruments.AddInstrument();
    FillInstrumentZoneDefaults(instrument->AddZoneForSample(s)->Params);
    TSBPresetZone* zone = bank->Presets.AddPreset()->AddZone();
    zone->SetInstrument(instrument);
    FillPresetZoneDefaults(zone->Params);
    bank->Refresh();
    sampler.Banks.RebuildGlobalMap();
    sampler.PublishBanks();
}

// The sine bank with its instrument sounding Layers zones on every key.
inline void AddLayeredSineBank(TSampler& sampler, int Layers)
{
    AddSineBank(sampler);
    TSamplerBank* bank = sampler.Banks.BankByNumber(kSineBankNumber);
    TSBInstrument* instrument = bank->Instruments.Get(0);
    for (int k = 1; k < Layers; ++k)
        FillInstrumentZoneDefaults(instrument->AddZoneForSample(bank->Samples.Get(0))->Params);
    bank->Refresh();
    sampler.PublishBanks();
}

struct FirstNotes {
    std::size_t allocations = 0;
    double rms = 0;
};

// Keys 60 and 64 held for 60 blocks each inside a render scope: its allocations and the left
// channel's level.
template <class Card> FirstNotes PlayFirstNotes(Card& card)
{
    constexpr int16_t kNoteOn = 144;
    double sum = 0;
    std::size_t frames = 0;
    RenderScope scope;
    for (int16_t key : {60, 64}) {
        card.ReceiveMidi({kNoteOn, key, 120, 0});
        for (int b = 0; b < 60; ++b) {
            card.ProcessBlock();
            const float* o = card.OutputBlock(0);
            for (int32_t i = 0; i < card.Frames(); ++i)
                sum += double(o[2 * i]) * o[2 * i];
            frames += std::size_t(card.Frames());
        }
    }
    return {scope.Allocations(), std::sqrt(sum / double(frames))};
}

} // namespace tlv_test

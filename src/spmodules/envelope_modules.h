#pragma once

// The gate-triggered envelope modules: always evaluated in the audio path, one envelope
// engine per voice; times in milliseconds.

#include <cstdint>
#include <string>

#include "dsp/envelopes.h"
#include "spmodules/midi_sources.h"

// What an envelope input sets on the engine.
enum class TEnvInput : uint8_t { Gate, Attack, Decay, Sustain, Release, Break, Decay2 };

class TSPEnvelope : public TSPAlwaysCritical {
public:
    TSPEnvelope();

    void NonCriticalInputChanged(TSPPushRecord& Record) override;
    void UpdateEngineFlags() override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    void WriteDataToStream(TStream& Stream) override;

    uint8_t Logarithmic = 0;

protected:
    // Ports and texts of the type id's row.
    void Describe(int32_t Type);
    TEnvInput InputRole(int16_t Input) const;

private:
    int32_t FType = 0;
};

template <class EngineT, int32_t Type> class TSPEnvelopeLeaf : public TSPEnvelope {
public:
    TSPEnvelopeLeaf() { Describe(Type); }
    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<EngineT>(); }
    bool CopyVoiceStateFrom(TSPBAse& From) override { return spm::CopyEngineStates<EngineT>(*this, From); }
};

// The type ids of the envelope modules above.
inline constexpr int32_t kEnvelopeTypes[] = {62, 63, 64, 65, 74, 75, 76, 166};

using TSPAEnvelope = TSPEnvelopeLeaf<TDSPAEnvelope, 62>;
using TSPADEnvelope = TSPEnvelopeLeaf<TDSPADEnvelope, 63>;
using TSPADREnvelope = TSPEnvelopeLeaf<TDSPADREnvelope, 64>;
using TSPADSREnvelope = TSPEnvelopeLeaf<TDSPADSR, 65>;
using TSPDSREnvelope = TSPEnvelopeLeaf<TDSPDSREnvelope, 74>;
using TSPDREnvelope = TSPEnvelopeLeaf<TDSPDREnvelope, 75>;
using TSPDEnvelope = TSPEnvelopeLeaf<TDSPDEnvelope, 76>;
using TSPDBDREnvelope = TSPEnvelopeLeaf<TDSPDBDREnvelope, 166>;

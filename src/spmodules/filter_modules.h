#pragma once

// The filter family and the three-band equaliser: the modules name the ports, hand pushed
// values to the engines' setters and pick the engine's process variant from which of the
// cutoff and resonance (or bandwidth) inputs live signals drive.

#include <cstdint>
#include <limits>
#include <memory>

#include "dsp/equalisers.h"
#include "dsp/filter_butterworth.h"
#include "dsp/filter_ladder.h"
#include "dsp/filter_one_pole.h"
#include "spmodules/midi_sources.h"

inline constexpr int32_t kThreeBandEQType = 150;

namespace spm {

// Which of a filter engine's process routines runs, after the inputs a live signal drives.
enum class FilterVariant : uint8_t {
    Plain,
    CutoffMod,
    ResonanceMod,
    BandwidthMod,
    CutoffResonanceMod,
    CutoffBandwidthMod,
};

FilterVariant SelectFilterVariant(bool CutoffLive, bool ShapeLive, bool BandwidthMode);
// Points the engine's block and sample routines at the variant's.
void UseFilterVariant(TDSPFilter& Engine, FilterVariant Variant);

// Every equaliser input but the signal may be driven by a live signal; those are read once
// per block (bit k of Reads for input k) and go through the setters when they change.
class ThreeBandEQNode : public TDSP3BandEQ {
public:
    void ProcessInputBuffer() override;
    void ProcessInputSample() override;

    uint32_t Reads = 0;
    // The control values last read (NaN: none yet), so a steady input sets nothing.
    float Last[6] = {kNone, kNone, kNone, kNone, kNone, kNone};

private:
    static constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    void ReadControls(int32_t Index);
};

} // namespace spm

class TSPFilter : public TSignalProcessor {
public:
    TSPFilter();

    virtual void BuildPorts(int16_t InputCount, bool Resonance);
    // New engines start with the unconnected inputs' values.
    void ConfigureEngine(int16_t Voice) override;
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
    void UpdateEngineFlags() override;
    void ResetInputValue(int16_t Input) override;

    TDSPFilter* FilterEngine(int16_t Voice) const { return static_cast<TDSPFilter*>(Engine(Voice)); }

    bool BandwidthMode = false;
    spm::FilterVariant Variant = spm::FilterVariant::Plain;

private:
    void ApplyUnconnected(TDSPFilter& Engine, int16_t Input);
};

class TSPCFilter : public TSPFilter {
public:
    TSPCFilter() { BuildPorts(2, true); }
};

class TSPQFilter : public TSPFilter {
public:
    TSPQFilter() { BuildPorts(3, true); }
};

class TSPBFilter : public TSPFilter {
public:
    TSPBFilter()
    {
        BandwidthMode = true;
        BuildPorts(3, false);
    }
};

namespace spm {
void ApplyFilterTexts(TSPBAse& Module, int32_t Type);
}

// One class per type id: the engine it creates and the texts of its row.
template <class Base, class EngineT, int32_t Type> class TSPFilterModule : public Base {
public:
    TSPFilterModule() { spm::ApplyFilterTexts(*this, Type); }
    void CreateEngine(int16_t Voice) override { this->Engines[size_t(Voice)] = std::make_unique<EngineT>(); }
    bool CopyVoiceStateFrom(TSPBAse& From) override { return spm::CopyEngineStates<EngineT>(*this, From); }
};

using TSPLPFilter1 = TSPFilterModule<TSPQFilter, T24DBResonantFilter2LP, 109>;
using TSPHPFilter1 = TSPFilterModule<TSPQFilter, T24DBResonantFilter2HP, 110>;
using TSPBPFilter1 = TSPFilterModule<TSPBFilter, T24DBResonantFilter2BP, 111>;
using TSPButterworthFilter1LP = TSPFilterModule<TSPQFilter, TButterworthFilter1LP, 142>;
using TSPButterworthFilter1HP = TSPFilterModule<TSPQFilter, TButterworthFilter1HP, 143>;
using TSPButterworthFilter2LP = TSPFilterModule<TSPCFilter, TButterworthFilter2LP, 144>;
using TSPButterworthFilter2HP = TSPFilterModule<TSPCFilter, TButterworthFilter2HP, 145>;
using TSPButterworthFilter2BP = TSPFilterModule<TSPBFilter, TButterworthFilter2BP, 146>;
using TSPButterworthFilter2BR = TSPFilterModule<TSPBFilter, TButterworthFilter2BR, 147>;
using TSPOnePoleFilter1LP = TSPFilterModule<TSPCFilter, TDSPOnePoleFilterLP, 151>;
using TSPOnePoleFilter1HP = TSPFilterModule<TSPCFilter, TDSPOnePoleFilterHP, 152>;
using TSPOnePoleFilter1LP4 = TSPFilterModule<TSPCFilter, TDSPOnePoleFilterLP4, 153>;
using TSPOnePoleFilter1BP = TSPFilterModule<TSPBFilter, TDSPOnePoleFilterBP, 154>;
using TSPOnePoleFilter1BR = TSPFilterModule<TSPBFilter, TDSPOnePoleFilterBR, 155>;

class TSP3BandEQ : public TSPAlwaysCritical {
public:
    TSP3BandEQ();
    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<spm::ThreeBandEQNode>(); }
    void ConfigureEngine(int16_t Voice) override;
    void UpdateEngineFlags() override;
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
    void SetPulledValue(int16_t Input, int16_t Voice, float Value) override;
    void ResetInputValue(int16_t Input) override;

    spm::ThreeBandEQNode* EQEngine(int16_t Voice) const { return static_cast<spm::ThreeBandEQNode*>(Engine(Voice)); }

private:
    static void Apply(TDSP3BandEQ& Engine, int16_t Input, float Value);
    static void ApplyUnconnected(TDSP3BandEQ& Engine, int16_t Input);
};

#pragma once

// Non-linear modules over existing nodes: the switchable wave shaper, the threshold
// distortion and the reed and jet tables of the physical models. Pushed values go to the
// engines' setters; unconnected inputs get their working values, not the port defaults.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "dsp/saturators.h"
#include "dsp/shapers.h"
#include "dsp/stk_jet_table.h"
#include "dsp/stk_reed_table.h"
#include "spmodules/signal_processor.h"

inline constexpr int32_t kMultiShaperType = 86;
inline constexpr int32_t kDistortionType = 88;
inline constexpr int32_t kReedTableType = 156;
inline constexpr int32_t kJetTableType = 157;

namespace spm {

// Input k of a module goes to its engine through Set; an unconnected one stands for
// Unconnected.
template <class EngineT> struct InputSetter {
    void (EngineT::*Set)(float);
    float Unconnected;
};

// A shaper whose inner shapers of every type are made with it, so a type pushed while the
// design plays (a controller on the type input) swaps one in instead of allocating.
class MultiShaperNode : public TDSPMultiShaper1 {
public:
    MultiShaperNode();
    ~MultiShaperNode() override;
    void SelectType(float Value)
    {
        if (Value != TypeValue) SetType(Value);
    }
    void CreateShaper() override;

private:
    std::array<dsp::ShaperPtr, dsp::kMaxShaperType + 1> FPool;
    int16_t FInnerType = 0;
};

// The distortion reading its connected inputs through their pointers and the others from
// the values set on it, so unconnected thresholds, levels and mix take effect.
class DistortionNode : public TDSPDistortion1 {
public:
    void ProcessInputBuffer() override;
    void ProcessInputSample() override;

    uint32_t Reads = 0;

private:
    void Step(int32_t Index);
};

} // namespace spm

// A module whose inputs map one to one onto engine setters.
template <class EngineT> class TSPSetterModule : public TSignalProcessor {
public:
    explicit TSPSetterModule(std::span<const spm::InputSetter<EngineT>> Setters) : FSetters(Setters) {}

    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<EngineT>(); }
    void ConfigureEngine(int16_t Voice) override
    {
        if (EngineT* e = Typed(Voice))
            for (int16_t i = 0; i < InputCount(); ++i)
                if (Input(i).Connections.empty()) Apply(*e, i, Unconnected(i));
    }
    void ResetInputValue(int16_t Index) override
    {
        TSignalProcessor::ResetInputValue(Index);
        for (int16_t v = 0; v < VoiceCount; ++v)
            if (EngineT* e = Typed(v)) Apply(*e, Index, Unconnected(Index));
    }
    void NonCriticalInputChanged(TSPPushRecord& Record) override
    {
        if (EngineT* e = Typed(Record.Voice)) Apply(*e, Record.Input, Record.Value);
        TSignalProcessor::NonCriticalInputChanged(Record);
    }

    EngineT* Typed(int16_t Voice) const { return static_cast<EngineT*>(Engine(Voice)); }

private:
    float Unconnected(int16_t Index) const
    {
        return Index >= 0 && size_t(Index) < FSetters.size() ? FSetters[size_t(Index)].Unconnected : 0.0f;
    }
    void Apply(EngineT& E, int16_t Index, float Value)
    {
        if (Index >= 0 && size_t(Index) < FSetters.size()) (E.*FSetters[size_t(Index)].Set)(Value);
    }

    std::span<const spm::InputSetter<EngineT>> FSetters;
};

class TSPShaper : public TSPSetterModule<spm::MultiShaperNode> {
public:
    TSPShaper();
};

class TSPMultiShaper1 : public TSPShaper {
public:
    TSPMultiShaper1();
};

class TSPDistortion1 : public TSPSetterModule<spm::DistortionNode> {
public:
    TSPDistortion1();
    void UpdateEngineFlags() override;
    void NonCriticalUpdate() override;
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
};

class TSPReedTable : public TSPSetterModule<TDSPSTK_ReedTabl> {
public:
    TSPReedTable();
};

class TSPJetTable : public TSPSetterModule<TDSPSTK_JetTabl> {
public:
    TSPJetTable();
};

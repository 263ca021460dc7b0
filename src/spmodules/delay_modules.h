/*
 * Declares module classes that differ mainly in the engine they build: TSPDelay holds the shared
 * properties, and a leaf adds a constructor and its own MakeEngine. CopyVoiceStateFrom and
 * DelayEngine treat the result as a TDSPDelay, so code using them need not know the leaf.
 * Input3IsDamping is the second switch, turned over for the two comb 2 classes by a small base of
 * their own. The reverb and the multi-filter stand beside this tree: each builds one fixed engine
 * class and so has its own typed accessor and state copy.
 */
#pragma once

// The delay family of a design (delays, combs, all-passes, waveguides), the Schroeder reverb
// and the multi-filter: modules that own one delay-line or filter engine per voice, route
// pushed values to its setters and pick the routine that re-reads the live inputs.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dsp/delay_lines.h"
#include "dsp/multi_filter.h"
#include "dsp/schroeder_reverb.h"
#include "spmodules/midi_sources.h"

namespace spm {
// Buffer lengths a design file may ask for; anything else is brought into this range.
inline constexpr int32_t kMinMaxDelay = 1;
// Read as milliseconds, as the parameter of ClampMaxDelay suggests, the upper end is 600 seconds,
// or ten minutes.
inline constexpr int32_t kMaxMaxDelay = 600000;
int32_t ClampMaxDelay(int32_t Ms);
} // namespace spm

class TSPDelay : public TSPAlwaysCritical {
public:
    // While this constructor runs the object is still a plain TSPDelay, so virtual calls made from
    // it reach TSPDelay's own MakeEngine and Input3IsDamping. Set-up that depends on the leaf
    // belongs in the leaf's constructor or later.
    TSPDelay();

    void CreateEngine(int16_t Voice) override;
    void EnginesCreated() override;
    bool CopyVoiceStateFrom(TSPBAse& From) override { return spm::CopyEngineStates<TDSPDelay>(*this, From); }
    void PropertiesChanged() override;
    void UpdateEngineFlags() override;
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    void WriteDataToStream(TStream& Stream) override;

    virtual void ApplyMaxDelay();
    virtual void ApplyTimeUnit();

    // The cast is unchecked: it relies on the voice's engine being a TDSPDelay, which is why
    // MakeEngine returns that type. A null engine stays null through the cast, so test the result
    // before use.
    TDSPDelay* DelayEngine(int16_t Voice) const { return static_cast<TDSPDelay*>(Engine(Voice)); }

    uint8_t Interpolate = 0;
    uint8_t Loop = 0;
    uint8_t TimeUnit = 0;
    int32_t MaxDelay = TDSPDelay::kDefaultMaxDelay;

protected:
    // The engine class the properties choose.
    virtual std::unique_ptr<TDSPDelay> MakeEngine() const { return std::make_unique<TDSPIntegerDelay>(); }
    // Input 3 is the damping of the comb 2 family and the pitch of every other member.
    virtual bool Input3IsDamping() const { return false; }
    // Signal, time and feedback (and Count - 3 more inputs), one output.
    void BasePorts(int16_t Count);
    void SetTexts(const char* Name, int32_t Help, const char* Description);
    bool InputLive(int16_t Input) const;
};

// Exists to flip Input3IsDamping for the integer and the fractional comb 2 together. A further
// comb 2 variant must derive from here; derived straight from TSPDelay, its input 3 would count as
// pitch.
class TSPCombFilter2Base : public TSPDelay {
public:
    TSPCombFilter2Base();

protected:
    bool Input3IsDamping() const override { return true; }
};

class TSPIntegerDelay : public TSPDelay {
public:
    TSPIntegerDelay();

protected:
    std::unique_ptr<TDSPDelay> MakeEngine() const override;
};

// The constructors of TSPDelay and TSPIntegerDelay run first, so what this class sets in its own
// constructor replaces their values.
class TSPLoopDelay : public TSPIntegerDelay {
public:
    TSPLoopDelay();

protected:
    // A fixed choice: the inherited Interpolate and Loop properties have no say in which engine
    // class is built here.
    std::unique_ptr<TDSPDelay> MakeEngine() const override { return std::make_unique<TDSPLoopDelay>(); }
};

class TSPFractionalDelay : public TSPDelay {
public:
    TSPFractionalDelay();

protected:
    std::unique_ptr<TDSPDelay> MakeEngine() const override { return std::make_unique<TDSPFractionalDelayX>(); }
};

// Derives from TSPIntegerDelay, not from TSPFractionalDelay: a change to the integer module
// reaches this one too, and a dynamic_cast to TSPIntegerDelay succeeds on it.
class TSPFractionalLoopDelay : public TSPIntegerDelay {
public:
    TSPFractionalLoopDelay();

protected:
    std::unique_ptr<TDSPDelay> MakeEngine() const override { return std::make_unique<TDSPFractionalLoopDelay>(); }
};

class TSPCombFilter : public TSPDelay {
public:
    TSPCombFilter();

protected:
    std::unique_ptr<TDSPDelay> MakeEngine() const override;
};

// A sibling of TSPCombFilter, not a subclass, so an override added there does not reach this
// class. The all-pass and waveguide variants below are siblings in the same way.
class TSPCombFilterFrac : public TSPDelay {
public:
    TSPCombFilterFrac();

protected:
    std::unique_ptr<TDSPDelay> MakeEngine() const override;
};

class TSPCombFilter2 : public TSPCombFilter2Base {
public:
    TSPCombFilter2();

protected:
    std::unique_ptr<TDSPDelay> MakeEngine() const override;
};

class TSPCombFilter2Frac : public TSPCombFilter2Base {
public:
    TSPCombFilter2Frac();

protected:
    std::unique_ptr<TDSPDelay> MakeEngine() const override;
};

class TSPAllPassFilter : public TSPDelay {
public:
    TSPAllPassFilter();

protected:
    std::unique_ptr<TDSPDelay> MakeEngine() const override;
};

class TSPAllPassFilterFrac : public TSPDelay {
public:
    TSPAllPassFilterFrac();

protected:
    std::unique_ptr<TDSPDelay> MakeEngine() const override;
};

class TSPAllPassFilter2 : public TSPDelay {
public:
    TSPAllPassFilter2();

protected:
    std::unique_ptr<TDSPDelay> MakeEngine() const override;
};

class TSPAllPassFilter2Frac : public TSPDelay {
public:
    TSPAllPassFilter2Frac();

protected:
    std::unique_ptr<TDSPDelay> MakeEngine() const override;
};

class TSPWaveGuideDelay : public TSPDelay {
public:
    TSPWaveGuideDelay();

protected:
    std::unique_ptr<TDSPDelay> MakeEngine() const override;
};

class TSPWaveGuideDelayFM1 : public TSPDelay {
public:
    TSPWaveGuideDelayFM1();

protected:
    std::unique_ptr<TDSPDelay> MakeEngine() const override;
};

class TSPWaveGuideDelay2 : public TSPDelay {
public:
    TSPWaveGuideDelay2();

protected:
    std::unique_ptr<TDSPDelay> MakeEngine() const override;
};

class TSPWaveGuideDelayFM2 : public TSPDelay {
public:
    TSPWaveGuideDelayFM2();

protected:
    std::unique_ptr<TDSPDelay> MakeEngine() const override;
};

// ApplyMaxDelay and ApplyTimeUnit have the same names as in TSPDelay but are separate virtuals:
// the two classes share no base that declares them here, so a change to the delay pair has to be
// repeated for the reverb by hand.
class TSPSchroederReverb : public TSPAlwaysCritical {
public:
    TSPSchroederReverb();

    // Voice must be a valid index into Engines; a negative one would become a huge size_t.
    // Assigning replaces the voice's former engine, so fetch a pointer from ReverbEngine again
    // afterwards.
    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<TDSPSchroederReverb>(); }
    void EnginesCreated() override;
    bool CopyVoiceStateFrom(TSPBAse& From) override { return spm::CopyEngineStates<TDSPSchroederReverb>(*this, From); }
    void UpdateEngineFlags() override;
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
    void AssignOldProperties(const std::vector<TSPOldProperty>& Properties) override;
    void ReadDataFromStream(TStream& Stream, const std::string& Version) override;
    void WriteDataToStream(TStream& Stream) override;

    virtual void ApplyMaxDelay();
    virtual void ApplyTimeUnit();

    TDSPSchroederReverb* ReverbEngine(int16_t Voice) const { return static_cast<TDSPSchroederReverb*>(Engine(Voice)); }

    int32_t MaxDelay = TDSPDelay::kDefaultMaxDelay;
    uint8_t TimeUnit = 0;
};

class TSPMultiFilterBase : public TSPAlwaysCritical {};

class TSPMultiFilter : public TSPMultiFilterBase {
public:
    TSPMultiFilter();

    void CreateEngine(int16_t Voice) override { Engines[size_t(Voice)] = std::make_unique<TDSPMultiFilter>(); }
    bool CopyVoiceStateFrom(TSPBAse& From) override { return spm::CopyEngineStates<TDSPMultiFilter>(*this, From); }
    // New engines start with the unconnected inputs' values.
    void ConfigureEngine(int16_t Voice) override;
    void NonCriticalInputChanged(TSPPushRecord& Record) override;
    void ResetInputValue(int16_t Input) override;

    TDSPMultiFilter* FilterEngine(int16_t Voice) const { return static_cast<TDSPMultiFilter*>(Engine(Voice)); }

private:
    // Static and given the engine by reference, so the caller must have ruled out a missing engine
    // first.
    static void ApplyInput(TDSPMultiFilter& Engine, int16_t Input, float Value);
    // Being static and without a Value parameter, it cannot read the port defaults of this module
    // object.
    static void ApplyUnconnected(TDSPMultiFilter& Engine, int16_t Input);
};

#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dsp/butterworth_flt32.h"
#include "dsp/dsp_control.h"
#include "foundation/conversions.h"

namespace dsp {

// Cutoff, resonance and bandwidth handed from another thread to the audio thread: the
// latest value of each waits until the audio thread takes them at a block boundary.
class TQueuedParameters {
public:
    enum : uint32_t { kCutoff = 1, kResonance = 2, kBandwidth = 4 };

    void Queue(uint32_t Bit, float Value)
    {
        FValues[Index(Bit)].store(Value, std::memory_order_relaxed);
        FMask.fetch_or(Bit, std::memory_order_release);
    }
    bool Pending() const { return FMask.load(std::memory_order_relaxed) != 0; }
    // Sets the waiting values on Filter, cutoff first, then resonance, then bandwidth.
    template <class Target> void Take(Target& Filter)
    {
        const uint32_t mask = FMask.exchange(0, std::memory_order_acquire);
        if (mask & kCutoff) Filter.SetCutoff(FValues[0].load(std::memory_order_relaxed));
        if (mask & kResonance) Filter.SetResonance(FValues[1].load(std::memory_order_relaxed));
        if (mask & kBandwidth) Filter.SetBandwidth(FValues[2].load(std::memory_order_relaxed));
    }

private:
    static int Index(uint32_t Bit) { return Bit == kCutoff ? 0 : Bit == kResonance ? 1 : 2; }
    std::atomic<float> FValues[3] = {};
    std::atomic<uint32_t> FMask{0};
};

} // namespace dsp

// Most filters read the cutoff as a fraction of this top of the audio band.
inline constexpr float kCutoffTop = 22050.0f;
inline constexpr float kInvCutoffTop = 0.00004535147f;
// The cutoff is hertz at every rate. Each filter's mapping was tuned at this rate: it is worked out
// as there and then carried to the running rate, so at 44.1 kHz the coefficients stay as they were.
inline constexpr int32_t kTunedRate = 44100;
inline constexpr int32_t kTunedHalfRate = kTunedRate / 2;

// Common base of every filter. Each has a cutoff in Hz and a resonance and a bandwidth in
// 0..1, and maps them onto its own working ranges before it computes coefficients.
class TDSPFilter : public TDSPControl {
public:
    TDSPFilter();
    ~TDSPFilter() override;

    void SetInfo(TDSPRateInfo& Record) override;
    void BuffersChanged() override;
    void ReleaseBuffers() override;
    void ResetBuffers() override;
    // A new voice's filter: its memory cleared, its settings kept.
    void ResetState() override { ClearBuffers(); }
    void ProcessBlock() override;
    void Recalculate() override;
    void ProcessInputBuffer() override;
    void ProcessInputSample() override;

    virtual void SetBandwidth(float Value);
    virtual void SetResonance(float Value);
    virtual void SetCutoff(float Value);
    virtual void ProcessCutoffModBlock();
    virtual void ProcessResonanceModBlock();
    virtual void ProcessCutoffResonanceModBlock();
    virtual void ProcessBandwidthModBlock();
    virtual void ProcessCutoffBandwidthModBlock();
    virtual void ProcessCutoffModSample();
    virtual void ProcessResonanceModSample();
    virtual void ProcessCutoffResonanceModSample();
    virtual void ProcessBandwidthModSample();
    virtual void ProcessBandwidthCutoffModSample();

    // Takes From's own and parameter blocks, as TDSPBaseControl::TakeBlocks does.
    void TakeBlocks(TDSPFilter& From);

    void SetCutoffAndFill(float Value);
    void BeginUpdate() { ++UpdateLock; }
    void EndUpdate();
    void SetBandwidthOffsetsCutoff(bool Flag) { BandwidthOffsetsCutoff = Flag; }

    void UpdateWorkingCutoff();
    void UpdateWorkingResonance();
    void UpdateWorkingBandwidth();

    // Hand-over from another thread (the GUI): the value waits until the audio thread
    // reaches its next block boundary, so rendering never waits and never runs on
    // half-computed coefficients. Kept for their callers: the cards hand their values over
    // through the multi-filter's own queue; its tests drive a bare filter's here.
    void QueueCutoff(float Value) { FQueued.Queue(dsp::TQueuedParameters::kCutoff, Value); }
    void QueueResonance(float Value) { FQueued.Queue(dsp::TQueuedParameters::kResonance, Value); }
    void QueueBandwidth(float Value) { FQueued.Queue(dsp::TQueuedParameters::kBandwidth, Value); }
    // Audio thread: applies queued values; every block path calls it first.
    void ApplyQueuedParameters()
    {
        if (FQueued.Pending()) FQueued.Take(*this);
    }
    // In[0..N-1] through the filter into Out, unflushed, as N calls of Process would.
    void RunThrough(const float* In, float* Out, int32_t N) { RunBlock(In, Out, N, false); }

    void SetCutoffRange(float Low, float High)
    {
        CutoffLow = Low;
        CutoffHigh = High;
    }
    void SetResonanceRange(float Low, float High)
    {
        ResonanceLow = Low;
        ResonanceHigh = High;
    }
    void SetBandwidthRange(float Low, float High)
    {
        BandwidthLow = Low;
        BandwidthHigh = High;
    }
    // The stored cutoff in Hz, never above half the running rate.
    double CutoffHz() const { return std::min(double(FCutoff) / kCutoffTop * kTunedHalfRate, double(Info->HalfRate)); }
    // Share is a frequency over the rate as the tuned rate's mapping gives it: the same hertz's
    // share at the running rate, held at Top (the highest share the filter stays stable at).
    double ShareAtRunningRate(double Share, double Top) const
    {
        if (Info->SampleRate == kTunedRate) return Share;
        return std::min(Share * kTunedRate / Info->SampleRate, Top);
    }
    // A pole of a one-pole smoother tuned at the tuned rate (in 0..1), moved so that its corner
    // keeps its hertz at the running rate.
    double PoleAtRunningRate(double Pole) const
    {
        if (Info->SampleRate == kTunedRate || !(Pole > 0.0)) return Pole;
        return std::pow(Pole, double(kTunedRate) / Info->SampleRate);
    }

    // The pole of a bilinear one-pole stage (its zero at half the rate) tuned at the tuned rate,
    // moved so that its corner keeps its hertz at the running rate.
    double BilinearPoleAtRunningRate(double Pole) const
    {
        if (Info->SampleRate == kTunedRate || !(Pole > -1.0 && Pole < 1.0)) return Pole;
        const double angle = std::atan((1.0 - Pole) / (1.0 + Pole)) * kTunedRate / Info->SampleRate;
        const double t = std::tan(std::min(angle, 0.49 * M_PI));
        return (1.0 - t) / (1.0 + t);
    }

    float Cutoff() const { return FCutoff; }
    float Resonance() const { return FResonance; }
    float Bandwidth() const { return FBandwidth; }

    // Rate constants, filled by SetInfo.
    float Rate024 = 0.0f;        // 0.24 x rate
    float Rate001 = 0.0f;        // 0.01 x rate
    float PiTimesRate = 0.0f;    // pi x rate
    float TwoPiTimesRate = 0.0f; // 2 pi x rate
    float PiOverRate = 0.0f;     // pi / rate
    float TwoPiOverRate = 0.0f;  // 2 pi / rate
    float TwoOverRate = 0.0f;    // 2 / rate

    float* ParamBlocks[3] = {};
    float CoefA = 0.0f;
    float CoefB = 0.0f;
    float BandwidthLow = 0.001f;
    float BandwidthHigh = 22050.0f;
    int16_t Mode = 0;
    bool BandwidthOffsetsCutoff = false;
    float ResonanceLow = 0.001f;
    float ResonanceHigh = 0.999f;
    float CutoffLow = 10.001f;
    float CutoffHigh = 16384.0f;
    float WorkingCutoff = 0.0f;
    float WorkingResonance = 0.0f;
    float WorkingBandwidth = 0.0f;
    int32_t UpdateLock = 0;

protected:
    // Takes From's running input and output values and nothing else of the base: its settings,
    // blocks and rate stay this filter's. A filter class's own assignment, made by the compiler,
    // then copies its own members, so any class takes the whole state of another of its class.
    TDSPFilter& operator=(const TDSPFilter& From)
    {
        InputValue = From.InputValue;
        OutputValue = From.OutputValue;
        return *this;
    }

    // Runs In[0..N-1] through the filter into Out (may be the same buffer); Flush turns
    // zero and denormal outputs into +0. Here one virtual Process per sample; member
    // classes replace it with a loop over their own inline step.
    virtual void RunBlock(const float* In, float* Out, int32_t N, bool Flush);
    // The per-sample variants: input 0 [CurrentSampleIndex] into the output block.
    void RunSample(bool Flush);

    float FCutoff = 8000.0f;
    float FResonance = 0.001f;
    float FBandwidth = 0.5f;

private:
    void RunModBlock();

    std::vector<float> FParamStore[3];
    dsp::TQueuedParameters FQueued;
};

namespace dsp {

// Gives a filter class its per-sample, block and in-place paths from one inline Step, so
// block loops make no virtual call per sample. Step(x) returns y and updates the state.
template <class Derived, class Base> class TFilterSteps : public Base {
public:
    using Base::Base;

    void Process() override { this->OutputValue = static_cast<Derived&>(*this).Step(this->InputValue); }
    void ProcessInPlace(float* Buffer) override
    {
        this->ApplyQueuedParameters();
        Run<false>(Buffer, Buffer, this->MsLengthFor(Buffer));
    }

protected:
    void RunBlock(const float* In, float* Out, int32_t N, bool Flush) override
    {
        if (Flush)
            Run<true>(In, Out, N);
        else
            Run<false>(In, Out, N);
    }

private:
    // The loop reads and writes only local chunks: a load or store through In or Out may
    // alias the filter's members, which would make the compiler keep the whole state in
    // memory, reloaded and stored at every sample. With local chunks it stays in registers.
    template <bool Flush> void Run(const float* In, float* Out, int32_t N)
    {
        constexpr int32_t kChunk = 64;
        Derived& self = static_cast<Derived&>(*this);
        float in[kChunk];
        float out[kChunk];
        for (int32_t start = 0; start < N; start += kChunk) {
            const int32_t n = N - start < kChunk ? N - start : kChunk;
            std::copy(In + start, In + start + n, in);
            for (int32_t i = 0; i < n; ++i) {
                const float x = in[i];
                self.InputValue = x;
                float y = self.Step(x);
                if constexpr (Flush) FlushDenormal(y);
                self.OutputValue = y; // some steps read their last output from here
                out[i] = y;
            }
            std::copy(out, out + n, Out + start);
        }
    }
};

// A filter whose whole run is one biquad on a record: block, in-place and per-sample paths
// all step the same record, so they continue each other.
class TRecordBiquadFilter : public TDSPFilter {
public:
    void Process() override { OutputValue = Biquad.Step(InputValue); }
    void ProcessInPlace(float* Buffer) override;
    void ClearBuffers() override;
    // The memory of From, a filter of the same settings.
    void CopyVoiceState(const TRecordBiquadFilter& From)
    {
        Biquad.x1 = From.Biquad.x1, Biquad.x2 = From.Biquad.x2;
        Biquad.y1 = From.Biquad.y1, Biquad.y2 = From.Biquad.y2;
        InputValue = From.InputValue;
        OutputValue = From.OutputValue;
    }

    TButterworthRecord Biquad;

protected:
    void RunBlock(const float* In, float* Out, int32_t N, bool Flush) override;
};

} // namespace dsp

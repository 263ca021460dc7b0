/*
 * Produces noise in two ways. One class computes each sample through Value() as it renders; the
 * other fills a table of random levels at construction and renders through Next(), optionally
 * feeding a sync input to Sync() after each sample.
 */
#include "dsp/noise_oscillators.h"

#include "foundation/signal_blocks.h"
#include "foundation/system_utils.h"

namespace {

// The seeded table generator: s := s * 1234567 + 890123 (mod 2^32).
constexpr uint32_t kTableMultiplier = 1234567u;
constexpr uint32_t kTableIncrement = 890123u;
// Dividing by 2^32 - 1 maps the largest state to exactly 1.0, so both ends of 0..1 can occur.
constexpr double kTableDivisor = 4294967295.0;

// The cast is unchecked: Self must really be a TNoiseOscillator.
TNoiseOscillator& NoiseOsc(TDSPControl& Self) { return static_cast<TNoiseOscillator&>(Self); }

} // namespace

void TNoiseOsc1::ProcessBlock()
{
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i) {
        // Amplitude is applied in this path only; the two input paths write Value() unscaled.
        OutputValue = Value() * Amplitude;
        OutputBlock[i] = OutputValue;
    }
}

void TNoiseOsc1::ProcessInputBuffer()
{
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i) {
        OutputValue = Value();
        OutputBlock[i] = OutputValue;
    }
}

void TNoiseOsc1::ProcessInputSample()
{
    OutputValue = Value();
    OutputBlock[CurrentSampleIndex] = OutputValue;
}

TNoiseOscillator::TNoiseOscillator() : Table(std::make_unique<float[]>(kTableLength + kTableSpare))
{
    Inputs[0] = SilenceBuffer; // an unconnected sync never fires
    TriggerMemory = 0.0f;
    // Must be set before Fill, which divides by it.
    AverageCount = 1;
    Fill();
}

TNoiseOscillator::~TNoiseOscillator() = default;

void TNoiseOscillator::Fill()
{
    fnd::Randomize();
    // Works on a copy, so Seed stays unchanged and a seeded refill repeats the same table.
    uint32_t s = Seed;
    const float g = float(1.0 / double(AverageCount));
    for (int32_t i = 0; i < TableLength; ++i) {
        float sum = 0.0f;
        for (int32_t k = 0; k < AverageCount; ++k) {
            if (UseSystemRandom) {
                sum = float(double(sum) + fnd::Random());
            } else {
                s = s * kTableMultiplier + kTableIncrement;
                sum += float(double(s) / kTableDivisor);
            }
        }
        // The mean of the draws moves from 0..1 to -1..1: draws 0.25 and 0.75 give 0.0. A higher
        // AverageCount crowds levels towards zero.
        Table[i] = (sum * g) * 2.0f - 1.0f;
    }
}

void TNoiseOscillator::ProcessInPlace(float* Buffer)
{
    const int32_t n = MsLengthFor(Buffer);
    for (int32_t i = 0; i < n; ++i) {
        Buffer[i] = Next();
        Phase += Increment;
        // Subtracts at most once per sample, so Phase stays bounded only while Increment does not
        // exceed WrapAmount.
        if (Phase > PhaseBound) Phase -= WrapAmount;
    }
}

void TNoiseOscillator::ProcessInputBuffer()
{
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i)
        OutputBlock[i] = Next();
}

void TNoiseOscillator::ProcessInputSample() { OutputBlock[CurrentSampleIndex] = Next(); }

void TNoiseOscillator::SyncInputsBlock(TDSPControl& Self)
{
    TNoiseOscillator& o = NoiseOsc(Self);
    const float* sync = o.Inputs[0];
    const int32_t n = o.RenderBlockLength();
    for (int32_t i = 0; i < n; ++i) {
        o.OutputBlock[i] = o.Next();
        // Runs after the output is written, so a sync at sample i can alter sample i + 1 at the
        // earliest.
        o.Sync(sync[i]);
    }
}

void TNoiseOscillator::SyncInputsSample(TDSPControl& Self)
{
    TNoiseOscillator& o = NoiseOsc(Self);
    const int32_t i = CurrentSampleIndex;
    o.OutputBlock[i] = o.Next();
    o.Sync(o.Inputs[0][i]);
}

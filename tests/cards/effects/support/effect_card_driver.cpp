/*
 * Implements the harness that runs one effect card without a rack, a source card that can be wired
 * to its input, and the test signals. A driver sets the process-wide sample rate, prepares its
 * card and pushes interleaved stereo through it one block of 2 * Frames() floats at a time.
 * Because that rate is global, drivers with different rates must not overlap in use.
 */
#include "effect_card_driver.h"

#include <algorithm>
#include <cmath>

namespace efx_test {

// The old global rate is saved in the initializers, before SetRate overwrites it. The rate also
// has to be in place before Initialize and the parameters run.
CardDriver::CardDriver(Factory Make, int32_t Rate_)
    : Rate(MakeRateInfo(Rate_, Rate_ / 1000)), savedRate_(DefaultRateInfo.SampleRate), card_(*Make())
{
    SetRate(Rate_);
    card_->Initialize();
    card_->ApplyAllParameters(false);
}

CardDriver::~CardDriver()
{
    // The card goes first, while the rate records it refers to still hold its own rate.
    delete card_;
    SetGlobalSampleRate(savedRate_, -1);
}

void CardDriver::SetRate(int32_t SampleRate)
{
    SetGlobalSampleRate(SampleRate, -1);
    Rate = PluginRateInfo;
    card_->SetInfo(Rate);
}

void CardDriver::Block(const float* In, float* Out)
{
    const int32_t n = 2 * Frames();
    // Cards with a second input (carrier, impulse response) hear the same signal there.
    for (int32_t k = 0; k < card_->AudioInputCount; ++k)
        std::copy_n(In, n, card_->InputBlock(k));
    // As after the rack's input pull that found signal.
    card_->ProducedSignal = true;
    card_->Process();
    std::copy_n(card_->OutputBlock(0), n, Out);
}

std::vector<float> CardDriver::Run(const std::vector<float>& In)
{
    // A remainder shorter than a block is dropped: 100 frames in blocks of 44 return 88. Card
    // state carries over between calls.
    const size_t n = size_t(2 * Frames());
    std::vector<float> out(In.size() / n * n, 0.0f);
    for (size_t b = 0; b + n <= In.size(); b += n)
        Block(In.data() + b, out.data() + b);
    return out;
}

Source::Source(TDSPPLuginX& Card, TDSPRateInfo& Rate) : card_(Card)
{
    AudioInputCount = 0;
    SetInfo(Rate);
    Initialize();
    AddOutputConnection(0, 0, card_.GetHandle(), 1.0f, false);
    card_.AddInputConnection(0, 0, GetHandle(), 1.0f, false);
}

Source::~Source()
{
    // Both ends of the connection are undone through card_, so the card must outlive its source.
    card_.RemoveInputConnection(0, 0, false, int16_t(PortNumber));
    RemoveOutputConnection(0, 0, false, int16_t(card_.PortNumber));
}

bool Source::ProcessBlock()
{
    const int32_t n = 2 * Frames();
    if (Block)
        std::copy_n(Block, n, OutputBlock(0));
    else
        std::fill_n(OutputBlock(0), n, Level);
    // A set Block counts as signal even if its samples are all zero, and it takes precedence over
    // Level.
    ProducedSignal = Block || Level != 0;
    return ProducedSignal;
}

std::vector<float> Impulse(size_t Frames)
{
    std::vector<float> v(2 * Frames, 0.0f);
    v[0] = v[1] = 1.0f;
    return v;
}

std::vector<float> Sine(size_t Frames, float Hz, int32_t Rate, float Amplitude)
{
    std::vector<float> v(2 * Frames);
    // The phase comes from the frame index in double precision, so no rounding error builds up
    // over long signals.
    for (size_t i = 0; i < Frames; ++i)
        v[2 * i] = v[2 * i + 1] = Amplitude * float(std::sin(2.0 * M_PI * Hz * double(i) / Rate));
    return v;
}

std::vector<float> Channel(const std::vector<float>& V, int C)
{
    std::vector<float> out(V.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = V[2 * i + size_t(C)];
    return out;
}

} // namespace efx_test

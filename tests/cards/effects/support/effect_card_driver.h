#pragma once

// One effect card made by its factory and set up the way the rack sets it up, driven block by
// block without a rack.

#include <cstdint>
#include <vector>

#include "cards/effects/effect_family.h"
#include "dsp/rate_info.h"
#include "plugins/dsp_plugin_x.h"

namespace efx_test {

using Factory = TDSPPLuginX** (*)();

class CardDriver {
public:
    explicit CardDriver(Factory Make, int32_t Rate = 44100);
    ~CardDriver();
    CardDriver(const CardDriver&) = delete;
    CardDriver& operator=(const CardDriver&) = delete;

    TDSPPLuginX& operator*() { return *card_; }
    TDSPPLuginX* operator->() { return card_; }
    int32_t Frames() const { return Rate.SamplesPerMs; }
    // Moves the engine to another rate as the rack does: the process-wide rate records first
    // (cards read them by reference), then the card's information. The driver's end restores them.
    void SetRate(int32_t SampleRate);
    // Interleaved stereo in, whole blocks, through Process alone (no gain, no timeout).
    std::vector<float> Run(const std::vector<float>& In);
    // One block through the card's Process.
    void Block(const float* In, float* Out);

    TDSPRateInfo Rate;

private:
    int32_t savedRate_;
    TDSPPLuginX* card_;
};

// A source wired into a card whose block the test sets: a constant level, or a buffer's block.
class Source : public TDSPPLuginX {
public:
    Source(TDSPPLuginX& Card, TDSPRateInfo& Rate);
    ~Source() override;
    bool ProcessBlock() override;
    float Level = 0;
    const float* Block = nullptr;

private:
    TDSPPLuginX& card_;
};

// Interleaved stereo: an impulse of 1 at frame 0 on both channels, Frames long.
std::vector<float> Impulse(size_t Frames);
std::vector<float> Sine(size_t Frames, float Hz, int32_t Rate, float Amplitude);
// The channel C of an interleaved buffer.
std::vector<float> Channel(const std::vector<float>& V, int C);

} // namespace efx_test

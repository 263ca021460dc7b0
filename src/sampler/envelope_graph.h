#pragma once

// The picture of a zone's envelope in the sampler window: the nine stages side by side over
// the control's width, the sustain level as a dotted line, on a linear or 60 dB scale and
// squared as many times as the zone's curve amount. Drawn on any canvas; the GUI repaints it
// when Changed is raised.

#include <cstdint>
#include <functional>

class TCanvas;

class TSamplerInstrEnvGraph {
public:
    int32_t Hold2 = 0, Hold = 100, Attack = 100, Decay2 = 0, Hold0 = 10, Decay = 100, Wait = 0, Release = 100,
            Attack2 = 0;
    float SustainLevel = 0.5f;
    uint8_t LogCount = 2;
    uint8_t ShowSustain = 1;
    uint8_t DBScale = 0;
    // Asks for a repaint.
    std::function<void()> Changed;

    void SetWait(int32_t ms) { SetLength(Wait, ms); }
    void SetAttack(int32_t ms) { SetLength(Attack, ms); }
    void SetHold0(int32_t ms) { SetLength(Hold0, ms); }
    void SetDecay(int32_t ms) { SetLength(Decay, ms); }
    void SetHold(int32_t ms) { SetLength(Hold, ms); }
    void SetAttack2(int32_t ms) { SetLength(Attack2, ms); }
    void SetDecay2(int32_t ms) { SetLength(Decay2, ms); }
    void SetHold2(int32_t ms) { SetLength(Hold2, ms); }
    void SetRelease(int32_t ms) { SetLength(Release, ms); }
    void SetSustainLevel(float level);
    void SetLogCount(uint8_t count);
    void SetShowSustain(uint8_t show);
    void SetDBScale(uint8_t on);
    void Reset();

    // The curve's level at column x of a control width wide, before scale and squaring.
    float LinearLevelAt(int32_t x, int32_t width) const;
    // The height of a level in a control height high.
    static int32_t LevelY(float level, int32_t height);
    // The level after the decibel scale and the squarings.
    float Shaped(float level) const;
    void Paint(TCanvas& canvas, int32_t width, int32_t height) const;

private:
    void SetLength(int32_t& field, int32_t ms);
    void Repaint() const;
};

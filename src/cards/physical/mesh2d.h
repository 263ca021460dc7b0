#pragma once

// Two-dimensional rectilinear waveguide mesh: up to 12 x 12 scattering junctions joined by unit
// delays, struck at one junction and heard at the far corner, with one-pole reflection filters
// along the y = 0 and x = 0 edges.

#include <array>
#include <cstdint>

#include "dsp/stk_bases.h"
#include "dsp/stk_filters.h"

class TDSPSTK_Mesh2D : public TDSPSTK_Instrmnt {
public:
    static constexpr int32_t kMaxSize = 12;
    using Grid = std::array<std::array<float, kMaxSize>, kMaxSize>;
    // The four waves of one buffer set, indexed [x][y].
    struct Waves {
        Grid Xp, Xm, Yp, Ym;
    };

    TDSPSTK_Mesh2D();

    void ResetState() override;
    void SetInfo(TDSPRateInfo& Record) override;
    void Process() override;
    void ProcessBlock() override;

    // The frequency is not used; the amplitude goes into the set the next sample reads.
    void NoteOn(float Frequency, float Amplitude) override;
    void ControlChange(int32_t Number, float Value) override;

    // The size is taken as a signed byte and held to 2..12; the waves are kept.
    void SetNX(int32_t Size);
    void SetNY(int32_t Size);
    void SetInputPosition(float X, float Y);
    void SetDecay(float Gain);

    int16_t NX = 4;
    int16_t NY = 4;
    int32_t XInput = 0;
    int32_t YInput = 0;
    std::array<TDSPSTK_OnePole, kMaxSize> FilterX;
    std::array<TDSPSTK_OnePole, kMaxSize> FilterY;
    std::array<std::array<float, kMaxSize - 1>, kMaxSize - 1> V{};
    // Set 0 is read on even counts, set 1 on odd ones.
    std::array<Waves, 2> Sets{};
    int32_t Counter = 0;

private:
    float Step();
};

/*
 * Runs a second-order three-band equaliser over each channel of a stereo block. Every setter
 * clamps its value and recalculates the coefficients, which the process methods read while
 * carrying the last two inputs and outputs from one call to the next. The stereo effect filters
 * scaled copies of the channels, then mixes them with the dry input still in the caller's buffers.
 */
#include "dsp/equalisers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/signal_blocks.h"

void TDSP3BandEQ::Process()
{
    X0 = InputValue;
    const float y = dsp::FlushSubnormal(B0 * X0 + B1 * X1 + B2 * X2 - A1 * Y1 - A2 * Y2);
    X2 = X1;
    X1 = X0;
    Y2 = Y1;
    Y1 = y;
    OutputValue = y;
}

void TDSP3BandEQ::ProcessInPlace(float* Buffer)
{
    // Locals spare the loop reloading members that a write through Buffer, also float, might
    // alias.
    const float a1 = A1, a2 = A2, b0 = B0, b1 = B1, b2 = B2;
    float x1 = X1, x2 = X2, y1 = Y1, y2 = Y2;
    const int32_t n = Info->SamplesPerMs;
    for (int32_t i = 0; i < n; ++i) {
        const float x0 = Buffer[i];
        const float y = dsp::FlushSubnormal(b0 * x0 + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2);
        x2 = x1;
        x1 = x0;
        y2 = y1;
        y1 = y;
        Buffer[i] = y;
    }
    // After the loop x1 is the newest input, so X0 ends as Process would leave it; an empty block
    // keeps the old value.
    if (n > 0) X0 = x1;
    X1 = x1;
    X2 = x2;
    Y1 = y1;
    Y2 = y2;
}

void TDSP3BandEQ::Recalculate()
{
    // Gain is 2^(dB/6), so 6 dB gives exactly 2 rather than 1.995.
    const double ln2Over6 = std::numbers::ln2 / 6.0;
    const double gl = std::exp(LowGain * ln2Over6);
    const double gm = std::exp(MidGain * ln2Over6);
    const double gh = std::exp(HighGain * ln2Over6);
    const double rate = Info->SampleRate;
    double f = Frequency * (rate / 44100.0);
    // Staying below Nyquist keeps the tangent's argument under pi/2 and k positive; at 44100 Hz
    // the limit is about 21940 Hz.
    if (rate * 0.4975124 < f) f = rate * 0.4975124;
    CentreHz = static_cast<float>(f);
    if (gl == gm && gm == gh) {
        // Equal bands are a plain gain; as a gain the section passes 0 dB bit for bit, which
        // the float recursion with b = a would only come close to.
        A1 = A2 = B1 = B2 = 0.0f;
        B0 = static_cast<float>(gl);
        return;
    }
    const double k = 1.0 / std::tan(std::numbers::pi * f / rate);
    const double q = k / Width;
    const double norm = 1.0 / (1.0 + q + k * k);
    A1 = static_cast<float>((2.0 - 2.0 * k * k) * norm);
    A2 = static_cast<float>((1.0 - q + k * k) * norm);
    // At 0 Hz the B terms sum to 4 * gl * norm and 1 + A1 + A2 to 4 * norm, leaving gl.
    B0 = static_cast<float>((gl + gm * q + gh * k * k) * norm);
    B1 = static_cast<float>((2.0 * gl - 2.0 * gh * k * k) * norm);
    B2 = static_cast<float>((gl - gm * q + gh * k * k) * norm);
}

void TDSP3BandEQ::SetFrequency(float Hz)
{
    Frequency = std::clamp(Hz, 1.0f, 32767.0f);
    Recalculate();
}

void TDSP3BandEQ::SetHighGain(float Db)
{
    HighGain = std::clamp(Db, -15.0f, 15.0f);
    Recalculate();
}

void TDSP3BandEQ::SetLowGain(float Db)
{
    LowGain = std::clamp(Db, -15.0f, 15.0f);
    Recalculate();
}

void TDSP3BandEQ::SetMidGain(float Db)
{
    MidGain = std::clamp(Db, -15.0f, 15.0f);
    Recalculate();
}

void TDSP3BandEQ::SetWidth(float Value)
{
    // The lower bound also keeps k / Width finite.
    Width = std::clamp(Value, 0.01f, 0.99f);
    Recalculate();
}

TVORNEq::TVORNEq()
{
    EqLeft.FollowSharedInfo();
    EqRight.FollowSharedInfo();
}

void TVORNEq::SetInfo(TDSPRateInfo& Record)
{
    TDSPStereoEffect::SetInfo(Record);
    EqLeft.SetInfo(*Info);
    EqRight.SetInfo(*Info);
}

void TVORNEq::ProcessStereo(float* Left, float* Right)
{
    const int32_t n = BlockFrames();
    float* wl = WorkLeft.Data();
    float* wr = WorkRight.Data();
    // Returning here leaves both channels as they came in.
    if (!wl || !wr || WorkLeft.Samples() < n) return;
    const float* z = DenormalTable;
    for (int32_t i = 0; i < n; ++i) {
        wl[i] = (Left[i] + z[i]) * InputLevel;
        wr[i] = (Right[i] + z[i]) * InputLevel;
    }
    EqLeft.ProcessInPlace(wl);
    EqRight.ProcessInPlace(wr);
    if (DryNegligible) {
        for (int32_t i = 0; i < n; ++i) {
            Left[i] = wl[i] * WetLeft;
            Right[i] = wr[i] * WetRight;
        }
    } else {
        for (int32_t i = 0; i < n; ++i) {
            Left[i] = wl[i] * WetLeft + Left[i] * DryLeft;
            Right[i] = wr[i] * WetRight + Right[i] * DryRight;
        }
    }
}

#include "dsp/stk_noise.h"

#include "foundation/signal_blocks.h"

TDSPSTK_Noise::TDSPSTK_Noise() = default;

void TDSPSTK_Noise::Process() { Counted(); }

void TDSPSTK_Noise::SetAmount(int32_t Value)
{
    Amount = Value;
    Gain = float(double(Value) * 0.02);
}

void TDSPSTK_Noise::SetNoiseType(int32_t Type)
{
    int8_t t = static_cast<int8_t>(static_cast<uint8_t>(Type & 0xFF));
    if (t < 0) t = 0;
    if (t > kMaxType) t = kMaxType;
    NoiseType = t;
    static constexpr TGenerator kByType[16] = {
        &TDSPSTK_Noise::Counted,      &TDSPSTK_Noise::Uniform, &TDSPSTK_Noise::UniformSmooth, &TDSPSTK_Noise::Lcg1,
        &TDSPSTK_Noise::Lcg1Smooth,   &TDSPSTK_Noise::Lcg2,    &TDSPSTK_Noise::Lcg3Smooth,    &TDSPSTK_Noise::Skewed,
        &TDSPSTK_Noise::SkewedSmooth, &TDSPSTK_Noise::Plain,   &TDSPSTK_Noise::Table,         &TDSPSTK_Noise::Table,
        &TDSPSTK_Noise::Table,        &TDSPSTK_Noise::Table,   &TDSPSTK_Noise::Table,         &TDSPSTK_Noise::Table,
    };
    Generator = t < 16 ? kByType[t] : &TDSPSTK_Noise::Counted;
    if (t >= 10 && t <= 15) ResetTablePosition();
}

void TDSPSTK_Noise::ResetTablePosition()
{
    switch (NoiseType) {
    case 10:
        WindowStart = 0, WindowEnd = 16383;
        break;
    case 11:
        WindowStart = 512, WindowEnd = 8000;
        break;
    case 12:
        WindowStart = 256, WindowEnd = 19000;
        break;
    case 13:
        WindowStart = 1024, WindowEnd = 16383;
        break;
    case 14:
        WindowStart = 2048, WindowEnd = 15500;
        break;
    default:
        WindowStart = 4096, WindowEnd = 15000;
        break;
    }
    TablePosition = WindowStart;
}

void TDSPSTK_Noise::Counted()
{
    const double n = double(int32_t(Random.Next() * 100000.0));
    OutputValue = float(2.0 * n / (double(Amount) + 1.0) - 1.0);
}

void TDSPSTK_Noise::Uniform() { OutputValue = (2.0f * NextR() - 1.0f) * Gain; }

void TDSPSTK_Noise::UniformSmooth() { OutputValue = Smooth((2.0f * NextR() - 1.0f) * Gain); }

void TDSPSTK_Noise::Lcg1()
{
    Seed = Seed * 1234567u + 890123u;
    OutputValue = SeedValue(Seed);
}

void TDSPSTK_Noise::Lcg1Smooth()
{
    Seed = Seed * 1234567u + 890123u;
    OutputValue = Smooth(SeedValue(Seed));
}

void TDSPSTK_Noise::Lcg2()
{
    Seed = (Seed * 1672311291u + 268528396u) * 4321u;
    OutputValue = SeedValue(Seed);
}

void TDSPSTK_Noise::Lcg3Smooth()
{
    Seed = (((Seed * 100000u) >> 1) + 1000000u) * 2u;
    OutputValue = Smooth(SeedValue(Seed));
}

float TDSPSTK_Noise::SkewedValue()
{
    const float v = 2.0f * NextR() - 1.0f;
    return v >= 0.0f ? v * 2.0f : v * 0.5f;
}

void TDSPSTK_Noise::Skewed() { OutputValue = Gain * SkewedValue(); }

void TDSPSTK_Noise::SkewedSmooth() { OutputValue = Smooth(Gain * SkewedValue()); }

void TDSPSTK_Noise::Plain() { OutputValue = 2.0f * NextR() - 1.0f; }

void TDSPSTK_Noise::Table()
{
    OutputValue = float(Amount) * NoiseTable[TablePosition];
    if (++TablePosition > WindowEnd) TablePosition = WindowStart;
}

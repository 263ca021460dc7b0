#include "dsp/stk_reverbs.h"

#include <cmath>

namespace {

constexpr float kDefaultT60 = 0.05f;
constexpr float kAllpassCoefficient = 0.7f;
constexpr float kDefaultMix = 0.5f;

std::unique_ptr<TDSPSTK_DElay> MakeLine(TDSPRateInfo& Record, int32_t Length)
{
    auto line = std::make_unique<TDSPSTK_DElay>();
    line->FollowSharedInfo();
    line->SetInfo(Record);
    line->SetMaximumDelay(Length, float(Length));
    return line;
}

} // namespace

bool TDSPSTK_Reverb::IsPrime(uint16_t Number)
{
    if (Number == 2) return true;
    if (Number % 2 == 0) return false;
    const double limit = std::sqrt(double(Number)) + 1.0;
    for (uint32_t i = 3; i < limit; ++i)
        if (Number % i == 0 && i != Number) return false;
    return true;
}

TDSPSTK_PRCRev::TDSPSTK_PRCRev() { SetT60(kDefaultT60); }

void TDSPSTK_PRCRev::SetInfo(TDSPRateInfo& Record)
{
    TDSPSTK_Reverb::SetInfo(Record);
    SetT60(T60);
}

std::array<int32_t, 4> TDSPSTK_PRCRev::LineLengths(int32_t SampleRate)
{
    std::array<int32_t, 4> lengths = kLengths44k;
    const double scaler = SampleRate / 44100.0;
    if (scaler == 1.0) return lengths;
    for (int32_t& length : lengths) {
        auto d = static_cast<int32_t>(scaler * length);
        if (d % 2 == 0) ++d;
        // Lengths past the prime test's range stay odd; no rate the engine runs at gets there.
        while (d <= UINT16_MAX && !IsPrime(static_cast<uint16_t>(d)))
            d += 2;
        length = d;
    }
    return lengths;
}

void TDSPSTK_PRCRev::SetT60(float Seconds)
{
    if (!(Seconds > 0.0f)) return;
    T60 = Seconds;
    const std::array<int32_t, 4> lengths = LineLengths(Info->SampleRate);
    AllPass1 = MakeLine(*Info, lengths[0]);
    AllPass2 = MakeLine(*Info, lengths[1]);
    Comb1 = MakeLine(*Info, lengths[2]);
    Comb2 = MakeLine(*Info, lengths[3]);
    const double rate = Info->SampleRate;
    CombCoefficient1 = float(std::pow(10.0, -3.0 * lengths[2] / (double(Seconds) * rate)));
    CombCoefficient2 = float(std::pow(10.0, -3.0 * lengths[3] / (double(Seconds) * rate)));
    AllpassCoefficient = kAllpassCoefficient;
    EffectMix = kDefaultMix;
    LastOutputLeft = 0.0f;
    LastOutputRight = 0.0f;
}

void TDSPSTK_PRCRev::Process()
{
    const float x = InputValue;
    const float g = AllpassCoefficient;
    const float t0 = AllPass1->OutputValue;
    const float u = g * t0 + x;
    AllPass1->Tick(u);
    const float v = t0 - g * u;
    const float t1 = AllPass2->OutputValue;
    const float w = g * t1 + v;
    AllPass2->Tick(w);
    const float y = t1 - g * w;
    const float c1 = Comb1->Tick(y + CombCoefficient1 * Comb1->OutputValue);
    const float c2 = Comb2->Tick(y + CombCoefficient2 * Comb2->OutputValue);
    const float dry = (1.0f - EffectMix) * x;
    LastOutputLeft = EffectMix * c1 + dry;
    LastOutputRight = EffectMix * c2 + dry;
    OutputValue = (LastOutputLeft + LastOutputRight) * 0.5f;
}

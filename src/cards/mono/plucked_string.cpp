#include "cards/mono/plucked_string.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/conversions.h"

TDSPPluckedString::TDSPPluckedString()
{
    FollowSharedInfo();
    SetBuffered(true);
    SetInfo(*Info);
}

TDSPPluckedString::~TDSPPluckedString() = default;

void TDSPPluckedString::SetInfo(TDSPRateInfo& Record)
{
    TDSPControl::SetInfo(Record);
    Exciter.SetInfo(Record);
    // The next SetPitch computes the increments for the new rate.
    Pitch += 0.00001f;
}

void TDSPPluckedString::UpdateLength()
{
    if (RequestedLength == AppliedLength) return;
    AppliedLength = RequestedLength;
    LoopLength = std::clamp(RequestedLength, mono::kStringMinLength, mono::kStringMaxLength);
}

void TDSPPluckedString::SetPitch(float NewPitch, float DetuneValue)
{
    UpdateLength();
    if (NewPitch == Pitch && DetuneValue == Detune) return;
    Pitch = NewPitch;
    Detune = DetuneValue;
    const float length = float(LoopLength);
    ForwardIncrement = PitchRatio(Info->SampleRate, NewPitch, length);
    const float q = std::clamp(NewPitch + DetuneValue, 0.0f, 120.0f);
    BackwardIncrement = -double(PitchRatio(Info->SampleRate, q, length));
}

void TDSPPluckedString::Pluck()
{
    const float r = Random.NextFloat();
    Pitch += r * 0.00001f;
    Detune -= Random.NextFloat() * 0.00001f;
    WriteIndex = 0;
    ForwardPosition = BackwardPosition = 0.0;
    LastAverage = 0.0f;
    UpdateLength();
    Exciter.SetAmplitude(1.0f);
    Exciter.SetStartPhase(0.0f);
    Exciter.ResetPhase();
    for (int32_t i = 0; i < LoopLength; ++i) {
        Exciter.Process();
        Loop[i] = Exciter.OutputValue;
    }
}

void TDSPPluckedString::CopyFrom(const TDSPPluckedString* Other)
{
    if (!Other || Other == this) return;
    WriteIndex = std::min(Other->WriteIndex, LoopLength - 1);
    ForwardPosition = Other->ForwardPosition;
    BackwardPosition = Other->BackwardPosition;
    LastAverage = Other->LastAverage;
    std::memcpy(Loop, Other->Loop, sizeof(Loop));
}

void TDSPPluckedString::ProcessInPlace(float* Buffer)
{
    const int32_t n = Buffer == OutputBlock ? RenderBlockLength() : Info->BlockLength;
    const int32_t length = LoopLength;
    const double span = double(length);
    const float chance = DampingChance + 0.0001f;
    // Positions taken over from a longer string start inside this one.
    if (ForwardPosition >= span || ForwardPosition < 0.0) ForwardPosition = std::fmod(std::fabs(ForwardPosition), span);
    if (BackwardPosition >= span || BackwardPosition < 0.0)
        BackwardPosition = std::fmod(std::fabs(BackwardPosition), span);
    if (WriteIndex >= length || WriteIndex < 0) WriteIndex = 0;
    for (int32_t s = 0; s < n; ++s) {
        if (Random.NextFloat() < chance) {
            const int32_t w = WriteIndex;
            const int32_t v = w == 0 ? length - 1 : w - 1;
            Loop[w] = (Loop[w] + Loop[v]) * 0.5f;
            LastAverage = Loop[w];
        }
        ForwardPosition += ForwardIncrement;
        while (ForwardPosition >= span)
            ForwardPosition -= span;
        BackwardPosition += BackwardIncrement;
        while (BackwardPosition < 0.0)
            BackwardPosition += span;
        float sum = 0.0f;
        for (const double x : {ForwardPosition, BackwardPosition}) {
            const int32_t i = std::min(int32_t(x), length - 1);
            const int32_t j = i + 1 >= length ? 0 : i + 1;
            sum += Loop[i] + (Loop[j] - Loop[i]) * float(x - double(i));
        }
        Buffer[s] = sum * OutputGain;
        if (++WriteIndex >= length) WriteIndex = 0;
    }
}

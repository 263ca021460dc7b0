#include "dsp/freeverb.h"

#include <algorithm>
#include <bit>

float dsp::FlushDenormal(float v) { return (std::bit_cast<uint32_t>(v) & 0x7f800000u) == 0 ? 0.0f : v; }

void TDSPFreeverbFilter::SetLength(int32_t Value)
{
    Value = std::max(Value, 1);
    if (Position >= Value) Position = 0;
    Buffer.resize(size_t(Value), 0.0f);
    Length = Value;
}

void TDSPComb::Process()
{
    float& slot = Buffer[size_t(Position)];
    OutputValue = dsp::FlushDenormal(slot);
    FilterStore = dsp::FlushDenormal(OutputValue * Damp2 + FilterStore * Damp1);
    slot = FilterStore * Feedback + InputValue;
    if (++Position >= Length) Position = 0;
}

void TDSPComb::SetDamp(float Value)
{
    Damp1 = Value;
    Damp2 = 1.0f - Value;
}

void TDSPAllpass::Process()
{
    float& slot = Buffer[size_t(Position)];
    const float b = dsp::FlushDenormal(slot);
    OutputValue = b - InputValue;
    slot = InputValue + b * Feedback;
    if (++Position >= Length) Position = 0;
}

TDSPFreeverb::TDSPFreeverb()
{
    for (int32_t k = 0; k < kCombCount; ++k)
        Combs[size_t(k)].Reserve(kCombTuning[size_t(k)] + kMaxSpread);
    for (int32_t k = 0; k < kAllpassCount; ++k)
        Allpasses[size_t(k)].Reserve(kAllpassTuning[size_t(k)] + kMaxSpread);
    SetBufferLengths();
}

void TDSPFreeverb::Update()
{
    const bool frozen = Mode >= 0.5f;
    RoomSizeInEffect = frozen ? 1.0f : RoomSize;
    DampingInEffect = frozen ? 0.0f : Damping;
    for (TDSPComb& c : Combs) {
        c.SetFeedback(RoomSizeInEffect);
        c.SetDamp(DampingInEffect);
    }
}

void TDSPFreeverb::SetRoomSize(float Value)
{
    RoomSize = std::min(Value * 0.2999f + 0.7f, 1.0f);
    Update();
}

void TDSPFreeverb::SetDamp(float Value)
{
    Damping = (1.0f - Value) * 0.4f;
    Update();
}

void TDSPFreeverb::SetMode(float Value)
{
    Mode = Value;
    Update();
}

void TDSPFreeverb::SetBufferLengths()
{
    // Spreads beyond the room set aside would allocate on the audio thread.
    const int32_t spread = std::clamp(SpreadOffset, 0, kMaxSpread);
    for (int32_t k = 0; k < kCombCount; ++k)
        Combs[size_t(k)].SetLength(kCombTuning[size_t(k)] + spread);
    for (int32_t k = 0; k < kAllpassCount; ++k)
        Allpasses[size_t(k)].SetLength(kAllpassTuning[size_t(k)] + spread);
}

// The input reaches the combs unscaled: no input gain, not even while frozen, so the card's
// wet level alone sets how loud the reverb is and a frozen room still takes new sound.
void TDSPFreeverb::Process()
{
    float sum = 0.0f;
    for (TDSPComb& c : Combs) {
        c.InputValue = InputValue;
        c.Process();
        sum += c.OutputValue;
    }
    for (TDSPAllpass& a : Allpasses) {
        a.InputValue = sum;
        a.Process();
        sum = a.OutputValue;
    }
    OutputValue = sum;
}

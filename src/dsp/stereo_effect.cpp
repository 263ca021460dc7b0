/*
 * Keeps the factors shared by the stereo effects up to date and carries interleaved blocks through
 * their per-channel loop. The mixing setters end in the virtual Recalculate and the tempo setters
 * in the virtual TempoChanged, so a derived effect can refresh its own state from either.
 * ProcessInterleaved splits a block, hands it to ProcessStereo and joins the result. The offset
 * lines at the end need Allocate before SetOffset, because their capacity limits the length.
 */
#include "dsp/stereo_effect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/float4.h"
#include "foundation/conversions.h"
#include "foundation/system_utils.h"

TDSPStereoEffect::TDSPStereoEffect() { FollowSharedInfo(); }

void TDSPStereoEffect::SetInfo(TDSPRateInfo& Record)
{
    TDSPControl::SetInfo(Record);
    InvSamplesPerMs = Info->SamplesPerMs > 0 ? 1.0f / static_cast<float>(Info->SamplesPerMs) : 0.0f;
}

void TDSPStereoEffect::BuffersChanged()
{
    TDSPControl::BuffersChanged();
    const int32_t n = dsp::OwnBlockSamples(*Info);
    WorkLeft.Allocate(n);
    WorkRight.Allocate(n);
    // SetSplitBuffers only stores the flag, so switching it on takes effect at the next
    // BuffersChanged.
    if (SplitBuffers) {
        SplitLeft.Allocate(n);
        SplitRight.Allocate(n);
    }
}

void TDSPStereoEffect::ReleaseBuffers()
{
    SplitLeft.Free();
    SplitRight.Free();
    WorkLeft.Free();
    WorkRight.Free();
    TDSPControl::ReleaseBuffers();
}

void TDSPStereoEffect::Recalculate()
{
    // Pan 1 sends the wet signal to the left, 0 to the right, and the factor 2 gives each side the
    // full WetGain at 0.5. With the defaults (Pan 0.4, WetGain 0.6, Mix 0.4) the sides are 0.48
    // and 0.72, so WetLeft is 0.192 and WetRight 0.288, beside a dry factor of 0.6.
    const float panLeft = (InvertLeft ? -Pan : Pan) * WetGain * 2.0f;
    const float panRight = (InvertRight ? Pan - 1.0f : 1.0f - Pan) * WetGain * 2.0f;
    WetLeft = panLeft * Mix;
    WetRight = panRight * Mix;
    DryLeft = (1.0f - Mix) * DryGain;
    DryRight = DryLeft;
    DryNegligible = std::fabs(DryLeft) < 0.0001f && std::fabs(DryRight) < 0.0001f;
}

// The unit is a 120th of a beat: about 4.17 ms at 120 beats per minute. A tempo of 0 gets a tiny
// unit in place of a division by zero.
void TDSPStereoEffect::TempoChanged() { TempoUnitMs = Tempo == 0.0f ? 0.0001f : 60000.0f / Tempo * (1.0f / 120.0f); }

void TDSPStereoEffect::SetTempo(float Value)
{
    // The first call always applies: the start unit of 5 ms belongs to no tempo, not even 120.
    if (Value == Tempo && FTempoApplied) return;
    FTempoApplied = true;
    Tempo = Value;
    TempoChanged();
}

void TDSPStereoEffect::SetWetGain(float Value)
{
    // Clamped before the comparison, so that 40 followed by 50, both 32 after the clamp,
    // recalculates only once.
    Value = std::clamp(Value, -32.0f, 32.0f);
    if (Value == WetGain) return;
    WetGain = Value;
    Recalculate();
}

void TDSPStereoEffect::SetDryGain(float Value)
{
    Value = std::clamp(Value, -32.0f, 32.0f);
    if (Value == DryGain) return;
    DryGain = Value;
    Recalculate();
}

void TDSPStereoEffect::SetInvertLeft(bool Value)
{
    if (Value == InvertLeft) return;
    InvertLeft = Value;
    Recalculate();
}

void TDSPStereoEffect::SetInvertRight(bool Value)
{
    if (Value == InvertRight) return;
    InvertRight = Value;
    Recalculate();
}

void TDSPStereoEffect::SetPan(float Value)
{
    Value = std::clamp(Value, 0.0f, 1.0f);
    if (Value == Pan) return;
    Pan = Value;
    Recalculate();
}

void TDSPStereoEffect::SetMix(float Value)
{
    Value = std::clamp(Value, 0.0f, 1.0f);
    if (Value == Mix) return;
    Mix = Value;
    Recalculate();
}

void TDSPStereoEffect::SetTempoSync(bool Value)
{
    if (Value == TempoSync) return;
    TempoSync = Value;
    // The unit itself does not depend on the flag, but lengths converted by LengthToSamples do,
    // and an effect redoes them in its TempoChanged.
    TempoChanged();
}

void TDSPStereoEffect::SetEnabled(bool Value)
{
    if (Value == Enabled) return;
    Enabled = Value;
    // Runs on switching off as well as on, so an effect that overrides Clear does not resume with
    // sound from before the pause.
    Clear();
}

void TDSPStereoEffect::SetInputAmount(float Value)
{
    if (Value == InputAmount) return;
    InputAmount = Value;
    // Either setter rebuilds the product from the other's stored value, so their order does not
    // matter: 0.5 and 0.8 give 0.4 both ways.
    InputLevel = Value * MasterInputAmount;
}

void TDSPStereoEffect::SetMasterInputAmount(float Value)
{
    if (Value == MasterInputAmount) return;
    MasterInputAmount = Value;
    InputLevel = Value * InputAmount;
}

int32_t TDSPStereoEffect::LengthToSamples(float Length) const
{
    const float spm = static_cast<float>(Info->SamplesPerMs);
    // At 48 samples per ms a Length of 10 is 480 samples without sync; with sync at 120 beats per
    // minute, 24 units are 100 ms or 4800 samples.
    const float samples = TempoSync ? Length * TempoUnitMs * spm : spm * Length;
    // Far beyond every line's capacity; keeps the conversion defined for wild values.
    return RoundF(std::clamp(samples, -1.0e9f, 1.0e9f));
}

void TDSPStereoEffect::ProcessInterleaved(const float* Source, float* Destination)
{
    const int32_t n = BlockFrames();
    float* l = SplitLeft.Data();
    float* r = SplitRight.Data();
    if (!l || !r || SplitLeft.Samples() < n) {
        // memmove, because the two blocks may overlap.
        if (Source != Destination) std::memmove(Destination, Source, sizeof(float) * 2 * n);
        return;
    }
    // Four frames per step: at -O2 the plain loops move one float at a time.
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const dsp::Float4 a = dsp::Load4(Source + 2 * i);
        const dsp::Float4 b = dsp::Load4(Source + 2 * i + 4);
        // Indices 0 to 3 pick from a, 4 to 7 from b. With a = L0 R0 L1 R1 and b = L2 R2 L3 R3, the
        // even ones gather L0 to L3 and the odd ones R0 to R3.
        dsp::Store4(l + i, __builtin_shufflevector(a, b, 0, 2, 4, 6));
        dsp::Store4(r + i, __builtin_shufflevector(a, b, 1, 3, 5, 7));
    }
    // Takes the last n % 4 frames: 2 of 50, after 12 steps of four.
    for (; i < n; ++i) {
        l[i] = Source[2 * i];
        r[i] = Source[2 * i + 1];
    }
    // The source has been read completely by now, so Destination may be the same block.
    ProcessStereo(l, r);
    for (i = 0; i + 4 <= n; i += 4) {
        const dsp::Float4 a = dsp::Load4(l + i);
        const dsp::Float4 b = dsp::Load4(r + i);
        dsp::Store4(Destination + 2 * i, __builtin_shufflevector(a, b, 0, 4, 1, 5));
        dsp::Store4(Destination + 2 * i + 4, __builtin_shufflevector(a, b, 2, 6, 3, 7));
    }
    for (; i < n; ++i) {
        Destination[2 * i] = l[i];
        Destination[2 * i + 1] = r[i];
    }
}

namespace dsp {

void ZeroLine(OwnedBlock& Line)
{
    if (Line.Data()) ZeroFillWritten(Line.Data(), sizeof(float) * static_cast<size_t>(Line.Samples()));
}

void OffsetLines::Allocate(int32_t SamplesPerMs)
{
    FCapacity = std::max(2, RoundF(static_cast<float>(SamplesPerMs) * kCapacityMs));
    FLeft.Allocate(FCapacity + 20);
    FRight.Allocate(FCapacity + 20);
    // Lengths set under a larger capacity are cut to the new one, and positions restart at 0,
    // which is inside a line of any length.
    FLengthLeft = std::min(FLengthLeft, FCapacity - 1);
    FLengthRight = std::min(FLengthRight, FCapacity - 1);
    FPosLeft = 0;
    FPosRight = 0;
}

void OffsetLines::Free()
{
    FLeft.Free();
    FRight.Free();
    FCapacity = 0;
}

void OffsetLines::Clear()
{
    ZeroLine(FLeft);
    ZeroLine(FRight);
}

void OffsetLines::SetOffset(float Ms, int32_t SamplesPerMs)
{
    Ms = std::clamp(Ms, -kMaxOffsetMs, kMaxOffsetMs);
    // Without an allocation the limit is 1, so every offset shrinks to the one-sample delay and
    // has to be set again after Allocate.
    const int32_t cap = FCapacity > 1 ? FCapacity - 1 : 1;
    FLengthLeft = 1;
    FLengthRight = 1;
    if (std::fabs(Ms) < 0.05f) {
        FPosLeft = 0;
        FPosRight = 0;
        return;
    }
    const int32_t len = std::clamp(RoundF(std::fabs(Ms) * static_cast<float>(SamplesPerMs)), 1, cap);
    if (Ms > 0.0f)
        FLengthRight = len;
    else
        FLengthLeft = len;
    if (FPosLeft >= FLengthLeft) FPosLeft = 0;
    if (FPosRight >= FLengthRight) FPosRight = 0;
}

} // namespace dsp

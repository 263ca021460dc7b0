#include "dsp/freeverb.h"

#include <algorithm>
#include <bit>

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

static_assert(TDSPFreeverb::kMaxAhead <=
              *std::min_element(TDSPFreeverb::kAllpassTuning.begin(), TDSPFreeverb::kAllpassTuning.end()));
static_assert(TDSPFreeverb::kMaxAhead <=
              *std::min_element(TDSPFreeverb::kCombTuning.begin(), TDSPFreeverb::kCombTuning.end()));

namespace {

// Samples of a stage from its position up to Count, before its buffer wraps.
int32_t RunBeforeWrap(const TDSPFreeverbFilter& F, int32_t Count) { return std::min(Count, F.Length - F.Position); }

void Advance(TDSPFreeverbFilter& F, int32_t Count)
{
    F.Position += Count;
    if (F.Position >= F.Length) F.Position -= F.Length;
}

} // namespace

// The eight combs step together, each sample in one pass, so their one-pole recurrences overlap
// instead of each waiting for its own. Each comb's slot keeps its feedback part for AddInput.
void TDSPFreeverb::RenderAhead(float* Out, int32_t Count)
{
    if (Count <= 0) return;
    constexpr int32_t K = kCombCount;
    float store[K], d1[K], d2[K], feedback[K], last[K];
    float* slot[K];
    for (int32_t k = 0; k < K; ++k) {
        TDSPComb& c = Combs[size_t(k)];
        c.AheadStart = c.Position;
        store[k] = c.FilterStore;
        d1[k] = c.Damp1;
        d2[k] = c.Damp2;
        feedback[k] = c.Feedback;
    }
    for (int32_t done = 0; done < Count;) {
        int32_t m = Count - done;
        for (int32_t k = 0; k < K; ++k) {
            m = RunBeforeWrap(Combs[size_t(k)], m);
            slot[k] = Combs[size_t(k)].Buffer.data() + Combs[size_t(k)].Position;
        }
        for (int32_t i = 0; i < m; ++i) {
            float sum = 0.0f;
#pragma GCC unroll 8
            for (int32_t k = 0; k < K; ++k) {
                const float o = dsp::FlushDenormal(slot[k][i]);
                last[k] = o;
                store[k] = dsp::FlushDenormal(o * d2[k] + store[k] * d1[k]);
                slot[k][i] = store[k] * feedback[k];
                sum += o;
            }
            Out[done + i] = sum;
        }
        for (TDSPComb& c : Combs)
            Advance(c, m);
        done += m;
    }
    for (int32_t k = 0; k < K; ++k) {
        Combs[size_t(k)].FilterStore = store[k];
        Combs[size_t(k)].OutputValue = last[k];
    }
    for (TDSPAllpass& a : Allpasses) {
        a.InputValue = Out[Count - 1];
        for (int32_t done = 0; done < Count;) {
            const int32_t m = RunBeforeWrap(a, Count - done);
            float* s = a.Buffer.data() + a.Position;
            const float fb = a.Feedback;
            for (int32_t i = 0; i < m; ++i) {
                const float in = Out[done + i];
                const float b = dsp::FlushDenormal(s[i]);
                s[i] = in + b * fb;
                Out[done + i] = b - in;
            }
            Advance(a, m);
            done += m;
        }
        a.OutputValue = Out[Count - 1];
    }
    OutputValue = Out[Count - 1];
}

void TDSPFreeverb::AddInput(const float* In, int32_t Count)
{
    if (Count <= 0) return;
    for (TDSPComb& c : Combs) {
        for (int32_t done = 0, p = c.AheadStart; done < Count;) {
            const int32_t m = std::min(Count - done, c.Length - p);
            float* slot = c.Buffer.data() + p;
            for (int32_t i = 0; i < m; ++i)
                slot[i] += In[done + i];
            done += m;
            p = 0;
        }
        c.InputValue = In[Count - 1];
    }
    InputValue = In[Count - 1];
}

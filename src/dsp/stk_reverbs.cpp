#include "dsp/stk_reverbs.h"

#include <algorithm>
#include <cmath>

#include "dsp/float4.h"

namespace {

constexpr float kDefaultT60 = 0.05f;
constexpr float kAllpassCoefficient = 0.7f;
constexpr float kDefaultMix = 0.5f;

// Made once; a new time or rate sets the same line again, so a change in a block allocates
// nothing while its length stays.
void PlaceLine(std::unique_ptr<TDSPSTK_DElay>& Line, TDSPRateInfo& Record, int32_t Length)
{
    if (!Line) {
        Line = std::make_unique<TDSPSTK_DElay>();
        Line->FollowSharedInfo();
    }
    Line->SetInfo(Record);
    Line->SetMaximumDelay(Length, float(Length));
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
    PlaceLine(AllPass1, *Info, lengths[0]);
    PlaceLine(AllPass2, *Info, lengths[1]);
    PlaceLine(Comb1, *Info, lengths[2]);
    PlaceLine(Comb2, *Info, lengths[3]);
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

void TDSPSTK_Reverb::RunBySample(const float* In, float* Out, int32_t Frames, int32_t Stride)
{
    for (int32_t i = 0; i < Frames; ++i) {
        InputValue = In[i * Stride];
        Process();
        Out[i * Stride] = OutputValue;
    }
}

void TDSPSTK_Reverb::AllPassChunk(TDSPSTK_DElay& Line, float G, const float* From, float* To, float* Prev,
                                  float* Store, int32_t N)
{
    Line.Peek(Prev, N);
    dsp::Lanes(N, [&](auto L, int32_t j) {
        const auto c = L.Get(Prev + j);
        const auto d = G * c + L.Get(From + j);
        L.Put(Store + j, d);
        L.Put(To + j, c - G * d);
    });
    Line.Commit(Store, N);
}

void TDSPSTK_Reverb::MixChunk(const float* X, float* Left, float* Right, float* Mean, int32_t N, float* Out,
                              int32_t Stride)
{
    const float mix = EffectMix;
    dsp::Lanes(N, [&](auto L, int32_t j) {
        const auto dry = (1.0f - mix) * L.Get(X + j);
        const auto l = mix * L.Get(Left + j) + dry;
        const auto r = mix * L.Get(Right + j) + dry;
        L.Put(Left + j, l);
        L.Put(Right + j, r);
        L.Put(Mean + j, (l + r) * 0.5f);
    });
    for (int32_t j = 0; j < N; ++j)
        Out[j * Stride] = Mean[j];
    LastOutputLeft = Left[N - 1];
    LastOutputRight = Right[N - 1];
    OutputValue = Mean[N - 1];
    InputValue = X[N - 1];
}

// Each stage runs a whole chunk before the next: no line is shorter than a chunk, so a chunk's
// outputs only read samples stored before it, and every sample is computed as in Process.
void TDSPSTK_PRCRev::RunBlock(const float* In, float* Out, int32_t Frames, int32_t Stride)
{
    using stkblock::kChunk;
    const int32_t most =
        std::min({kChunk, AllPass1->Length - 1, AllPass2->Length - 1, Comb1->Length - 1, Comb2->Length - 1});
    if (most < 1) {
        RunBySample(In, Out, Frames, Stride);
        return;
    }
    float x[kChunk], t[kChunk + 1], w[kChunk], y[kChunk], c1[kChunk], c2[kChunk];
    for (int32_t done = 0; done < Frames;) {
        const int32_t n = std::min(most, Frames - done);
        for (int32_t j = 0; j < n; ++j)
            x[j] = In[(done + j) * Stride];
        AllPassChunk(*AllPass1, AllpassCoefficient, x, y, t, w, n);
        AllPassChunk(*AllPass2, AllpassCoefficient, y, y, t, w, n);
        auto comb = [&](TDSPSTK_DElay& Line, float Gain, float* Result) {
            Line.Peek(t, n);
            dsp::Lanes(n, [&](auto L, int32_t j) { L.Put(w + j, L.Get(y + j) + Gain * L.Get(t + j)); });
            Line.Commit(w, n);
            std::copy_n(t + 1, n, Result);
        };
        comb(*Comb1, CombCoefficient1, c1);
        comb(*Comb2, CombCoefficient2, c2);
        MixChunk(x, c1, c2, w, n, Out + done * Stride, Stride);
        done += n;
    }
}

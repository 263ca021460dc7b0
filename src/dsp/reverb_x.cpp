/*
 * Turns a room type, room size, seed and sample rate into a set of delay line lengths, then runs
 * audio through those lines block by block. BuffersChanged does the allocating, at worst-case
 * size, and the setters afterwards work inside that memory. BuildLengths is the hub: it derives
 * the lengths, packs the lines end to end in two pools, empties them and refreshes the comb
 * feedbacks, which depend on length. Positions and filter states carry over from one ProcessStereo
 * call to the next. The setters change the same lines and positions without any locking, so they
 * must run between blocks.
 */
#include "dsp/reverb_x.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/signal_blocks.h"
#include "foundation/system_utils.h"

namespace {

// Line lengths in samples at 44.1 kHz, one row per room type. Row 0 stays empty because type 0
// draws its lengths at random; both sides read the same eight entries.
constexpr int32_t kCombTable[7][8] = {
    {},
    {3592, 3400, 3560, 3950, 3245, 2200, 3000, 400},
    {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617},
    {910, 1288, 1078, 980, 1200, 778, 902, 1400},
    {2610, 2600, 2560, 2550, 2345, 2100, 2000, 2400},
    {610, 3600, 560, 1550, 545, 2500, 1000, 3000},
    {910, 900, 890, 880, 870, 880, 890, 900},
};
constexpr int32_t kAllpassTable[7][4] = {
    {},
    {910, 1100, 690, 200},
    {225, 341, 441, 556},
    {300, 178, 420, 800},
    {700, 1000, 600, 1800},
    {500, 1490, 480, 1024},
    {200, 174, 200, 226},
};
constexpr int32_t kRandomCombBase = 800;
constexpr int32_t kRandomCombSpan = 1400;
constexpr int32_t kRandomAllpassBase = 500;
constexpr int32_t kRandomAllpassSpan = 500;
constexpr int32_t kRightOffset = 23;
constexpr float kAllpassGain = 0.7f;
constexpr float kMaxInitialDelayMs = 2500.0f;
constexpr int32_t kZeroWord = 0;

// Maps 64 to a factor of 1. Below that the exponent runs down to -1, so size 0 gives 0.1; above it
// the exponent is doubled, so 96 gives 10 and 127 about 93.
double RoomFactorFor(float Size)
{
    double r = (static_cast<double>(Size) - 64.0) / 64.0;
    if (r > 0.0) r *= 2.0;
    return std::pow(10.0, r);
}

// One line length, at least kMinLength samples; in double, so that whole table lengths stay
// whole at 44.1 kHz.
int32_t LineLength(double Base, double Room, int32_t Offset, int32_t Rate)
{
    const double t = (Base * Room + Offset) * Rate / 44100.0;
    return t < TDSPReverbX::kMinLength ? TDSPReverbX::kMinLength : static_cast<int32_t>(t);
}

// Longest total of a side pair of lines that any type reaches at the largest room.
template <int Count>
int32_t PoolCapacity(const int32_t (&Table)[7][Count], int32_t RandomMax, int32_t FirstRightOffset, int32_t Rate)
{
    // The factor grows with size, so the top setting 127 bounds the smaller rooms too.
    const double room = RoomFactorFor(127.0f);
    int32_t best = 0;
    for (int type = 0; type < 7; ++type) {
        int32_t total = 0;
        for (int i = 0; i < 2 * Count; ++i) {
            // The random type has no table row, so it is counted with its highest possible draw
            // for every line.
            const int32_t base = type == 0 ? RandomMax : Table[type][i % Count];
            total += LineLength(base, room, i >= FirstRightOffset ? kRightOffset : 0, Rate);
        }
        best = std::max(best, total);
    }
    return best;
}

} // namespace

// Pointing the counter at a constant zero lets ProcessStereo read it without a null check and
// keeps the dry-only path off until an owner supplies a counter.
TDSPReverbX::TDSPReverbX() : OverloadCounter(&kZeroWord)
{
    InputFilter1.FollowSharedInfo();
    InputFilter2.FollowSharedInfo();
    RoomFactor = static_cast<float>(RoomFactorFor(64.0f));
}

void TDSPReverbX::SetInfo(TDSPRateInfo& Record)
{
    TDSPStereoEffect::SetInfo(Record);
    // The filters are handed the base class's Info, so the base call has to come first.
    InputFilter1.SetInfo(*Info);
    InputFilter2.SetInfo(*Info);
}

void TDSPReverbX::BuffersChanged()
{
    TDSPStereoEffect::BuffersChanged();
    const int32_t rate = Info->SampleRate;
    FCombCapacity = PoolCapacity(kCombTable, kRandomCombBase + kRandomCombSpan - 1, kCombsPerSide + 1, rate);
    FAllpassCapacity =
        PoolCapacity(kAllpassTable, kRandomAllpassBase + kRandomAllpassSpan - 1, kAllpassesPerSide + 1, rate);
    // The longest delay SetInitialDelay can ask for is 2499 ms, just under this limit; the 2 extra
    // samples cover its minimum length.
    FInitialCapacity = static_cast<int32_t>(static_cast<float>(rate) * kMaxInitialDelayMs / 1000.0f) + 2;
    FCombPool.Allocate(FCombCapacity);
    FAllpassPool.Allocate(FAllpassCapacity);
    FInitialLine.Allocate(FInitialCapacity);
    FInput.Allocate(dsp::OwnBlockSamples(*Info));
    // The lengths belong to the rate: re-derive them so they always fit the new lines.
    BuildLengths();
    SetInitialDelay(InitialDelay);
    Clear();
}

void TDSPReverbX::ReleaseBuffers()
{
    FInput.Free();
    FInitialLine.Free();
    FCombPool.Free();
    FAllpassPool.Free();
    TDSPStereoEffect::ReleaseBuffers();
}

// Needs the pools to be sized for the current rate. It empties the comb and all-pass lines but
// leaves the initial delay line alone, so a caller that wants full silence also calls Clear.
void TDSPReverbX::BuildLengths()
{
    const int32_t rate = Info->SampleRate;
    const double room = RoomFactor;
    // A fresh generator on each call makes the draws repeat for the same seed. Combs draw before
    // all-passes, and changing that order would change the room a seed gives.
    dsp::CardRandom random(Seed);
    for (int32_t i = 0; i < 2 * kCombsPerSide; ++i) {
        const int32_t base = ReverbType == 0 ? kRandomCombBase + static_cast<int32_t>(random.Next() * kRandomCombSpan)
                                             : kCombTable[ReverbType][i % kCombsPerSide];
        CombLengths[i] = LineLength(base, room, i > kCombsPerSide ? kRightOffset : 0, rate);
        CombPositions[i] = 0;
        CombStates[i] = 0.0f;
    }
    for (int32_t i = 0; i < 2 * kAllpassesPerSide; ++i) {
        const int32_t base = ReverbType == 0
                                 ? kRandomAllpassBase + static_cast<int32_t>(random.Next() * kRandomAllpassSpan)
                                 : kAllpassTable[ReverbType][i % kAllpassesPerSide];
        AllpassLengths[i] = LineLength(base, room, i > kAllpassesPerSide ? kRightOffset : 0, rate);
        AllpassPositions[i] = 0;
    }
    // The order matters: ClearLines reads the offsets laid out here, and SetTime reads the new
    // comb lengths.
    LayOutLines();
    ClearLines();
    SetTime(Time);
}

// Packs the lines back to back, left side first. Comb lengths of 3592 and 3400, for example, put
// the first three lines at offsets 0, 3592 and 6992.
void TDSPReverbX::LayOutLines()
{
    int32_t at = 0;
    for (int32_t i = 0; i < 2 * kCombsPerSide; ++i) {
        FCombOffsets[i] = at;
        at += CombLengths[i];
    }
    at = 0;
    for (int32_t i = 0; i < 2 * kAllpassesPerSide; ++i) {
        FAllpassOffsets[i] = at;
        at += AllpassLengths[i];
    }
}

// Clears just the part in use, which ends where the last line ends. Before allocation there is no
// data and nothing happens.
void TDSPReverbX::ClearLines()
{
    if (float* c = FCombPool.Data())
        ZeroFillWritten(c, sizeof(float) * (FCombOffsets[2 * kCombsPerSide - 1] + CombLengths[2 * kCombsPerSide - 1]));
    if (float* a = FAllpassPool.Data())
        ZeroFillWritten(a, sizeof(float) * (FAllpassOffsets[2 * kAllpassesPerSide - 1] +
                                            AllpassLengths[2 * kAllpassesPerSide - 1]));
}

void TDSPReverbX::Clear()
{
    std::fill(std::begin(CombStates), std::end(CombStates), 0.0f);
    ClearLines();
    dsp::ZeroLine(FInitialLine);
}

void TDSPReverbX::SetTime(float Value)
{
    Time = std::clamp(Value, 0.0f, 127.0f);
    // Subtracting 0.97 instead of 1 keeps t at 0.03 for Time 0, so the division below never meets
    // zero; Time 127 gives about 59.
    const double t = std::pow(60.0, Time / 127.0) - 0.97;
    const double rate = Info->SampleRate;
    // A longer line gets a smaller feedback, because its signal comes round less often; this way
    // all combs fade at the same rate. The minus sign flips the signal on each trip.
    for (int32_t i = 0; i < 2 * kCombsPerSide; ++i)
        CombFeedbacks[i] = static_cast<float>(-std::exp(std::log2(0.001) * CombLengths[i] / rate / t));
}

void TDSPReverbX::SetInitialDelay(float Value)
{
    InitialDelay = std::clamp(Value, 0.0f, 127.0f);
    // Squaring gives fine steps at the short end: 127 means 2499 ms and 63.5 means 624 ms. Zero
    // gives -1 ms, which the clamp below turns into 2 samples.
    const double ms = std::pow(50.0 * InitialDelay / 127.0, 2.0) - 1.0;
    int32_t len = static_cast<int32_t>(Info->SampleRate * ms / 1000.0);
    // Before allocation the capacity is 0; the inner max keeps the upper bound from falling below
    // the lower one, which std::clamp does not allow.
    InitialDelayLength = std::clamp(len, 2, std::max(2, FInitialCapacity));
    if (InitialDelayPos >= InitialDelayLength) InitialDelayPos = 0;
    // A new length starts from an empty line.
    dsp::ZeroLine(FInitialLine);
}

// Staying below 1 in magnitude makes the echoes of the initial delay die away.
void TDSPReverbX::SetInitialDelayFeedback(float Value) { InitialDelayFeedback = std::clamp(Value, -0.985f, 0.985f); }

void TDSPReverbX::SetDamping(float Value)
{
    Damping = std::clamp(Value, 0.0f, 127.0f);
    const float f = std::fabs(1.0f - Damping / 127.0f);
    DampingFactor = f * f;
}

void TDSPReverbX::SetRoomSize(float Value)
{
    Value = std::clamp(Value, 0.0f, 127.0f);
    // Zero counts as unset and selects the neutral size, where the room factor is 1.
    if (Value == 0.0f) Value = 64.0f;
    RoomSize = Value;
    RoomFactor = static_cast<float>(RoomFactorFor(RoomSize));
    BuildLengths();
}

void TDSPReverbX::SetType(int32_t Value)
{
    // The clamp also guards the table lookups, which have seven rows.
    ReverbType = static_cast<uint8_t>(std::clamp(Value, 0, 6));
    BuildLengths();
    Clear();
}

void TDSPReverbX::SetAllpassCount(int32_t Value) { AllpassCount = std::clamp(Value, 0, kAllpassesPerSide); }

void TDSPReverbX::SetCombCount(int32_t Value) { CombCount = std::clamp(Value, 0, kCombsPerSide); }

void TDSPReverbX::ProcessStereo(float* Left, float* Right)
{
    const int32_t n = BlockFrames();
    float* input = FInput.Data();
    float* combs = FCombPool.Data();
    float* aps = FAllpassPool.Data();
    float* initial = FInitialLine.Data();
    // With a buffer absent or too short the block passes through unchanged, without even the dry
    // gain.
    if (!input || !combs || !aps || !initial || FInput.Samples() < n) return;
    // Under overload the lines are neither read nor advanced, so the tail pauses and resumes from
    // the same place later.
    if (*OverloadCounter > kOverloadLimit) {
        for (int32_t i = 0; i < n; ++i) {
            Left[i] *= DryLeft;
            Right[i] *= DryRight;
        }
        return;
    }
    const float* z = DenormalTable;
    int32_t k = InitialDelayPos;
    for (int32_t i = 0; i < n; ++i) {
        const float m = (Left[i] + Right[i]) * 0.5f * InputLevel + z[i];
        const float x = initial[k] * InitialDelayFeedback + m + z[i];
        // Reading the slot before overwriting it gives a delay of exactly InitialDelayLength
        // samples, and the reverb hears only the delayed signal.
        input[i] = initial[k];
        initial[k] = x;
        if (++k >= InitialDelayLength) k = 0;
    }
    InitialDelayPos = k;
    if (InputFilter1Enabled) InputFilter1.ProcessInPlace(input);
    if (InputFilter2Enabled) InputFilter2.ProcessInPlace(input);

    float* work[2] = {WorkLeft.Data(), WorkRight.Data()};
    for (int32_t ch = 0; ch < 2; ++ch) {
        float* w = work[ch];
        // The combs add into this buffer, so it must start at zero.
        std::memset(w, 0, sizeof(float) * n);
        for (int32_t c = ch * kCombsPerSide; c < ch * kCombsPerSide + CombCount; ++c) {
            float* line = combs + FCombOffsets[c];
            const int32_t len = CombLengths[c];
            const float fb = CombFeedbacks[c];
            const float damp = DampingFactor;
            float lp = CombStates[c];
            int32_t pos = CombPositions[c];
            for (int32_t i = 0; i < n; ++i) {
                const float y = line[pos] * fb;
                // One-pole low-pass inside the loop: damp 0 passes y unchanged, and larger values
                // hold on to more of the previous output.
                lp = y + (lp - y) * damp;
                line[pos] = input[i] + lp;
                w[i] += lp;
                if (++pos >= len) pos = 0;
            }
            CombStates[c] = lp;
            CombPositions[c] = pos;
        }
        // All-passes run in series, each reworking in place what the one before left in w.
        for (int32_t a = ch * kAllpassesPerSide; a < ch * kAllpassesPerSide + AllpassCount; ++a) {
            float* line = aps + FAllpassOffsets[a];
            const int32_t len = AllpassLengths[a];
            int32_t pos = AllpassPositions[a];
            for (int32_t i = 0; i < n; ++i) {
                const float t = line[pos];
                line[pos] = kAllpassGain * t + w[i];
                // Uses the value just stored, not the old one. With an empty line, an input of 1
                // stores 1 and puts out -0.7; when that 1 comes round with no new input, 0.7 is
                // stored and 0.51 put out.
                w[i] = t - kAllpassGain * line[pos];
                if (++pos >= len) pos = 0;
            }
            AllpassPositions[a] = pos;
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        Left[i] = Left[i] * DryLeft + work[0][i] * WetLeft;
        Right[i] = Right[i] * DryRight + work[1][i] * WetRight;
    }
}

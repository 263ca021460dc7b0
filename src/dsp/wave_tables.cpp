/*
 * Builds wave tables and response curves on first request and keeps them in slots until they are
 * freed. GetWaveTable turns a type into a size and a slot, BuildOnce allocates the slot under a
 * shared lock, Generate picks a generator by type range, and NormalizePeak scales the result when
 * that generator asks for it. Curve tables take the same route, with CurveFunction sampled by
 * BuildCurve. Once a table is published, readers get its pointer with one atomic load and no lock.
 * Shapes that need a curve call CurveFunction directly, so a build never asks for another table
 * while it holds the lock.
 */
#include "dsp/wave_tables.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>

#include "foundation/conversions.h"
#include "foundation/signal_blocks.h"
#include "foundation/system_utils.h"

namespace {

constexpr float kPiF = 3.1415927f;
constexpr float kTwoPiF = 6.2831855f;
constexpr float kFourPiF = 12.566371f;
constexpr float kEightPiF = 25.132742f;

// ---- storage: built once under a lock, read without one ----

struct TableSlot {
    // Kept beside Start because FreeAligned16 takes both the raw block and the aligned pointer.
    void* Raw = nullptr;
    // Null means not built. A non-null value is stored after the fill has finished, so whoever
    // loads it may read the whole table.
    std::atomic<float*> Start{nullptr};
};

// Shared by the wave and curve slots. It is not recursive, so a fill that called GetWaveTable or
// CurveTable for an unbuilt table would deadlock.
std::mutex gBuildLock;
std::atomic<bool> gWaveInitialised{false};
TableSlot gWaveSlots[kWaveTypeCount];
TableSlot gCurveSlots[kCurveTypeCount];

// The size is given in floats and passed on in bytes, hence the factor 4.
float* AllocTable(TableSlot& slot, int32_t floats)
{
    void* aligned = nullptr;
    return static_cast<float*>(AllocAligned16(slot.Raw, aligned, floats * 4));
}

// Builds a slot's table on its first request; concurrent first requests get the same table.
template <typename Fill> const float* BuildOnce(TableSlot& slot, int32_t floats, Fill&& fill)
{
    // The acquire load pairs with the release store below: a thread that sees the pointer also
    // sees the samples written before it.
    if (const float* t = slot.Start.load(std::memory_order_acquire)) return t;
    std::lock_guard lock(gBuildLock);
    // Another thread may have built the table while this one waited for the lock. Without this
    // second check the slot would be allocated twice and the first block lost.
    if (const float* t = slot.Start.load(std::memory_order_acquire)) return t;
    float* t = AllocTable(slot, floats);
    fill(t);
    // Publishing comes last. Stored before the fill, the pointer would let lock-free readers see a
    // half-written table.
    slot.Start.store(t, std::memory_order_release);
    return t;
}

// Runs with gBuildLock held. Readers must be done with the table, because pointers handed out
// earlier point into the block released here.
void FreeSlot(TableSlot& slot)
{
    void* aligned = slot.Start.load(std::memory_order_relaxed);
    FreeAligned16(slot.Raw, aligned);
    slot.Start.store(nullptr, std::memory_order_release);
}

// ---- shape helpers ----

double Wrap(double a) { return a > 1.0 ? a - 1.0 : a; }
// The argument is narrowed to float first, so phases computed in double lose their extra precision
// here.
double Frac(double a) { return FracF(static_cast<float>(a)); }
// Tent that is 0 at both ends and 1 at x = 0.5. CurveFunction uses it as a weight so that ripples
// die out towards 0 and 1.
double W(double x) { return x < 0.5 ? 2.0 * x : 2.0 * (1.0 - x); }
double SawShape(double p) { return 2.0 * p - 1.0; }
// Low in the first half and high in the second, the opposite polarity of Square below.
double SquareShape(double p) { return p > 0.5 ? 1.0 : -1.0; }
double SineShape(double p) { return std::sin(double(kTwoPiF) * p); }
double TriangleShape(double p)
{
    const double q = Wrap(Wrap(p) + 0.25);
    return q >= 0.5 ? 3.0 - 4.0 * q : 4.0 * q - 1.0;
}

// Evaluates the formula itself rather than a curve table, which keeps it usable inside a build
// that holds gBuildLock.
double C(int32_t k, double x) { return CurveFunction(k, x); }

// Rises along curve a, then falls along curve b, scaled from 0..1 to -1..1. With offset 0.605, x =
// 0.5 gives v = 1.605 and reads 1 - C(b, 0.605), while x = 0.75 gives 2.105, wraps to 0.105 and
// reads C(a, 0.105). One subtraction is enough as long as the offset stays below 1.
double MirrorCurveShape(double x, double offset, int32_t a, int32_t b)
{
    double v = 2.0 * x + offset;
    if (v > 2.0) v -= 2.0;
    const double r = v >= 1.0 ? 1.0 - C(b, v - 1.0) : C(a, v);
    return 2.0 * r - 1.0;
}

// Offset counts half cycles, since it is added to 2x: 0.5 moves the shape by a quarter of the
// table.
struct Mirror {
    double Offset;
    int32_t A, B;
};
// HarmTri1..6, Curved1..5, GlisHarm.
constexpr Mirror kHarmTri[6] = {{0.502, 26, 22}, {0.216, 32, 32}, {0.628, 30, 31},
                                {0.596, 24, 22}, {0.502, 27, 29}, {0.5802, 23, 27}};
constexpr Mirror kCurved[5] = {{0.335, 13, 13}, {0.745, 14, 14}, {0.205, 3, 3}, {0.79305, 8, 8}, {0.891, 11, 10}};
constexpr Mirror kGlisHarm = {0.605, 29, 29};
constexpr int32_t kHarmTriSmooth[6] = {64, 8, 8, 8, 8, 8};
constexpr int32_t kCurvedSmooth[5] = {2, 2, 128, 256, 2};

// The variants are numbered from 1. Sums of two curves have 1 subtracted to centre them around
// zero.
double HarmSawShape(int32_t which, double x)
{
    switch (which) {
    case 1: {
        const double a = Wrap(x + 0.502);
        return C(26, a) + C(28, a) - 1.0;
    }
    case 2: {
        const double a = Wrap(x + 0.64);
        return C(26, a) + C(31, a) - 1.0;
    }
    case 3: {
        const int32_t k = RoundF(static_cast<float>(2056.0 * x));
        const double a = Wrap(x + 0.6265);
        double v = (C(31, a) + C(26, a) + C(29, a) + C(30, a)) / 2.0 - 1.0;
        // Adds noise to a short stretch only. Its weight is a tent that is 0 at a = 0.2 and a =
        // 0.4 and peaks at 0.05 at a = 0.3, so the patch joins the curve without a step.
        if (a > 0.2 && a < 0.4) {
            const double m = a - 0.2;
            v += 0.5 * (m < 0.1 ? m : 0.2 - m) * NoiseTable[k];
        }
        return v;
    }
    default: {
        const double a = Wrap(x + 0.803);
        const double c = C(30, a);
        return 2.0 * c * c - 1.0;
    }
    }
}

// Crossfades over the cycle: near a = 0 the mean of curves 31 and 27 dominates, near a = 1 the
// mean of 29 and 26.
double BassShapeA(double x)
{
    const double a = Wrap(x + 0.502);
    return 2.0 * (a * (C(29, a) + C(26, a)) / 2.0 + (1.0 - a) * (C(31, a) + C(27, a)) / 2.0) - 1.0;
}

double BassShapeB(double x) { return 2.0 * C(31, Wrap(x + 0.785)) - 1.0; }

// Four saws at 1, 2, 4 and 8 cycles per table, the higher ones louder. The sum can exceed 1 and
// relies on peak normalising afterwards. n must be at least 8, or the integer divisions give zero.
double Mix2Sum(int32_t i, int32_t n)
{
    const double di = i;
    return SawShape(Frac(di / n)) + 1.1 * SawShape(Frac(di / (n / 2))) + 1.2 * SawShape(Frac(di / (n / 4))) +
           1.4 * SawShape(Frac(di / (n / 8)));
}

// ---- detuned and octave tables ----

struct Partial {
    // M is the number of points after which the partial restarts, D the number of points in a full
    // cycle. When they differ, the cycle is cut short (M < D) or runs on past its end (M > D).
    int32_t M, D;
};

// Offset is added to the point index, so it selects where in the beating between the partials the
// table begins. Weighted applies kWeights instead of equal levels. A positive Fade is a length in
// points, used at both ends.
struct DetuneRecipe {
    int32_t Offset;
    double (*Shape)(double);
    int32_t Count; // detuned partials besides the base
    Partial Parts[4];
    bool Weighted;
    int32_t Fade; // 0 none, -1 the last 16 points only
};

// Starting at half a cycle puts saw, sine and triangle at zero for j = 0. For j = 252 the {252,
// 252} partial is back at 0.5 while the 256-point base is at about 0.484; that drift is the
// detuning.
double DetunePhase(Partial p, int64_t j) { return Wrap(static_cast<double>(j % p.M) / p.D + 0.5); }

// Adds the detuned partials, scaled by the fade g, to a base of 256 points per cycle at full
// level. The sizes in kDetunedSizes are multiples of 256, so the base itself closes without a
// break where the table loops.
void BuildDetuned(float* t, int32_t n, const DetuneRecipe& s)
{
    constexpr double kWeights[4] = {0.9, 0.7, 0.9, 0.7};
    for (int32_t i = 0; i < n; ++i) {
        const int64_t j = static_cast<int64_t>(i) + s.Offset;
        double g = 1.0;
        if (s.Fade == -1) {
            // Falls from 1 at n - 16 to 1/16 at the last point.
            if (i >= n - 16) g = (n - i) / 16.0;
        } else if (s.Fade > 0) {
            // Both ends fade towards the base alone, which brings the loop point close to a plain,
            // unbroken cycle. With Fade 512, point 0 has g = 0, point 256 has 0.5 and point 512
            // has 1.
            if (i <= s.Fade)
                g = static_cast<double>(i) / s.Fade;
            else if (i >= n - s.Fade)
                g = static_cast<double>(n - i) / s.Fade;
        }
        double detuned = 0.0;
        for (int32_t k = 0; k < s.Count; ++k)
            detuned += (s.Weighted ? kWeights[k] : 1.0) * s.Shape(DetunePhase(s.Parts[k], j));
        t[i] = static_cast<float>(s.Shape(DetunePhase({256, 256}, j)) + g * detuned);
    }
}

// Valid for types 93 to 105 only; there is no range check, and the kGenerators entry for Detuned
// supplies the guarantee. The recipes must stay in type order.
const DetuneRecipe* DetuneRecipeFor(int32_t type)
{
    static constexpr DetuneRecipe kRecipes[13] = {
        {0, SawShape, 2, {{252, 252}, {260, 260}}, false, 0},
        {6144, SawShape, 4, {{254, 254}, {252, 252}, {258, 258}, {260, 260}}, false, -1},
        {6144, SawShape, 4, {{252, 252}, {248, 248}, {260, 260}, {264, 264}}, true, -1},
        {9728, SawShape, 4, {{253, 253}, {246, 246}, {260, 260}, {265, 265}}, true, -1},
        {1024, SineShape, 2, {{252, 252}, {260, 260}}, false, 512},
        {2048, SineShape, 4, {{252, 252}, {248, 248}, {260, 260}, {264, 264}}, true, 512},
        {2048, SineShape, 4, {{253, 253}, {246, 246}, {260, 260}, {265, 265}}, true, 512},
        {83645, TriangleShape, 2, {{252, 252}, {260, 260}}, false, 0},
        {6144, TriangleShape, 4, {{252, 252}, {248, 248}, {260, 260}, {264, 264}}, true, 400},
        {1536, TriangleShape, 4, {{253, 253}, {246, 246}, {260, 260}, {265, 265}}, true, 512},
        {1000, SquareShape, 2, {{252, 252}, {260, 260}}, false, 0},
        {1024, SquareShape, 4, {{254, 252}, {252, 248}, {258, 260}, {260, 264}}, true, 4},
        {1536, SquareShape, 4, {{253, 253}, {246, 246}, {260, 260}, {265, 265}}, true, 8},
    };
    return &kRecipes[type - 93];
}

// Adds f at 1, 2, 4 and more cycles per table until a cycle is down to 128 points; for n = 32768
// that makes nine layers. Each cycle length divides a power-of-two n, so the layers all close at
// the loop point.
void BuildOctaveSum(float* t, int32_t n, double (*f)(double))
{
    std::fill(t, t + n, 0.0f);
    double c = 0.9;
    for (int32_t b = n; b > 64; b /= 2) {
        const double inv = 1.0 / b;
        for (int32_t i = 0; i < n; ++i)
            t[i] = static_cast<float>(t[i] + c * f(Frac(i * inv)));
        // Squaring makes the levels drop ever faster: 0.9, 0.81, 0.656, 0.430, 0.185 and so on.
        c *= c;
    }
}

// ---- the type table ----

constexpr int32_t kDetunedSizes[13] = {32768, 32768, 32768, 49152, 49152, 49152, 49152,
                                       32768, 49152, 49152, 32768, 65536, 66048};

// Table length in points, without the slack. Generators that read NoiseTable depend on it: at
// 16000 points StoredNoise reads up to index 16051, so raising a size here also raises what that
// table must hold.
constexpr int32_t SizeOfType(int32_t type)
{
    switch (type) {
    case 28: // Noise
    case 29: // Gaussian
    case 31: // PNoise1
    case 42: // PNoise2
    case 43: // Noise4
    case 44: // Noise5
        return 16000;
    default:
        if (type >= 93 && type <= 105) return kDetunedSizes[type - 93];
        if (type >= 106 && type <= 109) return 32768;
        if (type >= 110) return 65536;
        return 256;
    }
}

// Evaluated at compile time, so a size lookup is a plain array read. The index must have passed
// ValidType.
constexpr auto kWaveSizes = [] {
    std::array<int32_t, kWaveTypeCount> sizes{};
    for (int32_t t = 0; t < kWaveTypeCount; ++t)
        sizes[static_cast<size_t>(t)] = SizeOfType(t);
    return sizes;
}();

constexpr int32_t kSmoothSqr[8] = {16, 32, 64, 64, 128, 256, 512, 1024};
constexpr int32_t kSawOrgan[4] = {32, 64, 128, 256};
// First NoiseTable index for each SmoothRandom type; kSmRndSmooth below holds the matching number
// of smoothing passes.
constexpr int32_t kSmRndStart[8] = {0, 2048, 1024, 512, 4096, 3098, 1600, 5012};
constexpr int32_t kSmRndSmooth[8] = {2, 6, 12, 32, 64, 128, 256, 512};
constexpr int32_t kBassSmooth[8] = {256, 512, 1024, 128, 768, 1700, 2048, 3000};
constexpr bool kBassShapeA[8] = {true, false, false, true, false, false, false, false};
constexpr int32_t kHarmSawSmooth[4] = {8, 64, 32, 4};

float Rnd() { return static_cast<float>(fnd::Random()); }

// Fills t[i] = f(x, i) with x = i / n, the fraction taken in float as the tables were always built.
template <typename F> void Fill(float* t, int32_t n, F&& f)
{
    // The position i / n never reaches 1, so the last point lies one step before the cycle
    // repeats.
    for (int32_t i = 0; i < n; ++i)
        t[i] = static_cast<float>(f(static_cast<float>(i) / static_cast<float>(n), i));
}

// A generator fills the table of one type; false keeps its raw scale (no peak normalising).
using Generator = bool (*)(int32_t type, float* t, int32_t n);
using Shape = double (*)(double x);

// A shape of x alone, peak-normalised unless told otherwise.
template <Shape F, bool Normalise = true> bool Shaped(int32_t, float* t, int32_t n)
{
    Fill(t, n, [](double x, int32_t) { return F(x); });
    return Normalise;
}

// ---- shapes of x alone ----

double SoftSaw(double x) { return x < 0.1 || x > 0.9 ? 1.0 - 2.0 * x : std::cos(double(kTwoPiF) * x); }
// Climbs from 0 to 1, then drops to 0 and falls on to -1, with a second jump back to 0 at the loop
// point.
double XSaw(double x) { return x < 0.5 ? 2.0 * x : 1.0 - 2.0 * x; }
double Triangle(double x)
{
    const double q = Wrap(x + 0.25);
    return q >= 0.5 ? 3.0 - 4.0 * q : 4.0 * q - 1.0;
}
// Same course as Triangle but only between -0.25 and 0.25; peak normalising brings it to full
// scale.
double Triangle2(double x) { return std::fabs(Wrap(x + 0.75) - 0.5) - 0.25; }
double Square(double x) { return x < 0.5 ? 1.0 : -1.0; }
double Cosine(double x) { return std::cos(double(kTwoPiF) * x); }
double Smooth(double x)
{
    if (x < 0.125) return 8.0 * x;
    if (x < 0.375) return 1.0;
    if (x < 0.625) return 4.0 - 8.0 * x;
    if (x < 0.875) return -1.0;
    return 8.0 * x - 8.0;
}
// Raised-cosine humps, positive in the first half and negative in the second. The template
// parameter W, which hides the function W here, sets their number: 4 pi gives one per half, 8 pi
// gives two. Both reach zero at x = 0.5, so the halves meet.
template <double W> double Glass(double x)
{
    const double c = std::cos(W * x);
    return x < 0.5 ? (1.0 - c) / 2.0 : (c - 1.0) / 2.0;
}
// Six cosine segments joined end to end. The first half runs 0, 0.5, 1, 0 at the segment borders.
// The second runs 0, -0.5, -1, 0 when Glass3 is set and 0, -1, -0.5, 0 otherwise.
template <bool Glass3> double Glass34(double x)
{
    const double c = 6.0 * (Glass3 ? x : Frac(x));
    const double k = std::cos(double(kPiF) * c);
    if (c < 1) return (1.0 - k) / 4.0;
    if (c < 2) return (k + 3.0) / 4.0;
    if (c < 3) return (k + 1.0) / 2.0;
    if (Glass3) {
        if (c < 4) return (-k - 1.0) / 4.0;
        if (c < 5) return (k - 3.0) / 4.0;
        return (k - 1.0) / 2.0;
    }
    if (c < 4) return (-k - 1.0) / 2.0;
    if (c < 5) return (-k - 3.0) / 4.0;
    return (k - 1.0) / 4.0;
}
// A square with cosine edges: each half spends one sixth of the cycle rising, one sixth flat and
// one sixth returning.
double SquareGlass(double x)
{
    const double c = 6.0 * x;
    const double k = std::cos(double(kPiF) * c);
    if (c < 1) return (1.0 - k) / 2.0;
    if (c < 2) return 1.0;
    if (c < 3) return (k + 1.0) / 2.0;
    if (c < 4) return (-k - 1.0) / 2.0;
    if (c < 5) return -1.0;
    return (k - 1.0) / 2.0;
}
double Mixed(double x)
{
    const double h = 8.0 * x;
    if (h < 1) return 0.1 * h;
    if (h < 2) return 0.1 * (2.0 - h);
    if (h < 3) return 0.05 * (h - 2.0);
    if (h < 5) return 0.05 * (4.0 - h);
    if (h < 6) return 0.3 * h;
    if (h < 7) return 0.1 * (6.0 - h);
    return 0.1 * (h - 8.0);
}
// Straight segments with peaks of 1 at h = 1 and 3 and of -1 at h = 5 and 7. Neighbouring segments
// agree at their borders, so the shape has corners but no jumps.
double Mixed2(double x)
{
    const double h = 8.0 * x;
    if (h < 1) return h;
    if (h < 2) return 2.0 - h;
    if (h < 3) return h - 2.0;
    if (h < 5) return 4.0 - h;
    if (h < 6) return h - 6.0;
    if (h < 7) return 6.0 - h;
    return h - 8.0;
}
// The fraction of 4x picks the function, so the pattern of choices repeats four times while the
// argument b keeps growing from 0 to 4. The pieces do not meet, and the jumps are part of the
// waveform.
double XMix(double x)
{
    const double b = 4.0 * x;
    const float c = static_cast<float>(Frac(b));
    if (c > 0.9f) return std::cos(b);
    if (c > 0.8f) return std::sin(b);
    if (c > 0.7f) return std::cos(b);
    if (c > 0.6f || c > 0.5f) return std::sin(b);
    if (c > 0.4f) return std::cos(b);
    if (c > 0.3f) return std::sin(b);
    if (c > 0.2f) return TanSafeX(b);
    if (c > 0.1f) return std::sin(b);
    return TanSafeX(b);
}
double SinExp(double x) { return std::sin(std::exp(1.5 * x) + 0.1); }
// The cosine is zero at x = 0.5, so the two pieces join there. At the end the value nears 1, which
// leaves a step back to 0 at the loop point.
double SinCos(double x)
{
    const double a = double(kPiF) * x;
    return x <= 0.5 ? std::sin(a) : std::sin(a) - std::cos(a);
}
template <bool First> double SinCosTan(double x)
{
    const double b = First ? 4.0 * x : double(kTwoPiF) * x;
    const double c = Frac(TanSafeX(std::sin(b)));
    return c > 0.5 ? 0.5 * std::sin(0.054886151 * b) : 0.5 * std::cos(double(kPiF) * b);
}
double SinCosSqrt(double x)
{
    const double b = 4.0 * x;
    const double c = Frac(b);
    if (c > 0.75) return std::sin(b);
    if (c > 0.25) return std::cos(b);
    return std::sqrt(b);
}
double CosSqrtTan(double x)
{
    const double b = 4.0 * x;
    const double c = Frac(b);
    if (c > 0.75) return std::cos(b);
    if (c > 0.25) return std::sqrt(b);
    return TanSafeX(b);
}
double CosExp(double x) { return std::cos(std::exp(double(kTwoPiF) * x) - 9.0); }
// Equals exp(2x) - 4, so it runs from -3 to about 3.4.
double SqrtExp(double x) { return std::sqrt(std::exp(4.0 * x)) - 4.0; }
double SqrtTan(double x)
{
    const double c = Frac(TanSafeX(x));
    return c > 0.5 ? std::sqrt(double(kPiF) * x) : TanSafeX(double(kPiF) * x);
}
// Starts at -8 and climbs past 500, so after normalising most of the cycle lies near zero with a
// steep rise at the end.
double Exp(double x) { return std::exp(double(kTwoPiF) * x) - 9.0; }
// The tangent's argument passes pi / 2 near x = 0.6. Without the clamp a huge value beside that
// pole would set the peak, and normalising would flatten the rest of the table.
double TanExp(double x) { return std::clamp(0.5 * TanSafeX(std::exp(x) - 0.26), -2.0, 2.0); }
double CotanExp(double x) { return CotanX(std::exp(x) + 0.26); }
double SawSin(double x) { return 2.0 * Frac(0.15915494 * x) - 1.0; }
// Two parabola arcs that resemble a sine of reversed sign: -1 at x = 0.25, 0 at 0.5 and 1 at 0.75.
double ParaSine(double x)
{
    const double y = 4.0 * x - 2.0;
    return y * (2.0 - std::fabs(y));
}
double XCurve(double x)
{
    const double a = std::sin(10.0 * double(kPiF) * x);
    const double s = std::sin(a), c = std::cos(a);
    return 1.0 / (1.0 + c * c + (s + 2.0) * (s + 2.0)) + std::cos(s * c) - 1.03;
}

// ---- generators that need the index, the type or more than one pass ----

// Saw starting at its middle; float arithmetic keeps the defined points exact.
bool SawFromMiddle(int32_t, float* t, int32_t n)
{
    // Point 0 is exactly 0. At i = n / 2, a is exactly 1 and is not wrapped, so the peak 1 is part
    // of the table; the next point jumps to just above -1.
    for (int32_t i = 0; i < n; ++i) {
        float a = static_cast<float>(i) / static_cast<float>(n) + 0.5f;
        if (a > 1.0f) a -= 1.0f;
        t[i] = 2.0f * a - 1.0f;
    }
    // The values already span the full range; rescaling is not wanted for them.
    return false;
}

bool SmoothSquare(int32_t type, float* t, int32_t n)
{
    // Borrowed for its fill alone; the returned flag is ignored because this generator decides on
    // normalising after smoothing.
    Shaped<Square>(type, t, n);
    SmoothCircular(t, n, kSmoothSqr[type - 73]);
    return true;
}

bool Noise(int32_t, float* t, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        t[i] = 2.0f * Rnd() - 1.0f;
    return true;
}

// The mean of eight draws clusters around the middle, which approximates a bell-shaped
// distribution.
bool Gaussian(int32_t, float* t, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        double sum = 0.0;
        for (int k = 0; k < 8; ++k)
            sum += Rnd();
        t[i] = static_cast<float>(2.0 * sum / 8.0 - 1.0);
    }
    return true;
}

bool HeldNoise(int32_t, float* t, int32_t n)
{
    float v = 2.0f * Rnd() - 1.0f;
    for (int32_t i = 0; i < n; ++i) {
        t[i] = v;
        // The value changes after points 3, 11, 19 and so on: the first is held for four points,
        // later ones for eight. At 16000 points the last is again held for four.
        if (i % 8 == 3) v = 2.0f * Rnd() - 1.0f;
    }
    return true;
}

// Equal cosines all peak together at point 0 and largely cancel elsewhere, giving one pulse per
// cycle. More harmonics make it narrower: 20 for type 33, 10 for type 34.
bool Impulse(int32_t type, float* t, int32_t n)
{
    const int32_t harmonics = type == 33 ? 20 : 10;
    Fill(t, n, [&](double, int32_t i) {
        double s = 0.0;
        for (int32_t j = 1; j <= harmonics; ++j)
            s += std::cos(double(kTwoPiF) * i * j / n);
        return s;
    });
    return true;
}

bool HalfSine(int32_t, float* t, int32_t n)
{
    Fill(t, n, [n](double x, int32_t i) { return i < n / 2 ? std::sin(double(kTwoPiF) * x) : 0.0; });
    return true;
}

// Sine by index rather than by the float fraction.
bool IndexSine(int32_t, float* t, int32_t n)
{
    Fill(t, n, [n](double, int32_t i) { return std::sin(double(kTwoPiF) * i / n); });
    return true;
}

bool HalfWave(int32_t type, float* t, int32_t n)
{
    IndexSine(type, t, n);
    // Squeezes two sine cycles into the first half in place. This is correct only in ascending
    // order, because each read at 2k is then at or ahead of the write at k.
    for (int32_t k = 0; k < n / 2; ++k)
        t[k] = t[2 * k];
    std::fill(t + n / 2, t + n, 0.0f);
    // The second quarter held the negative half of the squeezed sine; copying the first quarter
    // over it leaves two positive humps followed by silence.
    for (int32_t l = 0; l < n / 4; ++l)
        t[n / 4 + l] = t[l];
    return true;
}

bool SmoothedSaw(int32_t, float* t, int32_t n)
{
    Fill(t, n, [](double x, int32_t) { return 2.0 * x - 1.0; });
    SmoothCircular(t, n, 32);
    return true;
}

// Layers sines, squares and saws, each at 1, 2 and 4 cycles per table. The sum goes far beyond 1,
// so normalising is required.
bool Mix(int32_t, float* t, int32_t n)
{
    Fill(t, n, [n](double, int32_t i) {
        const double di = i;
        double v = 32767.0 / 16383.0 * std::sin(double(kTwoPiF) * di / n) + 9.0 * std::sin(double(kFourPiF) * di / n) +
                   6.0 * std::sin(double(kEightPiF) * di / (n + 0.01));
        v += i < n / 2 ? 1.0 : -1.0;
        const int32_t q = i / (n / 4);
        v += q == 0 || q == 2 ? 1.0 : -1.0;
        v += (i / (n / 8)) % 2 == 0 ? 2.0 : -2.0;
        v += 2.0 * SawShape(Frac(di / (n - 0.5))) + SawShape(Frac(di / (n / 2))) + 0.75 * SawShape(Frac(di / (n / 4)));
        return v;
    });
    return true;
}

bool SawOrgan(int32_t type, float* t, int32_t n)
{
    Fill(t, n, [n](double, int32_t i) { return Mix2Sum(i, n); });
    // Type 40 must be tested first: it lies outside the range kSawOrgan covers, so type - 81 would
    // be a negative index.
    SmoothCircular(t, n, type == 40 ? 4 : kSawOrgan[type - 81]);
    return true;
}

bool Mix3(int32_t, float* t, int32_t n)
{
    Fill(t, n, [n](double, int32_t i) {
        return 32767.0 / 16383.0 * std::sin(double(kTwoPiF) * i / n) + 1.35 * std::sin(double(kFourPiF) * i / n) +
               2.0 * std::sin(double(kEightPiF) * i / (n + 0.01));
    });
    return true;
}

bool StoredNoise(int32_t, float* t, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        t[i] = NoiseTable[i + 52];
    return true;
}

// A random walk drives the phase of a sine. With draws in 0..1 a step is at most 0.1 of a cycle,
// so neighbouring points stay related, unlike in Noise, and the output stays within -1..1 however
// far s drifts.
bool Noise4(int32_t, float* t, int32_t n)
{
    double s = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double r1 = Rnd();
        const double r2 = Rnd();
        s += (2.0 * r1 - 1.0) * (r2 - 0.5) * 0.2;
        t[i] = static_cast<float>(std::sin(double(kTwoPiF) * s));
    }
    return true;
}

bool Noise5(int32_t, float* t, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        const float r = Rnd();
        // Bends the draw towards 1, for example 0.5 to 0.75. Draws in 0..1 give no negative
        // values, so this noise is one-sided.
        t[i] = r * (2.0f - r);
    }
    return true;
}

bool HarmSaw(int32_t type, float* t, int32_t n)
{
    // The shape number counts from 1 and so subtracts 48, while the smoothing table counts from 0
    // and subtracts 49.
    Fill(t, n, [type](double x, int32_t) { return HarmSawShape(type - 48, x); });
    SmoothCircular(t, n, kHarmSawSmooth[type - 49]);
    return true;
}

// Serves three neighbouring type ranges: 53 to 58 from kHarmTri, 59 to 63 from kCurved and 64 as
// kGlisHarm. The parameter and smoothing choices must split at the same types.
bool Mirrored(int32_t type, float* t, int32_t n)
{
    const Mirror m = type <= 58 ? kHarmTri[type - 53] : type <= 63 ? kCurved[type - 59] : kGlisHarm;
    Fill(t, n, [m](double x, int32_t) { return MirrorCurveShape(x, m.Offset, m.A, m.B); });
    SmoothCircular(t, n, type <= 58 ? kHarmTriSmooth[type - 53] : type <= 63 ? kCurvedSmooth[type - 59] : 32);
    return true;
}

bool Bass(int32_t type, float* t, int32_t n)
{
    const bool shapeA = kBassShapeA[type - 65];
    Fill(t, n, [shapeA](double x, int32_t) { return shapeA ? BassShapeA(x) : BassShapeB(x); });
    SmoothCircular(t, n, kBassSmooth[type - 65]);
    return true;
}

bool SmoothRandom(int32_t type, float* t, int32_t n)
{
    const int32_t start = kSmRndStart[type - 85];
    for (int32_t i = 0; i < n; ++i)
        t[i] = NoiseTable[start + i];
    SmoothCircular(t, n, kSmRndSmooth[type - 85]);
    // Type 87 gets a fixed gain of 1.3 and keeps that scale, while the other seven types are
    // normalised to their own peak.
    if (type != 87) return true;
    for (int32_t i = 0; i < n; ++i)
        t[i] *= 1.3f;
    return false;
}

bool Detuned(int32_t type, float* t, int32_t n)
{
    BuildDetuned(t, n, *DetuneRecipeFor(type));
    return true;
}

bool OctaveSum(int32_t type, float* t, int32_t n)
{
    static constexpr Shape kOctaveShapes[4] = {SineShape, TriangleShape, SquareShape, SawShape};
    BuildOctaveSum(t, n, kOctaveShapes[type - 106]);
    return true;
}

// First and Last are both inclusive. Build receives the type itself and subtracts its own base, so
// widening a range also means extending the arrays its generator indexes.
struct TypeRange {
    int32_t First, Last;
    Generator Build;
};

// The ranges cover 0 to 119 without gaps or overlaps. A new type needs an entry here and a length
// in SizeOfType; a type without an entry would leave its table unfilled.
constexpr TypeRange kGenerators[] = {
    {0, 0, SawFromMiddle},
    {1, 1, Shaped<SoftSaw, false>},
    {2, 2, Shaped<XSaw>},
    {3, 3, Shaped<Triangle>},
    {4, 4, Shaped<Triangle2>},
    {5, 5, Shaped<Square>},
    {6, 6, Shaped<SineShape>},
    {7, 7, Shaped<Smooth>},
    {8, 8, Shaped<Glass<double(kFourPiF)>>},
    {9, 9, Shaped<Glass<double(kEightPiF)>>},
    {10, 10, Shaped<Glass34<true>>},
    {11, 11, Shaped<Glass34<false>>},
    {12, 12, Shaped<SquareGlass>},
    {13, 13, Shaped<Mixed>},
    {14, 14, Shaped<Mixed2>},
    {15, 15, Shaped<XMix>},
    {16, 16, Shaped<SinExp>},
    {17, 17, Shaped<SinCos>},
    {18, 18, Shaped<SinCosTan<true>>},
    {19, 19, Shaped<SinCosTan<false>>},
    {20, 20, Shaped<SinCosSqrt>},
    {21, 21, Shaped<CosExp>},
    {22, 22, Shaped<CosSqrtTan>},
    {23, 23, Shaped<SqrtExp>},
    {24, 24, Shaped<SqrtTan>},
    {25, 25, Shaped<Exp>},
    {26, 26, Shaped<TanExp>},
    {27, 27, Shaped<CotanExp>},
    {28, 28, Noise},
    {29, 29, Gaussian},
    {30, 30, Shaped<Cosine>},
    {31, 31, HeldNoise},
    {32, 32, Shaped<SawSin>},
    {33, 34, Impulse},
    {35, 35, HalfSine},
    {36, 36, Shaped<SineShape>},
    {37, 37, HalfWave},
    {38, 38, SmoothedSaw},
    {39, 39, Mix},
    {40, 40, SawOrgan}, // Mix2: the organ sum with light smoothing
    {41, 41, Mix3},
    {42, 42, StoredNoise},
    {43, 43, Noise4},
    {44, 44, Noise5},
    {45, 45, Shaped<ParaSine>},
    {46, 46, IndexSine},
    {47, 47, Shaped<Cosine>},
    {48, 48, Shaped<XCurve>},
    {49, 52, HarmSaw},
    {53, 64, Mirrored},
    {65, 72, Bass},
    {73, 80, SmoothSquare},
    {81, 84, SawOrgan},
    {85, 92, SmoothRandom},
    {93, 105, Detuned},
    {106, 109, OctaveSum},
    {110, 117, SawFromMiddle},
    {118, 119, Shaped<SineShape>},
};

// Fills one table; returns false when the table keeps its raw scale (no peak normalising).
bool Generate(int32_t type, float* t, int32_t n)
{
    for (const TypeRange& r : kGenerators)
        if (type >= r.First && type <= r.Last) return r.Build(type, t, n);
    return false;
}

// Unknown types fall back to the default wave, so the slot and size arrays are never indexed out
// of range.
int32_t ValidType(int32_t type) { return type < 0 || type >= kWaveTypeCount ? kDefaultWaveType : type; }

// Point i sits at kCurveGuard + i and holds the curve at i / kCurvePoints, so x = 1 itself is
// never sampled.
void BuildCurve(int32_t k, float* t)
{
    for (int32_t i = 0; i < kCurvePoints; ++i)
        t[kCurveGuard + i] = static_cast<float>(CurveFunction(k, static_cast<double>(i) / kCurvePoints));
    // The last point is repeated through kCurveLastIndex, so an index beyond the curve's end holds
    // the final value.
    const float last = t[kCurveGuard + kCurvePoints - 1];
    std::fill(t + kCurveGuard + kCurvePoints, t + kCurveLastIndex + 1, last);
}

// k is not checked here and indexes gCurveSlots directly; callers keep it within 1 to
// kCurveTypeCount - 1.
const float* CurveTable(int32_t k)
{
    return BuildOnce(gCurveSlots[k], kCurveTableFloats, [k](float* t) { BuildCurve(k, t); });
}

// Replaces the value in place. If the table does not exist yet, this call builds it, taking the
// lock and allocating.
template <int32_t K> void CurveLookup(float& Value) { Value = CurveTable(K)[CurveIndex(Value)]; }

void NoCurve(float&) {}

// The sequence starts at 0 and entry 0 is NoCurve, so the + 1 makes entry k the lookup for curve
// k.
template <int32_t... K> constexpr auto MakeCurveRoutines(std::integer_sequence<int32_t, K...>)
{
    return std::array<TCurveRoutine, sizeof...(K) + 1>{&NoCurve, &CurveLookup<K + 1>...};
}

} // namespace

// Expects x in 0..1. Not every curve is monotonic or ends exactly at 1, so inverting one by
// bisection needs a curve known to rise. Unlisted numbers return x unchanged.
double CurveFunction(int32_t k, double x)
{
    const double w = W(x);
    switch (k) {
    case 1:
        // Linear in decibels: x = 0 asks for -60, x = 0.5 for -30 and x = 1 for 0.
        return DbToLin(static_cast<float>(-60.0 * (1.0 - x)));
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        // The case number is the exponent. These curves rise fast and flatten out: x = 0.5 gives
        // 0.75 for k = 2 and about 0.98 for k = 6.
        return 1.0 - std::pow(1.0 - x, k);
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
        // Exponents 2 to 6, the slow-starting counterparts of the previous group: x = 0.5 gives
        // 0.25 for k = 7.
        return std::pow(x, k - 5);
    case 12:
        return 2.0 * std::sin(x) * std::cos(x);
    case 13:
        // Reduces to a quarter sine, from 0 at x = 0 to 1 at x = 1.
        return 1.0 - (1.0 - std::sin(double(kTwoPiF) * (x / 4.0)));
    case 14: {
        const double a = x / 4.0;
        return 0.83 * a * std::exp(double(kTwoPiF) * a);
    }
    case 15:
    case 16:
    case 17: {
        constexpr double kAmount[3] = {0.075, 0.1, 0.15};
        // sin(2 pi (1 - x)) is -sin(2 pi x), so the curve lies below the diagonal in the first
        // half and above it in the second. The next group adds the sine with the opposite sign and
        // bulges the other way.
        return x + kAmount[k - 15] * std::sin(double(kTwoPiF) * (1.0 - x));
    }
    case 18:
    case 19:
    case 20:
        return x + 0.2 * (k - 17) * std::sin(double(kTwoPiF) * x);
    case 21:
        return 1.0995 * x * x * 2.0 * std::sin(x) * std::cos(x);
    case 22:
    case 23:
    case 24: {
        constexpr double kAmount[3] = {0.045, 0.075, 0.102};
        const double a = 0.955 * x;
        return a + 0.06 * std::sin(double(kTwoPiF) * (1.0 - a)) + kAmount[k - 22] * std::sin(20.0 * a);
    }
    case 25:
        return x + 0.05 * std::sin(50.0 * x);
    case 26:
        return x + 0.07 * std::sin(50.0 * x);
    case 27:
        // Multiplying the ripple by w removes it at both ends, so the curve still meets 0 and 1
        // exactly. Cases 25 and 26 have no such weight and miss 1 slightly.
        return x + 0.17 * w * std::sin(50.0 * x);
    case 28:
        return x + 0.4 * w * std::sin(50.0 * x);
    case 29:
        return x + 0.2 * w * (std::sin(30.0 * x) + 0.35 * std::cos(60.0 * x));
    case 30:
        return x + 0.2 * w * (std::sin(70.0 * x) + 0.25 * std::cos(50.0 * x) - w * std::exp(x * x));
    case 31:
        return x * x * (x + 0.2 * w * (std::sin(40.0 * x) - 0.25 * std::cos(10.0 * x) + 0.9 * w * w * std::exp(x)));
    case 32: {
        // Case 31 turned by half a turn, 1 - f(1 - x), so changes to the constants of one belong
        // in the other too.
        const double y = 1.0 - x;
        const double wy = W(y);
        return 1.0 -
               y * y * (y + 0.2 * wy * (std::sin(40.0 * y) - 0.25 * std::cos(10.0 * y) + 0.9 * wy * wy * std::exp(y)));
    }
    default:
        return x;
    }
}

int32_t WaveTableSize(int32_t Type) { return kWaveSizes[static_cast<size_t>(ValidType(Type))]; }

// Builds nothing; it only sets the flag that lets FreeWaveTables do its work.
void InitWaveTables() { gWaveInitialised.store(true, std::memory_order_release); }

// Size is set on each call, whether or not the table already exists, and counts the points without
// kWaveTableSlack. The pointer stays valid until FreeWaveTables.
const float* GetWaveTable(int32_t Type, int32_t& Size)
{
    Type = ValidType(Type);
    Size = kWaveSizes[static_cast<size_t>(Type)];
    const int32_t size = Size;
    return BuildOnce(gWaveSlots[Type], size + kWaveTableSlack, [Type, size](float* t) {
        // Set inside the build, under the lock, so FreeWaveTables cannot find a built wave table
        // with the flag still clear.
        InitWaveTables();
        if (Generate(Type, t, size)) NormalizePeak(t, size);
    });
}

void FreeWaveTables()
{
    // Keeps a build from running while slots are released. It does not hold back readers that
    // already have a pointer, so they must have stopped. A later request builds the table afresh.
    std::lock_guard lock(gBuildLock);
    if (!gWaveInitialised.load(std::memory_order_acquire)) return;
    for (TableSlot& slot : gWaveSlots)
        FreeSlot(slot);
    gWaveInitialised.store(false, std::memory_order_release);
}

// Curve 1 is the one DbCurveValue and DbCurveInverse read.
void InitCurveTables() { CurveTable(1); }

// Building all curves ahead of time means later lookups neither wait for the lock nor allocate.
void PrepareCurveTables()
{
    for (int32_t k = 1; k < kCurveTypeCount; ++k)
        CurveTable(k);
}

void FreeCurveTables()
{
    std::lock_guard lock(gBuildLock);
    for (TableSlot& slot : gCurveSlots)
        FreeSlot(slot);
}

const float* GetCurveTable(int32_t CurveType)
{
    // Type 0 means no curve, and out-of-range types are treated alike: null, with no table built.
    if (CurveType <= 0 || CurveType >= kCurveTypeCount) return nullptr;
    return CurveTable(CurveType);
}

const float* GetCurveFunction(int32_t CurveType, TCurveRoutine& Routine)
{
    static constexpr auto kRoutines = MakeCurveRoutines(std::make_integer_sequence<int32_t, kCurveTypeCount - 1>{});
    const float* table = GetCurveTable(CurveType);
    // A null table always goes with NoCurve, so the routine can be called without a check and
    // leaves its value unchanged. Otherwise the table is already built when the routine first
    // runs.
    Routine = table ? kRoutines[static_cast<size_t>(CurveType)] : &NoCurve;
    return table;
}

int32_t CurveIndex(float Value) { return CurveIndexOf(Value); }

float DbCurveValue(float X) { return CurveTable(1)[CurveIndex(X)]; }

float DbCurveInverse(float X)
{
    const float* t = CurveTable(1) + kCurveGuard;
    // The curve rises, so the first point at or above X is found by bisection.
    const float* hit = std::lower_bound(t, t + kCurvePoints, X);
    // X lies above the last stored point and is returned as it is. At the other end, an X at or
    // below the first point gives 0.
    if (hit == t + kCurvePoints) return X;
    return static_cast<float>(hit - t) / static_cast<float>(kCurvePoints);
}

void NormalizePeak(float* Values, int32_t N)
{
    float m = 0.0f;
    for (int32_t i = 0; i < N; ++i)
        m = std::max(m, std::fabs(Values[i]));
    // A silent table is left alone instead of being divided by zero. Otherwise the largest
    // magnitude becomes 1: a peak of 0.25 gives r = 4.
    if (!(m > 0.0f)) return;
    const float r = 1.0f / m;
    for (int32_t i = 0; i < N; ++i)
        Values[i] *= r;
}

// Each pass mixes neighbouring pairs in place, and each step uses the previous step's result, so
// 1, 0, 0 becomes 0.9, 0.09, 0.01. The weights add up to 1 for both outputs, so the sum, and with
// it the mean, is kept apart from rounding.
void SmoothCircular(float* Values, int32_t N, int32_t Passes)
{
    // With no points the wrap-around step would read index -1, and a single point has no
    // neighbour.
    if (N < 2) return;
    for (int32_t p = 0; p < Passes; ++p) {
        for (int32_t i = 0; i + 1 < N; ++i) {
            const float a = Values[i], b = Values[i + 1];
            Values[i] = 0.9f * a + 0.1f * b;
            Values[i + 1] = 0.1f * a + 0.9f * b;
        }
        // Mixes the last point with the first, so the loop point is smoothed like the rest of the
        // cycle.
        const float a = Values[N - 1], b = Values[0];
        Values[N - 1] = 0.9f * a + 0.1f * b;
        Values[0] = 0.1f * a + 0.9f * b;
    }
}

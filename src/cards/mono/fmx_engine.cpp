/*
 * Renders blocks of a sine carrier bent by up to three operators, all reading one shared sine
 * table. Setters only store values and mark pitches stale; the Process methods lead to RenderPart,
 * which steps the envelopes, refreshes the increments and calls the routine that SelectAlgorithm
 * bound for the mode. That routine ramps the operator depths across the block to avoid steps in
 * the sound. A block may be cut into parts, which must run in ascending order from frame 0,
 * because each takes up the ramps its predecessor stored; the part that reaches the block's end
 * commits the final depths.
 */
#include "cards/mono/fmx_engine.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "foundation/conversions.h"

namespace mono {

namespace {

constexpr int32_t kTableSpare = 100;

// The lock guards building and releasing only. Engines keep the returned pointer and read the
// samples without it.
struct SineTableStore {
    std::mutex Lock;
    bool Built = false;
    alignas(16) float Samples[kFMXTableSize + kTableSpare] = {};
};

// A function-local static is constructed on the first call, so the store exists however early an
// engine asks for the table.
SineTableStore& Store()
{
    static SineTableStore store;
    return store;
}

} // namespace

const float* GetFMXSineTable()
{
    SineTableStore& store = Store();
    // Held through the whole build, so engines created at once on two threads cannot both fill the
    // table, and the second gets it complete.
    std::lock_guard<std::mutex> guard(store.Lock);
    if (!store.Built) {
        // Dividing by the largest sampled magnitude makes the stored wave span -1 to 1, reached at
        // a quarter period, index 16384.
        double peak = 0.0;
        for (int32_t i = 0; i < kFMXTableSize; ++i)
            peak = std::max(peak, std::fabs(std::sin(2.0 * M_PI * i / kFMXTableSize)));
        for (int32_t i = 0; i < kFMXTableSize; ++i)
            store.Samples[i] = float(std::sin(2.0 * M_PI * i / kFMXTableSize) / peak);
        std::fill(store.Samples + kFMXTableSize, store.Samples + kFMXTableSize + kTableSpare, 0.0f);
        store.Built = true;
    }
    return store.Samples;
}

void FreeFMXSineTable()
{
    SineTableStore& store = Store();
    std::lock_guard<std::mutex> guard(store.Lock);
    // The samples are static storage, so only the flag falls. The next GetFMXSineTable fills the
    // same array again and returns the same address.
    store.Built = false;
}

float FMXIncrement(const TDSPRateInfo& Info, float Pitch)
{
    const float p = std::clamp(Pitch, 0.0f, 120.0f);
    // Worked in double and narrowed at the end. A pitch of 440 Hz at a 44100 Hz rate gives 65536 *
    // 440 / 44100, about 653.9 table samples per output sample.
    return float(double(kFMXPeriod) * double(NoteToHz(p)) / double(Info.SampleRate));
}

} // namespace mono

using mono::kFMXPeriod;

namespace {

// The unit of the modulation sum depends on the kind: table samples added to the read position for
// kPM, table samples added to the carrier phase per output sample for kDrive, and a fraction of
// the carrier increment for kFM.
enum Kind { kPM, kDrive, kFM };

// The mode's scale of the overall depth: phase modulation, driven phase, frequency modulation.
constexpr float kFixedScale[3] = {0.02f, 0.01f, 0.00001f};
// At Depth 1 and a level sum of 1 the kFM scale gives 65536 * 0.00001, about 0.655, so the
// increment swings by some 65 percent. For kPM the matrix scale is 50 times the fixed one.
constexpr float kMatrixScale[3] = {1.0f, 0.01f, 0.00001f};
constexpr float kModulatorScale[3] = {1.0f, 0.01f, 0.00001f};

// Into 0..period; a plain subtraction loop would never end on a phase that a huge depth
// pushed beyond the float's integer range.
inline float WrapPhase(float Phase)
{
    if (Phase >= 0.0f && Phase < kFMXPeriod) return Phase;
    // Handles either sign in one step: 70000 becomes 4464 and -1 becomes 65535.
    const float wrapped = Phase - kFMXPeriod * std::floor(Phase * (1.0f / kFMXPeriod));
    // A tiny negative phase can round up to exactly one period, and an infinite or NaN phase has
    // no remainder. Both restart at 0, so a bad value cannot stay in the phase for good.
    return std::isfinite(wrapped) && wrapped < kFMXPeriod ? std::max(wrapped, 0.0f) : 0.0f;
}

// Declared ahead because the SelectAlgorithm methods take their addresses, while the bodies need
// FMXRender.
template <int K> void RenderFixed(TDSPFMXBAse& Base, float* Out, int32_t From, int32_t To, int32_t N);
template <int K> void RenderMatrix(TDSPFMXBAse& Base, float* Out, int32_t From, int32_t To, int32_t N);
template <int K> void RenderModulated(TDSPFMXBAse& Base, float* Out, int32_t From, int32_t To, int32_t N);

} // namespace

// ---- TDSPFMXBAse ----

TDSPFMXBAse::TDSPFMXBAse()
{
    FollowSharedInfo();
    SineTable = mono::GetFMXSineTable();
    for (auto& e : OperatorEnvelope)
        SetupEnvelopeStages(e);
    SetBuffered(true);
}

TDSPFMXBAse::~TDSPFMXBAse() = default;

void TDSPFMXBAse::SetupEnvelopeStages(TEnvStages& Envelope)
{
    dsp::SetupMonoSynthStages(Envelope);
    Envelope.SetLongMode(true);
}

void TDSPFMXBAse::SetInfo(TDSPRateInfo& Record)
{
    TDSPControl::SetInfo(Record);
    for (auto& e : OperatorEnvelope)
        e.SetRateInfo(Record);
    // Increments depend on the sample rate as well as on the pitch, so they must be computed again
    // even if no pitch moves.
    PitchDirty = 1;
    BlockRecip = Info->BlockLength > 0 ? 1.0f / float(Info->BlockLength) : 0.0f;
}

void TDSPFMXBAse::SetMode(int32_t Value)
{
    // An unchanged mode binds nothing, which is why the engines' constructors call SelectAlgorithm
    // themselves: Mode starts at 0 and Render at null.
    if (Value == Mode) return;
    Mode = Value;
    SelectAlgorithm();
}

void TDSPFMXBAse::SetPitch(float Note)
{
    if (Note == CarrierPitch) return;
    CarrierPitch = Note;
    PitchDirty = 1;
}

void TDSPFMXBAse::SetOperatorPitch(int32_t Index, float Note)
{
    if (Note == OpPitch[Index]) return;
    OpPitch[Index] = Note;
    PitchDirty = 1;
}

float TDSPFMXBAse::TargetDepth(int32_t Index, float Scale) const
{
    const float f = kFMXPeriod * Depth * Scale;
    const float env = OperatorEnvelope[Index].Output * OpEnvToLevel[Index];
    // With Depth 0.5, Scale 1, level 0.2, ModOffset 0.1 and env 0.4, the additive form gives 32768
    // * 0.7, about 22938, and the multiplicative one 32768 * 0.3 * 0.4, about 3932. In the
    // multiplicative form an envelope amount of 0 silences the operator.
    return Multiplicative ? f * (OpLevel[Index] + ModOffset) * env : f * (OpLevel[Index] + ModOffset + env);
}

float TDSPFMXBAse::Read(float Phase) const
{
    // Rounds to the nearest sample without interpolation. The mask works because the table size is
    // a power of two, and it wraps negative phases too: -1 reads sample 65535. So callers may let
    // phases leave the period within a block.
    return SineTable[static_cast<uint32_t>(std::lrintf(Phase)) & uint32_t(mono::kFMXTableSize - 1)];
}

void TDSPFMXBAse::ProcessInPlace(float* Buffer)
{
    const int32_t n = Count(Buffer);
    RenderPart(Buffer, 0, n, n);
}

void TDSPFMXBAse::ProcessPart(int32_t From, int32_t To)
{
    const int32_t n = Count(OutputBlock);
    RenderPart(OutputBlock, From, std::min(To, n), n);
}

void TDSPFMXBAse::ProcessReleasedPart(int32_t From, int32_t To)
{
    // Makes RenderPart tick the envelopes although From is past 0. It must fall back to 0
    // afterwards, or the next part would step them once more.
    Restep = 1;
    ProcessPart(From, To);
    Restep = 0;
}

void TDSPFMXBAse::ProcessTurnedPart(int32_t From, int32_t To)
{
    // The value 2 turns the ramps but does not match the tick test in RenderPart, so the envelopes
    // keep their one step per block.
    Restep = 2;
    ProcessPart(From, To);
    Restep = 0;
}

int32_t TDSPFMXBAse::Count(const float* Buffer) const
{
    // The engine's own block follows the current render length; a caller's buffer is taken to hold
    // a full BlockLength.
    return Buffer == OutputBlock ? RenderBlockLength() : Info->BlockLength;
}

// ---- TDSPFMX ----

TDSPFMX::TDSPFMX()
{
    ClearPhases();
    SetInfo(*Info);
    SelectAlgorithm();
}

void TDSPFMX::ClearPhases()
{
    CarrierPhase = CarrierIncrement = LastOutput = Feedback = 0.0f;
    for (int k = 0; k < 3; ++k)
        OpPhase[k] = OpIncrement[k] = OpOutput[k] = 0.0f;
}

void TDSPFMX::Reset()
{
    ClearPhases();
    // ClearPhases zeroed the increments, and RenderPart recomputes them only when marked; without
    // this the oscillators would stand still.
    PitchDirty = 1;
    std::fill(std::begin(OpDepth), std::end(OpDepth), 0.0f);
}

void TDSPFMX::CopyPhases(const TDSPFMX& Other)
{
    CarrierPhase = Other.CarrierPhase;
    for (int k = 0; k < 3; ++k) {
        OpPhase[k] = Other.OpPhase[k];
        // Taking over the depths as well lets the next ramp start from the other engine's
        // modulation instead of jumping.
        OpDepth[k] = Other.OpDepth[k];
    }
}

void TDSPFMX::SelectAlgorithm()
{
    // Odd modes are the multiplicative twins of the even ones before them, so each pair shares a
    // routine. Modes outside 2..11 fall to fixed phase modulation.
    Multiplicative = uint8_t(Mode & 1);
    switch (Mode) {
    case 2:
    case 3:
        Render = RenderFixed<kDrive>;
        break;
    case 4:
    case 5:
        Render = RenderFixed<kFM>;
        break;
    case 6:
    case 7:
        Render = RenderMatrix<kPM>;
        break;
    case 8:
    case 9:
        Render = RenderMatrix<kDrive>;
        break;
    case 10:
    case 11:
        Render = RenderMatrix<kFM>;
        break;
    default:
        Render = RenderFixed<kPM>;
        break;
    }
}

void TDSPFMX::RenderPart(float* Buffer, int32_t From, int32_t To, int32_t N)
{
    // Envelopes advance once per block, at its first part, however many parts follow. They must
    // tick before the pitches and depths below read their Output.
    if (From == 0 || Restep == 1)
        for (auto& e : OperatorEnvelope)
            e.Tick(nullptr);
    if (PitchDirty) {
        CarrierIncrement = mono::FMXIncrement(*Info, CarrierPitch);
        PitchDirty = 0;
        // The unset value differs from any usable pitch, so the loop below recomputes every
        // operator, as a changed sample rate requires.
        std::fill(std::begin(CachedOpPitch), std::end(CachedOpPitch), mono::kFMXPitchUnset);
    }
    for (int k = 0; k < 3; ++k) {
        // The envelope can move the pitch without PitchDirty being set, so the sum is compared
        // with the cached one on each call.
        const float q = OperatorEnvelope[k].Output * OpEnvToPitch[k] + OpPitch[k];
        if (q != CachedOpPitch[k]) {
            CachedOpPitch[k] = q;
            OpIncrement[k] = mono::FMXIncrement(*Info, q);
        }
    }
    Render(*this, Buffer, From, To, N);
}

// ---- TDSPFMX1, TDSPFMX2 ----

TDSPFMX1::TDSPFMX1()
{
    Modulator1.SetBuffered(true);
    SetInfo(*Info);
    SelectAlgorithm();
}

void TDSPFMX1::SetInfo(TDSPRateInfo& Record)
{
    TDSPFMXBAse::SetInfo(Record);
    for (int j = 0; j < ModulatorCount(); ++j) {
        Modulators[j]->SetInfo(Record);
        // Modulators run at full amplitude because RenderModulated applies the ramped depth to
        // their samples itself.
        Modulators[j]->SetAmplitude(1.0f);
    }
}

void TDSPFMX1::Reset()
{
    Modulator1.ResetPhase();
    ModDepth1 = 0.0f;
}

void TDSPFMX1::SelectAlgorithm()
{
    Multiplicative = uint8_t(Mode & 1);
    switch (Mode) {
    case 2:
    case 3:
        Render = RenderModulated<kDrive>;
        break;
    case 4:
    case 5:
        Render = RenderModulated<kFM>;
        break;
    default:
        Render = RenderModulated<kPM>;
        break;
    }
}

void TDSPFMX1::RenderPart(float* Buffer, int32_t From, int32_t To, int32_t N)
{
    const int32_t count = ModulatorCount();
    if (From == 0 || Restep == 1)
        for (int j = 0; j < count; ++j)
            OperatorEnvelope[j].Tick(nullptr);
    if (PitchDirty) {
        CarrierIncrement = mono::FMXIncrement(*Info, CarrierPitch);
        PitchDirty = 0;
        std::fill(std::begin(CachedOpPitch), std::end(CachedOpPitch), mono::kFMXPitchUnset);
    }
    for (int j = 0; j < count; ++j) {
        const float q = OperatorEnvelope[j].Output * OpEnvToPitch[j] + OpPitch[j];
        if (q != CachedOpPitch[j]) {
            CachedOpPitch[j] = q;
            // The oscillator takes a note here, not an increment from FMXIncrement, so the 0..120
            // limit is applied before the call.
            Modulators[j]->SetPitch(std::clamp(q, 0.0f, 120.0f));
        }
    }
    Render(*this, Buffer, From, To, N);
}

TDSPFMX2::TDSPFMX2()
{
    // Both pointers must be set before SetInfo, which now visits two modulators. The base
    // constructor had reached only the first, since the override of ModulatorCount was not yet in
    // force.
    Modulators[1] = &Modulator2;
    ModDepths[1] = &ModDepth2;
    Modulator2.SetBuffered(true);
    SetInfo(*Info);
    SelectAlgorithm();
}

void TDSPFMX2::Reset()
{
    TDSPFMX1::Reset();
    Modulator2.ResetPhase();
    ModDepth2 = 0.0f;
}

// ---- render routines ----

// Access to the protected helpers for the routines bound by the engines.
struct FMXRender {
    static float Read(const TDSPFMXBAse& E, float Phase) { return E.Read(Phase); }
    static float Target(const TDSPFMXBAse& E, int32_t Index, float Scale) { return E.TargetDepth(Index, Scale); }
    static int32_t Modulators(const TDSPFMX1& E) { return E.ModulatorCount(); }
    static TDSPOscillator* Modulator(TDSPFMX1& E, int32_t J) { return E.Modulators[J]; }
    static float& ModDepth(TDSPFMX1& E, int32_t J) { return *E.ModDepths[J]; }
    // The depth ramps of Count operators at From in a block of N: a block's first part starts
    // them at Depth toward their targets, a later part goes on where the one before stopped,
    // turning toward new targets where the envelopes stepped again.
    static void StartRamps(const TDSPFMXBAse& E, int Count, float Scale, int32_t From, int32_t N, const float* Depth,
                           float* D, float* Step, float* Target)
    {
        for (int k = 0; k < Count; ++k) {
            if (From > 0) {
                D[k] = E.PartDepth[k];
                if (E.Restep) [[unlikely]] {
                    Target[k] = E.TargetDepth(k, Scale);
                    // The new slope covers only the frames left. At frame 30 of 40, a depth of 750
                    // turned toward 250 steps by -50 and arrives at the block's end.
                    Step[k] = (Target[k] - D[k]) / float(N - From);
                    continue;
                }
                Step[k] = E.PartStep[k];
                Target[k] = E.PartTarget[k];
                continue;
            }
            Target[k] = E.TargetDepth(k, Scale);
            D[k] = Depth[k];
            Step[k] = (Target[k] - D[k]) * E.BlockRecip;
        }
    }
    static void KeepRamps(TDSPFMXBAse& E, int Count, const float* D, const float* Step, const float* Target)
    {
        for (int k = 0; k < Count; ++k) {
            E.PartDepth[k] = D[k];
            E.PartStep[k] = Step[k];
            E.PartTarget[k] = Target[k];
        }
    }
};

namespace {

template <int K> void RenderFixed(TDSPFMXBAse& Base, float* Out, int32_t From, int32_t To, int32_t N)
{
    auto& e = static_cast<TDSPFMX&>(Base);
    const float L = e.OutputLevel;
    float d[3], step[3], target[3];
    FMXRender::StartRamps(e, 3, kFixedScale[K], From, N, e.OpDepth, d, step, target);
    float y = e.LastOutput;
    for (int32_t i = From; i < To; ++i) {
        float o = 0.0f;
        for (int k = 0; k < 3; ++k) {
            e.OpOutput[k] = FMXRender::Read(e, e.OpPhase[k]) * d[k];
            o += e.OpOutput[k];
        }
        if constexpr (K == kPM) {
            // Only the read position is shifted; the stored carrier phase advances evenly, so
            // modulation cannot detune it.
            y = L * FMXRender::Read(e, e.CarrierPhase + o);
            e.CarrierPhase = WrapPhase(e.CarrierPhase + e.CarrierIncrement);
        } else if constexpr (K == kDrive) {
            // The operators alone move the phase and CarrierIncrement plays no part, so with all
            // depths at 0 the output holds still.
            e.CarrierPhase = WrapPhase(e.CarrierPhase + o);
            y = L * FMXRender::Read(e, e.CarrierPhase);
        } else {
            // A sum of 0 leaves the plain carrier, -1 halts it and anything lower runs it
            // backward.
            e.CarrierPhase = WrapPhase(e.CarrierPhase + (o + 1.0f) * e.CarrierIncrement);
            y = L * FMXRender::Read(e, e.CarrierPhase);
        }
        Out[i] = y;
        for (int k = 0; k < 3; ++k) {
            e.OpPhase[k] += e.OpIncrement[k];
            d[k] += step[k];
        }
    }
    e.LastOutput = y;
    // An unfinished block stores its ramps and leaves OpDepth alone; the next part reads PartDepth
    // instead.
    if (To < N) {
        FMXRender::KeepRamps(e, 3, d, step, target);
        return;
    }
    for (int k = 0; k < 3; ++k) {
        // Stores the target rather than the summed d, so rounding from the added steps does not
        // build up from block to block.
        e.OpDepth[k] = target[k];
        e.OpPhase[k] = WrapPhase(e.OpPhase[k]);
    }
}

template <int K> void RenderMatrix(TDSPFMXBAse& Base, float* Out, int32_t From, int32_t To, int32_t N)
{
    auto& e = static_cast<TDSPFMX&>(Base);
    const float L = e.OutputLevel;
    const float F = kFMXPeriod * e.Depth * kMatrixScale[K];
    const float* m = e.Matrix;
    float d[3], step[3], target[3];
    FMXRender::StartRamps(e, 3, kMatrixScale[K], From, N, e.OpDepth, d, step, target);
    float o1 = e.OpOutput[0], o2 = e.OpOutput[1], o3 = e.OpOutput[2];
    float y = e.LastOutput;
    for (int32_t i = From; i < To; ++i) {
        const float c = e.Feedback;
        // Matrix entry 4 * s + d carries source s into destination d, with 0 the carrier: m[6]
        // takes operator 1 into operator 2. The order matters, as operator 1 hears the others one
        // sample late, while operators 2 and 3 already hear the new o1.
        o1 = d[0] * FMXRender::Read(e, c * m[1] + o1 * m[5] + o2 * m[9] + o3 * m[13] + e.OpPhase[0]);
        o2 = d[1] * FMXRender::Read(e, c * m[2] + o1 * m[6] + o2 * m[10] + o3 * m[14] + e.OpPhase[1]);
        o3 = d[2] * FMXRender::Read(e, c * m[3] + o1 * m[7] + o2 * m[11] + o3 * m[15] + e.OpPhase[2]);
        const float x0 = c * m[0] + o1 * m[4] + o2 * m[8] + o3 * m[12];
        if constexpr (K == kPM) {
            y = L * FMXRender::Read(e, x0 + e.CarrierPhase);
            e.CarrierPhase += e.CarrierIncrement;
        } else if constexpr (K == kDrive) {
            e.CarrierPhase += x0;
            y = L * FMXRender::Read(e, e.CarrierPhase);
        } else {
            e.CarrierPhase += (x0 + 1.0f) * e.CarrierIncrement;
            y = L * FMXRender::Read(e, e.CarrierPhase);
        }
        // Brings the carrier's output to the scale the operator outputs already have through their
        // depths. It is used on the next sample, which is what allows the carrier to modulate
        // itself.
        e.Feedback = y * L * F;
        Out[i] = y;
        for (int k = 0; k < 3; ++k) {
            e.OpPhase[k] += e.OpIncrement[k];
            d[k] += step[k];
        }
    }
    // Kept between calls because the matrix feeds each operator's last output back in; starting
    // from 0 would break those loops at every part.
    e.OpOutput[0] = o1;
    e.OpOutput[1] = o2;
    e.OpOutput[2] = o3;
    e.LastOutput = y;
    if (To < N) {
        FMXRender::KeepRamps(e, 3, d, step, target);
        return;
    }
    e.CarrierPhase = WrapPhase(e.CarrierPhase);
    for (int k = 0; k < 3; ++k) {
        e.OpDepth[k] = target[k];
        e.OpPhase[k] = WrapPhase(e.OpPhase[k]);
    }
}

template <int K> void RenderModulated(TDSPFMXBAse& Base, float* Out, int32_t From, int32_t To, int32_t N)
{
    auto& e = static_cast<TDSPFMX1&>(Base);
    const int32_t count = FMXRender::Modulators(e);
    const float L = e.OutputLevel;
    const float* mod[2] = {};
    float depth[2] = {}, d[2] = {}, step[2] = {}, target[2] = {};
    for (int j = 0; j < count; ++j) {
        TDSPOscillator* osc = FMXRender::Modulator(e, j);
        if (From == 0 && To == N)
            osc->ProcessInPlace(osc->OutputBlock);
        else
            osc->ProcessPart(osc->OutputBlock + From, To - From);
        mod[j] = osc->OutputBlock;
        depth[j] = FMXRender::ModDepth(e, j);
    }
    FMXRender::StartRamps(e, count, kModulatorScale[K], From, N, depth, d, step, target);
    float y = e.LastOutput;
    for (int32_t i = From; i < To; ++i) {
        float m = 0.0f;
        for (int j = 0; j < count; ++j) {
            m += mod[j][i] * d[j];
            d[j] += step[j];
        }
        if constexpr (K == kPM) {
            y = L * FMXRender::Read(e, m + e.CarrierPhase);
            e.CarrierPhase += e.CarrierIncrement;
            // One subtraction is enough while the increment is below a period, as with 8372 Hz at
            // 44100 Hz, about 12441 samples. The other kinds can move further or backward and are
            // wrapped at the block's end.
            if (e.CarrierPhase >= kFMXPeriod) e.CarrierPhase -= kFMXPeriod;
        } else if constexpr (K == kDrive) {
            e.CarrierPhase += m;
            y = L * FMXRender::Read(e, e.CarrierPhase);
        } else {
            e.CarrierPhase += (m + 1.0f) * e.CarrierIncrement;
            y = L * FMXRender::Read(e, e.CarrierPhase);
        }
        Out[i] = y;
    }
    e.LastOutput = y;
    if (To < N) {
        FMXRender::KeepRamps(e, count, d, step, target);
        return;
    }
    e.CarrierPhase = WrapPhase(e.CarrierPhase);
    for (int j = 0; j < count; ++j)
        FMXRender::ModDepth(e, j) = target[j];
}

} // namespace

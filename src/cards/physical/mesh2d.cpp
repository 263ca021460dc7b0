/*
 * Moves four grids of travelling waves on by one step per sample: Step reads one buffer set,
 * scatters the waves at the junctions, reflects them at the edges and writes the other set. The
 * low bit of Counter picks the set to read, and NoteOn uses the same bit, so a strike lands where
 * the next Step looks. A note brings no pitch; controls 2 and 4 change the grid size instead. The
 * strike junction is worked out from the current size, so sizes have to be set before the
 * position.
 */
#include "cards/physical/mesh2d.h"

#include <algorithm>

#include "cards/physical/model_controls.h"
#include "foundation/conversions.h"

using physical::models::HandRecord;
using physical::models::NormalControl;

namespace {

constexpr float kEdgePole = 0.05f;
constexpr float kEdgeGain = 0.99f;
// Step indexes column nx - 2 and row ny - 2, so a size below 2 would reach index -1.
constexpr int32_t kMinSize = 2;
constexpr float kSizeSpan = 10.0f;
constexpr float kDecayBase = 0.9f;
constexpr float kDecaySpan = 0.1f;

int16_t HeldSize(int32_t Size)
{
    // The byte cast comes before the clamp, so 200 turns into -56 and is held to 2, while 300
    // turns into 44 and is held to 12.
    const int8_t b = int8_t(Size);
    return int16_t(std::clamp<int32_t>(b, kMinSize, TDSPSTK_Mesh2D::kMaxSize));
}

int32_t Junction(float F, int32_t Count)
{
    // Written as a negated test so that NaN also lands on junction 0. In range, 0.7 on 4 junctions
    // gives 2.1 and so junction 2.
    if (!(F >= 0.0f)) return 0;
    if (F > 1.0f) return Count - 1;
    return RoundF(F * float(Count - 1));
}

} // namespace

TDSPSTK_Mesh2D::TDSPSTK_Mesh2D()
{
    for (auto& f : FilterX)
        HandRecord(f, *Info);
    for (auto& f : FilterY)
        HandRecord(f, *Info);
    ResetState();
}

// Also puts the strike junction back to (0, 0) and the edge gain to 0.99, but keeps NX and NY;
// position and decay have to be sent again afterwards.
void TDSPSTK_Mesh2D::ResetState()
{
    for (auto* edge : {&FilterX, &FilterY})
        for (TDSPSTK_OnePole& f : *edge) {
            f.ResetPole(kEdgePole);
            f.SetGain(kEdgeGain);
            // The setup silences the mesh, so the edges forget their last outputs too.
            f.Clear();
        }
    for (auto& row : V)
        row.fill(0.0f);
    for (Waves& s : Sets)
        for (Grid* g : {&s.Xp, &s.Xm, &s.Yp, &s.Ym})
            for (auto& row : *g)
                row.fill(0.0f);
    Counter = 0;
    XInput = 0;
    YInput = 0;
}

void TDSPSTK_Mesh2D::SetInfo(TDSPRateInfo& Record)
{
    TDSPSTK_Instrmnt::SetInfo(Record);
    for (auto& f : FilterX)
        HandRecord(f, Record);
    for (auto& f : FilterY)
        HandRecord(f, Record);
    ResetState();
}

// XInput keeps the index found for the old size until SetInputPosition runs again.
void TDSPSTK_Mesh2D::SetNX(int32_t Size) { NX = HeldSize(Size); }

void TDSPSTK_Mesh2D::SetNY(int32_t Size) { NY = HeldSize(Size); }

void TDSPSTK_Mesh2D::SetInputPosition(float X, float Y)
{
    XInput = Junction(X, NX);
    YInput = Junction(Y, NY);
}

void TDSPSTK_Mesh2D::SetDecay(float Gain)
{
    // The gain applies at each reflection from a filtered edge, so its effect builds up over time;
    // the upper limit of 1 keeps it from amplifying.
    const float g = std::clamp(Gain, 0.0f, 1.0f);
    for (auto& f : FilterX)
        f.SetGain(g);
    for (auto& f : FilterY)
        f.SetGain(g);
}

void TDSPSTK_Mesh2D::NoteOn(float, float Amplitude)
{
    Waves& s = Sets[size_t(Counter & 1)];
    // Added rather than assigned, so a new strike joins the waves still travelling.
    s.Xp[size_t(XInput)][size_t(YInput)] += Amplitude;
    s.Yp[size_t(XInput)][size_t(YInput)] += Amplitude;
}

void TDSPSTK_Mesh2D::ControlChange(int32_t Number, float Value)
{
    const float n = NormalControl(Value);
    switch (Number) {
    case 1:
        // One control moves both coordinates, so the strike point runs along the diagonal from (0,
        // 0) to the far corner.
        SetInputPosition(n, n);
        break;
    case 2:
        // As n goes from 0 to 1 the size goes from 2 to 12, which is kMaxSize; 0.5 gives 7.
        SetNX(RoundF(kSizeSpan * n + float(kMinSize)));
        break;
    case 4:
        SetNY(RoundF(kSizeSpan * n + float(kMinSize)));
        break;
    case 11:
        SetDecay(kDecayBase + kDecaySpan * n);
        break;
    default:
        break;
    }
}

float TDSPSTK_Mesh2D::Step()
{
    const int32_t odd = Counter & 1;
    // Reading one set and writing the other keeps this sample's results from feeding back into
    // junctions not yet computed.
    const Waves& in = Sets[size_t(odd)];
    Waves& out = Sets[size_t(odd ^ 1)];
    // Wraps instead of overflowing; only the low bit matters.
    Counter = int32_t(uint32_t(Counter) + 1u);
    const int32_t nx = NX;
    const int32_t ny = NY;
    // The output is taken from the waves as they arrive, before this step's scattering and
    // reflection.
    const float heard = in.Xp[size_t(nx - 1)][size_t(ny - 2)] + in.Yp[size_t(nx - 2)][size_t(ny - 1)];

    for (int32_t x = 0; x < nx - 1; ++x) {
        const auto& p = in.Xp[size_t(x)];
        const auto& m1 = in.Xm[size_t(x + 1)];
        const auto& q = in.Yp[size_t(x)];
        const auto& r = in.Ym[size_t(x)];
        auto& v = V[size_t(x)];
        auto& P1 = out.Xp[size_t(x + 1)];
        auto& M = out.Xm[size_t(x)];
        auto& Q = out.Yp[size_t(x)];
        auto& R = out.Ym[size_t(x)];
        for (int32_t y = 0; y < ny - 1; ++y) {
            const size_t j = size_t(y);
            // Half the sum of the four arriving waves is the junction value, and each departing
            // wave is that value minus the one that arrived from the same side. A lone 1 in p
            // gives 0.5, then 0.5, 0.5, -0.5 and 0.5 going out: the squares still sum to 1, so
            // scattering itself loses nothing.
            const float j0 = (p[j] + m1[j] + q[j] + r[j + 1]) * 0.5f;
            v[j] = j0;
            P1[j] = j0 - m1[j];
            Q[j + 1] = j0 - r[j + 1];
            M[j] = j0 - p[j];
            R[j] = j0 - q[j];
        }
    }
    // The scattering loop leaves out.Xp at x = 0 and out.Xm at nx - 1 unwritten, so they are
    // filled here. The near edge reflects through its filter; the far edge sends the wave back
    // unchanged.
    for (int32_t y = 0; y < ny - 1; ++y) {
        TDSPSTK_OnePole& f = FilterY[size_t(y)];
        f.InputValue = in.Xm[0][size_t(y)];
        f.TDSPSTK_OnePole::Process();
        out.Xp[0][size_t(y)] = f.OutputValue;
        out.Xm[size_t(nx - 1)][size_t(y)] = in.Xp[size_t(nx - 1)][size_t(y)];
    }
    for (int32_t x = 0; x < nx - 1; ++x) {
        TDSPSTK_OnePole& f = FilterX[size_t(x)];
        f.InputValue = in.Ym[size_t(x)][0];
        f.TDSPSTK_OnePole::Process();
        out.Yp[size_t(x)][0] = f.OutputValue;
        out.Ym[size_t(x)][size_t(ny - 1)] = in.Yp[size_t(x)][size_t(ny - 1)];
    }
    return heard;
}

void TDSPSTK_Mesh2D::Process() { OutputValue = Step(); }

void TDSPSTK_Mesh2D::ProcessBlock()
{
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i)
        OutputBlock[i] = Step();
    // An empty block leaves the last output as it was and avoids reading index -1.
    if (n > 0) OutputValue = OutputBlock[n - 1];
}

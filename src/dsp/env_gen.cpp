/*
 * Computes an envelope from two chains of line sections, one walked while the gate is on, the
 * other once the gate falls or the first chain ends. Step is the state machine behind the
 * processing paths: it detects gate edges, may ramp from the current level to the first section,
 * then lets Walk read the level at Position. Position counts milliseconds along a chain but
 * samples during the anti-click ramp.
 */
#include "dsp/env_gen.h"

#include <algorithm>
#include <cmath>

#include "dsp/rate_info.h"
#include "foundation/signal_blocks.h"

namespace {

int32_t ClampSections(int32_t N) { return std::clamp(N, 1, TDSPEnvGen::kMaxSections); }

// Zero counts as negative, so a gate of 0 is off.
float Sign(float V) { return V > 0.0f ? 1.0f : -1.0f; }

} // namespace

TDSPEnvGen::TDSPEnvGen()
{
    // An unconnected speed is 1: at 0 the envelope would never move.
    Inputs[kSpeedInput] = UnityBuffer;
    Configure(1, 1);
}

// Takes the running state only; inputs, sections and their counts stay. Rate and AntiClickLength
// are left out because Step computes them before use.
void TDSPEnvGen::CopyVoiceState(const TDSPEnvGen& From)
{
    Output = From.Output;
    OutputValue = From.OutputValue;
    PreviousGate = From.PreviousGate;
    Attacking = From.Attacking;
    AntiClicking = From.AntiClicking;
    Finished = From.Finished;
    StartLevel = From.StartLevel;
    ReleaseLevel = From.ReleaseLevel;
    Position = From.Position;
}

void TDSPEnvGen::ResetState()
{
    Output = OutputValue = 0.0f;
    PreviousGate = 0.0f;
    Attacking = AntiClicking = Finished = false;
    StartLevel = ReleaseLevel = Position = 0.0f;
}

void TDSPEnvGen::SetInfo(TDSPRateInfo& Record)
{
    TDSPControl::SetInfo(Record);
    // At 48 samples per millisecond and speed 1, Position moves by 1/48 per sample.
    MsPerSample = Info->SamplesPerMs != 0 ? 1.0f / float(Info->SamplesPerMs) : 0.0f;
}

void TDSPEnvGen::Configure(int32_t OnSections, int32_t ReleaseSections)
{
    OnCount = ClampSections(OnSections);
    ReleaseCount = ClampSections(ReleaseSections);
    // Silent sections have length 0 and are passed over. Pointers set earlier are lost, so
    // Configure comes before SetSectionPointer.
    const Section silent{SilenceBuffer, SilenceBuffer, SilenceBuffer};
    OnInputs.assign(size_t(OnCount), silent);
    ReleaseInputs.assign(size_t(ReleaseCount), silent);
}

void TDSPEnvGen::SetSectionPointer(int32_t Index, const float* Pointer)
{
    if (Index < 0) return;
    // Three indices per section, the gate-on chain first. With two gate-on sections, index 7 is
    // the End of the first release section; an index past both chains is ignored.
    const auto k = size_t(Index / 3);
    Section* s = nullptr;
    if (k < OnInputs.size())
        s = &OnInputs[k];
    else if (k - OnInputs.size() < ReleaseInputs.size())
        s = &ReleaseInputs[k - OnInputs.size()];
    if (!s) return;
    const float** field[] = {&s->Start, &s->End, &s->Length};
    *field[Index % 3] = Pointer;
}

void TDSPEnvGen::StartRelease()
{
    Attacking = false;
    AntiClicking = false;
    ReleaseLevel = Output;
    Finished = false;
    Position = 0.0f;
}

// Adds up the lengths afresh on each call, so they may change while the envelope runs. With
// lengths 10 and 20, Position 15 lies a quarter into the second section. Returns false past the
// end and leaves Output as it was.
bool TDSPEnvGen::Walk(const std::vector<Section>& Chain, int32_t Index, bool Natural)
{
    float start = 0.0f;
    for (size_t k = 0; k < Chain.size(); ++k) {
        const Section& s = Chain[k];
        const float length = std::fabs(s.Length[Index]);
        const float end = start + length;
        if (end > Position) {
            // A natural release starts from the level reached when it began, which avoids a jump.
            const float a = k == 0 && Natural ? ReleaseLevel : s.Start[Index];
            Output = length > 0.0f ? a + (s.End[Index] - a) * (Position - start) / length : 0.0f;
            return true;
        }
        start = end;
    }
    return false;
}

void TDSPEnvGen::Step(int32_t Index)
{
    const float g = Inputs[kGateInput][Index];
    if (Sign(g) != Sign(PreviousGate)) {
        PreviousGate = g;
        if (g > 0.0f) {
            Attacking = true;
            // A retrigger before the release has finished ramps from the current level; after it,
            // the chain starts directly.
            AntiClicking = !Finished;
            StartLevel = Finished ? 0.0f : Output;
            Position = 0.0f;
            Finished = false;
        } else {
            StartRelease();
            PreviousGate = -1.0f;
        }
    }
    Rate = Inputs[kSpeedInput][Index] * MsPerSample;
    if (Attacking && AntiClicking) {
        // The length is turned into samples: 2 ms at 48 per millisecond is 96, and Position 48 is
        // halfway up the ramp.
        AntiClickLength = float(Info->SamplesPerMs) * Inputs[kAntiClickInput][0];
        if (AntiClickLength > 0.0f) {
            Output = StartLevel + (OnInputs[0].Start[0] - StartLevel) * Position / AntiClickLength;
            Position += 1.0f;
        } else {
            Position = AntiClickLength + 1.0f;
            Output = 0.0f;
        }
        if (Position > AntiClickLength) {
            AntiClicking = false;
            // The chain counts in milliseconds from 0, so the sample count is dropped.
            Position = 0.0f;
        }
    } else if (Attacking) {
        if (Walk(OnInputs, Index, false))
            Position += Rate;
        else
            StartRelease(); // the gate, still on, does not start the chain again
    } else if (Finished) {
        Output = 0.0f;
    } else if (Walk(ReleaseInputs, Index, NaturalRelease)) {
        Position += Rate;
    } else {
        Finished = true;
    }
    OutputValue = Output;
}

void TDSPEnvGen::Process() { Step(0); }

void TDSPEnvGen::ProcessInputSample()
{
    const int32_t i = CurrentSampleIndex;
    Step(i);
    OutputBlock[i] = Output;
}

void TDSPEnvGen::ProcessInputBuffer()
{
    const int32_t n = RenderBlockLength();
    if (n < 1) return;
    const float previous = Output;
    const int16_t saved = CurrentSampleIndex;
    CurrentSampleIndex = 0;
    Step(0);
    CurrentSampleIndex = saved;
    if (Finished) {
        // Step leaves the last level in Output on the step that finishes, so it is cleared along
        // with the block.
        Output = 0.0f;
        std::fill_n(OutputBlock, n, 0.0f);
        OutputValue = 0.0f;
        return;
    }
    // The rest of the block follows the slope since the last block's start.
    OutputBlock[0] = Output;
    const float slope = (Output - previous) / float(n);
    for (int32_t i = 1; i < n; ++i) {
        Output += slope;
        OutputBlock[i] = Output;
    }
    OutputValue = Output;
    // Step moved Position by one sample at most; the other n - 1 are added here, in the unit of
    // the current stage.
    if (AntiClicking)
        Position += float(n - 1);
    else
        Position += float(n - 1) * Inputs[kSpeedInput][0] * MsPerSample;
}

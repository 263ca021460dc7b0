#include "spmodules/env_gen_module.h"

#include <algorithm>
#include <cmath>

#include "foundation/signal_blocks.h"
#include "foundation/stream_helpers.h"
#include "spmodules/module_ports.h"

namespace {

int32_t ClampSections(int32_t N) { return std::clamp(N, 1, TSPEnvGen::kMaxSections); }

float Sign(float V) { return V > 0.0f ? 1.0f : -1.0f; }

void SetPort(TSPIOPort& P, const char* Label, const char* Description, float Min, float Max, float Default, float Step)
{
    spm::SetPortTexts(P, Label, "", Description, 8, Min, Max, Default, Step);
}

} // namespace

// ---- engine ----

TDSPEnvGen::TDSPEnvGen()
{
    // An unconnected speed is 1: at 0 the envelope would never move.
    Inputs[kSpeedInput] = UnityBuffer;
    Configure(1, 1);
}

void TDSPEnvGen::SetInfo(TDSPRateInfo& Record)
{
    TDSPControl::SetInfo(Record);
    MsPerSample = Info->SamplesPerMs != 0 ? 1.0f / float(Info->SamplesPerMs) : 0.0f;
}

void TDSPEnvGen::Configure(int32_t OnSections, int32_t ReleaseSections)
{
    OnCount = ClampSections(OnSections);
    ReleaseCount = ClampSections(ReleaseSections);
    const Section silent{SilenceBuffer, SilenceBuffer, SilenceBuffer};
    OnInputs.assign(size_t(OnCount), silent);
    ReleaseInputs.assign(size_t(ReleaseCount), silent);
}

void TDSPEnvGen::SetSectionPointer(int32_t Index, const float* Pointer)
{
    if (Index < 0) return;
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

bool TDSPEnvGen::Walk(const std::vector<Section>& Chain, int32_t Index, bool Natural)
{
    float start = 0.0f;
    for (size_t k = 0; k < Chain.size(); ++k) {
        const Section& s = Chain[k];
        const float length = std::fabs(s.Length[Index]);
        const float end = start + length;
        if (end > Position) {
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
    if (AntiClicking)
        Position += float(n - 1);
    else
        Position += float(n - 1) * Inputs[kSpeedInput][0] * MsPerSample;
}

// ---- module ----

TSPEnvGen::TSPEnvGen()
{
    SetPortCounts(3, 1);
    SetPort(Input(0), "G", "Gate signal . Positive sign turns envelope on .", -1.0f, 1.0f, 0.0f, 0.001f);
    SetPort(Input(1), "Spd", "Speed factor of envelope . default 1 .", 0.001f, 8.0f, 1.0f, 0.01f);
    SetPort(Input(2), "AClk", "Anti-click length", 0.0f, 10.0f, 2.0f, 0.01f);
    Output(0).Label = "O";
    Name = "Envelope";
    Caption = "Envelope";
    Description = "Multiple section envelope generator";
    HelpContext = 1314;
    ModuleType = kEnvGenType;
    MultiVoice = true;
    MultiVoiceToggleAllowed = true;
    RebuildPorts();
}

void TSPEnvGen::RebuildPorts()
{
    OnSections = ClampSections(OnSections);
    ReleaseSections = ClampSections(ReleaseSections);
    // Names follow positions: a longer on-chain moves the release inputs along.
    spm::FitInputCount(*this, int16_t(3 + 3 * (OnSections + ReleaseSections)));
    spm::NameSectionPorts(*this, 3, OnSections + ReleaseSections, OnSections);
}

void TSPEnvGen::EnginesCreated()
{
    TSPAlwaysCritical::EnginesCreated();
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPEnvGen* e = EnvEngine(v)) {
            e->Configure(OnSections, ReleaseSections);
            e->NaturalRelease = true;
        }
}

void TSPEnvGen::UpdateEngineFlags()
{
    TSPAlwaysCritical::UpdateEngineFlags();
    const bool natural = !InputHasLiveSource(ReleaseStartInput());
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPEnvGen* e = EnvEngine(v)) e->NaturalRelease = natural;
}

void TSPEnvGen::SetInputPointer(const float* Pointer, int16_t Input, int16_t Voice)
{
    TDSPEnvGen* e = EnvEngine(Voice);
    if (!e || Input < 0) return;
    if (Input < 3)
        e->Inputs[Input] = Pointer;
    else
        e->SetSectionPointer(Input - 3, Pointer);
}

void TSPEnvGen::PropertiesChanged()
{
    TSPAlwaysCritical::PropertiesChanged();
    RebuildPorts();
    EnginesCreated();
    if (Level) Level->Recompile(false);
}

void TSPEnvGen::AssignOldProperties(const std::vector<TSPOldProperty>& P)
{
    if (P.size() > 0) OnSections = ClampSections(int32_t(std::clamp(P[0].Value, -1e6f, 1e6f)));
    if (P.size() > 1) ReleaseSections = ClampSections(int32_t(std::clamp(P[1].Value, -1e6f, 1e6f)));
}

void TSPEnvGen::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    TSPAlwaysCritical::ReadDataFromStream(Stream, Version);
    if (!spm::VersionAtLeast(Version, "1.63")) return;
    const int32_t on = ReadInt32(Stream);
    const int32_t release = ReadInt32(Stream);
    OnSections = ClampSections(on);
    ReleaseSections = ClampSections(release);
}

void TSPEnvGen::WriteDataToStream(TStream& Stream)
{
    TSPAlwaysCritical::WriteDataToStream(Stream);
    WriteInt32(Stream, OnSections);
    WriteInt32(Stream, ReleaseSections);
}

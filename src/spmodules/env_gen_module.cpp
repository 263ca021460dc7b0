/*
 * Keeps the envelope generator's ports, engines and saved data in step with its two section
 * counts. Gate, speed and anti-click are inputs 0 to 2; three inputs per section follow,
 * on-sections before release sections. PropertiesChanged carries an edit of the counts through
 * ports, engines and the level, and SetInputPointer uses the same layout to hand signal pointers
 * to the engine.
 */
#include "spmodules/env_gen_module.h"

#include <algorithm>
#include <cmath>

#include "foundation/signal_blocks.h"
#include "foundation/stream_helpers.h"
#include "spmodules/module_ports.h"

namespace {

int32_t ClampSections(int32_t N) { return std::clamp(N, 1, TSPEnvGen::kMaxSections); }

void SetPort(TSPIOPort& P, const char* Label, const char* Description, float Min, float Max, float Default, float Step)
{
    spm::SetPortTexts(P, Label, "", Description, 8, Min, Max, Default, Step);
}

} // namespace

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

// The default 2 on-sections and 1 release section give 3 + 3 * 3 = 12 inputs, and the release
// section starts at input 3 + 3 * 2 = 9.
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
            // A starting value; UpdateEngineFlags replaces it once the connections are considered.
            e->NaturalRelease = true;
        }
}

void TSPEnvGen::UpdateEngineFlags()
{
    TSPAlwaysCritical::UpdateEngineFlags();
    // True unless a live source feeds the start level of the first release section.
    const bool natural = !InputHasLiveSource(ReleaseStartInput());
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPEnvGen* e = EnvEngine(v)) e->NaturalRelease = natural;
}

void TSPEnvGen::SetInputPointer(const float* Pointer, int16_t Input, int16_t Voice)
{
    TDSPEnvGen* e = EnvEngine(Voice);
    if (!e || Input < 0) return;
    // The first three pointers have fixed slots; the others are renumbered from 0, so input 9
    // becomes section pointer 6.
    if (Input < 3)
        e->Inputs[Input] = Pointer;
    else
        e->SetSectionPointer(Input - 3, Pointer);
}

void TSPEnvGen::PropertiesChanged()
{
    TSPAlwaysCritical::PropertiesChanged();
    // Must precede EnginesCreated, because it clamps the counts that Configure then receives. The
    // recompile comes last, when the new ports exist.
    RebuildPorts();
    EnginesCreated();
    if (Level) Level->Recompile(false);
}

void TSPEnvGen::AssignOldProperties(const std::vector<TSPOldProperty>& P)
{
    // The float is limited before the cast because converting a value outside the int32_t range is
    // undefined. A missing entry leaves its count unchanged.
    if (P.size() > 0) OnSections = ClampSections(int32_t(std::clamp(P[0].Value, -1e6f, 1e6f)));
    if (P.size() > 1) ReleaseSections = ClampSections(int32_t(std::clamp(P[1].Value, -1e6f, 1e6f)));
}

void TSPEnvGen::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    TSPAlwaysCritical::ReadDataFromStream(Stream, Version);
    // Streams before 1.63 hold no counts; reading them anyway would consume bytes that belong to
    // whatever follows.
    if (!spm::VersionAtLeast(Version, "1.63")) return;
    const int32_t on = ReadInt32(Stream);
    const int32_t release = ReadInt32(Stream);
    OnSections = ClampSections(on);
    ReleaseSections = ClampSections(release);
}

void TSPEnvGen::WriteDataToStream(TStream& Stream)
{
    // The base data, the on count and the release count must keep this order, which
    // ReadDataFromStream repeats.
    TSPAlwaysCritical::WriteDataToStream(Stream);
    WriteInt32(Stream, OnSections);
    WriteInt32(Stream, ReleaseSections);
}

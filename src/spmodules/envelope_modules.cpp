/*
 * Builds eight gate-triggered envelope modules from one table. A leaf's constructor passes its
 * type id to Describe, which turns the matching row into ports and texts and remembers the id.
 * Pushed values later go through InputRole, which reads the same row to find the engine setter for
 * an input index. UpdateEngineFlags picks the processing routines from two facts: whether a live
 * input must be re-read and whether the curve is logarithmic.
 */
#include "spmodules/envelope_modules.h"

#include <algorithm>

#include "foundation/stream_helpers.h"

namespace {

// ADSR and DBDR fill all five slots. Shorter rows leave the rest zero, which equals
// TEnvInput::Gate, so Roles must not be read beyond InputCount.
constexpr int kMaxEnvInputs = 5;

struct EnvRow {
    int32_t Type;
    const char* Name;
    const char* Caption;
    int32_t Help;
    const char* Description;
    int InputCount;
    TEnvInput Roles[kMaxEnvInputs];
    // Defaults of attack, decay and release; the gate step.
    float Attack;
    float Decay;
    float Release;
    float GateStep;
};

// Roles are listed in port order, and their position is the input index. A row's type id must
// match the one given to its TSPEnvelopeLeaf alias, since Describe finds the row by that number.
// Times for roles a row lacks are left at 0 and not used.
constexpr EnvRow kRows[] = {
    {62,
     "Attack Envelope",
     "A",
     1104,
     "Attack envelope triggered by a positive gate value and released by a gate value of 0 .",
     2,
     {TEnvInput::Gate, TEnvInput::Attack},
     64.0f,
     0.0f,
     0.0f,
     0.01f},
    {63,
     "AD Envelope",
     "AD",
     1102,
     "AD (Attack,Decay) envelope triggered by a positive gate value and released by a gate value of 0 .",
     3,
     {TEnvInput::Gate, TEnvInput::Attack, TEnvInput::Decay},
     64.0f,
     128.0f,
     0.0f,
     0.01f},
    {64,
     "ADR Envelope",
     "ADR",
     1103,
     "ADR (Attack,Decay,Release) envelope triggered by a positive gate value and released by a gate value of 0 .",
     4,
     {TEnvInput::Gate, TEnvInput::Attack, TEnvInput::Decay, TEnvInput::Release},
     64.0f,
     128.0f,
     255.0f,
     0.1f},
    {65,
     "ADSR Envelope",
     "ADSR",
     1101,
     "ADSR envelope triggered by a positive gate value and released by a gate value of 0 .",
     5,
     {TEnvInput::Gate, TEnvInput::Attack, TEnvInput::Decay, TEnvInput::Sustain, TEnvInput::Release},
     127.0f,
     127.0f,
     127.0f,
     1.0f},
    {74,
     "DSR Envelope",
     "DSR",
     1105,
     "DSR envelope triggered by a positive gate value and released by a gate value of 0 .",
     4,
     {TEnvInput::Gate, TEnvInput::Decay, TEnvInput::Sustain, TEnvInput::Release},
     0.0f,
     127.0f,
     127.0f,
     1.0f},
    {75,
     "DR Envelope",
     "DR",
     1106,
     "DR envelope triggered by a positive gate value and released by a gate value of 0 .",
     3,
     {TEnvInput::Gate, TEnvInput::Decay, TEnvInput::Release},
     0.0f,
     127.0f,
     127.0f,
     1.0f},
    {76,
     "Decay Envelope",
     "D",
     1107,
     "Decay envelope triggered by a positive gate value and released by a gate value of 0 .",
     2,
     {TEnvInput::Gate, TEnvInput::Decay},
     0.0f,
     127.0f,
     0.0f,
     1.0f},
    {166,
     "DBDR Envelope",
     "DBDR",
     1090,
     "Decay,Break,Decay,Release envelope triggered by a positive gate value and released by a gate value of 0 .",
     5,
     {TEnvInput::Gate, TEnvInput::Decay, TEnvInput::Break, TEnvInput::Decay2, TEnvInput::Release},
     0.0f,
     127.0f,
     127.0f,
     1.0f},
};

// The result points into the constant table, so it stays valid for the whole run; an unknown id
// gives null.
const EnvRow* RowOf(int32_t Type)
{
    for (const EnvRow& r : kRows)
        if (r.Type == Type) return &r;
    return nullptr;
}

void SetPort(TSPIOPort& P, const char* Label, const char* Name, const char* Description, float Min, float Max,
             float Default, float Step)
{
    P.Label = Label;
    P.Name = Name;
    P.Description = Description;
    P.ValueKind = 8;
    P.Minimum = Min;
    P.Maximum = Max;
    P.Default = Default;
    P.Step = Step;
}

// Plain functions, so that their addresses can be stored in an engine's BlockRoutine and
// SampleRoutine. The unchecked cast requires that the engine paired with them is a TDSPEnvelope.
void RunBlock(TDSPControl& S) { static_cast<TDSPEnvelope&>(S).ProcessBlock(); }
void RunBlockLog(TDSPControl& S) { static_cast<TDSPEnvelope&>(S).ProcessBlockLog(); }
void RunSample(TDSPControl& S) { static_cast<TDSPEnvelope&>(S).ProcessInputSample(); }
void RunSampleLog(TDSPControl& S) { static_cast<TDSPEnvelope&>(S).ProcessSampleLog(); }
// The four Inputs variants are chosen while at least one connected input is live; the four above
// serve the case where values arrive only through the setters.
void RunInputsBlock(TDSPControl& S) { static_cast<TDSPEnvelope&>(S).ProcessInputsBlock(); }
void RunInputsBlockLog(TDSPControl& S) { static_cast<TDSPEnvelope&>(S).ProcessInputsBlockLog(); }
void RunInputsSample(TDSPControl& S) { static_cast<TDSPEnvelope&>(S).ProcessInputsSample(); }
void RunInputsSampleLog(TDSPControl& S) { static_cast<TDSPEnvelope&>(S).ProcessInputsSampleLog(); }

} // namespace

// Describe is not called here because the type id is known only to the leaf template, whose
// constructor runs after this one.
TSPEnvelope::TSPEnvelope()
{
    MultiVoice = true;
    MultiVoiceToggleAllowed = true;
}

void TSPEnvelope::Describe(int32_t Type)
{
    const EnvRow* r = RowOf(Type);
    // An unknown id leaves the module untouched: no ports are set and FType stays 0, for which
    // InputRole answers Gate.
    if (!r) return;
    FType = Type;
    ModuleType = Type;
    Name = r->Name;
    Caption = r->Caption;
    HelpContext = r->Help;
    Description = r->Description;
    SetPortCounts(int16_t(r->InputCount), 1);
    const bool dbdr = Type == 166;
    // Only the attack-only envelope spells its label out as "Attack"; the others use "Atk".
    const bool a = Type == 62;
    for (int i = 0; i < r->InputCount; ++i) {
        TSPIOPort& p = Input(int16_t(i));
        switch (r->Roles[i]) {
        case TEnvInput::Gate:
            SetPort(p, dbdr ? "G" : "Gate", "Gate",
                    "Gate source for the envelope . A positive value here will turn the envelope on , and a negative "
                    "value here will release or terminate the envelope .",
                    0.0f, 1.0f, 0.0f, r->GateStep);
            // The ADR gate keeps the base range.
            if (Type == 64) {
                // Has to follow SetPort, which has just written the range 0 to 1 and the row's
                // step.
                p.Minimum = -32.0f;
                p.Maximum = 32.0f;
                p.Step = 0.1f;
            }
            break;
        case TEnvInput::Attack:
            SetPort(p, a ? "Attack" : "Atk", "Attack", "Attack time of the envelope (milliseconds)", 0.0f, 1024.0f,
                    r->Attack, 0.1f);
            break;
        case TEnvInput::Decay:
            SetPort(p, dbdr ? "D" : "Dcy", "Decay", "Decay time of the envelope (milliseconds)", 0.0f, 1024.0f,
                    r->Decay, 0.1f);
            break;
        case TEnvInput::Sustain:
            SetPort(p, "Sus", "Sustain", "Sustain level for the envelope . (0..1)", 0.0f, 1.0f, 1.0f, 0.0001f);
            break;
        case TEnvInput::Release:
            SetPort(p, dbdr ? "R" : "Rel", "Release", "Release time of the envelope (milliseconds)", 0.0f, 1024.0f,
                    r->Release, 0.1f);
            break;
        case TEnvInput::Break:
            SetPort(p, "B", "Breakpoint", "Breakpoint level between 0 and 1", 0.0f, 1.0f, 0.5f, 0.001f);
            break;
        case TEnvInput::Decay2:
            SetPort(p, "D2", "Decay2", "Decay2 time of the envelope (milliseconds)", 0.0f, 1024.0f, 127.0f, 0.1f);
            break;
        }
    }
    TSPIOPort& out = Output(0);
    out.Label = "A";
    out.Name = "Envelope Level";
    out.Description =
        Type == 63 ? "Level for the envelope . Between 0.0 and 1.0" : "Output level of the envelope . Between 0 and 1";
}

TEnvInput TSPEnvelope::InputRole(int16_t Input) const
{
    const EnvRow* r = RowOf(FType);
    // The same index means different things per type: input 1 is Attack for ADSR (65) but Decay
    // for DSR (74). An index outside the row also yields Gate, so a caller has to check the range
    // itself.
    return r && Input >= 0 && Input < r->InputCount ? r->Roles[Input] : TEnvInput::Gate;
}

void TSPEnvelope::NonCriticalInputChanged(TSPPushRecord& Record)
{
    // Runs before the engine test, so the base class sees the push even when the voice has no
    // engine.
    TSPBAse::NonCriticalInputChanged(Record);
    auto* e = static_cast<TDSPEnvelope*>(Engine(Record.Voice));
    // Without the range check a stray input index would come back from InputRole as Gate and
    // change the gate.
    if (!e || Record.Input < 0 || Record.Input >= InputCount()) return;
    const float v = Record.Value;
    switch (InputRole(Record.Input)) {
    case TEnvInput::Gate:
        e->SetGate(v);
        break;
    case TEnvInput::Attack:
        e->SetAttack(v);
        break;
    case TEnvInput::Decay:
        e->SetDecay(v);
        break;
    case TEnvInput::Sustain:
        e->SetSustain(v);
        break;
    case TEnvInput::Release:
        e->SetRelease(v);
        break;
    case TEnvInput::Break:
        // The cast to TDSPEnvelopeEx holds because Break and Decay2 occur only in row 166, built
        // with TDSPDBDREnvelope. Giving either role to another row requires an engine derived from
        // TDSPEnvelopeEx there. The level is limited first, so a pushed 1.4 arrives as 1.0.
        static_cast<TDSPEnvelopeEx*>(e)->SetBreakLevel(std::clamp(v, 0.0f, 1.0f));
        break;
    case TEnvInput::Decay2:
        static_cast<TDSPEnvelopeEx*>(e)->SetDecay2(v);
        break;
    }
}

void TSPEnvelope::UpdateEngineFlags()
{
    TSPAlwaysCritical::UpdateEngineFlags();
    bool reading = false;
    // An input counts only if it is both connected and live-critical. One such input switches the
    // whole module, on every voice, to the routines that re-read inputs.
    for (int16_t i = 0; i < InputCount(); ++i)
        reading = reading || (!Input(i).Connections.empty() && Input(i).LiveCritical);
    const bool log = Logarithmic != 0;
    for (int16_t v = 0; v < VoiceCount; ++v) {
        TDSPControl* e = Engine(v);
        if (!e) continue;
        if (reading) {
            // Each routine is stored with the address of the engine it works on, so this method
            // has to run again after a voice's engine is replaced. Block and sample routines are
            // set together to keep both on the same curve and input mode.
            e->BlockRoutine = {log ? &RunInputsBlockLog : &RunInputsBlock, e};
            e->SampleRoutine = {log ? &RunInputsSampleLog : &RunInputsSample, e};
        } else {
            e->BlockRoutine = {log ? &RunBlockLog : &RunBlock, e};
            e->SampleRoutine = {log ? &RunSampleLog : &RunSample, e};
        }
    }
}

void TSPEnvelope::AssignOldProperties(const std::vector<TSPOldProperty>& Properties)
{
    // Any non-zero value, -1 included, becomes 1; an empty list keeps the current setting.
    if (!Properties.empty()) Logarithmic = Properties[0].Value != 0.0f ? 1 : 0;
}

void TSPEnvelope::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    TSPAlwaysCritical::ReadDataFromStream(Stream, Version);
    // Older streams lack this byte, and reading it would shift everything after it. The byte is
    // kept as read, which works because UpdateEngineFlags only tests it against 0.
    if (spm::VersionAtLeast(Version, "1.63")) Logarithmic = ReadByte(Stream);
}

void TSPEnvelope::WriteDataToStream(TStream& Stream)
{
    // Base data first, then the flag byte: the order ReadDataFromStream expects.
    TSPAlwaysCritical::WriteDataToStream(Stream);
    WriteByte(Stream, Logarithmic);
}

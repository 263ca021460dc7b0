#include "spmodules/oscillator_modules.h"

#include "dsp/design_voices.h"
#include "foundation/signal_blocks.h"
#include "foundation/stream_helpers.h"

namespace {

struct OscRow {
    int32_t Type;
    const char* Name;
    int32_t Help;
    const char* Description;
};

constexpr OscRow kRows[] = {
    {92, "Sine", 1094, "Sinewave Oscillator"},
    {126, "Sawtooth", 1185,
     "Sawtooth waveform generator - waveform will alias at high frequencies , but suitable for bass and mid "
     "frequency sounds"},
    {163, "Triangle", 1090, "Triangle waveform generator with inputs for control of pitch and amplitude"},
    {125, "Parabola", 1184, "Parabolic waveform generator , similar to sine , but 2 to 3 times faster ."},
    {108, "Noise2", 1093,
     "Noise generation with frequency/pitch control . Great for hats,percussion and industrial sounds ."},
    {123, "Pulse", 1099, "Square waveform generator with adjustable pulsewidth ."},
    {124, "TrianglePW", 1100, "Triangle waveform generator with adjustable pulsewidth ."},
    {93, "WhiteNoise", 1092, "White noise , random amplitudes between -1 , and 1"},
};

constexpr const char* kAmplitudeText = "Amplitude To Apply To The Waveform (0=Silent) ie Output = Output * Amplitude";

void SetPort(TSPIOPort& P, const char* Label, const char* Name, const char* Description, int16_t Kind, float Min,
             float Max, float Default, float Step)
{
    P.Label = Label;
    P.Name = Name;
    P.Description = Description;
    P.ValueKind = Kind;
    P.Minimum = Min;
    P.Maximum = Max;
    P.Default = Default;
    P.Step = Step;
}

void OscillatorOutput(TSPIOPort& P, const char* Name, const char* Description)
{
    P.Label = "Out";
    P.Name = Name;
    P.Description = Description;
}

TDSPBaseOscillator* Osc(TSignalProcessor& M, int16_t Voice)
{
    return static_cast<TDSPBaseOscillator*>(M.EngineOf(Voice));
}

void RunPWBlock(TDSPControl& Self) { static_cast<TDSPBaseOscillator&>(Self).ProcessPWInputs(); }
void RunPWSample(TDSPControl& Self) { static_cast<TDSPBaseOscillator&>(Self).ProcessPWInputSample(); }

} // namespace

void spm::ApplyOscillatorTexts(TSPBAse& M, int32_t Type)
{
    for (const OscRow& r : kRows)
        if (r.Type == Type) {
            M.ModuleType = Type;
            M.Name = r.Name;
            M.Caption = r.Name;
            M.HelpContext = r.Help;
            M.Description = r.Description;
        }
}

TSPOscillator::TSPOscillator()
{
    MultiVoice = true;
    MultiVoiceToggleAllowed = true;
}

TSPXOscillator::TSPXOscillator()
{
    SetPortCounts(2, 1);
    SetPort(Input(0), "P", "", "Pitch - (-128..127) xC4 = middle C", 25, 0.0f, 127.0f, 48.0f, 1.0f);
    SetPort(Input(1), "A", "Amp", kAmplitudeText, 8, 0.0f, 2.0f, 1.0f, 0.01f);
    OscillatorOutput(Output(0), "Oscillator Out", "Oscillator Output");
}

void TSPXOscillator::NonCriticalInputChanged(TSPPushRecord& Record)
{
    TSPBAse::NonCriticalInputChanged(Record);
    TDSPBaseOscillator* e = Osc(*this, Record.Voice);
    if (!e) return;
    if (Record.Input == 0) e->SetPitch(Record.Value);
    if (Record.Input == 1) e->SetAmplitude(Record.Value);
}

TSPPulseOscillator::TSPPulseOscillator()
{
    SetPortCounts(3, 1);
    SetPort(Input(0), "P", "Pitch", "Pitch - (-128..127) 60 = middle C = C5 = 261 hz", 25, 0.0f, 127.0f, 48.0f, 1.0f);
    SetPort(Input(1), "A", "Amp", kAmplitudeText, 8, 0.0f, 2.0f, 1.0f, 0.01f);
    SetPort(Input(2), "PW", "Pulsewidth", "Pulsewidth of the signal . Between 0 and 1", 8, 0.0f, 1.0f, 0.5f, 0.001f);
    OscillatorOutput(Output(0), "Oscillator Out", "Oscillator Output");
}

void TSPPulseOscillator::NonCriticalInputChanged(TSPPushRecord& Record)
{
    TSPBAse::NonCriticalInputChanged(Record);
    TDSPBaseOscillator* e = Osc(*this, Record.Voice);
    if (!e) return;
    if (Record.Input == 0) e->SetPitch(Record.Value);
    if (Record.Input == 1) e->SetAmplitude(Record.Value);
    if (Record.Input == 2) e->SetPulseWidth(Record.Value);
}

template <class EngineT, int32_t Type> void TSPPulseLeaf<EngineT, Type>::CreateEngine(int16_t Voice)
{
    auto e = std::make_unique<EngineT>();
    e->BlockRoutine = {&RunPWBlock, e.get()};
    e->SampleRoutine = {&RunPWSample, e.get()};
    e->Inputs[2] = HalfBuffer;
    e->EnablePulseBuffer();
    Engines[size_t(Voice)] = std::move(e);
}

template class TSPPulseLeaf<TSquareOsc1, 123>;
template class TSPPulseLeaf<TTriangleOsc1, 124>;

TSPSawOscillator::TSPSawOscillator() { spm::ApplyOscillatorTexts(*this, 126); }

void TSPSawOscillator::CreateEngine(int16_t Voice)
{
    auto e = std::make_unique<TDSPTableOscillator>();
    e->SelectWave(0);
    Engines[size_t(Voice)] = std::move(e);
}

// ---- noise ----

TSPNoiseOscillator::TSPNoiseOscillator()
{
    SetPortCounts(1, 1);
    SetPort(Input(0), "S", "Sync", "Sync signal", 8, -256.0f, 256.0f, 0.0f, 0.1f);
    Output(0).Label = "Out";
    Output(0).Name = "Noise Out";
    Output(0).Description = "Noise";
    Name = "Noise";
    Caption = "Noise";
}

void TSPNoiseOscillator::UpdateEngineFlags()
{
    TSPOscillator::UpdateEngineFlags();
    const bool synced = !Input(0).Connections.empty();
    for (int16_t v = 0; v < VoiceCount; ++v) {
        auto* e = dynamic_cast<TNoiseOscillator*>(Engine(v));
        if (!e) continue;
        if (synced) {
            e->BlockRoutine = {&TNoiseOscillator::SyncInputsBlock, e};
            e->SampleRoutine = {&TNoiseOscillator::SyncInputsSample, e};
        } else {
            e->BlockRoutine = {[](TDSPControl& S) { S.ProcessInputBuffer(); }, e};
            e->SampleRoutine = {[](TDSPControl& S) { S.ProcessInputSample(); }, e};
        }
    }
}

TSPWhiteNoiseOscillator::TSPWhiteNoiseOscillator() { spm::ApplyOscillatorTexts(*this, 93); }

void TSPWhiteNoiseOscillator::EnginesCreated()
{
    TSPNoiseOscillator::EnginesCreated();
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (auto* e = static_cast<TNoiseOscillator*>(Engine(v))) {
            e->SetAverageCount(NoiseAverage);
            e->SetSeed(uint32_t(RandomSeed));
            e->SetUseSystemRandom(PureRandom != 0);
            e->Fill();
        }
}

void TSPWhiteNoiseOscillator::AssignOldProperties(const std::vector<TSPOldProperty>& P)
{
    if (P.size() > 0) NoiseAverage = int32_t(P[0].Value);
    if (P.size() > 1) RandomSeed = int32_t(P[1].Value);
    if (P.size() > 2) PureRandom = P[2].Value != 0.0f ? 1 : 0;
}

void TSPWhiteNoiseOscillator::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    TSPNoiseOscillator::ReadDataFromStream(Stream, Version);
    if (!spm::VersionAtLeast(Version, "1.63")) return;
    // All three are read before any is kept: a short record changes nothing.
    const int32_t average = ReadInt32(Stream);
    const int32_t seed = ReadInt32(Stream);
    const uint8_t pure = ReadByte(Stream);
    NoiseAverage = average;
    RandomSeed = seed;
    PureRandom = pure;
}

void TSPWhiteNoiseOscillator::WriteDataToStream(TStream& Stream)
{
    TSPNoiseOscillator::WriteDataToStream(Stream);
    WriteInt32(Stream, NoiseAverage);
    WriteInt32(Stream, RandomSeed);
    WriteByte(Stream, PureRandom);
}

/*
 * Defines the ports, texts, engines and stored settings of the oscillator and noise modules.
 * Constructors lay out the ports, CreateEngine builds one engine per voice and binds its block and
 * sample routines, and NonCriticalInputChanged sends each pushed value to the setter for its input
 * number. The order of the ports is therefore a contract between the constructors, the dispatch
 * and the engines' input slots. Modules with properties keep them as fields, hand them over in
 * EnginesCreated and read them from files in the order they were written.
 */
#include "spmodules/oscillator_modules.h"

#include <charconv>

#include "dsp/design_voices.h"
#include "foundation/signal_blocks.h"
#include "foundation/stream_helpers.h"
#include "foundation/text_conversions.h"

namespace {

// One row holds the identity and texts of a module type. ApplyOscillatorTexts finds rows by Type,
// so their order does not matter but each Type must appear once, or the later row would win.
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
    {106, "SineFM", 1096, "Sinewave generator with sync option and offset modulation option"},
    {107, "TriangleFM", 1097, "Triangle wave generator with sync option and offset modulation option"},
    {164, "SawtoothFM", 1090, "Sawtooth waveform generator with sync option and offset modulation option"},
    {165, "PulseFM", 1090,
     "Square pulse waveform generator with sync option and offset modulation option , as well as pulsewidth "
     "modulation"},
    {122, "SawtoothAA", 1098,
     "Sawtooth wave generation by BLIT integration , the output is antialiased . Only use when you need clean "
     "sawtooth waves at high frequencies , because this Oscillator uses lots of CPU time."},
    {93, "WhiteNoise", 1092, "White noise , random amplitudes between -1 , and 1"},
};

constexpr const char* kAmplitudeText = "Amplitude To Apply To The Waveform (0=Silent) ie Output = Output * Amplitude";

// Fills the texts and the range only. Other port fields stay as they are, so a port added by hand
// needs SetPortDefaults first.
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

// The range of an output is left at what the port already has.
void OscillatorOutput(TSPIOPort& P, const char* Name, const char* Description)
{
    P.Label = "Out";
    P.Name = Name;
    P.Description = Description;
}

// The cast is unchecked: it may be used only on modules whose engines derive from
// TDSPBaseOscillator. A voice without an engine gives null, which callers test for.
TDSPBaseOscillator* Osc(TSignalProcessor& M, int16_t Voice)
{
    return static_cast<TDSPBaseOscillator*>(M.EngineOf(Voice));
}

// The shortest text that reads back as the same float.
std::string FloatText(float Value)
{
    // to_chars adds no terminating zero, so the end pointer marks the length.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, Value);
    return std::string(buf, r.ptr);
}

constexpr size_t kTextLimit = 35;

// A routine is a plain function with the engine it runs on, so these two wrappers turn the member
// calls into that form.
void RunPWBlock(TDSPControl& Self) { static_cast<TDSPBaseOscillator&>(Self).ProcessPWInputs(); }
void RunPWSample(TDSPControl& Self) { static_cast<TDSPBaseOscillator&>(Self).ProcessPWInputSample(); }

} // namespace

// An unlisted type leaves the module untouched. Caption and Name get the same text, replacing
// whatever a base constructor set.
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

// ---- multi-wave oscillators ----

namespace {

// What an input without a connection supplies. The pitch equals the default of the pitch port, and
// 0.5 is the shape value that the port text calls no shape.
constexpr float kUnconnectedPitch = 48.0f;
constexpr float kUnconnectedShape = 0.5f;
constexpr float kShapeLow = 0.00001f;
constexpr float kShapeHigh = 0.99999f;
constexpr int16_t kShapeMethodInput = 4;

// Sets up the three inputs both multi-wave modules share. The caller must have created them with
// SetPortCounts. Named decides whether the ports carry names or leave them empty.
void MultiWavePorts(TSPBAse& M, bool Named)
{
    SetPort(M.Input(0), "P", Named ? "Pitch" : "", "Pitch - (0..127) xC4 = middle C", 25, 0.0f, 127.0f, 48.0f, 1.0f);
    SetPort(M.Input(1), "A", Named ? "Amp" : "", kAmplitudeText, 8, 0.0f, 1.0f, 1.0f, 0.01f);
    // Text and port maximum both come from kLastWaveformIndex, so a change in the number of
    // waveforms reaches the two together.
    const std::string wave = "Oscillator Waveform Type - Valid range is " + FloatText(0.0f) + ".." +
                             FloatText(float(dsp::kLastWaveformIndex));
    SetPort(M.Input(2), "Wave", Named ? "Waveform" : "", wave.c_str(), 12, 0.0f, float(dsp::kLastWaveformIndex), 0.0f,
            1.0f);
    M.Name = "MultiOsc";
    M.Caption = "MultiOsc";
    M.Description = "Multiple wave types";
}

} // namespace

// Restores one input's fallback on one engine. It serves both a new engine, for all its inputs,
// and a single input on every voice. The shape method, input 4, lands in the default case and
// changes nothing.
void TSPMultiOscillatorBase::ApplyUnconnected(TDSPOscillator& N, int16_t Input)
{
    switch (Input) {
    case 0:
        N.SetPitch(kUnconnectedPitch);
        break;
    case 1:
        N.SetAmplitude(1.0f);
        break;
    case 2:
        N.SetWaveform(DefaultWaveform);
        break;
    case 3:
        N.SetShape(kUnconnectedShape);
        break;
    default:
        break;
    }
}

void TSPMultiOscillatorBase::ConfigureEngine(int16_t Voice)
{
    if (TDSPOscillator* n = Node(Voice))
        for (int16_t i = 0; i < InputCount(); ++i)
            ApplyUnconnected(*n, i);
}

void TSPMultiOscillatorBase::ResetInputValue(int16_t Input)
{
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPOscillator* n = Node(v)) ApplyUnconnected(*n, Input);
}

TSPMultiOscillator::TSPMultiOscillator()
{
    ModuleType = 53;
    SetPortCounts(5, 1);
    MultiWavePorts(*this, false);
    SetPort(Input(3), "Shp", "", "Shape the waveform - (0.5 = no shape ", 37, kShapeLow, kShapeHigh,
            (kShapeHigh - kShapeLow) / 2.0f, 0.001f);
    SetPort(Input(kShapeMethodInput), "ShpT", "", "Select a wave shape method here", 38, 0.0f, 50.0f, 0.0f, 1.0f);
    OscillatorOutput(Output(0), "", "Waveform");
}

void TSPMultiOscillator::NonCriticalInputChanged(TSPPushRecord& Record)
{
    // The base handles the record first, even when the voice has no engine and nothing more
    // happens here.
    TSPBAse::NonCriticalInputChanged(Record);
    TDSPOscillator* n = Node(Record.Voice);
    if (!n) return;
    switch (Record.Input) {
    case 0:
        n->SetPitch(Record.Value);
        break;
    case 1:
        n->SetAmplitude(Record.Value);
        break;
    case 2:
        n->SetWaveform(Record.Value);
        break;
    case 3:
        n->SetShape(Record.Value);
        break;
    default:
        // The shape method has no effect on the sound.
        break;
    }
}

TSPMultiOscillator2::TSPMultiOscillator2()
{
    ModuleType = 98;
    SetPortCounts(3, 1);
    MultiWavePorts(*this, true);
    HelpContext = 1095;
    OscillatorOutput(Output(0), "Oscillator Out", "Oscillator Output - A shaped waveform");
}

void TSPMultiOscillator2::NonCriticalInputChanged(TSPPushRecord& Record)
{
    TSPBAse::NonCriticalInputChanged(Record);
    TDSPOscillator* n = Node(Record.Voice);
    if (!n) return;
    // Pitch and amplitude go to the block setters here, unlike in TSPMultiOscillator; only the
    // waveform takes the same path in both.
    if (Record.Input == 0) n->SetPitchBlock(Record.Value);
    if (Record.Input == 1) n->SetAmplitudeBlock(Record.Value);
    if (Record.Input == 2) n->SetWaveform(Record.Value);
}

// The common two-input layout, pitch and amplitude. It sets no type or name, which derived modules
// such as the sawtooth ones take from their rows.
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
    // The width is the third input here but the sixth in the FM module, so the two dispatch
    // functions cannot be swapped.
    if (Record.Input == 2) e->SetPulseWidth(Record.Value);
}

template <class EngineT, int32_t Type> void TSPPulseLeaf<EngineT, Type>::CreateEngine(int16_t Voice)
{
    auto e = std::make_unique<EngineT>();
    // Both routines keep a raw pointer to the engine. It stays valid after the move below, since
    // moving a unique_ptr hands over ownership without relocating the object; but e is null from
    // then on, so all setup has to come before it.
    e->BlockRoutine = {&RunPWBlock, e.get()};
    e->SampleRoutine = {&RunPWSample, e.get()};
    // Input 2 is the width port. It starts on HalfBuffer so that there is a signal before anything
    // is connected.
    e->Inputs[2] = HalfBuffer;
    e->EnablePulseBuffer();
    Engines[size_t(Voice)] = std::move(e);
}

// The template's body is visible only in this source file, so each combination used elsewhere has
// to be instantiated here. A new one without its line fails at link time.
template class TSPPulseLeaf<TSquareOsc1, 123>;
template class TSPPulseLeaf<TTriangleOsc1, 124>;

TSPSawOscillator::TSPSawOscillator() { spm::ApplyOscillatorTexts(*this, 126); }

void TSPSawOscillator::CreateEngine(int16_t Voice)
{
    auto e = std::make_unique<TDSPTableOscillator>();
    // The wave is chosen while e still owns the engine; after the move e could not be used for it.
    e->SelectWave(0);
    Engines[size_t(Voice)] = std::move(e);
}

// ---- frequency modulation ----

TCustomSPFMoscillator::TCustomSPFMoscillator()
{
    // These five positions are fixed by the dispatch in NonCriticalInputChanged; a derived module
    // may only add ports after them.
    SetPortCounts(5, 1);
    SetPort(Input(0), "P", "Pitch", "Pitch - (-128..127) xC4 = middle C", 25, 0.0f, 127.0f, 48.0f, 1.0f);
    SetPort(Input(1), "Amp", "Amp", kAmplitudeText, 8, 0.0f, 2.0f, 1.0f, 0.01f);
    SetPort(Input(2), "Mod", "Modulation", "The offset will be modulated by the signal at this input", 8, -128.0f,
            127.0f, 0.01f, 0.2f);
    SetPort(Input(3), "Sync", "Sync", "When the sync signal becomes positive . The wave offset is reset to phase .", 8,
            -128.0f, 127.0f, 0.0f, 0.2f);
    SetPort(Input(4), "Phase", "Phase", "The start value of the offset", 8, -1.0f, 1.0f, 0.0f, 0.001f);
    OscillatorOutput(Output(0), "Oscillator Out", "Oscillator Output");
    Name = "TCustomSPFMoscillator";
    Caption = "FMOsc1";
    Description = "FM oscillator";
}

TSPFMPWOscillator1::TSPFMPWOscillator1()
{
    // Growing the list keeps the five ports already set up and their texts. The sixth is new and
    // bare, so it receives its defaults before its texts. Growing may also move the ports in
    // memory, so no reference taken earlier may be used afterwards.
    Inputs.resize(6);
    SetPortDefaults(Input(5), kPortKindInput);
    SetPort(Input(5), "PW", "Pulsewidth", "Input for pulsewidth . Between 0 and 1", 8, 0.0f, 1.0f, 0.5f, 0.01f);
    Name = "FMPWOscillator1";
    Caption = "FMPWOsc1";
    Description = "FMPW oscillator";
}

void TCustomSPFMoscillator::NonCriticalInputChanged(TSPPushRecord& Record)
{
    TSPBAse::NonCriticalInputChanged(Record);
    TDSPBaseOscillator* e = Osc(*this, Record.Voice);
    if (!e) return;
    switch (Record.Input) {
    case 0:
        e->SetPitch(Record.Value);
        break;
    case 1:
        e->SetAmplitude(Record.Value);
        break;
    case 2:
        e->SetFMAmount(Record.Value);
        break;
    case 3:
        e->SetSyncGate(Record.Value);
        break;
    case 4:
        e->SetSyncPhase(Record.Value);
        break;
    // Serves the sixth port that TSPFMPWOscillator1 adds; the five-port modules have no such
    // input.
    case 5:
        e->SetPulseWidth(Record.Value);
        break;
    default:
        break;
    }
}

template <class Base, class EngineT, int32_t Type> void TSPFMLeaf<Base, EngineT, Type>::CreateEngine(int16_t Voice)
{
    auto e = std::make_unique<EngineT>();
    // The choice falls at compile time and also holds when Base is that class itself. Type 165
    // therefore gets the routines with pulse width, while 106, 107 and 164 get those without and
    // no pulse buffer.
    if constexpr (std::is_base_of_v<TSPFMPWOscillator1, Base>) {
        e->BlockRoutine = {&TDSPBaseOscillator::PMSyncPWInputsBlock, e.get()};
        e->SampleRoutine = {&TDSPBaseOscillator::PMSyncPWInputsSample, e.get()};
        // An unconnected width plays a square, as the port's default says.
        e->Inputs[5] = HalfBuffer;
        e->EnablePulseBuffer();
    } else {
        e->BlockRoutine = {&TDSPBaseOscillator::PMSyncInputsBlock, e.get()};
        e->SampleRoutine = {&TDSPBaseOscillator::PMSyncInputsSample, e.get()};
    }
    // Both kinds have the modulation input, so this stands outside the branch.
    e->EnableFMBuffers();
    // The base is a template parameter, so its member is found only through this->.
    this->Engines[size_t(Voice)] = std::move(e);
}

// As with the pulse modules, each combination must be listed here to be linked. The first argument
// decides whether the module has a width input.
template class TSPFMLeaf<TCustomSPFMoscillator, TSineOsc1, 106>;
template class TSPFMLeaf<TCustomSPFMoscillator, TTriangleOsc2, 107>;
template class TSPFMLeaf<TCustomSPFMoscillator, TSawOsc1, 164>;
template class TSPFMLeaf<TSPFMPWOscillator1, TSquareOsc1, 165>;

// ---- band-limited sawtooth ----

TSPAAOscillator::TSPAAOscillator()
{
    // The texts are emptied at this level; the sawtooth constructor below fills them from row 122
    // afterwards.
    Name.clear();
    Caption.clear();
    Description.clear();
}

TSPSawAAOscillator::TSPSawAAOscillator() { spm::ApplyOscillatorTexts(*this, 122); }

void TSPAAOscillator::EnginesCreated()
{
    TSPXOscillator::EnginesCreated();
    // Engines of another kind, and voices without one, fail the cast and are passed over. This is
    // where the two settings reach the engines, so a change to the fields alone is not heard.
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (auto* e = dynamic_cast<TDSPBlitOscillator*>(Engine(v))) {
            e->SetRollOff(NyquistAttenuation);
            e->SetLeak(IntegratorCutoff);
        }
}

void TSPAAOscillator::SetIntegratorCutoffText(const std::string& Text)
{
    // The text is cut first and the number read from what remains, so the two cannot disagree.
    // Neither setter checks the range; PropertiesChanged does that.
    IntegratorCutoffText = Text.substr(0, kTextLimit);
    IntegratorCutoff = SafeStrToFloat(IntegratorCutoffText);
}

void TSPAAOscillator::SetNyquistAttenuationText(const std::string& Text)
{
    NyquistAttenuationText = Text.substr(0, kTextLimit);
    NyquistAttenuation = SafeStrToFloat(NyquistAttenuationText);
}

void TSPAAOscillator::PropertiesChanged()
{
    TSPXOscillator::PropertiesChanged();
    // Ties a number to its text and limits, so that one loop corrects both settings. The limits
    // have texts of their own because the corrected text must match the corrected number.
    struct Limit {
        float& Value;
        std::string& Text;
        float Low;
        const char* LowText;
        float High;
        const char* HighText;
    };
    // The list's elements are const, yet assigning through their reference members changes the
    // module's own fields. A roll-off of 0.7 becomes 0.5 with the text "0.5", while a cutoff of
    // 0.7 lies within its range and keeps its text as given.
    for (const Limit& l : {Limit{NyquistAttenuation, NyquistAttenuationText, 0.001f, "0.001", 0.5f, "0.5"},
                           Limit{IntegratorCutoff, IntegratorCutoffText, 0.001f, "0.001", 0.999f, "0.999"}}) {
        // A text that reads as nothing (NaN) counts as too low.
        if (!(l.Value >= l.Low)) {
            l.Value = l.Low;
            l.Text = l.LowText;
        } else if (l.Value > l.High) {
            l.Value = l.High;
            l.Text = l.HighText;
        }
    }
    // Comes after the limits, so that engines set up from here on receive the corrected values
    // through EnginesCreated.
    SetVoiceCount(VoiceCount);
}

void TSPAAOscillator::AssignOldProperties(const std::vector<TSPOldProperty>& P)
{
    // Properties are matched by position, roll-off first, and missing ones keep their present
    // value. The numbers are taken as they are; the limits wait for PropertiesChanged.
    if (P.size() > 0) {
        NyquistAttenuation = P[0].Value;
        NyquistAttenuationText = FloatText(P[0].Value);
    }
    if (P.size() > 1) {
        IntegratorCutoff = P[1].Value;
        IntegratorCutoffText = FloatText(P[1].Value);
    }
}

void TSPAAOscillator::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    TSPXOscillator::ReadDataFromStream(Stream, Version);
    // Older records end with the base data, and both settings then stay as they are.
    if (!spm::VersionAtLeast(Version, "1.63")) return;
    if (spm::VersionAtLeast(Version, "1.72")) {
        // Both texts are read before either is set, so a read that throws on the second leaves the
        // pair unchanged. The setters then derive the numbers.
        std::string nyquist = ReadShortStr(Stream);
        std::string cutoff = ReadShortStr(Stream);
        SetNyquistAttenuationText(nyquist);
        SetIntegratorCutoffText(cutoff);
    } else {
        // Records from 1.63 until 1.72 hold two floats in the same order, and the texts are made
        // from them.
        const float nyquist = ReadFloat(Stream);
        const float cutoff = ReadFloat(Stream);
        NyquistAttenuation = nyquist;
        NyquistAttenuationText = FloatText(nyquist);
        IntegratorCutoff = cutoff;
        IntegratorCutoffText = FloatText(cutoff);
    }
}

void TSPAAOscillator::WriteDataToStream(TStream& Stream)
{
    TSPXOscillator::WriteDataToStream(Stream);
    // Only the texts are stored, as reading recovers the numbers. Swapping these two lines would
    // exchange the settings, since nothing in the record tells them apart.
    WriteShortStr(Stream, NyquistAttenuationText);
    WriteShortStr(Stream, IntegratorCutoffText);
}

// ---- noise ----

TSPNoiseOscillator::TSPNoiseOscillator()
{
    // Noise has no pitch or amplitude port, so its only input, number 0, is the sync signal.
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
    // Whether the input is connected decides the routines, not the value arriving there. The
    // choice is made anew for every voice on each call, so a connection made or removed takes
    // effect with the next one.
    const bool synced = !Input(0).Connections.empty();
    for (int16_t v = 0; v < VoiceCount; ++v) {
        auto* e = dynamic_cast<TNoiseOscillator*>(Engine(v));
        if (!e) continue;
        if (synced) {
            e->BlockRoutine = {&TNoiseOscillator::SyncInputsBlock, e};
            e->SampleRoutine = {&TNoiseOscillator::SyncInputsSample, e};
        } else {
            // Without a sync signal the engine runs its ordinary processing. The lambdas capture
            // nothing, so they convert to the plain functions a routine holds, and the engine
            // comes in as the argument.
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
            // A negative seed wraps round to a large unsigned one: -1 becomes 4294967295. The
            // conversion is well defined, so equal seeds stay equal.
            e->SetSeed(uint32_t(RandomSeed));
            e->SetUseSystemRandom(PureRandom != 0);
            // Comes last so that it works with the average count, the seed and the random source
            // just set.
            e->Fill();
        }
}

void TSPWhiteNoiseOscillator::AssignOldProperties(const std::vector<TSPOldProperty>& P)
{
    // Old properties are floats: the first two lose their fraction, so 3.7 becomes 3, and the
    // third counts as on for any value but zero. Missing ones keep their current setting.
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
    // The order has to match ReadDataFromStream: average, seed, then the random source flag.
    WriteInt32(Stream, NoiseAverage);
    WriteInt32(Stream, RandomSeed);
    WriteByte(Stream, PureRandom);
}

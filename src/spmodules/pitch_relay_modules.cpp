/*
 * Turns control values such as pitches, frequencies and gates into new ones, with a constant table
 * describing the ports and texts of the seven module kinds. Each constructor copies its table row
 * into the module through ApplyRow, and CreateEngine fills one engine slot per voice. When the
 * module is not live, a pushed value leads to NonCriticalUpdate, which runs the engines and pushes
 * the last sample of each block onward. The transposer differs from the others: its four settings
 * reach the engine through setters, either once per push or, for inputs flagged as live, at every
 * sample.
 */
#include "spmodules/pitch_relay_modules.h"

#include <memory>

#include "spmodules/glide_modules.h"
#include "spmodules/module_ports.h"

namespace {

// The rows below are filled by position, so the order of these fields must stay in step with the
// initializers and with the argument order used in ApplyRow.
struct PortRow {
    const char* Label;
    const char* Name;
    const char* Description;
    int16_t Kind;
    float Min;
    float Max;
    float Default;
    float Step;
};

constexpr float kSignalMin = -1024.0f;
constexpr float kSignalMax = 1024.0f;

constexpr PortRow kPitchIn[] = {
    {"Pitch", "Pitch Input", "Pitch to be converted to a frequency", 29, 0.0f, 127.0f, 48.0f, 1.0f}};
constexpr PortRow kFrequencyIn[] = {
    {"Frq", "Frequency Input", "Frequency value to be converted", 8, 0.0f, 22050.0f, 440.0f, 1.0f}};
constexpr PortRow kClipperIn[] = {
    {"In", "Input", "Input signal to be clipped", 8, kSignalMin, kSignalMax, 0.0f, 1.0f},
    {"MIN", "Minimum Value", "Minimum Value input signal can reach before being clipped", 8, -6.0f, 0.0f, -1.0f, 0.1f},
    {"MAX", "Maximum Value", "Maximum value input can reach before being clipped", 8, 0.0f, 6.0f, 1.0f, 0.1f}};
constexpr PortRow kQuantizeIn[] = {
    {"In", "Input", "Input signal to be quantized", 8, kSignalMin, kSignalMax, 0.0f, 1.0f},
    {"Resolution", "Resolution",
     "Resolution to which the input signal will be quantized - Value must be greater than zero", 8, 0.1f, 5.0f, 0.1f,
     0.01f}};
constexpr PortRow kRelay1In[] = {
    {"Gate", "Relay Gate",
     "Gate signal for the relay , a positive value will relay the input to the output , otherwise the output signal "
     "will be a constant zero",
     8, 0.1f, 5.0f, 0.1f, 0.01f},
    {"In", "Input", "Input signal of the Relay", 8, kSignalMin, kSignalMax, 0.0f, 1.0f}};
constexpr PortRow kRelay2In[] = {
    {"Gate", "Relay Gate",
     "A gate signal greater than zero will relay input1 to the output, otherwise input2 will be relayed to the output",
     8, 0.1f, 5.0f, 0.1f, 0.01f},
    {"In1", "Input1", "First Input signal to be Relayed", 8, kSignalMin, kSignalMax, 0.0f, 1.0f},
    {"In2", "Input1", "Second Input signal to be Relayed", 8, kSignalMin, kSignalMax, 0.0f, 1.0f}};
constexpr PortRow kTuneIn[] = {
    {"In", "Input", "Input pitch/signal to be tuned", 8, kSignalMin, kSignalMax, 0.0f, 1.0f},
    {"Tune", "Tune Amount", "Number of semi-tones to tune the input by", 25, -36.0f, 36.0f, 0.0f, 1.0f},
    {"KeySig", "Key Signature", "Key Signature to use when tuning diatonically - (-7..7) 0 = C Major", 44, -7.0f, 7.0f,
     0.0f, 0.0f},
    {"Diatonic", "Diatonic",
     "A value of zero will set normal tuning on , and a value greater than zero will set diatonic tuning mode on", 11,
     0.0f, 1.0f, 1.0f, 1.0f},
    {"Fine", "FineTune Amount", "Number of cents(1/100 semi-tone) to tune the input by", 26, -1.0f, 1.0f, 0.0f, 1.0f}};

struct OutputRow {
    const char* Label;
    const char* Name;
    const char* Description;
};

// Inputs points to the first element of one of the arrays above and carries no length of its own,
// so InputCount must come from the same array.
struct ModuleRow {
    int32_t Type;
    const char* Name;
    const char* Caption;
    int32_t Help;
    const char* Description;
    const PortRow* Inputs;
    int16_t InputCount;
    OutputRow Output;
};

// Takes the length from the array type itself, so adding a row to an input table also changes the
// port count: the five rows of kTuneIn give 5. A bare pointer is rejected at compile time.
template <size_t N> constexpr int16_t Count(const PortRow (&)[N]) { return int16_t(N); }

// ApplyRow searches by Type, so the order of these rows does not matter, but each Type must occur
// once because the first match wins.
constexpr ModuleRow kModules[] = {
    {kPitchToFrequencyType,
     "PitchToFreq",
     "PitchToFreq",
     1149,
     "Converts a midi pitch to a frequency",
     kPitchIn,
     Count(kPitchIn),
     {"Out", "Pitch To Frequency Out", "The frequency in hertz of the midi pitch input"}},
    {kFrequencyToPitchType,
     "FreqToPitch",
     "FreqToPitch",
     1150,
     "Outputs the midi pitch of the input frequency",
     kFrequencyIn,
     Count(kFrequencyIn),
     {"Out", "Frequency To Pitch Out", "Output is the midi pitch of the input frequency"}},
    {kClipperType,
     "Clipper",
     "Clip",
     1151,
     "Outputs the input signal clipped to a maximum of MAX and a minimum of MIN",
     kClipperIn,
     Count(kClipperIn),
     {"Out", "Clip Out", "Output is the clipped signal"}},
    {kQuantizeType,
     "Quantizer",
     "Quantize",
     1152,
     "Output is the input signal quantized to resolution . Values are rounded toward the nearest value that is "
     "equally divisible by resolution.",
     kQuantizeIn,
     Count(kQuantizeIn),
     {"Out", "Quantize Out", "Output is the quantized signal"}},
    {kRelay1Type,
     "Relay1",
     "Relay1",
     1153,
     "Relays the input signal to the output if the gate signal is positive",
     kRelay1In,
     Count(kRelay1In),
     {"Out", "Relay1 Out", "Output is the Relayed signal"}},
    {kRelay2Type,
     "Relay2",
     "Relay2",
     1154,
     "Relays either input1 or input2 to the output depending on the sign of the gate signal ",
     kRelay2In,
     Count(kRelay2In),
     {"Out", "Relay2 Out", "Output is the Relayed signal"}},
    {kDiatonicTuneType,
     "Diatonic Tune",
     "Tune",
     1156,
     "Outputs the input signal tuned by \"Tune\" semi-tones and \"Fine\" Cents",
     kTuneIn,
     Count(kTuneIn),
     {"Out", "Tuner Output",
      "Output is the tuned input signal , if the diatonic input value is positive , then the output will be the input "
      "tuned diatonically"}},
};

// Called from the constructors to give a module its ports and texts. A Type with no row leaves the
// module unchanged, without any error.
void ApplyRow(TSPBAse& M, int32_t Type)
{
    for (const ModuleRow& r : kModules) {
        if (r.Type != Type) continue;
        // The counts are set before the loop because Input(i) and Output(0) below refer to ports
        // that have to exist by then.
        M.SetPortCounts(r.InputCount, 1);
        for (int16_t i = 0; i < r.InputCount; ++i) {
            const PortRow& p = r.Inputs[i];
            spm::SetPortTexts(M.Input(i), p.Label, p.Name, p.Description, p.Kind, p.Min, p.Max, p.Default, p.Step);
        }
        M.Output(0).Label = r.Output.Label;
        M.Output(0).Name = r.Output.Name;
        M.Output(0).Description = r.Output.Description;
        M.ModuleType = Type;
        M.Name = r.Name;
        M.Caption = r.Caption;
        M.HelpContext = r.Help;
        M.Description = r.Description;
        return;
    }
}

// Tests one bit of an input mask. With Bits = 18, binary 10010, inputs 1 and 4 give true and the
// others false.
constexpr bool Has(uint32_t Bits, int Input) { return (Bits & (1u << Input)) != 0; }

} // namespace

// ---- shared ----

void spm::RunAndPushLast(TSignalProcessor& M, TDSPControl& E, int16_t Voice)
{
    // The routine runs first, since the value pushed below is taken from the block it fills.
    E.BlockRoutine();
    const int32_t n = E.RenderBlockLength();
    // For a block of 64 samples this takes index 63, the newest one. Without a block, or with a
    // length of 0, the engine's present output value is pushed as it stands.
    if (E.OutputBlock && n > 0) E.OutputValue = E.OutputBlock[n - 1];
    // The module has one push record that serves all voices in turn, so voice and value are both
    // written before every push.
    M.PushRecord.Voice = Voice;
    M.PushRecord.Value = E.OutputValue;
    M.PushValue(M.PushRecord, 0);
}

// Computes one sample. Settings flagged in Reads are applied before Process, so a change in tune
// or key already affects the sample it arrives with. With Reads = 6, binary 110, tune and key
// follow their inputs while mode and fine keep the values last set.
void spm::DiatonicTuneNode::Step(int32_t Index)
{
    if (Has(Reads, 1)) SetTranspose(Inputs[1][Index]);
    if (Has(Reads, 2)) SetKey(Inputs[2][Index]);
    if (Has(Reads, 3)) SetDiatonic(Inputs[3][Index]);
    if (Has(Reads, 4)) SetFine(Inputs[4][Index]);
    // Input 0 is the signal itself and is read at every sample, whatever bit 0 of Reads says.
    InputValue = Inputs[0][Index];
    Process();
    OutputBlock[Index] = OutputValue;
}

void spm::DiatonicTuneNode::ProcessInputBuffer()
{
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i)
        Step(i);
}

// Handles just the current sample and writes it to the same place in the block that
// ProcessInputBuffer would use, so both ways of running leave the same layout.
void spm::DiatonicTuneNode::ProcessInputSample() { Step(CurrentSampleIndex); }

TSPControlValueModule::TSPControlValueModule()
{
    MultiVoice = true;
    MultiVoiceToggleAllowed = true;
}

void TSPControlValueModule::NonCriticalUpdate()
{
    // A live module does not compute here, so a push to it causes no extra run of its engines.
    if (Live || !HasEngines) return;
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPControl* e = Engine(v)) spm::RunAndPushLast(*this, *e, v);
}

// The engines read their inputs through their pointers, which hold the pushed values.
void TSPControlValueModule::NonCriticalInputChanged(TSPPushRecord& Record)
{
    // The base class handles the record first; the engines run after it.
    TSPBAse::NonCriticalInputChanged(Record);
    // A record for a voice without an engine stops here. Otherwise the update covers all voices,
    // not just the one in the record, and each voice with an engine pushes its output again.
    if (!Engine(Record.Voice)) return;
    NonCriticalUpdate();
}

// ---- the seven ----

TSPPitchToFrequency::TSPPitchToFrequency() { ApplyRow(*this, kPitchToFrequencyType); }
void TSPPitchToFrequency::CreateEngine(int16_t Voice)
{
    Engines[size_t(Voice)] = std::make_unique<TDSPPitchToFrequency>();
}

TSPFrequencyToPitch::TSPFrequencyToPitch() { ApplyRow(*this, kFrequencyToPitchType); }
void TSPFrequencyToPitch::CreateEngine(int16_t Voice)
{
    // The derived node is needed here for its guard: an input of 0 or -5 Hz gives pitch 0 instead
    // of a logarithm without a value.
    Engines[size_t(Voice)] = std::make_unique<spm::FrequencyToPitchNode>();
}

TSPClipper::TSPClipper() { ApplyRow(*this, kClipperType); }
void TSPClipper::CreateEngine(int16_t Voice) { Engines[size_t(Voice)] = std::make_unique<TDSPClipper>(); }

TSPQuantize::TSPQuantize() { ApplyRow(*this, kQuantizeType); }
void TSPQuantize::CreateEngine(int16_t Voice) { Engines[size_t(Voice)] = std::make_unique<TDSPQuantize>(); }

// Returns an input to zero in the engines of all voices, as the quantizer keeps its operands
// itself. The cast relies on CreateEngine above having made this engine type.
void TSPQuantize::ResetInputValue(int16_t Input)
{
    TSPControlValueModule::ResetInputValue(Input);
    for (int16_t v = 0; v < VoiceCount; ++v) {
        auto* e = static_cast<TDSPQuantize*>(Engine(v));
        if (!e) continue;
        if (Input == 0) e->SetOperandAndFill(0.0f);
        // The engine raises a resolution of 0 to its smallest step.
        if (Input == 1) e->SetOperandBAndFill(0.0f);
    }
}

TSPRelay1::TSPRelay1() { ApplyRow(*this, kRelay1Type); }
void TSPRelay1::CreateEngine(int16_t Voice) { Engines[size_t(Voice)] = std::make_unique<TDSPRelay1>(); }

TSPRelay2::TSPRelay2() { ApplyRow(*this, kRelay2Type); }
void TSPRelay2::CreateEngine(int16_t Voice) { Engines[size_t(Voice)] = std::make_unique<TDSPRelay2>(); }

TSPDiatonicTune1::TSPDiatonicTune1() { ApplyRow(*this, kDiatonicTuneType); }
void TSPDiatonicTune1::CreateEngine(int16_t Voice)
{
    // TuneEngine casts to this exact class without a check, so the type made here and the one in
    // that cast must change together.
    Engines[size_t(Voice)] = std::make_unique<spm::DiatonicTuneNode>();
}

void TSPDiatonicTune1::UpdateEngineFlags()
{
    TSPControlValueModule::UpdateEngineFlags();
    // The mask belongs to the module's inputs and is the same for all voices. It has to be
    // refreshed when an input becomes live or stops being so, since Step would otherwise go on
    // reading, or ignoring, the wrong pointers.
    const uint32_t reads = spm::LiveInputBits(*this);
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (spm::DiatonicTuneNode* e = TuneEngine(v)) e->Reads = reads;
}

// Replaces the common version because tune, key, mode and fine are held inside the engine and
// change through its setters. Only the engine of the record's voice gets the new setting.
void TSPDiatonicTune1::NonCriticalInputChanged(TSPPushRecord& Record)
{
    TSPBAse::NonCriticalInputChanged(Record);
    spm::DiatonicTuneNode* e = TuneEngine(Record.Voice);
    if (!e) return;
    switch (Record.Input) {
    case 1:
        e->SetTranspose(Record.Value);
        break;
    case 2:
        e->SetKey(Record.Value);
        break;
    case 3:
        e->SetDiatonic(Record.Value);
        break;
    case 4:
        e->SetFine(Record.Value);
        break;
    // Input 0 needs no setter: Step reads the signal through its pointer.
    default:
        break;
    }
    // Runs after the setter so that the pushed output already reflects the new setting. A live
    // module returns at once and uses the setting in its next block.
    NonCriticalUpdate();
}

/*
 * Builds the mathematical modules of a design and carries values through their engines while the
 * design is not live. The fixed operators get their texts from one table, looked up by type once
 * their ports exist. A pushed input or an update runs a voice's engine for one block and pushes on
 * the last sample written. Modules with a variable number of inputs keep their count, their ports
 * and their engines' counts in step, mainly in PropertiesChanged. The constant has no engines and
 * offers its value by request, by push and through its own block.
 */
#include "spmodules/math_modules.h"

#include <algorithm>
#include <charconv>

#include "foundation/signal_blocks.h"
#include "foundation/stream_helpers.h"
#include "foundation/text_conversions.h"
#include "platform/user_interface.h"

namespace {

// Texts for one port, where a null member means that the port keeps what its constructor gave it.
struct PortText {
    const char* Label;
    const char* Name;
    const char* Description;
};

// Null keeps the base text.
struct MathRow {
    // The key of the row. Names do not identify a module, as types 169 and 32 are both "Sub2".
    int32_t Type;
    const char* Name;
    const char* Caption; // null: the name
    int32_t Help;
    const char* Description;
    PortText In0;
    PortText In1;
    PortText Out;
};

// Stands in a row for a port whose texts all stay as they are.
constexpr PortText kKeep{nullptr, nullptr, nullptr};

// Searched from the top by ApplyMathTexts, which stops at the first row with the wanted type, so
// the order of the rows has no meaning but a repeated type would never be reached.
constexpr MathRow kRows[] = {
    {127, "Add2", nullptr, 1186,
     "Adds the input values . Disconnected inputs are counted as 0 . The output is the sum of the inputs .", kKeep,
     kKeep, kKeep},
    {169, "Sub2", nullptr, 1090,
     "Subtracts the signal at the second input from the signal at the first input . The difference is passed to "
     "the output .",
     kKeep, kKeep, kKeep},
    {32, "Sub2", nullptr, 1087,
     "The second input value is subtracted from the first input value and the output is the result.", kKeep, kKeep,
     kKeep},
    {27, "Mul2", nullptr, 1089,
     "Multiplies the input values . Disconnected inputs are counted as 1 . The output is the product of the inputs .",
     kKeep, kKeep, kKeep},
    {31,
     "FDiv",
     nullptr,
     1088,
     "The first input value is divided by the second input value and the output is the quotient of the division",
     {nullptr, nullptr, "Denominator"},
     {nullptr, nullptr, "Numerator"},
     {nullptr, nullptr, "Quotient"}},
    {112, "Min", nullptr, 1090, "", kKeep, kKeep, kKeep},
    {113, "Max", nullptr, 1090, "", kKeep, kKeep, kKeep},
    {38,
     "Power",
     "X^Y",
     1118,
     "Raises the value of the signal at X to the power of the value of the signal at Y",
     {"B", nullptr, "Base"},
     {"E", nullptr, "Exponent"},
     kKeep},
    {131,
     "LogN",
     nullptr,
     1189,
     "The output value is the Log Base N of the input value .",
     kKeep,
     {"N", nullptr, "Log Base N"},
     {nullptr, nullptr, "The log base N of the input value"}},
    {120, "FMOperator", "", 1090, "", kKeep, kKeep, kKeep},
    {162, "FMSinOperator", nullptr, 1090, "", kKeep, kKeep, kKeep},
    {121, "FMOp6thOrder", nullptr, 1090, "", kKeep, kKeep, kKeep},
    {148, "SampleAndHold", nullptr, 1090, "", kKeep, kKeep, kKeep},
    {39, "SquareRoot", "Sqrt(X)", 1111, "The output value is the square root of the input value", kKeep, kKeep, kKeep},
    {40,
     "Square",
     "Sqr(X)",
     1120,
     "The output value is the square of the input value . (Output = input * input)",
     kKeep,
     kKeep,
     {"O", "Square Of X", "X*X"}},
    {46,
     "Abs",
     "Abs(X)",
     1126,
     "The output value is the absolute value of X . The absolute value of a number is the number without its sign , "
     "therefore the number is always positive . For example (abs(-2)=2 and abs(2)=2) ",
     kKeep,
     kKeep,
     {nullptr, nullptr, "Abs(X)"}},
    {49,
     "Sign",
     "Sign(X)",
     1117,
     "The output value is the sign of the input value . If the input is less than zero then the result is -1 , "
     "otherwise the result 1",
     kKeep,
     kKeep,
     {"O", "Sign", "The output value is the sign of the input value"}},
    {97,
     "Invert",
     nullptr,
     1128,
     "The output value is the inverse of the input value ",
     {nullptr, nullptr, "Input signal to be inverted"},
     kKeep,
     {"Inv", nullptr, "The inverse of the input value"}},
    {41,
     "Floor",
     "Floor(X)",
     1122,
     "The output value is the floor of the input value . Floor is the value rounded towards zero .(Floor(1.2) = 1 , "
     "Floor(-1.2) = -1)",
     kKeep,
     kKeep,
     {"O", "Floor Of X", "Floor(X)"}},
    {42,
     "Ceil",
     "Ceil(X)",
     1123,
     "The output value is the Ceil of the input value . Ceil is the value rounded away from zero ",
     kKeep,
     kKeep,
     {"O", "Ceil Of X", "Ceil(X)"}},
    {43,
     "Round",
     "round(X)",
     1124,
     "The output value is the input value rounded to the closest whole number",
     kKeep,
     kKeep,
     {nullptr, nullptr, "round"}},
    {132,
     "Frac",
     "Frac(X)",
     1188,
     "The output value is the fractional part of the input value . ",
     kKeep,
     kKeep,
     {"O", "Frac Out", "Frac(X)"}},
    {114, "Wrap", nullptr, 1090, "", kKeep, kKeep, {"O", nullptr, ""}},
    {33, "Sin", nullptr, 1112, "The output value is the sine of the input value", kKeep, kKeep, kKeep},
    {34,
     "Cosin",
     "Cos(X)",
     1115,
     "The output value is the cosine of the input value",
     kKeep,
     kKeep,
     {"O", "Cosine", "The output value is the cosine of the input value"}},
    {36,
     "Tan",
     "Tan(X)",
     1116,
     "Output is the input signal value applied to the Tan function",
     kKeep,
     kKeep,
     {"O", "Tangent", "The output value is the tangent of the input value"}},
    {37,
     "Cotan",
     nullptr,
     1114,
     "The output value is the cotangent of the input value . ( cotangent(X) = 1 / Tan(X) )",
     kKeep,
     kKeep,
     {"O", "Co-Tangent", "The cotangent of the input value"}},
    {35, "ArcTan", nullptr, 1119, "The output value is the Arc-tangent of the input value", kKeep, kKeep, kKeep},
    {44,
     "ArcSin",
     "Arcsine(X)",
     1125,
     "The output value is the \"Arcsine\" of the input value . Arcsine is inverse sine ",
     kKeep,
     kKeep,
     {nullptr, nullptr, "Arcsine(X)"}},
    {45,
     "ArcCos",
     "Arccos(X)",
     1121,
     "The output value is the Arc-Cosine of the input value",
     kKeep,
     kKeep,
     {"O", "Arccosine of X", "ArcCos(X)"}},
    {47,
     "Log2",
     nullptr,
     1113,
     "The output value is the Log Base 2 of the input value ",
     kKeep,
     kKeep,
     {"O", "Log2", "The log2 of the input value"}},
    {48,
     "Log10",
     "Log10(X)",
     1127,
     "The output value is the Log Base 10 of the input value ",
     kKeep,
     kKeep,
     {nullptr, nullptr, "The log10 of the input value"}},
    {130,
     "Ln",
     "Ln(X)",
     1190,
     "The output value is the natural log of the input value ",
     kKeep,
     kKeep,
     {nullptr, nullptr, "The ln of the input value"}},
    {129,
     "Exp",
     "Exp(X)",
     1191,
     "The output value is the exponential of the input value ",
     kKeep,
     kKeep,
     {nullptr, nullptr, "The exponential of the input value"}},
    {115, "Phase", nullptr, 1090, "", kKeep, kKeep, kKeep},
    {116, "ParabolicSine", nullptr, 1131, "", kKeep, kKeep, kKeep},
    {117, "Sin4th", nullptr, 1090, "", kKeep, kKeep, kKeep},
    {118, "Sin6th", nullptr, 1090, "", kKeep, kKeep, kKeep},
    {119, "Sin8th", nullptr, 1090, "", kKeep, kKeep, kKeep},
    {133, "CycleToRad", nullptr, 1090, "", kKeep, kKeep, kKeep},
    {134, "", "", 1090, "", kKeep, kKeep, kKeep},
    {135, "GradToRad", nullptr, 1090, "", kKeep, kKeep, kKeep},
    {136, "RadToCycle", nullptr, 1090, "", kKeep, kKeep, kKeep},
    {137, "RadToDeg", nullptr, 1090, "", kKeep, kKeep, kKeep},
    {138, "RadToGrad", nullptr, 1090, "", kKeep, kKeep, kKeep},
    {139,
     "Undenormalize",
     "Undenormal(X)",
     1200,
     "Undenormalizes a signal by detecting denormals and making them equal to zero if found .",
     {nullptr, nullptr, "Signal to be undenormailzed"},
     kKeep,
     {nullptr, nullptr, "The undenormalized signal"}},
    {140,
     "",
     "Undenormal2(X)",
     1201,
     "Undenormalizes a signal by adding a minute amount of noise to a signal",
     {nullptr, nullptr, "Signal to be undenormailzed"},
     kKeep,
     {nullptr, nullptr, "The undenormalized signal"}},
};

void Apply(TSPIOPort& Port, const PortText& T)
{
    // Each text is tested by itself, so a row can replace the description and leave the label:
    // type 31 changes only the descriptions of its ports.
    if (T.Label) Port.Label = T.Label;
    if (T.Name) Port.Name = T.Name;
    if (T.Description) Port.Description = T.Description;
}

void PlainPort(TSPIOPort& Port, const char* Label)
{
    // Name and description are emptied so that no default port text remains where the table has
    // nothing to say.
    Port.Label = Label;
    Port.Name.clear();
    Port.Description.clear();
}

std::string FloatText(float Value)
{
    char buf[32];
    // to_chars writes the shortest text that reads back as the same float, so 0.1f gives "0.1". It
    // adds no terminating zero, hence the string is built up to r.ptr.
    const auto r = std::to_chars(buf, buf + sizeof buf, Value);
    return std::string(buf, r.ptr);
}

// The vector block routines leave the engine's output value alone; what is pushed on is the
// last sample they wrote.
void RunAndPushLast(TSPBAse& M, TDSPControl& E, int16_t Voice, bool Recalculate)
{
    // Must come before the block is run, so that the block is computed with the recalculated
    // state.
    if (Recalculate) E.Recalculate();
    E.BlockRoutine();
    const int32_t n = E.RenderBlockLength();
    // For a block of 64 samples this is sample 63. Without a block, or with a length of 0, the
    // engine's earlier output value is pushed on.
    if (E.OutputBlock && n > 0) E.OutputValue = E.OutputBlock[n - 1];
    // The module's own record is reused for each push, so voice and value are both set before
    // PushValue sees it.
    M.PushRecord.Voice = Voice;
    M.PushRecord.Value = E.OutputValue;
    M.PushValue(M.PushRecord, 0);
}

template <class M> void UpdateAll(M& Module)
{
    // A live module is left alone here, and so is one without engines.
    if (Module.Live || !Module.HasEngines) return;
    // Voices without an engine are skipped. No recalculation is asked for, because no input has
    // changed.
    for (int16_t v = 0; v < Module.VoiceCount; ++v)
        if (TDSPControl* e = Module.EngineOf(v)) RunAndPushLast(Module, *e, v, false);
}

template <class M> void InputChanged(M& Module, TSPPushRecord& Record, bool Recalculate)
{
    // The qualified call reaches the base version directly. A virtual call would land in the
    // override that called this function and recurse without end.
    Module.TSPBAse::NonCriticalInputChanged(Record);
    if (Module.Live || !Module.Active) return;
    // Only the voice named in the record is run, unlike UpdateAll, which goes through them all.
    if (TDSPControl* e = Module.EngineOf(Record.Voice)) RunAndPushLast(Module, *e, Record.Voice, Recalculate);
}

constexpr const char* kMultiInputDescription = "Input for a signal . Disconnected inputs are counted as zero .";

} // namespace

// Gives a module its type, texts and help number from the table row of that type. The module must
// already have its ports, since the first input and the output are written to; a type without a
// row leaves the module unchanged.
void spm::ApplyMathTexts(TSPBAse& M, int32_t Type)
{
    for (const MathRow& r : kRows) {
        if (r.Type != Type) continue;
        M.ModuleType = Type;
        M.Name = r.Name;
        // Type 27 has no caption of its own and shows "Mul2", while type 39 is named "SquareRoot"
        // and shows "Sqrt(X)".
        M.Caption = r.Caption ? r.Caption : r.Name;
        M.HelpContext = r.Help;
        M.Description = r.Description;
        Apply(M.Input(0), r.In0);
        // Modules with one operand have no second port, so the row's second input text is passed
        // over for them.
        if (M.InputCount() > 1) Apply(M.Input(1), r.In1);
        Apply(M.Output(0), r.Out);
        return;
    }
}

TSPMathOneOperand::TSPMathOneOperand()
{
    // The ports must exist before PlainPort can write to them.
    SetPortCounts(1, 1);
    PlainPort(Input(0), "X");
    PlainPort(Output(0), "O");
    MultiVoice = false;
    MultiVoiceToggleAllowed = false;
}

TSPMathTwoOperands::TSPMathTwoOperands()
{
    // X is input 0 and Y is input 1, and the table's In0 and In1 follow the same order.
    SetPortCounts(2, 1);
    PlainPort(Input(0), "X");
    PlainPort(Input(1), "Y");
    PlainPort(Output(0), "O");
    MultiVoice = false;
    MultiVoiceToggleAllowed = false;
}

void TSPMathOneOperand::NonCriticalUpdate() { UpdateAll(*this); }
// A pushed value makes the engine recalculate before it runs its block, which the modules with any
// number of inputs leave out.
void TSPMathOneOperand::NonCriticalInputChanged(TSPPushRecord& Record) { InputChanged(*this, Record, true); }
void TSPMathTwoOperands::NonCriticalUpdate() { UpdateAll(*this); }
void TSPMathTwoOperands::NonCriticalInputChanged(TSPPushRecord& Record) { InputChanged(*this, Record, true); }

// ---- any number of inputs ----

TSPMultiOp::TSPMultiOp()
{
    // Two ports to begin with; PropertiesChanged later adds or removes ports until they match the
    // InputCount member.
    SetPortCounts(2, 1);
    PlainPort(Input(0), "X1");
    PlainPort(Input(1), "X2");
    PlainPort(Output(0), "O");
    MultiVoice = false;
    MultiVoiceToggleAllowed = false;
}

TSPMultiAdd::TSPMultiAdd()
{
    // The base constructor has already made the ports, so only the identity and the texts are set
    // here.
    ModuleType = kMultiAddType;
    Name = "MultiAdd";
    Caption = "+";
    HelpContext = 1086;
    Description = "All input values are added together and the output value is the result . (Disconnected inputs are "
                  "counted as 0)";
}

TSPMultiMultiply::TSPMultiMultiply()
{
    // Differs from the adding module in type and texts only; the ports and the handling of the
    // input count are shared in TSPMultiOp.
    ModuleType = kMultiMultiplyType;
    Name = "MultiMultiply";
    Caption = "*";
    HelpContext = 1187;
    Description = "All input values are multiplied together and the output value is the result . (Disconnected "
                  "inputs are counted as 0)";
}

void TSPMultiOp::NonCriticalUpdate() { UpdateAll(*this); }
// The engine goes straight to its block routine, without a Recalculate before it.
void TSPMultiOp::NonCriticalInputChanged(TSPPushRecord& Record) { InputChanged(*this, Record, false); }

void TSPMultiOp::GiveEnginesInputCount()
{
    // Runs over every possible voice and not just VoiceCount, so an engine kept beyond the current
    // number of voices gets the new count too. Empty places are skipped.
    for (int16_t v = 0; v < spm::kMaxVoices; ++v)
        if (auto* e = static_cast<TDSPMultiOp*>(Engines[size_t(v)].get())) e->SetInputCount(InputCount);
}

void TSPMultiOp::EnginesCreated()
{
    TSignalProcessor::EnginesCreated();
    // Fresh engines do not know the module's count yet, and SetInputPointer checks against the
    // engine's count, so it has to be passed on before inputs are connected.
    GiveEnginesInputCount();
}

void TSPMultiOp::PropertiesChanged()
{
    TSignalProcessor::PropertiesChanged();
    // The count can come from a design file or an old property list, so a negative one is turned
    // into 0 before the loops below use it.
    if (InputCount < 0) InputCount = 0;
    // InputCount is the wanted number, while TSPBAse::InputCount() counts the ports that exist.
    // Going from 2 to 4 adds "X3" and "X4", because the label is made before the port is appended.
    while (TSPBAse::InputCount() < InputCount) {
        TSPIOPort p;
        // The defaults go in first and the lines below replace some of them; in the other order
        // they would be lost.
        SetPortDefaults(p, kPortKindInput);
        p.Label = "X" + std::to_string(TSPBAse::InputCount() + 1);
        p.Name.clear();
        p.Description = kMultiInputDescription;
        p.Minimum = -32.0f;
        p.Maximum = 32.0f;
        p.Default = 0.0f;
        p.ValueKind = 8;
        p.Step = 0.1f;
        Inputs.push_back(std::move(p));
    }
    // Ports are taken from the end, so those that remain keep their index, label and connections.
    // Going from 4 to 2 removes index 3 and then index 2.
    while (TSPBAse::InputCount() > InputCount) {
        const int16_t last = int16_t(TSPBAse::InputCount() - 1);
        // Disconnected while the port still exists, so that no connection is left pointing at a
        // removed input.
        DisconnectInput(last);
        RemoveInputPort(last);
    }
    // Done after the ports are settled, so that engines and ports agree on the count again.
    GiveEnginesInputCount();
}

void TSPMultiOp::SetInputPointer(const float* Pointer, int16_t Input, int16_t Voice)
{
    // Pointers are kept per voice, so the voice's engine must have been created before its inputs
    // are connected. Otherwise the user gets a message and nothing is stored.
    auto* e = static_cast<TDSPMultiOp*>(Engine(Voice));
    if (!e) {
        ShowMessageDialog("Error connecting voice IO pointer(Multi-OP) : Voice not assigned .\r\nCaption : " + Caption,
                          mtError, TMsgDlgButtons(4), 0);
        return;
    }
    // The limit is the engine's own count, which guards InputPtrs. A module count that was changed
    // but not yet handed on by GiveEnginesInputCount does not help here.
    if (Input < 0 || Input >= e->InputCount) {
        ShowMessageDialog("Error connecting voice IO pointer (Multi-0P) : IPX not found .\r\nCaption : " + Caption,
                          mtError, TMsgDlgButtons(4), 0);
        return;
    }
    e->InputPtrs[size_t(Input)] = Pointer;
    // The first two inputs are held in both arrays, so a change to one must be made in the other
    // as well.
    if (Input < 2) e->Inputs[size_t(Input)] = Pointer;
}

void TSPMultiOp::AssignOldProperties(const std::vector<TSPOldProperty>& Properties)
{
    // Only the count is stored. The ports follow when PropertiesChanged runs, and an empty list
    // keeps the present count.
    if (!Properties.empty()) InputCount = int16_t(Properties[0].Value);
}

void TSPMultiOp::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    TSignalProcessor::ReadDataFromStream(Stream, Version);
    // Data from before 1.63 has no count, so nothing is read and the present one stays. The ports
    // are not touched here.
    if (spm::VersionAtLeast(Version, "1.63")) InputCount = ReadInt16(Stream);
}

void TSPMultiOp::WriteDataToStream(TStream& Stream)
{
    // The base's data comes first, as in ReadDataFromStream; swapping the two would break the
    // reading of existing files.
    TSignalProcessor::WriteDataToStream(Stream);
    WriteInt16(Stream, InputCount);
}

// ---- constant ----

TSPConstant::TSPConstant()
{
    // There are no inputs, so nothing can push into this module and its value changes only through
    // its properties or loaded data.
    SetPortCounts(0, 1);
    PlainPort(Output(0), "O");
    ModuleType = kConstantType;
    Name = "Constant";
    Caption = "1";
    HelpContext = 1108;
    Description = "Output is a constant value set in the properties";
    OwnsEngines = false;
    ShowVoiceLamp = false;
    MultiVoice = false;
    MultiVoiceToggleAllowed = false;
}

int32_t TSPConstant::GetOutputSample(TSPSampleRequest& Request)
{
    // The value is the same for every voice and sample, so nothing else in the request is looked
    // at.
    Request.Value = Value;
    return 0;
}

void TSPConstant::NonCriticalUpdate()
{
    // The record is prepared first, then the block is filled, and only then is the value pushed,
    // so a receiver that reads the block in answer to the push finds the new value. The fill stops
    // at the shorter of the two lengths and thus stays inside the block.
    PushRecord.Value = Value;
    // Readers connected by pointer see the value in the module's own block.
    if (float* block = const_cast<float*>(OwnBlock(0)))
        std::fill_n(block, std::min(Info->BlockLength, OwnBlockLength()), Value);
    PushValueAllVoices(PushRecord, 0);
}

void TSPConstant::PropertiesChanged()
{
    TSignalProcessor::PropertiesChanged();
    // The text is the master and Value follows from it. Code that sets Value alone would lose it
    // the next time the properties change.
    Value = SafeStrToFloat(ValueText);
}

void TSPConstant::AssignOldProperties(const std::vector<TSPOldProperty>& Properties)
{
    if (Properties.empty()) return;
    Value = Properties[0].Value;
    // The text is set along with the number, because PropertiesChanged parses it again and
    // WriteDataToStream writes only the text.
    ValueText = FloatText(Value);
}

void TSPConstant::ReadDataFromStream(TStream& Stream, const std::string& Version)
{
    TSignalProcessor::ReadDataFromStream(Stream, Version);
    if (!spm::VersionAtLeast(Version, "1.63")) return;
    // There are three cases: before 1.63 nothing is stored, from there up to 1.72 a float, and
    // from 1.72 a short string.
    if (spm::VersionAtLeast(Version, "1.72")) {
        std::string text = ReadShortStr(Stream);
        // Parsed before the text is moved into ValueText, which leaves the local without a defined
        // content.
        Value = SafeStrToFloat(text);
        ValueText = std::move(text);
    } else {
        Value = ReadFloat(Stream);
        // The shortest form is used, so the old float comes back exactly when the text is parsed
        // again.
        ValueText = FloatText(Value);
    }
}

void TSPConstant::WriteDataToStream(TStream& Stream)
{
    TSignalProcessor::WriteDataToStream(Stream);
    // Value itself is not written, as the reader derives it from the text. That way the user's own
    // spelling of the number survives saving and loading.
    WriteShortStr(Stream, ValueText);
}

/*
 * Sets up the shaper, distortion, reed and jet modules and the two engines that are specific to
 * them. A setter table per module links each input index to an engine setter, and TSPSetterModule
 * uses it for pushed and unconnected inputs alike. The shaper engine exchanges ready-made shapers
 * when its type changes. The distortion engine instead mixes per-sample reads with set values,
 * guided by a bit mask that UpdateEngineFlags must refresh whenever connections change.
 */
#include "spmodules/shaper_modules.h"

#include "spmodules/module_ports.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kSignalMin = -128.0f;
constexpr float kSignalMax = 127.0f;

// Row k serves input k, so the rows must stay in the order in which the constructor sets up its
// ports. The modules keep only a span over these tables, which is why the tables need static
// storage.
constexpr spm::InputSetter<spm::MultiShaperNode> kShaperSetters[] = {
    {&spm::MultiShaperNode::SetInput, 0.0f},
    {&spm::MultiShaperNode::SetAmount, 0.5f},
    {&spm::MultiShaperNode::SelectType, 0.0f},
};

// The thresholds stand at plus and minus 1 unconnected, not at the ports' 0.5.
constexpr spm::InputSetter<spm::DistortionNode> kDistortionSetters[] = {
    {&spm::DistortionNode::SetInput, 0.0f},         {&spm::DistortionNode::SetHighThreshold, 1.0f},
    {&spm::DistortionNode::SetLowThreshold, -1.0f}, {&spm::DistortionNode::SetHighLevel, 1.0f},
    {&spm::DistortionNode::SetLowLevel, -1.0f},     {&spm::DistortionNode::SetMix, 0.5f},
};

// Not the table's own 0.6 and -0.8.
constexpr spm::InputSetter<TDSPSTK_ReedTabl> kReedSetters[] = {
    {&TDSPSTK_ReedTabl::SetInput, 0.0f},
    {&TDSPSTK_ReedTabl::SetOffset, 0.5f},
    {&TDSPSTK_ReedTabl::SetSlope, 0.5f},
};

// Here too the working values differ from the ports: an unconnected signal counts as 0 although
// its port shows 1, and the limit is 1 although its port shows 0.
constexpr spm::InputSetter<TDSPSTK_JetTabl> kJetSetters[] = {
    {&TDSPSTK_JetTabl::SetInput, 0.0f},
    {&TDSPSTK_JetTabl::SetLimit, 1.0f},
};

void Port(TSPIOPort& P, const char* Label, const char* Name, const char* Description, float Min, float Max,
          float Default, float Step, int16_t Kind = 8)
{
    spm::SetPortTexts(P, Label, Name, Description, Kind, Min, Max, Default, Step);
}

void Texts(TSPBAse& M, int32_t Type, const char* Name, const char* Caption, const char* Description)
{
    M.ModuleType = Type;
    M.Name = Name;
    M.Caption = Caption;
    M.Description = Description;
}

} // namespace

// ---- engines ----

spm::MultiShaperNode::MultiShaperNode()
{
    // The pool covers types 0 to kMaxShaperType inclusive. From here on the slot of the active
    // type stays empty, because that shaper is held by Inner.
    for (int32_t t = 0; t <= dsp::kMaxShaperType; ++t)
        FPool[size_t(t)] = dsp::MakeShaper(t);
    // The base starts with the plain shaper of type 0 as its inner one.
    FPool[0].reset();
}

spm::MultiShaperNode::~MultiShaperNode() = default;

void spm::MultiShaperNode::CreateShaper()
{
    // The active shaper goes back to its own slot before Inner is overwritten, otherwise it would
    // be destroyed. Going from type 0 to 3 fills slot 0 and empties slot 3. Type indexes the pool
    // directly, so it must lie within 0 to kMaxShaperType by now.
    if (Type != FInnerType) {
        FPool[size_t(FInnerType)] = std::move(Inner);
        Inner = std::move(FPool[size_t(Type)]);
        FInnerType = Type;
    }
    // Done even when the type is unchanged: a shaper coming out of the pool still has the rate
    // info and amount from its last use, and a new amount must reach the current one.
    Inner->Info = Info;
    Inner->SetAmount(Amount);
}

void spm::DistortionNode::Step(int32_t i)
{
    // Bit k of Reads decides where input k comes from: its block at sample i when the bit is set,
    // otherwise the value given to the setter. The signal itself, input 0, is read from its block
    // regardless.
    auto at = [&](int k, float Set) { return (Reads & (1u << k)) != 0 ? Inputs[k][i] : Set; };
    const float x = Inputs[0][i];
    const float low = at(2, LowThreshold);
    const float high = at(1, HighThreshold);
    // Both comparisons are strict, so a sample exactly on a threshold passes unchanged. The low
    // side is tested first and wins if the thresholds cross.
    const float r = x < low ? at(4, LowLevel) : x > high ? at(3, HighLevel) : x;
    const float mix = at(5, Mix);
    InputValue = r;
    // A linear mix of dry and clipped signal. With a high threshold and level of 1 and a mix of
    // 0.5, an input of 1.5 is clipped to 1 and leaves as 0.75 + 0.5 = 1.25.
    OutputValue = x * (1.0f - mix) + mix * r;
    OutputBlock[i] = OutputValue;
}

void spm::DistortionNode::ProcessInputBuffer()
{
    const int32_t n = RenderBlockLength();
    for (int32_t i = 0; i < n; ++i)
        Step(i);
}

// Shares Step with the block version, so rendering sample by sample gives the same results as
// rendering whole blocks.
void spm::DistortionNode::ProcessInputSample() { Step(CurrentSampleIndex); }

// ---- modules ----

TSPShaper::TSPShaper() : TSPSetterModule(kShaperSetters) {}

TSPMultiShaper1::TSPMultiShaper1()
{
    SetPortCounts(3, 1);
    Port(Input(0), "In", "Input", "Input signal to be shaped", kSignalMin, kSignalMax, 0.0f, 0.01f);
    Port(Input(1), "Shape", "Shape Factor", "Between 0 and 1", 0.0f, 1.0f, 0.5f, 0.01f);
    Port(Input(2), "Type", "Shapetype", "Shape Type - Valid range is 0..50", 0.0f, float(dsp::kMaxShaperType), 0.0f,
         1.0f, 38);
    Output(0).Label = "Out";
    Output(0).Name = "MultiShaper Out";
    Output(0).Description = "Output is the shaped input signal";
    Texts(*this, kMultiShaperType, "MultiShaper", "MultiShaper",
          "Shapes a signal , use this for distortion and fuzz effects , as well as tone adjustment");
    HelpContext = 1158;
}

TSPDistortion1::TSPDistortion1() : TSPSetterModule(kDistortionSetters)
{
    // Step addresses these inputs by fixed index: thresholds at 1 and 2, levels at 3 and 4, mix at
    // 5. Reordering ports means changing Step and kDistortionSetters too.
    SetPortCounts(6, 1);
    Input(0).Label = "In";
    Input(0).Name = "Input";
    Input(0).Description = "Input signal to be distorted";
    Port(Input(1), "PosThresh", "Positive Threshold",
         "Maximum Value input signal can reach before being clipped to Positive Clamp", 0.0f, kTwoPi, 0.5f, 0.1f);
    Port(Input(2), "NegThresh", "Negative Threshold",
         "Minimum value input signal can reach before being clipped to Negative Clamp", -kTwoPi, 0.0f, -0.5f, 0.1f);
    Port(Input(3), "PosClamp", "Positive Clamp",
         "Value that signal will be clipped to when above the positive threshold", 0.0f, kTwoPi, 1.0f, 0.01f);
    Port(Input(4), "NegClamp", "Negative Clamp",
         "Value that signal will be clipped to when below the negative threshold", -kTwoPi, 0.0f, -1.0f, 0.01f);
    Port(
        Input(5), "Gain", "Gain",
        "Gain amount applied to the distortion . Really just the amount of the distorted signal that is mixed with the "
        "undistorted signal",
        0.0f, 1.0f, 0.5f, 0.01f);
    Output(0).Label = "O";
    Output(0).Name = "Out";
    Output(0).Description = "Output is the distorted signal mixed with the input signal by a factor of gain . ";
    Texts(*this, kDistortionType, "Distortion", "Distort", "Outputs the input signal mixed with the distorted signal");
}

// Builds the mask that Step tests, one bit per connected input: inputs 0, 1 and 5 give 1 + 2 + 32
// = 35. The limit of 32 keeps the shift within the width of the mask. Voices share one mask
// because connections belong to the module.
void TSPDistortion1::UpdateEngineFlags()
{
    TSPSetterModule::UpdateEngineFlags();
    uint32_t reads = 0;
    for (int16_t i = 0; i < InputCount() && i < 32; ++i)
        if (Input(i).Connected) reads |= 1u << i;
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (spm::DistortionNode* e = Typed(v)) e->Reads = reads;
}

void TSPDistortion1::NonCriticalUpdate()
{
    // A live design gets its output by rendering, so nothing is run or pushed from here then.
    if (Live || !HasEngines) return;
    for (int16_t v = 0; v < VoiceCount; ++v)
        if (TDSPControl* e = Engine(v)) RunAndPush(*e, v);
}

// Recomputes and pushes every voice, not just the one in Record. No setter is called, because Step
// takes connected inputs from their blocks.
void TSPDistortion1::NonCriticalInputChanged(TSPPushRecord& Record)
{
    TSPBAse::NonCriticalInputChanged(Record);
    NonCriticalUpdate();
}

TSPReedTable::TSPReedTable() : TSPSetterModule(kReedSetters)
{
    // Three ports for the three rows of kReedSetters. Size and stiffness show 0, but the engine
    // works with 0.5 for each until something is connected.
    SetPortCounts(3, 1);
    Port(Input(0), "In", "Input", "Reed Input - Normally noise", kSignalMin, kSignalMax, 1.0f, 1.0f);
    Port(Input(1), "Size", "Size", "Initial size of reed tip opening", kSignalMin, kSignalMax, 0.0f, 0.1f);
    Port(Input(2), "Stiff", "Stiffness", "Reed Stiffness", kSignalMin, kSignalMax, 0.0f, 0.1f);
    Output(0).Label = "Out";
    Output(0).Name = "Output";
    Output(0).Description = "Reed Output";
    Texts(*this, kReedTableType, "Reed", "Reed", "Reed model (like the reed in a woodwind instrument)");
}

TSPJetTable::TSPJetTable() : TSPSetterModule(kJetSetters)
{
    SetPortCounts(2, 1);
    Port(Input(0), "In", "Input", "Reed Input - Normally noise", kSignalMin, kSignalMax, 1.0f, 1.0f);
    Port(Input(1), "Saturate", "Saturate", "Saturation level", kSignalMin, kSignalMax, 0.0f, 0.1f);
    Output(0).Label = "Out";
    Output(0).Name = "Output";
    Output(0).Description = "Reed Output";
    Texts(*this, kJetTableType, "Jet", "Jet", "Jet model (like the \"Jet\" in a woodwind instrument)");
}

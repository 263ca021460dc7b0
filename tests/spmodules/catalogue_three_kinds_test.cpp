/*
 * Compares freshly built modules with a table of the texts, type numbers, help topics and ports
 * they must start with. Each row holds a factory and the expected values; one loop builds the
 * module and walks its inputs and outputs by index, so the order of ports in a row is part of what
 * is checked. Ports shared by several rows are named constants, and changing one changes the
 * expectation for every row that uses it. A second test covers starting settings of the VU meter
 * that the table has no columns for.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spmodules/decoration_modules.h"
#include "spmodules/filter_modules.h"
#include "spmodules/multi_relay_module.h"
#include "spmodules/pitch_relay_modules.h"
#include "spmodules/shaper_modules.h"
#include "spmodules/vu_meter_module.h"

namespace {

// Expected values of one input port. Rows fill it by position, so the fields cannot be reordered
// without the rows, and two swapped floats would still compile.
struct Port {
    const char* Label;
    const char* Name;
    // Compared with ValueKind as a plain number: 8 for the audio inputs, 38 for the shaper's Type,
    // 29 for the pitch input.
    int16_t Kind;
    // Matched exactly, without a tolerance, so a row has to name the very float the module holds,
    // as 6.2831855f does for the distortion limits.
    float Min, Max, Default, Step;
};

// One row of the table, also filled by position. The strings are literals, which live as long as
// the program, so plain pointers are enough.
struct Kind {
    // Called inside the loop, so only one module of the table exists at a time.
    std::function<std::unique_ptr<TSPBAse>()> Make;
    int32_t Type;
    const char* Name;
    const char* Caption;
    const char* Description;
    int32_t Help;
    // Listed in port order, with copies of the shared ports. An empty list means the module must
    // have no inputs at all, as for the label and the picture.
    std::vector<Port> Inputs;
    // Outputs are checked by count and label only.
    std::vector<const char*> Outputs;
};

template <class T> std::function<std::unique_ptr<TSPBAse>()> Of()
{
    // The lambda returns a unique_ptr to T, and std::function converts it to the base pointer, so
    // T has to derive from TSPBAse.
    return [] { return std::make_unique<T>(); };
}

// Stands in the rows whose module reports the library's default help topic instead of a number of
// its own.
constexpr int32_t kBase = spm::kDefaultHelpContext;
// First input of the filters, but not of the equalizer, whose input has its own name and runs from
// -128 to 127.
const Port kAudioIn{"In", "Audio In", 8, -255, 255, 0, 1};
const Port kCutoff{"FC", "Cutoff", 8, 1, 22000, 4000, 1};
const Port kQ{"Q", "Resonance", 8, 0, 1, 0, 0.01f};
// The step is ten times finer than that of kQ, so the two are not interchangeable although their
// ranges agree.
const Port kB{"B", "Bandwidth", 8, 0, 1, 0, 0.001f};
// Its position varies: first in the clipper, but second in the single relay, where the gate comes
// first.
const Port kSignal{"In", "Input", 8, -1024, 1024, 0, 1};

// Every module of this part of the catalogue: texts, help topic and ports as a new module has
// them.
TEST(CatalogueThreeKinds, TextsAndPortsOfEveryModule)
{
    // Rows do not depend on each other, so their order is free. A module whose port count follows
    // a setting is listed with the ports of its default: the relay starts with one section, hence
    // two control inputs, one On and Off pair and one output.
    const Kind kinds[] = {
        {Of<TSPLPFilter1>(),
         109,
         "24DBLPFilter",
         "24DBLP1",
         "24 DB Lowpass resonant filter",
         1203,
         {kAudioIn, kCutoff, kQ},
         {"Out"}},
        {Of<TSPHPFilter1>(),
         110,
         "24DBHPFilter",
         "24DBHP1",
         "24 DB Highpass filter",
         1202,
         {kAudioIn, kCutoff, kQ},
         {"Out"}},
        {Of<TSPBPFilter1>(),
         111,
         "24DB_BPFilter",
         "24DB_BP1",
         "24 DB Bandpass filter",
         1204,
         {kAudioIn, kCutoff, kB},
         {"Out"}},
        {Of<TSPButterworthFilter1LP>(),
         142,
         "ButterWorthFilter1LP",
         "ButterworthLP1",
         "Butterworth lowpass resonant filter",
         kBase,
         {kAudioIn, kCutoff, kQ},
         {"Out"}},
        {Of<TSPButterworthFilter1HP>(),
         143,
         "ButterworthFilter1HP",
         "ButterworthHP1",
         "Butterworth highpass filter",
         kBase,
         {kAudioIn, kCutoff, kQ},
         {"Out"}},
        {Of<TSPButterworthFilter2LP>(),
         144,
         "ButterWorthFilter2LP",
         "BWLP2",
         "Butterworth lowpass filter",
         kBase,
         {kAudioIn, kCutoff},
         {"Out"}},
        {Of<TSPButterworthFilter2HP>(),
         145,
         "ButterWorthFilter2HP",
         "BWHP2",
         "Butterworth highpass filter",
         kBase,
         {kAudioIn, kCutoff},
         {"Out"}},
        {Of<TSPButterworthFilter2BP>(),
         146,
         "ButterWorthFilter2BP",
         "BWBP2",
         "Butterworth bandpass filter",
         kBase,
         {kAudioIn, kCutoff, kB},
         {"Out"}},
        {Of<TSPButterworthFilter2BR>(),
         147,
         "ButterWorthFilter2BR",
         "BWBR2",
         "Butterworth band release filter",
         kBase,
         {kAudioIn, kCutoff, kB},
         {"Out"}},
        {Of<TSPOnePoleFilter1LP>(),
         151,
         "OnePoleFilterLP",
         "1PoleLP",
         "One pole lowpass filter",
         kBase,
         {kAudioIn, kCutoff},
         {"Out"}},
        {Of<TSPOnePoleFilter1HP>(),
         152,
         "OnePoleFilterHP",
         "1PoleHP",
         "One pole highpass filter",
         kBase,
         {kAudioIn, kCutoff},
         {"Out"}},
        {Of<TSPOnePoleFilter1LP4>(),
         153,
         "OnePoleFilterLP4",
         "1PoleLP(4Stage)",
         "Four stage One pole lowpass filter",
         kBase,
         {kAudioIn, kCutoff},
         {"Out"}},
        {Of<TSPOnePoleFilter1BP>(),
         154,
         "OnePoleFilterBP",
         "1PoleBP",
         "One pole bandpass filter",
         kBase,
         {kAudioIn, kCutoff, kB},
         {"Out"}},
        {Of<TSPOnePoleFilter1BR>(),
         155,
         "OnePoleFilterBR",
         "1PoleBR",
         "One pole bandreject filter",
         kBase,
         {kAudioIn, kCutoff, kB},
         {"Out"}},
        {Of<TSP3BandEQ>(),
         150,
         "3BandEQ",
         "3BandEQ",
         "3 Band Equalizer",
         1209,
         {{"In", "EQIn", 8, -128, 127, 0, 1},
          {"Frq", "EQFrq", 8, 1, 32767, 2000, 10},
          {"Q", "EQ_Q", 8, 1, 32767, 2000, 10},
          {"Low", "EQ Low", 8, -15, 15, 3, 0.125f},
          {"Mid", "EQ Mid", 8, -15, 15, 3, 0.125f},
          {"High", "EQ High", 8, -15, 15, 3, 0.125f}},
         {"Out"}},
        {Of<TSPMultiShaper1>(),
         86,
         "MultiShaper",
         "MultiShaper",
         "Shapes a signal , use this for distortion and fuzz effects , as well as tone adjustment",
         1158,
         {{"In", "Input", 8, -128, 127, 0, 0.01f},
          {"Shape", "Shape Factor", 8, 0, 1, 0.5f, 0.01f},
          {"Type", "Shapetype", 38, 0, 50, 0, 1}},
         {"Out"}},
        {Of<TSPDistortion1>(),
         88,
         "Distortion",
         "Distort",
         "Outputs the input signal mixed with the distorted signal",
         kBase,
         {{"In", "Input", 8, -32, 32, 0, 0.1f},
          {"PosThresh", "Positive Threshold", 8, 0, 6.2831855f, 0.5f, 0.1f},
          {"NegThresh", "Negative Threshold", 8, -6.2831855f, 0, -0.5f, 0.1f},
          {"PosClamp", "Positive Clamp", 8, 0, 6.2831855f, 1, 0.01f},
          {"NegClamp", "Negative Clamp", 8, -6.2831855f, 0, -1, 0.01f},
          {"Gain", "Gain", 8, 0, 1, 0.5f, 0.01f}},
         {"O"}},
        {Of<TSPReedTable>(),
         156,
         "Reed",
         "Reed",
         "Reed model (like the reed in a woodwind instrument)",
         kBase,
         {{"In", "Input", 8, -128, 127, 1, 1},
          {"Size", "Size", 8, -128, 127, 0, 0.1f},
          {"Stiff", "Stiffness", 8, -128, 127, 0, 0.1f}},
         {"Out"}},
        {Of<TSPJetTable>(),
         157,
         "Jet",
         "Jet",
         "Jet model (like the \"Jet\" in a woodwind instrument)",
         kBase,
         {{"In", "Input", 8, -128, 127, 1, 1}, {"Saturate", "Saturate", 8, -128, 127, 0, 0.1f}},
         {"Out"}},
        {Of<TSPPitchToFrequency>(),
         79,
         "PitchToFreq",
         "PitchToFreq",
         "Converts a midi pitch to a frequency",
         1149,
         {{"Pitch", "Pitch Input", 29, 0, 127, 48, 1}},
         {"Out"}},
        {Of<TSPFrequencyToPitch>(),
         80,
         "FreqToPitch",
         "FreqToPitch",
         "Outputs the midi pitch of the input frequency",
         1150,
         {{"Frq", "Frequency Input", 8, 0, 22050, 440, 1}},
         {"Out"}},
        {Of<TSPClipper>(),
         81,
         "Clipper",
         "Clip",
         "Outputs the input signal clipped to a maximum of MAX and a minimum of MIN",
         1151,
         {kSignal, {"MIN", "Minimum Value", 8, -6, 0, -1, 0.1f}, {"MAX", "Maximum Value", 8, 0, 6, 1, 0.1f}},
         {"Out"}},
        {Of<TSPQuantize>(),
         82,
         "Quantizer",
         "Quantize",
         "Output is the input signal quantized to resolution . Values are rounded toward the nearest value that is "
         "equally divisible by resolution.",
         1152,
         {kSignal, {"Resolution", "Resolution", 8, 0.1f, 5, 0.1f, 0.01f}},
         {"Out"}},
        {Of<TSPRelay1>(),
         84,
         "Relay1",
         "Relay1",
         "Relays the input signal to the output if the gate signal is positive",
         1153,
         {{"Gate", "Relay Gate", 8, 0.1f, 5, 0.1f, 0.01f}, kSignal},
         {"Out"}},
        {Of<TSPRelay2>(),
         85,
         "Relay2",
         "Relay2",
         "Relays either input1 or input2 to the output depending on the sign of the gate signal ",
         1154,
         {{"Gate", "Relay Gate", 8, 0.1f, 5, 0.1f, 0.01f},
          {"In1", "Input1", 8, -1024, 1024, 0, 1},
          {"In2", "Input1", 8, -1024, 1024, 0, 1}},
         {"Out"}},
        {Of<TSPDiatonicTune1>(),
         87,
         "Diatonic Tune",
         "Tune",
         "Outputs the input signal tuned by \"Tune\" semi-tones and \"Fine\" Cents",
         1156,
         {kSignal,
          {"Tune", "Tune Amount", 25, -36, 36, 0, 1},
          {"KeySig", "Key Signature", 44, -7, 7, 0, 0},
          {"Diatonic", "Diatonic", 11, 0, 1, 1, 1},
          {"Fine", "FineTune Amount", 26, -1, 1, 0, 1}},
         {"Out"}},
        {Of<TSPMultiRelay>(),
         90,
         "Relay",
         "Relay",
         "When the input level is above threshold , the On inputs are passed to the outputs , otherwise the off "
         "inputs are passed to the output",
         1155,
         {{"I", "Relay Input", 8, -1024, 1024, 0, 0.01f},
          {"T", "Relay Threshold", 8, -12, 12, 0.001f, 0.01f},
          {"On1", "Input", 8, -1024, 1024, 0, 1},
          {"Off1", "Input", 8, -1024, 1024, 0, 1}},
         {"Out1"}},
        {Of<TSPSyncRelay>(),
         94,
         "Sync Relay",
         "SyncRelay",
         "",
         1157,
         {{"I", "Relay Input", 8, -1024, 1024, 0, 0.01f},
          {"T", "Relay Threshold", 8, -12, 12, 0.001f, 0.01f},
          {"On1", "Input", 8, -1024, 1024, 0, 1},
          {"Off1", "Input", 8, -1024, 1024, 0, 1}},
         {"Out1"}},
        {Of<TSPVUMeter>(),
         149,
         "VUMeter",
         "VU",
         "VU Meter : can be a meter or a LED type of indicator .",
         1,
         {{"In", "Input", 8, -32, 32, 0, 0.1f}},
         {}},
        {Of<TSPLabel>(), 50, "Label", "Label", "Label object - use it to put labels in panels", 1163, {}, {}},
        {Of<TSPOutline>(),
         51,
         "Outline Control",
         "Outline",
         "Outline object - Outline sections in panels",
         kBase,
         {},
         {}},
        {Of<TSPShape>(), 52, "Shape Control", "Shape", "Shape object - Decorate panels", kBase, {}, {}},
        {Of<TSPPicture>(),
         141,
         "Picture",
         "Picture",
         "Piture object - use to put pictures in panels , like studio logo's or custom synth graphics .",
         1206,
         {},
         {}},
    };
    for (const Kind& k : kinds) {
        // No two rows share a type number, so the number in a failure message points to a single
        // row.
        SCOPED_TRACE(k.Type);
        auto m = k.Make();
        EXPECT_EQ(m->ModuleType, k.Type);
        // These checks carry on after a mismatch, so one run shows all the wrong texts of a
        // module.
        EXPECT_EQ(m->Name, k.Name);
        EXPECT_EQ(m->Caption, k.Caption);
        EXPECT_EQ(m->Description, k.Description);
        EXPECT_EQ(m->HelpContext, k.Help);
        // Has to stop on a mismatch, because the loop below indexes the module's ports by the
        // length of the row. The stop ends the whole test, so the rows after it go unchecked until
        // the count is right.
        ASSERT_EQ(size_t(m->InputCount()), k.Inputs.size());
        for (size_t i = 0; i < k.Inputs.size(); ++i) {
            SCOPED_TRACE(k.Inputs[i].Label);
            // Port indexes are int16_t; the longest row has six inputs, so the cast loses nothing.
            const TSPIOPort& p = m->Input(int16_t(i));
            const Port& e = k.Inputs[i];
            EXPECT_EQ(p.Label, e.Label);
            EXPECT_EQ(p.Name, e.Name);
            EXPECT_EQ(p.ValueKind, e.Kind);
            EXPECT_EQ(p.Minimum, e.Min);
            EXPECT_EQ(p.Maximum, e.Max);
            EXPECT_EQ(p.Default, e.Default);
            EXPECT_EQ(p.Step, e.Step);
        }
        // For modules without outputs, such as the meter, this is the whole output check, since
        // the loop below does not run.
        ASSERT_EQ(size_t(m->OutputCount()), k.Outputs.size());
        for (size_t o = 0; o < k.Outputs.size(); ++o)
            EXPECT_EQ(m->Output(int16_t(o)).Label, k.Outputs[o]);
    }
}

// The settings a new VU meter starts with.
TEST(CatalogueThreeKinds, MeterStartsAsAVerticalBar)
{
    // Stands alone, with no design and no connection, so the values checked are those left by
    // construction.
    TSPVUMeter m;
    EXPECT_EQ(m.Layer, 1);
    EXPECT_TRUE(m.ShowCaption);
    EXPECT_TRUE(m.Slider);
    // Agrees with the size below: 120 high and 24 wide, five times as tall as it is wide.
    EXPECT_FALSE(m.Horizontal);
    EXPECT_EQ(m.ControlHeight, 120);
    EXPECT_EQ(m.ControlWidth, 24);
    EXPECT_EQ(m.Maximum, 1.0f);
    // A whole number is shown without a fraction, so 1.0f becomes "1" and not "1.0".
    EXPECT_EQ(m.MaxText(), "1");
    EXPECT_FALSE(m.MultiVoice);
    EXPECT_FALSE(m.MultiVoiceToggleAllowed);
    EXPECT_FALSE(m.ShowVoiceLamp);
    EXPECT_EQ(m.BoxStyle, 2);
    // The port table has no column for a port's description, so it is checked here.
    EXPECT_EQ(m.Input(0).Description, "VU Input");
    EXPECT_FALSE(m.AttachSource()) << "a new meter has no source";
}

} // namespace

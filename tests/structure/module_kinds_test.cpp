/*
 * Pins down what the module factory builds for a numeric type id, by comparing new modules with
 * literal tables of names, help numbers, port labels, port ranges and starting settings. Each test
 * calls sct::CreateModule itself and reads the public members of the result, casting to a concrete
 * class where a setting belongs to that class. The mixer test goes further: it changes the channel
 * count, calls PropertiesChanged and looks at the ports again. The tests share no modules, only
 * the helper that turns a port list into one string.
 */
#include <string>

#include <gtest/gtest.h>

#include "spmodules/delay_modules.h"
#include "spmodules/env_gen_module.h"
#include "spmodules/envelope_modules.h"
#include "spmodules/fader_module.h"
#include "spmodules/glide_modules.h"
#include "spmodules/math_modules.h"
#include "spmodules/mixer_module.h"
#include "spmodules/oscillator_modules.h"
#include "spmodules/ramp_osc_module.h"
#include "spmodules/signal_mode_modules.h"
#include "spmodules/switch_modules.h"
#include "structure/module_factory.h"

namespace {

// Joins the labels in port order, so a single string comparison checks the number of ports, their
// order and their spelling together. Two ports X and Y give "X,Y"; a module without ports gives an
// empty string, which is how the tables write it.
std::string Labels(const std::vector<TSPIOPort>& Ports)
{
    std::string s;
    // The parentheses in the body matter: + binds tighter than ?:, so without them the first pass
    // would append an empty string instead of the label. The text would then still be empty on the
    // next pass, and every label would be lost.
    for (const auto& p : Ports)
        s += (s.empty() ? "" : ",") + p.Label;
    return s;
}

// Every maths module as the factory makes it from a stored type id.
TEST(ModuleKinds, TheFactoryMakesEachClassWithItsPortsAndTexts)
{
    // One row of expectations for one type id. Rows are filled by position, so a new field belongs
    // after Output, with a default, or each existing row has to change.
    struct Kind {
        int32_t Type;
        const char* Class;
        const char* Name;
        const char* Caption;
        // Compared with the module's HelpContext. Many rows share the value 1090, so this number
        // does not identify a module.
        int32_t Help;
        const char* Inputs;
        const char* Output;
        // Rows that stop after Output get false here. A row ending in true expects both the
        // multi-voice flag and the permission to toggle it.
        bool MultiVoice = false;
    };
    // The rows are in no numeric order, and the loop does not depend on one. Strings are matched
    // exactly, including case: type 142 is "ButterWorthFilter1LP" while type 143 is
    // "ButterworthFilter1HP". Class, name and caption are separate expectations; types 169 and 32
    // share the name and caption "Sub2" but differ in class and help number, and type 134 expects
    // an empty name and caption.
    const Kind kinds[] = {
        {127, "TSPAdd2", "Add2", "Add2", 1186, "X,Y", "O"},
        {169, "TSPSubtract2", "Sub2", "Sub2", 1090, "X,Y", "O"},
        {32, "TSPSubtract", "Sub2", "Sub2", 1087, "X,Y", "O"},
        {27, "TSPMultiply2", "Mul2", "Mul2", 1089, "X,Y", "O"},
        {31, "TSPDivide", "FDiv", "FDiv", 1088, "X,Y", "O"},
        {112, "TSPMin", "Min", "Min", 1090, "X,Y", "O"},
        {113, "TSPMax", "Max", "Max", 1090, "X,Y", "O"},
        {38, "TSPPower", "Power", "X^Y", 1118, "B,E", "O"},
        {131, "TSPLogN", "LogN", "LogN", 1189, "X,N", "O"},
        {120, "TSPFMop", "FMOperator", "", 1090, "X,Y", "O"},
        {162, "TSPFMSineop", "FMSinOperator", "FMSinOperator", 1090, "X,Y", "O"},
        {121, "TSPFMop6ThOrder", "FMOp6thOrder", "FMOp6thOrder", 1090, "X,Y", "O"},
        {148, "TSPSampleAndHold", "SampleAndHold", "SampleAndHold", 1090, "X,Y", "O"},
        {39, "TSPSquareRoot", "SquareRoot", "Sqrt(X)", 1111, "X", "O"},
        {40, "TSPSquare", "Square", "Sqr(X)", 1120, "X", "O"},
        {46, "TSPAbs", "Abs", "Abs(X)", 1126, "X", "O"},
        {49, "TSPSign", "Sign", "Sign(X)", 1117, "X", "O"},
        {97, "TSPInvert", "Invert", "Invert", 1128, "X", "Inv"},
        {41, "TSPFloor", "Floor", "Floor(X)", 1122, "X", "O"},
        {42, "TSPCeil", "Ceil", "Ceil(X)", 1123, "X", "O"},
        {43, "TSPRound", "Round", "round(X)", 1124, "X", "O"},
        {132, "TSPFrac", "Frac", "Frac(X)", 1188, "X", "O"},
        {114, "TSPWrap", "Wrap", "Wrap", 1090, "X", "O"},
        {33, "TSPSine", "Sin", "Sin", 1112, "X", "O"},
        {34, "TSPCosine", "Cosin", "Cos(X)", 1115, "X", "O"},
        {36, "TSPTan", "Tan", "Tan(X)", 1116, "X", "O"},
        {37, "TSPCotan", "Cotan", "Cotan", 1114, "X", "O"},
        {35, "TSPArctan", "ArcTan", "ArcTan", 1119, "X", "O"},
        {44, "TSPArcSine", "ArcSin", "Arcsine(X)", 1125, "X", "O"},
        {45, "TSPArcCos", "ArcCos", "Arccos(X)", 1121, "X", "O"},
        {47, "TSPLog2", "Log2", "Log2", 1113, "X", "O"},
        {48, "TSPLog10", "Log10", "Log10(X)", 1127, "X", "O"},
        {130, "TSPLn", "Ln", "Ln(X)", 1190, "X", "O"},
        {129, "TSPExp", "Exp", "Exp(X)", 1191, "X", "O"},
        {115, "TSPPhase", "Phase", "Phase", 1090, "X", "O"},
        {116, "TSPParabolicSine", "ParabolicSine", "ParabolicSine", 1131, "X", "O"},
        {117, "TSP4ThOrderSine", "Sin4th", "Sin4th", 1090, "X", "O"},
        {118, "TSP6ThOrderSine", "Sin6th", "Sin6th", 1090, "X", "O"},
        {119, "TSP8ThOrderSine", "Sin8th", "Sin8th", 1090, "X", "O"},
        {133, "TSPCycleToRad", "CycleToRad", "CycleToRad", 1090, "X", "O"},
        {134, "TSPDegToRad", "", "", 1090, "X", "O"},
        {135, "TSPGradToRad", "GradToRad", "GradToRad", 1090, "X", "O"},
        {136, "TSPRadToCycle", "RadToCycle", "RadToCycle", 1090, "X", "O"},
        {137, "TSPRadToDeg", "RadToDeg", "RadToDeg", 1090, "X", "O"},
        {138, "TSPRadToGrad", "RadToGrad", "RadToGrad", 1090, "X", "O"},
        {139, "TSPUnDenormalize", "Undenormalize", "Undenormal(X)", 1200, "X", "O"},
        {140, "TSPUnDenormalize2", "", "Undenormal2(X)", 1201, "X", "O"},
        {30, "TSPMultiAdd", "MultiAdd", "+", 1086, "X1,X2", "O"},
        {128, "TSPMultiMultiply", "MultiMultiply", "*", 1187, "X1,X2", "O"},
        {28, "TSPConstant", "Constant", "1", 1108, "", "O"},
        {53, "TSPMultiOscillator", "MultiOsc", "MultiOsc", 1090, "P,A,Wave,Shp,ShpT", "Out", true},
        {98, "TSPMultiOscillator2", "MultiOsc", "MultiOsc", 1095, "P,A,Wave", "Out", true},
        {92, "TSPSineOscillator", "Sine", "Sine", 1094, "P,A", "Out", true},
        {126, "TSPSawOscillator", "Sawtooth", "Sawtooth", 1185, "P,A", "Out", true},
        {163, "TSPTriangleOscillator", "Triangle", "Triangle", 1090, "P,A", "Out", true},
        {125, "TSPParabolaOscillator", "Parabola", "Parabola", 1184, "P,A", "Out", true},
        {108, "TSPNoise2Oscillator", "Noise2", "Noise2", 1093, "P,A", "Out", true},
        {123, "TSPSquarePulseOsc1", "Pulse", "Pulse", 1099, "P,A,PW", "Out", true},
        {124, "TSPTrianglePulseOsc1", "TrianglePW", "TrianglePW", 1100, "P,A,PW", "Out", true},
        {106, "TSPSineFMOscillator1", "SineFM", "SineFM", 1096, "P,Amp,Mod,Sync,Phase", "Out", true},
        {107, "TSPTriangleFMOscillator1", "TriangleFM", "TriangleFM", 1097, "P,Amp,Mod,Sync,Phase", "Out", true},
        {164, "TSPSawFMOscillator1", "SawtoothFM", "SawtoothFM", 1090, "P,Amp,Mod,Sync,Phase", "Out", true},
        {165, "TSPPulseFMOscillator1", "PulseFM", "PulseFM", 1090, "P,Amp,Mod,Sync,Phase,PW", "Out", true},
        {122, "TSPSawAAOscillator", "SawtoothAA", "SawtoothAA", 1098, "P,A", "Out", true},
        {62, "TSPAEnvelope", "Attack Envelope", "A", 1104, "Gate,Attack", "A", true},
        {63, "TSPADEnvelope", "AD Envelope", "AD", 1102, "Gate,Atk,Dcy", "A", true},
        {64, "TSPADREnvelope", "ADR Envelope", "ADR", 1103, "Gate,Atk,Dcy,Rel", "A", true},
        {65, "TSPADSREnvelope", "ADSR Envelope", "ADSR", 1101, "Gate,Atk,Dcy,Sus,Rel", "A", true},
        {74, "TSPDSREnvelope", "DSR Envelope", "DSR", 1105, "Gate,Dcy,Sus,Rel", "A", true},
        {75, "TSPDREnvelope", "DR Envelope", "DR", 1106, "Gate,Dcy,Rel", "A", true},
        {76, "TSPDEnvelope", "Decay Envelope", "D", 1107, "Gate,Dcy", "A", true},
        {166, "TSPDBDREnvelope", "DBDR Envelope", "DBDR", 1090, "G,D,B,D2,R", "A", true},
        {93, "TSPWhiteNoiseOscillator", "WhiteNoise", "WhiteNoise", 1092, "S", "Out", true},
        {95, "TSPIntegerDelay", "Delay", "Delay", 1137, "I,Dly", "O", true},
        {171, "TSPLoopDelay", "LoopDelay", "LoopDelay", 1137, "I,Dly", "O", true},
        {96, "TSPFractionalDelay", "DelayFrac", "DelayFrac", 1143, "I,T", "O", true},
        {172, "TSPFractionalLoopDelay", "LoopDelayFrac", "LoopDelayFrac", 1137, "I,Dly", "O", true},
        {10, "TSPCombFilter", "Comb", "Comb", 1138, "I,T,F", "O", true},
        {72, "TSPCombFilterFrac", "CombFrac", "CombFrac", 1139, "I,T,F", "O", true},
        {159, "TSPCombFilter2", "Comb2", "Comb2", 1274, "I,T,F,Damp", "O", true},
        {161, "TSPCombFilter2Frac", "CombFrac2", "CombFrac2", 1277, "I,T,F,Damp", "O", true},
        {11, "TSPAllPassFilter", "Allpass", "Allpass", 1140, "I,T,F", "O", true},
        {73, "TSPAllPassFilterFrac", "AllpassFrac", "AllpassFrac", 1141, "I,T,F", "O", true},
        {158, "TSPAllPassFilter2", "Allpass2", "Allpass2", 1275, "I,T,F", "O", true},
        {160, "TSPAllPassFilter2Frac", "AllpassFrac2", "AllpassFrac2", 1276, "I,T,F", "O", true},
        {101, "TSPWaveGuideDelay", "Waveguide", "Waveguide", 1144, "I,Dly,Fbk,P", "O", true},
        {103, "TSPWaveGuideDelayFM1", "FMWaveguide", "FMWaveguide", 1145, "I,Dly,Fbk,P,Mod", "O", true},
        {102, "TSPWaveGuideDelay2", "Waveguide2", "Waveguide2", 1146, "I,Dly,Fbk,P,N/A,R<P", "O", true},
        {104, "TSPWaveGuideDelayFM2", "FMWaveguide2", "FMWaveguide2", 1147, "I,Dly,Fbk,Pitch,Mod,R>P", "O", true},
        {12, "TSPSchroederReverb", "SchroederReverb", "SchroederReverb", 1142,
         "In,Delay1,Feedback1,Delay2,Feedback2,Delay3,Feedback3,Delay4,Feedback4,Delay5,Feedback5,Delay6,Feedback6",
         "O", true},
        {13, "TSPMultiFilter", "MultiFilter", "MultiFilter", 1090, "In,Type,FC,Q,B", "Out", true},
        {77, "TSPSmoother", "EventSmoother", "Smoother", 1090, "In,Time", "O", true},
        {78, "TSPSlide", "Slider", "Slider", 1161, "Gate,Time,Start,End", "O", true},
        {99, "TSPCrossfade", "Cross Fader", "XFade", 1159, "Amt,X,Y", "Out"},
        {91, "TSPSetDelayOne", "Set DelayOne", "Dly1Smp", 1148, "In", "Out"},
        {167, "TSPSampleSignal", "SampleSignal", "SmpSig", 1090, "I", "O"},
        {168, "TSPBufferSignal", "BufferSignal", "BufSig", 1090, "I", "O"},
        {100, "TSPMixer", "Audio Mixer", "Mixer", 1160, "In1,Amt1,In2,Amt2", "Out"},
        {173, "TSPEnvGen", "Envelope", "Envelope", 1314, "G,Spd,AClk,A0,B0,T0,A1,B1,T1,AR0,BR0,TR0", "O", true},
        {174, "TSPRampOsc", "Ramp", "Ramp", 1313, "F,FM,Sync,SyncT,Phase,A0,B0,T0", "O", true},
        {26, "TSPFader", "Fader Control", "Fader", 1165, "", "Out"},
        {29, "TSPSwitch", "Switch Control", "Switch", 1164, "On,Off", "O"},
        {89, "TSPMultiSwitch", "Multi-Switch", "MSwitch", 1162, "On,Off", "Out"},
        {79, "TSPPitchToFrequency", "PitchToFreq", "PitchToFreq", 1149, "Pitch", "Out", true},
        {80, "TSPFrequencyToPitch", "FreqToPitch", "FreqToPitch", 1150, "Frq", "Out", true},
        {81, "TSPClipper", "Clipper", "Clip", 1151, "In,MIN,MAX", "Out", true},
        {82, "TSPQuantize", "Quantizer", "Quantize", 1152, "In,Resolution", "Out", true},
        {84, "TSPRelay1", "Relay1", "Relay1", 1153, "Gate,In", "Out", true},
        {85, "TSPRelay2", "Relay2", "Relay2", 1154, "Gate,In1,In2", "Out", true},
        {87, "TSPDiatonicTune1", "Diatonic Tune", "Tune", 1156, "In,Tune,KeySig,Diatonic,Fine", "Out", true},
        {90, "TSPMultiRelay", "Relay", "Relay", 1155, "I,T,On1,Off1", "Out1", true},
        {94, "TSPSyncRelay", "Sync Relay", "SyncRelay", 1157, "I,T,On1,Off1", "Out1", true},
        {109, "TSPLPFilter1", "24DBLPFilter", "24DBLP1", 1203, "In,FC,Q", "Out"},
        {110, "TSPHPFilter1", "24DBHPFilter", "24DBHP1", 1202, "In,FC,Q", "Out"},
        {111, "TSPBPFilter1", "24DB_BPFilter", "24DB_BP1", 1204, "In,FC,B", "Out"},
        {142, "TSPButterworthFilter1LP", "ButterWorthFilter1LP", "ButterworthLP1", 1090, "In,FC,Q", "Out"},
        {143, "TSPButterworthFilter1HP", "ButterworthFilter1HP", "ButterworthHP1", 1090, "In,FC,Q", "Out"},
        {144, "TSPButterworthFilter2LP", "ButterWorthFilter2LP", "BWLP2", 1090, "In,FC", "Out"},
        {145, "TSPButterworthFilter2HP", "ButterWorthFilter2HP", "BWHP2", 1090, "In,FC", "Out"},
        {146, "TSPButterworthFilter2BP", "ButterWorthFilter2BP", "BWBP2", 1090, "In,FC,B", "Out"},
        {147, "TSPButterworthFilter2BR", "ButterWorthFilter2BR", "BWBR2", 1090, "In,FC,B", "Out"},
        {151, "TSPOnePoleFilter1LP", "OnePoleFilterLP", "1PoleLP", 1090, "In,FC", "Out"},
        {152, "TSPOnePoleFilter1HP", "OnePoleFilterHP", "1PoleHP", 1090, "In,FC", "Out"},
        {153, "TSPOnePoleFilter1LP4", "OnePoleFilterLP4", "1PoleLP(4Stage)", 1090, "In,FC", "Out"},
        {154, "TSPOnePoleFilter1BP", "OnePoleFilterBP", "1PoleBP", 1090, "In,FC,B", "Out"},
        {155, "TSPOnePoleFilter1BR", "OnePoleFilterBR", "1PoleBR", 1090, "In,FC,B", "Out"},
        {150, "TSP3BandEQ", "3BandEQ", "3BandEQ", 1209, "In,Frq,Q,Low,Mid,High", "Out"},
        {86, "TSPMultiShaper1", "MultiShaper", "MultiShaper", 1158, "In,Shape,Type", "Out"},
        {88, "TSPDistortion1", "Distortion", "Distort", 1090, "In,PosThresh,NegThresh,PosClamp,NegClamp,Gain", "O"},
        {156, "TSPReedTable", "Reed", "Reed", 1090, "In,Size,Stiff", "Out"},
        {157, "TSPJetTable", "Jet", "Jet", 1090, "In,Saturate", "Out"},
        {149, "TSPVUMeter", "VUMeter", "VU", 1, "In", ""},
        {50, "TSPLabel", "Label", "Label", 1163, "", ""},
        {51, "TSPOutline", "Outline Control", "Outline", 1090, "", ""},
        {52, "TSPShape", "Shape Control", "Shape", 1090, "", ""},
        {141, "TSPPicture", "Picture", "Picture", 1206, "", ""},
    };
    // The trace adds the type id to each failure inside the loop, which is the only way to tell
    // which row a message such as a wrong caption came from.
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.Type);
        // The class name is looked up from the id alone, before a module exists. EXPECT_STREQ
        // compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(sct::ModuleClassName(k.Type), k.Class);
        std::string error;
        auto m = sct::CreateModule(k.Type, error);
        // This has to be an ASSERT because the lines below dereference the module. A failure
        // leaves the whole test, so later rows and the sections after the loop do not run; the
        // other mismatches are EXPECTs and let the loop go on.
        ASSERT_TRUE(m) << error;
        EXPECT_EQ(m->ModuleType, k.Type);
        EXPECT_EQ(m->Name, k.Name);
        EXPECT_EQ(m->Caption, k.Caption);
        EXPECT_EQ(m->HelpContext, k.Help);
        EXPECT_EQ(Labels(m->Inputs), k.Inputs);
        EXPECT_EQ(Labels(m->Outputs), k.Output);
        EXPECT_EQ(m->MultiVoice, k.MultiVoice);
        // The same column is used twice on purpose: a module that starts multi-voice may be
        // toggled, and one that starts single-voice may not.
        EXPECT_EQ(m->MultiVoiceToggleAllowed, k.MultiVoice);
    }
    // From here on modules are dereferenced without a null check. That relies on the loop above:
    // each id used below also has a row in the table, and the test has already ended if one of
    // them could not be created. Give a new id its row first.
    std::string error;
    auto add = sct::CreateModule(30, error);
    // The static_cast does no check at run time, so the id and the class must be kept in step by
    // hand. The count of 2 agrees with the labels "X1,X2" in the row for type 30.
    EXPECT_EQ(static_cast<TSPMultiOp&>(*add).InputCount, 2);
    auto c = sct::CreateModule(28, error);
    EXPECT_EQ(static_cast<TSPConstant&>(*c).Value, 1.0f);
    // The number and its text are separate members, so both are checked: 1.0f has to come with
    // "1", not "1.0".
    EXPECT_EQ(static_cast<TSPConstant&>(*c).ValueText, "1");
    EXPECT_FALSE(c->OwnsEngines);
    EXPECT_FALSE(c->ShowVoiceLamp);
    auto div = sct::CreateModule(31, error);
    // Input 0 is the port labelled X in the table, and it is the one described as the denominator.
    // The check ties that text to the position, not just to the module.
    EXPECT_EQ(div->Input(0).Description, "Denominator");
    EXPECT_EQ(div->Output(0).Description, "Quotient");
    auto sq = sct::CreateModule(40, error);
    // A port carries three separate texts. For this output the label is "O", the name is "Square
    // Of X" and the description is "X*X"; the table above covers only the label.
    EXPECT_EQ(sq->Output(0).Name, "Square Of X");
    EXPECT_EQ(sq->Output(0).Description, "X*X");
    auto noise = sct::CreateModule(93, error);
    auto& n = static_cast<TSPWhiteNoiseOscillator&>(*noise);
    EXPECT_EQ(n.RandomSeed, 1);
    EXPECT_EQ(n.NoiseAverage, 1);
    EXPECT_EQ(n.PureRandom, 1);
    auto aa = sct::CreateModule(122, error);
    auto& a = static_cast<TSPSawAAOscillator&>(*aa);
    // The f suffix is needed for exact equality: 0.0001 as a double is not the same value as the
    // nearest float. 0.5 is exact in both types.
    EXPECT_EQ(a.IntegratorCutoff, 0.0001f);
    EXPECT_EQ(a.NyquistAttenuation, 0.5f);
    EXPECT_EQ(a.IntegratorCutoffText, "0.0001");
    EXPECT_EQ(a.NyquistAttenuationText, "0.5");
    auto pulse = sct::CreateModule(123, error);
    // Port indexes count from zero along the label list. Type 123 has "P,A,PW", so input 2 is PW
    // and input 0 is P.
    EXPECT_EQ(pulse->Input(2).Default, 0.5f);
    EXPECT_EQ(pulse->Input(0).ValueKind, 25);
    auto fm = sct::CreateModule(106, error);
    // With the labels "P,Amp,Mod,Sync,Phase", input 2 is Mod and input 3 is Sync.
    EXPECT_EQ(fm->Input(2).Default, 0.01f);
    EXPECT_EQ(fm->Input(3).Minimum, -128.0f);
    // Expected range, default and step of one input, picked by type id and zero-based position.
    // Only a selection of ports is covered, and a type may appear in several rows.
    struct PortCase {
        int32_t Type;
        int16_t Input;
        float Min;
        float Max;
        float Default;
        float Step;
    };
    // Ports with the same label need not share settings: input 0 is Gate on types 65, 63 and 64,
    // yet the steps are 1, 0.01 and 0.1, and type 64 ranges from -32 to 32. Type 12 has the
    // longest label list, thirteen inputs, so its index 9 is Delay5 and index 12 is Feedback6.
    const PortCase ports[] = {{65, 0, 0.0f, 1.0f, 0.0f, 1.0f},        {63, 0, 0.0f, 1.0f, 0.0f, 0.01f},
                              {64, 0, -32.0f, 32.0f, 0.0f, 0.1f},     {65, 1, 0.0f, 1024.0f, 127.0f, 0.1f},
                              {63, 1, 0.0f, 1024.0f, 64.0f, 0.1f},    {64, 2, 0.0f, 1024.0f, 128.0f, 0.1f},
                              {64, 3, 0.0f, 1024.0f, 255.0f, 0.1f},   {65, 3, 0.0f, 1.0f, 1.0f, 0.0001f},
                              {166, 2, 0.0f, 1.0f, 0.5f, 0.001f},     {166, 3, 0.0f, 1024.0f, 127.0f, 0.1f},
                              {95, 1, 1.0f, 1024.0f, 512.0f, 1.0f},   {10, 2, 0.0f, 1.0f, 0.75f, 0.01f},
                              {159, 3, 0.0f, 1.0f, 0.75f, 0.01f},     {101, 0, -128.0f, 127.0f, 0.0f, 0.5f},
                              {101, 1, 1.0f, 2048.0f, 128.0f, 1.0f},  {101, 2, -1.0f, 1.0f, 0.75f, 0.01f},
                              {101, 3, -128.0f, 127.0f, 48.0f, 1.0f}, {103, 4, -128.0f, 127.0f, 0.0f, 0.2f},
                              {102, 5, 0.0f, 1.0f, 0.75f, 0.01f},     {12, 1, 1.0f, 1024.0f, 12.0f, 1.0f},
                              {12, 12, 0.0f, 0.9999f, 0.26f, 0.01f},  {12, 9, 1.0f, 1024.0f, 89.0f, 1.0f},
                              {13, 0, -255.0f, 255.0f, 0.0f, 1.0f},   {13, 1, 0.0f, 50.0f, 0.0f, 1.0f},
                              {13, 2, 0.0f, 22000.0f, 4000.0f, 1.0f}, {13, 4, 0.0f, 1.0f, 0.5f, 0.01f},
                              {77, 0, -255.0f, 255.0f, 0.0f, 1.0f},   {77, 1, 1.0f, 1024.0f, 50.0f, 0.1f},
                              {78, 0, 0.0f, 1.0f, 0.0f, 1.0f},        {78, 3, 0.0f, 1024.0f, 127.0f, 0.1f}};
    // There is no scoped trace here, so each check appends type and input itself; a failure on the
    // fifth delay of type 12 ends in "12/9". The port is a reference into the module, which lives
    // until the end of the pass.
    for (const PortCase& p : ports) {
        auto m = sct::CreateModule(p.Type, error);
        const TSPIOPort& in = m->Input(p.Input);
        EXPECT_EQ(in.Minimum, p.Min) << p.Type << "/" << p.Input;
        EXPECT_EQ(in.Maximum, p.Max) << p.Type << "/" << p.Input;
        EXPECT_EQ(in.Default, p.Default) << p.Type << "/" << p.Input;
        EXPECT_EQ(in.Step, p.Step) << p.Type << "/" << p.Input;
    }
    auto multi = sct::CreateModule(53, error);
    EXPECT_EQ(multi->Input(2).Description, "Oscillator Waveform Type - Valid range is 0..127");
    EXPECT_EQ(multi->Input(2).ValueKind, 12);
    // This is half the distance between the two numbers, about 0.49999, and not their midpoint,
    // which would be 0.5. Keeping the expression in float arithmetic avoids a last-digit mismatch
    // that a hand-rounded literal could bring.
    EXPECT_EQ(multi->Input(3).Default, (0.99999f - 0.00001f) / 2.0f);
    EXPECT_EQ(multi->Input(4).ValueKind, 38);
    auto multi2 = sct::CreateModule(98, error);
    EXPECT_EQ(multi2->Input(2).Name, "Waveform");
    EXPECT_EQ(multi2->Output(0).Name, "Oscillator Out");
    // Expected value kind and texts of one input. Kind is compared with the port's ValueKind, not
    // with the module type.
    struct KindCase {
        int32_t Type;
        int16_t Input;
        int16_t Kind;
        const char* Name;
        const char* Description;
    };
    // Name is independent of the label checked earlier. Input 1 of type 95 is labelled "Dly" but
    // has an empty name, input 3 of type 104 is labelled "Pitch" but named "P", and input 5 of
    // type 102 is labelled "R<P" but named "Probability".
    const KindCase texts[] = {
        {95, 1, 40, "", "Delay of signal in milliseconds"},
        {10, 2, 8, "", "Feedback"},
        {104, 3, 29, "P", "Pitch of the waveguide delay"},
        {102, 5, 8, "Probability", "Probability that delay position gets filtered"},
        {12, 3, 40, "", "Delay of signal for comb2 in milliseconds"},
        {13, 1, 39, "Filter Type", "Valid range is 0 thru 50"},
    };
    // Failure messages give only the type id. That is enough while each type has a single row in
    // this table; a second row for the same type would need the input index added as well.
    for (const KindCase& k : texts) {
        auto m = sct::CreateModule(k.Type, error);
        const TSPIOPort& in = m->Input(k.Input);
        EXPECT_EQ(in.ValueKind, k.Kind) << k.Type;
        EXPECT_EQ(in.Name, k.Name) << k.Type;
        EXPECT_EQ(in.Description, k.Description) << k.Type;
    }
    // Every id listed here must belong to a class derived from TSPDelay, because the cast below is
    // unchecked and a wrong id would read unrelated memory. Type 12 is left out and has its
    // MaxDelay read through its own class after the loop.
    for (int32_t type : {95, 171, 96, 172, 10, 72, 159, 161, 11, 73, 158, 160, 101, 103, 102, 104}) {
        auto m = sct::CreateModule(type, error);
        auto& d = static_cast<TSPDelay&>(*m);
        EXPECT_EQ(d.MaxDelay, 2048) << type;
        EXPECT_EQ(d.TimeUnit, 0) << type;
        EXPECT_EQ(d.Interpolate, 0) << type;
        EXPECT_EQ(d.Loop, 0) << type;
    }
    auto reverb = sct::CreateModule(12, error);
    EXPECT_EQ(static_cast<TSPSchroederReverb&>(*reverb).MaxDelay, 2048);
    EXPECT_EQ(reverb->Description, "Four comb filters in parallel onto two allpass filters in series");
    auto fm2 = sct::CreateModule(104, error);
    // The two literals join into one string, which must match character for character, including
    // the spaces before the full stops, the line breaks and the spelling as it stands.
    EXPECT_EQ(fm2->Description, "A delay for waveguides with adjustable pitch . \r\nThe length is useful for creating "
                                "differnet tones . \r\nUse the modulation input to modulate the offset position .");
    auto ad = sct::CreateModule(63, error);
    EXPECT_EQ(ad->Output(0).Description, "Level for the envelope . Between 0.0 and 1.0");
    // The setting is read through the envelope base class, so the check does not depend on the
    // concrete class of type 63.
    EXPECT_EQ(static_cast<TSPEnvelope&>(*ad).Logarithmic, 0);
}

// A mixer that grows keeps its connections by position and appends pairs with the later
// texts; one below two channels gives two.
TEST(ModuleKinds, MixerChannelsKeepConnectionsByPosition)
{
    std::string error;
    auto mixer = sct::CreateModule(100, error);
    auto source = sct::CreateModule(28, error);
    // Input 3 is the last of the four starting ports, Amt2 in "In1,Amt1,In2,Amt2". A connection
    // there shows whether the existing ports survive when the list grows behind them and is later
    // cut back to just that length.
    ASSERT_TRUE(mixer->ConnectInput(3, 0, source.get()));
    auto& m = static_cast<TSPMixer&>(*mixer);
    m.Channels = 4;
    // PropertiesChanged follows each write to Channels, and the ports are read only after it.
    m.PropertiesChanged();
    // Four channels of two ports each make eight. This is an ASSERT because the checks below index
    // up to input 7.
    ASSERT_EQ(m.InputCount(), 8);
    EXPECT_EQ(m.Input(3).Connections.size(), 1u);
    // A port that was there from the start keeps its own text, "Level", while the appended amount
    // port at input 7 is named "Amount4".
    EXPECT_EQ(m.Input(3).Name, "Level");
    // Channel n has its signal at index 2(n-1) and its amount right after it. Channel 3 therefore
    // starts at input 4, the first appended port, and the amount of channel 4 is input 7, the last
    // one.
    EXPECT_EQ(m.Input(4).Label, "In3");
    EXPECT_EQ(m.Input(4).Name, "Input3");
    EXPECT_EQ(m.Input(4).Step, 0.1f);
    EXPECT_EQ(m.Input(7).Label, "Amt4");
    EXPECT_EQ(m.Input(7).Name, "Amount4");
    EXPECT_EQ(m.Input(7).ValueKind, 27);
    EXPECT_EQ(m.Input(7).Maximum, 2.0f);
    EXPECT_EQ(m.Input(7).Default, 0.75f);
    EXPECT_EQ(m.Input(7).Description, "Amount of input signal to mix");
    // One channel is below the minimum. The call is expected to write 2 back into Channels, not
    // merely to build two pairs, so the stored setting and the port count agree. Inputs 4 to 7 go,
    // and input 3 stays with its connection.
    m.Channels = 1;
    m.PropertiesChanged();
    EXPECT_EQ(m.Channels, 2);
    EXPECT_EQ(m.InputCount(), 4);
    EXPECT_EQ(m.Input(3).Connections.size(), 1u);
}

// The panel controls' settings as the factory makes them.
TEST(ModuleKinds, PanelControlsStartWithTheirDefaults)
{
    // Holds only the settings that differ between the three controls; those they have in common
    // are written as literals in the loop. The limits and the step are texts, so "0.001" is
    // matched as spelled and not as a number.
    struct Control {
        int32_t Type;
        const char *Min, *Max, *Step;
        int32_t DataType;
        uint8_t MidiType;
        int32_t MidiNumber;
        bool Engines;
    };
    // MidiNumber starts at 0 for type 26 but at -1 for types 29 and 89, and only type 89 is
    // expected to have engines.
    const Control controls[] = {
        {26, "0", "1", "0.001", 0, 0, 0, false},
        {29, "0", "2", "0.01", 4, 21, -1, false},
        {89, "0", "2", "1", 4, 20, -1, true},
    };
    for (const Control& c : controls) {
        SCOPED_TRACE(c.Type);
        std::string error;
        auto m = sct::CreateModule(c.Type, error);
        // Stops before the dereference on the next line if the factory returns nothing; the error
        // text it filled in becomes the failure message.
        ASSERT_TRUE(m) << error;
        auto& g = static_cast<TSPGuiControl&>(*m);
        EXPECT_TRUE(g.IsPanelControl());
        EXPECT_EQ(g.MinText(), c.Min);
        EXPECT_EQ(g.MaxText(), c.Max);
        EXPECT_EQ(g.StepText(), c.Step);
        EXPECT_EQ(g.DataType, c.DataType);
        EXPECT_EQ(g.MidiType, c.MidiType);
        EXPECT_EQ(g.MidiNumber, c.MidiNumber);
        EXPECT_EQ(g.HasEngines, c.Engines);
        EXPECT_TRUE(g.InPresets);
        EXPECT_EQ(g.Layer, 2);
        EXPECT_TRUE(g.ShowCaption);
        EXPECT_TRUE(g.ShowValue);
        EXPECT_FALSE(g.Slider);
        EXPECT_FALSE(g.Horizontal);
        EXPECT_EQ(g.ControlWidth, 32);
        EXPECT_EQ(g.ControlHeight, 32);
        // Vector equality covers length and content, so a control must start with exactly one
        // value, 0. An expected list with two or more values would need parentheses around it,
        // since the macro splits its arguments at commas inside braces.
        EXPECT_EQ(g.Values(), std::vector<float>{0.0f});
    }
    std::string error;
    auto sw = sct::CreateModule(29, error);
    // The name differs from the label here too: the first port of type 29 is labelled "On" but
    // named "In". Both modules made after the loop rely on its ASSERT having passed for their ids.
    EXPECT_EQ(sw->Input(0).Name, "In");
    EXPECT_EQ(sw->Output(0).Name, "Output");
    EXPECT_EQ(static_cast<TSPSwitchBase&>(*sw).FastUpdate, 0);
    auto fader = sct::CreateModule(26, error);
    EXPECT_EQ(fader->Output(0).Description, "Controller out");
}

} // namespace

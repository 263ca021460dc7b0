/*
 * Turns a module type id into a class name or a new module object by way of two constant tables.
 * kTypes is dense, so a name is found by direct indexing, while kBuilt is an unordered list that
 * pairs ids with functions constructing the class. CreateModule first asks ModuleClassName whether
 * the id has a name, then searches kBuilt, with a separate message for failure at each step. A new
 * type needs a row in both tables, and a higher kMaxModuleType when its id lies past the end.
 */
#include "structure/module_factory.h"

#include <array>

#include "spmodules/channel_modules.h"
#include "spmodules/decoration_modules.h"
#include "spmodules/delay_modules.h"
#include "spmodules/env_gen_module.h"
#include "spmodules/envelope_modules.h"
#include "spmodules/fader_module.h"
#include "spmodules/filter_modules.h"
#include "spmodules/glide_modules.h"
#include "spmodules/math_modules.h"
#include "spmodules/midi_sources.h"
#include "spmodules/mixer_module.h"
#include "spmodules/multi_relay_module.h"
#include "spmodules/one_sample_delay.h"
#include "spmodules/pitch_relay_modules.h"
#include "spmodules/switch_modules.h"
#include "spmodules/oscillator_modules.h"
#include "spmodules/ramp_osc_module.h"
#include "spmodules/shaper_modules.h"
#include "spmodules/signal_mode_modules.h"
#include "spmodules/voice_modules.h"
#include "spmodules/vu_meter_module.h"
#include "structure/custom_processor.h"

namespace {

// One row of the name table. Id repeats the row's own position so that the check below the table
// can compare the two; the lookup itself goes by position and doesn't read it.
struct TypeRow {
    int32_t Id;
    // Null marks an id that is in range but names no class, such as 5 or 71; its row still has to
    // be there to keep the later rows at their index.
    const char* ClassName;
};

// Indexed by type id; the ids and their classes are fixed by stored designs.
constexpr std::array<TypeRow, sct::kMaxModuleType + 1> kTypes{{
    {0, nullptr},
    {1, "TOutPutChannelSum"},
    {2, "TInputChannelSum"},
    {3, "TSPCustomOutput"},
    {4, "TSPCustomInput"},
    {5, nullptr},
    {6, nullptr},
    {7, nullptr},
    {8, nullptr},
    {9, nullptr},
    {10, "TSPCombFilter"},
    {11, "TSPAllPassFilter"},
    {12, "TSPSchroederReverb"},
    {13, "TSPMultiFilter"},
    {14, nullptr},
    {15, nullptr},
    {16, nullptr},
    {17, nullptr},
    {18, nullptr},
    {19, nullptr},
    {20, nullptr},
    {21, nullptr},
    {22, nullptr},
    {23, nullptr},
    {24, nullptr},
    {25, "TCustomSignalProcessor"},
    {26, "TSPFader"},
    {27, "TSPMultiply2"},
    {28, "TSPConstant"},
    {29, "TSPSwitch"},
    {30, "TSPMultiAdd"},
    {31, "TSPDivide"},
    {32, "TSPSubtract"},
    {33, "TSPSine"},
    {34, "TSPCosine"},
    {35, "TSPArctan"},
    {36, "TSPTan"},
    {37, "TSPCotan"},
    {38, "TSPPower"},
    {39, "TSPSquareRoot"},
    {40, "TSPSquare"},
    {41, "TSPFloor"},
    {42, "TSPCeil"},
    {43, "TSPRound"},
    {44, "TSPArcSine"},
    {45, "TSPArcCos"},
    {46, "TSPAbs"},
    {47, "TSPLog2"},
    {48, "TSPLog10"},
    {49, "TSPSign"},
    {50, "TSPLabel"},
    {51, "TSPOutline"},
    {52, "TSPShape"},
    {53, "TSPMultiOscillator"},
    {54, "TSPGate"},
    {55, "TSPNoteVelocity"},
    {56, "TSPPitchBend"},
    {57, "TSPMidiController"},
    {58, "TSPNotePitch"},
    {59, "TSPMidiRPN"},
    {60, "TSPMidiNRPN"},
    {61, "TSPVoiceCombiner"},
    {62, "TSPAEnvelope"},
    {63, "TSPADEnvelope"},
    {64, "TSPADREnvelope"},
    {65, "TSPADSREnvelope"},
    {66, "TSPTickLength"},
    {67, "TSPBeatsPerMeasure"},
    {68, "TSPBeatValue"},
    {69, "TSPSampleRate"},
    {70, "TSPTempo"},
    {71, nullptr},
    {72, "TSPCombFilterFrac"},
    {73, "TSPAllPassFilterFrac"},
    {74, "TSPDSREnvelope"},
    {75, "TSPDREnvelope"},
    {76, "TSPDEnvelope"},
    {77, "TSPSmoother"},
    {78, "TSPSlide"},
    {79, "TSPPitchToFrequency"},
    {80, "TSPFrequencyToPitch"},
    {81, "TSPClipper"},
    {82, "TSPQuantize"},
    {83, nullptr},
    {84, "TSPRelay1"},
    {85, "TSPRelay2"},
    {86, "TSPMultiShaper1"},
    {87, "TSPDiatonicTune1"},
    {88, "TSPDistortion1"},
    {89, "TSPMultiSwitch"},
    {90, "TSPMultiRelay"},
    {91, "TSPSetDelayOne"},
    {92, "TSPSineOscillator"},
    {93, "TSPWhiteNoiseOscillator"},
    {94, "TSPSyncRelay"},
    {95, "TSPIntegerDelay"},
    {96, "TSPFractionalDelay"},
    {97, "TSPInvert"},
    {98, "TSPMultiOscillator2"},
    {99, "TSPCrossfade"},
    {100, "TSPMixer"},
    {101, "TSPWaveGuideDelay"},
    {102, "TSPWaveGuideDelay2"},
    {103, "TSPWaveGuideDelayFM1"},
    {104, "TSPWaveGuideDelayFM2"},
    {105, "TSPVoiceReduction"},
    {106, "TSPSineFMOscillator1"},
    {107, "TSPTriangleFMOscillator1"},
    {108, "TSPNoise2Oscillator"},
    {109, "TSPLPFilter1"},
    {110, "TSPHPFilter1"},
    {111, "TSPBPFilter1"},
    {112, "TSPMin"},
    {113, "TSPMax"},
    {114, "TSPWrap"},
    {115, "TSPPhase"},
    {116, "TSPParabolicSine"},
    {117, "TSP4ThOrderSine"},
    {118, "TSP6ThOrderSine"},
    {119, "TSP8ThOrderSine"},
    {120, "TSPFMop"},
    {121, "TSPFMop6ThOrder"},
    {122, "TSPSawAAOscillator"},
    {123, "TSPSquarePulseOsc1"},
    {124, "TSPTrianglePulseOsc1"},
    {125, "TSPParabolaOscillator"},
    {126, "TSPSawOscillator"},
    {127, "TSPAdd2"},
    {128, "TSPMultiMultiply"},
    {129, "TSPExp"},
    {130, "TSPLn"},
    {131, "TSPLogN"},
    {132, "TSPFrac"},
    {133, "TSPCycleToRad"},
    {134, "TSPDegToRad"},
    {135, "TSPGradToRad"},
    {136, "TSPRadToCycle"},
    {137, "TSPRadToDeg"},
    {138, "TSPRadToGrad"},
    {139, "TSPUnDenormalize"},
    {140, "TSPUnDenormalize2"},
    {141, "TSPPicture"},
    {142, "TSPButterworthFilter1LP"},
    {143, "TSPButterworthFilter1HP"},
    {144, "TSPButterworthFilter2LP"},
    {145, "TSPButterworthFilter2HP"},
    {146, "TSPButterworthFilter2BP"},
    {147, "TSPButterworthFilter2BR"},
    {148, "TSPSampleAndHold"},
    {149, "TSPVUMeter"},
    {150, "TSP3BandEQ"},
    {151, "TSPOnePoleFilter1LP"},
    {152, "TSPOnePoleFilter1HP"},
    {153, "TSPOnePoleFilter1LP4"},
    {154, "TSPOnePoleFilter1BP"},
    {155, "TSPOnePoleFilter1BR"},
    {156, "TSPReedTable"},
    {157, "TSPJetTable"},
    {158, "TSPAllPassFilter2"},
    {159, "TSPCombFilter2"},
    {160, "TSPAllPassFilter2Frac"},
    {161, "TSPCombFilter2Frac"},
    {162, "TSPFMSineop"},
    {163, "TSPTriangleOscillator"},
    {164, "TSPSawFMOscillator1"},
    {165, "TSPPulseFMOscillator1"},
    {166, "TSPDBDREnvelope"},
    {167, "TSPSampleSignal"},
    {168, "TSPBufferSignal"},
    {169, "TSPSubtract2"},
    {170, "TSPOneSampleDelay"},
    {171, "TSPLoopDelay"},
    {172, "TSPFractionalLoopDelay"},
    {173, "TSPEnvGen"},
    {174, "TSPRampOsc"},
}};

// Stops the build when a row is missing, doubled or out of order. Were row 5 left out, index 5
// would hold the row with id 6 and every later class name would be off by one. Only ids are
// checked, not whether the class name beside an id is the right one.
static_assert([] {
    // size() is the declared kMaxModuleType + 1, here 175, and not the number of rows written.
    // Rows left off the end are filled with Id 0 and so fail the comparison too, for example when
    // kMaxModuleType is raised to 175 without a new row.
    for (size_t i = 0; i < kTypes.size(); ++i)
        if (kTypes[i].Id != int32_t(i)) return false;
    return true;
}());

using Maker = std::unique_ptr<TSPBAse> (*)();

// Gives each module class a function of the one type Maker, whose address can stand in a constant
// table. The class must derive publicly from TSPBAse and be constructible without arguments, or
// the row that names it won't compile. A failed allocation leaves as an exception, not as a null
// pointer.
template <class T> std::unique_ptr<TSPBAse> Make() { return std::make_unique<T>(); }

// One row of the construction table, found by its Id and not by its place, so rows may stand in
// any order. The first row with a matching id wins; a second one for the same id would not be
// reached.
struct BuiltRow {
    int32_t Id;
    // Each call returns a fresh object. Nothing compares the class made here with the name kTypes
    // has for the id: 32 makes a TSPSubtract here and row 32 of kTypes says TSPSubtract, an
    // agreement the two rows must keep by hand.
    Maker Create;
};

// The classes this build holds; each module family adds its rows here.
constexpr BuiltRow kBuilt[] = {
    {kOutputChannelType, &Make<TOutPutChannelSum>},
    {kInputChannelType, &Make<TInputChannelSum>},
    {kOneSampleDelayType, &Make<TSPOneSampleDelay>},
    {kGateType, &Make<TSPGate>},
    {kNoteVelocityType, &Make<TSPNoteVelocity>},
    {kPitchBendType, &Make<TSPPitchBend>},
    {kMidiControllerType, &Make<TSPMidiController>},
    {kNotePitchType, &Make<TSPNotePitch>},
    {kMidiRPNType, &Make<TSPMidiRPN>},
    {kMidiNRPNType, &Make<TSPMidiNRPN>},
    {kTickLengthType, &Make<TSPTickLength>},
    {kBeatsPerMeasureType, &Make<TSPBeatsPerMeasure>},
    {kBeatValueType, &Make<TSPBeatValue>},
    {kSampleRateType, &Make<TSPSampleRate>},
    {kTempoType, &Make<TSPTempo>},
    {kVoiceCombinerType, &Make<TSPVoiceCombiner>},
    {kVoiceReductionType, &Make<TSPVoiceReduction>},
    {127, &Make<TSPAdd2>},
    {169, &Make<TSPSubtract2>},
    {32, &Make<TSPSubtract>},
    {27, &Make<TSPMultiply2>},
    {31, &Make<TSPDivide>},
    {112, &Make<TSPMin>},
    {113, &Make<TSPMax>},
    {38, &Make<TSPPower>},
    {131, &Make<TSPLogN>},
    {120, &Make<TSPFMop>},
    {162, &Make<TSPFMSineop>},
    {121, &Make<TSPFMop6ThOrder>},
    {148, &Make<TSPSampleAndHold>},
    {39, &Make<TSPSquareRoot>},
    {40, &Make<TSPSquare>},
    {46, &Make<TSPAbs>},
    {49, &Make<TSPSign>},
    {97, &Make<TSPInvert>},
    {41, &Make<TSPFloor>},
    {42, &Make<TSPCeil>},
    {43, &Make<TSPRound>},
    {132, &Make<TSPFrac>},
    {114, &Make<TSPWrap>},
    {33, &Make<TSPSine>},
    {34, &Make<TSPCosine>},
    {36, &Make<TSPTan>},
    {37, &Make<TSPCotan>},
    {35, &Make<TSPArctan>},
    {44, &Make<TSPArcSine>},
    {45, &Make<TSPArcCos>},
    {47, &Make<TSPLog2>},
    {48, &Make<TSPLog10>},
    {130, &Make<TSPLn>},
    {129, &Make<TSPExp>},
    {115, &Make<TSPPhase>},
    {116, &Make<TSPParabolicSine>},
    {117, &Make<TSP4ThOrderSine>},
    {118, &Make<TSP6ThOrderSine>},
    {119, &Make<TSP8ThOrderSine>},
    {133, &Make<TSPCycleToRad>},
    {134, &Make<TSPDegToRad>},
    {135, &Make<TSPGradToRad>},
    {136, &Make<TSPRadToCycle>},
    {137, &Make<TSPRadToDeg>},
    {138, &Make<TSPRadToGrad>},
    {139, &Make<TSPUnDenormalize>},
    {140, &Make<TSPUnDenormalize2>},
    {kMultiAddType, &Make<TSPMultiAdd>},
    {kMultiMultiplyType, &Make<TSPMultiMultiply>},
    {kConstantType, &Make<TSPConstant>},
    {53, &Make<TSPMultiOscillator>},
    {98, &Make<TSPMultiOscillator2>},
    {92, &Make<TSPSineOscillator>},
    {163, &Make<TSPTriangleOscillator>},
    {125, &Make<TSPParabolaOscillator>},
    {108, &Make<TSPNoise2Oscillator>},
    {126, &Make<TSPSawOscillator>},
    {123, &Make<TSPSquarePulseOsc1>},
    {124, &Make<TSPTrianglePulseOsc1>},
    {93, &Make<TSPWhiteNoiseOscillator>},
    {106, &Make<TSPSineFMOscillator1>},
    {107, &Make<TSPTriangleFMOscillator1>},
    {164, &Make<TSPSawFMOscillator1>},
    {165, &Make<TSPPulseFMOscillator1>},
    {122, &Make<TSPSawAAOscillator>},
    {62, &Make<TSPAEnvelope>},
    {63, &Make<TSPADEnvelope>},
    {64, &Make<TSPADREnvelope>},
    {65, &Make<TSPADSREnvelope>},
    {74, &Make<TSPDSREnvelope>},
    {75, &Make<TSPDREnvelope>},
    {76, &Make<TSPDEnvelope>},
    {166, &Make<TSPDBDREnvelope>},
    {kFaderType, &Make<TSPFader>},
    {kSwitchType, &Make<TSPSwitch>},
    {kMultiSwitchType, &Make<TSPMultiSwitch>},
    {95, &Make<TSPIntegerDelay>},
    {171, &Make<TSPLoopDelay>},
    {96, &Make<TSPFractionalDelay>},
    {172, &Make<TSPFractionalLoopDelay>},
    {10, &Make<TSPCombFilter>},
    {72, &Make<TSPCombFilterFrac>},
    {159, &Make<TSPCombFilter2>},
    {161, &Make<TSPCombFilter2Frac>},
    {11, &Make<TSPAllPassFilter>},
    {73, &Make<TSPAllPassFilterFrac>},
    {158, &Make<TSPAllPassFilter2>},
    {160, &Make<TSPAllPassFilter2Frac>},
    {101, &Make<TSPWaveGuideDelay>},
    {103, &Make<TSPWaveGuideDelayFM1>},
    {102, &Make<TSPWaveGuideDelay2>},
    {104, &Make<TSPWaveGuideDelayFM2>},
    {12, &Make<TSPSchroederReverb>},
    {13, &Make<TSPMultiFilter>},
    {kSmootherType, &Make<TSPSmoother>},
    {kSlideType, &Make<TSPSlide>},
    {kCrossfadeType, &Make<TSPCrossfade>},
    {kSetDelayOneType, &Make<TSPSetDelayOne>},
    {kSampleSignalType, &Make<TSPSampleSignal>},
    {kBufferSignalType, &Make<TSPBufferSignal>},
    {kMixerType, &Make<TSPMixer>},
    {kEnvGenType, &Make<TSPEnvGen>},
    {kRampOscType, &Make<TSPRampOsc>},
    {kPitchToFrequencyType, &Make<TSPPitchToFrequency>},
    {kFrequencyToPitchType, &Make<TSPFrequencyToPitch>},
    {kClipperType, &Make<TSPClipper>},
    {kQuantizeType, &Make<TSPQuantize>},
    {kRelay1Type, &Make<TSPRelay1>},
    {kRelay2Type, &Make<TSPRelay2>},
    {kDiatonicTuneType, &Make<TSPDiatonicTune1>},
    {kMultiRelayType, &Make<TSPMultiRelay>},
    {kSyncRelayType, &Make<TSPSyncRelay>},
    {109, &Make<TSPLPFilter1>},
    {110, &Make<TSPHPFilter1>},
    {111, &Make<TSPBPFilter1>},
    {142, &Make<TSPButterworthFilter1LP>},
    {143, &Make<TSPButterworthFilter1HP>},
    {144, &Make<TSPButterworthFilter2LP>},
    {145, &Make<TSPButterworthFilter2HP>},
    {146, &Make<TSPButterworthFilter2BP>},
    {147, &Make<TSPButterworthFilter2BR>},
    {151, &Make<TSPOnePoleFilter1LP>},
    {152, &Make<TSPOnePoleFilter1HP>},
    {153, &Make<TSPOnePoleFilter1LP4>},
    {154, &Make<TSPOnePoleFilter1BP>},
    {155, &Make<TSPOnePoleFilter1BR>},
    {kThreeBandEQType, &Make<TSP3BandEQ>},
    {kMultiShaperType, &Make<TSPMultiShaper1>},
    {kDistortionType, &Make<TSPDistortion1>},
    {kReedTableType, &Make<TSPReedTable>},
    {kJetTableType, &Make<TSPJetTable>},
    {kVUMeterType, &Make<TSPVUMeter>},
    {kLabelType, &Make<TSPLabel>},
    {kOutlineType, &Make<TSPOutline>},
    {kShapeType, &Make<TSPShape>},
    {kPictureType, &Make<TSPPicture>},
    {sct::kCustomOutputType, &Make<TSPCustomOutput>},
    {sct::kCustomInputType, &Make<TSPCustomInput>},
    {sct::kCustomProcessorType, &Make<TCustomSignalProcessor>},
};

} // namespace

namespace sct {

// Reads the name straight from the table without a search. The result points to a string literal,
// so it stays valid for the whole run and the caller must not free it. A name alone doesn't mean
// that the module can be constructed; that depends on kBuilt as well.
const char* ModuleClassName(int32_t TypeId)
{
    // Both bounds have to be tested before the cast: -1 as size_t would be a huge index far past
    // the table. 174 is the last id let through and 175 already gives null.
    if (TypeId < 0 || TypeId > kMaxModuleType) return nullptr;
    return kTypes[size_t(TypeId)].ClassName;
}

// Looks up the name, then the maker, then stamps the new object with its id. Error is written only
// on the two failing paths and keeps its earlier text on success, so the returned pointer tells
// the outcome, not Error. Ownership of the module passes to the caller.
std::unique_ptr<TSPBAse> CreateModule(int32_t TypeId, std::string& Error)
{
    const char* name = ModuleClassName(TypeId);
    // Catches ids out of range and gaps inside it alike: 200 and 5 both end here, as "Unknown
    // module type 200" and "Unknown module type 5".
    if (!name) {
        Error = "Unknown module type " + std::to_string(TypeId);
        return nullptr;
    }
    for (const BuiltRow& r : kBuilt)
        if (r.Id == TypeId) {
            auto m = r.Create();
            // The id comes from the request and not from the class, so one class could stand
            // behind several ids. The assignment follows construction, so a module's constructor
            // can't rely on it.
            m->ModuleType = TypeId;
            return m;
        }
    // Reached by an id that has a name but no row in kBuilt. Without the TSPAdd2 row, a request
    // for 127 would give "Module type 127 (TSPAdd2) is not available in this build". The early
    // return above ensures that name is not null here, which the concatenation depends on.
    Error = std::string("Module type ") + std::to_string(TypeId) + " (" + name + ") is not available in this build";
    return nullptr;
}

} // namespace sct

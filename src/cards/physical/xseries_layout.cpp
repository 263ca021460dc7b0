/*
 * Maps the two variants of the physical-model layer onto parameter indices and computes where
 * their editor panels stand. The layer's constructor takes the parameter count and the matrix
 * destinations from here, PrepareEditor hands the role runs to the engine, and
 * DeclareInstrumentParameters walks the model rows to declare and place the controls. When a value
 * changes, the layer compares its index with the same numbers in the XSeriesParams tables. Many
 * indices therefore stand in several tables and have to be changed together. The tables are
 * constants and the functions keep no state, so they can be called in any order.
 */
#include "cards/physical/xseries_layout.h"

#include "cards/zrp/zrp_roles.h"
#include "plugins/param_kind.h"

namespace physical {

using namespace zrp;

namespace {

// Filled by position, so the order of the lines matters. A plain pair holds the index for the
// first and the second model. The envelope tables are indexed by envelope, then model, but the LFO
// tables by model, then LFO: 68 is "OSC1->ENV2", while 83 is "OSC1.AMP->LFO2". The entries of -1
// are the pitch modulation settings, which this variant does not have; no row declares them, and
// the layer's Mod returns 0 for a negative index. The blocks from 28 and 37 are nine apart, with
// vibrato frequency and gain at offsets 7 and 8.
constexpr XSeriesParams kStatic{
    kStaticParamCount,
    {16, 17},
    {18, 19},
    {46, 47},
    {48, 49},
    {50, 51},
    {{{66, 67}, {68, 69}}},
    {{{82, 83, 84}, {85, 86, 87}}},
    {{{-1, -1, -1}, {-1, -1, -1}}},
    {{{-1, -1}, {-1, -1}}},
    {-1, -1},
    {-1, -1},
    {-1, -1},
    {-1, -1},
    {-1, -1},
    {97, 99},
    {98, 100},
    {28, 37},
    {35, 44},
    {36, 45},
    675,
    676,
};

// The same settings lie 1 higher than in the static table up to 88, and 22 higher from 110 on. One
// step comes from index 16, which extends the run at 10 to seven roles. The other 21 come from the
// pitch method at 89 and the twenty pitch settings at 90 to 109. So the pan pair 18, 19 becomes
// 19, 20, and the scale tune pair 97, 99 becomes 119, 121.
constexpr XSeriesParams kDynamic{
    kDynamicParamCount,
    {17, 18},
    {19, 20},
    {47, 48},
    {49, 50},
    {51, 52},
    {{{67, 68}, {69, 70}}},
    {{{83, 84, 85}, {86, 87, 88}}},
    {{{90, 92, 94}, {91, 93, 95}}},
    {{{96, 97}, {98, 99}}},
    {100, 101},
    {102, 103},
    {104, 105},
    {106, 107},
    {108, 109},
    {119, 121},
    {120, 122},
    {29, 38},
    {36, 45},
    {37, 46},
    697,
    698,
};

// Static: "Pitchbend range" shares 15 with "Glide Time" and "PM METHOD" shares 73 with
// "LFO1 Reset"; the later role wins the shared index.
constexpr std::array<GroupRuns, 9> kStaticRuns{{
    {Group::Master, {{{kRoleGain, 6, 10}, {kRoleBendRange, 1, 15}, {kRolePitchMethod, 1, 73}, {kRoleKeyVol, 3, 672}}}},
    {Group::Env1,
     {{{kRoleEnv1, 4, 20},
       {kRoleEnv1 + kEnvAmp, 1, 88},
       {kRoleEnv1 + kEnvCurve, 1, 90},
       {kRoleEnv1 + kEnvScaleBy, 1, 92},
       {kRoleEnv1 + kEnvScaleTo, 1, 95},
       {kRoleEnv1Speed, 1, 627}}}},
    {Group::Env2,
     {{{kRoleEnv2, 4, 24},
       {kRoleEnv2 + kEnvAmp, 1, 89},
       {kRoleEnv2 + kEnvCurve, 1, 91},
       {kRoleEnv2 + kEnvScaleBy, 1, 93},
       {kRoleEnv2 + kEnvScaleTo, 1, 96},
       {kRoleEnv2Delay, 1, 94},
       {kRoleEnv2Speed, 1, 628}}}},
    {Group::Filter1,
     {{{kRoleFilter1, 5, 56}, {kRoleFilter1 + 5, 2, 64}, {kRoleFilter1 + 7, 3, 61}, {kRoleFilter1 + 10, 10, 116}}}},
    {Group::Lfo1, {{{kRoleLfo1, 4, 70}, {kRoleLfo1Timing, 5, 101}}}},
    {Group::Lfo2, {{{kRoleLfo1 + 4, 4, 74}, {kRoleLfo1Timing + 5, 5, 106}}}},
    {Group::Lfo3, {{{kRoleLfo1 + 8, 4, 78}, {kRoleLfo1Timing + 10, 5, 111}}}},
    {Group::Shaper, {{{kRoleShaper, 4, 52}, {kRoleShaper + 4, 4, 126}}}},
    {Group::Matrix1, {{{kRoleMatrix1On, 1, 130}, {kRoleMatrix1Rows, 3 * kMatrix1RowCount, 131}}}},
}};

// A run reads first role, count, first parameter index: {kRoleEnv1, 4, 21} puts four consecutive
// roles on 21 to 24. Separate runs are needed where roles and indices follow different orders. In
// filter 1 the roles at +5 and +6 go to 65 and 66, but those at +7 to +9 go back to 62 to 64.
// Unlike in the static table, the runs before the matrix rows share no index, so their order does
// not decide which role wins.
constexpr std::array<GroupRuns, 9> kDynamicRuns{{
    {Group::Master, {{{kRoleGain, 7, 10}, {kRolePitchMethod, 1, 89}, {kRoleKeyVol, 3, 694}}}},
    {Group::Env1,
     {{{kRoleEnv1, 4, 21},
       {kRoleEnv1 + kEnvAmp, 1, 110},
       {kRoleEnv1 + kEnvCurve, 1, 112},
       {kRoleEnv1 + kEnvScaleBy, 1, 114},
       {kRoleEnv1 + kEnvScaleTo, 1, 117},
       {kRoleEnv1Speed, 1, 649}}}},
    {Group::Env2,
     {{{kRoleEnv2, 4, 25},
       {kRoleEnv2 + kEnvAmp, 1, 111},
       {kRoleEnv2 + kEnvCurve, 1, 113},
       {kRoleEnv2 + kEnvScaleBy, 1, 115},
       {kRoleEnv2 + kEnvScaleTo, 1, 118},
       {kRoleEnv2Delay, 1, 116},
       {kRoleEnv2Speed, 1, 650}}}},
    {Group::Filter1,
     {{{kRoleFilter1, 5, 57}, {kRoleFilter1 + 5, 2, 65}, {kRoleFilter1 + 7, 3, 62}, {kRoleFilter1 + 10, 10, 138}}}},
    {Group::Lfo1, {{{kRoleLfo1, 4, 71}, {kRoleLfo1Timing, 5, 123}}}},
    {Group::Lfo2, {{{kRoleLfo1 + 4, 4, 75}, {kRoleLfo1Timing + 5, 5, 128}}}},
    {Group::Lfo3, {{{kRoleLfo1 + 8, 4, 79}, {kRoleLfo1Timing + 10, 5, 133}}}},
    {Group::Shaper, {{{kRoleShaper, 4, 53}, {kRoleShaper + 4, 4, 148}}}},
    {Group::Matrix1, {{{kRoleMatrix1On, 1, 152}, {kRoleMatrix1Rows, 3 * kMatrix1RowCount, 153}}}},
}};

// The roles run on without a gap from 0 to 316, but their indices lie in three places: 335 to 626,
// 649 to 671, and 675 to 676. The envelope speeds, the second arpeggiator run and the key volume
// roles fill the indices between them. The last two are the ones UpgradeProgram resets in older
// programs through DistVolTrackAmt and DistVolTrackType.
constexpr std::array<RoleRun, 3> kStaticFX{{{0, 292, 335}, {292, 23, 649}, {315, 2, 675}}};
// Each index is 22 above its static counterpart, with the same roles and counts. The first run
// ends at 357 + 292 - 1 = 648, directly before the speed of envelope 1 at 649.
constexpr std::array<RoleRun, 3> kDynamicFX{{{0, 292, 357}, {292, 23, 671}, {315, 2, 697}}};
// The first run ends at 197 + 138 - 1 = 334, directly before the first FX index, 335. It holds
// both sequencers, 69 indices each, which is why a "Seq2" destination below is its "Seq1" partner
// plus 69: 202 and 271 for the gates.
constexpr std::array<RoleRun, 2> kStaticArp{{{0, 138, 197}, {138, 20, 629}}};
// Starts at 219 and ends at 356, one below the first FX index, so lengthening this run would
// overlap the FX parameters.
constexpr std::array<RoleRun, 2> kDynamicArp{{{0, 138, 219}, {138, 20, 651}}};

// The layer's constructor registers these in the order written. The number is the parameter's own
// index, because the voice tick looks up the modulation under that index: Mod(p.Pan[0]) reads 18,
// the entry "Osc1Pan". "Tune", "Osc1Pitch" and "Osc2Pitch" are absent, since a static note's pitch
// is fixed at its start.
constexpr Destination kStaticDests[] = {
    {18, "Osc1Pan"},     {16, "Osc1Amt"},      {97, "Osc1Scale"},      {19, "Osc2Pan"},      {17, "Osc2Amt"},
    {99, "Osc2Scale"},   {58, "Flt1-C"},       {59, "Flt1-Q"},         {60, "F1t1-B"},       {64, "Flt1-Env1"},
    {65, "Flt1-Env2"},   {61, "Flt1-LFO1"},    {62, "Flt1-LFO2"},      {63, "Flt1-LFO3"},    {117, "RFlt1-C"},
    {118, "RFlt1-Q"},    {119, "RF1t1-B"},     {120, "RFlt1-Env1"},    {121, "RFlt1-Env2"},  {122, "RFlt1-LFO1"},
    {123, "RFlt1-LFO2"}, {124, "RFlt1-LFO3"},  {53, "ShapeA"},         {126, "RShapeA"},     {70, "LFO1-FRQ"},
    {72, "LFO1-Amp"},    {74, "LFO2-Frq"},     {76, "LFO2-Amp"},       {78, "LFO3-Frq"},     {80, "LFO3-Amp"},
    {202, "Seq1Gate"},   {203, "Seq1Lvl"},     {205, "Seq1Pitch"},     {271, "Seq2Gate"},    {272, "Seq2Lvl"},
    {274, "Seq2Pitch"},  {199, "Seq1Len"},     {200, "Seq1LenF"},      {201, "Seq1Swing"},   {206, "Seq1Glide"},
    {219, "Seq1GateOn"}, {217, "Seq1GateOff"}, {216, "Seq1StepLevel"}, {268, "Seq2Len"},     {269, "Seq2LenF"},
    {270, "Seq2Swing"},  {275, "Seq2Glide"},   {288, "Seq2GateOn"},    {286, "Seq2GateOff"}, {285, "Seq2StepLevel"},
    {95, "Env1ScaleTo"}, {627, "Env1Speed"},   {20, "Env1Attack"},     {21, "Env1Decay"},    {22, "Env1Sustain"},
    {23, "Env1Release"}, {96, "Env2ScaleTo"},  {628, "Env2Speed"},     {94, "Env2Delay"},    {24, "Env2Attack"},
    {25, "Env2Decay"},   {26, "Env2Sustain"},  {27, "Env2Release"},
};

// The static list plus three pitch entries, 66 against 63, so the same destination stands at a
// different position in the two lists: "Osc1Pan" is first there and third here. "Tune" at 11 must
// stay equal to the layer's kTuneParam, through which TickPitch reads it for both models; the
// engine's per-voice pitch modulation arrives there too. "Osc1Pitch" and "Osc2Pitch" are the tune
// parameters 47 and 48, each added to one model's pitch.
constexpr Destination kDynamicDests[] = {
    {11, "Tune"},           {47, "Osc1Pitch"},    {19, "Osc1Pan"},        {17, "Osc1Amt"},      {119, "Osc1Scale"},
    {48, "Osc2Pitch"},      {20, "Osc2Pan"},      {18, "Osc2Amt"},        {121, "Osc2Scale"},   {59, "Flt1-C"},
    {60, "Flt1-Q"},         {61, "F1t1-B"},       {65, "Flt1-Env1"},      {66, "Flt1-Env2"},    {62, "Flt1-LFO1"},
    {63, "Flt1-LFO2"},      {64, "Flt1-LFO3"},    {139, "RFlt1-C"},       {140, "RFlt1-Q"},     {141, "RF1t1-B"},
    {142, "RFlt1-Env1"},    {143, "RFlt1-Env2"},  {144, "RFlt1-LFO1"},    {145, "RFlt1-LFO2"},  {146, "RFlt1-LFO3"},
    {54, "ShapeA"},         {148, "RShapeA"},     {71, "LFO1-FRQ"},       {73, "LFO1-Amp"},     {75, "LFO2-Frq"},
    {77, "LFO2-Amp"},       {79, "LFO3-Frq"},     {81, "LFO3-Amp"},       {224, "Seq1Gate"},    {225, "Seq1Lvl"},
    {227, "Seq1Pitch"},     {293, "Seq2Gate"},    {294, "Seq2Lvl"},       {296, "Seq2Pitch"},   {221, "Seq1Len"},
    {222, "Seq1LenF"},      {223, "Seq1Swing"},   {228, "Seq1Glide"},     {241, "Seq1GateOn"},  {239, "Seq1GateOff"},
    {238, "Seq1StepLevel"}, {290, "Seq2Len"},     {291, "Seq2LenF"},      {292, "Seq2Swing"},   {297, "Seq2Glide"},
    {310, "Seq2GateOn"},    {308, "Seq2GateOff"}, {307, "Seq2StepLevel"}, {117, "Env1ScaleTo"}, {649, "Env1Speed"},
    {21, "Env1Attack"},     {22, "Env1Decay"},    {23, "Env1Sustain"},    {24, "Env1Release"},  {118, "Env2ScaleTo"},
    {650, "Env2Speed"},     {116, "Env2Delay"},   {25, "Env2Attack"},     {26, "Env2Decay"},    {27, "Env2Sustain"},
    {28, "Env2Release"},
};

// Level parameters are stored in thousandths: the layer multiplies by 0.001 before LevelToLin, so
// the default of 1000 enters as 1.0 and the limits as -1.502 and 1.502.
constexpr int32_t kLevelMin = -1502, kLevelMax = 1502;
// Timecents count 1200 to a doubling of time, with 0 at one second: 1200 * log2(0.1) is about
// -3986.
constexpr int32_t k100MsTimecents = -3986;
constexpr const char* kEnvHint = "Oscillator amplitude to envelope level";
constexpr const char* kAmpLfoHint = "Amount of LFO to modulate amplitude with.";
constexpr const char* kPitchLfoHint = "Modulate pitch with LFO";
// TickPitch measures each envelope against its sustain level scaled by velocity, so an output
// equal to that level adds nothing to the note's pitch. The depth is the parameter times 0.3: at
// 200, an envelope 0.5 above that level raises the pitch by 30 semitones, before scale tuning.
constexpr const char* kPitchEnvHint = "Pitch to Envelope - Midi note pitch will arrive at sustain";

// One row declares a setting for both models. Its indices must match the XSeriesParams tables,
// because the row creates the parameter and the tables decide what a change of it does. A static
// index of -1 makes the layer skip the row, so the empty static control beside it is never placed.
// A positive IntMax selects InitParamInfoReal with the range IntMin to IntMax; otherwise
// InitParamInfoStep is used. The first control is the static variant's, the second the dynamic
// one's, and its two numbers are top, then left, within the named panel.
constexpr ModelParamRow kModelRows[] = {
    // The dynamic model's knobs stand 33 apart, one pixel wider than the table's 31, so that their
    // values do not run together and "PAN" ends where "Scale" begins.
    {.Name = {"OSC1 Amount", "OSC2 Amount"},
     .StaticIndex = {16, 17},
     .DynamicIndex = {17, 18},
     .Kind = ParamKind::Level,
     .Min = kLevelMin,
     .Max = kLevelMax,
     .Default = 1000,
     .IntMax = 200,
     .Descriptor = 3,
     .Flag = 1,
     .Hint = "Oscillator output amplitude",
     .Control = {{{ModelPanel::Osc, cards::ControlKind::Knob, "AMT", 36, 8},
                  {ModelPanel::Osc, cards::ControlKind::Knob, "AMT", 36, 1}}}},
    {.Name = {"OSC1 Pan", "OSC2 Pan"},
     .StaticIndex = {18, 19},
     .DynamicIndex = {19, 20},
     .Kind = ParamKind::Pan7,
     .Min = 0,
     .Max = 127,
     .Default = 64,
     .Flag = 1,
     .Hint = "Oscillator Panning",
     .Control = {{{ModelPanel::Osc, cards::ControlKind::Knob, "PAN", 36, 47},
                  {ModelPanel::Osc, cards::ControlKind::Knob, "PAN", 36, 34}}}},
    {.Name = {"OSC1 Tune", "OSC2 Tune"},
     .StaticIndex = {46, 47},
     .DynamicIndex = {47, 48},
     .Kind = ParamKind::Decimal,
     .Min = -36,
     .Max = 36,
     .Default = 0,
     .Hint = "Number of semi-tones by which to adjust the pitch .",
     .Control = {{{ModelPanel::Osc, cards::ControlKind::ValueBox, "Tune", 19, 128},
                  {ModelPanel::Osc, cards::ControlKind::ValueBox, "Tune", 19, kDynamicTuneLeft}}}},
    {.Name = {"Osc1 Tune Diatonic", "OSC2 Tune Diatonic"},
     .StaticIndex = {50, 51},
     .DynamicIndex = {51, 52},
     .Kind = ParamKind::OffOn,
     .Min = 0,
     .Max = 1,
     .Default = 0,
     .Hint =
         "To tune diatonically , the key signature you want must be active in the song . Use this for instruments that "
         "can stay in key .",
     .Control = {{{ModelPanel::Osc, cards::ControlKind::SwitchBox, "Diatonic", 4, 128},
                  {ModelPanel::Osc, cards::ControlKind::SwitchBox, "Diat", 4, kDynamicTuneLeft}}}},
    {.Name = {"OSC1 Finetune", "OSC2 Finetune"},
     .StaticIndex = {48, 49},
     .DynamicIndex = {49, 50},
     .Kind = ParamKind::Cents,
     .Min = -100,
     .Max = 100,
     .Default = 0,
     .Hint = "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )",
     .Control = {{{ModelPanel::Osc, cards::ControlKind::ValueBox, "Fine", 34, 128},
                  {ModelPanel::Osc, cards::ControlKind::ValueBox, "Fine", 34, kDynamicTuneLeft}}}},
    {.Name = {"OSC1->ENV1", "OSC2->ENV1"},
     .StaticIndex = {66, 67},
     .DynamicIndex = {67, 68},
     .Kind = ParamKind::Level,
     .Min = kLevelMin,
     .Max = kLevelMax,
     .Default = 1000,
     .IntMax = 200,
     .Descriptor = 3,
     .Hint = kEnvHint,
     .Control = {{{ModelPanel::AMod, cards::ControlKind::ValueBox, "E1", 22, 17},
                  {ModelPanel::AMod, cards::ControlKind::ValueBox, "E1", 22, 17}}}},
    {.Name = {"OSC1->ENV2", "OSC2->ENV2"},
     .StaticIndex = {68, 69},
     .DynamicIndex = {69, 70},
     .Kind = ParamKind::Level,
     .Min = kLevelMin,
     .Max = kLevelMax,
     .Default = 0,
     .IntMax = 200,
     .Descriptor = 3,
     .Hint = kEnvHint,
     .Control = {{{ModelPanel::AMod, cards::ControlKind::ValueBox, "E2", 40, 17},
                  {ModelPanel::AMod, cards::ControlKind::ValueBox, "E2", 40, 17}}}},
    {.Name = {"OSC1.AMP->LFO1", "OSC2.AMP->LFO1"},
     .StaticIndex = {82, 85},
     .DynamicIndex = {83, 86},
     .Kind = ParamKind::Level,
     .Min = kLevelMin,
     .Max = kLevelMax,
     .Default = 0,
     .IntMax = 200,
     .Descriptor = 3,
     .Hint = kAmpLfoHint,
     .Control = {{{ModelPanel::AMod, cards::ControlKind::ValueBox, "Lfo1", 4, 94},
                  {ModelPanel::AMod, cards::ControlKind::ValueBox, "Lfo1", 4, 94}}}},
    {.Name = {"OSC1.AMP->LFO2", "OSC2.AMP->LFO2"},
     .StaticIndex = {83, 86},
     .DynamicIndex = {84, 87},
     .Kind = ParamKind::Level,
     .Min = kLevelMin,
     .Max = kLevelMax,
     .Default = 0,
     .IntMax = 200,
     .Descriptor = 3,
     .Hint = kAmpLfoHint,
     .Control = {{{ModelPanel::AMod, cards::ControlKind::ValueBox, "Lfo2", 22, 94},
                  {ModelPanel::AMod, cards::ControlKind::ValueBox, "Lfo2", 22, 94}}}},
    {.Name = {"OSC1.AMP->LFO3", "OSC2.AMP->LFO3"},
     .StaticIndex = {84, 87},
     .DynamicIndex = {85, 88},
     .Kind = ParamKind::Level,
     .Min = kLevelMin,
     .Max = kLevelMax,
     .Default = 0,
     .IntMax = 200,
     .Descriptor = 3,
     .Hint = kAmpLfoHint,
     .Control = {{{ModelPanel::AMod, cards::ControlKind::ValueBox, "Lfo3", 40, 94},
                  {ModelPanel::AMod, cards::ControlKind::ValueBox, "Lfo3", 40, 94}}}},
    {.Name = {"Osc1ScaleTune", "OSC2ScaleTune"},
     .StaticIndex = {97, 99},
     .DynamicIndex = {119, 121},
     .Kind = ParamKind::Number,
     .Min = -1200,
     .Max = 1200,
     .Default = 100,
     .Hint = "Scaletune in cents",
     .Control = {{{ModelPanel::Osc, cards::ControlKind::ValueBox, "Scale", 49, 128},
                  {ModelPanel::Osc, cards::ControlKind::ValueBox, "Scale", 49, kDynamicTuneLeft}}}},
    {.Name = {"Osc1RootKey", "OSC2RootKey"},
     .StaticIndex = {98, 100},
     .DynamicIndex = {120, 122},
     .Kind = ParamKind::Number,
     .Min = 0,
     .Max = 127,
     .Default = 60,
     .Hint = "Osc1 Root Key",
     .Model2Hint = {"OSC2 Root Key", "Osc2 Root Key"},
     .Control = {{{ModelPanel::Osc, cards::ControlKind::ValueBox, "RootKey", 64, 128},
                  {ModelPanel::Osc, cards::ControlKind::ValueBox, "Key", 64, kDynamicTuneLeft}}}},
    {.Name = {"OSC1 PITCH->LFO1", "OSC2 PITCH->LFO1"},
     .StaticIndex = {-1, -1},
     .DynamicIndex = {90, 91},
     .Kind = ParamKind::Level,
     .Min = kLevelMin,
     .Max = kLevelMax,
     .Default = 0,
     .IntMax = 100,
     .Descriptor = 3,
     .Hint = kPitchLfoHint,
     .Control = {{{}, {ModelPanel::PMod, cards::ControlKind::ValueBox, "Lfo1", 4, 94}}}},
    {.Name = {"OSC1 PITCH->LFO2", "OSC2 PITCH->LFO2"},
     .StaticIndex = {-1, -1},
     .DynamicIndex = {92, 93},
     .Kind = ParamKind::Level,
     .Min = kLevelMin,
     .Max = kLevelMax,
     .Default = 0,
     .IntMax = 100,
     .Descriptor = 3,
     .Hint = kPitchLfoHint,
     .Control = {{{}, {ModelPanel::PMod, cards::ControlKind::ValueBox, "Lfo2", 22, 94}}}},
    {.Name = {"OSC1 PITCH->LFO3", "OSC2 PITCH->LFO3"},
     .StaticIndex = {-1, -1},
     .DynamicIndex = {94, 95},
     .Kind = ParamKind::Level,
     .Min = kLevelMin,
     .Max = kLevelMax,
     .Default = 0,
     .IntMax = 100,
     .Descriptor = 3,
     .Hint = kPitchLfoHint,
     .Control = {{{}, {ModelPanel::PMod, cards::ControlKind::ValueBox, "Lfo3", 40, 94}}}},
    {.Name = {"OSC1 PITCH->ENV1", "OSC2 PITCH->ENV1"},
     .StaticIndex = {-1, -1},
     .DynamicIndex = {96, 97},
     .Kind = ParamKind::Ratio,
     .Min = 0,
     .Max = 200,
     .Default = 0,
     .Hint = kPitchEnvHint,
     .Control = {{{}, {ModelPanel::PMod, cards::ControlKind::ValueBox, "E1", 22, 17}}}},
    {.Name = {"OSC1 PITCH->ENV2", "OSC2 PITCH->ENV2"},
     .StaticIndex = {-1, -1},
     .DynamicIndex = {98, 99},
     .Kind = ParamKind::Ratio,
     .Min = 0,
     .Max = 200,
     .Default = 0,
     .Hint = kPitchEnvHint,
     .Control = {{{}, {ModelPanel::PMod, cards::ControlKind::ValueBox, "E2", 40, 17}}}},
    {.Name = {"OSC1.PATT START", "OSC2.PATT START"},
     .StaticIndex = {-1, -1},
     .DynamicIndex = {100, 101},
     .Kind = ParamKind::Decimal,
     .Min = -36,
     .Max = 36,
     .Default = 0,
     .Step = 0.1f,
     .Hint = "Pitch adjustment at start of note .",
     .Control = {{{}, {ModelPanel::PitchAttack, cards::ControlKind::ValueBox, "From", 22, 30}}}},
    {.Name = {"OSC1.PATT END", "OSC2.PATT END"},
     .StaticIndex = {-1, -1},
     .DynamicIndex = {102, 103},
     .Kind = ParamKind::Decimal,
     .Min = -36,
     .Max = 36,
     .Default = 0,
     .Step = 0.1f,
     .Hint = "Pitch Adjustment at end of pitch attack",
     .Control = {{{}, {ModelPanel::PitchAttack, cards::ControlKind::ValueBox, "To", 40, 30}}}},
    {.Name = {"OSC1.PATT TIME", "OSC2.PATT TIME"},
     .StaticIndex = {-1, -1},
     .DynamicIndex = {104, 105},
     .Kind = ParamKind::Timecents,
     .Min = -13160,
     .Max = 12000,
     .Default = k100MsTimecents,
     .IntMin = 1,
     .IntMax = 8192,
     .Descriptor = 1,
     .Hint = "Length of Pitch Attack in milliseconds",
     .Control = {{{}, {ModelPanel::PitchAttack, cards::ControlKind::ValueBox, "Time", 58, 30}}}},
    {.Name = {"OSC1.PREL END", "OSC2.PREL END"},
     .StaticIndex = {-1, -1},
     .DynamicIndex = {106, 107},
     .Kind = ParamKind::Decimal,
     .Min = -36,
     .Max = 36,
     .Default = 0,
     .Step = 0.1f,
     .Hint = "Adjust pitch by this amount at note release.",
     .Control = {{{}, {ModelPanel::PitchRelease, cards::ControlKind::ValueBox, "To", 40, 30}}}},
    {.Name = {"OSC1.PREL TIME", "OSC2.PREL TIME"},
     .StaticIndex = {-1, -1},
     .DynamicIndex = {108, 109},
     .Kind = ParamKind::Timecents,
     .Min = -13160,
     .Max = 12000,
     .Default = k100MsTimecents,
     .IntMin = 1,
     .IntMax = 1024,
     .Descriptor = 1,
     .Hint = "Length of Pitch Release in milliseconds",
     .Control = {{{}, {ModelPanel::PitchRelease, cards::ControlKind::ValueBox, "Time", 22, 30}}}},
};

} // namespace

// Returns a reference to a constant that lives as long as the program, so the layer can call this
// at every voice tick without copying the table.
const XSeriesParams& Params(Variant V) { return V == Variant::Static ? kStatic : kDynamic; }

// The conditional works because both arrays have the same type, nine groups each; giving one
// variant another group would need separate returns, as in Destinations. The span points into a
// static array and stays valid.
std::span<const GroupRuns> EngineRuns(Variant V) { return V == Variant::Static ? kStaticRuns : kDynamicRuns; }

// Both arrays must keep the same number of runs for this conditional to compile.
std::span<const RoleRun> FXRuns(Variant V) { return V == Variant::Static ? kStaticFX : kDynamicFX; }

// Covers roles 0 to 157 in two runs for either variant; as above, the two arrays must stay equal
// in length.
std::span<const RoleRun> ArpRuns(Variant V) { return V == Variant::Static ? kStaticArp : kDynamicArp; }

// The caller gets a view of a static array and owns nothing.
std::span<const Destination> Destinations(Variant V)
{
    // The arrays differ in length, so a conditional expression would turn both into plain pointers
    // and lose the length the span needs. Hence the two returns.
    if (V == Variant::Static) return kStaticDests;
    return kDynamicDests;
}

// The same rows serve both variants; the caller picks the index pair and the control that belong
// to its own.
std::span<const ModelParamRow> ModelParamRows() { return kModelRows; }

// The layer builds a std::string from the result, which must not be null, so every row has to set
// Hint even if it also gives the second model its own text.
const char* HintOf(const ModelParamRow& Row, int32_t Model, Variant V)
{
    // Model counts from 0, so 1 is the second model; the first one takes the shared hint.
    if (Model == 1) {
        // The root key row is the one that fills this in: the second model gets "OSC2 Root Key" in
        // the static variant and "Osc2 Root Key" in the dynamic one. In the other rows the entry
        // is null and the shared hint applies.
        const char* own = Row.Model2Hint[V == Variant::Static ? 0 : 1];
        if (own) return own;
    }
    return Row.Hint;
}

// Works from the top down: the LFO row hangs on the master row, the model panels start at Osc1Top,
// and the page follows the second model. Osc1Top is taken as given, so the caller has to pass a
// top that clears the LFO row. LayoutPanels applies the result, and also derives the positions of
// the matrix panels and the height of the engine's container from Page.
XSeriesPanels XSeriesLayout(Variant V, const PanelRect& Master, int32_t Osc1Top, int32_t BodyWidth)
{
    XSeriesPanels p;
    // The right edge follows from BodyWidth, for which the layer passes the title panel's width;
    // the master row's own width plays no part.
    const int32_t left = Master.Left, right = Master.Left + BodyWidth;
    // A third of the body each, one pixel apart as the engine's panels are; the last one ends
    // with the body.
    const int32_t third = BodyWidth / 3;
    for (int32_t k = 0; k < 3; ++k) {
        // The extra pixel per step is the gap. With a body 501 wide, a third is 167 and the panels
        // start at 0, 168 and 336 from the left; the last is then 501 - 336 = 165 wide, as it
        // absorbs both the gaps and the remainder of the division.
        const int32_t l = left + k * (third + 1);
        p.Lfo[size_t(k)] = {l, Master.Bottom() + 1, k < 2 ? third : right - l, kLfoHeight};
    }
    // These three build on each other and must stay in this order: the second model needs the
    // first one's bottom, and the page needs the second one's.
    p.Osc[0] = {left, Osc1Top, BodyWidth, kModelPanelHeight};
    p.Osc[1] = {left, p.Osc[0].Bottom() + 1, BodyWidth, kModelPanelHeight};
    p.Page = {left, p.Osc[1].Bottom() + kPageGap, BodyWidth, kPageHeight};
    // The sub-panels keep a 2-pixel margin inside the 80-pixel model panel.
    constexpr int32_t kMargin = 2, kSubHeight = 76;
    // Both models get the same arrangement, relative to their own panel, so their controls can
    // share one set of coordinates in the model rows.
    for (size_t n = 0; n < 2; ++n) {
        const PanelRect& o = p.Osc[n];
        ModelSubPanels& s = p.Sub[n];
        const int32_t top = o.Top + kMargin;
        // The amplitude panel is set from the right edge and moves with the body width. Leaving
        // the loop pass here keeps PitchPanels and the three pitch rectangles at their defaults;
        // the layer places and shows the pitch panels only where that flag is set.
        if (V == Variant::Static) {
            constexpr int32_t kWidth = 154;
            s.AMod = {o.Right() - kMargin - kWidth, top, kWidth, kSubHeight};
            continue;
        }
        // Makes the layer both position the three pitch panels and turn them visible; the
        // rectangles below have no effect without it.
        s.PitchPanels = true;
        // This row is anchored at the left, unlike the static panel. From the model panel's left
        // edge the four panels cover 316 to 460, 461 to 605, 606 to 688 and 689 to 776, so a body
        // 778 wide leaves the 2-pixel margin at the right as well. Each panel starts from the one
        // before it, so widening one pushes the rest to the right.
        s.AMod = {o.Left + 316, top, 144, kSubHeight};
        s.PMod = {s.AMod.Right() + 1, top, 144, kSubHeight};
        s.PitchAttack = {s.PMod.Right() + 1, top, 82, kSubHeight};
        s.PitchRelease = {s.PitchAttack.Right() + 1, top, 87, kSubHeight};
    }
    return p;
}

} // namespace physical

#include "cards/instruments/vadedadiv_card.h"

#include <algorithm>
#include <string>

#include "cards/instruments/instruments_family.h"
#include "foundation/conversions.h"
#include "plugins/card_identity.h"
#include "plugins/param_kind.h"

namespace inst {

namespace {

constexpr int32_t kHelpTopic = 1320;
constexpr int32_t kLegacyCount = 87;
constexpr int16_t kEditorHeight = 591;
constexpr int16_t kControlStyle = 34;
constexpr uint8_t kLevelDisplay = 3;

using R = zrp::RoleRun;
using zrp::Group;

constexpr std::array<zrp::GroupRuns, 10> kGroups{{
    {Group::Master, {{R{0, 7, 10}, R{84, 1, 67}, R{178, 3, 680}}}},
    {Group::Env1, {{R{7, 4, 17}, R{11, 1, 83}, R{12, 1, 90}, R{13, 1, 92}, R{14, 1, 95}, R{176, 1, 635}}}},
    {Group::Env2,
     {{R{15, 4, 21}, R{19, 1, 84}, R{20, 1, 91}, R{21, 1, 93}, R{23, 1, 94}, R{22, 1, 96}, R{177, 1, 636}}}},
    {Group::Filter1, {{R{24, 10, 31}, R{34, 10, 114}}}},
    {Group::Filter2, {{R{44, 10, 41}, R{54, 10, 124}}}},
    {Group::Lfo1, {{R{64, 4, 51}, R{85, 5, 99}}}},
    {Group::Lfo2, {{R{68, 4, 55}, R{90, 5, 104}}}},
    {Group::Lfo3, {{R{72, 4, 59}, R{95, 5, 109}}}},
    {Group::Shaper, {{R{76, 4, 63}, R{80, 4, 134}}}},
    {Group::Matrix1, {{R{109, 1, 138}, R{110, 66, 139}}}},
}};
constexpr std::array<R, 3> kFXRuns{{{0, 292, 343}, {292, 23, 657}, {315, 2, 683}}};
constexpr std::array<R, 2> kArpRuns{{{0, 138, 205}, {138, 20, 637}}};

struct Dest {
    int16_t Param;
    const char* Name;
};

// The voice-modulation destinations in their stored order (after the engine's entry 0).
constexpr Dest kDests[] = {
    {11, "Tune"},        {28, "Osc1Pitch"},    {26, "Osc1Pan"},        {25, "Osc1Amt"},      {97, "Osc1Scale"},
    {33, "Flt1-C"},      {34, "Flt1-Q"},       {35, "F1t1-B"},         {36, "Flt1-Env1"},    {37, "Flt1-Env2"},
    {38, "Flt1-LFO1"},   {39, "Flt1-LFO2"},    {40, "Flt1-LFO3"},      {115, "RFlt1-C"},     {116, "RFlt1-Q"},
    {117, "RF1t1-B"},    {118, "RFlt1-Env1"},  {119, "RFlt1-Env2"},    {120, "RFlt1-LFO1"},  {121, "RFlt1-LFO2"},
    {122, "RFlt1-LFO3"}, {43, "Flt2-C"},       {44, "Flt2-Q"},         {45, "Flt2-B"},       {46, "Flt2-Env1"},
    {47, "Flt2-Env2"},   {48, "Flt2-LFO1"},    {49, "Flt2-LFO2"},      {50, "Flt2-LFO3"},    {125, "RFlt2-C"},
    {126, "RFlt2-Q"},    {127, "RFlt2-B"},     {128, "RFlt2-Env1"},    {129, "RFlt2-Env2"},  {130, "RFlt2-LFO1"},
    {131, "RFlt2-LFO2"}, {132, "RFlt2-LFO3"},  {64, "ShapeA"},         {134, "RShapeA"},     {51, "LFO1-FRQ"},
    {53, "LFO1-Amp"},    {55, "LFO2-Frq"},     {57, "LFO2-Amp"},       {59, "LFO3-Frq"},     {61, "LFO3-Amp"},
    {210, "Seq1Gate"},   {211, "Seq1Lvl"},     {213, "Seq1Pitch"},     {279, "Seq2Gate"},    {280, "Seq2Lvl"},
    {282, "Seq2Pitch"},  {207, "Seq1Len"},     {208, "Seq1LenF"},      {209, "Seq1Swing"},   {214, "Seq1Glide"},
    {227, "Seq1GateOn"}, {225, "Seq1GateOff"}, {224, "Seq1StepLevel"}, {276, "Seq2Len"},     {277, "Seq2LenF"},
    {278, "Seq2Swing"},  {283, "Seq2Glide"},   {296, "Seq2GateOn"},    {294, "Seq2GateOff"}, {293, "Seq2StepLevel"},
    {95, "Env1ScaleTo"}, {635, "Env1Speed"},   {17, "Env1Attack"},     {18, "Env1Decay"},    {19, "Env1Sustain"},
    {20, "Env1Release"}, {96, "Env2ScaleTo"},  {636, "Env2Speed"},     {94, "Env2Delay"},    {21, "Env2Attack"},
    {22, "Env2Decay"},   {23, "Env2Sustain"},  {24, "Env2Release"},
};

} // namespace

void ThresholdClip(float* X, int32_t S, float Min, float BelowMin, float Max, float AboveMax)
{
    for (int32_t i = 0; i < S; ++i) {
        if (X[i] > Max)
            X[i] = AboveMax;
        else if (X[i] < Min)
            X[i] = BelowMin;
    }
}

TZRPSynth1::TZRPSynth1()
{
    cards::SetIdentity(*this, {"VadeDadiv", "Synthesizer with threshold clipping distortion per voice", "FuZZ",
                               kHelpTopic, kVadeDadivParamCount});
    LegacyParameterCount = kLegacyCount;
    EditorHeight = kEditorHeight;
    HasEditorFlag = true;
    SequencerCount = 0;
    for (const Dest& d : kDests)
        AddVoiceModDest(d.Param, d.Name);
}

void TZRPSynth1::PrepareEditor()
{
    Base::PrepareEditor();
    PlaceCardRoles(kGroups, R{zrp::kRoleOscEnvGlobal + 2, 0, 0}, 0, kFXRuns, kArpRuns, -1, -1);
}

void TZRPSynth1::DeclareParameters()
{
    Engine::DeclareParameters();
    if (!ParamInfos || ParamInfos->Declared) return;
    DeclareInstrumentParameters();
}

int32_t TZRPSynth1::DeclareInstrumentParameters()
{
    DeclareOscParameters();
    auto& items = ParamInfos->Items;
    auto control = [&](TParamInfo& D, int32_t Kind, int32_t Left, int32_t Top, const char* Label) {
        // Size 34 is the flag that puts the caption at the control's left, as the Solano
        // oscillators' own controls take it: the column stands 15 pixels apart.
        if (Ui.Osc1 >= 0) SetParamControl(D, Kind, Ui.Osc1, Left, Top, 0, Label, kControlStyle);
    };
    constexpr int32_t kColumn = 718;
    TParamInfo& on = items[size_t(kVadeDistortion)];
    ClearParamInfoControl(on);
    InitParamInfo(ParamKind::OffOn, on, "Distortion", 0, 1, 0, 1, "Turns distortion on or off");
    control(on, 25, kColumn, 2, "Dist");
    struct Level {
        int32_t Index;
        const char* Name;
        const char* Hint;
        int32_t Default, Top;
    };
    // A default of -1000 for the minimum and its value clips at +-1.0; with 1000 a new card would
    // turn every voice into a constant.
    const Level levels[] = {
        {86, "Min", "Samples with amplitudes less than this will be reset", -1000, 17},
        {87, "MinRst", "Value that samples below min will become", -1000, 47},
        {88, "Max", "Samples with amplitudes greater than this will be reset", 1000, 32},
        {89, "MaxRst", "Value that samples above max will become", 1000, 62},
    };
    for (const Level& l : levels) {
        TParamInfo& d = items[size_t(l.Index)];
        ClearParamInfoControl(d);
        InitParamInfoReal(ParamKind::Level, d, l.Name, 1, l.Default, -1024, 1024, -1502.0f, 1502.0f, 1.0f,
                          kLevelDisplay, l.Hint);
        control(d, 23, kColumn, l.Top, l.Name);
    }
    const int32_t fineTop = items[size_t(zrp::kOsc1Fine)].ControlTop;
    TParamInfo& scale = items[size_t(kVadeScaleTune)];
    ClearParamInfoControl(scale);
    InitParamInfo(ParamKind::Number, scale, "Osc1ScaleTune", 0, 100, -1200, 1200, "Scaletune in cents");
    control(scale, 23, 130, fineTop + 15, "Scale");
    TParamInfo& root = items[size_t(kVadeRootKey)];
    ClearParamInfoControl(root);
    InitParamInfo(ParamKind::Number, root, "Osc1RootKey", 0, 60, 0, 127, "Osc1 Root Key");
    control(root, 23, 130, fineTop + 30, "RootKey");
    return 1;
}

void TZRPSynth1::ParameterChanged(int32_t I)
{
    Base::ParameterChanged(I);
    if (!ValidParameter(I)) return;
    switch (I) {
    case kVadeDistortion:
        DistortionOn = GetParameterInt(I) == 1;
        break;
    case kVadeDistortion + 1:
        MinThreshold = LevelToLin(GetParameter(I) * 0.001f);
        break;
    case kVadeDistortion + 2:
        BelowMin = LevelToLin(GetParameter(I) * 0.001f);
        break;
    case kVadeDistortion + 3:
        MaxThreshold = LevelToLin(GetParameter(I) * 0.001f);
        break;
    case kVadeDistortion + 4:
        AboveMax = LevelToLin(GetParameter(I) * 0.001f);
        break;
    case kVadeScaleTune:
        KeyScale = GetParameter(I) * 0.01f;
        break;
    case kVadeRootKey:
        KeyRoot = GetParameter(I);
        break;
    default:
        break;
    }
}

void TZRPSynth1::UpgradeProgram(int32_t Program, int32_t V)
{
    Base::UpgradeProgram(Program, V);
    if (V < 5) IncProgramParameter(Program, kVadeRootKey, -4);
    if (V < 12)
        for (int32_t p : {683, 684})
            ResetParameterInProgram(Program, p);
}

void TZRPSynth1::VoiceTick(TDSPSynthVoice& Voice)
{
    using namespace zrp;
    auto& V = static_cast<TVadeDadivVoice&>(Voice);
    const std::array<float, 3>& l = ModSources.Values.Lfo;
    TDSPOscillator& osc = V.Level1.Oscs[0].Osc;
    osc.SetAmplitude((OscAmount + AmpLfo[0] * l[0] + AmpLfo[1] * l[1] + AmpLfo[2] * l[2]) *
                     (1.0f + ModValue(kOsc1Amount)));
    const float p = std::clamp(PanValue * (1.0f + ModValue(kOsc1Pan)), 0.0f, 1.0f);
    V.PanR = p;
    V.PanL = 1.0f - p;
    const float d1 = V.Envelope1.OutputValue - V.Envelope1.EffectiveSustain * V.Envelope1.Velocity;
    const float d2 = V.Envelope2.OutputValue - V.Envelope2.EffectiveSustain * V.Envelope2.Velocity;
    const float key = float(V.SoundingKey);
    const float g = zrp::Ramp(V.GlideFromKey, key, V.Age, int32_t(State->GlideSamples));
    float b = zrp::Ramp(PattStart, PattEnd, V.Age, PattLength);
    if (V.State == kVoiceReleased) {
        b += V.ReleaseAge >= PrelLength ? PrelEnd : PrelEnd * float(V.ReleaseAge) * ReciprocalF(float(PrelLength));
        V.ReleaseAge += Info->SamplesPerMs;
    }
    TDSPDiatonicTune1& tune = V.Level1.Oscs[0].Tune;
    tune.InputValue = g + ModValue(kOsc1Tune) + ModValue(11) + SeqPitchOut() + b + float(Transpose);
    V.GlidePitch = key;
    tune.Process();
    float P = tune.OutputValue + PitchBendSemitones + d1 * PitchEnv[0] + d2 * PitchEnv[1];
    P = (1.0f + ModValue(kVadeScaleTune)) * KeyScale * (P - 60.0f) + KeyRoot;
    const float* depth = ChannelValues + cards::kFirstModDepth;
    const float m = (PitchLfo[0] + depth[1]) * l[0] + (PitchLfo[1] + depth[0]) * l[1] + PitchLfo[2] * l[2];
    if (State->PitchMethod == 1) {
        osc.SetPitch(P + m);
    } else {
        osc.SetPitch(P);
        osc.SetFrequency(osc.GetFrequency() + kPmHzPerUnit * m);
    }
}

// The oscillator weighted sample by sample by both envelope blocks, panned.
void TZRPSynth1::VoiceOscillators(TDSPSynthVoice& Voice, float* Left, float* Right, int32_t S)
{
    auto& V = static_cast<TVadeDadivVoice&>(Voice);
    TDSPOscillator& osc = V.Level1.Oscs[0].Osc;
    const float* e1 = Env1Block.data();
    const float* e2 = Env2Block.data();
    for (int32_t i = 0; i < S; ++i) {
        osc.Process();
        const float s = (OscToEnv[0] * e1[i] + OscToEnv[1] * e2[i]) * osc.OutputValue;
        Left[i] = s * V.PanL;
        Right[i] = s * V.PanR;
    }
}

// The engine's chain with the distortion after the second shaper stage, before filter 2.
void TZRPSynth1::ProcessVoiceFilters(TDSPSynthVoice& V, float* L, float* R, int32_t S)
{
    std::array<zrp::Stage, 6> chain{};
    const int32_t n = zrp::VoiceChain(State->Shaper, State->Filters[0].On, State->Filters[1].On, chain);
    bool distorted = !DistortionOn;
    auto distort = [&] {
        if (distorted) return;
        ThresholdClip(L, S, MinThreshold, BelowMin, MaxThreshold, AboveMax);
        ThresholdClip(R, S, MinThreshold, BelowMin, MaxThreshold, AboveMax);
        distorted = true;
    };
    for (int32_t i = 0; i < n; ++i) {
        const zrp::Stage st = chain[size_t(i)];
        if (st == zrp::Stage::Filter2L || st == zrp::Stage::Filter2R) distort();
        RunVoiceStage(V, st, L, R);
    }
    distort();
}

void TZRPSynth1::Process() { RenderZRPBlockAdding<TVadeDadivVoice>(); }

bool TZRPSynth1::ProcessBlock() { return ProcessInstrumentBlock(); }

TDSPPLuginX** VadeDadivRizudUdivMain() { return (new TZRPSynth1)->GetHandle(); }

} // namespace inst

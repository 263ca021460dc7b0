#include "cards/instruments/vadedadiv_card.h"

#include <algorithm>
#include <string>

#include "cards/instruments/instruments_family.h"
#include "foundation/conversions.h"
#include "plugins/card_identity.h"
#include "plugins/control_rows.h"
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

// The voice-modulation destinations by name.
enum class Dest : int16_t {
    Tune = 11,
    Env1Attack = 17,
    Env1Decay = 18,
    Env1Sustain = 19,
    Env1Release = 20,
    Env2Attack = 21,
    Env2Decay = 22,
    Env2Sustain = 23,
    Env2Release = 24,
    Osc1Amt = 25,
    Osc1Pan = 26,
    Osc1Pitch = 28,
    Flt1C = 33,
    Flt1Q = 34,
    Flt1B = 35,
    Flt1Env1 = 36,
    Flt1Env2 = 37,
    Flt1LFO1 = 38,
    Flt1LFO2 = 39,
    Flt1LFO3 = 40,
    Flt2C = 43,
    Flt2Q = 44,
    Flt2B = 45,
    Flt2Env1 = 46,
    Flt2Env2 = 47,
    Flt2LFO1 = 48,
    Flt2LFO2 = 49,
    Flt2LFO3 = 50,
    LFO1FRQ = 51,
    LFO1Amp = 53,
    LFO2Frq = 55,
    LFO2Amp = 57,
    LFO3Frq = 59,
    LFO3Amp = 61,
    ShapeA = 64,
    Env2Delay = 94,
    Env1ScaleTo = 95,
    Env2ScaleTo = 96,
    Osc1Scale = 97,
    RFlt1C = 115,
    RFlt1Q = 116,
    RFlt1B = 117,
    RFlt1Env1 = 118,
    RFlt1Env2 = 119,
    RFlt1LFO1 = 120,
    RFlt1LFO2 = 121,
    RFlt1LFO3 = 122,
    RFlt2C = 125,
    RFlt2Q = 126,
    RFlt2B = 127,
    RFlt2Env1 = 128,
    RFlt2Env2 = 129,
    RFlt2LFO1 = 130,
    RFlt2LFO2 = 131,
    RFlt2LFO3 = 132,
    RShapeA = 134,
    Seq1Len = 207,
    Seq1LenF = 208,
    Seq1Swing = 209,
    Seq1Gate = 210,
    Seq1Lvl = 211,
    Seq1Pitch = 213,
    Seq1Glide = 214,
    Seq1StepLevel = 224,
    Seq1GateOff = 225,
    Seq1GateOn = 227,
    Seq2Len = 276,
    Seq2LenF = 277,
    Seq2Swing = 278,
    Seq2Gate = 279,
    Seq2Lvl = 280,
    Seq2Pitch = 282,
    Seq2Glide = 283,
    Seq2StepLevel = 293,
    Seq2GateOff = 294,
    Seq2GateOn = 296,
    Env1Speed = 635,
    Env2Speed = 636,
};

struct DestRow {
    Dest Param;
    const char* Name;
};

// The voice-modulation destinations in their stored order (after the engine's entry 0).
constexpr DestRow kDests[] = {
    {Dest::Tune, "Tune"},
    {Dest::Osc1Pitch, "Osc1Pitch"},
    {Dest::Osc1Pan, "Osc1Pan"},
    {Dest::Osc1Amt, "Osc1Amt"},
    {Dest::Osc1Scale, "Osc1Scale"},
    {Dest::Flt1C, "Flt1-C"},
    {Dest::Flt1Q, "Flt1-Q"},
    {Dest::Flt1B, "F1t1-B"},
    {Dest::Flt1Env1, "Flt1-Env1"},
    {Dest::Flt1Env2, "Flt1-Env2"},
    {Dest::Flt1LFO1, "Flt1-LFO1"},
    {Dest::Flt1LFO2, "Flt1-LFO2"},
    {Dest::Flt1LFO3, "Flt1-LFO3"},
    {Dest::RFlt1C, "RFlt1-C"},
    {Dest::RFlt1Q, "RFlt1-Q"},
    {Dest::RFlt1B, "RF1t1-B"},
    {Dest::RFlt1Env1, "RFlt1-Env1"},
    {Dest::RFlt1Env2, "RFlt1-Env2"},
    {Dest::RFlt1LFO1, "RFlt1-LFO1"},
    {Dest::RFlt1LFO2, "RFlt1-LFO2"},
    {Dest::RFlt1LFO3, "RFlt1-LFO3"},
    {Dest::Flt2C, "Flt2-C"},
    {Dest::Flt2Q, "Flt2-Q"},
    {Dest::Flt2B, "Flt2-B"},
    {Dest::Flt2Env1, "Flt2-Env1"},
    {Dest::Flt2Env2, "Flt2-Env2"},
    {Dest::Flt2LFO1, "Flt2-LFO1"},
    {Dest::Flt2LFO2, "Flt2-LFO2"},
    {Dest::Flt2LFO3, "Flt2-LFO3"},
    {Dest::RFlt2C, "RFlt2-C"},
    {Dest::RFlt2Q, "RFlt2-Q"},
    {Dest::RFlt2B, "RFlt2-B"},
    {Dest::RFlt2Env1, "RFlt2-Env1"},
    {Dest::RFlt2Env2, "RFlt2-Env2"},
    {Dest::RFlt2LFO1, "RFlt2-LFO1"},
    {Dest::RFlt2LFO2, "RFlt2-LFO2"},
    {Dest::RFlt2LFO3, "RFlt2-LFO3"},
    {Dest::ShapeA, "ShapeA"},
    {Dest::RShapeA, "RShapeA"},
    {Dest::LFO1FRQ, "LFO1-FRQ"},
    {Dest::LFO1Amp, "LFO1-Amp"},
    {Dest::LFO2Frq, "LFO2-Frq"},
    {Dest::LFO2Amp, "LFO2-Amp"},
    {Dest::LFO3Frq, "LFO3-Frq"},
    {Dest::LFO3Amp, "LFO3-Amp"},
    {Dest::Seq1Gate, "Seq1Gate"},
    {Dest::Seq1Lvl, "Seq1Lvl"},
    {Dest::Seq1Pitch, "Seq1Pitch"},
    {Dest::Seq2Gate, "Seq2Gate"},
    {Dest::Seq2Lvl, "Seq2Lvl"},
    {Dest::Seq2Pitch, "Seq2Pitch"},
    {Dest::Seq1Len, "Seq1Len"},
    {Dest::Seq1LenF, "Seq1LenF"},
    {Dest::Seq1Swing, "Seq1Swing"},
    {Dest::Seq1Glide, "Seq1Glide"},
    {Dest::Seq1GateOn, "Seq1GateOn"},
    {Dest::Seq1GateOff, "Seq1GateOff"},
    {Dest::Seq1StepLevel, "Seq1StepLevel"},
    {Dest::Seq2Len, "Seq2Len"},
    {Dest::Seq2LenF, "Seq2LenF"},
    {Dest::Seq2Swing, "Seq2Swing"},
    {Dest::Seq2Glide, "Seq2Glide"},
    {Dest::Seq2GateOn, "Seq2GateOn"},
    {Dest::Seq2GateOff, "Seq2GateOff"},
    {Dest::Seq2StepLevel, "Seq2StepLevel"},
    {Dest::Env1ScaleTo, "Env1ScaleTo"},
    {Dest::Env1Speed, "Env1Speed"},
    {Dest::Env1Attack, "Env1Attack"},
    {Dest::Env1Decay, "Env1Decay"},
    {Dest::Env1Sustain, "Env1Sustain"},
    {Dest::Env1Release, "Env1Release"},
    {Dest::Env2ScaleTo, "Env2ScaleTo"},
    {Dest::Env2Speed, "Env2Speed"},
    {Dest::Env2Delay, "Env2Delay"},
    {Dest::Env2Attack, "Env2Attack"},
    {Dest::Env2Decay, "Env2Decay"},
    {Dest::Env2Sustain, "Env2Sustain"},
    {Dest::Env2Release, "Env2Release"},
};

// The distortion's switch and its four levels.
enum class Param : int32_t {
    Distortion = kVadeDistortion,
    Min,
    MinRst,
    Max,
    MaxRst,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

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
    for (const DestRow& d : kDests)
        AddVoiceModDest(int16_t(d.Param), d.Name);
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
        {P(Param::Min), "Min", "Samples with amplitudes less than this will be reset", -1000, 17},
        {P(Param::MinRst), "MinRst", "Value that samples below min will become", -1000, 47},
        {P(Param::Max), "Max", "Samples with amplitudes greater than this will be reset", 1000, 32},
        {P(Param::MaxRst), "MaxRst", "Value that samples above max will become", 1000, 62},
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
    case P(Param::Distortion):
        DistortionOn = GetParameterInt(I) == 1;
        break;
    case P(Param::Min):
        MinThreshold = LevelToLin(GetParameter(I) * 0.001f);
        break;
    case P(Param::MinRst):
        BelowMin = LevelToLin(GetParameter(I) * 0.001f);
        break;
    case P(Param::Max):
        MaxThreshold = LevelToLin(GetParameter(I) * 0.001f);
        break;
    case P(Param::MaxRst):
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

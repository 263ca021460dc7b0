/*
 * Runs a one-oscillator voice whose samples can be replaced past two thresholds, and whose pitch
 * is scaled around note 60. The shared engine calls VoiceTick for amplitude, pan and pitch,
 * VoiceOscillators for the samples and ProcessVoiceFilters for the filter chain with the
 * distortion in it. ReceiveMidi notes the bend and wheel depths from before a controller inside
 * the block. VoiceTick and VoiceOscillators use them to change the pitch at that frame, and
 * Process clears the note after rendering.
 */
#include "cards/instruments/vadedadiv_card.h"

#include <algorithm>
#include <string>

#include "cards/instruments/instruments_family.h"
#include "cards/zrp/rack_runs.h"
#include "cards/zrp/zrp_dest_runs.h"
#include "foundation/conversions.h"
#include "plugins/card_identity.h"
#include "plugins/control_rows.h"
#include "plugins/param_kind.h"

namespace inst {

namespace {

constexpr int32_t kHelpTopic = 1320;
constexpr int32_t kLegacyCount = 87;
constexpr int16_t kEditorHeight = 591;
constexpr int32_t kControlStyle = int32_t(cards::CaptionLook::Left);
constexpr uint8_t kLevelDisplay = 3;

using R = zrp::RoleRun;
using zrp::Group;

// Where the card's runs of engine roles start.
enum class Run : int32_t {
    // The gaps in this list are taken: 25 to 30 lie before filter 1, 85 to 89 hold the distortion,
    // and 97 and 98 the key scaling. The optional FX roles start at 683 and the card has 685
    // parameters, so they fill the last two. A start that moves must not run into its neighbours.
    Gain = 10,
    Env1 = 17,
    Env2 = 21,
    Filter1 = 31,
    Filter2 = 41,
    Lfo1 = 51,
    Lfo2 = 55,
    Lfo3 = 59,
    Shaper = 63,
    PitchMethod = 67,
    Env1Amp = 83,
    Env2Amp = 84,
    Env1Curve = 90,
    Env2Curve = 91,
    Env1ScaleBy = 92,
    Env2ScaleBy = 93,
    Env2Delay = 94,
    Env1ScaleTo = 95,
    Env2ScaleTo = 96,
    Lfo1Timing = 99,
    Lfo2Timing = 104,
    Lfo3Timing = 109,
    Filter1Right = 114,
    Filter2Right = 124,
    ShaperRight = 134,
    Matrix1On = 138,
    Matrix1Rows = 139,
    SeqOwn = 205,
    FXEffects = 343,
    Env1Speed = 635,
    Env2Speed = 636,
    SeqShared = 637,
    FXOutput = 657,
    KeyVol = 680,
    FXOptional = 683,
};
// The master group is spelled out here: seven roles from 10, the pitch method at 67 and three key
// volume roles from 680.
constexpr auto kGroups =
    zrp::EngineGroupRuns<Run, 10>({Group::Master,
                                   {{R{zrp::kRoleGain, 7, Run::Gain}, R{zrp::kRolePitchMethod, 1, Run::PitchMethod},
                                     R{zrp::kRoleKeyVol, 3, Run::KeyVol}}}});
constexpr auto kFXRuns =
    zrp::RackFXRuns({.Effects = Run::FXEffects, .Output = Run::FXOutput, .Optional = Run::FXOptional});
constexpr auto kArpRuns = zrp::SequencerRuns({.Own = Run::SeqOwn, .Shared = Run::SeqShared});

// The voice-modulation destinations by name.
enum class Dest : int16_t {
    // The values are parameter indexes: VoiceTick asks for the modulation of tune as 11, and 97 is
    // kVadeScaleTune.
    Tune = 11,
    Osc1Amt = 25,
    Osc1Pan = 26,
    Osc1Pitch = 28,
    Osc1Scale = 97,
};

using DestRow = zrp::DestRowOf<Dest>;

// The card's own destinations before, between or after the shared runs.
constexpr DestRow kHeadDests[] = {
    {Dest::Tune, "Tune"},       {Dest::Osc1Pitch, "Osc1Pitch"}, {Dest::Osc1Pan, "Osc1Pan"},
    {Dest::Osc1Amt, "Osc1Amt"}, {Dest::Osc1Scale, "Osc1Scale"},
};

// The distortion's switch and its four levels.
enum class Param : int32_t {
    // The values run on from 85: Min is 86, MinRst 87, Max 88 and MaxRst 89.
    Distortion = kVadeDistortion,
    Min,
    MinRst,
    Max,
    MaxRst,
};
// Has to be constexpr, since ParameterChanged uses it in case labels.
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

} // namespace

void ThresholdClip(float* X, int32_t S, float Min, float BelowMin, float Max, float AboveMax)
{
    // The comparisons are strict, so a sample equal to a threshold stays. With Min -0.5, BelowMin
    // 0, Max 0.5 and AboveMax 1, the samples 0.7, -0.6 and 0.5 become 1, 0 and 0.5. If Min is set
    // above Max, the upper test wins.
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
    // The voice-modulation destinations after entry 0, in the order stored "VMod Dst" values pick them by.
    zrp::AddDestRows(*this, kHeadDests);
    zrp::AddDestRun(*this, kGroups, kArpRuns, zrp::kFilterToSeqDests);
    zrp::AddDestRun(*this, kGroups, kArpRuns, zrp::kSeqTimeToEnvDests);
}

void TZRPSynth1::PrepareEditor()
{
    Base::PrepareEditor();
    PlaceCardRoles(kGroups, R{zrp::kRoleOscEnvGlobal + 2, 0, {}}, 0, kFXRuns, kArpRuns, std::nullopt, std::nullopt);
}

void TZRPSynth1::DeclareParameters()
{
    Engine::DeclareParameters();
    // Parameter infos that are already declared are left as they are.
    if (!ParamInfos || ParamInfos->Declared) return;
    DeclareInstrumentParameters();
}

int32_t TZRPSynth1::DeclareInstrumentParameters()
{
    // Has to come first: the key scaling controls below are placed from the ControlTop of the fine
    // tune row.
    DeclareOscParameters();
    auto& items = ParamInfos->Items;
    // Without an oscillator panel the parameter is still declared, just without a control.
    auto control = [&](TParamInfo& D, cards::ControlKind Kind, int32_t Left, int32_t Top, const char* Label) {
        // The caption at the control's left, as the Solano oscillators' own controls take it:
        // the column stands 15 pixels apart.
        if (Ui.Osc1 >= 0) SetParamControl(D, int32_t(Kind), Ui.Osc1, Left, Top, 0, Label, kControlStyle);
    };
    constexpr int32_t kColumn = 718;
    TParamInfo& on = items[size_t(kVadeDistortion)];
    ClearParamInfoControl(on);
    InitParamInfo(ParamKind::OffOn, on, "Distortion", 0, 1, 0, 1, "Turns distortion on or off");
    control(on, cards::ControlKind::ChoiceBox, kColumn, 2, "Dist");
    // Top is the place in the column and differs from the index order: Min, Max, MinRst and MaxRst
    // stand at 17, 32, 47 and 62, below the switch at 2.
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
        control(d, cards::ControlKind::ValueBox, kColumn, l.Top, l.Name);
    }
    const int32_t fineTop = items[size_t(zrp::kOsc1Fine)].ControlTop;
    TParamInfo& scale = items[size_t(kVadeScaleTune)];
    ClearParamInfoControl(scale);
    InitParamInfo(ParamKind::Number, scale, "Osc1ScaleTune", 0, 100, -1200, 1200, "Scaletune in cents");
    control(scale, cards::ControlKind::ValueBox, 130, fineTop + 15, "Scale");
    TParamInfo& root = items[size_t(kVadeRootKey)];
    ClearParamInfoControl(root);
    InitParamInfo(ParamKind::Number, root, "Osc1RootKey", 0, 60, 0, 127, "Osc1 Root Key");
    control(root, cards::ControlKind::ValueBox, 130, fineTop + 30, "RootKey");
    return 1;
}

void TZRPSynth1::ParameterChanged(int32_t I)
{
    Base::ParameterChanged(I);
    // The base has seen the index by now; the check keeps an index outside the parameters from
    // being read below.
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
        // 100 cents gives 1.0, one semitone per key; 50 gives quarter tones and a negative value
        // turns the keyboard round.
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
    // Programs from before version 5 have their root key lowered by four, so a stored 64 becomes
    // 60.
    if (V < 5) IncProgramParameter(Program, kVadeRootKey, -4);
    // The FX rack's last run of roles came with version 12.
    if (V < 12)
        for (const R& late = kFXRuns.back(); int32_t p : {late.Param, late.Param + 1})
            ResetParameterInProgram(Program, p);
}

// Computes what holds until the next tick. The cast relies on CreateVoice making TVadeDadivVoice
// objects.
void TZRPSynth1::VoiceTick(TDSPSynthVoice& Voice)
{
    using namespace zrp;
    auto& V = static_cast<TVadeDadivVoice&>(Voice);
    const std::array<float, 3>& l = ModSources.Values.Lfo;
    TDSPOscillator& osc = V.Level1.Oscs[0].Osc;
    osc.SetAmplitude((OscAmount + AmpLfo[0] * l[0] + AmpLfo[1] * l[1] + AmpLfo[2] * l[2]) *
                     (1.0f + ModValue(kOsc1Amount)));
    // Linear panning whose two gains add up to 1. A pan of 0.5 with a modulation of 0.5 gives 0.75
    // right and 0.25 left; the clamp keeps both gains from going negative.
    const float p = std::clamp(PanValue * (1.0f + ModValue(kOsc1Pan)), 0.0f, 1.0f);
    V.PanR = p;
    V.PanL = 1.0f - p;
    // The envelopes are taken relative to sustain times velocity, so they don't shift the pitch
    // while they rest at that level.
    const float d1 = V.Envelope1.OutputValue - V.Envelope1.EffectiveSustain * V.Envelope1.Velocity;
    const float d2 = V.Envelope2.OutputValue - V.Envelope2.EffectiveSustain * V.Envelope2.Velocity;
    const float key = float(V.SoundingKey);
    const float g = zrp::Ramp(V.GlideFromKey, key, V.Age, int32_t(State->GlideSamples));
    float b = zrp::Ramp(PattStart, PattEnd, V.Age, PattLength);
    if (V.State == kVoiceReleased) {
        // The length test comes first, so a length of 0 takes the end value at once and never
        // reaches the division. The age moves on after its use.
        b += V.ReleaseAge >= PrelLength ? PrelEnd : PrelEnd * float(V.ReleaseAge) * ReciprocalF(float(PrelLength));
        V.ReleaseAge += Info->SamplesPerMs;
    }
    TDSPDiatonicTune1& tune = V.Level1.Oscs[0].Tune;
    tune.InputValue = g + ModValue(kOsc1Tune) + ModValue(11) + SeqPitchOut() + b + float(Transpose);
    V.GlidePitch = key;
    tune.Process();
    // Bend and envelopes are scaled along with the key. With KeyScale 0.5 and KeyRoot 60 a pitch
    // of 72 becomes 66; with the defaults 1 and 60 it stays as it is.
    const auto pitch = [&](float Bend) {
        const float P = tune.OutputValue + Bend + d1 * PitchEnv[0] + d2 * PitchEnv[1];
        return (1.0f + ModValue(kVadeScaleTune)) * KeyScale * (P - 60.0f) + KeyRoot;
    };
    // The depths are crossed: Depth[1] belongs to LFO 1 and Depth[0] to LFO 2. Split.Depth is
    // copied in the same order, so both calls below agree.
    const auto lfo = [&](const float* Depth) {
        return (PitchLfo[0] + Depth[1]) * l[0] + (PitchLfo[1] + Depth[0]) * l[1] + PitchLfo[2] * l[2];
    };
    const float P = pitch(PitchBendSemitones);
    const float m = lfo(ChannelValues + cards::kFirstModDepth);
    // A controller inside the block: the oscillator keeps the pitch before it up to its frame.
    V.PendingFrame = Split.Frame > 0 ? std::max(Split.Frame - V.Delay.Frames(), 0) : 0;
    // The frame counts from the voice's own start: a controller at frame 20 with a start delay of
    // 5 gives 15. A voice that starts at or after the controller gets 0 and takes the new pitch at
    // once.
    if (V.PendingFrame == 0) {
        SetOscPitch(osc, P, m);
        return;
    }
    // The new pitch waits for VoiceOscillators, while the oscillator starts the block with the old
    // bend and depths.
    V.PendingPitch = P;
    V.PendingLfo = m;
    SetOscPitch(osc, pitch(Split.Bend), lfo(Split.Depth.data()));
}

// With pitch method 1 the LFO moves the pitch in semitones, otherwise it moves the frequency in
// hertz. In the second case SetPitch must come first, because GetFrequency reads what it set.
void TZRPSynth1::SetOscPitch(TDSPOscillator& Osc, float Pitch, float Lfo) const
{
    if (State->PitchMethod == 1) {
        Osc.SetPitch(Pitch + Lfo);
    } else {
        Osc.SetPitch(Pitch);
        Osc.SetFrequency(Osc.GetFrequency() + zrp::kPmHzPerUnit * Lfo);
    }
}

void TZRPSynth1::ReceiveMidi(const TCardMidiEvent& Event)
{
    const bool controller = Event.Kind == cards::kKindCC || Event.Kind == cards::kKindPitchBend ||
                            Event.Kind == cards::kKindChannelPressure || Event.Kind == cards::kKindKeyPressure ||
                            Event.Kind == cards::kKindRPN || Event.Kind == cards::kKindNRPN;
    // Only the first controller inside a block is noted; later ones count from that same frame.
    // One at frame 0 needs no split. The copy is taken before the base handles the event and
    // changes these values.
    if (Split.Frame == 0 && controller && EventRenderFrame() > 0) {
        Split.Frame = EventRenderFrame();
        Split.Bend = PitchBendSemitones;
        std::copy_n(ChannelValues + cards::kFirstModDepth, Split.Depth.size(), Split.Depth.begin());
    }
    Base::ReceiveMidi(Event);
}

// The oscillator weighted sample by sample by both envelope blocks, panned.
void TZRPSynth1::VoiceOscillators(TDSPSynthVoice& Voice, float* Left, float* Right, int32_t S)
{
    auto& V = static_cast<TVadeDadivVoice&>(Voice);
    TDSPOscillator& osc = V.Level1.Oscs[0].Osc;
    const float* e1 = Env1Block.data();
    const float* e2 = Env2Block.data();
    const auto run = [&](int32_t From, int32_t To) {
        for (int32_t i = From; i < To; ++i) {
            osc.Process();
            const float s = (OscToEnv[0] * e1[i] + OscToEnv[1] * e2[i]) * osc.OutputValue;
            Left[i] = s * V.PanL;
            Right[i] = s * V.PanR;
        }
    };
    // Limited to this stretch: with PendingFrame at or past S, the whole stretch keeps the old
    // pitch and the second run is empty.
    const int32_t at = std::min(V.PendingFrame, S);
    if (at == 0) {
        run(0, S);
        return;
    }
    // Cleared so that the change is made once.
    V.PendingFrame = 0;
    run(0, at);
    SetOscPitch(osc, V.PendingPitch, V.PendingLfo);
    run(at, S);
}

// The engine's chain with the distortion after the second shaper stage, before filter 2.
void TZRPSynth1::ProcessVoiceFilters(TDSPSynthVoice& V, float* L, float* R, int32_t S)
{
    std::array<zrp::Stage, 6> chain{};
    const int32_t n = zrp::VoiceChain(State->Shaper, State->Filters[0].On, State->Filters[1].On, chain);
    // Starts as done when the distortion is off, which turns distort into a no-op.
    bool distorted = !DistortionOn;
    auto distort = [&] {
        if (distorted) return;
        ThresholdClip(L, S, MinThreshold, BelowMin, MaxThreshold, AboveMax);
        ThresholdClip(R, S, MinThreshold, BelowMin, MaxThreshold, AboveMax);
        distorted = true;
    };
    // Filter 2 can appear as a left and a right stage, and the flag lets just the first of them
    // trigger the distortion.
    for (int32_t i = 0; i < n; ++i) {
        const zrp::Stage st = chain[size_t(i)];
        if (st == zrp::Stage::Filter2L || st == zrp::Stage::Filter2R) distort();
        RunVoiceStage(V, st, L, R);
    }
    // Covers a chain without filter 2, where the distortion comes last.
    distort();
}

void TZRPSynth1::Process()
{
    RenderZRPBlockAdding<TVadeDadivVoice>();
    // Cleared after the voices have read it; left standing, it would split the next block at this
    // block's frame.
    Split.Frame = 0;
}

bool TZRPSynth1::ProcessBlock() { return ProcessInstrumentBlock(); }

TDSPPLuginX** VadeDadivRizudUdivMain() { return (new TZRPSynth1)->GetHandle(); }

} // namespace inst

#include "cards/instruments/vstring_card.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "cards/instruments/fixed_voices.h"
#include "cards/instruments/instruments_family.h"
#include "dsp/dsp_oscillator_node.h"
#include "dsp/envelopes.h"
#include "dsp/wave_tables.h"
#include "foundation/conversions.h"
#include "plugins/card_identity.h"
#include "plugins/control_rows.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "themes/button_controls.h"
#include "themes/gui_control.h"

namespace inst::vstring {

TStringVoice::TStringVoice() = default;
TStringVoice::~TStringVoice() = default;

float WrapPosition(float Position, int32_t Length)
{
    const float len = float(Length);
    if (Position >= 0.0f && Position < len) return Position;
    if (!std::isfinite(Position) || Length < 1) return 0.0f;
    float p = std::fmod(Position, len);
    if (p < 0.0f) p += len;
    // fmod of a tiny negative can round up to the length itself.
    return p < len ? p : 0.0f;
}

namespace {

constexpr int32_t kHelpTopic = 1218;
constexpr int16_t kEditorHeight = 380;
constexpr int32_t kPagesGroup = 10;

enum Param : int32_t {
    kGain = 10,
    kTune,
    kFine,
    kFirstNoteEnv,
    kVoices,
    kGlide,
    kBendRange,
    kStringLength,
    kProbability,
    kAttack,
    kDecay,
    kSustain,
    kRelease,
    kExciteWave,
    kExciteFrq,
    kExcitePhase,
    kPosition,
    kPosWndAmp,
    kUsePos,
    kFeedback,
    kRevShift,
    kForShift,
    kForAmt,
    kRevAmt,
    kForPan,
    kRevPan,
    kDetune,
    kSustainOn,
    kClip,
    kFltAmt,
    kEnvCurve,
};

enum class PanelId : uint8_t { Main, Env1, Excite, String };

struct Row : cards::ParamRow {
    bool Real; // timecents or the real gain and curve rows: Min, Max are then the integer range
    float RealMin, RealMax;
    uint8_t Flag;
    bool Switch;
    const char* Label;
    PanelId Panel;
    int16_t Top, Left;
};

constexpr float kTcMin = -13160.0f, kTcMax = 12000.0f;
const char* const kPanHint = "Set pan position between left speaker and right speaker.";

// clang-format off
const Row kRows[] = {
    {{kGain, "Gain", ParamKind::Level, 0, 1000, 1000, 0, "Master Gain"}, true, 0, 1502, 3, false, "Gain", PanelId::Main, 36, 8},
    {{kTune, "Tune", ParamKind::Decimal, -36, 36, 0, 0, "Master Tune"}, false, 0, 0, 0, false, "Tune", PanelId::Main, 36, 51},
    {{kFine, "Fine", ParamKind::Cents, -100, 100, 0, 0, "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )"}, false, 0, 0, 0, false, "Fine", PanelId::Main, 36, 94},
    // "Mode" and "1stEnv" sit eight pixels right of 68 and 178, so that the "Mode" caption clears
    // the panel's title at the program's fonts.
    {{kFirstNoteEnv, "Use first note envelopes", ParamKind::OffOn, 0, 1, 0, 0, ""}, false, 0, 0, 0, true, "1stEnv", PanelId::Env1, 4, 186},
    {{kVoices, "Voices", ParamKind::Number, 1, 12, 3, 0, "Number of Voices"}, false, 0, 0, 0, false, "Voices", PanelId::Main, 36, 137},
    {{kGlide, "Glide", ParamKind::Milliseconds, 0, 800, 0, 0, "Glide time in milliseconds"}, false, 0, 0, 0, false, "Glide", PanelId::Main, 36, 180},
    {{kBendRange, "Pitchbend range", ParamKind::BendRange, 1, 36, 2, 0, "Pitchbend range in semi-tones . Half up, half down"}, false, 0, 0, 0, false, "BendX", PanelId::Main, 36, 223},
    {{kStringLength, "String Length", ParamKind::Number, 4, 1500, 256, 0, "Changes tone of string"}, false, 0, 0, 0, false, "Len", PanelId::String, 38, 51},
    {{kProbability, "Probability", ParamKind::Number, 0, 1000, 1000, 1, "Probability that sample gets filtered"}, false, 0, 0, 0, false, "F1", PanelId::String, 38, 8},
    {{kAttack, "Env Attack", ParamKind::Timecents, 0, 8096, -13160, 0, "Envelope attack time"}, true, kTcMin, kTcMax, 1, false, "Atk", PanelId::Env1, 36, 8},
    {{kDecay, "Env Decay", ParamKind::Timecents, 0, 8096, -2359, 0, "Envelope decay time"}, true, kTcMin, kTcMax, 1, false, "Dcy", PanelId::Env1, 36, 51},
    {{kSustain, "Env Sustain", ParamKind::Number, 0, 127, 112, 0, "ENVELOPE SUSTAIN LEVEL - Scales to between 0 and 1."}, false, 0, 0, 0, false, "Sus", PanelId::Env1, 36, 94},
    {{kRelease, "Env Release", ParamKind::Timecents, 0, 8096, -1159, 0, "Envelope release time"}, true, kTcMin, kTcMax, 1, false, "Rel", PanelId::Env1, 36, 137},
    {{kExciteWave, "ExciteWave", ParamKind::Waveform, 0, 127, 28, 0, "Waveform type for string exciter"}, false, 0, 0, 0, true, "Wave", PanelId::Excite, 4, 88},
    {{kExciteFrq, "ExciteFrq", ParamKind::NoteFrequency, -33, 128, 12, 0, "Frequency exciter is set to before excitation"}, false, 0, 0, 0, false, "Frq", PanelId::Excite, 36, 8},
    {{kExcitePhase, "ExcitePhase", ParamKind::Hundredths, 1, 100, 12, 0, "Start phase of the excitation"}, false, 0, 0, 0, false, "Phs", PanelId::Excite, 36, 51},
    {{kPosition, "Position", ParamKind::RangePercent, 0, 1000, 150, 0, "Position where string gets excited"}, false, 0, 0, 0, false, "Pos", PanelId::String, 38, 94},
    {{kPosWndAmp, "PosWndAmp", ParamKind::HalfRangePercent, 0, 1000, 500, 0, "Force that string gets excited with . Like how hard you hit the string with a plectrum"}, false, 0, 0, 0, false, "Wnd", PanelId::String, 38, 137},
    // Four pixels right of 198, so that its caption clears the "Sustain" switch at the program's fonts.
    {{kUsePos, "UsePos", ParamKind::OffOn, 0, 1, 0, 0, "Applies the position envelope to the excitation impulse"}, false, 0, 0, 0, true, "UsePos", PanelId::String, 4, 202},
    {{kFeedback, "Feedback", ParamKind::SignedPercent, -1000, 1000, 0, 0, "Feedback of string back into string"}, false, 0, 0, 0, false, "Fbk", PanelId::String, 38, 180},
    {{kRevShift, "RevShift", ParamKind::Number, -128, 127, 0, 1, "Shift initial phase of reverse wave by \"n\" samples"}, false, 0, 0, 0, false, "-Shft", PanelId::String, 38, 352},
    {{kForShift, "ForShift", ParamKind::Number, -128, 127, 0, 1, "Shift initial phase of forward moving wave by \"n\" samples"}, false, 0, 0, 0, false, "+Shft", PanelId::String, 38, 395},
    {{kForAmt, "ForAmt", ParamKind::RangePercent, 0, 1000, 1000, 0, "Amount of forward wave"}, false, 0, 0, 0, false, "+Amt", PanelId::String, 38, 481},
    {{kRevAmt, "RevAmt", ParamKind::RangePercent, 0, 1000, 1000, 0, "Amount of reverse wave"}, false, 0, 0, 0, false, "-Amt", PanelId::String, 38, 438},
    {{kForPan, "ForPan", ParamKind::Pan7, 0, 127, 64, 1, kPanHint}, false, 0, 0, 0, false, "+Pan", PanelId::String, 38, 567},
    {{kRevPan, "RevPan", ParamKind::Pan7, 0, 127, 64, 1, kPanHint}, false, 0, 0, 0, false, "-Pan", PanelId::String, 38, 524},
    {{kDetune, "Detune", ParamKind::Cents, -100, 100, 0, 0, "Detune amount of second wave in string ."}, false, 0, 0, 0, false, "Detune", PanelId::String, 38, 309},
    {{kSustainOn, "Sustain", ParamKind::OffOn, 0, 1, 0, 0, "If this is off , then the string will not sustain"}, false, 0, 0, 0, true, "Sustain", PanelId::String, 4, 98},
    {{kClip, "Clip", ParamKind::Hundredths, 0, 1000, 999, 0, "Distortion threshold . (Clamped to twice clipping value)"}, false, 0, 0, 0, false, "Clip", PanelId::String, 38, 223},
    {{kFltAmt, "FltAmt", ParamKind::Hundredths, -500, 500, 50, 0, "String filter feedback ."}, false, 0, 0, 0, false, "Flt", PanelId::String, 38, 266},
    {{kEnvCurve, "Env1DB", ParamKind::CurveType, 0, 1, 1, 0, "Selects a curve to use for the envelope. Linear is straight line up or down, DB Log is DB scaled level. Use DBLog for more natural sounding instrument."}, true, 0, 255, 2, true, "Mode", PanelId::Env1, 4, 76},
};
// clang-format on

} // namespace

TVStringSynth::TVStringSynth()
{
    Polarity = 1;
    cards::SetIdentity(*this, {"VStringSynth", "String instrument using a basic digital waveguide.", "StRg", kHelpTopic,
                               kParameterCount});
    Kind = cards::kKindInstrument;
    HasEditorFlag = true;
    EditorHeight = kEditorHeight;
    CreateVoiceObjects();
    SetVoicesInfo();
    Polyphony = 5;
    AllVoicesOff();
}

TVStringSynth::~TVStringSynth()
{
    cards::PluginLock lock(*this);
    FreeVoiceObjects();
}

void TVStringSynth::CreateVoiceObjects()
{
    for (TStringVoice& v : VoiceRecords) {
        v.Age = 0;
        v.State = kVoiceIsFree;
        v.Envelope = std::make_unique<TDSPADSR>();
        v.Envelope->SetBuffered(true);
        v.Exciter = std::make_unique<TDSPOscillator>();
        v.Exciter->SetAmplitude(1.0f);
        v.UpdateCounter = -1;
    }
    LastRecord = &VoiceRecords[0];
    LastRecord->LastPitch = kNoPitch;
}

void TVStringSynth::FreeVoiceObjects()
{
    for (TStringVoice& v : VoiceRecords) {
        v.Envelope.reset();
        v.Exciter.reset();
    }
}

void TVStringSynth::SetVoicesInfo()
{
    for (TStringVoice& v : VoiceRecords) {
        v.Envelope->SetInfo(*Info);
        v.Exciter->SetInfo(*Info);
    }
}

void TVStringSynth::SetInfo(TDSPRateInfo& Record)
{
    Base::SetInfo(Record);
    SetVoicesInfo();
    // Lengths and glide are kept in samples of the rate.
    if (Initialized)
        for (int32_t i : {int32_t(kGlide), int32_t(kStringLength)})
            ParameterChanged(i);
}

void TVStringSynth::Initialize()
{
    Base::Initialize();
    ApplyEveryParameter(*this);
}

void TVStringSynth::UpgradeProgram(int32_t Program, int32_t Version)
{
    Base::UpgradeProgram(Program, Version);
    // The FX rack's optional roles came with version 12.
    if (Version < 12)
        for (int32_t r = synth::kFirstOptionalRole; r < synth::kRoleCount; ++r)
            ResetParameterInProgram(Program, kFirstFXParam + r);
}

void TVStringSynth::PrepareEditor()
{
    if (EditorPrepared) return;
    EditorPrepared = true;
    if (!FXRolesPlaced) {
        for (int32_t r = 0; r < synth::kRoleCount; ++r)
            RoleParam[size_t(r)] = int16_t(kFirstFXParam + r);
        FXRolesPlaced = true;
    }
    BuildFXParamMap();
}

void TVStringSynth::DeclareParameters()
{
    Base::DeclareParameters();
    VoicesParameter = kVoices;
    if (!ParamInfos || ParamInfos->Declared) return;
    const int32_t panels[] = {MainPanel, Env1Panel, ExcitePanel, StringPanel};
    for (const Row& r : kRows) {
        TParamInfo& p = ParamInfo(r.Index);
        if (r.Real)
            InitParamInfoReal(r.Kind, p, r.Name, r.Randomizable, r.Default, r.Min, r.Max, r.RealMin, r.RealMax, 1.0f,
                              r.Flag, r.Hint);
        else
            cards::DeclareRow(p, r);
        using cards::CaptionLook;
        using cards::ControlKind;
        SetParamControl(p, int32_t(r.Switch ? ControlKind::ChoiceBox : ControlKind::Knob), panels[size_t(r.Panel)],
                        r.Left, r.Top, 1, r.Label, r.Switch ? int32_t(CaptionLook::Left) : 0);
    }
}

void TVStringSynth::CreatePanels()
{
    Base::CreatePanels();
    if (!HasEditor() || !Body) return;
    ContainerPanel = AddPanel(new TSPThemeGUIPanel(Body.get(), ""));
    TSPThemeGUIPanel* container = Panels[size_t(ContainerPanel)];
    MainPanel = AddPanel(new TSPThemeGUIPanel(container, "Main"));
    Env1Panel = AddPanel(new TSPThemeGUIPanel(container, "Env1"));
    ExcitePanel = AddPanel(new TSPThemeGUIPanel(container, "Excite"));
    StringPanel = AddPanel(new TSPThemeGUIPanel(container, "String"));
}

void TVStringSynth::LayoutPanels()
{
    Base::LayoutPanels();
    if (ContainerPanel < 0) return;
    const TSPThemeGUIPanel* title = Panels[size_t(TitlePanelIndex)];
    const int16_t left = int16_t(title->AbsLeft), width = int16_t(title->Width);
    const int16_t top = int16_t(title->AbsTop + title->Height + 1);
    SetPanelBounds(ContainerPanel, left, top, width, 172);
    SetPanelBounds(MainPanel, left, int16_t(top + 1), 280, 80);
    SetPanelBounds(Env1Panel, int16_t(left + 281), int16_t(top + 1), 260, 80);
    const int16_t exciteLeft = int16_t(left + 281 + 261);
    SetPanelBounds(ExcitePanel, exciteLeft, int16_t(top + 1), int16_t(width - exciteLeft), 80);
    SetPanelBounds(StringPanel, left, int16_t(top + 1 + 80 + 1), width, 88);
    LayoutFXPages(left, int16_t(top + 172 + 20), width, 150);
}

void TVStringSynth::UpdatePanels()
{
    Base::UpdatePanels();
    if (ContainerPanel < 0 || !FXNoteBookButtons[0]) return;
    const TSPThemeGUIPanel* container = Panels[size_t(ContainerPanel)];
    const int32_t left = container->AbsLeft, top = container->AbsTop + container->Height + 2;
    const int32_t pages[] = {ReverbPanel, ChorusPanel, DistPanel, XFilterPanel,
                             DelayPanel,  PhaserPanel, EQPanel,   FXPagePanel};
    for (int32_t k = 0; k < 8; ++k) {
        PlaceNoteBookButton(FXNoteBookButtons[size_t(k)], kPagesGroup, left + 64 * k, top, k);
        SetPanelPage(pages[k], kPagesGroup, int16_t(k), 0);
    }
    const TSPThemeGUIPanel* reverb = Panels[size_t(ReverbPanel)];
    Body->SetGroupFrame(kPagesGroup, left - 2, top - 2, reverb->AbsLeft + reverb->Width + 2,
                        reverb->AbsTop + reverb->Height + 2);
    CreatePresetButtons();
}

void TVStringSynth::SetVoiceCount(int32_t Count)
{
    Polyphony = PoolSize = LimitVoices<TStringVoice>(VoiceRecords, Count, SoundingCount);
}

void TVStringSynth::ParameterChanged(int32_t Index)
{
    Base::ParameterChanged(Index);
    if (Index < cards::kFirstOwnParameter || Index > kEnvCurve) return;
    const float value = GetParameter(Index);
    const int32_t iv = GetParameterInt(Index);
    const float v = float(iv);
    cards::PluginLock lock(*this);
    switch (Index) {
    case kGain:
        MasterGain = LevelToLin(value * 0.001f);
        break;
    case kTune:
    case kFine:
        BaseTune = float(GetParameterInt(kTune)) + float(GetParameterInt(kFine)) * 0.01f;
        TuningChanged();
        break;
    case kFirstNoteEnv:
        FirstNoteEnvelopeOn = iv > 0;
        break;
    case kVoices:
        SetVoiceCount(GetVoiceCount());
        break;
    case kGlide:
        GlideSamples = iv * Info->SamplesPerMs;
        break;
    case kBendRange:
        ChannelValues[cards::kBendRange] = v;
        ApplyPitchBend();
        break;
    case kStringLength:
        // The table bounds the string at any rate.
        StringLength = std::clamp(double(iv) * double(Info->SampleRate) / 44100.0, 1.0, double(kTableSize));
        break;
    case kProbability:
        Probability = double(iv) * 0.001;
        break;
    case kAttack:
    case kDecay:
    case kRelease:
        for (TStringVoice& s : VoiceRecords) {
            const float ms = TimecentsToMs(value);
            if (Index == kAttack) s.Envelope->SetAttack(ms);
            if (Index == kDecay) s.Envelope->SetDecay(ms);
            if (Index == kRelease) s.Envelope->SetRelease(ms);
        }
        break;
    case kSustain:
        for (TStringVoice& s : VoiceRecords)
            s.Envelope->SetSustain(v / 127.0f);
        break;
    case kExciteWave:
        for (TStringVoice& s : VoiceRecords)
            if (s.Exciter->WaveformIndex != int16_t(iv)) s.Exciter->SetWaveform(v);
        break;
    case kExciteFrq:
        for (TStringVoice& s : VoiceRecords)
            s.Exciter->SetFrequency(FastNoteToHz(v) * 10.0f);
        break;
    case kExcitePhase:
        ExcitePhase = v * 0.01f;
        break;
    case kPosition:
        Position = v * 0.001f;
        break;
    case kPosWndAmp:
        PosWindowAmp = v * 0.01f;
        break;
    case kUsePos:
        UsePosition = iv > 0;
        break;
    case kFeedback:
        Feedback = v * 0.001f * 0.001f;
        break;
    case kRevShift:
        ReverseShift = int16_t(iv);
        break;
    case kForShift:
        ForwardShift = int16_t(iv);
        break;
    case kForAmt:
        ForwardAmount = v * 0.001f;
        break;
    case kRevAmt:
        ReverseAmount = v * 0.001f;
        break;
    case kForPan:
        ForwardPan = v / 127.0f;
        ForwardPanC = 1.0f - ForwardPan;
        break;
    case kRevPan:
        ReversePan = v / 127.0f;
        ReversePanC = 1.0f - ReversePan;
        break;
    case kDetune:
        Detune = v * 0.01f;
        break;
    case kSustainOn:
        SustainOn = iv == 1;
        break;
    case kClip:
        ClipLevel = v * 0.01f;
        break;
    case kFltAmt:
        FilterAmount = v * 0.01f;
        break;
    case kEnvCurve:
        SetEnv1Curve(int16_t(iv));
        break;
    default:
        break;
    }
}

void TVStringSynth::NoteOn(const TCardMidiEvent& Event)
{
    if (Polyphony <= 0) return;
    const int32_t key = std::clamp<int32_t>(Event.Number, 0, 127);
    const float velocity = float(std::clamp<int32_t>(Event.Value, 0, 127)) / 127.0f;
    const FixedVoiceChoice choice = ChooseFixedVoice<TStringVoice>(VoiceRecords, Polyphony);
    if (choice.Voice < 0) return;
    TStringVoice& v = VoiceRecords[size_t(choice.Voice)];
    v.Velocity = velocity;
    if (FirstNoteEnvelopeOn && choice.AnyHeld) {
        TStringVoice* ref = LegatoReference<TStringVoice>(VoiceRecords, Polyphony, LastRecord);
        if (!choice.Stolen && ref && ref != &v) {
            v.ForwardPos = ref->ForwardPos;
            v.ReversePos = ref->ReversePos;
            v.Table = ref->Table;
            v.Length = ref->Length;
            v.ReadStep = ref->ReadStep;
            v.ReadPos = ref->ReadPos;
            v.ForwardStep = ref->ForwardStep;
            v.ReverseStep = ref->ReverseStep;
        }
        if (!choice.Stolen) ContinueEnvelope(*v.Envelope, ref ? ref->Envelope.get() : nullptr, velocity, choice.Reused);
        v.ExcitePending = 0;
    } else {
        v.Envelope->Restart(velocity);
        v.ExcitePending = 1;
    }
    v.State = kVoiceSounding;
    v.StartPitch = LastRecord->LastPitch;
    v.Key = key;
    v.UpdateCounter = -1;
    if (v.StartPitch == kNoPitch) v.StartPitch = LastRecord->LastPitch = float(key);
    v.Age = 0;
    LastRecord = &v;
    // A voice taken back while it sounded is counted already.
    if (!choice.Reused && !choice.Stolen) ++SoundingCount;
}

void TVStringSynth::NoteOff(const TCardMidiEvent& Event)
{
    for (int32_t i = 0; i < Polyphony; ++i) {
        TStringVoice& v = VoiceRecords[size_t(i)];
        if (v.State != kVoiceSounding || v.Key != Event.Number) continue;
        v.Envelope->Reset();
        v.State = kVoiceReleased;
        return;
    }
}

void TVStringSynth::AllVoicesOff()
{
    for (TStringVoice& v : VoiceRecords) {
        v.State = kVoiceIsFree;
        v.Age = 0;
        v.Envelope->Kill();
        v.Key = 48;
        v.StartPitch = v.LastPitch = 48.0f;
    }
    LastRecord->LastPitch = kNoPitch;
    SoundingCount = 0;
}

void TVStringSynth::SetSteps(TStringVoice& V, float Pitch)
{
    const float len = float(StringLength);
    V.ForwardStep = PitchRatio(Info->SampleRate, Pitch, len);
    V.ReverseStep = PitchRatio(Info->SampleRate, Pitch + Detune, len);
}

void TVStringSynth::Excite(TStringVoice& V, float Pitch)
{
    V.ExcitePending = 0;
    V.Length = std::clamp(RoundF(float(StringLength)), 1, kTableSize);
    V.ReadStep = 1.0f;
    SetSteps(V, Pitch);
    const float base = UsePosition ? Position : 0.0f;
    V.ForwardPos = WrapPosition((base + float(ForwardShift)) * V.ForwardStep, V.Length);
    V.ReversePos = WrapPosition((base + float(ReverseShift)) * V.ReverseStep, V.Length);
    V.ReadPos = WrapPosition(float(V.Length) * Position, V.Length);
    TDSPOscillator& x = *V.Exciter;
    x.SetStartPhase(ExcitePhase);
    x.ResetPhase();
    const float p = float(V.Length) * Position;
    for (int32_t j = 0; j < V.Length; ++j) {
        x.Process();
        float s = x.OutputValue;
        if (UsePosition) {
            const float jf = float(j);
            const float w = jf < p ? jf / p : 1.0f - (jf - p) / (float(V.Length) - p);
            s *= w * PosWindowAmp;
        }
        V.Table[size_t(j)] = s;
    }
}

void TVStringSynth::UpdateStringVoice(TStringVoice& V)
{
    if (V.UpdateCounter != -1) V.Age += Info->SamplesPerMs;
    const float key = float(V.Key);
    float pitch = GlideSamples > V.Age ? V.StartPitch + float(V.Age) / float(GlideSamples) * (key - V.StartPitch) : key;
    pitch += TotalTune + PitchBendSemitones;
    V.LastPitch = key;
    if (V.ExcitePending) Excite(V, pitch);
    SetSteps(V, pitch);
    V.UpdateCounter = 0;
}

namespace {

// Linear interpolation of the string at a position inside 0 .. Length - 1.
inline float ReadTable(const TStringVoice& V, float Pos)
{
    const int32_t i0 = FastFloor(Pos);
    const int32_t i1 = i0 + 1 >= V.Length ? 0 : i0 + 1;
    const float a = V.Table[size_t(i0)];
    return a + (V.Table[size_t(i1)] - a) * (Pos - float(i0));
}

} // namespace

void TVStringSynth::Process()
{
    OutputSounding = false;
    const int32_t n = Frames();
    float* out = OutputBlock(0);
    std::fill(out, out + 2 * n, 0.0f);
    float* mixL = MixL.Data();
    float* mixR = MixR.Data();
    bool any = false;
    if (SoundingCount > 0) {
        const int32_t perMs = Info->SamplesPerMs;
        const float probability = float(Probability + 0.0001);
        float c = 0.0f;
        for (int32_t vi = 0; vi < Polyphony; ++vi) {
            TStringVoice& v = VoiceRecords[size_t(vi)];
            if (v.State == kVoiceIsFree) continue;
            if (!any) {
                std::fill_n(mixL, n, 0.0f);
                std::fill_n(mixR, n, 0.0f);
                OutputSounding = true;
                any = true;
            }
            if (v.UpdateCounter == -1) UpdateStringVoice(v);
            TDSPADSR& env = *v.Envelope;
            env.ProcessInPlace(env.OutputBlock);
            if (Env1CurveTable) ApplyCurveTable(env.OutputBlock, Env1CurveTable, perMs);
            if (v.UpdateCounter >= perMs) UpdateStringVoice(v);
            v.UpdateCounter += perMs;
            const float len = float(v.Length);
            const int32_t last = v.Length - 1;
            for (int32_t k = 0; k < n; ++k) {
                const float a = env.OutputBlock[k] * float(MasterGain);
                if (Random.NextFloat() < probability) {
                    ++FilterSteps;
                    const int32_t i = FastFloor(v.ReadPos);
                    const int32_t nb = i - 1 < 0 ? last : i - 1;
                    const float y = v.Table[size_t(i)] + (v.Table[size_t(nb)] - v.Table[size_t(i)]) * FilterAmount;
                    c = y + std::fabs(c) * Feedback * float(Polarity);
                    if (std::fabs(c) > ClipLevel) c = (c > 0.0f ? 1.0f : -1.0f) * ClipLevel * 2.0f;
                    v.Table[size_t(i)] = c;
                }
                v.ForwardPos += v.ForwardStep;
                v.ReversePos -= v.ReverseStep;
                if (v.ForwardPos >= len) v.ForwardPos -= len;
                if (v.ReversePos < 0.0f) v.ReversePos += len;
                // Steps of a string length or more, or far shifts, need the full wrap.
                v.ForwardPos = WrapPosition(v.ForwardPos, v.Length);
                v.ReversePos = WrapPosition(v.ReversePos, v.Length);
                const float f = ReadTable(v, v.ForwardPos) * ForwardAmount;
                const float r = ReadTable(v, v.ReversePos) * ReverseAmount;
                v.ReadPos += v.ReadStep;
                if (v.ReadPos >= len) {
                    v.ReadPos = SustainOn ? 0.0f : WrapPosition(v.ReadPos - len, v.Length);
                    // Stored sounds rely on the byte's wrap: 1, 255, 1, ...
                    Polarity = uint8_t(-Polarity);
                }
                mixL[k] += a * (r * ReversePanC + f * ForwardPanC);
                mixR[k] += a * (r * ReversePan + f * ForwardPan);
            }
            if (env.Finished) {
                v.State = kVoiceIsFree;
                --SoundingCount;
            }
        }
    }
    if (!any) {
        std::fill_n(mixL, n, 0.0f);
        std::fill_n(mixR, n, 0.0f);
    }
    ProcessFXRack();
    ProcessOutputStage();
}

} // namespace inst::vstring

namespace inst {

TDSPPLuginX** VStringSynthRizudUdivMain() { return (new vstring::TVStringSynth)->GetHandle(); }

} // namespace inst

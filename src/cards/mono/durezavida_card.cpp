// DUrezAvida: kicks, toms and percussion. Each note starts one of four drum voices: a sine
// sweeping from a start to an end frequency under a piecewise-linear level, mixed with a short
// thump sine; at the note's end the voice fades out in 256 samples. The voices sum into the
// FX rack's mix, then the FX rack and the output stage run.

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <numbers>

#include "cards/mono/light_mono.h"
#include "cards/mono/mono_family.h"
#include "foundation/conversions.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "synthengine/fx_rack.h"
#include "synthengine/voice_pool.h"
#include "themes/button_controls.h"
#include "themes/gui_control.h"

namespace mono {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr int32_t kFirstFXParam = 28;
constexpr int32_t kParamCount = 345;
constexpr int16_t kPagesGroup = 10;

// A sine's phase in radians with its step per sample.
struct TCoscillator {
    int32_t Rate = 44100;
    float RadiansPerHz = kTwoPi / 44100.0f;
    float Phase = 0.0f;
    float Step = 0.015f;

    float Next()
    {
        // The phase is returned before it advances, so a drum's first sample is sin(0) = 0. One
        // subtraction brings the phase back into range while Step is at most one turn.
        const float p = Phase;
        Phase += Step;
        if (Phase > kTwoPi) Phase -= kTwoPi;
        return p;
    }
    // Uses the current RadiansPerHz, and SetRate does not adjust Step, so the rate has to be set
    // first, as NoteStart does for the thump.
    void SetFrequency(float Hz) { Step = Hz * RadiansPerHz; }
    void SetRate(int32_t R)
    {
        Rate = R;
        RadiansPerHz = kTwoPi / float(R);
    }
};

// What every note hands to its drum, recomputed by the parameters.
struct DrumSettings {
    // Steps are radians per sample before the key's scaling; ends and lengths count samples from
    // the note's start. Levels run on a scale up to 32767, and DecayStep and ReleaseStep are
    // stored as falls per sample, which NoteStart negates.
    float StartStep = 0.0f, StepChange = 0.0f;
    int16_t DecMode = 0;
    // This length and ThumpLength are divisors in ParameterChanged; starting at 1 keeps those
    // divisions defined before their own parameters arrive.
    float SweepLength = 1.0f;
    float StartLevel = 0.0f, AttackEnd = 0.0f, DecayEnd = 0.0f;
    float AttackIncrement = 0.0f, DecayStep = 0.0f, ReleaseStep = 0.0f;
    float NoteLength = 2.0f, ThumpLength = 1.0f, ThumpLevel = 0.0f, ThumpStep = 0.0f, ThumpFreq = 0.0f;
    float NoteGain = 0.0f;
    int16_t DrumWeight = 100;
    int32_t SampleRate = 44100;
};

// A drum goes from kPlaying to kFading to kIdle, and only NoteStart takes it back. NoteOn gives a
// new note to an idle drum only.
enum : int32_t { kIdle = 0, kPlaying = 3, kFading = 5 };

// One voice, rendered a sample at a time. It keeps its own copy of the settings, so parameter
// edits reach the next note and not one already sounding; the card's DrumGain is applied outside
// it.
class TDrum {
public:
    void NoteStart(int32_t Key, const DrumSettings& S)
    {
        // 6.875 x 2^((key - 57) / 12): 1.0 near key 24, about 8.18 at key 60.
        const float k = FastNoteToHz(float(Key - 60));
        // Start frequency, slope and thump frequency are all scaled by the key's factor, so the
        // sweep keeps its ratio of start to end at each key.
        Osc.Step = S.StartStep * k;
        ThumpOsc.SetRate(S.SampleRate);
        ThumpOsc.SetFrequency(S.ThumpFreq * k);
        StepChange = S.StepChange * k;
        Counter = 0;
        NoteLength = S.NoteLength;
        SweepLength = S.SweepLength;
        SweepReciprocal = ReciprocalF(S.SweepLength);
        ThumpLength = S.ThumpLength;
        DecMode = S.DecMode;
        // Its meaning depends on the mode: for a sweep of 1000 samples mode 1 stores a fall of
        // 0.0015 per sample, mode 2 the count 1500 from which n is taken.
        SweepShape = DecMode == 1 ? 1.5f * SweepReciprocal : DecMode == 2 ? 1.5f * SweepLength : 0.0f;
        // AttackEnd is exactly 0 when there is no attack; the drum then begins at StartLevel,
        // already in its decay. Otherwise it climbs from silence until AttackEnd.
        if (S.AttackEnd == 0.0f) {
            Level = S.StartLevel;
            StageEnd = S.DecayEnd;
            LevelStep = -S.DecayStep;
        } else {
            Level = 0.0f;
            StageEnd = S.AttackEnd;
            LevelStep = S.AttackIncrement;
        }
        DecayEnd = S.DecayEnd;
        DecayStep = -S.DecayStep;
        ReleaseStep = -S.ReleaseStep;
        ThumpLevel = S.ThumpLevel;
        ThumpStep = S.ThumpStep;
        NoteGain = S.NoteGain;
        Osc.Phase = ThumpOsc.Phase = 0.0f;
        State = kPlaying;
    }

    float Render()
    {
        const float n = float(Counter);
        float out;
        // ThumpStep is the thump's level divided by its length, so the level has fallen to about
        // zero when this branch ends, and dropping the second sine makes no audible jump.
        if (n < ThumpLength) {
            const float p1 = Osc.Next(), p2 = ThumpOsc.Next();
            out = (std::sin(p1) * Level + std::sin(p2) * ThumpLevel) * NoteGain;
            ThumpLevel -= ThumpStep;
        } else {
            out = std::sin(Osc.Next()) * Level * NoteGain;
        }
        // The sweep depends on the counter alone, so it goes on during a fade too. Past
        // SweepLength the frequency is held, and mode 3 keeps the start frequency throughout.
        if (n < SweepLength) {
            switch (DecMode) {
            case 0:
                Osc.Step += StepChange;
                break;
            case 1:
                // The factor falls in a straight line: over 1000 samples from 2.2485 at n = 0 to
                // 0.75 at n = 999, so the pitch moves fastest at the start.
                Osc.Step += (2.25f - (n + 1.0f) * SweepShape) * StepChange;
                break;
            case 2:
                // Here the factor goes from 1.5 to about 0.5. It averages about 1, so the sweep
                // arrives near the end frequency but covers more of the way early.
                Osc.Step += (SweepShape - n) * SweepReciprocal * StepChange;
                break;
            default:
                break;
            }
        }
        // Must come before the state test: a drum that reaches its length begins its fade in this
        // same sample and enters no further level stage. Later calls do nothing, as Release acts
        // only on a playing drum.
        if (n >= NoteLength) Release();
        if (State == kPlaying) {
            // Stages change by the counter, not by the level reached. The attack hands over to the
            // decay, and once DecayEnd has passed the release runs until NoteLength. In model one
            // DecayEnd equals NoteLength, so the fade takes over first and no release stage
            // occurs.
            if (n >= StageEnd) {
                if (n < DecayEnd) {
                    StageEnd = DecayEnd;
                    LevelStep = DecayStep;
                } else {
                    StageEnd = NoteLength;
                    LevelStep = ReleaseStep;
                }
            }
            Level += LevelStep;
        } else if (State == kFading) {
            // Level stands still here and only the gain falls. The small threshold ends the fade
            // despite rounding, and a note whose gain is not above it goes idle at once.
            if (NoteGain > 0.00003f)
                NoteGain -= FadeStep;
            else
                State = kIdle;
        }
        ++Counter;
        return out;
    }

    void Release()
    {
        // A second release during a fade would take FadeStep from the gain already lowered and
        // stretch the fade.
        if (State != kPlaying) return;
        State = kFading;
        FadeStep = NoteGain / 256.0f;
    }

    TCoscillator Osc, ThumpOsc;
    float StepChange = 0.0f;
    int16_t DecMode = 0;
    float SweepShape = 0.0f;
    int32_t Counter = 0;
    float NoteLength = 0.0f, SweepReciprocal = 0.0f, SweepLength = 0.0f, ThumpLength = 0.0f;
    float Level = 0.0f, StageEnd = 0.0f, DecayEnd = 0.0f, LevelStep = 0.0f;
    float DecayStep = 0.0f, ReleaseStep = 0.0f;
    float ThumpLevel = 0.0f, ThumpStep = 0.0f;
    float FadeStep = 0.0f, NoteGain = 0.0f;
    bool Sounding = false;
    int32_t State = kIdle;
    // The frame of each block its own blocks start at, and whether it renders the one it is in.
    int32_t GridFrame = 0;
    bool Running = false;
};

struct DrumSlot {
    float Velocity = 0.0f;
    int32_t Key = -1;
    TDrum Drum;
};

using cards::IndexOf;
using light::Row;
constexpr float kNoReal = 0.0f;

// The order fixes the parameter indices, 10 to 27, so inserting an entry would move the ones after
// it.
enum class Param : int32_t {
    StartFrq = 10,
    EndFrq,
    FrqDecay,
    StartAmp,
    EndAmp,
    Length,
    Volume,
    DecMode,
    Compatible,
    NewNote,
    AttackUpTo,
    DecayUpTo,
    SustainVolume,
    Mix,
    ThumpLength,
    ThumpFreq,
    Reserved,
    Gain,
};
static_assert(IndexOf(Param::Gain) + 1 == kFirstFXParam);

// The rows at top 6 are selectors of size 34; the rest are faders of size 0.
// clang-format off
const Row kDrumRows[] = {
    {{.Index = IndexOf(Param::StartFrq), .Name = "Start Frq", .Kind = ParamKind::Hertz, .Min = 40, .Max = 4096, .Default = 200, .Randomizable = 1, .Hint = "Start Frequency in hertz"}, {.Label = "StartF", .Top = 42, .Left = 273}},
    {{.Index = IndexOf(Param::EndFrq), .Name = "End Frq", .Kind = ParamKind::Hertz, .Min = 10, .Max = 1024, .Default = 44, .Randomizable = 1, .Hint = "End Frequency in hertz"}, {.Label = "EndF", .Top = 42, .Left = 326}},
    {{.Index = IndexOf(Param::FrqDecay), .Name = "Frq Decay", .Kind = ParamKind::Milliseconds, .Min = 10, .Max = 300, .Default = 65, .Randomizable = 1, .Hint = "Frequency down speed in milliseconds"}, {.Label = "F-Dcy", .Top = 42, .Left = 379}},
    {{.Index = IndexOf(Param::StartAmp), .Name = "Start Amp (1)", .Kind = ParamKind::RangePercent, .Min = 0, .Max = 32767, .Default = 10000, .Randomizable = 1, .Hint = "Starting Amplitude . Only compatible with 1"}, {.Label = "StartA", .Top = 42, .Left = 61}},
    {{.Index = IndexOf(Param::EndAmp), .Name = "End Amp (1)", .Kind = ParamKind::RangePercent, .Min = 0, .Max = 32767, .Default = 2000, .Randomizable = 1, .Hint = "Ending Amplitude . Only works when compatible is set to 1"}, {.Label = "EndA", .Top = 42, .Left = 114}},
    {{.Index = IndexOf(Param::Length), .Name = "Length", .Kind = ParamKind::Milliseconds, .Min = 10, .Max = 500, .Default = 110, .Randomizable = 1, .Hint = "Duration of the note (ms)"}, {.Label = "Len", .Top = 42, .Left = 220}},
    {{.Index = IndexOf(Param::Volume), .Name = "Volume", .Kind = ParamKind::HalfRangePercent, .Min = 0, .Max = 32767, .Default = 16383, .Randomizable = 1, .Hint = "Volume"}, {.Label = "XVol", .Top = 42, .Left = 167}},
    // Four pixels right of 212, where its caption would run onto "Compat".
    {{.Index = IndexOf(Param::DecMode), .Name = "Dec Mode", .Kind = ParamKind::Number, .Min = 0, .Max = 3, .Default = 1, .Randomizable = 1, .Hint = "Decrement Mode"}, {.Label = "Dec Mode", .Top = 6, .Left = 216}},
    {{.Index = IndexOf(Param::Compatible), .Name = "Compatible(1/2)", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 1, .Hint = "Compatible with version"}, {.Label = "Compat", .Top = 6, .Left = 96}},
    {{.Index = IndexOf(Param::NewNote), .Name = "NNf", .Kind = ParamKind::Number, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 1, .Hint = "New Note Function"}, {.Label = "NNA", .Top = 6, .Left = 318}},
    {{.Index = IndexOf(Param::AttackUpTo), .Name = "Attack up to (2)", .Kind = ParamKind::Number, .Min = 0, .Max = 99, .Default = 2, .Randomizable = 1, .Hint = "Attack from 0/100 to x/100. Only for comaptible = 2"}, {.Label = "Atk", .Top = 42, .Left = 432}},
    {{.Index = IndexOf(Param::DecayUpTo), .Name = "Decay up to (2)", .Kind = ParamKind::Number, .Min = 1, .Max = 100, .Default = 63, .Randomizable = 1, .Hint = "Decay from Attack to x/100 . Only for compatible = 2"}, {.Label = "Dcy", .Top = 42, .Left = 485}},
    {{.Index = IndexOf(Param::SustainVolume), .Name = "Sustain Volume (2)", .Kind = ParamKind::Number, .Min = 0, .Max = 100, .Default = 55, .Randomizable = 1, .Hint = "Sustain Volume at Decay-End Pos"}, {.Label = "Sus", .Top = 42, .Left = 538}},
    {{.Index = IndexOf(Param::Mix), .Name = "Drum&&Thump Mix", .Kind = ParamKind::RangePercent, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 1, .Hint = "Mix of Drum and Thump Signals"}, {.Label = "Mix", .Top = 42, .Left = 591}},
    {{.Index = IndexOf(Param::ThumpLength), .Name = "Thump Length", .Kind = ParamKind::Milliseconds, .Min = 1, .Max = 60, .Default = 10, .Randomizable = 1, .Hint = "Thump Length"}, {.Label = "ThumpL", .Top = 42, .Left = 644}},
    {{.Index = IndexOf(Param::ThumpFreq), .Name = "Thump Freq", .Kind = ParamKind::Hertz, .Min = 10, .Max = 6000, .Default = 187, .Randomizable = 1, .Hint = "Thump Frequency"}, {.Label = "ThumpF", .Top = 42, .Left = 697}},
    {{.Index = IndexOf(Param::Reserved), .Name = "Reserved", .Kind = ParamKind::Number, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 1, .Hint = "Do not use"}, {.Label = nullptr, .Top = 0, .Left = 0}},
    {{.Index = IndexOf(Param::Gain), .Name = "Gain", .Kind = ParamKind::Level, .Min = 0, .Max = 1502, .Default = 350, .Randomizable = 1, .Hint = "Gain"}, {.Label = "Gain", .Top = 42, .Left = 8}},
};
// clang-format on

class TDUrezAvida : public TRizudUdivSynthBase<TRizududivGFXSynth> {
    using Base = TRizudUdivSynthBase<TRizududivGFXSynth>;

public:
    TDUrezAvida()
    {
        light::SetIdentity(*this, {"DUrezAvida",
                                   "Kick, tom, percussion and fx generator VSTi plugin. "
                                   "Its drum voice follows the classic swept-sine analogue kick.",
                                   "DrMs", 1226, kParamCount, 774, 302, false});
        Settings.SampleRate = Info->SampleRate;
        PoolSize = 1;
        AllVoicesOff();
        SplitsAtEvents = true;
    }

    bool ProcessBlock() override { return ProcessInstrumentBlock(); }

    void SetInfo(TDSPRateInfo& Record) override
    {
        Base::SetInfo(Record);
        Settings.SampleRate = Info->SampleRate;
    }

    void PrepareEditor() override
    {
        // Role r is tied to parameter 28 + r once; the map is built on each call, after the roles
        // are in place.
        if (!FXRolesPlaced) {
            for (int32_t r = 0; r < synth::kRoleCount; ++r)
                RoleParam[size_t(r)] = int16_t(kFirstFXParam + r);
            FXRolesPlaced = true;
        }
        BuildFXParamMap();
    }

    void DeclareParameters() override
    {
        Base::DeclareParameters();
        for (const Row& r : kDrumRows) {
            TParamInfo& info = ParamInfo(r.Index);
            cards::DeclareRow(info, r);
            // A row with no label, here Reserved, is declared as a parameter but gets no control.
            if (!r.Label) continue;
            const bool menu = r.Top == 6;
            // A selector's caption stands at its left, level with it: at top 6 a caption above
            // would stand in the title panel. Flag 1 is the style.
            using cards::CaptionLook;
            using cards::ControlKind;
            SetParamControl(info, int32_t(menu ? ControlKind::ChoiceBox : ControlKind::Knob), DrumPanel, r.Left, r.Top,
                            1, r.Label, menu ? int32_t(CaptionLook::Left) : 0);
        }
    }

    void UpgradeProgram(int32_t Program, int32_t Version) override
    {
        Base::UpgradeProgram(Program, Version);
        // The FX rack's optional roles came with version 12.
        if (Version < 12)
            for (int32_t r = synth::kFirstOptionalRole; r < synth::kRoleCount; ++r)
                ResetParameterInProgram(Program, kFirstFXParam + r);
    }

    void CreatePanels() override
    {
        Base::CreatePanels();
        // The index can be negative; LayoutPanels and UpdatePanels test for that before they use
        // it on Panels.
        DrumPanel = light::AddCardPanel(*this);
        if (DrumPanel >= 0) Panels[size_t(DrumPanel)]->Caption = "Drum";
    }

    void LayoutPanels() override
    {
        Base::LayoutPanels();
        if (DrumPanel < 0) return;
        light::PlaceCardPanel(*this, DrumPanel, 94);
        const TSPThemeGUIPanel* drum = Panels[size_t(DrumPanel)];
        // The 20 pixels under the drum panel leave room for the page buttons, which UpdatePanels
        // places 2 pixels below it.
        LayoutFXPages(int16_t(drum->AbsLeft), int16_t(drum->AbsTop + drum->Height + 20), int16_t(drum->Width), 150);
    }

    void UpdatePanels() override
    {
        Base::UpdatePanels();
        if (DrumPanel < 0 || !FXNoteBookButtons[0]) return;
        const TSPThemeGUIPanel* drum = Panels[size_t(DrumPanel)];
        const int32_t top = drum->AbsTop + drum->Height + 2;
        // The order here pairs page k with button k in the loop below.
        const int32_t pages[] = {ReverbPanel, ChorusPanel, DistPanel, XFilterPanel,
                                 DelayPanel,  PhaserPanel, EQPanel,   FXPagePanel};
        for (int32_t k = 0; k < 8; ++k) {
            PlaceNoteBookButton(FXNoteBookButtons[size_t(k)], kPagesGroup, drum->AbsLeft + 64 * k, top, k);
            SetPanelPage(pages[k], kPagesGroup, int16_t(k), 0);
        }
        const TSPThemeGUIPanel* reverb = Panels[size_t(ReverbPanel)];
        Body->SetGroupFrame(kPagesGroup, drum->AbsLeft - 2, top - 2, reverb->AbsLeft + reverb->Width + 2,
                            reverb->AbsTop + reverb->Height + 2);
        CreatePresetButtons();
    }

    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        const float v = float(GetParameterInt(Index));
        const float rate = float(Settings.SampleRate);
        switch (Param(Index)) {
        case Param::StartFrq:
        case Param::EndFrq:
        case Param::FrqDecay:
            if (Param(Index) == Param::StartFrq) Settings.StartStep = v * kTwoPi / rate;
            if (Param(Index) == Param::FrqDecay) Settings.SweepLength = v * rate * 0.001f;
            // SweepLength is updated first because the slope divides by it. At 44100 Hz, 200 to 44
            // Hz in 65 ms gives 2866.5 samples and a slope of -156 x 2 pi / (44100 x 2866.5),
            // about -0.00000775 for each sample.
            Settings.StepChange =
                (float(GetParameterInt(IndexOf(Param::EndFrq))) - float(GetParameterInt(IndexOf(Param::StartFrq)))) *
                kTwoPi / (rate * Settings.SweepLength);
            break;
        case Param::Mix: {
            // Above 0 the drum gives way: 40 leaves it 60 per cent, with the thump full. At or
            // below 0 the drum is full and the thump is scaled: -100 gives 0, -50 gives 16383.5
            // and 0 gives 32767.
            const float m = v;
            if (m > 0) {
                Settings.DrumWeight = int16_t(100 - int32_t(m));
                Settings.ThumpLevel = 32767.0f;
            } else {
                Settings.DrumWeight = 100;
                Settings.ThumpLevel = 327.67f * (m + 100.0f);
            }
            Settings.ThumpStep = Settings.ThumpLevel / Settings.ThumpLength;
            LevelModel();
            break;
        }
        case Param::Length:
            Settings.NoteLength = v * rate / 1000.0f;
            // The stage ends are shares of the note length, so they have to be renewed with it.
            LevelModel();
            break;
        case Param::StartAmp:
        case Param::EndAmp:
        case Param::Compatible:
        case Param::AttackUpTo:
        case Param::DecayUpTo:
        case Param::SustainVolume:
            LevelModel();
            break;
        case Param::Volume:
            // Enters a note's gain only under model two; for model one NoteOn takes StartAmp
            // instead.
            Settings.NoteGain = v / 32767.0f;
            break;
        case Param::DecMode:
            Settings.DecMode = int16_t(v);
            break;
        case Param::ThumpLength:
            Settings.ThumpLength = v * rate / 1000.0f;
            // The Mix case renews this quotient too, so it holds whichever of level and length
            // changes last.
            Settings.ThumpStep = Settings.ThumpLevel / Settings.ThumpLength;
            break;
        case Param::ThumpFreq:
            Settings.ThumpFreq = v;
            break;
        case Param::Gain:
            // Read for each rendered span, so drums already sounding follow it.
            DrumGain = LevelToLin(GetParameter(Index) * 0.001f);
            break;
        default:
            break;
        }
    }

    void NoteOn(const TCardMidiEvent& Event) override
    {
        cards::PluginLock lock(*this);
        for (DrumSlot& s : Slots) {
            // A fading drum still counts as taken. When none of the four is idle the note is
            // dropped, and no sounding drum is cut off for it.
            if (s.Drum.State != kIdle) continue;
            s.Velocity = float(std::clamp<int32_t>(Event.Value, 0, 127)) / 127.0f;
            s.Key = Event.Number;
            Settings.SampleRate = Info->SampleRate;
            // The velocity goes into a copy, so Settings.NoteGain keeps the plain volume for the
            // next note.
            DrumSettings note = Settings;
            // 8388352 is 32767 x 256, so both models give at most 1/256 at full velocity. Under
            // model one, StartAmp 10000 and velocity 127 give about 0.00119.
            note.NoteGain = ModelTwo() ? s.Velocity * Settings.NoteGain / 256.0f
                                       : float(GetParameterInt(IndexOf(Param::StartAmp))) * s.Velocity / 8388352.0f;
            s.Drum.NoteStart(Event.Number, note);
            s.Drum.Sounding = true;
            // RenderDrums leaves RenderFrame at the end of the span it has just rendered, so the
            // note begins at the frame of its event.
            s.Drum.GridFrame = RenderFrame;
            s.Drum.Running = true;
            return;
        }
    }

    void NoteOff(const TCardMidiEvent& Event) override
    {
        cards::PluginLock lock(*this);
        // Key is left in place when a drum ends by itself, so Sounding tells a live note from a
        // finished one. At most one drum is released per event.
        for (DrumSlot& s : Slots)
            if (s.Key == Event.Number && s.Drum.Sounding) {
                s.Drum.Release();
                return;
            }
    }

    // A panic must not leave drums playing: every sounding drum fades over its 256 samples.
    void AllVoicesOff() override
    {
        for (DrumSlot& s : Slots) {
            s.Drum.Release();
            s.Key = -1;
        }
    }

    void Process() override
    {
        const int32_t n = Frames();
        float* out = OutputBlock(0);
        std::fill(out, out + 2 * n, 0.0f);
        // The mix buffers have to be cleared because each drum adds to them.
        std::fill_n(MixL.Data(), n, 0.0f);
        std::fill_n(MixR.Data(), n, 0.0f);
        OutputSounding = false;
        RenderAtEvents([this](int32_t From, int32_t To) { RenderDrums(From, To); });
        // Back to the block's start, so a note that arrives before the next block's first span
        // begins at frame 0.
        RenderFrame = 0;
        ProcessFXRack();
        ProcessOutputStage();
    }

    std::array<DrumSlot, 4> Slots;

private:
    // Frames From..To of every drum into the mix: a drum starts and lets go at its event's frame,
    // the FX rack and the output stage then run over the whole block.
    void RenderDrums(int32_t From, int32_t To)
    {
        float* l = MixL.Data();
        float* r = MixR.Data();
        const float gain = DrumGain;
        for (DrumSlot& s : Slots) {
            TDrum& d = s.Drum;
            // A drum renders whole blocks of its own, which start at the frame it started at:
            // one that sounds at such a start renders up to the next, as a drum on the block's
            // grid renders to the block's end once it sounded at its start.
            int32_t from = From;
            // With GridFrame 100 and a span of 0..256, frames 0..99 follow the earlier Running,
            // the state is looked at again at 100, and frames 100..255 follow the new answer.
            const int32_t g = d.GridFrame;
            if (g > From && g < To) {
                if (d.Running) Mix(d, l, r, gain, From, g);
                from = g;
            }
            // In this loop Running changes only at the drum's grid frame, so a drum that goes idle
            // in between is still rendered up to the next one.
            if (from == g) d.Running = d.State > kIdle;
            if (d.Running) Mix(d, l, r, gain, from, To);
            d.Sounding = d.State != kIdle;
        }
        RenderFrame = To;
    }

    void Mix(TDrum& D, float* L, float* R, float Gain, int32_t From, int32_t To)
    {
        OutputSounding = true;
        for (int32_t j = From; j < To; ++j) {
            const float v = D.Render() * Gain;
            L[j] += v;
            R[j] += v;
        }
    }

    bool ModelTwo() { return GetParameterInt(IndexOf(Param::Compatible)) == 1; }

    // The level model as a whole, from the parameters that shape it. Zero spans step by 1.0.
    void LevelModel()
    {
        DrumSettings& s = Settings;
        const float w = float(s.DrumWeight);
        const float length = s.NoteLength;
        const auto per = [](float Amount, float Span) { return Span != 0.0f ? Amount / Span : 1.0f; };
        if (!ModelTwo()) {
            // Model one is a single straight line over the note. Start 10000, end 2000 and 4851
            // samples (110 ms at 44100 Hz) give a fall of 8000 / 4851, about 1.65 per sample at
            // full weight. An end above the start gives a negative step, which makes the level
            // rise.
            const float start = float(GetParameterInt(IndexOf(Param::StartAmp))),
                        end = float(GetParameterInt(IndexOf(Param::EndAmp)));
            s.AttackEnd = 0.0f;
            s.StartLevel = start * w / 100.0f;
            s.DecayEnd = length;
            s.DecayStep = per((start - end) * w, length * 100.0f);
            return;
        }
        const float a = float(GetParameterInt(IndexOf(Param::AttackUpTo))),
                    d = float(GetParameterInt(IndexOf(Param::DecayUpTo))),
                    sus = float(GetParameterInt(IndexOf(Param::SustainVolume)));
        if (a > 0) {
            // Attack 2 of 4851 samples ends at 97.02, so climbing to 32767 takes about 337.7 per
            // sample at full weight.
            s.AttackEnd = a * length / 100.0f;
            s.AttackIncrement = per(327.67f * w, s.AttackEnd);
            s.StartLevel = 0.0f;
        } else {
            s.AttackEnd = 0.0f;
            s.StartLevel = 327.67f * w;
        }
        // An attack set beyond the decay point leaves a decay of one sample. Otherwise 63 of 4851
        // samples puts the end at 3056.13.
        s.DecayEnd = a > d ? s.AttackEnd + 1.0f : d * length / 100.0f;
        // With sustain 55 and full weight the level falls from 32767 to about 18022, which is
        // 14745 over 2959.11 samples or about 4.98 each. The release then takes it down to 0 by
        // the note's end, about 10.04 each.
        s.DecayStep = per(w * (327.67f - 3.2767f * sus), s.DecayEnd - s.AttackEnd);
        s.ReleaseStep = per(w * 3.2767f * sus, length - s.DecayEnd);
    }

    DrumSettings Settings;
    float DrumGain = 1.0f;
    // The frame of the block the render stands at: where a note taken now starts.
    int32_t RenderFrame = 0;
    // Stays -1 until CreatePanels has run.
    int32_t DrumPanel = -1;
};

} // namespace

TDSPPLuginX** DUrezAvidaRizudUdivMain() { return (new TDUrezAvida)->GetHandle(); }

} // namespace mono

// ReverbX, ChorusX and PhaserX: one stereo effect engine each, run as a card, with a level
// test that ends the engine's tail and a channel-link mode for the chorus and the phaser.

#include <algorithm>
#include <cmath>
#include <span>

#include "cards/effects/effect_family.h"
#include "cards/effects/effect_frame.h"
#include "dsp/reverb_x.h"
#include "foundation/conversions.h"
#include "plugins/card_identity.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "synthengine/effect_lfo_engines.h"

namespace {

using cards::CaptionLook;
using cards::ControlKind;

// Blocks the engine keeps running once its own output stayed below the level.
constexpr int32_t kTailBlocks = 375;
// A linear sample value, compared with the absolute value of both channels' samples. The test in
// Process is strictly greater, so a block that peaks at exactly this value still counts as silent.
// Lowering it makes tails ring longer before the output is cut to zero.
constexpr float kTailLevel = 0.001f;
// The three cards' version, which their program and bank files store.
constexpr int32_t kXVersion = 1100;

// For parameters held in thousandths: 1000, the default of the gain rows, goes to LevelToLin as
// 1.0, and the ends of the widest range, -1502 and 1502, as -1.502 and 1.502. The scaling happens
// before the conversion, not on its result.
float Lvl(float v) { return LevelToLin(v * 0.001f); }
// The LFO rows hold a note number that may have a fraction. SetFrequency gets ten times what
// FastNoteToHz returns, so a value handed to an LFO without this helper would come out at a tenth
// of what the rows give.
float Note(float v) { return FastNoteToHz(v) * 10.0f; }
// Rounds before comparing, so a value between the two switch positions still decides: 0.4 gives
// off and 0.5 gives on, as lround takes halves away from zero. Values that round to 2 or more are
// off as well, not on.
bool On(float v) { return std::lround(v) == 1; }

// One table line joins a parameter's declaration, the engine setter it drives and its partner on
// the other channel, so adding a parameter means adding a row, an enumerator and, for the editor,
// a control. The tables fill it with designated initializers, which must follow the order of the
// fields here; moving a field breaks them.
template <class Engine> struct XRow {
    efx::ParamRow Param;
    // Gets the raw parameter value and does its own scaling. A plain function pointer holds no
    // state, which is why the tables use lambdas without captures and function templates. Null
    // marks a row with no engine setting, as the channel-mode rows have.
    void (*Apply)(Engine&, float);
    // The right-channel parameter to apply again after this left one when the channels are linked;
    // -1 for none. The right rows leave it at -1, which ends the recursion in Apply: two rows
    // naming each other here would call each other without end.
    int32_t LinkTo = -1;
    // The left-channel parameter whose value this right one takes while linked; -1 for none. It
    // has to mirror LinkTo: chorus row 16 names 17 there, and row 17 names 16 here. With this half
    // missing, the right side would be applied again with its own value.
    int32_t LinkedFrom = -1;
    // 'R' a real parameter (-128..60, step 0.1), 'S' an integer one with step 0.1.
    char Declared = 0;
};

// Runs one engine from a table of rows. The framework's calls arrive here: DeclareParameters reads
// the rows to declare them, ParameterChanged sends a new value through Apply to the engine's
// setter, and Process runs the engine over a block and decides whether it sounded. A derived card
// supplies its tables, the index of its link-mode parameter and its identity, and may override
// OwnDisplay and TailLimit.
template <class Engine> class TEffectXBase : public efx::EffectCard<TRizududivFX> {
    using Base = efx::EffectCard<TRizududivFX>;

public:
    // Both tables are kept as spans, without a copy, so they must outlive the card; the cards
    // below pass arrays of static storage. A ModeIndex of -1 means no link mode: link_ then stays
    // 0 and each row applies its own value.
    TEffectXBase(std::span<const XRow<Engine>> Rows, std::span<const efx::ControlRow> Controls, int32_t ModeIndex)
        : rows_(Rows), controls_(Controls), modeIndex_(ModeIndex)
    {
        HasEditorFlag = true;
        EditorWidth = 772;
        EditorHeight = 188;
        WantsTimeInfo = true;
        // Set once for the card's life, before a block runs; Process then hands the engine the
        // input and output blocks as two separate pointers.
        EngineX.SetSplitBuffers(true);
    }

    // The card and its engine have to work from the same rate record, so it goes to both. The
    // tempo follows last, so the engine has the new rate when the tempo arrives, and a tempo that
    // is already known is passed on again.
    void SetInfo(TDSPRateInfo& Record) override
    {
        Base::SetInfo(Record);
        EngineX.SetInfo(Record);
        PassTempo();
    }
    void TempoChanged() override
    {
        Base::TempoChanged();
        PassTempo();
    }
    void CreatePanels() override
    {
        Base::CreatePanels();
        AddMainPanel(EffectName);
    }
    void LayoutPanels() override
    {
        Base::LayoutPanels();
        // The panel must be high enough for the lowest control of the three tables, the reverb's
        // row at Top 126; a control added below that needs a look at this 150 and at EditorHeight.
        PlaceMainPanel(150, 2);
    }
    void DeclareParameters() override
    {
        Base::DeclareParameters();
        if (ParamInfos->Declared) return;
        for (const XRow<Engine>& x : rows_) {
            const efx::ParamRow& r = x.Param;
            // The slot is found by the row's index, not by its place in the table, so rows may be
            // listed in another order without moving a parameter.
            TParamInfo& p = ParamInfo(r.Index);
            // The real form takes the range twice, as integers and again as floats, so both
            // describe the same limits. With a step of 0.1 the LFO rows go from -128 to 60 in 1880
            // steps, where whole-number steps over that range would make 188.
            if (x.Declared == 'R')
                InitParamInfoReal(r.Kind, p, r.Name, r.Randomizable, r.Default, r.Min, r.Max, float(r.Min),
                                  float(r.Max), 0.1f, 0, r.Hint);
            else if (x.Declared == 'S')
                InitParamInfoStep(r.Kind, p, r.Name, r.Randomizable, r.Default, r.Min, r.Max, 0.1f, r.Hint);
            else
                InitParamInfo(r.Kind, p, r.Name, r.Randomizable, r.Default, r.Min, r.Max, r.Hint);
        }
        efx::PlaceControls(*this, MainPanel, controls_);
    }
    // The base sees the change first. After that a normal parameter goes straight to the engine,
    // while the mode parameter has no setter of its own and makes the other settings be sent
    // again.
    void ParameterChanged(int32_t Index) override
    {
        Base::ParameterChanged(Index);
        if (Index == modeIndex_) {
            // Stored before the loop, because Apply reads link_ to choose which value a
            // right-channel row takes; the other way round the loop would send the settings of the
            // old mode.
            link_ = GetParameterInt(Index);
            // Sends the own parameters again in both directions of the switch. Turning the link on
            // copies the left values to the right side of the engine; turning it off puts the
            // right side's own values back, which were kept in the parameters all along. While
            // linked, a right row with a partner is set twice, once through its left partner and
            // once by its own turn, with the same value.
            for (int32_t i = cards::kFirstOwnParameter; i < ParameterCount; ++i)
                if (i != modeIndex_) Apply(i);
            return;
        }
        // Indices below 10 have no row in the tables, so Apply finds nothing for them and leaves
        // the engine alone.
        Apply(Index);
    }
    // Works in three stages: the controller number and value are resolved to a parameter and its
    // value, the card's own texts are tried, and what is left goes to the base with the arguments
    // as they came in, not the resolved ones.
    bool GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X) override
    {
        int32_t index = -1;
        float value = 0;
        // The index is checked before use, because an OwnDisplay override may look up ParamInfo
        // with it. A number that leads to no parameter is still answered, with dashes and true, so
        // the base is not asked.
        if (!GetControllerTarget(index, value, X, Number, KindCode) || !ValidParameter(index)) {
            Text = "---";
            return true;
        }
        if (index == modeIndex_) {
            // Of the range 0 to 7 just two values have a name. Apply links the channels on 1
            // alone, so 2 to 7 work like 0.
            const int32_t v = std::lround(value);
            Text = v == 0 ? "LeftRight" : v == 1 ? "Left" : "";
            return true;
        }
        if (OwnDisplay(index, value, Text)) return true;
        return Base::GetParameterDisplay(KindCode, Number, Text, X);
    }

    // One block goes through in three steps: run the engine unless its tail has ended, look for a
    // sample above the level, then either restart the idle count or clear the block. The test
    // looks at the engine's output and not at the input, so an echo that arrives after the input
    // has stopped still counts as sound.
    void Process() override
    {
        const float* in = InputBlock(0);
        float* out = OutputBlock(0);
        const int32_t n = 2 * Frames();
        OutputSounding = false;
        // At the limit the engine is no longer called, which saves its cost on a silent card.
        // Since this method lowers the count only after a sounding block, an engine that has
        // stopped needs IdleBlocks reset from outside before it runs again.
        if (IdleBlocks < TailLimit()) {
            EngineX.ProcessInterleaved(in, out);
            for (int32_t i = 0; i < n; ++i)
                if (std::fabs(out[i]) > kTailLevel) {
                    OutputSounding = true;
                    break;
                }
        }
        // A silent block is overwritten with zeros for two reasons: what the engine left there may
        // be a faint residue below the level, and when the engine was skipped the block was not
        // written at all. A quiet stretch inside a tail is cut too, but the engine keeps running
        // underneath and later echoes come through.
        if (OutputSounding)
            IdleBlocks = 0;
        else
            std::fill_n(out, n, 0.0f);
        // Runs after a sounding block too, so the count stands at 1 and not 0 when Process returns
        // from one. In a silent stretch this gives one of the two steps per block that TailLimit
        // has to reckon with.
        ++IdleBlocks;
    }

    // Held by value, so it is built before the constructor body sets it up and lasts as long as
    // the card. The rows write to it through Apply, and TReverbX reads its line lengths to work
    // out the tail.
    Engine EngineX;

protected:
    // Called with an index already checked and the resolved value. Returning true means Text is
    // final; false, as here, lets the base format the parameter.
    virtual bool OwnDisplay(int32_t Index, float Value, std::string& Text) { return false; }
    // The silent count at which the engine stops; it grows by two per silent block.
    virtual int32_t TailLimit() const { return kTailBlocks; }

private:
    // A tempo of zero or less is held back, so the engine keeps the tempo it had. This matters in
    // SetInfo, which may run before a song tempo is known.
    void PassTempo()
    {
        if (SongTempo > 0) EngineX.SetTempo(float(SongTempo));
    }
    // Sends one parameter to the engine, taking the value from the left partner when the channels
    // are linked. For example, with link_ at 1 a change of chorus parameter 16 sets the left
    // length from 16, then calls itself for 17, whose LinkedFrom is 16, so the right length gets
    // the same value. Parameter 17 itself is not overwritten. An index without a row does nothing.
    void Apply(int32_t Index)
    {
        for (const XRow<Engine>& r : rows_) {
            if (r.Param.Index != Index) continue;
            const bool linked = link_ == 1;
            // Moving a right-channel control while linked also ends here: the left value is sent
            // again, and the moved value waits in its parameter until the link is switched off.
            const int32_t from = linked && r.LinkedFrom >= 0 ? r.LinkedFrom : Index;
            if (r.Apply) r.Apply(EngineX, GetParameter(from));
            // One level deep at most, because the row reached through LinkTo is a right-channel
            // one without a LinkTo of its own.
            if (linked && r.LinkTo >= 0) Apply(r.LinkTo);
            return;
        }
    }

    std::span<const XRow<Engine>> rows_;
    std::span<const efx::ControlRow> controls_;
    int32_t modeIndex_;
    // The last value of the mode parameter. It starts at 0, channels apart, and ParameterChanged
    // is the one place that writes it.
    int32_t link_ = 0;
};

// ---- ReverbX ----

namespace reverb_x {

using E = TDSPReverbX;
using Row = XRow<E>;
constexpr const char* kCutoffHint =
    "Filter cutoff frequency in hertz, or scaled to 1/4 samplerate, depending on filter type";

// The numbers run without a gap from 10 to 34, which fits the ParameterCount of 35. Rows and
// Controls both refer to a parameter through these values, so the order of lines in the two tables
// is free while the numbers are not.
enum class Param : int32_t {
    ReverbTime = 10,
    ReverbDamp = 11,
    ReverbDelay = 12,
    // Stored in thousandths with a sign: the default 500 gives the engine 0.5, and the range
    // covers -1 to 1.
    ReverbFeedback = 13,
    ReverbMode = 14,
    ReverbSize = 15,
    ReverbWetGain = 16,
    // Halves of a percent: 0 to 200 becomes 0 to 1, and the default 100 lands at the middle, 0.5.
    // The mix works the same way.
    ReverbPan = 17,
    ReverbMix = 18,
    ReverbInvL = 19,
    ReverbInvR = 20,
    ReverbFilter1Power = 21,
    ReverbFilter1Type = 22,
    ReverbFilter1Cutoff = 23,
    ReverbFilter1Q = 24,
    ReverbFilter1Bandwidth = 25,
    ReverbFilter2Power = 26,
    ReverbFilter2Type = 27,
    ReverbFilter2Cutoff = 28,
    ReverbFilter2Q = 29,
    ReverbFilter2Bandwidth = 30,
    ReverbDryGain = 31,
    // Rounded to a whole number before the level conversion, unlike the wet and dry gains, so
    // 999.6 acts as 1000.
    ReverbInAmt = 32,
    // Sets the engine's comb count, while Depth 2 sets its allpass count, both rounded to whole
    // numbers.
    ReverbDepth1 = 33,
    ReverbDepth2 = 34,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// clang-format off
const Row Rows[] = {
    {.Param = {.Index = P(Param::ReverbTime), .Name = "Reverb Time", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1270, .Default = 1000, .Randomizable = 0, .Hint = "Time"}, .Apply = [](E& e, float v) { e.SetTime(v * 0.1f); }},
    {.Param = {.Index = P(Param::ReverbDamp), .Name = "Reverb Damp", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1270, .Default = 800, .Randomizable = 0, .Hint = "Damping of high frequencies for reverb loop."}, .Apply = [](E& e, float v) { e.SetDamping(v * 0.1f); }},
    {.Param = {.Index = P(Param::ReverbDelay), .Name = "Reverb Delay", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1270, .Default = 50, .Randomizable = 0, .Hint = "A pre-delay for the reverb input signal."}, .Apply = [](E& e, float v) { e.SetInitialDelay(v * 0.1f); }},
    {.Param = {.Index = P(Param::ReverbFeedback), .Name = "Reverb Feedback", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 500, .Randomizable = 0, .Hint = "The feedback for the reverb delay."}, .Apply = [](E& e, float v) { e.SetInitialDelayFeedback(v * 0.001f); }},
    {.Param = {.Index = P(Param::ReverbMode), .Name = "Reverb Mode", .Kind = ParamKind::SizeClass, .Min = 0, .Max = 64, .Default = 0, .Randomizable = 0, .Hint = "Type of reverb."}, .Apply = [](E& e, float v) { e.SetType(int32_t(std::lround(v))); }},
    {.Param = {.Index = P(Param::ReverbSize), .Name = "Reverb Size", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1270, .Default = 1000, .Randomizable = 0, .Hint = "Size"}, .Apply = [](E& e, float v) { e.SetRoomSize(v * 0.1f); }},
    {.Param = {.Index = P(Param::ReverbWetGain), .Name = "Reverb Wet Gain", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = "Reverb gain amount"}, .Apply = [](E& e, float v) { e.SetWetGain(Lvl(v)); }},
    {.Param = {.Index = P(Param::ReverbPan), .Name = "Reverb Pan", .Kind = ParamKind::Ratio, .Min = 0, .Max = 200, .Default = 100, .Randomizable = 0, .Hint = "Pan for reverb"}, .Apply = [](E& e, float v) { e.SetPan(v * 0.005f); }},
    {.Param = {.Index = P(Param::ReverbMix), .Name = "Reverb Mix", .Kind = ParamKind::Ratio, .Min = 0, .Max = 200, .Default = 100, .Randomizable = 0, .Hint = "Dry Wet Balance"}, .Apply = [](E& e, float v) { e.SetMix(v * 0.005f); }},
    {.Param = {.Index = P(Param::ReverbInvL), .Name = "Reverb InvL", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Invert left channel"}, .Apply = [](E& e, float v) { e.SetInvertLeft(On(v)); }},
    {.Param = {.Index = P(Param::ReverbInvR), .Name = "Reverb InvR", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Invert right channel"}, .Apply = [](E& e, float v) { e.SetInvertRight(On(v)); }},
    {.Param = {.Index = P(Param::ReverbFilter1Power), .Name = "Reverb Filter1 Power", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Power switch for reverb filter1."}, .Apply = [](E& e, float v) { e.SetInputFilter1Enabled(On(v)); }},
    {.Param = {.Index = P(Param::ReverbFilter1Type), .Name = "Reverb Filter1 Type", .Kind = ParamKind::FilterType, .Min = 0, .Max = 50, .Default = 0, .Randomizable = 1, .Hint = "Type of filter. LP,HP etc..."}, .Apply = [](E& e, float v) { e.InputFilter1.SetFilterType(v); }},
    {.Param = {.Index = P(Param::ReverbFilter1Cutoff), .Name = "Reverb Filter1 Cutoff", .Kind = ParamKind::KiloHertz, .Min = 10, .Max = 16384, .Default = 4096, .Randomizable = 1, .Hint = kCutoffHint}, .Apply = [](E& e, float v) { e.InputFilter1.Filter().SetCutoff(v); }},
    {.Param = {.Index = P(Param::ReverbFilter1Q), .Name = "Reverb Filter1 Q", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 1, .Hint = "Filter Resonance or Q"}, .Apply = [](E& e, float v) { e.InputFilter1.Filter().SetResonance(v * 0.001f); }},
    {.Param = {.Index = P(Param::ReverbFilter1Bandwidth), .Name = "Reverb Filter1 Bandwidth", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 1, .Hint = "Filter Bandwidth - for bandpass and notch filters"}, .Apply = [](E& e, float v) { e.InputFilter1.Filter().SetBandwidth(v * 0.001f); }},
    {.Param = {.Index = P(Param::ReverbFilter2Power), .Name = "Reverb Filter2 Power", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Power switch for second reverb filter."}, .Apply = [](E& e, float v) { e.SetInputFilter2Enabled(On(v)); }},
    {.Param = {.Index = P(Param::ReverbFilter2Type), .Name = "Reverb Filter2 Type", .Kind = ParamKind::FilterType, .Min = 0, .Max = 50, .Default = 0, .Randomizable = 1, .Hint = "Filter type"}, .Apply = [](E& e, float v) { e.InputFilter2.SetFilterType(v); }},
    {.Param = {.Index = P(Param::ReverbFilter2Cutoff), .Name = "Reverb Filter2 Cutoff", .Kind = ParamKind::KiloHertz, .Min = 10, .Max = 16384, .Default = 4096, .Randomizable = 1, .Hint = kCutoffHint}, .Apply = [](E& e, float v) { e.InputFilter2.Filter().SetCutoff(v); }},
    {.Param = {.Index = P(Param::ReverbFilter2Q), .Name = "Reverb Filter2 Q", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 1, .Hint = "Filter Resonance or Q"}, .Apply = [](E& e, float v) { e.InputFilter2.Filter().SetResonance(v * 0.001f); }},
    {.Param = {.Index = P(Param::ReverbFilter2Bandwidth), .Name = "Reverb Filter2 Bandwidth", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 1, .Hint = "Filter Bandwidth - for bandpass and notch filters"}, .Apply = [](E& e, float v) { e.InputFilter2.Filter().SetBandwidth(v * 0.001f); }},
    {.Param = {.Index = P(Param::ReverbDryGain), .Name = "Reverb Dry Gain", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = "Reverb dry gain amount"}, .Apply = [](E& e, float v) { e.SetDryGain(Lvl(v)); }},
    {.Param = {.Index = P(Param::ReverbInAmt), .Name = "Reverb In Amt", .Kind = ParamKind::Level, .Min = 0, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = "Input amount of effect"}, .Apply = [](E& e, float v) { e.SetVolume(Lvl(float(std::lround(v)))); }},
    {.Param = {.Index = P(Param::ReverbDepth1), .Name = "Reverb Depth 1", .Kind = ParamKind::Number, .Min = 0, .Max = 128, .Default = 8, .Randomizable = 0, .Hint = "Depth of reverb"}, .Apply = [](E& e, float v) { e.SetCombCount(std::lround(v)); }},
    {.Param = {.Index = P(Param::ReverbDepth2), .Name = "Reverb Depth 2", .Kind = ParamKind::Number, .Min = 0, .Max = 128, .Default = 4, .Randomizable = 0, .Hint = "Depth of reverb"}, .Apply = [](E& e, float v) { e.SetAllpassCount(std::lround(v)); }},
};
// clang-format on

// clang-format off
constexpr efx::ControlRow Controls[] = {
    {.Index = P(Param::ReverbMode), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Type", .Top = 2, .Left = 86, .Flag = 1},
    {.Index = P(Param::ReverbMix), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Mix", .Top = 2, .Left = 176, .Flag = 1},
    {.Index = P(Param::ReverbWetGain), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Wet", .Top = 2, .Left = 266, .Flag = 1},
    {.Index = P(Param::ReverbDryGain), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Dry", .Top = 2, .Left = 356, .Flag = 1},
    {.Index = P(Param::ReverbPan), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Pan", .Top = 2, .Left = 446, .Flag = 1},
    {.Index = P(Param::ReverbInvR), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "InvR", .Top = 2, .Left = 536, .Flag = 1},
    {.Index = P(Param::ReverbInvL), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "InvL", .Top = 2, .Left = 626, .Flag = 1},
    {.Index = P(Param::ReverbTime), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Time", .Top = 48, .Left = 90, .Flag = 2},
    {.Index = P(Param::ReverbDelay), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Dly", .Top = 48, .Left = 146, .Flag = 2},
    {.Index = P(Param::ReverbSize), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Size", .Top = 48, .Left = 202, .Flag = 2},
    {.Index = P(Param::ReverbDamp), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "Damp", .Top = 48, .Left = 258, .Flag = 2},
    {.Index = P(Param::ReverbFeedback), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "FBK", .Top = 48, .Left = 314, .Flag = 2},
    {.Index = P(Param::ReverbFilter1Power), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Plain, .Label = "FLT1", .Top = 36, .Left = 396, .Flag = 1},
    {.Index = P(Param::ReverbFilter1Type), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "?", .Top = 54, .Left = 396, .Flag = 1},
    {.Index = P(Param::ReverbFilter1Cutoff), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "C", .Top = 72, .Left = 396, .Flag = 1},
    {.Index = P(Param::ReverbFilter1Q), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "Q", .Top = 90, .Left = 396, .Flag = 1},
    {.Index = P(Param::ReverbFilter1Bandwidth), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "B", .Top = 108, .Left = 396, .Flag = 1},
    {.Index = P(Param::ReverbFilter2Power), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Plain, .Label = "FLT2", .Top = 36, .Left = 476, .Flag = 1},
    {.Index = P(Param::ReverbFilter2Type), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "?", .Top = 54, .Left = 476, .Flag = 1},
    {.Index = P(Param::ReverbFilter2Cutoff), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "C", .Top = 72, .Left = 476, .Flag = 1},
    {.Index = P(Param::ReverbFilter2Q), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "Q", .Top = 90, .Left = 476, .Flag = 1},
    {.Index = P(Param::ReverbFilter2Bandwidth), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "B", .Top = 108, .Left = 476, .Flag = 1},
    {.Index = P(Param::ReverbInAmt), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "Input Vol", .Top = 126, .Left = 120, .Flag = 1},
    {.Index = P(Param::ReverbDepth1), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "Depth 1", .Top = 126, .Left = 250, .Flag = 1},
    {.Index = P(Param::ReverbDepth2), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "Depth 2", .Top = 126, .Left = 380, .Flag = 1},
};
// clang-format on

constexpr const char* kModeNames[] = {"Big1", "Big2", "Medium1", "Medium2", "Medium3", "Medium4", "Small"};

class TReverbX : public TEffectXBase<E> {
public:
    // The first echo of a large room comes later than the fixed limit allows, and a tail cut
    // there never sounds: the limit also waits out the longest line once.
    int32_t TailLimit() const override
    {
        // The search starts with the pre-delay line and goes on over the combs of both sides, so
        // the limit follows the longest single line, not the sum of the lines.
        int32_t longest = EngineX.InitialDelayLength;
        for (int32_t c = 0; c < 2 * E::kCombsPerSide; ++c)
            longest = std::max(longest, EngineX.CombLengths[c]);
        // Line length in samples divided by samples per millisecond gives whole milliseconds, and
        // the 1 added makes up for the dropped remainder. Twice that is added because a silent
        // block counts two, taking a block as a millisecond. With a longest line of 4410 and 44
        // samples per millisecond, 4410 / 44 is 100, so the limit is 375 + 2 * 101 = 577. The max
        // keeps a zero rate from dividing by zero; Info itself must be set before Process runs.
        return kTailBlocks + 2 * (longest / std::max(Info->SamplesPerMs, 1) + 1);
    }
    // The -1 leaves out the link mode: the reverb's rows have no left and right partners.
    TReverbX() : TEffectXBase<E>(Rows, Controls, -1)
    {
        cards::SetIdentity(*this, {.Name = "ReverbX",
                                   .Description = "Reverb effect",
                                   .Id = "RvBX",
                                   .Help = 4121,
                                   .ParameterCount = 35,
                                   .Version = kXVersion});
    }

protected:
    bool OwnDisplay(int32_t Index, float Value, std::string& Text) override
    {
        const int32_t v = std::lround(Value);
        // Numbers are written up to 8 for Depth 1 and up to 4 for Depth 2, the same as the rows'
        // defaults, although both rows accept values up to 128.
        if (Index == P(Param::ReverbDepth1) || Index == P(Param::ReverbDepth2)) {
            Text = v <= (Index == P(Param::ReverbDepth1) ? 8 : 4) ? std::to_string(v) : "";
            return true;
        }
        // Chosen by the parameter's kind and not by its index, so another row of that kind would
        // show the reverb names too.
        if (ParamInfo(Index).Kind == 65) {
            // The 7 is the length of kModeNames and has to change with it; the row itself accepts
            // up to 64, so without the test the array would be read past its end.
            Text = v >= 0 && v < 7 ? kModeNames[v] : "";
            return true;
        }
        return false;
    }
};

} // namespace reverb_x

// ---- ChorusX ----

namespace chorus_x {

using E = TVORNChorus;
using Row = XRow<E>;
constexpr const char* kWaveHint = "Selects which waveform to generate.";
constexpr const char* kUnitHint =
    "Determines the length unit to use . Either length in milliseconds or Length * milliseconds per tick";

// The LFO number is a template argument because Apply is a plain function pointer and has no room
// for it. In the table 0 and 1 are the left channel's two LFOs, 2 and 3 the right's, so a linked
// pair is K and K + 2.
template <int K> void Wave(E& e, float v) { e.Lfos[K].SetWaveform(v); }
template <int K> void Amp(E& e, float v) { e.Lfos[K].SetAmplitude(Lvl(v)); }
template <int K> void Freq(E& e, float v) { e.Lfos[K].SetFrequency(Note(v)); }

// The LinkTo and LinkedFrom entries in Rows, and the 36 in TChorusX's constructor, are written as
// bare numbers. Renumbering an entry here leaves those pointing at the wrong parameter without a
// compile error.
enum class Param : int32_t {
    ChrsGain = 10,
    ChrsPan = 11,
    ChrsMix = 12,
    ChrsInvL = 13,
    ChrsInvR = 14,
    ChrsTimeUnit = 15,
    ChrsLenL = 16,
    ChrsLenR = 17,
    ChrsLFB = 18,
    ChrsRFB = 19,
    // The two cross amounts, this and ChrsRL, have no link partners, so they stay separate even
    // when the left settings serve both channels.
    ChrsLR = 20,
    ChrsRL = 21,
    ChrsMod1LWave = 22,
    ChrsMod2LWave = 23,
    ChrsMod1RWave = 24,
    ChrsMod2RWave = 25,
    ChrsMod1LAmp = 26,
    ChrsMod2LAmp = 27,
    ChrsMod1RAmp = 28,
    ChrsMod2RAmp = 29,
    // Both this and the next parameter carry the same name in Rows, so a name does not tell them
    // apart; the index does.
    ChrsMod1LFrq = 30, // stored as "ChrsMod2LFrq"
    ChrsMod2LFrq = 31,
    ChrsMod1RFrq = 32,
    ChrsMod2RFrq = 33,
    // Declared as 'S': an integer range of 0 to 512 that still moves in steps of 0.1, and the
    // setter gets the fraction unrounded.
    ChrsSizeL = 34,
    ChrsSizeR = 35,
    ChrsChnMode = 36,
    ChrsDry = 37,
    ChorusInAmt = 38,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// clang-format off
const Row Rows[] = {
    {.Param = {.Index = P(Param::ChrsGain), .Name = "ChrsGain", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = "Chorus gain amount"}, .Apply = [](E& e, float v) { e.SetWetGain(Lvl(v)); }},
    {.Param = {.Index = P(Param::ChrsPan), .Name = "ChrsPan", .Kind = ParamKind::Ratio, .Min = 0, .Max = 200, .Default = 100, .Randomizable = 0, .Hint = "Pan"}, .Apply = [](E& e, float v) { e.SetPan(v * 0.005f); }},
    {.Param = {.Index = P(Param::ChrsMix), .Name = "ChrsMix", .Kind = ParamKind::Ratio, .Min = 0, .Max = 200, .Default = 100, .Randomizable = 0, .Hint = "Dry Wet Balance"}, .Apply = [](E& e, float v) { e.SetMix(v * 0.005f); }},
    {.Param = {.Index = P(Param::ChrsInvL), .Name = "ChrsInvL", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Invert left channel"}, .Apply = [](E& e, float v) { e.SetInvertLeft(On(v)); }},
    {.Param = {.Index = P(Param::ChrsInvR), .Name = "ChrsInvR", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Invert right channel"}, .Apply = [](E& e, float v) { e.SetInvertRight(On(v)); }},
    {.Param = {.Index = P(Param::ChrsTimeUnit), .Name = "ChrsTimeUnit", .Kind = ParamKind::MsTick, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = kUnitHint}, .Apply = [](E& e, float v) { e.SetTempoSync(On(v)); }},
    {.Param = {.Index = P(Param::ChrsLenL), .Name = "ChrsLenL", .Kind = ParamKind::Number, .Min = 1, .Max = 1024, .Default = 100, .Randomizable = 0, .Hint = ""}, .Apply = [](E& e, float v) { e.SetLengthLeft(v); }, .LinkTo = 17},
    {.Param = {.Index = P(Param::ChrsLenR), .Name = "ChrsLenR", .Kind = ParamKind::Number, .Min = 1, .Max = 1024, .Default = 100, .Randomizable = 0, .Hint = ""}, .Apply = [](E& e, float v) { e.SetLengthRight(v); }, .LinkTo = -1, .LinkedFrom = 16},
    {.Param = {.Index = P(Param::ChrsLFB), .Name = "ChrsLFB", .Kind = ParamKind::Bipolar, .Min = -200, .Max = 200, .Default = 0, .Randomizable = 0, .Hint = "Feedback for left channel"}, .Apply = [](E& e, float v) { e.SetFeedbackLeft(v * 0.005f); }, .LinkTo = 19},
    {.Param = {.Index = P(Param::ChrsRFB), .Name = "ChrsRFB", .Kind = ParamKind::Bipolar, .Min = -200, .Max = 200, .Default = 0, .Randomizable = 0, .Hint = "Feedback for right channel"}, .Apply = [](E& e, float v) { e.SetFeedbackRight(v * 0.005f); }, .LinkTo = -1, .LinkedFrom = 18},
    {.Param = {.Index = P(Param::ChrsLR), .Name = "ChrsLR", .Kind = ParamKind::Bipolar, .Min = -200, .Max = 200, .Default = 0, .Randomizable = 0, .Hint = "Left to right amount"}, .Apply = [](E& e, float v) { e.SetCrossLeftToRight(v * 0.005f); }},
    {.Param = {.Index = P(Param::ChrsRL), .Name = "ChrsRL", .Kind = ParamKind::Bipolar, .Min = -200, .Max = 200, .Default = 0, .Randomizable = 0, .Hint = "Right to left amount"}, .Apply = [](E& e, float v) { e.SetCrossRightToLeft(v * 0.005f); }},
    {.Param = {.Index = P(Param::ChrsMod1LWave), .Name = "ChrsMod1LWave", .Kind = ParamKind::Waveform, .Min = 0, .Max = 127, .Default = 30, .Randomizable = 0, .Hint = kWaveHint}, .Apply = Wave<0>, .LinkTo = 24},
    {.Param = {.Index = P(Param::ChrsMod2LWave), .Name = "ChrsMod2LWave", .Kind = ParamKind::Waveform, .Min = 0, .Max = 127, .Default = 30, .Randomizable = 0, .Hint = kWaveHint}, .Apply = Wave<1>, .LinkTo = 25},
    {.Param = {.Index = P(Param::ChrsMod1RWave), .Name = "ChrsMod1RWave", .Kind = ParamKind::Waveform, .Min = 0, .Max = 127, .Default = 30, .Randomizable = 0, .Hint = kWaveHint}, .Apply = Wave<2>, .LinkTo = -1, .LinkedFrom = 22},
    {.Param = {.Index = P(Param::ChrsMod2RWave), .Name = "ChrsMod2RWave", .Kind = ParamKind::Waveform, .Min = 0, .Max = 127, .Default = 30, .Randomizable = 0, .Hint = kWaveHint}, .Apply = Wave<3>, .LinkTo = -1, .LinkedFrom = 23},
    {.Param = {.Index = P(Param::ChrsMod1LAmp), .Name = "ChrsMod1LAmp", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = ""}, .Apply = Amp<0>, .LinkTo = 28},
    {.Param = {.Index = P(Param::ChrsMod2LAmp), .Name = "ChrsMod2LAmp", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = ""}, .Apply = Amp<1>, .LinkTo = 29},
    {.Param = {.Index = P(Param::ChrsMod1RAmp), .Name = "ChrsMod1RAmp", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = ""}, .Apply = Amp<2>, .LinkTo = -1, .LinkedFrom = 26},
    {.Param = {.Index = P(Param::ChrsMod2RAmp), .Name = "ChrsMod2RAmp", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = ""}, .Apply = Amp<3>, .LinkTo = -1, .LinkedFrom = 27},
    {.Param = {.Index = P(Param::ChrsMod1LFrq), .Name = "ChrsMod2LFrq", .Kind = ParamKind::NoteFrequency, .Min = -128, .Max = 60, .Default = -14, .Randomizable = 0, .Hint = "Frequency of the LFO"}, .Apply = Freq<0>, .LinkTo = 32, .LinkedFrom = -1, .Declared = 'R'},
    {.Param = {.Index = P(Param::ChrsMod2LFrq), .Name = "ChrsMod2LFrq", .Kind = ParamKind::NoteFrequency, .Min = -128, .Max = 60, .Default = -14, .Randomizable = 0, .Hint = "Frequency of the LFO"}, .Apply = Freq<1>, .LinkTo = 33, .LinkedFrom = -1, .Declared = 'R'},
    {.Param = {.Index = P(Param::ChrsMod1RFrq), .Name = "ChrsMod1RFrq", .Kind = ParamKind::NoteFrequency, .Min = -128, .Max = 60, .Default = -14, .Randomizable = 0, .Hint = "Frequency of the LFO"}, .Apply = Freq<2>, .LinkTo = -1, .LinkedFrom = 30, .Declared = 'R'},
    {.Param = {.Index = P(Param::ChrsMod2RFrq), .Name = "ChrsMod2RFrq", .Kind = ParamKind::NoteFrequency, .Min = -128, .Max = 60, .Default = -14, .Randomizable = 0, .Hint = "Frequency of the LFO"}, .Apply = Freq<3>, .LinkTo = -1, .LinkedFrom = 31, .Declared = 'R'},
    {.Param = {.Index = P(Param::ChrsSizeL), .Name = "ChrsSizeL", .Kind = ParamKind::Number, .Min = 0, .Max = 512, .Default = 6, .Randomizable = 0, .Hint = "Left size"}, .Apply = [](E& e, float v) { e.SetSizeLeft(v); }, .LinkTo = 35, .LinkedFrom = -1, .Declared = 'S'},
    {.Param = {.Index = P(Param::ChrsSizeR), .Name = "ChrsSizeR", .Kind = ParamKind::Number, .Min = 0, .Max = 512, .Default = 6, .Randomizable = 0, .Hint = "Right size"}, .Apply = [](E& e, float v) { e.SetSizeRight(v); }, .LinkTo = -1, .LinkedFrom = 34, .Declared = 'S'},
    {.Param = {.Index = P(Param::ChrsChnMode), .Name = "ChrsChnMode", .Kind = ParamKind::Number, .Min = 0, .Max = 7, .Default = 0, .Randomizable = 0, .Hint = "Channel mode for chorus. Left uses left channel settings for both channels."}, .Apply = nullptr},
    {.Param = {.Index = P(Param::ChrsDry), .Name = "ChrsDry", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = "Chorus gain amount"}, .Apply = [](E& e, float v) { e.SetDryGain(Lvl(v)); }},
    {.Param = {.Index = P(Param::ChorusInAmt), .Name = "Chorus In Amt", .Kind = ParamKind::Level, .Min = 0, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = "Input amount of effect"}, .Apply = [](E& e, float v) { e.SetVolume(Lvl(float(std::lround(v)))); }},
};
// clang-format on

// The wave selectors stand 18 apart, less than a box and a caption above it: their captions
// stand at their left, and the column five pixels right of 56 so that they start inside the editor.
// clang-format off
constexpr efx::ControlRow Controls[] = {
    {.Index = P(Param::ChrsMix), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Mix", .Top = 2, .Left = 86, .Flag = 1},
    {.Index = P(Param::ChrsGain), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Wet", .Top = 2, .Left = 176, .Flag = 1},
    {.Index = P(Param::ChrsDry), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Dry", .Top = 2, .Left = 266, .Flag = 1},
    {.Index = P(Param::ChrsPan), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Pan", .Top = 2, .Left = 356, .Flag = 1},
    {.Index = P(Param::ChrsInvL), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "InvL", .Top = 2, .Left = 446, .Flag = 1},
    {.Index = P(Param::ChrsInvR), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "InvR", .Top = 2, .Left = 536, .Flag = 1},
    {.Index = P(Param::ChrsChnMode), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Chn", .Top = 2, .Left = 626, .Flag = 1},
    {.Index = P(Param::ChrsMod1LWave), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "M1LWave", .Top = 25, .Left = 61, .Flag = 1},
    {.Index = P(Param::ChrsMod2LWave), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "M2LWave", .Top = 43, .Left = 61, .Flag = 1},
    {.Index = P(Param::ChrsMod1RWave), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "M1RWave", .Top = 61, .Left = 61, .Flag = 1},
    {.Index = P(Param::ChrsMod2RWave), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "M2RWave", .Top = 79, .Left = 61, .Flag = 1},
    {.Index = P(Param::ChrsLenL), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "LenL", .Top = 34, .Left = 122, .Flag = 1},
    {.Index = P(Param::ChrsLFB), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "FBL", .Top = 34, .Left = 161, .Flag = 1},
    {.Index = P(Param::ChrsLR), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "LR", .Top = 34, .Left = 200, .Flag = 1},
    {.Index = P(Param::ChrsSizeL), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "SizeL", .Top = 34, .Left = 239, .Flag = 1},
    {.Index = P(Param::ChrsLenR), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "LenR", .Top = 96, .Left = 122, .Flag = 1},
    {.Index = P(Param::ChrsRFB), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "FBR", .Top = 96, .Left = 161, .Flag = 1},
    {.Index = P(Param::ChrsRL), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "RL", .Top = 96, .Left = 200, .Flag = 1},
    {.Index = P(Param::ChrsSizeR), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "SizeR", .Top = 96, .Left = 239, .Flag = 1},
    {.Index = P(Param::ChrsMod1LFrq), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "M1LFrq", .Top = 49, .Left = 290, .Flag = 2},
    {.Index = P(Param::ChrsMod1LAmp), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "M1LAmp", .Top = 49, .Left = 346, .Flag = 2},
    {.Index = P(Param::ChrsMod2LFrq), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "M2LFrq", .Top = 49, .Left = 402, .Flag = 2},
    {.Index = P(Param::ChrsMod2LAmp), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "M2LAmp", .Top = 49, .Left = 458, .Flag = 2},
    {.Index = P(Param::ChrsMod1RFrq), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "M1RFrq", .Top = 49, .Left = 514, .Flag = 2},
    {.Index = P(Param::ChrsMod1RAmp), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "M1RAmp", .Top = 49, .Left = 570, .Flag = 2},
    {.Index = P(Param::ChrsMod2RFrq), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "M2RFrq", .Top = 49, .Left = 626, .Flag = 2},
    {.Index = P(Param::ChrsMod2RAmp), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "M2RAmp", .Top = 49, .Left = 682, .Flag = 2},
    {.Index = P(Param::ChrsTimeUnit), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Plain, .Label = "Unit", .Top = 119, .Left = 320, .Flag = 1},
    {.Index = P(Param::ChorusInAmt), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "Input Vol", .Top = 119, .Left = 420, .Flag = 1},
};
// clang-format on

class TChorusX : public TEffectXBase<E> {
public:
    // 36 is ChrsChnMode, whose row has no setter; the base acts on it by sending the other
    // parameters again.
    TChorusX() : TEffectXBase<E>(Rows, Controls, 36)
    {
        cards::SetIdentity(*this, {.Name = "ChorusX",
                                   .Description = "Chorus effect",
                                   .Id = "CrSX",
                                   .Help = 4122,
                                   .ParameterCount = 39,
                                   .Version = kXVersion});
    }
};

} // namespace chorus_x

// ---- PhaserX ----

namespace phaser_x {

using E = TVORNPhaser;
using Row = XRow<E>;
constexpr const char* kWaveHint = "Selects which waveform to generate.";

// Left and right partners are neighbours here, one apart, so 15 links to 16 and 29 to 30; the
// cross amounts 21 and 22 are not linked. Rows spells these numbers out, and they must follow a
// renumbering.
enum class Param : int32_t {
    PhsWetGain = 10,
    PhsPan = 11,
    PhsMix = 12,
    PhsInvL = 13,
    PhsInvR = 14,
    PhsL = 15,
    // The default is 910 against 900 on the left, which makes 0.91 and 0.90, so an untouched
    // phaser treats the channels slightly differently. Linking removes this difference.
    PhsR = 16,
    PhsDpthL = 17,
    PhsPpthR = 18,
    PhsFBL = 19,
    PhsFBR = 20,
    PhsLR = 21,
    PhsRL = 22,
    PhsLWave = 23,
    PhsRWave = 24,
    PhsModLAmp = 25,
    PhsModRAmp = 26,
    PhsModLFrq = 27,
    PhsModRFrq = 28,
    // Rounded to whole stages before it reaches the engine, so a value of 6.4 still gives 6.
    PhsStrL = 29,
    PhsStrR = 30,
    // Held in tenths: -2550 to 2550 reaches the engine as -255 to 255.
    PhsRShft = 31,
    PhsChnMode = 32,
    PhsDryGain = 33,
    PhaserInAmt = 34,
};
constexpr int32_t P(Param X) { return cards::IndexOf(X); }

// clang-format off
const Row Rows[] = {
    {.Param = {.Index = P(Param::PhsWetGain), .Name = "PhsWetGain", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = "Phaser wet gain amount"}, .Apply = [](E& e, float v) { e.SetWetGain(Lvl(v)); }},
    {.Param = {.Index = P(Param::PhsPan), .Name = "PhsPan", .Kind = ParamKind::Ratio, .Min = 0, .Max = 200, .Default = 100, .Randomizable = 0, .Hint = "Phaser Pan"}, .Apply = [](E& e, float v) { e.SetPan(v * 0.005f); }},
    {.Param = {.Index = P(Param::PhsMix), .Name = "PhsMix", .Kind = ParamKind::Ratio, .Min = 0, .Max = 200, .Default = 100, .Randomizable = 0, .Hint = "Phaser Dry/Wet Balance"}, .Apply = [](E& e, float v) { e.SetMix(v * 0.005f); }},
    {.Param = {.Index = P(Param::PhsInvL), .Name = "PhsInvL", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Phaser Invert left channel"}, .Apply = [](E& e, float v) { e.SetInvertLeft(On(v)); }},
    {.Param = {.Index = P(Param::PhsInvR), .Name = "PhsInvR", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 0, .Hint = "Phaser Invert right channel"}, .Apply = [](E& e, float v) { e.SetInvertRight(On(v)); }},
    {.Param = {.Index = P(Param::PhsL), .Name = "PhsL", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1000, .Default = 900, .Randomizable = 0, .Hint = "Left Phase"}, .Apply = [](E& e, float v) { e.SetPhaseLeft(v * 0.001f); }, .LinkTo = 16},
    {.Param = {.Index = P(Param::PhsR), .Name = "PhsR", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1000, .Default = 910, .Randomizable = 0, .Hint = "Right Phase"}, .Apply = [](E& e, float v) { e.SetPhaseRight(v * 0.001f); }, .LinkTo = -1, .LinkedFrom = 15},
    {.Param = {.Index = P(Param::PhsDpthL), .Name = "PhsDpthL", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1000, .Default = 900, .Randomizable = 0, .Hint = "Left Depth"}, .Apply = [](E& e, float v) { e.SetDepthLeft(v * 0.001f); }, .LinkTo = 18},
    {.Param = {.Index = P(Param::PhsPpthR), .Name = "PhsPpthR", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1000, .Default = 904, .Randomizable = 0, .Hint = "Right Depth"}, .Apply = [](E& e, float v) { e.SetDepthRight(v * 0.001f); }, .LinkTo = -1, .LinkedFrom = 17},
    {.Param = {.Index = P(Param::PhsFBL), .Name = "PhsFBL", .Kind = ParamKind::Bipolar, .Min = -200, .Max = 200, .Default = 95, .Randomizable = 0, .Hint = "Left feedback"}, .Apply = [](E& e, float v) { e.SetFeedbackLeft(v * 0.005f); }, .LinkTo = 20},
    {.Param = {.Index = P(Param::PhsFBR), .Name = "PhsFBR", .Kind = ParamKind::Bipolar, .Min = -200, .Max = 200, .Default = 95, .Randomizable = 0, .Hint = "Right feedback"}, .Apply = [](E& e, float v) { e.SetFeedbackRight(v * 0.005f); }, .LinkTo = -1, .LinkedFrom = 19},
    {.Param = {.Index = P(Param::PhsLR), .Name = "PhsLR", .Kind = ParamKind::Bipolar, .Min = -200, .Max = 200, .Default = 45, .Randomizable = 0, .Hint = "Left Right"}, .Apply = [](E& e, float v) { e.SetCrossLeftToRight(v * 0.005f); }},
    {.Param = {.Index = P(Param::PhsRL), .Name = "PhsRL", .Kind = ParamKind::Bipolar, .Min = -200, .Max = 200, .Default = 45, .Randomizable = 0, .Hint = "Right Left"}, .Apply = [](E& e, float v) { e.SetCrossRightToLeft(v * 0.005f); }},
    {.Param = {.Index = P(Param::PhsLWave), .Name = "PhsLWave", .Kind = ParamKind::Waveform, .Min = 0, .Max = 127, .Default = 30, .Randomizable = 0, .Hint = kWaveHint}, .Apply = [](E& e, float v) { e.LfoLeft.SetWaveform(v); }, .LinkTo = 24},
    {.Param = {.Index = P(Param::PhsRWave), .Name = "PhsRWave", .Kind = ParamKind::Waveform, .Min = 0, .Max = 127, .Default = 30, .Randomizable = 0, .Hint = kWaveHint}, .Apply = [](E& e, float v) { e.LfoRight.SetWaveform(v); }, .LinkTo = -1, .LinkedFrom = 23},
    {.Param = {.Index = P(Param::PhsModLAmp), .Name = "PhsModLAmp", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = ""}, .Apply = [](E& e, float v) { e.LfoLeft.SetAmplitude(Lvl(v)); }, .LinkTo = 26},
    {.Param = {.Index = P(Param::PhsModRAmp), .Name = "PhsModRAmp", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = ""}, .Apply = [](E& e, float v) { e.LfoRight.SetAmplitude(Lvl(v)); }, .LinkTo = -1, .LinkedFrom = 25},
    {.Param = {.Index = P(Param::PhsModLFrq), .Name = "PhsModLFrq", .Kind = ParamKind::NoteFrequency, .Min = -128, .Max = 60, .Default = -90, .Randomizable = 0, .Hint = "Frequency of the LFO"}, .Apply = [](E& e, float v) { e.LfoLeft.SetFrequency(Note(v)); }, .LinkTo = 28, .LinkedFrom = -1, .Declared = 'R'},
    {.Param = {.Index = P(Param::PhsModRFrq), .Name = "PhsModRFrq", .Kind = ParamKind::NoteFrequency, .Min = -128, .Max = 60, .Default = -87, .Randomizable = 0, .Hint = "Frequency of the LFO"}, .Apply = [](E& e, float v) { e.LfoRight.SetFrequency(Note(v)); }, .LinkTo = -1, .LinkedFrom = 27, .Declared = 'R'},
    {.Param = {.Index = P(Param::PhsStrL), .Name = "PhsStrL", .Kind = ParamKind::Number, .Min = 1, .Max = 100, .Default = 6, .Randomizable = 0, .Hint = "StrengthL"}, .Apply = [](E& e, float v) { e.SetStagesLeft(std::lround(v)); }, .LinkTo = 30},
    {.Param = {.Index = P(Param::PhsStrR), .Name = "PhsStrR", .Kind = ParamKind::Number, .Min = 1, .Max = 100, .Default = 6, .Randomizable = 0, .Hint = "StrengthR"}, .Apply = [](E& e, float v) { e.SetStagesRight(std::lround(v)); }, .LinkTo = -1, .LinkedFrom = 29},
    {.Param = {.Index = P(Param::PhsRShft), .Name = "PhsRShft", .Kind = ParamKind::Hundredths, .Min = -2550, .Max = 2550, .Default = 0, .Randomizable = 0, .Hint = "Shift"}, .Apply = [](E& e, float v) { e.SetStereoOffset(v * 0.1f); }},
    {.Param = {.Index = P(Param::PhsChnMode), .Name = "PhsChnMode", .Kind = ParamKind::Number, .Min = 0, .Max = 7, .Default = 0, .Randomizable = 0, .Hint = "Phaser channel mode. Left uses left channel settings for right channel."}, .Apply = nullptr},
    {.Param = {.Index = P(Param::PhsDryGain), .Name = "PhsDryGain", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = "Phaser dry gain amount"}, .Apply = [](E& e, float v) { e.SetDryGain(Lvl(v)); }},
    {.Param = {.Index = P(Param::PhaserInAmt), .Name = "Phaser In Amt", .Kind = ParamKind::Level, .Min = 0, .Max = 1502, .Default = 1000, .Randomizable = 0, .Hint = "Input amount of effect"}, .Apply = [](E& e, float v) { e.SetVolume(Lvl(float(std::lround(v)))); }},
};
// clang-format on

// clang-format off
constexpr efx::ControlRow Controls[] = {
    {.Index = P(Param::PhsMix), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Mix", .Top = 2, .Left = 86, .Flag = 1},
    {.Index = P(Param::PhsWetGain), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Wet", .Top = 2, .Left = 176, .Flag = 1},
    {.Index = P(Param::PhsDryGain), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Dry", .Top = 2, .Left = 266, .Flag = 1},
    {.Index = P(Param::PhsPan), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Pan", .Top = 2, .Left = 356, .Flag = 1},
    {.Index = P(Param::PhsInvL), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "InvL", .Top = 2, .Left = 446, .Flag = 1},
    {.Index = P(Param::PhsInvR), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "InvR", .Top = 2, .Left = 536, .Flag = 1},
    {.Index = P(Param::PhsChnMode), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Left, .Label = "Chn", .Top = 2, .Left = 626, .Flag = 1},
    {.Index = P(Param::PhsLWave), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "WaveL", .Top = 34, .Left = 4, .Flag = 1},
    {.Index = P(Param::PhsRWave), .Kind = ControlKind::ChoiceBox, .Look = CaptionLook::Centred, .Label = "WaveR", .Top = 52, .Left = 4, .Flag = 1},
    {.Index = P(Param::PhsModLFrq), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "FrqL", .Top = 54, .Left = 120, .Flag = 1},
    {.Index = P(Param::PhsModLAmp), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "AmpL", .Top = 54, .Left = 159, .Flag = 1},
    {.Index = P(Param::PhsL), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "PhsL", .Top = 54, .Left = 198, .Flag = 1},
    {.Index = P(Param::PhsDpthL), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "DpthL", .Top = 54, .Left = 237, .Flag = 1},
    {.Index = P(Param::PhsFBL), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "FBL", .Top = 54, .Left = 276, .Flag = 1},
    {.Index = P(Param::PhsLR), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "LR", .Top = 54, .Left = 315, .Flag = 1},
    {.Index = P(Param::PhsStrL), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "StrL", .Top = 54, .Left = 354, .Flag = 1},
    {.Index = P(Param::PhsModRFrq), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "FrqR", .Top = 54, .Left = 432, .Flag = 1},
    {.Index = P(Param::PhsModRAmp), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "AmpR", .Top = 54, .Left = 471, .Flag = 1},
    {.Index = P(Param::PhsR), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "PhsR", .Top = 54, .Left = 510, .Flag = 1},
    {.Index = P(Param::PhsPpthR), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "DpthR", .Top = 54, .Left = 549, .Flag = 1},
    {.Index = P(Param::PhsFBR), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "FBR", .Top = 54, .Left = 588, .Flag = 1},
    {.Index = P(Param::PhsRL), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "RL", .Top = 54, .Left = 627, .Flag = 1},
    {.Index = P(Param::PhsStrR), .Kind = ControlKind::Knob, .Look = CaptionLook::Plain, .Label = "StrR", .Top = 54, .Left = 666, .Flag = 1},
    {.Index = P(Param::PhsRShft), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Left, .Label = "Shift", .Top = 110, .Left = 120, .Flag = 1},
    {.Index = P(Param::PhaserInAmt), .Kind = ControlKind::ValueBox, .Look = CaptionLook::Centred, .Label = "Input Vol", .Top = 110, .Left = 220, .Flag = 1},
};
// clang-format on

class TPhaserX : public TEffectXBase<E> {
public:
    // 32 is PhsChnMode. It must match the enumerator, since the base compares it with each changed
    // index.
    TPhaserX() : TEffectXBase<E>(Rows, Controls, 32)
    {
        // The count is one past the highest index, 34; the base's loop over the own parameters
        // ends there, so a lower count would leave the last rows out when the link is switched.
        cards::SetIdentity(*this, {.Name = "PhaserX",
                                   .Description = "Phaser effect",
                                   .Id = "PhrX",
                                   .Help = 4123,
                                   .ParameterCount = 35,
                                   .Version = kXVersion});
    }
};

} // namespace phaser_x

} // namespace

namespace efx {
// This and the two functions below create their card with new and give out the handle alone; no
// pointer to the card is kept here, so its life is in the hands of the handle's holder.
TDSPPLuginX** ReverbXRizudUdivMain() { return (new reverb_x::TReverbX)->GetHandle(); }
TDSPPLuginX** ChorusXRizudUdivMain() { return (new chorus_x::TChorusX)->GetHandle(); }
TDSPPLuginX** PhaserXRizudUdivMain() { return (new phaser_x::TPhaserX)->GetHandle(); }
} // namespace efx

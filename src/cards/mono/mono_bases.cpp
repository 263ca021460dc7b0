/*
 * Implements the layers that a family of synth cards builds on: TMonoSynthBase holds voice and
 * tuning settings, TMonoSynthModBase adds a modulation envelope, LFO, filter, overdrive and editor
 * panels, and TMonoSynthVEBase adds a volume envelope. Constant row tables declare the parameters,
 * and a changed value then travels through ParameterChanged, where a class calls its parent first
 * and then handles its own index range. The results land in the shared Render state, in
 * VoiceSettings or directly in the voices. While a block is rendered, the copy and mix methods
 * hand Render a voice together with a snapshot of the controller inputs. MIDI that changes those
 * inputs part way through a block is kept as a split, and the splits are dropped once the block is
 * done.
 */
#include "cards/mono/mono_bases.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "dsp/param_name_tables.h"
#include "foundation/conversions.h"
#include "plugins/card_identity.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"
#include "themes/button_controls.h"
#include "themes/gui_control.h"
#include "themes/value_controls.h"

namespace mono {

// Fills one parameter record per row, finding the record by r.Index, so the order of the rows in a
// table does not matter. The card must already have room for the highest index in the table.
void DeclareRows(TDSPBasePlugin& Card, const ParamRow* Rows, size_t Count)
{
    for (size_t i = 0; i < Count; ++i) {
        const ParamRow& r = Rows[i];
        TParamInfo& info = Card.ParamInfo(r.Index);
        cards::DeclareRow(info, r);
        // A row carries a control kind and a label but no position, so -1 is passed for the
        // placement. For cards with a shape, PlaceControls writes ControlPanel, ControlLeft and
        // ControlTop later.
        SetParamControl(info, int32_t(r.Control), -1, -1, -1, 0, r.Label, 0);
    }
}

namespace {

// clang-format off
constexpr const ParamRow kContinueRows[] = {
    {{.Index = IndexOf(ContinueParam::EnvContAmt), .Name = "EnvContAmt", .Kind = ParamKind::Level, .Min = 0, .Max = 1502, .Default = 0, .Randomizable = 1, .Hint = "Envelope continue factor"}, {.Control = ControlKind::ValueBox, .Label = "EC"}},
    {{.Index = IndexOf(ContinueParam::VelToEnvCont), .Name = "VelToEnvCont", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 0, .Randomizable = 1, .Hint = "Velocity to Env continue"}, {.Control = ControlKind::ValueBox, .Label = "VC"}},
    {{.Index = IndexOf(ContinueParam::KeyToEnvCont), .Name = "KeyToEnvCont", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 0, .Randomizable = 1, .Hint = "MIDI Key to Env continue"}, {.Control = ControlKind::ValueBox, .Label = "KC"}},
    {{.Index = IndexOf(ContinueParam::MDWToEnvCont), .Name = "MDWToEnvCont", .Kind = ParamKind::Level, .Min = -1502, .Max = 1502, .Default = 0, .Randomizable = 1, .Hint = "MOD Wheel to Env continue"}, {.Control = ControlKind::ValueBox, .Label = "MC"}},
    {{.Index = IndexOf(ContinueParam::EnvContXFadeLen), .Name = "EnvContXFadeLen", .Kind = ParamKind::Level, .Min = 0, .Max = 1502, .Default = 328, .Randomizable = 1, .Hint = "Env continue xfade length"}, {.Control = ControlKind::ValueBox, .Label = "EXF"}},
    {{.Index = IndexOf(ContinueParam::LegatoPattern), .Name = "LegatoPattern", .Kind = ParamKind::LegatoPattern, .Min = 0, .Max = 127, .Default = 0, .Randomizable = 1, .Hint = "Legato pattern"}, {.Control = ControlKind::ChoiceBox, .Label = "LGTP"}},
    {{.Index = IndexOf(ContinueParam::LegatoMode), .Name = "LegatoMode", .Kind = ParamKind::LegatoTransform, .Min = 0, .Max = 127, .Default = 1, .Randomizable = 1, .Hint = "Legato mode"}, {.Control = ControlKind::ChoiceBox, .Label = "LGT*"}},
    {{.Index = IndexOf(ContinueParam::XNNMode), .Name = "XNNMode", .Kind = ParamKind::RestartMode, .Min = 0, .Max = 64, .Default = 0, .Randomizable = 1, .Hint = "Oscillator wave reset mode"}, {.Control = ControlKind::ChoiceBox, .Label = "NN?"}},
};

// Rows for TMonoSynthBase. Values are stored as whole steps and scaled in ParameterChanged: Gain
// 1000 becomes 1.0 before LevelToLin, and Key-Vol 120 becomes a tracking factor of 0.12. Changing
// a range or a unit here means changing the matching case there too.
const ParamRow kBaseRows[] = {
    {{.Index = P(BaseParam::Gain), .Name = "Gain", .Kind = ParamKind::Level, .Min = 0, .Max = 1502, .Default = 1000, .Randomizable = 1, .Hint = "Master Gain, final gain of each voice"}, {.Control = ControlKind::Knob, .Label = "Gain"}},
    {{.Index = P(BaseParam::TuneCoarse), .Name = "Tune Coarse", .Kind = ParamKind::Decimal, .Min = -36, .Max = 36, .Default = 0, .Randomizable = 1, .Hint = "Number of semi-tones by which to adjust the pitch ."}, {.Control = ControlKind::Knob, .Label = "Tune"}},
    {{.Index = P(BaseParam::TuneFine), .Name = "Tune Fine", .Kind = ParamKind::Cents, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 1, .Hint = "Finetune in cents . ( A cent is 1 hundredth of a semi-tone )"}, {.Control = ControlKind::Knob, .Label = "Fine"}},
    {{.Index = P(BaseParam::Legato), .Name = "Legato", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 0, .Randomizable = 1, .Hint = "If ON, then envelope level and stage of previous note still on is given to a new note on."}, {.Control = ControlKind::SwitchChoiceBox, .Label = "Legato"}},
    {{.Index = P(BaseParam::NumVoices), .Name = "NumVoices", .Kind = ParamKind::Number, .Min = 1, .Max = 32, .Default = 6, .Randomizable = 1, .Hint = "Number of voices"}, {.Control = ControlKind::ChoiceBox, .Label = "Poly"}},
    {{.Index = P(BaseParam::GlideTime), .Name = "Glide Time", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = MsToTimecentsInt(0), .Randomizable = 1, .Hint = "Pitch glide in milliseconds from start of note ."}, {.Control = ControlKind::Knob, .Label = "Glide"}},
    {{.Index = P(BaseParam::PitchbendRange), .Name = "Pitchbend range", .Kind = ParamKind::BendRange, .Min = 1, .Max = 36, .Default = 2, .Randomizable = 1, .Hint = "Pitchbend range in semi-tones . Half up, half down"}, {.Control = ControlKind::ChoiceBox, .Label = "Bend+"}},
    {{.Index = P(BaseParam::KeyVol), .Name = "Key-Vol", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 120, .Randomizable = 1, .Hint = "Key to volume"}, {.Control = ControlKind::ValueBox, .Label = "Key->Vol"}},
    {{.Index = P(BaseParam::KeySpd), .Name = "Key-Spd", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 1, .Hint = "Key to envelope speed"}, {.Control = ControlKind::ValueBox, .Label = "Key->Spd"}},
    {{.Index = P(BaseParam::VelSpd), .Name = "Vel-Spd", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 1, .Hint = "Vel to envelope speed"}, {.Control = ControlKind::ValueBox, .Label = "Vel->Spd"}},
};

// Rows for TMonoSynthModBase, whose changes are handled by ModSetter::kRows. The Range rows are in
// tenths and multiply a partner given in thousandths: ModEnvToCutoff 500 with the default range of
// 1200 gives 0.5 * 120 = 60. The declared minimum is the lower bound of the stored number, not of
// the scaled result.
const ParamRow kModRows[] = {
    {{.Index = P(BaseParam::ModEnvDelay), .Name = "ModEnvDelay", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = MsToTimecentsInt(0), .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "Dly"}},
    {{.Index = P(BaseParam::ModEnvAttack), .Name = "ModEnvAttack", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = MsToTimecentsInt(16), .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "A"}},
    {{.Index = P(BaseParam::ModEnvHold), .Name = "ModEnvHold", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = MsToTimecentsInt(32), .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "H"}},
    {{.Index = P(BaseParam::ModEnvDecay), .Name = "ModEnvDecay", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = MsToTimecentsInt(256), .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "D"}},
    {{.Index = P(BaseParam::ModEnvSustain), .Name = "ModEnvSustain", .Kind = ParamKind::Ratio, .Min = 0, .Max = 127, .Default = 0, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "S"}},
    {{.Index = P(BaseParam::ModEnvRelease), .Name = "ModEnvRelease", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = MsToTimecentsInt(256), .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "R"}},
    {{.Index = P(BaseParam::ModEnvSpeed), .Name = "ModEnvSpeed", .Kind = ParamKind::Level, .Min = 0, .Max = 1502, .Default = 1000, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "Spd"}},
    {{.Index = P(BaseParam::ModEnvCurve), .Name = "ModEnvCurve", .Kind = ParamKind::Number, .Min = 0, .Max = 10, .Default = 1, .Randomizable = 1, .Hint = "Selects envelope curve amount - linear is no curve"}, {.Control = ControlKind::ChoiceBox, .Label = "Crv"}},
    {{.Index = P(BaseParam::ModEnvToPitch), .Name = "ModEnvToPitch", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::ValueBox, .Label = "To Pitch"}},
    {{.Index = P(BaseParam::ModEnvToCutoff), .Name = "ModEnvToCutoff", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::ValueBox, .Label = "To Cutoff"}},
    {{.Index = P(BaseParam::ModEnvToCutoffRange), .Name = "ModEnvToCutoffRange", .Kind = ParamKind::Tenths, .Min = -1400, .Max = 1400, .Default = 1200, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::ValueBox, .Label = "Cutoff Rng"}},
    {{.Index = P(BaseParam::ModEnvToPitchRange), .Name = "ModEnvToPitchRange", .Kind = ParamKind::Tenths, .Min = -1200, .Max = 1200, .Default = 10, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::ValueBox, .Label = "Pitch Rng"}},
    {{.Index = P(BaseParam::ModLFODelay), .Name = "ModLFODelay", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = MsToTimecentsInt(0), .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::ValueBox, .Label = "Dly"}},
    {{.Index = P(BaseParam::ModLFOWave), .Name = "ModLFOWave", .Kind = ParamKind::Waveform, .Min = 0, .Max = 255, .Default = 6, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::ChoiceBox, .Label = ""}},
    {{.Index = P(BaseParam::ModLFONNRst), .Name = "ModLFONNRst", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 1, .Hint = "Reset phase of LFO for new note"}, {.Control = ControlKind::ChoiceBox, .Label = "RST"}},
    {{.Index = P(BaseParam::ModLFOFrq), .Name = "ModLFOFrq", .Kind = ParamKind::Level, .Min = 0, .Max = 1502, .Default = 1098, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "FRQ"}},
    {{.Index = P(BaseParam::ModLFOAmp), .Name = "ModLFOAmp", .Kind = ParamKind::Thousandths, .Min = -2000, .Max = 2000, .Default = 1000, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::ValueBox, .Label = "Amp"}},
    {{.Index = P(BaseParam::ModLFOAbs), .Name = "ModLFOAbs", .Kind = ParamKind::Number, .Min = 0, .Max = 7, .Default = 0, .Randomizable = 1, .Hint = "Makes LFO Output absolute"}, {.Control = ControlKind::ChoiceBox, .Label = "Abs"}},
    {{.Index = P(BaseParam::ModLFOToPitch), .Name = "ModLFOToPitch", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::ValueBox, .Label = "To Pitch"}},
    {{.Index = P(BaseParam::ModLFOToCutoff), .Name = "ModLFOToCutoff", .Kind = ParamKind::Bipolar, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::ValueBox, .Label = "To Cutoff"}},
    {{.Index = P(BaseParam::ModLFOToVolume), .Name = "ModLFOToVolume", .Kind = ParamKind::Level, .Min = -1000, .Max = 1000, .Default = 0, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::ValueBox, .Label = "To Volume"}},
    {{.Index = P(BaseParam::ModLFOToCutoffRange), .Name = "ModLFOToCutoffRange", .Kind = ParamKind::Tenths, .Min = -1400, .Max = 1400, .Default = 240, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::ValueBox, .Label = "Cutoff Rng"}},
    {{.Index = P(BaseParam::ModLFOToPitchRange), .Name = "ModLFOToPitchRange", .Kind = ParamKind::Tenths, .Min = -1200, .Max = 1200, .Default = 10, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::ValueBox, .Label = "Pitch Rng"}},
    {{.Index = P(BaseParam::FilterType), .Name = "FilterType", .Kind = ParamKind::FilterType, .Min = 0, .Max = 256, .Default = 0, .Randomizable = 1, .Hint = "Filter type"}, {.Control = ControlKind::ChoiceBox, .Label = ""}},
    {{.Index = P(BaseParam::Cutoff), .Name = "Cutoff", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1000, .Default = 1000, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "Cutoff"}},
    {{.Index = P(BaseParam::CutoffFine), .Name = "CutoffFine", .Kind = ParamKind::Ratio, .Min = 0, .Max = 1000, .Default = 0, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "Fine"}},
    {{.Index = P(BaseParam::Q), .Name = "Q", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 1, .Hint = "Filter Resonance or Q"}, {.Control = ControlKind::Knob, .Label = "Q"}},
    {{.Index = P(BaseParam::Bandwidth), .Name = "Bandwidth", .Kind = ParamKind::Ratio, .Min = 1, .Max = 1000, .Default = 1, .Randomizable = 1, .Hint = "Filter Bandwidth - for bandpass and notch filters"}, {.Control = ControlKind::Knob, .Label = "BW"}},
    {{.Index = P(BaseParam::DistModePreFlt), .Name = "DistModePreFlt", .Kind = ParamKind::Number, .Min = 0, .Max = 16, .Default = 0, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::ChoiceBox, .Label = ""}},
    {{.Index = P(BaseParam::PreFltDrive), .Name = "PreFltDrive", .Kind = ParamKind::Level, .Min = 0, .Max = 1502, .Default = 1000, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "PreDrv"}},
    {{.Index = P(BaseParam::DistModePostFlt), .Name = "DistModePostFlt", .Kind = ParamKind::Number, .Min = 0, .Max = 16, .Default = 0, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::ChoiceBox, .Label = ""}},
    {{.Index = P(BaseParam::PostFltDrive), .Name = "PostFltDrive", .Kind = ParamKind::Level, .Min = 0, .Max = 1502, .Default = 1000, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "PostDrv"}},
    {{.Index = P(BaseParam::Clip), .Name = "Clip", .Kind = ParamKind::Level, .Min = 0, .Max = 1502, .Default = 1000, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "Clip"}},
    {{.Index = P(BaseParam::ClipScale), .Name = "ClipScale", .Kind = ParamKind::Level, .Min = 0, .Max = 1502, .Default = 1000, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "Clip*"}},
};

// Rows for TMonoSynthVEBase. Unlike the modulation envelope this one has no delay row, which is
// why the stage arithmetic in TMonoSynthVEBase::ParameterChanged starts at 1 for the attack.
// Sustain runs from 0 to 127 and is divided by 127 there, so the default of 127 means full level.
const ParamRow kVERows[] = {
    {{.Index = P(BaseParam::VolEnvAttack), .Name = "VolEnvAttack", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = MsToTimecentsInt(3), .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "A"}},
    {{.Index = P(BaseParam::VolEnvHold), .Name = "VolEnvHold", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = MsToTimecentsInt(0), .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "H"}},
    {{.Index = P(BaseParam::VolEnvDecay), .Name = "VolEnvDecay", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = MsToTimecentsInt(1000), .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "D"}},
    {{.Index = P(BaseParam::VolEnvSustain), .Name = "VolEnvSustain", .Kind = ParamKind::Ratio, .Min = 0, .Max = 127, .Default = 127, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "S"}},
    {{.Index = P(BaseParam::VolEnvRelease), .Name = "VolEnvRelease", .Kind = ParamKind::Timecents, .Min = -13160, .Max = 12000, .Default = MsToTimecentsInt(256), .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "R"}},
    {{.Index = P(BaseParam::VolEnvSpeed), .Name = "VolEnvSpeed", .Kind = ParamKind::Level, .Min = 0, .Max = 1502, .Default = 1000, .Randomizable = 1, .Hint = ""}, {.Control = ControlKind::Knob, .Label = "Spd"}},
    {{.Index = P(BaseParam::VolEnvCrv), .Name = "VolEnvCrv", .Kind = ParamKind::Number, .Min = 0, .Max = 10, .Default = 1, .Randomizable = 1, .Hint = "Selects envelope curve amount - linear is no curve"}, {.Control = ControlKind::ChoiceBox, .Label = "Crv"}},
};
// clang-format on

} // namespace

// Declares the envelope-continue and legato parameters at a place the card chooses, since cards
// differ in where their own parameters begin. Row i ends up at First + i, so with First = 200 the
// fifth row, EnvContXFadeLen, becomes parameter 204. ResetOlderProgram relies on the same offsets.
void DeclareContinueRows(TDSPBasePlugin& Card, int16_t First)
{
    // The shared table is constant and its indices are relative, so the rows are copied and
    // renumbered here. kContinueCount must not exceed the number of rows in kContinueRows, or the
    // loop would read past its end.
    ParamRow rows[kContinueCount];
    for (int32_t i = 0; i < kContinueCount; ++i) {
        rows[i] = kContinueRows[i];
        // The position in the table decides the final index and the row's own Index is
        // overwritten. The table therefore has to stay in the order of ContinueParam, because
        // ApplyContinueParameter picks its case by that enumeration.
        rows[i].Index = int16_t(First + i);
    }
    DeclareRows(Card, rows, kContinueCount);
}

} // namespace mono

using mono::DeclareRows;

// ---- TMonoSynthBase ----

TMonoSynthBase::TMonoSynthBase()
{
    ExtraVoices = false;
    // Records which parameter holds the voice count. ParameterChanged asks GetVoiceCount for the
    // number instead of using the raw value of that parameter.
    VoicesParameter = mono::P(mono::BaseParam::NumVoices);
    Kind = cards::kKindInstrument;
}

// The parent declares its parameters first and this class adds its rows after them. The derived
// classes follow the same pattern, so the tables are applied from the most basic layer outwards.
void TMonoSynthBase::DeclareParameters()
{
    TRizudUdivSynthBase<>::DeclareParameters();
    DeclareRows(*this, mono::kBaseRows, std::size(mono::kBaseRows));
}

// Adds the glide time to the mapping the parent sets up. TMonoSynthModBase extends the result in
// the same way, so a derived class that skips its parent's call would lose these entries.
void TMonoSynthBase::DefaultControllerMap()
{
    TRizudUdivSynthBase<>::DefaultControllerMap();
    MapParameterToNRPN(mono::P(mono::BaseParam::GlideTime));
}

// The returned flag is passed on unchanged, and TMonoSynthModBase::ProcessBlock wraps this call to
// clear its splits afterwards.
bool TMonoSynthBase::ProcessBlock() { return ProcessInstrumentBlock(); }

void TMonoSynthBase::UpdatePanels()
{
    TRizudUdivSynthBase<>::UpdatePanels();
    // Preset buttons are made after the parent has updated its panels, and not at all for a card
    // without an editor.
    if (HasEditor()) CreatePresetButtons();
}

// Turns a stored parameter value into the form the renderer and the voices use. The parent handles
// the change first; an index without a case here falls through to default, which is normal because
// derived classes pass all their indices through this method.
void TMonoSynthBase::ParameterChanged(int32_t Index)
{
    TRizudUdivSynthBase<>::ParameterChanged(Index);
    const float v = GetParameter(Index);
    switch (Index) {
    case mono::P(mono::BaseParam::Gain):
        // The stored level is in thousandths, so 1000 enters LevelToLin as 1.0.
        // UpdateVoicesScaling follows each write to VoiceSettings in this switch, so that the
        // voices pick up the new factor; without it the setting would change and the voices would
        // keep their old scaling.
        VoiceSettings.LevelFactor = LevelToLin(v / 1000.0f);
        UpdateVoicesScaling();
        break;
    case mono::P(mono::BaseParam::TuneCoarse):
    case mono::P(mono::BaseParam::TuneFine):
        // Both tuning parameters share this case and both are read again, because either one may
        // have changed. The result is in semitones: a coarse value of 7 with a fine value of -25
        // cents gives 7 - 0.25 = 6.75.
        BaseTune = GetParameter(mono::P(mono::BaseParam::TuneCoarse)) +
                   GetParameter(mono::P(mono::BaseParam::TuneFine)) * 0.01f;
        TuningChanged();
        break;
    case mono::P(mono::BaseParam::Legato):
        Legato = v > 0;
        break;
    case mono::P(mono::BaseParam::NumVoices):
        // The count comes from GetVoiceCount rather than from v, so any rule that method applies
        // to the number also holds here.
        RequestPolyphony(GetVoiceCount(), false);
        break;
    case mono::P(mono::BaseParam::GlideTime):
        // Timecents become whole milliseconds first and samples second. A glide of 100 ms at 44.1
        // samples per millisecond gives 4410 samples. The sample count depends on
        // Info->SamplesPerMs at this moment, so a new sample rate needs this case to run again.
        Render.GlideTimeSamples = float(TimecentsToMsInt(v) * Info->SamplesPerMs);
        // GlideTimeSamples is just one input of the glide; the portamento controllers are the
        // others. UpdateGlideTime combines them, so it has to run after the field is written.
        UpdateGlideTime();
        break;
    case mono::P(mono::BaseParam::PitchbendRange):
        // The range is stored as a channel value, in semitones, and the bend is then applied again
        // so that a wheel already held away from its centre takes the new range at once.
        ChannelValues[cards::kBendRange] = v;
        ApplyPitchBend();
        break;
    case mono::P(mono::BaseParam::KeyVol):
        // Thousandths to a factor, so the limits of -1000 and 1000 become -1 and 1. The two
        // speed-tracking cases below use the same scale.
        VoiceSettings.KeyLevelTracking = v * 0.001f;
        UpdateVoicesScaling();
        break;
    case mono::P(mono::BaseParam::KeySpd):
        VoiceSettings.KeyRateTracking = v * 0.001f;
        UpdateVoicesScaling();
        break;
    case mono::P(mono::BaseParam::VelSpd):
        VoiceSettings.VelocityRateTracking = v * 0.001f;
        UpdateVoicesScaling();
        break;
    default:
        break;
    }
}

// Recomputes the glide from the portamento switch controller and the portamento time of the
// channel. It runs both when the glide parameter changes and when one of the portamento
// controllers moves, so the two sources cannot drift apart.
void TMonoSynthBase::UpdateGlideTime()
{
    Render.UpdateGlideTime(ControllerState.Raw[mono::kPortamentoCC], ChannelValues[cards::kPortamentoTime]);
}

// Reacts to the three portamento controllers and ignores the rest. The coarse and fine time
// messages arrive separately, so either of them triggers the update.
void TMonoSynthBase::ApplyModulation(int32_t Controller)
{
    if (Controller == mono::kPortamentoTimeCC || Controller == mono::kPortamentoFineCC ||
        Controller == mono::kPortamentoCC)
        UpdateGlideTime();
}

void TMonoSynthBase::ControllerChanged(int32_t Channel, int32_t Controller)
{
    // The parent goes first, so that ApplyModulation works with the controller state as it stands
    // after the parent has handled the message. With the order reversed, the glide could be
    // computed from the previous value.
    TRizudUdivSynthBase<>::ControllerChanged(Channel, Controller);
    ApplyModulation(Controller);
}

// Stores one of the continue parameters in its ready-to-use form. Which is the offset within the
// group, not the card's parameter index, so a caller subtracts the First it gave to
// DeclareContinueRows. Offsets outside the group are ignored.
void TMonoSynthBase::ApplyContinueParameter(int32_t Which, float V)
{
    switch (Which) {
    case IndexOf(mono::ContinueParam::EnvContAmt):
        EnvContAmt = LevelToLin(V / 1000.0f);
        break;
    case IndexOf(mono::ContinueParam::VelToEnvCont):
        // This amount may be negative, down to -1502, and LevelToLin keeps the sign. The key and
        // mod wheel amounts below work the same way.
        VelToEnvCont = LevelToLin(V / 1000.0f);
        break;
    case IndexOf(mono::ContinueParam::KeyToEnvCont):
        KeyToEnvCont = LevelToLin(V / 1000.0f);
        break;
    case IndexOf(mono::ContinueParam::MDWToEnvCont):
        MDWToEnvCont = LevelToLin(V / 1000.0f);
        break;
    case IndexOf(mono::ContinueParam::EnvContXFadeLen):
        EnvContXFadeLen = LevelToLin(V / 1000.0f);
        break;
    case IndexOf(mono::ContinueParam::LegatoPattern):
        // The declared range of 0 to 127 fits the byte. The conversion truncates, so a value of
        // 3.9 would select pattern 3.
        LegatoPattern = uint8_t(V);
        break;
    case IndexOf(mono::ContinueParam::LegatoMode):
        LegatoMode = uint8_t(V);
        break;
    case IndexOf(mono::ContinueParam::XNNMode):
        XNNMode = uint8_t(V);
        break;
    default:
        break;
    }
}

// Gives defaults to parameters that a program saved by an older version could not have stored
// meaningfully. The tests are cumulative and not exclusive: a program of version 10 passes all
// three, one of version 20 passes just the last. FirstContinue is the index of the first continue
// row and FirstBank that of the first of Banks consecutive bank parameters.
void TMonoSynthBase::ResetOlderProgram(int32_t Program, int32_t Version, int32_t FirstContinue, int32_t FirstBank,
                                       int32_t Banks)
{
    if (Version < 12)
        for (int32_t i = 0; i < Banks; ++i)
            ResetParameterInProgram(Program, FirstBank + i);
    // Resets the whole group of eight, offset 7 first and then 0 to 6. In the order of
    // kContinueRows, offset 7 is XNNMode.
    if (Version < 19) {
        ResetParameterInProgram(Program, FirstContinue + 7);
        for (int32_t i = 0; i < 7; ++i)
            ResetParameterInProgram(Program, FirstContinue + i);
    }
    // Offset 4 is EnvContXFadeLen, so versions 19 to 26 keep their other continue values and lose
    // this one, which returns to its default.
    if (Version < 27) ResetParameterInProgram(Program, FirstContinue + 4);
}

// Copies the card's name, description, id and help to the plugin, then the editor size if one is
// given. A width or height of 0 means that the present size stays, such as the 692 by 325 set by
// the TMonoSynthModBase constructor. The two are tested separately, so a card may change just its
// height.
void TMonoSynthBase::SetIdentity(const mono::CardIdentity& Identity)
{
    cards::SetIdentity(*this, {Identity.Name, Identity.Description, Identity.Id, Identity.Help, 0});
    if (Identity.Width) EditorWidth = Identity.Width;
    if (Identity.Height) EditorHeight = Identity.Height;
}

// Maps the listed parameters in list order, in addition to what DefaultControllerMap has mapped.
// List.Params must hold at least List.Count entries; a count of 0 does nothing.
void TMonoSynthBase::MapNrpns(const mono::NrpnList& List)
{
    for (int32_t i = 0; i < List.Count; ++i)
        MapParameterToNRPN(List.Params[i]);
}

// Seeds from the tick count of the steady clock, so the sequence differs from run to run and
// cannot be reproduced. Code that needs repeatable results has to set its own seed.
void TMonoSynthBase::SeedRandomFromClock()
{
    Random.SetSeed(uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
}

// Randomizes the five-part envelope settings named by the four parameter indices and the style.
// The settings arrive as a constant reference, so the style is put into a local copy and the
// caller's object stays as it was. The random numbers come through the member Draws, which
// RandomizeOscillatorWith shares.
void TMonoSynthBase::RandomizeEnvelopeWith(int32_t Style, int32_t Attack, int32_t Decay, int32_t Sustain,
                                           int32_t Release, const TRandomizeSettings& Settings)
{
    TRandomizeSettings s = Settings;
    s.EnvelopeKind = Style;
    RandomizeEnvelope(Attack, Decay, Sustain, Release, s, Draws);
}

void TMonoSynthBase::RandomizeOscillatorWith(int32_t Amp, int32_t Wave, int32_t Bank, int32_t Coarse, int32_t Fine,
                                             const TRandomizeSettings& Settings)
{
    // The -1 fills an argument of RandomizeOscillator for which this wrapper takes no index from
    // its caller.
    RandomizeOscillator(Amp, -1, Wave, Bank, Coarse, Fine, Settings, Draws);
}

// Takes a snapshot of the live inputs that a render call needs. ReceiveMidi compares two snapshots
// to see whether a message mattered, so a new controller used in rendering has to be added here as
// well, or changes to it part way through a block would go unnoticed.
mono::ControllerInputs TMonoSynthBase::Inputs() const
{
    mono::ControllerInputs in;
    in.PitchBendOffset = PitchBendSemitones;
    in.C70 = ControllerState.Raw[70];
    in.C71 = ControllerState.Raw[71];
    in.C74 = ControllerState.Raw[74];
    in.C92 = ControllerState.Raw[92];
    in.TotalTune = TotalTune;
    return in;
}

// ---- TMonoSynthModBase ----

void TMonoSynthModBase::ReceiveMidi(const TCardMidiEvent& Event)
{
    // A frame of 0 or less means there is no earlier part of the block that needs the old inputs,
    // so the message is handled directly and no split is recorded.
    const int32_t frame = EventRenderFrame();
    if (frame <= 0) {
        TMonoSynthBase::ReceiveMidi(Event);
        return;
    }
    // The snapshot has to be taken before the parent handles the event, because that call is what
    // changes the inputs. The split then stores the values that hold up to its frame, not those
    // that follow it.
    const mono::ControllerInputs before = Inputs();
    TMonoSynthBase::ReceiveMidi(Event);
    // Messages that leave these inputs unchanged take no entry, which keeps the limited list for
    // real changes.
    if (Inputs() == before) return;
    // Several at one frame: the inputs before the first hold up to it.
    if (SplitCount > 0 && Splits[size_t(SplitCount - 1)].Frame >= frame) return;
    // Frames in the list strictly increase, thanks to the test above. For example, changes at
    // frames 32, 32 and 64 leave two entries: the inputs before the first change at 32, and those
    // before the change at 64. Once kMaxSplits is reached, a further change still takes effect
    // through the parent but gets no entry.
    if (SplitCount < kMaxSplits) Splits[size_t(SplitCount++)] = {frame, before};
}

bool TMonoSynthModBase::ProcessBlock()
{
    // Rendering comes before the reset of SplitCount, since the splits collected for this block
    // describe it. Clearing them first would lose the old inputs, and not clearing them would
    // carry frame numbers over into the next block.
    const bool sounding = TMonoSynthBase::ProcessBlock();
    // A block that did not render (the card inactive) drops what it was handed.
    SplitCount = 0;
    return sounding;
}

// Computes the crossfade position between two sources. Controller 70 adds to the LFO depth, not to
// the position itself, so it has no effect while the LFO value is 0. For example, Mix 0.25,
// LFOToMix 0.2, controller 0.3, LFO 0.5, EnvToMix 0.5 and EnvLevel 0.5 give 0.25 + 0.25 + 0.25 =
// 0.75.
float TMonoSynthModBase::MixPosition(float Mix, float EnvToMix, float LFOToMix, float EnvLevel) const
{
    const float c70 = ControllerState.Raw[70];
    const float c = (LFOToMix + c70) * Render.ModLFOValue + Mix + EnvLevel * EnvToMix;
    // Limits the result to 0 to 1. NaN is tested explicitly because comparisons with it are false,
    // so it would otherwise slip past the lower limit and spread into the audio.
    return std::isnan(c) || c < 0.0f ? 0.0f : std::min(c, 1.0f);
}

// Blends B into A in place, so A holds the result and B stays unchanged. Both buffers need at
// least Frames() samples. The block is cut at the frame where the voice is released, since the
// envelope's share of the mix differs on the two sides.
void TMonoSynthModBase::CrossfadeByMix(const TDSPMonoSynthVoice& Voice, float* A, const float* B, float Mix,
                                       float EnvToMix, float LFOToMix)
{
    const int32_t n = Frames();
    const int32_t k = Voice.GeneratorReleaseFrame(n);
    // No envelope level is passed here, so the default argument of MixPosition applies to the held
    // part of the note. The position is constant over these frames. With c = 0.25, A = 0.8 and B =
    // 0.4 the output is 0.8 + 0.25 * (0.4 - 0.8) = 0.7.
    const float c = MixPosition(Mix, EnvToMix, LFOToMix);
    for (int32_t i = 0; i < k; ++i)
        A[i] += c * (B[i] - A[i]);
    // A release inside the block is the rare case, hence the hint. When k equals n there is
    // nothing left to mix, and the second position need not be computed.
    if (k == n) [[likely]]
        return;
    // From the release on, the current output of the modulation envelope scales EnvToMix, so the
    // envelope's part of the mix follows the envelope down.
    const float released = MixPosition(Mix, EnvToMix, LFOToMix, Voice.ModEnvelope.Output);
    for (int32_t i = k; i < n; ++i)
        A[i] += released * (B[i] - A[i]);
}

TMonoSynthModBase::TMonoSynthModBase()
{
    // Set in the constructor so that the flag and the size are in place before CreatePanels and
    // LayoutPanels use them. SetIdentity may replace the size afterwards.
    HasEditorFlag = true;
    EditorWidth = 692;
    EditorHeight = 325;
}

// Creates the editor's panels and remembers their indices, which PanelOf later maps from layout
// slots. The container has to come first, because the other panels are created as its children and
// look it up in Panels by index.
void TMonoSynthModBase::CreatePanels()
{
    // Emptied before the early return and before new indices are added, so that a second call does
    // not append to indices of panels from the first.
    CardPanels.clear();
    TMonoSynthBase::CreatePanels();
    if (!HasEditor() || !Body) return;
    auto add = [this](int32_t Parent, const std::string& Caption) {
        // A negative Parent stands for the editor body. Otherwise it is an index returned by an
        // earlier call of this helper, so a child cannot be added before its parent.
        auto* panel = new TSPThemeGUIPanel(Parent < 0 ? Body.get() : Panels[size_t(Parent)], Caption);
        // An empty caption, as for the container, hides the caption altogether.
        panel->ShowCaption = !Caption.empty();
        return AddPanel(panel);
    };
    ContainerPanel = add(-1, "");
    MainPanel = add(ContainerPanel, "Main");
    ModEnvPanel = add(ContainerPanel, "Modulation Envelope");
    ModLFOPanel = add(ContainerPanel, "Modulation LFO");
    OverdrivePanel = add(ContainerPanel, "Overdrive");
    FilterPanel = add(ContainerPanel, "Filter");
    // Cards with the volume-envelope base get this panel before their own ones. TMonoSynthVEBase
    // sets the flag in its constructor, so it is known by now.
    if (Render.HasVolumeEnvelope) VolEnvPanel = add(ContainerPanel, "Volume Envelope");
    if (Shape) {
        // Just the captions are wanted at this point, so the layout is asked for with an empty
        // title rectangle. The positions follow in LayoutPanels, which passes the real one.
        for (const std::string& caption : mono::LayoutPanels(*Shape, {}).CardCaptions)
            CardPanels.push_back(add(ContainerPanel, caption));
        // A card without the volume-envelope base shows its own after its panels.
        if (!Render.HasVolumeEnvelope) VolEnvPanel = add(ContainerPanel, "Volume Envelope");
    }
    // Shortcuts to the first two card panels, with -1 for one that does not exist. A card with a
    // single panel gets its index in CardPanelA and -1 in CardPanelB.
    CardPanelA = CardPanels.size() > 0 ? CardPanels[0] : -1;
    CardPanelB = CardPanels.size() > 1 ? CardPanels[1] : -1;
    if (NameLabel) {
        NameLabel->Left = mono::kNameLabelLeft;
        NameLabel->Changed();
    }
}

// Translates a layout slot into an index into Panels. Slots from kCardPanel upwards count through
// the card's own panels in creation order, so kCardPanel + 1 is the second of them. A slot outside
// that list gives -1.
int32_t TMonoSynthModBase::PanelOf(int32_t Slot) const
{
    switch (Slot) {
    case mono::kMainPanel:
        return MainPanel;
    case mono::kModEnvPanel:
        return ModEnvPanel;
    case mono::kModLFOPanel:
        return ModLFOPanel;
    case mono::kOverdrivePanel:
        return OverdrivePanel;
    case mono::kFilterPanel:
        return FilterPanel;
    case mono::kVolEnvPanel:
        return VolEnvPanel;
    default: {
        const int32_t k = Slot - mono::kCardPanel;
        return k >= 0 && k < int32_t(CardPanels.size()) ? CardPanels[size_t(k)] : -1;
    }
    }
}

void TMonoSynthModBase::LayoutPanels()
{
    // The title's bounds are read right below and the other panels are placed relative to them, so
    // the parent's layout has to run first.
    TMonoSynthBase::LayoutPanels();
    // A negative index means that no container was created, so there is nothing to place.
    if (ContainerPanel < 0) return;
    const TSPThemeGUIPanel* t = Panels[size_t(TitlePanelIndex)];
    const mono::PanelRect title = t->BoundsRect();
    // Without a shape the RX451 layout stands in, which provides places for the container, the
    // main panel and the overdrive panel.
    const mono::PanelLayout l = mono::LayoutPanels(Shape.value_or(mono::PanelShape::RX451), title);
    auto put = [this](int32_t Index, const mono::PanelRect& R) {
        SetPanelBounds(Index, int16_t(R.Left), int16_t(R.Top), int16_t(R.Width()), int16_t(R.Height()));
    };
    // A container taller than the editor leaves under the title ends at the editor's edge; the
    // panels inside it end above that.
    mono::PanelRect container = l.Container;
    container.Bottom = std::min<int32_t>(container.Bottom, EditorHeight);
    put(ContainerPanel, container);
    // Without a shape only the bases' own places are known.
    const int32_t placed = Shape ? int32_t(l.Rects.size()) : 0;
    // These two are placed with or without a shape. The loop below skips them so they are not
    // placed twice, and it does not run at all when placed is 0.
    put(MainPanel, l.Rects[mono::kMainPanel]);
    put(OverdrivePanel, l.Rects[mono::kOverdrivePanel]);
    for (int32_t s = 0; s < placed; ++s)
        if (s != mono::kMainPanel && s != mono::kOverdrivePanel) put(PanelOf(s), l.Rects[size_t(s)]);
}

// Gives the controls their panel and position from the table for the card's shape. It stores the
// indices that PanelOf returns, so CreatePanels has to run first; without a shape the controls
// keep what DeclareRows gave them.
void TMonoSynthModBase::PlaceControls()
{
    if (!Shape) return;
    for (const mono::ControlPlace& c : mono::ControlPlaces(*Shape)) {
        TParamInfo& info = ParamInfo(c.Index);
        info.ControlPanel = PanelOf(c.Slot);
        info.ControlLeft = c.Left;
        info.ControlTop = c.Top;
        // Value boxes stand in columns 14 pixels apart: a caption above one would cover the box
        // above it, so it stands at the box's left, level with it.
        using cards::ControlKind;
        // The kind is stored in the parameter record as a plain number, so it is turned back into
        // the enumeration before the comparison.
        const ControlKind kind = ControlKind(info.ControlKind);
        const bool box =
            kind == ControlKind::ValueBox || kind == ControlKind::ChoiceBox || kind == ControlKind::SwitchChoiceBox;
        // Knobs, and boxes with an empty label such as ModLFOWave, keep the flags they had. For a
        // labelled box the table decides: 0 when the caption goes above, kCaptionAtLeft otherwise.
        if (box && !info.ControlLabel.empty()) info.ControlFlags = c.CaptionAbove ? 0 : mono::kCaptionAtLeft;
    }
}

// Adds the "Cmd" popup, whose entries are produced by Fill each time the popup asks for them.
// Returns null when the card has no shape or its shape has no place for the button, so callers
// must test the result before using it.
TSPThemeGUIPopupButton* TMonoSynthModBase::AddCommandButton(std::function<void(TMenuItemModel&)> Fill)
{
    if (!Shape) return nullptr;
    const mono::CommandButtonPlace b = mono::CommandButton(*Shape);
    if (b.Slot < 0) return nullptr;
    // Fill is moved into the handler, which outlives this call. Anything Fill captures by
    // reference must live as long as the button does.
    return AddPopupButton("Cmd", PanelOf(b.Slot), b.Left, b.Top, 0,
                          [Fill = std::move(Fill)](TSPThemeGUIControl*, TMenuItemModel& Items, bool) { Fill(Items); });
}

void TMonoSynthModBase::DeclareParameters()
{
    TMonoSynthBase::DeclareParameters();
    DeclareRows(*this, mono::kModRows, std::size(mono::kModRows));
}

void TMonoSynthModBase::DefaultControllerMap()
{
    TMonoSynthBase::DefaultControllerMap();
    using B = mono::BaseParam;
    // These thirteen join the glide time mapped by the parent. The envelope delay and hold, and
    // the range parameters, are left out and can be mapped by a card through MapNrpns.
    for (B i : {B::ModEnvAttack, B::ModEnvDecay, B::ModEnvSustain, B::ModEnvRelease, B::ModEnvToCutoff, B::ModLFOFrq,
                B::ModLFOAmp, B::ModLFOToPitch, B::ModLFOToCutoff, B::ModLFOToVolume, B::Cutoff, B::CutoffFine, B::Q})
        MapParameterToNRPN(mono::P(i));
}

// Produces readable text for parameters whose number is an index into a list or a mode.
// GetControllerTarget turns the given number and kind into a parameter index and a value; when it
// fails, or when the parameter needs no special text, the parent formats it.
bool TMonoSynthModBase::GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X)
{
    int32_t index = -1;
    float value = 0;
    if (GetControllerTarget(index, value, X, Number, KindCode)) {
        // The index is checked against ParameterCount before ParamInfo uses it. This test is by
        // kind and not by index, so it also covers wave parameters that a derived card has
        // declared itself.
        if (index >= 0 && index < ParameterCount && ParamInfo(index).Kind == 108) {
            Text = GetWaveParameterDisplay(index, RoundF(value));
            return true;
        }
        switch (index) {
        case mono::P(mono::BaseParam::ModEnvCurve):
            Text = mono::GetEnvCurveText(value);
            return true;
        case mono::P(mono::BaseParam::ModLFOAbs):
            Text = mono::GetLFOSignText(value);
            return true;
        case mono::P(mono::BaseParam::DistModePreFlt):
        case mono::P(mono::BaseParam::DistModePostFlt):
            Text = mono::GetDistortionModeText(value);
            return true;
        default:
            break;
        }
    }
    return TMonoSynthBase::GetParameterDisplay(KindCode, Number, Text, X);
}

// What a change of the modulation parameters writes, a row per parameter or run of them: given
// the render state, the index, the value and the value as a time in milliseconds.
struct TMonoSynthModBase::ModSetter {
    using Fn = void (*)(TMonoSynthModBase& C, mono::MonoSynthRender& R, int32_t Index, float V, int32_t Ms);
    // The range includes both ends. Ranges must not overlap, because ParameterChanged stops at the
    // first row that fits, and a row spanning several parameters relies on their indices being
    // consecutive.
    int16_t First, Last;
    Fn Set;
    // Products of two parameters, from either.
    static void EnvToPitch(TMonoSynthModBase& C, mono::MonoSynthRender& r, int32_t, float, int32_t)
    {
        // The amount is in thousandths and the range in tenths, so an amount of 500 with a range
        // of 10 gives 0.5 * 1 = 0.5. Both values are read from the card, since the call does not
        // tell which of the two has changed.
        r.EnvToPitch = C.GetParameter(mono::P(mono::BaseParam::ModEnvToPitch)) / 1000.0f *
                       (C.GetParameter(mono::P(mono::BaseParam::ModEnvToPitchRange)) * 0.1f);
    }
    static void LfoToPitch(TMonoSynthModBase& C, mono::MonoSynthRender& r, int32_t, float, int32_t)
    {
        r.LFOToPitch = C.GetParameter(mono::P(mono::BaseParam::ModLFOToPitch)) / 1000.0f *
                       (C.GetParameter(mono::P(mono::BaseParam::ModLFOToPitchRange)) * 0.1f);
    }
    static void LfoToCutoff(TMonoSynthModBase& C, mono::MonoSynthRender& r, int32_t, float, int32_t)
    {
        r.LFOToCutoff = C.GetParameter(mono::P(mono::BaseParam::ModLFOToCutoff)) / 1000.0f *
                        (C.GetParameter(mono::P(mono::BaseParam::ModLFOToCutoffRange)) * 0.1f);
    }
    // Defined after the structure, because an array of ModSetter needs the complete type. As a
    // member it may still use the functions above without qualification.
    static const ModSetter kRows[];
};

const TMonoSynthModBase::ModSetter TMonoSynthModBase::ModSetter::kRows[] = {
    {mono::P(mono::BaseParam::ModEnvDelay), mono::P(mono::BaseParam::ModEnvDecay),
     [](TMonoSynthModBase& C, mono::MonoSynthRender&, int32_t Index, float, int32_t ms) {
         // The stage number is the distance from kFirstModParam, so the order of the delay,
         // attack, hold and decay parameters must match the order of the envelope's stages.
         // Inserting a parameter among them would shift the lengths to the wrong stages.
         C.ForEachMonoVoice(
             [&](TDSPMonoSynthVoice& x) { x.ModEnvelope.Stage(Index - mono::kFirstModParam).SetLength(ms); });
     }},
    {mono::P(mono::BaseParam::ModEnvSustain), mono::P(mono::BaseParam::ModEnvSustain),
     [](TMonoSynthModBase& C, mono::MonoSynthRender&, int32_t, float v, int32_t) {
         C.ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.ModEnvelope.SetLevel(v / 127.0f); });
     }},
    {mono::P(mono::BaseParam::ModEnvRelease), mono::P(mono::BaseParam::ModEnvRelease),
     [](TMonoSynthModBase& C, mono::MonoSynthRender& r, int32_t, float, int32_t ms) {
         // The release goes through Render instead of setting a stage length directly as the
         // earlier stages do, so any change to how it is handled belongs in SetModEnvRelease.
         C.ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { r.SetModEnvRelease(x, ms); });
     }},
    {mono::P(mono::BaseParam::ModEnvSpeed), mono::P(mono::BaseParam::ModEnvSpeed),
     [](TMonoSynthModBase& C, mono::MonoSynthRender&, int32_t, float v, int32_t) {
         C.ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.ModEnvSpeed = LevelToLin(v / 1000.0f); });
     }},
    {mono::P(mono::BaseParam::ModEnvCurve), mono::P(mono::BaseParam::ModEnvCurve),
     [](TMonoSynthModBase& C, mono::MonoSynthRender&, int32_t, float v, int32_t) {
         C.ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.ModEnvelope.SetCurve(int32_t(std::lround(v))); });
     }},
    {mono::P(mono::BaseParam::ModEnvToPitch), mono::P(mono::BaseParam::ModEnvToPitch), &EnvToPitch},
    {mono::P(mono::BaseParam::ModEnvToCutoff), mono::P(mono::BaseParam::ModEnvToCutoffRange),
     [](TMonoSynthModBase& C, mono::MonoSynthRender& r, int32_t, float, int32_t) {
         // One row covers both the amount and its range, as their indices are adjacent. The pitch
         // pair is not, and therefore uses two rows with the shared function EnvToPitch.
         r.EnvToCutoff = C.GetParameter(mono::P(mono::BaseParam::ModEnvToCutoff)) / 1000.0f *
                         (C.GetParameter(mono::P(mono::BaseParam::ModEnvToCutoffRange)) * 0.1f);
     }},
    {mono::P(mono::BaseParam::ModEnvToPitchRange), mono::P(mono::BaseParam::ModEnvToPitchRange), &EnvToPitch},
    {mono::P(mono::BaseParam::ModLFODelay), mono::P(mono::BaseParam::ModLFODelay),
     [](TMonoSynthModBase& C, mono::MonoSynthRender& r, int32_t, float, int32_t ms) {
         r.LFODelaySamples = float(ms * C.Info->SamplesPerMs);
     }},
    {mono::P(mono::BaseParam::ModLFOWave), mono::P(mono::BaseParam::ModLFOWave),
     [](TMonoSynthModBase& C, mono::MonoSynthRender&, int32_t, float v, int32_t) {
         C.ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.ModLFO.SetWaveform(v); });
     }},
    {mono::P(mono::BaseParam::ModLFONNRst), mono::P(mono::BaseParam::ModLFONNRst),
     [](TMonoSynthModBase& C, mono::MonoSynthRender&, int32_t, float v, int32_t) {
         // Just a flag for the next note; the phase of an LFO that is already running is not
         // touched here.
         C.ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.ResetLFOOnNote = v > 0; });
     }},
    {mono::P(mono::BaseParam::ModLFOFrq), mono::P(mono::BaseParam::ModLFOFrq),
     [](TMonoSynthModBase& C, mono::MonoSynthRender&, int32_t, float v, int32_t) {
         C.ForEachMonoVoice(
             [&](TDSPMonoSynthVoice& x) { x.ModLFO.SetFrequency(LevelToLin(v / 1000.0f) * 4.0f * 10.0f); });
     }},
    {mono::P(mono::BaseParam::ModLFOAmp), mono::P(mono::BaseParam::ModLFOAmp),
     [](TMonoSynthModBase& C, mono::MonoSynthRender&, int32_t, float v, int32_t) {
         C.ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.ModLFO.SetAmplitude(v * 0.001f); });
     }},
    {mono::P(mono::BaseParam::ModLFOAbs), mono::P(mono::BaseParam::ModLFOAbs),
     [](TMonoSynthModBase&, mono::MonoSynthRender& r, int32_t, float v, int32_t) {
         // Clamped before the conversion, because converting a float outside the range of uint8_t
         // is undefined behaviour in C++.
         r.LFOAbs = uint8_t(std::clamp(v, 0.0f, 255.0f));
     }},
    {mono::P(mono::BaseParam::ModLFOToPitch), mono::P(mono::BaseParam::ModLFOToPitch), &LfoToPitch},
    {mono::P(mono::BaseParam::ModLFOToCutoff), mono::P(mono::BaseParam::ModLFOToCutoff), &LfoToCutoff},
    {mono::P(mono::BaseParam::ModLFOToVolume), mono::P(mono::BaseParam::ModLFOToVolume),
     [](TMonoSynthModBase&, mono::MonoSynthRender& r, int32_t, float v, int32_t) {
         r.LFOToVolume = LevelToLin(v / 1000.0f); // keeps the sign
     }},
    {mono::P(mono::BaseParam::ModLFOToCutoffRange), mono::P(mono::BaseParam::ModLFOToCutoffRange), &LfoToCutoff},
    {mono::P(mono::BaseParam::ModLFOToPitchRange), mono::P(mono::BaseParam::ModLFOToPitchRange), &LfoToPitch},
    {mono::P(mono::BaseParam::FilterType), mono::P(mono::BaseParam::FilterType),
     [](TMonoSynthModBase& C, mono::MonoSynthRender&, int32_t, float v, int32_t) {
         C.ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.Filter.SetFilterType(v); });
     }},
    {mono::P(mono::BaseParam::Cutoff), mono::P(mono::BaseParam::CutoffFine),
     [](TMonoSynthModBase& C, mono::MonoSynthRender& r, int32_t, float, int32_t) {
         // Coarse and fine cutoff are passed together, so a change of either one recomputes the
         // cutoff from both.
         r.SetCutoff(C.GetParameter(mono::P(mono::BaseParam::Cutoff)),
                     C.GetParameter(mono::P(mono::BaseParam::CutoffFine)));
     }},
    {mono::P(mono::BaseParam::Q), mono::P(mono::BaseParam::Q),
     [](TMonoSynthModBase& C, mono::MonoSynthRender&, int32_t, float v, int32_t) {
         C.ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.Filter.Filter().SetResonance(v * 0.001f); });
     }},
    {mono::P(mono::BaseParam::Bandwidth), mono::P(mono::BaseParam::Bandwidth),
     [](TMonoSynthModBase& C, mono::MonoSynthRender&, int32_t, float v, int32_t) {
         C.ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.Filter.Filter().SetBandwidth(v * 0.001f); });
     }},
    {mono::P(mono::BaseParam::DistModePreFlt), mono::P(mono::BaseParam::DistModePreFlt),
     [](TMonoSynthModBase&, mono::MonoSynthRender& r, int32_t, float v, int32_t) {
         // The value is rounded, not truncated, so 2.9999 from a float round trip still selects
         // mode 3. The mode is stored first because the select call takes no argument and has to
         // find it in the render state. The post-filter row works the same way.
         r.PreDistMode = int32_t(std::lround(v));
         r.SelectPreFilterDistortion();
     }},
    {mono::P(mono::BaseParam::PreFltDrive), mono::P(mono::BaseParam::PreFltDrive),
     [](TMonoSynthModBase&, mono::MonoSynthRender& r, int32_t, float v, int32_t) {
         r.PreDrive = LevelToLin(v / 1000.0f);
     }},
    {mono::P(mono::BaseParam::DistModePostFlt), mono::P(mono::BaseParam::DistModePostFlt),
     [](TMonoSynthModBase&, mono::MonoSynthRender& r, int32_t, float v, int32_t) {
         r.PostDistMode = int32_t(std::lround(v));
         r.SelectPostFilterDistortion();
     }},
    {mono::P(mono::BaseParam::PostFltDrive), mono::P(mono::BaseParam::PostFltDrive),
     [](TMonoSynthModBase&, mono::MonoSynthRender& r, int32_t, float v, int32_t) {
         r.PostDrive = LevelToLin(v / 1000.0f);
     }},
    {mono::P(mono::BaseParam::Clip), mono::P(mono::BaseParam::ClipScale),
     [](TMonoSynthModBase& C, mono::MonoSynthRender& r, int32_t, float, int32_t) {
         r.ClipThreshold = LevelToLin(C.GetParameter(mono::P(mono::BaseParam::Clip)) / 1000.0f);
         // The clip level is relative to the threshold, so it uses the value assigned on the line
         // before. Moving Clip therefore changes both fields, while moving ClipScale leaves the
         // threshold as it was.
         r.ClipLevel = LevelToLin(C.GetParameter(mono::P(mono::BaseParam::ClipScale)) / 1000.0f) * r.ClipThreshold;
     }},
};

// Passes the change to the parent, then looks up the setter for a modulation parameter. Indices
// from kFirstModCardParam on belong to derived classes and are left alone here.
void TMonoSynthModBase::ParameterChanged(int32_t Index)
{
    TMonoSynthBase::ParameterChanged(Index);
    if (Index < mono::kFirstModParam || Index >= mono::kFirstModCardParam) return;
    const float v = GetParameter(Index);
    // Computed for each modulation parameter, although it has a meaning just for those in
    // timecents. The other setters leave that argument unnamed and ignore it.
    const int32_t ms = TimecentsToMsInt(v);
    for (const ModSetter& row : ModSetter::kRows)
        if (Index >= row.First && Index <= row.Last) {
            row.Set(*this, Render, Index, v, ms);
            return;
        }
}

// Returns at most the first 20 characters of the name; shorter names come back whole.
std::string TMonoSynthModBase::WaveName(int32_t List, int32_t Wave)
{
    return std::string(WaveListItemName(List, Wave)).substr(0, 20);
}

// Keeps SoundingCount in step with the voices that finish during rendering. The test against 0
// stops the counter from going negative should more voices end than were counted.
void TMonoSynthModBase::VoiceEnded(bool Ended)
{
    if (Ended && SoundingCount > 0) --SoundingCount;
}

// Renders through the shared state with fresh inputs. The result of the render call says whether
// the voice has ended, and VoiceEnded must receive it or SoundingCount would stay too high. The
// other two output methods follow the same pattern.
void TMonoSynthModBase::CopyVoiceToOutput(TDSPMonoSynthVoice& Voice, float* Block, float* Output)
{
    VoiceEnded(Render.CopyVoiceToOutput(Voice, Block, Output, Inputs()));
}

// The blocker's state is passed in by reference, so the caller owns it and has to keep it from
// block to block. The sample rate goes along because the filter depends on it.
void TMonoSynthModBase::CopyVoiceDCBlocked(TDSPMonoSynthVoice& Voice, float* Block, float* Output,
                                           mono::TStereoDCBlock& DC)
{
    VoiceEnded(Render.CopyVoiceDCBlocked(Voice, Block, Output, Inputs(), DC, float(Info->SampleRate)));
}

// Counts the voices in use by looking at them, unlike SoundingCount, which is adjusted as voices
// end.
int32_t TMonoSynthModBase::SoundingVoices() const
{
    // HighestUsedVoice may exceed the present number of voices, so the smaller of the two limits
    // the loop and keeps the index inside Voices.
    const int32_t used = std::min<int32_t>(HighestUsedVoice, int32_t(Voices.size()));
    int32_t n = 0;
    for (int32_t i = 0; i < used; ++i)
        n += Voices[size_t(i)] && Voices[size_t(i)]->State != kVoiceFree;
    return n;
}

void TMonoSynthModBase::MixVoiceToOutput(TDSPMonoSynthVoice& Voice, float* Block, float* Output)
{
    VoiceEnded(Render.MixVoiceToOutput(Voice, Block, Output, Inputs()));
}

// ---- TMonoSynthVEBase ----

TMonoSynthVEBase::TMonoSynthVEBase() { Render.HasVolumeEnvelope = 1; }

// The volume-envelope rows come on top of those of both parents, so a card derived from this class
// has all three tables.
void TMonoSynthVEBase::DeclareParameters()
{
    TMonoSynthModBase::DeclareParameters();
    DeclareRows(*this, mono::kVERows, std::size(mono::kVERows));
}

bool TMonoSynthVEBase::GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X)
{
    int32_t index = -1;
    float value = 0;
    // The curve is the one parameter here that needs its own text. GetControllerTarget comes first
    // in the condition, because index is not filled in until it has run. Everything else goes to
    // the parent, which resolves the target again for itself.
    if (GetControllerTarget(index, value, X, Number, KindCode) && index == mono::P(mono::BaseParam::VolEnvCrv)) {
        Text = mono::GetEnvCurveText(value);
        return true;
    }
    return TMonoSynthModBase::GetParameterDisplay(KindCode, Number, Text, X);
}

void TMonoSynthVEBase::ParameterChanged(int32_t Index)
{
    TMonoSynthModBase::ParameterChanged(Index);
    // This range begins exactly where the one in TMonoSynthModBase::ParameterChanged ends, so an
    // index is handled by at most one of the two. Indices from kFirstVECardParam on belong to the
    // card.
    if (Index < mono::kFirstModCardParam || Index >= mono::kFirstVECardParam) return;
    const float v = GetParameter(Index);
    const int32_t ms = TimecentsToMsInt(v);
    switch (Index) {
    case mono::P(mono::BaseParam::VolEnvAttack):
    case mono::P(mono::BaseParam::VolEnvHold):
    case mono::P(mono::BaseParam::VolEnvDecay):
        ForEachMonoVoice([&](TDSPMonoSynthVoice& x) {
            // The attack maps to stage 1 and the following parameters to the stages after it,
            // which requires attack, hold and decay to have consecutive indices.
            x.VolumeEnvelope.Stage(Index - mono::P(mono::BaseParam::VolEnvAttack) + 1).SetLength(ms);
        });
        break;
    case mono::P(mono::BaseParam::VolEnvSustain):
        ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.VolumeEnvelope.SetLevel(v / 127.0f); });
        break;
    case mono::P(mono::BaseParam::VolEnvRelease):
        // The release has a fixed stage number, as it does not follow the decay directly in the
        // envelope's list of stages.
        ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.VolumeEnvelope.Stage(5).SetLength(ms); });
        break;
    case mono::P(mono::BaseParam::VolEnvSpeed):
        // Converted with the same level curve as ModEnvSpeed but kept in a separate field, so the
        // two envelopes of a voice can run at different speeds.
        ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.VolEnvSpeed = LevelToLin(v / 1000.0f); });
        break;
    case mono::P(mono::BaseParam::VolEnvCrv):
        // Rounded to the nearest whole curve number, as for the modulation envelope.
        ForEachMonoVoice([&](TDSPMonoSynthVoice& x) { x.VolumeEnvelope.SetCurve(int32_t(std::lround(v))); });
        break;
    default:
        break;
    }
}

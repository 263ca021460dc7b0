/*
 * Turns the parameters of a card with two oscillators into cached factors and, on the control
 * tick, combines them with envelopes, LFOs and the modulation accumulator into a voice's
 * amplitudes, pans and pitches. A parameter change goes through the base class first and then
 * refreshes the cached values, which TickAmpPan, TickPitch and FMDepth only read. The parameter
 * indexes come from a layout held by reference, so that layout has to outlive the card. The panel
 * methods let the base do its work before they add one more notebook page.
 */
#include "cards/zrp/two_osc_fm_base.h"

#include <algorithm>

#include "foundation/conversions.h"

namespace zrp {

namespace {
constexpr int16_t kEditorHeight = 591;
constexpr uint8_t kDefaultTheme = 1;
constexpr uint32_t kResetMenu = 63; // "Reset Osc", "Reset Env", "Reset Flt", "Reset OE", "Reset FM-M"
constexpr int16_t kModPanelHeight = 160;
constexpr int32_t kOscGroup = 11, kModPage = 2, kButtonStep = 64;
} // namespace

TTwoOscFMCard::TTwoOscFMCard(const TwoOscFMLayout& Layout) : L(Layout)
{
    SetParameterCount(L.ParamCount);
    KeepsControllerValues = true;
    EditorHeight = kEditorHeight;
    DefaultTheme = kDefaultTheme;
    HasEditorFlag = true;
    SequencerCount = 1;
    ResetGroupFlags = kResetMenu;
}

void TTwoOscFMCard::PrepareEditor()
{
    Base2::PrepareEditor();
    PlaceCardRoles(L.Groups, L.OscEnvRun, L.OscEnvCount, L.FXRuns, L.ArpRuns, L.FirstSeq64Player, L.FirstSeq64);
}

// The modulator page beside the oscillator panels, in their parent.
void TTwoOscFMCard::CreatePanels()
{
    Base2::CreatePanels();
    if (!HasEditor() || Ui.Container < 0) return;
    ModPanel = AddPanel(new TSPThemeGUIPanel(Panels[size_t(Ui.Container)], "Modulator Parameters"));
}

// In the place of "Osc1", on another page of the same notebook.
void TTwoOscFMCard::LayoutPanels()
{
    Base2::LayoutPanels();
    if (ModPanel < 0) return;
    // The qualified name reaches the free function; inside this class the bare name is the
    // override itself.
    const PanelBounds b = zrp::LayoutPanels(EditorWidth);
    SetPanelBounds(ModPanel, int16_t(b.Master.Left), int16_t(b.Lfo1.Bottom() + 21), int16_t(b.Title.Width),
                   kModPanelHeight);
}

void TTwoOscFMCard::UpdatePanels()
{
    Base2::UpdatePanels();
    // The button is made once: later calls leave here, and so does a card without an editor, whose
    // panel index stays -1.
    if (ModPanel < 0 || ModButton) return;
    TSPThemeGUINoteBookButton* oe = nullptr;
    for (auto* b : UiButtons)
        if (b && b->Caption == "OE") oe = b;
    // Without an "OE" button there is no place for the new one; ModButton stays null and the next
    // call looks again.
    if (!oe) return;
    ModButton = AddNoteBookButton("Mod", kOscGroup, oe->Parent, oe->Left + kButtonStep, oe->Top, kModPage);
    SetPanelPage(ModPanel, kOscGroup, kModPage, 0);
    CreatePresetButtons();
}

void TTwoOscFMCard::ParameterChanged(int32_t I)
{
    Base2::ParameterChanged(I);
    if (!ValidParameter(I)) return;
    if (I >= L.ScaleTune && I < L.ScaleTune + 4) {
        // Four parameters make two pairs: offset 3 gives oscillator index 3 / 2 = 1 and, being
        // odd, its root key. A scale of 100 cents becomes 1, one semitone a key.
        const size_t o = size_t(I - L.ScaleTune) / 2;
        if ((I - L.ScaleTune) % 2 == 0)
            ScaleTune[o] = GetParameter(I) * 0.01f;
        else
            RootKey[o] = GetParameter(I);
    } else if (I == L.KeyToFM) {
        KeyToFM = float(GetParameterInt(I)) * 0.001f;
    } else if (I == L.FMAmt) {
        FMLevel = LevelToLin(GetParameter(I) * 0.001f);
    } else if (I == L.VModX || I == L.VModX + 1) {
        AmpBase[size_t(I - L.VModX)] = float(GetParameterInt(I)) * 0.01f;
    }
}

void TTwoOscFMCard::InstrumentParameterChanged(int32_t I)
{
    const OscField f = DecodeOscParam(2, I).Field;
    if (f == OscField::Amount || f == OscField::Waveform || f == OscField::Tune || f == OscField::Fine ||
        f == OscField::Diatonic) {
        cards::PluginLock lock(*this);
        ApplyOscParameter(I);
    } else {
        ApplyOscParameter(I);
    }
}

float TTwoOscFMCard::Mod(int32_t P) const
{
    const auto& m = State->ModAccumulator;
    return P >= 0 && size_t(P) < m.size() ? m[size_t(P)] : 0.0f;
}

float TTwoOscFMCard::Draw() { return RandomSource.Real(); }

void TTwoOscFMCard::RandomizeVoiceParts(const TRandomizeSettings& Settings, int32_t WaveBank1)
{
    // The test keeps -1 as "no bank" for both oscillators; a plain WaveBank1 + 1 would hand the
    // second one parameter 0.
    const OscRandomIndexes oscs[] = {{25, 27, 29, WaveBank1, 31, 33},
                                     {26, 28, 30, WaveBank1 < 0 ? -1 : WaveBank1 + 1, 32, 34}};
    // The run starts with the two settings of all oscillator envelopes.
    RandomizeInstrument(*this, Settings, oscs, L.OscEnvRun.Param + 2, L.OscEnvCount, RandomSource);
}

void TTwoOscFMCard::ResetRange(int32_t First, int32_t Last)
{
    for (int32_t p = First; p <= Last; ++p)
        ResetParameter(p);
}

void TTwoOscFMCard::DeclareOwn(std::span<const OwnParam> Rows)
{
    auto& items = ParamInfos->Items;
    for (const OwnParam& r : Rows) {
        if (r.Param.Index >= int32_t(items.size())) continue;
        TParamInfo& d = items[size_t(r.Param.Index)];
        ClearParamInfoControl(d);
        cards::DeclareRangedRow(d, r.Param, r.Param.Name, 1.0f, r.LegacyMin, r.LegacyMax);
        d.LegacyConversion = r.LegacyCode;
        const int32_t panel = r.Panel == OwnPanel::Mod    ? ModPanel
                              : r.Panel == OwnPanel::Osc1 ? OscUi[0].Osc
                                                          : OscUi[1].Osc;
        if (panel >= 0)
            SetParamControl(d, int32_t(r.Control), panel, r.Left, r.Top, r.LabelFlag, r.Label, int32_t(r.Look));
    }
}

void TTwoOscFMCard::TickAmpPan(TTwoOscFMVoice& V)
{
    const std::array<float, 3>& l = ModSources.Values.Lfo;
    const int32_t oes = Roles.OscEnvCount();
    for (int32_t n = 0; n < 2; ++n) {
        const OscSettings& o = Osc[size_t(n)];
        const OscEnvSettings& oe = State->OscEnvs[size_t(n)];
        const float e = n < oes ? OscEnvOut[size_t(n)] : 0.0f;
        const float ampLfo = o.AmpLfo[0] * l[0] + o.AmpLfo[1] * l[1] + o.AmpLfo[2] * l[2];
        VoiceOsc(V, n).Osc.SetAmplitude(1.0f);
        // With amount 0.8, LFO sum 0.1, base and cross-fade 1, no modulation and both envelope
        // depths 0.5, the factor is 0.9 at e = 1 and 0.45 at e = 0.
        V.Amp[size_t(n)] = (o.Amount + ampLfo) * (AmpBase[size_t(n)] + Mod(25 + n)) * OscXFadeGains[size_t(n)] *
                           (1.0f - oe.AmpClamped + e * oe.AmpRaw);
        V.PanRight[size_t(n)] = std::clamp((e * oe.Pan + o.PanPosition) * (1.0f + Mod(27 + n)), 0.0f, 1.0f);
    }
}

void TTwoOscFMCard::TickPitch(TTwoOscFMVoice& V, float Compensation, int32_t Pitched)
{
    const std::array<float, 3>& l = ModSources.Values.Lfo;
    const float key = float(V.SoundingKey);
    const float P = zrp::Ramp(V.GlideFromKey, key, V.Age, int32_t(State->GlideSamples));
    const bool released = V.State == kVoiceReleased;
    for (int32_t n = 0; n < 2; ++n)
        VoiceOsc(V, n).Tune.InputValue = P + Compensation + Mod(31 + n) + Mod(11) +
                                         PitchRampOffset(Osc[size_t(n)], V.Age, released, V.ReleaseAge) +
                                         float(Transpose);
    // Advanced only after both inputs are formed, so the two oscillators see the same release age;
    // the step counts one tick as a millisecond.
    if (released) V.ReleaseAge += Info->SamplesPerMs;
    V.GlidePitch = key;
    for (int32_t n = 0; n < 2; ++n)
        VoiceOsc(V, n).Tune.Process();
    // Measured from the sustain level, so a held note settles on its own pitch: with velocity 0.8
    // and sustain 0.5, output 0.8 gives 0.4 and output 0.4 gives 0.
    const float E1 = V.Envelope1.OutputValue - V.Envelope1.EffectiveSustain * V.Envelope1.Velocity;
    const float E2 = V.Envelope2.OutputValue - V.Envelope2.EffectiveSustain * V.Envelope2.Velocity;
    // Wheel depths D1, D0 on oscillator 1's LFO 1 and 2 vibrato, D3, D2 on oscillator 2's.
    static constexpr std::array<std::array<int32_t, 2>, 2> kWheel{{{1, 0}, {3, 2}}};
    const float* depth = ChannelValues + cards::kFirstModDepth;
    const int32_t oes = Roles.OscEnvCount();
    for (int32_t n = 0; n < 2; ++n) {
        OscSettings& o = Osc[size_t(n)];
        TVoiceOscillator& vo = VoiceOsc(V, n);
        const float e = n < oes ? OscEnvOut[size_t(n)] : 0.0f;
        float w = vo.Tune.OutputValue + PitchBendSemitones + E1 * o.PitchEnv[0] + E2 * o.PitchEnv[1] +
                  e * State->OscEnvs[size_t(n)].Pitch;
        // Pitches spread around 60 and land around the root key: w = 72 with scale 0.5 and root 60
        // gives 66, and scale 0 pins the whole keyboard to the root.
        w = (1.0f + Mod(L.ScaleTune + 2 * n)) * ScaleTune[size_t(n)] * (w - 60.0f) + RootKey[size_t(n)];
        // Set before the Pitched test, so an oscillator that is not tuned here still reports its
        // pitch.
        o.LastPitch = w;
        if (n >= Pitched) continue;
        const auto& wheel = kWheel[size_t(n)];
        const float v =
            (o.PitchLfo[0] + depth[wheel[0]]) * l[0] + (o.PitchLfo[1] + depth[wheel[1]]) * l[1] + o.PitchLfo[2] * l[2];
        if (State->PitchMethod == 1) {
            o.LastPitch = w + v;
            vo.Osc.SetPitch(w + v);
        } else {
            vo.Osc.SetPitch(w);
            vo.Osc.SetFrequency(vo.Osc.GetFrequency() + v * kPmHzPerUnit);
        }
    }
}

float TTwoOscFMCard::CycleIncrement(TTwoOscFMVoice& V, int32_t O)
{
    TDSPBaseOscillator& osc = *VoiceOsc(V, O).Osc.Oscillator;
    const float units = osc.PhaseUnitsPerCycle(false);
    // Zero units a cycle cannot be divided by, so the increment then passes through as it is;
    // otherwise 4 units a sample at 2048 a cycle give about 0.00195.
    return units != 0.0f ? osc.Increment / units : osc.Increment;
}

float TTwoOscFMCard::FMDepth(const TDSPSynthVoice& V) const
{
    // Key 90 gives 0.5, so a KeyToFM of 0.5 multiplies the depth by 1.25. At key 60 the factor
    // drops out, and below it the sign turns.
    const float keyPosition = (float(V.SoundingKey) - 60.0f) / 60.0f;
    return (1.0f + Mod(L.FMAmt)) * FMLevel * (1.0f + keyPosition * KeyToFM);
}

} // namespace zrp

/*
 * Renders polyphonic subtractive voices with one, two, three or six oscillators, and turns
 * parameter changes into the settings those voices play with. The card's layout decodes a
 * parameter index, and the value lands in card fields shared by the voices, in the voice objects,
 * or in both. Rendering goes in runs between events: for each sounding voice, a control update
 * once per millisecond computes pitch, amplitude and cutoff, then the oscillator mix passes
 * through shaper and filters and is added to the cleared output. Handlers hold the card lock while
 * they change this state, except for a voice count request.
 */
#include "cards/instruments/light_cards.h"

#include <algorithm>
#include <cmath>

#include "cards/instruments/instruments_family.h"
#include "cards/zrp/zrp_render.h"
#include "foundation/conversions.h"
#include "plugins/card_identity.h"
#include "plugins/param_info.h"

namespace inst::light {

namespace {

constexpr const char* kOneDescription =
    "Subtractive Synthesis using one Oscillator , 2 Filters , Wave Shaping ,Pitch Glide and two Envelopes . "
    "Modulation and routing options are included . ";
constexpr const char* kMultiDescription =
    "Subtractive Synthesis using multiple Oscillators , 2 Filters , Wave Shaping ,Pitch Glide and two Envelopes . "
    "Modulation and routing options are included . ";

// Frequency of MIDI note V (kind 28 shows it as the LFO's rate).
float NoteHz(float V) { return 6.875f * std::exp2((V + 3.0f) / 12.0f); }

// Runs once per constructor level, so a six-oscillator card passes here four times and the last
// call, from the most derived constructor, decides name, variant and layout. Layout has to be set
// before the final call, which takes the parameter count from it.
void SetIdentity(TLightInstr1Osc& C, const char* Name, const char* Description, TableVariant V)
{
    C.Kind = cards::kKindInstrument;
    C.WantsTimeInfo = true;
    C.Variant = V;
    C.Layout = LayoutOf(V);
    // The family never had unique ids.
    cards::SetIdentity(C, {Name, Description, nullptr, 1046, C.Layout.Count()});
}

// The cast is unchecked: Voice must have been made by MakeVoice with the same V. The pointer leads
// into the voice itself and dies with it, and slots beyond the level's oscillator count are null.
template <class V> TVoiceOscillator* const* OscsOfVoice(TVORNVoice& Voice)
{
    return static_cast<TLightVoice<V>&>(Voice).Oscs.data();
}

template <class V> std::unique_ptr<TVORNVoice> MakeVoice()
{
    auto v = std::make_unique<TLightVoice<V>>();
    // The light cards leave the card's filter-mode flag off.
    v->SetFilterMode(0);
    return v;
}

} // namespace

// ---- TLightInstr1Osc ----

TLightInstr1Osc::TLightInstr1Osc()
{
    ExtraVoices = false;
    SplitsAtEvents = true;
    SetIdentity(*this, "SPSynth1", kOneDescription, TableVariant::Synth1);
}

void TLightInstr1Osc::DeclareParameters()
{
    LightBase::DeclareParameters();
    // Every card of the type reads its voice count there, also one that finds the table declared.
    if (Variant != TableVariant::Synth1) VoicesParameter = Layout.Voices();
    if (!ParamInfos || ParamInfos->Declared) return;
    DeclareInstrumentParameters();
}

// Each level declares its whole table. On the one-oscillator card indexes 4..9 replace Bypass
// and the reserved ones and keep their program-independent byte; the others have a voices
// parameter the card base reads.
int32_t TLightInstr1Osc::DeclareInstrumentParameters()
{
    // ParamInfos is used without a null test here; DeclareParameters makes that test before it
    // calls. Because the table follows from Variant, the wider cards need no override of this
    // method.
    DeclareLightTable(ParamInfos->Items, Variant);
    if (Variant != TableVariant::Synth1) VoicesParameter = Layout.Voices();
    return 1;
}

std::unique_ptr<TVORNVoice> TLightInstr1Osc::CreateVoice(int16_t) { return MakeVoice<TDSPSynthVoice1>(); }

TVoiceOscillator* const* TLightInstr1Osc::OscsOf(TVORNVoice& Voice) const { return OscsOfVoice<TDSPSynthVoice1>(Voice); }

bool TLightInstr1Osc::ProcessBlock() { return ProcessInstrumentBlock(); }

void TLightInstr1Osc::ParameterChanged(int32_t Index)
{
    LightBase::ParameterChanged(Index);
    InstrumentParameterChanged(Index);
}

void TLightInstr1Osc::InstrumentParameterChanged(int32_t Index)
{
    const LightParam p = Layout.Decode(Index);
    // A new pool is built aside without the card lock, so blocks go on meanwhile.
    if (p.Field == LightField::Voices) {
        ApplyLightParam(p, Index, nullptr);
        return;
    }
    // ApplyLightParam takes no lock itself, so this caller and SetInfo hold it around the call.
    // InitVoice needs none for its voice, which the render cannot reach yet.
    cards::PluginLock lock(*this);
    ApplyLightParam(p, Index, nullptr);
}

// A voice built aside (GUI thread) takes every setting that lives in voice objects, so the
// re-application when it goes live finds nothing to rebuild on the audio thread.
void TLightInstr1Osc::InitVoice(TVORNVoice& Voice)
{
    // The loop also meets card-wide parameters such as gain and voice count. With a voice passed
    // in, ApplyLightParam skips those, so building a voice does not request yet another pool.
    for (int32_t i = Layout.B; i < Layout.Count(); ++i) {
        const LightParam p = Layout.Decode(i);
        if (p.Field == LightField::FilterType) {
            auto& v = static_cast<TDSPSynthVoice&>(Voice);
            const float type = float(GetParameterInt(i));
            (p.Filter == 0 ? v.Filter1 : v.Filter3).SetFilterType(type);
            (p.Filter == 0 ? v.Filter2 : v.Filter4).SetFilterType(type);
        } else {
            ApplyLightParam(p, i, &Voice);
        }
    }
}

// Both paths fetch the oscillators through the virtual OscsOf, which lets one handler body serve a
// level of any width. A null Only means the voices of the pool.
template <class F> void TLightInstr1Osc::ForEachLightVoice(TVORNVoice* Only, F&& Fn)
{
    if (Only) {
        Fn(static_cast<TDSPSynthVoice&>(*Only), OscsOf(*Only));
        return;
    }
    ForEachVoice([&](TVORNVoice& v) { Fn(static_cast<TDSPSynthVoice&>(v), OscsOf(v)); });
}

void TLightInstr1Osc::ApplyLightParam(const LightParam& P, int32_t Index, TVORNVoice* Only)
{
    using F = LightField;
    if (P.Field == F::None) return;
    const int32_t B = Layout.B;
    const float v = float(GetParameterInt(Index));
    const int32_t k = P.Osc, j = P.Sub;
    // These two references are formed before the field is looked at, so Decode has to give an Osc
    // within 0..5 and a Filter within 0..1 even for fields that use neither.
    TLightOscSettings& o = Osc[size_t(k)];
    TLightFilterSettings& flt = Filters[size_t(P.Filter)];
    const float perMs = float(Info->SamplesPerMs);
    // Card settings are the card's alone: a voice being built only takes its voice objects.
    const bool card = Only == nullptr;
    switch (P.Field) {
    case F::Gain:
        if (!card) break;
        OutputGain = v * 0.01f;
        VoiceSettings.LevelFactor = OutputGain;
        UpdateVoicesScaling();
        break;
    case F::Tune:
    case F::Fine:
        if (!card) break;
        // Either parameter reads both values again, so their order of arrival does not matter:
        // tune 2 with fine 50 gives 2.5.
        BaseTune = float(GetParameterInt(B + 1)) + float(GetParameterInt(B + 2)) * 0.01f;
        TuningChanged();
        break;
    case F::FirstNoteEnvelope:
        if (card) FirstNoteEnvelope = v > 0 ? 1 : 0;
        break;
    case F::Voices:
        // The pool is rebuilt aside and swapped in at a block start, never at once.
        if (card) RequestPolyphony(Variant == TableVariant::Synth1 ? int32_t(v) : GetVoiceCount(), false);
        break;
    case F::GlideTime:
        if (!card) break;
        // Kept in samples, with its reciprocal, so that the control update multiplies instead of
        // dividing: 100 ms at 48 samples per ms is 4800 samples.
        EffectiveGlideTime = v * perMs;
        GlideRate = ReciprocalF(EffectiveGlideTime);
        break;
    case F::BendRange:
        if (!card) break;
        ChannelValues[cards::kBendRange] = v;
        ApplyPitchBend();
        break;
    case F::EnvAttack:
    case F::EnvDecay:
    case F::EnvSustain:
    case F::EnvRelease:
        ForEachLightVoice(Only, [&](TDSPSynthVoice& x, TVoiceOscillator* const*) {
            // The cast makes TDSPEnvelope the common type of the two choices, so e refers to the
            // voice's own envelope whichever one j selects.
            TDSPEnvelope& e = j == 0 ? static_cast<TDSPEnvelope&>(x.Envelope1) : x.Envelope2;
            if (P.Field == F::EnvAttack) e.SetAttack(v);
            if (P.Field == F::EnvDecay) e.SetDecay(v);
            if (P.Field == F::EnvSustain) e.SetSustain(v / 127.0f);
            if (P.Field == F::EnvRelease) e.SetRelease(v);
        });
        break;
    case F::OscAmount:
        // The card's value is stored first because the voices are given o.Amount, not v. A voice
        // being built therefore takes the amount the card already holds.
        if (card) o.Amount = v * 0.01f;
        ForEachLightVoice(Only, [&](TDSPSynthVoice&, TVoiceOscillator* const* s) { s[k]->Osc.SetAmplitude(o.Amount); });
        break;
    case F::OscPan:
        if (!card) break;
        // A linear pan whose two gains add up to 1: value 0 is left alone, 127 right alone, and 64
        // gives about 0.504 right and 0.496 left.
        o.RightGain = v / 127.0f;
        o.LeftGain = 1.0f - o.RightGain;
        break;
    case F::OscWaveform:
        // A rebuild restarts the wave: only a new waveform rebuilds.
        ForEachLightVoice(Only, [&](TDSPSynthVoice&, TVoiceOscillator* const* s) {
            if (s[k]->Osc.WaveformIndex != int16_t(v)) s[k]->Osc.SetWaveform(v);
        });
        break;
    case F::OscTune:
    case F::OscFinetune:
    case F::OscDiatonic: {
        // Whichever of the three parameters changed, all three are read and set again, and Process
        // then renews the output for the sounding key. KeyChanged relies on this to bring a new
        // SongKey to the tuners through the Diatonic index alone.
        const float tune = float(GetParameterInt(Layout.OscTune(k)));
        const float fine = float(GetParameterInt(Layout.OscFine(k))) * 0.01f;
        const float diatonic = float(GetParameterInt(Layout.Diatonic(k)));
        ForEachLightVoice(Only, [&](TDSPSynthVoice& x, TVoiceOscillator* const* s) {
            TDSPDiatonicTune1& t = s[k]->Tune;
            t.SetTranspose(tune);
            t.SetFine(fine);
            t.SetKey(float(SongKey));
            t.SetDiatonic(diatonic);
            t.InputValue = float(x.SoundingKey);
            t.Process();
        });
        break;
    }
    case F::FilterOn:
        if (card) flt.On = v > 0 ? 1 : 0;
        break;
    case F::FilterType:
        ForEachLightVoice(Only, [&](TDSPSynthVoice& x, TVoiceOscillator* const*) {
            (P.Filter == 0 ? x.Filter1 : x.Filter3).SetFilterType(v);
            (P.Filter == 0 ? x.Filter2 : x.Filter4).SetFilterType(v);
        });
        break;
    case F::FilterCutoff:
        // Stored without touching a voice; the next control update works out the real cutoff from
        // it, together with the envelope and LFO amounts below.
        if (card) flt.Cutoff = v;
        break;
    case F::FilterQ:
    case F::FilterBandwidth:
        ForEachLightVoice(Only, [&](TDSPSynthVoice& x, TVoiceOscillator* const*) {
            // Stage 0 is Filter1 on the left and Filter2 on the right, stage 1 is Filter3 and
            // Filter4. Both sides must get the same value, or the stereo image would shift with
            // the filter.
            for (TDSPMultiFilter* m :
                 {P.Filter == 0 ? &x.Filter1 : &x.Filter3, P.Filter == 0 ? &x.Filter2 : &x.Filter4}) {
                if (P.Field == F::FilterQ)
                    m->Filter().SetResonance(v * 0.001f);
                else
                    m->Filter().SetBandwidth(v * 0.001f);
            }
        });
        break;
    case F::FilterEnv:
        if (card) flt.Env[size_t(j)] = v * 0.01f;
        break;
    case F::FilterLfo:
        if (card) flt.Lfo[size_t(j)] = v * 2.0f;
        break;
    case F::LfoFrequency:
        // Ten times the displayed rate: the LFOs advance once per control update.
        ForEachLightVoice(Only, [&](TDSPSynthVoice& x, TVoiceOscillator* const*) {
            // Value 9 gives 6.875 * 2^(12/12) = 13.75 Hz, so the LFO is set to 137.5.
            x.LFO[size_t(j)].SetFrequency(10.0f * NoteHz(v));
        });
        break;
    case F::LfoWaveform:
        ForEachLightVoice(Only, [&](TDSPSynthVoice& x, TVoiceOscillator* const*) {
            TDSPOscillator& l = x.LFO[size_t(j)];
            if (l.WaveformIndex != int16_t(v)) l.SetWaveform(v);
        });
        break;
    case F::LfoAmp:
        ForEachLightVoice(
            Only, [&](TDSPSynthVoice& x, TVoiceOscillator* const*) { x.LFO[size_t(j)].SetAmplitude(v * 0.01f); });
        break;
    case F::LfoReset:
        ForEachLightVoice(
            Only, [&](TDSPSynthVoice& x, TVoiceOscillator* const*) { x.LFOKeySync[size_t(j)] = v > 0 ? 1 : 0; });
        break;
    case F::ShapeOn:
        if (card) ShaperOn = v > 0 ? 1 : 0;
        break;
    case F::ShapeAmount:
        ForEachLightVoice(Only, [&](TDSPSynthVoice& x, TVoiceOscillator* const*) {
            x.Shaper1.SetAmount(v * 0.001f);
            x.Shaper2.SetAmount(v * 0.001f);
        });
        break;
    case F::ShapeType:
        // A new inner shaper only when the type changes: re-application must not allocate.
        ForEachLightVoice(Only, [&](TDSPSynthVoice& x, TVoiceOscillator* const*) {
            for (TDSPMultiShaper1* s : {&x.Shaper1, &x.Shaper2})
                if (s->TypeValue != v) s->SetType(v);
        });
        break;
    case F::ShapeRoute:
        if (card) ShaperRoute = int16_t(v);
        break;
    case F::ModType:
        if (card) ModType = uint8_t(v);
        break;
    case F::PitchLfo:
        if (card) o.PitchLfo[size_t(j)] = v * 0.01f;
        break;
    case F::PitchEnv:
        // Scales the envelope's distance from its sustain level into semitones: a value of 10
        // gives 3 semitones for a distance of 1.
        if (card) o.PitchEnv[size_t(j)] = v * 0.3f;
        break;
    case F::AttackStart:
        if (card) o.AttackStart = v;
        break;
    case F::AttackEnd:
        if (card) o.AttackEnd = v;
        break;
    case F::AttackTime:
        if (!card) break;
        o.AttackTime = v * perMs;
        o.AttackRecip = ReciprocalF(o.AttackTime);
        break;
    case F::ReleaseEnd:
        if (card) o.ReleaseEnd = v;
        break;
    case F::ReleaseTime:
        if (!card) break;
        o.ReleaseTime = v * perMs;
        o.ReleaseRecip = ReciprocalF(o.ReleaseTime);
        break;
    case F::AmpLfo:
        if (card) o.AmpLfo[size_t(j)] = v * 0.01f;
        break;
    case F::OscEnv:
        if (card) o.OscEnv[size_t(j)] = v * 0.01f;
        break;
    case F::None:
        break;
    }
}

// Times kept in samples follow a new sample rate, as the milliseconds the user set.
void TLightInstr1Osc::SetInfo(TDSPRateInfo& Record)
{
    // The sample-based settings are the ones ApplyLightParam multiplies by SamplesPerMs: glide,
    // attack and release time. Another setting kept that way must be applied again here too, or it
    // would keep the old rate's length. An attack of 10 ms is 440 samples at 44 per ms and 480 at
    // 48.
    LightBase::SetInfo(Record);
    if (!Initialized) return;
    cards::PluginLock lock(*this);
    ApplyLightParam(Layout.Decode(Layout.B + 5), Layout.B + 5, nullptr);
    for (int32_t k = 0; k < Layout.N; ++k)
        for (int32_t i : {Layout.AttackTime(k), Layout.ReleaseTime(k)})
            ApplyLightParam(Layout.Decode(i), i, nullptr);
}

// The voices take the new key, then every Tune Diatonic switch of the level is applied again.
void TLightInstr1Osc::KeyChanged()
{
    // ParameterChanged takes the card lock separately for each oscillator, so a block may be
    // rendered between two of them.
    LightBase::KeyChanged();
    for (int32_t k = 0; k < Layout.N; ++k)
        ParameterChanged(Layout.Diatonic(k));
}

// Turns LFOs, envelopes, glide and card settings into the values the voice's objects play with
// until the next update. The LFOs step first because amplitude, pitch and cutoff all use their
// outputs. With Advance false the same sums are made from the present state, so a controller
// change is heard without moving the voice in time.
void TLightInstr1Osc::UpdateVoiceControls(TDSPSynthVoice& V, TVoiceOscillator* const* Oscs, bool Advance)
{
    const int32_t S = Info->SamplesPerMs;
    const int32_t n = Layout.N;
    // A counter of -1 marks a voice that has not been rendered yet: its first update adds no time,
    // so glide and attack begin at their starting point.
    if (Advance && V.CardCounter != -1) V.Age += S;
    std::array<float, 3> l{};
    for (size_t j = 0; j < 3; ++j) {
        if (Advance) V.LFO[j].Process();
        l[j] = V.LFO[j].OutputValue;
    }
    for (int32_t k = 0; k < n; ++k) {
        const TLightOscSettings& o = Osc[size_t(k)];
        const auto& x = AmpLfoOffset[size_t(k)];
        // The LFO terms are added to the base amount without a clamp: amount 0.9 with an LFO at -1
        // and a depth of 0.5 gives 0.4.
        Oscs[k]->Osc.SetAmplitude(o.Amount + l[0] * (o.AmpLfo[0] + x[0]) + l[1] * (o.AmpLfo[1] + x[1]) +
                                  l[2] * (o.AmpLfo[2] + x[2]));
    }
    // The distance from the sustain level, scaled by velocity, so an envelope resting at sustain
    // leaves the pitch alone. With velocity 1 and sustain 0.6, an output of 1 gives 0.4, and an
    // output of 0 at the end of the release gives -0.6.
    const float d1 = V.Envelope1.OutputValue - V.Envelope1.SustainLevel * V.Envelope1.Velocity;
    const float d2 = V.Envelope2.OutputValue - V.Envelope2.SustainLevel * V.Envelope2.Velocity;
    const float key = float(V.SoundingKey);
    const float age = float(V.Age);
    // Gliding from key 60 to 72 over 4800 samples, an age of 1200 gives 60 + 0.25 * 12 = 63. With
    // a glide time of 0, an age of 0 or more takes the first branch, so the reciprocal of zero is
    // not used.
    const float g = age >= EffectiveGlideTime ? key : V.GlideFromKey + age * GlideRate * (key - V.GlideFromKey);
    const bool released = V.State == kVoiceReleased;
    const float releaseAge = float(V.ReleaseCount);
    for (int32_t k = 0; k < n; ++k) {
        TLightOscSettings& o = Osc[size_t(k)];
        float a =
            age >= o.AttackTime ? o.AttackEnd : o.AttackStart + age * o.AttackRecip * (o.AttackEnd - o.AttackStart);
        // The release offset comes on top of the attack offset instead of replacing it, so a note
        // let go during its attack does not jump in pitch. Once the release time has passed, the
        // full ReleaseEnd stays added.
        if (released) a += releaseAge >= o.ReleaseTime ? o.ReleaseEnd : o.ReleaseEnd * releaseAge * o.ReleaseRecip;
        TDSPDiatonicTune1& t = Oscs[k]->Tune;
        // Glide, attack and release offsets go through the tuner. Bend, envelope and LFO shifts
        // are added to its output below, so they stay free of its tuning.
        t.InputValue = g + a + TotalTune;
        t.Process();
        const auto& x = PitchLfoOffset[size_t(k)];
        const float m = l[0] * (o.PitchLfo[0] + x[0]) + l[1] * (o.PitchLfo[1] + x[1]) + l[2] * (o.PitchLfo[2] + x[2]);
        const float p = t.OutputValue + PitchBendSemitones + d1 * o.PitchEnv[0] + d2 * o.PitchEnv[1];
        TDSPOscillator& osc = Oscs[k]->Osc;
        if (ModType == 1) {
            osc.SetPitch(p + m);
        } else {
            // The pitch is set first so that the offset is added to the frequency of p and not to
            // the shifted one of the last update, where it would pile up. An m of 0.5 adds 82 to
            // the frequency.
            osc.SetPitch(p);
            osc.SetFrequency(osc.GetFrequency() + m * 164.0f);
        }
        o.CurrentPitch = p;
    }
    // Raised after the pitch loop, so this update still used the count as it stood before the
    // step.
    if (released && Advance) V.ReleaseCount += S;
    // How far each envelope lies below its velocity. With cutoff 4096, velocity 1 and Env[0] at 1,
    // an output of 1 leaves 4096 and an output of 0 lowers it to 2048; a second envelope at the
    // same depth would take it to 0.
    const float u1 = V.Envelope1.Velocity - V.Envelope1.OutputValue;
    const float u2 = V.Envelope2.Velocity - V.Envelope2.OutputValue;
    for (int32_t f = 0; f < 2; ++f) {
        const TLightFilterSettings& s = Filters[size_t(f)];
        // A stage that is off keeps its old cutoff, which is renewed at the first control update
        // after it is switched on.
        if (!s.On) continue;
        const float c = s.Cutoff;
        const float cut =
            c - 0.5f * (c * u1 * s.Env[0] + c * u2 * s.Env[1]) + l[0] * s.Lfo[0] + l[1] * s.Lfo[1] + l[2] * s.Lfo[2];
        (f == 0 ? V.Filter1 : V.Filter3).Filter().SetCutoff(cut);
        (f == 0 ? V.Filter2 : V.Filter4).Filter().SetCutoff(cut);
    }
    // Starts the next millisecond. A refresh leaves the counter alone, so the voice's grid of
    // updates does not move when a controller arrives.
    if (Advance) V.CardCounter = 0;
}

void TLightInstr1Osc::RefreshVoices()
{
    // Voices still at -1 are passed over because RenderLevel gives them a full update before their
    // first frame.
    for (auto& slot : Voices)
        if (slot && slot->State != kVoiceFree && slot->CardCounter != -1)
            RefreshVoice(static_cast<TDSPSynthVoice&>(*slot));
}

void TLightInstr1Osc::RefreshVoice(TDSPSynthVoice& Voice) { UpdateVoiceControls(Voice, OscsOf(Voice), false); }

bool TLightInstr1Osc::BeginBlock(float*& Out)
{
    // The pool swap comes before any voice is looked at. The output is interleaved stereo, hence
    // two floats per frame, and must be cleared because RenderLevel adds into it. RenderRuns tests
    // SoundingCount again for each run instead of using the result, as an event inside the block
    // can start the first note.
    ApplyPolyphony();
    OutputSounding = false;
    Out = OutputBlock(0);
    std::fill(Out, Out + 2 * Frames(), 0.0f);
    return SoundingCount >= 1;
}

LightChain TLightInstr1Osc::Chain() const
{
    LightChain c;
    // A route other than 0 or 1 leaves the shaper out even when it is on. At most one of the two
    // places is set, so a voice's shapers do not run twice on the same frame.
    c.ShapeBefore = ShaperOn && ShaperRoute == 0;
    c.ShapeBetween = ShaperOn && ShaperRoute == 1;
    c.Filter1 = Filters[0].On != 0;
    c.Filter2 = Filters[1].On != 0;
    return c;
}

void TLightInstr1Osc::BeginVoiceBlock(TDSPSynthVoice& Voice)
{
    for (TDSPMultiFilter* m : {&Voice.Filter1, &Voice.Filter2, &Voice.Filter3, &Voice.Filter4})
        m->ApplyPendingType();
}

void TLightInstr1Osc::EndVoiceBlock(TDSPSynthVoice& Voice)
{
    // Both envelopes must have ended, even if the oscillators use one of them. The test comes
    // after the whole run, so a voice whose envelopes end midway is still processed to the run's
    // end.
    if (!Voice.Envelope1.Finished || !Voice.Envelope2.Finished) return;
    Voice.State = kVoiceFree;
    if (SoundingCount > 0) --SoundingCount;
}

namespace {
// The longest run the block path takes: 1 ms up to 192 kHz.
constexpr int32_t kMaxRun = 192;
} // namespace

// Adds frames From to To of the sounding voices to the output, one voice after the other. V must
// be the class the pool's voices were created with, and N must not exceed its oscillators, since
// Oscs entries past them are null.
template <class V, int N> void TLightInstr1Osc::RenderLevel(float* out, int32_t From, int32_t To)
{
    const int32_t S = Info->SamplesPerMs;
    const float gain = OutputGain;
    const LightChain chain = Chain();
    // The block path uses stack arrays of kMaxRun samples, so a rate with more samples per
    // millisecond goes frame by frame.
    const bool blocks = BlockPath && S <= kMaxRun;
    std::array<float, N> left{}, right{}, env1{}, env2{};
    for (size_t k = 0; k < size_t(N); ++k) {
        left[k] = Osc[k].LeftGain;
        right[k] = Osc[k].RightGain;
        env1[k] = Osc[k].OscEnv[0];
        env2[k] = Osc[k].OscEnv[1];
    }
    int32_t largest = 0;
    for (auto& slot : Voices) {
        if (!slot || slot->State == kVoiceFree) continue;
        auto& v = static_cast<TLightVoice<V>&>(*slot);
        OutputSounding = true;
        BeginVoiceBlock(v);
        if (v.CardCounter == -1) UpdateVoiceControls(v, v.Oscs.data());
        for (int32_t f = From; f < To;) {
            if (v.CardCounter >= S) UpdateVoiceControls(v, v.Oscs.data());
            // A run ends at the next control update or at To, whichever is nearer. With S 48, a
            // counter at 40 and 100 frames to go, the voice takes 8 single frames, one block of
            // 48, then 44 single frames, and the next call goes on from counter 44.
            const int32_t n = std::min(To - f, S - int32_t(v.CardCounter));
            // The block routines take no length, so they are used for a full millisecond and
            // nothing shorter.
            if (blocks && n == S) {
                // A whole millisecond with the same controls: one block routine per object.
                std::array<std::array<float, kMaxRun>, N> wave;
                std::array<float, kMaxRun> l, r;
                for (size_t k = 0; k < size_t(N); ++k)
                    v.Oscs[k]->Osc.ProcessInPlace(wave[k].data());
                for (int32_t i = 0; i < n; ++i) {
                    v.Envelope1.Process();
                    v.Envelope2.Process();
                    const float e1 = v.Envelope1.OutputValue, e2 = v.Envelope2.OutputValue;
                    float sl = 0.0f, sr = 0.0f;
                    for (size_t k = 0; k < size_t(N); ++k) {
                        // The two envelopes are weighted per oscillator before panning; by default
                        // the first counts fully and the second not at all.
                        const float s = (e1 * env1[k] + e2 * env2[k]) * wave[k][size_t(i)];
                        sl += s * left[k];
                        sr += s * right[k];
                    }
                    l[size_t(i)] = sl;
                    r[size_t(i)] = sr;
                }
                chain.RunBlock(v, l.data(), r.data());
                for (int32_t i = 0; i < n; ++i) {
                    out[2 * (f + i)] += l[size_t(i)] * gain;
                    out[2 * (f + i) + 1] += r[size_t(i)] * gain;
                }
                v.CardCounter = int16_t(v.CardCounter + n);
                f += n;
                continue;
            }
            for (int32_t i = 0; i < n; ++i, ++f) {
                // Counted per frame, so a run cut short by an event leaves the voice at its exact
                // place within the millisecond.
                ++v.CardCounter;
                v.Envelope1.Process();
                v.Envelope2.Process();
                const float e1 = v.Envelope1.OutputValue, e2 = v.Envelope2.OutputValue;
                float l = 0.0f, r = 0.0f;
                for (size_t k = 0; k < size_t(N); ++k) {
                    TDSPOscillator& o = v.Oscs[k]->Osc;
                    o.Process();
                    const float s = (e1 * env1[k] + e2 * env2[k]) * o.OutputValue;
                    l += s * left[k];
                    r += s * right[k];
                }
                chain.Run(v, l, r);
                out[2 * f] += l * gain;
                out[2 * f + 1] += r * gain;
            }
        }
        NoteVoiceAge(v, largest);
        EndVoiceBlock(v);
    }
}

// Renders like the wider levels with its one oscillator: a card that takes notes sounds.
void TLightInstr1Osc::Process()
{
    RenderRuns([this](float* Out, int32_t From, int32_t To) { RenderLevel<TDSPSynthVoice1, 1>(Out, From, To); });
}

// ---- TLightInstr2Osc ----

TLightInstr2Osc::TLightInstr2Osc() { SetIdentity(*this, "SPSynth2", kMultiDescription, TableVariant::Synth2); }

// CreateVoice, OscsOf and Process must name the same voice class, here TDSPSynthVoice2. The wider
// levels override all three for that reason: one left inherited would cast their voices to a class
// they are not.
std::unique_ptr<TVORNVoice> TLightInstr2Osc::CreateVoice(int16_t) { return MakeVoice<TDSPSynthVoice2>(); }
TVoiceOscillator* const* TLightInstr2Osc::OscsOf(TVORNVoice& Voice) const { return OscsOfVoice<TDSPSynthVoice2>(Voice); }
void TLightInstr2Osc::Process()
{
    RenderRuns([this](float* Out, int32_t From, int32_t To) { RenderLevel<TDSPSynthVoice2, 2>(Out, From, To); });
}

// ---- TLightInstr3Osc ----

TLightInstr3Osc::TLightInstr3Osc() { SetIdentity(*this, "SPSynth3", kMultiDescription, TableVariant::Synth3); }

std::unique_ptr<TVORNVoice> TLightInstr3Osc::CreateVoice(int16_t) { return MakeVoice<TDSPSynthVoice3>(); }
TVoiceOscillator* const* TLightInstr3Osc::OscsOf(TVORNVoice& Voice) const { return OscsOfVoice<TDSPSynthVoice3>(Voice); }
void TLightInstr3Osc::Process()
{
    RenderRuns([this](float* Out, int32_t From, int32_t To) { RenderLevel<TDSPSynthVoice3, 3>(Out, From, To); });
}

// ---- TLightInstr6Osc ----

TLightInstr6Osc::TLightInstr6Osc() { SetIdentity(*this, "TSPSynth6", kMultiDescription, TableVariant::Synth6); }

std::unique_ptr<TVORNVoice> TLightInstr6Osc::CreateVoice(int16_t) { return MakeVoice<TDSPSynthVoice6>(); }
TVoiceOscillator* const* TLightInstr6Osc::OscsOf(TVORNVoice& Voice) const { return OscsOfVoice<TDSPSynthVoice6>(Voice); }
void TLightInstr6Osc::Process()
{
    RenderRuns([this](float* Out, int32_t From, int32_t To) { RenderLevel<TDSPSynthVoice6, 6>(Out, From, To); });
}

} // namespace inst::light

namespace inst {

// The card is allocated here and no pointer to it is kept, so it lives on through the returned
// handle. Each call makes a separate card.
TDSPPLuginX** SPSynth1RizudUdivMain() { return (new light::TLightInstr1Osc)->GetHandle(); }
TDSPPLuginX** SPSynth2RizudUdivMain() { return (new light::TLightInstr2Osc)->GetHandle(); }
TDSPPLuginX** SPSynth3RizudUdivMain() { return (new light::TLightInstr3Osc)->GetHandle(); }
TDSPPLuginX** SPSynth6RizudUdivMain() { return (new light::TLightInstr6Osc)->GetHandle(); }

} // namespace inst

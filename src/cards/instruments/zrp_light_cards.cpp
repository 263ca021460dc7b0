/*
 * Renders ZRPSynth voices by stepping each voice's oscillators and two envelopes sample by sample,
 * then adding the result to a stereo buffer. One template holds the code for the three cards, and
 * a constant variant record switches the envelope source and the controller vibrato. Parameter
 * edits reach the render through AmpEnv and the curve setters, written under the plugin lock.
 * Process passes RenderRun as a callback, and each run copies the card-wide gains and amounts once
 * before it walks the voices.
 */
#include "cards/instruments/zrp_light_cards.h"

#include <algorithm>

#include "cards/instruments/instruments_family.h"
#include "plugins/card_identity.h"
#include "plugins/control_rows.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"

namespace inst::zrplight {

namespace {

constexpr const char* kDescription =
    "Subtractive Synthesis using multiple Oscillators , 2 Filters , Wave Shaping ,Pitch Glide and two Envelopes . "
    "Modulation and routing options are included . ";
constexpr int32_t kHelpTopic = 1263;

// The card keeps a reference to its record instead of a copy, so these must have static lifetime.
constexpr ZRPVariant kZRPSynth2{"ZRPSynth2", {'Z', 'R', 'p', '2'}, 114, true, false};
constexpr ZRPVariant kZRPSynth3{"ZRPSynth3", {'Z', 'r', 'p', '3'}, 135, false, true};
constexpr ZRPVariant kZRPSynth6{"ZRPSynth6", {'Z', 'r', 'p', '6'}, 198, false, false};

} // namespace

const char* const kCurveHint = "Selects a curve to use for the envelope. Linear is straight line up or down, DB Log is "
                               "DB scaled level. Use DBLog for more natural sounding instrument.";

// The ten rows after the light table; the card's own rows are never randomized.
void DeclareAmpEnvelopeRows(std::vector<TParamInfo>& Items, int32_t B, int32_t Reserved)
{
    // Index: the offset from B.
    // clang-format off
    const cards::ParamRow rows[] = {
        {.Index = kAmpEnv1, .Name = "Amp->Env1", .Kind = ParamKind::SignedPercent, .Min = -100, .Max = 100, .Default = 100, .Randomizable = 0, .Hint = "Amplitude to Envelope"},
        {.Index = kAmpEnv2, .Name = "Amp->Env2", .Kind = ParamKind::SignedPercent, .Min = -100, .Max = 100, .Default = 0, .Randomizable = 0, .Hint = "Amplitude to Envelope"},
        {.Index = kEnv1DB, .Name = "Env1DB", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = kCurveHint},
        {.Index = kEnv2DB, .Name = "Env2DB", .Kind = ParamKind::OffOn, .Min = 0, .Max = 1, .Default = 1, .Randomizable = 0, .Hint = kCurveHint},
    };
    // clang-format on
    for (const cards::ParamRow& r : rows)
        cards::DeclareRow(Items[size_t(B + r.Index)], r);
    // The first four offsets are the real rows, so filling starts at 4: with Reserved = 6 it
    // covers offsets 4 to 9. Items is indexed without growing, so it must already hold B + 4 +
    // Reserved entries.
    for (int32_t i = 4; i < 4 + Reserved; ++i)
        InitParamInfo(ParamKind::Reserved, Items[size_t(B + i)], "Reserved", 0, 0, 0, 1, "Do not use");
}

template <class Base, class Voice, int N> TZRPLightCard<Base, Voice, N>::TZRPLightCard(const ZRPVariant& V) : Variant(V)
{
    cards::SetIdentity(*this, {V.Name, kDescription, V.Id, kHelpTopic, V.Count});
}

template <class Base, class Voice, int N> int32_t TZRPLightCard<Base, Voice, N>::DeclareInstrumentParameters()
{
    // The base declares its own table first; this card's rows then start at Own(), the count of
    // the light layout. Of the ten rows four are real, which leaves 10 - 4 = 6 reserved.
    Base::DeclareInstrumentParameters();
    DeclareAmpEnvelopeRows(this->ParamInfos->Items, Own(), kOwnCount - 4);
    return 1;
}

template <class Base, class Voice, int N> void TZRPLightCard<Base, Voice, N>::InstrumentParameterChanged(int32_t Index)
{
    const int32_t b = Own();
    // Indexes below the card's own block belong to the base, which gets them before this method
    // takes the lock.
    if (Index < b) {
        Base::InstrumentParameterChanged(Index);
        return;
    }
    cards::PluginLock lock(*this);
    const int32_t v = this->GetParameterInt(Index);
    // Amounts are stored as fractions: a value of -50 for Amp->Env2 becomes AmpEnv[1] = -0.5.
    // Reserved rows end in the default case and change nothing.
    switch (Index - b) {
    case kAmpEnv1:
    case kAmpEnv2:
        // ZRPSynth2 re-reads both amounts; the others only the one that changed.
        if (Variant.RawEnvelopes || Index - b == kAmpEnv1) AmpEnv[0] = float(this->GetParameterInt(b)) * 0.01f;
        if (Variant.RawEnvelopes || Index - b == kAmpEnv2) AmpEnv[1] = float(this->GetParameterInt(b + 1)) * 0.01f;
        break;
    case kEnv1DB:
        this->SetEnv1Curve(int16_t(v));
        break;
    case kEnv2DB:
        this->SetEnv2Curve(int16_t(v));
        break;
    default:
        break;
    }
}

template <class Base, class Voice, int N> void TZRPLightCard<Base, Voice, N>::ReadControllerDepths()
{
    if (!Variant.Vibrato) return;
    const float* cv = this->ChannelValues;
    // Oscillator 0 has its own pair of depths, while the loop below gives all later oscillators
    // one common pair.
    this->PitchLfoOffset[0] = {cv[kDepth153], cv[kDepth152], 0.0f};
    for (size_t k = 1; k < size_t(N); ++k)
        this->PitchLfoOffset[k] = {cv[kDepth155], cv[kDepth156], 0.0f};
}

template <class Base, class Voice, int N> void TZRPLightCard<Base, Voice, N>::Process()
{
    this->RenderRuns([this](float* Out, int32_t From, int32_t To) { RenderRun(Out, From, To); });
}

template <class Base, class Voice, int N>
void TZRPLightCard<Base, Voice, N>::RenderRun(float* out, int32_t From, int32_t To)
{
    const int32_t S = this->Info->SamplesPerMs;
    const light::LightChain chain = this->Chain();
    const bool raw = Variant.RawEnvelopes;
    // These copies hold for the whole run, so a changed amount is heard from the next run on.
    const float a1 = AmpEnv[0], a2 = AmpEnv[1];
    std::array<float, N> left{}, right{}, env1{}, env2{};
    for (size_t k = 0; k < size_t(N); ++k) {
        left[k] = this->Osc[k].LeftGain;
        right[k] = this->Osc[k].RightGain;
        env1[k] = this->Osc[k].OscEnv[0];
        env2[k] = this->Osc[k].OscEnv[1];
    }
    int32_t largest = 0;
    for (auto& slot : this->Voices) {
        // Empty and free slots cost nothing. The cast below relies on every voice in the pool
        // being of the template's Voice type.
        if (!slot || slot->State == kVoiceFree) continue;
        auto& v = static_cast<Voice&>(*slot);
        this->OutputSounding = true;
        this->BeginVoiceBlock(v);
        // A counter of -1 marks a voice whose controls need computing before its first sample;
        // without this, level would be read from a stale LevelTarget.
        if (v.CardCounter == -1) this->UpdateVoiceControls(v, v.Oscs.data());
        float level = v.LevelTarget;
        // The oscillators' inner objects, stepped directly.
        std::array<TDSPOscillator*, N> osc;
        for (size_t k = 0; k < size_t(N); ++k)
            osc[k] = &v.Oscs[k]->Osc;
        for (int32_t f = From; f < To; ++f) {
            // Controls are refreshed once SamplesPerMs samples have been counted, and level is
            // reloaded with them because the loop works on a local copy.
            if (v.CardCounter >= S) {
                this->UpdateVoiceControls(v, v.Oscs.data());
                level = v.LevelTarget;
            }
            ++v.CardCounter;
            v.Envelope1.Process();
            v.Envelope2.Process();
            // Both envelopes advance once per sample whichever value is read; the variant only
            // chooses between Level and OutputValue.
            const float e1 = raw ? v.Envelope1.Level : v.Envelope1.OutputValue;
            const float e2 = raw ? v.Envelope2.Level : v.Envelope2.OutputValue;
            float l = 0.0f, r = 0.0f;
            for (size_t k = 0; k < size_t(N); ++k) {
                osc[k]->Process();
                // Each oscillator has its own weight for each envelope: with weights 0.5 and 0.25
                // and envelope values 1.0 and 0.4, its output is scaled by 0.5 + 0.1 = 0.6.
                const float s = osc[k]->OutputValue * (env1[k] * e1 + env2[k] * e2);
                l += s * left[k];
                r += s * right[k];
            }
            chain.Run(v, l, r);
            // The envelopes act a second time here, now through their curves. The oscillator mix
            // above uses the values before the curves.
            const float gain = CurvedEnvelopeGain(*this, e1, e2, a1, a2, level);
            // Frames are interleaved, so frame 3 lands in out[6] and out[7]. Adding instead of
            // assigning lets the voices sum up in one buffer.
            out[2 * f] += l * gain;
            out[2 * f + 1] += r * gain;
        }
        this->NoteVoiceAge(v, largest);
        this->EndVoiceBlock(v);
    }
}

// The member bodies live in this source file, so each combination named by the header's aliases
// must be instantiated here or it fails to link.
template class TZRPLightCard<light::TLightInstr2Osc, light::TLightVoice2, 2>;
template class TZRPLightCard<light::TLightInstr3Osc, light::TLightVoice3, 3>;
template class TZRPLightCard<light::TLightInstr6Osc, light::TLightVoice6, 6>;

TZRPSynth2::TZRPSynth2() : TZRPSynth2Base(kZRPSynth2) {}
TZRPSynth3::TZRPSynth3() : TZRPSynth3Base(kZRPSynth3) {}
TZRPSynth6::TZRPSynth6() : TZRPSynth6Base(kZRPSynth6) {}

} // namespace inst::zrplight

namespace inst {

TDSPPLuginX** ZRPSynth2RizudUdivMain() { return (new zrplight::TZRPSynth2)->GetHandle(); }
TDSPPLuginX** ZRPSynth3RizudUdivMain() { return (new zrplight::TZRPSynth3)->GetHandle(); }
TDSPPLuginX** ZRPSynth6RizudUdivMain() { return (new zrplight::TZRPSynth6)->GetHandle(); }

} // namespace inst

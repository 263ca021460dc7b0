/*
 * Turns the parameters into a route, modulator depths and envelope amounts, and renders each
 * sounding voice from them frame by frame. InstrumentParameterChanged writes its settings under
 * the plugin lock; Process passes RenderRun to RenderRuns, and RenderRun copies those settings
 * once per call. VoiceControlTick has to run before a voice's first frame, because it supplies the
 * phase increment, and again whenever CardCounter reaches SamplesPerMs. The phase lives in the
 * voice's FMPhase[0], so it carries on from one run to the next.
 */
#include "cards/instruments/qvfm1_card.h"

#include "cards/instruments/instruments_family.h"
#include "cards/instruments/zrp_light_cards.h"
#include "plugins/card_identity.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"

namespace inst::qvfm1 {

namespace {

using light::TLightVoice2;

constexpr int32_t kHelpTopic = 1322;
constexpr const char* kModEnvHint = "Amount of envelope to apply to modulator";

} // namespace

TRizudUdivInstrument::TRizudUdivInstrument()
{
    cards::SetIdentity(*this, {"QVFMSynth", "Experimental FM type synthesis ...", "2Ofm", kHelpTopic, kParameterCount});
    Kind = cards::kKindInstrument;
    WantsTimeInfo = true;
}

// The two-oscillator table with this card's own spellings, then the FM and envelope rows.
int32_t TRizudUdivInstrument::DeclareInstrumentParameters()
{
    auto& p = ParamInfos->Items;
    // The table comes first because the lines below replace or adjust single rows of it.
    light::DeclareLightTable(p, light::TableVariant::Synth2);
    auto decl = [&](int32_t Index, ParamKind Kind, const std::string& Name, int32_t Min, int32_t Max, int32_t Default,
                    const std::string& Hint, uint8_t Random = 0) {
        InitParamInfo(Kind, p[size_t(Index)], Name, Random, Default, Min, Max, Hint);
    };
    decl(Layout.Gain(), ParamKind::Number, "Gain", 0, 1000, 100,
         "Master gain , useful for faint instruments that need lots of volume .");
    p[size_t(Layout.B + 1)].Kind = 29;
    p[size_t(Layout.Shape() + 3)].Kind = 8;
    for (int32_t k = 0; k < 2; ++k)
        for (int32_t j = 0; j < 3; ++j)
            p[size_t(Layout.AmpLfo(k, j))].Kind = 27;
    decl(kRouteParam, ParamKind::FMAlgorithm, "FM Route", 0, 4, 0,
         "States the order in which the modulators are applied", 1);
    // Rows are grouped by kind, not by modulator: for m = 1 the depth is parameter 106 and its
    // envelope amounts are 109 and 112.
    for (int32_t m = 0; m < 3; ++m) {
        const std::string mod = "Mod" + std::to_string(m + 1);
        decl(kDepthParam + m, ParamKind::SignedPercent, mod + " Depth", -127, 127, 64, "Modulator depth", 1);
        decl(kEnv1Param + m, ParamKind::SignedPercent, mod + "->Env1", -127, 127, 0, kModEnvHint, 1);
        decl(kEnv2Param + m, ParamKind::SignedPercent, mod + "->Env2", -127, 127, 0, kModEnvHint, 1);
    }
    zrplight::DeclareAmpEnvelopeRows(p, kAmpEnv1, 0);
    VoicesParameter = Layout.Voices();
    return 1;
}

void TRizudUdivInstrument::InstrumentParameterChanged(int32_t Index)
{
    if (Index < kRouteParam) {
        TLightInstr2Osc::InstrumentParameterChanged(Index);
        return;
    }
    // Without this check an index past the table would fall through to the last branch and set the
    // second envelope's curve.
    if (Index >= kParameterCount) return;
    cards::PluginLock lock(*this);
    const int32_t v = GetParameterInt(Index);
    constexpr float kDepthScale = 1.0f / 127.0f;
    if (Index == kRouteParam) {
        // Route 4 matches no case in CarrierPhase, whose default returns the voice phase, so the
        // carrier plays unmodulated.
        Route = uint8_t(v);
    } else if (Index < kEnv1Param) {
        // Maps -127..127 to -1..1; the default 64 gives about 0.504.
        DepthBase[size_t(Index - kDepthParam)] = float(v) * kDepthScale;
    } else if (Index < kEnv2Param) {
        DepthEnv1[size_t(Index - kEnv1Param)] = float(v) * kDepthScale;
    } else if (Index < kAmpEnv1) {
        DepthEnv2[size_t(Index - kEnv2Param)] = float(v) * kDepthScale;
    } else if (Index <= kAmpEnv2) {
        AmpEnv[0] = float(GetParameterInt(kAmpEnv1)) * 0.01f;
        AmpEnv[1] = float(GetParameterInt(kAmpEnv2)) * 0.01f;
    } else if (Index == kEnv1DB) {
        SetEnv1Curve(int16_t(v));
    } else {
        SetEnv2Curve(int16_t(v));
    }
}

// A legato note continues the voice's phase; any other starts it at 0.
void TRizudUdivInstrument::TriggerVoice(VoiceTriggerRecord& Record)
{
    TLightInstr2Osc::TriggerVoice(Record);
    if (!Record.IsLegato) static_cast<TLightVoice2&>(*Record.Voice).FMPhase[0] = 0.0f;
}

void TRizudUdivInstrument::KeyChanged()
{
    TLightInstr2Osc::KeyChanged();
    ParameterChanged(Layout.Diatonic(0));
    ParameterChanged(Layout.Diatonic(1));
}

// The increment goes per cycle, so a wave-table waveform, whose phase counts table positions,
// plays at the note's pitch too.
void TRizudUdivInstrument::VoiceControlTick(TLightVoice2& V, bool Advance)
{
    UpdateVoiceControls(V, V.Oscs.data(), Advance);
    TDSPBaseOscillator& o = *V.Oscs[0]->Osc.Oscillator;
    // Read after the update so that it follows the new Increment: 20.48 positions a frame over
    // 2048 per cycle gives 0.01 cycles.
    V.FMInc[0] = o.Increment / o.PhaseUnitsPerCycle(false);
}

void TRizudUdivInstrument::Process()
{
    RenderRuns([this](float* Out, int32_t From, int32_t To) { RenderRun(Out, From, To); });
}

void TRizudUdivInstrument::RefreshVoice(TDSPSynthVoice& Voice) { VoiceControlTick(static_cast<TLightVoice2&>(Voice), false); }

void TRizudUdivInstrument::RenderRun(float* out, int32_t From, int32_t To)
{
    const int32_t S = Info->SamplesPerMs;
    const light::LightChain chain = Chain();
    const int32_t route = Route;
    const auto base = DepthBase, x = DepthEnv1, y = DepthEnv2;
    const float a1 = AmpEnv[0], a2 = AmpEnv[1];
    int32_t largest = 0;
    for (auto& slot : Voices) {
        if (!slot || slot->State == kVoiceFree) continue;
        auto& v = static_cast<TLightVoice2&>(*slot);
        OutputSounding = true;
        BeginVoiceBlock(v);
        // A counter of -1 asks for a control update before the first frame; the level and
        // oscillators below are read after it.
        if (v.CardCounter == -1) VoiceControlTick(v);
        float level = v.LevelTarget;
        TDSPBaseOscillator* carrier = v.Oscs[0]->Osc.Oscillator;
        TDSPBaseOscillator* modulator = v.Oscs[1]->Osc.Oscillator;
        // Captures the pointer by reference, so it reads the modulator fetched again after a
        // control update inside the loop.
        auto wave = [&modulator](float At) { return modulator->ReadRawAtPhase(At); };
        float p = v.FMPhase[0];
        for (int32_t f = From; f < To; ++f) {
            if (v.CardCounter >= S) {
                VoiceControlTick(v);
                level = v.LevelTarget;
                carrier = v.Oscs[0]->Osc.Oscillator;
                modulator = v.Oscs[1]->Osc.Oscillator;
            }
            ++v.CardCounter;
            v.Envelope1.Process();
            v.Envelope2.Process();
            const float e1 = v.Envelope1.Level, e2 = v.Envelope2.Level;
            // The depths are not clamped. With base 0.5, envelope 1 amount -1 at level 0.6 and
            // envelope 2 amount 0, the depth is -0.1, and CarrierPhase leaves that stage out until
            // the level drops below 0.5.
            const std::array<float, 3> d{base[0] + x[0] * e1 + y[0] * e2, base[1] + x[1] * e1 + y[1] * e2,
                                         base[2] + x[2] * e1 + y[2] * e2};
            float s = carrier->ReadRawAtPhase(CarrierPhase(route, p, d, wave));
            if (chain.ShapeBefore) light::LightChain::Through(v.Shaper1, s);
            if (chain.Filter1) light::LightChain::Through(v.Filter1, s);
            if (chain.ShapeBetween) light::LightChain::Through(v.Shaper1, s);
            if (chain.Filter2) light::LightChain::Through(v.Filter3, s);
            const float o = s * zrplight::CurvedEnvelopeGain(*this, e1, e2, a1, a2, level);
            out[2 * f] += o;
            out[2 * f + 1] += o;
            // A loop rather than one subtraction, since an increment may exceed a whole cycle: 0.9
            // + 1.3 = 2.2 needs two turns to reach 0.2.
            p += v.FMInc[0];
            while (p >= 1.0f)
                p -= 1.0f;
        }
        // Stored back so that the next run continues the wave without a jump.
        v.FMPhase[0] = p;
        NoteVoiceAge(v, largest);
        EndVoiceBlock(v);
    }
}

} // namespace inst::qvfm1

namespace inst {

TDSPPLuginX** QVFMSynthRizudUdivMain() { return (new qvfm1::TRizudUdivInstrument)->GetHandle(); }

} // namespace inst

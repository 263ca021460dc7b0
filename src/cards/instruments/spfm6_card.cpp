/*
 * Renders six oscillators per voice, each of which can shift the phase of the others and its own.
 * RenderRun does the work: for each sounding voice it sums the last enveloped outputs through the
 * Route matrix, steps the six oscillators with those sums, and puts oscillator 1 through the voice
 * chain into the output. InstrumentParameterChanged fills Route, AmpEnv and the envelope curves
 * under the plugin lock, and ReadControllerDepths sets the LFO offsets from the channel values.
 * Indexes below kAmpEnv1 belong to the base class.
 */
#include "cards/instruments/spfm6_card.h"

#include <algorithm>
#include <string>

#include "cards/instruments/instruments_family.h"
#include "cards/instruments/zrp_light_cards.h"
#include "dsp/computed_oscillators.h"
#include "plugins/card_identity.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"

namespace inst::spfm {

namespace {

constexpr int32_t kHelpTopic = 1310;
// Controller-driven depths added to LFO amounts: tremolo (92) on amplitude, the wheel and its
// companions on pitch.
constexpr int32_t kAmpLfo1Depth = 159, kAmpLfo2Depth = 158;
// Each row holds the channel values added to the LFO 1 and LFO 2 pitch depths of one
// PitchLfoOffset entry; values 154 and 155 each serve two rows.
constexpr std::array<std::array<int32_t, 2>, 4> kPitchDepths{{{153, 152}, {157, 154}, {155, 156}, {155, 154}}};

} // namespace

TSPFMSynth6::TSPFMSynth6()
{
    cards::SetIdentity(*this, {"SPFMSynth6",
                               "Six oscillators that are routable as modulators into each other , with all standard "
                               "synth stuff as well . This synth is perfect for big FM bass sounds . Only Osc1 is "
                               "heard .",
                               "SFm6", kHelpTopic, kParameterCount});
}

// Only the five chain routings 2->1 .. 6->5 are left to the Random button.
int32_t TSPFMSynth6::DeclareInstrumentParameters()
{
    // The base fills its parameters first. Their random flag is then cleared, and the card's own
    // rows come after that loop, so the flags given below stay.
    TLightInstr6Osc::DeclareInstrumentParameters();
    auto& p = ParamInfos->Items;
    for (auto& d : p)
        d.Randomizable = 0;
    InitParamInfo(ParamKind::SignedPercent, p[kAmpEnv1], "Amp->Env1", 0, 100, -100, 100, "Amplitude to Envelope");
    InitParamInfo(ParamKind::SignedPercent, p[kAmpEnv2], "Amp->Env2", 0, 0, -100, 100, "Amplitude to Envelope");
    for (int32_t j = 1; j <= 6; ++j)
        for (int32_t k = 1; k <= 6; ++k) {
            const std::string name = "OSC" + std::to_string(j) + "->OSC" + std::to_string(k);
            // The stored range of -10000 to 10000 becomes a factor of -10 to 10 in
            // InstrumentParameterChanged. The default is 0, so a new program has no modulation.
            InitParamInfo(ParamKind::SignedPercent, p[size_t(RouteIndex(j, k))], name, k == j - 1 ? 1 : 0, 0, -10000,
                          10000, "Oscillator routing");
        }
    InitParamInfo(ParamKind::OffOn, p[kEnv1DB], "Env1DB", 0, 1, 0, 1, zrplight::kCurveHint);
    InitParamInfo(ParamKind::OffOn, p[kEnv2DB], "Env2DB", 0, 1, 0, 1, zrplight::kCurveHint);
    return 1;
}

// Indexes below 188 go to the base before the lock is taken here, and those from 228 up are
// ignored. What remains past the four named cases is therefore one of the 36 routings.
void TSPFMSynth6::InstrumentParameterChanged(int32_t Index)
{
    if (Index < kAmpEnv1) {
        TLightInstr6Osc::InstrumentParameterChanged(Index);
        return;
    }
    if (Index >= kParameterCount) return;
    cards::PluginLock lock(*this);
    const int32_t v = GetParameterInt(Index);
    if (Index == kAmpEnv1 || Index == kAmpEnv2) {
        AmpEnv[size_t(Index - kAmpEnv1)] = float(v) * 0.01f;
    } else if (Index == kEnv1DB) {
        SetEnv1Curve(int16_t(v));
    } else if (Index == kEnv2DB) {
        SetEnv2Curve(int16_t(v));
    } else {
        // The inverse of RouteIndex. Index 196 gives r = 6, so Route[1][0], which is OSC2->OSC1.
        const int32_t r = Index - kFirstRoute;
        Route[size_t(r / 6)][size_t(r % 6)] = float(v) * 0.001f;
    }
}

void TSPFMSynth6::Process()
{
    RenderRuns([this](float* Out, int32_t From, int32_t To) { RenderRun(Out, From, To); });
}

void TSPFMSynth6::ReadControllerDepths()
{
    const float* cv = ChannelValues;
    for (size_t k = 0; k < 2; ++k)
        AmpLfoOffset[k] = {cv[kAmpLfo1Depth], cv[kAmpLfo2Depth], 0.0f};
    for (size_t k = 0; k < kPitchDepths.size(); ++k)
        PitchLfoOffset[k] = {cv[kPitchDepths[k][0]], cv[kPitchDepths[k][1]], 0.0f};
}

// Adds to Out, so the caller's buffer must already hold what the voices are mixed onto. The gains
// and the matrix are read once here and hold for the whole range.
void TSPFMSynth6::RenderRun(float* out, int32_t From, int32_t To)
{
    const int32_t S = Info->SamplesPerMs;
    const light::LightChain chain = Chain();
    const float a1 = AmpEnv[0], a2 = AmpEnv[1];
    const auto R = Route;
    std::array<float, 6> env1{}, env2{};
    for (size_t k = 0; k < 6; ++k) {
        env1[k] = Osc[k].OscEnv[0];
        env2[k] = Osc[k].OscEnv[1];
    }
    const float left = Osc[0].LeftGain, right = Osc[0].RightGain;
    int32_t largest = 0;
    for (auto& slot : Voices) {
        if (!slot || slot->State == kVoiceFree) continue;
        auto& v = static_cast<light::TLightVoice6&>(*slot);
        OutputSounding = true;
        BeginVoiceBlock(v);
        // A counter of -1 marks a voice whose controls have not been computed yet, so they are set
        // before its first frame.
        if (v.CardCounter == -1) UpdateVoiceControls(v, v.Oscs.data());
        std::array<TDSPOscillator*, 6> osc;
        std::array<TSineOsc1*, 6> sine; // the default wave, stepped without a call
        std::array<float, 6> o;
        for (size_t k = 0; k < 6; ++k) {
            osc[k] = &v.Oscs[k]->Osc;
            // Null for any other wave, or with InlineSine off; such an oscillator goes through its
            // node below.
            sine[k] = InlineSine ? dynamic_cast<TSineOsc1*>(osc[k]->Oscillator) : nullptr;
            // What the previous frame (or the voice's previous note) left.
            o[k] = osc[k]->OutputValue;
        }
        for (int32_t f = From; f < To;) {
            // The update must bring the counter below S, or n would be 0 and the loop would not
            // advance. With S = 48, a counter of 40 and 64 frames to render, the stretches are 8,
            // 48 and 8 when the update resets it to 0.
            if (v.CardCounter >= S) UpdateVoiceControls(v, v.Oscs.data());
            const float level = v.LevelTarget;
            const int32_t n = std::min(To - f, S - int32_t(v.CardCounter));
            // The sines' phase state in locals up to the next control tick.
            std::array<float, 6> phase{}, inc{}, amp{}, bound{}, wrap{};
            // Loaded after the control update, so a changed increment or amplitude counts from
            // this tick.
            for (size_t k = 0; k < 6; ++k)
                if (sine[k]) {
                    phase[k] = sine[k]->Phase;
                    inc[k] = sine[k]->Increment;
                    amp[k] = sine[k]->Amplitude;
                    bound[k] = sine[k]->PhaseBound;
                    wrap[k] = sine[k]->WrapAmount;
                }
            for (int32_t i = 0; i < n; ++i, ++f) {
                ++v.CardCounter;
                v.Envelope1.Process();
                v.Envelope2.Process();
                const float e1 = v.Envelope1.OutputValue, e2 = v.Envelope2.OutputValue;
                // All six inputs come from the previous frame before any oscillator steps.
                std::array<float, 6> u{};
                for (size_t j = 0; j < 6; ++j)
                    for (size_t k = 0; k < 6; ++k)
                        u[k] += o[j] * R[j][k];
                for (size_t k = 0; k < 6; ++k) {
                    float y;
                    if (sine[k]) {
                        // The node's phase-modulated step: amplitude x sin(phase + u), then advance.
                        y = dsp::SinCycles(phase[k] + u[k]) * amp[k];
                        phase[k] += inc[k];
                        // One subtraction is enough while the increment is no larger than the wrap
                        // amount.
                        if (phase[k] >= bound[k]) phase[k] -= wrap[k];
                    } else {
                        osc[k]->PhaseOffset = u[k];
                        osc[k]->ProcessPhaseModulated();
                        y = osc[k]->OutputValue;
                    }
                    // The stored output carries both envelopes, so a modulator's depth follows its
                    // own envelope mix. Overwriting o[k] here can't disturb later oscillators,
                    // since u is already complete.
                    o[k] = y * (env1[k] * e1 + env2[k] * e2);
                }
                float l = o[0] * left, r = o[0] * right;
                chain.Run(v, l, r);
                const float gain = zrplight::CurvedEnvelopeGain(*this, e1, e2, a1, a2, level);
                out[2 * f] += l * gain;
                out[2 * f + 1] += r * gain;
            }
            // The phases go back before the next control update or a step through the node reads
            // them.
            for (size_t k = 0; k < 6; ++k)
                if (sine[k]) sine[k]->Phase = phase[k];
        }
        // Keeps the enveloped value, not the raw wave, so the next range continues the modulation
        // where this one ended.
        for (size_t k = 0; k < 6; ++k)
            osc[k]->OutputValue = o[k];
        NoteVoiceAge(v, largest);
        EndVoiceBlock(v);
    }
}

} // namespace inst::spfm

namespace inst {

TDSPPLuginX** SPFMSynth6RizudUdivMain() { return (new spfm::TSPFMSynth6)->GetHandle(); }

} // namespace inst

/*
 * Plays two oscillators per voice, each reading its waveform at a phase bent by three warp stages,
 * and mixes them in stereo. Parameter changes fill the warp tables under the plugin lock, and a
 * full control update in UpdateFMControls combines them with envelope and LFO values into the
 * voice's WarpAmp. RenderRun works in short runs: it steps and warps the phases of both
 * oscillators first, then goes through the same frames for envelopes, oscillators, filters and
 * gain. The voice keeps its unwarped phases in FMPhase between runs, and one DC blocker treats the
 * sum of the voices.
 */
#include "cards/instruments/qvfm_card.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cards/instruments/instruments_family.h"
#include "plugins/card_identity.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"

namespace inst::qvfm {

namespace {

using light::TLightVoice2;

constexpr const char* kModEnvHint = "Amount of envelope to apply to modulator";
constexpr const char* kModLfoHint = "Amount of LFO to apply to modulator";
constexpr const char* kModAmtHint = "Amplitude to apply to modulation waveform";

// Frames whose phases are warped together.
constexpr int32_t kRun = 64;

// The warp stages over a run of phases in place; the frames do not depend on each other.
void WarpRun(float* Phases, int32_t N, const std::array<float, 3>& Amp, bool Abs)
{
    // The flag is tested once per run, and each loop hands WarpPhase a constant, so no frame has
    // to choose again.
    if (Abs)
        for (int32_t i = 0; i < N; ++i)
            Phases[i] = WarpPhase(Phases[i], Amp, true);
    else
        for (int32_t i = 0; i < N; ++i)
            Phases[i] = WarpPhase(Phases[i], Amp, false);
}

// Controller-driven modulation values the warp card adds to LFO amounts.
constexpr int32_t kAmpLfoMod = 159, kPitchLfo2Mod1 = 152, kPitchLfo1Mod2 = 155, kPitchLfo2Mod2 = 156;

} // namespace

TRizudUdivInstrument::TRizudUdivInstrument()
{
    cards::SetIdentity(*this, {"QVFMSynth2",
                               "Alternative FM algorhythm - use the random button on the parameters editor to create "
                               "distorted instruments with this .",
                               "QvF2", 1323, kParameterCount});
    Kind = cards::kKindInstrument;
    WantsTimeInfo = true;
}

int32_t TRizudUdivInstrument::DeclareInstrumentParameters()
{
    TLightInstr2Osc::DeclareInstrumentParameters();
    auto& p = ParamInfos->Items;
    auto decl = [&](int32_t Index, ParamKind Kind, const std::string& Name, int32_t Min, int32_t Max, int32_t Default,
                    const std::string& Hint) {
        InitParamInfo(Kind, p[size_t(Index)], Name, 0, Default, Min, Max, Hint);
    };
    for (int32_t j = 0; j < 3; ++j) {
        p[size_t(Layout.Lfo(j, 3))].Hint = "Reset phase of LFO on new note";
        const int32_t i = Layout.PitchLfo(0, j);
        // Reuses the name and hint already in the row, so the base table must be declared before
        // this. Only the first oscillator's pitch LFO rows get the new range and default.
        decl(i, ParamKind::SignedPercent, p[size_t(i)].Name, -100, 100, 0, p[size_t(i)].Hint);
    }
    decl(104, ParamKind::SignedPercent, "Amp->Env1", -100, 100, 100, "Amplitude to Envelope");
    decl(105, ParamKind::SignedPercent, "Amp->Env2", -100, 100, 0, "Amplitude to Envelope");
    // The amounts and LFO rows alternate between the modulators, while the envelope rows lie in
    // blocks of three stages. For s = 1 and m = 1 the indices are 109 for the amount, 119 and 122
    // for the envelopes and 127 for the LFO. InstrumentParameterChanged undoes this arithmetic, so
    // both must change together.
    for (int32_t s = 0; s < 3; ++s)
        for (int32_t m = 0; m < 2; ++m) {
            const std::string mod = "Mod" + std::to_string(m + 1);
            const std::string stage = "." + std::to_string(s + 1);
            decl(106 + 2 * s + m, ParamKind::Number, mod + stage + "Amt", -1000, 1000, 75, kModAmtHint);
            decl(112 + 6 * m + s, ParamKind::Number, mod + stage + "Env1", -128, 127, 64, kModEnvHint);
            decl(115 + 6 * m + s, ParamKind::Number, mod + stage + "Env2", -128, 127, 64, kModEnvHint);
            decl(124 + 2 * s + m, ParamKind::Number, mod + "LFO" + std::to_string(s + 1), -1000, 1000, 0, kModLfoHint);
        }
    decl(130, ParamKind::OffOn, "Mod1.*Abs", 0, 1, 1, "Use only absolute values of modulator amplitudes");
    decl(131, ParamKind::OffOn, "Mod2.*Abs", 0, 1, 1, "Use only absolute values of modulator amplitudes");
    decl(132, ParamKind::OffOn, "Mod1.*LFOAbs", 0, 1, 1, "Use only absolute values of LFO output");
    decl(133, ParamKind::OffOn, "Mod2.*LFOAbs", 0, 1, 1, "Use only absolute values of LFO output");
    decl(kMaxPhase, ParamKind::Hundredths, "MaxPhase", 100, 320, 100, "Maximum phase - sort of sync adjustment");
    decl(kPhaseDiff, ParamKind::Hundredths, "PhaseDiff", 100, 640, 100, "Phase Difference - sort of sync adjustment");
    const char* curve = "Selects a curve to use for the envelope. Linear is straight line up or down, DB Log is DB "
                        "scaled level. Use DBLog for more natural sounding instrument.";
    decl(136, ParamKind::OffOn, "Env1DB", 0, 1, 1, curve);
    decl(137, ParamKind::OffOn, "Env2DB", 0, 1, 1, curve);
    return 1;
}

void TRizudUdivInstrument::InstrumentParameterChanged(int32_t Index)
{
    const light::LightParam lp = Layout.Decode(Index);
    // The voice count goes to the base class before this method takes the lock.
    if (lp.Field == light::LightField::Voices) return TLightInstr2Osc::InstrumentParameterChanged(Index);
    cards::PluginLock lock(*this);
    if (Index < kFirstOwn) {
        // The oscillators take their amounts at the next control update.
        if (lp.Field == light::LightField::OscAmount)
            Osc[size_t(lp.Osc)].Amount = float(GetParameterInt(Index)) * 0.01f;
        else if (lp.Field == light::LightField::OscEnv)
            Osc[size_t(lp.Osc)].OscEnv[size_t(lp.Sub)] = GetParameter(Index) * 0.01f;
        else
            TLightInstr2Osc::InstrumentParameterChanged(Index);
        return;
    }
    // Keeps an index past the table from reaching the final branch, which would set the second
    // envelope's curve.
    if (Index >= kParameterCount) return;
    const float v = float(GetParameterInt(Index));
    if (Index < 106) {
        AmpEnv[size_t(Index - 104)] = v * 0.01f;
    } else if (Index < 112) {
        // Stored in hundredths, so the default 75 becomes 0.75 and the range is -10..10; the
        // remainder picks the modulator and the quotient the stage.
        WarpAmt[size_t((Index - 106) % 2)][size_t((Index - 106) / 2)] = v * 0.01f;
    } else if (Index < 124) {
        const int32_t r = Index - 112; // Mod1 Env1, Mod1 Env2, Mod2 Env1, Mod2 Env2: three stages each
        // Blocks of three alternate between the two envelopes. Index 122 gives r = 10: block 3 is
        // odd, so WarpEnv2, with modulator 10 / 6 = 1 and stage 10 % 3 = 1.
        auto& table = (r / 3) % 2 == 0 ? WarpEnv1 : WarpEnv2;
        table[size_t(r / 6)][size_t(r % 3)] = v / 64.0f;
    } else if (Index < 130) {
        WarpLFO[size_t((Index - 124) % 2)][size_t((Index - 124) / 2)] = v * 0.001f;
    } else if (Index < 132) {
        WarpAbs[size_t(Index - 130)] = v > 0 ? 1 : 0;
    } else if (Index < 134) {
        WarpLFOAbs[size_t(Index - 132)] = v > 0 ? 1 : 0;
    } else if (Index == kMaxPhase) {
        // The parameter reaches 3.20, but the limit stops at pi.
        PhaseLimit = std::clamp(v * 0.01f, 1.0f, std::numbers::pi_v<float>);
    } else if (Index == kPhaseDiff) {
        // Likewise 6.40 is cut to two pi; the lower bound of 1 keeps the subtraction in RenderRun
        // from ever being zero.
        PhaseWrap = std::clamp(v * 0.01f, 1.0f, 2.0f * std::numbers::pi_v<float>);
    } else if (Index == 136) {
        SetEnv1Curve(int16_t(v));
    } else {
        SetEnv2Curve(int16_t(v));
    }
}

void TRizudUdivInstrument::StartVoice(int16_t Index)
{
    TLightInstr2Osc::StartVoice(Index);
    auto& v = static_cast<TLightVoice2&>(*Voices[size_t(Index)]);
    // Both phases restart at 0 after the base class has started the voice, so the two oscillators
    // begin each started voice in step.
    v.FMPhase = {0.0f, 0.0f};
}

void TRizudUdivInstrument::KeyChanged()
{
    TLightInstr2Osc::KeyChanged();
    ParameterChanged(Layout.Diatonic(0));
    ParameterChanged(Layout.Diatonic(1));
}

void TRizudUdivInstrument::UpdateFMControls(TLightVoice2& V, bool Advance)
{
    UpdateVoiceControls(V, V.Oscs.data(), Advance);
    const float t[3] = {V.LFO[0].OutputValue, V.LFO[1].OutputValue, V.LFO[2].OutputValue};
    const float e1 = V.Envelope1.Level, e2 = V.Envelope2.Level;
    // The increments are taken after the update above has run, and in the oscillator's own units,
    // without a division by the cycle length.
    for (size_t m = 0; m < 2; ++m)
        V.FMInc[m] = V.Oscs[m]->Osc.Oscillator->Increment;
    // A controller inside the block moves the pitch; the warp stays as the last update set it.
    if (!Advance) return;
    for (size_t m = 0; m < 2; ++m) {
        // One LFO sum serves all three stages of a modulator. The absolute value applies to the
        // sum, not to each LFO: amounts 0.5 and 0.5 with outputs 0.2 and -0.6 give -0.2, which
        // becomes 0.2. With envelope factors of 1, both levels at 0.5 and an amount of 0.75, a
        // stage then gets (0.5 + 0.5 + 0.2) * 0.75 = 0.9.
        float k = WarpLFO[m][0] * t[0] + WarpLFO[m][1] * t[1] + WarpLFO[m][2] * t[2];
        if (WarpLFOAbs[m]) k = std::fabs(k);
        for (size_t s = 0; s < 3; ++s)
            V.WarpAmp[m][s] = (WarpEnv1[m][s] * e1 + WarpEnv2[m][s] * e2 + k) * WarpAmt[m][s];
    }
}

void TRizudUdivInstrument::Process()
{
    RenderRuns([this](float* Out, int32_t From, int32_t To) { RenderRun(Out, From, To); });
}

// Controller-driven modulation values.
void TRizudUdivInstrument::ReadControllerDepths()
{
    // The array must reach at least index 159. Whole pitch rows are assigned, so entries without a
    // controller go back to 0 instead of keeping an older value.
    const float* cv = ChannelValues;
    AmpLfoOffset[0][0] = AmpLfoOffset[1][0] = cv[kAmpLfoMod];
    PitchLfoOffset[0] = {0.0f, cv[kPitchLfo2Mod1], 0.0f};
    PitchLfoOffset[1] = {cv[kPitchLfo1Mod2], cv[kPitchLfo2Mod2], 0.0f};
}

void TRizudUdivInstrument::RefreshVoice(TDSPSynthVoice& Voice) { UpdateFMControls(static_cast<TLightVoice2&>(Voice), false); }

void TRizudUdivInstrument::RenderRun(float* out, int32_t From, int32_t To)
{
    const int32_t S = Info->SamplesPerMs;
    const light::LightChain chain = Chain();
    const std::array<float, 2> ampEnv = AmpEnv;
    const std::array<uint8_t, 2> warpAbs = WarpAbs;
    const float limit = PhaseLimit, wrap = PhaseWrap;
    int32_t largest = 0;
    for (auto& slot : Voices) {
        if (!slot || slot->State == kVoiceFree) continue;
        auto& v = static_cast<TLightVoice2&>(*slot);
        OutputSounding = true;
        BeginVoiceBlock(v);
        if (v.CardCounter == -1) UpdateFMControls(v);
        // These refer to the outer oscillators; the inner Oscillator pointer is followed anew at
        // each frame, so an update that replaces it takes effect in the same run.
        TDSPOscillator& o1 = v.Oscs[0]->Osc;
        TDSPOscillator& o2 = v.Oscs[1]->Osc;
        for (int32_t f = From; f < To;) {
            // The update has to bring CardCounter back below S. Otherwise n would be zero or
            // negative and f would never advance.
            if (v.CardCounter >= S) UpdateFMControls(v);
            // Up to the next control update the warp amplitudes hold: the phases of that run
            // are warped first, each frame apart from the others, then the frames run.
            const int32_t n = std::min({To - f, S - int32_t(v.CardCounter), kRun});
            // Only the first n entries are filled, and kRun bounds n to the array. With S = 96, a
            // counter of 0 and 200 frames left, the runs are 64 and then 32 frames, after which
            // the next update is due.
            std::array<std::array<float, kRun>, 2> warped;
            for (size_t k = 0; k < 2; ++k) {
                float p = v.FMPhase[k];
                const float inc = v.FMInc[k];
                for (int32_t i = 0; i < n; ++i) {
                    // The phase is stored before it advances, so a new voice's first frame is
                    // warped from phase 0.
                    warped[k][size_t(i)] = p;
                    p += inc;
                    // Limit and step back are separate settings. With both at 1, 1.03 returns to
                    // 0.03; with a wrap of 2 it goes to -0.97, so the phase then sweeps about two
                    // units between wraps.
                    if (p > limit) p -= wrap;
                }
                // The unwarped phase is what is kept, so the warp does not build up from run to
                // run.
                v.FMPhase[k] = p;
                WarpRun(warped[k].data(), n, v.WarpAmp[k], warpAbs[k] != 0);
            }
            for (int32_t i = 0; i < n; ++i, ++f) {
                ++v.CardCounter;
                v.Envelope1.Process();
                v.Envelope2.Process();
                float e1 = v.Envelope1.Level, e2 = v.Envelope2.Level;
                // The oscillator weights use the plain envelope levels, so they must be computed
                // before the curve functions further down reshape e1 and e2. Those two are copies,
                // and the envelopes keep their own levels.
                const float m1 = Osc[0].OscEnv[0] * e1 + Osc[0].OscEnv[1] * e2;
                const float m2 = Osc[1].OscEnv[0] * e1 + Osc[1].OscEnv[1] * e2;
                // The oscillators read their waveform at the warped phase, whatever its size and sign.
                o1.Oscillator->Phase = warped[0][size_t(i)];
                // Whatever Process leaves in Phase does not matter, because the next frame
                // overwrites it from the warped run.
                o1.Process();
                o2.Oscillator->Phase = warped[1][size_t(i)];
                o2.Process();
                const float s1 = o1.OutputValue * m1, s2 = o2.OutputValue * m2;
                float l = s1 * Osc[0].LeftGain + s2 * Osc[1].LeftGain;
                float r = s1 * Osc[0].RightGain + s2 * Osc[1].RightGain;
                chain.Run(v, l, r);
                Env1CurveFunc(e1);
                Env2CurveFunc(e2);
                // The two envelope gains multiply, so either one at 0 silences the voice for that
                // frame.
                const float gain = EnvAmountGain(e1, ampEnv[0]) * EnvAmountGain(e2, ampEnv[1]) * v.LevelTarget;
                out[2 * f] += l * gain;
                out[2 * f + 1] += r * gain;
            }
        }
        NoteVoiceAge(v, largest);
        EndVoiceBlock(v);
    }
    // A bent wave need not average to zero, so the offset is removed here, once, after the voices
    // are summed. The buffer is interleaved stereo: From = 32 starts 64 floats in. Only this run's
    // frames are passed, so none is filtered twice.
    DCBlocker.Process(out + 2 * From, To - From, float(Info->SampleRate));
}

} // namespace inst::qvfm

namespace inst {

// Nothing here deletes the new object; the caller receives just its handle.
TDSPPLuginX** QVFMSynth2RizudUdivMain() { return (new qvfm::TRizudUdivInstrument)->GetHandle(); }

} // namespace inst

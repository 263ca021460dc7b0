// The Universal card's block render: the voices in 1 ms sub-blocks (control update, the two
// amplitude envelopes, the oscillators with their amplitude and pan ramps, the voice effect
// chain, the engine's voice filters), the FX rack with the dry sends after it, the output
// stage. Nothing here allocates or locks.

#include <algorithm>
#include <cmath>

#include "cards/pam/pam_synth.h"
#include "cards/zrp/one_osc_base.h"
#include "cards/zrp/zrp_render.h"
#include "sampler/instrument_player.h"

namespace pam {

namespace {

// Pan gains at or below this on both sides count as silent: the oscillator is then scaled for its
// role as a modulation source but not mixed.
constexpr float kPanOff = 0.001f;
// Threshold in Process for the wet and dry sum; one sample above it on either side marks the card
// as sounding.
constexpr float kSoundLevel = 0.001f;
// The LFOs move the frequency linearly in the engine's second pitch method.
constexpr float kHzPerLfoUnit = 164.0f;

// Extra envelopes as the per-voice update reads them.
enum ExtraEnvelope : int32_t {
    // These numbers index both VoiceEnvOut and ExtraEnvOff through ExtraEnv, so their order must
    // match those arrays.
    kXAmp = 0,
    kXPan,
    kXPitch,
    kXCutoff,
    kXFlt3,
    kXFlt4,
    kXModIn,
    kXFXSend,
    kXDrySend,
    kXFM,
    kXRM,
    kXSynch,
};

// Oscillator envelopes whose neutral value is 1: "Amp", "Mod", "FXSend", "DrySend", the second "FXSend".
bool NeutralOne(int32_t E) { return E == 0 || E == 7 || E == 9 || E == 10 || E == 14; }
// Parameter offsets of envelope E's "Amp" and "Speed" inside the oscillator block.
int32_t EnvAmpOffset(int32_t E) { return E < 3 ? 565 + 17 * E : 589 + 9 * E; }
// Speed sits right after Amp. The first three envelopes are 17 parameters apart and the rest 9:
// envelope 2 gives 599 and 600, envelope 3 gives 616 and 617, envelope 4 gives 625 and 626.
int32_t EnvSpeedOffset(int32_t E) { return EnvAmpOffset(E) + 1; }

// A mix ramp at a controller's frame: from where it stands (Now) towards Target, over the Left
// frames of the millisecond still to come, so it ends where its stored value says.
float Reramp(const TDSPPAMOsc& O, float& Stored, float& Now, float Target, int32_t Left)
{
    // Storing the present value first makes the smoother start from the point the ramp has
    // reached, not from the end it was heading for. The returned step is only tested for zero; the
    // slope is worked out again for the shorter stretch, so going from 0.2 to a stored 0.8 with 12
    // frames left gives 0.05 a frame.
    Stored = Now;
    const float step = O.SmoothValue(Stored, Now, Target);
    return step == 0.0f ? 0.0f : (Stored - Now) / float(Left);
}

// Frames From..To of the voice's work buffers (and its dry ones, when it has them) cleared.
void ClearWork(float* L, float* R, float* DryL, float* DryR, int32_t From, int32_t To)
{
    std::fill(L + From, L + To, 0.0f);
    std::fill(R + From, R + To, 0.0f);
    if (DryL) std::fill(DryL + From, DryL + To, 0.0f);
    if (DryR) std::fill(DryR + From, DryR + To, 0.0f);
}

} // namespace

// The card as the family's voice loop drives it.
template <class VoiceT> struct TPAMVoiceLoop {
    // The loop holds references and is built anew in Process for each block, so it owns nothing
    // and its voice counters are the card's own.
    TPAMSynth& C;
    int32_t& ActiveVoices;
    int32_t& OldestVoiceIndex;
    int32_t VoiceSlots() const { return C.HighestUsedVoice; }
    VoiceT& Voice(int32_t i) { return static_cast<VoiceT&>(*C.Voices[size_t(i)]); }
    void ControlTick(VoiceT& V) { C.UpdateVoice(V); }
    void RenderEnvelopes(VoiceT& V)
    {
        // DelayMs is turned into frames because the voice's age is counted in frames: 10 ms at 48
        // frames per ms gives 480.
        TPAMSynth::EnvelopeBlock e1{V.Envelope1}, e2{V.Envelope2};
        const int32_t S = C.Info->SamplesPerMs;
        zrp::RenderVoiceEnvelopes(e1, e2, C.Env1Block.data(), C.Env2Block.data(), V.Age,
                                  int32_t(C.State->Envs[1].DelayMs * float(S)), V.State, S);
    }
    void OscillatorStage(VoiceT& V)
    {
        const int32_t S = C.Info->SamplesPerMs;
        C.RenderVoiceOscillators(V, C.WorkL.data(), C.WorkR.data(), S);
        // The chain is loaded once into a local, so the null test and the call use the same chain
        // even if another one is published meanwhile. Without a chain or an entry the oscillators
        // go to the filters unchanged.
        const TPAMSynth::TVoiceEffectChain* chain = C.VoiceEffectChain.load(std::memory_order_acquire);
        if (chain && chain->Entry) (C.*(chain->Entry))(V, C.WorkL.data(), C.WorkR.data());
    }
    void ProcessFilters(VoiceT& V) { C.ProcessVoiceFilters(V, C.WorkL.data(), C.WorkR.data(), C.Info->SamplesPerMs); }
    // Controllers inside the block. The millisecond renders whole once its last controller is
    // taken (what each take changes acts from its frame), so a run before that only marks
    // where the next take falls.
    int32_t KeptCount() const { return C.KeptControllerCount(); }
    int32_t KeptFrame(int32_t K) const { return C.KeptControllerFrame(K); }
    void PutValuesAt(int32_t Frame) { C.PutControllerValuesAt(Frame); }
    void Retake(VoiceT& V, const zrp::TickView& View) { C.RetakeControllers(V, View); }
    void OscillatorRun(VoiceT& V, int32_t Done, int32_t Count)
    {
        // With 48 frames per ms and a controller at frame 12, the first run (0, 12) just sets
        // NextAt to 12, which RetakeControllers reads next. The run (12, 36) reaches 48 and
        // renders the whole millisecond.
        if (Done + Count < C.Info->SamplesPerMs) {
            C.Takes.NextAt = Done + Count;
            return;
        }
        // The render must start with the modulation values from before the takes, since the
        // oscillators render from frame 0. The second call brings back the last taken values once
        // the oscillators are done.
        C.MoveTakenModulation(false);
        OscillatorStage(V);
        C.MoveTakenModulation(true);
    }
    void FilterRun(VoiceT& V, int32_t Done, int32_t Count)
    {
        // Waits for the last run like OscillatorRun, because the work buffers are not filled
        // before it. RunTakenFilters then splits the millisecond at the takes itself.
        if (Done + Count >= C.Info->SamplesPerMs) C.RunTakenFilters(V);
    }
    void WriteOutput(VoiceT& V, bool First, int32_t Offset)
    {
        if (C.SendsActive)
            C.WriteVoiceSends(V, Offset);
        else
            C.WriteZRPVoice(V, First, Offset);
    }
    bool EnvelopesFinished(VoiceT& V) { return V.Envelope1.Finished && V.Envelope2.Finished; }
    void ClearMix()
    {
        std::fill_n(C.ZRPMixLeft(), C.Frames(), 0.0f);
        std::fill_n(C.ZRPMixRight(), C.Frames(), 0.0f);
    }
    // The sends write beside the mix, so a voice with sends keeps the block's start.
    float* MixLeft() { return C.SendsActive ? nullptr : C.ZRPMixLeft(); }
    float* MixRight() { return C.SendsActive ? nullptr : C.ZRPMixRight(); }
};

float TPAMSynth::ExtraEnv(int32_t N) const
{
    // An envelope that is off, has no shape or lies outside its key range gives its "off" value.
    if (N < zrp::kVoiceEnvCount && N < Roles.VoiceEnvShown() && VoiceEnvOut[size_t(N)] != kExtraEnvUnused)
        return VoiceEnvOut[size_t(N)];
    return ExtraEnvOff[size_t(N)];
}

// Reads the source for the voice held in CurrentInput, so that must be set for the right voice
// before any tracking term is evaluated.
float TPAMSynth::SourceValue(int32_t Source) const
{
    return const_cast<zrp::Sources&>(ModSources).Value(Source, CurrentInput);
}

void TPAMSynth::VoiceGlobalSpeed(TDSPPAMVoice3& V)
{
    CurrentInput = Input(V);
    // The result is an offset around 0, not a factor: a GlobalSpeed of 1.5 with a modulation of
    // -0.2 gives 0.3. UpdateVoice adds it to the oscillator envelopes' own speed offsets.
    float speed = GlobalSpeed - 1.0f + ModValue(6257);
    if (GlobalSpeedTrkSrc > 0) speed += SourceValue(GlobalSpeedTrkSrc) * GlobalSpeedTrkAmt;
    EnvTimeOffset = speed;
}

// Control update of one voice for one millisecond. The modulation sources come first because the
// envelopes, oscillator targets and filter values below read them; the controller rows are noted
// last, before the tick count restarts.
void TPAMSynth::UpdateVoice(TDSPPAMVoice3& V)
{
    const int32_t S = Info->SamplesPerMs;
    // A TickCounter of -1 marks a voice that has not been updated yet. Its age is not advanced
    // then, so the first millisecond is computed at the age the voice started with.
    const bool first = V.TickCounter == -1;
    ++V.VoiceTickCount;
    if (!first) V.Age += S;
    VoiceGlobalSpeed(V);
    UpdateVoiceModSources(V, first, V.VoiceTickCount);
    CurrentModValues = State->ModAccumulator.data();
    CurrentInput = Input(V);
    const bool released = V.State == kVoiceReleased;
    const bool hold2 = released && V.HoldMark;
    // The first oscillator's ModSourceCount serves as the oscillator count for the whole card; the
    // cap keeps the fixed arrays in range.
    const int32_t count = std::min(OscSettings[0].ModSourceCount, kOscCount);
    for (int32_t i = 0; i < count; ++i) {
        TPAMOscSettings& s = OscSettings[size_t(i)];
        TDSPPAMOsc& o = V.Oscs[size_t(i)];
        o.DropPendingPitch(); // one an oscillator that did not render left
        // The start delay runs on a clock that modulation can speed up or slow down: with 48
        // frames per ms and Mod(22) at 0.5 it gains 72 a tick. Until it reaches Delay the
        // oscillator's envelopes do not move.
        o.ElapsedSinceStart += (1.0f + s.Mod(22)) * float(S);
        if (float(s.Delay) > o.ElapsedSinceStart || !o.KeyWindow) continue;
        for (int32_t e = 0; e < kOscEnvCount; ++e) {
            TMPEnvState& st = o.EnvStates[size_t(e)];
            TMPEnvelopeData* data = st.Envelope;
            const bool a = OscEnvOn[size_t(i)][size_t(e)] && data;
            const bool r = a && data->InKeyRange(V.SoundingKey, int16_t(V.NoteInfo.MidiVelocity));
            // An envelope outside its key range is still computed when it has MaintainState, so
            // its position keeps moving, but its output is replaced by the neutral value further
            // down. Without MaintainState it is not advanced at all.
            if (!a || !st.Active || !(r || data->MaintainState)) {
                st.Output = NeutralOne(e) ? 1.0f : 0.0f;
                continue;
            }
            float speed = s.ESpeed - 1.0f + s.Mod(39) + EnvTimeOffset + s.Mod(EnvSpeedOffset(e));
            if (OscEnvSpdSrc[size_t(i)][size_t(e)] > 0)
                speed += SourceValue(OscEnvSpdSrc[size_t(i)][size_t(e)]) * OscEnvSpdAmt[size_t(i)][size_t(e)];
            // While a released voice is marked as held, these envelopes run at a quarter of their
            // rate. Speed is an offset from 1, so it is converted to a rate and back: 0 becomes
            // -0.75. The clamp stops a negative rate from being scaled.
            if ((e == 0 || e == 7 || e == 14) && hold2) speed = std::max(speed + 1.0f, 0.0f) * 0.25f - 1.0f;
            st.TimeModulation = speed;
            data->ComputeValue(st);
            if (!r) {
                st.Output = NeutralOne(e) ? 1.0f : 0.0f;
                continue;
            }
            float amount = s.Mod(EnvAmpOffset(e));
            if (OscEnvAmpSrc[size_t(i)][size_t(e)] > 0)
                amount += SourceValue(OscEnvAmpSrc[size_t(i)][size_t(e)]) * OscEnvAmpAmt[size_t(i)][size_t(e)];
            // Modulation scales the envelope relative to its set amount: level 0.5, amount 0.8 and
            // a modulation of 0.25 give 0.5 * 0.8 * 1.25 = 0.5.
            st.Output = st.Level * OscEnvAmp[size_t(i)][size_t(e)] * (amount + 1.0f);
        }
        // These four values belong to the voice but are kept in the card's oscillator settings, so
        // the next voice's update overwrites them. The voice has to be rendered before another one
        // is updated.
        s.VoiceLevel = ExtraEnv(kXModIn);
        s.FMAmpVoice = ExtraEnv(kXFM) + ModValue(6266);
        s.RMAmpVoice = ExtraEnv(kXRM) + ModValue(6272);
        s.SyncAmpVoice = ExtraEnv(kXSynch) + ModValue(6280);
        // The plain envelope output is kept because it is replaced by the finished amplitude two
        // lines below. RetakeControllers needs the plain value to compute the amplitude again
        // without applying the other factors twice.
        Takes.AmpEnv[size_t(i)] = o.EnvStates[0].Output;
        OscTargets(V, i, o.EnvStates[0].Output);
        o.EnvStates[0].Output = V.AmpTarget[size_t(i)];
    }
    V.GlidePitch = float(V.SoundingKey);
    if (released) V.ReleaseAge += S;
    UpdateFilterPair(V, 0);
    UpdateFilterPair(V, 1);
    // Has to come before VoiceTickCount is reset, since the count is how it tells whether the
    // matrix ran at this update.
    if (KeptControllerCount() > 0) NoteControllerRows(V);
    V.TickCounter = 0;
    if (V.VoiceTickCount >= ModulationDivider) V.VoiceTickCount = 0;
}

// Turns the current sources, envelopes and controllers into the oscillator's amplitude target, pan
// gains and pitch. It writes them straight into the voice and the oscillator, so
// RetakeControllers, which calls it again inside the millisecond, saves and restores those values
// around the call.
void TPAMSynth::OscTargets(TDSPPAMVoice3& V, int32_t I, float Env0)
{
    TPAMOscSettings& s = OscSettings[size_t(I)];
    TDSPPAMOsc& o = V.Oscs[size_t(I)];
    const float* lfo = ModSources.Values.Lfo.data();
    const float* depth = ChannelValues + cards::kFirstModDepth;
    // The envelopes bend the pitch by their distance from the sustain level, so a note that has
    // settled there is in tune. With output 0.9, sustain 0.5 and velocity 0.8 the distance is 0.5.
    const float e1 = V.Envelope1.OutputValue - V.Envelope1.EffectiveSustain * V.Envelope1.Velocity;
    const float e2 = V.Envelope2.OutputValue - V.Envelope2.EffectiveSustain * V.Envelope2.Velocity;
    const float bend = PitchBendSemitones * PitchBend2Pitch;
    const bool released = V.State == kVoiceReleased;
    const float key = float(V.SoundingKey);
    // Pan and amplitude with their tracking sources.
    float g = s.Pan + s.Mod(1) + ModValue(1) + o.EnvStates[6].Output + ExtraEnv(kXPan);
    // The six tracking slots go in pairs: 0 and 1 scale the amplitude, 2 and 3 move the pan, 4 and
    // 5 move the pitch.
    for (int32_t t = 2; t < 4; ++t)
        if (s.TrackSrc[size_t(t)] > 0) g += SourceValue(s.TrackSrc[size_t(t)]) * s.TrackAmt[size_t(t)];
    if (PanTrackSrc > 0) g += SourceValue(PanTrackSrc) * PanTrackAmt;
    g = std::clamp(g, 0.0f, 1.0f);
    float amp = (s.Volume + s.AMPLFO[0] * lfo[0] + s.AMPLFO[1] * lfo[1] + s.AMPLFO[2] * lfo[2]) *
                (s.Mod(0) + ModValue(10) + VModX[size_t(I)]);
    // Amplitude tracking multiplies, so a source at 0 changes nothing; a source of 0.5 with an
    // amount of -1 halves the level.
    for (int32_t t = 0; t < 2; ++t)
        if (s.TrackSrc[size_t(t)] > 0) amp *= SourceValue(s.TrackSrc[size_t(t)]) * s.TrackAmt[size_t(t)] + 1.0f;
    if (AmpTrackSrc > 0) amp *= SourceValue(AmpTrackSrc) * AmpTrackAmt + 1.0f;
    V.AmpTarget[size_t(I)] = ExtraEnv(kXAmp) * amp * Env0;
    // Linear pan: the centre (0.5) gives Out on both sides, hard left (0) gives twice Out on the
    // left and nothing on the right.
    V.PanGainL[size_t(I)] = (1.0f - g) * s.Out * 2.0f;
    V.PanGainR[size_t(I)] = g * s.Out * 2.0f;
    // Glide: a factor other than 1 stretches the glide time, so it still ends on the key.
    const float k = (1.0f + ModValue(15) + ModValue(6263)) * GlidePitchAmt;
    const float glide = zrp::Ramp(V.GlideFromKey, key, V.Age, int32_t(s.GlideTime * k));
    // Pitch ramp at the note's start, in frames. From -12 to 0 over 480 frames, with the inverse
    // at 1/480, age 120 gives -9. A time of 0 takes the end value at once and leaves the inverse
    // unused.
    float p = float(V.Age) >= s.PATTTIME ? float(s.PATTEND)
                                         : s.PATTSTART + float(V.Age) * s.PATTTIMEInv * (s.PATTEND - s.PATTSTART);
    // The release ramp starts from 0 and is added to the start ramp, so the pitch does not jump at
    // the moment of release.
    if (released)
        p += float(V.ReleaseAge) >= s.PRELTIME ? float(s.PRELEND) : float(V.ReleaseAge) * s.PRELTIMEInv * s.PRELEND;
    const float note = glide + s.Mod(3) + ModValue(PitchModIndex) + ExtraEnv(kXPitch) + ControllerState.Raw[70];
    // Glide, note offsets and the two ramps go through the tune. Bend, envelopes, LFOs and pitch
    // tracking are added afterwards and so are not changed by it.
    TDSPDiatonicTune1& tune = V.Tunes[size_t(I)];
    tune.InputValue = note + p;
    tune.Process();
    const float q = (s.PITCHLFO[0] + depth[0]) * lfo[0] + (s.PITCHLFO[1] + depth[1]) * lfo[1] + s.PITCHLFO[2] * lfo[2];
    float pitch = tune.OutputValue + bend + e1 * s.PITCHENV[0] + e2 * s.PITCHENV[1];
    // Key scaling pivots on note 60, which lands on RootKey whatever the scale: with ScaleTune
    // 0.5, no modulation and RootKey 60, pitch 72 becomes 66.
    pitch = (1.0f + s.Mod(19)) * s.ScaleTune * (pitch - 60.0f) + s.RootKey;
    pitch += o.EnvStates[1].Output;
    for (int32_t t = 4; t < 6; ++t)
        if (s.TrackSrc[size_t(t)] > 0) pitch += SourceValue(s.TrackSrc[size_t(t)]) * s.TrackAmt[size_t(t)];
    if (PitchTrackSrc > 0) pitch += SourceValue(PitchTrackSrc) * PitchTrackAmt;
    // With method 1 the LFO sum is in pitch units, so its depth is the same interval at any key.
    // Otherwise it is a shift in Hz: a sum of 0.5 moves the frequency by 82 Hz on low and high
    // notes alike.
    if (State->PitchMethod == 1) {
        o.SetPitch(pitch + q);
    } else {
        o.SetPitch(pitch);
        o.SetFrequency(o.GetFrequency() + q * kHzPerLfoUnit);
    }
}

// Opens the take list for this voice's millisecond and records what the MIDI-reading matrix rows
// gave at the update. RetakeControllers measures later controller changes against these values.
void TPAMSynth::NoteControllerRows(const TDSPPAMVoice3& V)
{
    Takes.Count = 0;
    Takes.Moved = 0;
    const zrp::MatrixState& m = State->Matrices[1];
    // The matrix ran at this update (the count restarts after it).
    Takes.MatrixRan = Roles.HasGroup(zrp::Group::Matrix2) && m.IsActive && V.VoiceTickCount >= ModulationDivider;
    if (!Takes.MatrixRan) return;
    const int32_t rows = std::min(int32_t(m.Active.size()), TControllerTakes::kRows);
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t src = m.Active[size_t(i)].Source;
        if (zrp::Sources::ReadsMidi(src)) Takes.RowValue[size_t(i)] = ModSources.Value(src, CurrentInput);
    }
}

// Records one controller change inside the millisecond: the amplitude, pan, pitch and filter
// values it leads to and the frame where they start. Nothing is rendered here, and the voice's own
// values are put back before it returns.
void TPAMSynth::RetakeControllers(TDSPPAMVoice3& V, const zrp::TickView& View)
{
    const int32_t at = Takes.NextAt;
    // When the list is full, further changes in this millisecond are not recorded and the last
    // recorded one holds to its end.
    if (Takes.Count == TControllerTakes::kMax) return;
    // The matrix's controller rows move their destinations by what they read now.
    if (Takes.MatrixRan) {
        std::vector<float>& acc = State->ModAccumulator;
        const zrp::MatrixState& m = State->Matrices[1];
        const int32_t rows = std::min(int32_t(m.Active.size()), TControllerTakes::kRows);
        for (int32_t i = 0; i < rows; ++i) {
            const zrp::ModRow& r = m.Active[size_t(i)];
            if (!zrp::Sources::ReadsMidi(r.Source)) continue;
            const float v = ModSources.Value(r.Source, CurrentInput);
            const float was = Takes.RowValue[size_t(i)];
            Takes.RowValue[size_t(i)] = v;
            const int32_t p = Roles.DestParam(2, r.Dest);
            if (v == was || p < 0 || size_t(p) >= acc.size()) continue;
            int32_t k = 0;
            // Rows that share a destination share one entry, so MovedFrom keeps the value from
            // before the first change and going back undoes them together.
            while (k < Takes.Moved && Takes.MovedIndex[size_t(k)] != p)
                ++k;
            if (k == Takes.Moved) {
                if (k == TControllerTakes::kRows) continue;
                Takes.MovedIndex[size_t(k)] = p;
                Takes.MovedFrom[size_t(k)] = acc[size_t(p)];
                ++Takes.Moved;
            }
            // Just the difference is added, which leaves the other rows' share of the sum alone: a
            // source going from 0.25 to 0.75 with an amount of 0.4 adds 0.2.
            acc[size_t(p)] += (v - was) * r.Amount;
            Takes.MovedTo[size_t(k)] = acc[size_t(p)];
        }
    }
    // The voice as its update saw it.
    const uint8_t state = V.State;
    const int32_t releaseAge = V.ReleaseAge;
    const float e1 = V.Envelope1.OutputValue, e2 = V.Envelope2.OutputValue;
    V.State = View.State;
    V.ReleaseAge = View.ReleaseAge;
    V.Envelope1.OutputValue = View.Env1;
    V.Envelope2.OutputValue = View.Env2;
    const int32_t c = Takes.Count;
    const int32_t count = std::min(OscSettings[0].ModSourceCount, kOscCount);
    for (int32_t i = 0; i < count; ++i) {
        TDSPPAMOsc& o = V.Oscs[size_t(i)];
        // The same test as in UpdateVoice, so an oscillator skipped there, whose AmpEnv was not
        // set in this millisecond, is skipped here too.
        if (float(OscSettings[size_t(i)].Delay) > o.ElapsedSinceStart || !o.KeyWindow) continue;
        const size_t n = size_t(i);
        const float amp = V.AmpTarget[n], panL = V.PanGainL[n], panR = V.PanGainR[n];
        const TDSPPAMOsc::PitchState before = o.PitchNow();
        OscTargets(V, i, Takes.AmpEnv[n]);
        Takes.Amp[size_t(c)][n] = V.AmpTarget[n];
        Takes.PanL[size_t(c)][n] = V.PanGainL[n];
        Takes.PanR[size_t(c)][n] = V.PanGainR[n];
        // The update's targets must stay in the voice, because the render first ramps towards them
        // from frame 0 and turns to the taken ones at their frames.
        V.AmpTarget[n] = amp;
        V.PanGainL[n] = panL;
        V.PanGainR[n] = panR;
        const TDSPPAMOsc::PitchState after = o.PitchNow();
        // The pitch is handled likewise: the new state is captured, the old one put back, and the
        // new one handed to the oscillator with its frame.
        o.SetPitchState(before);
        o.TakePitchAt(at, after);
    }
    // Each take has four filter slots: pair 0 fills slots 0 and 1, pair 1 fills 2 and 3. An
    // FilterOn of false means the two slots were not written and must not be read.
    for (int32_t f = 0; f < 2; ++f)
        Takes.FilterOn[size_t(c)][size_t(f)] = FilterPairValues(V, f, &Takes.Filters[size_t(c)][size_t(2 * f)]);
    V.State = state;
    V.ReleaseAge = releaseAge;
    V.Envelope1.OutputValue = e1;
    V.Envelope2.OutputValue = e2;
    Takes.At[size_t(c)] = at;
    ++Takes.Count;
}

// Switches the changed destinations between their values from before the takes and the last taken
// ones; the rest of the accumulator is not touched.
void TPAMSynth::MoveTakenModulation(bool Taken)
{
    std::vector<float>& acc = State->ModAccumulator;
    for (int32_t k = 0; k < Takes.Moved; ++k)
        acc[size_t(Takes.MovedIndex[size_t(k)])] = Taken ? Takes.MovedTo[size_t(k)] : Takes.MovedFrom[size_t(k)];
}

// Filters the millisecond in stretches. With 48 frames and takes at 12 and 30 it runs 0 to 12 on
// the update's values, 12 to 30 on the first take's and 30 to 48 on the second's; without takes it
// is one run.
void TPAMSynth::RunTakenFilters(TDSPPAMVoice3& V)
{
    const int32_t S = Info->SamplesPerMs;
    float* l = WorkL.data();
    float* r = WorkR.data();
    int32_t from = 0;
    for (int32_t k = 0; k < Takes.Count; ++k) {
        const int32_t at = Takes.At[size_t(k)];
        if (at > from) ProcessVoiceFilterRun(V, l + from, r + from, at - from);
        from = std::max(from, at);
        const auto& values = Takes.Filters[size_t(k)];
        if (Takes.FilterOn[size_t(k)][0]) {
            SetFilterValues(V.Filter1, values[0]);
            SetFilterValues(V.Filter2, values[1]);
        }
        if (Takes.FilterOn[size_t(k)][1]) {
            SetFilterValues(V.Filter3, values[2]);
            SetFilterValues(V.Filter4, values[3]);
        }
    }
    ProcessVoiceFilterRun(V, l + from, r + from, S - from);
    // The take list belongs to the card, not to the voice. It is emptied here because
    // NoteControllerRows resets it only in blocks with kept controllers, and leftovers would be
    // applied to the next voice.
    Takes.Count = 0;
    Takes.Moved = 0;
}

void TPAMSynth::UpdateFilterPair(TDSPPAMVoice3& V, int32_t Filter)
{
    std::array<zrp::FilterValues, 2> values;
    if (!FilterPairValues(V, Filter, values.data())) return;
    SetFilterValues(Filter == 0 ? V.Filter1 : V.Filter3, values[0]);
    SetFilterValues(Filter == 0 ? V.Filter2 : V.Filter4, values[1]);
}

// Computes the values of a filter pair without touching the filters, so that RetakeControllers can
// store them for later. Out needs room for two; when the pair is off it is left unwritten.
bool TPAMSynth::FilterPairValues(const TDSPPAMVoice3& V, int32_t Filter, zrp::FilterValues* Out)
{
    const zrp::FilterSettings& f = State->Filters[size_t(Filter)];
    if (!f.On) return false;
    const int32_t base = Filter == 0 ? zrp::kRoleFilter1 : zrp::kRoleFilter2;
    const float e1 = V.Envelope1.OutputValue, e2 = V.Envelope2.OutputValue;
    const float* lfo = ModSources.Values.Lfo.data();
    const float cutoffEnv = ExtraEnv(kXCutoff);
    auto side = [&](bool Right) {
        const zrp::FilterSide& s = Right ? f.Right : f.Left;
        const int32_t c0 = base + (Right ? zrp::kFltCutoffR : zrp::kFltCutoffL);
        const int32_t m0 = base + (Right ? zrp::kFltModR : zrp::kFltModL);
        auto mod = [&](int32_t Role) { return ModValue(Roles.ParamOf(Role)); };
        auto k = [&](int32_t N) { return (1.0f + mod(m0 + N)) * s.CutoffMods[size_t(N)]; };
        const float lfos = k(2) * lfo[0] + k(3) * lfo[1] + k(4) * lfo[2];
        const float envs = k(0) * e1 + k(1) * e2;
        // Below mode 2 the envelopes scale the cutoff, otherwise they add to it: with a cutoff of
        // 1000 and an envelope sum of 0.5 the results are 1500 and 5000, before the LFOs.
        const float c = f.ModeBelow2 ? s.Cutoff * (envs + 1.0f) + lfos : envs * 8000.0f + s.Cutoff + lfos;
        return zrp::FilterValues{(mod(c0) + cutoffEnv) * 800.0f + c, s.Q + mod(c0 + 1), s.Bandwidth + mod(c0 + 2)};
    };
    Out[0] = side(false);
    Out[1] = f.Separate ? side(true) : Out[0];
    return true;
}

// Renders the voice's oscillators one after another, each into its own block, and mixes them into
// L and R with ramps for amplitude and pan. The blocks keep the scaled output, which serves as
// modulation source in the next millisecond.
void TPAMSynth::RenderVoiceOscillators(TDSPPAMVoice3& V, float* L, float* R, int32_t S)
{
    // The oscillators' tracking terms read this voice's sources.
    CurrentInput = Input(V);
    const int32_t count = std::min(OscSettings[0].ModSourceCount, kOscCount);
    std::array<const float*, kOscCount> sources{};
    for (int32_t i = 0; i < count; ++i) {
        TDSPPAMOsc& o = V.Oscs[size_t(i)];
        if (o.OutputCopy.size() >= size_t(S) && o.OutputBlock) {
            // Copied before any oscillator renders, because they overwrite their blocks in place.
            // Modulators are thus heard one millisecond late, and the result does not depend on
            // the oscillators' order, even when two modulate each other.
            std::copy_n(o.OutputBlock, S, o.OutputCopy.data());
            sources[size_t(i)] = o.OutputCopy.data();
        }
    }
    const bool sends = SendsActive;
    float* dryL = sends ? SendBuffers[2].data() : nullptr;
    float* dryR = sends ? SendBuffers[3].data() : nullptr;
    bool first = true;
    for (int32_t i = 0; i < count; ++i) {
        TPAMOscSettings& s = OscSettings[size_t(i)];
        TDSPPAMOsc& o = V.Oscs[size_t(i)];
        float* out = o.OutputBlock;
        if (!out) continue;
        if (!s.Enabled || float(s.Delay) > o.ElapsedSinceStart || !o.KeyWindow) {
            // A silent oscillator's block still has to be cleared, or its old samples would go on
            // modulating the others.
            std::fill_n(out, S, 0.0f);
            continue;
        }
        std::copy(sources.begin(), sources.end(), s.SourceBlocks.begin());
        o.ProcessInPlace(out);
        float a = 0, pL = 0, pR = 0;
        // MixMemory holds where the last ramps ended: 0 and 1 for the pan gains, 2 for the
        // amplitude. Starting from there avoids steps between milliseconds.
        float da = o.SmoothValue(o.MixMemory[2], a, V.AmpTarget[size_t(i)]);
        float dpL = o.SmoothValue(o.MixMemory[0], pL, V.PanGainL[size_t(i)]);
        float dpR = o.SmoothValue(o.MixMemory[1], pR, V.PanGainR[size_t(i)]);
        // Stereo sources: the sampler voice's block or the audio input port.
        const float* stereo = nullptr;
        if (s.StereoMode == 1 && o.SamplerVoice) {
            stereo = o.SamplerVoice->WorkBuffer.data();
        } else if (s.StereoMode == 2) {
            const int32_t ports = int32_t(AudioInputs.size());
            // A port number out of range falls back to port 0. With no ports at all the source
            // stays null and the block is cleared below.
            const int32_t port = s.AudioInIndex < ports && s.AudioInIndex >= 0 ? int32_t(s.AudioInIndex) : 0;
            stereo = ports > 0 ? Inputs.Block(Inputs.Owner, port) : nullptr;
        }
        if (s.StereoMode != 0 && !stereo) {
            std::fill_n(out, S, 0.0f);
            continue;
        }
        // Looks at the ramps' present values, so the answer can differ between the stretches of
        // one millisecond and is asked for again at each.
        const auto panOff = [&] { return std::fabs(pL) <= kPanOff && std::fabs(pR) <= kPanOff; };
        // The ramps in locals while a loop runs, so that they stay in registers.
        const auto scaleOnly = [&](int32_t From, int32_t To) {
            float g = a;
            for (int32_t j = From; j < To; ++j, g += da)
                out[j] = (stereo ? stereo[2 * j] + stereo[2 * j + 1] : out[j]) * g;
            a = g;
        };
        const int32_t takes = Takes.Count;
        // Skips the mix without clearing first, so the next oscillator that does mix still writes
        // the work buffers instead of adding to old content.
        if (takes == 0 && panOff()) {
            scaleOnly(0, S);
            continue;
        }
        float fx = 1.0f, dry = 0.0f;
        if (sends) {
            fx = (o.EnvStates[9].Output + ExtraEnv(kXFXSend)) * s.FXLevel;
            dry = (o.EnvStates[10].Output + ExtraEnv(kXDrySend)) * s.DryLevel;
        }
        const auto mix = [&](int32_t From, int32_t To) {
            float g = a, gl = pL, gr = pR;
            const float dg = da, dgl = dpL, dgr = dpR;
            for (int32_t j = From; j < To; ++j) {
                float l, r;
                if (stereo) {
                    // The block gets the mono sum for use as a modulation source, while the mix
                    // keeps the two channels apart, each with its own pan gain.
                    out[j] = (stereo[2 * j] + stereo[2 * j + 1]) * g;
                    l = stereo[2 * j] * gl * g;
                    r = stereo[2 * j + 1] * gr * g;
                } else {
                    out[j] *= g;
                    l = out[j] * gl;
                    r = out[j] * gr;
                }
                // The work buffers are not cleared beforehand: the first oscillator to mix
                // overwrites them and later ones add.
                if (first) {
                    L[j] = l * fx;
                    R[j] = r * fx;
                    if (sends) {
                        dryL[j] = l * dry;
                        dryR[j] = r * dry;
                    }
                } else {
                    L[j] += l * fx;
                    R[j] += r * fx;
                    if (sends) {
                        dryL[j] += l * dry;
                        dryR[j] += r * dry;
                    }
                }
                g += dg;
                gl += dgl;
                gr += dgr;
            }
            a = g;
            pL = gl;
            pR = gr;
        };
        if (takes == 0) {
            mix(0, S);
            first = false;
            continue;
        }
        // Controllers inside the millisecond: from each one's frame the ramps head for what it
        // gave, over the rest of the millisecond. A stretch that mixes nothing still clears
        // what the first oscillator to mix would have written.
        for (int32_t k = 0, from = 0; k <= takes; ++k) {
            const int32_t to = k < takes ? Takes.At[size_t(k)] : S;
            // Stretch 0 keeps the ramps set up above; stretch k heads for take k - 1. With 48
            // frames and a take at 12, the new ramps have 36 frames to reach their values.
            if (k > 0) {
                const auto& t = Takes;
                da = Reramp(o, o.MixMemory[2], a, t.Amp[size_t(k - 1)][size_t(i)], S - from);
                dpL = Reramp(o, o.MixMemory[0], pL, t.PanL[size_t(k - 1)][size_t(i)], S - from);
                dpR = Reramp(o, o.MixMemory[1], pR, t.PanR[size_t(k - 1)][size_t(i)], S - from);
            }
            if (!panOff()) {
                mix(from, to);
            } else {
                scaleOnly(from, to);
                if (first) ClearWork(L, R, dryL, dryR, from, to);
            }
            from = std::max(from, to);
        }
        first = false;
    }
    // No oscillator wrote the work buffers, so they still hold another voice's or an earlier
    // millisecond's samples.
    if (first) ClearWork(L, R, dryL, dryR, 0, S);
}

// With the FX/dry sends both envelopes always shape the voice, and its dry part goes to the
// dry mix, which joins the output after the FX rack.
void TPAMSynth::WriteVoiceSends(TDSPPAMVoice3& V, int32_t Offset)
{
    const int32_t S = Info->SamplesPerMs;
    // The curves are applied in place, so this must happen once per rendered envelope block.
    if (Env1CurveTable) ApplyCurveTable(Env1Block.data(), Env1CurveTable, S);
    if (Env2CurveTable) ApplyCurveTable(Env2Block.data(), Env2CurveTable, S);
    const float* gate = VoiceLevelBlock(V, S);
    const float a1 = State->Envs[0].Amount, a2 = State->Envs[1].Amount;
    float* mixL = ZRPMixLeft() + Offset;
    float* mixR = ZRPMixRight() + Offset;
    float* dryL = SendBuffers[0].data() + Offset;
    float* dryR = SendBuffers[1].data() + Offset;
    const float* workDryL = SendBuffers[2].data();
    const float* workDryR = SendBuffers[3].data();
    for (int32_t k = 0; k < S; ++k) {
        // Amount fades an envelope's effect between none and full: at 0 the factor is 1, at 1 it
        // is the envelope itself, and an envelope of 0.4 at 0.5 gives 0.7. The wet and dry parts
        // share the resulting gain.
        const float g =
            (1.0f - (1.0f - Env1Block[size_t(k)]) * a1) * (1.0f - (1.0f - Env2Block[size_t(k)]) * a2) * gate[k];
        mixL[k] += WorkL[size_t(k)] * g;
        mixR[k] += WorkR[size_t(k)] * g;
        dryL[k] += workDryL[k] * g;
        dryR[k] += workDryR[k] * g;
    }
}

void TPAMSynth::Process()
{
    ApplyPolyphony();
    if (!State) {
        ZeroOutputs();
        return;
    }
    const int32_t n = Frames();
    const int32_t S = std::max(Info->SamplesPerMs, 1);
    // Buffers shorter than the block turn the sends off for this block, since they cannot be
    // enlarged here.
    const bool sends = FXDryMixOn != 0 && SendBuffers[0].size() >= size_t(n);
    SendsActive = sends;
    if (sends) {
        std::fill_n(SendBuffers[0].data(), n, 0.0f);
        std::fill_n(SendBuffers[1].data(), n, 0.0f);
        // The voices add into the mix.
        std::fill_n(ZRPMixLeft(), n, 0.0f);
        std::fill_n(ZRPMixRight(), n, 0.0f);
    }
    const TVoiceEffectChain* chain = VoiceEffectChain.load(std::memory_order_acquire);
    // A version mismatch means the installed chain no longer fits the current settings, so it is
    // replaced before a voice uses it.
    if (!chain || chain->Version != VoiceChainVersion.load(std::memory_order_relaxed)) InstallVoiceChain();
    RunSequencePlayers();
    float* out = OutputBlock(0);
    std::fill(out, out + 2 * n, 0.0f);
    TPAMVoiceLoop<TDSPPAMVoice3> loop{*this, SoundingCount, OldestVoiceIndex};
    const bool sounded = zrp::RenderVoiceBlock(loop, S, n);
    EndKeptControllerValues();
    OutputSounding = sounded;
    // With sends the loop gets no mix pointers and voices keep the block's start, so their frame
    // offsets are not in the output.
    VoicesAtTheirFrame = !sends;
    ProcessFXRack();
    // The dry part joins after the FX rack so that the effects do not process it. It is skipped
    // when no voice sounded, as its buffers then hold just the zeros from above.
    if (sends && sounded) {
        bool heard = false;
        for (int32_t j = 0; j < n; ++j) {
            out[2 * j] += SendBuffers[0][size_t(j)];
            out[2 * j + 1] += SendBuffers[1][size_t(j)];
            if (std::fabs(out[2 * j]) > kSoundLevel || std::fabs(out[2 * j + 1]) > kSoundLevel) heard = true;
        }
        // The rack ran before the dry part was added, so a sound that is audible only through the
        // dry send has to mark the card as active here.
        if (heard) {
            OutputSounding = true;
            IdleBlocks = 0;
        }
    }
    ProcessOutputStage();
}

} // namespace pam

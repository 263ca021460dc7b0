// A voice's modulation at each control tick: LFOs, sequencers, envelopes, maps and pads into
// the sources, both matrices into the accumulator, and the accumulator onto the voice.
//
// The tick's helpers are declared inline: the update below is their one caller, and the tick
// inlines them here as it did when they lived in the header.

#include "cards/zrp/zrp_synth.h"

// Order matters here. LFOs, sequencers and envelopes fill ModSources.Values first, since maps,
// pads and matrices read from there. The envelopes' speed and amp factors come from the
// accumulator as the last matrix run left it, because the matrices run later in this call. Below
// ModulationDivider the call ends once the sources have moved on, and neither the matrices nor the
// voice are touched.
template <class Base>
void TRizudUdivZRPSynth<Base>::UpdateVoiceModSources(TDSPSynthVoice& V, bool FirstTick, uint8_t& VoiceTickCount)
{
    using namespace zrp;
    EngineState& s = *State;
    std::vector<float>& acc = s.ModAccumulator;
    SourceValues& out = ModSources.Values;
    const int32_t S = this->Info->SamplesPerMs;
    const std::array<bool, 3> heard = LfosHeard();
    for (size_t l = 0; l < 3; ++l) {
        // An LFO without a role group stands still: its clock is not moved and its output is 0.
        // That differs from the unheard case below, where the clock keeps running.
        if (!Roles.HasGroup(Group(int32_t(Group::Lfo1) + int32_t(l)))) {
            out.Lfo[l] = 0.0f;
            continue;
        }
        const auto& t = s.LfoTimes[l];
        const LfoTiming timing{int32_t(t[0]), int32_t(t[1]), int32_t(t[2]), int32_t(t[3]), s.LfoCycles[l]};
        if (heard[l]) {
            out.Lfo[l] = LfoTick(V.LFOElapsed[l], V.LFOCycles[l], timing, S, [&] {
                V.LFO[l].Process();
                return V.LFO[l].OutputValue;
            });
        } else {
            // Nobody reads it: the clock and the phase move on as above, so a depth turned
            // up later finds the LFO where it would have been.
            LfoTick(V.LFOElapsed[l], V.LFOCycles[l], timing, S, [&] {
                V.LFO[l].SkipSample();
                return 0.0f;
            });
            out.Lfo[l] = 0.0f;
        }
    }
    StepSequencers(V);
    StepOscEnvelopes(V);
    // Taken after the sequencers and oscillator envelopes have stepped, and then shared by the
    // envelopes, maps, pads and both matrices of this tick.
    VoiceInput in = Input(V);
    if (Roles.HasGroup(Group::ExtendedMod)) {
        for (int32_t i = 0; i < kModEnvCount; ++i)
            out.MEnv[size_t(i)] = i < s.ModEnvsToRun && i < V.MPCountA
                                      ? RunEnvelope(V.MPStatesA[size_t(i)], s.ModEnvs[size_t(i)],
                                                    kRoleModEnvs + kEnvRoles * i, in, 0.0f)
                                      : 0.0f;
        UpdateMaps(V, in);
        UpdatePads(in);
    }
    if (Roles.HasGroup(Group::VoiceEnvs))
        for (int32_t i = 0; i < kVoiceEnvCount; ++i)
            VoiceEnvOut[size_t(i)] = i < V.MPCountB
                                         ? RunEnvelope(V.MPStatesB[size_t(i)], s.VoiceEnvs[size_t(i)],
                                                       kRoleVoiceEnvs + kEnvRoles * i, in, VoiceEnvFallback)
                                         : VoiceEnvFallback;
    // New rows for matrix 1 must not wait for the divider, so the count is lifted to
    // ModulationDivider and the early return below is not taken. The count is a reference, so the
    // caller sees the lifted value too. Matrix 2 is rebuilt only when it is about to run.
    if (s.Matrices[0].Rebuild) {
        s.BuildMatrixRows(1);
        VoiceTickCount = ModulationDivider;
    }
    const int32_t pitchTo = this->SeqPitchDestination;
    // Entry 0 and anything past the accumulator's end mean that the sequencers' pitch goes
    // nowhere; the null pointer then skips both writes.
    float* seqPitch = pitchTo >= 1 && size_t(pitchTo) < acc.size() ? &acc[size_t(pitchTo)] : nullptr;
    if (seqPitch) *seqPitch = 0.0f;
    if (VoiceTickCount < ModulationDivider) return;
    if (Roles.HasGroup(Group::Matrix1))
        RunMatrix(s.Matrices[0], Roles, 1, acc, [&](int32_t n) { return ModSources.Matrix1Value(n, in); });
    if (Roles.HasGroup(Group::Matrix2)) {
        if (s.Matrices[1].Rebuild) s.BuildMatrixRows(2);
        RunMatrix(s.Matrices[1], Roles, 2, acc, [&](int32_t n) { return ModSources.Value(n, in); });
    }
    // Added after both matrices, so it comes on top of whatever they put into the same entry.
    if (seqPitch) *seqPitch += SequencerPitch();
    // A first tick is applied without asking, since a new note needs its scales set and its
    // envelopes recalculated.
    if (!FirstTick && ModulationSettled(V)) return;
    // The memo is written after this call and stores the HoldMark it was applied with, so a later
    // change of HoldMark forces another application with the other release scale.
    ApplyAccumulator(V, FirstTick);
    // Only an application that read no accumulator entry holds until the settings change.
    if (ApplyMemo* m = MemoOf(V))
        *m = {&V, SkipSettledModulation && !AccumulatorHeard() ? ApplyStamp : 0u, V.HoldMark};
}

// A snapshot of the settings ApplyAccumulator reads besides the accumulator and the voice. A
// setting newly read there must be added here as well, or settled voices would keep playing with
// its old value.
template <class Base>
auto TRizudUdivZRPSynth<Base>::CurrentApplyInputs() const -> ApplyInputs
{
    const zrp::EngineState& s = *State;
    // These values fill ApplyInputs by position, so their order has to follow the order of its
    // fields.
    return {s.Shaper.AmountL, s.Shaper.AmountR, s.OscXFade,       this->ControllerState.Raw[70],
            EnvTimeOffset,    EnvAttackFactor,  EnvReleaseFactor, s.Shaper.ChannelMode,
            s.LfoAmp,         s.LfoRateHz};
}

// Tells whether applying the accumulator again would leave the voice as it is. It needs unchanged
// settings, a memo written for this very voice under the current stamp, and no matrix row or
// sequencer pitch reaching an entry that ApplyAccumulator reads.
template <class Base>
bool TRizudUdivZRPSynth<Base>::ModulationSettled(const TDSPSynthVoice& V)
{
    if (!SkipSettledModulation) return false;
    // With ApplyInputsOncePerBlock the settings are compared for the first voice that asks, and
    // the others rely on that result while ApplyInputsSeen stays set. If controller 70 moves from
    // 0 to 0.1, the snapshots differ, a new stamp is taken, and memos with the old stamp no longer
    // match.
    if (!(ApplyInputsOncePerBlock && ApplyInputsSeen)) {
        const ApplyInputs now = CurrentApplyInputs();
        if (!(now == LastApplyInputs)) {
            LastApplyInputs = now;
            NewApplyStamp();
        }
        ApplyInputsSeen = true;
    }
    // A memo can belong to another voice, hence the pointer test. A held voice whose Hold2Applied
    // is still 0 has to go through ApplyAccumulator once more, as that is where the flag gets set.
    const ApplyMemo* m = MemoOf(V);
    if (!m || m->Voice != &V || m->Stamp != ApplyStamp || m->Hold != V.HoldMark || (V.HoldMark && !V.Hold2Applied))
        return false;
    return !AccumulatorHeard();
}

// Answers whether anything writes to an accumulator entry that ApplyAccumulator reads. The result
// is kept in AccHeard and worked out again only when AccHearingStale is set.
template <class Base>
bool TRizudUdivZRPSynth<Base>::AccumulatorHeard()
{
    using namespace zrp;
    const EngineState& s = *State;
    const bool m1 = Roles.HasGroup(Group::Matrix1), m2 = Roles.HasGroup(Group::Matrix2);
    // While a rebuild is pending the active rows may not match the settings, so the cautious
    // answer is true. The stale mark makes the first call after the rebuild compute the answer
    // afresh.
    if (s.Matrices[0].Rebuild || (m2 && s.Matrices[1].Rebuild)) {
        AccHearingStale = true;
        return true;
    }
    if (!AccHearingStale) return AccHeard;
    AccHearingStale = false;
    // The roles listed below must match those ApplyAccumulator reads: 2 for the shaper, 1 for the
    // crossfade, 6 for the LFOs, 10 for the two envelopes and 3 for speeds and delay, 22 in all.
    // The helper drops entries past 24 without a sign, so more than two further roles need a
    // larger array.
    std::array<int32_t, 24> read{};
    size_t n = 0;
    auto role = [&](int32_t R) {
        if (n < read.size()) read[n++] = Roles.ParamOf(R);
    };
    role(kRoleShaper + 1);
    role(kRoleShaper + 4);
    role(kRoleOscXFade);
    for (int32_t l = 0; l < 3; ++l) {
        role(kRoleLfo1 + 4 * l);
        role(kRoleLfo1 + 4 * l + 2);
    }
    for (int32_t b : {kRoleEnv1, kRoleEnv2})
        for (int32_t o : {kEnvScaleTo, kEnvAttack, kEnvDecay, kEnvSustain, kEnvRelease})
            role(b + o);
    role(kRoleEnv1Speed);
    role(kRoleEnv2Speed);
    role(kRoleEnv2Delay);
    // Negative parameters are turned away first, so a destination without a parameter cannot match
    // a role that has none either.
    auto reads = [&](int32_t P) {
        return P >= 0 && std::find(read.begin(), read.begin() + n, P) != read.begin() + n;
    };
    // The sequencers' pitch is written into the accumulator outside the matrices, so its
    // destination counts as a writer just like a row.
    bool heard = reads(this->SeqPitchDestination);
    for (int32_t m = 1; m <= 2; ++m)
        if (m == 1 ? m1 : m2)
            for (const ModRow& r : s.Matrices[size_t(m - 1)].Active)
                heard = heard || reads(Roles.DestParam(m, r.Dest));
    AccHeard = heard;
    return heard;
}

// Each sequencer owns four output slots in the order level, gate, pitch, envelope, so pitch is
// slot 2 of each block: 2 and 6 for the two gate sequencers, 4 * q + 2 for the 64-step ones. The
// count is also held to kSeq64MaxSequencers, the number of blocks StepSequencers fills.
template <class Base>
float TRizudUdivZRPSynth<Base>::SequencerPitch() const
{
    const zrp::SourceValues& out = ModSources.Values;
    float pitch = out.Seq[2] * this->Seq1ToPitch + out.Seq[6] * this->Seq2ToPitch;
    for (int32_t q = 0; q < this->SequencerCount && q < synth::kSeq64MaxSequencers; ++q)
        pitch += out.Seq64[size_t(4 * q + 2)] * this->PitchAmount[size_t(q)];
    return pitch;
}

// Computes one filter pair from the tick's envelopes, LFOs and accumulator: Filter 0 sets Filter1
// and Filter2, any other index that State->Filters holds sets Filter3 and Filter4. It must follow
// UpdateVoiceModSources for the same voice, since the LFO values and the factors are shared by the
// engine and belong to the voice updated last.
template <class Base>
void TRizudUdivZRPSynth<Base>::UpdateVoiceFilter(TDSPSynthVoice& V, int32_t Filter, uint8_t VoiceTickCount)
{
    const zrp::FilterSettings& f = State->Filters[size_t(Filter)];
    if (!f.On || VoiceTickCount < ModulationDivider) return;
    zrp::FilterInputs in;
    in.E1 = V.Envelope1.OutputValue;
    in.E2 = V.Envelope2.OutputValue;
    // The envelopes render plain levels here, so their full level is 1.
    in.P1 = 1.0f;
    in.P2 = 1.0f;
    in.Lfo = ModSources.Values.Lfo;
    // Only the first pair takes the two depth channels; for the other one W1 and W2 stay as
    // FilterInputs sets them up.
    if (Filter == 0) {
        in.W1 = this->ChannelValues[cards::kFirstModDepth];
        in.W2 = this->ChannelValues[cards::kFirstModDepth + 1];
    }
    const auto values = zrp::FilterPairValues(f, in, Filter == 0 ? zrp::kRoleFilter1 : zrp::kRoleFilter2,
                                              [this](int32_t Role) { return ModFactor(Role); });
    SetFilterValues(Filter == 0 ? V.Filter1 : V.Filter3, values[0]);
    SetFilterValues(Filter == 0 ? V.Filter2 : V.Filter4, values[1]);
}

// Steps both gate sequencers and the 64-step ones, and copies their outputs into the source slots,
// four for each sequencer.
template <class Base>
void TRizudUdivZRPSynth<Base>::StepSequencers(TDSPSynthVoice& V)
{
    zrp::SourceValues& out = ModSources.Values;
    auto take = [](synth::ShapingSequencer& Q, float* To) {
        Q.Process();
        To[0] = Q.LevelOut;
        To[1] = Q.GateOut;
        To[2] = Q.PitchOut;
        To[3] = Q.EnvOut;
    };
    auto idle = [](float* To) {
        To[0] = 0.0f;
        // A sequencer that is not running rests with its gate at 1, not 0.
        To[1] = 1.0f;
        To[2] = 0.0f;
        To[3] = 0.0f;
    };
    // Without a sequencer on, the gain stage writes its own gate block or none.
    const bool unread = this->VoiceGainRoutine == &Layer::GainEmpty || this->VoiceGainRoutine == &Layer::GainNone;
    if (this->ArpLayerEnabled) {
        // Set before Process runs, so that this step already knows whether its gate block will be
        // read.
        V.GateSeq1.BlockUnread = V.GateSeq2.BlockUnread = unread;
        take(V.GateSeq1, out.Seq.data());
        take(V.GateSeq2, out.Seq.data() + 4);
    } else {
        idle(out.Seq.data());
        idle(out.Seq.data() + 4);
    }
    for (int32_t q = 0; q < synth::kSeq64MaxSequencers; ++q) {
        TDSPSequencer64& seq = V.Seq64[size_t(q)];
        if (q >= this->SequencerCount) {
            idle(out.Seq64.data() + 4 * q);
        } else if (unread && Settled(seq)) {
            // Off long enough that a step would only count the idle and rewrite a block
            // nobody reads with the state it already holds; the outputs stay as they are.
            ++seq.IdleCount;
            // The temporary array lives until the end of the full statement, so its data pointer
            // stays valid for the copy.
            std::copy_n(std::array{seq.LevelOut, seq.GateOut, seq.PitchOut, seq.EnvOut}.data(), 4,
                        out.Seq64.data() + 4 * q);
        } else {
            take(seq, out.Seq64.data() + 4 * q);
        }
    }
}

// True when a 64-step sequencer is off, has idled for at least 10 steps, and its gate and level
// have come to rest at the exact values a further step would write. Since the skipping branch
// keeps counting IdleCount, the idle condition stays met.
template <class Base>
bool TRizudUdivZRPSynth<Base>::Settled(const TDSPSequencer64& Q)
{
    return Q.Power == 0 && Q.IdleCount >= 10 && Q.GatePrev == Q.GateOnLevel && Q.GateTarget == Q.GateOnLevel &&
           Q.LevelPrev == 0.0f && Q.GateOut == Q.GateOnLevel;
}

template <class Base>
void TRizudUdivZRPSynth<Base>::StepOscEnvelopes(TDSPSynthVoice& V)
{
    StepOscEnvelopesBy(V, [](TDSPADHADSR&) {});
}

template <class Base>
void TRizudUdivZRPSynth<Base>::StepReleasedOscEnvelopes(TDSPSynthVoice& V, int32_t Frames)
{
    // A release step moves a whole millisecond, up to the release's end.
    StepOscEnvelopesBy(V, [Frames](TDSPADHADSR& E) { E.Position = std::min(E.Position, Frames); });
}

// Steps the envelopes that both the card and the voice have, and leaves shaped, scaled levels in
// OscEnvOut. The hook runs right after each step, which lets the release variant cap Position;
// with Frames 32, a step that lands on 44 is set back to 32.
template <class Base>
template <class After>
void TRizudUdivZRPSynth<Base>::StepOscEnvelopesBy(TDSPSynthVoice& V, After&& Stepped)
{
    const int32_t n = std::min(Roles.OscEnvCount(), int32_t(V.ExtraEnvelopes.size()));
    for (int32_t i = 0; i < n; ++i) {
        TDSPADHADSR& e = *V.ExtraEnvelopes[size_t(i)];
        // Has to come before Process, so that the step works with the present release length of
        // envelope 1.
        e.SetLinkedRelease(float(V.Envelope1.ReleaseLength));
        e.Process();
        Stepped(e);
        // The curve shapes a copy, so the envelope's own level is not bent again on the next step.
        float level = e.Level;
        OscEnvCurves[size_t(i)](level);
        OscEnvOut[size_t(i)] = level * State->OscEnvs[size_t(i)].Amp;
    }
}

// Advances one drawn envelope and returns its scaled level. A disabled envelope, a missing shape
// or a note outside the key and velocity range gives Fallback, and the play state does not move.
template <class Base>
float TRizudUdivZRPSynth<Base>::RunEnvelope(TMPEnvState& St, const zrp::ModEnvState& E, int32_t PowerRole,
                                           const zrp::VoiceInput& In, float Fallback)
{
    TMPEnvelopeData* shape = St.Envelope;
    if (!E.Enabled || !shape || !shape->InKeyRange(In.Key, In.Velocity)) return Fallback;
    // ModFactor is 1 plus the accumulator entry, so taking 1 off leaves the plain offset. A factor
    // of 1.25 with a tracking source at 0.5 and amount 0.4 gives 0.25 + 0.2 = 0.45, to which
    // EnvTimeOffset is added.
    float speed = ModFactor(PowerRole + zrp::kMEnvSpeed) - 1.0f;
    if (E.TrackSpeedSource > 0) speed += ModSources.Value(E.TrackSpeedSource, In) * E.TrackSpeedAmount;
    St.TimeModulation = speed + EnvTimeOffset;
    shape->ComputeValue(St);
    float amp = ModFactor(PowerRole + zrp::kMEnvAmp) - 1.0f;
    if (E.TrackAmpSource > 0) amp += ModSources.Value(E.TrackAmpSource, In) * E.TrackAmpAmount;
    // With an accumulator entry of -0.5 and tracking of 0.25, amp is -0.25 and the level is scaled
    // by 0.75.
    return St.Level * E.Amp * (amp + 1.0f);
}

// Sends one source through each drawn map. A map reads 0 when no shapes are published, its source
// is 0 or less, or the note lies outside its range. The branches differ because a map is read by
// position, and bipolar sources must first be brought to 0..1.
template <class Base>
void TRizudUdivZRPSynth<Base>::UpdateMaps(const TDSPSynthVoice& V, const zrp::VoiceInput& In)
{
    using namespace zrp;
    const ProgramData* d = PointedShapes ? &PointedShapes->Shapes : nullptr;
    SourceValues& out = ModSources.Values;
    for (int32_t i = 0; i < kValueMapCount; ++i) {
        const int32_t s = State->MapSource[size_t(i)];
        const TSignedValueMap* map = d ? d->Map(i) : nullptr;
        if (!map || s <= 0 || !map->InKeyVelRange(In.Key, In.Velocity)) {
            out.Map[size_t(i)] = 0.0f;
            continue;
        }
        float x = 0.0f;
        if (s <= 23) {
            x = ModSources.Value(s, In);
            // Replaces the value just read with the key over 127, so key 64 gives about 0.504.
            if (s == 1 || s == 2) x = std::min(float(In.Key) / 127.0f, 1.0f);
            // These sources swing from -1 to 1 and are folded to 0..1; -0.5 becomes 0.25.
            if (s == 3 || s == 5 || s == 7 || (s >= 13 && s <= 16) || s == 23) x = (x + 1.0f) * 0.5f;
            // The note within the octave, spread over the whole map: key 60 gives 0, key 69 gives
            // 9 / 11, about 0.818.
            if (s == 19) x = std::min(float(In.Key % 12) / 11.0f, 1.0f);
        } else if (s >= 60 && s <= 79) {
            // The first twenty envelopes give their play state's raw value, not the scaled output.
            const int32_t e = s - 60;
            x = e < V.MPCountA && V.MPStatesA[size_t(e)].Envelope ? V.MPStatesA[size_t(e)].Output : 0.0f;
        } else if (s >= 128 && s <= 145) {
            x = (ModSources.Value(s, In) + 1.0f) * 0.5f;
        } else {
            x = ModSources.Value(s, In);
        }
        out.Map[size_t(i)] = map->ValueAtPosition(x) * State->MapAmp[size_t(i)];
    }
}

// Both modulations multiply the stored position, so a coordinate of 0 stays at 0. A position of
// 0.5 with factor 1.2 and a source at 0.5 gives 0.6 * 1.5 = 0.9; with the source at 1 it would be
// 1.2 and is clamped to 1.
template <class Base>
float TRizudUdivZRPSynth<Base>::PadCoordinate(int32_t Role, float Value, int32_t Source, const zrp::VoiceInput& In)
{
    float x = ModFactor(Role) * Value;
    if (Source > 0) x *= 1.0f + ModSources.Value(Source, In);
    return std::clamp(x, 0.0f, 1.0f);
}

// Writes two values for each XY pad and four corner weights for each ABCD pad, so the second pads
// fill Xy 2 and 3 and Abcd 4 to 7. Disabled pads write zeros, which clears what they gave before.
template <class Base>
void TRizudUdivZRPSynth<Base>::UpdatePads(const zrp::VoiceInput& In)
{
    using namespace zrp;
    SourceValues& out = ModSources.Values;
    for (int32_t n = 0; n < kPadCount; ++n) {
        const XyPadState& xy = State->XyPads[size_t(n)];
        const int32_t b = kRoleXyPads + kXyPadRoles * n;
        out.Xy[size_t(2 * n)] = xy.Enabled ? PadCoordinate(b + 1, xy.X, xy.XSource, In) : 0.0f;
        out.Xy[size_t(2 * n + 1)] = xy.Enabled ? PadCoordinate(b + 4, xy.Y, xy.YSource, In) : 0.0f;
        const AbcdPadState& p = State->AbcdPads[size_t(n)];
        const int32_t a = kRoleAbcdPads + kAbcdPadRoles * n;
        std::array<float, 4> w{};
        if (p.Enabled)
            w = PadCorners(p.Mode, PadCoordinate(a + 2, p.AcBd, p.AcBdSource, In),
                           PadCoordinate(a + 5, p.AbCd, p.AbCdSource, In));
        std::copy(w.begin(), w.end(), out.Abcd.begin() + 4 * n);
    }
}

// Turns the accumulator and the settings into the voice's shaper, LFO and envelope values. Any
// setting or role newly read here must also be known to CurrentApplyInputs or AccumulatorHeard,
// which decide when this call may be skipped.
template <class Base>
void TRizudUdivZRPSynth<Base>::ApplyAccumulator(TDSPSynthVoice& V, bool FirstTick)
{
    using namespace zrp;
    const EngineState& s = *State;
    const float variation = this->ControllerState.Raw[70];
    // The accumulator read through locals: the stores into the voice below would otherwise
    // make every factor load the engine state and the vector again.
    const float* accData = s.ModAccumulator.data();
    const size_t accSize = s.ModAccumulator.size();
    const RoleMap& roles = Roles;
    // Hides the member of the same name within this method. A role without a parameter, or one
    // outside the accumulator, gives 1 and so leaves its setting unchanged.
    auto ModFactor = [&](int32_t Role) {
        const int32_t p = roles.ParamOf(Role);
        return p >= 1 && size_t(p) < accSize ? 1.0f + accData[size_t(p)] : 1.0f;
    };
    if (Roles.HasGroup(Group::Shaper)) {
        const float l = std::clamp(ModFactor(kRoleShaper + 1) * s.Shaper.AmountL, 0.0f, 1.0f);
        // In channel mode 1 the right side takes the left amount, and its own setting and role are
        // ignored.
        const float r =
            s.Shaper.ChannelMode == 1 ? l : std::clamp(ModFactor(kRoleShaper + 4) * s.Shaper.AmountR, 0.0f, 1.0f);
        if (V.Shaper1.Amount != l) V.Shaper1.SetAmount(l);
        if (V.Shaper2.Amount != r) V.Shaper2.SetAmount(r);
    }
    if (Roles.Has(kRoleOscXFade)) {
        const int32_t p = Roles.ParamOf(kRoleOscXFade);
        // The crossfade adds its accumulator entry instead of scaling by it, so a setting of 0 can
        // still be modulated.
        const float d = s.OscXFade + (size_t(p) < accSize ? accData[size_t(p)] : 0.0f);
        OscXFadeGains = CrossFadeGains(d);
    }
    for (int32_t l = 0; l < 3; ++l) {
        if (!Roles.HasGroup(Group(int32_t(Group::Lfo1) + l))) continue;
        const int32_t b = kRoleLfo1 + 4 * l;
        // Controller 70 reaches the amplitude of LFO 1 and 3 but only the rate of LFO 1, and LFO 2
        // ignores it. At 0.1 with no other modulation, LFO 1 at 5 Hz runs at 5.5 Hz.
        const float v = l == 1 ? 0.0f : variation;
        V.LFO[size_t(l)].SetAmplitude(ModFactor(b + 2) * s.LfoAmp[size_t(l)] + v);
        V.LFO[size_t(l)].SetFrequency((ModFactor(b) + (l == 0 ? variation : 0.0f)) * s.LfoRateHz[size_t(l)]);
    }
    // A held voice has its whole release scale multiplied by 4, the time offset included.
    const float hold = V.HoldMark ? 4.0f : 1.0f;
    // Envelope 1 follows the attack- and release-time controllers, envelope 2 the time offset
    // in its attack; both take the offset in their release, envelope 1 also in its decay.
    const float offset = EnvTimeOffset;
    for (int32_t e = 0; e < 2; ++e) {
        TDSPEnvelope& env = e == 0 ? V.Envelope1 : V.Envelope2;
        const int32_t b = e == 0 ? kRoleEnv1 : kRoleEnv2;
        env.SetScaleToFactor(ModFactor(b + kEnvScaleTo));
        SetScale(env, env.TimeScale, ModFactor(e == 0 ? kRoleEnv1Speed : kRoleEnv2Speed) + variation);
        SetScale(env, env.AttackScale,
                 e == 0 ? ModFactor(b + kEnvAttack) * EnvAttackFactor : ModFactor(b + kEnvAttack) + offset);
        SetScale(env, env.DecayScale, ModFactor(b + kEnvDecay) + (e == 0 ? offset : 0.0f));
        SetScale(env, env.SustainScale, ModFactor(b + kEnvSustain));
        // For envelope 1, a factor of 1.2, EnvReleaseFactor 1.5 and offset 0.2 give 1.8 + 0.2 = 2,
        // or 8 while the voice is held.
        const float release = ModFactor(b + kEnvRelease) * (e == 0 ? EnvReleaseFactor : 1.0f) + offset;
        SetScale(env, env.ReleaseScale, release * hold);
        if (e == 1) SetScale(env, env.DelayScale, ModFactor(kRoleEnv2Delay));
    }
    if (V.HoldMark && !V.Hold2Applied) V.Hold2Applied = 1;
    // Done last, so that a starting note's envelopes are worked out from the scales just set.
    if (FirstTick) {
        V.Envelope1.Recalculate();
        V.Envelope2.Recalculate();
    }
}

// The cards build on the FX-rack base, tests and benchmarks on the plain one.
#define TLV_ZRP_INSTANTIATE(B) \
    template void TRizudUdivZRPSynth<B>::UpdateVoiceModSources(TDSPSynthVoice& V, bool FirstTick, uint8_t& VoiceTickCount); \
    template void TRizudUdivZRPSynth<B>::UpdateVoiceFilter(TDSPSynthVoice& V, int32_t Filter, uint8_t VoiceTickCount); \
    template void TRizudUdivZRPSynth<B>::StepReleasedOscEnvelopes(TDSPSynthVoice& V, int32_t Frames);

// The template bodies are in this source file, so the methods called from elsewhere need an
// explicit instantiation for each base, placed after the definitions.
TLV_ZRP_INSTANTIATE(TDSPPLuginX)
TLV_ZRP_INSTANTIATE(TRizududivGFXSynth)

#undef TLV_ZRP_INSTANTIATE

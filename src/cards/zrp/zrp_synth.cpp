// The engine's parameters by role: declaring, applying a change, pushing settings into the
// voices, and the services a card offers on them (texts, resets, pads, controllers, presets).

#include "cards/zrp/zrp_synth.h"

// Builds the role map first, because the engine state is constructed from it. PlaceCardRoles calls
// this after each placement, and each call replaces State, so its settings and callbacks have to
// be set again here. Until the first call State is null, which is why many methods below return
// early on a null State.
template <class Base>
void TRizudUdivZRPSynth<Base>::BuildZRPParamMap()
{
    Roles.Build(this->ParameterCount);
    State = std::make_unique<zrp::EngineState>(Roles, [this](int32_t p) { return this->GetParameter(p); });
    State->SamplesPerMs = float(this->Info->SamplesPerMs);
    // The callbacks capture this and are stored in State, which this object owns. RoleApplied is
    // the way from a changed setting to the voices: it leads to PushVoiceRole.
    State->RoleApplied = [this](int32_t Role) { PushVoiceRole(Role); };
    State->PadChanged = [this](int32_t Pad) { RepaintPad(Pad); };
    // ModSources holds pointers into this object instead of copies, so it sees controller and
    // channel values as they change.
    ModSources.Midi = &this->ControllerState;
    ModSources.Channel = this->ChannelValues;
    if (Roles.Has(zrp::kRoleVoices)) this->VoicesParameter = Roles.ParamOf(zrp::kRoleVoices);
    SizeZRPBuffers();
}

// The lower layers declare first, since the placement below reads the position of a control they
// may have declared. Roles are then declared into the same item list, and controls are placed
// last, when the items exist.
template <class Base>
void TRizudUdivZRPSynth<Base>::DeclareParameters()
{
    Layer::DeclareParameters();
    // With no parameter infos, or infos already marked as declared, there is nothing left to fill
    // in.
    if (!this->ParamInfos || this->ParamInfos->Declared) return;
    // Old programs scale "Voices" by this maximum; a card that forgot it still declares.
    if (Roles.HasGroup(zrp::Group::Master) && Roles.Has(zrp::kRoleVoices) && OldMaxVoices == -1)
        ShowInfoMessage("Bad old max voices in " + this->EffectName);
    auto& items = this->ParamInfos->Items;
    zrp::DeclareRoles(Roles, items);
    // The envelope amounts sit on the FX output panel, next to "ModCC Amt".
    std::optional<zrp::Anchor> modCc;
    // A local copy: the FX panel set below applies to this placement only and leaves
    // PlacementPanels unchanged.
    zrp::PanelIndexes panels = PlacementPanels;
    // The plain base is built from the same template, and if constexpr drops this block when there
    // is no FX rack, so RoleParam need not exist there.
    if constexpr (kHasFXRack) {
        const int32_t p = this->RoleParam[size_t(synth::kRoleMIDIModCCAmt)]; // the FX layer's role table
        // The anchor is taken only from a control that exists and sits on a panel. Otherwise modCc
        // stays empty and the default panel is kept.
        if (p >= 0 && size_t(p) < items.size() && items[size_t(p)].ControlPanel >= 0) {
            modCc = zrp::Anchor{items[size_t(p)].ControlTop, items[size_t(p)].ControlLeft};
            panels[size_t(zrp::Panel::FXOut)] = items[size_t(p)].ControlPanel;
        }
    }
    zrp::PlaceControls(Roles, zrp::ControlPlacements(Roles, modCc), panels, items);
}

// Marks the cached hearing results and the apply stamp as out of date before the State test, so
// this also happens for changes that arrive while no State exists. State then takes the new value,
// and only after that is the voice count compared.
template <class Base>
void TRizudUdivZRPSynth<Base>::ParameterChanged(int32_t Index)
{
    Layer::ParameterChanged(Index);
    LfoHearingStale = true;
    AccHearingStale = true;
    NewApplyStamp();
    if (!State) return;
    State->ParameterChanged(Index);
    // Polyphony is requested again only when the count differs from the one already requested, so
    // setting the voices parameter to an equal count doesn't trigger another request.
    if (Index >= 1 && Roles.RoleOf(Index) == zrp::kRoleVoices && this->GetVoiceCount() != this->RequestedPolyphony)
        this->RequestPolyphony(this->GetVoiceCount(), this->ExtraVoices);
}

// Runs stored values through the full change path again, for when something they are computed from
// has changed. First and Last are both included: SetInfo passes the same role twice to reapply
// just one.
template <class Base>
void TRizudUdivZRPSynth<Base>::ParameterChangedForRoles(int32_t First, int32_t Last)
{
    Roles.ForRoles(First, Last, [this](int32_t p) {
        if (p >= 1) this->ParameterChanged(p);
    });
}

// The new rate must be in State before any role is reapplied, because glide is kept in samples: 10
// ms is 480 samples at 48 per ms but 960 at 96. Reapplying first would compute with the old rate.
// The glide role and the LFO timing roles 85..99 are the ones refreshed here.
template <class Base>
void TRizudUdivZRPSynth<Base>::SetInfo(TDSPRateInfo& Record)
{
    Layer::SetInfo(Record);
    if (!State) return;
    SizeZRPBuffers();
    State->SamplesPerMs = float(this->Info->SamplesPerMs);
    ParameterChangedForRoles(zrp::kRoleGlide, zrp::kRoleGlide);
    ParameterChangedForRoles(zrp::kRoleLfo1Timing, zrp::kRoleOscXFade - 1);
}

// Gives a new voice the envelopes and play states this card's roles call for. The envelope count
// applies to any TDSPEnvVoice, the play states only to a TDSPSynthVoice, hence the two casts.
// Roles must be placed beforehand; PlaceCardRoles rebuilds the pool when these counts change
// later.
template <class Base>
void TRizudUdivZRPSynth<Base>::InitVoice(TVORNVoice& Voice)
{
    Layer::InitVoice(Voice);
    if (auto* v = dynamic_cast<TDSPEnvVoice*>(&Voice)) SetVoiceEnvelopeCount(*v, Roles.OscEnvCount());
    auto* v = dynamic_cast<TDSPSynthVoice*>(&Voice);
    if (!v) return;
    if (Roles.HasGroup(zrp::Group::ExtendedMod)) SetVoiceMPStatesA(*v, zrp::kModEnvCount);
    if (Roles.HasGroup(zrp::Group::VoiceEnvs)) SetVoiceMPStatesB(*v, Roles.VoiceEnvShown());
    // The block that installs the pool points its voices at the shapes it plays.
    for (int32_t i = 0; i < v->MPCountA; ++i)
        v->MPStatesA[size_t(i)].Envelope = nullptr;
    for (int32_t i = 0; i < v->MPCountB; ++i)
        v->MPStatesB[size_t(i)].Envelope = nullptr;
}

// After the layers have started the note, envelopes with Retrigger2 set are restarted in every
// voice, not just in the triggered one. A legato note skips this, so running envelopes continue.
template <class Base>
void TRizudUdivZRPSynth<Base>::TriggerVoice(VoiceTriggerRecord& Record)
{
    // A program change earlier in the block. Notes reach the card in its block, which
    // owns the voices: nothing here locks.
    SyncPlayShapes();
    HandedOnTails.Take(Record.Voice->Delay);
    Layer::TriggerVoice(Record);
    if (Record.IsLegato || !State) return;
    // Voice selects between the two sets: true for the voice envelopes (MPStatesB), false for the
    // modulation envelopes (MPStatesA).
    auto restart = [&](bool Voice, int32_t Count) {
        for (int32_t i = 0; i < Count; ++i) {
            if (!(Voice ? State->VoiceEnvs[size_t(i)] : State->ModEnvs[size_t(i)]).Retrigger2) continue;
            this->ForEachVoice([&](TDSPSynthVoice& v) {
                // A voice may hold fewer states than Count. The return leaves only the inner
                // lambda, so the loop goes on with the next voice.
                if (i >= (Voice ? v.MPCountB : v.MPCountA)) return;
                TMPEnvState& st = (Voice ? v.MPStatesB.data() : v.MPStatesA.data())[i];
                // InitVoice leaves Envelope null until shapes are installed, so a state without a
                // shape has nothing to reset.
                if (st.Envelope) st.Envelope->ResetState(st);
            });
        }
    };
    if (Roles.HasGroup(zrp::Group::ExtendedMod)) restart(false, zrp::kModEnvCount);
    if (Roles.HasGroup(zrp::Group::VoiceEnvs)) restart(true, Roles.VoiceEnvShown());
}

// Clears the modulation sums so that none collected before the update carries over, and renews the
// apply stamp. Shapes are published directly on the GUI thread; any other thread only asks the
// editors to refresh.
template <class Base>
void TRizudUdivZRPSynth<Base>::EndUpdate(bool FullUpdate)
{
    Layer::EndUpdate(FullUpdate);
    if (!State) return;
    std::fill(State->ModAccumulator.begin(), State->ModAccumulator.end(), 0.0f);
    NewApplyStamp();
    if (plat::IsGuiThread())
        PublishShapes();
    else
        RefreshDrawingEditors();
}

// Does nothing at all while running blocks own the pool, since replacing voices or their shapes
// here would interfere with the block using them.
template <class Base>
void TRizudUdivZRPSynth<Base>::ApplyPolyphony()
{
    // The shapes the voices point at are the block's too while blocks run.
    if (this->BlocksOwnPool()) return;
    // Read before the layer's call, so the test is about the pool as it was on entry. With no pool
    // before, shapes are not synced here; TriggerVoice does that before it starts a note.
    const bool inBlock = this->PoolSize > 0;
    Layer::ApplyPolyphony();
    if (inBlock) SyncPlayShapes();
}

// Carries one role's setting from State into the voices. Settings kept by the layers are tried
// first; after that each role block has its own branch. A role that matches no branch changes
// nothing in the voices. State must exist, as it is dereferenced without a test.
template <class Base>
void TRizudUdivZRPSynth<Base>::PushVoiceRole(int32_t R)
{
    using namespace zrp;
    const EngineState& s = *State;
    if (SyncLayerSetting(R)) return;
    if ((R >= kRoleEnv1 && R <= kRoleEnv2Delay) || R == kRoleEnv1Speed || R == kRoleEnv2Speed) {
        // The curve is set once on the synth, not per voice, and PushEnvelope doesn't carry it.
        // Hence this step of its own.
        if (R == kRoleEnv1 + kEnvCurve) this->SetEnv1Curve(int16_t(s.Envs[0].Curve));
        if (R == kRoleEnv2 + kEnvCurve) this->SetEnv2Curve(int16_t(s.Envs[1].Curve));
        // Role 176 is the speed of envelope 1 but is larger than kRoleEnv2, so the range test
        // alone would assign it to envelope 2.
        const size_t e = (R < kRoleEnv2 || R == kRoleEnv1Speed) ? 0 : 1;
        this->ForEachVoice([&](TDSPSynthVoice& v) { PushEnvelope(e == 0 ? v.Envelope1 : v.Envelope2, s.Envs[e]); });
        return;
    }
    if (R >= kRoleFilter1 && R < kRoleLfo1) {
        const int32_t f = R < kRoleFilter2 ? 0 : 1;
        // One modulo serves both filters because filter 2 starts exactly 20 roles after filter 1:
        // role 45 gives f = 1 and offset 1, its left type. Only the two type roles are pushed to
        // voices here.
        const int32_t off = (R - kRoleFilter1) % kFilterRoles;
        if (off != kFltTypeL && off != kFltTypeR) return;
        const FilterSettings& fs = s.Filters[size_t(f)];
        // Each filter uses a pair of voice filters: Filter1 and Filter2 are left and right of the
        // first, Filter3 and Filter4 of the second. Both sides are set whichever type changed.
        this->ForEachVoice([&](TDSPSynthVoice& v) {
            // Built in a place the filter made beforehand: nothing is allocated here.
            (f == 0 ? v.Filter1 : v.Filter3).SetFilterType(float(fs.Left.Type));
            (f == 0 ? v.Filter2 : v.Filter4).SetFilterType(float(fs.Right.Type));
        });
        return;
    }
    if (R >= kRoleLfo1 && R < kRoleShaper) {
        // Four roles per LFO: role 70 is 6 past the start, so l = 1 and k = 2, the amplitude of
        // the second LFO.
        const size_t l = size_t((R - kRoleLfo1) / 4);
        const int32_t k = (R - kRoleLfo1) % 4;
        if (k == 0) this->ForEachVoice([&](TDSPSynthVoice& v) { v.LFO[l].SetFrequency(s.LfoRateHz[l]); });
        if (k == 2) this->ForEachVoice([&](TDSPSynthVoice& v) { v.LFO[l].SetAmplitude(s.LfoAmp[l]); });
        if (k == 1) this->ForEachVoice([&](TDSPSynthVoice& v) { v.LFO[l].SetWaveform(float(s.LfoWave[l])); });
        if (k == 3) this->ForEachVoice([&](TDSPSynthVoice& v) { v.LFOKeySync[l] = s.LfoReset[l] ? 1 : 0; });
        return;
    }
    if (R == kRoleShaper + 2 || R == kRoleShaper + 5) {
        this->ForEachVoice([&](TDSPSynthVoice& v) {
            if (R == kRoleShaper + 2 || s.Shaper.ChannelMode == 1) v.Shaper1.SetType(float(s.Shaper.TypeL));
            v.Shaper2.SetType(float(s.Shaper.TypeR));
        });
        return;
    }
    if (R >= kRoleOscEnvGlobal && R < kRoleOscEnvs + kMaxOscEnvs * kOscEnvRoles) {
        // -1 stands for the four global roles 1174..1177, which affect every oscillator envelope.
        // Otherwise it is the envelope's index: role 1204 is 26 past the start, so envelope 1 with
        // offset 11, its type.
        const int32_t only = R >= kRoleOscEnvs ? (R - kRoleOscEnvs) / kOscEnvRoles : -1;
        // The role range covers six envelopes, but a card may have fewer. Roles of the others are
        // ignored.
        if (only >= Roles.OscEnvCount()) return;
        // Types outside 1..32 give the identity routine.
        if (only >= 0 && (R - kRoleOscEnvs) % kOscEnvRoles == kOEType)
            GetCurveFunction(s.OscEnvs[size_t(only)].Curve, OscEnvCurves[size_t(only)]);
        this->ForEachVoice([&](TDSPSynthVoice& v) {
            // Limited by both counts, because the voice's envelopes and the card's count can
            // differ, for instance while a changed count waits for the pool to be rebuilt.
            for (int32_t n = 0; n < int32_t(v.ExtraEnvelopes.size()) && n < Roles.OscEnvCount(); ++n)
                if (only < 0 || n == only) PushOscEnvelope(*v.ExtraEnvelopes[size_t(n)], s.OscEnvs[size_t(n)]);
        });
    }
}

// Resolves the controller to a parameter index and value first. A target that can't be resolved or
// isn't valid shows "---" and counts as handled. The engine's own texts come next, and the layer
// is asked last.
template <class Base>
bool TRizudUdivZRPSynth<Base>::GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X)
{
    int32_t index = -1;
    float value = 0;
    if (!this->GetControllerTarget(index, value, X, Number, KindCode) || !this->ValidParameter(index)) {
        Text = "---";
        return true;
    }
    if (Roles.Built() && zrp::EngineDisplay(Roles, index, this->ParamInfo(index).Kind, value, Text)) return true;
    return Layer::GetParameterDisplay(KindCode, Number, Text, X);
}

// The order matters for group 6: the reset puts the amplitude routing back to its default, and the
// second loop then raises it to full. The other way round, the reset would undo it.
template <class Base>
void TRizudUdivZRPSynth<Base>::ResetParameterGroup(int32_t G)
{
    Layer::ResetParameterGroup(G);
    for (int32_t r : zrp::GroupResetRoles(Roles, G))
        this->ResetParameter(Roles.ParamOf(r));
    // The parameter takes a level rather than a linear factor, so full scale is converted with
    // LinToLevel.
    for (int32_t r : zrp::FullAmpRoles(Roles, G))
        this->SetParameter(Roles.ParamOf(r), float(LinToLevel(1.0f)));
}

// X and Y are on the 0..1 parameter scale. Both parameters are set before the host is told of
// either, so at the first call both already hold the new position. A pad without its roles is
// ignored.
template <class Base>
void TRizudUdivZRPSynth<Base>::PadMoved(int32_t Pad, float X, float Y)
{
    const auto [rx, ry] = zrp::PadRoles(Roles, Pad);
    if (rx < 0) return;
    const int32_t px = Roles.ParamOf(rx), py = Roles.ParamOf(ry);
    this->SetParameterNormalized(px, X);
    this->SetParameterNormalized(py, Y);
    this->CallHost(zrp::kPadMovedOpcode, float(px));
    this->CallHost(zrp::kPadMovedOpcode, float(py));
}

// Leaves X, Y and Mode untouched when the pad has no roles, and Mode also for XY pads, so the
// caller must initialise them. ABCD pads are numbered from 3: pad 4 reads AbcdPads[1].
template <class Base>
void TRizudUdivZRPSynth<Base>::GetPadPosition(int32_t Pad, float& X, float& Y, uint8_t& Mode) const
{
    const auto [rx, ry] = zrp::PadRoles(Roles, Pad);
    if (rx < 0) return;
    X = this->GetParameterNormalized(Roles.ParamOf(rx));
    Y = this->GetParameterNormalized(Roles.ParamOf(ry));
    if (Pad >= zrp::kPadCount && State) Mode = uint8_t(State->AbcdPads[size_t(Pad - zrp::kPadCount)].Mode);
}

// Only the release and attack time controllers change a factor here. With conversion switched off
// the factor becomes 1, which leaves the envelope times unscaled.
template <class Base>
void TRizudUdivZRPSynth<Base>::ControllerChanged(int32_t Channel, int32_t Controller)
{
    Layer::ControllerChanged(Channel, Controller);
    if (Controller != kReleaseTimeCC && Controller != kAttackTimeCC) return;
    // A relaxed load is enough for the flag's own value. It gives no ordering for other data, so
    // nothing else may be inferred from having seen it set.
    const bool received = ControllerConversionOn.load(std::memory_order_relaxed);
    const float f = received ? zrp::ControllerTimeFactor(this->ControllerState.Raw[Controller]) : 1.0f;
    (Controller == kAttackTimeCC ? EnvAttackFactor : EnvReleaseFactor) = f;
}

// The layer's defaults are mapped first and the engine's roles after them, in the fixed order of
// NrpnRoles. Without a built map there are no parameter indexes to map.
template <class Base>
void TRizudUdivZRPSynth<Base>::DefaultControllerMap()
{
    Layer::DefaultControllerMap();
    if (!Roles.Built()) return;
    for (int32_t r : zrp::NrpnRoles(Roles))
        this->MapParameterToNRPN(Roles.ParamOf(r));
}

// The layer upgrades the program first. Programs of version 12 and later are left alone by the
// engine, and a pair is skipped when the card lacks either of its roles, since ParamOf would have
// no parameter to give.
template <class Base>
void TRizudUdivZRPSynth<Base>::UpgradeProgram(int32_t Program, int32_t Version)
{
    Layer::UpgradeProgram(Program, Version);
    if (Version >= 12 || !Roles.Built()) return;
    for (const auto& [first, second] : zrp::OldFilterPairs()) {
        if (!Roles.Has(first) || !Roles.Has(second)) continue;
        const int32_t v = this->GetParameterInt(Roles.ParamOf(first));
        if (v == 0 || v == 1) this->SetProgramParameter(Program, Roles.ParamOf(second), 1.0f);
    }
}

// The handler captures this, so menu entries that keep it must not be used after the synth is
// gone.
template <class Base>
void TRizudUdivZRPSynth<Base>::FillOEMenu(TMenuItemModel& Menu)
{
    zrp::FillOEMenu(Menu, [this](int32_t Tag) { OEMenuClick(Tag); });
}

// The action is worked out once, before the loop. Unless it has one change list per envelope, all
// envelopes get the same values, even random ones. Resets come before changes, so a parameter
// named in both ends with the changed value.
template <class Base>
void TRizudUdivZRPSynth<Base>::OEMenuClick(int32_t Tag)
{
    const zrp::OEAction a = zrp::OEMenuAction(Tag, zrp::kMaxOscEnvs, [this] { return ModSources.Random(); });
    for (int32_t n = 0; n < zrp::kMaxOscEnvs; ++n) {
        const int32_t base = zrp::kRoleOscEnvs + zrp::kOscEnvRoles * n;
        for (int32_t off : a.Reset)
            if (Roles.Has(base + off)) this->ResetParameter(Roles.ParamOf(base + off));
        // Must precede the lookup below, which would read Changes[0] of an empty list. With Each
        // set, Changes needs an entry for each of the six envelopes, present on the card or not.
        if (a.Changes.empty()) continue;
        for (const zrp::OEChange& c : a.Changes[a.Each ? size_t(n) : 0])
            if (Roles.Has(base + c.Offset)) this->SetParameter(Roles.ParamOf(base + c.Offset), c.Value);
    }
}

// Copies settings that live in the layers instead of the voices. True tells PushVoiceRole that the
// role is done; false lets it go on to the voice branches. Where the layer derives further values,
// the matching update call follows the assignment and must stay after it.
template <class Base>
bool TRizudUdivZRPSynth<Base>::SyncLayerSetting(int32_t R)
{
    using namespace zrp;
    const EngineState& s = *State;
    switch (R) {
    case kRoleGain:
        this->VoiceSettings.LevelFactor = s.Gain;
        this->UpdateVoicesScaling();
        return true;
    case kRoleTune:
    // Tune and fine share one combined offset in State, so a change of either writes the same
    // value.
    case kRoleFine:
        this->BaseTune = s.TuneOffset;
        this->TuningChanged();
        return true;
    case kRoleLegato:
        this->Legato = s.Legato;
        return true;
    case kRoleGlide:
        this->GlideTime = s.GlideSamples;
        this->RecomputeGlide();
        return true;
    case kRoleBendRange:
        this->ChannelValues[cards::kBendRange] = float(s.BendRange);
        this->ApplyPitchBend();
        return true;
    case kRoleXnnMode:
        // Clamped before narrowing: a plain cast to uint8_t would turn 256 into 0 and -1 into 255.
        this->XNNMode = uint8_t(std::clamp(s.WaveResetMode, 0, 255));
        return true;
    case kRoleEnvContAmt:
        this->EnvContAmt = s.EnvCont[0];
        return true;
    case kRoleVelToEnvCont:
        this->VelToEnvCont = s.EnvCont[1];
        return true;
    case kRoleKeyToEnvCont:
        this->KeyToEnvCont = s.EnvCont[2];
        return true;
    case kRoleMdwToEnvCont:
        this->MDWToEnvCont = s.EnvCont[3];
        return true;
    case kRoleEnvContXFadeLen:
        this->EnvContXFadeLen = s.EnvCont[4];
        return true;
    case kRoleLegatoPattern:
        this->LegatoPattern = uint8_t(std::clamp(s.LegatoPattern, 0, 255));
        return true;
    case kRoleLegatoMode:
        this->LegatoMode = uint8_t(std::clamp(s.LegatoMode, 0, 255));
        return true;
    // The three trackings are written together, so a single UpdateVoicesScaling works with a
    // consistent set.
    case kRoleKeyVol:
    case kRoleKeySpd:
    case kRoleVelSpd:
        this->VoiceSettings.KeyLevelTracking = s.KeyVol;
        this->VoiceSettings.KeyRateTracking = s.KeySpeed;
        this->VoiceSettings.VelocityRateTracking = s.VelSpeed;
        this->UpdateVoicesScaling();
        return true;
    default:
        return false;
    }
}

// Records which parameter holds each role, then rebuilds the layers' maps and finally the
// engine's. It can be called more than once: groups are placed on each call, while the
// oscillator-envelope, FX and arp runs are taken only the first time and ignored afterwards.
template <class Base>
void TRizudUdivZRPSynth<Base>::PlaceCardRoles(std::span<const zrp::GroupRuns> Groups, zrp::RoleRun OscEnvRun, int32_t OscEnvCount,
                    std::span<const zrp::RoleRun> FXRuns, std::span<const zrp::RoleRun> ArpRuns,
                    std::optional<zrp::ParamAt> FirstSeq64Player, std::optional<zrp::ParamAt> FirstSeq64)
{
    const auto voiceShape = [this] {
        return std::tuple{Roles.HasGroup(zrp::Group::ExtendedMod), Roles.HasGroup(zrp::Group::VoiceEnvs),
                          Roles.OscEnvCount()};
    };
    // Taken before any placement. These three values decide what InitVoice puts into a voice, so
    // comparing them at the end shows whether existing voices still fit.
    const auto shapeBefore = voiceShape();
    Roles.PlaceGroups(Groups);
    LfoHearingStale = true;
    AccHearingStale = true;
    if (Roles.OscEnvCount() == 0) {
        Roles.SetOscEnvCount(OscEnvCount);
        Roles.PlaceRun(OscEnvRun.Role, OscEnvRun.Count, OscEnvRun.Param);
    }
    if constexpr (kHasFXRack) {
        if (!this->FXRolesPlaced) {
            // A run maps consecutive roles to consecutive parameters: Role 10, Count 3, Param 40
            // puts roles 10, 11 and 12 at 40, 41 and 42.
            for (const zrp::RoleRun& r : FXRuns)
                for (int32_t i = 0; i < r.Count; ++i)
                    this->RoleParam[size_t(r.Role + i)] = int16_t(r.Param + i);
            this->FXRolesPlaced = true;
        }
    }
    if (!this->ArpLayerEnabled) {
        for (const zrp::RoleRun& r : ArpRuns)
            for (int32_t i = 0; i < r.Count; ++i)
                this->ArpRoleIndex[size_t(r.Role + i)] = int16_t(r.Param + i);
        this->ArpLayerEnabled = true;
        // The layer marks a block the card lacks by -1.
        const auto index = [](std::optional<zrp::ParamAt> Start) { return Start ? int32_t(*Start) : -1; };
        this->AssignSeq64ParamIndexes(index(FirstSeq64Player), index(FirstSeq64));
    }
    if constexpr (kHasFXRack) this->BuildFXParamMap();
    this->BuildArpParamMap();
    this->BuildSeq64ParamMap();
    BuildZRPParamMap();
    // A pool the card asked for before its roles were placed has voices without the play
    // states and envelopes of those roles: it is built again.
    if (voiceShape() != shapeBefore && this->RequestedPolyphony > 0) {
        {
            // The inner scope releases the lock before RequestPolyphony is called. The count
            // requested is unchanged, so ForceRebuild has to be set beforehand to mark that the
            // pool must be built anyway.
            cards::PluginLock lock(*this);
            this->ForceRebuild = true;
        }
        this->RequestPolyphony(this->RequestedPolyphony, this->ExtraVoices);
    }
}

// Sizes each work buffer to one millisecond of samples, for example 48 at 48 kHz, and to at least
// one. assign also overwrites the old contents, so nothing written at the previous rate survives.
template <class Base>
void TRizudUdivZRPSynth<Base>::SizeZRPBuffers()
{
    NewApplyStamp(); // rates and lengths follow the sample rate
    const size_t n = size_t(std::max(this->Info->SamplesPerMs, 1));
    for (auto* b : {&Env1Block, &Env2Block, &WorkL, &WorkR, &GainBlock, &LevelBlock, &OwnMixL, &OwnMixR})
        b->assign(n, 0.0f);
    Ones.assign(n, 1.0f);
}

// Sends the whole envelope even when a single role changed. The curve is not included;
// PushVoiceRole sets it on the synth.
template <class Base>
void TRizudUdivZRPSynth<Base>::PushEnvelope(TDSPEnvelope& E, const zrp::EnvelopeSettings& S)
{
    E.SetAttack(S.Attack);
    E.SetDecay(S.Decay);
    E.SetSustain(S.Sustain);
    E.SetRelease(S.Release);
    E.SetSpeed(S.Speed);
    E.SetScaleType(uint8_t(S.ScaleBy));
    E.SetScaleTo(S.ScaleTo);
}

// The stages, speed and loop mode come from the envelope's own settings, the last four values from
// State, shared by all oscillator envelopes. That is why a change of a global role pushes every
// envelope again.
template <class Base>
void TRizudUdivZRPSynth<Base>::PushOscEnvelope(TDSPADHADSR& E, const zrp::OscEnvSettings& S)
{
    E.SetDelay(S.DelayMs);
    E.SetAttack(S.AttackMs);
    E.SetHold(S.HoldMs);
    E.SetDecay2(S.Decay2Ms);
    E.SetAttack2(S.Attack2Ms);
    E.SetDecay(S.DecayMs);
    E.SetSustain(S.Sustain);
    E.SetRelease(S.ReleaseMs);
    E.SetSpeed(S.Speed);
    E.SetLoopMode(int16_t(S.Loop));
    E.SetOscDelayAmount(State->OscDelayAmount);
    E.SetOscDelayMode(int16_t(State->OscDelayMode));
    E.SetSpeedFactor(State->OscGlobalSpeed);
    E.SetReleaseLink(State->OscGlobalRelease);
}

// The cards build on the FX-rack base, tests and benchmarks on the plain one. Only the members
// defined out of the class are instantiated here: the inline ones stay with each card, where
// the render inlines them.
#define TLV_ZRP_INSTANTIATE(B) \
    template void TRizudUdivZRPSynth<B>::BuildZRPParamMap(); \
    template void TRizudUdivZRPSynth<B>::DeclareParameters(); \
    template void TRizudUdivZRPSynth<B>::ParameterChanged(int32_t Index); \
    template void TRizudUdivZRPSynth<B>::ParameterChangedForRoles(int32_t First, int32_t Last); \
    template void TRizudUdivZRPSynth<B>::SetInfo(TDSPRateInfo& Record); \
    template void TRizudUdivZRPSynth<B>::InitVoice(TVORNVoice& Voice); \
    template void TRizudUdivZRPSynth<B>::TriggerVoice(VoiceTriggerRecord& Record); \
    template void TRizudUdivZRPSynth<B>::EndUpdate(bool FullUpdate); \
    template void TRizudUdivZRPSynth<B>::ApplyPolyphony(); \
    template void TRizudUdivZRPSynth<B>::PushVoiceRole(int32_t R); \
    template bool TRizudUdivZRPSynth<B>::GetParameterDisplay(uint8_t KindCode, int32_t Number, std::string& Text, float X); \
    template void TRizudUdivZRPSynth<B>::ResetParameterGroup(int32_t G); \
    template void TRizudUdivZRPSynth<B>::PadMoved(int32_t Pad, float X, float Y); \
    template void TRizudUdivZRPSynth<B>::GetPadPosition(int32_t Pad, float& X, float& Y, uint8_t& Mode) const; \
    template void TRizudUdivZRPSynth<B>::ControllerChanged(int32_t Channel, int32_t Controller); \
    template void TRizudUdivZRPSynth<B>::DefaultControllerMap(); \
    template void TRizudUdivZRPSynth<B>::UpgradeProgram(int32_t Program, int32_t Version); \
    template void TRizudUdivZRPSynth<B>::FillOEMenu(TMenuItemModel& Menu); \
    template void TRizudUdivZRPSynth<B>::OEMenuClick(int32_t Tag); \
    template bool TRizudUdivZRPSynth<B>::SyncLayerSetting(int32_t R); \
    template void TRizudUdivZRPSynth<B>::PlaceCardRoles(std::span<const zrp::GroupRuns> Groups, zrp::RoleRun OscEnvRun, int32_t OscEnvCount, std::span<const zrp::RoleRun> FXRuns, std::span<const zrp::RoleRun> ArpRuns, std::optional<zrp::ParamAt> FirstSeq64Player, std::optional<zrp::ParamAt> FirstSeq64); \
    template void TRizudUdivZRPSynth<B>::SizeZRPBuffers(); \
    template void TRizudUdivZRPSynth<B>::PushEnvelope(TDSPEnvelope& E, const zrp::EnvelopeSettings& S); \
    template void TRizudUdivZRPSynth<B>::PushOscEnvelope(TDSPADHADSR& E, const zrp::OscEnvSettings& S);

// Both bases need their own instantiation, as the definitions are visible only in this source
// file. A new member defined here must be added to the macro too, or callers elsewhere won't link.
TLV_ZRP_INSTANTIATE(TDSPPLuginX)
TLV_ZRP_INSTANTIATE(TRizududivGFXSynth)

#undef TLV_ZRP_INSTANTIATE

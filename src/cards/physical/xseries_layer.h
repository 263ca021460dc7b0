#pragma once

// The physical-model card layer: the two-oscillator engine with two physical models per voice
// in place of its oscillators. Everything after the oscillators (envelopes, LFOs, matrix,
// sequencers, filter 1, shaper, arpeggiator, FX rack, output) stays the engine's. A card
// creates the models (CreateModel) and declares its own parameters in the card block.
// Variant Static fixes each note's pitch at its start; Dynamic recomputes it every
// millisecond and sends it to the models, which hear it from their next block (a controller
// inside a block, from its frame in the next block).

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "cards/physical/xseries_layout.h"
#include "cards/physical/xseries_voice_math.h"
#include "cards/physical/xseries_voices.h"
#include "cards/zrp/dc_blocker.h"
#include "cards/zrp/multi_osc_base.h"
#include "cards/zrp/zrp_filters.h"
#include "dsp/wave_tables.h"
#include "plugins/param_kind.h"

template <physical::Variant V, class Base = TRizududivGFXSynth> class TInstrXSeriesLayer : public TSCInstr2Osc<Base> {
public:
    using Parent = TSCInstr2Osc<Base>;
    using Engine = typename Parent::Engine;
    static constexpr bool kStatic = V == physical::Variant::Static;
    using VoiceT = std::conditional_t<kStatic, TDSPSTK_Voice2Static, TDSPSTK_Voice2>;
    // 517 in the card's description leaves the 150-high pages under "Osc2" five pixels short;
    // the editor grows to hold them.
    static constexpr int32_t kEditorHeight = 523;
    static constexpr float kPmHzPerUnit = 164.0f;
    static constexpr int32_t kTuneParam = 11; // the engine's "Tune" in both variants

    TInstrXSeriesLayer()
    {
        this->Kind = cards::kKindInstrument;
        this->HasEditorFlag = true;
        this->WantsTimeInfo = true;
        this->EditorHeight = kEditorHeight;
        this->SetParameterCount(P().ParamCount);
        // "Voices" offers at most 12.
        this->OldMaxVoices = 12;
        for (const physical::Destination& d : physical::Destinations(V))
            this->AddVoiceModDest(d.Param, d.Name);
        // The engine's per-voice pitch modulation joins the matrix value of "Tune", which the
        // dynamic tick reads.
        if constexpr (!kStatic) this->SeqPitchDestination = kTuneParam;
    }

    static const physical::XSeriesParams& P() { return physical::Params(V); }

    // The card's model N (0, 1) for a new voice.
    virtual std::unique_ptr<TDSPSTK_Instrmnt> CreateModel(int32_t N) = 0;

    void PrepareEditor() override
    {
        Parent::PrepareEditor();
        this->PlaceCardRoles(physical::EngineRuns(V), zrp::RoleRun{}, 0, physical::FXRuns(V), physical::ArpRuns(V),
                             std::nullopt, std::nullopt);
    }

    // Below the master row: the LFO row, both model panels with their sub-panels, and every
    // notebook page at one place under them.
    void LayoutPanels() override
    {
        Parent::LayoutPanels();
        const auto& u = this->Ui;
        if (u.Master < 0 || this->TitlePanelIndex < 0) return;
        auto rect = [this](int32_t I) {
            const TSPThemeGUIPanel* q = this->Panels[size_t(I)];
            return zrp::PanelRect{int32_t(q->AbsLeft), int32_t(q->AbsTop), int32_t(q->Width), int32_t(q->Height)};
        };
        auto put = [this](int32_t I, const zrp::PanelRect& R) {
            if (I >= 0) this->SetPanelBounds(I, int16_t(R.Left), int16_t(R.Top), int16_t(R.Width), int16_t(R.Height));
        };
        const zrp::PanelRect master = rect(u.Master);
        const physical::XSeriesPanels r = physical::XSeriesLayout(
            V, master, rect(u.Osc1).Top, int32_t(this->Panels[size_t(this->TitlePanelIndex)]->Width));
        for (size_t k = 0; k < 3; ++k)
            put(u.Lfo[k], r.Lfo[k]);
        for (size_t n = 0; n < 2; ++n) {
            const zrp::OscPanelSet& p = this->OscUi[n];
            const physical::ModelSubPanels& s = r.Sub[n];
            put(p.Osc, r.Osc[n]);
            put(p.AMod, s.AMod);
            if (s.PitchPanels) {
                put(p.PMod, s.PMod);
                put(p.PitchAttack, s.PitchAttack);
                put(p.PitchRelease, s.PitchRelease);
            }
            for (int32_t i : {p.PMod, p.PitchAttack, p.PitchRelease})
                if (i >= 0) this->Panels[size_t(i)]->Visible = s.PitchPanels;
        }
        // The matrix keeps its place inside "VMod" and ends with the page.
        const zrp::PanelRect vmod = u.VMod >= 0 ? rect(u.VMod) : r.Page;
        for (int32_t m : {u.Matrix1, u.Matrix2, u.Matrix2Plus})
            if (m >= 0) {
                zrp::PanelRect x = rect(m);
                x.Top += r.Page.Top - vmod.Top;
                x.Left += r.Page.Left - vmod.Left;
                x.Height = std::min(x.Height, r.Page.Bottom() - x.Top);
                put(m, x);
            }
        // The engine's container, 500 high, ends with the pages here.
        if (u.Container >= 0) {
            zrp::PanelRect c = rect(u.Container);
            c.Height = r.Page.Bottom() - c.Top;
            put(u.Container, c);
        }
        for (int32_t i : {u.Filters, u.VMod})
            put(i, r.Page);
        if constexpr (requires { this->Seq1Panel; })
            for (int32_t i : {this->Seq1Panel, this->Seq2Panel})
                put(i, r.Page);
        if constexpr (requires { this->LayoutFXPages(0, 0, 0, 0); })
            this->LayoutFXPages(int16_t(r.Page.Left), int16_t(r.Page.Top), int16_t(r.Page.Width),
                                int16_t(r.Page.Height));
    }

    void UpdatePanels() override
    {
        Parent::UpdatePanels();
        this->CreatePresetButtons();
    }

    int32_t DeclareInstrumentParameters() override
    {
        auto& items = this->ParamInfos->Items;
        auto at = [&](int32_t I) -> TParamInfo* {
            if (I < 0 || I >= int32_t(items.size())) return nullptr;
            ClearParamInfoControl(items[size_t(I)]);
            return &items[size_t(I)];
        };
        for (const physical::ModelParamRow& r : physical::ModelParamRows())
            for (int32_t m = 0; m < 2; ++m) {
                TParamInfo* d = at(kStatic ? r.StaticIndex[size_t(m)] : r.DynamicIndex[size_t(m)]);
                if (!d) continue;
                const std::string hint = physical::HintOf(r, m, V);
                if (r.IntMax > 0)
                    InitParamInfoReal(r.Kind, *d, physical::NameOf(r, m), r.Randomizable, r.Default, r.IntMin, r.IntMax,
                                      float(r.Min), float(r.Max), r.Step, r.Descriptor, hint);
                else
                    InitParamInfoStep(r.Kind, *d, physical::NameOf(r, m), r.Randomizable, r.Default, r.Min, r.Max,
                                      r.Step, hint);
                PlaceModelControl(*d, r.Control[kStatic ? 0 : 1], m);
            }
        // The engine has placed its master row; its captions need a little more room here.
        for (TParamInfo& d : items)
            if (this->Ui.Master >= 0 && d.ControlPanel == this->Ui.Master)
                for (const physical::MasterShift& m : physical::kMasterColumnShifts)
                    if (d.ControlLeft == m.Left) {
                        d.ControlLeft += m.By;
                        break;
                    }
        // The card block: placeholders each card declares again.
        for (int32_t m = 0; m < 2; ++m) {
            const std::string osc = m == 0 ? "Osc1" : "Osc2";
            for (int32_t s = 0; s < physical::kCardSlots; ++s)
                if (TParamInfo* d = at(P().CardBlock[size_t(m)] + s))
                    InitParamInfo(ParamKind::Reserved, *d, "Reserved", 0, 0, 0, 1, "Do not use");
            if (TParamInfo* d = at(P().VibFrq[size_t(m)]))
                InitParamInfo(ParamKind::Hertz, *d, osc + "VibFrq", 0, m == 0 ? -12 : -10, -128, 60,
                              "Vibrato Frequency in hertz");
            if (TParamInfo* d = at(P().VibGain[size_t(m)]))
                InitParamInfo(ParamKind::RangePercent, *d, osc + "VibGain", 0, 0, 0, 127, "Gain of the vibrato");
        }
        return 1;
    }

    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override
    {
        auto v = std::make_unique<VoiceT>();
        v->SetFilterMode(1); // filter 1 keeps separate left and right settings
        for (int32_t n = 0; n < 2; ++n)
            v->Models[size_t(n)] = CreateModel(n);
        return v;
    }

    void InstrumentParameterChanged(int32_t I) override
    {
        cards::PluginLock lock(*this);
        ApplyLayerParameter(I);
    }

    // The tuners of every voice take the new key.
    void KeyChanged() override
    {
        Engine::KeyChanged();
        for (int32_t n = 0; n < 2; ++n)
            this->ParameterChanged(P().Diatonic[size_t(n)]);
    }

    // Static notes keep the master tune they started with; it reaches the next note start.
    void TuningChanged() override
    {
        Parent::TuningChanged();
        if constexpr (kStatic) EachVoice([&](VoiceT& x) { x.MasterTune = this->TotalTune; });
    }

    void UpgradeProgram(int32_t Program, int32_t Version) override
    {
        Parent::UpgradeProgram(Program, Version);
        if (Version < physical::kRootKeyShiftVersion)
            for (int32_t n = 0; n < 2; ++n)
                this->IncProgramParameter(Program, P().RootKey[size_t(n)], -physical::kRootKeyShift);
        if (Version < physical::kDistVolTrackVersion) {
            this->ResetParameterInProgram(Program, P().DistVolTrackAmt);
            this->ResetParameterInProgram(Program, P().DistVolTrackType);
        }
    }

    void Process() override
    {
        Loop loop{{{*this, this->SoundingCount, this->OldestVoiceIndex}}};
        std::array<zrp::Stage, 6> chain{};
        loop.Straight = HeldVoicesDirect &&
                        zrp::VoiceChain(this->State->Shaper, this->State->Filters[0].On, this->State->Filters[1].On, chain) == 0;
        this->RenderZRPBlockWith(loop, true);
        DCBlocker.Process(this->OutputBlock(0), this->Frames(), float(this->Info->SampleRate));
        Split.Frame = 0;
    }

    // The first controller inside the block keeps what the dynamic tick reads of the controllers
    // as it was before, with the controller's frame.
    void ReceiveMidi(const TCardMidiEvent& Event) override
    {
        if constexpr (!kStatic)
            if (Split.Frame == 0 && IsController(Event.Kind) && this->EventRenderFrame() > 0) {
                Split.Frame = this->EventRenderFrame();
                Split.Bend = this->PitchBendSemitones;
                std::copy_n(this->ChannelValues + cards::kFirstModDepth, Split.Depth.size(), Split.Depth.begin());
            }
        Parent::ReceiveMidi(Event);
    }

    bool ProcessBlock() override { return this->ProcessInstrumentBlock(); }

    // Card values per model, read by every voice's tick.
    std::array<float, 2> ScaleFactor{1.0f, 1.0f}, RootKey{60.0f, 60.0f};
    zrp::TStereoDCBlocker DCBlocker;
    // Test seam: off, held sub-blocks take the general path, which tests compare them with.
    bool HeldVoicesDirect = true;

protected:
    static bool IsController(int32_t Kind)
    {
        return Kind == cards::kKindCC || Kind == cards::kKindPitchBend || Kind == cards::kKindChannelPressure ||
               Kind == cards::kKindKeyPressure || Kind == cards::kKindRPN || Kind == cards::kKindNRPN;
    }
    // The controllers the dynamic tick reads as they were before the block's first controller
    // inside it, at Frame of the card's render (0: none this block).
    struct ControllerSplit {
        int32_t Frame = 0;
        float Bend = 0.0f;
        std::array<float, 4> Depth{};
    } Split;

    template <class F> void EachVoice(F&& Fn)
    {
        for (auto& p : this->Voices)
            if (auto* v = dynamic_cast<VoiceT*>(p.get())) Fn(*v);
    }

    void PlaceModelControl(TParamInfo& D, const physical::ControlSpot& C, int32_t Model)
    {
        const zrp::OscPanelSet& p = this->OscUi[size_t(Model)];
        int32_t panel = -1;
        switch (C.Panel) {
        case physical::ModelPanel::None:
            return;
        case physical::ModelPanel::Osc:
            panel = p.Osc;
            break;
        case physical::ModelPanel::AMod:
            panel = p.AMod;
            break;
        case physical::ModelPanel::PMod:
            panel = p.PMod;
            break;
        case physical::ModelPanel::PitchAttack:
            panel = p.PitchAttack;
            break;
        case physical::ModelPanel::PitchRelease:
            panel = p.PitchRelease;
            break;
        }
        if (panel < 0) return;
        const bool knob = C.Kind == cards::ControlKind::Knob;
        SetParamControl(D, int32_t(C.Kind), panel, C.Left, C.Top, knob ? physical::kKnobStyle : 0, C.Label,
                        knob ? 0 : int32_t(physical::kSmallControlLook));
    }

    float Mod(int32_t Param) const
    {
        const auto& m = this->State->ModAccumulator;
        return Param >= 0 && size_t(Param) < m.size() ? m[size_t(Param)] : 0.0f;
    }

    void Retune(VoiceT& X, int32_t N)
    {
        TDSPDiatonicTune1& t = N == 0 ? X.Level1.Oscs[0].Tune : X.Level2.Oscs[0].Tune;
        t.SetTranspose(float(this->GetParameterInt(P().Tune[size_t(N)])));
        t.SetFine(float(this->GetParameterInt(P().Fine[size_t(N)])) * 0.01f);
        t.SetKey(float(this->SongKey));
        t.SetDiatonic(float(this->GetParameterInt(P().Diatonic[size_t(N)])));
        t.InputValue = float(X.SoundingKey);
        t.Process();
    }

    void ApplyLayerParameter(int32_t I)
    {
        if (!this->ValidParameter(I)) return;
        const physical::XSeriesParams& p = P();
        const float v = this->GetParameter(I);
        const int32_t iv = this->GetParameterInt(I);
        const float S = float(this->Info->SamplesPerMs);
        auto level = [&] { return LevelToLin(v * 0.001f); };
        auto samples = [&](int32_t& Length, float& Recip) {
            Length = int32_t(float(TimecentsToMsInt(v)) * S);
            Recip = Length > 0 ? 1.0f / float(Length) : 0.0f;
        };
        for (int32_t n = 0; n < 2; ++n) {
            zrp::OscSettings& o = this->Osc[size_t(n)];
            const size_t k = size_t(n);
            if (I == p.Amount[k]) o.Amount = level();
            if (I == p.Pan[k]) {
                o.PanPosition = v / 127.0f;
                if constexpr (kStatic) {
                    o.RightGain = float(iv) / 127.0f;
                    o.LeftGain = 1.0f - o.RightGain;
                }
            }
            if (I == p.Tune[k] || I == p.Fine[k] || I == p.Diatonic[k]) EachVoice([&](VoiceT& x) { Retune(x, n); });
            for (size_t e = 0; e < 2; ++e) {
                if (I == p.EnvGain[e][k]) o.EnvWeight[e] = level();
                if (I == p.PitchEnv[e][k]) o.PitchEnv[e] = float(iv) * 0.3f;
            }
            for (size_t l = 0; l < 3; ++l) {
                if (I == p.AmpLfo[k][l]) o.AmpLfo[l] = level();
                if (I == p.PitchLfo[k][l]) o.PitchLfo[l] = level();
            }
            if (I == p.AttackStart[k]) o.AttackStart = v;
            if (I == p.AttackEnd[k]) o.AttackEnd = v;
            if (I == p.AttackTime[k]) samples(o.AttackTime, o.AttackRecip);
            if (I == p.ReleaseEnd[k]) o.ReleaseEnd = v;
            if (I == p.ReleaseTime[k]) samples(o.ReleaseTime, o.ReleaseRecip);
            if (I == p.ScaleTune[k]) {
                ScaleFactor[k] = v * 0.01f;
                if constexpr (kStatic) EachVoice([&](VoiceT& x) { x.ScaleFactor[k] = ScaleFactor[k]; });
            }
            if (I == p.RootKey[k]) {
                RootKey[k] = v;
                if constexpr (kStatic) EachVoice([&](VoiceT& x) { x.RootKey[k] = RootKey[k]; });
            }
        }
    }

    // Amounts and pans of both models; the dynamic variant also their pitch.
    void VoiceTick(TDSPSynthVoice& Voice) override
    {
        auto& x = static_cast<VoiceT&>(Voice);
        const physical::XSeriesParams& p = P();
        const std::array<float, 3>& lfo = this->ModSources.Values.Lfo;
        for (size_t n = 0; n < 2; ++n) {
            zrp::OscSettings& o = this->Osc[n];
            x.Amounts[n] = physical::TickAmount(o.Amount, o.AmpLfo, lfo, Mod(p.Amount[n]));
            const physical::PanGains g = physical::TickPan(o.PanPosition, Mod(p.Pan[n]));
            o.LeftGain = g.Left;
            o.RightGain = g.Right;
        }
        if constexpr (!kStatic) TickPitch(x, lfo);
    }

    // The tick reads an LFO through the models' amplitude depths and, with a moving pitch, their
    // pitch depths; the wheel's depths of LFO 1 and 2 follow the controllers at any time.
    bool CardHearsLfo(int32_t L) const override
    {
        const size_t l = size_t(L);
        for (const zrp::OscSettings& o : this->Osc) {
            if (o.AmpLfo[l] != 0.0f) return true;
            if (!kStatic && (o.PitchLfo[l] != 0.0f || L < 2)) return true;
        }
        return false;
    }

    void TickPitch(VoiceT& X, const std::array<float, 3>& Lfo)
    {
        const physical::XSeriesParams& p = P();
        const float key = float(X.SoundingKey);
        const float g = zrp::Ramp(X.GlideFromKey, key, X.Age, int32_t(this->State->GlideSamples));
        const bool released = X.State == kVoiceReleased;
        const float tune = Mod(kTuneParam);
        for (int32_t n = 0; n < 2; ++n) {
            const float a = zrp::PitchRampOffset(this->Osc[size_t(n)], X.Age, released, X.ReleaseAge);
            TDSPDiatonicTune1& t = n == 0 ? X.Level1.Oscs[0].Tune : X.Level2.Oscs[0].Tune;
            t.InputValue = g + Mod(p.Tune[size_t(n)]) + tune + a + this->TotalTune;
            t.Process();
        }
        if (released) X.ReleaseAge += this->Info->SamplesPerMs;
        X.GlidePitch = key;
        const float d1 = X.Envelope1.OutputValue - X.Envelope1.EffectiveSustain * X.Envelope1.Velocity;
        const float d2 = X.Envelope2.OutputValue - X.Envelope2.EffectiveSustain * X.Envelope2.Velocity;
        // A controller inside the block: the models keep the pitch before it up to its frame.
        const int32_t at = Split.Frame > 0 ? std::max(Split.Frame - X.Delay.Frames(), 0) : 0;
        X.PendingFrame = at;
        for (int32_t n = 0; n < 2; ++n) {
            const zrp::OscSettings& o = this->Osc[size_t(n)];
            const TDSPDiatonicTune1& t = n == 0 ? X.Level1.Oscs[0].Tune : X.Level2.Oscs[0].Tune;
            const auto modelHz = [&](float Bend, const float* Depth) {
                float pitch = t.OutputValue + Bend + d1 * o.PitchEnv[0] + d2 * o.PitchEnv[1];
                pitch = (1.0f + Mod(p.ScaleTune[size_t(n)])) * ScaleFactor[size_t(n)] * (pitch - 60.0f) +
                        RootKey[size_t(n)];
                const float l = (o.PitchLfo[0] + Depth[2 * n]) * Lfo[0] +
                                (o.PitchLfo[1] + Depth[2 * n + 1]) * Lfo[1] + o.PitchLfo[2] * Lfo[2];
                physical::NoteHz& hz = X.ModelHz[size_t(n)];
                return this->State->PitchMethod == 1 ? hz(pitch + l) : hz(pitch) + l * kPmHzPerUnit;
            };
            const float hz = modelHz(this->PitchBendSemitones, this->ChannelValues + cards::kFirstModDepth);
            TDSPSTK_Instrmnt& m = *X.Models[size_t(n)];
            if (at == 0) {
                m.SetFrequency(hz);
                continue;
            }
            X.PendingHz[size_t(n)] = hz;
            m.SetFrequency(modelHz(Split.Bend, Split.Depth.data()));
        }
    }

    // A model's block; with At > 0, its frequency becomes Hz at frame At.
    static void RenderModel(TDSPSTK_Instrmnt& M, int32_t At, float Hz)
    {
        const int32_t n = M.RenderBlockLength();
        if (At <= 0 || At >= n) {
            M.ProcessBlock();
            if (At > 0) M.SetFrequency(Hz);
            return;
        }
        {
            const dsp::BlockPart before(M, 0, At);
            M.ProcessBlock();
        }
        M.SetFrequency(Hz);
        const dsp::BlockPart after(M, At, n - At);
        M.ProcessBlock();
    }

    // The engine's voice loop with the models' block rendered before a voice's first sub-block
    // and read at the sub-block's offset. A sub-block whose envelopes hold one value throughout
    // (a sustained note) and that no shaper or filter touches goes from the models straight
    // into the card mix at one gain per model and channel.
    struct Loop : Engine::template AddingVoiceLoop<VoiceT> {
        using EngineLoop = typename Engine::template AddingVoiceLoop<VoiceT>;
        bool Straight = false; // no shaper or filter stage in this block
        bool Direct = false;   // the current sub-block's models wait for WriteOutput
        bool Held = false;     // the current sub-block's envelopes hold one value throughout
        VoiceT& Voice(int32_t i)
        {
            auto& c = static_cast<TInstrXSeriesLayer&>(this->C);
            VoiceT& v = static_cast<VoiceT&>(*c.Voices[size_t(i)]);
            if (v.State == kVoiceFree) return v;
            // A new voice ticks first, so its block starts at the tick's settings.
            if (v.TickCounter == -1) this->ControlTick(v);
            c.RenderModels(v);
            return v;
        }
        // Envelopes held at their sustain (or envelope 2 waiting for its delay) give one value
        // for the sub-block; on the straight path only that value is read, so the blocks get
        // their first entry alone.
        void RenderEnvelopes(VoiceT& X)
        {
            auto& c = static_cast<TInstrXSeriesLayer&>(this->C);
            const bool waits = zrp::Env2Waits(X.Age, c.Env2DelaySamples(), X.State);
            Held = Straight && Sustaining(X.Envelope1) && (waits || Sustaining(X.Envelope2));
            if (!Held) {
                EngineLoop::RenderEnvelopes(X);
                return;
            }
            HoldSustain(X.Envelope1);
            if (!waits) HoldSustain(X.Envelope2);
            c.Env1Block[0] = X.Envelope1.OutputValue;
            c.Env2Block[0] = X.Envelope2.OutputValue;
        }
        void OscillatorStage(VoiceT& X)
        {
            auto& c = static_cast<TInstrXSeriesLayer&>(this->C);
            const int32_t S = c.Info->SamplesPerMs;
            Direct = Held || (Straight && physical::FlatBlock(c.Env1Block.data(), S) &&
                              physical::FlatBlock(c.Env2Block.data(), S));
            if (!Direct) c.MixModels(X);
        }
        // Whether the envelope's next block of levels is its sustain throughout, leaving the rest
        // of its state as it is.
        static bool Sustaining(const TDSPADSR& E)
        {
            return E.Gate > 0.0f && !E.RecalcPending && !E.Crossfading && E.Position >= E.AttackLength + E.DecayLength;
        }
        // What rendering such a block of levels does to the envelope, without the block.
        static void HoldSustain(TDSPADSR& E)
        {
            E.Level = E.EffectiveSustain;
            E.HeldLevel = E.Level;
            E.OutputValue = std::clamp(E.Level, 0.0f, 1.0f);
        }
        void ProcessFilters(VoiceT& X)
        {
            if (!Straight) EngineLoop::ProcessFilters(X);
        }
        void WriteOutput(VoiceT& X, bool First, int32_t Offset)
        {
            if (Direct)
                static_cast<TInstrXSeriesLayer&>(this->C).AddHeldVoice(X, Offset);
            else
                EngineLoop::WriteOutput(X, First, Offset);
        }
        // A voice whose envelopes have ended tells its models before it is freed.
        bool EnvelopesFinished(VoiceT& X)
        {
            if (!(X.Envelope1.Finished && X.Envelope2.Finished)) return false;
            for (auto& m : X.Models)
                m->NoteOff(0.0f);
            return true;
        }
    };

    void RenderModels(VoiceT& X)
    {
        X.BlockCursor = 0;
        X.Model2Runs = physical::ModelRenders(V, this->Osc[1].Amount);
        const int32_t at = X.PendingFrame;
        X.PendingFrame = 0;
        RenderModel(*X.Models[0], at, X.PendingHz[0]);
        TDSPSTK_Instrmnt& m2 = *X.Models[1];
        if (X.Model2Runs) {
            RenderModel(m2, at, X.PendingHz[1]);
            X.Model2Cleared = nullptr;
        } else {
            if (at > 0) m2.SetFrequency(X.PendingHz[1]);
            if (X.Model2Cleared != m2.OutputBlock) {
                // A resting model's block stays silent: cleared once, not at every block.
                std::fill_n(m2.OutputBlock, m2.RenderBlockLength(), 0.0f);
                X.Model2Cleared = m2.OutputBlock;
            }
        }
    }

    // The sub-block's models, each at its amount and its weighted envelopes, panned into the
    // work blocks.
    void MixModels(VoiceT& X)
    {
        float* L = this->WorkL.data();
        float* R = this->WorkR.data();
        const int32_t S = this->Info->SamplesPerMs;
        const float* m1 = X.Models[0]->OutputBlock + X.BlockCursor;
        const float* m2 = X.Models[1]->OutputBlock + X.BlockCursor;
        const float* e1 = this->Env1Block.data();
        const float* e2 = this->Env2Block.data();
        // The settings in locals: the stores into the work blocks would make the loop read
        // them again at every sample.
        const zrp::OscSettings& o1 = this->Osc[0];
        const zrp::OscSettings& o2 = this->Osc[1];
        const float w11 = o1.EnvWeight[0], w12 = o1.EnvWeight[1], l1 = o1.LeftGain, r1 = o1.RightGain;
        // The engine's amplitude stage applies "Gain" after the models are mixed.
        const float a1 = X.Amounts[0];
        X.BlockCursor += S;
        if (!X.Model2Runs) {
            // Model 2's silent block would add exact zeros.
            physical::EachSample(S, [&](int32_t j, auto W) {
                using Lanes = decltype(W);
                const auto w = Lanes::Get(m1 + j) * a1 * (w11 * Lanes::Get(e1 + j) + w12 * Lanes::Get(e2 + j));
                Lanes::Put(L + j, w * l1);
                Lanes::Put(R + j, w * r1);
            });
            return;
        }
        const float w21 = o2.EnvWeight[0], w22 = o2.EnvWeight[1], l2 = o2.LeftGain, r2 = o2.RightGain;
        const float a2 = X.Amounts[1];
        physical::EachSample(S, [&](int32_t j, auto W) {
            using Lanes = decltype(W);
            const auto v1 = Lanes::Get(e1 + j), v2 = Lanes::Get(e2 + j);
            const auto w = Lanes::Get(m1 + j) * a1 * (w11 * v1 + w12 * v2);
            const auto y = Lanes::Get(m2 + j) * a2 * (w21 * v1 + w22 * v2);
            Lanes::Put(L + j, w * l1 + y * l2);
            Lanes::Put(R + j, w * r1 + y * r2);
        });
    }

    // A sub-block of held envelopes: what MixModels and the engine's amplitude stage do, with
    // every factor but the models and the gate level folded into one gain per model and channel.
    void AddHeldVoice(VoiceT& X, int32_t Offset)
    {
        const int32_t S = this->Info->SamplesPerMs;
        // The weights take the plain envelope values, the amplitude the curved ones.
        const float e1 = this->Env1Block[0], e2 = this->Env2Block[0];
        const float c1 = X.HeldLevels[0](this->Env1CurveTable, e1);
        const float c2 = X.HeldLevels[1](this->Env2CurveTable, e2);
        // Without a gate sequencer the gate level is 1 throughout.
        const float* gate = this->Ones.data();
        using Layer = typename Engine::Layer;
        if (this->VoiceGainRoutine != &Layer::GainEmpty && this->VoiceGainRoutine != &Layer::GainNone) {
            this->RunVoiceGain(X, 1.0f, 0.0f, S);
            gate = X.GateSeq1.OutputBlock;
        }
        const float amp = (1.0f - (1.0f - c1) * this->State->Envs[0].Amount) *
                          (1.0f - (1.0f - c2) * this->State->Envs[1].Amount) * this->State->Gain;
        const zrp::OscSettings& o1 = this->Osc[0];
        const zrp::OscSettings& o2 = this->Osc[1];
        const float k1 = X.Amounts[0] * (o1.EnvWeight[0] * e1 + o1.EnvWeight[1] * e2) * amp;
        const float l1 = k1 * o1.LeftGain, r1 = k1 * o1.RightGain;
        const float* m1 = X.Models[0]->OutputBlock + X.BlockCursor;
        const float* m2 = X.Models[1]->OutputBlock + X.BlockCursor;
        X.BlockCursor += S;
        float* mixL = this->ZRPMixLeft() + Offset;
        float* mixR = this->ZRPMixRight() + Offset;
        if (!X.Model2Runs) {
            physical::EachSample(S, [&](int32_t j, auto W) {
                using Lanes = decltype(W);
                const auto m = Lanes::Get(m1 + j) * Lanes::Get(gate + j);
                Lanes::Put(mixL + j, Lanes::Get(mixL + j) + m * l1);
                Lanes::Put(mixR + j, Lanes::Get(mixR + j) + m * r1);
            });
            return;
        }
        const float k2 = X.Amounts[1] * (o2.EnvWeight[0] * e1 + o2.EnvWeight[1] * e2) * amp;
        const float l2 = k2 * o2.LeftGain, r2 = k2 * o2.RightGain;
        physical::EachSample(S, [&](int32_t j, auto W) {
            using Lanes = decltype(W);
            const auto g = Lanes::Get(gate + j);
            const auto x1 = Lanes::Get(m1 + j) * g, x2 = Lanes::Get(m2 + j) * g;
            Lanes::Put(mixL + j, Lanes::Get(mixL + j) + x1 * l1 + x2 * l2);
            Lanes::Put(mixR + j, Lanes::Get(mixR + j) + x1 * r1 + x2 * r2);
        });
    }
};

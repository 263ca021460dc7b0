#pragma once

// The two-, three- and six-oscillator layers of the family, one implementation over N. Each
// voice carries N oscillators with the controls of the first; the layer declares them in the
// layout of multi_osc_layout.h in place of the one-oscillator set, pushes Amount, Waveform and
// the tuning group into every voice at once, and keeps everything else for the next control
// tick. Its render mixes the oscillators in parallel by their left and right gains, which it
// never derives itself: the cards built on it set them (or replace the render).

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cards/zrp/multi_osc_layout.h"
#include "cards/zrp/multi_osc_panels.h"
#include "cards/zrp/one_osc_base.h"

namespace zrp {

template <int N> struct OscVoiceClass;
template <> struct OscVoiceClass<2> {
    using Type = TDSPSynthVoice2;
};
template <> struct OscVoiceClass<3> {
    using Type = TDSPSynthVoice3;
};
template <> struct OscVoiceClass<6> {
    using Type = TDSPSynthVoice6;
};

// Oscillator I (0-based) of a voice of two or more oscillators.
template <class V> TVoiceOscillator& VoiceOsc(V& Voice, int32_t I)
{
    if (I == 0) return Voice.Level1.Oscs[0];
    if (I == 1) return Voice.Level2.Oscs[0];
    if constexpr (std::is_base_of_v<TDSPSynthVoice3, V>)
        if (I == 2) return Voice.Level3.Oscs[0];
    if constexpr (std::is_base_of_v<TDSPSynthVoice6, V>) return Voice.Levels4To6[size_t(I - 3)].Oscs[0];
    return Voice.Level1.Oscs[0];
}

// What the layer keeps per oscillator (card values, read by every voice's tick).
struct OscSettings {
    float Amount = 1.0f;
    float PanPosition = 64.0f / 127.0f;
    float LeftGain = 0.0f, RightGain = 0.0f; // set by the cards on the base
    float AmpFactor = 1.0f;
    std::array<float, 3> AmpLfo{}, PitchLfo{};
    std::array<float, 2> EnvWeight{1.0f, 0.0f}, PitchEnv{};
    float AttackStart = 0, AttackEnd = 0, ReleaseEnd = 0;
    int32_t AttackTime = 0, ReleaseTime = 0;
    float AttackRecip = 0, ReleaseRecip = 0;
    float LastPitch = 0;
};

// The pitch offset of an oscillator's attack and release ramps at a voice's age.
inline float PitchRampOffset(const OscSettings& O, int32_t Age, bool Released, int32_t ReleaseAge)
{
    float a =
        Age >= O.AttackTime ? O.AttackEnd : O.AttackStart + float(Age) * O.AttackRecip * (O.AttackEnd - O.AttackStart);
    if (Released) a += ReleaseAge >= O.ReleaseTime ? O.ReleaseEnd : float(ReleaseAge) * O.ReleaseRecip * O.ReleaseEnd;
    return a;
}

} // namespace zrp

template <int N, class Base = TRizududivGFXSynth> class TSCInstrOscs : public TSCInstr1Osc<Base> {
    static_assert(N == 2 || N == 3 || N == 6);

public:
    using Parent = TSCInstr1Osc<Base>;
    using Engine = typename Parent::Engine;
    using VoiceN = zrp::TZRPVoice<typename zrp::OscVoiceClass<N>::Type>;
    static constexpr int32_t kOscs = N;
    static constexpr zrp::WheelDepths kWheel = zrp::WheelDepthsFor(N);

    TSCInstrOscs()
    {
        cards::SetIdentity(*this, {N == 2 ? "SPSynth2" : N == 3 ? "SPSynth3" : "TSPSynth6",
                                   "Subtractive Synthesis using multiple Oscillators , 2 Filters , Wave Shaping ,Pitch "
                                   "Glide and two Envelopes . Modulation and routing options are included . ",
                                   nullptr, this->HelpContext, zrp::OscParamCount(N)});
    }

    static constexpr int32_t Param(zrp::OscField F, int32_t Osc, int32_t Lfo = 0)
    {
        return zrp::OscParamIndex(N, F, Osc, Lfo);
    }

    // The engine's declarations, then this layer's oscillator set in place of the parent's.
    void DeclareParameters() override
    {
        Engine::DeclareParameters();
        if (!this->ParamInfos || this->ParamInfos->Declared) return;
        DeclareInstrumentParameters();
    }

    int32_t DeclareInstrumentParameters() override
    {
        auto& items = this->ParamInfos->Items;
        for (const zrp::OscParamRow& row : zrp::kOscParamRows) {
            const bool perLfo = row.Field == zrp::OscField::PitchLfo || row.Field == zrp::OscField::AmpLfo;
            for (int32_t n = 0; n < N; ++n)
                for (int32_t k = 0; k < (perLfo ? 3 : 1); ++k) {
                    const int32_t i = Param(row.Field, n, k);
                    if (i >= int32_t(items.size())) continue;
                    TParamInfo& d = items[size_t(i)];
                    ClearParamInfoControl(d);
                    cards::ParamRow p = row;
                    if (p.Default == zrp::kDefault100Ms) p.Default = MsToTimecentsInt(100);
                    cards::DeclareRow(d, p, zrp::OscParamName(row, n, k));
                    d.Step = row.Step;
                    d.LegacyConversion = row.LegacyCode;
                    zrp::PlaceOscControl(d, row.Field, OscUi[size_t(n)], k);
                }
        }
        return 1;
    }

    // ---- editor panels ----

    // After the engine's panels: "Osc2".."OscN" in the oscillator area, each with its four
    // sub-panels; oscillator 1 keeps the engine's.
    void CreatePanels() override
    {
        Parent::CreatePanels();
        const auto& u = this->Ui;
        OscUi[0] = {u.Osc1, u.PMod, u.AMod, u.PitchAttack, u.PitchRelease};
        if (u.Master < 0 || u.Container < 0) return;
        auto add = [this](int32_t Under, const std::string& Caption) {
            auto* panel = new TSPThemeGUIPanel(this->Panels[size_t(Under)], Caption);
            panel->ShowCaption = true;
            return this->AddPanel(panel);
        };
        for (int32_t n = 1; n < N; ++n) {
            zrp::OscPanelSet& p = OscUi[size_t(n)];
            p.Osc = add(u.Container, "Osc" + std::to_string(n + 1));
            p.PMod = add(p.Osc, "PMod");
            p.AMod = add(p.Osc, "AMod");
            p.PitchAttack = add(p.Osc, "Pitch Attack");
            p.PitchRelease = add(p.Osc, "Pitch Release");
        }
    }

    // Two oscillator panels per notebook page, one above the other; the master row widened.
    void LayoutPanels() override
    {
        Parent::LayoutPanels();
        if (this->Ui.Master < 0) return;
        const zrp::PanelRects r = zrp::OscLayerLayout(N, this->EditorWidth);
        auto put = [this](int32_t I, const zrp::PanelRect& R) {
            if (I >= 0) this->SetPanelBounds(I, int16_t(R.Left), int16_t(R.Top), int16_t(R.Width), int16_t(R.Height));
        };
        put(this->Ui.Master, r.Master);
        put(this->Ui.Env1, r.Env1);
        put(this->Ui.Env2, r.Env2);
        put(this->Ui.Filters, r.Filters);
        put(this->Ui.VMod, r.VMod);
        for (int32_t m : {this->Ui.Matrix1, this->Ui.Matrix2, this->Ui.Matrix2Plus})
            put(m, r.Matrix);
        for (int32_t n = 0; n < N; ++n) {
            const zrp::OscPanelSet& p = OscUi[size_t(n)];
            const zrp::PanelRect osc = r.Osc[size_t(n)];
            zrp::PanelRect amod, pmod, release, attack;
            zrp::LayoutOscSubPanels(osc, 0, amod, pmod, release, attack);
            put(p.Osc, osc);
            put(p.AMod, amod);
            put(p.PMod, pmod);
            put(p.PitchRelease, release);
            put(p.PitchAttack, attack);
        }
    }

    // The oscillator notebook: "Osc 1+2", then a button per further page, "OE" after them.
    void UpdatePanels() override
    {
        Parent::UpdatePanels();
        if (this->Ui.Master < 0 || this->UiButtons.empty() || !OscButtons.empty()) return;
        TSPThemeGUINoteBookButton* osc = this->UiButtons[0];
        TSPThemeGUINoteBookButton* oe = nullptr;
        for (auto* b : this->UiButtons)
            if (b && b->Caption == "OE") oe = b;
        if (!osc) return;
        osc->Caption = "Osc 1+2";
        constexpr int32_t kStep = 64, kGroup = 11;
        const int32_t pages = (N + 1) / 2;
        for (int32_t page = 1; page < pages; ++page)
            OscButtons.push_back(this->AddNoteBookButton(zrp::OscPageCaption(N, page), kGroup, osc->Parent,
                                                         osc->Left + kStep * page, osc->Top, page));
        if (oe) this->PlaceNoteBookButton(oe, kGroup, osc->Left + kStep * pages, osc->Top, pages);
        for (int32_t n = 0; n < N; ++n)
            this->SetPanelPage(OscUi[size_t(n)].Osc, kGroup, int16_t(n / 2), 0);
        this->SetPanelPage(this->Ui.OE, kGroup, int16_t(pages), 0);
        // The lower area's buttons move into one row under "Osc2".
        if constexpr (N == 2) {
            const int32_t osc2 = OscUi[1].Osc;
            if (osc2 >= 0 && size_t(osc2) < this->Panels.size()) {
                const TSPThemeGUIPanel* p = this->Panels[size_t(osc2)];
                this->PlaceLowerPageRow(p->AbsLeft, p->GetBottom() + 2);
            }
        }
    }

    std::array<zrp::OscPanelSet, N> OscUi{};
    std::vector<TSPThemeGUINoteBookButton*> OscButtons;

    // Only the two-oscillator hook holds the global lock; the larger layers take none.
    void InstrumentParameterChanged(int32_t I) override
    {
        if constexpr (N == 2) {
            cards::PluginLock lock(*this);
            ApplyOscParameter(I);
        } else {
            ApplyOscParameter(I);
        }
    }

    // The tuners take the new key; nothing else is applied again.
    void KeyChanged() override
    {
        Engine::KeyChanged();
        for (int32_t n = 0; n < N; ++n)
            this->ParameterChanged(Param(zrp::OscField::Diatonic, n));
    }

    std::unique_ptr<TVORNVoice> CreateVoice(int16_t) override { return std::make_unique<VoiceN>(); }

    // One control tick of a voice: LFOs, amplitudes, glide, pitch attack and release per
    // oscillator, tuners, pitch modulation and both filters' cutoffs.
    void ControlTick(VoiceN& V)
    {
        using namespace zrp;
        const int32_t S = this->Info->SamplesPerMs;
        const std::array<float, 3> l = this->StartTick(V);
        for (int32_t n = 0; n < N; ++n) {
            const OscSettings& o = Osc[size_t(n)];
            VoiceOsc(V, n).Osc.SetAmplitude(o.Amount + o.AmpLfo[0] * l[0] + o.AmpLfo[1] * l[1] + o.AmpLfo[2] * l[2]);
        }
        const float d1 = V.Envelope1.OutputValue - V.Envelope1.EffectiveSustain * V.Envelope1.Velocity;
        const float d2 = V.Envelope2.OutputValue - V.Envelope2.EffectiveSustain * V.Envelope2.Velocity;
        const float key = float(V.SoundingKey);
        const float g = Ramp(V.GlideFromKey, key, V.Age, int32_t(this->State->GlideSamples));
        const bool released = V.State == kVoiceReleased;
        for (int32_t n = 0; n < N; ++n)
            VoiceOsc(V, n).Tune.InputValue =
                g + PitchRampOffset(Osc[size_t(n)], V.Age, released, V.ReleaseAge) + float(this->Transpose);
        if (released) V.ReleaseAge += S;
        V.GlidePitch = key;
        const float* depth = this->ChannelValues + cards::kFirstModDepth;
        for (int32_t n = 0; n < N; ++n) {
            OscSettings& o = Osc[size_t(n)];
            TVoiceOscillator& vo = VoiceOsc(V, n);
            vo.Tune.Process();
            auto wheel = [&](int32_t k) { return kWheel[size_t(n)][size_t(k)] < 0 ? 0.0f : depth[kWheel[n][k]]; };
            const float pm =
                l[0] * (o.PitchLfo[0] + wheel(0)) + l[1] * (o.PitchLfo[1] + wheel(1)) + l[2] * o.PitchLfo[2];
            o.LastPitch = vo.Tune.OutputValue + this->PitchBendSemitones + d1 * o.PitchEnv[0] + d2 * o.PitchEnv[1];
            if (this->State->PitchMethod == 1) {
                o.LastPitch += pm;
                vo.Osc.SetPitch(o.LastPitch);
            } else {
                vo.Osc.SetPitch(o.LastPitch);
                vo.Osc.SetFrequency(vo.Osc.GetFrequency() + pm * kPmHzPerUnit);
            }
        }
        this->TickFilterCutoffs(V, l);
        V.TickCounter = 0;
    }

    // One block, sample by sample: the oscillators weighted by both envelopes and mixed in
    // parallel by their gains, then shaper and filters as the engine chains them.
    void Process() override
    {
        this->RenderSampleBySample(
            [](TVORNVoice& V) { return dynamic_cast<VoiceN*>(&V); }, [this](VoiceN& V) { ControlTick(V); },
            [this](VoiceN& V, float E1, float E2, float& L, float& R) {
                L = R = 0.0f;
                for (int32_t n = 0; n < N; ++n) {
                    const zrp::OscSettings& o = Osc[size_t(n)];
                    TDSPOscillator& osc = zrp::VoiceOsc(V, n).Osc;
                    osc.Process();
                    const float s = (E1 * o.EnvWeight[0] + E2 * o.EnvWeight[1]) * osc.OutputValue;
                    L += s * o.LeftGain;
                    R += s * o.RightGain;
                }
            },
            [](VoiceN&) {});
    }

    std::array<zrp::OscSettings, N> Osc{};

protected:
    // The control of field F of oscillator Osc (LFO Lfo) on its panel, when the card has one.
    template <class F> void EachVoiceN(F&& Fn)
    {
        for (auto& p : this->Voices)
            if (auto* v = dynamic_cast<VoiceN*>(p.get())) Fn(*v);
    }

    void ApplyOscParameter(int32_t I)
    {
        using namespace zrp;
        const OscParam p = DecodeOscParam(N, I);
        if (p.Field == OscField::None || !this->ValidParameter(I)) return;
        OscSettings& o = Osc[size_t(p.Osc)];
        const float v = this->GetParameter(I);
        const int32_t iv = this->GetParameterInt(I);
        const float S = float(this->Info->SamplesPerMs);
        auto time = [&](int32_t& Samples, float& Recip) {
            Samples = int32_t(float(TimecentsToMsInt(float(iv))) * S);
            Recip = ReciprocalF(float(Samples));
        };
        switch (p.Field) {
        case OscField::Amount:
            o.Amount = LevelToLin(v * 0.001f);
            EachVoiceN([&](VoiceN& x) { VoiceOsc(x, p.Osc).Osc.SetAmplitude(o.Amount); });
            break;
        case OscField::Pan:
            o.PanPosition = float(iv) / 127.0f;
            break;
        case OscField::Waveform:
            EachVoiceN([&](VoiceN& x) { VoiceOsc(x, p.Osc).Osc.SetWaveform(float(iv)); });
            break;
        case OscField::Tune:
        case OscField::Fine:
        case OscField::Diatonic:
            EachVoiceN([&](VoiceN& x) { Retune(x, p.Osc); });
            break;
        case OscField::PitchLfo:
            o.PitchLfo[size_t(p.Lfo)] = LevelToLin(v * 0.001f);
            break;
        case OscField::PitchEnv1:
        case OscField::PitchEnv2:
            o.PitchEnv[p.Field == OscField::PitchEnv1 ? 0 : 1] = float(iv) * 0.3f;
            break;
        case OscField::PattStart:
            o.AttackStart = v;
            break;
        case OscField::PattEnd:
            o.AttackEnd = v;
            break;
        case OscField::PattTime:
            time(o.AttackTime, o.AttackRecip);
            break;
        case OscField::PrelEnd:
            o.ReleaseEnd = v;
            break;
        case OscField::PrelTime:
            time(o.ReleaseTime, o.ReleaseRecip);
            break;
        case OscField::AmpLfo:
            o.AmpLfo[size_t(p.Lfo)] = LevelToLin(v * 0.001f);
            break;
        case OscField::ToEnv1:
        case OscField::ToEnv2:
            o.EnvWeight[p.Field == OscField::ToEnv1 ? 0 : 1] = LevelToLin(v * 0.001f);
            break;
        case OscField::None:
            break;
        }
    }

    void Retune(VoiceN& V, int32_t N0)
    {
        using zrp::OscField;
        TDSPDiatonicTune1& t = zrp::VoiceOsc(V, N0).Tune;
        t.SetTranspose(float(this->GetParameterInt(Param(OscField::Tune, N0))));
        t.SetFine(float(this->GetParameterInt(Param(OscField::Fine, N0))) * 0.01f);
        t.SetKey(float(this->SongKey));
        t.SetDiatonic(float(this->GetParameterInt(Param(OscField::Diatonic, N0))));
        t.InputValue = float(V.SoundingKey);
        t.Process();
    }
};

template <class Base = TRizududivGFXSynth> using TSCInstr2Osc = TSCInstrOscs<2, Base>;
template <class Base = TRizududivGFXSynth> using TSCInstr3Osc = TSCInstrOscs<3, Base>;
template <class Base = TRizududivGFXSynth> using TSCInstr6Osc = TSCInstrOscs<6, Base>;

/*
 * Adds two gate sequencers per voice to a card class and drives them from card parameters.
 * ArpRoleIndex maps each role to a parameter, and BuildArpParamMap derives the reverse map that
 * lets ParameterChanged pass a value through ApplyRole to the sequencers of all voices. A power
 * change also picks the gain routine that the renderer reaches through RunVoiceGain. The Compose
 * menu aims at one sequencer and writes its steps as ordinary parameter changes, so they take the
 * same path. Roles must be placed and the reverse map built before a change can reach a sequencer.
 */
#pragma once

// The two gate sequencers of every voice as card parameters: a card that sets
// ArpLayerEnabled and places the roles (arp_roles.h) gets their declaration, the fan-out of
// every change to the sequencers of all voices, the gain routine its voice renderer calls,
// and the step commands of the "Compose" menu. Cards that do not enable it see no change.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <type_traits>
#include <vector>

#include "foundation/conversions.h"
#include "foundation/music_theory.h"
#include "plugins/param_info.h"
#include "synthengine/compose_hooks.h"
#include "synthengine/compose_menus.h"
#include "synthengine/fx_rack.h"
#include "synthengine/seq_panels.h"
#include "synthengine/step_composer.h"
#include "synthengine/arp_roles.h"
#include "synthengine/gate_sequencer.h"
#include "synthengine/glide.h"
#include "themes/button_controls.h"

namespace synth {

inline constexpr int32_t kArpLayerVersion = 12; // programs of older versions hold the old power values

// Compose menu codes.
enum ComposeCode : int32_t {
    kComposeCompose = 1,
    kComposeSettings = 2,
    kComposeShiftLeft = 3,
    kComposeShiftLeft4 = 4,
    kComposeShiftRight = 5,
    kComposeShiftRight4 = 6,
    kComposeTransposeUp = 7,
    kComposeTransposeDown = 8,
    kComposeTransposeUp12 = 9,
    kComposeTransposeDown12 = 10,
    kComposeAlter = 11,
    kComposeAllZero = 12,
    kComposeAllOff = 13,
    // Codes 14 to 19 and 20 to 28 are ranges that ComposeMenuAction resolves by subtraction, so no
    // other command may take a number inside them.
    kComposeFirstPreset = 14, // .. 19
    kComposeFirstBeat = 20,   // .. 28
    kComposeHelp = 29,
    kComposeRoutePitchGate = 30,
    kComposeRouteLevelGate = 31,
    kComposeRoutePitch = 32,
    kComposeRouteLevel = 64,
    kComposeRouteGate = 65,
    kComposeRouteNone = 66,
};

// Step length in ticks of the "Beat" entries 0..8.
inline constexpr std::array<int32_t, 9> kBeatTicks{480, 240, 120, 60, 40, 30, 20, 15, 10};

// Chance, Tie and Off are percentages. Alter is the furthest that AlterSteps may move a step in
// either direction.
struct ComposePreset {
    int32_t Min, Max, Chance, Tie, Off, Alter;
};
// The "Predef" menu pairs these by position with kPredefCaptions, so both must keep the same order
// and length.
inline constexpr std::array<ComposePreset, 6> kComposePresets{{
    {-3, 3, 100, 0, 0, 7},
    {0, 12, 100, 0, 0, 7},
    {-3, 3, 100, 25, 25, 7},
    {0, 12, 100, 25, 25, 7},
    {-7, 7, 100, 58, 58, 7},
    {-24, 24, 100, 58, 58, 7},
}};

// Declares a parameter as its role says.
inline void DeclareRoleParam(TParamInfo& D, const ArpRoleInfo& I)
{
    // Only a step other than 1 has to be passed on; the plain initialiser takes no step argument.
    if (I.Step != 1.0f)
        InitParamInfoStep(I.Kind, D, I.Name, 0, I.Default, I.Min, I.Max, I.Step, I.Hint);
    else
        InitParamInfo(I.Kind, D, I.Name, 0, I.Default, I.Min, I.Max, I.Hint);
    // Set afterwards because neither initialiser is given this flag.
    D.ProgramIndependent = I.ProgramIndependent ? 1 : 0;
}

// The "Compose" popup of gate sequencer Seq (0, 1) of a two-sequencer layer card.
template <class Card> void FillGateSeqComposeMenu(Card& C, int32_t Seq, TMenuItemModel& M);

// A step value kept inside -64..64.
inline float LimitStep(float V) { return std::clamp(V, -64.0f, 64.0f); }

} // namespace synth

// The virtual hooks run the Layer version first and, apart from EndUpdate, add nothing while the
// layer is off. The page hooks test this indirectly: with ArpLayerEnabled false no panels are made
// and Seq1Panel stays -1.
template <class Base = TDSPPLuginX> class TRizudUdivArpSynth : public TRizududivSynth<Base> {
public:
    using Layer = TRizududivSynth<Base>;
    // The voice gain routine: level ramp Start + Increment x i over N samples into Seq1's block.
    using GainRoutine = void (*)(TRizudUdivArpSynth& Card, TDSPSynthVoice& Voice, float Start, float Increment,
                                 int32_t N);

    // With the map empty, RoleOf answers -1 for any index.
    ~TRizudUdivArpSynth() override { ArpParamRole.clear(); }

    // ---- roles ----
    // Sizes the reverse map to the parameter count and writes every placed role into it.
    void BuildArpParamMap()
    {
        // A negative count gives an empty map. Entries start at -1, meaning that the parameter has
        // no role.
        ArpParamRole.assign(size_t(std::max(this->ParameterCount, 0)), int16_t(-1));
        for (int32_t r = 0; r < synth::kArpRoleCount; ++r) {
            const int32_t p = ArpRoleIndex[size_t(r)];
            // If two roles are placed on one parameter, the higher role overwrites the lower one
            // here, though RoleIndex still finds both. Run this again after changing ArpRoleIndex
            // or the parameter count, or RoleOf keeps answering from the old placement.
            if (p >= 0 && size_t(p) < ArpParamRole.size()) ArpParamRole[size_t(p)] = int16_t(r);
        }
    }
    // Gives -1 for any index outside the map, which includes every index before BuildArpParamMap
    // has run; ParameterChanged then passes nothing to the sequencers.
    int32_t RoleOf(int32_t Index) const
    {
        return Index >= 0 && size_t(Index) < ArpParamRole.size() ? ArpParamRole[size_t(Index)] : -1;
    }
    // Parameter index of a role; -1 when it is not placed or outside the table.
    int32_t RoleIndex(int32_t Role) const
    {
        return Role >= 0 && Role < synth::kArpRoleCount ? ArpRoleIndex[size_t(Role)] : -1;
    }
    // Step 1's parameter index of sequencer Seq (0, 1).
    int32_t FirstStepIndex(int32_t Seq) const { return RoleIndex(Seq * synth::kSeqRoleCount + synth::kSeqFirstStep); }

    void DeclareParameters() override
    {
        Layer::DeclareParameters();
        // Declared is tested after the Layer call, so Layer must leave it unset on the first run
        // or the roles would never be declared.
        if (!ArpLayerEnabled || !this->ParamInfos || this->ParamInfos->Declared) return;
        const auto& roles = synth::ArpRoles();
        for (int32_t r = 0; r < synth::kArpRoleCount; ++r) {
            const int32_t p = ArpRoleIndex[size_t(r)];
            // Unplaced roles are skipped, so a card may place just some of them.
            if (p < 0 || size_t(p) >= this->ParamInfos->Items.size()) continue;
            const synth::ArpRoleInfo& info = roles[size_t(r)];
            TParamInfo& d = this->ParamInfos->Items[size_t(p)];
            synth::DeclareRoleParam(d, info);
            if (!info.Label.empty()) d.ControlLabel = info.Label;
        }
        // Controls need a panel to sit on, so they get a pass of their own. A card without an
        // editor has its roles declared above and skips this part.
        for (int32_t seq = 0; seq < 2; ++seq) {
            const int32_t panel = seq == 0 ? Seq1Panel : Seq2Panel;
            if (panel < 0) continue;
            for (const synth::StepControl& c : synth::GateSeqControls(seq)) {
                const int32_t p = RoleIndex(c.Role);
                if (p < 0 || size_t(p) >= this->ParamInfos->Items.size()) continue;
                SetParamControl(this->ParamInfos->Items[size_t(p)], c.Kind, panel, c.Left, c.Top, 0, c.Label, c.Style);
            }
        }
    }

    // ---- editor pages "Seq1" and "Seq2" ----
    static constexpr bool kHasFXRack = std::is_base_of_v<TRizududivGFXSynth, Base>;
    void CreatePanels() override
    {
        Layer::CreatePanels();
        // Without an editor or a body the panel indexes stay at -1, which tells the layout and
        // update steps to do nothing.
        if (!ArpLayerEnabled || !this->HasEditor() || !this->Body) return;
        TSPThemeGUIControl* parent = PageParent();
        for (int32_t* p : {&Seq1Panel, &Seq2Panel}) {
            auto* panel = new TSPThemeGUIPanel(parent, p == &Seq1Panel ? "Seq1" : "Seq2");
            panel->ShowCaption = false;
            *p = this->AddPanel(panel);
        }
    }
    // Both take the place of the FX pages: the main panel's width, 150 high.
    void LayoutPanels() override
    {
        Layer::LayoutPanels();
        if (Seq1Panel < 0) return;
        const TSPThemeGUIPanel* title = this->Panels[size_t(this->TitlePanelIndex)];
        // The default place is under the title panel with a gap of 20: a title at top 10 with
        // height 150 puts the pages at 180.
        int16_t left = int16_t(title->AbsLeft), top = int16_t(title->AbsTop + title->Height + 20);
        // The FX members are named only inside if constexpr, so a Base without the FX rack still
        // compiles.
        if constexpr (kHasFXRack) {
            if (this->ReverbPanel >= 0) {
                const TSPThemeGUIPanel* fx = this->Panels[size_t(this->ReverbPanel)];
                left = int16_t(fx->AbsLeft);
                top = int16_t(fx->AbsTop);
            }
        }
        // Both panels get the same rectangle; SetPanelPage puts them on different pages of one
        // group.
        for (int32_t p : {Seq1Panel, Seq2Panel})
            this->SetPanelBounds(p, left, top, int16_t(title->Width), int16_t(synth::kGateSeqPanelHeight));
    }
    // Page buttons before the FX row, sub-preset groups and the pages' buttons; made once.
    void UpdatePanels() override
    {
        Layer::UpdatePanels();
        if (Seq1Panel < 0 || !this->Body) return;
        // The style refresh runs on every call, unlike the button setup below it.
        for (int32_t p : {Seq1Panel, Seq2Panel}) {
            this->Panels[size_t(p)]->StyleIndex = this->StyleTable[2 * this->StyleSelectors[2]];
            this->Panels[size_t(p)]->Changed();
        }
        // The first page button doubles as the made-once flag. Without this return each update
        // would add another set of buttons.
        if (GateSeqNoteBookButtons[0]) return;
        int32_t fxButtons = 0, activePage = synth::kGateSeqFirstPage;
        if constexpr (kHasFXRack) {
            // When the FX buttons exist, all eight join the row and page 5 is the active one;
            // otherwise it is the first sequencer page.
            if (this->FXNoteBookButtons[0]) fxButtons = 8, activePage = 5;
        }
        const std::vector<synth::PageButton> buttons = synth::GateSeqPageButtons(fxButtons);
        TSPThemeGUIControl* parent = PageParent();
        for (size_t k = 0; k < buttons.size(); ++k) {
            const synth::PageButton& b = buttons[k];
            // Entries 0 and 1 are new buttons for the sequencers. Entry k from 2 up stands for FX
            // button k - 2, which already exists and is only moved into this group, so the list
            // may hold at most eight such entries.
            if (k < 2) {
                GateSeqNoteBookButtons[k] =
                    this->AddNoteBookButton(b.Caption, synth::kGateSeqPageGroup, parent, b.Left, b.Top, b.Page);
                continue;
            }
            if constexpr (kHasFXRack)
                this->PlaceNoteBookButton(this->FXNoteBookButtons[k - 2], synth::kGateSeqPageGroup, b.Left, b.Top,
                                          b.Page);
        }
        for (int32_t seq = 0; seq < 2; ++seq) {
            const int32_t panel = seq == 0 ? Seq1Panel : Seq2Panel;
            this->SetPanelPage(panel, synth::kGateSeqPageGroup, int16_t(synth::kGateSeqFirstPage + seq),
                               int16_t(activePage));
            const synth::SubPresetGroupRoles g = synth::GateSeqSubPresetGroup(seq);
            // A group that already exists under this key is left as it is, parameters included.
            if (!this->FindSubPresetGroup(g.Key)) {
                this->AddSubPresetGroup(g.Key, g.Name);
                // Ranges include their last role, and unplaced roles are left out of the group.
                for (const synth::RoleRange& range : g.Roles)
                    for (int32_t r = range.First; r <= range.Last; ++r)
                        if (RoleIndex(r) >= 0) this->AddSubPresetParameter(g.Key, int16_t(RoleIndex(r)));
            }
            GateSeqPresetButtons[size_t(seq)] =
                this->AddSubPresetsButton("Preset", int16_t(synth::kGateSeqPresetButton.Left),
                                          int16_t(synth::kGateSeqPresetButton.Top), int16_t(g.Key), panel);
            GateSeqComposeButtons[size_t(seq)] = this->AddPopupButton(
                "Compose", panel, synth::kGateSeqComposeButton.Left, synth::kGateSeqComposeButton.Top, seq,
                [this, seq](TSPThemeGUIControl*, TMenuItemModel& Items, bool) {
                    // The callback keeps the card's this pointer, so the button must not be used
                    // after the card is gone. The template is declared above the class and defined
                    // below it, because it needs the complete card type.
                    synth::FillGateSeqComposeMenu(*this, seq, Items);
                });
        }
    }
    // "Seq1", "Seq2" notebook buttons, their "Preset" and "Compose" buttons (null without an editor).
    std::array<TSPThemeGUINoteBookButton*, 2> GateSeqNoteBookButtons{};
    std::array<TSPThemeGUISubPresetsButton*, 2> GateSeqPresetButtons{};
    std::array<TSPThemeGUIPopupButton*, 2> GateSeqComposeButtons{};

    // Applies a parameter to the sequencers of every voice (the framework holds the card lock).
    void ParameterChanged(int32_t Index) override
    {
        // Layer sees the change first, whether or not the parameter has a role here.
        Layer::ParameterChanged(Index);
        if (!ArpLayerEnabled) return;
        const int32_t role = RoleOf(Index);
        if (role < 0) return;
        ApplyRole(role, Index);
    }

    // Default NRPNs: power, length, item length, swing and glide of Seq1, then of Seq2.
    void DefaultControllerMap() override
    {
        Layer::DefaultControllerMap();
        if (!ArpLayerEnabled) return;
        for (int32_t s = 0; s < 2; ++s)
            for (int32_t r : {synth::kSeqPower, synth::kSeqLen, synth::kSeqLenF, synth::kSeqSwing, synth::kSeqGlide}) {
                // Seq2's roles repeat Seq1's in the same order, kSeqRoleCount further on, so one
                // expression serves both.
                const int32_t p = RoleIndex(s * synth::kSeqRoleCount + r);
                if (p >= 0) this->MapParameterToNRPN(p);
            }
    }

    void UpgradeProgram(int32_t Program, int32_t Version) override
    {
        Layer::UpgradeProgram(Program, Version);
        // Newer programs already hold current power values; converting them again would turn a 3
        // or 4 into 2.
        if (!ArpLayerEnabled || Version >= synth::kArpLayerVersion) return;
        for (int32_t s = 0; s < 2; ++s) {
            const int32_t p = RoleIndex(s * synth::kSeqRoleCount + synth::kSeqPower);
            if (p < 0 || !this->ValidProgram(Program)) continue;
            const auto& values = this->Programs[size_t(Program)].Values;
            // A program may hold fewer values than the card has parameters, so the index is
            // checked against both.
            if (size_t(p) >= values.size() || !this->ValidParameter(p)) continue;
            // Programs hold values normalised to the parameter's range.
            const TParamInfo& info = this->ParamInfo(p);
            // Turns the stored 0..1 value back into parameter units before the test. With a range
            // of 0 to 4, for example, a stored 0.5 is 2.0 and becomes 2, while 0.02 is 0.08 and
            // becomes 0.
            const float power = info.Min + (info.Max - info.Min) * values[size_t(p)];
            this->SetProgramParameter(Program, p, power < 0.1f ? 0.0f : 2.0f);
        }
    }

    void EndUpdate(bool FullUpdate) override
    {
        Layer::EndUpdate(FullUpdate);
        // The tempo goes to the voices before the restart, so the sequencers start again with the
        // current tempo already passed on.
        this->UpdateVoicesTempo();
        RestartVoiceSequencers();
    }

    void RestartVoiceSequencers()
    {
        // Covers the whole voice list, whether or not a voice is sounding. Each sequencer is
        // recalculated before it is restarted.
        ForEachVoice([](TDSPSynthVoice& v) {
            for (TDSPSequencer* s : {&v.GateSeq1, &v.GateSeq2}) {
                s->Recalculate();
                s->Restart();
            }
        });
    }

    // ---- gain ----
    virtual void SelectVoiceGainRoutine()
    {
        // An unplaced power parameter reads as 0, so its sequencer counts as off.
        Seq1On = PowerOf(0) > 0;
        Seq2On = PowerOf(1) > 0;
        // Choosing here, when power changes, spares the renderer from testing on and off for each
        // block. A disabled layer gets the routine that writes nothing, while an enabled one with
        // both sequencers off still gets the plain ramp.
        if (!ArpLayerEnabled)
            VoiceGainRoutine = &GainEmpty;
        else if (Seq1On && Seq2On)
            VoiceGainRoutine = &GainBoth;
        else if (Seq1On)
            VoiceGainRoutine = &GainSeq1;
        else if (Seq2On)
            VoiceGainRoutine = &GainSeq2;
        else
            VoiceGainRoutine = &GainNone;
    }
    // The voice's gain for the block into its Seq1 block; the renderer calls it once per voice.
    void RunVoiceGain(TDSPSynthVoice& Voice, float Start, float Increment, int32_t N)
    {
        // The sequencers' output blocks must already hold this block's samples, because the
        // routines read them and then overwrite Seq1's. N must not exceed the length of
        // OutputBlock.
        VoiceGainRoutine(*this, Voice, Start, Increment, N);
    }

    // Leaves Seq1's block untouched, so a card with the layer off must not take its gain from
    // there.
    static void GainEmpty(TRizudUdivArpSynth&, TDSPSynthVoice&, float, float, int32_t) {}
    static void GainNone(TRizudUdivArpSynth&, TDSPSynthVoice& V, float Start, float Inc, int32_t N)
    {
        // Nothing is read from the sequencers: Start 0.5 and Inc 0.01 give 0.53 at sample 3,
        // whatever the block held.
        synth::FillSamples(V.GateSeq1.OutputBlock, N, [=](int32_t i) { return Start + Inc * float(i); });
    }
    static void GainSeq1(TRizudUdivArpSynth&, TDSPSynthVoice& V, float Start, float Inc, int32_t N)
    {
        float* out = V.GateSeq1.OutputBlock;
        // The fill must come first, since the next line multiplies what is in the block. With 1.0
        // in place only the ramp is left.
        if (Constant(V.GateSeq1)) std::fill(out, out + N, 1.0f);
        // Works in place: each sample is computed from its own old value, so no sample may depend
        // on one already written.
        synth::FillSamples(out, N, [=](int32_t i) { return out[i] * (Start + Inc * float(i)); });
    }
    static void GainSeq2(TRizudUdivArpSynth&, TDSPSynthVoice& V, float Start, float Inc, int32_t N)
    {
        // The result goes to Seq1's block even though only Seq2 is on, because the renderer looks
        // for the gain there in every mode.
        float* out = V.GateSeq1.OutputBlock;
        float* two = V.GateSeq2.OutputBlock;
        if (Constant(V.GateSeq2)) std::fill(two, two + N, 1.0f);
        synth::FillSamples(out, N, [=](int32_t i) { return two[i] * (Start + Inc * float(i)); });
    }
    static void GainBoth(TRizudUdivArpSynth&, TDSPSynthVoice& V, float Start, float Inc, int32_t N)
    {
        // Two running sequencers add rather than multiply: outputs of 0.5 and 0.25 under a ramp
        // value of 0.8 give 0.75 x 0.8 = 0.6.
        float* out = V.GateSeq1.OutputBlock;
        const float* two = V.GateSeq2.OutputBlock;
        if (Constant(V.GateSeq1)) std::fill(out, out + N, 1.0f);
        if (Constant(V.GateSeq2))
            synth::FillSamples(out, N, [=](int32_t i) { return out[i] * (Start + Inc * float(i)); });
        else
            synth::FillSamples(out, N, [=](int32_t i) { return (out[i] + two[i]) * (Start + Inc * float(i)); });
    }

    // ---- step commands (GUI thread, through the parameter path) ----
    void FillSteps(int32_t First, int32_t Value)
    {
        // First must be the index of a placed step 1, and the other steps must follow it without
        // gaps, because all step commands address them as First + k.
        for (int32_t k = 0; k < kGateSeqSteps; ++k)
            this->SetParameter(First + k, float(Value));
    }
    void TransposeSteps(int32_t Amount, int32_t First)
    {
        const float dir = Amount < 0 ? -1.0f : 1.0f;
        // Moves one unit per pass and reads each step back every time, so it relies on
        // SetParameter taking effect at once. An Amount of 12 takes a step of 5 to 17 in twelve
        // writes.
        for (int32_t pass = 0; pass < std::abs(Amount); ++pass)
            for (int32_t k = 0; k < kGateSeqSteps; ++k) {
                const float v = this->GetParameter(First + k);
                // 64 and -64 are the tie and off marks, not pitches, so transposing leaves them
                // alone.
                if (v == 64.0f || v == -64.0f) continue;
                this->SetParameter(First + k, synth::LimitStep(v + dir));
            }
    }
    void RotateSteps(int32_t Amount, int32_t Count, int32_t First)
    {
        // Only the first Count steps rotate, so steps beyond the sequencer's length keep their
        // values. Fewer than two leave nothing to rotate, and a zero would break the iterator
        // arithmetic below.
        Count = std::min(Count, kGateSeqSteps);
        if (Count < 2) return;
        std::array<float, kGateSeqSteps> v{};
        for (int32_t k = 0; k < Count; ++k)
            v[size_t(k)] = this->GetParameter(First + k);
        // With steps 1 2 3 4, an Amount of -1 gives 2 3 4 1 and an Amount of 1 gives 4 1 2 3. An
        // Amount equal to Count brings the original order back.
        for (int32_t pass = 0; pass < std::abs(Amount); ++pass) {
            if (Amount < 0)
                std::rotate(v.begin(), v.begin() + 1, v.begin() + Count);
            else
                std::rotate(v.begin(), v.begin() + Count - 1, v.begin() + Count);
        }
        // Written only after the copy is complete, so no step is overwritten before it has been
        // read.
        for (int32_t k = 0; k < Count; ++k)
            this->SetParameter(First + k, v[size_t(k)]);
    }
    void AlterSteps(int32_t First)
    {
        for (int32_t k = 0; k < kGateSeqSteps; ++k) {
            // Draw stays below 1, so a chance of 1.0 reaches every step and a chance of 0 reaches
            // none. There is no reseeding here: the built-in generator carries on from its last
            // state.
            if (Draw() >= ComposeChance) continue;
            // The offset is uniform between -ComposeAlter and +ComposeAlter: with 7, a draw of
            // 0.75 adds 3.5 before rounding and limiting.
            const float v = this->GetParameter(First + k) + (2.0f * Draw() - 1.0f) * float(ComposeAlter);
            this->SetParameter(First + k, synth::LimitStep(float(FastRound(v))));
        }
    }
    void ComposeSteps(int32_t First)
    {
        Reseed();
        // Min and Max may come in either order: 12 and -3 give a lowest value of -3 and a range of
        // 15.
        const float lo = std::min(ComposeMin, ComposeMax);
        const float range = std::fabs(ComposeMax - ComposeMin);
        // Chord 0 and any index outside the table mean no chord, and the steps are then drawn by
        // different rules for ties and offs.
        if (ComposeChord < 1 || ComposeChord >= int32_t(ChordTable().size())) {
            ComposeWithoutChord(First, lo, range);
            return;
        }
        for (int32_t k = 0; k < kGateSeqSteps; ++k) {
            // A step that is passed over keeps its old value; it is not cleared.
            if (Draw() >= ComposeChance) continue;
            float v = 0.0f;
            // A coin toss decides which mark is tested first, so that neither is favoured. With
            // both chances at 0.58 the first mark gets 0.58 and the second 0.42 x 0.58 = 0.24,
            // which evens out at about 0.41 each.
            if (!TieOrOff(Draw() < 0.5f, ComposeTieChance, ComposeOffChance, v)) {
                v = synth::LimitStep(Draw() * range + lo);
                if (Draw() <= ComposeChordChance) {
                    // Snapping works on note numbers, so the step is moved up by 60 and back
                    // again: 3 goes in as 63, and a snap to 62 would return 2. The limit is
                    // applied again because snapping can move the value.
                    v = synth::LimitStep(float(synth::SnapToChord(ComposeChord, FastRound(v + 60.0f)) - 60));
                }
            }
            this->SetParameter(First + k, v);
        }
    }
    void SetStepBeat(int32_t Entry, int32_t LengthParameter, int32_t UnitParameter)
    {
        // An entry outside the table changes nothing, not even the unit.
        if (Entry < 0 || Entry >= int32_t(synth::kBeatTicks.size())) return;
        // The table holds ticks, so the unit is set to 1, which ApplyRole turns into
        // SetUseTicks(true). Entry 3 then sets a length of 60.
        this->SetParameter(UnitParameter, 1.0f);
        this->SetParameter(LengthParameter, float(synth::kBeatTicks[size_t(Entry)]));
    }
    void ApplyComposePreset(int32_t Code)
    {
        // Code 16 gives entry 2: values from -3 to 3 with ties and offs at 25 percent each. Codes
        // outside the six presets are ignored.
        const int32_t e = Code - synth::kComposeFirstPreset;
        if (e < 0 || e >= int32_t(synth::kComposePresets.size())) return;
        const synth::ComposePreset& p = synth::kComposePresets[size_t(e)];
        // These writes must come before ComposeSteps, which reads the Compose members that
        // ApplyRole refreshes from the parameters. An unplaced role leaves its member as it was,
        // and the chosen chord is not touched.
        SetRole(synth::kRoleComposeMin, p.Min);
        SetRole(synth::kRoleComposeMax, p.Max);
        SetRole(synth::kRoleComposeChance, p.Chance);
        SetRole(synth::kRoleComposeTieChance, p.Tie);
        SetRole(synth::kRoleComposeOffChance, p.Off);
        SetRole(synth::kRoleComposeAlter, p.Alter);
        ComposeSteps(ComposeTarget);
    }
    // Opening a sequencer's "Compose" menu aims the commands at it.
    void OpenComposeMenu(int32_t Seq) { ComposeTarget = FirstStepIndex(Seq); }
    // A "Compose" menu entry on the sequencer the menu was opened for. Codes from the chord
    // submenu are chord indexes and arrive through ComposeChordEntry.
    void ComposeMenuAction(int32_t Code)
    {
        // The target is stored as a parameter index, so the sequencer is found by comparison;
        // whatever is not Seq2's first step counts as Seq1.
        const int32_t seq = ComposeTarget == FirstStepIndex(1) ? 1 : 0;
        const int32_t base = seq * synth::kSeqRoleCount;
        const int32_t first = ComposeTarget;
        // The sequencer's own step count bounds the shift commands; the other commands run over
        // all kGateSeqSteps steps.
        const int32_t steps = this->GetParameterInt(RoleIndex(base + synth::kSeqSteps));
        using namespace synth;
        switch (Code) {
        case kComposeCompose:
            ComposeSteps(first);
            break;
        case kComposeSettings:
            OpenComposeSettings();
            break;
        case kComposeShiftLeft:
            RotateSteps(-1, steps, first);
            break;
        case kComposeShiftRight:
            RotateSteps(1, steps, first);
            break;
        case kComposeShiftLeft4:
            RotateSteps(-4, steps, first);
            break;
        case kComposeShiftRight4:
            RotateSteps(4, steps, first);
            break;
        case kComposeTransposeUp:
            TransposeSteps(1, first);
            break;
        case kComposeTransposeDown:
            TransposeSteps(-1, first);
            break;
        case kComposeTransposeUp12:
            TransposeSteps(12, first);
            break;
        case kComposeTransposeDown12:
            TransposeSteps(-12, first);
            break;
        case kComposeAlter:
            AlterSteps(first);
            break;
        case kComposeAllZero:
            FillSteps(first, 0);
            break;
        case kComposeAllOff:
            FillSteps(first, kGateStepOff);
            break;
        case kComposeRoutePitchGate:
            Route(seq, 100, 100, 0);
            break;
        case kComposeRouteLevelGate:
            Route(seq, 0, 100, 100);
            break;
        case kComposeRoutePitch:
            Route(seq, 100, 0, 0);
            break;
        case kComposeRouteLevel:
            Route(seq, 0, 0, 100);
            break;
        case kComposeRouteGate:
            Route(seq, 0, 100, 0);
            break;
        case kComposeRouteNone:
            Route(seq, 0, 0, 0);
            break;
        default:
            // The first code of the next range is the exclusive end of this one. Code 22 becomes
            // beat entry 2, which is 120 ticks. A code that fits neither range does nothing.
            if (Code >= kComposeFirstPreset && Code < kComposeFirstBeat)
                ApplyComposePreset(Code);
            else if (Code >= kComposeFirstBeat && Code < kComposeHelp)
                SetStepBeat(Code - kComposeFirstBeat, RoleIndex(base + kSeqLen), RoleIndex(base + kSeqUnit));
            break;
        }
    }
    // "Settings": the eight compose values in the dialog; "Ok" sets them.
    bool OpenComposeSettings()
    {
        const auto& dialog = synth::ComposeDialogHooks().SeqDialog;
        // Without an installed dialog there is nothing to edit, and false means the same as a
        // cancelled dialog: no parameter has changed.
        if (!dialog) return false;
        std::array<int32_t, 8> v{};
        // The eight compose roles must be numbered without gaps from kRoleComposeMin, in the order
        // in which the dialog expects its values. An unplaced role is shown as 0.
        for (int32_t i = 0; i < int32_t(v.size()); ++i) {
            const int32_t p = RoleIndex(synth::kRoleComposeMin + i);
            v[size_t(i)] = p >= 0 ? this->GetParameterInt(p) : 0;
        }
        // The dialog edits a copy, so leaving it without "Ok" needs no undo.
        if (!dialog(v)) return false;
        for (int32_t i = 0; i < int32_t(v.size()); ++i)
            SetRole(synth::kRoleComposeMin + i, v[size_t(i)]);
        return true;
    }
    void ComposeChordEntry(int32_t Chord)
    {
        // Both roles are set before composing, because ComposeSteps reads the members they update.
        // A chord chance of 100 makes every freshly drawn pitch snap to the chord; ties and offs
        // are still drawn as before.
        SetRole(synth::kRoleComposeChord, Chord);
        SetRole(synth::kRoleComposeChordChance, 100);
        ComposeSteps(ComposeTarget);
    }

    // The random source of the step commands: uniform in [0, 1). Empty: a generator
    // reseeded from the clock for every compose.
    std::function<float()> RandomSource;

    // Starts with the routine that writes nothing, so a card that turns the layer on needs a power
    // change or a call to SelectVoiceGainRoutine before its renderer can use the gain.
    GainRoutine VoiceGainRoutine = &GainEmpty;
    // Working copies of the compose parameters, written by ApplyRole. The chances are fractions,
    // so 25 percent is held as 0.25, while Min, Max and Alter keep the parameter's own units.
    float ComposeMin = 0.0f, ComposeMax = 0.0f;
    float ComposeChordChance = 0.0f, ComposeTieChance = 0.0f, ComposeOffChance = 0.0f, ComposeChance = 0.0f;
    int32_t ComposeAlter = 0;
    // 0 means no chord.
    int32_t ComposeChord = 0;
    // Held once for the card and not in each voice's sequencer, as fractions where 1.0 stands for
    // 100 percent.
    float Seq1ToPitch = 0.0f, Seq2ToPitch = 0.0f;
    // The parameter whose modulation value receives the sequencers' pitch; -1 for none.
    int32_t SeqPitchDestination = -1;
    int32_t Seq1Panel = -1, Seq2Panel = -1;
    // Set this before DeclareParameters and CreatePanels run, since both test it and do nothing
    // for the layer when it is false.
    bool ArpLayerEnabled = false;
    // Role to parameter index, with -1 for a role that is not placed. The card fills it in before
    // BuildArpParamMap runs.
    std::array<int16_t, synth::kArpRoleCount + 1> ArpRoleIndex = MakeUnplaced();
    // The reverse of ArpRoleIndex, from parameter to role. It is a derived copy and does not
    // follow later changes by itself.
    std::vector<int16_t> ArpParamRole;
    bool Seq1On = false, Seq2On = false;
    // The parameter index of step 1 of the sequencer being edited. OpenComposeMenu sets it and has
    // to run before the menu commands that use it.
    int32_t ComposeTarget = 0;

protected:
    template <class F> void ForEachVoice(F&& Fn)
    {
        // The cast skips empty entries and voices of another class, so Fn only ever sees a voice
        // that has the two sequencers.
        for (auto& p : this->Voices)
            if (auto* v = dynamic_cast<TDSPSynthVoice*>(p.get())) Fn(*v);
    }
    template <class F> void ForEachSequencer(int32_t Seq, F&& Fn)
    {
        ForEachVoice([&](TDSPSynthVoice& v) { Fn(Seq == 0 ? v.GateSeq1 : v.GateSeq2); });
    }

    // Power values 3 and 4 make a sequencer's output count as 1.0.
    static bool Constant(const TDSPSequencer& S) { return S.Power == 3 || S.Power == 4; }

private:
    // The FX-rack layer's container panel, else the body.
    TSPThemeGUIControl* PageParent()
    {
        if constexpr (kHasFXRack) {
            if (this->FXHostPanel >= 0 && size_t(this->FXHostPanel) < this->Panels.size())
                return this->Panels[size_t(this->FXHostPanel)];
        }
        return this->Body.get();
    }
    static std::array<int16_t, synth::kArpRoleCount + 1> MakeUnplaced()
    {
        std::array<int16_t, synth::kArpRoleCount + 1> a;
        // A plain zero fill would place every role on parameter 0, so -1 has to be written
        // explicitly.
        a.fill(-1);
        return a;
    }
    int32_t PowerOf(int32_t Seq) const
    {
        const int32_t p = RoleIndex(Seq * synth::kSeqRoleCount + synth::kSeqPower);
        return p >= 0 ? this->GetParameterInt(p) : 0;
    }
    void SetRole(int32_t Role, int32_t Value)
    {
        // Writing to an unplaced role does nothing, so presets, routes and chords also work on a
        // card that places only some roles.
        const int32_t p = RoleIndex(Role);
        if (p >= 0) this->SetParameter(p, float(Value));
    }
    // The amounts are percentages, which ApplyRole divides by 100. All three are written each
    // time, so a route replaces the one before it, and three zeros disconnect the sequencer.
    void Route(int32_t Seq, int32_t ToPitch, int32_t GateAmt, int32_t LvlAmt)
    {
        const int32_t base = Seq * synth::kSeqRoleCount;
        SetRole(base + synth::kSeqToPitch, ToPitch);
        SetRole(base + synth::kSeqGateAmt, GateAmt);
        SetRole(base + synth::kSeqLvlAmt, LvlAmt);
    }
    void Reseed()
    {
        // Only the built-in generator is reseeded; an installed RandomSource keeps its own
        // sequence.
        if (!RandomSource) Generator.seed(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    }
    float Draw()
    {
        if (RandomSource) return RandomSource();
        return std::uniform_real_distribution<float>(0.0f, 1.0f)(Generator);
    }
    // Tie or off by chance, tie tested first when TieFirst; false when neither fired.
    bool TieOrOff(bool TieFirst, float Tie, float Off, float& V)
    {
        // The second chance is drawn only when the first one missed, so the number of draws varies
        // from step to step. V is written only when the result is true.
        if (TieFirst) {
            if (Draw() < Tie) return V = 64.0f, true;
            if (Draw() < Off) return V = -64.0f, true;
        } else {
            if (Draw() < Off) return V = -64.0f, true;
            if (Draw() < Tie) return V = 64.0f, true;
        }
        return false;
    }
    void ComposeWithoutChord(int32_t First, float Lo, float Range)
    {
        Reseed();
        for (int32_t k = 0; k < kGateSeqSteps; ++k) {
            if (Draw() >= ComposeChance) continue;
            const bool offFirst = Draw() >= 0.5f;
            // One draw is compared with both thresholds, so the chances overlap here instead of
            // being drawn separately. With tie and off both at 0.58 each threshold is 0.435: the
            // mark tested first takes all draws below it, which leaves 56.5 percent of the steps
            // with a value.
            const float x = Draw();
            const float tie = 0.75f * ComposeTieChance, off = 0.75f * ComposeOffChance;
            float v;
            if (offFirst && x < off)
                v = -64.0f;
            else if (offFirst && x < tie)
                v = 64.0f;
            else if (!offFirst && x < tie)
                v = 64.0f;
            else if (!offFirst && x < off)
                v = -64.0f;
            else
                v = float(FastRound(synth::LimitStep(Draw() * Range + Lo)));
            this->SetParameter(First + k, v);
        }
    }

    // Sorts the role into one of three bands: compose settings held on the card, shared chord
    // settings of a sequencer, and the sequencer's own settings. Each band is tested only by its
    // lower bound, so the tests must stay in order from the highest band down.
    void ApplyRole(int32_t Role, int32_t Index)
    {
        using namespace synth;
        if (Role >= kComposeFirstRole) {
            const float v = this->GetParameter(Index);
            switch (Role) {
            case kRoleComposeMin:
                ComposeMin = v;
                break;
            case kRoleComposeMax:
                ComposeMax = v;
                break;
            case kRoleComposeChord:
                ComposeChord = this->GetParameterInt(Index);
                break;
            case kRoleComposeChordChance:
                ComposeChordChance = v / 100.0f;
                break;
            case kRoleComposeChance:
                ComposeChance = v / 100.0f;
                break;
            case kRoleComposeTieChance:
                ComposeTieChance = v / 100.0f;
                break;
            case kRoleComposeOffChance:
                ComposeOffChance = v / 100.0f;
                break;
            case kRoleComposeAlter:
                ComposeAlter = this->GetParameterInt(Index);
                break;
            default:
                break;
            }
            return;
        }
        const int32_t seq = ArpRoleSequencer(Role);
        // Both readings are taken once, before the voice loop, so all voices get the same value.
        // Each case below picks the whole or the fractional one.
        const int32_t i = this->GetParameterInt(Index);
        const float f = this->GetParameter(Index);
        if (Role >= kArpSharedFirstRole) {
            // The shared roles repeat in blocks of kArpSharedPerSeq, so the remainder is the
            // setting within the block.
            const int32_t r = (Role - kArpSharedFirstRole) % kArpSharedPerSeq;
            ForEachSequencer(seq, [&](TDSPSequencer& s) {
                switch (r) {
                case kSeqArpChord:
                    // The chord is the one setting in this group that is followed by an explicit
                    // recalculation.
                    s.SetArpChord(i), s.Recalculate();
                    break;
                case kSeqArpMode:
                    s.SetArpMode(i);
                    break;
                case kSeqArpChance:
                    s.SetArpChance(f / 100.0f);
                    break;
                case kSeqDiatonic:
                    s.SetDiatonic(i == 1);
                    break;
                case kSeqDiatChance:
                    s.SetDiatonicChance(f / 100.0f);
                    break;
                case kSeqKeySig:
                    s.SetKeySig(i);
                    break;
                default:
                    break;
                }
            });
            return;
        }
        // Takes Seq2's offset away so that one switch serves both sequencers: role kSeqRoleCount +
        // kSeqSwing becomes kSeqSwing.
        const int32_t r = Role - seq * kSeqRoleCount;
        if (r == kSeqToPitch) {
            (seq == 0 ? Seq1ToPitch : Seq2ToPitch) = f / 100.0f;
            return;
        }
        // The second sequencer's swing and gate levels read whole values.
        const float g = seq == 1 ? float(i) : f;
        ForEachSequencer(seq, [&](TDSPSequencer& s) {
            // Step roles close the block, so anything from kSeqFirstStep up is a step, numbered
            // from 0. This test has to come before the switch, whose default would drop the value.
            if (r >= kSeqFirstStep) {
                s.SetStepValue(r - kSeqFirstStep, i);
                return;
            }
            switch (r) {
            case kSeqPower:
                s.SetPower(i);
                break;
            case kSeqSteps:
                s.SetSteps(i);
                break;
            case kSeqLen:
                s.SetStepLength(f);
                break;
            case kSeqLenF:
                s.SetGateLength(f / 100.0f);
                break;
            case kSeqSwing:
                s.SetSwing(g / 100.0f);
                break;
            case kSeqGate:
                s.SetGateOnLevel(g / 100.0f);
                break;
            case kSeqGateOff:
                s.SetGateOffLevel(g / 100.0f);
                break;
            case kSeqMode:
                s.SetOctaveMode(i);
                break;
            case kSeqOct:
                s.SetOctaveRange(i);
                break;
            case kSeqGlide:
                s.SetGlide(f / 100.0f);
                break;
            case kSeqRstNew:
                s.ResetOnNewNote = i == 1;
                break;
            case kSeqPtchM:
                s.SetPitchSource(i);
                break;
            case kSeqLevlM:
                s.SetLevelSource(i);
                break;
            case kSeqGateAmt:
                s.GateAmount = f / 100.0f;
                break;
            case kSeqLvlAmt:
                s.LevelAmount = f / 100.0f;
                break;
            case kSeqStpOffGate:
                // Half the scale of the percentages around it: 100 gives 0.5.
                s.OffStepGate = f * 0.005f;
                break;
            case kSeqDly:
                // The delay, attack, space, peak and release values are handed over in the
                // parameter's own units, without the division by 100.
                s.EnvDelay = f;
                break;
            case kSeqAtk:
                s.EnvAttack = f;
                break;
            case kSeqSpace:
                s.EnvSpace = f;
                break;
            case kSeqSpaceRandom:
                s.SpaceRandom = i == 1;
                break;
            case kSeqRtrg:
                s.RetriggerAlways = i == 1;
                break;
            case kSeqCycles:
                s.Cycles = float(i);
                break;
            case kSeqUnit:
                // Any value but 0 selects ticks, whereas the on/off settings above react only to
                // exactly 1.
                s.SetUseTicks(i != 0);
                break;
            case kSeqPeak:
                s.EnvPeak = f;
                break;
            case kSeqRls:
                s.EnvRelease = f;
                break;
            case kSeqEnvType:
                s.SetEnvCurve(i);
                break;
            case kSeqGtEnvAmt:
                s.SetGateEnvAmount(f / 100.0f);
                break;
            case kSeqGtEnvBase:
                s.SetGateEnvBase(f / 100.0f);
                break;
            case kSeqLvlEAmt:
                s.SetLevelEnvAmount(f / 100.0f);
                break;
            case kSeqLvlEBase:
                s.SetLevelEnvBase(f / 100.0f);
                break;
            case kSeqPtchEAmt:
                s.SetPitchEnvAmount(f / 100.0f);
                break;
            case kSeqPtchEBase:
                s.SetPitchEnvBase(f / 100.0f);
                break;
            case kSeqStepAtk:
                s.SetStepAttack(f);
                break;
            case kSeqStepDcy:
                s.SetStepDecay(f);
                break;
            case kSeqStepEnvType:
                s.SetStepEnvCurve(f);
                break;
            case kSeqStepEnvMode:
                s.SetStepEnvMode(f);
                break;
            default:
                break;
            }
        });
        // Done once after the loop, because the routine is chosen for the whole card. PowerOf
        // reads the parameter again, so the new value must already be stored when ParameterChanged
        // is called.
        if (r == kSeqPower) SelectVoiceGainRoutine();
    }

    // One state serves the commands of both sequencers. A std::mt19937 must not be used from two
    // threads at once, which is one reason to keep the step commands on the GUI thread.
    std::mt19937 Generator;
};

namespace synth {

// Every entry carries its command code and runs it on the sequencer the menu opened for.
template <class Card> void FillGateSeqComposeMenu(Card& C, int32_t Seq, TMenuItemModel& M)
{
    using namespace menu_detail;
    // The entries read ComposeTarget when clicked, not when they are built, so the menu filled
    // last decides which sequencer all of them act on.
    C.OpenComposeMenu(Seq);
    // Each entry holds a reference to the card, so the menu must not be used after the card is
    // gone. Code is copied, since the parameter ends with this call.
    auto code = [&C](TMenuItemModel& Parent, const std::string& Caption, int32_t Code) {
        TMenuItemModel* i = Item(Parent, Caption, [&C, Code] { C.ComposeMenuAction(Code); });
        i->Tag = Code;
        return i;
    };
    TMenuItemModel& beat = *Sub(M, "Beat");
    // The count must match both kBeatTicks and kBeatCaptions.
    for (int32_t b = 0; b < 9; ++b)
        code(beat, kBeatCaptions[b], kComposeFirstBeat + b);
    TMenuItemModel& predef = *Sub(M, "Predef");
    for (int32_t i = 0; i < 6; ++i)
        code(predef, kPredefCaptions[i], kComposeFirstPreset + i);
    // Carries the help code as its tag but has its own click action, so ComposeMenuAction is not
    // called with kComposeHelp from here.
    Item(predef, "Whats this?", [] { ShowInfoMessage(kPredefHelp); })->Tag = kComposeHelp;
    // Chord indexes overlap the command codes: chord 3 would be taken for kComposeShiftLeft. They
    // therefore go to ComposeChordEntry and not through the code helper.
    Chords<Card>(*Sub(M, "Chord"), C.ComposeChord, [&C](int32_t c) { C.ComposeChordEntry(c); });
    code(M, "Settings", kComposeSettings);
    // The array order is the menu order and is independent of the code numbers, so entries can be
    // moved freely.
    const std::pair<const char*, int32_t> entries[] = {{"Transpose Up", kComposeTransposeUp},
                                                       {"Transpose Down", kComposeTransposeDown},
                                                       {"Transpose Up 12", kComposeTransposeUp12},
                                                       {"Transpose Down 12", kComposeTransposeDown12},
                                                       {"Shift left", kComposeShiftLeft},
                                                       {"Shift right", kComposeShiftRight},
                                                       {"Shift left 4", kComposeShiftLeft4},
                                                       {"Shift right 4", kComposeShiftRight4},
                                                       {"All Zero", kComposeAllZero},
                                                       {"All Off", kComposeAllOff},
                                                       {"Alter", kComposeAlter},
                                                       {"Compose", kComposeCompose}};
    for (const auto& [caption, c] : entries)
        code(M, caption, c);
    TMenuItemModel& route = *Sub(M, "Route");
    const std::pair<const char*, int32_t> routes[] = {{"Pitch and gate", kComposeRoutePitchGate},
                                                      {"Level and gate", kComposeRouteLevelGate},
                                                      {"Pitch", kComposeRoutePitch},
                                                      {"Level", kComposeRouteLevel},
                                                      {"Gate", kComposeRouteGate},
                                                      {"None(See VMod)", kComposeRouteNone}};
    for (const auto& [caption, c] : routes)
        code(route, caption, c);
}

} // namespace synth

#pragma once

// Up to four 64-step sequencers per voice as card parameters, over the two-sequencer layer:
// the card places the block of roles (seq64_roles.h), every change reaches engine s of
// every voice, and while any of them is on their gates join the voice's amplitude.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "foundation/conversions.h"
#include "synthengine/arp_layer.h"
#include "synthengine/compose_menus.h"
#include "synthengine/seq64_roles.h"
#include "synthengine/seq_panels.h"
#include "synthengine/step_composer.h"
#include "themes/button_controls.h"
#include "themes/gui_control.h"

template <class Base = TDSPPLuginX> class TRizudUdivSeq64Synth : public TRizudUdivArpSynth<Base> {
public:
    using Layer = TRizudUdivArpSynth<Base>;
    static constexpr int32_t kNoGateOut = 2; // power value: the sequencer leaves the gate open

    // Places the block: Rozu role i at FirstPlayer + i (none when FirstPlayer < 0), sequencer
    // roles on from FirstSequencer across the SequencerCount sequencers.
    void AssignSeq64ParamIndexes(int32_t FirstPlayer, int32_t FirstSequencer)
    {
        Seq64Roles.fill(-1);
        HasPlayers = FirstPlayer >= 0;
        if (HasPlayers) {
            for (int32_t r = 0; r < synth::kPlayerRoleCount; ++r)
                Seq64Roles[size_t(r)] = int16_t(FirstPlayer + r);
            CreateRozuVoices();
        }
        SequencerCount = std::clamp(SequencerCount, 0, synth::kSeq64MaxSequencers);
        for (int32_t s = 0; s < synth::kSeq64MaxSequencers; ++s) {
            SeqPresent[size_t(s)] = s < SequencerCount;
            if (!SeqPresent[size_t(s)]) continue;
            for (int32_t r = 0; r < synth::kSeq64RolesPerSeq; ++r)
                Seq64Roles[size_t(synth::Seq64Role(s, r))] = int16_t(FirstSequencer + synth::kSeq64RolesPerSeq * s + r);
        }
    }
    void BuildSeq64ParamMap()
    {
        Seq64ParamRole.assign(size_t(std::max(this->ParameterCount, 0)), int16_t(-1));
        for (int32_t r = 0; r < synth::kSeq64RoleCount; ++r) {
            const int32_t p = Seq64Roles[size_t(r)];
            if (p >= 0 && size_t(p) < Seq64ParamRole.size()) Seq64ParamRole[size_t(p)] = int16_t(r);
        }
        // A sub-preset saved from one sequencer page loads into any other.
        if (SequencerCount > 0) this->FirstRelatedKey = synth::kSeq64SubPresetGroup;
    }
    int32_t Seq64RoleOf(int32_t Index) const
    {
        return Index >= 0 && size_t(Index) < Seq64ParamRole.size() ? Seq64ParamRole[size_t(Index)] : -1;
    }
    int32_t Seq64RoleIndex(int32_t Role) const
    {
        return Role >= 0 && Role < synth::kSeq64RoleCount ? Seq64Roles[size_t(Role)] : -1;
    }

    void DeclareParameters() override
    {
        Layer::DeclareParameters();
        if (!this->ParamInfos || this->ParamInfos->Declared) return;
        for (int32_t r = 0; HasPlayers && r < synth::kPlayerRoleCount; ++r) {
            const int32_t p = Seq64RoleIndex(r);
            if (p >= 0 && size_t(p) < this->ParamInfos->Items.size())
                synth::DeclareRoleParam(this->ParamInfos->Items[size_t(p)], synth::RozuRoleInfo(r));
        }
        for (int32_t s = 0; s < synth::kSeq64MaxSequencers; ++s) {
            if (!SeqPresent[size_t(s)]) continue;
            for (int32_t r = 0; r < synth::kSeq64RolesPerSeq; ++r) {
                const int32_t p = Seq64RoleIndex(synth::Seq64Role(s, r));
                if (p < 0 || size_t(p) >= this->ParamInfos->Items.size()) continue;
                synth::DeclareRoleParam(this->ParamInfos->Items[size_t(p)], synth::Seq64RoleInfo(s, r));
            }
        }
        PlaceStepControls();
    }
    // Every role's control on its page, as the page data says.
    void PlaceStepControls()
    {
        auto place = [this](const synth::StepControl& C, int32_t Role, int32_t Panel) {
            const int32_t p = Seq64RoleIndex(Role);
            if (Panel < 0 || p < 0 || size_t(p) >= this->ParamInfos->Items.size()) return;
            SetParamControl(this->ParamInfos->Items[size_t(p)], C.Kind, Panel, C.Left, C.Top, 0, C.Label, C.Style);
        };
        if (HasPlayers)
            for (const synth::StepControl& c : synth::RozuControls()) {
                const int32_t panel = c.Panel == synth::StepPanel::RozuArp     ? ArpPanel
                                      : c.Panel == synth::StepPanel::RozuStrum ? StrumPanel
                                                                               : RozuPanel;
                place(c, c.Role, panel);
            }
        const std::vector<synth::StepControl> page = synth::Seq64Controls();
        for (int32_t s = 0; s < SequencerCount; ++s)
            for (const synth::StepControl& c : page)
                place(c, synth::Seq64Role(s, c.Role), SeqPanels[size_t(s)]);
    }

    void ParameterChanged(int32_t Index) override
    {
        Layer::ParameterChanged(Index);
        const int32_t role = Seq64RoleOf(Index);
        if (role < 0) return;
        if (role < synth::kSeq64RoleBase) {
            ApplyRozuRole(role, Index);
            return;
        }
        const int32_t s = (role - synth::kSeq64RoleBase) / synth::kSeq64RolesPerSeq;
        const int32_t r = (role - synth::kSeq64RoleBase) % synth::kSeq64RolesPerSeq;
        ApplySequencerRole(s, r, Index);
    }

    // Then the same five of every present sequencer, sequencer by sequencer.
    void DefaultControllerMap() override
    {
        Layer::DefaultControllerMap();
        for (int32_t s = 0; s < synth::kSeq64MaxSequencers; ++s) {
            if (!SeqPresent[size_t(s)]) continue;
            for (int32_t r : {synth::kS64Power, synth::kS64Len, synth::kS64LenF, synth::kS64Swing, synth::kS64Glide}) {
                const int32_t p = Seq64RoleIndex(synth::Seq64Role(s, r));
                if (p >= 0) this->MapParameterToNRPN(p);
            }
        }
    }

    void UpgradeProgram(int32_t Program, int32_t Version) override
    {
        Layer::UpgradeProgram(Program, Version);
        if (Version > 11) return;
        // Such data had none of these parameters.
        for (int32_t r = 0; r < synth::kSeq64RoleCount; ++r) {
            const int32_t p = Seq64Roles[size_t(r)];
            if (p >= 0 && this->ValidParameter(p)) this->ResetParameterInProgram(Program, p);
        }
    }

    void EndUpdate(bool FullUpdate) override
    {
        Layer::EndUpdate(FullUpdate);
        this->ForEachVoice([this](TDSPSynthVoice& v) {
            for (int32_t s = 0; s < SequencerCount; ++s) {
                v.Seq64[size_t(s)].Recalculate();
                v.Seq64[size_t(s)].Restart();
            }
        });
    }

    // The two-sequencer layer's routine, replaced while any 64-step sequencer is on.
    void SelectVoiceGainRoutine() override
    {
        Layer::SelectVoiceGainRoutine();
        ActiveCount = 0;
        for (int32_t s = 0; s < synth::kSeq64MaxSequencers; ++s) {
            const int32_t p = SeqPresent[size_t(s)] ? Seq64RoleIndex(synth::Seq64Role(s, synth::kS64Power)) : -1;
            SeqActive[size_t(s)] = p >= 0 && this->GetParameterInt(p) > 0;
            if (SeqActive[size_t(s)]) ++ActiveCount;
        }
        if (ActiveCount == 0) return;
        if (this->Seq1On)
            this->VoiceGainRoutine = &GainSeq1With64;
        else if (this->Seq2On)
            this->VoiceGainRoutine = &GainSeq2With64;
        else
            this->VoiceGainRoutine = &Gain64;
    }

    // ---- editor pages ----
    static constexpr int32_t kSeqPageGroup = 2833;
    // The FX layer turns a slot holding this into a new container panel.
    static constexpr int32_t kMakeContainer = -10101010;
    bool HasStepPages() const { return HasPlayers || SequencerCount > 0; }
    // The 64-step pages live in a container of their own, so that the card can show them in
    // place of its instrument page; the FX layer makes it, or this layer when there is none.
    void CreatePanels() override
    {
        // A new editor body frees the old pages and buttons.
        RozuPanel = ArpPanel = StrumPanel = SeqContainer = -1;
        SeqPanels.fill(-1);
        PageButtonsMade = false;
        if constexpr (Layer::kHasFXRack)
            if (HasStepPages()) this->FXExtraPanel = kMakeContainer;
        Layer::CreatePanels();
        if (!this->HasEditor() || !this->Body) return;
        auto add = [this](TSPThemeGUIControl* Parent, const char* Caption) {
            auto* panel = new TSPThemeGUIPanel(Parent, Caption);
            panel->ShowCaption = false;
            return this->AddPanel(panel);
        };
        if (HasStepPages()) {
            if constexpr (Layer::kHasFXRack) {
                if (this->FXExtraPanel >= 0 && size_t(this->FXExtraPanel) < this->Panels.size())
                    SeqContainer = this->FXExtraPanel;
                else
                    this->FXExtraPanel = -1;
            }
            if (SeqContainer < 0) SeqContainer = add(this->Body.get(), "");
        }
        TSPThemeGUIControl* parent = SeqContainer >= 0 ? this->Panels[size_t(SeqContainer)] : this->Body.get();
        if (HasPlayers) {
            RozuPanel = add(parent, "Rozu");
            ArpPanel = add(this->Panels[size_t(RozuPanel)], "Arp");
            StrumPanel = add(this->Panels[size_t(RozuPanel)], "Strum");
        }
        for (int32_t s = 0; s < SequencerCount; ++s)
            SeqPanels[size_t(s)] = add(parent, "Seq");
    }
    void LayoutPanels() override
    {
        Layer::LayoutPanels();
        if (!this->HasEditor() || !this->Body) return;
        // The container fills the body under the title; the card may place it anew.
        if (SeqContainer >= 0) {
            const TSPThemeGUIPanel* title = this->Panels[size_t(this->TitlePanelIndex)];
            const int32_t top = title->AbsTop + title->Height + 1;
            this->SetPanelBounds(SeqContainer, int16_t(title->AbsLeft), int16_t(top), int16_t(title->Width),
                                 int16_t(std::max(this->Body->Height - top - 1, 0)));
        }
        const auto width = int16_t(this->Body->Width - 10);
        for (int32_t p : {RozuPanel, SeqPanels[0], SeqPanels[1], SeqPanels[2], SeqPanels[3]})
            if (p >= 0) this->SetPanelBounds(p, 2, 8, width, 400);
        if (RozuPanel < 0) return;
        const TSPThemeGUIPanel* rozu = this->Panels[size_t(RozuPanel)];
        this->SetPanelBounds(StrumPanel, int16_t(rozu->AbsLeft + 400), int16_t(rozu->AbsTop + 62), 40, 40);
        this->SetPanelBounds(ArpPanel, int16_t(rozu->AbsLeft + 252), int16_t(rozu->AbsTop + 172), 136, 77);
    }
    // A page button per sequencer after the players' one, in the row at the container's top;
    // made once, a theme change keeps them.
    void UpdatePanels() override
    {
        Layer::UpdatePanels();
        if (!this->HasEditor() || !this->Body || PageButtonsMade) return;
        PageButtonsMade = true;
        TSPThemeGUIPanel* holder = SeqContainer >= 0 ? this->Panels[size_t(SeqContainer)] : this->Body.get();
        const std::vector<synth::PageButton> buttons = synth::Seq64PageButtons(SequencerCount, RozuPanel >= 0);
        const size_t first = RozuPanel >= 0 ? 1 : 0;
        for (size_t k = 0; k < buttons.size(); ++k) {
            const synth::PageButton& b = buttons[k];
            auto* button = this->AddNoteBookButton(b.Caption, kSeqPageGroup, holder, b.Left, b.Top, b.Page);
            const int32_t panel = k < first ? RozuPanel : SeqPanels[k - first];
            (k < first ? RozuPageButton : SeqPageButtons[k - first]) = button;
            this->SetPanelPage(panel, kSeqPageGroup, int16_t(b.Page), 0);
        }
        CreateStepMenuButtons();
        CreateStepPresetButtons();
        // The frame holds the notebook buttons and the first page.
        const int32_t firstPage = RozuPanel >= 0 ? RozuPanel : SeqPanels[0];
        if (firstPage >= 0) {
            const TSPThemeGUIPanel* p = this->Panels[size_t(firstPage)];
            this->Body->SetGroupFrame(kSeqPageGroup, holder->AbsLeft, holder->AbsTop, p->AbsLeft + p->Width,
                                      p->AbsTop + p->Height);
        }
    }
    // "Preset" of the Rozu page (group 39) and of each sequencer page (42 + s).
    void CreateStepPresetButtons()
    {
        auto group = [this](int32_t Key, const std::string& Name, int32_t FirstRole, int32_t Count) {
            if (this->FindSubPresetGroup(Key)) return;
            this->AddSubPresetGroup(Key, Name);
            for (int32_t r = FirstRole; r < FirstRole + Count; ++r)
                if (Seq64RoleIndex(r) >= 0) this->AddSubPresetParameter(Key, int16_t(Seq64RoleIndex(r)));
        };
        if (RozuPanel >= 0) {
            group(synth::kRozuSubPresetGroup, "Rozu", 0, synth::kPlayerRoleCount);
            RozuPresetButton = this->AddSubPresetsButton("Preset", int16_t(synth::kRozuPresetButton.Left),
                                                         int16_t(synth::kRozuPresetButton.Top),
                                                         int16_t(synth::kRozuSubPresetGroup), RozuPanel);
        }
        for (int32_t s = 0; s < SequencerCount; ++s) {
            const int32_t key = synth::kSeq64SubPresetGroup + s;
            group(key, "Seq64_" + std::to_string(s + 1), synth::Seq64Role(s, 0), synth::kSeq64RolesPerSeq);
            SeqPresetButtons[size_t(s)] =
                this->AddSubPresetsButton("Preset", int16_t(synth::kSeq64PresetButton.Left),
                                          int16_t(synth::kSeq64PresetButton.Top), int16_t(key), SeqPanels[size_t(s)]);
        }
    }
    // The pages' popup menus, built each time they open.
    void CreateStepMenuButtons()
    {
        using Fill = typename Layer::FillMenuFunc;
        auto menu = [this](auto Builder) -> Fill {
            return [this, Builder](TSPThemeGUIControl*, TMenuItemModel& Items, bool) { Builder(*this, Items); };
        };
        if (RozuPanel >= 0) {
            RozuMenuButtons[0] = this->AddPopupButton("Compose", RozuPanel, 657, 59, 0,
                                                      menu([](auto& C, auto& M) { synth::FillRozuComposeMenu(C, M); }));
            RozuMenuButtons[1] = this->AddPopupButton("Cmd", RozuPanel, 716, 59, 0,
                                                      menu([](auto& C, auto& M) { synth::FillRozuCmdMenu(C, M); }));
        }
        for (int32_t s = 0; s < SequencerCount; ++s) {
            auto& b = SeqMenuButtons[size_t(s)];
            b[0] = this->AddPopupButton("Compose", SeqPanels[size_t(s)], 641, 2, s,
                                        menu([s](auto& C, auto& M) { synth::FillSeq64ComposeMenu(C, s, M); }));
            b[1] = this->AddPopupButton("Alter", SeqPanels[size_t(s)], 641, 19, s,
                                        menu([s](auto& C, auto& M) { synth::FillSeq64AlterMenu(C, s, M); }));
            b[2] = this->AddPopupButton("Cmd", SeqPanels[size_t(s)], 641, 36, s,
                                        menu([s](auto& C, auto& M) { synth::FillSeq64CmdMenu(C, s, M); }));
        }
    }

    int32_t RozuPanel = -1, ArpPanel = -1, StrumPanel = -1;
    // The container of the Rozu and sequencer pages; -1 without such pages.
    int32_t SeqContainer = -1;
    std::array<int32_t, synth::kSeq64MaxSequencers> SeqPanels{-1, -1, -1, -1};
    TSPThemeGUINoteBookButton* RozuPageButton = nullptr;
    std::array<TSPThemeGUINoteBookButton*, synth::kSeq64MaxSequencers> SeqPageButtons{};
    // "Compose" and "Cmd" of the Rozu page; "Compose", "Alter" and "Cmd" of each sequencer page.
    std::array<TSPThemeGUIPopupButton*, 2> RozuMenuButtons{};
    std::array<std::array<TSPThemeGUIPopupButton*, 3>, synth::kSeq64MaxSequencers> SeqMenuButtons{};
    TSPThemeGUISubPresetsButton* RozuPresetButton = nullptr;
    std::array<TSPThemeGUISubPresetsButton*, synth::kSeq64MaxSequencers> SeqPresetButtons{};

    // ---- composer and step commands (GUI thread; every value through SetParameter) ----
    TRizudUdivSeq64Synth() : ComposeGenerator(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()))
    {
        synth::Seq64ComposeDefaults(Seq64Compose);
        synth::RozuComposeDefaults(RozuCompose);
    }
    ~TRizudUdivSeq64Synth() override
    {
        for (auto& h : SeqHistory)
            h.Clear();
        RozuHistory.Clear();
    }

    // One generator per card, seeded once; the arp layer's RandomSource overrides it.
    // Test seam: tests fix the composer's draws.
    void SeedComposer(uint32_t Seed) { ComposeGenerator.seed(Seed); }
    float ComposeDraw()
    {
        if (this->RandomSource) return this->RandomSource();
        return std::uniform_real_distribution<float>(0.0f, 1.0f)(ComposeGenerator);
    }
    synth::RandomDraw Drawer()
    {
        return [this] { return ComposeDraw(); };
    }

    synth::StepTable SeqTable(int32_t S)
    {
        if (S < 0 || S >= synth::kSeq64MaxSequencers || !SeqPresent[size_t(S)]) return {};
        return {this, Seq64RoleIndex(synth::Seq64StepRole(S, 0, 0)), synth::kSeq64StepValues,
                Seq64RoleIndex(synth::Seq64Role(S, 0)), synth::kSeq64SettingRoles};
    }
    synth::StepTable RozuTable()
    {
        if (!HasPlayers) return {};
        return {this, Seq64RoleIndex(synth::RozuStepRole(0, 0)), synth::kRozuStepValues, Seq64RoleIndex(0),
                synth::kRozuSettingRoles};
    }
    synth::StepHistory* SeqUndo(int32_t S)
    {
        return S >= 0 && S < synth::kSeq64MaxSequencers ? &SeqHistory[size_t(S)] : nullptr;
    }

    void ComposeSequencer(int32_t S, bool WithUndo = true)
    {
        synth::StepUndoScope undo(WithUndo ? SeqUndo(S) : nullptr, SeqTable(S), "Compose", int16_t(S));
        synth::ComposeSeq64(SeqTable(S), Seq64Compose, Drawer());
    }
    void ComposeRozuSteps(bool WithUndo = true)
    {
        synth::StepUndoScope undo(WithUndo ? &RozuHistory : nullptr, RozuTable(), "Compose", 0);
        synth::ComposeRozu(RozuTable(), RozuCompose, Drawer());
    }
    void LegacyComposeRozuSteps(bool WithUndo = true)
    {
        synth::StepUndoScope undo(WithUndo ? &RozuHistory : nullptr, RozuTable(), "Compose", 0);
        synth::LegacyComposeRozu(RozuTable(), RozuCompose, Drawer());
    }
    // "Other": only the components in Mask (bit 0 Offset .. bit 4 Amp); the settings stay.
    void ComposeSequencerComponents(int32_t S, uint32_t Mask, bool WithUndo = true)
    {
        const synth::Seq64ComposeSettings saved = Seq64Compose;
        for (int32_t c = 0; c < synth::kSeq64Components; ++c)
            Seq64Compose.chance[c] = (Mask >> c) & 1u ? 100 : 0;
        ComposeSequencer(S, WithUndo);
        Seq64Compose = saved;
    }
    // "Separated": one undo step over a compose per component.
    void ComposeSeparated(int32_t S)
    {
        synth::StepUndoScope undo(SeqUndo(S), SeqTable(S), "Compose", int16_t(S));
        for (int32_t c = 0; c < synth::kSeq64Components; ++c)
            ComposeSequencerComponents(S, 1u << c, false);
    }
    // "Predef" item 0..5; the changed settings stay.
    void PredefCompose(int32_t S, int32_t Item)
    {
        static constexpr int16_t kPredef[6][3] = {{-3, 3, 0},  {0, 12, 0},  {-3, 3, 25},
                                                  {0, 12, 25}, {-7, 7, 58}, {-24, 24, 58}};
        if (Item < 0 || Item >= 6) return;
        Seq64Compose.stepChance = 100;
        Seq64Compose.min[0] = kPredef[Item][0];
        Seq64Compose.max[0] = kPredef[Item][1];
        Seq64Compose.chance[0] = Seq64Compose.chance[1] = 100;
        Seq64Compose.tieChance = Seq64Compose.offChance = uint8_t(kPredef[Item][2]);
        Seq64Compose.alterStrength = 7;
        ComposeSequencer(S);
    }
    void ChordCompose(int32_t S, int32_t Chord)
    {
        Seq64Compose.chord = int16_t(Chord);
        Seq64Compose.chordChance = 100;
        Seq64Compose.chance[synth::kS64StepLen] = 100;
        ComposeSequencer(S);
    }
    void RozuChordCompose(int32_t Chord)
    {
        RozuCompose.chord = int16_t(Chord);
        RozuCompose.chordChance = 100;
        RozuCompose.chance[synth::kRozuLvl] = 100;
        ComposeRozuSteps();
    }
    // The file is read without a lock; only the copy into the card's record takes it.
    bool LoadSeq64Preset(const std::string& Path)
    {
        synth::Seq64ComposeSettings read = Seq64Compose;
        if (!synth::Seq64PresetRead(read, Path)) return false;
        cards::PluginLock lock(*this);
        Seq64Compose = read;
        return true;
    }
    bool LoadRozuPreset(const std::string& Path)
    {
        synth::RozuComposeSettings read = RozuCompose;
        if (!synth::RozuPresetRead(read, Path)) return false;
        cards::PluginLock lock(*this);
        RozuCompose = read;
        return true;
    }

    // "Settings": the dialog on a copy of the record; "Ok" takes the copy over.
    bool OpenSeq64ComposeSettings()
    {
        const auto& dialog = synth::ComposeDialogHooks().Seq64Dialog;
        synth::Seq64ComposeSettings copy = Seq64Compose;
        if (!dialog || !dialog(copy, this->GetSubPresetFolder("ComposeSeq64"))) return false;
        Seq64Compose = copy;
        return true;
    }
    bool OpenRozuComposeSettings()
    {
        const auto& dialog = synth::ComposeDialogHooks().RozuDialog;
        synth::RozuComposeSettings copy = RozuCompose;
        if (!dialog || !dialog(copy, this->GetSubPresetFolder("ComposeRozu"))) return false;
        RozuCompose = copy;
        return true;
    }

    // Whole-table commands with their undo steps.
    void RotateSequencer(int32_t S, int32_t Amount)
    {
        synth::StepUndoScope undo(SeqUndo(S), SeqTable(S), "Shift", int16_t(S));
        const int32_t p = Seq64RoleIndex(synth::Seq64Role(S, synth::kS64Steps));
        synth::RotateSteps(SeqTable(S), Amount, p >= 0 ? this->GetParameterInt(p) : 0);
    }
    void RotateRozu(int32_t Amount)
    {
        synth::StepUndoScope undo(&RozuHistory, RozuTable(), "Shift", 0);
        const int32_t p = Seq64RoleIndex(synth::kRozuSteps);
        synth::RotateSteps(RozuTable(), Amount, p >= 0 ? this->GetParameterInt(p) : 0);
    }
    void TransposeSequencer(int32_t S, int32_t Amount)
    {
        synth::StepUndoScope undo(SeqUndo(S), SeqTable(S), "Transpose", int16_t(S));
        synth::TransposeSteps(SeqTable(S), synth::kS64StepLevel, Amount, -128, 128);
    }
    void TransposeRozu(int32_t Amount)
    {
        synth::StepUndoScope undo(&RozuHistory, RozuTable(), "Transpose", 0);
        synth::TransposeSteps(RozuTable(), synth::kRozuPch, Amount, -64, 64);
    }
    // "All Zero", "All Off", the "Reset" step items and the value submenus.
    void SetAllSequencerSteps(int32_t S, int32_t Value, int32_t Constant)
    {
        synth::StepUndoScope undo(SeqUndo(S), SeqTable(S), "Command", int16_t(S));
        synth::SetAllSteps(SeqTable(S), Value, float(Constant));
    }
    void SetAllRozuSteps(int32_t Value, int32_t Constant)
    {
        synth::StepUndoScope undo(&RozuHistory, RozuTable(), "Command", 0);
        synth::SetAllSteps(RozuTable(), Value, float(Constant));
    }
    void ResetSequencer(int32_t S, synth::ResetScope Scope)
    {
        synth::StepUndoScope undo(SeqUndo(S), SeqTable(S), "Reset", int16_t(S));
        synth::ResetSteps(SeqTable(S), Scope);
    }
    void ResetRozu(synth::ResetScope Scope)
    {
        synth::StepUndoScope undo(&RozuHistory, RozuTable(), "Reset", 0);
        synth::ResetSteps(RozuTable(), Scope);
    }
    void GrooveSequencer(int32_t S, int32_t Value, bool Scaled)
    {
        synth::StepUndoScope undo(SeqUndo(S), SeqTable(S), "Command", int16_t(S));
        if (Scaled)
            synth::XGrooveSteps(SeqTable(S), Value, Drawer());
        else
            synth::GrooveSteps(SeqTable(S), Value, Drawer());
    }
    void AlterSequencer(int32_t S)
    {
        synth::StepUndoScope undo(SeqUndo(S), SeqTable(S), "Alter", int16_t(S));
        synth::AlterSteps(SeqTable(S), Seq64Compose, Drawer());
    }
    void CopySequencerSteps(int32_t S) { synth::CopySteps(SeqTable(S), synth::Seq64StepClipboard()); }
    void CopyRozuSteps() { synth::CopySteps(RozuTable(), synth::RozuStepClipboard()); }
    bool PasteSequencerSteps(int32_t S)
    {
        if (!synth::CanPasteSteps(SeqTable(S), synth::Seq64StepClipboard())) return false;
        synth::StepUndoScope undo(SeqUndo(S), SeqTable(S), "Compose", int16_t(S));
        return synth::PasteSteps(SeqTable(S), synth::Seq64StepClipboard());
    }
    bool PasteRozuSteps()
    {
        if (!synth::CanPasteSteps(RozuTable(), synth::RozuStepClipboard())) return false;
        synth::StepUndoScope undo(&RozuHistory, RozuTable(), "Compose", 0);
        return synth::PasteSteps(RozuTable(), synth::RozuStepClipboard());
    }
    // "Route": ToPitch, GateAmt and LvlAmt of sequencer S; no undo.
    void RouteSequencer(int32_t S, int32_t ToPitch, int32_t Gate, int32_t Level)
    {
        const std::pair<int32_t, int32_t> v[] = {
            {synth::kS64ToPitch, ToPitch}, {synth::kS64GateAmt, Gate}, {synth::kS64LvlAmt, Level}};
        for (const auto& [r, value] : v) {
            const int32_t p = Seq64RoleIndex(synth::Seq64Role(S, r));
            if (p >= 0) this->SetParameter(p, float(value));
        }
    }
    // "Beat" entry 0..8; no undo.
    void SequencerBeat(int32_t S, int32_t Entry)
    {
        this->SetStepBeat(Entry, Seq64RoleIndex(synth::Seq64Role(S, synth::kS64Len)),
                          Seq64RoleIndex(synth::Seq64Role(S, synth::kS64Unit)));
    }
    void RozuBeat(int32_t Entry)
    {
        this->SetStepBeat(Entry, Seq64RoleIndex(synth::kRozuLen), Seq64RoleIndex(synth::kRozuUnit));
    }

    synth::Seq64ComposeSettings Seq64Compose{};
    synth::RozuComposeSettings RozuCompose{};
    std::array<synth::StepHistory, synth::kSeq64MaxSequencers> SeqHistory;
    synth::StepHistory RozuHistory;
    std::mt19937 ComposeGenerator;

    // ---- multi-arpeggiator ----
    // Audio thread, once per block: a changed voice count takes effect here. The voices were
    // built with the card, so nothing is allocated.
    bool ApplyExtraPoolSize() override
    {
        bool rebuilt = Layer::ApplyExtraPoolSize();
        if (!HasPlayers || !RozuCountChanged) return rebuilt;
        RozuCountChanged = false;
        if (PendingRozuCount == RozuCount) return rebuilt;
        cards::PluginLock lock(*this);
        RozuCount = PendingRozuCount;
        for (auto& v : RozuVoices) {
            v->Reset();
            v->State = kVoiceFree;
            v->PolyphonyAtBuild = int16_t(RozuCount);
            v->StepMarker = -1;
            v->SetTempo(this->MsPerTick * 120.0f);
            v->SetKey(this->SongKey);
        }
        LastRozuVoice = RozuVoices[0].get();
        LastRozuVoice->GlidePitch = float(synth::kNoNote);
        LastRozuKey = synth::kNoNote;
        return true;
    }

    void UpdateVoicesInfo() override
    {
        Layer::UpdateVoicesInfo();
        for (auto& v : RozuVoices)
            v->SetInfo(*this->Info);
    }
    void UpdateVoicesTempo() override
    {
        Layer::UpdateVoicesTempo();
        for (auto& v : RozuVoices)
            v->SetTempo(this->MsPerTick * 120.0f);
    }
    void UpdateVoicesKey() override
    {
        Layer::UpdateVoicesKey();
        for (auto& v : RozuVoices)
            v->SetKey(this->SongKey);
    }
    void ResetModulation(int32_t Channel) override
    {
        CapturedBend = 0.0f;
        Layer::ResetModulation(Channel);
    }
    // Also ends the players' waiting notes and resets the players not held by sustain.
    void AllVoicesOff() override
    {
        Layer::AllVoicesOff();
        if (!HasPlayers) return;
        for (int32_t i = 0; i < int32_t(RozuVoices.size()); ++i) {
            SendAllOffs(Players[size_t(i)]);
            Players[size_t(i)].StrumCount = 0;
            if (!RozuVoices[size_t(i)]->SustainMark) {
                RozuVoices[size_t(i)]->Reset();
                RozuVoices[size_t(i)]->State = kVoiceFree;
            }
        }
        if (LastRozuVoice) LastRozuVoice->GlidePitch = float(synth::kNoNote);
        LastRozuKey = synth::kNoNote;
    }

    void ReceiveMidi(const TCardMidiEvent& Event) override
    {
        if (!HasPlayers || !RozuOn) {
            Layer::ReceiveMidi(Event);
            return;
        }
        if (Event.Kind == 144 && Event.Value > 0)
            RozuNoteOn(Event.Number, Event.Value, Event.Channel);
        else if (Event.Kind == 144 || Event.Kind == 128)
            RozuNoteOff(Event.Number);
        else if (Event.Kind == 224)
            CapturedBend = -1.0f + 2.0f * float(Event.Value + 8192) / 16383.0f;
        else
            Layer::ReceiveMidi(Event);
    }

    // A note starts a player: the same key's voice (released first, then held), else the last
    // free voice, else the oldest released, the oldest held, voice 0.
    void RozuNoteOn(int32_t Key, int32_t Velocity, int32_t Channel)
    {
        cards::PluginLock lock(*this);
        if (RozuCount <= 0) return;
        bool anyHeld = false;
        for (int32_t i = 0; i < RozuCount; ++i)
            anyHeld |= RozuVoices[size_t(i)]->State == kVoiceHeld;
        if (this->XNNMode == 7 || (this->XNNMode == 6 && !anyHeld)) this->OscResetArmed = true;
        TDSPStepSequencerVoice* previous = FirstEnv ? YoungestSounding() : nullptr;
        TDSPStepSequencerVoice* v = ChooseRozuVoice(Key);
        const uint8_t prevState = v->State;
        v->State = kVoiceFree;
        v->Velocity = std::min(float(Velocity) / 127.0f, 1.0f);
        v->Channel = int16_t(Channel);
        VoiceTriggerRecord r;
        r.Source = previous;
        r.Voice = v;
        r.PrevState = prevState;
        r.IsLegato = previous ? 1 : 0;
        r.ResetMode = this->XNNMode;
        r.Key = int16_t(Key);
        r.Velocity = int16_t(std::clamp(Velocity, 0, 127));
        r.PoolIndex = v->PoolIndex;
        DecideTrigger(r, this->SequencePlayerMode, this->OscResetArmed);
        r.PreviousVoice = r.Source;
        v->Trigger(r);
        v->State = kVoiceHeld;
        v->Key = int16_t(Key);
        v->SoundingKey = int16_t(Key);
        v->GlideFromKey = float(LastRozuKey == synth::kNoNote ? Key : LastRozuKey);
        v->NoteInfo.PrevKey = int16_t(LastRozuKey);
        v->NoteInfo.PrevVelocity = int16_t(LastRozuVelocity);
        LastRozuKey = Key;
        LastRozuVelocity = Velocity;
        v->Age = 0;
        v->StepMarker = -1;
        v->NoteStart();
        LastRozuVoice = v;
    }
    void RozuNoteOff(int32_t Key)
    {
        cards::PluginLock lock(*this);
        for (int32_t i = 0; i < RozuCount; ++i) {
            TDSPStepSequencerVoice& v = *RozuVoices[size_t(i)];
            if (v.State != kVoiceHeld || v.Key != Key || v.StealMark) continue;
            if (v.SustainMark)
                v.ReleasePending = 1;
            else
                v.Release();
            return;
        }
    }
    // Audio thread, once per block before the voices render: the events the players made in
    // the last block reach the card's own MIDI handling (never the players again), then every
    // sounding player runs one block and queues what it generates for the next one.
    void RunSequencePlayers()
    {
        this->ApplyPolyphony();
        if (!HasPlayers) return;
        for (int32_t i = 0; i < GeneratedCount; ++i)
            Layer::ReceiveMidi(Generated[size_t(i)]);
        GeneratedCount = 0;
        if (!RozuOn) return;
        for (int32_t i = 0; i < RozuCount; ++i)
            if (RozuVoices[size_t(i)]->State != kVoiceFree) RunPlayer(*RozuVoices[size_t(i)], Players[size_t(i)]);
    }
    // What the players generated in the last block, in order, and their voices. Test seam: tests read them.
    std::span<const TCardMidiEvent> GeneratedEvents() const { return {Generated.data(), size_t(GeneratedCount)}; }
    TDSPStepSequencerVoice* RozuVoice(int32_t I) const
    {
        return I >= 0 && I < RozuCount ? RozuVoices[size_t(I)].get() : nullptr;
    }

    // Strum directions of a "RozuStrumMode" value: 1 up, -1 down, 0 as default.
    static std::span<const int8_t> StrumPatternOf(int32_t Mode)
    {
        static constexpr int8_t kDirections[] = {0, 1,  1,  -1, -1, 1, 1, -1, 1,  -1, 1,  -1, 1,
                                                 1, -1, -1, -1, 1,  1, 1, -1, -1, -1, -1, 1,  1};
        static constexpr std::array<std::pair<uint8_t, uint8_t>, 10> kPatterns{
            {{0, 1}, {1, 1}, {2, 2}, {4, 2}, {6, 3}, {9, 3}, {12, 3}, {15, 3}, {18, 4}, {22, 4}}};
        const auto [first, count] =
            Mode >= 0 && Mode < int32_t(kPatterns.size()) ? kPatterns[size_t(Mode)] : kPatterns[0];
        return {kDirections + first, count};
    }

    int32_t SequencerCount = 0;
    std::array<bool, synth::kSeq64MaxSequencers> SeqPresent{};
    std::array<bool, synth::kSeq64MaxSequencers> SeqActive{};
    int32_t ActiveCount = 0;
    std::array<float, synth::kSeq64MaxSequencers> PitchAmount{};
    std::array<int16_t, synth::kSeq64RoleCount> Seq64Roles = Unplaced();
    std::vector<int16_t> Seq64ParamRole;
    bool HasPlayers = false;

    // Multi-arpeggiator state.
    bool RozuOn = false;
    int32_t PendingRozuCount = 1, RozuCount = 0;
    bool RozuCountChanged = false;
    TDSPStepSequencerVoice* LastRozuVoice = nullptr;
    int32_t LastRozuKey = synth::kNoNote, LastRozuVelocity = 0;
    bool SendNotes = true, SendModulation = true, SendBend = true;
    bool BendWasSent = true;
    float CapturedBend = 0.0f;
    float RozuGain = 1.0f;
    int32_t RozuTune = 0;
    int32_t ControllerPeriod = 30;
    std::array<int32_t, 2> ModType{}, ModNumber{};
    bool SmartMod = true;
    float EnvMix = 0.0f;
    int32_t StrumChord = 0;
    float StrumSpacing = 0.0f;
    bool StrumDiatonic = false;
    std::span<const int8_t> StrumPattern = StrumPatternOf(0);
    bool FirstEnv = true;

private:
    bool PageButtonsMade = false;
    static constexpr int32_t kMaxRozuVoices = 32;
    // Modulator type 4 sets a parameter of every card on MIDI output 0.
    static constexpr int32_t kModulateParameter = 4;
    static constexpr int32_t kPendingCapacity = 32;
    static constexpr int32_t kGeneratedCapacity = 2048;
    // A note waiting: a note-off until its hold has passed, or a strummed note-on until its delay.
    // Step: the strum step whose measured length ends a strummed note; -1 ends at the gate end.
    struct Pending {
        float Start = 0.0f, Hold = 0.0f;
        TCardMidiEvent Event;
        int32_t Step = -1;
    };
    static constexpr int32_t kMeasuredSteps = 64;
    struct PlayerState {
        std::array<Pending, kPendingCapacity> Offs{}, Strum{};
        int32_t OffCount = 0, StrumCount = 0;
        // The steps' start times and lengths as played, measured gate end to gate end.
        int32_t StepPosition = 0;
        std::array<float, kMeasuredSteps> StepStart{}, StepLength{};
        std::array<bool, kMeasuredSteps> LengthKnown{};
        std::array<TCardMidiEvent, 3> LastSent{}; // controller, RPN, NRPN
        std::array<bool, 3> HasSent{};
        int32_t StrumPosition = 0;
    };

    void Emit(const TCardMidiEvent& E)
    {
        if (GeneratedCount < kGeneratedCapacity) Generated[size_t(GeneratedCount++)] = E;
    }
    static float RunningPosition(const TDSPMIDIStepSequencer& Q) { return float(Q.Clock.Ticks) + Q.Clock.Fraction; }
    void SendAllOffs(PlayerState& P)
    {
        for (int32_t i = 0; i < P.OffCount; ++i)
            Emit(P.Offs[size_t(i)].Event);
        P.OffCount = 0;
    }
    // Sends, in list order, the waiting note-offs Due picks.
    template <class F> void SendOffsWhere(PlayerState& P, F&& Due)
    {
        int32_t kept = 0;
        for (int32_t i = 0; i < P.OffCount; ++i) {
            const Pending& d = P.Offs[size_t(i)];
            if (Due(d))
                Emit(d.Event);
            else
                P.Offs[size_t(kept++)] = d;
        }
        P.OffCount = kept;
    }
    // Strummed notes end once their step's measured length has passed.
    void SendMeasuredOffs(PlayerState& P, float Now)
    {
        SendOffsWhere(P, [&](const Pending& d) {
            return d.Step >= 0 && P.LengthKnown[size_t(d.Step)] && Now - d.Start >= P.StepLength[size_t(d.Step)];
        });
    }
    // A gate end measures the step and ends the plain notes, then the strummed ones that sounded.
    void GateEnded(PlayerState& P, float Now)
    {
        const size_t at = size_t(P.StepPosition);
        P.StepLength[at] = Now - P.StepStart[at];
        P.LengthKnown[at] = true;
        P.StepPosition = (P.StepPosition + 1) % kMeasuredSteps;
        SendOffsWhere(P, [](const Pending& d) { return d.Step == -1; });
        SendOffsWhere(P, [&](const Pending& d) { return Now - d.Start >= d.Hold; });
    }
    void AddOff(PlayerState& P, float Start, float Hold, int32_t Key, int32_t Channel, int32_t Step)
    {
        const TCardMidiEvent off{128, int16_t(Key), 0, int16_t(Channel)};
        if (P.OffCount < kPendingCapacity)
            P.Offs[size_t(P.OffCount++)] = {Start, Hold, off, Step};
        else
            Emit(off); // no room to wait: end it now rather than leave it hanging
    }
    // Strummed notes whose delay has passed sound now, each with its note-off waiting.
    void ReleaseStrum(PlayerState& P, float Now)
    {
        int32_t kept = 0;
        for (int32_t i = 0; i < P.StrumCount; ++i) {
            const Pending& d = P.Strum[size_t(i)];
            if (Now - d.Start >= d.Hold) {
                Emit(d.Event);
                AddOff(P, d.Start, d.Hold, d.Event.Number, d.Event.Channel, d.Step);
            } else {
                P.Strum[size_t(kept++)] = d;
            }
        }
        P.StrumCount = kept;
    }
    void SendModulator(PlayerState& P, int32_t Type, int32_t Number, int32_t Channel, float Value)
    {
        Value = std::clamp(Value, 0.0f, 1.0f);
        static constexpr int16_t kKinds[] = {176, 20, 21};
        if (Type == kModulateParameter) {
            this->SendParameterToOutput(Number, 0, Value);
            return;
        }
        if (Type < 1 || Type > 3) return;
        const int32_t slot = Type - 1;
        const int32_t v = FastRound(Value * (Type == 1 ? 127.0f : 16383.0f));
        const TCardMidiEvent e{kKinds[slot], int16_t(Number), int16_t(v), int16_t(Channel)};
        const TCardMidiEvent& last = P.LastSent[size_t(slot)];
        if (SmartMod && P.HasSent[size_t(slot)] && last.Number == e.Number && last.Value == e.Value) return;
        Emit(e);
        P.LastSent[size_t(slot)] = e;
        P.HasSent[size_t(slot)] = true;
    }
    void RunPlayer(TDSPStepSequencerVoice& V, PlayerState& P)
    {
        const float env = this->StepVoiceEnvelope(V, EnvMix);
        TDSPMIDIStepSequencer& q = V.Sequencer;
        q.SetBaseNote(V.Key);
        q.Process();
        const float now = RunningPosition(q);
        if (q.ControllerCountdown < 0) {
            q.ControllerCountdown += ControllerPeriod;
            if (SendBend) {
                const int32_t b = std::clamp(FastRound(float(q.BendOut) + CapturedBend * 8192.0f), -8192, 8191);
                Emit({224, 0, int16_t(b), V.Channel});
                BendWasSent = true;
            } else if (BendWasSent) {
                BendWasSent = false;
                Emit({224, 0, int16_t(std::clamp(FastRound(CapturedBend * 8192.0f), -8192, 8191)), V.Channel});
            }
            if (SendModulation) {
                SendModulator(P, ModType[0], ModNumber[0], V.Channel, q.Mod1Out);
                SendModulator(P, ModType[1], ModNumber[1], V.Channel, q.Mod2Out);
            }
        }
        --q.ControllerCountdown;
        const bool strum = StrumChord > 0 && StrumChord < int32_t(ChordTable().size());
        if (strum) ReleaseStrum(P, now);
        SendMeasuredOffs(P, now);
        if (q.NoteStarted && SendNotes && (V.State == kVoiceHeld || V.State == kVoiceReleased)) {
            const int32_t velocity =
                std::clamp(FastRound((V.Velocity * 127.0f + float(q.LevelOut)) * RozuGain * env), 0, 127);
            const float pitch = float(q.NoteOut); // the step's offset from the key
            if (!strum) {
                const int32_t key = std::clamp(FastRound(pitch + float(V.Key) + float(RozuTune)), 0, 127);
                q.LastSentNote = int16_t(key);
                Emit({144, int16_t(key), int16_t(velocity), V.Channel});
                // An overlapping step ends the notes before it only once the new one sounds.
                if (q.LegatoOut >= 0) SendAllOffs(P);
                AddOff(P, now, 0.0f, key, V.Channel, -1);
            } else {
                P.StepStart[size_t(P.StepPosition)] = now;
                P.LengthKnown[size_t(P.StepPosition)] = false;
                if (P.StrumPosition >= int32_t(StrumPattern.size())) P.StrumPosition = 0;
                const bool down = StrumPattern[size_t(P.StrumPosition++)] < 0;
                const int32_t count = synth::ChordLength(StrumChord);
                float delay = 0.0f;
                for (int32_t n = 0; n < count; ++n) {
                    const int32_t k = down ? count - 1 - n : n;
                    int32_t key = std::clamp(
                        FastRound(float(V.Key) + pitch + float(RozuTune) + float(synth::ChordInterval(StrumChord, k))),
                        0, 127);
                    if (StrumDiatonic)
                        key = std::clamp(SnapUpToKey(q.KeySig < -7 ? this->SongKey : q.KeySig, key), 0, 127);
                    if (P.StrumCount < kPendingCapacity)
                        P.Strum[size_t(P.StrumCount++)] = {
                            now, delay, {144, int16_t(key), int16_t(velocity), V.Channel}, P.StepPosition};
                    delay += StrumSpacing;
                }
                ReleaseStrum(P, now);
            }
        }
        if (q.NoteOffOut >= 0) {
            GateEnded(P, now);
            if (V.Envelope1.Finished) SendAllOffs(P);
        }
        if (V.Envelope1.Finished && V.State == kVoiceReleased) {
            P.StrumCount = 0;
            SendAllOffs(P);
            V.State = kVoiceFree;
        }
    }

    // GUI thread, when the card places the block: every voice the count can ask for.
    void CreateRozuVoices()
    {
        if (!RozuVoices.empty()) return;
        for (int16_t i = 0; i < kMaxRozuVoices; ++i) {
            auto v = std::make_unique<TDSPStepSequencerVoice>();
            v->SetSharedData(&this->ControllerState);
            v->Scaling = &this->VoiceSettings;
            v->AttachTransport(&this->Transport);
            v->PoolIndex = i;
            v->Owner = this;
            v->StepMarker = -1;
            v->State = kVoiceFree;
            if (this->Info) v->SetInfo(*this->Info);
            RozuVoices.push_back(std::move(v));
        }
        Players.assign(size_t(kMaxRozuVoices), PlayerState{});
        Generated.assign(size_t(kGeneratedCapacity), TCardMidiEvent{});
    }
    // The envelope a new note carries over: the youngest held voice, unless a released one is
    // at least as young.
    TDSPStepSequencerVoice* YoungestSounding() const
    {
        TDSPStepSequencerVoice *held = nullptr, *released = nullptr;
        for (int32_t i = 0; i < RozuCount; ++i) {
            TDSPStepSequencerVoice* v = RozuVoices[size_t(i)].get();
            auto& best = v->State == kVoiceHeld ? held : released;
            if (v->State != kVoiceFree && (!best || v->Age < best->Age)) best = v;
        }
        if (held && released) return held->Age < released->Age ? held : released;
        return held ? held : released;
    }
    TDSPStepSequencerVoice* ChooseRozuVoice(int32_t Key)
    {
        TDSPStepSequencerVoice *releasedKey = nullptr, *heldKey = nullptr, *lastFree = nullptr;
        TDSPStepSequencerVoice *oldestReleased = nullptr, *oldestHeld = nullptr;
        for (int32_t i = 0; i < RozuCount; ++i) {
            TDSPStepSequencerVoice* v = RozuVoices[size_t(i)].get();
            if (v->State == kVoiceReleased) {
                if (v->Key == Key && !releasedKey) releasedKey = v;
                if (!oldestReleased || v->Age > oldestReleased->Age) oldestReleased = v;
            } else if (v->State == kVoiceHeld) {
                if (v->Key == Key && !heldKey) heldKey = v;
                if (!oldestHeld || v->Age > oldestHeld->Age) oldestHeld = v;
            } else {
                lastFree = v;
            }
        }
        for (TDSPStepSequencerVoice* v : {releasedKey, heldKey, lastFree, oldestReleased, oldestHeld})
            if (v) return v;
        return RozuVoices[0].get();
    }
    template <class F> void ForEachRozuEngine(F&& Fn)
    {
        for (auto& v : RozuVoices)
            Fn(v->Sequencer);
    }
    void ApplyRozuRole(int32_t R, int32_t Index)
    {
        using namespace synth;
        const int32_t i = this->GetParameterInt(Index);
        const float f = this->GetParameter(Index);
        if (R >= kRozuSettingRoles) {
            const int32_t k = (R - kRozuSettingRoles) / kRozuStepValues;
            ForEachRozuEngine([&](TDSPMIDIStepSequencer& q) {
                switch ((R - kRozuSettingRoles) % kRozuStepValues) {
                case kRozuLvl:
                    q.SetStepLevel(k, i);
                    break;
                case kRozuPch:
                    q.SetStepPitch(k, i);
                    break;
                case kRozuLenPct:
                    q.SetStepLengthScale(k, i);
                    break;
                case kRozuGlidePct:
                    q.SetStepGlide(k, i);
                    break;
                case kRozuBend:
                    q.SetStepBend(k, FastRound(f * 0.01f * 8192.0f));
                    break;
                case kRozuSM1:
                    q.SetStepMod1(k, i);
                    break;
                case kRozuSM2:
                    q.SetStepMod2(k, i);
                    break;
                default:
                    break;
                }
            });
            return;
        }
        switch (R) {
        case kRozuOn: {
            const bool was = RozuOn;
            RozuOn = i == 1;
            this->SequencePlayerMode = RozuOn;
            if (was && !RozuOn) this->AllSoundOff(0);
            return;
        }
        case kRozuGain:
            RozuGain = f * 0.01f;
            return;
        case kRozuTune:
            RozuTune = i;
            return;
        case kRozuVoices:
            PendingRozuCount = std::clamp(i, 1, kMaxRozuVoices);
            RozuCountChanged = true;
            return;
        case kRozuFirstEnv:
            FirstEnv = f >= 1.0f;
            return;
        case kRozuSendWhat:
            SendNotes = i == 0 || i == 1 || i == 4 || i == 5;
            SendBend = i == 0 || i == 3 || i == 4 || i == 6;
            SendModulation = i == 0 || i == 2 || i == 5 || i == 6;
            return;
        case kRozuMod1Type:
            ModType[0] = i;
            return;
        case kRozuMod1Number:
            ModNumber[0] = i;
            return;
        case kRozuMod2Type:
            ModType[1] = i;
            return;
        case kRozuMod2Number:
            ModNumber[1] = i;
            return;
        case kRozuStrumChord:
            StrumChord = i;
            return;
        case kRozuStrumDiatonic:
            StrumDiatonic = i == 1;
            return;
        case kRozuStrumSpacing:
            StrumSpacing = f * 0.1f;
            return;
        case kRozuStrumMode:
            StrumPattern = StrumPatternOf(i);
            return;
        case kRozuSmartMod:
            SmartMod = i == 1;
            return;
        case kRozuCtrlPrec:
            ControllerPeriod = i;
            return;
        case kRozuEnvMix:
            EnvMix = f * 0.001f;
            return;
        case kRozuEnvAttack:
        case kRozuEnvDecay:
        case kRozuEnvSustain:
        case kRozuEnvRelease:
            ApplyRozuEnvelope(R, f);
            return;
        default:
            break;
        }
        ForEachRozuEngine([&](TDSPMIDIStepSequencer& q) {
            switch (R) {
            case kRozuSteps:
                q.SetSteps(i);
                break;
            case kRozuLen:
                q.SetStepLength(f);
                break;
            case kRozuLenF:
                q.SetGateLength(f * 0.01f);
                break;
            case kRozuSwing:
                q.SetSwing(f * 0.01f);
                break;
            case kRozuGlide:
                q.SetGlide(f * 0.01f);
                break;
            case kRozuOct:
                q.SetOctaveRange(i);
                break;
            case kRozuUnit:
                q.SetUnit(i);
                break;
            case kRozuMode:
                q.SetOctaveMode(i);
                break;
            case kRozuPitchMode:
                q.SetPitchSource(i);
                break;
            case kRozuArp:
                q.SetArpChord(i);
                break;
            case kRozuArpMode:
                q.SetArpMode(i);
                break;
            case kRozuArpChance:
                q.SetArpChance(f * 0.01f);
                break;
            case kRozuArpOffset:
                q.SetArpOffset(i);
                break;
            case kRozuKeySig:
                q.SetKeySig(i);
                break;
            case kRozuDiatonic:
                q.SetDiatonic(i == 1);
                break;
            case kRozuDiatChance:
                q.SetDiatonicChance(f * 0.01f);
                break;
            case kRozuDiatonicMode:
                q.SetDiatonicMode(i);
                break;
            case kRozuOverlapMode:
                q.SetOverlapMode(i);
                break;
            default:
                break;
            }
        });
    }
    // Envelope times in timecents, passed as milliseconds (0 below 1 ms).
    void ApplyRozuEnvelope(int32_t R, float Value)
    {
        float ms = TimecentsToMs(Value);
        if (ms < 1.0f) ms = 0.0f;
        for (auto& v : RozuVoices) {
            switch (R) {
            case synth::kRozuEnvAttack:
                v->Envelope1.SetAttack(ms);
                break;
            case synth::kRozuEnvDecay:
                v->Envelope1.SetDecay(ms);
                break;
            case synth::kRozuEnvSustain:
                v->Envelope1.SetSustain(Value / 127.0f);
                break;
            case synth::kRozuEnvRelease:
                v->Envelope1.SetRelease(ms);
                break;
            default:
                break;
            }
        }
    }

    std::vector<std::unique_ptr<TDSPStepSequencerVoice>> RozuVoices;
    std::vector<PlayerState> Players;
    std::vector<TCardMidiEvent> Generated;
    int32_t GeneratedCount = 0;

    static std::array<int16_t, synth::kSeq64RoleCount> Unplaced()
    {
        std::array<int16_t, synth::kSeq64RoleCount> a;
        a.fill(-1);
        return a;
    }
    static TRizudUdivSeq64Synth& Self(Layer& Card) { return static_cast<TRizudUdivSeq64Synth&>(Card); }
    // Adds the active sequencers that drive the gate, skipping the first Skip of them.
    static void Add64(TRizudUdivSeq64Synth& C, TDSPSynthVoice& V, float* Out, int32_t N, int32_t Skip)
    {
        for (int32_t s = 0; s < synth::kSeq64MaxSequencers; ++s) {
            if (!C.SeqActive[size_t(s)]) continue;
            if (Skip > 0) {
                --Skip;
                continue;
            }
            const TDSPSequencer64& q = V.Seq64[size_t(s)];
            if (q.Power == kNoGateOut) continue;
            const float* in = q.OutputBlock;
            synth::FillSamples(Out, N, [=](int32_t i) { return Out[i] + in[i]; });
        }
    }
    static void Ramp(float* Out, float Start, float Inc, int32_t N)
    {
        synth::FillSamples(Out, N, [=](int32_t i) { return Out[i] * (Start + Inc * float(i)); });
    }
    static void Gain64(Layer& Card, TDSPSynthVoice& V, float Start, float Inc, int32_t N)
    {
        TRizudUdivSeq64Synth& c = Self(Card);
        float* out = V.GateSeq1.OutputBlock;
        int32_t first = 0;
        while (first < synth::kSeq64MaxSequencers && !c.SeqActive[size_t(first)])
            ++first;
        const TDSPSequencer64& q = V.Seq64[size_t(first)];
        if (q.Power == kNoGateOut)
            std::fill(out, out + N, 1.0f);
        else
            std::copy(q.OutputBlock, q.OutputBlock + N, out);
        Add64(c, V, out, N, 1);
        Ramp(out, Start, Inc, N);
    }
    static void GainSeq1With64(Layer& Card, TDSPSynthVoice& V, float Start, float Inc, int32_t N)
    {
        TRizudUdivSeq64Synth& c = Self(Card);
        float* out = V.GateSeq1.OutputBlock;
        if (Layer::Constant(V.GateSeq1)) std::fill(out, out + N, 1.0f);
        Add64(c, V, out, N, 0);
        if (c.Seq2On && !Layer::Constant(V.GateSeq2)) {
            const float* two = V.GateSeq2.OutputBlock;
            synth::FillSamples(out, N, [=](int32_t i) { return out[i] + two[i]; });
        }
        Ramp(out, Start, Inc, N);
    }
    static void GainSeq2With64(Layer& Card, TDSPSynthVoice& V, float Start, float Inc, int32_t N)
    {
        TRizudUdivSeq64Synth& c = Self(Card);
        float* out = V.GateSeq1.OutputBlock;
        if (Layer::Constant(V.GateSeq2))
            std::fill(out, out + N, 1.0f);
        else
            std::copy(V.GateSeq2.OutputBlock, V.GateSeq2.OutputBlock + N, out);
        Add64(c, V, out, N, 0);
        Ramp(out, Start, Inc, N);
    }

    void ApplySequencerRole(int32_t S, int32_t R, int32_t Index)
    {
        using namespace synth;
        const int32_t i = this->GetParameterInt(Index);
        const float f = this->GetParameter(Index);
        if (R == kS64ToPitch) {
            PitchAmount[size_t(S)] = f * 0.01f;
            return;
        }
        this->ForEachVoice([&](TDSPSynthVoice& v) {
            TDSPSequencer64& q = v.Seq64[size_t(S)];
            if (R >= kSeq64SettingRoles) {
                const int32_t k = (R - kSeq64SettingRoles) / kSeq64StepValues;
                switch ((R - kSeq64SettingRoles) % kSeq64StepValues) {
                case kS64StepLevel:
                    q.SetStepValue(k, i);
                    break;
                case kS64StepLen:
                    q.SetStepLengthCode(k, i);
                    break;
                case kS64StepCurve:
                    q.SetStepCurve(k, f * 0.001f);
                    break;
                case kS64StepCenter:
                    q.SetStepCenter(k, f * 0.001f);
                    break;
                case kS64StepAmp:
                    q.SetStepAmp(k, LevelToLin(f * 0.001f));
                    break;
                default:
                    break;
                }
                return;
            }
            switch (R) {
            case kS64Power:
                q.SetPower(i);
                break;
            case kS64XMode:
                q.SetXMode(i);
                break;
            case kS64Steps:
                q.SetSteps(i);
                break;
            case kS64Len:
                q.SetStepLength(f);
                break;
            case kS64LenF:
                q.SetGateLength(f * 0.01f);
                break;
            case kS64Swing:
                q.SetSwing(f * 0.01f);
                break;
            case kS64Gate:
                q.SetGateOnLevel(f * 0.01f);
                break;
            case kS64GateOff:
                q.SetGateOffLevel(f * 0.01f);
                break;
            case kS64Mode:
                q.SetOctaveMode(i);
                break;
            case kS64Oct:
                q.SetOctaveRange(i);
                break;
            case kS64Glide:
                q.SetGlide(f * 0.01f);
                break;
            case kS64PtchM:
                q.SetPitchSource(i);
                break;
            case kS64LevlM:
                q.SetLevelSource(i);
                break;
            case kS64GateAmt:
                q.GateAmount = f * 0.01f;
                break;
            case kS64LvlAmt:
                q.LevelAmount = f * 0.01f;
                break;
            case kS64StpOffGate:
                q.OffStepGate = f * 0.005f;
                break;
            case kS64RstNew:
                q.ResetOnNewNote = i == 1;
                break;
            case kS64Rtrg:
                q.RetriggerAlways = i == 1;
                break;
            case kS64Unit:
                q.SetUnit(i);
                break;
            case kS64ArpChord:
                q.SetArpChord(i);
                break;
            case kS64ArpMode:
                q.SetArpMode(i);
                break;
            case kS64ArpChance:
                q.SetArpChance(f * 0.01f);
                break;
            case kS64Diatonic:
                q.SetDiatonic(i == 1);
                break;
            case kS64DiatChance:
                q.SetDiatonicChance(f * 0.01f);
                break;
            case kS64KeySig:
                q.SetKeySig(i);
                break;
            case kS64SeToGate:
                q.SetStepEnvToGate(f * 0.001f);
                break;
            case kS64SeToPitch:
                q.SetStepEnvToPitch(f * 0.001f);
                break;
            case kS64SeToLevel:
                q.SetStepEnvToLevel(f * 0.001f);
                break;
            case kS64SeToPitchAdd:
                q.SetStepEnvPlusPitch(LevelToLin(f * 0.001f));
                break;
            case kS64SeToLenMode:
                q.SetStepEnvLengthMode(i);
                break;
            case kS64SeLenXMul:
                q.SetStepEnvLengthMul(LevelToLin(f * 0.001f));
                break;
            case kS64SeCurveMul:
                q.SetStepEnvCurveMul(LevelToLin(f * 0.001f));
                break;
            case kS64SeCenterMul:
                q.SetStepEnvCenterMul(LevelToLin(f * 0.001f));
                break;
            case kS64SeAmpMul:
                q.SetStepEnvAmpMul(LevelToLin(f * 0.001f));
                break;
            case kS64Dly:
                q.EnvDelay = f;
                break;
            case kS64Atk:
                q.EnvAttack = f;
                break;
            case kS64Space:
                q.EnvSpace = f;
                break;
            case kS64SpaceRandom:
                q.SpaceRandom = i == 1;
                break;
            case kS64Cycles:
                q.Cycles = float(i);
                break;
            case kS64Peak:
                q.EnvPeak = f;
                break;
            case kS64Rls:
                q.EnvRelease = f;
                break;
            case kS64EnvType:
                q.SetEnvCurve(i);
                break;
            case kS64GtEnvAmt:
                q.SetGateEnvAmount(f * 0.01f);
                break;
            case kS64GtEnvBase:
                q.SetGateEnvBase(f * 0.01f);
                break;
            case kS64LvlEAmt:
                q.SetLevelEnvAmount(f * 0.01f);
                break;
            case kS64LvlEBase:
                q.SetLevelEnvBase(f * 0.01f);
                break;
            case kS64PtchEAmt:
                q.SetPitchEnvAmount(f * 0.01f);
                break;
            case kS64PtchEBase:
                q.SetPitchEnvBase(f * 0.01f);
                break;
            default:
                break;
            }
        });
        if (R == kS64Power) this->SelectVoiceGainRoutine();
    }
};

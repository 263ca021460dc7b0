// The engine's editor: its panels, their notebooks and pages, the pad controllers and the
// drawing editors of the current program's shapes, maps and texts (window thread).

#include "cards/zrp/zrp_synth.h"

// Builds the panel tree and stores each panel's index in Ui; bounds come from LayoutPanels, and
// buttons and editors from UpdatePanels. Parents are created before their children, because each
// child is handed its parent control.
template <class Base>
void TRizudUdivZRPSynth<Base>::CreatePanels()
{
    // A new editor body frees the old controls.
    PadControllers.fill(nullptr);
    ModEnvEditors.fill(nullptr);
    MapEditors.fill(nullptr);
    TextEditors.fill(nullptr);
    VoiceEnvEditors.fill(nullptr);
    Layer::CreatePanels();
    // Without an editor, a body or built roles, only the base layer's panels are made.
    if (!this->HasEditor() || !this->Body || !Roles.Built()) return;
    // Returns the index under which the panel is registered; Ui keeps these indices instead of
    // pointers. An empty caption also switches off the caption display.
    auto add = [this](TSPThemeGUIControl* Under, const char* Caption) {
        auto* panel = new TSPThemeGUIPanel(Under, Caption);
        panel->ShowCaption = *Caption != 0;
        return this->AddPanel(panel);
    };
    // Looks the panel up anew on each use, so it can be called for a panel added only a moment
    // ago.
    auto at = [this](int32_t I) -> TSPThemeGUIControl* { return this->Panels[size_t(I)]; };
    TSPThemeGUIControl* body = this->Body.get();
    Ui.Master = add(body, "Master");
    Ui.Env1 = add(body, "Env1");
    Ui.Env2 = add(body, "Env2");
    Ui.Container = add(body, "");
    for (int32_t l = 0; l < 3; ++l)
        Ui.Lfo[size_t(l)] = add(at(Ui.Container), l == 0 ? "LFO1" : l == 1 ? "LFO2" : "LFO3");
    Ui.Osc1 = add(at(Ui.Container), "Osc1");
    Ui.PMod = add(at(Ui.Osc1), "PMod");
    Ui.AMod = add(at(Ui.Osc1), "AMod");
    Ui.PitchAttack = add(at(Ui.Osc1), "Pitch Attack");
    Ui.PitchRelease = add(at(Ui.Osc1), "Pitch Release");
    Ui.Filters = add(at(Ui.Container), "");
    Ui.VMod = add(at(Ui.Container), "VMod");
    Ui.Matrix1 = add(at(Ui.VMod), "Voice Mod Matrix 1");
    Ui.OE = add(at(Ui.Container), "OE");
    // The second matrix and its plus page exist only for cards that have the role group; elsewhere
    // these two indices are not set here.
    if (Roles.HasGroup(zrp::Group::Matrix2)) {
        Ui.Matrix2 = add(at(Ui.VMod), "Voice Mod Matrix 2");
        Ui.Matrix2Plus = add(at(Ui.VMod), "Voice Mod Matrix 2+");
    }
    // The buttons went with the old body. Emptying the lists makes PlaceButton create new ones
    // instead of moving freed ones.
    ModXButtons.clear();
    VoiceEnvButtons.clear();
    if (Roles.HasGroup(zrp::Group::ExtendedMod)) {
        Ui.ModX = add(at(Ui.Container), "VModX");
        // Each page panel comes before the first of its entries.
        for (int32_t k = 0; k < zrp::kModXPageCount; ++k) {
            // ModXEntrySlot decides which index array an entry is stored in: envelopes, maps or
            // pads. The slot can be written without a null test, because j stays below
            // ModXEntryCount(k). Maps are numbered across pages, so entry 4 on the second map page
            // is captioned 10 * 1 + 4 + 1 = 15.
            Ui.ModXPages[size_t(k)] = add(at(Ui.ModX), "");
            for (int32_t j = 0; j < ModXEntryCount(k); ++j) {
                const std::string caption =
                    k >= zrp::kModXEnvPages && k < zrp::kModXPadPage
                        ? "Translate Value Map " + std::to_string(10 * (k - zrp::kModXEnvPages) + j + 1)
                        : "";
                *ModXEntrySlot(k, j) = add(at(Ui.ModXPages[size_t(k)]), caption.c_str());
            }
        }
    }
    // Cleared even when the card has no voice envelopes, as the list's size serves as their count
    // in the layout and the placement table.
    Ui.VoiceEnvs.clear();
    if (Roles.HasGroup(zrp::Group::VoiceEnvs)) {
        Ui.VoiceEnvArea = add(at(Ui.Container), "");
        for (int32_t i = 0; i < Roles.VoiceEnvShown(); ++i)
            Ui.VoiceEnvs.push_back(add(at(Ui.VoiceEnvArea), ""));
    }
    // This table leads from the panel names used in placements to the indices of this build, so it
    // is filled after the panels exist. Runs such as the LFOs, pads and maps are reached by adding
    // to their first enumerator, which requires those enumerators to stay consecutive.
    PlacementPanels[size_t(zrp::Panel::Master)] = Ui.Master;
    PlacementPanels[size_t(zrp::Panel::Env1)] = Ui.Env1;
    PlacementPanels[size_t(zrp::Panel::Env2)] = Ui.Env2;
    PlacementPanels[size_t(zrp::Panel::OscEnv)] = Ui.OE;
    for (size_t l = 0; l < 3; ++l)
        PlacementPanels[size_t(zrp::Panel::Lfo1) + l] = Ui.Lfo[l];
    PlacementPanels[size_t(zrp::Panel::Filters)] = Ui.Filters;
    PlacementPanels[size_t(zrp::Panel::Matrix1)] = Ui.Matrix1;
    PlacementPanels[size_t(zrp::Panel::Matrix2)] = Ui.Matrix2;
    PlacementPanels[size_t(zrp::Panel::Matrix2Plus)] = Ui.Matrix2Plus;
    for (size_t n = 0; n < Ui.Pads.size(); ++n)
        PlacementPanels[size_t(zrp::Panel::Pad1) + n] = Ui.Pads[n];
    for (size_t n = 0; n < Ui.ModEnvs.size(); ++n)
        PlacementPanels[size_t(zrp::Panel::ModEnv1) + n] = Ui.ModEnvs[n];
    for (size_t n = 0; n < Ui.Maps.size(); ++n)
        PlacementPanels[size_t(zrp::Panel::Map1) + n] = Ui.Maps[n];
    // Voice envelopes past the card's count are declared without controls.
    for (size_t n = 0; n < size_t(zrp::kVoiceEnvCount); ++n)
        PlacementPanels[size_t(zrp::Panel::VoiceEnv1) + n] = n < Ui.VoiceEnvs.size() ? Ui.VoiceEnvs[n] : -1;
}

// Places the panels from bounds computed for the current editor width. The base layer goes first,
// so the bounds set here win for panels that both place.
template <class Base>
void TRizudUdivZRPSynth<Base>::LayoutPanels()
{
    Layer::LayoutPanels();
    // A negative master index means that CreatePanels did not get as far as making this engine's
    // panels.
    if (Ui.Master < 0) return;
    const zrp::PanelBounds b = zrp::LayoutPanels(this->EditorWidth);
    auto put = [this](int32_t I, const zrp::PanelRect& R) { PutPanel(I, R); };
    put(Ui.Master, b.Master);
    put(Ui.Env1, b.Env1);
    put(Ui.Env2, b.Env2);
    put(Ui.Container, b.Container);
    put(Ui.Lfo[0], b.Lfo1);
    put(Ui.Lfo[1], b.Lfo2);
    put(Ui.Lfo[2], b.Lfo3);
    put(Ui.Osc1, b.Osc1);
    put(Ui.AMod, b.AMod);
    put(Ui.PMod, b.PMod);
    put(Ui.PitchRelease, b.PitchRelease);
    put(Ui.PitchAttack, b.PitchAttack);
    put(Ui.OE, b.OE);
    put(Ui.Filters, b.Filters);
    put(Ui.VMod, b.VMod);
    // The three matrix panels share one rectangle, as they are pages of one notebook and
    // UpdatePanels gives each its own page number.
    for (int32_t m : {Ui.Matrix1, Ui.Matrix2, Ui.Matrix2Plus})
        put(m, b.Matrix);
    // The 64-step pages take the instrument container's place. The given heights run past
    // the editor: containers and pages end at its edge, where their controls end anyway.
    const auto fit = [this](zrp::PanelRect R) {
        // In an editor 600 high, a panel at top 100 with height 700 is cut to 500. One that starts
        // below the edge gets height 0 instead of a negative height.
        R.Height = std::max(0, std::min(R.Height, this->EditorHeight - R.Top));
        return R;
    };
    put(Ui.Container, fit(b.Container));
    // Only editors with a 64-step container have these panels. The container gets the same clipped
    // rectangle as the instrument container, so the two can swap as card pages.
    if (this->SeqContainer >= 0) {
        put(this->SeqContainer, fit(b.Container));
        put(this->RozuPanel, fit(b.StepPage));
        for (int32_t p : this->SeqPanels)
            put(p, fit(b.StepPage));
        put(this->ArpPanel, b.RozuArp);
        put(this->StrumPanel, b.RozuStrum);
    }
    // Initial bounds only: a card that shows these pages places them with LayoutModXPages.
    if (Ui.ModX >= 0) {
        put(Ui.ModX, {0, 0, 100, 100});
        for (int32_t k = 0; k < zrp::kModXPageCount; ++k) {
            put(Ui.ModXPages[size_t(k)], {100, 19, 400, 100});
            for (int32_t j = 0; j < ModXEntryCount(k); ++j)
                put(ModXEntry(k, j), {10, 19, 400, 100});
        }
    }
}

// Places the extended modulation pages and their entries in a given area, and ties each panel to
// its button by group and page. It can be called again for a new area, when the buttons are moved
// and not created twice.
template <class Base>
void TRizudUdivZRPSynth<Base>::LayoutModXPages(int32_t Left, int32_t Top, int32_t Width, int32_t Height)
{
    if (!Roles.HasGroup(zrp::Group::ExtendedMod) || Ui.ModX < 0) return;
    const zrp::ModXLayout l = zrp::LayoutModXPages(Left, Top, Width, Height);
    PutPanel(Ui.ModX, l.Area);
    // Counts buttons across pages and entries in one fixed order: a page's button, then those of
    // its entries. If the first page has ten entries, they take 1 to 10 and the second page's
    // button is 11. A changed order would make a repeated call move the wrong buttons.
    size_t next = 0;
    for (int32_t k = 0; k < zrp::kModXPageCount; ++k) {
        const zrp::PageEntries& p = l.Pages[size_t(k)];
        const int32_t page = Ui.ModXPages[size_t(k)];
        PutPanel(page, p.Page);
        this->SetPanelPage(page, int16_t(p.Button.Group), int16_t(p.Button.Page), 0);
        PlaceButton(ModXButtons, next++, p.Button, Ui.ModX);
        for (size_t j = 0; j < p.Buttons.size(); ++j) {
            // ModXEntry gives -1 for an entry the page does not have, so the layout's button count
            // should stay within ModXEntryCount.
            const int32_t entry = ModXEntry(k, int32_t(j));
            PutPanel(entry, p.Panels[j]);
            this->SetPanelPage(entry, int16_t(p.Buttons[j].Group), int16_t(p.Buttons[j].Page), 0);
            PlaceButton(ModXButtons, next++, p.Buttons[j], page);
        }
    }
}

// Moves the voice envelope area under a panel of the card's choice and lays out its pages there.
// The request is ignored when the card has no such envelopes, the parent index is out of range, or
// the area would become its own parent.
template <class Base>
void TRizudUdivZRPSynth<Base>::LayoutVoiceEnvPanel(int32_t Parent, int32_t Left, int32_t Top, int32_t Width, int32_t Height)
{
    if (!Roles.HasGroup(zrp::Group::VoiceEnvs) || Ui.VoiceEnvArea < 0 || Parent < 0 ||
        size_t(Parent) >= this->Panels.size() || Parent == Ui.VoiceEnvArea)
        return;
    // The area gets its new parent before its bounds are set.
    this->Panels[size_t(Ui.VoiceEnvArea)]->SetParent(this->Panels[size_t(Parent)]);
    // The layout is asked for as many envelopes as there are panels, which keeps the index into
    // Ui.VoiceEnvs valid in the loop below.
    const zrp::VoiceEnvLayout l = zrp::LayoutVoiceEnvPanel(Left, Top, Width, Height, int32_t(Ui.VoiceEnvs.size()));
    PutPanel(Ui.VoiceEnvArea, l.Area);
    for (size_t i = 0; i < l.Buttons.size(); ++i) {
        PutPanel(Ui.VoiceEnvs[i], l.Panels[i]);
        this->SetPanelPage(Ui.VoiceEnvs[i], int16_t(l.Buttons[i].Group), int16_t(l.Buttons[i].Page), 0);
        // The envelope's number doubles as the button's place in the list, so a later layout finds
        // the same button again.
        PlaceButton(VoiceEnvButtons, i, l.Buttons[i], Ui.VoiceEnvArea);
    }
}

// Finishes the editor after the panels have been created: notebook buttons, page numbers, lower
// pages, pad controllers and drawing editors. Buttons come first, since the lower pages, their row
// and the frames take their positions from them.
template <class Base>
void TRizudUdivZRPSynth<Base>::UpdatePanels()
{
    Layer::UpdatePanels();
    // The button list marks this work as done; with buttons in it, a repeated call only updates
    // the base layer.
    if (Ui.Master < 0 || !UiButtons.empty()) return;
    const zrp::PanelBounds b = zrp::LayoutPanels(this->EditorWidth);
    zrp::EditorFeatures f;
    f.OscEnvelopes = Roles.OscEnvCount() > 0;
    f.GateSequencers = this->Seq1Panel >= 0;
    f.Matrix2 = Roles.HasGroup(zrp::Group::Matrix2);
    f.ExtendedMod = Roles.HasGroup(zrp::Group::ExtendedMod);
    f.SequencerPage = this->SeqContainer >= 0;
    const zrp::Notebooks n = zrp::EditorNotebooks(b, f);
    for (const zrp::NotebookButton& k : n.Buttons) {
        // The card page buttons are left to MakeCardPageButtons, which puts them on the title
        // panel.
        if (k.Group == zrp::kCardPagesGroup) continue;
        // The matrix buttons sit in the VMod panel, the others in the instrument container.
        const bool matrix = k.Group == 20063;
        const int32_t parent = matrix ? Ui.VMod : Ui.Container;
        // The computed positions of the matrix buttons include the VMod panel's offset, which is
        // taken off for a child of that panel. A button at 250 with the panel at 240 ends up at
        // 10.
        const int32_t left = matrix ? k.Left - b.VMod.Left : k.Left, top = matrix ? k.Top - b.VMod.Top : k.Top;
        UiButtons.push_back(
            this->AddNoteBookButton(k.Caption, k.Group, this->Panels[size_t(parent)], left, top, k.Page));
    }
    // A panel shows when its group's active page matches, so group and page here must agree with
    // the buttons above. Osc1 and OE share group 11; without oscillator envelopes OE joins page 0,
    // as it then has no page of its own.
    this->SetPanelPage(Ui.Osc1, 11, 0, 0);
    this->SetPanelPage(Ui.OE, 11, f.OscEnvelopes ? 1 : 0, 0);
    this->SetPanelPage(Ui.Filters, 10, 0, 0);
    this->SetPanelPage(Ui.VMod, 10, 3, 0);
    this->SetPanelPage(Ui.Matrix1, 20063, 0, 0);
    this->SetPanelPage(Ui.Matrix2, 20063, 1, 0);
    this->SetPanelPage(Ui.Matrix2Plus, 20063, 2, 0);
    UiFrameGroups = n.FrameGroups;
    // The pages must hang under the container before the button row is placed, because the row
    // converts absolute positions into ones relative to each button's parent.
    GatherLowerPages();
    // The button captioned VFX sets where the row starts. The caption is compared as text, here
    // and in FrameLowerArea and PlaceLowerPageRow, so renaming the button means changing all of
    // them.
    for (const TSPThemeGUINoteBookButton* k : UiButtons)
        if (k && k->Caption == "VFX") PlaceLowerPageRow(k->AbsLeft, k->AbsTop);
    if (f.SequencerPage) MakeCardPageButtons();
    // Each pad's controller on its own pad panel.
    if (f.ExtendedMod)
        for (int32_t pad = 0; pad < 2 * zrp::kPadCount; ++pad)
            AddPadController(pad, Ui.Pads[size_t(pad)]);
    // The oscillator envelopes' presets, on their panel.
    if (f.OscEnvelopes)
        OEMenuButton =
            this->AddPopupButton("Cmd", Ui.OE, 722, 2, 0,
                                 [this](TSPThemeGUIControl*, TMenuItemModel& Items, bool) { FillOEMenu(Items); });
    // Without oscillator envelopes the page would stand empty, unless the card put its own
    // controls there.
    if (!f.OscEnvelopes && Ui.OE >= 0 && this->Panels[size_t(Ui.OE)]->Children.Count() == 0)
        this->Panels[size_t(Ui.OE)]->Visible = false;
    AddDrawingEditors();
    // Drawn again at this point because PlaceLowerPageRow, which also frames the area, runs only
    // if a VFX button was found.
    FrameLowerArea();
    if (f.OscEnvelopes) {
        const TSPThemeGUIPanel* oe = this->Panels[size_t(Ui.OE)];
        this->Body->SetGroupFrame(zrp::kOscAreaGroup, oe->AbsLeft - 2, oe->AbsTop - 22, oe->GetRight() + 2,
                                  oe->GetBottom() + 2);
    }
}

// The frame runs from the VFX button's top left corner to the bottom right corner of the filter
// panel, 2 outside on each side. It has to be set again whenever either of them moves; without
// that button nothing is framed.
template <class Base>
void TRizudUdivZRPSynth<Base>::FrameLowerArea()
{
    if (Ui.Filters < 0) return;
    const TSPThemeGUIPanel* pages = this->Panels[size_t(Ui.Filters)];
    for (const TSPThemeGUINoteBookButton* b : UiButtons)
        if (b && b->Caption == "VFX")
            this->Body->SetGroupFrame(zrp::kLowerGroup, b->AbsLeft - 2, b->AbsTop - 2, pages->GetRight() + 2,
                                      pages->GetBottom() + 2);
}

// Puts the curve, map and text editors on their panels. On a base without the FX rack the body
// compiles to nothing and the editor arrays stay null, so code that uses them must test each
// pointer.
template <class Base>
void TRizudUdivZRPSynth<Base>::AddDrawingEditors()
{
    if constexpr (kHasFXRack) {
        // Serves both kinds of drawn envelope; Voice selects which data is fetched and which edit
        // handler runs. The number is captured by value because the callbacks run long after this
        // loop has ended.
        const auto envelope = [this](int32_t Panel, int32_t N, bool Voice) {
            const zrp::PanelRect& r = zrp::kEnvelopeEditorRect;
            auto* e = this->AddEnvelopeEditor(
                Panel, N, "", r.Top, r.Left, r.Width, r.Height,
                [this, N, Voice](TSPThemeGUIControl*) {
                    // Publishing makes the edited shape available to the playing side, which reads
                    // the published shapes and not the ones being drawn.
                    PublishShapes();
                    Voice ? VoiceEnvEdited(N) : ModEnvEdited(N);
                },
                [this, N, Voice](TSPThemeGUIControl*, void*& Data, int32_t Flag) {
                    Data = Voice ? GetVoiceEnvForEditor(N, Flag != 0) : GetModEnvForEditor(N, Flag != 0);
                },
                0); // the editor's own grid
            // The block plays its own copy: an edit needs not the card's lock.
            if (e) {
                e->OnBeginEdit = nullptr;
                e->OnEndEdit = nullptr;
            }
            return e;
        };
        if (Roles.HasGroup(zrp::Group::ExtendedMod)) {
            // Relies on Ui.ModEnvs having been filled by CreatePanels, as each editor sits on the
            // panel of its own envelope.
            for (int32_t n = 0; n < zrp::kModEnvCount; ++n)
                ModEnvEditors[size_t(n)] = envelope(Ui.ModEnvs[size_t(n)], n, false);
            const zrp::PanelRect& m = zrp::kMapEditorRect;
            for (int32_t n = 0; n < zrp::kValueMapCount; ++n)
                MapEditors[size_t(n)] = this->AddValueArrayEditor(
                    Ui.Maps[size_t(n)], n, "", m.Top, m.Left, m.Width, m.Height,
                    [this](TSPThemeGUIControl*) {
                        // A map edit is published like an envelope edit, while a text edit below
                        // only marks the editor as changed, since texts take no part in the
                        // published shapes here.
                        PublishShapes();
                        MarkEditorChanged();
                    },
                    [this, n](TSPThemeGUIControl*, void*& Data, int32_t Flag) {
                        // A void pointer forgets its type, so the map is turned into a TValueMap
                        // pointer before it is stored. Storing the derived pointer directly could
                        // give a wrong address when it is read back as the base type.
                        Data = static_cast<TValueMap*>(GetValueMapForEditor(n, Flag != 0));
                    });
            const zrp::PanelRect& t = zrp::kTextEditorRect;
            // Text slot n sits on pad panel n, so there can be no more text slots than pad panels.
            for (int32_t n = 0; n < zrp::kTextSlots; ++n)
                TextEditors[size_t(n)] = this->AddTextEditor(
                    Ui.Pads[size_t(n)], n, "", t.Top, t.Left, t.Width, t.Height,
                    [this](TSPThemeGUIControl*) { MarkEditorChanged(); },
                    [this, n](TSPThemeGUIControl*, void*& Data, int32_t) { Data = &GetTextSlotForEditor(n); });
        }
        // Bounded by both the panels made and the editor array, as the card sets the first and the
        // array's size the second.
        if (Roles.HasGroup(zrp::Group::VoiceEnvs))
            for (size_t n = 0; n < Ui.VoiceEnvs.size() && n < VoiceEnvEditors.size(); ++n)
                VoiceEnvEditors[n] = envelope(Ui.VoiceEnvs[n], int32_t(n), true);
    }
}

// Brings all pages and buttons of the lower notebook under the instrument container, wherever the
// layers created them, so that they share one area. The old parent and geometry are kept in
// LowerPageMoves, from which HideZRPPanels puts everything back.
template <class Base>
void TRizudUdivZRPSynth<Base>::GatherLowerPages()
{
    if (Ui.Container < 0 || Ui.Filters < 0) return;
    TSPThemeGUIPanel* container = this->Panels[size_t(Ui.Container)];
    LowerPageMoves.clear();
    std::vector<TSPThemeGUIControl*> members;
    // Collected in full before anything moves, because SetParent changes the child lists that the
    // search walks through.
    CollectLowerPages(this->Body.get(), members);
    for (TSPThemeGUIControl* c : members) {
        // Controls already in the container need no move and no record, but stay in members for
        // the page reset at the end.
        if (c->Parent == container) continue;
        // Recorded before the first SetParent, while parent, absolute and relative positions still
        // belong together.
        LowerPageMoves.push_back({c, c->Parent, c->AbsLeft, c->AbsTop, c->Width, c->Height, c->Left, c->Top});
    }
    const TSPThemeGUIPanel* filters = this->Panels[size_t(Ui.Filters)];
    const zrp::PanelRect page{filters->AbsLeft, filters->AbsTop, filters->Width, filters->Height};
    for (const LowerPageMove& m : LowerPageMoves) {
        // A button must stay where it was on screen. With Left 20 under a parent at 300 it stands
        // at 320, so in a container at 240 its new Left is 80. Panels leave the loop after the
        // change of parent and get their bounds below.
        const int32_t absLeft = m.Control->AsPanel() ? m.AbsLeft : m.From->AbsLeft + m.Left;
        const int32_t absTop = m.Control->AsPanel() ? m.AbsTop : m.From->AbsTop + m.Top;
        m.Control->SetParent(container);
        if (m.Control->AsPanel()) continue;
        m.Control->Left = absLeft - container->AbsLeft;
        m.Control->Top = absTop - container->AbsTop;
        m.Control->Changed();
    }
    // Both gate sequencer panels and the FX pages take the filter page's rectangle, so switching
    // pages does not shift the area.
    PutPanel(this->Seq1Panel, page);
    PutPanel(this->Seq2Panel, page);
    if constexpr (kHasFXRack)
        this->LayoutFXPages(int16_t(page.Left), int16_t(page.Top), int16_t(page.Width), int16_t(page.Height));
    for (TSPThemeGUIControl* c : members) {
        // All members start from page 0, so they agree on which page is open. Children of moved
        // panels then need new positions, which FollowPanel gives them.
        c->ActivePage = 0;
        if (TSPThemeGUIPanel* p = c->AsPanel()) FollowPanel(*p);
    }
}

// Walks down through nested panels and has each control that is not a panel recompute its
// position. The panels themselves are only passed through, so their own bounds must be right
// before the call.
template <class Base>
void TRizudUdivZRPSynth<Base>::FollowPanel(TSPThemeGUIPanel& Panel)
{
    for (int32_t i = 0; i < Panel.Children.Count(); ++i) {
        TSPThemeGUIControl* c = Panel.Children[i];
        if (TSPThemeGUIPanel* p = c->AsPanel())
            FollowPanel(*p);
        else
            c->UpdatePosition();
    }
}

// Appends to Out the panels and notebook buttons of the lower group, depth first. A match is not
// searched further, because its children move along with it; a null parent adds nothing.
template <class Base>
void TRizudUdivZRPSynth<Base>::CollectLowerPages(TSPThemeGUIPanel* Parent, std::vector<TSPThemeGUIControl*>& Out)
{
    for (int32_t i = 0; Parent && i < Parent->Children.Count(); ++i) {
        TSPThemeGUIControl* c = Parent->Children[i];
        TSPThemeGUIPanel* panel = c->AsPanel();
        if (c->GroupKey == zrp::kLowerGroup && (panel || dynamic_cast<TSPThemeGUINoteBookButton*>(c)))
            Out.push_back(c);
        else if (panel)
            CollectLowerPages(panel, Out);
    }
}

// Adds the two title buttons that switch between the instrument container and the 64-step
// container. It needs the sequencer container and the title panel to exist, and UpdatePanels calls
// it only when the former does.
template <class Base>
void TRizudUdivZRPSynth<Base>::MakeCardPageButtons()
{
    constexpr int32_t kStep = 64, kPresetTop = 13;
    // Must run first, because the new buttons are lined up after the preset and auto buttons.
    this->CreatePresetButtons();
    // The auto button is the anchor if there is one, else the preset button. With the anchor at
    // 200 the new buttons go to 264 and 328; with no anchor they go to 0 and 64.
    const TSPThemeGUIPopupButton* after = this->AutoButton ? this->AutoButton : this->PresetButton;
    const int32_t top = this->PresetButton ? this->PresetButton->Top : kPresetTop;
    int32_t left = after ? after->Left + kStep : 0;
    TSPThemeGUIPanel* title = this->Panels[size_t(this->TitlePanelIndex)];
    for (int32_t page = 0; page < 2; ++page, left += kStep) {
        auto* b =
            this->AddNoteBookButton(page == 0 ? "Instr" : "Seq64", zrp::kCardPagesGroup, title, left, top, page);
        // A button that could not be made is skipped, but its place in the row stays free because
        // the loop still steps left.
        if (!b) continue;
        b->Levels = 1;
        b->FrameKey = zrp::kTitleFrame;
        CardPageButtons[size_t(page)] = b;
    }
    // Pages 0 and 1 here match the order of the two buttons made above.
    this->SetPanelPage(Ui.Container, int16_t(zrp::kCardPagesGroup), 0, 0);
    this->SetPanelPage(this->SeqContainer, int16_t(zrp::kCardPagesGroup), 1, 0);
    const TSPThemeGUIPanel* c = this->Panels[size_t(Ui.Container)];
    this->Body->SetGroupFrame(zrp::kCardPagesGroup, c->AbsLeft - 2, c->AbsTop - 2, c->GetRight() + 2,
                              c->GetBottom() + 2);
    this->Body->SetGroupFrame(zrp::kTitleFrame, title->AbsLeft, title->AbsTop, title->GetRight(),
                              title->GetBottom());
}

// Undoes GatherLowerPages and then hides this engine's panels, so that a card can show its own
// arrangement. Once the moves are cleared, another call only hides again.
template <class Base>
void TRizudUdivZRPSynth<Base>::HideZRPPanels()
{
    // Undone in reverse order of recording. The parent is restored first and the saved geometry
    // after it, so the saved values are the ones that remain.
    for (auto m = LowerPageMoves.rbegin(); m != LowerPageMoves.rend(); ++m) {
        m->Control->SetParent(m->From);
        m->Control->AbsLeft = m->AbsLeft;
        m->Control->AbsTop = m->AbsTop;
        m->Control->Width = m->Width;
        m->Control->Height = m->Height;
        m->Control->Left = m->Left;
        m->Control->Top = m->Top;
    }
    LowerPageMoves.clear();
    if (this->SeqContainer >= 0) this->Panels[size_t(this->SeqContainer)]->Visible = false;
    // The list contains panels that only some cards have, so each index is checked before use.
    for (int32_t p :
         {Ui.OE, this->Seq1Panel, this->Seq2Panel, Ui.Osc1, Ui.PMod, Ui.AMod, Ui.PitchAttack, Ui.PitchRelease,
          Ui.Filters, Ui.VMod, Ui.Master, Ui.Env1, Ui.Env2, Ui.Lfo[0], Ui.Lfo[1], Ui.Lfo[2], Ui.ModX})
        if (p >= 0 && size_t(p) < this->Panels.size()) this->Panels[size_t(p)]->Visible = false;
}

// Translates a page and an entry into the Ui slot that holds the panel index. Envelope pages come
// first, then map pages, then the pad page; page 1, entry 3 is ModEnvs[13]. An entry outside its
// page gives null.
template <class Base>
int32_t* TRizudUdivZRPSynth<Base>::ModXEntrySlot(int32_t K, int32_t J)
{
    if (J < 0 || J >= ModXEntryCount(K)) return nullptr;
    if (K < zrp::kModXEnvPages) return &Ui.ModEnvs[size_t(10 * K + J)];
    if (K < zrp::kModXPadPage) return &Ui.Maps[size_t(10 * (K - zrp::kModXEnvPages) + J)];
    return &Ui.Pads[size_t(J)];
}

// The read-only counterpart of ModXEntrySlot, with -1 for an entry that does not exist.
template <class Base>
int32_t TRizudUdivZRPSynth<Base>::ModXEntry(int32_t K, int32_t J)
{
    const int32_t* p = ModXEntrySlot(K, J);
    return p ? *p : -1;
}

// Coordinates are narrowed to 16 bits, so they must lie within -32768 and 32767 to arrive
// unchanged.
template <class Base>
void TRizudUdivZRPSynth<Base>::PutPanel(int32_t I, const zrp::PanelRect& R)
{
    this->SetPanelBounds(I, int16_t(R.Left), int16_t(R.Top), int16_t(R.Width), int16_t(R.Height));
}

// Creates the button on the first layout and moves it on later ones. New buttons go to the end of
// the list, so callers must count N up from 0 without gaps. A reused button keeps its caption and
// parent; only group, position and page are renewed.
template <class Base>
void TRizudUdivZRPSynth<Base>::PlaceButton(std::vector<TSPThemeGUINoteBookButton*>& List, size_t N, const zrp::NotebookButton& B,
                 int32_t Parent)
{
    if (N < List.size()) {
        this->PlaceNoteBookButton(List[N], B.Group, B.Left, B.Top, B.Page);
        return;
    }
    // The result is stored even if it is null, which keeps the following buttons at their numbers.
    List.push_back(
        this->AddNoteBookButton(B.Caption, B.Group, this->Panels[size_t(Parent)], B.Left, B.Top, B.Page));
}

// Lines up the lower notebook's buttons, which come from several layers, in one row: VFX, the gate
// sequencers, VMod, then the first eight FX pages. Buttons of a layer the base does not have are
// left out at compile time.
template <class Base>
void TRizudUdivZRPSynth<Base>::PlaceLowerPageRow(int32_t Left, int32_t Top)
{
    constexpr int32_t kStep = 64;
    std::vector<TSPThemeGUINoteBookButton*> row;
    auto own = [&](const char* Caption) {
        for (TSPThemeGUINoteBookButton* b : UiButtons)
            if (b && b->Caption == Caption) row.push_back(b);
    };
    own("VFX");
    if constexpr (requires { this->GateSeqNoteBookButtons; })
        row.insert(row.end(), this->GateSeqNoteBookButtons.begin(), this->GateSeqNoteBookButtons.end());
    own("VMod");
    if constexpr (requires { this->FXNoteBookButtons; })
        row.insert(row.end(), this->FXNoteBookButtons.begin(), this->FXNoteBookButtons.begin() + 8);
    // Null buttons take up no place. With Left at 240, the third button present stands at 240 + 2
    // * 64 = 368, and under a parent at 240 it is placed at 128.
    int32_t x = Left;
    for (TSPThemeGUINoteBookButton* b : row) {
        if (!b) continue;
        const TSPThemeGUIControl* parent = b->Parent;
        const int32_t px = parent ? parent->AbsLeft : 0, py = parent ? parent->AbsTop : 0;
        this->PlaceNoteBookButton(b, b->GroupKey, x - px, Top - py, b->PageIndex);
        x += kStep;
    }
    // The VFX button may have just moved and its position is a corner of the frame, so the frame
    // is set anew.
    FrameLowerArea();
}

// Puts a drag controller for one pad on a panel and keeps it in PadControllers. Pads below
// kPadCount are XY pads, the rest ABCD pads. The result is null without the FX rack, for a number
// out of range, or for a pad whose first role is negative, so callers must be ready for that.
template <class Base>
TSPThemeGUIMultiController* TRizudUdivZRPSynth<Base>::AddPadController(int32_t Pad, int32_t PanelIndex)
{
    if constexpr (kHasFXRack) {
        if (Pad < 0 || Pad >= 2 * zrp::kPadCount || zrp::PadRoles(Roles, Pad).first < 0) return nullptr;
        auto* c = this->AddMultiController(
            PanelIndex, Pad, "", zrp::kPadControllerTop, zrp::kPadControllerLeft, zrp::kPadControllerSize,
            zrp::kPadControllerSize,
            [this, Pad](TSPThemeGUIControl* Sender) {
                // Dragging sends the controller's first two values to PadMoved; the other callback
                // goes the opposite way and lets GetPadPosition fill the values and the mode.
                const auto& v = static_cast<TSPThemeGUIMultiController*>(Sender)->Values;
                PadMoved(Pad, v[0], v[1]);
            },
            [this, Pad](TSPThemeGUIControl* Sender, void*&, int32_t) {
                auto* m = static_cast<TSPThemeGUIMultiController*>(Sender);
                GetPadPosition(Pad, m->Values[0], m->Values[1], m->Mode);
            },
            uint8_t(Pad < zrp::kPadCount ? zrp::kXyPadValues : zrp::kAbcdPadValues));
        // A second controller for the same pad replaces the first one in this table, which
        // CreatePanels clears when the body is rebuilt.
        PadControllers[size_t(Pad)] = c;
        return c;
    } else {
        return nullptr;
    }
}

// Asks the whole body to repaint when at least one drawing editor exists, so the editors fetch
// their data again. With no body or no such editor it does nothing.
template <class Base>
void TRizudUdivZRPSynth<Base>::RefreshDrawingEditors()
{
    const auto any = [](const auto& Editors) {
        return std::any_of(Editors.begin(), Editors.end(), [](const auto* e) { return e != nullptr; });
    };
    if (this->Body && (any(ModEnvEditors) || any(MapEditors) || any(TextEditors) || any(VoiceEnvEditors)))
        this->Body->Invalidate(true);
}

#define TLV_ZRP_INSTANTIATE(B) \
    template void TRizudUdivZRPSynth<B>::CreatePanels(); \
    template void TRizudUdivZRPSynth<B>::LayoutPanels(); \
    template void TRizudUdivZRPSynth<B>::LayoutModXPages(int32_t Left, int32_t Top, int32_t Width, int32_t Height); \
    template void TRizudUdivZRPSynth<B>::LayoutVoiceEnvPanel(int32_t Parent, int32_t Left, int32_t Top, int32_t Width, int32_t Height); \
    template void TRizudUdivZRPSynth<B>::UpdatePanels(); \
    template void TRizudUdivZRPSynth<B>::FrameLowerArea(); \
    template void TRizudUdivZRPSynth<B>::AddDrawingEditors(); \
    template void TRizudUdivZRPSynth<B>::GatherLowerPages(); \
    template void TRizudUdivZRPSynth<B>::FollowPanel(TSPThemeGUIPanel& Panel); \
    template void TRizudUdivZRPSynth<B>::CollectLowerPages(TSPThemeGUIPanel* Parent, std::vector<TSPThemeGUIControl*>& Out); \
    template void TRizudUdivZRPSynth<B>::MakeCardPageButtons(); \
    template void TRizudUdivZRPSynth<B>::HideZRPPanels(); \
    template int32_t* TRizudUdivZRPSynth<B>::ModXEntrySlot(int32_t K, int32_t J); \
    template int32_t TRizudUdivZRPSynth<B>::ModXEntry(int32_t K, int32_t J); \
    template void TRizudUdivZRPSynth<B>::PutPanel(int32_t I, const zrp::PanelRect& R); \
    template void TRizudUdivZRPSynth<B>::PlaceButton(std::vector<TSPThemeGUINoteBookButton*>& List, size_t N, const zrp::NotebookButton& B, int32_t Parent); \
    template void TRizudUdivZRPSynth<B>::PlaceLowerPageRow(int32_t Left, int32_t Top); \
    template TSPThemeGUIMultiController* TRizudUdivZRPSynth<B>::AddPadController(int32_t Pad, int32_t PanelIndex); \
    template void TRizudUdivZRPSynth<B>::RefreshDrawingEditors();

// As the bodies are in this source file, a method used elsewhere has to be in the list above for
// both bases. A changed signature must be changed in the list too, or the instantiation will not
// compile.
TLV_ZRP_INSTANTIATE(TDSPPLuginX)
TLV_ZRP_INSTANTIATE(TRizududivGFXSynth)

#undef TLV_ZRP_INSTANTIATE

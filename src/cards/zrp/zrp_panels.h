#pragma once

// The engine's part of a card's editor as data: the bounds of its panels for an editor width,
// and which notebook buttons and group frames a card gets from the groups it offers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zrp {

struct PanelRect {
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    int32_t Right() const { return Left + Width; }
    int32_t Bottom() const { return Top + Height; }
    bool operator==(const PanelRect&) const = default;
};

struct PanelBounds {
    PanelRect Title, Master, Env1, Env2, Container, Lfo1, Lfo2, Lfo3, Osc1, OE, AMod, PMod, PitchRelease, PitchAttack,
        Filters, VMod, Matrix;
    // The sequencer-page container takes Container's bounds; in it each 64-step page (the
    // Rozu's too) under the row of page buttons, and the Rozu's "Arp" and "Strum" panels.
    PanelRect StepPage, RozuArp, RozuStrum;
};

// The lower notebook: filters, gate sequencers, matrices and FX pages.
inline constexpr int32_t kLowerGroup = 10;
// The oscillator area: the oscillator pages and the oscillator envelopes.
inline constexpr int32_t kOscAreaGroup = 11;
// The card's two pages, instrument and sequencers, and the frame of the title panel.
inline constexpr int32_t kCardPagesGroup = 13245;
inline constexpr int32_t kTitleFrame = 13246;

inline constexpr int32_t kEditorWidth = 784;

// Panel indexes not made yet.
template <size_t N> constexpr std::array<int32_t, N> MinusOnes()
{
    std::array<int32_t, N> a{};
    a.fill(-1);
    return a;
}

// The pad controllers on their pad panels: their place and size, and the values they move.
inline constexpr int32_t kPadControllerTop = 8;
inline constexpr int32_t kPadControllerLeft = 8;
inline constexpr int32_t kPadControllerSize = 200;
inline constexpr int32_t kXyPadValues = 2;
inline constexpr int32_t kAbcdPadValues = 4;

// The drawing editors on their panels: a modulation or voice envelope's, a value map's, and
// the text beside each pad.
inline constexpr PanelRect kEnvelopeEditorRect{2, 19, 577, 188};
inline constexpr PanelRect kMapEditorRect{3, 22, 690, 152};
inline constexpr PanelRect kTextEditorRect{430, 2, 240, 58};

// Every panel's bounds for an editor of width W (the title panel spans 1, 1, W - 4, 32).
PanelBounds LayoutPanels(int32_t W = kEditorWidth);

// The four sub-panels of an oscillator panel, X to the right of the first oscillator's.
void LayoutOscSubPanels(const PanelRect& Osc, int32_t X, PanelRect& AMod, PanelRect& PMod, PanelRect& PitchRelease,
                        PanelRect& PitchAttack);

// What the card has, as the buttons and frames depend on it.
struct EditorFeatures {
    bool OscEnvelopes = false;
    bool GateSequencers = false; // the arpeggiator layer's "Seq1"/"Seq2"
    bool Matrix2 = false;
    bool SequencerPage = false;
    bool ExtendedMod = false;
};

struct NotebookButton {
    std::string Caption;
    int32_t Group = 0, Page = 0;
    int32_t Top = 0, Left = 0; // inside the panel that holds it
};

// The engine's notebook buttons, in creation order ("Seq1"/"Seq2" and the FX buttons belong to
// the layers below and are not listed; the FX row's start is FXRowLeft/FXRowTop).
struct Notebooks {
    std::vector<NotebookButton> Buttons;
    std::vector<int32_t> FrameGroups; // groups that get a frame
    int32_t FXRowLeft = 0, FXRowTop = 0;
    bool OECommandButton = false;
};
Notebooks EditorNotebooks(const PanelBounds& P, const EditorFeatures& F);

// The extended-modulation area: six pages (modulation envelopes 1-10, 11-20, 21-30, value maps
// 1-10, 11-20, the pads), each with its entries' buttons and editor panels. Page k's entries
// are modulation envelopes 10k.., maps 10(k - 3).. or the six pads.
inline constexpr int32_t kModXPageCount = 6;
inline constexpr int32_t kModXEnvPages = 3;
inline constexpr int32_t kModXMapPages = 2;
inline constexpr int32_t kModXPadPage = kModXEnvPages + kModXMapPages;
inline constexpr int32_t kModXPageGroup = 500;
inline constexpr int32_t kModXEntryGroup = 400; // plus the page index
inline constexpr int32_t kVoiceEnvGroup = 11000;

struct PageEntries {
    PanelRect Page;
    NotebookButton Button;               // in the extended-modulation panel
    std::vector<NotebookButton> Buttons; // in the page panel
    std::vector<PanelRect> Panels;       // the page of each button
};
struct ModXLayout {
    PanelRect Area;
    std::vector<PageEntries> Pages;
};
ModXLayout LayoutModXPages(int32_t Left, int32_t Top, int32_t Width, int32_t Height);

// The voice-envelope panel with the first Count envelopes' buttons and editor panels.
struct VoiceEnvLayout {
    PanelRect Area;
    std::vector<NotebookButton> Buttons; // in the voice-envelope panel
    std::vector<PanelRect> Panels;
};
VoiceEnvLayout LayoutVoiceEnvPanel(int32_t Left, int32_t Top, int32_t Width, int32_t Height, int32_t Count);

} // namespace zrp

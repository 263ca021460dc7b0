#pragma once

// The engine's part of a card's editor as data: the bounds of its panels for an editor width,
// and which notebook buttons and group frames a card gets from the groups it offers.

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
};

inline constexpr int32_t kEditorWidth = 784;

// The pad controllers on their pad panels: their place and size, and the values they move.
inline constexpr int32_t kPadControllerTop = 8;
inline constexpr int32_t kPadControllerLeft = 8;
inline constexpr int32_t kPadControllerSize = 200;
inline constexpr int32_t kXyPadValues = 2;
inline constexpr int32_t kAbcdPadValues = 4;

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

} // namespace zrp

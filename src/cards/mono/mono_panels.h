#pragma once

// The mono-synth cards' editors as data: which panels a card has, where they stand for a title
// panel, where each parameter's control stands inside its panel, and where the "Cmd" button is.
// The cards hand these to the framework, which draws them.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace mono {

// In editor-body pixels; the right and bottom edges lie outside.
using PanelRect = KRect;

// The panels of every card of the family, by slot; a card's own panels follow from kCardPanel
// ("Oscillator1", "Carrier", ...) in the order the card creates them.
enum PanelSlot : int32_t {
    kMainPanel,
    kModEnvPanel,
    kModLFOPanel,
    kOverdrivePanel,
    kFilterPanel,
    kVolEnvPanel,
    kCardPanel,
};

enum class PanelShape { RX451, RX862, Velmora, Velmora20, Timbrel, Timbrel2, EFM3, EFM2, EFM1 };

struct PanelLayout {
    PanelRect Container;
    std::vector<std::string> CardCaptions; // the card's own panels, in order of creation
    std::vector<PanelRect> Rects;          // by slot: the six shared ones, then the card's own
};

// Every panel's place for a card whose title panel stands at Title.
PanelLayout LayoutPanels(PanelShape Shape, const PanelRect& Title);

// Where one parameter's control stands: its panel's slot and its place inside that panel.
struct ControlPlace {
    int32_t Index;
    int32_t Slot;
    int32_t Left, Top;
    bool CaptionAbove = false; // a value box in a row, with room above it
};
std::vector<ControlPlace> ControlPlaces(PanelShape Shape);

// The popup button "Cmd" of the cards that have one (Slot -1: none).
struct CommandButtonPlace {
    int32_t Slot = -1;
    int32_t Left = 0, Top = 0;
};
CommandButtonPlace CommandButton(PanelShape Shape);

// The look of a value box whose caption stands at its left, centred on it.
inline constexpr uint32_t kCaptionAtLeft = 2 | 32;

// The left edge of the card-name label in the title panel.
inline constexpr int32_t kNameLabelLeft = 416;

} // namespace mono

#pragma once

// A card's parameters and panel controls as tables: each parameter's kind, range, default and
// texts, and the parameter each control shows, its control kind, size, label and place; both
// are bound when the card declares its parameters.

#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

#include "plugins/param_kind.h"

class TDSPBasePlugin;
struct TParamInfo;

namespace cards {

// A card's parameter by name (an enum of its parameters) as the index its rows are kept at.
template <typename E>
requires std::is_enum_v<E>
constexpr int32_t IndexOf(E Param) { return int32_t(Param); }

// One parameter in natural integer units. A family whose rows carry more (a control, a real
// range) extends this row with its own columns.
struct ParamRow {
    int32_t Index;
    const char* Name;
    ParamKind Kind;
    int32_t Min, Max, Default;
    uint8_t Randomizable;
    const char* Hint;
};

// Declares the rows' descriptors; cards of a type whose descriptors were declared keep them.
void DeclareRows(TDSPBasePlugin& Card, std::span<const ParamRow> Rows);
// One row's descriptor, whatever its Index; a family's own columns are applied after it.
void DeclareRow(TParamInfo& Descriptor, const ParamRow& Row);
// One row written into a descriptor under a name of the family's making (a row repeated per
// oscillator or channel); the family's own columns follow. Writes always.
void DeclareRow(TParamInfo& Descriptor, const ParamRow& Row, const std::string& Name);
// The same with a step of its own and, when WholeMin and WholeMax differ, the whole-number
// range the control shows apart from the value range.
void DeclareRangedRow(TParamInfo& Descriptor, const ParamRow& Row, const std::string& Name, float Step,
                      int32_t WholeMin, int32_t WholeMax);

// The control a parameter shows in, as the descriptors keep its kind (the editor's ck kinds).
enum class ControlKind : int32_t {
    None = -1,
    Knob = 1,
    VerticalSlider = 4,
    HorizontalSlider = 7,
    VerticalMeter = 13,
    HorizontalMeter = 16,
    Led = 19,
    Switch = 22,
    ValueBox = 23,
    SwitchBox = 24,
    ChoiceBox = 25,
    SwitchChoiceBox = 26,
    ChoiceDialog = 27,
};

// Where a control's caption stands, as the look flags the descriptors keep: Left at the box's
// left (align left, 2) and Centred on it (align centre, 4), both centred on its height (32).
enum class CaptionLook : uint32_t {
    Plain = 0,
    // A bit the editor reads nothing from, kept where stored descriptors carry it.
    UnusedBit8 = 8,
    Left = 2 | 32,
    Centred = 4 | 32,
};

// Flag is the control's style (0 the small value box or knob, 1 the wider one). Read as a
// style, a caption look would wrap to the big value box. Panel is the slot in the card's list of
// panels for a table placed over several panels; a table placed on one panel leaves it 0.
struct ControlRow {
    int32_t Index;
    ControlKind Kind;
    CaptionLook Look;
    const char* Label;
    int32_t Top, Left;
    int32_t Flag = 0;
    int32_t Panel = 0;
};

// Binds the rows' parameters to controls on the panel; no panel (no editor) binds nothing.
void PlaceControls(TDSPBasePlugin& Card, int32_t Panel, std::span<const ControlRow> Rows);

} // namespace cards

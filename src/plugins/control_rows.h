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

// "Size" is the caption's look (34: left of the box and centred on it; 36: centred on it), the
// flag the control's style (0 the small value box or knob, 1 the wider one). Read as a style,
// 34 would wrap to the big value box.
struct ControlRow {
    int32_t Index;
    int32_t Kind;
    int32_t Size;
    const char* Label;
    int32_t Top, Left;
    int32_t Flag = 0;
};

// Binds the rows' parameters to controls on the panel; no panel (no editor) binds nothing.
void PlaceControls(TDSPBasePlugin& Card, int32_t Panel, std::span<const ControlRow> Rows);

} // namespace cards

#pragma once

// The Universal card's parameter table. The 759 rows of an oscillator block are one table that
// the declaration, the oscillator presets and the display texts all read; the card's own
// parameters outside the blocks are a second one. Both are storage formats: index, kind,
// ranges, default and flags of every row are what stored programs rely on.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "cards/pam/pam_osc.h"
#include "cards/pam/pam_panels.h"
#include "plugins/control_rows.h"
#include "plugins/param_info.h"
#include "plugins/param_kind.h"

namespace pam {

// The drawn control of a row: kind (-1 none), panel slot, label, place, style bits and variant.
struct TControlCols {
    int16_t Kind = -1;
    int16_t Panel = -1;
    std::string Label;
    int16_t Top = 0, Left = 0;
    int16_t Style = 0;
    int8_t Variant = 0;
    // On OscMixPanel every oscillator has its own column; the labels are oscillator 1's.
    bool MixColumn = false;
};

// How a row is declared: plain, with its own step, or with a value range of its own.
enum class ParamDecl : uint8_t { Plain, Step, Real };

// One row of the oscillator block at its offset (the index). Names are "Osc" + n + the row's
// name; a hint with HintPrefixed is "Osc" + n + Hint. The texts live as long as the table.
struct TOscParamRow : cards::ParamRow {
    bool HintPrefixed = false;
    ParamDecl Decl = ParamDecl::Plain;
    float ValueMin = 0.0f, ValueMax = 0.0f, Step = 1.0f;
    uint8_t Unit = 0;
    TControlCols Control;
};

// A card-level row at its own index.
struct TCardParamRow : cards::ParamRow {
    TControlCols Control;
};

inline constexpr int32_t kLastOscParam = kFirstOscParam + kOscCount * kOscParamStride - 1; // 6245

// The 759 rows, in offset order.
const std::array<TOscParamRow, kOscParamStride>& OscParamRows();
// The card's own rows outside the oscillator blocks (voice effects, globals, matrices, MPE
// levels), in declaration order.
const std::vector<TCardParamRow>& CardParamRows();
// The three inherited parameters the card declares again.
const std::vector<TCardParamRow>& OverrideRows();

// Index of block offset Offset (0..758) of oscillator slot Slot (0..7).
constexpr int32_t OscParamIndex(int32_t Slot, int32_t Offset)
{
    return kFirstOscParam + kOscParamStride * Slot + Offset;
}
// Uncut name and hint of an offset of oscillator n (1..8).
std::string OscParamName(int32_t Osc, int32_t Offset);
std::string OscParamHint(int32_t Osc, int32_t Offset);

// Writes the descriptors: one oscillator block (n = 1..8), the card rows, the overrides.
void DeclareOscBlock(int32_t Osc, std::vector<TParamInfo>& Items);
void DeclareCardRows(const std::vector<TCardParamRow>& Rows, std::vector<TParamInfo>& Items, bool ClearControls);

// The control of an offset for oscillator n (1..8), its column resolved.
TControlCols OscControl(int32_t Osc, int32_t Offset);
// Writes the control fields of every oscillator block and card row, each with its panel's
// index from the card's panel table (a slot without a panel leaves the control out).
void DeclareControls(const TPAMPanelTable& Panels, std::vector<TParamInfo>& Items);

} // namespace pam

#pragma once

// Parameter numbering of the two physical-model card layers (pitch fixed at note start, and
// pitch followed every control tick). Programs, banks and controller maps store values by
// parameter number, so every index here is part of the stored format.

#include <array>
#include <cstdint>
#include <span>

#include "cards/zrp/zrp_panels.h"
#include "cards/zrp/zrp_role_map.h"
#include "plugins/control_rows.h"
#include "plugins/param_kind.h"

namespace physical {

enum class Variant : uint8_t { Static, Dynamic };

inline constexpr int32_t kStaticParamCount = 677;
inline constexpr int32_t kDynamicParamCount = 699;
inline constexpr int32_t kCardSlots = 7; // card parameters per model before its vibrato pair

// Indexes of the layer's own parameters; model m (0, 1) in the second subscript of pairs,
// -1 where the variant has no such parameter.
struct XSeriesParams {
    int32_t ParamCount;
    std::array<int32_t, 2> Amount, Pan, Tune, Fine, Diatonic;
    std::array<std::array<int32_t, 2>, 2> EnvGain; // [envelope][model]
    std::array<std::array<int32_t, 3>, 2> AmpLfo;  // [model][lfo]
    std::array<std::array<int32_t, 3>, 2> PitchLfo;
    std::array<std::array<int32_t, 2>, 2> PitchEnv; // [envelope][model]
    std::array<int32_t, 2> AttackStart, AttackEnd, AttackTime, ReleaseEnd, ReleaseTime;
    std::array<int32_t, 2> ScaleTune, RootKey;
    std::array<int32_t, 2> CardBlock; // first of the model's seven card slots
    std::array<int32_t, 2> VibFrq, VibGain;
    int32_t DistVolTrackAmt, DistVolTrackType;
};

const XSeriesParams& Params(Variant V);

// Where the engine's roles sit, group by group; filter 2 and the envelope-continue and
// legato-pattern groups have no parameter.
std::span<const zrp::GroupRuns> EngineRuns(Variant V);
std::span<const zrp::RoleRun> FXRuns(Variant V);
std::span<const zrp::RoleRun> ArpRuns(Variant V);

struct Destination {
    int16_t Param;
    const char* Name;
};

// The voice-modulation destinations the layer appends after the engine's "---" entry, in order.
std::span<const Destination> Destinations(Variant V);

// Where a model parameter's control sits: on the model's panel or one of its sub-panels.
enum class ModelPanel : uint8_t { None, Osc, AMod, PMod, PitchAttack, PitchRelease };
struct ControlSpot {
    ModelPanel Panel = ModelPanel::None;
    cards::ControlKind Kind = cards::ControlKind::None;
    const char* Label = "";
    int16_t Top = 0, Left = 0;
};
// Small controls and switches have their caption at their left, a look and not a style: as a
// style it would be the big value box. Their style is the small value box (0), the knobs' the
// wider one (1).
inline constexpr cards::CaptionLook kSmallControlLook = cards::CaptionLook::Left;
inline constexpr int16_t kKnobStyle = 1;
// The dynamic tune column sits four pixels right of the 94 its description gives: at the
// program's fonts the "Scale" caption left of its box would otherwise reach the "PAN" knob.
inline constexpr int16_t kDynamicTuneLeft = 98;
// The small value box's width at the program's fonts.
inline constexpr int16_t kSmallBoxWidth = 46;

// The engine's master row leaves 38 and 44 pixels between its columns of value boxes, less than
// the "Legato", "Bend+" and "Vel-Spd" captions left of their boxes take at the program's fonts;
// this editor moves the middle and the right column (by their lefts) right by the shortfall.
struct MasterShift {
    int32_t Left;
    int16_t By;
};
inline constexpr MasterShift kMasterColumnShifts[] = {{240, 4}, {330, 8}};

// The index a row gives its descriptor: its indexes are per variant and model.
inline constexpr int32_t kPerModel = -1;

// A model pair of a run kept per model and item, item Item of each.
template <size_t N>
constexpr std::array<int32_t, 2> PerModel(const std::array<std::array<int32_t, N>, 2>& Run, size_t Item)
{
    return {Run[0][Item], Run[1][Item]};
}

// What a model row adds to a parameter row, whose name and hint are model 1's.
struct ModelColumns {
    const char* Model2Name;
    std::array<int32_t, 2> StaticIndex, DynamicIndex; // model 1, model 2; -1: not in that variant
    int32_t IntMin = 0, IntMax = 0;                   // integer range of level and time rows; 0, 0 for the others
    float Step = 1.0f;
    uint8_t Descriptor = 0; // 3 for level rows, 1 for time rows
    // Model 2's hint where it differs (static, dynamic), else nullptr.
    std::array<const char*, 2> Model2Hint = {};
    std::array<ControlSpot, 2> Control; // static, dynamic
};

// A parameter the layer declares for both models.
struct ModelParamRow : cards::ParamRow, ModelColumns {};

// The row's name for a model (0, 1).
constexpr const char* NameOf(const ModelParamRow& Row, int32_t Model) { return Model == 1 ? Row.Model2Name : Row.Name; }

// The row's hint for a model (0, 1) in a variant.
const char* HintOf(const ModelParamRow& Row, int32_t Model, Variant V);

std::span<const ModelParamRow> ModelParamRows();

// The editor's panels below the master row, in editor coordinates. The layer keeps the
// two-oscillator base's "Master" panel and the top of "Osc1" (below the oscillator notebook
// buttons).
struct ModelSubPanels {
    zrp::PanelRect AMod, PMod, PitchAttack, PitchRelease;
    bool PitchPanels = false; // PMod and the pitch panels are shown (dynamic only)
};
struct XSeriesPanels {
    std::array<zrp::PanelRect, 3> Lfo;
    std::array<zrp::PanelRect, 2> Osc;
    std::array<ModelSubPanels, 2> Sub;
    zrp::PanelRect Page; // every notebook page of the engine, the sequencers and the FX rack
};
inline constexpr int32_t kLfoHeight = 62;
inline constexpr int32_t kModelPanelHeight = 80;
inline constexpr int32_t kPageGap = 20;
inline constexpr int32_t kPageHeight = 150;
XSeriesPanels XSeriesLayout(Variant V, const zrp::PanelRect& Master, int32_t Osc1Top, int32_t BodyWidth);

// Program data versions below which an upgrade applies.
inline constexpr int32_t kRootKeyShiftVersion = 5;  // root keys lowered by 4
inline constexpr int32_t kDistVolTrackVersion = 12; // distortion volume tracking takes its defaults
inline constexpr int32_t kRootKeyShift = 4;

} // namespace physical

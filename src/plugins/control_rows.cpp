/*
 * Turns a card's parameter and control tables into descriptor contents: the declaring functions
 * fill in kind, range and texts, and PlaceControls ties the same descriptors to controls on a
 * panel. Both table loops check the Declared flag in ParamInfos and write nothing once it is set,
 * so a card has to run them before that.
 */
#include "plugins/control_rows.h"

#include "plugins/dsp_base_plugin.h"
#include "plugins/param_info.h"
#include "themes/value_controls.h"

namespace cards {

// PlaceControls casts a ControlKind straight to the number SetParamControl takes, so a value that
// drifts from its ck constant has to stop the build.
static_assert(int32_t(ControlKind::Knob) == ckKnob);
static_assert(int32_t(ControlKind::VerticalSlider) == ckVerticalSlider);
static_assert(int32_t(ControlKind::HorizontalSlider) == ckHorizontalSlider);
static_assert(int32_t(ControlKind::VerticalMeter) == ckVerticalMeter);
static_assert(int32_t(ControlKind::HorizontalMeter) == ckHorizontalMeter);
static_assert(int32_t(ControlKind::Led) == ckLed);
static_assert(int32_t(ControlKind::Switch) == ckSwitch);
static_assert(int32_t(ControlKind::ValueBox) == ckValueBox);
static_assert(int32_t(ControlKind::SwitchBox) == ckSwitchBox);
static_assert(int32_t(ControlKind::ChoiceBox) == ckChoiceBox);
static_assert(int32_t(ControlKind::SwitchChoiceBox) == ckSwitchChoiceBox);
static_assert(int32_t(ControlKind::ChoiceDialog) == ckChoiceDialog);

void DeclareRows(TDSPBasePlugin& Card, std::span<const ParamRow> Rows)
{
    if (Card.ParamInfos->Declared) return;
    for (const ParamRow& r : Rows)
        DeclareRow(Card.ParamInfo(r.Index), r);
}

void DeclareRow(TParamInfo& Descriptor, const ParamRow& Row) { DeclareRow(Descriptor, Row, Row.Name); }

void DeclareRow(TParamInfo& Descriptor, const ParamRow& Row, const std::string& Name)
{
    InitParamInfo(Row.Kind, Descriptor, Name, Row.Randomizable, Row.Default, Row.Min, Row.Max, Row.Hint);
}

void DeclareRangedRow(TParamInfo& Descriptor, const ParamRow& Row, const std::string& Name, float Step,
                      int32_t WholeMin, int32_t WholeMax)
{
    DeclareRow(Descriptor, Row, Name);
    Descriptor.Step = Step;
    // Equal bounds, such as 0 and 0, mean no separate whole-number range, and IntMin and IntMax
    // are not touched here.
    if (WholeMin == WholeMax) return;
    Descriptor.IntMin = WholeMin;
    Descriptor.IntMax = WholeMax;
}

void PlaceControls(TDSPBasePlugin& Card, int32_t Panel, std::span<const ControlRow> Rows)
{
    if (Panel < 0 || Card.ParamInfos->Declared) return;
    for (const ControlRow& c : Rows)
        SetParamControl(Card.ParamInfo(c.Index), int32_t(c.Kind), Panel, c.Left, c.Top, c.Flag, c.Label,
                        int32_t(c.Look));
}

} // namespace cards

#include "plugins/control_rows.h"

#include "plugins/dsp_base_plugin.h"
#include "plugins/param_info.h"

namespace cards {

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
    if (WholeMin == WholeMax) return;
    Descriptor.IntMin = WholeMin;
    Descriptor.IntMax = WholeMax;
}

void PlaceControls(TDSPBasePlugin& Card, int32_t Panel, std::span<const ControlRow> Rows)
{
    if (Panel < 0 || Card.ParamInfos->Declared) return;
    for (const ControlRow& c : Rows)
        SetParamControl(Card.ParamInfo(c.Index), c.Kind, Panel, c.Left, c.Top, c.Flag, c.Label, c.Size);
}

} // namespace cards

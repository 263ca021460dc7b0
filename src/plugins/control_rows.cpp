#include "plugins/control_rows.h"

#include "plugins/dsp_base_plugin.h"
#include "plugins/param_info.h"

namespace cards {

void DeclareRows(TDSPBasePlugin& Card, std::span<const ParamRow> Rows)
{
    if (Card.ParamInfos->Declared) return;
    for (const ParamRow& r : Rows)
        DeclareRow(Card, r);
}

void DeclareRowAs(TDSPBasePlugin& Card, const ParamRow& Row, int32_t Index, const std::string& Name)
{
    InitParamInfo(Row.Kind, Card.ParamInfo(Index), Name, Row.Randomizable, Row.Default, Row.Min, Row.Max, Row.Hint);
}

void DeclareRangedRow(TDSPBasePlugin& Card, const ParamRow& Row, int32_t Index, const std::string& Name, float Step,
                      int32_t WholeMin, int32_t WholeMax)
{
    DeclareRowAs(Card, Row, Index, Name);
    TParamInfo& d = Card.ParamInfo(Index);
    d.Step = Step;
    if (WholeMin == WholeMax) return;
    d.IntMin = WholeMin;
    d.IntMax = WholeMax;
}

void PlaceControls(TDSPBasePlugin& Card, int32_t Panel, std::span<const ControlRow> Rows)
{
    if (Panel < 0 || Card.ParamInfos->Declared) return;
    for (const ControlRow& c : Rows)
        SetParamControl(Card.ParamInfo(c.Index), c.Kind, Panel, c.Left, c.Top, c.Flag, c.Label, c.Size);
}

} // namespace cards

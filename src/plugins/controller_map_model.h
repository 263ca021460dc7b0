#pragma once

// What the controller-map window shows and does, apart from the window: the controller rows
// of a filter, the cell texts, which panels show, the curve edits, the target editor's choices
// and the map operations behind the buttons. Every change to the map is made under the card's
// plug-in lock, held only around the change itself.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "plugins/dsp_plugin_x.h"

class TCanvas;

namespace cards {

enum class MapFilter : int32_t { Standard = 0, RPN = 1, NRPN = 2, AllMappings = 3 };
const std::vector<std::string>& MapFilterNames();
// "Linear" .. "Wide Center3"; list index i stands for curve i + 1.
const std::vector<std::string>& CurveNames();
// A curve control's position 0..4000 as its label shows it ("0.250").
std::string CurvePositionText(int32_t Position);
// A label trimmed and cut to the map's label length on a UTF-8 character boundary.
std::string ControllerLabelOf(const std::string& Text);

// The choices of the target editor ("Map Controller Target...").
class MapTargetEditorModel {
public:
    explicit MapTargetEditorModel(TDSPPLuginX& Card);
    // Type "Controller", target kind "Parameter", number 0.
    void Init();

    int32_t SelectedKind() const;
    int32_t SelectedMapTo() const { return MapTo; }
    int32_t SelectedNumber() const { return Number; }
    int32_t SelectedTarget() const;
    int32_t SelectedSubIndex() const;
    bool IsValid() const;

    void UpdateNumbers();
    void SetKind(int32_t KindCode);
    void SetMapTo(int32_t Index);
    void SelectNumber(int32_t N);
    void SelectTarget(int32_t Target);
    void SelectInput(int32_t Port, int32_t Connection);
    // Rows of the target list (without the header).
    int32_t TargetRows() const;
    std::string TargetCell(int32_t Row, int32_t Column) const; // Row -1: the header
    // "&Ok": true when the editor may close; otherwise the user was told why.
    bool Confirm() const;

    TDSPPLuginX& Card;
    int32_t TypeIndex = 0; // "Controller", "RPN", "NRPN", "ChanAft", "KeyAft", "PitchWheel"
    int32_t MapTo = 0;     // "Parameter", "Internal", "Alias", "Input Level"
    int32_t Number = 0;
    int32_t NumberCount = 128;
    int32_t TargetRow = 0; // -1: none
    std::vector<int32_t> InternalList;
    TXInputMap InputList;

private:
    void FillTargets();
};

class ControllerMapModel {
public:
    struct Row {
        int32_t Kind;
        TCCMapping* Entry;
        int32_t Number;
    };
    struct Panels {
        bool EditCaption = false, Targets = false, Param = false, Curve = false, InternalCC = false;
        bool MapAsInteger = false, MapAsIntegerChecked = false, DeleteTarget = false;
        std::string Name, ShortName, About, CCNumber, RPNNumber, NRPNNumber, InternalCCName;
        // Curve controls: positions 0..4000 and the list index.
        int32_t Min = 0, Max = 4000, Amount = 0, Speed = 1000, CurveIndex = 0;
    };
    enum class CurveControl { Min, Max, Curve, Amount, Speed };

    explicit ControllerMapModel(TDSPPLuginX& Card);

    void SetFilter(MapFilter Filter);
    MapFilter Filter() const { return filter_; }
    const std::vector<Row>& Rows() const { return rows_; }
    // The one refresh; the window repaints after it.
    void UpdateView();
    const Panels& View() const { return panels_; }

    // Selection: the controller row and the target row, 0-based (-1 none).
    int32_t SelectedRow = 0;
    int32_t SelectedTargetRow = 0;
    TParamCtrl* SelectedMapping(int32_t TargetIndex = -1) const;
    int32_t TargetCount() const;

    std::string ControllerCell(int32_t Row, int32_t Column) const; // Row -1: the header
    std::string TargetCell(int32_t Row, int32_t Column) const;
    // The graph of the curve controls in a black box of the canvas.
    void PaintCurve(TCanvas& Canvas, int32_t Width, int32_t Height) const;

    // Control handlers; each ends with a refresh.
    void CurveChanged(CurveControl Control, int32_t Value);
    void MapAsIntegerClicked(bool Checked);
    void ResetCurve();
    void Defaults();
    void Clear();
    bool Load();
    void Save();
    void AutoMap();
    void DeleteController();
    void DeleteTarget();
    void EditLabel();
    // Runs the target editor for a row and target (-1 new); true when confirmed.
    bool EditTarget(int32_t RowIndex, int32_t TargetIndex);
    bool MapParameter(int32_t ParamIndex, int32_t Kind);

    // Shows the target editor modally; false on cancel. The window fills it; tests script it.
    std::function<bool(MapTargetEditorModel& Editor)> RunTargetEditor;
    // Called around the file dialogs of Load and Save (false before, true after).
    std::function<void(bool OnTop)> SetOnTop;

    TDSPPLuginX& Card;
    int32_t UpdateDepth = 0;
    int32_t PendingParam = -1, PendingKind = 0, PendingNumber = 0;

private:
    void BuildRows();
    void ShowSelection();
    void ApplyTargetChange();
    std::string TargetText(const TParamCtrl& Target, bool ForTargetList) const;
    const Row* SelectedRowRecord() const;

    MapFilter filter_ = MapFilter::Standard;
    std::vector<Row> rows_;
    Panels panels_;
};

} // namespace cards

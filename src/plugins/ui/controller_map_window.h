#pragma once

// The card's controller-map window ("Parameter Info") and its modal target editor
// ("Map Controller Target..."), drawn over the Qt-free model.

#include <QtWidgets/QDialog>

#include "plugins/controller_map_model.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSlider;
class QTableWidget;
class QWidget;

class TfrmMapController : public QDialog {
public:
    TfrmMapController(cards::MapTargetEditorModel& Model, QWidget* Parent = nullptr);
    cards::MapTargetEditorModel& Model;
    QComboBox *cmbxType, *cmbxMapTo, *cmbxNumber;
    QTableWidget* dgParams;

protected:
    void moveEvent(QMoveEvent* Event) override;

private:
    void ShowModel();
    bool filling_ = false;
    bool positioned_ = false;
};

class TParamMapInfoDlg : public QDialog {
public:
    explicit TParamMapInfoDlg(TDSPPLuginX& Card, QWidget* Parent = nullptr);
    ~TParamMapInfoDlg() override;
    void Init();
    // The one refresh after every change.
    void UpdateView();
    bool MapParameter(int32_t ParamIndex, int32_t Kind) { return model_.MapParameter(ParamIndex, Kind); }
    cards::ControllerMapModel& Model() { return model_; }

    QComboBox *cmbxMIDIType, *cmbxCurve;
    QTableWidget *xGrid, *dgTargets;
    QWidget *pnlTargets, *pnlCurve, *pnlParam, *pnlInternalCC, *pbCurve;
    QLabel *lblNoTargets, *lblName, *lblShortName, *lblAbout, *lblInternalCC;
    QLabel *lblMin, *lblMax, *lblCurveAmt, *lblCurveSpd;
    QSlider *tbMin, *tbMax, *tbCurveAmt, *tbCurveSpd;
    QCheckBox* cbxMapAsInteger;
    QPushButton *btnEditCaption, *btnDeleteTarget;

protected:
    void moveEvent(QMoveEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void Forget();
    void BuildTargetsPanel();
    void BuildCurvePanel();
    void BuildInfoPanels();
    QHBoxLayout* BuildCommandRow();
    cards::ControllerMapModel model_;
    bool positioned_ = false;
};

namespace cards {
// Fills the card hooks of the controller-map window: ShowControllerMap opens one window per
// card at its saved place; a picked control asks it to map the parameter.
void InstallControllerMapWindow();
// The card's open map window, if any.
TParamMapInfoDlg* ControllerMapWindowOf(const TDSPPLuginX& Card);
} // namespace cards

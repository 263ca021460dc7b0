#pragma once

// The card's small dialogs: scale a parameter in every program, a parameter's details, the
// quick help, the coarse/fine calculator and the old-controllers question of the rack loader.

#include <cstdint>
#include <string>
#include <vector>

#include <QtWidgets/QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TDSPBasePlugin;

class TScaleParamDlg : public QDialog {
public:
    explicit TScaleParamDlg(const std::vector<std::string>& Names, QWidget* Parent = nullptr);
    // The percentage as a factor; -1 when it is no integer.
    float GetFactor() const;
    QListWidget* lbParam;
    QLineEdit* edtPercent;
    QPushButton* btnOk;
    QPushButton* QuickButtonX1;

private:
    void Ok();
};

class TParameterDetailsDlg : public QDialog {
public:
    TParameterDetailsDlg(TDSPBasePlugin& Card, int32_t ParamIndex, QWidget* Parent = nullptr);
    void Fill();
    TDSPBasePlugin& Card;
    int32_t ParamIndex;
    QLabel *lblName, *lblGUiCaption, *lblDetails, *lblIndex;
    QListWidget* lbMapped;
};

class TQuickHelpForm : public QDialog {
public:
    explicit TQuickHelpForm(std::string HelpAddress, QWidget* Parent = nullptr);
    std::string HelpAddress;
    QPushButton* QuickButton1;
    QPlainTextEdit* QuickMemo1;

private:
    void OpenAddress();
};

class TfrmRPNXCalculator : public QDialog {
public:
    explicit TfrmRPNXCalculator(QWidget* Parent = nullptr);
    QLineEdit *edtEncoded, *edtCoarse, *edtFine;
    QPushButton* QuickButton2; // "Encode"
    QPushButton* QuickButton1; // "De-Encode"
};

class TfrmConvOldCC : public QDialog {
public:
    explicit TfrmConvOldCC(QWidget* Parent = nullptr);
    int32_t Choice = -1;
    QLabel* lblConvertXX;
    QPushButton *btnConvert, *btnAsWas, *btnNoAct;
    void done(int Result) override;
    void reject() override;
};

namespace cards {
// A push button with an object name that Enter does not press.
QPushButton* NamedButton(QWidget* Parent, const char* Name, const char* Caption);
// Fills the card hooks of these dialogs (scale, details, quick help, old controllers).
void InstallParameterDialogs();
// The process's one calculator, made on first use and shown without blocking.
TfrmRPNXCalculator& SharedCalculator();
// Test seam: tests check when the calculator is made and freed.
bool SharedCalculatorExists();
void FreeSharedCalculator();
} // namespace cards

#pragma once

// "Plugin Skin Editor": edits the entries of a theme its opener hands in (normally a copy).

#include <QtWidgets/QDialog>

#include "themes/theme_editor_model.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabBar;
class TAudioEdit;
class TQVColorCombo;

class TAForm_SPThemeEditor : public QDialog {
public:
    explicit TAForm_SPThemeEditor(TSPTheme& Theme, QWidget* Parent = nullptr);
    void InitSelection();
    // Takes the controls into the model, runs its selection sync and shows the result.
    void SyncSelection();
    themes::ThemeEditorModel& Model() { return model_; }

    QComboBox *cmbxType, *cmbxControl, *cmBorderOpt, *cmbxSplit, *cmbxVAlign, *cmbxHAlign;
    QTabBar* nbStyle;
    QWidget* ePanel;
    QLabel *lblNoControl, *Image1, *lblNoPicture;
    QPlainTextEdit* mDesc;
    QGroupBox *gbSurface, *gbPicture, *gbFont, *gbAlign;
    TQVColorCombo *ccColor, *ccBorderHighlight, *ccBorderShadow, *ccFontColor;
    TAudioEdit *aeBorderWidth, *cmGrad, *aePictureCount;
    QCheckBox *cbxTransparent, *cbxPictureTransparent, *cbxRepeatX, *cbxRepeatY, *cmIgnorePict;
    QLineEdit* edtFontName;

private:
    void TakeControls();
    void ShowModel();
    themes::ThemeEditorModel model_;
    bool showing_ = false;
};

namespace themes::ui {
// Shows the editor modally over Theme; true on OK (the edits are in Theme either way).
bool EditTheme(TSPTheme& Theme);
} // namespace themes::ui

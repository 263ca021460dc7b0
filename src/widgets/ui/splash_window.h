#pragma once

#include <QtWidgets/QWidget>

class TLabel3D;
class TQuickPanel;
class TSquaresAnim;

// The start-up window: the product name and a busy animation, placed above the screen's
// centre.
class TAForm_MirelSplash : public QWidget {
    Q_OBJECT
public:
    explicit TAForm_MirelSplash(QWidget* parent = nullptr);

    TQuickPanel* QuickPanel1;
    TLabel3D* lbl1;
    TSquaresAnim* SquaresAnim1;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
};

// The splash window while it exists; nullptr otherwise.
extern TAForm_MirelSplash* AForm_MirelSplash;

// Creates the splash window and has it drawn before the slow parts of start-up run
// (the QApplication must exist). Does nothing while one is up.
void ShowSplashWindow();
// Frees the splash window, if any.
void FreeSplashWindow();

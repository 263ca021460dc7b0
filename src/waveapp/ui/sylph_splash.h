#pragma once

#include <QtWidgets/QWidget>

#include "waveapp/fade_label.h"

class QLabel;

// Hosts a TFadeLabel: paints it on its canvas and repaints when a property changes.
class TFadeLabelView : public QWidget {
    Q_OBJECT
public:
    explicit TFadeLabelView(QWidget* parent = nullptr);
    TFadeLabel Label;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

// The editor's start-up window: the product name over a fading label.
class TAForm_SylphSplash : public QWidget {
    Q_OBJECT
public:
    explicit TAForm_SylphSplash(QWidget* parent = nullptr);

    TFadeLabelView* FadeLabel1;
    QLabel* Label1;
};

// The splash window while it exists; nullptr otherwise.
extern TAForm_SylphSplash* AForm_SylphSplash;

namespace wave {

// Shows the splash and lets it be drawn before the slow start-up (the QApplication must
// exist); does nothing while one is up.
void ShowEditorSplash();
// Frees the splash, if any.
void FreeEditorSplash();

} // namespace wave

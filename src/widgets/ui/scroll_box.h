#pragma once

#include <functional>

#include <QtWidgets/QScrollArea>

#include "platform/canvas.h"
#include "widgets/drawing.h"

// A scroll box that fills its background in one step (unless NoBackgroundFill) and lets
// its owner paint the rest through OnPaint; it tells its owner after every scroll.
class TXPScrollBox : public QScrollArea {
    Q_OBJECT
public:
    explicit TXPScrollBox(QWidget* parent = nullptr);

    // Optional listeners: the owner's painting and the scroll positions' changes.
    std::function<void(TXPScrollBox& sender, TCanvas& canvas)> OnPaint;
    std::function<void(TXPScrollBox& sender)> OnScrollH;
    std::function<void(TXPScrollBox& sender)> OnScrollV;

    TColor Color() const { return color_; }
    void SetColor(TColor c);
    // Stored; painting does not use it.
    TFillDirection GradientStyle() const { return gradientStyle_; }
    void SetGradientStyle(TFillDirection style);
    // Set by an owner whose OnPaint covers the whole area.
    bool NoBackgroundFill = false;

    // Fills the visible area with Color.
    virtual void FillBackground(TCanvas& canvas);
    void Redraw();

protected:
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TColor color_ = clBtnFace;
    TFillDirection gradientStyle_ = fdUp;
};
